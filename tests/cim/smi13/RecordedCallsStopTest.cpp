// What a client was answered about the jobs it started outlives a CIM server's stop. A forked
// child runs the provider in the CIM host stand-in over the simulated card, as a server's provider
// process does, with the repository's journal open as in every real server (the first commit
// starts it): it starts one job of every kind that records the call that started it, lists every
// method result and the call each stored job records, and ends as that server ends, a stop thread
// making the five terminating calls and then exit(0). A second child starts the provider over the
// same data directory and the same card (the simulated card's state file), as the next start of
// the server does, and lists them again: they are the same.
//
// Five stops: one whose requests have all answered, so that the provider is unloaded with its
// repository's clean-up; one while a request still waits on the card, which ends the process with
// the provider in place and no clean-up at all; two while the card holds, for ever, a read the
// event thread's commit makes (the commit refreshes a job whose end the card reported, holding the
// commit's locks), once with two requests waiting on the card behind it and once with none
// admitted: the stop waits for neither that commit nor the event thread, and ends the process
// with the provider in place as well; and one while the card holds, for ever, a read made under a
// repository read hold (a contract fault a release build traces and lets through), a commit waits
// for the write lock behind that hold and a request for its read hold behind the commit: the
// stop's record of what was written in place cannot have the read lock, and the process ends
// without it all the same.
//
// Every method result is compared whole: it holds the call's name, parameters and return code,
// none of which moves with the clock. The copyback is not a row: the card's report of its start
// makes its job, which records no call.

#include "cim/adap/CimText.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "env/LockRank.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/smi13/ForkedChild.h"
#include "tests/cim/smi13/RecordedCalls.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/VxkEvent.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using cimtest::ChildRun;
using cimtest::describe;
using recordedcalls::Paths;
// The firmware opcode of the locate command the held request waits in.
constexpr uint32_t OP_LD_LOCATE_START = 0x030A0100;
// The firmware opcode of a logical drive's progress read, which a job's refresh sends.
constexpr uint32_t OP_LD_PROGRESS = 0x03080000;
// How long the child waits for the card to hold the request.
constexpr int SCENE_WAIT_MS = 30000;

// Controller 0 with one array for each job that needs an element of its own, so that no job holds
// up another: array 0 (RAID 5, volumes 0 and 1) has its parity checked and a new volume made in
// its free space; array 1 (RAID 1, volume 2) grows its volume; array 2 (RAID 1, volume 3) grows by
// drive 12; array 3 (RAID 1, volume 4) is erased; array 4 (RAID 1, volume 5) has lost drive 11,
// which is rebuilt. Drive 13 is tested; no spare takes over anything by itself.
const char* const CONTROLLERS = R"([{
  "enclosures": [{"deviceId": 252, "slots": 16}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1},
             {"deviceId": 2, "enclosure": 252, "slot": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3},
             {"deviceId": 4, "enclosure": 252, "slot": 4}, {"deviceId": 5, "enclosure": 252, "slot": 5},
             {"deviceId": 6, "enclosure": 252, "slot": 6}, {"deviceId": 7, "enclosure": 252, "slot": 7},
             {"deviceId": 8, "enclosure": 252, "slot": 8}, {"deviceId": 9, "enclosure": 252, "slot": 9},
             {"deviceId": 10, "enclosure": 252, "slot": 10},
             {"deviceId": 11, "enclosure": 252, "slot": 11, "state": "offline"},
             {"deviceId": 12, "enclosure": 252, "slot": 12}, {"deviceId": 13, "enclosure": 252, "slot": 13}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}, {"ref": 2, "drives": [6, 7]},
             {"ref": 3, "drives": [8, 9]}, {"ref": 4, "drives": [10, 11]}],
  "logicalDrives": [{"targetId": 0, "raidLevel": 5, "arrays": [0], "sizeGiB": 400},
                    {"targetId": 1, "raidLevel": 5, "arrays": [0], "sizeGiB": 200},
                    {"targetId": 2, "raidLevel": 1, "arrays": [1], "sizeGiB": 100},
                    {"targetId": 3, "raidLevel": 1, "arrays": [2], "sizeGiB": 100},
                    {"targetId": 4, "raidLevel": 1, "arrays": [3], "sizeGiB": 100},
                    {"targetId": 5, "raidLevel": 1, "arrays": [4], "sizeGiB": 100}]}])";

// The grown volume's size: 100 GiB, and 1 MiB more.
constexpr unsigned long long GROWN_BYTES = 100ULL * 1024 * 1024 * 1024 + 1024 * 1024;

