#ifndef FWK_PERSIST_XMLPARSER_H
#define FWK_PERSIST_XMLPARSER_H

// The system's own small XML library: an in-memory tree of elements with attributes, texts and
// clear sections (comments, CDATA, DOCTYPE, <PRE> blocks kept verbatim), a tolerant,
// non-validating parser for files and buffers, a writer with the editing operations, and a Base64
// tool. Only the document layer (fwk/persist/Document.h) uses it.
//
// The library throws nothing: failures come back as XMLError codes, as none (nullptr) strings and
// as the empty node. Every name comparison (children, attributes, the requested top tag, end
// tags) ignores ASCII letter case. Whitespace means exactly line feed, space, tab and carriage
// return. Strings are NUL-terminated byte strings; stored strings are owned by the tree and come
// from the C library's allocator (malloc/free).
//
// Character encodings: a parse or a write steps through text with the byte table of one encoding,
// so that bytes inside a multibyte character are never taken for markup. Each parse and each write
// takes its encoding as an argument; the process-wide `characterEncoding` (changed only by
// setGlobalOptions) is merely the default for calls that pass CHAR_ENCODING_UNKNOWN. Loading a file
// never changes process-wide state (fwk::persist::Document keeps the encoding of its own file).
//
// Element names, attribute names and clear sections are written as stored, and the parser stores
// the names its scanner reads, so a name does not always read back where the writer puts it: one
// that holds whitespace or one of "<", ">" and "=", one that ends in "/" right before the ">" or
// "/>" the writer puts after it (the attribute "/" that "<a / >x" gives is written "<a />x"), one
// that ends inside a character of the write's encoding, and an element's name that after its "<"
// reads as other markup ("/x", "?x", "!--x", or "PRE" with content and no attribute, which is
// written "<PRE>" and reads as a clear). A tree's names read back when the text written, parsed
// again, holds the same element and attribute names in the same order (attributes without a name
// are not written). For such a tree:
//  - Whatever the writer writes, the parser reads back to the same texts and attribute values: the
//    writer escapes the five entity characters, bytes that do not form a complete character of
//    the write's encoding (in UTF-8 every byte outside a well-formed UTF-8 sequence, so a file
//    declared "utf-8" is UTF-8), and the whitespace at both ends of a text, which the parser would
//    trim. Escaped bytes are written as numeric references "&#xHH;", which this parser decodes to
//    that one byte. A text that declares ASCII ("ASCII" or "US-ASCII" in its own <?xml ...?> or in
//    the declaration line of a file write) holds no byte from 0x80 up: every such byte of a text
//    or value is written as a reference, whatever the write's encoding. Such a text is read as
//    UTF-8, of which ASCII is the subset.
//  - The writer's output is a fixed point: parsed and written again it gives the same text (an
//    instruction "<?name?>" ends at its "?>", and the content of a declaration or an unnamed top
//    node stands at its children's depth).
// The repository file's names (letters only) always read back.
//
// Threads: no locks. A tree (every handle to any record of it) is used by one thread at a time;
// separate trees may be parsed, built and written in parallel. The process-wide options are
// atomics read once at the start of a parse or write.
//
// Ownership: XMLNode is a counted handle to a shared record; see the comments below.

#include <cstddef>
#include <cstdio>

typedef char XMLCHAR;
typedef char* XMLSTR;
typedef const char* XMLCSTR;

// Error codes of parsing (1-14, 21), writing (15-16) and Base64 (17-20). Stable numbers.
enum XMLError {
    XML_ERROR_NONE = 0,
    XML_WARNING_UNMATCHED_END_TAG = 1,
    XML_WARNING_NO_XML_TAG_FOUND = 2,
    XML_ERROR_EMPTY = 3,
    XML_ERROR_MISSING_TAG_NAME = 4,
    XML_ERROR_MISSING_END_TAG_NAME = 5,
    XML_ERROR_UNMATCHED_END_TAG = 6,
    XML_ERROR_UNMATCHED_END_CLEAR_TAG = 7,
    XML_ERROR_UNEXPECTED_TOKEN = 8,
    XML_ERROR_NO_ELEMENTS = 9,
    XML_ERROR_FILE_NOT_FOUND = 10,
    XML_ERROR_FIRST_TAG_NOT_FOUND = 11,
    XML_ERROR_UNKNOWN_CHARACTER_ENTITY = 12,
    XML_ERROR_CHARACTER_CODE_ABOVE_255 = 13,
    XML_ERROR_CHAR_CONVERSION_ERROR = 14,
    XML_ERROR_CANNOT_OPEN_WRITE_FILE = 15,
    XML_ERROR_CANNOT_WRITE_FILE = 16,
    XML_WARNING_BASE64_DATA_SIZE_NOT_MULTIPLE_OF_4 = 17,
    XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER = 18,
    XML_WARNING_BASE64_DECODE_TRUNCATED_DATA = 19,
    XML_ERROR_BASE64_DECODE_BUFFER_TOO_SMALL = 20,
    // Elements nested deeper than XML_MAX_DEPTH: the parser stops instead of exhausting the stack.
    XML_ERROR_NESTED_TOO_DEEPLY = 21
};

// Deepest element nesting the parser accepts (the repository file nests fewer than 20 levels).
constexpr int XML_MAX_DEPTH = 1024;

// Kind of one item of an element's content (values are stored in the content order).
enum XMLElementType {
    XML_NODE_CHILD = 0,
    XML_NODE_ATTRIBUTE = 1,
    XML_NODE_TEXT = 2,
    XML_NODE_CLEAR = 3,
    XML_NODE_NULL = 4
};

// Result of a parse: line and column count from 1; 0 where no position applies.
struct XMLResults {
    XMLError error;
    int nLine;
    int nColumn;
};

// A verbatim section. The tags are not owned: rows of the clear-tag table or caller strings that
// outlive the node.
struct XMLClear {
    XMLCSTR lpszValue;
    XMLCSTR lpszOpenTag;
    XMLCSTR lpszCloseTag;
};

// An attribute; lpszValue is none for an attribute written without "=" and value.
struct XMLAttribute {
    XMLCSTR lpszName;
    XMLCSTR lpszValue;
};

struct XMLNodeContents;
namespace xmlinternal {
struct Ops;
}

// Handle to one element record. Copying shares the record and adds a reference; destroying or
// reassigning drops one; a record is released with everything it owns when its count reaches 0.
// A parent's child entry holds one reference; the parent pointer of a child holds none, so a
// child outlives its parent only through handles of its own.
class XMLNode {
public:
    struct XMLNodeData;

    enum XMLCharEncoding {
        CHAR_ENCODING_UNKNOWN = 0,  // leave the encoding as it is / use the process-wide one
        CHAR_ENCODING_UTF8 = 1,
        CHAR_ENCODING_LEGACY = 2,   // single-byte
        CHAR_ENCODING_SHIFT_JIS = 3,
        CHAR_ENCODING_GB2312 = 4,
        CHAR_ENCODING_BIG5 = 5,
        CHAR_ENCODING_GBK = 6
    };

    // ---- static operations -------------------------------------------------------------------
    static XMLCSTR getError(XMLError error);
    static XMLCSTR getVersion();
    // Sets the three flags always; sets the process-wide encoding for 1..6 and returns 0, else
    // leaves it unchanged and returns 1.
    static char setGlobalOptions(XMLCharEncoding characterEncoding = CHAR_ENCODING_UTF8,
                                 char guessWideCharChars = 1, char dropWhiteSpace = 1,
                                 char removeCommentsInMiddleOfText = 1);
    // The current process-wide encoding (never CHAR_ENCODING_UNKNOWN).
    static XMLCharEncoding getGlobalCharEncoding();

    // New parent-less record (reference count 1) holding a copy of the name / owning the name.
    static XMLNode createXMLTopNode(XMLCSTR lpszName, char isDeclaration = 0);
    static XMLNode createXMLTopNode_WOSD(XMLSTR lpszName, char isDeclaration = 0);

    // Parses a NUL-terminated buffer. `tag` (may be none or empty) requests the top element.
    // `encoding` selects the byte table; UNKNOWN means the process-wide encoding. On an error
    // (code other than 0, 1, 2) returns the empty node; `results` (may be none) gets the code and
    // position.
    static XMLNode parseString(XMLCSTR lpszXML, XMLCSTR tag = nullptr, XMLResults* results = nullptr,
                               XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN);
    // Reads the whole file and parses it (skipping a UTF-8 byte-order mark; wide-character files
    // are converted first).
    static XMLNode parseFile(XMLCSTR filename, XMLCSTR tag = nullptr, XMLResults* results = nullptr,
                             XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN);
    // Parses `size` bytes of a file's content, read by the caller (need not be NUL-terminated), as
    // parseFile parses the file.
    static XMLNode parseBytes(const void* data, std::size_t size, XMLCSTR tag = nullptr, XMLResults* results = nullptr,
                              XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN);
    // Guesses the file's encoding from its first 200 bytes, parses it in that encoding (the
    // process-wide one when the guess is unknown) and traces any parse error at VERBOSE level.
    // `usedEncoding` (may be none) receives the encoding the file was parsed in. Changes no
    // process-wide state. Defined in the document layer's library part (it traces).
    static XMLNode openFileHelper(XMLCSTR filename, XMLCSTR tag = nullptr,
                                  XMLCharEncoding* usedEncoding = nullptr);
    // openFileHelper over `size` bytes of the file `filename` read by the caller: the file itself
    // is not opened (the name is for the trace). `results` (may be none) receives the parser's
    // results, its warnings included.
    static XMLNode openBytesHelper(XMLCSTR filename, const void* data, std::size_t size, XMLCSTR tag = nullptr,
                                   XMLCharEncoding* usedEncoding = nullptr, XMLResults* results = nullptr);
    // Encoding guess over `length` bytes of `buffer` (need not be NUL-terminated); with
    // `useXMLEncodingAttribute` the declaration's encoding attribute is read too.
    static XMLCharEncoding guessCharEncoding(const void* buffer, int length,
                                             char useXMLEncodingAttribute = 1);

    // ---- handles -----------------------------------------------------------------------------
    XMLNode() : d(nullptr) {}
    XMLNode(const XMLNode& other);
    XMLNode& operator=(const XMLNode& other);
    ~XMLNode();

    static XMLNode emptyNode();
    static const XMLNode& emptyXMLNode;  // made once, never destroyed (read at any time)
    static const XMLClear emptyXMLClear;
    static const XMLAttribute emptyXMLAttribute;

    // ---- queries (on the empty node: counts 0, strings none, positions -1, empty nodes) -------
    XMLCSTR getName() const;
    char isEmpty() const { return d == nullptr; }
    char isDeclaration() const;
    int nChildNode() const;
    int nChildNode(XMLCSTR name) const;
    int nText() const;
    int nClear() const;
    int nAttribute() const;
    int nElement() const;

    XMLNode getChildNode(int i = 0) const;
    // First child called `name` at or after index *i (0 when i is none); on success *i becomes the
    // found index + 1.
    XMLNode getChildNode(XMLCSTR name, int* i = nullptr) const;
    // j >= 0: the child called `name` of rank j; j < 0: the last one.
    XMLNode getChildNode(XMLCSTR name, int j) const;
    XMLNode getChildNodeWithAttribute(XMLCSTR tagName, XMLCSTR attributeName,
                                      XMLCSTR attributeValue = nullptr, int* i = nullptr) const;
    XMLNode getChildNodeByPath(XMLCSTR path, char createMissing = 1, XMLCHAR separator = '/');
    XMLNode getParentNode() const;

    XMLCSTR getAttribute(XMLCSTR name, int* i = nullptr) const;
    XMLCSTR getAttribute(XMLCSTR name, int j) const;
    char isAttributeSet(XMLCSTR name) const;
    XMLAttribute getAttribute(int i = 0) const;
    XMLCSTR getAttributeName(int i = 0) const;
    XMLCSTR getAttributeValue(int i = 0) const;
    XMLCSTR getText(int i = 0) const;
    XMLClear getClear(int i = 0) const;
    XMLNodeContents enumContents(int i) const;

    // Lookups by the identity of the stored string (not its content).
    int indexText(XMLCSTR lpszValue) const;
    int indexClear(XMLCSTR lpszValue) const;

    // Positions in the content order; -1 when there is no such item.
    int positionOfText(int i = 0) const;
    int positionOfText(XMLCSTR lpszValue) const;
    int positionOfClear(int i = 0) const;
    int positionOfClear(XMLCSTR lpszValue) const;
    int positionOfClear(XMLClear* a) const;
    int positionOfChildNode(int i = 0) const;
    int positionOfChildNode(XMLNode x) const;
    int positionOfChildNode(XMLCSTR name, int i = 0) const;

