// Round-trip property: whatever the writer writes, the parser reads back to the same tree, for
// awkward texts and attribute values (markup characters, entities, whitespace at the ends,
// invalid UTF-8, bytes that start multibyte characters in other encodings), in every encoding,
// formatted and compact, through strings and files.

#include "XMLTestUtil.h"
#include "fwk/persist/xmlParser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using xmltest::dump;

namespace {

const std::vector<std::string> PIECES = {
    "<", ">", "&", "\"", "'", " ", "\t", "\n", "\r", "=", "/", "?", "!", "-", "]]", "]]>",
    "<!--", "-->", "<![CDATA[", "&amp;", "&#65;", "&#xZZ;", "a", "Z", "0", "\xC3\xA9",
    "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE0", "\xF0", "\xC3", "\x80", "\xBF", "\xC0", "\xFF",
    "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\x80", "\x83", "\x81\x40", "\x81<", "\xA1\xA1",
    "\x01", "\x1F", "\x7F", "/>", "</a>", "<?", "?>"};

std::string awkward(std::mt19937& rng, bool allowEmpty) {
    int n = static_cast<int>(rng() % 10) + (allowEmpty ? 0 : 1);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += PIECES[rng() % PIECES.size()];
    return s;
}

std::string clearValue(std::mt19937& rng) {
    std::string s;
    do {
        s = awkward(rng, true);
    } while (s.find("]]>") != std::string::npos);
    return s;
}

XMLNode randomTree(std::mt19937& rng) {
    XMLNode root = XMLNode::createXMLTopNode("Root");
    for (int i = 0; i < 40; ++i) {
        XMLNode e = root.addChild("E");
        e.addAttribute("a", awkward(rng, true).c_str());
        if (rng() % 2)
            e.addAttribute("b", awkward(rng, true).c_str());
        switch (rng() % 5) {
        case 0:
            e.addText(awkward(rng, false).c_str());
            break;
        case 1:
            e.addText(awkward(rng, false).c_str());
            e.addChild("C").addText(awkward(rng, false).c_str());
            e.addText(awkward(rng, false).c_str());
            break;
        case 2:
            e.addText(awkward(rng, false).c_str());
            e.addClear(clearValue(rng).c_str());
            e.addText(awkward(rng, false).c_str());
            break;
        case 3:
            break;
        default:
            e.addChild("W").addText(std::string(" \t\r\n").substr(rng() % 4).c_str());
            break;
        }
    }
    return root;
}

bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                                     : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        unsigned char c1 = n > 1 ? static_cast<unsigned char>(s[i + 1]) : 0x80;
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 > 0x8F))
            return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Clear sections are written verbatim, whatever they hold.
std::string withoutClears(std::string s) {
    std::size_t b;
    while ((b = s.find("<![CDATA[")) != std::string::npos)
        s.erase(b, s.find("]]>", b) + 3 - b);
    return s;
}

const XMLNode::XMLCharEncoding ENCODINGS[] = {
    XMLNode::CHAR_ENCODING_UTF8,   XMLNode::CHAR_ENCODING_LEGACY, XMLNode::CHAR_ENCODING_SHIFT_JIS,
    XMLNode::CHAR_ENCODING_GB2312, XMLNode::CHAR_ENCODING_BIG5,   XMLNode::CHAR_ENCODING_GBK};

TEST(XMLRoundTrip, AwkwardTextsSurviveWriteAndParse) {
    xmltest::TempDir dir;
    std::mt19937 rng(20261217);
    for (int round = 0; round < 25; ++round) {
        XMLNode tree = randomTree(rng);
        std::string expected = dump(tree);
        for (XMLNode::XMLCharEncoding enc : ENCODINGS) {
            for (int format : {0, 1}) {
                SCOPED_TRACE("round " + std::to_string(round) + " encoding " +
                             std::to_string(enc) + " format " + std::to_string(format));
                std::string text = xmltest::toText(tree, format, enc);
                XMLResults r;
                XMLNode back = XMLNode::parseString(text.c_str(), nullptr, &r, enc);
                ASSERT_EQ(XML_ERROR_NONE, r.error) << XMLNode::getError(r.error) << "\n" << text;
                ASSERT_EQ(expected, dump(back)) << text;
                if (enc == XMLNode::CHAR_ENCODING_UTF8) {
                    EXPECT_TRUE(validUtf8(withoutClears(text))) << "declared utf-8 must be UTF-8";
                }
            }
            SCOPED_TRACE("file, encoding " + std::to_string(enc));
            std::string path = dir.file("rt.xml");
            ASSERT_EQ(XML_ERROR_NONE, tree.writeToFile(path.c_str(), nullptr, 1, enc));
            XMLResults r;
            XMLNode back = XMLNode::parseFile(path.c_str(), "Root", &r, enc);
            ASSERT_EQ(XML_ERROR_NONE, r.error);
            ASSERT_EQ(expected, dump(back));
            // Reading the file the way documents are loaded (encoding guessed) gives the same.
            XMLNode::XMLCharEncoding used = XMLNode::CHAR_ENCODING_UNKNOWN;
            XMLNode guessed = XMLNode::openFileHelper(path.c_str(), "Root", &used);
            if (enc == XMLNode::CHAR_ENCODING_UTF8 || enc == XMLNode::CHAR_ENCODING_SHIFT_JIS) {
                EXPECT_EQ(enc, used);
            }
            EXPECT_EQ(expected, dump(guessed));
        }
    }
}

TEST(XMLRoundTrip, InvalidLeadByteDoesNotSwallowMarkup) {
    // Written unchanged, 0xE0 would take "<" and "/" as its continuation bytes and the end tag
    // would be lost.
    XMLNode root = XMLNode::createXMLTopNode("R");
    root.addChild("A").addText("x\xE0");
    root.addChild("B").addAttribute("v", "\xF0\"<");
    std::string text = xmltest::toText(root, 1, XMLNode::CHAR_ENCODING_UTF8);
    EXPECT_EQ("<R>\n\t<A>x&#xE0;</A>\n\t<B v=\"&#xF0;&quot;&lt;\"/>\n</R>\n", text);
    XMLResults r;
    XMLNode back = XMLNode::parseString(text.c_str(), nullptr, &r, XMLNode::CHAR_ENCODING_UTF8);
    EXPECT_EQ(XML_ERROR_NONE, r.error);
    EXPECT_EQ(dump(root), dump(back));
}

TEST(XMLRoundTrip, WhitespaceAtTheEndsOfTextsIsKept) {
    XMLNode root = XMLNode::createXMLTopNode("R");
    root.addText("  two blanks, a tab\t");
    root.addChild("S").addText(" ");
    std::string text = xmltest::toText(root, 1, XMLNode::CHAR_ENCODING_UTF8);
    EXPECT_EQ("<R>\n\t&#x20;&#x20;two blanks, a tab&#x09;\n\t<S>&#x20;</S>\n</R>\n", text);
    XMLResults r;
    EXPECT_EQ(dump(root), dump(XMLNode::parseString(text.c_str(), nullptr, &r)));
}

}  // namespace
