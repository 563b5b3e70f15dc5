#ifndef CIM_ADAP_WMI_WMISEAMS_H
#define CIM_ADAP_WMI_WMISEAMS_H

// The COM and security calls of the WMI adapter that only a real WMI call can answer, behind one
// table: impersonation of the calling client (CoImpersonateClient answers RPC_E_CALL_COMPLETE
// outside a COM call), the WMI locator, and the access check of a permanent consumer's SID (the
// authorisation API that answers it is Windows-only). The product uses the system calls; tests
// install stand-ins (standins/win) that impersonate a token of their choice, hand out a fake
// locator, or decide for a SID.
//
// Threads: the table is read on every request; install and restore it only while no request runs.

#include <windows.h>
#include <wbemidl.h>

namespace cim::adap::wmi {

struct WMISeams {
    // CoImpersonateClient.
    HRESULT (*impersonateClient)();
    // CoRevertToSelf.
    HRESULT (*revertToSelf)();
    // CoCreateInstance of the WMI locator, in process, IID_IWbemLocator.
    HRESULT (*createLocator)(IWbemLocator** locator);
    // True when `descriptor` grants `desiredAccess` (already mapped) to a token of the account
    // `sid` with its group memberships.
    bool (*sidGranted)(PSECURITY_DESCRIPTOR descriptor, PSID sid, DWORD desiredAccess);
};

// The table in use.
const WMISeams& wmiSeams();
// Test hook: installs `seams`, which must outlive its use (null restores the system calls).
void setWMISeamsForTesting(const WMISeams* seams);
// The system calls' table.
const WMISeams& systemWMISeams();

} // namespace cim::adap::wmi

#endif // CIM_ADAP_WMI_WMISEAMS_H