    // ---- writing -----------------------------------------------------------------------------
    // The element as text (formatted when nFormat != 0 and dropWhiteSpace is set), in `encoding`
    // (UNKNOWN: process-wide). New string for freeXMLString; none (and length 0) for the empty node.
    XMLSTR createXMLString(int nFormat = 1, int* pnSize = nullptr,
                           XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN) const;
    // The whole text writeToFile writes: in UTF-8 a byte-order mark; then, unless the element
    // starts with a declaration of its own, the line <?xml version="1.0" encoding="NAME"?> (NAME
    // "utf-8" in UTF-8, "SHIFT-JIS" in Shift-JIS, else encodingName or "ISO-8859-1"); then the
    // element as createXMLString gives it. New string for freeXMLString (length in *pnSize); none
    // for the empty node or when it cannot be allocated.
    XMLSTR createXMLFileString(const char* encodingName = nullptr, char nFormat = 1,
                               int* pnSize = nullptr,
                               XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN) const;
    // Writes createXMLFileString's text to a file.
    // Returns 0, 15 (cannot create) or 16 (a write failed; the partial file stays).
    XMLError writeToFile(XMLCSTR filename, const char* encodingName = nullptr, char nFormat = 1,
                         XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN) const;

    // ---- editing (no effect on the empty node; _WOSD forms take ownership of malloc'ed strings
    // and free them when they cannot be stored). pos is a content-order position; -1 or any value
    // outside the current entries appends. ---------------------------------------------------
    XMLNode addChild(XMLCSTR lpszName, char isDeclaration = 0, int pos = -1);
    XMLNode addChild_WOSD(XMLSTR lpszName, char isDeclaration = 0, int pos = -1);
    // Attaches a node (moving it from its old parent); an unnamed node is a container whose
    // children are all moved here. Returns the given handle.
    XMLNode addChild(XMLNode nodeToAdd, int pos = -1);
    XMLAttribute* addAttribute(XMLCSTR lpszName, XMLCSTR lpszValue);
    XMLAttribute* addAttribute_WOSD(XMLSTR lpszName, XMLSTR lpszValue);
    XMLCSTR addText(XMLCSTR lpszValue, int pos = -1);
    XMLCSTR addText_WOSD(XMLSTR lpszValue, int pos = -1);
    XMLClear* addClear(XMLCSTR lpszValue, XMLCSTR lpszOpen = nullptr, XMLCSTR lpszClose = nullptr,
                       int pos = -1);
    XMLClear* addClear_WOSD(XMLSTR lpszValue, XMLCSTR lpszOpen = nullptr,
                            XMLCSTR lpszClose = nullptr, int pos = -1);

    XMLCSTR updateName(XMLCSTR lpszName);
    XMLCSTR updateName_WOSD(XMLSTR lpszName);
    XMLAttribute* updateAttribute(XMLAttribute* newAttribute, XMLAttribute* oldAttribute);
    XMLAttribute* updateAttribute(XMLCSTR lpszNewValue, XMLCSTR lpszNewName = nullptr, int i = 0);
    XMLAttribute* updateAttribute(XMLCSTR lpszNewValue, XMLCSTR lpszNewName, XMLCSTR lpszOldName);
    XMLAttribute* updateAttribute_WOSD(XMLAttribute* newAttribute, XMLAttribute* oldAttribute);
    XMLAttribute* updateAttribute_WOSD(XMLSTR lpszNewValue, XMLSTR lpszNewName = nullptr, int i = 0);
    XMLAttribute* updateAttribute_WOSD(XMLSTR lpszNewValue, XMLSTR lpszNewName,
                                       XMLCSTR lpszOldName);
    XMLCSTR updateText(XMLCSTR lpszNewValue, int i = 0);
    XMLCSTR updateText(XMLCSTR lpszNewValue, XMLCSTR lpszOldValue);
    XMLCSTR updateText_WOSD(XMLSTR lpszNewValue, int i = 0);
    XMLCSTR updateText_WOSD(XMLSTR lpszNewValue, XMLCSTR lpszOldValue);
    XMLClear* updateClear(XMLCSTR lpszNewContent, int i = 0);
    XMLClear* updateClear(XMLCSTR lpszNewValue, XMLCSTR lpszOldValue);
    XMLClear* updateClear(XMLClear* newP, XMLClear* oldP);
    XMLClear* updateClear_WOSD(XMLSTR lpszNewContent, int i = 0);
    XMLClear* updateClear_WOSD(XMLSTR lpszNewValue, XMLCSTR lpszOldValue);
    XMLClear* updateClear_WOSD(XMLClear* newP, XMLClear* oldP);

