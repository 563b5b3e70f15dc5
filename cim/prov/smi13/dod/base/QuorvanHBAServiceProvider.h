#ifndef CIM_PROV_SMI13_DOD_BASE_QUORVANHBASERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_QUORVANHBASERVICEPROVIDER_H

// QVK_QuorvanHBAService: one service per controller-line controller, keyed by its SAS address,
// with six methods that set the default spin-down time, set one PHY's link speed, and set or read
// the protection-information settings. Method failures are return codes; no CIM error leaves
// executeMethod.
//
// Threads: stateless; safe for concurrent use. A method copies what it needs of its controller
// under one read hold and talks to the controller without any repository lock.

#include "cim/prov/MethodService.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <optional>

namespace cim::prov::smi13::dod::base {

// What a method needs of its controller, copied under the read hold.
struct HbaServiceTarget {
    vxk::dtype::InternalController* root;    // the controller object (lives as long as the service); null when none
    std::optional<long long> powerState;     // whether spin-down is supported, when the Controller says
    std::optional<long long> spinDownTime;   // the current default spin-down time, when the Controller has one
};

// The controller-line controllers; with a key, the controller of the SystemName's SAS address.
class QuorvanHBAServiceProvider
    : public cim::prov::kit::MethodService<ControllerSasProvider, QuorvanHBAServiceProvider, HbaServiceTarget> {
public:
    explicit QuorvanHBAServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~QuorvanHBAServiceProvider() override;

    // The method target of a mapped controller (under the read hold).
    HbaServiceTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The methods, one row each (the source's HBA_SERVICE_METHODS).
    cim::adap::CimValue SetSpinDownTime(Call& call);
    cim::adap::CimValue SetLinkSpeed(Call& call);
    cim::adap::CimValue setEnablePI(Call& call);
    cim::adap::CimValue getEnablePI(Call& call);
    cim::adap::CimValue setPreventPIImport(Call& call);
    cim::adap::CimValue getPreventPIImport(Call& call);
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_QUORVANHBASERVICEPROVIDER_H
