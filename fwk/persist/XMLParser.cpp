// XML parser: token scanner, element parser, entity decoding, file reading, encoding guess.

#include "fwk/persist/XMLInternal.h"
#include "env/Hex.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

using namespace xmlinternal;
// Turns XML text into a tree of XMLNode records by recursive descent over a buffer that must end
// in a NUL. File and memory input go through an owned, zero-terminated copy, are converted from
// wide characters if they look wide, and then reach the string parser. That parser sets up one
// shared state record and starts the element parser on a nameless root; the element parser pulls
// tokens, stores text, attributes and raw sections, and calls itself for nested elements. The
// state carries the read index, the start of text not yet stored, the error and an end tag still
// looking for its element, so the order in which these are updated matters. A separate function
// guesses the encoding of raw bytes and shares only the wide-text test with the parser.
typedef XMLNode::XMLNodeData Data;

namespace {

enum XMLTokenTypeTag {
    TOKEN_TEXT = 0,
    TOKEN_QUOTED_TEXT = 1,
    TOKEN_TAG_START = 2,      // "<"
    TOKEN_TAG_END = 3,        // "</"
    TOKEN_CLOSE_TAG = 4,      // ">"
    TOKEN_EQUALS = 5,         // "="
    TOKEN_DECLARATION = 6,    // "<?"
    TOKEN_SHORT_HAND_CLOSE = 7,  // "/>"
    // A section kept raw, whose opener matched a row of XMLClearTags.
    TOKEN_CLEAR = 8,
    TOKEN_ERROR = 9           // end of text
};

// Parse state, one per parse. Tokens point into the buffer; nothing is copied until stored.
struct XML {
    XMLCSTR lpXML;               // the text
    // Set just after a piece of markup and cleared once the text is stored, so it is null while a
    // tag's attributes are being read.
    XMLCSTR lpszText;            // start of pending text, or none
    int nIndex;                  // current index
    int nIndexMissigEndTag;      // position reported with warning 1
    XMLError error;
    // Name from an end tag that did not match the element that read it. It points into the buffer,
    // not to a terminated string, and enclosing elements compare themselves with it as the
    // recursion unwinds.
    XMLCSTR lpEndTag;            // pending end tag
    // Nonzero means that an end tag is pending.
    int cbEndTag;
    // Nonzero only until the first parseXMLElement call, which thereby knows that it handles the
    // root and starts in content rather than inside a tag.
    int nFirst;
    // Number of nested parseXMLElement calls below the root, held under XML_MAX_DEPTH.
    int depth;
    const ByteTable* table;
    bool dropWhiteSpace;
    bool removeCommentsInMiddleOfText;
};

// For a clear token len stays 0 and clear points at the matching table row; for the other types
// clear is null.
struct Token {
    XMLCSTR p;
    int len;
    XMLTokenTypeTag type;
    const ClearTag* clear;
};

// Steps over a whole character of the chosen encoding, so a trailing byte that happens to equal
// "<" or a quote is not taken for markup.
inline int nextChar(const XML* x, int index) {
    return index + charLength(*x->table, x->lpXML + index);
}

// Bytes that may end a text token: NUL, whitespace, "<", ">", "=" and "/" (only before ">").
struct StopTable {
    // Indexed by the unsigned byte value; bytes not listed in the constructor stay false.
    bool stop[256];
    constexpr StopTable() : stop() {
        const unsigned char bytes[] = {0, '\n', ' ', '\t', '\r', '<', '>', '=', '/'};
        for (unsigned char b : bytes)
            stop[b] = true;
    }
};
constexpr StopTable TEXT_STOP;

// Scans a text token from `start`; index ends after a consumed whitespace byte or on the
// terminating markup.
void scanText(XML* x, int start, Token& t) {
    XMLCSTR s = x->lpXML;
    int i = start;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // A slash stops the scan only as part of "/>": in "a/b>" the token is "a/b", in "a/>"
            // it is "a".
            if (TEXT_STOP.stop[c] && (c != '/' || s[i + 1] == '>'))
                break;
            ++i;
        } else {
            i = nextChar(x, i);
        }
    }
    // The length leaves out the whitespace byte that the index skips. For "id =" starting at 0 the
    // length is 2 and the index becomes 3, so p + len need not be where reading resumes.
    t.len = i - start;
    x->nIndex = isXmlSpace(static_cast<unsigned char>(s[i])) ? i + 1 : i;
}

