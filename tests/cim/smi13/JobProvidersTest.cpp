// The job providers, method results and job capabilities through the CIM host stand-in, over the
// real storage adapter and the simulated card. Jobs are started through the controller object
// where the simulated firmware runs the operation (rebuild, consistency check); the other kinds
// are created as the controller event handler creates them, in a repository transaction.

#include "tests/cim/DeliveredIndications.h"
#include "cim/adap/CimText.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using cimtest::objectsOf;
using cimtest::contains;
using cimtest::linkedProvider;
using vxk::dtype::InternalController;
using vxk::dtype::StorageJobComponent;

// The value text of `property` in an instance text; "<absent>" when the instance has none.
std::string prop(const std::string& instance, const std::string& property) { return cimtest::property(instance, property); }

std::string sasOf(unsigned controllerId) {
    return InternalController::getControllerSasAddress(controllerId);
}

// How the host shows a value: an empty one is left out.
std::string shown(const std::string& value) {
    return value.empty() ? "<absent>" : value;
}

constexpr char ZERO_INTERVAL[] = "00000000000000.000000:000";

// The simulated firmware's progress reads of a drive and of a logical drive.
constexpr uint32_t OP_PD_PROGRESS = 0x02060000;
constexpr uint32_t OP_LD_PROGRESS = 0x03080000;

// A control of the simulated card beyond those adaptertest::SimCard carries (the sandbox loads the
// card into the process's global scope).
template <typename Fn>
Fn cardControl(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (symbol == nullptr)
        throw std::runtime_error(std::string("the simulated card lacks ") + name);
    return reinterpret_cast<Fn>(symbol);
}

// The card's reports handled at each card request of a call: the call runs on a thread that sets
// t_EventsTakeTurns, and the card funnel's observer (run on the sending thread, before the card
// library is asked, so that the library can deliver events meanwhile) counts the call's card
// requests and, before each, lets the event thread take its turn with what controller 0 logged so
// far whenever it may take one there. The event thread takes the configuration mutex for each
// event: when no one holds it, the reports are handled before the request goes on; when the call
// holds it, they wait for the call.
thread_local bool t_EventsTakeTurns = false;
std::atomic<int> g_TurnsOffered{0};

void eventsTakeTurns(const _VK_LIB_CMD_PARAM_T&) {
    if (!t_EventsTakeTurns)
        return;
    ++g_TurnsOffered;
    std::thread turn([] {
        bool mayTakeOne = false;
        {
            env::TimedLock probe(&InternalController::configurationMutex(), std::chrono::steady_clock::now());
            mayTakeOne = probe.owns();
        }
        if (mayTakeOne) {
            EXPECT_TRUE(adaptertest::settleControllerEvents(0));
        }
    });
    turn.join();
}

// Sets the observer for its life.
struct EventsTakeTurnsObserver {
    EventsTakeTurnsObserver() { vxk::adap::CardFunnel::setObserverForTesting(eventsTakeTurns); }
    ~EventsTakeTurnsObserver() { vxk::adap::CardFunnel::setObserverForTesting(nullptr); }
    EventsTakeTurnsObserver(EventsTakeTurnsObserver const&) = delete;
    EventsTakeTurnsObserver& operator=(EventsTakeTurnsObserver const&) = delete;
};

class JobProvidersTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override {
        SimCardHostTest::SetUp();
        if (HasFatalFailure())
            return;
        for (auto* hba : objectsOf<vxk::dtype::QuorvanHba>())
            if (hba->getControllerId() == 0)
                m_Ctrl = hba;
        ASSERT_NE(nullptr, m_Ctrl);
    }

    static std::string jobPath(const std::string& className, const std::string& id) {
        return "root/qvk:" + className + ".InstanceID=\"" + id + "\"";
    }
    std::string get(const std::string& className, const std::string& id, int* rc = nullptr) {
        cimhost::Answer const a = m_Host->getInstance(jobPath(className, id));
        if (rc != nullptr)
            *rc = a.rc;
        else
            EXPECT_EQ(0, a.rc) << className << " " << id << ": " << a.message;
        return a.items.empty() ? "" : a.items[0];
    }
    cimhost::Answer enumerate(const std::string& className) {
        return m_Host->enumerateInstances("root/qvk:" + className);
    }
    // RequestStateChange's return value, "" when the call itself failed.
    std::string requestState(const std::string& className, const std::string& id, const std::string& state) {
        cimhost::Answer const a =
            m_Host->invokeMethod(jobPath(className, id), "RequestStateChange", {"RequestedState:uint16=" + state});
        if (a.rc != 0 || a.items.empty())
            return "";
        return a.items[0].substr(a.items[0].find("= ") + 2);
    }
    // Starts a rebuild of a failed drive with the events of the card handled around it: the
    // drive's failure before the start, as on a card (handled later, its state change would end
    // the new job), and the start's own. Every progress read moves the simulated rebuild a
    // quarter and the event thread reads too, so the drives' progress reads are refused from
    // the start on: the rebuild stays at its start until a test lets reads through
    // (holdProgress(false)).
    void startRebuild(uint16_t deviceId, std::string& number) {
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        holdProgress(true);
        ASSERT_EQ(0u, m_Ctrl->initiateDriveAction(deviceId, InternalController::DRIVE_START_REBUILD, number));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    }
    static void holdProgress(bool hold) {
        adaptertest::SimCard::get().injectStatus(0, OP_PD_PROGRESS, 3, hold ? -1 : 0);
    }

    // Stores `job` as the event handler does: one transaction with a creation event.
    template <class Job>
    Job* store(Job* job) {
        fwk::dtype::OID const oid = job->getOID();
        fwk::dvapi::TransactionId id = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, job);
        fwk::dvapi::UpdateDeliveryIntf::endTransaction(id);
        return dynamic_cast<Job*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    }
    static fwk::dtype::OID oidOf(unsigned number) {
        return computl::Util::makeOid("", std::to_string(number).c_str());
    }
    // Sets integer attributes in place, as the job objects record their own state changes.
    static void setInts(fwk::dtype::RepositoryObject* job, std::vector<std::pair<int, long long>> values) {
        for (auto const& v : values)
            job->addAttribute(v.first, new fwk::dtype::IntegralValue(v.second));
    }
    static fwk::dtype::CollectionAttribute* params(std::vector<std::string> texts) {
        auto* collection = new fwk::dtype::CollectionAttribute();
        for (auto const& t : texts)
            collection->addElement(new fwk::dtype::StringValue(t.c_str()));
        return collection;
    }

    // A kind of job whose operation the card can pause, started through the controller object:
    // its class, the progress read refused while it runs (the event thread and the job refreshes
    // read too, so that it runs until endOnTheCard lets it end), its start (giving the job's
    // number), what lets the card end it besides the reads, the controller object's own suspend or
    // resume of it (which leaves the job alone), and the job's state once the card's resume event is
    // handled after such a pause. The kinds follow one another on one card, each ended before the
    // next: a rebuild of drive 1, a check of logical drive 0, the patrol read, a copyback from the
    // hot spare (drive 7) onto a free drive (11).
    struct PausableKind {
        const char* className;
        uint32_t progressRead;
        std::function<void(std::string&)> start;
        std::function<void()> beforeEnd;
        std::function<uint32_t(const char*)> pause;
        const char* afterResumeEvent;
    };
    static void holdReads(uint32_t progressRead, bool held) {
        adaptertest::SimCard::get().injectStatus(0, progressRead, 3, held ? -1 : 0);
    }
    std::vector<PausableKind> pausableKinds() {
        // The status reads (of the patrol read's job instance, too) run a patrol read's window
        // down: none while it runs here.
        auto const patrolReadWindow = cardControl<int (*)(uint32_t, uint32_t)>("DrovSimCmdSetPatrolReadWindow");
        InternalController* c = m_Ctrl;
        return {
            {"QVK_PdRebuildJob", OP_PD_PROGRESS,
             [this](std::string& number) {
                 ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 1));
                 startRebuild(1, number);
             },
             [] {}, [c](const char* state) { return c->suspendResumePdRebuildJob(1, state); }, "4"},
            {"QVK_CheckConsistencyJob", OP_LD_PROGRESS,
             [c](std::string& number) {
                 holdReads(OP_LD_PROGRESS, true);
                 ASSERT_EQ(0u, c->checkConsistency(0, number, "pool-0"));
             },
             [] {}, [c](const char* state) { return c->suspendResumeVolumeConsistencyCheck(0, state); }, "5"},
            {"QVK_BadBlockScanJob", OP_PD_PROGRESS,
             [c, patrolReadWindow](std::string& number) {
                 ASSERT_EQ(0, patrolReadWindow(0, 0));
                 holdReads(OP_PD_PROGRESS, true);
                 ASSERT_EQ(0u, c->initiatePatrolReadAction(InternalController::PATROL_READ_START, true, number));
             },
             [patrolReadWindow] { ASSERT_EQ(0, patrolReadWindow(0, 1)); },
             [c](const char* state) { return c->suspendResumeBadBlockScanJob(0, state); }, "4"},
            // The card's report of the start becomes the job.
            {"QVK_CopybackJob", OP_PD_PROGRESS,
             [c](std::string& number) {
                 holdReads(OP_PD_PROGRESS, true);
                 std::string unused;
                 ASSERT_EQ(0u, c->startCopyback(7, 11, unused));
                 ASSERT_TRUE(adaptertest::settleControllerEvents(0));
                 for (auto* job : objectsOf<vxk::dtype::CopybackJobComponent>())
                     if (job->getValueAttributeStr(StorageJobComponent::KEY_AFFECTED_ELEMENT) == "11")
                         number = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
                 ASSERT_FALSE(number.empty()) << "no copyback job";
             },
             [] {}, [c](const char* state) { return c->suspendResumeCopybackJob(11, state); }, "4"},
        };
    }
    // Starts the kind's operation, handles the card's events of the start: its job runs.
    void startRunning(PausableKind const& kind, std::string& number) {
        kind.start(number);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        ASSERT_EQ("4", prop(get(kind.className, number), "JobState"));
    }
    // Lets the card run the kind's operation to its end, and handles the card's events of it.
    void endOnTheCard(PausableKind const& kind) {
        kind.beforeEnd();
        holdReads(kind.progressRead, false);
        cardControl<int (*)(uint32_t)>("DrovSimCmdFinishOperations")(0);
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    }

    InternalController* m_Ctrl = nullptr;
};

