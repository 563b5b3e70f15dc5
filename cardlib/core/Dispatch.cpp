#include "cardlib/core/Dispatch.h"

#include "cardlib/events/AenRegistration.h"
#include "cardlib/os/Discovery.h"
#include "cardlib/os/OsDeviceMapping.h"
#include "cardlib/os/Partition.h"

#include "cardlib/commands/CmdBbuEvent.h"
#include "cardlib/commands/CmdConfig.h"
#include "cardlib/commands/CmdCtrl.h"
#include "cardlib/commands/CmdEnclosure.h"
#include "cardlib/commands/CmdLd.h"
#include "cardlib/commands/CmdPd.h"
#include "cardlib/commands/CmdTopology.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/SystemCommands.h"
#include "cardlib/core/VkDebug.h"
#include "cardlib/core/VkStatus.h"
#include "cardlib/core/VkSystem.h"
#include "cardlib/transport/Passthru.h"

namespace __QVK_VELTOLIB__ {

namespace {

// 1/6: the topology walker lives on this stack frame for the one command.
uint32_t TopologyCommand(_VK_LIB_CMD_PARAM_T* packet) {
    CTopologyDiscovery walker(packet);
    return walker.GetTopologyInfo(packet);
}

// 0/2 takes the registration id from the first u32 of cmdParam.
uint32_t UnRegisterAENCommand(_VK_LIB_CMD_PARAM_T* packet) { return UnRegisterAEN(uint32_t(packet->cmdParam)); }

// Row i of every table is command code i (checked below). A null handler is a command this
// build does not carry; it is answered like an unknown code.
constexpr CommandRow SYSTEM_ROWS[] = {
    {0, "InitLib", &InitLibCommand},
    {1, "RegisterForAEN", &RegisterForAEN},
    {2, "UnRegisterAEN", &UnRegisterAENCommand},
    {3, "GetCtrlList", &GetCtrlList},
    {4, "GetLibVersion", &GetLibVersion},
    {5, "GetSystemHealth", &GetSystemHealth},
    {6, "GetLibParameters", &GetLibParameters},
    {7, "SetLibParameters", &SetLibParameters},
    {8, "GetPartitionInfo", &GetPartitionInfo},
    {9, "ExitLib", &ExitLibCommand},
};

constexpr CommandRow CTRL_ROWS[] = {
    {0, "GetCtrlInfo", &GetCtrlInfo},
    {1, "GetCtrlProp", &GetCtrlProp},
    {2, "SetCtrlProp", &SetCtrlProp},
    {3, "FlashCtrlFirmware", &FlashCtrlFirmware},
    {4, "GetPDList", &GetPDList},
    {5, "GetEnclList", &GetEnclList},
    {6, "CTopologyDiscovery::GetTopologyInfo", &TopologyCommand},
    {7, "GetAlarm", &GetAlarm},
    {8, "EnableAlarm", &EnableAlarm},
    {9, "DisableAlarm", &DisableAlarm},
    {10, "SilenceAlarm", &SilenceAlarm},
    {11, "GetPCIInfo", &GetPCIInfo},
    {12, "GetLDDistribution", &GetLDDistribution},
    {13, "GetLDList", &GetLDList},
    {14, "GetPatrolReadStatusInfo", &GetPatrolReadStatusInfo},
    {15, "GetPatrolReadProperties", &GetPatrolReadProperties},
    {16, "SetPatrolReadProperties", &SetPatrolReadProperties},
    {17, "StartPatrolReadOperation", &StartPatrolReadOperation},
    {18, "StopPatrolReadOperation", &StopPatrolReadOperation},
    {19, "GetDriverVersion", &GetDriverVersion},
    {20, "GetCtrlHealth", &GetCtrlHealth},
    {21, "GetPDDistribution", &GetPDDistribution},
    {22, "SelfCheckDiagnostic", &SelfCheckDiagnostic},
    {23, "GetAllLDsAllowedOperation", &GetAllLDsAllowedOperation},
    {24, "GetExtLDDistribution", &GetExtLDDistribution},
    {25, "GetExtPDDistribution", &GetExtPDDistribution},
};

// 2/1, 2/2 and 2/19 all reach SetPDState with the packet unchanged.
constexpr CommandRow PD_ROWS[] = {
    {0, "GetPDInfo", &GetPDInfo},
    {1, "SetPDState", &SetPDState},
    {2, "SetPDState", &SetPDState},
    {3, "ReplaceMissingPD", &ReplaceMissingPD},
    {4, "MarkPDMissing", &MarkPDMissing},
    {5, "StartRebuild", &StartRebuild},
    {6, "CancelRebuild", &CancelRebuild},
    {7, "GetPDProgress", &GetPDProgress},
    {8, "StartLocatePD", &StartLocatePD},
    {9, "StopLocatePD", &StopLocatePD},
    {10, "MakeGlobalHotspare", &MakeGlobalHotspare},
    {11, "MakeDedicatedHotspare", &MakeDedicatedHotspare},
    {12, "GetDedicatedHotspareInfo", &GetDedicatedHotspareInfo},
    {13, "RemoveHotspare", &RemoveHotspare},
    {14, "PreparePDForRemoval", &PreparePDForRemoval},
    {15, "UndoPreparePDForRemoval", &UndoPreparePDForRemoval},
    {16, "GetLDOfPD", &GetLDOfPD},
    {17, "FormatPD", &FormatPD},
    {18, "AbortFormatPD", &AbortFormatPD},
    {19, "SetPDState", &SetPDState},
    {20, "GetPDAllowedOperation", &GetPDAllowedOperation},
    {21, "MakeHotspare", &MakeHotspare},
};

constexpr CommandRow LD_ROWS[] = {
    {0, "GetLDInfo", &GetLDInfo},
    {1, "GetLDProperties", &GetLDProperties},
    {2, "SetLDProperties", &SetLDProperties},
    {3, "DeleteLD", &DeleteLD},
    {4, "StartLocateLD", &StartLocateLD},
    {5, "StopLocateLD", &StopLocateLD},
    {6, "StartCC", &StartCC},
    {7, "CancelCC", &CancelCC},
    {8, "GetLDProgress", &GetLDProgress},
    {9, "StartInit", &StartInit},
    {10, "CancelInit", &CancelInit},
    {11, "GetPDInLD", &GetPDInLD},
    {12, "StartRecon", &StartRecon},
    {13, "GetReconInfo", &GetReconInfo},
    {14, "GetLDAllowedOperation", &GetLDAllowedOperation},
};

constexpr CommandRow CONFIG_ROWS[] = {
    {0, "ReadConfig", &ReadConfig},
    {1, "AddConfig", &AddConfig},
    {2, "ClearConfig", &ClearConfig},
    {3, "ScanForeignConfig", &ScanForeignConfig},
    {4, "ReadForeignConfig", &ReadForeignConfig},
    {5, "ReadConfigAfterImport", &ReadConfigAfterImport},
    {6, "ImportForeignConfig", &ImportForeignConfig},
    {7, "ClearForeignConfig", &ClearForeignConfig},
    {8, "GetArrayInfo", &GetArrayInfo},
    {9, "GetConfigAllowedOperation", &GetConfigAllowedOperation},
    {10, "ResizeArray", &ResizeArray},
};

constexpr CommandRow BBU_ROWS[] = {
    {0, "GetBBUStatus", &GetBBUStatus},
    {1, "GetBBUCapacityInfo", &GetBBUCapacityInfo},
    {2, "GetBBUDesignInfo", &GetBBUDesignInfo},
    {3, "BBULearn", &BBULearn},
    {4, "GetBBUProperties", &GetBBUProperties},
    {5, "SetBBUProperties", &SetBBUProperties},
    {6, "BBUSleep", &BBUSleep},
};

constexpr CommandRow PASSTHRU_ROWS[] = {
    {0, "SendSCSIPassthru", &SendSCSIPassthru},
    {1, "SendSMPPassthru", &SendSMPPassthru},
    {2, "SendSTPPassthru", &SendSTPPassthru},
    {3, "SendDirectCmd", &SendDirectCmd},
};

constexpr CommandRow EVENT_ROWS[] = {
    {0, "GetEventSequenceInfo", &GetEventSequenceInfo},
    {1, "GetEventDetails", &GetEventDetails},
    {2, "ClearEvents", &ClearEvents},
};

constexpr CommandRow ENCL_ROWS[] = {
    {0, "GetEnclConfig", &GetEnclConfig},
    {1, "GetEnclStatus", &GetEnclStatus},
    {2, "SetEnclElement", &SetEnclElement},
    {3, "LocateEncl", &LocateEncl},
    {4, "ShutdownEncl", &ShutdownEncl},
    {5, "GetEnclStatusEx", &GetEnclStatusEx},
    {6, "GetEnclElement", &GetEnclElement},
};

template <size_t N>
constexpr bool rowsIndexedByCode(const CommandRow (&rows)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].cmd != i) return false;
    return true;
}
static_assert(rowsIndexedByCode(SYSTEM_ROWS) && rowsIndexedByCode(CTRL_ROWS) && rowsIndexedByCode(PD_ROWS) &&
                  rowsIndexedByCode(LD_ROWS) && rowsIndexedByCode(CONFIG_ROWS) && rowsIndexedByCode(BBU_ROWS) &&
                  rowsIndexedByCode(PASSTHRU_ROWS) && rowsIndexedByCode(EVENT_ROWS) &&
                  rowsIndexedByCode(ENCL_ROWS),
              "row i of every command table must be command code i");

