// libveltolibtj.so: a stand-in for the integrated-RAID storage library "veltolibtj". It exports
// only ProcessLibCommandIR2, the same command-packet interface as the card library, and serves a
// fixed pair of controllers:
//   0x02000000  "Sim IR 2i"  integrated RAID (maximum 64 logical drives): drives 0-3 directly
//               attached, array 0 = drives 0 and 1 carrying RAID 1 logical drive 0 ("mirror"),
//               drive 3 a global hot spare;
//   0x02000001  "Sim IT 8e"  initiator-target (maximum 0 logical drives): drives 0 and 1.
// The SAS address of each controller is the text at byte 1424 of its information record, as the
// integrated-RAID libraries put it. The controllers' device ports carry the controller's address
// plus the port number; drive d is a SAS drive on port d modulo the port count, its one path the
// controller's address plus 0x100 and the device id. PCI information (1/11) gives bus 3
// (integrated RAID) or 4 (initiator-target), device 0, function 0. The controller list says
// "simulation", so the provider names drives by controller and device id instead of asking them
// for INQUIRY data. Each drive's inquiry data carries a serial number ("SN000A0000-3") in its
// vendor-specific bytes.
//
// Unsupported commands answer 0x800E, an unknown controller 0x800A, anything but InitLib and
// the version before InitLib 0x801A.
//
// What the family's library carries besides the reads of discovery:
// - firmware: the controller information lists the active firmware ("APP") and BIOS image
//   components with their versions and build dates, and the pending ones; a flash (1/3) takes an
//   image of at most 4 MiB (the controller's flash; a larger one answers 0x8012) whose version is
//   the text after its "@(#)" marker, optionally followed by a build date ("Mmm dd yyyy") and time
//   (an image without one answers 0x810F); kind byte 0 is the firmware, 1 to 3 a BIOS. The image
//   waits as a pending component ("Flash of new firmware image(s) complete", event 22) until the
//   controller reset (1/26) makes it active (event 452). The driver version (1/19) names the
//   driver "veltosas2".
// - the integrated-RAID controller's configuration changes as the library's commands change it:
//   a configuration record added (4/1: its arrays and its one logical drive; the arrays' drives go
//   online), a logical drive deleted (3/3, with its sequence number: arrays left without a logical
//   drive go, their drives back to unconfigured good), the configuration cleared (4/2: every
//   array, logical drive and spare). Its information gives the RAID levels 0, 1 and 1E with their
//   drive limits, stripe sizes from 4 KiB to 64 KiB, at most two arrays of one logical drive each,
//   and protection-information support. It lists the mirror's drives (3/11) and answers the
//   manufacturing-defaults direct command (6/3, opcode QV_DCMD_CTRL_MFC_DEFAULTS). It reports 256
//   MiB of memory.
// - initialisation: a new logical drive whose record has a non-zero initState is fast-initialised
//   on the library's clock, reported by events alone, never in a progress record: "Fast
//   initialization started on VD n" (70) as it starts, "Initialization progress on VD n is 25%"
//   (69, argument type 7: the progress word at 4, the elapsed seconds at 6) each quarter of its 4
//   seconds, and "Initialization complete on VD n" (72) at their end, each stamped with the time
//   it came about. It moves on as the clock goes, whether or not anyone asks the library: on the
//   event notifier's thread every 250 ms while one runs, before every command, and at once when a
//   test moves the clock. Deleting the logical drive or clearing the configuration ends it without
//   an event.
// - consistency check: 3/6 (with the sequence number) starts one on a redundant logical drive that
//   is optimal or partially degraded and runs none; it runs 8 seconds of the library's clock and
//   moves on as the fast initialisation does, logging "Consistency Check started on VD n" (66), its
//   progress each quarter (65, argument type 7) and "Consistency Check done on VD n" (58). 3/7
//   (with the sequence number) stops a running one, "Consistency Check aborted on VD n" (56).
//   Deleting the logical drive or clearing the configuration ends it without an event.
// - progress (3/8): the record of a logical drive; while a check runs, its active bit with its
//   progress and elapsed seconds, else all zeros (nothing runs that the record shows). The
//   logical drive's information (3/0) carries the same.
// - drives: their states change (2/1 online, 2/2 offline, 2/19 either), a drive of an array
//   that is offline or failed rebuilds (2/5 starts it, event 106; 2/6 cancels it, event 98; each
//   progress read 2/7 moves it a quarter of the way, and the last one brings it online with
//   events 100 and 114); the logical drives of a drive (2/16); global hot spares made and removed
//   (2/10, 2/13) with the drives' allowed operations (2/20). The family has no dedicated spares
//   and no copyback: its controllers report global hot spares only, and the provider sends
//   neither to them.
// - events: a log per controller (7/0, 7/1; at most 512 events) whose new events go to the
//   registered callbacks on a thread of the library's own (TjEvents.cpp).
// - the clock: seconds from 2000-01-01 00:00:00 by the host's local time, as the provider counts an
//   integrated-RAID controller's time; the events are stamped with it.
// - the state file: with VELTOLIBTJ_STATE set, what the commands change is kept in that file
//   between processes (TjState.cpp), running fast initialisations and checks with their start
//   included. A command's change is on the disk before it answers, and its events go to the
//   callbacks only then; a change whose write fails (a full disk) is not made: the command answers
//   0x0F, the controllers are as the file holds them, and the events it logged never go out.
// The controller information carries PCI device id 0x72 (VeltolibTjSetPciDeviceId sets another,
// read at the next discovery). Tests see the packets it received through VeltolibTjLastPacket.
// Test controls: VeltolibTjSetCommandHook (a function called before each command),
// VeltolibTjReset (the starting configuration, the clock running), VeltolibTjAddDrive (another
// drive, before discovery), VeltolibTjSetPIEnabled (the controller properties then answer, with the
// protection-information bit as given), VeltolibTjSetDriveState (a drive fails or comes back,
// logged as the controller logs it), VeltolibTjHoldClock and VeltolibTjRunClock (the clock held at
// a time, or running with the host's again), VeltolibTjClock (what it reads),
// VeltolibTjHoldEvents (new events wait for their delivery until released),
// VeltolibTjFailStateFile (reads of the state file, or its setting aside, fail with an errno),
// VeltolibTjStateFileHook (a function called before each step of a state file's write, which may
// fail the step), VeltolibTjStateFileDiskFull (the state file's disk full from a chosen write on)
// and VeltolibTjLastError (what the last load said of a state file it set aside,
// or the last write that failed).
//
// Threads: one mutex around every command and around each move of the timed work on the event
// notifier's thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The entries the provider and the tests look up by name.
#ifdef _WIN32
#define QVK_TJ_EXPORT __declspec(dllexport)
#else
#define QVK_TJ_EXPORT __attribute__((visibility("default")))
#endif

#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/EventCodes.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "env/NoDestroy.h"
#include "standins/statefile/StateFile.h"
#include "standins/veltolibtj/TjModel.h"
#include "vxk/adap/FacadeRecords.h"

using tj::Drive;
using tj::Image;
using tj::IR_ID;
using tj::IT_ID;
using tj::Model;
using tj::Progress;
using tj::TimedOp;

namespace {

constexpr uint32_t OK = 0;
constexpr uint32_t NOT_REGISTERED = 0x8005;
constexpr uint32_t NO_CONTROLLER = 0x800A;
constexpr uint32_t NO_DATA = 0x800B;
constexpr uint32_t TOO_SMALL = 0x800C;
constexpr uint32_t NOT_SUPPORTED = 0x800E;
constexpr uint32_t NOT_INITIALISED = 0x801A;
constexpr uint32_t NOT_FOUND = 12;
constexpr uint32_t INVALID_PARAMETER = 3;
// Flash answers: an image larger than the controller's flash, and one that names no version.
constexpr uint32_t IMAGE_TOO_LARGE = 0x8012;
constexpr uint32_t IMAGE_NOT_RECOGNISED = 0x810F;

constexpr uint64_t DRIVE_BLOCKS = 585937500;  // 300 GB of 512-byte blocks
constexpr uint16_t FLASH_MIB = 4;             // the controller's flash
constexpr char VERSION_MARKER[] = "@(#)";

// Event codes, locales and argument types as the card's firmware numbers them.
constexpr uint32_t EVT_FLASH_OK = QV_EVT_CTRL_FLASH_OK;
constexpr uint32_t EVT_LD_CC_ABORTED = QV_EVT_LD_CC_ABORTED;
constexpr uint32_t EVT_LD_CC_DONE = QV_EVT_LD_CC_DONE;
constexpr uint32_t EVT_LD_CC_PROGRESS = QV_EVT_LD_CC_PROGRESS;
constexpr uint32_t EVT_LD_CC_START = QV_EVT_LD_CC_START;
constexpr uint32_t EVT_LD_INIT_PROGRESS = QV_EVT_LD_INIT_PROGRESS;
constexpr uint32_t EVT_LD_INIT_START_FAST = QV_EVT_LD_INIT_START_FAST;
constexpr uint32_t EVT_LD_INIT_SUCCESSFUL = QV_EVT_LD_INIT_SUCCESSFUL;
constexpr uint32_t EVT_LD_STATE_CHANGE = QV_EVT_LD_STATE_CHANGE;
constexpr uint32_t EVT_PD_RBLD_ABORT_BY_USER = QV_EVT_PD_RBLD_ABORT_BY_USER;
constexpr uint32_t EVT_PD_RBLD_DONE = QV_EVT_PD_RBLD_DONE_PD;
constexpr uint32_t EVT_PD_RBLD_START = QV_EVT_PD_RBLD_START_AUTO;
constexpr uint32_t EVT_PD_STATE_CHANGE = QV_EVT_PD_STATE_CHANGE;
constexpr uint32_t EVT_RESETNOW_DONE = QV_EVT_CTRL_RESETNOW_DONE;
constexpr uint8_t ARGS_NONE = 0;
constexpr uint8_t ARGS_LD = 2;   // u16 target id; u32 previous and new state at 4 and 8
constexpr uint8_t ARGS_LD_PROG = 7;  // u16 target id; u16 progress and elapsed seconds at 4 and 6
constexpr uint8_t ARGS_PD = 10;  // u16 device id, slot at 3; u32 previous and new state at 4 and 8

// Each progress read moves a rebuild a quarter of the way; timed work reports each quarter of its
// time.
constexpr uint32_t PROGRESS_STEP = 0x4000;
constexpr uint16_t PROGRESS_DONE = 0xFFFF;
constexpr uint16_t ELAPSED_STEP = 30;

// Allowed-operation bits of a drive (2/20).
constexpr uint32_t OP_MAKE_ONLINE = 1u << 0;
constexpr uint32_t OP_MAKE_OFFLINE = 1u << 1;
constexpr uint32_t OP_MAKE_SPARE = 1u << 5;
constexpr uint32_t OP_REMOVE_SPARE = 1u << 6;
constexpr uint32_t OP_START_REBUILD = 1u << 9;
constexpr uint32_t OP_CANCEL_REBUILD = 1u << 10;

struct Controller {
    uint32_t id;
    char const* product;
    char const* sasText;
    uint8_t maxLds;
    bool withConfig;
    uint8_t devicePorts;
    uint8_t pciBus;
    uint16_t memoryMiB;
};

Controller const CONTROLLERS[] = {
    {IR_ID, "Sim IR 2i", "500605B0000A0000", 64, true, 2, 3, 256},
    {IT_ID, "Sim IT 8e", "500605B0000B0000", 0, false, 8, 4, 0},
};

uint64_t sasOf(Controller const& c) { return std::strtoull(c.sasText, nullptr, 16); }

uint64_t drivePath(Controller const& c, uint16_t deviceId) { return sasOf(c) + 0x100 + deviceId; }

bool g_initialised = false;
struct Received {
    uint32_t count = 0;
    _VK_LIB_CMD_PARAM_T last{};
};
// The tables of this library are never destroyed: a command may still run while the process
// ends. (The Linux library is linked to stay loaded once loaded, so they are not left behind at
// every unload either.)
env::NoDestroy<std::map<uint16_t, Received>> g_received;  // by type << 8 | command
constexpr uint16_t DEFAULT_PCI_DEVICE_ID = 0x72;
env::NoDestroy<std::map<uint32_t, uint16_t>> g_pciDeviceIds;  // by controller id, where a test set one

Controller const* find(uint32_t id) {
    for (Controller const& c : CONTROLLERS)
        if (c.id == id)
            return &c;
    return nullptr;
}

template <class Record>
Record* dataAs(_VK_LIB_CMD_PARAM_T* p, uint32_t& status) {
    if (p->pData == nullptr) {
        status = NO_DATA;
        return nullptr;
    }
    if (p->dataSize < sizeof(Record)) {
        status = TOO_SMALL;
        return nullptr;
    }
    std::memset(p->pData, 0, sizeof(Record));
    status = OK;
    return static_cast<Record*>(p->pData);
}

void copyText(char* field, size_t size, char const* text) {
    std::strncpy(field, text, size - 1);
}

void copyText(char* field, size_t size, std::string const& text) { copyText(field, size, text.c_str()); }

_QV_LD_CONFIG mirror() {
    _QV_LD_CONFIG ld;
    std::memset(&ld, 0, sizeof ld);
    ld.properties.targetId = 0;
    ld.properties.seqNum = 1;
    copyText(ld.properties.name, sizeof ld.properties.name, "mirror");
    ld.primaryRaidLevel = 1;
    ld.stripeSize = 7;
    ld.numDrives = 2;
    ld.spanDepth = 1;
    ld.state = QV_LD_STATE_OPTIMAL;
    ld.span[0].startBlock = 0;
    ld.span[0].numBlocks = DRIVE_BLOCKS;
    ld.span[0].arrayRef = 0;
    return ld;
}

_QV_ARRAY array0() {
    _QV_ARRAY a;
    std::memset(&a, 0, sizeof a);
    a.size = DRIVE_BLOCKS;
    a.numDrives = 2;
    a.arrayRef = 0;
    for (uint16_t i = 0; i < 2; ++i) {
        a.drives[i].deviceId = i;
        a.drives[i].seqNum = 1;
        a.drives[i].fwState = 0x18;
        a.drives[i].enclPosition = 0;
        a.drives[i].slot = static_cast<uint8_t>(i);
    }
    return a;
}

_QV_SPARE spareOf(uint16_t deviceId) {
    _QV_SPARE spare;
    std::memset(&spare, 0, sizeof spare);
    spare.deviceId = deviceId;
    spare.seqNum = 1;
    return spare;
}

Model& modelOf(Controller const& c) { return tj::models()[c.id]; }

Drive* findDrive(Model& m, uint16_t deviceId) {
    for (Drive& d : m.drives)
        if (d.deviceId == deviceId)
            return &d;
    return nullptr;
}

_QV_ARRAY const* findArray(Model const& m, uint16_t arrayRef) {
    for (_QV_ARRAY const& a : m.arrays)
        if (a.arrayRef == arrayRef)
            return &a;
    return nullptr;
}

// The array that holds the drive, or null.
_QV_ARRAY* arrayOfDrive(Model& m, uint16_t deviceId) {
    for (_QV_ARRAY& a : m.arrays)
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
            if (a.drives[k].deviceId == deviceId)
                return &a;
    return nullptr;
}

_QV_LD_CONFIG const* findLd(Model const& m, uint8_t targetId) {
    for (_QV_LD_CONFIG const& ld : m.lds)
        if (ld.properties.targetId == targetId)
            return &ld;
    return nullptr;
}

// The logical drive's size in blocks: its spans' blocks over the drives that carry data.
uint64_t ldBlocks(Model const& m, _QV_LD_CONFIG const& ld) {
    uint64_t total = 0;
    for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i) {
        _QV_ARRAY const* a = findArray(m, ld.span[i].arrayRef);
        uint64_t const drives = a != nullptr ? a->numDrives : ld.numDrives;
        total += ld.primaryRaidLevel == 0 ? ld.span[i].numBlocks * drives : ld.span[i].numBlocks * drives / 2;
    }
    return total;
}

bool usesArray(_QV_LD_CONFIG const& ld, uint16_t arrayRef) {
    for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i)
        if (ld.span[i].arrayRef == arrayRef)
            return true;
    return false;
}

// A drive's events carry its device id and slot, and for a state change its states before and now.
void logDriveEvent(Controller const& c, Model& m, uint32_t code, Drive const& d, uint16_t previous, int8_t cls,
                   std::string const& text) {
    uint8_t args[12] = {};
    qvSetLe16(args, 0, d.deviceId);
    args[3] = static_cast<uint8_t>(d.deviceId);
    qvSetLe32(args, 4, previous);
    qvSetLe32(args, 8, d.fwState);
    tj::logEvent(c.id, m, code, QV_EVT_LOCALE_PD, cls, ARGS_PD, args, sizeof args, text);
}

