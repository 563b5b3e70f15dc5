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
#include "cardlib/base/LibraryUse.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/SystemCommands.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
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

// Row i of every table is command code i of its class, named in cardlib/records/LibCommands.h
// (checked below). A null handler is a command this
// build does not carry; it is answered like an unknown code. Minimum sizes of one byte are the
// firmware reads and writes of a caller-sized buffer: the transport has never taken an empty one.
constexpr CommandRow SYSTEM_ROWS[] = {
    {VK_SYSTEM_INIT_LIB, "InitLib", &InitLibCommand, out(sizeof(_VK_CTRL_LIST_T))},
    {VK_SYSTEM_REGISTER_FOR_AEN, "RegisterForAEN", &RegisterForAEN, sizeOnly(sizeof(_VK_REG_AEN_OUTPUT_T))},
    {VK_SYSTEM_UNREGISTER_AEN, "UnRegisterAEN", &UnRegisterAENCommand, NONE},
    {VK_SYSTEM_GET_CTRL_LIST, "GetCtrlList", &GetCtrlList, out(sizeof(_VK_CTRL_LIST_T))},
    {VK_SYSTEM_GET_LIB_VERSION, "GetLibVersion", &GetLibVersion, out(sizeof(_VK_LIB_VER_T))},
    {VK_SYSTEM_GET_SYSTEM_HEALTH, "GetSystemHealth", &GetSystemHealth, out(SYSTEM_HEALTH_SIZE)},
    {VK_SYSTEM_GET_LIB_PARAMETERS, "GetLibParameters", &GetLibParameters, out(sizeof(_VK_LIB_PARAMETERS_T))},
    {VK_SYSTEM_SET_LIB_PARAMETERS, "SetLibParameters", &SetLibParameters, out(sizeof(_VK_LIB_PARAMETERS_T))},
    {VK_SYSTEM_GET_PARTITION_INFO, "GetPartitionInfo", &GetPartitionInfo, nullFirst(VK_PARTITION_INFO_HEAD_SIZE)},
    {VK_SYSTEM_EXIT_LIB, "ExitLib", &ExitLibCommand, NONE},
};

constexpr CommandRow CTRL_ROWS[] = {
    {VK_CTRL_GET_INFO, "GetCtrlInfo", &GetCtrlInfo, out(CTRL_INFO_SIZE)},
    {VK_CTRL_GET_PROP, "GetCtrlProp", &GetCtrlProp, out(sizeof(_QV_CTRL_PROP))},
    {VK_CTRL_SET_PROP, "SetCtrlProp", &SetCtrlProp, out(sizeof(_QV_CTRL_PROP))},
    {VK_CTRL_FLASH_FIRMWARE, "FlashCtrlFirmware", &FlashCtrlFirmware, withLength(0)},
    {VK_CTRL_GET_PD_LIST, "GetPDList", &GetPDList, out(sizeof(uint32_t))},
    {VK_CTRL_GET_ENCL_LIST, "GetEnclList", &GetEnclList, out(QV_ENCL_LIST_SIZE)},
    {VK_CTRL_GET_TOPOLOGY, "CTopologyDiscovery::GetTopologyInfo", &TopologyCommand, nullFirst(0)},
    {VK_CTRL_GET_ALARM, "GetAlarm", &GetAlarm, out(1)},
    {VK_CTRL_ENABLE_ALARM, "EnableAlarm", &EnableAlarm, NONE},
    {VK_CTRL_DISABLE_ALARM, "DisableAlarm", &DisableAlarm, NONE},
    {VK_CTRL_SILENCE_ALARM, "SilenceAlarm", &SilenceAlarm, NONE},
    {VK_CTRL_GET_PCI_INFO, "GetPCIInfo", &GetPCIInfo, OWN},
    {VK_CTRL_GET_LD_DISTRIBUTION, "GetLDDistribution", &GetLDDistribution, OWN},
    {VK_CTRL_GET_LD_LIST, "GetLDList", &GetLDList, out(QV_LD_LIST_SIZE)},
    {VK_CTRL_GET_PATROL_READ_STATUS, "GetPatrolReadStatusInfo", &GetPatrolReadStatusInfo, out(PR_STATUS_SIZE)},
    {VK_CTRL_GET_PATROL_READ_PROPERTIES, "GetPatrolReadProperties", &GetPatrolReadProperties, out(1)},
    {VK_CTRL_SET_PATROL_READ_PROPERTIES, "SetPatrolReadProperties", &SetPatrolReadProperties, out(PR_PROPERTIES_SIZE)},
    {VK_CTRL_START_PATROL_READ, "StartPatrolReadOperation", &StartPatrolReadOperation, NONE},
    {VK_CTRL_STOP_PATROL_READ, "StopPatrolReadOperation", &StopPatrolReadOperation, NONE},
    {VK_CTRL_GET_DRIVER_VERSION, "GetDriverVersion", &GetDriverVersion, out(sizeof(_QV_DRV_DRIVER_VERSION))},
    {VK_CTRL_GET_HEALTH, "GetCtrlHealth", &GetCtrlHealth, out(CTRL_HEALTH_SIZE)},
    {VK_CTRL_GET_PD_DISTRIBUTION, "GetPDDistribution", &GetPDDistribution, OWN},
    {VK_CTRL_SELF_CHECK, "SelfCheckDiagnostic", &SelfCheckDiagnostic, NONE},
    {VK_CTRL_GET_ALL_LDS_ALLOWED_OPS, "GetAllLDsAllowedOperation", &GetAllLDsAllowedOperation,
     out(ALL_LD_ALLOWED_OPS_SIZE)},
    {VK_CTRL_GET_EXT_LD_DISTRIBUTION, "GetExtLDDistribution", &GetExtLDDistribution, OWN},
    {VK_CTRL_GET_EXT_PD_DISTRIBUTION, "GetExtPDDistribution", &GetExtPDDistribution, OWN},
};

