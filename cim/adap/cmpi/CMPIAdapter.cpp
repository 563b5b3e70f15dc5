#include "cim/adap/cmpi/CMPIAdapter.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/cmpi/CMPIHelper.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/StartupGate.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/Semaphore.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/DevicePass.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/RepositoryManagementIntf.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace cim::adap::cmpi {

using cim::prov::IndicationQueue;
using cim::prov::ProviderFacade;
using cim::prov::smi13::StartupGate;

env::Mutex& CMPIAdapter::m_Mutex = *new env::Mutex(env::LockRank::CMPI_ADAPTER);
env::Mutex& CMPIAdapter::m_FieldMutex = *new env::Mutex(env::LockRank::CMPI_FIELDS);
CMPIAdapter* CMPIAdapter::m_Instance = nullptr;
int CMPIAdapter::m_InitCounter = 0;
int CMPIAdapter::m_StaleCleanups = 0;
std::vector<CMPIAdapter*>& CMPIAdapter::m_Kept = *new std::vector<CMPIAdapter*>();

namespace {

// How long an unload lets queued indications drain before it discards them, in seconds.
constexpr int UNLOAD_DELIVERY_WAIT_SECONDS = 5;
// How long an unload waits for the requests still running before it gives up, in seconds: long
// enough for the slowest card command a request waits for (a drive spin-up, a flash step).
constexpr int UNLOAD_REQUEST_WAIT_SECONDS = 60;
int g_UnloadRequestWaitSeconds = UNLOAD_REQUEST_WAIT_SECONDS;
// How long a terminating clean-up waits, in all, for the requests it admitted to answer and for
// the indications queued when it began to reach the server, in milliseconds. The server ends the
// process as soon as its clean-ups return, and its HTTP handlers wait for every answer the
// provider owes: a request that has not answered by then never does. The stop threads a server
// starts meanwhile wait in the process-end hold. Ample for every request but one held on a card
// command that hangs, which is what the bound is for.
constexpr int TERMINATING_WAIT_MS = 5000;
std::atomic<int> g_TerminatingWaitMs{TERMINATING_WAIT_MS};
// Within that bound it waits only while what it waits for progresses: as long as an admitted
// request answered, or a queued indication reached the server, within this many milliseconds
// (the stall window). A server whose up-calls no longer return once it stops (one that stops
// taking indications before it ends its process) answers none of them again; waiting out the
// bound would only delay the process's end, with ever more stop threads parked meanwhile.
constexpr int TERMINATING_STALL_MS = 250;
std::atomic<int> g_TerminatingStallMs{TERMINATING_STALL_MS};

// Set while a terminating clean-up hands the indications queued before it to the server: it has
// switched indications off, so that nothing new is built, yet those go out all the same.
std::atomic<bool> g_DeliverQueued{false};

constexpr char UNLOADING[] = "The provider is being unloaded";

using Clock = std::chrono::steady_clock;

class RequestCount;

// The requests under way: each operation of the entry points counts itself for its whole run, so
// that an unload frees nothing a request still uses (a provider deleted under a running request
// ended the server's process); an unload first refuses new ones, then waits for the count to
// reach zero. The admitted ones are listed, so that an unload that gives up on them can tell
// which they are. Made on first use and never destroyed.
struct Requests {
    env::Mutex mutex{env::LockRank::CMPI_REQUESTS};
    env::Semaphore ended;  // the count went down
    int running QVK_GUARDED_BY(mutex) = 0;
    bool refusing QVK_GUARDED_BY(mutex) = false;
    RequestCount* first QVK_GUARDED_BY(mutex) = nullptr;  // the admitted ones, newest first
    std::chrono::steady_clock::time_point lastEnded QVK_GUARDED_BY(mutex);  // the last one's answer
};

Requests& requests() {
    static Requests* const instance = new Requests();
    return *instance;
}

// One request counted for its lifetime, unless an unload refuses new ones (admitted() false).
// An admitted one is listed with its kind (the entry point's name) and, once its own thread has
// named it, its class and method.
class RequestCount {
public:
    explicit RequestCount(const char* kind) : m_Kind(kind), m_Began(Clock::now()) {
        Requests& r = requests();
        env::Lock lock(&r.mutex);
        m_Admitted = !r.refusing;
        if (!m_Admitted)
            return;
        ++r.running;
        m_Next = r.first;
        if (m_Next != nullptr)
            m_Next->m_Previous = this;
        r.first = this;
        m_Outer = t_Current;
        t_Current = this;
    }
    ~RequestCount() {
        if (!m_Admitted)
            return;
        t_Current = m_Outer;
        Requests& r = requests();
        env::Lock lock(&r.mutex);
        (m_Previous != nullptr ? m_Previous->m_Next : r.first) = m_Next;
        if (m_Next != nullptr)
            m_Next->m_Previous = m_Previous;
        --r.running;
        r.lastEnded = Clock::now();
        r.ended.notifyAll();
    }
    RequestCount(const RequestCount&) = delete;
    RequestCount& operator=(const RequestCount&) = delete;
    bool admitted() const { return m_Admitted; }

    // Names what the request on this thread works on ("Class" or "Class.Method"); nothing when
    // no counted request runs here.
    static void name(const std::string& className, const char* method = nullptr) {
        RequestCount* self = t_Current;
        if (self == nullptr)
            return;
        std::string target = className;
        if (method != nullptr)
            target.append(".").append(method);
        Requests& r = requests();
        env::Lock lock(&r.mutex);
        self->m_Target.swap(target);
    }

    // Traces every request still listed (ERROR), with how long it has run.
    static void traceRunning(Requests& r, const char* name) QVK_REQUIRES(r.mutex) {
        Clock::time_point const now = Clock::now();
        for (RequestCount const* c = r.first; c != nullptr; c = c->m_Next)
            env::Trace::traceErrorFormat(
                "%s: still running: %s %s, for %lld ms", name, c->m_Kind,
                c->m_Target.empty() ? "(no class)" : c->m_Target.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - c->m_Began).count()));
    }

private:
    // The innermost counted request of this thread (a request the server runs on the same thread
    // while it answers an up-call runs inside another).
    static thread_local RequestCount* t_Current;

    const char* m_Kind;
    Clock::time_point m_Began;
    bool m_Admitted = false;
    // Guarded by the requests' mutex (the list is read by the thread that traces it).
    std::string m_Target;
    RequestCount* m_Previous = nullptr;
    RequestCount* m_Next = nullptr;
    RequestCount* m_Outer = nullptr;  // t_Current when this one began; this thread's only
};

thread_local RequestCount* RequestCount::t_Current = nullptr;

// Whether a wait for the requests traces those still running when it gives up.
enum class Leftover { TRACED, QUIET };

// Where a terminating clean-up stops waiting for what no longer progresses: one stall window after
// the last progress `progress` (a request's answer, an indication's delivery, the start of a
// wait), and never past `deadline`, its bound.
Clock::time_point stallEnd(Clock::time_point progress, Clock::time_point deadline) {
    return std::min(deadline, progress + std::chrono::milliseconds(g_TerminatingStallMs.load()));
}

// Whether a wait ends at the first stall (a terminating clean-up's) or only at its bound.
enum class Stall { ENDS_WAIT, WAITED_OUT };

