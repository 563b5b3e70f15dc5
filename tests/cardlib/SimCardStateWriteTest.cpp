// The simulated card's state file writes while several requests use the card at once: the state
// is taken under the card's lock and written outside it, so that a read answers while a write
// runs; the changes made while a write runs share the next one; a change answers only once a
// write that began after it has ended; one write runs at a time, and an older state never lands
// after a newer one. The requests come through the card library, which lets one request at a time
// reach each controller: the card here has three, so that up to three changes meet in it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/core/TestHooks.h"
#include "cardlib/records/Opcodes.h"
#include "standins/statefile/StateFile.h"
#include "tests/cardlib/CmdTestSupport.h"
#include "tests/cim/smi13/ForkedChild.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

constexpr uint32_t CONTROLLERS = 3;
constexpr uint16_t DRIVES = 4;  // per controller, 0 to 3, all unconfigured
// A bound far off for what must come at once: only a hang reaches it.
constexpr auto HANG_GUARD = std::chrono::seconds(60);

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The state a state file's text holds, as far as these tests look at it: each controller's drive
// states by device id, and the sum of the controllers' next event numbers (every change here logs
// an event, so a newer state has a larger sum).
struct FileState {
    bool whole = false;  // the text is a state of the three controllers
    std::vector<std::vector<int>> driveStates;
    uint64_t events = 0;
};

FileState fileState(const std::string& text) {
    FileState state;
    nlohmann::json const json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.contains("controllers") || json["controllers"].size() != CONTROLLERS)
        return state;
    for (nlohmann::json const& c : json["controllers"]) {
        std::vector<int> drives(DRIVES, -1);
        for (nlohmann::json const& d : c.at("drives"))
            if (d.at(0).get<int>() < DRIVES) drives[d.at(0).get<size_t>()] = d.at(1).get<int>();
        state.driveStates.push_back(drives);
        state.events += c.at("nextEventSeq").get<uint64_t>();
    }
    state.whole = true;
    return state;
}

// The steps of the card's state file writes, as its hook sees them (on the writer's thread, with
// the card's lock released): the step, and whether any of the watched changes had answered by
// then. The first flush of a new file is held, when asked, until release(); a write can be made
// to fail at one of its steps with EIO.
class Writes {
public:
    static Writes* s_current;
    static int hook(int step, const char* name) { return s_current == nullptr ? 0 : s_current->record(step, name); }

    void holdFirstFlush() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = HOLD_ARMED;
    }
    // True once the held flush waits.
    bool waitHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, HANG_GUARD, [this] { return m_hold == HOLD_WAITING; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = HOLD_RELEASED;
        m_changed.notify_all();
    }
    // The next write to start fails at `step` (0: none does).
    void failNextAt(int step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failNext = step;
    }
    // Counts the changes that answered.
    void answered() { ++m_answered; }
    // The writes that have ended (renamed and flushed, or failed) so far.
    int ended() { return m_ended.load(); }

    struct Step {
        int step;
        int answered;  // changes answered when it came
    };
    std::vector<Step> steps() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }
    // The most writes that ran at once, and the texts each write renamed into place, in order.
    int mostAtOnce() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostAtOnce;
    }
    std::vector<std::string> renamed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_renamed;
    }

private:
    int record(int step, const char* name) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_steps.push_back({step, m_answered.load()});
        if (step == standin::STATE_FILE_WRITE) {
            m_mostAtOnce = std::max(m_mostAtOnce, ++m_running);
            m_failing = m_failNext;
            m_failNext = 0;
        }
        if (step == standin::STATE_FILE_RENAME) m_renamed.push_back(fileText(std::string(name) + ".new"));
        if (step == standin::STATE_FILE_FLUSH && m_hold == HOLD_ARMED) {
            m_hold = HOLD_WAITING;
            m_changed.notify_all();
            m_changed.wait_for(lock, HANG_GUARD, [this] { return m_hold == HOLD_RELEASED; });
        }
        int const fails = step == m_failing ? EIO : 0;
        if (fails != 0 || step == standin::STATE_FILE_FLUSH_DIRECTORY) {
            --m_running;
            ++m_ended;  // the step's own call is not made yet: close enough, it comes before any answer
        }
        return fails;
    }

    enum Hold { HOLD_NONE, HOLD_ARMED, HOLD_WAITING, HOLD_RELEASED };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Hold m_hold = HOLD_NONE;  // guarded by m_mutex, as all below but m_answered
    int m_failNext = 0;
    int m_failing = 0;  // the step at which the running write fails
    int m_running = 0;
    int m_mostAtOnce = 0;
    std::vector<Step> m_steps;
    std::vector<std::string> m_renamed;
    std::atomic<int> m_answered{0};
    std::atomic<int> m_ended{0};
};
Writes* Writes::s_current = nullptr;

