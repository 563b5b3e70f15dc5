#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/ScopedUmask.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <syslog.h>
#include <unistd.h>

namespace {

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        m_Data = envtest::sandboxDir() + "/data";
        std::filesystem::create_directories(m_Data);
    }
    // Starts the platform with a properties file holding `properties`.
    void startWith(const std::string& properties) {
        envtest::writeFile(m_Data + "/providerTraceLog.properties", properties);
        envtest::useDataDir(m_Data);
    }
    std::string m_Data;
};

TEST_F(TraceTest, LineFormatToTheCharacter) {
    env::Trace::traceError("Unable to read system time.", "System::getCurrentTimeMillis()",
                           env::INTERNAL);
    env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
    env::Trace::traceVerboseFormat("value %d", 7);
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(envtest::hasTimeStamp(lines[0])) << lines[0];
    EXPECT_EQ(lines[0].substr(19), " [ERROR  ] (INTERNAL)System::getCurrentTimeMillis() - Unable "
                                   "to read system time.");
    EXPECT_EQ(lines[1].substr(19), " [VERBOSE] (INTERNAL) - value 7");
    EXPECT_STREQ(env::TRACE_LEVEL_STRINGS[0], "OFF    ");
    EXPECT_STREQ(env::TRACE_LEVEL_STRINGS[3], "INFO   ");
}

TEST_F(TraceTest, TextAndFormatCallsFollowDeviceAndGlobalLevels) {
    // Global level OFF: a text ERROR call for a new device writes, an ERROR format call does not.
    env::Trace::traceError("text error", "", "newdev");
    env::Trace::traceErrorFormat("format error");
    env::Trace::traceWarn("warn below", "", "newdev");
    ASSERT_EQ(envtest::logLines().size(), 1u);

    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    env::Trace::setLevel(env::TRACE_DEBUG, "ctrl0");
    env::Trace::traceDebug("ctrl0 debug", "F", "ctrl0");
    env::Trace::traceDebug("internal debug", "F", env::INTERNAL);
    env::Trace::traceVerbose("ctrl0 verbose", "F", "ctrl0");
    env::Trace::traceDebugFormat("format debug");
    env::Trace::traceErrorFormat("format %s", "error");
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19), " [DEBUG  ] (ctrl0)F - ctrl0 debug");
    EXPECT_EQ(lines[1].substr(19), " [ERROR  ] (INTERNAL) - format error");

    // A device lowered to OFF drops even its text ERROR calls while the global level is OFF.
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    env::Trace::setLevel(env::TRACE_OFF, "quiet");
    env::Trace::traceError("dropped", "", "quiet");
    EXPECT_TRUE(envtest::logLines().empty());
    EXPECT_EQ(env::Trace::getGlobalTraceLevel(), env::TRACE_OFF);
}

