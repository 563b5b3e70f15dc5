#ifndef FWK_DTYPE_COMPONENT_H
#define FWK_DTYPE_COMPONENT_H

// A repository object that belongs to one managed system and can be deep-copied. Base of the
// storage object classes, the controller roots (TopLevelSystem), the job objects and the CIM
// providers' detail objects. Threads: as RepositoryObject.

#include "fwk/dtype/RepositoryObject.h"

namespace fwk::dtype {

class Component : public RepositoryObject {
public:
    // No OID, no system, component flag false.
    Component();
    Component(OID oid, bool componentFlag, TopLevelSystem* system);

    // The system given at construction (or by the repository file reader); may be null.
    TopLevelSystem* getTopLevelSystem() override;

    // A new object (owned by the caller) of the class returnDeepCopy makes, with this object's
    // OID, system, component flag and deleted mark and, unless `attributeless`, a deep copy of
    // every non-null attribute. Failures throw env::QelaException. No class overrides it.
    virtual Component* deepCopy(bool attributeless);
    // A new bare object of the most derived class (owned by the caller). Base: a plain Component.
    // A class that persists overrides it: the repository writes a copy as the object stood before
    // a commit under way, under the copy's class.
    virtual Component* returnDeepCopy(OID oid, bool componentFlag, TopLevelSystem* system);

    bool getComponentFlag() const { return m_ComponentFlag; }

protected:
    bool m_ComponentFlag;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_COMPONENT_H
