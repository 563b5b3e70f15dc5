// The facade base: binding and system commands, the common send routine, the two raw sends and
// the base forms of the virtual operations.

#include "vxk/adap/VexKitFacade.h"

#include <cstring>
#include <sstream>

#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dvapi/DevicePass.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/adap/FacadeSend.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CMD;
using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;
using __QVK_VELTOLIB__::VK_ERR_INVALID_PARAM;

env::Mutex& VexKitFacade::m_repMutex = *new env::Mutex{env::LockRank::FACADE_REPOSITORY};
bool VexKitFacade::m_IsIRLoaded = false;
bool VexKitFacade::m_IsIR2Loaded = false;
bool VexKitFacade::m_IsIR3Loaded = false;

namespace facade {

// Because the declaration carries [[noreturn]], the base forms below that have a return type can
// end with this call and need no return statement. The line and file are passed in so that the
// exception names the calling operation and not this helper.
void notFound(char const* loggerName, unsigned line, char const* file) {
    env::Trace::traceErrorFormat("%s: Object not found.", loggerName);
    throw env::QelaException(loggerName, 2, "Object not found: ", "VexKitFacade", line, file);
}

// std::hex writes lower-case digits: status 0x800E gives "returnValue = 0x800e" before the helper,
// while the "0x%X" traces elsewhere print 800E. A text search of the log for a status has to allow
// for both.
std::string failedReadText(char const* what, uint32_t status) {
    std::stringstream text;
    text << what << " failed : returnValue = 0x" << std::hex << status;
    return fwk::utl::UtilDtype::stringStreamToString(text);
}

// Unlike notFound this returns normally, so a caller that ignores the status does not notice that
// nothing was done.
uint32_t notSupported(char const* loggerName, bool debug) {
    if (debug)
        env::Trace::traceDebugFormat("%s: not supported.", loggerName);
    else
        env::Trace::traceErrorFormat("%s: not supported.", loggerName);
    return VexKitFacade::NOT_SUPPORTED;
}

}  // namespace facade

using facade::notFound;
using facade::notSupported;

// m_ctrlList is the one data member without an initialiser of its own. Zeroing it makes
// getControllerCount answer 0 until a family constructor has filled the list.
VexKitFacade::VexKitFacade() { std::memset(&m_ctrlList, 0, sizeof m_ctrlList); }

// The order is fixed: cancel and end the library, wait, then unload, since unloading takes away
// code that the library's threads may still be running. The family part of the object is already
// gone here, so the steps use non-virtual methods and need no family override.
VexKitFacade::~VexKitFacade() {
    // Also the way out after leaveLibraryLoaded, which cleared the handle: nothing is sent, waited
    // for or unloaded.
    if (m_libHandle == nullptr)
        return;
    // A facade closed earlier skips the wait as well as the commands, so whoever called
    // closeLibrary must let LIBRARY_GRACE_MS pass before deleting the facade.
    if (hasOpenLibrary()) {
        closeLibrary();
        env::System::sleep(LIBRARY_GRACE_MS);
    }
    env::System::unLoadLibrary(m_libHandle);
    env::Trace::traceDebugFormat("VexKitFacade::~VexKitFacade - library unloaded");
    m_libHandle = nullptr;
    m_commandEntry = nullptr;
}

bool VexKitFacade::closeLibrary(bool endLibrary) {
    // A repeated call answers true whatever the first one answered, so the outcome of the
    // cancellations has to be taken from the first call.
    if (!hasOpenLibrary())
        return true;
    // The flag makes hasOpenLibrary false but does not stop sends: m_commandEntry stays set, and
    // the cancellations and the end command below still go out through it.
    m_LibraryClosed = true;
    // Cancelling comes before exitLib because an ended library refuses cancellations. The status
    // of exitLib is not part of the answer.
    bool const cancelled = unregisterAEN();
    if (endLibrary)
        exitLib();
    return cancelled;
}

// With the command entry cleared too, a later send through this facade answers VK_ERR_INVALID_CTRL
// and does not call into a library that the new holder of the handle may unload.
void* VexKitFacade::leaveLibraryLoaded() {
    void* const handle = m_libHandle;
    m_libHandle = nullptr;
    m_commandEntry = nullptr;
    return handle;
}

// ---- send routines ----

