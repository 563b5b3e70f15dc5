// The CIM host's command line as a person meets it: help, unknown commands and malformed paths,
// arguments and actions are answered before any provider is loaded (the library named does not
// exist, so a run that loaded it would fail differently), with the place of the fault and exit 2;
// and calls of the host as scripts/cimhost.sh makes them, with the provider over the simulated
// card, end with exit 0 and nothing left behind (under AddressSanitizer, a leak at the end of the
// process would make the exit status LeakSanitizer's).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct HostRun {
    int status = -1;
    std::string output;  // standard output and error together
};

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `program` with `args` (each quoted for the shell).
HostRun run(const std::string& program, const std::vector<std::string>& args) {
    std::string command = program;
    for (auto const& arg : args)
        command += " " + shellQuoted(arg);
    command += " 2>&1";
    HostRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    int const raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Runs the host program with `args`, the provider's library one that does not exist.
HostRun host(const std::vector<std::string>& args) {
    return run(shellQuoted(QVK_CIMHOST_PATH) + " --lib /nonexistent/libprovider.so", args);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CimHostCommandLine, HelpAnswersWithoutLoadingTheProvider) {
    HostRun const help = host({"--help"});
    EXPECT_EQ(0, help.status) << help.output;
    EXPECT_TRUE(contains(help.output, "usage: cimhost")) << help.output;
    EXPECT_TRUE(contains(help.output, "watch CLASSPATH")) << help.output;
    EXPECT_FALSE(contains(help.output, "cannot load")) << help.output;
}

TEST(CimHostCommandLine, RefusalsComeBeforeTheProviderLoadsWithThePlaceOfTheFault) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } const rows[] = {
        {"no command", {}, "a command is due"},
        {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'"},
        {"unknown option", {"--verbose", "ei", "root/qvk:QVK_DiskDrive"}, "unknown option --verbose"},
        {"too few arguments", {"im", "root/qvk:QVK_X"}, "usage: cimhost [options] im PATH METHOD"},
        {"unclosed quote", {"gi", "root/qvk:QVK_X.Name=\"abc"}, "at character 21: the quote opened here is not closed"},
        {"trailing comma", {"gi", "root/qvk:QVK_X.A=\"1\","}, "at character 22: a key is due"},
        {"text without quotes", {"gi", "root/qvk:QVK_X.Name=abc"}, "at character 21: a text value must be quoted"},
        {"no class", {"ei", "root/qvk:"}, "at character 10: a class name is due"},
        {"stray character after the class", {"ei", "root/qvk:QVK_X;"}, "at character 15"},
        {"argument that does not parse", {"im", "root/qvk:QVK_X", "Go", "Level:uint16=abc"},
         "malformed argument at character 14: 'abc' is no uint16 value"},
        {"argument out of range", {"im", "root/qvk:QVK_X", "Go", "Level:uint8=256"}, "'256' is no uint8 value"},
        {"unknown type", {"im", "root/qvk:QVK_X", "Go", "Level:int=3"}, "at character 7: unknown type 'int'"},
        {"argument without =", {"im", "root/qvk:QVK_X", "Go", "Level"}, "'=' is due"},
        {"watch without seconds", {"watch", "root/qvk:QVK_InstCreation", "soon"}, "SECONDS is a whole number"},
        {"watch action that does not parse", {"watch", "root/qvk:QVK_InstCreation", "5", "fail:0"},
         "malformed action at character 7"},
        {"watch action unknown", {"watch", "root/qvk:QVK_InstCreation", "5", "explode:0:1"},
         "an action is fail, pull, insert, create or delete"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        HostRun const run = host(row.args);
        EXPECT_EQ(2, run.status) << run.output;
        EXPECT_TRUE(contains(run.output, row.says)) << run.output;
        EXPECT_FALSE(contains(run.output, "cannot load")) << run.output;
    }
    // The caret stands under the fault.
    HostRun const quote = host({"gi", "root/qvk:QVK_X.Name=\"abc"});
    EXPECT_TRUE(contains(quote.output, "  root/qvk:QVK_X.Name=\"abc\n  " + std::string(20, ' ') + "^")) << quote.output;
}

TEST(CimHostCommandLine, AWellFormedCommandGoesOnToLoadTheProvider) {
    HostRun const run = host({"gi", "root/qvk:QVK_X.Name=\"a\\\"b\",Count=3,On=true"});
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_TRUE(contains(run.output, "cannot load /nonexistent/libprovider.so")) << run.output;
}

// Calls of scripts/cimhost.sh over this build tree, in a run directory of their own, as the README
// shows them: a volume made (the card still initialises it, on its clock's thread, when the call
// ends) and a volume the card makes meanwhile watched. Each call loads the provider, the card
// library and the simulated card, and unloads them at its end.
TEST(CimHostCommandLine, CallsOfTheScriptEndCleanly) {
    std::string dir = ::testing::TempDir() + "qvk-cimhost-run-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(dir.data()));
    // The script's own defaults for the card's topology and the library's state file; a leak
    // report wherever the sanitizer runs.
    std::string const script = "env -u DROVLIB_TOPOLOGY -u VELTOLIBTJ_STATE QVK_BUILD_DIR=" + shellQuoted(QVK_BUILD_TREE) +
                               " QVK_RUN_DIR=" + shellQuoted(dir + "/run") +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1\" bash " +
                               shellQuoted(QVK_CIMHOST_SCRIPT);
    std::string const sas = "500605B000000000";
    std::string const service = "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\","
                                "Name=\"" + sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                                "SystemName=\"" + sas + "\"";
    std::string const pool = "root/qvk:QVK_StoragePool.InstanceID=\"" + sas + "_Storage Pool_Sim RAID 8i:SIM000000010:Pool:0\"";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> says;
    } const rows[] = {
        {"volume made",
         {"im", service, "CreateOrModifyElementFromStoragePool", "InPool:ref=" + pool, "ElementType:uint16=2",
          "Size:uint64=1073741824", "ElementName=scratch"},
         {"return = 4096", "DeviceID=\"" + sas + "_3\"", "QVK_LdInitializationJob"}},
        {"volume the card made watched",
         {"watch", "root/qvk:QVK_InstCreation", "1", "create:0:10,11"},
         {"== volume 4 (RAID 1) created on controller 0", "QVK_InstCreation"}},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        HostRun const call = run(script, row.args);
        EXPECT_EQ(0, call.status) << call.output;
        for (std::string const& part : row.says)
            EXPECT_TRUE(contains(call.output, part)) << part << " in\n" << call.output;
        EXPECT_FALSE(contains(call.output, "LeakSanitizer")) << call.output;
    }
    EXPECT_EQ(0, std::system(("rm -rf " + shellQuoted(dir)).c_str()));
}

} // namespace
