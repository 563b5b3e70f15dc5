// The WMI adapter on the storage classes, with the integrated-RAID stand-in loaded as
// LIBRARY_DIR\veltolibtj.dll: its controllers enumerated, extrinsic methods with and without
// out-parameters, whose provider-detected failures travel as "ReturnValue" with a success status,
// and the lifecycle indications a method's change raises, delivered to the WMI event sink.

#include "cim/adap/wmi/WMIAdapter.h"
#include "cim/adap/wmi/WMIAdapterFactory.h"
#include "cim/prov/IndicationQueue.h"
#include "standins/win/wbem/FakeWbemClassObject.h"
#include "standins/win/wbem/FakeWbemServices.h"
#include "standins/win/wmiclient/RecordingInitSink.h"
#include "standins/win/wmiclient/WMIClientSeams.h"
#include "tests/env/EnvSandbox.h"
#include "tests/win/wmiadapter/WMITestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the WMI adapter in-process through its COM interfaces against a fake namespace and checks
// what arrives at recording sinks. The fixture writes the configuration, fills the namespace with
// class definitions, then obtains the adapter from its class factory and initializes it. The tests
// first enumerate a class to learn a key value, build an object path from it and execute a method
// on that path. Enumeration and method results are read from the sink as soon as the call returns,
// whereas indications come from another thread and have to be waited for. Teardown expects the
// adapter's object count to be back at zero, so a test has to release each interface it takes.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace {

using standins::win::FakeProperty;
using standins::win::FakeRef;
using standins::win::FakeWbemClassObject;
using standins::win::FakeWbemServices;
using standins::win::RecordingInitSink;
using standins::win::RecordingObjectSink;
using standins::win::WMIClientSeams;
using wmitest::textOf;

// The stand-in library's folder, as wine sees it (the Linux root is drive Z:).
std::string libraryDir() {
    std::string dir = "Z:";
    // Only the separators change: a folder of /opt/lib becomes Z:\opt\lib.
    for (char c : std::string(QVK_VELTOLIBTJ_DIR))
        dir += c == '/' ? '\\' : c;
    return dir;
}

