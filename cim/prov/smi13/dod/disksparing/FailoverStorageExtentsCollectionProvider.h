#ifndef CIM_PROV_SMI13_DOD_DISKSPARING_FAILOVERSTORAGEEXTENTSCOLLECTIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKSPARING_FAILOVERSTORAGEEXTENTSCOLLECTIONPROVIDER_H

// Provider of "QVK_FailoverStorageExtentsCollection": one collection per controller of every
// family, standing for its fail-over (hot spare) extents; InstanceID and ComputerSystem_Name are
// the controller's SAS address.
//
// Threads: no state of its own; the kit's instance templates hold the read lock.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

namespace cim::prov::smi13::dod::disksparing {

class FailoverStorageExtentsCollectionProvider : public base::ControllerSasProvider {
public:
    explicit FailoverStorageExtentsCollectionProvider(cim::prov::ProviderFacade* facade);
    ~FailoverStorageExtentsCollectionProvider() override;
};

} // namespace cim::prov::smi13::dod::disksparing

#endif // CIM_PROV_SMI13_DOD_DISKSPARING_FAILOVERSTORAGEEXTENTSCOLLECTIONPROVIDER_H
