#ifndef ENV_THREADGUARD_H
#define ENV_THREADGUARD_H

// For the platform sources of env::Thread only (env/linux, env/win): runs a thread's function as
// its last line of defence. An exception escaping a thread would end the whole process (and with
// it the management server that loaded us), so whatever the function lets through is traced at
// ERROR with the thread's name and dropped.
//
// Threads: called at the top of each thread of env::Thread.

#include "env/QelaException.h"
#include "env/Trace.h"

#include <exception>
#include <string>

namespace env {

template <typename F>
void runThreadGuarded(const std::string& name, const F& function) {
    try {
        function();
    } catch (const QelaException& e) {
        Trace::traceErrorFormat("%s: caught QelaException: %s", name.c_str(), e.toStr().c_str());
    } catch (const std::exception& e) {
        Trace::traceErrorFormat("%s: caught unexpected exception: %s", name.c_str(), e.what());
    } catch (...) {
        Trace::traceErrorFormat("%s: caught unexpected exception", name.c_str());
    }
}

} // namespace env

#endif // ENV_THREADGUARD_H
