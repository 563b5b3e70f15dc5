// The simulated card's state file under requests from several threads at once, through the card
// library in simulation mode. The card has four controllers of four unconfigured drives each, and
// controller 0's event log is full (its newest 1,024 events), so that the state file is about as
// large as the provider's card makes it once it keeps 256 jobs (about 330 kB); the file lies in a
// temporary directory on the file system of $TMPDIR (else /tmp), as a test's or the main job's
// data directory does. The card library lets one request at a time reach a controller, so requests
// meet in the card only when they are for different controllers.
//   changes/threads:<n>: n threads, thread i turning drive 0 of controller i into a global hot
//     spare and back again (CHANGES_PER_THREAD changes each), every change on the disk before it
//     answers: changes_per_s, the changes over the steady-clock time of all of them, and
//     writes_per_change, the card's writes of its file per change (below 1 where changes shared
//     a write).
//   read/changing:<0|1|2>: the information of drive 1 of controller 1 read READS times, READ_PAUSE
//     apart (so that the reads come at every point of the writes), alone (0) or while a thread makes
//     changes without a pause, on drive 0 of controller 0 (1: another controller's, whose writes
//     the read does not wait for) or of controller 1 (2: its own controller's, whose change on its
//     way to the disk the read waits for): read_median_us, read_p99_us and read_max_us, of each
//     read's steady-clock time, and the changes made meanwhile.
// Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/LibCommands.h"
#include "cardlib/records/VkPacket.h"

namespace {

using namespace __QVK_VELTOLIB__;

constexpr uint32_t CONTROLLERS = 4;
constexpr int CHANGES_PER_THREAD = 100;
constexpr int READS = 1000;
constexpr auto READ_PAUSE = std::chrono::microseconds(500);
constexpr int FULL_LOG = 1024;

// A control of the simulated card of the build tree (loaded on first use); aborts when it lacks it.
template <typename Fn>
Fn control(const char* name) {
    static void* const handle = [] {
        void* h = ::dlopen(QVK_DROVLIB_PATH, RTLD_NOW);
        if (h == nullptr) {
            std::fprintf(stderr, "cannot load the simulated card: %s\n", ::dlerror());
            std::abort();
        }
        return h;
    }();
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "the simulated card lacks %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

uint32_t run(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, uint16_t deviceId, void* data, uint32_t size) {
    _VK_LIB_CMD_PARAM_T p;
    std::memset(&p, 0, sizeof p);
    p.cmdType = cmdType;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data;
    p.dataSize = size;
    p.devRef.pd.pdDeviceId = deviceId;
    p.devRef.pd.pdSeqNum = 1;
    return ProcessLibCommand(&p);
}

// Drive 0 of controller `c` a global hot spare, or unconfigured again: 0 on success.
uint32_t setSpare(uint32_t c, bool spare) {
    return run(VK_PD_CMD_TYPE, spare ? VK_PD_MAKE_GLOBAL_HOTSPARE : VK_PD_REMOVE_HOTSPARE, c, 0, nullptr, 0);
}

uint32_t readDrive(uint32_t c, uint16_t d) {
    _QV_PD_INFO info;
    return run(VK_PD_CMD_TYPE, VK_PD_GET_INFO, c, d, &info, sizeof info);
}

uint64_t stateWrites() { return control<uint64_t (*)()>("DrovSimStateWrites")(); }

// The card and the library over it, made once: false (with the reason on stderr) when that failed.
bool started() {
    static bool const ok = [] {
        char const* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/simstate-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            return false;
        static std::string const dir = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
        std::ofstream(dir + "/vexkitconf.ini") << "SIMULATION=1\n";
        setConfigSearchDirsForTest({dir});
        setSimulatorLibraryForTest(QVK_DROVLIB_PATH);
        std::string topology = "{\"stateFile\": \"" + dir + "/card-state.json\", \"controllers\": [";
        for (uint32_t c = 0; c < CONTROLLERS; ++c)
            topology += std::string(c == 0 ? "" : ", ") +
                        "{\"drives\": [{\"deviceId\": 0, \"sizeGiB\": 500}, {\"deviceId\": 1, \"sizeGiB\": 500}, "
                        "{\"deviceId\": 2, \"sizeGiB\": 500}, {\"deviceId\": 3, \"sizeGiB\": 500}]}";
        topology += "]}";
        if (control<int (*)(char const*)>("DrovSimLoadTopologyText")(topology.c_str()) != 0) {
            std::fprintf(stderr, "topology: %s\n", control<char const* (*)()>("DrovSimLastError")());
            return false;
        }
        _VK_CTRL_LIST_T list;
        if (run(VK_SYSTEM_CMD_TYPE, VK_SYSTEM_INIT_LIB, 0, 0, &list, sizeof list) != 0 || list.count != CONTROLLERS)
            return false;
        auto const logEvent = control<uint32_t (*)(uint32_t, uint16_t, uint16_t, int8_t, char const*)>("DrovSimLogEvent");
        for (int i = 0; i < FULL_LOG; ++i)
            logEvent(0, static_cast<uint16_t>(500 + i % 50), 0x20, 0, "State change on PD 0");
        // Every drive read once, and every controller: the state the card keeps of each is made then
        // (a change), and the file written, before anything is timed.
        for (uint32_t c = 0; c < CONTROLLERS; ++c)
            for (uint16_t d = 0; d < 4; ++d)
                if (readDrive(c, d) != 0)
                    return false;
        return true;
    }();
    return ok;
}

double usSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void changes(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("the simulated card did not start");
        return;
    }
    uint32_t const threads = static_cast<uint32_t>(state.range(0));
    double us = 0;
    uint64_t changesMade = 0;
    uint64_t const writesBefore = stateWrites();
    std::atomic<int> failed{0};
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        std::vector<std::thread> running;
        for (uint32_t c = 0; c < threads; ++c)
            running.emplace_back([&failed, c] {
                for (int i = 0; i < CHANGES_PER_THREAD; ++i)
                    failed += setSpare(c, i % 2 == 0) == 0 ? 0 : 1;
            });
        for (std::thread& t : running)
            t.join();
        double const took = usSince(start);
        us += took;
        changesMade += uint64_t(threads) * CHANGES_PER_THREAD;
        state.SetIterationTime(took / 1e6);
    }
    state.counters["changes_per_s"] = us == 0 ? 0.0 : static_cast<double>(changesMade) / (us / 1e6);
    state.counters["writes_per_change"] =
        changesMade == 0 ? 0.0 : static_cast<double>(stateWrites() - writesBefore) / static_cast<double>(changesMade);
    state.counters["failed"] = failed.load();
}