// Skips leading whitespace, then classifies by the first byte and moves nIndex past the token. At
// the end of the text the index stays on the NUL, so further calls give the same end token.
Token getNextToken(XML* x) {
    Token t{nullptr, 0, TOKEN_ERROR, nullptr};
    XMLCSTR s = x->lpXML;
    int i = x->nIndex;
    while (isXmlSpace(static_cast<unsigned char>(s[i])))
        ++i;
    t.p = s + i;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) {
        x->nIndex = i;
        return t;
    }
    if (c == '<') {
        // Every clear opener starts with "<!" except "<PRE>".
        const char second = s[i + 1];
        // Other second characters skip the table altogether, which spares ordinary tags the
        // comparisons. The first matching row wins, so row order matters if one opener is a prefix
        // of another.
        for (const ClearTag* row = XMLClearTags; row->lpszOpen && (second == '!' || second == 'P');
             ++row) {
            // The comparison respects case: "<PRE>" opens a raw section while "<pre>" is an
            // ordinary start tag.
            if (row->lpszOpen[1] == second &&
                std::strncmp(s + i, row->lpszOpen, row->openTagLen) == 0) {
                t.type = TOKEN_CLEAR;
                t.clear = row;
                // The index is left just behind the opener, which is where parseClearTag expects
                // the section's content to begin.
                x->nIndex = i + row->openTagLen;
                return t;
            }
        }
        if (s[i + 1] == '/') {
            t.type = TOKEN_TAG_END;
            t.len = 2;
        } else if (s[i + 1] == '?') {
            t.type = TOKEN_DECLARATION;
            t.len = 2;
        } else {
            t.type = TOKEN_TAG_START;
            t.len = 1;
        }
        x->nIndex = i + t.len;
        return t;
    }
    switch (c) {
    case '"':
    case '\'': {
        int j = i + 1;
        for (;;) {
            unsigned char q = static_cast<unsigned char>(s[j]);
            if (q == c) {
                t.type = TOKEN_QUOTED_TEXT;
                // The length counts both quotes: for "ab" in quotes starting at index 10, j is 13,
                // the length 4 and the next index 14. The attribute code strips the quotes itself.
                t.len = j + 1 - i;
                x->nIndex = j + 1;
                return t;
            }
            // A quoted token cannot cross "<". Quotes are also recognised in element content, and
            // there a stray one would otherwise swallow the tags that follow it.
            if (q == 0 || q == '<')
                break;
            j = q < 0x80 ? j + 1 : nextChar(x, j);
        }
        // Unmatched quote: the token is text starting at the quote.
        t.type = TOKEN_TEXT;
        scanText(x, i, t);
        return t;
    }
    case '/':
        if (s[i + 1] == '>') {
            t.type = TOKEN_SHORT_HAND_CLOSE;
            t.len = 2;
            x->nIndex = i + 2;
            return t;
        }
        // A slash that is not followed by ">" is ordinary text.
        break;
    case '=':
        t.type = TOKEN_EQUALS;
        t.len = 1;
        x->nIndex = i + 1;
        return t;
    case '>':
        t.type = TOKEN_CLOSE_TAG;
        t.len = 1;
        x->nIndex = i + 1;
        return t;
    default:
        break;
    }
    // The stop bytes have been dealt with above, so the scan starts on a byte that belongs to the
    // token and the token is not empty. The callers that look at the last byte of a name rely on
    // this.
    t.type = TOKEN_TEXT;
    scanText(x, i, t);
    return t;
}

// True when the text at `tag` is the whole name (ignoring case) followed by whitespace or one of
// "/", "<", ">", "=". A record without a name never matches.
bool myTagCompare(XMLCSTR name, XMLCSTR tag) {
    if (!name)
        return false;
    // The name is a terminated string but the tag points into the buffer, so the comparison is
    // limited to the name's length and the byte after it is checked separately.
    int l = static_cast<int>(std::strlen(name));
    if (xstrnicmp(name, tag, l) != 0)
        return false;
    unsigned char c = static_cast<unsigned char>(tag[l]);
    // Without this check "item" would match "items>", since the first four characters agree.
    return isXmlSpace(c) || c == '/' || c == '<' || c == '>' || c == '=';
}

