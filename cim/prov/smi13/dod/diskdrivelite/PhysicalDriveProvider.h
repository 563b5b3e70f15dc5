#ifndef CIM_PROV_SMI13_DOD_DISKDRIVELITE_PHYSICALDRIVEPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKDRIVELITE_PHYSICALDRIVEPROVIDER_H

// Provider of "QVK_PhysicalDrive": the physical package of every drive behind every controller,
// whatever its device type, keyed by CreationClassName and Tag ("<sas>_<enclosure>_<device>"),
// with its identification texts, place, protection-information capabilities, power state, SKU
// and FRU code. The SKU and FRU texts are asked of the drive through its controller per instance.
// Read-only: no methods, no indications. A drive that cannot be filled (an attribute missing, its
// controller gone) is left out of an enumeration with an ERROR trace; the others are listed.
//
// Threads: no state of its own; runs on request threads under the template's read lock.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dtype/OID.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cim::prov::smi13::dod::diskdrivelite {

// What an instance shows of its drive, copied under the read hold, and what the card answers
// after it.
struct DrivePackage {
    std::string tag;  // "<sas>_<enclosure>_<device>"
    cim::prov::kit::AttributeTexts texts;   // the drive's texts shown as they are stored
    std::optional<std::string> powerState;  // only for a controller that reports power states
    std::string chassisTag, serialNumber, deviceId, slot, operationalStatus;
    // For the card: the drive's controller and what the SKU and FRU queries take.
    fwk::dtype::OID controller;
    std::uint16_t cardDeviceId = 0;
    int interfaceType = 0;
    std::uint16_t cardBlockSize = 0;
    // From the card (nothing when the controller is gone meanwhile).
    std::optional<std::string> sku, fru;
};

class PhysicalDriveProvider : public DriveRowProvider<DrivePackage, &DrivePackage::tag> {
public:
    explicit PhysicalDriveProvider(cim::prov::ProviderFacade* facade);
    ~PhysicalDriveProvider() override;

protected:
    DrivePackage snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // "SKU" and "FRUNumber", which the card answers: read once the read hold is released.
    bool readsCard() const override { return true; }
    void readCard(DrivePackage& package) override;
};

} // namespace cim::prov::smi13::dod::diskdrivelite

#endif // CIM_PROV_SMI13_DOD_DISKDRIVELITE_PHYSICALDRIVEPROVIDER_H
