// The state file of the simulated card: what the firmware's commands change, kept between the
// processes that load one topology, so that what one process configured the next one finds. The
// file is JSON, one object per controller in topology order:
//   drives          [device id, state, sequence number] of every drive present (a drive of the
//                   topology missing here was pulled)
//   arrays, logicalDrives, spares
//                   the configuration, every field the commands change
//   props, imagePending, nextEventSeq, events
//                   controller properties (hex of the 64-byte record), a flashed image waiting,
//                   the event log (all it holds: at most EVENT_LOG_CAPACITY events)
//   ldOps, pdOps, ldProps, arrayUsable, patrolRead, bbuProps, bootEventSeq, clearEventSeq
//                   the command families' state: running operations with their progress (a fast
//                   initialisation with its start on the controller's clock; a paused operation,
//                   the patrol read too, marked so), stored logical-drive properties, array sizes,
//                   patrol read, battery properties; an operations entry that holds nothing (what
//                   a first read of its drive makes) is left out, as none is the same
// What the topology describes (drives' kinds and sizes, enclosures, the battery) comes from the
// topology, and what only tests set (faults, foreign configurations, the firmware clock) is not
// kept. Key identifiers are never written. The text is nlohmann's dump(1) of that JSON (stateText);
// the card writes it through StateWriter, which writes the same text to the byte and must not
// change it either.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "standins/drovlib/SimCmdState.h"