// Refuses new requests and waits for the running ones to end, up to `deadline`; with
// Stall::ENDS_WAIT only as long as some request answered or some indication reached the server
// within the stall window (stallEnd; counted from `progressSince` at the latest). True when none
// runs; else, with Leftover::TRACED, traces them and how long the clean-up that began at `began`
// waited. Requests stay refused either way (admitRequests lets them in again).
bool drainRequests(Clock::time_point began, Clock::time_point deadline, Stall stall, Clock::time_point progressSince,
                   Leftover leftover) {
    Requests& r = requests();
    env::Lock lock(&r.mutex);
    r.refusing = true;
    while (r.running > 0) {
        Clock::time_point until = deadline;
        if (stall == Stall::ENDS_WAIT) {
            // The queue's last delivery is read without its mutex (ranked before this one).
            until = stallEnd(std::max({progressSince, r.lastEnded, IndicationQueue::lastDelivery()}), deadline);
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            break;
        r.ended.timedWaitMillis(&lock, static_cast<int>(left));
    }
    if (r.running == 0)
        return true;
    if (leftover == Leftover::QUIET)
        return false;
    auto const waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    env::Trace::traceErrorFormat("%s: %d requests still run after %lld ms; the provider is not unloaded",
                                 "VANTRELProviderCleanup", r.running, static_cast<long long>(waited));
    RequestCount::traceRunning(r, "VANTRELProviderCleanup");
    return false;
}

bool drainRequests(int milliseconds) {
    Clock::time_point const began = Clock::now();
    return drainRequests(began, began + std::chrono::milliseconds(milliseconds), Stall::WAITED_OUT, began,
                         Leftover::TRACED);
}

// When the last admitted request answered, or `floor` when that was earlier.
Clock::time_point lastAnswerSince(Clock::time_point floor) {
    Requests& r = requests();
    env::Lock lock(&r.mutex);
    return std::max(floor, r.lastEnded);
}

// Requests are admitted again: after an unload (a later factory call starts the provider anew),
// after one that did not happen, and when a factory starts the provider.
void admitRequests() {
    Requests& r = requests();
    env::Lock lock(&r.mutex);
    r.refusing = false;
}

// The start of a terminating clean-up's wait: no listener builds another indication from now on,
// while those queued before (when indications were on) still go to the server.
void stopIndicationsKeepingTheQueued() {
    g_DeliverQueued.store(ProviderFacade::getIsIndicationsEnabled());
    ProviderFacade::setIsIndicationsEnabled(false);
}

// The end of that wait: the queue drains up to `deadline`, while deliveries progress (a stall
// window after the later of the last delivery and `progressSince`, the clean-up's last progress);
// what is still queued then is discarded (counted and traced), an up-call that still blocks is
// left. True when the queue's thread has ended.
bool stopDeliveriesBy(Clock::time_point deadline, Clock::time_point progressSince) {
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    bool const ended = IndicationQueue::stop(std::max(left, std::chrono::milliseconds(0)),
                                             std::chrono::milliseconds(g_TerminatingStallMs.load()), progressSince);
    g_DeliverQueued.store(false);
    return ended;
}

// What a terminating clean-up's wait for what it admitted left.
struct AdmittedWait {
    bool requestsEnded = false;
    bool deliveriesEnded = true;  // the queue's thread had ended at its stop (no up-call left blocked)
};

// A terminating clean-up's wait, begun at `began`, for the requests it admitted and the
// indications queued before: up to `deadline`, and while requests answer or indications reach the
// server. The queue is stopped at the end of it (what is still queued is discarded), so before
// the provider side is stopped: a commit that waits for room in the queue (a request's, the event
// thread's) waits for the deliveries, and once they have stalled only the queue's stop ends that
// wait. So at a stall with requests still running the queue is stopped first, and the requests
// then have a stall window more, from that stop. What still runs after that is traced.
AdmittedWait awaitAdmitted(Clock::time_point began, Clock::time_point deadline) {
    AdmittedWait w;
    w.requestsEnded = drainRequests(began, deadline, Stall::ENDS_WAIT, began, Leftover::QUIET);
    w.deliveriesEnded = stopDeliveriesBy(deadline, lastAnswerSince(began));
    if (!w.requestsEnded)
        w.requestsEnded = drainRequests(began, deadline, Stall::ENDS_WAIT, Clock::now(), Leftover::TRACED);
    return w;
}

// How long a clean-up or factory call on another thread waits while a terminating clean-up's
// thread ends the process, in milliseconds: far longer than the process's end takes, short enough
// for a server that goes on after all.
constexpr int PROCESS_END_WAIT_MS = 10000;

// Where the process stands between a terminating clean-up and its end.
enum class ProcessEnd {
    RUNNING,  // no terminating clean-up since the provider was last started
    ENDING,   // a terminating clean-up began on `stopThread`, whose exit() ends the process
    WENT_ON,  // a wait for that end ran out: the server goes on, nobody waits until the next start
};

// Whether an unload runs. A server that stops calls the clean-ups from several threads at once
// and ends the process from each as soon as its calls return: every clean-up (and factory call)
// that comes while one unload runs waits here for its end instead of returning into an exit()
// that would run the static destructors under it. Made on first use and never destroyed, so that
// what a waiter waits on outlives any exit() another thread makes.
struct Unload {
    env::Mutex mutex{env::LockRank::CMPI_UNLOAD};
    env::Semaphore ended;  // running went false
    bool running QVK_GUARDED_BY(mutex) = false;
    // A factory runs the provider side's start-up (under the adapter mutex, which a clean-up would
    // wait for); with it, the start-up stop of the storage adapter interface is set and cleared.
    bool starting QVK_GUARDED_BY(mutex) = false;
};

// Whether the process ends: once a terminating clean-up has begun, the calls of every other
// thread wait for the process's end (bounded), so that only the first stop thread reaches exit():
// two threads in exit() at once run the exit handlers and static destructors together. A server
// sends a new stop thread every so often while the process lives (tens a second), and each one
// waits here until the process is gone: so the wait holds nothing but the thread the server made.
// It takes a plain standard mutex and condition, not an env::Mutex, whose lock-order bookkeeping
// is thread-local state: a server thread's first touch of the provider library's thread-local
// block allocates that block (the library is loaded at run time), and a thread's first allocation
// may reserve a whole new heap arena of address space. Nothing is taken under the mutex, and no
// trace is made while it is held. Made on first use and never destroyed.
struct ProcessEndState {
    std::mutex mutex;
    std::condition_variable changed;  // end left ENDING, the stop thread's calls, the wait's length
    ProcessEnd end = ProcessEnd::RUNNING;
    std::thread::id stopThread;
    // The stop thread's calls under way (a call may come inside another: a factory inside a
    // clean-up's server call), and when its last one returned.
    int stopThreadCalls = 0;
    std::chrono::steady_clock::time_point stopThreadReturned;
    int waitMs = PROCESS_END_WAIT_MS;
    int waiting = 0;  // calls of other threads waiting for the process's end now
};

ProcessEndState& processEndState() {
    static ProcessEndState* const instance = new ProcessEndState();
    return *instance;
}

Unload& unloadState() {
    static Unload* const instance = new Unload();
    return *instance;
}

bool unloadRunning() {
    Unload& u = unloadState();
    env::Lock lock(&u.mutex);
    return u.running;
}

void waitForUnloadEnd() {
    Unload& u = unloadState();
    env::Lock lock(&u.mutex);
    while (u.running)
        u.ended.wait(&lock);
}

// Whether a terminating clean-up claims the process's end for its thread.
enum class Claim { STOP_THREAD, NONE };

// Made first by every clean-up and factory call, for the call's whole run. While another thread's
// terminating clean-up ends the process, the constructor waits for that end: as long as that
// thread is inside a clean-up, then at most the process-end wait after its last clean-up returned.
// When that runs out the process is taken to go on (traced), and no call waits again until the
// provider is started anew. Calls on the stop thread itself never wait, so a server that makes
// every call on one thread sees no change. With Claim::STOP_THREAD (a terminating clean-up) and
// no such end under way, this thread becomes the one whose exit() ends the process.
class ProcessEndHold {
public:
    explicit ProcessEndHold(Claim claim) {
        ProcessEndState& p = processEndState();
        std::thread::id const self = std::this_thread::get_id();
        int wentOnAfterMs = 0;
        {
            std::unique_lock<std::mutex> lock(p.mutex);
            if (p.end == ProcessEnd::RUNNING && claim == Claim::STOP_THREAD) {
                p.end = ProcessEnd::ENDING;
                p.stopThread = self;
            }
            if (p.end == ProcessEnd::ENDING && p.stopThread == self) {
                ++p.stopThreadCalls;
                m_StopThread = true;
                return;
            }
            bool const waits = p.end == ProcessEnd::ENDING;
            if (waits)
                ++p.waiting;
            while (p.end == ProcessEnd::ENDING) {
                if (p.stopThreadCalls > 0) {
                    p.changed.wait(lock);
                    continue;
                }
                Clock::time_point const until = p.stopThreadReturned + std::chrono::milliseconds(p.waitMs);
                if (Clock::now() >= until) {
                    p.end = ProcessEnd::WENT_ON;
                    wentOnAfterMs = p.waitMs;
                    p.changed.notify_all();
                    break;
                }
                p.changed.wait_until(lock, until);
            }
            if (waits)
                --p.waiting;
        }
        if (wentOnAfterMs != 0)
            env::Trace::traceErrorFormat("%s: the process did not end within %d ms of a terminating clean-up on "
                                         "another thread; the call goes on",
                                         "CMPIAdapter", wentOnAfterMs);
    }
    ~ProcessEndHold() {
        if (!m_StopThread)
            return;
        ProcessEndState& p = processEndState();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.stopThreadCalls > 0 && --p.stopThreadCalls == 0) {
            p.stopThreadReturned = Clock::now();
            p.changed.notify_all();
        }
    }
    ProcessEndHold(const ProcessEndHold&) = delete;
    ProcessEndHold& operator=(const ProcessEndHold&) = delete;

private:
    bool m_StopThread = false;
};

