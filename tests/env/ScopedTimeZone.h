#ifndef TESTS_ENV_SCOPEDTIMEZONE_H
#define TESTS_ENV_SCOPEDTIMEZONE_H

// Runs a block under a POSIX time zone rule (no zoneinfo files needed; "UTC-1" is one hour ahead
// of UTC) and restores the former one, or none, when it ends.
//
// Threads: the process's time zone; one scope at a time, on a test's own thread.

#include <cstdlib>
#include <ctime>
#include <string>

namespace envtest {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* rule) {
        const char* old = std::getenv("TZ");
        m_HadOld = old != nullptr;
        if (m_HadOld)
            m_Old = old;
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_HadOld)
            ::setenv("TZ", m_Old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_HadOld = false;
    std::string m_Old;
};

} // namespace envtest

#endif // TESTS_ENV_SCOPEDTIMEZONE_H
