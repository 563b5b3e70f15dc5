// The controller event handler over the simulated card: events handled per second for a drive
// state change, a volume creation and a drive removal, on one controller with 8 and with 64
// pools (one two-drive RAID 1 array and volume each, plus unconfigured drives). Each iteration
// hands one event record to the handler's processing, as the event thread does; what an event
// removed is put back with the timer paused. Counters per event: the fsyncs and bytes that
// persistence wrote, and the card's firmware requests and whole-configuration reads. And the
// reports the handler keeps to take up again while the configuration cannot be read, bounded.
// Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/ServerTopology.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/EventCodes.h"
#include "cardlib/records/Opcodes.h"
#include "env/Lock.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/persist/FileSystem.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

namespace {

constexpr int SPARE_DRIVES = 8;  // unconfigured drives after the arrays' drives

std::string topology(int pools) {
    int const drives = 2 * pools + SPARE_DRIVES;
    std::ostringstream json;
    json << "{\"controllers\":[{\"serialNo\":\"EVBENCH\",\"maxLogicalDrives\":64,\"drives\":[";
    for (int d = 0; d < drives; ++d)
        json << (d ? "," : "") << "{\"deviceId\":" << d << "}";
    json << "],\"arrays\":[";
    for (int a = 0; a < pools; ++a)
        json << (a ? "," : "") << "{\"ref\":" << a << ",\"drives\":[" << 2 * a << "," << 2 * a + 1 << "]}";
    json << "],\"logicalDrives\":[";
    for (int l = 0; l < pools; ++l)
        json << (l ? "," : "") << "{\"targetId\":" << l << ",\"raidLevel\":1,\"arrays\":[" << l << "]}";
    json << "]}]}";
    return json.str();
}

_VK_EVENT_DETAIL_T record(uint32_t code, uint16_t locale, uint8_t argType, uint16_t device, uint32_t newState) {
    _VK_EVENT_DETAIL_T event;
    std::memset(&event, 0, sizeof event);
    event.evtDetail.code = code;
    event.evtDetail.classLocale = qvEvtClassLocale(0, locale);
    event.evtDetail.argType = argType;
    qvSetLe16(event.evtDetail.args, 0, device);
    qvSetLe32(event.evtDetail.args, 8, newState);
    std::strcpy(event.evtDetail.description, "benchmark event");
    return event;
}

fwk::dtype::RepositoryObject* findOne(std::type_info const& type, int key, long long value) {
    fwk::dtype::IntegralValue v(value);
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(v, key, type));
    return list && !list->empty() ? list->front() : nullptr;
}

void remove(fwk::dtype::RepositoryObject* object) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), object);
    transaction.end();
}

// The POSIX calls, counting the fsyncs and the bytes written.
class CountingFileSystem : public fwk::persist::PosixFileSystem {
public:
    long write(int fd, void const* data, std::size_t size) override {
        long const n = PosixFileSystem::write(fd, data, size);
        if (n > 0)
            m_Bytes += static_cast<unsigned long>(n);
        return n;
    }
    int fsync(int fd) override {
        ++m_Fsyncs;
        return PosixFileSystem::fsync(fd);
    }
    std::atomic<unsigned long> m_Bytes{0};
    std::atomic<unsigned long> m_Fsyncs{0};
};

// The storage adapter started over one controller of `pools` pools (topology), its event
// handler idle.
struct StartedController {
    explicit StartedController(int pools) : sandbox(adaptertest::AdapterSandbox::CARD_ONLY) {
        if (adaptertest::SimCard::get().loadTopologyText(topology(pools).c_str()) != 0)
            throw std::runtime_error(adaptertest::SimCard::get().lastError());
        sandbox.startup();
        handler = vxk::adap::VexkitAdapter::getAENHandler();
        handler->waitIdle();
    }
    adaptertest::AdapterSandbox sandbox;
    vxk::adap::AENHandler* handler = nullptr;
};

enum Kind { STATE_CHANGE, VOLUME_CREATION, DRIVE_REMOVAL };

