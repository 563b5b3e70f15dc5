#ifndef ENV_ASYNCSIGNALS_H
#define ENV_ASYNCSIGNALS_H

// Keeps the process's asynchronous signals off the threads the system starts. A CIM server runs
// its handlers (a stop signal's handler may start threads, which allocates) on whichever thread a
// signal sent to the process lands on; on a thread of ours that was inside malloc or held one of
// our locks, the handler would wait for it for ever. A new thread inherits its creator's signal
// mask, so the creator blocks them for the creation only and the server's threads keep them:
//
//     {
//         const env::AsyncSignalsBlocked blocked;
//         m_thread = std::thread(...);
//     }
//
// Blocked: every signal but the synchronous ones (a fault, a trap, an abort, a bad system call),
// which belong to the thread that caused them, and those the system never lets a thread block.
// A signal the process itself waits for (sigwait on a blocked signal) still reaches it.
//
// Header only and linking nothing, so that the card library and the stand-ins start their threads
// the same way. Windows has no such signals: there it does nothing.
//
// Threads: changes the calling thread's mask only, for the object's scope.

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>

#include <initializer_list>
#endif

namespace env {

class AsyncSignalsBlocked {
public:
#ifdef _WIN32
    AsyncSignalsBlocked() noexcept {}
#else
    AsyncSignalsBlocked() noexcept {
        sigset_t blocked;
        asyncSignals(&blocked);
        m_restore = ::pthread_sigmask(SIG_BLOCK, &blocked, &m_previous) == 0;
    }
    ~AsyncSignalsBlocked() {
        if (m_restore)
            ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

    // Fills `set` with the signals a thread of ours keeps blocked.
    static void asyncSignals(sigset_t* set) noexcept {
        ::sigfillset(set);
        for (int const synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
            ::sigdelset(set, synchronous);
    }
#endif
    AsyncSignalsBlocked(const AsyncSignalsBlocked&) = delete;
    AsyncSignalsBlocked& operator=(const AsyncSignalsBlocked&) = delete;

#ifndef _WIN32
private:
    sigset_t m_previous;
    bool m_restore = false;
#endif
};

} // namespace env

#endif // ENV_ASYNCSIGNALS_H
