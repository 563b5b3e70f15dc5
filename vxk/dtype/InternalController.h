#ifndef VXK_DTYPE_INTERNALCONTROLLER_H
#define VXK_DTYPE_INTERNALCONTROLLER_H

// The per-controller root object: the managed system that holds every storage object of one
// controller (inventory, drives, arrays, pools, spares, virtual disks, enclosures, batteries,
// jobs), a handful of summary attributes, and every configuration operation the CIM side can ask
// of a controller. Each operation finds the facade of the controller's storage library
// (vxk::adap::VexkitAdapter::getFacadeInstance), calls one facade operation with the controller id
// first, and where the configuration changed brings the repository in step inside one update
// transaction that it ends on every path (runGuarded).
//
// The class is abstract (isQVController); the facade of each library family creates one
// subclass object per controller, and the subclasses override the family-specific operations.
// The forms here either work for every family or refuse with env::QelaException code 2.
//
// The virtual operations are declared in the slot order of the controller object's interface:
// keep that order when adding to them.
//
// Threads: the object holds no lock of its own. Its operations run on the CIM request threads and
// on the event thread; commands are serialised per controller by the storage library and
// repository changes by update transactions. No operation may be called while the calling thread
// holds an update transaction, unless it takes the transaction as an argument.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/VkStatus.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/dtype/InternalControllerAttributes.h"
#include "vxk/dtype/InternalControllerRecords.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/ThreadSafety.h"
#include "fwk/dtype/JobStates.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/dvapi/TransactionId.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/StorageComponent.h"

namespace fwk::dtype {
class Attribute;
class Component;
class JobComponent;
class RepositoryObject;
class ValueAttribute;
}  // namespace fwk::dtype

namespace vxk {
namespace adap {
// The summary of one controller that the facade's discovery builds (vxk/adap/VexKitFacade.h).
struct _Vxk_System_Info;
}  // namespace adap

namespace dtype {

class Array;
class Pool;
class Spare;
class VirtualDisk;

// Summary of one controller, built by the facade's discovery and handed to the constructor
// (vxk/adap/VexKitFacade.h defines it).
using adap::_Vxk_System_Info;

class InternalController : public fwk::dtype::TopLevelSystem, public fwk::dtype::JobStates {
public:
    // ---- nested types ----

    // Job states (JOB_STATE_ENUM, as CIM JobState numbers) come from fwk::dtype::JobStates.

    // Drive actions of initiateDriveAction; the facade turns each into a drive command of the
    // storage library. 9 and 10 break a drive's lock (controller line only).
    enum DriveAction {
        DRIVE_MAKE_ONLINE = 0,
        DRIVE_MAKE_OFFLINE = 1,
        DRIVE_MARK_MISSING = 2,
        DRIVE_START_REBUILD = 3,
        DRIVE_CANCEL_REBUILD = 4,
        DRIVE_PREPARE_REMOVAL = 5,
        DRIVE_UNDO_PREPARE_REMOVAL = 6,
        DRIVE_FORMAT = 7,
        DRIVE_ABORT_FORMAT = 8,
        DRIVE_BREAK_LOCK = 9,
        DRIVE_BREAK_LOCK_ERASE = 10
    };

    // Firmware drive states (the wanted state of setDriveState and of the drive actions).
    enum PDState {
        PD_STATE_UNCONFIGURED_GOOD = 0x00,
        PD_STATE_UNCONFIGURED_BAD = 0x01,
        PD_STATE_HOT_SPARE = 0x02,
        PD_STATE_OFFLINE = 0x10,
        PD_STATE_FAILED = 0x11,
        PD_STATE_REBUILD = 0x14,
        PD_STATE_ONLINE = 0x18,
        PD_STATE_SYSTEM = 0x40
    };

    // RAID levels as their numbers; 18 is RAID 1E, 207 R1-EC, 114 the RAID 1E support answer.
    enum RAIDLevel : uint32_t {
        RAID_0 = 0,
        RAID_1 = 1,
        RAID_5 = 5,
        RAID_6 = 6,
        RAID_10 = 10,
        RAID_1E = 18,
        RAID_50 = 50,
        RAID_60 = 60,
        RAID_1E_RLQ0 = 114,
        RAID_R1EC = 207
    };

    enum AlarmAction { ALARM_ENABLE = 0, ALARM_DISABLE = 1, ALARM_SILENCE = 2 };
    enum PatrolReadAction { PATROL_READ_START = 0, PATROL_READ_STOP = 1 };
    enum ReadPolicy { READ_NO_AHEAD = 0, READ_AHEAD = 1, READ_ADAPTIVE = 2 };
    enum WritePolicy { WRITE_THROUGH = 0, WRITE_BACK = 1, WRITE_BACK_BAD_BBU = 2 };
    enum IOPolicy { IO_CACHED = 0, IO_READ_CACHE = 1, IO_WRITE_CACHE = 2, IO_DIRECT = 3 };
    // Kinds of reconstruction and initialization; the family forms give the values meaning.
    enum ReconstructionType { RECONSTRUCTION_DEFAULT = 0 };
    enum InitType { INIT_FAST = 0, INIT_FULL = 1 };

    // The controller's settings: exactly the firmware's properties record, copied byte for byte.
    using _CTRL_PROPERTIES = _QV_CTRL_PROP;

    // One foreign array as an import would create it.
    struct _ImportableArray {
        uint16_t arrayRef = 0;
        std::list<uint32_t> drives;  // per present slot: u16 device id | u16 sequence number << 16
        int missingDrives = 0;
        uint16_t spanDepth = 1;
        std::list<uint16_t> spannedArrays;
    };
    // One foreign hot spare.
    struct _ImportableSpare {
        bool dedicated = false;
        uint32_t deviceId = 0;
        std::list<uint16_t> arrays;  // served arrays of a dedicated spare
    };
    // What importing would create; the entries are the caller's to free.
    struct _ImportableConfiguration {
        std::list<_ImportableArray*> arrays;
        std::list<_ImportableSpare*> spares;
    };

