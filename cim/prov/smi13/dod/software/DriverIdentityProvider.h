#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_DRIVERIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_DRIVERIDENTITYPROVIDER_H

// Provider of "QVK_DriverIdentity": the host driver that serves each controller, of every family,
// as a software identity "<SAS>_Driver_Identity" with the driver's version text.
//
// Threads: no state of its own; runs on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace software {

struct DriverIdentity {
    std::string sas;
    std::string version;
    std::string productName;
    std::string serial;
    bool quorvanFamily = false;
};

class DriverIdentityProvider : public cim::prov::kit::RowProvider<DriverIdentity> {
public:
    explicit DriverIdentityProvider(cim::prov::ProviderFacade* dispatcher);
    ~DriverIdentityProvider() override;

protected:
    // Every controller.
    cim::prov::kit::ObjectList all() override;
    // The controllers whose SAS address is the key without its "_Driver_Identity".
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    DriverIdentity keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    DriverIdentity snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace software
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_DRIVERIDENTITYPROVIDER_H
