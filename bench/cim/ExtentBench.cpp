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
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* CLASSES[] = {"root/qvk:QVK_StoragePoolCompositeExtent", "root/qvk:QVK_ComponentExtent",
                                   "root/qvk:QVK_FreeExtent"};

// The provider in the host over a full server of `controllers` controllers; one at a time, kept
// while the benchmarks of that size run (the adapter's start-up is the costly part).
class Server {
public:
    static Server& of(int controllers) {
        std::unique_ptr<Server>& current = slot();
        if (current == nullptr || current->m_Controllers != controllers) {
            current.reset();
            current.reset(new Server(controllers));
        }
        return *current;
    }
    // The provider and the adapter stop their threads before the process ends.
    static void stop() { slot().reset(); }
    ~Server() {
        m_Host->cleanupAll(true);
        m_Host.reset();
        m_Sandbox.reset();
    }
    Server(Server const&) = delete;
    Server& operator=(Server const&) = delete;
    cimhost::Host& host() { return *m_Host; }

private:
    explicit Server(int controllers) : m_Controllers(controllers) {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>(adaptertest::AdapterSandbox::CARD_ONLY);
        if (adaptertest::SimCard::get().loadTopologyText(benchsupport::serverTopology(controllers).c_str()) != 0)
            throw std::runtime_error(adaptertest::SimCard::get().lastError());
        m_Host = std::make_unique<cimhost::Host>(cimtest::linkedProvider());
        cimhost::Answer const created = m_Host->createMIs();
        if (created.rc != 0)
            std::fprintf(stderr, "provider start-up: %d %s\n", created.rc, created.message.c_str());
    }
    static std::unique_ptr<Server>& slot() {
        static std::unique_ptr<Server> current;
        return current;
    }

    int const m_Controllers;
    std::unique_ptr<adaptertest::AdapterSandbox> m_Sandbox;
    std::unique_ptr<cimhost::Host> m_Host;
};

// range(0): controllers; range(1): the class.
void enumerate(benchmark::State& state) {
    int const controllers = static_cast<int>(state.range(0));
    const char* const classPath = CLASSES[state.range(1)];
    state.SetLabel(classPath + 9);
    cimhost::Host& host = Server::of(controllers).host();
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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Server::stop();
    return 0;
}
