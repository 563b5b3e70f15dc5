#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

bool logHas(const std::string& text) {
    for (const auto& line : envtest::logLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        m_Data = envtest::sandboxDir() + "/data";
        std::filesystem::create_directories(m_Data);
    }
    std::string m_Data;
};

TEST_F(ConfigTest, LocationFile) {
    const std::string location = envtest::sandboxDir() + "/QVK_CONF";
    EXPECT_EQ(env::System::getConfigLocation(), "");  // missing: empty, no trace
    EXPECT_TRUE(envtest::logLines().empty());

    envtest::writeFile(location, "/opt/a /opt/b\n");
    EXPECT_EQ(env::System::getConfigLocation(), "/opt/a");

    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);  // format traces follow the global level
    envtest::writeFile(location, "  \n");
    EXPECT_EQ(env::System::getConfigLocation(), "");
    EXPECT_TRUE(logHas("[ERROR  ] (INTERNAL) - System::getConfigLocation - QVK_CONF file is empty, "
                       "returning \"\""));
}

TEST_F(ConfigTest, MorvathKeysAndValues) {
    struct Row {
        const char* name;
        const char* text;
        const char* data;
        const char* library;
        const char* interval;
    };
    const Row rows[] = {
        {"plain", "DATA_DIR=/d\nLIBRARY_DIR=/l\nVK_CALL_INTERVAL=30\n", "/d", "/l", "30"},
        {"only the first = splits", "DATA_DIR=/a=b\n", "/a=b", "", ""},
        {"key must begin the line", "XDATA_DIR=/a\n# DATA_DIR=/c\n", "", "", ""},
        {"leading blanks allowed", "  \tDATA_DIR=/a\n", "/a", "", ""},
        {"carriage return stripped, blank kept", "DATA_DIR=/a \r\nLIBRARY_DIR=/l\r\n", "/a ", "/l",
         ""},
        {"later line replaces", "DATA_DIR=/a\nDATA_DIR=/b\n", "/b", "", ""},
        {"comment skipped", "#DATA_DIR=/x\nDATA_DIR=/y", "/y", "", ""},
        {"value not trimmed or case-folded", "VK_CALL_INTERVAL= Ab \n", "", "", " Ab "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        envtest::startWithConfig(row.text);
        EXPECT_EQ(env::System::getDataPath(), row.data);
        EXPECT_EQ(env::System::getLibraryPath(), row.library);
        EXPECT_EQ(env::System::getVkCallInterval(), row.interval);
    }
    envtest::startWithConfig("QV_MIB_PATH=/q.mib\nIR_MIB_PATH=/i.mib\n");
    EXPECT_EQ(env::System::getQvMibPath(), "/q.mib");
    EXPECT_EQ(env::System::getIrMibPath(), "/i.mib");
}

TEST_F(ConfigTest, EmptyValueIsTracedAndEmptiesTheField) {
    envtest::startWithConfig("DATA_DIR=/a\nDATA_DIR=\nQV_MIB_PATH=\n");
    EXPECT_EQ(env::System::getDataPath(), "");
    EXPECT_TRUE(logHas("(INTERNAL) - System::loadConfigurationData()::Data line improperly "
                       "formatted: DATA_DIR="));
    EXPECT_TRUE(logHas("(INTERNAL) - System::loadConfigurationData()::MIB file line improperly "
                       "formatted: QV_MIB_PATH="));
}

TEST_F(ConfigTest, MissingConfigurationIsTracedNotRead) {
    // No location file: nothing is read at "/morvath.conf"; the failure is traced.
    env::System::startup();
    EXPECT_EQ(env::System::getDataPath(), "");
    EXPECT_TRUE(logHas("System::loadConfigurationData()::Failed to open configuration file: "
                       "/morvath.conf"));

    // A location naming a directory without morvath.conf.
    envtest::resetAll();
    envtest::writeFile(envtest::sandboxDir() + "/QVK_CONF", envtest::sandboxDir() + "/none");
    env::System::startup();
    EXPECT_TRUE(logHas("Failed to open configuration file: " + envtest::sandboxDir() +
                       "/none/morvath.conf"));
}

TEST_F(ConfigTest, StartupLoadsOnceUntilShutdown) {
    envtest::startWithConfig("DATA_DIR=/first\n");
    envtest::writeFile(envtest::sandboxDir() + "/conf/morvath.conf", "DATA_DIR=/second\n");
    env::System::startup();
    EXPECT_EQ(env::System::getDataPath(), "/first");
    env::System::shutdown();
    EXPECT_EQ(env::System::getDataPath(), "/first");  // shutdown resets nothing else
    env::System::startup();
    EXPECT_EQ(env::System::getDataPath(), "/second");
}

TEST_F(ConfigTest, SwitchesOfThePropertiesFile) {
    struct Row {
        const char* name;
        const char* properties;  // null: no properties file
        const char* directCmd;
        const char* persist;
        const char* parity;
    };
    const Row rows[] = {
        {"no file", nullptr, "false", "true", "raid5"},
        {"set", "DIRECTCMD=true\nPERSIST=false\nPARITYLEVEL=raid6\n", "true", "false", "raid6"},
        {"contains the word", "DIRECTCMD=untrue\n", "untrue", "true", "raid5"},
        {"empty value keeps default", "PERSIST=\nPERSIST=false\n", "false", "true", "raid5"},
        {"other word keeps default", "PARITYLEVEL=raid1\nDIRECTCMD=yes\n", "false", "true", "raid5"},
        // The carriage return stays in the value: "true\r" opens no switch that needs "true".
        {"carriage return kept", "DIRECTCMD=true\r\nPERSIST=false\r\n", "true\r", "false\r", "raid5"},
        {"comment and embedded key ignored", "#DIRECTCMD=true\nXPERSIST=false\n", "false", "true",
         "raid5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(m_Data + "/providerTraceLog.properties");
        if (row.properties != nullptr)
            envtest::writeFile(m_Data + "/providerTraceLog.properties", row.properties);
        envtest::useDataDir(m_Data);
        EXPECT_EQ(env::TraceImpl::getVexKitConfigProperty(), row.directCmd);
        EXPECT_EQ(env::TraceImpl::getPersistConfigProperty(), row.persist);
        EXPECT_EQ(env::TraceImpl::getParityLevelConfigProperty(), row.parity);
    }
    // Read afresh on every call.
    envtest::writeFile(m_Data + "/providerTraceLog.properties", "DIRECTCMD=true\n");
    EXPECT_EQ(env::TraceImpl::getVexKitConfigProperty(), "true");
}

TEST_F(ConfigTest, PathsInTheDataDirectory) {
    envtest::useDataDir(m_Data);
    EXPECT_EQ(env::System::getPropertiesFile(), m_Data + "/providerTraceLog.properties");
    EXPECT_EQ(env::TraceImpl::getPropertiesFile(), env::System::getPropertiesFile());
    EXPECT_EQ(env::System::getDataFilePath(env::REPOSITORY_FILE), m_Data + "/repository.xml");
    EXPECT_EQ(env::TraceImpl::getResourceFile(), m_Data + "/resource_default.properties");

    envtest::startWithConfig("LIBRARY_DIR=/l\n");
    EXPECT_EQ(env::System::getDataFilePath(env::REPOSITORY_FILE), "");
    EXPECT_TRUE(logHas("DATA_DIR is empty, repository.xml not used"));
}

TEST_F(ConfigTest, LinesOfADataFile) {
    envtest::useDataDir(m_Data);
    envtest::writeFile(m_Data + "/list.txt", "a\n#comment\n\nb\r\nc\n");
    const std::list<std::string> expected = {"a", "", "b", "c", ""};
    EXPECT_EQ(env::System::getLinesFromFile("list.txt"), expected);
    EXPECT_TRUE(env::System::getLinesFromFile("missing.txt").empty());

    envtest::startWithConfig("LIBRARY_DIR=/l\n");
    // "/etc/hostname" exists on the host; it must not be read as "/" + name.
    EXPECT_TRUE(env::System::getLinesFromFile("etc/hostname").empty());
    EXPECT_TRUE(logHas("DATA_DIR is empty"));
}

} // namespace
