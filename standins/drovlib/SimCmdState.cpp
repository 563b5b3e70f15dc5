/*
 * Keeps the state the simulated firmware's commands share and builds the binary records they
 * answer with. The state hangs off the controller and is created on first use by cmdState, through
 * which the other functions reach it. Simulated operations have no clock: a progress read calls
 * stepPdOps or stepLdOps, which advance what is running, log its completion and, for a rebuild,
 * update the drive. The record builders read the controller's arrays, logical drives and spares as
 * they stand, so changes must be complete before a record is built. Array removal also lives here,
 * because it touches drives, spares, stored sizes and array numbers together.
 */
#include "standins/drovlib/SimCmdState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"

namespace drovsim {

namespace {

// Top of the 16-bit progress scale, on which 0x8000 is half way.
constexpr uint16_t PROGRESS_DONE = 0xFFFF;
// Each progress read moves a running operation a quarter of the way: four reads finish it.
constexpr uint32_t PROGRESS_STEP = 0x4000;
// Simulated seconds added per read, however much real time has passed.
constexpr uint16_t ELAPSED_STEP = 30;

// Advances one operation (a paused one stays where it is); true when it has just finished.
bool step(OpProgress& op) {
    // Paused and idle operations gain neither progress nor elapsed time, and they report false
    // just like one still under way, so a caller acts on completion once.
    if (!runs(op)) return false;
    op.elapsed = static_cast<uint16_t>(op.elapsed + ELAPSED_STEP);
    // The sum is made in 32 bits because 0xC000 + 0x4000 = 0x10000 would wrap to 0 in 16 bits and
    // the operation would never finish.
    const uint32_t next = uint32_t(op.progress) + PROGRESS_STEP;
    if (next >= PROGRESS_DONE) {
        // Finishing resets the whole record, so it is already inactive and its figures are gone by
        // the time the caller sees true.
        op = OpProgress{};
        return true;
    }
    op.progress = static_cast<uint16_t>(next);
    return false;
}

std::array<uint8_t, 208> defaultPrProps() {
    std::array<uint8_t, 208> p{};
    p[0] = 0;                     // automatic
    qvSetLe32(p.data(), 4, 168);      // hours between runs
    qvSetLe32(p.data(), 200, 0xFFFFFFFFu);  // automatic start
    return p;
}

_QV_BBU_PROPERTIES defaultBbuProps() {
    _QV_BBU_PROPERTIES p{};
    // 30 days are 2,592,000 seconds; the 7 days below are 604,800.
    p.autoLearnPeriod = 30 * 24 * 3600;  // seconds
    p.nextLearnPeriod = 7 * 24 * 3600;
    p.learnDelayInterval = 0;
    p.autoLearnMode = 0;
    return p;
}

}  // namespace

CmdState& cmdState(Controller& c) {
    // Defaults are filled in once, on the first call for a controller; later calls return the same
    // object, so changes made through the reference persist.
    if (!c.cmdState) {
        c.cmdState = std::make_shared<CmdState>();
        c.cmdState->prProps = defaultPrProps();
        c.cmdState->bbuProps = defaultBbuProps();
        // The oldest event present at first use is taken as the boot event. With an empty log the
        // field keeps its default, so when this function first runs relative to logging matters.
        if (!c.events.empty()) c.cmdState->bootEventSeq = c.events.front().seqNum;
    }
    return *c.cmdState;
}

EnclState& enclState(Controller& c, const Enclosure& e) {
    // The lists are fitted to the enclosure's present parts on each call. Values already set are
    // kept, new entries start as false or default, and entries beyond a smaller count are dropped,
    // so callers may index by part number straight away.
    EnclState& s = cmdState(c).encl[e.deviceId];
    s.thresholds.resize(e.tempSensors.size());
    s.psOff.resize(e.powerSupplies.size(), false);
    s.fanOff.resize(e.fans.size(), false);
    s.slotIdent.resize(e.slots, false);
    return s;
}

// The field is cleared to its full width first, so short text is padded with zeros. Longer text is
// cut, and text that fills the field has no terminator: "0001" in a width of 4 leaves none. The
// caller must make sure off + width lies within the buffer.
void putText(uint8_t* p, size_t off, size_t width, const std::string& text) {
    std::memset(p + off, 0, width);
    std::memcpy(p + off, text.data(), std::min(width, text.size()));
}

void logCtrlEvent(Controller& c, uint16_t code, uint16_t locale, const std::string& text) {
    // Called for its side effect: the state must exist before the event is added, or a first event
    // logged here would be taken as the boot event. The two functions below do the same.
    cmdState(c);
    logEvent(c, code, locale, CLASS_INFO, text);
}

void logPdEvent(Controller& c, uint16_t code, uint16_t deviceId, int8_t cls, const std::string& text) {
    cmdState(c);
    logEvent(c, code, LOCALE_PD, cls, text);
    // The event just added is completed in place. Its arguments hold the device id at 0, enclosure
    // index at 2 and slot at 3, then for a state change the old state at 4, which the caller adds,
    // and the new one at 8.
    Event& e = c.events.back();
    e.argType = ARGS_PD;
    qvSetLe16(e.args, 0, deviceId);
    // The drive's address (its enclosure, its slot), and its state now as the new state of a state
    // change.
    if (const Drive* d = findDrive(c, deviceId)) {
        e.args[2] = enclosureIndexOf(*d);
        e.args[3] = d->slot;
        if (code == evt::PD_STATE_CHANGE) qvSetLe32(e.args, 8, d->fwState);
    }
}

void logLdEvent(Controller& c, uint16_t code, uint8_t targetId, int8_t cls, const std::string& text) {
    cmdState(c);
    logEvent(c, code, LOCALE_LD, cls, text);
    Event& e = c.events.back();
    e.argType = ARGS_LD;
    qvSetLe16(e.args, 0, targetId);
}

// The pointer refers to the element inside the controller's list, so adding or removing logical
// drives can invalidate it.
LogicalDrive* findLd(Controller& c, uint8_t targetId) {
    for (LogicalDrive& ld : c.lds)
        if (ld.targetId == targetId) return &ld;
    return nullptr;
}

Array* findArrayMutable(Controller& c, uint16_t ref) {
    for (Array& a : c.arrays)
        if (a.ref == ref) return &a;
    return nullptr;
}

// Usable blocks per member. A stored size wins; otherwise it is the smallest member, skipping
// missing and unknown drives: 1000, missing and 900 give 900.
uint64_t arrayUsable(Controller& c, const Array& a) {
    CmdState& s = cmdState(c);
    auto it = s.arrayUsable.find(a.ref);
    if (it != s.arrayUsable.end()) return it->second;
    uint64_t usable = UINT64_MAX;
    for (uint16_t id : a.drives) {
        const Drive* d = id == NO_DEVICE ? nullptr : findDrive(c, id);
        if (d != nullptr) usable = std::min(usable, d->coercedBlocks);
    }
    // No member was found, so the starting maximum must not escape as a size; the array counts as
    // having no room.
    return usable == UINT64_MAX ? 0 : usable;
}

// Don't pass NO_DEVICE: missing members are stored under that value, so the search would return
// the first array with a gap.
Array* arrayOfDrive(Controller& c, uint16_t deviceId) {
    for (Array& a : c.arrays)
        if (std::find(a.drives.begin(), a.drives.end(), deviceId) != a.drives.end()) return &a;
    return nullptr;
}

namespace {

// Every array numbered above a removed one moves down by one for each removed below it, wherever
// its number is written: the logical drives' spans, the dedicated spares' lists, the array sizes.
void closeArrayGaps(Controller& c, const std::vector<uint16_t>& removed) {
    // With 1 and 3 removed, array 4 becomes 2, array 2 becomes 1 and array 0 stays. The function
    // expects old numbers, so it must be applied exactly once to each stored reference.
    auto moved = [&](uint16_t ref) {
        uint16_t below = 0;
        for (uint16_t gone : removed) below = static_cast<uint16_t>(below + (gone < ref ? 1 : 0));
        return static_cast<uint16_t>(ref - below);
    };
    CmdState& s = cmdState(c);
    // The sizes are rebuilt in a fresh map, because renaming keys in place could overwrite an
    // entry that hasn't been moved yet.
    std::map<uint16_t, uint64_t> usable;
    for (const auto& entry : s.arrayUsable) usable[moved(entry.first)] = entry.second;
    s.arrayUsable = usable;
    for (Array& a : c.arrays) a.ref = moved(a.ref);
    for (LogicalDrive& ld : c.lds)
        for (uint16_t& ref : ld.arrays) ref = moved(ref);
    for (Spare& sp : c.spares)
        for (uint16_t& ref : sp.arrays) ref = moved(ref);
}

}  // namespace

// Call this after logical drives have been removed: an array is kept as long as one logical drive
// still lists it, and otherwise its members and dedicated spares are released with it.
void dropUnusedArrays(Controller& c) {
    CmdState& s = cmdState(c);
    std::vector<uint16_t> removed;
    // The loop has no step of its own, since erasing yields the next position and a kept array
    // advances explicitly.
    for (auto it = c.arrays.begin(); it != c.arrays.end();) {
        bool used = false;
        for (const LogicalDrive& ld : c.lds)
            used = used || std::find(ld.arrays.begin(), ld.arrays.end(), it->ref) != ld.arrays.end();
        if (used) {
            ++it;
            continue;
        }
        for (uint16_t id : it->drives) {
            Drive* d = id == NO_DEVICE ? nullptr : findDrive(c, id);
            if (d == nullptr) continue;
            const uint16_t from = d->fwState;
            // Failed members stay bad and the rest become good, the same rule pdMarkMissing
            // applies.
            d->fwState = from == QV_PD_STATE_FAILED ? QV_PD_STATE_UNCONFIGURED_BAD : QV_PD_STATE_UNCONFIGURED_GOOD;
            // Drops everything kept for the drive: running operations, the locate flag and the
            // prepared-for-removal flag.
            s.pdOps.erase(id);
            logPdEvent(c, evt::PD_STATE_CHANGE, id, CLASS_INFO, "State change on PD " + std::to_string(id));
            // logPdEvent has already written the new state from the drive; the old one is known
            // only here.
            qvSetLe32(c.events.back().args, 4, from);
        }
        // Dedicated spares lose the array; one left serving nothing is released.
        const uint16_t ref = it->ref;
        for (auto sp = c.spares.begin(); sp != c.spares.end();) {
            auto& arrs = sp->arrays;
            // Noted before the array is taken out, because a global spare's list is empty from the
            // start and must not be mistaken for a dedicated one that has just lost its last
            // array.
            const bool dedicated = !arrs.empty();
            arrs.erase(std::remove(arrs.begin(), arrs.end(), ref), arrs.end());
            if (dedicated && arrs.empty()) {
                // Copied out because the spare is erased before the event is logged.
                const uint16_t spareId = sp->deviceId;
                if (Drive* d = findDrive(c, spareId)) d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
                sp = c.spares.erase(sp);
                logPdEvent(c, evt::SPARE_DEDICATED_DISABLED, spareId, CLASS_INFO,
                           "Dedicated Hot Spare disabled on PD " + std::to_string(spareId));
            } else {
                ++sp;
            }
        }
        // Otherwise a later array given the same number would inherit this one's size.
        s.arrayUsable.erase(ref);
        removed.push_back(ref);
        it = c.arrays.erase(it);
    }
    // Renumbering waits until the loop is over, because the loop matches arrays to logical drives
    // and spares by their old numbers.
    if (s.closesArrayGaps && !removed.empty()) closeArrayGaps(c, removed);
}

// Drives' worth of data in one array: 4 drives hold 2 at level 1, 3 at level 5 and 2 at level 6.
// The result is at least 1, even for an empty or too small array, so a size computed from it
// doesn't collapse to zero.
uint32_t dataDrivesOf(uint8_t raidLevel, size_t drives) {
    const uint32_t n = static_cast<uint32_t>(drives);
    switch (raidLevel) {
        case 1:
        case 0x11: return n / 2 == 0 ? 1 : n / 2;
        case 5: return n > 1 ? n - 1 : 1;
        case 6: return n > 2 ? n - 2 : 1;
        default: return n == 0 ? 1 : n;
    }
}

void buildLdRecord(Controller& c, const LogicalDrive& ld, _QV_LD_CONFIG& r) {
    r = _QV_LD_CONFIG{};
    CmdState& s = cmdState(c);
    auto props = s.ldProps.find(ld.targetId);
    // Stored properties are taken whole, then the target id and sequence number are overwritten
    // from the logical drive so an old copy can't report outdated ones. The name and cache
    // defaults below apply only when nothing is stored.
    if (props != s.ldProps.end()) r.properties = props->second;
    r.properties.targetId = ld.targetId;
    r.properties.seqNum = ld.seqNum;
    if (props == s.ldProps.end()) {
        putText(reinterpret_cast<uint8_t*>(r.properties.name), 0, sizeof r.properties.name, ld.name);
        r.properties.defaultCachePolicy = 0x01;  // write back
        r.properties.currentCachePolicy = 0x01;
        if (c.dlc) r.properties.atomicBits |= 0x04;  // DLC on
    }
    r.primaryRaidLevel = ld.raidLevel;
    r.stripeSize = ld.stripeSize;
    // The first array stands for all spans: its member count, missing rows included, is reported
    // as the drives per span.
    const Array* first = ld.arrays.empty() ? nullptr : findArray(c, ld.arrays[0]);
    r.numDrives = static_cast<uint8_t>(first != nullptr ? first->drives.size() : 0);
    // Capped to what the record's span list can hold.
    const size_t spans = std::min<size_t>(ld.arrays.size(), QV_MAX_SPANS);
    r.spanDepth = static_cast<uint8_t>(spans);
    r.state = ld.state;
    r.isConsistent = 1;
    // Must come after the stored properties are copied in, so that a blocked drive overrides the
    // access policy found there.
    if (s.accessBlocked[ld.targetId]) {
        r.properties.accessPolicy = 3;
        r.accessBlockedFlag = 1;
    }
    for (size_t i = 0; i < spans; ++i) {
        r.span[i].startBlock = ld.startBlock;
        r.span[i].numBlocks = ld.blocksPerDrive;
        r.span[i].arrayRef = ld.arrays[i];
    }
}

void buildLdInfo(Controller& c, const LogicalDrive& ld, _QV_LD_INFO& info) {
    info = _QV_LD_INFO{};
    buildLdRecord(c, ld, info.ldConfig);
    const Array* first = ld.arrays.empty() ? nullptr : findArray(c, ld.arrays[0]);
    const uint64_t data = dataDrivesOf(ld.raidLevel, first != nullptr ? first->drives.size() : 0);
    // Blocks per drive, times data drives per array, times arrays: 1000 blocks at level 5 over two
    // arrays of 4 drives give 1000 * 3 * 2 = 6000.
    info.size = ld.blocksPerDrive * data * ld.arrays.size();
    const LdOps& ops = cmdState(c).ldOps[ld.targetId];
    // progress[]: consistency check, background and foreground initialisation, reconstruction,
    // each {progress, elapsed seconds}.
    const OpProgress* list[4] = {&ops.cc, &ops.bgi, &ops.fgi, &ops.recon};
    uint8_t active = 0;
    for (int i = 0; i < 4; ++i) {
        if (!list[i]->active) continue;
        active = static_cast<uint8_t>(active | (1u << i));
        info.progress[2 * i] = list[i]->progress;
        info.progress[2 * i + 1] = list[i]->elapsed;
    }
    info.activeBits = active;
    // A reconstruction is reported twice, as bit 3 of activeBits and in this flag.
    info.reconstructActive = ops.recon.active ? 1 : 0;
    // Bit 2: protection information may be switched off on this logical drive.
    if (c.protectionInfo && !cmdState(c).piDisabled[ld.targetId]) info.ldFeatureBits |= 0x04;
    buildLdPage83(c, ld, info.ldVpdPage83);
}

void buildLdPage83(const Controller& c, const LogicalDrive& ld, uint8_t (&page)[64]) {
    std::memset(page, 0, sizeof page);
    const bool made = ld.createdSeq != 0;
    // A logical drive with a creation sequence gets a 16-byte identifier that ends in its creation
    // time and sequence; one without gets the first 8 bytes alone. The page length in byte 3 adds
    // the 4-byte designator header, giving 20 or 12.
    const uint8_t length = made ? 16 : 8;
    const uint8_t head[8] = {0x00, 0x83, 0x00, static_cast<uint8_t>(4 + length), 0x01, 0x03, 0x00, length};
    std::memcpy(page, head, sizeof head);
    // Adding the target id gives the logical drives of one controller different identifiers.
    putBe64(page, 8, (c.sasAddress | 0x0200000000000000ull) + ld.targetId);
    if (!made) return;
    // Both values are written most significant byte first, at bytes 16 to 19 and 20 to 23.
    for (int i = 0; i < 4; ++i) {
        page[16 + i] = static_cast<uint8_t>(ld.createdAt >> (24 - 8 * i));
        page[20 + i] = static_cast<uint8_t>(ld.createdSeq >> (24 - 8 * i));
    }
}

// Serialises header, arrays, logical drives and spares in that order. The buffer is sized from the
// stride constants while the copies advance by the struct sizes, so the two must agree or records
// would run past the end or leave gaps. The counts in the header let a reader find each section.
std::vector<uint8_t> buildConfig(Controller& c) {
    const size_t size = QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * c.arrays.size() +
                        QV_CONFIG_LD_STRIDE * c.lds.size() + QV_CONFIG_SPARE_STRIDE * c.spares.size();
    std::vector<uint8_t> out(size, 0);
    _QV_CONFIG_DATA head{};
    head.size = static_cast<uint32_t>(size);
    head.arrayCount = static_cast<uint16_t>(c.arrays.size());
    head.arraySize = QV_CONFIG_ARRAY_STRIDE;
    head.ldCount = static_cast<uint16_t>(c.lds.size());
    head.ldSize = QV_CONFIG_LD_STRIDE;
    head.spareCount = static_cast<uint16_t>(c.spares.size());
    head.spareSize = QV_CONFIG_SPARE_STRIDE;
    std::memcpy(out.data(), &head, sizeof head);
    size_t off = sizeof head;
    for (const Array& a : c.arrays) {
        _QV_ARRAY r{};
        r.size = arrayUsable(c, a);
        r.numDrives = static_cast<uint8_t>(std::min<size_t>(a.drives.size(), QV_MAX_ARRAY_DRIVES));
        r.arrayRef = a.ref;
        for (size_t k = 0; k < r.numDrives; ++k) {
            // A missing or unknown member keeps its row with NO_DEVICE and zeros, so row numbers
            // in the record match those pdReplaceMissing expects.
            const Drive* d = a.drives[k] == NO_DEVICE ? nullptr : findDrive(c, a.drives[k]);
            r.drives[k].deviceId = d != nullptr ? d->deviceId : NO_DEVICE;
            r.drives[k].seqNum = d != nullptr ? d->seqNum : 0;
            r.drives[k].fwState = d != nullptr ? d->fwState : 0;
            r.drives[k].enclPosition = d != nullptr ? d->enclPosition : 0;
            r.drives[k].slot = d != nullptr ? d->slot : 0;
        }
        std::memcpy(out.data() + off, &r, sizeof r);
        off += sizeof r;
    }
    for (const LogicalDrive& ld : c.lds) {
        _QV_LD_CONFIG r;
        buildLdRecord(c, ld, r);
        std::memcpy(out.data() + off, &r, sizeof r);
        off += sizeof r;
    }
    for (const Spare& s : c.spares) {
        const Drive* d = findDrive(c, s.deviceId);
        _QV_SPARE r{};
        r.deviceId = s.deviceId;
        r.seqNum = d != nullptr ? d->seqNum : 0;
        // Type bit 0 marks a dedicated spare, mirroring what makeSpare accepts.
        r.spareType = s.arrays.empty() ? 0 : 1;
        r.arrayCount = static_cast<uint8_t>(std::min<size_t>(s.arrays.size(), QV_MAX_SPARE_ARRAYS));
        for (size_t i = 0; i < r.arrayCount; ++i) r.arrayRef[i] = s.arrays[i];
        std::memcpy(out.data() + off, &r, sizeof r);
        off += sizeof r;
    }
    return out;
}

void stepPdOps(Controller& c, uint16_t deviceId) {
    PdOps& ops = cmdState(c).pdOps[deviceId];
    Drive* d = findDrive(c, deviceId);
    // The step stands first in the condition so that the operation advances even when the drive
    // can't be found. The new state is set before recomputing and logging, as both work from it.
    if (step(ops.rebuild) && d != nullptr) {
        d->fwState = QV_PD_STATE_ONLINE;
        recomputeLdStates(c);
        logPdEvent(c, evt::PD_RBLD_DONE, deviceId, CLASS_INFO, "Rebuild complete on PD " + std::to_string(deviceId));
        logPdEvent(c, evt::PD_STATE_CHANGE, deviceId, CLASS_INFO,
                   "State change on PD " + std::to_string(deviceId) + " from REBUILD to ONLINE");
        // Every logical drive that has this drive in one of its arrays gets its own event.
        for (LogicalDrive& ld : c.lds) {
            for (uint16_t ref : ld.arrays) {
                const Array* a = findArray(c, ref);
                if (a != nullptr && std::find(a->drives.begin(), a->drives.end(), deviceId) != a->drives.end())
                    logLdEvent(c, evt::LD_STATE_CHANGE, ld.targetId, CLASS_INFO,
                               "State change on VD " + std::to_string(ld.targetId));
            }
        }
    }
    if (step(ops.clear)) {
        logPdEvent(c, evt::PD_CLEAR_SUCCESSFUL, deviceId, CLASS_INFO, "Clear complete on PD " + std::to_string(deviceId));
    }
    // A drive's patrol read is the controller's: it holds while that is paused.
    if (!cmdState(c).prPaused) step(ops.patrol);
    // The copyback record is already reset when finishCopyback is called, so its progress can't be
    // read there.
    if (step(ops.copyback)) finishCopyback(c, deviceId);
}

void stepLdOps(Controller& c, uint8_t targetId) {
    // The four operations advance independently, so one call can finish several and log an event
    // for each, in this order.
    LdOps& ops = cmdState(c).ldOps[targetId];
    const std::string vd = "VD " + std::to_string(targetId);
    if (step(ops.cc)) logLdEvent(c, evt::CC_DONE, targetId, CLASS_INFO, "Consistency Check done on " + vd);
    if (step(ops.bgi)) logLdEvent(c, evt::BGI_DONE, targetId, CLASS_INFO, "Background Initialization done on " + vd);
    if (step(ops.fgi)) logLdEvent(c, evt::INIT_SUCCESSFUL, targetId, CLASS_INFO, "Initialization complete on " + vd);
    if (step(ops.recon)) logLdEvent(c, evt::RECON_DONE, targetId, CLASS_INFO, "Reconstruction done on " + vd);
}

}  // namespace drovsim