// A rebuild started through the controller object, watched through its states to the end.
TEST_F(JobProvidersTest, RebuildRunsSuspendsResumesCompletesAndIsDeleted) {
    ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 1));
    std::string number;
    startRebuild(1, number);
    std::string running = get("QVK_PdRebuildJob", number);
    EXPECT_EQ("{3,4}", prop(get("QVK_PdRebuildConcreteJobCapabilities", number), "RequestedStatesSupported"));
    EXPECT_EQ("Rebuild Job Capabilities", prop(get("QVK_PdRebuildConcreteJobCapabilities", number), "ElementName"));
    EXPECT_EQ("Job " + number, prop(running, "Name"));
    EXPECT_EQ("4", prop(running, "JobState"));
    EXPECT_EQ("{8}", prop(running, "OperationalStatus"));
    EXPECT_EQ("{Starting/Running}", prop(running, "StatusDescriptions"));
    EXPECT_EQ("Starting/Running", prop(running, "JobStatus"));
    EXPECT_EQ("00000001000000.000000:000", prop(running, "TimeBeforeRemoval"));
    EXPECT_EQ("2", prop(running, "LocalOrUtcTime"));
    EXPECT_EQ("DiskExtent_0_1", prop(running, "AffectedComponent"));
    EXPECT_EQ(sasOf(0), prop(running, "CardName"));
    EXPECT_EQ("Drive Rebuild Job", prop(running, "ElementName"));
    EXPECT_EQ(prop(running, "StartTime"), prop(running, "TimeSubmitted"));
    // A controller whose clock cannot be read costs the instance its elapsed time, not the request.
    bool clockAnswers = false;
    try {
        uint32_t seconds = 0;
        clockAnswers = m_Ctrl->getFirmwareTimeSeconds(seconds) == 0;
    } catch (const env::QelaException&) {
    }
    EXPECT_EQ(clockAnswers, prop(running, "ElapsedTime") != "<absent>");
    // Each refreshing read advances the simulated rebuild: the percentage grows.
    std::string const before = prop(running, "PercentComplete");
    holdProgress(false);
    running = get("QVK_PdRebuildJob", number);
    holdProgress(true);
    EXPECT_LT(std::stoi(before), std::stoi(prop(running, "PercentComplete")));
    EXPECT_NE(ZERO_INTERVAL, prop(running, "TimeLeft"));

    // Suspend: the suspended row, not the error row. The card reports the pause and the resume by
    // events too, which reach the job after the answer: each is handled before the job is read.
    EXPECT_EQ("0", requestState("QVK_PdRebuildJob", number, "3"));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::string const suspended = get("QVK_PdRebuildJob", number);
    EXPECT_EQ("5", prop(suspended, "JobState"));
    EXPECT_EQ("{1}", prop(suspended, "OperationalStatus"));
    EXPECT_EQ("{Suspended}", prop(suspended, "StatusDescriptions"));
    EXPECT_EQ("Suspended", prop(suspended, "JobStatus"));
    EXPECT_EQ(ZERO_INTERVAL, prop(suspended, "TimeLeft"));
    EXPECT_EQ("0", requestState("QVK_PdRebuildJob", number, "32770"));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_EQ("4", prop(get("QVK_PdRebuildJob", number), "JobState"));

    // The completion event ends it; its elapsed time stops at its completion time.
    auto* job = dynamic_cast<StorageJobComponent*>(fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number)), false));
    ASSERT_NE(nullptr, job);
    job->updateJobComponent(7, 100);
    long long const start = job->getValueAttributeInt(1);
    setInts(job, {{2, start + 90}});
    std::string const done = get("QVK_PdRebuildJob", number);
    EXPECT_EQ("{2,17}", prop(done, "OperationalStatus"));
    EXPECT_EQ("{Completed}", prop(done, "StatusDescriptions"));
    EXPECT_EQ("Completed", prop(done, "JobStatus"));
    EXPECT_EQ("100", prop(done, "PercentComplete"));
    EXPECT_EQ(ZERO_INTERVAL, prop(done, "TimeLeft"));
    EXPECT_EQ("00000000000130.000000:000", prop(done, "ElapsedTime"));

    // Rebuild jobs may be deleted in any state and send no lifecycle indication.
    enableIndications();
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    EXPECT_EQ(0, m_Host->deleteInstance(jobPath("QVK_PdRebuildJob", number)).rc);
    int rc = 0;
    get("QVK_PdRebuildJob", number, &rc);
    EXPECT_EQ(6, rc);
    // (The card's events of the drive may raise indications of other classes meanwhile.)
    for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"})
        EXPECT_TRUE(indicationsOf(mark, kind, "QVK_PdRebuildJob").empty()) << kind;
    cimhost::Answer const again = m_Host->deleteInstance(jobPath("QVK_PdRebuildJob", number));
    EXPECT_EQ(6, again.rc);
    EXPECT_EQ("Object Path could not be resolved", again.message);
}

