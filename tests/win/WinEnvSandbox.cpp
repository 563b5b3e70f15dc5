// The Windows form of the platform tests' sandbox (tests/env/EnvSandbox.h): a fresh directory
// under the wine prefix's temporary folder, made the current directory (where the Windows build
// looks for morvath.conf first), the trace log inside it, the event log recorded by the stand-in.
// The directory is removed at exit.

#include "tests/env/EnvSandbox.h"

#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "standins/win/eventlog/EventLogRecorder.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace envtest {

namespace {

struct WinSandbox {
    std::string dir;
    standins::win::EventLogRecorder events;
    WinSandbox() {
        char temp[MAX_PATH];
        const DWORD length = ::GetTempPathA(sizeof temp, temp);
        if (length == 0 || length >= sizeof temp)
            throw std::runtime_error("no temporary folder for the test sandbox");
        for (unsigned attempt = 0; dir.empty(); ++attempt) {
            char name[MAX_PATH + 64];
            std::snprintf(name, sizeof name, "%sqvk-env-%lu-%u", temp,
                          static_cast<unsigned long>(::GetCurrentProcessId()), attempt);
            if (::CreateDirectoryA(name, nullptr))
                dir = name;
            else if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
                throw std::runtime_error("cannot create the test sandbox directory");
        }
        ::SetCurrentDirectoryA(dir.c_str());
        env::TraceImpl::setDefaultLogFileForTesting(dir + "\\VeltoTraceLog.txt");
    }
    ~WinSandbox() {
        char temp[MAX_PATH];
        if (::GetTempPathA(sizeof temp, temp) != 0)
            ::SetCurrentDirectoryA(temp);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Built before main, so no test can reach another directory first.
WinSandbox g_WinSandbox;

void resetWinPlatform() {
    env::System::resetForTesting();
    env::Trace::resetForTesting();
    env::TraceImpl::resetLogFileForTesting();
    ::SetCurrentDirectoryA(g_WinSandbox.dir.c_str());
    clearEventLog();
}

} // namespace

const std::string& sandboxDir() { return g_WinSandbox.dir; }

std::string logFile() { return g_WinSandbox.dir + "\\VeltoTraceLog.txt"; }


void resetAll() {
    ::SetCurrentDirectoryA(g_WinSandbox.dir.c_str());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(g_WinSandbox.dir, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    resetWinPlatform();
}

void startWithConfig(const std::string& morvathText) {
    resetWinPlatform();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(g_WinSandbox.dir, ignored))
        if (entry.path().filename().string().rfind("VeltoTraceLog.txt", 0) == 0)
            std::filesystem::remove(entry.path(), ignored);
    writeFile(g_WinSandbox.dir + "\\morvath.conf", morvathText);
    env::System::startup();
}

void useDataDir(const std::string& dataDir) { startWithConfig("DATA_DIR=" + dataDir + "\n"); }

std::vector<std::pair<int, std::string>> eventLogEntries() {
    std::vector<std::pair<int, std::string>> entries;
    for (const auto& entry : g_WinSandbox.events.entries())
        entries.emplace_back(static_cast<int>(entry.type),
                             entry.strings.empty() ? std::string() : entry.strings[0]);
    return entries;
}

void clearEventLog() { g_WinSandbox.events.clear(); }

} // namespace envtest