// 2/1, 2/2 and 2/19 all reach SetPDState with the packet unchanged.
constexpr CommandRow PD_ROWS[] = {
    {VK_PD_GET_INFO, "GetPDInfo", &GetPDInfo, out(PD_INFO_SIZE)},
    {VK_PD_SET_STATE_ONLINE, "SetPDState", &SetPDState, NONE},
    {VK_PD_SET_STATE_OFFLINE, "SetPDState", &SetPDState, NONE},
    {VK_PD_REPLACE_MISSING, "ReplaceMissingPD", &ReplaceMissingPD, NONE},
    {VK_PD_MARK_MISSING, "MarkPDMissing", &MarkPDMissing, NONE},
    {VK_PD_START_REBUILD, "StartRebuild", &StartRebuild, NONE},
    {VK_PD_CANCEL_REBUILD, "CancelRebuild", &CancelRebuild, NONE},
    {VK_PD_GET_PROGRESS, "GetPDProgress", &GetPDProgress, out(PD_PROGRESS_SIZE)},
    {VK_PD_START_LOCATE, "StartLocatePD", &StartLocatePD, NONE},
    {VK_PD_STOP_LOCATE, "StopLocatePD", &StopLocatePD, NONE},
    {VK_PD_MAKE_GLOBAL_HOTSPARE, "MakeGlobalHotspare", &MakeGlobalHotspare, NONE},
    {VK_PD_MAKE_DEDICATED_HOTSPARE, "MakeDedicatedHotspare", &MakeDedicatedHotspare, out(DEDICATED_SPARE_INPUT_SIZE)},
    {VK_PD_GET_DEDICATED_HOTSPARE_INFO, "GetDedicatedHotspareInfo", &GetDedicatedHotspareInfo, out(sizeof(_QV_SPARE))},
    {VK_PD_REMOVE_HOTSPARE, "RemoveHotspare", &RemoveHotspare, NONE},
    {VK_PD_PREPARE_FOR_REMOVAL, "PreparePDForRemoval", &PreparePDForRemoval, NONE},
    {VK_PD_UNDO_PREPARE_FOR_REMOVAL, "UndoPreparePDForRemoval", &UndoPreparePDForRemoval, NONE},
    {VK_PD_GET_LD_OF_PD, "GetLDOfPD", &GetLDOfPD, out(LD_OF_PD_SIZE)},
    {VK_PD_FORMAT, "FormatPD", &FormatPD, NONE},
    {VK_PD_ABORT_FORMAT, "AbortFormatPD", &AbortFormatPD, NONE},
    {VK_PD_SET_STATE, "SetPDState", &SetPDState, NONE},
    {VK_PD_GET_ALLOWED_OPS, "GetPDAllowedOperation", &GetPDAllowedOperation, out(sizeof(uint32_t))},
    {VK_PD_MAKE_HOTSPARE, "MakeHotspare", &MakeHotspare, nullFirst(sizeof(_QV_SPARE))},
};

