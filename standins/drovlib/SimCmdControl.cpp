/*
 * Lets a test or tool drive a simulated controller from outside: one group of C functions sets or
 * reads the simulated firmware's state, the other makes and deletes logical drives through the
 * firmware's own command handlers. The functions that touch a controller take the model's mutex
 * before they look it up, and keep it while they use pointers into it. Simple switches and reads
 * hold a plain guard and change memory without a state write. Operations that change the
 * configuration, the clock or running work get a settled controller under a movable lock, then
 * give that lock to saveState, so nothing of the controller may be read afterwards. Failures come
 * back as -1.
 */
#include "cardlib/records/Opcodes.h"
#include "standins/drovlib/SimCmdControl.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Endian.h"
#include "standins/drovlib/SimCmdState.h"
#include "standins/drovlib/SimRegistry.h"

using drovsim::Controller;
using drovsim::Model;

namespace {

// Answers a pointer into the controller's own list, so it is good only while the model's lock is
// held and the list is left alone. With a repeated device id the first entry wins.
const drovsim::Enclosure* findEnclosure(const Controller& c, uint16_t id) {
    for (const drovsim::Enclosure& e : c.enclosures)
        if (e.deviceId == id) return &e;
    return nullptr;
}

// The name a tool gives the logical drives it makes unless it is given one.
constexpr char TOOL_VOLUME_NAME[] = "tool";

// A tool's configuration record of one array and one logical drive named `name` (at most 15
// characters are kept) on it: the drives of the array, and the stretch of each drive the logical
// drive takes (numBlocks 0: all of it).
std::vector<uint8_t> toolVolumeRecord(uint8_t raidLevel, uint16_t arrayRef, const uint16_t* deviceIds,
                                      size_t count, uint64_t startBlock, uint64_t numBlocks, const char* name) {
    // The record has three zero-filled parts back to back: the header at offset 0, the array at
    // QV_CONFIG_HEADER_SIZE, and the logical drive one array stride after that. The header's
    // counts and strides must agree with this layout, because a reader finds the parts by them.
    std::vector<uint8_t> record(QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE + QV_CONFIG_LD_STRIDE, 0);
    _QV_CONFIG_DATA head{};
    head.size = static_cast<uint32_t>(record.size());
    head.arrayCount = 1;
    head.arraySize = QV_CONFIG_ARRAY_STRIDE;
    head.ldCount = 1;
    head.ldSize = QV_CONFIG_LD_STRIDE;
    // The spare stride is stated although the record has no spares; the spare count stays zero
    // from the initialisation of head.
    head.spareSize = QV_CONFIG_SPARE_STRIDE;
    _QV_ARRAY array{};
    array.arrayRef = arrayRef;
    array.numDrives = static_cast<uint8_t>(count);
    // No bound is checked here. Callers must keep count within QV_MAX_ARRAY_DRIVES, or this writes
    // past the drives the struct has room for.
    for (size_t i = 0; i < count; ++i) array.drives[i].deviceId = deviceIds[i];
    _QV_LD_CONFIG ld{};
    ld.primaryRaidLevel = raidLevel;
    ld.spanDepth = 1;
    ld.numDrives = array.numDrives;
    // The same reference as in the array entry above: it ties the span to the drives listed there.
    ld.span[0].arrayRef = arrayRef;
    ld.span[0].startBlock = startBlock;
    ld.span[0].numBlocks = numBlocks;
    // Copying at most one byte less than the field leaves its last byte zero from the
    // initialisation, so a name that is too long is cut and still terminated.
    std::memcpy(ld.properties.name, name, strnlen(name, sizeof ld.properties.name - 1));
    std::memcpy(record.data(), &head, sizeof head);
    std::memcpy(record.data() + QV_CONFIG_HEADER_SIZE, &array, sizeof array);
    std::memcpy(record.data() + QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE, &ld, sizeof ld);
    return record;
}

// Adds the tool's record to controller c as the firmware's own command does, and writes the
// card's state. Answers the new logical drive's target id, or -1 when the firmware refused it.
int addToolVolume(Model& model, std::unique_lock<std::mutex> lock, Controller& c, uint32_t ctrlId,
                  std::vector<uint8_t>& record) {
    // The lock comes in by value, so this function owns it: a refusal releases it on return, and
    // success passes it on to saveState. The controller must belong to the same model the lock
    // guards.
    drovsim::DcmdHandler const add = drovsim::findDcmd(QV_DCMD_CFG_ADD);
    if (add == nullptr) return -1;
    // The add command gets its input from the data buffer, so the mailbox stays zero. The context
    // refers to the caller's record without a copy of its own being made here, so the record has
    // to live until the handler returns.
    uint8_t mbox[12] = {};
    drovsim::DcmdContext ctx{c, ctrlId, QV_DCMD_CFG_ADD, 0, mbox, VK_DIR_TO_DEVICE,
                             drovsim::Span{record.data(), static_cast<uint32_t>(record.size())},
                             static_cast<uint32_t>(record.size())};
    if (add(ctx) != drovsim::FW_OK) return -1;
    // Read before the lock goes with the state's write: another request may change the card then.
    int const targetId = c.lds.back().targetId;
    // A failed write also answers -1, even though the handler has by then accepted the new drive.
    // A caller can't take -1 to mean that the controller is unchanged.
    return model.saveState(std::move(lock)) ? targetId : -1;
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

int DrovSimCmdSetLdAllowedOpsRefused(uint32_t ctrlId, int refused) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).ldAllowedOpsRefused = refused != 0;
    return 0;
}

