// The Windows configuration file, the properties readers, library loading, start-up and the
// number helpers of env/win.

#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "tests/win/platform/WinTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Cases write morvath.conf or the properties file, let env::System and env::TraceImpl read it, and
// compare the getters and the trace log with what the text should give; the last case checks the
// number and text helpers without files. env::System keeps what it read until shutdown, so cases
// that start it also shut it down for the next one. The trace level is set after the reset because
// some cases look for messages in the log, and start-up replaces that level.
class WinConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    }
};

TEST_F(WinConfigTest, MorvathLinesByTheWindowsKeyRules) {
    struct Row {
        const char* name;
        const char* text;
        const char* data;
        const char* library;
        const char* interval;
    };
    // The value is all that follows the first =, blanks included: "DATA_DIR = C:\x" gives " C:\x"
    // with its leading blank. In "LIBRARY_DIR=C:\DATA_DIR" the word DATA_DIR stands in the value,
    // yet the line sets the data path and leaves the library path empty. A # after a blank does
    // not make a comment, so " #LIBRARY_DIR=C:\l" still sets the library path.
    const Row rows[] = {
        {"CR LF lines", "DATA_DIR=C:\\d\r\nLIBRARY_DIR=C:\\l\r\nVK_CALL_INTERVAL=30\r\n", "C:\\d",
         "C:\\l", "30"},
        {"blank after = kept", "DATA_DIR = C:\\x\n", " C:\\x", "", ""},
        {"key word anywhere, DATA_DIR tested first", "LIBRARY_DIR=C:\\DATA_DIR\n", "C:\\DATA_DIR",
         "", ""},
        {"key word without = is no setting", "DATA_DIR C:\\x\nLIBRARY_DIR\n", "", "", ""},
        {"comment only in the first column", "#DATA_DIR=C:\\x\n #LIBRARY_DIR=C:\\l\n", "", "C:\\l",
         ""},
        {"only the first = splits", "DATA_DIR=C:\\a=b\n", "C:\\a=b", "", ""},
        {"later line replaces", "DATA_DIR=C:\\a\nDATA_DIR=C:\\b\n", "C:\\b", "", ""},
        {"no MIB keys", "QV_MIB_PATH=C:\\m\nIR_MIB_PATH=C:\\n\n", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without a reset per row, a value set by an earlier row would remain where this row
        // expects an empty one.
        envtest::resetAll();
        envtest::writeFile(".\\morvath.conf", row.text);
        env::System::loadConfigurationData();
        EXPECT_EQ(row.data, env::System::getDataPath());
        EXPECT_EQ(row.library, env::System::getLibraryPath());
        EXPECT_EQ(row.interval, env::System::getVkCallInterval());
        // Expected empty in all rows, including the one that names both MIB keys.
        EXPECT_EQ("", env::System::getQvMibPath());
        EXPECT_EQ("", env::System::getIrMibPath());
    }
}

TEST_F(WinConfigTest, AKeyLineEndingInItsEqualsIsTracedAndEmptiesTheValue) {
    // The first line sets C:\a so that the second can be seen to clear it; an empty value replaces
    // the earlier one instead of being skipped.
    envtest::writeFile(".\\morvath.conf", "DATA_DIR=C:\\a\nDATA_DIR=\nLIBRARY_DIR=\n");
    env::System::loadConfigurationData();
    EXPECT_EQ("", env::System::getDataPath());
    EXPECT_TRUE(wintest::logHas(
        "System::loadConfigurationData()::Data line improperly formatted: DATA_DIR="));
    EXPECT_TRUE(wintest::logHas(
        "System::loadConfigurationData()::Library line improperly formatted: LIBRARY_DIR="));
}

TEST_F(WinConfigTest, StartupReadsOnceUntilShutdown) {
    envtest::startWithConfig("DATA_DIR=C:\\first\n");
    EXPECT_EQ("C:\\first", env::System::getDataPath());
    envtest::writeFile(".\\morvath.conf", "DATA_DIR=C:\\second\n");
    // A second start-up without a shutdown between does not read the file again, so the first path
    // stays although the file has changed.
    env::System::startup();
    EXPECT_EQ("C:\\first", env::System::getDataPath());
    env::System::shutdown();
    env::System::startup();
    EXPECT_EQ("C:\\second", env::System::getDataPath());
    env::System::shutdown();
}

TEST_F(WinConfigTest, PathsOfTheDataDirectory) {
    const std::string data = wintest::sandboxSubdir("data");
    envtest::useDataDir(data);
    EXPECT_EQ(data + "\\providerTraceLog.properties", env::System::getPropertiesFile());
    // Both classes must name the same file, or the switches would be read from another place than
    // the settings copied at start-up.
    EXPECT_EQ(data + "\\providerTraceLog.properties", env::TraceImpl::getPropertiesFile());
    EXPECT_EQ(data + "\\repository.xml", env::System::getDataFilePath("repository.xml"));
    EXPECT_EQ(data + "\\resource_default.properties", env::TraceImpl::getResourceFile());
    env::System::shutdown();
}

// Each row is the whole properties file; the first line holding a key decides.
TEST_F(WinConfigTest, SwitchesOfThePropertiesFile) {
    struct Row {
        const char* name;
        const char* text;  // nullptr: no file
        const char* directCmd;
        const char* persist;
        const char* parity;
    };
    // Expected values follow the getters' own rules. "DIRECTCMD=maybe" gives "false" and ends the
    // search, so the "DIRECTCMD=true" below it has no effect; in the same way an empty "PERSIST="
    // gives the default "true" in spite of the later "PERSIST=false". Values are not trimmed:
    // "DIRECTCMD=true " keeps its trailing blank.
    const Row rows[] = {
        {"no file: defaults", nullptr, "false", "true", "raid5"},
        {"CR LF lines carry no CR", "DIRECTCMD=true\r\nPERSIST=false\r\nPARITY=raid6\r\n", "true",
         "false", "raid6"},
        {"DIRECTCMD is case-sensitive, PERSIST and PARITY are lower-cased",
         "DIRECTCMD=TRUE\nPERSIST=FALSE\nPARITY=RAID6\n", "false", "false", "raid6"},
        {"value returned whole", "DIRECTCMD=true \nPERSIST=untrue\n", "true ", "untrue", "raid5"},
        {"commented DIRECTCMD after a blank does not count", " #DIRECTCMD=true\n", "false", "true",
         "raid5"},
        {"longer key does not count for DIRECTCMD", "XDIRECTCMD=true\n", "false", "true", "raid5"},
        {"DIRECTCMD after leading blanks counts", "  DIRECTCMD=true\n", "true", "true", "raid5"},
        {"PERSIST and PARITY anywhere in a line", "XPERSIST=false\nMYPARITY=raid6\n", "false",
         "false", "raid6"},
        {"comment lines skipped", "#PERSIST=false\n#PARITY=raid6\n", "false", "true", "raid5"},
        {"PARITYLEVEL is not a parity line", "PARITYLEVEL=raid6\n", "false", "true", "raid5"},
        {"first matching line decides", "DIRECTCMD=maybe\nDIRECTCMD=true\nPERSIST=\nPERSIST=false\n",
         "false", "true", "raid5"},
    };
    const std::string data = wintest::sandboxSubdir("data");
    // Started once for all rows: the three getters read the properties file when called, so a
    // changed file shows without a new start-up.
    envtest::useDataDir(data);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::DeleteFileA(env::System::getPropertiesFile().c_str());
        // With nullptr the file stays deleted and the getters fall back on their defaults; the
        // deletion above keeps the previous row's file from answering.
        if (row.text != nullptr)
            envtest::writeFile(env::System::getPropertiesFile(), row.text);
        EXPECT_EQ(row.directCmd, env::TraceImpl::getVexKitConfigProperty());
        EXPECT_EQ(row.persist, env::TraceImpl::getPersistConfigProperty());
        EXPECT_EQ(row.parity, env::TraceImpl::getParityLevelConfigProperty());
    }
    env::System::shutdown();
}

