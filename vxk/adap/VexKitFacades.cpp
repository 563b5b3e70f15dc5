// The library family facades: binding their library and picking their controllers.

#include "vxk/adap/VexKitFacades.h"

#include <cstring>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"

namespace vxk::adap {

namespace {

// Steps 2 and 3 of every family constructor: load the library and resolve its entry. Throws
// 65537 or 65538; nothing stays loaded then.
void bindLibrary(char const* loggerName, std::string const& library, std::string const& entry, bool qv, void*& handle,
                 ProcessLibCommandFunc& command) {
    handle = env::System::loadLibrary(library);
    if (handle == nullptr) {
        env::Trace::traceErrorFormat(qv ? "%s: Failed to load library for QV Controller."
                                        : "%s: Failed to load library for Controller.",
                                     loggerName);
        throw env::QelaException(65537, "Load library failed", 0, "");
    }
    command = reinterpret_cast<ProcessLibCommandFunc>(env::System::getAddressFromLibrary(handle, entry));
    if (command == nullptr) {
        env::System::unLoadLibrary(handle);
        handle = nullptr;
        env::Trace::traceErrorFormat("%s: Unable to get Entry Point function address-ProcessLibCommand. Exiting..",
                                     loggerName);
        throw env::QelaException(65538, "Library entry point not found", 0, "");
    }
}

// Step 4: the version trace; bytes 7-14 then bytes 0-6 of the record.
void traceVersion(VexKitFacade& facade, char const* loggerName, int familyCode, char const* word) {
    _VK_LIB_VER_T version;
    std::memset(&version, 0, sizeof version);
    if (facade.getLibraryVersion(familyCode, version) != 0) {
        env::Trace::traceErrorFormat("%s: Get Library Version failed", loggerName);
        return;
    }
    std::string const major(version.versionMajor, strnlen(version.versionMajor, sizeof version.versionMajor));
    std::string const minor(version.versionMinor, strnlen(version.versionMinor, sizeof version.versionMinor));
    std::string const format = std::string("%s: ") + word + " Version:%s.%s";
    env::Trace::traceDebugFormat(format.c_str(), loggerName, major.c_str(), minor.c_str());
}

template <class Facade>
VexKitFacade* createFacade(char const* loggerName, char const* failureText) {
    env::FunctionLogger fl(loggerName);
    try {
        return new Facade();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat(failureText, fl.name());
        return nullptr;
    }
}

}  // namespace

// ---- controller line ----

VexKitFacadeQV::VexKitFacadeQV() {
    env::FunctionLogger fl("VexKitFacadeQV::Constructor");
    bindLibrary(fl.name(), VEXKIT, PROCESSLIBCOMMANDQV, true, m_libHandle, m_commandEntry);
    traceVersion(*this, fl.name(), 0, "VexKit");
    if (initLib(m_ctrlList) != 0)
        env::Trace::traceErrorFormat("%s: init lib failed", fl.name());
    if (m_ctrlList.count > sizeof m_ctrlList.ctrlIds / sizeof m_ctrlList.ctrlIds[0])
        m_ctrlList.count = sizeof m_ctrlList.ctrlIds / sizeof m_ctrlList.ctrlIds[0];
    if (m_ctrlList.count != 0) {
        AENHandler::registerControllerCallback(m_ctrlList, this);
        return;
    }
    exitLib();
    env::System::unLoadLibrary(m_libHandle);
    m_libHandle = nullptr;
    m_commandEntry = nullptr;
}

VexKitFacadeQV::~VexKitFacadeQV() = default;

VexKitFacade* VexKitFacadeQV::getInstance() {
    return createFacade<VexKitFacadeQV>("VexKitFacadeQV::getInstance", "%s: Failed to load library for QV Controller.");
}

std::string VexKitFacadeQV::vexKitLibraryName() {
    env::FunctionLogger fl("VexKitFacadeQV::vexKitLibraryName");
    return VEXKIT;
}

std::string VexKitFacadeQV::getCommandFunctionName() {
    env::FunctionLogger fl("VexKitFacadeQV::getCommandFunctionName");
    return PROCESSLIBCOMMANDQV;
}

vxk::dtype::InternalController* VexKitFacadeQV::createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                                          _Vxk_System_Info& info) {
    return new vxk::dtype::QuorvanHba(oid, ctrlId, info);
}

std::string VexKitFacadeQV::getControllerSasAddress(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeQV::getControllerSasAddress");
    _QV_MFC_DEFAULTS defaults;
    std::memset(&defaults, 0, sizeof defaults);
    getMFCDefaultsFunc(ctrlId, defaults);  // a failed read leaves the record zero
    env::Trace::traceDebugFormat("%s - formatting sas addr", fl.name());
    char text[65] = {};
    vxk::dtype::Controller::formatSASAddr(defaults.sasAddress, text);
    return text;
}

// ---- integrated-RAID and initiator-target families ----

VexKitFacadeRomb::VexKitFacadeRomb(Binding const& binding) : m_binding(binding) {
    std::string const loggerName = std::string(binding.className) + "::Constructor";
    env::FunctionLogger fl(loggerName);
    bindLibrary(fl.name(), binding.library, binding.entry, false, m_libHandle, m_commandEntry);
    traceVersion(*this, fl.name(), binding.familyCode, binding.versionWord);

    _VK_CTRL_LIST_T received;
    if (initLib(received) != 0)
        env::Trace::traceErrorFormat("%s: init library failed", fl.name());
    unsigned const count =
        received.count < sizeof received.ctrlIds / sizeof received.ctrlIds[0] ? received.count
                                                                              : sizeof received.ctrlIds / sizeof received.ctrlIds[0];
    m_ctrlList.flags = received.flags;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t const ctrlId = received.ctrlIds[i];
        auto info = std::make_unique<_QV_CTRL_INFO>();
        if (getControllerInfo(ctrlId, *info) != 0) {
            // The controllers accepted so far stay, unregistered; the library stays initialised.
            env::Trace::traceErrorFormat("%s - getting controller info -- failed", fl.name());
            return;
        }
        bool const integratedRaid = info->maxLDs != 0;
        if (integratedRaid != binding.integratedRaid)
            continue;
        m_ctrlList.ctrlIds[m_ctrlList.count++] = ctrlId;
        if (binding.tracePosition)
            env::Trace::traceDebugFormat(binding.acceptedText, fl.name(), static_cast<int>(i));
        else
            env::Trace::traceDebugFormat(binding.acceptedText, fl.name());
        if (binding.integratedRaid)
            *binding.pairFlag = true;
    }
    if (m_ctrlList.count != 0) {
        AENHandler::registerControllerCallback(m_ctrlList, this);
        return;
    }
    // The initiator-target facade leaves the shared library initialised while its integrated-RAID
    // partner uses it.
    if (binding.integratedRaid || !*binding.pairFlag)
        exitLib();
    env::System::unLoadLibrary(m_libHandle);
    m_libHandle = nullptr;
    m_commandEntry = nullptr;
}

vxk::dtype::InternalController* VexKitFacadeRomb::createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                                            _Vxk_System_Info& info) {
    return new vxk::dtype::RombController(oid, ctrlId, info);
}

std::string VexKitFacadeRomb::sasAddressTrace(uint32_t ctrlId, char const* loggerName) {
    env::Trace::traceDebugFormat("%s - getting controller Info", loggerName);
    auto info = std::make_unique<_QV_CTRL_INFO>();
    if (getControllerInfo(ctrlId, *info) != 0)
        return std::string();
    return std::string(info->serialNo, strnlen(info->serialNo, sizeof info->serialNo));
}

std::string VexKitFacadeRomb::vexKitLibraryName() {
    std::string const loggerName = std::string(m_binding.className) + "::vexKitLibraryName";
    env::FunctionLogger fl(loggerName);
    return m_binding.library;
}

std::string VexKitFacadeRomb::getCommandFunctionName() {
    std::string const loggerName = std::string(m_binding.className) + "::getCommandFunctionName";
    env::FunctionLogger fl(loggerName);
    return m_binding.entry;
}

std::string VexKitFacadeRomb::getControllerSasAddress(uint32_t ctrlId) {
    std::string const loggerName = std::string(m_binding.className) + "::getControllerSasAddress";
    env::FunctionLogger fl(loggerName);
    return sasAddressTrace(ctrlId, fl.name());
}


