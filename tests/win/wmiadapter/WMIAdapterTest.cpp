// The WMI adapter with the provider side started, as WMI drives it: adapters from the class
// factory, Initialize with a stand-in namespace whose class objects carry the system properties,
// then each request kind on the server profile's classes and on a class no provider serves, the
// reports each request makes, indications reaching the event sink, and the clean-up of several
// adapters. The client's impersonation and the locator come from the client seams.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimValue.h"
#include "cim/adap/wmi/WMIAdapter.h"
#include "cim/adap/wmi/WMIAdapterFactory.h"
#include "cim/adap/wmi/WMIHelper.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "env/System.h"
#include "standins/win/wbem/FakeWbemClassObject.h"
#include "standins/win/wbem/FakeWbemServices.h"
#include "standins/win/wmiclient/RecordingInitSink.h"
#include "standins/win/wmiclient/WMIClientSeams.h"
#include "tests/env/EnvSandbox.h"
#include "tests/win/wmiadapter/WMITestText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
STDAPI DllCanUnloadNow();

namespace {

using cim::adap::wmi::WMIAdapter;
using standins::win::FakeClient;
using standins::win::FakeProperty;
using standins::win::FakeRef;
using standins::win::FakeWbemClassObject;
using standins::win::FakeWbemServices;
using standins::win::RecordingInitSink;
using standins::win::RecordingObjectSink;
using standins::win::WMIClientSeams;

constexpr HRESULT NOT_FOUND = static_cast<HRESULT>(WBEM_E_NOT_FOUND);
constexpr HRESULT FAILED_STATUS = static_cast<HRESULT>(WBEM_E_FAILED);

FakeProperty key(const wchar_t* name) { return FakeProperty{name, CIM_STRING, true}; }
FakeProperty text(const wchar_t* name) { return FakeProperty{name, CIM_STRING, false}; }
FakeProperty numbers(const wchar_t* name) { return FakeProperty{name, CIM_FLAG_ARRAY | CIM_UINT16, false}; }

// The stand-in namespace root\qvk with the classes the tests request.
FakeWbemServices* makeNamespace() {
    FakeWbemServices* nameSpace = FakeWbemServices::create();
    auto add = [&](const wchar_t* name, std::vector<FakeProperty> properties) {
        FakeRef<FakeWbemClassObject> const object(
            FakeWbemClassObject::create(L"TESTHOST", L"root\\qvk", name, std::move(properties)));
        nameSpace->addClass(name, object.get());
    };
    add(L"QVK_NameSpace", {key(L"SystemCreationClassName"), key(L"SystemName"),
                           key(L"ObjectManagerCreationClassName"), key(L"ObjectManagerName"),
                           key(L"CreationClassName"), key(L"Name"),
                           FakeProperty{L"ClassType", CIM_UINT16, false}, text(L"ClassTypeVersion")});
    add(L"QVK_ObjectManager", {key(L"SystemCreationClassName"), key(L"SystemName"),
                               key(L"CreationClassName"), key(L"Name"), text(L"ElementName"),
                               text(L"Description"), numbers(L"OperationalStatus"),
                               FakeProperty{L"Started", CIM_BOOLEAN, false}});
    add(L"QVK_ComputerSystem", {key(L"CreationClassName"), key(L"Name"), text(L"ElementName"),
                                text(L"NameFormat"), numbers(L"OperationalStatus")});
    add(L"QVK_NoSuchThing", {key(L"Name")});
    add(L"QVK_VexKitCmd", {key(L"InstanceID"), text(L"ElementName"), FakeProperty{L"CmdType", CIM_UINT8, false},
                           FakeProperty{L"Cmd", CIM_UINT8, false}, FakeProperty{L"DataSize", CIM_UINT32, false},
                           FakeProperty{L"PData", CIM_FLAG_ARRAY | CIM_UINT8, false},
                           FakeProperty{L"ReturnCode", CIM_UINT32, false}});
    add(L"QVK_AlertIndication", {text(L"Description")});
    return nameSpace;
}

using wmitest::textOf;

std::vector<HRESULT> statuses(const RecordingObjectSink* sink) {
    std::vector<HRESULT> result;
    for (auto const& status : sink->statuses())
        result.push_back(status.status);
    return result;
}

struct Bstr {
    explicit Bstr(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
    BSTR value;
};

// A new adapter from the factory, initialised with `nameSpace` as WMI would.
IWbemServices* startAdapter(FakeWbemServices* nameSpace) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, DllGetClassObject(cim::adap::wmi::CLSID_WMIAdapter, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory)));
    IWbemServices* services = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IWbemServices,
                                            reinterpret_cast<void**>(&services)));
    factory->Release();
    IWbemProviderInit* init = nullptr;
    services->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(&init));
    FakeRef<RecordingInitSink> const sink(RecordingInitSink::create());
    Bstr const name(L"root\\qvk");
    EXPECT_EQ(WBEM_S_NO_ERROR,
              init->Initialize(nullptr, 0, name.value, nullptr, nameSpace, nullptr, sink.get()));
    EXPECT_EQ(std::vector<LONG>{WBEM_S_INITIALIZED}, sink->statuses());
    init->Release();
    return services;
}

void sandboxConfiguration() {
    envtest::resetAll();
    envtest::writeFile(envtest::sandboxDir() + "\\morvath.conf",
                       "DATA_DIR=" + envtest::sandboxDir() + "\nLIBRARY_DIR=" + envtest::sandboxDir() + "\n");
}

class WMIAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandboxConfiguration();
        m_Namespace = makeNamespace();
        m_Seams.connectTo(m_Namespace);
        m_Adapter = start();
        ASSERT_NE(nullptr, m_Adapter);
    }
    void TearDown() override {
        if (m_Adapter != nullptr)
            m_Adapter->Release();
        m_Namespace->Release();
        EXPECT_EQ(0, WMIAdapter::initCount());
        EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
    }

    // A new adapter from the factory, initialised with the stand-in namespace.
    IWbemServices* start() { return startAdapter(m_Namespace); }

    HRESULT enumerate(const wchar_t* className, RecordingObjectSink* sink) {
        Bstr const name(className);
        return m_Adapter->CreateInstanceEnumAsync(name.value, 0, nullptr, sink);
    }
    HRESULT get(const wchar_t* path, RecordingObjectSink* sink) {
        Bstr const text(path);
        return m_Adapter->GetObjectAsync(text.value, 0, nullptr, sink);
    }

    WMIClientSeams m_Seams;
    FakeWbemServices* m_Namespace = nullptr;
    IWbemServices* m_Adapter = nullptr;
};

TEST_F(WMIAdapterTest, NameSpacesComeInteropFirstThroughOneConnectionToTheInternalNamespace) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        EXPECT_EQ(WBEM_S_NO_ERROR, enumerate(L"QVK_NameSpace", sink.get()));
        ASSERT_EQ(2u, sink->indicated().size());
        EXPECT_EQ(L"root/InterOp", textOf(sink->indicated()[0].get(), L"Name"));
        EXPECT_EQ(L"root/qvk", textOf(sink->indicated()[1].get(), L"Name"));
        EXPECT_EQ(L"2.26", textOf(sink->indicated()[1].get(), L"ClassTypeVersion"));
        EXPECT_EQ(std::vector<HRESULT>{WBEM_S_NO_ERROR}, statuses(sink.get()));
    }
    // Connected once for this initialisation, not once per enumeration.
    EXPECT_EQ(std::vector<std::wstring>{L"root\\qvk"}, WMIClientSeams::connections());
}

