// Writer: text form (indentation, single-line rule, escaping), files with declaration and
// byte-order mark, write failures.

#include "XMLTestUtil.h"
#include "fwk/persist/xmlParser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using xmltest::toText;

namespace {

// Writes each tree twice through toText, indented (format 1) and compact (format 0), and compares
// whole strings, so a stray tab or newline in either form fails the case.
TEST(XMLWriter, TextForm) {
    struct Case {
        const char* name;
        XMLNode node;
        const char* formatted;
        const char* compact;
    };
    XMLNode empty = XMLNode::createXMLTopNode("a");
    empty.addAttribute("x", "1");
    // A null value writes the bare name, y, with no equals sign; the attribute with an empty name
    // below is not written at all.
    empty.addAttribute("y", nullptr);
    empty.addAttribute("", "dropped");

    XMLNode oneText = XMLNode::createXMLTopNode("a");
    oneText.addAttribute("k", "v");
    oneText.addText("text");

    // With a child beside it, the text loses its place on the tag's line: each content item gets
    // its own line, one tab deeper than the element.
    XMLNode mixed = XMLNode::createXMLTopNode("a");
    mixed.addText("text");
    mixed.addChild("b");

    XMLNode example = XMLNode::createXMLTopNode("e");
    // The returned node shares its data with the tree, so what is added to c afterwards shows up
    // when example is written.
    XMLNode c = example.addChild("c");
    c.addAttribute("a", "1");
    c.addText("t");

    // The same special characters stand in a name, a value, a text and a clear: the value and the
    // text get entities, while the names and the clear's content go out unchanged.
    XMLNode special = XMLNode::createXMLTopNode("n&<");
    special.addAttribute("at&", "&<>\"'");
    special.addText("x&<>\"'y");
    special.addClear("a<&>b", "<![CDATA[", "]]>");

    // The empty text writes nothing, yet the element still counts as having content: it comes out
    // as an open and a close tag, not as <a/>.
    XMLNode emptyText = XMLNode::createXMLTopNode("a");
    emptyText.addText("");

    XMLNode deep = XMLNode::createXMLTopNode("r");
    deep.addChild("s").addChild("t").addText("x");
    deep.getChildNode(0).addClear(" c ", "<!--", "-->");

    const Case cases[] = {
        {"empty element", empty, "<a x=\"1\" y/>\n", "<a x=\"1\" y/>"},
        {"single-line rule", oneText, "<a k=\"v\">text</a>\n", "<a k=\"v\">text</a>"},
        {"text beside a child", mixed, "<a>\n\ttext\n\t<b/>\n</a>\n", "<a>text<b/></a>"},
        {"nested example", example, "<e>\n\t<c a=\"1\">t</c>\n</e>\n", "<e><c a=\"1\">t</c></e>"},
        {"escaping of values and texts only", special,
         "<n&< at&=\"&amp;&lt;&gt;&quot;&apos;\">\n\tx&amp;&lt;&gt;&quot;&apos;y\n"
         "\t<![CDATA[a<&>b]]>\n</n&<>\n",
         "<n&< at&=\"&amp;&lt;&gt;&quot;&apos;\">x&amp;&lt;&gt;&quot;&apos;y<![CDATA[a<&>b]]>"
         "</n&<>"},
        {"empty text is left out", emptyText, "<a></a>\n", "<a></a>"},
        {"depth and clears", deep, "<r>\n\t<s>\n\t\t<t>x</t>\n\t\t<!-- c -->\n\t</s>\n</r>\n",
         "<r><s><t>x</t><!-- c --></s></r>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.formatted, toText(k.node, 1));
        EXPECT_EQ(k.compact, toText(k.node, 0));
    }
    // An empty node has no text form: createXMLString returns null, which toText shows as
    // "(none)".
    EXPECT_EQ("(none)", toText(XMLNode(), 1));
}

TEST(XMLWriter, WithoutDropWhiteSpaceOutputIsCompact) {
    xmltest::OptionsGuard guard;
    XMLNode x = XMLNode::createXMLTopNode("a");
    x.addChild("b").addText("t");
    // The tree is built before the option changes, so the flag acts when writing: format 1 is
    // asked for, and still no tab or newline appears.
    XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_UTF8, 1, 0, 1);
    EXPECT_EQ("<a><b>t</b></a>", toText(x, 1));
}

TEST(XMLWriter, EscapingTool) {
    ToXMLStringTool tool;
    EXPECT_STREQ("a&amp;b&lt;", tool.toXML("a&b<"));
    EXPECT_STREQ("", tool.toXML(nullptr));
    // 1 for a, 5 for &amp;, 1 for b and 4 for &lt; make 11; the terminator is not counted.
    EXPECT_EQ(11, ToXMLStringTool::lengthXMLString("a&b<"));
    // The caller provides the room: the two entities take 12 characters and a terminator, 13 of
    // the 32 bytes.
    char buf[32];
    EXPECT_STREQ("&quot;&apos;", ToXMLStringTool::toXMLUnSafe(buf, "\"'"));
    // A byte that starts no complete character is written as a numeric reference.
    EXPECT_STREQ("&#xE0;&lt;", tool.toXML("\xE0<"));
    tool.freeBuffer();
}

TEST(XMLWriter, DeclarationLineAndByteOrderMark) {
    xmltest::TempDir dir;
    XMLNode root = XMLNode::createXMLTopNode("R");
    root.addText("x");
    struct Case {
        const char* name;
        XMLNode::XMLCharEncoding encoding;
        const char* given;
        std::string expected;
    };
    const std::string body = "<R>x</R>\n";
    const Case cases[] = {
        {"UTF-8 names utf-8 whatever is given", XMLNode::CHAR_ENCODING_UTF8, "latin",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body},
        {"Shift-JIS", XMLNode::CHAR_ENCODING_SHIFT_JIS, "other",
         "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n" + body},
        {"legacy with a name", XMLNode::CHAR_ENCODING_LEGACY, "windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n" + body},
        {"GBK without a name", XMLNode::CHAR_ENCODING_GBK, nullptr,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body},
    };
    // Every case writes the same path, so a file must replace the one before it: the GBK
    // declaration is two characters shorter than the windows-1252 one, and leftover bytes would
    // show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("out.xml");
        EXPECT_EQ(XML_ERROR_NONE, root.writeToFile(path.c_str(), c.given, 1, c.encoding));
        EXPECT_EQ(c.expected, xmltest::readBytes(path));
    }
    // The process-wide encoding is the default.
    xmltest::OptionsGuard guard;
    XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_LEGACY, 1, 1, 1);
    std::string path = dir.file("default.xml");
    // Only the path is given: the legacy encoding set above brings the ISO-8859-1 name and no
    // byte-order mark, and the body is still indented.
    EXPECT_EQ(XML_ERROR_NONE, root.writeToFile(path.c_str()));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body, xmltest::readBytes(path));
}

