// Helpers of the cache update service's tests under wine: files in the test prefix's C:\vantrel,
// the stand-in storage library's controls, a status client on the loopback port, and running a
// program with its console output captured (standard input closed).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "standins/win/vexkit/VexkitStandin.h"

namespace tandertest {

// A Windows path for a path of the build machine (wine maps Z: to its root).
std::string windowsPathOf(char const* hostPath);

void writeFile(std::string const& path, std::string const& text);
// The file's bytes; empty when it does not exist.
std::string readFile(std::string const& path);
// A text file the service wrote in text mode, its CR LF line ends read as LF.
std::string readText(std::string const& path);
void removeFile(std::string const& path);
// Lines of a text (without their line feeds).
std::vector<std::string> linesOf(std::string const& text);
bool contains(std::string const& text, std::string const& part);

// C:\vantrel with its stand-in folders, emptied of what earlier tests left. Copies the stand-in
// library to C:\vantrel\vexkit.dll and the recorder over the prefix's powershell.exe.
void prepareVantrel();

// Where the service runs PowerShell from: %WINDIR%\system32\WindowsPowerShell\v1.0\powershell.exe
// with forward slashes (`forwardSlashes`) or as Windows writes it.
std::string powerShellProgram(bool forwardSlashes);

// The stand-in library's controls, from the copy the service loads.
struct Vexkit {
    Vexkit();
    VexkitStandinResetFn reset;
    VexkitStandinSetControllersFn setControllers;
    VexkitStandinFailCommandFn failCommand;
    VexkitStandinDeliverFn deliver;
    VexkitStandinCommandCountFn commandCount;
    VexkitStandinLastRegistrationFn lastRegistration;
};

// A delivered event record of controller `ctrlId` with `code` (delivery status 0).
_VK_EVENT_DETAIL_T eventRecord(uint32_t ctrlId, uint32_t code, uint32_t seq);

// One recorded PowerShell run.
struct RecordedRun {
    std::string commandLine;
    std::vector<std::string> args;
    bool ended = false;
    int exitCode = -1;
};
std::vector<RecordedRun> recordedRuns();

// Holds the end of the stand-in service's processes started while it lives (TanderSeams.h):
// once the service has stopped, its process waits at its end until release().
// Under wine the service manager's dispatcher thread runs the control handler, whose stop
// reports the service stopped; the main thread then returns from the dispatcher and ends the
// process, and the dispatcher's answer to the control is lost when the end comes first: the
// service manager fails a stop that was carried out (the removal then prints no stopping text).
// A test that checks the answer to a stop holds the end until it has it.
class ServiceEndHold {
public:
    ServiceEndHold();
    ~ServiceEndHold();  // releases
    ServiceEndHold(ServiceEndHold const&) = delete;
    ServiceEndHold& operator=(ServiceEndHold const&) = delete;
    void release();

private:
    HANDLE m_release;
};

// A client of the status channel on 127.0.0.1:65183.
class StatusClient {
public:
    StatusClient();
    ~StatusClient();
    StatusClient(StatusClient const&) = delete;
    StatusClient& operator=(StatusClient const&) = delete;

    // Connects, then makes sure the service has taken this client: sends probe texts through
    // the service until one arrives.
    bool connectAndSync();
    // The next status text without its NUL (probe texts skipped); empty when the connection
    // ended or nothing came within `timeoutMs`.
    std::string next(DWORD timeoutMs = 60000);
    // True when the service closed the connection (reads end).
    bool closedByPeer(DWORD timeoutMs = 60000);

private:
    SOCKET m_socket = INVALID_SOCKET;
    std::string m_pending;
};

// Runs `commandLine` with standard input closed; returns the exit code and fills `output` with
// what it wrote to standard output. A program that cannot be started returns 0xFFFFFFFF, and
// `output` says why ("CreateProcessW failed w/err 0x...").
DWORD runCaptured(std::wstring const& commandLine, std::string& output);

}  // namespace tandertest
