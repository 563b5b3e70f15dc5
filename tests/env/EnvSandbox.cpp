#include "tests/env/EnvSandbox.h"

#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace envtest {

namespace {

std::mutex g_EventsMutex;
std::vector<std::pair<int, std::string>>& events() {
    static auto* list = new std::vector<std::pair<int, std::string>>();
    return *list;
}

void captureEvent(int priority, const std::string& /*identity*/, const std::string& text) {
    std::lock_guard<std::mutex> guard(g_EventsMutex);
    events().emplace_back(priority, text);
}

struct Sandbox {
    std::string dir;
    Sandbox() {
        char pattern[] = "/tmp/qvk-env-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot create the test sandbox directory");
        dir = pattern;
        env::TraceImpl::setDefaultLogFileForTesting(dir + "/VeltoTraceLog.txt");
        env::System::setLocationFileForTesting(dir + "/QVK_CONF");
        env::System::setEventLogSinkForTesting(&captureEvent);
    }
    ~Sandbox() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Built before main, so no test can reach the host's paths first.
Sandbox g_Sandbox;

} // namespace

const std::string& sandboxDir() { return g_Sandbox.dir; }

std::string logFile() { return g_Sandbox.dir + "/VeltoTraceLog.txt"; }


namespace {

// Platform state back to a fresh process; the log and numbered logs removed, other files kept.
void resetPlatform() {
    env::System::resetForTesting();
    env::Trace::resetForTesting();
    env::TraceImpl::resetLogFileForTesting();
    std::error_code ignored;
    const std::string logName = "VeltoTraceLog.txt";
    for (const auto& entry : std::filesystem::directory_iterator(g_Sandbox.dir, ignored))
        if (entry.path().filename().string().compare(0, logName.size(), logName) == 0)
            std::filesystem::remove(entry.path(), ignored);
    std::filesystem::remove(g_Sandbox.dir + "/QVK_CONF", ignored);
    clearEventLog();
}

} // namespace

void resetAll() {
    // Every file a test left behind goes: logs, location file, data directories.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(g_Sandbox.dir, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    resetPlatform();
}

void startWithConfig(const std::string& morvathText) {
    resetPlatform();
    const std::string confDir = g_Sandbox.dir + "/conf";
    std::filesystem::create_directories(confDir);
    writeFile(g_Sandbox.dir + "/QVK_CONF", confDir + "\n");
    writeFile(confDir + "/morvath.conf", morvathText);
    env::System::startup();
}

void useDataDir(const std::string& dataDir) { startWithConfig("DATA_DIR=" + dataDir + "\n"); }

std::vector<std::pair<int, std::string>> eventLogEntries() {
    std::lock_guard<std::mutex> guard(g_EventsMutex);
    return events();
}

void clearEventLog() {
    std::lock_guard<std::mutex> guard(g_EventsMutex);
    events().clear();
}

} // namespace envtest
