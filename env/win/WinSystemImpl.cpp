// Host-specific services of env::System for Windows: start-up with Windows Sockets, the
// configuration file (current directory or registry), storage-library DLLs, host names, the event
// log, the impersonation level, the logon check and the conversions whose rules are the Windows
// build's own. The time services are in WinTime.cpp.

#include "env/System.h"

#include "env/ConfigLine.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/Trace.h"

// Windows Sockets before <windows.h> (which the hooks header includes).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "env/win/WinSystemHooks.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace env {

namespace {

const char* const WIN_LOCAL_CONFIG = "./morvath.conf";
// Where the installation records its directory when the file is not in the current directory:
// the native view first, then the 32-bit programs' view of a 64-bit Windows.
const char* const WIN_REGISTRY_KEYS[] = {"SOFTWARE\\MORVATH\\QELA\\CurrentVersion",
                                         "SOFTWARE\\Wow6432Node\\MORVATH\\QELA\\CurrentVersion"};
const char* const WIN_REGISTRY_VALUE = "Root";
// Bytes of the value Root, its terminating zero included.
constexpr DWORD WIN_ROOT_VALUE_SIZE = 150;

// Static state of System. The configuration fields change only during startup; the mutex keeps
// concurrent readers well-defined. Nothing traces while holding it (the trace writer reads the
// data directory under the trace mutex).
struct WinSystemState {
    Mutex mutex{LockRank::SYSTEM};
    std::atomic<bool> started{false};
    bool socketsStarted = false;  // WSAStartup succeeded; written by startup/shutdown only
    std::string dataPath;         // m_DataPath
    std::string libPath;          // m_LibPath
    std::string vkCallInterval;   // m_VkCallInterval
    std::map<std::string, std::string> configProperties;  // configPropertiesMap
};

WinSystemState& winSystemState() {
    static WinSystemState* s = new WinSystemState();
    return *s;
}

std::atomic<const winhooks::EventLogApi*> g_WinEventLogApi{nullptr};
std::atomic<winhooks::LogonUserFunction> g_WinLogonUser{nullptr};

std::string winCopyField(std::string WinSystemState::*field) {
    WinSystemState& st = winSystemState();
    Lock lock(&st.mutex);
    return st.*field;
}

void winSetField(std::string WinSystemState::*field, const std::string& value) {
    WinSystemState& st = winSystemState();
    Lock lock(&st.mutex);
    st.*field = value;
}

// The keys of morvath.conf in the order a line is tested against them: the first key word the
// line holds anywhere decides, provided the line holds an "=" as well.
struct WinConfigKey {
    const char* word;
    std::string WinSystemState::*field;
    const char* message;
};
const WinConfigKey WIN_CONFIG_KEYS[] = {
    {"DATA_DIR", &WinSystemState::dataPath,
     "System::loadConfigurationData()::Data line improperly formatted: "},
    {"LIBRARY_DIR", &WinSystemState::libPath,
     "System::loadConfigurationData()::Library line improperly formatted: "},
    {"VK_CALL_INTERVAL", &WinSystemState::vkCallInterval,
     "System::loadConfigurationData()::VK_CALL_INTERVAL line improperly formatted: "},
};

// The keys of the properties file copied into the configuration properties, in the order a line
// is tested against them (a key word anywhere in the line).
const char* const WIN_PROPERTY_COPY_KEYS[] = {"LEVEL", "EVENTS", "AUTODISCOVER",
                                              "MAXSYSTEMSALLOWED"};

struct WinCodeText {
    int code;
    const char* text;
};

const char* winTextOf(const WinCodeText* rows, std::size_t count, int code, const char* other) {
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].code == code)
            return rows[i].text;
    return other;
}

const WinCodeText WIN_STARTUP_ERRORS[] = {
    {WSAEFAULT, "System::startup - WSADATA struct is not valid."},
    {WSAEINPROGRESS, "System::startup - blocking Windows Sockets operation is in progress."},
    {WSAEPROCLIM, "System::startup - Windows Sockets task limit has been reached."},
    {WSASYSNOTREADY, "System::startup - network subsystem not ready.  WSAStartup failed."},
    {WSAVERNOTSUPPORTED,
     "System::startup - Windows Sockets version requested is not supported."},
};
const WinCodeText WIN_CLEANUP_ERRORS[] = {
    {WSAEINPROGRESS, "System::shutdown - 1.1 Call in progress or service provider is busy."},
    {WSAENETDOWN, "System::shutdown - the network subsystem has failed during execution."},
    {WSANOTINITIALISED, "System::shutdown - Previous call(s) to WSAStartup failed."},
};
const WinCodeText WIN_HOST_NAME_ERRORS[] = {
    {WSAEFAULT, "The name parameter is not a valid"},
    {WSANOTINITIALISED, "A successful WSAStartup call must occur before using this function."},
    {WSAENETDOWN, "The network subsystem has failed."},
    {WSAEINPROGRESS, "A blocking Windows Sockets 1.1 call is in progress"},
};

