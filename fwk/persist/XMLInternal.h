#ifndef FWK_PERSIST_XMLINTERNAL_H
#define FWK_PERSIST_XMLINTERNAL_H

// Internals shared by the XML library's sources (node tree, writer, parser): the node record, the
// character tables, the clear-tag and entity tables, the process-wide options and the record
// operations the editing and parsing code build on. Not for use outside fwk/persist.
//
// Threads: as xmlParser.h. The options are atomics; everything else works on one tree.

#include "fwk/persist/xmlParser.h"

#include <atomic>

// One element record. Field order follows the data model; the capacities at the end are
// bookkeeping only (an array never holds fewer entries than its count).
struct XMLNode::XMLNodeData {
    XMLSTR lpszName;          // owned, or none (unnamed top node, emptied record)
    int nChild;
    int nText;
    int nClear;
    int nAttribute;
    char isDeclaration;
    XMLNodeData* pParent;     // not a counted reference
    XMLNodeData** pChild;     // each entry holds one counted reference
    XMLSTR* pText;            // owned strings, entities decoded
    XMLClear* pClear;         // owned values, borrowed tags
    XMLAttribute* pAttribute; // owned names and values
    int* pOrder;              // 4 * index + kind, one entry per child, text and clear
    int ref_count;
    int capChild;
    int capText;
    int capClear;
    int capAttribute;
    int capOrder;
    // Small inline arrays: most elements of a repository file have at most three attributes, one
    // text and two content entries, and need no array allocation. An array pointer equal to its
    // inline buffer is never freed or reallocated. A name copied by the parser is stored right
    // after the record (one allocation for both); see Ops::inlineName.
    XMLAttribute inlineAttribute[3];
    XMLSTR inlineText[1];
    int inlineOrder[2];
};

namespace xmlinternal {

// Bytes a character occupies, by its first byte; entry 0 is 0 in every table.
struct ByteTable {
    unsigned char n[256];
};

extern const ByteTable XML_utf8ByteTable;
extern const ByteTable XML_legacyByteTable;
extern const ByteTable XML_sjisByteTable;
extern const ByteTable XML_gb2312ByteTable;
extern const ByteTable XML_gbk_big5_ByteTable;

// Table of an encoding; CHAR_ENCODING_UNKNOWN resolves to the process-wide encoding first.
XMLNode::XMLCharEncoding resolveEncoding(XMLNode::XMLCharEncoding encoding);
const ByteTable& byteTableFor(XMLNode::XMLCharEncoding encoding);

// Process-wide options (defaults: UTF-8, all three flags true).
extern std::atomic<int> g_characterEncoding;
extern std::atomic<bool> g_guessWideCharChars;
extern std::atomic<bool> g_dropWhiteSpace;
extern std::atomic<bool> g_removeCommentsInMiddleOfText;

struct ClearTag {
    XMLCSTR lpszOpen;
    int openTagLen;
    XMLCSTR lpszClose;
};
// "<![CDATA[", "<!DOCTYPE", "<!--", "<PRE>", then an all-empty row.
extern const ClearTag XMLClearTags[5];
constexpr int CLEAR_ROW_CDATA = 0;
constexpr int CLEAR_ROW_DOCTYPE = 1;
constexpr int CLEAR_ROW_COMMENT = 2;
// Close tag of a DOCTYPE with an internal subset.
extern const char docTypeEnd[];

struct Entity {
    XMLCSTR s;
    int l;
    XMLCHAR c;
};
// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", then an empty row.
extern const Entity XMLEntities[6];

inline bool isXmlSpace(unsigned char c) {
    return c == '\n' || c == ' ' || c == '\t' || c == '\r';
}

// Steps one character: returns the length of the character at s (1..4; 0 at the NUL), never
// stepping over a NUL inside a truncated multibyte character.
inline int charLength(const ByteTable& t, const char* s) {
    int n = t.n[static_cast<unsigned char>(*s)];
    for (int k = 1; k < n; ++k)
        if (s[k] == 0)
            return k;
    return n;
}

// Case-insensitive (ASCII) comparison; none never equals anything.
int xstricmp(XMLCSTR a, XMLCSTR b);
int xstrnicmp(XMLCSTR a, XMLCSTR b, int n);
// malloc'ed copy of the first `len` bytes of `s` (len < 0: whole string); none on failure.
XMLSTR stringDup(XMLCSTR s, int len = -1);

// Record operations. Every "owned" argument is freed when the operation cannot store it.
struct Ops {
    static XMLNode::XMLNodeData* newRecord(XMLSTR ownedName, char isDeclaration,
                                           XMLNode::XMLNodeData* parent);
    // New record holding a copy of `len` bytes of `name` in the same allocation.
    static XMLNode::XMLNodeData* newRecordCopyName(XMLCSTR name, int len, char isDeclaration,
                                                   XMLNode::XMLNodeData* parent);
    static char* inlineName(XMLNode::XMLNodeData* d) { return reinterpret_cast<char*>(d + 1); }
    // Frees the record's name unless it lives inside the record.
    static void freeName(XMLNode::XMLNodeData* d);
    // True when the attribute's value was allocated together with its name ("name\0value\0",
    // as the parser stores attributes): only the name is then freed.
    static bool valueJoined(const XMLAttribute& a);
    static void freeAttributeStrings(XMLAttribute& a);
    static void addRef(XMLNode::XMLNodeData* d) {
        if (d)
            ++d->ref_count;
    }
    // Drops one reference; releases the record (children cut loose) at zero.
    static void dropRef(XMLNode::XMLNodeData* d);
    static XMLNode makeHandle(XMLNode::XMLNodeData* d);  // adds a reference
    static XMLNode::XMLNodeData* data(const XMLNode& x) { return x.d; }
    // Wraps a record whose reference the handle takes over (no increment).
    static XMLNode adopt(XMLNode::XMLNodeData* d) { return XMLNode(d); }

