/*
 * Reads what the port providers answer through the CIM host and edits the stored objects those
 * answers are built from. Reads either enumerate a class and pick instances by their path, or
 * build an object path from keys and fetch one instance. Edits find the stored object by
 * controller id and deliver a modification event in a transaction instead of writing to the
 * object. A failed ASSERT in an edit helper ends only that helper, so the calling test runs on
 * with the object unchanged.
 */
#include "tests/cim/smi13/PortProviderFixture.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <functional>

namespace porttest {

namespace {

// The cast yields null when the top-level system is not an InternalController; the all-ones result
// then keeps the object from matching ordinary ids such as 0 or 1.
unsigned controllerIdOf(fwk::dtype::RepositoryObject* object) {
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    return system != nullptr ? system->getControllerId() : 0xFFFFFFFFu;
}

// Compares the id attribute of the Controller itself, not that of its system. If several objects
// carry the same id, the first one listed wins.
vxk::dtype::Controller* controllerObject(uint32_t ctrlId) {
    for (auto* controller : cimtest::objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == ctrlId)
            return controller;
    return nullptr;
}

// The first stored T of controller `ctrlId` whose integer attribute `key` is `value`.
template <class T>
T* memberOf(uint32_t ctrlId, int key, long long value) {
    for (auto* object : cimtest::objectsOf<T>())
        if (controllerIdOf(object) == ctrlId && object->getValueAttributeInt(key) == value)
            return object;
    return nullptr;
}

// The change is a new T with the stored object's OID and system, holding only what `fill` adds.
// Nothing here deletes it after delivery.
template <class T>
void modify(T* stored, const std::function<void(T&)>& fill) {
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* change = new T(stored->getOID(), stored->getTopLevelSystem());
        fill(*change);
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
}

} // namespace

std::vector<std::string> PortProvidersTest::all(const std::string& className) {
    cimhost::Answer const a = instances(className);
    EXPECT_EQ(0, a.rc) << className << ": " << a.message;
    return a.items;
}

// Parts are looked for in the instance path, not in its other properties, and an empty list
// matches every instance. Zero or several matches record a failure and return an empty string, so
// the caller still continues.
std::string PortProvidersTest::one(const std::string& className, const std::vector<std::string>& parts) {
    std::vector<std::string> found;
    for (auto const& item : all(className)) {
        bool every = true;
        for (auto const& part : parts)
            every = every && contains(pathOf(item), part);
        if (every)
            found.push_back(item);
    }
    EXPECT_EQ(1u, found.size()) << className;
    return found.size() == 1 ? found[0] : "";
}

cimhost::Answer PortProvidersTest::get(const std::string& className, const Keys& keys) {
    std::string path = "root/qvk:" + className;
    // The first key follows a dot and later ones a comma: class X with keys A=1 and B=2 gives
    // root/qvk:X.A="1",B="2". Without keys the path ends at the class name.
    char separator = '.';
    for (auto const& key : keys) {
        path += separator + key.first + "=\"" + key.second + "\"";
        separator = ',';
    }
    return m_Host->getInstance(path);
}

void PortProvidersTest::expectStatuses(const std::vector<PathCase>& cases) {
    for (PathCase const& c : cases) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const a = get(c.className, c.keys);
        EXPECT_EQ(c.rc, a.rc) << a.message;
    }
}

void PortProvidersTest::setControllerList(uint32_t ctrlId, int id, const std::vector<unsigned long long>& values) {
    vxk::dtype::Controller* stored = controllerObject(ctrlId);
    ASSERT_NE(nullptr, stored);
    modify<vxk::dtype::Controller>(stored, [&](vxk::dtype::Controller& change) {
        // The list is built whole, in the given order, so {0, 0x1F} keeps its leading zero. An
        // empty `values` sends an empty collection, not a missing attribute.
        auto* list = new fwk::dtype::CollectionAttribute();
        for (unsigned long long value : values)
            list->addElement(new fwk::dtype::IntegralValue(static_cast<long long>(value)));
        change.addAttribute(id, list);
    });
}

void PortProvidersTest::setPhyTable(uint32_t ctrlId, const std::vector<std::pair<int, unsigned long long>>& phys) {
    vxk::dtype::Controller* stored = controllerObject(ctrlId);
    ASSERT_NE(nullptr, stored);
    modify<vxk::dtype::Controller>(stored, [&](vxk::dtype::Controller& change) {
        auto* table = new fwk::dtype::TupleAttribute();
        for (auto const& phy : phys)
            table->addElement(phy.first, new fwk::dtype::IntegralValue(static_cast<long long>(phy.second)));
        change.addAttribute(vxk::dtype::ctrlattr::PHY_CONNECTIONS, table);
    });
}

void PortProvidersTest::setDriveAttributes(uint32_t ctrlId, long long deviceId,
                                           const std::vector<std::pair<int, long long>>& changes) {
    auto* drive = memberOf<vxk::dtype::PhysicalDrive>(ctrlId, vxk::dtype::pdattr::REF_DEVICE_ID, deviceId);
    ASSERT_NE(nullptr, drive);
    cimtest::modifyInts(drive, changes);
}

void PortProvidersTest::setConnectorAttributes(uint32_t ctrlId, long long index,
                                               const std::vector<std::pair<int, long long>>& changes) {
    auto* connector = memberOf<vxk::dtype::Connector>(ctrlId, vxk::dtype::Connector::KEY_INDEX, index);
    ASSERT_NE(nullptr, connector);
    cimtest::modifyInts(connector, changes);
}

std::string PortProvidersTest::controllerValue(uint32_t ctrlId, int id) {
    vxk::dtype::Controller* stored = controllerObject(ctrlId);
    // The marker text makes a comparison fail readably when no controller has this id.
    return stored != nullptr ? stored->getValueAttributeStr(id) : "<no controller>";
}

} // namespace porttest
