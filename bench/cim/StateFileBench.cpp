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
//   clients/with_state_file/clients:<n>/controllers:<c>, and the same without_state_file: after
//     the same cycles, n clients at once (1 or 16), each making and giving back volumes, as n CIM
//     clients of a server would (CLIENT_CREATIONS in all), client i in pool i modulo the pools of
//     controller 0 (c = 1: the built-in controllers) or of both controllers of a card of two alike
//     (c = 2, each with the pools of the built-in first one): creations_per_s, the creations made
//     over the steady-clock time from the clients' start to the last one's end; counters:
//     creation_ms and giving_back_ms (medians of each request's steady-clock time),
//     writes_per_creation (the card's state file writes over the creations, below 2 where the
//     changes of a creation and a giving back shared a write), the state file's size
//     (state_file_kB), the jobs kept and the requests that failed.
// Each variant runs in a child process of its own; the program ends by printing the medians of
// the creation variants and their ratio, and the creations per second of the client variants.
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "bench/cim/VolumeCycles.h"
#include "vxk/dtype/JobComponents.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsupport::ServerHost;

constexpr int KEPT_JOBS = static_cast<int>(vxk::dtype::StorageJobComponent::MAX_FINISHED_JOBS);
constexpr int MORE_CYCLES = 20;  // past the bound, so that creations have had to make room
constexpr int TIMED_CREATIONS = 200;
constexpr int CLIENT_CREATIONS = 480;  // by all clients of a client variant together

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

// A controller as the card's built-in first one: two pools (of 2 and 1 volumes) and a hot spare.
// "%s" stands for its serial number.
constexpr char POOLED_CONTROLLER[] = R"({"productName": "Sim RAID 8i", "serialNo": "%s", "battery": {"type": 1},
  "enclosures": [{"deviceId": 252, "slots": 12}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 300},
             {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 300},
             {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 300},
             {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 300},
             {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 300},
             {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 300},
             {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 300},
             {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 300}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}],
  "logicalDrives": [{"targetId": 0, "name": "database", "raidLevel": 5, "arrays": [0], "sizeGiB": 400},
                    {"targetId": 1, "name": "logs", "raidLevel": 5, "arrays": [0], "sizeGiB": 200},
                    {"targetId": 2, "name": "boot", "raidLevel": 1, "arrays": [1], "sizeGiB": 100}],
  "spares": [{"deviceId": 7}]})";

// The card's topology of a variant, with or without the state file: with `twins` false the
// built-in controllers (the second one has no pool), else two controllers alike, each with the
// pools of the built-in first one.
std::string topologyOf(bool withStateFile, bool twins = false) {
    std::string topology = withStateFile ? "{\"stateFile\": \"" + stateFile() + "\"" : "{";
    if (twins) {
        topology += withStateFile ? ", \"controllers\": [" : "\"controllers\": [";
        for (char const* serial : {"SIM00000001", "SIM00000002"}) {
            std::string controller = POOLED_CONTROLLER;
            controller.replace(controller.find("%s"), 2, serial);
            topology += (topology.back() == '[' ? "" : ", ") + controller;
        }
        topology += "]";
    }
    return topology + "}";
}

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

// The host of a variant, its volume cycles run until controller 0 keeps its 256 jobs and a few
// cycles more (the card's event log is full by then); null, with `state` skipped, when that
// failed. `cycles` counts the cycles run.
std::unique_ptr<benchsupport::VolumeCycler> primed(benchmark::State& state, bool withStateFile, int& cycles,
                                                   bool twins = false) {
    if (withStateFile && stateDirectory().empty()) {
        state.SkipWithError("no directory for the state file");
        return nullptr;
    }
    std::remove(stateFile().c_str());
    ServerHost::stop();
    cimhost::Host& host = ServerHost::overTopology(topologyOf(withStateFile, twins)).host();
    std::unique_ptr<benchsupport::VolumeCycler> cycler = benchsupport::VolumeCycler::start(state, host, true);
    if (cycler == nullptr)
        return nullptr;
    int extra = 0;
    while (static_cast<int>(benchsupport::controllerJobs()) < KEPT_JOBS || extra++ < MORE_CYCLES) {
        if (!cycler->cycle(++cycles) || cycles > 4 * KEPT_JOBS) {
            state.SkipWithError("the volume cycles did not make the jobs");
            return nullptr;
        }
    }
    return cycler;
}

