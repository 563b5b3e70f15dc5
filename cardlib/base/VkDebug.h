// The library's own debug log (vexkitdebug.txt) and its configuration file (vexkitconf.ini).
//
// One global CVKDebug, gVKDebug, constructed (constant-initialised) when the library is loaded
// with the log off. Every other file writes through DebugLog and DebugHexDump. Threads: any
// thread may log; logLock (recursive, the innermost lock of the library) makes each line and
// each hex dump atomic. Level and path change under logLock; the level is read without it so
// that a library with logging off pays only for formatting.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "cardlib/base/VkSync.h"

namespace __QVK_VELTOLIB__ {

constexpr size_t VK_DEBUG_PATH_SIZE = 1024;
constexpr const char* VK_DEBUG_FILE_NAME = "vexkitdebug.txt";
constexpr const char* VK_CONF_FILE_NAME = "vexkitconf.ini";
// The log is rotated when it has grown past 100 MiB; eight generations are kept.
constexpr long VK_DEBUG_ROTATE_SIZE = 0x6400001;
constexpr uint32_t VK_DEBUG_GENERATIONS = 8;

class CVKDebug {
public:
    constexpr CVKDebug() = default;
    // Takes level and append from the source and clears the rest.
    CVKDebug(const CVKDebug& other);
    CVKDebug& operator=(const CVKDebug&) = delete;

    // Reads the configuration file, then initialises logLock; the lock status (0 or 0x8018).
    // The file's contents never make initialisation fail.
    uint32_t Initialize();
    // Applies vexkitconf.ini (see the .cpp for the token rules); the result is not used.
    uint32_t ReadIniFile();
    // 0x8019 above 2 (nothing changes), else sets the level.
    uint32_t SetLevel(uint8_t level);
    // 0x8019 above 1, else append = !overwrite.
    uint32_t SetAppend(uint8_t overwrite);
    // 0x8019 when dir is empty, does not exist, or is too long for the directory and file
    // path fields; else stores dir and builds the log path. Caller holds logLock or runs
    // before other threads log.
    uint32_t SetDebugFileName(const char* dir);
    // Opens the log for appending, rotating it first when it is too large; 0 or 0x800B.
    uint32_t Open() QVK_REQUIRES(m_logLock);
    void Close() QVK_REQUIRES(m_logLock);
    // Writes one line "<time>:<message>"; drops it silently when the file does not open.
    uint32_t Write(const char* message);
    // Writes a hex dump at level 2 and above.
    uint32_t HexDump(const char* name, const char* buffer, int length);
    void FormatCurrentTime() QVK_REQUIRES(m_logLock);
    // Forgets the file handle, releases and destroys logLock; the destroy status.
    uint32_t CleanUp();

    uint8_t level() const { return m_level.load(std::memory_order_relaxed); }
    uint8_t append() const { return m_append.load(std::memory_order_relaxed); }
    // Copies of the directory and path taken under logLock.
    void debugDir(char* out, size_t size);
    void logPath(char* out, size_t size);
    // Puts level and append back (SetLibParameters' undo); takes logLock.
    void restore(uint8_t level, uint8_t append);
    // Test hook: back to the load-time state (log off, append on, no path, lock gone).
    void resetForTest();
    // Sets dir (as SetDebugFileName) under logLock.
    uint32_t setDebugFileNameLocked(const char* dir);

private:
    VkMutex m_logLock{};
    FILE* m_logFile QVK_GUARDED_BY(m_logLock) = nullptr;
    std::atomic<bool> m_lockReady{false};  // logLock initialised and not destroyed
    char m_debugDir[VK_DEBUG_PATH_SIZE]{};  // guarded by m_logLock once initialised
    char m_logPath[VK_DEBUG_PATH_SIZE]{};   // guarded by m_logLock once initialised
    char m_timePrefix[128] QVK_GUARDED_BY(m_logLock){};
    std::atomic<uint8_t> m_level{0};
    std::atomic<uint8_t> m_append{1};
};

extern CVKDebug gVKDebug;

// printf-formatted line into a 1024-byte buffer (longer messages are cut), to gVKDebug.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugHexDump(const char* name, const char* buffer, int length);

// Rotates "path" into "path.1" .. "path.<generations-1>", dropping the oldest.
// 0 success; 1 nothing done (null path, generations 0 or above 99); 2 the final rename failed.
uint32_t RotateLog(const char* path, uint32_t generations);

// Writes the fixed location of the configuration file ("/var/log/vexkitconf.ini"); 1.
int GetDebugFileName(char* buffer, int size);

}  // namespace __QVK_VELTOLIB__
