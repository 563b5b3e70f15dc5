// The commands of the controller object's operations: controller settings, foreign
// configurations, drive and logical-drive actions, the SSD-cache list, enclosures, suspend and
// resume of background work, and the event log.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CTRL;
using __QVK_VELTOLIB__::VK_ERR_INVALID_PARAM;

namespace {

// Library drive commands of drive actions 0 to 8.
constexpr VkPdCmd ACTION_COMMANDS[] = {
    VK_PD_SET_STATE_ONLINE,         VK_PD_SET_STATE_OFFLINE, VK_PD_MARK_MISSING,
    VK_PD_START_REBUILD,            VK_PD_CANCEL_REBUILD,    VK_PD_PREPARE_FOR_REMOVAL,
    VK_PD_UNDO_PREPARE_FOR_REMOVAL, VK_PD_FORMAT,            VK_PD_ABORT_FORMAT,
};
// Wanted firmware state of actions 0 (online) and 1 (offline): the library sends its set-state
// command with the packet's wanted-state byte whatever the command number, and a 0 there would ask
// for "unconfigured good" and pull the drive out of its array.
constexpr uint8_t ACTION_STATES[] = {0x18, 0x10};

// Firmware drive states a caller may ask for.
constexpr int PD_STATES[] = {0x00, 0x01, 0x02, 0x10, 0x11, 0x14, 0x18, 0x40};

// Bytes of the SSD cache's logical-drive list: size, count, three zero bytes, then one byte per id.
constexpr size_t SSCD_LIST_SIZE = 76;
constexpr size_t SSCD_LIST_HEAD = 11;
constexpr size_t SSCD_LIST_PLACES = SSCD_LIST_SIZE - SSCD_LIST_HEAD;
constexpr uint32_t SSCD_ALL = 0xFF;

// Index of all foreign configurations.
constexpr uint8_t ALL_FOREIGN = 255;

// The foreign-configuration commands' own trace of a failure; `import` names status 29.
void traceForeign(char const* name, uint32_t status, bool import) {
    switch (status) {
    case 0: return;
    case 59: env::Trace::traceErrorFormat("%s:  Incomplete foreign configuration found", name); return;
    case VK_ERR_INVALID_CTRL: env::Trace::traceErrorFormat("%s:  Invalid controller", name); return;
    case 3: env::Trace::traceErrorFormat("%s:  Invalid parameter", name); return;
    case 29:
        if (import) {
            env::Trace::traceErrorFormat("%s:  LD Recognition in Progress", name);
            return;
        }
        break;
    default: break;
    }
    if (import)
        env::Trace::traceErrorFormat("%s:  ProcessLibCommandCall failed; rval = 0x%X", name, status);
    else
        env::Trace::traceErrorFormat("%s:  ProcessLibCommandCall failed ; rval = 0x%X\n", name, status);
}

uint8_t resumeFlag(std::string const& state) { return state == "32770" ? 1 : 0; }

uint32_t getLe32(uint8_t const* at) {
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

using facade::directCommand;
using facade::failedReadText;
using facade::putLe;

}  // namespace

uint32_t VexKitFacade::setControllerProperties(uint32_t ctrlId, _QV_CTRL_PROP& properties) {
    env::FunctionLogger fl("VexKitFacade::setControllerProperties");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_SET_PROP, ctrlId, &properties, sizeof properties, false);
    return fireVexkitCommand(p, fl.name());
}

// ---- foreign configurations ----

uint32_t VexKitFacade::scanForeignConfig(uint32_t ctrlId, _QV_FOREIGN_CFG_GUIDS& guids) {
    env::FunctionLogger fl("VexKitFacade::scanForeignConfig");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_SCAN_FOREIGN, ctrlId, &guids, sizeof guids);
    uint32_t const status = fireVexkitCommand(p, fl.name());
    traceForeign(fl.name(), status, false);
    return status;
}

