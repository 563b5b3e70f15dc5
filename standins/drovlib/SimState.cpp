// The state file of the simulated card: what the firmware's commands change, kept between the
// processes that load one topology, so that what one process configured the next one finds. The
// file is JSON, one object per controller in topology order:
//   drives          [device id, state, sequence number] of every drive present (a drive of the
//                   topology missing here was pulled)
//   arrays, logicalDrives, spares
//                   the configuration, every field the commands change
//   props, imagePending, nextEventSeq, events
//                   controller properties (hex of the 64-byte record), a flashed image waiting,
//                   the event log (its newest 1024 events)
//   ldOps, pdOps, ldProps, arrayUsable, patrolRead, bbuProps, bootEventSeq, clearEventSeq
//                   the command families' state: running operations with their progress (a fast
//                   initialisation with its start on the controller's clock), stored
//                   logical-drive properties, array sizes, patrol read, battery properties
// What the topology describes (drives' kinds and sizes, enclosures, the battery) comes from the
// topology, and what only tests set (faults, foreign configurations, the firmware clock) is not
// kept. Key identifiers are never written.
#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>

#include "standins/drovlib/SimCmdState.h"

namespace drovsim {

namespace {

using nlohmann::json;

constexpr char HEX[] = "0123456789abcdef";
// The newest events the file keeps of a controller's log: the next process finds the log as a card
// whose log wrapped would show it, its sequence numbers going on.
constexpr size_t KEPT_EVENTS = 1024;

std::string hexOf(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 0x0F];
    }
    return out;
}

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::runtime_error("not a hexadecimal digit");
}

// Fills `size` bytes from the hexadecimal text, which must hold exactly that many.
void fromHex(const json& text, void* data, size_t size) {
    const std::string s = text.get<std::string>();
    if (s.size() != 2 * size) throw std::runtime_error("a record of the wrong size");
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(nibble(s[2 * i]) << 4 | nibble(s[2 * i + 1]));
}

json opOf(const OpProgress& op) { return json::array({op.active, op.progress, op.elapsed}); }

OpProgress opFrom(const json& j) {
    OpProgress op;
    op.active = j.at(0).get<bool>();
    op.progress = j.at(1).get<uint16_t>();
    op.elapsed = j.at(2).get<uint16_t>();
    return op;
}

json controllerState(const Controller& c) {
    json j;
    json drives = json::array();
    for (const Drive& d : c.drives) drives.push_back(json::array({d.deviceId, d.fwState, d.seqNum}));
    j["drives"] = drives;
    json arrays = json::array();
    for (const Array& a : c.arrays) arrays.push_back({{"ref", a.ref}, {"drives", a.drives}});
    j["arrays"] = arrays;
    json lds = json::array();
    for (const LogicalDrive& ld : c.lds)
        lds.push_back({{"targetId", ld.targetId}, {"seqNum", ld.seqNum}, {"name", ld.name},
                       {"raidLevel", ld.raidLevel}, {"spanDepth", ld.spanDepth}, {"stripeSize", ld.stripeSize},
                       {"arrays", ld.arrays}, {"startBlock", ld.startBlock}, {"blocksPerDrive", ld.blocksPerDrive},
                       {"state", ld.state}});
    j["logicalDrives"] = lds;
    json spares = json::array();
    for (const Spare& s : c.spares) spares.push_back({{"deviceId", s.deviceId}, {"arrays", s.arrays}});
    j["spares"] = spares;
    j["props"] = hexOf(&c.props, sizeof c.props);
    j["imagePending"] = c.imagePending;
    j["nextEventSeq"] = c.nextEventSeq;
    json events = json::array();
    const size_t from = c.events.size() > KEPT_EVENTS ? c.events.size() - KEPT_EVENTS : 0;
    for (size_t i = from; i < c.events.size(); ++i) {
        const Event& e = c.events[i];
        events.push_back({e.seqNum, e.timeStamp, e.code, e.locale, e.eventClass, e.description, e.argType,
                          hexOf(e.args, sizeof e.args)});
    }
    j["events"] = events;
    if (!c.cmdState) return j;
    const CmdState& s = *c.cmdState;
    json ldOps = json::object();
    for (const auto& [target, ops] : s.ldOps)
        ldOps[std::to_string(target)] = json::array({opOf(ops.cc), opOf(ops.bgi), opOf(ops.fgi), opOf(ops.recon),
                                                     json::array({ops.fast.active, ops.fast.started, ops.fast.quarters})});
    j["ldOps"] = ldOps;
    json pdOps = json::object();
    for (const auto& [device, ops] : s.pdOps)
        pdOps[std::to_string(device)] = {{"rebuild", opOf(ops.rebuild)}, {"patrol", opOf(ops.patrol)},
                                         {"clear", opOf(ops.clear)}, {"copyback", opOf(ops.copyback)},
                                         {"copybackSource", ops.copybackSource}, {"locate", ops.locate},
                                         {"preparedForRemoval", ops.preparedForRemoval}};
    j["pdOps"] = pdOps;
    json ldProps = json::object();
    for (const auto& [target, props] : s.ldProps) ldProps[std::to_string(target)] = hexOf(&props, sizeof props);
    j["ldProps"] = ldProps;
    json usable = json::object();
    for (const auto& [ref, blocks] : s.arrayUsable) usable[std::to_string(ref)] = blocks;
    j["arrayUsable"] = usable;
    j["patrolRead"] = {{"props", hexOf(s.prProps.data(), s.prProps.size())},
                       {"state", s.prState},
                       {"iterations", s.prIterations},
                       {"readsLeft", s.prReadsLeft}};
    j["bbuProps"] = hexOf(&s.bbuProps, sizeof s.bbuProps);
    j["bootEventSeq"] = s.bootEventSeq;
    j["clearEventSeq"] = s.clearEventSeq;
    return j;
}

