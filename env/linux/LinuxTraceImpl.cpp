// env::TraceImpl for Linux: the log writer with size rotation, and the readers of the trace
// properties file.

#include "env/TraceImpl.h"

#include "env/ConfigLine.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImplState.h"
#include "env/TraceLine.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace env {

const char* const TraceImpl::DEFAULT_LOG_FILE = "/opt/qvk/qela/logs/VeltoTraceLog.txt";

namespace {

// Mode of a new trace log: the trace names controllers, drives and requests, so only the
// provider's user reads it, whatever the umask.
constexpr mode_t LOG_FILE_MODE = 0600;

void noDataDirectory(const char* who) {
    Trace::traceError(std::string(who) +
                          " - DATA_DIR is empty, providerTraceLog.properties not read",
                      "", INTERNAL);
}

// Reads one switch of the properties file. A trailing carriage return stays in the value, so a
// line "DIRECTCMD=true" with a Windows line end reads "true\r", which opens no switch that needs
// "true". Must not be called with the trace mutex's order reversed: it takes m_Mutex, and traces
// only after releasing it.
std::string readSwitch(const char* who, const std::string& key, const std::string& fallback,
                       const char* accepted1, const char* accepted2) {
    std::string result = fallback;
    bool noDataDir = false;
    try {
        TraceImplState& st = traceImplState();
        Lock lock(&st.mutex);
        if (System::getDataPath().empty()) {
            noDataDir = true;
        } else {
            std::ifstream in(TraceImpl::getPropertiesFile());
            std::string line;
            while (in && std::getline(in, line)) {
                if (config::isComment(line) || !config::hasKey(line, key))
                    continue;
                const std::string value = config::valueOf(line);
                if (!value.empty() && (value.find(accepted1) != std::string::npos ||
                                       value.find(accepted2) != std::string::npos))
                    result = value;
                break;
            }
        }
    } catch (...) {
        result = fallback;
    }
    if (noDataDir)
        noDataDirectory(who);
    return result;
}

// Writes all of `text`, resuming after partial writes and interrupted calls.
void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Moves the numbered logs up by one and the log to ".1". Refuses (returns false) when a numbered
// name would not fit FILE_NAME_SIZE: a cut name could name some other file.
bool rotate(const std::string& path) {
    char names[NUM_FILES + 2][FILE_NAME_SIZE];
    for (int n = 1; n <= NUM_FILES; ++n) {
        const int length = std::snprintf(names[n], FILE_NAME_SIZE, "%s.%d", path.c_str(), n);
        if (length < 0 || length >= FILE_NAME_SIZE)
            return false;
    }
    ::unlink(names[NUM_FILES]);
    for (int n = NUM_FILES - 1; n >= 1; --n) {
        ::rename(names[n], names[n + 1]);
        ::unlink(names[n]);
    }
    ::rename(path.c_str(), names[1]);
    return true;
}

std::string timeStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, TIME_FORMAT, local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return stamp;
}

} // namespace

std::string TraceImpl::getPropertiesFile() {
    return System::getDataPath() + "/providerTraceLog.properties";
}

std::string TraceImpl::getResourceFile() {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    const bool english = locale != nullptr && std::strcmp(locale, "English_United States.1252") == 0;
    return System::getDataPath() + System::PATH_SEPARATOR +
           (english ? "resource_en.properties" : "resource_default.properties");
}

std::string TraceImpl::getLogFile() {
    TraceImplState& st = traceImplState();
    Lock lock(&st.mutex);
    if (!st.fileName.empty())
        return st.fileName;
    st.fileName = st.defaultFile;
    try {
        // Without a data directory the default path stays. Not traced here: this runs for the
        // first line written, normally before start-up has read the configuration, and start-up
        // reports an empty DATA_DIR itself when it reads the trace levels.
        if (!System::getDataPath().empty()) {
            std::ifstream in(getPropertiesFile());
            std::string line;
            while (in && std::getline(in, line)) {
                config::stripCarriageReturn(line);
                if (config::isComment(line) || !config::hasKey(line, "FILE="))
                    continue;
                const std::string value = config::valueOf(line);
                if (!value.empty())
                    st.fileName = value;
                break;
            }
        }
    } catch (...) {
    }
    return st.fileName;
}

void TraceImpl::writeToFile(int level, const std::string& message, const std::string& function,
                            const std::string& device) {
    try {
        const std::string path = getLogFile();
        int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, LOG_FILE_MODE);
        if (fd < 0) {
            System::logEvent("Unable to open log file", "Trace", TRACE_INFO);
            return;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            System::logEvent("Unable to retrieve file information", "Trace", TRACE_INFO);
            ::close(fd);
            return;
        }
        if (info.st_size >= FILE_MAX_SIZE && rotate(path)) {
            ::close(fd);
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, LOG_FILE_MODE);
            if (fd < 0) {
                System::logEvent("Unable to open log file", "Trace", TRACE_INFO);
                return;
            }
        }
        const std::string line = composeTraceLine(timeStamp(), level, message, function, device);
        writeAll(fd, line);
        ::close(fd);
    } catch (...) {
        // Tracing never fails its caller.
    }
}

std::string TraceImpl::getVexKitConfigProperty() {
    return readSwitch("TraceImpl::getVexKitConfigProperty", "DIRECTCMD=", "false", "true", "false");
}

std::string TraceImpl::getPersistConfigProperty() {
    return readSwitch("TraceImpl::getPersistConfigProperty", "PERSIST=", "true", "true", "false");
}

std::string TraceImpl::getParityLevelConfigProperty() {
    return readSwitch("TraceImpl::getParityLevelConfigProperty", "PARITYLEVEL=", "raid5", "raid5",
                      "raid6");
}

} // namespace env