// A terminate request the controller accepts, through the host.
TEST_F(JobProvidersTest, RebuildTerminatedThroughTheHost) {
    ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 2));
    std::string number;
    startRebuild(2, number);
    EXPECT_EQ("0", requestState("QVK_PdRebuildJob", number, "4"));
    // The request records the job terminated before the firmware's "aborted by user" event that
    // the stop logs is handled, which then finds the job ended and leaves it so.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::string const stopped = get("QVK_PdRebuildJob", number);
    EXPECT_EQ("8", prop(stopped, "JobState"));
    EXPECT_EQ("{10}", prop(stopped, "OperationalStatus"));
    EXPECT_EQ("{Stopped}", prop(stopped, "StatusDescriptions"));
    EXPECT_EQ("Terminated", prop(stopped, "JobStatus"));
}

// Suspend, then resume, through the host, for each kind of job whose operation the card can pause.
// While the operation runs on the card, each request answers "0" and the job shows 5, then 4, also
// once the card's pause and resume events are handled. Once the operation has ended on the card
// and its job with it (completed), both are refused (by the card; for the patrol read, whose
// commands are the controller's, before they reach it): each answers the failure code "4" and the
// job stays completed.
TEST_F(JobProvidersTest, SuspendAndResumeFollowTheOperationOnTheCard) {
    struct Step {
        const char* request;
        const char* jobState;
    } const steps[] = {{"3", "5"}, {"32770", "4"}};
    for (PausableKind const& kind : pausableKinds()) {
        SCOPED_TRACE(kind.className);
        std::string number;
        startRunning(kind, number);
        if (HasFatalFailure())
            return;
        for (Step const& step : steps) {
            SCOPED_TRACE(step.request);
            EXPECT_EQ("0", requestState(kind.className, number, step.request));
            EXPECT_EQ(step.jobState, prop(get(kind.className, number), "JobState"));
            ASSERT_TRUE(adaptertest::settleControllerEvents(0));
            EXPECT_EQ(step.jobState, prop(get(kind.className, number), "JobState")) << "after the card's event";
        }
        endOnTheCard(kind);
        ASSERT_EQ("7", prop(get(kind.className, number), "JobState")) << "the card's end completes the job";
        for (Step const& step : steps) {
            SCOPED_TRACE(std::string("ended, ") + step.request);
            EXPECT_EQ("4", requestState(kind.className, number, step.request));
            EXPECT_EQ("7", prop(get(kind.className, number), "JobState"));
        }
    }
}

// A tool beside the provider pauses and resumes the operation on the card (the controller object's
// commands, which leave the job alone): the card's events alone bring the job along, to 5 and back
// to 4. A check's resume event finds its suspended job and leaves it as it is, as the volume events
// are handled: the check's job stays suspended until the check's end completes it.
TEST_F(JobProvidersTest, ThePauseAToolTakesOnTheCardReachesTheJobByTheCardsEvents) {
    for (PausableKind const& kind : pausableKinds()) {
        SCOPED_TRACE(kind.className);
        std::string number;
        startRunning(kind, number);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(0u, kind.pause("3"));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        EXPECT_EQ("5", prop(get(kind.className, number), "JobState")) << "the card's pause event";
        ASSERT_EQ(0u, kind.pause("32770"));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        EXPECT_EQ(kind.afterResumeEvent, prop(get(kind.className, number), "JobState")) << "the card's resume event";
        endOnTheCard(kind);
        EXPECT_EQ("7", prop(get(kind.className, number), "JobState")) << "the card's end completes the job";
    }
}

// The card's patrol read is the controller's: its suspend, resume and stop commands name no run
// and act on whatever patrol read runs now. A request on the job of a patrol read that has ended
// (completed) while another one runs under a job of its own answers the failure code "4": the
// ended job stays completed, the running patrol read is left as its job shows, also once the
// card's events are handled, and its own job's request then takes it.
TEST_F(JobProvidersTest, ARequestOnAnEndedPatrolReadLeavesTheRunningOneAlone) {
    struct Row {
        const char* name;
        const char* first;    // asked of the running job beforehand ("" for nothing)
        const char* request;  // asked of the ended job, then of the running one
        const char* shown;    // the running job's state before its own request
        const char* after;    // its state once its own request is taken
    } const rows[] = {
        {"suspend", "", "3", "4", "5"},
        {"resume", "3", "32770", "5", "4"},
        {"terminate", "", "4", "4", "8"},
        {"kill", "", "5", "4", "9"},
    };
    std::vector<PausableKind> const kinds = pausableKinds();
    auto const patrolRead = std::find_if(kinds.begin(), kinds.end(), [](PausableKind const& kind) {
        return std::string(kind.className) == "QVK_BadBlockScanJob";
    });
    ASSERT_NE(kinds.end(), patrolRead);
    PausableKind const& kind = *patrolRead;
    auto const stateOf = [&](const std::string& number) { return prop(get(kind.className, number), "JobState"); };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string ended;
        startRunning(kind, ended);
        if (HasFatalFailure())
            return;
        endOnTheCard(kind);
        ASSERT_EQ("7", stateOf(ended));
        std::string running;
        startRunning(kind, running);
        if (HasFatalFailure())
            return;
        if (*row.first != '\0') {
            ASSERT_EQ("0", requestState(kind.className, running, row.first));
            ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        }
        ASSERT_EQ(row.shown, stateOf(running));

        EXPECT_EQ("4", requestState(kind.className, ended, row.request));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        EXPECT_EQ("7", stateOf(ended));
        EXPECT_EQ(row.shown, stateOf(running)) << "after the card's events";

        // The card's patrol read is as the running job shows it, so that job's request takes.
        EXPECT_EQ("0", requestState(kind.className, running, row.request));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        // A stop's end event is handled once the request has recorded its state: it completes
        // nothing.
        std::string const after = stateOf(running);
        EXPECT_EQ(row.after, after);
        if (after == "4" || after == "5") {
            EXPECT_EQ("0", requestState(kind.className, running, "5")) << "the running patrol read stopped for the next row";
            ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        }
    }
}