    void deleteAttribute(int i = 0);
    void deleteAttribute(XMLCSTR lpszName);
    void deleteAttribute(XMLAttribute* anAttribute);
    void deleteText(int i = 0);
    void deleteText(XMLCSTR lpszValue);
    void deleteClear(int i = 0);
    void deleteClear(XMLCSTR lpszValue);
    void deleteClear(XMLClear* p);
    // Detaches the element from its parent and forcibly empties it and its whole subtree; other
    // handles keep an unnamed, empty record.
    void deleteNodeContent();
    // Independent parent-less copy of the element and everything below it.
    XMLNode deepCopy() const;

private:
    explicit XMLNode(XMLNodeData* data) : d(data) {}
    XMLNodeData* d;

    friend struct xmlinternal::Ops;
};

// Result of XMLNode::enumContents: only the member of the given kind is set.
struct XMLNodeContents {
    XMLElementType etype;
    XMLNode child;
    XMLAttribute attrib;
    XMLCSTR text;
    XMLClear clear;
};

// Reusable escaping buffer. Escaping uses the process-wide encoding.
// Threads: one thread at a time per tool.
class ToXMLStringTool {
public:
    ToXMLStringTool() : buf(nullptr), buflen(0) {}
    ~ToXMLStringTool();
    ToXMLStringTool(const ToXMLStringTool&) = delete;
    ToXMLStringTool& operator=(const ToXMLStringTool&) = delete;
    void freeBuffer();
    // Escaped copy of `source`, valid until the next call; "" for none.
    XMLSTR toXML(XMLCSTR source);
    // Writes the escaped text plus a NUL; `dest` must hold lengthXMLString(source) + 1 bytes.
    static XMLSTR toXMLUnSafe(XMLSTR dest, XMLCSTR source);
    static int lengthXMLString(XMLCSTR source);

private:
    XMLSTR buf;
    int buflen;
};

// Base64 encoder and decoder (RFC 4648 alphabet, "=" padding).
// Threads: one thread at a time per tool.
class XMLParserBase64Tool {
public:
    XMLParserBase64Tool() : buf(nullptr), buflen(0) {}
    ~XMLParserBase64Tool();
    XMLParserBase64Tool(const XMLParserBase64Tool&) = delete;
    XMLParserBase64Tool& operator=(const XMLParserBase64Tool&) = delete;
    void freeBuffer();
    static int encodeLength(int inBufLen, char formatted = 0);
    // Encoded text inside the tool's buffer (valid until the next call); none when it cannot be
    // allocated.
    XMLSTR encode(const unsigned char* inByteBuf, unsigned int inByteLen, char formatted = 0);
    static unsigned int decodeSize(XMLCSTR inString, XMLError* xe = nullptr);
    static unsigned char decode(XMLCSTR inString, unsigned char* outByteBuf, int inMaxByteOutBuflen,
                                XMLError* xe = nullptr);
    unsigned char* decode(XMLCSTR inString, int* outByteLen = nullptr, XMLError* xe = nullptr);

private:
    void* alloc(int newsize);
    void* buf;
    int buflen;
};

// Conversions that return the default for a none or empty string.
char xmltob(XMLCSTR xmlString, char defaultValue = 0);
int xmltoi(XMLCSTR xmlString, int defaultValue = 0);
long xmltol(XMLCSTR xmlString, long defaultValue = 0);
double xmltof(XMLCSTR xmlString, double defaultValue = .0);
XMLCSTR xmltoa(XMLCSTR xmlString, XMLCSTR defaultValue = "");
XMLCHAR xmltoc(XMLCSTR xmlString, XMLCHAR defaultValue = '\0');
// Releases a string returned by createXMLString.
void freeXMLString(XMLSTR t);

#endif // FWK_PERSIST_XMLPARSER_H
