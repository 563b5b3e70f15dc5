// tandersvc.exe: the cache update service and its own installer. "-install" or "/install"
// registers the service, "-remove" deletes the registration, and without a switch the process
// hands itself to the Service Control Manager. Console texts are wide; mingw's C library takes
// a wide string as %ls in a wide format.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "cacheupdate/CacheUpdateService.h"

namespace {

wchar_t const DISPLAY_NAME[] = L"VANTREL Windows Storage Management Cache Update Service";
wchar_t const DESCRIPTION[] = L"VANTREL storage cache update service for Windows storage management.";
// One dependency, as a list ended by two NULs.
wchar_t const DEPENDENCIES[] = L"MSStrgSvc\0";
wchar_t const PROVIDER_KEY[] = L"SOFTWARE\\VANTREL\\QELA";
constexpr DWORD STOP_POLL_MS = 1000;

void InstallCacheUpdateService()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        wprintf(L"GetModuleFileName failed w/err 0x%08lx\n", GetLastError());
        return;
    }
    // Quoted, so that the SCM starts exactly this file even when its path holds blanks.
    wchar_t binaryPath[MAX_PATH + 3];
    swprintf(binaryPath, MAX_PATH + 3, L"\"%ls\"", path);

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    if (manager == nullptr) {
        wprintf(L"OpenSCManager failed w/err 0x%08lx\n", GetLastError());
        return;
    }
    HKEY key = nullptr;
    LONG keyResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, PROVIDER_KEY, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (keyResult != ERROR_SUCCESS) {
        // The code the registry call returns: the thread's last error need not be set by it.
        wprintf(L"VANTREL SMIS Provider Not Installed w/err 0x%08lx\n", static_cast<unsigned long>(keyResult));
        CloseServiceHandle(manager);
        return;
    }
    RegCloseKey(key);

    SC_HANDLE service = CreateServiceW(manager, SERVICE_NAME, DISPLAY_NAME, SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                                       SERVICE_ERROR_NORMAL, binaryPath, nullptr, nullptr,
                                       DEPENDENCIES, nullptr, nullptr);
    if (service == nullptr) {
        wprintf(L"CreateService failed w/err 0x%08lx\n", GetLastError());
    } else {
        wprintf(L"%ls is installed.\n", SERVICE_NAME);
        SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(DESCRIPTION)};
        ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &description);
        SERVICE_DELAYED_AUTO_START_INFO delayed{TRUE};
        ChangeServiceConfig2W(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

void RemoveCacheUpdateService()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        wprintf(L"OpenSCManager failed w/err 0x%08lx\n", GetLastError());
        return;
    }
    SC_HANDLE service = OpenServiceW(manager, SERVICE_NAME, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
    if (service == nullptr) {
        wprintf(L"OpenService failed w/err 0x%08lx\n", GetLastError());
        CloseServiceHandle(manager);
        return;
    }
    SERVICE_STATUS status{};
    if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        wprintf(L"Stopping %ls.", SERVICE_NAME);
        Sleep(STOP_POLL_MS);
        while (QueryServiceStatus(service, &status)) {
            if (status.dwCurrentState != SERVICE_STOP_PENDING)
                break;
            wprintf(L".");
            Sleep(STOP_POLL_MS);
        }
        if (status.dwCurrentState == SERVICE_STOPPED)
            wprintf(L"\n%ls is stopped.\n", SERVICE_NAME);
        else
            wprintf(L"\n%ls failed to stop.\n", SERVICE_NAME);
    }
    if (DeleteService(service))
        wprintf(L"%ls is removed.\n", SERVICE_NAME);
    else
        wprintf(L"DeleteService failed w/err 0x%08lx\n", GetLastError());
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

}  // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc > 1 && (argv[1][0] == L'-' || argv[1][0] == L'/')) {
        if (_wcsicmp(L"install", argv[1] + 1) == 0)
            InstallCacheUpdateService();
        else if (_wcsicmp(L"remove", argv[1] + 1) == 0)
            RemoveCacheUpdateService();
        return 0;
    }
    wprintf(L"Parameters:\n");
    wprintf(L" -install  to install the service.\n");
    wprintf(L" -remove   to remove the service.\n");
    try {
        CCacheUpdateService service;
        if (!CServiceBase::Run(service))
            wprintf(L"Service failed to run w/err 0x%08lx\n", GetLastError());
    } catch (DWORD) {
        // stoppedEvent could not be created: the service cannot run.
    }
    return 0;
}