// Each output pointer may be null when the caller has no use for that value. The three values are
// read under one lock, so they belong to the same moment.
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

int DrovSimCmdSetPhyTableAttached(uint32_t ctrlId, int attached) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).phyTableAttached = attached != 0;
    return 0;
}

int DrovSimCmdSetArrayGapsClosed(uint32_t ctrlId, int on) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).closesArrayGaps = on != 0;
    return 0;
}

int DrovSimCmdSetTargetsHandedOut(uint32_t ctrlId, int on) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).handsOutTargets = on != 0;
    return 0;
}

int DrovSimCmdSetPatrolReadWindow(uint32_t ctrlId, uint32_t statusReads) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    // The window is kept on the controller for later patrol reads. One in progress (state 2) also
    // has its remaining reads replaced below, so a change from 10 to 3 in mid-run leaves 3 reads
    // to go, however many were already used.
    c->patrolReadWindow = statusReads;
    drovsim::CmdState& s = drovsim::cmdState(*c);
    if (s.prState == 2) s.prReadsLeft = statusReads;
    return 0;
}

int DrovSimCmdFinishOperations(uint32_t ctrlId) {
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) return -1;
    drovsim::CmdState& s = drovsim::cmdState(*c);
    using drovsim::runs;
    int finished = 0;
    // Four progress reads finish any operation that runs; a fifth round finds none left. A paused
    // operation does not move on its own, here as on a card: it stays where it is, paused.
    for (int round = 0; round < 5; ++round) {
        // The ids are gathered before anything is stepped, so that a step which alters the
        // operation maps can't upset the loop that walks them. A drive with two running operations
        // is listed once.
        std::vector<uint16_t> drives;
        for (auto const& [deviceId, ops] : s.pdOps)
            if (runs(ops.rebuild) || runs(ops.clear) || (runs(ops.patrol) && !s.prPaused) || runs(ops.copyback))
                drives.push_back(deviceId);
        std::vector<uint8_t> targets;
        for (auto const& [targetId, ops] : s.ldOps)
            if (runs(ops.cc) || runs(ops.bgi) || runs(ops.fgi) || runs(ops.recon)) targets.push_back(targetId);
        if (drives.empty() && targets.empty()) break;
        // Counts drives and targets per round, not distinct operations: a single rebuild that
        // needs four rounds adds 4 to the result. A result of 0 means that nothing was running.
        finished += static_cast<int>(drives.size() + targets.size());
        for (uint16_t deviceId : drives) drovsim::stepPdOps(*c, deviceId);
        for (uint8_t targetId : targets) drovsim::stepLdOps(*c, targetId);
    }
    // Checked after the rounds, since the controller's own patrol state is separate from the
    // per-drive operations. A paused patrol read stays open, as does one with no reads left to
    // count down.
    if (s.prState == 2 && !s.prPaused && s.prReadsLeft > 0) {
        // As the status read that ends the window does.
        s.prState = 1;
        s.prReadsLeft = 0;
        // The iteration count and the logged event go together with the change of state, so a
        // later status read finds a patrol that ended in the normal way.
        ++s.prIterations;
        drovsim::logCtrlEvent(*c, drovsim::evt::PR_DONE, drovsim::LOCALE_CTRL, "Patrol Read complete");
        ++finished;
    }
    return model.saveState(std::move(lock)) ? finished : -1;
}

int DrovSimCmdGetThresholds(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t sensor, uint8_t out[4]) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    const drovsim::Enclosure* e = c != nullptr ? findEnclosure(*c, enclDeviceId) : nullptr;
    // The null controller case is folded into the null enclosure, so this one test covers both.
    // The sensor index is checked against the enclosure's sensor list, and the thresholds kept in
    // the enclosure state must have an entry for each of those sensors.
    if (e == nullptr || sensor >= e->tempSensors.size()) return -1;
    const drovsim::Thresholds& t = drovsim::enclState(*c, *e).thresholds[sensor];
    // The order of the four bytes is part of the interface: from the highest limit down to the
    // lowest.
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
    // Answers 1 for a supply that is switched off and 0 for one that is not, which leaves -1 free
    // for an unknown controller, enclosure or index.
    return drovsim::enclState(*c, *e).psOff[index] ? 1 : 0;
}

int DrovSimCmdSetElementStatus(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t type, uint32_t index, uint8_t code) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    // Searched here and not with findEnclosure, which gives a const pointer, because the element's
    // status is written below.
    drovsim::Enclosure* e = nullptr;
    if (c != nullptr)
        for (drovsim::Enclosure& candidate : c->enclosures)
            if (candidate.deviceId == enclDeviceId) e = &candidate;
    if (e == nullptr) return -1;
    // Each row ties an element type code to the enclosure list that holds its statuses, the event
    // to log and the words for the text. A new kind of element needs only a new row.
    struct Kind {
        uint8_t type;
        std::vector<uint8_t> drovsim::Enclosure::*elements;
        uint16_t event;
        const char* text;
    } const kinds[] = {{0x02, &drovsim::Enclosure::powerSupplies, 171, " power supply "},
                       {0x03, &drovsim::Enclosure::fans, 168, " fan "},
                       {0x04, &drovsim::Enclosure::tempSensors, 184, " temperature sensor "},
                       {0x07, &drovsim::Enclosure::sims, 174, " module "}};
    for (const Kind& k : kinds) {
        if (k.type != type) continue;
        std::vector<uint8_t>& elements = (*e).*k.elements;
        if (index >= elements.size()) return -1;
        elements[index] = code;
        // The generation goes up with each status change, so whoever compares it with an earlier
        // value can tell that the enclosure has changed.
        drovsim::enclState(*c, *e).generation++;
        // For type 0x03, enclosure 32, index 1 and code 2 the text reads "Enclosure PD 32 fan 1
        // status changed to 2".
        drovsim::logCtrlEvent(*c, k.event, drovsim::LOCALE_ENCL,
                              "Enclosure PD " + std::to_string(enclDeviceId) + k.text + std::to_string(index) +
                                  " status changed to " + std::to_string(code));
        // Fills in the event just logged, so it must follow logCtrlEvent directly, under the same
        // lock: another event in between would get the enclosure's id instead.
        qvSetLe16(c->events.back().args, 0, enclDeviceId);
        return 0;
    }
    return -1;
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
    // Null bytes are accepted with size 0, which empties the log.
    if (c == nullptr || (bytes == nullptr && size != 0)) return -1;
    drovsim::CmdState& s = drovsim::cmdState(*c);
    s.ttyLog.assign(bytes, bytes + size);
    // A chunk of 0 selects the default of 32760.
    s.ttyChunk = chunk == 0 ? 32760 : chunk;
    return 0;
}

int DrovSimCmdSetVolumeFeatures(uint32_t ctrlId, int ssdCache, int writeAtomicity) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    c->ssdCache = ssdCache != 0;
    c->writeAtomicity = writeAtomicity != 0;
    return 0;
}