template <size_t N>
constexpr CommandClass classOf(uint8_t type, const char* name, const CommandRow (&rows)[N], bool lock) {
    return CommandClass{type, name, rows, N, lock};
}

constexpr CommandClass CLASSES[VK_CMD_TYPE_COUNT] = {
    classOf(VK_SYSTEM_CMD_TYPE, "VK_SYSTEM_CMD_TYPE", SYSTEM_ROWS, false),
    classOf(VK_CTRL_CMD_TYPE, "VK_CTRL_CMD_TYPE", CTRL_ROWS, true),
    classOf(VK_PD_CMD_TYPE, "VK_PD_CMD_TYPE", PD_ROWS, true),
    classOf(VK_LD_CMD_TYPE, "VK_LD_CMD_TYPE", LD_ROWS, true),
    classOf(VK_CONFIG_CMD_TYPE, "VK_CONFIG_CMD_TYPE", CONFIG_ROWS, true),
    classOf(VK_BBU_CMD_TYPE, "VK_BBU_CMD_TYPE", BBU_ROWS, true),
    classOf(VK_PASSTHRU_CMD_TYPE, "VK_PASSTHRU_CMD_TYPE", PASSTHRU_ROWS, true),
    classOf(VK_EVENT_CMD_TYPE, "VK_EVENT_CMD_TYPE", EVENT_ROWS, true),
    classOf(VK_ENCL_CMD_TYPE, "VK_ENCL_CMD_TYPE", ENCL_ROWS, true),
};

