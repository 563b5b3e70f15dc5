// Copyback of the simulated firmware: one drive's data copied onto another, which then takes the
// first one's place. The copyback runs in steps as the destination's progress is read (as a
// rebuild does) and reports in the rebuild's progress pair with its own bit; its start, abort and
// end are logged with the drive pair as the firmware logs them, and every drive state it changes
// with a state change.
#include <algorithm>

#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

// The pair event: destination first, then the source (the destination again when none is known),
// and a drive state.
void logPairEvent(Controller& c, uint16_t code, int8_t cls, uint16_t destination, uint16_t source, uint32_t state,
                  const std::string& text) {
    logEvent(c, code, LOCALE_PD, cls, text);
    Event& e = c.events.back();
    e.argType = ARGS_PD_PAIR;
    qvSetLe16(e.args, 0, destination);
    const uint16_t second = source == NO_DEVICE ? destination : source;
    qvSetLe16(e.args, 4, second);
    if (const Drive* d = findDrive(c, second)) {
        e.args[6] = enclosureIndexOf(*d);
        e.args[7] = d->slot;
    }
    qvSetLe32(e.args, 8, state);
}

Spare* spareOf(Controller& c, uint16_t deviceId) {
    for (Spare& s : c.spares)
        if (s.deviceId == deviceId) return &s;
    return nullptr;
}

std::string pairText(uint16_t destination, uint16_t source) {
    const uint16_t from = source == NO_DEVICE ? destination : source;
    return "PD " + std::to_string(destination) + " from PD " + std::to_string(from);
}

}  // namespace

uint8_t startCopyback(Controller& c, uint16_t destination, uint16_t source) {
    Drive* to = findDrive(c, destination);
    Drive* from = findDrive(c, source);
    if (to == nullptr || from == nullptr) return FW_DEVICE_NOT_FOUND;
    if (destination == source || arrayOfDrive(c, destination) != nullptr) return FW_INVALID_PARAMETER;
    if (to->fwState != QV_PD_STATE_UNCONFIGURED_GOOD && to->fwState != QV_PD_STATE_HOT_SPARE)
        return FW_INVALID_PARAMETER;
    const Array* array = arrayOfDrive(c, source);
    const bool sourceServes = (array != nullptr && from->fwState == QV_PD_STATE_ONLINE) ||
                              (array == nullptr && from->fwState == QV_PD_STATE_HOT_SPARE);
    if (!sourceServes) return FW_INVALID_PARAMETER;
    if (array != nullptr && to->coercedBlocks < arrayUsable(c, *array)) return FW_INVALID_PARAMETER;
    CmdState& s = cmdState(c);
    for (const auto& [device, ops] : s.pdOps)  // one copyback at a time out of a drive
        if (ops.copyback.active && ops.copybackSource == source) return FW_INVALID_PARAMETER;
    if (array != nullptr) s.arrayUsable[array->ref] = arrayUsable(c, *array);  // the array keeps its size
    // A hot spare taken as destination stops being one.
    if (to->fwState == QV_PD_STATE_HOT_SPARE) {
        const Spare* spare = spareOf(c, destination);
        const bool dedicated = spare != nullptr && !spare->arrays.empty();
        c.spares.erase(std::remove_if(c.spares.begin(), c.spares.end(),
                                      [destination](const Spare& sp) { return sp.deviceId == destination; }),
                       c.spares.end());
        logPdEvent(c, dedicated ? evt::SPARE_DEDICATED_DISABLED : evt::SPARE_GLOBAL_DISABLED, destination, CLASS_INFO,
                   std::string(dedicated ? "Dedicated" : "Global") + " Hot Spare disabled on PD " +
                       std::to_string(destination));
    }
    PdOps& ops = s.pdOps[destination];
    ops.copyback = OpProgress{true, 0, 0};
    ops.copybackSource = source;
    changePdState(c, *to, QV_PD_STATE_COPYBACK);
    logPairEvent(c, evt::COPYBACK_START, CLASS_INFO, destination, source, QV_PD_STATE_COPYBACK,
                 "Copyback started on " + pairText(destination, source));
    return FW_OK;
}

void finishCopyback(Controller& c, uint16_t destination) {
    PdOps& ops = cmdState(c).pdOps[destination];
    const uint16_t source = ops.copybackSource;
    ops.copyback = OpProgress{};
    ops.copybackSource = NO_DEVICE;
    Drive* to = findDrive(c, destination);
    if (to == nullptr) return;
    Drive* from = source == NO_DEVICE ? nullptr : findDrive(c, source);
    uint16_t finalState = QV_PD_STATE_ONLINE;
    if (arrayOfDrive(c, destination) != nullptr) {
        // The topology's copyback: the destination stands in its array already, and its source
        // (a spare that had stood in for it) stays what it is.
        from = nullptr;
    } else if (Array* array = from == nullptr ? nullptr : arrayOfDrive(c, source)) {
        std::replace(array->drives.begin(), array->drives.end(), source, destination);
    } else if (Spare* spare = from == nullptr ? nullptr : spareOf(c, source)) {
        spare->deviceId = destination;  // the destination serves as the spare did
        finalState = QV_PD_STATE_HOT_SPARE;
    } else {
        finalState = QV_PD_STATE_UNCONFIGURED_GOOD;  // the source is gone: nothing to take over
    }
    changePdState(c, *to, finalState);
    if (from != nullptr) changePdState(c, *from, QV_PD_STATE_UNCONFIGURED_GOOD);
    // The end names the state its device (the source, or the destination when none is known) is
    // left in.
    const Drive* second = source == NO_DEVICE ? nullptr : findDrive(c, source);
    logPairEvent(c, evt::COPYBACK_DONE, CLASS_INFO, destination, source,
                 second != nullptr ? second->fwState : finalState,
                 "Copyback complete on " + pairText(destination, source));
}

uint8_t abortCopyback(Controller& c, uint16_t deviceId) {
    Drive* d = findDrive(c, deviceId);
    if (d == nullptr) return FW_DEVICE_NOT_FOUND;
    PdOps& ops = cmdState(c).pdOps[deviceId];
    if (!ops.copyback.active) return FW_OK;
    const uint16_t source = ops.copybackSource;
    ops.copyback = OpProgress{};
    ops.copybackSource = NO_DEVICE;
    // A destination that already stands in an array (the topology's copyback) holds part of the
    // data only: it goes offline there. Any other goes back to unconfigured good.
    const uint16_t to = arrayOfDrive(c, deviceId) != nullptr ? QV_PD_STATE_OFFLINE : QV_PD_STATE_UNCONFIGURED_GOOD;
    changePdState(c, *d, to);
    logPairEvent(c, evt::COPYBACK_ABORT_BY_USER, CLASS_WARNING, deviceId, source, to,
                 "Copyback aborted by user on " + pairText(deviceId, source));
    return FW_OK;
}

}  // namespace drovsim
