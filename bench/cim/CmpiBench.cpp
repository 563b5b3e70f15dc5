// Requests through the CIM host and the CMPI layer (enumerate the registered profiles, get one
// instance) and the conversion of one instance of 50 properties into a CMPI instance. Counters
// give the cost per instance and per property.

#include "cim/adap/CimInstance.h"
#include "cim/adap/cmpi/CMPIHelper.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "standins/cimhost/CimHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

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

} // namespace

// The provider side runs threads of its own (the job monitor): unload it before the process ends.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    host().cleanupAll(true);
    benchmark::Shutdown();
    return 0;
}
