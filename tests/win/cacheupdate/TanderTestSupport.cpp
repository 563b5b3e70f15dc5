#include "tests/win/cacheupdate/TanderTestSupport.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cacheupdate/ServerSocket.h"

namespace tandertest {

namespace {

char const PROBE_TEXT[] = "tandertest probe";

template <class Fn>
Fn vexkitControl(HMODULE library, char const* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

void copyOver(char const* hostPath, std::string const& target)
{
    std::string source = windowsPathOf(hostPath);
    CopyFileA(source.c_str(), target.c_str(), FALSE);
}

}  // namespace

std::string windowsPathOf(char const* hostPath)
{
    std::string path = std::string("Z:") + hostPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void writeFile(std::string const& path, std::string const& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string readFile(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string readText(std::string const& path)
{
    std::string bytes = readFile(path);
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text += bytes[i];
    return text;
}

void removeFile(std::string const& path)
{
    DeleteFileA(path.c_str());
}

std::vector<std::string> linesOf(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

void prepareVantrel()
{
    CreateDirectoryA("C:\\vantrel", nullptr);
    CreateDirectoryA("C:\\vantrel\\standin", nullptr);
    CreateDirectoryA("C:\\vantrel\\recorder", nullptr);
    for (char const* file :
         {"C:\\vantrel\\TanderConfigure.Config", "C:\\vantrel\\VantrelSSTraceLog.txt",
          "C:\\vantrel\\DetailedEvtLog.txt", "C:\\vantrel\\standin\\providers.txt",
          "C:\\vantrel\\standin\\eventlog.txt", "C:\\vantrel\\standin\\vexkit.txt",
          "C:\\vantrel\\recorder\\runs.txt",
          "C:\\vantrel\\recorder\\control.txt"})
        removeFile(file);
    RemoveDirectoryA("C:\\vantrel\\DetailedEvtLog.txt");  // a test's unwritable detail log
    copyOver(TANDER_VEXKIT_DLL, "C:\\vantrel\\vexkit.dll");
    copyOver(TANDER_RECORDER_EXE, powerShellProgram(false));
}

std::string powerShellProgram(bool forwardSlashes)
{
    char windir[MAX_PATH];
    GetEnvironmentVariableA("WINDIR", windir, MAX_PATH);
    std::string path = std::string(windir) + "\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
    if (forwardSlashes)
        for (char& c : path)
            if (c == '\\')
                c = '/';
    return path;
}

Vexkit::Vexkit()
{
    HMODULE library = LoadLibraryW(L"C:\\vantrel\\vexkit.dll");
    reset = vexkitControl<VexkitStandinResetFn>(library, "VexkitStandinReset");
    setControllers = vexkitControl<VexkitStandinSetControllersFn>(library, "VexkitStandinSetControllers");
    failCommand = vexkitControl<VexkitStandinFailCommandFn>(library, "VexkitStandinFailCommand");
    deliver = vexkitControl<VexkitStandinDeliverFn>(library, "VexkitStandinDeliver");
    commandCount = vexkitControl<VexkitStandinCommandCountFn>(library, "VexkitStandinCommandCount");
    lastRegistration = vexkitControl<VexkitStandinLastRegistrationFn>(library, "VexkitStandinLastRegistration");
}

_VK_EVENT_DETAIL_T eventRecord(uint32_t ctrlId, uint32_t code, uint32_t seq)
{
    _VK_EVENT_DETAIL_T event;
    std::memset(&event, 0, sizeof event);
    event.ctrlId = ctrlId;
    event.evtDetail.seqNum = seq;
    event.evtDetail.code = code;
    event.evtDetail.classLocale = qvEvtClassLocale(0, 1);
    std::snprintf(event.evtDetail.description, sizeof event.evtDetail.description, "event %u", code);
    return event;
}

std::vector<RecordedRun> recordedRuns()
{
    std::vector<RecordedRun> runs;
    for (std::string const& line : linesOf(readFile("C:\\vantrel\\recorder\\runs.txt"))) {
        if (line == "RUN") {
            runs.emplace_back();
        } else if (!runs.empty() && line.rfind("CMD ", 0) == 0) {
            runs.back().commandLine = line.substr(4);
        } else if (!runs.empty() && line.rfind("ARG ", 0) == 0) {
            runs.back().args.push_back(line.substr(line.find(' ', 4) + 1));
        } else if (!runs.empty() && line.rfind("END ", 0) == 0) {
            runs.back().ended = true;
            runs.back().exitCode = std::stoi(line.substr(4));
        }
    }
    return runs;
}

StatusClient::StatusClient()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

StatusClient::~StatusClient()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    WSACleanup();
}

bool StatusClient::connectAndSync()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(STATUS_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The listener starts on a thread of its own: try until it answers (bounded, never timed).
    for (int attempt = 0; attempt < 600 && m_socket == INVALID_SOCKET; ++attempt) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            m_socket = s;
            break;
        }
        closesocket(s);
        Sleep(50);
    }
    if (m_socket == INVALID_SOCKET)
        return false;
    // Accepting is the listener's business too: probe until the service sends to this client.
    for (int attempt = 0; attempt < 600; ++attempt) {
        SendStatusText(PROBE_TEXT);
        DWORD timeout = 100;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char const*>(&timeout), sizeof timeout);
        char buffer[256];
        int n = recv(m_socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_pending.append(buffer, static_cast<size_t>(n));
            return true;
        }
    }
    return false;
}

std::string StatusClient::next(DWORD timeoutMs)
{
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char const*>(&timeoutMs), sizeof timeoutMs);
    for (;;) {
        size_t end = m_pending.find('\0');
        if (end != std::string::npos) {
            std::string text = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (text == std::string(PROBE_TEXT) + "\n")
                continue;
            return text;
        }
        char buffer[512];
        int n = recv(m_socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::string();
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

bool StatusClient::closedByPeer(DWORD timeoutMs)
{
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char const*>(&timeoutMs), sizeof timeoutMs);
    char buffer[512];
    for (;;) {
        int n = recv(m_socket, buffer, sizeof buffer, 0);
        if (n == 0)
            return true;
        if (n < 0)
            return WSAGetLastError() != WSAETIMEDOUT;
    }
}

ServiceEndHold::ServiceEndHold() : m_release(CreateEventW(nullptr, TRUE, FALSE, L"TanderStandinEndRelease")) {}

ServiceEndHold::~ServiceEndHold()
{
    release();
    CloseHandle(m_release);
}

void ServiceEndHold::release() { SetEvent(m_release); }

DWORD runCaptured(std::wstring const& commandLine, std::string& output)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;  // closed
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    output.clear();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        // Told in the output, which the caller compares: a program that never ran is not one
        // that printed nothing.
        char reason[64];
        std::snprintf(reason, sizeof reason, "CreateProcessW failed w/err 0x%08lx\n", GetLastError());
        output = reason;
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return static_cast<DWORD>(-1);
    }
    CloseHandle(writeEnd);
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // The console's CR LF line ends become LF, so texts compare as the program wrote them.
    std::string plain;
    for (size_t i = 0; i < output.size(); ++i)
        if (!(output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n'))
            plain += output[i];
    output = plain;
    return exitCode;
}

}  // namespace tandertest
