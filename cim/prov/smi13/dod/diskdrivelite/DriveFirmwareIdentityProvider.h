#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVEFIRMWAREIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVEFIRMWAREIDENTITYPROVIDER_H

// Provider of "QVK_DriveFirmwareIdentity": the firmware of every drive behind every controller as a
// software identity, keyed by InstanceID ("<sas>_<enclosure>_<device>", the package's Tag), with
// the drive vendor, the firmware revision and the controller's product name.
// Read-only: no methods, no indications. A drive that cannot be filled (an attribute missing, its
// controller gone) is left out of an enumeration with an ERROR trace; the others are listed.
//
// Threads: no state of its own; runs on request threads under the template's read lock.

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"

#include <string>

namespace cim::prov::smi13::dod::diskdrivelite {

// What an instance shows of its drive and the drive's controller, copied under the read hold.
struct DriveFirmware {
    std::string instanceId;   // "<sas>_<enclosure>_<device>"
    std::string vendor;       // the drive's inquiry vendor
    std::string version;      // the drive's inquiry product version
    std::string deviceId;     // "<enclosure>_<device>"
    std::string productName;  // the controller's product name
    std::string name;         // the adaptor's words with the controller's serial number
};

class DriveFirmwareIdentityProvider : public DriveRowProvider<DriveFirmware, &DriveFirmware::instanceId> {
public:
    explicit DriveFirmwareIdentityProvider(cim::prov::ProviderFacade* facade);
    ~DriveFirmwareIdentityProvider() override;

protected:
    DriveFirmware snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DRIVEFIRMWAREIDENTITYPROVIDER_H
