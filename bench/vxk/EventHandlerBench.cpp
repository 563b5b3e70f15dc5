// The controller event handler over the simulated card: events handled per second for a drive
// state change, a volume creation and a drive removal, on one controller with 8 and with 64
// pools (one two-drive RAID 1 array and volume each, plus unconfigured drives). Each iteration
// hands one event record to the handler's processing, as the event thread does; what an event
// removed is put back with the timer paused. Run in a Release build without sanitizers.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Endian.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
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

enum Kind { STATE_CHANGE, VOLUME_CREATION, DRIVE_REMOVAL };

void events(benchmark::State& state, Kind kind) {
    int const pools = static_cast<int>(state.range(0));
    adaptertest::AdapterSandbox sandbox(adaptertest::AdapterSandbox::CARD_ONLY);
    if (adaptertest::SimCard::get().loadTopologyText(topology(pools).c_str()) != 0)
        throw std::runtime_error(adaptertest::SimCard::get().lastError());
    sandbox.startup();
    vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    handler->waitIdle();
    uint16_t const onlineDrive = 0;                          // a drive of array 0
    uint16_t const freeDrive = static_cast<uint16_t>(2 * pools);  // an unconfigured drive
    uint8_t const volume = static_cast<uint8_t>(pools / 2);
    for (auto _ : state) {
        switch (kind) {
            case STATE_CHANGE:
                handler->processEvent(record(114, 0x02, 10, onlineDrive, 24));
                break;
            case VOLUME_CREATION: {
                state.PauseTiming();
                if (auto* existing = findOne(typeid(vxk::dtype::VirtualDisk), vxk::dtype::VirtualDisk::KEY_TARGET_ID, volume))
                    remove(existing);
                state.ResumeTiming();
                handler->processEvent(record(138, 0x01, 2, volume, 0));
                break;
            }
            case DRIVE_REMOVAL: {
                state.PauseTiming();
                if (findOne(typeid(vxk::dtype::PhysicalDrive), vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, freeDrive) ==
                    nullptr) {
                    auto* root = dynamic_cast<vxk::dtype::InternalController*>(
                        findOne(typeid(vxk::dtype::PhysicalDrive), vxk::dtype::PhysicalDrive::KEY_DEVICE_ID, 1)
                            ->getTopLevelSystem());
                    facade->discoverPhysicalDiskData(0, freeDrive, 0, 0, root);
                }
                state.ResumeTiming();
                handler->processEvent(record(112, 0x02, 10, freeDrive, 0));
                break;
            }
        }
    }
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pools"] = pools;
}

void driveStateChange(benchmark::State& state) { events(state, STATE_CHANGE); }
void volumeCreation(benchmark::State& state) { events(state, VOLUME_CREATION); }
void driveRemoval(benchmark::State& state) { events(state, DRIVE_REMOVAL); }

BENCHMARK(driveStateChange)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(volumeCreation)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(driveRemoval)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