constexpr CommandRow LD_ROWS[] = {
    {VK_LD_GET_INFO, "GetLDInfo", &GetLDInfo, out(LD_INFO_SIZE)},
    {VK_LD_GET_PROPERTIES, "GetLDProperties", &GetLDProperties, out(sizeof(_QV_LD_PROPERTIES))},
    {VK_LD_SET_PROPERTIES, "SetLDProperties", &SetLDProperties, out(sizeof(_QV_LD_PROPERTIES))},
    {VK_LD_DELETE, "DeleteLD", &DeleteLD, NONE},
    {VK_LD_START_LOCATE, "StartLocateLD", &StartLocateLD, NONE},
    {VK_LD_STOP_LOCATE, "StopLocateLD", &StopLocateLD, NONE},
    {VK_LD_START_CC, "StartCC", &StartCC, NONE},
    {VK_LD_CANCEL_CC, "CancelCC", &CancelCC, NONE},
    {VK_LD_GET_PROGRESS, "GetLDProgress", &GetLDProgress, out(LD_PROGRESS_SIZE)},
    {VK_LD_START_INIT, "StartInit", &StartInit, NONE},
    {VK_LD_CANCEL_INIT, "CancelInit", &CancelInit, NONE},
    {VK_LD_GET_PD_IN_LD, "GetPDInLD", &GetPDInLD, out(PD_IN_LD_SIZE)},
    {VK_LD_START_RECON, "StartRecon", &StartRecon, out(1)},
    {VK_LD_GET_RECON_INFO, "GetReconInfo", &GetReconInfo, out(1)},
    {VK_LD_GET_ALLOWED_OPS, "GetLDAllowedOperation", &GetLDAllowedOperation, out(sizeof(uint32_t))},
};

constexpr CommandRow CONFIG_ROWS[] = {
    {VK_CONFIG_READ, "ReadConfig", &ReadConfig, out(CONFIG_READ_MIN_SIZE)},
    {VK_CONFIG_ADD, "AddConfig", &AddConfig, out(CONFIG_READ_MIN_SIZE)},
    {VK_CONFIG_CLEAR, "ClearConfig", &ClearConfig, NONE},
    {VK_CONFIG_SCAN_FOREIGN, "ScanForeignConfig", &ScanForeignConfig, out(FOREIGN_SCAN_SIZE)},
    {VK_CONFIG_READ_FOREIGN, "ReadForeignConfig", &ReadForeignConfig, out(CONFIG_READ_MIN_SIZE)},
    {VK_CONFIG_READ_AFTER_IMPORT, "ReadConfigAfterImport", &ReadConfigAfterImport, out(CONFIG_READ_MIN_SIZE)},
    {VK_CONFIG_IMPORT_FOREIGN, "ImportForeignConfig", &ImportForeignConfig, NONE},
    {VK_CONFIG_CLEAR_FOREIGN, "ClearForeignConfig", &ClearForeignConfig, NONE},
    {VK_CONFIG_GET_ARRAY_INFO, "GetArrayInfo", &GetArrayInfo, out(ARRAY_INFO_SIZE)},
    {VK_CONFIG_GET_ALLOWED_OPS, "GetConfigAllowedOperation", &GetConfigAllowedOperation, out(sizeof(uint32_t))},
    {VK_CONFIG_RESIZE_ARRAY, "ResizeArray", &ResizeArray, out(sizeof(_QV_ARRAY))},
};

