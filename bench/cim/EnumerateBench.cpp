// EnumerateInstances of the drives and of the volumes of a full server (bench/ServerTopology.h:
// 240 drives and 64 logical drives per controller) with 1 and with 8 controllers, through the CIM
// host and the CMPI layer as a CIM server sends it. Counters: the instances one request returns,
// the CPU time per instance, and per instance the card's firmware requests and whole-configuration
// reads. Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "bench/cim/ServerHost.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using benchsupport::CardTraffic;
using benchsupport::ServerHost;

void enumerate(benchmark::State& state, const char* classPath) {
    ServerHost& s = ServerHost::over(static_cast<int>(state.range(0)));
    std::size_t found = s.host().enumerateInstances(classPath).items.size();
    CardTraffic const before = CardTraffic::read(s.cardControllers());
    for (auto _ : state) {
        cimhost::Answer const a = s.host().enumerateInstances(classPath);
        if (a.rc != 0) {
            state.SkipWithError(("request failed: " + a.message).c_str());
            return;
        }
        found = a.items.size();
        benchmark::DoNotOptimize(a.items.data());
    }
    CardTraffic const used = CardTraffic::read(s.cardControllers()).since(before);
    double const instances = static_cast<double>(found) * static_cast<double>(state.iterations());
    state.counters["instances"] = static_cast<double>(found);
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(found),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.counters["card_requests_per_instance"] = instances == 0 ? 0 : static_cast<double>(used.requests) / instances;
    state.counters["config_reads_per_instance"] = instances == 0 ? 0 : used.wholeConfigReads() / instances;
}

BENCHMARK_CAPTURE(enumerate, disk_drives, "root/qvk:QVK_DiskDrive")
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(enumerate, storage_volumes, "root/qvk:QVK_StorageVolume")
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ServerHost::stop();
    return 0;
}
