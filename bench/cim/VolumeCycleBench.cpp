// What a provider that stays loaded keeps of volumes made and deleted over and over, through the
// CIM host over the simulated card's built-in topology: 2,000 cycles in one process, each a
// CreateOrModifyElementFromStoragePool of a 1 GiB volume in controller 0's first pool, which
// records the volume's initialisation job with its method result, and a ReturnToStoragePool of it.
//   deletedAtOnce/2000: the volume deleted right after it was made, its initialisation still
//     running on the card.
//   deletedWhenInitialised/2000: the card's clock stepped past the initialisation and its events
//     handled before the volume is deleted.
// After 500, 1,000, 1,500 and 2,000 cycles the counters show controller 0's initialisation jobs the
// repository holds (jobs_<n>), the finished ones among them (finished_<n>), the method results and
// job-to-result associations a client enumerates (results_<n>, associations_<n>), repository.xml as
// written then (repository_kB_<n>), the heap in use (heap_kB_<n>: glibc's mallinfo2, live
// allocations) and the process's peak resident size (peak_rss_kB_<n>: getrusage), and in the end
// the cycles whose creation or deletion did not succeed (failed) and what a deletion costs once the
// controller keeps its 256 jobs (delete_cpu_us: the mean processor time of the calling thread in
// one ReturnToStoragePool, over the cycles from DELETE_COST_FROM on; the method runs on it). A
// controller keeps at most 256 jobs, so past the first few hundred cycles every figure stays where
// it is; the heap also holds the simulated card's event log (in this process), which grows until it
// holds its newest 4,096 events (3 to 7 a cycle).
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchsupport::ServerHost;
using vxk::dtype::StorageJobComponent;

constexpr int CHECKPOINTS[] = {500, 1000, 1500, 2000};
const std::string SAS0 = "500605B000000000";
// Firmware seconds the card's clock starts from, and how far each cycle steps it: far more than an
// initialisation takes.
constexpr uint32_t CLOCK_START = 0x30000000;
constexpr uint32_t CLOCK_STEP = 60;
// The first cycle whose deletion counts in delete_cpu_us: the controller keeps 256 jobs by then.
constexpr int DELETE_COST_FROM = 300;

std::string const& configurationService() {
    static std::string const path =
        "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
        SAS0 + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 + "\"";
    return path;
}

double heapInUseKb() {
    struct mallinfo2 const info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

double peakRssKb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// The calling thread's processor time so far, in microseconds.
double threadCpuUs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double fileKb(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1024.0 : 0.0;
}

// Controller 0's initialisation jobs, and the finished ones among them.
void initialisationJobs(std::size_t& all, std::size_t& finished) {
    fwk::rep::RepositoryReadLock hold;
    fwk::rep::Repository::StoredValuesOnly values;  // no refresh (no card read) under the hold
    fwk::dtype::IntegralValue const zero(0LL);
    std::unique_ptr<fwk::rep::RepositoryObjectList> controllers(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        zero, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    all = finished = 0;
    if (controllers == nullptr || controllers->empty())
        return;
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
        controllers->front()->getTopLevelSystem(), typeid(vxk::dtype::LdInitializationJobComponent)));
    for (fwk::dtype::RepositoryObject* job : *jobs) {
        ++all;
        if (job->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) >= StorageJobComponent::STATE_COMPLETED)
            ++finished;
    }
}

std::size_t namesOf(cimhost::Host& host, const char* className) {
    cimhost::Answer const names = host.enumerateInstanceNames(std::string("root/qvk:") + className);
    return names.rc == 0 ? names.items.size() : 0;
}

// The card's clock as the test control sets it; null when the card has no such control.
using SetClock = int (*)(uint32_t, uint32_t);
SetClock cardClock() {
    adaptertest::SimCard::get();  // loads the simulated card
    return reinterpret_cast<SetClock>(::dlsym(RTLD_DEFAULT, "DrovSimCmdSetFirmwareTime"));
}