TEST_F(TraceTest, LevelsFromPropertiesFile) {
    struct Row {
        const char* name;
        const char* properties;
        env::TraceLevel level;
        env::EventLogLevel events;
    };
    const Row rows[] = {
        {"debug", "LEVEL=DEBUG\n", env::TRACE_DEBUG, env::EVENTS_NONE},
        {"lower case is off", "LEVEL=INFO\nLEVEL=debug\n", env::TRACE_OFF, env::EVENTS_NONE},
        {"trailing blank is off", "LEVEL=INFO\nLEVEL=INFO \n", env::TRACE_OFF, env::EVENTS_NONE},
        {"parity level line does not count", "LEVEL=DEBUG\nPARITYLEVEL=raid5\n", env::TRACE_DEBUG,
         env::EVENTS_NONE},
        {"carriage return stripped", "LEVEL=WARN\r\nEVENTS=ALL\r\n", env::TRACE_WARN,
         env::EVENTS_ALL},
        {"leading blanks", "  LEVEL=VERBOSE\n\tEVENTS=CRITICAL\n", env::TRACE_VERBOSE,
         env::EVENTS_CRITICAL},
        {"last line wins", "LEVEL=ERROR\nLEVEL=INFO\nEVENTS=ALL\nEVENTS=x\n", env::TRACE_INFO,
         env::EVENTS_NONE},
        {"comment ignored", "LEVEL=INFO\n#LEVEL=VERBOSE\n", env::TRACE_INFO, env::EVENTS_NONE},
        {"key inside another key ignored", "LEVEL=INFO\nNOTEVENTS=ALL\nXLEVEL=OFF\n",
         env::TRACE_INFO, env::EVENTS_NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startWith(row.properties);
        EXPECT_EQ(env::Trace::getGlobalTraceLevel(), row.level);
        EXPECT_EQ(env::Trace::getLogDeviceEvents(), row.events);
    }
}

TEST_F(TraceTest, LogPathFromPropertiesFileIsFixedOnce) {
    const std::string custom = envtest::sandboxDir() + "/custom.log";
    struct Row {
        const char* name;
        std::string properties;
        std::string path;
    };
    const Row rows[] = {
        {"FILE= used", "FILE=" + custom + "\r\n", custom},
        {"empty FILE= keeps default", "FILE=\nFILE=" + custom + "\n", envtest::logFile()},
        {"second FILE= ignored", "FILE=" + custom + "\nFILE=/elsewhere\n", custom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startWith(row.properties);
        EXPECT_EQ(env::TraceImpl::getLogFile(), row.path);
    }
    // Determined once per process: a changed file is not read again.
    envtest::writeFile(m_Data + "/providerTraceLog.properties", "FILE=/changed\n");
    EXPECT_EQ(env::TraceImpl::getLogFile(), custom);
}

TEST_F(TraceTest, FormatMessageBoundary) {
    env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
    const std::string exact(env::MESSAGE_SIZE - 1, 'a');
    env::Trace::traceInfoFormat("%s", exact.c_str());
    auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 19 + std::string(" [INFO   ] (INTERNAL) - ").size() + exact.size());

    envtest::removeLog();
    const std::string longer(env::MESSAGE_SIZE, 'b');
    env::Trace::traceInfoFormat("%s", longer.c_str());
    lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19),
              " [WARN   ] (INTERNAL) - Trace message size greater than limit, message truncated");
    EXPECT_EQ(lines[1].substr(19), " [INFO   ] (INTERNAL) - " + longer.substr(0, longer.size() - 1));

    // ERROR formats before its level test: the warning appears even with tracing OFF.
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    env::Trace::traceErrorFormat("%s", longer.c_str());
    lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Trace message size greater than limit"), std::string::npos);
}

TEST_F(TraceTest, RotationAtLimitKeepsFourNumberedLogs) {
    const std::string log = envtest::logFile();
    for (int n = 1; n <= 4; ++n)
        envtest::writeFile(log + "." + std::to_string(n), "old " + std::to_string(n));
    // A sparse log of exactly the limit.
    envtest::writeFile(log, "");
    ASSERT_EQ(::truncate(log.c_str(), env::FILE_MAX_SIZE), 0);

    env::Trace::traceError("after rotation", "", env::INTERNAL);

    EXPECT_EQ(envtest::readFile(log + ".4"), "old 3");
    EXPECT_EQ(envtest::readFile(log + ".3"), "old 2");
    EXPECT_EQ(envtest::readFile(log + ".2"), "old 1");
    EXPECT_EQ(std::filesystem::file_size(log + ".1"), static_cast<std::uintmax_t>(env::FILE_MAX_SIZE));
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(19), " [ERROR  ] (INTERNAL) - after rotation");

    // One byte below the limit: no rotation.
    ASSERT_EQ(::truncate(log.c_str(), env::FILE_MAX_SIZE - 1), 0);
    env::Trace::traceError("appended", "", env::INTERNAL);
    EXPECT_EQ(envtest::readFile(log + ".4"), "old 3");
    EXPECT_GT(std::filesystem::file_size(log), static_cast<std::uintmax_t>(env::FILE_MAX_SIZE));
}

