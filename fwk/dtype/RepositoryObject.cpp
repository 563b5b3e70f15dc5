/*
 * Keeps an object's attributes in a table by integer key, with writes going through storeLocked or
 * removeAttribute and reads through a few lookup helpers, under the object's mutex. Getters that
 * return a pointer record the key in m_ExposedKeys. When such an entry is later replaced or
 * removed, releaseLocked moves the old attribute to m_Retired instead of deleting it, and the
 * destructor or one of the two release methods frees it. The typed getters copy the value out
 * under the mutex and record nothing, so what they read can be deleted as soon as it is replaced.
 */
#include "fwk/dtype/RepositoryObject.h"

#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "env/CatchConvention.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <cstring>
#include <optional>
#include <typeinfo>

namespace fwk::dtype {

// ---- MapIterator ----

RepositoryObject::MapIterator::MapIterator(AttributeMap::iterator current, AttributeMap::iterator end)
    : m_Current(current), m_End(end), m_Mutex(new env::Mutex(env::LockRank::OBJECT_ITERATOR)) {}

// A copy starts at the same entry but gets a mutex of its own, so the two then advance
// independently. The unique_ptr member rules out a default copy, hence the handwritten pair.
RepositoryObject::MapIterator::MapIterator(MapIterator const& other)
    : m_Current(other.m_Current), m_End(other.m_End), m_Mutex(new env::Mutex(env::LockRank::OBJECT_ITERATOR)) {}

RepositoryObject::MapIterator& RepositoryObject::MapIterator::operator=(MapIterator const& other) {
    if (this != &other) {
        env::Lock lock(m_Mutex.get());
        // Only the two positions are taken over; the mutex stays this iterator's own, since the
        // lock above is holding it.
        m_Current = other.m_Current;
        m_End = other.m_End;
    }
    return *this;
}

RepositoryObject::MapIterator::~MapIterator() {}

// This and next() are two separate holds: if threads share one iterator, another may take the last
// entry in between, and next() then gives its past-the-end value.
bool RepositoryObject::MapIterator::hasNext() {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::MapIterator::hasNext"), [&]() {
        env::Lock lock(m_Mutex.get());
        return m_Current != m_End;
    });
}

std::pair<int, Attribute*> RepositoryObject::MapIterator::next() {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::MapIterator::next"), [&]() {
        env::Lock lock(m_Mutex.get());
        // An entry with key 0 and a null attribute gives the same pair as the end, so only
        // hasNext() tells the two apart.
        if (m_Current == m_End)
            return std::pair<int, Attribute*>(0, nullptr);
        std::pair<int, Attribute*> entry(m_Current->first, m_Current->second);
        ++m_Current;
        return entry;
    });
}

int RepositoryObject::MapIterator::nextKey() {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::MapIterator::nextKey"), [&]() {
        env::Lock lock(m_Mutex.get());
        if (m_Current == m_End)
            return -1;
        int const key = m_Current->first;
        ++m_Current;
        return key;
    });
}

// Null entries are legal in the table, so a null result does not prove the end; a loop has to ask
// hasNext().
Attribute* RepositoryObject::MapIterator::nextData() {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::MapIterator::nextData"),
                                [&]() -> Attribute* {
        env::Lock lock(m_Mutex.get());
        if (m_Current == m_End)
            return nullptr;
        Attribute* attribute = m_Current->second;
        ++m_Current;
        return attribute;
    });
}

// ---- RepositoryObject ----

RepositoryObject::RepositoryObject()
    : ObjectIdentity(), m_Attributes(), m_TopLevelSystem(nullptr), m_Deleted(false), m_Mutex(env::LockRank::OBJECT) {}

RepositoryObject::RepositoryObject(OID oid)
    : ObjectIdentity(oid), m_Attributes(), m_TopLevelSystem(nullptr), m_Deleted(false), m_Mutex(env::LockRank::OBJECT) {}

// Map and retired list are both owned and hold different attributes, because one is retired only
// after it has left the map. An attribute must therefore be stored under one key only: under two,
// it would be deleted twice here. Null entries need no check, as deleting null does nothing.
RepositoryObject::~RepositoryObject() {
    env::catchAndTrace("RepositoryObject::destructor", [&]() {
        env::Lock lock(&m_Mutex);
        for (auto& entry : m_Attributes)
            delete entry.second;
        m_Attributes.clear();
        for (RetiredAttribute const& retired : m_Retired)
            delete retired.attribute;
        m_Retired.clear();
    });
}

