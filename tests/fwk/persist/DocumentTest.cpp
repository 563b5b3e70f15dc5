// Document layer: saving and loading the repository file's shape, the exact file text, failure
// cases that yield no fragments, iterator rules, and the per-document encoding.

#include "XMLTestUtil.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/persist/Document.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using fwk::persist::Document;
using fwk::persist::DocumentFragment;
using fwk::persist::DocumentFragmentIterator;

namespace {

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
    }
    void TearDown() override { xmltest::OptionsGuard restore; }

    bool logHas(const std::string& text) {
        for (const std::string& line : envtest::logLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Names of the fragments an iterator hands out (each fragment deleted).
    static std::vector<std::string> names(DocumentFragmentIterator it) { return drain(it); }
    static std::vector<std::string> drain(DocumentFragmentIterator& it) {
        std::vector<std::string> out;
        while (it.hasNext()) {
            std::unique_ptr<DocumentFragment> f(it.nextFragment());
            out.push_back(f->getName());
        }
        return out;
    }

    xmltest::TempDir m_Dir;
};

const char* const BOM_DECLARATION = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Builds one object element the way the repository does.
void saveSample(const std::string& path) {
    Document doc(path, true);
    DocumentFragment* obj = doc.createFragment("RepositoryObject");
    obj->setType("N3vxk5dtype4PoolE");
    DocumentFragment* oid = obj->createFragment("OID");
    oid->addData("0A:1B");
    obj->appendFragment(oid);
    DocumentFragment* str = obj->createFragment("Attribute");
    str->addAttribute("AttributeKey", "1");
    str->setType("N3fwk5dtype11StringValueE");
    str->addAttribute("ByteArray", "false");
    str->addData("a<b & 'c'");
    obj->appendFragment(str);
    DocumentFragment* coll = obj->createFragment("Attribute");
    coll->addAttribute("AttributeKey", "2");
    coll->setType("N3fwk5dtype19CollectionAttributeE");
    DocumentFragment* member = coll->createFragment("Attribute");
    member->addAttribute("AttributeKey", "0");
    member->setType("N3fwk5dtype13IntegralValueE");
    member->addData("-5");
    coll->appendFragment(member);
    obj->appendFragment(coll);
    DocumentFragment* bytes = obj->createFragment("Attribute");
    bytes->addAttribute("AttributeKey", "3");
    bytes->setType("N3fwk5dtype11StringValueE");
    bytes->addAttribute("ByteArray", "true");
    obj->appendFragment(bytes);
    doc.appendFragment(obj);
    doc.close();
}

TEST_F(DocumentTest, SavedFileHasTheRepositoryLayout) {
    std::string path = m_Dir.file("repository.xml");
    saveSample(path);
    EXPECT_EQ(std::string(BOM_DECLARATION) +
                  "<RootElement>\n"
                  "\t<RepositoryObject ElementType=\"N3vxk5dtype4PoolE\">\n"
                  "\t\t<OID>0A:1B</OID>\n"
                  "\t\t<Attribute AttributeKey=\"1\" ElementType=\"N3fwk5dtype11StringValueE\" "
                  "ByteArray=\"false\">a&lt;b &amp; &apos;c&apos;</Attribute>\n"
                  "\t\t<Attribute AttributeKey=\"2\" ElementType=\"N3fwk5dtype19CollectionAttributeE\">\n"
                  "\t\t\t<Attribute AttributeKey=\"0\" ElementType=\"N3fwk5dtype13IntegralValueE\">-5"
                  "</Attribute>\n"
                  "\t\t</Attribute>\n"
                  "\t\t<Attribute AttributeKey=\"3\" ElementType=\"N3fwk5dtype11StringValueE\" "
                  "ByteArray=\"true\"/>\n"
                  "\t</RepositoryObject>\n"
                  "</RootElement>\n",
              xmltest::readBytes(path));
}

TEST_F(DocumentTest, LoadReadsBackWhatWasSavedThenClearEmptiesTheFile) {
    std::string path = m_Dir.file("repository.xml");
    saveSample(path);

    Document doc(path, false);
    DocumentFragmentIterator it = doc.getIterator();
    ASSERT_TRUE(it.hasNext());
    std::unique_ptr<DocumentFragment> obj(it.nextFragment());
    EXPECT_FALSE(it.hasNext());
    EXPECT_EQ(nullptr, it.nextFragment()) << "past the last child";
    EXPECT_EQ("RepositoryObject", obj->getName());
    EXPECT_EQ("N3vxk5dtype4PoolE", obj->getType());

    DocumentFragmentIterator children = obj->getIterator();
    std::unique_ptr<DocumentFragment> oid(children.nextFragment());
    EXPECT_EQ("OID", oid->getName());
    EXPECT_EQ("0A:1B", oid->getData());
    std::unique_ptr<DocumentFragment> str(children.nextFragment());
    EXPECT_EQ("1", str->getAttribute("attributekey")) << "attribute names ignore case";
    EXPECT_EQ("false", str->getAttribute("ByteArray"));
    EXPECT_EQ("a<b & 'c'", str->getData());
    std::unique_ptr<DocumentFragment> coll(children.nextFragment());
    EXPECT_EQ("", coll->getData()) << "no text reads as empty";
    EXPECT_EQ(std::vector<std::string>{"Attribute"}, names(coll->getIterator()));
    std::unique_ptr<DocumentFragment> bytes(children.nextFragment());
    EXPECT_EQ("", bytes->getData());
    EXPECT_EQ("", bytes->getAttribute("Missing"));
    EXPECT_FALSE(children.hasNext());
    EXPECT_TRUE(logHas("getting Attr : Missing "));

    // Deleting fragments leaves their elements in the document.
    obj.reset();
    EXPECT_EQ(std::vector<std::string>{"RepositoryObject"}, names(doc.getIterator()));

    doc.clear();
    EXPECT_EQ("", xmltest::readBytes(path));
    EXPECT_EQ(0, xmltest::readBytes(path).size());
    EXPECT_FALSE(doc.getIterator().hasNext());
}

TEST_F(DocumentTest, NewDocumentWithoutChildren) {
    std::string path = m_Dir.file("empty-root.xml");
    {
        Document doc(path, true);
        EXPECT_EQ(path, doc.getName());
        EXPECT_EQ("", xmltest::readBytes(path)) << "creating does not touch the file";
        doc.close();
    }
    EXPECT_EQ(std::string(BOM_DECLARATION) + "<RootElement/>\n", xmltest::readBytes(path));
}

TEST_F(DocumentTest, FilesThatYieldNoFragments) {
    struct Case {
        const char* name;
        const char* content;  // none: no file
        const char* traced;
    };
    const Case cases[] = {
        {"missing file", nullptr, nullptr},
        {"empty file", "", "XML Parsing error inside file '"},
        {"other root", "<?xml version=\"1.0\"?>\n<Other><RepositoryObject/></Other>",
         "Error: First Tag not found. At line 0, column 0. First Tag should be 'RootElement'."},
        {"broken file", "<RootElement><a></b>", "Error: Unmatched end tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        envtest::removeLog();
        std::string path = m_Dir.file(std::string(c.name) + ".xml");
        if (c.content)
            xmltest::writeBytes(path, c.content);
        Document doc(path, false);
        EXPECT_FALSE(doc.getIterator().hasNext());
        if (c.traced) {
            EXPECT_TRUE(logHas(c.traced));
        }
    }
    EXPECT_TRUE(logHas("XMLNone::openFileHelper XML Parsing error inside file"));
    envtest::removeLog();
    Document empty(m_Dir.file("empty file.xml"), false);
    EXPECT_TRUE(logHas("Error: No XML data. At line 0, column 0. "));
}

TEST_F(DocumentTest, SetTypeTwiceWritesTwoAttributes) {
    std::string path = m_Dir.file("types.xml");
    {
        Document doc(path, true);
        DocumentFragment* f = doc.createFragment("RepositoryObject");
        f->setType("first");
        f->setType("second");
        EXPECT_EQ("first", f->getType());
        doc.appendFragment(f);
        doc.close();
    }
    EXPECT_NE(std::string::npos,
              xmltest::readBytes(path).find(
                  "<RepositoryObject ElementType=\"first\" ElementType=\"second\"/>"));
    Document back(path, false);
    DocumentFragmentIterator it = back.getIterator();
    std::unique_ptr<DocumentFragment> f(it.nextFragment());
    EXPECT_EQ("first", f->getType());
}

TEST_F(DocumentTest, IteratorFollowsTheChildCount) {
    Document doc(m_Dir.file("it.xml"), true);
    doc.appendFragment(doc.createFragment("A"));
    DocumentFragmentIterator it = doc.getIterator();
    doc.appendFragment(doc.createFragment("B"));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), drain(it)) << "B appended before the end";
    EXPECT_TRUE(logHas(" - 2 - 2"));

    // After the end, an appended child yields a fragment around the empty node.
    doc.appendFragment(doc.createFragment("C"));
    ASSERT_TRUE(it.hasNext());
    std::unique_ptr<DocumentFragment> f(it.nextFragment());
    EXPECT_TRUE(f->getElement().isEmpty());
    EXPECT_EQ("", f->getName());
    EXPECT_FALSE(it.hasNext());

    // An iterator started past the end has nothing to hand out (and does not loop for ever).
    DocumentFragmentIterator past(doc.getIterator());
    DocumentFragment* none = nullptr;
    DocumentFragmentIterator beyond(XMLNode::createXMLTopNode("x"), 5);
    EXPECT_FALSE(beyond.hasNext());
    EXPECT_EQ(none, beyond.nextFragment());
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), names(past));
}

