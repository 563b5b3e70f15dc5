// The integrated-RAID library stand-in's state file: when the environment variable
// VELTOLIBTJ_STATE names a file, what the commands changed (drives' states, arrays, logical
// drives, spares, firmware images, running rebuilds, fast initialisations and consistency checks,
// the event log) is written there after each command that changed it (told by a digest of the
// state, so that a command that changed nothing costs no text) and read back by the next
// process that loads the library. One line per item, fields separated by blanks; records and
// texts in hexadecimal:
//   controller <id>
//   drive <device id> <state> <block size>
//   array <_QV_ARRAY>          ld <_QV_LD_CONFIG>          spare <device id>
//   image firmware|bios|pendingFirmware|pendingBios <version> <build date> <build time>
//   rebuild <device id> <progress> <elapsed>
//   fastInit|check <target id> <start on the library's clock> <quarters reported>
//   event <_QV_EVT_DETAIL>     sequence <next sequence number> <next event sequence number>
// A file that does not parse whole is ignored: the controllers start from their first state; one
// that is no regular file or cannot be read is set aside first (standins/statefile). The
// clock is not kept: a new process's runs with the host's, and timed work brought in moves on to it
// with the first command.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "env/NoDestroy.h"
#include "standins/statefile/StateFile.h"
#include "standins/veltolibtj/TjModel.h"

namespace tj {
namespace {

constexpr char HEX[] = "0123456789abcdef";

std::string hexOf(void const* data, size_t size) {
    auto const* bytes = static_cast<uint8_t const*>(data);
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 0x0F];
    }
    return out.empty() ? "-" : out;  // an empty text still takes its field
}

bool fromHex(std::string const& text, std::string& out) {
    out.clear();
    if (text == "-")
        return true;
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1)
            return false;
        out += static_cast<char>(value);
    }
    return true;
}

template <class Record>
bool recordFrom(std::string const& text, Record& record) {
    std::string bytes;
    if (!fromHex(text, bytes) || bytes.size() != sizeof record)
        return false;
    std::memcpy(&record, bytes.data(), sizeof record);
    return true;
}

char const* stateFile() {
    char const* path = std::getenv("VELTOLIBTJ_STATE");
    return path != nullptr && path[0] != '\0' ? path : nullptr;
}

env::NoDestroy<std::string> g_written;  // the state as the file holds it; guarded by modelMutex()
// What the last load said of a state file it set aside or could not, or the last write that
// failed since (guarded by modelMutex()),
// and whether the file it could not move is still in place at `g_leftPath` (never written then).
env::NoDestroy<std::string> g_lastError;
bool g_leftInPlace = false;
env::NoDestroy<std::string> g_leftPath;
// The errnos with which reads of the state file and its setting aside fail
// (VeltolibTjFailStateFile); 0: they work.
std::atomic<int> g_stateReadError{0};
std::atomic<int> g_stateMoveError{0};
// The digest (digestOf) of the state the file holds, empty until the first save has told it, and
// the digest of the state now, kept for its buffer; guarded by modelMutex().
env::NoDestroy<std::string> g_writtenDigest;
env::NoDestroy<std::string> g_digest;
// The controllers as the file holds them (as the load made them, or as last written), and their
// digest: what a failed write takes the controllers back to; guarded by modelMutex().
env::NoDestroy<std::map<uint32_t, Model>> g_kept;
env::NoDestroy<std::string> g_keptDigest;
// The file may hold another state than g_kept's (a write failed after its rename): the next save
// writes, whatever the digests say.
bool g_fileUnknown = false;

// The kinds of timed work a logical drive runs, by the word that starts their lines.
struct TimedLine {
    char const* word;
    std::map<uint8_t, TimedOp> Model::*running;
};
TimedLine const TIMED_LINES[] = {{"fastInit", &Model::fastInits}, {"check", &Model::checks}};

