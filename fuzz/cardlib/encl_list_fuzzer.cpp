// Feeds arbitrary bytes as an extended enclosure list (and as a legacy list) to the bounded
// walks, the slot-position walk and the container's entry copy: no read outside the input, and
// every entry handed out lies wholly inside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cardlib/records/EnclListWalk.h"
#include "vxk/dtype/Containers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input's size, so that ASan sees any read beyond it.
    std::vector<uint8_t> list(data, data + size);
    const uint8_t* begin = list.data();
    const uint8_t* end = begin + list.size();
    uint32_t sum = 0;

    qvWalkEnclListExt(begin, list.size(), [&](uint32_t, const uint8_t* entry, uint32_t entrySize) {
        if (entry < begin || entrySize < QV_ENCL_EXT_FIXED_SIZE || entry + entrySize > end) std::abort();
        qvForEachSlotExt(entry, entrySize, [&](uint32_t, uint16_t id) { sum += id; });
        vxk::dtype::EnclInfoExtCopy copy;
        if (!copy.assign(entry, static_cast<size_t>(end - entry)) || copy.entrySize() != entrySize) std::abort();
        copy.forEachSlot([&](uint32_t p, uint16_t id) {
            if (p >= copy.deviceIdCount() || copy.deviceIdAt(p) != id) std::abort();
        });
    });

    qvWalkEnclList(begin, list.size(), [&](uint32_t, const _QV_ENCL_INFO& entry) {
        qvForEachSlot(entry, [&](uint32_t, uint16_t id) { sum += id; });
    });
    volatile uint32_t sink = sum;
    (void)sink;
    return 0;
}