// The method result classes, each listed whole.
const char* const RESULT_CLASSES[] = {
    "QVK_SelfCheckMethodResult",          "QVK_DiskDefaultDiagnosticMethodResult",
    "QVK_BadBlockScanMethodResult",       "QVK_LdInitializationMethodResult",
    "QVK_CheckConsistencyMethodResult",   "QVK_ForegroundInitializationMethodResult",
    "QVK_LdReconstructionMethodResult",   "QVK_PdRebuildMethodResult",
    "QVK_CopybackMethodResult"};

// One job kind that records its call: what starts it (its arguments are given the InstanceID of the
// pool of volume `poolOf`, -1: none), what it answers, and the class of its method result (null:
// the kind has none, its record is only stored).
struct Row {
    const char* name;
    std::string (Paths::*target)() const;
    const char* method;
    int poolOf;
    std::vector<std::string> (*arguments)(const Paths&, const std::string& pool);
    const char* answer;
    const char* resultClass;
};

const Row ROWS[] = {
    {"self-check", &Paths::selfCheck, "RunDiagnostic", -1,
     [](const Paths&, const std::string&) { return std::vector<std::string>{}; }, "0", "QVK_SelfCheckMethodResult"},
    {"drive diagnostic", &Paths::driveDiagnostic, "RunDiagnostic", -1,
     [](const Paths& p, const std::string&) { return std::vector<std::string>{"ManagedElement:ref=" + p.drive(13)}; },
     "0", "QVK_DiskDefaultDiagnosticMethodResult"},
    {"bad-block scan", &Paths::spares, "CheckStorageElement", -1,
     [](const Paths& p, const std::string&) {
         return std::vector<std::string>{"CheckType:uint16=3", "CheckMode:uint16=1", "TargetElement:ref=" + p.system()};
     },
     "4096", "QVK_BadBlockScanMethodResult"},
    {"consistency check", &Paths::spares, "CheckParityConsistency", -1,
     [](const Paths& p, const std::string&) { return std::vector<std::string>{"Target:ref=" + p.extent(1)}; }, "4096",
     "QVK_CheckConsistencyMethodResult"},
    // After the check: a new volume of array 0 would be in the check's way while it initialises.
    {"initialisation", &Paths::configuration, "CreateOrModifyElementFromStoragePool", 0,
     [](const Paths&, const std::string& pool) {
         return std::vector<std::string>{"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + pool + "\"",
                                         "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=recorded"};
     },
     "4096", "QVK_LdInitializationMethodResult"},
    {"reconstruction", &Paths::configuration, "CreateOrModifyElementFromStoragePool", -1,
     [](const Paths& p, const std::string&) {
         return std::vector<std::string>{"TheElement:ref=" + p.volume(2), "Goal:ref=" + p.mirrorGoal(),
                                         "ElementType:uint16=2", "Size:uint64=" + std::to_string(GROWN_BYTES)};
     },
     "4096", "QVK_LdReconstructionMethodResult"},
    {"pool expansion", &Paths::configuration, "CreateOrModifyStoragePool", 3,
     [](const Paths& p, const std::string& pool) {
         return std::vector<std::string>{"Pool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + pool + "\"",
                                         "InExtents:ref[]=" + p.extent(12)};
     },
     "4096", nullptr},
    {"erasure", &Paths::erasure, "Erase", -1,
     [](const Paths& p, const std::string&) {
         return std::vector<std::string>{"ElementType:uint16=2", "Element:ref=" + p.volume(4)};
     },
     "0", "QVK_ForegroundInitializationMethodResult"},
    {"rebuild", &Paths::spares, "RebuildStorageExtent", -1,
     [](const Paths& p, const std::string&) { return std::vector<std::string>{"Target:ref=" + p.extent(11)}; },
     "4096", "QVK_PdRebuildMethodResult"},
};

// ---------------------------------------------------------------- the children (no GoogleTest)

// What the card does while the stop comes.
enum class Scene {
    ANSWERED,                  // nothing: every request has answered
    REQUEST_HELD,              // a request waits on the card for ever
    COMMIT_HELD_REQUESTS_WAIT, // a commit's read waits on the card for ever, two requests behind it
    COMMIT_HELD,               // a commit's read waits on the card for ever, no request admitted
    HOLD_ON_THE_CARD,          // a read hold waits on the card for ever, a commit and a request behind it
};

