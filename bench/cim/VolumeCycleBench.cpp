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
// one ReturnToStoragePool, over the cycles from VolumeCycler::DELETE_COST_FROM on; the method
// runs on it). A controller keeps at most 256 jobs, so past the first few hundred cycles every
// figure stays where it is; the heap also holds the simulated card's event log (in this process),
// which grows until it holds its newest 1,024 events (3 to 7 a cycle).
// Also here, the requests that touch jobs once controller 0 keeps 10 and once it keeps 256 jobs
// (keptJobs/<request>/<jobs>; the jobs are made by volume cycles whose initialisation ends before
// the volume goes, so they are finished jobs of volumes that are gone, and at 256 the bound is in
// force; every job is listed once before the requests are timed, so that none pays for the first
// refresh of the jobs whose volume went): the names and the instances of the job-to-result
// association, the Associators of the newest job (all classes, and that association class), the
// AssociatorNames of its method result, the enumerations of AffectedJobElement and
// OwningJobElement, the Associators of controller 0's first volume, of controller 0 and of its
// first pool, a volume's creation, and the handling of a volume event that finds the volume's job
// (volume_event: the card's report that a new volume's fast initialisation started, handed to
// the event handler on the calling thread as the event thread hands it, while the job runs; the
// new volume takes the target id of the volumes the cycles made, and its jobs are kept by a host
// on which no client has read a job, so that each still names that target id, as on a server
// whose clients do not read jobs). The time of each is the calling thread's processor time of the
// request (the CIM host runs it on that thread: the event and job threads do not count);
// counters: the items answered, the jobs kept and the median time. The program ends by printing
// each request's median time at 10 and at 256 jobs (the median: a request that another process
// delays now and then moves a mean more than the jobs kept do), their ratio and the items answered. Each request is a function
// of its own, so that callgrind counts its instructions alone (JOB_ROWS; with
// --separate-threads=yes, the calling thread's). After them, keptJobsUnderLoad/<jobs>: a
// creation's wall time while three writers and three readers run.
// Run in a Release build without sanitizers.

#include "bench/cim/ServerHost.h"
#include "bench/cim/VolumeCycles.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/EventCodes.h"
#include "env/Lock.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchsupport::ServerHost;
using benchsupport::controllerJobs;
using vxk::dtype::StorageJobComponent;

constexpr int CHECKPOINTS[] = {500, 1000, 1500, 2000};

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

void volumeCycles(benchmark::State& state, bool initialisedFirst) {
    ServerHost& server = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY);
    cimhost::Host& host = server.host();
    std::unique_ptr<benchsupport::VolumeCycler> const cycler =
        benchsupport::VolumeCycler::start(state, host, initialisedFirst);
    if (cycler == nullptr)
        return;
    int const cycles = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 1; i <= cycles; ++i) {
            if (!cycler->cycle(i))
                continue;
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
                state.counters["heap_kB" + suffix] = benchsupport::heapInUseKb();
                state.counters["peak_rss_kB" + suffix] = benchsupport::peakRssKb();
                state.ResumeTiming();
            }
        }
    }
    state.counters["failed"] = cycler->failed();
    state.counters["delete_cpu_us"] = cycler->meanDeletionCpuUs();
    // The next benchmark starts from a host of its own: what this one kept does not count there.
    ServerHost::stop();
}

void deletedAtOnce(benchmark::State& state) { volumeCycles(state, false); }
void deletedWhenInitialised(benchmark::State& state) { volumeCycles(state, true); }

BENCHMARK(deletedAtOnce)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deletedWhenInitialised)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the requests that touch jobs, with 10 and with 256 jobs kept ----

constexpr int FEW_JOBS = 10;
constexpr int BOUND_JOBS = static_cast<int>(StorageJobComponent::MAX_FINISHED_JOBS);