// A patrol read whose job a client stops right after its start, while the card's reports of the
// start and of the stop may be handled at any of the call's card requests: the job ends as the
// request asks (terminated 8, killed 9) with the progress the card showed for it (none yet: 0),
// never completed by the card's report of its own stop, in the running provider and after a
// start; and the report of the start records no job of its own.
TEST_F(JobProvidersTest, APatrolReadStoppedAtOnceEndsAsTheRequestAsksWithTheCardsProgress) {
    struct Row {
        const char* name;
        const char* request;
        const char* state;
        bool startHandled;  // the card's report of the start is handled before the request
    } const rows[] = {
        {"terminated at once", "4", "8", false},
        {"killed at once", "5", "9", false},
        {"terminated once its start is handled", "4", "8", true},
        {"killed once its start is handled", "5", "9", true},
    };
    ASSERT_EQ(0, cardControl<int (*)(uint32_t, uint32_t)>("DrovSimCmdSetPatrolReadWindow")(0, 0));  // runs until stopped
    auto const expectEnded = [this](Row const& row, std::string const& number) {
        std::string const job = get("QVK_BadBlockScanJob", number);
        EXPECT_EQ(row.state, prop(job, "JobState"));
        EXPECT_EQ("0", prop(job, "PercentComplete"));
    };
    std::vector<std::pair<Row const*, std::string>> stopped;
    {
        EventsTakeTurnsObserver const observer;
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            std::string number;
            ASSERT_EQ(0u, m_Ctrl->initiatePatrolReadAction(InternalController::PATROL_READ_START, true, number));
            if (row.startHandled) {
                ASSERT_TRUE(adaptertest::settleControllerEvents(0));
            }
            g_TurnsOffered = 0;
            t_EventsTakeTurns = true;
            std::string const answer = requestState("QVK_BadBlockScanJob", number, row.request);
            t_EventsTakeTurns = false;
            EXPECT_EQ("0", answer);
            EXPECT_LT(0, g_TurnsOffered.load()) << "the request sent the card nothing from this thread";
            ASSERT_TRUE(adaptertest::settleControllerEvents(0));
            expectEnded(row, number);
            stopped.emplace_back(&row, number);
        }
    }
    m_Host->cleanupAll(true);
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    for (auto const& one : stopped) {
        SCOPED_TRACE(std::string(one.first->name) + ", after a start");
        expectEnded(*one.first, one.second);
    }
    cimhost::Answer const jobs = enumerate("QVK_BadBlockScanJob");
    ASSERT_EQ(0, jobs.rc) << jobs.message;
    EXPECT_EQ(stopped.size(), jobs.items.size());
}

// A consistency check started through the controller object: remaining time and time of the last
// state change each under their own key; kill; the deletion guards; the deletion indication.
TEST_F(JobProvidersTest, ConsistencyCheckShowsItsTimesKillsAndDeletes) {
    // Every refreshing read advances the simulated check a quarter: reading the job until its
    // progress stops rising lets the firmware finish the check (the job keeps its last progress
    // until the card's event ends it). The controller then refuses the kill: "4", and the job
    // keeps its state. The card's end of the check, once the event thread has handled it,
    // completes the job.
    std::string killedNumber;
    ASSERT_EQ(0u, m_Ctrl->checkConsistency(0, killedNumber, "pool-0"));
    std::string progress;
    for (int read = 0; read < 8; ++read) {
        std::string const now = prop(get("QVK_CheckConsistencyJob", killedNumber), "PercentComplete");
        if (now == progress)
            break;
        progress = now;
    }
    EXPECT_EQ("4", requestState("QVK_CheckConsistencyJob", killedNumber, "5"));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_EQ("7", prop(get("QVK_CheckConsistencyJob", killedNumber), "JobState"));
    // A kill the controller accepts (as the job object records it) shows the aborted row.
    // The event thread's refreshes read the progress too: refused progress reads keep this check
    // running on the card until the kill.
    adaptertest::SimCard::get().injectStatus(0, OP_LD_PROGRESS, 3, -1);
    std::string number0;
    ASSERT_EQ(0u, m_Ctrl->checkConsistency(0, number0, "pool-0"));
    auto* first = dynamic_cast<StorageJobComponent*>(
        fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number0)), false));
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(0u, first->cancelJob(InternalController::JOB_STATE_ENUM(9)));
    adaptertest::SimCard::get().injectStatus(0, OP_LD_PROGRESS, 0, 0);
    killedNumber = number0;
    std::string const killed = get("QVK_CheckConsistencyJob", killedNumber);
    EXPECT_EQ("9", prop(killed, "JobState"));
    EXPECT_EQ("{14}", prop(killed, "OperationalStatus"));
    EXPECT_EQ("Aborted", prop(killed, "JobStatus"));
    EXPECT_EQ(ZERO_INTERVAL, prop(killed, "TimeLeft"));
    // An ended job offers no state change.
    std::string const caps = get("QVK_CheckConsistencyConcreteJobCapabilities", killedNumber);
    EXPECT_EQ("<absent>", prop(caps, "RequestedStatesSupported"));
    EXPECT_EQ("CheckConsistency Job Capabilities", prop(caps, "ElementName"));
    EXPECT_EQ("false", cim::adap::toLowerAscii(prop(caps, "DeleteOnCompletionEditSupported")));

    // A running check: one progress read is let through, for the remaining time. The card's
    // events of the killed check are handled first: handled later, its abort would end this one.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    adaptertest::SimCard::get().injectStatus(0, OP_LD_PROGRESS, 3, -1);
    std::string number;
    ASSERT_EQ(0u, m_Ctrl->checkConsistency(0, number, "pool-0"));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    auto* job = dynamic_cast<vxk::dtype::CheckConsistencyJobComponent*>(
        fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number)), false));
    ASSERT_NE(nullptr, job);
    std::string const stateChange = InternalController::convertFirmwareTimeToDateTime(
        static_cast<uint32_t>(job->getValueAttributeInt(vxk::dtype::CheckConsistencyJobComponent::KEY_LAST_STATE_CHANGE)));
    adaptertest::SimCard::get().injectStatus(0, OP_LD_PROGRESS, 0, 0);
    std::string const running = get("QVK_CheckConsistencyJob", number);  // refreshes: remaining time set
    adaptertest::SimCard::get().injectStatus(0, OP_LD_PROGRESS, 3, -1);
    long long const remaining = job->getValueAttributeInt(12);
    EXPECT_GT(remaining, 0);
    EXPECT_EQ("4", prop(running, "JobState"));
    EXPECT_EQ("{8}", prop(running, "OperationalStatus"));
    EXPECT_EQ("Volume CheckConsistency Job", prop(running, "ElementName"));
    EXPECT_EQ(sasOf(0) + "0", prop(running, "AffectedComponent"));
    // The remaining time does not stand in for the time of the last state change.
    EXPECT_EQ(shown(stateChange), prop(running, "TimeOfLastStateChange"));
    EXPECT_NE(ZERO_INTERVAL, prop(running, "TimeLeft"));
    EXPECT_EQ("<absent>", prop(running, "TimeSubmitted"));
    EXPECT_EQ("{3,4}", prop(get("QVK_CheckConsistencyConcreteJobCapabilities", number), "RequestedStatesSupported"));

    // Keys that name no job are not found before any guard is asked, then the deletion with its
    // indication.
    for (const char* refused : {"Quorvan:SelfCheckTest", "Pool_1"}) {
        cimhost::Answer const a = m_Host->deleteInstance(jobPath("QVK_CheckConsistencyJob", refused));
        EXPECT_EQ(6, a.rc) << refused;
    }
    enableIndications();
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    EXPECT_EQ(0, m_Host->deleteInstance(jobPath("QVK_CheckConsistencyJob", killedNumber)).rc);
    std::vector<std::string> const deleted = indicationsOf(mark, "QVK_InstDeletion", "QVK_CheckConsistencyJob");
    ASSERT_EQ(1u, deleted.size());
    EXPECT_TRUE(contains(deleted[0], "IndicationIdentifier = " + sasOf(0) + "_LifecycleIndication_")) << deleted[0];
    EXPECT_TRUE(contains(deleted[0], "JobState = 9")) << deleted[0];
    int rc = 0;
    get("QVK_CheckConsistencyJob", killedNumber, &rc);
    EXPECT_EQ(6, rc);
}

