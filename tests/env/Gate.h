#ifndef TESTS_ENV_GATE_H
#define TESTS_ENV_GATE_H

// A place in code under test where a thread can be held until the test lets it go: the test arms
// the gate, the thread passing it then waits there (once), the test sees it waiting and opens the
// gate. An unarmed gate lets every thread through.
//
// Threads: safe for concurrent use; plain standard locks, so that it ranks with nothing of the
// system's.

#include <condition_variable>
#include <mutex>

namespace envtest {

class Gate {
public:
    void arm() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Armed = true;
    }
    // On the thread under test: waits while the gate is armed.
    void pass() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Armed)
            return;
        m_Waiting = true;
        m_Changed.wait(lock, [&] { return !m_Armed; });
        m_Waiting = false;
    }
    // Whether a thread waits at the gate now.
    bool waiting() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Waiting;
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Armed = false;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Armed = false;
    bool m_Waiting = false;
};

} // namespace envtest

#endif // TESTS_ENV_GATE_H