    // The firmware's event-log sequence record, copied byte for byte.
    struct _FW_EVT_LOG_INFO {
        uint8_t bytes[sizeof(_QV_EVT_LOG_INFO)];
    };
    // One event of the controller's log.
    struct _FW_EVT_LOG {
        uint32_t seqNum = 0;
        uint32_t timeStamp = 0;  // firmware time
        uint16_t locale = 0;
        int8_t evtClass = 0;
        uint32_t code = 0;
        std::string description;  // at most 128 bytes
    };

    static constexpr int CONFIGLOG_TEXT = 256;
    static constexpr int CONFIGLOG_CACHE_TEXTS = 7;
    static constexpr int CONFIGLOG_SAS_ADDRESSES = 4;
    static constexpr int CONFIGLOG_IMAGES = 8;
    static constexpr int CONFIGLOG_MAX_LDS = 256;
    static constexpr int CONFIGLOG_MAX_PDS = 256;

    // One logical drive of the configuration log.
    struct _FW_CONFIGLOG_LD_DATA {
        char name[16];
        uint32_t lun;
        char raidLevel[CONFIGLOG_TEXT];
        uint32_t stripeSize;  // bytes
        uint64_t sizeMB;      // MiB
        char state[CONFIGLOG_TEXT];
        char hotSpare[CONFIGLOG_TEXT];
        uint8_t cachePolicyCount;
        char cachePolicy[CONFIGLOG_CACHE_TEXTS][CONFIGLOG_TEXT];
        uint16_t diskCount;
    };
    // One physical drive of the configuration log.
    struct _FW_CONFIGLOG_PD_DATA {
        uint8_t inquiryData[96];
        uint8_t vpdPage83[64];
        uint16_t deviceId;
        uint16_t seqNum;
        uint16_t enclosureId;
        uint8_t sasAddressCount;
        char sasAddress[CONFIGLOG_SAS_ADDRESSES][CONFIGLOG_TEXT];
        char linkSpeed[CONFIGLOG_TEXT];
        char interfaceType[CONFIGLOG_TEXT];
        char state[CONFIGLOG_TEXT];
        char arrayText[CONFIGLOG_TEXT];
        uint64_t rawSize;  // blocks
    };
    struct _FW_CONFIGLOG_IMAGE {
        char imageName[8];
        char imageVersion[32];
        char imageBuildDate[32];
    };
    // The whole configuration log, filled by the family forms of getConfigLogData.
    struct _FW_CONFIGLOG_DATA {
        uint32_t reserved;
        char productName[80];
        char serialNumber[32];
        uint16_t flashSize;
        uint16_t nvramSize;
        uint16_t memorySize;
        char patrolReadState[CONFIGLOG_TEXT];
        char patrolReadConfig[CONFIGLOG_TEXT];
        uint8_t patrolReadRate;
        char reconstructionState[CONFIGLOG_TEXT];
        uint8_t reconstructionRate;
        uint32_t imageCount;
        _FW_CONFIGLOG_IMAGE images[CONFIGLOG_IMAGES];
        uint8_t ctrlState;
        char batteryStatus[CONFIGLOG_TEXT];
        uint16_t batteryTemp;
        uint16_t pdCount;
        uint16_t pdFailed;
        uint16_t pdPredictedFailure;
        uint16_t ldCount;
        uint16_t ldDegraded;
        uint16_t ldOffline;
        _FW_CONFIGLOG_LD_DATA ldData[CONFIGLOG_MAX_LDS];
        _FW_CONFIGLOG_PD_DATA pdData[CONFIGLOG_MAX_PDS];
    };

    // An enclosure element as the library reports it, and the caller's element control record (its
    // first two bytes are sent). The bytes are the library's.
    struct _ENCL_ELEM_DATA {
        uint8_t data[32];
    };
    struct _ENCL_ELEM_DATA_SET {
        uint8_t data[32];
    };

    // A pool request (owned by the caller).
    struct PoolDescriptor {
        RAIDLevel raidLevel;
        uint32_t stripeSize;  // code n: 512 x 2^n bytes
        uint32_t spanDepth;
        std::list<std::string> drives;  // drive descriptors
        std::list<Array*> arrays;       // the pool's arrays; borrowed
        std::string poolOid;
        std::string poolName;
        uint32_t encryption;
        bool poolOnSSD;
        uint32_t piType;
        bool poolOnSSCDEC;
    };

    // A volume request (owned by the caller).
    struct StorageVolumeDescriptor {
        uint32_t readPolicy;
        uint32_t writePolicy;
        uint32_t ioPolicy;
        uint32_t diskCachePolicy;
        uint32_t accessPolicy;
        uint64_t volSize;  // blocks
        uint32_t stripeSize;
        bool useStripeSizeFromPool;
        bool bgi;
        std::string volName;
        uint32_t freeSpaceIndex;
        uint32_t piType;
        uint32_t typeOfVolume;
    };

    // Partition table of the OS device that shows a drive or a volume; owned by the caller.
    struct _DiskPartitionInfo {
        std::string deviceName;
        uint32_t numPartitions = 0;
        // Per partition: {1 when bootable else 0, size in MiB (low 32 bits)}.
        std::vector<std::pair<uint32_t, uint32_t>> partitions;
    };

    // Job objects that drive actions start (a rebuild, a format) belong to the job classes, which
    // register their maker here once at start-up. Without one the action still runs and no job
    // object is recorded. The maker returns a new job owned by the caller, or null.
    enum class DriveJobKind { REBUILD, FORMAT };
    using DriveJobFactory = fwk::dtype::JobComponent* (*)(DriveJobKind kind, fwk::dtype::OID oid, uint32_t number,
                                                         uint16_t deviceId, fwk::dtype::TopLevelSystem* system);
    static void setDriveJobFactory(DriveJobFactory factory);

    // The same for the job a volume operation starts (the initialization of a new volume): the
    // maker gets the job's OID, its number and the volume's target id. Without one the volume is
    // still created and no job object is recorded.
    enum class VolumeJobKind { INITIALIZATION };
    using VolumeJobFactory = fwk::dtype::JobComponent* (*)(VolumeJobKind kind, fwk::dtype::OID oid, uint32_t number,
                                                          uint16_t targetId, fwk::dtype::TopLevelSystem* system);
    static void setVolumeJobFactory(VolumeJobFactory factory);