namespace drovsim {

namespace {

using nlohmann::json;

constexpr char HEX[] = "0123456789abcdef";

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

// An operation: [active, progress, elapsed], and a fourth element true while it is paused. The
// three of an operation that is not paused are what a state written before operations could pause
// holds, and what it still reads.
json opOf(const OpProgress& op) {
    json j = json::array({op.active, op.progress, op.elapsed});
    if (op.paused) j.push_back(true);
    return j;
}

OpProgress opFrom(const json& j) {
    OpProgress op;
    op.active = j.at(0).get<bool>();
    op.progress = j.at(1).get<uint16_t>();
    op.elapsed = j.at(2).get<uint16_t>();
    op.paused = j.size() > 3 && j.at(3).get<bool>();
    return op;
}

// Whether an operation's entry holds anything: one that does not is what the first look at it
// makes (a read of a drive's or a logical drive's progress makes its entry), the same as none, and
// the state leaves it out, so that a read that made one changes no state and writes no file.
bool idle(const OpProgress& op) { return !op.active && op.progress == 0 && op.elapsed == 0 && !op.paused; }
bool kept(const LdOps& ops) {
    return !idle(ops.cc) || !idle(ops.bgi) || !idle(ops.fgi) || !idle(ops.recon) || ops.fast.active ||
           ops.fast.started != 0 || ops.fast.quarters != 0;
}
bool kept(const PdOps& ops) {
    return !idle(ops.rebuild) || !idle(ops.patrol) || !idle(ops.clear) || !idle(ops.copyback) ||
           ops.copybackSource != NO_DEVICE || ops.locate || ops.preparedForRemoval;
}
template <typename Map>
size_t keptCount(const Map& map) {
    size_t n = 0;
    for (const auto& entry : map) n += kept(entry.second) ? 1 : 0;
    return n;
}

// The file keeps the whole log, as the card holds it: the next process finds the log this one
// shows, with the same oldest event and count. A log is never longer than its capacity (logEvent
// drops the oldest beyond it, a loaded one is cut to it); the bound only guards the file's size.
size_t firstKeptEvent(const Controller& c) {
    return c.events.size() > EVENT_LOG_CAPACITY ? c.events.size() - EVENT_LOG_CAPACITY : 0;
}

json eventState(const Event& e) {
    return json::array({e.seqNum, e.timeStamp, e.code, e.locale, e.eventClass, e.description, e.argType,
                        hexOf(e.args, sizeof e.args)});
}

// The controller's state as the state file keeps it. Its text is also written by writeController
// and StateWriter (below), which must write the same to the byte: a field added here is added
// there and to digestController too.
json controllerState(const Controller& c) {
    json j;
    json drives = json::array();
    for (const Drive& d : c.drives) drives.push_back(json::array({d.deviceId, d.fwState, d.seqNum}));
    j["drives"] = drives;
    json arrays = json::array();
    for (const Array& a : c.arrays) arrays.push_back({{"ref", a.ref}, {"drives", a.drives}});
    j["arrays"] = arrays;
    json lds = json::array();
    for (const LogicalDrive& ld : c.lds) {
        json entry = {{"targetId", ld.targetId}, {"seqNum", ld.seqNum}, {"name", ld.name},
                      {"raidLevel", ld.raidLevel}, {"spanDepth", ld.spanDepth}, {"stripeSize", ld.stripeSize},
                      {"arrays", ld.arrays}, {"startBlock", ld.startBlock}, {"blocksPerDrive", ld.blocksPerDrive},
                      {"state", ld.state}};
        // Only for one a command made: an older state, and a topology's logical drive, has none.
        if (ld.createdSeq != 0) {
            entry["createdAt"] = ld.createdAt;
            entry["createdSeq"] = ld.createdSeq;
        }
        lds.push_back(entry);
    }
    j["logicalDrives"] = lds;
    json spares = json::array();
    for (const Spare& s : c.spares) spares.push_back({{"deviceId", s.deviceId}, {"arrays", s.arrays}});
    j["spares"] = spares;
    j["props"] = hexOf(&c.props, sizeof c.props);
    j["imagePending"] = c.imagePending;
    j["nextEventSeq"] = c.nextEventSeq;
    json log = json::array();
    for (size_t i = firstKeptEvent(c); i < c.events.size(); ++i) log.push_back(eventState(c.events[i]));
    j["events"] = log;
    if (!c.cmdState) return j;
    const CmdState& s = *c.cmdState;
    json ldOps = json::object();
    for (const auto& [target, ops] : s.ldOps)
        if (kept(ops))
            ldOps[std::to_string(target)] = json::array({opOf(ops.cc), opOf(ops.bgi), opOf(ops.fgi), opOf(ops.recon),
                                                     json::array({ops.fast.active, ops.fast.started, ops.fast.quarters})});
    j["ldOps"] = ldOps;
    json pdOps = json::object();
    for (const auto& [device, ops] : s.pdOps)
        if (kept(ops))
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
    if (s.prPaused) j["patrolRead"]["paused"] = true;  // only then: an older state has no such member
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
        if (l.contains("createdSeq")) {
            ld.createdAt = l.at("createdAt").get<uint32_t>();
            ld.createdSeq = l.at("createdSeq").get<uint32_t>();
        }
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
        if (c.events.size() > EVENT_LOG_CAPACITY) c.events.pop_front();  // a file of a larger log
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
    s.prPaused = pr.contains("paused") && pr.at("paused").get<bool>();
    fromHex(j.at("bbuProps"), &s.bbuProps, sizeof s.bbuProps);
    s.bootEventSeq = j.at("bootEventSeq").get<uint32_t>();
    s.clearEventSeq = j.at("clearEventSeq").get<uint32_t>();
}

// The digest's byte sink: every value as its bytes, every list with its length first, so that two
// digests are equal only where every value is. It writes into `out`'s buffer, grown as needed and
// kept from one digest to the next, and leaves `out` holding the digest when it goes.
class DigestSink {
public:
    explicit DigestSink(std::string& out) : m_out(out) { m_out.resize(std::max<size_t>(m_out.capacity(), 256)); }
    ~DigestSink() { m_out.resize(m_at); }
    DigestSink(const DigestSink&) = delete;
    DigestSink& operator=(const DigestSink&) = delete;
    template <typename T>
    void put(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "a value the digest takes as its bytes");
        room(sizeof value);
        std::memcpy(&m_out[m_at], &value, sizeof value);
        m_at += sizeof value;
    }
    void putBytes(const void* data, size_t size) {
        put(size);
        room(size);
        if (size != 0) std::memcpy(&m_out[m_at], data, size);
        m_at += size;
    }
    void putText(const std::string& text) { putBytes(text.data(), text.size()); }
    void put(const OpProgress& op) {
        put(op.active);
        put(op.progress);
        put(op.elapsed);
        put(op.paused);
    }
    template <typename T>
    void putList(const std::vector<T>& list) {
        putBytes(list.data(), list.size() * sizeof(T));
    }

private:
    void room(size_t size) {
        if (m_out.size() - m_at < size) m_out.resize(2 * (m_at + size));
    }
    std::string& m_out;
    size_t m_at = 0;
};

// A digest of exactly what controllerState writes of the controller: field for field the same
// values in the same order, so that equal digests are equal states. The event log stands in it by
// its next sequence number, its length and its oldest sequence number: an event is only ever
// appended (its arguments filled in by the command that logged it, before that command ends), and
// a cleared log is empty. A field the state file gains is added here too.
void digestController(const Controller& c, DigestSink& out) {
    out.put(c.drives.size());
    for (const Drive& d : c.drives) {
        out.put(d.deviceId);
        out.put(d.fwState);
        out.put(d.seqNum);
    }
    out.put(c.arrays.size());
    for (const Array& a : c.arrays) {
        out.put(a.ref);
        out.putList(a.drives);
    }
    out.put(c.lds.size());
    for (const LogicalDrive& ld : c.lds) {
        out.put(ld.targetId);
        out.put(ld.seqNum);
        out.putText(ld.name);
        out.put(ld.raidLevel);
        out.put(ld.spanDepth);
        out.put(ld.stripeSize);
        out.putList(ld.arrays);
        out.put(ld.startBlock);
        out.put(ld.blocksPerDrive);
        out.put(ld.state);
        out.put(ld.createdAt);
        out.put(ld.createdSeq);
    }
    out.put(c.spares.size());
    for (const Spare& s : c.spares) {
        out.put(s.deviceId);
        out.putList(s.arrays);
    }
    out.putBytes(&c.props, sizeof c.props);
    out.put(c.imagePending);
    // The event log: a new event moves nextEventSeq on, a cleared log leaves it empty.
    out.put(c.nextEventSeq);
    out.put(c.events.size());
    out.put(c.events.empty() ? uint32_t{0} : c.events.front().seqNum);
    out.put(static_cast<bool>(c.cmdState));
    if (!c.cmdState) return;
    const CmdState& s = *c.cmdState;
    out.put(keptCount(s.ldOps));
    for (const auto& [target, ops] : s.ldOps) {
        if (!kept(ops)) continue;
        out.put(target);
        out.put(ops.cc);
        out.put(ops.bgi);
        out.put(ops.fgi);
        out.put(ops.recon);
        out.put(ops.fast.active);
        out.put(ops.fast.started);
        out.put(ops.fast.quarters);
    }
    out.put(keptCount(s.pdOps));
    for (const auto& [device, ops] : s.pdOps) {
        if (!kept(ops)) continue;
        out.put(device);
        out.put(ops.rebuild);
        out.put(ops.patrol);
        out.put(ops.clear);
        out.put(ops.copyback);
        out.put(ops.copybackSource);
        out.put(ops.locate);
        out.put(ops.preparedForRemoval);
    }
    out.put(s.ldProps.size());
    for (const auto& [target, props] : s.ldProps) {
        out.put(target);
        out.putBytes(&props, sizeof props);
    }
    out.put(s.arrayUsable.size());
    for (const auto& [ref, blocks] : s.arrayUsable) {
        out.put(ref);
        out.put(blocks);
    }
    out.putBytes(s.prProps.data(), s.prProps.size());
    out.put(s.prState);
    out.put(s.prPaused);
    out.put(s.prIterations);
    out.put(s.prReadsLeft);
    out.putBytes(&s.bbuProps, sizeof s.bbuProps);
    out.put(s.bootEventSeq);
    out.put(s.clearEventSeq);
}

// Writes a value's text as nlohmann's dump(1) writes it, element by element in the order the
// caller gives (an object's members in the order of their names, as its std::map keeps them):
// what StateWriter writes must be the text of stateText to the byte.
class Emitter {
public:
    // `depth`: how deep the value starts (its first line is not indented: the caller's).
    Emitter(std::string& out, size_t depth) : m_out(&out), m_depth(depth) {}
    // Further text goes to `out`.
    void redirect(std::string& out) { m_out = &out; }
    void open(char bracket) {
        *m_out += bracket;
        m_empty.push_back(true);
        ++m_depth;
    }
    void close(char bracket) {
        --m_depth;
        if (!m_empty.back()) {
            *m_out += '\n';
            m_out->append(m_depth, ' ');
        }
        m_empty.pop_back();
        *m_out += bracket;
    }
    // Before an array's element.
    void item() {
        *m_out += m_empty.back() ? "\n" : ",\n";
        m_empty.back() = false;
        m_out->append(m_depth, ' ');
    }
    // Before an object member's value.
    void key(const std::string& name) {
        item();
        *m_out += '"';
        *m_out += name;
        *m_out += "\": ";
    }
    // An array's element, or an object's member, that is a number or a truth value.
    template <typename T>
    void element(T value) {
        item();
        scalar(value);
    }
    template <typename T>
    void member(const std::string& name, T value) {
        key(name);
        scalar(value);
    }
    template <typename T>
    void scalar(T value) {
        if constexpr (std::is_same<T, bool>::value) {
            boolean(value);
        } else {
            static_assert(std::is_unsigned<T>::value, "the state's numbers are unsigned");
            number(value);
        }
    }
    void number(uint64_t value) {
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
        m_out->append(digits, static_cast<size_t>(n));
    }
    void boolean(bool value) { *m_out += value ? "true" : "false"; }
    // A text that needs no escape (hexadecimal digits).
    void plain(const std::string& text) {
        *m_out += '"';
        *m_out += text;
        *m_out += '"';
    }
    void text(const std::string& value) { *m_out += json(value).dump(); }
    template <typename T>
    void numbers(const std::vector<T>& values) {
        open('[');
        for (T v : values) {
            element(v);
        }
        close(']');
    }
    void op(const OpProgress& o) {
        open('[');
        element(o.active);
        element(o.progress);
        element(o.elapsed);
        if (o.paused) element(true);
        close(']');
    }

private:
    std::string* m_out;
    size_t m_depth;
    std::vector<bool> m_empty;  // per open value: nothing in it yet
};

// The names of a map's keys as the state's objects name them, in their order there (as texts).
template <typename Map>
std::vector<std::pair<std::string, typename Map::const_iterator>> byName(const Map& map) {
    std::vector<std::pair<std::string, typename Map::const_iterator>> names;
    names.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it) names.emplace_back(std::to_string(it->first), it);
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return names;
}

