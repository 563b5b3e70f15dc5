// The card stand-ins' state files (the simulated card's, named by its topology, and the
// integrated-RAID library's, named by VELTOLIBTJ_STATE) with something else than a readable
// regular file in their place: a link, a FIFO, a directory, a socket, or a file whose read fails.
// The start never waits (a FIFO is never opened), reads nothing through a link, loses nothing: what
// stands there is set aside as it is under "<name>.unreadable.<seconds>" with a message, the card
// starts from its topology, and its first change writes a regular file in its place.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cardlib/CmdTestSupport.h"
#include "tests/env/OddFiles.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The names in `dir` that begin with `prefix`.
std::vector<std::string> namesIn(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* entry = ::readdir(d))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) names.push_back(entry->d_name);
        ::closedir(d);
    }
    return names;
}

// The integrated-RAID library stand-in of the build tree, by its test controls.
template <typename Fn>
Fn tjControl(const char* name) {
    static void* const handle = [] {
        void* h = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW);
        if (h == nullptr) throw std::runtime_error(std::string("cannot load the stand-in: ") + dlerror());
        return h;
    }();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("the integrated-RAID stand-in lacks ") + name);
    return reinterpret_cast<Fn>(symbol);
}

constexpr uint32_t TJ_IR = 0x02000000;  // its integrated-RAID controller
constexpr uint16_t TJ_DRIVE = 9;        // a drive its first state lacks

// One stand-in as the tables drive it: its start over a state file, a change that its state file
// keeps, whether the card holds that change, the message of its last start, and its faults (the
// errnos with which a read and a setting aside fail; 0: none).
struct Standin {
    const char* name;
    std::function<void(const std::string& path)> start;
    std::function<void()> change;
    std::function<bool()> changed;
    std::function<std::string()> message;
    std::function<void(int read, int move)> fail;
};

class StandinStateFileTest : public CmdTest {
protected:
    void TearDown() override {
        reinterpret_cast<void (*)(int, int)>(simSymbol("DrovSimFailStateFile"))(0, 0);
        tjControl<void (*)(int, int)>("VeltolibTjFailStateFile")(0, 0);
        ::unsetenv("VELTOLIBTJ_STATE");
        tjControl<void (*)()>("VeltolibTjReset")();
        CmdTest::TearDown();
    }
    // The simulated card, then the integrated-RAID library.
    std::vector<Standin> standins();
};

std::vector<Standin> StandinStateFileTest::standins() {
    return {
        {"the simulated card",
         [this](const std::string& path) {
             const std::string topology = "{\"stateFile\": \"" + path + "\"}";
             ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
         },
         [this] { ASSERT_EQ(0u, pdCmd(10, 10, 1)); },  // drive 10 a global hot spare
         [this] { return pdState(10) == QV_PD_STATE_HOT_SPARE; },
         [this] { return std::string(sim().lastError()); },
         [](int read, int move) { reinterpret_cast<void (*)(int, int)>(simSymbol("DrovSimFailStateFile"))(read, move); }},
        {"the integrated-RAID library",
         [](const std::string& path) {
             ASSERT_EQ(0, ::setenv("VELTOLIBTJ_STATE", path.c_str(), 1));
             tjControl<void (*)()>("VeltolibTjReset")();
             // The first look at the controllers after the reset loads the state; drive 0 is
             // there either way, so nothing changes (and nothing is written).
             auto add = tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t, uint16_t)>("VeltolibTjAddDrive");
             ASSERT_NE(0u, add(TJ_IR, 0, QV_PD_STATE_UNCONFIGURED_GOOD, 0));
         },
         [] {
             auto add = tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t, uint16_t)>("VeltolibTjAddDrive");
             ASSERT_EQ(0u, add(TJ_IR, TJ_DRIVE, QV_PD_STATE_UNCONFIGURED_GOOD, 0));
             auto set = tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t)>("VeltolibTjSetDriveState");
             ASSERT_EQ(0u, set(TJ_IR, TJ_DRIVE, QV_PD_STATE_UNCONFIGURED_GOOD));  // written with it
         },
         [] {
             // A drive the state brought is in use: adding it again is refused (3).
             auto add = tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t, uint16_t)>("VeltolibTjAddDrive");
             bool const known = add(TJ_IR, TJ_DRIVE, QV_PD_STATE_UNCONFIGURED_GOOD, 0) != 0;
             tjControl<void (*)()>("VeltolibTjReset")();  // the drive added here goes again
             return known;
         },
         [] { return std::string(tjControl<const char* (*)()>("VeltolibTjLastError")()); },
         [](int read, int move) { tjControl<void (*)(int, int)>("VeltolibTjFailStateFile")(read, move); }},
    };
}

// The state a change leaves on `standin`, written to `good` and read back by a start.
std::string stateOf(const Standin& standin, const std::string& good) {
    standin.start(good);
    standin.change();
    const std::string state = fileText(good);
    EXPECT_FALSE(state.empty()) << "the change writes the state file";
    standin.start(good);
    EXPECT_TRUE(standin.changed()) << "a start takes what the file holds";
    return state;
}

TEST_F(StandinStateFileTest, AnOddStateFileIsSetAsideAndTheCardStartsFromItsTopology) {
    struct Row {
        const char* kind;  // "link", "fifo", "directory", "socket", or "file" (whose read fails)
    } const rows[] = {{"link"}, {"fifo"}, {"directory"}, {"socket"}, {"file"}};

    int round = 0;
    for (const Standin& standin : standins()) {
        SCOPED_TRACE(standin.name);
        const std::string state = stateOf(standin, m_dir.file("good" + std::to_string(round)));
        ASSERT_FALSE(state.empty());

        for (const Row& row : rows) {
            SCOPED_TRACE(row.kind);
            const std::string name = "s" + std::to_string(++round);
            const std::string path = m_dir.file(name);
            const std::string outside = m_dir.file(name + "-outside");
            const bool unreadable = std::strcmp(row.kind, "file") == 0;
            if (unreadable) {
                writeText(path, state);
                standin.fail(EIO, 0);
            } else {
                writeText(outside, state);
                ASSERT_TRUE(envtest::makeOddFile(row.kind, path, outside)) << std::strerror(errno);
            }
            int served = 0;
            {
                // A start that opens the FIFO is served the state instead of waiting for ever.
                std::unique_ptr<envtest::FifoFeeder> feeder;
                if (std::strcmp(row.kind, "fifo") == 0) feeder = std::make_unique<envtest::FifoFeeder>(path, state);
                standin.start(path);
                served = feeder ? feeder->stop() : 0;
            }
            standin.fail(0, 0);
            const std::string message = standin.message();
            EXPECT_EQ("none", envtest::kindAt(path));
            EXPECT_EQ(0, served) << "the FIFO was opened";
            EXPECT_FALSE(standin.changed()) << "the card starts from its topology";

            const std::vector<std::string> kept = namesIn(m_dir.path(), name + ".unreadable.");
            EXPECT_EQ(1u, kept.size()) << "set aside";
            if (kept.size() != 1) continue;
            const std::string keptPath = m_dir.file(kept[0]);
            EXPECT_EQ(row.kind, envtest::kindAt(keptPath)) << "moved as it is";
            if (unreadable) {
                EXPECT_EQ(state, fileText(keptPath)) << "nothing of it is lost";
            } else {
                EXPECT_EQ(state, fileText(outside)) << "what a link points to stays as it was";
            }
            const std::string why = unreadable ? " could not be read (" + std::string(std::strerror(EIO)) + ")"
                                               : std::string(" is not a regular file");
            EXPECT_EQ(path + why + "; kept as " + keptPath + ", starting from the topology", message);

            // The first change writes a regular file in its place, and nothing is left beside it.
            standin.change();
            EXPECT_EQ("file", envtest::kindAt(path));
            EXPECT_EQ("none", envtest::kindAt(path + ".new"));
            standin.start(path);
            EXPECT_EQ("", standin.message());
            EXPECT_TRUE(standin.changed());
        }
    }
}

