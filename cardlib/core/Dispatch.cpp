#include "cardlib/core/Dispatch.h"

#include "cardlib/events/AenRegistration.h"
#include "cardlib/os/Discovery.h"
#include "cardlib/os/OsDeviceMapping.h"
#include "cardlib/os/Partition.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/PassthruRecords.h"
#include "cardlib/records/VkFirmware.h"

#include "cardlib/commands/CmdBbuEvent.h"
#include "cardlib/commands/CmdConfig.h"
#include "cardlib/commands/CmdCtrl.h"
#include "cardlib/commands/CmdEnclosure.h"
#include "cardlib/commands/CmdLd.h"
#include "cardlib/commands/CmdPd.h"
#include "cardlib/commands/CmdTopology.h"
#include "cardlib/base/ConfigPass.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/SystemCommands.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/base/VkStatus.h"
#include "cardlib/base/VkSystem.h"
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

// Buffer contracts of the rows (Dispatch.h).
constexpr BufferContract NONE{0, NullBuffer::Allowed};  // the command has no buffer
// Checked by the handler, because something else is answered first: the kernel version (1/11),
// or success without a buffer in simulation mode (the distributions).
constexpr BufferContract OWN{0, NullBuffer::Allowed};
constexpr BufferContract out(size_t minSize) { return {static_cast<uint32_t>(minSize), NullBuffer::RefusedAfterSize}; }
constexpr BufferContract nullFirst(size_t minSize) {
    return {static_cast<uint32_t>(minSize), NullBuffer::RefusedBeforeSize};
}
constexpr BufferContract withLength(size_t minSize) {
    return {static_cast<uint32_t>(minSize), NullBuffer::RefusedWithLength};
}
// The buffer may be null: the handler answers for that itself (0/1 answers 0x8019).
constexpr BufferContract sizeOnly(size_t minSize) { return {static_cast<uint32_t>(minSize), NullBuffer::Allowed}; }

// Row i of every table is command code i (checked below). A null handler is a command this
// build does not carry; it is answered like an unknown code. Minimum sizes of one byte are the
// firmware reads and writes of a caller-sized buffer: the transport has never taken an empty one.
constexpr CommandRow SYSTEM_ROWS[] = {
    {0, "InitLib", &InitLibCommand, out(sizeof(_VK_CTRL_LIST_T))},
    {1, "RegisterForAEN", &RegisterForAEN, sizeOnly(sizeof(_VK_REG_AEN_OUTPUT_T))},
    {2, "UnRegisterAEN", &UnRegisterAENCommand, NONE},
    {3, "GetCtrlList", &GetCtrlList, out(sizeof(_VK_CTRL_LIST_T))},
    {4, "GetLibVersion", &GetLibVersion, out(sizeof(_VK_LIB_VER_T))},
    {5, "GetSystemHealth", &GetSystemHealth, out(SYSTEM_HEALTH_SIZE)},
    {6, "GetLibParameters", &GetLibParameters, out(sizeof(_VK_LIB_PARAMETERS_T))},
    {7, "SetLibParameters", &SetLibParameters, out(sizeof(_VK_LIB_PARAMETERS_T))},
    {8, "GetPartitionInfo", &GetPartitionInfo, nullFirst(VK_PARTITION_INFO_HEAD_SIZE)},
    {9, "ExitLib", &ExitLibCommand, NONE},
};

constexpr CommandRow CTRL_ROWS[] = {
    {0, "GetCtrlInfo", &GetCtrlInfo, out(CTRL_INFO_SIZE)},
    {1, "GetCtrlProp", &GetCtrlProp, out(sizeof(_QV_CTRL_PROP))},
    {2, "SetCtrlProp", &SetCtrlProp, out(sizeof(_QV_CTRL_PROP))},
    {3, "FlashCtrlFirmware", &FlashCtrlFirmware, withLength(0)},
    {4, "GetPDList", &GetPDList, out(sizeof(uint32_t))},
    {5, "GetEnclList", &GetEnclList, out(QV_ENCL_LIST_SIZE)},
    {6, "CTopologyDiscovery::GetTopologyInfo", &TopologyCommand, nullFirst(0)},
    {7, "GetAlarm", &GetAlarm, out(1)},
    {8, "EnableAlarm", &EnableAlarm, NONE},
    {9, "DisableAlarm", &DisableAlarm, NONE},
    {10, "SilenceAlarm", &SilenceAlarm, NONE},
    {11, "GetPCIInfo", &GetPCIInfo, OWN},
    {12, "GetLDDistribution", &GetLDDistribution, OWN},
    {13, "GetLDList", &GetLDList, out(QV_LD_LIST_SIZE)},
    {14, "GetPatrolReadStatusInfo", &GetPatrolReadStatusInfo, out(PR_STATUS_SIZE)},
    {15, "GetPatrolReadProperties", &GetPatrolReadProperties, out(1)},
    {16, "SetPatrolReadProperties", &SetPatrolReadProperties, out(PR_PROPERTIES_SIZE)},
    {17, "StartPatrolReadOperation", &StartPatrolReadOperation, NONE},
    {18, "StopPatrolReadOperation", &StopPatrolReadOperation, NONE},
    {19, "GetDriverVersion", &GetDriverVersion, out(sizeof(_QV_DRV_DRIVER_VERSION))},
    {20, "GetCtrlHealth", &GetCtrlHealth, out(CTRL_HEALTH_SIZE)},
    {21, "GetPDDistribution", &GetPDDistribution, OWN},
    {22, "SelfCheckDiagnostic", &SelfCheckDiagnostic, NONE},
    {23, "GetAllLDsAllowedOperation", &GetAllLDsAllowedOperation, out(ALL_LD_ALLOWED_OPS_SIZE)},
    {24, "GetExtLDDistribution", &GetExtLDDistribution, OWN},
    {25, "GetExtPDDistribution", &GetExtPDDistribution, OWN},
};