// controllerState(c)'s text as an element of the state's "controllers", two deep, but for its
// event log: `head` up to the "events" member's value, `tail` after it.
void writeController(const Controller& c, std::string& head, std::string& tail) {
    head.clear();
    tail.clear();
    Emitter out(head, 2);
    out.open('{');
    const CmdState* s = c.cmdState.get();
    if (s != nullptr) {
        out.key("arrayUsable");
        out.open('{');
        for (const auto& [name, it] : byName(s->arrayUsable)) {
            out.member(name, it->second);
        }
        out.close('}');
    }
    out.key("arrays");
    out.open('[');
    for (const Array& a : c.arrays) {
        out.item();
        out.open('{');
        out.key("drives");
        out.numbers(a.drives);
        out.member("ref", a.ref);
        out.close('}');
    }
    out.close(']');
    if (s != nullptr) {
        out.key("bbuProps");
        out.plain(hexOf(&s->bbuProps, sizeof s->bbuProps));
        out.member("bootEventSeq", s->bootEventSeq);
        out.member("clearEventSeq", s->clearEventSeq);
    }
    out.key("drives");
    out.open('[');
    for (const Drive& d : c.drives) {
        out.item();
        out.open('[');
        out.element(d.deviceId);
        out.element(d.fwState);
        out.element(d.seqNum);
        out.close(']');
    }
    out.close(']');
    out.key("events");
    out.redirect(tail);
    out.member("imagePending", c.imagePending);
    if (s != nullptr) {
        out.key("ldOps");
        out.open('{');
        for (const auto& [name, it] : byName(s->ldOps)) {
            const LdOps& ops = it->second;
            if (!kept(ops)) continue;
            out.key(name);
            out.open('[');
            for (const OpProgress* o : {&ops.cc, &ops.bgi, &ops.fgi, &ops.recon}) {
                out.item();
                out.op(*o);
            }
            out.item();
            out.open('[');
            out.element(ops.fast.active);
            out.element(ops.fast.started);
            out.element(ops.fast.quarters);
            out.close(']');
            out.close(']');
        }
        out.close('}');
        out.key("ldProps");
        out.open('{');
        for (const auto& [name, it] : byName(s->ldProps)) {
            out.key(name);
            out.plain(hexOf(&it->second, sizeof it->second));
        }
        out.close('}');
    }
    out.key("logicalDrives");
    out.open('[');
    for (const LogicalDrive& ld : c.lds) {
        out.item();
        out.open('{');
        out.key("arrays");
        out.numbers(ld.arrays);
        out.member("blocksPerDrive", ld.blocksPerDrive);
        if (ld.createdSeq != 0) {
            out.member("createdAt", ld.createdAt);
            out.member("createdSeq", ld.createdSeq);
        }
        out.key("name");
        out.text(ld.name);
        out.member("raidLevel", ld.raidLevel);
        out.member("seqNum", ld.seqNum);
        out.member("spanDepth", ld.spanDepth);
        out.member("startBlock", ld.startBlock);
        out.member("state", ld.state);
        out.member("stripeSize", ld.stripeSize);
        out.member("targetId", ld.targetId);
        out.close('}');
    }
    out.close(']');
    out.member("nextEventSeq", c.nextEventSeq);
    if (s != nullptr) {
        out.key("patrolRead");
        out.open('{');
        out.member("iterations", s->prIterations);
        if (s->prPaused) out.member("paused", true);
        out.key("props");
        out.plain(hexOf(s->prProps.data(), s->prProps.size()));
        out.member("readsLeft", s->prReadsLeft);
        out.member("state", s->prState);
        out.close('}');
        out.key("pdOps");
        out.open('{');
        for (const auto& [name, it] : byName(s->pdOps)) {
            const PdOps& ops = it->second;
            if (!kept(ops)) continue;
            out.key(name);
            out.open('{');
            out.key("clear");
            out.op(ops.clear);
            out.key("copyback");
            out.op(ops.copyback);
            out.member("copybackSource", ops.copybackSource);
            out.member("locate", ops.locate);
            out.key("patrol");
            out.op(ops.patrol);
            out.member("preparedForRemoval", ops.preparedForRemoval);
            out.key("rebuild");
            out.op(ops.rebuild);
            out.close('}');
        }
        out.close('}');
    }
    out.key("props");
    out.plain(hexOf(&c.props, sizeof c.props));
    out.key("spares");
    out.open('[');
    for (const Spare& sp : c.spares) {
        out.item();
        out.open('{');
        out.key("arrays");
        out.numbers(sp.arrays);
        out.member("deviceId", sp.deviceId);
        out.close('}');
    }
    out.close(']');
    out.close('}');
}

}  // namespace