void creation(benchmark::State& state, bool withStateFile) {
    int cycles = 0;
    std::unique_ptr<benchsupport::VolumeCycler> const cycler = primed(state, withStateFile, cycles);
    if (cycler == nullptr)
        return;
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

// Creations per second of the client variant that ran, for the line at the end.
double g_creationsPerSecond = 0;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The storage configuration service of the controller of SAS address `sas`.
std::string configurationServiceOf(std::string const& sas) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

void clients(benchmark::State& state, bool withStateFile) {
    int const count = static_cast<int>(state.range(0));
    bool const twins = state.range(1) == 2;
    int cycles = 0;
    if (primed(state, withStateFile, cycles, twins) == nullptr)
        return;
    cimhost::Host& host = ServerHost::overTopology(topologyOf(withStateFile, twins)).host();
    // The pools of the controllers the clients work on (controller 0, or both twins), with each
    // one's configuration service; client i makes its volumes in pool i modulo their count. A pool
    // holds 16 volumes at most, so 16 clients in one pool would be refused now and then.
    struct Place {
        std::string service;
        std::string pool;
    };
    std::vector<Place> places;
    for (std::string const sas : {"500605B000000000", "500605B000010000"}) {
        if (sas != benchsupport::volumeCycleSas() && !twins)
            break;
        for (std::string const& pool : host.enumerateInstanceNames("root/qvk:QVK_StoragePool").items)
            if (pool.find(sas + "_") != std::string::npos)
                places.push_back(Place{configurationServiceOf(sas), pool});
    }
    if (places.empty()) {
        state.SkipWithError("no pool on the controllers");
        return;
    }
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<double> creations;  // guarded by mutex, as the next one
        std::vector<double> givingBacks;
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        std::uint64_t const writesBefore = stateWrites();
        auto const began = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < count; ++c)
            threads.emplace_back([&, c] {
                Place const& place = places[static_cast<std::size_t>(c) % places.size()];
                while (next++ < CLIENT_CREATIONS) {
                    auto const start = std::chrono::steady_clock::now();
                    cimhost::Answer const made = host.invokeMethod(
                        place.service, "CreateOrModifyElementFromStoragePool",
                        {"InPool:ref=" + place.pool, "ElementType:uint16=2", "Size:uint64=1073741824",
                         "ElementName=client"});
                    double const created = msSince(start);
                    std::string const element = benchsupport::madeElement(made);
                    if (benchsupport::returned(made) != "return = 4096" || element.empty()) {
                        if (failed++ == 0)
                            std::fprintf(stderr, "creation: %d %s %s\n", made.rc, made.message.c_str(),
                                         benchsupport::returned(made).c_str());
                        continue;
                    }
                    auto const back = std::chrono::steady_clock::now();
                    cimhost::Answer const gone =
                        host.invokeMethod(place.service, "ReturnToStoragePool", {"TheElement:ref=" + element});
                    double const given = msSince(back);
                    if (benchsupport::returned(gone) != "return = 0" && failed++ == 0)
                        std::fprintf(stderr, "giving back: %d %s\n", gone.rc, gone.message.c_str());
                    std::lock_guard<std::mutex> lock(mutex);
                    creations.push_back(created);
                    givingBacks.push_back(given);
                }
            });
        for (std::thread& t : threads)
            t.join();
        double const seconds = msSince(began) / 1e3;
        double const made = static_cast<double>(creations.size());
        g_creationsPerSecond = seconds > 0 ? made / seconds : 0;
        state.SetIterationTime(seconds);
        state.counters["creations_per_s"] = g_creationsPerSecond;
        state.counters["creation_ms"] = benchsupport::median(creations);
        state.counters["giving_back_ms"] = benchsupport::median(givingBacks);
        state.counters["writes_per_creation"] =
            made == 0 ? 0.0 : static_cast<double>(stateWrites() - writesBefore) / made;
        state.counters["failed"] = failed.load();
    }
    state.counters["jobs"] = static_cast<double>(benchsupport::controllerJobs());
    state.counters["state_file_kB"] = withStateFile ? fileKb(stateFile()) : 0.0;
    ServerHost::stop();
}

