#ifndef FWK_DTYPE_ATTRIBUTE_H
#define FWK_DTYPE_ATTRIBUTE_H

// Abstract base of every attribute a repository object holds: scalar values (ValueAttribute and
// its typed subclasses), tuples and collections.
//
// Ownership: an attribute belongs to its holder (repository object, tuple or collection) and dies
// with it. deepCopy() returns a new attribute owned by the caller.
//
// Threads: attributes have no lock of their own (tuples and collections guard their elements);
// they are changed under their holder's locks. A stored scalar attribute is not changed in place
// while readers may see it, except by the repository's commit under its write lock.

#include <atomic>
#include <string>

namespace fwk::dtype {

class ValueAttribute;

class Attribute {
public:
    Attribute() : m_Updated(false) {}
    virtual ~Attribute() {}
    Attribute& operator=(Attribute const&) = delete;

    // A new text describing the value, for traces and dumps. `indent` blanks precede a scalar's text.
    virtual std::string toStr(int indent) const = 0;
    // Takes over the value of `update`, an attribute of the same family (see each class for what
    // happens to the update). Throws env::QelaException (code 1) for an update it cannot take;
    // this attribute is then unchanged.
    virtual void applyUpdate(Attribute* update) = 0;
    // A new attribute holding a copy of the value, owned by the caller; its updated flag is false.
    virtual Attribute* deepCopy() const = 0;
    // This attribute as a scalar, or null when it is a tuple or a collection: the kind test of
    // every attribute read, without a dynamic_cast.
    virtual ValueAttribute* asValue() { return nullptr; }

    // Marks the attribute as changed by the last modification; never cleared.
    void setIsUpdated() { m_Updated.store(true); }
    bool isUpdated() const { return m_Updated.load(); }

protected:
    // Copies start with the updated flag false.
    Attribute(Attribute const&) : m_Updated(false) {}

private:
    std::atomic<bool> m_Updated;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_ATTRIBUTE_H
