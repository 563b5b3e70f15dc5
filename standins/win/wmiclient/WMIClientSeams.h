#ifndef STANDINS_WIN_WMICLIENT_WMICLIENTSEAMS_H
#define STANDINS_WIN_WMICLIENT_WMICLIENTSEAMS_H

// What a real WMI call gives the adapter and a test under wine has to make itself: the calling
// client's impersonation (outside a COM call CoImpersonateClient answers RPC_E_CALL_COMPLETE,
// 0x80010117), the WMI locator (wine's answers 0x8004100E for root\qvk), and the check of a
// permanent consumer's SID (the authorisation API is not implemented in wine).
//
// WMIClientSeams installs, for its lifetime, a seam table (cim/adap/wmi/WMISeams.h) whose
// impersonation makes the calling thread run under the token of the test's choice (the process's
// own, one allowing identification only, a given token, or a failure), whose locator connects to
// a namespace the test gives, and whose SID check answers the test's decision. Revert ends the
// thread's impersonation.
//
// Threads: install and remove while no request runs; the impersonation acts on the calling
// thread. One instance at a time.

#include <windows.h>
#include <wbemidl.h>

#include <string>
#include <vector>

namespace standins::win {

enum class FakeClient {
    Self,          // the process's own token, impersonation level
    IdentifyOnly,  // the process's own token, identification level
    Token,         // the token given with useToken
    Fails          // impersonation fails with the status given with failWith
};

class WMIClientSeams {
public:
    WMIClientSeams();
    ~WMIClientSeams();
    WMIClientSeams(const WMIClientSeams&) = delete;
    WMIClientSeams& operator=(const WMIClientSeams&) = delete;

    void client(FakeClient kind) { s_Client = kind; }
    // An impersonation token the Token client runs under; borrowed, must outlive its use.
    void useToken(HANDLE token) { s_Token = token; }
    void failWith(HRESULT status) { s_Failure = status; }
    // The namespace the locator connects to (a reference is taken per connection); null makes
    // the connection fail with WBEM_E_INVALID_NAMESPACE.
    void connectTo(IWbemServices* services) { s_Connected = services; }
    // The decision for a permanent consumer's SID.
    void grantSids(bool granted) { s_SidGranted = granted; }

    // Namespaces asked of the locator, in order.
    static std::vector<std::wstring> connections() { return s_Connections; }
    // Impersonations begun and reverts done.
    static int impersonations() { return s_Impersonations; }
    static int reverts() { return s_Reverts; }

private:
    static HRESULT impersonate();
    static HRESULT revert();
    static HRESULT locator(IWbemLocator** locator);
    static bool sidGranted(PSECURITY_DESCRIPTOR descriptor, PSID sid, DWORD access);

    static FakeClient s_Client;
    static HANDLE s_Token;
    static HRESULT s_Failure;
    static IWbemServices* s_Connected;
    static bool s_SidGranted;
    static std::vector<std::wstring>& s_Connections;  // made once, never destroyed
    static int s_Impersonations;
    static int s_Reverts;
};

// A new impersonation token of this process's user with the built-in Administrators group
// disabled (deny-only); the caller closes it. Null when the system refuses.
HANDLE restrictedTokenWithoutAdministrators();

} // namespace standins::win

#endif // STANDINS_WIN_WMICLIENT_WMICLIENTSEAMS_H
