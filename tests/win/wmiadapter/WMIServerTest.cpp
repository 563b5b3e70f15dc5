// The COM in-process server and the event consumers' access check, in process: the factory, the
// module counts that decide unloading, the answers that need no provider start-up, and AccessCheck
// through the client seams. (The registration is tested on the DLL, WMIModuleTest.)

#include "cim/adap/wmi/WMIAdapter.h"
#include "cim/adap/wmi/WMIAdapterFactory.h"
#include "standins/win/wmiclient/RecordingInitSink.h"
#include "standins/win/wmiclient/WMIClientSeams.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
STDAPI DllCanUnloadNow();
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

namespace {

using cim::adap::wmi::CLSID_WMIAdapter;
using cim::adap::wmi::WMIAdapter;
using standins::win::FakeClient;
using standins::win::RecordingInitSink;
using standins::win::WMIClientSeams;

IClassFactory* factory() {
    IClassFactory* result = nullptr;
    EXPECT_EQ(S_OK, DllGetClassObject(CLSID_WMIAdapter, IID_IClassFactory,
                                      reinterpret_cast<void**>(&result)));
    return result;
}

IWbemServices* newAdapter() {
    IClassFactory* classFactory = factory();
    IWbemServices* services = nullptr;
    EXPECT_EQ(S_OK, classFactory->CreateInstance(nullptr, IID_IWbemServices,
                                                 reinterpret_cast<void**>(&services)));
    classFactory->Release();
    return services;
}

TEST(WMIServerTest, ClassObjectIsOnlyGivenForTheAdapterClass) {
    void* object = reinterpret_cast<void*>(1);
    CLSID const other = {0x11111111, 0x2222, 0x3333, {0, 1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(E_FAIL, DllGetClassObject(other, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_NOINTERFACE, DllGetClassObject(CLSID_WMIAdapter, IID_IWbemServices, &object));
    EXPECT_EQ(nullptr, object);

    IClassFactory* classFactory = factory();
    ASSERT_NE(nullptr, classFactory);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, classFactory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(static_cast<IUnknown*>(classFactory), unknown);
    unknown->Release();
    EXPECT_EQ(0u, classFactory->Release());
    EXPECT_EQ(S_OK, DllCanUnloadNow());
}

TEST(WMIServerTest, CreateInstanceRefusesAggregationAndUnknownInterfacesWithoutLeavingObjects) {
    IClassFactory* classFactory = factory();
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              classFactory->CreateInstance(reinterpret_cast<IUnknown*>(classFactory),
                                           IID_IWbemServices, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(0, cim::adap::wmi::getObjectCount());

    // An adapter lives while a failed CreateInstance destroys its own: the count stays above 0.
    IWbemServices* alive = newAdapter();
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, classFactory->CreateInstance(nullptr, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(1, cim::adap::wmi::getObjectCount());
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    alive->Release();
    EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
    classFactory->Release();
}

TEST(WMIServerTest, UnloadWaitsForLiveAdaptersAndServerLocks) {
    EXPECT_EQ(S_OK, DllCanUnloadNow());
    IWbemServices* adapter = newAdapter();
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    adapter->Release();
    EXPECT_EQ(S_OK, DllCanUnloadNow());

    IClassFactory* classFactory = factory();
    EXPECT_EQ(S_OK, classFactory->LockServer(TRUE));
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    EXPECT_EQ(S_OK, classFactory->LockServer(FALSE));
    EXPECT_EQ(S_OK, DllCanUnloadNow());
    classFactory->Release();
}

TEST(WMIServerTest, AdapterInterfacesShareOneIdentity) {
    IWbemServices* services = newAdapter();
    auto* adapter = static_cast<WMIAdapter*>(services);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, services->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IWbemEventProvider*>(adapter)), unknown);
    IWbemProviderInit* init = nullptr;
    ASSERT_EQ(S_OK, services->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(&init)));
    IWbemEventProviderSecurity* security = nullptr;
    ASSERT_EQ(S_OK, services->QueryInterface(IID_IWbemEventProviderSecurity,
                                             reinterpret_cast<void**>(&security)));
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, services->QueryInterface(IID_IClassFactory, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(3u, security->Release());
    EXPECT_EQ(2u, init->Release());
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(0u, services->Release());
    EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
}

TEST(WMIServerTest, UnsupportedOperationsAnswerNotSupportedAndTouchNothing) {
    IWbemServices* s = newAdapter();
    IWbemClassObject* object = reinterpret_cast<IWbemClassObject*>(1);
    IEnumWbemClassObject* enumerator = reinterpret_cast<IEnumWbemClassObject*>(1);
    BSTR text = SysAllocString(L"QVK_NameSpace");
    std::vector<std::pair<const char*, std::function<HRESULT()>>> const operations = {
        {"OpenNamespace", [&] { return s->OpenNamespace(text, 0, nullptr, nullptr, nullptr); }},
        {"CancelAsyncCall", [&] { return s->CancelAsyncCall(nullptr); }},
        {"QueryObjectSink", [&] { return s->QueryObjectSink(0, nullptr); }},
        {"GetObject", [&] { return s->GetObject(text, 0, nullptr, &object, nullptr); }},
        {"PutClass", [&] { return s->PutClass(object, 0, nullptr, nullptr); }},
        {"PutClassAsync", [&] { return s->PutClassAsync(object, 0, nullptr, nullptr); }},
        {"DeleteClass", [&] { return s->DeleteClass(text, 0, nullptr, nullptr); }},
        {"DeleteClassAsync", [&] { return s->DeleteClassAsync(text, 0, nullptr, nullptr); }},
        {"CreateClassEnum", [&] { return s->CreateClassEnum(text, 0, nullptr, &enumerator); }},
        {"CreateClassEnumAsync", [&] { return s->CreateClassEnumAsync(text, 0, nullptr, nullptr); }},
        {"PutInstance", [&] { return s->PutInstance(object, 0, nullptr, nullptr); }},
        {"DeleteInstance", [&] { return s->DeleteInstance(text, 0, nullptr, nullptr); }},
        {"CreateInstanceEnum", [&] { return s->CreateInstanceEnum(text, 0, nullptr, &enumerator); }},
        {"ExecQuery", [&] { return s->ExecQuery(text, text, 0, nullptr, &enumerator); }},
        {"ExecQueryAsync", [&] { return s->ExecQueryAsync(text, text, 0, nullptr, nullptr); }},
        {"ExecNotificationQuery",
         [&] { return s->ExecNotificationQuery(text, text, 0, nullptr, &enumerator); }},
        {"ExecNotificationQueryAsync",
         [&] { return s->ExecNotificationQueryAsync(text, text, 0, nullptr, nullptr); }},
        {"ExecMethod", [&] { return s->ExecMethod(text, text, 0, nullptr, nullptr, &object, nullptr); }},
    };
    for (auto const& operation : operations) {
        SCOPED_TRACE(operation.first);
        EXPECT_EQ(static_cast<HRESULT>(WBEM_E_NOT_SUPPORTED), operation.second());
    }
    EXPECT_EQ(reinterpret_cast<IWbemClassObject*>(1), object);
    EXPECT_EQ(reinterpret_cast<IEnumWbemClassObject*>(1), enumerator);
    SysFreeString(text);
    s->Release();
}

TEST(WMIServerTest, NullNamespaceIsRefusedOnceAndCountsNothing) {
    IWbemServices* services = newAdapter();
    IWbemProviderInit* init = nullptr;
    ASSERT_EQ(S_OK, services->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(&init)));
    RecordingInitSink* sink = RecordingInitSink::create();
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE),
              init->Initialize(nullptr, 0, nullptr, nullptr, nullptr, nullptr, sink));
    EXPECT_EQ(std::vector<LONG>{static_cast<LONG>(WBEM_E_INVALID_NAMESPACE)}, sink->statuses());
    EXPECT_EQ(0, WMIAdapter::initCount());
    EXPECT_EQ(nullptr, WMIAdapter::singleton());
    init->Release();
    // The release of an adapter that counted nothing counts nothing down.
    services->Release();
    EXPECT_EQ(0, WMIAdapter::initCount());
    EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
    sink->Release();
}

// ---------------------------------------------------------------- AccessCheck

class WMIAccessCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Services = newAdapter();
        ASSERT_EQ(S_OK, m_Services->QueryInterface(IID_IWbemEventProviderSecurity,
                                                   reinterpret_cast<void**>(&m_Security)));
    }
    void TearDown() override {
        m_Security->Release();
        m_Services->Release();
    }
    HRESULT check(const BYTE* sid = nullptr, long length = 0) {
        return m_Security->AccessCheck(L"WQL", L"select * from QVK_AlertIndication", length, sid);
    }

    WMIClientSeams m_Seams;
    IWbemServices* m_Services = nullptr;
    IWbemEventProviderSecurity* m_Security = nullptr;
};

