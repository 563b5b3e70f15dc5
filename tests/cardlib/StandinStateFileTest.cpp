// The card stand-ins' state files (the simulated card's, named by its topology, and the
// integrated-RAID library's, named by VELTOLIBTJ_STATE) with something else than a readable
// regular file in their place: a link, a FIFO, a directory, a socket, or a file whose read fails.
// The start never waits (a FIFO is never opened), reads nothing through a link, loses nothing: what
// stands there is set aside as it is under "<name>.unreadable.<seconds>" with a message, the card
// starts from its topology, and its first change writes a regular file in its place.
// And their writes: a change is on the disk before its command answers (the new file flushed
// before its rename, the directory after it), and a step of the write that fails is the write's
// failure. The write itself (this program's own copy of it) flushes the descriptors it should.
// Reads go on answering while the state file's disk is full.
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
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "standins/statefile/StateFile.h"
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
constexpr uint32_t TJ_IT = 0x02000001;  // its initiator-target controller
constexpr uint16_t TJ_DRIVE = 9;        // a drive its first state lacks

// A command of the integrated-RAID stand-in, as its library would be sent one, with a buffer of
// `size` bytes for what it answers; the library is initialised first.
uint32_t tjCommand(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint16_t device = 0, uint8_t target = 0,
                   uint32_t size = 64 * 1024) {
    auto const process = tjControl<uint32_t (*)(_VK_LIB_CMD_PARAM_T*)>("ProcessLibCommandIR2");
    std::vector<uint8_t> data(size);
    _VK_CTRL_LIST_T list{};
    _VK_LIB_CMD_PARAM_T init{};
    init.pData = &list;
    init.dataSize = sizeof list;
    if (process(&init) != 0) return ~0u;
    _VK_LIB_CMD_PARAM_T p{};
    p.cmdType = cmdType;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data.data();
    p.dataSize = size;
    if (cmdType == 2) p.devRef.pd.pdDeviceId = device;
    if (cmdType == 3) p.devRef.ld.ldTargetId = target;
    return process(&p);
}

// The steps of the state file writes a stand-in's hook saw (the hook runs inside the stand-in's
// lock, on the thread of the command that changed it): each step, the name it worked on, what the
// state file and "<state file>.new" held when it came ("none" where nothing stood), and whether
// the command had answered by then. The step numbered `failAt` fails with EIO.
class StepLog {
public:
    struct Step {
        int step;
        std::string name;
        std::string state;
        std::string partial;
        bool answered;
    };

    StepLog(std::string path, int failAt) : m_path(std::move(path)), m_failAt(failAt) {}
    void failAt(int step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failAt = step;
    }
    void answered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = true;
    }
    // The steps so far; the log starts afresh, for a command that has not answered yet.
    std::vector<Step> take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = false;
        return std::move(m_steps);
    }
    int record(int step, const char* name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back({step, name, contentAt(m_path), contentAt(m_path + ".new"), m_answered});
        return step == m_failAt ? EIO : 0;
    }

    // The hook a stand-in calls: it records into the log in place (none: every step runs); see
    // Hooked below.
    static StepLog* s_current;
    static int hook(int step, const char* name) { return s_current == nullptr ? 0 : s_current->record(step, name); }

private:
    static std::string contentAt(const std::string& path) {
        if (envtest::kindAt(path) == "none") return "none";
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::mutex m_mutex;
    std::string const m_path;
    int m_failAt;
    std::vector<Step> m_steps;
    bool m_answered = false;
};
StepLog* StepLog::s_current = nullptr;

// The steps as one line: "write <name>, flush <name>, rename <name>, flush the directory <name>".
std::string stepLine(const std::vector<StepLog::Step>& steps) {
    std::string line;
    for (const StepLog::Step& s : steps) {
        line += line.empty() ? "" : ", ";
        switch (s.step) {
            case standin::STATE_FILE_WRITE: line += "write "; break;
            case standin::STATE_FILE_FLUSH: line += "flush "; break;
            case standin::STATE_FILE_RENAME: line += "rename "; break;
            case standin::STATE_FILE_FLUSH_DIRECTORY: line += "flush the directory "; break;
            default: line += "step " + std::to_string(s.step) + " "; break;
        }
        line += s.name;
    }
    return line;
}