std::string textOf(std::map<uint32_t, Model> const& all) {
    std::ostringstream out;
    for (auto const& [id, m] : all) {
        out << "controller " << id << "\n";
        for (Drive const& d : m.drives)
            out << "drive " << d.deviceId << " " << d.fwState << " " << d.blockSize << "\n";
        for (_QV_ARRAY const& a : m.arrays)
            out << "array " << hexOf(&a, sizeof a) << "\n";
        for (_QV_LD_CONFIG const& ld : m.lds)
            out << "ld " << hexOf(&ld, sizeof ld) << "\n";
        for (uint16_t spare : m.spares)
            out << "spare " << spare << "\n";
        auto image = [&out](char const* kind, Image const& i) {
            out << "image " << kind << " " << hexOf(i.version.data(), i.version.size()) << " "
                << hexOf(i.buildDate.data(), i.buildDate.size()) << " " << hexOf(i.buildTime.data(), i.buildTime.size())
                << "\n";
        };
        image("firmware", m.firmware);
        image("bios", m.bios);
        if (m.firmwarePending)
            image("pendingFirmware", m.pendingFirmware);
        if (m.biosPending)
            image("pendingBios", m.pendingBios);
        for (auto const& [device, p] : m.rebuilds)
            if (p.active)
                out << "rebuild " << device << " " << p.progress << " " << p.elapsed << "\n";
        for (TimedLine const& timed : TIMED_LINES)
            for (auto const& [target, op] : m.*timed.running)
                out << timed.word << " " << unsigned(target) << " " << op.started << " " << unsigned(op.quarters)
                    << "\n";
        for (_QV_EVT_DETAIL const& e : m.events)
            out << "event " << hexOf(&e, sizeof e) << "\n";
        out << "sequence " << m.nextSeq << " " << m.nextEventSeq << "\n";
    }
    return out.str();
}

// A digest of every value textOf writes, into `out` (its buffer reused): equal digests are equal
// texts, so that a command that changed nothing costs this, not the text with its event log. The
// event log stands in it by its length and its first and next sequence numbers: an event is only
// ever appended (the oldest dropped at the log's capacity). A value textOf gains is added here too.
void digestOf(std::map<uint32_t, Model> const& all, std::string& out) {
    out.clear();
    auto bytes = [&out](void const* data, size_t size) {
        out.append(reinterpret_cast<char const*>(&size), sizeof size);
        out.append(static_cast<char const*>(data), size);
    };
    auto value = [&out](auto const& v) { out.append(reinterpret_cast<char const*>(&v), sizeof v); };
    auto text = [&bytes](std::string const& t) { bytes(t.data(), t.size()); };
    value(all.size());
    for (auto const& [id, m] : all) {
        value(id);
        value(m.drives.size());
        for (Drive const& d : m.drives) {
            value(d.deviceId);
            value(d.fwState);
            value(d.blockSize);
        }
        bytes(m.arrays.data(), m.arrays.size() * sizeof(_QV_ARRAY));
        bytes(m.lds.data(), m.lds.size() * sizeof(_QV_LD_CONFIG));
        bytes(m.spares.data(), m.spares.size() * sizeof(uint16_t));
        for (Image const* i : {&m.firmware, &m.bios, &m.pendingFirmware, &m.pendingBios}) {
            text(i->version);
            text(i->buildDate);
            text(i->buildTime);
        }
        value(m.firmwarePending);
        value(m.biosPending);
        // Only the running rebuilds, as textOf writes them: a read of a drive's information or
        // progress leaves an idle entry behind, which is no change to keep (with the disk full it
        // would fail the read).
        value(std::count_if(m.rebuilds.begin(), m.rebuilds.end(), [](auto const& r) { return r.second.active; }));
        for (auto const& [device, p] : m.rebuilds) {
            if (!p.active)
                continue;
            value(device);
            value(p.progress);
            value(p.elapsed);
        }
        for (TimedLine const& timed : TIMED_LINES) {
            value((m.*timed.running).size());
            for (auto const& [target, op] : m.*timed.running) {
                value(target);
                value(op.started);
                value(op.quarters);
            }
        }
        value(m.events.size());
        value(m.events.empty() ? uint32_t{0} : m.events.front().seqNum);
        value(m.nextEventSeq);
        value(m.nextSeq);
    }
}

