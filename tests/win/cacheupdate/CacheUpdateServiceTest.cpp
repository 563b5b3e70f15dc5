// tandersvc.exe as a program: its console texts, its registration with the service manager, and
// one run as a service (the test build's exe, whose WMI and event log are stand-ins) through
// install, start, stop and removal. Standard input of every run is closed.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "cacheupdate/TraceLog.h"
#include "tests/win/cacheupdate/TanderTestSupport.h"

using namespace tandertest;

namespace {

wchar_t const PROVIDER_KEY[] = L"SOFTWARE\\VANTREL\\QELA";

std::wstring quoted(char const* hostPath)
{
    std::string path = windowsPathOf(hostPath);
    return L"\"" + std::wstring(path.begin(), path.end()) + L"\"";
}

std::string run(char const* exe, wchar_t const* args)
{
    std::string output;
    EXPECT_EQ(runCaptured(quoted(exe) + L" " + args, output), 0u);
    return output;
}

void setProviderKey(bool present)
{
    if (present) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, PROVIDER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr);
        RegCloseKey(key);
    } else {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, PROVIDER_KEY, KEY_WOW64_64KEY, 0);
    }
}

// Runs `use` on the service opened with `access` (not when it cannot be opened) and closes it;
// the error code of the open that failed, ERROR_SUCCESS when it was opened.
template <class Use>
DWORD withService(DWORD access, Use use)
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, L"VantrelTanderSvc", access);
    DWORD const error = service == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (service != nullptr) {
        use(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return error;
}

// The service's state, 0 when it cannot be queried.
DWORD serviceState()
{
    DWORD state = 0;
    withService(SERVICE_QUERY_STATUS, [&state](SC_HANDLE service) {
        SERVICE_STATUS status{};
        if (QueryServiceStatus(service, &status))
            state = status.dwCurrentState;
    });
    return state;
}

// Polls until `done` holds, at most about a minute (a loaded machine only makes it slower).
template <class Done>
bool eventually(Done done)
{
    for (int i = 0; i < 1200; ++i) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

// True once the service manager holds no service of the name. A removed service is only marked
// for deletion while something still refers to it (a handle, or its process until the manager
// has seen it end); until it goes, installing again fails with 0x430.
bool serviceDeleted()
{
    return withService(SERVICE_QUERY_STATUS, [](SC_HANDLE) {}) == ERROR_SERVICE_DOES_NOT_EXIST;
}

// True once nothing listens on the status port any more (a stopped service's process may still
// be ending); the next test that starts a worker needs the port.
bool statusPortFree()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(65183);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool listening = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    WSACleanup();
    return !listening;
}

// The running service's process (to wait for and to end), null when it cannot be had.
HANDLE serviceProcess()
{
    HANDLE process = nullptr;
    withService(SERVICE_QUERY_STATUS, [&](SC_HANDLE service) {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                 &needed) &&
            status.dwProcessId != 0)
            process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, status.dwProcessId);
    });
    return process;
}

// True while the process runs.
bool running(HANDLE process) { return process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// The removal of a running service: the service's process runs when it comes (a service keeps
// running until it is stopped) and ends after it; the removal's console text. The process's end
// is held until the removal has its answer to the stop (ServiceEndHold).
std::string removeTheRunningService(ServiceEndHold& hold)
{
    HANDLE const process = serviceProcess();
    EXPECT_TRUE(running(process)) << "the service ended before it was stopped";
    std::string const removal = run(TANDER_SEAMED_EXE, L"-remove");
    EXPECT_TRUE(running(process)) << "the process's end was not held";
    hold.release();
    if (process != nullptr) {
        EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0) << "the stopped service's process did not end";
        CloseHandle(process);
    }
    return removal;
}

bool startService()
{
    bool started = false;
    withService(SERVICE_START, [&](SC_HANDLE service) { started = StartServiceW(service, 0, nullptr) != FALSE; });
    return started;
}

// Sends the stop control; the service manager may hold the call while the service stops. The
// error code of a control the manager refused or of the open that failed (0 when the control was
// taken), for the failure's message.
DWORD stopService()
{
    DWORD error = 0;
    DWORD const notOpened = withService(SERVICE_STOP, [&error](SC_HANDLE service) {
        SERVICE_STATUS status{};
        error = ControlService(service, SERVICE_CONTROL_STOP, &status) != FALSE ? 0 : GetLastError();
    });
    return notOpened != ERROR_SUCCESS ? notOpened : error;
}

class ServiceProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepareVantrel();
        run(TANDER_SERVICE_EXE, L"-remove");  // nothing left from an earlier run
        ASSERT_TRUE(eventually(serviceDeleted));
        setProviderKey(false);
    }
    void TearDown() override
    {
        run(TANDER_SERVICE_EXE, L"-remove");
        EXPECT_TRUE(eventually(serviceDeleted));
        setProviderKey(false);
        EXPECT_TRUE(eventually(statusPortFree));
    }
};

std::wstring versionString(std::vector<BYTE>& info, wchar_t const* table, wchar_t const* name)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    std::wstring path = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr)
        return L"<missing>";
    return value;
}

TEST(ServiceFileTest, CarriesItsVersionInformationAndAnAsInvokerManifest)
{
    for (char const* exe : {TANDER_SERVICE_EXE, TANDER_SEAMED_EXE}) {
        SCOPED_TRACE(exe);
        std::string narrow = windowsPathOf(exe);
        std::wstring path(narrow.begin(), narrow.end());
        std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), nullptr));
        ASSERT_FALSE(info.empty());
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
        EXPECT_EQ(versionString(info, L"000004b0", L"CompanyName"), L"Vantrel Technologies");
        EXPECT_EQ(versionString(info, L"000004b0", L"FileDescription"),
                  L"VANTREL Windows Storage Management Cache Update Service");
        EXPECT_EQ(versionString(info, L"000004b0", L"InternalName"), L"VantrelTanderSvc");
        EXPECT_EQ(versionString(info, L"000004b0", L"ProductName"), L"VantrelTanderSvc");
        EXPECT_EQ(versionString(info, L"000004b0", L"OriginalFilename"), L"tandersvc.exe");
        EXPECT_EQ(versionString(info, L"040904b0", L"CompanyName"), L"VANTREL");
        EXPECT_EQ(versionString(info, L"040904b0", L"FileDescription"), L"Pendrach Application");
        EXPECT_EQ(versionString(info, L"040904b0", L"ProductName"), L"Pendrach Application");
        EXPECT_EQ(versionString(info, L"040904b0", L"InternalName"), L"Pendrach");
        EXPECT_EQ(versionString(info, L"040904b0", L"OriginalFilename"), L"Pendrach.exe");

        HMODULE image = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(image, nullptr);
        HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(manifest, nullptr);
        char const* text = static_cast<char const*>(LockResource(LoadResource(image, manifest)));
        std::string content(text, SizeofResource(image, manifest));
        EXPECT_TRUE(contains(content, "<requestedExecutionLevel level=\"asInvoker\"")) << content;
        FreeLibrary(image);
    }
}

TEST_F(ServiceProgramTest, UnknownSwitchesDoNothingAndPrintNothing)
{
    for (wchar_t const* args : {L"-x", L"-install2", L"/removeall", L"-"}) {
        SCOPED_TRACE(std::string(args, args + wcslen(args)));
        EXPECT_EQ(run(TANDER_SERVICE_EXE, args), "");
    }
}

TEST_F(ServiceProgramTest, InstallationNeedsTheProviderKey)
{
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-install"), "VANTREL SMIS Provider Not Installed w/err 0x00000002\n");
    EXPECT_EQ(serviceState(), 0u);  // nothing registered
}

TEST_F(ServiceProgramTest, InstallRegistersTheServiceOnceAndRemoveDeletesIt)
{
    setProviderKey(true);
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"/Install"), "VantrelTanderSvc is installed.\n");
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-INSTALL"), "CreateService failed w/err 0x00000431\n");

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, L"VantrelTanderSvc", SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed));
    auto const* config = reinterpret_cast<QUERY_SERVICE_CONFIGW const*>(buffer.data());
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config->dwErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    EXPECT_EQ(std::wstring(config->lpBinaryPathName), quoted(TANDER_SERVICE_EXE));
    EXPECT_EQ(std::wstring(config->lpDisplayName), L"VANTREL Windows Storage Management Cache Update Service");
    EXPECT_TRUE(config->lpServiceStartName == nullptr || config->lpServiceStartName[0] == L'\0' ||
                std::wstring(config->lpServiceStartName) == L"LocalSystem");
    // The service manager keeps the dependencies in the registration's key.
    wchar_t depends[64] = {};
    DWORD size = sizeof depends;
    DWORD type = 0;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\VantrelTanderSvc",
                           L"DependOnService", RRF_RT_REG_MULTI_SZ, &type, depends, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(depends, size / sizeof(wchar_t)), std::wstring(L"MSStrgSvc\0\0", 11));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);

    // Not running: removal prints no stopping text.
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-remove"), "VantrelTanderSvc is removed.\n");
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-remove"), "OpenService failed w/err 0x00000424\n");
}

