#ifndef VXK_DTYPE_QUORVANHBA_H
#define VXK_DTYPE_QUORVANHBA_H

// The controller root object of the controller line served by the card library. Persisted: the root restored from the repository file
// receives the rediscovered root as a modification. The controller subsystem adds the family's
// operations to this class.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/InternalController.h"

namespace vxk::dtype {

class QuorvanHba : public InternalController {
public:
    // Empty object for the repository's restore.
    QuorvanHba() = default;
    // An empty root with only its OID.
    explicit QuorvanHba(fwk::dtype::OID oid) : InternalController(oid) {}
    // A root with only its OID and controller id.
    QuorvanHba(fwk::dtype::OID oid, uint32_t controllerId) : InternalController(oid, controllerId) {}
    QuorvanHba(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& info)
        : InternalController(oid, controllerId, info) {}

    bool isQVController() override { return true; }
    bool persist() override { return true; }
    // A bare root of this class (owned by the caller), for the changes delivered as modifications
    // of the stored root: a change of another class would not reach repository.xml.
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem*) override {
        return new QuorvanHba(oid);
    }

    // The levels the controller line accepts.
    bool validateRaidLevel(RAIDLevel level) override;

    // ---- controller-line operations (QuorvanHbaOps.cpp) ----
    // Every firmware image is a controller image (type 4); the image is not read.
    int getImageType(uint32_t size, uint8_t*& image) override;
    // Alarm enable, disable, silence (commands 1/8, 1/9, 1/10); another action answers 1 unsent.
    uint32_t initiateAlarmAction(AlarmAction action) override;
    // Erase types 1 and 2 fully initialise the logical drive, 3 formats the drive; any other type
    // is refused with STATUS_REFUSED and an ERROR trace, and nothing is sent.
    uint32_t erase(int target, unsigned int eraseType, std::string& jobId) override;
    uint32_t initiatePatrolReadAction(PatrolReadAction action, bool flag, std::string& jobId) override;
    uint32_t SetPatrolReadOpMode(int mode) override;
    // 0 manual, 1 automatic, 2 disabled; a failed read answers its status.
    uint32_t GetPatrolReadOpMode() override;
    // The status apart from the mode (the mode only on a successful read).
    uint32_t GetPatrolReadOpMode(int& mode) override;
    uint32_t getPatrolReadStatusInfo(_QV_PR_STATUS& status) override;
    uint32_t checkConsistency(int targetId, std::string& jobId, std::string poolOid) override;
    // The same as checkConsistency; a slot of this class of its own.
    virtual uint32_t checkVolumeConsistency(int targetId, std::string& jobId, std::string poolOid);
    uint32_t startBatteryLearning() override;
    uint32_t startBatterySleep() override;
    // Property ids 0-3 change one field of the battery properties; another id answers 0x10004.
    uint32_t setBatteryProperties(int property, fwk::dtype::ValueAttribute* value) override;
    uint32_t runSelfCheckTest(std::string testDuration, std::string& jobId) override;
    uint32_t getTTYLog(std::string& log) override;
    uint32_t clearTTYLog() override;
    // Clears a blocked logical drive's access policy instead of its pinned cache.
    uint32_t clearPinnedCache(uint32_t mode, uint32_t targetId) override;
    uint32_t getFirmwareTimeSeconds(uint32_t& seconds) override;
    // Dedicated spare: the command and the refreshed drive with its new spare object in one
    // transaction. A repository object that is not a PhysicalDrive fails its check (code 1)
    // before any transaction starts.
    uint32_t createDedicatedHotspare(fwk::dtype::RepositoryObject* drive, std::vector<int> arrays) override;
    uint32_t abortBackgroundInitialization(uint32_t targetId) override;
    uint32_t abortVolumeInitialization(uint8_t targetId) override;
    // RAID-level migration: on success a reconstruction job and a pool-expansion job (whose id is
    // handed back) and the refreshed logical drive, all in the command's transaction.
    uint32_t startVolumeReconstruction(int targetId, ReconstructionType type, RAIDLevel level,
                                       std::list<std::string> drives, std::string& jobId) override;
    // Capacity expansion by `percent`: as the migration with one reconstruction job.
    uint32_t startVolumeExpansion(int targetId, ReconstructionType type, RAIDLevel level,
                                  std::list<std::string> drives, std::string& jobId, int percent) override;
    // Type 1 starts a full initialization, any other a fast one.
    uint32_t startVolumeInitialization(int targetId, InitType type, std::string& jobId) override;
    uint32_t disableVolumePIState(int targetId) override;

    // ---- configuration log (ConfigLogCollection.cpp) ----
    // Fills the caller's record; 0 when everything needed was read.
    uint32_t getConfigLogData(_FW_CONFIGLOG_DATA& log) override;

    // ---- security and secure erase (QuorvanHbaSecurity.cpp) ----
    // An empty current key creates the lock key, a non-empty one replaces it.
    uint32_t initiateSecurity(std::string& newKey, std::string& keyId, std::string& currentKey,
                              std::string& passPhrase) override;
    uint32_t disableSecurity() override;
    // Breaks the lock with action 9 when the firmware allows it (bit 17 of the allowed
    // operations), else with action 10 for a foreign-locked drive, else answers 50 and sends
    // nothing; on success the drive object is refreshed inside the command's transaction.
    uint32_t breakDriveLock(uint32_t deviceId, bool foreignLocked) override;
    // Starts send their command inside a transaction and, on success, deliver a secure-erase job
    // whose number goes to `jobId` and set `started`; on failure both keep the caller's values.
    uint32_t secureEraseStartPD(uint32_t deviceId, uint8_t patternA, uint8_t patternB, uint32_t eraseType,
                                bool& started, std::string& jobId) override;
    uint32_t secureEraseStopPD(uint32_t deviceId) override;
    uint32_t secureEraseStartLD(uint32_t targetId, uint8_t patternA, uint8_t patternB, uint32_t eraseType,
                                int deleteFlag, bool& started, std::string& jobId) override;
    uint32_t secureEraseStopLD(uint32_t targetId) override;
    uint32_t getSecurityKeyId(uint16_t value, std::string& keyId) override;
    uint32_t setForeignSecurityKey(std::string const& key) override;
    // Secures the logical drive, then refreshes it, the pool's drives and the pool's Encryption
    // attribute (1) in one transaction; a failure leaves the repository unchanged.
    uint32_t makeVDSecure(uint32_t targetId, VirtualDisk* vd, Pool* pool) override;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_QUORVANHBA_H