TimedLine const* timedLineOf(std::string const& word) {
    for (TimedLine const& timed : TIMED_LINES)
        if (word == timed.word)
            return &timed;
    return nullptr;
}

// The controllers of `text`, each complete; false for a text that is not such a state.
bool parse(std::string const& text, std::map<uint32_t, Model>& all) {
    std::istringstream in(text);
    std::string line;
    Model* m = nullptr;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "controller") {
            uint32_t id = 0;
            if (!(fields >> id) || (id != IR_ID && id != IT_ID) || all.count(id) != 0)
                return false;
            m = &all[id];
            *m = Model{};
            continue;
        }
        if (m == nullptr)
            return false;
        if (kind == "drive") {
            Drive d{0, 0, 0};
            if (!(fields >> d.deviceId >> d.fwState >> d.blockSize))
                return false;
            m->drives.push_back(d);
        } else if (kind == "array" || kind == "ld" || kind == "event") {
            std::string hex;
            fields >> hex;
            if (kind == "array") {
                _QV_ARRAY a;
                if (!recordFrom(hex, a))
                    return false;
                m->arrays.push_back(a);
            } else if (kind == "ld") {
                _QV_LD_CONFIG ld;
                if (!recordFrom(hex, ld))
                    return false;
                m->lds.push_back(ld);
            } else {
                _QV_EVT_DETAIL e;
                if (!recordFrom(hex, e))
                    return false;
                m->events.push_back(e);
            }
        } else if (kind == "spare") {
            uint16_t spare = 0;
            if (!(fields >> spare))
                return false;
            m->spares.push_back(spare);
        } else if (kind == "image") {
            std::string which, version, date, time;
            Image image;
            if (!(fields >> which >> version >> date >> time) || !fromHex(version, image.version) ||
                !fromHex(date, image.buildDate) || !fromHex(time, image.buildTime))
                return false;
            if (which == "firmware") {
                m->firmware = image;
            } else if (which == "bios") {
                m->bios = image;
            } else if (which == "pendingFirmware") {
                m->pendingFirmware = image;
                m->firmwarePending = true;
            } else if (which == "pendingBios") {
                m->pendingBios = image;
                m->biosPending = true;
            } else {
                return false;
            }
        } else if (kind == "rebuild") {
            uint16_t device = 0;
            Progress p;
            p.active = true;
            if (!(fields >> device >> p.progress >> p.elapsed))
                return false;
            m->rebuilds[device] = p;
        } else if (TimedLine const* timed = timedLineOf(kind)) {
            unsigned target = 0;
            unsigned quarters = 0;
            TimedOp op;
            if (!(fields >> target >> op.started >> quarters) || target > 0xFF || quarters > 3)
                return false;
            op.quarters = static_cast<uint8_t>(quarters);
            (m->*timed->running)[static_cast<uint8_t>(target)] = op;
        } else if (kind == "sequence") {
            if (!(fields >> m->nextSeq >> m->nextEventSeq))
                return false;
        } else if (!kind.empty()) {
            return false;
        }
    }
    return all.count(IR_ID) == 1 && all.count(IT_ID) == 1;
}

}  // namespace

