// Requests through the CIM host and the CMPI layer (enumerate the registered profiles, get one
// instance) and the conversion of one instance of 50 properties into a CMPI instance. Counters
// give the cost per instance and per property.
//
// BM_IndicationsDelivered/30000: modification indications (two embedded instances each) handed to
// the indication queue and delivered by its thread, which the server never ends and on which no
// request runs, in windows of 1,000; after 1,000, 10,000 and 30,000 the counters show the broker
// objects that thread held at its last delivery (held_<n>k), the heap in use (heap_kB_<n>k:
// glibc's mallinfo2, live allocations) and the mean wall time per indication of the window before
// (us_per_indication_<n>k). What a delivery makes is released once delivered, so held and heap
// stay where the first thousand left them.

#include "cim/adap/CimInstance.h"
#include "cim/adap/cmpi/CMPIHelper.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/ModificationIndication.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {
CMPIInstanceMI* QVK_SMIS13_DOD_Provider_Create_InstanceMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIMethodMI* QVK_SMIS13_DOD_Provider_Create_MethodMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIAssociationMI* QVK_SMIS13_DOD_Provider_Create_AssociationMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIIndicationMI* QVK_SMIS13_DOD_Provider_Create_IndicationMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
}

namespace {

class EmptyStorageAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    void startup() override {}
    void shutdown() override {}
};

cimhost::Host& host() {
    static cimhost::Host* h = []() {
        // No configuration: the platform layer reads a location file that does not exist.
        ::setenv("QVK_CONF_FILE", "/nonexistent/qvk-bench-location", 1);
        cim::prov::smi13::setStorageAdapterFactory(
            []() -> std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> { return std::make_unique<EmptyStorageAdapter>(); });
        cimhost::ProviderEntries e;
        e.instance = &QVK_SMIS13_DOD_Provider_Create_InstanceMI;
        e.method = &QVK_SMIS13_DOD_Provider_Create_MethodMI;
        e.association = &QVK_SMIS13_DOD_Provider_Create_AssociationMI;
        e.indication = &QVK_SMIS13_DOD_Provider_Create_IndicationMI;
        // The repository's restore factory lives with the storage adapter; naming it here links it.
        std::unique_ptr<fwk::dtype::RepositoryObject>(fwk::dvapi::DeviceAdapterIntf::getObjectInstance(""));
        auto* created = new cimhost::Host(e);
        created->createMIs();
        return created;
    }();
    return *h;
}

void BM_EnumerateRegisteredProfiles(benchmark::State& state) {
    std::size_t instances = 0;
    for (auto _ : state) {
        cimhost::Answer const a = host().enumerateInstances("root/pg_interop:QVK_RegisteredProfile");
        instances += a.items.size();
        benchmark::DoNotOptimize(a.items.data());
    }
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(instances), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnumerateRegisteredProfiles);

void BM_GetOneInstance(benchmark::State& state) {
    cimhost::Answer const names = host().enumerateInstanceNames("root/pg_interop:QVK_RegisteredProfile");
    std::string const path = names.items.empty() ? std::string() : names.items.front();
    for (auto _ : state) {
        cimhost::Answer const a = host().getInstance(path);
        benchmark::DoNotOptimize(a.items.data());
    }
}
BENCHMARK(BM_GetOneInstance);

// The conversion alone: the host's broker makes the CMPI objects; the arena is freed by a request.
void BM_ConvertInstanceOf50Properties(benchmark::State& state) {
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_DiskDrive",
                                        {{"DeviceID", cim::adap::CimValue("0:1:2", cim::adap::STRING)}});
    cim::adap::CimPropertyMap props;
    for (int i = 0; i < 50; ++i)
        props.emplace("Property" + std::to_string(i),
                      i % 2 == 0 ? cim::adap::CimValue(std::to_string(i * 1000), cim::adap::UINT64)
                                 : cim::adap::CimValue("text value " + std::to_string(i), cim::adap::STRING));
    cim::adap::CimInstance const instance(path, props);
    const CMPIBroker* broker = host().broker();
    for (auto _ : state) {
        CMPIInstance* out = cim::adap::cmpi::CMPIHelper::ConvertVantrelInstanceToCmpiInstance(&instance, nullptr, broker);
        benchmark::DoNotOptimize(out);
        cimhost::Host::freeThreadObjects();
    }
    state.counters["per_property"] = benchmark::Counter(static_cast<double>(state.iterations()) * 50,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertInstanceOf50Properties);

double heapInUseKb() {
    struct mallinfo2 const info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

void BM_IndicationsDelivered(benchmark::State& state) {
    constexpr int WINDOW = 1000;
    constexpr int CHECKPOINTS[] = {1000, 10000, 30000};
    cimhost::Host& h = host();
    if (h.activateFilter("root/qvk:QVK_InstModification").rc != 0 || h.enableIndications().rc != 0) {
        state.SkipWithError("indications cannot be switched on");
        return;
    }
    cim::adap::CimInstance const indication = cimtest::modificationIndication(20);
    cim::adap::CimObjectPath const path = indication.getObjectPath();
    int const total = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int done = 0; done < total;) {
            auto const start = std::chrono::steady_clock::now();
            for (int i = 0; i < WINDOW; ++i)
                cim::prov::IndicationQueue::push(path, indication);
            if (!cim::prov::IndicationQueue::waitIdleForTesting(120)) {
                state.SkipWithError("the queue did not drain");
                return;
            }
            double const us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            done += WINDOW;
            h.forgetIndications();
            for (int checkpoint : CHECKPOINTS)
                if (done == checkpoint) {
                    std::string const k = std::to_string(checkpoint / 1000) + "k";
                    state.counters["held_" + k] = static_cast<double>(h.deliveringThreadObjectsForTesting());
                    state.counters["heap_kB_" + k] = heapInUseKb();
                    state.counters["us_per_indication_" + k] = us / WINDOW;
                }
        }
    }
    h.disableIndications();
}
BENCHMARK(BM_IndicationsDelivered)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// The provider side runs threads of its own (the job monitor): unload it before the process ends.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    host().cleanupAll(true);
    benchmark::Shutdown();
    return 0;
}