    // Content order upkeep: reserves the order entry for a new item of `kind` at content
    // position pos and returns the index the item takes in its own array. The caller has made
    // room in both arrays (ensureRoom) and then shifts its array from that index on.
    static int addToOrder(XMLNode::XMLNodeData* d, XMLElementType kind, int countOfKind, int pos);
    static void removeOrderElement(XMLNode::XMLNodeData* d, XMLElementType kind, int index);
    static int findPosition(const XMLNode::XMLNodeData* d, int index, XMLElementType kind);
    // Grows an array geometrically to hold `needed` entries; false on allocation failure.
    static bool grow(void** array, int* capacity, int needed, int entrySize);
    // Trims every array of the record to its count (arrays that cannot shrink stay unchanged).
    static void exactMemory(XMLNode::XMLNodeData* d);

    static XMLNode::XMLNodeData* addChild(XMLNode::XMLNodeData* d, XMLSTR ownedName,
                                          char isDeclaration, int pos);
    // Appends a child named by a copy of `len` bytes of `name`.
    static XMLNode::XMLNodeData* addChildCopy(XMLNode::XMLNodeData* d, XMLCSTR name, int len,
                                              char isDeclaration);
    // Growth of each array of a record (inline buffers first, then geometric); false on
    // allocation failure, with the array unchanged.
    static bool growChildren(XMLNode::XMLNodeData* d, int needed);
    static bool growTexts(XMLNode::XMLNodeData* d, int needed);
    static bool growClears(XMLNode::XMLNodeData* d, int needed);
    static bool growAttributes(XMLNode::XMLNodeData* d, int needed);
    static bool growOrder(XMLNode::XMLNodeData* d, int needed);
    static XMLAttribute* addAttribute(XMLNode::XMLNodeData* d, XMLSTR ownedName,
                                      XMLSTR ownedValue);
    static XMLCSTR addText(XMLNode::XMLNodeData* d, XMLSTR ownedText, int pos);
    static XMLClear* addClear(XMLNode::XMLNodeData* d, XMLSTR ownedValue, XMLCSTR open,
                              XMLCSTR close, int pos);
    static void deleteText(XMLNode::XMLNodeData* d, int i);
    static void deleteClear(XMLNode::XMLNodeData* d, int i);
    // Removes d from its parent's children and content order; the parent's reference passes to
    // the caller.
    static void detachFromParent(XMLNode::XMLNodeData* d);
    // Frees all content of d and, recursively, of its children (children whose count falls to
    // zero are freed). The record itself stays.
    static void emptyForcibly(XMLNode::XMLNodeData* d);
};

}  // namespace xmlinternal

#endif  // FWK_PERSIST_XMLINTERNAL_H