void loadState(std::map<uint32_t, Model>& all) {
    // Nothing read yet: the first change writes the file (also after a reset over a state file).
    g_written->clear();
    g_writtenDigest->clear();
    g_leftInPlace = false;
    g_fileUnknown = false;
    // What the file holds until it is read: the controllers' first state.
    struct Kept {
        std::map<uint32_t, Model>& all;
        ~Kept() {
            *g_kept = all;
            digestOf(all, *g_keptDigest);
        }
    } const kept{all};
    char const* path = stateFile();
    if (path == nullptr)
        return;
    // Only a regular file is read: anything else in its place (a FIFO would hold the start for
    // ever), or a file that cannot be read, is set aside with a message, and the controllers start
    // from their first state. What cannot even be moved is never written over.
    standin::StateFileRead const file =
        standin::readStateFile(path, "libveltolibtj",
                               {g_stateReadError.load(std::memory_order_relaxed),
                                g_stateMoveError.load(std::memory_order_relaxed)});
    if (file.outcome != standin::StateFileRead::MISSING)
        *g_lastError = file.message;
    if (file.outcome == standin::StateFileRead::LEFT_IN_PLACE) {
        g_leftInPlace = true;
        *g_leftPath = path;
    }
    if (file.outcome != standin::StateFileRead::READ)
        return;
    std::map<uint32_t, Model> read;
    if (!parse(file.text, read))
        return;
    // The piEnabled test control is not part of the state.
    all = std::move(read);
    *g_written = file.text;
}

void failStateFile(int readError, int moveError) {
    g_stateReadError.store(readError, std::memory_order_relaxed);
    g_stateMoveError.store(moveError, std::memory_order_relaxed);
}

std::string lastStateFileMessage() { return *g_lastError; }

bool saveState(std::map<uint32_t, Model>& all) {
    char const* path = stateFile();
    if (path == nullptr || all.empty() || (g_leftInPlace && *g_leftPath == path)) {
        eventsKept();
        return true;
    }
    digestOf(all, *g_digest);
    if (!g_fileUnknown && !g_writtenDigest->empty() && *g_digest == *g_writtenDigest) {
        eventsKept();
        return true;
    }
    // Whether the command changed the controllers: a failed write loses nothing else.
    bool const changed = *g_digest != *g_keptDigest;
    std::string const text = textOf(all);
    if (!g_fileUnknown && text == *g_written) {
        g_writtenDigest->swap(*g_digest);
        eventsKept();
        return true;
    }
    // Written beside, flushed and renamed over the old file, never through a link
    // (standin::writeStateFile).
    std::string error;
    bool replaced = false;
    if (standin::writeStateFile(path, text, error, &replaced)) {
        *g_written = text;
        *g_writtenDigest = *g_digest;
        *g_kept = all;
        g_keptDigest->swap(*g_digest);
        g_fileUnknown = false;
        eventsKept();
        return true;
    }
    *g_lastError = error;
    // The file is written again by the next call, whatever it changes.
    g_fileUnknown = true;
    if (!changed) {
        // Nothing of this command's is lost.
        eventsKept();
        return true;
    }
    // The change is taken back: the controllers as the file holds them, and the events it logged
    // never go out.
    for (auto& [id, m] : all) {
        int const piEnabled = m.piEnabled;
        auto const kept = g_kept->find(id);
        if (kept != g_kept->end())
            m = kept->second;
        m.piEnabled = piEnabled;
    }
    eventsLost();
    if (replaced) {
        // Only the directory's flush failed: the file holds the change, which the state as it is
        // now replaces at once; a write that fails here too is made by the next call.
        std::string const back = textOf(all);
        std::string ignored;
        g_fileUnknown = !standin::writeStateFile(path, back, ignored);
        if (!g_fileUnknown) {
            *g_written = back;
            digestOf(all, *g_writtenDigest);
        }
    }
    return false;
}

void driveAdded(uint32_t ctrlId, Drive const& drive) {
    auto const kept = g_kept->find(ctrlId);
    if (kept == g_kept->end())
        return;
    kept->second.drives.push_back(drive);
    digestOf(*g_kept, *g_keptDigest);
}

void modelsDropped() { g_writtenDigest->clear(); }

std::string stateText(std::map<uint32_t, Model> const& all) { return textOf(all); }

}  // namespace tj