TEST_F(WinConfigTest, StartupCopiesFourKeysOfThePropertiesFile) {
    const std::string data = wintest::sandboxSubdir("data");
    // Written before useDataDir, because the keys are copied at start-up. "LEVEL=3 EVENTS=2" is
    // one setting whose value runs to the line's end, and EVENTS ends as 1 from its own line.
    // AUTODISCOVER has no = and is stored with its own name as value. PARITY is not among the
    // copied keys, and the values carry no CR.
    envtest::writeFile(data + "\\providerTraceLog.properties",
                       "#LEVEL=9\r\nLEVEL=3 EVENTS=2\r\nEVENTS=1\r\nAUTODISCOVER\r\n"
                       "MAXSYSTEMSALLOWED=4\r\nPARITY=raid5\r\n");
    envtest::useDataDir(data);
    const std::map<std::string, std::string> expected = {{"LEVEL", "3 EVENTS=2"},
                                                         {"EVENTS", "1"},
                                                         {"AUTODISCOVER", "AUTODISCOVER"},
                                                         {"MAXSYSTEMSALLOWED", "4"}};
    EXPECT_EQ(expected, env::System::getConfigProperties());
    env::System::shutdown();
}

TEST_F(WinConfigTest, StorageLibraryFromTheLibraryDirectory) {
    const std::string probeDir = wintest::programDir() + "\\probe";
    envtest::startWithConfig("LIBRARY_DIR=" + probeDir + "\n");
    env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);  // start-up read the level: none
    // The caller gives the bare name; the library directory and ".dll" are added, as the traced
    // path shows.
    void* handle = env::System::loadLibrary("qvkwinprobe");
    ASSERT_NE(nullptr, handle);
    EXPECT_TRUE(wintest::logHas("Loading library from: " + probeDir + "\\qvkwinprobe.dll"));
    auto answer = reinterpret_cast<int (*)()>(env::System::getAddressFromLibrary(handle, "qvkProbeAnswer"));
    ASSERT_NE(nullptr, answer);
    // Called before the library is unloaded, since the address is no longer valid afterwards.
    EXPECT_EQ(42, answer());
    EXPECT_EQ(nullptr, env::System::getAddressFromLibrary(handle, "noSuchEntry"));
    env::System::unLoadLibrary(handle);

    // A missing file gives a null handle and a trace with the full path tried.
    EXPECT_EQ(nullptr, env::System::loadLibrary("veltolib"));
    EXPECT_TRUE(wintest::logHas("Failed to load library: " + probeDir + "\\veltolib.dll"));
    env::System::shutdown();

    // Without a library directory nothing is loaded from the root of the drive.
    envtest::startWithConfig("DATA_DIR=C:\\d\n");
    env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
    // With an empty library directory the path would be "\qvkwinprobe.dll", at the root of the
    // current drive. The failure must be traced without a loading line. The earlier successful
    // load cannot disturb that check, because its line has the probe directory before the
    // backslash.
    EXPECT_EQ(nullptr, env::System::loadLibrary("qvkwinprobe"));
    EXPECT_TRUE(wintest::logHas("Failed to load library: \\qvkwinprobe.dll"));
    EXPECT_FALSE(wintest::logHas("Loading library from: \\qvkwinprobe.dll"));
    env::System::shutdown();
}

