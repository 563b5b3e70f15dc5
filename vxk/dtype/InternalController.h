#ifndef VXK_DTYPE_INTERNALCONTROLLER_H
#define VXK_DTYPE_INTERNALCONTROLLER_H

// The per-controller root object: the managed system that holds every storage object of one
// controller. Here is the part the storage objects use: the controller id and the reads they ask
// of the controller, each through the facade of the controller's storage library. The controller
// subsystem completes the class with its configuration operations and family subclasses.
//
// Threads: as fwk::dtype::RepositoryObject; the reads go through the facade, which serialises
// commands per controller.

#include <atomic>
#include <cstdint>
#include <string>

#include "cardlib/records/DriveRecords.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/TopLevelSystem.h"

namespace vxk {
namespace adap {
struct _Vxk_System_Info;
}  // namespace adap
}  // namespace vxk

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

    static constexpr int KEY_ARRAY_COUNT = 3;
    static constexpr int KEY_LOG_DRV_COUNT = 4;
    static constexpr int KEY_SPARES_COUNT = 5;
    static constexpr int KEY_SAS_ADDRESS = 14;
    static constexpr int KEY_IT_FAMILY = 16;   // non-zero for an initiator-target controller
    static constexpr int KEY_PRODUCT_NAME = 17;
    static constexpr int KEY_IR2_FAMILY = 18;  // non-zero for an integrated-RAID controller of "veltolibtj"
    static constexpr int KEY_IR3_FAMILY = 19;  // non-zero for an integrated-RAID controller of "vexkitir-3"

    // Empty object for the repository's restore.
    InternalController();
    explicit InternalController(fwk::dtype::OID oid);
    // The root of a discovered controller: the controller id, the counts, the SAS address and the
    // product name of the summary, then the family flags from the controller information read
    // through the controller's facade (all 0 when it cannot be read).
    InternalController(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& info);
    ~InternalController() override;

    // Family tests: the object's own flag attribute is non-zero.
    bool isITCtrlTLS();
    bool isIR2CtrlTLS();
    bool isIR3CtrlTLS();

    // Deletes (one transaction each) every Pool of this controller one of whose drive descriptors
    // names no PhysicalDrive of this controller, then sets the pool counter to one more than the
    // highest number after ":Pool:" in the remaining pools' OIDs (0 when none). Opens its own
    // transactions: never call it inside one.
    virtual void resetPoolCtr();
    // This object's OID extended by "<controller id>:Pool:<counter>"; advances the counter.
    virtual fwk::dtype::OID getNewPoolOid();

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

protected:
    // The number the next new pool OID takes.
    std::atomic<uint64_t> m_PoolCounter{0};

private:
    // Which identify text to take.
    enum class IdentifyText { MODEL, PART_NUMBER, VENDOR };
    uint32_t readIdentifyText(IdentifyText which, uint8_t deviceId, std::string& out, uint16_t blockSize);
};

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_INTERNALCONTROLLER_H