std::string stateText(const std::vector<Controller>& controllers) {
    json list = json::array();
    for (const Controller& c : controllers) list.push_back(controllerState(c));
    return json{{"controllers", list}}.dump(1);
}

namespace {

// The state's text is the dump(1) of {"controllers": [...]}: a controller's object starts two
// deep, its event log's elements four deep.
constexpr size_t CONTROLLER_INDENT = 2;
constexpr size_t EVENT_INDENT = 4;

// Appends text[from, to), each line after a line break indented by `indent` more (a dumped string
// holds no line break of its own).
void appendIndented(std::string& out, const std::string& text, size_t from, size_t to, size_t indent) {
    for (size_t i = from; i < to; ++i) {
        out += text[i];
        if (text[i] == '\n') out.append(indent, ' ');
    }
}

}  // namespace

bool StateWriter::changed(const std::vector<Controller>& controllers) {
    if (m_pieces.size() != controllers.size()) {
        m_pieces.resize(controllers.size());
        m_known = false;
        m_allTouched = true;
    }
    bool changed = !m_known;
    m_moved.clear();
    for (size_t i = 0; i < controllers.size(); ++i) {
        Piece& p = m_pieces[i];
        if (p.touched || m_allTouched) {
            p.previous.swap(p.digest);
            {
                DigestSink sink(p.digest);
                digestController(controllers[i], sink);
            }
            if (p.digest != p.previous) m_moved.push_back(i);
        }
        p.touched = false;
        changed = changed || p.digest != p.savedDigest;
    }
    m_allTouched = false;
    return changed;
}

