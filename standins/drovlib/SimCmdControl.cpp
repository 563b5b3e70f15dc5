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

int DrovSimCmdSetSelfTestPolls(uint32_t ctrlId, uint32_t polls) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).selfTestPolls = polls;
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
}
