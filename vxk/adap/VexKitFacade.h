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
#include <list>
#include <string>
#include <vector>

#include "cardlib/os/OsMapping.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/StatusRecords.h"
#include "vxk/dtype/InternalController.h"

namespace fwk {
namespace dtype {
class RepositoryObject;
}
}  // namespace fwk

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

    // ---- Commands of the controller object's operations ----
    // Each takes the controller id first and returns the library status unchanged (0 = success).
    // The forms here answer 0x800E ("not supported", traced) for a family whose facade does not
    // send the command.

    // Controller: information (1/0), properties (1/1, 1/2), flash-card record (10/2), cache flush.
    virtual uint32_t getControllerInfo(uint32_t controllerId, _QV_CTRL_INFO& info);
    virtual uint32_t getControllerProperties(uint32_t controllerId, _QV_CTRL_PROP& properties);
    virtual uint32_t setControllerProperties(uint32_t controllerId, _QV_CTRL_PROP& properties);
    virtual uint32_t getZHDDInfo(uint32_t controllerId, _VK_ZH_DD_INFO_T& record);
    virtual uint32_t flushCache(uint32_t controllerId);
    // Puts the object (now the repository's) into the repository in a transaction of its own: a
    // creation, or a modification when `modify`. The caller holds no transaction.
    virtual void createOrModifyRepositoryObject(fwk::dtype::RepositoryObject* object, bool modify);
    // Progress of a logical drive (3/8) and of a drive (2/7).
    virtual uint32_t getLDJobStatus(uint32_t controllerId, uint32_t targetId, _QV_LD_PROGRESS& progress);
    virtual uint32_t getPDJobStatus(uint32_t controllerId, uint32_t deviceId, _QV_PD_PROGRESS& progress);
    // Configuration (4/0): a record of the configuration's size, allocated for the caller as
    // new uint8_t[size] (free with delete[]); with `sizeFirst` the size is read first.
    virtual uint32_t getConfigurationData(uint32_t controllerId, _QV_CONFIG_DATA*& out, bool sizeFirst, int flags);
    // Foreign configurations: scan (4/3), preview (4/5; allocated as getConfigurationData),
    // import (4/6) and clear (4/7); index 255 addresses all of them.
    virtual uint32_t scanForeignConfig(uint32_t controllerId, _QV_FOREIGN_CFG_GUIDS& guids);
    virtual uint32_t previewForeignConfig(uint32_t controllerId, uint8_t index, _QV_CONFIG_DATA*& out);
    virtual uint32_t importForeignConfig(uint32_t controllerId, uint8_t index);
    virtual uint32_t clearForeignConfig(uint32_t controllerId, uint8_t index);
    // Drives: information (2/0), actions, wanted state (2/19), missing drive (2/3), locate (2/8,
    // 2/9), logical drives of a drive (2/16), hot spares, copyback, diagnostic and VPD reads.
    virtual uint32_t getPhysicalDeviceInfo(uint32_t controllerId, uint16_t deviceId, _QV_PD_INFO& info);
    virtual uint32_t initiatePDAction(uint32_t controllerId, uint16_t deviceId,
                                      vxk::dtype::InternalController::DriveAction action);
    virtual uint32_t setPDState(uint32_t controllerId, uint16_t deviceId, vxk::dtype::InternalController::PDState state);
    virtual uint32_t replaceMissingPD(uint32_t controllerId, uint16_t deviceId, uint8_t arrayRef, uint8_t row);
    virtual uint32_t startLocatePD(uint32_t controllerId, uint16_t deviceId, uint8_t duration);
    virtual uint32_t stopLocatePD(uint32_t controllerId, uint16_t deviceId);
    virtual uint32_t getLDofPD(uint32_t controllerId, uint16_t deviceId, _VK_LD_OF_PD_T& lds);
    virtual uint32_t getAssociatedVirtualDisks(uint32_t controllerId, uint16_t deviceId, _VK_LD_OF_PD_T& lds);
    virtual uint32_t createGlobalHotspare(uint32_t controllerId, uint16_t deviceId);
    virtual uint32_t removeHotspare(uint32_t controllerId, uint16_t deviceId);
    virtual uint32_t startCopyback(uint32_t controllerId, uint32_t source, uint32_t destination, std::string& jobId);
    virtual uint32_t abortCopyback(uint32_t controllerId, uint32_t drive);
    virtual uint32_t runDriveSelfCheck(uint32_t controllerId, uint16_t deviceId, std::string& jobId);
    virtual uint32_t getDriveSku(uint32_t controllerId, uint16_t deviceId, std::string& sku);
    virtual uint32_t getDriveManufactureDate(uint32_t controllerId, uint16_t deviceId, std::string& date);
    // Logical drives: information (3/0), properties (3/2), locate (3/4, 3/5), consistency-check
    // abort (3/7), array information (4/8), SSD-cache list, enclosures (8/3, 8/4).
    virtual uint32_t getVirtualDiskInfo(uint32_t controllerId, uint8_t targetId, _QV_LD_INFO& info);
    virtual uint32_t setVirtualDiskProperties(uint32_t controllerId, uint8_t targetId, _QV_LD_PROPERTIES& properties);
    virtual uint32_t getArrayInformation(uint32_t controllerId, uint16_t arrayRef, _VK_ARRAY_INFO_T& info);
    virtual uint32_t startLocateLD(uint32_t controllerId, uint8_t targetId, uint8_t duration);
    virtual uint32_t stopLocateLD(uint32_t controllerId, uint8_t targetId);
    virtual uint32_t abortCheckConsistency(uint32_t controllerId, uint8_t targetId);
    virtual uint32_t assignLD(uint32_t controllerId, std::list<int> targetIds, int assign);
    virtual uint32_t getCacheRailLDs(uint32_t controllerId, std::list<int> targetIds);
    virtual uint32_t locateEnclosure(uint32_t controllerId, uint16_t enclosureDeviceId);
    virtual uint32_t shutdownEnclosure(uint32_t controllerId, uint16_t enclosureDeviceId);
    // Suspend ("3") and resume ("32770") of background work.
    virtual uint32_t suspendResumeCheckConsistency(uint32_t controllerId, uint8_t id, std::string requestedState);
    virtual uint32_t suspendResumeBadBlockScan(uint32_t controllerId, uint8_t id, std::string requestedState);
    virtual uint32_t suspendResumePdRebuild(uint32_t controllerId, uint8_t id, std::string requestedState);
    virtual uint32_t suspendResumeLdReconstruction(uint32_t controllerId, uint8_t id, std::string requestedState);
    virtual uint32_t suspendResumeCopyback(uint32_t controllerId, uint8_t id, std::string requestedState);
    virtual uint32_t suspendResumeBackgroundInit(uint32_t controllerId, uint8_t id, std::string requestedState);
    // Event log: clear (7/2), sequence numbers (7/0), count, events (7/1 into the caller's list).
    virtual uint32_t clearEvents(uint32_t controllerId);
    virtual uint32_t getEventSequenceInfo(uint32_t controllerId, _QV_EVT_LOG_INFO& info);
    virtual uint32_t getEventCount(uint32_t controllerId, uint32_t& count, _QV_EVT_LOG_INFO& info);
    virtual uint32_t getEventDetails(uint32_t controllerId, uint32_t first, _QV_EVT_LIST* list);
};

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_VEXKITFACADE_H
