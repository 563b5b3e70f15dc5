#ifndef ENV_TRACE_H
#define ENV_TRACE_H

// The system's diagnostic trace: a global level read from the trace properties file at start-up,
// an optional level per device, and two families of calls (ready texts, or printf-style formats).
// Lines go to a size-rotated log file (see env/TraceImpl.h for the writer). Tracing never throws
// and never stops the system.
//
// Threads: every operation is safe for concurrent use. A call whose level is below the governing
// level only reads atomics: it takes no lock, formats nothing and touches no file. A call that
// writes holds the trace mutex for the whole write, so lines never interleave.

#include <atomic>
#include <string>
#include <vector>

namespace env {

// Trace levels. A message of level L is written when the governing level is at least L.
// (Prefixed names: plain ERROR / DEBUG collide with common platform macros.)
enum TraceLevel {
    TRACE_OFF = 0,
    TRACE_ERROR = 1,
    TRACE_WARN = 2,
    TRACE_INFO = 3,
    TRACE_DEBUG = 4,
    TRACE_VERBOSE = 5
};

// Which controller events the event handler copies to the system log; only stored here.
enum EventLogLevel {
    EVENTS_NONE = 0,
    EVENTS_CRITICAL = 1,
    EVENTS_ALL = 2
};

// Level labels indexed by TraceLevel, each padded to seven characters.
inline constexpr const char* TRACE_LEVEL_STRINGS[] = {"OFF    ", "ERROR  ", "WARN   ",
                                                      "INFO   ", "DEBUG  ", "VERBOSE"};
// The two device names are references to strings made once and never destroyed: a thread that
// still traces while exit() runs reads them intact.
// Device name of messages that concern no device.
inline const std::string& INTERNAL = *new std::string("INTERNAL");
// Device name that stands for all devices in Trace::setLevel.
inline const std::string& DEVICE_ALL = *new std::string("ALL");
// Time stamp of a log line: month/day/year hour:minute:second.
inline constexpr char TIME_FORMAT[] = "%02d/%02d/%04d %02d:%02d:%02d";
// Kept for callers that print trace-like lines of their own.
inline constexpr char TRACE_FORMAT[] = "[%s]%5s(%s)%s - %s\n";
// Size of the message buffer of the format calls, terminating zero included.
inline constexpr int MESSAGE_SIZE = 17824;
// Size of the buffers for rotated log file names.
inline constexpr int FILE_NAME_SIZE = 1024;
// Log size in bytes (35 MiB) at which the log is rotated.
inline constexpr int FILE_MAX_SIZE = 36700160;
// Number of numbered old logs kept (".1" to ".4").
inline constexpr int NUM_FILES = 4;

class Trace {
public:
    // Text calls: write `message` as it stands (no format expansion) with the function and device
    // names. A device seen for the first time has level ERROR, so traceError writes whatever the
    // global level unless setLevel lowered that device to OFF. Written when the device's level or
    // the global level reaches the call's level.
    static void traceError(const std::string& message, const std::string& function,
                           const std::string& device);
    static void traceWarn(const std::string& message, const std::string& function,
                          const std::string& device);
    static void traceInfo(const std::string& message, const std::string& function,
                          const std::string& device);
    static void traceDebug(const std::string& message, const std::string& function,
                           const std::string& device);
    static void traceVerbose(const std::string& message, const std::string& function,
                             const std::string& device);

    // Format calls: printf-style, device "INTERNAL", empty function; governed by the global level
    // only. Messages are cut at MESSAGE_SIZE - 1 characters (with a WARN line saying so).
    // traceErrorFormat formats before it tests the level; the others only once the level passes.
    static void traceErrorFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void traceWarnFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void traceInfoFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void traceDebugFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void traceVerboseFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // "<name> Entering" / "<name> Leaving" at VERBOSE.
    static void traceEnter(const std::string& name);
    static void traceLeave(const std::string& name);

    // Device DEVICE_ALL sets the global level; any other device sets that device's level.
    static void setLevel(TraceLevel level, const std::string& device);
    static TraceLevel getGlobalTraceLevel();

    static EventLogLevel getLogDeviceEvents();
    static void setLogDeviceEvents(EventLogLevel level);

    // Read LEVEL / EVENTS from the trace properties file (called by System::startup). A key counts
    // only where a line, after leading blanks, begins with it; the last such line wins.
    // No file, or no data directory configured: the level stays unchanged.
    static void setTraceLevelFromFile();
    static void setDeviceEventsFromFile();

    // Writes the WARN line "Trace message size greater than limit, message truncated" (whatever
    // the levels) when `length`, taken as unsigned, exceeds MESSAGE_SIZE - 1. Returns `length`.
    static int checkReturnSize(int length);

    // True when a format call of `level` would be written. Lock-free.
    static bool isEnabled(TraceLevel level) {
        return s_GlobalTraceLevel.load(std::memory_order_relaxed) >= level;
    }

    // Test seam: back to the state of a fresh process (levels OFF, device map empty).
    static void resetForTesting();

    // While one lives, every ERROR message its thread traces, whether written or not, is also
    // appended to `into` (the message alone, without function or device), and not to the vector of
    // a recording made before it on the thread, which records again once this one ends. An answer
    // kept between requests records what making it traced, so that each request handing it on can
    // tell it again.
    class ErrorRecording {
    public:
        explicit ErrorRecording(std::vector<std::string>& into);
        ~ErrorRecording();
        ErrorRecording(const ErrorRecording&) = delete;
        ErrorRecording& operator=(const ErrorRecording&) = delete;

    private:
        std::vector<std::string>* m_Before;
    };

private:
    // Global level; read without a lock, written under the trace mutex.
    static inline std::atomic<int> s_GlobalTraceLevel{TRACE_OFF};
    // Highest level of any device in the device map, at least ERROR (an unseen device's level);
    // lets text calls below every level return without the lock.
    static inline std::atomic<int> s_MaxDeviceLevel{TRACE_ERROR};
    static inline std::atomic<int> s_LogDeviceEvents{EVENTS_NONE};

    static void traceText(int level, const std::string& message, const std::string& function,
                          const std::string& device);
};

} // namespace env

#endif // ENV_TRACE_H
