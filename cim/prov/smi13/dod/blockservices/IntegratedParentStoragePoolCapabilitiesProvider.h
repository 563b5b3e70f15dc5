#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDPARENTSTORAGEPOOLCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDPARENTSTORAGEPOOLCAPABILITIESPROVIDER_H

// Provider of "QVK_IntegratedParentStoragePoolCapabilities": for every integrated-RAID and
// initiator-target controller, what a pool of its unconfigured-good drives can offer, keyed by the
// controller's SAS address. Methods (integrated-RAID only): the stripe-length range, the stripe
// depths, and CreateSetting, which stores a generated pool setting from the defaults shown here.
//
// Threads: no state of its own. Instance operations run under the template's read lock; methods
// copy the controller under one read hold, ask the controller without it, and store a setting
// through the generated settings' creation (its mutex before any repository lock).

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"

#include <string>

namespace cim::prov::smi13::dod::blockservices {

// What an instance shows of its controller.
struct IntegratedParentCapabilities {
    std::string sas;
    bool initiatorTarget = false;
    bool withPI = false;  // an IR2 or IR3 controller
    int drives = 0;       // unconfigured-good drives
    bool spare = false;   // the controller has a hot spare
};

// What the methods need of one controller, copied under the read hold.
struct IntegratedCapabilitiesTarget {
    std::string sas;
    bool initiatorTarget = false;
    bool withPI = false;
    long long stripeMin = 0;
    long long stripeMax = -1;
    fwk::dtype::TopLevelSystem* system = nullptr;  // lives as long as the service
    std::string systemOid;
};

class IntegratedParentStoragePoolCapabilitiesProvider
    : public base::ControllerRowProvider<IntegratedParentCapabilities> {
public:
    explicit IntegratedParentStoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~IntegratedParentStoragePoolCapabilitiesProvider() override;

    // Result as UINT32 text; failures inside a method answer "4".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // Unconfigured-good drives (firmware state 0) of the managed system; the caller holds the
    // repository read lock.
    static int getDriveCount(fwk::dtype::TopLevelSystem* system);

    // The method target of a mapped controller (under the read hold), and the methods.
    IntegratedCapabilitiesTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    using Call = cim::prov::kit::MethodCall<IntegratedCapabilitiesTarget>;
    cim::adap::CimValue getSupportedStripeLengths(Call& call);
    cim::adap::CimValue getSupportedStripeLengthRange(Call& call);
    cim::adap::CimValue getSupportedStripeDepthRange(Call& call);
    cim::adap::CimValue getSupportedStripeDepths(Call& call);
    cim::adap::CimValue createSetting(Call& call);

protected:
    IntegratedParentCapabilities snapshot(fwk::dtype::RepositoryObject* object,
                                          cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDPARENTSTORAGEPOOLCAPABILITIESPROVIDER_H
