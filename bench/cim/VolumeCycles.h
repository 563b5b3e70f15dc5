#ifndef BENCH_CIM_VOLUMECYCLES_H
#define BENCH_CIM_VOLUMECYCLES_H

// What the volume cycle benchmarks share: the cycles (a 1 GiB volume made in controller 0's first
// pool by CreateOrModifyElementFromStoragePool, and given back by ReturnToStoragePool), the card's
// clock control, controller 0's jobs, the process's heap in use, peak resident size and CPU time,
// and a median. Run in a Release build without sanitizers.
//
// Threads: the benchmark's thread only.

#include "fwk/dtype/IntegralValue.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Controller.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

inline std::string const& volumeCycleSas() {
    static std::string const sas = "500605B000000000";
    return sas;
}

// Controller 0's storage configuration service.
inline std::string const& configurationService() {
    static std::string const path =
        "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
        volumeCycleSas() + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
        volumeCycleSas() + "\"";
    return path;
}

// The heap in use (glibc's mallinfo2: live allocations, mapped blocks included), in kB.
inline double heapInUseKb() {
    struct mallinfo2 const info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

// The process's peak resident size (getrusage), in kB.
inline double peakRssKb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// The CPU time the process has used so far, every thread's, in milliseconds (getrusage).
inline double processCpuMs() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const struct timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The calling thread's processor time so far, in microseconds.
inline double threadCpuUs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The card's clock as the test control sets it; null when the card has no such control.
using SetClock = int (*)(std::uint32_t, std::uint32_t);
inline SetClock cardClock() {
    adaptertest::SimCard::get();  // loads the simulated card
    return reinterpret_cast<SetClock>(::dlsym(RTLD_DEFAULT, "DrovSimCmdSetFirmwareTime"));
}

// The median of `values` (0 when empty).
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    auto const middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Controller 0's jobs of all kinds as the repository keeps them (0 when there is no controller 0).
inline std::size_t controllerJobs() {
    fwk::rep::RepositoryReadLock hold;
    fwk::rep::Repository::StoredValuesOnly values;  // no refresh (no card read) under the hold
    fwk::dtype::IntegralValue const zero(0LL);
    std::unique_ptr<fwk::rep::RepositoryObjectList> controllers(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        zero, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    if (controllers == nullptr || controllers->empty())
        return 0;
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(
        fwk::rep::RepositoryQueryIntf::getJobs(controllers->front()->getTopLevelSystem()));
    return jobs == nullptr ? 0 : jobs->size();
}

// The first pool of controller 0, "" when there is none.
inline std::string firstPool(cimhost::Host& host) {
    cimhost::Answer const pools = host.enumerateInstanceNames("root/qvk:QVK_StoragePool");
    for (std::string const& pool : pools.items)
        if (pool.find(volumeCycleSas() + "_") != std::string::npos)
            return pool;
    return "";
}

// The first item of a successful answer ("return = <value>" of a method), "" otherwise.
inline std::string returned(const cimhost::Answer& answer) {
    return answer.rc == 0 && !answer.items.empty() ? answer.items.front() : std::string();
}

// The reference a method answered in its output argument `name`, "" when there is none.
inline std::string outReference(const cimhost::Answer& answer, const std::string& name) {
    std::string const head = "out " + name + " = ";
    for (std::string const& item : answer.items)
        if (item.compare(0, head.size(), head) == 0)
            return item.substr(head.size());
    return "";
}

// The TheElement reference of a creation's answer, "" when there is none.
inline std::string madeElement(const cimhost::Answer& answer) { return outReference(answer, "TheElement"); }

// Volume cycles one after another over controller 0: each makes a 1 GiB volume in `pool`, lets
// its initialisation end first when asked (the card's clock stepped far past it, its events
// handled), and gives the volume back. A request that did not succeed counts in failed(), the
// first one also on stderr. Borrows the host for its life.
class VolumeCycler {
public:
    // Firmware seconds the card's clock starts from (set by the constructor), and how far a cycle
    // that lets the initialisation end steps it: far more than an initialisation takes.
    static constexpr std::uint32_t CLOCK_START = 0x30000000;
    static constexpr std::uint32_t CLOCK_STEP = 60;
    // The first cycle whose deletion counts in meanDeletionCpuUs: the controller keeps its 256
    // jobs by then.
    static constexpr int DELETE_COST_FROM = 300;

    // The cycles over controller 0's first pool of `host`; null, with `state` skipped, when there
    // is no such pool or the card has no clock control.
    static std::unique_ptr<VolumeCycler> start(benchmark::State& state, cimhost::Host& host, bool initialisedFirst) {
        std::string pool = firstPool(host);
        SetClock const setClock = cardClock();
        if (pool.empty() || setClock == nullptr) {
            state.SkipWithError("no pool on controller 0, or no clock control on the card");
            return nullptr;
        }
        return std::unique_ptr<VolumeCycler>(new VolumeCycler(host, std::move(pool), setClock, initialisedFirst));
    }
    VolumeCycler(const VolumeCycler&) = delete;
    VolumeCycler& operator=(const VolumeCycler&) = delete;

    // Cycle number `i`: false when the creation did not succeed (nothing was given back).
    bool cycle(int i) {
        double const start = threadCpuUs();
        auto const began = std::chrono::steady_clock::now();
        cimhost::Answer made = m_Counted ? createCounted() : create();
        m_CreationUs = threadCpuUs() - start;
        m_CreationWallUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
        std::string const element = madeElement(made);
        if (returned(made) != "return = 4096" || element.empty()) {
            fault("creation", i, made);
            return false;
        }
        m_LastJob = outReference(made, "Job");
        if (m_InitialisedFirst) {
            m_Clock += CLOCK_STEP;
            m_SetClock(0, m_Clock);
            adaptertest::settleControllerEvents(0, 120);
        }
        double const before = threadCpuUs();
        cimhost::Answer const gone =
            m_Host.invokeMethod(configurationService(), "ReturnToStoragePool", {"TheElement:ref=" + element});
        if (i >= DELETE_COST_FROM) {
            m_DeletionUs += threadCpuUs() - before;
            ++m_Deletions;
        }
        if (returned(gone) != "return = 0")
            fault("deletion", i, gone);
        return true;
    }
    // The cycle's CreateOrModifyElementFromStoragePool (out of line, so that callgrind's
    // --toggle-collect can count it alone); while countCreations(true) holds, the cycles make it
    // through createCounted instead, so that the creations a benchmark times are counted apart
    // from those that made the state it times them in.
    [[gnu::noinline]] cimhost::Answer create() {
        return m_Host.invokeMethod(
            configurationService(), "CreateOrModifyElementFromStoragePool",
            {"InPool:ref=" + m_Pool, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=cycle"});
    }
    [[gnu::noinline]] cimhost::Answer createCounted() { return create(); }
    void countCreations(bool counted) { m_Counted = counted; }
    int failed() const { return m_Failed; }
    // The request thread's processor time of the last cycle's creation, in microseconds.
    double lastCreationCpuUs() const { return m_CreationUs; }
    // The same creation's time by the steady clock, waits for the disk included, in microseconds.
    double lastCreationWallUs() const { return m_CreationWallUs; }
    // The job the last creation that succeeded answered with ("" before one).
    std::string const& lastJob() const { return m_LastJob; }
    // The request thread's processor time of one ReturnToStoragePool, on average over the cycles
    // from DELETE_COST_FROM on, in microseconds (0 before then).
    double meanDeletionCpuUs() const { return m_Deletions == 0 ? 0.0 : m_DeletionUs / m_Deletions; }

private:
    VolumeCycler(cimhost::Host& host, std::string pool, SetClock setClock, bool initialisedFirst)
        : m_Host(host), m_Pool(std::move(pool)), m_SetClock(setClock), m_InitialisedFirst(initialisedFirst) {
        m_SetClock(0, m_Clock);
    }
    void fault(const char* what, int i, const cimhost::Answer& answer) {
        if (m_Failed++ == 0)
            std::fprintf(stderr, "%s %d: %d %s %s\n", what, i, answer.rc, answer.message.c_str(),
                         returned(answer).c_str());
    }

    cimhost::Host& m_Host;
    std::string const m_Pool;
    SetClock const m_SetClock;
    bool const m_InitialisedFirst;
    std::uint32_t m_Clock = CLOCK_START;
    int m_Failed = 0;
    double m_DeletionUs = 0;
    int m_Deletions = 0;
    double m_CreationUs = 0;
    double m_CreationWallUs = 0;
    bool m_Counted = false;
    std::string m_LastJob;
};

} // namespace benchsupport

#endif // BENCH_CIM_VOLUMECYCLES_H