template <std::size_t N>
const char* winTextOf(const WinCodeText (&rows)[N], int code, const char* other) {
    return winTextOf(rows, N, code, other);
}

void winTraceError(const std::string& message) { Trace::traceError(message, "", INTERNAL); }

// Starts Windows Sockets, 2.2 first; a version the system refuses is followed by the older ones
// in turn while the answer stays "version not supported". True when a start succeeded.
bool winStartSockets() {
    const WORD versions[] = {MAKEWORD(2, 2), MAKEWORD(2, 1), MAKEWORD(2, 0), MAKEWORD(1, 1),
                             MAKEWORD(1, 0)};
    WSADATA data;
    int rc = ::WSAStartup(versions[0], &data);
    if (rc == 0)
        return true;
    winTraceError("System::startup - WSAStartup call failed.");
    for (std::size_t next = 1;; ++next) {
        winTraceError(winTextOf(WIN_STARTUP_ERRORS, rc, "System::startup - unknown error."));
        if (rc != WSAVERNOTSUPPORTED || next == sizeof versions / sizeof versions[0])
            return false;
        rc = ::WSAStartup(versions[next], &data);
        if (rc == 0)
            return true;
    }
}

// The value Root of one of the installation keys; false when no key opens or the value is not a
// string that fits WIN_ROOT_VALUE_SIZE bytes with its terminating zero.
bool winReadRootValue(std::string& root) {
    HKEY key = nullptr;
    bool opened = false;
    for (const char* path : WIN_REGISTRY_KEYS) {
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            opened = true;
            break;
        }
    }
    if (!opened)
        return false;
    char buffer[WIN_ROOT_VALUE_SIZE];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG rc = ::RegQueryValueExA(key, WIN_REGISTRY_VALUE, nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return false;
    // A string stored without its terminating zero is terminated here when there is room.
    if (size == 0 || buffer[size - 1] != '\0') {
        if (size >= sizeof buffer)
            return false;
        buffer[size] = '\0';
    }
    root = buffer;
    return true;
}

} // namespace

namespace winhooks {
void setEventLogApiForTesting(const EventLogApi* api) { g_WinEventLogApi.store(api); }
void setLogonUserForTesting(LogonUserFunction function) { g_WinLogonUser.store(function); }
} // namespace winhooks

// ---------------------------------------------------------------- start-up and configuration

void System::startup() {
    WinSystemState& st = winSystemState();
    // Set before anything else: concurrent first calls start once, later ones return at once.
    if (st.started.exchange(true))
        return;
    st.socketsStarted = winStartSockets();
    try {
        loadConfigurationData();
        Trace::setTraceLevelFromFile();
        Trace::setDeviceEventsFromFile();
        loadConfigProperties();
        Trace::traceDebugFormat("Version: %s ", VERSION_STRING.c_str());
    } catch (...) {
        winTraceError("System::startup - error while loading configuration data");
    }
}

void System::shutdown() {
    WinSystemState& st = winSystemState();
    if (!st.started.load())
        return;
    int rc = 0;
    if (st.socketsStarted && ::WSACleanup() != 0)
        rc = ::WSAGetLastError();
    st.socketsStarted = false;
    st.started.store(false);
    if (rc != 0) {
        winTraceError("System::shutdown - WSAcleanup call failed.");
        winTraceError(winTextOf(WIN_CLEANUP_ERRORS, rc, "System::shutdown - unknown error."));
    }
}

std::string System::getConfigLocation() {
    FunctionLogger fl("getConfigLocation()");
    {
        std::ifstream local(WIN_LOCAL_CONFIG);
        if (local) {
            local.close();
            Trace::traceDebugFormat("morvath.conf FOUND in current directory");
            return WIN_LOCAL_CONFIG;
        }
    }
    std::string root;
    if (!winReadRootValue(root))
        return WIN_LOCAL_CONFIG;
    Trace::traceDebugFormat("morvath.conf FOUND from REG Entry");
    return root + "\\morvath.conf";
}