// Each test gets its own namespace and adapter. The fixture holds one reference to each as a raw
// pointer, from SetUp to TearDown.
class WMIStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        envtest::writeFile(envtest::sandboxDir() + "\\morvath.conf",
                           "DATA_DIR=" + envtest::sandboxDir() + "\nLIBRARY_DIR=" + libraryDir() + "\n");
        m_Namespace = FakeWbemServices::create();
        // The properties flagged true are the keys that the object paths in the tests spell out;
        // ElementName is an ordinary property. Both controller classes share this list.
        std::vector<FakeProperty> const controller = {{L"CreationClassName", CIM_STRING, true},
                                                      {L"Name", CIM_STRING, true},
                                                      {L"ElementName", CIM_STRING, false}};
        FakeRef<FakeWbemClassObject> const ir(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_IntegratedRAIDController", controller));
        // One out-parameter definition serves both FormatDD and ClearConfiguration. A method's
        // numeric result can only travel to the caller through this ReturnValue property.
        FakeRef<FakeWbemClassObject> const out(
            FakeWbemClassObject::createParameters({{L"ReturnValue", CIM_UINT32, false}}));
        ir->addMethod(L"FormatDD", nullptr, out.get());
        m_Namespace->addClass(L"QVK_IntegratedRAIDController", ir.get());
        FakeRef<FakeWbemClassObject> const it(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_InitiatorTargetController", controller));
        // Neither in- nor out-parameters are defined here, in contrast to FormatDD above. The test
        // of a method that indicates nothing depends on this difference.
        it->addMethod(L"formatdd", nullptr, nullptr);
        m_Namespace->addClass(L"QVK_InitiatorTargetController", it.get());
        // The integrated-RAID configuration service, whose ClearConfiguration deletes the mirror,
        // and the deletion indication of a volume with its embedded source instance.
        FakeRef<FakeWbemClassObject> const service(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_IntegratedStorageConfigurationService",
            {{L"SystemCreationClassName", CIM_STRING, true}, {L"SystemName", CIM_STRING, true},
             {L"CreationClassName", CIM_STRING, true}, {L"Name", CIM_STRING, true}}));
        service->addMethod(L"ClearConfiguration", nullptr, out.get());
        m_Namespace->addClass(L"QVK_IntegratedStorageConfigurationService", service.get());
        FakeRef<FakeWbemClassObject> const deletion(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_InstDeletion",
            {{L"IndicationIdentifier", CIM_STRING, false}, {L"SourceInstance", CIM_OBJECT, false}}));
        m_Namespace->addClass(L"QVK_InstDeletion", deletion.get());
        FakeRef<FakeWbemClassObject> const volume(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_StorageVolume",
            {{L"SystemCreationClassName", CIM_STRING, true}, {L"SystemName", CIM_STRING, true},
             {L"CreationClassName", CIM_STRING, true}, {L"DeviceID", CIM_STRING, true},
             {L"ElementName", CIM_STRING, false}}));
        m_Namespace->addClass(L"QVK_StorageVolume", volume.get());
        FakeRef<FakeWbemClassObject> const pool(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_StoragePool", {{L"InstanceID", CIM_STRING, true}}));
        m_Namespace->addClass(L"QVK_StoragePool", pool.get());
        // A modification carries the earlier state as a second embedded object, which the deletion
        // class does not have.
        FakeRef<FakeWbemClassObject> const modification(FakeWbemClassObject::create(
            L"TESTHOST", L"root\\qvk", L"QVK_InstModification",
            {{L"IndicationIdentifier", CIM_STRING, false}, {L"SourceInstance", CIM_OBJECT, false},
             {L"PreviousInstance", CIM_OBJECT, false}}));
        m_Namespace->addClass(L"QVK_InstModification", modification.get());
        // The drives and extents the clearing changes, their modifications' source instances.
        for (const wchar_t* changed : {L"QVK_DiskDrive", L"QVK_DiskExtent"}) {
            FakeRef<FakeWbemClassObject> const object(FakeWbemClassObject::create(
                L"TESTHOST", L"root\\qvk", changed,
                {{L"SystemName", CIM_STRING, true}, {L"DeviceID", CIM_STRING, true}}));
            m_Namespace->addClass(changed, object.get());
        }
        // The namespace is connected once all its classes are defined and before the adapter
        // exists, so no definition is still missing when the adapter starts.
        m_Seams.connectTo(m_Namespace);

        IClassFactory* factory = nullptr;
        // Calling the entry point directly takes the place of CoCreateInstance, so the class needs
        // no registration on the machine running the tests.
        ASSERT_EQ(S_OK, DllGetClassObject(cim::adap::wmi::CLSID_WMIAdapter, IID_IClassFactory,
                                          reinterpret_cast<void**>(&factory)));
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IWbemServices,
                                                reinterpret_cast<void**>(&m_Adapter)));
        factory->Release();
        IWbemProviderInit* init = nullptr;
        // The same object implements the provider's initialization interface; the extra reference
        // taken here is given back right after Initialize.
        m_Adapter->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(&init));
        FakeRef<RecordingInitSink> const sink(RecordingInitSink::create());
        EXPECT_EQ(WBEM_S_NO_ERROR, init->Initialize(nullptr, 0, nullptr, nullptr, m_Namespace, nullptr, sink.get()));
        init->Release();
    }
    void TearDown() override {
        m_Adapter->Release();
        m_Namespace->Release();
        // This catches leaked references: an interface still held by a test, or by the adapter's
        // own objects, keeps the count above zero. Sinks held in FakeRef locals are already gone,
        // because the test body has ended.
        EXPECT_EQ(0, cim::adap::wmi::getObjectCount());
    }

    // The Name key of the one controller of `className` that enumeration gives.
    std::wstring controllerName(const wchar_t* className, std::wstring* elementName = nullptr) {
        FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
        // The WMI interfaces take BSTR arguments, which carry their length in front of the text,
        // so a plain wide literal will not do. The caller keeps ownership and frees the string
        // after the call.
        BSTR const name = SysAllocString(className);
        EXPECT_EQ(WBEM_S_NO_ERROR, m_Adapter->CreateInstanceEnumAsync(name, 0, nullptr, sink.get()));
        SysFreeString(name);
        // ASSERT macros return without a value and cannot be used in a function returning a
        // string, so the failure is added by hand and an empty name is returned. Without this
        // check, indexing the first object below would be invalid for an empty result.
        if (sink->indicated().size() != 1) {
            ADD_FAILURE() << sink->indicated().size() << " controllers";
            return L"";
        }
        auto text = [&](const wchar_t* property) {
            VARIANT value;
            VariantInit(&value);
            sink->indicated()[0]->Get(property, 0, &value, nullptr, nullptr);
            // The text is copied into the wstring before VariantClear frees the BSTR.
            std::wstring result = value.vt == VT_BSTR ? value.bstrVal : L"<none>";
            VariantClear(&value);
            return result;
        };
        if (elementName != nullptr)
            *elementName = text(L"ElementName");
        return text(L"Name");
    }

    // Returns what the call itself reported; the sink separately receives the final status and any
    // out-parameters. Tests check both. No in-parameters are passed, so only methods that need
    // none can be run through this.
    HRESULT invoke(const std::wstring& path, const wchar_t* method, RecordingObjectSink* sink) {
        BSTR const pathText = SysAllocString(path.c_str());
        BSTR const methodText = SysAllocString(method);
        HRESULT const hr = m_Adapter->ExecMethodAsync(pathText, methodText, 0, nullptr, nullptr, sink);
        SysFreeString(pathText);
        SysFreeString(methodText);
        return hr;
    }

    // As a member it outlives TearDown, so the connection is still there while the adapter is
    // being released.
    WMIClientSeams m_Seams;
    FakeWbemServices* m_Namespace = nullptr;
    IWbemServices* m_Adapter = nullptr;
};

