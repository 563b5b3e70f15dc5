#ifndef TESTS_CIM_SMI13_STOREDOBJECTEDITS_H
#define TESTS_CIM_SMI13_STOREDOBJECTEDITS_H

// Stored repository objects as the provider tests read and change them: read under a read lock,
// changed through update transactions and modification events, as the controller event handler
// changes objects.

#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cimtest {

// One transaction, as the event handler runs one per changed object.
inline void inTransaction(const std::function<void(fwk::dvapi::TransactionId)>& body) {
    fwk::dvapi::UpdateTransaction transaction;
    body(transaction.id());
    transaction.end();
}

// The stored objects of class T. The pointers stay valid while the test changes nothing itself
// and the card reports no event.
template <class T>
std::vector<T*> objectsOf() {
    fwk::rep::RepositoryReadLock lock;
    fwk::rep::Repository::StoredValuesOnly const stored;  // volatile objects are not asked the card
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(T)));
    std::vector<T*> result;
    if (list != nullptr)
        for (auto* object : *list)
            if (auto* t = dynamic_cast<T*>(object))
                result.push_back(t);
    return result;
}

// The first stored object of class T whose integer attribute `key` is `value` (null: none). The
// pointer stays valid across modifications (the repository merges each into the stored object);
// a deletion of the object ends it.
template <class T>
T* firstWithInt(int key, long long value) {
    fwk::rep::RepositoryReadLock lock;
    fwk::dtype::IntegralValue const wanted(value);
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, key, typeid(T)));
    return list == nullptr || list->empty() ? nullptr : dynamic_cast<T*>(list->front());
}

// Changes integer attributes of a stored object of class T through a modification event.
template <class T>
void modifyInts(T* object, const std::vector<std::pair<int, long long>>& changes) {
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* change = new T(object->getOID(), object->getTopLevelSystem());
        for (auto const& c : changes)
            change->addAttribute(c.first, new fwk::dtype::IntegralValue(c.second));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
}

// A full copy of a stored object of class T, with the same OID.
template <class T>
T* copyOf(T* object) {
    auto* copy = new T(object->getOID(), false, object->getTopLevelSystem());
    object->forEachAttribute([copy](int key, fwk::dtype::Attribute* attribute) {
        if (attribute != nullptr)
            copy->addAttribute(key, attribute->deepCopy());
    });
    return copy;
}

} // namespace cimtest

#endif // TESTS_CIM_SMI13_STOREDOBJECTEDITS_H