class SimCardStateWriteTest : public CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        m_path = m_dir.file("card-state.json");
        std::string topology = "{\"stateFile\": \"" + m_path + "\", \"controllers\": [";
        for (uint32_t c = 0; c < CONTROLLERS; ++c) {
            topology += c == 0 ? "{\"drives\": [" : ", {\"drives\": [";
            for (uint16_t d = 0; d < DRIVES; ++d)
                topology += (d == 0 ? "" : ", ") + std::string("{\"deviceId\": ") + std::to_string(d) + ", \"sizeGiB\": 500}";
            topology += "]}";
        }
        m_topology = topology + "]}";
        start();
    }
    void TearDown() override {
        reinterpret_cast<void (*)(standin::StateFileHook)>(simSymbol("DrovSimStateFileHook"))(nullptr);
        Writes::s_current = nullptr;
        sim().reset();
        CmdTest::TearDown();
    }

    // The card started afresh over the state file, and the card library over the card's
    // controllers; then a read of each drive, the first of which writes the file, and each of
    // which makes the state the card keeps of its drive (and the first on a controller the
    // controller's), a change that logs no event, before any test looks at the writes.
    void start() {
        std::remove(m_path.c_str());
        ASSERT_EQ(0, sim().loadTopologyText(m_topology.c_str())) << sim().lastError();
        resetLibraryForTest();
        writeConfig("SIMULATION=1\n");
        ASSERT_EQ(0u, initLib());
        ASSERT_EQ(CONTROLLERS, sim().controllerCount());
        for (uint32_t c = 0; c < CONTROLLERS; ++c)
            for (uint16_t d = 0; d < DRIVES; ++d) pdInfo(d, c);
    }
    void watch(Writes& writes) {
        Writes::s_current = &writes;
        reinterpret_cast<void (*)(standin::StateFileHook)>(simSymbol("DrovSimStateFileHook"))(&Writes::hook);
    }
    // Drive `d` of controller `c` a global hot spare (`spare`) or unconfigured again; 0 on success.
    uint32_t setSpare(uint32_t c, uint16_t d, bool spare) { return pdCmd(spare ? 10 : 13, d, 1, nullptr, 0, 0, c); }
    // The card's requests to make a spare that controller `c` has run.
    uint32_t spareRequests(uint32_t c) { return sim().commandCount(c, QV_DCMD_CFG_MAKE_SPARE); }
    std::string cardState() {
        auto const stateText = reinterpret_cast<uint32_t (*)(char*, uint32_t)>(simSymbol("DrovSimStateText"));
        std::string text(stateText(nullptr, 0) + 1, '\0');
        text.resize(stateText(&text[0], static_cast<uint32_t>(text.size())));
        return text;
    }

    std::string m_path;
    std::string m_topology;
};

// The steps of `steps` as one line of letters, a write's four as "wfrd" (write, flush, rename,
// flush the directory), writes apart by spaces.
std::string stepLetters(const std::vector<Writes::Step>& steps) {
    std::string line;
    for (const Writes::Step& s : steps) {
        if (s.step == standin::STATE_FILE_WRITE && !line.empty()) line += ' ';
        line += s.step == standin::STATE_FILE_WRITE   ? 'w'
                : s.step == standin::STATE_FILE_FLUSH ? 'f'
                : s.step == standin::STATE_FILE_RENAME ? 'r'
                                                       : 'd';
    }
    return line;
}

