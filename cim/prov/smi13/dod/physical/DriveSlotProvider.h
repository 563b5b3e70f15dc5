#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_DRIVESLOTPROVIDER_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_DRIVESLOTPROVIDER_H

// QVK_DriveSlot: the occupied drive slots of every enclosure and every backplane, one per entry of
// the parent's list of drive device ids (an empty slot is not in it), each numbered as the card
// numbers the slot (the slot number beside the entry; the slots before it may be empty), Tag
// "<SAS>_<parent device id>_<slot number>". Each request makes one Detail per slot and frees it at
// its end. A parent that cannot be described is left out of an enumeration with an ERROR trace.
//
// Threads: no state of its own; requests run on several request threads at once.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::physical {

struct SlotView {
    std::string sas;       // the parent's controller's SAS address
    std::string deviceId;  // the parent's device id, decimal
    std::string number;    // the slot's number on the card, decimal
    std::string driveTag;  // "<SAS>_<parent>_<drive device id>", the drive's Tag
};

class DriveSlotProvider : public cim::prov::kit::DetailProvider<SlotView> {
public:
    explicit DriveSlotProvider(ProviderFacade* dispatcher);
    bool skipsUnfillableObjects() const override { return true; }

protected:
    // Every enclosure's slots, then every backplane's.
    cim::prov::kit::ObjectList all() override;
    // The slot of the parent the Tag names; backplanes are searched only when no enclosure at all
    // has the device id. A slot number of -1 names every slot of the parent.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_DRIVESLOTPROVIDER_H
