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
