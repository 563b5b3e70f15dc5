// Feeds arbitrary configuration records (_QV_CONFIG_DATA) to the configuration walkers, the
// rebuild list and the array information computation: no read outside the record and no write
// outside the output records.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cardlib/commands/CmdUtil.h"
#include "cardlib/commands/CmdWorkers.h"
#include "cardlib/records/CmdRecords.h"

using namespace __QVK_VELTOLIB__;

// The first input byte becomes maxLds and the rest the record, so a 2-byte input gives a 1-byte
// record; shorter inputs are skipped. A broken output check aborts, which the fuzzer reports as a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t maxLds = data[0];
    data += 1;
    size -= 1;
    // The heap block is exactly as long as the record, so AddressSanitizer can catch a read even
    // one byte past its end.
    uint8_t* config = static_cast<uint8_t*>(std::malloc(size));
    if (config == nullptr) return 0;
    std::memcpy(config, data, size);

    const ConfigView view(config, size);
    uint64_t sink = 0;
    for (size_t a = 0; a < view.arrayCount(); ++a) {
        const uint8_t* arr = view.array(a);
        for (size_t k = 0; k < ConfigView::arrayDriveCount(arr); ++k) sink += ConfigView::slotDeviceId(arr, k);
    }
    for (size_t i = 0; i < view.ldCount(); ++i) {
        const uint8_t* ld = view.ld(i);
        for (size_t s = 0; s < ConfigView::ldSpanDepth(ld); ++s) sink += ConfigView::spanArrayRef(ld, s);
    }
    // Reading byte 39 requires each spare handed out to have at least 40 bytes inside the record.
    for (size_t i = 0; i < view.spareCount(); ++i) sink += qvLe16(view.spare(i), 0) + view.spare(i)[39];

    uint8_t* list = static_cast<uint8_t*>(std::malloc(REBUILD_LIST_BYTES));
    // Zeroed, unlike list, so the counts tested below are defined even if the computation leaves
    // them unwritten.
    uint8_t* info = static_cast<uint8_t*>(std::calloc(ARRAY_INFO_SIZE, 1));
    if (list != nullptr && info != nullptr) {
        GetPDRbldList(config, size, list, REBUILD_LIST_BYTES);
        if (qvLe16(list, REBUILD_LIST_BYTES - 2) != 0xFFFF) std::abort();  // the end marker stays
        // With no arrays, ref 0 still sends the record through the computation.
        const uint16_t ref = view.arrayCount() != 0 ? ConfigView::arrayRef(view.array(0)) : 0;
        ComputeArrayInfo(config, size, ref, maxLds, info);
        if (qvLe32(info, AI_FREE_COUNT) > AI_FREE_MAX || qvLe32(info, AI_SPAN_COUNT) > AI_SPAN_MAX) std::abort();
    }
    std::free(info);
    std::free(list);
    std::free(config);
    // Always 0, while still naming the sum of the bytes read.
    return static_cast<int>(sink & 0);
}
