// The provider's unload as a CIM server asks for it (the four clean-ups, the last one
// terminating): everything start-up built goes, over the simulated card's default topology with
// the card library and the integrated-RAID stand-in loaded. Each iteration starts the provider in
// the CIM host (not timed) and times the clean-ups alone, in wall time: a server that signals its
// provider process again while a stop runs needs the stop to end well within a second.
//
// Run in a Release build without sanitizers.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

void unload(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        auto host = std::make_unique<cimhost::Host>(cimtest::linkedProvider());
        cimhost::Answer const created = host->createMIs();
        if (created.rc != 0)
            throw std::runtime_error("provider start-up: " + created.message);
        if (host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA").items.empty())
            throw std::runtime_error("the provider found no controller");
        state.ResumeTiming();
        std::string const statuses = host->cleanupAll(true);
        state.PauseTiming();
        if (statuses != "0 0 0 0")
            throw std::runtime_error("clean-up statuses " + statuses);
        host.reset();
        sandbox.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(unload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