TEST_F(DocumentTest, EachDocumentKeepsItsOwnEncoding) {
    // A Latin-1 file: the guess makes it single-byte for this document only.
    std::string latin = m_Dir.file("latin.xml");
    xmltest::writeBytes(latin,
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<RootElement>\n"
                        "\t<RepositoryObject ElementType=\"T\">caf\xE9</RepositoryObject>\n"
                        "</RootElement>\n");
    Document loaded(latin, false);
    EXPECT_EQ(XMLNode::CHAR_ENCODING_LEGACY, loaded.getEncoding());
    EXPECT_EQ(XMLNode::CHAR_ENCODING_UTF8, XMLNode::getGlobalCharEncoding());
    DocumentFragmentIterator it = loaded.getIterator();
    std::unique_ptr<DocumentFragment> f(it.nextFragment());
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("caf\xE9", f->getData());

    // A document written after that load is UTF-8, as its declaration says.
    std::string fresh = m_Dir.file("fresh.xml");
    {
        Document doc(fresh, true);
        DocumentFragment* copy = doc.createFragment("RepositoryObject");
        copy->addData(f->getData());
        doc.appendFragment(copy);
        doc.close();
    }
    EXPECT_EQ(std::string(BOM_DECLARATION) +
                  "<RootElement>\n\t<RepositoryObject>caf&#xE9;</RepositoryObject>\n</RootElement>\n",
              xmltest::readBytes(fresh));
    Document again(fresh, false);
    EXPECT_EQ(XMLNode::CHAR_ENCODING_UTF8, again.getEncoding());
    DocumentFragmentIterator it2 = again.getIterator();
    std::unique_ptr<DocumentFragment> g(it2.nextFragment());
    EXPECT_EQ("caf\xE9", g->getData()) << "the same bytes come back";

    // The loaded document itself is written back in its own encoding, bytes unchanged.
    loaded.close();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<RootElement>\n"
              "\t<RepositoryObject ElementType=\"T\">caf\xE9</RepositoryObject>\n"
              "</RootElement>\n",
              xmltest::readBytes(latin));
}

TEST_F(DocumentTest, FailuresOfTheLayer) {
    Document doc(m_Dir.file("no/such/dir/repository.xml"), true);
    doc.appendFragment(doc.createFragment("A"));
    bool written = true;
    EXPECT_NO_THROW(written = doc.close());
    EXPECT_FALSE(written) << "close reports the failed write";
    EXPECT_TRUE(logHas("Document::close: writing '"));
    EXPECT_TRUE(logHas("failed: cannot open"));
    EXPECT_NO_THROW(doc.clear()) << "a file that cannot be truncated is not reported";

    try {
        doc.appendFragment(nullptr);
        FAIL() << "no exception";
    } catch (const env::QelaException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Unknown exception", e.getContext());
    }
    std::unique_ptr<DocumentFragment> f(doc.createFragment("F"));
    EXPECT_THROW(f->appendFragment(nullptr), env::QelaException);
}

}  // namespace
