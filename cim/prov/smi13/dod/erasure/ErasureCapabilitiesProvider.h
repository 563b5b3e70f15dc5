#ifndef CIM_PROV_SMI13_DOD_ERASURE_ERASURECAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_ERASURE_ERASURECAPABILITIESPROVIDER_H

// QVK_ErasureCapabilities: what the erasure service of each controller-line controller offers,
// keyed "<SAS>_Capabilities for the Erasure Service": the one method "write zeros" (also the
// default), element types 1 and 2, no erasure on return to a pool. Fixed apart from the
// controller's address; a key lists the controller of its address whatever its family.
//
// Threads: no state of its own; instance operations under the template's read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace erasure {

class ErasureCapabilitiesProvider : public cim::prov::kit::RowProvider<base::ControllerSas> {
public:
    explicit ErasureCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~ErasureCapabilitiesProvider() override;

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    base::ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace erasure
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_ERASURE_ERASURECAPABILITIESPROVIDER_H
