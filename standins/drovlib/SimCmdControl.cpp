#include "standins/drovlib/SimCmdControl.h"

#include <mutex>

#include "standins/drovlib/SimCmdState.h"

using drovsim::Controller;
using drovsim::Model;

namespace {

const drovsim::Enclosure* findEnclosure(const Controller& c, uint16_t id) {
    for (const drovsim::Enclosure& e : c.enclosures)
        if (e.deviceId == id) return &e;
    return nullptr;
}

}  // namespace

extern "C" {

int DrovSimCmdSetFwAllowedOps(uint32_t ctrlId, int on) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).fwAllowedOps = on != 0;
    return 0;
}

int DrovSimCmdLastFlash(uint32_t ctrlId, uint32_t* size, uint32_t* sum, uint32_t* count) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    const drovsim::CmdState& s = drovsim::cmdState(*c);
    if (size != nullptr) *size = s.lastFlashSize;
    if (sum != nullptr) *sum = s.lastFlashSum;
    if (count != nullptr) *count = s.flashCount;
    return 0;
}

int DrovSimCmdGetThresholds(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t sensor, uint8_t out[4]) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    const drovsim::Enclosure* e = c != nullptr ? findEnclosure(*c, enclDeviceId) : nullptr;
    if (e == nullptr || sensor >= e->tempSensors.size()) return -1;
    const drovsim::Thresholds& t = drovsim::enclState(*c, *e).thresholds[sensor];
    out[0] = t.highCritical;
    out[1] = t.highWarning;
    out[2] = t.lowWarning;
    out[3] = t.lowCritical;
    return 0;
}

int DrovSimCmdPowerSupplyOff(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t index) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    const drovsim::Enclosure* e = c != nullptr ? findEnclosure(*c, enclDeviceId) : nullptr;
    if (e == nullptr || index >= e->powerSupplies.size()) return -1;
    return drovsim::enclState(*c, *e).psOff[index] ? 1 : 0;
}

int DrovSimCmdEnclosureLocated(uint32_t ctrlId, uint16_t enclDeviceId) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    const drovsim::Enclosure* e = c != nullptr ? findEnclosure(*c, enclDeviceId) : nullptr;
    if (e == nullptr) return -1;
    return drovsim::enclState(*c, *e).located ? 1 : 0;
}

int DrovSimCmdSetTtyLog(uint32_t ctrlId, const uint8_t* bytes, uint32_t size, uint32_t chunk) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr || (bytes == nullptr && size != 0)) return -1;
    drovsim::CmdState& s = drovsim::cmdState(*c);
    s.ttyLog.assign(bytes, bytes + size);
    s.ttyChunk = chunk == 0 ? 32760 : chunk;
    return 0;
}

int DrovSimCmdSetPinnedCache(uint32_t ctrlId, uint64_t pinned) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).pinnedCache = pinned;
    return 0;
}

int DrovSimCmdSetForeignConfigs(uint32_t ctrlId, uint32_t count) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).foreign.assign(count, drovsim::ForeignConfig{});
    return 0;
}

int DrovSimCmdMaintState(uint32_t ctrlId, DrovSimMaintState* out) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr || out == nullptr) return -1;
    drovsim::CmdState& s = drovsim::cmdState(*c);
    *out = DrovSimMaintState{};
    out->pinnedCache = s.pinnedCache;
    for (int i = 0; i < 8; ++i) {
        auto it = s.linkSpeeds.find(static_cast<uint8_t>(i));
        out->linkSpeed[i] = it == s.linkSpeeds.end() ? -1 : it->second;
    }
    out->flushes = s.flushes;
    out->foreignConfigs = static_cast<uint32_t>(s.foreign.size());
    for (auto const& e : s.accessPolicyCleared) out->clearedByTarget[e.first] |= e.second ? 1 : 0;
    for (auto const& e : s.badBlocksCleared) out->clearedByTarget[e.first] |= e.second ? 2 : 0;
    for (auto const& e : s.piDisabled) out->clearedByTarget[e.first] |= e.second ? 4 : 0;
    return 0;
}

int DrovSimCmdSetSelfTest(uint32_t ctrlId, uint16_t deviceId, uint32_t polls, int fails) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr || drovsim::findDrive(*c, deviceId) == nullptr) return -1;
    drovsim::cmdState(*c).selfTestSetup[deviceId] = drovsim::CmdState::SelfTest{polls, fails != 0};
    return 0;
}
}
