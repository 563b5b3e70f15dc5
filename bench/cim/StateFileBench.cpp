// What the simulated card's state file costs a volume's creation, through the CIM host over the
// card's built-in controllers: once with a topology naming a state file and once with the same
// topology naming none. Each makes its host, cycles volumes (made in controller 0's first pool and
// given back once their initialisation ended) until controller 0 keeps its 256 jobs and a few
// cycles more, by which time the card's event log is full (its newest 1,024 events, all of which the
// file keeps); then times 200 creations (each given back after it).
//   creation/with_state_file, creation/without_state_file: the median processor time of the
//     calling thread in one CreateOrModifyElementFromStoragePool (the CIM host runs it on that
//     thread, the card's commands included), in ns per creation; counters: the jobs kept, the
//     state file's size (state_file_kB) and the times the card wrote it per timed cycle
//     (writes_per_cycle: the creation, the initialisation's end and the giving back); wall_median_ns:
//     the median time of a creation by the steady clock, the waits for the disk included (the
//     repository's record of the method and the card's state file are flushed before it answers).
// Each variant runs in a child process of its own; the program ends by printing both medians and
// their ratio. Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "bench/cim/VolumeCycles.h"
#include "vxk/dtype/JobComponents.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchsupport::ServerHost;

constexpr int KEPT_JOBS = static_cast<int>(vxk::dtype::StorageJobComponent::MAX_FINISHED_JOBS);
constexpr int MORE_CYCLES = 20;  // past the bound, so that creations have had to make room
constexpr int TIMED_CREATIONS = 200;

// The state file's directory, made on first use and removed with the file at the end.
std::string const& stateDirectory() {
    static std::string const dir = [] {
        char const* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/simstate-XXXXXX";
        char const* made = ::mkdtemp(&pattern[0]);
        return made == nullptr ? std::string() : std::string(made);
    }();
    return dir;
}

std::string stateFile() { return stateDirectory() + "/card-state.json"; }

double fileKb(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1024.0 : 0.0;
}

// The card's count of its state file writes (DrovSimStateWrites); 0 without that control.
std::uint64_t stateWrites() {
    using Writes = std::uint64_t (*)();
    auto const writes = reinterpret_cast<Writes>(::dlsym(RTLD_DEFAULT, "DrovSimStateWrites"));
    return writes == nullptr ? 0 : writes();
}

// Median ns per creation by variant, processor and steady-clock time, for the table at the end.
struct Medians {
    double cpu = 0;
    double wall = 0;
};
Medians g_withFile;
Medians g_withoutFile;

void creation(benchmark::State& state, bool withStateFile) {
    if (withStateFile && stateDirectory().empty()) {
        state.SkipWithError("no directory for the state file");
        return;
    }
    std::remove(stateFile().c_str());
    // The built-in controllers either way; the topology is what tells the two hosts apart.
    std::string const topology = withStateFile ? "{\"stateFile\": \"" + stateFile() + "\"}" : "{}";
    ServerHost::stop();
    cimhost::Host& host = ServerHost::overTopology(topology).host();
    std::unique_ptr<benchsupport::VolumeCycler> const cycler = benchsupport::VolumeCycler::start(state, host, true);
    if (cycler == nullptr)
        return;
    int cycles = 0;
    int extra = 0;
    while (static_cast<int>(benchsupport::controllerJobs()) < KEPT_JOBS || extra++ < MORE_CYCLES) {
        if (!cycler->cycle(++cycles) || cycles > 4 * KEPT_JOBS) {
            state.SkipWithError("the volume cycles did not make the jobs");
            return;
        }
    }
    std::vector<double> ns;
    std::vector<double> wallNs;
    std::uint64_t const writesBefore = stateWrites();
    for (auto _ : state) {
        cycler->countCreations(true);
        bool const cycled = cycler->cycle(++cycles);
        cycler->countCreations(false);
        if (!cycled) {
            state.SkipWithError("a creation failed");
            return;
        }
        double const us = cycler->lastCreationCpuUs();
        ns.push_back(us * 1e3);
        wallNs.push_back(cycler->lastCreationWallUs() * 1e3);
        state.SetIterationTime(us / 1e6);
    }
    double const creations = static_cast<double>(ns.size());
    state.counters["jobs"] = static_cast<double>(benchsupport::controllerJobs());
    state.counters["median_ns"] = benchsupport::median(ns);
    state.counters["wall_median_ns"] = benchsupport::median(wallNs);
    state.counters["state_file_kB"] = withStateFile ? fileKb(stateFile()) : 0.0;
    // Each creation's cycle gives its volume back and lets its initialisation end too: the writes
    // of the whole cycle, per creation.
    state.counters["writes_per_cycle"] =
        creations == 0 ? 0.0 : static_cast<double>(stateWrites() - writesBefore) / creations;
    state.counters["failed"] = cycler->failed();
    (withStateFile ? g_withFile : g_withoutFile) = Medians{benchsupport::median(ns), benchsupport::median(wallNs)};
    ServerHost::stop();
}

