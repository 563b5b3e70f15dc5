// CServiceBase: a Windows service connected to the Service Control Manager. It receives control
// requests, reports the service's state and writes event-log entries. One service object per
// process; the SCM calls the static callbacks on its own threads (ServiceMain on a thread of the
// dispatcher, the control handler on the dispatcher's thread), one control at a time.
#pragma once

#include <windows.h>

#include <string>

struct ServiceControlRow;

class CServiceBase {
public:
    // Stores the service as the process's service and runs the SCM dispatcher until the service
    // has stopped. False when the dispatcher could not start (not started by the SCM).
    static bool Run(CServiceBase& service);

    CServiceBase(wchar_t const* serviceName, bool canStop, bool canShutdown, bool canPauseContinue);
    virtual ~CServiceBase() = default;
    CServiceBase(CServiceBase const&) = delete;
    CServiceBase& operator=(CServiceBase const&) = delete;

    void Stop();

    // Writes one entry of `type` (EVENTLOG_INFORMATION_TYPE or EVENTLOG_ERROR_TYPE) whose strings
    // are the service name and `text`.
    void LogServiceEvent(wchar_t const* text, WORD type);
    // Writes the error entry "<function> failed w/err 0x%08lx" (at most 260 characters).
    void LogServiceError(wchar_t const* function, DWORD error);

protected:
    virtual void OnStart(DWORD argc, wchar_t** argv) {}
    virtual void OnStop() {}
    virtual void OnPause() {}
    virtual void OnContinue() {}
    virtual void OnShutdown() {}

    void SetServiceStatus(DWORD state, DWORD exitCode = NO_ERROR, DWORD waitHint = 0);

private:
    static void WINAPI ServiceMain(DWORD argc, wchar_t** argv);
    static void WINAPI ServiceCtrlHandler(DWORD control);

    // No state report after a failed control.
    static constexpr DWORD SB_STATE_UNCHANGED = 0;
    // Runs one control's handler between its state reports; a failure is logged and reported
    // as `stateOnFailure` (with a thrown error code as exit code when `errorAsExitCode`).
    template <class Handler>
    void runControl(ServiceControlRow const& row, DWORD stateOnFailure, bool errorAsExitCode, Handler handler);

    void Start(DWORD argc, wchar_t** argv);
    void Pause();
    void Continue();
    void Shutdown();

    std::wstring m_name;
    SERVICE_STATUS m_status{};
    SERVICE_STATUS_HANDLE m_statusHandle = nullptr;
};

// Writes one event-log entry under the event source `source`. The product reports to the
// Windows event log; test builds put a stand-in in its place.
void ReportServiceEvent(wchar_t const* source, WORD type, wchar_t const* text);

// Queues work on the system thread pool.
class ThreadPool {
public:
    using Callback = void (*)(void* object);
    // Queues `callback(object)` as a long-running item; throws the system error code (DWORD)
    // when the pool refuses.
    static void QueueWorkItem(Callback callback, void* object);

private:
    static DWORD WINAPI WorkItemCallback(void* context);
};
