// The worker's start-up and cycles in this process, through the stand-in storage library, the
// PowerShell recorder and a status client on the loopback port. The stop signal is never
// cleared, so each suite runs in a process of its own (see CMakeLists).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "cacheupdate/EventDetailLog.h"
#include "cacheupdate/EventNames.h"
#include "cacheupdate/ProviderCache.h"
#include "cacheupdate/ServiceWorker.h"
#include "cacheupdate/TraceLog.h"
#include "cacheupdate/VexKitBinding.h"
#include "tests/win/cacheupdate/TanderTestSupport.h"

using namespace tandertest;

namespace {

constexpr uint32_t CTRL_A = 0x00000000;
constexpr uint32_t CTRL_IR = 0x01000005;  // another library's family: never chosen by default
constexpr uint32_t CTRL_B = 0x00000002;
constexpr uint32_t LD_CREATED = 138;
constexpr uint32_t PD_INSERTED = 91;
constexpr uint32_t LD_DELETED = 139;  // not configured

std::string const PROVIDER = "VANTREL SMI-S Provider";

std::string keyOf(char const* name)
{
    std::string key = std::string("    ") + name;
    key.resize(EVENT_KEY_LENGTH, ' ');
    return key;
}

std::string eventText(char const* name) { return "Event Received: " + keyOf(name) + "\n"; }

std::string delayText(int seconds)
{
    return "New Events Received Signalled.\nWaiting for User Set Time: " + std::to_string(seconds) +
           " Seconds, before launching PS command.\n";
}

size_t countOf(std::string const& text, std::string const& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

std::string const STARTED = "Update-StorageProviderCache Execution Started.\nWaiting........\n";
std::string const COMPLETED = "Update-StorageProviderCache Execution Successfully Completed.\n";
std::string const NO_EVENTS = "No Events in Queue. Listening for New Events...\n";

// A worker started as the service starts it, with a connected status client.
class WorkerFixture : public ::testing::Test {
protected:
    // Starts the worker as the service does. `beforeStart` may change the library's controllers,
    // the console or the files before the start-up runs.
    static void startWorker(int waitTimer, void (*beforeStart)() = nullptr)
    {
        prepareVantrel();
        CreateDirectoryA("C:\\vantrel\\cwd", nullptr);
        SetCurrentDirectoryA("C:\\vantrel\\cwd");
        writeFile("C:\\vantrel\\TanderConfigure.Config",
                  "DEBUG\nEVTLOG\nWAITTIMER=" + std::to_string(waitTimer) +
                      "\n@@LOOKUPEVENTS_START\nQV_EVT_LD_CREATED\nQV_EVT_PD_INSERTED\n@@LOOKUPEVENTS_END\n");
        writeFile("C:\\vantrel\\standin\\providers.txt", "limit 0\nVantrel Logic|" + PROVIDER + "\n");
        s_vexkit = new Vexkit();
        uint32_t const ids[] = {CTRL_A, CTRL_IR, CTRL_B};
        uint32_t const newest[] = {41, 7, 99};
        s_vexkit->setControllers(ids, newest, 3);
        if (beforeStart != nullptr)
            beforeStart();
        s_worker = new ServiceWorker();
        s_startResult = s_worker->Execute();
        s_client = new StatusClient();
        s_connected = s_client->connectAndSync();
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_connected);
        writeFile("C:\\vantrel\\recorder\\control.txt", "exit 0\n");
    }

    static int deliver(uint32_t ctrlId, uint32_t code)
    {
        static uint32_t seq = 100;
        _VK_EVENT_DETAIL_T event = eventRecord(ctrlId, code, seq++);
        return s_vexkit->deliver(&event);
    }

    static Vexkit* s_vexkit;
    static ServiceWorker* s_worker;  // lives until the process ends, as the service's does
    static StatusClient* s_client;
    static int s_startResult;
    static bool s_connected;
};

Vexkit* WorkerFixture::s_vexkit = nullptr;
ServiceWorker* WorkerFixture::s_worker = nullptr;
StatusClient* WorkerFixture::s_client = nullptr;
int WorkerFixture::s_startResult = -1;
bool WorkerFixture::s_connected = false;

// Holds the recorder inside its run until release().
class RecorderHold {
public:
    RecorderHold() : m_event(CreateEventW(nullptr, TRUE, FALSE, L"TanderRecorderRelease"))
    {
        writeFile("C:\\vantrel\\recorder\\control.txt", "hold\nexit 1\n");
    }
    ~RecorderHold()
    {
        release();
        CloseHandle(m_event);
    }
    void release() { SetEvent(m_event); }

private:
    HANDLE m_event;
};

char const* const LEFTOVER_GONE[] = {"vkEvtID0.txt", "vkEvtID63.txt", "vkirEvtID0.txt", "vkirEvtID63.txt"};
char const* const LEFTOVER_KEPT[] = {"vkEvtID64.txt", "vkirEvtID.txt", "other.txt"};

class CycleTest : public WorkerFixture {
protected:
    static void SetUpTestSuite()
    {
        startWorker(1, [] {
            for (char const* file : LEFTOVER_GONE)
                writeFile(file, "x");
            for (char const* file : LEFTOVER_KEPT)
                writeFile(file, "x");
        });
    }
};

TEST_F(CycleTest, StartUpRegistersTheLastControllerOfTheLibraryAfterItsNewestEvent)
{
    EXPECT_EQ(s_startResult, 0);
    for (char const* file : LEFTOVER_GONE)
        EXPECT_EQ(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << file;
    for (char const* file : LEFTOVER_KEPT)
        EXPECT_NE(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << file;
    _VK_REG_AEN_INPUT_T input;
    ASSERT_TRUE(s_vexkit->lastRegistration(&input));
    EXPECT_EQ(input.count, 1u);  // no console: one entry, the default controller
    EXPECT_EQ(input.regAenInfo[0].ctrlId, CTRL_B);
    EXPECT_EQ(input.regAenInfo[0].evtSeqNum, 100u);
    EXPECT_EQ(input.regAenInfo[0].classLocale, 0xFE00FFFFu);
    EXPECT_EQ(ControllerList().count, 3);
    ASSERT_TRUE(eventWorker);
    EXPECT_EQ(eventWorker->ResolvedEvents().size(), 2u);
    EXPECT_EQ(vantrelProviderName, PROVIDER);
}

TEST_F(CycleTest, ThreeEventsWithinTheDelayLeadToOneRefresh)
{
    EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);
    EXPECT_EQ(deliver(CTRL_B, LD_DELETED), 0);  // not configured: nothing sent, nothing queued
    EXPECT_EQ(deliver(CTRL_B, PD_INSERTED), 0);
    EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_PD_INSERTED"));
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));

