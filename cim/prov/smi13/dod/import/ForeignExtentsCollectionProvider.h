#ifndef CIM_PROV_SMI13_DOD_IMPORT_FOREIGNEXTENTSCOLLECTIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_FOREIGNEXTENTSCOLLECTIONPROVIDER_H

// QVK_ForeignExtentsCollection: per controller, the collection that the disk extents of its
// foreign drives name as theirs (members are joined by the association tables).
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

namespace cim::prov::smi13::dod::import {

// Every controller; with a key, the controller of the SAS address after "Foreign_".
class ForeignExtentsCollectionProvider : public base::ControllerSasProvider {
public:
    explicit ForeignExtentsCollectionProvider(cim::prov::ProviderFacade* dispatcher);
    ~ForeignExtentsCollectionProvider() override;
};

} // namespace cim::prov::smi13::dod::import

#endif
