// env::Thread over Boost.Thread.

#include "env/Thread.h"

#include "env/ThreadGuard.h"
#include "env/Trace.h"

#include <boost/thread/thread.hpp>

namespace env {

struct Thread::Impl {
    boost::thread thread;
    // The thread's id from its start: a joined or detached boost::thread reports "no thread",
    // which would make two finished threads of the same name compare equal.
    boost::thread::id id;
};

Thread::Thread(const std::string& name, const Function& function) : m_Name(name) {
    Trace::traceVerboseFormat("%s Entering", "env::Thread(Function0)");
    m_Impl.reset(new Impl{boost::thread([name, function] { runThreadGuarded(name, function); }), {}});
    m_Impl->id = m_Impl->thread.get_id();
    Trace::traceVerboseFormat("%s Leaving", "env::Thread(Function0)");
}

Thread::Thread(const std::string& name, void (*function)()) : m_Name(name) {
    Trace::traceVerboseFormat("%s Entering", "env::Thread()");
    m_Impl.reset(new Impl{boost::thread([name, function] { runThreadGuarded(name, function); }), {}});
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
    if (m_Impl->thread.joinable() && m_Impl->thread.get_id() != boost::this_thread::get_id())
        m_Impl->thread.join();
}

void Thread::yield() { boost::this_thread::yield(); }

bool Thread::operator==(const Thread& other) const {
    return m_Impl->id == other.m_Impl->id && m_Name == other.m_Name;
}

} // namespace env
