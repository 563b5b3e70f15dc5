#include "cim/prov/IndicationQueue.h"

#include "cim/adap/CimomFacade.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/Thread.h"
#include "env/Trace.h"

#include <ctime>
#include <deque>
#include <memory>
#include <utility>

namespace cim::prov {

namespace {

struct Item {
    cim::adap::CimObjectPath path;
    cim::adap::CimInstance indication;
};

// The queue's state; made on first use and never destroyed, so that a delivery thread still in an
// up-call at unload (or at process exit) finds it.
struct QueueState {
    env::Mutex mutex{env::LockRank::INDICATION_QUEUE};
    env::Semaphore changed;                         // items queued, delivered, or a stop
    std::deque<Item> items QVK_GUARDED_BY(mutex);
    bool delivering QVK_GUARDED_BY(mutex) = false;  // the thread is inside an up-call
    // Each thread serves one generation; a stop starts the next, so a thread left in an up-call
    // ends when it returns instead of serving a later start.
    unsigned generation QVK_GUARDED_BY(mutex) = 0;
    bool running QVK_GUARDED_BY(mutex) = false;     // a thread serves `generation`
    std::unique_ptr<env::Thread> thread QVK_GUARDED_BY(mutex);
};

QueueState& state() {
    static QueueState* const instance = new QueueState();
    return *instance;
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
            while (q.generation == generation && q.items.empty())
                q.changed.wait(&lock);
            if (q.generation != generation)
                return;
            item = std::move(q.items.front());
            q.items.pop_front();
            q.delivering = true;
        }
        // The thread's top: whatever a delivery throws is traced and the next one goes on.
        try {
            deliverOne(item);
        } catch (std::exception& e) {
            env::Trace::traceErrorFormat("%s: delivery failed: %s", "IndicationQueue::deliver", e.what());
        } catch (...) {
            env::Trace::traceErrorFormat("%s: delivery failed", "IndicationQueue::deliver");
        }
        env::Lock lock(&q.mutex);
        if (q.generation != generation)
            return;
        q.delivering = false;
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
    env::Lock lock(&q.mutex);
    if (q.items.size() >= CAPACITY) {
        env::Trace::traceErrorFormat("%s: %u indications wait for delivery; the oldest is dropped",
                                     "IndicationQueue::push", static_cast<unsigned>(q.items.size()));
        q.items.pop_front();
    }
    q.items.push_back(Item{path, indication});
    if (!q.running) {
        q.running = true;
        unsigned const generation = q.generation;
        // The thread object of an earlier generation is let go: that thread ended or ends by itself.
        q.thread = std::make_unique<env::Thread>("IndicationDelivery", [generation]() { serve(generation); });
    }
    q.changed.notifyAll();
}

bool IndicationQueue::stop(int seconds) {
    QueueState& q = state();
    std::unique_ptr<env::Thread> thread;
    bool ended = true;
    {
        env::Lock lock(&q.mutex);
        if (!q.running)
            return true;
        waitUntil(q, lock, seconds, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
            return q.items.empty() && !q.delivering;
        });
        if (!q.items.empty())
            env::Trace::traceErrorFormat("%s: %u undelivered indications discarded at unload",
                                         "IndicationQueue::stop", static_cast<unsigned>(q.items.size()));
        q.items.clear();
        ended = !q.delivering;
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

std::size_t IndicationQueue::pendingForTesting() {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return q.items.size();
}

bool IndicationQueue::waitIdleForTesting(int seconds) {
    QueueState& q = state();
    env::Lock lock(&q.mutex);
    return waitUntil(q, lock, seconds, [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
        return q.items.empty() && !q.delivering;
    });
}

} // namespace cim::prov
