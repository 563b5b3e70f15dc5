/*
 * Lets storage tests name objects, read attributes and expect failures in one call each, and lets
 * persisted objects be re-created after a restart. The factory is hooked into the repository
 * tests' support during static initialisation, so no test has to install it. The readers share one
 * lookup and report a missing value as a marker instead of failing, so a test can compare against
 * absence directly.
 */
#include "tests/vxk/VxkTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/Pool.h"

#include <memory>
#include <typeinfo>

namespace vxktest {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::ValueAttribute;

namespace {

// The persisted classes of the storage object model, and the test system.
RepositoryObject* storageObjectFactory(std::string const& typeName) {
    // Names are compared with typeid(...).name(), which is an exact match of the class, never of a
    // base. A further persisted class needs its own branch here, or it ends at the null below.
    if (typeName == typeid(TestSystem).name())
        return new TestSystem();
    if (typeName == typeid(vxk::dtype::GeneratedStorageSetting).name())
        return new vxk::dtype::GeneratedStorageSetting();
    if (typeName == typeid(vxk::dtype::Pool).name())
        return new vxk::dtype::Pool();
    return nullptr;
}

// The comma expression does the assignment and yields true; the constant exists only so that its
// initialiser runs.
[[maybe_unused]] bool const factoryInstalled = (reptest::extraObjectFactory = storageObjectFactory, true);

} // namespace

// The extra byte is the terminator that c_str() guarantees, so "Ctrl" becomes five bytes.
OID textOid(std::string const& text) { return OID(text.c_str(), static_cast<int>(text.size()) + 1); }

std::string oidBytes(OID const& oid) {
    return oid.isNull() ? std::string() : std::string(reinterpret_cast<char const*>(oid.getData()), oid.getDataLen());
}

namespace {
ValueAttribute* scalarOf(RepositoryObject& obj, int key) {
    // The cast gives null for a missing attribute and for one that is not a scalar, so callers
    // cannot tell these two apart.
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
    // Raw bytes are copied by length, so zero bytes inside them survive.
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
    // A missing collection looks the same as an empty one to the caller.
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
        // Other exception types pass through to the test framework, and an exception that carries
        // code 0 reads like no exception.
        return e.getErrorCode();
    }
    return 0;
}

TestSystem* RepositoryFixture::addSystem(std::string const& name) {
    auto* system = new TestSystem(textOid(name));
    commitCreation(system);
    return system;
}

} // namespace vxktest
