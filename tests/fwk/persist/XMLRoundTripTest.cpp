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

// The pieces are meant to be joined: "]]" followed by ">" forms a section end, and a lone lead
// byte such as E0 may come right before markup. Among the invalid sequences are an overlong form
// (E0 80 80), a surrogate (ED A0 80) and a value above U+10FFFF (F4 90 80 80). None may contain a
// NUL, since the strings are handed on through c_str().
const std::vector<std::string> PIECES = {
    "<", ">", "&", "\"", "'", " ", "\t", "\n", "\r", "=", "/", "?", "!", "-", "]]", "]]>",
    "<!--", "-->", "<![CDATA[", "&amp;", "&#65;", "&#xZZ;", "a", "Z", "0", "\xC3\xA9",
    "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE0", "\xF0", "\xC3", "\x80", "\xBF", "\xC0", "\xFF",
    "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x80\x80", "\x83", "\x81\x40", "\x81<", "\xA1\xA1",
    "\x01", "\x1F", "\x7F", "/>", "</a>", "<?", "?>"};

std::string awkward(std::mt19937& rng, bool allowEmpty) {
    // Gives 0 to 9 pieces, or 1 to 10 when the result must not be empty. No piece is empty, so one
    // piece is enough to guarantee that.
    int n = static_cast<int>(rng() % 10) + (allowEmpty ? 0 : 1);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += PIECES[rng() % PIECES.size()];
    return s;
}

std::string clearValue(std::mt19937& rng) {
    std::string s;
    // A "]]>" would end the section early, as its content can't be escaped. The joined string is
    // tested, not the pieces, because "]]" and ">" can meet. Dropping the whole string and drawing
    // again is simpler than repairing it.
    do {
        s = awkward(rng, true);
    } while (s.find("]]>") != std::string::npos);
    return s;
}

