#ifndef CIM_PROV_SMI13_INTEROP_REGISTEREDSUBPROFILEPROVIDER_H
#define CIM_PROV_SMI13_INTEROP_REGISTEREDSUBPROFILEPROVIDER_H

// The registered subprofiles of the interop namespace (class QVK_RegisteredSubProfile): the 19
// subprofiles of the Host Hardware RAID Controller profile and the vendor subprofile "VexKit Cmd" of
// the Morvath Support profile, one instance each. Each carries the InstanceID of its parent
// profile (RegisteredProfile_InstanceID, which the association engine matches for
// SubProfileRequiresProfile) and of the provider's software identity.
//
// The constructor builds the 20 instances into the object's cache; requests are answered from
// copies. Every request operation answers a failure as cim::adap::CimException code 1; other
// requests keep the Provider defaults.
//
// Threads: the cache is written only by the constructor during start-up; request operations only
// copy from it and may run concurrently.

#include "cim/adap/CimInstance.h"
#include "cim/prov/Provider.h"
#include "cim/prov/smi13/interop/CachedInstances.h"

#include <memory>
#include <string>

namespace cim::prov::smi13::interop {

// The subprofile names of the Host Hardware RAID Controller profile, and of the vendor support
// profile, in building order.
extern const char* hhrcSubProfNameList[];
extern const unsigned int nHhrcSubProfNames;
extern const char* vantrelSupportSubProfNameList[];
extern const unsigned int nvantrelSupportSubProfNames;

class RegisteredSubProfileProvider : public Provider {
public:
    // `facade` (borrowed) is the creating dispatcher; its namespace must be set already.
    explicit RegisteredSubProfileProvider(ProviderFacade* facade);
    ~RegisteredSubProfileProvider() override;

    // Copies of the 20 instances in byte order of InstanceID, with the request's host and
    // namespace (or the local host and the dispatcher's namespace).
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const cim::adap::CimObjectPath& path) override;
    // A copy of the matching cached instance, or null. A path without an InstanceID key fails
    // with code 1 (a key present but empty gives null).
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    std::string getCreationClassName() override;

private:
    void makeStaticData();
    void makeStaticData(const char** names, unsigned int count, std::string profileName);

    InstanceCache m_InstanceMap;
};

} // namespace cim::prov::smi13::interop

#endif // CIM_PROV_SMI13_INTEROP_REGISTEREDSUBPROFILEPROVIDER_H
