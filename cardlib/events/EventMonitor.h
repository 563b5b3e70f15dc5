// Driver event monitoring: turns the driver's "new events" signal into calls of the new-event
// routine (RetrieveNewAens) on one monitor thread. A driver that supports polling makes its
// descriptor readable; any other driver sends SIGIO to the descriptor's owner, which is a small
// forked child that writes one byte per signal into a pipe the monitor polls (the application
// process itself never receives SIGIO). Also the driver call that arms one controller
// (WaitForNextEvent) and the creators of the library's worker threads.
//
// Threads: SetupAenHandler and CleanupAenHandler are called by the event registry under its
// command lock, never concurrently; the monitor thread holds no lock of its own. Stopping wakes
// the monitor through an eventfd (it is never cancelled) and waits for the library's own child
// by its process id only. Between fork and exit the child makes plain system calls only (close,
// setsid, sigprocmask, fcntl, write, sigwait, _exit): no allocation, no lock, no log line.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace __QVK_VELTOLIB__ {

class CAenProcessor;

// Pipe bytes written by the child.
constexpr uint8_t VK_ASYNC_SET = 0xFF;
constexpr uint8_t VK_ASYNC_EVENT = 0x73;  // 's', one per SIGIO
// The driver's event arming ioctl (write, 12 bytes).
constexpr unsigned long QVSAS_IOC_GET_AEN = 0x400C5203;

struct VK_SCAN_THREAD_ARGS_T {
    uint32_t ctlrId;
    uint32_t ldCount;
};

// Simulation mode: hands RetrieveNewAens to the simulator and answers 0. Otherwise
// RegisterMonitorSignal's status.
uint32_t SetupAenHandler();
// Stops monitoring: ends the child (and waits for it), wakes and joins the monitor thread.
void CleanupAenHandler();
// 0, 0x8003 or 0x8015.
uint32_t RegisterMonitorSignal();
// Creates the pipe and the signal child; the pipe's read end goes into poll entry slot. 0 or 0x8024.
uint32_t InitiateChildEventProcess(int slot);
// 1 when a wake-up of n ready entries is taken to come from a polling driver descriptor.
int CheckForEventAction(int n);
// Arms the driver for the controller's next event; 0 or 0x8017 (also for a group without an
// arming ioctl, which callers only log). 0 in simulation mode.
uint32_t WaitForNextEvent(uint32_t ctrlId, uint32_t seqNum, uint32_t classLocale);

// Starts a delivery pass on the registration's delivery thread, starting the thread first when the
// registration has none; 0 or 0x801D (no thread). A pass that starts after the unload hook tore
// the library down only clears m_threadActive.
uint32_t VKCreateEventThread(CAenProcessor* registration);
// Starts a detached scan thread with its own copy of args; 0 or 0x801D. The scan is skipped when
// the unload hook has torn the library down.
uint32_t VKCreateScanThread(const VK_SCAN_THREAD_ARGS_T& args);
// Without sysfs: adds the new logical drives through /proc; 0.
uint32_t ScanThreadProc(VK_SCAN_THREAD_ARGS_T args);

// Observers and test hooks (never set on a production path).
// Process id of the running signal child, 0 when there is none.
pid_t monitorChildPid();
// True while a monitor thread is set up.
bool monitorRunning();
// The routine the monitor calls per signal (nullptr restores RetrieveNewAens).
void setMonitorActionForTest(void (*action)());
// Waits until every scan thread started so far has ended.
void waitForScanThreads();

}  // namespace __QVK_VELTOLIB__
