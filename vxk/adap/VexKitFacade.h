#ifndef VXK_ADAP_VEXKITFACADE_H
#define VXK_ADAP_VEXKITFACADE_H

// The facade of one storage library family: the operations the storage objects and the controller
// object call to read from a controller. Each takes the controller id first and returns the
// library status unchanged (0 = success). This is the interface the storage object model needs;
// the facades of the library families implement it over their command packets.
//
// Threads: implementations are safe for concurrent use (the library serialises commands per
// controller).

#include <cstdint>
#include <vector>

#include "cardlib/os/OsMapping.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/records/DriveRecords.h"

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
    VexKitFacade() = default;
    virtual ~VexKitFacade() = default;
    VexKitFacade(VexKitFacade const&) = delete;
    VexKitFacade& operator=(VexKitFacade const&) = delete;

    // Reads block 0 of the drive (a block size of 0 counts as 512); on success sets `flag` to 1
    // when a partition entry of the MBR is marked bootable (0x80), else leaves it unchanged.
    virtual uint32_t getBootFlagData(uint32_t controllerId, int blockSize, uint16_t deviceId, int& flag) = 0;
    // Zeroes and fills the OS disk of each physical drive (library command 1/21).
    virtual uint32_t getPDDistribution(uint32_t controllerId, _VK_DRIVE_DISTRIBUTION_T& distribution) = 0;
    // Fills the caller's VK_PARTITION_INFO_SIZE-byte partition record of OS disk `osDevice` (system
    // command 0/8); the buffer stays the caller's. A null buffer fails the check
    // "Partition info is NULL".
    virtual uint32_t getPartitionInfo(uint32_t controllerId, uint8_t osDevice, uint8_t id, uint8_t*& buffer) = 0;
    // The drive's 32-bit allowed-operations set (library command 2/20).
    virtual uint32_t getPDAllowedOperations(uint32_t controllerId, uint16_t deviceId, uint32_t& operations) = 0;
    // The logical drive's 32-bit allowed-operations set (library command 3/14).
    virtual uint32_t getLDAllowedOperations(uint32_t controllerId, uint8_t targetId, uint32_t& operations) = 0;
    // The flash-module record of a flash card's drive.
    virtual uint32_t getZHSSDInfo(uint32_t controllerId, uint8_t deviceId, _VK_ZH_SSD_INFO_T& info) = 0;
    // The drive's SMART summary (direct firmware command 0x02020100).
    virtual uint32_t getPdSmartInfo(uint32_t controllerId, uint8_t deviceId, _QV_PD_SMART_INFO& info) = 0;
    // The drive's ATA identify data (ATA_IDENTIFY_SIZE bytes on success) by SCSI pass-through.
    virtual uint32_t getSataDriveInfoUsingSCSI(uint32_t controllerId, uint8_t deviceId, uint16_t blockSize,
                                               std::vector<uint8_t>& identify) = 0;
};

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_VEXKITFACADE_H