// A removal while something still refers to the service only marks it: installing again fails
// until the last reference goes (as after a run, until the manager has seen the process end).
TEST_F(ServiceProgramTest, InstallWaitsForTheFormerServiceToBeDeleted)
{
    setProviderKey(true);
    ASSERT_EQ(run(TANDER_SERVICE_EXE, L"-install"), "VantrelTanderSvc is installed.\n");
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE held = OpenServiceW(manager, L"VantrelTanderSvc", SERVICE_QUERY_STATUS);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-remove"), "VantrelTanderSvc is removed.\n");
    EXPECT_FALSE(serviceDeleted());
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-install"), "CreateService failed w/err 0x00000430\n");
    CloseServiceHandle(held);
    CloseServiceHandle(manager);
    EXPECT_TRUE(eventually(serviceDeleted));
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L"-install"), "VantrelTanderSvc is installed.\n");
}

TEST_F(ServiceProgramTest, StartedFromAConsoleItPrintsUsageAndTheRunFailure)
{
    EXPECT_EQ(run(TANDER_SERVICE_EXE, L""),
              "Parameters:\n -install  to install the service.\n -remove   to remove the service.\n"
              "Service failed to run w/err 0x00000427\n");
}

TEST_F(ServiceProgramTest, RunsUnderTheServiceManagerFromStartToRemoval)
{
    ServiceEndHold hold;
    setProviderKey(true);
    writeFile("C:\\vantrel\\TanderConfigure.Config", "DEBUG\nWAITTIMER=1\n@@LOOKUPEVENTS_START\nQV_EVT_LD_CREATED\n@@LOOKUPEVENTS_END\n");
    writeFile("C:\\vantrel\\standin\\providers.txt", "limit 0\nVantrel Logic|VANTREL SMI-S Provider\n");
    EXPECT_EQ(run(TANDER_SEAMED_EXE, L"-install"), "VantrelTanderSvc is installed.\n");

    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, L"VantrelTanderSvc", SERVICE_START);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(StartServiceW(service, 0, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    EXPECT_TRUE(eventually([] { return serviceState() == SERVICE_RUNNING; }));
    EXPECT_TRUE(eventually([] { return contains(readText("C:\\vantrel\\standin\\eventlog.txt"),
                                                "information VantrelTanderSvc|Service Start Successfull.\n"); }));

    std::string removal = removeTheRunningService(hold);
    EXPECT_TRUE(std::regex_match(removal, std::regex("Stopping VantrelTanderSvc\\.\\.*\n"
                                                     "VantrelTanderSvc is stopped\\.\n"
                                                     "VantrelTanderSvc is removed\\.\n")))
        << removal;
    std::string log = readText("C:\\vantrel\\standin\\eventlog.txt");
    EXPECT_TRUE(contains(log, "information VantrelTanderSvc|Cindral in OnStart\n"
                              "information VantrelTanderSvc|Service Start Successfull.\n"));
    EXPECT_TRUE(contains(log, "information VantrelTanderSvc|Cindral in OnStop\n"));
    EXPECT_FALSE(contains(log, "error "));
}

TEST_F(ServiceProgramTest, StartWithoutTheLibraryIsLoggedAsAFailedStart)
{
    ServiceEndHold hold;
    setProviderKey(true);
    writeFile("C:\\vantrel\\standin\\providers.txt", "limit 0\nVantrel Logic|VANTREL SMI-S Provider\n");
    removeFile("C:\\vantrel\\vexkit.dll");
    EXPECT_EQ(run(TANDER_SEAMED_EXE, L"-install"), "VantrelTanderSvc is installed.\n");
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceW(manager, L"VantrelTanderSvc", SERVICE_START);
    EXPECT_TRUE(StartServiceW(service, 0, nullptr));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    EXPECT_TRUE(eventually([] { return contains(readText("C:\\vantrel\\standin\\eventlog.txt"),
                                                "error VantrelTanderSvc|Service Start Failed. failed w/err 0x"); }));
    // Running is reported after the start returns, which may be after the worker's entry.
    EXPECT_TRUE(eventually([] { return serviceState() == SERVICE_RUNNING; }));
    // The worker has ended, the service still runs; a stop completes at once and the service goes.
    std::string removal = removeTheRunningService(hold);
    EXPECT_TRUE(std::regex_match(removal, std::regex("Stopping VantrelTanderSvc\\.\\.*\n"
                                                     "VantrelTanderSvc is stopped\\.\n"
                                                     "VantrelTanderSvc is removed\\.\n")))
        << removal;
    EXPECT_TRUE(contains(readText("C:\\vantrel\\standin\\eventlog.txt"), "information VantrelTanderSvc|Cindral in OnStop\n"));
}

}  // namespace