// The provider is started anew: the process goes on, and the next terminating clean-up ends it.
void processGoesOn() {
    ProcessEndState& p = processEndState();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.end == ProcessEnd::ENDING)
        p.changed.notify_all();
    p.end = ProcessEnd::RUNNING;
    p.stopThreadCalls = 0;
}

// One start-up of the provider side by a factory, from its decision (made under the adapter mutex)
// to its end, on every path: a start-up stop set before it began no longer counts, and none is
// left set after it.
class StartupRun {
public:
    StartupRun() { mark(true); }
    ~StartupRun() { mark(false); }
    StartupRun(const StartupRun&) = delete;
    StartupRun& operator=(const StartupRun&) = delete;

private:
    static void mark(bool starting) {
        Unload& u = unloadState();
        env::Lock lock(&u.mutex);
        fwk::dvapi::DeviceAdapterIntf::setStartupStop(false);
        u.starting = starting;
    }
};

// Tells a start-up under way to stop at its next step; true when one runs (it is not waited
// for), false when none does.
bool stopStartupUnderWay() {
    Unload& u = unloadState();
    env::Lock lock(&u.mutex);
    if (!u.starting)
        return false;
    fwk::dvapi::DeviceAdapterIntf::setStartupStop(true);
    return true;
}

// One unload from its decision (made under the adapter mutex) to its end, on every path.
class UnloadRun {
public:
    UnloadRun() {
        Unload& u = unloadState();
        env::Lock lock(&u.mutex);
        u.running = true;
    }
    ~UnloadRun() {
        Unload& u = unloadState();
        env::Lock lock(&u.mutex);
        u.running = false;
        u.ended.notifyAll();
    }
    UnloadRun(const UnloadRun&) = delete;
    UnloadRun& operator=(const UnloadRun&) = delete;
};

// The broker and context of the request running on this thread (null when none runs).
thread_local const CMPIBroker* t_Broker = nullptr;
thread_local const CMPIContext* t_Context = nullptr;

// Sets this thread's request pair for the lifetime of a request and restores the outer one
// (a request the server runs on the same thread while answering an up-call).
class ThreadPair {
public:
    ThreadPair(const CMPIBroker* broker, const CMPIContext* context)
        : m_Broker(t_Broker), m_Context(t_Context) {
        t_Broker = broker;
        t_Context = context;
    }
    ~ThreadPair() {
        t_Broker = m_Broker;
        t_Context = m_Context;
    }
    ThreadPair(const ThreadPair&) = delete;
    ThreadPair& operator=(const ThreadPair&) = delete;

private:
    const CMPIBroker* m_Broker;
    const CMPIContext* m_Context;
};

// The broker objects one indication's delivery makes, from its conversion to the server's
// answer: the broker's memory functions mark where this thread's objects stand and release what
// came after. A server frees the objects a thread makes only at a request's end, at the thread's
// end or at such a release, and the delivery thread neither serves requests nor ends. A broker
// that offers no memory functions frees them its own way: nothing is marked then.
class DeliveryObjects {
public:
    explicit DeliveryObjects(const CMPIBroker* broker) : m_Broker(broker) {
        const CMPIBrokerMemFT* mft = broker->mft;
        if (mft == nullptr || mft->mark == nullptr || mft->release == nullptr)
            return;
        CMPIStatus rc{CMPI_RC_OK, nullptr};
        m_Mark = mft->mark(broker, &rc);
        if (rc.rc != CMPI_RC_OK)
            m_Mark = nullptr;
    }
    ~DeliveryObjects() {
        if (m_Mark != nullptr)
            m_Broker->mft->release(m_Broker, m_Mark);
    }
    DeliveryObjects(const DeliveryObjects&) = delete;
    DeliveryObjects& operator=(const DeliveryObjects&) = delete;

private:
    const CMPIBroker* m_Broker;
    CMPIGcStat* m_Mark = nullptr;
};

CMPIStatus status(const CMPIBroker* broker, int code, const std::string& message) {
    CMPIStatus st{static_cast<CMPIrc>(code), nullptr};
    if (broker != nullptr)
        st.msg = broker->eft->newString(broker, message.c_str(), nullptr);
    return st;
}

CMPIStatus unloading(const char* name, const CMPIBroker* broker) {
    env::Trace::traceErrorFormat("%s: %s; the request is refused", name, UNLOADING);
    return status(broker, CMPI_RC_ERR_FAILED, UNLOADING);
}

CMPIStatus invalidParameter(const char* name, const CMPIBroker* broker, const char* format) {
    env::Trace::traceErrorFormat(format, name, CMPI_RC_ERR_INVALID_PARAMETER,
                                 INVALID_PARAMETER_STRING);
    return status(broker, CMPI_RC_ERR_INVALID_PARAMETER, INVALID_PARAMETER_STRING);
}

CMPIStatus fromException(const CMPIBroker* broker, const char* name, const char* format,
                         const env::QelaException& e) {
    CMPIrc const code = CMPIHelper::convertVantrelErrorCodeToCmpiErrorCode(e.getErrorCode());
    env::Trace::traceErrorFormat(format, name, static_cast<int>(code), e.getErrorString().c_str());
    return status(broker, code, CMPIHelper::statusText(e));
}

std::string text(const char* value) { return value != nullptr ? value : ""; }

// Moves what an up-call's enumeration holds into `out`, converting each element; stops at the
// first element that carries no object. `pick` chooses the member of the data union.
template <typename Out, typename Pick, typename Convert>
void drainEnumeration(CMPIEnumeration* en, Out& out, Pick pick, Convert convert) {
    while (en->ft->hasNext(en, nullptr) != 0) {
        CMPIData const data = en->ft->getNext(en, nullptr);
        auto* item = pick(data);
        if (item == nullptr)
            break;
        out.push_back(convert(item));
    }
}

} // namespace

CMPIAdapter::CMPIAdapter() : m_Broker(nullptr), m_Context(nullptr), m_IndicationContext(nullptr) {
    env::FunctionLogger fl("CMPIAdapter  Constructor");
}

CMPIAdapter::~CMPIAdapter() { env::FunctionLogger fl("CMPIAdapter  Destructor"); }

// ---------------------------------------------------------------- start-up and clean-up

CMPIAdapter* CMPIAdapter::getInstance() {
    env::Lock lock(&m_Mutex);
    env::System::startup();
    env::FunctionLogger fl("CMPIAdapter::getInstance");
    if (m_Instance == nullptr) {
        m_Instance = new CMPIAdapter();
        CimomFacade::setCimom(m_Instance);
    }
    return m_Instance;
}

CMPIStatus CMPIAdapter::serve(const char* name, const CMPIBroker* broker,
                              const std::function<CMPIStatus(CMPIAdapter&)>& call) {
    // Counted before the adapter is looked up: an unload that begins now waits for this request
    // before it deletes what the request found.
    RequestCount const counted(name);
    if (!counted.admitted())
        return unloading(name, broker);
    CMPIAdapter* adapter = nullptr;
    {
        env::Lock lock(&m_Mutex);
        if (m_Instance != nullptr && !unloadRunning()) {
            env::System::startup();
            adapter = m_Instance;
        }
    }
    if (adapter == nullptr)
        return unloading(name, broker);
    return call(*adapter);
}

int CMPIAdapter::miCount() {
    env::Lock lock(&m_Mutex);
    return m_InitCounter;
}

void CMPIAdapter::VANTRELProviderInit(const CMPIBroker* broker, const CMPIContext* context) {
    // A factory called while another thread's stop ends the process starts nothing under that
    // end.
    ProcessEndHold const hold(Claim::NONE);
    for (;;) {
        // A factory called during an unload starts nothing until that unload has ended (waited
        // for without the adapter mutex, which the unload takes at its end).
        waitForUnloadEnd();
        env::Lock lock(&m_Mutex);
        if (unloadRunning())
            continue;
        CMPIAdapter* self = getInstance();
        try {
            if (m_InitCounter == 0) {
                // A terminating unload that left the provider in place for the process's end
                // refuses requests until now.
                admitRequests();
                processGoesOn();
                g_DeliverQueued.store(false);
                env::System::startup();
                if (broker != nullptr && context != nullptr)
                    self->record(broker, context);
                // The server tells which indication classes its filters select: only those are
                // queued.
                IndicationQueue::checkFilters(true);
                // The failure is kept by the gate and answered to the requests. A terminating
                // clean-up meanwhile stops it rather than waiting for it.
                StartupRun const run;
                StartupGate::start();
            }
        } catch (...) {
        }
        ++m_InitCounter;
        return;
    }
}

void CMPIAdapter::waitForInitialization() {
    try {
        StartupGate::waitForStartup();
    } catch (env::QelaException& e) {
        std::string message = e.getErrorString();
        if (!e.getExtra().empty())
            message += ": " + e.getExtra();
        throw CimException("CMPIAdapter::waitForInitialization", CIM_STATUS_FAILED, message,
                           __LINE__, __FILE__);
    }
}

