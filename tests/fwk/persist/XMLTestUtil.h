#ifndef TESTS_FWK_PERSIST_XMLTESTUTIL_H
#define TESTS_FWK_PERSIST_XMLTESTUTIL_H

// Helpers shared by the XML library tests: temporary files, a tree dump that shows every record
// field the parser and writer must preserve, and a guard that restores the process-wide options.

#include "fwk/persist/xmlParser.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace xmltest {

// A fresh temporary directory, removed with its files when the object dies.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/qvk_xml_XXXXXX";
        const char* p = mkdtemp(tmpl);
        m_Path = p ? p : "/tmp";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + m_Path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return m_Path + "/" + name; }
    const std::string& path() const { return m_Path; }

private:
    std::string m_Path;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string show(XMLCSTR s) { return s ? "\"" + std::string(s) + "\"" : "none"; }

// Every field of the tree in document order: names, declaration flags, attributes (with none
// values told apart), texts, clears with their tags, and the content order.
inline void dump(const XMLNode& x, std::ostringstream& o, int depth) {
    std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
    if (x.isEmpty()) {
        o << pad << "(empty)\n";
        return;
    }
    o << pad << "node " << show(x.getName()) << (x.isDeclaration() ? " decl" : "") << "\n";
    for (int i = 0; i < x.nAttribute(); ++i)
        o << pad << " @" << show(x.getAttributeName(i)) << "=" << show(x.getAttributeValue(i))
          << "\n";
    for (int i = 0; i < x.nElement() - x.nAttribute(); ++i) {
        XMLNodeContents c = x.enumContents(i + x.nAttribute());
        switch (c.etype) {
        case XML_NODE_CHILD:
            dump(c.child, o, depth + 1);
            break;
        case XML_NODE_TEXT:
            o << pad << " text " << show(c.text) << "\n";
            break;
        case XML_NODE_CLEAR:
            o << pad << " clear " << show(c.clear.lpszOpenTag) << show(c.clear.lpszValue)
              << show(c.clear.lpszCloseTag) << "\n";
            break;
        default:
            o << pad << " ?\n";
        }
    }
}

inline std::string dump(const XMLNode& x) {
    std::ostringstream o;
    dump(x, o, 0);
    return o.str();
}

// The element and attribute names the writer writes of the tree, in document order, each with its
// kind (element, declaration, attribute); attributes without a name are left out, as the writer
// leaves them out.
inline void writtenNames(const XMLNode& x, std::string& out) {
    if (x.isEmpty())
        return;
    if (x.getName()) {
        out += x.isDeclaration() ? 'D' : 'E';
        out += x.getName();
        out += '\0';
        for (int i = 0; i < x.nAttribute(); ++i) {
            XMLCSTR name = x.getAttributeName(i);
            if (name && name[0]) {
                out += 'A';
                out += name;
                out += '\0';
            }
        }
    }
    for (int i = 0; i < x.nChildNode(); ++i)
        writtenNames(x.getChildNode(i), out);
}

// Whether the names of the `written` tree read back: `reread`, parsed from its text, holds the
// same element and attribute names in the same order (see xmlParser.h: only then do its texts and
// values read back and its text is a fixed point).
inline bool namesReadBack(const XMLNode& written, const XMLNode& reread) {
    std::string a;
    std::string b;
    writtenNames(written, a);
    writtenNames(reread, b);
    return a == b;
}

// The writer's promise for `tree` written in `format` (0 compact, 1 indented) in `enc`: when the
// text written, parsed again without error, holds the tree's names, written again it comes out the
// same. Empty when the promise holds, else what broke it (the fuzz target aborts on it).
inline std::string fixedPointBreak(const XMLNode& tree, int format, XMLNode::XMLCharEncoding enc) {
    int len = 0;
    XMLSTR first = tree.createXMLString(format, &len, enc);
    if (!first)
        return std::string();
    std::string broken;
    XMLResults r;
    XMLNode back = XMLNode::parseString(first, nullptr, &r, enc);
    if (r.error == XML_ERROR_NONE && namesReadBack(tree, back)) {
        int againLen = 0;
        XMLSTR again = back.createXMLString(format, &againLen, enc);
        std::string const written(first, static_cast<std::size_t>(len));
        std::string const rewritten = again ? std::string(again, static_cast<std::size_t>(againLen)) : "(none)";
        if (rewritten != written)
            broken = "written\n" + written + "\nparsed and written again\n" + rewritten;
        freeXMLString(again);
    }
    freeXMLString(first);
    return broken;
}

// Restores the process-wide options (UTF-8, all flags on) when the test ends.
struct OptionsGuard {
    ~OptionsGuard() { XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_UTF8, 1, 1, 1); }
};

// A string from the text form of a node (freed here).
inline std::string toText(const XMLNode& x, int format,
                          XMLNode::XMLCharEncoding enc = XMLNode::CHAR_ENCODING_UNKNOWN) {
    int len = 0;
    XMLSTR s = x.createXMLString(format, &len, enc);
    std::string r = s ? std::string(s, static_cast<std::size_t>(len)) : std::string("(none)");
    freeXMLString(s);
    return r;
}

}  // namespace xmltest

#endif  // TESTS_FWK_PERSIST_XMLTESTUTIL_H
