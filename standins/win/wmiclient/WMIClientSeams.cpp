#include "standins/win/wmiclient/WMIClientSeams.h"

#include "cim/adap/wmi/WMISeams.h"

namespace standins::win {

FakeClient WMIClientSeams::s_Client = FakeClient::Self;
HANDLE WMIClientSeams::s_Token = nullptr;
HRESULT WMIClientSeams::s_Failure = RPC_E_CALL_COMPLETE;
IWbemServices* WMIClientSeams::s_Connected = nullptr;
bool WMIClientSeams::s_SidGranted = false;
std::vector<std::wstring>& WMIClientSeams::s_Connections = *new std::vector<std::wstring>();
int WMIClientSeams::s_Impersonations = 0;
int WMIClientSeams::s_Reverts = 0;

namespace {

// The locator: ConnectServer hands out a new reference to the chosen namespace.
class FakeWbemLocator final : public IWbemLocator {
public:
    FakeWbemLocator(IWbemServices* services, std::vector<std::wstring>& log)
        : m_Services(services), m_Log(log) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWbemLocator)) {
            *object = static_cast<IWbemLocator*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_References)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG const count = InterlockedDecrement(&m_References);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR nameSpace, const BSTR, const BSTR, const BSTR,
                                            LONG, const BSTR, IWbemContext*,
                                            IWbemServices** services) override {
        m_Log.push_back(nameSpace != nullptr ? nameSpace : L"");
        *services = nullptr;
        if (m_Services == nullptr)
            return WBEM_E_INVALID_NAMESPACE;
        m_Services->AddRef();
        *services = m_Services;
        return WBEM_S_NO_ERROR;
    }

private:
    ~FakeWbemLocator() = default;

    volatile LONG m_References = 1;
    IWbemServices* m_Services;
    std::vector<std::wstring>& m_Log;
};

} // namespace

WMIClientSeams::WMIClientSeams() {
    static const cim::adap::wmi::WMISeams seams{&WMIClientSeams::impersonate, &WMIClientSeams::revert,
                                                &WMIClientSeams::locator, &WMIClientSeams::sidGranted};
    s_Client = FakeClient::Self;
    s_Token = nullptr;
    s_Failure = RPC_E_CALL_COMPLETE;
    s_Connected = nullptr;
    s_SidGranted = false;
    s_Connections.clear();
    s_Impersonations = 0;
    s_Reverts = 0;
    cim::adap::wmi::setWMISeamsForTesting(&seams);
}

WMIClientSeams::~WMIClientSeams() {
    cim::adap::wmi::setWMISeamsForTesting(nullptr);
    RevertToSelf();
}

HRESULT WMIClientSeams::impersonate() {
    BOOL done = FALSE;
    switch (s_Client) {
    case FakeClient::Self:
        done = ImpersonateSelf(SecurityImpersonation);
        break;
    case FakeClient::IdentifyOnly:
        done = ImpersonateSelf(SecurityIdentification);
        break;
    case FakeClient::Token:
        done = SetThreadToken(nullptr, s_Token);
        break;
    case FakeClient::Fails:
        return s_Failure;
    }
    if (!done)
        return HRESULT_FROM_WIN32(GetLastError());
    ++s_Impersonations;
    return S_OK;
}

HRESULT WMIClientSeams::revert() {
    ++s_Reverts;
    return RevertToSelf() ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

HRESULT WMIClientSeams::locator(IWbemLocator** locator) {
    *locator = new FakeWbemLocator(s_Connected, s_Connections);
    return S_OK;
}

bool WMIClientSeams::sidGranted(PSECURITY_DESCRIPTOR, PSID, DWORD) { return s_SidGranted; }

HANDLE restrictedTokenWithoutAdministrators() {
    HANDLE process = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY,
                          &process))
        return nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    HANDLE restricted = nullptr;
    HANDLE impersonation = nullptr;
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &administrators)) {
        SID_AND_ATTRIBUTES disabled{administrators, 0};
        if (CreateRestrictedToken(process, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted)) {
            DuplicateToken(restricted, SecurityImpersonation, &impersonation);
            CloseHandle(restricted);
        }
        FreeSid(administrators);
    }
    CloseHandle(process);
    return impersonation;
}

} // namespace standins::win