// One stand-in as the tables drive it: its start over a state file, a change that its state file
// keeps, whether the card holds that change, the message of its last start (or of its last write
// that failed), its faults (the errnos with which a read and a setting aside fail; 0: none), the
// installing of its state file writes' hook (null: none), a command after the change that
// changes nothing more; and a change that answers its status (a drive made a global hot spare),
// whether the stand-in holds it now (looked at without changing anything), the filling of the
// disk that holds the state file (from the n-th write on; 0: room again), and the reads a start's
// discovery makes, each by its name with the status it answered.
struct Standin {
    const char* name;
    std::function<void(const std::string& path)> start;
    std::function<void()> change;
    std::function<bool()> changed;
    std::function<std::string()> message;
    std::function<void(int read, int move)> fail;
    std::function<void(standin::StateFileHook hook)> hook;
    std::function<void()> again;
    std::function<uint32_t()> spare;
    std::function<bool()> holdsSpare;
    std::function<void(uint32_t fromWrite)> fillDisk;
    std::function<std::vector<std::pair<std::string, uint32_t>>()> reads;
};

// The stand-ins' answer to a command whose change they could not keep.
constexpr uint32_t STATE_NOT_KEPT = 0x0F;
constexpr uint16_t TJ_SPARE = 2;  // an unconfigured drive of the integrated-RAID controller

// Hooks `log` into the state file writes of `standin` for its life.
class Hooked {
public:
    Hooked(const Standin& standin, StepLog& log) : m_standin(standin) {
        StepLog::s_current = &log;
        m_standin.hook(&StepLog::hook);
    }
    ~Hooked() {
        m_standin.hook(nullptr);
        StepLog::s_current = nullptr;
    }
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;

private:
    const Standin& m_standin;
};

class StandinStateFileTest : public CmdTest {
protected:
    void TearDown() override {
        reinterpret_cast<void (*)(uint32_t)>(simSymbol("DrovSimStateFileDiskFull"))(0);
        tjControl<void (*)(uint32_t)>("VeltolibTjStateFileDiskFull")(0);
        reinterpret_cast<void (*)(int, int)>(simSymbol("DrovSimFailStateFile"))(0, 0);
        tjControl<void (*)(int, int)>("VeltolibTjFailStateFile")(0, 0);
        reinterpret_cast<void (*)(standin::StateFileHook)>(simSymbol("DrovSimStateFileHook"))(nullptr);
        tjControl<void (*)(standin::StateFileHook)>("VeltolibTjStateFileHook")(nullptr);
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
         [](int read, int move) { reinterpret_cast<void (*)(int, int)>(simSymbol("DrovSimFailStateFile"))(read, move); },
         [](standin::StateFileHook hook) {
             reinterpret_cast<void (*)(standin::StateFileHook)>(simSymbol("DrovSimStateFileHook"))(hook);
         },
         [this] { pdInfo(10); },
         [this] { return pdCmd(10, 10, 1); },
         [this] { return pdState(10) == QV_PD_STATE_HOT_SPARE; },
         [](uint32_t fromWrite) { reinterpret_cast<void (*)(uint32_t)>(simSymbol("DrovSimStateFileDiskFull"))(fromWrite); },
         [this] {
             std::vector<std::pair<std::string, uint32_t>> answers;
             std::vector<uint8_t> data(64 * 1024);
             for (uint16_t device : {0, 1, 10}) {
                 std::string const drive = " of drive " + std::to_string(device);
                 answers.emplace_back("information" + drive, pdCmd(0, device, 0, data.data(), 4096));
                 answers.emplace_back("progress" + drive, pdCmd(7, device, 0, data.data(), 4096));
             }
             answers.emplace_back("logical drive 0", ldCmd(0, 0, 0, data.data(), 4096));
             answers.emplace_back("configuration", send(4, 0, 0, data.data(), static_cast<uint32_t>(data.size())));
             answers.emplace_back("event log", send(7, 0, 0, data.data(), 4096));
             return answers;
         }},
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
         [](int read, int move) { tjControl<void (*)(int, int)>("VeltolibTjFailStateFile")(read, move); },
         [](standin::StateFileHook hook) { tjControl<void (*)(standin::StateFileHook)>("VeltolibTjStateFileHook")(hook); },
         [] {
             // The clock held where it reads: nothing moves on it, and the state is written when
             // it differs from the file's.
             tjControl<void (*)(uint32_t)>("VeltolibTjHoldClock")(tjControl<uint32_t (*)()>("VeltolibTjClock")());
         },
         [] {
             auto set = tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t)>("VeltolibTjSetDriveState");
             return set(TJ_IR, TJ_SPARE, QV_PD_STATE_HOT_SPARE);
         },
         [] {
             auto const stateText = tjControl<uint32_t (*)(char*, uint32_t)>("VeltolibTjStateText");
             std::string text(stateText(nullptr, 0) + 1, '\0');
             text.resize(stateText(&text[0], static_cast<uint32_t>(text.size())));
             const std::string line = "\ndrive " + std::to_string(TJ_SPARE) + " " + std::to_string(QV_PD_STATE_HOT_SPARE) + " ";
             return text.find(line, text.find("controller " + std::to_string(TJ_IR))) < text.find("controller ", text.find("controller " + std::to_string(TJ_IR)) + 1);
         },
         [](uint32_t fromWrite) { tjControl<void (*)(uint32_t)>("VeltolibTjStateFileDiskFull")(fromWrite); },
         [] {
             std::vector<std::pair<std::string, uint32_t>> answers;
             for (uint32_t ctrl : {TJ_IR, TJ_IT}) {
                 std::string const of = ctrl == TJ_IR ? " of the integrated-RAID controller" : " of the initiator-target one";
                 answers.emplace_back("information" + of, tjCommand(1, 0, ctrl));
                 for (uint16_t device = 0; device < (ctrl == TJ_IR ? 4 : 2); ++device) {
                     std::string const drive = " of drive " + std::to_string(device) + of;
                     answers.emplace_back("information" + drive, tjCommand(2, 0, ctrl, device));
                     answers.emplace_back("allowed operations" + drive, tjCommand(2, 20, ctrl, device));
                     if (ctrl == TJ_IR) answers.emplace_back("progress" + drive, tjCommand(2, 7, ctrl, device));
                 }
                 answers.emplace_back("event log" + of, tjCommand(7, 0, ctrl));
             }
             answers.emplace_back("logical drive 0", tjCommand(3, 0, TJ_IR, 0, 0));
             answers.emplace_back("its progress", tjCommand(3, 8, TJ_IR, 0, 0));
             answers.emplace_back("configuration", tjCommand(4, 0, TJ_IR));
             return answers;
         }},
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