// The log is made for the provider's user alone, whatever the umask: the first line and the new log
// a rotation starts.
TEST_F(TraceTest, LogFilesAreMadeForTheProvidersUserOnly) {
    envtest::ScopedUmask const open(0);
    const std::string log = envtest::logFile();
    envtest::removeLog();
    env::Trace::traceError("first line", "", env::INTERNAL);
    EXPECT_EQ(envtest::permissionsOf(log), 0600);

    ASSERT_EQ(::truncate(log.c_str(), env::FILE_MAX_SIZE), 0);
    env::Trace::traceError("after rotation", "", env::INTERNAL);
    EXPECT_EQ(envtest::logLines().size(), 1u);
    EXPECT_EQ(envtest::permissionsOf(log), 0600);
}

TEST_F(TraceTest, RotationWithMissingNumberedLogs) {
    const std::string log = envtest::logFile();
    envtest::writeFile(log + ".2", "old 2");
    envtest::writeFile(log, "");
    ASSERT_EQ(::truncate(log.c_str(), env::FILE_MAX_SIZE), 0);
    env::Trace::traceError("line", "", env::INTERNAL);
    EXPECT_EQ(envtest::readFile(log + ".3"), "old 2");
    EXPECT_FALSE(std::filesystem::exists(log + ".2"));
    EXPECT_FALSE(std::filesystem::exists(log + ".4"));
    EXPECT_TRUE(std::filesystem::exists(log + ".1"));
    EXPECT_EQ(envtest::logLines().size(), 1u);
}

TEST_F(TraceTest, UnwritableLogGoesToSystemLog) {
    startWith("FILE=" + envtest::sandboxDir() + "/missing-dir/trace.log\n");
    env::Trace::traceError("lost", "", env::INTERNAL);
    const auto entries = envtest::eventLogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, LOG_INFO);
    EXPECT_EQ(entries[0].second, "Trace :: Unable to open log file");
}

TEST_F(TraceTest, SystemLogPriorities) {
    struct Row {
        env::TraceLevel level;
        int priority;
    };
    const Row rows[] = {{env::TRACE_OFF, LOG_INFO},    {env::TRACE_ERROR, LOG_ERR},
                        {env::TRACE_WARN, LOG_WARNING}, {env::TRACE_INFO, LOG_INFO},
                        {env::TRACE_DEBUG, LOG_DEBUG},  {env::TRACE_VERBOSE, LOG_DEBUG}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        envtest::clearEventLog();
        env::System::logEvent("drive failed", "EVENTS", row.level);
        const auto entries = envtest::eventLogEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].first, row.priority);
        EXPECT_EQ(entries[0].second, "EVENTS :: drive failed");
    }
}

TEST_F(TraceTest, FunctionLoggerTracesEntryAndExitAtVerboseOnly) {
    {
        env::FunctionLogger fl("Quiet::method");
        EXPECT_STREQ(fl.name(), "Quiet::method");
    }
    EXPECT_TRUE(envtest::logLines().empty());

    env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
    {
        const std::string name = std::string("Loud::") + "method";
        env::FunctionLogger fl(name);
        env::Trace::traceInfoFormat("%s: inside", fl.name());
    }
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(19), " [VERBOSE] (INTERNAL) - Loud::method Entering");
    EXPECT_EQ(lines[1].substr(19), " [INFO   ] (INTERNAL) - Loud::method: inside");
    EXPECT_EQ(lines[2].substr(19), " [VERBOSE] (INTERNAL) - Loud::method Leaving");
}

TEST_F(TraceTest, EmptyDataDirectoryReadsNoPropertiesAndSaysSo) {
    envtest::startWithConfig("LIBRARY_DIR=/x\n");
    EXPECT_EQ(env::TraceImpl::getVexKitConfigProperty(), "false");
    EXPECT_EQ(env::TraceImpl::getLogFile(), envtest::logFile());
    bool traced = false;
    for (const auto& line : envtest::logLines())
        traced = traced || line.find("DATA_DIR is empty") != std::string::npos;
    EXPECT_TRUE(traced);
}

} // namespace
