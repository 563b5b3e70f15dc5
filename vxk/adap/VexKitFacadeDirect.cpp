// Direct firmware commands for requests the storage library has no command of its own for: the
// GUID of a logical drive, aborting a background initialisation, spinning drives up, sharing a
// logical drive with the peer controller, and the SMART and NVDRAM reads.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "cardlib/records/Endian.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkStatus.h"
#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"

namespace vxk::adap {

using __QVK_VELTOLIB__::VK_ERR_INVALID_CMD;

namespace {

// GUID list of the logical drives: u32 count at 4, then up to 64 entries of 32 bytes (target id
// at 0, the GUID's 24 bytes from 4). Firmware layout: must not change.
constexpr size_t GUID_LIST_SIZE = 2056;
constexpr size_t GUID_LIST_HEAD = 8;
constexpr size_t GUID_ENTRY_SIZE = 32;
constexpr size_t GUID_ENTRIES = (GUID_LIST_SIZE - GUID_LIST_HEAD) / GUID_ENTRY_SIZE;
constexpr size_t GUID_OFFSET = 4;
constexpr size_t GUID_BYTES = 24;
constexpr uint8_t GUID_UNUSED_BYTE = 0xFF;

// Drive power state list: u32 count + 10 at 0, u32 count at 4 (the firmware writes back how
// many drives it handled), two zero bytes, u16 device ids from 10. Firmware layout.
constexpr size_t POWER_LIST_SIZE = 140;
constexpr size_t POWER_LIST_HEAD = 10;
constexpr size_t POWER_LIST_PLACES = (POWER_LIST_SIZE - POWER_LIST_HEAD) / 2;
constexpr uint32_t SPIN_UP_PARTIAL = 1;
// Statuses after which another attempt cannot help.
constexpr uint32_t SPIN_UP_FINAL_STATUSES[] = {1, 3, 12, 50, 86};

// Byte 25 of the logical drive's properties, bit 2: shared with the peer controller.
constexpr size_t LD_PROPERTY_HA_BYTE = 25;
constexpr uint8_t LD_PROPERTY_HA_SHARED = 0x04;

}  // namespace

uint32_t VexKitFacade::getLDGUIDList(uint32_t ctrlId, uint8_t targetId, std::string& guid) {
    env::FunctionLogger fl("VexKitFacade::getLDGUIDList");
    uint8_t list[GUID_LIST_SIZE] = {};
    _VK_DCMD_INPUT_T input = facade::directCommand(QV_DCMD_LD_GUID_LIST, VK_DIR_FROM_DEVICE, list, sizeof list);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status != 0) {
        facade::traceDirectStatus(facade::StatusColumn::GUID_LIST, fl.name(), status);
        return status;
    }
    // The firmware's count is bounded by the entries the list holds.
    uint32_t const count = std::min<uint32_t>(qvLe32(list + 4), GUID_ENTRIES);
    for (uint32_t i = 0; i < count; ++i) {
        env::Trace::traceDebugFormat("%s GUID List.count : %d", fl.name(), static_cast<int>(count));
        uint8_t const* entry = list + GUID_LIST_HEAD + i * GUID_ENTRY_SIZE;
        if (entry[0] != targetId) continue;
        for (size_t b = 0; b < GUID_BYTES; ++b) {
            uint8_t const value = entry[GUID_OFFSET + b];
            if (value == GUID_UNUSED_BYTE) continue;
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", value);
            guid += digits;
        }
        env::Trace::traceDebugFormat("%s guidId : %s", fl.name(), guid.c_str());
        break;
    }
    return 0;
}

uint32_t VexKitFacade::abortBackgroundInitialization(uint32_t ctrlId, uint32_t targetId) {
    env::FunctionLogger fl("VexKitFacade::abortBackgroundInitialization");
    _VK_DCMD_INPUT_T input = facade::directCommand(QV_DCMD_LD_CC_STOP);
    facade::putLe(input.mbox, targetId, 4);
    return fireDCMDPassthru(ctrlId, input);
}

uint32_t VexKitFacade::spinUpDrives(_QV_PD_POWER_STATE state, std::list<int> deviceIds, uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacade::spinUpDrives");
    if (state != QV_PD_POWER_STATE_ACTIVE) {
        env::Trace::traceDebugFormat("%s: invalid state.", fl.name());
        return VK_ERR_INVALID_CMD;
    }
    if (deviceIds.empty()) {
        env::Trace::traceDebugFormat("%s: No devices in the lsit.", fl.name());
        return VK_ERR_INVALID_CMD;
    }
    // The request has room for 65 drives; more would be written past its end.
    if (deviceIds.size() > POWER_LIST_PLACES) {
        env::Trace::traceErrorFormat("%s: %u devices exceed the request's %u places.", fl.name(),
                                     static_cast<unsigned>(deviceIds.size()), static_cast<unsigned>(POWER_LIST_PLACES));
        return VK_ERR_INVALID_CMD;
    }
    auto const n = static_cast<uint32_t>(deviceIds.size());
    unsigned long long const waitMs = waitTimes().spinUpWaitMs;
    uint32_t status = 0;
    for (uint32_t attempt = 0;; ++attempt) {
        uint8_t list[POWER_LIST_SIZE] = {};
        facade::putLe(list, n + POWER_LIST_HEAD, 4);
        facade::putLe(list + 4, n, 4);
        size_t place = 0;
        for (int id : deviceIds) facade::putLe(list + POWER_LIST_HEAD + 2 * place++, static_cast<uint32_t>(id), 2);
        _VK_DCMD_INPUT_T input =
            facade::directCommand(QV_DCMD_PD_POWER_STATE, VK_DIR_TO_DEVICE | VK_DIR_FROM_DEVICE, list, sizeof list);
        input.mbox[0] = state;
        status = fireDCMDPassthru(ctrlId, input);
        for (uint32_t final : SPIN_UP_FINAL_STATUSES)
            if (status == final) return status;
        uint32_t const handled = qvLe32(list + 4);
        if (attempt != 0 && status == 0 && handled != n) {
            env::Trace::traceDebugFormat("%s: Powerstate transition partially complete.", fl.name());
            return SPIN_UP_PARTIAL;
        }
        bool const done = (status == 0 && handled == n) || attempt > n + 2;
        env::System::sleep(waitMs);
        if (done) break;
    }
    if (status == 0) {
        env::Trace::traceDebugFormat("PDs successfully transitioned ");
        for (int id : deviceIds) env::Trace::traceDebugFormat("Device ID : %d mc,", id);
        return 0;
    }
    std::fputs("\nFW still trying to spinup", stdout);
    return status;
}

