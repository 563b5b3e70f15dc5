#ifndef ENV_FUNCTIONLOGGER_H
#define ENV_FUNCTIONLOGGER_H

// Scope logger that nearly every function creates first: traces "<name> Entering" when built and
// "<name> Leaving" when destroyed, both at VERBOSE. Below VERBOSE it costs one atomic load each
// way: no lock, no formatting, no allocation for a string-literal name.
//
// Usage:   env::FunctionLogger fl("Repository::getInstance");
//          env::Trace::traceDebugFormat("%s: found %d objects", fl.name(), count);
//
// Threads: a scoped object of one thread.

#include "env/Trace.h"

#include <cstddef>
#include <string>

namespace env {

class FunctionLogger {
public:
    // A string literal (or other character array that outlives the logger) is kept by pointer.
    template <std::size_t N>
    explicit FunctionLogger(const char (&name)[N]) : m_Name(), m_NamePtr(name) { enter(); }
    // Any other name is copied.
    explicit FunctionLogger(const std::string& name) : m_Name(name), m_NamePtr(m_Name.c_str()) {
        enter();
    }
    ~FunctionLogger() {
        if (Trace::isEnabled(TRACE_VERBOSE))
            Trace::traceVerboseFormat("%s Leaving", m_NamePtr);
    }
    FunctionLogger(const FunctionLogger&) = delete;
    FunctionLogger& operator=(const FunctionLogger&) = delete;

    // The name, valid while the logger lives; the "%s" prefix of the caller's own traces.
    const char* name() const { return m_NamePtr; }

private:
    void enter() {
        if (Trace::isEnabled(TRACE_VERBOSE))
            Trace::traceVerboseFormat("%s Entering", m_NamePtr);
    }

    std::string m_Name;
    const char* m_NamePtr;
};

} // namespace env

#endif // ENV_FUNCTIONLOGGER_H