TEST_F(WMIAdapterTest, ObjectManagerIsFoundByItsPath) {
    // Its own keys: the SystemName is this host's name.
    std::string const host = env::System::getHostName();
    std::wstring const keys =
        L"\\\\TESTHOST\\root\\qvk:QVK_ObjectManager.CreationClassName=\"QVK_ObjectManager\","
        L"Name=\"Vantrel : Quorvan ObjectManager\",SystemCreationClassName=\"QVK_ComputerSystem\",SystemName=\"";
    FakeRef<RecordingObjectSink> const other(RecordingObjectSink::create());
    EXPECT_EQ(NOT_FOUND, get((keys + L"another host\"").c_str(), other.get()));
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, get((keys + std::wstring(host.begin(), host.end()) + L"\"").c_str(), sink.get()));
    ASSERT_EQ(1u, sink->indicated().size());
    EXPECT_EQ(L"Vantrel : Quorvan ObjectManager Version Alpha1",
              textOf(sink->indicated()[0].get(), L"Description"));
    EXPECT_EQ(L"QVK", textOf(sink->indicated()[0].get(), L"ElementName"));
    EXPECT_EQ(std::vector<HRESULT>{WBEM_S_NO_ERROR}, statuses(sink.get()));
}

TEST_F(WMIAdapterTest, EveryFailedGetIsReportedExactlyOnce) {
    struct Row {
        const char* name;
        const wchar_t* path;
        HRESULT expected;
    };
    Row const rows[] = {
        {"class no provider serves", L"QVK_NoSuchThing.Name=\"a\"", NOT_FOUND},
        {"class the namespace does not know", L"QVK_Missing.Name=\"a\"", NOT_FOUND},
        {"namespace without its Name key", L"QVK_NameSpace.SystemName=\"a\"", FAILED_STATUS},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        EXPECT_EQ(row.expected, get(row.path, sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{row.expected}, statuses(sink.get()));
        EXPECT_TRUE(sink->indicated().empty());
    }
}

TEST_F(WMIAdapterTest, EnumerationOfAnUnservedClassSucceedsEmptyAndANullSinkIsRefused) {
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, enumerate(L"QVK_NoSuchThing", sink.get()));
    EXPECT_TRUE(sink->indicated().empty());
    EXPECT_EQ(std::vector<HRESULT>{WBEM_S_NO_ERROR}, statuses(sink.get()));
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_INVALID_PARAMETER), enumerate(L"QVK_NameSpace", nullptr));
}

