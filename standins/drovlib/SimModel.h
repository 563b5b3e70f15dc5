// The stateful firmware model behind the simulated card: one or more controllers with their
// drives, enclosures (element status for the SES pages), arrays, logical drives, spares,
// battery, event log and properties.
//
// Threads: Model::instance() is shared; every read or change holds Model::mutex(), which the
// state file's write leaves free (Model::saveState); a request to a controller whose change is on
// its way to the disk waits for it (Model::settledController). Command handlers (SimRegistry.h)
// run with it held and must not call back into the control interface.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <cstddef>
#include <deque>
#include <vector>

#include "cardlib/records/CtrlRecords.h"

namespace drovsim {

constexpr uint16_t NO_DEVICE = 0xFFFF;
// Events a controller's log holds, as a real controller's bounded log: the newest so many. The state
// file keeps the whole log, so that the next process finds the log this one shows, its oldest
// sequence number and its count the same.
constexpr std::size_t EVENT_LOG_CAPACITY = 1024;

struct Drive {
    uint16_t deviceId = 0;
    uint16_t seqNum = 1;
    uint16_t enclDeviceId = NO_DEVICE;  // NO_DEVICE: attached directly
    uint8_t enclPosition = 0;
    uint8_t slot = 0;
    uint64_t rawBlocks = 0;
    uint64_t coercedBlocks = 0;
    uint16_t blockSize = 512;
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
    bool sata = false;
    uint8_t mediaType = 0;  // 0 rotating, 1 solid state
    uint16_t fwState = 0;   // QV_PD_STATE_*
    uint8_t temperature = 30;
    uint64_t sasAddress = 0;
    uint16_t rotationRate = 7200;  // VPD page B1h: rpm, 1 for solid state
    std::string sku;               // vendor page DCh
    uint32_t mfgYear = 2021;       // vendor page DCh: year, month, day
    uint16_t mfgMonth = 12;
    uint16_t mfgDay = 31;
    int8_t bootPartition = -1;     // MBR entry marked bootable, -1 none
    uint8_t emulatedBlockSize = 0;  // drive information byte 403: the emulated block size (0 none)
    uint8_t portBitmap = 0x01;     // bit n: attached to controller device port n
    uint64_t secondPath = 0;       // SAS address on a second path; 0: a single path
    uint8_t brokenPaths = 0;       // bit n: path n broken (four bits)
};

// SES element status codes: 1 OK, 2 critical, 3 non-critical, 4 unrecoverable, 5 not installed.
struct Enclosure {
    uint16_t deviceId = 0;
    uint8_t index = 0;
    uint8_t position = 1;
    uint8_t connector = 0;  // the controller's SAS connector it hangs on; 0xFF: none (a backplane)
    bool backplane = false; // a backplane (no expander), on `connector` unless that is 0xFF
    uint8_t slots = 0;
    std::string vendor;
    std::string product;
    uint64_t sasAddress = 0;
    std::vector<uint8_t> powerSupplies;  // element status codes
    std::vector<uint8_t> fans;
    std::vector<uint8_t> tempSensors;
    std::vector<uint8_t> temperatures;  // degrees Celsius per sensor
    std::vector<uint8_t> alarms;
    std::vector<uint8_t> sims;
    // Current sensors (SES element type 13h), after the modules in the pages; sensor i has the
    // thresholds high critical 200 + i, high warning 150 + i, low warning 10 + i, low critical 5 + i.
    std::vector<uint8_t> currentSensors;
    std::string sku = "SIMSKU01";     // VPD page 01h bytes 8-15
    // VPD page 01h: the chassis serial number in bytes 20-31; a KLX module's serial number in
    // bytes 26-31 (six characters), as that line lays the page out.
    std::string serialNo = "SIMENCSN0001";
    std::string zoning = "ZN01";      // VPD page C3h bytes 8-11
    std::string serviceTag = "SVCTAG0001";  // string-in page: 10, 10 and 32 characters
    std::string assetTag = "ASSET00001";
    std::string assetName = "sim enclosure";
    // String-in page texts of the Balmoth line: the modules' firmware versions (4 characters at
    // bytes 16 and 20), the modules' SKUs and the power supplies' SKUs (9 characters at 145 and 154,
    // 174 and 183); two of each at most, missing ones left zero.
    std::vector<std::string> moduleFirmware;
    std::vector<std::string> moduleSkus;
    std::vector<std::string> powerSupplySkus;
    // Vendor-specific bytes after the standard 36 of the enclosure descriptor (the Balmoth line
    // and the maker's own backplanes): the mode byte, then the type (32), part (9, after one byte),
    // kernel revision (4) and firmware version (4) texts. Absent: a 36-byte descriptor.
    struct VendorConfig {
        uint8_t mode = 0;
        std::string type;
        std::string part;
        std::string kernelRevision;
        std::string firmwareVersion;
    };
    bool hasVendorConfig = false;
    VendorConfig vendorConfig;
    uint8_t secondConnector = 0xFF;  // connector of a second path to the services device; 0xFF none
};

// A backplane holds no expander: its drives hang on the controller's phys.
inline bool isBackplane(const Enclosure& e) { return e.backplane || e.connector == 0xFF; }
// A KLX module lays VPD page 01h out with its six-character serial number in bytes 26-31.
inline bool isKlxModule(const Enclosure& e) { return e.vendor == "KLX"; }

struct Array {
    uint16_t ref = 0;
    std::vector<uint16_t> drives;  // device ids; NO_DEVICE marks a missing drive
};

struct LogicalDrive {
    uint8_t targetId = 0;
    uint16_t seqNum = 1;
    std::string name;
    uint8_t raidLevel = 0;  // primary RAID level: 0, 1, 5, 6
    uint8_t spanDepth = 1;  // spans = arrays used (RAID 10/50/60 use more than one)
    uint8_t stripeSize = 7; // 1 << 7 blocks = 64 KiB
    std::vector<uint16_t> arrays;
    uint64_t startBlock = 0;  // per drive, in each array
    uint64_t blocksPerDrive = 0;
    uint8_t state = 3;  // QV_LD_STATE_*
    // The logical drive's creation as the firmware logged it: the time stamp and sequence number
    // of its "Created VD" event, both 0 for one the topology holds. Its page 0x83 identifier
    // carries them (buildLdInfo), so that a logical drive made again on a target is told from
    // the one deleted there, as a real controller's identifier tells them.
    uint32_t createdAt = 0;
    uint32_t createdSeq = 0;
};

struct Spare {
    uint16_t deviceId = 0;
    std::vector<uint16_t> arrays;  // empty: global spare
};

struct Battery {
    uint8_t type = 1;
    uint16_t voltage = 4050;
    int16_t current = 0;
    uint16_t temperature = 28;
    uint32_t fwStatus = 0;
    uint16_t designCapacity = 1215;
    uint16_t fullChargeCapacity = 1180;
    uint16_t remainingCapacity = 1150;
    uint8_t relativeCharge = 97;
    uint16_t serialNo = 4711;      // by default 4711 on the first controller, one more on each next one
    std::string mfgName = "SIMPOWER";
    std::string deviceName = "SIMBBU";
    std::string chemistry = "LION";
    uint8_t retentionTime = 48;  // hours the cache data is kept, status byte 46
    uint16_t mfgYear = 2024;
    uint8_t mfgMonth = 1;
    uint8_t mfgDay = 10;
    // A cache backup module (type 6) reports these in status bytes 32/35 and 33 instead of the
    // gas gauge word.
    uint16_t packEnergy = 0;
    uint8_t capacitance = 0;
};

struct Event {
    uint32_t seqNum = 0;
    uint32_t timeStamp = 0;  // firmware time
    uint16_t code = 0;
    uint16_t locale = 0;
    int8_t eventClass = 0;
    std::string description;
    uint8_t argType = 0;        // kind of the argument block (0: none)
    uint8_t args[96] = {};      // argument block, laid out by argType
};

// The last request of one key as the firmware received it (DrovSimLastRequest).
struct RecordedRequest {
    uint8_t mbox[12] = {};
    uint8_t cdb[16] = {};
    uint8_t cdbLength = 0;
    uint8_t direction = 0;
    uint8_t target = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data;  // the first bytes of the data area
};

struct Controller {
    std::string productName;
    std::string serialNo;
    std::string firmwareVersion;
    std::string biosVersion;
    std::string packageVersion;
    // Build date ("Mmm dd yyyy") and time ("hh:mm:ss") of the active firmware (APP) and BIOS
    // image components, as the controller information reports them.
    std::string firmwareBuildDate = "Jan 10 2024";
    std::string firmwareBuildTime = "10:20:30";
    std::string biosBuildDate = "Jan 10 2024";
    std::string biosBuildTime = "10:20:30";
    // Status reads a started patrol read stays active for; 0: until it is stopped.
    uint32_t patrolReadWindow = 2;
    // A flashed image waits for the controller's restart as a pending image component; the
    // simulated controller never restarts (the card library has no reset), so it stays until the
    // topology is loaded again.
    bool imagePending = false;
    uint16_t pciVendorId = 0x1000;
    uint16_t pciDevId = 0x0079;
    uint16_t pciSubVendorId = 0x1000;
    uint16_t pciSubDevId = 0x9261;
    uint8_t maxLDs = 64;
    bool extLdSupport = false;
    bool piSupport = false;  // controller information byte 1956, bit 0
    uint64_t sasAddress = 0;
    uint16_t memorySizeMiB = 512;
    // The manufacturing record: its packed date fields as the firmware stores them (day 0-31,
    // month 0-15, year 0-127 counted from 1980) and the board version (up to 12 characters).
    uint8_t mfgDay = 10;
    uint8_t mfgMonth = 1;
    uint8_t mfgYear = 24;  // 2004
    std::string boardVersion = "SIM-REV-A";
    bool protectionInfo = false;  // PI supported by the controller and allowed on its logical drives
    bool emulatedDrives = false;  // controller information: supports emulated drives
    bool alarmHardware = true;    // controller information: the hardware has an alarm
    bool alarmControl = true;     // controller information: the alarm can be controlled
    bool multipath = false;       // controller information: reaches devices over two paths
    bool ssdCache = false;        // controller information: the SSD cache (byte 1457, bit 4)
    bool writeAtomicity = false;  // controller information: write atomicity (ldOperations3 bit 6), and
                                  // the atomicity change among a logical drive's allowed operations
    uint8_t haNodes = 0;            // controller information: high-availability nodes (byte 1496)
    uint8_t personalityChange = 0;  // controller information: personality change (adapterOperations9 bits 0-1)
    bool security = false;          // controller information: drive security (adapterOperations4 bit 2)
    bool controllerEncryption = false;  // controller information: controller encryption (ldOperations2 bit 0)
    bool dlc = false;  // DLC: the controller properties' bit (propFlags3 bit 7), the drives' capability bit
                       // (capabilityBits bit 7) and on in the logical drives' properties (atomicBits bit 2)
    std::vector<Drive> drives;
    std::vector<Enclosure> enclosures;
    std::vector<Array> arrays;
    std::vector<LogicalDrive> lds;
    std::vector<Spare> spares;
    bool hasBattery = false;
    Battery battery;
    // The firmware's event log: like a real controller's it holds the newest EVENT_LOG_CAPACITY
    // events, a new one beyond that dropping the oldest (the oldest sequence number moves on).
    std::deque<Event> events;
    uint32_t nextEventSeq = 1;
    // The firmware clock a test set (DrovSimCmdSetFirmwareTime): the time the clock command and
    // the controller information answer and the firmware stamps its new events with; -1 until set
    // (all then follow the wall clock, so a report and the clock command agree).
    int64_t firmwareClock = -1;
    _QV_CTRL_PROP props{};
    bool silent = false;
    std::map<uint32_t, uint32_t> commandCounts;  // by fault key
    uint32_t commandTotal = 0;                   // every request, whatever its key
    std::map<uint32_t, RecordedRequest> lastRequests;  // by fault key
    std::shared_ptr<struct CmdState> cmdState;   // state of the command families (SimCmdState.h)
};

// The controller's device ports (PHYs), as its information lists them, and the SAS address of
// each: the controller's own address plus the port's number.
constexpr uint32_t DEVICE_PORTS = 8;
inline uint64_t devicePortAddress(const Controller& c, uint32_t port) { return c.sasAddress + port; }

struct Fault {
    uint8_t status = 0;
    int32_t times = 0;  // < 0: until cleared
};

// Tells whether the controllers' state changed since it was last written, and writes its text as
// stateText (below) does, at low cost: a digest of each controller (a few bytes per drive, logical
// drive and running operation) tells what changed, each controller's text is kept until its state
// changes, and each event's text is kept while the file keeps the event (an event never changes
// once the command that logged it has ended), so that a new state's text is made afresh only for
// the controllers that changed and the events logged since. Throws what stateText throws. One
// thread at a time (the model's, with its mutex held).
class StateWriter {
public:
    // Controller `index` (every one) may have changed since the last changed(): whoever is handed
    // a controller to work on says so (Model::controller and Model::controllers).
    void touch(size_t index) {
        if (index < m_pieces.size()) m_pieces[index].touched = true;
        else m_allTouched = true;
    }
    void touchAll() { m_allTouched = true; }
    // True when the controllers' state differs from the one last marked written(), or none was.
    // Only the controllers touched since the last call are looked at: another one is as it was.
    bool changed(const std::vector<Controller>& controllers);
    // The controllers whose state the last changed() found changed since the call before it, by
    // index (a digest that moved): those the work between the two calls changed.
    const std::vector<size_t>& moved() const { return m_moved; }
    // The text of the state the last changed() looked at (the controllers unchanged since), valid
    // until the next call.
    const std::string& text(const std::vector<Controller>& controllers);
    // That state is the one the file holds, or the one handed to the write that puts it there.
    void written();
    // The file may not hold the state last marked written() (its write failed): changed() is true
    // next, whatever the digests say.
    void unwritten() { m_known = false; }
    // Forgets every state and text (a topology loaded): changed() is true next.
    void clear() {
        m_pieces.clear();
        m_known = false;
        m_allTouched = true;
    }

private:
    // The texts of a controller's kept events, as elements of the log in the state's text, each
    // followed by ",\n", oldest first; and the sequence number and the text's length of each.
    struct EventTexts {
        std::string text;  // from `start` on; before it, the texts of events no longer kept
        size_t start = 0;
        std::deque<uint32_t> seqNums;
        std::deque<size_t> lengths;
    };
    // One controller's part of the state's text: its object, two deep.
    struct Piece {
        std::string digest;       // of its state as changed() last saw it
        std::string previous;     // as the call before saw it (its buffer kept for the next)
        std::string savedDigest;  // of its state as the file holds it (m_known)
        // Of the state its texts hold; empty until they are whole (a digest is never empty).
        std::string builtDigest;
        bool touched = true;
        std::string head;    // the text of its object up to its event log
        EventTexts events;   // and of its log's kept events
        std::string tail;    // and after its event log
    };
    void buildPiece(const Controller& c, Piece& p);
    // Leaves `kept` holding the texts of the controller's kept events, made afresh for those it
    // did not hold.
    static void keepEvents(const Controller& c, EventTexts& kept);
    std::vector<Piece> m_pieces;  // per controller
    std::vector<size_t> m_moved;  // moved()
    bool m_known = false;         // whether the savedDigests are those of the file
    bool m_allTouched = true;
    std::string m_text;           // the last text (its buffer reused)
};

// The whole simulated card.
class Model {
public:
    static Model& instance();
    std::mutex& mutex() { return m_mutex; }

    // The controllers; loaded from the topology on first use (caller holds mutex()). The next
    // saveState() looks at every controller handed out here or by controller() for a change. A
    // change of one may still be on its way to the disk: what reads or changes the card's state
    // takes them through settledControllers() or settledController() instead.
    std::vector<Controller>& controllers();
    // Replaces the controllers; clears faults (caller holds mutex(), and no write of the state file
    // is left: finishWrites()). With a state file, the controllers take the state that file holds
    // (when it holds one for this topology), and from then on saveState() writes their state there.
    void replace(std::vector<Controller> controllers, std::string stateFile = std::string());
    // Writes the controllers' state to the state file when it changed since it was last read or
    // handed to a write, and returns once it is on the disk; nothing without a state file. Takes
    // over `lock`, which holds mutex(), and ends it: the state is taken as one text while the lock
    // is held, a snapshot of every controller, and written (flushed to the disk, renamed, its
    // directory flushed) with the lock released, so that requests to the other controllers, reads
    // above all, go on while it reaches the disk; a request to a controller whose change the write
    // carries waits for its end (settledController), so that nothing sees a change the disk may
    // still lose. One write runs at a time, and it takes the newest state handed over when it
    // begins: the changes of the commands that came while a write ran share the next one, each
    // learns its outcome, and an older state never lands after a newer one. The call returns once
    // a write that began after its state was taken has ended (a thread that finds none running
    // writes it itself); a call that finds no change returns at once, waiting for no write. True
    // unless this call changed a controller and the write that carried the change failed (its
    // flushes included): every controller whose change that write carried is then as the state
    // file holds it again (the last state written, else the topology's), the failure is in
    // lastError, and the call's command answers the card's failure (FW_STATE_NOT_KEPT). A write
    // that failed is made again by the next call, whether or not it changes anything. A command
    // that changed nothing, a read, costs the digests of StateWriter, not a serialisation of the
    // state with its event log. Called after every command and every change a test makes, as its
    // last use of the model.
    bool saveState(std::unique_lock<std::mutex> lock);
    // The same, `lock` held again on return (it is released while a write runs): for what the
    // firmware did by itself before a command, kept apart from the command's own change. A
    // controller pointer taken before may be stale: take it again (settledController).
    bool keepState(std::unique_lock<std::mutex>& lock);
    // Returns once no write of the state file is handed over or running, writing what no thread
    // writes yet (`lock` holds mutex(), and holds it again on return; it is released while a write
    // runs). Called before replace(), so that no write of the old state lands after the load has
    // read the file, also one handed over while the load waited.
    void finishWrites(std::unique_lock<std::mutex>& lock);
    // The times the state file has been written since the library was loaded (caller holds
    // mutex()): tests tell from it that a read left the file alone.
    uint64_t stateWrites() const { return m_stateWrites; }
    // Controller `ctrlId`, or null (caller holds mutex()); the next saveState() looks at it.
    Controller* controller(uint32_t ctrlId);
    // The same for a request that reads or changes the controller's state: returns once no write
    // that carries a change of it is handed over or running (`lock` holds mutex(), released while
    // it waits and held again on return), so that the request sees only what is on the disk. The
    // pointer is valid while the lock is held.
    Controller* settledController(std::unique_lock<std::mutex>& lock, uint32_t ctrlId);
    // Every controller, once no write is handed over or running (finishWrites), for what looks at
    // all of them.
    std::vector<Controller>& settledControllers(std::unique_lock<std::mutex>& lock);
    // True while a write that carries a change of controller `index` is handed over or running
    // (caller holds mutex()).
    bool writePending(size_t index) const { return index < m_pending.size() && m_pending[index] != nullptr; }

