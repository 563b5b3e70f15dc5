#ifndef ENV_TRACEIMPLSTATE_H
#define ENV_TRACEIMPLSTATE_H

// What the platform's trace writer keeps between lines (env/linux/LinuxTraceImpl.cpp,
// env/win/WinTraceImpl.cpp): the log path once determined, and the default it starts from.
// Internal to env/. Threads: every member is guarded by `mutex`.

#include "env/LockRank.h"
#include "env/Mutex.h"
#include "env/TraceImpl.h"

#include <string>

namespace env {

struct TraceImplState {
    Mutex mutex{LockRank::TRACE_FILE};  // m_Mutex: first determination of the log path, switch readers
    std::string fileName;  // m_FileName: the log path once determined; guarded by mutex
    // TraceImpl::DEFAULT_LOG_FILE, or a test's path (setDefaultLogFileForTesting); guarded by mutex
    std::string defaultFile = TraceImpl::DEFAULT_LOG_FILE;
};

// The one state, made at first use and never destroyed (lines may be traced at exit).
TraceImplState& traceImplState();

} // namespace env

#endif // ENV_TRACEIMPLSTATE_H