uint32_t VexKitFacade::ShareHAVD(uint32_t ctrlId, bool share, uint8_t targetId) {
    env::FunctionLogger fl("VexKitFacade::ShareHAVD");
    _QV_LD_PROPERTIES properties;
    std::memset(&properties, 0, sizeof properties);
    _VK_DCMD_INPUT_T input =
        facade::directCommand(QV_DCMD_LD_GET_PROPERTIES, VK_DIR_FROM_DEVICE, &properties, sizeof properties);
    input.mbox[0] = targetId;
    uint32_t status = fireDCMDPassthru(ctrlId, input);
    if (status != 0) {
        facade::traceDirectStatus(facade::StatusColumn::LD_OPERATION, fl.name(), status);
        return status;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(&properties);
    bytes[LD_PROPERTY_HA_BYTE] = static_cast<uint8_t>((bytes[LD_PROPERTY_HA_BYTE] & ~LD_PROPERTY_HA_SHARED) |
                                                      (share ? LD_PROPERTY_HA_SHARED : 0));
    uint16_t sequence = 0;
    status = getLDSequenceNumber(ctrlId, targetId, sequence);
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - %s", fl.name(), facade::failedReadText("GetLDSequenceNumber", status).c_str());
        return status;
    }
    input = facade::directCommand(QV_DCMD_LD_SET_PROPERTIES, VK_DIR_TO_DEVICE, &properties, sizeof properties);
    input.mbox[0] = targetId;
    facade::putLe(input.mbox + 2, sequence, 2);
    status = fireDCMDPassthru(ctrlId, input);
    if (status == 0)
        env::Trace::traceDebugFormat(" QV_DCMD_LD_SET_PROPERTIES is success");
    else
        facade::traceDirectStatus(facade::StatusColumn::LD_OPERATION, fl.name(), status);
    return status;
}

uint32_t VexKitFacade::getLDSmartInfo(uint32_t ctrlId, uint32_t targetId, _QV_LD_SMART_INFO& info) {
    env::FunctionLogger fl("VexKitFacade::getLDSmartInfo");
    std::memset(&info, 0, sizeof info);
    _VK_DCMD_INPUT_T input = facade::directCommand(QV_DCMD_LD_GET_SMART, VK_DIR_FROM_DEVICE, &info, sizeof info);
    input.mbox[0] = static_cast<uint8_t>(targetId);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status == 0)
        env::Trace::traceDebugFormat("%s LD isNonRotationalMediaType : %d, hostWrittenInGB : %llu", fl.name(),
                                     static_cast<int>(info.isNonRotationalMediaType),
                                     static_cast<unsigned long long>(info.hostWrittenInGB));
    else
        facade::traceDirectStatus(facade::StatusColumn::LD_SMART, fl.name(), status);
    return status;
}

uint32_t VexKitFacade::getNvdramProperties(uint32_t ctrlId, _QV_NVDRAM_PROPERTIES& properties) {
    env::FunctionLogger fl("VexKitFacade::getNvdramProperties");
    std::memset(&properties, 0, sizeof properties);
    _VK_DCMD_INPUT_T input =
        facade::directCommand(QV_DCMD_CTRL_NVDRAM_PROP, VK_DIR_FROM_DEVICE, &properties, sizeof properties);
    uint32_t const status = fireDCMDPassthru(ctrlId, input);
    if (status == 0)
        env::Trace::traceDebugFormat(
            "%s maxConfigureableSizeInMB : %d, minConfigureableSizeInMB : %d                                       "
            "currentConfiguredTotalSizeinMB : %d, currentProgrammableIOSizeInMB : %d",
            fl.name(), static_cast<int>(properties.maxConfigureableSizeInMB),
            static_cast<int>(properties.minConfigureableSizeInMB),
            static_cast<int>(properties.currentConfiguredTotalSizeinMB),
            static_cast<int>(properties.currentProgrammableIOSizeInMB));
    else
        facade::traceDirectStatus(facade::StatusColumn::NVDRAM, fl.name(), status);
    return status;
}

}  // namespace vxk::adap
