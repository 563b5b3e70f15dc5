// One association request over the simulated card's default topology (two controllers with their
// drives, pools and volumes), through the CIM host and the CMPI layer as a CIM server sends it.
// The profile providers of the end classes are not part of this library yet, so stand-ins built
// here serve them from the repository that the real storage adapter filled at start-up: a
// controller per controller root, its port controller, its drives, pools and volumes. The root is
// the first controller; the request names no association class (every relation of the default
// table that has the controller at an end, the interop namespace's profiles included), the
// system-device class (a keyed lookup), or a standard parent class without provider (every row
// through the server's subclass test, answered from the cache after the first request).
// Run in a Release build without sanitizers.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using cim::adap::CimInstance;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

std::string oidText(fwk::dtype::RepositoryObject* object) { return object->getOID().toStr(true); }

std::string systemText(fwk::dtype::RepositoryObject* object) {
    fwk::dtype::TopLevelSystem* system = object->getTopLevelSystem();
    return system != nullptr ? system->getOID().toStr(true) : std::string();
}

// The instance the stand-in makes of one repository object: its class, keys and properties.
struct Kind {
    const char* className;
    const std::type_info* type;  // null: the controller roots (the top-level systems)
    void (*fill)(fwk::dtype::RepositoryObject* object, CimObjectPath& path, CimPropertyMap& props);
};

void key(CimObjectPath& path, CimPropertyMap& props, const char* name, const std::string& value) {
    path.setKey(name, CimValue(value, cim::adap::STRING));
    props.emplace(name, CimValue(value, cim::adap::STRING));
}

const Kind KINDS[] = {
    {"QVK_QuorvanHBA", nullptr,
     [](fwk::dtype::RepositoryObject* o, CimObjectPath& path, CimPropertyMap& props) {
         key(path, props, "CreationClassName", "QVK_QuorvanHBA");
         key(path, props, "Name", oidText(o));
     }},
    {"QVK_PortController", nullptr,
     [](fwk::dtype::RepositoryObject* o, CimObjectPath& path, CimPropertyMap& props) {
         key(path, props, "DeviceID", "PC_" + oidText(o));
         key(path, props, "SystemName", oidText(o));
     }},
    {"QVK_DiskDrive", &typeid(vxk::dtype::PhysicalDrive),
     [](fwk::dtype::RepositoryObject* o, CimObjectPath& path, CimPropertyMap& props) {
         key(path, props, "DeviceID", oidText(o));
         key(path, props, "SystemName", systemText(o));
         props.emplace("AffectedElement", CimValue(systemText(o), cim::adap::STRING));
     }},
    {"QVK_StoragePool", &typeid(vxk::dtype::Pool),
     [](fwk::dtype::RepositoryObject* o, CimObjectPath& path, CimPropertyMap& props) {
         key(path, props, "InstanceID", oidText(o));
         props.emplace("ComputerSystem_Name", CimValue(systemText(o), cim::adap::STRING));
     }},
    {"QVK_StorageVolume", &typeid(vxk::dtype::VirtualDisk),
     [](fwk::dtype::RepositoryObject* o, CimObjectPath& path, CimPropertyMap& props) {
         key(path, props, "DeviceID", oidText(o));
         key(path, props, "SystemName", systemText(o));
     }},
};