// Decodes the entities of `lo` bytes at s into a new string; none with x->error set on a bad
// reference (or on allocation failure, reported as "no elements"). With a prefix the result is
// one allocation "prefix\0decoded\0" (an attribute's name and value) and the decoded text starts
// at prefixLen + 1.
XMLSTR fromXMLString(XMLCSTR s, int lo, XML* x, XMLCSTR prefix = nullptr, int prefixLen = 0) {
    const ByteTable& t = *x->table;
    // Where the decoded text begins in the block: 0 without a prefix, otherwise behind the prefix
    // and its NUL.
    const std::size_t offset = prefix ? static_cast<std::size_t>(prefixLen) + 1 : 0;
    auto allocate = [&](int outLen) -> XMLSTR {
        XMLSTR block = static_cast<XMLSTR>(std::malloc(offset + static_cast<std::size_t>(outLen) + 1));
        if (!block) {
            x->error = XML_ERROR_NO_ELEMENTS;
            return nullptr;
        }
        if (prefix) {
            std::memcpy(block, prefix, static_cast<std::size_t>(prefixLen));
            block[prefixLen] = 0;
        }
        block[offset + static_cast<std::size_t>(outLen)] = 0;
        return block;
    };
    // Fast path: nothing to decode.
    if (!std::memchr(s, '&', static_cast<std::size_t>(lo))) {
        // A NUL inside the range ends the text here too, matching the loop condition of the slow
        // path.
        const void* nul = std::memchr(s, 0, static_cast<std::size_t>(lo));
        int n = nul ? static_cast<int>(static_cast<XMLCSTR>(nul) - s) : lo;
        XMLSTR block = allocate(n);
        if (block)
            std::memcpy(block + offset, s, static_cast<std::size_t>(n));
        return block;
    }
    XMLSTR block = nullptr;
    XMLSTR out = nullptr;
    // In the first pass out is null and nothing is written. Both passes must make the same
    // decisions, or the second would overrun the block sized by the first.
    for (int pass = 0; pass < 2; ++pass) {
        int o = 0;
        int i = 0;
        while (i < lo && s[i]) {
            if (s[i] == '&') {
                int left = lo - i;
                // Needs at least one byte after "&#" within the range. A bare "&#" at the end
                // falls through to the entity lookup instead.
                if (s[i + 1] == '#' && left > 2) {
                    int j = i + 2;
                    bool hex = s[j] == 'x' || s[j] == 'X';
                    if (hex)
                        ++j;
                    int digits = 0;
                    int value = 0;
                    XMLError bad = XML_ERROR_NONE;
                    while (j < lo && s[j] != ';') {
                        unsigned char c = static_cast<unsigned char>(s[j]);
                        int const v = env::hexDigitValue(static_cast<char>(c));
                        // A negative value marks a character that is no hex digit; decimal
                        // references also refuse the letters a to f.
                        if (v < 0 || (!hex && v > 9)) {
                            bad = XML_ERROR_UNKNOWN_CHARACTER_ENTITY;
                            break;
                        }
                        value = value * (hex ? 16 : 10) + v;
                        // For "&#999;" the value runs 9, 99, 999 and is cut to 256. The cap keeps
                        // a long run of digits from overflowing the int.
                        if (value > 256)
                            value = 256;  // saturate: any value above 255 is refused below
                        ++digits;
                        ++j;
                    }
                    // A reference to NUL is refused too: the byte would end the decoded text
                    // there and silently lose the rest of it.
                    if (bad == XML_ERROR_NONE && (j >= lo || digits == 0 || value == 0))
                        bad = XML_ERROR_UNKNOWN_CHARACTER_ENTITY;
                    if (bad == XML_ERROR_NONE && value > 255)
                        bad = XML_ERROR_CHARACTER_CODE_ABOVE_255;
                    if (bad != XML_ERROR_NONE) {
                        x->error = bad;
                        std::free(block);
                        return nullptr;
                    }
                    // A reference yields one raw byte whatever the encoding: "&#65;" advances i by
                    // 5 and o by 1 and writes 65.
                    if (out)
                        out[o] = static_cast<char>(value);
                    ++o;
                    i = j + 1;
                    continue;
                }
                const Entity* e = XMLEntities;
                for (; e->s; ++e)
                    if (left >= e->l && xstrnicmp(s + i, e->s, e->l) == 0)
                        break;
                // The loop stopped on the table's null terminator, so an "&" that starts no known
                // entity fails the conversion and with it the parse.
                if (!e->s) {
                    x->error = XML_ERROR_UNKNOWN_CHARACTER_ENTITY;
                    std::free(block);
                    return nullptr;
                }
                if (out)
                    out[o] = e->c;
                ++o;
                i += e->l;
                continue;
            }
            int n = charLength(t, s + i);
            // A multi-byte character cut off by the end of the range is copied only as far as the
            // range goes.
            if (n > lo - i)
                n = lo - i;
            if (out)
                std::memcpy(out + o, s + i, static_cast<std::size_t>(n));
            o += n;
            i += n;
        }
        if (pass == 0) {
            // o is now the exact decoded length without the terminator, which allocate adds.
            block = allocate(o);
            if (!block)
                return nullptr;
            out = block + offset;
        }
    }
    return block;
}

// Compares addresses, not characters: true only when the stored opener is the table row's own
// pointer.
bool isCommentRow(XMLCSTR openTag) { return openTag == XMLClearTags[CLEAR_ROW_COMMENT].lpszOpen; }

// Adds the pending text that ends at `end`; false when parsing must stop.
bool maybeAddTxT(Data* d, XML* x, XMLCSTR end) {
    XMLCSTR p = x->lpszText;
    if (!p)
        return true;
    if (x->dropWhiteSpace) {
        while (p < end && isXmlSpace(static_cast<unsigned char>(*p)))
            ++p;
    }
    // Leading whitespace is already gone here. For "  hi  " p has moved by 2 and cb is 4, which
    // the loop below trims to 2.
    int cb = static_cast<int>(end - p);
    if (x->dropWhiteSpace) {
        while (cb > 0 && isXmlSpace(static_cast<unsigned char>(p[cb - 1])))
            --cb;
    }
    if (cb <= 0) {
        // Nothing is left to store, but the pending start must still be cleared or the same span
        // would be examined again.
        x->lpszText = nullptr;
        return true;
    }
    XMLSTR text = fromXMLString(p, cb, x);
    if (!text)
        return false;
    x->lpszText = nullptr;
    int n = d->nChild + d->nText + d->nClear;
    // Looks for a text directly followed by a comment as the last two entries of the element. An
    // order entry holds the kind in its low two bits and the index within that kind above them.
    // With the option on, "ab<!--c-->cd" becomes the single text "abcd" and the comment is
    // dropped.
    if (x->removeCommentsInMiddleOfText && d->nText && d->nClear && n >= 2 &&
        (d->pOrder[n - 1] & 3) == XML_NODE_CLEAR && (d->pOrder[n - 2] & 3) == XML_NODE_TEXT &&
        isCommentRow(d->pClear[d->pOrder[n - 1] >> 2].lpszOpenTag)) {
        // Read before the deletion below, which removes the entry behind it from the order.
        int ti = d->pOrder[n - 2] >> 2;
        Ops::deleteClear(d, d->pOrder[n - 1] >> 2);
        std::size_t a = std::strlen(d->pText[ti]);
        std::size_t b = std::strlen(text);
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // alive, still owned by the element.
        XMLSTR joined = static_cast<XMLSTR>(std::realloc(d->pText[ti], a + b + 1));
        if (!joined) {
            std::free(text);
            x->error = XML_ERROR_NO_ELEMENTS;
            return false;
        }
        // b + 1 bytes, so the terminator comes along.
        std::memcpy(joined + a, text, b + 1);
        d->pText[ti] = joined;
        std::free(text);
        return true;
    }
    if (!Ops::addText(d, text, -1)) {
        x->error = XML_ERROR_NO_ELEMENTS;
        return false;
    }
    return true;
}

