#ifndef VXK_ADAP_VEXKITFACADE_H
#define VXK_ADAP_VEXKITFACADE_H

// The facade of one storage library: it binds one loaded library (handle and command entry), the
// controllers the library serves for one controller family, and the event registrations made for
// them. Every command goes to the library as one 40-byte packet (_VK_LIB_CMD_PARAM_T) and the
// library's 32-bit status comes back unchanged (0 = success). The family subclasses
// (VexKitFacades.h) load and bind their library in their constructors; this base loads nothing.
//
// The virtual operations are declared in a fixed slot order, the order family overrides and
// callers rely on; new virtual operations go after the last slot. An operation a family does not
// implement keeps the base form: "Object not found" (env::QelaException code 2, extra text
// "VexKitFacade"), "not supported" (status 1) or a fixed status, as each says.
//
// Buffers a query allocates for its caller belong to the caller: the drive list and the
// configuration are released with delete[], the extended enclosure list and the enclosure status
// block with free.
//
// Threads: safe for concurrent use; no lock is held around a send (the library serialises the
// commands of one controller). The controller list and the event registrations are written only
// while a family constructor runs (under the adapter's look-up mutex) and by the destructor.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "cardlib/os/OsMapping.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/CtrlCompanionRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/EnclSesRecords.h"
#include "cardlib/records/PassthruRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "env/Mutex.h"
#include "env/ThreadSafety.h"
#include "fwk/dtype/OID.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerRecords.h"
#include "vxk/dtype/Containers.h"
#include "vxk/dtype/Pool.h"

namespace fwk::dtype {
class JobComponent;
class RepositoryObject;
class TopLevelSystem;
}  // namespace fwk::dtype

namespace vxk {
namespace dtype {
class Array;
class InternalController;
}  // namespace dtype

namespace adap {

// _VK_PARTITION_INFO_T as the provider passes it to system command 0/8: the 8-byte head and room
// for 128 entries of 112 bytes.
constexpr uint32_t VK_PARTITION_INFO_ENTRIES = 128;
constexpr uint32_t VK_PARTITION_INFO_SIZE =
    __QVK_VELTOLIB__::VK_PARTITION_INFO_HEAD_SIZE + VK_PARTITION_INFO_ENTRIES * __QVK_VELTOLIB__::VK_PARTITION_ENTRY_SIZE;
static_assert(VK_PARTITION_INFO_SIZE == 14344, "partition record is 14344 bytes");

// Bytes of ATA identify data of a drive with 512-byte blocks.
constexpr uint32_t ATA_IDENTIFY_SIZE = 512;

// Bytes of a configuration record that getConfigurationData allocated: its header's size, never
// less than the first read's room (QV_CONFIG_PROBE_SIZE).
inline uint32_t configurationBytes(_QV_CONFIG_DATA const& config) {
    return config.size < QV_CONFIG_PROBE_SIZE ? QV_CONFIG_PROBE_SIZE : config.size;
}

// The storage library's command entry.
using ProcessLibCommandFunc = uint32_t (*)(_VK_LIB_CMD_PARAM_T*);
// The event callback handed to the library with a registration.
using AenCallback = int (*)(_VK_EVENT_DETAIL_T*);

// The per-controller summary that discovery builds and hands to the controller root's
// constructor.
struct _Vxk_System_Info {
    uint32_t logDrvCount = 0;
    uint32_t arrayCount = 0;
    uint32_t sparesCount = 0;
    std::string productName;
    std::string serialNo;
    std::string sasAddress;
};

// The pool-data map of one pass over one controller's configuration (vxk/dtype/Pool.h).
using vxk::dtype::PoolDataMap;
using vxk::dtype::_POOL_DATA_CONTAINER;

// The text a drive's OID is made of: the controller's serial number, trimmed of surrounding
// blanks but kept whole, then ":PD" and the device id in decimal. Discovery and the event
// handler both name drives through it, so a drive gets one OID whichever path made it, and two
// drives of one controller never share one.
std::string driveOidText(std::string serialNo, unsigned deviceId);

// The text a logical drive's OID is made of: the controller's serial number with every blank
// dropped, then ":VD" and the target id in decimal. Discovery, volume creation and the event
// handler all name volumes through it, so a volume gets one OID whichever path made it.
std::string volumeOidText(std::string const& serialNo, unsigned targetId);

class VexKitFacade {
public:
    // Result of a base form that the family does not implement ("not supported").
    static constexpr uint32_t NOT_SUPPORTED = 1;

    // Null handle and entry, empty controller list and registrations; loads nothing.
    VexKitFacade();
    VexKitFacade(VexKitFacade const&) = delete;
    VexKitFacade& operator=(VexKitFacade const&) = delete;

    // ---- virtual slots, in their fixed order ----