// 2/1, 2/2 and 2/19 all reach SetPDState with the packet unchanged.
constexpr CommandRow PD_ROWS[] = {
    {0, "GetPDInfo", &GetPDInfo, out(PD_INFO_SIZE)},
    {1, "SetPDState", &SetPDState, NONE},
    {2, "SetPDState", &SetPDState, NONE},
    {3, "ReplaceMissingPD", &ReplaceMissingPD, NONE},
    {4, "MarkPDMissing", &MarkPDMissing, NONE},
    {5, "StartRebuild", &StartRebuild, NONE},
    {6, "CancelRebuild", &CancelRebuild, NONE},
    {7, "GetPDProgress", &GetPDProgress, out(PD_PROGRESS_SIZE)},
    {8, "StartLocatePD", &StartLocatePD, NONE},
    {9, "StopLocatePD", &StopLocatePD, NONE},
    {10, "MakeGlobalHotspare", &MakeGlobalHotspare, NONE},
    {11, "MakeDedicatedHotspare", &MakeDedicatedHotspare, out(DEDICATED_SPARE_INPUT_SIZE)},
    {12, "GetDedicatedHotspareInfo", &GetDedicatedHotspareInfo, out(sizeof(_QV_SPARE))},
    {13, "RemoveHotspare", &RemoveHotspare, NONE},
    {14, "PreparePDForRemoval", &PreparePDForRemoval, NONE},
    {15, "UndoPreparePDForRemoval", &UndoPreparePDForRemoval, NONE},
    {16, "GetLDOfPD", &GetLDOfPD, out(LD_OF_PD_SIZE)},
    {17, "FormatPD", &FormatPD, NONE},
    {18, "AbortFormatPD", &AbortFormatPD, NONE},
    {19, "SetPDState", &SetPDState, NONE},
    {20, "GetPDAllowedOperation", &GetPDAllowedOperation, out(sizeof(uint32_t))},
    {21, "MakeHotspare", &MakeHotspare, nullFirst(sizeof(_QV_SPARE))},
};

constexpr CommandRow LD_ROWS[] = {
    {0, "GetLDInfo", &GetLDInfo, out(LD_INFO_SIZE)},
    {1, "GetLDProperties", &GetLDProperties, out(sizeof(_QV_LD_PROPERTIES))},
    {2, "SetLDProperties", &SetLDProperties, out(sizeof(_QV_LD_PROPERTIES))},
    {3, "DeleteLD", &DeleteLD, NONE},
    {4, "StartLocateLD", &StartLocateLD, NONE},
    {5, "StopLocateLD", &StopLocateLD, NONE},
    {6, "StartCC", &StartCC, NONE},
    {7, "CancelCC", &CancelCC, NONE},
    {8, "GetLDProgress", &GetLDProgress, out(LD_PROGRESS_SIZE)},
    {9, "StartInit", &StartInit, NONE},
    {10, "CancelInit", &CancelInit, NONE},
    {11, "GetPDInLD", &GetPDInLD, out(PD_IN_LD_SIZE)},
    {12, "StartRecon", &StartRecon, out(1)},
    {13, "GetReconInfo", &GetReconInfo, out(1)},
    {14, "GetLDAllowedOperation", &GetLDAllowedOperation, out(sizeof(uint32_t))},
};

constexpr CommandRow CONFIG_ROWS[] = {
    {0, "ReadConfig", &ReadConfig, out(CONFIG_READ_MIN_SIZE)},
    {1, "AddConfig", &AddConfig, out(CONFIG_READ_MIN_SIZE)},
    {2, "ClearConfig", &ClearConfig, NONE},
    {3, "ScanForeignConfig", &ScanForeignConfig, out(FOREIGN_SCAN_SIZE)},
    {4, "ReadForeignConfig", &ReadForeignConfig, out(CONFIG_READ_MIN_SIZE)},
    {5, "ReadConfigAfterImport", &ReadConfigAfterImport, out(CONFIG_READ_MIN_SIZE)},
    {6, "ImportForeignConfig", &ImportForeignConfig, NONE},
    {7, "ClearForeignConfig", &ClearForeignConfig, NONE},
    {8, "GetArrayInfo", &GetArrayInfo, out(ARRAY_INFO_SIZE)},
    {9, "GetConfigAllowedOperation", &GetConfigAllowedOperation, out(sizeof(uint32_t))},
    {10, "ResizeArray", &ResizeArray, out(sizeof(_QV_ARRAY))},
};

