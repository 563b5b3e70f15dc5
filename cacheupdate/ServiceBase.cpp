#include "cacheupdate/ServiceBase.h"

#include <cwchar>

#include "cacheupdate/TraceLog.h"

namespace {

CServiceBase* currentService = nullptr;
// Check points of pending reports; never reset.
DWORD g_checkPoint = 1;

constexpr size_t SB_ERROR_TEXT_SIZE = 260;

struct WorkItemContext {
    ThreadPool::Callback callback;
    void* object;
};

}  // namespace

CServiceBase::CServiceBase(wchar_t const* serviceName, bool canStop, bool canShutdown,
                           bool canPauseContinue)
    : m_name(serviceName)
{
    TraceLog("CServiceBase::CServiceBase()\n");
    m_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    m_status.dwCurrentState = SERVICE_START_PENDING;
    DWORD accepted = 0;
    if (canStop)
        accepted |= SERVICE_ACCEPT_STOP;
    if (canShutdown)
        accepted |= SERVICE_ACCEPT_SHUTDOWN;
    if (canPauseContinue)
        accepted |= SERVICE_ACCEPT_PAUSE_CONTINUE;
    m_status.dwControlsAccepted = accepted;
}

bool CServiceBase::Run(CServiceBase& service)
{
    TraceLog("CServiceBase::Run()\n");
    currentService = &service;
    SERVICE_TABLE_ENTRYW table[] = {{&service.m_name[0], ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) != FALSE;
}

void WINAPI CServiceBase::ServiceMain(DWORD argc, wchar_t** argv)
{
    TraceLog("CServiceBase::ServiceMain()\n");
    currentService->m_statusHandle =
        RegisterServiceCtrlHandlerW(currentService->m_name.c_str(), ServiceCtrlHandler);
    if (currentService->m_statusHandle == nullptr)
        return;
    currentService->Start(argc, argv);
}

void WINAPI CServiceBase::ServiceCtrlHandler(DWORD control)
{
    TraceLog("CServiceBase::ServiceCtrlHandler(): %d \n", static_cast<int>(control));
    switch (control) {
    case SERVICE_CONTROL_STOP: currentService->Stop(); break;
    case SERVICE_CONTROL_PAUSE: currentService->Pause(); break;
    case SERVICE_CONTROL_CONTINUE: currentService->Continue(); break;
    case SERVICE_CONTROL_SHUTDOWN: currentService->Shutdown(); break;
    default: break;
    }
}

void CServiceBase::Start(DWORD argc, wchar_t** argv)
{
    TraceLog("CServiceBase::Start()\n");
    try {
        SetServiceStatus(SERVICE_START_PENDING);
        OnStart(argc, argv);
        SetServiceStatus(SERVICE_RUNNING);
    } catch (DWORD error) {
        LogServiceError(L"Service Start", error);
        SetServiceStatus(SERVICE_STOPPED, error);
    } catch (...) {
        LogServiceEvent(L"Service failed to start.", EVENTLOG_ERROR_TYPE);
        SetServiceStatus(SERVICE_STOPPED);
    }
}

void CServiceBase::Stop()
{
    TraceLog("CServiceBase::Stop()\n");
    DWORD const before = m_status.dwCurrentState;
    try {
        SetServiceStatus(SERVICE_STOP_PENDING);
        OnStop();
        SetServiceStatus(SERVICE_STOPPED);
    } catch (DWORD error) {
        LogServiceError(L"Service Stop", error);
        SetServiceStatus(before);
    } catch (...) {
        LogServiceEvent(L"Service failed to stop.", EVENTLOG_ERROR_TYPE);
        SetServiceStatus(before);
    }
}

void CServiceBase::Pause()
{
    TraceLog("CServiceBase::Pause()\n");
    try {
        SetServiceStatus(SERVICE_PAUSE_PENDING);
        OnPause();
        SetServiceStatus(SERVICE_PAUSED);
    } catch (DWORD error) {
        LogServiceError(L"Service Pause", error);
        SetServiceStatus(SERVICE_RUNNING);
    } catch (...) {
        LogServiceEvent(L"Service failed to pause.", EVENTLOG_ERROR_TYPE);
        SetServiceStatus(SERVICE_RUNNING);
    }
}

void CServiceBase::Continue()
{
    TraceLog("CServiceBase::Continue()\n");
    try {
        SetServiceStatus(SERVICE_CONTINUE_PENDING);
        OnContinue();
        SetServiceStatus(SERVICE_RUNNING);
    } catch (DWORD error) {
        LogServiceError(L"Service Continue", error);
        SetServiceStatus(SERVICE_PAUSED);
    } catch (...) {
        LogServiceEvent(L"Service failed to resume.", EVENTLOG_ERROR_TYPE);
        SetServiceStatus(SERVICE_PAUSED);
    }
}

void CServiceBase::Shutdown()
{
    TraceLog("CServiceBase::Shutdown()\n");
    try {
        OnShutdown();
        SetServiceStatus(SERVICE_STOPPED);
    } catch (DWORD error) {
        LogServiceError(L"Service Shutdown", error);
    } catch (...) {
        LogServiceEvent(L"Service failed to shut down.", EVENTLOG_ERROR_TYPE);
    }
}

void CServiceBase::SetServiceStatus(DWORD state, DWORD exitCode, DWORD waitHint)
{
    TraceLog("CServiceBase::SetServiceStatus()\n");
    m_status.dwCurrentState = state;
    m_status.dwWin32ExitCode = exitCode;
    m_status.dwWaitHint = waitHint;
    m_status.dwCheckPoint =
        state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : g_checkPoint++;
    ::SetServiceStatus(m_statusHandle, &m_status);
}

void CServiceBase::LogServiceEvent(wchar_t const* text, WORD type)
{
    ReportServiceEvent(m_name.c_str(), type, text);
}

void CServiceBase::LogServiceError(wchar_t const* function, DWORD error)
{
    wchar_t text[SB_ERROR_TEXT_SIZE];
    std::swprintf(text, SB_ERROR_TEXT_SIZE, L"%ls failed w/err 0x%08lx", function, error);
    text[SB_ERROR_TEXT_SIZE - 1] = L'\0';
    LogServiceEvent(text, EVENTLOG_ERROR_TYPE);
}

void ThreadPool::QueueWorkItem(Callback callback, void* object)
{
    WorkItemContext* context = new WorkItemContext{callback, object};
    if (!QueueUserWorkItem(WorkItemCallback, context, WT_EXECUTELONGFUNCTION)) {
        DWORD error = GetLastError();
        delete context;
        throw error;
    }
}

DWORD WINAPI ThreadPool::WorkItemCallback(void* context)
{
    WorkItemContext* item = static_cast<WorkItemContext*>(context);
    item->callback(item->object);
    delete item;
    return 0;
}