TEST_F(WMIAdapterTest, PutCreatesOrModifiesThroughTheProviderAndAnUnservedClassFailsOnce) {
    IWbemClassObject* unserved = nullptr;
    Bstr const unservedName(L"QVK_NoSuchThing");
    ASSERT_EQ(WBEM_S_NO_ERROR, m_Namespace->GetObject(unservedName.value, 0, nullptr, &unserved, nullptr));
    FakeRef<IWbemClassObject> created;
    ASSERT_EQ(WBEM_S_NO_ERROR, unserved->SpawnInstance(0, created.out()));
    unserved->Release();
    {
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        EXPECT_EQ(static_cast<HRESULT>(WBEM_E_INVALID_CLASS),
                  m_Adapter->PutInstanceAsync(created.get(), 0, nullptr, sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{static_cast<HRESULT>(WBEM_E_INVALID_CLASS)}, statuses(sink.get()));
    }
    // An existing computer system (its keys set: a path): modified through the provider, which
    // does not support it.
    IWbemClassObject* systemClass = nullptr;
    Bstr const systemName(L"QVK_ComputerSystem");
    ASSERT_EQ(WBEM_S_NO_ERROR, m_Namespace->GetObject(systemName.value, 0, nullptr, &systemClass, nullptr));
    FakeRef<IWbemClassObject> existing;
    ASSERT_EQ(WBEM_S_NO_ERROR, systemClass->SpawnInstance(0, existing.out()));
    systemClass->Release();
    for (const wchar_t* name : {L"CreationClassName", L"Name"}) {
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(name[0] == L'C' ? L"QVK_ComputerSystem" : L"TESTHOST");
        ASSERT_EQ(WBEM_S_NO_ERROR, existing->Put(name, 0, &value, 0));
        VariantClear(&value);
    }
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    HRESULT const notSupported = cim::adap::wmi::WMIHelper::convertQelaErrorCodeToWmiErrorCode(7);
    EXPECT_EQ(notSupported, m_Adapter->PutInstanceAsync(existing.get(), 0, nullptr, sink.get()));
    EXPECT_EQ(std::vector<HRESULT>{notSupported}, statuses(sink.get()));
}

TEST_F(WMIAdapterTest, DeleteOfAnUnservedClassSucceedsAndAProviderFailureIsFailed) {
    struct Row {
        const char* name;
        const wchar_t* path;
        HRESULT expected;
    };
    Row const rows[] = {
        {"unserved class", L"QVK_NoSuchThing.Name=\"a\"", WBEM_S_NO_ERROR},
        {"provider refuses", L"QVK_ComputerSystem.CreationClassName=\"QVK_ComputerSystem\",Name=\"x\"",
         FAILED_STATUS},
        {"class unknown to the namespace", L"QVK_Missing.Name=\"a\"", FAILED_STATUS},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        Bstr const path(row.path);
        EXPECT_EQ(row.expected, m_Adapter->DeleteInstanceAsync(path.value, 0, nullptr, sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{row.expected}, statuses(sink.get()));
    }
}

TEST_F(WMIAdapterTest, MethodOnAMissingTargetIsNotFoundAndOnAServerClassNotSupported) {
    struct Row {
        const char* name;
        const wchar_t* path;
        HRESULT expected;
    };
    Row const rows[] = {
        // The namespace provider answers any Name; its methods are the base's "not supported".
        {"server class", L"QVK_NameSpace.Name=\"root/qvk\"",
         cim::adap::wmi::WMIHelper::convertQelaErrorCodeToWmiErrorCode(7)},
        {"class without provider", L"QVK_NoSuchThing.Name=\"a\"",
         cim::adap::wmi::WMIHelper::convertQelaErrorCodeToWmiErrorCode(7)},
    };
    Bstr const method(L"RequestStateChange");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        Bstr const path(row.path);
        EXPECT_EQ(row.expected,
                  m_Adapter->ExecMethodAsync(path.value, method.value, 0, nullptr, nullptr, sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{row.expected}, statuses(sink.get()));
        EXPECT_TRUE(sink->indicated().empty());
    }
}

TEST_F(WMIAdapterTest, ImpersonationDecidesHowARequestRuns) {
    m_Seams.failWith(RPC_E_CALL_COMPLETE);
    m_Seams.client(FakeClient::Fails);
    {
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        EXPECT_EQ(RPC_E_CALL_COMPLETE, get(L"QVK_NameSpace.Name=\"root/qvk\"", sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{RPC_E_CALL_COMPLETE}, statuses(sink.get()));
    }
    {
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        Bstr const path(L"QVK_NoSuchThing.Name=\"a\"");
        EXPECT_EQ(FAILED_STATUS, m_Adapter->DeleteInstanceAsync(path.value, 0, nullptr, sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{FAILED_STATUS}, statuses(sink.get()));
    }
    // A client that allows identification only is served in the provider's own context: the
    // impersonation is reverted at once, and once more when the request ends.
    m_Seams.client(FakeClient::IdentifyOnly);
    int const reverts = WMIClientSeams::reverts();
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, enumerate(L"QVK_NameSpace", sink.get()));
    EXPECT_EQ(2u, sink->indicated().size());
    EXPECT_EQ(reverts + 2, WMIClientSeams::reverts());
}

TEST_F(WMIAdapterTest, IndicationsReachTheEventSinkWhileEnabled) {
    IWbemEventProvider* events = nullptr;
    ASSERT_EQ(S_OK, m_Adapter->QueryInterface(IID_IWbemEventProvider, reinterpret_cast<void**>(&events)));
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, events->ProvideEvents(sink.get(), 0));
    EXPECT_TRUE(cim::prov::ProviderFacade::getIsIndicationsEnabled());

    cim::adap::CimObjectPath path("TESTHOST", "root/qvk", "QVK_AlertIndication", {});
    cim::adap::CimInstance const alert(
        path, {{"Description", cim::adap::CimValue("drive failed", cim::adap::CimValueType::STRING)}});
    cim::adap::CimInstance indication = alert;
    WMIAdapter::singleton()->deliverIndication(path, indication);
    ASSERT_EQ(1u, sink->indicated().size());
    EXPECT_EQ(L"drive failed", textOf(sink->indicated()[0].get(), L"Description"));

    // A class WMI does not know: the sink hears the failure, the provider gets no exception.
    cim::adap::CimObjectPath unknownPath("TESTHOST", "root/qvk", "QVK_UnknownIndication", {});
    cim::adap::CimInstance unknown(unknownPath, {});
    EXPECT_NO_THROW(WMIAdapter::singleton()->deliverIndication(unknownPath, unknown));
    EXPECT_EQ(1u, sink->indicated().size());
    EXPECT_EQ(std::vector<HRESULT>{NOT_FOUND}, statuses(sink.get()));

    // A second subscription replaces the sink: the next indication goes to it alone.
    FakeRef<RecordingObjectSink> const second(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, events->ProvideEvents(second.get(), 0));
    WMIAdapter::singleton()->deliverIndication(path, indication);
    EXPECT_EQ(1u, sink->indicated().size());
    EXPECT_EQ(1u, second->indicated().size());

    // Any adapter released to zero switches indications off for the module.
    IWbemServices* other = start();
    other->Release();
    EXPECT_FALSE(cim::prov::ProviderFacade::getIsIndicationsEnabled());
    WMIAdapter::singleton()->deliverIndication(path, indication);
    EXPECT_EQ(1u, second->indicated().size());
    events->Release();
}

TEST_F(WMIAdapterTest, TwoAdaptersReleasedInEitherOrderUnloadOnlyAtTheLast) {
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first adapter released first" : "second released first");
        if (m_Adapter == nullptr)
            m_Adapter = start();
        IWbemServices* second = start();
        EXPECT_EQ(2, WMIAdapter::initCount());
        WMIAdapter* const singleton = WMIAdapter::singleton();
        ASSERT_NE(nullptr, singleton);
        (firstGoesFirst ? m_Adapter : second)->Release();
        EXPECT_EQ(1, WMIAdapter::initCount());
        EXPECT_EQ(singleton, WMIAdapter::singleton());
        EXPECT_EQ(S_FALSE, DllCanUnloadNow());
        (firstGoesFirst ? second : m_Adapter)->Release();
        m_Adapter = nullptr;
        EXPECT_EQ(0, WMIAdapter::initCount());
        EXPECT_EQ(nullptr, WMIAdapter::singleton());
        EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
        EXPECT_EQ(S_OK, DllCanUnloadNow());
    }
}

// ---- puts that succeed: a client's stored raw command request

// A raw command request as a WMI client makes one: spawned from its class, the key and the command
// set. Setting the key gives the object a path, new or not.
FakeRef<IWbemClassObject> commandRequest(FakeWbemServices* nameSpace, const std::wstring& id,
                                         unsigned char command) {
    FakeRef<IWbemClassObject> requestClass;
    Bstr const className(L"QVK_VexKitCmd");
    EXPECT_EQ(WBEM_S_NO_ERROR, nameSpace->GetObject(className.value, 0, nullptr, requestClass.out(), nullptr));
    FakeRef<IWbemClassObject> request;
    EXPECT_EQ(WBEM_S_NO_ERROR, requestClass->SpawnInstance(0, request.out()));
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(id.c_str());
    EXPECT_EQ(WBEM_S_NO_ERROR, request->Put(L"InstanceID", 0, &value, 0));
    VariantClear(&value);
    value.vt = VT_UI1;
    value.bVal = 6;
    EXPECT_EQ(WBEM_S_NO_ERROR, request->Put(L"CmdType", 0, &value, 0));
    value.bVal = command;
    EXPECT_EQ(WBEM_S_NO_ERROR, request->Put(L"Cmd", 0, &value, 0));
    return request;
}

TEST_F(WMIAdapterTest, AVexKitCmdIsCreatedModifiedAndDeletedThroughTheAdapter) {
    // The command of the request at `path` as a get answers it; -1 when no one object comes.
    auto commandAt = [&](const std::wstring& path) {
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        get(path.c_str(), sink.get());
        if (sink->indicated().size() != 1)
            return -1L;
        VARIANT value;
        VariantInit(&value);
        sink->indicated()[0]->Get(L"Cmd", 0, &value, nullptr, nullptr);
        long const command = SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4)) ? value.lVal : -2L;
        VariantClear(&value);
        return command;
    };
    auto put = [&](IWbemClassObject* object, long flags) {
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        HRESULT const answer = m_Adapter->PutInstanceAsync(object, flags, nullptr, sink.get());
        EXPECT_EQ(std::vector<HRESULT>{answer}, statuses(sink.get()));
        return answer;
    };
    struct Row {
        const char* name;
        long createFlags;
        long modifyFlags;
    };
    Row const rows[] = {
        {"the flags say create, then update", WBEM_FLAG_CREATE_ONLY, WBEM_FLAG_UPDATE_ONLY},
        {"no flags: the path decides", WBEM_FLAG_CREATE_OR_UPDATE, WBEM_FLAG_CREATE_OR_UPDATE},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::wstring const id = row.createFlags == WBEM_FLAG_CREATE_ONLY ? L"Request-A" : L"Request-B";
        std::wstring const path = L"QVK_VexKitCmd.InstanceID=\"" + id + L"\"";
        EXPECT_EQ(WBEM_S_NO_ERROR, put(commandRequest(m_Namespace, id, 3).get(), row.createFlags));
        EXPECT_EQ(3, commandAt(path));
        EXPECT_EQ(WBEM_S_NO_ERROR, put(commandRequest(m_Namespace, id, 7).get(), row.modifyFlags));
        EXPECT_EQ(7, commandAt(path));
        {
            FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
            EXPECT_EQ(WBEM_S_NO_ERROR, enumerate(L"QVK_VexKitCmd", sink.get()));
            EXPECT_EQ(1u, sink->indicated().size()) << "a modify makes no second request";
        }
        FakeRef<RecordingObjectSink> const deleted(RecordingObjectSink::create());
        Bstr const pathText(path.c_str());
        EXPECT_EQ(WBEM_S_NO_ERROR, m_Adapter->DeleteInstanceAsync(pathText.value, 0, nullptr, deleted.get()));
        EXPECT_EQ(std::vector<HRESULT>{WBEM_S_NO_ERROR}, statuses(deleted.get()));
        EXPECT_EQ(-1, commandAt(path));
    }
    // Modifying a request that is not stored: the provider answers nothing, which is not found.
    EXPECT_EQ(NOT_FOUND, put(commandRequest(m_Namespace, L"Missing", 1).get(), WBEM_FLAG_UPDATE_ONLY));
    EXPECT_EQ(-1, commandAt(L"QVK_VexKitCmd.InstanceID=\"Missing\""));
}

