#ifndef FWK_DTYPE_DEVICEPLACEHOLDER_H
#define FWK_DTYPE_DEVICEPLACEHOLDER_H

// A bare identity with a system and a type; abstract (getTopLevelSystem stays pure).
// Threads: immutable after construction.

#include "fwk/dtype/ObjectIdentity.h"

#include <typeinfo>

namespace fwk::dtype {

class DevicePlaceHolder : public ObjectIdentity {
public:
    DevicePlaceHolder(OID oid, std::type_info const& type, TopLevelSystem* system);

    TopLevelSystem* getTopLevelSystem() override = 0;

protected:
    TopLevelSystem* m_TopLevelSystem;   // not owned
    std::type_info const* m_Type;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_DEVICEPLACEHOLDER_H
