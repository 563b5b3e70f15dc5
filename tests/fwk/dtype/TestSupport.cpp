#include "TestSupport.h"

#include "env/System.h"
#include "env/TraceImpl.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace dtypetest {

namespace {

void discardSystemLog(int, std::string const&, std::string const&) {}

struct TraceSandbox {
    std::string dir;
    std::string file;

    TraceSandbox() {
        char const* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qvk-dtype-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        dir = pattern;
        file = dir + "/trace.txt";
        env::System::setLocationFileForTesting(dir + "/QVK_CONF");
        env::System::setEventLogSinkForTesting(&discardSystemLog);
        env::TraceImpl::setDefaultLogFileForTesting(file);
        env::TraceImpl::resetLogFileForTesting();
        // Fix the log path now: its first determination traces a line of its own.
        (void)env::TraceImpl::getLogFile();
    }
    ~TraceSandbox() {
        ::unlink(file.c_str());
        ::rmdir(dir.c_str());
    }
};

TraceSandbox& sandbox() {
    static TraceSandbox instance;
    return instance;
}

// Set up before any test runs (and before anything traces).
struct Init {
    Init() { sandbox(); }
} const init;

} // namespace

std::string traceFile() { return sandbox().file; }

TraceCapture::TraceCapture(env::TraceLevel level) {
    env::Trace::setLevel(level, env::DEVICE_ALL);
    clear();
}

TraceCapture::~TraceCapture() { env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL); }

void TraceCapture::clear() const { std::ofstream(traceFile(), std::ios::trunc); }

std::vector<std::string> TraceCapture::lines() const {
    std::vector<std::string> result;
    std::ifstream in(traceFile());
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

int TraceCapture::count(std::string const& text) const {
    int n = 0;
    for (std::string const& line : lines())
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

int TraceCapture::count(std::string const& levelLabel, std::string const& text) const {
    int n = 0;
    for (std::string const& line : lines())
        n += line.find("[" + levelLabel + "]") != std::string::npos && line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace dtypetest

// The repository's restore factory, which every program linking the repository defines: these
// programs restore no objects, so the factory knows no type.
fwk::dtype::RepositoryObject* fwk::dvapi::DeviceAdapterIntf::getObjectInstance(std::string) {
    return nullptr;
}