// ---- what the sink sees

TEST(RecordingObjectSinkTest, ARefusedIndicateAndAnIndicateAfterTheClosingStatusAreBothSeen) {
    FakeRef<FakeWbemClassObject> const definition(
        FakeWbemClassObject::create(L"TESTHOST", L"root\\qvk", L"QVK_Thing", {key(L"Name")}));
    FakeRef<IWbemClassObject> object;
    ASSERT_EQ(WBEM_S_NO_ERROR, definition->SpawnInstance(0, object.out()));
    IWbemClassObject* objects[] = {object.get()};
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, sink->Indicate(1, objects));
    EXPECT_EQ(WBEM_S_NO_ERROR, sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_S_NO_ERROR, nullptr, nullptr));
    EXPECT_FALSE(sink->indicatedAfterStatus());
    sink->failIndicate(WBEM_E_CALL_CANCELLED);
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_CALL_CANCELLED), sink->Indicate(1, objects));
    EXPECT_EQ(1u, sink->indicated().size());
    EXPECT_TRUE(sink->indicatedAfterStatus());
}

TEST_F(WMIAdapterTest, ARefusedIndicateFailsTheRequestOnceAndNothingFollowsTheStatus) {
    // The object manager by its own keys: its SystemName is this host's name.
    std::string const host = env::System::getHostName();
    std::wstring const objectManagerPath =
        L"\\\\TESTHOST\\root\\qvk:QVK_ObjectManager.CreationClassName=\"QVK_ObjectManager\","
        L"Name=\"Vantrel : Quorvan ObjectManager\",SystemCreationClassName=\"QVK_ComputerSystem\","
        L"SystemName=\"" + std::wstring(host.begin(), host.end()) + L"\"";
    const wchar_t* const objectManager = objectManagerPath.c_str();
    struct Row {
        const char* name;
        std::function<HRESULT(RecordingObjectSink*)> request;
        size_t objects;  // what the request indicates when WMI takes it
    };
    Row const rows[] = {
        {"get", [&](RecordingObjectSink* sink) { return get(objectManager, sink); }, 1},
        {"enumeration", [&](RecordingObjectSink* sink) { return enumerate(L"QVK_NameSpace", sink); }, 2},
    };
    HRESULT const cancelled = static_cast<HRESULT>(WBEM_E_CALL_CANCELLED);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRef<RecordingObjectSink> const taken(RecordingObjectSink::create());
        EXPECT_EQ(WBEM_S_NO_ERROR, row.request(taken.get()));
        EXPECT_EQ(row.objects, taken->indicated().size());
        EXPECT_FALSE(taken->indicatedAfterStatus());

        FakeRef<RecordingObjectSink> const refusing(RecordingObjectSink::create());
        refusing->failIndicate(cancelled);
        EXPECT_EQ(cancelled, row.request(refusing.get()));
        EXPECT_EQ(std::vector<HRESULT>{cancelled}, statuses(refusing.get()));
        EXPECT_TRUE(refusing->indicated().empty());
        EXPECT_FALSE(refusing->indicatedAfterStatus());
    }
}