namespace {

// The pass mark of a packet to the library `entry` (VkPacket.h): none outside a device pass; the
// first packet of a pass to a library begins the library's pass, later ones continue it. The
// thread's state is plain data: a thread-local object with a destructor would keep the provider's
// library from being unloaded.
constexpr int PASS_LIBRARIES = 4;  // libraries a pass keeps track of; more only begin again

// Not a pure query: it records `entry` as reached by the pass, so it must be called once per
// packet really sent. In pass 7, packets to libraries A, B, A are marked begin, begin, continue;
// the first packet to A in pass 8 is marked begin again.
uint8_t passMarkFor(ProcessLibCommandFunc entry) {
    unsigned long const pass = fwk::dvapi::DevicePass::current();
    if (pass == 0)
        return VK_PACKET_PASS_NONE;
    // 0 stands for "no pass seen yet on this thread". It cannot match a running pass, because pass
    // 0 has already returned above.
    thread_local unsigned long t_Pass = 0;
    thread_local ProcessLibCommandFunc t_Begun[PASS_LIBRARIES];  // libraries the pass has reached
    thread_local int t_BegunCount = 0;
    // A new pass number forgets the old libraries by resetting the count alone; the stale entries
    // stay in the array but the loop below stops before them.
    if (t_Pass != pass) {
        t_Pass = pass;
        t_BegunCount = 0;
    }
    for (int i = 0; i < t_BegunCount; ++i)
        if (t_Begun[i] == entry)
            return VK_PACKET_PASS_CONTINUE;
    // Once four libraries are recorded, a fifth is not stored, so each of its packets in this pass
    // is marked as a beginning.
    if (t_BegunCount < PASS_LIBRARIES)
        t_Begun[t_BegunCount++] = entry;
    return VK_PACKET_PASS_BEGIN;
}

}  // namespace

uint32_t VexKitFacade::callLibrary(ProcessLibCommandFunc entry, _VK_LIB_CMD_PARAM_T& packet, char const* sender) {
    if (entry == nullptr)
        return VK_ERR_INVALID_CTRL;
    CardFunnel::check(packet, sender);
    // A packet held back gets a status in the library's own terms although the library was not
    // called. fireVexkitCommand then traces it as a failed call like any other.
    if (CardFunnel::holdsBack(packet, sender))
        return VK_ERR_INVALID_PARAM;
    // Both notes are made before the call, so they cover packets that the library goes on to
    // refuse.
    CardFunnel::observe(packet);
    CardFunnel::noteSent(packet);
    // Set after the hold-back test, so a packet that is not sent does not use up the pass's
    // beginning mark. Whatever mark the caller left in the packet is overwritten.
    packet.passMark = passMarkFor(entry);
    return entry(&packet);
}

uint32_t VexKitFacade::fireVexkitCommand(ProcessLibCommandFunc entry, _VK_LIB_CMD_PARAM_T& packet,
                                         std::string caller) {
    env::FunctionLogger fl("VexKitFacade::fireVexkitCommand");
    if (entry == nullptr) {
        // No library bound: answer as the library answers a controller it does not know.
        env::Trace::traceErrorFormat("%s - %s :Invalid controller", fl.name(), caller.c_str());
        return VK_ERR_INVALID_CTRL;
    }
    uint32_t const status = callLibrary(entry, packet, caller.c_str());
    if (status == 0)
        return 0;
    if (status == VK_ERR_INVALID_CTRL)
        env::Trace::traceErrorFormat("%s - %s :Invalid controller", fl.name(), caller.c_str());
    else
        env::Trace::traceErrorFormat("%s - caller %s, ProcessLibCommandCall failed, returnValue = 0x%X", fl.name(),
                                     caller.c_str(), status);
    return status;
}

uint32_t VexKitFacade::fireVexkitCommand(_VK_LIB_CMD_PARAM_T& packet, std::string caller) {
    return fireVexkitCommand(m_commandEntry, packet, std::move(caller));
}

// The packet helper zeroes `list` before the send, so its earlier content is lost even when the
// command fails.
uint32_t VexKitFacade::initLib(_VK_CTRL_LIST_T& list) {
    env::FunctionLogger fl("VexKitFacade::initLib");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_SYSTEM_INIT_LIB, 0, &list, sizeof list);
    p.flags = 1;  // the provider handles 240 logical drives: the library uses the extended frames
    return fireVexkitCommand(p, fl.name());
}

