// env::TraceImpl for Windows: the log writer (lines ending in CR LF, rotated by size into ".1" to
// ".4") and the readers of the trace properties file.
//
// Key rules of the properties file here: FILE=, PERSIST= and PARITY= count wherever a
// non-comment line holds them, and PERSIST and PARITY values are lower-cased before they are
// checked. DIRECTCMD= counts only where a line begins with it (after leading blanks), as in every
// configuration file of the platform layer: the switch opens the raw-command pass-through, and a
// commented-out or longer key ("#DIRECTCMD=true", "XDIRECTCMD=true") must not.

#include "env/TraceImpl.h"

#include "env/ConfigLine.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImplState.h"
#include "env/TraceLine.h"

#include <windows.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace env {

// Empty: the log is DATA_DIR\QelaTraceLog.txt (getLogFile).
const char* const TraceImpl::DEFAULT_LOG_FILE = "";

namespace {

enum class WinKeyRule { ANYWHERE, LINE_START };

// Reads one switch of the properties file: the first non-comment line holding `key` (by `rule`)
// decides; its value, lower-cased when asked, counts when it is not empty and holds one of the
// accepted words, else the default stays. Missing file or no data directory: the default.
std::string winReadSwitch(const std::string& key, WinKeyRule rule, bool lowerCase,
                          const std::string& fallback, const char* accepted1,
                          const char* accepted2) {
    std::string result = fallback;
    try {
        TraceImplState& st = traceImplState();
        Lock lock(&st.mutex);
        if (System::getDataPath().empty())
            return result;
        // Text mode: a carriage return before the line feed is not part of the line.
        std::ifstream in(TraceImpl::getPropertiesFile());
        std::string line;
        while (in && std::getline(in, line)) {
            if (config::isComment(line))
                continue;
            const bool holds = rule == WinKeyRule::LINE_START ? config::hasKey(line, key)
                                                              : line.find(key) != std::string::npos;
            if (!holds)
                continue;
            std::string value = config::valueOf(line);
            if (lowerCase)
                value = TraceImpl::lowerCaseCopy(value);
            if (!value.empty() && (value.find(accepted1) != std::string::npos ||
                                   value.find(accepted2) != std::string::npos))
                result = value;
            break;
        }
    } catch (...) {
        result = fallback;
    }
    return result;
}

std::string winNumbered(const std::string& path, int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%d", number);
    return path + suffix;
}

// Size of the log, creating it when missing; -1 when it cannot be opened. Opened as the writer
// does: shared with readers and other writers, writes through to the disk.
long long winLogSize(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size;
    const BOOL ok = ::GetFileSizeEx(file, &size);
    ::CloseHandle(file);
    return ok ? static_cast<long long>(size.QuadPart) : 0;
}

// Moves the numbered logs up by one (the oldest is deleted) and the log to ".1". Renames and
// deletions of names that do not exist fail quietly.
void winRotate(const std::string& path) {
    if (NUM_FILES < 2) {
        ::DeleteFileA(path.c_str());
        return;
    }
    ::DeleteFileA(winNumbered(path, NUM_FILES).c_str());
    for (int n = NUM_FILES - 1; n >= 1; --n) {
        ::MoveFileA(winNumbered(path, n).c_str(), winNumbered(path, n + 1).c_str());
        ::DeleteFileA(winNumbered(path, n).c_str());
    }
    ::MoveFileA(path.c_str(), winNumbered(path, 1).c_str());
}

std::string winTimeStamp() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, TIME_FORMAT, now.wMonth, now.wDay, now.wYear, now.wHour,
                  now.wMinute, now.wSecond);
    return stamp;
}

} // namespace

std::string TraceImpl::getPropertiesFile() { return System::getPropertiesFile(); }

std::string TraceImpl::getResourceFile() {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    const bool english = locale != nullptr && std::strcmp(locale, "English_United States.1252") == 0;
    return System::getDataPath() +
           (english ? "\\resource_en.properties" : "\\resource_default.properties");
}

std::string TraceImpl::getLogFile() {
    TraceImplState& st = traceImplState();
    Lock lock(&st.mutex);
    if (!st.fileName.empty())
        return st.fileName;
    const std::string dataPath = System::getDataPath();
    // Without a data directory (a line traced before the configuration is read) there is no log
    // yet: the name is not fixed, so the first line after start-up names the log in DATA_DIR
    // rather than at the root of the current drive.
    if (!st.defaultFile.empty())
        st.fileName = st.defaultFile;
    else if (!dataPath.empty())
        st.fileName = dataPath + "\\QelaTraceLog.txt";
    else
        return std::string();
    try {
        if (!dataPath.empty()) {
            std::ifstream in(getPropertiesFile());
            std::string line;
            while (in && std::getline(in, line)) {
                if (config::isComment(line) || line.find("FILE=") == std::string::npos)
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
        if (path.empty())
            return;
        // The size test comes before the line: a log can end one line beyond the limit.
        if (winLogSize(path) >= FILE_MAX_SIZE) {
            winRotate(path);
            if (winLogSize(path) < 0)
                return;
        }
        const std::string line = composeTraceLine(winTimeStamp(), level, message, function, device);
        // Text mode: the line feed goes to the file as CR LF.
        std::FILE* out = std::fopen(path.c_str(), "a");
        if (out == nullptr)
            return;  // the line is lost; nothing is reported
        std::fwrite(line.data(), 1, line.size(), out);
        std::fflush(out);
        std::fclose(out);
    } catch (...) {
        // Tracing never fails its caller.
    }
}

std::string TraceImpl::lowerCaseCopy(const std::string& text) {
    std::string copy(text);
    for (char& c : copy)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return copy;
}

std::string TraceImpl::getVexKitConfigProperty() {
    return winReadSwitch("DIRECTCMD=", WinKeyRule::LINE_START, false, "false", "true", "false");
}

std::string TraceImpl::getPersistConfigProperty() {
    return winReadSwitch("PERSIST=", WinKeyRule::ANYWHERE, true, "true", "true", "false");
}

std::string TraceImpl::getParityLevelConfigProperty() {
    return winReadSwitch("PARITY=", WinKeyRule::ANYWHERE, true, "raid5", "raid5", "raid6");
}

} // namespace env
