// The debug log (vexkitdebug.txt) and the configuration file (vexkitconf.ini).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cardlib/core/TestHooks.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/env/ScopedUmask.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

TEST_F(LibraryTest, ConfigurationTokens) {
    struct Row {
        const char* name;
        std::string ini;
        uint8_t level;
        uint8_t append;
        uint8_t simulation;
    };
    const std::string dir = m_dir.path();
    const Row rows[] = {
        {"two settings on one line", "DEBUGLEVEL=2 OVERWRITE=1 DEBUGDIR=" + dir, 2, 0, 0},
        {"blanks around = set nothing and end the reading", "DEBUGLEVEL = 1 SIMULATION=1", 0, 1, 0},
        {"level above 2 switches the log off", "DEBUGLEVEL=3 DEBUGDIR=" + dir, 0, 1, 0},
        {"low byte of the level is taken", "DEBUGLEVEL=258 DEBUGDIR=" + dir, 2, 1, 0},
        {"missing log directory switches the log off", "DEBUGLEVEL=2 DEBUGDIR=" + dir + "/none", 0, 1, 0},
        {"overwrite above 1 keeps append", "DEBUGLEVEL=1 OVERWRITE=2 DEBUGDIR=" + dir, 1, 1, 0},
        {"simulation and unknown keys", "Debuglevel=2 SIMULATION=5 FOO=1", 0, 1, 1},
        {"overlong token is cut, not split", "LIBPATH=" + std::string(2000, 'p') + " SIMULATION=1", 0, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resetLibraryForTest();
        writeConfig(r.ini);
        ASSERT_EQ(0u, gVKDebug.Initialize());
        EXPECT_EQ(r.level, gVKDebug.level());
        EXPECT_EQ(r.append, gVKDebug.append());
        EXPECT_EQ(r.simulation, gVKSystem.simulationMode.load());
    }
    EXPECT_EQ(1023u - std::strlen("LIBPATH="), std::strlen(gVKSystem.libPath)) << "token cut at 1023 characters";
}

TEST_F(LibraryTest, NoConfigurationFileKeepsDefaults) {
    ASSERT_EQ(0u, gVKDebug.Initialize());
    EXPECT_EQ(0, gVKDebug.level());
    EXPECT_EQ(1, gVKDebug.append());
    EXPECT_EQ(0, gVKSystem.simulationMode.load());
}

TEST_F(LibraryTest, OverwriteStartsTheLogEmptyInTheWorkingDirectory) {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(m_dir.path().c_str()));
    m_dir.write("vexkitdebug.txt", "old line\n");
    writeConfig("DEBUGLEVEL=1 OVERWRITE=1");
    ASSERT_EQ(0u, gVKDebug.Initialize());
    DebugLog("fresh %d", 1);
    EXPECT_EQ(0, chdir(cwd));
    const std::string text = logText();
    EXPECT_EQ(std::string::npos, text.find("old line"));
    EXPECT_TRUE(logHas("fresh 1"));
}

TEST_F(LibraryTest, LineFormatAndCut) {
    writeConfig("DEBUGLEVEL=1 DEBUGDIR=" + m_dir.path() + "/");
    ASSERT_EQ(0u, gVKDebug.Initialize());
    DebugLog("hello %s", "world");
    // "Www Mmm dd hh:mm:ss.<ms> yyyy :message"
    const std::string text = logText();
    const size_t colon = text.find(" :hello world\n");
    ASSERT_NE(std::string::npos, colon) << text;
    EXPECT_EQ(text.size(), colon + std::strlen(" :hello world\n")) << "one line";
    EXPECT_EQ(' ', text[3]);
    EXPECT_EQ(' ', text[7]);
    EXPECT_EQ(':', text[13]);
    EXPECT_EQ(':', text[16]);
    EXPECT_EQ('.', text[19]);
    const std::string year = text.substr(colon - 4, 4);
    EXPECT_TRUE(year.find_first_not_of("0123456789") == std::string::npos) << year;
    EXPECT_EQ(' ', text[colon - 5]);
    DebugLog("%s", std::string(3000, 'x').c_str());
    EXPECT_TRUE(logHas(std::string(1023, 'x')));
    DebugHexDump("not at level 1", "abc", 3);
    EXPECT_EQ(std::string::npos, logText().find("Name: not at level 1"));
}

