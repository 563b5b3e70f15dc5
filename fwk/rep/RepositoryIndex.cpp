// Attribute queries and the attribute indexes built for them on first use.

#include "fwk/rep/Repository.h"

#include "env/CatchConvention.h"
#include "env/FunctionName.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/ThreadSafety.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Index.h"

#include <memory>
#include <string>

namespace fwk::rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;
using fwk::dtype::ValueAttribute;

// Marks the system as used and returns the index for the wanted pair, building it on the first
// query. An index that is found is used as it stands, without a rebuild. The caller must hold
// m_MapMutex; the context is the function name reported on failure.
Index* Repository::indexOf(SystemMap& entry, IndexKey const& wanted, const char* context) {
    entry.setLastAccessTime();
    IndexMap::iterator const found = entry.m_IndexMap.find(wanted);
    Index* index = found != entry.m_IndexMap.end() ? found->second
                                                   : buildIndexImpl(entry, wanted.m_Key, wanted.m_TypeName);
    QVK_VERIFY(index != nullptr, context, "Invalid Index pointer");
    return index;
}

// Returns nullptr when the pair has no index yet, which getIndex takes as the sign to create one.
Index* Repository::findIndex(SystemMap& entry, int key, std::string typeName) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("findIndex")),
                                [&]() QVK_REQUIRES(m_MapMutex) -> Index* {
        IndexMap::iterator it = entry.m_IndexMap.find(IndexKey(typeName, key));
        return it == entry.m_IndexMap.end() ? nullptr : it->second;
    });
}

// A new index comes back empty; filling it is the task of buildIndexImpl. The same pointer is
// entered in two maps, one by type name and key, the other by type name alone, and discardIndex
// has to undo both.
Index* Repository::getIndex(SystemMap& entry, int key, std::string typeName) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getIndex")),
                                [&]() QVK_REQUIRES(m_MapMutex) {
        Index* index = findIndex(entry, key, typeName);
        if (index != nullptr)
            return index;
        std::unique_ptr<Index> made(new Index(key, typeName));
        entry.m_IndexMap.emplace(IndexKey(typeName, key), made.get());
        entry.m_IndexTypeMap.emplace(typeName, made.get());
        return made.release();
    });
}

void Repository::discardIndex(SystemMap& entry, Index* index) {
    // Copied by value because the name is still needed for the second map after the first entry is
    // gone.
    std::string typeName = index->getTypeName();
    entry.m_IndexMap.erase(IndexKey(typeName, index->getKey()));
    // Several indexes can share a type name, one for each key, so the range is searched for this
    // very pointer. Indexes of the same type under other keys stay.
    auto range = entry.m_IndexTypeMap.equal_range(typeName);
    for (IndexTypeMap::iterator it = range.first; it != range.second; ++it) {
        if (it->second == index) {
            entry.m_IndexTypeMap.erase(it);
            // Erasing invalidates the iterator, so the loop must not advance it.
            break;
        }
    }
    // Deleted only after both maps have dropped it, so neither holds a dangling pointer. No Index
    // pointer may be kept beyond the lock, since a failed rebuild ends here too.
    delete index;
}

Index* Repository::buildIndexImpl(SystemMap& entry, int key, std::string typeName) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("buildIndexImpl")),
                                [&]() QVK_REQUIRES(m_MapMutex) {
        Index* index = getIndex(entry, key, typeName);
        QVK_VERIFY(index != nullptr, QVK_FUNCTION_NAME("buildIndexImpl"), "Invalid Index pointer");
        // getIndex may return an index that is already filled, and on a rebuild its old entries
        // would otherwise mix with the new ones.
        index->deleteAllEntries();
        TypeMap::iterator type = entry.m_TypeMap.find(typeName);
        // Without objects of the type the empty index stays registered, so the next query finds it
        // and does not build again.
        if (type == entry.m_TypeMap.end())
            return index;
        try {
            for (OID const& oid : *type->second) {
                RepositoryObject* obj = lookupForList(oid, true);
                // A type map entry without an object makes the build fail rather than yield an
                // incomplete index; the handler below then discards it.
                QVK_VERIFY(obj != nullptr, QVK_FUNCTION_NAME("buildIndexImpl"),
                           "Internal Inconsistency, Repository Object not found for Type Map OID ",
                           oid.toStr(true));
                // Objects without a scalar value under the key are simply not in the index.
                auto* value = dynamic_cast<ValueAttribute*>(obj->getAttribute(key));
                if (value != nullptr)
                    index->putOID(*value, oid);
            }
        } catch (...) {
            // A half-built index would answer later queries wrongly: it goes, and the next query
            // of the pair builds it afresh.
            discardIndex(entry, index);
            throw;
        }
        return index;
    });
}

// Rebuilds the pair's index in every system under one lock. An exception ends the loop, leaving
// the systems after it as they were.
void Repository::buildIndexImpl(int key, std::string typeName) {
    env::Lock lock(&m_MapMutex);
    for (SystemMapMap::value_type& entry : m_SystemMap)
        buildIndexImpl(entry.second, key, typeName);
}

// The caller owns the returned list. A value without matches gives an empty list, not nullptr, so
// callers can walk the result without a check.
RepositoryObjectList* Repository::buildListFromIndex(ValueAttribute const& value, Index* index) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("buildListFromIndex")),
                                [&]() QVK_REQUIRES(m_MapMutex) {
        QVK_VERIFY(index != nullptr, QVK_FUNCTION_NAME("buildListFromIndex"), "Invalid Index pointer");
        // Holds the list until it is complete, so a failed check on an object frees the partial
        // result.
        std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
        fwk::dtype::OIDSet* oids = index->getOidSet(value);
        if (oids == nullptr)
            return result.release();
        for (OID const& oid : *oids) {
            RepositoryObject* obj = lookupForList(oid, true);
            QVK_VERIFY(obj != nullptr, QVK_FUNCTION_NAME("buildListFromIndex"),
                       "Internal Inconsistency, object not found for Index Map OID ",
                       oid.toStr(true));
            result->push_back(obj);
        }
        return result.release();
    });
}

RepositoryObjectList* Repository::getObjectsByAttributeImpl(TopLevelSystem* system,
                                                            ValueAttribute const& value, int key,
                                                            std::string typeName) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getObjectsByAttributeImpl")), [&]() {
        // Declared before the lock and therefore destroyed after it: the mutex is already released
        // when the deferred section ends. Swapping the two lines would reverse that.
        DeferredRefresh deferred;
        env::Lock lock(&m_MapMutex);
        QVK_VERIFY(system != nullptr, QVK_FUNCTION_NAME("getObjectsByAttributeImpl"), "Invalid TLS pointer");
        SystemMapMap::iterator entry = findSystemEntry(system, true);
        QVK_VERIFY(entry != m_SystemMap.end(), QVK_FUNCTION_NAME("getObjectsByAttributeImpl"),
                   "System Map entry not found", system->getOID().toStr(true));
        Index* index =
            indexOf(entry->second, IndexKey(typeName, key), QVK_FUNCTION_NAME("getObjectsByAttributeImpl"));
        return buildListFromIndex(value, index);
    });
}

RepositoryObjectList* Repository::getObjectsByAttributeImpl(TopLevelSystem* system,
                                                            ValueAttribute const& value, int key,
                                                            std::type_info const& type) {
    // The string overload looks types up by their run-time type name, so the type_info's name is
    // passed on unchanged.
    return getObjectsByAttributeImpl(system, value, key, std::string(type.name()));
}

// Collects matches from all systems, grouped in system map order. With 2 matches in the first
// system, none in the second and 1 in the third, the list has 3 entries. A failure in one system
// fails the whole query.
RepositoryObjectList* Repository::getObjectsByAttributeImpl(ValueAttribute const& value, int key,
                                                            std::string typeName) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("getObjectsByAttributeImpl")), [&]() {
        std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
        DeferredRefresh deferred;
        env::Lock lock(&m_MapMutex);
        // Each system's index as the query of one system finds or builds it, under this query's
        // lock and refresh section: a system that holds no such object costs an index probe, not
        // a query of its own.
        IndexKey const wanted(typeName, key);
        for (SystemMapMap::value_type& entry : m_SystemMap) {
            Index* index = indexOf(entry.second, wanted, QVK_FUNCTION_NAME("getObjectsByAttributeImpl"));
            std::unique_ptr<RepositoryObjectList> part(buildListFromIndex(value, index));
            // splice moves the nodes without copying and leaves the partial list empty, so
            // deleting it afterwards does not affect the result.
            result->splice(result->end(), *part);
        }
        return result.release();
    });
}

RepositoryObjectList* Repository::getObjectsByAttributeImpl(ValueAttribute const& value, int key,
                                                            std::type_info const& type) {
    return getObjectsByAttributeImpl(value, key, std::string(type.name()));
}

} // namespace fwk::rep
