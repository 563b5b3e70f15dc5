// XML writer: escaping, the text form of a tree, files with their declaration line, Base64.

#include "fwk/persist/XMLInternal.h"
#include "env/Base64.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace xmlinternal;
typedef XMLNode::XMLNodeData Data;

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";
// "&#xHH;": a numeric reference to one byte, which the parser decodes back to that byte.
constexpr int BYTE_REFERENCE_LENGTH = 6;

// Length of the well-formed UTF-8 sequence at s, or 0 when s does not start one.
int utf8SequenceLength(const unsigned char* s) {
    unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    if (c < 0xC2)
        return 0;
    if (c < 0xE0)
        return (s[1] & 0xC0) == 0x80 ? 2 : 0;
    if (c < 0xF0) {
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return (s[1] >= lo && s[1] <= hi && (s[2] & 0xC0) == 0x80) ? 3 : 0;
    }
    if (c < 0xF5) {
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return (s[1] >= lo && s[1] <= hi && (s[2] & 0xC0) == 0x80 && (s[3] & 0xC0) == 0x80) ? 4
                                                                                           : 0;
    }
    return 0;
}

// How bytes from 0x80 up are written: as the write's encoding allows, or all as references
// because the text declares ASCII, which holds no such byte.
enum class HighBytes { ENCODING, REFERENCE };

// Length of the character at s that may be copied unchanged, or 0 when its first byte must be
// written as a numeric reference so that the parser, stepping with the same table, reads the
// same bytes back. In UTF-8 only well-formed sequences pass (a file declared "utf-8" must be
// UTF-8). In the other encodings a multibyte character passes when its trailing bytes are at
// least 0x40, above every byte that means something to the parser (whitespace, < > = / & quotes).
int copyableLength(const ByteTable& t, bool utf8, HighBytes high, const unsigned char* s) {
    if (high == HighBytes::REFERENCE)
        return 0;
    if (utf8)
        return utf8SequenceLength(s);
    int n = t.n[s[0]];
    for (int k = 1; k < n; ++k)
        if (s[k] < 0x40)
            return 0;
    return n;
}

// Entity text of each ASCII byte that has one (built from the entity table), else none.
struct EntityIndex {
    const char* text[128];
    EntityIndex() : text() {
        for (const Entity* e = XMLEntities; e->s; ++e)
            text[static_cast<unsigned char>(e->c)] = e->s;
    }
};

inline const char* entityFor(unsigned char c) {
    static const EntityIndex index;
    return c < 0x80 ? index.text[c] : nullptr;
}

// Sink of the two-pass writer: the first pass (out == none) only counts.
struct Output {
    char* out;
    std::size_t len;

    void put(const char* s, std::size_t n) {
        if (out)
            std::memcpy(out + len, s, n);
        len += n;
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void putc(char c) {
        if (out)
            out[len] = c;
        ++len;
    }
    void tabs(int n) {
        for (int i = 0; i < n; ++i)
            putc('\t');
    }
    void byteReference(unsigned char c) {
        char r[BYTE_REFERENCE_LENGTH] = {'&', '#', 'x', HEX_DIGITS[c >> 4], HEX_DIGITS[c & 15], ';'};
        put(r, BYTE_REFERENCE_LENGTH);
    }
};

// Writes the escaped form of s. With protectEnds the whitespace at both ends (which the parser
// trims from texts) is written as numeric references.
void escapeInto(Output& o, const ByteTable& t, bool utf8, HighBytes high, XMLCSTR text,
                bool protectEnds) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = std::strlen(text);
    std::size_t lead = 0;
    std::size_t tail = n;
    if (protectEnds) {
        while (lead < n && isXmlSpace(s[lead]))
            ++lead;
        while (tail > lead && isXmlSpace(s[tail - 1]))
            --tail;
    }
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (i < lead || i >= tail) {
            o.byteReference(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            if (const char* e = entityFor(c)) {
                o.put(e);
                ++i;
                continue;
            }
            // Copy the run of plain ASCII in one piece.
            std::size_t j = i + 1;
            while (j < tail && s[j] < 0x80 && !entityFor(s[j]))
                ++j;
            o.put(reinterpret_cast<const char*>(s + i), j - i);
            i = j;
            continue;
        }
        int len = copyableLength(t, utf8, high, s + i);
        if (len == 0) {
            o.byteReference(c);
            ++i;
        } else {
            o.put(reinterpret_cast<const char*>(s + i), len);
            i += len;
        }
    }
}

