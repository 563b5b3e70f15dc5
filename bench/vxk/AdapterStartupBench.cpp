// The adapter's start-up discovery against a large simulated topology: per controller 240 drives
// in 10 enclosures of 24 slots, 60 four-drive RAID 5 arrays and 64 logical drives (arrays 0-3
// carry two each), with 1 and with 8 such controllers. Each iteration starts from an empty
// repository and data directory and ends with the adapter's unload. The counter "per_drive" is
// the CPU time per discovered drive. Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/ServerTopology.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

namespace {

void discovery(benchmark::State& state) {
    int const controllers = static_cast<int>(state.range(0));
    std::string const json = benchsupport::serverTopology(controllers);
    for (auto _ : state) {
        state.PauseTiming();
        auto* sandbox = new adaptertest::AdapterSandbox(adaptertest::AdapterSandbox::CARD_ONLY);
        if (adaptertest::SimCard::get().loadTopologyText(json.c_str()) != 0)
            throw std::runtime_error(adaptertest::SimCard::get().lastError());
        state.ResumeTiming();
        sandbox->startup();
        state.PauseTiming();
        delete sandbox;
        state.ResumeTiming();
    }
    state.counters["drives"] = controllers * benchsupport::SERVER_DRIVES;
    state.counters["per_drive"] =
        benchmark::Counter(controllers * benchsupport::SERVER_DRIVES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(discovery)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