XMLNode randomTree(std::mt19937& rng) {
    XMLNode root = XMLNode::createXMLTopNode("Root");
    for (int i = 0; i < 40; ++i) {
        // e refers to the node inside root, so what is added through it becomes part of the tree
        // that is returned.
        XMLNode e = root.addChild("E");
        e.addAttribute("a", awkward(rng, true).c_str());
        if (rng() % 2)
            e.addAttribute("b", awkward(rng, true).c_str());
        // Two texts never follow each other directly: a child or a clear section always stands
        // between them. Written side by side they would read back as a single text and the dumps
        // would differ.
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
            // The start offset is 0 to 3 in a string of four characters, so between one and four
            // whitespace characters remain and the text is never empty.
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
        // The lead byte fixes the length. Zero marks bytes that can't start a character:
        // continuation bytes, C0 and C1, which could only start overlong forms, and everything
        // from F5 up.
        int n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                                     : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // Has to come before the reads below, which rely on all n bytes being inside the string.
        if (n == 0 || i + n > s.size())
            return false;
        unsigned char c1 = n > 1 ? static_cast<unsigned char>(s[i + 1]) : 0x80;
        // Four lead bytes restrict their second byte further: E0 and F0 to keep out overlong
        // forms, ED to keep out surrogates, F4 to stay within U+10FFFF. For example E0 80 80 has
        // the right shape but fails here, as 80 is below A0.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 > 0x8F))
            return false;
        // Continuation bytes have 10 as their top two bits.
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
    // Relies on an opener being followed by its "]]>". In "x<![CDATA[c]]>y" the opener is at 1 and
    // the closer at 11, so 11 + 3 - 1 = 13 characters go and "xy" is left. An opener inside a
    // section goes with it, because the search takes the first one.
    while ((b = s.find("<![CDATA[")) != std::string::npos)
        s.erase(b, s.find("]]>", b) + 3 - b);
    return s;
}

// A new encoding needs an entry here, or the round trip won't cover it.
const XMLNode::XMLCharEncoding ENCODINGS[] = {
    XMLNode::CHAR_ENCODING_UTF8,   XMLNode::CHAR_ENCODING_LEGACY, XMLNode::CHAR_ENCODING_SHIFT_JIS,
    XMLNode::CHAR_ENCODING_GB2312, XMLNode::CHAR_ENCODING_BIG5,   XMLNode::CHAR_ENCODING_GBK};

TEST(XMLRoundTrip, AwkwardTextsSurviveWriteAndParse) {
    xmltest::TempDir dir;
    // The fixed seed makes a failure repeatable from the round number in the trace. All rounds
    // draw from one generator, so an extra draw or a changed piece list alters the trees that
    // follow.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 25; ++round) {
        XMLNode tree = randomTree(rng);
        // Taken once, before any writing. All encodings and both formats have to lead back to this
        // one dump, and a write that changed the tree would show up as well.
        std::string expected = dump(tree);
        for (XMLNode::XMLCharEncoding enc : ENCODINGS) {
            for (int format : {0, 1}) {
                SCOPED_TRACE("round " + std::to_string(round) + " encoding " +
                             std::to_string(enc) + " format " + std::to_string(format));
                std::string text = xmltest::toText(tree, format, enc);
                XMLResults r;
                // The text carries no declaration here, so the parser must be told the encoding it
                // was written in.
                XMLNode back = XMLNode::parseString(text.c_str(), nullptr, &r, enc);
                ASSERT_EQ(XML_ERROR_NONE, r.error) << XMLNode::getError(r.error) << "\n" << text;
                ASSERT_EQ(expected, dump(back)) << text;
                if (enc == XMLNode::CHAR_ENCODING_UTF8) {
                    // Clear sections are cut out first because they may hold arbitrary bytes that
                    // can't be replaced by references. Everything else must have had its invalid
                    // bytes turned into references.
                    EXPECT_TRUE(validUtf8(withoutClears(text))) << "declared utf-8 must be UTF-8";
                }
            }
            SCOPED_TRACE("file, encoding " + std::to_string(enc));
            std::string path = dir.file("rt.xml");
            ASSERT_EQ(XML_ERROR_NONE, tree.writeToFile(path.c_str(), nullptr, 1, enc));
            XMLResults r;
            // A written file starts with a declaration, which would be the top node of a plain
            // parse. Asking for "Root" gives the node that expected was dumped from.
            XMLNode back = XMLNode::parseFile(path.c_str(), "Root", &r, enc);
            ASSERT_EQ(XML_ERROR_NONE, r.error);
            ASSERT_EQ(expected, dump(back));
            // Reading the file the way documents are loaded (encoding guessed) gives the same.
            XMLNode::XMLCharEncoding used = XMLNode::CHAR_ENCODING_UNKNOWN;
            XMLNode guessed = XMLNode::openFileHelper(path.c_str(), "Root", &used);
            // For the other encodings only the tree has to match; which encoding was guessed for
            // them isn't checked.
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
    // F0 announces four bytes and would take the quote and the "<" with it, so the value would run
    // on past its end.
    root.addChild("B").addAttribute("v", "\xF0\"<");
    std::string text = xmltest::toText(root, 1, XMLNode::CHAR_ENCODING_UTF8);
    // The stray bytes become hexadecimal references, which the parser turns back into exactly one
    // byte each. That is how a byte that is not valid UTF-8 survives in a UTF-8 text.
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
    // Only whitespace at the ends is written as references; the blanks between words stay plain.
    // The line breaks and tabs added by formatting are plain too, so the parser can trim them
    // without touching the text's own. A text of one blank is all end and becomes a reference
    // entirely.
    EXPECT_EQ("<R>\n\t&#x20;&#x20;two blanks, a tab&#x09;\n\t<S>&#x20;</S>\n</R>\n", text);
    XMLResults r;
    EXPECT_EQ(dump(root), dump(XMLNode::parseString(text.c_str(), nullptr, &r)));
}

// Parse, write, parse and write again: the second tree equals the first and the second text
// equals the first (the writer's output is a fixed point).
void expectExactRoundTrip(const XMLNode& tree, XMLNode::XMLCharEncoding enc) {
    // Both formats are needed because formatted output adds whitespace that must not turn into
    // content.
    for (int format : {0, 1}) {
        SCOPED_TRACE("format " + std::to_string(format));
        std::string first = xmltest::toText(tree, format, enc);
        XMLResults r;
        XMLNode back = XMLNode::parseString(first.c_str(), nullptr, &r, enc);
        // ASSERT leaves only this helper, not the calling test, and a failure in the compact
        // format skips the formatted one.
        ASSERT_EQ(XML_ERROR_NONE, r.error) << XMLNode::getError(r.error) << "\n" << first;
        EXPECT_EQ(dump(tree), dump(back)) << first;
        // Goes beyond the dump comparison: the text must also be the same byte for byte.
        EXPECT_EQ(first, xmltest::toText(back, format, enc));
    }
}

TEST(XMLRoundTrip, ProcessingInstructionsEndAtTheirQuestionMark) {
    struct Case {
        const char* name;
        const char* xml;
        const char* tree;     // dump of the parse
        const char* written;  // compact text of that tree
    };
    const Case cases[] = {
        {"nested, no data", "<a><?pi?><b/></a>",
         "node \"a\"\n  node \"pi\" decl\n  node \"b\"\n", "<a><?pi?><b/></a>"},
        {"nested, unquoted value", "<a><?pi x=1?><b/></a>",
         "node \"a\"\n  node \"pi\" decl\n   @\"x\"=\"1\"\n  node \"b\"\n",
         "<a><?pi x=\"1\"?><b/></a>"},
        {"nested, blank before the end", "<a><?pi ?><b/></a>",
         "node \"a\"\n  node \"pi\" decl\n  node \"b\"\n", "<a><?pi?><b/></a>"},
        {"at the top, no data: holds what follows as the declaration does", "<?pi?><r/>",
         "node \"pi\" decl\n  node \"r\"\n", "<?pi?><r/>"},
        {"a name that ends in a question mark keeps it", "<a><?q?" "?><b/></a>",
         "node \"a\"\n  node \"q?\" decl\n  node \"b\"\n", "<a><?q?" "?><b/></a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLResults r;
        XMLNode x = XMLNode::parseString(c.xml, nullptr, &r);
        ASSERT_EQ(XML_ERROR_NONE, r.error) << XMLNode::getError(r.error);
        EXPECT_EQ(c.tree, dump(x));
        EXPECT_EQ(c.written, xmltest::toText(x, 0));
        expectExactRoundTrip(x, XMLNode::CHAR_ENCODING_UTF8);
    }

    // An instruction closed by ">" alone holds what follows until its parent ends; written, it
    // is closed by "?>" and its content becomes its siblings, at the depth they are written at.
    XMLResults r;
    // Without the "?" the text and b become content of pi, and "</r>" has to close two nodes,
    // hence the warning.
    XMLNode open = XMLNode::parseString("<r><?pi x=\"1\">text<b/></r>", nullptr, &r);
    ASSERT_EQ(XML_WARNING_UNMATCHED_END_TAG, r.error) << "</r> ends the instruction too";
    std::string first = xmltest::toText(open, 1);
    EXPECT_EQ("<r>\n\t<?pi x=\"1\"?>\n\ttext\n\t<b/>\n</r>\n", first);
    // Only the texts are compared. The second tree has text and b beside pi instead of inside it,
    // so expectExactRoundTrip would fail on this tree.
    EXPECT_EQ(first, xmltest::toText(XMLNode::parseString(first.c_str(), nullptr, &r), 1));

    // Built through the interface: instructions without data, one named with a "?", each
    // followed by a sibling that must stay a sibling.
    XMLNode root = XMLNode::createXMLTopNode("R");
    // The second argument of 1 makes the node an instruction. If its end were lost in writing, E
    // would be read back as a child of pi and the dumps would differ.
    root.addChild("pi", 1);
    root.addChild("E").addText("after pi");
    root.addChild("q?", 1);
    root.addChild("F");
    expectExactRoundTrip(root, XMLNode::CHAR_ENCODING_UTF8);
}

TEST(XMLRoundTrip, InstructionsCutShortOrWithoutNameAreErrors) {
    struct Case {
        const char* name;
        const char* xml;
        XMLError error;
    };
    // Elements left open give a warning and keep their tree, but an instruction cut off before its
    // end is an error that discards everything, even the complete "<a/>" in front of it.
    const Case cases[] = {
        {"name at the end", "<?x", XML_ERROR_UNEXPECTED_TOKEN},
        {"after an element", "<a/><?x", XML_ERROR_UNEXPECTED_TOKEN},
        {"nested", "<a><?x y=\"1\"", XML_ERROR_UNEXPECTED_TOKEN},
        {"declaration without its end", "<?xml version=\"1.0\"", XML_ERROR_UNEXPECTED_TOKEN},
        {"no name", "<a><?" "?></a>", XML_ERROR_MISSING_TAG_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLResults r;
        XMLNode x = XMLNode::parseString(c.xml, nullptr, &r);
        EXPECT_EQ(c.error, r.error) << XMLNode::getError(r.error);
        EXPECT_TRUE(x.isEmpty());
    }
}

TEST(XMLRoundTrip, NamesAreWrittenAsStoredAndOnlyThoseThatReadBackPromiseAFixedPoint) {
    // The parser stores the names its scanner reads, the writer writes them as stored: a name that
    // reads otherwise where the writer puts it does not come back, and only a tree whose names come
    // back is promised a fixed point.
    struct Case {
        const char* name;
        std::string xml;
        XMLError error;
        const char* written;  // compact
        // False where the name is read as something else once it is written. Such a tree still has
        // a defined output, but reading that output doesn't restore it.
        bool readsBack;
    };
    // In "<a / >" the blank makes "/" an attribute. Written as "<a />" it closes the element, and
    // x ends up outside. Likewise an element named "?a" becomes the start of an instruction, and
    // "<PRE>" the opener of a clear section. With an attribute the tag no longer matches "<PRE>"
    // exactly, so that name survives.
    const Case cases[] = {
        // What the fuzz target found (the bytes after its control byte, which picks UTF-8): the
        // attribute "/" without value, written before ">", reads back as "/>".
        {"attribute / before the end of the start tag", std::string("<!/ / ><\xf0"), XML_WARNING_UNMATCHED_END_TAG,
         "<!/ /><\xf0/></!/>", false},
        {"attribute / before the text", "<a / >x</a>", XML_ERROR_NONE, "<a />x</a>", false},
        {"element name ending in /", "<a/ >x</a/ >", XML_ERROR_NONE, "<a/>x</a/>", false},
        {"blank before a question mark", "<r>< ?a/></r>", XML_ERROR_NONE, "<r><?a/></r>", false},
        {"blank before a slash", "<r>< /a></r>", XML_WARNING_UNMATCHED_END_TAG, "<r></a/></r>", false},
        {"blank before a comment's opener", "<r>< !--c--></r>", XML_WARNING_UNMATCHED_END_TAG, "<r><!--c--/></r>",
         false},
        {"named like the <PRE> opener, with content and no attribute", "<r><PRE >x</PRE></r>", XML_ERROR_NONE,
         "<r><PRE>x</PRE></r>", false},
        {"named like the <PRE> opener, with an attribute", "<r><PRE a=\"1\">y</PRE></r>", XML_ERROR_NONE,
         "<r><PRE a=\"1\">y</PRE></r>", true},
        {"blank before a plain name", "<r>< a/></r>", XML_ERROR_NONE, "<r><a/></r>", true},
        {"attribute ending in / before another", "<r a/ b=\"1\"/>", XML_ERROR_NONE, "<r a/ b=\"1\"/>", true},
        {"bare attributes and an instruction", "<r><a b c=\"1\"/><?pi x=\"2\"?></r>", XML_ERROR_NONE,
         "<r><a b c=\"1\"/><?pi x=\"2\"?></r>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMLResults r;
        XMLNode x = XMLNode::parseString(c.xml.c_str(), nullptr, &r, XMLNode::CHAR_ENCODING_UTF8);
        // Must be checked before the loop, where r is overwritten by each parse of the written
        // text.
        ASSERT_EQ(c.error, r.error) << XMLNode::getError(r.error);
        EXPECT_EQ(c.written, xmltest::toText(x, 0, XMLNode::CHAR_ENCODING_UTF8));
        for (int format : {0, 1}) {
            SCOPED_TRACE("format " + std::to_string(format));
            std::string const text = xmltest::toText(x, format, XMLNode::CHAR_ENCODING_UTF8);
            XMLNode back = XMLNode::parseString(text.c_str(), nullptr, &r, XMLNode::CHAR_ENCODING_UTF8);
            EXPECT_EQ(c.readsBack, xmltest::namesReadBack(x, back)) << text;
            // Expected to be empty for both kinds of case: names that don't read back are no break
            // of the promise, since none is made for them.
            EXPECT_EQ("", xmltest::fixedPointBreak(x, format, XMLNode::CHAR_ENCODING_UTF8));
            if (c.readsBack) {
                EXPECT_EQ(XML_ERROR_NONE, r.error) << text;
                EXPECT_EQ(text, xmltest::toText(back, format, XMLNode::CHAR_ENCODING_UTF8));
            }
        }
    }
}

bool allAscii(const std::string& s) {
    // The cast matters where char is signed: E9 would be negative there and would never compare as
    // 80 or above.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

TEST(XMLRoundTrip, AsciiDeclaredTextsStayAscii) {
    const std::string pad(40, ' ');
    for (const char* name : {"ASCII", "us-ascii"}) {
        SCOPED_TRACE(name);
        // Both references stand for bytes above 7F, one hexadecimal in an attribute and one
        // decimal in a text, so the parsed tree holds raw bytes that the ASCII declaration forbids
        // in the output.
        std::string file = std::string("<?xml version=\"1.0\" encoding=\"") + name +
                           "\"?>\n<doc a=\"&#xE9;\">x&#160;y</doc>\n" + pad;
        XMLNode::XMLCharEncoding guessed =
            XMLNode::guessCharEncoding(file.data(), static_cast<int>(file.size()), 1);
        EXPECT_EQ(XMLNode::CHAR_ENCODING_UTF8, guessed) << "ASCII is read as UTF-8";
        XMLResults r;
        XMLNode x = XMLNode::parseString(file.c_str(), nullptr, &r, guessed);
        ASSERT_EQ(XML_ERROR_NONE, r.error);
        EXPECT_STREQ("x\xA0y", x.getChildNode("doc").getText(0));
        std::string written = xmltest::toText(x, 1, guessed);
        // The output isn't the input: the decimal 160 comes back as A0 in hexadecimal (10 * 16),
        // and the padding blanks at the end are gone.
        EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"") + name +
                      "\"?>\n<doc a=\"&#xE9;\">x&#xA0;y</doc>\n",
                  written);
        expectExactRoundTrip(x, guessed);
        // Written in a single-byte encoding the declaration still rules.
        EXPECT_TRUE(allAscii(xmltest::toText(x, 1, XMLNode::CHAR_ENCODING_LEGACY)));
    }

    // Well-formed UTF-8 built through the interface under an ASCII declaration: references.
    XMLNode top = XMLNode::createXMLTopNode("xml", 1);
    // The blanks and capitals check how loosely the declared name is matched; the value itself is
    // written back unchanged.
    top.addAttribute("encoding", " US-ASCII ");
    top.addChild("doc").addText("caf\xC3\xA9");
    std::string text = xmltest::toText(top, 0, XMLNode::CHAR_ENCODING_UTF8);
    // One reference for each byte, not one for the character: "&#xE9;" would read back as the
    // single byte E9 and lose the UTF-8 form of the text.
    EXPECT_EQ("<?xml encoding=\" US-ASCII \"?><doc>caf&#xC3;&#xA9;</doc>", text);
    expectExactRoundTrip(top, XMLNode::CHAR_ENCODING_UTF8);

    // A file write that declares ASCII in its own declaration line escapes as well.
    XMLNode plain = XMLNode::createXMLTopNode("doc");
    plain.addText("caf\xE9");
    int length = 0;
    // The caller owns the returned text and must release it with freeXMLString. The length
    // excludes the terminating NUL, as the comparison below shows.
    XMLSTR fileText = plain.createXMLFileString("US-ASCII", 0, &length,
                                                XMLNode::CHAR_ENCODING_LEGACY);
    ASSERT_NE(nullptr, fileText);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<doc>caf&#xE9;</doc>",
              std::string(fileText, static_cast<std::size_t>(length)));
    freeXMLString(fileText);
    // Other declarations keep the encoding's own bytes.
    fileText = plain.createXMLFileString(nullptr, 0, &length, XMLNode::CHAR_ENCODING_LEGACY);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<doc>caf\xE9</doc>",
              std::string(fileText, static_cast<std::size_t>(length)));
    freeXMLString(fileText);
}

}  // namespace
