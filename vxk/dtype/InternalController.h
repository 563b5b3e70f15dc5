#ifndef VXK_DTYPE_INTERNALCONTROLLER_H
#define VXK_DTYPE_INTERNALCONTROLLER_H

// The per-controller root object: the managed system that holds every storage object of one
// controller. Here is the part the storage objects use: the controller id and the reads they ask
// of the controller, each through the facade of the controller's storage library. The controller
// subsystem completes the class with its configuration operations and family subclasses.
//
// Threads: as fwk::dtype::RepositoryObject; the reads go through the facade, which serialises
// commands per controller.

#include <cstdint>
#include <string>

#include "cardlib/records/DriveRecords.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/TopLevelSystem.h"

namespace vxk {
namespace dtype {

class InternalController : public fwk::dtype::TopLevelSystem {
public:
    // Job states as CIM JobState numbers.
    enum JOB_STATE_ENUM {
        JOB_STATE_RUNNING = 4,
        JOB_STATE_SUSPENDED = 5,
        JOB_STATE_COMPLETED = 7,
        JOB_STATE_TERMINATED = 8,   // a terminate request
        JOB_STATE_KILLED = 9,       // a kill request
        JOB_STATE_NO_ACTIVITY = 11
    };

    // The storage library's controller id.
    static constexpr int KEY_CONTROLLER_ID = 2;

    // Empty object for the repository's restore.
    InternalController();
    explicit InternalController(fwk::dtype::OID oid);
    ~InternalController() override;

    // The controller id stored under KEY_CONTROLLER_ID; a missing one throws the code-1 lookup
    // failure of getValueAttributeInt.
    uint32_t getControllerId();

    // True on the controller line served by the card library, false on the integrated-RAID and
    // initiator-target families.
    virtual bool isQVController() = 0;

    // The logical drive's 32-bit allowed-operations set; returns the facade's status.
    uint32_t getAllowedOperationsonLD(uint32_t& operations, uint8_t targetId);
    // The drive's 32-bit allowed-operations set; returns the facade's status.
    uint32_t getAllowedOperationsonPD(uint32_t& operations, uint32_t deviceId);

    // Texts from the drive's ATA identify data; `out` is emptied first and set only on status 0.
    // A 19-character model string (identify byte 54) names model, part number and vendor in its
    // characters 6-23, 11-28 and 0-4; otherwise the model is its first 20 characters, the part
    // number the 8 bytes from identify byte 82 and the vendor the 4 bytes from byte 90.
    uint32_t getDriveModelNumber(uint8_t deviceId, std::string& out, uint16_t blockSize);
    uint32_t getDrivePartNumber(uint8_t deviceId, std::string& out, uint16_t blockSize);
    uint32_t getDriveVendorName(uint8_t deviceId, std::string& out, uint16_t blockSize);

    // The flash-module record of a flash card's drive; on a non-zero status all 20 bytes are 0xFF.
    uint32_t getTJSSDInfo(uint8_t deviceId, _VK_ZH_SSD_INFO_T& info);
    // The drive's SMART summary; on a non-zero status all 32 bytes are 0xFF.
    uint32_t getVqvPDSmartInfo(uint8_t deviceId, _QV_PD_SMART_INFO& info);

private:
    // Which identify text to take.
    enum class IdentifyText { MODEL, PART_NUMBER, VENDOR };
    uint32_t readIdentifyText(IdentifyText which, uint8_t deviceId, std::string& out, uint16_t blockSize);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_INTERNALCONTROLLER_H
