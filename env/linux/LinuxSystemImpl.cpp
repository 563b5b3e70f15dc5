// Host-specific services of env::System for Linux: configuration files, clock and time zone,
// sleep, host names, dynamic libraries and the system log.

#include "env/System.h"

#include "env/ConfigLine.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/Trace.h"
#include "env/linux/LinuxSystemHooks.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

namespace env {

namespace {

const char* const DEFAULT_LOCATION_FILE = "/etc/qvk/QVK_CONF";
// Documented override of the location file for runs without root (the main job, a developer's
// machine): the environment variable names another file of the same form.
const char* const LOCATION_FILE_VARIABLE = "QVK_CONF_FILE";

std::string defaultLocationFile() {
    const char* const over = std::getenv(LOCATION_FILE_VARIABLE);
    return over != nullptr && *over != '\0' ? std::string(over) : std::string(DEFAULT_LOCATION_FILE);
}

// Static state of System. The configuration fields change only during startup; the mutex keeps
// concurrent readers well-defined. Nothing traces while holding it (the trace writer reads the
// data directory under the trace mutex).
struct SystemState {
    Mutex mutex{LockRank::SYSTEM};
    std::atomic<bool> started{false};
    std::string dataPath;        // m_DataPath
    std::string libPath;         // m_LibPath
    std::string vkCallInterval;  // m_VkCallInterval
    std::string qvMibPath;       // m_QvMibPath
    std::string irMibPath;       // m_IrMibPath
    std::string locationFile = defaultLocationFile();
};

SystemState& systemState() {
    static SystemState* s = new SystemState();
    return *s;
}

std::atomic<System::EventLogSink> g_EventLogSink{nullptr};
std::atomic<linuxhooks::GetAddrInfoFunction> g_GetAddrInfo{nullptr};

std::string copyField(std::string SystemState::*field) {
    SystemState& st = systemState();
    Lock lock(&st.mutex);
    return st.*field;
}

struct ConfigKey {
    const char* key;
    std::string SystemState::*field;
    const char* message;
};

// The keys of morvath.conf, tested in this order; the first one a line begins with takes it.
const ConfigKey CONFIG_KEYS[] = {
    {"DATA_DIR=", &SystemState::dataPath,
     "System::loadConfigurationData()::Data line improperly formatted: "},
    {"LIBRARY_DIR=", &SystemState::libPath,
     "System::loadConfigurationData()::Library line improperly formatted: "},
    {"VK_CALL_INTERVAL=", &SystemState::vkCallInterval,
     "System::loadConfigurationData()::VK_CALL_INTERVAL line improperly formatted: "},
    {"QV_MIB_PATH=", &SystemState::qvMibPath,
     "System::loadConfigurationData()::MIB file line improperly formatted: "},
    {"IR_MIB_PATH=", &SystemState::irMibPath,
     "System::loadConfigurationData()::MIB file line improperly formatted: "},
};

} // namespace

namespace linuxhooks {
void setGetAddrInfoForTesting(GetAddrInfoFunction function) { g_GetAddrInfo.store(function); }
} // namespace linuxhooks

// ---------------------------------------------------------------- start-up and configuration

void System::startup() {
    SystemState& st = systemState();
    // Set before loading: a second call during the first returns at once.
    if (st.started.exchange(true))
        return;
    try {
        loadConfigurationData();
        Trace::setTraceLevelFromFile();
        Trace::setDeviceEventsFromFile();
        Trace::traceDebugFormat("Version: %s ", VERSION_STRING.c_str());
    } catch (...) {
        Trace::traceError("System::startup - error while loading configuration data", "", INTERNAL);
    }
}

void System::shutdown() { systemState().started.store(false); }

std::string System::getConfigLocation() {
    if (OEM == "KLX") {
        // The OEM build keeps its configuration beside the library that holds this code.
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&System::getConfigLocation), &info) == 0 ||
            info.dli_fname == nullptr) {
            Trace::traceErrorFormat("%s - Error while executing method dladdr \"\"",
                                    "System::getConfigLocation");
            return std::string();
        }
        char resolved[PATH_MAX > 0 ? PATH_MAX : 4096];
        std::string path = ::realpath(info.dli_fname, resolved) != nullptr ? resolved
                                                                             : info.dli_fname;
        const std::string::size_type cut = path.find_last_of("/\\");
        return cut == std::string::npos ? path : path.substr(0, cut);
    }
    std::string locationFile;
    {
        SystemState& st = systemState();
        Lock lock(&st.mutex);
        locationFile = st.locationFile;
    }
    std::ifstream in(locationFile);
    if (!in)
        return std::string();
    std::string word;
    if (!(in >> word)) {
        Trace::traceErrorFormat("%s - QVK_CONF file is empty, returning \"\"",
                                "System::getConfigLocation");
        return std::string();
    }
    return word;
}