constexpr uint8_t SYSTEM_CMD_INIT_LIB = 0;
constexpr uint8_t SYSTEM_CMD_GET_LIB_VERSION = 4;
constexpr uint8_t SYSTEM_CMD_EXIT_LIB = 9;

uint32_t dispatchSystem(_VK_LIB_CMD_PARAM_T* packet) {
    if (packet->cmd == SYSTEM_CMD_INIT_LIB) AppsSupport240VDs.store(packet->flags);
    const CommandRow* row = commandRow(VK_SYSTEM_CMD_TYPE, packet->cmd);
    if (row == nullptr || row->handler == nullptr) {
        DebugLog("ProcessLibCommand->VK_SYSTEM_CMD_TYPE: default hit!! cmd 0x%X", packet->cmd);
        return VK_ERR_INVALID_CMD;
    }
    const uint32_t status = row->handler(packet);
    if (packet->cmd == SYSTEM_CMD_EXIT_LIB) return VK_SUCCESS;
    DebugLog("ProcessLibCommand Exit: cmdType = 0x%X, cmd = 0x%X, retVal = 0x%X", packet->cmdType, packet->cmd,
             status);
    return status;
}

uint32_t dispatchController(_VK_LIB_CMD_PARAM_T* packet) {
    CVKCtrl* ctrl = gVKSystem.GetCtrl(packet->ctrlId);
    if (ctrl == nullptr) return VK_ERR_CMD_REJECTED;
    DebugLog("ProcessLibCommand: Trying to acquire ctrl %d mutex", packet->ctrlId);
    VkMutexGuard guard(&ctrl->ctrlLock);
    if (!guard.held()) {
        DebugLog("ProcessLibCommand: VKAcquireMutex Failed %d", guard.status());
        return guard.status();
    }
    DebugLog("ProcessLibCommand: ctrl %d mutex acquired", packet->ctrlId);
    if (packet->cmdType >= VK_CMD_TYPE_COUNT) return VK_ERR_INVALID_CMD;  // the guard releases

    const CommandRow* row = commandRow(packet->cmdType, packet->cmd);
    if (row == nullptr || row->handler == nullptr) {
        DebugLog("ProcessLibCommand->%s: default hit!! cmd 0x%X", CLASSES[packet->cmdType].className, packet->cmd);
        const uint32_t released = guard.release();
        if (released != VK_SUCCESS) {
            DebugLog("ProcessLibCommand: VKReleaseMutex Failed %d", released);
            return VK_ERR_MUTEX_RELEASE_FAILED;
        }
        DebugLog("ProcessLibCommand: exit retVal %d", VK_ERR_INVALID_CMD);
        return VK_ERR_INVALID_CMD;
    }
    const uint32_t status = row->handler(packet);
    guard.release();  // a failed release after a handler is not reported
    DebugLog("ProcessLibCommand Exit: cmdType = 0x%X, cmd = 0x%X, retVal = 0x%X", packet->cmdType, packet->cmd,
             status);
    return status;
}

