#include "cacheupdate/ServiceWorker.h"

#include "cacheupdate/ProviderCache.h"
#include "cacheupdate/TraceLog.h"
#include "cacheupdate/VexKitBinding.h"

HANDLE gDoneEvent = nullptr;
std::atomic<bool> SignalEvtPresentinQueue{false};
std::vector<int32_t> evtListforAction;
// Never destroyed: threads of the library and the listener may outlive the exit handlers.
CriticalSection& actionLock = *new CriticalSection;
std::atomic<DWORD> childProcessId{0};
ServiceWorker* eventWorker = nullptr;
HANDLE const gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

namespace {

// 100-ns units per second, the waitable timer's unit.
constexpr LONGLONG TIMER_UNITS_PER_SECOND = 10000000;
// A stop request fires the delay timer after 10 ms.
constexpr LONGLONG STOP_FIRE_UNITS = 100000;

// The storage library's events go to eventWorker, made when the registration is made.
void swPrepareEventWorker() { eventWorker = new ServiceWorker(true); }

void swDeliverEvent(int32_t code)
{
    if (eventWorker)
        eventWorker->ParseEvents(code);
}

unsigned swTraceHandle(HANDLE h) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(h)); }

bool swArmTimer(HANDLE timer, LONGLONG relativeUnits)
{
    LARGE_INTEGER due;
    due.QuadPart = -relativeUnits;
    return timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
}

void swSetDoneEvent()
{
    CsGuard guard(actionLock);
    SetEvent(gDoneEvent);
}

// What swWaitOrStop answers when the stop signal ended the wait.
constexpr DWORD SW_STOPPED = WAIT_OBJECT_0 + 1;

// Waits without a time limit for `object` or the stop signal. WAIT_OBJECT_0 when `object` is
// signalled (also when both are), SW_STOPPED when only the stop signal is, else what the wait
// returned (a null `object` fails at once, as a wait on it alone would).
DWORD swWaitOrStop(HANDLE object)
{
    if (gStopEvent == nullptr)
        return WaitForSingleObject(object, INFINITE);
    HANDLE const handles[] = {object, gStopEvent};
    return WaitForMultipleObjects(2, handles, FALSE, INFINITE);
}

// True when a stop has been signalled; traces which start-up step it ended.
bool swStopEndsStartUp(char const* step)
{
    if (!SignalEvtPresentinQueue)
        return false;
    TraceLog("ServiceWorker::Execute: stop signalled, start-up ended after %s.\n", step);
    return true;
}

}  // namespace

bool WaitForStopSignal(DWORD milliseconds)
{
    if (gStopEvent == nullptr) {
        Sleep(milliseconds);
        return SignalEvtPresentinQueue;
    }
    return WaitForSingleObject(gStopEvent, milliseconds) == WAIT_OBJECT_0;
}

ServiceWorker::ServiceWorker()
{
    init();
    TraceLog("ServiceWorker()\n");
}

ServiceWorker::ServiceWorker(bool doInitialize)
{
    init();
    TraceLog("ServiceWorker( doInitialize)\n");
    config.Configure(eventLookupList);
    {
        EventNameMap table;
        FillEventNameMap(table);
        ResolveEventNames(eventLookupList, table, resolvedEvents);
    }
    gDoneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (gDoneEvent != nullptr)
        TraceLog("Handle gDoneEvent: %x\n", swTraceHandle(gDoneEvent));
    else
        TraceLog("CreateEvent failed (%d)\n", static_cast<int>(GetLastError()));
}

void ServiceWorker::init()
{
    ServerSocket::ResetStopListening();
    childProcessId = 0;
}

ServiceWorker::~ServiceWorker()
{
    TraceLog("ServiceWorker::~ServiceWorker()\n");
    if (waitTimer != nullptr) {
        CancelWaitableTimer(waitTimer);
        CloseHandle(waitTimer);
    }
}

int ServiceWorker::Execute()
{
    TraceLog("ServiceWorker::Execute()\n");
    if (!VerifyDependencies())
        return 1;
    if (swStopEndsStartUp("the provider lookup"))
        return 1;
    TraceLog("ServiceWorker::VerifyDependencies()VANTRELProvider present: %s\n", vantrelProviderName.c_str());
    int result = InitializeVexKit(AenReceiver{&swPrepareEventWorker, &swDeliverEvent});
    if (swStopEndsStartUp("the storage library"))
        return result != 0 ? result : 1;
    serverSocket.InitializeSocket();
    return result;
}

bool ServiceWorker::VerifyDependencies()
{
    TraceLog("ServiceWorker::VerifyDependencies.\n");
    return LocateVANTRELStorageProvider() == 0;
}

