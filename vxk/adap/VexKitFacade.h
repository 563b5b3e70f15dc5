#ifndef VXK_ADAP_VEXKITFACADE_H
#define VXK_ADAP_VEXKITFACADE_H

// The facade of one storage library family: the provider's way to one library's commands for the
// controllers it serves. This is the part of its interface that the storage objects call while
// they fill or refresh themselves; every read takes the controller id first and returns the
// library status unchanged (0 = success). The library-family facades replace these with their
// working forms; the base answers 1 ("not supported") and leaves the record as it was.
//
// Threads: safe for concurrent use; the library serialises the commands of one controller.

#include <cstdint>
#include <string>
#include <vector>

#include "cardlib/os/OsMapping.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"

namespace vxk {
namespace adap {

// _VK_PARTITION_INFO_T as the provider passes it to system command 0/8: the 8-byte head and room
// for 128 entries of 112 bytes.
constexpr uint32_t VK_PARTITION_INFO_ENTRIES = 128;
constexpr uint32_t VK_PARTITION_INFO_SIZE =
    __QVK_VELTOLIB__::VK_PARTITION_INFO_HEAD_SIZE + VK_PARTITION_INFO_ENTRIES * __QVK_VELTOLIB__::VK_PARTITION_ENTRY_SIZE;
static_assert(VK_PARTITION_INFO_SIZE == 14344, "partition record is 14344 bytes");

// Bytes of ATA identify data.
constexpr uint32_t ATA_IDENTIFY_SIZE = 512;

class VexKitFacade {
public:
    // Result of an operation the facade's family does not offer.
    static constexpr unsigned NOT_SUPPORTED = 1;

    VexKitFacade() = default;
    virtual ~VexKitFacade() = default;
    VexKitFacade(VexKitFacade const&) = delete;
    VexKitFacade& operator=(VexKitFacade const&) = delete;

    // Battery reads into the caller's record. getBBUStatus answers 0x22
    // (QV_STATUS_BBU_NOT_PRESENT) when the controller has no battery. getBBUFRUInfo fills the
    // 32-byte FRU text area of the battery pack.
    virtual unsigned getBBUStatus(uint32_t controllerId, _QV_BBU_STATUS& status);
    virtual unsigned getBBUCapacityInfo(uint32_t controllerId, _QV_BBU_CAPACITY_INFO& capacity);
    virtual unsigned getBBUDesignInfo(uint32_t controllerId, _QV_BBU_DESIGN_INFO& design);
    virtual unsigned getBBUProperties(uint32_t controllerId, _QV_BBU_PROPERTIES& properties);
    virtual unsigned getBBUFRUInfo(uint32_t controllerId, char (&fruText)[32]);

    // The enclosure services module's FRU number, serial number and zoning texts of an enclosure;
    // the texts the read could not fill are left as they were.
    virtual unsigned getEsmFRUandSRNo(uint32_t enclosureDeviceId, uint32_t controllerId, std::string& fru,
                                      std::string& serial, std::string& zoning);

    // Drive and logical-drive reads.
    // Reads block 0 of the drive (a block size of 0 counts as 512); on success sets `flag` to 1
    // when a partition entry of the MBR is marked bootable (0x80), else leaves it unchanged.
    virtual unsigned getBootFlagData(uint32_t controllerId, int blockSize, uint16_t deviceId, int& flag);
    // Zeroes and fills the OS disk of each physical drive (library command 1/21).
    virtual unsigned getPDDistribution(uint32_t controllerId, _VK_DRIVE_DISTRIBUTION_T& distribution);
    // Fills the caller's VK_PARTITION_INFO_SIZE-byte partition record of OS disk `osDevice` (system
    // command 0/8); the buffer stays the caller's. A null buffer fails the check
    // "Partition info is NULL".
    virtual unsigned getPartitionInfo(uint32_t controllerId, uint8_t osDevice, uint8_t id, uint8_t*& buffer);
    // The drive's 32-bit allowed-operations set (library command 2/20).
    virtual unsigned getPDAllowedOperations(uint32_t controllerId, uint16_t deviceId, uint32_t& operations);
    // The logical drive's 32-bit allowed-operations set (library command 3/14).
    virtual unsigned getLDAllowedOperations(uint32_t controllerId, uint8_t targetId, uint32_t& operations);
    // The flash-module record of a flash card's drive.
    virtual unsigned getZHSSDInfo(uint32_t controllerId, uint8_t deviceId, _VK_ZH_SSD_INFO_T& info);
    // The drive's SMART summary (direct firmware command 0x02020100).
    virtual unsigned getPdSmartInfo(uint32_t controllerId, uint8_t deviceId, _QV_PD_SMART_INFO& info);
    // The drive's ATA identify data (ATA_IDENTIFY_SIZE bytes on success) by SCSI pass-through.
    virtual unsigned getSataDriveInfoUsingSCSI(uint32_t controllerId, uint8_t deviceId, uint16_t blockSize,
                                               std::vector<uint8_t>& identify);
};

} // namespace adap
} // namespace vxk

#endif // VXK_ADAP_VEXKITFACADE_H
