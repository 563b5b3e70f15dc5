#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEOPERATIONALCAPABILITIESPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEOPERATIONALCAPABILITIESPROVIDER_H

// Provider of "QVK_DiskDriveOperationalCapabilities": per drive, the operations the controller
// firmware allows on it at the time of the request (asked of the controller each time), keyed by
// InstanceID ("<sas>_<enclosure>_<device>").
// Read-only: no methods, no indications. A drive that cannot be filled (an attribute missing, its
// controller gone) is left out of an enumeration with an ERROR trace; the others are listed.
//
// Threads: no state of its own; runs on request threads under the template's read lock.

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dtype/OID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::diskdrivelite {

// What an instance shows of its drive, copied under the read hold, and what the card answers
// after it.
struct DriveOperations {
    std::string instanceId;                  // "<sas>_<enclosure>_<device>"
    std::optional<std::string> elementName;  // nothing when the controller's record is gone
    // For the card (nothing asked when the controller's record is gone).
    std::optional<fwk::dtype::OID> controller;
    std::uint32_t deviceId = 0;
    // From the card: the supported operations (nothing when the controller is gone meanwhile),
    // and the allowed-operation bits (nothing when the card did not answer).
    std::optional<std::vector<std::string>> supported;
    std::optional<std::uint32_t> operations;
};

class DiskDriveOperationalCapabilitiesProvider : public DriveRowProvider<DriveOperations, &DriveOperations::instanceId> {
public:
    explicit DiskDriveOperationalCapabilitiesProvider(cim::prov::ProviderFacade* facade);
    ~DiskDriveOperationalCapabilitiesProvider() override;

protected:
    // The key is read from the right (parseCapabilitiesKey), an empty one refused with the path;
    // its drive part is read before its controller is checked.
    ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    DriveOperations keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    DriveOperations snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The drive's currently supported operations and copyback/rebuild flags, which the card
    // answers: read once the read hold is released.
    bool readsCard() const override { return true; }
    void readCard(DriveOperations& drive) override;
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_DISKDRIVEOPERATIONALCAPABILITIESPROVIDER_H