uint32_t VexKitFacade::previewForeignConfig(uint32_t ctrlId, uint8_t index, _QV_CONFIG_DATA*& preview) {
    env::FunctionLogger fl("VexKitFacade::previewForeignConfig");
    preview = nullptr;
    std::vector<uint8_t> probe(QV_CONFIG_PROBE_SIZE, 0);
    _VK_LIB_CMD_PARAM_T p =
        facade::packet(VK_CONFIG_READ_AFTER_IMPORT, ctrlId, probe.data(), static_cast<uint32_t>(probe.size()));
    p.devRef.foreign.configGuidIndex = index;
    uint32_t status = fireVexkitCommand(p, fl.name());
    if (status != 0) {
        traceForeign(fl.name(), status, false);
        return status;
    }
    uint32_t const size = reinterpret_cast<_QV_CONFIG_DATA const*>(probe.data())->size;
    env::Trace::traceDebugFormat("%s:  Foreign Config size: %u", fl.name(), size);
    // A size below the header's cannot hold a configuration; read at least the header.
    uint32_t const allocated = std::max<uint32_t>(size, sizeof(_QV_CONFIG_DATA));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[allocated]());
    p = facade::packet(VK_CONFIG_READ_AFTER_IMPORT, ctrlId, buffer.get(), allocated);
    p.devRef.foreign.configGuidIndex = index;
    status = fireVexkitCommand(p, fl.name());
    traceForeign(fl.name(), status, false);
    // The record must not claim more bytes than its buffer holds.
    auto* config = reinterpret_cast<_QV_CONFIG_DATA*>(buffer.get());
    config->size = std::min(config->size, allocated);
    preview = reinterpret_cast<_QV_CONFIG_DATA*>(buffer.release());
    return status;
}

uint32_t VexKitFacade::importForeignConfig(uint32_t ctrlId, uint8_t index) {
    env::FunctionLogger fl("VexKitFacade::importForeignConfig");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_IMPORT_FOREIGN, ctrlId);
    p.devRef.foreign.configGuidIndex = index;
    uint32_t const status = fireVexkitCommand(p, fl.name());
    traceForeign(fl.name(), status, true);
    return status;
}

uint32_t VexKitFacade::clearForeignConfig(uint32_t ctrlId, uint8_t index) {
    env::FunctionLogger fl("VexKitFacade::clearForeignConfig");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CONFIG_CLEAR_FOREIGN, ctrlId);
    p.devRef.foreign.configGuidIndex = index;
    return fireVexkitCommand(p, fl.name());
}

// ---- drives ----

uint32_t VexKitFacade::initiatePDAction(uint32_t ctrlId, uint16_t deviceId, int action) {
    env::FunctionLogger fl("VexKitFacade::initiatePDAction");
    if (action < 0 || action >= static_cast<int>(std::size(ACTION_COMMANDS))) return 1;
    _VK_LIB_CMD_PARAM_T p = facade::packet(ACTION_COMMANDS[action], ctrlId);
    if (action < static_cast<int>(sizeof ACTION_STATES)) p.cmdParam = ACTION_STATES[action];
    return facade::fireWithPDSequence(*this, fl.name(), false, ctrlId, deviceId, p);
}

