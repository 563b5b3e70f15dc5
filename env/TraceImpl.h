#ifndef ENV_TRACEIMPL_H
#define ENV_TRACEIMPL_H

// The platform's trace writer and the readers of the trace properties file: finds the log file,
// formats messages into a bounded buffer, appends time-stamped lines and rotates the log by size;
// reads the switches DIRECTCMD, PERSIST and PARITYLEVEL; names the message catalogue file.
//
// Line format: "MM/DD/YYYY hh:mm:ss [LEVEL  ] (<device>)<function> - <message>\n".
// Rotation: when the log reaches FILE_MAX_SIZE bytes, ".4" is deleted, ".3" -> ".4", ".2" -> ".3",
// ".1" -> ".2", the log -> ".1", and a new empty log is started.
//
// The Windows build (env/win) writes lines ending in CR LF, names the log DATA_DIR\QelaTraceLog.txt
// when FILE= is absent, reports nothing when the log cannot be opened, and reads the switches
// with its own key rules (PERSIST and PARITY values lower-cased; DIRECTCMD as here).
//
// Threads: every operation is safe for concurrent use. writeToFile is normally called under the
// trace mutex (env::Trace); m_Mutex (internal) guards the first determination of the log path and
// the switch readers and is always taken inside the trace mutex, never around it.

#include <cstdarg>
#include <string>

namespace env {

class TraceImpl {
public:
    // Data directory + "/providerTraceLog.properties".
    static std::string getPropertiesFile();
    // Data directory + "/" + "resource_en.properties" under the locale
    // "English_United States.1252", else "resource_default.properties".
    static std::string getResourceFile();
    // The log path: FILE= of the properties file, else "/opt/qvk/qela/logs/VeltoTraceLog.txt".
    // Determined by the first call and kept for the life of the process.
    static std::string getLogFile();

    // vsnprintf into `buffer` of MESSAGE_SIZE bytes; the wanted length goes through
    // Trace::checkReturnSize and is returned (negative on a formatting error).
    static int format(char* buffer, const char* format, va_list arguments);

    // Appends one line to the log, rotating first when the log has reached FILE_MAX_SIZE.
    // When the log cannot be opened or its size read, a system-log entry says so and the line is
    // lost. Never throws.
    static void writeToFile(int level, const std::string& message, const std::string& function,
                            const std::string& device);

    // Switches of the properties file, read afresh on every call. The first line that begins
    // (after leading blanks) with the key and "=" decides; its value counts when it is not empty
    // and contains one of the accepted words, else the default stays.
    // DIRECTCMD: "true"/"false", default "false".
    static std::string getVexKitConfigProperty();
    // PERSIST: "true"/"false", default "true".
    static std::string getPersistConfigProperty();
    // PARITYLEVEL: "raid5"/"raid6", default "raid5".
    static std::string getParityLevelConfigProperty();

#ifdef _WIN32
    // A copy of `text` with every character through the C library's tolower.
    static std::string lowerCaseCopy(const std::string& text);
#endif

    // The log path when FILE= is absent: "/opt/qvk/qela/logs/VeltoTraceLog.txt"; empty in the
    // Windows build, whose log is DATA_DIR\QelaTraceLog.txt.
    static const char* const DEFAULT_LOG_FILE;

    // Test seams; production code never calls these.
    // Replaces the default log path "/opt/qvk/qela/logs/VeltoTraceLog.txt".
    static void setDefaultLogFileForTesting(const std::string& path);
    // Forgets the determined log path, so that the next line determines it again.
    static void resetLogFileForTesting();
};

} // namespace env

#endif // ENV_TRACEIMPL_H