// Parses a clear section whose opener was just read; false on error 7.
bool parseClearTag(Data* d, XML* x, const ClearTag* row) {
    XMLCSTR start = x->lpXML + x->nIndex;
    XMLCSTR end = nullptr;
    XMLCSTR close = row->lpszClose;
    // A DOCTYPE has two possible closers, and whichever of "<" and ">" comes first decides. With
    // ">" first, as in "<!DOCTYPE a>", the section ends there; with "<" first there are nested
    // declarations and it runs to docTypeEnd.
    if (row == XMLClearTags + CLEAR_ROW_DOCTYPE) {
        int i = x->nIndex;
        for (;;) {
            char c = x->lpXML[i];
            if (c == 0)
                break;
            if (c == '<') {
                end = std::strstr(start, docTypeEnd);
                close = docTypeEnd;
                break;
            }
            if (c == '>') {
                end = x->lpXML + i;
                break;
            }
            i = nextChar(x, i);
        }
    } else {
        // The content is taken raw up to the first closer, with no entity decoding and no look at
        // markup inside.
        end = std::strstr(start, close);
    }
    if (!end) {
        x->error = XML_ERROR_UNMATCHED_END_CLEAR_TAG;
        return false;
    }
    XMLSTR value = stringDup(start, static_cast<int>(end - start));
    // Moves past the closer actually used; close may have been switched to docTypeEnd above.
    x->nIndex = static_cast<int>(end - x->lpXML) + static_cast<int>(std::strlen(close));
    if (!value || !Ops::addClear(d, value, row->lpszOpen, close, -1)) {
        x->error = XML_ERROR_NO_ELEMENTS;
        return false;
    }
    return true;
}

// Whether the element is reading its content or the attributes of its own start tag.
enum Status { OUTSIDE_TAG, INSIDE_TAG };
// What the tag reader waits for next: a name, the "=" after a name, or the value after "=".
enum AttribState { ATTRIB_NAME, ATTRIB_EQUALS, ATTRIB_VALUE };

