#ifndef TESTS_ENV_ENVSANDBOX_H
#define TESTS_ENV_ENVSANDBOX_H

// Test support: every test program that links the OBJECT library qvk_env_test_sandbox runs with the
// platform's fixed paths pointed at a fresh temporary directory of its own, set up before main:
// the trace log (instead of /opt/qvk/qela/logs), the location file (instead of /etc/qvk/QVK_CONF)
// and the system log (entries are captured in memory). The directory is removed at exit.
// The Windows trees implement the same interface in tests/win/WinEnvSandbox.cpp.

#include <string>
#include <utility>
#include <vector>

namespace envtest {

// The temporary directory of this process.
const std::string& sandboxDir();
// The trace log path used while sandboxed.
std::string logFile();

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
// Lines of the trace log (empty when it does not exist).
std::vector<std::string> logLines();
void removeLog();

// Fresh platform state: System, Trace and the determined log path reset; the sandbox directory
// emptied (log, location file, anything a test wrote there); captured system-log entries cleared.
void resetAll();
// Platform state reset as by resetAll and the logs removed (other files stay), then writes a
// location file and a morvath.conf holding `morvathText`, and runs
// System::startup(). The configuration directory is sandboxDir() + "/conf".
void startWithConfig(const std::string& morvathText);
// startWithConfig with "DATA_DIR=<dataDir>\n".
void useDataDir(const std::string& dataDir);

// True when `line` begins with a trace time stamp "MM/DD/YYYY hh:mm:ss".
bool hasTimeStamp(const std::string& line);

// System-log entries captured so far: {syslog priority, "<source> :: <message>"}.
std::vector<std::pair<int, std::string>> eventLogEntries();
void clearEventLog();

} // namespace envtest

#endif // TESTS_ENV_ENVSANDBOX_H