    EXPECT_EQ(s_worker->StartProcess(), 0);
    EXPECT_EQ(s_client->next(), delayText(1));
    EXPECT_EQ(s_client->next(), STARTED);
    EXPECT_EQ(s_client->next(), COMPLETED);

    std::vector<RecordedRun> runs = recordedRuns();
    ASSERT_EQ(runs.size(), 1u);
    std::string const path = powerShellProgram(true);
    EXPECT_EQ(runs[0].commandLine, path + " Update-StorageProviderCache -Name '" + PROVIDER + "' -DiscoveryLevel Level3");
    std::vector<std::string> args = {path, "Update-StorageProviderCache", "-Name", "'VANTREL", "SMI-S", "Provider'",
                                     "-DiscoveryLevel", "Level3"};
    EXPECT_EQ(runs[0].args, args);
    EXPECT_TRUE(runs[0].ended);

    std::string trace = readText(TRACE_LOG_PATH);
    EXPECT_TRUE(contains(trace, "evtListforAction size: 3 \n"));
    std::string details = readText(EVENT_DETAIL_LOG_PATH);
    EXPECT_TRUE(contains(details, "Controller ID : 2\nLibrary Type : VexKit\n"));
    EXPECT_TRUE(contains(details, "Event code : 139\n"));  // every delivered event is written
}

TEST_F(CycleTest, EventDuringARefreshLeadsToExactlyOneMoreCycle)
{
    size_t const runsBefore = recordedRuns().size();
    {
        RecorderHold hold;
        EXPECT_EQ(deliver(CTRL_B, PD_INSERTED), 0);
        EXPECT_EQ(s_client->next(), eventText("QV_EVT_PD_INSERTED"));
        std::atomic<int> result{-1};
        std::thread cycle([&] { result = s_worker->StartProcess(); });
        EXPECT_EQ(s_client->next(), delayText(1));
        EXPECT_EQ(s_client->next(), STARTED);
        EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);  // while PowerShell runs
        EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));
        hold.release();
        cycle.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(s_client->next(), COMPLETED);  // whatever PowerShell's exit code
    }
    writeFile("C:\\vantrel\\recorder\\control.txt", "exit 0\n");
    EXPECT_EQ(s_worker->StartProcess(), 0);
    EXPECT_EQ(s_client->next(), delayText(1));  // no "No Events in Queue" text: one was queued
    EXPECT_EQ(s_client->next(), STARTED);
    EXPECT_EQ(s_client->next(), COMPLETED);
    std::vector<RecordedRun> runs = recordedRuns();
    ASSERT_EQ(runs.size(), runsBefore + 2);
    EXPECT_EQ(runs[runsBefore].exitCode, 1);
    std::string trace = readText(TRACE_LOG_PATH);
    EXPECT_TRUE(contains(trace, "exitCodenew: 1 \n"));
    EXPECT_TRUE(contains(trace, "evtListforAction size: 1 \n"));
}

