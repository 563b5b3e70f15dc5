#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEOPERATIONALCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEOPERATIONALCAPABILITIESPROVIDER_H

// Provider of "QVK_StorageVolumeOperationalCapabilities": per logical drive, the operations it
// allows at this moment, read live from the controller at every request.
//
// Threads: stateless; runs on request threads under the template's read lock, one controller
// query per volume.

#include "cim/prov/InstanceProvider.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

class StorageVolumeOperationalCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit StorageVolumeOperationalCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~StorageVolumeOperationalCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    // The volume's currently supported operations and their flags, which the card answers: read
    // once the read hold is released.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;

    static const char* const STORAGE_VOLUME_OPERATIONAL_CAPABILITIES;
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGEVOLUMEOPERATIONALCAPABILITIESPROVIDER_H