void System::loadConfigurationData() {
    try {
        const std::string directory = getConfigLocation();
        const std::string path = directory + "/morvath.conf";
        // Without a configuration directory there is nothing to read: never read "/morvath.conf".
        std::ifstream in;
        if (!directory.empty())
            in.open(path);
        if (directory.empty() || !in) {
            Trace::traceError(
                "System::loadConfigurationData()::Failed to open configuration file: " + path, "",
                INTERNAL);
            return;
        }
        std::string line;
        while (std::getline(in, line)) {
            config::stripCarriageReturn(line);
            if (config::isComment(line))
                continue;
            for (const ConfigKey& key : CONFIG_KEYS) {
                if (!config::hasKey(line, key.key))
                    continue;
                const std::string value = config::valueOf(line);
                {
                    SystemState& st = systemState();
                    Lock lock(&st.mutex);
                    st.*(key.field) = value;
                }
                if (value.empty())
                    Trace::traceError(key.message + line, "", INTERNAL);
                break;
            }
        }
    } catch (...) {
        Trace::traceErrorFormat("System::loadConfigurationData()::Unknown error");
    }
}

std::string System::getDataPath() { return copyField(&SystemState::dataPath); }
std::string System::getLibraryPath() { return copyField(&SystemState::libPath); }
std::string System::getVkCallInterval() { return copyField(&SystemState::vkCallInterval); }
std::string System::getQvMibPath() { return copyField(&SystemState::qvMibPath); }
std::string System::getIrMibPath() { return copyField(&SystemState::irMibPath); }

std::string System::getPropertiesFile() {
    return getDataPath() + "/providerTraceLog.properties";
}

// ---------------------------------------------------------------- time

unsigned long long System::getCurrentTimeMillis() {
    if (ClockForTesting held = clockForTesting())
        return held();
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) {
        Trace::traceError("Unable to read system time.", "System::getCurrentTimeMillis()",
                          INTERNAL);
        return 0;
    }
    return static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
           static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL;
}

unsigned long long System::getTimeMillis(unsigned int year, Month month, unsigned int day,
                                         unsigned int hour, unsigned int minute,
                                         unsigned int second, unsigned int millisecond) {
    std::tm fields{};
    fields.tm_year = static_cast<int>(year) - 1900;
    fields.tm_mon = static_cast<int>(month);
    fields.tm_mday = static_cast<int>(day);
    fields.tm_hour = static_cast<int>(hour);
    fields.tm_min = static_cast<int>(minute);
    fields.tm_sec = static_cast<int>(second);
    // The C library decides whether daylight saving time was in force at that date; taking every
    // date as standard time would put summer dates an hour off.
    fields.tm_isdst = -1;
    const time_t seconds = ::mktime(&fields);
    return static_cast<unsigned long long>(seconds) * 1000ULL + millisecond;
}

void System::getTimeOffset(int& minutes, char& sign) {
    const time_t now = ::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The offset in force now, daylight saving included.
    long difference = local.tm_gmtoff;
    sign = '+';
    if (difference < 0) {
        sign = '-';
        difference = -difference;
    }
    minutes = static_cast<int>(difference / 60);
}

std::string System::getTimeDateTime(unsigned long long milliseconds) {
    int minutes = 0;
    char sign = '+';
    getTimeOffset(minutes, sign);
    Trace::traceDebugFormat("UTC:%d SIGN:%c", minutes, sign);
    // The text states the UTC wall-clock time of the instant with the offset "+000".
    const time_t seconds = static_cast<time_t>(milliseconds / 1000ULL);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, DATE_TIME_FORMAT, utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>((milliseconds % 1000ULL) * 1000ULL), '+', 0);
    return buffer;
}