int DrovSimCmdSetMirrorBroken(uint32_t ctrlId, uint8_t targetId, int broken) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    // The target id is not checked against the logical drives here, so the flag can be set before
    // the drive exists.
    drovsim::cmdState(*c).mirrorBroken[targetId] = broken != 0;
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

int DrovSimCmdSetFirmwareTime(uint32_t ctrlId, uint32_t seconds) {
    Model& model = Model::instance();
    // A movable lock, unlike in the plain setters: the new clock is part of what saveState writes
    // out, and that call takes the lock over.
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) return -1;
    c->firmwareClock = seconds;
    // What runs on the clock moves on to its new time at once, as the firmware's own clock would
    // have taken it there.
    drovsim::advanceFastInits(*c);
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimCmdSetAccessBlocked(uint32_t ctrlId, uint8_t targetId, int on) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    drovsim::cmdState(*c).accessBlocked[targetId] = on != 0;
    return 0;
}

int DrovSimCmdSetForeignConfigs(uint32_t ctrlId, uint32_t count) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    if (c == nullptr) return -1;
    // Replaces the whole list with default entries, so earlier ones are lost, and a count of 0
    // leaves none.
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
        // A link without a stored speed reads as -1, which keeps it apart from a stored speed of
        // 0.
        out->linkSpeed[i] = it == s.linkSpeeds.end() ? -1 : it->second;
    }
    out->flushes = s.flushes;
    out->foreignConfigs = static_cast<uint32_t>(s.foreign.size());
    // Three maps are merged into one bit mask per target: 1 for a cleared access policy, 2 for
    // cleared bad blocks, 4 for disabled PI. A target with the first and last reads 5. The bits
    // are added with OR, so the output has to be zeroed first, as it is above.
    for (auto const& e : s.accessPolicyCleared) out->clearedByTarget[e.first] |= e.second ? 1 : 0;
    for (auto const& e : s.badBlocksCleared) out->clearedByTarget[e.first] |= e.second ? 2 : 0;
    for (auto const& e : s.piDisabled) out->clearedByTarget[e.first] |= e.second ? 4 : 0;
    return 0;
}

int DrovSimCmdSetSelfTest(uint32_t ctrlId, uint16_t deviceId, uint32_t polls, int fails) {
    Model& model = Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    Controller* c = model.controller(ctrlId);
    // The drive has to exist when the test is set up; an unknown id is refused instead of being
    // stored for later.
    if (c == nullptr || drovsim::findDrive(*c, deviceId) == nullptr) return -1;
    drovsim::cmdState(*c).selfTestSetup[deviceId] = drovsim::CmdState::SelfTest{polls, fails != 0};
    return 0;
}

// ---- a management tool beside the provider ----
// Both run the firmware's own commands (found in the request tables) as a tool that shares the
// card with the provider would, so the controller changes and logs exactly as it does for them.

int DrovSimCreateVolume(uint32_t ctrlId, uint8_t raidLevel, const uint16_t* deviceIds, uint32_t count) {
    // Checked before the record is built, because toolVolumeRecord trusts the count and the
    // pointer.
    if (deviceIds == nullptr || count == 0 || count > QV_MAX_ARRAY_DRIVES) return -1;
    // One new array of the drives (a reference no array has: the firmware hands out its own) and
    // one logical drive over all of it.
    std::vector<uint8_t> record = toolVolumeRecord(raidLevel, 0xFFFE, deviceIds, count, 0, 0, TOOL_VOLUME_NAME);
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) return -1;
    return addToolVolume(model, std::move(lock), *c, ctrlId, record);
}

int DrovSimCreateVolumeInArray(uint32_t ctrlId, uint8_t raidLevel, uint16_t arrayRef, uint64_t blocksPerDrive) {
    // Takes no lock of its own: the called function locks the same mutex, and taking it twice on
    // one thread would be an error.
    return DrovSimCreateNamedVolumeInArray(ctrlId, raidLevel, arrayRef, blocksPerDrive, TOOL_VOLUME_NAME);
}

