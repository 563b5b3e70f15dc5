#ifndef CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERCAPABILITIESPROVIDER_H

// QVK_PortControllerCapabilities: per controller, which features it offers (drive encryption
// kind, rates, alarm, clustering, multipathing, SAS/SATA mixing, bad-block management), read from
// its Controller object and, for encryption and bad-block management, its controller object.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

class PortControllerCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit PortControllerCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~PortControllerCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    // "BadBlockManagementSupported", read from the card's manufacturing defaults once the read
    // hold is released.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override;
};

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif
