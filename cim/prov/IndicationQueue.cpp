#include "cim/prov/IndicationQueue.h"

#include "cim/adap/CimText.h"
#include "cim/adap/CimomFacade.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/Thread.h"
#include "env/Trace.h"

#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <utility>

namespace cim::prov {

namespace {

using Clock = std::chrono::steady_clock;

struct Item {
    cim::adap::CimObjectPath path;
    cim::adap::CimInstance indication;
    std::uint64_t sequence = 0;  // order of queuing, over every class
    Clock::time_point queuedAt;
};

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
    Clock::time_point lastDropTrace QVK_GUARDED_BY(mutex);
    bool delivering QVK_GUARDED_BY(mutex) = false;  // the thread is inside an up-call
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

// Traces the drops not yet reported once a second has passed since the last report (or `now`
// regardless, at a stop).
void traceDrops(QueueState& q, bool now) QVK_REQUIRES(q.mutex) {
    Clock::time_point const at = Clock::now();
    if (q.untracedDrops == 0 || (!now && at - q.lastDropTrace < std::chrono::seconds(1)))
        return;
    env::Trace::traceErrorFormat("%s: %u indications wait for delivery; %llu of the oldest of their classes "
                                 "dropped since the last report (%llu in all)",
                                 "IndicationQueue::push", static_cast<unsigned>(q.waiting),
                                 static_cast<unsigned long long>(q.untracedDrops),
                                 static_cast<unsigned long long>(q.counts.dropped));
    q.untracedDrops = 0;
    q.lastDropTrace = at;
}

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
        std::uint64_t const waited = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - item.queuedAt).count());
        env::Lock lock(&q.mutex);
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

// Waits on `q.changed` until `done` or `seconds` have passed; true when done.
template <typename Done>
bool waitUntil(QueueState& q, env::Lock& lock, int seconds, Done done) {
    time_t const deadline = ::time(nullptr) + seconds;
    while (!done()) {
        time_t const now = ::time(nullptr);
        if (now >= deadline)
            return false;
        q.changed.timed_wait(&lock, 1);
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
    if (own.size() >= CAPACITY_PER_CLASS) {
        own.pop_front();
        --q.waiting;
        ++q.counts.dropped;
        ++q.untracedDrops;
        traceDrops(q, false);
    }
    own.push_back(Item{path, indication, q.nextSequence++, Clock::now()});
    ++q.waiting;
    ++q.counts.queued;
    if (!q.running) {
        q.running = true;
        unsigned const generation = q.generation;
        // The thread object of an earlier generation is let go: that thread ended or ends by itself.
        q.thread = std::make_unique<env::Thread>("IndicationDelivery", [generation]() { serve(generation); });
    }
    q.changed.notifyAll();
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

bool IndicationQueue::stop(int seconds) {
    QueueState& q = state();
    std::unique_ptr<env::Thread> thread;
    // Freed after the queue's mutex is released: thousands of them take a while.
    std::map<std::string, std::deque<Item>> discarded;
    bool ended = true;
    {
        env::Lock lock(&q.mutex);
        if (!q.running)
            return true;
        waitUntil(q, lock, seconds, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
            return q.waiting == 0 && !q.delivering;
        });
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
    return waitUntil(q, lock, seconds, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
        return q.waiting == 0 && !q.delivering;
    });
}

} // namespace cim::prov
