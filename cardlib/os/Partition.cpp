// Partition tables: MBR and GPT parsing for system command 0/8.
#include "cardlib/os/Partition.h"
#include "cardlib/os/PartitionTable.h"

#include <fcntl.h>

#include <cstdio>

#include <cstring>
#include <vector>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/os/OsMapping.h"
#include "cardlib/os/OsSeams.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint32_t MBR_TABLE_OFF = 446;
constexpr uint32_t MBR_ENTRY_SIZE = 16;
constexpr uint32_t MBR_ENTRIES = 4;
constexpr uint32_t MBR_SIGNATURE_OFF = 510;
constexpr uint16_t MBR_SIGNATURE = 0xAA55;
constexpr uint8_t MBR_TYPE_GPT_PROTECTIVE = 0xEE;
constexpr uint8_t MBR_BOOT_INDICATOR = 0x80;

// GPT header fields (offsets in the header sector).
constexpr char GPT_SIGNATURE[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
constexpr uint32_t GPT_ENTRY_LBA_OFF = 72;
constexpr uint32_t GPT_NUM_ENTRIES_OFF = 80;
constexpr uint32_t GPT_ENTRY_SIZE_OFF = 84;
// GPT entry fields.
constexpr uint32_t GPT_ENTRY_FIRST_LBA_OFF = 32;
constexpr uint32_t GPT_ENTRY_LAST_LBA_OFF = 40;
constexpr uint32_t GPT_GUID_SIZE = 16;
// EFI system partition type C12A7328-F81F-11D2-BA4B-00A0C93EC93B as stored on disk.
constexpr uint8_t EFI_SYSTEM_PARTITION_GUID[GPT_GUID_SIZE] = {
    0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
    0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
constexpr uint8_t ZERO_GUID[GPT_GUID_SIZE] = {};

// _QV_LD_PROGRESS: 36 bytes, byte 0 = active operations, bit 2 = foreground initialisation.
constexpr uint8_t LD_PROGRESS_FGI_ACTIVE = 0x04;

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Size in MiB of a number of logical sectors, without overflowing for any sector count.
uint64_t sectorsToMiB(uint64_t sectors, uint32_t sectorSize)
{
    uint32_t shift = 0;
    while ((1u << shift) < sectorSize) {
        ++shift;
    }
    return shift >= 20 ? sectors << (shift - 20) : sectors >> (20 - shift);
}

uint32_t entriesThatFit(uint32_t size)
{
    return size < VK_PARTITION_INFO_HEAD_SIZE ? 0 : (size - VK_PARTITION_INFO_HEAD_SIZE) / VK_PARTITION_ENTRY_SIZE;
}

uint8_t* entryAt(uint8_t* info, uint32_t k) { return info + VK_PARTITION_INFO_HEAD_SIZE + VK_PARTITION_ENTRY_SIZE * k; }

}  // namespace

uint32_t ProcessMBRPartition(const uint8_t* mbr, uint8_t* info, uint32_t size)
{
    if (mbr == nullptr || info == nullptr || size < VK_PARTITION_INFO_HEAD_SIZE) {
        return VK_ERR_NULL_POINTER;
    }
    uint16_t signature = qvLe16(mbr + MBR_SIGNATURE_OFF);
    if (signature != MBR_SIGNATURE) {
        DebugLog("GetPartitionInfoFunc: Unknown partition signature 0x%x", signature);
        return 0;
    }
    uint32_t used = 0;
    for (uint32_t i = 0; i < MBR_ENTRIES; ++i) {
        if (qvLe32(mbr + MBR_TABLE_OFF + MBR_ENTRY_SIZE * i + 12) != 0) {
            ++used;
        }
    }
    qvSetLe32(info, 0, VK_PARTITION_STYLE_MBR);
    qvSetLe32(info, 4, used);
    uint32_t fit = entriesThatFit(size);
    uint32_t written = 0;
    for (uint32_t i = 0; i < MBR_ENTRIES && written < used && written < fit; ++i) {
        const uint8_t* e = mbr + MBR_TABLE_OFF + MBR_ENTRY_SIZE * i;
        uint32_t sectors = qvLe32(e + 12);
        if (sectors == 0) {
            continue;
        }
        uint8_t* out = entryAt(info, written++);
        std::memset(out, 0, VK_PARTITION_ENTRY_SIZE);
        out[VK_PART_BOOT_FLAG_OFF] = e[0] == MBR_BOOT_INDICATOR ? 1 : 0;
        out[VK_PART_TYPE_OFF] = e[4];
        qvSetLe64(out, VK_PART_SIZE_SECTORS_OFF, sectors);
        // The MBR counts 512-byte sectors whatever the disk's logical sector size.
        qvSetLe64(out, VK_PART_SIZE_MB_OFF, sectorsToMiB(sectors, VK_DEFAULT_SECTOR_SIZE));
    }
    return 0;
}

uint32_t ProcessGPTPartition(BlockReaderIntf& disk, uint32_t sectorSize, uint8_t* info, uint32_t size,
                             const char* devicePath)
{
    if (info == nullptr || size < VK_PARTITION_INFO_HEAD_SIZE) {
        return VK_ERR_NULL_POINTER;
    }
    qvSetLe32(info, 0, VK_PARTITION_STYLE_GPT);
    qvSetLe32(info, 4, 0);
    if (sectorSize < VK_DEFAULT_SECTOR_SIZE || sectorSize > VK_MAX_SECTOR_SIZE || !isPowerOfTwo(sectorSize)) {
        sectorSize = VK_DEFAULT_SECTOR_SIZE;
    }

    // The header sits in LBA 1 of the disk's own logical sectors.
    std::vector<uint8_t> block(sectorSize);
    if (!disk.readAt(sectorSize, block.data(), sectorSize)) {
        DebugLog("ProcessGPTPartition: Failed to read GPT header");
        return VK_ERR_DEVICE_READ_FAILED;
    }
    if (std::memcmp(block.data(), GPT_SIGNATURE, sizeof(GPT_SIGNATURE)) != 0) {
        DebugLog("ProcessGPTPartition: GPT header signature missing");
        return VK_ERR_DEVICE_READ_FAILED;
    }
    uint64_t entryLba = qvLe64(block.data() + GPT_ENTRY_LBA_OFF);
    uint32_t numEntries = qvLe32(block.data() + GPT_NUM_ENTRIES_OFF);
    uint32_t entrySize = qvLe32(block.data() + GPT_ENTRY_SIZE_OFF);
    // Entries never straddle two sectors when both sizes are powers of two and the entry is no
    // larger than a sector; anything else is a corrupt header, not a disk to read end to end.
    uint64_t arrayBytes = static_cast<uint64_t>(numEntries) * entrySize;
    uint64_t blocks = (arrayBytes + sectorSize - 1) / sectorSize;
    if (numEntries > VK_GPT_MAX_ENTRIES || entrySize < VK_GPT_MIN_ENTRY_SIZE || entrySize > VK_GPT_MAX_ENTRY_SIZE ||
        entrySize > sectorSize || !isPowerOfTwo(entrySize) || entryLba < 2 ||
        entryLba > (static_cast<uint64_t>(INT64_MAX) / sectorSize) - blocks - 1) {
        DebugLog("ProcessGPTPartition: GPT header describes an invalid entry array (lba %llu, count %u, size %u)",
              static_cast<unsigned long long>(entryLba), numEntries, entrySize);
        return VK_ERR_DEVICE_READ_FAILED;
    }

    uint32_t status = 0;
    uint32_t found = 0;
    uint32_t fit = entriesThatFit(size);
    uint32_t perBlock = sectorSize / entrySize;
    char name[VK_PART_DEVICE_NAME_LEN] = {};
    if (devicePath != nullptr) {
        std::strncpy(name, devicePath, sizeof(name) - 1);
    }
    for (uint64_t b = 0; b < blocks; ++b) {
        if (!disk.readAt((entryLba + b) * sectorSize, block.data(), sectorSize)) {
            DebugLog("ProcessGPTPartition: Failed to read GPT Entry... block read #%d", static_cast<int>(b));
            status = VK_ERR_OS_CALL_FAILED;
            continue;
        }
        status = 0;
        for (uint32_t j = 0; j < perBlock; ++j) {
            uint64_t index = b * perBlock + j;
            if (index >= numEntries) {
                break;
            }
            const uint8_t* e = block.data() + static_cast<size_t>(j) * entrySize;
            // An unused entry has an all-zero type GUID. Testing only the first byte would miss
            // used entries whose stored GUID starts with 0 (an HFS+ partition, for one) and offer
            // a disk that holds data as empty.
            if (std::memcmp(e, ZERO_GUID, GPT_GUID_SIZE) == 0) {
                continue;
            }
            if (found < fit) {
                uint8_t* out = entryAt(info, found);
                std::memset(out, 0, VK_PARTITION_ENTRY_SIZE);
                out[VK_PART_BOOT_FLAG_OFF] =
                    std::memcmp(e, EFI_SYSTEM_PARTITION_GUID, GPT_GUID_SIZE) == 0 ? 1 : 0;
                out[VK_PART_TYPE_OFF] = MBR_TYPE_GPT_PROTECTIVE;
                uint64_t sectors = qvLe64(e + GPT_ENTRY_LAST_LBA_OFF) + 1 - qvLe64(e + GPT_ENTRY_FIRST_LBA_OFF);
                qvSetLe64(out, VK_PART_SIZE_SECTORS_OFF, sectors);
                qvSetLe64(out, VK_PART_SIZE_MB_OFF, sectorsToMiB(sectors, sectorSize));
                std::memcpy(out + VK_PART_TYPE_GUID_OFF, e, GPT_GUID_SIZE);
                std::memcpy(out + VK_PART_DEVICE_NAME_OFF, name, sizeof(name));
            }
            ++found;
        }
    }
    qvSetLe32(info, 4, found);
    return status;
}

uint32_t ParsePartitionTable(BlockReaderIntf& disk, uint32_t sectorSize, uint8_t* info, uint32_t size,
                             const char* devicePath)
{
    uint8_t mbr[VK_MBR_SIZE];
    if (!disk.readAt(0, mbr, sizeof(mbr))) {
        DebugLog("GetPartitionInfoFunc: failed to read from device %s", devicePath != nullptr ? devicePath : "");
        return VK_ERR_DEVICE_READ_FAILED;
    }
    if (mbr[MBR_TABLE_OFF + 4] == MBR_TYPE_GPT_PROTECTIVE) {
        return ProcessGPTPartition(disk, sectorSize, info, size, devicePath);
    }
    return ProcessMBRPartition(mbr, info, size);
}

uint32_t GetPartitionInfoFunc(uint32_t ctrlId, int n, uint8_t* info, uint32_t size)
{
    if (info == nullptr) {
        DebugLog("GetPartitionInfoFunc: VK_PARTITION_INFO_T passed in as NULL");
        return VK_ERR_NULL_POINTER;
    }
    if (size < VK_PARTITION_INFO_HEAD_SIZE) {
        return VK_ERR_BUFFER_TOO_SMALL;
    }
    char letters[4] = {};
    if (get_os_device_name_from_device_number(n, letters) != 0) {
        return 0xFFFFFFFFu;
    }
    char path[VK_OS_DEVICE_PATH_LEN] = {};
    std::snprintf(path, sizeof(path), "/dev/sd%s", letters);
    OsDevicePortIntf& port = osDevicePort();
    int fd = port.openDevice(path, O_RDONLY);
    if (fd < 0) {
        DebugLog("GetPartitionInfoFunc: failed to open device %s", path);
        return VK_ERR_DEVICE_READ_FAILED;
    }
    uint32_t sectorSize = port.logicalSectorSize(fd);
    uint32_t status = 0;
    {
        PortBlockReader reader(port, fd);
        status = ParsePartitionTable(reader, sectorSize, info, size, path);
    }
    port.closeDevice(fd);
    return status;
}

uint32_t GetPartitionInfo(_VK_LIB_CMD_PARAM_T* packet)
{
    uint8_t* data = packetData(packet);
    uint32_t size = packetDataSize(packet);
    if (data == nullptr) {
        return VK_ERR_NULL_POINTER;
    }
    if (size < VK_PARTITION_INFO_HEAD_SIZE) {
        return VK_ERR_BUFFER_TOO_SMALL;
    }
    std::memset(data, 0, size);
    uint32_t ctrlId = packetCtrlId(packet);
    uint8_t diskNumber = paramByte(packet, 0);
    uint8_t targetId = paramByte(packet, 1);
    uint8_t progress[LD_PROGRESS_SIZE] = {};
    if (ReadLdProgress(ctrlId, targetId, progress) == 0 && (progress[0] & LD_PROGRESS_FGI_ACTIVE) != 0) {
        DebugLog("GetPartitionInfo: Init is in progress, returning success with zero partitions!");
        return 0;
    }
    return GetPartitionInfoFunc(ctrlId, diskNumber, data, size);
}

}  // namespace __QVK_VELTOLIB__
