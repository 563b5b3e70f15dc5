#include "cacheupdate/ProviderCache.h"

#include <cstdlib>
#include <vector>

#include "cacheupdate/ServerSocket.h"
#include "cacheupdate/ServiceWorker.h"
#include "cacheupdate/TraceLog.h"

std::string vantrelProviderName;

namespace {

char const PROVIDER_MANUFACTURER[] = "Vantrel Logic";
char const POWERSHELL_BELOW_WINDIR[] = "\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";
constexpr DWORD LOOKUP_PASS_PAUSE_MS = 500;

// The characters PowerShell accepts as a single quote; inside a single-quoted literal each one
// is written twice to stand for itself.
bool pcIsPowerShellSingleQuote(wchar_t c)
{
    return c == L'\'' || c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201B;
}

// powershell.exe splits its command line into arguments (blanks and tabs separate them, double
// quotes and the backslashes before them are taken away) and joins them again with one blank. A
// token that this would change goes into double quotes with the usual escapes, so that the
// split gives it back whole.
bool pcSplitChangesToken(std::wstring const& token)
{
    return token.find_first_of(L"\"\t\n\v\r") != std::wstring::npos ||
           token.find(L"  ") != std::wstring::npos;
}

std::wstring pcQuoteForSplit(std::wstring const& token)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : token) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(2 * backslashes + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    out += L'"';
    return out;
}

void pcReportExitCodeFailure(char const* statusText)
{
    DWORD error = GetLastError();
    TraceLog("GetExitCodeProcess - GetLastError(): %d\n", static_cast<int>(error));
    SendStatusText(statusText + std::to_string(error));
}

}  // namespace

int LocateVANTRELStorageProvider()
{
    TraceLog("LocateVANTRELStorageProvider.\n");
    if (OpenStorageProviderQuery() != 0)
        return 1;
    ULONGLONG const start = GetTickCount64() / 1000;
    ULONGLONG const limit = static_cast<ULONGLONG>(StorageProviderLookupLimitSeconds());
    for (;;) {
        std::vector<StorageProviderRow> rows;
        if (QueryStorageProviders(rows) != 0) {
            CloseStorageProviderQuery();
            return 1;
        }
        bool found = false;
        for (StorageProviderRow const& row : rows) {
            TraceLog("Query passed, getting properties.\n");
            TraceLog("LocateVANTRELStorageProvider strTemp: %s\n", row.manufacturer.c_str());
            if (row.manufacturer == PROVIDER_MANUFACTURER) {
                vantrelProviderName = row.name;
                TraceLog("vantrelProviderName: %s\n", vantrelProviderName.c_str());
                found = true;
            }
        }
        // A stop ends the pause and the lookup: the worker then ends its start-up.
        bool const stopped = WaitForStopSignal(LOOKUP_PASS_PAUSE_MS);
        if (found || stopped || GetTickCount64() / 1000 - start >= limit) {
            CloseStorageProviderQuery();
            return 0;
        }
    }
}

std::string GetPowerShellPath()
{
    char const* windir = std::getenv("WINDIR");
    if (windir == nullptr)
        return std::string();
    std::string path = std::string(windir) + POWERSHELL_BELOW_WINDIR;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::wstring BuildUpdateCacheCommand(std::wstring const& providerName)
{
    std::wstring literal = L"'";
    for (wchar_t c : providerName) {
        literal += c;
        if (pcIsPowerShellSingleQuote(c))
            literal += c;
    }
    literal += L'\'';
    if (pcSplitChangesToken(literal))
        literal = pcQuoteForSplit(literal);
    return L"Update-StorageProviderCache -Name " + literal + L" -DiscoveryLevel Level3";
}

std::unique_ptr<wchar_t[]> ToWideString(std::string const& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        length = 1;
    std::unique_ptr<wchar_t[]> wide(new wchar_t[length]());
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.get(), length);
    return wide;
}

void RunUpdateStorageProviderCache(std::string const& providerName)
{
    std::string const psPath = GetPowerShellPath();
    std::wstring const application(psPath.begin(), psPath.end());
    std::wstring commandLine =
        application + L" " + BuildUpdateCacheCommand(ToWideString(providerName).get());
    TraceLog("Command passed: %ls\n", commandLine.c_str());
    TraceLog("Powershell path: %s\n", psPath.c_str());

    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    DWORD startError = ERROR_ENVVAR_NOT_FOUND;  // no WINDIR: nothing to start
    if (!psPath.empty()) {
        started = CreateProcessW(application.c_str(), mutableLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
        if (!started)
            startError = GetLastError();
    }
    if (!started) {
        TraceLog("cmd execution FAILED\n");
        TraceLog("GetLastError(): %d\n", static_cast<int>(startError));
        SendStatusText("Update-StorageProviderCache Execution Failed to Start, Error: " +
                       std::to_string(startError));
        TraceLog("Run() Exiting\n");
        return;
    }
    TraceLog("1:: pi.dwProcessId: %d \n", static_cast<int>(process.dwProcessId));
    childProcessId = process.dwProcessId;
    SendStatusText("Update-StorageProviderCache Execution Started.", "Waiting........");

    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode))
        TraceLog("exitCode: %d \n", static_cast<int>(exitCode));
    else
        pcReportExitCodeFailure("Update-StorageProviderCache Execution failed at Start, Error:");
    WaitForSingleObject(process.hProcess, INFINITE);
    if (GetExitCodeProcess(process.hProcess, &exitCode)) {
        TraceLog("exitCodenew: %d \n", static_cast<int>(exitCode));
        if (exitCode != 0)
            TraceLog("UpdateStorageCache complete with failure - GetLastError(): %d\n",
                     static_cast<int>(GetLastError()));
    } else {
        pcReportExitCodeFailure("Update-StorageProviderCache Execution failed during Wait, Error:");
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    childProcessId = 0;
    TraceLog("cmd execution sucess\n");
    SendStatusText("Update-StorageProviderCache Execution Successfully Completed.");
    TraceLog("Run() Exiting\n");
}