void events(benchmark::State& state, Kind kind) {
    int const pools = static_cast<int>(state.range(0));
    StartedController const started(pools);
    vxk::adap::AENHandler* handler = started.handler;
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    uint16_t const onlineDrive = 0;                          // a drive of array 0
    uint16_t const freeDrive = static_cast<uint16_t>(2 * pools);  // an unconfigured drive
    uint8_t const volume = static_cast<uint8_t>(pools / 2);
    CountingFileSystem files;
    fwk::persist::FileSystemIntf::installForTest(&files);
    // What an iteration's paused preparation costs is left out of the counters.
    unsigned long setUpFsyncs = 0;
    unsigned long setUpBytes = 0;
    benchsupport::CardTraffic setUpTraffic;
    auto prepare = [&](auto&& work) {
        state.PauseTiming();
        unsigned long const fsyncs = files.m_Fsyncs.load();
        unsigned long const bytes = files.m_Bytes.load();
        benchsupport::CardTraffic const start = benchsupport::CardTraffic::read(1);
        work();
        benchsupport::CardTraffic const spent = benchsupport::CardTraffic::read(1).since(start);
        setUpTraffic.requests += spent.requests;
        setUpTraffic.configRequests += spent.configRequests;
        setUpFsyncs += files.m_Fsyncs.load() - fsyncs;
        setUpBytes += files.m_Bytes.load() - bytes;
        state.ResumeTiming();
    };
    benchsupport::CardTraffic const before = benchsupport::CardTraffic::read(1);
    for (auto _ : state) {
        switch (kind) {
            case STATE_CHANGE:
                handler->processEvent(record(114, 0x02, 10, onlineDrive, 24));
                break;
            case VOLUME_CREATION: {
                prepare([&] {
                    if (auto* existing =
                            findOne(typeid(vxk::dtype::VirtualDisk), vxk::dtype::VirtualDisk::KEY_TARGET_ID, volume))
                        remove(existing);
                });
                handler->processEvent(record(138, 0x01, 2, volume, 0));
                break;
            }
            case DRIVE_REMOVAL: {
                prepare([&] {
                    if (findOne(typeid(vxk::dtype::PhysicalDrive), vxk::dtype::PhysicalDrive::KEY_DEVICE_ID,
                                freeDrive) == nullptr) {
                        auto* root = dynamic_cast<vxk::dtype::InternalController*>(
                            findOne(typeid(vxk::dtype::PhysicalDrive), vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, 1)
                                ->getTopLevelSystem());
                        facade->discoverPhysicalDiskData(0, freeDrive, 0, 0, root);
                    }
                });
                handler->processEvent(record(112, 0x02, 10, freeDrive, 0));
                break;
            }
        }
    }
    benchsupport::CardTraffic const used = benchsupport::CardTraffic::read(1).since(before);
    fwk::persist::FileSystemIntf::installForTest(nullptr);
    double const events = static_cast<double>(state.iterations());
    state.counters["fsyncs"] = static_cast<double>(files.m_Fsyncs.load() - setUpFsyncs) / events;
    state.counters["bytes_written"] = static_cast<double>(files.m_Bytes.load() - setUpBytes) / events;
    state.counters["card_requests"] = static_cast<double>(used.requests - setUpTraffic.requests) / events;
    state.counters["config_reads"] =
        static_cast<double>(used.configRequests - setUpTraffic.configRequests) / 2.0 / events;
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pools"] = pools;
}

// What a volume creation adds to look for volumes the card deleted by itself before it places the
// new one (AENHandler::takeInVolumesGoneFromCard), when the card holds every stored volume, as it
// does almost always: one configuration read and a look-up per volume.
void cardDeletionsTakenIn(benchmark::State& state) {
    int const pools = static_cast<int>(state.range(0));
    StartedController const started(pools);
    vxk::adap::AENHandler* handler = started.handler;
    fwk::dtype::TopLevelSystem* system =
        findOne(typeid(vxk::dtype::VirtualDisk), vxk::dtype::VirtualDisk::KEY_TARGET_ID, 0)->getTopLevelSystem();
    benchsupport::CardTraffic const before = benchsupport::CardTraffic::read(1);
    for (auto _ : state) {
        env::Lock const serial(&vxk::dtype::InternalController::configurationMutex());
        handler->takeInVolumesGoneFromCard(0, system);
    }
    benchsupport::CardTraffic const used = benchsupport::CardTraffic::read(1).since(before);
    double const calls = static_cast<double>(state.iterations());
    state.counters["card_requests"] = static_cast<double>(used.requests) / calls;
    state.counters["config_reads"] = static_cast<double>(used.configRequests) / 2.0 / calls;
    state.counters["volumes"] = pools;
    if (findOne(typeid(vxk::dtype::VirtualDisk), vxk::dtype::VirtualDisk::KEY_TARGET_ID, pools - 1) == nullptr)
        state.SkipWithError("a volume the card holds was taken away");
}

// Reports handled while every read of the configuration fails (a volume's state change, which
// re-reads its arrays): each is owed, to be taken up once the configuration reads again, and what
// the handler keeps of them stays bounded however many come (AENHandler::MAX_OWED a controller;
// the run hands four times as many).
void reportsOwed(benchmark::State& state) {
    StartedController const started(8);
    vxk::adap::AENHandler* handler = started.handler;
    adaptertest::SimCard::get().injectStatus(0, QV_DCMD_CFG_READ, 0x03, -1);
    for (auto _ : state)
        handler->processEvent(record(QV_EVT_LD_STATE_CHANGE, 0x01, 2, 0, 0));
    adaptertest::SimCard::get().clearFaults();
    std::size_t const owed = handler->owedReports(0);
    state.counters["reports_owed"] = static_cast<double>(owed);
    state.counters["owed_bytes"] = static_cast<double>(owed * sizeof(_VK_EVENT_DETAIL_T));
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (state.iterations() > 0 && owed == 0)
        state.SkipWithError("no report was owed");
    if (owed > vxk::adap::AENHandler::MAX_OWED)
        state.SkipWithError("more reports owed than the bound");
}

void driveStateChange(benchmark::State& state) { events(state, STATE_CHANGE); }
void volumeCreation(benchmark::State& state) { events(state, VOLUME_CREATION); }
void driveRemoval(benchmark::State& state) { events(state, DRIVE_REMOVAL); }

BENCHMARK(driveStateChange)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(volumeCreation)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(driveRemoval)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(cardDeletionsTakenIn)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(reportsOwed)->Iterations(4 * vxk::adap::AENHandler::MAX_OWED)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
