#ifndef VXK_ADAP_VEXKITFACADES_H
#define VXK_ADAP_VEXKITFACADES_H

// The library family facades. Each constructor binds its library: loads it, resolves its command
// entry by name, reads its version, initialises it, keeps the controllers that belong to the
// family and registers them for controller events; when none belongs it closes and unloads the
// library again (the initiator-target facade of a pair leaves the close to its integrated-RAID
// partner when that one holds controllers). getInstance() makes a new facade, or null when the
// library cannot be loaded or lacks its entry; the caller owns it.
//
// "veltolib" (the card library) is served by VexKitFacadeQV. The other three libraries are
// shared by pairs: the integrated-RAID facade (IR, IR2, IR3) takes the controllers with a
// non-zero maximum logical-drive count, the initiator-target facade (IT1, IT, IT3) those with
// zero.
//
// Threads: constructors run only under the adapter's look-up mutex; the rest as VexKitFacade.

#include <string>

#include "vxk/adap/VexKitFacade.h"

namespace vxk::adap {


class VexKitFacadeQV : public VexKitFacade {
public:
    static constexpr char VEXKIT[] = "veltolib";
    static constexpr char PROCESSLIBCOMMANDQV[] = "ProcessLibCommand";

    VexKitFacadeQV();
    ~VexKitFacadeQV() override;
    static VexKitFacade* getInstance();

    std::string vexKitLibraryName() override;
    std::string getCommandFunctionName() override;
    vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                              _Vxk_System_Info& info) override;
    // 16 upper-case hexadecimal digits of the manufacturing defaults' SAS address.
    std::string getControllerSasAddress(uint32_t ctrlId) override;

    // ---- security and secure erase, as direct firmware commands (VexKitFacadeSecurity.cpp) ----
    // Keys, key identifiers and pass phrases are never traced; the records that carry them are
    // wiped after use on every path. A text longer than its record field is refused with
    // 0xFFFFFFFF and nothing is sent.
    uint32_t initiateSecurity(uint32_t ctrlId, std::string& newKey, std::string& keyId, std::string& currentKey,
                              std::string& passPhrase) override;
    uint32_t disableSecurity(uint32_t ctrlId) override;
    // Action 9 or 10; any other returns 50 and sends nothing.
    uint32_t breakDriveLock(uint32_t ctrlId, uint32_t deviceId, int action) override;
    uint32_t secureEraseStartPD(uint32_t ctrlId, uint32_t deviceId, uint8_t patternA, uint8_t patternB,
                                uint32_t eraseType) override;
    uint32_t secureEraseStopPD(uint32_t ctrlId, uint32_t deviceId) override;
    uint32_t secureEraseStartLD(uint32_t ctrlId, uint32_t targetId, uint8_t patternA, uint8_t patternB,
                                uint32_t eraseType, int deleteFlag) override;
    uint32_t secureEraseStopLD(uint32_t ctrlId, uint32_t targetId) override;
    uint32_t getSecurityKeyId(uint32_t ctrlId, uint16_t value, std::string& keyId) override;
    uint32_t setForeignSecurityKey(uint32_t ctrlId, std::string const& key) override;
    uint32_t makeVDSecure(uint32_t ctrlId, uint32_t targetId) override;