// What a state file holds before a stand-in starts over it: no state of either stand-in, so that
// each starts from its first state and writes the file afresh (the simulated card at its first
// command, the integrated-RAID library at its first change).
constexpr char NO_STATE[] = "no state\n";

// A change is on the disk before its command answers: the stand-in writes the new state under
// "<name>.new", flushes that file, renames it over the state file (which held the old state until
// then) and flushes the directory, in that order, all before the command returns. A command that
// changes nothing after it writes nothing.
TEST_F(StandinStateFileTest, AChangeIsFlushedRenamedAndItsDirectoryFlushedBeforeTheCommandAnswers) {
    int round = 0;
    for (const Standin& standin : standins()) {
        SCOPED_TRACE(standin.name);
        const std::string path = m_dir.file("order" + std::to_string(++round));
        const std::string partial = path + ".new";
        writeText(path, NO_STATE);
        standin.start(path);
        ASSERT_FALSE(standin.changed());
        const std::string before = fileText(path);

        StepLog log(path, 0);
        std::vector<StepLog::Step> steps;
        std::vector<StepLog::Step> after;
        {
            Hooked hooked(standin, log);
            standin.change();
            log.answered();
            steps = log.take();
            standin.again();
            after = log.take();
        }

        ASSERT_EQ("write " + partial + ", flush " + partial + ", rename " + path + ", flush the directory " +
                      m_dir.path(),
                  stepLine(steps));
        const std::string state = fileText(path);
        EXPECT_NE(before, state);
        for (const StepLog::Step& step : steps) {
            SCOPED_TRACE(stepLine({step}));
            EXPECT_FALSE(step.answered) << "the command answered before the step";
        }
        EXPECT_EQ(before, steps[0].state);
        EXPECT_EQ(state, steps[1].partial) << "the flush comes after the whole text";
        EXPECT_EQ(before, steps[1].state) << "the file's flush comes before the rename";
        EXPECT_EQ(state, steps[2].partial);
        EXPECT_EQ(before, steps[2].state);
        EXPECT_EQ(state, steps[3].state) << "the directory's flush comes after the rename";
        EXPECT_EQ("none", steps[3].partial);
        EXPECT_EQ("", stepLine(after)) << "a command that changed nothing wrote the state file";

        standin.start(path);
        EXPECT_TRUE(standin.changed()) << "the state file holds the change";
    }
}

// A step of the write that fails is the write's failure, reported as the stand-in reports it
// (DrovSimLastError, VeltolibTjLastError), and the command whose change it was answers the card's
// failure (0x0F) with its change taken back: the stand-in holds the state as before, and so does
// its file. A failed write or flush of the new file, a failed rename and a full disk leave the old
// state file as it was; a failed flush of the directory had put the change in place, and the state
// as before is written there at once. Nothing is left at "<name>.new"; the next command, which
// changes nothing, writes the state again, every step of it; a start finds no change; and once the
// writes go through, the same change answers and is kept.
TEST_F(StandinStateFileTest, AFailedStepOfTheWriteFailsTheCommandAndTakesItsChangeBack) {
    struct Row {
        const char* name;
        int failAt;              // the step that fails; 0: none, the disk is full
        const char* message;     // the write's failure, after the state file's name
        const char* steps;       // the steps taken, the failed one included
        bool replaced;           // the failed write had renamed its file into place
    } const rows[] = {
        {"the write", standin::STATE_FILE_WRITE, "cannot write %.new", "write %.new", false},
        {"the file's flush", standin::STATE_FILE_FLUSH, "cannot write %.new", "write %.new, flush %.new", false},
        {"the rename", standin::STATE_FILE_RENAME, "cannot replace %", "write %.new, flush %.new, rename %", false},
        {"the directory's flush", standin::STATE_FILE_FLUSH_DIRECTORY, "cannot flush the directory of %",
         "write %.new, flush %.new, rename %, flush the directory @, "
         "write %.new, flush %.new, rename %, flush the directory @",
         true},
        {"a full disk", 0, "cannot write %.new", "write %.new", false},
    };
    // `pattern` with % as the state file's name and @ as its directory's.
    const auto named = [this](const std::string& pattern, const std::string& path) {
        std::string text;
        for (char c : pattern) text += c == '%' ? path : c == '@' ? m_dir.path() : std::string(1, c);
        return text;
    };

    int round = 0;
    for (const Standin& standin : standins()) {
        SCOPED_TRACE(standin.name);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const std::string path = m_dir.file("failed" + std::to_string(++round));
            writeText(path, NO_STATE);
            standin.start(path);
            standin.again();  // the state file as the stand-in keeps it, before the change
            ASSERT_FALSE(standin.holdsSpare());
            const std::string before = fileText(path);
            ASSERT_NE(NO_STATE, before);

            StepLog log(path, row.failAt);
            {
                Hooked hooked(standin, log);
                if (row.failAt == 0) standin.fillDisk(1);
                EXPECT_EQ(STATE_NOT_KEPT, standin.spare()) << "the change answered as kept";
                EXPECT_EQ(named(row.steps, path), stepLine(log.take()));
                EXPECT_EQ(named(row.message, path), standin.message());
                EXPECT_EQ("none", envtest::kindAt(path + ".new"));
                EXPECT_EQ(before, fileText(path)) << (row.replaced ? "the change stays in the state file"
                                                                   : "the old state file was replaced");

                log.failAt(0);
                standin.fillDisk(0);
                standin.again();
                EXPECT_EQ(named("write %.new, flush %.new, rename %, flush the directory @", path),
                          stepLine(log.take()))
                    << "the state is written again";
                EXPECT_FALSE(standin.holdsSpare()) << "the stand-in holds the change it answered as failed";
                EXPECT_EQ(before, fileText(path));
            }
            standin.start(path);
            EXPECT_FALSE(standin.holdsSpare()) << "a start finds the change answered as failed";
            EXPECT_EQ(0u, standin.spare()) << "the writes go through again";
            EXPECT_TRUE(standin.holdsSpare());
            standin.start(path);
            EXPECT_TRUE(standin.holdsSpare()) << "the change answered is kept";
        }
    }
}

