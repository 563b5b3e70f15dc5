// The simulated card's event notifier thread, which also moves on what runs on the controllers'
// clocks, and its event test controls.
#include "standins/drovlib/SimEvents.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "env/AsyncSignals.h"
#include "standins/drovlib/SimCmdState.h"
#include "standins/drovlib/SimModel.h"

namespace drovsim {

namespace {

// Hands logged events to the library's routine on a thread of its own and, while an operation
// runs on a controller's clock, moves the operations on every TIMED_WORK_TICK_MS between them.
// Made once and never destroyed: its thread runs until the process ends (the library is never
// unloaded), and the process's end joins nothing.
class Notifier {
public:
    static Notifier& instance()
    {
        static Notifier& notifier = *new Notifier();
        return notifier;
    }

    void eventLogged()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pending;
        startLocked();
        m_wake.notify_all();
    }

    void timedWorkStarted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_timedStarts;
        if (!m_ticking) {
            m_ticking = true;
            m_nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMED_WORK_TICK_MS);
        }
        startLocked();
        m_wake.notify_all();
    }

    void setRoutine(DrovAenRoutine routine)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_routine = routine;
        if (std::this_thread::get_id() != m_runner) {
            m_idle.wait(lock, [this] { return !m_calling; });
        }
    }

    void waitNotified()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0 && !m_calling; });
    }

    uint32_t calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    Notifier() = default;

    // Caller holds m_mutex. The thread starts with the process's asynchronous signals blocked, as
    // the card library's threads do: a server's handler never runs on it.
    void startLocked()
    {
        if (!m_thread.joinable()) {
            const env::AsyncSignalsBlocked blocked;
            m_thread = std::thread([this] { run(); });
        }
    }

    // Moves the timed operations on once, without the notifier's lock (the model's comes first);
    // the ticking stops when none runs and none started meanwhile. Caller holds `lock`.
    void tick(std::unique_lock<std::mutex>& lock)
    {
        uint64_t const starts = m_timedStarts;
        lock.unlock();
        bool running = true;
        try {
            running = advanceTimedOperations();
        } catch (...) {
        }
        lock.lock();
        m_nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMED_WORK_TICK_MS);
        if (!running && starts == m_timedStarts) {
            m_ticking = false;
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_runner = std::this_thread::get_id();
        for (;;) {
            auto const wanted = [this] { return m_pending != 0; };
            if (m_ticking) {
                m_wake.wait_until(lock, m_nextTick, wanted);
            } else {
                m_wake.wait(lock, wanted);
            }
            if (m_ticking && std::chrono::steady_clock::now() >= m_nextTick) {
                tick(lock);
                continue;
            }
            if (m_pending == 0) {
                continue;
            }
            --m_pending;
            DrovAenRoutine routine = m_routine;
            if (routine != nullptr) {
                m_calling = true;
                ++m_calls;
                lock.unlock();
                try {
                    routine();
                } catch (...) {
                }
                lock.lock();
                m_calling = false;
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;  // guards every field below
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::thread m_thread;
    std::thread::id m_runner;
    DrovAenRoutine m_routine = nullptr;
    uint32_t m_pending = 0;
    uint32_t m_calls = 0;
    bool m_calling = false;
    bool m_ticking = false;                            // a timed operation may run
    uint64_t m_timedStarts = 0;                        // timedWorkStarted calls so far
    std::chrono::steady_clock::time_point m_nextTick;  // while ticking: when to move them on
};

}  // namespace

uint32_t logEvent(Controller& c, uint16_t code, uint16_t locale, int8_t eventClass, const std::string& text) {
    Event e;
    e.seqNum = c.nextEventSeq++;
    e.timeStamp = firmwareTimeOf(c);
    e.code = code;
    e.locale = locale;
    e.eventClass = eventClass;
    e.description = text;
    c.events.push_back(e);
    if (c.events.size() > EVENT_LOG_CAPACITY) c.events.pop_front();
    Notifier::instance().eventLogged();
    return e.seqNum;
}

void timedWorkStarted() { Notifier::instance().timedWorkStarted(); }

void setAenRoutine(DrovAenRoutine routine) { Notifier::instance().setRoutine(routine); }

}  // namespace drovsim

extern "C" {

uint32_t DrovSimLogEvent(uint32_t ctrlId, uint16_t code, uint16_t locale, int8_t eventClass, const char* text)
{
    drovsim::Model& model = drovsim::Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    drovsim::Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) {
        return 0;
    }
    uint32_t const seqNum = drovsim::logEvent(*c, code, locale, eventClass, text != nullptr ? text : "");
    return model.saveState(std::move(lock)) ? seqNum : 0;
}

int DrovSimSetNextEventSeq(uint32_t ctrlId, uint32_t seqNum)
{
    drovsim::Model& model = drovsim::Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    drovsim::Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) {
        return -1;
    }
    c->nextEventSeq = seqNum;
    return model.saveState(std::move(lock)) ? 0 : -1;
}

int DrovSimSetBootEventSeq(uint32_t ctrlId, uint32_t seqNum)
{
    drovsim::Model& model = drovsim::Model::instance();
    std::unique_lock<std::mutex> lock(model.mutex());
    drovsim::Controller* c = model.settledController(lock, ctrlId);
    if (c == nullptr) {
        return -1;
    }
    drovsim::cmdState(*c).bootEventSeq = seqNum;
    return model.saveState(std::move(lock)) ? 0 : -1;
}

void DrovSimWaitEventsNotified(void) { drovsim::Notifier::instance().waitNotified(); }

uint32_t DrovSimAenCalls(void) { return drovsim::Notifier::instance().calls(); }
}
