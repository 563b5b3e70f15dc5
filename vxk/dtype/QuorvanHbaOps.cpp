// Controller-line operations of the controller object: alarm, erase, patrol read, consistency
// check, battery, self check, TTY log, pinned cache, firmware image type and firmware time.

#include <cstring>
#include <string>

#include "cardlib/records/LibCommands.h"
#include "cardlib/records/VkPacket.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/QuorvanHba.h"

namespace vxk::dtype {

namespace {

constexpr int IMAGE_TYPE_CONTROLLER = 4;
constexpr uint32_t INVALID_ALARM_ACTION = 1;

// Alarm action -> controller command.
struct AlarmRow {
    InternalController::AlarmAction action;
    VkCtrlCmd command;
};
constexpr AlarmRow ALARM_COMMANDS[] = {
    {InternalController::ALARM_ENABLE, VK_CTRL_ENABLE_ALARM},
    {InternalController::ALARM_DISABLE, VK_CTRL_DISABLE_ALARM},
    {InternalController::ALARM_SILENCE, VK_CTRL_SILENCE_ALARM},
};

// Erase types: 1 and 2 erase a logical drive by full initialisation, 3 a drive by formatting.
constexpr unsigned ERASE_LD_FULL_INIT_A = 1;
constexpr unsigned ERASE_LD_FULL_INIT_B = 2;
constexpr unsigned ERASE_PD_FORMAT = 3;

// Firmware patrol-read mode byte (0 automatic, 1 manual, 2 disabled) -> the interface's mode
// (0 manual, 1 automatic, 2 disabled); anything else reads as manual.
uint32_t patrolModeOf(uint8_t firmwareMode) {
    switch (firmwareMode) {
    case 0: return 1;
    case 2: return 2;
    default: return 0;
    }
}

// Battery learn job states the battery learn job provider requests (job states of the vendor
// range, not card statuses) -> firmware learn mode.
constexpr long long LEARN_STATE_MANUAL = 0x8000;
constexpr long long LEARN_STATE_WARN_ONLY = 0x8001;
uint8_t learnModeOf(long long state) {
    switch (state) {
    case LEARN_STATE_MANUAL: return 1;
    case LEARN_STATE_WARN_ONLY: return 2;
    default: return 0;  // scheduled (0x8002), 0 and anything else
    }
}

// Byte 50 of the logical drive information: 1 when the blocked access came from pinned cache.
constexpr size_t LD_INFO_PINNED_BLOCK = 50;
constexpr uint8_t ACCESS_BLOCKED = 3;

}  // namespace

int QuorvanHba::getImageType(uint32_t, uint8_t*&) { return IMAGE_TYPE_CONTROLLER; }

uint32_t QuorvanHba::initiateAlarmAction(AlarmAction action) {
    env::FunctionLogger fl("QuorvanHba::initiateAlarmAction");
    for (AlarmRow const& row : ALARM_COMMANDS) {
        if (row.action != action) continue;
        return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
            _VK_LIB_CMD_PARAM_T packet;
            std::memset(&packet, 0, sizeof packet);
            packet.cmdType = vkCommandClass(row.command);
            packet.cmd = row.command;
            packet.ctrlId = id;
            return adap::VexKitFacade::fireVexkitCommand(facade.getProcessLibCommandFunc(), packet, fl.name());
        });
    }
    env::Trace::traceErrorFormat("%s - invalid argument.", fl.name());
    return INVALID_ALARM_ACTION;
}

uint32_t QuorvanHba::erase(int target, unsigned int eraseType, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHBA::erase");
    if (eraseType == ERASE_LD_FULL_INIT_A || eraseType == ERASE_LD_FULL_INIT_B) {
        return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
            return facade.startInitialization(id, static_cast<uint8_t>(target), true, jobId);
        });
    }
    if (eraseType == ERASE_PD_FORMAT) return initiateDriveAction(static_cast<uint16_t>(target), DRIVE_FORMAT, jobId);
    // Nothing was erased: answering 0 here would tell the caller the data is gone.
    env::Trace::traceErrorFormat("%s - unknown erase type %u", fl.name(), eraseType);
    return STATUS_REFUSED;
}

uint32_t QuorvanHba::initiatePatrolReadAction(PatrolReadAction action, bool flag, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHba::initiatePatrolReadAction");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.performPatrolReadOperation(id, action, flag, jobId);
    });
}

uint32_t QuorvanHba::SetPatrolReadOpMode(int mode) {
    env::FunctionLogger fl("QuorvanHba::SetPatrolReadOpMode");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.performPatrolReadOpMode(id, mode);
    });
}

uint32_t QuorvanHba::GetPatrolReadOpMode() {
    int mode = 0;
    uint32_t const status = GetPatrolReadOpMode(mode);
    return status != 0 ? status : static_cast<uint32_t>(mode);
}