// The host of the keptJobs benchmarks and the cycles that made its jobs: one for the whole run,
// grown from 10 to 256 jobs (a request for fewer jobs than it keeps, or for jobs no client has read
// when one has, starts it again).
struct JobHost {
    std::unique_ptr<benchsupport::VolumeCycler> cycler;
    int cycles = 0;
    std::string job;     // the newest job the cycles of jobHostWith made
    std::string result;  // its method result
    std::string volume;  // controller 0's first volume
    std::string pool;    // and its first pool
    int settled = -1;    // the cycles after which the jobs were last refreshed
    bool pastBound = false;  // cycled past the bound
    bool read = false;   // a client has read the jobs
};
std::unique_ptr<JobHost>& jobHostSlot() {
    static std::unique_ptr<JobHost> slot;
    return slot;
}

// The host with `jobs` jobs of controller 0 kept; null, `state` skipped, when it cannot be had.
// With `read`, every job has been read (refreshed) since the cycles that made it, as a client
// listing them reads them, and the newest job's method result is known. Without, no client has
// read a job: each still names the target id its volume had, as on a server whose clients do not
// read jobs, and the next volume made takes that target id again.
JobHost* jobHostWith(benchmark::State& state, int jobs, bool read = true) {
    std::unique_ptr<JobHost>& slot = jobHostSlot();
    if (slot != nullptr && (static_cast<int>(controllerJobs()) > jobs || (!read && slot->read)))
        slot.reset();
    if (slot == nullptr) {
        // The cycler borrows the host: the host starts afresh after the cycler of the one before.
        ServerHost::stop();
        cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
        auto made = std::make_unique<JobHost>();
        made->cycler = benchsupport::VolumeCycler::start(state, host, true);
        if (made->cycler == nullptr)
            return nullptr;
        for (std::string const& volume : host.enumerateInstanceNames("root/qvk:QVK_StorageVolume").items)
            if (made->volume.empty() && volume.find(benchsupport::volumeCycleSas() + "_") != std::string::npos)
                made->volume = volume;
        made->pool = benchsupport::firstPool(host);
        slot = std::move(made);
    }
    JobHost& h = *slot;
    // Reaching the bound, a few cycles more, so that creations have had to make room.
    int const more = jobs >= BOUND_JOBS && !h.pastBound ? 20 : 0;
    int extra = 0;
    int const before = h.cycles;
    while (static_cast<int>(controllerJobs()) < jobs || extra++ < more) {
        if (!h.cycler->cycle(++h.cycles) || h.cycles > 4 * BOUND_JOBS) {
            state.SkipWithError("the volume cycles did not make the jobs");
            return nullptr;
        }
    }
    h.pastBound = h.pastBound || jobs >= BOUND_JOBS;
    if (static_cast<int>(controllerJobs()) != jobs || h.volume.empty() || h.cycler->lastJob().empty()) {
        state.SkipWithError("controller 0 does not keep the jobs asked for, or has no volume");
        return nullptr;
    }
    if (!read)
        return &h;
    h.read = true;
    cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
    // A job's first refresh after its volume went records that (a commit of its own): done here
    // for every job, so that no timed request pays for the cycles before it.
    if (h.settled != h.cycles) {
        host.enumerateInstances("root/qvk:QVK_LdInitializationJob");
        adaptertest::settleControllerEvents(0, 120);
        h.settled = h.cycles;
    }
    // The newest job these cycles made (a creation benchmark's own jobs may be gone).
    if (h.job.empty() || h.cycles != before) {
        h.job = h.cycler->lastJob();
        cimhost::Answer const results =
            host.associatorNames(h.job, "QVK_AssociatedJobMethodResult", nullptr, nullptr, nullptr);
        h.result = results.items.empty() ? std::string() : results.items.front();
    }
    if (h.result.empty()) {
        state.SkipWithError("the newest job has no method result");
        return nullptr;
    }
    return &h;
}

// Median processor time of the calling thread per request (ms) and the items of the last answer,
// per request and jobs kept, for the table at the end.
struct JobFigure {
    double ms = 0;
    std::size_t items = 0;
};
std::map<std::string, std::map<int, JobFigure>>& jobFigures() {
    static std::map<std::string, std::map<int, JobFigure>> figures;
    return figures;
}

