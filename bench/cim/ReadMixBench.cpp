// What a provider that stays loaded keeps of reads between volume cycles, and whether a cycle
// costs more the longer it runs: through the CIM host over the simulated card's built-in topology,
// 10,000 cycles in one process, each a CreateOrModifyElementFromStoragePool of a 1 GiB volume in
// controller 0's first pool and a ReturnToStoragePool of it, then the reads of one class, the
// classes in turn: an EnumerateInstances, a GetInstance of its first instance and the
// AssociatorNames of that instance (every association).
//   twelveInTurn/10000: drives, volumes, pools, drive extents, the event log, the configuration
//     log, initialisation jobs, the controller, batteries, chassis, ports and software; each
//     volume deleted while its initialisation still runs.
//   twelveInTurnInitialised/10000: the same, the card's clock stepped past each initialisation and
//     its events handled before the volume is deleted (about twice the events a cycle).
//   everyClassInTurn/10000: every class the provider serves, in both namespaces.
// After 1,000, 2,500, 5,000, 7,500 and 10,000 cycles the counters show the heap in use (heap_kB_<n>:
// glibc's mallinfo2, live allocations) and its growth per cycle since the previous checkpoint
// (heap_B_per_cycle_<n>), the process's peak resident size (peak_rss_kB_<n>: getrusage), and the
// wall and CPU time (every thread's) per cycle since the previous checkpoint (ms_per_cycle_<n>,
// cpu_ms_per_cycle_<n>; the CPU time moves less with the load of a shared machine); in the end the
// cycles whose creation, deletion or reads did not succeed (failed). The figures also go to stderr
// as each checkpoint passes. What the provider keeps is bounded (at most 256 jobs a controller),
// and so is what the simulated card keeps in this process: its event log, which grows by 3 to 7
// events a cycle until it holds its newest 1,024 (about 550 B of heap a cycle until then). Past
// that every figure stays where it is; the peak resident size may step up once when a fold of
// repository.xml meets other transient work, and stays there.
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "bench/cim/VolumeCycles.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchsupport::ServerHost;

constexpr int CHECKPOINTS[] = {1000, 2500, 5000, 7500, 10000};
// The twelve classes, as "<namespace>:<class>".
std::vector<std::string> twelveClasses() {
    std::vector<std::string> classes;
    for (const char* name : {"QVK_DiskDrive", "QVK_StorageVolume", "QVK_StoragePool", "QVK_DiskExtent", "QVK_EventLog",
                             "QVK_ConfigLog", "QVK_LdInitializationJob", "QVK_QuorvanHBA", "QVK_Battery",
                             "QVK_EnclosureChassis", "QVK_SASSATAPort", "QVK_AvailableSoftware"})
        classes.push_back(std::string("root/qvk:") + name);
    return classes;
}

// Every class the dispatchers of the provider serve, in both namespaces.
std::vector<std::string> everyClass() {
    std::vector<std::string> classes;
    for (std::string const& nameSpace : {env::INTERNAL_NAMESPACE, env::INTEROP_NAMESPACE}) {
        cim::prov::ProviderFacade* dispatcher =
            cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", nameSpace, "x", {}));
        for (auto const& entry : dispatcher->getProviderMap())
            classes.push_back(nameSpace + ":" + env::VENDOR_STRING + "_" + entry.first);
    }
    return classes;
}

// The path line of an instance's text form.
std::string pathOf(const std::string& instance) { return instance.substr(0, instance.find('\n')); }

// The reads of the class `classPath` ("<namespace>:<class>"); a request that did not succeed
// counts in `failed`, the first one also on stderr. A class with no instance is only enumerated.
void readClass(cimhost::Host& host, const std::string& classPath, int& failed) {
    auto fault = [&failed, &classPath](const char* what, const cimhost::Answer& a) {
        if (failed++ == 0)
            std::fprintf(stderr, "%s of %s: %d %s\n", what, classPath.c_str(), a.rc, a.message.c_str());
    };
    cimhost::Answer const all = host.enumerateInstances(classPath);
    if (all.rc != 0 || all.items.empty()) {
        if (all.rc != 0)
            fault("enumeration", all);
        return;
    }
    std::string const first = pathOf(all.items.front());
    cimhost::Answer const one = host.getInstance(first);
    if (one.rc != 0 || one.items.size() != 1)
        fault("GetInstance", one);
    cimhost::Answer const names = host.associatorNames(first, nullptr, nullptr, nullptr, nullptr);
    if (names.rc != 0)
        fault("AssociatorNames", names);
}

void cyclesWithReads(benchmark::State& state, std::vector<std::string> (*classesRead)(), bool initialisedFirst) {
    ServerHost& server = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    cimhost::Host& host = server.host();
    std::vector<std::string> const classes = classesRead();
    std::unique_ptr<benchsupport::VolumeCycler> const cycler =
        benchsupport::VolumeCycler::start(state, host, initialisedFirst);
    if (cycler == nullptr)
        return;
    int const cycles = static_cast<int>(state.range(0));
    int failed = 0;  // reads
    for (auto _ : state) {
        auto windowStart = std::chrono::steady_clock::now();
        double windowCpu = benchsupport::processCpuMs();
        double windowHeap = benchsupport::heapInUseKb();
        int windowFirst = 1;
        for (int i = 1; i <= cycles; ++i) {
            cycler->cycle(i);
            readClass(host, classes[static_cast<std::size_t>(i - 1) % classes.size()], failed);
            for (int checkpoint : CHECKPOINTS) {
                if (checkpoint != i)
                    continue;
                auto const now = std::chrono::steady_clock::now();
                double const cpu = benchsupport::processCpuMs();
                state.PauseTiming();
                std::string const suffix = "_" + std::to_string(checkpoint);
                double const window = i - windowFirst + 1;
                double const ms = std::chrono::duration<double, std::milli>(now - windowStart).count() / window;
                double const cpuMs = (cpu - windowCpu) / window;
                double const heap = benchsupport::heapInUseKb();
                double const growth = (heap - windowHeap) * 1024.0 / window;
                double const peak = benchsupport::peakRssKb();
                state.counters["ms_per_cycle" + suffix] = ms;
                state.counters["cpu_ms_per_cycle" + suffix] = cpuMs;
                state.counters["heap_kB" + suffix] = heap;
                state.counters["heap_B_per_cycle" + suffix] = growth;
                state.counters["peak_rss_kB" + suffix] = peak;
                // A run takes minutes: its figures as it goes.
                std::fprintf(stderr,
                             "%d cycles: heap %.0f kB (%+.0f B a cycle), peak RSS %.0f kB, %.2f ms (CPU %.2f ms) a cycle\n",
                             i, heap, growth, peak, ms, cpuMs);
                state.ResumeTiming();
                windowStart = std::chrono::steady_clock::now();
                windowCpu = benchsupport::processCpuMs();
                windowHeap = benchsupport::heapInUseKb();
                windowFirst = i + 1;
            }
        }
    }
    state.counters["failed"] = cycler->failed() + failed;
    ServerHost::stop();
}

void twelveInTurn(benchmark::State& state) { cyclesWithReads(state, twelveClasses, false); }
void twelveInTurnInitialised(benchmark::State& state) { cyclesWithReads(state, twelveClasses, true); }
void everyClassInTurn(benchmark::State& state) { cyclesWithReads(state, everyClass, false); }

BENCHMARK(twelveInTurn)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(twelveInTurnInitialised)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(everyClassInTurn)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
