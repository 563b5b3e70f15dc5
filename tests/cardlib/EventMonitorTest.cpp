// Driver event monitoring with a pipe standing in for the driver's descriptor: the signal child
// turns each SIGIO into one pipe byte and each byte into one call of the monitor's routine; a
// polling driver is watched directly; stopping never waits for children other than its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "cardlib/core/TestHooks.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/events/EventMonitor.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/transport/OsPort.h"
#include "env/AsyncSignals.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/env/Eventually.h"

namespace vk = __QVK_VELTOLIB__;

namespace {

// A guard against a hang only.
constexpr auto WAIT = envtest::HANG_GUARD;

std::mutex gMutex;
std::condition_variable gChanged;
int gCalls = 0;
int gDrainFd = -1;  // in poll mode the routine empties the "driver" so it is readable once

void countCall()
{
    if (gDrainFd >= 0) {
        char buffer[64];
        while (::read(gDrainFd, buffer, sizeof(buffer)) > 0) {
        }
    }
    std::lock_guard<std::mutex> lock(gMutex);
    ++gCalls;
    gChanged.notify_all();
}

bool waitCalls(int count)
{
    std::unique_lock<std::mutex> lock(gMutex);
    return gChanged.wait_for(lock, WAIT, [&] { return gCalls >= count; });
}

int calls()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gCalls;
}

// True while pid is a child of this process that has not been reaped.
bool childExists(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

class EventMonitorTest : public cardlibtest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        vk::InitCtrlGroups();
        ASSERT_EQ(0, ::pipe2(m_driver, O_CLOEXEC));
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gCalls = 0;
        }
        gDrainFd = -1;
        vk::setMonitorActionForTest(&countCall);
    }
    void TearDown() override
    {
        if (vk::monitorRunning()) {
            vk::CleanupAenHandler();
        }
        vk::setMonitorActionForTest(nullptr);
        vk::ghQuorDev = -1;
        vk::ctrlGroups[0].driverSupportPollForEvent = 0;
        ::close(m_driver[0]);
        ::close(m_driver[1]);
        gDrainFd = -1;
        LibraryTest::TearDown();
    }
    // The "driver" signals new events.
    void signalDriver()
    {
        char byte = 'e';
        ASSERT_EQ(1, ::write(m_driver[1], &byte, 1));
    }

    int m_driver[2] = {-1, -1};
};

// The child takes its signals with sigwait whatever mask it inherits: set up from a thread that
// takes the process's signals, and from one that blocks them as the library's own threads do.
TEST_F(EventMonitorTest, SignalChildTurnsEachSigioIntoOneCall)
{
    vk::ghQuorDev = m_driver[0];
    for (bool const blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "set up with the asynchronous signals blocked" : "set up with the process's mask");
        int const before = calls();
        {
            std::optional<env::AsyncSignalsBlocked> held;
            if (blocked) {
                held.emplace();
            }
            ASSERT_EQ(0u, vk::RegisterMonitorSignal());
        }
        pid_t child = vk::monitorChildPid();
        ASSERT_GT(child, 0);
        for (int i = 1; i <= 3; ++i) {
            signalDriver();
            ASSERT_TRUE(waitCalls(before + i)) << i;
        }
        EXPECT_EQ(before + 3, calls());
        vk::CleanupAenHandler();
        EXPECT_FALSE(vk::monitorRunning());
        EXPECT_FALSE(childExists(child));  // reaped by its id
    }
}

TEST_F(EventMonitorTest, StoppingLeavesOtherChildrenOfTheProcessAlone)
{
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    vk::ghQuorDev = m_driver[0];
    ASSERT_EQ(0u, vk::RegisterMonitorSignal());
    ASSERT_GT(vk::monitorChildPid(), 0);
    ::kill(other, SIGTERM);
    // Let the other child end before monitoring stops: a wait for "any child" would reap it.
    siginfo_t info{};
    ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT));
    vk::CleanupAenHandler();
    EXPECT_TRUE(childExists(other));
    int status = 0;
    EXPECT_EQ(other, ::waitpid(other, &status, 0));
}