// The requests of the table, each a function of its own and out of line, so that callgrind counts
// one alone: --toggle-collect='(anonymous namespace)::<name>*' (the creation:
// 'benchsupport::VolumeCycler::createCounted*').
[[gnu::noinline]] cimhost::Answer namesOfJobResults(cimhost::Host& host, const JobHost&) {
    return host.enumerateInstanceNames("root/qvk:QVK_AssociatedJobMethodResult");
}
[[gnu::noinline]] cimhost::Answer jobResults(cimhost::Host& host, const JobHost&) {
    return host.enumerateInstances("root/qvk:QVK_AssociatedJobMethodResult");
}
[[gnu::noinline]] cimhost::Answer associatorsOfJob(cimhost::Host& host, const JobHost& h) {
    return host.associators(h.job, nullptr, nullptr, nullptr, nullptr);
}
[[gnu::noinline]] cimhost::Answer associatorsOfJobViaResults(cimhost::Host& host, const JobHost& h) {
    return host.associators(h.job, "QVK_AssociatedJobMethodResult", nullptr, nullptr, nullptr);
}
[[gnu::noinline]] cimhost::Answer associatorNamesOfResult(cimhost::Host& host, const JobHost& h) {
    return host.associatorNames(h.result, nullptr, nullptr, nullptr, nullptr);
}
[[gnu::noinline]] cimhost::Answer affectedJobElements(cimhost::Host& host, const JobHost&) {
    return host.enumerateInstances("root/qvk:QVK_AffectedJobElement");
}
[[gnu::noinline]] cimhost::Answer associatorsOfVolume(cimhost::Host& host, const JobHost& h) {
    return host.associators(h.volume, nullptr, nullptr, nullptr, nullptr);
}
[[gnu::noinline]] cimhost::Answer owningJobElements(cimhost::Host& host, const JobHost&) {
    return host.enumerateInstances("root/qvk:QVK_OwningJobElement");
}
[[gnu::noinline]] cimhost::Answer associatorsOfController(cimhost::Host& host, const JobHost&) {
    return host.associators(ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).root(), nullptr, nullptr, nullptr, nullptr);
}
[[gnu::noinline]] cimhost::Answer associatorsOfPool(cimhost::Host& host, const JobHost& h) {
    return host.associators(h.pool, nullptr, nullptr, nullptr, nullptr);
}

// The card's report, at firmware time `at`, that the fast initialisation of controller 0's volume
// `target` started, as the card library hands it to the event handler.
_VK_EVENT_DETAIL_T fastInitialisationStarted(std::uint16_t target, std::uint32_t at) {
    _VK_EVENT_DETAIL_T event;
    std::memset(&event, 0, sizeof event);
    event.ctrlId = 0;
    event.evtDetail.timeStamp = at;
    event.evtDetail.code = QV_EVT_LD_INIT_START_FAST;
    event.evtDetail.classLocale = qvEvtClassLocale(0, QV_EVT_LOCALE_LD);
    event.evtDetail.argType = QV_EVT_ARGS_LD;
    qvSetLe16(event.evtDetail.args, 0, target);
    std::strcpy(event.evtDetail.description, "benchmark volume event");
    return event;
}

// The event's handling as the event thread does it (out of line, for callgrind's
// --toggle-collect): beside no configuration change, then what a refresh inside it could not
// commit. The handler's answer.
[[gnu::noinline]] int handleVolumeEvent(vxk::adap::AENHandler& handler, const _VK_EVENT_DETAIL_T& event) {
    int answer = 0;
    {
        env::Lock serial(&vxk::dtype::InternalController::configurationMutex());
        answer = handler.processEvent(event);
    }
    fwk::rep::DeferredChanges::flush();
    return answer;
}

// The target id of a volume's path (the number after the last "_" of its DeviceID); -1 when it
// names none.
int targetOf(const std::string& volume) {
    std::string::size_type const at = volume.find("DeviceID=\"");
    std::string::size_type const end = at == std::string::npos ? at : volume.find('"', at + 10);
    std::string::size_type const last = end == std::string::npos ? end : volume.rfind('_', end);
    if (last == std::string::npos || last < at || last + 1 >= end)
        return -1;
    return std::atoi(volume.substr(last + 1, end - last - 1).c_str());
}

// What a row times: a request of its own, a volume's creation, or a volume event's handling.
enum class Timed { REQUEST, CREATION, VOLUME_EVENT };