std::size_t escapedLength(const ByteTable& t, bool utf8, XMLCSTR text, bool protectEnds) {
    Output o{nullptr, 0};
    escapeInto(o, t, utf8, HighBytes::ENCODING, text, protectEnds);
    return o.len;
}

// True for the names of ASCII ("ASCII", "US-ASCII", any letter case, blanks around).
bool namesAscii(XMLCSTR name) {
    if (!name)
        return false;
    while (isXmlSpace(static_cast<unsigned char>(*name)))
        ++name;
    std::size_t n = std::strlen(name);
    while (n > 0 && isXmlSpace(static_cast<unsigned char>(name[n - 1])))
        --n;
    return (n == 5 && xstrnicmp(name, "ascii", 5) == 0) ||
           (n == 8 && xstrnicmp(name, "us-ascii", 8) == 0);
}

// The declaration a written element starts with: the element itself, or the first child of an
// unnamed top node (the shapes the parser gives a document's "<?xml ...?>"); none otherwise.
const Data* leadingDeclaration(const Data* d) {
    if (d->isDeclaration)
        return d;
    if (!d->lpszName && d->nChild > 0 && d->pChild[0]->isDeclaration)
        return d->pChild[0];
    return nullptr;
}

// True when the element's own "<?xml ...?>" declares ASCII.
bool declaresAscii(const Data* d) {
    const Data* declaration = leadingDeclaration(d);
    if (!declaration || xstricmp(declaration->lpszName, "xml") != 0)
        return false;
    for (int i = 0; i < declaration->nAttribute; ++i) {
        const XMLAttribute& a = declaration->pAttribute[i];
        if (xstricmp(a.lpszName, "encoding") == 0)
            return namesAscii(a.lpszValue);
    }
    return false;
}

struct TreeWriter {
    const ByteTable& table;
    bool utf8;
    HighBytes high;
    Output o;

    // nFormat: depth when formatting, -1 when not.
    void write(const Data* e, int nFormat) {
        int nContent = e->nChild + e->nText + e->nClear;
        bool singleLine = nFormat >= 0 && e->nChild == 0 && e->nClear == 0 && e->nText == 1 &&
                          !e->isDeclaration;
        int nChildFormat = nFormat;
        if (e->lpszName) {
            if (nFormat >= 0)
                o.tabs(nFormat);
            o.putc('<');
            if (e->isDeclaration)
                o.putc('?');
            o.put(e->lpszName);
            for (int i = 0; i < e->nAttribute; ++i) {
                const XMLAttribute& a = e->pAttribute[i];
                if (!a.lpszName || !a.lpszName[0])
                    continue;
                o.putc(' ');
                o.put(a.lpszName);
                if (a.lpszValue) {
                    o.put("=\"", 2);
                    escapeInto(o, table, utf8, high, a.lpszValue, false);
                    o.putc('"');
                }
            }
            if (e->isDeclaration) {
                o.put("?>", 2);
                if (nFormat >= 0)
                    o.putc('\n');
            } else if (nContent) {
                o.putc('>');
                if (nFormat >= 0 && !singleLine)
                    o.putc('\n');
            } else {
                o.put("/>", 2);
                if (nFormat >= 0)
                    o.putc('\n');
            }
            if (nFormat >= 0 && !e->isDeclaration)
                nChildFormat = nFormat + 1;
        }
        // Texts and clears stand where the children stand: the content of a declaration or of
        // an unnamed top node is written at that node's own depth, so that it comes out the same
        // however the parser groups it when the text is read back.
        int contentDepth = nChildFormat;
        for (int k = 0; k < nContent; ++k) {
            int entry = e->pOrder[k];
            int idx = entry >> 2;
            switch (entry & 3) {
            case XML_NODE_TEXT: {
                XMLCSTR text = e->pText[idx];
                if (!text || !text[0])
                    break;
                if (nFormat >= 0 && !singleLine) {
                    o.tabs(contentDepth);
                    escapeInto(o, table, utf8, high, text, true);
                    o.putc('\n');
                } else {
                    escapeInto(o, table, utf8, high, text, true);
                }
                break;
            }
            case XML_NODE_CLEAR: {
                const XMLClear& c = e->pClear[idx];
                if (c.lpszOpenTag && c.lpszOpenTag[0]) {
                    if (nFormat >= 0)
                        o.tabs(contentDepth);
                    o.put(c.lpszOpenTag);
                }
                if (c.lpszValue)
                    o.put(c.lpszValue);
                if (c.lpszCloseTag)
                    o.put(c.lpszCloseTag);
                if (nFormat >= 0)
                    o.putc('\n');
                break;
            }
            case XML_NODE_CHILD:
                write(e->pChild[idx], nChildFormat);
                break;
            default:
                break;
            }
        }
        if (e->lpszName && !e->isDeclaration && nContent) {
            if (nFormat >= 0 && !singleLine)
                o.tabs(nFormat);
            o.put("</", 2);
            o.put(e->lpszName);
            o.putc('>');
            if (nFormat >= 0)
                o.putc('\n');
        }
    }
};

}  // namespace

