#ifndef CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLEROPERATIONALCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLEROPERATIONALCAPABILITIESPROVIDER_H

// QVK_PortControllerOperationalCapabilities: per controller, the configuration operations it
// allows at this moment (asked live) and the kind of controller.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

class PortControllerOperationalCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit PortControllerOperationalCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~PortControllerOperationalCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
};

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif
