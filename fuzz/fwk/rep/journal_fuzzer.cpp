// Fuzz target of the repository journal's reader, as restore runs it: the framing (header and
// records), then each intact record's payload decoded into the changes restore applies. The first
// byte picks the mode: the rest is read as a whole journal, or the rest becomes the payload of one
// well-framed record, so that the payload decoding is reached by every input. Checked: the reader
// never claims more bytes than there are, finds no record without a header, and the records it
// returns, framed again, are exactly the bytes it accepted after the header.

#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/rep/RepositoryJournal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The repository's restore factory, which every program linking the repository defines: this
// target restores no objects.
fwk::dtype::RepositoryObject* fwk::dvapi::DeviceAdapterIntf::getObjectInstance(std::string) {
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0) {
        fwk::rep::JournalBase base;
        base.size = data[0];
        bytes = fwk::rep::journalHeader(base) + fwk::rep::journalRecord(bytes);
    }
    fwk::rep::JournalContent const content = fwk::rep::JournalContent::parse(bytes.data(), bytes.size());
    if (content.validSize > bytes.size())
        std::abort();
    if (!content.hasHeader && (content.validSize != 0 || !content.records.empty()))
        std::abort();
    if ((data[0] & 1) != 0 && content.records.size() != 1)
        std::abort();
    std::string framed;
    for (std::string const& record : content.records)
        framed += fwk::rep::journalRecord(record);
    if (framed.size() > content.validSize ||
        bytes.compare(content.validSize - framed.size(), framed.size(), framed) != 0)
        std::abort();
    std::vector<fwk::rep::JournalChange> changes;
    for (std::string const& record : content.records) {
        if (!fwk::rep::decodeJournalRecord(record, changes) && !changes.empty())
            std::abort();
        for (fwk::rep::JournalChange const& change : changes) {
            if (change.kind == fwk::rep::JournalChange::STORE && change.element.isEmpty())
                std::abort();
            if (change.kind == fwk::rep::JournalChange::STORE)
                (void)fwk::rep::journalOidOf(change.element, "TopLevelSystemOID");
        }
    }
    return 0;
}