unsigned long long System::cimStrTime2Uint64Time(const std::string& dateTime) {
    const char* const name = "cimStrTime2Uint64Time";
    const std::vector<std::string> parts = tokenize(dateTime, ".");
    if (parts.size() < 2) {
        Trace::traceErrorFormat("%s:   invalid format: %s", name, dateTime.c_str());
        return 0;
    }
    const std::string& date = parts[0];
    const std::string& rest = parts[1];
    if (date.size() <= 13) {
        Trace::traceErrorFormat("%s:   invalid format, substring length: %s", name, date.c_str());
        return 0;
    }
    bool positive = false;
    bool interval = false;
    if (rest.find('+') != std::string::npos)
        positive = true;
    else if (rest.find(':') != std::string::npos)
        interval = true;
    const std::vector<std::string> tail = tokenize(rest, "+-:");
    if (tail.size() < 2) {
        Trace::traceErrorFormat("%s:   invalid format: %s", name, rest.c_str());
        return 0;
    }
    const long long microseconds = std::atoi(tail[0].c_str());
    const long long offsetSeconds =
        interval ? 0 : static_cast<long long>(std::atoi(tail[1].c_str())) * (positive ? 60 : -60);

    const int year = std::atoi(date.substr(0, 4).c_str());
    const int month = std::atoi(date.substr(4, 2).c_str()) - 1;
    const int day = std::atoi(date.substr(6, 2).c_str());
    const int hour = std::atoi(date.substr(8, 2).c_str());
    const int minute = std::atoi(date.substr(10, 2).c_str());
    const int second = std::atoi(date.substr(12, 2).c_str());

    const bool valid = static_cast<unsigned>(year) >= 1970 && static_cast<unsigned>(year) <= 2100 &&
                       month >= 0 && month <= 11 && static_cast<unsigned>(day) >= 1 &&
                       static_cast<unsigned>(day) <= 31 && static_cast<unsigned>(hour) <= 23 &&
                       static_cast<unsigned>(minute) <= 59 && microseconds >= 0 &&
                       microseconds <= 1000000 && offsetSeconds >= -86400 &&
                       offsetSeconds <= 86400;
    if (!valid)
        return 0;

    // The fields are the wall-clock time at the text's UTC offset: the instant is that time,
    // taken as UTC, minus the offset.
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    const long long utcSeconds = static_cast<long long>(::timegm(&fields)) - offsetSeconds;
    if (utcSeconds < 0)
        return 0;
    return static_cast<unsigned long long>(utcSeconds) * 1000ULL +
           static_cast<unsigned long long>(microseconds / 1000);
}

std::string System::getLocalTimeText(long long seconds) {
    const time_t value = static_cast<time_t>(seconds);
    std::tm local{};
    char buffer[64] = {0};
    if (::localtime_r(&value, &local) == nullptr || ::asctime_r(&local, buffer) == nullptr)
        return std::string();
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void System::sleep(unsigned long long milliseconds) {
    // Slept in steps, so that no count overflows however long the delay.
    const unsigned long long STEP = 1000ULL * 1000ULL;  // 1000 s
    while (milliseconds > 0) {
        const unsigned long long chunk = milliseconds < STEP ? milliseconds : STEP;
        timespec request{};
        request.tv_sec = static_cast<time_t>(chunk / 1000ULL);
        request.tv_nsec = static_cast<long>((chunk % 1000ULL) * 1000000ULL);
        while (::nanosleep(&request, &request) != 0 && errno == EINTR) {
        }
        milliseconds -= chunk;
    }
}

// ---------------------------------------------------------------- numbers and intervals

int System::stringToInt(const std::string& text) { return std::atoi(text.c_str()); }

long long System::stringToLongLong(const std::string& text) { return std::atoll(text.c_str()); }

std::string System::getTimeIntervalFromTimeMillis(unsigned long long ms) {
    const unsigned long long days = ms / 86400000ULL;
    ms %= 86400000ULL;
    const unsigned long long hours = ms / 3600000ULL;
    ms %= 3600000ULL;
    const unsigned long long minutes = ms / 60000ULL;
    ms %= 60000ULL;
    const unsigned long long seconds = ms / 1000ULL;
    ms %= 1000ULL;
    char buffer[DATE_TIME_LENGTH + 16];
    // Days are eight digits in the text; more than 99999999 days widens it rather than wrapping.
    std::snprintf(buffer, sizeof buffer, "%08llu%02d%02d%02d.%06d%c%03d", days,
                  static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds),
                  static_cast<int>(ms * 1000), ':', 0);
    return buffer;
}

