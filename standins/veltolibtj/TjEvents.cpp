// Events of the integrated-RAID library stand-in: the library's clock, each controller's log, and
// a notifier thread that hands new events to the callbacks registered for them, one record at a
// time and with no lock held, as the library's own thread would, and that moves the work running
// on the clock on as the clock goes (the controller works whether or not anyone asks it). The
// thread starts with the first event to deliver or the first timed work and ends at ExitLib
// (stopEvents).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <thread>

#include "env/AsyncSignals.h"
#include "standins/veltolibtj/TjModel.h"

namespace tj {
namespace {

constexpr int64_t CLOCK_RUNS = -1;
int64_t g_heldClock = CLOCK_RUNS;  // guarded by modelMutex()
// Events a controller's log holds; the oldest go first, as on a card whose log is full.
constexpr size_t LOG_CAPACITY = 512;

struct Registration {
    VK_AEN_CALLBACK callback;
    std::vector<_VK_REG_AEN_INFO_T> entries;
};

struct Delivery {
    uint32_t registrationId;
    _VK_EVENT_DETAIL_T record;
};

class Notifier {
public:
    Notifier() = default;
    Notifier(Notifier const&) = delete;
    Notifier& operator=(Notifier const&) = delete;

    uint32_t add(VK_AEN_CALLBACK callback, std::vector<_VK_REG_AEN_INFO_T> const& entries) {
        std::lock_guard<std::mutex> lock(m_mutex);
        uint32_t const id = m_nextId++;
        m_registrations[id] = Registration{callback, entries};
        return id;
    }

    bool remove(uint32_t id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_registrations.erase(id) != 0;
    }

    void publish(uint32_t ctrlId, _QV_EVT_DETAIL const& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto const& [id, registration] : m_registrations)
            for (_VK_REG_AEN_INFO_T const& entry : registration.entries) {
                bool const passes = entry.ctrlId == ctrlId && event.seqNum >= entry.evtSeqNum &&
                                    qvEvtClass(event.classLocale) >= qvEvtClass(entry.classLocale) &&
                                    (qvEvtLocale(event.classLocale) & qvEvtLocale(entry.classLocale)) != 0;
                if (!passes)
                    continue;
                Delivery d{id, {}};
                d.record.ctrlId = ctrlId;
                d.record.regId = id;
                d.record.evtDetail = event;
                m_staged.push_back(d);
                break;
            }
    }

    // The events staged since go out, in their order (their state is kept), or never (it could
    // not be kept, and the controller never logged them).
    void releaseStaged() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_staged.empty())
            return;
        m_queue.insert(m_queue.end(), m_staged.begin(), m_staged.end());
        m_staged.clear();
        startLocked();
        m_wake.notify_all();
    }
    void dropStaged() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_staged.clear();
    }

    // While held, new events wait in the queue, in their order, for the release.
    void holdDeliveries(bool held) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = held;
        m_wake.notify_all();
    }

    void timedWorkStarted() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_timedStarts;
        if (!m_ticking) {
            m_ticking = true;
            m_nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMED_WORK_TICK_MS);
        }
        startLocked();
        m_wake.notify_all();
    }

    void stop() {
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_registrations.clear();
            m_queue.clear();
            m_staged.clear();
            m_ticking = false;
            m_stop = true;
            m_wake.notify_all();
            ending = std::move(m_thread);
        }
        if (ending.joinable())
            ending.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }

private:
    // Caller holds m_mutex. The thread starts with the process's asynchronous signals blocked, as
    // a real library's do: a server's handler never runs on it.
    void startLocked() {
        if (!m_thread.joinable()) {
            const env::AsyncSignalsBlocked blocked;
            m_thread = std::thread([this] { run(); });
        }
    }

    // Moves the timed work on once, without the notifier's lock (the model's comes first); the
    // ticking stops when none runs and none started meanwhile. Caller holds `lock`.
    void tick(std::unique_lock<std::mutex>& lock) {
        uint64_t const starts = m_timedStarts;
        lock.unlock();
        bool running = true;
        try {
            running = advanceTimedWork();
        } catch (...) {
            // A failed move (no memory) is tried again at the next tick.
        }
        lock.lock();
        m_nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMED_WORK_TICK_MS);
        if (!running && starts == m_timedStarts)
            m_ticking = false;
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            auto const wanted = [this] { return m_stop || (!m_queue.empty() && !m_held); };
            if (m_ticking)
                m_wake.wait_until(lock, m_nextTick, wanted);
            else
                m_wake.wait(lock, wanted);
            if (m_stop)
                return;
            if (m_ticking && std::chrono::steady_clock::now() >= m_nextTick) {
                tick(lock);
                continue;
            }
            if (m_queue.empty() || m_held)
                continue;
            Delivery d = m_queue.front();
            m_queue.pop_front();
            auto const found = m_registrations.find(d.registrationId);
            if (found == m_registrations.end())
                continue;  // cancelled meanwhile
            VK_AEN_CALLBACK const callback = found->second.callback;
            lock.unlock();
            if (callback != nullptr)
                callback(&d.record);
            lock.lock();
        }
    }

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_wake;
    std::map<uint32_t, Registration> m_registrations;
    std::deque<Delivery> m_queue;
    std::deque<Delivery> m_staged;  // logged by the command under way, until its state is kept
    uint32_t m_nextId = 1;
    bool m_stop = false;
    bool m_held = false;                               // deliveries wait (holdDeliveries)
    bool m_ticking = false;                            // timed work may run
    uint64_t m_timedStarts = 0;                        // timedWorkStarted calls so far
    std::chrono::steady_clock::time_point m_nextTick;  // while ticking: when to move it on
    std::thread m_thread;
};

// Made once and never destroyed: ExitLib ends its thread; in a process that ends without ExitLib
// the thread runs on until the end, and the process's end joins nothing.
Notifier& notifier() {
    static Notifier& n = *new Notifier();
    return n;
}

}  // namespace

uint32_t clockNow() {
    if (g_heldClock != CLOCK_RUNS)
        return static_cast<uint32_t>(g_heldClock);
    // As the provider reads an integrated-RAID controller's time: from 2000-01-01 by local time,
    // the C library deciding on daylight saving time then.
    std::tm start{};
    start.tm_year = 100;
    start.tm_mday = 1;
    start.tm_isdst = -1;
    return static_cast<uint32_t>(std::time(nullptr) - std::mktime(&start));
}

void holdClock(uint32_t seconds) { g_heldClock = seconds; }

void runClock() { g_heldClock = CLOCK_RUNS; }

uint32_t registerEvents(VK_AEN_CALLBACK callback, std::vector<_VK_REG_AEN_INFO_T> const& entries) {
    return notifier().add(callback, entries);
}

bool cancelEvents(uint32_t registrationId) { return notifier().remove(registrationId); }

void logEvent(uint32_t ctrlId, Model& m, uint32_t code, uint16_t locale, int8_t eventClass, uint8_t argType,
              uint8_t const* args, size_t argSize, std::string const& text) {
    logEventAt(clockNow(), ctrlId, m, code, locale, eventClass, argType, args, argSize, text);
}

void logEventAt(uint32_t at, uint32_t ctrlId, Model& m, uint32_t code, uint16_t locale, int8_t eventClass,
                uint8_t argType, uint8_t const* args, size_t argSize, std::string const& text) {
    _QV_EVT_DETAIL e;
    std::memset(&e, 0, sizeof e);
    e.seqNum = m.nextEventSeq++;
    e.timeStamp = at;
    e.code = code;
    e.classLocale = qvEvtClassLocale(eventClass, locale);
    e.argType = argType;
    if (args != nullptr)
        std::memcpy(e.args, args, std::min(argSize, sizeof e.args));
    std::strncpy(e.description, text.c_str(), sizeof e.description - 1);
    if (m.events.size() >= LOG_CAPACITY)
        m.events.erase(m.events.begin());
    m.events.push_back(e);
    notifier().publish(ctrlId, e);
}

void eventsKept() { notifier().releaseStaged(); }

void eventsLost() { notifier().dropStaged(); }

void timedWorkStarted() { notifier().timedWorkStarted(); }

void holdDeliveries(bool held) { notifier().holdDeliveries(held); }

void stopEvents() { notifier().stop(); }

}  // namespace tj