// The classes the requests that wait behind the held commit enumerate: each refresh of a job of
// theirs reads the card.
const char* const WAITING_CLASSES[] = {"QVK_CheckConsistencyJob", "QVK_LdInitializationJob"};

// Set once the card holds a read made inside a commit, or made under a repository read hold.
std::atomic<bool> g_CommitReadHeld{false};
std::atomic<bool> g_ReadUnderAHoldHeld{false};
// The requests behind it that answered.
std::atomic<int> g_WaitingAnswered{0};

// Whether the calling thread holds the distributor's mutex, the commit lock (held through a commit,
// and by nothing else of a thread that sends a card command): it is the only lock of its rank, and
// the facade's job mutex ranks right after it.
static_assert(static_cast<int>(env::LockRank::FACADE_JOBS) == static_cast<int>(env::LockRank::DISTRIBUTOR) + 1,
              "one rank between the commit lock and the facade's job mutex");
bool commitLockHeld() {
    return env::LockRanks::holdsFrom(env::LockRank::DISTRIBUTOR) &&
           !env::LockRanks::holdsFrom(env::LockRank::FACADE_JOBS);
}

// The simulated card's command hooks: a logical drive's progress read sent by a commit (the refresh
// of a volatile job it modifies, made holding the commit lock), or sent under a repository read
// hold, never returns, and every later command to the controller waits behind it, as behind a card
// that stops answering.
[[noreturn]] void holdForEver(std::atomic<bool>& held) {
    held.store(true);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
void holdReadsInsideACommit(uint32_t ctrlId, uint32_t key) {
    if (ctrlId == 0 && key == OP_LD_PROGRESS && commitLockHeld())
        holdForEver(g_CommitReadHeld);
}
void holdReadsUnderAReadHold(uint32_t ctrlId, uint32_t key) {
    if (ctrlId == 0 && key == OP_LD_PROGRESS && vxk::adap::CardFunnel::breach() != nullptr)
        holdForEver(g_ReadUnderAHoldHeld);
}

template <typename Fn>
Fn cardControl(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_DEFAULT, name));
}

class Child : public recordedcalls::ProviderChild {
public:
    using ProviderChild::ProviderChild;

    // The first run: starts the rows' jobs, lists, sets `scene` on the card, stops.
    [[noreturn]] void startJobsAndStop(Scene scene) {
        try {
            start();
            // What the start wrote goes into the file first, so that the journal has room for the
            // jobs' commits and the stop's record of what was written in place: the stop is to take
            // the journal's road, which a fold at the stop would not show.
            fwk::rep::RepositoryManagementIntf::persist();
            Paths const paths{vxk::dtype::InternalController::getControllerSasAddress(0)};
            for (Row const& row : ROWS) {
                std::string const pool =
                    row.poolOf < 0 ? std::string() : recordedcalls::poolIdOfVolume(paths.sas, row.poolOf, host());
                cimhost::Answer const answer =
                    host().invokeMethod((paths.*row.target)(), row.method, row.arguments(paths, pool));
                std::string const code = answer.items.empty() ? "<none>" : answer.items.front();
                if (answer.rc != 0 || code != std::string("return = ") + row.answer)
                    fail(std::string(row.name) + " answered " + std::to_string(answer.rc) + " " + code + " " +
                         answer.message);
                std::string const jobId = recordedcalls::jobIdOf(answer);
                m_JobIds[row.name] = jobId;
                say("started " + std::string(row.name) + " " + jobId);
            }
            // The card's reports of what started are handled before the listing.
            if (!adaptertest::settleControllerEvents(0))
                fail("the controller's events were not handled");
            list();
            if (scene == Scene::REQUEST_HELD)
                holdARequest(paths);
            else if (scene == Scene::HOLD_ON_THE_CARD)
                holdAReadHoldOnTheCard();
            else if (scene != Scene::ANSWERED)
                holdACommit(scene == Scene::COMMIT_HELD_REQUESTS_WAIT);
        } catch (std::exception const& e) {
            fail(std::string("the scene cannot be set: ") + e.what());
        }
        stopReportingTheWaiting();
    }