    // Spins the listed drives (device ids) of the controller up before a volume is created on
    // them, on controllers that ask for it; returns the status of the spin-up, which the creation
    // only traces. The drive power commands register it once at start-up; without one nothing is
    // sent. It may wait (15 s while drives spin up): it is never called inside a transaction.
    using SpinUpHook = uint32_t (*)(InternalController& controller, std::list<int> const& deviceIds);
    static void setSpinUpHook(SpinUpHook hook);

    // ---- attribute table ----
    static constexpr int KEY_SYSTEM_ID = icattr::SYSTEM_ID;
    static constexpr int KEY_SYSTEM_OID = icattr::SYSTEM_OID;
    static constexpr int KEY_CONTROLLER_ID = icattr::CONTROLLER_ID;
    static constexpr int KEY_ARRAY_COUNT = icattr::ARRAY_COUNT;
    static constexpr int KEY_LOG_DRV_COUNT = icattr::LOG_DRV_COUNT;
    static constexpr int KEY_SPARES_COUNT = icattr::SPARES_COUNT;
    static constexpr int KEY_EVENT_STRING = icattr::EVENT_STRING;
    static constexpr int KEY_SAS_ADDRESS = icattr::SAS_ADDRESS;
    static constexpr int KEY_IT_FLAG = icattr::IT_FLAG;
    static constexpr int KEY_PRODUCT_NAME = icattr::PRODUCT_NAME;
    static constexpr int KEY_IR2_FLAG = icattr::IR2_FLAG;
    static constexpr int KEY_IR3_FLAG = icattr::IR3_FLAG;
    static constexpr int KEY_POOL_NUMBER_MARK = icattr::POOL_NUMBER_MARK;
    // The same keys by the family they flag.
    static constexpr int KEY_IT_FAMILY = KEY_IT_FLAG;
    static constexpr int KEY_IR2_FAMILY = KEY_IR2_FLAG;
    static constexpr int KEY_IR3_FAMILY = KEY_IR3_FLAG;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Result codes of the controller object's own; the first is the library's own answer.
    static constexpr uint32_t STATUS_NOT_SUPPORTED = __QVK_VELTOLIB__::VK_ERR_INVALID_CMD;
    static constexpr uint32_t STATUS_REFUSED = 0xFFFFFFFF;
    static constexpr uint32_t STATUS_INVALID_ARGUMENT = 0x10004;
    static constexpr uint32_t STATUS_SUPPORT_DATA_UNAVAILABLE = 4106;
    static constexpr uint32_t STATUS_NO_SUCH_VOLUME = 4098;  // library status 12 as reported

    // ---- constructors ----

    // Empty object for the repository's restore; poolCounter 0.
    InternalController();
    // Only the OID (the root a restored root is merged with).
    explicit InternalController(fwk::dtype::OID oid);
    // Key 2 = controllerId, nothing else.
    InternalController(fwk::dtype::OID oid, uint32_t controllerId);
    // Then initializeInternalController(controllerId, summary).
    InternalController(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& summary);
    ~InternalController() override;

    // ---- TopLevelSystem slots ----
    // Name of the table row of the key; "" for a key without a row.
    char const* getAttributeName(int key) override;
    // The attribute under the key of the row named `name`; null when none.
    fwk::dtype::Attribute* getAttributeByName(char const* name) override;

    // ---- the controller object's slots, in interface order ----

