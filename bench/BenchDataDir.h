#ifndef BENCH_BENCHDATADIR_H
#define BENCH_BENCHDATADIR_H

// The platform of a benchmark program started once in a temporary data directory of its own
// (location file, morvath.conf and trace log inside it), never /etc/qvk or /opt/qvk.
//
// Threads: call from the benchmark's thread before others start.

#include "env/System.h"
#include "env/TraceImpl.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchsupport {

// The data directory, made from `pattern` (a mkdtemp template) and the platform started on the
// first call; later calls return the same directory.
inline std::string const& dataDirectory(char const* pattern) {
    static std::string const directory = [pattern] {
        std::string templ = pattern;
        std::string dir = ::mkdtemp(&templ[0]);
        std::ofstream(dir + "/QVK_CONF") << dir << "\n";
        std::ofstream(dir + "/morvath.conf") << "DATA_DIR=" << dir << "\n";
        env::TraceImpl::setDefaultLogFileForTesting(dir + "/trace.log");
        env::System::setLocationFileForTesting(dir + "/QVK_CONF");
        env::System::startup();
        return dir;
    }();
    return directory;
}

} // namespace benchsupport

#endif // BENCH_BENCHDATADIR_H
