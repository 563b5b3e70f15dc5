/*
 * Lets tests run CIM providers and indications against the test repository with a fake server in
 * place of a real one. The fixture installs the fake and a dispatcher, which finds providers by
 * class name and owns those added to it. The component provider turns the repository's test
 * components into key and non-key properties, with hooks to fail, count calls or step in midway.
 * Indications arrive on the queue's thread and are kept under a mutex until a test asks for them.
 * Teardown removes the dispatchers before the fake they may still use.
 */
#include "cim/prov/IndicationQueue.h"
#include "tests/cim/CimTestSupport.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "env/Constants.h"
#include "env/System.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/Eventually.h"

#include <typeinfo>

namespace cimtest {

using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using fwk::dtype::RepositoryObject;

void FakeCimom::deliverIndication(CimObjectPath& path, cim::adap::CimInstance& indication) {
    // With indications switched off the call returns quietly: nothing is recorded and nothing
    // thrown.
    if (!cim::prov::ProviderFacade::getIsIndicationsEnabled())
        return;
    // Checked before the lock and the hold, so a delivery meant to fail does so at once even while
    // deliveries are held.
    if (failDelivery)
        throw cim::adap::CimException("FakeCimom::deliverIndication", 1,
                                      "Call to CBDeliverIndication failed", __LINE__, __FILE__);
    std::unique_lock<std::mutex> guard(m_Mutex);
    // Waiting gives up the mutex, which is what lets holdDeliveries() take it and clear the flag.
    m_Released.wait(guard, [this] { return !m_Held; });
    // Path and indication are stored as a text and a copy, so the record does not depend on the
    // caller's objects living on.
    m_Delivered.push_back({path.toStr(false), std::make_shared<cim::adap::CimInstance>(indication)});
}

void FakeCimom::holdDeliveries(bool hold) {
    {
        // The flag changes under the mutex; otherwise a delivery that had just checked it and was
        // about to sleep could miss the wake-up.
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Held = hold;
    }
    m_Released.notify_all();
}

std::vector<Delivered> FakeCimom::delivered() {
    // Indications reach the server from the queue's own thread: wait until it has delivered all
    // (the time is a guard against a hang only).
    cim::prov::IndicationQueue::waitIdleForTesting(static_cast<int>(envtest::HANG_GUARD.count()));
    // Taken only after the wait: holding the mutex while waiting would block the very deliveries
    // waited for. A test that holds deliveries has to release them before it calls this.
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Delivered;
}

// The table keeps raw pointers to these providers, so no lookup may follow.
TestDispatcher::~TestDispatcher() {
    // Newest first, as a destructor undoes a constructor.
    while (!m_Owned.empty())
        m_Owned.pop_back();
}

cim::prov::Provider* TestDispatcher::add(std::unique_ptr<cim::prov::Provider> provider,
                                         const std::vector<std::string>& keys) {
    // Taken before the move, which leaves the unique_ptr null.
    cim::prov::Provider* raw = provider.get();
    m_Owned.push_back(std::move(provider));
    // Keys are stored as given, but getProvider() looks up a lower-case name without the vendor
    // prefix, so they must be written that way.
    for (auto const& key : keys)
        m_Table.emplace_back(key, raw);
    return raw;
}

// Adds another key without taking ownership; the provider has to be owned elsewhere, normally
// through add().
void TestDispatcher::alias(const std::string& key, cim::prov::Provider* provider) {
    m_Table.emplace_back(key, provider);
}

cim::prov::Provider* TestDispatcher::getProvider(const CimObjectPath& path) {
    std::string key = cim::adap::toLowerAscii(path.getClassName());
    std::string::size_type const underscore = key.find('_');
    // Only a prefix equal to the vendor string is cut, up to the first underscore. If that string
    // were ABC, abc_Disk_Set would be looked up as disk_set, while XY_Disk would stay xy_disk.
    if (underscore != std::string::npos &&
        key.substr(0, underscore) == cim::adap::toLowerAscii(env::VENDOR_STRING))
        key.erase(0, underscore + 1);
    for (auto const& entry : m_Table)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

cim::prov::ProviderMap TestDispatcher::getProviderMap() {
    cim::prov::ProviderMap map;
    for (auto const& entry : m_Table)
        map.emplace(entry.first, entry.second);
    return map;
}

// A null list, an empty list and a filled one are different answers. Null comes only from the
// returnNullList switch; an unknown or missing DeviceID gives an empty list.
std::unique_ptr<fwk::rep::RepositoryObjectList> ComponentProvider::getMappedObjectList(
    const CimObjectPath* path) {
    if (returnNullList)
        return nullptr;
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    if (path != nullptr) {
        CimValue const id = path->getKey("DeviceID");
        if (id.isNul())
            return list;
        RepositoryObject* object =
            fwk::rep::RepositoryQueryIntf::getInstance(reptest::oidOf(id.getValue()), false);
        // The cast gives null both for a missing object and for one of another type, so one test
        // covers both.
        if (dynamic_cast<reptest::TestComponent*>(object) != nullptr)
            list->push_back(object);
    } else {
        // The returned list is owned and freed here, but the objects in it are not: only their
        // pointers are copied.
        std::unique_ptr<fwk::rep::RepositoryObjectList> all(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(reptest::TestComponent)));
        if (all != nullptr)
            *list = *all;
    }
    // This object belongs to nobody but the request, and do_cleanup() finds it again by its name.
    if (extraObjectsPerRequest)
        list->push_back(new reptest::TestComponent(reptest::oidOf("MADE"), nullptr));
    return list;
}

void ComponentProvider::populateKeyAttributes(CimPropertyMap& properties, RepositoryObject* object) {
    properties.emplace("CreationClassName", CimValue(getCreationClassName(), cim::adap::STRING));
    properties.emplace("DeviceID", CimValue(object->getOID().toStr(false), cim::adap::STRING));
    properties.emplace("SystemName", CimValue("SYS", cim::adap::STRING));
}

void ComponentProvider::populateNonKeyAttributes(CimPropertyMap& properties, RepositoryObject* object) {
    // Counted before the failure hook, so calls that throw are counted too.
    ++nonKeyCalls;
    if (failInNonKey)
        failInNonKey();
    properties.emplace("Value", CimValue(reptest::valueOfKey1(object), cim::adap::UINT32));
}

void ComponentProvider::do_cleanup(fwk::rep::RepositoryObjectList* list) {
    ++cleanups;
    if (list == nullptr)
        return;
    // Objects other than MADE belong to the repository and must survive the request. A test must
    // therefore not give a stored component that name.
    for (RepositoryObject* object : *list)
        if (object->getOID().toStr(false) == "MADE")
            delete object;
}

void ComponentProvider::registerAsListener() {
    registerForType(typeid(reptest::TestComponent).name(), "test components");
}

void ComponentProvider::populateIndicationEvent(fwk::dtype::OID oid, CimObjectPath& path,
                                                CimPropertyMap& properties, std::string& idText) {
    // Recorded before the hook and the early return, so each call leaves an entry, even when the
    // object is gone.
    oldObjectsSeen.push_back(getOldObject(oid));
    // Runs before the repository is read, so a change made in the hook is what the lookup below
    // sees.
    if (onPopulateEvent)
        onPopulateEvent();
    RepositoryObject* object = fwk::rep::RepositoryQueryIntf::getInstance(oid, false);
    if (dynamic_cast<reptest::TestComponent*>(object) == nullptr)
        return;
    populateKeyAttributes(properties, object);
    // The path takes the properties as they stand, which at this point are the keys only. Adding
    // the non-key ones earlier would make Value a key of the path.
    path = CimObjectPath(env::System::getHostName(), getDispatcher()->getNameSpace(),
                         getCreationClassName(), properties);
    populateNonKeyAttributes(properties, object);
    idText = oid.toStr(false);
}

void ComponentProvider::populateIndicationChangeEvent(RepositoryObject* previous,
                                                      CimPropertyMap& properties) {
    // The previous version is a copy of the base class; the stored object tells the type.
    RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(previous->getOID(), false);
    if (dynamic_cast<reptest::TestComponent*>(stored) == nullptr)
        return;
    // The value comes from the previous version, since the event reports what was there before the
    // change.
    properties.emplace("Value", CimValue(reptest::valueOfKey1(previous), cim::adap::UINT32));
}

void CimRepositoryTest::SetUp() {
    RepositoryTest::SetUp();
    m_System = new reptest::TestSystem(reptest::oidOf("S"));
    reptest::commitCreation(m_System);
    m_Cimom = std::make_unique<FakeCimom>();
    // The facade gets a plain pointer; the fixture keeps ownership and has to clear it again in
    // TearDown.
    cim::adap::CimomFacade::setCimom(m_Cimom.get());
    auto dispatcher = std::make_unique<TestDispatcher>("root/qvk");
    // Kept for the tests' use, because the facade takes over the dispatcher on the next line. It
    // is valid until deleteDispatchers().
    m_Dispatcher = dispatcher.get();
    cim::prov::ProviderFacade::registerDispatcher(std::move(dispatcher));
}

void CimRepositoryTest::TearDown() {
    cim::prov::ProviderFacade::deleteDispatchers();
    cim::prov::ProviderFacade::setIsIndicationsEnabled(false);
    // Cleared before the fake is destroyed, so the facade never points to a dead object.
    cim::adap::CimomFacade::setCimom(nullptr);
    m_Cimom.reset();
    RepositoryTest::TearDown();
}

reptest::TestComponent* CimRepositoryTest::createComponent(const std::string& name, int value) {
    auto* component = new reptest::TestComponent(reptest::oidOf(name), m_System);
    component->addAttribute(1, new fwk::dtype::IntegralValue(value));
    reptest::commitCreation(component);
    return component;
}

// A change is a new object with the same OID that is then committed; the stored one is not written
// to directly.
void CimRepositoryTest::modifyComponent(const std::string& name, int value) {
    auto* change = new reptest::TestComponent(reptest::oidOf(name), m_System);
    change->addAttribute(1, new fwk::dtype::IntegralValue(value));
    reptest::commitModification(change);
}

// Expects the name of a stored component, as the lookup's result goes straight into the commit.
void CimRepositoryTest::deleteComponent(const std::string& name) {
    reptest::commitDeletion(fwk::rep::RepositoryQueryIntf::getInstance(reptest::oidOf(name), false));
}

} // namespace cimtest
