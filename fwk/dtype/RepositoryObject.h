#ifndef FWK_DTYPE_REPOSITORYOBJECT_H
#define FWK_DTYPE_REPOSITORYOBJECT_H

// Every object the repository holds: an identity plus a table from small integer keys to owned
// attributes (AttributeTable: one sorted array), guarded by the object's own recursive mutex. Derived classes (Component,
// TopLevelSystem, JobComponent and the storage object classes) refine the virtual contract below.
//
// Ownership: an attribute handed to addAttribute belongs to the object from then on. An object
// handed to the repository belongs to the repository. Objects are never copied by value
// (Component::deepCopy is their only copy). The system pointer is never owned.
//
// Threads: safe for concurrent use. Objects refresh themselves in place (addAttribute) while other
// threads read them, so every attribute operation holds the object's mutex for its duration, and
// the typed value getters read the value under it as well. A pointer returned by getAttribute,
// getValueAttribute, getValueAttributePermissive or getCollectionAttribute stays valid as long as
// the object lives, even when the attribute is replaced meanwhile: an attribute that was handed
// out by pointer is retired, not freed, when replaced, and freed with the object, by
// releaseRetiredAttributes(), or by reclaimRetiredAttributes() once no reader section can hold
// it. Attributes that were never handed out by pointer are freed at once.
// Reading several attributes gives no consistent snapshot. Lock order: the repository's locks
// come before an object's mutex; nothing here calls into the repository while holding it.

#include "fwk/dtype/AttributeTable.h"
#include "fwk/dtype/ObjectIdentity.h"
#include "fwk/dtype/OID.h"
#include "env/Lock.h"
#include "env/Mutex.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fwk::dtype {

class Attribute;
class CollectionAttribute;
class TopLevelSystem;
class ValueAttribute;

class RepositoryObject : public ObjectIdentity {
public:
    typedef AttributeTable AttributeMap;

    // Iterator over one object's attribute map. It does not hold the object's mutex between
    // calls: the map must not change while the iterator is in use (a new key moves the entries). Threads: each call takes the
    // iterator's own mutex.
    class MapIterator {
    public:
        MapIterator(AttributeMap::iterator current, AttributeMap::iterator end);
        MapIterator(MapIterator const& other);
        MapIterator& operator=(MapIterator const& other);
        ~MapIterator();

        bool hasNext();
        // The current entry (key and borrowed attribute), then advances; {0, null} past the end.
        std::pair<int, Attribute*> next();
        // The current key, then advances; -1 past the end.
        int nextKey();
        // The current attribute, then advances; null past the end.
        Attribute* nextData();

    private:
        AttributeMap::iterator m_Current;
        AttributeMap::iterator m_End;
        std::unique_ptr<env::Mutex> m_Mutex;
    };

    // Several addAttribute calls under one hold of the object's mutex, for a builder that fills
    // many attributes at once (the fields of a record): add(key, attribute) has addAttribute's
    // effect and failures. Threads: holds the object's mutex for its life; meanwhile the holder
    // takes no repository lock and sends nothing to a card.
    class AttributeBatch {
    public:
        explicit AttributeBatch(RepositoryObject& object) : m_Object(object), m_Hold(&object.m_Mutex) {}
        AttributeBatch(AttributeBatch const&) = delete;
        AttributeBatch& operator=(AttributeBatch const&) = delete;
        void add(int key, Attribute* attribute);

    private:
        RepositoryObject& m_Object;
        env::Lock m_Hold;
    };

    // Several scalar reads under one hold of the object's mutex, for a snapshot that copies many
    // values of one object: a hold and its rank checks per object instead of one per value.
    // integer/text/intText read and fail as getValueAttributeInt/Str/IntStr do (same traces, same
    // exceptions); has(key) tells whether `key` holds a scalar, without a trace and without handing
    // a pointer out. Threads: holds the object's mutex for its life; meanwhile the holder reads no
    // other object and takes no repository lock (an object's mutex ranks after them).
    class ScalarReads {
    public:
        explicit ScalarReads(RepositoryObject& object) : m_Object(object), m_Hold(&object.m_Mutex) {}
        ScalarReads(ScalarReads const&) = delete;
        ScalarReads& operator=(ScalarReads const&) = delete;
        long long integer(int key);
        std::string text(int key);
        std::string intText(int key);
        bool has(int key) const;

    private:
        RepositoryObject& m_Object;
        env::Lock m_Hold;
    };

    // Null OID (objects read back from the repository file), no attributes, no system.
    RepositoryObject();
    explicit RepositoryObject(OID oid);
    // Deletes every attribute, retired ones included.
    ~RepositoryObject() override;
    RepositoryObject(RepositoryObject const&) = delete;
    RepositoryObject& operator=(RepositoryObject const&) = delete;

    // ---- virtual contract, in this order ----
    // The object's managed system (not owned); null for objects that belong to none.
    TopLevelSystem* getTopLevelSystem() override = 0;
    // Stores `attribute` (may be null; now the object's) under `key`, deleting (or retiring, see
    // above) the attribute it replaces. Storing the attribute already held under `key` changes
    // nothing. No class overrides it.
    virtual void addAttribute(int key, Attribute* attribute);
    // True when objects of the class are written to the repository file. Base: false.
    virtual bool persist();
    // Keys written for a persistent object; empty means every key. Base: empty.
    virtual std::vector<int> getPersistedAttributeKeys();
    // True when the attributes go stale and refresh() must run before the object is handed out.
    virtual bool isVolatile();
    // Brings the attributes up to date in place (through addAttribute); returns this object.
    virtual RepositoryObject* refresh();
    // True when the object is to be removed from the repository. Base: false.
    virtual bool isExpired();
    // Name of the attribute with `key` from the class's table; null when unknown. Base: null.
    virtual char const* getAttributeName(int key);
    // The attribute under the key that the class's table names `name` (exact comparison); null
    // when no row or no attribute. Base: null.
    virtual Attribute* getAttributeByName(char const* name);