// One row of the table: its name, what it times, and its request (REQUEST rows only).
struct JobRow {
    const char* name;
    Timed timed;
    cimhost::Answer (*ask)(cimhost::Host&, const JobHost&);
};
const JobRow JOB_ROWS[] = {
    {"names_of_job_results", Timed::REQUEST, &namesOfJobResults},
    {"job_results", Timed::REQUEST, &jobResults},
    {"associators_of_job", Timed::REQUEST, &associatorsOfJob},
    {"associators_of_job_via_results", Timed::REQUEST, &associatorsOfJobViaResults},
    {"associator_names_of_result", Timed::REQUEST, &associatorNamesOfResult},
    {"affected_job_elements", Timed::REQUEST, &affectedJobElements},
    {"associators_of_volume", Timed::REQUEST, &associatorsOfVolume},
    {"owning_job_elements", Timed::REQUEST, &owningJobElements},
    {"associators_of_controller", Timed::REQUEST, &associatorsOfController},
    {"associators_of_pool", Timed::REQUEST, &associatorsOfPool},
    {"volume_creation", Timed::CREATION, nullptr},
    {"volume_event", Timed::VOLUME_EVENT, nullptr},
};

// Wall time of a request in milliseconds.
double elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The volume of the volume event row: made by a creation in controller 0's first pool (on the
// target id the cycles' volumes took), its fast initialisation running while the card's clock is
// held, with the events of its creation handled; and the report of its start.
struct VolumeAtWork {
    vxk::adap::AENHandler* handler = nullptr;
    std::string volume;
    std::string job;
    std::size_t jobs = 0;  // controller 0's jobs with the volume's
    _VK_EVENT_DETAIL_T event{};

    // Null, `state` skipped, when the volume cannot be made.
    static std::unique_ptr<VolumeAtWork> make(benchmark::State& state, JobHost& h, cimhost::Host& host) {
        auto work = std::make_unique<VolumeAtWork>();
        work->handler = vxk::adap::VexkitAdapter::getAENHandler();
        cimhost::Answer const made = h.cycler->create();
        work->volume = benchsupport::madeElement(made);
        work->job = benchsupport::outReference(made, "Job");
        int const target = targetOf(work->volume);
        if (work->handler == nullptr || benchsupport::returned(made) != "return = 4096" || target < 0 ||
            work->job.empty()) {
            state.SkipWithError("no volume at work for the volume event");
            return nullptr;
        }
        adaptertest::settleControllerEvents(0, 120);
        work->jobs = controllerJobs();
        // Reported later than any job's start: only the job at work stands for it, and a handling
        // that does not find that job records one of its own.
        work->event = fastInitialisationStarted(static_cast<std::uint16_t>(target), 0xFFFFFF00u);
        return work;
    }
    // Gives the volume back (its job is killed with it), and with few jobs deletes the job, so
    // that the count stays. False, `state` skipped, when a handling recorded a job or a step fails.
    bool giveBack(benchmark::State& state, cimhost::Host& host, bool deleteJob) {
        bool const recorded = controllerJobs() != jobs;
        cimhost::Answer const gone = host.invokeMethod(benchsupport::configurationService(), "ReturnToStoragePool",
                                                       {"TheElement:ref=" + volume});
        bool const jobGone = !deleteJob || host.deleteInstance(job).rc == 0;
        adaptertest::settleControllerEvents(0, 120);
        if (recorded || benchsupport::returned(gone) != "return = 0" || !jobGone) {
            state.SkipWithError(recorded ? "the volume event recorded a job: the job at work was not found"
                                         : "the volume of the volume event could not be given back");
            return false;
        }
        return true;
    }
};

