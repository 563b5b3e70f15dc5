// EnumerateInstances of the drives and of the volumes of a full server (bench/ServerTopology.h:
// 240 drives and 64 logical drives per controller) with 1 and with 8 controllers, and of the
// drives' extents, the pools and the volumes' view with 8, through the CIM host and the CMPI layer as a CIM server sends it.
// Counters: the instances one request returns, the CPU time per instance, and per instance the
// card's firmware requests and whole-configuration reads. The volume view's read hold is measured
// on its own: the longest hold of one enumeration. A drive listing is kept until a commit: the
// drives are also listed after a commit each time (one drive's media error count changed, not
// timed), as the first listing after any change runs. Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "bench/cim/ServerHost.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using benchsupport::CardTraffic;
using benchsupport::ServerHost;

// `untimed`, when set, runs before each request with the timing paused; false when it skipped the
// benchmark.
void enumerate(benchmark::State& state, const char* classPath, bool (*untimed)(benchmark::State&) = nullptr) {
    ServerHost& s = ServerHost::over(static_cast<int>(state.range(0)));
    std::size_t found = s.host().enumerateInstances(classPath).items.size();
    CardTraffic const before = CardTraffic::read(s.cardControllers());
    for (auto _ : state) {
        if (untimed != nullptr) {
            state.PauseTiming();
            bool const ready = untimed(state);
            state.ResumeTiming();
            if (!ready)
                return;
        }
        if (!benchsupport::enumerated(state, s.host(), classPath, found))
            return;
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

// A commit that changes one drive (its media error count, to 1 and back to 0 in turn); false, the
// benchmark skipped, when there is no drive.
bool changeADrive(benchmark::State& state) {
    static long long count = 0;
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dtype::OID oid;
    fwk::dtype::TopLevelSystem* system = nullptr;
    bool found = false;
    {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
        if (drives != nullptr && !drives->empty()) {
            oid = drives->front()->getOID();
            system = drives->front()->getTopLevelSystem();
            found = true;
        }
    }
    if (!found) {
        state.SkipWithError("no drive to change");
        return false;
    }
    auto* change = new vxk::dtype::PhysicalDrive(oid, system);
    change->addAttribute(vxk::dtype::pdattr::MEDIA_ERR_COUNT, new fwk::dtype::IntegralValue(++count % 2));
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change);
    transaction.end();
    return true;
}

// The drives listed after a commit that changed one of them, each time.
void disksAfterACommit(benchmark::State& state) { enumerate(state, "root/qvk:QVK_DiskDrive", changeADrive); }

// The enumeration's read hold, taken as the instance template takes it: the mapping, then every
// volume's keys, properties and deferred card step made under one hold; the deferred steps run
// after it is released.
void volumeViewHold(benchmark::State& state) {
    ServerHost::over(static_cast<int>(state.range(0)));
    cim::adap::CimObjectPath const path("root/qvk:QVK_StorageVolumeView");
    auto* provider = dynamic_cast<cim::prov::InstanceProvider*>(
        cim::prov::ProviderFacade::getDispatcher(path)->getProvider(path));
    if (provider == nullptr) {
        state.SkipWithError("no provider of the storage volume view");
        return;
    }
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

BENCHMARK_CAPTURE(enumerate, disk_drives, "root/qvk:QVK_DiskDrive")
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(disksAfterACommit)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(enumerate, disk_extents, "root/qvk:QVK_DiskExtent")
    ->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(enumerate, storage_volumes, "root/qvk:QVK_StorageVolume")
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(enumerate, storage_pools, "root/qvk:QVK_StoragePool")
    ->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(enumerate, storage_volume_views, "root/qvk:QVK_StorageVolumeView")
    ->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(volumeViewHold)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
