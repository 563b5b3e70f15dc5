// Events of the integrated-RAID library stand-in: each controller's log, and a notifier thread
// that hands new events to the callbacks registered for them, one record at a time and with no
// lock held, as the library's own thread would. The thread starts with the first event to deliver
// and ends at ExitLib (stopEvents).
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <thread>

#include "standins/veltolibtj/TjModel.h"

namespace tj {
namespace {

// Seconds from the Unix epoch to 2000-01-01 00:00:00, where firmware time starts.
constexpr std::time_t FIRMWARE_EPOCH = 946684800;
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
    // The thread has ended with ExitLib before the library is unloaded; should it still run (a
    // process that ends without ExitLib), it is ended here.
    ~Notifier() { stop(); }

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
                m_queue.push_back(d);
                break;
            }
        if (m_queue.empty())
            return;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void stop() {
        std::thread ending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_registrations.clear();
            m_queue.clear();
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
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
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
    uint32_t m_nextId = 1;
    bool m_stop = false;
    std::thread m_thread;
};

Notifier& notifier() {
    static Notifier n;
    return n;
}

}  // namespace

uint32_t registerEvents(VK_AEN_CALLBACK callback, std::vector<_VK_REG_AEN_INFO_T> const& entries) {
    return notifier().add(callback, entries);
}

bool cancelEvents(uint32_t registrationId) { return notifier().remove(registrationId); }

void logEvent(uint32_t ctrlId, Model& m, uint32_t code, uint16_t locale, int8_t eventClass, uint8_t argType,
              uint8_t const* args, size_t argSize, std::string const& text) {
    _QV_EVT_DETAIL e;
    std::memset(&e, 0, sizeof e);
    e.seqNum = m.nextEventSeq++;
    e.timeStamp = static_cast<uint32_t>(std::time(nullptr) - FIRMWARE_EPOCH);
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

void stopEvents() { notifier().stop(); }

}  // namespace tj