TEST_F(WMIStorageTest, ControllersOfTheLoadedLibraryAreEnumerated) {
    std::wstring element;
    std::wstring const name = controllerName(L"QVK_IntegratedRAIDController", &element);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(L"Sim IR 2i(3,0)", element);
}

TEST_F(WMIStorageTest, MethodResultsTravelAsReturnValueWithASuccessStatus) {
    std::wstring const ir = controllerName(L"QVK_IntegratedRAIDController");
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR,
              invoke(L"QVK_IntegratedRAIDController.CreationClassName=\"QVK_IntegratedRAIDController\",Name=\"" +
                         ir + L"\"",
                     L"FormatDD", sink.get()));
    // The out-parameters arrive as a single indicated object.
    ASSERT_EQ(1u, sink->indicated().size());
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(WBEM_S_NO_ERROR, sink->indicated()[0]->Get(L"ReturnValue", 0, &value, nullptr, nullptr));
    // WMI hands a CIM_UINT32 over as a signed VT_I4, hence lVal and not ulVal.
    EXPECT_EQ(VT_I4, value.vt);
    EXPECT_EQ(4, value.lVal) << "the stand-in has no flash card to format";
    ASSERT_EQ(1u, sink->statuses().size());
    // The method failed with 4, yet the status is success: a client that looks only at the status
    // does not notice the failure.
    EXPECT_EQ(WBEM_S_NO_ERROR, sink->statuses()[0].status);
}

TEST_F(WMIStorageTest, MethodWithoutOutParametersIndicatesNothing) {
    std::wstring const it = controllerName(L"QVK_InitiatorTargetController");
    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    EXPECT_EQ(WBEM_S_NO_ERROR,
              invoke(L"QVK_InitiatorTargetController.CreationClassName=\"QVK_InitiatorTargetController\",Name=\"" +
                         it + L"\"",
                     L"formatdd", sink.get()));
    EXPECT_TRUE(sink->indicated().empty());
    ASSERT_EQ(1u, sink->statuses().size());
    EXPECT_EQ(WBEM_S_NO_ERROR, sink->statuses()[0].status);

    // A controller that does not exist: the method's target is not found.
    FakeRef<RecordingObjectSink> const missing(RecordingObjectSink::create());
    // An unknown target, unlike a failure within the method, is reported as an error both by the
    // call and in the sink's status. The cast is needed because the WBEM codes are enumerators
    // while the call returns an HRESULT.
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_NOT_FOUND),
              invoke(L"QVK_InitiatorTargetController.CreationClassName=\"QVK_InitiatorTargetController\","
                     L"Name=\"unknown\"",
                     L"formatdd", missing.get()));
    ASSERT_EQ(1u, missing->statuses().size());
    EXPECT_EQ(static_cast<HRESULT>(WBEM_E_NOT_FOUND), missing->statuses()[0].status);
}

