// What a provider that stays loaded for months keeps of methods called over and over, through the
// CIM host over the simulated card's built-in topology: 30,000 CreateSetting calls on the first
// pool's capabilities and 30,000 RunDiagnostic calls on the first controller's self-check test, in
// one process. Each makes an object the provider keeps (a generated setting; a self-check job with
// its method result and diagnostic records), so both must stay inside their bound per controller
// and cost the same whatever earlier calls left.
//   <method>/30000: the calls one after the other; after 1,000, 10,000 and 30,000 calls the
//     counters show the mean wall time per call of the 1,000 calls before (us_per_call_<n>k) and
//     the process's CPU time per call over them, every thread (cpu_us_per_call_<n>k: the wall time
//     also holds the journal's flush to the disk, which a busy disk stretches), the heap in use
//     (heap_kB_<n>k: glibc's mallinfo2, live allocations, not resident pages), the objects of the
//     kind the repository holds (kept_<n>k), and in the end the calls that did not answer "0"
//     (failed).
// The controller's reports of the self-checks are handled between windows, outside the timing.
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/JobComponents.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using benchsupport::ServerHost;

constexpr int WINDOW = 1000;
constexpr int CHECKPOINTS[] = {1000, 10000, 30000};

double processCpuUs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double heapInUseKb() {
    struct mallinfo2 const info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

std::size_t keptOf(const std::type_info& type) {
    fwk::rep::RepositoryReadLock hold;
    std::unique_ptr<fwk::rep::RepositoryObjectList> all(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return all == nullptr ? 0 : all->size();
}

// The first instance name of `className`, "" when there is none.
std::string firstOf(cimhost::Host& host, const std::string& className) {
    cimhost::Answer const names = host.enumerateInstanceNames("root/qvk:" + className);
    if (names.rc != 0 || names.items.empty()) {
        std::fprintf(stderr, "%s: %d %s\n", className.c_str(), names.rc, names.message.c_str());
        return "";
    }
    return names.items.front();
}

// Calls `method` on `path` `state.range(0)` times and sets the counters (see the top).
void repeatCalls(benchmark::State& state, const std::string& path, const char* method,
                 const std::vector<std::string>& args, const std::type_info& kept) {
    cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
    if (path.empty()) {
        state.SkipWithError("no instance to call");
        return;
    }
    int const calls = static_cast<int>(state.range(0));
    int failed = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::duration window{};
        double cpuStart = processCpuUs();
        for (int i = 1; i <= calls; ++i) {
            auto const start = std::chrono::steady_clock::now();
            cimhost::Answer const answer = host.invokeMethod(path, method, args);
            window += std::chrono::steady_clock::now() - start;
            if (answer.rc != 0 || answer.items.empty() || answer.items.front() != "return = 0") {
                if (failed++ == 0)
                    std::fprintf(stderr, "%s call %d: %d %s %s\n", method, i, answer.rc, answer.message.c_str(),
                                 answer.items.empty() ? "" : answer.items.front().c_str());
            }
            if (i % WINDOW != 0)
                continue;
            double const cpu = processCpuUs() - cpuStart;
            state.PauseTiming();
            adaptertest::settleControllerEvents(0, 120);
            for (int checkpoint : CHECKPOINTS) {
                if (checkpoint != i)
                    continue;
                std::string const suffix = "_" + std::to_string(checkpoint / 1000) + "k";
                state.counters["us_per_call" + suffix] =
                    std::chrono::duration<double, std::micro>(window).count() / WINDOW;
                state.counters["cpu_us_per_call" + suffix] = cpu / WINDOW;
                state.counters["heap_kB" + suffix] = heapInUseKb();
                state.counters["kept" + suffix] = static_cast<double>(keptOf(kept));
            }
            window = {};
            state.ResumeTiming();
            cpuStart = processCpuUs();
        }
    }
    state.counters["failed"] = failed;
}

void createSetting(benchmark::State& state) {
    cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
    repeatCalls(state, firstOf(host, "QVK_StoragePoolCapabilities"), "CreateSetting", {"SettingType:uint16=3"},
                typeid(vxk::dtype::GeneratedStorageSetting));
}

void runSelfCheck(benchmark::State& state) {
    cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
    repeatCalls(state, firstOf(host, "QVK_SelfCheckTest"), "RunDiagnostic", {},
                typeid(vxk::dtype::SelfCheckJobComponent));
}

BENCHMARK(createSetting)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(runSelfCheck)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