// ---- a start-up that fails

// Initialize still reports the provider initialised; every request then fails instead of
// answering from a half-built provider side, until the last release takes it down and the next
// initialisation starts again.
TEST(WMIStartupFailureTest, InitializeReportsItInitialisedAndEveryRequestFailsUntilTheNextStart) {
    sandboxConfiguration();
    FakeWbemServices* const nameSpace = makeNamespace();
    WMIClientSeams seams;
    seams.connectTo(nameSpace);
    cim::prov::smi13::setStorageAdapterFactory(nullptr);  // the start-up fails at its storage adapter
    IWbemServices* adapter = startAdapter(nameSpace);
    EXPECT_EQ(1, WMIAdapter::initCount());
    struct Row {
        const char* name;
        std::function<HRESULT(RecordingObjectSink*)> request;
    };
    Row const rows[] = {
        {"enumeration", [&](RecordingObjectSink* sink) {
             Bstr const name(L"QVK_NameSpace");
             return adapter->CreateInstanceEnumAsync(name.value, 0, nullptr, sink);
         }},
        {"get", [&](RecordingObjectSink* sink) {
             Bstr const path(L"QVK_NameSpace.Name=\"root/qvk\"");
             return adapter->GetObjectAsync(path.value, 0, nullptr, sink);
         }},
        {"put", [&](RecordingObjectSink* sink) {
             return adapter->PutInstanceAsync(commandRequest(nameSpace, L"R", 1).get(), 0, nullptr, sink);
         }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        EXPECT_EQ(FAILED_STATUS, row.request(sink.get()));
        EXPECT_EQ(std::vector<HRESULT>{FAILED_STATUS}, statuses(sink.get()));
        EXPECT_TRUE(sink->indicated().empty());
    }
    adapter->Release();
    EXPECT_EQ(0, WMIAdapter::initCount());

    cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
    adapter = startAdapter(nameSpace);
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR, rows[0].request(sink.get()));
    EXPECT_EQ(2u, sink->indicated().size());
    adapter->Release();
    nameSpace->Release();
    EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
}

} // namespace