CMPIStatus CMPIAdapter::VANTRELProviderCleanup(CMPIBoolean terminating, Platform platform) {
    CMPIStatus result{CMPI_RC_OK, nullptr};
    // The server ends the process from each thread that makes terminating clean-ups as soon as
    // its calls return: only the first such thread returns while the process ends.
    ProcessEndHold const hold(terminating != 0 ? Claim::STOP_THREAD : Claim::NONE);
    if (terminating != 0 && stopStartupUnderWay()) {
        // A factory starts the provider side on another thread (holding the adapter mutex until
        // its start-up ends, which may wait on the card): the start-up stops at its next step by
        // itself, and nothing here waits for it. The process ends right after: no indication is
        // built, no request admitted; the requests admitted before (waiting for the start-up)
        // answer its failure and what was queued goes out, both within the bound; the provider
        // side stays for the start-up's thread.
        env::Trace::traceErrorFormat("%s: the provider's start-up still runs; it is told to stop and left to end by "
                                     "itself",
                                     "VANTRELProviderCleanup");
        Clock::time_point const began = Clock::now();
        stopIndicationsKeepingTheQueued();
        awaitAdmitted(began, began + std::chrono::milliseconds(g_TerminatingWaitMs.load()));
        if (platform == Platform::STOPPED)
            env::System::shutdown();
        return result;
    }
    // Decided under the adapter mutex: what this clean-up does.
    enum class Step { NOTHING, WAIT, UNLOAD } step = Step::NOTHING;
    std::unique_ptr<UnloadRun> run;
    try {
        env::Lock lock(&m_Mutex);
        if (unloadRunning()) {
            step = Step::WAIT;
            if (m_StaleCleanups > 0)
                --m_StaleCleanups;
        } else if (m_StaleCleanups > 0) {
            --m_StaleCleanups;
        } else if (m_Instance != nullptr) {
            getInstance();
            if (terminating == 0) {
                if (!ProviderFacade::shouldUnload()) {
                    result.rc = CMPI_RC_DO_NOT_UNLOAD;
                } else {
                    if (m_InitCounter > 0)
                        --m_InitCounter;
                    if (m_InitCounter == 0)
                        step = Step::UNLOAD;
                }
            } else if (m_InitCounter > 0) {
                m_StaleCleanups = m_InitCounter - 1;
                m_InitCounter = 0;
                step = Step::UNLOAD;
            }
            if (step == Step::UNLOAD)
                run = std::make_unique<UnloadRun>();
        }
    } catch (...) {
        step = Step::NOTHING;
    }
    if (step == Step::WAIT) {
        // The process may end as soon as this returns: the unload ends first. It stopped the
        // platform layer itself, once.
        waitForUnloadEnd();
        return result;
    }
    if (step == Step::NOTHING) {
        if (platform == Platform::STOPPED)
            env::System::shutdown();
        return result;
    }
    bool const ending = terminating != 0;
    int const waitMs = ending ? g_TerminatingWaitMs.load() : g_UnloadRequestWaitSeconds * 1000;
    // Whether the queue is stopped, and the up-call of an indication still ran then.
    bool deliveriesStopped = false;
    bool deliveriesEnded = true;
    bool requestsEnded = false;
    // Terminating: whether the provider side's own threads (the card event thread, the job
    // monitor, the alert scans) let go of their work in hand, so that its stop waits for none.
    bool threadsHeld = true;
    // Terminating: the end of the stop's bound.
    Clock::time_point stopDeadline = Clock::now();
    // Nothing is freed while a request runs: new ones are refused, the running ones end first.
    // Should they not end in time, nothing is unloaded: a clean-up that may be refused is asked
    // again later, and a terminating server's process ends with the provider still in place,
    // refusing requests until a factory starts it again. Terminating, the wait for them and for
    // the queued indications share one bound and end at the first stall of both (an unload the
    // process outlives waits its whole bound for a slow request).
    if (ending) {
        // The server ends the process as soon as this returns: no listener builds another
        // indication, and the queued ones go on to the server while the requests end.
        stopIndicationsKeepingTheQueued();
        Clock::time_point const began = Clock::now();
        Clock::time_point const deadline = began + std::chrono::milliseconds(waitMs);
        stopDeadline = deadline;
        AdmittedWait const w = awaitAdmitted(began, deadline);
        requestsEnded = w.requestsEnded;
        deliveriesStopped = true;
        deliveriesEnded = w.deliveriesEnded;
        // The stop waits for the provider side's own threads (its listener removals for a commit,
        // its joins for the event thread and the job monitor): they are held, and what they work
        // on now has a stall window to end. A thread held on the card keeps the provider in place,
        // as a request that did not end does.
        if (requestsEnded)
            threadsHeld = StartupGate::holdForProcessEnd(stallEnd(Clock::now(), deadline));
    } else {
        requestsEnded = drainRequests(waitMs);
    }
    if (!requestsEnded || !threadsHeld) {
        if (!ending) {
            env::Lock lock(&m_Mutex);
            if (m_InitCounter == 0)
                m_InitCounter = 1;  // the MI this clean-up was for stays loaded
            result.rc = CMPI_RC_DO_NOT_UNLOAD;
            admitRequests();
        } else {
            // The process ends with the provider in place, without the repository's clean-up:
            // what was written onto stored objects in place since they were last written (a job's
            // progress) reaches the disk now, as that clean-up would have written it, as the last
            // recorded commits left them. It waits for no commit, and for the file and the
            // repository's lock only a stall window within the bound (a reader that does not let go
            // keeps a writer waiting, and the writer every later reader): then it is left, traced.
            // The threads held stay held while it is made.
            fwk::rep::RepositoryManagementIntf::persistWrittenInPlace(stallEnd(Clock::now(), stopDeadline));
            if (!threadsHeld)
                StartupGate::releaseProcessEndHolds();
        }
        if (platform == Platform::STOPPED)
            env::System::shutdown();
        return result;
    }
    try {
        // Not under m_Mutex: the unload waits for listener calls that may be queueing.
        StartupGate::stop(ending ? fwk::dvapi::DeviceAdapterIntf::Ending::PROCESS_ENDS
                                 : fwk::dvapi::DeviceAdapterIntf::Ending::PROCESS_CONTINUES);
        // What the providers queued is delivered for a bounded time, then discarded: an up-call
        // that blocks does not hold the unload.
        if (deliveriesStopped)
            // Terminating, stopped at the end of the wait for what was admitted: whatever was
            // queued since (no indication is built now) goes at once.
            deliveriesEnded = IndicationQueue::stop(0) && deliveriesEnded;
        else
            deliveriesEnded = IndicationQueue::stop(UNLOAD_DELIVERY_WAIT_SECONDS);
        IndicationQueue::checkFilters(false);
        env::Lock lock(&m_Mutex);
        if (m_InitCounter == 0 && m_Instance != nullptr) {
            CimomFacade::setCimom(nullptr);
            keepOrDelete(m_Instance, deliveriesEnded);
            m_Instance = nullptr;
            env::System::shutdown();
        }
    } catch (...) {
        // A terminating clean-up stopped the queue before anything here could throw: nothing is
        // left queued for the server when the process ends.
    }
    admitRequests();
    return result;
}

void CMPIAdapter::keepOrDelete(CMPIAdapter* adapter, bool deliveriesEnded) {
    std::vector<CMPIAdapter*>& kept = m_Kept;
    // Those kept before are freed once the up-calls left running have all returned.
    if (IndicationQueue::deliveriesLeftRunning() == 0) {
        for (CMPIAdapter* old : kept)
            delete old;
        kept.clear();
    }
    if (deliveriesEnded) {
        delete adapter;
        return;
    }
    // The blocked up-call returns into this object: it stays, and stays reachable, until that
    // call has returned (the process most often ends first).
    env::Trace::traceErrorFormat("%s: adapter kept for an indication up-call that still blocks",
                                 "VANTRELProviderCleanup");
    kept.push_back(adapter);
}

void CMPIAdapter::setUnloadRequestWaitForTesting(int seconds) {
    g_UnloadRequestWaitSeconds = seconds > 0 ? seconds : UNLOAD_REQUEST_WAIT_SECONDS;
}

void CMPIAdapter::setTerminatingWaitForTesting(int milliseconds) {
    g_TerminatingWaitMs.store(milliseconds > 0 ? milliseconds : TERMINATING_WAIT_MS);
}

void CMPIAdapter::setTerminatingStallForTesting(int milliseconds) {
    g_TerminatingStallMs.store(milliseconds > 0 ? milliseconds : TERMINATING_STALL_MS);
}

void CMPIAdapter::setProcessEndWaitForTesting(int milliseconds) {
    ProcessEndState& p = processEndState();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.waitMs = milliseconds > 0 ? milliseconds : PROCESS_END_WAIT_MS;
    p.changed.notify_all();  // a call waiting now counts with the new wait
}

int CMPIAdapter::processEndWaitersForTesting() {
    ProcessEndState& p = processEndState();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.waiting;
}

int CMPIAdapter::requestsRunningForTesting() {
    Requests& r = requests();
    env::Lock lock(&r.mutex);
    return r.running;
}

void CMPIAdapter::record(const CMPIBroker* broker, const CMPIContext* context) {
    env::Lock lock(&m_FieldMutex);
    m_Broker = broker;
    m_Context = context;
}

CMPIAdapter::Pair CMPIAdapter::upcallPair() {
    if (t_Broker != nullptr && t_Context != nullptr)
        return Pair{t_Broker, t_Context};
    env::Lock lock(&m_FieldMutex);
    return Pair{m_Broker, m_Context};
}