// A provider's indication end to end: a method deletes the controller's mirror, the volume
// provider queues its deletion indication inside the commit, and the queue's thread delivers it
// through the adapter to the WMI event sink, the volume as the embedded source instance.
TEST_F(WMIStorageTest, AVolumeDeletionReachesTheEventSinkThroughTheIndicationQueue) {
    std::wstring const ir = controllerName(L"QVK_IntegratedRAIDController");
    std::wstring mirror;
    {
        FakeRef<RecordingObjectSink> const volumes(RecordingObjectSink::create());
        BSTR const name = SysAllocString(L"QVK_StorageVolume");
        EXPECT_EQ(WBEM_S_NO_ERROR, m_Adapter->CreateInstanceEnumAsync(name, 0, nullptr, volumes.get()));
        SysFreeString(name);
        ASSERT_EQ(1u, volumes->indicated().size());
        // The DeviceID is read while the volume still exists; after ClearConfiguration it could no
        // longer be enumerated for the comparison at the end.
        mirror = textOf(volumes->indicated()[0].get(), L"DeviceID");
    }
    IWbemEventProvider* events = nullptr;
    ASSERT_EQ(S_OK, m_Adapter->QueryInterface(IID_IWbemEventProvider, reinterpret_cast<void**>(&events)));
    FakeRef<RecordingObjectSink> const eventSink(RecordingObjectSink::create());
    // The event sink is handed over before the method runs, so that it is in place when the
    // deletion is raised. It is separate from the method's sink, which keeps indications and
    // method results apart.
    EXPECT_EQ(WBEM_S_NO_ERROR, events->ProvideEvents(eventSink.get(), 0));

    FakeRef<RecordingObjectSink> const sink(RecordingObjectSink::create());
    // The service's keys derive from the controller's name: for a controller named X, SystemName
    // is X and Name is X_IntegratedStorageConfigurationService.
    EXPECT_EQ(WBEM_S_NO_ERROR,
              invoke(L"QVK_IntegratedStorageConfigurationService.CreationClassName=\"QVK_IntegratedStorageConfigurationService\","
                     L"Name=\"" + ir + L"_IntegratedStorageConfigurationService\",SystemCreationClassName=\"QVK_IntegratedRAIDController\","
                     L"SystemName=\"" + ir + L"\"",
                     L"ClearConfiguration", sink.get()));
    ASSERT_EQ(1u, sink->statuses().size());
    EXPECT_EQ(WBEM_S_NO_ERROR, sink->statuses()[0].status);
    // The method's completion says nothing about delivery, which happens on the queue's thread.
    // Reading the event sink before the queue is idle would race with that thread.
    ASSERT_TRUE(cim::prov::IndicationQueue::waitIdleForTesting(30));
    // Every indication became an object of its class; none failed on the way.
    EXPECT_TRUE(eventSink->statuses().empty());
    EXPECT_FALSE(eventSink->indicatedAfterStatus());
    std::vector<std::wstring> deletedVolumes;
    for (auto const& indication : eventSink->indicated()) {
        // The clearing changes other objects too, so the sink may hold indications of other
        // classes; they are passed over here, and deletions of anything but a volume further down.
        if (textOf(indication.get(), L"__CLASS") != L"QVK_InstDeletion")
            continue;
        VARIANT source;
        VariantInit(&source);
        ASSERT_EQ(WBEM_S_NO_ERROR, indication->Get(L"SourceInstance", 0, &source, nullptr, nullptr));
        // WMI passes an embedded object as an IUnknown pointer in the variant, so its class
        // interface has to be queried for.
        ASSERT_EQ(VT_UNKNOWN, source.vt);
        FakeRef<IWbemClassObject> embedded;
        ASSERT_EQ(S_OK, source.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(embedded.out())));
        // QueryInterface took a reference of its own for embedded, so clearing the variant does
        // not destroy the object read below.
        VariantClear(&source);
        if (textOf(embedded.get(), L"__CLASS") == L"QVK_StorageVolume")
            deletedVolumes.push_back(textOf(embedded.get(), L"DeviceID"));
    }
    // textOf gives this marker when the property has no text. Without the check, a DeviceID
    // missing on both sides would compare equal below.
    EXPECT_NE(L"<none>", mirror);
    // Comparing whole lists also checks the count: no deletion, a second one for the same mirror,
    // or one for another volume fails.
    EXPECT_EQ(std::vector<std::wstring>{mirror}, deletedVolumes);
    // Given back before TearDown, whose object count would otherwise not reach zero.
    events->Release();
}

} // namespace
