#ifndef FWK_DTYPE_COLLECTIONATTRIBUTE_H
#define FWK_DTYPE_COLLECTIONATTRIBUTE_H

// A list attribute: elements (attributes themselves, nested to any depth) in insertion order,
// duplicates allowed, walked with a CollectionIterator.
//
// Ownership: the collection owns its elements; an element given to addElement is the
// collection's from then on and is deleted when an update is applied or with the collection.
//
// Threads: addElement, applyUpdate, deepCopy, toStr and the destructor take the collection's own
// mutex. numElements and the iterator take no lock: the collection must not change while it is
// counted or walked.

#include "fwk/dtype/Attribute.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace env {
class Mutex;
}

namespace fwk::dtype {

class CollectionIterator;
class RepositoryObject;
class TupleAttribute;
class ValueAttribute;

class CollectionAttribute : public Attribute {
public:
    typedef std::list<Attribute*> AttributeList;

    CollectionAttribute();
    ~CollectionAttribute() override;
    CollectionAttribute(CollectionAttribute const&) = delete;

    // "  Collection:", then per element: a line feed, four blanks and the element's toStr(indent).
    std::string toStr(int indent) const override;
    // `update` must be a CollectionAttribute (else code 1 "Dynamic_cast to CollectionAttribute
    // failed", nothing changed). This collection's elements are deleted and it takes over the
    // update's very elements, in order: the update is spent and its holder must not destroy it.
    void applyUpdate(Attribute* update) override;
    // A new collection with a deep copy of every element, in order, owned by the caller.
    CollectionAttribute* deepCopy() const override;
    // Forgets every element WITHOUT deleting it. For the holder of an update spent by
    // applyUpdate (whose elements now belong to the attribute it was applied to), so that it can
    // destroy the update's shell afterwards.
    void releaseSpentElements();
    // Appends `element` (non-null, now the collection's). Any failure becomes code 63.
    virtual void addElement(Attribute* element);

    // Unlocked.
    int numElements() const { return static_cast<int>(m_Elements.size()); }
    // An iterator at the first element; valid while the collection exists and does not change.
    CollectionIterator iterator() const;

private:
    friend class CollectionIterator;

    AttributeList m_Elements;             // guarded by m_Mutex (see above for the unlocked reads)
    std::unique_ptr<env::Mutex> m_Mutex;
};

// Walks a collection and hands out its elements (borrowed), optionally by kind.
// Threads: one thread; the collection must not change meanwhile.
class CollectionIterator {
public:
    explicit CollectionIterator(CollectionAttribute const& collection);

    bool hasNext() const;
    // The element at the position (null past the end), then moves on.
    Attribute* next();
    // Like next(), the element as a scalar: null when it is not one (the position moves on all
    // the same); ask hasNext() to tell the end from a mismatch.
    ValueAttribute* nextValue();
    // Like nextValue(), for a tuple.
    TupleAttribute* nextTuple();

private:
    CollectionAttribute const* m_Collection;
    CollectionAttribute::AttributeList::const_iterator m_Position;
};

// The texts of the collection's scalar elements, in order (an element of another kind is passed
// over); none for a null collection. The collection must not change meanwhile.
std::vector<std::string> textsOf(CollectionAttribute const* collection);
// The same for the collection under `key` of `object`; none for a null object or when the key
// holds no collection (absent, or of another kind).
std::vector<std::string> textsOf(RepositoryObject* object, int key);

} // namespace fwk::dtype

#endif // FWK_DTYPE_COLLECTIONATTRIBUTE_H
