#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_ESMPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_ESMPROVIDERS_H

// The enclosure-services modules of every enclosure, four classes over one walk of an enclosure's
// module status list (the module's index is its position in that list, whatever its status):
//   QVK_ESMComponent            the modules whose status is OK, as packages with their SKU,
//                               Tag "<SAS>_<enclosure>_ESMController_<index>";
//   QVK_ESMController           every module, as a logical device with an operational status,
//                               DeviceID as the component's Tag;
//   QVK_ESMComponentCapabilities the OK modules' capabilities, InstanceID "<SAS>_<enclosure>_<index>";
//   QVK_ESMFirmwareIdentity     the OK modules' firmware, ESMDeviceID as the controller's DeviceID.
// A module is no stored object: each request makes one Detail per module and frees it at its end.
// The SKU and firmware texts of a Balmoth enclosure are in module order: a module takes the text
// at its own position. An enclosure that cannot be described is left out of an enumeration with
// an ERROR trace.
//
// Threads: no state of their own; requests run on several request threads at once.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"

#include <string>

namespace cim::prov::smi13::dod::physical {

// One module as the four classes show it (each fills what it shows).
struct ModuleView {
    std::string sas;          // the controller's SAS address
    std::string enclosureId;  // decimal
    std::string index;        // the module's position, decimal
    std::string sku;          // component: the module's SKU (Balmoth), or empty
    std::string systemClassWord;    // controller
    std::string operationalStatus;  // controller
    std::string firmware;     // firmware identity: the module's version (Balmoth), or empty
    std::string productName;  // firmware identity: the controller's product name
    std::string name;         // firmware identity: display name
};

// What the four classes share: Details of modules, and an enclosure that cannot be described left
// out of a collection.
class ESMModuleProvider : public cim::prov::kit::DetailProvider<ModuleView> {
public:
    ESMModuleProvider(ProviderFacade* dispatcher, cim::prov::kit::ClassRows<ModuleView> rows, const char* notDetail);
    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The modules of the enclosures of `system` alone: all() over them.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override {
        EnclosuresOfSystem const only(system);
        return all();
    }
    // The modules collect(enclosure, step, views) appends for each stored enclosure; each stored
    // object is checked to be an enclosure under the class's "<provider>::getMappedObjectList"
    // step, which collect is given for its own checks.
    template <typename Collect>
    cim::prov::kit::ObjectList everyEnclosure(Collect&& collect) const;
};

class ESMComponentProvider : public ESMModuleProvider {
public:
    explicit ESMComponentProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class ESMControllerProvider : public ESMModuleProvider {
public:
    explicit ESMControllerProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class ESMComponentCapabilitiesProvider : public ESMModuleProvider {
public:
    explicit ESMComponentCapabilitiesProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

class ESMFirmwareIdentityProvider : public ESMModuleProvider {
public:
    explicit ESMFirmwareIdentityProvider(ProviderFacade* dispatcher);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_ESMPROVIDERS_H
