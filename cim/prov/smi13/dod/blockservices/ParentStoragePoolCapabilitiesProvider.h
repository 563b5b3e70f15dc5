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

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of its controller.
struct ParentCapabilities {
    std::string sas;
    std::string readPolicy;    // the three cache policies as signed 32-bit numbers
    std::string writePolicy;
    std::string accessPolicy;
    bool security;
};

// What the methods need of one controller, copied under the read hold.
struct ParentCapabilitiesTarget {
    std::string sas;
    long long maxArms = 0;
    long long maxSpans = 0;
    long long stripeMin = 0;
    long long stripeMax = -1;
    fwk::dtype::TopLevelSystem* system = nullptr;  // lives as long as the service
    std::string systemOid;
};

class ParentStoragePoolCapabilitiesProvider : public cim::prov::kit::RowProvider<ParentCapabilities> {
public:
    explicit ParentStoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~ParentStoragePoolCapabilitiesProvider() override;

    // Result as UINT32 text; failures inside a method answer "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // Unconfigured-good drives (firmware state 0) of the managed system.
    int getDriveCount(fwk::dtype::TopLevelSystem* system) const;

    // The method target of a mapped controller (under the read hold), and the methods (the
    // source's PARENT_CAPABILITIES_METHODS).
    ParentCapabilitiesTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    using Call = cim::prov::kit::MethodCall<ParentCapabilitiesTarget>;
    cim::adap::CimValue createSetting(Call& call);
    cim::adap::CimValue getSupportedStripeLengthRange(Call& call);
    cim::adap::CimValue getSupportedStripeLengths(Call& call);
    cim::adap::CimValue getSupportedStripeDepths(Call& call);
    cim::adap::CimValue getSupportedStripeDepthRange(Call& call);

protected:
    // The controller-line controllers; with a key, the controller of the InstanceID's SAS address.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ParentCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_PARENTSTORAGEPOOLCAPABILITIESPROVIDER_H