// While the write of a change on controller 0 is held at its flush, a read of controller 1
// answers, a read of controller 0 waits for the write's end (it answers from what the disk holds),
// and changes on controllers 1 and 2 wait: none answers while the write runs, both are taken by the
// one write after it, and neither answers before that write has ended. When that write fails, both
// answer the card's failure and neither change is made, in the card or in its file; the next
// request then writes the state again.
TEST_F(SimCardStateWriteTest, AReadAnswersWhileAWriteRunsAndTheChangesMadeMeanwhileShareTheNextWrite) {
    struct Row {
        const char* name;
        int failAt;             // the step at which the write of the waiting changes fails; 0: none
        const char* steps;      // of the writes until the waiting changes answered
        const char* message;    // the card's last error then, after the state file's name
    } const rows[] = {
        {"the next write succeeds", 0, "wfrd wfrd", ""},
        {"the next write fails", standin::STATE_FILE_FLUSH, "wfrd wf", "cannot write %.new"},
    };
    constexpr uint32_t STATE_NOT_KEPT = 0x0F;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const std::string before = fileText(m_path);
        Writes writes;
        writes.holdFirstFlush();
        watch(writes);

        std::thread first([&] { EXPECT_EQ(0u, setSpare(0, 0, true)); });
        ASSERT_TRUE(writes.waitHeld()) << "the change's write did not come";
        auto read = std::async(std::launch::async, [&] { return pdState(0, 1); });
        if (read.wait_for(HANG_GUARD) != std::future_status::ready) {
            writes.release();
            first.join();
            FAIL() << "the read waited for the write";
        }
        EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, read.get());
        EXPECT_EQ(before, fileText(m_path)) << "the held write has not renamed its file";
        // A read of the controller whose change is being written: it answers after the write.
        std::atomic<int> endedAtOwnRead{-1};
        std::thread own([&] {
            EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(0, 0));
            endedAtOwnRead = writes.ended();
        });

        writes.failNextAt(row.failAt);
        std::vector<std::thread> waiting;
        for (uint32_t c : {1u, 2u})
            waiting.emplace_back([&, c] {
                EXPECT_EQ(row.failAt == 0 ? 0u : STATE_NOT_KEPT, setSpare(c, c, true));
                writes.answered();
            });
        // Each change is made (and its state taken, under the card's lock) once its request ran.
        auto const deadline = std::chrono::steady_clock::now() + HANG_GUARD;
        while ((spareRequests(1) == 0 || spareRequests(2) == 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(1u, spareRequests(1));
        EXPECT_EQ(1u, spareRequests(2));
        EXPECT_EQ(-1, endedAtOwnRead.load()) << "the read of controller 0 answered while its write ran";
        writes.release();
        first.join();
        own.join();
        for (std::thread& t : waiting) t.join();
        EXPECT_LE(1, endedAtOwnRead.load()) << "the read of controller 0 answered before its write ended";

        // The writes until the changes answered; after a failure a request of the card library's
        // may write the state again before this looks (that write is checked below).
        const std::string shared = row.steps;
        std::vector<Writes::Step> steps = writes.steps();
        steps.resize(std::min(steps.size(), static_cast<size_t>(std::count_if(
                                                 shared.begin(), shared.end(), [](char c) { return c != ' '; }))));
        EXPECT_EQ(shared, stepLetters(steps)) << "the changes waiting shared one write";
        for (const Writes::Step& step : steps) EXPECT_EQ(0, step.answered) << "a change answered before its write";
        std::string message = row.message;
        if (!message.empty()) message.replace(message.find('%'), 1, m_path);
        const int made = row.failAt == 0 ? QV_PD_STATE_HOT_SPARE : QV_PD_STATE_UNCONFIGURED_GOOD;
        if (row.failAt != 0) {
            EXPECT_EQ(message, std::string(sim().lastError()));
            const FileState kept = fileState(fileText(m_path));
            ASSERT_TRUE(kept.whole);
            EXPECT_EQ(QV_PD_STATE_HOT_SPARE, kept.driveStates[0][0]) << "the held write's state stays";
            EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, kept.driveStates[1][1]);
            EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, kept.driveStates[2][2]);
            pdInfo(3, 2);  // changes nothing, and writes the state again (unless a request did)
            EXPECT_EQ(std::string(row.steps) + " wfrd", stepLetters(writes.steps()));
        }
        EXPECT_EQ(made, pdState(1, 1)) << "the card holds what its answer said";
        EXPECT_EQ(made, pdState(2, 2));
        EXPECT_TRUE(cardState() == fileText(m_path)) << "the file does not hold the newest state";
        const FileState written = fileState(fileText(m_path));
        ASSERT_TRUE(written.whole);
        EXPECT_EQ(QV_PD_STATE_HOT_SPARE, written.driveStates[0][0]);
        EXPECT_EQ(made, written.driveStates[1][1]);
        EXPECT_EQ(made, written.driveStates[2][2]);
        reinterpret_cast<void (*)(standin::StateFileHook)>(simSymbol("DrovSimStateFileHook"))(nullptr);
    }
}

