// Separate documents on separate threads: loading a file in another encoding on one thread must
// not change what the other threads write (the encoding is per document, not process-wide).

#include "XMLTestUtil.h"
#include "fwk/persist/Document.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using fwk::persist::Document;
using fwk::persist::DocumentFragment;
using fwk::persist::DocumentFragmentIterator;

namespace {

TEST(DocumentConcurrency, LoadsInOtherEncodingsDoNotChangeOtherWrites) {
    envtest::resetAll();
    xmltest::TempDir dir;
    const std::string latin = dir.file("latin.xml");
    xmltest::writeBytes(latin,
                        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<RootElement>\n"
                        "\t<RepositoryObject ElementType=\"T\">caf\xE9</RepositoryObject>\n"
                        "</RootElement>\n");
    const std::string utf8Start = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 15; ++round) {
                if (t == 0) {
                    Document loaded(latin, false);
                    DocumentFragmentIterator it = loaded.getIterator();
                    std::unique_ptr<DocumentFragment> f(it.nextFragment());
                    if (!f || f->getData() != "caf\xE9" ||
                        loaded.getEncoding() != XMLNode::CHAR_ENCODING_LEGACY)
                        ++failures;
                    continue;
                }
                std::string path = dir.file("doc" + std::to_string(t) + ".xml");
                {
                    Document doc(path, true);
                    for (int i = 0; i < 20; ++i) {
                        DocumentFragment* f = doc.createFragment("RepositoryObject");
                        f->setType("T" + std::to_string(i));
                        f->addData("caf\xC3\xA9 " + std::to_string(round));
                        doc.appendFragment(f);
                    }
                    doc.close();
                }
                if (xmltest::readBytes(path).compare(0, utf8Start.size(), utf8Start) != 0)
                    ++failures;
                Document back(path, false);
                DocumentFragmentIterator it = back.getIterator();
                int count = 0;
                while (it.hasNext()) {
                    std::unique_ptr<DocumentFragment> f(it.nextFragment());
                    if (f->getData() != "caf\xC3\xA9 " + std::to_string(round))
                        ++failures;
                    ++count;
                }
                if (count != 20)
                    ++failures;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(XMLNode::CHAR_ENCODING_UTF8, XMLNode::getGlobalCharEncoding());
}

}  // namespace