void RepositoryObject::addAttribute(int key, Attribute* attribute) {
    env::catchConvention(QVK_CALL_SITE("RepositoryObject::addAttribute"), [&]() {
        env::Lock lock(&m_Mutex);
        storeLocked(key, attribute);
    });
}

void RepositoryObject::storeLocked(int key, Attribute* attribute) {
    // One search per call; builders add their keys mostly in ascending order, which the hint at
    // the end makes a constant-time insertion.
    auto it = m_Attributes.end();
    // With keys 1, 3, 5 held, key 7 skips the search and keeps the end as its hint; key 4 gets the
    // position of 5 and goes in before it; key 5 finds its own entry, which is why the test is >=
    // and not >.
    if (!m_Attributes.empty() && m_Attributes.rbegin()->first >= key)
        it = m_Attributes.lower_bound(key);
    if (it == m_Attributes.end() || it->first != key) {
        m_Attributes.emplace_hint(it, key, attribute);
        // The mark is only ever raised here, never lowered. While enteredOrder() is 0 the
        // repository has not taken the object in, so filling a new object marks nothing.
        m_WrittenInPlace = m_WrittenInPlace || enteredOrder() != 0;
        return;
    }
    Attribute* old = it->second;
    if (old == attribute)
        return;  // already held: freeing it would leave the entry dangling
    // The entry is switched before releaseLocked runs, because the retirement stamp must be taken
    // when the old attribute can no longer be found in the map.
    it->second = attribute;
    m_WrittenInPlace = m_WrittenInPlace || enteredOrder() != 0;
    releaseLocked(key, old);
}

void RepositoryObject::releaseLocked(int key, Attribute* old) {
    if (old != nullptr) {
        // A reader may still use a pointer to the old attribute that it got from a getter:
        // keep such an attribute alive until no reader can hold it (see the header). It is
        // stamped after it left the map, so a reader section that begins from now on
        // cannot find it.
        if (m_ExposedKeys.count(key) != 0)
            m_Retired.push_back(RetiredAttribute{old, AttributeGrace::stampRetirement()});
        else
            delete old;
    }
    // The entry now holds an attribute that no getter has handed out, or is gone. Left in the set,
    // the key would cause the next replacement to be retired for no reader.
    m_ExposedKeys.erase(key);
}

void RepositoryObject::removeAttribute(int key) {
    env::catchConvention(QVK_CALL_SITE("RepositoryObject::removeAttribute"), [&]() {
        env::Lock lock(&m_Mutex);
        auto const it = m_Attributes.find(key);
        if (it == m_Attributes.end())
            return;
        // The pointer is copied out first, since erasing makes the iterator unusable, and the
        // entry is erased before releaseLocked so that the stamp again follows the departure from
        // the map.
        Attribute* const old = it->second;
        m_Attributes.erase(it);
        m_WrittenInPlace = m_WrittenInPlace || enteredOrder() != 0;
        releaseLocked(key, old);
    });
}

// Goes straight to storeLocked because m_Hold has held the object's mutex since construction. The
// call site carries addAttribute's name, so failures read the same by either route.
void RepositoryObject::AttributeBatch::add(int key, Attribute* attribute) {
    env::catchConvention(QVK_CALL_SITE("RepositoryObject::addAttribute"),
                         [&]() { m_Object.storeLocked(key, attribute); });
}

bool RepositoryObject::persist() { return false; }

std::vector<int> RepositoryObject::getPersistedAttributeKeys() {
    env::FunctionLogger fl("RepositoryObject::getPersistedAttributeKeys");
    return std::vector<int>();
}

bool RepositoryObject::isVolatile() { return false; }

RepositoryObject* RepositoryObject::refresh() { return this; }

bool RepositoryObject::isExpired() { return false; }

char const* RepositoryObject::getAttributeName(int) { return nullptr; }

Attribute* RepositoryObject::getAttributeByName(char const*) { return nullptr; }

