/*
 * Keeps the library's debug log and applies the configuration file to it and to gVKSystem.
 * Initialize reads the file first and only then creates the log lock, so Write and HexDump drop
 * everything until m_lockReady is set. DebugLog formats a line and hands it to Write, which holds
 * the lock while it opens the file, rotates it if it is too large, writes and closes it again. No
 * handle therefore stays open between two messages. CleanUp clears m_lockReady again, after which
 * logging is silent and Initialize may build a new lock.
 */
#include "cardlib/base/VkDebug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "env/NoDestroy.h"

namespace __QVK_VELTOLIB__ {

CVKDebug gVKDebug;

namespace {

constexpr const char* CONF_FIXED_DIR = "/var/log";
constexpr size_t TOKEN_MAX = 1023;

// Directories searched for the configuration file when a test set them; never destroyed.
std::vector<std::string>& configDirsOverride() {
    // A function-local static is built on first use, so the list is ready however early the
    // library reads its configuration.
    static env::NoDestroy<std::vector<std::string>> dirs;
    return *dirs;
}

// The log opened for appending, as fopen(path, "a") opens it, but made 0600 when it is new: it
// holds the card's commands and answers, for the library's user alone whatever the umask.
FILE* openLogForAppend(const char* path) {
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "a");
    // A failed fdopen does not take over the descriptor, so it is closed here or it would leak.
    if (file == nullptr) ::close(fd);
    return file;
}

bool isDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// Directories set by a test replace both normal places, so a test never picks up a real file.
// Otherwise the current working directory wins over the fixed one.
FILE* openConfigFile() {
    const std::vector<std::string>& dirs = configDirsOverride();
    if (!dirs.empty()) {
        for (const std::string& dir : dirs) {
            std::string path = dir + "/" + VK_CONF_FILE_NAME;
            if (FILE* f = std::fopen(path.c_str(), "r")) return f;
        }
        return nullptr;
    }
    if (FILE* f = std::fopen(VK_CONF_FILE_NAME, "r")) return f;
    char fixed[VK_DEBUG_PATH_SIZE];
    GetDebugFileName(fixed, sizeof(fixed));
    return std::fopen(fixed, "r");
}

// Reads the next white-space separated token; false at the end of the file. Tokens longer
// than TOKEN_MAX characters are cut there and the rest of the token is skipped, so a tail is
// never read as a key of its own.
bool nextToken(FILE* f, std::string& token) {
    token.clear();
    // An int, not a char: EOF must stay distinct from a data byte 0xFF.
    int c;
    do {
        c = std::fgetc(f);
    } while (c != EOF && std::isspace(static_cast<unsigned char>(c)));
    if (c == EOF) return false;
    while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
        if (token.size() < TOKEN_MAX) token.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    // A last token that ends at the end of the file without white space still counts; the next
    // call then returns false.
    return true;
}

// Only the low byte survives: "258" gives 2 and "256" gives 0. Text that does not start with a
// number gives 0.
uint8_t lowByteOf(const std::string& value) {
    return static_cast<uint8_t>(std::strtol(value.c_str(), nullptr, 10) & 0xFF);
}

}  // namespace

void setConfigSearchDirsForTest(const std::vector<std::string>& dirs) { configDirsOverride() = dirs; }

// The lock is not copied: the new object starts with its own, not yet initialised, and logs
// nothing until its Initialize has run.
CVKDebug::CVKDebug(const CVKDebug& other)
    : m_level(other.m_level.load()), m_append(other.m_append.load()) {}

uint32_t CVKDebug::Initialize() {
    ReadIniFile();
    // A repeated call applies the file again but keeps the existing lock, since initialising a
    // live mutex a second time is undefined.
    if (m_lockReady.load()) return VK_SUCCESS;
    uint32_t status = VKInitMutex(&m_logLock);
    if (status == VK_SUCCESS) m_lockReady.store(true);
    return status;
}