// The status rows of every state, over the kinds whose jobs the simulated firmware does not run.
TEST_F(JobProvidersTest, StatusRowsOfEveryStateForEachKind) {
    struct Kind {
        const char* className;
        std::function<StorageJobComponent*(unsigned)> make;
        bool timeLeft;
    };
    InternalController* c = m_Ctrl;
    std::vector<Kind> const kinds = {
        {"QVK_LdReconstructionJob", [c](unsigned n) { return new vxk::dtype::LdReconstructionJobComponent(oidOf(n), n, 0, c); }, true},
        {"QVK_LdPoolExpansionJob", [c](unsigned n) { return new vxk::dtype::LdPoolExpansionJobComponent(oidOf(n), n, 0, c); }, true},
        {"QVK_BackgroundInitializationJob", [c](unsigned n) { return new vxk::dtype::BackgroundInitializationJobComponent(oidOf(n), n, 0, c); }, true},
        {"QVK_LdSecureEraseJob", [c](unsigned n) { return new vxk::dtype::LdSecureEraseJobComponent(oidOf(n), n, 0, c); }, true},
        {"QVK_CopybackJob", [c](unsigned n) { return new vxk::dtype::CopybackJobComponent(oidOf(n), n, 2, 3, c); }, true},
        {"QVK_SelfCheckJob", [c](unsigned n) { return new vxk::dtype::SelfCheckJobComponent(oidOf(n), n, 0, c, "5"); }, false},
        {"QVK_LdInitializationJob", [c](unsigned n) { return new vxk::dtype::LdInitializationJobComponent(oidOf(n), n, 0, c); }, false},
    };
    struct Row {
        long long state, error;
        const char *status, *descriptions, *jobStatus;
    };
    Row const rows[] = {{7, 0, "{2,17}", "{Completed}", "Completed"},  {7, 1, "{6,17}", "{Error}", "Exception"},
                        {5, 0, "{1}", "{Suspended}", "Suspended"},    {9, 0, "{14}", "{Aborted}", "Aborted"},
                        {8, 0, "{10}", "{Stopped}", "Terminated"},    {10, 0, "{6,17}", "{Error}", "Exception"}};
    unsigned number = 5000;
    for (Kind const& kind : kinds) {
        SCOPED_TRACE(kind.className);
        for (Row const& row : rows) {
            SCOPED_TRACE(row.state);
            StorageJobComponent* job = store(kind.make(++number));
            ASSERT_NE(nullptr, job);
            setInts(job, {{5, row.state}, {job->traits().errorCodeKey, row.error}});
            std::string const instance = get(kind.className, std::to_string(number));
            EXPECT_EQ(row.status, prop(instance, "OperationalStatus"));
            EXPECT_EQ(row.descriptions, prop(instance, "StatusDescriptions"));
            EXPECT_EQ(row.jobStatus, prop(instance, "JobStatus"));
            EXPECT_EQ(kind.timeLeft ? ZERO_INTERVAL : "<absent>", prop(instance, "TimeLeft"));
            EXPECT_EQ("Job " + std::to_string(number), prop(instance, "Name"));
        }
    }
}

// Kind-specific properties: the copyback's keys (error code on 8, remaining time on 12 while the
// method name sits on 14), the self check's duration, the secure erase's remaining time.
TEST_F(JobProvidersTest, KindPropertiesReadTheirOwnKeys) {
    auto* copyback = store(new vxk::dtype::CopybackJobComponent(oidOf(6001), 6001, 2, 3, m_Ctrl));
    copyback->updateMethodParamInfo("copyback", params({"Source=a"}), nullptr, "4096");
    setInts(copyback, {{12, 90}});
    std::string const c = get("QVK_CopybackJob", "6001");
    EXPECT_EQ("Drive Copyback Job", prop(c, "ElementName"));
    EXPECT_EQ(sasOf(0) + "3", prop(c, "AffectedComponent"));
    EXPECT_EQ("DiskExtent_0_2", prop(c, "SourceDrive"));
    EXPECT_EQ("DiskExtent_0_3", prop(c, "DestDrive"));
    EXPECT_EQ(copyback->getValueAttributeStr(8), prop(c, "ErrorCode"));
    EXPECT_EQ("{4}", prop(get("QVK_CopybackConcreteJobCapabilities", "6001"), "RequestedStatesSupported"));

    auto* check = store(new vxk::dtype::SelfCheckJobComponent(oidOf(6002), 6002, 0, m_Ctrl, "5"));
    std::string const s = get("QVK_SelfCheckJob", "6002");
    EXPECT_EQ("5", prop(s, "TestDuration"));
    EXPECT_EQ("<absent>", prop(s, "AffectedComponent"));
    EXPECT_EQ("<absent>", prop(s, "TimeLeft"));
    EXPECT_EQ(shown(InternalController::convertFirmwareTimeToDateTime(static_cast<uint32_t>(check->getValueAttributeInt(13)))),
              prop(s, "TimeOfLastStateChange"));
    EXPECT_EQ("<absent>", prop(get("QVK_SelfCheckConcreteJobCapabilities", "6002"), "RequestedStatesSupported"));

    auto* scan = store(new vxk::dtype::BadBlockScanJobComponent(oidOf(6003), 6003, 0, m_Ctrl));
    ASSERT_NE(nullptr, scan);
    std::string const b = get("QVK_BadBlockScanJob", "6003");
    EXPECT_EQ("<absent>", prop(b, "AffectedComponent"));
    EXPECT_NE("<absent>", prop(b, "PatrolReadIterations"));

    store(new vxk::dtype::ForegroundInitializationJobComponent(oidOf(6004), 6004, 0, m_Ctrl, "StorageVolume"));
    EXPECT_EQ("StorageVolume_0_0", prop(get("QVK_ForegroundInitializationJob", "6004"), "AffectedComponent"));
}