// ---------------------------------------------------------------- host and libraries

std::string System::getHostName() {
    char buffer[64];
    std::memset(buffer, 0, sizeof buffer);
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return std::string();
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
    linuxhooks::GetAddrInfoFunction lookup = g_GetAddrInfo.load();
    if (lookup == nullptr)
        lookup = &::getaddrinfo;
    addrinfo* answers = nullptr;
    int rc = 0;
    // A temporary failure of the resolver is retried at once, up to 6 attempts in all.
    for (int attempt = 0; attempt < 6; ++attempt) {
        answers = nullptr;
        rc = lookup(result.c_str(), "0", &hints, &answers);
        if (rc != EAI_AGAIN)
            break;
    }
    if (rc == 0) {
        bool found = false;
        for (const addrinfo* entry = answers; entry != nullptr; entry = entry->ai_next) {
            if (entry->ai_canonname != nullptr) {
                result = entry->ai_canonname;
                found = true;
                break;
            }
        }
        if (!found)
            Trace::traceError("Failed to lookup the fully qualified host name.",
                              "System::getFullyQualifiedHostName()", INTERNAL);
    }
    if (answers != nullptr && rc == 0)
        ::freeaddrinfo(answers);
    return result;
}

void* System::loadLibrary(const std::string& name) {
    const std::string directory = getLibraryPath();
    const std::string path = directory + PATH_SEPARATOR + "lib" + name + ".so";
    if (directory.empty()) {
        // Never load from "/": without a library directory there is nothing to load.
        Trace::traceErrorFormat("Failed to load library: %s", path.c_str());
        Trace::traceErrorFormat("Error was: %s", "LIBRARY_DIR is empty");
        return nullptr;
    }
    Trace::traceInfo("Loading library from: " + path, "", INTERNAL);
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        Trace::traceErrorFormat("Failed to load library: %s", path.c_str());
        Trace::traceErrorFormat("Error was: %s", error != nullptr ? error : "");
    }
    return handle;
}

void System::unLoadLibrary(void* handle) {
    if (handle != nullptr)
        ::dlclose(handle);
}

void* System::getAddressFromLibrary(void* handle, const std::string& symbol) {
    if (handle == nullptr)
        return nullptr;
    return ::dlsym(handle, symbol.c_str());
}

// ---------------------------------------------------------------- system log

void System::logEvent(const std::string& message, const std::string& source, TraceLevel level) {
    int priority = LOG_INFO;
    switch (level) {
    case TRACE_ERROR:
        priority = LOG_ERR;
        break;
    case TRACE_WARN:
        priority = LOG_WARNING;
        break;
    case TRACE_DEBUG:
    case TRACE_VERBOSE:
        priority = LOG_DEBUG;
        break;
    default:
        priority = LOG_INFO;
        break;
    }
    if (EventLogSink sink = g_EventLogSink.load()) {
        sink(priority, VENDOR_STRING, source + " :: " + message);
        return;
    }
    ::openlog(VENDOR_STRING.c_str(), LOG_NDELAY, LOG_USER);
    ::syslog(priority, "%s :: %s", source.c_str(), message.c_str());
    ::closelog();
}

// ---------------------------------------------------------------- test seams

void System::setLocationFileForTesting(const std::string& path) {
    SystemState& st = systemState();
    Lock lock(&st.mutex);
    st.locationFile = path;
}

void System::setEventLogSinkForTesting(EventLogSink sink) { g_EventLogSink.store(sink); }

void System::resetForTesting() {
    SystemState& st = systemState();
    Lock lock(&st.mutex);
    st.started.store(false);
    st.dataPath.clear();
    st.libPath.clear();
    st.vkCallInterval.clear();
    st.qvMibPath.clear();
    st.irMibPath.clear();
}

} // namespace env