VexKitFacadeIR::VexKitFacadeIR()
    : VexKitFacadeRomb({"VexKitFacadeIR", "vexkitir", "ProcessLibCommandIR", 1, "VexKitIR", true, &m_IsIRLoaded, false,
                        "%s - maxLDs is not zero, Thus a IR1 Ctrl "}) {}
VexKitFacadeIT1::VexKitFacadeIT1()
    : VexKitFacadeRomb({"VexKitFacadeIT1", "vexkitir", "ProcessLibCommandIR", 1, "VexKitIT", false, &m_IsIRLoaded, false,
                        "%s - maxLDs is zero, Thus a IT Ctrl "}) {}
VexKitFacadeIR2::VexKitFacadeIR2()
    : VexKitFacadeRomb({"VexKitFacadeIR2", "veltolibtj", "ProcessLibCommandIR2", 2, "VexKitIR2", true, &m_IsIR2Loaded,
                        true, "%s - found IR2 controller number %d"}) {}
VexKitFacadeIT::VexKitFacadeIT()
    : VexKitFacadeRomb({"VexKitFacadeIT", "veltolibtj", "ProcessLibCommandIR2", 2, "VexKitIT", false, &m_IsIR2Loaded,
                        false, "%s - maxLDs is zero, Thus a IT Ctrl "}) {}
VexKitFacadeIR3::VexKitFacadeIR3()
    : VexKitFacadeRomb({"VexKitFacadeIR3", "vexkitir-3", "ProcessLibCommandIR3", 4, "VexKitIR3", true, &m_IsIR3Loaded,
                        true, "%s - found IR3 controller number %d"}) {}
VexKitFacadeIT3::VexKitFacadeIT3()
    : VexKitFacadeRomb({"VexKitFacadeIT3", "vexkitir-3", "ProcessLibCommandIR3", 4, "VexKitIT3", false, &m_IsIR3Loaded,
                        false, "%s - maxLDs is zero, Thus a IT Ctrl "}) {}

VexKitFacade* VexKitFacadeIR::getInstance() {
    return createFacade<VexKitFacadeIR>("VexKitFacadeIR::getInstance", "%s: Failed to load library for IR Controller.");
}
VexKitFacade* VexKitFacadeIT1::getInstance() {
    return createFacade<VexKitFacadeIT1>("VexKitFacadeIT1::getInstance", "%s: Failed to load library for IR Controller.");
}
VexKitFacade* VexKitFacadeIR2::getInstance() {
    return createFacade<VexKitFacadeIR2>("VexKitFacadeIR2::getInstance", "%s: Failed to load library for IR2 Controller.");
}
VexKitFacade* VexKitFacadeIT::getInstance() {
    return createFacade<VexKitFacadeIT>("VexKitFacadeIT::getInstance", "%s: Failed to load library for IT Controller.");
}
VexKitFacade* VexKitFacadeIR3::getInstance() {
    return createFacade<VexKitFacadeIR3>("VexKitFacadeIR3::getInstance", "%s: Failed to load library for IR3 Controller.");
}
VexKitFacade* VexKitFacadeIT3::getInstance() {
    return createFacade<VexKitFacadeIT3>("VexKitFacadeIT3::getInstance", "%s: Failed to load library for IT3 Controller.");
}

vxk::dtype::InternalController* VexKitFacadeIT::createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                                          _Vxk_System_Info& info) {
    env::FunctionLogger fl("VexKitFacadeIT::createInternalController");
    return VexKitFacadeRomb::createInternalController(oid, ctrlId, info);
}

vxk::dtype::InternalController* VexKitFacadeIT3::createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                                           _Vxk_System_Info& info) {
    env::FunctionLogger fl("VexKitFacadeIT3::createInternalController");
    return VexKitFacadeRomb::createInternalController(oid, ctrlId, info);
}

void VexKitFacadeIT1::populateRepository() { populateInitiatorTarget("VexKitFacadeIT1::populateRepository", true); }
void VexKitFacadeIT::populateRepository() { populateInitiatorTarget("VexKitFacadeIT::populateRepository", true); }
void VexKitFacadeIT3::populateRepository() { populateInitiatorTarget("VexKitFacadeIT3::populateRepository", false); }

}  // namespace vxk::adap
