#ifndef CIM_PROV_SMI13_DOD_IMPORT_FOREIGNEXTENTSCOLLECTIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_FOREIGNEXTENTSCOLLECTIONPROVIDER_H

// QVK_ForeignExtentsCollection: per controller, the collection that the disk extents of its
// foreign drives name as theirs (members are joined by the association tables).
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace import {

class ForeignExtentsCollectionProvider : public cim::prov::InstanceProvider {
public:
    explicit ForeignExtentsCollectionProvider(cim::prov::ProviderFacade* dispatcher);
    ~ForeignExtentsCollectionProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
};

} // namespace import
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif
