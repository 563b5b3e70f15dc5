#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_ENABLEDLOGICALELEMENTCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_ENABLEDLOGICALELEMENTCAPABILITIESPROVIDER_H

// Provider of "QVK_EnabledLogicalElementCapabilities": per controller three read-only instances,
// for its storage configuration service, its pools and its volumes, telling whether and within
// which limits an element name may be edited. No repository object stands behind an instance:
// each request builds transient details objects and frees them in do_cleanup.
//
// Threads: stateless; the details objects belong to the request that made them.

#include "cim/prov/InstanceProvider.h"
#include "fwk/dtype/Component.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

class EnabledLogicalElementCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    // One instance's texts; never handed to the repository.
    class LogicalElementDetails : public fwk::dtype::Component {
    public:
        LogicalElementDetails() : fwk::dtype::Component(fwk::dtype::OID(), false, nullptr) {}
        char const* getAttributeName(int) override { return nullptr; }
        fwk::dtype::Attribute* getAttributeByName(char const*) override { return nullptr; }

        std::string description;
        std::string systemName;
        std::string nameEditSupported;
        std::string maxNameLength;
        std::string computerSystemName;
    };

    explicit EnabledLogicalElementCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~EnabledLogicalElementCapabilitiesProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override;
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;

    // Appends the details of kind 1 (configuration service), 2 (pools) or 3 (volumes) of the
    // Controller record `controller` to `list`; returns 1.
    int populateLogicalElementDetails(fwk::dtype::RepositoryObject* controller, fwk::rep::RepositoryObjectList& list,
                                      long long kind);
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_ENABLEDLOGICALELEMENTCAPABILITIESPROVIDER_H
