#include "cardlib/core/LifeCycle.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cardlib/base/ConfigPass.h"
#include "cardlib/core/Dispatch.h"
#include "cardlib/base/LibServices.h"
#include "cardlib/base/LibraryUse.h"
#include "cardlib/base/SimBinding.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/LibCommands.h"
#include "cardlib/transport/OsPort.h"
#include "env/NoDestroy.h"

extern "C" {
SimInitLibFn SimInitLib = nullptr;
SimSendIoctlFn SimSendIoctl = nullptr;
SimSetupAENHandlerFn SimSetupAENHandler = nullptr;
}

namespace __QVK_VELTOLIB__ {

namespace {

constexpr char VERSION_MAJOR[] = "4";
constexpr char VERSION_MINOR[] = "24-0";

// The simulator's file name; only tests change it. Never destroyed.
std::string& simulatorLibraryName() {
    static env::NoDestroy<std::string> name(VK_SIM_LIBRARY_NAME);
    return *name;
}

void forgetSimulator() {
    if (dllInstance != nullptr) dlclose(dllInstance);
    dllInstance = nullptr;
    SimInitLib = nullptr;
    SimSendIoctl = nullptr;
    SimSetupAENHandler = nullptr;
}

// Loads the simulator and resolves its three entry points; 0, 0x8028 or 0x8029.
uint32_t loadSimulator() {
    const std::string& name = simulatorLibraryName();
    void* handle = dlopen(name.c_str(), RTLD_LAZY);
    if (handle == nullptr) {
        DebugLog("InitLib : Failed to load %s", name.c_str());
        return VK_ERR_SIM_LOAD_FAILED;
    }
    dllInstance = handle;
    struct Entry {
        const char* name;
        void** slot;
    };
    void* found[3] = {};
    const Entry entries[] = {{"SimInitLib", &found[0]}, {"SimSendIoctl", &found[1]},
                             {"SimSetupAENHandler", &found[2]}};
    for (const Entry& entry : entries) {
        *entry.slot = dlsym(handle, entry.name);
        if (*entry.slot == nullptr) {
            DebugLog("Unable to get Entry Point function address-%s.Exiting..", entry.name);
            forgetSimulator();
            return VK_ERR_SIM_ENTRY_MISSING;
        }
    }
    SimInitLib = reinterpret_cast<SimInitLibFn>(found[0]);
    SimSendIoctl = reinterpret_cast<SimSendIoctlFn>(found[1]);
    SimSetupAENHandler = reinterpret_cast<SimSetupAENHandlerFn>(found[2]);
    return VK_SUCCESS;
}

// Enters the simulator's controllers 0..count-1; on a failure the ones entered by this call
// are taken out again so that a repeated InitLib starts from an empty table.
uint32_t addSimulatedControllers(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CVKCtrl record;
        record.ctrlId = i;
        record.simIndex = i;
        record.hostNo = 0;
        record.present = 1;
        uint32_t status = gVKSystem.AddCtrl(&record);
        if (status != VK_SUCCESS) {
            for (uint32_t j = 0; j < i; ++j) gVKSystem.RemoveCtrl(j);
            return status;
        }
    }
    return VK_SUCCESS;
}

// Runs a command handler of the dispatch table directly when this build carries it.
bool runRow(VkCtrlCmd cmd, uint32_t ctrlId, void* data, uint32_t size, uint32_t& status) {
    const CommandRow* row = commandRow(vkCommandClass(cmd), cmd);
    if (row == nullptr || row->handler == nullptr) return false;
    _VK_LIB_CMD_PARAM_T packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.cmdType = vkCommandClass(cmd);
    packet.cmd = cmd;
    packet.ctrlId = ctrlId;
    packet.dataSize = size;
    packet.pData = data;
    status = row->handler(&packet);
    return true;
}

}  // namespace

void setSimulatorLibraryForTest(const std::string& name) {
    simulatorLibraryName() = name.empty() ? std::string(VK_SIM_LIBRARY_NAME) : name;
}

void GetLibVersionFunc(_VK_LIB_VER_T* version) {
    std::memset(version, 0, sizeof(*version));
    std::memcpy(version->versionMinor, VERSION_MINOR, sizeof(VERSION_MINOR));
    std::memcpy(version->versionMajor, VERSION_MAJOR, sizeof(VERSION_MAJOR));
}

uint32_t OSSpecificInitialize() {
    gParentPid.store(static_cast<int>(getpid()));
    uint32_t status = vk_set_sysfs_present();
    if (status != VK_SUCCESS) return status;
    InitCtrlGroups();
    return VK_SUCCESS;
}

void OSSpecificUninitialize() {
    // The library opens no additional OS library; nothing to close.
}

void PrintVersions() {
    _VK_LIB_VER_T version;
    GetLibVersionFunc(&version);
    DebugLog("VexKit version : %s.%s", version.versionMajor, version.versionMinor);
    const uint32_t count = gVKSystem.ctrlCountSnapshot();
    for (uint32_t p = 0; p < count && p < VK_MAX_CTRLS; ++p) {
        const CVKCtrl* ctrl = gVKSystem.GetCtrlByPosition(static_cast<uint8_t>(p));
        if (ctrl == nullptr) continue;
        const uint32_t ctrlId = ctrl->ctrlId;
        uint32_t status = 0;
        uint8_t driver[112] = {};
        if (runRow(VK_CTRL_GET_DRIVER_VERSION, ctrlId, driver, sizeof(driver), status)) {
            const char* text = reinterpret_cast<const char*>(driver);
            DebugLog("OS Name : %.16s   OS Version : %.12s", text + 12, text + 28);
            DebugLog("Driver Name : %.20s   Driver Version : %.32s", text + 40, text + 60);
        }
        _QV_CTRL_INFO info;
        std::memset(&info, 0, sizeof(info));
        if (runRow(VK_CTRL_GET_INFO, ctrlId, &info, sizeof(info), status) && status == VK_SUCCESS) {
            DebugLog("Controller Id = %d", ctrlId);
            const uint32_t components =
                info.imageComponentCount < QV_MAX_IMAGE_COMPONENTS ? info.imageComponentCount : QV_MAX_IMAGE_COMPONENTS;
            for (uint32_t i = 0; i < components; ++i) {
                DebugLog("ImageComponent[%d] => Name : %.8s   Version : %.32s", i, info.imageComponent[i].name,
                         info.imageComponent[i].version);
            }
        }
    }
}

uint32_t InitLib(_VK_CTRL_LIST_T* list) {
    std::memset(list, 0, sizeof(*list));
    if (gVKSystem.isInitialised()) {
        if (gExitLib.load() == 0) {
            gVKSystem.FillCtrlList(list);
            return VK_SUCCESS;
        }
        // Started again after ExitLib in the same load (a provider unloaded and started again in
        // its process, whose library was never unloaded): ExitLib emptied the controller table and
        // destroyed the locks, so the current list would be empty. Every step runs again, as at the
        // first start: the caller finds the card again or is answered the failure, never success
        // with no controller. Until the steps succeed the library is not initialised, and a failed
        // start may be repeated as a first one may.
        gVKSystem.initialised.store(0, std::memory_order_release);
        gExitLib.store(0);
    }
    uint32_t status = gVKDebug.Initialize();
    if (status != VK_SUCCESS) return status;
    DebugLog("InitLib: Entry");

    status = AenRegistryInitLock();
    if (status != VK_SUCCESS) {
        DebugLog("InitLib: gAenReg InitMutex Failed Return Value %d!! ", status);
        return status;
    }
    status = gVKSystem.InitLock();
    if (status != VK_SUCCESS) {
        DebugLog("InitLib: InitMutex Failed Return Value %d!! ", status);
        return status;
    }

    _VK_LIB_PARAMETERS_T params;
    std::memset(&params, 0, sizeof(params));
    params.debugLevel = gVKDebug.level();
    params.options = gVKDebug.append() ? 0 : VK_LIB_OPTION_OVERWRITE;
    gVKDebug.debugDir(params.debugDir, sizeof(params.debugDir));
    gVKSystem.SetLibParam(&params);

    if (gVKSystem.isSimulation()) {
        DebugLog("InitLib : Running in simulator mode");
        status = loadSimulator();
        if (status != VK_SUCCESS) return status;
        list->flags |= VK_CTRL_LIST_FLAG_SIMULATION;
        const uint32_t simStatus = SimInitLib(list);
        // The list holds at most 64 ids, whatever count the simulator wrote.
        if (list->count > VK_MAX_CTRLS) list->count = VK_MAX_CTRLS;
        if (list->count == 0) {
            status = simStatus;
            if (status != VK_SUCCESS) return status;
        } else {
            status = addSimulatedControllers(list->count);
            if (status != VK_SUCCESS) return status;
        }
    } else {
        list->flags &= static_cast<uint8_t>(~VK_CTRL_LIST_FLAG_SIMULATION);
        status = OSSpecificInitialize();
        if (status != VK_SUCCESS) {
            DebugLog("InitLib: OSSpecificInitialize Failed Return Value %d!! ", status);
            return status;
        }
        status = DiscoverCtrl(list, 0);
        if (status != VK_SUCCESS) {
            DebugLog("InitLib: HWR DiscoverCtrl failed!! rval = 0x%X", status);
            DebugLog("InitLib: Exit cmdStatus 0x%X", status);
            return status;
        }
    }

    gVKSystem.initialised.store(1, std::memory_order_release);
    PrintVersions();
    DebugLog("InitLib: Exit cmdStatus 0x%X", status);
    return status;
}