    // Adds the summary attributes, then reads the controller information for the family flags
    // (keys 16, 18, 19; missing when the read fails).
    virtual void initializeInternalController(uint32_t controllerId, adap::_Vxk_System_Info& summary);
    virtual uint32_t flashControllerImage(uint32_t size, uint8_t*& image, bool flag);
    virtual uint32_t ResetController();
    virtual int getImageType(uint32_t size, uint8_t*& image);
    virtual uint32_t initiateAlarmAction(AlarmAction action);
    virtual uint32_t erase(int target, unsigned int kind, std::string& jobId);
    virtual uint32_t flushCache();
    virtual uint32_t setPatrolReadProperties();
    virtual uint32_t initiatePatrolReadAction(PatrolReadAction action, bool flag, std::string& jobId);
    virtual uint32_t SetPatrolReadOpMode(int mode);
    virtual uint32_t GetPatrolReadOpMode();
    // The same read with the status and the mode apart: the status (0 read), and on 0 the mode
    // in `mode` (0 manual, 1 automatic, 2 disabled); `mode` stays as it was on a failed read.
    virtual uint32_t GetPatrolReadOpMode(int& mode);
    virtual uint32_t getPatrolReadStatusInfo(_QV_PR_STATUS& status);
    virtual uint32_t runSelfCheckDiagnostic();
    virtual uint32_t initiateDriveAction(uint16_t deviceId, DriveAction action, std::string& jobId);
    virtual uint32_t getDriveActionProgress();
    virtual uint32_t setDriveState(uint16_t deviceId, PDState state);
    virtual uint32_t replaceMissingDrive(uint16_t deviceId, uint8_t arrayRef, uint8_t row);
    virtual uint32_t locateDrive(uint16_t deviceId, uint8_t duration);
    virtual uint32_t stopDriveLocate(uint16_t deviceId);
    virtual uint32_t createGlobalHotspare(fwk::dtype::RepositoryObject* drive);
    virtual uint32_t createGlobalHotSpareData(uint16_t deviceId, Spare** out);
    virtual uint32_t getPdInfo(uint32_t deviceId, _QV_PD_INFO& info);
    virtual uint32_t isPDMakeSpareAllowed(uint32_t deviceId);
    virtual uint32_t isPDRemoveSpareAllowed(uint32_t deviceId);
    virtual uint32_t createDedicatedHotspare(fwk::dtype::RepositoryObject* drive, std::vector<int> arrays);
    virtual uint32_t updateRepositoryOnAssignSpares(fwk::dvapi::TransactionId& transaction,
                                                    fwk::dtype::RepositoryObject* drive);
    // After a rebuild starts: refreshes the drive's logical drive (with its arrays) in one
    // transaction, then the drive. 0 on success; when the library cannot tell the drive's logical
    // drive, its failing status (STATUS_REFUSED when it names none); STATUS_REFUSED when the
    // repository has no VirtualDisk for it. Failures are traced at ERROR and change nothing.
    virtual uint32_t updateOnRebuild(fwk::dtype::RepositoryObject* drive);
    virtual uint32_t getPdInfoAndUpdateObject(fwk::dtype::RepositoryObject* drive,
                                              fwk::dvapi::TransactionId* transaction);
    virtual fwk::rep::RepositoryObjectList* refreshVirtualDiskData(uint8_t targetId, VirtualDisk* vd);
    virtual fwk::rep::RepositoryObjectList* refreshArrays(VirtualDisk* vd);
    virtual uint32_t removeHotSpare(fwk::dtype::RepositoryObject* spare);
    virtual uint32_t checkConsistency(int targetId, std::string& jobId, std::string poolOid);
    virtual fwk::rep::RepositoryObjectList* getAssociatedVolumes(fwk::dtype::OID driveOid);
    virtual uint32_t setCachePolicy(uint8_t targetId, ReadPolicy read, WritePolicy write, IOPolicy io);
    virtual uint32_t locateVolume(uint8_t targetId, uint8_t duration);
    virtual uint32_t stopLocateVolume(uint8_t targetId);
    virtual uint32_t abortVolumeConsistencyCheck(uint8_t targetId);
    virtual uint32_t suspendResumeVolumeConsistencyCheck(uint8_t targetId, std::string requestedState);
    virtual uint32_t suspendResumeBadBlockScanJob(uint8_t id, std::string requestedState);
    virtual uint32_t suspendResumePdRebuildJob(uint8_t deviceId, std::string requestedState);
    virtual uint32_t suspendResumeLdReconstructionJob(uint8_t targetId, std::string requestedState);
    virtual uint32_t suspendResumeCopybackJob(uint8_t deviceId, std::string requestedState);
    virtual uint32_t suspendResumeBackgroundInitializationJob(uint8_t targetId, std::string requestedState);
    virtual uint32_t abortBackgroundInitialization(uint32_t targetId);
    virtual uint32_t getVolumeOpProgress();
    virtual uint32_t abortVolumeInitialization(uint8_t targetId);
    virtual uint32_t importForeignVolume();
    virtual uint32_t deleteForeignVolume();
    virtual uint32_t resizeArray();
    virtual uint32_t startBatteryLearning();
    virtual uint32_t setBatteryProperties(int property, fwk::dtype::ValueAttribute* value);
    virtual uint32_t startBatterySleep();
    virtual uint32_t sendScsiPassthru();
    virtual uint32_t sendSmpPassthru();
    virtual uint32_t sendStpPassthru();
    virtual uint32_t sendDcmdPassthru();
    virtual uint32_t invokeRawCmd(fwk::dtype::OID commandParametersOid);
    virtual uint32_t invokeRawCmdEx(uint8_t*& buffer, uint32_t length, uint32_t& libraryStatus);
    virtual uint32_t startEnclosureLocate(uint16_t enclosureDeviceId);
    virtual uint32_t shutdownEnclosure(uint16_t enclosureDeviceId);
    virtual uint32_t clearLog();
    virtual uint32_t getEventSequenceInformation(_FW_EVT_LOG_INFO& out);
    virtual uint32_t getEventCount(uint32_t& count, _QV_EVT_LOG_INFO& out);
    // Appends up to `count` events from sequence number `first` on, at most MAX_EVENTS_PER_READ of
    // them: a larger count is read as that many (the library retrieves no more at once).
    virtual uint32_t getEventDetails(std::list<_FW_EVT_LOG>& out, uint32_t first, uint32_t count);
    static constexpr uint32_t MAX_EVENTS_PER_READ = 512;
    virtual uint32_t getConfigLogData(_FW_CONFIGLOG_DATA& data);
    virtual uint32_t getConfigLogLdData(uint16_t targetId, _FW_CONFIGLOG_LD_DATA& data);
    // The entry of a drive; CONFIGLOG_NOT_A_DISK (the entry untouched) for a device of the drive
    // list that is no disk, an enclosure among them.
    virtual uint32_t getConfigLogPdData(uint16_t deviceId, _FW_CONFIGLOG_PD_DATA& data);
    static constexpr uint32_t CONFIGLOG_NOT_A_DISK = 4114;
    virtual uint32_t getStripeSizeFromMFCDefaults();
    virtual uint32_t runSelfCheckTest(std::string testDuration, std::string& jobId);
    virtual uint32_t getFirmwareTimeSeconds(uint32_t& seconds);
    virtual _DiskPartitionInfo* getVirtualDiskPartitionInfo(int targetId);
    virtual _DiskPartitionInfo* getPhysicalDiskPartitionInfo(int deviceId);
    virtual uint32_t createStoragePool(PoolDescriptor& request, std::string& poolOid);
    virtual uint32_t validatePoolDescriptor(PoolDescriptor& request);
    // This object's OID extended by "<controller id>:Pool:<counter>"; advances the counter. The
    // caller stores the pool it makes with keepPoolNumbers in the same transaction (the facade's
    // storeNewPool does both), so that a start finds the number taken.
    virtual fwk::dtype::OID getNewPoolOid();
    // Delivers into `transaction` a modification of this root (a bare copy of its class carrying
    // KEY_POOL_NUMBER_MARK) that keeps the pool counter, when the counter is above the mark the
    // root holds (0 when it holds none); otherwise delivers nothing. True when it delivered. Reads
    // the counter inside the transaction, so that marks committed later are never lower. The
    // root must be the repository's.
    bool keepPoolNumbers(fwk::dvapi::TransactionId transaction);
    virtual void populatePool(Pool* pool, PoolDescriptor& request, bool isSpanned);
    virtual bool hasAssociatedPool(std::string driveDescriptor, std::string poolOid);
    virtual void updatePoolCtr();
    virtual uint32_t createSpannedStoragePool(std::list<std::string> childPoolOids, std::string& poolOid);
    virtual uint32_t modifyStoragePool(std::string poolOid, PoolDescriptor& request);
    virtual bool hasConcreteArray(fwk::dtype::Component* pool);
    // Deletes the pool; one with arrays only with `deleteVolumes`, its volumes first, each with the
    // end of its jobs (deliverVolumeJobsEnded, at the clock read before the transaction).
    virtual uint32_t deleteStoragePool(std::string poolOid, bool deleteVolumes);
    virtual uint32_t getStoragePool(std::string poolOid, PoolDescriptor& request);
    // Chooses where a new volume goes in its pool (the request's freeSpaceIndex) from the pool's
    // free extents as the repository holds them. createVolume runs it with configurationMutex
    // held, right after it has taken in what the card deleted by itself and right before the add
    // command, so that no other configuration change (another creation, a deletion, a handled
    // event) moves the free extents between the choice and the card's answer. A non-zero answer
    // is createVolume's own, and nothing is sent to the card.
    using VolumePlacement = std::function<uint32_t(StorageVolumeDescriptor& request)>;
    // Brings the repository in step with what the card deleted by itself and has not reported
    // yet (or whose report waits for a configuration change): the card's configuration is read
    // once, and each stored volume of this controller it no longer holds goes as the handling of
    // the card's report takes it (adap::AENHandler::takeInVolumesGoneFromCard: its jobs end, its
    // arrays, pool and dedicated spares follow the card). Serialised with every other
    // configuration change and the event thread (configurationMutex, held for this call only).
    // A volume creation calls it before any of its checks, so that the pool's remaining space,
    // free extents and volume counts are the card's and the creation answers as it does in a
    // provider started over the same card. Nothing changes when the configuration cannot be read
    // or no event handler runs. Then each of `drives` (stored drives of this controller that a
    // pool request names) has its state read again from the card in the same turn, so that the
    // drives the card freed are free to the request's checks, whether or not their reports were
    // handled.
    // Reads the card: no read hold or transaction may be held.
    void takeInVolumesGoneFromCard(std::vector<fwk::dtype::RepositoryObject*> const& drives = {});
    // Creates a volume in the pool: its drives spun up when the controller wants them so, then,
    // serialised with every other configuration change, what the card deleted by itself and has
    // not reported yet taken in (as takeInVolumesGoneFromCard does) unless `cardTakenIn`, the
    // pool's volume counts checked against the controller's limits, `place` (when given) run and
    // the add command sent, and the new volume, its job and its arrays committed; a pool's first
    // volume also gives the pool the SSD flags a start reads from its first drive and that volume.
    // 0 on success, with the volume's target id and its initialization job's id; otherwise the
    // status of the step that failed. A caller with checks of its own takes in first
    // (takeInVolumesGoneFromCard) and says so with `cardTakenIn`: the card's configuration is read
    // and the volumes walked once per creation. What the card deletes by itself after that look is
    // met as at the add command: a volume still stored on the target the card gives the new one
    // goes first, and the card's report takes the rest.
    virtual uint32_t createVolume(std::string poolOid, StorageVolumeDescriptor& request, int& targetId,
                                  std::string& jobId, VolumePlacement const& place = nullptr,
                                  bool cardTakenIn = false);
    virtual uint32_t setVirtualDiskProperties(int targetId, StorageVolumeDescriptor& request);
    virtual uint32_t modifyVolumeName(int targetId, std::string name);
    virtual uint32_t startVolumeReconstruction(int targetId, ReconstructionType type, RAIDLevel level,
                                               std::list<std::string> drives, std::string& jobId);
    virtual uint32_t startVolumeExpansion(int targetId, ReconstructionType type, RAIDLevel level,
                                          std::list<std::string> drives, std::string& jobId, int extra);
    virtual uint32_t startVolumeInitialization(int targetId, InitType type, std::string& jobId);
    virtual uint32_t disableVolumePIState(int targetId);
    virtual uint32_t deleteVolume(int targetId);
    // The controller's clock for a change about to end the jobs on this controller's volumes of
    // `targetIds`: read now, once, when one of those jobs is still at work (state 6 or less), else
    // empty. A change that ends jobs reads it so before its transaction opens, since a card
    // request inside the transaction holds every other commit until the card answers. The look
    // takes a read hold of its own, released before the read; no read hold or transaction may be
    // held.
    std::optional<uint32_t> clockForJobsOn(std::vector<int> const& targetIds);
    // Into `transaction`, which deletes this controller's volume of `targetId` (whoever deleted it:
    // a client, the clear of the configuration, the card by itself): the end of the jobs on it.
    // The card gives a deleted volume's target id to the next volume made, so no job may go on
    // naming it: each one still at work (state 6 or less) is killed (state 9) at `clock`, the
    // controller's clock the caller read before the transaction opened (clockForJobsOn), or at
    // the job's own start when that is later or no clock was read (a job started after the
    // look: its maker read the clock since); and every job on the volume, at work or finished,
    // has its affected element emptied to the form a refresh gives a vanished one; a finished job
    // keeps its state. The jobs are found without a walk of every job the controller keeps, and
    // none already marked deleted is touched. The OIDs of the jobs it changed are added to
    // `ended` when it is given. Opens no transaction and reads no card.
    void deliverVolumeJobsEnded(fwk::dvapi::TransactionId transaction, int targetId,
                                std::optional<uint32_t> const& clock, std::set<fwk::dtype::OID>* ended = nullptr);
    virtual uint32_t isAtomicitySupported();
    virtual uint32_t enableOrDisableAtomicWrite(int targetId, _QV_ATOMICITY_TYPE type);
    // The caller holds the repository read lock: this call takes none.
    virtual uint32_t isDLCEnabled();
    virtual uint32_t assignUnassigncacheRail(std::list<int> targetIds, int assign);
    virtual uint32_t deleteAllVolumes();
    virtual uint32_t startCopyback(uint32_t source, uint32_t destination, std::string& jobId);
    virtual uint32_t abortCopyback(uint32_t drive);
    // The caller holds the repository read lock: this call takes none.
    virtual uint32_t getPossibleVolumeSizes(std::string poolOid, std::vector<uint64_t>& sizes);
    // Deletes (one transaction each) every Pool of this controller one of whose drive descriptors
    // names no PhysicalDrive of this controller, then raises the pool counter to one more than the
    // highest number after ":Pool:" in the remaining pools' OIDs and to the pool-number mark this
    // root keeps (KEY_POOL_NUMBER_MARK); the counter never goes down, so that a number once given
    // to a pool is never given to another, however often the provider starts or the configuration
    // is cleared. A root read from a file written before the mark existed numbers on from its
    // stored pools. A counter raised above the kept mark is kept in a transaction of its own.
    // Opens its own transactions: never call it inside one.
    virtual void resetPoolCtr();
    virtual uint32_t getVolumeDescriptorDefaults(StorageVolumeDescriptor& request);
    // True on the controller line served by the card library, false on the integrated-RAID and
    // initiator-target families.
    virtual bool isQVController() = 0;
    virtual uint32_t getTTYLog(std::string& log);
    virtual uint32_t clearTTYLog();
    virtual uint32_t clearPinnedCache(uint32_t first, uint32_t second);
    // Security and secure erase: the base forms refuse (code 2); the controller line implements
    // them. Keys, key identifiers and pass phrases are never traced or stored.
    virtual uint32_t initiateSecurity(std::string& newKey, std::string& keyId, std::string& currentKey,
                                      std::string& passPhrase);
    virtual uint32_t disableSecurity();
    virtual uint32_t breakDriveLock(uint32_t deviceId, bool erase);
    virtual uint32_t secureEraseStartPD(uint32_t deviceId, uint8_t passes, uint8_t pattern, uint32_t extra,
                                        bool& started, std::string& jobId);
    virtual uint32_t secureEraseStopPD(uint32_t deviceId);
    virtual uint32_t secureEraseStartLD(uint32_t targetId, uint8_t passes, uint8_t pattern, uint32_t extra,
                                        int kind, bool& started, std::string& jobId);
    virtual uint32_t secureEraseStopLD(uint32_t targetId);
    virtual uint32_t getSecurityKeyId(uint16_t deviceId, std::string& keyId);
    virtual uint32_t setForeignSecurityKey(std::string const& key);
    virtual uint32_t makeVDSecure(uint32_t targetId, VirtualDisk* vd, Pool* pool);
    virtual bool isITCtrlTLS();
    virtual bool isIR2CtrlTLS();
    virtual bool isIR3CtrlTLS();
    virtual uint32_t rejoinMirror(uint8_t targetId, uint32_t deviceId);
    virtual uint32_t getPersonality(std::string& mode);
    virtual uint32_t getMirrorView(uint32_t controllerId, uint32_t targetId, std::vector<int>& out);
    // Whether the controller family accepts the RAID level at all (a fixed list per family); the
    // base form refuses (code 2). The last slot of the interface.
    virtual bool validateRaidLevel(RAIDLevel level);

