// Opening a document file: the one part of the XML library that traces (through env).

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/persist/xmlParser.h"

#include <cstdio>

namespace {
// Bytes of the file's start that the encoding guess looks at.
constexpr int ENCODING_GUESS_BYTES = 200;
}  // namespace

namespace {

// The trace of a parse that failed, as openFileHelper writes it.
void traceParseError(char const* context, XMLCSTR filename, XMLCSTR tag, XMLResults const& results) {
    bool firstTag = results.error == XML_ERROR_FIRST_TAG_NOT_FOUND;
    env::Trace::traceVerboseFormat("%s XML Parsing error inside file '%s'. %s. At line %i, column %i. %s%s%s", context,
                                   filename ? filename : "", XMLNode::getError(results.error), results.nLine,
                                   results.nColumn, firstTag ? "First Tag should be '" : "", firstTag && tag ? tag : "",
                                   firstTag ? "'.\n" : "");
}

}  // namespace

XMLNode XMLNode::openFileHelper(XMLCSTR filename, XMLCSTR tag, XMLCharEncoding* usedEncoding) {
    env::FunctionLogger fl("XMLNone::openFileHelper");

    // The guess applies to this parse only: the process-wide encoding stays as it is, so that
    // loading one file cannot change how later documents are written.
    XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN;
    if (std::FILE* f = filename ? std::fopen(filename, "rb") : nullptr) {
        char start[ENCODING_GUESS_BYTES];
        std::size_t n = std::fread(start, 1, sizeof start, f);
        std::fclose(f);
        encoding = guessCharEncoding(start, static_cast<int>(n), 1);
    }
    if (encoding == CHAR_ENCODING_UNKNOWN)
        encoding = getGlobalCharEncoding();

    XMLResults results;
    XMLNode node = parseFile(filename, tag, &results, encoding);
    if (results.error != XML_ERROR_NONE)
        traceParseError(fl.name(), filename, tag, results);
    if (usedEncoding)
        *usedEncoding = encoding;
    return node;
}

XMLNode XMLNode::openBytesHelper(XMLCSTR filename, const void* data, std::size_t size, XMLCSTR tag,
                                 XMLCharEncoding* usedEncoding, XMLResults* parsed) {
    env::FunctionLogger fl("XMLNone::openFileHelper");
    XMLCharEncoding encoding = CHAR_ENCODING_UNKNOWN;
    if (data != nullptr)
        encoding = guessCharEncoding(
            data, static_cast<int>(size < static_cast<std::size_t>(ENCODING_GUESS_BYTES) ? size : ENCODING_GUESS_BYTES), 1);
    if (encoding == CHAR_ENCODING_UNKNOWN)
        encoding = getGlobalCharEncoding();
    XMLResults results;
    XMLNode node = parseBytes(data, size, tag, &results, encoding);
    if (results.error != XML_ERROR_NONE)
        traceParseError(fl.name(), filename, tag, results);
    if (usedEncoding)
        *usedEncoding = encoding;
    if (parsed)
        *parsed = results;
    return node;
}
