#ifndef ENV_SYSTEM_H
#define ENV_SYSTEM_H

// Static services of the platform layer: start-up and the configuration files, the clock and the
// CIM datetime / interval texts, number and text conversions, host names, dynamic libraries, the
// system log and Base64.
//
// Configuration (Linux build): /etc/qvk/QVK_CONF (or the file the environment variable QVK_CONF_FILE names)
// names the configuration directory; its morvath.conf gives
// DATA_DIR=, LIBRARY_DIR=, VK_CALL_INTERVAL=, QV_MIB_PATH=, IR_MIB_PATH=. A key counts only where
// a line, after leading blanks, begins with it; the value is the text after the line's first "="
// (a trailing carriage return removed). Values are handed out as texts.
// An empty data or library directory is never turned into a path at "/": nothing is read,
// written or loaded there, and the attempt is traced at ERROR.
//
// The Windows build (env/win) implements the same operations with the Windows forms of its
// configuration file (./morvath.conf, else the registry value Root), its key rules, library file
// names, event log and time scale (milliseconds since 1601 of the local wall clock); it adds the
// members under _WIN32 below.
//
// Threads: every operation may run on any thread. startup/shutdown are called from one thread;
// the configuration getters return copies of values that change only during startup.
// Nothing here throws.

#include "env/Constants.h"
#include "env/Trace.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace env {

// Month argument of System::getTimeMillis.
enum Month {
    JANUARY = 0,
    FEBRUARY,
    MARCH,
    APRIL,
    MAY,
    JUNE,
    JULY,
    AUGUST,
    SEPTEMBER,
    OCTOBER,
    NOVEMBER,
    DECEMBER
};

class System {
public:
    // Joins directory and file names.
#ifdef _WIN32
    static constexpr char PATH_SEPARATOR[] = "\\";
#else
    static constexpr char PATH_SEPARATOR[] = "/";
#endif

    // ---- start-up and configuration ----
    // Loads morvath.conf and the trace levels once; later calls return at once until shutdown().
    // Failures are traced, never thrown.
    static void startup();
    // Clears the started flag so that a later startup() loads again; nothing else is reset.
    static void shutdown();
    // Reads morvath.conf of the configuration directory into the fields below.
    static void loadConfigurationData();
    // The configuration directory: the first word of /etc/qvk/QVK_CONF, or empty.
    static std::string getConfigLocation();
    static std::string getDataPath();
    static std::string getLibraryPath();
    static std::string getVkCallInterval();
    static std::string getQvMibPath();
    static std::string getIrMibPath();
    // Data directory + "/providerTraceLog.properties".
    static std::string getPropertiesFile();
    // Data directory + "/" + `name`; empty (with an ERROR trace naming `name`) when no data
    // directory is configured. Use it for every file kept in the data directory.
    static std::string getDataFilePath(const std::string& name);
    // The lines of the data-directory file `name`, lines beginning with "#" left out, empty lines
    // kept. Missing file or no data directory: empty list.
    static std::list<std::string> getLinesFromFile(const std::string& name);

    // ---- time ----
    // Now, in milliseconds since the epoch; 0 (with an ERROR trace) when the clock cannot be read.
    static unsigned long long getCurrentTimeMillis();
    // Milliseconds since the epoch of a local date and time (daylight saving as in force at that
    // time); out-of-range fields are normalised by the C library.
    static unsigned long long getTimeMillis(unsigned int year, Month month, unsigned int day,
                                            unsigned int hour, unsigned int minute,
                                            unsigned int second, unsigned int millisecond);
    // Current distance of local time from UTC: sign '+' when local time is ahead or equal.
    static void getTimeOffset(int& minutes, char& sign);
    // CIM datetime text (UTC fields, offset "+000") of an instant in milliseconds.
    static std::string getTimeDateTime(unsigned long long milliseconds);
    static std::string getCurrentTimeDateTime();
    // CIM interval text "ddddddddhhmmss.mmmmmm:000" of a duration.
    static std::string getTimeIntervalFromTimeMillis(unsigned long long milliseconds);
    // Milliseconds of a CIM interval text; missing fields of a short text count as 0.
    static unsigned long long getTimeMillisFromTimeInterval(const std::string& interval);
    // Milliseconds since the epoch of a CIM datetime text, its UTC offset applied;
    // 0 when malformed or out of range.
    static unsigned long long cimStrTime2Uint64Time(const std::string& dateTime);
    // The local time of `seconds` since 1970-01-01 00:00 UTC as the C library's asctime writes
    // it ("Thu Jan  1 00:00:00 1970": 24 characters, no line end); empty when it cannot be
    // converted. For dumps read by people.
    static std::string getLocalTimeText(long long seconds);
    // Suspends the calling thread for `milliseconds` (any length).
    static void sleep(unsigned long long milliseconds);