void read(benchmark::State& state) {
    if (!started()) {
        state.SkipWithError("the simulated card did not start");
        return;
    }
    bool const changing = state.range(0) != 0;
    uint32_t const changed = state.range(0) == 2 ? 1 : 0;  // the controller whose drive 0 changes
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    std::atomic<uint64_t> made{0};
    std::thread changer;
    if (changing)
        changer = std::thread([&] {
            for (int i = 0; !stop.load(); ++i) {
                failed += setSpare(changed, i % 2 == 0) == 0 ? 0 : 1;
                ++made;
            }
        });
    // The reads begin once the changes run.
    while (changing && made.load() < 2)
        std::this_thread::yield();
    std::vector<double> times;
    times.reserve(READS);
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        failed += readDrive(1, 1) == 0 ? 0 : 1;
        double const took = usSince(start);
        times.push_back(took);
        state.SetIterationTime(took / 1e6);
        std::this_thread::sleep_for(READ_PAUSE);
    }
    stop = true;
    if (changer.joinable())
        changer.join();
    std::sort(times.begin(), times.end());
    state.counters["read_median_us"] = times.empty() ? 0.0 : times[times.size() / 2];
    state.counters["read_p99_us"] = times.empty() ? 0.0 : times[times.size() * 99 / 100];
    state.counters["read_max_us"] = times.empty() ? 0.0 : times.back();
    state.counters["changes_meanwhile"] = static_cast<double>(made.load());
    state.counters["failed"] = failed.load();
}

BENCHMARK(changes)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(read)->ArgName("changing")->Arg(0)->Arg(1)->Arg(2)->Iterations(READS)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
