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

// What one control does around its handler: the trace, the pending state reported first (0:
// none), the state after success, and what a failure logs.
struct ServiceControlRow {
    char const* trace;
    DWORD pending;
    DWORD done;
    wchar_t const* errorName;    // LogServiceError's function text for a thrown error code
    wchar_t const* failureText;  // the error entry for any other exception
};

namespace {

constexpr ServiceControlRow SB_START{
    "CServiceBase::Start()\n", SERVICE_START_PENDING, SERVICE_RUNNING, L"Service Start", L"Service failed to start."};
constexpr ServiceControlRow SB_STOP{
    "CServiceBase::Stop()\n", SERVICE_STOP_PENDING, SERVICE_STOPPED, L"Service Stop", L"Service failed to stop."};
constexpr ServiceControlRow SB_PAUSE{
    "CServiceBase::Pause()\n", SERVICE_PAUSE_PENDING, SERVICE_PAUSED, L"Service Pause", L"Service failed to pause."};
constexpr ServiceControlRow SB_CONTINUE{
    "CServiceBase::Continue()\n", SERVICE_CONTINUE_PENDING, SERVICE_RUNNING, L"Service Continue", L"Service failed to resume."};
constexpr ServiceControlRow SB_SHUTDOWN{
    "CServiceBase::Shutdown()\n", 0, SERVICE_STOPPED, L"Service Shutdown", L"Service failed to shut down."};

}  // namespace

template <class Handler>
void CServiceBase::runControl(ServiceControlRow const& row, DWORD stateOnFailure, bool errorAsExitCode,
                              Handler handler)
{
    TraceLog("%s", row.trace);
    try {
        if (row.pending != 0)
            SetServiceStatus(row.pending);
        handler();
        SetServiceStatus(row.done);
    } catch (DWORD error) {
        LogServiceError(row.errorName, error);
        if (stateOnFailure != SB_STATE_UNCHANGED)
            SetServiceStatus(stateOnFailure, errorAsExitCode ? error : NO_ERROR);
    } catch (...) {
        LogServiceEvent(row.failureText, EVENTLOG_ERROR_TYPE);
        if (stateOnFailure != SB_STATE_UNCHANGED)
            SetServiceStatus(stateOnFailure);
    }
}

void CServiceBase::Start(DWORD argc, wchar_t** argv)
{
    runControl(SB_START, SERVICE_STOPPED, true, [&] { OnStart(argc, argv); });
}

void CServiceBase::Stop()
{
    DWORD const before = m_status.dwCurrentState;
    runControl(SB_STOP, before, false, [&] { OnStop(); });
}

void CServiceBase::Pause()
{
    runControl(SB_PAUSE, SERVICE_RUNNING, false, [&] { OnPause(); });
}

void CServiceBase::Continue()
{
    runControl(SB_CONTINUE, SERVICE_PAUSED, false, [&] { OnContinue(); });
}

void CServiceBase::Shutdown()
{
    runControl(SB_SHUTDOWN, SB_STATE_UNCHANGED, false, [&] { OnShutdown(); });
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
