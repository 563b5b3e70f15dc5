// Fuzzes the partition table parser with disk images: the first input byte picks the logical
// sector size (512 or 4096), the rest is the disk from byte 0. Reads beyond the image fail, as
// a short disk's would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cardlib/os/PartitionTable.h"

namespace {

class MemoryDisk : public __QVK_VELTOLIB__::BlockReaderIntf {
public:
    MemoryDisk(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool readAt(uint64_t offset, void* buf, size_t len) override
    {
        if (offset > m_size || len > m_size - offset) {
            return false;
        }
        std::memcpy(buf, m_data + offset, len);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    uint32_t sectorSize = (data[0] & 1) != 0 ? 4096 : 512;
    MemoryDisk disk(data + 1, size - 1);
    // A record with room for 4 entries (so that "counted but not written" is exercised), with a
    // guard area after it that must stay untouched.
    std::vector<uint8_t> record(8 + 112 * 4 + 64, 0);
    uint32_t recordSize = 8 + 112 * 4;
    __QVK_VELTOLIB__::ParsePartitionTable(disk, sectorSize, record.data(), recordSize, "/dev/sda");
    for (size_t i = recordSize; i < record.size(); ++i) {
        if (record[i] != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