// Deletion guards per kind, ModifyInstance refused as not supported, methods refused.
TEST_F(JobProvidersTest, DeletionGuardsModificationAndMethodRefusals) {
    auto* fgi = store(new vxk::dtype::ForegroundInitializationJobComponent(oidOf(7001), 7001, 0, m_Ctrl, ""));
    cimhost::Answer running = m_Host->deleteInstance(jobPath("QVK_ForegroundInitializationJob", "7001"));
    EXPECT_EQ(1, running.rc);
    EXPECT_TRUE(contains(running.message, "Job is running, Cannot be deleted.")) << running.message;
    // A path that names no job is not found before any guard or look-up of the kind: the default
    // name (which no job has), another kind's number, no key at all, or the job's number with a key
    // it does not have (which the kind's own look-up would pass over).
    for (std::string const& path : {jobPath("QVK_ForegroundInitializationJob", "Quorvan:SelfCheckTest"),
                                    jobPath("QVK_LdReconstructionJob", "Quorvan:SelfCheckTest"),
                                    jobPath("QVK_CopybackJob", "7001"), std::string("root/qvk:QVK_CopybackJob"),
                                    jobPath("QVK_ForegroundInitializationJob", "7001") + ",Extra=\"x\""}) {
        SCOPED_TRACE(path);
        cimhost::Answer const refused = m_Host->deleteInstance(path);
        EXPECT_EQ(6, refused.rc);
        EXPECT_EQ("Object Path could not be resolved", refused.message);
    }
    setInts(fgi, {{5, 8}});
    EXPECT_EQ(0, m_Host->deleteInstance(jobPath("QVK_ForegroundInitializationJob", "7001")).rc);

    store(new vxk::dtype::LdReconstructionJobComponent(oidOf(7002), 7002, 0, m_Ctrl));
    EXPECT_EQ(7, m_Host->modifyInstance(jobPath("QVK_LdReconstructionJob", "7002"), {"ElementName=x"}).rc);
    // Reconstruction jobs cannot be stopped: the job answers non-zero, the method 4.
    EXPECT_EQ("4", requestState("QVK_LdReconstructionJob", "7002", "5"));
    // Start (2) is not a request the jobs take; nor is another method.
    EXPECT_EQ("1", requestState("QVK_LdReconstructionJob", "7002", "2"));
    cimhost::Answer const method = m_Host->invokeMethod(jobPath("QVK_LdReconstructionJob", "7002"), "GetError", {});
    ASSERT_FALSE(method.items.empty());
    EXPECT_EQ("return = 1", method.items[0]);
    // Suspend on a job class without suspend: the provider facade answers 4.
    EXPECT_EQ("4", requestState("QVK_LdReconstructionJob", "7002", "3"));
    EXPECT_EQ(0, m_Host->deleteInstance(jobPath("QVK_LdReconstructionJob", "7002")).rc);  // running, no state guard
}

// Drive diagnostic jobs: exact key match, the drive under test named, every method refused,
// deletion only once ended.
TEST_F(JobProvidersTest, DriveDiagnosticJobNamesItsDriveAndRefusesMethods) {
    auto* job = store(new vxk::dtype::DiskDefaultDiagnosticJobComponent(oidOf(8001), 8001, 1, m_Ctrl, "5"));
    std::string const d = get("QVK_DiskDefaultDiagnosticJob", "8001");
    EXPECT_EQ("5", prop(d, "TestDuration"));
    EXPECT_EQ("Disk Default Diagnostic Job", prop(d, "ElementName"));
    EXPECT_TRUE(contains(prop(d, "Tag"), sasOf(0) + "_")) << d;
    EXPECT_TRUE(contains(prop(d, "DriveID"), "_1")) << d;
    EXPECT_EQ("<absent>", prop(d, "TimeLeft"));
    int rc = 0;
    get("QVK_DiskDefaultDiagnosticJob", " 8001", &rc);
    EXPECT_EQ(6, rc);
    EXPECT_EQ("1", requestState("QVK_DiskDefaultDiagnosticJob", "8001", "5"));
    EXPECT_EQ("4", prop(get("QVK_DiskDefaultDiagnosticJob", "8001"), "JobState"));
    EXPECT_EQ(1, m_Host->deleteInstance(jobPath("QVK_DiskDefaultDiagnosticJob", "8001")).rc);
    setInts(job, {{5, 7}});
    EXPECT_EQ(0, m_Host->deleteInstance(jobPath("QVK_DiskDefaultDiagnosticJob", "8001")).rc);
}

// Lifecycle indications of a kind: creation and deletion, with the job's own properties.
TEST_F(JobProvidersTest, LifecycleIndicationsFollowTheJobObjects) {
    enableIndications();
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    store(new vxk::dtype::LdPoolExpansionJobComponent(oidOf(9001), 9001, 0, m_Ctrl));
    std::vector<std::string> const created = indicationsOf(mark, "QVK_InstCreation", "QVK_LdPoolExpansionJob");
    ASSERT_EQ(1u, created.size());
    EXPECT_TRUE(contains(created[0], "InstanceID=\\\"9001\\\"") || contains(created[0], "9001")) << created[0];
    EXPECT_TRUE(contains(created[0], "Pool Reconstruction Job")) << created[0];
    // A change committed as the event handler commits it: the previous and the current job.
    {
        auto* change = new vxk::dtype::LdPoolExpansionJobComponent(oidOf(9001), m_Ctrl);
        change->addAttribute(5, new fwk::dtype::IntegralValue(8));
        fwk::dvapi::TransactionId id = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
        fwk::dvapi::UpdateDeliveryIntf::endTransaction(id);
    }
    // The change leaves the stopped job without a completion time, which the next refresh gives
    // it: a change of its own, reported as one. The job monitor's first pass may come only now
    // on a loaded machine; here a pass comes in every run, twice, and the second finds nothing
    // to do. The monitor's thread may be committing the completion time meanwhile (its value is
    // seen before its listeners have run): an empty transaction starts only once that commit
    // has ended.
    fwk::job::BackgroundJobMonitor::refreshJobs();
    fwk::job::BackgroundJobMonitor::refreshJobs();
    {
        fwk::dvapi::TransactionId settled = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
        fwk::dvapi::UpdateDeliveryIntf::endTransaction(settled);
    }
    // The previous and the current instance of each modification of the job.
    struct Sides {
        std::string before, after;
    };
    std::vector<Sides> sides;
    for (std::string const& modification : indicationsOf(mark, "QVK_InstModification", "QVK_LdPoolExpansionJob")) {
        std::string::size_type const previous = modification.find("PreviousInstance");
        std::string::size_type const source = modification.find("SourceInstance");
        ASSERT_NE(std::string::npos, previous) << modification;
        ASSERT_NE(std::string::npos, source) << modification;
        sides.push_back({previous < source ? modification.substr(previous, source - previous) : modification.substr(previous),
                         source < previous ? modification.substr(source, previous - source) : modification.substr(source)});
    }
    // The committed change is reported once, whatever the monitor did.
    std::size_t ownChanges = 0;
    for (Sides const& each : sides) {
        if (!contains(each.before, "JobState = 4"))
            continue;
        ++ownChanges;
        EXPECT_TRUE(contains(each.after, "JobState = 8")) << each.after;
        EXPECT_TRUE(contains(each.after, "JobStatus = Terminated")) << each.after;
    }
    EXPECT_EQ(1u, ownChanges);
    // The completion time, given once: the stopped job's elapsed time is now known.
    ASSERT_EQ(2u, sides.size());
    Sides const& stamped = contains(sides[0].before, "JobState = 4") ? sides[1] : sides[0];
    EXPECT_TRUE(contains(stamped.before, "JobState = 8")) << stamped.before;
    EXPECT_EQ("<absent>", prop(stamped.before, "ElapsedTime")) << stamped.before;
    EXPECT_TRUE(contains(stamped.after, "JobState = 8")) << stamped.after;
    EXPECT_NE("<absent>", prop(stamped.after, "ElapsedTime")) << stamped.after;
    EXPECT_EQ(0, m_Host->deleteInstance(jobPath("QVK_LdPoolExpansionJob", "9001")).rc);
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstDeletion", "QVK_LdPoolExpansionJob").size());
    // The other kinds' providers are not told.
    EXPECT_TRUE(indicationsOf(mark, "QVK_InstCreation", "QVK_LdReconstructionJob").empty());
}

