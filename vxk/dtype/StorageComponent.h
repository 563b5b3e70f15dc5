#ifndef VXK_DTYPE_STORAGECOMPONENT_H
#define VXK_DTYPE_STORAGECOMPONENT_H

// What every storage object class (controller, drive, array, pool, spare, virtual disk,
// enclosure, backplane, battery, connector, settings, command parameters) has in common: the row
// type of its static attribute table, the name look-ups over that table and the deep-copy factory.
//
// A storage class derives StorageComponent<itself> and defines two static members:
//     static const AttributeNameEntry attributeNames[];   // rows in the class's fixed order
//     static const int numAttributes;                      // number of rows
// Rows are not in id order; an id may have two rows and a name two ids: look-ups take the first
// matching row in table order. All information of an object lives in its attribute map.
//
// Threads: as fwk::dtype::RepositoryObject; the tables are constant data.

#include "fwk/dtype/Component.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/TopLevelSystem.h"

namespace vxk::dtype {

// One row of a class's attribute table: the key the object stores the attribute under, and its
// name (used in object dumps and by getAttributeByName).
struct AttributeNameEntry {
    int id;
    char const* name;
};

// The name of the first row whose id is `id`; "" when no row has it (never null).
char const* attributeNameOf(AttributeNameEntry const* table, int count, int id);
// The id of the first row whose name equals `name` exactly (case-sensitive); -1 when none or when
// `name` is null.
int attributeIdOf(AttributeNameEntry const* table, int count, char const* name);

template <class Derived>
class StorageComponent : public fwk::dtype::Component {
public:
    // Bare form: component flag true, the given system, no attributes. Change sets and look-ups.
    StorageComponent(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)
        : Component(oid, true, system) {}
    // Deep-copy form: the given flag and system, no attributes.
    StorageComponent(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
        : Component(oid, componentFlag, system) {}

    // Name of the first table row carrying `id`; "" when none.
    char const* getAttributeName(int id) override {
        return attributeNameOf(Derived::attributeNames, Derived::numAttributes, id);
    }
    // The attribute (borrowed) stored under the id of the first row named `name`; null when no row
    // has the name or the object holds nothing under that id.
    fwk::dtype::Attribute* getAttributeByName(char const* name) override {
        int const id = attributeIdOf(Derived::attributeNames, Derived::numAttributes, name);
        return id < 0 ? nullptr : getAttribute(id);
    }
    // A new, attributeless object of the derived class made by its deep-copy form; owned by the
    // caller. Component::deepCopy copies the attributes into it.
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool componentFlag,
                                          fwk::dtype::TopLevelSystem* system) override {
        return new Derived(oid, componentFlag, system);
    }

protected:
    // Empty object for the repository's restore (no OID, no system); only persisted classes use it.
    StorageComponent() = default;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_STORAGECOMPONENT_H