    // Takes an injected status for the key when one is armed (caller holds mutex()).
    bool takeFault(uint32_t ctrlId, uint32_t key, uint8_t& status);
    void injectFault(uint32_t ctrlId, uint32_t key, uint8_t status, int32_t times);
    void clearFaults() {
        m_faults.clear();
        m_countdown = Countdown{};
    }
    // Arms the fault of the n-th request from now, to any controller (n = 0 disarms): that one
    // answers `status`, and with forGood every later one too, until faults are cleared (caller
    // holds mutex()).
    void armCountdown(uint32_t n, uint8_t status, bool forGood) {
        m_countdown = Countdown{n, status, forGood, false};
    }
    // Counts one request against the armed fault; true with `status` set when it fails.
    bool takeCountdownFault(uint8_t& status);
    // True once the armed request has failed.
    bool countdownHit() const { return m_countdown.hit; }

    std::string lastError;
    // Drives pulled by DrovSimPullDrive, by controller and device id, so that they can be inserted
    // again (caller holds mutex()).
    std::map<std::pair<uint32_t, uint16_t>, Drive> pulledDrives;
    // The card library's new-event routine (SimSetupAENHandler). Never called with mutex() held.
    void (*aenRoutine)(void) = nullptr;

private:
    // The controllers, loaded on first use, without touching any.
    std::vector<Controller>& loaded();
    std::mutex m_mutex;
    bool m_loaded = false;
    std::vector<Controller> m_controllers;
    std::map<std::pair<uint32_t, uint32_t>, Fault> m_faults;
    std::string m_stateFile;   // empty: the state lives in this process only
    std::string m_savedState;  // the state as the file held it when loaded, until the first save
    // What the state written last was, told from its digests; after a load, until the first
    // save, m_savedState tells it instead (the file may hold a state of an older form).
    StateWriter m_writer;
    uint64_t m_stateWrites = 0;
    // One write of the state file, as the commands whose changes it carries learn its end and its
    // outcome (shared by them and the write; guarded by mutex()).
    struct Write {
        bool done = false;
        bool written = false;
        std::vector<size_t> controllers;  // whose changes it carries: taken back when it fails
    };
    // The state handed over last, for the next write to take (the write it joins: m_nextWrite).
    struct HandedState {
        std::shared_ptr<const std::string> text;  // null once a write took it
        std::string path;
    };
    HandedState m_handed;                    // these guarded by mutex()
    std::shared_ptr<Write> m_nextWrite;      // the write the state handed over goes with
    std::vector<std::shared_ptr<Write>> m_pending;  // per controller: the write of its change, until it ends
    bool m_writing = false;                  // a write runs, with mutex() released
    std::condition_variable m_writeEnded;    // a write ended (with mutex())
    // What a start finds: the controllers as the topology made them, before any state (each with
    // a command state of its own), and the text the state file holds (the state last written or
    // the one the load applied; null: the file holds none of this topology's, and a start makes
    // the topology's controllers). A failed write takes its changes back to them.
    std::vector<Controller> m_topology;
    std::shared_ptr<const std::string> m_durable;
    // Hands `text` over for the next write, with the changes of `changed` among those it carries;
    // the write it goes with.
    std::shared_ptr<Write> hand(const std::string& text, const std::vector<size_t>& changed);
    // Returns once `write` has ended, writing what is handed over when no write runs.
    void awaitWrite(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Write>& write);
    // Takes the state handed over and writes it, the lock released meanwhile; ends its write.
    void writeHanded(std::unique_lock<std::mutex>& lock);
    // After `write` failed: its controllers as the file holds them, the state handed over since
    // made afresh without their changes, and, where the failed write had put its text in place
    // (`replaced`), the state as it is now written there at once.
    void takeBack(std::unique_lock<std::mutex>& lock, const Write& write, bool replaced, const std::string& path);
    struct Countdown {
        uint32_t left = 0;  // requests until the failing one, 0 when none is armed
        uint8_t status = 0;
        bool forGood = false;
        bool hit = false;
    };
    Countdown m_countdown;
};

// Topology: parse JSON text into controllers (and the state file it names, when `stateFile` is
// given); false with err set on any error.
bool parseTopology(const std::string& text, std::vector<Controller>& out, std::string& err,
                   std::string* stateFile = nullptr);
// The state of the controllers as the state file keeps it (SimState.cpp), and its application to
// freshly parsed controllers: false with `err` set when the text is no state of these controllers
// (they are then left as they were). Drives of the topology that the state lacks were pulled:
// they go to `pulled`.
std::string stateText(const std::vector<Controller>& controllers);
bool applyState(const std::string& text, std::vector<Controller>& controllers,
                std::map<std::pair<uint32_t, uint16_t>, Drive>& pulled, std::string& err);
// The built-in default topology.
std::vector<Controller> defaultTopology();
extern const char* const DEFAULT_TOPOLOGY_JSON;

// Model rules shared by the command families.
Drive* findDrive(Controller& c, uint16_t deviceId);
const Array* findArray(const Controller& c, uint16_t ref);
// Recomputes every logical drive's state from its arrays' drive states.
void recomputeLdStates(Controller& c);
// The host's time as firmware time: seconds since 2000-01-01 00:00:00.
uint32_t firmwareNow();
// A controller's clock: the time a test set, else firmwareNow(). Events are stamped with it, and the
// firmware-time command and the controller information answer it.
uint32_t firmwareTimeOf(const Controller& c);
// Takes controller `index` of `controllers` back to the state that `text` (the state file's text;
// null: none) holds for it, as a start over that text finds it from `topology` (the controllers
// as the topology made them): every value the state file keeps, the drives present and those
// pulled (in `pulled`) included; what the commands keep beside the state stays. False with `err`
// set, and nothing changed, when `text` is no state of these controllers.
bool restoreController(const std::string* text, const std::vector<Controller>& topology,
                       std::vector<Controller>& controllers, size_t index,
                       std::map<std::pair<uint32_t, uint16_t>, Drive>& pulled, std::string& err);
// A copy of `c` for a configuration command to work on: all of it but its event log, which such a
// command neither reads nor changes while it works (a change logs its events once it is
// committed). Copying the log too would make every creation cost as much as the log holds, up to
// EVENT_LOG_CAPACITY events. `c` is the same again on return, also when the copy throws. Its
// command state (cmdState) is shared with `c` until the caller gives the copy one of its own.
Controller configurationCopy(Controller& c);
// Makes `work`, a configurationCopy of `c` with its changes, the state of `c`; `c` keeps its log.
void commitConfiguration(Controller& c, Controller&& work);
// Fills the 2048-byte controller information from the model.
void buildCtrlInfo(const Controller& c, _QV_CTRL_INFO& info);

}  // namespace drovsim