// The first pool of controller 0, "" when there is none.
std::string firstPool(cimhost::Host& host) {
    cimhost::Answer const pools = host.enumerateInstanceNames("root/qvk:QVK_StoragePool");
    for (std::string const& pool : pools.items)
        if (pool.find(SAS0 + "_") != std::string::npos)
            return pool;
    return "";
}

std::string returned(const cimhost::Answer& answer) {
    return answer.rc == 0 && !answer.items.empty() ? answer.items.front() : std::string();
}

// The TheElement reference of a creation's answer, "" when there is none.
std::string madeElement(const cimhost::Answer& answer) {
    std::string const head = "out TheElement = ";
    for (std::string const& item : answer.items)
        if (item.compare(0, head.size(), head) == 0)
            return item.substr(head.size());
    return "";
}

void volumeCycles(benchmark::State& state, bool initialisedFirst) {
    ServerHost& server = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    cimhost::Host& host = server.host();
    std::string const pool = firstPool(host);
    SetClock const setClock = cardClock();
    if (pool.empty() || setClock == nullptr) {
        state.SkipWithError("no pool on controller 0, or no clock control on the card");
        return;
    }
    uint32_t clock = CLOCK_START;
    setClock(0, clock);
    int const cycles = static_cast<int>(state.range(0));
    int failed = 0;
    double deleteUs = 0;
    int deletes = 0;
    for (auto _ : state) {
        for (int i = 1; i <= cycles; ++i) {
            cimhost::Answer const made = host.invokeMethod(
                configurationService(), "CreateOrModifyElementFromStoragePool",
                {"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=cycle"});
            std::string const element = madeElement(made);
            if (returned(made) != "return = 4096" || element.empty()) {
                if (failed++ == 0)
                    std::fprintf(stderr, "creation %d: %d %s %s\n", i, made.rc, made.message.c_str(),
                                 returned(made).c_str());
                continue;
            }
            if (initialisedFirst) {
                clock += CLOCK_STEP;
                setClock(0, clock);
                adaptertest::settleControllerEvents(0, 120);
            }
            double const before = threadCpuUs();
            cimhost::Answer const gone =
                host.invokeMethod(configurationService(), "ReturnToStoragePool", {"TheElement:ref=" + element});
            if (i >= DELETE_COST_FROM) {
                deleteUs += threadCpuUs() - before;
                ++deletes;
            }
            if (returned(gone) != "return = 0" && failed++ == 0)
                std::fprintf(stderr, "deletion %d: %d %s %s\n", i, gone.rc, gone.message.c_str(),
                             returned(gone).c_str());
            for (int checkpoint : CHECKPOINTS) {
                if (checkpoint != i)
                    continue;
                state.PauseTiming();
                adaptertest::settleControllerEvents(0, 120);
                fwk::rep::RepositoryManagementIntf::persist();
                std::string const suffix = "_" + std::to_string(checkpoint);
                std::size_t all = 0;
                std::size_t finished = 0;
                initialisationJobs(all, finished);
                state.counters["jobs" + suffix] = static_cast<double>(all);
                state.counters["finished" + suffix] = static_cast<double>(finished);
                state.counters["results" + suffix] =
                    static_cast<double>(namesOf(host, "QVK_LdInitializationMethodResult"));
                state.counters["associations" + suffix] =
                    static_cast<double>(namesOf(host, "QVK_AssociatedJobMethodResult"));
                state.counters["repository_kB" + suffix] = fileKb(server.repositoryFile());
                state.counters["heap_kB" + suffix] = heapInUseKb();
                state.counters["peak_rss_kB" + suffix] = peakRssKb();
                state.ResumeTiming();
            }
        }
    }
    state.counters["failed"] = failed;
    state.counters["delete_cpu_us"] = deletes == 0 ? 0.0 : deleteUs / deletes;
    // The next benchmark starts from a host of its own: what this one kept does not count there.
    ServerHost::stop();
}

void deletedAtOnce(benchmark::State& state) { volumeCycles(state, false); }
void deletedWhenInitialised(benchmark::State& state) { volumeCycles(state, true); }

BENCHMARK(deletedAtOnce)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deletedWhenInitialised)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return benchsupport::runBenchmarks(argc, argv); }