// Parses the content of d; 1 when d has been closed, 0 when parsing must stop.
int parseXMLElement(Data* d, XML* x) {
    Status status = INSIDE_TAG;
    AttribState attrib = ATTRIB_NAME;
    XMLCSTR lpszTemp = nullptr;
    int cbTemp = 0;
    // The root has no start tag, so it begins directly in content. Other calls come right after
    // the tag name was read and begin with the attributes.
    if (x->nFirst) {
        x->nFirst = 0;
        status = OUTSIDE_TAG;
    }
    for (;;) {
        Token t = getNextToken(x);
        if (t.type == TOKEN_ERROR) {
            // An instruction whose "?>" never came is cut short: nothing tolerates that.
            if (d->isDeclaration && status == INSIDE_TAG) {
                x->error = XML_ERROR_UNEXPECTED_TOKEN;
                return 0;
            }
            // The root and a declaration may stay open until the end of the text; other elements
            // are reported as lacking their end tag, which is only a warning.
            if (!d->isDeclaration && d->pParent) {
                x->error = XML_WARNING_UNMATCHED_END_TAG;
                x->nIndexMissigEndTag = x->nIndex;
            }
            // Stores text that trails the last markup. If its decoding fails, that error replaces
            // the warning set above.
            maybeAddTxT(d, x, x->lpXML + x->nIndex);
            return 0;
        }
        if (status == OUTSIDE_TAG) {
            switch (t.type) {
            case TOKEN_TAG_START:
            case TOKEN_DECLARATION: {
                // Stored before the child is added, so that the order list keeps text and children
                // in document order.
                if (!maybeAddTxT(d, x, t.p))
                    return 0;
                Token name = getNextToken(x);
                if (name.type != TOKEN_TEXT) {
                    x->error = XML_ERROR_MISSING_TAG_NAME;
                    return 0;
                }
                // "<?name?>": the name's token runs into the closing "?>". The "?" is no part of
                // the name: it is read again and ends the instruction as it does after data.
                if (t.type == TOKEN_DECLARATION && name.p[name.len - 1] == '?' &&
                    name.p[name.len] == '>') {
                    --name.len;
                    x->nIndex = static_cast<int>(name.p + name.len - x->lpXML);
                    if (name.len == 0) {
                        x->error = XML_ERROR_MISSING_TAG_NAME;
                        return 0;
                    }
                }
                // Nesting uses the call stack, so the limit keeps deeply nested input from
                // exhausting it.
                if (x->depth >= XML_MAX_DEPTH) {
                    x->error = XML_ERROR_NESTED_TOO_DEEPLY;
                    return 0;
                }
                Data* child =
                    Ops::addChildCopy(d, name.p, name.len, t.type == TOKEN_DECLARATION ? 1 : 0);
                if (!child) {
                    x->error = XML_ERROR_NO_ELEMENTS;
                    return 0;
                }
                ++x->depth;
                int closed = parseXMLElement(child, x);
                --x->depth;
                if (!closed)
                    return 0;
                // The child met an end tag that was not its own. In "<a><b></a>" the element b
                // leaves "a" pending and returns 1; here a recognises its name, clears the tag and
                // closes as well.
                if (x->cbEndTag) {
                    // The nameless root was reached without a match: the end tag belongs to no
                    // open element, and this is an error rather than a warning.
                    if (!d->lpszName) {
                        x->error = XML_ERROR_UNMATCHED_END_TAG;
                        return 0;
                    }
                    if (myTagCompare(d->lpszName, x->lpEndTag)) {
                        x->cbEndTag = 0;
                        x->lpEndTag = nullptr;
                    }
                    // Returns even without a match. The tag then stays pending and the next
                    // enclosing element makes the same comparison.
                    return 1;
                }
                break;
            }
            case TOKEN_TAG_END: {
                if (!maybeAddTxT(d, x, t.p))
                    return 0;
                Token name = getNextToken(x);
                if (name.type != TOKEN_TEXT) {
                    x->error = XML_ERROR_MISSING_END_TAG_NAME;
                    return 0;
                }
                // Nothing may stand between the name and ">", so "</a b>" is refused.
                Token close = getNextToken(x);
                if (close.type != TOKEN_CLOSE_TAG) {
                    x->error = XML_ERROR_MISSING_END_TAG_NAME;
                    return 0;
                }
                // Text after this end tag belongs to the parent, which finds its start here once
                // this call has returned.
                x->lpszText = x->lpXML + x->nIndex;
                // A mismatch still closes this element and leaves the enclosing ones to claim the
                // tag. The warning stays in x->error even when one of them does.
                if (!myTagCompare(d->lpszName, name.p)) {
                    x->error = XML_WARNING_UNMATCHED_END_TAG;
                    x->nIndexMissigEndTag = x->nIndex;
                    x->lpEndTag = name.p;
                    x->cbEndTag = name.len;
                }
                Ops::exactMemory(d);
                return 1;
            }
            case TOKEN_CLEAR:
                if (!maybeAddTxT(d, x, t.p))
                    return 0;
                if (!parseClearTag(d, x, t.clear))
                    return 0;
                // Content resumes behind the section, so its raw characters do not end up in the
                // following text as well.
                x->lpszText = x->lpXML + x->nIndex;
                break;
            default:
                // Part of the element's text, taken raw from the buffer at the next markup.
                break;
            }
            continue;
        }
        // Inside a tag.
        switch (attrib) {
        case ATTRIB_NAME:
            switch (t.type) {
            case TOKEN_TEXT:
                // Only remembered, not stored: the next token shows whether the name has a value.
                lpszTemp = t.p;
                cbTemp = t.len;
                attrib = ATTRIB_EQUALS;
                break;
            case TOKEN_CLOSE_TAG:
                x->lpszText = x->lpXML + x->nIndex;
                // "?>" right after an unquoted value (whose "?" was taken off it) ends a nested
                // instruction as it does after a name.
                if (d->isDeclaration && t.p[-1] == '?' && d->pParent && d->pParent->pParent) {
                    Ops::exactMemory(d);
                    return 1;
                }
                status = OUTSIDE_TAG;
                break;
            case TOKEN_SHORT_HAND_CLOSE:
                x->lpszText = x->lpXML + x->nIndex;
                Ops::exactMemory(d);
                return 1;
            default:
                x->error = XML_ERROR_UNEXPECTED_TOKEN;
                return 0;
            }
            break;
        case ATTRIB_EQUALS:
            switch (t.type) {
            case TOKEN_TEXT:
                // Two names in a row mean that the first has no value. It is stored with a null
                // value, the new name takes its place and the state stays the same.
                if (!Ops::addAttribute(d, stringDup(lpszTemp, cbTemp), nullptr)) {
                    x->error = XML_ERROR_NO_ELEMENTS;
                    return 0;
                }
                lpszTemp = t.p;
                cbTemp = t.len;
                break;
            case TOKEN_CLOSE_TAG:
            case TOKEN_SHORT_HAND_CLOSE: {
                bool shortHand = t.type == TOKEN_SHORT_HAND_CLOSE;
                x->lpszText = x->lpXML + x->nIndex;
                // The "?" of "?>" arrives as the end of a name or as a name of its own. After a
                // quoted value it stands alone, so cbTemp drops from 1 to 0 and no attribute is
                // added below.
                if (d->isDeclaration && cbTemp > 0 && lpszTemp[cbTemp - 1] == '?') {
                    --cbTemp;
                    // Closes only nested instructions; one directly under the root goes on to read
                    // content.
                    if (d->pParent && d->pParent->pParent)
                        shortHand = true;
                }
                if (cbTemp > 0 && !Ops::addAttribute(d, stringDup(lpszTemp, cbTemp), nullptr)) {
                    x->error = XML_ERROR_NO_ELEMENTS;
                    return 0;
                }
                if (shortHand) {
                    Ops::exactMemory(d);
                    return 1;
                }
                status = OUTSIDE_TAG;
                attrib = ATTRIB_NAME;
                break;
            }
            case TOKEN_EQUALS:
                attrib = ATTRIB_VALUE;
                break;
            default:
                x->error = XML_ERROR_UNEXPECTED_TOKEN;
                return 0;
            }
            break;
        case ATTRIB_VALUE:
            if (t.type == TOKEN_TEXT || t.type == TOKEN_QUOTED_TEXT) {
                XMLCSTR v = t.p;
                int cb = t.len;
                // Affects unquoted values only, since a quoted token ends in its quote. For
                // "a=b?>" the value is "b", and the ">" that follows is recognised in the name
                // state.
                if (d->isDeclaration && cb > 0 && v[cb - 1] == '?')
                    --cb;
                if (cbTemp > 0) {
                    // The quoted value "1.0" has a length of 5; dropping both quotes leaves 3.
                    if (t.type == TOKEN_QUOTED_TEXT && cb >= 2) {
                        ++v;
                        cb -= 2;
                    }
                    // Name and value in one allocation (see Ops::valueJoined).
                    XMLSTR block = fromXMLString(v, cb, x, lpszTemp, cbTemp);
                    if (!block)
                        return 0;
                    // The value pointer lies inside the name's block: for a name of 2 bytes it is
                    // block + 3. Such a value must not be freed on its own.
                    if (!Ops::addAttribute(d, block, block + cbTemp + 1)) {
                        x->error = XML_ERROR_NO_ELEMENTS;
                        return 0;
                    }
                }
                attrib = ATTRIB_NAME;
            } else {
                x->error = XML_ERROR_UNEXPECTED_TOKEN;
                return 0;
            }
            break;
        }
    }
}