class RepositoryEndProvider : public cim::prov::Provider {
public:
    RepositoryEndProvider(cim::prov::ProviderFacade* dispatcher, const Kind& kind)
        : Provider(dispatcher), m_Kind(kind) {}
    std::unique_ptr<CimInstances> enumerateInstances(const CimObjectPath& request) override {
        auto result = std::make_unique<CimInstances>();
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> objects(
            m_Kind.type == nullptr ? fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems()
                                   : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(*m_Kind.type));
        for (fwk::dtype::RepositoryObject* object : *objects) {
            CimObjectPath path("", request.getNameSpace().empty() ? getDispatcher()->getNameSpace()
                                                                  : request.getNameSpace(),
                               m_Kind.className, {});
            CimPropertyMap props;
            m_Kind.fill(object, path, props);
            result->push_back(std::make_unique<CimInstance>(path, props));
        }
        return result;
    }
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const CimObjectPath& request) override {
        auto names = std::make_unique<cim::adap::CimInstanceNames>();
        std::unique_ptr<CimInstances> const instances = enumerateInstances(request);
        for (auto const& instance : *instances)
            names->push_back(std::make_unique<CimObjectPath>(instance->getObjectPath()));
        return names;
    }
    std::unique_ptr<CimInstance> getInstance(const CimObjectPath& path) override {
        std::unique_ptr<CimInstances> const instances = enumerateInstances(path);
        for (auto& instance : *instances)
            if (instance->getObjectPath() == path)
                return std::move(instance);
        return nullptr;
    }
    std::string getCreationClassName() override { return m_Kind.className; }

private:
    const Kind& m_Kind;
};

template <std::size_t I>
cim::prov::Provider* make(cim::prov::ProviderFacade* dispatcher) {
    return new RepositoryEndProvider(dispatcher, KINDS[I]);
}

constexpr cim::prov::smi13::ProviderRow ROWS[] = {
    {"quorvanhba", "bench::RepositoryEndProvider", &make<0>, nullptr, 0},
    {"portcontroller", "bench::RepositoryEndProvider", &make<1>, nullptr, 0},
    {"diskdrive", "bench::RepositoryEndProvider", &make<2>, nullptr, 0},
    {"storagepool", "bench::RepositoryEndProvider", &make<3>, nullptr, 0},
    {"storagevolume", "bench::RepositoryEndProvider", &make<4>, nullptr, 0},
};

struct Setup {
    adaptertest::AdapterSandbox* sandbox = nullptr;
    cimhost::Host* host = nullptr;
    std::string root;
};

Setup& setup() {
    static Setup* s = []() {
        auto* made = new Setup();
        made->sandbox = new adaptertest::AdapterSandbox();
        cim::prov::smi13::VantrelInternalDispatcher::setExtraRowsForTest(
            cim::prov::smi13::ProviderRows{ROWS, std::size(ROWS)});
        made->host = new cimhost::Host(cimtest::linkedProvider());
        cimhost::Answer const created = made->host->createMIs();
        if (created.rc != 0)
            std::fprintf(stderr, "provider start-up: %d %s\n", created.rc, created.message.c_str());
        for (auto const& c : {std::pair<const char*, const char*>{"QVK_SystemDevice", "CIM_SystemDevice"},
                              {"CIM_SystemDevice", "CIM_Component"},
                              {"QVK_HostedStoragePool", "CIM_Component"}})
            made->host->addClass(c.first, c.second);
        cimhost::Answer const names = made->host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA");
        made->root = names.items.empty() ? std::string() : names.items.front();
        if (made->root.empty())
            std::fprintf(stderr, "controllers: %d %s\n", names.rc, names.message.c_str());
        return made;
    }();
    return *s;
}

void associators(benchmark::State& state, const char* assocClass) {
    Setup& s = setup();
    if (s.root.empty()) {
        state.SkipWithError("no controller in the simulated topology");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        cimhost::Answer const a = s.host->associators(s.root, assocClass, nullptr, nullptr, nullptr);
        found = a.items.size();
        benchmark::DoNotOptimize(a.items.data());
    }
    state.counters["instances"] = static_cast<double>(found);
}

void BM_AssociatorsOfAControllerEveryRelation(benchmark::State& state) { associators(state, nullptr); }
BENCHMARK(BM_AssociatorsOfAControllerEveryRelation)->Unit(benchmark::kMicrosecond);

void BM_AssociatorsOfAControllerSystemDevice(benchmark::State& state) {
    associators(state, "QVK_SystemDevice");
}
BENCHMARK(BM_AssociatorsOfAControllerSystemDevice)->Unit(benchmark::kMicrosecond);

void BM_AssociatorsOfAControllerParentClass(benchmark::State& state) {
    associators(state, "CIM_Component");
}
BENCHMARK(BM_AssociatorsOfAControllerParentClass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