void withStateFile(benchmark::State& state) { creation(state, true); }
void withoutStateFile(benchmark::State& state) { creation(state, false); }

BENCHMARK(withStateFile)->Name("creation/with_state_file")->Iterations(TIMED_CREATIONS)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(withoutStateFile)->Name("creation/without_state_file")->Iterations(TIMED_CREATIONS)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The line a run of one variant ends with, for the program that started it: processor, then
// steady-clock time.
constexpr char MEDIAN_LINE[] = "median ns per creation: %lf %lf";

// Runs the benchmarks of `filter` in a process of their own (this program again), so that neither
// variant runs on the heap and the file system another one left (one after the other in one
// process, the second costs up to a third more, whichever it is), passing its output on: its
// medians per creation, 0 when it failed or ran nothing.
Medians runApart(const char* program, const char* filter) {
    std::string const command = std::string("'") + program + "' --benchmark_filter=" + filter;
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        return Medians();
    Medians medians;
    char line[4096];
    while (std::fgets(line, sizeof line, child) != nullptr) {
        if (std::sscanf(line, MEDIAN_LINE, &medians.cpu, &medians.wall) == 2)
            continue;
        std::fputs(line, stdout);
    }
    return ::pclose(child) == 0 ? medians : Medians();
}

} // namespace

// Without a --benchmark_filter, each variant in a process of its own, and their ratio.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_filter", 18) != 0 && std::strncmp(argv[i], "--benchmark_list", 16) != 0)
            continue;
        int const status = benchsupport::runBenchmarks(argc, argv);
        if (!stateDirectory().empty()) {
            std::remove(stateFile().c_str());
            ::rmdir(stateDirectory().c_str());
        }
        Medians const medians = g_withFile.cpu > 0 ? g_withFile : g_withoutFile;
        if (status == 0 && medians.cpu > 0) {
            std::printf(MEDIAN_LINE, medians.cpu, medians.wall);
            std::printf("\n");
        }
        return status;
    }
    Medians const without = runApart(argv[0], "creation/without_state_file");
    Medians const with = runApart(argv[0], "creation/with_state_file");
    if (with.cpu <= 0 || without.cpu <= 0 || with.wall <= 0 || without.wall <= 0)
        return 1;
    std::printf("\ncreation at %d jobs (thread CPU ns, median): without the state file %.0f, with it %.0f, "
                "ratio %.2f\n",
                KEPT_JOBS, without.cpu, with.cpu, with.cpu / without.cpu);
    std::printf("creation at %d jobs (steady-clock ns, median): without the state file %.0f, with it %.0f, "
                "ratio %.2f\n",
                KEPT_JOBS, without.wall, with.wall, with.wall / without.wall);
    return 0;
}
