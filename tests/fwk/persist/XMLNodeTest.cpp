// Node tree: queries, content order upkeep, reference counting and release, editing, Base64.

#include "XMLTestUtil.h"
#include "fwk/persist/XMLInternal.h"
#include "fwk/persist/xmlParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using xmltest::dump;

namespace {

XMLNode parse(const char* xml) {
    XMLResults r;
    XMLNode x = XMLNode::parseString(xml, nullptr, &r);
    EXPECT_EQ(XML_ERROR_NONE, r.error) << xml;
    return x;
}

TEST(XMLNode, EmptyNodeAnswersNothing) {
    XMLNode e;
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(nullptr, e.getName());
    EXPECT_EQ(0, e.nElement());
    EXPECT_EQ(-1, e.positionOfText(0));
    EXPECT_EQ(-1, e.positionOfChildNode(XMLNode()));
    EXPECT_TRUE(e.getChildNode("a").isEmpty());
    EXPECT_EQ(nullptr, e.getAttribute("a"));
    EXPECT_EQ(XML_NODE_NULL, e.enumContents(0).etype);
    EXPECT_TRUE(e.addChild("x").isEmpty());
    EXPECT_EQ(nullptr, e.addText("t"));
    // _WOSD forms free what they are given when they cannot store it (LeakSanitizer checks).
    EXPECT_EQ(nullptr, e.addText_WOSD(strdup("owned")));
    EXPECT_EQ(nullptr, e.addAttribute_WOSD(strdup("n"), strdup("v")));
    EXPECT_TRUE(XMLNode::emptyXMLNode.isEmpty());
    EXPECT_STREQ("v2.41", XMLNode::getVersion());
    EXPECT_STREQ("Unknown", XMLNode::getError(static_cast<XMLError>(99)));
}

TEST(XMLNode, LookupsIgnoreCaseAndWalkInOrder) {
    XMLNode x = parse("<r a='1' B='2' a='3'><Kid n='x'/><kid n='y'/><other/><KID/></r>");
    EXPECT_EQ(3, x.nChildNode("kid"));
    EXPECT_STREQ("Kid", x.getChildNode("KID").getName());
    EXPECT_STREQ("KID", x.getChildNode("kid", -1).getName()) << "j < 0 gives the last";
    EXPECT_STREQ("kid", x.getChildNode("kid", 1).getName());
    EXPECT_TRUE(x.getChildNode("kid", 3).isEmpty());
    EXPECT_STREQ("2", x.getAttribute("b"));
    EXPECT_TRUE(x.isAttributeSet("A"));

    int i = 0;
    EXPECT_STREQ("1", x.getAttribute("A", &i));
    EXPECT_EQ(1, i);
    EXPECT_STREQ("3", x.getAttribute("a", &i));
    EXPECT_EQ(3, i);
    EXPECT_EQ(nullptr, x.getAttribute("a", &i));
    EXPECT_EQ(3, i) << "not found leaves the counter after the last one";
    EXPECT_STREQ("3", x.getAttribute("a", 1));

    int k = 0;
    EXPECT_STREQ("Kid", x.getChildNode("kid", &k).getName());
    EXPECT_EQ(1, k);
    EXPECT_STREQ("kid", x.getChildNode("kid", &k).getName());
    EXPECT_EQ(2, k);
    int w = 0;
    EXPECT_EQ("node \"kid\"\n @\"n\"=\"y\"\n",
              dump(x.getChildNodeWithAttribute("KID", "N", "Y", &w)));
    EXPECT_EQ(2, w);
    EXPECT_TRUE(x.getChildNodeWithAttribute("kid", "n", "z").isEmpty());

    EXPECT_EQ(3, x.positionOfChildNode("kid", 2));
    EXPECT_EQ(-1, x.positionOfChildNode("kid", 3)) << "fewer than j + 1 children of that name";
    EXPECT_EQ(1, x.positionOfChildNode(x.getChildNode(1)));
    EXPECT_EQ(-1, x.positionOfChildNode(parse("<z/>")));
    EXPECT_EQ(3, x.positionOfChildNode(99)) << "index above the count means the last";
}

TEST(XMLNode, TextsAndClearsAreFoundByIdentity) {
    XMLNode x = XMLNode::createXMLTopNode("r");
    XMLCSTR t0 = x.addText("same");
    x.addChild("c");
    XMLCSTR t1 = x.addText("same");
    XMLClear* cl = x.addClear("v");
    EXPECT_EQ(0, x.indexText(t0));
    EXPECT_EQ(1, x.indexText(t1));
    std::string copy = "same";
    EXPECT_EQ(-1, x.indexText(copy.c_str())) << "equal text at another address";
    EXPECT_EQ(0, x.indexText(nullptr));
    EXPECT_EQ(2, x.positionOfText(t1));
    EXPECT_EQ(3, x.positionOfClear(cl));
    EXPECT_STREQ("<![CDATA[", cl->lpszOpenTag) << "default clear tags";
    EXPECT_STREQ("]]>", cl->lpszCloseTag);
    x.deleteText(t0);
    EXPECT_EQ("node \"r\"\n  node \"c\"\n text \"same\"\n clear \"<![CDATA[\"\"v\"\"]]>\"\n",
              dump(x));
}

TEST(XMLNode, InsertingTextAtPositionZero) {
    XMLNode x = XMLNode::createXMLTopNode("r");
    x.addChild("c");
    x.addText("old");
    x.addText("new", 0);
    EXPECT_STREQ("new", x.getText(0));
    EXPECT_STREQ("old", x.getText(1));
    EXPECT_EQ(0, x.positionOfText(0));
    EXPECT_EQ(1, x.positionOfChildNode(0));
    EXPECT_EQ(2, x.positionOfText(1));
}

// Random inserts and deletes at random positions against a plain model of the content; the
// content order must match the model and keep each kind's indices increasing.
TEST(XMLNode, ContentOrderMatchesAModelUnderRandomEdits) {
    std::mt19937 rng(7);
    XMLNode x = XMLNode::createXMLTopNode("r");
    std::vector<std::string> model;  // "c:<name>", "t:<text>", "l:<clear>" in content order
    for (int step = 0; step < 3000; ++step) {
        int n = static_cast<int>(model.size());
        int op = static_cast<int>(rng() % 5);
        int pos = n ? static_cast<int>(rng() % (n + 2)) - 1 : -1;  // -1 .. n (n appends too)
        std::string v = std::to_string(step);
        int at = (pos < 0 || pos >= n) ? n : pos;
        if (op == 0) {
            x.addChild(("c" + v).c_str(), 0, pos);
            model.insert(model.begin() + at, "c:c" + v);
        } else if (op == 1) {
            x.addText(v.c_str(), pos);
            model.insert(model.begin() + at, "t:" + v);
        } else if (op == 2) {
            x.addClear(v.c_str(), nullptr, nullptr, pos);
            model.insert(model.begin() + at, "l:" + v);
        } else if (n) {
            // Delete the item at a random content position.
            int p = static_cast<int>(rng() % n);
            XMLNodeContents c = x.enumContents(x.nAttribute() + p);
            if (c.etype == XML_NODE_TEXT)
                x.deleteText(c.text);
            else if (c.etype == XML_NODE_CLEAR)
                x.deleteClear(c.clear.lpszValue);
            else
                c.child.deleteNodeContent();
            model.erase(model.begin() + p);
        }
        if (step % 97 != 0 && step != 2999)
            continue;
        ASSERT_EQ(static_cast<int>(model.size()), x.nElement());
        int last[4] = {-1, -1, -1, -1};
        for (int p = 0; p < x.nElement(); ++p) {
            XMLNodeContents c = x.enumContents(p);
            std::string got;
            int kindIndex = -1;
            if (c.etype == XML_NODE_CHILD) {
                got = std::string("c:") + c.child.getName();
                kindIndex = x.positionOfChildNode(c.child) == p ? 0 : -2;
            } else if (c.etype == XML_NODE_TEXT) {
                got = std::string("t:") + c.text;
                kindIndex = x.indexText(c.text);
            } else {
                got = std::string("l:") + c.clear.lpszValue;
                kindIndex = x.indexClear(c.clear.lpszValue);
            }
            ASSERT_EQ(model[static_cast<std::size_t>(p)], got) << "step " << step << " pos " << p;
            ASSERT_NE(-2, kindIndex);
            if (c.etype != XML_NODE_CHILD) {
                ASSERT_GT(kindIndex, last[c.etype]) << "indices of a kind increase";
                last[c.etype] = kindIndex;
            }
        }
    }
}

TEST(XMLNode, ChildArraysGrowGeometrically) {
    XMLNode x = XMLNode::createXMLTopNode("r");
    const XMLNode::XMLNodeData* d = xmlinternal::Ops::data(x);
    std::set<const void*> childArrays;
    std::set<int> capacities;
    const int N = 20000;
    for (int i = 0; i < N; ++i) {
        x.addChild("c");
        x.addText("t");
        capacities.insert(d->capChild);
        capacities.insert(d->capOrder + 1000000);
    }
    EXPECT_EQ(N, x.nChildNode());
    // Doubling needs about log2(N) distinct capacities per array; one-at-a-time growth needs N.
    EXPECT_LT(capacities.size(), 40u);
    EXPECT_LE(d->capChild, 2 * N);
    EXPECT_GE(d->capChild, N);
}

TEST(XMLNode, ParsedArraysAreTrimmedAndGrowAgainWhenEdited) {
    XMLNode x = parse("<r><a/><b/>t</r>");
    const XMLNode::XMLNodeData* d = xmlinternal::Ops::data(x);
    EXPECT_EQ(2, d->capChild);
    EXPECT_EQ(3, d->capOrder);
    for (int i = 0; i < 100; ++i)
        x.addChild("n", 0, 1);
    EXPECT_EQ(102, x.nChildNode());
    EXPECT_STREQ("a", x.getChildNode(0).getName());
    EXPECT_STREQ("b", x.getChildNode(101).getName());
    EXPECT_GE(d->capChild, 102);
}

TEST(XMLNode, ReferenceCountingAndRelease) {
    XMLNode kid;
    {
        XMLNode root = parse("<r><k a='1'><g/></k></r>");
        kid = root.getChildNode(0);
    }
    // The parent is gone; the child survives through its own handle, without a parent.
    EXPECT_TRUE(kid.getParentNode().isEmpty());
    EXPECT_EQ("node \"k\"\n @\"a\"=\"1\"\n  node \"g\"\n", dump(kid));

    // deleteNodeContent on an element held by another handle leaves an unnamed, empty record.
    XMLNode root = parse("<r><k><g/></k><m/></r>");
    XMLNode k = root.getChildNode("k");
    XMLNode g = k.getChildNode(0);
    XMLNode other = k;
    k.deleteNodeContent();
    EXPECT_EQ("node none\n", dump(other));
    EXPECT_EQ("node none\n", dump(g)) << "the whole subtree loses its content";
    EXPECT_EQ("node \"r\"\n  node \"m\"\n", dump(root));
}

TEST(XMLNode, AttachingMovesNodes) {
    XMLNode a = parse("<a><x/><y/></a>");
    XMLNode b = parse("<b><z/></b>");
    XMLNode x = a.getChildNode("x");
    b.addChild(x);
    EXPECT_EQ("node \"a\"\n  node \"y\"\n", dump(a));
    EXPECT_EQ("node \"b\"\n  node \"z\"\n  node \"x\"\n", dump(b));
    EXPECT_STREQ("b", x.getParentNode().getName());

    // Moving within the same element: position counts before removal.
    b.addChild(b.getChildNode("x"), 0);
    EXPECT_EQ("node \"b\"\n  node \"x\"\n  node \"z\"\n", dump(b));
    // Position 1 is "before z", where x already stands: nothing moves.
    b.addChild(b.getChildNode("x"), 1);
    EXPECT_EQ("node \"b\"\n  node \"x\"\n  node \"z\"\n", dump(b));
    b.addChild(b.getChildNode("x"), 2);
    EXPECT_EQ("node \"b\"\n  node \"z\"\n  node \"x\"\n", dump(b));

    // An unnamed container hands over all its children and stays empty.
    XMLResults r;
    XMLNode container = XMLNode::parseString("<p/><q/>", nullptr, &r);
    ASSERT_EQ(nullptr, container.getName());
    b.addChild(container, 1);
    EXPECT_EQ("node \"b\"\n  node \"z\"\n  node \"p\"\n  node \"q\"\n  node \"x\"\n", dump(b));
    EXPECT_EQ(0, container.nChildNode());

    // Attaching an ancestor below its own descendant is refused (it would make a cycle).
    XMLNode z = b.getChildNode("z");
    z.addChild(b);
    EXPECT_EQ(0, z.nChildNode());
    z.addChild(z);
    EXPECT_EQ(0, z.nChildNode());
}

TEST(XMLNode, DeepCopyIsIndependent) {
    XMLNode a = parse("<a v='1'>t<!--c-->u<b/></a>");
    a.getChildNode(0).addText("bt");
    XMLNode copy = a.deepCopy();
    EXPECT_EQ(dump(a), dump(copy));
    EXPECT_TRUE(copy.getParentNode().isEmpty());
    a.deleteNodeContent();
    EXPECT_EQ("node \"a\"\n @\"v\"=\"1\"\n text \"tu\"\n  node \"b\"\n   text \"bt\"\n",
              dump(copy));
    EXPECT_STREQ("a", copy.getChildNode(0).getParentNode().getName());
}

TEST(XMLNode, UpdatesAndDeletes) {
    XMLNode x = XMLNode::createXMLTopNode("r");
    x.addAttribute("a", "1");
    x.addAttribute("b", nullptr);
    x.updateAttribute("2", nullptr, 0);
    x.updateAttribute("3", "bb", "B");
    x.updateAttribute("4", nullptr, "new");
    x.updateAttribute("5", "n5", 9);
    x.updateAttribute("6", nullptr, 9);
    EXPECT_EQ("node \"r\"\n @\"a\"=\"2\"\n @\"bb\"=\"3\"\n @\"new\"=\"4\"\n @\"n5\"=\"5\"\n",
              dump(x));
    x.deleteAttribute("NEW");
    x.deleteAttribute(0);
    x.deleteAttribute(7);
    EXPECT_EQ("node \"r\"\n @\"bb\"=\"3\"\n @\"n5\"=\"5\"\n", dump(x));

    XMLCSTR t = x.addText("t0");
    x.updateText("t1", t);
    x.updateText("t2", 5);
    x.updateClear("c0", 0);
    x.updateClear("c1", 0);
    EXPECT_STREQ("r", x.updateName("r"));
    x.updateName("s");
    EXPECT_EQ(
        "node \"s\"\n @\"bb\"=\"3\"\n @\"n5\"=\"5\"\n text \"t1\"\n text \"t2\"\n"
        " clear \"<![CDATA[\"\"c1\"\"]]>\"\n",
        dump(x));
    x.deleteClear(0);
    x.deleteText(1);
    x.deleteText(5);
    EXPECT_EQ("node \"s\"\n @\"bb\"=\"3\"\n @\"n5\"=\"5\"\n text \"t1\"\n", dump(x));
}

// The parser stores a name with its record and an attribute's name with its value; editing
// them must free each allocation exactly once (ASan and LeakSanitizer check).
TEST(XMLNode, EditingParsedNamesAndAttributes) {
    XMLNode x = parse("<elem a='1' b='2' c='3' d/>");
    x.updateAttribute("one", nullptr, 0);
    x.updateAttribute("two", "B2", 1);
    x.updateAttribute_WOSD(const_cast<XMLSTR>(x.getAttributeValue(2)), strdup("C3"), 2);
    x.updateAttribute("dv", "D4", 3);
    EXPECT_EQ("node \"elem\"\n @\"a\"=\"one\"\n @\"B2\"=\"two\"\n @\"C3\"=\"3\"\n"
              " @\"D4\"=\"dv\"\n",
              dump(x));
    XMLNode y = parse("<e p='1' q='2'/>");
    y.deleteAttribute("p");
    EXPECT_STREQ("2", y.getAttribute("q"));
    x.updateName("renamed");
    x.updateName("again");
    EXPECT_STREQ("again", x.getName());
    XMLNode z = parse("<z k='v'><c/></z>");
    z.getChildNode(0).updateName("d");
    z.deleteNodeContent();
    EXPECT_EQ("node none\n", dump(z));
    z.addAttribute("n", "v");
    z.addText("t");
    EXPECT_EQ("node none\n @\"n\"=\"v\"\n text \"t\"\n", dump(z));
}

TEST(XMLNode, ChildNodeByPath) {
    XMLNode x = XMLNode::createXMLTopNode("r");
    XMLNode c = x.getChildNodeByPath("a/b/c", 1, '/');
    EXPECT_STREQ("c", c.getName());
    EXPECT_STREQ("b", x.getChildNodeByPath("A/B", 0, '/').getName());
    EXPECT_TRUE(x.getChildNodeByPath("a/x", 0, '/').isEmpty());
    EXPECT_STREQ("r", x.getChildNodeByPath("", 0, '/').getName());
    EXPECT_EQ(1, x.nChildNode());
}

TEST(XMLNode, SetGlobalOptions) {
    xmltest::OptionsGuard guard;
    EXPECT_EQ(0, XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_GBK, 1, 1, 1));
    EXPECT_EQ(XMLNode::CHAR_ENCODING_GBK, XMLNode::getGlobalCharEncoding());
    for (int bad : {0, 7}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(1, XMLNode::setGlobalOptions(static_cast<XMLNode::XMLCharEncoding>(bad), 1, 0, 1));
        EXPECT_EQ(XMLNode::CHAR_ENCODING_GBK, XMLNode::getGlobalCharEncoding());
        // The flags are still set: with dropWhiteSpace off the text keeps its blanks.
        XMLResults r;
        EXPECT_STREQ(" x ", XMLNode::parseString("<a> x </a>", nullptr, &r).getText(0));
        XMLNode::setGlobalOptions(XMLNode::CHAR_ENCODING_GBK, 1, 1, 1);
    }
}