    // ---- plain members ----

    // RAID-level rules. Each reads the controller information afresh (nothing is cached) and
    // changes nothing. A failed read is traced at ERROR and answered with RAID_RULE_FAILED (or
    // false), which no level code or drive count can be mistaken for.
    static constexpr int RAID_LEVEL_NONE = -1;
    static constexpr int RAID_RULE_FAILED = -2;
    // The highest RAID level code the controller can build from `driveCount` drives (the first
    // rule of a fixed order whose support bit is set and whose drive limits hold the count),
    // RAID_LEVEL_NONE when none fits, RAID_RULE_FAILED when the information cannot be read.
    int getMaxPossibleRaidLevel(int driveCount);
    // True when `driveCount` reaches the level's minimum (the maximum and the support bits are not
    // consulted); false for an unknown level or when the information cannot be read.
    bool checkDrives(int raidLevel, int driveCount);
    // The level's minimum drive count, RAID_LEVEL_NONE for an unknown level, RAID_RULE_FAILED
    // when the information cannot be read.
    int getMinDrivesForRaidLevel(int raidLevel);


    // The controller id stored under KEY_CONTROLLER_ID; a missing one throws the code-1 lookup
    // failure of getValueAttributeInt.
    uint32_t getControllerId();
    // Whether this process read the controller whole from the card since its repository was made
    // (the facade's discovery marks it: the controller, its configuration, its drive list and
    // every drive and volume listed answered). Only then is what the repository holds of it and
    // the card no longer shows taken as gone: the start's clean-ups of stored pools and jobs, and
    // a job's refresh, leave what is stored for a controller no discovery read (restored from the
    // repository file by a start that saw no card, whose card commands failed, or that could not
    // read this controller) as it was stored. Safe on any thread.
    bool readFromCard() const { return m_ReadFromCard.load(); }
    void markReadFromCard() { m_ReadFromCard.store(true); }
    // The SAS address text of the Controller object of that controller id; empty when none.
    // The caller holds the repository read lock (or runs where no commit can free objects, as
    // event delivery does): this call takes none.
    static std::string getControllerSasAddress(uint32_t controllerId);
    // Hands the object to the facade, which puts it into the repository in a transaction of its
    // own (a creation, or a modification when `modify`).
    void createOrModifyRepositoryObject(fwk::dtype::RepositoryObject* object, bool modify);
    // Deletes the stored object in a transaction of its own.
    void deleteRepositoryObject(fwk::dtype::RepositoryObject* object);
    // With a transaction: delivers the modification / deletion into it. With null: in a
    // transaction of its own.
    void modifyRepositoryObject(fwk::dtype::RepositoryObject* object, fwk::dvapi::TransactionId* transaction);
    void deleteRepositoryObject(fwk::dtype::RepositoryObject* object, fwk::dvapi::TransactionId* transaction);
    uint32_t getLDJobStatus(uint32_t targetId, _QV_LD_PROGRESS& progress);
    uint32_t getPDJobStatus(uint32_t deviceId, _QV_PD_PROGRESS& progress);