    // ---- battery, connectors and patrol read (VexKitFacadeBattery.cpp) ----
    // Reads zero the caller's record first; writes send the caller's record as it is.
    uint32_t getBBUStatus(uint32_t ctrlId, _QV_BBU_STATUS& status) override;
    uint32_t getBBUCapacityInfo(uint32_t ctrlId, _QV_BBU_CAPACITY_INFO& capacity) override;
    uint32_t getBBUDesignInfo(uint32_t ctrlId, _QV_BBU_DESIGN_INFO& design) override;
    uint32_t startBBULearning(uint32_t ctrlId) override;
    uint32_t getBBUProperties(uint32_t ctrlId, _QV_BBU_PROPERTIES& properties) override;
    uint32_t setBBUProperties(uint32_t ctrlId, _QV_BBU_PROPERTIES& properties) override;
    uint32_t startBBUSleep(uint32_t ctrlId) override;
    uint32_t getBBUFRUInfo(uint32_t ctrlId, _QV_MFC_MFG_2& fru) override;
    uint32_t getConnectorInfo(uint32_t ctrlId, _QV_SAS_CONNECTORS& connectors) override;
    uint32_t getSASPHYConnections(uint32_t ctrlId, _QV_SAS_PHY_CONNECTIONS& connections) override;
    uint32_t getPatrolReadStatusInfo(uint32_t ctrlId, _QV_PR_STATUS& status) override;
    uint32_t getPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties) override;
    uint32_t getPatrolReadPropertiesExt(uint32_t ctrlId, _QV_PR_PROPERTIES_EXT& properties) override;
    // Both carry the controller properties' sequence number; a failed read of it is returned.
    uint32_t setPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties) override;
    uint32_t setPatrolReadPropertiesExt(uint32_t ctrlId, _QV_PR_PROPERTIES_EXT& properties) override;
    // Discovery: a battery object (its records and the pack's FRU text, all the refresh reads)
    // unless the controller reports none (status 0x22) or the status read fails; one connector
    // object per reported connector (a failed read throws the status).
    void discoverBBU(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls) override;
    void updateRepositoryBBU(unsigned ctrlId, _QV_BBU_CONTAINER& bbu, fwk::dtype::TopLevelSystem* tls) override;
    void discoverConnectorData(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls) override;
    void updateRepositoryConnector(unsigned ctrlId, _QV_SAS_CONNECTOR_INFO& info, fwk::dtype::TopLevelSystem* tls,
                                   int index) override;
    // Start (action 0; manual when `flag`) or stop (1) patrol read. A start records its job and
    // hands back its number; a failed start leaves no job. 1 when the controller is not known.
    uint32_t performPatrolReadOperation(uint32_t ctrlId, int action, bool flag, std::string& jobId) override;
    // Mode 0 manual, 1 automatic, any other disabled.
    uint32_t performPatrolReadOpMode(uint32_t ctrlId, int mode) override;

    // ---- consistency check, copyback, self check (VexKitFacadeChecks.cpp) ----
    // A started consistency check or self check is recorded as a job whose number goes to
    // `jobId`; a failure leaves no job and `jobId` unchanged.
    uint32_t startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId, std::string poolOid) override;
    // Starts the copyback; the event handler records its job when the controller reports it, so
    // `jobId` stays unchanged. The command's status is returned.
    uint32_t startCopyback(uint32_t ctrlId, uint32_t sourceRef, uint32_t destinationRef, std::string& jobId) override;
    // Runs the controller self check and records it as a completed job carrying the sequence
    // numbers of the self-check events logged while it ran.
    uint32_t runSelfCheckTest(uint32_t ctrlId, std::string testDuration, std::string& jobId) override;
    // One self-check settings object per controller-line controller in the repository.
    void createDefaultSelfCheckSettings() override;
    // ---- direct firmware commands of the controller line (VexKitFacadeLineOps.cpp) ----
    // Sends any direct command (library command 6/3); the record and its buffer stay the caller's.
    uint32_t fireDCMDPassthru(uint32_t ctrlId, _VK_DCMD_INPUT_T& input);
    uint32_t getFirmwareTimeSeconds(uint32_t ctrlId, uint32_t& seconds) override;
    uint32_t flushCache(uint32_t ctrlId) override;
    uint32_t getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) override;
    uint32_t getMFCManufacturingInfo(uint32_t ctrlId, _QV_MFC_MFG& info) override;
    uint32_t getPersonalityMode(uint32_t ctrlId, _QV_CTRL_PERSONALITY_INFO& info) override;
    // Reads the whole TTY log chunk by chunk into `log` (emptied first). A chunk whose byte count
    // exceeds the read's 32760 data bytes is taken as far as the buffer holds and the next read
    // goes on from there. Throws code 1 when the read buffer cannot be allocated.
    uint32_t getTTYLog(uint32_t ctrlId, std::string& log) override;
    uint32_t clearTTYLog(uint32_t ctrlId) override;
    uint32_t getPinnedCacheList(uint32_t ctrlId, uint64_t& list) override;
    uint32_t clearPinnedCache(uint32_t ctrlId, uint32_t mode, uint32_t targetId) override;
    uint32_t clearCurrentAccessPolicy(uint32_t ctrlId, uint32_t targetId) override;
    uint32_t clearConfiguration(uint32_t ctrlId) override;
    // The next four read the logical drive's sequence number first; a failed read is returned and
    // nothing is sent.
    uint32_t deleteLD(uint32_t ctrlId, uint8_t targetId) override;
    uint32_t clearBadBlocks(uint32_t ctrlId, uint32_t targetId) override;
    uint32_t rejoinMirrorDCMD(uint32_t ctrlId, uint8_t targetId, uint32_t copyData) override;
    // Allocates the view (calloc, the configuration's size) into `view` once the configuration's
    // size is known; from then on it is the caller's, who frees it with free, whatever the status.
    uint32_t viewMirrorBreak(uint32_t ctrlId, uint32_t targetId, _QV_CONFIG_DATA*& view) override;
    // 0 without a command when the controller has no protection information; 4 when the logical
    // drive does not allow the change.
    uint32_t disableLdPIState(uint32_t ctrlId, uint32_t targetId) override;
    uint32_t abortCopyback(uint32_t ctrlId, uint32_t driveRef) override;
    // Speeds 0, 1, 3, 6 and 12; any other answers 3 without a command.
    uint32_t setLinkSpeed(uint32_t ctrlId, uint32_t phy, uint32_t speed) override;
    uint32_t createGlobalHotspare(uint32_t ctrlId, uint16_t deviceId) override;
    // More than 16 arrays do not fit the spare record: refused with 0xFFFFFFFF, nothing sent.
    uint32_t createDedicatedHotspare(uint32_t ctrlId, uint16_t deviceId, std::vector<int> arrayRefs) override;
    // The common body of the two hot-spare operations.
    uint32_t createSpare(uint32_t ctrlId, uint16_t deviceId, std::vector<int> const& arrayRefs, char const* loggerName);