TEST(XMLWriter, ParsedDocumentGetsNoSecondDeclaration) {
    xmltest::TempDir dir;
    XMLResults r;
    // The second shape puts a comment before the declaration, so the writer must find a
    // declaration that is not the first content. In both, the byte-order mark is still written.
    const char* shapes[] = {"<?xml version=\"1.0\"?><R/>", "<!--c--><?xml version=\"1.0\"?><R/>"};
    // The comment belongs to the unnamed top node and stands at its depth, like its children.
    const char* expected[] = {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<R/>\n",
                              "\xEF\xBB\xBF<!--c-->\n<?xml version=\"1.0\"?>\n<R/>\n"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(shapes[i]);
        XMLNode doc = XMLNode::parseString(shapes[i], nullptr, &r);
        std::string path = dir.file("p.xml");
        EXPECT_EQ(XML_ERROR_NONE, doc.writeToFile(path.c_str()));
        EXPECT_EQ(expected[i], xmltest::readBytes(path));
    }
    EXPECT_EQ(XML_ERROR_NONE, XMLNode().writeToFile(dir.file("none.xml").c_str()));
    // readBytes also gives "" for a file that cannot be opened, so this holds whether an empty
    // file or none was made.
    EXPECT_EQ("", xmltest::readBytes(dir.file("none.xml")));
}

TEST(XMLWriter, WriteFailures) {
    xmltest::TempDir dir;
    XMLNode root = XMLNode::createXMLTopNode("R");
    EXPECT_EQ(XML_ERROR_CANNOT_OPEN_WRITE_FILE,
              root.writeToFile(dir.file("no/such/dir/x.xml").c_str()));
    EXPECT_EQ(XML_ERROR_CANNOT_OPEN_WRITE_FILE, root.writeToFile(nullptr));

    // A write that fails part-way (file size limit in a child process) reports 16.
    for (int i = 0; i < 2000; ++i)
        root.addChild("Element").addText("some text to make the file large");
    std::string path = dir.file("limited.xml");
    // The size limit applies to a whole process and could not be raised again without privilege,
    // so a child takes it and the test's process keeps its own.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default this signal kills the process at the limit; ignored, the write returns an
        // error that writeToFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 2000 texts alone come to 64000 bytes, so the file opens normally and the limit of
        // 1000 is hit while writing.
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The result travels as the exit status, which keeps only the low 8 bits; 16 fits. _exit
        // skips destructors and exit handlers, so the child does not remove the parent's temporary
        // directory or run on into the remaining tests.
        _exit(static_cast<int>(root.writeToFile(path.c_str())));
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // The exit status means something only after a normal exit; a child killed by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(XML_ERROR_CANNOT_WRITE_FILE, WEXITSTATUS(status));
}

}  // namespace
