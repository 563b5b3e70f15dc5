#include "cim/adap/wmi/WMISeams.h"

#include <authz.h>

#include <atomic>

namespace cim::adap::wmi {

namespace {

HRESULT wmiSeamImpersonate() { return CoImpersonateClient(); }

HRESULT wmiSeamRevert() { return CoRevertToSelf(); }

HRESULT wmiSeamLocator(IWbemLocator** locator) {
    return CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                            reinterpret_cast<void**>(locator));
}

// An authorisation context built from the SID carries the account's group memberships, so the
// check grants what a token of that account would be granted.
bool wmiSeamSidGranted(PSECURITY_DESCRIPTOR descriptor, PSID sid, DWORD desiredAccess) {
    AUTHZ_RESOURCE_MANAGER_HANDLE manager = nullptr;
    if (!AuthzInitializeResourceManager(AUTHZ_RM_FLAG_NO_AUDIT, nullptr, nullptr, nullptr, nullptr,
                                        &manager))
        return false;
    bool granted = false;
    AUTHZ_CLIENT_CONTEXT_HANDLE client = nullptr;
    LUID const unused{0, 0};
    if (AuthzInitializeContextFromSid(0, sid, manager, nullptr, unused, nullptr, &client)) {
        AUTHZ_ACCESS_REQUEST request{};
        request.DesiredAccess = desiredAccess;
        ACCESS_MASK grantedMask = 0;
        DWORD error = ERROR_ACCESS_DENIED;
        AUTHZ_ACCESS_REPLY reply{};
        reply.ResultListLength = 1;
        reply.GrantedAccessMask = &grantedMask;
        reply.Error = &error;
        if (AuthzAccessCheck(0, client, &request, nullptr, descriptor, nullptr, 0, &reply, nullptr))
            granted = error == ERROR_SUCCESS && (grantedMask & desiredAccess) == desiredAccess;
        AuthzFreeContext(client);
    }
    AuthzFreeResourceManager(manager);
    return granted;
}

const WMISeams wmiSystemSeams{&wmiSeamImpersonate, &wmiSeamRevert, &wmiSeamLocator,
                              &wmiSeamSidGranted};

std::atomic<const WMISeams*> wmiInstalledSeams{&wmiSystemSeams};

} // namespace

const WMISeams& systemWMISeams() { return wmiSystemSeams; }

const WMISeams& wmiSeams() { return *wmiInstalledSeams.load(std::memory_order_acquire); }

void setWMISeamsForTesting(const WMISeams* seams) {
    wmiInstalledSeams.store(seams != nullptr ? seams : &wmiSystemSeams, std::memory_order_release);
}

} // namespace cim::adap::wmi
