// The adapter's start-up against a full server (bench/ServerTopology.h: per controller 240 drives
// in 10 enclosures of 24 slots, 60 four-drive RAID 5 arrays and 64 logical drives), with 1 and
// with 8 such controllers, as a fresh process starts: the repository made over the data directory
// (which restores what it holds), then the adapter's discovery. Each iteration starts from a data
// directory of its own and ends with the adapter's unload. The second argument says what the data
// directory holds: 0 nothing (a first start), 1 the repository.xml an earlier start over the same
// card left (every start after the first: the persisted pools are restored, and discovery meets
// them again). The two should cost about the same. Counters: "per_drive" is the CPU time per
// discovered drive; per pass, the card's firmware requests per drive and its whole-configuration
// reads per controller. Run in a Release build without sanitizers.
//
// For instruction counts, which stay steady on a busy machine, run one case under callgrind with
// collection on for the timed step only, for example
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*timedStart*'
//   build/release/bench/vxk/vxk_adapter_startup_bench --benchmark_filter='controllers:8/stored:1'

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/ServerTopology.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

namespace {

using benchsupport::CardTraffic;
using benchsupport::SERVER_DRIVES;

// A sandbox over a card of `json`, its card state as a first start finds it.
std::unique_ptr<adaptertest::AdapterSandbox> sandboxOver(std::string const& json) {
    auto sandbox = std::make_unique<adaptertest::AdapterSandbox>(adaptertest::AdapterSandbox::CARD_ONLY);
    if (adaptertest::SimCard::get().loadTopologyText(json.c_str()) != 0)
        throw std::runtime_error(adaptertest::SimCard::get().lastError());
    return sandbox;
}

// The repository.xml a start over `controllers` controllers left at its unload, kept in a file of
// its own for the rest of the run; made once per controller count.
std::string const& storedRepository(int controllers, std::string const& json) {
    static std::map<int, std::string> kept;
    auto found = kept.find(controllers);
    if (found != kept.end())
        return found->second;
    std::string copy;
    {
        std::unique_ptr<adaptertest::AdapterSandbox> first = sandboxOver(json);
        first->startup();
        std::string const file = first->repositoryFile();
        first.reset();  // the unload writes the file whole
        copy = std::filesystem::temp_directory_path().string() + "/qvk-startup-bench-" +
               std::to_string(controllers) + ".xml";
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    }
    return kept.emplace(controllers, copy).first->second;
}

// What an iteration times: the repository made (it restores what the data directory holds),
// then the adapter's start-up. Not inlined, so that callgrind can count it alone.
[[gnu::noinline]] void timedStart(adaptertest::AdapterSandbox& sandbox) {
    sandbox.createRepository();
    sandbox.startup();
}

void discovery(benchmark::State& state) {
    int const controllers = static_cast<int>(state.range(0));
    bool const stored = state.range(1) != 0;
    std::string const json = benchsupport::serverTopology(controllers);
    std::string const repository = stored ? storedRepository(controllers, json) : std::string();
    CardTraffic used;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<adaptertest::AdapterSandbox> sandbox = sandboxOver(json);
        sandbox->dropRepository();
        if (stored)
            std::filesystem::copy_file(repository, sandbox->repositoryFile(),
                                       std::filesystem::copy_options::overwrite_existing);
        CardTraffic const before = CardTraffic::read(controllers);
        state.ResumeTiming();
        timedStart(*sandbox);
        state.PauseTiming();
        used = CardTraffic::read(controllers).since(before);
        sandbox.reset();
        state.ResumeTiming();
    }
    int const drives = controllers * SERVER_DRIVES;
    state.counters["drives"] = drives;
    state.counters["per_drive"] =
        benchmark::Counter(drives, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["card_requests_per_drive"] = static_cast<double>(used.requests) / drives;
    state.counters["config_reads_per_controller"] = used.wholeConfigReads() / controllers;
}

BENCHMARK(discovery)
    ->ArgNames({"controllers", "stored"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