// Method results: present only once a call is recorded, read under each kind's keys, the call's
// parameters instance keeps only the first "=" as separator and secrets masked.
TEST_F(JobProvidersTest, MethodResultsShowTheRecordedCall) {
    auto* rebuild = store(new vxk::dtype::PdRebuildJobComponent(oidOf(9101), 9101, 1, m_Ctrl));
    int rc = 0;
    get("QVK_PdRebuildMethodResult", "9101", &rc);
    EXPECT_EQ(6, rc);  // nothing recorded yet
    rebuild->updateMethodParamInfo("rebuildstorageextent", params({"ElementName=vol=1", "SecurityKey=topsecret"}),
                                   params({"Job=ref"}), "4096");
    std::string const r = get("QVK_PdRebuildMethodResult", "9101");
    EXPECT_FALSE(contains(r, "topsecret")) << r;
    EXPECT_TRUE(contains(r, "CIM_InstMethodCall")) << r;
    EXPECT_TRUE(contains(r, "QVK_rebuildstorageextentMethodParameters")) << r;
    EXPECT_TRUE(contains(r, "vol=1")) << r;
    EXPECT_TRUE(contains(r, "4096")) << r;
    EXPECT_EQ(1u, enumerate("QVK_PdRebuildMethodResult").items.size());
    // A record that holds a secret in the clear (restored from an older file, say) is still shown
    // masked.
    rebuild->addAttribute(rebuild->traits().inParamKey, params({"Passphrase=clearsecret", "Level=5"}));
    std::string const masked = get("QVK_PdRebuildMethodResult", "9101");
    EXPECT_FALSE(contains(masked, "clearsecret")) << masked;
    EXPECT_TRUE(contains(masked, std::string("Passphrase = ") + StorageJobComponent::MASKED_VALUE)) << masked;
    get("QVK_CopybackMethodResult", "9101", &rc);
    EXPECT_EQ(6, rc);

    // Copyback: the method name lives on its own key, the remaining time does not hide it.
    auto* copyback = store(new vxk::dtype::CopybackJobComponent(oidOf(9102), 9102, 2, 3, m_Ctrl));
    setInts(copyback, {{12, 45}});
    EXPECT_TRUE(enumerate("QVK_CopybackMethodResult").items.empty());
    copyback->updateMethodParamInfo("copyback", nullptr, nullptr, "0");
    EXPECT_EQ(1u, enumerate("QVK_CopybackMethodResult").items.size());

    // Volume initialisation gives the calls as embedded instances too, as every kind does.
    auto* init = store(new vxk::dtype::LdInitializationJobComponent(oidOf(9103), 9103, 0, m_Ctrl));
    init->updateMethodParamInfo("createormodifyelementfromstoragepool", params({"Size=1024"}), nullptr, "4096");
    std::string const i = get("QVK_LdInitializationMethodResult", "9103");
    for (const char* call : {"PreCallIndication = instance of ", "PostCallIndication = instance of "})
        EXPECT_TRUE(contains(i, std::string(call) + "root/QVK:CIM_InstMethodCall")) << call << "\n" << i;
    EXPECT_TRUE(contains(i, "Size")) << i;

    // A malformed record fails a single request with invalid parameter.
    init->updateMethodParamInfo("createormodifyelementfromstoragepool", params({"nonsense"}), nullptr, "4096");
    get("QVK_LdInitializationMethodResult", "9103", &rc);
    EXPECT_EQ(4, rc);
}

// The volume initialisation's method result traces the texts of the two calls it shows (secrets
// masked in them as in the answer); the other kinds trace none.
TEST_F(JobProvidersTest, TheVolumeInitialisationTracesTheTextsOfItsCalls) {
    auto* init = store(new vxk::dtype::LdInitializationJobComponent(oidOf(9103), 9103, 0, m_Ctrl));
    init->updateMethodParamInfo("createormodifyelementfromstoragepool", params({"Size=1024", "SecurityKey=topsecret"}),
                                params({"Job=ref"}), "4096");
    auto* rebuild = store(new vxk::dtype::PdRebuildJobComponent(oidOf(9101), 9101, 1, m_Ctrl));
    rebuild->updateMethodParamInfo("rebuildstorageextent", params({"ElementName=vol"}), params({"Job=ref"}), "0");
    std::string const pre = "The value of preCallString = ";
    std::string const post = "\n and postCallString = ";
    struct Row {
        const char* className;
        const char* job;
        bool traces;
    } const rows[] = {{"QVK_LdInitializationMethodResult", "9103", true}, {"QVK_PdRebuildMethodResult", "9101", false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        std::size_t const before = envtest::readFile(envtest::logFile()).size();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
        get(row.className, row.job);
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        std::string const traced = envtest::readFile(envtest::logFile()).substr(before);
        EXPECT_FALSE(contains(traced, "topsecret"));
        std::string::size_type const at = traced.find(pre);
        if (!row.traces) {
            EXPECT_EQ(std::string::npos, at) << traced;
            continue;
        }
        ASSERT_NE(std::string::npos, at) << traced;
        std::string::size_type const between = traced.find(post, at);
        ASSERT_NE(std::string::npos, between) << traced.substr(at);
        std::string const asMade = traced.substr(at + pre.size(), between - at - pre.size());
        std::string const asEnded = traced.substr(between + post.size());
        EXPECT_EQ(0u, asMade.find("root/qvk:CIM_InstMethodCall.")) << asMade;
        for (const char* line : {"MethodName = createormodifyelementfromstoragepool", "Size = 1024", "PreCall = TRUE"})
            EXPECT_TRUE(contains(asMade, line)) << line << "\n" << asMade;
        EXPECT_TRUE(contains(asMade, std::string("SecurityKey = ") + StorageJobComponent::MASKED_VALUE)) << asMade;
        EXPECT_EQ(0u, asEnded.find("root/qvk:CIM_InstMethodCall.")) << asEnded;
        for (const char* line : {"ReturnValue = 4096", "Job = ref", "PreCall = FALSE"})
            EXPECT_TRUE(contains(asEnded, line)) << line << "\n" << asEnded;
    }
}

// An integrated-RAID controller whose clock cannot be read still shows its jobs.
TEST_F(JobProvidersTest, JobsOfAControllerWithoutClockAreStillShown) {
    std::vector<vxk::dtype::RombController*> const roms = objectsOf<vxk::dtype::RombController>();
    if (roms.empty())
        GTEST_SKIP() << "no integrated-RAID controller on the simulated card";
    store(new vxk::dtype::LdReconstructionJobComponent(oidOf(9201), 9201, 0, roms.front()));
    std::string const instance = get("QVK_LdReconstructionJob", "9201");
    EXPECT_EQ("Job 9201", prop(instance, "Name"));
    EXPECT_NE("<absent>", prop(instance, "ElapsedTime"));  // this controller's clock answers
}

} // namespace