const std::string& StateWriter::text(const std::vector<Controller>& controllers) {
    m_text.clear();
    m_text += "{\n \"controllers\": [";
    for (size_t i = 0; i < controllers.size(); ++i) {
        Piece& p = m_pieces.at(i);
        if (p.digest != p.builtDigest) buildPiece(controllers[i], p);
        m_text += i == 0 ? "\n" : ",\n";
        m_text.append(CONTROLLER_INDENT, ' ');
        m_text += p.head;
        const EventTexts& kept = p.events;
        if (kept.seqNums.empty()) {
            m_text += "[]";
        } else {
            m_text += "[\n";
            m_text.append(kept.text, kept.start, kept.text.size() - kept.start - 2);  // the last without ",\n"
            m_text += '\n';
            m_text.append(EVENT_INDENT - 1, ' ');
            m_text += ']';
        }
        m_text += p.tail;
    }
    m_text += controllers.empty() ? "]\n}" : "\n ]\n}";
    return m_text;
}

void StateWriter::written() {
    for (Piece& p : m_pieces) p.savedDigest = p.digest;
    m_known = true;
}

void StateWriter::buildPiece(const Controller& c, Piece& p) {
    p.builtDigest.clear();  // until the texts are whole
    writeController(c, p.head, p.tail);
    keepEvents(c, p.events);
    p.builtDigest = p.digest;
}