// Append and simulation mode return to their defaults on each call, even when no file is found.
// The level, the log path and libPath keep their values unless the file changes them.
uint32_t CVKDebug::ReadIniFile() {
    m_append.store(1);
    gVKSystem.simulationMode.store(0);
    FILE* f = openConfigFile();
    if (f == nullptr) return VK_SUCCESS;

    std::string token;
    std::string debugDir;
    bool haveDebugDir = false;
    while (nextToken(f, token)) {
        // Tokens are split at white space, so "DEBUGLEVEL = 2" yields a key without a value, which
        // is skipped, and then "=", which stops the reading of the whole file.
        if (token.find_first_not_of('=') == std::string::npos) break;  // "=" alone ends reading
        size_t eq = token.find('=');
        if (eq == std::string::npos) continue;  // a key with no value sets nothing
        std::string key = token.substr(0, eq);
        // A run of equal signs counts as one: "DEBUGLEVEL==2" gives the value "2", and
        // "DEBUGLEVEL=" gives an empty one.
        size_t valueStart = token.find_first_not_of('=', eq);
        std::string value = valueStart == std::string::npos ? std::string() : token.substr(valueStart);
        if (key == "DEBUGLEVEL") {
            if (value.empty()) continue;
            // A level above 2 turns the log off instead of keeping the earlier level.
            if (SetLevel(lowByteOf(value)) != VK_SUCCESS) m_level.store(0);
        } else if (key == "OVERWRITE") {
            if (value.empty()) continue;
            if (SetAppend(lowByteOf(value)) != VK_SUCCESS) m_append.store(1);
        } else if (key == "SIMULATION") {
            if (value.empty()) continue;
            gVKSystem.simulationMode.store(lowByteOf(value) != 0 ? 1 : 0);
        } else if (key == "DEBUGDIR") {
            debugDir = value;
            // Set even for an empty value: "DEBUGDIR=" suppresses the working directory fallback
            // below, the empty path is then refused and the log goes off.
            haveDebugDir = true;
        } else if (key == "LIBPATH") {
            std::memset(gVKSystem.libPath, 0, sizeof(gVKSystem.libPath));
            // Copies at most one byte less than the field holds; the memset before it supplies the
            // closing NUL, so a longer path is cut.
            std::strncpy(gVKSystem.libPath, value.c_str(), sizeof(gVKSystem.libPath) - 1);
        }
    }
    std::fclose(f);

    if (level() != 0 && !haveDebugDir) {
        char cwd[VK_DEBUG_PATH_SIZE];
        if (getcwd(cwd, sizeof(cwd)) != nullptr) debugDir = cwd;
    }
    // Without a usable directory there is no file to write, so the level drops to 0. With the log
    // off and no DEBUGDIR the empty string is refused too, which changes nothing.
    if (setDebugFileNameLocked(debugDir.c_str()) != VK_SUCCESS) {
        m_level.store(0);
    } else if (level() != 0 && append() == 0) {
        char path[VK_DEBUG_PATH_SIZE];
        logPath(path, sizeof(path));
        // Overwriting means deleting the old log once, here. Open appends in either mode, because
        // it runs anew for each message and would otherwise keep only the last one.
        std::remove(path);
    }
    return VK_SUCCESS;
}

uint32_t CVKDebug::SetLevel(uint8_t newLevel) {
    if (newLevel > 2) return VK_ERR_INVALID_PARAM;
    m_level.store(newLevel);
    return VK_SUCCESS;
}

uint32_t CVKDebug::SetAppend(uint8_t overwrite) {
    if (overwrite > 1) return VK_ERR_INVALID_PARAM;
    // The argument says overwrite while the field says append, hence the inversion: 1 stores 0.
    m_append.store(overwrite ? 0 : 1);
    return VK_SUCCESS;
}

