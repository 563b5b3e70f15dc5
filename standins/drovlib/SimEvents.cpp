// The simulated card's event notifier thread and its event test controls.
#include "standins/drovlib/SimEvents.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "standins/drovlib/SimCmdState.h"
#include "standins/drovlib/SimModel.h"

namespace drovsim {

namespace {

// Hands logged events to the library's routine on a thread of its own.
class Notifier {
public:
    static Notifier& instance()
    {
        static Notifier notifier;
        return notifier;
    }

    ~Notifier()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void eventLogged()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_pending;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
        }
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

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_runner = std::this_thread::get_id();
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_pending != 0; });
            if (m_stop) {
                return;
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
    bool m_stop = false;
};

void notifyLogged() { Notifier::instance().eventLogged(); }

// The model's logEvent hook: set before any request or test control can log an event.
struct HookInstaller {
    HookInstaller() { Model::instance().eventLogged = &notifyLogged; }
};
const HookInstaller HOOK_INSTALLER;

}  // namespace

void eventLogged() { notifyLogged(); }

void setAenRoutine(DrovAenRoutine routine) { Notifier::instance().setRoutine(routine); }

}  // namespace drovsim

extern "C" {

uint32_t DrovSimLogEvent(uint32_t ctrlId, uint16_t code, uint16_t locale, int8_t eventClass, const char* text)
{
    drovsim::Model& model = drovsim::Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    drovsim::Controller* c = model.controller(ctrlId);
    if (c == nullptr) {
        return 0;
    }
    return drovsim::logEvent(*c, code, locale, eventClass, text != nullptr ? text : "");
}

int DrovSimSetNextEventSeq(uint32_t ctrlId, uint32_t seqNum)
{
    drovsim::Model& model = drovsim::Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    drovsim::Controller* c = model.controller(ctrlId);
    if (c == nullptr) {
        return -1;
    }
    c->nextEventSeq = seqNum;
    return 0;
}

int DrovSimSetBootEventSeq(uint32_t ctrlId, uint32_t seqNum)
{
    drovsim::Model& model = drovsim::Model::instance();
    std::lock_guard<std::mutex> lock(model.mutex());
    drovsim::Controller* c = model.controller(ctrlId);
    if (c == nullptr) {
        return -1;
    }
    drovsim::cmdState(*c).bootEventSeq = seqNum;
    return 0;
}

void DrovSimWaitEventsNotified(void) { drovsim::Notifier::instance().waitNotified(); }

uint32_t DrovSimAenCalls(void) { return drovsim::Notifier::instance().calls(); }
}
