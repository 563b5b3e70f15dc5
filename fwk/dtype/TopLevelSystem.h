#ifndef FWK_DTYPE_TOPLEVELSYSTEM_H
#define FWK_DTYPE_TOPLEVELSYSTEM_H

// The root object of one managed system (one per controller); it is its own system.
// Threads: as RepositoryObject.

#include "fwk/dtype/Component.h"

#include <string>

namespace fwk::dtype {

class TopLevelSystem : public Component {
public:
    TopLevelSystem();
    // Component(oid, true, this).
    explicit TopLevelSystem(OID oid);

    // This object, whichever constructor made it.
    TopLevelSystem* getTopLevelSystem() override;
    // Base: "".
    virtual std::string getSystemName();
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_TOPLEVELSYSTEM_H
