#include "cim/prov/IndicationQueue.h"

#include "cim/adap/CimText.h"
#include "cim/adap/CimomFacade.h"
#include "env/Lock.h"
#include "env/LockRank.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/Thread.h"
#include "env/Trace.h"
#include "fwk/rep/EventDistributor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <utility>

namespace cim::prov {

namespace {

// The clock a test gave (IndicationQueue::setClockForTesting), or null.
std::atomic<IndicationQueue::ClockForTesting> g_TestClock{nullptr};

// Milliseconds on a monotonic clock (or the test's).
std::uint64_t nowMs() {
    if (IndicationQueue::ClockForTesting const clock = g_TestClock.load())
        return clock();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Milliseconds from `since` to `at`; none when a test's clock was set back in between.
std::uint64_t elapsedMs(std::uint64_t since, std::uint64_t at) { return at > since ? at - since : 0; }

// How often a thread waiting for room looks at the clock for a stall, in milliseconds.
constexpr int ROOM_POLL_MS = 100;
// At most one trace of waits, and one of drops, per this many milliseconds.
constexpr std::uint64_t TRACE_INTERVAL_MS = 1000;

struct Item {
    cim::adap::CimObjectPath path;
    cim::adap::CimInstance indication;
    std::uint64_t sequence = 0;  // order of queuing, over every class
    std::uint64_t queuedAtMs = 0;
};

// The wait for room the calling thread owes: it queued past a class's bound in generation
// t_OwedGeneration. Plain data, so that nothing runs at the thread's end.
thread_local bool t_OwesWait = false;
thread_local unsigned t_OwedGeneration = 0;

// The class word a filter or an indication names: lower case, without its schema prefix.
std::string classWord(const std::string& className) {
    std::string word = cim::adap::toLowerAscii(className);
    std::string::size_type const underscore = word.find('_');
    return underscore == std::string::npos ? word : word.substr(underscore + 1);
}

// The queue's state; made on first use and never destroyed, so that a delivery thread still in an
// up-call at unload (or at process exit) finds it.
struct QueueState {
    env::Mutex mutex{env::LockRank::INDICATION_QUEUE};
    env::Semaphore changed;                         // items queued, delivered, or a stop
    // Lower-cased indication class -> its waiting indications, oldest first.
    std::map<std::string, std::deque<Item>> items QVK_GUARDED_BY(mutex);
    std::size_t waiting QVK_GUARDED_BY(mutex) = 0;  // indications in `items`
    std::uint64_t nextSequence QVK_GUARDED_BY(mutex) = 0;
    bool checking QVK_GUARDED_BY(mutex) = false;    // the filter check is on
    std::map<std::string, int> filters QVK_GUARDED_BY(mutex);  // class word -> active filters
    IndicationQueue::Counts counts QVK_GUARDED_BY(mutex);
    std::uint64_t untracedDrops QVK_GUARDED_BY(mutex) = 0;  // drops since the last drop trace
    bool dropTraced QVK_GUARDED_BY(mutex) = false;          // lastDropTraceMs holds a trace's time
    std::uint64_t lastDropTraceMs QVK_GUARDED_BY(mutex) = 0;
    std::uint64_t untracedWaits QVK_GUARDED_BY(mutex) = 0;  // waits for room since the last wait trace
    bool waitTraced QVK_GUARDED_BY(mutex) = false;
    std::uint64_t lastWaitTraceMs QVK_GUARDED_BY(mutex) = 0;
    int roomWaiters QVK_GUARDED_BY(mutex) = 0;              // threads waiting for room now
    bool delivering QVK_GUARDED_BY(mutex) = false;  // the thread is inside an up-call
    std::uint64_t deliveringSinceMs QVK_GUARDED_BY(mutex) = 0;  // when that up-call began
    // When the last up-call returned, in ticks of the steady clock (a stop's stall window is timed
    // by it, whatever a test's clock says); read without the mutex by a clean-up that holds locks
    // ranked after it.
    std::atomic<std::chrono::steady_clock::rep> lastDeliveryTicks{0};
    // Each thread serves one generation; a stop starts the next, so a thread left in an up-call
    // ends when it returns instead of serving a later start.
    unsigned generation QVK_GUARDED_BY(mutex) = 0;
    bool running QVK_GUARDED_BY(mutex) = false;     // a thread serves `generation`
    int leftRunning QVK_GUARDED_BY(mutex) = 0;      // threads a stop left inside an up-call
    std::unique_ptr<env::Thread> thread QVK_GUARDED_BY(mutex);
};

QueueState& state() {
    static QueueState* const instance = new QueueState();
    return *instance;
}

bool wantedLocked(QueueState& q, const std::string& className) QVK_REQUIRES(q.mutex) {
    if (!q.checking)
        return true;
    auto active = [&](const char* word) QVK_REQUIRES(q.mutex) {
        auto const it = q.filters.find(word);
        return it != q.filters.end() && it->second > 0;
    };
    std::string const word = classWord(className);
    if (active(word.c_str()) || active("indication") || active("processindication"))
        return true;
    return (word == "instcreation" || word == "instdeletion" || word == "instmodification") &&
           active("instindication");
}

// Whether a report last made at `lastMs` (if `traced`) leaves room for another at `atMs`.
bool traceDue(bool traced, std::uint64_t lastMs, std::uint64_t atMs) {
    return !traced || elapsedMs(lastMs, atMs) >= TRACE_INTERVAL_MS;
}

// Traces the drops not yet reported once a second has passed since the last report (or `now`
// regardless, at a stop).
void traceDrops(QueueState& q, bool now) QVK_REQUIRES(q.mutex) {
    std::uint64_t const at = nowMs();
    if (q.untracedDrops == 0 || (!now && !traceDue(q.dropTraced, q.lastDropTraceMs, at)))
        return;
    env::Trace::traceErrorFormat("%s: the server has taken no indication for %d s; %u indications wait for "
                                 "delivery; %llu of the oldest of their classes dropped since the last report "
                                 "(%llu in all)",
                                 "IndicationQueue::awaitRoom", IndicationQueue::STALL_SECONDS,
                                 static_cast<unsigned>(q.waiting), static_cast<unsigned long long>(q.untracedDrops),
                                 static_cast<unsigned long long>(q.counts.dropped));
    q.untracedDrops = 0;
    q.dropTraced = true;
    q.lastDropTraceMs = at;
}

// Traces the waits for room not yet reported, at most once a second.
void traceWaits(QueueState& q, std::uint64_t at) QVK_REQUIRES(q.mutex) {
    if (q.untracedWaits == 0 || !traceDue(q.waitTraced, q.lastWaitTraceMs, at))
        return;
    env::Trace::traceErrorFormat("%s: the server takes indications slower than commits make them: %llu waits for "
                                 "room since the last report (%llu in all, the longest %llu ms); %u indications "
                                 "wait for delivery",
                                 "IndicationQueue::awaitRoom", static_cast<unsigned long long>(q.untracedWaits),
                                 static_cast<unsigned long long>(q.counts.roomWaits),
                                 static_cast<unsigned long long>(q.counts.longestRoomWaitMs),
                                 static_cast<unsigned>(q.waiting));
    q.untracedWaits = 0;
    q.waitTraced = true;
    q.lastWaitTraceMs = at;
}

// Whether some class holds more than its bound.
bool pastBound(const QueueState& q) QVK_REQUIRES(q.mutex) {
    for (auto const& entry : q.items)
        if (entry.second.size() > IndicationQueue::CAPACITY_PER_CLASS)
            return true;
    return false;
}

// Whether the server has been inside one up-call for STALL_SECONDS at `at`.
bool stalled(const QueueState& q, std::uint64_t at) QVK_REQUIRES(q.mutex) {
    return q.delivering &&
           elapsedMs(q.deliveringSinceMs, at) >= static_cast<std::uint64_t>(IndicationQueue::STALL_SECONDS) * 1000;
}

// Drops the oldest of each class past its bound until it holds its bound.
void dropPastBound(QueueState& q) QVK_REQUIRES(q.mutex) {
    for (auto& entry : q.items) {
        while (entry.second.size() > IndicationQueue::CAPACITY_PER_CLASS) {
            entry.second.pop_front();
            --q.waiting;
            ++q.counts.dropped;
            ++q.untracedDrops;
        }
    }
    traceDrops(q, false);
}

// The wait for room of a thread that queued past a bound in `generation` (see awaitRoom).
void waitForRoom(QueueState& q, unsigned generation) {
    env::Lock lock(&q.mutex);
    if (q.generation != generation || !pastBound(q))
        return;
    std::uint64_t const began = nowMs();
    ++q.roomWaiters;
    ++q.counts.roomWaits;
    ++q.untracedWaits;
    traceWaits(q, began);
    q.changed.notifyAll();  // a test may wait for the waiter
    for (;;) {
        if (q.generation != generation || !pastBound(q))
            break;
        if (stalled(q, nowMs())) {
            dropPastBound(q);
            break;
        }
        q.changed.timedWaitMillis(&lock, ROOM_POLL_MS);
    }
    --q.roomWaiters;
    std::uint64_t const waited = elapsedMs(began, nowMs());
    if (waited > q.counts.longestRoomWaitMs)
        q.counts.longestRoomWaitMs = waited;
}

// The distributor's commit tail.
void commitTail() noexcept { IndicationQueue::awaitRoom(); }

// The oldest waiting indication of every class, taken out; false when none waits.
bool takeOldest(QueueState& q, Item& item) QVK_REQUIRES(q.mutex) {
    auto oldest = q.items.end();
    for (auto it = q.items.begin(); it != q.items.end(); ++it)
        if (!it->second.empty() && (oldest == q.items.end() || it->second.front().sequence < oldest->second.front().sequence))
            oldest = it;
    if (oldest == q.items.end())
        return false;
    item = std::move(oldest->second.front());
    oldest->second.pop_front();
    if (oldest->second.empty())
        q.items.erase(oldest);
    --q.waiting;
    return true;
}

void deliverOne(Item& item) {
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    if (cimom == nullptr) {
        env::Trace::traceErrorFormat("%s: no CIM server to deliver to; indication dropped",
                                     "IndicationQueue::deliver");
        return;
    }
    cimom->deliverIndication(item.path, item.indication);
}

void serve(unsigned generation) {
    QueueState& q = state();
    for (;;) {
        Item item;
        {
            env::Lock lock(&q.mutex);
            while (q.generation == generation && q.waiting == 0)
                q.changed.wait(&lock);
            if (q.generation != generation)
                return;
            takeOldest(q, item);
            q.delivering = true;
            q.deliveringSinceMs = nowMs();
            traceDrops(q, false);
        }
        // The thread's top: whatever a delivery throws is traced and the next one goes on.
        try {
            deliverOne(item);
        } catch (std::exception& e) {
            env::Trace::traceErrorFormat("%s: delivery failed: %s", "IndicationQueue::deliver", e.what());
        } catch (...) {
            env::Trace::traceErrorFormat("%s: delivery failed", "IndicationQueue::deliver");
        }
        std::uint64_t const waited = elapsedMs(item.queuedAtMs, nowMs());
        env::Lock lock(&q.mutex);
        q.lastDeliveryTicks.store(std::chrono::steady_clock::now().time_since_epoch().count());
        if (q.generation != generation) {
            // A stop left this thread in its up-call, which has returned now.
            --q.leftRunning;
            return;
        }
        q.delivering = false;
        ++q.counts.delivered;
        if (waited > q.counts.longestWaitMs)
            q.counts.longestWaitMs = waited;
        q.changed.notifyAll();
    }
}

// Waits on `q.changed` until `done` or `wait` has passed (on the steady clock, whatever a test's
// clock says); true when done.
template <typename Done>
bool waitUntil(QueueState& q, env::Lock& lock, std::chrono::milliseconds wait, Done done) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point const deadline = Clock::now() + wait;
    while (!done()) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        q.changed.timedWaitMillis(&lock, static_cast<int>(left));
    }
    return true;
}

} // namespace

void IndicationQueue::push(const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& indication) {
    QueueState& q = state();
    std::string const className = indication.getClassName();
    env::Lock lock(&q.mutex);
    if (!wantedLocked(q, className)) {
        ++q.counts.unwanted;
        env::Trace::traceDebugFormat("%s: no active filter selects %s; not queued", "IndicationQueue::push",
                                     className.c_str());
        return;
    }
    std::deque<Item>& own = q.items[cim::adap::toLowerAscii(className)];
    own.push_back(Item{path, indication, q.nextSequence++, nowMs()});
    ++q.waiting;
    ++q.counts.queued;
    if (own.size() > CAPACITY_PER_CLASS) {
        // Past the bound: this thread waits for room once it holds no lock of its commit.
        t_OwesWait = true;
        t_OwedGeneration = q.generation;
        fwk::rep::EventDistributor::setCommitTail(&commitTail);
    }
    if (!q.running) {
        q.running = true;
        unsigned const generation = q.generation;
        // The thread object of an earlier generation is let go: that thread ended or ends by itself.
        q.thread = std::make_unique<env::Thread>("IndicationDelivery", [generation]() { serve(generation); });
    }
    q.changed.notifyAll();
}

void IndicationQueue::awaitRoom() noexcept {
    if (!t_OwesWait)
        return;
    // Inside a commit, or holding a repository lock: the wait would hold up every commit (and
    // readers); it is made at the next call that holds none.
    if (fwk::rep::CommitDelivery::active() || env::LockRanks::holdsFrom(env::LockRank::TRANSACTION))
        return;
    t_OwesWait = false;
    try {
        waitForRoom(state(), t_OwedGeneration);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: the wait for room failed", "IndicationQueue::awaitRoom");
    }
}

