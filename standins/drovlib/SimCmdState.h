// State and rules the simulated firmware keeps for the controller, drive, logical-drive,
// configuration, battery, event-log, enclosure and topology commands, beyond what the model's
// records hold: progress of running operations, patrol read, the flash session, battery
// properties, enclosure thresholds and control settings, array sizes.
//
// Threads: everything here is read and changed with Model::mutex() held, as every command
// handler runs. The state hangs off its Controller (Controller::cmdState), so it is created with
// the controller on first use and dropped with it when a topology is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/EventCodes.h"
#include "standins/drovlib/SimEvents.h"
#include "standins/drovlib/SimModel.h"
#include "standins/drovlib/SimRegistry.h"

namespace drovsim {

// Progress of one running operation: 0..65535 (65535 = 100 %), elapsed seconds. A paused
// operation (suspended by its suspend command) is still active, as the progress records report
// it, but stays where it is until it is resumed: neither its progress nor its elapsed time moves.
struct OpProgress {
    bool active = false;
    uint16_t progress = 0;
    uint16_t elapsed = 0;
    bool paused = false;
};
// Whether the operation moves on as its progress is read: active and not paused.
inline bool runs(const OpProgress& op) { return op.active && !op.paused; }

// A fast initialisation: the firmware clears the start and the end of the logical drive in the
// background and reports it by events alone (start, a progress event each quarter of the way,
// success), never in the progress record. It takes FAST_INIT_SECONDS of the controller's clock
// from `started`; `quarters` counts the quarters already reported.
struct FastInit {
    bool active = false;
    uint32_t started = 0;  // firmware seconds
    uint8_t quarters = 0;
};
constexpr uint32_t FAST_INIT_SECONDS = 4;

struct LdOps {
    OpProgress cc, bgi, fgi, recon;
    FastInit fast;
};

struct PdOps {
    OpProgress rebuild, patrol, clear;
    // A copyback onto this drive (it reports in the rebuild's pair, bit 3), from `copybackSource`
    // (NO_DEVICE: a drive the topology put in copyback without naming its source).
    OpProgress copyback;
    uint16_t copybackSource = NO_DEVICE;
    bool locate = false;
    bool preparedForRemoval = false;
};

// Temperature thresholds of one sensor as SES encodes them (degrees Celsius + 20).
struct Thresholds {
    uint8_t highCritical = 60 + 20;
    uint8_t highWarning = 50 + 20;
    uint8_t lowWarning = 10 + 20;
    uint8_t lowCritical = 5 + 20;
};

struct EnclState {
    std::vector<Thresholds> thresholds;  // one per temperature sensor
    Thresholds overallThresholds;
    std::vector<bool> psOff;             // power supply turned off through the control page
    std::vector<bool> fanOff;
    std::vector<bool> slotIdent;         // slot's identify (locate) light
    bool alarmMuted = false;
    bool located = false;
    uint32_t generation = 1;             // SES generation code, bumped on every change
};

// A configuration the controller found on drives it does not own: arrays and logical drives with
// the references and target ids they had; their drives are unconfigured and marked foreign.
struct ForeignConfig {
    std::vector<Array> arrays;
    std::vector<LogicalDrive> lds;
    std::map<uint16_t, uint64_t> arrayUsable;  // by array reference
};

struct CmdState {
    std::map<uint8_t, LdOps> ldOps;     // by target id
    std::map<uint16_t, PdOps> pdOps;    // by device id
    std::map<uint16_t, uint64_t> arrayUsable;  // usable blocks per drive, by array reference
    std::map<uint8_t, _QV_LD_PROPERTIES> ldProps;  // stored LD properties, by target id
    std::map<uint8_t, bool> ldLocate;
    bool alarmSilenced = false;
    std::array<uint8_t, 208> prProps{};
    uint8_t prState = 1;  // 0 stopped, 1 ready, 2 active
    // An active patrol read that was suspended: it stays active (state 2) but holds where it is,
    // its window of status reads and the drives' patrol progress alike, until it is resumed.
    bool prPaused = false;
    uint32_t prIterations = 0;
    uint32_t prReadsLeft = 0;
    bool flashOpen = false;
    std::vector<uint8_t> flashImage;
    uint32_t flashReceived = 0;
    uint32_t lastFlashSize = 0;
    uint32_t lastFlashSum = 0;
    uint32_t flashCount = 0;
    _QV_BBU_PROPERTIES bbuProps{};
    uint32_t bbuLearnReadsLeft = 0;
    std::map<uint16_t, EnclState> encl;  // by enclosure device id
    bool fwAllowedOps = false;           // the firmware answers the allowed-operation queries
    bool ldAllowedOpsRefused = false;    // the one-logical-drive query is refused as unknown all the same
    uint32_t bootEventSeq = 1;          // sequence number of the last boot (DrovSimSetBootEventSeq)
    uint32_t clearEventSeq = 0;
    std::vector<ForeignConfig> foreign;  // in scan order; index 255 addresses all of them
    std::vector<uint8_t> sscdTargets;    // logical drives the SSD cache serves
    std::map<uint8_t, bool> mirrorBroken;  // set by the test control; unset: a RAID 1 drive counts as broken
    std::string securityKeyId;           // identifier of the lock key, empty without one
    // Maintenance commands (SimCmdMaint.cpp).
    std::vector<uint8_t> ttyLog;         // the controller's TTY log
    uint32_t ttyChunk = 32760;           // bytes one read reports (more than its buffer: a faulty firmware)
    uint64_t pinnedCache = 0;            // bit per logical drive with pinned cache
    uint8_t personality = 1;             // 1 RAID, 2 HBA
    std::map<uint8_t, uint8_t> linkSpeeds;  // speed code by phy
    std::map<uint8_t, bool> accessPolicyCleared, badBlocksCleared, piDisabled;  // by target id
    // Logical drives whose access the firmware blocked (pinned cache it could not write): their
    // information reports access policy 3 and the blocked flag until the access is cleared.
    std::map<uint8_t, bool> accessBlocked;
    // Drive self tests (SEND DIAGNOSTIC, REQUEST SENSE): the next test's length in sense requests
    // and result, by device id, and the running ones.
    struct SelfTest {
        uint32_t polls = 1;
        bool fails = false;
    };
    std::map<uint16_t, SelfTest> selfTestSetup, selfTests;
    uint32_t flushes = 0;
    // The PHY connection table lists what each PHY is attached to, instead of each PHY's own
    // address (SimCmdTopology.cpp).
    bool phyTableAttached = false;
    // The arrays behind one a deletion removes move down to close the gap, as some firmware
    // numbers them; otherwise they keep their numbers (dropUnusedArrays).
    bool closesArrayGaps = false;
    // The add command hands out the lowest free target id whatever its record asks for, as some
    // firmware does; otherwise it gives the record's target id when that one is free.
    bool handsOutTargets = false;
};

// True when the drive belongs to a foreign configuration.
bool isForeignDrive(Controller& c, uint16_t deviceId);

// The command state of a controller, created on first use.
CmdState& cmdState(Controller& c);
EnclState& enclState(Controller& c, const Enclosure& e);

// Big-endian stores into SCSI and SMP replies (little-endian ones: cardlib/records/Endian.h).
inline void putBe16(uint8_t* p, size_t off, uint16_t v) {
    p[off] = static_cast<uint8_t>(v >> 8);
    p[off + 1] = static_cast<uint8_t>(v);
}
inline void putBe64(uint8_t* p, size_t off, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[off + i] = static_cast<uint8_t>(v >> (56 - 8 * i));
}
void putText(uint8_t* p, size_t off, size_t width, const std::string& text);

// Event locales and argument types of the events the families log.
constexpr uint16_t LOCALE_LD = 0x0001;
constexpr uint16_t LOCALE_PD = 0x0002;
constexpr uint16_t LOCALE_ENCL = 0x0004;
constexpr uint16_t LOCALE_BBU = 0x0008;
constexpr uint16_t LOCALE_CTRL = 0x0020;
constexpr uint16_t LOCALE_CONFIG = 0x0040;
constexpr uint8_t ARGS_NONE = 0;
constexpr uint8_t ARGS_LD = 2;   // u16 target id, u8 index
constexpr uint8_t ARGS_LD_PROG = 7;  // u16 target id, u8 index; u16 progress at 4, u16 elapsed seconds at 6
constexpr uint8_t ARGS_PD = 10;  // u16 device id
constexpr int8_t CLASS_INFO = 0;
constexpr int8_t CLASS_WARNING = 1;
constexpr int8_t CLASS_CRITICAL = 2;

// Event codes the simulated firmware logs.
namespace evt {
constexpr uint16_t CFG_CLEARED = QV_EVT_CFG_CLEARED;
constexpr uint16_t ALARM_DISABLED = QV_EVT_CTRL_ALARM_DISABLED;
constexpr uint16_t ALARM_ENABLED = QV_EVT_CTRL_ALARM_ENABLED;
constexpr uint16_t FLASH_OK = QV_EVT_CTRL_FLASH_OK;
constexpr uint16_t PR_DONE = QV_EVT_CTRL_PR_DONE;
constexpr uint16_t PR_PAUSE = QV_EVT_CTRL_PR_PAUSE;
constexpr uint16_t PR_RESUME = QV_EVT_CTRL_PR_RESUME;
constexpr uint16_t PR_START = QV_EVT_CTRL_PR_START;
constexpr uint16_t BGI_DONE = QV_EVT_LD_BGI_DONE;
constexpr uint16_t BGI_RESUMED = QV_EVT_LD_BGI_RESUMED;
constexpr uint16_t BGI_START = QV_EVT_LD_BGI_START;
constexpr uint16_t BGI_SUSPENDED = QV_EVT_LD_BGI_SUSPENDED;
constexpr uint16_t CC_ABORTED = QV_EVT_LD_CC_ABORTED;
constexpr uint16_t CC_DONE = QV_EVT_LD_CC_DONE;
constexpr uint16_t CC_RESUMED = QV_EVT_LD_CC_RESUMED;
constexpr uint16_t CC_START = QV_EVT_LD_CC_START;
constexpr uint16_t CC_SUSPENDED = QV_EVT_LD_CC_SUSPENDED;
constexpr uint16_t INIT_ABORTED = QV_EVT_LD_INIT_ABORTED;
constexpr uint16_t INIT_PROGRESS = QV_EVT_LD_INIT_PROGRESS;
constexpr uint16_t INIT_START_FAST = QV_EVT_LD_INIT_START_FAST;
constexpr uint16_t INIT_START_FULL = QV_EVT_LD_INIT_START_FULL;
constexpr uint16_t INIT_SUCCESSFUL = QV_EVT_LD_INIT_SUCCESSFUL;
constexpr uint16_t LD_PROP_CHANGE = QV_EVT_LD_PROP_CHANGE;
constexpr uint16_t RECON_DONE = QV_EVT_LD_RECON_DONE;
constexpr uint16_t RECON_RESUME = QV_EVT_LD_RECON_RESUME;
constexpr uint16_t RECON_START = QV_EVT_LD_RECON_START;
constexpr uint16_t RECON_SUSPENDED = QV_EVT_LD_RECON_SUSPENDED;
constexpr uint16_t LD_STATE_CHANGE = QV_EVT_LD_STATE_CHANGE;
constexpr uint16_t PD_CLEAR_ABORTED = QV_EVT_PD_CLEAR_ABORTED;
constexpr uint16_t PD_CLEAR_STARTED = QV_EVT_PD_CLEAR_STARTED;
constexpr uint16_t PD_CLEAR_SUCCESSFUL = QV_EVT_PD_CLEAR_SUCCESSFUL;
constexpr uint16_t PD_RBLD_ABORT_BY_USER = QV_EVT_PD_RBLD_ABORT_BY_USER;
constexpr uint16_t PD_RBLD_DONE = QV_EVT_PD_RBLD_DONE_PD;
constexpr uint16_t PD_RBLD_RESUME = QV_EVT_PD_RBLD_RESUME;
constexpr uint16_t PD_RBLD_SUSPENDED = QV_EVT_PD_RBLD_SUSPENDED;
constexpr uint16_t PD_INSERTED = QV_EVT_PD_INSERTED;
constexpr uint16_t PD_RBLD_START = QV_EVT_PD_RBLD_START_AUTO;
constexpr uint16_t PD_REMOVED = QV_EVT_PD_REMOVED;
constexpr uint16_t PD_STATE_CHANGE = QV_EVT_PD_STATE_CHANGE;
constexpr uint16_t SPARE_DEDICATED_CREATED = QV_EVT_PD_SPARE_DEDICATED_CREATED;
constexpr uint16_t SPARE_DEDICATED_DISABLED = QV_EVT_PD_SPARE_DEDICATED_DISABLED;
constexpr uint16_t SPARE_GLOBAL_CREATED = QV_EVT_PD_SPARE_GLOBAL_CREATED;
constexpr uint16_t SPARE_GLOBAL_DISABLED = QV_EVT_PD_SPARE_GLOBAL_DISABLED;
constexpr uint16_t LD_CREATED = QV_EVT_LD_CREATED;
constexpr uint16_t LD_DELETED = QV_EVT_LD_DELETED;
constexpr uint16_t BBU_LEARN_STARTED = QV_EVT_BBU_REPLACEMENT_NEEDED_SOH_BAD;
constexpr uint16_t BBU_LEARN_DONE = QV_EVT_BBU_RELEARN_STARTED;
constexpr uint16_t ENCL_COMMUNICATION_LOST = QV_EVT_ENCL_COMMUNICATION_LOST;
constexpr uint16_t ENCL_PS_OFF = QV_EVT_ENCL_POWER_SUPPLY_OFF;
constexpr uint16_t ENCL_PS_ON = QV_EVT_ENCL_POWER_SUPPLY_ON;
constexpr uint16_t DIAG_SELF_CHECK_TEST_PASS = QV_EVT_DIAG_SELF_CHECK_TEST_PASS;
constexpr uint16_t DIAG_SELF_CHECK_DONE = QV_EVT_DIAG_SELF_CHECK_DONE;
constexpr uint16_t CTRL_PROP_CHANGED = QV_EVT_CTRL_PROP_CHANGED;
constexpr uint16_t COPYBACK_START = QV_EVT_PD_COPYBACK_START;
constexpr uint16_t COPYBACK_DONE = QV_EVT_PD_COPYBACK_DONE;
constexpr uint16_t COPYBACK_ABORT_BY_USER = QV_EVT_PD_COPYBACK_ABORT_BY_USER;
constexpr uint16_t COPYBACK_RESUME = QV_EVT_PD_COPYBACK_RESUME;
constexpr uint16_t COPYBACK_SUSPENDED = QV_EVT_PD_COPYBACK_SUSPENDED;
}  // namespace evt

// Argument type of the events about a drive pair: u16 first drive (the copyback's destination) at
// 0, u16 device id (its source) at 4, enclosure index 6, slot 7, u32 state at 8.
constexpr uint8_t ARGS_PD_PAIR = 32;

// The enclosure index byte of a drive event's address (the byte before the slot): a card names
// the enclosure the drive sits in by its device id there, which is how the event's handler finds
// the enclosure whose slots changed. The byte holds the device id's low eight bits (every
// enclosure device id a card hands out fits); a drive attached directly gives 0xFF, the low byte
// of "no enclosure".
inline uint8_t enclosureIndexOf(const Drive& d) { return static_cast<uint8_t>(d.enclDeviceId & 0xFFu); }

// A drive state's name in the firmware's texts, and a drive's change of state (SimCmdPd.cpp): the
// state is set, the logical drives' states follow and the change is logged (its previous state
// in the arguments).
const char* pdStateName(uint16_t state);
void changePdState(Controller& c, Drive& d, uint16_t to);

void logCtrlEvent(Controller& c, uint16_t code, uint16_t locale, const std::string& text);
void logPdEvent(Controller& c, uint16_t code, uint16_t deviceId, int8_t cls, const std::string& text);
void logLdEvent(Controller& c, uint16_t code, uint8_t targetId, int8_t cls, const std::string& text);

// Configuration rules.
LogicalDrive* findLd(Controller& c, uint8_t targetId);
Array* findArrayMutable(Controller& c, uint16_t ref);
// Usable blocks per drive of an array: as set when it was created or resized, else the
// smallest coerced size of its drives.
uint64_t arrayUsable(Controller& c, const Array& a);
// The array holding the drive, or null.
Array* arrayOfDrive(Controller& c, uint16_t deviceId);
// Drives of a removed array become unconfigured good; arrays no logical drive uses are removed,
// and with closesArrayGaps the arrays numbered above them move down to close the gaps.
void dropUnusedArrays(Controller& c);
// The logical-drive record (configuration form) and the logical-drive information.
void buildLdRecord(Controller& c, const LogicalDrive& ld, _QV_LD_CONFIG& record);
void buildLdInfo(Controller& c, const LogicalDrive& ld, _QV_LD_INFO& info);
// The logical drive's VPD page 0x83 (64 bytes, as the information record holds it and its
// INQUIRY answers it): one binary NAA identifier, of 8 bytes for a logical drive the topology
// holds, of 16 for one a command made, whose last 8 bytes are its creation's time and sequence
// number (big-endian), the first 4 of them the creation time the provider shows.
void buildLdPage83(const Controller& c, const LogicalDrive& ld, uint8_t (&page)[64]);
// The whole configuration (_QV_CONFIG_DATA).
std::vector<uint8_t> buildConfig(Controller& c);
// Copyback (SimCmdCopyback.cpp). Start: the destination, unconfigured good or a hot spare, goes
// into copyback and takes the source's place (its array row, or its spare) once done; the source,
// online in an array or a hot spare, stays as it is until then and is unconfigured good after.
// FW_OK, FW_DEVICE_NOT_FOUND or FW_INVALID_PARAMETER. Abort: the copyback onto `deviceId` stops;
// a drive without one is left alone (FW_OK). Finish: the copyback onto `deviceId` is done.
uint8_t startCopyback(Controller& c, uint16_t destination, uint16_t source);
uint8_t abortCopyback(Controller& c, uint16_t deviceId);
void finishCopyback(Controller& c, uint16_t destination);
// Advances the operations of a drive / logical drive by one step; finished ones end with
// their state changes and events.
void stepPdOps(Controller& c, uint16_t deviceId);
void stepLdOps(Controller& c, uint8_t targetId);
// Starts a fast initialisation of the logical drive at the controller's clock now and logs its
// start (SimCmdLd.cpp); one already running starts again.
void startFastInit(Controller& c, uint8_t targetId);
// Moves the controller's fast initialisations on to its clock's time now: each logs the quarters
// it passed and, once FAST_INIT_SECONDS have passed, its success. A clock behind a start moves
// nothing. True while one still runs (the caller then keeps the clock's time coming, Notifier).
bool advanceFastInits(Controller& c);
// advanceFastInits on every controller, with the model's lock taken here, and the state saved; true
// while one still runs. Called by the event notifier's thread (SimEvents.cpp) as the clock goes on.
bool advanceTimedOperations();
// Blocks of data a logical drive holds per drive of a span (RAID level rules).
uint32_t dataDrivesOf(uint8_t raidLevel, size_t drives);

}  // namespace drovsim