TEST(XMLNode, Conversions) {
    EXPECT_EQ(7, xmltoi(nullptr, 7));
    EXPECT_EQ(7, xmltoi("", 7));
    EXPECT_EQ(-12, xmltoi("-12", 7));
    EXPECT_EQ(40L, xmltol("40", 1));
    EXPECT_DOUBLE_EQ(2.5, xmltof("2.5", 1.0));
    EXPECT_EQ(1, xmltob("1", 0));
    EXPECT_STREQ("d", xmltoa(nullptr, "d"));
    EXPECT_EQ('x', xmltoc("xy", 'd'));
}

TEST(XMLBase64, RoundTripAndErrors) {
    XMLParserBase64Tool tool;
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += static_cast<char>(i * 7);
    for (std::size_t len : {0u, 1u, 2u, 3u, 54u, 55u, 200u}) {
        for (char formatted : {0, 1}) {
            SCOPED_TRACE(std::to_string(len) + (formatted ? " formatted" : ""));
            XMLSTR enc = tool.encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned>(len), formatted);
            ASSERT_NE(nullptr, enc);
            EXPECT_LE(static_cast<int>(std::strlen(enc)) + 1,
                      XMLParserBase64Tool::encodeLength(static_cast<int>(len), formatted));
            std::string text = enc;
            if (formatted && len >= 54) {
                EXPECT_EQ('\n', text[72]);
            }
            XMLError e = XML_ERROR_NONE;
            EXPECT_EQ(len, XMLParserBase64Tool::decodeSize(text.c_str(), &e));
            int outLen = -1;
            XMLParserBase64Tool dec;
            unsigned char* out = dec.decode(text.c_str(), &outLen, &e);
            ASSERT_NE(nullptr, out);
            EXPECT_EQ(XML_ERROR_NONE, e);
            EXPECT_EQ(std::string(bytes.data(), len),
                      std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(outLen)));
        }
    }
    XMLParserBase64Tool t2;
    EXPECT_STREQ("QUJD", t2.encode(reinterpret_cast<const unsigned char*>("ABC"), 3));
    EXPECT_STREQ("QQ==", t2.encode(reinterpret_cast<const unsigned char*>("A"), 1));
    XMLError e = XML_ERROR_NONE;
    EXPECT_EQ(0u, XMLParserBase64Tool::decodeSize("QU*D", &e));
    EXPECT_EQ(XML_ERROR_BASE64_DECODE_ILLEGAL_CHARACTER, e);
    XMLParserBase64Tool::decodeSize("QUJ", &e);
    EXPECT_EQ(XML_WARNING_BASE64_DATA_SIZE_NOT_MULTIPLE_OF_4, e);
    unsigned char small[2];
    EXPECT_EQ(0, XMLParserBase64Tool::decode("QUJD", small, 2, &e));
    EXPECT_EQ(XML_ERROR_BASE64_DECODE_BUFFER_TOO_SMALL, e);
    EXPECT_EQ(0, XMLParserBase64Tool::decode("QUJDR", small, 2, &e));
    unsigned char big[8];
    EXPECT_EQ(1, XMLParserBase64Tool::decode("QUJDRA", big, 8, &e));
    EXPECT_EQ(XML_WARNING_BASE64_DECODE_TRUNCATED_DATA, e);
    EXPECT_EQ(0, std::memcmp(big, "ABCD", 4));
    int n = -1;
    EXPECT_STREQ("", reinterpret_cast<char*>(t2.decode(nullptr, &n, &e)));
    EXPECT_EQ(0, n);
    // Text behind a "=" in the middle is counted but not decoded: those bytes read as zero.
    unsigned char* cut = t2.decode("QQ==QUJD", &n, &e);
    ASSERT_NE(nullptr, cut);
    ASSERT_EQ(4, n);
    EXPECT_EQ(std::string("A\0\0\0", 4), std::string(reinterpret_cast<char*>(cut), 4));
}

}  // namespace
