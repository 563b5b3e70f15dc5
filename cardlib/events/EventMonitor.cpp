// Driver event monitoring, the signal child and the library's worker threads.
#include "cardlib/events/EventMonitor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/base/LibraryUse.h"
#include "cardlib/base/SimBinding.h"
#include "cardlib/events/AenRegistration.h"
#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/transport/OsPort.h"
#include "env/AsyncSignals.h"
#include "env/NoDestroy.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr short POLL_BAD = POLLERR | POLLHUP | POLLNVAL;
constexpr int READY_ZERO_READS = 5;
constexpr int READY_WRONG_BYTES = 50;
constexpr int READY_RETRY_MS = 100;
constexpr int MONITOR_ZERO_READS = 6;

// The monitor record. Written by set-up before the thread starts and by stopping after it ended;
// pid is also read by the monitor thread when it leaves.
struct MonitorRecord {
    int pipe[2] = {-1, -1};
    struct pollfd fds[2] = {{-1, 0, 0}, {-1, 0, 0}};
    std::atomic<pid_t> pid{0};
    std::thread threadId;
    int wakeFd = -1;  // eventfd: stopping writes it, the monitor wakes and leaves
};

MonitorRecord* gpThreadArgs = nullptr;  // set up and torn down under the registry's command lock
std::atomic<uint32_t> gQuitAEN{0};
std::atomic<void (*)()> gMonitorAction{nullptr};

std::mutex gScanMutex;  // guards gScanThreads
env::NoDestroy<std::condition_variable> gScanDone;  // never destroyed: a scan may end while the process does
int gScanThreads = 0;

bool polls(int group) { return ctrlGroups[group].driverSupportPollForEvent == 2; }

// Every thread of the library starts here, with the process's asynchronous signals blocked: an
// application's handler never runs on a thread of ours (the new thread inherits the mask; the
// calling thread, the application's, gets its own back).
template <typename... Args>
std::thread startThread(Args&&... args)
{
    const env::AsyncSignalsBlocked blocked;
    return std::thread(std::forward<Args>(args)...);
}

// ---- the child: async-signal-safe calls only from fork to _exit ----