    // ---- texts and numbers ----
    // Splits at any of `delimiters`; a double quote toggles a quoted state in which delimiters do
    // not split (quotes stay in the token); empty tokens are dropped.
    static std::vector<std::string> tokenize(const std::string& text,
                                             const std::string& delimiters);
    static bool isLeap(int year);
    // atoi rules.
    static int stringToInt(const std::string& text);
    // atoll rules.
    static long long stringToLongLong(const std::string& text);
    // Low 32 bits of the atoll value.
    static unsigned int stringToUnsignedInt(const std::string& text);
    // Strict decimal: any character other than 0-9 (or an empty text) gives 0; wraps mod 2^64.
    static unsigned long long stringToUnsignedLongLong(const std::string& text);
    // The number at the start of `text` read as atoi reads it (leading white space, an optional
    // sign, then decimal digits; 0 when no digit follows), held within `low` to `high`: a number
    // beyond either end gives that end. For numbers read from files (descriptions, configuration,
    // repository.xml): no overflow whatever the digits, and each character is read once.
    static long long boundedDecimal(const char* text, long long low, long long high);
    static std::string longLongToString(long long value);
    static std::string unsignedLongLongToString(unsigned long long value);
    // Removes trailing blanks (the blank character only) in place.
    static void rTrim(std::string& text);
    // Removes leading and trailing blanks (the blank character only; tabs stay) in place. Never
    // throws: a failure is traced at ERROR and the text keeps what was already erased.
    static void trim(std::string& text);
    // The printable, non-blank characters of `data`, in order; null gives "" and a DEBUG trace.
    static std::string truncateNonPrintableChars(const char* data);

    // ---- host and libraries ----
    // The host name, or empty.
    static std::string getHostName();
    // The canonical host name, or the plain host name when none is found.
    static std::string getFullyQualifiedHostName();
    // Loads LIBRARY_DIR + "/lib" + name + ".so". Returns the handle (the caller unloads it with
    // unLoadLibrary), or null after ERROR traces (also when no library directory is configured).
    static void* loadLibrary(const std::string& name);
    static void unLoadLibrary(void* handle);
    // Address of `symbol` in the library, or null.
    static void* getAddressFromLibrary(void* handle, const std::string& symbol);

    // ---- system log ----
    // One entry "<source> :: <message>" in the system log under the identity VENDOR_STRING, user
    // facility; ERROR -> error, WARN -> warning, DEBUG/VERBOSE -> debug, others informational.
    static void logEvent(const std::string& message, const std::string& source, TraceLevel level);

    // ---- Base64 ----
    // b64_encode / b64_decode of env/b64.h (null destination: the size needed; 0 on failure).
    static unsigned long encodeB64(void const* source, unsigned long sourceLength, char* dest,
                                   unsigned long destLength);
    static unsigned long decodeB64(char const* source, unsigned long sourceLength, void* dest,
                                   unsigned long destLength);

#ifdef _WIN32
    // ---- Windows only ----
    // Copies LEVEL, EVENTS, AUTODISCOVER and MAXSYSTEMSALLOWED of the properties file into the
    // configuration properties (replacing earlier values of the same key); called by startup.
    // A missing file changes nothing. Never throws.
    static void loadConfigProperties();
    // A copy of the configuration properties loadConfigProperties filled (empty at start).
    static std::map<std::string, std::string> getConfigProperties();
    // COM's impersonation level of the calling thread's token: 1 anonymous, 2 identify,
    // 3 impersonate, 4 delegate; 4 when the thread has no token of its own, 1 when the token or
    // its level cannot be read.
    static int getImpersonationLevel();
    // The host's IPv4 addresses in dotted form, in the resolver's order (loopback and repeats
    // kept); empty when the host name cannot be resolved.
    static std::vector<std::string> getSystemIP();
    // Interactive logon check of `user` ("account@domain", or an account without domain) with
    // `password`; true when the logon succeeds. Neither the password nor the account is traced.
    static bool authenticateUser(const std::string& user, const std::string& password);
#endif

    // ---- test seams; production code never calls these ----
#ifndef _WIN32
    // Replaces the location file "/etc/qvk/QVK_CONF".
    static void setLocationFileForTesting(const std::string& path);
    // Receives system-log entries instead of the system log (priority as syslog's LOG_*).
    // Null restores the system log.
    using EventLogSink = void (*)(int priority, const std::string& identity,
                                  const std::string& text);
    static void setEventLogSinkForTesting(EventLogSink sink);
#endif
    // The clock getCurrentTimeMillis reads instead of the host's (and with it every time taken
    // from now), in the platform's scale: a test holds it still, or moves it, so that values it
    // reads at two instants compare. Null restores the host's clock.
    using ClockForTesting = unsigned long long (*)();
    static void setClockForTesting(ClockForTesting clock);
    // Back to a fresh process: not started, every configuration field empty.
    static void resetForTesting();

private:
    // The clock setClockForTesting gave, or null (read by each platform's getCurrentTimeMillis).
    static ClockForTesting clockForTesting();
};

} // namespace env

#endif // ENV_SYSTEM_H