// ---------------------------------------------------------------- indication operations

// The indication operations' common road (counted by serve): wait for the start-up, check the
// arguments (a missing one is traced with `missingFormat`), record the server's pair unless
// `pair` says not, then run `work`, which answers success.
template <typename Work>
CMPIStatus CMPIAdapter::indication(const char* name, bool requiredPresent, const CMPIContext* ctx,
                                   const CMPIBroker* broker, const char* missingFormat,
                                   PairRecord pair, Work&& work) {
    waitForInitialization();
    if (!requiredPresent)
        return invalidParameter(name, broker, missingFormat);
    if (pair == PairRecord::RECORDED)
        record(broker, ctx);
    work();
    return CMPIStatus{CMPI_RC_OK, nullptr};
}

CMPIStatus CMPIAdapter::authorizeFilter(const void* mi, const CMPIContext* ctx,
                                        const CMPISelectExp* filter, const char* className,
                                        const CMPIObjectPath* op, const char* owner,
                                        const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::authorizeFilter");
    return indication(fl.name(), mi && ctx && filter && className && op && owner && broker, ctx,
                      broker, "%s: Error: %d %s", PairRecord::RECORDED, [] {});
}

CMPIStatus CMPIAdapter::mustPoll(const void* mi, const CMPIContext* ctx, const CMPISelectExp* filter,
                                 const char* className, const CMPIObjectPath* classPath,
                                 const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::mustPoll");
    // (sic) kept as the system writes it: the trailing blank of this trace.
    return indication(fl.name(), mi && ctx && filter && className && classPath && broker, ctx,
                      broker, "%s: Error: %d %s ", PairRecord::RECORDED, [] {});
}

CMPIStatus CMPIAdapter::activateFilter(const void* mi, const CMPIContext* ctx,
                                       const CMPISelectExp* filter, const char* className,
                                       const CMPIObjectPath* classPath, CMPIBoolean,
                                       const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::activateFilter");
    return indication(fl.name(), mi && ctx && filter && className && classPath && broker, ctx,
                      broker, "%s: Error: %d %s", PairRecord::RECORDED, [&] {
        IndicationQueue::filterActivated(className);
        const CMPIContext* prepared = broker->bft->prepareAttachThread(broker, ctx);
        env::Lock lock(&m_FieldMutex);
        m_IndicationContext = prepared != nullptr ? prepared : ctx;
    });
}

CMPIStatus CMPIAdapter::deactivateFilter(const void* mi, const CMPIContext* ctx,
                                         const CMPISelectExp* filter, const char* className,
                                         const CMPIObjectPath* classPath, CMPIBoolean,
                                         const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::deactivateFilter");
    return indication(fl.name(), mi && ctx && filter && className && classPath && broker, ctx,
                      broker, "%s: Error: %d %s", PairRecord::RECORDED,
                      [&] { IndicationQueue::filterDeactivated(className); });
}

CMPIStatus CMPIAdapter::enableIndications(const void* mi, const CMPIContext* ctx,
                                          const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::enableIndications");
    return indication(fl.name(), mi && ctx && broker, ctx, broker, "%s: Error: %d %s",
                      PairRecord::RECORDED, [&] {
        bool changed = false;
        {
            // Test and set as one step, so that overlapping enables start the scan once.
            env::Lock lock(&m_Mutex);
            if (!ProviderFacade::getIsIndicationsEnabled()) {
                ProviderFacade::setIsIndicationsEnabled(true);
                changed = true;
            }
        }
        if (changed)
            ProviderFacade::initializeIndications();
        env::Trace::traceDebugFormat("%s - Indications enabled to TRUE", fl.name());
    });
}

CMPIStatus CMPIAdapter::disableIndications(const void* mi, const CMPIContext* ctx,
                                           const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::disableIndications");
    // A disable forgets the server's pair instead of recording it.
    return indication(fl.name(), mi && ctx && broker, ctx, broker, "%s: Error: %d %s",
                      PairRecord::NOT_RECORDED, [&] {
        {
            env::Lock lock(&m_FieldMutex);
            m_Broker = nullptr;
            m_Context = nullptr;
        }
        env::Lock lock(&m_Mutex);
        ProviderFacade::setIsIndicationsEnabled(false);
    });
}

// ---------------------------------------------------------------- request operations

// The common road (counted by serve): wait for the start-up, check, record, convert the path,
// find the dispatcher, run `work` (which answers the status and whether CMReturnDone follows),
// free the path. A CimException from `work` is traced with `failureFormat` and answered without
// CMReturnDone.
template <typename Work>
CMPIStatus CMPIAdapter::request(const char* name, bool requiredPresent, const CMPIContext* ctx,
                                const CMPIObjectPath* op, const CMPIResult* rslt,
                                const CMPIBroker* broker, const char* failureFormat, Work&& work) {
    waitForInitialization();
    if (!requiredPresent)
        return invalidParameter(name, broker, "%s: Error: %d %s");
    record(broker, ctx);
    ThreadPair const pair(broker, ctx);
    // The request's one scope: its resolved values, and the objects it looks up stay valid
    // until it has answered.
    cim::prov::kit::RequestScope const scope;
    std::unique_ptr<CimObjectPath> path;
    try {
        path = CMPIHelper::ConvertCmpiObjectPathToVantrelObjectPath(op);
    } catch (CimException& e) {
        return fromException(broker, name, "%s: Failed to convert Objects. Exception(%d): %s", e);
    }
    RequestCount::name(path->getClassName());
    ProviderFacade* dispatcher = ProviderFacade::getDispatcher(*path);
    CMPIStatus st{CMPI_RC_OK, nullptr};
    bool done = true;
    try {
        // One request is one pass: the card's configuration is read at most once per controller.
        fwk::dvapi::DevicePass pass;
        work(*dispatcher, *path, st, done);
    } catch (CimException& e) {
        st = fromException(broker, name, failureFormat, e);
        done = false;
    }
    // What the request's refreshes found ended (a job that completed) but could not commit under
    // their read holds is committed before the request answers.
    fwk::rep::DeferredChanges::flush();
    if (done)
        rslt->ft->returnDone(rslt);
    return st;
}

CMPIStatus CMPIAdapter::enumInstances(const void* mi, const CMPIContext* ctx,
                                      const CMPIResult* rslt, const CMPIObjectPath* op,
                                      const char** properties, const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::enumInstances");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: caught CimException(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CMPIHelper::ReturnCimInstancesAsMade(
            [&](const CimInstanceSink& sink) { return d.enumerateInstancesInto(path, sink); }, properties, rslt,
            broker);
    });
}

CMPIStatus CMPIAdapter::getInstance(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                    const CMPIObjectPath* op, const char** properties,
                                    const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::getInstance");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        std::unique_ptr<CimInstance> const instance = d.getInstanceOnOwnKeys(path);
        if (instance == nullptr) {
            char const* const message =
                "Dispatcher returned null pointer for local instance in getInstance";
            env::Trace::traceErrorFormat(
                "%s: Dispatcher returned null pointer for local instance in getInstance Status: %d",
                fl.name(), 1);
            st = status(broker, CMPI_RC_ERR_FAILED, message);
            done = false;
            return;
        }
        rslt->ft->returnInstance(
            rslt, CMPIHelper::ConvertVantrelInstanceToCmpiInstance(instance.get(), properties, broker));
    });
}