    // ---- attribute access ----
    // The entry under `key` leaves the object, its attribute deleted (or retired, as a replaced
    // one is); nothing when there is none. For a change taken back (a key a dropped commit added).
    void removeAttribute(int key);
    // The attribute under `key` (borrowed, see Threads), or null when absent or null. No trace.
    Attribute* getAttribute(int key);
    // The attribute under `key` as a scalar (borrowed); null when it is null or not scalar.
    // Missing key: ERROR traces and env::QelaException code 1 "Attribute lookup FAILED".
    ValueAttribute* getValueAttribute(int key);
    // getValueAttribute, with every failure turned into a null result (DEBUG trace).
    ValueAttribute* getValueAttributePermissive(int key);
    // The scalar's getIntValue() / getStrValue(false) / getIntStrValue(false), read under the
    // object's mutex. A missing key throws code 1 "Attribute lookup FAILED"; a null or non-scalar
    // attribute code 1 "ValueAttribute lookup FAILED"; a wrong kind code 1 "Non-int attribute type".
    long long getValueAttributeInt(int key);
    std::string getValueAttributeStr(int key);
    std::string getValueAttributeIntStr(int key);
    // Like getValueAttribute, for a collection (borrowed); null when of another kind.
    CollectionAttribute* getCollectionAttribute(int key);

    // Calls `visitor(key, attribute)` for every entry (null ones included) in ascending key order,
    // under the object's mutex: the attribute pointers are valid during the call. The visitor must
    // not take repository locks. For writers of the object's state (the repository file).
    void forEachAttribute(std::function<void(int, Attribute*)> const& visitor);

    // Frees the attributes retired by replacements. Call only where no thread can still hold a
    // pointer obtained from this object. The repository's write lock is not such a place: a
    // refresh reads the card outside the repository's locks, in a reader section of its own, and
    // may hold such pointers (a commit calls reclaimRetiredAttributes).
    void releaseRetiredAttributes();
    // Frees the retired attributes that no open reader section can hold (AttributeGrace.h) and
    // keeps the others. For objects that refresh themselves in place for as long as they live
    // (the battery, the job objects): without it each refresh that follows a reader would keep
    // the replaced attributes until the object goes. Such an object's pointers are valid only
    // inside the reader section (repository read or write lock) in which they were obtained.
    void reclaimRetiredAttributes();
    // Test hook: the number of retired attributes held.
    std::size_t retiredCountForTesting();

    // The deleted mark: set when a commit applies the object's deletion. Cleared only when that
    // commit is dropped before it completes (takeBackDeletion): the object stays then, and a deleted
    // object that left the repository keeps its mark.
    bool isDeleted();
    void setDeleted();
    void takeBackDeletion();

    // Whether an attribute was stored or replaced since the repository took the object in
    // (enteredOrder() not 0) and last wrote it to its file or journal: a refresh's value, a
    // method's record, anything written in place outside a commit. The repository clears the
    // mark (takeWrittenInPlace) just before it serializes the object, so that a write made
    // meanwhile marks it again; a clean-up that folds nothing journals the marked objects.
    // Storing the attribute already held changes nothing and marks nothing.
    bool takeWrittenInPlace();
    // The mark as it stands, left as it is.
    bool writtenInPlace();

    // Dump: type name; with `level` -1 followed by "  OID: <plain>  <hex>" on the same line and
    // nothing more; otherwise a line feed, the OID line, a line feed and one line
    // "  <key>: <name>: <attribute text>" per non-null attribute in key order.
    std::string toStr(int level);

    // When the object has no system yet: the stored object of `systemOid`, looked up in the
    // repository, becomes its system if it is a TopLevelSystem; otherwise the system stays null.
    // For objects read back from the repository file, before they are shared.
    void setTLS(OID systemOid);

    // An iterator at the first attribute (see MapIterator).
    MapIterator mapIterator();

    // Index of the first of `count` names equal to `name`, or -1.
    static int getKeyFromTable(char const* name, char const* const* names, int count);

protected:
    AttributeMap m_Attributes;          // guarded by m_Mutex; owns its attributes
    TopLevelSystem* m_TopLevelSystem;   // not owned
    bool m_Deleted;                     // guarded by m_Mutex
    bool m_WrittenInPlace = false;      // guarded by m_Mutex; see takeWrittenInPlace
    env::Mutex m_Mutex;                 // recursive

private:
    // addAttribute's work; the caller holds m_Mutex.
    void storeLocked(int key, Attribute* attribute);
    // Frees `old`, the attribute that has just left the entry of `key` (or retires it when the key
    // was handed out by pointer; see Threads), and forgets that the key was. Caller holds m_Mutex.
    void releaseLocked(int key, Attribute* old);
    // getValueAttribute; `expose` marks the key as handed out by pointer. Caller may hold m_Mutex.
    ValueAttribute* lookupValueAttribute(int key, bool expose);
    // Reads one scalar value under the mutex through `read`, with the failures of the typed getters;
    // `held`: the caller holds m_Mutex already (a ScalarReads).
    template <typename T, typename Read>
    T readValue(int key, char const* context, Read read, bool held);

    std::set<int> m_ExposedKeys;        // guarded by m_Mutex: keys whose attribute was handed out
    // A replaced attribute with the grace stamp it was given when it left the map.
    struct RetiredAttribute {
        Attribute* attribute;
        unsigned long long stamp;
    };
    std::vector<RetiredAttribute> m_Retired;  // guarded by m_Mutex: replaced attributes, owned
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_REPOSITORYOBJECT_H