void countLinesAndColumns(const XML* x, int upto, XMLResults* r) {
    r->nLine = 1;
    r->nColumn = 1;
    int i = 0;
    while (i < upto && x->lpXML[i]) {
        char c = x->lpXML[i];
        int n = nextChar(x, i);
        // Stops if a character length of 0 would keep the loop in place.
        if (n == i)
            break;
        i = n;
        if (c == '\n') {
            ++r->nLine;
            r->nColumn = 1;
        } else {
            ++r->nColumn;
        }
    }
}

// Wide-text test over `len` bytes (units of 4 bytes, the platform's wide character): true for a
// 16-bit byte-order mark, a zero unit, or more than half the units below 256.
bool myIsTextWideChar(const unsigned char* b, long len) {
    if (len < 4 || (len & 1))
        return false;
    // Low byte first: FF FE gives 0xFEFF and FE FF gives 0xFFFE, so marks of both byte orders are
    // accepted.
    unsigned bom = b[0] | (b[1] << 8);
    if (bom == 0xFFFE || bom == 0xFEFF)
        return true;
    long n = len / 4;
    // At most the first 1024 bytes are sampled.
    if (n > 256)
        n = 256;
    long small = 0;
    // Units are read unsigned: a unit whose top byte is 0x80 or more is text of high bytes (UTF-8
    // of most scripts), not a small wide character.
    for (long i = 0; i < n; ++i) {
        uint32_t v;
        // Copied because b need not be aligned for a 4-byte read.
        std::memcpy(&v, b + 4 * i, 4);
        if (v == 0)
            return true;
        if (v <= 255)
            ++small;
    }
    // A strict majority of the sample: with 5 units, 3 must be small.
    return small > n / 2;
}

}  // namespace

XMLNode XMLNode::parseString(XMLCSTR lpszXML, XMLCSTR tag, XMLResults* pResults,
                             XMLCharEncoding encoding) {
    if (!lpszXML) {
        if (pResults) {
            pResults->error = XML_ERROR_NO_ELEMENTS;
            pResults->nLine = 0;
            pResults->nColumn = 0;
        }
        return XMLNode();
    }
    // A nameless record that collects whatever stands at the top level: text, declarations and
    // elements.
    XMLNode xnode(Ops::newRecord(nullptr, 0, nullptr));
    XML x;
    x.lpXML = lpszXML;
    // Text before the first tag counts as content, so the pending text starts with the input.
    x.lpszText = lpszXML;
    x.nIndex = 0;
    x.nIndexMissigEndTag = 0;
    x.error = XML_ERROR_NONE;
    x.lpEndTag = nullptr;
    x.cbEndTag = 0;
    x.nFirst = 1;
    x.depth = 0;
    x.table = &byteTableFor(encoding);
    // The options are read once, so a change made by another thread does not affect a parse
    // already running.
    x.dropWhiteSpace = g_dropWhiteSpace.load(std::memory_order_relaxed);
    x.removeCommentsInMiddleOfText = g_removeCommentsInMiddleOfText.load(std::memory_order_relaxed);

    XMLError error = XML_ERROR_NO_ELEMENTS;
    if (xnode.d) {
        parseXMLElement(xnode.d, &x);
        error = x.error;
        // Input without any tag ends here whatever x.error held. As this is one of the tolerated
        // results, the root with its text is still returned.
        if (xnode.nChildNode() == 0)
            error = XML_WARNING_NO_XML_TAG_FOUND;
        // Unwraps the root when it holds nothing but one child, so the caller gets that node
        // directly. Otherwise the root is returned with its contents.
        if (xnode.nChildNode() == 1 && xnode.nElement() == 1)
            xnode = xnode.getChildNode(0);
    }
    if (error != XML_ERROR_NONE && error != XML_WARNING_UNMATCHED_END_TAG &&
        error != XML_WARNING_NO_XML_TAG_FOUND) {
        // Other errors discard the tree built so far; the two warnings keep it.
        xnode = XMLNode();
    } else if (tag && tag[0] && (!xnode.getName() || xstricmp(xnode.getName(), tag) != 0)) {
        // Needed even for ordinary documents: with a leading declaration the top node is the
        // declaration, and the wanted element is its child.
        XMLNode found = xnode.getChildNode(tag, static_cast<int*>(nullptr));
        if (found.isEmpty()) {
            if (pResults) {
                pResults->error = XML_ERROR_FIRST_TAG_NOT_FOUND;
                pResults->nLine = 0;
                pResults->nColumn = 0;
            }
            return XMLNode();
        }
        xnode = found;
    }
    if (pResults) {
        pResults->error = error;
        pResults->nLine = 0;
        pResults->nColumn = 0;
        // Without an error line and column stay 0. The unmatched-tag warning uses the position
        // saved when it was raised, since parsing went on after it; other results use the index
        // where reading stopped.
        if (error != XML_ERROR_NONE)
            countLinesAndColumns(
                &x, error == XML_WARNING_UNMATCHED_END_TAG ? x.nIndexMissigEndTag : x.nIndex,
                pResults);
    }
    return xnode;
}

