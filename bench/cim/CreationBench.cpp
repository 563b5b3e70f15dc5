// What one volume creation costs as the controller holds more volumes, through the CIM host over
// the simulated card: a CreateOrModifyElementFromStoragePool of a 1 GiB volume in controller 0's
// first pool, the volume given back by ReturnToStoragePool outside the timing, so that each
// creation finds the controller as the one before did.
//   creation/3: the card's built-in topology, controller 0 holding 3 volumes.
//   creation/63: one full-server controller (ServerTopology.h: 240 drives, 60 four-drive RAID 5
//     arrays) holding 63 volumes, the creation making its 64th, the most it holds.
// Counters, per creation: card_requests (the firmware requests the creation sent: those of the
// calling thread, on which the CIM host runs the method; the event thread's reads of the reports
// that follow do not count), config_reads (whole-configuration reads among them: two requests
// each) and cpu_us (the calling thread's processor time, the median). The creation is a function of its own (VolumeCycler::createCounted), so
// that callgrind counts its instructions alone:
//   valgrind --tool=callgrind --separate-threads=yes
//     --toggle-collect='benchsupport::VolumeCycler::createCounted*'
//     build/release/bench/cim/cim_creation_bench --benchmark_filter=creation/63
// (one command line).
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "bench/cim/VolumeCycles.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using benchsupport::ServerHost;

constexpr int FULL_CONTROLLER_VOLUMES = 63;

// The firmware requests the calling thread sends while counting() is on: all of them, and the
// configuration reads among them.
thread_local bool t_Counting = false;
std::atomic<uint64_t> g_Requests{0};
std::atomic<uint64_t> g_ConfigRequests{0};

void countRequest(uint32_t, uint32_t key) {
    if (!t_Counting)
        return;
    ++g_Requests;
    if (key == DROV_CONFIG_READ_KEY)
        ++g_ConfigRequests;
}

void creation(benchmark::State& state) {
    int const held = static_cast<int>(state.range(0));
    ServerHost& server =
        held == FULL_CONTROLLER_VOLUMES
            ? ServerHost::over(benchsupport::ServerShape{1, benchsupport::SERVER_DRIVES, false, FULL_CONTROLLER_VOLUMES})
            : ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    cimhost::Host& host = server.host();
    std::unique_ptr<benchsupport::VolumeCycler> const cycler = benchsupport::VolumeCycler::start(state, host, false);
    if (cycler == nullptr)
        return;
    std::vector<double> cpu;
    g_Requests = 0;
    g_ConfigRequests = 0;
    adaptertest::SimCard::get().setCommandHook(&countRequest);
    for (auto _ : state) {
        double const start = benchsupport::threadCpuUs();
        t_Counting = true;
        cimhost::Answer const made = cycler->createCounted();
        t_Counting = false;
        cpu.push_back(benchsupport::threadCpuUs() - start);
        state.PauseTiming();
        std::string const element = benchsupport::madeElement(made);
        if (benchsupport::returned(made) != "return = 4096" || element.empty()) {
            state.SkipWithError(("a creation failed: " + made.message + " " + benchsupport::returned(made)).c_str());
            break;
        }
        cimhost::Answer const gone = host.invokeMethod(benchsupport::configurationService(), "ReturnToStoragePool",
                                                       {"TheElement:ref=" + element});
        if (benchsupport::returned(gone) != "return = 0") {
            state.SkipWithError("a deletion failed");
            break;
        }
        adaptertest::settleControllerEvents(0, 120);
        state.ResumeTiming();
    }
    adaptertest::SimCard::get().setCommandHook(nullptr);
    double const creations = static_cast<double>(cpu.size());
    if (creations == 0)
        return;
    state.counters["card_requests"] = static_cast<double>(g_Requests.load()) / creations;
    state.counters["config_reads"] = static_cast<double>(g_ConfigRequests.load()) / 2.0 / creations;
    state.counters["cpu_us"] = benchsupport::median(cpu);
}

BENCHMARK(creation)->Arg(3)->Arg(FULL_CONTROLLER_VOLUMES)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