uint32_t VexKitFacade::setPDState(uint32_t ctrlId, uint16_t deviceId, int state) {
    env::FunctionLogger fl("VexKitFacade::setPDState");
    uint16_t sequence = 0;
    uint32_t const status = getPDSequenceNumber(ctrlId, deviceId, sequence);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - %s", fl.name(), failedReadText("GetPDSequenceNumber", status).c_str());
        return status;
    }
    if (std::find(std::begin(PD_STATES), std::end(PD_STATES), state) == std::end(PD_STATES)) return 1;
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_SET_STATE, ctrlId);
    p.devRef.pd.pdDeviceId = deviceId;
    p.devRef.pd.pdSeqNum = sequence;
    p.cmdParam = static_cast<uint16_t>(state);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::replaceMissingPD(uint32_t ctrlId, uint16_t deviceId, uint8_t arrayRef, uint8_t row) {
    env::FunctionLogger fl("VexKitFacade::replaceMissingPD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_REPLACE_MISSING, ctrlId);
    p.cmdParam = uint64_t(arrayRef) | (uint64_t(row) << 16);
    return facade::fireWithPDSequence(*this, fl.name(), true, ctrlId, deviceId, p);
}

uint32_t VexKitFacade::startLocatePD(uint32_t ctrlId, uint16_t deviceId, uint8_t duration) {
    env::FunctionLogger fl("VexKitFacade::startLocatePD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_START_LOCATE, ctrlId);
    p.devRef.pd.pdDeviceId = deviceId;
    p.cmdParam = duration;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::stopLocatePD(uint32_t ctrlId, uint16_t deviceId) {
    env::FunctionLogger fl("VexKitFacade::stopLocatePD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_STOP_LOCATE, ctrlId);
    p.devRef.pd.pdDeviceId = deviceId;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::removeHotspare(uint32_t ctrlId, uint16_t deviceId) {
    env::FunctionLogger fl("VexKitFacade::removeHotspare");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PD_REMOVE_HOTSPARE, ctrlId);
    return facade::fireWithPDSequence(*this, fl.name(), true, ctrlId, deviceId, p);
}

// ---- logical drives ----

uint32_t VexKitFacade::setVirtualDiskProperties(uint32_t ctrlId, uint8_t targetId, _QV_LD_PROPERTIES& properties) {
    env::FunctionLogger fl("VexKitFacade::setVirtualDiskProperties");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_SET_PROPERTIES, ctrlId, &properties, sizeof properties, false);
    return facade::fireWithLDSequence(*this, fl.name(), true, ctrlId, targetId, p);
}

uint32_t VexKitFacade::startLocateLD(uint32_t ctrlId, uint8_t targetId, uint8_t duration) {
    env::FunctionLogger fl("VexKitFacade::startLocateLD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_START_LOCATE, ctrlId);
    p.devRef.ld.ldTargetId = targetId;
    p.cmdParam = duration;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::stopLocateLD(uint32_t ctrlId, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::stopLocateLD");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_STOP_LOCATE, ctrlId);
    p.devRef.ld.ldTargetId = targetId;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::abortCheckConsistency(uint32_t ctrlId, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::abortCheckConsistency");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_CANCEL_CC, ctrlId);
    return facade::fireWithLDSequence(*this, fl.name(), true, ctrlId, targetId, p);
}

uint32_t VexKitFacade::stopInitialization(uint32_t ctrlId, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::stopInitialization");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_LD_CANCEL_INIT, ctrlId);
    return facade::fireWithLDSequence(*this, fl.name(), true, ctrlId, targetId, p);
}

uint32_t VexKitFacade::assignLD(uint32_t ctrlId, std::list<int> targetIds, int) {
    env::FunctionLogger fl("VexKitFacade::assignLD");
    uint8_t list[SSCD_LIST_SIZE] = {};
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_LD_SSCD_GET_LDS, VK_DIR_FROM_DEVICE, list, sizeof list);
    putLe(input.mbox, SSCD_ALL, 4);
    uint32_t status = fireDCMDPassthru(ctrlId, input);
    if (status != 0) {
        // (sic) kept as the system writes it
        env::Trace::traceErrorFormat("%s Failed while fireing QV_DCMD_LD_SSCD_GET_LDS, rval = %x \n", fl.name(), status);
        return status;
    }
    // The firmware's count is bounded by the places the list has.
    uint32_t count = std::min<uint32_t>(getLe32(list + 4), SSCD_LIST_PLACES);
    for (int id : targetIds) {
        uint8_t const target = static_cast<uint8_t>(id);
        if (std::find(list + SSCD_LIST_HEAD, list + SSCD_LIST_HEAD + count, target) != list + SSCD_LIST_HEAD + count)
            continue;
        // The list holds 65 logical drives: more are refused, not dropped, and nothing is written.
        if (count == SSCD_LIST_PLACES) {
            env::Trace::traceErrorFormat("%s - more than %u logical drives for the SSD cache", fl.name(),
                                         static_cast<unsigned>(SSCD_LIST_PLACES));
            return VK_ERR_INVALID_PARAM;
        }
        list[SSCD_LIST_HEAD + count++] = target;
    }
    putLe(list, count + SSCD_LIST_HEAD, 4);
    putLe(list + 4, count, 4);
    input = directCommand(QV_DCMD_LD_SSCD_SET_LDS, VK_DIR_TO_DEVICE, list, static_cast<uint32_t>(count + SSCD_LIST_HEAD));
    putLe(input.mbox, SSCD_ALL, 4);
    status = fireDCMDPassthru(ctrlId, input);
    facade::traceDirectStatus(facade::StatusColumn::SSD_CACHE_WRITE, fl.name(), status);
    return status;
}

uint32_t VexKitFacade::getCacheRailLDs(uint32_t ctrlId, std::list<int> targetIds) {
    env::FunctionLogger fl("VexKitFacade::getCacheRailLDs");
    uint8_t current[SSCD_LIST_SIZE] = {};
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_LD_SSCD_GET_LDS, VK_DIR_FROM_DEVICE, current, sizeof current);
    putLe(input.mbox, targetIds.empty() ? 0 : static_cast<uint32_t>(targetIds.front()), 4);
    uint32_t status = fireDCMDPassthru(ctrlId, input);
    if (status == 0) {
        uint8_t kept[SSCD_LIST_SIZE] = {};
        uint32_t const count = std::min<uint32_t>(getLe32(current + 4), SSCD_LIST_PLACES);
        uint32_t copied = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t const id = current[SSCD_LIST_HEAD + i];
            bool const removed = std::find(targetIds.begin(), targetIds.end(), id) != targetIds.end();
            if (!removed) kept[SSCD_LIST_HEAD + copied++] = id;
        }
        putLe(kept, copied + SSCD_LIST_HEAD, 4);
        putLe(kept + 4, copied, 4);
        input = directCommand(QV_DCMD_LD_SSCD_SET_LDS, VK_DIR_TO_DEVICE, kept, static_cast<uint32_t>(copied + SSCD_LIST_HEAD));
        putLe(input.mbox, SSCD_ALL, 4);
        status = fireDCMDPassthru(ctrlId, input);
        facade::traceDirectStatus(facade::StatusColumn::SSD_CACHE_WRITE, fl.name(), status);
    }
    if (status == 12)
        env::Trace::traceErrorFormat("%s targetId is invalid \n", fl.name());
    else if (status == 50)
        env::Trace::traceErrorFormat("%s LD is not a super-size cache LD\n", fl.name());
    else if (status != 0)
        env::Trace::traceErrorFormat("%s fireDCMDPassthru failed; rval = 0x%X\n", fl.name(), status);
    return status;
}

uint32_t VexKitFacade::locateEnclosure(uint32_t ctrlId, uint16_t enclDeviceId) {
    env::FunctionLogger fl("VexKitFacade::locateEnclosure");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_LOCATE, ctrlId);
    p.devRef.encl.enclDeviceId = enclDeviceId;
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::shutdownEnclosure(uint32_t ctrlId, uint16_t enclDeviceId) {
    env::FunctionLogger fl("VexKitFacade::shutdownEnclosure");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_ENCL_SHUTDOWN, ctrlId);
    p.devRef.encl.enclDeviceId = enclDeviceId;
    return fireVexkitCommand(p, fl.name());
}

// ---- suspend and resume ----

namespace {

// One suspend or resume command addressing a logical drive (`drive` false) or a drive: the
// reference word carries the id and its sequence number, mbox +4 the resume flag.
template <typename Facade>
uint32_t suspendResume(Facade& facade, char const* name, uint32_t ctrlId, uint32_t opcode, bool drive, uint8_t id,
                       std::string const& state, facade::StatusColumn column) {
    uint16_t sequence = 0;
    uint32_t status = drive ? facade.getPDSequenceNumber(ctrlId, id, sequence)
                            : facade.getLDSequenceNumber(ctrlId, id, sequence);
    if (status != 0) {
        env::Trace::traceErrorFormat(
            "%s - %s", name,
            failedReadText(drive ? "getPDSequenceNumber" : "GetLDSequenceNumber", status).c_str());
        return status;
    }
    _VK_DCMD_INPUT_T input = directCommand(opcode, 0, nullptr, 0);
    putLe(input.mbox, id, drive ? 2 : 1);
    putLe(input.mbox + 2, sequence, 2);
    input.mbox[4] = resumeFlag(state);
    status = facade.fireDCMDPassthru(ctrlId, input);
    facade::traceDirectStatus(column, name, status);
    return status;
}

}  // namespace

uint32_t VexKitFacade::suspendResumeCheckConsistency(uint32_t ctrlId, uint8_t targetId, std::string state) {
    env::FunctionLogger fl("VexKitFacade::suspendResumeCheckConsistency");
    return suspendResume(*this, fl.name(), ctrlId, QV_DCMD_LD_CC_SUSPEND_RESUME, false, targetId, state,
                         facade::StatusColumn::LD_OPERATION);
}

uint32_t VexKitFacade::suspendResumeBadBlockScan(uint32_t ctrlId, uint8_t, std::string state) {
    env::FunctionLogger fl("VexKitFacade::suspendResumeBadBlockScan");
    _VK_DCMD_INPUT_T input = directCommand(QV_DCMD_PR_SUSPEND_RESUME, 0, nullptr, 0);
    input.mbox[0] = resumeFlag(state);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    facade::traceDirectStatus(facade::StatusColumn::PATROL_READ, fl.name(), status);
    return status;
}

uint32_t VexKitFacade::suspendResumePdRebuild(uint32_t ctrlId, uint8_t deviceId, std::string state) {
    env::FunctionLogger fl("VexKitFacade::suspendResumePdRebuild");
    return suspendResume(*this, fl.name(), ctrlId, QV_DCMD_PD_REBUILD_SUSPEND_RESUME, true, deviceId, state,
                         facade::StatusColumn::DRIVE_OPERATION);
}

uint32_t VexKitFacade::suspendResumeLdReconstruction(uint32_t ctrlId, uint8_t targetId, std::string state) {
    env::FunctionLogger fl("VexKitFacade::suspendResumeLdReconstruction");
    return suspendResume(*this, fl.name(), ctrlId, QV_DCMD_LD_RECON_SUSPEND_RESUME, false, targetId, state,
                         facade::StatusColumn::DRIVE_OPERATION);
}

uint32_t VexKitFacade::suspendResumeCopyback(uint32_t ctrlId, uint8_t deviceId, std::string state) {
    env::FunctionLogger fl("VexKitFacade::suspendResumeCopyback");
    return suspendResume(*this, fl.name(), ctrlId, QV_DCMD_PD_COPYBACK_SUSPEND_RESUME, true, deviceId, state,
                         facade::StatusColumn::DRIVE_OPERATION);
}

uint32_t VexKitFacade::suspendResumeBackgroundInit(uint32_t ctrlId, uint8_t targetId, std::string state) {
    env::FunctionLogger fl("VexKitFacade::suspendResumeBackgroundInit");
    return suspendResume(*this, fl.name(), ctrlId, QV_DCMD_LD_CC_SUSPEND_RESUME, false, targetId, state,
                         facade::StatusColumn::LD_OPERATION);
}

// ---- event log ----

uint32_t VexKitFacade::clearEvents(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::clearEvents");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_EVENT_CLEAR, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacade::getEventCount(uint32_t ctrlId, uint32_t& count, _QV_EVT_LOG_INFO& info) {
    env::FunctionLogger fl("VexKitFacade::getEventCount");
    std::memset(&info, 0, sizeof info);
    uint32_t const status = getEventSequenceInfo(ctrlId, info);
    // A failed read holds no sequence numbers: it counts no event, rather than the 1 that the
    // zeroed record's difference would claim.
    count = status == 0 ? info.newestSeqNum - info.oldestSeqNum + 1 : 0;
    env::Trace::traceDebugFormat("%s: ctrlId = %u, count = %u", fl.name(), ctrlId, count);
    return status;
}

uint32_t VexKitFacade::getEventDetails(uint32_t ctrlId, uint32_t first, _QV_EVT_LIST* list) {
    env::FunctionLogger fl("VexKitFacade::getEventDetails");
    if (list == nullptr) return 1;
    // The list holds the 8-byte head and as many 256-byte records as its count asks for; a count
    // of 0 sends the head alone.
    uint64_t const size = QV_EVT_LIST_HEADER_SIZE + uint64_t(256) * list->count;
    if (size > UINT32_MAX) {
        env::Trace::traceErrorFormat("%s - %u events do not fit one list", fl.name(), list->count);
        return VK_ERR_INVALID_PARAM;
    }
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_EVENT_GET_DETAILS, ctrlId, list, static_cast<uint32_t>(size), false);
    p.devRef.event.eventSeqNum = first;
    // The log is read whole: every class and every locale pass the filter word.
    p.cmdParam = qvEvtClassLocale(INT8_MIN, static_cast<uint16_t>(QV_EVT_LOCALE_ALL));
    return fireVexkitCommand(p, fl.name());
}

// ---- shared command shapes ----

namespace facade {

// Fires a drive command that names the drive by id and current sequence number. A failed
// sequence read is answered as it is and nothing is sent; it is traced when `traceFailure`.
uint32_t fireWithPDSequence(VexKitFacade& facade, char const* name, bool traceFailure, uint32_t ctrlId,
                            uint16_t deviceId, _VK_LIB_CMD_PARAM_T& p) {
    uint16_t sequence = 0;
    uint32_t const status = facade.getPDSequenceNumber(ctrlId, deviceId, sequence);
    if (status != 0) {
        if (traceFailure)
            env::Trace::traceErrorFormat("%s - %s", name, failedReadText("GetPDSequenceNumber", status).c_str());
        return status;
    }
    p.devRef.pd.pdDeviceId = deviceId;
    p.devRef.pd.pdSeqNum = sequence;
    return facade.fireVexkitCommand(p, name);
}

// The same for a logical-drive command, by target id.
uint32_t fireWithLDSequence(VexKitFacade& facade, char const* name, bool traceFailure, uint32_t ctrlId,
                            uint8_t targetId, _VK_LIB_CMD_PARAM_T& p) {
    uint16_t sequence = 0;
    uint32_t const status = facade.getLDSequenceNumber(ctrlId, targetId, sequence);
    if (status != 0) {
        if (traceFailure)
            env::Trace::traceErrorFormat("%s - %s", name, failedReadText("GetLDSequenceNumber", status).c_str());
        return status;
    }
    p.devRef.ld.ldSeqNum = sequence;
    p.devRef.ld.ldTargetId = targetId;
    return facade.fireVexkitCommand(p, name);
}


// ---- status texts of the direct firmware commands ----

namespace {

// One status with its trace text per column (LD, DRIVE, PATROL, SSD_WRITE, GUID, LD_SMART, NVDRAM,
// ENCLOSURE_LIST); null: the general text.
struct StatusTexts {
    uint32_t status;
    char const* texts[8];
};
constexpr StatusTexts DIRECT_STATUS_TEXTS[] = {
    {1, {nullptr, nullptr, nullptr, nullptr, nullptr, "%s invalid command\n", "%s invalid command\n"}},
    {3,
     {"%s Parameters are not valid\n", "%s Parameters are not valid \n", "%s Parameters are not valid\n",
      "%s targetId list is not valid\n", "%s targetId list is not valid\n", nullptr, nullptr,
      "%s Input parameters are incorrect\n"}},
    {4,
     {nullptr, "%s sequence number is out of sync \n", nullptr, "%s sequence number is out of sync\n", nullptr, nullptr,
      nullptr}},
    {12,
     {"%s targetId is invalid \n", "%s deviceId is invalid \n", nullptr, "%s targetId is invalid \n",
      "%s targetId is invalid \n", "%s targetId is invalid \n", nullptr}},
    {29, {nullptr, nullptr, "%s CE/RLM is going on in the controller \n", nullptr, nullptr, nullptr, nullptr}},
    {32, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "%s Memory not available \n"}},
    {39, {nullptr, nullptr, "%s Patrol mode is disabled \n", nullptr, nullptr, nullptr, nullptr}},
    {47, {"%s LD is reserved by peer \n", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {50,
     {"%s LD state is not correct for this operation \n", "%s device is in wrong state \n",
      "%s Patrol Read is already active (for resume) and Patrol Read is not running (for suspend) \n",
      "%s LD is not a super-size cache LD\n", "%s LD is not a super-size cache LD\n", nullptr, nullptr}},
    {VK_ERR_INVALID_CTRL,
     {"%s Invalid controller\n", "%s Invalid controller\n", "%s Invalid controller\n", nullptr, nullptr, nullptr,
      nullptr}},
};

}  // namespace

void traceDirectStatus(StatusColumn column, char const* loggerName, uint32_t status) {
    if (status == 0) return;
    for (StatusTexts const& row : DIRECT_STATUS_TEXTS) {
        char const* text = row.status == status ? row.texts[static_cast<int>(column)] : nullptr;
        if (text != nullptr) {
            env::Trace::traceErrorFormat(text, loggerName);
            return;
        }
    }
    env::Trace::traceErrorFormat("%s fireDCMDPassthru failed; rval = 0x%X\n", loggerName, status);
}

}  // namespace facade

}  // namespace vxk::adap