constexpr CommandRow BBU_ROWS[] = {
    {VK_BBU_GET_STATUS, "GetBBUStatus", &GetBBUStatus, out(BBU_STATUS_SIZE)},
    {VK_BBU_GET_CAPACITY_INFO, "GetBBUCapacityInfo", &GetBBUCapacityInfo, out(sizeof(uint32_t))},
    {VK_BBU_GET_DESIGN_INFO, "GetBBUDesignInfo", &GetBBUDesignInfo, out(sizeof(_QV_BBU_DESIGN_INFO))},
    {VK_BBU_LEARN, "BBULearn", &BBULearn, NONE},
    {VK_BBU_GET_PROPERTIES, "GetBBUProperties", &GetBBUProperties, out(sizeof(_QV_BBU_PROPERTIES))},
    {VK_BBU_SET_PROPERTIES, "SetBBUProperties", &SetBBUProperties, out(sizeof(_QV_BBU_PROPERTIES))},
    {VK_BBU_SLEEP, "BBUSleep", &BBUSleep, NONE},
};

constexpr CommandRow PASSTHRU_ROWS[] = {
    {VK_PASSTHRU_SCSI, "SendSCSIPassthru", &SendSCSIPassthru, out(sizeof(_VK_SCSI_PASSTHRU_T))},
    {VK_PASSTHRU_SMP, "SendSMPPassthru", &SendSMPPassthru, out(sizeof(_VK_SMP_PASSTHRU_T))},
    {VK_PASSTHRU_STP, "SendSTPPassthru", &SendSTPPassthru, nullFirst(sizeof(_VK_STP_PASSTHRU_T))},
    {VK_PASSTHRU_DCMD, "SendDirectCmd", &SendDirectCmd, nullFirst(sizeof(_VK_DCMD_INPUT_T))},
};

constexpr CommandRow EVENT_ROWS[] = {
    {VK_EVENT_GET_SEQUENCE_INFO, "GetEventSequenceInfo", &GetEventSequenceInfo, out(EVT_LOG_INFO_SIZE)},
    {VK_EVENT_GET_DETAILS, "GetEventDetails", &GetEventDetails, out(1)},
    {VK_EVENT_CLEAR, "ClearEvents", &ClearEvents, withLength(0)},
};

constexpr CommandRow ENCL_ROWS[] = {
    {VK_ENCL_GET_CONFIG, "GetEnclConfig", &GetEnclConfig, out(ENCL_CONFIG_HEADER_SIZE)},
    {VK_ENCL_GET_STATUS, "GetEnclStatus", &GetEnclStatus, out(VK_ENCL_STATUS_HDR_SIZE)},
    {VK_ENCL_SET_ELEMENT, "SetEnclElement", &SetEnclElement, out(ENCL_ELEM_DATA_SIZE)},
    {VK_ENCL_LOCATE, "LocateEncl", &LocateEncl, NONE},
    {VK_ENCL_SHUTDOWN, "ShutdownEncl", &ShutdownEncl, NONE},
    {VK_ENCL_GET_STATUS_EX, "GetEnclStatusEx", &GetEnclStatusEx, out(VK_ENCL_STATUS_HDR_SIZE)},
    {VK_ENCL_GET_ELEMENT, "GetEnclElement", &GetEnclElement, out(ENCL_ELEM_DATA_SIZE)},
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

uint32_t dispatchSystem(_VK_LIB_CMD_PARAM_T* packet) {
    if (packet->cmd == VK_SYSTEM_INIT_LIB) AppsSupport240VDs.store(packet->flags);
    const CommandRow* row = commandRow(VK_SYSTEM_CMD_TYPE, packet->cmd);
    if (row == nullptr || row->handler == nullptr) {
        DebugLog("ProcessLibCommand->VK_SYSTEM_CMD_TYPE: default hit!! cmd 0x%X", packet->cmd);
        return VK_ERR_INVALID_CMD;
    }
    const uint32_t refused = CheckBufferContract(row->buffer, packet);
    const uint32_t status = refused != VK_SUCCESS ? refused : row->handler(packet);
    if (packet->cmd == VK_SYSTEM_EXIT_LIB) return VK_SUCCESS;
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
        const bool admitted =
            vkIsCommand(*packet, VK_SYSTEM_INIT_LIB) || vkIsCommand(*packet, VK_SYSTEM_GET_LIB_VERSION);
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
    // Once the unload hook tore the library down, nothing of it may be touched: answered as
    // before initialisation, without a log line (the log is closed too).
    const LibraryUse use;
    if (!use.admitted()) return VK_ERR_CMD_REJECTED;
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
