#include "cacheupdate/CacheUpdateService.h"

#include "cacheupdate/TraceLog.h"

wchar_t const SERVICE_NAME[] = L"VantrelTanderSvc";

namespace {

// The one-time start-up runs once per process, however often the service is started.
bool g_startupRan = false;
constexpr DWORD CUS_SHUTDOWN_WAIT_MS = 5000;
constexpr DWORD CUS_FAILED_START_PAUSE_MS = 500;

}  // namespace

CCacheUpdateService::CCacheUpdateService() : CServiceBase(SERVICE_NAME, true, true, false)
{
    stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stoppedEvent == nullptr)
        throw GetLastError();
}

CCacheUpdateService::~CCacheUpdateService()
{
    TraceLog("CCacheUpdateService::~CCacheUpdateService\n");
    if (stoppedEvent != nullptr)
        CloseHandle(stoppedEvent);
    if (gDoneEvent != nullptr) {
        CloseHandle(gDoneEvent);
        gDoneEvent = nullptr;
    }
}

void CCacheUpdateService::OnStart(DWORD, wchar_t**)
{
    TraceLog("CCacheUpdateService::OnStart\n");
    LogServiceEvent(L"Cindral in OnStart", EVENTLOG_INFORMATION_TYPE);
    ThreadPool::QueueWorkItem(&CCacheUpdateService::ServiceWorkerThread, this);
}

void CCacheUpdateService::requestStop()
{
    stopRequested = true;
    objWorker.SignalCleanUp();
}

void CCacheUpdateService::OnStop()
{
    TraceLog("CCacheUpdateService::OnStop\n");
    LogServiceEvent(L"Cindral in OnStop", EVENTLOG_INFORMATION_TYPE);
    requestStop();
    if (WaitForSingleObject(stoppedEvent, INFINITE) != WAIT_OBJECT_0)
        throw GetLastError();
}

void CCacheUpdateService::OnShutdown()
{
    TraceLog("CCacheUpdateService::OnShutdown\n");
    LogServiceEvent(L"Cindral in OnShutdown", EVENTLOG_INFORMATION_TYPE);
    requestStop();
    if (WaitForSingleObject(stoppedEvent, CUS_SHUTDOWN_WAIT_MS) != WAIT_OBJECT_0)
        throw GetLastError();
}

void CCacheUpdateService::ServiceWorkerThread(void* param)
{
    CCacheUpdateService* service = static_cast<CCacheUpdateService*>(param);
    try {
        TraceLog("CCacheUpdateService::ServiceWorkerThread.\n");
        if (!service->stopRequested) {
            bool failed = false;
            if (!g_startupRan) {
                g_startupRan = true;
                failed = service->objWorker.Execute() != 0;
            }
            if (service->stopRequested) {
                // Stopped during the start-up: no start is reported and nothing is cleaned up,
                // as after every stop request.
                TraceLog("CCacheUpdateService::ServiceWorkerThread --- Service has been signalled to stop.\n");
            } else if (failed) {
                service->LogServiceError(L"Service Start Failed.", GetLastError());
            } else {
                service->LogServiceEvent(L"Service Start Successfull.", EVENTLOG_INFORMATION_TYPE);
                do {
                    int result = service->objWorker.StartProcess();
                    TraceLog("CCacheUpdateService::ServiceWorkerThread --- objWorker.StartProcess()\n");
                    if (result == 1) {
                        TraceLog("CCacheUpdateService::ServiceWorkerThread --- Service has been signalled to stop.\n");
                        break;
                    }
                } while (!service->stopRequested);
            }
            if (!service->stopRequested) {
                WaitForStopSignal(CUS_FAILED_START_PAUSE_MS);
                service->objWorker.CleanUp();
            }
        }
    } catch (...) {
        TraceLog("CCacheUpdateService::ServiceWorkerThread: unexpected exception\n");
    }
    SetEvent(service->stoppedEvent);
}