// All checks come before the first write, so a refused directory leaves the earlier directory and
// path intact.
uint32_t CVKDebug::SetDebugFileName(const char* dir) {
    if (dir == nullptr || dir[0] == '\0') return VK_ERR_INVALID_PARAM;
    size_t dirLen = strnlen(dir, VK_DEBUG_PATH_SIZE);
    bool needsSlash = dir[dirLen - 1] != '/';
    // Directory and "/vexkitdebug.txt" must both fit their 1024-byte fields with the NUL.
    if (dirLen >= VK_DEBUG_PATH_SIZE ||
        dirLen + (needsSlash ? 1 : 0) + std::strlen(VK_DEBUG_FILE_NAME) >= VK_DEBUG_PATH_SIZE) {
        return VK_ERR_INVALID_PARAM;
    }
    if (!isDirectory(dir)) return VK_ERR_INVALID_PARAM;
    std::memset(m_debugDir, 0, sizeof(m_debugDir));
    std::memcpy(m_debugDir, dir, dirLen);
    const std::string path = std::string(m_debugDir) + (needsSlash ? "/" : "") + VK_DEBUG_FILE_NAME;
    std::memset(m_logPath, 0, sizeof(m_logPath));
    std::memcpy(m_logPath, path.data(), path.size());  // fits: checked above
    return VK_SUCCESS;
}

uint32_t CVKDebug::setDebugFileNameLocked(const char* dir) {
    // The first ReadIniFile runs before the lock exists, so the path is then set without it.
    if (!m_lockReady.load()) return SetDebugFileName(dir);
    VkMutexGuard guard(&m_logLock);
    if (!guard.held()) return guard.status();
    return SetDebugFileName(dir);
}

void CVKDebug::debugDir(char* out, size_t size) {
    // Before the lock exists the guard gets a null mutex and takes nothing, so the copy still
    // works during initialisation.
    VkMutexGuard guard(m_lockReady.load() ? &m_logLock : nullptr);
    std::snprintf(out, size, "%s", m_debugDir);
}

void CVKDebug::logPath(char* out, size_t size) {
    VkMutexGuard guard(m_lockReady.load() ? &m_logLock : nullptr);
    std::snprintf(out, size, "%s", m_logPath);
}

void CVKDebug::restore(uint8_t oldLevel, uint8_t oldAppend) {
    m_level.store(oldLevel);
    m_append.store(oldAppend);
}

uint32_t CVKDebug::Open() {
    m_logFile = openLogForAppend(m_logPath);
    if (m_logFile == nullptr) return VK_ERR_NULL_POINTER;
    // The position of a stream just opened for appending need not be the end of the file, so it is
    // moved there before ftell measures the size.
    std::fseek(m_logFile, 0, SEEK_END);
    if (std::ftell(m_logFile) >= VK_DEBUG_ROTATE_SIZE) {
        std::fclose(m_logFile);
        // The result is not checked: if the final rename fails, the reopen below finds the old
        // file and goes on appending to it.
        RotateLog(m_logPath, VK_DEBUG_GENERATIONS);
        m_logFile = openLogForAppend(m_logPath);
        if (m_logFile == nullptr) return VK_ERR_NULL_POINTER;
    }
    return VK_SUCCESS;
}

void CVKDebug::Close() {
    if (m_logFile != nullptr) std::fclose(m_logFile);
    m_logFile = nullptr;
}

void CVKDebug::FormatCurrentTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    char text[64] = {};
    asctime_r(&local, text);
    // The first 19 characters of asctime's text leave out its year and newline; milliseconds and
    // year follow, as in "Thu Jan  1 00:00:00.123 1970 ".
    std::snprintf(m_timePrefix, sizeof(m_timePrefix), "%.19s.%ld %04d ", text,
                  static_cast<long>(tv.tv_usec / 1000), local.tm_year + 1900);
}

uint32_t CVKDebug::Write(const char* message) {
    // A log that is off or has no lock yet counts as success, as does a file that cannot be
    // opened. Only a failed acquire reaches the caller.
    if (level() == 0 || !m_lockReady.load()) return VK_SUCCESS;
    VkMutexGuard guard(&m_logLock);
    if (!guard.held()) return guard.status();
    if (Open() == VK_SUCCESS) {
        FormatCurrentTime();
        std::fprintf(m_logFile, "%s:%s\n", m_timePrefix, message);
        Close();
    }
    return VK_SUCCESS;
}