    // Settings.
    uint32_t getControllerProperties(_CTRL_PROPERTIES& properties);
    uint32_t setControllerProperties(_CTRL_PROPERTIES const& properties);
    uint32_t getControllerInfo(_QV_CTRL_INFO& info);
    uint32_t getZHDDInfo(_VK_ZH_DD_INFO_T& record);

    // Foreign configurations.
    uint32_t clearForeignConfiguration();
    uint32_t getImportableConfiguration(_ImportableConfiguration& config);
    uint32_t importForeignConfiguration();
    void populateFreignConfigDetails(_QV_CONFIG_DATA* preview, std::list<_ImportableArray*>& arrays,
                                     std::list<_ImportableSpare*>& spares);
    // Brings arrays, pools, logical drives, spares and drives of the repository in step with the
    // configuration (opens transactions of its own).
    void compareAndUpdateRepository(_QV_CONFIG_DATA*& configuration);

    // Drives.
    uint32_t runDiagnosticOnDrive(uint32_t controllerId, uint16_t deviceId, std::string& jobId);
    uint32_t getDriveManufactureDate(uint16_t deviceId, std::string& date);
    uint32_t getDriveSku(uint16_t deviceId, std::string& sku);
    fwk::rep::RepositoryObjectList* modifyDrivesForPool(fwk::dtype::RepositoryObject* pool);