TEST_F(LibraryTest, HexDumpLayout) {
    writeConfig("DEBUGLEVEL=2 DEBUGDIR=" + m_dir.path());
    ASSERT_EQ(0u, gVKDebug.Initialize());
    char bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<char>(i + 0xF0 - 16);
    DebugHexDump("twenty", bytes, 20);
    DebugHexDump("empty", bytes, 0);
    const std::string text = logText();
    EXPECT_NE(std::string::npos,
              text.find(": Name: twenty; Length: 20\n\nE0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF \nF0 F1 F2 F3 \n\n"));
    EXPECT_NE(std::string::npos, text.find(": Name: empty; Length: 0\n\n\n"));
}

TEST_F(LibraryTest, RotationPastOneHundredMiB) {
    writeConfig("DEBUGLEVEL=1 DEBUGDIR=" + m_dir.path());
    ASSERT_EQ(0u, gVKDebug.Initialize());
    const std::string log = m_dir.file("vexkitdebug.txt");
    for (int n = 1; n <= 7; ++n) m_dir.write("vexkitdebug.txt." + std::to_string(n), "generation " + std::to_string(n));
    m_dir.write("vexkitdebug.txt", "");
    ASSERT_EQ(0, truncate(log.c_str(), VK_DEBUG_ROTATE_SIZE - 1));
    DebugLog("below the limit");
    EXPECT_EQ("generation 1", readFile(log + ".1")) << "not yet rotated";
    ASSERT_EQ(0, truncate(log.c_str(), VK_DEBUG_ROTATE_SIZE));
    DebugLog("after rotation");
    EXPECT_TRUE(logHas("after rotation"));
    EXPECT_LT(logText().size(), 200u);
    EXPECT_EQ(std::string("generation 6"), readFile(log + ".7")) << "the oldest is dropped";
    EXPECT_EQ(std::string("generation 1"), readFile(log + ".2"));
    EXPECT_EQ(0, access((log + ".8").c_str(), F_OK) == 0 ? 1 : 0);
    struct stat st;
    ASSERT_EQ(0, stat((log + ".1").c_str(), &st));
    EXPECT_EQ(VK_DEBUG_ROTATE_SIZE, st.st_size);
}

// The log is the library's user's alone whatever the umask: when it is first made and when a
// rotation starts a new one.
TEST_F(LibraryTest, TheLogIsMadeForTheLibrarysUserOnly) {
    envtest::ScopedUmask const open(0);
    writeConfig("DEBUGLEVEL=1 DEBUGDIR=" + m_dir.path());
    ASSERT_EQ(0u, gVKDebug.Initialize());
    const std::string log = m_dir.file("vexkitdebug.txt");
    ::unlink(log.c_str());
    DebugLog("first line");
    EXPECT_TRUE(logHas("first line"));
    EXPECT_EQ(0600, envtest::permissionsOf(log));
    ASSERT_EQ(0, truncate(log.c_str(), VK_DEBUG_ROTATE_SIZE));
    DebugLog("after rotation");
    EXPECT_LT(logText().size(), 200u) << "rotated";
    EXPECT_EQ(0600, envtest::permissionsOf(log));
}

TEST_F(LibraryTest, RotateLogResults) {
    EXPECT_EQ(1u, RotateLog(nullptr, 8));
    EXPECT_EQ(1u, RotateLog("x", 0));
    EXPECT_EQ(1u, RotateLog("x", 100));
    EXPECT_EQ(2u, RotateLog(m_dir.file("absent").c_str(), 8));
    char name[64];
    EXPECT_EQ(1, GetDebugFileName(name, sizeof(name)));
    EXPECT_STREQ("/var/log/vexkitconf.ini", name);
}

}  // namespace
}  // namespace cardlibtest
