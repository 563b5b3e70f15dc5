#include "tests/vxk/VxkTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/dtype/GeneratedStorageSetting.h"

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <typeinfo>

namespace fwk {
namespace dvapi {

// The persisted classes of the storage object model, and the test system.
fwk::dtype::RepositoryObject* DeviceAdapterIntf::getObjectInstance(std::string typeName) {
    if (typeName == typeid(vxktest::TestSystem).name())
        return new vxktest::TestSystem();
    if (typeName == typeid(vxk::dtype::GeneratedStorageSetting).name())
        return new vxk::dtype::GeneratedStorageSetting();
    return nullptr;
}

} // namespace dvapi
} // namespace fwk

namespace vxktest {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::ValueAttribute;

OID textOid(std::string const& text) { return OID(text.c_str(), static_cast<int>(text.size()) + 1); }

std::string oidBytes(OID const& oid) {
    return oid.isNull() ? std::string() : std::string(reinterpret_cast<char const*>(oid.getData()), oid.getDataLen());
}

void commitCreation(RepositoryObject* obj) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), obj);
    transaction.end();
}

void commitModification(RepositoryObject* obj) {
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), obj);
    transaction.end();
}

std::vector<RepositoryObject*> take(fwk::rep::RepositoryObjectList* list) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> owned(list);
    return owned == nullptr ? std::vector<RepositoryObject*>()
                            : std::vector<RepositoryObject*>(owned->begin(), owned->end());
}

namespace {
ValueAttribute* scalarOf(RepositoryObject& obj, int key) {
    return dynamic_cast<ValueAttribute*>(obj.getAttribute(key));
}
} // namespace

std::string intOf(RepositoryObject& obj, int key) {
    ValueAttribute* value = scalarOf(obj, key);
    if (value == nullptr)
        return "<absent>";
    if (value->getKind() == ValueAttribute::KIND_EMPTY)
        return "<empty>";
    return std::to_string(value->getIntValue());
}

std::string strOf(RepositoryObject& obj, int key) {
    ValueAttribute* value = scalarOf(obj, key);
    if (value == nullptr)
        return "<absent>";
    if (value->getKind() == ValueAttribute::KIND_EMPTY)
        return "<empty>";
    if (value->getKind() == ValueAttribute::KIND_BYTES)
        return std::string(reinterpret_cast<char const*>(value->getStrPointer()), value->getStrLen());
    return value->getStrValue(false);
}

int kindOf(RepositoryObject& obj, int key) {
    ValueAttribute* value = scalarOf(obj, key);
    return value == nullptr ? -1 : value->getKind();
}

std::vector<long long> collectionOf(RepositoryObject& obj, int key) {
    std::vector<long long> values;
    fwk::dtype::CollectionAttribute* collection = obj.getCollectionAttribute(key);
    if (collection == nullptr)
        return values;
    fwk::dtype::CollectionIterator it = collection->iterator();
    while (it.hasNext()) {
        ValueAttribute* element = it.nextValue();
        values.push_back(element == nullptr ? -1 : element->getIntValue());
    }
    return values;
}

int failureCode(std::function<void()> const& body) {
    try {
        body();
    } catch (env::QelaException& e) {
        return e.getErrorCode();
    }
    return 0;
}

void RepositoryFixture::SetUp() {
    static std::atomic<int> counter{0};
    m_DataDir = envtest::sandboxDir() + "/vxkdata" + std::to_string(++counter);
    ::mkdir(m_DataDir.c_str(), 0700);
    envtest::useDataDir(m_DataDir);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

void RepositoryFixture::TearDown() {
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup();
}

void RepositoryFixture::restart() {
    TearDown();
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
}

TestSystem* RepositoryFixture::addSystem(std::string const& name) {
    auto* system = new TestSystem(textOid(name));
    commitCreation(system);
    return system;
}

} // namespace vxktest