uint32_t CVKDebug::HexDump(const char* name, const char* buffer, int length) {
    if (level() < 2 || !m_lockReady.load()) return VK_SUCCESS;
    VkMutexGuard guard(&m_logLock);
    if (!guard.held()) return guard.status();
    if (Open() != VK_SUCCESS) return VK_SUCCESS;
    FormatCurrentTime();
    std::fprintf(m_logFile, "%s: Name: %s; Length: %d\n", m_timePrefix, name ? name : "", length);
    for (int i = 0; buffer != nullptr && i < length; ++i) {
        // Starts a row every 16 bytes. It also fires at index 0, which leaves an empty line
        // between the header and the first row.
        if (i % 16 == 0) std::fputc('\n', m_logFile);
        // Without the cast a byte such as 0xFF could be sign-extended and print as FFFFFFFF.
        std::fprintf(m_logFile, "%.2X ", static_cast<unsigned char>(buffer[i]));
    }
    std::fputs("\n\n", m_logFile);
    Close();
    return VK_SUCCESS;
}

// The log lock is taken, then destroyed: a life cycle the analysis cannot follow.
uint32_t CVKDebug::CleanUp() QVK_NO_THREAD_SAFETY_ANALYSIS {
    if (!m_lockReady.load()) return VK_SUCCESS;
    uint32_t status = VKAcquireMutex(&m_logLock);
    m_logFile = nullptr;
    // Cleared before the lock is destroyed, so that later log calls return before they touch it.
    m_lockReady.store(false);
    if (status == VK_SUCCESS) VKReleaseMutex(&m_logLock);
    return VKDestroyMutex(&m_logLock);
}

void DebugLog(const char* format, ...) {
    // Tested before formatting, so a call costs little while the log is off.
    if (gVKDebug.level() == 0) return;
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    gVKDebug.Write(message);
}

void DebugHexDump(const char* name, const char* buffer, int length) {
    gVKDebug.HexDump(name, buffer, length);
}

uint32_t RotateLog(const char* path, uint32_t generations) {
    if (path == nullptr || generations == 0 || generations > 99) return 1;
    std::string base(path);
    // Works from the oldest file down so that no rename overwrites a file still to be moved. With
    // 8 generations ".7" is removed, ".6" becomes ".7" and so on to ".1", which becomes ".2"; the
    // log itself then becomes ".1". Missing numbers are skipped.
    for (uint32_t n = generations; n >= 2; --n) {
        std::string older = base + "." + std::to_string(n - 1);
        if (!fileExists(older.c_str())) continue;
        if (n == generations) {
            std::remove(older.c_str());
        } else {
            std::string newer = base + "." + std::to_string(n);
            std::rename(older.c_str(), newer.c_str());
        }
    }
    std::string first = base + ".1";
    return std::rename(path, first.c_str()) == 0 ? 0 : 2;
}

int GetDebugFileName(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::snprintf(buffer, static_cast<size_t>(size), "%s/%s", CONF_FIXED_DIR, VK_CONF_FILE_NAME);
    return 1;
}

}  // namespace __QVK_VELTOLIB__

namespace __QVK_VELTOLIB__ {

// Test hook: runs while no other thread logs (cardlib/core/TestHooks.h).
void CVKDebug::resetForTest() QVK_NO_THREAD_SAFETY_ANALYSIS {
    CleanUp();
    // Repeated here because CleanUp returns early when the lock was never initialised.
    m_logFile = nullptr;
    std::memset(m_debugDir, 0, sizeof(m_debugDir));
    std::memset(m_logPath, 0, sizeof(m_logPath));
    std::memset(m_timePrefix, 0, sizeof(m_timePrefix));
    m_level.store(0);
    m_append.store(1);
}

}  // namespace __QVK_VELTOLIB__