namespace {

// Parses `len` bytes at `buf` (followed by 4 zero bytes the buffer owns, so that the text is
// terminated in any character width) and frees the buffer: a UTF-8 byte-order mark is skipped,
// wide-character text converted first.
XMLNode parseOwnedBuffer(unsigned char* buf, long len, XMLCSTR tag, XMLResults* r, XMLNode::XMLCharEncoding encoding) {
    XMLNode result;
    if (g_guessWideCharChars.load(std::memory_order_relaxed) && myIsTextWideChar(buf, len)) {
        long skip = 0;
        if ((buf[0] == 0xFE && buf[1] == 0xFF) || (buf[0] == 0xFF && buf[1] == 0xFE))
            skip = 2;
        // Copy into an aligned, terminated wide string (the byte buffer is neither).
        std::size_t units = static_cast<std::size_t>(len - skip) / sizeof(wchar_t);
        wchar_t* wide = static_cast<wchar_t*>(std::malloc((units + 1) * sizeof(wchar_t)));
        if (!wide) {
            std::free(buf);
            r->error = XML_ERROR_NO_ELEMENTS;
            return XMLNode();
        }
        std::memcpy(wide, buf + skip, units * sizeof(wchar_t));
        wide[units] = 0;
        std::free(buf);
        // With a null destination wcstombs returns the length needed without the terminator, or -1
        // for a character that the current C locale cannot represent.
        std::size_t need = std::wcstombs(nullptr, wide, 0);
        XMLSTR text = need == static_cast<std::size_t>(-1)
                          ? nullptr
                          : static_cast<XMLSTR>(std::malloc(need + 1));
        // A null text stands for a failed measurement as well as a failed allocation, and both are
        // reported as a conversion error. free accepts the null.
        if (!text || std::wcstombs(text, wide, need + 1) == static_cast<std::size_t>(-1)) {
            std::free(wide);
            std::free(text);
            r->error = XML_ERROR_CHAR_CONVERSION_ERROR;
            return XMLNode();
        }
        std::free(wide);
        result = XMLNode::parseString(text, tag, r, encoding);
        // The text goes away right after the parse, so the tree must not keep pointers into it.
        std::free(text);
        return result;
    }
    // Left in place, the mark would be stored as text in front of the first tag.
    long skip = (len >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) ? 3 : 0;
    result = XMLNode::parseString(reinterpret_cast<XMLCSTR>(buf + skip), tag, r, encoding);
    std::free(buf);
    return result;
}

} // namespace

XMLNode XMLNode::parseFile(XMLCSTR filename, XMLCSTR tag, XMLResults* pResults,
                           XMLCharEncoding encoding) {
    // Stands in when the caller wants no results, so the code below can write through r without
    // checks.
    XMLResults local;
    XMLResults* r = pResults ? pResults : &local;
    r->nLine = 0;
    r->nColumn = 0;
    std::FILE* f = filename ? std::fopen(filename, "rb") : nullptr;
    if (!f) {
        r->error = XML_ERROR_FILE_NOT_FOUND;
        return XMLNode();
    }
    // Stays -1 if seeking fails and is then refused by the range test below.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    std::rewind(f);
    if (size == 0) {
        std::fclose(f);
        r->error = XML_ERROR_EMPTY;
        return XMLNode();
    }
    // Indices are ints: a file that does not fit them cannot be parsed.
    if (size < 0 || size > INT_MAX - 16) {
        std::fclose(f);
        r->error = XML_ERROR_FILE_NOT_FOUND;
        return XMLNode();
    }
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size) + 4));
    if (!buf) {
        std::fclose(f);
        r->error = XML_ERROR_NO_ELEMENTS;
        return XMLNode();
    }
    std::size_t got = std::fread(buf, 1, static_cast<std::size_t>(size), f);
    std::fclose(f);
    // Terminates after the bytes actually read; if the read came up short, the rest of the buffer
    // is not looked at.
    std::memset(buf + got, 0, 4);
    return parseOwnedBuffer(buf, static_cast<long>(got), tag, r, encoding);
}

