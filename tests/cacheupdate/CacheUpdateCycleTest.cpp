// The worker's start-up and cycles in this process, through the stand-in storage library, the
// PowerShell recorder and a status client on the loopback port. The stop signal is never
// cleared, so each suite runs in a process of its own (see CMakeLists).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "cacheupdate/EventDetailLog.h"
#include "cacheupdate/EventNames.h"
#include "cacheupdate/ProviderCache.h"
#include "cacheupdate/ServiceWorker.h"
#include "cacheupdate/TraceLog.h"
#include "cacheupdate/VexKitBinding.h"
#include "tests/cacheupdate/TanderTestSupport.h"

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

std::string const STARTED = "Update-StorageProviderCache Execution Started.\nWaiting........\n";
std::string const COMPLETED = "Update-StorageProviderCache Execution Successfully Completed.\n";
std::string const NO_EVENTS = "No Events in Queue. Listening for New Events...\n";

// A worker started as the service starts it, with a connected status client.
class WorkerFixture : public ::testing::Test {
protected:
    static void startWorker(int waitTimer)
    {
        prepareVantrel();
        writeFile("C:\\vantrel\\TanderConfigure.Config",
                  "DEBUG\nEVTLOG\nWAITTIMER=" + std::to_string(waitTimer) +
                      "\n@@LOOKUPEVENTS_START\nQV_EVT_LD_CREATED\nQV_EVT_PD_INSERTED\n@@LOOKUPEVENTS_END\n");
        writeFile("C:\\vantrel\\standin\\providers.txt", "limit 0\nVantrel Logic|" + PROVIDER + "\n");
        s_vexkit = new Vexkit();
        uint32_t const ids[] = {CTRL_A, CTRL_IR, CTRL_B};
        uint32_t const newest[] = {41, 7, 99};
        s_vexkit->setControllers(ids, newest, 3);
        s_worker = new ServiceWorker();
        s_startResult = s_worker->Execute();
        s_client = new StatusClient();
        s_connected = s_client->connectAndSync();
    }

    void SetUp() override
    {
        ASSERT_EQ(s_startResult, 0);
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

class CycleTest : public WorkerFixture {
protected:
    static void SetUpTestSuite() { startWorker(1); }
};

TEST_F(CycleTest, StartUpRegistersTheLastControllerOfTheLibraryAfterItsNewestEvent)
{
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
    char windir[MAX_PATH];
    GetEnvironmentVariableA("WINDIR", windir, MAX_PATH);
    std::string path = windir;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    path += "/system32/WindowsPowerShell/v1.0/powershell.exe";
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
    char windir[MAX_PATH];
    GetEnvironmentVariableA("WINDIR", windir, MAX_PATH);
    std::string const program = std::string(windir) + "\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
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

class StopInDelayTest : public WorkerFixture {
protected:
    static void SetUpTestSuite() { startWorker(600); }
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

    std::atomic<bool> stopReturned{false};
    DWORD childAtStop = 1;
    std::thread stop([&] {
        s_worker->SignalCleanUp();
        childAtStop = childProcessId;
        stopReturned = true;
    });
    Sleep(300);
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

}  // namespace
