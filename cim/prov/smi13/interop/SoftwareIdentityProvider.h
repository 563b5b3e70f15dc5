#ifndef CIM_PROV_SMI13_INTEROP_SOFTWAREIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_INTEROP_SOFTWAREIDENTITYPROVIDER_H

// The provider's own software identity in the interop namespace (class QVK_SoftwareIdentity): one
// instance, built by the constructor into a class-wide cache and answered from copies. Its
// InstanceID is the InstanceID of the Host Hardware RAID Controller registered profile, which the
// other interop providers store as SoftwareIdentity_InstanceID (getId).
//
// Every operation answers a failure as cim::adap::CimException code 1. Create, delete, modify,
// method and association requests keep the Provider defaults.
//
// Threads: the cache is written only by the constructor during start-up; request operations only
// copy it and may run concurrently. getId and getVersion read constants only.

#include "cim/adap/CimInstance.h"
#include "cim/prov/Provider.h"

#include <memory>
#include <string>

namespace cim::prov::smi13::interop {

class SoftwareIdentityProvider : public Provider {
public:
    // `facade` (borrowed) is the creating dispatcher; its namespace must be set already.
    explicit SoftwareIdentityProvider(ProviderFacade* facade);
    ~SoftwareIdentityProvider() override;

    // One copy of the instance, with the request's host and namespace (or the local host and the
    // dispatcher's namespace).
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override;
    // The path of the enumeration's one instance.
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const cim::adap::CimObjectPath& path) override;
    // A copy of the instance when its path equals `path`; null otherwise.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    std::string getCreationClassName() override;

    // "<vendor>:Host Hardware RAID Controller_1.2.0".
    static std::string getId();
    // The build's version text.
    static std::string getVersion();

private:
    void makeStaticData();

    // The cached instance; empty until the first construction, replaced by each construction.
    static cim::adap::CimInstance& m_theInstance;
};

} // namespace cim::prov::smi13::interop

#endif // CIM_PROV_SMI13_INTEROP_SOFTWAREIDENTITYPROVIDER_H