XMLNode XMLNode::parseBytes(const void* data, std::size_t size, XMLCSTR tag, XMLResults* pResults,
                            XMLCharEncoding encoding) {
    XMLResults local;
    XMLResults* r = pResults ? pResults : &local;
    r->nLine = 0;
    r->nColumn = 0;
    if (data == nullptr || size == 0) {
        r->error = XML_ERROR_EMPTY;
        return XMLNode();
    }
    // As a file: indices are ints.
    if (size > static_cast<std::size_t>(INT_MAX - 16)) {
        r->error = XML_ERROR_FILE_NOT_FOUND;
        return XMLNode();
    }
    // The data is copied because the parser needs terminating zeros behind it and parseOwnedBuffer
    // frees what it is given. The caller's block is left untouched.
    unsigned char* buf = static_cast<unsigned char*>(std::malloc(size + 4));
    if (!buf) {
        r->error = XML_ERROR_NO_ELEMENTS;
        return XMLNode();
    }
    std::memcpy(buf, data, size);
    std::memset(buf + size, 0, 4);
    return parseOwnedBuffer(buf, static_cast<long>(size), tag, r, encoding);
}

XMLNode::XMLCharEncoding XMLNode::guessCharEncoding(const void* buffer, int l,
                                                    char useXMLEncodingAttribute) {
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    // Too few bytes for a useful guess.
    if (!b || l <= 24)
        return CHAR_ENCODING_UNKNOWN;
    if (g_guessWideCharChars.load(std::memory_order_relaxed) && myIsTextWideChar(b, l))
        return CHAR_ENCODING_UNKNOWN;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return CHAR_ENCODING_UTF8;

    // UTF-8 is assumed until a byte sequence contradicts it, so plain ASCII counts as UTF-8.
    XMLCharEncoding bestGuess = CHAR_ENCODING_UTF8;
    for (int i = 0; i < l && b[i];) {
        int n = XML_utf8ByteTable.n[b[i]];
        bool bad = false;
        // A sequence cut off by the end of the buffer is not held against UTF-8, since the caller
        // may pass only the beginning of a text.
        for (int k = 1; k < n && i + k < l; ++k) {
            // Continuation bytes have the form 10xxxxxx: A9 passes because A9 & C0 is 80, while a
            // space gives 0 and makes the guess legacy.
            if ((b[i + k] & 0xC0) != 0x80) {
                bad = true;
                break;
            }
        }
        if (bad) {
            bestGuess = CHAR_ENCODING_LEGACY;
            break;
        }
        i += n;
    }
    if (!useXMLEncodingAttribute)
        return bestGuess;

    // The declaration stands at the start of a document, so only the first 200 bytes are searched.
    int window = l < 200 ? l : 200;
    const char* s = reinterpret_cast<const char*>(b);
    int i = 0;
    const char WORD[] = "encoding";
    const int wordLen = 8;
    for (; i + wordLen <= window; ++i)
        if (std::memcmp(s + i, WORD, wordLen) == 0)
            break;
    // The search ran out without a match; the guess from the bytes stands. The same holds below
    // when "=" or the opening quote is missing.
    if (i + wordLen > window)
        return bestGuess;
    i += wordLen;
    while (i < window && isXmlSpace(b[i]))
        ++i;
    if (i >= window || s[i] != '=')
        return bestGuess;
    ++i;
    while (i < window && isXmlSpace(b[i]))
        ++i;
    if (i >= window || (s[i] != '"' && s[i] != '\''))
        return bestGuess;
    ++i;
    while (i < window && isXmlSpace(b[i]))
        ++i;
    auto startsWith = [&](const char* name) {
        int n = static_cast<int>(std::strlen(name));
        // Compares prefixes and ignores case, so "UTF-8" matches "utf-8". The name must lie wholly
        // within the window.
        return i + n <= window && xstrnicmp(s + i, name, n) == 0;
    };
    // ASCII is the subset of UTF-8: read as such, a reference to a byte from 0x80 up stays a
    // byte that the writer escapes again, never a raw byte under an ASCII declaration.
    if (startsWith("utf-8") || startsWith("utf8") || startsWith("ascii") || startsWith("us-ascii"))
        return bestGuess == CHAR_ENCODING_LEGACY ? CHAR_ENCODING_UNKNOWN : CHAR_ENCODING_UTF8;
    if (startsWith("shiftjis") || startsWith("shift-jis") || startsWith("sjis"))
        return CHAR_ENCODING_SHIFT_JIS;
    if (startsWith("GB2312"))
        return CHAR_ENCODING_GB2312;
    if (startsWith("Big5"))
        return CHAR_ENCODING_BIG5;
    if (startsWith("GBK"))
        return CHAR_ENCODING_GBK;
    // A declared name that is not listed, such as "iso-8859-1", means legacy even if the bytes
    // would pass as UTF-8.
    return CHAR_ENCODING_LEGACY;
}