// The logical drives' states from their drives: a mirror with one drive missing its data is
// degraded, with none left offline; RAID 0 offline with any. A changed state is logged.
void updateLdStates(Controller const& c, Model& m) {
    for (_QV_LD_CONFIG& ld : m.lds) {
        unsigned members = 0;
        unsigned lost = 0;
        for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i)
            if (_QV_ARRAY const* a = findArray(m, ld.span[i].arrayRef))
                for (uint8_t k = 0; k < a->numDrives && k < QV_MAX_ARRAY_DRIVES; ++k) {
                    ++members;
                    Drive const* d = findDrive(m, a->drives[k].deviceId);
                    lost += d == nullptr || d->fwState != QV_PD_STATE_ONLINE;
                }
        uint8_t const state = lost == 0                                          ? QV_LD_STATE_OPTIMAL
                              : ld.primaryRaidLevel == 0 || lost >= members ? QV_LD_STATE_OFFLINE
                                                                                 : QV_LD_STATE_DEGRADED;
        if (state == ld.state)
            continue;
        uint8_t args[12] = {};
        qvSetLe16(args, 0, ld.properties.targetId);
        qvSetLe32(args, 4, ld.state);
        qvSetLe32(args, 8, state);
        ld.state = state;
        tj::logEvent(c.id, m, EVT_LD_STATE_CHANGE, QV_EVT_LOCALE_LD, state == QV_LD_STATE_OPTIMAL ? 0 : 1, ARGS_LD,
                     args, sizeof args, "State change on VD " + std::to_string(ld.properties.targetId));
    }
}

// The drive's state becomes `to`, logged as a state change, and the logical drives follow.
void changeDriveState(Controller const& c, Model& m, Drive& d, uint16_t to) {
    uint16_t const from = d.fwState;
    d.fwState = to;
    if (_QV_ARRAY* a = arrayOfDrive(m, d.deviceId))
        for (uint8_t k = 0; k < a->numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
            if (a->drives[k].deviceId == d.deviceId)
                a->drives[k].fwState = to;
    logDriveEvent(c, m, EVT_PD_STATE_CHANGE, d, from, to == QV_PD_STATE_FAILED ? 2 : 0,
                  "State change on PD " + std::to_string(d.deviceId));
    updateLdStates(c, m);
}

// An event about logical drive `target` of class `eventClass`: its target id first, then
// `progress` and `elapsed` seconds for a progress report (argument type 7).
void logLdEventAt(uint32_t at, Controller const& c, Model& m, uint32_t code, int8_t eventClass, uint8_t argType,
                  uint8_t target, uint16_t progress, uint16_t elapsed, std::string const& text) {
    uint8_t args[8] = {};
    qvSetLe16(args, 0, target);
    if (argType == ARGS_LD_PROG) {
        qvSetLe16(args, 4, progress);
        qvSetLe16(args, 6, elapsed);
    }
    tj::logEventAt(at, c.id, m, code, QV_EVT_LOCALE_LD, eventClass, argType, args, sizeof args, text);
}

// A kind of work a logical drive runs on the library's clock: where the model keeps it, how long it
// takes, and its events with the texts they start with ("<text>VD n", the progress's followed by
// " is 25%").
struct TimedKind {
    std::map<uint8_t, TimedOp> Model::*running;
    uint32_t seconds;
    uint32_t startCode, progressCode, endCode;
    char const* startText;
    char const* progressText;
    char const* endText;
};
TimedKind const FAST_INIT{&Model::fastInits, tj::FAST_INIT_SECONDS,
                          EVT_LD_INIT_START_FAST, EVT_LD_INIT_PROGRESS, EVT_LD_INIT_SUCCESSFUL,
                          "Fast initialization started on ", "Initialization progress on ",
                          "Initialization complete on "};
TimedKind const CHECK{&Model::checks, tj::CHECK_SECONDS,
                      EVT_LD_CC_START, EVT_LD_CC_PROGRESS, EVT_LD_CC_DONE,
                      "Consistency Check started on ", "Consistency Check progress on ",
                      "Consistency Check done on "};
TimedKind const* const TIMED_KINDS[] = {&FAST_INIT, &CHECK};

std::string vdText(uint8_t target) { return "VD " + std::to_string(target); }

// Work of `kind` on the logical drive starts at the clock's time now (one running starts again),
// its start logged.
void startTimed(TimedKind const& kind, Controller const& c, Model& m, uint8_t target) {
    uint32_t const now = tj::clockNow();
    (m.*kind.running)[target] = TimedOp{now, 0};
    logLdEventAt(now, c, m, kind.startCode, 0, ARGS_LD, target, 0, 0, kind.startText + vdText(target));
    tj::timedWorkStarted();
}

// The logical drive's timed work of every kind ends with no event (the drive went).
void dropTimed(Model& m, uint8_t target) {
    for (TimedKind const* kind : TIMED_KINDS)
        (m.*kind->running).erase(target);
}

// Every logical drive's timed work ends with no event (the configuration went).
void dropAllTimed(Model& m) {
    for (TimedKind const* kind : TIMED_KINDS)
        (m.*kind->running).clear();
}

// Moves the controller's timed work on to the clock's time now: each logs the quarters it passed,
// the last one's being its end, in the order they came about and stamped with their own times; a
// clock behind a start moves nothing. True while some still runs.
bool advanceTimed(Controller const& c, Model& m) {
    struct Due {
        uint32_t at;
        TimedKind const* kind;
        uint8_t target;
        uint8_t quarter;  // 1 to 4, 4 the end
    };
    uint32_t const now = tj::clockNow();
    std::vector<Due> due;
    for (TimedKind const* kind : TIMED_KINDS)
        for (auto& [target, op] : m.*kind->running) {
            uint64_t const elapsed = now >= op.started ? now - op.started : 0;
            uint8_t const quarters = static_cast<uint8_t>(std::min<uint64_t>(4, elapsed * 4 / kind->seconds));
            for (uint8_t q = static_cast<uint8_t>(op.quarters + 1); q <= quarters; ++q)
                due.push_back({op.started + kind->seconds * q / 4, kind, target, q});
            op.quarters = std::max(op.quarters, quarters);
        }
    std::stable_sort(due.begin(), due.end(), [](Due const& a, Due const& b) { return a.at < b.at; });
    for (Due const& d : due) {
        if (d.quarter < 4) {
            logLdEventAt(d.at, c, m, d.kind->progressCode, 0, ARGS_LD_PROG, d.target,
                         static_cast<uint16_t>(PROGRESS_STEP * d.quarter),
                         static_cast<uint16_t>(d.kind->seconds * d.quarter / 4),
                         d.kind->progressText + vdText(d.target) + " is " + std::to_string(25 * d.quarter) + "%");
            continue;
        }
        (m.*d.kind->running).erase(d.target);
        logLdEventAt(d.at, c, m, d.kind->endCode, 0, ARGS_LD, d.target, 0, 0, d.kind->endText + vdText(d.target));
    }
    bool running = false;
    for (TimedKind const* kind : TIMED_KINDS)
        running = running || !(m.*kind->running).empty();
    return running;
}

// The active bits of the logical drive's running operations and the {progress, elapsed seconds} of
// its consistency check, as its progress record and its information carry them; nothing but a
// check shows there. Caller moved the timed work on to now.
uint8_t checkProgress(Model const& m, uint8_t target, uint16_t& progress, uint16_t& elapsed) {
    auto const check = m.checks.find(target);
    if (check == m.checks.end())
        return 0;
    uint32_t const now = tj::clockNow();
    uint32_t const ran = std::min(now >= check->second.started ? now - check->second.started : 0, tj::CHECK_SECONDS);
    progress = static_cast<uint16_t>(std::min<uint32_t>(PROGRESS_DONE, ran * 0x10000u / tj::CHECK_SECONDS));
    elapsed = static_cast<uint16_t>(ran);
    return qvprogress::LD_CONSISTENCY_CHECK;
}

// A consistency check starts (3/6) on a redundant logical drive that is optimal or partially
// degraded and runs none, or stops (3/7) while it runs; both name the drive's sequence number.
uint32_t consistencyCheck(Controller const& c, Model& m, _QV_LD_CONFIG const& ld, _VK_LIB_CMD_PARAM_T* p) {
    if (p->devRef.ld.ldSeqNum != ld.properties.seqNum)
        return INVALID_PARAMETER;
    uint8_t const target = ld.properties.targetId;
    bool const running = m.checks.count(target) != 0;
    if (p->cmd == 7) {
        if (!running)
            return INVALID_PARAMETER;
        m.checks.erase(target);
        logLdEventAt(tj::clockNow(), c, m, EVT_LD_CC_ABORTED, 1, ARGS_LD, target, 0, 0,
                     "Consistency Check aborted on " + vdText(target));
        return OK;
    }
    if (running || ld.primaryRaidLevel == 0 ||
        (ld.state != QV_LD_STATE_OPTIMAL && ld.state != QV_LD_STATE_PARTIALLY_DEGRADED))
        return INVALID_PARAMETER;
    startTimed(CHECK, c, m, target);
    return OK;
}

// Drives of arrays that no logical drive uses any more go back to unconfigured good, with the arrays.
void dropUnusedArrays(Model& m) {
    std::vector<_QV_ARRAY> kept;
    for (_QV_ARRAY const& a : m.arrays) {
        bool used = false;
        for (_QV_LD_CONFIG const& ld : m.lds)
            used = used || usesArray(ld, a.arrayRef);
        if (used) {
            kept.push_back(a);
            continue;
        }
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
            if (Drive* d = findDrive(m, a.drives[k].deviceId)) {
                d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
                m.rebuilds.erase(d->deviceId);
            }
    }
    m.arrays = kept;
}

// A configuration record as the library's add command carries it: its arrays and one logical drive,
// fast-initialised when the record asks for it.
uint32_t addConfiguration(Controller const& c, Model& m, _VK_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr)
        return NO_DATA;
    if (p->dataSize < sizeof(_QV_CONFIG_DATA))
        return TOO_SMALL;
    auto const* bytes = static_cast<uint8_t const*>(p->pData);
    _QV_CONFIG_DATA head;
    std::memcpy(&head, bytes, sizeof head);
    size_t const need = sizeof head + size_t(head.arrayCount) * sizeof(_QV_ARRAY) + size_t(head.ldCount) * sizeof(_QV_LD_CONFIG);
    if (head.arraySize != sizeof(_QV_ARRAY) || head.ldSize != sizeof(_QV_LD_CONFIG) || p->dataSize < need ||
        head.ldCount != 1)
        return INVALID_PARAMETER;
    std::vector<_QV_ARRAY> arrays(head.arrayCount);
    for (size_t i = 0; i < arrays.size(); ++i)
        std::memcpy(&arrays[i], bytes + sizeof head + i * sizeof(_QV_ARRAY), sizeof(_QV_ARRAY));
    _QV_LD_CONFIG ld;
    std::memcpy(&ld, bytes + sizeof head + arrays.size() * sizeof(_QV_ARRAY), sizeof ld);
    if (findLd(m, ld.properties.targetId) != nullptr || m.lds.size() >= 2)
        return INVALID_PARAMETER;
    for (_QV_ARRAY const& a : arrays) {
        if (findArray(m, a.arrayRef) != nullptr)
            continue;  // an array of the configuration already: a further logical drive on it
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k) {
            Drive const* d = findDrive(m, a.drives[k].deviceId);
            if (d == nullptr || d->fwState != QV_PD_STATE_UNCONFIGURED_GOOD)
                return INVALID_PARAMETER;
        }
    }
    for (_QV_ARRAY const& a : arrays) {
        if (findArray(m, a.arrayRef) != nullptr)
            continue;
        m.arrays.push_back(a);
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
            findDrive(m, a.drives[k].deviceId)->fwState = QV_PD_STATE_ONLINE;
    }
    ld.properties.seqNum = m.nextSeq++;
    m.lds.push_back(ld);
    if (ld.initState != 0)
        startTimed(FAST_INIT, c, m, ld.properties.targetId);
    return OK;
}