void applyController(const json& j, Controller& c, uint32_t ctrlId,
                     std::map<std::pair<uint32_t, uint16_t>, Drive>& pulled) {
    std::vector<Drive> present;
    for (const json& d : j.at("drives")) {
        const uint16_t id = d.at(0).get<uint16_t>();
        Drive* drive = findDrive(c, id);
        if (drive == nullptr) throw std::runtime_error("a drive the topology lacks");
        drive->fwState = d.at(1).get<uint16_t>();
        drive->seqNum = d.at(2).get<uint16_t>();
        present.push_back(*drive);
    }
    for (const Drive& d : c.drives) {
        bool kept = false;
        for (const Drive& p : present) kept = kept || p.deviceId == d.deviceId;
        if (!kept) {
            Drive gone = d;
            gone.fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
            pulled[{ctrlId, d.deviceId}] = gone;
        }
    }
    c.drives = std::move(present);
    c.arrays.clear();
    for (const json& a : j.at("arrays")) {
        Array array;
        array.ref = a.at("ref").get<uint16_t>();
        array.drives = a.at("drives").get<std::vector<uint16_t>>();
        c.arrays.push_back(array);
    }
    c.lds.clear();
    for (const json& l : j.at("logicalDrives")) {
        LogicalDrive ld;
        ld.targetId = l.at("targetId").get<uint8_t>();
        ld.seqNum = l.at("seqNum").get<uint16_t>();
        ld.name = l.at("name").get<std::string>();
        ld.raidLevel = l.at("raidLevel").get<uint8_t>();
        ld.spanDepth = l.at("spanDepth").get<uint8_t>();
        ld.stripeSize = l.at("stripeSize").get<uint8_t>();
        ld.arrays = l.at("arrays").get<std::vector<uint16_t>>();
        ld.startBlock = l.at("startBlock").get<uint64_t>();
        ld.blocksPerDrive = l.at("blocksPerDrive").get<uint64_t>();
        ld.state = l.at("state").get<uint8_t>();
        c.lds.push_back(ld);
    }
    c.spares.clear();
    for (const json& s : j.at("spares")) {
        Spare spare;
        spare.deviceId = s.at("deviceId").get<uint16_t>();
        spare.arrays = s.at("arrays").get<std::vector<uint16_t>>();
        c.spares.push_back(spare);
    }
    fromHex(j.at("props"), &c.props, sizeof c.props);
    c.imagePending = j.at("imagePending").get<bool>();
    c.nextEventSeq = j.at("nextEventSeq").get<uint32_t>();
    c.events.clear();
    for (const json& e : j.at("events")) {
        Event event;
        event.seqNum = e.at(0).get<uint32_t>();
        event.timeStamp = e.at(1).get<uint32_t>();
        event.code = e.at(2).get<uint16_t>();
        event.locale = e.at(3).get<uint16_t>();
        event.eventClass = e.at(4).get<int8_t>();
        event.description = e.at(5).get<std::string>();
        event.argType = e.at(6).get<uint8_t>();
        fromHex(e.at(7), event.args, sizeof event.args);
        c.events.push_back(event);
    }
    if (!j.contains("ldOps")) return;  // the commands never made a state of their own
    c.cmdState.reset();  // a fresh one: the topology's (its copybacks) is in the state as far as it got
    CmdState& s = cmdState(c);
    for (const auto& [target, ops] : j.at("ldOps").items()) {
        LdOps& o = s.ldOps[static_cast<uint8_t>(std::stoul(target))];
        o.cc = opFrom(ops.at(0));
        o.bgi = opFrom(ops.at(1));
        o.fgi = opFrom(ops.at(2));
        o.recon = opFrom(ops.at(3));
        if (ops.size() > 4) {  // a state written before fast initialisations ran on the clock has none
            const json& fast = ops.at(4);
            o.fast = FastInit{fast.at(0).get<bool>(), fast.at(1).get<uint32_t>(), fast.at(2).get<uint8_t>()};
        }
    }
    for (const auto& [device, ops] : j.at("pdOps").items()) {
        PdOps& o = s.pdOps[static_cast<uint16_t>(std::stoul(device))];
        o.rebuild = opFrom(ops.at("rebuild"));
        o.patrol = opFrom(ops.at("patrol"));
        o.clear = opFrom(ops.at("clear"));
        o.copyback = opFrom(ops.at("copyback"));
        o.copybackSource = ops.at("copybackSource").get<uint16_t>();
        o.locate = ops.at("locate").get<bool>();
        o.preparedForRemoval = ops.at("preparedForRemoval").get<bool>();
    }
    for (const auto& [target, props] : j.at("ldProps").items())
        fromHex(props, &s.ldProps[static_cast<uint8_t>(std::stoul(target))], sizeof(_QV_LD_PROPERTIES));
    for (const auto& [ref, blocks] : j.at("arrayUsable").items())
        s.arrayUsable[static_cast<uint16_t>(std::stoul(ref))] = blocks.get<uint64_t>();
    const json& pr = j.at("patrolRead");
    fromHex(pr.at("props"), s.prProps.data(), s.prProps.size());
    s.prState = pr.at("state").get<uint8_t>();
    s.prIterations = pr.at("iterations").get<uint32_t>();
    s.prReadsLeft = pr.at("readsLeft").get<uint32_t>();
    fromHex(j.at("bbuProps"), &s.bbuProps, sizeof s.bbuProps);
    s.bootEventSeq = j.at("bootEventSeq").get<uint32_t>();
    s.clearEventSeq = j.at("clearEventSeq").get<uint32_t>();
}

}  // namespace

std::string stateText(const std::vector<Controller>& controllers) {
    json list = json::array();
    for (const Controller& c : controllers) list.push_back(controllerState(c));
    return json{{"controllers", list}}.dump(1);
}

bool applyState(const std::string& text, std::vector<Controller>& controllers,
                std::map<std::pair<uint32_t, uint16_t>, Drive>& pulled, std::string& err) {
    try {
        const json root = json::parse(text);
        const json& list = root.at("controllers");
        if (!list.is_array() || list.size() != controllers.size())
            throw std::runtime_error("the state holds another number of controllers");
        std::vector<Controller> result = controllers;
        std::map<std::pair<uint32_t, uint16_t>, Drive> gone;
        for (size_t i = 0; i < result.size(); ++i) applyController(list[i], result[i], static_cast<uint32_t>(i), gone);
        controllers = std::move(result);
        pulled = std::move(gone);
        err.clear();
        return true;
    } catch (const std::exception& e) {
        err = std::string("state file: ") + e.what();
        return false;
    }
}

}  // namespace drovsim
