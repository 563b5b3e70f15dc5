#ifndef CIM_PROV_SMI13_DOD_VENDOR_PINNEDCACHESERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_VENDOR_PINNEDCACHESERVICEPROVIDER_H

// QVK_PinnedCacheService: one service per controller-line controller, keyed by its SAS address,
// whose method "clearpinnedcache" clears the controller's pinned cache for all volumes or for one
// (OperationType 0 to 3, a "Volume" of this controller). A volume whose access is blocked has its
// blocked access cleared instead (the controller object decides). Controllers of the other
// families, reachable by a path naming their SAS address, answer "1".
//
// Threads: stateless; safe for concurrent use. The method resolves its controller and volume
// under read holds and sends the card command with no repository lock held.

#include "cim/prov/MethodService.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"

#include <string>

namespace cim::prov::smi13::dod::vendor {

// Lists the controller-line controllers; a key names the controller of the SystemName's SAS address
// (of any family).
class PinnedCacheServiceProvider
    : public cim::prov::kit::MethodService<base::ControllerSasProvider, PinnedCacheServiceProvider, ControllerTarget> {
public:
    explicit PinnedCacheServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~PinnedCacheServiceProvider() override;

    ControllerTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    cim::adap::CimValue clearPinnedCache(Call& call);
    cim::adap::CimValue otherMethod(Call& call);
};

} // namespace cim::prov::smi13::dod::vendor

#endif // CIM_PROV_SMI13_DOD_VENDOR_PINNEDCACHESERVICEPROVIDER_H
