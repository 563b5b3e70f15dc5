// The diagnostic results log's memory over time, through the CIM host over the simulated card's
// built-in topology: the provider lives as long as the server, so what its two caches hold must
// stay flat however many iterations clients open and never cancel, and however many self-checks
// run while the job monitor removes the ended ones.
//   resultsLogIterations/<n>: opens n iterations on one self-check's log (PositionToFirstRecord,
//     then one GetRecord each), none cancelled;
//   resultsLogSelfChecks/<n>: n self-checks on controller 0, ten seconds apart on the controller's
//     clock (so each log holds its own run's events), each log read once, the job of the run
//     before removed as the job monitor removes an ended job.
// Counters, read after the runs: the lists, records and iterations the caches hold, and their
// bytes (records with their texts, identifiers). Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticResultsLogProvider.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/JobComponents.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using cim::prov::smi13::dod::diagnostics::DiagnosticResultsLogProvider;

DiagnosticResultsLogProvider* resultsLogProvider() {
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_DiagnosticResultsLog", {});
    cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(path);
    return dispatcher == nullptr ? nullptr : dynamic_cast<DiagnosticResultsLogProvider*>(dispatcher->getProvider(path));
}

std::string resultsLogPath(const std::string& jobId) {
    return "root/qvk:QVK_DiagnosticResultsLog.CreationClassName=\"QVK_DiagnosticResultsLog\",Name=\"" + jobId + "\"";
}

// Runs a self-check on the first controller's self-check test; its job number, "" when it failed.
std::string runSelfCheck(cimhost::Host& host) {
    cimhost::Answer const tests = host.enumerateInstanceNames("root/qvk:QVK_SelfCheckTest");
    if (tests.rc != 0 || tests.items.empty())
        return "";
    cimhost::Answer const ran = host.invokeMethod(tests.items.front(), "RunDiagnostic", {});
    for (std::string const& item : ran.items) {
        std::string::size_type const at = item.find("InstanceID=\"");
        if (item.find("out Job = ") != std::string::npos && at != std::string::npos) {
            std::string::size_type const start = at + 12;
            return item.substr(start, item.find('"', start) - start);
        }
    }
    std::fprintf(stderr, "self-check: %d %s\n", ran.rc, ran.message.c_str());
    return "";
}

// Removes the self-check job `jobId`, as the job monitor removes an ended job.
void removeSelfCheckJob(const std::string& jobId) {
    for (auto* job : cimtest::objectsOf<vxk::dtype::SelfCheckJobComponent>()) {
        if (job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) != jobId)
            continue;
        cimtest::inTransaction([job](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
                id, new vxk::dtype::SelfCheckJobComponent(job->getOID(), job->getTopLevelSystem()));
        });
        return;
    }
}

// Sets the simulated controller's clock; false when the card library offers no such control.
bool setFirmwareTime(uint32_t ctrlId, uint32_t seconds) {
    using Fn = int (*)(uint32_t, uint32_t);
    static Fn const fn = []() -> Fn {
        void* library = dlopen(QVK_DROVLIB_PATH, RTLD_NOW);
        return library == nullptr ? nullptr : reinterpret_cast<Fn>(dlsym(library, "DrovSimCmdSetFirmwareTime"));
    }();
    return fn != nullptr && fn(ctrlId, seconds) == 0;
}

void reportCaches(benchmark::State& state) {
    DiagnosticResultsLogProvider* provider = resultsLogProvider();
    if (provider == nullptr) {
        state.SkipWithError("no results log provider");
        return;
    }
    auto const size = provider->cacheSize();
    state.counters["cached_lists"] = static_cast<double>(size.lists);
    state.counters["cached_records"] = static_cast<double>(size.records);
    state.counters["open_iterations"] = static_cast<double>(size.iterations);
    state.counters["cache_bytes"] = static_cast<double>(size.bytes);
}

void resultsLogIterations(benchmark::State& state) {
    cimhost::Host& host = benchsupport::ServerHost::over(benchsupport::ServerHost::DEFAULT_TOPOLOGY).host();
    static std::string const job = runSelfCheck(host);
    if (job.empty()) {
        state.SkipWithError("no self-check job");
        return;
    }
    std::string const path = resultsLogPath(job);
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            cimhost::Answer const opened = host.invokeMethod(path, "PositionToFirstRecord", {});
            std::string identifier;
            for (std::string const& item : opened.items)
                if (item.rfind("out IterationIdentifier = ", 0) == 0)
                    identifier = item.substr(26);
            benchmark::DoNotOptimize(
                host.invokeMethod(path, "GetRecord", {"IterationIdentifier=" + identifier, "PositionToNext=TRUE"}));
        }
    }
    reportCaches(state);
}

void resultsLogSelfChecks(benchmark::State& state) {
    cimhost::Host& host = benchsupport::ServerHost::over(benchsupport::ServerHost::DEFAULT_TOPOLOGY).host();
    static std::string previous;
    static uint32_t clock = 0x30000000;
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            state.PauseTiming();
            clock += 10;
            if (!setFirmwareTime(0, clock)) {
                state.SkipWithError("the controller's clock cannot be set");
                return;
            }
            state.ResumeTiming();
            std::string const job = runSelfCheck(host);
            benchmark::DoNotOptimize(host.getInstance(resultsLogPath(job)));
            state.PauseTiming();
            // The controller's report of the run is handled before its job goes.
            adaptertest::settleControllerEvents(0, 120);
            if (!previous.empty())
                removeSelfCheckJob(previous);
            previous = job;
            state.ResumeTiming();
        }
    }
    reportCaches(state);
}

BENCHMARK(resultsLogIterations)->Arg(64)->Arg(512)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(resultsLogSelfChecks)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
