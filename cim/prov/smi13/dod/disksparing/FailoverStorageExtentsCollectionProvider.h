#ifndef CIM_PROV_SMI13_DOD_DISKSPARING_FAILOVERSTORAGEEXTENTSCOLLECTIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKSPARING_FAILOVERSTORAGEEXTENTSCOLLECTIONPROVIDER_H

// Provider of "QVK_FailoverStorageExtentsCollection": one collection per controller of every
// family, standing for its fail-over (hot spare) extents; InstanceID and ComputerSystem_Name are
// the controller's SAS address.
//
// Threads: no state of its own; the kit's instance templates hold the read lock.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace disksparing {

struct FailoverCollection {
    std::string sas;
};

class FailoverStorageExtentsCollectionProvider : public cim::prov::kit::RowProvider<FailoverCollection> {
public:
    explicit FailoverStorageExtentsCollectionProvider(cim::prov::ProviderFacade* facade);
    ~FailoverStorageExtentsCollectionProvider() override;

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    FailoverCollection snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace disksparing
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_DISKSPARING_FAILOVERSTORAGEEXTENTSCOLLECTIONPROVIDER_H