namespace {

// The text of an element in `encoding`, behind `prefix` (written as given): two passes, the first
// only counts. High bytes become references when `asciiDeclared` or the element's own
// declaration says ASCII. New string for freeXMLString, none when it cannot be allocated.
XMLSTR writeText(const Data* d, int nFormat, int* pnSize, XMLNode::XMLCharEncoding encoding,
                 const std::string& prefix, bool asciiDeclared) {
    XMLNode::XMLCharEncoding enc = resolveEncoding(encoding);
    int depth = (nFormat && g_dropWhiteSpace.load(std::memory_order_relaxed)) ? 0 : -1;
    HighBytes high = asciiDeclared || declaresAscii(d) ? HighBytes::REFERENCE : HighBytes::ENCODING;
    TreeWriter w{byteTableFor(enc), enc == XMLNode::CHAR_ENCODING_UTF8, high, Output{nullptr, 0}};
    w.o.put(prefix.data(), prefix.size());
    w.write(d, depth);
    std::size_t len = w.o.len;
    XMLSTR s = static_cast<XMLSTR>(std::malloc(len + 1));
    if (!s)
        return nullptr;
    w.o = Output{s, 0};
    w.o.put(prefix.data(), prefix.size());
    w.write(d, depth);
    s[len] = 0;
    if (pnSize)
        *pnSize = len > 0x7fffffff ? 0x7fffffff : static_cast<int>(len);
    return s;
}

}  // namespace

XMLSTR XMLNode::createXMLString(int nFormat, int* pnSize, XMLCharEncoding encoding) const {
    if (pnSize)
        *pnSize = 0;
    if (!d)
        return nullptr;
    return writeText(d, nFormat, pnSize, encoding, std::string(), false);
}

XMLSTR XMLNode::createXMLFileString(const char* encodingName, char nFormat, int* pnSize,
                                    XMLCharEncoding encoding) const {
    if (pnSize)
        *pnSize = 0;
    if (!d)
        return nullptr;
    XMLCharEncoding enc = resolveEncoding(encoding);
    std::string prefix;
    if (enc == CHAR_ENCODING_UTF8)
        prefix = "\xEF\xBB\xBF";
    // An element that starts with a declaration of its own is written without another one.
    bool declarationLine = !leadingDeclaration(d);
    const char* name = encodingName ? encodingName : "ISO-8859-1";
    if (enc == CHAR_ENCODING_UTF8)
        name = "utf-8";
    else if (enc == CHAR_ENCODING_SHIFT_JIS)
        name = "SHIFT-JIS";
    if (declarationLine)
        prefix += std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?>\n";
    return writeText(d, nFormat, pnSize, enc, prefix, declarationLine && namesAscii(name));
}

