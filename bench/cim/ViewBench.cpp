// EnumerateInstances of the storage volume view over a full server (bench/ServerTopology.h: 8
// controllers of 240 drives and 64 logical drives each), through the CIM host and the CMPI layer.
// Counters: the instances one request returns, the CPU time per instance, the card's firmware
// requests per instance, and the longest repository read hold of one enumeration (the part the
// instance template runs under its hold: the mapping and every volume's snapshot; the card reads
// run after it). Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "bench/cim/ServerHost.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "fwk/rep/Repository.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using benchsupport::CardTraffic;
using benchsupport::ServerHost;

constexpr char VIEW[] = "root/qvk:QVK_StorageVolumeView";

void volumeViews(benchmark::State& state) {
    ServerHost& s = ServerHost::over(static_cast<int>(state.range(0)));
    std::size_t found = s.host().enumerateInstances(VIEW).items.size();
    CardTraffic const before = CardTraffic::read(s.cardControllers());
    for (auto _ : state) {
        cimhost::Answer const a = s.host().enumerateInstances(VIEW);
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
}

// The enumeration's read hold, taken as the instance template takes it: the mapping, then every
// volume's keys, properties and deferred card step made under one hold; the deferred steps run
// after it is released.
void volumeViewHold(benchmark::State& state) {
    ServerHost& s = ServerHost::over(static_cast<int>(state.range(0)));
    cim::adap::CimObjectPath const path(VIEW);
    auto* provider = dynamic_cast<cim::prov::InstanceProvider*>(
        cim::prov::ProviderFacade::getDispatcher(path)->getProvider(path));
    if (provider == nullptr) {
        state.SkipWithError("no provider of the storage volume view");
        return;
    }
    (void)s;
    double longest = 0;
    std::size_t volumes = 0;
    for (auto _ : state) {
        cim::prov::kit::RequestScope scope;
        std::vector<cim::adap::CimPropertyMap> properties;
        std::vector<cim::prov::InstanceProvider::DeferredProperties> deferred;
        auto const start = std::chrono::steady_clock::now();
        {
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> list = provider->getMappedObjectList(nullptr);
            for (fwk::dtype::RepositoryObject* object : *list) {
                properties.emplace_back();
                provider->populateKeyAttributes(properties.back(), object);
                provider->populateNonKeyAttributes(properties.back(), object);
                deferred.push_back(provider->deferNonKeyAttributes(object));
            }
            provider->do_cleanup(list.get());
        }
        double const held = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longest = std::max(longest, held);
        for (std::size_t i = 0; i < deferred.size(); ++i)
            if (deferred[i])
                deferred[i](properties[i]);
        volumes = properties.size();
        benchmark::DoNotOptimize(properties.data());
    }
    state.counters["instances"] = static_cast<double>(volumes);
    state.counters["longest_hold_ms"] = longest;
}

BENCHMARK(volumeViews)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(volumeViewHold)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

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