CMPIStatus CMPIAdapter::modifyInstance(const void* mi, const CMPIContext* ctx,
                                       const CMPIResult* rslt, const CMPIObjectPath* op,
                                       const CMPIInstance* inst, const char**,
                                       const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::modifyInstance");
    return request(fl.name(), mi && ctx && rslt && op && inst && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CimPropertyMap props;
        CMPIHelper::GetPropertiesFromCmpiInstance(inst, &props);
        CimInstance const instance(path, props);
        if (d.updateInstance(path, instance) == nullptr) {
            char const* const message =
                "Dispatcher returned null pointer for updateInstance in modifyInstance";
            env::Trace::traceErrorFormat("%s: %s", fl.name(), message);
            st = status(broker, CMPI_RC_ERR_FAILED, message);
            done = false;
        }
    });
}

CMPIStatus CMPIAdapter::enumInstanceNames(const void* mi, const CMPIContext* ctx,
                                          const CMPIResult* rslt, const CMPIObjectPath* op,
                                          const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::enumInstanceNames");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        auto names = d.instanceNames(path);
        if (names == nullptr)
            env::Trace::traceErrorFormat("%s: Provider returned NULL instance names", fl.name());
        CMPIHelper::ReturnCimInstanceNames(std::move(names), rslt, broker);
    });
}

CMPIStatus CMPIAdapter::createInstance(const void* mi, const CMPIContext* ctx,
                                       const CMPIResult* rslt, const CMPIObjectPath* op,
                                       const CMPIInstance* inst, const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::createInstance");
    return request(fl.name(), mi && ctx && rslt && op && inst && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CimPropertyMap props;
        CMPIHelper::GetPropertiesFromCmpiInstance(inst, &props);
        CimInstance const instance(path, props);
        std::unique_ptr<CimObjectPath> const created = d.createInstance(path, instance);
        if (created == nullptr) {
            env::Trace::traceErrorFormat("%s: Dispatcher returned null pointer for localinstance",
                                         fl.name());
            st = status(broker, CMPI_RC_ERR_FAILED,
                        "Dispatcher returned null pointer for localinstance in createInstance");
            done = false;
            return;
        }
        CMPIObjectPath* out = CMPIHelper::ConvertVantrelObjectPathToCmpiObjectPath(*created, broker);
        if (out == nullptr || out->hdl == nullptr) {
            env::Trace::traceErrorFormat("%s: New ObjectPath could not be created. Status: %d",
                                         fl.name(), 1);
            st = status(broker, CMPI_RC_ERR_FAILED,
                        "Error while creating object path in createInstance");
            done = false;
            return;
        }
        rslt->ft->returnObjectPath(rslt, out);
    });
}

CMPIStatus CMPIAdapter::deleteInstance(const void* mi, const CMPIContext* ctx,
                                       const CMPIResult* rslt, const CMPIObjectPath* op,
                                       const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::deleteInstance");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Error deleting instance: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        d.deleteInstance(path);
    });
}

CMPIStatus CMPIAdapter::invokeMethod(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                     const CMPIObjectPath* op, const char* method,
                                     const CMPIArgs* in, CMPIArgs* out, const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::invokeMethod");
    return request(fl.name(), mi && ctx && rslt && op && method && in && out && broker, ctx, op,
                   rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        RequestCount::name(path.getClassName(), method);
        CimPropertyMap inArgs;
        CimPropertyMap outArgs;
        CMPIHelper::ConvertCmpiArgsToMethodParameters(in, inArgs);
        CimValue const result = d.executeMethod(path, method, inArgs, outArgs);
        CMPIHelper::ConvertMethodParametersToCmpiArgs(out, outArgs, broker);
        CMPIData const data = CMPIHelper::GetCMPIData(broker, &st, result);
        if (st.rc != CMPI_RC_OK) {
            env::Trace::traceDebugFormat("%s: GetCMPIValue failed", fl.name());
            return;
        }
        // A method without a return value returns no data: a server cannot write CMPI_null.
        if (data.type == CMPI_null)
            return;
        st = rslt->ft->returnData(rslt, &data.value, data.type);
        if (st.rc != CMPI_RC_OK)
            env::Trace::traceDebugFormat("%s: CMReturnData failed", fl.name());
    });
}

CMPIStatus CMPIAdapter::associatorNames(const void* mi, const CMPIContext* ctx,
                                        const CMPIResult* rslt, const CMPIObjectPath* op,
                                        const char* assocClass, const char* resultClass,
                                        const char* role, const char* resultRole,
                                        const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::associatorNames");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CimObjectPath const assoc("", "", text(assocClass), {});
        auto names = d.AssociatorNames(assoc, path, text(resultClass), text(role), text(resultRole));
        if (names == nullptr)
            env::Trace::traceErrorFormat("%s: Provider returned NULL associator names", fl.name());
        CMPIHelper::ReturnCimInstanceNames(std::move(names), rslt, broker);
    });
}

CMPIStatus CMPIAdapter::associators(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                    const CMPIObjectPath* op, const char* assocClass,
                                    const char* resultClass, const char* role,
                                    const char* resultRole, const char** properties,
                                    const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::associators");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CimObjectPath const assoc("", "", text(assocClass), {});
        auto found = d.Associators(assoc, path, text(resultClass), text(role), text(resultRole));
        if (found == nullptr)
            env::Trace::traceErrorFormat("%s: Provider returned NULL associators", fl.name());
        CMPIHelper::ReturnCimInstances(std::move(found), properties, rslt, broker);
    });
}

CMPIStatus CMPIAdapter::referenceNames(const void* mi, const CMPIContext* ctx,
                                       const CMPIResult* rslt, const CMPIObjectPath* op,
                                       const char* resultClass, const char* role,
                                       const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::referenceNames");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CimObjectPath const result =
            resultClass != nullptr
                ? CimObjectPath(path.getHost(), path.getNameSpace(), resultClass, {})
                : CimObjectPath();
        auto names = d.ReferenceNames(result, path, text(role));
        if (names == nullptr)
            env::Trace::traceErrorFormat("%s: Provider returned NULL reference names", fl.name());
        CMPIHelper::ReturnCimInstanceNames(std::move(names), rslt, broker);
    });
}

CMPIStatus CMPIAdapter::references(const void* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                                   const CMPIObjectPath* op, const char* resultClass,
                                   const char* role, const char** properties,
                                   const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIAdapter::references");
    return request(fl.name(), mi && ctx && rslt && op && broker, ctx, op, rslt, broker,
                   "%s: Exception(%d): %s",
                   [&](ProviderFacade& d, CimObjectPath& path, CMPIStatus& st, bool& done) {
        CimObjectPath const result =
            resultClass != nullptr
                ? CimObjectPath(path.getHost(), path.getNameSpace(), resultClass, {})
                : CimObjectPath();
        auto found = d.References(result, path, text(role));
        if (found == nullptr)
            env::Trace::traceErrorFormat("%s: Provider returned NULL references", fl.name());
        CMPIHelper::ReturnCimInstances(std::move(found), properties, rslt, broker);
    });
}