int ServiceWorker::StartProcess()
{
    TraceLog("ServiceWorker::StartProcess, SignalEvtPresentinQueue: %d\n", SignalEvtPresentinQueue ? 1 : 0);
    bool queueEmpty;
    {
        CsGuard guard(actionLock);
        queueEmpty = evtListforAction.empty();
    }
    if (queueEmpty)
        SendStatusText("No Events in Queue. Listening for New Events...");
    TraceLog("Handle gDoneEvent: %x\n", swTraceHandle(gDoneEvent));
    DWORD waited = swWaitOrStop(gDoneEvent);
    DWORD waitError = waited == WAIT_OBJECT_0 || waited == SW_STOPPED ? 0 : GetLastError();
    if (SignalEvtPresentinQueue)
        return 1;
    TraceLog("Wait for New Events for Action OVER\n");
    SendStatusText("New Events Received Signalled.",
                   "Waiting for User Set Time: " + std::to_string(gWaitTimer) +
                       " Seconds, before launching PS command.");
    if (waited != WAIT_OBJECT_0) {
        TraceLog("Wait error (%d)\n", static_cast<int>(waitError));
        return 0;
    }
    TraceLog("WAIT_OBJECT_0\n");
    {
        // Arming and a stop request are ordered by runLock: a stop that came first is seen here,
        // a stop that comes later fires the armed timer.
        CsGuard guard(runLock);
        if (waitTimer == nullptr) {
            waitTimer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
            if (waitTimer == nullptr) {
                TraceLog("CreateWaitableTimer failed (%d)\n", static_cast<int>(GetLastError()));
                return 1;
            }
        }
        if (SignalEvtPresentinQueue)
            return 1;
        TraceLog("Waiting for %d seconds...\n", static_cast<int>(gWaitTimer));
        if (!swArmTimer(waitTimer, static_cast<LONGLONG>(gWaitTimer) * TIMER_UNITS_PER_SECOND)) {
            TraceLog("SetWaitableTimer failed in StartProcess (%d)\n", static_cast<int>(GetLastError()));
            return 2;
        }
    }
    DWORD const delayed = swWaitOrStop(waitTimer);
    if (delayed != WAIT_OBJECT_0 && delayed != SW_STOPPED)
        TraceLog("WaitForSingleObject failed (%d)\n", static_cast<int>(GetLastError()));
    TraceLog("Wait for Timer set by user OVER\n");
    if (SignalEvtPresentinQueue)
        return 1;
    {
        CsGuard guard(runLock);
        {
            CsGuard action(actionLock);
            ResetEvent(gDoneEvent);
            TraceLog("evtListforAction size: %d \n", static_cast<int>(evtListforAction.size()));
            evtListforAction.clear();
        }
        std::string const name = vantrelProviderName;
        RunUpdateStorageProviderCache(name);
        TraceLog("wait complete\n");
    }
    TraceLog("ServiceWorker::StartProcess Exiting..\n");
    return 0;
}

void ServiceWorker::raiseStop(char const* where)
{
    {
        CsGuard guard(runLock);
        SignalEvtPresentinQueue = true;
        if (gStopEvent != nullptr)
            SetEvent(gStopEvent);
        TraceLog("SetSignalEvtPresentinQueue. \n");
        if (!swArmTimer(waitTimer, STOP_FIRE_UNITS))
            TraceLog("SetWaitableTimer failed in %s (%d)\n", where, static_cast<int>(GetLastError()));
    }
    swSetDoneEvent();
}

void ServiceWorker::SignalCleanUp()
{
    TraceLog("ServiceWorker::SignalCleanUp.\n");
    raiseStop("SignalCleanUp");
}

void ServiceWorker::KillChildProces()
{
    DWORD const pid = childProcessId;
    if (pid == 0)
        return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process != nullptr && WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
        CloseHandle(process);  // it has ended already
        return;
    }
    TraceLog("ServiceWorker::KillChildProces()\n");
    int killed = 0;
    if (process != nullptr) {
        killed = TerminateProcess(process, 0) ? 1 : 0;
        CloseHandle(process);
    }
    TraceLog("KillChildProces returned: %d \n", killed);
}

void ServiceWorker::CleanUp()
{
    TraceLog("CleanUp\n");
    TraceLog("ServiceWorker ProcessId: %d \n", static_cast<int>(childProcessId.load()));
    TraceLog("Handle gDoneEvent: %x\n", swTraceHandle(gDoneEvent));
    KillChildProces();
    raiseStop("CleanUp");
    TraceLog("UnregisterForAEN\n");
    // The callback uses eventWorker while the registration lives: it goes only once the
    // registration is cancelled (or was never made); otherwise it stays until the process ends.
    if (UnregisterAENByIndex() == 0) {
        delete eventWorker;
        eventWorker = nullptr;
    }
    TraceLog("UnregisterForAEN exting....\n");
    unloadDLL();
    serverSocket.UnInitializeSocket();
}

void ServiceWorker::ParseEvents(int32_t code)
{
    TraceLog("ServiceWorker::ParseEvents ENTERED for event: %d\n", code);
    auto found = resolvedEvents.find(code);
    if (found == resolvedEvents.end()) {
        TraceLog("Evt NOT present in TanderConfigure.config.\n");
    } else {
        TraceLog("Evt present in TanderConfigure.config ,Event Received: %s\n", found->second.c_str());
        SendStatusText("Event Received: " + found->second);
        CsGuard guard(actionLock);
        evtListforAction.push_back(code);
        SetEvent(gDoneEvent);
    }
    TraceLog("ServiceWorker::ParseEvents LEAVING for event: %d\n", code);
}
