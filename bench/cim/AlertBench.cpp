// Controller events through the event handler with the alert indication provider listening, over
// the simulated card's built-in topology in the CIM host: events handled per second with
// indications on (each event becomes a QVK_AlertIndication queued for the CIM server) and off
// (built, not delivered), and the cost of one read of the DIRECTCMD setting, which the event
// handler and the alert provider each make once per event. Run in a Release build without
// sanitizers.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/cim/ServerHost.h"
#include "cardlib/records/AenRecords.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"
#include "env/TraceImpl.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexkitAdapter.h"

namespace {

using cim::prov::smi13::dod::indications::DodAlertIndicationProvider;

_VK_EVENT_DETAIL_T alertRecord(uint32_t seq) {
    _VK_EVENT_DETAIL_T event;
    std::memset(&event, 0, sizeof event);
    event.ctrlId = 0;
    event.evtDetail.seqNum = seq;
    event.evtDetail.code = 201;
    event.evtDetail.classLocale = qvEvtClassLocale(2, 0x20);
    std::strcpy(event.evtDetail.description, "benchmark alert");
    return event;
}

void alertEvents(benchmark::State& state) {
    bool const on = state.range(0) != 0;
    // The scan that switching on starts waits for the provider's end and reads nothing.
    DodAlertIndicationProvider::setScanWaitForTesting(3600);
    cimhost::Host& host = benchsupport::ServerHost::over(benchsupport::ServerHost::DEFAULT_TOPOLOGY).host();
    host.activateFilter("root/qvk:QVK_AlertIndication");
    if (on)
        host.enableIndications();
    else
        host.disableIndications();
    vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
    handler->waitIdle();
    uint32_t seq = 100000;
    for (auto _ : state) {
        handler->processEvent(alertRecord(seq++));
        // The queue's thread delivers in step, so a full queue never drops.
        if (on && (seq & 255u) == 0) {
            state.PauseTiming();
            cim::prov::IndicationQueue::waitIdleForTesting(30);
            state.ResumeTiming();
        }
    }
    cim::prov::IndicationQueue::waitIdleForTesting(30);
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["indications_on"] = on ? 1 : 0;
}

void directCmdRead(benchmark::State& state) {
    benchsupport::ServerHost::over(benchsupport::ServerHost::DEFAULT_TOPOLOGY);
    for (auto _ : state)
        benchmark::DoNotOptimize(env::TraceImpl::getVexKitConfigProperty());
}

BENCHMARK(alertEvents)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(directCmdRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