    // Volumes.
    uint32_t setDiskCachePolicy(int targetId, uint8_t policy);
    // For a pool's first volume: new Array objects (in `newArrays`, the caller's) for the spans of
    // the logical drive `targetId`, and the pool modification listing them (the returned list,
    // the caller's; a pool still named "Unconfigured Pool" also gets a new name). A failed read
    // returns the list empty while `newArrays` keeps the arrays made so far.
    fwk::rep::RepositoryObjectList* createRepositoryArray(uint8_t targetId, Pool* pool,
                                                          fwk::rep::RepositoryObjectList*& newArrays);
    // A new VirtualDisk (the caller's) filled from the logical drive's information, under the OID
    // "<serial number>:VD<target id>" below this controller object.
    VirtualDisk* createLogicalDiskData(_QV_LD_INFO& info);

    // Controller-property and logical-drive changes. Statuses are the facade's, mapped only where
    // said.
    uint32_t clearBadBlocks(uint32_t targetId);
    // Writes the default cache policy (low byte of `policy`) of the logical drive whose target id
    // is the reference's low byte, then sets attribute 4 of the VirtualDisk `oid` to the byte
    // written. A failed read answers its status (12 as 4098); nothing changes on a failure.
    uint32_t setLdCachePolicy(int ldReference, int policy, fwk::dtype::OID oid);
    // Read-modify-write of the controller properties into `work`; no write after a failed read.
    uint32_t SetDefaultSpindownTime(_QV_CTRL_PROP& work, int minutes);
    // Sets or clears the protection-information property bit (enable: bit 0; prevent import: bit
    // 1, with `work` zeroed first) when the controller supports it; 0 without a write otherwise.
    uint32_t setEnablePI(_QV_CTRL_PROP& work, uint32_t enable);
    uint32_t setPreventPIImport(_QV_CTRL_PROP& work, uint32_t prevent);
    // Both records zeroed and read; answers the information read's status.
    uint32_t getQVCtrlPropAndInfo(_QV_CTRL_PROP& properties, _QV_CTRL_INFO& info);
    // Statuses 3 and 2 of the library answer 5 (invalid parameter) and 1 (not supported).
    uint32_t SetLinkSpeed(_QV_CTRL_PROP& work, int phy, int speed);
    // Spins the drives up; on statuses 0x55 and 0x56 (still spinning up) waits 15 s before it
    // answers.
    uint32_t spinUpDrives(std::list<int> drives, int unused);
    // Flash-card formatting, each inside an update transaction ended on every path.
    uint32_t formatSSD(uint32_t moduleIndex);
    uint32_t formatDD();
    uint32_t ShareHAStorageVolume(uint8_t targetId, bool share);
    // How spinUpDrives waits (milliseconds); null restores the real sleep. A test seam.
    using SpinUpWait = void (*)(unsigned long long milliseconds);
    static void setSpinUpWait(SpinUpWait wait);

    // The user-data and emulated block-size texts of a logical drive's or pool's drives, read from
    // the stored objects only (no card command: it runs under read holds and inside commits).
    void getBlockSizedata(fwk::dtype::RepositoryObject* object, std::string& userBlockSize,
                          std::string& emulatedBlockSize);

    // Event log.
    uint32_t getEventInfo(_FW_EVT_LOG& out, uint32_t seqNum);

    // Firmware time.
    static std::string convertFirmwareTimeToDateTime(uint32_t firmwareTime);
    static std::string getDateFromFirmwareTime(uint32_t firmwareTime);
    static uint32_t getDateFromMilliSec(uint32_t firmwareTime);
    static uint32_t getMonthFromMilliSec(uint32_t firmwareTime);

