// The integrated-RAID library stand-in's inner parts (not exported): the two controllers, what each
// holds now, the library's clock, its event log with the delivery of new events to the registered
// callbacks, the work that runs on the clock, and the state file that keeps what the commands
// changed between processes.
//
// Threads: the model and the clock are read and changed only under modelMutex(), which every
// command holds (VeltolibTj.cpp). The notifier has a lock of its own, taken after the model's, never
// before it; it calls the callbacks on its own thread with no lock held, and moves the timed work on
// there too, with the model's lock and without its own.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/DriveRecords.h"

namespace tj {

constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;

struct Drive {
    uint16_t deviceId;
    uint16_t fwState;        // QV_PD_STATE_*
    uint16_t blockSize = 0;  // 0: 512 bytes
};

// One image component as the controller information reports it.
struct Image {
    std::string version;
    std::string buildDate;  // "Mmm dd yyyy"
    std::string buildTime;  // "hh:mm:ss"
};

// A running operation: 0..65535 (65535 = 100 %), elapsed seconds.
struct Progress {
    bool active = false;
    uint16_t progress = 0;
    uint16_t elapsed = 0;
};

// Work a logical drive runs in the background on the library's clock, reported by its events (its
// start, its progress each quarter of the way, its end): a fast initialisation, which clears the
// drive's start and end and shows in no progress record, takes FAST_INIT_SECONDS; a consistency
// check, which the progress record shows too, CHECK_SECONDS. Each runs from `started`; `quarters`
// counts the quarters already reported.
struct TimedOp {
    uint32_t started = 0;  // the library's clock, seconds
    uint8_t quarters = 0;
};
constexpr uint32_t FAST_INIT_SECONDS = 4;
constexpr uint32_t CHECK_SECONDS = 8;

// What a controller holds now.
struct Model {
    std::vector<Drive> drives;
    std::vector<_QV_ARRAY> arrays;
    std::vector<_QV_LD_CONFIG> lds;
    std::vector<uint16_t> spares;
    uint16_t nextSeq = 2;
    int piEnabled = -1;  // -1: the controller properties are not answered
    Image firmware;      // the active firmware (APP) and BIOS components
    Image bios;
    Image pendingFirmware;  // flashed, taken at the next reset
    Image pendingBios;
    bool firmwarePending = false;
    bool biosPending = false;
    std::map<uint16_t, Progress> rebuilds;  // by device id
    std::map<uint8_t, TimedOp> fastInits;   // by target id, while one runs
    std::map<uint8_t, TimedOp> checks;      // consistency checks, by target id, while one runs
    std::vector<_QV_EVT_DETAIL> events;
    uint32_t nextEventSeq = 1;
};

std::mutex& modelMutex();
// Every controller's model by id, each in its starting state when first asked for, or in the
// state the state file holds (caller holds modelMutex()).
std::map<uint32_t, Model>& models();
// The model of a controller in its starting configuration.
Model startingModel(uint32_t ctrlId);
// Moves every controller's timed work (its fast initialisations and consistency checks) on to the
// clock's time now, with modelMutex() taken here, and saves the state; true while some still runs.
// Called by the notifier's thread as the clock goes (VeltolibTj.cpp).
bool advanceTimedWork();

// ---- the clock (TjEvents.cpp) ----

// The library's clock: seconds from 2000-01-01 00:00:00 by the host's local time, as the provider
// counts an integrated-RAID controller's time (these controllers have no clock of their own it
// reads), or the value a test holds it at. Caller holds modelMutex().
uint32_t clockNow();
// The clock reads `seconds` from now on, until runClock lets it go with the host's again. Caller
// holds modelMutex().
void holdClock(uint32_t seconds);
void runClock();

// ---- events (TjEvents.cpp) ----

// Registers `callback` for the entries (controller, filter word, first sequence number) and
// returns the registration's id (never 0). The caller checked the controllers.
uint32_t registerEvents(VK_AEN_CALLBACK callback, std::vector<_VK_REG_AEN_INFO_T> const& entries);
// Cancels a registration; false when there is none with that id.
bool cancelEvents(uint32_t registrationId);
// Appends an event stamped with the clock's time now to the controller's log (caller holds
// modelMutex()) and stages it for every registration of the controller that its filter lets
// through, to be delivered on the notifier's thread once the state that holds it is kept
// (eventsKept), never when it could not be (eventsLost). `args` (up to 96 bytes) is the argument block of
// `argType`.
void logEvent(uint32_t ctrlId, Model& m, uint32_t code, uint16_t locale, int8_t eventClass, uint8_t argType,
              uint8_t const* args, size_t argSize, std::string const& text);
// The same, stamped `at` (the clock's time when what it reports came about).
void logEventAt(uint32_t at, uint32_t ctrlId, Model& m, uint32_t code, uint16_t locale, int8_t eventClass,
                uint8_t argType, uint8_t const* args, size_t argSize, std::string const& text);
// The events staged since the last call go out to their registrations, in their order; or are
// dropped, as the controller took back the change that logged them. Caller holds modelMutex().
void eventsKept();
void eventsLost();
// Work that runs on the clock started: from now on the notifier's thread calls advanceTimedWork
// every TIMED_WORK_TICK_MS until it reports none running. Caller holds modelMutex().
void timedWorkStarted();
constexpr int TIMED_WORK_TICK_MS = 250;
// While `held`, the notifier hands no event to a callback; the events logged meanwhile wait, in
// their order, and go out once it is released (a slow library's thread, as a test controls it).
void holdDeliveries(bool held);
// Ends every registration and the notifier's thread, waiting for a delivery or a move of the timed
// work that runs; called without modelMutex() held (a callback may send a command). Timed work
// still running moves on with the next command, which starts the thread again.
void stopEvents();

// ---- the state file (TjState.cpp) ----

// Fills `all` from the state file named by VELTOLIBTJ_STATE when there is one that holds a state of
// these controllers; otherwise leaves it alone.
void loadState(std::map<uint32_t, Model>& all);
// Writes the controllers' state to that file when it changed since it was last read or written,
// flushed to the disk before it returns; never to a file the load could neither read nor set
// aside; and lets the events logged since go out (eventsKept). True unless the state changed and
// its write failed (its flushes included): the failure is then kept for lastStateFileMessage, and
// the controllers are as the file holds them again, in memory and on the disk (but for the
// piEnabled test control), and the events logged since are dropped (eventsLost); the caller's
// command answers STATE_NOT_KEPT.
bool saveState(std::map<uint32_t, Model>& all);
// A test added a drive to a controller (VeltolibTjAddDrive), as its hardware has it: a failed write
// keeps it. Caller holds modelMutex().
void driveAdded(uint32_t ctrlId, Drive const& drive);
// The status of a command whose change could not be kept: the controller could not write its
// configuration, and is as before the command.
constexpr uint32_t STATE_NOT_KEPT = 0x0F;
// Test control: every later read of the state file fails with the errno `readError` once it is
// open, and every setting aside of one with `moveError` (0: they work again).
void failStateFile(int readError, int moveError);
// What the last load that found a state file said of one it set aside or could not move ("" when
// it read the file), or the last write that failed since.
std::string lastStateFileMessage();
// The state's text as the state file holds it.
std::string stateText(std::map<uint32_t, Model> const& all);
// The models are made again (and the state file read again) at the next models(): saveState no
// longer takes the state it wrote last for the one the file holds (caller holds modelMutex()).
void modelsDropped();

}  // namespace tj
