// Fuzz target of the configuration log's document writers: the input, repeated over the head of a
// configuration-log record and over its first volume and drive entries, gives every count field
// and their text fields (texts without their terminating zero included); the other entries stay
// zero. Whatever the record holds, both documents stay within their room, start with the XML
// declaration and end with the controller's closing tag, cut or not.

#include "cim/prov/smi13/dod/logs/ConfigLogProvider.h"
#include "fuzz/env/FuzzPaths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using cim::prov::smi13::dod::logs::ConfigLogProvider;
using cim::prov::smi13::dod::logs::ConfigLogText;

fuzzenv::PrivatePaths paths;

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    static ConfigLogProvider::Record* record = new ConfigLogProvider::Record();
    auto tile = [&](void* area, std::size_t length) {
        auto* bytes = static_cast<unsigned char*>(area);
        for (std::size_t at = 0; at < length; at += size)
            std::memcpy(bytes + at, data, std::min(size, length - at));
    };
    tile(record, offsetof(ConfigLogProvider::Record, ldData));
    tile(record->ldData, 4 * sizeof record->ldData[0]);
    tile(record->pdData, 4 * sizeof record->pdData[0]);
    for (bool full : {true, false}) {
        ConfigLogText text(ConfigLogProvider::MAX_LOG_SIZE - 1);
        if (full)
            ConfigLogProvider::writeConfigLogQVXML(text, *record);
        else
            ConfigLogProvider::writeConfigLogRombControllerXML(text, *record);
        check(text.text().size() <= ConfigLogProvider::MAX_LOG_SIZE - 1);
        check(text.text().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONTROLLER>", 0) == 0);
        // Cut or whole, the document ends with its closed root.
        check(text.text().compare(text.text().size() - 13, 13, "</CONTROLLER>") == 0);
    }
    return 0;
}