    // The next start over the same data directory and card: lists, stops.
    [[noreturn]] void startAgainAndStop() {
        try {
            start();
            list();
        } catch (std::exception const& e) {
            fail(std::string("the start cannot be made: ") + e.what());
        }
        stopReportingTheWaiting();
    }

private:
    // A request that waits on the card for as long as the process lives: the stop's wait for
    // what it admitted ends at its stall, and the process ends with the provider in place.
    void holdARequest(const Paths& paths) {
        adaptertest::SimCard::get().holdRequest(0, OP_LD_LOCATE_START);
        std::thread([located = "root/qvk:" + paths.volume(0)]() {
            host().invokeMethod(located, "SetLocationIndicator", {"IndicatorOn:boolean=true"});
        }).detach();
        if (adaptertest::SimCard::get().waitHeld(SCENE_WAIT_MS) != 0)
            fail("the card holds no request");
    }

    // Every operation the progress reads move on ends at once on the card, which logs each end;
    // the event thread's commit of such an end refreshes its job, and the card never answers that
    // read. With `requestsWait`, two requests are admitted that wait on the card behind it.
    void holdACommit(bool requestsWait) {
        auto const finish = cardControl<int (*)(uint32_t)>("DrovSimCmdFinishOperations");
        if (finish == nullptr)
            fail("the simulated card cannot finish its operations");
        adaptertest::SimCard::get().setCommandHook(&holdReadsInsideACommit);
        if (finish(0) <= 0)
            fail("no operation ran on the card");
        waitFor([] { return g_CommitReadHeld.load(); }, "the card holds no read of a commit");
        if (!requestsWait)
            return;
        for (const char* className : WAITING_CLASSES)
            std::thread([className]() {
                host().enumerateInstances(std::string("root/qvk:") + className);
                ++g_WaitingAnswered;
            }).detach();
        waitFor([] { return cim::adap::cmpi::CMPIAdapter::requestsRunningForTesting() >= 2; },
                "the requests were not admitted");
    }

    // A contract fault a release build traces and lets through: a thread reads a running job's
    // progress from the card under a repository read hold (the card funnel traces the command and
    // sends it, as it does there), and the card never answers; a commit (a card event's, as the
    // event thread makes it) waits for the write lock behind that hold, and a request is admitted
    // that waits for its read hold behind the commit (the lock lets no reader in past a writer
    // that waits). The stop's wait for that request ends at its stall.
    void holdAReadHoldOnTheCard() {
        vxk::adap::CardFunnel::setAnswerForTesting(vxk::adap::CardFunnel::Answer::TRACE);
        adaptertest::SimCard::get().setCommandHook(&holdReadsUnderAReadHold);
        // The consistency check runs until the card is told to finish it: its progress is read.
        std::string const checked = m_JobIds["consistency check"];
        std::thread([checked]() {
            fwk::rep::RepositoryReadLock hold;
            recordedcalls::forEachStoredJob([&](vxk::dtype::StorageJobComponent& job) {
                if (job.getValueAttributeStr(vxk::dtype::StorageJobComponent::KEY_JOB_ID) == checked) {
                    int state = 0;
                    job.stateOnCard(state);
                }
            });
        }).detach();
        waitFor([] { return g_ReadUnderAHoldHeld.load(); }, "the card holds no read made under a read hold");
        std::thread([]() {
            fwk::dvapi::UpdateTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverInformationalEvent(
                transaction.id(), new vxk::dtype::VxkEvent(computl::Util::makeOid("", "VxkEvent")));
            transaction.end();
        }).detach();
        waitFor([] { return fwk::rep::Repository::Instance()->isWriteLocked(); },
                "no commit waits for the write lock");
        std::thread([]() {
            host().enumerateInstances(std::string("root/qvk:") + RESULT_CLASSES[0]);
            ++g_WaitingAnswered;
        }).detach();
        waitFor([] { return cim::adap::cmpi::CMPIAdapter::requestsRunningForTesting() >= 1; },
                "the request was not admitted");
    }

    void waitFor(bool (*done)(), const char* otherwise) {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SCENE_WAIT_MS);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                fail(otherwise);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // "result <instance>" for every method result, "record ..." for every stored job's call.
    void list() {
        for (const char* className : RESULT_CLASSES) {
            cimhost::Answer const all = host().enumerateInstances(std::string("root/qvk:") + className);
            if (all.rc != 0)
                fail(std::string(className) + " not listed: " + all.message);
            for (std::string const& item : all.items)
                say("result " + recordedcalls::oneLine(item));
        }
        for (recordedcalls::StoredCall const& call : recordedcalls::storedCalls())
            if (!call.none())
                say(recordedcalls::oneLine(call.line));
        say("listed");
    }

    // As a server's stop thread (ProviderChild::stop), reporting "answered <n>": how many of the
    // requests the scene left waiting had answered once the terminating calls returned.
    [[noreturn]] void stopReportingTheWaiting() {
        stop([](int report) { cimtest::say(report, "answered " + std::to_string(g_WaitingAnswered.load())); });
    }