uint32_t system(_VK_LIB_CMD_PARAM_T* p) {
    uint32_t status = OK;
    switch (p->cmd) {
    case 0: {  // InitLib
        auto* list = dataAs<_VK_CTRL_LIST_T>(p, status);
        if (list == nullptr)
            return status;
        list->count = 2;
        list->flags = VK_CTRL_LIST_FLAG_SIMULATION;
        list->ctrlIds[0] = IR_ID;
        list->ctrlIds[1] = IT_ID;
        g_initialised = true;
        return OK;
    }
    case 4: {  // version
        auto* version = dataAs<_VK_LIB_VER_T>(p, status);
        if (version == nullptr)
            return status;
        copyText(version->versionMinor, sizeof version->versionMinor, "00.01");
        copyText(version->versionMajor, sizeof version->versionMajor, "01.00");
        return OK;
    }
    case 1: {  // register for events
        auto* input = reinterpret_cast<_VK_REG_AEN_INPUT_T*>(static_cast<uintptr_t>(p->cmdParam));
        auto* output = dataAs<_VK_REG_AEN_OUTPUT_T>(p, status);
        if (input == nullptr || output == nullptr)
            return input == nullptr ? NO_DATA : status;
        uint32_t const count = input->count < VK_MAX_AEN_ENTRIES ? input->count : VK_MAX_AEN_ENTRIES;
        for (uint32_t i = 0; i < count; ++i)
            if (find(input->regAenInfo[i].ctrlId) == nullptr)
                return NO_CONTROLLER;
        std::vector<_VK_REG_AEN_INFO_T> const entries(input->regAenInfo, input->regAenInfo + count);
        for (uint32_t i = 0; i < count; ++i)
            output->ctrlIds[output->count++] = input->regAenInfo[i].ctrlId;
        output->regId = tj::registerEvents(input->callback, entries);
        return OK;
    }
    case 2:  // cancel a registration
        return tj::cancelEvents(static_cast<uint32_t>(p->cmdParam)) ? OK : NOT_REGISTERED;
    case 9:  // ExitLib: the registrations end with the notifier, after the command (stopEvents)
        g_initialised = false;
        return OK;
    default:
        return NOT_SUPPORTED;
    }
}

void putImage(_QV_IMAGE_COMPONENT& component, char const* name, Image const& image) {
    copyText(component.name, sizeof component.name, name);
    copyText(component.version, sizeof component.version, image.version);
    copyText(component.buildDate, sizeof component.buildDate, image.buildDate);
    copyText(component.buildTime, sizeof component.buildTime, image.buildTime);
}

// The image's version and build date and time: the text after its "@(#)" marker, up to the first
// byte that is not printable, as "<version>[ <Mmm dd yyyy> <hh:mm:ss>]". False without a version.
bool versionOf(uint8_t const* image, uint32_t size, Image& out) {
    uint32_t const marker = sizeof VERSION_MARKER - 1;
    for (uint32_t at = 0; at + marker < size; ++at) {
        if (std::memcmp(image + at, VERSION_MARKER, marker) != 0)
            continue;
        std::string text;
        for (uint32_t i = at + marker; i < size && text.size() < 64 && image[i] >= 0x20 && image[i] < 0x7F; ++i)
            text += static_cast<char>(image[i]);
        std::string::size_type const blank = text.find(' ');
        out.version = text.substr(0, std::min<std::string::size_type>(blank, 31));
        if (blank != std::string::npos && text.size() >= blank + 1 + 11 + 1 + 8) {
            out.buildDate = text.substr(blank + 1, 11);
            out.buildTime = text.substr(blank + 13, 8);
        }
        return !out.version.empty();
    }
    return false;
}

// Flash (1/3): the kind byte at packet byte 8, the image the data.
uint32_t flash(Controller const& c, Model& m, _VK_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr)
        return NO_DATA;
    if (p->dataSize == 0)
        return TOO_SMALL;
    if (p->dataSize > uint32_t(FLASH_MIB) << 20)
        return IMAGE_TOO_LARGE;
    uint8_t const kind = static_cast<uint8_t>(p->cmdParam);
    if (kind > 3)
        return INVALID_PARAMETER;
    Image image;
    if (!versionOf(static_cast<uint8_t const*>(p->pData), p->dataSize, image))
        return IMAGE_NOT_RECOGNISED;
    if (kind == 0) {
        m.pendingFirmware = image;
        m.firmwarePending = true;
    } else {
        m.pendingBios = image;
        m.biosPending = true;
    }
    tj::logEvent(c.id, m, EVT_FLASH_OK, QV_EVT_LOCALE_CTRL, 0, ARGS_NONE, nullptr, 0,
                 "Flash of new firmware image(s) complete");
    return OK;
}

// Reset (1/26): the pending images become the active ones.
uint32_t reset(Controller const& c, Model& m) {
    if (m.firmwarePending)
        m.firmware = m.pendingFirmware;
    if (m.biosPending)
        m.bios = m.pendingBios;
    m.pendingFirmware = Image{};
    m.pendingBios = Image{};
    m.firmwarePending = m.biosPending = false;
    tj::logEvent(c.id, m, EVT_RESETNOW_DONE, QV_EVT_LOCALE_CTRL, 0, ARGS_NONE, nullptr, 0,
                 "Controller reset is complete");
    return OK;
}

uint32_t controller(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    uint32_t status = OK;
    Model& m = modelOf(c);
    switch (p->cmd) {
    case 0: {
        auto* info = dataAs<_QV_CTRL_INFO>(p, status);
        if (info == nullptr)
            return status;
        info->pciVendorId = 0x1000;
        auto const set = g_pciDeviceIds->find(c.id);
        info->pciDevId = set != g_pciDeviceIds->end() ? set->second : DEFAULT_PCI_DEVICE_ID;
        info->maxLDs = c.maxLds;
        info->memorySize = c.memoryMiB;
        info->flashSize = FLASH_MIB;
        copyText(info->productName, sizeof info->productName, c.product);
        copyText(info->serialNo, sizeof info->serialNo, c.sasText);
        info->devicePortCount = c.devicePorts;
        for (uint8_t port = 0; port < c.devicePorts; ++port)
            info->devicePortAddr[port] = sasOf(c) + port;
        info->imageComponentCount = 2;
        putImage(info->imageComponent[0], "APP", m.firmware);
        putImage(info->imageComponent[1], "BIOS", m.bios);
        if (m.firmwarePending)
            putImage(info->pendingImageComponent[info->pendingImageComponentCount++], "APP", m.pendingFirmware);
        if (m.biosPending)
            putImage(info->pendingImageComponent[info->pendingImageComponentCount++], "BIOS", m.pendingBios);
        if (c.withConfig) {
            info->raidLevels = 0x0B;  // RAID 0, RAID 1, RAID 1E
            info->raidLevelDriveLimits[0] = (10 << 4) | 2;
            info->raidLevelDriveLimits[1] = (2 << 4) | 2;
            info->raidLevelDriveLimits[3] = (10 << 4) | 3;
            info->stripeSizeMin = 3;
            info->stripeSizeMax = 7;
            info->maxArrays = 2;
            info->maxSpans = 1;
            info->maxArms = 10;
            info->maxLdsPerArray = 1;
            info->adapterOperations5 = 0x01;  // protection information
            info->adapterOperations2 |= 0x40;  // global hot spares (no dedicated ones)
        }
        return OK;
    }
    case 1: {  // properties: answered once a test set the protection-information bit
        if (m.piEnabled < 0)
            return NOT_SUPPORTED;
        auto* properties = dataAs<_QV_CTRL_PROP>(p, status);
        if (properties == nullptr)
            return status;
        properties->propFlags3 = static_cast<uint8_t>(m.piEnabled != 0 ? 0x01 : 0x00);
        return OK;
    }
    case 3:
        return flash(c, m, p);
    case 11: {  // PCI information
        auto* pci = dataAs<_QV_DRV_PCI_INFORMATION>(p, status);
        if (pci == nullptr)
            return status;
        pci->bus = c.pciBus;
        pci->device = 0;
        pci->function = 0;
        return OK;
    }
    case 19: {  // driver version
        auto* version = dataAs<_QV_DRV_DRIVER_VERSION>(p, status);
        if (version == nullptr)
            return status;
        copyText(version->signature, sizeof version->signature, "VELTOSAS");
        copyText(version->osName, sizeof version->osName, "Linux");
        copyText(version->osVersion, sizeof version->osVersion, "6.1");
        copyText(version->driverName, sizeof version->driverName, "veltosas2");
        copyText(version->driverVersion, sizeof version->driverVersion, "21.00.04.00");
        copyText(version->releaseDate, sizeof version->releaseDate, "03-15-2024");
        return OK;
    }
    case 26:
        return reset(c, m);
    case 4: {
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < __QVK_VELTOLIB__::QV_PD_LIST_BUF_SIZE)
            return TOO_SMALL;
        std::memset(p->pData, 0, __QVK_VELTOLIB__::QV_PD_LIST_BUF_SIZE);
        auto* header = static_cast<_QV_PD_LIST_HEADER*>(p->pData);
        auto* entries = reinterpret_cast<_QV_PD_LIST_ENTRY*>(header + 1);
        std::vector<Drive> const& drives = modelOf(c).drives;
        header->size = static_cast<uint32_t>(sizeof *header + drives.size() * sizeof *entries);
        header->count = static_cast<uint32_t>(drives.size());
        for (unsigned i = 0; i < drives.size(); ++i) {
            entries[i].deviceId = drives[i].deviceId;
            entries[i].enclPosition = 0;
            entries[i].slotNumber = static_cast<uint8_t>(i);
        }
        return OK;
    }
    default:
        return NOT_SUPPORTED;
    }
}

// Allowed operations (2/20) of the configured controller: make spare for an unconfigured-good
// drive, remove spare for a hot spare; for a drive of an array, offline while online, online and
// rebuild while offline or failed, cancel while it rebuilds.
uint32_t allowedOperations(Model& m, Drive const& d) {
    bool const inArray = arrayOfDrive(m, d.deviceId) != nullptr;
    switch (d.fwState) {
    case QV_PD_STATE_UNCONFIGURED_GOOD: return OP_MAKE_SPARE;
    case QV_PD_STATE_HOT_SPARE: return OP_REMOVE_SPARE;
    case QV_PD_STATE_ONLINE: return inArray ? OP_MAKE_OFFLINE : 0u;
    case QV_PD_STATE_OFFLINE:
    case QV_PD_STATE_FAILED: return inArray ? OP_MAKE_ONLINE | OP_START_REBUILD : 0u;
    case QV_PD_STATE_REBUILD: return OP_CANCEL_REBUILD;
    default: return 0u;
    }
}

// Global hot spare (2/10) and spare removal (2/13) of the configured controller; the provider
// records the spare itself, the library logs nothing.
uint32_t driveSpares(Model& m, Drive& d, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd == 10) {
        if (d.fwState != QV_PD_STATE_UNCONFIGURED_GOOD)
            return INVALID_PARAMETER;
        d.fwState = QV_PD_STATE_HOT_SPARE;
        m.spares.push_back(d.deviceId);
        return OK;
    }
    if (d.fwState != QV_PD_STATE_HOT_SPARE)
        return INVALID_PARAMETER;
    d.fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
    m.spares.erase(std::remove(m.spares.begin(), m.spares.end(), d.deviceId), m.spares.end());
    return OK;
}

// Online (2/1, 0x18) and offline (2/2, 0x10) of a drive of an array, or either by 2/19; the wanted
// state is the packet's command parameter.
uint32_t driveState(Controller const& c, Model& m, Drive& d, _VK_LIB_CMD_PARAM_T* p) {
    auto const wanted = static_cast<uint16_t>(p->cmdParam);
    if (wanted == d.fwState)
        return OK;
    bool const inArray = arrayOfDrive(m, d.deviceId) != nullptr;
    bool const allowed = inArray && ((wanted == QV_PD_STATE_OFFLINE && d.fwState == QV_PD_STATE_ONLINE) ||
                                     (wanted == QV_PD_STATE_ONLINE &&
                                      (d.fwState == QV_PD_STATE_OFFLINE || d.fwState == QV_PD_STATE_FAILED)));
    if (!allowed)
        return INVALID_PARAMETER;
    changeDriveState(c, m, d, wanted);
    return OK;
}

// Rebuild: start (2/5) on an offline or failed drive of an array, cancel (2/6), progress (2/7:
// the active bits at 0, the rebuild's progress and elapsed seconds at 4 and 6). Each progress
// read moves a running rebuild a quarter of the way; the last one ends it.
uint32_t rebuild(Controller const& c, Model& m, Drive& d, _VK_LIB_CMD_PARAM_T* p) {
    Progress& r = m.rebuilds[d.deviceId];
    if (p->cmd == 5) {
        if (arrayOfDrive(m, d.deviceId) == nullptr ||
            (d.fwState != QV_PD_STATE_OFFLINE && d.fwState != QV_PD_STATE_FAILED))
            return INVALID_PARAMETER;
        d.fwState = QV_PD_STATE_REBUILD;
        if (_QV_ARRAY* a = arrayOfDrive(m, d.deviceId))
            for (uint8_t k = 0; k < a->numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
                if (a->drives[k].deviceId == d.deviceId)
                    a->drives[k].fwState = d.fwState;
        r = Progress{true, 0, 0};
        logDriveEvent(c, m, EVT_PD_RBLD_START, d, QV_PD_STATE_REBUILD, 0,
                      "Rebuild started on PD " + std::to_string(d.deviceId));
        return OK;
    }
    if (p->cmd == 6) {
        if (!r.active)
            return INVALID_PARAMETER;
        r = Progress{};
        logDriveEvent(c, m, EVT_PD_RBLD_ABORT_BY_USER, d, QV_PD_STATE_REBUILD, 1,
                      "Rebuild aborted by user on PD " + std::to_string(d.deviceId));
        changeDriveState(c, m, d, QV_PD_STATE_OFFLINE);
        return OK;
    }
    auto* out = static_cast<uint8_t*>(p->pData);
    if (out == nullptr)
        return NO_DATA;
    if (p->dataSize < __QVK_VELTOLIB__::PD_PROGRESS_SIZE)
        return TOO_SMALL;
    std::memset(out, 0, __QVK_VELTOLIB__::PD_PROGRESS_SIZE);
    if (r.active) {
        r.elapsed = static_cast<uint16_t>(r.elapsed + ELAPSED_STEP);
        uint32_t const next = uint32_t(r.progress) + PROGRESS_STEP;
        if (next >= PROGRESS_DONE) {
            r = Progress{};
            logDriveEvent(c, m, EVT_PD_RBLD_DONE, d, QV_PD_STATE_REBUILD, 0,
                          "Rebuild complete on PD " + std::to_string(d.deviceId));
            changeDriveState(c, m, d, QV_PD_STATE_ONLINE);
        } else {
            r.progress = static_cast<uint16_t>(next);
        }
    }
    if (r.active) {
        out[0] = 0x01;
        qvSetLe16(out, 4, r.progress);
        qvSetLe16(out, 6, r.elapsed);
    }
    return OK;
}

// The logical drives of a drive (2/16): u32 count, then one target id per byte.
uint32_t ldsOfDrive(Model& m, Drive const& d, _VK_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr)
        return NO_DATA;
    if (p->dataSize < __QVK_VELTOLIB__::LD_OF_PD_SIZE)
        return TOO_SMALL;
    auto* out = static_cast<uint8_t*>(p->pData);
    std::memset(out, 0, __QVK_VELTOLIB__::LD_OF_PD_SIZE);
    uint32_t count = 0;
    if (_QV_ARRAY const* a = arrayOfDrive(m, d.deviceId))
        for (_QV_LD_CONFIG const& ld : m.lds)
            if (usesArray(ld, a->arrayRef) && count < 256)
                out[4 + count++] = ld.properties.targetId;
    qvSetLe32(out, 0, count);
    return OK;
}

uint32_t drive(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    Model& m = modelOf(c);
    Drive* d = findDrive(m, p->devRef.pd.pdDeviceId);
    switch (p->cmd) {
    case 0: case 1: case 2: case 5: case 6: case 7: case 10: case 13: case 16: case 19: case 20: break;
    default: return NOT_SUPPORTED;
    }
    if (d == nullptr)
        return NOT_FOUND;
    if (p->cmd == 20) {
        uint32_t status = OK;
        auto* ops = dataAs<uint32_t>(p, status);
        if (ops == nullptr)
            return status;
        *ops = c.withConfig ? allowedOperations(m, *d) : 0u;
        return OK;
    }
    if (p->cmd != 0 && !c.withConfig)
        return NOT_SUPPORTED;
    switch (p->cmd) {
    case 1: case 2: case 19: return driveState(c, m, *d, p);
    case 5: case 6: case 7: return rebuild(c, m, *d, p);
    case 10: case 13: return driveSpares(m, *d, p);
    case 16: return ldsOfDrive(m, *d, p);
    default: break;
    }
    uint32_t status = OK;
    auto* info = dataAs<_QV_PD_INFO>(p, status);
    if (info == nullptr)
        return status;
    info->deviceId = d->deviceId;
    info->seqNum = 1;
    info->scsiDevType = 0;
    std::memcpy(info->inquiryData + 8, "SIMDISK SIM-IR-HDD      A001", 28);
    // The vendor-specific bytes 36-55 carry the drive's serial number: "SN", the low half of the
    // controller's address and the device id ("SN000A0000-3").
    char serial[21];
    std::snprintf(serial, sizeof serial, "SN%.8s-%u", c.sasText + 8, static_cast<unsigned>(d->deviceId));
    std::memcpy(info->inquiryData + 36, serial, std::strlen(serial));
    info->fwState = d->fwState;
    info->rawSize = DRIVE_BLOCKS;
    info->nonCoercedSize = DRIVE_BLOCKS;
    info->coercedSize = DRIVE_BLOCKS;
    info->enclDeviceId = 0xFFFF;
    info->slotNumber = static_cast<uint8_t>(d->deviceId);
    info->partnerDeviceId = 0xFFFF;
    info->pathConnectorIndex[0] = 0;
    info->pathConnectorIndex[1] = 0xFF;
    info->pathCount = 1;
    info->pathSasAddr[0] = drivePath(c, d->deviceId);
    info->blockSize = d->blockSize;
    info->ddfState = 0x2000;  // interface: SAS
    info->connectedPortBitmap = static_cast<uint8_t>(1u << (d->deviceId % c.devicePorts));
    Progress const& r = m.rebuilds[d->deviceId];
    if (r.active) {
        info->progressActive = 0x01;
        info->progress[0] = r.progress;
        info->progress[1] = r.elapsed;
    }
    return OK;
}

uint32_t logicalDrive(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    switch (p->cmd) {
    case 0: case 3: case 6: case 7: case 8: case 11: break;
    default: return NOT_SUPPORTED;
    }
    Model& m = modelOf(c);
    _QV_LD_CONFIG const* ld = c.withConfig ? findLd(m, p->devRef.ld.ldTargetId) : nullptr;
    if (ld == nullptr)
        return NOT_FOUND;
    if (p->cmd == 6 || p->cmd == 7)
        return consistencyCheck(c, m, *ld, p);
    if (p->cmd == 8) {  // progress
        uint32_t status = OK;
        auto* record = dataAs<_QV_LD_PROGRESS>(p, status);
        if (record == nullptr)
            return status;
        uint16_t progress = 0;
        uint16_t elapsed = 0;
        record->data[0] = checkProgress(m, ld->properties.targetId, progress, elapsed);
        qvSetLe16(record->data, qvprogress::LD_CONSISTENCY_CHECK_PAIR, progress);
        qvSetLe16(record->data, qvprogress::LD_CONSISTENCY_CHECK_PAIR + 2, elapsed);
        return OK;
    }
    if (p->cmd == 3) {  // delete, with the sequence number
        if (p->devRef.ld.ldSeqNum != ld->properties.seqNum)
            return INVALID_PARAMETER;
        uint8_t const target = ld->properties.targetId;
        std::vector<_QV_LD_CONFIG> kept;
        for (_QV_LD_CONFIG const& other : m.lds)
            if (other.properties.targetId != target)
                kept.push_back(other);
        m.lds = kept;
        dropTimed(m, target);
        dropUnusedArrays(m);
        return OK;
    }
    if (p->cmd == 11) {  // the logical drive's drives: u32 count, u16 device id[256]
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < 4 + 256 * 2)
            return TOO_SMALL;
        std::memset(p->pData, 0, 4 + 256 * 2);
        std::vector<uint16_t> ids;
        for (uint8_t i = 0; i < ld->spanDepth && i < QV_MAX_SPANS; ++i)
            if (_QV_ARRAY const* a = findArray(m, ld->span[i].arrayRef))
                for (uint8_t k = 0; k < a->numDrives && k < QV_MAX_ARRAY_DRIVES && ids.size() < 256; ++k)
                    ids.push_back(a->drives[k].deviceId);
        uint32_t const count = static_cast<uint32_t>(ids.size());
        std::memcpy(p->pData, &count, sizeof count);
        if (!ids.empty())
            std::memcpy(static_cast<uint8_t*>(p->pData) + 4, ids.data(), ids.size() * sizeof(uint16_t));
        return OK;
    }
    uint32_t status = OK;
    auto* info = dataAs<_QV_LD_INFO>(p, status);
    if (info == nullptr)
        return status;
    info->ldConfig = *ld;
    info->size = ldBlocks(m, *ld);
    uint16_t progress = 0;
    uint16_t elapsed = 0;
    info->activeBits = checkProgress(m, ld->properties.targetId, progress, elapsed);
    info->progress[0] = progress;  // the check's pair comes first
    info->progress[1] = elapsed;
    return OK;
}

uint32_t configuration(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    Model& m = modelOf(c);
    uint32_t const arrays = static_cast<uint32_t>(m.arrays.size());
    uint32_t const lds = static_cast<uint32_t>(m.lds.size());
    uint32_t const spares = static_cast<uint32_t>(m.spares.size());
    uint32_t const total = static_cast<uint32_t>(sizeof(_QV_CONFIG_DATA) + arrays * sizeof(_QV_ARRAY) +
                                                 lds * sizeof(_QV_LD_CONFIG) + spares * sizeof(_QV_SPARE));
    switch (p->cmd) {
    case 0: {
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < sizeof(_QV_CONFIG_DATA))
            return TOO_SMALL;
        uint8_t* out = static_cast<uint8_t*>(p->pData);
        std::memset(out, 0, p->dataSize);
        _QV_CONFIG_DATA header;
        std::memset(&header, 0, sizeof header);
        header.size = total;
        header.arrayCount = static_cast<uint16_t>(arrays);
        header.arraySize = sizeof(_QV_ARRAY);
        header.ldCount = static_cast<uint16_t>(lds);
        header.ldSize = sizeof(_QV_LD_CONFIG);
        header.spareCount = static_cast<uint16_t>(spares);
        header.spareSize = sizeof(_QV_SPARE);
        std::memcpy(out, &header, sizeof header);
        if (p->dataSize < total)
            return OK;  // the header alone: the caller learns the size
        size_t at = sizeof header;
        for (_QV_ARRAY const& a : m.arrays) {
            std::memcpy(out + at, &a, sizeof a);
            at += sizeof a;
        }
        for (_QV_LD_CONFIG const& ld : m.lds) {
            std::memcpy(out + at, &ld, sizeof ld);
            at += sizeof ld;
        }
        for (uint16_t deviceId : m.spares) {
            _QV_SPARE const spare = spareOf(deviceId);
            std::memcpy(out + at, &spare, sizeof spare);
            at += sizeof spare;
        }
        return OK;
    }
    case 1:  // add a configuration record
        return c.withConfig ? addConfiguration(c, m, p) : NOT_SUPPORTED;
    case 2: {  // clear the configuration
        if (!c.withConfig)
            return NOT_SUPPORTED;
        m.lds.clear();
        dropAllTimed(m);
        dropUnusedArrays(m);
        for (uint16_t deviceId : m.spares)
            if (Drive* d = findDrive(m, deviceId))
                d->fwState = QV_PD_STATE_UNCONFIGURED_GOOD;
        m.spares.clear();
        return OK;
    }
    case 8: {
        _QV_ARRAY const* a = findArray(m, p->devRef.array.arrayRef);
        if (a == nullptr)
            return NOT_FOUND;
        uint32_t status = OK;
        auto* info = dataAs<_VK_ARRAY_INFO_T>(p, status);
        if (info == nullptr)
            return status;
        info->array = *a;
        info->totalBlocks = a->numDrives * a->size;
        uint64_t used = 0;
        for (_QV_LD_CONFIG const& ld : m.lds)
            for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i) {
                if (ld.span[i].arrayRef != a->arrayRef || info->ldSpanCount >= VK_ARRAY_INFO_MAX_SPANS)
                    continue;
                _VK_ARRAY_LD_SPAN& span = info->ldSpan[info->ldSpanCount++];
                span.targetId = ld.properties.targetId;
                span.primaryRaidLevel = ld.primaryRaidLevel;
                span.startBlock = ld.span[i].startBlock;
                span.numBlocks = ld.span[i].numBlocks;
                used += ld.span[i].numBlocks;
            }
        info->usedBlocks = a->numDrives * used;
        if (used < a->size) {
            info->freeCount = 1;
            info->freeInfo[0].startBlock = used;
            info->freeInfo[0].numBlocks = a->size - used;
        }
        return OK;
    }
    default:
        return NOT_SUPPORTED;
    }
}

// Direct commands: only the manufacturing defaults, the controller's SAS address first.
uint32_t direct(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 3)
        return NOT_SUPPORTED;
    if (p->pData == nullptr)
        return NO_DATA;
    auto* input = static_cast<_VK_DCMD_INPUT_T*>(p->pData);
    if (input->opcode != QV_DCMD_CTRL_MFC_DEFAULTS)
        return NOT_SUPPORTED;
    if (input->pData == nullptr || input->dataTransferlength < 72)
        return TOO_SMALL;
    uint8_t defaults[72] = {};
    uint64_t const sas = std::strtoull(c.sasText, nullptr, 16);
    std::memcpy(defaults, &sas, sizeof sas);
    defaults[10] = 7;
    std::memcpy(input->pData, defaults, sizeof defaults);
    input->dataTransferlength = sizeof defaults;
    return OK;
}

// The event log: its sequence numbers (7/0: newest, oldest, clear, shutdown, boot; all 0 while it
// is empty) and the events from a sequence number on (7/1: the count asked for at byte 0 of the
// list, answered with the count returned and the records from byte 8; the packet's command
// parameter is the class and locale filter).
uint32_t eventLog(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 0 && p->cmd != 1)
        return NOT_SUPPORTED;
    if (p->pData == nullptr)
        return NO_DATA;
    Model const& m = modelOf(c);
    if (p->cmd == 0) {
        if (p->dataSize < sizeof(_QV_EVT_LOG_INFO))
            return TOO_SMALL;
        _QV_EVT_LOG_INFO info{};
        if (!m.events.empty()) {
            info.newestSeqNum = m.events.back().seqNum;
            info.oldestSeqNum = m.events.front().seqNum;
            info.bootSeqNum = info.oldestSeqNum;
        }
        std::memcpy(p->pData, &info, sizeof info);
        return OK;
    }
    if (p->dataSize < QV_EVT_LIST_HEADER_SIZE)
        return TOO_SMALL;
    auto* out = static_cast<uint8_t*>(p->pData);
    uint32_t const room = (p->dataSize - QV_EVT_LIST_HEADER_SIZE) / sizeof(_QV_EVT_DETAIL);
    uint32_t const asked = std::min(qvLe32(out, 0), room);
    uint32_t const filter = static_cast<uint32_t>(p->cmdParam);
    uint32_t count = 0;
    for (_QV_EVT_DETAIL const& e : m.events) {
        if (count == asked)
            break;
        if (e.seqNum < p->devRef.event.eventSeqNum || qvEvtClass(e.classLocale) < qvEvtClass(filter) ||
            (qvEvtLocale(e.classLocale) & qvEvtLocale(filter)) == 0)
            continue;
        std::memcpy(out + QV_EVT_LIST_HEADER_SIZE + size_t(count) * sizeof e, &e, sizeof e);
        ++count;
    }
    qvSetLe32(out, 0, count);
    qvSetLe32(out, 4, 0);
    return OK;
}

}  // namespace

namespace tj {

std::mutex& modelMutex() {
    static std::mutex mutex;
    return mutex;
}

Model startingModel(uint32_t ctrlId) {
    Controller const* c = find(ctrlId);
    Model m;
    if (c != nullptr && c->withConfig) {
        m.drives = {{0, QV_PD_STATE_ONLINE}, {1, QV_PD_STATE_ONLINE}, {2, QV_PD_STATE_UNCONFIGURED_GOOD},
                    {3, QV_PD_STATE_HOT_SPARE}};
        m.arrays.push_back(array0());
        m.lds.push_back(mirror());
        m.spares.push_back(3);
        m.firmware = Image{"2.00.10.00", "Mar 02 2023", "08:15:00"};
        m.bios = Image{"7.11.10.00", "Mar 02 2023", "08:15:00"};
    } else {
        m.drives = {{0, QV_PD_STATE_UNCONFIGURED_GOOD}, {1, QV_PD_STATE_UNCONFIGURED_GOOD}};
        m.firmware = Image{"1.05.00.00", "Nov 20 2022", "17:40:00"};
        m.bios = Image{"7.05.00.00", "Nov 20 2022", "17:40:00"};
    }
    return m;
}

std::map<uint32_t, Model>& models() {
    static env::NoDestroy<std::map<uint32_t, Model>> all;  // never destroyed, as the tables above
    if (all->empty()) {
        for (Controller const& c : CONTROLLERS)
            (*all)[c.id] = startingModel(c.id);
        loadState(*all);
    }
    return *all;
}

}  // namespace tj

namespace {

// Every controller's timed work moved on to the clock's time now (caller holds modelMutex()); true
// while some still runs. The model is made here at the latest, before the notifier's thread can
// run.
bool advanceAll() {
    bool running = false;
    for (Controller const& c : CONTROLLERS)
        running = advanceTimed(c, modelOf(c)) || running;
    return running;
}

}  // namespace

bool tj::advanceTimedWork() {
    std::lock_guard<std::mutex> lock(modelMutex());
    bool const running = advanceAll();
    // What could not be kept is taken back, and moves on again at the next tick.
    return !saveState(models()) || running;
}

// Test control: a function called at the start of every command, before the library's mutex,
// with the command's type and number (null: none).
std::atomic<void (*)(uint8_t, uint8_t)> g_commandHook{nullptr};

