// Memory of a battery that refreshes itself for the life of the server while other threads read
// it: 100,000 refreshes through the repository with three concurrent readers that take every
// attribute by pointer inside their read locks and use them after a pause. Reported per run: resident memory (peak, from getrusage) and
// heap in use (mallinfo2) before and after, and the retired attributes still held at the end.
// The baseline runs the same refreshes on an object that retires what readers held but never
// reclaims it, as every object did before reclamation existed.
//
// Runs in a temporary data directory (never /etc/qvk or /opt/qvk).

#include "bench/BenchDataDir.h"
#include "bench/vxk/RefreshWithReaders.h"
#include "env/Trace.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/NoDriveReadsFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Containers.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/QuorvanHba.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace fwk {
namespace dvapi {
// Nothing here is persisted.
fwk::dtype::RepositoryObject* DeviceAdapterIntf::getObjectInstance(std::string) { return nullptr; }
} // namespace dvapi
} // namespace fwk

namespace {

using fwk::dtype::OID;
using fwk::rep::RepositoryQueryIntf;
using vxk::dtype::BBU;

constexpr int REFRESHES = 100000;
constexpr int READERS = 3;

// Each reading is a full interval after the previous one: every refresh asked for reads.
std::atomic<unsigned long long> g_Clock{0};
unsigned long long steppingClock() { return g_Clock.fetch_add(BBU::REFRESH_INTERVAL_MS + 1) + 1; }

// A battery whose voltage changes with every status read; no drive reads.
class BenchFacade : public vxktest::NoDriveReadsFacade {
public:
    uint32_t getBBUStatus(uint32_t, _QV_BBU_STATUS& out) override {
        std::memset(&out, 0, sizeof out);
        out.batteryType = 1;
        out.voltage = static_cast<uint16_t>(++m_Tick);
        return 0;
    }
    uint32_t getBBUCapacityInfo(uint32_t, _QV_BBU_CAPACITY_INFO& out) override {
        std::memset(&out, 0, sizeof out);
        out.remainingCapacity = 1150;
        return 0;
    }
    uint32_t getBBUDesignInfo(uint32_t, _QV_BBU_DESIGN_INFO& out) override {
        std::memset(&out, 0, sizeof out);
        out.serialNo = 4711;
        std::memcpy(out.mfgName, "SIMPOWER", 8);
        return 0;
    }
    uint32_t getBBUProperties(uint32_t, _QV_BBU_PROPERTIES& out) override {
        std::memset(&out, 0, sizeof out);
        return 0;
    }
    unsigned getBBUFRUInfo(uint32_t, _QV_MFC_MFG_2& out) override {
        std::memset(&out, 0, sizeof out);
        return 0;
    }
    uint32_t getEsmFRUandSRNo(uint32_t, uint32_t, std::string&, std::string&, std::string&) override { return 1; }

private:
    std::atomic<unsigned> m_Tick{0};
};

class BenchController : public vxk::dtype::InternalController {
public:
    explicit BenchController(OID oid) : InternalController(oid) {}
    bool isQVController() override { return true; }
};

// The old behaviour: replaced attributes that readers held are retired until the object goes.
class NonReclaimingObject : public fwk::dtype::Component {
public:
    NonReclaimingObject(OID oid, fwk::dtype::TopLevelSystem* system) : Component(oid, true, system) { refresh(); }
    bool isVolatile() override { return true; }
    fwk::dtype::RepositoryObject* refresh() override {
        long long const round = ++m_Round;
        for (int key = 0; key < BBU::numAttributes; ++key)
            addAttribute(key, new fwk::dtype::IntegralValue(round));
        return this;
    }

private:
    std::atomic<long long> m_Round{0};
};

void setUpDataDirectory() {
    benchsupport::dataDirectory("/tmp/qvk-bbu-bench-XXXXXX");
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
}

// A controller with one refreshing object in a fresh repository; readers run while it lives.
template <class MakeObject>
void runRefreshes(benchmark::State& state, MakeObject makeObject) {
    setUpDataDirectory();
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    BenchFacade facade;
    vxk::adap::VexkitAdapter::registerFacade(0, &facade);
    BBU::setClockForTesting(&steppingClock);
    auto* controller = new BenchController(computl::Util::makeOid(nullptr, "SIM RAID:0x5006"));
    controller->addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
    benchsupport::commit(controller);
    fwk::dtype::RepositoryObject* object = makeObject(controller);
    OID const oid = object->getOID();
    benchsupport::commit(object);

    // Every attribute of the battery's name table.
    benchsupport::refreshWithReaders(state, oid, READERS, vxk::dtype::bbuattr::TRANSPARENT_LEARN,
                                     benchsupport::RefreshHold::READ_LOCK);

    vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
    BBU::setClockForTesting(nullptr);
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

void BM_BatteryRefreshWithReaders(benchmark::State& state) {
    runRefreshes(state, [](vxk::dtype::InternalController* controller) {
        _QV_BBU_CONTAINER container;
        vxk::dtype::clearBbuContainer(container);
        return new BBU(computl::Util::makeOid(controller->getOID(), "Controller 0:BBU 4711"), controller, container);
    });
}

void BM_BaselineRefreshWithoutReclamation(benchmark::State& state) {
    runRefreshes(state, [](vxk::dtype::InternalController* controller) {
        return new NonReclaimingObject(computl::Util::makeOid(controller->getOID(), "baseline"), controller);
    });
}

} // namespace

BENCHMARK(BM_BatteryRefreshWithReaders)->Iterations(REFRESHES)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BaselineRefreshWithoutReclamation)->Iterations(REFRESHES)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