// Reads go on answering while the disk that holds the state file is full, also after a change
// answered as failed there: the stand-in holds what its file holds, and a read changes nothing to
// keep. Every read a start's discovery makes answers as with room, nothing is written, and the
// change answered as failed is neither held nor in the file.
TEST_F(StandinStateFileTest, ReadsAnswerWhileTheDiskIsFullAfterAChangeAnsweredAsFailed) {
    int round = 0;
    for (const Standin& standin : standins()) {
        SCOPED_TRACE(standin.name);
        const std::string path = m_dir.file("full" + std::to_string(++round));
        writeText(path, NO_STATE);
        standin.start(path);
        standin.again();
        const std::string before = fileText(path);
        ASSERT_NE(NO_STATE, before);
        // A start over that file: nothing read since, as a new process finds it.
        standin.start(path);
        standin.fillDisk(1);
        ASSERT_EQ(STATE_NOT_KEPT, standin.spare());
        for (const auto& [read, status] : standin.reads()) {
            SCOPED_TRACE(read);
            EXPECT_EQ(0u, status) << "a read answered as a change that could not be kept";
        }
        EXPECT_FALSE(standin.holdsSpare());
        EXPECT_EQ(before, fileText(path));
        standin.fillDisk(0);
        standin.start(path);
        EXPECT_FALSE(standin.holdsSpare()) << "a start finds the change answered as failed";
    }
}

// What one flush of a write reached, as the disk's flush sees it on the descriptor.
struct Flushed {
    std::string kind;  // "file", "directory" or "other"
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;  // of a file
    int result = -1;
};
std::vector<Flushed> g_flushed;  // the disk below runs on the test's own thread

// The disk's flush as the writes make it: what it is handed is looked at, then flushed by the
// platform's own call. A write that did not flush a descriptor leaves no entry.
int recordFlush(int fd) {
    struct stat info {};
    Flushed flushed;
    if (::fstat(fd, &info) == 0) {
        flushed.kind = S_ISREG(info.st_mode) ? "file" : S_ISDIR(info.st_mode) ? "directory" : "other";
        flushed.device = info.st_dev;
        flushed.inode = info.st_ino;
        flushed.size = S_ISREG(info.st_mode) ? info.st_size : 0;
    }
    flushed.result = standin::platformStateFileDisk().flush(fd);
    g_flushed.push_back(flushed);
    return flushed.result;
}

// A write flushes to the disk the file it wrote, holding the whole text, which then takes the state
// file's name, and after the rename the directory that holds it: two flushes, of those two
// descriptors, in that order, each through the disk's own flush call. The step hook sees only that
// a flush step came; the disk sees which descriptor reached it, so that a flush step that calls no
// flush fails here.
TEST_F(StandinStateFileTest, AWriteFlushesTheFileItRenamesIntoPlaceAndThenItsDirectory) {
    struct Row {
        const char* name;
        bool existing;     // a state file stands there before the write
        size_t textSize;   // of the text written
    } const rows[] = {
        {"a first state file", false, 9 * 1024},
        {"over a state file", true, 9 * 1024},
        {"an empty text", true, 0},
        {"a text of 3 MB", true, 3 * 1024 * 1024 + 17},
    };
    struct Unhook {
        ~Unhook() { standin::setStateFileDiskForTest(standin::StateFileDisk{nullptr, nullptr}); }
    } const unhook;

    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = m_dir.file("flushed" + std::to_string(++round));
        if (row.existing) writeText(path, NO_STATE);
        std::string text(row.textSize, 'x');
        for (size_t i = 0; i < text.size(); i += 4096) text[i] = static_cast<char>('a' + i / 4096 % 26);

        g_flushed.clear();
        standin::setStateFileDiskForTest(standin::StateFileDisk{nullptr, &recordFlush});
        std::string error;
        const bool written = standin::writeStateFile(path, text, error);
        standin::setStateFileDiskForTest(standin::StateFileDisk{nullptr, nullptr});
        ASSERT_TRUE(written) << error;
        EXPECT_EQ(text, fileText(path));

        struct stat file {}, directory {};
        ASSERT_EQ(0, ::stat(path.c_str(), &file));
        ASSERT_EQ(0, ::stat(m_dir.path().c_str(), &directory));
        ASSERT_EQ(2u, g_flushed.size()) << "a flush of the file and one of the directory";
        EXPECT_EQ("file", g_flushed[0].kind);
        EXPECT_EQ(file.st_dev, g_flushed[0].device);
        EXPECT_EQ(file.st_ino, g_flushed[0].inode) << "the file flushed is the one renamed into place";
        EXPECT_EQ(static_cast<off_t>(text.size()), g_flushed[0].size) << "flushed before the text was whole";
        EXPECT_EQ(0, g_flushed[0].result);
        EXPECT_EQ("directory", g_flushed[1].kind);
        EXPECT_EQ(directory.st_dev, g_flushed[1].device);
        EXPECT_EQ(directory.st_ino, g_flushed[1].inode) << "the directory flushed holds the state file";
        EXPECT_EQ(0, g_flushed[1].result);
    }
}

}  // namespace
}  // namespace cardlibtest
