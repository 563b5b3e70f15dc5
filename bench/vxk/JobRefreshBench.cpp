// Memory of a running job that the job monitor refreshes for hours while other threads read it:
// 100,000 refreshes of a consistency-check job whose progress changes on every firmware read,
// through the repository in a lifetime scope without a read hold (the refresh asks the card), with
// three concurrent readers that take the job's attributes by pointer inside their read locks and
// use them after a pause. Reported per run: resident memory (peak,
// from getrusage) and heap in use (mallinfo2) before and after, and the retired attributes still
// held at the end.
//
// Runs in a temporary data directory (never /etc/qvk or /opt/qvk).

#include "bench/BenchDataDir.h"
#include "bench/vxk/RefreshWithReaders.h"
#include "cardlib/records/Endian.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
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

#include <atomic>
#include <cstring>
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

void BM_RunningJobRefreshWithReaders(benchmark::State& state) {
    benchsupport::dataDirectory("/tmp/qvk-job-bench-XXXXXX");
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    BenchFacade facade;
    vxk::adap::VexkitAdapter::registerFacade(0, &facade);
    auto* controller = new BenchController(computl::Util::makeOid(nullptr, "SIM RAID:0x5006"));
    controller->addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
    benchsupport::commit(controller);
    auto* inventory = new vxk::dtype::Controller(computl::Util::makeOid(controller->getOID(), ":0"), controller);
    inventory->addAttribute(vxk::dtype::Controller::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
    inventory->addAttribute(vxk::dtype::ctrlattr::SUPPORT_POINT_IN_TIME_PROGRESS, new fwk::dtype::IntegralValue(0));
    benchsupport::commit(inventory);
    auto* volume = new vxk::dtype::VirtualDisk(computl::Util::makeOid(controller->getOID(), ":VD0"), controller);
    volume->addAttribute(vxk::dtype::VirtualDisk::KEY_TARGET_ID, new fwk::dtype::IntegralValue(0));
    benchsupport::commit(volume);
    auto* job = new vxk::dtype::CheckConsistencyJobComponent(computl::Util::makeOid("", "1"), 1, 0, controller, "p");
    OID const oid = job->getOID();
    benchsupport::commit(job);

    // Every attribute of the consistency check's table.
    benchsupport::refreshWithReaders(state, oid, READERS, vxk::dtype::jobattr::cc::LAST_STATE_CHANGE,
                                     benchsupport::RefreshHold::LIFETIME_SCOPE);

    vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

}  // namespace

BENCHMARK(BM_RunningJobRefreshWithReaders)->Iterations(REFRESHES)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