// What could not even be moved aside stays as it is: the card starts from its topology, and its
// changes are not written there (neither over the file nor beside it). A later start that can
// read the file takes its state; one that can move it keeps it aside.
TEST_F(StandinStateFileTest, AStateFileThatCannotBeSetAsideIsNeverWrittenOver) {
    int round = 0;
    for (const Standin& standin : standins()) {
        SCOPED_TRACE(standin.name);
        const std::string state = stateOf(standin, m_dir.file("good" + std::to_string(round)));
        ASSERT_FALSE(state.empty());
        for (const char* kind : {"file", "directory"}) {
            SCOPED_TRACE(kind);
            const bool unreadable = std::strcmp(kind, "file") == 0;
            const std::string name = "s" + std::to_string(++round);
            const std::string path = m_dir.file(name);
            if (unreadable)
                writeText(path, state);
            else
                ASSERT_TRUE(envtest::makeOddFile(kind, path)) << std::strerror(errno);
            standin.fail(unreadable ? EIO : 0, EIO);
            standin.start(path);
            const std::string message = standin.message();
            const std::string why = unreadable ? " could not be read (" + std::string(std::strerror(EIO)) + ")"
                                               : std::string(" is not a regular file");
            EXPECT_EQ(path + why + " and could not be kept aside (" + std::strerror(EIO) +
                          "); left in place and not written, starting from the topology",
                      message);
            EXPECT_FALSE(standin.changed()) << "the card starts from its topology";
            standin.change();
            EXPECT_EQ(kind, envtest::kindAt(path));
            if (unreadable) {
                EXPECT_EQ(state, fileText(path)) << "not written over";
            }
            EXPECT_EQ("none", envtest::kindAt(path + ".new"));
            EXPECT_TRUE(namesIn(m_dir.path(), name + ".").empty());

            standin.fail(0, 0);
            standin.start(path);
            EXPECT_EQ(unreadable, standin.changed()) << "the state it held";
            EXPECT_EQ(unreadable ? 0u : 1u, namesIn(m_dir.path(), name + ".unreadable.").size());
        }
    }
}

// A link planted at "<state file>.new" (to a file of someone else's, or to a name where nothing
// stands yet) is neither written through nor renamed into the state file's place: the stand-in
// removes the name and makes its new file there afresh, so the file the link named keeps its bytes
// (and a dangling link's target stays unmade), and the state file is a regular file of mode 0600
// holding the change, with nothing left beside it.
TEST_F(StandinStateFileTest, ALinkAtTheNewNameIsNeverWrittenThroughNorRenamedIntoPlace) {
    struct Row {
        const char* name;
        bool targetExists;  // the link names a file that exists, or nothing yet
    } const rows[] = {{"link to a file", true}, {"dangling link", false}};

    int round = 0;
    for (const Standin& standin : standins()) {
        SCOPED_TRACE(standin.name);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const std::string name = "n" + std::to_string(++round);
            const std::string path = m_dir.file(name);
            const std::string outside = m_dir.file(name + "-outside");
            const std::string untouched = "someone else's bytes\n";
            if (row.targetExists) writeText(outside, untouched);
            standin.start(path);
            ASSERT_FALSE(standin.changed());
            ASSERT_TRUE(envtest::makeOddFile("link", path + ".new", outside)) << std::strerror(errno);

            standin.change();
            if (row.targetExists) {
                EXPECT_EQ("file", envtest::kindAt(outside));
                EXPECT_EQ(untouched, fileText(outside)) << "written through the link";
            } else {
                EXPECT_EQ("none", envtest::kindAt(outside)) << "the link's target was made";
            }
            EXPECT_EQ("file", envtest::kindAt(path)) << "the link took the state file's place";
            struct stat info {};
            EXPECT_EQ(0, ::lstat(path.c_str(), &info));
            EXPECT_EQ(0600u, static_cast<unsigned>(info.st_mode & 0777)) << "only its owner reads the state";
            EXPECT_EQ("none", envtest::kindAt(path + ".new"));
            standin.start(path);
            EXPECT_EQ("", standin.message());
            EXPECT_TRUE(standin.changed()) << "the state file holds the change";
        }
    }
}

}  // namespace
}  // namespace cardlibtest
