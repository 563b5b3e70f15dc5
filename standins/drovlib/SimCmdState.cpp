#include "standins/drovlib/SimCmdState.h"

#include <algorithm>
#include <cstring>

#include "cardlib/records/DriveRecords.h"

namespace drovsim {

namespace {

constexpr uint16_t PROGRESS_DONE = 0xFFFF;
// Each progress read moves a running operation a quarter of the way: four reads finish it.
constexpr uint32_t PROGRESS_STEP = 0x4000;
constexpr uint16_t ELAPSED_STEP = 30;

// Advances one operation; true when it has just finished.
bool step(OpProgress& op) {
    if (!op.active) return false;
    op.elapsed = static_cast<uint16_t>(op.elapsed + ELAPSED_STEP);
    const uint32_t next = uint32_t(op.progress) + PROGRESS_STEP;
    if (next >= PROGRESS_DONE) {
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

std::array<uint8_t, 32> defaultBbuProps() {
    std::array<uint8_t, 32> p{};
    qvSetLe32(p.data(), 0, 30 * 24 * 3600);  // auto learn period, seconds
    qvSetLe32(p.data(), 4, 7 * 24 * 3600);   // next learn
    p[8] = 0;                            // learn delay
    p[9] = 0;                            // auto learn mode
    return p;
}

}  // namespace

CmdState& cmdState(Controller& c) {
    if (!c.cmdState) {
        c.cmdState = std::make_shared<CmdState>();
        c.cmdState->prProps = defaultPrProps();
        c.cmdState->bbuProps = defaultBbuProps();
        if (!c.events.empty()) c.cmdState->oldestEventSeq = c.events.front().seqNum;
    }
    return *c.cmdState;
}

EnclState& enclState(Controller& c, const Enclosure& e) {
    EnclState& s = cmdState(c).encl[e.deviceId];
    s.thresholds.resize(e.tempSensors.size());
    s.psOff.resize(e.powerSupplies.size(), false);
    s.fanOff.resize(e.fans.size(), false);
    s.slotIdent.resize(e.slots, false);
    return s;
}

void putText(uint8_t* p, size_t off, size_t width, const std::string& text) {
    std::memset(p + off, 0, width);
    std::memcpy(p + off, text.data(), std::min(width, text.size()));
}

void logCtrlEvent(Controller& c, uint16_t code, uint16_t locale, const std::string& text) {
    cmdState(c);
    logEvent(c, code, locale, CLASS_INFO, text);
}

void logPdEvent(Controller& c, uint16_t code, uint16_t deviceId, int8_t cls, const std::string& text) {
    cmdState(c);
    logEvent(c, code, LOCALE_PD, cls, text);
    Event& e = c.events.back();
    e.argType = ARGS_PD;
    qvSetLe16(e.args, 0, deviceId);
}

void logLdEvent(Controller& c, uint16_t code, uint8_t targetId, int8_t cls, const std::string& text) {
    cmdState(c);
    logEvent(c, code, LOCALE_LD, cls, text);
    Event& e = c.events.back();
    e.argType = ARGS_LD;
    qvSetLe16(e.args, 0, targetId);
}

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

uint64_t arrayUsable(Controller& c, const Array& a) {
    CmdState& s = cmdState(c);
    auto it = s.arrayUsable.find(a.ref);
    if (it != s.arrayUsable.end()) return it->second;
    uint64_t usable = UINT64_MAX;
    for (uint16_t id : a.drives) {
        const Drive* d = id == NO_DEVICE ? nullptr : findDrive(c, id);
        if (d != nullptr) usable = std::min(usable, d->coercedBlocks);
    }
    return usable == UINT64_MAX ? 0 : usable;
}

Array* arrayOfDrive(Controller& c, uint16_t deviceId) {
    for (Array& a : c.arrays)
        if (std::find(a.drives.begin(), a.drives.end(), deviceId) != a.drives.end()) return &a;
    return nullptr;
}

void dropUnusedArrays(Controller& c) {
    CmdState& s = cmdState(c);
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
            if (d != nullptr && d->fwState != QV_PD_STATE_FAILED) d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
            if (d != nullptr && d->fwState == QV_PD_STATE_FAILED) d->fwState = QV_PD_STATE_UNCONFIGURED_BAD;
            if (d != nullptr) s.pdOps.erase(id);
        }
        // Dedicated spares lose the array; one left serving nothing is released.
        const uint16_t ref = it->ref;
        for (auto sp = c.spares.begin(); sp != c.spares.end();) {
            auto& arrs = sp->arrays;
            const bool dedicated = !arrs.empty();
            arrs.erase(std::remove(arrs.begin(), arrs.end(), ref), arrs.end());
            if (dedicated && arrs.empty()) {
                if (Drive* d = findDrive(c, sp->deviceId)) d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
                sp = c.spares.erase(sp);
            } else {
                ++sp;
            }
        }
        s.arrayUsable.erase(ref);
        it = c.arrays.erase(it);
    }
}

uint32_t dataDrivesOf(uint8_t raidLevel, size_t drives) {
    const uint32_t n = static_cast<uint32_t>(drives);
    switch (raidLevel) {
        case 1: return n / 2 == 0 ? 1 : n / 2;
        case 5: return n > 1 ? n - 1 : 1;
        case 6: return n > 2 ? n - 2 : 1;
        default: return n == 0 ? 1 : n;
    }
}

void buildLdRecord(Controller& c, const LogicalDrive& ld, uint8_t* r) {
    std::memset(r, 0, 256);
    CmdState& s = cmdState(c);
    auto props = s.ldProps.find(ld.targetId);
    if (props != s.ldProps.end()) std::memcpy(r, props->second.data(), 32);
    r[0] = ld.targetId;
    qvSetLe16(r, 2, ld.seqNum);
    if (props == s.ldProps.end()) {
        putText(r, 4, 16, ld.name);
        r[20] = 0x01;  // default cache policy: write back
        r[23] = 0x01;
    }
    r[32] = ld.raidLevel;
    r[35] = ld.stripeSize;
    const Array* first = ld.arrays.empty() ? nullptr : findArray(c, ld.arrays[0]);
    r[36] = static_cast<uint8_t>(first != nullptr ? first->drives.size() : 0);
    const size_t spans = std::min<size_t>(ld.arrays.size(), 8);
    r[37] = static_cast<uint8_t>(spans);
    r[38] = ld.state;
    r[40] = 1;  // consistent
    for (size_t i = 0; i < spans; ++i) {
        qvSetLe64(r, 64 + 24 * i, ld.startBlock);
        qvSetLe64(r, 72 + 24 * i, ld.blocksPerDrive);
        qvSetLe16(r, 80 + 24 * i, ld.arrays[i]);
    }
}

void buildLdInfo(Controller& c, const LogicalDrive& ld, uint8_t* info) {
    std::memset(info, 0, 384);
    buildLdRecord(c, ld, info);
    const Array* first = ld.arrays.empty() ? nullptr : findArray(c, ld.arrays[0]);
    const uint64_t data = dataDrivesOf(ld.raidLevel, first != nullptr ? first->drives.size() : 0);
    qvSetLe64(info, 256, ld.blocksPerDrive * data * ld.arrays.size());
    const LdOps& ops = cmdState(c).ldOps[ld.targetId];
    const OpProgress* list[4] = {&ops.cc, &ops.bgi, &ops.fgi, &ops.recon};
    uint8_t active = 0;
    for (int i = 0; i < 4; ++i) {
        if (!list[i]->active) continue;
        active = static_cast<uint8_t>(active | (1u << i));
        qvSetLe16(info, 268 + 4 * i, list[i]->progress);
        qvSetLe16(info, 270 + 4 * i, list[i]->elapsed);
    }
    info[264] = active;
    info[302] = ops.recon.active ? 1 : 0;
    // Page 0x83 as the logical drive's INQUIRY answers it: one binary NAA identifier.
    const uint8_t head[8] = {0x00, 0x83, 0x00, 0x0C, 0x01, 0x03, 0x00, 0x08};
    std::memcpy(info + 304, head, sizeof head);
    putBe64(info, 304 + 8, (c.sasAddress | 0x0200000000000000ull) + ld.targetId);
}

std::vector<uint8_t> buildConfig(Controller& c) {
    const size_t size = 32 + 288 * c.arrays.size() + 256 * c.lds.size() + 40 * c.spares.size();
    std::vector<uint8_t> out(size, 0);
    uint8_t* p = out.data();
    qvSetLe32(p, 0, static_cast<uint32_t>(size));
    qvSetLe16(p, 4, static_cast<uint16_t>(c.arrays.size()));
    qvSetLe16(p, 6, 288);
    qvSetLe16(p, 8, static_cast<uint16_t>(c.lds.size()));
    qvSetLe16(p, 10, 256);
    qvSetLe16(p, 12, static_cast<uint16_t>(c.spares.size()));
    qvSetLe16(p, 14, 40);
    size_t off = 32;
    for (const Array& a : c.arrays) {
        uint8_t* r = p + off;
        qvSetLe64(r, 0, arrayUsable(c, a));
        r[8] = static_cast<uint8_t>(std::min<size_t>(a.drives.size(), 32));
        qvSetLe16(r, 10, a.ref);
        for (size_t k = 0; k < a.drives.size() && k < 32; ++k) {
            uint8_t* slot = r + 32 + 8 * k;
            const Drive* d = a.drives[k] == NO_DEVICE ? nullptr : findDrive(c, a.drives[k]);
            qvSetLe16(slot, 0, d != nullptr ? d->deviceId : NO_DEVICE);
            qvSetLe16(slot, 2, d != nullptr ? d->seqNum : 0);
            qvSetLe16(slot, 4, d != nullptr ? d->fwState : 0);
            slot[6] = d != nullptr ? d->enclPosition : 0;
            slot[7] = d != nullptr ? d->slot : 0;
        }
        off += 288;
    }
    for (const LogicalDrive& ld : c.lds) {
        buildLdRecord(c, ld, p + off);
        off += 256;
    }
    for (const Spare& s : c.spares) {
        uint8_t* r = p + off;
        const Drive* d = findDrive(c, s.deviceId);
        qvSetLe16(r, 0, s.deviceId);
        qvSetLe16(r, 2, d != nullptr ? d->seqNum : 0);
        r[4] = s.arrays.empty() ? 0 : 1;
        r[7] = static_cast<uint8_t>(std::min<size_t>(s.arrays.size(), 16));
        for (size_t i = 0; i < s.arrays.size() && i < 16; ++i) qvSetLe16(r, 8 + 2 * i, s.arrays[i]);
        off += 40;
    }
    return out;
}

void stepPdOps(Controller& c, uint16_t deviceId) {
    PdOps& ops = cmdState(c).pdOps[deviceId];
    Drive* d = findDrive(c, deviceId);
    if (step(ops.rebuild) && d != nullptr) {
        d->fwState = QV_PD_STATE_ONLINE;
        recomputeLdStates(c);
        logPdEvent(c, evt::PD_RBLD_DONE, deviceId, CLASS_INFO, "Rebuild complete on PD " + std::to_string(deviceId));
        logPdEvent(c, evt::PD_STATE_CHANGE, deviceId, CLASS_INFO,
                   "State change on PD " + std::to_string(deviceId) + " from REBUILD to ONLINE");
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
    step(ops.patrol);
}

void stepLdOps(Controller& c, uint8_t targetId) {
    LdOps& ops = cmdState(c).ldOps[targetId];
    const std::string vd = "VD " + std::to_string(targetId);
    if (step(ops.cc)) logLdEvent(c, evt::CC_DONE, targetId, CLASS_INFO, "Consistency Check done on " + vd);
    if (step(ops.bgi)) logLdEvent(c, evt::BGI_DONE, targetId, CLASS_INFO, "Background Initialization done on " + vd);
    if (step(ops.fgi)) logLdEvent(c, evt::INIT_SUCCESSFUL, targetId, CLASS_INFO, "Initialization complete on " + vd);
    if (step(ops.recon)) logLdEvent(c, evt::RECON_DONE, targetId, CLASS_INFO, "Reconstruction done on " + vd);
}

}  // namespace drovsim