TEST_F(CycleTest, MissingPowerShellIsReportedAndTheCyclesGoOn)
{
    std::string const program = powerShellProgram(false);
    std::string const aside = program + ".aside";
    ASSERT_TRUE(MoveFileExA(program.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));
    EXPECT_EQ(s_worker->StartProcess(), 0);
    MoveFileExA(aside.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING);
    EXPECT_EQ(s_client->next(), delayText(1));
    EXPECT_EQ(s_client->next(), "Update-StorageProviderCache Execution Failed to Start, Error: 2\n");
}

TEST_F(CycleTest, ANewClientReplacesTheOldOneWhichIsClosed)
{
    StatusClient second;
    ASSERT_TRUE(second.connectAndSync());
    EXPECT_TRUE(s_client->closedByPeer());
    EXPECT_EQ(deliver(CTRL_B, PD_INSERTED), 0);
    EXPECT_EQ(second.next(), eventText("QV_EVT_PD_INSERTED"));
    {
        CsGuard guard(actionLock);
        evtListforAction.clear();  // this test's event is not for a refresh
        ResetEvent(gDoneEvent);
    }
}

TEST_F(CycleTest, CleanUpCancelsTheRegistrationBeforeItDropsTheWorkerAndUnloads)
{
    s_worker->CleanUp();
    EXPECT_EQ(s_vexkit->commandCount(0, 2), 1u);
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 1u);
    EXPECT_FALSE(eventWorker);
    _VK_EVENT_DETAIL_T event = eventRecord(CTRL_B, LD_CREATED, 1);
    EXPECT_EQ(s_vexkit->deliver(&event), -1);  // the library holds no registration any more
    EXPECT_EQ(s_worker->StartProcess(), 1);    // stop signal set
}

TEST_F(CycleTest, AnEventWithAFailedDeliveryStatusIsTracedAndDropped)
{
    _VK_EVENT_DETAIL_T failed = eventRecord(CTRL_B, LD_CREATED, 7001);
    failed.status = 0x8009;  // the library could not read the controller's events
    EXPECT_EQ(s_vexkit->deliver(&failed), 0x8009);
    EXPECT_EQ(deliver(CTRL_B, PD_INSERTED), 0);
    // The failed one sent no status text and queued nothing.
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_PD_INSERTED"));
    {
        CsGuard guard(actionLock);
        EXPECT_EQ(evtListforAction, std::vector<int32_t>{static_cast<int32_t>(PD_INSERTED)});
        evtListforAction.clear();
        ResetEvent(gDoneEvent);
    }
    EXPECT_TRUE(contains(readText(TRACE_LOG_PATH), " : AENCallBack: status 8009\n"));
    std::string const details = readText(EVENT_DETAIL_LOG_PATH);
    EXPECT_FALSE(contains(details, "Event Sequence Number : 7001\n")) << details;
    EXPECT_TRUE(contains(details, "Event code : 91\n"));
}

class StopInDelayTest : public WorkerFixture {
protected:
    // The event detail log cannot be written (a folder has its name): events still count.
    static void SetUpTestSuite()
    {
        startWorker(600, [] { CreateDirectoryA(EVENT_DETAIL_LOG_PATH, nullptr); });
    }
};

TEST_F(StopInDelayTest, StopRequestEndsTheDelayWithoutARefresh)
{
    EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));
    std::atomic<int> result{-1};
    std::thread cycle([&] { result = s_worker->StartProcess(); });
    EXPECT_EQ(s_client->next(), delayText(600));
    // A 600 s delay: the cycle ends here only because the stop request fires the timer (a lost
    // request would hold the test until ctest's time-out).
    s_worker->SignalCleanUp();
    cycle.join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(recordedRuns().empty());
}

class ConsoleChoiceTest : public WorkerFixture {
protected:
    // Answers on standard input: entry count 0 (asked again), then 70; positions 1 (another
    // library's controller, still asked for its newest event), 2, 99 and -3; then the input ends.
    static void SetUpTestSuite()
    {
        startWorker(1, [] {
            writeFile("C:\\vantrel\\answers.txt", "0\n70 rest of line\n1\n2\n99\n-3\n");
            std::freopen("C:\\vantrel\\answers.txt", "r", stdin);
        });
    }
};

