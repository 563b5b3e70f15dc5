#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLCAPABILITIESPROVIDER_H

// Provider of "QVK_ParentStoragePoolCapabilities": for each controller-line controller, what a
// pool built from its unassigned drives can offer. Methods: CreateSetting (stores a generated pool
// setting) and the stripe-length and stripe-depth queries from the controller's limits.
//
// Threads: no state of its own besides the setting counter. Instance operations run under the
// template's read lock; methods copy what they need of the controller under a read lock of their
// own, make the controller call without it, and store a setting under the generated-setting
// creators' mutex.

#include "cim/prov/InstanceProvider.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

class ParentStoragePoolCapabilitiesProvider : public cim::prov::InstanceProvider {
public:
    explicit ParentStoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~ParentStoragePoolCapabilitiesProvider() override;

    // Result as UINT32 text; failures inside a method answer "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;

    // Unconfigured-good drives (firmware state 0) of the managed system.
    int getDriveCount(fwk::dtype::TopLevelSystem* system) const;

    // What the methods need of one controller, copied while the repository is read-locked.
    struct ControllerFacts {
        std::string sas;
        long long maxArms = 0;
        long long maxSpans = 0;
        long long stripeMin = 0;
        long long stripeMax = -1;
        fwk::dtype::TopLevelSystem* system = nullptr; // lives as long as the service
        std::string systemOid;
    };

private:
    cim::adap::CimValue createSetting(const cim::adap::CimObjectPath& path, const ControllerFacts& controller,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out);
    cim::adap::CimValue getSupportedStripeDepthRange(const ControllerFacts& controller,
                                                     const cim::adap::CimPropertyMap& in,
                                                     cim::adap::CimPropertyMap& out);
    cim::adap::CimValue getSupportedStripeDepths(const ControllerFacts& controller, const cim::adap::CimPropertyMap& in,
                                                 cim::adap::CimPropertyMap& out);
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLCAPABILITIESPROVIDER_H
