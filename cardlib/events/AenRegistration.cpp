// Event registration and delivery.
#include "cardlib/events/AenRegistration.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "cardlib/base/LibraryUse.h"
#include "cardlib/core/CoreAccess.h"
#include "cardlib/events/EventMonitor.h"
#include "cardlib/transport/VkTransport.h"

namespace __QVK_VELTOLIB__ {

// The library's one registry, used through the free functions at the end. Its two locks exist from
// InitLock to CleanUp, which m_lockReady tells.
CAenRegistration gAenReg;

namespace {

// A read that keeps timing out is tried 20 times, with a pause after each time-out. At the preset
// 500 ms that is about 10 seconds before the time-out is delivered as a failure record.
constexpr int GET_EVENTS_MAX_CALLS = 20;
constexpr int CLEANUP_MAX_RETRIES = 16;
constexpr int CLEANUP_RETRY_SECONDS = 1;
// Atomic because event threads read it while a test may set it.
std::atomic<unsigned int> gEventRetryDelayMs{500};

// Reads the newest sequence number of a controller's event log. Caller holds the controller lock.
uint32_t readNewestSeqNum(uint32_t ctrlId, uint32_t& newest)
{
    uint8_t info[EVT_LOG_INFO_SIZE];
    uint32_t status = ReadEventLogInfo(ctrlId, info);
    if (status == 0) {
        // The number is the first four bytes of the log information, little-endian. On a failure
        // newest keeps the caller's value.
        newest = qvLe32(info);
    }
    return status;
}

// m_psi and the counts of a signal are indexed by controller id, so an id has to pass here before
// it serves as an index.
bool validCtrlIndex(uint32_t ctrlId) { return ctrlId < VK_MAX_CTRLS; }

// Calls the application's routine; nothing it throws crosses into the library's threads.
void deliver(VK_AEN_CALLBACK callback, _VK_EVENT_DETAIL_T* record)
{
    // Register accepts a null callback; the events of such a registration are read and passed over
    // without a call.
    if (callback == nullptr) {
        return;
    }
    int result = callback(record);
    DebugLog("GetEventsCallback: callback returned %d for ctrl %d", result, record->ctrlId);
}

}  // namespace

void setEventRetryDelayForTest(unsigned int milliseconds) { gEventRetryDelayMs.store(milliseconds); }

// ---- rules -----------------------------------------------------------------------------------

uint32_t GetEvtCount(uint32_t newSeq, uint32_t oldSeq)
{
    // Counts the numbers from oldSeq to newSeq, both included, also across the wrap: 8 to 10 gives
    // 3, 0xFFFFFFFE to 2 gives 5, 11 to 10 gives 0. Callers read the result as signed. In this
    // branch a newest number of 0xFFFFFFF0 and a start of 5 give 0xFFFFFFEB, which is -21, so
    // nothing is pending.
    if ((newSeq & 0x80000000u) != 0 && oldSeq < 0x10000000u) {
        return newSeq - oldSeq;
    }
    return newSeq + 1 - oldSeq;
}

int IsEventMaskValid(uint32_t classLocale)
{
    // The class has to stay signed: -2 and -1 are valid and would be refused as unsigned values.
    int8_t evtClass = qvEvtClass(classLocale);
    uint16_t locale = qvEvtLocale(classLocale);
    bool classOk = evtClass >= -2 && evtClass <= 4;
    bool localeOk = locale == QV_EVT_LOCALE_ALL || locale < 0x100;
    return classOk && localeOk ? 1 : 0;
}

int IsEventValid(uint32_t eventWord, uint32_t filterWord)
{
    // Both parts must match. With a filter of class 2 and locale 0x01, an event of class 3 and
    // locale 0x03 passes; class 1 fails, and so does locale 0x02.
    return qvEvtClass(eventWord) >= qvEvtClass(filterWord) && (qvEvtLocale(eventWord) & qvEvtLocale(filterWord)) != 0
               ? 1
               : 0;
}

uint32_t GetEvents(uint32_t ctrlId, uint32_t seqNum, uint32_t classLocale, int size, uint8_t* list)
{
    // Asks for events from seqNum on under the filter classLocale; the two go little-endian into
    // mailbox bytes 0 to 3 and 4 to 7. A negative size is sent as length 0. The event pass calls
    // this under the controller lock, with the number of events wanted already written at the
    // start of list.
    _VK_DCMD_INPUT_T dcmd{};
    dcmd.opcode = QV_DCMD_EVT_GET;
    dcmd.flags = VK_DIR_FROM_DEVICE;
    dcmd.dataTransferlength = size > 0 ? static_cast<uint32_t>(size) : 0;
    dcmd.pData = list;
    qvSetLe32(dcmd.mbox, 0, seqNum);
    qvSetLe32(dcmd.mbox, 4, classLocale);
    return SendDCMD(ctrlId, &dcmd);
}

// ---- one registration ------------------------------------------------------------------------

CAenProcessor::CAenProcessor()
{
    if (VKInitMutex(&m_lock) != 0) {
        // A constructor cannot return a status, so Register looks at this flag before it uses the
        // object.
        m_lockFailed = 1;
    } else {
        m_lockReady = true;
    }
}

CAenProcessor::~CAenProcessor()
{
    // The thread goes first: a pass ends by taking m_lock, which CleanUp destroys.
    stopThread();
    CleanUp();
}

void CAenProcessor::CleanUp()
{
    // A repeated call, or one after the lock could not be created, does nothing, so no mutex is
    // destroyed twice.
    if (m_lockReady) {
        VKDestroyMutex(&m_lock);
        m_lockReady = false;
    }
}

bool CAenProcessor::waitForPass()
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    // The flags are tested under m_wakeMutex, so a request made before the wait began is not
    // missed. Several requests made before the thread wakes become one pass, and a stop wins over
    // a pending request.
    m_wake.wait(lock, [this] { return m_passWanted || m_stopping; });
    if (m_stopping) {
        return false;
    }
    m_passWanted = false;
    return true;
}

void CAenProcessor::wakeForPass()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_passWanted = true;
    }
    m_wake.notify_one();
}

void CAenProcessor::stopThread()
{
    // Nothing to do when no thread was started or it is already joined. The thread must not get
    // here itself, as it would join itself; removeLocked ensures that by refusing while
    // m_threadActive is set, as it is during a pass.
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        // Set under m_wakeMutex; otherwise it could change between the thread's test and its
        // sleep, the notify would be lost and the join would wait forever.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CAenProcessor::GetEventsCallback()
{
    // Delivers the events of each entry from its own evtSeqNum up to the newest number known for
    // the controller, and starts over when a signal came meanwhile. Whoever asks for the pass has
    // set m_threadActive; the pass clears it on its way out. The application is called with
    // neither the controller lock nor m_lock held here, so a slow callback does not hold up the
    // controller's commands.
    _VK_EVENT_DETAIL_T record{};
    for (;;) {
        // Cleared before the sequence numbers are read. RetrieveNewAens stores a new number before
        // it raises this flag, so a signal arriving now is covered either by the reads below or by
        // another round.
        m_newEventFound.store(0);
        bool stop = false;
        uint32_t entries = m_regAenInput.count < VK_MAX_AEN_ENTRIES ? m_regAenInput.count : VK_MAX_AEN_ENTRIES;
        for (uint32_t e = 0; e < entries && !stop; ++e) {
            _VK_REG_AEN_INFO_T& entry = m_regAenInput.regAenInfo[e];
            if (!validCtrlIndex(entry.ctrlId)) {
                continue;
            }
            uint32_t newSeq = gAenReg.m_psi[entry.ctrlId].procSeqNum.load();
            std::memset(&record, 0, sizeof(record));
            record.ctrlId = entry.ctrlId;
            uint32_t from = entry.evtSeqNum;
            // The replay and each signal are read in lists of at most 512 events, so that a long
            // gap never becomes one huge allocation; every event of the gap is still delivered.
            for (;;) {
                // From 100 to a newest number of 1299, 1200 events are pending. In a log without
                // gaps they come as 100 to 611, 612 to 1123 and, as the last list, the 176 from
                // 1124 on.
                int pending = static_cast<int>(GetEvtCount(newSeq, from));
                if (pending <= 0) {
                    break;
                }
                uint32_t n = static_cast<uint32_t>(pending) < VK_MAX_EVENTS_TO_RETRIEVE ? static_cast<uint32_t>(pending)
                                                                                         : VK_MAX_EVENTS_TO_RETRIEVE;
                bool last = n == static_cast<uint32_t>(pending);
                uint32_t size = qvEvtListSize(n);
                std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[size]());
                if (!list) {
                    // Ends the whole pass. The entry keeps its place, and the pass of a later
                    // signal goes on from there.
                    stop = true;
                    break;
                }
                qvSetLe32(list.get(), 0, n);
                CVKCtrl* ctrl = gVKSystem.GetCtrl(entry.ctrlId);
                if (ctrl == nullptr) {
                    break;  // the controller is gone: passed over
                }
                uint32_t status = VK_ERR_CMD_TIMEDOUT;
                for (int call = 0; call < GET_EVENTS_MAX_CALLS && status == VK_ERR_CMD_TIMEDOUT; ++call) {
                    {
                        // Taken anew for each try and released before the pause, so other commands
                        // for this controller can run between the tries.
                        VkMutexGuard guard(&ctrl->ctrlLock);
                        if (!guard.held()) {
                            status = guard.status();
                            stop = true;
                            break;
                        }
                        status = GetEvents(entry.ctrlId, from, entry.classLocale, static_cast<int>(size), list.get());
                    }
                    if (status == VK_ERR_CMD_TIMEDOUT) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(gEventRetryDelayMs.load()));
                    }
                }
                if (stop) {
                    break;
                }
                if (status == QFI_STAT_NOT_FOUND) {
                    // Nothing in the log matches the filter from here on: the range counts as read
                    // and the application is not called.
                    from = newSeq + 1;
                    break;
                }
                if (status != 0) {
                    // A failure record carries no event and no registration id, also when an
                    // earlier list of this entry left its last event in the record.
                    std::memset(&record, 0, sizeof(record));
                    record.ctrlId = entry.ctrlId;
                    record.status = static_cast<uint16_t>(status);
                    deliver(m_regAenInput.callback, &record);
                    // The range that failed is given up; otherwise each later signal would read it
                    // and report the failure again.
                    from = newSeq + 1;
                    break;
                }
                // Never trust the firmware's count beyond what was asked for (and allocated).
                uint32_t returned = qvLe32(list.get());
                if (returned > n) {
                    returned = n;
                }
                uint32_t lastSeq = from - 1;
                for (uint32_t i = 0; i < returned; ++i) {
                    // Events lie 256 bytes apart behind the header, so the third one (i = 2)
                    // starts 512 bytes after it.
                    const uint8_t* event = list.get() + QV_EVT_LIST_HEADER_SIZE + 256u * i;
                    std::memcpy(&record.evtDetail, event, sizeof(record.evtDetail));
                    record.regId = m_regId;
                    record.status = 0;
                    lastSeq = record.evtDetail.seqNum;
                    deliver(m_regAenInput.callback, &record);
                }
                // Reading ends with the last list, an empty one, or one whose final number lies
                // before the start, where going on would make no progress. The signed differences
                // keep the comparison right across the wrap.
                if (last || returned == 0 || static_cast<int32_t>(lastSeq - from) < 0) {
                    // The list can hold events logged after newSeq was read. With newSeq 50 and a
                    // final event 52 the entry goes on at 53, so 51 and 52 are not delivered again
                    // at the next signal.
                    if (returned > 0 && static_cast<int32_t>(lastSeq - newSeq) > 0) {
                        newSeq = lastSeq;
                    }
                    from = newSeq + 1;
                    break;
                }
                from = lastSeq + 1;
            }
            // Stored also when the pass was cut short, so that the next one resumes at the first
            // list not yet read.
            entry.evtSeqNum = from;
        }
        VkMutexGuard guard(&m_lock);
        if (!guard.held()) {
            // Without the lock the flag is cleared anyway so that a later signal starts a new
            // thread and the registration can be removed.
            m_threadActive.store(0);
            return;
        }
        // RetrieveNewAens raises the flag and looks at m_threadActive under this same lock. A
        // signal therefore either finds the pass active and is seen here, or finds it ended and
        // asks for a new one. After a cut-short pass the flag is ignored, since a lock or
        // allocation that keeps failing would make the thread spin.
        if (!stop && m_newEventFound.load() != 0) {
            continue;
        }
        m_threadActive.store(0);
        return;
    }
}

// ---- the registry ----------------------------------------------------------------------------

uint32_t CAenRegistration::InitLock()
{
    if (m_lockReady.load()) {
        return 0;
    }
    uint32_t status = VKInitMutex(&m_commandMutex);
    if (status != 0) {
        return status;
    }
    status = VKInitMutex(&m_mutex);
    if (status != 0) {
        VKDestroyMutex(&m_commandMutex);
        return status;
    }
    // Set last: the other methods take it as proof that both locks exist.
    m_lockReady.store(true);
    return 0;
}

uint32_t CAenRegistration::InitAEN() { return SetupAenHandler(); }

uint32_t CAenRegistration::Register(const _VK_REG_AEN_INPUT_T* input, _VK_REG_AEN_OUTPUT_T* output)
{
    if (!gVKSystem.isInitialised() || !m_lockReady.load()) {
        DebugLog("VexKit not yet initialized");
        return VK_ERR_NOT_INITIALIZED;
    }
    if (output == nullptr || input == nullptr) {
        return VK_ERR_INVALID_PARAM;
    }
    std::memset(output, 0, sizeof(*output));
    // The lock order is m_commandMutex, m_mutex, then a controller lock or a registration's
    // m_lock. A path that takes them the other way round can deadlock.
    VkMutexGuard command(&m_commandMutex);
    if (!command.held()) {
        return command.status();
    }
    VkMutexGuard guard(&m_mutex);
    if (!guard.held()) {
        return guard.status();
    }
    // The event handler is set up for the first registration only. UnRegister clears the flag
    // after the last one has gone, so the next Register sets it up again.
    if (m_initialised == 0) {
        uint32_t status = InitAEN();
        if (status != 0) {
            return status;
        }
        m_initialised = 1;
    }
    if (m_count >= VK_MAX_REGISTRATIONS) {
        DebugLog("CAenRegistration::Register: registration table full (%d)", m_count);
        return VK_ERR_REGISTER_FAILED;
    }
    // Owned here until it enters the table: a return before that destroys it and joins a thread it
    // may have.
    std::unique_ptr<CAenProcessor> processor(new (std::nothrow) CAenProcessor());
    if (!processor || processor->m_lockFailed != 0) {
        DebugLog("Memory allocation of sink object failed");
        return VK_ERR_OUT_OF_MEMORY;
    }
    uint32_t replay = 0;
    uint32_t entries = input->count < VK_MAX_AEN_ENTRIES ? input->count : VK_MAX_AEN_ENTRIES;
    for (uint32_t i = 0; i < entries; ++i) {
        const _VK_REG_AEN_INFO_T& in = input->regAenInfo[i];
        // An entry with an unknown controller or, below, an invalid mask is passed over and
        // missing from the output. The call fails for it only when no entry is left.
        CVKCtrl* ctrl = validCtrlIndex(in.ctrlId) ? gVKSystem.GetCtrl(in.ctrlId) : nullptr;
        if (ctrl == nullptr) {
            continue;
        }
        VkMutexGuard ctrlGuard(&ctrl->ctrlLock);
        if (!ctrlGuard.held()) {
            return ctrlGuard.status();
        }
        if (IsEventMaskValid(in.classLocale) == 0) {
            continue;
        }
        uint32_t newest = 0;
        uint32_t status = readNewestSeqNum(in.ctrlId, newest);
        if (status != 0) {
            return status;
        }
        // evtSeqNum is the first event wanted. With a newest number of 1000, a start of 489 asks
        // for 512 events and is accepted, 488 asks for 513 and is refused, and 1001 asks for none.
        int n = static_cast<int>(GetEvtCount(newest, in.evtSeqNum));
        if (n > static_cast<int>(VK_MAX_EVENTS_TO_RETRIEVE)) {
            DebugLog("Register: max events to retrieve exceeded!! count %d, VK_MAX_EVENTS_TO_RETRIEVE %d", n,
                     VK_MAX_EVENTS_TO_RETRIEVE);
            return VK_ERR_TOO_MANY_EVENTS;
        }
        PerCtrl& psi = m_psi[in.ctrlId];
        // Event passes read up to this number, and RetrieveNewAens counts new events from it.
        psi.procSeqNum.store(newest);
        if (n > 0) {
            replay += static_cast<uint32_t>(n);
        }
        psi.registered = 1;
        uint32_t stored = psi.classLocale.load();
        if (stored == 0) {
            psi.classLocale.store(in.classLocale);
        } else {
            // The controller's filter must cover all its registrations: the lower class and the
            // union of the locales. Class 2 with locale 0x01 and class 0 with locale 0x02 become
            // class 0 with locale 0x03.
            int8_t merged = qvEvtClass(stored) < qvEvtClass(in.classLocale) ? qvEvtClass(stored) : qvEvtClass(in.classLocale);
            psi.classLocale.store(qvEvtClassLocale(merged, qvEvtLocale(stored) | qvEvtLocale(in.classLocale)));
        }
        output->ctrlIds[output->count++] = in.ctrlId;
        processor->m_regAenInput.regAenInfo[processor->m_regAenInput.count++] = in;
        if (ctrlGuard.release() != 0) {
            return VK_ERR_TOO_MANY_EVENTS;
        }
    }
    if (processor->m_regAenInput.count == 0) {
        return VK_ERR_INVALID_CTRL;
    }
    processor->m_regAenInput.callback = input->callback;
    // Both ids are in place before a thread starts, because the replay may call the application
    // before Register returns.
    processor->m_regId = nextRegId;
    output->regId = nextRegId;
    if (replay > 0) {
        processor->m_newEventFound.store(1);
        // Set before the thread is asked for. Set afterwards, it could overwrite the clearing by a
        // pass that has already ended; the registration would then look busy for good, getting no
        // further pass and refusing removal.
        processor->m_threadActive.store(1);
        uint32_t status = VKCreateEventThread(processor.get());
        if (status != 0) {
            processor->m_threadActive.store(0);
            output->count = 0;
            DebugLog("CAenRegistration::Register: CreateThread failed, ret %d", status);
            return VK_ERR_REGISTER_FAILED;
        }
    }
    // Arms the wait for the event after the newest one read. A failure here is only logged, and
    // the registration stands.
    for (uint32_t i = 0; i < processor->m_regAenInput.count; ++i) {
        const _VK_REG_AEN_INFO_T& entry = processor->m_regAenInput.regAenInfo[i];
        CVKCtrl* ctrl = gVKSystem.GetCtrl(entry.ctrlId);
        if (ctrl == nullptr) {
            continue;
        }
        VkMutexGuard ctrlGuard(&ctrl->ctrlLock);
        if (!ctrlGuard.held()) {
            DebugLog("CAenRegistration::Register: ctrl %d lock failed 0x%X, not armed", entry.ctrlId, ctrlGuard.status());
            continue;
        }
        uint32_t status =
            WaitForNextEvent(entry.ctrlId, m_psi[entry.ctrlId].procSeqNum.load() + 1, entry.classLocale);
        if (status != 0) {
            DebugLog("CAenRegistration::Register: WaitForNextEvent failed 0x%X for ctrl %d", status, entry.ctrlId);
        }
    }
    // The table owns the record from here on; removeLocked deletes it.
    m_processors[m_count++] = processor.release();
    // The next id is the smallest one no registration uses.
    uint32_t candidate = 0;
    // The scan starts over whenever the candidate is taken, so the order of the table does not
    // matter: with ids 0 and 2 in use the result is 1.
    for (uint32_t i = 0; i < m_count;) {
        if (m_processors[i]->m_regId == candidate) {
            ++candidate;
            i = 0;
        } else {
            ++i;
        }
    }
    nextRegId = candidate;
    return 0;
}

uint32_t CAenRegistration::removeLocked(uint32_t regId, bool& lastRemoved)
{
    lastRemoved = false;
    // The caller holds m_mutex. An index still equal to m_count after the search means that the id
    // is unknown.
    uint32_t index = m_count;
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_processors[i]->m_regId == regId) {
            index = i;
            break;
        }
    }
    if (index == m_count) {
        DebugLog("UnRegister: Could not find the registration id 0x%x", regId);
        return VK_ERR_UNREGISTER_FAILED;
    }
    CAenProcessor* processor = m_processors[index];
    {
        VkMutexGuard lock(&processor->m_lock);
        if (!lock.held()) {
            return VK_ERR_UNREGISTER_FAILED;
        }
        // Also refuses a callback that tries to remove its own registration. The lock is released
        // before the record is deleted, as deleting destroys it.
        if (processor->m_threadActive.load() != 0) {
            DebugLog("UnRegister: Event callback is in progress. Aborting unregister command");
            return VK_ERR_UNREGISTER_FAILED;
        }
    }
    // The thread cleared m_threadActive and waits, or is on its way there; no pass is asked for
    // while m_mutex is held. End and join it before the record goes.
    processor->stopThread();
    delete processor;
    // Closes the gap: the loops over the table and the append in Register rely on slots 0 to
    // m_count - 1 being filled.
    for (uint32_t i = index; i + 1 < m_count; ++i) {
        m_processors[i] = m_processors[i + 1];
    }
    m_processors[--m_count] = nullptr;
    lastRemoved = m_count == 0;
    return 0;
}

uint32_t CAenRegistration::UnRegister(uint32_t regId)
{
    if (!m_lockReady.load()) {
        return VK_ERR_UNREGISTER_FAILED;
    }
    VkMutexGuard command(&m_commandMutex);
    if (!command.held()) {
        return command.status();
    }
    bool lastRemoved = false;
    {
        VkMutexGuard guard(&m_mutex);
        if (!guard.held()) {
            return guard.status();
        }
        uint32_t status = removeLocked(regId, lastRemoved);
        if (status != 0) {
            return status;
        }
    }
    if (lastRemoved) {
        // The monitor thread may be waiting for m_mutex inside RetrieveNewAens: stop it without
        // holding m_mutex. m_commandMutex keeps a new registration out until monitoring is off.
        CleanupAenHandler();
        VkMutexGuard guard(&m_mutex);
        if (!guard.held()) {
            return guard.status();
        }
        m_initialised = 0;
    }
    return 0;
}

// The registry lock is taken while usable, then destroyed, and the fields reset after it: a life
// cycle the analysis cannot follow. Runs while no other thread registers (ExitLib).
void CAenRegistration::CleanUp(bool retryBusy) QVK_NO_THREAD_SAFETY_ANALYSIS
{
    if (!m_lockReady.load()) {
        return;
    }
    // Takes out the first registration until none is left. Only failures in a row count: the 16th
    // ends the attempts, after 15 pauses of one second, and a success starts the count again.
    // Without retryBusy the first failure ends them.
    int failures = 0;
    for (;;) {
        uint32_t regId = 0;
        {
            VkMutexGuard guard(&m_mutex);
            if (!guard.held() || m_initialised == 0 || m_count == 0) {
                break;
            }
            // Only the id is read under m_mutex. UnRegister takes m_commandMutex first and must
            // stop the monitor without m_mutex held, so it cannot be called inside this block.
            regId = m_processors[0]->m_regId;
        }
        uint32_t status = UnRegister(regId);
        if (status == 0) {
            failures = 0;
            continue;
        }
        DebugLog("CAenRegistration::CleanUp():UnRegister failed rval = 0x%x for regId = %d. Sleeping for %d sec(s) "
                 "and retrying...",
                 status, regId, CLEANUP_RETRY_SECONDS);
        if (!retryBusy || ++failures >= CLEANUP_MAX_RETRIES) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(CLEANUP_RETRY_SECONDS));
    }
    {
        VkMutexGuard guard(&m_mutex);
        if (guard.held() && m_count != 0) {
            // Registrations whose callbacks never returned: their threads are left running and
            // the records with them, so the locks stay.
            DebugLog("CAenRegistration::CleanUp(): %d registration(s) still busy, left in place", m_count);
            return;
        }
    }
    // Cleared before the locks go, so that a later call is turned away by its own check and does
    // not lock a destroyed mutex.
    m_lockReady.store(false);
    if (VKDestroyMutex(&m_mutex) != 0) {
        DebugLog("CAenRegistration::CleanUp(): destroying the registry lock failed");
    }
    VKDestroyMutex(&m_commandMutex);
    // After a new InitLock the registry starts with no controller marked and with ids from 0.
    for (PerCtrl& psi : m_psi) {
        psi.procSeqNum.store(0);
        psi.registered = 0;
        psi.classLocale.store(0);
    }
    nextRegId = 0;
    m_initialised = 0;
}

uint32_t CAenRegistration::WaitForNextEventAll(const uint32_t* counts, uint8_t all)
{
    // With all set, counts is not read; otherwise a controller with a count of 0 is left out. A
    // failed wait is logged and the next controller follows, but a failed lock ends the loop. The
    // result is the status of the last lock release, or 0 when no controller was armed.
    uint32_t result = 0;
    uint32_t total = gVKSystem.ctrlCountSnapshot();
    for (uint32_t pos = 0; pos < total && pos < VK_MAX_CTRLS; ++pos) {
        CVKCtrl* ctrl = gVKSystem.GetCtrlByPosition(static_cast<uint8_t>(pos));
        if (ctrl == nullptr || !validCtrlIndex(ctrl->ctrlId)) {
            continue;
        }
        if (ctrl->group != nullptr && ctrl->group->driverSupportPollForEvent == 2) {
            continue;
        }
        if (all == 0 && counts[ctrl->ctrlId] == 0) {
            continue;
        }
        VkMutexGuard guard(&ctrl->ctrlLock);
        if (!guard.held()) {
            return guard.status();
        }
        uint32_t status = WaitForNextEvent(ctrl->ctrlId, m_psi[ctrl->ctrlId].procSeqNum.load() + 1,
                                           m_psi[ctrl->ctrlId].classLocale.load());
        if (status != 0) {
            DebugLog("WaitForNextEventAll: WaitForNextEvent failed 0x%X for ctrl %d", status, ctrl->ctrlId);
        }
        result = guard.release();
    }
    return result;
}

void CAenRegistration::RetrieveNewAens()
{
    // Finds what is new on the registered controllers, then wakes the registrations concerned,
    // then arms the waits again. A controller that is passed over keeps a count of 0 and wakes
    // nobody.
    uint32_t counts[VK_MAX_CTRLS] = {};
    if (!m_lockReady.load()) {
        return;
    }
    {
        VkMutexGuard guard(&m_mutex);
        if (!guard.held()) {
            DebugLog("RetrieveNewAens: VKAcquireMutex Failed %d", guard.status());
        } else {
            uint32_t total = gVKSystem.ctrlCountSnapshot();
            for (uint32_t pos = 0; pos < total && pos < VK_MAX_CTRLS; ++pos) {
                CVKCtrl* ctrl = gVKSystem.GetCtrlByPosition(static_cast<uint8_t>(pos));
                if (ctrl == nullptr || !validCtrlIndex(ctrl->ctrlId) || m_psi[ctrl->ctrlId].registered == 0) {
                    continue;
                }
                VkMutexGuard ctrlGuard(&ctrl->ctrlLock);
                if (!ctrlGuard.held()) {
                    DebugLog("RetrieveNewAens: ctrl %d lock failed 0x%X", ctrl->ctrlId, ctrlGuard.status());
                    continue;
                }
                uint32_t newest = 0;
                uint32_t status = readNewestSeqNum(ctrl->ctrlId, newest);
                if (status != 0) {
                    DebugLog("RetrieveNewAens: GetEventSequenceInfo failed 0x%X for ctrl %d", status, ctrl->ctrlId);
                    continue;
                }
                PerCtrl& psi = m_psi[ctrl->ctrlId];
                // The event at procSeqNum is already accounted for, hence the minus one: from 100
                // to a newest number of 103, GetEvtCount gives 4 and 3 are new. An unchanged
                // number gives 0.
                int n = static_cast<int>(GetEvtCount(newest, psi.procSeqNum.load())) - 1;
                if (n > 0) {
                    counts[ctrl->ctrlId] = static_cast<uint32_t>(n);
                    psi.procSeqNum.store(newest);
                }
            }
            for (uint32_t r = 0; r < m_count; ++r) {
                CAenProcessor* processor = m_processors[r];
                VkMutexGuard lock(&processor->m_lock);
                if (!lock.held()) {
                    break;
                }
                uint32_t added = 0;
                for (uint32_t e = 0; e < processor->m_regAenInput.count; ++e) {
                    uint32_t ctrlId = processor->m_regAenInput.regAenInfo[e].ctrlId;
                    if (validCtrlIndex(ctrlId)) {
                        added += counts[ctrlId];
                    }
                }
                // Only zero or not zero matters, so a controller listed twice in a registration
                // may add its count twice.
                uint32_t pending = processor->m_newEventFound.load() + added;
                processor->m_newEventFound.store(pending);
                // A pass already running is not asked for again; it sees the count at its end.
                // When the start fails the count stays, so the next signal tries again even
                // without new events.
                if (pending != 0 && processor->m_threadActive.load() == 0) {
                    processor->m_threadActive.store(1);
                    if (VKCreateEventThread(processor) != 0) {
                        processor->m_threadActive.store(0);
                        DebugLog("AENSignalHandler::CreateThread failed, err %d", VK_ERR_THREAD_CREATE_FAILED);
                        break;
                    }
                }
            }
        }
    }
    // Runs after m_mutex is released and whatever failed above, and also covers controllers with
    // nothing new.
    WaitForNextEventAll(counts, 1);
}

// ---- commands --------------------------------------------------------------------------------

uint32_t RegisterAEN(const _VK_REG_AEN_INPUT_T* input, _VK_REG_AEN_OUTPUT_T* output)
{
    return gAenReg.Register(input, output);
}

uint32_t RegisterForAEN(_VK_LIB_CMD_PARAM_T* packet)
{
    // The input comes from the packet's parameters and the output is the caller's buffer; Register
    // answers a null for either.
    auto* input = static_cast<const _VK_REG_AEN_INPUT_T*>(packetParamPointer(packet));
    return RegisterAEN(input, static_cast<_VK_REG_AEN_OUTPUT_T*>(packet->pData));
}

uint32_t UnRegisterAEN(uint32_t regId) { return gAenReg.UnRegister(regId); }

void RetrieveNewAens()
{
    // Called by the driver monitor and by the simulator's own thread; once the library is torn
    // down the pass just ends.
    const LibraryUse use;
    if (use.admitted()) {
        gAenReg.RetrieveNewAens();
    }
}

uint32_t AenRegistryInitLock() { return gAenReg.InitLock(); }

void AenRegistryCleanUp(bool retryBusy)
{
    // Scan threads use the controller table, which the library's clean-up empties next.
    waitForScanThreads();
    gAenReg.CleanUp(retryBusy);
}

}  // namespace __QVK_VELTOLIB__