namespace {

// A stop while the start-up runs one of its steps ends the service: the lookup's polling, or the
// library command the stand-in holds once it is let go, and no cycle ever waits for events that
// the stop signal no longer reaches. Nothing is reported started or failed.
TEST_F(ServiceProgramTest, AStopDuringEachStepOfTheStartUpEndsTheService)
{
    struct Row {
        char const* name;
        char const* providers;  // the stand-in lookup's file
        char const* hold;       // the stand-in library's control file, or none
    } const rows[] = {
        // No provider listed: the lookup polls for ten minutes.
        {"provider lookup", "limit 600\n", nullptr},
        // The library's start: its newest event asked for, then the registration itself.
        {"event sequence query", "limit 0\nVantrel Logic|P\n", "hold 7 0\n"},
        {"event registration", "limit 0\nVantrel Logic|P\n", "hold 0 1\n"},
    };
    setProviderKey(true);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        prepareVantrel();
        writeFile("C:\\vantrel\\TanderConfigure.Config",
                  "DEBUG\nWAITTIMER=1\n@@LOOKUPEVENTS_START\nQV_EVT_LD_CREATED\n@@LOOKUPEVENTS_END\n");
        writeFile("C:\\vantrel\\standin\\providers.txt", row.providers);
        if (row.hold != nullptr)
            writeFile("C:\\vantrel\\standin\\vexkit.txt", row.hold);
        HANDLE const reached = CreateEventW(nullptr, TRUE, FALSE,
                                            row.hold != nullptr ? L"VexkitStandinHeld" : L"TanderProviderQueried");
        HANDLE const release = CreateEventW(nullptr, TRUE, FALSE, L"VexkitStandinRelease");
        ServiceEndHold endHold;  // the stop's answer comes before the process ends
        EXPECT_EQ(run(TANDER_SEAMED_EXE, L"-install"), "VantrelTanderSvc is installed.\n");
        ASSERT_TRUE(startService());
        EXPECT_TRUE(eventually([] { return serviceState() == SERVICE_RUNNING; }));
        HANDLE const process = serviceProcess();
        ASSERT_NE(process, nullptr);
        ASSERT_EQ(WaitForSingleObject(reached, 60000), WAIT_OBJECT_0);

        DWORD stopError = 0;
        std::thread stop([&stopError] { stopError = stopService(); });
        // The stop signal is set while the step still runs (traced once the configuration, read
        // as the registration begins, switched the trace on); then the held command goes on.
        if (row.hold != nullptr) {
            EXPECT_TRUE(eventually([] { return contains(readText(TRACE_LOG_PATH), " : SetSignalEvtPresentinQueue. \n"); }));
        }
        SetEvent(release);
        bool const stopped = eventually([] { return serviceState() == SERVICE_STOPPED; });
        EXPECT_TRUE(stopped);
        if (!stopped)
            TerminateProcess(process, 1);  // the stop was lost: end it, so the test ends too
        stop.join();
        EXPECT_EQ(0u, stopError) << "the service manager refused the stop control";
        endHold.release();
        EXPECT_EQ(WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        std::string const log = readText("C:\\vantrel\\standin\\eventlog.txt");
        EXPECT_TRUE(contains(log, "information VantrelTanderSvc|Cindral in OnStop\n")) << log;
        EXPECT_FALSE(contains(log, "Service Start Successfull.")) << log;
        EXPECT_FALSE(contains(log, "error ")) << log;
        EXPECT_EQ(run(TANDER_SEAMED_EXE, L"-remove"), "VantrelTanderSvc is removed.\n");
        // The next row installs it again.
        EXPECT_TRUE(eventually(serviceDeleted));
        CloseHandle(process);
        CloseHandle(release);
        CloseHandle(reached);
    }
}

}  // namespace