void IndicationQueue::checkFilters(bool on) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    q.checking = on;
    q.filters.clear();
}

void IndicationQueue::filterActivated(const std::string& className) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    ++q.filters[classWord(className)];
}

void IndicationQueue::filterDeactivated(const std::string& className) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    auto const it = q.filters.find(classWord(className));
    if (it == q.filters.end())
        return;
    if (--it->second <= 0)
        q.filters.erase(it);
}

bool IndicationQueue::wanted(const std::string& className) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return wantedLocked(q, className);
}

bool IndicationQueue::stop(int seconds) { return stop(std::chrono::seconds(seconds)); }

bool IndicationQueue::stop(std::chrono::milliseconds wait) {
    return stop(wait, std::chrono::milliseconds(0), std::chrono::steady_clock::time_point());
}

bool IndicationQueue::stop(std::chrono::milliseconds wait, std::chrono::milliseconds stall,
                           std::chrono::steady_clock::time_point progressSince) {
    using Clock = std::chrono::steady_clock;
    QueueState& q = state();
    std::unique_ptr<env::Thread> thread;
    // Freed after the queue's mutex is released: thousands of them take a while.
    std::map<std::string, std::deque<Item>> discarded;
    bool ended = true;
    {
        env::Lock lock(&q.mutex);
        if (!q.running)
            return true;
        Clock::time_point const deadline = Clock::now() + wait;
        for (;;) {
            // Up to the bound, or with a stall window up to a window after the last progress,
            // whichever comes first; a delivery that completes meanwhile moves the second on.
            Clock::time_point until = deadline;
            if (stall.count() > 0)
                until = std::min(until, std::max(progressSince, IndicationQueue::lastDelivery()) + stall);
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            bool const drained = waitUntil(q, lock, std::max(left, std::chrono::milliseconds(0)),
                                           [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
                                               return q.waiting == 0 && !q.delivering;
                                           });
            if (drained || Clock::now() >= deadline)
                break;
            // Woken by the clock: the window may have moved on with a delivery since.
            if (stall.count() > 0 && Clock::now() >= std::max(progressSince, IndicationQueue::lastDelivery()) + stall)
                break;
        }
        if (q.waiting != 0)
            env::Trace::traceErrorFormat("%s: %u undelivered indications discarded at unload",
                                         "IndicationQueue::stop", static_cast<unsigned>(q.waiting));
        traceDrops(q, true);
        q.counts.discarded += q.waiting;
        discarded.swap(q.items);
        q.waiting = 0;
        ended = !q.delivering;
        if (!ended)
            ++q.leftRunning;
        q.delivering = false;
        ++q.generation;
        q.running = false;
        thread = std::move(q.thread);
        q.changed.notifyAll();
    }
    if (ended && thread != nullptr)
        thread->join();
    else
        env::Trace::traceErrorFormat("%s: an indication up-call still blocks; its thread is left to end by itself",
                                     "IndicationQueue::stop");
    return ended;
}

std::chrono::steady_clock::time_point IndicationQueue::lastDelivery() {
    using Clock = std::chrono::steady_clock;
    return Clock::time_point(Clock::duration(state().lastDeliveryTicks.load()));
}

int IndicationQueue::deliveriesLeftRunning() {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return q.leftRunning;
}

IndicationQueue::Counts IndicationQueue::counts() {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return q.counts;
}

std::size_t IndicationQueue::pendingForTesting() {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return q.waiting;
}

bool IndicationQueue::waitIdleForTesting(int seconds) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return waitUntil(q, lock, std::chrono::seconds(seconds), [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
        return q.waiting == 0 && !q.delivering;
    });
}

int IndicationQueue::roomWaitersForTesting() {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return q.roomWaiters;
}

bool IndicationQueue::waitForRoomWaitersForTesting(int count, int seconds) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return waitUntil(q, lock, std::chrono::seconds(seconds),
                     [&]() QVK_NO_THREAD_SAFETY_ANALYSIS { return q.roomWaiters >= count; });
}

void IndicationQueue::setClockForTesting(ClockForTesting clock) { g_TestClock.store(clock); }

} // namespace cim::prov
