#include "env/LocalizedStrings.h"
#include "env/Resource.h"
#include "env/System.h"
#include "env/TraceImpl.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace {

using env::i18n::LocalizedStrings;
using env::i18n::Resource;

bool logHas(const std::string& text) {
    for (const auto& line : envtest::logLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        m_Data = envtest::sandboxDir() + "/data";
        std::filesystem::create_directories(m_Data);
        envtest::useDataDir(m_Data);
    }
    void catalogue(const std::string& text) {
        envtest::writeFile(m_Data + "/resource_default.properties", text);
    }
    std::string m_Data;
};

TEST_F(CatalogueTest, LookupAndFormat) {
    catalogue("ERR_1=Drive %d failed\nERR_1=second line\nNAME=%s on %s\nMIX=%5.2f|%-4u|%c|%x|%%\r\n"
              "PLAIN=no conversions\nWIDTH=[%*d]\n");
    EXPECT_EQ(LocalizedStrings::getString("ERR_1", 3), "Drive 3 failed");
    // A prefix of a key matches that line and skips one character more than the key.
    EXPECT_EQ(LocalizedStrings::getString("ERR", 3), "1=Drive 3 failed");
    EXPECT_EQ(LocalizedStrings::getString("NAME", "disk", std::string("ctrl0")), "disk on ctrl0");
    EXPECT_EQ(LocalizedStrings::getString("MIX", 3.14159, 7u, 'z', 255), " 3.14|7   |z|ff|%");
    EXPECT_EQ(LocalizedStrings::getString("PLAIN"), "no conversions");
    EXPECT_EQ(LocalizedStrings::getString("WIDTH", 4, 7), "[   7]");
    EXPECT_EQ(LocalizedStrings::getString("MISSING", 1), "");
}

TEST_F(CatalogueTest, EntriesThatDoNotFitTheArgumentsAreRefused) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    catalogue("N=%n\nS=%s\nFEW=%d %d\nMANY=%d\nPOS=%1$d\nWIDE=%99999d\nCUT=abc %\nFLT=%f\nLS=%ls\n"
              "PREC=%.*d\n");
    struct Row {
        const char* key;
        std::string text;
    };
    const Row rows[] = {
        {"N", LocalizedStrings::getString("N", 1)},
        {"S", LocalizedStrings::getString("S", 5)},
        {"FEW", LocalizedStrings::getString("FEW", 1)},
        {"MANY", LocalizedStrings::getString("MANY", 1, 2)},
        {"POS", LocalizedStrings::getString("POS", 1)},
        {"WIDE", LocalizedStrings::getString("WIDE", 1)},
        {"CUT", LocalizedStrings::getString("CUT")},
        {"FLT", LocalizedStrings::getString("FLT", 1)},
        {"PREC", LocalizedStrings::getString("PREC", -3000000000LL, 1)},
        {"LS", LocalizedStrings::getString("LS", "x")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.text, row.key);
        EXPECT_TRUE(logHas(std::string("LocalizedStrings::getString: catalogue entry for ") +
                           row.key + " does not fit"));
    }
}

TEST_F(CatalogueTest, OutputIsCutAt1023Characters) {
    catalogue("LONG=%s%s\n");
    const std::string half(800, 'x');
    EXPECT_EQ(LocalizedStrings::getString("LONG", half, half), std::string(1023, 'x'));
    // A full result still checks, and accepts, the conversions after the cut.
    catalogue("FULL=%s|%d %s\n");
    const std::string whole(1100, 'y');
    EXPECT_EQ(LocalizedStrings::getString("FULL", whole, 5, "z"), std::string(1023, 'y'));
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    EXPECT_EQ(LocalizedStrings::getString("FULL", whole, "not a number", "z"), "FULL");
    EXPECT_EQ(LocalizedStrings::getString("FULL", whole, 5), "FULL");
}

TEST_F(CatalogueTest, MissingCatalogueAndDataDirectory) {
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    EXPECT_EQ(LocalizedStrings::getString("K"), "");
    EXPECT_TRUE(logHas("LocalizedStrings::getString: LocalizedStrings failed to open resource "
                       "file! filename = " + m_Data + "/resource_default.properties"));

    envtest::startWithConfig("LIBRARY_DIR=/l\n");
    EXPECT_EQ(LocalizedStrings::getString("K"), "");
    EXPECT_TRUE(logHas("DATA_DIR is empty, message catalogue not read"));
}

TEST_F(CatalogueTest, EnglishLocaleFileName) {
    // The C library cannot switch to that Windows locale name here; the rule is checked by name.
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "C");
    EXPECT_EQ(env::TraceImpl::getResourceFile(), m_Data + "/resource_default.properties");
}

TEST_F(CatalogueTest, KeyedResource) {
    envtest::writeFile(m_Data + "/keyed.properties",
                       "A=first\n# comment\nB={0} and {1}\nA=last\r\nnoseparator\n");
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    Resource resource("keyed.properties");
    EXPECT_EQ(resource.getString("A"), "last");
    EXPECT_EQ(resource.getString("B"), "{0} and {1}");
    EXPECT_EQ(resource.getString("C"), "");
    EXPECT_TRUE(logHas("Resource::getString() - failed to find key C"));
    EXPECT_TRUE(logHas("Resource::Resource() - failed to find separator in line noseparator in "
                       "resource file keyed.properties"));
    // The empty entry after the final line end is reported once as well.
    EXPECT_TRUE(logHas("failed to find separator in line  in resource file keyed.properties"));

    Resource missing("missing.properties");
    EXPECT_TRUE(logHas("Resource::Resource() - failed to read resource file missing.properties"));
}

TEST_F(CatalogueTest, ResourceFormat) {
    struct Row {
        const char* pattern;
        std::vector<std::string> arguments;
        const char* text;
    };
    const Row rows[] = {
        {"{0} and {0}", {"x"}, "x and x"},
        {"{0} and {0}", {"{0}"}, "{0} and {0}"},
        {"{1}-{0}", {"a", "b"}, "b-a"},
        {"{0}{1}", {"{1}", "z"}, "zz"},
        {"{2}", {"a"}, "{2}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(Resource::format(row.pattern, row.arguments), row.text);
    }
}

} // namespace