// This does not set m_LibraryClosed. Called on its own it leaves hasOpenLibrary true, and a later
// closeLibrary would send the cancellations and the end command again.
uint32_t VexKitFacade::exitLib() {
    env::FunctionLogger fl("VexKitFacade::ExitLib()");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_SYSTEM_EXIT_LIB, 0);
    return fireVexkitCommand(p, fl.name());
}

// The request travels by address in cmdParam and the answer comes back through the data buffer.
// Both records live on this stack frame, so they are valid for the length of the call only.
uint32_t VexKitFacade::registerAEN(_VK_REG_AEN_INFO_T& info, AenCallback callback) {
    env::FunctionLogger fl("VexKitFacade::registerAEN");
    _VK_REG_AEN_INPUT_T input;
    _VK_REG_AEN_OUTPUT_T output;
    std::memset(&input, 0, sizeof input);
    std::memset(&output, 0, sizeof output);
    input.count = 1;
    input.regAenInfo[0] = info;
    input.callback = callback;
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_SYSTEM_REGISTER_FOR_AEN, 0, &output, sizeof output, false);
    p.cmdParam = reinterpret_cast<uintptr_t>(&input);
    // Sent through callLibrary and not fireVexkitCommand, so that a failure is traced once, here,
    // with the controller id added.
    uint32_t const status = callLibrary(m_commandEntry, p, fl.name());
    if (status != 0) {
        std::stringstream text;
        // std::hex stays in force on a stream, so std::dec is needed before the controller id:
        // without it controller 16 would be printed as 10.
        text << fl.name() << " failed;returnValue = 0x" << std::hex << status << std::dec << " ; ControllerId = "
             << info.ctrlId;
        env::Trace::traceErrorFormat("%s - %s", fl.name(), fwk::utl::UtilDtype::stringStreamToString(text).c_str());
        return status;
    }
    // The key is the controller id the library wrote into its answer, not the one in `info`.
    m_aenRegistrations.emplace(output.ctrlIds[0], output.regId);
    return status;
}

// Here cmdParam carries the registration id itself, not an address as in registerAEN. The recorded
// entry is left in m_aenRegistrations, which lets the form without arguments call this while it
// walks the map.
uint32_t VexKitFacade::unregisterAEN(uint32_t ctrlId, uint32_t registrationId) {
    env::FunctionLogger fl("VexKitFacade::unregisterAEN");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_SYSTEM_UNREGISTER_AEN, ctrlId);
    p.cmdParam = registrationId;
    return fireVexkitCommand(p, fl.name());
}

bool VexKitFacade::unregisterAEN() {
    using __QVK_VELTOLIB__::VK_ERR_UNREGISTER_FAILED;
    bool all = true;
    for (auto const& registration : m_aenRegistrations) {
        // Each registration has its own allowance: one first request and up to 50 repeats, 1 ms
        // apart, so two busy controllers can together hold the caller for 100 ms or more. Any
        // other failure status is not repeated.
        uint32_t status = unregisterAEN(registration.first, registration.second);
        // The library's delivery thread runs for a moment per event; it is asked again meanwhile.
        for (int waited = 0; status == VK_ERR_UNREGISTER_FAILED && waited < UNREGISTER_BUSY_MS; ++waited) {
            env::System::sleep(1);
            status = unregisterAEN(registration.first, registration.second);
        }
        // One failure makes the result false for good, but the remaining registrations are still
        // cancelled.
        all = all && status == 0;
    }
    // Refused registrations are forgotten too, so a second call sends nothing for them and answers
    // true.
    m_aenRegistrations.clear();
    return all;
}

uint32_t VexKitFacade::fireDCMDPassthru(uint32_t ctrlId, _VK_DCMD_INPUT_T& input) {
    env::FunctionLogger fl("VexKitFacade::fireDCMDPassthru");
    // The data buffer of the packet is the command record itself, and its size is that of the
    // record; the length of the caller's buffer travels inside it. Zeroing has to be off, or the
    // helper would wipe the filled-in opcode and pointer.
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_DCMD, ctrlId, &input, sizeof input, false);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::fireSCSIPassthru(uint32_t ctrlId, _VK_SCSI_PASSTHRU_T*& request, uint16_t) {
    env::FunctionLogger fl("VexKitFacade::fireSCSIPassthru");
    QVK_VERIFY(request != nullptr, fl.name(), "scsiPassthru is NULL");
    static_assert(sizeof(_VK_SCSI_PASSTHRU_T) == 64, "pass-through header is 64 bytes");
    // The library gets header and data as one block, so the caller's buffer must hold 64 bytes
    // more than its data: a request with dataSize 512 is sent as 576 bytes.
    uint32_t const dataSize = request->dataSize + static_cast<uint32_t>(sizeof(_VK_SCSI_PASSTHRU_T));
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_SCSI, ctrlId, request, dataSize, false);
    // Any target type other than a drive is addressed as a logical drive, by the low byte of the
    // target alone: 0x0103 becomes target id 3. A drive's device id is passed unmasked.
    if (request->targetType == VK_SCSI_TARGET_PD)
        p.devRef.pd.pdDeviceId = request->target;
    else
        p.devRef.ld.ldTargetId = static_cast<uint8_t>(request->target & 0xFF);
    return fireVexkitCommand(p, fl.name());
}

// ---- base names ----

std::string VexKitFacade::vexKitLibraryName() {
    env::FunctionLogger fl("VexKitFacade::vexKitLibraryName");
    notFound(fl.name(), __LINE__, __FILE__);
}

std::string VexKitFacade::getCommandFunctionName() {
    env::FunctionLogger fl("VexKitFacade::getCommandFunctionName");
    notFound(fl.name(), __LINE__, __FILE__);
}

// ---- base forms of the operations the families implement ----

#define QVK_NOT_FOUND(op)                        \
    env::FunctionLogger fl("VexKitFacade::" op); \
    notFound(fl.name(), __LINE__, __FILE__)
// Both macros declare a local and expand to several statements, so each must be the whole body of
// a function. `op` has to be a string literal, as it is joined to the class name, and __LINE__
// resolves where the macro is used, which makes the exception point at that operation.
#define QVK_NOT_SUPPORTED(op)                    \
    env::FunctionLogger fl("VexKitFacade::" op); \
    return notSupported(fl.name())

// The forms that answer a status leave their output arguments untouched, here `seconds`, so a
// caller must test the status before it reads them.
uint32_t VexKitFacade::getFirmwareTimeSeconds(uint32_t, uint32_t&) { QVK_NOT_SUPPORTED("getFirmwareTimeSeconds"); }
uint32_t VexKitFacade::performPatrolReadOperation(uint32_t, int, bool, std::string&) {
    QVK_NOT_FOUND("performPatrolReadOperation()");
}
uint32_t VexKitFacade::performPatrolReadOpMode(uint32_t, int) { QVK_NOT_FOUND("performPatrolReadOpMode()"); }
uint32_t VexKitFacade::getPatrolReadStatusInfo(uint32_t, _QV_PR_STATUS&) { QVK_NOT_FOUND("getPatrolReadStatusInfo()"); }
// Operations without a return value can report a missing implementation by the exception alone, so
// a caller that wants to go on without the battery step has to catch it.
void VexKitFacade::discoverBBU(unsigned, fwk::dtype::TopLevelSystem*) { QVK_NOT_FOUND("discoverBBU"); }
uint32_t VexKitFacade::startBBUSleep(uint32_t) { QVK_NOT_FOUND("startBBUSleep"); }
uint32_t VexKitFacade::startBBULearning(uint32_t) { QVK_NOT_FOUND("startBBULearning"); }
uint32_t VexKitFacade::getBBUProperties(uint32_t, _QV_BBU_PROPERTIES&) { QVK_NOT_FOUND("getBBUProperties"); }
uint32_t VexKitFacade::setBBUProperties(uint32_t, _QV_BBU_PROPERTIES&) { QVK_NOT_FOUND("setBBUProperties"); }
uint32_t VexKitFacade::getBBUCapacityInfo(uint32_t, _QV_BBU_CAPACITY_INFO&) { QVK_NOT_FOUND("getBBUCapacityInfo"); }
uint32_t VexKitFacade::getBBUFRUInfo(uint32_t, _QV_MFC_MFG_2&) { QVK_NOT_FOUND("getBBUFRUInfo"); }
uint32_t VexKitFacade::getBBUDesignInfo(uint32_t, _QV_BBU_DESIGN_INFO&) { QVK_NOT_FOUND("getBBUDesignInfo"); }
uint32_t VexKitFacade::runSelfCheckTest(uint32_t, std::string, std::string&) { QVK_NOT_SUPPORTED("runSelfCheckTest"); }
// Traces the text of notFound but returns, so initializeRepository, which runs this as its last
// step, completes for a family without default settings.
void VexKitFacade::createDefaultSelfCheckSettings() {
    env::FunctionLogger fl("VexKitFacade::createDefaultSelfCheckSettings");
    env::Trace::traceErrorFormat("%s: Object not found.", fl.name());
}
uint32_t VexKitFacade::startCheckConsistency(uint32_t, uint8_t, std::string&, std::string) {
    QVK_NOT_FOUND("startCheckConsistency");
}
// Throws on its own instead of through notFound, with the same code 2 and message, so a handler
// that tests the code treats both alike.
uint32_t VexKitFacade::createDedicatedHotspare(uint32_t, uint16_t, std::vector<int>) {
    static char const* const CONTEXT = "VexKitFacade::createDedicatedHotspare";
    env::FunctionLogger fl(CONTEXT);
    env::Trace::traceErrorFormat("VexKitFacade::createDedicatedHotspare: Object not found.");
    throw QVK_EXCEPTION(CONTEXT, 2, "Object not found: ");
}
uint32_t VexKitFacade::flushCache(uint32_t) { QVK_NOT_SUPPORTED("flushCache"); }
uint32_t VexKitFacade::rejoinMirrorDCMD(uint32_t, uint8_t, uint32_t) { QVK_NOT_FOUND("rejoinMirrorDCMD"); }
uint32_t VexKitFacade::getPersonalityMode(uint32_t, _QV_CTRL_PERSONALITY_INFO&) { QVK_NOT_FOUND("getPersonalityMode"); }
uint32_t VexKitFacade::viewMirrorBreak(uint32_t, uint32_t, _QV_CONFIG_DATA*&) { QVK_NOT_FOUND("viewMirrorBreak"); }
uint32_t VexKitFacade::startCopyback(uint32_t, uint32_t, uint32_t, std::string&) { QVK_NOT_SUPPORTED("startCopyback"); }
uint32_t VexKitFacade::abortCopyback(uint32_t, uint32_t) { QVK_NOT_SUPPORTED("abortCopyback"); }
// Traced at DEBUG, so a family without this query does not fill the error log; the status is still
// 1.
uint32_t VexKitFacade::getMFCDefaultsFunc(uint32_t, _QV_MFC_DEFAULTS&) {
    env::FunctionLogger fl("VexKitFacade::getMFCDefaultsFunc");
    return notSupported(fl.name(), true);
}
uint32_t VexKitFacade::getPatrolReadProperties(uint32_t, _QV_PR_PROPERTIES&) { QVK_NOT_FOUND("getPatrolReadProperties"); }
uint32_t VexKitFacade::getPatrolReadPropertiesExt(uint32_t, _QV_PR_PROPERTIES_EXT&) {
    QVK_NOT_FOUND("getPatrolReadPropertiesExt");
}
uint32_t VexKitFacade::getBBUStatus(uint32_t, _QV_BBU_STATUS&) { QVK_NOT_FOUND("getBBUStatus"); }
std::string VexKitFacade::getControllerSasAddress(uint32_t) { QVK_NOT_FOUND("getControllerSasAddress"); }
// 4106 is 0x100A, the status the pinned-cache forms below answer in hexadecimal. It is returned
// without an error trace, and `log` keeps its content.
uint32_t VexKitFacade::getTTYLog(uint32_t, std::string&) {
    env::FunctionLogger fl("VexKitFacade::getTTYLog");
    return 4106;
}
uint32_t VexKitFacade::clearTTYLog(uint32_t) {
    env::FunctionLogger fl("VexKitFacade::clearTTYLog");
    return 4106;
}
uint32_t VexKitFacade::clearPinnedCache(uint32_t, uint32_t, uint32_t) {
    env::FunctionLogger fl("VexKitFacade::clearPinnedCache");
    return 0x100A;
}
uint32_t VexKitFacade::getPinnedCacheList(uint32_t, uint64_t&) {
    env::FunctionLogger fl("VexKitFacade::getPinnedCacheList");
    return 0x100A;
}
uint32_t VexKitFacade::clearCurrentAccessPolicy(uint32_t, uint32_t) {
    env::FunctionLogger fl("VexKitFacade::clearCurrentAccessPolicy");
    return 0x100A;
}
uint32_t VexKitFacade::initiateSecurity(uint32_t, std::string&, std::string&, std::string&, std::string&) {
    QVK_NOT_FOUND("initiateSecurity");
}
uint32_t VexKitFacade::disableSecurity(uint32_t) { QVK_NOT_FOUND("disableSecurity"); }
uint32_t VexKitFacade::breakDriveLock(uint32_t, uint32_t, int) { QVK_NOT_FOUND("breakDriveLock"); }
uint32_t VexKitFacade::secureEraseStartPD(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t) {
    QVK_NOT_FOUND("secureEraseStartPD");
}
uint32_t VexKitFacade::secureEraseStopPD(uint32_t, uint32_t) { QVK_NOT_FOUND("secureEraseStopPD"); }
uint32_t VexKitFacade::secureEraseStartLD(uint32_t, uint32_t, uint8_t, uint8_t, uint32_t, int) {
    QVK_NOT_FOUND("secureEraseStartLD");
}
uint32_t VexKitFacade::secureEraseStopLD(uint32_t, uint32_t) { QVK_NOT_FOUND("secureEraseStopLD"); }
uint32_t VexKitFacade::getSecurityKeyId(uint32_t, uint16_t, std::string&) { QVK_NOT_FOUND("getSecurityKeyId"); }
uint32_t VexKitFacade::setForeignSecurityKey(uint32_t, std::string const&) { QVK_NOT_FOUND("setForeignSecurityKey"); }
uint32_t VexKitFacade::makeVDSecure(uint32_t, uint32_t) { QVK_NOT_FOUND("makeVDSecure"); }
uint32_t VexKitFacade::clearBadBlocks(uint32_t, uint32_t) { QVK_NOT_SUPPORTED("clearBadBlocks"); }
uint32_t VexKitFacade::disableLdPIState(uint32_t, uint32_t) { QVK_NOT_FOUND("disableLdPIState"); }
void VexKitFacade::discoverConnectorData(unsigned, fwk::dtype::TopLevelSystem*) { QVK_NOT_FOUND("discoverConnectorData()"); }
// The same value as NOT_SUPPORTED, but with no trace.
uint32_t VexKitFacade::setLinkSpeed(uint32_t, uint32_t, uint32_t) { return 1; }
// Answers a library status and traces nothing, so to the caller this looks like a command the
// library itself refused.
uint32_t VexKitFacade::getSASPHYConnections(uint32_t, _QV_SAS_PHY_CONNECTIONS&) { return VK_ERR_INVALID_CMD; }
uint32_t VexKitFacade::getConnectorInfo(uint32_t, _QV_SAS_CONNECTORS&) { QVK_NOT_FOUND("getConnectorInfo"); }
// Throws instead of returning null, so a caller never receives a null controller root from this
// base form.
vxk::dtype::InternalController* VexKitFacade::createInternalController(fwk::dtype::OID, unsigned, _Vxk_System_Info&) {
    QVK_NOT_FOUND("createInternalController");
}
void VexKitFacade::updateRepositoryBBU(unsigned, _QV_BBU_CONTAINER&, fwk::dtype::TopLevelSystem*) {
    QVK_NOT_FOUND("updateRepositoryBBU");
}
void VexKitFacade::updateRepositoryConnector(unsigned, _QV_SAS_CONNECTOR_INFO&, fwk::dtype::TopLevelSystem*, int) {
    QVK_NOT_FOUND("updateRepositoryConnector()");
}
uint32_t VexKitFacade::setPatrolReadProperties(uint32_t, _QV_PR_PROPERTIES&) { QVK_NOT_FOUND("setPatrolReadProperties"); }
uint32_t VexKitFacade::setPatrolReadPropertiesExt(uint32_t, _QV_PR_PROPERTIES_EXT&) {
    QVK_NOT_FOUND("setPatrolReadPropertiesExt");
}
uint32_t VexKitFacade::getMFCManufacturingInfo(uint32_t, _QV_MFC_MFG&) { QVK_NOT_SUPPORTED("getMFCManufacturingInfo"); }

#undef QVK_NOT_FOUND
#undef QVK_NOT_SUPPORTED

}  // namespace vxk::adap
