#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_PERIPHERALPRODUCTPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_PERIPHERALPRODUCTPROVIDERS_H

// The product records of what hangs behind a controller, from their SCSI inquiry data:
// - "QVK_EnclosureProduct", one per enclosure, Name "QVK EnclosureProduct_<SAS>_<device id>"
//   (the OEM's QDA3308 and QDA3316 enclosures of vendor "KLX" add their FRU part number, serial
//   number and zoning), with lifecycle indications when enclosures are created, changed and
//   deleted (the kit's hooks; construct it as a ListeningProvider);
// - "QVK_DiskDriveProduct", one per drive, Name "QVK DiskDriveProduct_<SAS>_<enclosure>_<device>".
// The names join the vendor prefix and the class word with a blank: the first "_" of a name is
// the one after the class word, and a get splits the name there. An enclosure or drive that
// cannot be described is left out of an enumeration (ERROR trace) instead of ending it.
//
// Threads: no state of their own beyond the indication base; instance operations may run on
// several request threads at once, the indication hooks on the committing thread.

#include "cim/prov/ProviderKit.h"

#include <optional>
#include <string>

namespace cim::prov::smi13::dod::physical {

struct EnclosureProduct {
    std::string sas;  // the SAS address of the enclosure's controller; empty when it has none
    long long deviceId = 0;
    std::string vendor;
    std::string product;
    std::string version;
    // The OEM enclosures' module data; none for every other enclosure.
    std::optional<std::string> fruPartNumber;
    std::optional<std::string> serialNumber;
    std::optional<std::string> zoning;
};

class EnclosureProductProvider : public cim::prov::kit::RowProvider<EnclosureProduct>,
                                 public cim::prov::kit::LifecycleHooks {
public:
    explicit EnclosureProductProvider(ProviderFacade* dispatcher);
    ~EnclosureProductProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // Every enclosure of every controller.
    cim::prov::kit::ObjectList all() override;
    // Every enclosure whose device id and controller SAS address the Name gives; none for a Name
    // with fewer than two "_".
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    EnclosureProduct snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    EnclosureProduct keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

struct DiskDriveProduct {
    std::string name;
    std::string vendor;
    std::string version;
    std::string vendorInfo;  // the inquiry's vendor-specific text, the drive's serial number
};

class DiskDriveProductProvider : public cim::prov::kit::RowProvider<DiskDriveProduct> {
public:
    explicit DiskDriveProductProvider(ProviderFacade* dispatcher);
    ~DiskDriveProductProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // Every drive of every controller, whatever its kind, state or role.
    cim::prov::kit::ObjectList all() override;
    // The first drive whose device id, enclosure and controller SAS address the Name gives; none
    // for a Name with fewer than three "_".
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    DiskDriveProduct snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    DiskDriveProduct keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_PERIPHERALPRODUCTPROVIDERS_H
