// ServiceWorker: what the cache update service does. The service object's worker runs the
// one-time start-up and then cycles: wait for a configured event, wait WAITTIMER seconds so that a
// burst leads to one refresh, refresh the storage-provider cache. A second worker, made when the
// storage library is up, reads the configuration and matches delivered events.
//
// Threads: StartProcess, Execute and CleanUp run on the worker thread; SignalCleanUp on the SCM's
// control thread; ParseEvents on the storage library's event thread. Lock order: runLock, then
// actionLock; ParseEvents takes only actionLock (and the status channel's send lock).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "cacheupdate/CriticalSection.h"
#include "cacheupdate/EventNames.h"
#include "cacheupdate/LoadConfig.h"
#include "cacheupdate/ServerSocket.h"

class ServiceWorker {
public:
    // Plain worker: opens the configuration file without reading it.
    ServiceWorker();
    // Initialising worker: reads the configuration, resolves the configured event names and
    // creates gDoneEvent.
    explicit ServiceWorker(bool doInitialize);
    ~ServiceWorker();
    ServiceWorker(ServiceWorker const&) = delete;
    ServiceWorker& operator=(ServiceWorker const&) = delete;

    // One-time start-up: provider lookup, storage library and event registration, status
    // channel. 0 when the service could start. A stop signalled meanwhile ends it after the step
    // that runs (non-zero); what was started stays, as after every stop, until the process ends.
    int Execute();
    // The provider lookup step of Execute; true when the lookup ran to its end.
    bool VerifyDependencies();
    // One cycle. 0: over, go on; 1: stop (or no delay timer); 2: the delay could not be armed.
    // Its waits also end on the stop signal, whenever it was set.
    int StartProcess();
    // Asks the cycles to stop; waits for a refresh in progress to end.
    void SignalCleanUp();
    // Stops everything the start-up started: child process, registration, library, channel.
    void CleanUp();
    // Terminates a PowerShell process of a refresh that still runs.
    void KillChildProces();
    // Queues `code` for the next refresh when it is a configured event, and tells the client.
    void ParseEvents(int32_t code);

    // The configured event names, as read (initialising worker only).
    std::list<std::string> const& EventLookupList() const { return eventLookupList; }
    // Code -> 60-character name text of the configured events this worker acts on.
    ResolvedEventSet const& ResolvedEvents() const { return resolvedEvents; }

private:
    void init();
    // Sets the stop signal, fires the delay early and wakes the event wait. `where` names the
    // caller in the trace of a failed timer.
    void raiseStop(char const* where);

    CriticalSection runLock;
    LoadConfig config;
    std::list<std::string> eventLookupList;
    ResolvedEventSet resolvedEvents;
    ServerSocket serverSocket;
    HANDLE waitTimer = nullptr;  // created, armed and fired under runLock
};

// ---- Process-wide state shared by the workers and the event callback.

// Set while events wait for a refresh and when a stop is signalled (manual reset).
extern HANDLE gDoneEvent;
// The stop signal: set once by SignalCleanUp or CleanUp, never cleared.
extern std::atomic<bool> SignalEvtPresentinQueue;
// The stop signal as an event every wait of the worker also waits for: made when the program
// starts, so that a stop during the start-up (before gDoneEvent exists) is never lost; set right
// after SignalEvtPresentinQueue, never reset. Null only when the system refused to make it: the
// waits then watch their own object and the flag as before.
extern HANDLE const gStopEvent;
// Waits up to `milliseconds` (INFINITE: without a limit) for the stop signal; true when it is set.
bool WaitForStopSignal(DWORD milliseconds);
// Codes queued since the last refresh began; guarded by actionLock.
extern std::vector<int32_t> evtListforAction;
// Guards evtListforAction together with the setting and resetting of gDoneEvent.
extern CriticalSection& actionLock;
// The PowerShell process a refresh runs; 0 when none runs.
extern std::atomic<DWORD> childProcessId;
// The worker that matches delivered events; made when the storage library's event registration
// is made (the receiver Execute gives the binding), deleted by CleanUp once the
// registration is gone. Never deleted at process exit: the library's event thread may still
// call into it then.
extern ServiceWorker* eventWorker;
