// The Windows trace writer: CR LF lines, the log's name, and the rotation at FILE_MAX_SIZE bytes.

#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "tests/win/platform/WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Size of a file, -1 when it does not exist.
long long sizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Makes `path` exactly `size` bytes long, beginning with `marker` (the rest is a hole the file
// system does not store).
void makeFileOfSize(const std::string& path, const std::string& marker, long long size) {
    envtest::writeFile(path, marker);
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(::SetEndOfFile(file));
    ::CloseHandle(file);
}

std::string firstBytes(const std::string& path, std::size_t count) {
    return envtest::readFile(path).substr(0, count);
}

class WinTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
        m_Log = envtest::logFile();
    }
    std::string m_Log;
};

TEST_F(WinTraceTest, LinesEndInCarriageReturnAndLineFeed) {
    env::Trace::traceError("disk 3 failed", "Fn", "ctrl0");
    env::Trace::traceErrorFormat("%s=%d", "count", 7);
    const std::string bytes = envtest::readFile(m_Log);
    const std::string first = bytes.substr(0, bytes.find("\r\n"));
    ASSERT_TRUE(envtest::hasTimeStamp(first)) << first;
    EXPECT_EQ(" [ERROR  ] (ctrl0)Fn - disk 3 failed", first.substr(19));
    for (std::string::size_type at = bytes.find('\n'); at != std::string::npos;
         at = bytes.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a line feed without its carriage return";
    EXPECT_NE(std::string::npos, bytes.find(" [ERROR  ] (INTERNAL) - count=7\r\n"));
    EXPECT_EQ(bytes.size() - 2, bytes.rfind("\r\n"));
}

TEST_F(WinTraceTest, ALogAtTheLimitIsRotatedBeforeTheNextLine) {
    makeFileOfSize(m_Log, "live", env::FILE_MAX_SIZE - 1);
    env::Trace::traceError("below the limit", "", env::INTERNAL);
    EXPECT_EQ(-1, sizeOf(m_Log + ".1")) << "one byte below the limit is no reason to rotate";
    const long long grown = sizeOf(m_Log);
    EXPECT_GT(grown, env::FILE_MAX_SIZE);  // the line that crosses the limit is written whole

    makeFileOfSize(m_Log, "full", env::FILE_MAX_SIZE);
    env::Trace::traceError("after rotation", "", env::INTERNAL);
    EXPECT_EQ(env::FILE_MAX_SIZE, sizeOf(m_Log + ".1"));
    EXPECT_EQ("full", firstBytes(m_Log + ".1", 4));
    const auto lines = envtest::logLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("after rotation"));
}

TEST_F(WinTraceTest, FiveRotationsKeepTheLiveLogAndFourNumberedOnes) {
    for (int n = 1; n <= env::NUM_FILES; ++n)
        envtest::writeFile(m_Log + "." + std::to_string(n), "old" + std::to_string(n));
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        makeFileOfSize(m_Log, "gen" + std::to_string(round), env::FILE_MAX_SIZE);
        env::Trace::traceError("line " + std::to_string(round), "", env::INTERNAL);
    }
    // Newest first: .1 is the log of round 5, .4 that of round 2; round 1 and every old log are gone.
    for (int n = 1; n <= env::NUM_FILES; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ("gen" + std::to_string(6 - n), firstBytes(m_Log + "." + std::to_string(n), 4));
    }
    EXPECT_EQ(-1, sizeOf(m_Log + ".5"));
    int files = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((m_Log + "*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do
        ++files;
    while (::FindNextFileA(search, &found));
    ::FindClose(search);
    EXPECT_EQ(1 + env::NUM_FILES, files);
    const auto lines = envtest::logLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("line 5"));
}

TEST_F(WinTraceTest, LogNameFromDataDirectoryAndFileKey) {
    // The sandbox's log override off: the Windows default name applies.
    env::TraceImpl::setDefaultLogFileForTesting("");
    // Before the configuration is read there is no data directory: the line is not written at
    // the root of the drive, and the name stays open.
    env::Trace::traceError("before start-up", "", env::INTERNAL);
    EXPECT_EQ("", env::TraceImpl::getLogFile());

    const std::string data = wintest::sandboxSubdir("data");
    struct Row {
        const char* name;
        bool hasProperties;
        std::string properties;
        std::string log;
    };
    const std::string custom = envtest::sandboxDir() + "\\custom.txt";
    const Row rows[] = {
        {"no properties file", false, "", data + "\\QelaTraceLog.txt"},
        {"FILE= anywhere in a line", true, "LOGFILE=" + custom + "\r\n", custom},
        {"empty FILE= keeps the default; a second FILE= is not read", true,
         "FILE=\r\nFILE=" + custom + "\r\n", data + "\\QelaTraceLog.txt"},
        {"comment skipped", true, "#FILE=C:\\x.txt\r\nFILE=" + custom + "\r\n", custom},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::DeleteFileA((data + "\\providerTraceLog.properties").c_str());
        if (row.hasProperties)
            envtest::writeFile(data + "\\providerTraceLog.properties", row.properties);
        env::TraceImpl::resetLogFileForTesting();
        envtest::writeFile(".\\morvath.conf", "DATA_DIR=" + data + "\r\n");
        env::System::loadConfigurationData();
        env::Trace::traceError("configured", "", env::INTERNAL);
        EXPECT_EQ(row.log, env::TraceImpl::getLogFile());
        EXPECT_NE(std::string::npos, envtest::readFile(row.log).find("configured\r\n"));
        // Fixed for the life of the process: a changed properties file is not read again.
        envtest::writeFile(data + "\\providerTraceLog.properties", "FILE=C:\\other.txt\r\n");
        EXPECT_EQ(row.log, env::TraceImpl::getLogFile());
        ::DeleteFileA(row.log.c_str());
    }
    env::TraceImpl::setDefaultLogFileForTesting(envtest::logFile());
}

} // namespace