void keptJobs(benchmark::State& state, const JobRow& row) {
    int const jobs = static_cast<int>(state.range(0));
    JobHost* h = jobHostWith(state, jobs, row.timed != Timed::VOLUME_EVENT);
    if (h == nullptr)
        return;
    cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
    std::size_t items = 0;
    std::vector<double> times;
    std::unique_ptr<VolumeAtWork> work;
    if (row.timed == Timed::VOLUME_EVENT && (work = VolumeAtWork::make(state, *h, host)) == nullptr)
        return;
    for (auto _ : state) {
        double us = 0;
        if (row.timed == Timed::VOLUME_EVENT) {
            double const before = benchsupport::threadCpuUs();
            int const answer = handleVolumeEvent(*work->handler, work->event);
            us = benchsupport::threadCpuUs() - before;
            if (answer != 0) {
                state.SkipWithError(("the volume event was refused: " + std::to_string(answer)).c_str());
                return;
            }
            items = 1;
        } else if (row.timed == Timed::CREATION) {
            // The cycle's creation is timed; its volume goes after it, and with few jobs its job
            // too (the bound keeps the count where it is at 256).
            h->cycler->countCreations(true);
            bool const cycled = h->cycler->cycle(++h->cycles);
            h->cycler->countCreations(false);
            if (!cycled) {
                state.SkipWithError("a creation failed");
                return;
            }
            us = h->cycler->lastCreationCpuUs();
            items = 1;
            if (jobs < BOUND_JOBS) {
                state.PauseTiming();
                cimhost::Answer const gone = host.deleteInstance(h->cycler->lastJob());
                state.ResumeTiming();
                if (gone.rc != 0) {
                    state.SkipWithError(("the new job could not be deleted: " + gone.message).c_str());
                    return;
                }
            }
        } else {
            double const before = benchsupport::threadCpuUs();
            cimhost::Answer const a = row.ask(host, *h);
            us = benchsupport::threadCpuUs() - before;
            if (!benchsupport::answered(state, a, items))
                return;
        }
        times.push_back(us / 1e3);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["jobs"] = static_cast<double>(controllerJobs());
    state.counters["median_ms"] = benchsupport::median(times);
    if (work != nullptr && !work->giveBack(state, host, jobs < BOUND_JOBS))
        return;
    jobFigures()[row.name][jobs] = JobFigure{benchsupport::median(times), items};
}

// ---- a creation among readers and writers, with 10 and with 256 jobs kept ----

// keptJobsUnderLoad/<jobs>: three writers make and give back volumes in controller 0's first pool
// (with 10 jobs kept each also deletes the job its creation made, so that the count stays) while
// three readers ask, one after another, for the volumes, pools, drives, extents, the volume and
// pool views, the fast-initialisation jobs, and the Associators of controller 0 and of that pool:
// the wall time of a creation and of a giving back (medians, ms), and of a reader's request of each
// kind (median). The jobs the writers make are deleted at once: their initialisation is still
// running when the volume goes.
void keptJobsUnderLoad(benchmark::State& state) {
    constexpr int WRITERS = 3;
    constexpr int READERS = 3;
    constexpr int CYCLES = 20;  // per writer
    int const jobs = static_cast<int>(state.range(0));
    JobHost* h = jobHostWith(state, jobs);
    if (h == nullptr)
        return;
    cimhost::Host& host = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).host();
    std::string const pool = benchsupport::firstPool(host);
    std::string const root = ServerHost::over(ServerHost::DEFAULT_TOPOLOGY).root();
    const std::pair<const char*, std::function<cimhost::Answer()>> reads[] = {
        {"volumes", [&] { return host.enumerateInstances("root/qvk:QVK_StorageVolume"); }},
        {"pools", [&] { return host.enumerateInstances("root/qvk:QVK_StoragePool"); }},
        {"drives", [&] { return host.enumerateInstances("root/qvk:QVK_DiskDrive"); }},
        {"extents", [&] { return host.enumerateInstances("root/qvk:QVK_DiskExtent"); }},
        {"volume_views", [&] { return host.enumerateInstances("root/qvk:QVK_StorageVolumeView"); }},
        {"pool_views", [&] { return host.enumerateInstances("root/qvk:QVK_StoragePoolView"); }},
        {"jobs", [&] { return host.enumerateInstances("root/qvk:QVK_LdInitializationJob"); }},
        {"controller_associators", [&] { return host.associators(root, nullptr, nullptr, nullptr, nullptr); }},
        {"pool_associators", [&] { return host.associators(pool, nullptr, nullptr, nullptr, nullptr); }},
    };
    constexpr std::size_t KINDS = sizeof(reads) / sizeof(reads[0]);
    for (auto _ : state) {
        std::mutex mutex;
        std::vector<double> creations;
        std::vector<double> deletions;
        std::vector<double> readTimes[KINDS];
        std::atomic<int> writing{WRITERS};
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < WRITERS; ++w)
            threads.emplace_back([&] {
                for (int i = 0; i < CYCLES; ++i) {
                    auto const start = std::chrono::steady_clock::now();
                    cimhost::Answer const made = host.invokeMethod(
                        benchsupport::configurationService(), "CreateOrModifyElementFromStoragePool",
                        {"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=load"});
                    double const created = elapsedMs(start);
                    std::string const element = benchsupport::madeElement(made);
                    if (benchsupport::returned(made) != "return = 4096" || element.empty()) {
                        ++failed;
                        continue;
                    }
                    auto const back = std::chrono::steady_clock::now();
                    cimhost::Answer const gone = host.invokeMethod(benchsupport::configurationService(),
                                                                   "ReturnToStoragePool", {"TheElement:ref=" + element});
                    double const given = elapsedMs(back);
                    failed += benchsupport::returned(gone) == "return = 0" ? 0 : 1;
                    if (jobs < BOUND_JOBS)
                        host.deleteInstance(benchsupport::outReference(made, "Job"));
                    std::lock_guard<std::mutex> lock(mutex);
                    creations.push_back(created);
                    deletions.push_back(given);
                }
                --writing;
            });
        for (int r = 0; r < READERS; ++r)
            threads.emplace_back([&, r] {
                for (std::size_t n = static_cast<std::size_t>(r); writing.load() > 0; ++n) {
                    std::size_t const kind = n % KINDS;
                    auto const start = std::chrono::steady_clock::now();
                    cimhost::Answer const a = reads[kind].second();
                    double const took = elapsedMs(start);
                    failed += a.rc == 0 ? 0 : 1;
                    std::lock_guard<std::mutex> lock(mutex);
                    readTimes[kind].push_back(took);
                }
            });
        for (std::thread& t : threads)
            t.join();
        state.counters["creation_ms"] = benchsupport::median(creations);
        state.counters["giving_back_ms"] = benchsupport::median(deletions);
        for (std::size_t k = 0; k < KINDS; ++k)
            state.counters[std::string(reads[k].first) + "_ms"] = benchsupport::median(readTimes[k]);
        state.counters["failed"] = failed.load();
    }
    state.counters["jobs"] = static_cast<double>(controllerJobs());
}

