#ifndef CIM_PROV_SMI13_DOD_BASE_CONTROLLERVIEWPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_CONTROLLERVIEWPROVIDER_H

// Provider of "QVK_ControllerView": every controller of every family (controller line,
// integrated RAID, initiator-target) as one flat instance: its identity as a system, PCI identity,
// background-task rates, cache and alarm settings, sensors, the flash card's health values and a
// status roll-up over the battery, drives, volumes and enclosure elements behind it. Read-only,
// written on the provider kit; a controller that cannot be described (an attribute it lacks) is
// left out of an enumeration with an ERROR trace, and fails a get.
//
// Threads: no state of its own; runs under the template's read hold.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::base {

// What an instance shows of one controller.
struct ControllerViewValues {
    std::string sas;
    std::string systemClass;
    std::string elementName;
    std::string rolledStatus;  // "2", "3" or "6"
    bool cachePinned = false;
    bool safeModeBoot = false;
    bool flashCard = false;
    std::string coercionSize;
    std::string memorySize;
    cim::prov::kit::AttributeTexts attributes;
};

// The view's element name: "<product>(<bus>,<device>)", or for a controller without a product
// name "RAID Controller(<bus><device>)" (no separator between the two numbers).
std::string controllerViewElementName(const std::string& product, const std::string& bus, const std::string& device);
// The coercion size of coercion mode `mode` on the controller of id `controllerId`; empty for a
// mode the controller's family does not name.
std::string coercionSizeOf(long long mode, unsigned controllerId);

class ControllerViewProvider : public cim::prov::kit::RowProvider<ControllerViewValues> {
public:
    explicit ControllerViewProvider(cim::prov::ProviderFacade* dispatcher);
    ~ControllerViewProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The controller-line controllers, then the integrated-RAID ones, then the initiator-target ones.
    cim::prov::kit::ObjectList all() override;
    // The controllers whose SAS address is the key's text (any family).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ControllerViewValues snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ControllerViewValues keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_CONTROLLERVIEWPROVIDER_H