void StateWriter::keepEvents(const Controller& c, EventTexts& kept) {
    const size_t from = firstKeptEvent(c);
    // The log only grows at its end and loses its oldest, and an event does not change once the
    // command that logged it has ended: the texts kept from the log's first kept event on are
    // those of its events, as far as their sequence numbers follow the log's.
    while (!kept.seqNums.empty() && (from == c.events.size() || kept.seqNums.front() != c.events[from].seqNum)) {
        kept.start += kept.lengths.front();
        kept.seqNums.pop_front();
        kept.lengths.pop_front();
    }
    size_t same = 0;
    while (same < kept.seqNums.size() && from + same < c.events.size() &&
           kept.seqNums[same] == c.events[from + same].seqNum)
        ++same;
    if (same < kept.seqNums.size()) kept = EventTexts{};  // another log (none kept then: rare)
    if (kept.start > kept.text.size() / 2) {  // the texts of dropped events, once they are half
        kept.text.erase(0, kept.start);
        kept.start = 0;
    }
    for (size_t i = from + kept.seqNums.size(); i < c.events.size(); ++i) {
        const std::string own = eventState(c.events[i]).dump(1);
        const size_t before = kept.text.size();
        kept.text.append(EVENT_INDENT, ' ');
        appendIndented(kept.text, own, 0, own.size(), EVENT_INDENT);
        kept.text += ",\n";
        kept.seqNums.push_back(c.events[i].seqNum);
        kept.lengths.push_back(kept.text.size() - before);
    }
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

bool restoreController(const std::string* text, const std::vector<Controller>& topology,
                       std::vector<Controller>& controllers, size_t index,
                       std::map<std::pair<uint32_t, uint16_t>, Drive>& pulled, std::string& err) {
    if (index >= controllers.size() || topology.size() != controllers.size()) {
        err = "state file: no such controller";
        return false;
    }
    // The controllers as a start over `text` makes them: the topology's, each with a command state
    // of its own, and the state applied.
    std::vector<Controller> fresh = topology;
    for (Controller& c : fresh)
        if (c.cmdState) c.cmdState = std::make_shared<CmdState>(*c.cmdState);
    std::map<std::pair<uint32_t, uint16_t>, Drive> gone;
    if (text != nullptr && !applyState(*text, fresh, gone, err)) return false;
    Controller& from = fresh[index];
    recomputeLdStates(from);
    cmdState(from);
    // Every value controllerState keeps, and nothing else: what the commands keep beside the state
    // (enclosure settings, a flash session, foreign configurations, the tests' counts) stays.
    Controller& to = controllers[index];
    to.drives = std::move(from.drives);
    to.arrays = std::move(from.arrays);
    to.lds = std::move(from.lds);
    to.spares = std::move(from.spares);
    to.props = from.props;
    to.imagePending = from.imagePending;
    to.nextEventSeq = from.nextEventSeq;
    to.events = std::move(from.events);
    const CmdState& f = *from.cmdState;
    CmdState& s = cmdState(to);
    s.ldOps = f.ldOps;
    s.pdOps = f.pdOps;
    s.ldProps = f.ldProps;
    s.arrayUsable = f.arrayUsable;
    s.prProps = f.prProps;
    s.prState = f.prState;
    s.prPaused = f.prPaused;
    s.prIterations = f.prIterations;
    s.prReadsLeft = f.prReadsLeft;
    s.bbuProps = f.bbuProps;
    s.bootEventSeq = f.bootEventSeq;
    s.clearEventSeq = f.clearEventSeq;
    const uint32_t id = static_cast<uint32_t>(index);
    for (auto it = pulled.begin(); it != pulled.end();) it = it->first.first == id ? pulled.erase(it) : std::next(it);
    for (auto& [key, drive] : gone)
        if (key.first == id) pulled[key] = drive;
    err.clear();
    return true;
}

}  // namespace drovsim