constexpr CommandRow BBU_ROWS[] = {
    {0, "GetBBUStatus", &GetBBUStatus, out(BBU_STATUS_SIZE)},
    {1, "GetBBUCapacityInfo", &GetBBUCapacityInfo, out(sizeof(uint32_t))},
    {2, "GetBBUDesignInfo", &GetBBUDesignInfo, out(sizeof(_QV_BBU_DESIGN_INFO))},
    {3, "BBULearn", &BBULearn, NONE},
    {4, "GetBBUProperties", &GetBBUProperties, out(sizeof(_QV_BBU_PROPERTIES))},
    {5, "SetBBUProperties", &SetBBUProperties, out(sizeof(_QV_BBU_PROPERTIES))},
    {6, "BBUSleep", &BBUSleep, NONE},
};

constexpr CommandRow PASSTHRU_ROWS[] = {
    {0, "SendSCSIPassthru", &SendSCSIPassthru, out(sizeof(_VK_SCSI_PASSTHRU_T))},
    {1, "SendSMPPassthru", &SendSMPPassthru, out(sizeof(_VK_SMP_PASSTHRU_T))},
    {2, "SendSTPPassthru", &SendSTPPassthru, nullFirst(sizeof(_VK_STP_PASSTHRU_T))},
    {3, "SendDirectCmd", &SendDirectCmd, nullFirst(sizeof(_VK_DCMD_INPUT_T))},
};

constexpr CommandRow EVENT_ROWS[] = {
    {0, "GetEventSequenceInfo", &GetEventSequenceInfo, out(EVT_LOG_INFO_SIZE)},
    {1, "GetEventDetails", &GetEventDetails, out(1)},
    {2, "ClearEvents", &ClearEvents, withLength(0)},
};

constexpr CommandRow ENCL_ROWS[] = {
    {0, "GetEnclConfig", &GetEnclConfig, out(ENCL_CONFIG_HEADER_SIZE)},
    {1, "GetEnclStatus", &GetEnclStatus, out(VK_ENCL_STATUS_HDR_SIZE)},
    {2, "SetEnclElement", &SetEnclElement, out(ENCL_ELEM_DATA_SIZE)},
    {3, "LocateEncl", &LocateEncl, NONE},
    {4, "ShutdownEncl", &ShutdownEncl, NONE},
    {5, "GetEnclStatusEx", &GetEnclStatusEx, out(VK_ENCL_STATUS_HDR_SIZE)},
    {6, "GetEnclElement", &GetEnclElement, out(ENCL_ELEM_DATA_SIZE)},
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

constexpr bool classesIndexedByType() {
    for (size_t i = 0; i < VK_CMD_TYPE_COUNT; ++i)
        if (CLASSES[i].cmdType != i) return false;
    return true;
}
static_assert(classesIndexedByType(), "entry i of the class table must be command class i");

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
    const uint32_t refused = CheckBufferContract(row->buffer, packet);
    const uint32_t status = refused != VK_SUCCESS ? refused : row->handler(packet);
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
    const uint32_t refused = CheckBufferContract(row->buffer, packet);
    const uint32_t status = refused != VK_SUCCESS ? refused : row->handler(packet);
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
    const CommandClass* cls = commandClass(packet->cmdType);
    if (cls != nullptr && !cls->takesCtrlLock) return dispatchSystem(packet);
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

uint32_t CheckBufferContract(const BufferContract& contract, const _VK_LIB_CMD_PARAM_T* packet) {
    const bool isNull = packet->pData == nullptr;
    const bool isShort = packet->dataSize < contract.minSize;
    switch (contract.null) {
        case NullBuffer::Allowed:
            break;
        case NullBuffer::RefusedAfterSize:
            if (!isShort && isNull) return VK_ERR_NULL_POINTER;
            break;
        case NullBuffer::RefusedBeforeSize:
            if (isNull) return VK_ERR_NULL_POINTER;
            break;
        case NullBuffer::RefusedWithLength:
            if (!isShort && isNull && packet->dataSize != 0) return VK_ERR_NULL_POINTER;
            break;
    }
    return isShort ? VK_ERR_BUFFER_TOO_SMALL : VK_SUCCESS;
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
        const ConfigPassMark pass(packet->passMark);
        return dispatch(packet);
    } catch (...) {
        // The controller lock, when this packet took it, was released by unwinding.
        DebugLog("ProcessLibCommand: Global Catch Hit!!! cmd 0x%X ctrlId %d", packet->cmd, packet->ctrlId);
        DebugLog("ProcessLibCommand: exit retVal %d", VK_ERR_INVALID_CMD);
        return VK_ERR_INVALID_CMD;
    }
}