    // Discovers every controller of the facade's list into the repository, one transaction per
    // object. A controller that fails is traced and skipped.
    virtual void populateRepository();
    virtual uint32_t getFirmwareTimeSeconds(uint32_t ctrlId, uint32_t& seconds);
    virtual uint32_t performPatrolReadOperation(uint32_t ctrlId, int action, bool flag, std::string& jobId);
    virtual uint32_t performPatrolReadOpMode(uint32_t ctrlId, int mode);
    virtual uint32_t getPatrolReadStatusInfo(uint32_t ctrlId, _QV_PR_STATUS& status);
    // The active job of the device, or null; borrowed from the repository.
    virtual fwk::dtype::RepositoryObject* getJob(int ctrlId, int targetId, std::type_info const& type, std::string key);
    virtual void discoverBBU(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls);
    virtual uint32_t startBBUSleep(uint32_t ctrlId);
    virtual uint32_t startBBULearning(uint32_t ctrlId);
    virtual uint32_t getBBUProperties(uint32_t ctrlId, _QV_BBU_PROPERTIES& properties);
    virtual uint32_t setBBUProperties(uint32_t ctrlId, _QV_BBU_PROPERTIES& properties);
    virtual uint32_t getBBUCapacityInfo(uint32_t ctrlId, _QV_BBU_CAPACITY_INFO& capacity);
    virtual uint32_t getBBUFRUInfo(uint32_t ctrlId, _QV_MFC_MFG_2& fru);
    virtual uint32_t getBBUDesignInfo(uint32_t ctrlId, _QV_BBU_DESIGN_INFO& design);
    virtual uint32_t runSelfCheckTest(uint32_t ctrlId, std::string settings, std::string& jobId);
    // Library version (command 0/4); the family code is not sent, the packet's controller is 0.
    virtual uint32_t getLibraryVersion(int familyCode, _VK_LIB_VER_T& version);
    virtual void createDefaultSelfCheckSettings();
    virtual uint32_t startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId, std::string poolOid);
    virtual uint32_t createDedicatedHotspare(uint32_t ctrlId, uint16_t deviceId, std::vector<int> arrayRefs);
    // Cancels the event registrations, closes the library, waits LIBRARY_GRACE_MS for the
    // library's own threads to end and unloads it; with no library bound it sends nothing. A
    // facade whose library was closed before (closeLibrary) only unloads it.
    virtual ~VexKitFacade();
    // Cancels the event registrations and, with `endLibrary`, ends the library (ExitLib); once,
    // later calls do nothing; the library stays loaded. The adapter's unload closes every
    // facade's library, waits one grace for all of them and then deletes the facades, instead of
    // waiting once per library; of two facades that share a library (a family pair) only the last
    // ends it: an ended library refuses the other's cancellations and end. True when every
    // registration was cancelled (a library still delivering an event to one refuses it).
    bool closeLibrary(bool endLibrary = true);
    // Forgets the library without unloading it: the facade's destruction sends and unloads
    // nothing. Returns its handle (null when none is bound) for the caller to unload it later, or
    // never (a library whose threads may still run its code while the process ends).
    void* leaveLibraryLoaded();
    // Whether a library is bound and not closed yet.
    bool hasOpenLibrary() const { return m_libHandle != nullptr && !m_LibraryClosed; }
    // Milliseconds a closed library's own threads get to end before its code is unloaded.
    static constexpr unsigned long long LIBRARY_GRACE_MS = 100;
    virtual uint32_t flushCache(uint32_t ctrlId);
    virtual uint32_t createGlobalHotspare(uint32_t ctrlId, uint16_t deviceId);
    virtual uint32_t rejoinMirrorDCMD(uint32_t ctrlId, uint8_t targetId, uint32_t copyData);
    virtual uint32_t getPersonalityMode(uint32_t ctrlId, _QV_CTRL_PERSONALITY_INFO& info);
    virtual uint32_t viewMirrorBreak(uint32_t ctrlId, uint32_t targetId, _QV_CONFIG_DATA*& view);
    virtual uint32_t getControllerProperties(uint32_t ctrlId, _QV_CTRL_PROP& properties);
    virtual uint32_t clearConfiguration(uint32_t ctrlId);
    virtual uint32_t startCopyback(uint32_t ctrlId, uint32_t sourceRef, uint32_t destinationRef, std::string& jobId);
    virtual uint32_t abortCopyback(uint32_t ctrlId, uint32_t driveRef);
    virtual uint32_t getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults);
    virtual uint32_t getPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties);
    virtual uint32_t getPatrolReadPropertiesExt(uint32_t ctrlId, _QV_PR_PROPERTIES_EXT& properties);
    // getBBUStatus answers 0x22 when the controller has no battery.
    virtual uint32_t getBBUStatus(uint32_t ctrlId, _QV_BBU_STATUS& status);
    virtual uint32_t deleteLD(uint32_t ctrlId, uint8_t targetId);
    // The controller's SAS address as text.
    virtual std::string getControllerSasAddress(uint32_t ctrlId);
    virtual uint32_t getTTYLog(uint32_t ctrlId, std::string& log);
    virtual uint32_t clearTTYLog(uint32_t ctrlId);
    // Mode 0 and 1 address every logical drive, 2 the target id; any other mode sends zeros.
    virtual uint32_t clearPinnedCache(uint32_t ctrlId, uint32_t mode, uint32_t targetId);
    virtual uint32_t getPinnedCacheList(uint32_t ctrlId, uint64_t& list);
    virtual uint32_t clearCurrentAccessPolicy(uint32_t ctrlId, uint32_t targetId);
    // Stores the drive's object when the device is a disk, tape or optical drive; false when the
    // drive's record could not be read (nothing stored).
    virtual bool discoverPhysicalDiskData(unsigned ctrlId, unsigned short deviceId, unsigned char enclIndex,
                                          unsigned char slotNumber, fwk::dtype::TopLevelSystem* tls);
    // Security operations; the texts are secrets and are never traced.
    virtual uint32_t initiateSecurity(uint32_t ctrlId, std::string& newKey, std::string& keyId, std::string& currentKey,
                                      std::string& passPhrase);
    virtual uint32_t disableSecurity(uint32_t ctrlId);
    virtual uint32_t breakDriveLock(uint32_t ctrlId, uint32_t deviceId, int action);
    virtual uint32_t secureEraseStartPD(uint32_t ctrlId, uint32_t deviceId, uint8_t patternA, uint8_t patternB,
                                        uint32_t eraseType);
    virtual uint32_t secureEraseStopPD(uint32_t ctrlId, uint32_t deviceId);
    virtual uint32_t secureEraseStartLD(uint32_t ctrlId, uint32_t targetId, uint8_t patternA, uint8_t patternB,
                                        uint32_t eraseType, int deleteFlag);
    virtual uint32_t secureEraseStopLD(uint32_t ctrlId, uint32_t targetId);
    virtual uint32_t getSecurityKeyId(uint32_t ctrlId, uint16_t value, std::string& keyId);
    virtual uint32_t setForeignSecurityKey(uint32_t ctrlId, std::string const& key);
    virtual uint32_t makeVDSecure(uint32_t ctrlId, uint32_t targetId);
    virtual uint32_t clearBadBlocks(uint32_t ctrlId, uint32_t targetId);
    virtual uint32_t disableLdPIState(uint32_t ctrlId, uint32_t targetId);
    virtual void discoverConnectorData(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls);
    virtual uint32_t setLinkSpeed(uint32_t ctrlId, uint32_t phy, uint32_t speed);
    virtual uint32_t getSASPHYConnections(uint32_t ctrlId, _QV_SAS_PHY_CONNECTIONS& connections);
    virtual uint32_t getConnectorInfo(uint32_t ctrlId, _QV_SAS_CONNECTORS& connectors);
    // The library's base name and entry name; the base forms throw code 2.
    virtual std::string vexKitLibraryName();
    // A new controller root object (owned by the caller) for the controller.
    virtual vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                                      _Vxk_System_Info& info);
    virtual std::string getCommandFunctionName();
    virtual void updateRepositoryBBU(unsigned ctrlId, _QV_BBU_CONTAINER& bbu, fwk::dtype::TopLevelSystem* tls);
    virtual void updateRepositoryConnector(unsigned ctrlId, _QV_SAS_CONNECTOR_INFO& info,
                                           fwk::dtype::TopLevelSystem* tls, int index);
    // InitLib (command 0/0): the library fills `list` with its controllers.
    virtual uint32_t initLib(_VK_CTRL_LIST_T& list);
    virtual void removeJob(int ctrlId, int targetId, std::type_info const& type);
    virtual uint32_t setPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties);
    virtual uint32_t setPatrolReadPropertiesExt(uint32_t ctrlId, _QV_PR_PROPERTIES_EXT& properties);
    virtual uint32_t getMFCManufacturingInfo(uint32_t ctrlId, _QV_MFC_MFG& info);
    virtual uint32_t getDriverVersion(uint32_t ctrlId, _QV_DRV_DRIVER_VERSION& version);

    // ---- reads the storage objects make while they fill themselves (virtual so that a test
    // facade can answer them) ----

    // Reads block 0 of the drive (a block size of 0 counts as 512); on success sets `flag` to 1
    // when a partition entry of the MBR is marked bootable (0x80), never clears it.
    virtual uint32_t getBootFlagData(uint32_t ctrlId, int blockSize, uint16_t deviceId, int& flag);
    virtual uint32_t getPDDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T& distribution);
    // Fills the caller's VK_PARTITION_INFO_SIZE-byte partition record (system command 0/8); the
    // buffer stays the caller's. A null buffer fails the check "Partition info is NULL".
    virtual uint32_t getPartitionInfo(uint32_t ctrlId, uint8_t osDevice, uint8_t targetId, uint8_t*& buffer);
    virtual uint32_t getPDAllowedOperations(uint32_t ctrlId, uint16_t deviceId, uint32_t& operations);
    virtual uint32_t getLDAllowedOperations(uint32_t ctrlId, uint8_t targetId, uint32_t& operations);
    virtual uint32_t getZHSSDInfo(uint32_t ctrlId, uint8_t moduleIndex, _VK_ZH_SSD_INFO_T& info);
    // The drive's SMART summary (direct firmware command QV_DCMD_PD_GET_SMART).
    virtual uint32_t getPdSmartInfo(uint32_t ctrlId, uint8_t deviceId, _QV_PD_SMART_INFO& info);
    // The drive's ATA identify data by SCSI pass-through, byte pairs swapped so ATA texts read in
    // order; 1 when no drive object exists or the size returned differs.
    virtual uint32_t getSataDriveInfoUsingSCSI(uint32_t ctrlId, uint8_t deviceId, uint16_t blockSize,
                                               std::vector<uint8_t>& identify);
    // FRU number, serial number and zoning text of an enclosure's services module (device id
    // first, then controller id); texts not read stay as they were.
    virtual uint32_t getEsmFRUandSRNo(uint32_t enclosureDeviceId, uint32_t ctrlId, std::string& fru,
                                      std::string& serial, std::string& zoning);

    // ---- commands of the controller object's operations ----
    // Each takes the controller id first and returns the library status unchanged (0 = success).
    // Commands that address a drive or a logical drive read its sequence number first and return
    // the status of a failed read without sending anything.

    // Writes the 64-byte properties (1/2).
    virtual uint32_t setControllerProperties(uint32_t ctrlId, _QV_CTRL_PROP& properties);
    // Foreign configurations: scan (4/3); the configuration as it would be after importing (4/5,
    // read twice: its size, then the whole of it into a buffer allocated for the caller with new[],
    // freed with delete[]; left null when the size read fails); import (4/6); clear (4/7). Index
    // 255 addresses all of them.
    virtual uint32_t scanForeignConfig(uint32_t ctrlId, _QV_FOREIGN_CFG_GUIDS& guids);
    virtual uint32_t previewForeignConfig(uint32_t ctrlId, uint8_t index, _QV_CONFIG_DATA*& preview);
    virtual uint32_t importForeignConfig(uint32_t ctrlId, uint8_t index);
    virtual uint32_t clearForeignConfig(uint32_t ctrlId, uint8_t index);
    // Drive action 0 to 8 as drive command 1, 2, 4, 5, 6, 14, 15, 17 or 18; another action answers 1
    // without a command. Actions 0 and 1 carry the wanted state (online 0x18, offline 0x10).
    virtual uint32_t initiatePDAction(uint32_t ctrlId, uint16_t deviceId, int action);
    // The drive's wanted firmware state (2/19).
    virtual uint32_t setPDState(uint32_t ctrlId, uint16_t deviceId, int state);
    // A drive replaces a missing one in row `row` of the array (2/3).
    virtual uint32_t replaceMissingPD(uint32_t ctrlId, uint16_t deviceId, uint8_t arrayRef, uint8_t row);
    virtual uint32_t startLocatePD(uint32_t ctrlId, uint16_t deviceId, uint8_t duration);
    virtual uint32_t stopLocatePD(uint32_t ctrlId, uint16_t deviceId);
    virtual uint32_t removeHotspare(uint32_t ctrlId, uint16_t deviceId);
    // The drive's background short self test (SEND DIAGNOSTIC), polled by REQUEST SENSE every
    // VK_CALL_INTERVAL ms (3500 when unset) while it runs, with a diagnostic job created when it
    // starts and completed (7, 100 %) when it ends; `jobId` then holds the job's number. Blocks
    // the caller for the whole test and holds no transaction while it waits. 1 when no
    // controller object is found; 45 when the test ends with an error or does not end within
    // DRIVE_SELF_TEST_LIMIT_MS, the job then marked failed.
    virtual uint32_t runDriveSelfCheck(uint32_t ctrlId, uint16_t deviceId, std::string& jobId);
    // The SKU text and the manufacture date ("day month year") of vendor VPD page DCh; 45 with the
    // text emptied when the drive does not list the page.
    virtual uint32_t getDriveSku(uint32_t ctrlId, uint16_t deviceId, std::string& sku);
    virtual uint32_t getDriveManufactureDate(uint32_t ctrlId, uint16_t deviceId, std::string& date);
    // Writes the logical drive's 32-byte properties (3/2).
    virtual uint32_t setVirtualDiskProperties(uint32_t ctrlId, uint8_t targetId, _QV_LD_PROPERTIES& properties);
    virtual uint32_t startLocateLD(uint32_t ctrlId, uint8_t targetId, uint8_t duration);
    virtual uint32_t stopLocateLD(uint32_t ctrlId, uint8_t targetId);
    virtual uint32_t abortCheckConsistency(uint32_t ctrlId, uint8_t targetId);
    // Adds the target ids to / removes them from the logical drives the SSD cache serves. The list
    // holds 65 logical drives: an assignment beyond that answers 0x8019 and writes nothing.
    virtual uint32_t assignLD(uint32_t ctrlId, std::list<int> targetIds, int assign);
    virtual uint32_t getCacheRailLDs(uint32_t ctrlId, std::list<int> targetIds);
    virtual uint32_t locateEnclosure(uint32_t ctrlId, uint16_t enclDeviceId);
    virtual uint32_t shutdownEnclosure(uint32_t ctrlId, uint16_t enclDeviceId);
    // Suspend ("3") or resume ("32770") of background work.
    virtual uint32_t suspendResumeCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string state);
    virtual uint32_t suspendResumeBadBlockScan(uint32_t ctrlId, uint8_t id, std::string state);
    virtual uint32_t suspendResumePdRebuild(uint32_t ctrlId, uint8_t deviceId, std::string state);
    virtual uint32_t suspendResumeLdReconstruction(uint32_t ctrlId, uint8_t targetId, std::string state);
    virtual uint32_t suspendResumeCopyback(uint32_t ctrlId, uint8_t deviceId, std::string state);
    virtual uint32_t suspendResumeBackgroundInit(uint32_t ctrlId, uint8_t targetId, std::string state);
    // Event log: clear (7/2); the number of logged events (7/0; count set also on failure);
    // `list->count` events from `first` into the caller's list (7/1).
    virtual uint32_t clearEvents(uint32_t ctrlId);
    virtual uint32_t getEventCount(uint32_t ctrlId, uint32_t& count, _QV_EVT_LOG_INFO& info);
    virtual uint32_t getEventDetails(uint32_t ctrlId, uint32_t first, _QV_EVT_LIST* list);

    // ---- binding and system commands ----

    uint32_t exitLib();
    // Registers the library's event callback for one controller (command 0/1); on success records
    // the registration id under the controller id (an existing entry is kept).
    uint32_t registerAEN(_VK_REG_AEN_INFO_T& info, AenCallback callback);
    uint32_t unregisterAEN(uint32_t ctrlId, uint32_t registrationId);
    // Cancels every recorded registration in ascending controller id, then forgets them. A
    // registration the library refuses to cancel while it delivers an event to it (0x8005) is
    // asked again for up to UNREGISTER_BUSY_MS. True when the library cancelled every one.
    bool unregisterAEN();
    static constexpr int UNREGISTER_BUSY_MS = 50;
    // Direct firmware command (6/3) and SCSI command (6/0); the caller owns every buffer.
    uint32_t fireDCMDPassthru(uint32_t ctrlId, _VK_DCMD_INPUT_T& input);
    uint32_t fireSCSIPassthru(uint32_t ctrlId, _VK_SCSI_PASSTHRU_T*& request, uint16_t unused);
    // Sends one packet through `entry` and returns its status; failures are traced, never thrown.
    static uint32_t fireVexkitCommand(ProcessLibCommandFunc entry, _VK_LIB_CMD_PARAM_T& packet, std::string caller);
    // Sends one packet to the library `entry` (VK_ERR_INVALID_CTRL, untraced, when none is
    // bound), marked with the calling thread's device pass (fwk/dvapi/DevicePass.h): the card
    // funnel, through which every command goes. The lock rule is checked first (CardFunnel.h);
    // `sender` names the routine that sends the packet in a contract fault's report.
    static uint32_t callLibrary(ProcessLibCommandFunc entry, _VK_LIB_CMD_PARAM_T& packet, char const* sender);
    uint32_t fireVexkitCommand(_VK_LIB_CMD_PARAM_T& packet, std::string caller);
    ProcessLibCommandFunc getProcessLibCommandFunc() const { return m_commandEntry; }

    // ---- controller, drive and logical-drive queries (status returned unchanged) ----

    uint32_t getControllerInfo(uint32_t ctrlId, _QV_CTRL_INFO& info);
    // Allocates (new[], 6152 bytes, caller frees with delete[]) whatever the status.
    uint32_t getPhysicalDevicesList(uint32_t ctrlId, _QV_PD_LIST*& list);
    uint32_t getEnclosureList(uint32_t ctrlId, _QV_ENCL_LIST& list);
    uint32_t getPCIInfo(uint32_t ctrlId, _QV_DRV_PCI_INFORMATION& info);
    uint32_t getLogicalDriveDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T& distribution);
    uint32_t getExLogicalDriveDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_EX_T& distribution);
    uint32_t getExPDDistribution(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_EX_T& distribution);
    uint32_t getPhysicalDeviceInfo(uint32_t ctrlId, uint16_t deviceId, _QV_PD_INFO& info);
    uint32_t getLDofPD(uint32_t ctrlId, uint16_t deviceId, _VK_LD_OF_PD_T& lds);
    uint32_t getAssociatedVirtualDisks(uint32_t ctrlId, uint16_t deviceId, _VK_LD_OF_PD_T& lds);
    uint32_t getVirtualDiskInfo(uint32_t ctrlId, uint8_t targetId, _QV_LD_INFO& info);
    uint32_t getAssociatedPhysicalDrives(uint32_t ctrlId, uint8_t targetId, _VK_PD_IN_LD_T& pds);
    // With `sizeFirst` reads the header (QV_CONFIG_PROBE_SIZE bytes), allocates (new[]) a buffer
    // of the size it reports, at least the probe's, into `config` and reads the whole
    // configuration; otherwise reads `size` bytes into `config`. The buffer is the caller's
    // (delete[]). A header read that fails leaves `config` unchanged.
    uint32_t getConfigurationData(uint32_t ctrlId, _QV_CONFIG_DATA*& config, bool sizeFirst, int size);
    uint32_t getArrayInformation(uint32_t ctrlId, uint16_t arrayRef, _VK_ARRAY_INFO_T& info);
    uint32_t getConfigAllowedOperations(uint32_t ctrlId, _QV_CONFIG_ALLOWED_OPS& operations);
    uint32_t getZHDDInfo(uint32_t ctrlId, _VK_ZH_DD_INFO_T& info);
    // The sequence numbers every drive and logical-drive change carries; written only on success.
    uint32_t getPDSequenceNumber(uint32_t ctrlId, uint16_t deviceId, uint16_t& sequence);
    uint32_t getLDSequenceNumber(uint32_t ctrlId, uint8_t targetId, uint16_t& sequence);
    // Number of controllers this facade serves.
    uint16_t getControllerCount() const { return m_ctrlList.count; }
    // The controller list as the family constructor accepted it.
    _VK_CTRL_LIST_T const& getControllerList() const { return m_ctrlList; }
    // populateRepository, then createDefaultSelfCheckSettings.
    void initializeRepository();

    // ---- enclosure and SCSI reads used by discovery ----

    // 8/1: allocates (calloc, caller frees) the 1024-byte status block before sending.
    uint32_t getEnclosureStatus(uint32_t ctrlId, uint16_t enclDeviceId, _VK_ENCL_STATUS_T*& status);
    uint32_t getEnclosureConfig(uint32_t ctrlId, uint16_t enclDeviceId, _VK_ENCL_CONFIG_T& config);
    // Direct command QV_DCMD_ENCL_LIST read twice: allocates (malloc, caller frees) the whole list, or a
    // list with no entries when the read fails.
    uint32_t getEnclosureListExt(uint32_t ctrlId, _QV_ENCL_LIST_EXT*& list);
    uint32_t getInquiryData(uint32_t ctrlId, uint16_t deviceId, uint8_t* buffer);
    uint32_t getDriveRotationalSpeed(uint32_t ctrlId, uint16_t deviceId, uint32_t& speed);
    uint32_t getChassisSKU(uint32_t ctrlId, uint16_t deviceId, std::string& sku, std::string& serial);
    // On success a new[] copy of the page with a NUL after it (caller frees with delete[]).
    uint32_t getBalmothStringInPage(uint32_t ctrlId, uint16_t deviceId, char*& page);
    uint32_t getBackplaneConfig(unsigned ctrlId, unsigned short deviceId, _VK_ENCL_CONFIG_T& config);

    // ---- more SCSI pass-through queries ----

    // REQUEST SENSE (20 bytes) into the caller's record, which must hold 64 + 20 bytes; the
    // record is zeroed over those bytes first.
    uint32_t requestSenseData(uint32_t ctrlId, uint16_t deviceId, _VK_SCSI_PASSTHRU_T*& record);
    // The FRU text (standard INQUIRY bytes 114-125) of a drive of the OEM vendor "KLX-ESXS";
    // any other vendor leaves `fru` unchanged.
    virtual uint32_t getSASFru(uint32_t ctrlId, uint16_t deviceId, std::string& fru);
    // Service tag, asset tag and asset name of the enclosure's string-in page.
    virtual uint32_t getBalmothString(uint32_t ctrlId, uint16_t deviceId, std::string& serviceTag,
                                      std::string& assetTag, std::string& assetName);
    // Writes the non-empty values into the string-out page (SEND DIAGNOSTIC page 4), the other
    // fields as the string-in page holds them. 0xFFFFFFFF, nothing sent, for a tag of more than
    // 10 or a name of more than 32 characters.
    virtual uint32_t setBalmothStringOutAssetTagPage(uint32_t ctrlId, uint16_t deviceId, std::string& serviceTag,
                                                     std::string& assetTag, std::string& assetName);
    // `destination` receives the `length` bytes of `source` in reverse order.
    static void swapBytes(uint8_t const* source, uint8_t* destination, size_t length);
    // Thresholds of one enclosure element (8/6) and setting them (8/2). Element type 0 is a
    // temperature sensor, 1 a voltage and 2 a current sensor; any other is sent as code 0.
    virtual uint32_t getEnclElemInfo(uint32_t ctrlId, uint8_t enclosure, uint8_t elementType, uint8_t elementIndex,
                                     _VK_ENCL_GET_ELEM_DATA_T& data);
    virtual uint32_t setEnclElemData(uint32_t ctrlId, uint8_t enclosure, uint8_t elementType,
                                     _VK_ENCL_SET_ELEM_DATA_T& data);
    // Longest a drive self test is polled before it counts as failed, in milliseconds.
    static constexpr uint64_t DRIVE_SELF_TEST_LIMIT_MS = 30u * 60u * 1000u;
    // Event-log sequence numbers (command 7/0).
    uint32_t getEventSequenceInfo(uint32_t ctrlId, _QV_EVT_LOG_INFO& info);

    // ---- discovery ----

    void discoverControllerData(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls);
    void discoverEnclosureData(unsigned ctrlId, _QV_ENCL_INFO& entry, fwk::dtype::TopLevelSystem* tls);
    void discoverEnclosureDataExt(unsigned ctrlId, _QV_ENCL_INFO_EXT& entry, fwk::dtype::TopLevelSystem* tls);
    // Stores the volume's object; false when its record could not be read (nothing stored).
    bool discoverLogicalDiskData(unsigned ctrlId, unsigned char targetId, fwk::dtype::TopLevelSystem* tls);
    void discoverPoolAndArrayData(unsigned ctrlId, _QV_CONFIG_DATA* config, fwk::dtype::TopLevelSystem* tls);
    void discoverNewPoolAndArrayData(unsigned ctrlId, _QV_ARRAY& array, fwk::dtype::TopLevelSystem* tls,
                                     vxk::dtype::Pool*& pool, PoolDataMap& poolData);
    void discoverBackplaneData(unsigned ctrlId, _QV_ENCL_INFO& entry, fwk::dtype::TopLevelSystem* tls);
    void discoverBackplaneDataExt(unsigned ctrlId, _QV_ENCL_INFO_EXT& entry, fwk::dtype::TopLevelSystem* tls);

    // ---- device object builders ----

    void updateRepositorySystem(unsigned ctrlId, _Vxk_System_Info& info, fwk::dtype::TopLevelSystem*& tls);
    void updateRepositoryController(unsigned ctrlId, _QV_CTRL_INFO& info, fwk::dtype::TopLevelSystem* tls);
    void updateRepositoryPhysicalDevice(unsigned ctrlId, _QV_PD_INFO& pdInfo, fwk::dtype::TopLevelSystem* tls);
    void updateRepositoryEnclosure(unsigned ctrlId, vxk::dtype::_ENCL_CONTAINER& container,
                                   fwk::dtype::TopLevelSystem* tls);
    void updateRepositoryEnclosureExt(unsigned ctrlId, vxk::dtype::_ENCL_CONTAINER_EXT& container,
                                      fwk::dtype::TopLevelSystem* tls);
    void updateRepositoryLogicalDevice(unsigned ctrlId, _QV_LD_INFO& ldInfo, fwk::dtype::TopLevelSystem* tls);
    void updateRepositorySpare(unsigned ctrlId, _QV_SPARE* spare, fwk::dtype::TopLevelSystem* tls);
    void updateRepositoryBackplane(unsigned ctrlId, vxk::dtype::_BACKPLN_CONTAINER& container,
                                   fwk::dtype::TopLevelSystem* tls);
    void updateRepositoryBackplaneExt(unsigned ctrlId, vxk::dtype::_BACKPLN_CONTAINER_EXT& container,
                                      fwk::dtype::TopLevelSystem* tls);

    // ---- arrays and pools ----

    // Stores the Array object of `array` and files it in `poolData` under the logical drive that
    // keys its pool: its first one, or, with the configuration `config` the record comes from
    // (borrowed for the call; null: none), the first one that spans several arrays when it
    // carries such a one, so that the arrays a spanned logical drive ties stay one pool whatever
    // lies before it on one of them. `arrayOut` is the stored object; untouched when the array's
    // records cannot be read or it holds no logical drive (nothing is stored then).
    void updateRepositoryArray(unsigned ctrlId, _QV_ARRAY& array, fwk::dtype::TopLevelSystem* tls,
                               PoolDataMap& poolData, vxk::dtype::Array*& arrayOut,
                               _QV_CONFIG_DATA const* config = nullptr);
    void updateRepositoryPool(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls, PoolDataMap::iterator entry,
                              vxk::dtype::Pool*& poolOut);
    fwk::dtype::OID getArrayOid(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls, _QV_ARRAY& array);
    // The start's clean-up of the stored pools, by what the card it read holds. The pools of a
    // controller this start did not read (InternalController::readFromCard) stay as stored. Of the
    // others, a pool whose controller object is not there, or that lost some of its arrays, is
    // deleted. One that lost all its arrays is deleted with its controller's others, those the
    // card emptied before included, when the controller holds no array any more (a clear); else
    // it stays without arrays, marked as emptied by the card, unless one of its drives is on an
    // array now.
    static void cleanupInvalidPersistedPool();
    bool matchArrayVsPool(vxk::dtype::Pool* pool, vxk::dtype::Array* array);

    // ---- jobs ----

    // First ends the restored jobs made for a volume the card has since deleted and made anew on
    // their target (a finished one names no volume any more; one at work takes the end the card's
    // log gives it, else state 11 at the controller's clock, and names no volume either). Then
    // marks restored running jobs whose operation the card no longer runs (state 11), and takes
    // for a restored running fast initialisation, which the card reports by events alone, the end
    // its event log shows (none yet: it stays running; neither start nor end logged: state 11, as
    // how it went cannot be known). The jobs of a controller this start did not read
    // (InternalController::readFromCard) stay as restored. Returns the last query status.
    static uint32_t syncJobObjects();
    // Progress of a logical drive's (3/8) and a drive's (2/7) operations.
    uint32_t getLDJobStatus(unsigned ctrlId, unsigned targetId, _QV_LD_PROGRESS& progress);
    uint32_t getPDJobStatus(unsigned ctrlId, unsigned deviceId, _QV_PD_PROGRESS& progress);
    // The device id of the drive of controller `ctrlId` that carries `descriptor`; throws code
    // 0x2001 when none of that controller's drives does (descriptors repeat across controllers).
    unsigned getDeviceIdFromDescriptor(unsigned ctrlId, std::string descriptor);

    // ---- logical-drive creation ----

    // Appends the free logical-drive target ids (0 to 255, ascending), from the logical-drive list
    // query or, when that fails, from the configuration.
    uint32_t getAvailableVolumeIds(unsigned ctrlId, std::vector<int>& ids);
    // Appends the free array references (0 to 255, ascending) of the configuration.
    uint32_t getAvailableArrayIds(unsigned ctrlId, std::vector<int>& ids);
    // Creates one logical drive in the pool whose OID text is `poolOid` (command 4/1 with arrays
    // built from the pool's drives, or placed in the free extent `freeSpaceIndex` of its arrays).
    // Returns 0 and the new target id, the library's status (target id 0 when the add command
    // failed), or one of the creation statuses (4097 to 4111, 1, 0xFFFFFFFF) with nothing sent
    // and `targetId` untouched. The record asks for the lowest free target id, and the new one is
    // the target id the card gave, as the configuration read after the command shows it: of the
    // logical drive on the sent arrays with the sent name and span sizes, new to the card, on the
    // sent stretch before at the asked target id, so that one a tool beside the provider made at
    // the same moment is not taken for it (the asked one when that read fails or shows none). A
    // pool of more than 8 spans or 32 drives per array is refused. Changes nothing in the
    // repository. `request` and `controller` are borrowed.
    uint32_t addVirtualDisk(std::string poolOid, vxk::dtype::InternalController::StorageVolumeDescriptor* request,
                            vxk::dtype::InternalController* controller, int& targetId);

    // ---- controller commands of the controller object's firmware operations ----

    // Controller reset (library command 1/26).
    uint32_t ResetController(uint32_t ctrlId);
    // Firmware flash (library command 1/3): the image kind (0, 1, 3, 4) becomes the kind byte
    // 1, 2, 3, 0 at parameter byte 8, the flag parameter byte 16, the image the data. Kind
    // 0xFFFFFFFF (-1, an image not recognised) answers 0x800F and any other kind 1, both
    // without a command. The image stays the caller's.
    uint32_t flashControllerImage(uint32_t ctrlId, uint32_t imageKind, uint32_t size, uint8_t*& image, bool flag);

    // ---- repository delivery, one object per transaction ----

    // Creation (or, with `modify`, modification) under m_repMutex. A null object fails the
    // check "vxkObj assert failed" before any transaction starts. Ownership passes: the
    // repository owns a delivered object, and one whose delivery is refused (a modification of
    // an object that is gone) or whose transaction cannot start is freed here, the exception
    // passed on. So for the two below.
    void createOrModifyRepositoryObject(fwk::dtype::RepositoryObject* obj, bool modify);
    // Creation without m_repMutex (pools).
    void updateRepositoryForNonPhysicalObject(fwk::dtype::RepositoryObject* obj);
    // A new pool of `controller` (the repository's root), numbered by its getNewPoolOid: its
    // creation and the controller's pool-number mark (InternalController::keepPoolNumbers) in
    // one transaction, or both in the pools' batch open on this thread. Ownership of `pool`
    // passes as for updateRepositoryForNonPhysicalObject.
    void storeNewPool(fwk::dtype::RepositoryObject* pool, vxk::dtype::InternalController& controller);
    // The pool-number mark of `controller` alone, when numbers were taken since it was kept: in
    // the pools' batch open on this thread (read when the batch is delivered), else in a
    // transaction of its own.
    static void keepPoolNumbers(vxk::dtype::InternalController& controller);
    // Modification without m_repMutex; `text` is not used.
    void modifyRepositoryObject(fwk::dtype::RepositoryObject* obj, std::string text);
    // Whether the pools' batch open on this thread (a discovery pass) holds a change of `oid`
    // not yet delivered: the stored object is then not what the repository will hold.
    static bool changePendingInPass(fwk::dtype::OID const& oid);
    // Removes, each in a transaction of its own, the pools of `tls` other than `kept` (an empty
    // OID keeps none) that have no array (a deletion left them so) and list one of
    // `descriptors`: the drives of an array `kept` has taken (a drive is in one pool only: left
    // listed, a volume made in such a pool would be its own on the provider that made it and the
    // first pool's listing the drive on one started afresh), or a drive that was pulled (no
    // volume can be made there, and a start removes such a pool). A pool the open pass has a
    // change of (stored without the arrays it is given) stays.
    static void removeArraylessPoolsSharing(std::set<std::string> const& descriptors, fwk::dtype::TopLevelSystem* tls,
                                            fwk::dtype::OID const& kept, char const* context);

    // Serialises the facades' repository updates; taken after m_JobRecordMutex and before the
    // distributor's lock. Made once and never destroyed (a thread may still update while the
    // process ends), as m_JobRecordMutex; the analysis cannot order references, the lock ranks
    // (checked on every lock in the test builds) hold the order.
    static env::Mutex& m_repMutex;
    // Whether the integrated-RAID facade of "vexkitir", "veltolibtj" or "vexkitir-3" accepted a
    // controller, so the initiator-target facade of the pair must not close the shared library.
    // Written and read only by family constructors, which run under the adapter's mutex.
    static bool m_IsIRLoaded;
    static bool m_IsIR2Loaded;
    static bool m_IsIR3Loaded;

    // Initialisation of a logical drive (3/9): full or fast. On success the job object that reports
    // it is in the repository and `jobId` holds its number; on failure no job is left and `jobId`
    // is unchanged. 1 when the controller or its system is not in the repository.
    virtual uint32_t startInitialization(uint32_t controllerId, uint8_t targetId, bool full, std::string& jobId);

    // ---- reconstruction, format of flash modules (library commands) ----

    // RAID-level migration or drive addition (3/12) with up to 32 drives named by descriptor:
    // 0x1001 for more drives or a descriptor no drive of the controller carries, 0x1006 for a
    // RAID level without a firmware code; both before anything is sent.
    uint32_t startReconstruction(uint32_t ctrlId, uint8_t targetId, vxk::dtype::InternalController::ReconstructionType type,
                                 vxk::dtype::InternalController::RAIDLevel level, std::list<std::string> descriptors);
    // Expansion of a logical drive without new drives (3/12, the low byte of `expansion`).
    uint32_t startNewReconstruction(uint32_t ctrlId, uint8_t targetId, vxk::dtype::InternalController::ReconstructionType type,
                                    int expansion, vxk::dtype::InternalController::RAIDLevel level);
    uint32_t formatSSD(uint32_t ctrlId, uint32_t moduleIndex);  // 10/0
    uint32_t formatDD(uint32_t ctrlId);                         // 10/1

    // ---- direct firmware commands without a library command of their own ----

    // Appends the GUID (lower-case hexadecimal, 0xFF bytes left out) of the logical drive to
    // `guid`; 0 and `guid` unchanged when the list has no such logical drive.
    uint32_t getLDGUIDList(uint32_t ctrlId, uint8_t targetId, std::string& guid);
    uint32_t abortBackgroundInitialization(uint32_t ctrlId, uint32_t targetId);
    // Brings the drives to power state 0 and waits until the firmware reports all of them done:
    // 0x800E for another state, an empty list or more drives than the request holds (65); 1 for a
    // partial transition; otherwise the last attempt's status. Blocks for the wait after every
    // attempt (WaitTimes::spinUpWaitMs).
    uint32_t spinUpDrives(_QV_PD_POWER_STATE state, std::list<int> deviceIds, uint32_t ctrlId);
    // Sets or clears the logical drive's "shared with the peer controller" bit (read, modify,
    // write of its properties).
    uint32_t ShareHAVD(uint32_t ctrlId, bool share, uint8_t targetId);
    uint32_t getLDSmartInfo(uint32_t ctrlId, uint32_t targetId, _QV_LD_SMART_INFO& info);
    uint32_t getNvdramProperties(uint32_t ctrlId, _QV_NVDRAM_PROPERTIES& properties);

    // ---- job objects of the operations ----

    // Job objects of the operations that start long-running work belong to the job classes, which
    // register their maker once at start-up. Without one, an operation makes a bare object of the
    // kind's class carrying its job number (attribute 0). The maker returns a new job owned by the
    // caller; null fails the operation's allocation check.
    enum class JobKind {
        CHECK_CONSISTENCY,
        SELF_CHECK,
        PATROL_READ,
        FULL_INITIALIZATION,
        FAST_INITIALIZATION,
        DRIVE_DIAGNOSTIC
    };
    struct JobRequest {
        JobKind kind;
        fwk::dtype::OID oid;
        uint32_t number;
        uint16_t id;                          // target id, or the controller id as a device id
        fwk::dtype::TopLevelSystem* system;   // the controller's top-level system
        std::string text;                     // pool OID, test duration or affected-element prefix
    };
    using JobFactory = fwk::dtype::JobComponent* (*)(JobRequest const& request);
    static void setJobFactory(JobFactory factory);

    // Waits of the operations that poll the firmware, in milliseconds. Production values by
    // default; tests shorten them.
    struct WaitTimes {
        unsigned long long spinUpWaitMs = 5000;
    };
    static void setWaitTimes(WaitTimes const& times);
    static WaitTimes waitTimes();

    // One job the card runs is recorded once. The method that starts a job holds this mutex from
    // its command to the job's record, and the event thread holds it while it decides whether a
    // report of a job's start needs a new record and makes it.
    static env::Mutex& jobRecordMutex() QVK_RETURN_CAPABILITY(m_JobRecordMutex);
    // The mutex itself, named for the lock annotations; take it through jobRecordMutex(). Taken
    // inside a configuration change and before the facades' repository updates. Made once and
    // never destroyed: the event thread may still hold it while the process ends.
    static env::Mutex& m_JobRecordMutex;
    // A job of `type` of the controller on the element (`key`, or the decimal `targetId` when
    // `key` is empty), in any state, whose start time (controller firmware seconds) is `since` or
    // later; null when there is none. Borrowed from the repository.
    fwk::dtype::RepositoryObject* getJobStartedSince(int ctrlId, int targetId, std::type_info const& type,
                                                     std::string key, uint32_t since);

    // ---- commands the controller object's operations call that no family facade serves yet;
    // a family facade that serves one overrides it, the base forms refuse (code 2 "Object not
    // found: ") ----

    // Stops a logical drive's initialization (3/10).
    virtual uint32_t stopInitialization(uint32_t ctrlId, uint8_t targetId);

