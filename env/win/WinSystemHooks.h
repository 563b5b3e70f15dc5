#ifndef ENV_WIN_WINSYSTEMHOOKS_H
#define ENV_WIN_WINSYSTEMHOOKS_H

// Test hooks of the Windows system services, for what a test cannot observe or arrange through
// the system itself: the event log (wine accepts entries and shows none) and the logon call.
// Each hook has the signature of the Windows function it replaces; null restores the system's.
// Production code never sets them. Also the offset rule of getTimeOffset, for fixed clock
// readings.

#include <windows.h>

namespace env::winhooks {

// The three calls of System::logEvent.
struct EventLogApi {
    HANDLE(WINAPI* registerEventSource)(LPCSTR server, LPCSTR source);
    BOOL(WINAPI* reportEvent)(HANDLE log, WORD type, WORD category, DWORD eventId, PSID user,
                              WORD stringCount, DWORD dataSize, LPCSTR* strings, LPVOID data);
    BOOL(WINAPI* deregisterEventSource)(HANDLE log);
};
// `api` must stay valid until the hook is reset.
void setEventLogApiForTesting(const EventLogApi* api);

using LogonUserFunction = BOOL(WINAPI*)(LPCSTR user, LPCSTR domain, LPCSTR password,
                                        DWORD logonType, DWORD provider, PHANDLE token);
void setLogonUserForTesting(LogonUserFunction function);

// The offset of local time from UTC given both clock readings of one instant (the rule of
// System::getTimeOffset): minutes never negative, sign '+' when local time is ahead or equal.
void offsetBetween(const SYSTEMTIME& utc, const SYSTEMTIME& local, int& minutes, char& sign);

} // namespace env::winhooks

#endif // ENV_WIN_WINSYSTEMHOOKS_H