int DrovSimCreateNamedVolumeInArray(uint32_t ctrlId, uint8_t raidLevel, uint16_t arrayRef, uint64_t blocksPerDrive,
                                    const char* name) {
    // Zero blocks is refused because in the record it would mean the whole of each drive, which is
    // not what a caller asking for a stretch expects.
    if (blocksPerDrive == 0 || name == nullptr) return -1;
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    const drovsim::Array* held = c != nullptr ? drovsim::findArray(*c, arrayRef) : nullptr;
    // The array's drive count is checked for the same reason as a caller's list: the record has
    // room for QV_MAX_ARRAY_DRIVES.
    if (held == nullptr || held->drives.size() > QV_MAX_ARRAY_DRIVES) return -1;
    // The first stretch of the array that holds the blocks: the hole a deleted logical drive left,
    // or after the last one.
    std::vector<std::pair<uint64_t, uint64_t>> taken;
    // Stretches are half-open pairs of first block and the block after the last, counted per
    // drive. Logical drives on other arrays don't matter here.
    for (const drovsim::LogicalDrive& ld : c->lds)
        if (std::find(ld.arrays.begin(), ld.arrays.end(), arrayRef) != ld.arrays.end())
            taken.emplace_back(ld.startBlock, ld.startBlock + ld.blocksPerDrive);
    // The search below needs the stretches in order of their start, while the list of logical
    // drives need not be in that order.
    std::sort(taken.begin(), taken.end());
    uint64_t start = 0;
    for (const auto& stretch : taken) {
        // With 0-100 and 300-400 taken, 150 blocks start at 100, as 300 is not below 100 + 150.
        // For 250 blocks the hole is too small, so the start moves on to 400, after the last
        // stretch.
        if (stretch.first >= start + blocksPerDrive) break;
        // The maximum keeps the start from moving back when a stretch ends before an earlier one
        // does.
        start = std::max(start, stretch.second);
    }
    // The array's own reference and drives are repeated in the record, so it describes the
    // existing array with a new logical drive on it. The held pointer is still good here because
    // the lock has not been let go since the lookup.
    std::vector<uint8_t> record = toolVolumeRecord(raidLevel, arrayRef, held->drives.data(),
                                                   held->drives.size(), start, blocksPerDrive, name);
    return addToolVolume(model, std::move(lock), *c, ctrlId, record);
}

int DrovSimDeleteVolume(uint32_t ctrlId, uint8_t targetId) {
    drovsim::DcmdHandler const remove = drovsim::findDcmd(QV_DCMD_LD_DELETE);
    if (remove == nullptr) return -1;
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    drovsim::LogicalDrive* ld = c != nullptr ? drovsim::findLd(*c, targetId) : nullptr;
    if (ld == nullptr) return -1;
    // The mailbox names the logical drive by target id and sequence number.
    uint8_t mbox[12] = {};
    mbox[0] = targetId;
    // The sequence number is read from the drive as it is now, under the lock, so it matches what
    // the handler compares or uses. Target 3 with sequence number 0x0102 gives the mailbox bytes
    // 03 00 02 01.
    qvSetLe16(mbox, 2, ld->seqNum);
    // The delete command is told everything through the mailbox, hence the empty span and zero
    // length. After it succeeds, ld must not be used again, since the drive it points to is gone.
    drovsim::DcmdContext ctx{*c, ctrlId, QV_DCMD_LD_DELETE, 0, mbox, 0, drovsim::Span{}, 0};
    if (remove(ctx) != drovsim::FW_OK) return -1;
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimClearConfiguration(uint32_t ctrlId) {
    // Looked up before the lock is taken, as the handler does not depend on the controller.
    drovsim::DcmdHandler const clear = drovsim::findDcmd(QV_DCMD_CFG_CLEAR);
    if (clear == nullptr) return -1;
    Model& model = Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) return -1;
    uint8_t mbox[12] = {};
    // The command takes no target: the mailbox stays zero and there is no data, so it applies to
    // the controller named in the context.
    drovsim::DcmdContext ctx{*c, ctrlId, QV_DCMD_CFG_CLEAR, 0, mbox, 0, drovsim::Span{}, 0};
    if (clear(ctx) != drovsim::FW_OK) return -1;
    return model.saveState(std::move(lock)) ? 0 : -1;
}

}  // extern "C"