void clientsWithStateFile(benchmark::State& state) { clients(state, true); }
void clientsWithoutStateFile(benchmark::State& state) { clients(state, false); }

BENCHMARK(withStateFile)->Name("creation/with_state_file")->Iterations(TIMED_CREATIONS)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(withoutStateFile)->Name("creation/without_state_file")->Iterations(TIMED_CREATIONS)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(clientsWithStateFile)->Name("clients/with_state_file")->ArgNames({"clients", "controllers"})
    ->Args({1, 1})->Args({16, 1})->Args({16, 2})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(clientsWithoutStateFile)->Name("clients/without_state_file")->ArgNames({"clients", "controllers"})
    ->Args({1, 1})->Args({16, 1})->Args({16, 2})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lines a run of one variant ends with, for the program that started it: a creation variant's
// medians (processor, then steady-clock time), a client variant's creations per second.
constexpr char MEDIAN_LINE[] = "median ns per creation: %lf %lf";
constexpr char RATE_LINE[] = "creations per second: %lf";

// What a run of one variant gave (0 when it failed or ran nothing).
struct Figures {
    Medians medians;
    double creationsPerSecond = 0;
};

// Runs the benchmarks of `filter` in a process of their own (this program again), so that no
// variant runs on the heap and the file system another one left (one after the other in one
// process, the second costs up to a third more, whichever it is), passing its output on.
Figures runApart(const char* program, const std::string& filter) {
    std::string const command = std::string("'") + program + "' --benchmark_filter='" + filter + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        return Figures();
    Figures figures;
    char line[4096];
    while (std::fgets(line, sizeof line, child) != nullptr) {
        if (std::sscanf(line, MEDIAN_LINE, &figures.medians.cpu, &figures.medians.wall) == 2 ||
            std::sscanf(line, RATE_LINE, &figures.creationsPerSecond) == 1)
            continue;
        std::fputs(line, stdout);
    }
    return ::pclose(child) == 0 ? figures : Figures();
}

} // namespace

// Without a --benchmark_filter, each variant in a process of its own, and their ratios.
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
        if (status == 0 && g_creationsPerSecond > 0) {
            std::printf(RATE_LINE, g_creationsPerSecond);
            std::printf("\n");
        }
        return status;
    }
    Medians const without = runApart(argv[0], "creation/without_state_file").medians;
    Medians const with = runApart(argv[0], "creation/with_state_file").medians;
    if (with.cpu <= 0 || without.cpu <= 0 || with.wall <= 0 || without.wall <= 0)
        return 1;
    std::printf("\ncreation at %d jobs (thread CPU ns, median): without the state file %.0f, with it %.0f, "
                "ratio %.2f\n",
                KEPT_JOBS, without.cpu, with.cpu, with.cpu / without.cpu);
    std::printf("creation at %d jobs (steady-clock ns, median): without the state file %.0f, with it %.0f, "
                "ratio %.2f\n",
                KEPT_JOBS, without.wall, with.wall, with.wall / without.wall);
    struct Shape {
        int clients;
        int controllers;
    };
    for (Shape const shape : {Shape{1, 1}, Shape{16, 1}, Shape{16, 2}}) {
        std::string const args =
            "/clients:" + std::to_string(shape.clients) + "/controllers:" + std::to_string(shape.controllers) + "/";
        double const rateWithout = runApart(argv[0], "clients/without_state_file" + args).creationsPerSecond;
        double const rateWith = runApart(argv[0], "clients/with_state_file" + args).creationsPerSecond;
        if (rateWith <= 0 || rateWithout <= 0)
            return 1;
        std::printf("%d client%s on %d controller%s at %d jobs (creations per second): without the state file "
                    "%.1f, with it %.1f, ratio %.2f\n",
                    shape.clients, shape.clients == 1 ? "" : "s", shape.controllers, shape.controllers == 1 ? "" : "s",
                    KEPT_JOBS, rateWithout, rateWith, rateWith / rateWithout);
    }
    return 0;
}