void System::loadConfigurationData() {
    try {
        const std::string path = getConfigLocation();
        // Text mode: a carriage return before the line feed is not part of the line.
        std::ifstream in(path);
        if (!in) {
            winTraceError("System::loadConfigurationData()::Failed to open configuration file: " +
                          path);
            return;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (config::isComment(line))
                continue;
            for (const WinConfigKey& key : WIN_CONFIG_KEYS) {
                if (line.find(key.word) == std::string::npos)
                    continue;
                const std::string::size_type eq = line.find('=');
                if (eq == std::string::npos)
                    break;  // a key line without "=" is not a setting
                const std::string value = line.substr(eq + 1);
                winSetField(key.field, value);
                if (value.empty())
                    winTraceError(key.message + line);
                break;
            }
        }
    } catch (...) {
        winTraceError("System::loadConfigurationData()::Unknown error");
    }
}

void System::loadConfigProperties() {
    try {
        const std::string path = getPropertiesFile();
        if (path.empty())
            return;
        std::ifstream in(path);
        if (!in)
            return;
        std::string line;
        while (std::getline(in, line)) {
            if (config::isComment(line))
                continue;
            for (const char* key : WIN_PROPERTY_COPY_KEYS) {
                if (line.find(key) == std::string::npos)
                    continue;
                const std::string::size_type eq = line.find('=');
                const std::string value = eq == std::string::npos ? line : line.substr(eq + 1);
                WinSystemState& st = winSystemState();
                Lock lock(&st.mutex);
                st.configProperties[key] = value;
                break;
            }
        }
    } catch (...) {
        // The properties copy is best effort: nothing of the system reads it.
    }
}

std::map<std::string, std::string> System::getConfigProperties() {
    WinSystemState& st = winSystemState();
    Lock lock(&st.mutex);
    return st.configProperties;
}

std::string System::getDataPath() { return winCopyField(&WinSystemState::dataPath); }
std::string System::getLibraryPath() { return winCopyField(&WinSystemState::libPath); }
std::string System::getVkCallInterval() { return winCopyField(&WinSystemState::vkCallInterval); }
// No MIB keys in the Windows configuration file.
std::string System::getQvMibPath() { return std::string(); }
std::string System::getIrMibPath() { return std::string(); }

std::string System::getPropertiesFile() {
    return getDataPath() + "\\providerTraceLog.properties";
}

// ---------------------------------------------------------------- numbers

int System::stringToInt(const std::string& text) {
    // Lenient as atoi, but a value beyond the int range gives the nearest limit.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

long long System::stringToLongLong(const std::string& text) {
    // Strict: only digits after an optional leading "-"; anything else gives 0.
    std::string::size_type start = 0;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        start = 1;
    }
    unsigned long long magnitude = 0;
    unsigned long long place = 1;
    for (std::string::size_type i = text.size(); i-- > start;) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        magnitude += static_cast<unsigned long long>(c - '0') * place;
        place *= 10;
    }
    // Accumulated without overflow detection, in unsigned arithmetic so that wrapping is defined.
    return static_cast<long long>(negative ? 0ULL - magnitude : magnitude);
}

void System::sleep(unsigned long long milliseconds) {
    // Slept in steps: Sleep takes 32 bits, and its largest value means "for ever".
    const unsigned long long STEP = 1000ULL * 1000ULL;  // 1000 s
    while (milliseconds > 0) {
        const unsigned long long chunk = milliseconds < STEP ? milliseconds : STEP;
        ::Sleep(static_cast<DWORD>(chunk));
        milliseconds -= chunk;
    }
}

// ---------------------------------------------------------------- host and libraries

std::string System::getHostName() {
    char buffer[255];
    std::memset(buffer, 0, sizeof buffer);
    if (::gethostname(buffer, static_cast<int>(sizeof buffer)) != 0) {
        Trace::traceError(winTextOf(WIN_HOST_NAME_ERRORS, ::WSAGetLastError(), "Unspecified Error"),
                          "System::getHostName()", INTERNAL);
        return std::string();
    }
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::string System::getFullyQualifiedHostName() {
    std::string result = getHostName();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* answers = nullptr;
    int rc = 0;
    // A temporary failure of the resolver is retried at once, up to 6 attempts in all.
    for (int attempt = 0; attempt < 6; ++attempt) {
        answers = nullptr;
        rc = ::getaddrinfo(result.c_str(), "0", &hints, &answers);
        if (rc != WSATRY_AGAIN)
            break;
    }
    if (rc != 0)
        return result;
    bool found = false;
    for (const addrinfo* entry = answers; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_canonname != nullptr) {
            result.assign(entry->ai_canonname, ::strnlen(entry->ai_canonname, 2047));
            found = true;
            break;
        }
    }
    ::freeaddrinfo(answers);
    if (!found)
        Trace::traceError("Failed to lookup the fully qualified host name.",
                          "System::getFullyQualifiedHostName()", INTERNAL);
    return result;
}