namespace {

uint32_t runCommand(_VK_LIB_CMD_PARAM_T* p) {
    if (p->cmdType == 0) {
        if (!g_initialised && p->cmd != 0 && p->cmd != 4)
            return NOT_INITIALISED;
        return system(p);
    }
    if (!g_initialised)
        return NOT_INITIALISED;
    Controller const* c = find(p->ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    switch (p->cmdType) {
    case 1: return controller(*c, p);
    case 2: return drive(*c, p);
    case 3: return logicalDrive(*c, p);
    case 4: return configuration(*c, p);
    case 6: return direct(*c, p);
    case 7: return eventLog(*c, p);
    default: return NOT_SUPPORTED;
    }
}

}  // namespace

extern "C" QVK_TJ_EXPORT uint32_t ProcessLibCommandIR2(_VK_LIB_CMD_PARAM_T* p) {
    if (p == nullptr)
        return NO_DATA;
    if (auto hook = g_commandHook.load())
        hook(p->cmdType, p->cmd);
    uint32_t status = OK;
    {
        std::lock_guard<std::mutex> lock(tj::modelMutex());
        Received& received = (*g_received)[static_cast<uint16_t>(p->cmdType << 8 | p->cmd)];
        ++received.count;
        received.last = *p;
        // The controllers' background work is where the clock has taken it before they answer
        // (also after a state file brought a fast initialisation in, or an ExitLib stopped the
        // notifier while one ran).
        // What the controllers did by themselves (each step of it logs an event) is kept apart from
        // the command, which answers for its own change only: work that could not be kept is taken
        // back, and moves on again later.
        auto const logged = [] {
            uint64_t n = 0;
            for (auto const& entry : tj::models())
                n += entry.second.nextEventSeq;
            return n;
        };
        uint64_t const loggedBefore = logged();
        if (advanceAll())
            tj::timedWorkStarted();
        if (logged() != loggedBefore)
            tj::saveState(tj::models());
        status = runCommand(p);
        // A change the controller could not keep is not made: the command answers its failure.
        if (!tj::saveState(tj::models()))
            status = tj::STATE_NOT_KEPT;
    }
    // ExitLib ends the registrations and the notifier's thread, which may be calling back into
    // the library: not under the library's mutex.
    if (p->cmdType == 0 && p->cmd == 9)
        tj::stopEvents();
    return status;
}

// Test hook: how many packets of type/command the library received, and the last of them.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjLastPacket(uint8_t type, uint8_t cmd,
                                                                               _VK_LIB_CMD_PARAM_T* last) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    auto it = g_received->find(static_cast<uint16_t>(type << 8 | cmd));
    if (it == g_received->end())
        return 0;
    if (last != nullptr)
        *last = it->second.last;
    return it->second.count;
}

// Test control: every controller back to its starting configuration and drives, as a new process
// finds them (so, with VELTOLIBTJ_STATE set, to the state that file holds); the clock runs and
// events go out again.
extern "C" QVK_TJ_EXPORT void VeltolibTjReset() {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    tj::models().clear();
    tj::modelsDropped();
    tj::runClock();
    tj::holdDeliveries(false);
}

// Test control: every later read of the state file fails with the errno `readError` once the file
// is open, as a disk that answers EIO would (the load then sets it aside), and every setting aside
// of one with `moveError` (the file then stays and is never written); 0: they work again.
extern "C" QVK_TJ_EXPORT void VeltolibTjFailStateFile(int readError, int moveError) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    tj::failStateFile(readError, moveError);
}

// Test control: `hook` is called before each step of every later write of the state file (the text
// into "<name>.new", its flush to the disk, its rename over the state file, the flush of the
// directory: steps 1 to 4) with the name the step works on, inside the library's mutex; 0 lets the
// step run, an errno fails it: the write's failure is then in VeltolibTjLastError, the command whose
// change it was answers 0x0F with the controllers as the file holds them and its events never
// delivered, and the state is written again after the next command. Null: none.
extern "C" QVK_TJ_EXPORT void VeltolibTjStateFileHook(int (*hook)(int step, char const* name)) {
    standin::setStateFileHookForTest(hook);
}

// Test control: the disk that holds the state file fills at the `fromWrite`-th write of the state
// file from now on (1: the next): that write and every later one fail with ENOSPC at their text,
// the command whose change it was answers 0x0F and the controllers are as the file holds them; 0
// gives the disk room again.
extern "C" QVK_TJ_EXPORT void VeltolibTjStateFileDiskFull(uint32_t fromWrite) {
    standin::setStateFileDiskFullForTest(fromWrite);
}

// Test control: what the last load that found a state file said of one it set aside, or could not
// ("" when it read the file), or what the last write of the state file that failed since said of
// it. The text stays valid until the calling thread asks again.
extern "C" QVK_TJ_EXPORT char const* VeltolibTjLastError() {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    // A plain per-thread buffer, which neither the thread's end nor the process's has to free.
    thread_local char copy[4096];
    std::snprintf(copy, sizeof copy, "%s", tj::lastStateFileMessage().c_str());
    return copy;
}

// Test control: new events wait for their delivery to the registered callbacks while `held` is not
// 0, as behind a slow library thread, and go out in their order once it is 0 again.
extern "C" QVK_TJ_EXPORT void VeltolibTjHoldEvents(int held) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    tj::holdDeliveries(held != 0);
}

// Test control: the library's clock reads `seconds` from now on, and what runs on it moves on to
// that time at once, as the clock would have taken it there (a clock set back before a start
// moves nothing).
extern "C" QVK_TJ_EXPORT void VeltolibTjHoldClock(uint32_t seconds) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    tj::holdClock(seconds);
    if (advanceAll())
        tj::timedWorkStarted();
    tj::saveState(tj::models());
}

// Test control: the library's clock runs with the host's again.
extern "C" QVK_TJ_EXPORT void VeltolibTjRunClock() {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    tj::runClock();
}

// Test hook: what the library's clock reads now.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjClock() {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    return tj::clockNow();
}

// Test control: another drive of the controller (block size in bytes, 0 for 512), seen from the
// next discovery on; written with the next change, and kept by a change whose write fails, as a
// drive of the topology is. 0 when added; 0x800A for an unknown controller, 3 for a device id in
// use.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjAddDrive(uint32_t ctrlId, uint16_t deviceId,
                                                                             uint16_t fwState, uint16_t blockSize) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    Controller const* c = find(ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    Model& m = modelOf(*c);
    if (findDrive(m, deviceId) != nullptr)
        return INVALID_PARAMETER;
    m.drives.push_back(Drive{deviceId, fwState, blockSize});
    tj::driveAdded(ctrlId, m.drives.back());
    return OK;
}

// Test control: the state as the state file would hold it, serialised afresh, into `out` (cut at
// `size` - 1 characters, terminated when size != 0); the length of the whole text.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjStateText(char* out, uint32_t size) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    std::string const text = tj::stateText(tj::models());
    if (size != 0) {
        std::size_t const n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

// Test control: the controller properties answer from now on, protection information enabled
// (1) or not (0); -1 makes them unanswered again.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjSetPIEnabled(uint32_t ctrlId, int enabled) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    Controller const* c = find(ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    modelOf(*c).piEnabled = enabled;
    return OK;
}

// Test hook: the PCI device id the controller information of `ctrlId` reports from now on
// (0x72 until set). 0 when set, 0x800A for an unknown controller.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjSetPciDeviceId(uint32_t ctrlId, uint16_t devId) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    if (find(ctrlId) == nullptr)
        return NO_CONTROLLER;
    (*g_pciDeviceIds)[ctrlId] = devId;
    return OK;
}

// Test control: the function called at the start of every command (null: none).
extern "C" QVK_TJ_EXPORT void VeltolibTjSetCommandHook(void (*hook)(uint8_t, uint8_t)) {
    g_commandHook.store(hook);
}

// Test control: the drive's state becomes `fwState` (a drive of an array that fails, goes offline
// or comes back online), logged as the controller logs a state change, with its logical drives'
// state following. 0; 0x800A for an unknown controller, 12 for an unknown drive.
extern "C" QVK_TJ_EXPORT uint32_t VeltolibTjSetDriveState(uint32_t ctrlId, uint16_t deviceId, uint16_t fwState) {
    std::lock_guard<std::mutex> lock(tj::modelMutex());
    Controller const* c = find(ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    Model& m = modelOf(*c);
    Drive* d = findDrive(m, deviceId);
    if (d == nullptr)
        return NOT_FOUND;
    changeDriveState(*c, m, *d, fwState);
    return tj::saveState(tj::models()) ? OK : tj::STATE_NOT_KEPT;
}