uint32_t dispatch(_VK_LIB_CMD_PARAM_T* packet) {
    if (!gVKSystem.isInitialised()) {
        const bool admitted = packet->cmdType == VK_SYSTEM_CMD_TYPE &&
                              (packet->cmd == SYSTEM_CMD_INIT_LIB || packet->cmd == SYSTEM_CMD_GET_LIB_VERSION);
        if (!admitted) return VK_ERR_CMD_REJECTED;
    } else {
        DebugLog("ProcessLibCommand Entry: cmdType = 0x%X, cmd = 0x%X", packet->cmdType, packet->cmd);
    }
    const uint32_t status = ValidateInput(packet);
    if (status != VK_SUCCESS) return status;
    if (packet->cmdType == VK_SYSTEM_CMD_TYPE) return dispatchSystem(packet);
    return dispatchController(packet);
}

}  // namespace

const CommandClass* commandClass(uint8_t cmdType) {
    return cmdType < VK_CMD_TYPE_COUNT ? &CLASSES[cmdType] : nullptr;
}

const CommandRow* commandRow(uint8_t cmdType, uint8_t cmd) {
    const CommandClass* cls = commandClass(cmdType);
    if (cls == nullptr || cmd >= cls->rowCount) return nullptr;
    return &cls->rows[cmd];
}

uint32_t ValidateInput(_VK_LIB_CMD_PARAM_T* packet) {
    if (packet->cmdType == VK_SYSTEM_CMD_TYPE) return VK_SUCCESS;
    return gVKSystem.GetCtrl(packet->ctrlId) != nullptr ? VK_SUCCESS : VK_ERR_INVALID_CTRL;
}

}  // namespace __QVK_VELTOLIB__

using namespace __QVK_VELTOLIB__;

extern "C" uint32_t ProcessLibCommand(_VK_LIB_CMD_PARAM_T* packet) {
    // A null packet names no command; nothing can be read from it.
    if (packet == nullptr) return VK_ERR_NULL_POINTER;
    try {
        return dispatch(packet);
    } catch (...) {
        // The controller lock, when this packet took it, was released by unwinding.
        DebugLog("ProcessLibCommand: Global Catch Hit!!! cmd 0x%X ctrlId %d", packet->cmd, packet->ctrlId);
        DebugLog("ProcessLibCommand: exit retVal %d", VK_ERR_INVALID_CMD);
        return VK_ERR_INVALID_CMD;
    }
}