// ---------------------------------------------------------------- CimomFacade

void* CMPIAdapter::getClass(CimObjectPath&) { return nullptr; }

void* CMPIAdapter::getCurrentUser() { return nullptr; }

bool CMPIAdapter::isSubClass(CimObjectPath& path, std::string className) {
    env::FunctionLogger fl("CMPIAdapter::isSubClass");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        Pair const p = upcallPair();
        CMPIObjectPath* op = CMPIHelper::ConvertVantrelObjectPathToCmpiObjectPath(path, p.broker);
        CMPIStatus st{CMPI_RC_OK, nullptr};
        CMPIBoolean const answer = p.broker->eft->classPathIsA(p.broker, op, className.c_str(), &st);
        if (st.rc != CMPI_RC_OK)
            env::Trace::traceErrorFormat(" %s: CMClassPathIsA failed with %d", fl.name(),
                                         static_cast<int>(st.rc));
        return answer != 0;
    });
}

std::unique_ptr<CimInstanceNames> CMPIAdapter::cimomInstanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl("CMPIAdapter::cimomInstanceNames");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        auto names = std::make_unique<CimInstanceNames>();
        Pair const p = upcallPair();
        CMPIObjectPath* op = CMPIHelper::ConvertVantrelObjectPathToCmpiObjectPath(path, p.broker);
        CMPIStatus st{CMPI_RC_OK, nullptr};
        CMPIEnumeration* en = p.broker->bft->enumerateInstanceNames(p.broker, p.context, op, &st);
        if (en == nullptr || st.rc != CMPI_RC_OK)
            return names;
        drainEnumeration(en, *names, [](CMPIData const& d) { return d.value.ref; },
                         CMPIHelper::ConvertCmpiObjectPathToVantrelObjectPath);
        return names;
    });
}

std::unique_ptr<CimInstances> CMPIAdapter::cimomEnumInstances(const CimObjectPath& path) {
    env::FunctionLogger fl("CMPIAdapter::cimomEnumInstances");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        auto instances = std::make_unique<CimInstances>();
        std::string const nameSpace = path.getNameSpace();
        std::string const className = path.getClassName();
        if (nameSpace == "root/PG_InterOp" &&
            (className == "CIM_ComputerSystem" || className == "CIM_RegisteredProfile")) {
            env::Trace::traceErrorFormat("ectp - NameSpace:ClassName= %s : %s ", nameSpace.c_str(),
                                         className.c_str());
            return instances;
        }
        Pair const p = upcallPair();
        CMPIObjectPath* op = CMPIHelper::ConvertVantrelObjectPathToCmpiObjectPath(path, p.broker);
        CMPIStatus st{CMPI_RC_OK, nullptr};
        CMPIEnumeration* en = p.broker->bft->enumerateInstances(p.broker, p.context, op, nullptr, &st);
        if (en == nullptr || st.rc != CMPI_RC_OK)
            return instances;
        drainEnumeration(en, *instances, [](CMPIData const& d) { return d.value.inst; },
                         CMPIHelper::ConvertCmpiInstanceToVantrelInstance);
        return instances;
    });
}

std::unique_ptr<CimInstance> CMPIAdapter::cimomGetInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("CMPIAdapter::cimomGetInstance");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() -> std::unique_ptr<CimInstance> {
        Pair const p = upcallPair();
        CMPIObjectPath* op = CMPIHelper::ConvertVantrelObjectPathToCmpiObjectPath(path, p.broker);
        CMPIStatus st{CMPI_RC_OK, nullptr};
        CMPIInstance* inst = p.broker->bft->getInstance(p.broker, p.context, op, nullptr, &st);
        if (inst == nullptr)
            return nullptr;
        return CMPIHelper::ConvertCmpiInstanceToVantrelInstance(inst);
    });
}

void CMPIAdapter::deliverIndication(CimObjectPath&, CimInstance& indication) {
    env::FunctionLogger fl("CMPIAdapter::deliverIndication");
    if (!ProviderFacade::getIsIndicationsEnabled() && !g_DeliverQueued.load())
        return;
    try {
        // Called by the indication queue's one thread (IndicationQueue): deliveries come one at a
        // time and in commit order, with no lock of the commit held.
        const CMPIBroker* broker;
        const CMPIContext* context;
        const CMPIContext* used;
        {
            env::Lock lock(&m_FieldMutex);
            broker = m_Broker;
            context = m_Context;
            used = m_IndicationContext;
        }
        if (broker == nullptr || context == nullptr || used == nullptr) {
            env::Trace::traceErrorFormat("%s: Broker or Context is NULL, cannot deliver.", fl.name());
            throw CimException(fl.name(), CIM_STATUS_FAILED, "Broker or Context is NULL, cannot deliver.",
                               __LINE__, __FILE__);
        }
        bool const attach = used != context;
        if (attach && broker->bft->attachThread(broker, used).rc != CMPI_RC_OK) {
            env::Trace::traceErrorFormat("%s: cannot attach thread to CMPI", fl.name());
            throw CimException(fl.name(), CIM_STATUS_FAILED, "cannot attach thread to CMPI", __LINE__,
                               __FILE__);
        }
        CMPIStatus st{CMPI_RC_OK, nullptr};
        std::exception_ptr failure;
        const CMPIContext* next = nullptr;
        {
            // What the broker makes on this long-lived thread stays until the server frees it:
            // the conversion's objects, and the names of the context entries the server reads
            // when it clones the context for the next delivery. All are released here, once
            // delivered. The clone itself is not: a prepared context outlives the objects of the
            // thread that prepared it, as it outlives the request that prepares the first.
            DeliveryObjects const objects(broker);
            try {
                CMPIInstance* out = CMPIHelper::ConvertVantrelInstanceToCmpiInstance(&indication, nullptr, broker);
                std::string const nameSpace = indication.getNameSpace();
                st = broker->bft->deliverIndication(broker, used, nameSpace.c_str(), out);
            } catch (...) {
                failure = std::current_exception();
            }
            // The detach below consumes the used context, whatever the delivery did: the next
            // one is prepared from it first.
            if (attach)
                next = broker->bft->prepareAttachThread(broker, used);
        }
        if (attach) {
            {
                env::Lock lock(&m_FieldMutex);
                if (m_IndicationContext == used)
                    m_IndicationContext = next != nullptr ? next : used;
            }
            broker->bft->detachThread(broker, used);
        }
        if (failure)
            std::rethrow_exception(failure);
        if (st.rc != CMPI_RC_OK) {
            env::Trace::traceErrorFormat("%s: Call to CBDeliverIndication failed with code %d",
                                         fl.name(), static_cast<int>(st.rc));
            throw CimException(fl.name(), CIM_STATUS_FAILED,
                               "Call to CBDeliverIndication failed, could not deliver indication to CIMOM",
                               __LINE__, __FILE__);
        }
    } catch (CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.getErrorString().c_str());
        throw;
    } catch (env::QelaException&) {
        env::Trace::traceErrorFormat("%s: caught QelaException", fl.name());
        throw;
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unspecified exception", fl.name());
    }
}

} // namespace cim::adap::cmpi
