#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_AVAILABLESOFTWAREPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_AVAILABLESOFTWAREPROVIDER_H

// The available software of the three controller families: one instance, InstanceID the
// controller's SAS address text, for each controller of the class's family that holds pending
// image components (firmware waiting to become current). A read by key resolves a controller of
// any family, pending or not.
//
// Threads: no state of their own; run on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::software {

struct AvailableSoftware {
    std::string sas;
};

// What tells the three classes apart.
struct AvailableSoftwareFamily {
    const char* providerName;
    const char* classWord;
    int familyAttribute;  // the controller attribute that selects the family, and its value
    long long familyValue;
    bool tracesPending;   // DEBUG trace for each listed controller
};

class AvailableSoftwareFamilyProvider : public cim::prov::kit::RowProvider<AvailableSoftware> {
public:
    AvailableSoftwareFamilyProvider(cim::prov::ProviderFacade* dispatcher, const AvailableSoftwareFamily& family);
    ~AvailableSoftwareFamilyProvider() override;

protected:
    // The family's controllers that hold pending image components.
    cim::prov::kit::ObjectList all() override;
    // Every controller whose SAS address text is the key.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    AvailableSoftware snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    const AvailableSoftwareFamily& m_Family;
};

// "QVK_AvailableSoftware": the Quorvan family.
class AvailableSoftwareProvider : public AvailableSoftwareFamilyProvider {
public:
    explicit AvailableSoftwareProvider(cim::prov::ProviderFacade* dispatcher);
};

// "QVK_IntegratedAvailableSoftware": the integrated-RAID family.
class IntegratedAvailableSoftwareProvider : public AvailableSoftwareFamilyProvider {
public:
    explicit IntegratedAvailableSoftwareProvider(cim::prov::ProviderFacade* dispatcher);
};

// "QVK_InitiatorTargetAvailableSoftware": the initiator-target family.
class InitiatorTargetAvailableSoftwareProvider : public AvailableSoftwareFamilyProvider {
public:
    explicit InitiatorTargetAvailableSoftwareProvider(cim::prov::ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::software

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_AVAILABLESOFTWAREPROVIDER_H
