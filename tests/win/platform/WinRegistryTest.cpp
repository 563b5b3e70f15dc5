// Where the Windows build finds morvath.conf: the current directory, else the registry value Root
// of the installation key in either view. Writes HKEY_LOCAL_MACHINE of the test prefix, so its
// cases run one at a time (RESOURCE_LOCK in CMakeLists.txt) and remove what they wrote.

#include "env/System.h"
#include "env/Trace.h"
#include "tests/win/platform/WinTestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const NATIVE_KEY = "SOFTWARE\\MORVATH\\QELA\\CurrentVersion";
const char* const WOW_KEY = "SOFTWARE\\Wow6432Node\\MORVATH\\QELA\\CurrentVersion";

void removeKeys() {
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MORVATH");
    ::RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\MORVATH");
}

// Writes the value Root under `path` with the given type and bytes (a string's terminating zero
// included when `data` says so).
void writeRoot(const char* path, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0,
                                               KEY_SET_VALUE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExA(key, "Root", 0, type,
                                              reinterpret_cast<const BYTE*>(data.data()),
                                              static_cast<DWORD>(data.size())));
    ::RegCloseKey(key);
}

std::string withZero(const std::string& text) { return text + std::string(1, '\0'); }

class WinRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        removeKeys();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    }
    void TearDown() override { removeKeys(); }
};

TEST_F(WinRegistryTest, ConfigurationLocation) {
    const std::string conf = wintest::sandboxSubdir("conf");
    // A directory name of 149 characters: with its terminating zero the value fills 150 bytes.
    std::string longest = conf + "\\";
    longest.resize(149, 'd');
    struct Row {
        const char* name;
        bool localFile;
        const char* key;  // nullptr: no key
        DWORD type;
        std::string data;
        std::string location;
    };
    const Row rows[] = {
        {"no file, no key", false, nullptr, REG_SZ, "", "./morvath.conf"},
        {"native view", false, NATIVE_KEY, REG_SZ, withZero(conf), conf + "\\morvath.conf"},
        {"32-bit view when the native key is missing", false, WOW_KEY, REG_SZ, withZero(conf),
         conf + "\\morvath.conf"},
        {"current directory first", true, NATIVE_KEY, REG_SZ, withZero(conf), "./morvath.conf"},
        {"value not a string", false, NATIVE_KEY, REG_DWORD, std::string(4, '\1'), "./morvath.conf"},
        {"stored without its zero", false, NATIVE_KEY, REG_SZ, conf, conf + "\\morvath.conf"},
        {"fills the 150 bytes", false, NATIVE_KEY, REG_SZ, withZero(longest),
         longest + "\\morvath.conf"},
        {"one byte too long", false, NATIVE_KEY, REG_SZ, withZero(longest + "d"), "./morvath.conf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        removeKeys();
        ::DeleteFileA(".\\morvath.conf");
        if (row.localFile)
            envtest::writeFile(".\\morvath.conf", "DATA_DIR=C:\\local\n");
        if (row.key != nullptr)
            writeRoot(row.key, row.type, row.data);
        EXPECT_EQ(row.location, env::System::getConfigLocation());
    }
}

TEST_F(WinRegistryTest, ReadsTheFileTheRegistryNames) {
    const std::string conf = wintest::sandboxSubdir("conf");
    envtest::writeFile(conf + "\\morvath.conf", "DATA_DIR=C:\\Data\r\nLIBRARY_DIR=C:\\Lib\r\n");
    writeRoot(WOW_KEY, REG_SZ, withZero(conf));
    env::System::startup();
    EXPECT_EQ("C:\\Data", env::System::getDataPath());
    EXPECT_EQ("C:\\Lib", env::System::getLibraryPath());
    env::System::shutdown();
}

TEST_F(WinRegistryTest, NoFileAndNoKeyLeaveTheConfigurationEmptyAndSaySo) {
    env::System::startup();
    EXPECT_EQ("", env::System::getDataPath());
    EXPECT_EQ("", env::System::getLibraryPath());
    EXPECT_EQ("", env::System::getVkCallInterval());
    EXPECT_TRUE(wintest::logHas(
        "System::loadConfigurationData()::Failed to open configuration file: ./morvath.conf"));
    env::System::shutdown();
}

} // namespace