bool childWriteByte(int fd, uint8_t byte)
{
    for (;;) {
        ssize_t written = ::write(fd, &byte, 1);
        if (written == 1) {
            return true;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

bool childSetAsync(int fd)
{
    if (::fcntl(fd, F_SETOWN, ::getpid()) < 0) {
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_ASYNC) >= 0;
}

[[noreturn]] void childMain(int readEnd, int writeEnd, int hwFd, bool hwAsync, int swFd, bool swAsync)
{
    ::close(readEnd);
    ::setsid();
    // Both signals stay blocked and are taken with sigwait: no handler runs in the child, and a
    // signal that arrives while a byte is being written waits for the next sigwait.
    sigset_t waited;
    ::sigemptyset(&waited);
    ::sigaddset(&waited, SIGIO);
    ::sigaddset(&waited, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &waited, nullptr);
    if ((hwAsync && !childSetAsync(hwFd)) || (swAsync && !childSetAsync(swFd))) {
        ::_exit(0);
    }
    if (!childWriteByte(writeEnd, VK_ASYNC_SET)) {
        ::_exit(0);
    }
    for (;;) {
        int signal = 0;
        int rc = ::sigwait(&waited, &signal);
        if (rc == EINTR) {
            continue;
        }
        if (rc != 0 || signal == SIGTERM) {
            ::_exit(0);
        }
        if (!childWriteByte(writeEnd, VK_ASYNC_EVENT)) {
            ::_exit(0);
        }
    }
}

// Forks the child. In the application: the child's id, or -1 when fork fails.
pid_t child(int* pipeFds)
{
    // Everything the child needs is decided before fork: it must not touch library state.
    int hwFd = ghQuorDev;
    bool hwAsync = hwFd >= 0 && !polls(0);
    int swFd = ghQuorDevSwr;
    bool swAsync = swFd >= 0 && !polls(1);
    pid_t pid = ::fork();
    if (pid == 0) {
        childMain(pipeFds[0], pipeFds[1], hwFd, hwAsync, swFd, swAsync);
    }
    return pid;
}

// Ends and reaps the library's own child; nothing else of the process is waited for.
void endChild(MonitorRecord* record)
{
    pid_t pid = record->pid.load();
    if (pid == 0) {
        return;
    }
    if (::kill(pid, SIGTERM) != 0) {
        DebugLog("CleanupAenHandler: kill of child %d failed, errno %d", pid, errno);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    record->pid.store(0);
}

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void freeRecord(MonitorRecord* record)
{
    closeFd(record->pipe[0]);
    closeFd(record->pipe[1]);
    closeFd(record->wakeFd);
    delete record;
}

void runAction()
{
    void (*action)() = gMonitorAction.load();
    if (action != nullptr) {
        action();
    } else {
        RetrieveNewAens();
    }
}

void monitor(MonitorRecord* record)
{
    if (record == nullptr) {
        return;
    }
    try {
        bool both = ghQuorDevSwr >= 0 && ghQuorDev >= 0 && (polls(1) || polls(0));
        nfds_t driverEntries = both ? 2 : 1;
        while (gQuitAEN.load() == 0) {
            struct pollfd set[3];
            for (nfds_t i = 0; i < driverEntries; ++i) {
                set[i] = record->fds[i];
                set[i].revents = 0;
            }
            set[driverEntries] = {record->wakeFd, POLLIN, 0};
            int rc = ::poll(set, driverEntries + 1, -1);
            for (nfds_t i = 0; i < driverEntries; ++i) {
                record->fds[i].revents = set[i].revents;
            }
            if (rc < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if ((set[0].revents & POLL_BAD) != 0) {
                    DebugLog("monitor: poll error, halting thread...");
                    break;
                }
                continue;
            }
            if (rc == 0) {
                continue;
            }
            if (set[driverEntries].revents != 0) {
                break;  // stopping
            }
            int ready = 0;
            for (nfds_t i = 0; i < driverEntries; ++i) {
                if (set[i].fd >= 0 && set[i].revents != 0) {
                    ++ready;
                }
            }
            if (ready == 0) {
                continue;
            }
            if (CheckForEventAction(ready) == 0 && record->pipe[0] >= 0) {
                bool leave = false;
                int zeroReads = 0;
                for (;;) {
                    uint8_t byte = 0;
                    ssize_t got = ::read(record->pipe[0], &byte, 1);
                    if (got == 1) {
                        break;
                    }
                    if (got < 0 && errno == EINTR) {
                        continue;
                    }
                    if (got == 0 && ++zeroReads <= MONITOR_ZERO_READS) {
                        continue;
                    }
                    leave = true;  // the child is gone or the pipe failed
                    break;
                }
                if (leave) {
                    DebugLog("monitor: signal pipe closed, halting thread...");
                    break;
                }
            }
            if (gQuitAEN.load() != 0) {
                break;
            }
            runAction();
        }
    } catch (const std::exception& e) {
        DebugLog("monitor: exception %s, halting thread...", e.what());
    } catch (...) {
        DebugLog("monitor: unknown exception, halting thread...");
    }
    // The child has nothing to report to any more; stopping reaps it by its id.
    pid_t pid = record->pid.load();
    if (pid != 0) {
        ::kill(pid, SIGTERM);
    }
}

// The registration's delivery thread: one pass per request until the registration stops it.
void eventThreadProc(CAenProcessor* registration)
{
    try {
        while (registration->waitForPass()) {
            try {
                const LibraryUse use;
                if (!use.admitted()) {
                    // The library was torn down; its clean-up left this busy registration in place.
                    registration->m_threadActive.store(0);
                    continue;
                }
                registration->GetEventsCallback();
            } catch (...) {
                registration->m_threadActive.store(0);
                DebugLog("EventThreadProc: exception in the delivery thread");
            }
        }
    } catch (...) {
        registration->m_threadActive.store(0);
        DebugLog("EventThreadProc: the delivery thread cannot wait for its passes, halting thread...");
    }
}

}  // namespace

pid_t monitorChildPid() { return gpThreadArgs != nullptr ? gpThreadArgs->pid.load() : 0; }

bool monitorRunning() { return gpThreadArgs != nullptr; }

void setMonitorActionForTest(void (*action)()) { gMonitorAction.store(action); }

uint32_t SetupAenHandler()
{
    if (SystemSimulationMode()) {
        if (SimSetupAENHandler != nullptr) {
            SimSetupAENHandler(&RetrieveNewAens);
        }
        return 0;
    }
    return RegisterMonitorSignal();
}

uint32_t RegisterMonitorSignal()
{
    gQuitAEN.store(0);
    auto* record = new (std::nothrow) MonitorRecord();
    if (record == nullptr) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    gpThreadArgs = record;
    auto fail = [&]() {
        endChild(record);
        freeRecord(record);
        gpThreadArgs = nullptr;
        return VK_ERR_AEN_SETUP_FAILED;
    };
    int slot = 0;
    if (ghQuorDevSwr >= 0 && polls(1)) {
        record->fds[slot++] = {ghQuorDevSwr, POLLIN, 0};
    }
    if (ghQuorDev >= 0 && polls(0)) {
        record->fds[slot++] = {ghQuorDevKrc9 >= 0 ? ghQuorDevKrc9 : ghQuorDev, POLLIN, 0};
    }
    if ((ghQuorDevSwr >= 0 && !polls(1)) || (ghQuorDev >= 0 && !polls(0))) {
        if (slot >= 2 || InitiateChildEventProcess(slot) != 0) {
            return fail();
        }
    }
    record->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (record->wakeFd < 0) {
        return fail();
    }
    try {
        record->threadId = startThread(monitor, record);
    } catch (...) {
        DebugLog("RegisterMonitorSignal: monitor thread could not be started");
        return fail();
    }
    return 0;
}

uint32_t InitiateChildEventProcess(int slot)
{
    MonitorRecord* record = gpThreadArgs;
    if (record == nullptr || slot < 0 || slot > 1) {
        return VK_ERR_OS_DEVICE_OP_FAILED;
    }
    if (::pipe2(record->pipe, O_CLOEXEC) != 0) {
        return VK_ERR_OS_DEVICE_OP_FAILED;
    }
    record->fds[slot] = {record->pipe[0], POLLIN, 0};
    pid_t pid = child(record->pipe);
    if (pid < 0) {
        closeFd(record->pipe[0]);
        closeFd(record->pipe[1]);
        record->fds[slot].fd = -1;
        return VK_ERR_OS_DEVICE_OP_FAILED;
    }
    record->pid.store(pid);
    // Only the child writes: with the application's write end closed, a child that dies before
    // its ready byte gives end-of-file instead of a read that blocks for ever.
    if (::close(record->pipe[1]) != 0) {
        record->pipe[1] = -1;
        return VK_ERR_OS_DEVICE_OP_FAILED;
    }
    record->pipe[1] = -1;
    uint8_t byte = 0;
    int zeroReads = 0;
    int wrongBytes = 0;
    for (;;) {
        ssize_t got = ::read(record->pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            if (++zeroReads > READY_ZERO_READS) {
                break;
            }
            continue;
        }
        if (got < 0) {
            break;
        }
        if (byte == VK_ASYNC_SET) {
            break;
        }
        if (++wrongBytes > READY_WRONG_BYTES) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(READY_RETRY_MS));
    }
    if (byte != VK_ASYNC_SET) {
        DebugLog("InitiateChildEventProcess: Did not get indication from child process that FASYNC was set on driver "
                 "fd. Exiting...");
        return VK_ERR_OS_DEVICE_OP_FAILED;
    }
    return 0;
}

int CheckForEventAction(int n)
{
    MonitorRecord* record = gpThreadArgs;
    if (record == nullptr) {
        return 0;
    }
    auto readable = [&](int i) {
        short events = record->fds[i].revents;
        return (events & POLLIN) != 0 && (events & POLLHUP) == 0;
    };
    bool p0 = polls(0);
    bool p1 = polls(1);
    bool p2 = polls(2);
    bool dev = ghQuorDev >= 0;
    bool swr = ghQuorDevSwr >= 0;
    bool krc9 = ghQuorDevKrc9 >= 0;
    if (n >= 2) {
        return p0 && p1 && p2 ? 1 : 0;
    }
    if (readable(0)) {
        if (!dev) {
            return (!krc9 ? p1 : (p0 || p2)) ? 1 : 0;
        }
        if (!swr) {
            return p0 || p2 ? 1 : 0;
        }
        return p0 || p1 || p2 ? 1 : 0;
    }
    if (readable(1)) {
        return p0 && p1 && p2 ? 1 : 0;
    }
    return 0;
}

void CleanupAenHandler()
{
    if (SystemSimulationMode()) {
        // The simulator calls the routine from a thread of its own; detaching waits for a
        // running call, so no call reaches the registry once it is torn down.
        if (SimSetupAENHandler != nullptr) {
            SimSetupAENHandler(nullptr);
        }
        return;
    }
    gQuitAEN.store(1);
    MonitorRecord* record = gpThreadArgs;
    if (record == nullptr) {
        return;
    }
    // Wake and join the monitor first: it may still signal the child on its way out, which is
    // only safe while the child has not been reaped.
    if (record->wakeFd >= 0) {
        uint64_t one = 1;
        if (::write(record->wakeFd, &one, sizeof(one)) != static_cast<ssize_t>(sizeof(one))) {
            DebugLog("CleanupAenHandler: waking the monitor failed, errno %d", errno);
        }
    }
    if (record->threadId.joinable()) {
        try {
            record->threadId.join();
        } catch (const std::exception& e) {
            DebugLog("CleanupAenHandler: pthread_join failed, thread may have already exited, errno = %s", e.what());
        }
    }
    endChild(record);
    freeRecord(record);
    gpThreadArgs = nullptr;
    gQuitAEN.store(0);
}

uint32_t WaitForNextEvent(uint32_t ctrlId, uint32_t seqNum, uint32_t classLocale)
{
    if (SystemSimulationMode()) {
        return 0;
    }
    CVKCtrl* ctrl = gVKSystem.GetCtrl(ctrlId);
    if (ctrl == nullptr || ctrl->group == nullptr || ctrl->group->type != 1 || ctrl->group->handle == nullptr) {
        return VK_ERR_OS_CALL_FAILED;
    }
    qvsas_aen aen{};
    aen.host_no = static_cast<uint16_t>(ctrl->hostNo);
    aen.seq_num = seqNum;
    aen.class_locale_word = classLocale;
    return osPort().ioctl(*ctrl->group->handle, QVSAS_IOC_GET_AEN, &aen) == 0 ? 0 : VK_ERR_OS_CALL_FAILED;
}

uint32_t VKCreateEventThread(CAenProcessor* registration)
{
    if (!registration->m_thread.joinable()) {
        try {
            registration->m_thread = startThread(eventThreadProc, registration);
        } catch (...) {
            return VK_ERR_THREAD_CREATE_FAILED;
        }
    }
    registration->wakeForPass();
    return 0;
}

uint32_t ScanThreadProc(VK_SCAN_THREAD_ARGS_T args)
{
    if ((SystemOsFlags() & VK_OS_FLAG_SYSFS) == 0) {
        vk_proc_add_new_ld(static_cast<int>(args.ctlrId), static_cast<int>(args.ldCount));
    }
    return 0;
}

uint32_t VKCreateScanThread(const VK_SCAN_THREAD_ARGS_T& args)
{
    {
        std::lock_guard<std::mutex> guard(gScanMutex);
        ++gScanThreads;
    }
    try {
        startThread([args]() {
            try {
                const LibraryUse use;
                if (use.admitted()) {
                    ScanThreadProc(args);
                }
            } catch (...) {
                DebugLog("ScanThreadProc: exception in the scan thread");
            }
            std::lock_guard<std::mutex> guard(gScanMutex);
            --gScanThreads;
            gScanDone->notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard<std::mutex> guard(gScanMutex);
        --gScanThreads;
        return VK_ERR_THREAD_CREATE_FAILED;
    }
    return 0;
}

void waitForScanThreads()
{
    std::unique_lock<std::mutex> lock(gScanMutex);
    gScanDone->wait(lock, [] { return gScanThreads == 0; });
}

}  // namespace __QVK_VELTOLIB__
