#ifndef CIM_PROV_SMI13_DOD_VENDOR_SUPPORTSERVICEPROVIDER_H
#define CIM_PROV_SMI13_DOD_VENDOR_SUPPORTSERVICEPROVIDER_H

// QVK_SupportService: one service per controller, keyed by its SAS address, through which a
// client reads the controller's support profile (the firmware's TTY log, one UINT8 per byte),
// clears it, and has the provider write its repository file now. Only the controller line keeps
// a support profile; the other controllers answer "1".
//
// Threads: stateless; safe for concurrent use. A method copies its controller object's pointer
// under one read hold (the request scope keeps the object alive) and talks to the card with no
// repository lock held.

#include "cim/prov/MethodService.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"

#include <string>

namespace cim::prov::smi13::dod::vendor {

// What the instance shows of its controller.
struct SupportServiceView {
    std::string sas;
    std::string systemClass;
};

// Every controller; with a key, the controller of the SystemName's SAS address.
class SupportServiceProvider
    : public cim::prov::kit::MethodService<base::ControllerRowProvider<SupportServiceView>, SupportServiceProvider,
                                           ControllerTarget> {
public:
    explicit SupportServiceProvider(cim::prov::ProviderFacade* dispatcher);
    ~SupportServiceProvider() override;

    ControllerTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    cim::adap::CimValue getDeviceSupportProfile(Call& call);
    cim::adap::CimValue clearDeviceSupportProfile(Call& call);
    cim::adap::CimValue checkpointStateData(Call& call);
    cim::adap::CimValue otherMethod(Call& call);

protected:
    SupportServiceView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::vendor

#endif // CIM_PROV_SMI13_DOD_VENDOR_SUPPORTSERVICEPROVIDER_H
