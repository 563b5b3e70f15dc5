#ifndef BENCH_CIM_SERVERHOST_H
#define BENCH_CIM_SERVERHOST_H

// The provider in the CIM host stand-in over the simulated card, for the CIM benchmarks: either
// the card's built-in topology with both storage libraries, or the full server of
// ServerTopology.h (1 or 8 controllers, or another shape of it), or a benchmark's own card
// topology, with the card library only. One host runs at a time:
// asking for another topology stops the running one (the adapter's start-up is the costly part,
// so benchmarks of one topology share it). Run in a Release build without sanitizers.
//
// Threads: the benchmark's thread only.

#include "bench/ServerTopology.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace benchsupport {

class ServerHost {
public:
    // Controllers of the built-in topology's host.
    static constexpr int DEFAULT_TOPOLOGY = 0;

    // The running host over `controllers` full-server controllers (DEFAULT_TOPOLOGY: the built-in
    // topology), started when another one runs or none.
    static ServerHost& over(int controllers) { return over(ServerShape{controllers}); }
    // The running host over a server of `shape` (ServerTopology.h), started likewise.
    static ServerHost& over(ServerShape const& shape) {
        return over(shape.controllers, shape.controllers == DEFAULT_TOPOLOGY ? std::string() : serverTopology(shape));
    }
    // The running host over a card of `topology` (the simulated card's JSON text), started likewise.
    static ServerHost& overTopology(std::string const& topology) { return over(1, topology); }
    // Stops the running host: the provider and the adapter stop their threads before the process
    // ends (a thread still waiting on a static semaphore while exit destroys it would hang).
    static void stop() { slot().reset(); }

    ~ServerHost() {
        m_Host->cleanupAll(true);
        m_Host.reset();
        m_Sandbox.reset();
    }
    ServerHost(ServerHost const&) = delete;
    ServerHost& operator=(ServerHost const&) = delete;

    cimhost::Host& host() { return *m_Host; }
    // The path of the first controller ("" when there is none).
    std::string const& root() const { return m_Root; }
    // The repository file of the host's data directory.
    std::string repositoryFile() const { return m_Sandbox->repositoryFile(); }
    // Controllers of the card whose traffic counts.
    int cardControllers() const { return m_Controllers == DEFAULT_TOPOLOGY ? 2 : m_Controllers; }

private:
    // An empty `topology` is the card's built-in one.
    static ServerHost& over(int controllers, std::string const& topology) {
        std::unique_ptr<ServerHost>& current = slot();
        if (current == nullptr || current->m_Topology != topology || current->m_Controllers != controllers) {
            current.reset();
            current.reset(new ServerHost(controllers, topology));
        }
        return *current;
    }

    ServerHost(int controllers, std::string const& topology) : m_Controllers(controllers), m_Topology(topology) {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>(
            topology.empty() ? adaptertest::AdapterSandbox::BOTH : adaptertest::AdapterSandbox::CARD_ONLY);
        if (!topology.empty() && adaptertest::SimCard::get().loadTopologyText(topology.c_str()) != 0)
            throw std::runtime_error(adaptertest::SimCard::get().lastError());
        m_Host = std::make_unique<cimhost::Host>(cimtest::linkedProvider());
        cimhost::Answer const created = m_Host->createMIs();
        if (created.rc != 0)
            std::fprintf(stderr, "provider start-up: %d %s\n", created.rc, created.message.c_str());
        for (auto const& c : {std::pair<const char*, const char*>{"QVK_SystemDevice", "CIM_SystemDevice"},
                              {"CIM_SystemDevice", "CIM_Component"},
                              {"QVK_HostedStoragePool", "CIM_Component"}})
            m_Host->addClass(c.first, c.second);
        cimhost::Answer const names = m_Host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA");
        m_Root = names.items.empty() ? std::string() : names.items.front();
        if (m_Root.empty())
            std::fprintf(stderr, "controllers: %d %s\n", names.rc, names.message.c_str());
    }

    static std::unique_ptr<ServerHost>& slot() {
        static std::unique_ptr<ServerHost> current;
        return current;
    }

    int const m_Controllers;
    std::string const m_Topology;  // empty: the built-in one
    std::unique_ptr<adaptertest::AdapterSandbox> m_Sandbox;
    std::unique_ptr<cimhost::Host> m_Host;
    std::string m_Root;
};

// One answer in a benchmark's timed loop: true with the number of items answered in `found`;
// false, the benchmark skipped with the answer's message, when the request failed.
inline bool answered(benchmark::State& state, const cimhost::Answer& a, std::size_t& found) {
    if (a.rc != 0) {
        state.SkipWithError(("request failed: " + a.message).c_str());
        return false;
    }
    found = a.items.size();
    benchmark::DoNotOptimize(a.items.data());
    return true;
}

// One EnumerateInstances of `classPath` in a benchmark's timed loop, as `answered` tells it.
inline bool enumerated(benchmark::State& state, cimhost::Host& host, const char* classPath, std::size_t& found) {
    return answered(state, host.enumerateInstances(classPath), found);
}

// The body of a CIM benchmark program's main: runs the benchmarks the command line selects, then
// stops the running host (ServerHost::stop) before the process ends. 1 for an argument the
// benchmark library does not know, else 0.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ServerHost::stop();
    return 0;
}

} // namespace benchsupport

#endif // BENCH_CIM_SERVERHOST_H
