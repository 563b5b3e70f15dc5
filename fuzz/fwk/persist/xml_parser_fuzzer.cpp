// Fuzz target of the XML parser. The first byte picks the encoding, the options and the mode:
//  - parse mode: the rest is parsed as a document (with and without a requested top tag); the
//    tree is then queried, copied and written in both forms; when the written text, parsed again,
//    holds the tree's names (names are written as stored, and not every name the parser stores
//    reads back), written again it must come out the same (the writer's output is a fixed point);
//  - round-trip mode: the rest is cut into texts and attribute values of a new tree, which is
//    written and parsed back; any difference aborts (whatever the writer writes must read back).

#include "fwk/persist/xmlParser.h"
#include "tests/fwk/persist/XMLTestUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shape of a tree: names, declaration flags, attributes, texts and clears in content order.
void shape(const XMLNode& x, std::string& out) {
    if (x.isEmpty()) {
        out += "E;";
        return;
    }
    out += x.getName() ? std::string("N") + x.getName() : std::string("U");
    out += x.isDeclaration() ? "?" : "";
    for (int i = 0; i < x.nAttribute(); ++i) {
        out += "@";
        out += x.getAttributeName(i) ? x.getAttributeName(i) : "";
        out += x.getAttributeValue(i) ? std::string("=") + x.getAttributeValue(i) : "";
    }
    for (int i = x.nAttribute(); i < x.nElement(); ++i) {
        XMLNodeContents c = x.enumContents(i);
        if (c.etype == XML_NODE_CHILD)
            shape(c.child, out);
        else if (c.etype == XML_NODE_TEXT)
            out += std::string("T") + c.text + ";";
        else if (c.etype == XML_NODE_CLEAR)
            out += std::string("C") + c.clear.lpszValue + ";";
    }
    out += "/;";
}

void exercise(const XMLNode& x, XMLNode::XMLCharEncoding enc) {
    if (x.isEmpty())
        return;
    XMLNode copy = x.deepCopy();
    for (int i = 0; i < copy.nElement(); ++i)
        copy.enumContents(i);
    copy.getChildNode("a", -1);
    copy.positionOfChildNode("a", 1);
    for (int format = 0; format < 2; ++format)
        if (!xmltest::fixedPointBreak(copy, format, enc).empty())
            std::abort();
    copy.deleteNodeContent();
}

void roundTrip(const char* data, std::size_t size, XMLNode::XMLCharEncoding enc) {
    XMLNode root = XMLNode::createXMLTopNode("R");
    std::size_t start = 0;
    int piece = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\x01')
            continue;
        // Texts end at a NUL byte; an empty text is not written at all, so none is added.
        std::string value(std::string(data + start, i - start).c_str());
        start = i + 1;
        XMLNode e = root.addChild("E");
        if (piece++ % 2)
            e.addAttribute("v", value.c_str());
        else if (!value.empty())
            e.addText(value.c_str());
    }
    std::string expected;
    shape(root, expected);
    for (int format = 0; format < 2; ++format) {
        int len = 0;
        XMLSTR s = root.createXMLString(format, &len, enc);
        XMLResults r;
        XMLNode back = XMLNode::parseString(s, nullptr, &r, enc);
        freeXMLString(s);
        std::string got;
        shape(back, got);
        if (r.error != XML_ERROR_NONE || got != expected)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    unsigned char control = data[0];
    XMLNode::XMLCharEncoding enc = static_cast<XMLNode::XMLCharEncoding>(1 + control % 6);
    XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_UTF8, 1, (control & 0x40) ? 0 : 1,
                              (control & 0x20) ? 0 : 1);
    // An exact-size, NUL-terminated copy: sanitizers see any read past the end.
    char* text = static_cast<char*>(std::malloc(size));
    std::memcpy(text, data + 1, size - 1);
    text[size - 1] = 0;
    if (control & 0x80) {
        roundTrip(text, size - 1, enc);
    } else {
        XMLResults r;
        XMLNode x = XMLNode::parseString(text, nullptr, &r, enc);
        exercise(x, enc);
        XMLNode y = XMLNode::parseString(text, "RootElement", &r, enc);
        exercise(y, enc);
        XMLNode::guessCharEncoding(text, static_cast<int>(size - 1), 1);
    }
    std::free(text);
    return 0;
}