protected:
    // A new job of the request (through the registered maker, else the bare form); null only when
    // the maker answers null.
    static fwk::dtype::JobComponent* makeJob(JobRequest const& request);
    // The top-level system of the controller's inventory object: null when there is none (traced
    // "%s - TLS not found." when the controller exists). A first result that is not a Controller
    // throws code 1 "repCtrl dynamic_cast failed" when `strict`, else counts as none.
    static fwk::dtype::TopLevelSystem* controllerSystem(uint32_t ctrlId, char const* loggerName, bool strict = true);
    // Hands a job to the repository as a creation and sets `jobId` to its number.
    void recordJob(std::unique_ptr<fwk::dtype::JobComponent> job, std::string& jobId);
    // Sends `p`, the command that starts the job of `request`, and once the card accepted it
    // records the job (made after the command, so that its start time is not before the card's
    // report of the start) and sets `jobId` to its number. jobRecordMutex is held from the command
    // to the record, so the event thread handles the card's report of the start only once the job
    // is stored. Answers the command's status; on failure nothing is recorded and `jobId` stays
    // as it was. Throws code 1 with `noJobText` when the maker answers null.
    uint32_t fireAndRecordJob(_VK_LIB_CMD_PARAM_T& p, char const* loggerName, JobRequest const& request,
                              char const* noJobText, std::string& jobId);
    // Default self-check settings: one SelfCheckSettings object ("<prefix><controller id>", the
    // element name, loop control "4" and "5") per Controller object whose libtype is `libtype`,
    // initiator-target controllers left out when `integratedRaidOnly`. None found is traced.
    // Throws code 1 when a query result is not a Controller.
    void createSelfCheckSettings(char const* loggerName, long long libtype, bool integratedRaidOnly,
                                 char const* instancePrefix, char const* elementName);
    // Consistency check of a logical drive (library command 3/6 with its sequence number) with its
    // job: 1 when the controller or its top-level system is not in the repository (nothing sent);
    // a failed sequence read is returned (nothing sent, no job); on success the job goes to the
    // repository and its number to `jobId`.
    uint32_t startCheckConsistencyJob(char const* loggerName, uint32_t ctrlId, uint8_t targetId, std::string& jobId,
                                      std::string const& poolOid);

    // Shared step of discovery: one controller, whose position in the list is `position`.
    // `withConfig` reads and discovers the configuration (arrays, pools, logical drives, spares)
    // and the extended enclosure list when the controller offers it; `withBattery` runs the
    // battery step before the connector step. A discovery that read the controller, its
    // configuration (with `withConfig`), its drive list and every drive and volume listed marks
    // the controller's root read from the card (InternalController::markReadFromCard); one that
    // could not read any of them leaves the mark as it was.
    void discoverOneController(int position, bool withConfig, bool withBattery, char const* loggerName);

    // The first job of `type` of the controller on the element (as getJob names it), in the
    // repository's order (OID order), that `wanted` accepts, or null; under m_jobMutex. Walks the
    // jobs at work on the element (states below 7) and, with `finishedSince`, the finished ones
    // started at or after it, each refreshed first; both are found by key, so that the finished
    // jobs of the volumes a reused target id named before cost nothing. "%s - No job found" is
    // traced when there are none of those. Throws code 1 "job object is NULL" when a job found is
    // no job component.
    fwk::dtype::RepositoryObject* findJob(char const* loggerName, int ctrlId, int targetId, std::type_info const& type,
                                          std::string key, std::optional<long long> finishedSince,
                                          std::function<bool(fwk::dtype::JobComponent&)> const& wanted);

    void* m_libHandle = nullptr;
    bool m_LibraryClosed = false;  // closeLibrary ran
    ProcessLibCommandFunc m_commandEntry = nullptr;
    _VK_CTRL_LIST_T m_ctrlList;
    std::map<uint32_t, uint32_t> m_aenRegistrations;  // controller id -> registration id
    // Serialises the job look-ups (findJob); taken after the facades' repository updates.
    env::Mutex m_jobMutex QVK_ACQUIRED_AFTER(m_repMutex){env::LockRank::FACADE_JOBS};
};

}  // namespace adap
}  // namespace vxk

#endif  // VXK_ADAP_VEXKITFACADE_H
