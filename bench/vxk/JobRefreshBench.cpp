// Memory of a running job that the job monitor refreshes for hours while other threads read it:
// 100,000 refreshes of a consistency-check job whose progress changes on every firmware read,
// through the repository, with three concurrent readers that take the job's attributes by pointer
// inside their read locks and use them after a pause. Reported per run: resident memory (peak,
// from getrusage) and heap in use (mallinfo2) before and after, and the retired attributes still
// held at the end.
//
// Runs in a temporary data directory (never /etc/qvk or /opt/qvk).

#include "bench/BenchDataDir.h"
#include "cardlib/records/Endian.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/NoDriveReadsFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/VirtualDisk.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace fwk {
namespace dvapi {
// Nothing here is restored.
fwk::dtype::RepositoryObject* DeviceAdapterIntf::getObjectInstance(std::string) { return nullptr; }
}  // namespace dvapi
}  // namespace fwk

namespace {

using fwk::dtype::OID;
using fwk::rep::RepositoryQueryIntf;

constexpr int REFRESHES = 100000;
constexpr int READERS = 3;

std::atomic<unsigned> g_Tick{0};

// The library's entry point as far as the job asks it: the volume's progress (3/8) moves on with
// every read; everything else is refused.
uint32_t progressEntry(_VK_LIB_CMD_PARAM_T* p) {
    if (p->cmdType == 3 && p->cmd == 8 && p->pData != nullptr && p->dataSize >= sizeof(_QV_LD_PROGRESS)) {
        unsigned const tick = ++g_Tick;
        auto* bytes = static_cast<uint8_t*>(p->pData);
        std::memset(bytes, 0, sizeof(_QV_LD_PROGRESS));
        bytes[0] = qvprogress::LD_CONSISTENCY_CHECK;
        qvSetLe16(bytes, qvprogress::LD_CONSISTENCY_CHECK_PAIR, static_cast<uint16_t>(tick % 65535));
        qvSetLe16(bytes, qvprogress::LD_CONSISTENCY_CHECK_PAIR + 2, static_cast<uint16_t>(tick));
        return 0;
    }
    return 1;
}

class BenchFacade : public vxktest::NoDriveReadsFacade {
public:
    BenchFacade() { m_commandEntry = &progressEntry; }
};

class BenchController : public vxk::dtype::InternalController {
public:
    explicit BenchController(OID oid) : InternalController(oid) {}
    bool isQVController() override { return true; }
    uint32_t getFirmwareTimeSeconds(uint32_t& seconds) override {
        seconds = g_Tick.load();
        return 0;
    }
};

long peakResidentKb() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long heapInUseKb() { return static_cast<long>(::mallinfo2().uordblks / 1024); }

void commit(fwk::dtype::RepositoryObject* obj) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), obj);
    transaction.end();
}

void BM_RunningJobRefreshWithReaders(benchmark::State& state) {
    benchsupport::dataDirectory("/tmp/qvk-job-bench-XXXXXX");
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    BenchFacade facade;
    vxk::adap::VexkitAdapter::registerFacade(0, &facade);
    auto* controller = new BenchController(computl::Util::makeOid(nullptr, "SIM RAID:0x5006"));
    controller->addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
    commit(controller);
    auto* inventory = new vxk::dtype::Controller(computl::Util::makeOid(controller->getOID(), ":0"), controller);
    inventory->addAttribute(vxk::dtype::Controller::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
    inventory->addAttribute(246, new fwk::dtype::IntegralValue(0));  // remaining time estimated
    commit(inventory);
    auto* volume = new vxk::dtype::VirtualDisk(computl::Util::makeOid(controller->getOID(), ":VD0"), controller);
    volume->addAttribute(vxk::dtype::VirtualDisk::KEY_TARGET_ID, new fwk::dtype::IntegralValue(0));
    commit(volume);
    auto* job = new vxk::dtype::CheckConsistencyJobComponent(computl::Util::makeOid("", "1"), 1, 0, controller, "p");
    OID const oid = job->getOID();
    commit(job);

    std::atomic<bool> stop(false);
    std::vector<std::thread> readers;
    for (int r = 0; r < READERS; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                fwk::rep::RepositoryReadLock lock;
                fwk::dtype::RepositoryObject* held = RepositoryQueryIntf::getInstance(oid, false);
                std::vector<fwk::dtype::ValueAttribute*> values;
                for (int key = 0; key <= 13; ++key) {
                    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(held->getAttribute(key));
                    if (value != nullptr) values.push_back(value);
                }
                std::this_thread::yield();
                long long sum = 0;
                for (fwk::dtype::ValueAttribute* value : values)
                    sum += value->getKind() == fwk::dtype::ValueAttribute::KIND_INTEGER ? value->getIntValue() : 0;
                benchmark::DoNotOptimize(sum);
            }
        });
    }

    // As the job monitor refreshes: under the repository's read lock.
    auto refreshOnce = [&] {
        fwk::rep::RepositoryReadLock lock;
        benchmark::DoNotOptimize(RepositoryQueryIntf::getInstance(oid, true));
    };
    for (int i = 0; i < 1000; ++i) refreshOnce();  // warm-up: allocator and maps at their working size
    long const rssBefore = peakResidentKb();
    long const heapBefore = heapInUseKb();
    for (auto _ : state) refreshOnce();
    long const rssAfter = peakResidentKb();
    long const heapAfter = heapInUseKb();
    stop.store(true);
    for (std::thread& reader : readers) reader.join();

    fwk::dtype::RepositoryObject* stored = RepositoryQueryIntf::getInstance(oid, false);
    state.counters["rss_before_kB"] = static_cast<double>(rssBefore);
    state.counters["rss_after_kB"] = static_cast<double>(rssAfter);
    state.counters["heap_before_kB"] = static_cast<double>(heapBefore);
    state.counters["heap_after_kB"] = static_cast<double>(heapAfter);
    state.counters["retired_at_end"] = static_cast<double>(stored->retiredCountForTesting());

    vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

}  // namespace

BENCHMARK(BM_RunningJobRefreshWithReaders)->Iterations(REFRESHES)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