TEST_F(ConsoleChoiceTest, AnswersBeyondTheLimitsAreClampedAndOtherFamiliesStandAs255)
{
    EXPECT_EQ(s_startResult, 0);  // a refused registration is only traced
    _VK_REG_AEN_INPUT_T input;
    ASSERT_TRUE(s_vexkit->lastRegistration(&input));
    EXPECT_EQ(input.count, 64u);
    struct Row {
        uint32_t entry;
        uint32_t ctrlId;
        uint32_t firstSeq;
    } const rows[] = {{0, 255, 8}, {1, CTRL_B, 100}, {2, CTRL_B, 100}, {3, CTRL_A, 42}, {4, CTRL_B, 100}, {63, CTRL_B, 100}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(input.regAenInfo[row.entry].ctrlId, row.ctrlId);
        EXPECT_EQ(input.regAenInfo[row.entry].evtSeqNum, row.firstSeq);
    }
    std::string trace = readText(TRACE_LOG_PATH);
    size_t failed = trace.find("RegisterAENCall Failed: 32778");  // each trace call stamps anew
    ASSERT_NE(failed, std::string::npos);
    EXPECT_TRUE(contains(trace.substr(failed), " : Invalid controller\n"));
    _VK_EVENT_DETAIL_T event = eventRecord(CTRL_B, LD_CREATED, 1);
    EXPECT_EQ(s_vexkit->deliver(&event), -1);  // no registration: no event ever comes
}

class NoControllerTest : public WorkerFixture {
protected:
    static void SetUpTestSuite()
    {
        startWorker(1, [] {
            s_vexkit->setControllers(nullptr, nullptr, 0);
            writeFile("vkEvtID0.txt", "x");
        });
    }
};

TEST_F(NoControllerTest, StartFailsAndTheLibraryIsExitedAtOnce)
{
    EXPECT_NE(s_startResult, 0);
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 1u);
    EXPECT_EQ(s_vexkit->commandCount(0, 1), 0u);
    EXPECT_NE(GetFileAttributesA("vkEvtID0.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(eventWorker);
    s_worker->CleanUp();  // as the worker routine does after a failed start
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 1u);  // unloaded already: not exited twice
    EXPECT_TRUE(s_client->closedByPeer());
}

class StopInRefreshTest : public WorkerFixture {
protected:
    static void SetUpTestSuite() { startWorker(0); }
};

TEST_F(StopInRefreshTest, StopRequestWaitsForTheRunningRefresh)
{
    RecorderHold hold;
    EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));
    std::atomic<int> result{-1};
    std::thread cycle([&] { result = s_worker->StartProcess(); });
    EXPECT_EQ(s_client->next(), delayText(0));
    EXPECT_EQ(s_client->next(), STARTED);

    std::string const entry = " : ServiceWorker::SignalCleanUp.\n";
    auto const stopsBegun = [&entry] {
        std::string const trace = readText(TRACE_LOG_PATH);
        size_t count = 0;
        for (size_t at = trace.find(entry); at != std::string::npos; at = trace.find(entry, at + 1))
            ++count;
        return count;
    };
    size_t const begunBefore = stopsBegun();
    std::atomic<bool> stopReturned{false};
    DWORD childAtStop = 1;
    std::thread stop([&] {
        s_worker->SignalCleanUp();
        childAtStop = childProcessId;
        stopReturned = true;
    });
    // The stop request has begun (it is traced before it waits for the refresh); a guard only.
    for (int i = 0; i < 1200 && stopsBegun() == begunBefore; ++i)
        Sleep(50);
    EXPECT_GT(stopsBegun(), begunBefore);
    EXPECT_FALSE(stopReturned);  // PowerShell still runs, so the stop request still waits
    hold.release();
    stop.join();
    cycle.join();
    EXPECT_EQ(childAtStop, 0u);  // the refresh was over when the stop request went through
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s_client->next(), COMPLETED);
    std::vector<RecordedRun> runs = recordedRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].ended);
    EXPECT_EQ(s_worker->StartProcess(), 1);
}

// A stop signalled before the start-up, as a stop during the service's first step is: the start-up
// ends after the lookup without loading the library, and the first cycle returns at once although
// gDoneEvent, which the event registration makes, does not exist.
TEST(StopBeforeStartUpTest, TheStartUpEndsAfterTheLookupAndNoCycleWaits)
{
    prepareVantrel();
    writeFile("C:\\vantrel\\standin\\providers.txt", "limit 0\nVantrel Logic|" + PROVIDER + "\n");
    Vexkit vexkit;
    ServiceWorker* worker = new ServiceWorker();  // lives until the process ends, as the service's does
    worker->SignalCleanUp();
    EXPECT_NE(worker->Execute(), 0);
    EXPECT_EQ(vexkit.commandCount(0, 0), 0u);  // the library was never initialised
    EXPECT_FALSE(eventWorker);
    EXPECT_EQ(gDoneEvent, nullptr);
    EXPECT_EQ(worker->StartProcess(), 1);
}

