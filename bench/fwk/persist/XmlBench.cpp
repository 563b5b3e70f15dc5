// Parse and write of a repository-like document of 10,001 elements (1,000 objects, each with an
// OID, a system OID and seven attributes, with XML attributes and escaped texts), by this
// system's XML library, tinyxml2 and libxml2, on the same input text.
// Compare BM_Parse_Ours with BM_Parse_TinyXML2: ours must stay within 1.5 times its time.

#include "fwk/persist/xmlParser.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <tinyxml2.h>

#include <string>

namespace {

// The text is built once, on the first call, and shared by every benchmark. Each of them calls
// this before its timed loop, so the building is not measured.
const std::string& documentText() {
    static const std::string text = [] {
        XMLNode root = XMLNode::createXMLTopNode("RootElement");
        for (int o = 0; o < 1000; ++o) {
            XMLNode obj = root.addChild("RepositoryObject");
            obj.addAttribute("ElementType", "N3vxk5dtype14StoragePoolE");
            // The last part repeats every 256 objects: object 256 gets the same text as object 0.
            obj.addChild("OID").addText(("0A:1B:2C:" + std::to_string(o % 256)).c_str());
            obj.addChild("TopLevelSystemOID").addText("0A:1B");
            // Each object adds itself, two OID elements and these seven, so 1,000 objects make
            // 10,000 elements, and the root is one more.
            for (int a = 0; a < 7; ++a) {
                XMLNode attr = obj.addChild("Attribute");
                attr.addAttribute("AttributeKey", std::to_string(a + 1).c_str());
                attr.addAttribute("ElementType", "N3fwk5dtype11StringValueE");
                attr.addAttribute("ByteArray", "false");
                // The fourth attribute holds markup characters and quotes, which makes the writers
                // escape and the parsers unescape. The others get a running number: object 2,
                // attribute 1 gives 15.
                std::string value = a == 3 ? "Pool <primary> & 'spare' \"disks\""
                                           : "Virtual disk number " + std::to_string(o * 7 + a);
                attr.addText(value.c_str());
            }
        }
        int len = 0;
        XMLSTR s = root.createXMLString(1, &len, XMLNode::CHAR_ENCODING_UTF8);
        // The text is copied by length into the string before freeXMLString releases the library's
        // buffer.
        std::string t = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + std::string(s, len);
        freeXMLString(s);
        return t;
    }();
    return text;
}

void BM_Parse_Ours(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        XMLResults r;
        // The tree lives for one iteration, so releasing it is timed too, as it is for the other
        // two libraries.
        XMLNode root =
            XMLNode::parseString(text.c_str(), "RootElement", &r, XMLNode::CHAR_ENCODING_UTF8);
        // The child count also catches a parse that reports no error but loses objects.
        // SkipWithError does not leave the body: the rest of this iteration still runs, then the
        // loop ends.
        if (r.error != XML_ERROR_NONE || root.nChildNode() != 1000)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root.nChildNode());
    }
    // Total bytes parsed, from which the library reports throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_Parse_Ours)->Unit(benchmark::kMicrosecond);

void BM_Parse_TinyXML2(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        tinyxml2::XMLDocument doc;
        if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_Parse_TinyXML2)->Unit(benchmark::kMicrosecond);

void BM_Parse_LibXML2(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        // XML_PARSE_NONET forbids network access. The file name only labels the document; the
        // input comes from memory.
        xmlDocPtr doc = xmlReadMemory(text.c_str(), static_cast<int>(text.size()), "bench.xml",
                                      nullptr, XML_PARSE_NONET);
        if (!doc)
            state.SkipWithError("parse failed");
        // xmlFreeDoc accepts null, so a failed parse can pass through here.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_Parse_LibXML2)->Unit(benchmark::kMicrosecond);

void BM_Write_Ours(benchmark::State& state) {
    XMLResults r;
    // Parsed once outside the loop, so only the writing is timed.
    XMLNode root = XMLNode::parseString(documentText().c_str(), "RootElement", &r,
                                        XMLNode::CHAR_ENCODING_UTF8);
    for (auto _ : state) {
        int len = 0;
        XMLSTR s = root.createXMLString(1, &len, XMLNode::CHAR_ENCODING_UTF8);
        benchmark::DoNotOptimize(len);
        // Freed in every iteration: the release counts in the time, and memory does not grow with
        // the iteration count.
        freeXMLString(s);
    }
}
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMicrosecond);

void BM_Write_TinyXML2(benchmark::State& state) {
    tinyxml2::XMLDocument doc;
    doc.Parse(documentText().c_str(), documentText().size());
    for (auto _ : state) {
        // A printer accumulates what is printed to it, so each iteration needs a fresh one to
        // produce exactly one document.
        tinyxml2::XMLPrinter printer;
        doc.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
}
BENCHMARK(BM_Write_TinyXML2)->Unit(benchmark::kMicrosecond);

void BM_Write_LibXML2(benchmark::State& state) {
    // XML_PARSE_NOBLANKS drops the whitespace-only nodes left by the input's indentation. With
    // them kept, libxml2 would not indent the output afresh in the formatted dump below.
    xmlDocPtr doc = xmlReadMemory(documentText().c_str(), static_cast<int>(documentText().size()),
                                  "bench.xml", nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    for (auto _ : state) {
        xmlChar* out = nullptr;
        int size = 0;
        // libxml2 allocates the buffer and hands it over through `out`; xmlFree must release it.
        // The final 1 asks for indented output.
        xmlDocDumpFormatMemory(doc, &out, &size, 1);
        benchmark::DoNotOptimize(size);
        xmlFree(out);
    }
    xmlFreeDoc(doc);
}
BENCHMARK(BM_Write_LibXML2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