XMLError XMLNode::writeToFile(XMLCSTR filename, const char* encodingName, char nFormat,
                              XMLCharEncoding encoding) const {
    if (!d)
        return XML_ERROR_NONE;
    std::FILE* f = filename ? std::fopen(filename, "wb") : nullptr;
    if (!f)
        return XML_ERROR_CANNOT_OPEN_WRITE_FILE;
    int len = 0;
    XMLSTR t = createXMLFileString(encodingName, nFormat, &len, encoding);
    bool ok = t && std::fwrite(t, 1, static_cast<std::size_t>(len), f) ==
                       static_cast<std::size_t>(len);
    // Buffered bytes are written by fclose: its failure is a failed write too.
    if (std::fclose(f) != 0)
        ok = false;
    std::free(t);
    return ok ? XML_ERROR_NONE : XML_ERROR_CANNOT_WRITE_FILE;
}

// ---- ToXMLStringTool -----------------------------------------------------------------------------

ToXMLStringTool::~ToXMLStringTool() { freeBuffer(); }

void ToXMLStringTool::freeBuffer() {
    std::free(buf);
    buf = nullptr;
    buflen = 0;
}

int ToXMLStringTool::lengthXMLString(XMLCSTR source) {
    if (!source)
        return 0;
    XMLNode::XMLCharEncoding enc = resolveEncoding(XMLNode::CHAR_ENCODING_UNKNOWN);
    std::size_t n =
        escapedLength(byteTableFor(enc), enc == XMLNode::CHAR_ENCODING_UTF8, source, false);
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

XMLSTR ToXMLStringTool::toXMLUnSafe(XMLSTR dest, XMLCSTR source) {
    Output o{dest, 0};
    if (source) {
        XMLNode::XMLCharEncoding enc = resolveEncoding(XMLNode::CHAR_ENCODING_UNKNOWN);
        escapeInto(o, byteTableFor(enc), enc == XMLNode::CHAR_ENCODING_UTF8, HighBytes::ENCODING,
                   source, false);
    }
    dest[o.len] = 0;
    return dest;
}

XMLSTR ToXMLStringTool::toXML(XMLCSTR source) {
    if (!source) {
        if (buflen < 1) {
            XMLSTR p = static_cast<XMLSTR>(std::realloc(buf, 1));
            if (!p)
                return nullptr;
            buf = p;
            buflen = 1;
        }
        buf[0] = 0;
        return buf;
    }
    int l = lengthXMLString(source) + 1;
    if (l > buflen) {
        XMLSTR p = static_cast<XMLSTR>(std::realloc(buf, static_cast<std::size_t>(l)));
        if (!p)
            return nullptr;
        buf = p;
        buflen = l;
    }
    return toXMLUnSafe(buf, source);
}

// ---- Base64 --------------------------------------------------------------------------------------

namespace {

using env::BASE64_ALPHABET;
constexpr int BASE64_GROUPS_PER_LINE = 18;

// Sextet value of c; -1 for whitespace (skipped), -2 for "=", -3 for anything else.
int base64Value(unsigned char c) {
    int const value = env::base64SymbolValue(c);
    if (value >= 0)
        return value;
    if (isXmlSpace(c))
        return -1;
    if (c == env::BASE64_PAD)
        return -2;
    return -3;
}

void setError(XMLError* xe, XMLError e) {
    if (xe)
        *xe = e;
}

}  // namespace

XMLParserBase64Tool::~XMLParserBase64Tool() { freeBuffer(); }

void XMLParserBase64Tool::freeBuffer() {
    std::free(buf);
    buf = nullptr;
    buflen = 0;
}

void* XMLParserBase64Tool::alloc(int newsize) {
    if (newsize > buflen) {
        void* p = std::realloc(buf, static_cast<std::size_t>(newsize));
        if (!p)
            return nullptr;
        buf = p;
        buflen = newsize;
    }
    return buf;
}

int XMLParserBase64Tool::encodeLength(int inlen, char formatted) {
    int n = ((inlen - 1) / 3) * 4 + 5;
    if (formatted)
        n += inlen / 54;
    return n;
}

XMLSTR XMLParserBase64Tool::encode(const unsigned char* in, unsigned int inlen, char formatted) {
    if (inlen > 0x3fffffff)
        return nullptr;
    int n = static_cast<int>(inlen);
    XMLSTR out = static_cast<XMLSTR>(alloc(encodeLength(n, formatted)));
    if (!out)
        return nullptr;
    XMLSTR p = out;
    int groups = 0;
    int i = 0;
    for (; i + 3 <= n; i += 3) {
        unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *p++ = BASE64_ALPHABET[(v >> 18) & 63];
        *p++ = BASE64_ALPHABET[(v >> 12) & 63];
        *p++ = BASE64_ALPHABET[(v >> 6) & 63];
        *p++ = BASE64_ALPHABET[v & 63];
        if (formatted && ++groups == BASE64_GROUPS_PER_LINE) {
            *p++ = '\n';
            groups = 0;
        }
    }
    int rest = n - i;
    if (rest > 0) {
        unsigned v = in[i] << 16;
        if (rest == 2)
            v |= in[i + 1] << 8;
        *p++ = BASE64_ALPHABET[(v >> 18) & 63];
        *p++ = BASE64_ALPHABET[(v >> 12) & 63];
        *p++ = rest == 2 ? BASE64_ALPHABET[(v >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p = 0;
    return out;
}

unsigned int XMLParserBase64Tool::decodeSize(XMLCSTR data, XMLError* xe) {
    setError(xe, XML_ERROR_NONE);
    if (!data)
        return 0;
    unsigned int sextets = 0;
    unsigned int counted = 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(data); *s; ++s) {
        int v = base64Value(*s);
        if (v == -3) {
            setError(xe, XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER);
            return 0;
        }
        if (v == -1)
            continue;
        ++counted;
        if (v >= 0)
            ++sextets;
    }
    if (counted % 4)
        setError(xe, XML_WARNING_BASE64_DATA_SIZE_NOT_MULTIPLE_OF_4);
    return sextets * 3 / 4;
}

unsigned char XMLParserBase64Tool::decode(XMLCSTR data, unsigned char* buf, int len,
                                          XMLError* xe) {
    setError(xe, XML_ERROR_NONE);
    if (!data)
        return 1;
    unsigned int acc = 0;
    int bits = 0;
    int written = 0;
    int sextets = 0;
    bool padded = false;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(data); *s; ++s) {
        int v = base64Value(*s);
        if (v == -1)
            continue;
        if (v == -3) {
            setError(xe, XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER);
            return 0;
        }
        if (v == -2) {
            padded = true;
            break;
        }
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        ++sextets;
        if (bits >= 8) {
            bits -= 8;
            if (written >= len) {
                setError(xe, XML_ERROR_BASE64_DECODE_BUFFER_TOO_SMALL);
                return 0;
            }
            buf[written++] = static_cast<unsigned char>((acc >> bits) & 0xFF);
        }
    }
    if (sextets % 4 && !padded)
        setError(xe, XML_WARNING_BASE64_DECODE_TRUNCATED_DATA);
    return 1;
}

unsigned char* XMLParserBase64Tool::decode(XMLCSTR data, int* outlen, XMLError* xe) {
    if (!data) {
        unsigned char* p = static_cast<unsigned char*>(alloc(1));
        if (p)
            p[0] = 0;
        if (outlen)
            *outlen = 0;
        setError(xe, XML_ERROR_NONE);
        return p;
    }
    XMLError e = XML_ERROR_NONE;
    unsigned int size = decodeSize(data, &e);
    if (e == XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER || size > 0x7ffffff0) {
        setError(xe, XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER);
        return nullptr;
    }
    if (outlen)
        *outlen = static_cast<int>(size);
    unsigned char* p = static_cast<unsigned char*>(alloc(static_cast<int>(size) + 1));
    if (!p)
        return nullptr;
    // The size counts every sextet, also those behind a "=" in the middle of the text, which the
    // decoding stops at: the bytes it does not write read back as zero, never as stale memory.
    std::memset(p, 0, static_cast<std::size_t>(size) + 1);
    if (!decode(data, p, static_cast<int>(size), xe))
        return nullptr;
    p[size] = 0;
    return p;
}