// A topology's load while a write is held and a change on another controller is made meanwhile:
// the load waits until no write is handed over or running, so that it reads the file with every
// change answered before it in it, and no write of the old controllers lands after it (the file
// then holds what the card shows). The change comes before the load waits, or while it waits
// (some time after the load began, so that it has reached its wait).
TEST_F(SimCardStateWriteTest, ALoadWaitsForEveryWriteHandedOverBeforeItEnds) {
    const int pauses[] = {0, 200};  // ms between the load's start and the change's
    for (int pause : pauses) {
        SCOPED_TRACE("the change " + std::to_string(pause) + " ms after the load began");
        start();
        Writes writes;
        writes.holdFirstFlush();
        watch(writes);
        std::thread first([&] { EXPECT_EQ(0u, setSpare(0, 0, true)); });
        ASSERT_TRUE(writes.waitHeld()) << "the change's write did not come";
        std::thread load([&] { EXPECT_EQ(0, sim().loadTopologyText(m_topology.c_str())) << sim().lastError(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        std::thread second([&] { EXPECT_EQ(0u, setSpare(1, 1, true)); });
        auto const deadline = std::chrono::steady_clock::now() + HANG_GUARD;
        while (spareRequests(1) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        writes.release();
        first.join();
        second.join();
        load.join();
        reinterpret_cast<void (*)(standin::StateFileHook)>(simSymbol("DrovSimStateFileHook"))(nullptr);
        Writes::s_current = nullptr;

        EXPECT_TRUE(cardState() == fileText(m_path)) << "a write landed after the load read the file";
        EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(0, 0)) << "the load did not find the held write's change";
        EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(1, 1)) << "the load did not find the change made meanwhile";
    }
}

// Changes from a thread per drive of every controller, each turning its drive into a hot spare and
// back again, with readers beside them: once a change answers, the state file holds it (its
// drive's state as the change left it); no two writes run at once; each write puts a newer state
// in place than the write before it; and at the end the file holds the card's state.
TEST_F(SimCardStateWriteTest, ManyChangesAtOnceAreEachOnTheDiskWhenTheyAnswerAndNoOlderStateLandsLater) {
    constexpr int TURNS = 6;  // per drive, each a change
    Writes writes;
    watch(writes);
    std::atomic<bool> changing{true};
    std::atomic<int> behind{0};
    std::vector<std::thread> threads;
    for (uint32_t c = 0; c < CONTROLLERS; ++c)
        for (uint16_t d = 0; d < DRIVES; ++d)
            threads.emplace_back([&, c, d] {
                for (int turn = 0; turn < TURNS; ++turn) {
                    bool const spare = turn % 2 == 0;
                    ASSERT_EQ(0u, setSpare(c, d, spare));
                    const FileState state = fileState(fileText(m_path));
                    int const expected = spare ? QV_PD_STATE_HOT_SPARE : QV_PD_STATE_UNCONFIGURED_GOOD;
                    if (!state.whole || state.driveStates[c][d] != expected) ++behind;
                }
            });
    std::thread reader([&] {
        for (uint32_t n = 0; changing.load(); ++n) pdState(static_cast<uint16_t>(n % DRIVES), n % CONTROLLERS);
    });
    for (std::thread& t : threads) t.join();
    changing = false;
    reader.join();

    EXPECT_EQ(0, behind.load()) << "changes answered before the file held them";
    EXPECT_EQ(1, writes.mostAtOnce()) << "writes ran at once";
    uint64_t last = 0;
    int order = 0;
    for (const std::string& text : writes.renamed()) {
        SCOPED_TRACE("write " + std::to_string(++order));
        const FileState state = fileState(text);
        ASSERT_TRUE(state.whole) << "a write renamed a state that is not whole";
        EXPECT_LT(last, state.events) << "a write put an older state in place";
        last = state.events;
    }
    EXPECT_TRUE(cardState() == fileText(m_path)) << "the file does not hold the newest state";
    const FileState end = fileState(fileText(m_path));
    ASSERT_TRUE(end.whole);
    for (uint32_t c = 0; c < CONTROLLERS; ++c)
        for (uint16_t d = 0; d < DRIVES; ++d) EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, end.driveStates[c][d]);
}

// A tool's deletion of a volume on controller 0 whose write is held in its flush, and a read of
// the controller's event log meanwhile, in a process killed during the held write (SIGKILL, some
// time after the read was sent): whatever the read answered before the kill is what the state file
// holds after it, as a card never lets a command see what it can still lose. The file still holds
// the volume and the events before its deletion.
TEST_F(SimCardStateWriteTest, ARequestDuringAWriteHeldUntilAKillAnswersNothingTheFileLacks) {
#if defined(__SANITIZE_THREAD__)
#define QVK_KILL_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVK_KILL_TEST_UNDER_TSAN 1
#endif
#endif
#ifdef QVK_KILL_TEST_UNDER_TSAN
    // ThreadSanitizer lets a child forked from a process with threads start none: the kill runs in
    // the other trees, and the waits it shows run here in the tests above.
    GTEST_SKIP() << "no threads in a forked child under ThreadSanitizer";
#endif
    auto const createVolume =
        reinterpret_cast<int (*)(uint32_t, uint8_t, const uint16_t*, uint32_t)>(simSymbol("DrovSimCreateVolume"));
    auto const deleteVolume = reinterpret_cast<int (*)(uint32_t, uint8_t)>(simSymbol("DrovSimDeleteVolume"));
    const uint16_t drives[] = {2, 3};
    const int target = createVolume(0, 0, drives, 2);
    ASSERT_LE(0, target) << sim().lastError();
    const uint32_t before = newestEvent(0);
    // The notifier idle, its lock free, before the fork: the child logs events of its own.
    reinterpret_cast<void (*)()>(simSymbol("DrovSimWaitEventsNotified"))();

    cimtest::KillPlan kill;
    kill.key = "asking";
    kill.lines = 1;
    kill.delay = std::chrono::milliseconds(300);  // a read that does not wait answers long before
    const cimtest::ChildRun run = cimtest::runForked(
        [&](int report) {
            Writes writes;
            writes.holdFirstFlush();
            watch(writes);
            std::thread tool([&] { deleteVolume(0, static_cast<uint8_t>(target)); });
            if (!writes.waitHeld()) {
                cimtest::say(report, "not held");
                ::_exit(4);
            }
            cimtest::say(report, "asking " + std::to_string(cimtest::monotonicNs()));
            cimtest::say(report, "answered " + std::to_string(newestEvent(0)));
            tool.join();
            ::_exit(0);
        },
        std::chrono::seconds(60), std::chrono::seconds(60), kill);
    ASSERT_TRUE(run.killedByPlan) << run.report << run.output;

    const nlohmann::json state = nlohmann::json::parse(fileText(m_path), nullptr, false);
    ASSERT_FALSE(state.is_discarded());
    const nlohmann::json& c0 = state["controllers"][0];
    EXPECT_EQ(1u, c0["logicalDrives"].size()) << "the file lost the volume";
    const uint32_t kept = c0["nextEventSeq"].get<uint32_t>() - 1;
    EXPECT_EQ(before, kept);
    const std::string answered = cimtest::reported(run.reportBeforeKill, "answered");
    if (!answered.empty()) {
        EXPECT_EQ(std::to_string(kept), answered) << "a read answered an event the file lacks";
    }
}

}  // namespace
}  // namespace cardlibtest
