// The adapter's start-up discovery against a full server (bench/ServerTopology.h: per controller
// 240 drives in 10 enclosures of 24 slots, 60 four-drive RAID 5 arrays and 64 logical drives),
// with 1 and with 8 such controllers. Each iteration starts from an empty repository and data
// directory and ends with the adapter's unload. Counters: "per_drive" is the CPU time per
// discovered drive; per pass, the card's firmware requests per drive and its whole-configuration
// reads per controller. Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/ServerTopology.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

namespace {

using benchsupport::CardTraffic;
using benchsupport::SERVER_DRIVES;

void discovery(benchmark::State& state) {
    int const controllers = static_cast<int>(state.range(0));
    std::string const json = benchsupport::serverTopology(controllers);
    CardTraffic used;
    for (auto _ : state) {
        state.PauseTiming();
        auto* sandbox = new adaptertest::AdapterSandbox(adaptertest::AdapterSandbox::CARD_ONLY);
        if (adaptertest::SimCard::get().loadTopologyText(json.c_str()) != 0)
            throw std::runtime_error(adaptertest::SimCard::get().lastError());
        CardTraffic const before = CardTraffic::read(controllers);
        state.ResumeTiming();
        sandbox->startup();
        state.PauseTiming();
        used = CardTraffic::read(controllers).since(before);
        delete sandbox;
        state.ResumeTiming();
    }
    int const drives = controllers * SERVER_DRIVES;
    state.counters["drives"] = drives;
    state.counters["per_drive"] =
        benchmark::Counter(drives, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["card_requests_per_drive"] = static_cast<double>(used.requests) / drives;
    state.counters["config_reads_per_controller"] = used.wholeConfigReads() / controllers;
}

BENCHMARK(discovery)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
