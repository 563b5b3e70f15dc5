#include <cstdio>
#include <cstdlib>

#include "cacheupdate/ServiceBase.h"

namespace {

wchar_t const END_RELEASE_EVENT[] = L"TanderStandinEndRelease";
// A hold whose test went away ends after this long.
constexpr DWORD END_HOLD_GUARD_MS = 120000;

// Run at the process's end, on the thread that returned from wmain, while the other threads
// (the service manager's dispatcher among them) still run.
void holdTheEnd()
{
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, END_RELEASE_EVENT);
    if (release == nullptr)
        return;
    WaitForSingleObject(release, END_HOLD_GUARD_MS);
    CloseHandle(release);
}

// Once per process, at its first entry, and only when a test made the release event: the end is
// held until the test sets it.
void holdTheEndWhenAsked()
{
    static bool const asked = [] {
        HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, END_RELEASE_EVENT);
        if (release == nullptr)
            return false;
        CloseHandle(release);
        return std::atexit(holdTheEnd) == 0;
    }();
    (void)asked;
}

}  // namespace

void ReportServiceEvent(wchar_t const* source, WORD type, wchar_t const* text)
{
    holdTheEndWhenAsked();
    FILE* f = std::fopen("C:\\vantrel\\standin\\eventlog.txt", "a");
    if (f == nullptr)
        return;
    std::fprintf(f, "%s %ls|%ls\n", type == EVENTLOG_ERROR_TYPE ? "error" : "information", source, text);
    std::fclose(f);
}
