// Event registration and delivery: applications register a callback for controllers with a
// class/locale filter and a first sequence number (command 0/1); the library replays the events
// already logged, then delivers each new one the driver signals, on one delivery thread per
// registration.
//
// Threads and locks: command 0/1 and 0/2 run on the application's threads, RetrieveNewAens on
// the monitor thread (or the simulator's notifier thread), GetEventsCallback on the delivery
// threads. Lock order: m_commandMutex (serialises registration and removal, including starting
// and stopping driver event monitoring), then m_mutex (the registry), then a controller's lock,
// then a registration's m_lock; the system and log locks inside them. The delivery thread takes
// one lock at a time and calls the application with none held.
//
// Ownership: a registration (CAenProcessor) belongs to the registry; its delivery thread is
// stopped and joined before the registration is freed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "cardlib/base/LibServices.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSync.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Most events one registration entry may ask to replay.
constexpr uint32_t VK_MAX_EVENTS_TO_RETRIEVE = 512;
// Most registrations held at once.
constexpr uint32_t VK_MAX_REGISTRATIONS = 64;
// Firmware status: no such events.
constexpr uint32_t QFI_STAT_NOT_FOUND = 0x23;

// One registration.
class CAenProcessor {
public:
    CAenProcessor();
    ~CAenProcessor();
    CAenProcessor(const CAenProcessor&) = delete;
    CAenProcessor& operator=(const CAenProcessor&) = delete;

    // One delivery pass: passes until no signalled event is left, then clears m_threadActive.
    void GetEventsCallback();
    // Destroys the lock.
    void CleanUp();

    // The registration's delivery thread lives as long as the registration, from its first pass
    // on: it waits between passes and is stopped and joined only when the registration goes, so
    // that no thread of the library ends unjoined (a process that ends without ExitLib leaves it
    // waiting, never ended and unjoined).
    //
    // The thread's side: waits for the next pass; false once stopThread asked it to end.
    bool waitForPass();
    // Asks the thread for a pass. Caller set m_threadActive and holds the registry's m_mutex.
    void wakeForPass();
    // Ends the delivery thread and joins it; returns at once when there is none. Caller holds the
    // registry's m_mutex (or owns the unpublished registration) and no pass runs (m_threadActive 0),
    // so the thread is waiting or just leaving its last pass.
    void stopThread();

    std::atomic<uint32_t> m_newEventFound{0};  // signalled events not yet read; under m_lock
    std::atomic<uint32_t> m_threadActive{0};   // a delivery pass runs or is asked for; under m_lock
    _VK_REG_AEN_INPUT_T m_regAenInput{};       // accepted entries; evtSeqNum moved by the thread
    VkMutex m_lock{};
    uint32_t m_lockFailed = 0;
    uint32_t m_regId = 0;
    std::thread m_thread;  // the delivery thread; started and joined under the registry's m_mutex

private:
    bool m_lockReady = false;
    std::mutex m_wakeMutex;  // guards m_passWanted and m_stopping; a leaf, taken alone
    std::condition_variable m_wake;
    bool m_passWanted = false;
    bool m_stopping = false;
};

// The registry, one global instance gAenReg: constant-initialised and trivially destructible, so
// that it is there before any static initialiser and stays while the process ends.
class CAenRegistration {
public:
    constexpr CAenRegistration() = default;
    ~CAenRegistration() = default;
    CAenRegistration(const CAenRegistration&) = delete;
    CAenRegistration& operator=(const CAenRegistration&) = delete;

    // Initialises the locks (InitLib); 0 or 0x8018.
    uint32_t InitLock();
    // Starts driver event monitoring; its status.
    uint32_t InitAEN();
    // 0 with output filled, or the status of the table in the failure list of the registration.
    uint32_t Register(const _VK_REG_AEN_INPUT_T* input, _VK_REG_AEN_OUTPUT_T* output);
    // 0, or 0x8005 (unknown id, or its callback is running).
    uint32_t UnRegister(uint32_t regId);
    // Removes every registration (retrying while callbacks run; with `retryBusy` false a
    // registration whose callback runs is left at once, with the locks), then destroys the locks.
    void CleanUp(bool retryBusy = true);
    // Arms the driver for the next event of each controller; 0 or a lock status.
    uint32_t WaitForNextEventAll(const uint32_t* counts, uint8_t all);
    // Reads what each registered controller has newly logged and starts delivery threads.
    void RetrieveNewAens();

    struct PerCtrl {
        std::atomic<uint32_t> procSeqNum{0};  // newest sequence number known to be logged
        uint32_t registered = 0;              // some registration covers the controller
        std::atomic<uint32_t> classLocale{0};  // union of the controller's filters; written under m_mutex
    };

    VkMutex m_mutex{};
    uint32_t m_count QVK_GUARDED_BY(m_mutex) = 0;
    CAenProcessor* m_processors[VK_MAX_REGISTRATIONS] QVK_GUARDED_BY(m_mutex) = {};
    // Indexed by controller id; `registered` and classLocale's writes under m_mutex, procSeqNum
    // also read by the delivery threads.
    PerCtrl m_psi[VK_MAX_CTRLS];
    uint32_t nextRegId QVK_GUARDED_BY(m_mutex) = 0;
    uint32_t m_initialised QVK_GUARDED_BY(m_mutex) = 0;  // driver event monitoring is set up

private:
    uint32_t removeLocked(uint32_t regId, bool& lastRemoved) QVK_REQUIRES(m_mutex);

    VkMutex m_commandMutex{};
    std::atomic<bool> m_lockReady{false};
};

extern CAenRegistration gAenReg;

uint32_t RegisterForAEN(_VK_LIB_CMD_PARAM_T* packet);  // 0/1
uint32_t UnRegisterAEN(uint32_t regId);                // 0/2
uint32_t RegisterAEN(const _VK_REG_AEN_INPUT_T* input, _VK_REG_AEN_OUTPUT_T* output);
// The new-event routine (monitor thread; handed to the simulator). Does nothing once the unload
// hook has torn the library down (LibraryUse.h).
void RetrieveNewAens();

// Firmware command QV_DCMD_EVT_GET into list (size bytes); the firmware or library status.
uint32_t GetEvents(uint32_t ctrlId, uint32_t seqNum, uint32_t classLocale, int size, uint8_t* list);
// Events from oldSeq to newSeq inclusive; callers take the result as signed.
uint32_t GetEvtCount(uint32_t newSeq, uint32_t oldSeq);
int IsEventMaskValid(uint32_t classLocale);
int IsEventValid(uint32_t eventWord, uint32_t filterWord);

// Test hook: milliseconds slept after a busy (0x8009) event read (500 in production).
void setEventRetryDelayForTest(unsigned int milliseconds);

}  // namespace __QVK_VELTOLIB__
