#ifndef VXK_DTYPE_COMPONENTRELATION_H
#define VXK_DTYPE_COMPONENTRELATION_H

// A repository object that records a relation between two components: their OIDs and run-time
// type names, its own OID and its system's OID, all as texts.
//
// Threads: as fwk::dtype::RepositoryObject; filled by the thread that builds it.

#include "vxk/dtype/ComponentRelationAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class ComponentRelation : public StorageComponent<ComponentRelation> {
public:
    static constexpr int KEY_COMP_REF1 = relattr::COMP_REF1;
    static constexpr int KEY_COMP_TYPE1 = relattr::COMP_TYPE1;
    static constexpr int KEY_COMP_REF2 = relattr::COMP_REF2;
    static constexpr int KEY_COMP_TYPE2 = relattr::COMP_TYPE2;
    static constexpr int KEY_RELATION_OID = relattr::RELATION_OID;
    static constexpr int KEY_TOP_LEVEL_SYSTEM_OID = relattr::TOP_LEVEL_SYSTEM_OID;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    ComponentRelation(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    ComponentRelation(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    // The bare form, then initializeComponentRelation. `first` and `second` are borrowed for the
    // call and must not be null (code-1 check).
    ComponentRelation(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, fwk::dtype::Component* first,
                      fwk::dtype::Component* second);
    ~ComponentRelation() override;

    // Adds, in this order: 4 (own OID), 5 (system OID), 0 and 1 (first end), 2 and 3 (second end).
    // OIDs are read as C strings (never past their length); type names are stored without
    // terminator.
    void initializeComponentRelation(fwk::dtype::Component* first, fwk::dtype::Component* second);
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_COMPONENTRELATION_H
