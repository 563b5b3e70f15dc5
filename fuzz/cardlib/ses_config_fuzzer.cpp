// Feeds arbitrary SES Configuration pages to the enclosure configuration header and the element
// offset walk: no read outside the 1024-byte record, and every header field it fills leaves the
// type descriptor headers inside the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cardlib/commands/CmdUtil.h"
#include "cardlib/commands/CmdWorkers.h"

using namespace __QVK_VELTOLIB__;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the record's size, so that ASan sees any read beyond it.
    uint8_t* config = static_cast<uint8_t*>(std::calloc(1024, 1));
    if (config == nullptr) return 0;
    std::memcpy(config + 16, data, size < 1008 ? size : 1008);
    FillEnclConfigHeader(config);
    if (64 + static_cast<uint64_t>(qvLe32(config, 4)) + qvLe32(config, 8) > 1024) std::abort();
    for (uint32_t type = 0; type <= 0x1A; ++type) {
        for (uint32_t index = 0; index < 260; index += 37) {
            (void)SESEnclGetElemOffset(config, static_cast<uint8_t>(type), index);
        }
    }
    std::free(config);
    return 0;
}
