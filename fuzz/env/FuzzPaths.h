#ifndef FUZZ_ENV_FUZZPATHS_H
#define FUZZ_ENV_FUZZPATHS_H

// Points the platform's fixed paths at a temporary directory, so that a trace written while
// fuzzing never reaches the host's log or system log.

#include "env/System.h"
#include "env/TraceImpl.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzenv {

inline void ignoreEvent(int, const std::string&, const std::string&) {}

// Removes the directory when the fuzzer ends.
struct PrivatePaths {
    std::string dir;
    PrivatePaths() {
        char pattern[] = "/tmp/qvk-env-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        dir = pattern;
        env::TraceImpl::setDefaultLogFileForTesting(dir + "/VeltoTraceLog.txt");
        env::System::setLocationFileForTesting(dir + "/QVK_CONF");
        env::System::setEventLogSinkForTesting(&ignoreEvent);
    }
    ~PrivatePaths() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

inline void usePrivatePaths() { static PrivatePaths paths; }

} // namespace fuzzenv

#endif // FUZZ_ENV_FUZZPATHS_H