void CleanLibrary(bool retryBusy) {
    if (gExitLib.load() != 0) return;
    AenRegistryCleanUp(retryBusy);
    gVKSystem.CleanUp();
    gVKDebug.CleanUp();
    ForgetPassRecords();
    if (dllInstance != nullptr) forgetSimulator();
}

uint32_t ExitLib() {
    const bool simulation = gVKSystem.isSimulation();
    CleanLibrary();
    if (!simulation && gVKSystem.isInitialised()) OSSpecificUninitialize();
    gExitLib.store(1);
    return VK_SUCCESS;
}

namespace {

__attribute__((constructor)) void _VexKit_init() { DebugLog("VexKit Init"); }

__attribute__((destructor)) void _VexKit_fini() {
    DebugLog("VexKit_fini: Entry pid %d", static_cast<int>(getpid()));
    if (static_cast<int>(getpid()) != gParentPid.load()) return;
    // Without ExitLib this runs at the process's end, maybe under a server's requests and the
    // library's own threads, which hold the controller locks and use the table and the simulator
    // that CleanLibrary destroys. Then nothing is torn down: the process's end takes it all.
    if (gExitLib.load() == 0) {
        const uint32_t inside = closeLibraryUnlessInUse();
        if (inside != 0) {
            DebugLog("_VexKit_fini: calls still run inside the library (%u); it is left to the process's end", inside);
            return;
        }
    }
    DebugLog("_VexKit_fini: Calling CleanLibrary");
    // The process ends: a registration whose callback still runs (waiting for a controller a
    // command holds) is not waited for, which would hold the process's end for seconds.
    CleanLibrary(false);
    if (ghQuorDev >= 0) osPort().close(ghQuorDev);
    if (ghQuorDevSwr >= 0) osPort().close(ghQuorDevSwr);
}

}  // namespace

void resetLibraryForTest() {
    reopenLibraryForTest();
    if (gVKSystem.isInitialised() && gExitLib.load() == 0) CleanLibrary();
    forgetSimulator();
    gVKSystem.resetForTest();
    gVKDebug.resetForTest();
    AppsSupport240VDs.store(0);
    gExitLib.store(0);
    gParentPid.store(0);
    ghQuorDev = -1;
    ghQuorDevSwr = -1;
    ghQuorDevKrc9 = -1;
    setOsPortForTest(nullptr);
    setConfigSearchDirsForTest({});
    setSimulatorLibraryForTest("");
}

uint32_t addHardwareCtrlForTest(uint32_t ctrlId, uint32_t hostNo, bool extLdSupport, int fd) {
    uint32_t status = gVKDebug.Initialize();
    if (status == VK_SUCCESS) status = gVKSystem.InitLock();
    if (status != VK_SUCCESS) return status;
    InitCtrlGroups();
    CVKCtrl record;
    record.ctrlId = ctrlId;
    record.hostNo = hostNo;
    record.present = 1;
    record.extLdSupport = extLdSupport ? 1 : 0;
    record.group = &ctrlGroups[0];
    status = gVKSystem.AddCtrl(&record);
    if (status != VK_SUCCESS) return status;
    ghQuorDev = fd;
    gVKSystem.simulationMode.store(0);
    gVKSystem.initialised.store(1);
    return VK_SUCCESS;
}

}  // namespace __QVK_VELTOLIB__