Attribute* RepositoryObject::getAttribute(int key) {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::getAttribute"),
                                [&]() -> Attribute* {
        env::Lock lock(&m_Mutex);
        auto it = m_Attributes.find(key);
        if (it == m_Attributes.end() || it->second == nullptr)
            return nullptr;
        // Marked under the same hold that found the attribute: if the mutex were released first, a
        // replacement could slip in and delete what is about to be returned.
        m_ExposedKeys.insert(key);
        return it->second;
    });
}

namespace {
// The attribute under `key` (null when the entry is null); traces and throws when the object has
// no attribute under `key`. The caller holds the object's mutex.
Attribute* attributeOrFail(RepositoryObject::AttributeMap const& attributes, int key, char const* context,
                           RepositoryObject& obj) {
    auto it = attributes.find(key);
    // Only an absent key is a failure. A key stored with a null attribute passes through as null,
    // and each caller decides what that means.
    if (it == attributes.end()) {
        env::Trace::traceErrorFormat("%s: Attribute lookup FAILED for key %d, object %s", context, key,
                                     obj.getOID().toStr(true).c_str());
        throw QVK_EXCEPTION(context, 1, "Attribute lookup FAILED");
    }
    return it->second;
}

// The attribute under `key` as a `Wanted` (null when it is of another kind), failing as
// attributeOrFail does.
template <class Wanted>
Wanted* attributeAs(RepositoryObject::AttributeMap const& attributes, int key, char const* context,
                    RepositoryObject& obj) {
    // A dynamic_cast of a null pointer gives null, so a null entry and an attribute of another
    // kind look the same to the caller.
    return dynamic_cast<Wanted*>(attributeOrFail(attributes, key, context, obj));
}

// Scalars, the attributes read most (every property of every instance), are told apart by a
// virtual call rather than a dynamic_cast.
template <>
ValueAttribute* attributeAs<ValueAttribute>(RepositoryObject::AttributeMap const& attributes, int key, char const* context,
                                            RepositoryObject& obj) {
    Attribute* attribute = attributeOrFail(attributes, key, context, obj);
    return attribute == nullptr ? nullptr : attribute->asValue();
}

// Also the name in the missing-key trace of the typed getters, since readValue sends that case
// through lookupValueAttribute.
char const* const REPOSITORY_OBJECT_LOOKUP_CONTEXT = "RepositoryObject::getValueAttribute";
} // namespace

ValueAttribute* RepositoryObject::lookupValueAttribute(int key, bool expose) {
    return env::catchConvention(QVK_CALL_SITE(REPOSITORY_OBJECT_LOOKUP_CONTEXT), [&]() -> ValueAttribute* {
        env::Lock lock(&m_Mutex);
        ValueAttribute* value = attributeAs<ValueAttribute>(m_Attributes, key, REPOSITORY_OBJECT_LOOKUP_CONTEXT, *this);
        // Only a pointer that really leaves the object marks its key. readValue passes false, so
        // plain value reads never cause attributes to pile up in m_Retired.
        if (value != nullptr && expose)
            m_ExposedKeys.insert(key);
        return value;
    });
}

ValueAttribute* RepositoryObject::getValueAttribute(int key) { return lookupValueAttribute(key, true); }

ValueAttribute* RepositoryObject::getValueAttributePermissive(int key) {
    try {
        return lookupValueAttribute(key, true);
    } catch (...) {
        env::Trace::traceDebugFormat("%s - Caught exception, will return null.",
                                     "RepositoryObject::getValueAttributePermissive");
        return nullptr;
    }
}

namespace {
// The three typed reads of a scalar, with the getter names their failures carry.
constexpr char INT_CONTEXT[] = "RepositoryObject::getValueAttributeInt";
constexpr char STR_CONTEXT[] = "RepositoryObject::getValueAttributeStr";
constexpr char INT_STR_CONTEXT[] = "RepositoryObject::getValueAttributeIntStr";
// Handed to readValue as its `read` argument, so that the conversion runs while the mutex is held;
// each returns a value and not a pointer into the attribute.
constexpr auto AS_INT = [](ValueAttribute const& v) { return v.getIntValue(); };
constexpr auto AS_STR = [](ValueAttribute const& v) { return v.getStrValue(false); };
constexpr auto AS_INT_STR = [](ValueAttribute const& v) { return v.getIntStrValue(false); };
} // namespace