    // Reads of the storage objects.
    // The logical drive's 32-bit allowed-operations set; returns the facade's status.
    uint32_t getAllowedOperationsonLD(uint32_t& operations, uint8_t targetId);
    // The drive's 32-bit allowed-operations set; returns the facade's status.
    uint32_t getAllowedOperationsonPD(uint32_t& operations, uint32_t deviceId);
    // Texts from the drive's ATA identify data; `out` is emptied first and set only on status 0.
    // A 19-character model string (identify byte 54) names model, part number and vendor in its
    // characters 6-18, 11-18 and 0-4; otherwise the model is its first 20 characters, the part
    // number the 8 bytes from identify byte 82 and the vendor the 4 bytes from byte 90.
    uint32_t getDriveModelNumber(uint8_t deviceId, std::string& out, uint16_t blockSize);
    uint32_t getDrivePartNumber(uint8_t deviceId, std::string& out, uint16_t blockSize);
    uint32_t getDriveVendorName(uint8_t deviceId, std::string& out, uint16_t blockSize);
    uint32_t getConfigAllowedOperations(_QV_CONFIG_ALLOWED_OPS& operations);
    // Appends the device ids of the logical drive's drives in the library's order.
    uint32_t getAssociatedPhysicalDrives(uint8_t targetId, std::vector<int>& deviceIds);
    // Longest logical-drive name: 15 characters.
    uint32_t getLDNameMaxLen();
    // The first 8 characters of the SATA drive's firmware revision; `out` emptied first.
    uint32_t getSataDriveFWVersion(uint8_t deviceId, std::string& out, uint16_t blockSize);
    // FRU code of a SATA (interface type 3) or SAS (2) drive; another type answers STATUS_REFUSED
    // and leaves `out`. The device id keeps its 16 bits: a narrower one would ask another drive.
    uint32_t getDriveFru(uint16_t deviceId, std::string& out, int interfaceType, uint16_t blockSize);
    uint32_t getEnclosureStatus(uint32_t unused, uint16_t enclosureDeviceId, _VK_ENCL_STATUS_T*& status);
    // The element's 32 bytes into `element`, which is left as it was on a failure.
    uint32_t getEnclElemInfo(uint8_t enclosure, uint8_t elementType, uint8_t elementIndex, _ENCL_ELEM_DATA& element);
    // Sends a control record that is zero but for the caller's first two bytes.
    uint32_t setEnclElemData(uint8_t enclosure, uint8_t elementType, _ENCL_ELEM_DATA_SET& element);
    // Writes the enclosure's three strings, reads them back (asset tag and name into the caller's
    // texts) and records all three as the Enclosure's asset name, service tag and asset tag; 1 when the read-back
    // fails after the write.
    uint32_t setBalmothStringOutAssetTagPage(uint16_t enclosureDeviceId, std::string& serviceTag,
                                             std::string& assetTag, std::string& assetName,
                                             fwk::dtype::OID enclosureOid);
    uint32_t getAssociatedGUID(uint8_t targetId, std::string& guid);
    uint32_t getLDSmartInfo(uint8_t targetId, _QV_LD_SMART_INFO& info);
    uint32_t getNvdramProp(_QV_NVDRAM_PROPERTIES& properties);
    // Byte 48 of the manufacturing defaults, or 4113 when they cannot be read.
    uint32_t getEnableLDBBMProperty();
    // Appends the names of the connectors behind the enclosure's two paths ("'" and "" when they
    // cannot be told).
    void getConnectorNameInfo(uint16_t deviceId, int deviceType, std::list<std::string>& names);
    // "Internal", the connector's name, or "Unknown" for an entry without a name; `name` stays when
    // the drive cannot be read.
    void getConnectorNameByIndex(uint32_t controllerId, _QV_SAS_CONNECTORS const& table, uint16_t deviceId,
                                 std::string& name);
    bool isEnclDeviceInMultiPath(uint32_t controllerId, uint16_t deviceId, bool flag);
    void getConnectorNameForDorvishMultiPathEncl(uint32_t controllerId, _QV_SAS_CONNECTORS const& table,
                                                 uint16_t deviceId, std::string& name);
    // The flash-module record of a flash card's drive; on a non-zero status all 20 bytes are 0xFF.
    uint32_t getTJSSDInfo(uint8_t deviceId, _VK_ZH_SSD_INFO_T& info);
    // The drive's SMART summary; on a non-zero status all 32 bytes are 0xFF.
    uint32_t getVqvPDSmartInfo(uint8_t deviceId, _QV_PD_SMART_INFO& info);

    // The guarded transaction every configuration-changing operation runs in: takes
    // configurationMutex, opens a transaction, runs body(transaction id), and ends the transaction
    // on every path. An env::QelaException is traced at DEBUG ("<name>: caught QelaException:
    // <text>") and passed on; anything else is traced at ERROR ("<name>: caught unknown
    // exception: ") and becomes env::QelaException code 1 "caught unknown exception: " with the
    // exception's text as extra text. Never call it while this thread holds a transaction.
    template <typename Body>
    static auto runGuarded(char const* name, Body&& body) -> decltype(body(std::declval<fwk::dvapi::TransactionId>()));

    // Serialises configuration changes with the controller event handler. runGuarded holds it for
    // the whole operation, the event thread for each event it handles: a controller reports a
    // change (a volume deleted, say) while the operation that made it still has its transaction
    // open, and the event thread keeps pointers to stored objects across its own transactions, so
    // it must not look objects up until that operation has committed, nor have them freed under
    // it while it works. A volume creation holds it from the choice of its free extent (its
    // placement) to its commit, so that creations and deletions, which move a pool's free extents,
    // take their turns and each chooses from the extents as they stand. Recursive; taken before
    // the update transaction lock.
    static env::Mutex& configurationMutex() QVK_RETURN_CAPABILITY(m_ConfigurationMutex);
    // The mutex itself, named here for the lock annotations of the mutexes taken under it; take
    // it through configurationMutex(). Made once and never destroyed: a change on another thread
    // may still hold it while the process ends.
    static env::Mutex& m_ConfigurationMutex;

    // The update transaction of a configuration change made outside runGuarded: holds
    // configurationMutex for its whole life, as runGuarded does, so that the event thread never
    // reads stored objects while the change applies.
    class ConfigurationTransaction {
    public:
        ConfigurationTransaction() : m_Serial(&configurationMutex()) {}
        fwk::dvapi::TransactionId id() const { return m_Transaction.id(); }
        void end() { m_Transaction.end(); }

    private:
        env::Lock m_Serial;
        fwk::dvapi::UpdateTransaction m_Transaction;
    };

    // Refusal of a base form: ERROR trace "<name>: Object not found." and env::QelaException code 2
    // with the context `name`, "Object not found: " and the extra text.
    [[noreturn]] static void refuse(char const* name, char const* extraText, unsigned line, char const* file);

protected:
    // The number the next new pool OID takes; atomic because pool OIDs are handed out on the CIM
    // request threads and at discovery. It only grows (raisePoolCounter).
    std::atomic<uint64_t> m_PoolCounter{0};
    // Raises m_PoolCounter to `atLeast` when it is lower; never lowers it.
    void raisePoolCounter(uint64_t atLeast);
    // See readFromCard; only ever set.
    std::atomic<bool> m_ReadFromCard{false};

private:
    uint32_t setPIPropertyBit(_QV_CTRL_PROP& work, uint8_t bit, bool on, char const* failureText, char const* name);
    // Which identify text to take.
    enum class IdentifyText { MODEL, PART_NUMBER, VENDOR, FW_VERSION, FRU };
    uint32_t readIdentifyText(IdentifyText which, uint8_t deviceId, std::string& out, uint16_t blockSize);
};

}  // namespace dtype
}  // namespace vxk

#include "vxk/dtype/InternalControllerGuard.h"

#endif  // VXK_DTYPE_INTERNALCONTROLLER_H