std::vector<std::string> System::getSystemIP() {
    std::vector<std::string> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* answers = nullptr;
    if (::getaddrinfo(getHostName().c_str(), "0", &hints, &answers) != 0)
        return addresses;
    for (const addrinfo* entry = answers; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
            addresses.push_back(text);
    }
    ::freeaddrinfo(answers);
    return addresses;
}

void* System::loadLibrary(const std::string& name) {
    const std::string directory = getLibraryPath();
    const std::string path = directory + "\\" + name + ".dll";
    // Never load from the root of the current drive: without a library directory there is
    // nothing to load.
    if (directory.empty()) {
        Trace::traceError("Failed to load library: " + path, "", INTERNAL);
        return nullptr;
    }
    Trace::traceInfo("Loading library from: " + path, "", INTERNAL);
    HMODULE module = ::LoadLibraryA(path.c_str());
    if (module == nullptr)
        Trace::traceError("Failed to load library: " + path, "", INTERNAL);
    return reinterpret_cast<void*>(module);
}

void System::unLoadLibrary(void* handle) {
    if (handle != nullptr)
        ::FreeLibrary(static_cast<HMODULE>(handle));
}

void* System::getAddressFromLibrary(void* handle, const std::string& symbol) {
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle), symbol.c_str()));
}

// ---------------------------------------------------------------- event log and security

void System::logEvent(const std::string& message, const std::string& source, TraceLevel level) {
    static const winhooks::EventLogApi SYSTEM_API = {&::RegisterEventSourceA, &::ReportEventA,
                                                     &::DeregisterEventSource};
    const winhooks::EventLogApi* hooked = g_WinEventLogApi.load();
    const winhooks::EventLogApi& api = hooked != nullptr ? *hooked : SYSTEM_API;
    HANDLE log = api.registerEventSource(nullptr, VENDOR_STRING.c_str());
    if (log == nullptr)
        return;
    WORD type = EVENTLOG_INFORMATION_TYPE;
    if (level == TRACE_ERROR)
        type = EVENTLOG_ERROR_TYPE;
    else if (level == TRACE_WARN)
        type = EVENTLOG_WARNING_TYPE;
    const std::string text = source + ": " + message;
    LPCSTR strings[1] = {text.c_str()};
    api.reportEvent(log, type, 1, 1, nullptr, 1, 0, strings, nullptr);
    api.deregisterEventSource(log);
}

int System::getImpersonationLevel() {
    HANDLE token = nullptr;
    if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return ::GetLastError() == ERROR_NO_TOKEN ? 4 : 1;  // no token: the process's own rights
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
    DWORD size = 0;
    const BOOL read = ::GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof level,
                                            &size);
    ::CloseHandle(token);
    if (!read)
        return 1;
    switch (level) {
    case SecurityIdentification:
        return 2;
    case SecurityImpersonation:
        return 3;
    case SecurityDelegation:
        return 4;
    default:
        return 1;
    }
}

bool System::authenticateUser(const std::string& user, const std::string& password) {
    const std::string::size_type at = user.find('@');
    const std::string account = at == std::string::npos ? user : user.substr(0, at);
    const std::string domain = at == std::string::npos ? std::string() : user.substr(at + 1);
    winhooks::LogonUserFunction logon = g_WinLogonUser.load();
    if (logon == nullptr)
        logon = &::LogonUserA;
    HANDLE token = nullptr;
    const BOOL ok = logon(account.c_str(), at == std::string::npos ? nullptr : domain.c_str(),
                          password.c_str(), LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                          &token);
    const DWORD error = ok ? 0 : ::GetLastError();
    if (token != nullptr)
        ::CloseHandle(token);
    if (!ok) {
        char text[512] = {};
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text, sizeof text, nullptr);
        Trace::traceErrorFormat("System::authenticateUser failed with message: %s", text);
    }
    return ok != FALSE;
}

// ---------------------------------------------------------------- test seams

void System::resetForTesting() {
    WinSystemState& st = winSystemState();
    Lock lock(&st.mutex);
    st.started.store(false);
    st.dataPath.clear();
    st.libPath.clear();
    st.vkCallInterval.clear();
    st.configProperties.clear();
}

} // namespace env
