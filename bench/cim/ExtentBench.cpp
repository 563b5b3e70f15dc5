// EnumerateInstances of the composite, component and free extents of a full server
// (bench/ServerTopology.h: per controller 240 drives, 60 arrays and 64 logical drives) with 1, 2,
// 4 and 8 controllers, through the CIM host and the CMPI layer as a CIM server sends it. Each
// request reads every array, pool, drive and volume of the repository once: the CPU time per
// instance ("per_instance") stays flat as the server grows, where a walk of every volume or array
// per instance would grow with it. Counters: the instances one request returns, and the arrays and
// volumes of the repository. Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "bench/cim/ServerHost.h"
#include "standins/cimhost/CimHost.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr const char* CLASSES[] = {"root/qvk:QVK_StoragePoolCompositeExtent", "root/qvk:QVK_ComponentExtent",
                                   "root/qvk:QVK_FreeExtent"};

// range(0): controllers; range(1): the class.
void enumerate(benchmark::State& state) {
    int const controllers = static_cast<int>(state.range(0));
    const char* const classPath = CLASSES[state.range(1)];
    state.SetLabel(classPath + 9);
    cimhost::Host& host = benchsupport::ServerHost::over(controllers).host();
    std::size_t found = 0;
    for (auto _ : state) {
        if (!benchsupport::enumerated(state, host, classPath, found))
            return;
    }
    state.counters["instances"] = static_cast<double>(found);
    state.counters["arrays_and_volumes"] =
        static_cast<double>(controllers * (benchsupport::SERVER_ARRAYS + benchsupport::SERVER_LOGICAL_DRIVES));
    state.counters["per_instance"] = benchmark::Counter(
        static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Sizes first, so that each server starts once.
BENCHMARK(enumerate)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1, 2}})
    ->ArgNames({"controllers", "class"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
