#ifndef TESTS_FWK_REP_REPTESTSUPPORT_H
#define TESTS_FWK_REP_REPTESTSUPPORT_H

// Test support for the repository: small repository object classes, a recording listener, helpers
// that commit one change each, and a fixture that gives every test a fresh repository, event
// distributor and data directory (inside the env test sandbox, never /etc/qvk or /opt/qvk).
//
// The restore factory (DeviceAdapterIntf::getObjectInstance) is defined in RepTestSupport.cpp and
// knows PersistentSystem, PersistentPool and PersistentJob; a program that restores classes of its
// own sets extraObjectFactory.

#include "fwk/dtype/Component.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace reptest {

fwk::dtype::OID oidOf(std::string const& text);

// Asked first by the restore factory when set: a new object of the named class, or null. Set it
// before the first repository is created (for example by a static initialiser).
extern fwk::dtype::RepositoryObject* (*extraObjectFactory)(std::string const& typeName);

class TestSystem : public fwk::dtype::TopLevelSystem {
public:
    TestSystem() = default;
    explicit TestSystem(fwk::dtype::OID oid) : TopLevelSystem(oid) {}
};

class PersistentSystem : public fwk::dtype::TopLevelSystem {
public:
    PersistentSystem() = default;
    explicit PersistentSystem(fwk::dtype::OID oid) : TopLevelSystem(oid) {}
    bool persist() override { return true; }
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem*) override {
        return new PersistentSystem(oid);
    }
};

class TestComponent : public fwk::dtype::Component {
public:
    TestComponent() = default;
    TestComponent(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
        : Component(oid, true, system) {}
};

class PersistentPool : public fwk::dtype::Component {
public:
    PersistentPool() = default;
    PersistentPool(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
        : Component(oid, true, system) {}
    bool persist() override { return true; }
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem* system) override {
        return new PersistentPool(oid, system);
    }
};

// A component whose copy fails, as it would were memory short: a commit that modifies it is
// dropped in the middle of its apply, after the events delivered before the modification were
// applied.
class UncopyableComponent : public TestComponent {
public:
    UncopyableComponent(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : TestComponent(oid, system) {}
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID, bool, fwk::dtype::TopLevelSystem*) override {
        return nullptr;
    }
};

// A repository object that is not a Component (modifications of it must fail).
class PlainObject : public fwk::dtype::RepositoryObject {
public:
    PlainObject(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : RepositoryObject(oid) {
        m_TopLevelSystem = system;
    }
    fwk::dtype::TopLevelSystem* getTopLevelSystem() override { return m_TopLevelSystem; }
};

// Volatile: counts refreshes and can be told to fail them.
class VolatileComponent : public fwk::dtype::Component {
public:
    VolatileComponent(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
        : Component(oid, true, system) {}
    bool isVolatile() override { return true; }
    fwk::dtype::RepositoryObject* refresh() override;
    std::atomic<int> refreshes{0};
    std::atomic<bool> failRefresh{false};
};

// A job: volatile, refresh counted (and optionally failing), expiry set by the test.
class TestJob : public fwk::dtype::JobComponent {
public:
    TestJob() = default;
    TestJob(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : JobComponent(oid, system) {}
    bool isVolatile() override { return true; }
    fwk::dtype::RepositoryObject* refresh() override;
    bool isExpired() override;
    std::atomic<int> refreshes{0};
    std::atomic<bool> failRefresh{false};
    std::atomic<bool> expired{false};
    std::atomic<bool> failExpiry{false};
};

class PersistentJob : public TestJob {
public:
    PersistentJob() = default;
    PersistentJob(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : TestJob(oid, system) {}
    bool persist() override { return true; }
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem* system) override {
        return new PersistentJob(oid, system);
    }
};

// An informational event record: belongs to no system.
class EventRecord : public fwk::dtype::Component {
public:
    explicit EventRecord(fwk::dtype::OID oid) : Component(oid, true, nullptr) {}
};

// Records every callback as one line "<listener> <kind> <oid hex>[ <value of key 1>]".
class RecordingListener : public fwk::rep::RepositoryEventListener {
public:
    explicit RecordingListener(std::string name, std::vector<std::string>* log = nullptr)
        : m_Name(std::move(name)), m_Log(log != nullptr ? log : &m_Own) {}
    std::string getListenerName() override { return m_Name; }
    void processCreationEvent(fwk::dtype::OID oid) override;
    void processDeletionEvent(fwk::dtype::OID oid) override;
    void processChangeEvent(fwk::dtype::RepositoryObject* oldObject) override;
    void processInformationalEvent(fwk::dtype::OID oid, fwk::dtype::RepositoryObject* obj) override;
    std::vector<std::string> lines();

    // Lines of deletion callbacks include whether the object was still findable and marked.
    std::string m_Name;

private:
    void add(std::string line);
    std::mutex m_LogMutex;
    std::vector<std::string>* m_Log;
    std::vector<std::string> m_Own;
};

// Value of key 1 as text ("-" when absent or not scalar).
std::string valueOfKey1(fwk::dtype::RepositoryObject* obj);

// One committed change per call; end() throws when the commit fails.
void commitCreation(fwk::dtype::RepositoryObject* obj);
void commitModification(fwk::dtype::RepositoryObject* obj);
void commitDeletion(fwk::dtype::RepositoryObject* obj);

// Takes a query result into a vector and frees the list.
std::vector<fwk::dtype::RepositoryObject*> take(fwk::rep::RepositoryObjectList* list);

// The OIDs of `objects` as plain text, in their order.
std::vector<std::string> oidsOf(std::vector<fwk::dtype::RepositoryObject*> const& objects);

// The message and extra text ("message|extra") of the env::QelaException `body` throws; "" when it
// throws none.
std::string failureOf(std::function<void()> const& body);

// Fresh data directory, repository and event distributor per test.
class RepositoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Cleans up and creates the repository and distributor again (a "restart").
    void restart();
    std::string dataDir() const { return m_DataDir; }
    std::string repositoryFile() const { return m_DataDir + "/repository.xml"; }
    // Writes providerTraceLog.properties in the data directory.
    void writeProperties(std::string const& text);

    std::string m_DataDir;
};

} // namespace reptest

#endif // TESTS_FWK_REP_REPTESTSUPPORT_H
