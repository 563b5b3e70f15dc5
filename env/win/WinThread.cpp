// env::Thread over std::thread (the Windows build).

#include "env/Thread.h"

#include "env/ThreadGuard.h"
#include "env/Trace.h"

#include <thread>

namespace env {

struct Thread::Impl {
    std::thread thread;
    // The thread's id from its start: a joined or detached std::thread reports "no thread", which
    // would make two finished threads of the same name compare equal.
    std::thread::id id;
};

Thread::Thread(const std::string& name, const Function& function) : m_Name(name) {
    Trace::traceVerboseFormat("%s Entering", "env::Thread(Function0)");
    m_Impl.reset(new Impl{std::thread([name, function] { runThreadGuarded(name, function); }), {}});
    m_Impl->id = m_Impl->thread.get_id();
    Trace::traceVerboseFormat("%s Leaving", "env::Thread(Function0)");
}

Thread::Thread(const std::string& name, void (*function)()) : m_Name(name) {
    Trace::traceVerboseFormat("%s Entering", "env::Thread()");
    m_Impl.reset(new Impl{std::thread([name, function] { runThreadGuarded(name, function); }), {}});
    m_Impl->id = m_Impl->thread.get_id();
    Trace::traceVerboseFormat("%s Leaving", "env::Thread()");
}

Thread::~Thread() {
    // A thread still running goes on, detached; it must not take the process down with it.
    if (m_Impl && m_Impl->thread.joinable())
        m_Impl->thread.detach();
}

void Thread::join() {
    // Joining oneself would deadlock; joining twice is a no-op.
    if (m_Impl->thread.joinable() && m_Impl->thread.get_id() != std::this_thread::get_id())
        m_Impl->thread.join();
}

void Thread::yield() { std::this_thread::yield(); }

bool Thread::operator==(const Thread& other) const {
    return m_Impl->id == other.m_Impl->id && m_Name == other.m_Name;
}

} // namespace env
