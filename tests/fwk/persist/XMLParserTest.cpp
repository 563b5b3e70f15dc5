// Parser: tolerant parsing rules, error codes with their positions, entities, clears, files,
// encoding guess.

#include "XMLTestUtil.h"
#include "fwk/persist/xmlParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using xmltest::dump;

namespace {

// Text as the platform's 4-byte little-endian wide characters.
std::string wide(const std::string& s) {
    // Each byte becomes one 4-byte unit, low byte first: "<" turns into 3C 00 00 00. A UTF-8
    // character of two bytes would become two units, so pass ASCII only.
    std::string w;
    for (char c : s) {
        w += c;
        w.append(3, '\0');
    }
    return w;
}

// One input with everything a caller gets back for it. A null tag asks for the whole document, any
// other tag for the element of that name. A dump of "(empty)" means that no tree came back at all,
// which differs from "node none", a tree whose top node has no name.
struct ParseCase {
    const char* name;
    const char* xml;
    const char* tag;
    XMLError error;
    int line;
    int column;
    const char* tree;  // dump of the result
};

TEST(XMLParser, TolerantRulesErrorsAndPositions) {
    const ParseCase cases[] = {
        {"end tag of the parent closes the child", "<a><b></a>", nullptr,
         XML_WARNING_UNMATCHED_END_TAG, 1, 11, "node \"a\"\n  node \"b\"\n"},
        {"end tag matching nothing", "<a></b>", nullptr, XML_ERROR_UNMATCHED_END_TAG, 1, 8,
         "(empty)\n"},
        {"elements left open", "<a><b>", nullptr, XML_WARNING_UNMATCHED_END_TAG, 1, 7,
         "node \"a\"\n  node \"b\"\n"},
        {"unquoted, single-quoted and valueless attributes", "<a x=1 y='2' z/>", nullptr,
         XML_ERROR_NONE, 0, 0, "node \"a\"\n @\"x\"=\"1\"\n @\"y\"=\"2\"\n @\"z\"=none\n"},
        {"end tag in another letter case", "<A>t</a>", nullptr, XML_ERROR_NONE, 0, 0,
         "node \"A\"\n text \"t\"\n"},
        {"stray end tag at top level ends parsing", "<a/></b><c/>", nullptr,
         XML_WARNING_UNMATCHED_END_TAG, 1, 9, "node \"a\"\n"},
        {"whitespace only", "  \n ", nullptr, XML_WARNING_NO_XML_TAG_FOUND, 2, 2,
         "node none\n"},
        {"whitespace only with a requested tag", "  \n ", "a", XML_ERROR_FIRST_TAG_NOT_FOUND, 0,
         0, "(empty)\n"},
        {"requested tag only deeper down", "<r><x><a/></x></r>", "a",
         XML_ERROR_FIRST_TAG_NOT_FOUND, 0, 0, "(empty)\n"},
        {"requested tag below the declaration", "<?xml version=\"1.0\"?>\n<R a='1'/>", "r",
         XML_ERROR_NONE, 0, 0, "node \"R\"\n @\"a\"=\"1\"\n"},
        {"whitespace before the declaration", "  \n<?xml version=\"1.0\"?><R/>", "R",
         XML_ERROR_NONE, 0, 0, "node \"R\"\n"},
        {"comment before the declaration keeps the top node", "<!--c--><?xml v=\"1\"?><R/>", "R",
         XML_ERROR_FIRST_TAG_NOT_FOUND, 0, 0, "(empty)\n"},
        {"declaration at the top holds what follows", "<?xml version=\"1.0\" encoding=\"x\"?><a/>",
         nullptr, XML_ERROR_NONE, 0, 0,
         "node \"xml\" decl\n @\"version\"=\"1.0\"\n @\"encoding\"=\"x\"\n  node \"a\"\n"},
        {"nested declaration closes itself", "<a><?pi x=\"1\"?><b/></a>", nullptr, XML_ERROR_NONE, 0,
         0, "node \"a\"\n  node \"pi\" decl\n   @\"x\"=\"1\"\n  node \"b\"\n"},
        {"missing start tag name", "<a><>", nullptr, XML_ERROR_MISSING_TAG_NAME, 1, 6,
         "(empty)\n"},
        {"missing end tag name", "<a></ >", nullptr, XML_ERROR_MISSING_END_TAG_NAME, 1, 8,
         "(empty)\n"},
        {"unexpected token in a tag", "<a = 1>", nullptr, XML_ERROR_UNEXPECTED_TOKEN, 1, 5,
         "(empty)\n"},
        {"unterminated comment", "<a><!-- x", nullptr, XML_ERROR_UNMATCHED_END_CLEAR_TAG, 1, 8,
         "(empty)\n"},
        {"line and column count a multibyte character once", "<a>\n\xC3\xA9<b></a>", nullptr,
         XML_WARNING_UNMATCHED_END_TAG, 2, 9, "node \"a\"\n text \"\xC3\xA9\"\n  node \"b\"\n"},
        {"unmatched quote is text", "<a x=\"1/>", nullptr, XML_ERROR_NONE, 0, 0,
         "node \"a\"\n @\"x\"=\"\"1\"\n"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 values can't come from a successful parse, so an expected line or column of 0
        // proves that the parser has filled in the results itself.
        XMLResults r{XML_ERROR_NONE, -1, -1};
        XMLNode x = XMLNode::parseString(c.xml, c.tag, &r);
        EXPECT_EQ(c.error, r.error) << XMLNode::getError(r.error);
        EXPECT_EQ(c.line, r.nLine);
        EXPECT_EQ(c.column, r.nColumn);
        // dump gives a std::string, so this compares contents although c.tree is a plain pointer.
        EXPECT_EQ(c.tree, dump(x));
        // Codes named XML_WARNING_ still come with a tree, those named XML_ERROR_ with an empty
        // node, so the parent check applies to successes and warnings alone.
        if (!x.isEmpty()) {
            EXPECT_TRUE(x.getParentNode().isEmpty()) << "a result never keeps its parent";
        }
    }
}

TEST(XMLParser, NoTextIsErrorNine) {
    // Seeded with values the parser has to overwrite: a null text must fill in the code and both
    // positions, not merely return an empty node.
    XMLResults r{XML_ERROR_NONE, -1, -1};
    EXPECT_TRUE(XMLNode::parseString(nullptr, nullptr, &r).isEmpty());
    EXPECT_EQ(XML_ERROR_NO_ELEMENTS, r.error);
    EXPECT_EQ(0, r.nLine);
    EXPECT_EQ(0, r.nColumn);
}

TEST(XMLParser, Entities) {
    // A null text marks a case that must fail. The whole tree is then expected to be empty, not
    // just the text with the bad reference.
    struct Case {
        const char* name;
        const char* xml;
        XMLError error;
        const char* text;
    };
    // A numeric reference stands for one byte, whatever the encoding: "&#x41;" is 4 * 16 + 1 = 65,
    // the letter A, and "&#xE9;" gives the single byte E9 instead of the two bytes UTF-8 would
    // use. So 255 is the largest value and 256 the first one refused. The case with many digits
    // does not fit in 32 bits, so a sum that wrapped round could pass for a small code.
    const Case cases[] = {
        {"capital entity", "<a>x&AMP;y</a>", XML_ERROR_NONE, "x&y"},
        {"all five", "<a>&lt;&gt;&quot;&apos;&amp;</a>", XML_ERROR_NONE, "<>\"'&"},
        {"hexadecimal", "<a>&#x41;</a>", XML_ERROR_NONE, "A"},
        {"decimal", "<a>&#65;</a>", XML_ERROR_NONE, "A"},
        {"byte reference", "<a>&#xE9;</a>", XML_ERROR_NONE, "\xE9"},
        {"above 255", "<a>&#256;</a>", XML_ERROR_CHARACTER_CODE_ABOVE_255, nullptr},
        {"many digits above 255", "<a>&#00000000000000999999999999;</a>",
         XML_ERROR_CHARACTER_CODE_ABOVE_255, nullptr},
        // A NUL byte cannot stand in a text: it would end the text there and lose what follows.
        {"reference to NUL", "<a>&#0;x</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY, nullptr},
        {"hexadecimal reference to NUL", "<a>x&#x00;;</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY,
         nullptr},
        {"digits ending in a letter", "<a>&#12a;</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY,
         nullptr},
        {"unknown name", "<a>&foo;</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY, nullptr},
        {"reference without its semicolon", "<a>&#65</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY,
         nullptr},
        {"reference without digits", "<a>&#;x</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY, nullptr},
        {"entity cut by the end of the text", "<a>&am</a>", XML_ERROR_UNKNOWN_CHARACTER_ENTITY,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLResults r;
        XMLNode x = XMLNode::parseString(c.xml, nullptr, &r);
        EXPECT_EQ(c.error, r.error);
        if (c.text) {
            EXPECT_STREQ(c.text, x.getText(0));
        } else {
            EXPECT_TRUE(x.isEmpty());
        }
    }
    XMLResults r;
    // Attribute values go through the same decoding as texts: "&#x26;" is 2 * 16 + 6 = 38, the
    // ampersand, and it isn't taken as the start of another entity.
    XMLNode a = XMLNode::parseString("<a v='&lt;&#x26;'/>", nullptr, &r);
    EXPECT_STREQ("<&", a.getAttribute("v"));
}

TEST(XMLParser, CommentsInTheMiddleOfText) {
    // The options set below stay in force for later parses, so the guard has to exist before the
    // first change and live until the test ends.
    xmltest::OptionsGuard guard;
    const char* xml = "<a>  x <!-- c --> y  </a>";
    XMLResults r;
    // With the comment dropped, the texts on both sides become one. Each piece is trimmed before
    // they are joined, so "  x " and " y  " give "xy" without a blank.
    EXPECT_EQ("node \"a\"\n text \"xy\"\n", dump(XMLNode::parseString(xml, nullptr, &r)));
    // A last argument of 0 keeps comments. The comment then becomes a clear node of its own and
    // separates the two texts.
    XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_UTF8, 1, 1, 0);
    EXPECT_EQ("node \"a\"\n text \"x\"\n clear \"<!--\"\" c \"\"-->\"\n text \"y\"\n",
              dump(XMLNode::parseString(xml, nullptr, &r)));
    // A CDATA section between texts is never dropped.
    XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_UTF8, 1, 1, 1);
    EXPECT_EQ("node \"a\"\n text \"x\"\n clear \"<![CDATA[\"\"c\"\"]]>\"\n text \"y\"\n",
              dump(XMLNode::parseString("<a>x<![CDATA[c]]>y</a>", nullptr, &r)));
}

TEST(XMLParser, ClearSections) {
    struct Case {
        const char* name;
        const char* xml;
        const char* tree;
    };
    // dump shows a clear section as three quoted strings: opener, content, closer. The closer of a
    // DOCTYPE depends on its content: once a "[" is seen, the ">" that ends the ENTITY line no
    // longer counts and only "]>" does. A DOCTYPE beside the root element also means that the
    // nameless top node is returned, with the element as its child.
    const Case cases[] = {
        {"CDATA keeps markup verbatim", "<a><![CDATA[a<b]]></a>",
         "node \"a\"\n clear \"<![CDATA[\"\"a<b\"\"]]>\"\n"},
        {"DOCTYPE without subset ends at >", "<!DOCTYPE r SYSTEM \"x\"><r/>",
         "node none\n clear \"<!DOCTYPE\"\" r SYSTEM \"x\"\"\">\"\n  node \"r\"\n"},
        {"DOCTYPE with subset ends at ]>", "<!DOCTYPE r [<!ENTITY e \"v\">]><r/>",
         "node none\n clear \"<!DOCTYPE\"\" r [<!ENTITY e \"v\">\"\"]>\"\n  node \"r\"\n"},
        {"PRE block", "<a><PRE> <b> </PRE></a>", "node \"a\"\n clear \"<PRE>\"\" <b> \"\"</PRE>\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLResults r;
        EXPECT_EQ(c.tree, dump(XMLNode::parseString(c.xml, nullptr, &r)));
        EXPECT_EQ(XML_ERROR_NONE, r.error);
    }
}

TEST(XMLParser, TruncatedMultibyteCharacterAtTheEndIsNotOverRead) {
    // Exact-size heap buffers: ASan reports any read past the terminating NUL.
    const char* texts[] = {"<a>\xF0", "<a x=\"\xE0", "<a>\xC3", "<\xE0", "<a><!--\xF4",
                           "<a>&#\xF0"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        // The count includes the NUL and nothing more. A larger buffer, or parsing the literal
        // directly, could hide an over-read.
        std::size_t n = std::strlen(t) + 1;
        char* buf = static_cast<char*>(std::malloc(n));
        std::memcpy(buf, t, n);
        XMLResults r;
        // The results are ignored on purpose, as the test is about memory access alone. The second
        // call covers the search for a requested tag with the same bytes.
        XMLNode::parseString(buf, nullptr, &r);
        XMLNode::parseString(buf, "a", &r);
        std::free(buf);
    }
}

TEST(XMLParser, DeepNestingStopsWithAnErrorInsteadOfExhaustingTheStack) {
    // 100000 open elements with no end tag. The parser has to give up by counting levels, and the
    // part already read is discarded with the error.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    XMLResults r;
    EXPECT_TRUE(XMLNode::parseString(deep.c_str(), nullptr, &r).isEmpty());
    EXPECT_EQ(XML_ERROR_NESTED_TOO_DEEPLY, r.error);
    EXPECT_STREQ("Error: Elements nested too deeply", XMLNode::getError(r.error));

    std::string ok;
    // The limit itself is still allowed: exactly XML_MAX_DEPTH levels parse, and the warning comes
    // only from the missing end tags. Together with the case above this pins the limit as
    // inclusive.
    for (int i = 0; i < XML_MAX_DEPTH; ++i)
        ok += "<a>";
    XMLNode x = XMLNode::parseString(ok.c_str(), nullptr, &r);
    EXPECT_EQ(XML_WARNING_UNMATCHED_END_TAG, r.error);
    EXPECT_FALSE(x.isEmpty());
}

TEST(XMLParser, EncodingSelectsHowBytesAreStepped) {
    // In Shift-JIS 0x83 starts a two-byte character, so its second byte "<" is no markup.
    XMLResults r;
    // The byte 83 and the "<" behind it are taken as one character, so the end tag starts at the
    // second "<" and the text has two bytes.
    XMLNode sjis = XMLNode::parseString("<a>\x83<</a>", nullptr, &r, XMLNode::CHAR_ENCODING_SHIFT_JIS);
    EXPECT_EQ(XML_ERROR_NONE, r.error);
    EXPECT_STREQ("\x83<", sjis.getText(0));
    // Here 83 is a character by itself, so the same "<" opens the element b.
    XMLNode legacy = XMLNode::parseString("<a>\x83<b/></a>", nullptr, &r, XMLNode::CHAR_ENCODING_LEGACY);
    EXPECT_EQ(XML_ERROR_NONE, r.error);
    EXPECT_EQ(1, legacy.nChildNode());
    // The encoding given to parseString holds for that call only; the global one must be unchanged
    // after both parses.
    EXPECT_EQ(XMLNode::CHAR_ENCODING_UTF8, XMLNode::getGlobalCharEncoding());
}

TEST(XMLParser, Files) {
    xmltest::TempDir dir;
    XMLResults r{XML_ERROR_NONE, -1, -1};

    EXPECT_TRUE(XMLNode::parseFile(dir.file("missing.xml").c_str(), nullptr, &r).isEmpty());
    EXPECT_EQ(XML_ERROR_FILE_NOT_FOUND, r.error);
    EXPECT_EQ(0, r.nLine);

    // An empty file has its own code, so callers can tell it from a file that is missing.
    xmltest::writeBytes(dir.file("empty.xml"), "");
    EXPECT_TRUE(XMLNode::parseFile(dir.file("empty.xml").c_str(), nullptr, &r).isEmpty());
    EXPECT_EQ(XML_ERROR_EMPTY, r.error);

    // The mark must be gone before parsing. Left in place, its three bytes would be content in
    // front of the declaration, and R could no longer be counted on to be found beneath it.
    xmltest::writeBytes(dir.file("bom.xml"), "\xEF\xBB\xBF<?xml version=\"1.0\"?><R>t</R>");
    XMLNode bom = XMLNode::parseFile(dir.file("bom.xml").c_str(), "R", &r);
    EXPECT_EQ(XML_ERROR_NONE, r.error);
    EXPECT_EQ("node \"R\"\n text \"t\"\n", dump(bom));

    // A file of the platform's wide characters (4 bytes on Linux) is converted first.
    xmltest::writeBytes(dir.file("wide.xml"), wide("<w a='1'/>"));
    XMLNode w = XMLNode::parseFile(dir.file("wide.xml").c_str(), nullptr, &r);
    EXPECT_EQ(XML_ERROR_NONE, r.error);
    EXPECT_EQ("node \"w\"\n @\"a\"=\"1\"\n", dump(w));

    // Wide-looking data whose length is no multiple of the wide character: no over-read.
    xmltest::writeBytes(dir.file("odd.xml"), std::string("<\0\0\0a\0", 6));
    XMLNode::parseFile(dir.file("odd.xml").c_str(), nullptr, &r);
    EXPECT_NE(XML_ERROR_FILE_NOT_FOUND, r.error);
}

TEST(XMLParser, GuessCharEncoding) {
    xmltest::OptionsGuard guard;
    struct Case {
        const char* name;
        // A std::string rather than a pointer, because the wide sample contains NUL bytes and its
        // length has to be kept.
        std::string bytes;
        XMLNode::XMLCharEncoding expected;
    };
    // These 38 bytes lift each sample they are added to above the limit of 24, below which no
    // guess is made.
    const std::string pad = "<r>0123456789012345678901234567890</r>";
    std::string cjk = "<r>";
    for (int i = 0; i < 100; ++i)
        cjk += "\xE4\xB8\xAD\xE6\x96\x87";
    cjk += "</r>";
    // The declaration and the bytes are weighed together. A declared utf-8 that the bytes
    // contradict gives UNKNOWN, and a declaration without "=" is ignored, which leaves the byte
    // check to decide. Names match in either letter case and with blanks around them. The GBK
    // sample has 22 bytes, so its declaration isn't used. The wide sample has 7 * 4 = 28 bytes, so
    // its UNKNOWN doesn't come from the length rule.
    const std::vector<Case> cases = {
        {"24 bytes or less", "<?xml encoding='GBK'?>", XMLNode::CHAR_ENCODING_UNKNOWN},
        {"byte-order mark", "\xEF\xBB\xBF" + pad, XMLNode::CHAR_ENCODING_UTF8},
        {"plain UTF-8", "<r>\xC3\xA9</r>" + pad, XMLNode::CHAR_ENCODING_UTF8},
        {"invalid UTF-8", "<r>\xE9t\xE9</r>" + pad, XMLNode::CHAR_ENCODING_LEGACY},
        {"declared utf-8 but invalid", "<?xml encoding=\"utf-8\"?><r>\xE9t</r>" + pad,
         XMLNode::CHAR_ENCODING_UNKNOWN},
        {"declared UTF8", "<?xml encoding = ' UTF8'?>" + pad, XMLNode::CHAR_ENCODING_UTF8},
        {"declared Shift-JIS", "<?xml encoding=\"Shift-JIS\"?>" + pad,
         XMLNode::CHAR_ENCODING_SHIFT_JIS},
        {"declared sjis", "<?xml encoding=\"sjis\"?>" + pad, XMLNode::CHAR_ENCODING_SHIFT_JIS},
        {"declared gb2312", "<?xml encoding=\"gb2312\"?>" + pad, XMLNode::CHAR_ENCODING_GB2312},
        {"declared big5", "<?xml encoding=\"BIG5\"?>" + pad, XMLNode::CHAR_ENCODING_BIG5},
        {"declared gbk", "<?xml encoding=\"gbk\"?>" + pad, XMLNode::CHAR_ENCODING_GBK},
        {"declared other", "<?xml encoding=\"ISO-8859-1\"?>" + pad, XMLNode::CHAR_ENCODING_LEGACY},
        {"encoding without =", "<?xml encoding \"GBK\"?>" + pad, XMLNode::CHAR_ENCODING_UTF8},
        {"wide text", wide("<root/>"), XMLNode::CHAR_ENCODING_UNKNOWN},
        // Units of bytes with the top bit set are no small wide characters.
        {"UTF-8 full of three-byte characters", cjk, XMLNode::CHAR_ENCODING_UTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is passed because the data may hold NUL bytes. The last argument of 1 lets the
        // declaration take part in the guess.
        EXPECT_EQ(c.expected,
                  XMLNode::guessCharEncoding(c.bytes.data(), static_cast<int>(c.bytes.size()), 1));
    }
    // Without the flag only the byte check counts.
    std::string declared = "<?xml encoding=\"gbk\"?>" + pad;
    EXPECT_EQ(XMLNode::CHAR_ENCODING_UTF8,
              XMLNode::guessCharEncoding(declared.data(), static_cast<int>(declared.size()), 0));
}

}  // namespace
