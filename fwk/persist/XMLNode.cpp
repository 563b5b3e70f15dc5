// XML node tree: records, reference counting, content order, queries and editing.

#include "fwk/persist/XMLInternal.h"

#include <cstdlib>
#include <cstring>

using xmlinternal::Ops;
// Stores a document as a tree of reference-counted records and gives out handles that read and
// edit it. The public methods check their arguments and settle string ownership, then leave the
// array work to Ops. An insertion reserves room in the item's own array and in pOrder, enters the
// item in the order, shifts the array and raises the count last. Each kind of content has its own
// array, and pOrder interleaves them in document order. Names, values and texts are malloc'ed and
// owned by the record. The _WOSD methods take over the strings passed in, while their counterparts
// copy them first.
typedef XMLNode::XMLNodeData Data;

namespace xmlinternal {

namespace {

// Both ends are inclusive, and n is the character length given to each lead byte in between.
struct Range {
    int first;
    int last;
    unsigned char n;
};

// A table where every byte but NUL is one character, except the given ranges.
template <std::size_t N>
constexpr ByteTable makeTable(const Range (&ranges)[N]) {
    // A constexpr function needs the table initialised before it is filled in element by element,
    // hence the braces.
    ByteTable t{};
    t.n[0] = 0;
    for (int b = 1; b < 256; ++b)
        t.n[b] = 1;
    // Ranges are applied after the default of 1, so they override it, and a later range wins over
    // an earlier one that overlaps it.
    for (std::size_t r = 0; r < N; ++r)
        for (int b = ranges[r].first; b <= ranges[r].last; ++b)
            t.n[b] = ranges[r].n;
    return t;
}

// Bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no valid UTF-8 character and keep length 1, so a scan
// steps over a stray byte singly. For example, 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4.
constexpr Range UTF8_RANGES[] = {{0xC2, 0xDF, 2}, {0xE0, 0xEF, 3}, {0xF0, 0xF4, 4}};
// Restates the default for byte 1 and so changes nothing. It is there because makeTable takes an
// array and C++ has no arrays of length zero.
constexpr Range LEGACY_RANGES[] = {{1, 1, 1}};
// The gap from 0xA0 to 0xDF stays at one byte, since Shift JIS keeps its half-width katakana
// there.
constexpr Range SJIS_RANGES[] = {{0x81, 0x9F, 2}, {0xE0, 0xEF, 2}};
constexpr Range GB2312_RANGES[] = {{0xA1, 0xF7, 2}};
constexpr Range GBK_BIG5_RANGES[] = {{0x81, 0xFE, 2}};

}  // namespace

// These tables are built from constant expressions, so they are filled before any dynamic
// initialiser runs and other static objects can rely on them.
const ByteTable XML_utf8ByteTable = makeTable(UTF8_RANGES);
const ByteTable XML_legacyByteTable = makeTable(LEGACY_RANGES);
const ByteTable XML_sjisByteTable = makeTable(SJIS_RANGES);
const ByteTable XML_gb2312ByteTable = makeTable(GB2312_RANGES);
const ByteTable XML_gbk_big5_ByteTable = makeTable(GBK_BIG5_RANGES);

std::atomic<int> g_characterEncoding{XMLNode::CHAR_ENCODING_UTF8};
std::atomic<bool> g_guessWideCharChars{true};
std::atomic<bool> g_dropWhiteSpace{true};
std::atomic<bool> g_removeCommentsInMiddleOfText{true};

// The row order must match the CLEAR_ROW constants, and each length must equal that of its open
// tag, as in 9 for "<![CDATA[". The strings are literals that live as long as the program, which
// lets clear entries point at them without a copy.
const ClearTag XMLClearTags[5] = {{"<![CDATA[", 9, "]]>"},
                                  {"<!DOCTYPE", 9, ">"},
                                  {"<!--", 4, "-->"},
                                  {"<PRE>", 5, "</PRE>"},
                                  {nullptr, 0, nullptr}};
const char docTypeEnd[] = "]>";

// Each length counts the ampersand and the semicolon, so "&lt;" is 4. The row with the null string
// ends the table.
const Entity XMLEntities[6] = {{"&amp;", 5, '&'},  {"&lt;", 4, '<'},   {"&gt;", 4, '>'},
                               {"&quot;", 6, '"'}, {"&apos;", 6, '\''}, {nullptr, 0, 0}};

// A value outside UTF8..GBK, CHAR_ENCODING_UNKNOWN among them, is replaced by the process-wide
// setting. setGlobalOptions stores only values inside that range, so the result is a concrete
// encoding.
XMLNode::XMLCharEncoding resolveEncoding(XMLNode::XMLCharEncoding encoding) {
    if (encoding >= XMLNode::CHAR_ENCODING_UTF8 && encoding <= XMLNode::CHAR_ENCODING_GBK)
        return encoding;
    // Relaxed order is enough because the value stands alone: no other data is published along
    // with it.
    return static_cast<XMLNode::XMLCharEncoding>(g_characterEncoding.load(std::memory_order_relaxed));
}

const ByteTable& byteTableFor(XMLNode::XMLCharEncoding encoding) {
    switch (resolveEncoding(encoding)) {
    case XMLNode::CHAR_ENCODING_LEGACY:
        return XML_legacyByteTable;
    case XMLNode::CHAR_ENCODING_SHIFT_JIS:
        return XML_sjisByteTable;
    case XMLNode::CHAR_ENCODING_GB2312:
        return XML_gb2312ByteTable;
    case XMLNode::CHAR_ENCODING_BIG5:
    case XMLNode::CHAR_ENCODING_GBK:
        return XML_gbk_big5_ByteTable;
    // UTF-8 has no case of its own and is served here.
    default:
        return XML_utf8ByteTable;
    }
}

// Folds A to Z only and ignores the locale, so bytes from 0x80 up compare exactly as they are.
static inline int lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Returns 0 for equal strings, otherwise the difference of the first folded bytes that differ. A
// null on either side, or on both, gives 1, so an unnamed node matches no name, and callers can
// pass a record's name without testing it.
int xstricmp(XMLCSTR a, XMLCSTR b) {
    if (!a || !b)
        return 1;
    for (;; ++a, ++b) {
        int ca = lowerAscii(static_cast<unsigned char>(*a));
        int cb = lowerAscii(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

// Compares at most n bytes and stops early when both strings end together. With two non-null
// strings and n of 0 the result is 0.
int xstrnicmp(XMLCSTR a, XMLCSTR b, int n) {
    if (!a || !b)
        return 1;
    for (int i = 0; i < n; ++i) {
        int ca = lowerAscii(static_cast<unsigned char>(a[i]));
        int cb = lowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
    return 0;
}

XMLSTR stringDup(XMLCSTR s, int len) {
    if (!s)
        return nullptr;
    // With an explicit length the bytes are copied without looking for a NUL, so s must have at
    // least len readable bytes. This lets a caller copy a piece out of a longer string, as
    // getChildNodeByPath does for one path segment.
    std::size_t n = len < 0 ? std::strlen(s) : static_cast<std::size_t>(len);
    XMLSTR r = static_cast<XMLSTR>(std::malloc(n + 1));
    if (!r)
        return nullptr;
    std::memcpy(r, s, n);
    r[n] = 0;
    return r;
}

// ---- records -----------------------------------------------------------------------------------

Data* Ops::newRecord(XMLSTR ownedName, char isDeclaration, Data* parent) {
    // The zero fill matters: null array pointers and zero capacities are what make growSmall
    // choose the inline buffers on first use.
    Data* d = static_cast<Data*>(std::calloc(1, sizeof(Data)));
    if (!d) {
        // The name was handed over by the caller, so it is released even though there is no record
        // to hold it.
        std::free(ownedName);
        return nullptr;
    }
    d->lpszName = ownedName;
    d->isDeclaration = isDeclaration;
    d->pParent = parent;
    // This first reference belongs to whoever asked for the record: the parent's array entry in
    // addChild, or the handle in createXMLTopNode_WOSD.
    d->ref_count = 1;
    return d;
}

Data* Ops::newRecordCopyName(XMLCSTR name, int len, char isDeclaration, Data* parent) {
    // One block holds the record, the name and its NUL. A name of 4 bytes adds 5 bytes after the
    // record. The name therefore goes away with the record and must not be freed on its own, which
    // freeName checks by address.
    Data* d = static_cast<Data*>(std::calloc(1, sizeof(Data) + static_cast<std::size_t>(len) + 1));
    if (!d)
        return nullptr;
    char* n = inlineName(d);
    std::memcpy(n, name, static_cast<std::size_t>(len));
    n[len] = 0;
    d->lpszName = n;
    d->isDeclaration = isDeclaration;
    d->pParent = parent;
    d->ref_count = 1;
    return d;
}

// Works for an unnamed record too, since free accepts null. After a rename of a record with an
// inline name, the old bytes simply stay unused behind the record until it is freed.
void Ops::freeName(Data* d) {
    if (d->lpszName != inlineName(d))
        std::free(d->lpszName);
    d->lpszName = nullptr;
}

bool Ops::valueJoined(const XMLAttribute& a) {
    // Recognises a joined pair by address alone: the value starts right after the name's NUL. For
    // the name "id" that is lpszName + 3. The test reads the name, so it has to run before the
    // name is freed or replaced.
    return a.lpszName && a.lpszValue && a.lpszValue == a.lpszName + std::strlen(a.lpszName) + 1;
}

void Ops::freeAttributeStrings(XMLAttribute& a) {
    // The value goes first and only if it has its own block, because for a joined pair freeing the
    // name releases both.
    if (!valueJoined(a))
        std::free(const_cast<char*>(a.lpszValue));
    std::free(const_cast<char*>(a.lpszName));
    a.lpszName = nullptr;
    a.lpszValue = nullptr;
}

XMLNode Ops::makeHandle(Data* d) {
    addRef(d);
    return XMLNode(d);
}

// Releases all that the record owns except its children, which the caller must already have
// dropped or emptied. The record is left in the same state as a fresh unnamed one, so it can be
// filled again through handles that still point at it.
static void freeContent(Data* d) {
    for (int i = 0; i < d->nText; ++i)
        std::free(d->pText[i]);
    for (int i = 0; i < d->nClear; ++i)
        std::free(const_cast<char*>(d->pClear[i].lpszValue));
    for (int i = 0; i < d->nAttribute; ++i)
        Ops::freeAttributeStrings(d->pAttribute[i]);
    std::free(d->pChild);
    // Inline buffers are part of the record's own block and must not reach free. Children and
    // clears have no inline buffer, so their arrays need no such test.
    if (d->pText != d->inlineText)
        std::free(d->pText);
    std::free(d->pClear);
    if (d->pAttribute != d->inlineAttribute)
        std::free(d->pAttribute);
    if (d->pOrder != d->inlineOrder)
        std::free(d->pOrder);
    Ops::freeName(d);
    d->nChild = d->nText = d->nClear = d->nAttribute = 0;
    d->pChild = nullptr;
    d->pText = nullptr;
    d->pClear = nullptr;
    d->pAttribute = nullptr;
    d->pOrder = nullptr;
    d->capChild = d->capText = d->capClear = d->capAttribute = d->capOrder = 0;
}

// The last reference frees the record and drops one reference on each child. A child that some
// handle still holds survives with its content intact and becomes a top node.
void Ops::dropRef(Data* d) {
    if (!d || --d->ref_count > 0)
        return;
    // Only reachable when no parent entry holds the record; detach defensively all the same.
    if (d->pParent)
        detachFromParent(d);
    for (int i = 0; i < d->nChild; ++i) {
        Data* c = d->pChild[i];
        // The link is cleared before the recursive call, otherwise the child would detach itself
        // and shift the very array this loop is walking.
        c->pParent = nullptr;
        dropRef(c);
    }
    d->nChild = 0;
    freeContent(d);
    std::free(d);
}

// Unlike dropRef, this clears the whole subtree whatever the counts say. A child that a handle
// still points at loses its name, content and parent, but its record stays allocated until that
// handle goes, so the handle remains valid and reads as empty.
void Ops::emptyForcibly(Data* d) {
    for (int i = 0; i < d->nChild; ++i) {
        Data* c = d->pChild[i];
        c->pParent = nullptr;
        --c->ref_count;
        emptyForcibly(c);
        if (c->ref_count <= 0)
            std::free(c);
    }
    d->nChild = 0;
    freeContent(d);
    d->pParent = nullptr;
}

// ---- arrays and content order ------------------------------------------------------------------

bool Ops::grow(void** array, int* capacity, int needed, int entrySize) {
    if (needed <= *capacity)
        return true;
    // Geometric growth keeps appending n entries O(n), for parsing and editing alike.
    long long cap = *capacity < 4 ? 4 : static_cast<long long>(*capacity) * 2;
    // An explicit request larger than the doubled size is honoured exactly. Otherwise a capacity
    // of 4 with 5 needed becomes 8.
    if (cap < needed)
        cap = needed;
    // When doubling would take the array past 0x7fffffff bytes, only the size asked for is
    // requested.
    if (cap > 0x7fffffff / entrySize)
        cap = needed;
    // The result goes into a local first: if realloc fails, the old block is still valid and the
    // caller's pointer and capacity are unchanged.
    void* p = std::realloc(*array, static_cast<std::size_t>(cap) * entrySize);
    if (!p)
        return false;
    *array = p;
    *capacity = static_cast<int>(cap);
    return true;
}

template <typename T>
static bool growArray(T*& array, int& capacity, int needed) {
    // grow works on a void*, so the typed pointer passes through a local. On failure the local
    // still holds the old address and writing it back changes nothing.
    void* p = array;
    bool ok = Ops::grow(&p, &capacity, needed, static_cast<int>(sizeof(T)));
    array = static_cast<T*>(p);
    return ok;
}

template <typename T, int N>
static bool growSmall(T*& array, int& capacity, int needed, T (&inlineBuffer)[N]) {
    if (needed <= capacity)
        return true;
    // The first items use the buffer inside the record. With N of 3 for attributes, the first
    // request sets the capacity to 3 and the next two need no growth at all.
    if (!array && needed <= N) {
        array = inlineBuffer;
        capacity = N;
        return true;
    }
    // The inline buffer is not a heap block and cannot be given to realloc, so its entries are
    // copied into a new one. A fourth attribute moves the three inline ones to a block of 6, and
    // later growth goes through growArray.
    if (array == inlineBuffer) {
        int cap = needed < 2 * N ? 2 * N : needed;
        T* p = static_cast<T*>(std::malloc(sizeof(T) * static_cast<std::size_t>(cap)));
        if (!p)
            return false;
        std::memcpy(p, inlineBuffer, sizeof(T) * N);
        array = p;
        capacity = cap;
        return true;
    }
    return growArray(array, capacity, needed);
}

bool Ops::growChildren(Data* d, int needed) { return growArray(d->pChild, d->capChild, needed); }
bool Ops::growClears(Data* d, int needed) { return growArray(d->pClear, d->capClear, needed); }
bool Ops::growTexts(Data* d, int needed) {
    return growSmall(d->pText, d->capText, needed, d->inlineText);
}
bool Ops::growAttributes(Data* d, int needed) {
    return growSmall(d->pAttribute, d->capAttribute, needed, d->inlineAttribute);
}
bool Ops::growOrder(Data* d, int needed) {
    return growSmall(d->pOrder, d->capOrder, needed, d->inlineOrder);
}

// Shrinks a heap array to `count` entries; inline buffers stay as they are.
template <typename T>
static void trimArray(T*& array, int& capacity, int count, const T* inlineBuffer = nullptr) {
    if (capacity == count || (inlineBuffer && array == inlineBuffer))
        return;
    // An empty array is freed outright, as the outcome of realloc with size 0 depends on the
    // implementation. The null pointer also lets a later growSmall start with the inline buffer
    // again.
    if (count == 0) {
        std::free(array);
        array = nullptr;
        capacity = 0;
        return;
    }
    void* p = std::realloc(array, sizeof(T) * count);
    // If shrinking fails, the larger block is kept together with its true capacity.
    if (p) {
        array = static_cast<T*>(p);
        capacity = count;
    }
}

void Ops::exactMemory(Data* d) {
    trimArray(d->pChild, d->capChild, d->nChild);
    trimArray(d->pText, d->capText, d->nText, d->inlineText);
    trimArray(d->pClear, d->capClear, d->nClear);
    trimArray(d->pAttribute, d->capAttribute, d->nAttribute, d->inlineAttribute);
    trimArray(d->pOrder, d->capOrder, d->nChild + d->nText + d->nClear, d->inlineOrder);
}

// Keeps the rule that, within each kind, indices rise along the content order. The caller must
// raise the kind's count only afterwards, since n is computed from the counts. For the order
// child0, text0, child1, a text inserted at 0 takes index 0 and the result is text0, child0,
// text1, child1.
int Ops::addToOrder(Data* d, XMLElementType kind, int countOfKind, int pos) {
    int n = d->nChild + d->nText + d->nClear;
    int* o = d->pOrder;
    // A negative position, or one at or past the end, means append. The new item then takes the
    // next free index and nothing has to be renumbered.
    if (pos < 0 || pos >= n) {
        o[n] = (countOfKind << 2) + kind;
        return countOfKind;
    }
    // If no item of this kind follows pos, the new one comes last in its own array and this value
    // stands.
    int idx = countOfKind;
    for (int q = pos; q < n; ++q) {
        if ((o[q] & 3) == kind) {
            // The first entry of the same kind from pos on gives the index the new item takes
            // over. That entry and the later ones of its kind each move up by one, which is 4 in
            // the packed form.
            if (idx == countOfKind)
                idx = o[q] >> 2;
            o[q] += 4;
        }
    }
    std::memmove(o + pos + 1, o + pos, sizeof(int) * (n - pos));
    o[pos] = (idx << 2) + kind;
    return idx;
}

// Must run while the counts still include the item, because n is taken from them. Later entries of
// the same kind drop by 4, one index, to match the array once its gap is closed. Removing text0
// from text0, child0, text1 leaves child0, text0.
void Ops::removeOrderElement(Data* d, XMLElementType kind, int index) {
    int n = d->nChild + d->nText + d->nClear;
    int* o = d->pOrder;
    int entry = (index << 2) + kind;
    int r = 0;
    while (r < n && o[r] != entry)
        ++r;
    if (r == n)
        return;
    std::memmove(o + r, o + r + 1, sizeof(int) * (n - r - 1));
    for (int q = r; q < n - 1; ++q)
        if ((o[q] & 3) == kind)
            o[q] -= 4;
}

// Turns an index within one kind into a position in the mixed content by a linear search for the
// packed entry. Attributes are not part of these positions. The result is -1 when there is no such
// item.
int Ops::findPosition(const Data* d, int index, XMLElementType kind) {
    if (!d || index < 0)
        return -1;
    int n = d->nChild + d->nText + d->nClear;
    int entry = (index << 2) + kind;
    for (int i = 0; i < n; ++i)
        if (d->pOrder[i] == entry)
            return i;
    return -1;
}

static bool reserveOrder(Data* d) {
    return Ops::growOrder(d, d->nChild + d->nText + d->nClear + 1);
}

Data* Ops::addChildCopy(Data* d, XMLCSTR name, int len, char isDeclaration) {
    // Room in both arrays is secured before the record is made, so from then on the insertion
    // cannot fail halfway and leave order and children out of step. Spare capacity left by a
    // failure here is harmless.
    if (!growChildren(d, d->nChild + 1) || !reserveOrder(d))
        return nullptr;
    Data* c = newRecordCopyName(name, len, isDeclaration, d);
    if (!c)
        return nullptr;
    int idx = addToOrder(d, XML_NODE_CHILD, d->nChild, -1);
    d->pChild[idx] = c;
    ++d->nChild;
    return c;
}

Data* Ops::addChild(Data* d, XMLSTR ownedName, char isDeclaration, int pos) {
    // A null name means the caller's string copy failed, or that none was given, and is refused
    // here. Past this point the name is freed on every failure, by this method or by newRecord.
    if (!ownedName)
        return nullptr;
    if (!growChildren(d, d->nChild + 1) || !reserveOrder(d)) {
        std::free(ownedName);
        return nullptr;
    }
    Data* c = newRecord(ownedName, isDeclaration, d);
    if (!c)
        return nullptr;
    int idx = addToOrder(d, XML_NODE_CHILD, d->nChild, pos);
    // Opens the gap at idx. When appending, idx equals nChild and no bytes move.
    std::memmove(d->pChild + idx + 1, d->pChild + idx, sizeof(Data*) * (d->nChild - idx));
    d->pChild[idx] = c;
    ++d->nChild;
    return c;
}

// Attributes always go at the end and have no entry in pOrder. The returned pointer refers to an
// array slot, so later growth, trimming or deletion of attributes can invalidate it.
XMLAttribute* Ops::addAttribute(Data* d, XMLSTR ownedName, XMLSTR ownedValue) {
    if (!ownedName || !growAttributes(d, d->nAttribute + 1)) {
        // The strings may be a joined pair, so they are released through freeAttributeStrings and
        // not one by one.
        XMLAttribute unstored = {ownedName, ownedValue};
        freeAttributeStrings(unstored);
        return nullptr;
    }
    XMLAttribute* a = d->pAttribute + d->nAttribute++;
    a->lpszName = ownedName;
    a->lpszValue = ownedValue;
    return a;
}

XMLCSTR Ops::addText(Data* d, XMLSTR ownedText, int pos) {
    if (!ownedText)
        return nullptr;
    // The text belongs to this method from the call on, whether or not it can be stored, so
    // callers must not free it after a null result.
    if (!growTexts(d, d->nText + 1) || !reserveOrder(d)) {
        std::free(ownedText);
        return nullptr;
    }
    int idx = addToOrder(d, XML_NODE_TEXT, d->nText, pos);
    std::memmove(d->pText + idx + 1, d->pText + idx, sizeof(XMLSTR) * (d->nText - idx));
    d->pText[idx] = ownedText;
    ++d->nText;
    return ownedText;
}

XMLClear* Ops::addClear(Data* d, XMLSTR ownedValue, XMLCSTR open, XMLCSTR close, int pos) {
    if (!ownedValue)
        return nullptr;
    if (!growClears(d, d->nClear + 1) || !reserveOrder(d)) {
        std::free(ownedValue);
        return nullptr;
    }
    int idx = addToOrder(d, XML_NODE_CLEAR, d->nClear, pos);
    std::memmove(d->pClear + idx + 1, d->pClear + idx, sizeof(XMLClear) * (d->nClear - idx));
    XMLClear* c = d->pClear + idx;
    c->lpszValue = ownedValue;
    // The tags are stored as given and never freed here, so the caller's strings must outlive the
    // entry. Either one left null falls back to its CDATA counterpart.
    c->lpszOpenTag = open ? open : XMLClearTags[CLEAR_ROW_CDATA].lpszOpen;
    c->lpszCloseTag = close ? close : XMLClearTags[CLEAR_ROW_CDATA].lpszClose;
    ++d->nClear;
    return c;
}

void Ops::deleteText(Data* d, int i) {
    if (!d || i < 0 || i >= d->nText)
        return;
    // The order entry goes first, while nText still counts this item. The count is then lowered
    // before the shift, so nText - i is the number of entries behind the gap.
    removeOrderElement(d, XML_NODE_TEXT, i);
    std::free(d->pText[i]);
    --d->nText;
    std::memmove(d->pText + i, d->pText + i + 1, sizeof(XMLSTR) * (d->nText - i));
}

void Ops::deleteClear(Data* d, int i) {
    if (!d || i < 0 || i >= d->nClear)
        return;
    removeOrderElement(d, XML_NODE_CLEAR, i);
    std::free(const_cast<char*>(d->pClear[i].lpszValue));
    --d->nClear;
    std::memmove(d->pClear + i, d->pClear + i + 1, sizeof(XMLClear) * (d->nClear - i));
}

// The record keeps its reference count: the one held by the parent's entry is now the caller's to
// pass on or drop. Order entry, count and array are changed in the same sequence as in deleteText.
void Ops::detachFromParent(Data* d) {
    Data* p = d->pParent;
    if (!p)
        return;
    int i = 0;
    while (i < p->nChild && p->pChild[i] != d)
        ++i;
    if (i < p->nChild) {
        removeOrderElement(p, XML_NODE_CHILD, i);
        --p->nChild;
        std::memmove(p->pChild + i, p->pChild + i + 1, sizeof(Data*) * (p->nChild - i));
    }
    d->pParent = nullptr;
}

}  // namespace xmlinternal

using namespace xmlinternal;

// ---- static operations ---------------------------------------------------------------------------

const XMLNode& XMLNode::emptyXMLNode = *new XMLNode();
const XMLClear XMLNode::emptyXMLClear = {nullptr, nullptr, nullptr};
const XMLAttribute XMLNode::emptyXMLAttribute = {nullptr, nullptr};

// The strings are literals and must not be freed. A code without a case of its own gives
// "Unknown".
XMLCSTR XMLNode::getError(XMLError xerror) {
    switch (xerror) {
    case XML_ERROR_NONE: return "No error";
    case XML_WARNING_UNMATCHED_END_TAG: return "Warning: Unmatched end tag";
    case XML_WARNING_NO_XML_TAG_FOUND: return "Warning: No XML tag found";
    case XML_ERROR_EMPTY: return "Error: No XML data";
    case XML_ERROR_MISSING_TAG_NAME: return "Error: Missing start tag name";
    case XML_ERROR_MISSING_END_TAG_NAME: return "Error: Missing end tag name";
    case XML_ERROR_UNMATCHED_END_TAG: return "Error: Unmatched end tag";
    case XML_ERROR_UNMATCHED_END_CLEAR_TAG: return "Error: Unmatched clear tag end";
    case XML_ERROR_UNEXPECTED_TOKEN: return "Error: Unexpected token found";
    case XML_ERROR_NO_ELEMENTS: return "Error: No elements found";
    case XML_ERROR_FILE_NOT_FOUND: return "Error: File not found";
    case XML_ERROR_FIRST_TAG_NOT_FOUND: return "Error: First Tag not found";
    case XML_ERROR_UNKNOWN_CHARACTER_ENTITY: return "Error: Unknown character entity";
    case XML_ERROR_CHARACTER_CODE_ABOVE_255:
        return "Error: Character code above 255 is forbidden in MultiByte char mode.";
    case XML_ERROR_CHAR_CONVERSION_ERROR:
        return "Error: unable to convert between WideChar and MultiByte chars";
    case XML_ERROR_CANNOT_OPEN_WRITE_FILE: return "Error: unable to open file for writing";
    case XML_ERROR_CANNOT_WRITE_FILE: return "Error: cannot write into file";
    case XML_WARNING_BASE64_DATA_SIZE_NOT_MULTIPLE_OF_4:
        return "Warning: Base64-string length is not a multiple of 4";
    case XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER:
        return "Error: Base64-string contains an illegal character";
    case XML_WARNING_BASE64_DECODE_TRUNCATED_DATA: return "Warning: Base64-string is truncated";
    case XML_ERROR_BASE64_DECODE_BUFFER_TOO_SMALL:
        return "Error: Base64 decode output buffer is too small";
    case XML_ERROR_NESTED_TOO_DEEPLY: return "Error: Elements nested too deeply";
    }
    return "Unknown";
}

XMLCSTR XMLNode::getVersion() { return "v2.41"; }

// The three flags take effect even when the encoding is refused. In that case the result is 1 and
// the process-wide encoding stays as it was; otherwise the result is 0.
char XMLNode::setGlobalOptions(XMLCharEncoding characterEncoding, char guessWideCharChars,
                               char dropWhiteSpace, char removeCommentsInMiddleOfText) {
    g_guessWideCharChars.store(guessWideCharChars != 0);
    g_dropWhiteSpace.store(dropWhiteSpace != 0);
    g_removeCommentsInMiddleOfText.store(removeCommentsInMiddleOfText != 0);
    if (characterEncoding < CHAR_ENCODING_UTF8 || characterEncoding > CHAR_ENCODING_GBK)
        return 1;
    g_characterEncoding.store(characterEncoding);
    return 0;
}

XMLNode::XMLCharEncoding XMLNode::getGlobalCharEncoding() {
    // Passing the unknown value makes resolveEncoding fall through to the stored setting.
    return resolveEncoding(CHAR_ENCODING_UNKNOWN);
}

XMLNode XMLNode::createXMLTopNode_WOSD(XMLSTR lpszName, char isDeclaration) {
    // The new handle adopts the record's initial reference, so the count stays 1. A null name is
    // allowed and gives an unnamed container, and a failed allocation gives an empty handle.
    return XMLNode(Ops::newRecord(lpszName, isDeclaration, nullptr));
}

XMLNode XMLNode::createXMLTopNode(XMLCSTR lpszName, char isDeclaration) {
    XMLSTR name = nullptr;
    if (lpszName) {
        name = stringDup(lpszName);
        // Separates a failed copy from a null name, which would otherwise quietly produce an
        // unnamed node.
        if (!name)
            return XMLNode();
    }
    return createXMLTopNode_WOSD(name, isDeclaration);
}

// ---- handles -----------------------------------------------------------------------------------

XMLNode::XMLNode(const XMLNode& other) : d(other.d) { Ops::addRef(d); }

XMLNode& XMLNode::operator=(const XMLNode& other) {
    if (this != &other) {
        Data* old = d;
        d = other.d;
        // The new record is counted before the old one is dropped, so for two handles on the same
        // record the count goes up and back down again.
        Ops::addRef(d);
        Ops::dropRef(old);
    }
    return *this;
}

XMLNode::~XMLNode() { Ops::dropRef(d); }

XMLNode XMLNode::emptyNode() { return XMLNode(); }

// ---- queries -----------------------------------------------------------------------------------

XMLCSTR XMLNode::getName() const { return d ? d->lpszName : nullptr; }
char XMLNode::isDeclaration() const { return d ? d->isDeclaration : 0; }
int XMLNode::nChildNode() const { return d ? d->nChild : 0; }
int XMLNode::nText() const { return d ? d->nText : 0; }
int XMLNode::nClear() const { return d ? d->nClear : 0; }
int XMLNode::nAttribute() const { return d ? d->nAttribute : 0; }
int XMLNode::nElement() const {
    return d ? d->nAttribute + d->nChild + d->nText + d->nClear : 0;
}

int XMLNode::nChildNode(XMLCSTR name) const {
    if (!d || !name)
        return 0;
    int count = 0;
    // Unnamed children are never counted, because xstricmp treats a null name as different from
    // everything.
    for (int i = 0; i < d->nChild; ++i)
        if (xstricmp(d->pChild[i]->lpszName, name) == 0)
            ++count;
    return count;
}

XMLNode XMLNode::getChildNode(int i) const {
    if (!d || i < 0 || i >= d->nChild)
        return XMLNode();
    return Ops::makeHandle(d->pChild[i]);
}

// The value behind j is a cursor: the search starts there and a match leaves it one past the child
// found. With children a, b, a and a cursor of 0, "a" returns child 0 and sets 1, then returns
// child 2 and sets 3. A failed search leaves the cursor alone. A null j starts at the first child.
XMLNode XMLNode::getChildNode(XMLCSTR name, int* j) const {
    if (!d || !name)
        return XMLNode();
    int i = j ? *j : 0;
    if (i < 0)
        i = 0;
    for (; i < d->nChild; ++i) {
        if (xstricmp(d->pChild[i]->lpszName, name) == 0) {
            if (j)
                *j = i + 1;
            return Ops::makeHandle(d->pChild[i]);
        }
    }
    return XMLNode();
}

XMLNode XMLNode::getChildNode(XMLCSTR name, int j) const {
    if (!d || !name)
        return XMLNode();
    // Any negative j asks for the last child of that name.
    if (j < 0) {
        for (int i = d->nChild - 1; i >= 0; --i)
            if (xstricmp(d->pChild[i]->lpszName, name) == 0)
                return Ops::makeHandle(d->pChild[i]);
        return XMLNode();
    }
    // The && makes j count down only on a matching name, so j is the zero-based occurrence and not
    // a child index.
    for (int i = 0; i < d->nChild; ++i)
        if (xstricmp(d->pChild[i]->lpszName, name) == 0 && j-- == 0)
            return Ops::makeHandle(d->pChild[i]);
    return XMLNode();
}

// Uses the same cursor scheme as getChildNode. A null attributeValue accepts the attribute
// whatever its value. Otherwise values are compared without regard to ASCII case, and an attribute
// that has no value never matches.
XMLNode XMLNode::getChildNodeWithAttribute(XMLCSTR name, XMLCSTR attributeName,
                                           XMLCSTR attributeValue, int* k) const {
    if (!d || !name || !attributeName)
        return XMLNode();
    int i = k ? *k : 0;
    if (i < 0)
        i = 0;
    for (; i < d->nChild; ++i) {
        Data* c = d->pChild[i];
        if (xstricmp(c->lpszName, name) != 0)
            continue;
        for (int a = 0; a < c->nAttribute; ++a) {
            if (xstricmp(c->pAttribute[a].lpszName, attributeName) != 0)
                continue;
            if (!attributeValue || xstricmp(c->pAttribute[a].lpszValue, attributeValue) == 0) {
                if (k)
                    *k = i + 1;
                return Ops::makeHandle(c);
            }
        }
    }
    return XMLNode();
}

// Walks the path one segment at a time and takes the first child of each name. Runs of separators
// count as one and leading ones are skipped, so "/a//b" with '/' as separator visits a and then b.
// An empty path returns this node. Nodes created for earlier segments stay in the tree if a later
// step fails.
XMLNode XMLNode::getChildNodeByPath(XMLCSTR path, char createMissing, XMLCHAR sep) {
    if (!d || !path)
        return XMLNode();
    XMLNode x = *this;
    XMLCSTR p = path;
    while (*p) {
        while (*p == sep)
            ++p;
        if (!*p)
            break;
        XMLCSTR e = p;
        while (*e && *e != sep)
            ++e;
        XMLSTR segment = stringDup(p, static_cast<int>(e - p));
        if (!segment)
            return XMLNode();
        XMLNode next = x.getChildNode(segment, static_cast<int*>(nullptr));
        if (next.isEmpty()) {
            if (!createMissing) {
                std::free(segment);
                return XMLNode();
            }
            // addChild_WOSD takes the segment over, so only the other branch frees it. If the
            // addition fails, x becomes an empty handle, the rest of the path adds nothing and the
            // result is empty.
            next = x.addChild_WOSD(segment);
        } else {
            std::free(segment);
        }
        x = next;
        p = e;
    }
    return x;
}

XMLNode XMLNode::getParentNode() const {
    if (!d || !d->pParent)
        return XMLNode();
    return Ops::makeHandle(d->pParent);
}

// The cursor works as in getChildNode. The returned string still belongs to the node and lasts
// only until that attribute is changed or removed.
XMLCSTR XMLNode::getAttribute(XMLCSTR name, int* j) const {
    if (!d || !name)
        return nullptr;
    int i = j ? *j : 0;
    if (i < 0)
        i = 0;
    for (; i < d->nAttribute; ++i) {
        if (xstricmp(d->pAttribute[i].lpszName, name) == 0) {
            if (j)
                *j = i + 1;
            return d->pAttribute[i].lpszValue;
        }
    }
    return nullptr;
}

// Here j is the zero-based occurrence of the name, and a negative one finds nothing, unlike the
// child lookup, where it means the last.
XMLCSTR XMLNode::getAttribute(XMLCSTR name, int j) const {
    if (!d || !name || j < 0)
        return nullptr;
    for (int i = 0; i < d->nAttribute; ++i)
        if (xstricmp(d->pAttribute[i].lpszName, name) == 0 && j-- == 0)
            return d->pAttribute[i].lpszValue;
    return nullptr;
}

// getAttribute returns null both for a missing attribute and for one without a value. This method
// tells the two apart.
char XMLNode::isAttributeSet(XMLCSTR name) const {
    if (!d || !name)
        return 0;
    for (int i = 0; i < d->nAttribute; ++i)
        if (xstricmp(d->pAttribute[i].lpszName, name) == 0)
            return 1;
    return 0;
}

XMLAttribute XMLNode::getAttribute(int i) const {
    if (!d || i < 0 || i >= d->nAttribute)
        return emptyXMLAttribute;
    // Copies the pair of pointers, not the strings, which stay owned by the node.
    return d->pAttribute[i];
}

XMLCSTR XMLNode::getAttributeName(int i) const {
    return (!d || i < 0 || i >= d->nAttribute) ? nullptr : d->pAttribute[i].lpszName;
}

XMLCSTR XMLNode::getAttributeValue(int i) const {
    return (!d || i < 0 || i >= d->nAttribute) ? nullptr : d->pAttribute[i].lpszValue;
}

XMLCSTR XMLNode::getText(int i) const {
    return (!d || i < 0 || i >= d->nText) ? nullptr : d->pText[i];
}

XMLClear XMLNode::getClear(int i) const {
    if (!d || i < 0 || i >= d->nClear)
        return emptyXMLClear;
    return d->pClear[i];
}

// Numbers the attributes first and then the content in document order. With two attributes and the
// order text0, child0, i of 1 is the second attribute, 2 the text, 3 the child, and 4 gives
// XML_NODE_NULL. Texts, clears and attributes are borrowed from the node, while a child comes as a
// counted handle.
XMLNodeContents XMLNode::enumContents(int i) const {
    XMLNodeContents c;
    c.etype = XML_NODE_NULL;
    c.attrib = emptyXMLAttribute;
    c.text = nullptr;
    c.clear = emptyXMLClear;
    if (!d || i < 0)
        return c;
    if (i < d->nAttribute) {
        c.etype = XML_NODE_ATTRIBUTE;
        c.attrib = d->pAttribute[i];
        return c;
    }
    i -= d->nAttribute;
    if (i >= d->nChild + d->nText + d->nClear)
        return c;
    // By now i is a position in the content, and the packed entry splits into an index (upper
    // bits) and a kind (lower two).
    int entry = d->pOrder[i];
    int index = entry >> 2;
    c.etype = static_cast<XMLElementType>(entry & 3);
    switch (c.etype) {
    case XML_NODE_CHILD:
        c.child = Ops::makeHandle(d->pChild[index]);
        break;
    case XML_NODE_TEXT:
        c.text = d->pText[index];
        break;
    case XML_NODE_CLEAR:
        c.clear = d->pClear[index];
        break;
    default:
        break;
    }
    return c;
}

// Looks for the very pointer, not for equal characters, so pass a string obtained from this node.
// Null stands for the first text, and -1 means no match or no text at all.
int XMLNode::indexText(XMLCSTR lpszValue) const {
    if (!d || d->nText == 0)
        return -1;
    if (!lpszValue)
        return 0;
    for (int i = 0; i < d->nText; ++i)
        if (d->pText[i] == lpszValue)
            return i;
    return -1;
}

int XMLNode::indexClear(XMLCSTR lpszValue) const {
    if (!d || d->nClear == 0)
        return -1;
    if (!lpszValue)
        return 0;
    for (int i = 0; i < d->nClear; ++i)
        if (d->pClear[i].lpszValue == lpszValue)
            return i;
    return -1;
}

// An index past the end means the last item. With a count of 0 this gives -1, which findPosition
// rejects.
static int clampLast(int i, int count) { return i >= count ? count - 1 : i; }

int XMLNode::positionOfText(int i) const {
    if (!d)
        return -1;
    return Ops::findPosition(d, clampLast(i, d->nText), XML_NODE_TEXT);
}

int XMLNode::positionOfText(XMLCSTR lpszValue) const {
    // A null node is covered as well: indexText returns -1 for it and findPosition turns that into
    // -1.
    return Ops::findPosition(d, indexText(lpszValue), XML_NODE_TEXT);
}

int XMLNode::positionOfClear(int i) const {
    if (!d)
        return -1;
    return Ops::findPosition(d, clampLast(i, d->nClear), XML_NODE_CLEAR);
}

int XMLNode::positionOfClear(XMLCSTR lpszValue) const {
    return Ops::findPosition(d, indexClear(lpszValue), XML_NODE_CLEAR);
}

int XMLNode::positionOfClear(XMLClear* a) const {
    return positionOfClear(a ? a->lpszValue : nullptr);
}

int XMLNode::positionOfChildNode(int i) const {
    if (!d)
        return -1;
    return Ops::findPosition(d, clampLast(i, d->nChild), XML_NODE_CHILD);
}

// Compares records, not names, so a deep copy of a child is not found.
int XMLNode::positionOfChildNode(XMLNode x) const {
    if (!d || !x.d)
        return -1;
    for (int i = 0; i < d->nChild; ++i)
        if (d->pChild[i] == x.d)
            return Ops::findPosition(d, i, XML_NODE_CHILD);
    return -1;
}

int XMLNode::positionOfChildNode(XMLCSTR name, int count) const {
    // Without a name, count is a plain child index, clamped to the last child. With a name it is
    // the zero-based occurrence of that name, and no clamping takes place.
    if (!name)
        return positionOfChildNode(count);
    if (!d || count < 0)
        return -1;
    for (int i = 0; i < d->nChild; ++i)
        if (xstricmp(d->pChild[i]->lpszName, name) == 0 && count-- == 0)
            return Ops::findPosition(d, i, XML_NODE_CHILD);
    return -1;
}

// ---- editing -----------------------------------------------------------------------------------

XMLNode XMLNode::addChild_WOSD(XMLSTR lpszName, char isDeclaration, int pos) {
    // Ownership passes with the call, so the name is freed even when there is no node to add to.
    if (!d || !lpszName) {
        std::free(lpszName);
        return XMLNode();
    }
    // The child now has two references, one from the parent's entry and one from the returned
    // handle. A failed addition yields an empty handle.
    return Ops::makeHandle(Ops::addChild(d, lpszName, isDeclaration, pos));
}

XMLNode XMLNode::addChild(XMLCSTR lpszName, char isDeclaration, int pos) {
    if (!d || !lpszName)
        return XMLNode();
    return addChild_WOSD(stringDup(lpszName), isDeclaration, pos);
}

// Moves one named record x into d at content position pos (or appends); false when the arrays
// cannot grow (x then stays where it was).
static bool attachNamed(Data* d, Data* x, int pos) {
    // Room is made before x leaves its old parent, so a failed allocation cannot leave it without
    // one.
    if (!Ops::growChildren(d, d->nChild + 1) || !reserveOrder(d))
        return false;
    if (x->pParent) {
        if (x->pParent == d && pos >= 0) {
            int oldPos = -1;
            for (int i = 0; i < d->nChild; ++i)
                if (d->pChild[i] == x)
                    oldPos = Ops::findPosition(d, i, XML_NODE_CHILD);
            if (oldPos >= 0 && oldPos <= pos)
                --pos;
        }
        Ops::detachFromParent(x);  // the old parent's reference passes to d
    } else {
        // A top node has no parent reference to pass on, so the new entry gets one of its own and
        // the caller's handles keep theirs.
        Ops::addRef(x);
    }
    int idx = Ops::addToOrder(d, XML_NODE_CHILD, d->nChild, pos);
    std::memmove(d->pChild + idx + 1, d->pChild + idx, sizeof(Data*) * (d->nChild - idx));
    d->pChild[idx] = x;
    ++d->nChild;
    x->pParent = d;
    return true;
}

// Moves the node, without copying it, from wherever it is attached. The handle passed in is
// returned on each path, whether or not the move took place.
XMLNode XMLNode::addChild(XMLNode childNode, int pos) {
    Data* x = childNode.d;
    if (!x || !d || x == d)
        return childNode;
    // Attaching an ancestor below its own descendant would make a cycle: refuse it.
    for (Data* a = d->pParent; a; a = a->pParent)
        if (a == x)
            return childNode;
    if (x->lpszName) {
        attachNamed(d, x, pos);
        return childNode;
    }
    // An unnamed node is a container: move its children over, in order.
    while (x->nChild > 0) {
        // The first child is taken each time because every move shortens x's list by one.
        if (!attachNamed(d, x->pChild[0], pos))
            break;
        // Moving the target along keeps the children in order: inserted at 2, the first goes to 2
        // and the second to 3. Appending needs no adjustment. Texts, clears and attributes of the
        // container stay where they are.
        if (pos >= 0)
            ++pos;
    }
    return childNode;
}

XMLAttribute* XMLNode::addAttribute_WOSD(XMLSTR lpszName, XMLSTR lpszValue) {
    if (!d || !lpszName) {
        std::free(lpszName);
        std::free(lpszValue);
        return nullptr;
    }
    return Ops::addAttribute(d, lpszName, lpszValue);
}

XMLAttribute* XMLNode::addAttribute(XMLCSTR lpszName, XMLCSTR lpszValue) {
    if (!d || !lpszName)
        return nullptr;
    XMLSTR name = stringDup(lpszName);
    XMLSTR value = stringDup(lpszValue);
    // A null value is legal and stored as such, so only a failed copy of a given value counts as
    // an error.
    if (!name || (lpszValue && !value)) {
        std::free(name);
        std::free(value);
        return nullptr;
    }
    return Ops::addAttribute(d, name, value);
}

XMLCSTR XMLNode::addText_WOSD(XMLSTR lpszValue, int pos) {
    if (!d || !lpszValue) {
        std::free(lpszValue);
        return nullptr;
    }
    return Ops::addText(d, lpszValue, pos);
}

XMLCSTR XMLNode::addText(XMLCSTR lpszValue, int pos) {
    if (!d || !lpszValue)
        return nullptr;
    return Ops::addText(d, stringDup(lpszValue), pos);
}

XMLClear* XMLNode::addClear_WOSD(XMLSTR lpszValue, XMLCSTR lpszOpen, XMLCSTR lpszClose, int pos) {
    if (!d || !lpszValue) {
        std::free(lpszValue);
        return nullptr;
    }
    return Ops::addClear(d, lpszValue, lpszOpen, lpszClose, pos);
}

XMLClear* XMLNode::addClear(XMLCSTR lpszValue, XMLCSTR lpszOpen, XMLCSTR lpszClose, int pos) {
    if (!d || !lpszValue)
        return nullptr;
    return Ops::addClear(d, stringDup(lpszValue), lpszOpen, lpszClose, pos);
}

XMLCSTR XMLNode::updateName_WOSD(XMLSTR lpszName) {
    if (!d) {
        std::free(lpszName);
        return nullptr;
    }
    // Setting the name the node already holds must not free it first. Any other pointer replaces
    // it, and null makes the node unnamed.
    if (lpszName != d->lpszName) {
        Ops::freeName(d);
        d->lpszName = lpszName;
    }
    return lpszName;
}

XMLCSTR XMLNode::updateName(XMLCSTR lpszName) {
    if (!d)
        return nullptr;
    XMLSTR name = stringDup(lpszName);
    if (lpszName && !name)
        return nullptr;
    return updateName_WOSD(name);
}

XMLAttribute* XMLNode::updateAttribute_WOSD(XMLSTR lpszNewValue, XMLSTR lpszNewName, int i) {
    if (!d) {
        std::free(lpszNewValue);
        std::free(lpszNewName);
        return nullptr;
    }
    // An index in range changes that attribute in place. A new value replaces the old one even
    // when it is null, whereas a null new name keeps the present name.
    if (i >= 0 && i < d->nAttribute) {
        XMLAttribute* p = d->pAttribute + i;
        // Taken before any change, as the test depends on both old pointers.
        bool joined = Ops::valueJoined(*p);
        if (p->lpszValue != lpszNewValue) {
            if (!joined)
                std::free(const_cast<char*>(p->lpszValue));
            p->lpszValue = lpszNewValue;
            // The old joined value stays as unused bytes in the name's block and goes when the
            // name is freed. The new value has its own block, which valueJoined will report
            // correctly from now on.
            joined = false;
        }
        if (lpszNewName && p->lpszName != lpszNewName) {
            if (joined) {
                // The value lives in the old name's allocation: give it one of its own first.
                XMLSTR value = stringDup(p->lpszValue);
                if (!value) {
                    // The rename is given up and the new name freed. The attribute keeps its old
                    // name, and p is still returned.
                    std::free(lpszNewName);
                    return p;
                }
                p->lpszValue = value;
            }
            std::free(const_cast<char*>(p->lpszName));
            p->lpszName = lpszNewName;
        }
        return p;
    }
    // No attribute has this index, so one is appended if there is a name for it. Otherwise the
    // value is released and the result is null.
    if (lpszNewName)
        return Ops::addAttribute(d, lpszNewName, lpszNewValue);
    std::free(lpszNewValue);
    return nullptr;
}

namespace {
// Copies of an attribute's new value and name (either may be null); false, with nothing left
// allocated, when a copy fails.
bool dupValueAndName(XMLCSTR newValue, XMLCSTR newName, XMLSTR& value, XMLSTR& name) {
    value = stringDup(newValue);
    name = stringDup(newName);
    if ((newValue && !value) || (newName && !name)) {
        std::free(value);
        std::free(name);
        value = name = nullptr;
        return false;
    }
    return true;
}
} // namespace

XMLAttribute* XMLNode::updateAttribute(XMLCSTR lpszNewValue, XMLCSTR lpszNewName, int i) {
    XMLSTR value = nullptr;
    XMLSTR name = nullptr;
    // Both copies are made before the attribute is touched, so running out of memory here leaves
    // it as it was.
    if (!d || !dupValueAndName(lpszNewValue, lpszNewName, value, name))
        return nullptr;
    return updateAttribute_WOSD(value, name, i);
}

XMLAttribute* XMLNode::updateAttribute_WOSD(XMLSTR lpszNewValue, XMLSTR lpszNewName,
                                            XMLCSTR lpszOldName) {
    if (!d) {
        std::free(lpszNewValue);
        std::free(lpszNewName);
        return nullptr;
    }
    // Updates the first attribute of the old name, ignoring ASCII case. A null old name matches
    // nothing.
    for (int i = 0; i < d->nAttribute; ++i)
        if (xstricmp(d->pAttribute[i].lpszName, lpszOldName) == 0)
            return updateAttribute_WOSD(lpszNewValue, lpszNewName, i);
    if (lpszNewName)
        return Ops::addAttribute(d, lpszNewName, lpszNewValue);
    // With no match and no new name, the attribute is created under the old name, copied because
    // lpszOldName stays the caller's. If that is null too, there is nothing to store and the value
    // is freed.
    XMLSTR name = stringDup(lpszOldName);
    if (!name) {
        std::free(lpszNewValue);
        return nullptr;
    }
    return Ops::addAttribute(d, name, lpszNewValue);
}

XMLAttribute* XMLNode::updateAttribute(XMLCSTR lpszNewValue, XMLCSTR lpszNewName,
                                       XMLCSTR lpszOldName) {
    XMLSTR value = nullptr;
    XMLSTR name = nullptr;
    if (!d || !dupValueAndName(lpszNewValue, lpszNewName, value, name))
        return nullptr;
    return updateAttribute_WOSD(value, name, lpszOldName);
}

XMLAttribute* XMLNode::updateAttribute_WOSD(XMLAttribute* newAttribute,
                                            XMLAttribute* oldAttribute) {
    if (!newAttribute)
        return nullptr;
    // The two strings pass to the node, but the struct that carried them is neither kept nor
    // freed.
    XMLSTR value = const_cast<XMLSTR>(newAttribute->lpszValue);
    XMLSTR name = const_cast<XMLSTR>(newAttribute->lpszName);
    if (oldAttribute)
        return updateAttribute_WOSD(value, name, oldAttribute->lpszName);
    return addAttribute_WOSD(name, value);
}

XMLAttribute* XMLNode::updateAttribute(XMLAttribute* newAttribute, XMLAttribute* oldAttribute) {
    if (!newAttribute)
        return nullptr;
    if (oldAttribute)
        return updateAttribute(newAttribute->lpszValue, newAttribute->lpszName,
                               oldAttribute->lpszName);
    return addAttribute(newAttribute->lpszName, newAttribute->lpszValue);
}

XMLCSTR XMLNode::updateText_WOSD(XMLSTR lpszNewValue, int i) {
    if (!d || !lpszNewValue) {
        std::free(lpszNewValue);
        return nullptr;
    }
    // An index outside the texts appends a new one at the end of the content, so updating a node
    // without text creates it.
    if (i < 0 || i >= d->nText)
        return Ops::addText(d, lpszNewValue, -1);
    // Handing back the stored pointer itself is allowed and must not free it.
    if (d->pText[i] != lpszNewValue) {
        std::free(d->pText[i]);
        d->pText[i] = lpszNewValue;
    }
    return lpszNewValue;
}

XMLCSTR XMLNode::updateText(XMLCSTR lpszNewValue, int i) {
    if (!d || !lpszNewValue)
        return nullptr;
    XMLSTR value = stringDup(lpszNewValue);
    return value ? updateText_WOSD(value, i) : nullptr;
}

XMLCSTR XMLNode::updateText_WOSD(XMLSTR lpszNewValue, XMLCSTR lpszOldValue) {
    if (!d) {
        std::free(lpszNewValue);
        return nullptr;
    }
    // Null would mean the first text to indexText, but here it must mean "no old text", so -1 is
    // used and the new one is appended. The same happens for a pointer that is not among this
    // node's texts.
    int i = lpszOldValue ? indexText(lpszOldValue) : -1;
    return updateText_WOSD(lpszNewValue, i);
}

XMLCSTR XMLNode::updateText(XMLCSTR lpszNewValue, XMLCSTR lpszOldValue) {
    if (!d || !lpszNewValue)
        return nullptr;
    XMLSTR value = stringDup(lpszNewValue);
    return value ? updateText_WOSD(value, lpszOldValue) : nullptr;
}

XMLClear* XMLNode::updateClear_WOSD(XMLSTR lpszNewContent, int i) {
    if (!d || !lpszNewContent) {
        std::free(lpszNewContent);
        return nullptr;
    }
    // An appended entry gets the CDATA tags, while a replaced one below keeps the tags it has and
    // changes only its value.
    if (i < 0 || i >= d->nClear)
        return Ops::addClear(d, lpszNewContent, nullptr, nullptr, -1);
    XMLClear* p = d->pClear + i;
    if (p->lpszValue != lpszNewContent) {
        std::free(const_cast<char*>(p->lpszValue));
        p->lpszValue = lpszNewContent;
    }
    return p;
}

XMLClear* XMLNode::updateClear(XMLCSTR lpszNewContent, int i) {
    if (!d || !lpszNewContent)
        return nullptr;
    XMLSTR value = stringDup(lpszNewContent);
    return value ? updateClear_WOSD(value, i) : nullptr;
}

XMLClear* XMLNode::updateClear_WOSD(XMLSTR lpszNewValue, XMLCSTR lpszOldValue) {
    if (!d) {
        std::free(lpszNewValue);
        return nullptr;
    }
    int i = lpszOldValue ? indexClear(lpszOldValue) : -1;
    return updateClear_WOSD(lpszNewValue, i);
}

XMLClear* XMLNode::updateClear(XMLCSTR lpszNewValue, XMLCSTR lpszOldValue) {
    if (!d || !lpszNewValue)
        return nullptr;
    XMLSTR value = stringDup(lpszNewValue);
    return value ? updateClear_WOSD(value, lpszOldValue) : nullptr;
}

XMLClear* XMLNode::updateClear_WOSD(XMLClear* newP, XMLClear* oldP) {
    if (!newP)
        return nullptr;
    // Only the value of newP is taken over. Without an oldP the value is appended as a new entry.
    return updateClear_WOSD(const_cast<XMLSTR>(newP->lpszValue), oldP ? oldP->lpszValue : nullptr);
}

XMLClear* XMLNode::updateClear(XMLClear* newP, XMLClear* oldP) {
    if (!newP)
        return nullptr;
    return updateClear(newP->lpszValue, oldP ? oldP->lpszValue : nullptr);
}

void XMLNode::deleteAttribute(int i) {
    if (!d || i < 0 || i >= d->nAttribute)
        return;
    // Frees a joined or a separate pair correctly, and then the later attributes close the gap.
    // Pointers to those slots now refer to other attributes.
    Ops::freeAttributeStrings(d->pAttribute[i]);
    --d->nAttribute;
    std::memmove(d->pAttribute + i, d->pAttribute + i + 1,
                 sizeof(XMLAttribute) * (d->nAttribute - i));
}

void XMLNode::deleteAttribute(XMLCSTR lpszName) {
    if (!d || !lpszName)
        return;
    for (int i = 0; i < d->nAttribute; ++i) {
        if (xstricmp(d->pAttribute[i].lpszName, lpszName) == 0) {
            deleteAttribute(i);
            // Returns at once, because lpszName may be the very string that was just freed, as
            // when the overload below passes a stored attribute's name.
            return;
        }
    }
}

void XMLNode::deleteAttribute(XMLAttribute* anAttribute) {
    // The attribute is identified by its name, so the first one of that name is removed.
    if (anAttribute)
        deleteAttribute(anAttribute->lpszName);
}

void XMLNode::deleteText(int i) { Ops::deleteText(d, i); }
// Matches by pointer, as indexText does, and null removes the first text.
void XMLNode::deleteText(XMLCSTR lpszValue) { Ops::deleteText(d, indexText(lpszValue)); }
void XMLNode::deleteClear(int i) { Ops::deleteClear(d, i); }
void XMLNode::deleteClear(XMLCSTR lpszValue) { Ops::deleteClear(d, indexClear(lpszValue)); }
void XMLNode::deleteClear(XMLClear* p) { deleteClear(p ? p->lpszValue : nullptr); }

// Takes the node out of its parent and clears the entire subtree. Every handle on this record
// stays valid but sees an unnamed node without content.
void XMLNode::deleteNodeContent() {
    if (!d)
        return;
    if (d->pParent) {
        Ops::detachFromParent(d);
        --d->ref_count;  // the parent's reference; this handle still holds one
    }
    Ops::emptyForcibly(d);
}

// Copies a record and, by recursion, everything below it. The copy records its parent but is not
// yet in that parent's arrays: the caller enters it there. On any failure the partial copy is
// released and the result is null.
static Data* deepCopyRecord(const Data* s, Data* parent) {
    XMLSTR name = nullptr;
    if (s->lpszName && !(name = stringDup(s->lpszName)))
        return nullptr;
    Data* c = Ops::newRecord(name, s->isDeclaration, parent);
    if (!c)
        return nullptr;
    bool ok = true;
    for (int i = 0; ok && i < s->nAttribute; ++i) {
        // Name and value are copied separately, so a pair that was joined in the source is not
        // joined in the copy.
        XMLSTR an = stringDup(s->pAttribute[i].lpszName);
        XMLSTR av = stringDup(s->pAttribute[i].lpszValue);
        if (!an || (s->pAttribute[i].lpszValue && !av)) {
            std::free(an);
            std::free(av);
            ok = false;
        } else {
            ok = Ops::addAttribute(c, an, av) != nullptr;
        }
    }
    // Appending in content order reproduces the order array exactly.
    int n = s->nChild + s->nText + s->nClear;
    for (int k = 0; ok && k < n; ++k) {
        int entry = s->pOrder[k];
        int idx = entry >> 2;
        switch (entry & 3) {
        case XML_NODE_CHILD: {
            Data* child = deepCopyRecord(s->pChild[idx], c);
            if (!child) {
                ok = false;
                break;
            }
            // The child was built on its own and is entered here by hand. After k items the next
            // free order slot is k, and the packed entry is the one addToOrder would write when
            // appending.
            if (!Ops::growChildren(c, c->nChild + 1) || !Ops::growOrder(c, k + 1)) {
                // The copy's parent does not list this child yet, so the link is cleared to keep
                // dropRef from trying to detach it.
                child->pParent = nullptr;
                Ops::dropRef(child);
                ok = false;
                break;
            }
            c->pOrder[k] = (c->nChild << 2) + XML_NODE_CHILD;
            c->pChild[c->nChild++] = child;
            break;
        }
        case XML_NODE_TEXT:
            // A failed string copy reaches addText as null and comes back as null, so this one
            // test covers both failures.
            ok = Ops::addText(c, stringDup(s->pText[idx]), -1) != nullptr;
            break;
        case XML_NODE_CLEAR:
            ok = Ops::addClear(c, stringDup(s->pClear[idx].lpszValue), s->pClear[idx].lpszOpenTag,
                               s->pClear[idx].lpszCloseTag, -1) != nullptr;
            break;
        default:
            break;
        }
    }
    if (!ok) {
        // As with the child above, c is not in its parent's list yet. Dropping its only reference
        // frees it with all that has been copied so far.
        c->pParent = nullptr;
        Ops::dropRef(c);
        return nullptr;
    }
    return c;
}

XMLNode XMLNode::deepCopy() const {
    if (!d)
        return XMLNode();
    // The copy is a top node even when the source has a parent, and the handle adopts its single
    // reference.
    return XMLNode(deepCopyRecord(d, nullptr));
}

// ---- conversions ---------------------------------------------------------------------------------

char xmltob(XMLCSTR t, char v) { return (t && *t) ? static_cast<char>(std::atoi(t)) : v; }
// The default applies only to null or empty text. Other text goes to atoi, so "12px" gives 12 and
// "abc" gives 0, not v.
int xmltoi(XMLCSTR t, int v) { return (t && *t) ? std::atoi(t) : v; }
long xmltol(XMLCSTR t, long v) { return (t && *t) ? std::atol(t) : v; }
double xmltof(XMLCSTR t, double v) { return (t && *t) ? std::atof(t) : v; }
// Returns one of the two pointers it was given and copies nothing, so the result must not be freed
// as a new string.
XMLCSTR xmltoa(XMLCSTR t, XMLCSTR v) { return (t && *t) ? t : v; }
XMLCHAR xmltoc(XMLCSTR t, XMLCHAR v) { return (t && *t) ? *t : v; }
// For strings that came from malloc and belong to the caller. Null is accepted, but strings
// borrowed from a node must not be passed.
void freeXMLString(XMLSTR t) { std::free(t); }
