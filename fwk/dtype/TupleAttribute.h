#ifndef FWK_DTYPE_TUPLEATTRIBUTE_H
#define FWK_DTYPE_TUPLEATTRIBUTE_H

// A record attribute: elements (attributes themselves, nested to any depth) under integer keys,
// in ascending key order.
//
// Ownership: the tuple owns its elements; an element given to addElement is the tuple's from then
// on and is deleted when replaced, when an update is applied, or with the tuple. Pointers handed
// out by the getters are borrowed: valid until that element is replaced or the tuple changes.
//
// Threads: each operation described as locked takes the tuple's own mutex for its duration;
// toStr and deepCopy lock nested holders from the outside in. getAttributeMap takes no lock.

#include "fwk/dtype/Attribute.h"

#include <map>
#include <memory>
#include <string>

namespace env {
class Mutex;
}

namespace fwk::dtype {

class ValueAttribute;

class TupleAttribute : public Attribute {
public:
    typedef std::map<int, Attribute*> AttributeMap;

    TupleAttribute();
    ~TupleAttribute() override;
    TupleAttribute(TupleAttribute const&) = delete;

    // "Tuple:", then per element in key order: a line feed, six blanks, "<key>: " and the
    // element's toStr(indent).
    std::string toStr(int indent) const override;
    // Locked. `update` must be a TupleAttribute (else code 1 "Dynamic_cast failed", nothing
    // changed). This tuple's elements are deleted and it takes over the update's very elements:
    // the update is spent and its holder must not destroy it afterwards.
    void applyUpdate(Attribute* update) override;
    // Locked. A new tuple with a deep copy of every element, owned by the caller.
    TupleAttribute* deepCopy() const override;
    // Locked. Forgets every element WITHOUT deleting it. For the holder of an update spent by
    // applyUpdate (whose elements now belong to the attribute it was applied to), so that it can
    // destroy the update's shell afterwards.
    void releaseSpentElements();
    // Locked. Stores `element` (non-null, now the tuple's) under `key`, deleting the element it
    // replaces; storing the element already held under that key changes nothing.
    virtual void addElement(int key, Attribute* element);

    // Locked. The element under `key`, or null (traced) when absent.
    Attribute* getAttribute(int key) const;
    // Locked. The element as a scalar; null when absent (traced) or not scalar.
    ValueAttribute* getValueAttribute(int key) const;
    // Locked. The scalar element's getIntValue() / getStrValue(false) / getIntStrValue(hex).
    // A missing or non-scalar element throws code 1 "Dynamic_cast failed"; a wrong kind throws
    // code 1 from the scalar.
    long long getIntValue(int key) const;
    std::string getStrValue(int key) const;
    std::string getIntStrValue(int key, bool hex) const;
    // Locked.
    int numElements() const;
    bool isEmpty() const;
    // A copy of the element map taken WITHOUT the mutex; the elements stay the tuple's. The
    // caller keeps the tuple from changing while it uses the pointers.
    AttributeMap getAttributeMap() const { return m_Elements; }

private:
    AttributeMap m_Elements;              // guarded by m_Mutex
    std::unique_ptr<env::Mutex> m_Mutex;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_TUPLEATTRIBUTE_H