private:
    // Reads the logical drive's sequence number, puts the reference into mailbox bytes 0 to 3 and
    // sends the command. A failed read is traced (with `readName`, or the mirror view's text when
    // null) and returned.
    uint32_t sendWithLdReference(uint32_t ctrlId, uint8_t targetId, _VK_DCMD_INPUT_T& input, char const* loggerName,
                                 char const* readName);
    // Sets lockKeyAssigned on every Controller object that carries the controller's SAS address.
    void markLockKey(uint32_t ctrlId, int assigned, char const* name);
};

// Integrated-RAID and initiator-target families: the SAS address is the text at byte 1424 of the
// controller information, the controller root a RombController.
// The library and entry names come from the family's binding; traces carry the family's class name.
class VexKitFacadeRomb : public VexKitFacade {
public:
    std::string vexKitLibraryName() override;
    std::string getCommandFunctionName() override;
    vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                              _Vxk_System_Info& info) override;
    std::string getControllerSasAddress(uint32_t ctrlId) override;

protected:
    // Binding shared by the six classes. `integratedRaid` picks controllers with a non-zero
    // maximum logical-drive count; `pairFlag` is the pair's loaded flag.
    struct Binding {
        char const* className;       // "VexKitFacadeIR2" ...
        char const* library;         // base name
        char const* entry;           // entry name
        int familyCode;              // version read's family code
        char const* versionWord;     // "VexKitIR2" ...
        bool integratedRaid;
        bool* pairFlag;
        bool tracePosition;          // "found IRn controller number %d" instead of the maxLDs text
        char const* acceptedText;    // trace of an accepted controller
    };
    explicit VexKitFacadeRomb(Binding const& binding);
    std::string sasAddressTrace(uint32_t ctrlId, char const* loggerName);
    // The 72-byte manufacturing defaults as a direct command (QV_DCMD_CTRL_MFC_DEFAULTS) sent under `loggerName`.
    uint32_t readMfcDefaults(char const* loggerName, uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults);
    // Initiator-target discovery: no configuration, legacy enclosure list; `withBattery` runs the
    // battery step before the connector step.
    void populateInitiatorTarget(char const* loggerName, bool withBattery);
    Binding m_binding;
};

class VexKitFacadeIR : public VexKitFacadeRomb {
public:
    static constexpr char VEXKITIR[] = "vexkitir";
    static constexpr char PROCESSLIBCOMMANDIR[] = "ProcessLibCommandIR";
    VexKitFacadeIR();
    static VexKitFacade* getInstance();
    // No settings for this family.
    void createDefaultSelfCheckSettings() override;
    // Controller reset (library command 1/26) under this class's name; hides the base member.
    uint32_t ResetController(uint32_t ctrlId);
};

class VexKitFacadeIT1 : public VexKitFacadeRomb {
public:
    static constexpr char VEXKITIT1[] = "vexkitir";
    static constexpr char PROCESSLIBCOMMANDIT1[] = "ProcessLibCommandIR";
    VexKitFacadeIT1();
    static VexKitFacade* getInstance();
    void populateRepository() override;
};

class VexKitFacadeIR2 : public VexKitFacadeRomb {
public:
    static constexpr char VEXKITIR2[] = "veltolibtj";
    static constexpr char PROCESSLIBCOMMANDIR2[] = "ProcessLibCommandIR2";
    VexKitFacadeIR2();
    static VexKitFacade* getInstance();
    void createDefaultSelfCheckSettings() override;
    uint32_t startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId, std::string poolOid) override;
    uint32_t getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) override;
};

class VexKitFacadeIT : public VexKitFacadeRomb {
public:
    static constexpr char VEXKITIT[] = "veltolibtj";
    static constexpr char PROCESSLIBCOMMANDIT[] = "ProcessLibCommandIR2";
    VexKitFacadeIT();
    static VexKitFacade* getInstance();
    uint32_t getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) override;
    vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                              _Vxk_System_Info& info) override;
    void populateRepository() override;
};

class VexKitFacadeIR3 : public VexKitFacadeRomb {
public:
    static constexpr char VEXKITIR3[] = "vexkitir-3";
    static constexpr char PROCESSLIBCOMMANDIR3[] = "ProcessLibCommandIR3";
    VexKitFacadeIR3();
    static VexKitFacade* getInstance();
    void createDefaultSelfCheckSettings() override;
    uint32_t startCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string& jobId, std::string poolOid) override;
    uint32_t getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) override;
};

class VexKitFacadeIT3 : public VexKitFacadeRomb {
public:
    static constexpr char VEXKITIT3[] = "vexkitir-3";
    static constexpr char PROCESSLIBCOMMANDIT3[] = "ProcessLibCommandIR3";
    VexKitFacadeIT3();
    static VexKitFacade* getInstance();
    uint32_t getMFCDefaultsFunc(uint32_t ctrlId, _QV_MFC_DEFAULTS& defaults) override;
    vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                              _Vxk_System_Info& info) override;
    void populateRepository() override;
};

}  // namespace vxk::adap

#endif  // VXK_ADAP_VEXKITFACADES_H