TEST_F(WinConfigTest, StrictAndClampingNumberParsers) {
    struct LongLongRow {
        const char* text;
        long long value;
    };
    // The whole text must be digits with at most a leading minus; a blank, a plus or a trailing
    // letter gives 0. A result of 0 therefore does not tell a refused text from "0". Both ends of
    // the long long range are still accepted.
    const LongLongRow longLongs[] = {
        {"-42", -42}, {" 42", 0}, {"+42", 0}, {"42a", 0}, {"", 0}, {"-", 0}, {"0", 0},
        {"9223372036854775807", LLONG_MAX}, {"-9223372036854775808", LLONG_MIN},
    };
    for (const LongLongRow& row : longLongs) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.value, env::System::stringToLongLong(row.text));
    }
    struct IntRow {
        const char* text;
        int value;
    };
    // Unlike the parser above, this one skips a leading blank, accepts a plus and stops at the
    // first other character, so " 12abc" gives 12. Values out of range are clamped: 4294967295
    // becomes 2147483647.
    const IntRow ints[] = {
        {"4294967295", INT_MAX}, {"-4294967295", INT_MIN}, {"2147483647", INT_MAX},
        {" 12abc", 12}, {"+7", 7}, {"x", 0},
    };
    for (const IntRow& row : ints) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.value, env::System::stringToInt(row.text));
    }
    EXPECT_EQ(4294967295u, env::System::stringToUnsignedInt("4294967295"));
    // The unsigned parser wraps instead of clamping: 4294967297 is 2^32 + 1, which leaves 1.
    EXPECT_EQ(1u, env::System::stringToUnsignedInt("4294967297"));
    // The blank is dropped along with the tab.
    EXPECT_EQ("ABC", env::System::truncateNonPrintableChars("A B\tC"));
    // LLONG_MIN has no positive counterpart in long long, so a conversion that negates first would
    // overflow here.
    EXPECT_EQ("-9223372036854775808", env::System::longLongToString(LLONG_MIN));
    EXPECT_EQ("18446744073709551615", env::System::unsignedLongLongToString(ULLONG_MAX));
}

} // namespace