class RefusedInitLibTest : public WorkerFixture {
protected:
    static void SetUpTestSuite()
    {
        startWorker(1, [] { s_vexkit->failCommand(0, 0, 0x8001, 1); });
    }
};

TEST_F(RefusedInitLibTest, TheStartFailsWithTheStatusAndTheCleanUpExitsTheLibrary)
{
    EXPECT_EQ(s_startResult, 0x8001);
    EXPECT_EQ(s_vexkit->commandCount(0, 0), 1u);
    EXPECT_EQ(s_vexkit->commandCount(0, 1), 0u);  // nothing registered
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 0u);  // still loaded until the clean-up
    EXPECT_FALSE(eventWorker);
    s_worker->CleanUp();  // as the worker routine does after a failed start
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 1u);
    EXPECT_EQ(s_vexkit->commandCount(0, 2), 0u);
    EXPECT_TRUE(s_client->closedByPeer());
}

class RefusedSequenceQueryTest : public WorkerFixture {
protected:
    static void SetUpTestSuite()
    {
        startWorker(1, [] { s_vexkit->failCommand(7, 0, 0x8005, -1); });
    }
};

TEST_F(RefusedSequenceQueryTest, TheRegistrationStartsAtTheFirstEventAndEventsStillCount)
{
    EXPECT_EQ(s_startResult, 0);
    _VK_REG_AEN_INPUT_T input;
    ASSERT_TRUE(s_vexkit->lastRegistration(&input));
    EXPECT_EQ(input.count, 1u);
    EXPECT_EQ(input.regAenInfo[0].ctrlId, CTRL_B);
    EXPECT_EQ(input.regAenInfo[0].evtSeqNum, 1u);  // the zeroed record's 0, plus 1
    EXPECT_TRUE(contains(readText(TRACE_LOG_PATH),
                         " : GetEventSequenceInfo : ProcessLibCommandCall failed ; rval = 0x8005\n"));
    EXPECT_EQ(deliver(CTRL_B, LD_CREATED), 0);
    EXPECT_EQ(s_client->next(), eventText("QV_EVT_LD_CREATED"));
}

std::vector<uint32_t> g_unregisterPauses;
void recordUnregisterPause(uint32_t milliseconds) { g_unregisterPauses.push_back(milliseconds); }

class UnregistrationTest : public WorkerFixture {
protected:
    static void SetUpTestSuite() { startWorker(1); }
    void SetUp() override
    {
        WorkerFixture::SetUp();
        g_unregisterPauses.clear();
        SetUnregisterPause(&recordUnregisterPause);
    }
    void TearDown() override { SetUnregisterPause(nullptr); }
};

// Refused for good: a hundred tries, each followed by its 5 s pause; the worker the library's event
// thread may still call stays, and the library is exited and freed anyway.
TEST_F(UnregistrationTest, ARefusalForGoodEndsAfterAHundredTriesAndTheLibraryIsExitedAnyway)
{
    s_vexkit->failCommand(0, 2, 0x8009, -1);
    s_worker->CleanUp();
    EXPECT_EQ(s_vexkit->commandCount(0, 2), 100u);
    EXPECT_EQ(g_unregisterPauses, std::vector<uint32_t>(100, 5000u));
    EXPECT_TRUE(eventWorker);
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 1u);
    std::string const trace = readText(TRACE_LOG_PATH);
    EXPECT_EQ(countOf(trace, " : UnRegisterAEN failed; reason: 0x8009\n"), 100u);
    EXPECT_FALSE(contains(trace, "UnregisterAEN successful"));
}

TEST_F(UnregistrationTest, ARefusalThatEndsLetsTheFourthTryCancelTheRegistration)
{
    s_vexkit->failCommand(0, 2, 0x8009, 3);
    s_worker->CleanUp();
    EXPECT_EQ(s_vexkit->commandCount(0, 2), 4u);
    EXPECT_EQ(g_unregisterPauses, std::vector<uint32_t>(3, 5000u));
    EXPECT_FALSE(eventWorker);
    EXPECT_EQ(s_vexkit->commandCount(0, 9), 1u);
    EXPECT_TRUE(contains(readText(TRACE_LOG_PATH), " : UnregisterAEN successful\n"));
}

}  // namespace