namespace {

// The battery learn job of controller 0's battery: its instance, the learn mode switches, the
// learn delay, and the refusals.
TEST_F(JobProvidersTest, BatteryLearnJobShowsAndSteersTheLearnCycle) {
    std::vector<vxk::dtype::BBU*> batteries;
    for (auto* battery : objectsOf<vxk::dtype::BBU>())
        if (dynamic_cast<InternalController*>(battery->getTopLevelSystem())->getControllerId() == 0)
            batteries.push_back(battery);
    ASSERT_FALSE(batteries.empty());
    vxk::dtype::BBU* battery = batteries.front();
    std::string const id = sasOf(0) + "_BatteryLearn";
    std::string const instance = get("QVK_BatteryLearnJob", id);
    EXPECT_EQ("Battery Learn Job", prop(instance, "ElementName"));
    EXPECT_EQ("Job" + id, prop(instance, "Name"));
    EXPECT_EQ(sasOf(0), prop(instance, "SystemName"));
    EXPECT_EQ("00000000000000.000000:000", prop(instance, "TimeBeforeRemoval"));
    EXPECT_EQ("BatteryLearn Job Capabilities", prop(get("QVK_BatteryLearnConcreteJobCapabilities", id), "ElementName"));
    // The look-up takes any text after the first "_", but the job answers only to its own key.
    int rc = 0;
    get("QVK_BatteryLearnJob", sasOf(0) + "_anything", &rc);
    EXPECT_EQ(6, rc);

    auto invoke = [&](std::vector<std::string> args) {
        cimhost::Answer const a = m_Host->invokeMethod(jobPath("QVK_BatteryLearnJob", id), "RequestStateChange", args);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.empty() ? std::string() : a.items[0].substr(a.items[0].find("= ") + 2);
    };
    struct Row {
        std::vector<std::string> args;
        const char* answer;
    };
    Row const refusals[] = {
        {{}, "5"},
        {{"RequestedState:uint16=3"}, "5"},
        {{"RequestedState:uint16=5"}, "5"},
        {{"RequestedState:uint16=32771"}, "5"},
        // No leading digits: 0, no state.
        {{"RequestedState=abc"}, "5"},
        {{"RequestedState:uint16=2", "TimeoutPeriod:datetime=00000000000001.000000:000"}, "4099"},
        {{"RequestedState:uint16=7", "TimeoutPeriod:datetime=00000000000001.000000:000"}, "4099"},
    };
    for (Row const& row : refusals) {
        SCOPED_TRACE(row.args.empty() ? "no arguments" : row.args[0]);
        EXPECT_EQ(row.answer, invoke(row.args));
    }
    cimhost::Answer const getError = m_Host->invokeMethod(jobPath("QVK_BatteryLearnJob", id), "GETERROR", {});
    ASSERT_FALSE(getError.items.empty());
    EXPECT_EQ("return = 1", getError.items[0]);

    // Learn mode switches reach the controller and the repository at once. The state is the number
    // its text begins with, whatever the value's CIM type.
    struct Mode {
        const char* requested;
        const char* jobState;
        const char* jobStatus;
        long long stored;
    };
    Mode const modes[] = {{"RequestedState:uint16=32768", "32768", "LearnDisabled", 1},
                          {"RequestedState:real64=32769", "32769", "Warning", 2},
                          {"RequestedState:uint16=32770", "32770", "Scheduled", 0}};
    for (Mode const& mode : modes) {
        SCOPED_TRACE(mode.requested);
        ASSERT_EQ("0", invoke({mode.requested}));
        EXPECT_EQ(mode.stored, battery->getValueAttributeInt(3));
        std::string const shownNow = get("QVK_BatteryLearnJob", id);
        EXPECT_EQ(mode.jobState, prop(shownNow, "JobState"));
        EXPECT_EQ(mode.jobStatus, prop(shownNow, "JobStatus"));
        EXPECT_EQ(mode.stored == 0 ? "{1,2,17}" : "{2,17}", prop(shownNow, "OperationalStatus"));
    }

    // DelayStart: above one byte is an invalid parameter, not cut; 40 is stored.
    EXPECT_EQ(4, m_Host->modifyInstance(jobPath("QVK_BatteryLearnJob", id), {"DelayStart:uint16=300"}).rc);
    EXPECT_EQ(4, m_Host->modifyInstance(jobPath("QVK_BatteryLearnJob", id), {"DelayStart:uint16=256"}).rc);
    EXPECT_EQ(0, m_Host->modifyInstance(jobPath("QVK_BatteryLearnJob", id), {"DelayStart:uint16=40"}).rc);
    EXPECT_EQ(40, battery->getValueAttributeInt(2));
    EXPECT_EQ("40", prop(get("QVK_BatteryLearnJob", id), "DelayStart"));
    // Without DelayStart nothing changes and the client gets the general failure.
    EXPECT_EQ(1, m_Host->modifyInstance(jobPath("QVK_BatteryLearnJob", id), {"ElementName=x"}).rc);
    // Battery learn jobs are not deleted by clients.
    EXPECT_EQ(7, m_Host->deleteInstance(jobPath("QVK_BatteryLearnJob", id)).rc);

    // A running learn cycle is shown running, not completed, and refuses further changes. The state
    // is read by its leading digits, cut to 32 bits: "2abc" and 2^32 + 2 are Start, as 2 is.
    ASSERT_EQ("0", invoke({"RequestedState=2abc"}));
    battery->addAttribute(57, new fwk::dtype::IntegralValue(1));
    std::string const learning = get("QVK_BatteryLearnJob", id);
    ASSERT_EQ(1, battery->getValueAttributeInt(57));
    EXPECT_EQ("4", prop(learning, "JobState"));
    EXPECT_EQ("Running", prop(learning, "JobStatus"));
    EXPECT_EQ("{2}", prop(learning, "OperationalStatus"));
    EXPECT_EQ("{Running}", prop(learning, "StatusDescriptions"));
    EXPECT_EQ("6", invoke({"RequestedState:uint16=2"}));
    EXPECT_EQ("6", invoke({"RequestedState:uint64=4294967298"}));
    EXPECT_EQ("6", invoke({"RequestedState:uint16=32768"}));
}

} // namespace
