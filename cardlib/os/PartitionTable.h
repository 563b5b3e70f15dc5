// Partition table parsing behind system command 0/8: the classic master boot record and the GUID
// partition table behind a protective MBR, parsed into the caller's _VK_PARTITION_INFO_T.
//
// Thread safety: every function is reentrant and keeps no state between calls. The caller's
// buffers are borrowed for the duration of the call only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace __QVK_VELTOLIB__ {

// _VK_PARTITION_INFO_T: u32 partitionStyle at 0 (0 MBR, 1 GPT), u32 numPartitions at 4, then
// 112-byte entries from byte 8. Wire format shared with the provider: must not change.
constexpr uint32_t VK_PARTITION_INFO_HEAD_SIZE = 8;
constexpr uint32_t VK_PARTITION_ENTRY_SIZE = 112;
constexpr uint32_t VK_PARTITION_STYLE_MBR = 0;
constexpr uint32_t VK_PARTITION_STYLE_GPT = 1;
// Entry fields (offsets inside one 112-byte entry).
constexpr uint32_t VK_PART_BOOT_FLAG_OFF = 0;
constexpr uint32_t VK_PART_TYPE_OFF = 1;
constexpr uint32_t VK_PART_SIZE_SECTORS_OFF = 8;
constexpr uint32_t VK_PART_SIZE_MB_OFF = 16;
constexpr uint32_t VK_PART_TYPE_GUID_OFF = 24;
constexpr uint32_t VK_PART_DEVICE_NAME_OFF = 40;
constexpr uint32_t VK_PART_DEVICE_NAME_LEN = 72;

constexpr uint32_t VK_MBR_SIZE = 512;

// GPT limits. A header whose entry array is larger than this is taken as corrupt rather than
// read: real disks carry 128 entries of 128 bytes.
constexpr uint32_t VK_GPT_MAX_ENTRIES = 4096;
constexpr uint32_t VK_GPT_MIN_ENTRY_SIZE = 128;
constexpr uint32_t VK_GPT_MAX_ENTRY_SIZE = 4096;
constexpr uint32_t VK_DEFAULT_SECTOR_SIZE = 512;
constexpr uint32_t VK_MAX_SECTOR_SIZE = 65536;

// Reads bytes of an OS disk (or an image of one) at absolute byte offsets.
class BlockReaderIntf {
public:
    virtual ~BlockReaderIntf() = default;
    // Fills buf with exactly len bytes from offset; false when the read fails or comes up short.
    virtual bool readAt(uint64_t offset, void* buf, size_t len) = 0;
};

// Opens OS disk n (through the OS disk port), reads its partition table into info (size bytes)
// and closes it. Returns 0, 0x800B (null info), 0x800C (size below the 8-byte record head),
// 0xFFFFFFFF (n has no name), 0x8023 (disk cannot be opened or read) or the parser's status.
uint32_t GetPartitionInfoFunc(uint32_t ctrlId, int n, uint8_t* info, uint32_t size);

// Parses a disk: the MBR at byte 0, and the GPT it protects when its first entry has type 0xEE.
// sectorSize is the disk's logical sector size (512 or 4096 on real disks; anything else counts
// as 512). info must be zeroed by the caller and hold at least the 8-byte head.
uint32_t ParsePartitionTable(BlockReaderIntf& disk, uint32_t sectorSize, uint8_t* info,
                             uint32_t size, const char* devicePath);

// MBR (the 512-byte first sector): 0, or 0x800B for a null sector or record. A sector without
// the 0xAA55 signature leaves the record untouched and answers 0.
uint32_t ProcessMBRPartition(const uint8_t* mbr, uint8_t* info, uint32_t size);

// GPT from the header at LBA 1: 0, 0x8017 (the last entry block could not be read) or 0x8023
// (header unreadable, without the "EFI PART" signature, or describing an implausible entry
// array; the record then says GPT with 0 partitions). devicePath is copied (72 bytes at most,
// NUL-padded) into every entry. Entries beyond the record's room are counted, not written.
uint32_t ProcessGPTPartition(BlockReaderIntf& disk, uint32_t sectorSize, uint8_t* info,
                             uint32_t size, const char* devicePath);

}  // namespace __QVK_VELTOLIB__
