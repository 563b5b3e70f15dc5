#ifndef TESTS_CIM_CIMTESTSUPPORT_H
#define TESTS_CIM_CIMTESTSUPPORT_H

// Test support for the provider side: a fake CIM server interface that records the indications
// handed to it, a dispatcher whose providers the test adds in creation order, a repository-backed
// provider over the repository tests' TestComponent objects (an instance provider and lifecycle
// indication provider, with switches that make its hooks fail), and a fixture that gives every
// test a fresh repository, event distributor, fake server and dispatcher for "root/qvk".

#include "cim/adap/CimomFacade.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "tests/fwk/rep/RepTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cimtest {

// What the fake server received for one delivered indication.
struct Delivered {
    std::string path;  // the delivery path's text
    std::shared_ptr<cim::adap::CimInstance> indication;  // a copy of the indication
};

class FakeCimom final : public cim::adap::CimomFacade {
public:
    FakeCimom() = default;
    ~FakeCimom() = default;
    void* getClass(cim::adap::CimObjectPath&) override { return nullptr; }
    void* getCurrentUser() override { return nullptr; }
    bool isSubClass(cim::adap::CimObjectPath& path, std::string className) override {
        return path.getClassName() == className;
    }
    // Records a copy while indications are enabled (the embedded instances stay shared).
    void deliverIndication(cim::adap::CimObjectPath& path, cim::adap::CimInstance& indication) override;
    std::unique_ptr<cim::adap::CimInstanceNames> cimomInstanceNames(const cim::adap::CimObjectPath&) override {
        return std::make_unique<cim::adap::CimInstanceNames>();
    }
    std::unique_ptr<cim::adap::CimInstances> cimomEnumInstances(const cim::adap::CimObjectPath&) override {
        return std::make_unique<cim::adap::CimInstances>();
    }
    std::unique_ptr<cim::adap::CimInstance> cimomGetInstance(const cim::adap::CimObjectPath&) override {
        return nullptr;
    }
    std::vector<Delivered> delivered();
    // When set, deliverIndication throws CimException code 1 instead of recording.
    std::atomic<bool> failDelivery{false};
    // While held, deliverIndication waits (as a server busy with another process does) before it
    // records; releasing lets the waiting call go on.
    void holdDeliveries(bool hold);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Released;
    bool m_Held = false;
    std::vector<Delivered> m_Delivered;
};

// A dispatcher for one namespace; providers are added in creation order and owned by it.
class TestDispatcher : public cim::prov::ProviderFacade {
public:
    explicit TestDispatcher(const std::string& nameSpace) { m_NameSpace = nameSpace; }
    ~TestDispatcher() override;
    // Files `provider` under each key (lower case, without vendor prefix) and takes ownership.
    cim::prov::Provider* add(std::unique_ptr<cim::prov::Provider> provider,
                             const std::vector<std::string>& keys);
    // Files an already added provider under one more key.
    void alias(const std::string& key, cim::prov::Provider* provider);
    // Ends construction: records the association providers in creation order.
    void finish() { populateAssociationProviders(m_Table); }
    cim::prov::Provider* getProvider(const cim::adap::CimObjectPath& path) override;
    cim::prov::ProviderMap getProviderMap() override;

private:
    cim::prov::ProviderTable m_Table;
    std::vector<std::unique_ptr<cim::prov::Provider>> m_Owned;  // creation order
};

// "QVK_Component" instances of reptest::TestComponent objects: keys CreationClassName, DeviceID
// (the OID's text) and SystemName; non-key "Value" (attribute 1 as text).
class ComponentProvider : public cim::prov::InstanceProvider, public cim::prov::IndicationProvider {
public:
    explicit ComponentProvider(cim::prov::ProviderFacade* dispatcher)
        : cim::prov::InstanceProvider(dispatcher) {}
    std::string getCreationClassName() override { return "QVK_Component"; }
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;
    void registerAsListener() override;
    void populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                 cim::adap::CimPropertyMap& properties, std::string& idText) override;
    void populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                       cim::adap::CimPropertyMap& properties) override;

    // Test switches and records.
    std::function<void()> failInNonKey;     // called by populateNonKeyAttributes when set
    std::function<void()> onPopulateEvent;  // called by populateIndicationEvent when set
    bool returnNullList = false;
    bool extraObjectsPerRequest = false;    // adds one object made for the request (freed in do_cleanup)
    std::atomic<int> cleanups{0};
    std::atomic<int> nonKeyCalls{0};
    std::vector<fwk::dtype::RepositoryObject*> oldObjectsSeen;  // getOldObject during populate
};

// Fresh repository, distributor, fake server (installed) and a dispatcher for "root/qvk" per test.
class CimRepositoryTest : public reptest::RepositoryTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates and commits one TestComponent with attribute 1 = `value`.
    reptest::TestComponent* createComponent(const std::string& name, int value);
    void modifyComponent(const std::string& name, int value);
    void deleteComponent(const std::string& name);

    std::unique_ptr<FakeCimom> m_Cimom;
    TestDispatcher* m_Dispatcher = nullptr;  // owned by the registry
    reptest::TestSystem* m_System = nullptr;
};

} // namespace cimtest

#endif // TESTS_CIM_CIMTESTSUPPORT_H
