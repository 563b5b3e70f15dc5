// The provider's unload as a CIM server asks for it, in wall time.
//
//   unload: the four clean-ups, the last one terminating, over the simulated card's default
//     topology with the card library and the integrated-RAID stand-in loaded and nothing else
//     running: everything start-up built goes.
//   terminatingUnloadUnderLoad/load:<l>/held:<h>: the stop of a server that signals its provider
//     process again every second while it lives (cimhost::Host::stopAsServer), over a full
//     server of 8 controllers of 240 drives (bench/ServerTopology.h), with the life-cycle
//     indication filters active, the server holding an indication up-call blocked and thousands
//     of indications waiting in the queue behind it; with <l> 1 while 8 readers list the volumes
//     and 4 writers rename volumes of controllers 0 to 3 (with <l> 0 they have stopped before the
//     stop, so the provider side is unloaded); with <h> 1 a method also waits inside its card
//     command. The time is the first stop thread's clean-ups (manual time); the counter
//     stop_threads is the number of stop threads the server started, discarded the indications
//     the unload left undelivered.
//
// Each iteration starts the provider in the CIM host (not timed) and brings it down completely
// afterwards (not timed). Run in a Release build without sanitizers.

#include "bench/ServerTopology.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/prov/IndicationQueue.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void unload(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        auto host = std::make_unique<cimhost::Host>(cimtest::linkedProvider());
        cimhost::Answer const created = host->createMIs();
        if (created.rc != 0)
            throw std::runtime_error("provider start-up: " + created.message);
        if (host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA").items.empty())
            throw std::runtime_error("the provider found no controller");
        state.ResumeTiming();
        std::string const statuses = host->cleanupAll(true);
        state.PauseTiming();
        if (statuses != "0 0 0 0")
            throw std::runtime_error("clean-up statuses " + statuses);
        host.reset();
        sandbox.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(unload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

constexpr int CONTROLLERS = 8;
constexpr int READERS = 8;
constexpr int WRITERS = 4;
// Indications of each life-cycle class put in the queue behind the held up-call: within the
// queue's bound per class.
constexpr int QUEUED_PER_CLASS = 1000;
constexpr char const* LIFE_CYCLE[] = {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"};
constexpr uint32_t OP_LD_LOCATE_START = 0x030A0100;
constexpr int HOLD_WAIT_MS = 60000;

std::string configurationService(const std::string& sas) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

std::string volumePath(const std::string& sas, int targetId) {
    return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
           std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

// An indication of `className` as a listener builds one, numbered `n`.
cim::adap::CimInstance queuedIndication(const char* className, int n) {
    cim::adap::CimObjectPath const path("", "root/qvk", className, {});
    cim::adap::CimPropertyMap properties;
    properties.emplace("IndicationIdentifier", cim::adap::CimValue(std::to_string(n), cim::adap::STRING));
    return cim::adap::CimInstance(path, properties);
}

void check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what);
}

void terminatingUnloadUnderLoad(benchmark::State& state) {
    bool const underLoad = state.range(0) != 0;
    bool const heldRequest = state.range(1) != 0;
    int stopThreads = 0;
    std::uint64_t discarded = 0;
    for (auto _ : state) {
        auto sandbox = std::make_unique<adaptertest::AdapterSandbox>(adaptertest::AdapterSandbox::CARD_ONLY);
        adaptertest::SimCard& card = adaptertest::SimCard::get();
        check(card.loadTopologyText(benchsupport::serverTopology(CONTROLLERS).c_str()) == 0, card.lastError());
        auto host = std::make_unique<cimhost::Host>(cimtest::linkedProvider());
        cimhost::Answer const created = host->createMIs();
        check(created.rc == 0, "provider start-up: " + created.message);
        for (const char* kind : LIFE_CYCLE)
            check(host->activateFilter(std::string("root/qvk:") + kind).rc == 0, "filter activation");
        check(host->enableIndications().rc == 0, "indications not enabled");

        std::atomic<bool> done{false};
        std::vector<std::future<void>> load;
        for (int r = 0; r < READERS; ++r)
            load.push_back(std::async(std::launch::async, [&]() {
                while (!done.load())
                    host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
            }));
        for (int w = 0; w < WRITERS; ++w)
            load.push_back(std::async(std::launch::async, [&, w]() {
                std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(w);
                for (int n = 0; !done.load(); ++n)
                    host->invokeMethod(configurationService(sas), "CreateOrModifyElementFromStoragePool",
                                       {"TheElement:ref=" + volumePath(sas, n % 8), "ElementType:uint16=2",
                                        "Size:uint64=1", "ElementName=w" + std::to_string(n)});
            }));
        // The server holds the writers' first indication in its up-call; thousands wait behind it.
        host->holdDeliveries(true);
        check(host->waitForHeldDelivery(HOLD_WAIT_MS), "no indication up-call reached the server");
        for (int n = 0; n < QUEUED_PER_CLASS; ++n)
            for (const char* kind : LIFE_CYCLE) {
                cim::adap::CimInstance const indication = queuedIndication(kind, n);
                cim::prov::IndicationQueue::push(indication.getObjectPath(), indication);
            }
        std::future<cimhost::Answer> method;
        std::string const sas0 = vxk::dtype::InternalController::getControllerSasAddress(0);
        if (heldRequest) {
            card.holdRequest(0, OP_LD_LOCATE_START);
            method = std::async(std::launch::async, [&]() {
                return host->invokeMethod(volumePath(sas0, 9), "SetLocationIndicator", {"IndicatorOn:boolean=true"});
            });
            check(card.waitHeld(HOLD_WAIT_MS) == 0, "the card holds no request");
        }
        std::uint64_t const discardedBefore = cim::prov::IndicationQueue::counts().discarded;
        if (!underLoad) {
            done.store(true);
            for (auto& f : load)
                f.get();
            load.clear();
        }

        cimhost::Host::ServerStop const stop = host->stopAsServer(cimhost::Host::SERVER_RESEND, {});
        state.SetIterationTime(std::chrono::duration<double>(stop.callTimes.front()).count());
        stopThreads = static_cast<int>(stop.statuses.size());
        discarded = cim::prov::IndicationQueue::counts().discarded - discardedBefore;

        // Everything let go and the provider brought down completely, whatever the stop left.
        done.store(true);
        host->holdDeliveries(false);
        if (heldRequest) {
            card.releaseRequest();
            method.get();
        }
        for (auto& f : load)
            f.get();
        // The process goes on here (the host records its exit, makes none): the factories on this
        // thread wait for no end.
        cim::adap::cmpi::CMPIAdapter::setProcessEndWaitForTesting(1);
        host->createMIs();
        host->cleanupAll(true);
        cim::adap::cmpi::CMPIAdapter::setProcessEndWaitForTesting(0);
        host.reset();
        sandbox.reset();
    }
    state.counters["stop_threads"] = stopThreads;
    state.counters["discarded"] = static_cast<double>(discarded);
}

BENCHMARK(terminatingUnloadUnderLoad)
    ->ArgNames({"load", "held"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