void registerJobRequests() {
    for (int jobs : {FEW_JOBS, BOUND_JOBS}) {
        for (JobRow const& row : JOB_ROWS) {
            auto* b = benchmark::RegisterBenchmark((std::string("keptJobs/") + row.name).c_str(),
                                                   [&row](benchmark::State& state) { keptJobs(state, row); });
            b->Arg(jobs)->UseManualTime()->Unit(benchmark::kMillisecond);
            if (row.timed != Timed::REQUEST)
                b->Iterations(200);
        }
        benchmark::RegisterBenchmark("keptJobsUnderLoad", keptJobsUnderLoad)
            ->Arg(jobs)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

void printJobTable() {
    std::map<std::string, std::map<int, JobFigure>> const& figures = jobFigures();
    if (figures.empty())
        return;
    std::printf("\n%-32s %12s %12s %8s %14s\n", "request (thread CPU ms)", "10 jobs", "256 jobs", "ratio",
                "items");
    for (JobRow const& row : JOB_ROWS) {
        auto const found = figures.find(row.name);
        if (found == figures.end())
            continue;
        auto value = [&](int jobs) {
            auto const f = found->second.find(jobs);
            return f == found->second.end() ? JobFigure{} : f->second;
        };
        JobFigure const few = value(FEW_JOBS);
        JobFigure const bound = value(BOUND_JOBS);
        std::printf("%-32s %12.4f %12.4f %8.2f %6zu -> %zu\n", row.name, few.ms, bound.ms,
                    few.ms == 0 ? 0 : bound.ms / few.ms, few.items, bound.items);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerJobRequests();
    int const status = benchsupport::runBenchmarks(argc, argv);
    // The cycler borrowed the host that runBenchmarks stopped.
    jobHostSlot().reset();
    if (status == 0)
        printJobTable();
    return status;
}