    // The job id each row's call answered, by the row's name.
    std::map<std::string, std::string> m_JobIds;
};

// ---------------------------------------------------------------- the parent

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// What a client was answered is what the next start finds, after the stop `name` with `scene`
// on the card.
void checkAcrossAStop(const char* name, Scene scene) {
    using recordedcalls::linesOf;
    SCOPED_TRACE(name);
    recordedcalls::RunPlace const place("qvk-recorded", CONTROLLERS);

    ChildRun const before = place.run([&](int report) { Child(place, report).startJobsAndStop(scene); });
    ASSERT_TRUE(cimtest::endedCleanly(before)) << describe(before);
    std::printf("  %s: the process ended %.0f ms after its stop began\n", name,
                static_cast<double>(before.endNs - before.stopNs) / 1e6);
    ASSERT_NE(std::string::npos, before.report.find("listed\n")) << describe(before);
    // The requests the scene left waiting were still waiting when the process ended.
    if (scene == Scene::COMMIT_HELD_REQUESTS_WAIT || scene == Scene::HOLD_ON_THE_CARD) {
        EXPECT_EQ("0", cimtest::reported(before.report, "answered")) << describe(before);
    }
    // The stop left the journal for the next start, as a server's does.
    EXPECT_TRUE(exists(place.dataDir() + "/repository.xml.journal")) << "the stop folded the journal";

    ChildRun const after = place.run([&](int report) { Child(place, report).startAgainAndStop(); });
    ASSERT_TRUE(cimtest::endedCleanly(after)) << describe(after);
    ASSERT_NE(std::string::npos, after.report.find("listed\n")) << describe(after);

    std::vector<std::string> const results = linesOf(before.report, "result ");
    std::vector<std::string> const records = linesOf(before.report, "record ");
    // Each row's job shows its call before the stop: a row that did not start what it is for
    // would compare nothing.
    for (Row const& row : ROWS) {
        SCOPED_TRACE(row.name);
        std::string const jobId = cimtest::reported(before.report, std::string("started ") + row.name);
        ASSERT_FALSE(jobId.empty() || jobId == "-") << describe(before);
        auto const names = [](std::string const& line, std::string const& what) {
            return line.find(what) != std::string::npos;
        };
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](std::string const& line) {
            return names(line, " " + jobId + " " + cim::adap::toLowerAscii(row.method) + " ");
        })) << "no recorded call of job " << jobId;
        if (row.resultClass != nullptr) {
            EXPECT_TRUE(std::any_of(results.begin(), results.end(), [&](std::string const& line) {
                return names(line, std::string(row.resultClass) + ".InstanceID=\"" + jobId + "\"");
            })) << "no " << row.resultClass << " of job " << jobId;
        }
    }
    EXPECT_EQ(results, linesOf(after.report, "result ")) << "the method results a client was answered";
    EXPECT_EQ(records, linesOf(after.report, "record ")) << "the calls the jobs record";
}

TEST(RecordedCallsAtAServersStop, EveryMethodResultAndRecordedCallIsWhatItWasBeforeTheStop) {
    struct Stop {
        const char* name;
        Scene scene;
    } const stops[] = {
        {"every request answered: the provider unloads", Scene::ANSWERED},
        {"a request still waits on the card: the process ends with the provider in place", Scene::REQUEST_HELD},
        {"the card holds a commit's read for ever, two requests wait behind it: the process ends with the provider "
         "in place",
         Scene::COMMIT_HELD_REQUESTS_WAIT},
        {"the card holds a commit's read for ever, no request runs: the process ends with the provider in place",
         Scene::COMMIT_HELD},
    };
    for (Stop const& stop : stops)
        checkAcrossAStop(stop.name, stop.scene);
}

// The stop's record of what was written in place cannot have the read lock: a commit waits for the
// write lock behind a read hold that waits on the card for ever, and the lock lets no reader past
// it. The process ends by itself all the same (within the stop's bound, which the hang guard is far
// past), and the next start finds every method result a client was answered.
TEST(RecordedCallsAtAServersStop, AStopEndsTheProcessAndKeepsTheMethodResultsWhileAReadHoldWaitsOnTheCard) {
    checkAcrossAStop("a read hold waits on the card for ever, a commit and a request wait behind it: the process ends "
                     "without the stop's record",
                     Scene::HOLD_ON_THE_CARD);
}

} // namespace