uint32_t QuorvanHba::GetPatrolReadOpMode(int& mode) {
    env::FunctionLogger fl("QuorvanHba::GetPatrolReadOpMode");
    _QV_PR_PROPERTIES properties;
    std::memset(&properties, 0, sizeof properties);
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getPatrolReadProperties(id, properties);
    });
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - getPatrolReadProperties failed with %u", fl.name(), status);
        return status;
    }
    mode = static_cast<int>(patrolModeOf(properties.opMode));
    return 0;
}

uint32_t QuorvanHba::getPatrolReadStatusInfo(_QV_PR_STATUS& status) {
    env::FunctionLogger fl("QuorvanHba::getPatrolReadStatusInfo");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getPatrolReadStatusInfo(id, status);
    });
}

uint32_t QuorvanHba::checkConsistency(int targetId, std::string& jobId, std::string poolOid) {
    env::FunctionLogger fl("QuorvanHba::checkConsistency");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.startCheckConsistency(id, static_cast<uint8_t>(targetId), jobId, poolOid);
    });
}

uint32_t QuorvanHba::checkVolumeConsistency(int targetId, std::string& jobId, std::string poolOid) {
    return checkConsistency(targetId, jobId, poolOid);
}

uint32_t QuorvanHba::startBatteryLearning() {
    env::FunctionLogger fl("QuorvanHba::startBatteryLearning");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.startBBULearning(id); });
}

uint32_t QuorvanHba::startBatterySleep() {
    env::FunctionLogger fl("QuorvanHba::startBatterySleep");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.startBBUSleep(id); });
}

uint32_t QuorvanHba::setBatteryProperties(int property, fwk::dtype::ValueAttribute* value) {
    env::FunctionLogger fl("QuorvanHba::setBatteryProperties");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        _QV_BBU_PROPERTIES properties;
        std::memset(&properties, 0, sizeof properties);
        uint32_t const status = facade.getBBUProperties(id, properties);
        if (status != 0) return status;
        long long const v = value == nullptr ? 0 : value->getIntValue();
        switch (property) {
        case 0: properties.autoLearnPeriod = static_cast<uint32_t>(v); break;
        case 1: properties.nextLearnPeriod = static_cast<uint32_t>(v); break;
        case 2: properties.learnDelayInterval = static_cast<uint8_t>(v & 0xFF); break;
        case 3: properties.autoLearnMode = learnModeOf(v); break;
        default: return STATUS_INVALID_ARGUMENT;
        }
        return facade.setBBUProperties(id, properties);
    });
}

uint32_t QuorvanHba::runSelfCheckTest(std::string testDuration, std::string& jobId) {
    env::FunctionLogger fl("QuorvanHba::runSelfCheckTest");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.runSelfCheckTest(id, testDuration, jobId);
    });
}

uint32_t QuorvanHba::getTTYLog(std::string& log) {
    env::FunctionLogger fl("QuorvanHba::getTTYLog");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getTTYLog(id, log);
    });
}

uint32_t QuorvanHba::clearTTYLog() {
    env::FunctionLogger fl("QuorvanHba::clearTTYLog");
    return ctrl::withFacade(*this, fl.name(),
                            [&](adap::VexKitFacade& facade, uint32_t id) { return facade.clearTTYLog(id); });
}

uint32_t QuorvanHba::clearPinnedCache(uint32_t mode, uint32_t targetId) {
    env::FunctionLogger fl("QuorvanHba::clearPinnedCache");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) -> uint32_t {
        _QV_LD_INFO info{};
        if (facade.getVirtualDiskInfo(id, static_cast<uint8_t>(targetId), info) == 0 &&
            info.ldConfig.properties.accessPolicy == ACCESS_BLOCKED &&
            reinterpret_cast<uint8_t const*>(&info)[LD_INFO_PINNED_BLOCK] == 1) {
            uint32_t const status = facade.clearCurrentAccessPolicy(id, targetId);
            if (status == 0)
                env::Trace::traceVerboseFormat("%s - cleared blocked access. set default access status on ld %d",
                                               fl.name(), static_cast<int>(targetId));
            else
                env::Trace::traceVerboseFormat("%s - error while clearing blocked access on .%d", fl.name(),
                                               static_cast<int>(targetId));
            return status;
        }
        return facade.clearPinnedCache(id, mode, targetId);
    });
}

uint32_t QuorvanHba::getFirmwareTimeSeconds(uint32_t& seconds) {
    env::FunctionLogger fl("QuorvanHba::getFirmwareTimeSeconds");
    uint32_t local = 0;
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getFirmwareTimeSeconds(id, local);
    });
    seconds = local;
    return status;
}

}  // namespace vxk::dtype