template <typename T, typename Read>
T RepositoryObject::readValue(int key, char const* context, Read read, bool held) {
    return env::catchConvention(QVK_CALL_SITE(context), [&]() -> T {
        // The value is read under the object's mutex: a concurrent refresh may replace (and
        // free) the attribute as soon as the mutex is released. A ScalarReads holds it already.
        std::optional<env::Lock> lock;
        // Declared outside the condition, the optional keeps the lock until the lambda returns,
        // which is after `read` has produced its result.
        if (!held)
            lock.emplace(&m_Mutex);
        // A present key is read under this one hold; only a missing one goes through
        // lookupValueAttribute (a second hold and catch frame), which fails with its traces.
        auto const it = m_Attributes.find(key);
        // Three cases: an absent key goes to lookupValueAttribute, which locks again (the mutex is
        // recursive) and throws; a null entry gives null; otherwise asValue() gives the scalar, or
        // null for another kind. Both nulls end in the exception below.
        ValueAttribute* value = it == m_Attributes.end() ? lookupValueAttribute(key, false)
                                : it->second == nullptr  ? nullptr
                                                         : it->second->asValue();
        if (value == nullptr) {
            env::Trace::traceErrorFormat("%s: ValueAttribute lookup FAILED for key %d, object %s", context,
                                         key, getOID().toStr(true).c_str());
            throw QVK_EXCEPTION(context, 1, "ValueAttribute lookup FAILED");
        }
        return read(*value);
    });
}

long long RepositoryObject::getValueAttributeInt(int key) { return readValue<long long>(key, INT_CONTEXT, AS_INT, false); }

std::string RepositoryObject::getValueAttributeStr(int key) {
    return readValue<std::string>(key, STR_CONTEXT, AS_STR, false);
}

std::string RepositoryObject::getValueAttributeIntStr(int key) {
    return readValue<std::string>(key, INT_STR_CONTEXT, AS_INT_STR, false);
}

// Passing true for `held` relies on m_Hold; these three reads are then one map search each,
// without a further lock on the usual path.
long long RepositoryObject::ScalarReads::integer(int key) {
    return m_Object.readValue<long long>(key, INT_CONTEXT, AS_INT, true);
}

std::string RepositoryObject::ScalarReads::text(int key) {
    return m_Object.readValue<std::string>(key, STR_CONTEXT, AS_STR, true);
}

std::string RepositoryObject::ScalarReads::intText(int key) {
    return m_Object.readValue<std::string>(key, INT_STR_CONTEXT, AS_INT_STR, true);
}

// Touches the map without locking, under m_Hold. True here means the matching read will not fail
// for a missing, null or non-scalar attribute, though a scalar of the wrong kind can still make
// integer() throw.
bool RepositoryObject::ScalarReads::has(int key) const {
    auto const it = m_Object.m_Attributes.find(key);
    return it != m_Object.m_Attributes.end() && it->second != nullptr && it->second->asValue() != nullptr;
}

CollectionAttribute* RepositoryObject::getCollectionAttribute(int key) {
    static char const* const CONTEXT = "RepositoryObject::getCollectionAttribute";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() -> CollectionAttribute* {
        env::Lock lock(&m_Mutex);
        CollectionAttribute* collection = attributeAs<CollectionAttribute>(m_Attributes, key, CONTEXT, *this);
        // As in the scalar lookup, the key is marked before the mutex is released, and only when a
        // pointer is actually returned.
        if (collection != nullptr)
            m_ExposedKeys.insert(key);
        return collection;
    });
}

// The visitor runs with the mutex held and must not store new keys or remove any on this object:
// the recursive mutex would let it through, and the entries would move under the loop. Keys are
// not marked as exposed, so a pointer kept after the call has no protection from replacement.
void RepositoryObject::forEachAttribute(std::function<void(int, Attribute*)> const& visitor) {
    env::Lock lock(&m_Mutex);
    for (auto const& entry : m_Attributes)
        visitor(entry.first, entry.second);
}

void RepositoryObject::releaseRetiredAttributes() {
    std::vector<RetiredAttribute> retired;
    {
        env::Lock lock(&m_Mutex);
        // The swap empties the list in one step, so attributes retired from now on start a new
        // list, and the deletes below run without the object's mutex.
        retired.swap(m_Retired);
    }
    for (RetiredAttribute const& entry : retired)
        delete entry.attribute;
}

void RepositoryObject::reclaimRetiredAttributes() {
    std::vector<Attribute*> freed;
    {
        env::Lock lock(&m_Mutex);
        if (m_Retired.empty())
            return;
        // Asked for under the mutex, after which no entry can join the list until the sorting is
        // done; the answer therefore applies to every entry examined.
        unsigned long long const oldest = AttributeGrace::oldestReaderEpoch();
        std::vector<RetiredAttribute> kept;
        for (RetiredAttribute const& entry : m_Retired) {
            // A reader section that began at or after the stamp cannot have found the attribute in
            // the map. With the oldest epoch at 7, stamps 6 and 7 are freed and stamp 8 is kept
            // for a later call.
            if (entry.stamp <= oldest)
                freed.push_back(entry.attribute);
            else
                kept.push_back(entry);
        }
        m_Retired.swap(kept);
    }
    // Deleted after the mutex is released, so that attribute destructors do not hold up threads
    // reading this object.
    for (Attribute* attribute : freed)
        delete attribute;
}

std::size_t RepositoryObject::retiredCountForTesting() {
    env::Lock lock(&m_Mutex);
    return m_Retired.size();
}

bool RepositoryObject::isDeleted() {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::isDeleted"), [&]() {
        env::Lock lock(&m_Mutex);
        return m_Deleted;
    });
}

void RepositoryObject::setDeleted() {
    env::catchConvention(QVK_CALL_SITE("RepositoryObject::setDeleted"), [&]() {
        env::Lock lock(&m_Mutex);
        m_Deleted = true;
    });
}

void RepositoryObject::takeBackDeletion() {
    env::Lock lock(&m_Mutex);
    m_Deleted = false;
}

// Reads and clears under one hold. A write that comes between two separate steps would have its
// mark wiped without being reported.
bool RepositoryObject::takeWrittenInPlace() {
    env::Lock lock(&m_Mutex);
    bool const written = m_WrittenInPlace;
    m_WrittenInPlace = false;
    return written;
}

bool RepositoryObject::writtenInPlace() {
    env::Lock lock(&m_Mutex);
    return m_WrittenInPlace;
}

std::string RepositoryObject::toStr(int level) {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::toStr"), [&]() {
        OID const oid = getOID();
        // typeid on a polymorphic object gives the derived class, so the dump names the real type;
        // the spelling of the name depends on the compiler.
        std::string text = typeid(*this).name();
        if (level != -1)
            text += "\n";
        text += "  OID: ";
        text += oid.toStr(false);
        text += "  ";
        text += oid.toStr(true);
        // The short form ends before the mutex is taken, as it needs nothing from the attribute
        // table.
        if (level == -1)
            return text;
        text += "\n";
        env::Lock lock(&m_Mutex);
        for (auto const& entry : m_Attributes) {
            if (entry.second == nullptr)
                continue;
            // A virtual call made while the mutex is held. With no name the field stays empty, so
            // key 3 prints as "  3: : " followed by the attribute's text.
            char const* name = getAttributeName(entry.first);
            text += "  ";
            text += utl::UtilDtype::int2str(entry.first, false);
            text += ": ";
            if (name != nullptr)
                text += name;
            text += ": ";
            text += entry.second->toStr(0);
            text += "\n";
        }
        return text;
    });
}

RepositoryObject::MapIterator RepositoryObject::mapIterator() {
    return env::catchConvention(QVK_CALL_SITE("RepositoryObject::RepositoryObject::mapIterator"),
                                [&]() {
        env::Lock lock(&m_Mutex);
        // The lock covers only the reading of the two positions and is gone once the iterator is
        // returned. Pointers obtained through it do not mark their keys, so a replaced attribute
        // may be deleted at once.
        return MapIterator(m_Attributes.begin(), m_Attributes.end());
    });
}

// The position in the table is the key, so reordering a table changes its keys. Null rows are
// skipped but still count: in {"A", null, "B"}, "B" gives 2. If a name occurs twice the first row
// wins, and a count of 0 gives -1.
int RepositoryObject::getKeyFromTable(char const* name, char const* const* names, int count) {
    if (name == nullptr || names == nullptr)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr && std::strcmp(names[i], name) == 0)
            return i;
    }
    return -1;
}

} // namespace fwk::dtype