TEST_F(EventMonitorTest, MonitoringCanBeSetUpAgainAfterStopping)
{
    vk::ghQuorDev = m_driver[0];
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(0u, vk::RegisterMonitorSignal());
        signalDriver();
        ASSERT_TRUE(waitCalls(round));
        vk::CleanupAenHandler();
    }
}

TEST_F(EventMonitorTest, PollingDriverIsWatchedWithoutChild)
{
    vk::ghQuorDev = m_driver[0];
    vk::ctrlGroups[0].driverSupportPollForEvent = 2;
    ::fcntl(m_driver[0], F_SETFL, O_NONBLOCK);
    gDrainFd = m_driver[0];
    ASSERT_EQ(0u, vk::RegisterMonitorSignal());
    EXPECT_EQ(0, vk::monitorChildPid());
    signalDriver();
    ASSERT_TRUE(waitCalls(1));
    signalDriver();
    ASSERT_TRUE(waitCalls(2));
    // Stopping while the monitor waits in poll returns once it has ended.
    vk::CleanupAenHandler();
    EXPECT_FALSE(vk::monitorRunning());
}

TEST_F(EventMonitorTest, ChildThatCannotArmTheDriverFailsSetUp)
{
    vk::ghQuorDev = 1000;  // a descriptor number that is not open: the child cannot own it
    EXPECT_EQ(vk::VK_ERR_AEN_SETUP_FAILED, vk::RegisterMonitorSignal());
    EXPECT_FALSE(vk::monitorRunning());
    // No child is left behind, not even unreaped.
    siginfo_t info{};
    EXPECT_EQ(-1, ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT));
}

TEST_F(EventMonitorTest, MonitorEndsWhenTheChildDies)
{
    vk::ghQuorDev = m_driver[0];
    ASSERT_EQ(0u, vk::RegisterMonitorSignal());
    pid_t child = vk::monitorChildPid();
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    // The monitor notices the closed pipe and leaves; stopping then only reaps.
    vk::CleanupAenHandler();
    EXPECT_FALSE(childExists(child));
    EXPECT_EQ(0, calls());
}

// Records the arming ioctl as the driver would receive it.
class ArmingPort : public vk::OsPortIntf {
public:
    int open(const char*, int) override { return 55; }
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        ++calls;
        lastFd = fd;
        lastRequest = request;
        std::memcpy(&last, argument, sizeof(last));
        return result;
    }
    int close(int) override { return 0; }
    int calls = 0;
    int lastFd = -1;
    unsigned long lastRequest = 0;
    qvsas_aen last{};
    int result = 0;
};

TEST_F(EventMonitorTest, ArmingGoesToDriversWithTheArmingCall)
{
    ArmingPort port;
    vk::setOsPortForTest(&port);
    ASSERT_EQ(0u, vk::addHardwareCtrlForTest(0, 5, false, 55));
    // The hardware RAID group (type 0) has no arming call.
    EXPECT_EQ(vk::VK_ERR_OS_CALL_FAILED, vk::WaitForNextEvent(0, 12, 0xFFFF));
    EXPECT_EQ(0, port.calls);
    vk::ctrlGroups[0].type = 1;
    EXPECT_EQ(0u, vk::WaitForNextEvent(0, 12, qvEvtClassLocale(-1, 0x22)));
    ASSERT_EQ(1, port.calls);
    EXPECT_EQ(55, port.lastFd);
    EXPECT_EQ(vk::QVSAS_IOC_GET_AEN, port.lastRequest);
    EXPECT_EQ(5, port.last.host_no);
    EXPECT_EQ(12u, port.last.seq_num);
    EXPECT_EQ(qvEvtClassLocale(-1, 0x22), port.last.class_locale_word);
    port.result = -1;
    EXPECT_EQ(vk::VK_ERR_OS_CALL_FAILED, vk::WaitForNextEvent(0, 13, 0xFFFF));
    EXPECT_EQ(vk::VK_ERR_OS_CALL_FAILED, vk::WaitForNextEvent(3, 13, 0xFFFF));  // no such controller
    vk::ctrlGroups[0].type = 0;
}

}  // namespace
