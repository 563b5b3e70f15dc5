#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_DRIVERIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_DRIVERIDENTITYPROVIDER_H

// Provider of "QVK_DriverIdentity": the host driver that serves each controller, of every family,
// as a software identity "<SAS>_Driver_Identity" with the driver's version text.
//
// Threads: no state of its own; runs on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>

namespace cim::prov::smi13::dod::software {

struct DriverIdentity {
    std::string sas;
    std::string version;
    std::string productName;
    std::string serial;
    bool quorvanFamily = false;
};

class DriverIdentityProvider : public base::ControllerRowProvider<DriverIdentity> {
public:
    explicit DriverIdentityProvider(cim::prov::ProviderFacade* dispatcher);
    ~DriverIdentityProvider() override;

protected:
    // Lists every controller; a key names the controllers whose SAS address is the key without
    // its "_Driver_Identity".

    DriverIdentity keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    DriverIdentity snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::software

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_DRIVERIDENTITYPROVIDER_H