TEST_F(WMIAccessCheckTest, TemporaryConsumerIsCheckedAgainstItsToken) {
    m_Seams.client(FakeClient::Self);
    EXPECT_EQ(WBEM_S_NO_ERROR, check()) << "wine's own token holds the built-in Administrators";
    EXPECT_EQ(1, WMIClientSeams::reverts());

    HANDLE restricted = standins::win::restrictedTokenWithoutAdministrators();
    ASSERT_NE(nullptr, restricted);
    m_Seams.useToken(restricted);
    m_Seams.client(FakeClient::Token);
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_ACCESS_DENIED), check());
    CloseHandle(restricted);

    m_Seams.client(FakeClient::Fails);
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_ACCESS_DENIED), check());
}

TEST_F(WMIAccessCheckTest, PermanentConsumerIsCheckedByItsSid) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID localService = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SERVICE_RID, 0, 0, 0, 0, 0, 0, 0,
                                         &localService));
    auto const* sid = static_cast<const BYTE*>(localService);
    long const length = static_cast<long>(GetLengthSid(localService));
    m_Seams.grantSids(true);
    EXPECT_EQ(WBEM_S_NO_ERROR, check(sid, length));
    m_Seams.grantSids(false);
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_ACCESS_DENIED), check(sid, length));
    // A SID longer than the length WMI gave is not read.
    m_Seams.grantSids(true);
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_ACCESS_DENIED), check(sid, length - 1));
    EXPECT_EQ(0, WMIClientSeams::impersonations());
    FreeSid(localService);
}

TEST(WMIThreadTokenTest, ThreadWithoutTokenIsAFailureNotARefusal) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAG:BAD:(A;;0x10000001;;;BA)", SDDL_REVISION_1, &descriptor, nullptr));
    GENERIC_MAPPING mapping{0, 0, 0xF0001, 0xF0001};
    RevertToSelf();
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_FAILED),
              WMIAdapter::checkThreadTokenAccess(descriptor, 1, &mapping));
    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    EXPECT_EQ(WBEM_S_NO_ERROR, WMIAdapter::checkThreadTokenAccess(descriptor, 1, &mapping));
    RevertToSelf();
    LocalFree(descriptor);
}

} // namespace
