#ifndef CIM_PROV_SMI13_INTEROP_REGISTEREDPROFILEPROVIDER_H
#define CIM_PROV_SMI13_INTEROP_REGISTEREDPROFILEPROVIDER_H

// The registered profiles of the interop namespace (class QVK_RegisteredProfile): the 14 management
// profiles the system implements, one instance each, with name, version, organization, advertise
// types, the classes that represent a conforming system, and two cross-reference properties for
// the association tables. Nothing depends on controllers, configuration or repository.
//
// The first construction builds the 14 instances into a class-wide cache, which later
// constructions keep (an InstanceID already cached keeps its entry) and which lives until the
// library is unloaded; requests are answered from copies of it. The static operations give the
// InstanceIDs other providers store.
//
// Every request operation answers a failure as cim::adap::CimException code 1. Create, delete,
// modify, method and association requests keep the Provider defaults.
//
// Threads: construction, setMemberVariables and getId run during start-up only (the class-wide
// profile members are its scratch state). Afterwards the cache is read-only and the request
// operations and getInstanceID run concurrently without a lock.

#include "cim/adap/CimInstance.h"
#include "cim/prov/Provider.h"
#include "cim/prov/smi13/interop/CachedInstances.h"

#include <memory>
#include <string>
#include <vector>

namespace cim::prov::smi13::interop {

// The 14 profile names, in building order.
extern const char* const profNameList[];
extern const unsigned int nProfNames;

class RegisteredProfileProvider : public Provider {
public:
    // `facade` (borrowed) is the creating dispatcher; its namespace must be set already.
    explicit RegisteredProfileProvider(ProviderFacade* facade);
    ~RegisteredProfileProvider() override;

    // Copies of the 14 cached instances in byte order of InstanceID, each with the request's host
    // and namespace (or the local host and the dispatcher's namespace).
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const cim::adap::CimObjectPath& path) override;
    // A copy of the cached instance whose InstanceID and path match; null otherwise (a missing or
    // empty InstanceID included).
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    std::string getCreationClassName() override;

    // Loads the row of `name` (exact match; the default row for a name outside the table) into the
    // class-wide profile members.
    static void setMemberVariables(std::string name);
    // "<vendor>:<name>_<version of the row>"; leaves that row loaded.
    static std::string getId(std::string name);
    // "<vendor>:<name>_<version>" with a version table of its own; changes no class-wide member.
    static std::string getInstanceID(std::string name);
    static std::string getDodId();   // getId("Host Hardware RAID")
    static std::string getHhrcId();  // getId("Host Hardware RAID Controller")

    static const std::string& REGISTERNAME_DIAGNOSTIC;
    static const std::string& DIAGNOSTIC_REGISTEREDVERSION;
    static const std::string& DIAGNOSTIC_REGISTEREDORGNIZATION;
    static const std::string& DIAGNOSTIC_ADVERTISETYPE;
    static const std::string& REGISTERNAME_FAN;
    static const std::string& FAN_REGISTEREDVERSION;
    static const std::string& FAN_REGISTEREDORGANIZATION;
    static const std::string& FAN_ADVERTISETYPE;
    static const std::string& ELEMENT_FAN;
    static const std::string& REGISTERNAME_POWERSUPPLY;
    static const std::string& PS_REGISTEREDVERSION;
    static const std::string& PS_REGISTEREDORGNIZATION;
    static const std::string& PS_ADVERTISETYPE;
    static const std::string& ELEMENT_POWER_SUPPLY;
    static const std::string& ALARM_REGISTEREDNAME;
    static const std::string& ALARM_REGISTEREDVERSION;
    static const std::string& ALARM_REGISTEREDORGNIZATION;
    static const std::string& ALARM_ADVERTISETYPE;
    static const std::string& ALARM_ELEMENTNAME;
    static const std::string& BATTERY_REGISTERED_NAME;
    static const std::string& BATTERY_REGISTERED_VERSION;
    static const std::string& BATTERY_REGISTERED_ORGANIZATION;
    static const std::string& BATTERY_ADVERTISE_TYPES;
    static const std::string& BATTERY_ELEMENT_NAME;
    static const std::string& SERVER_REGISTERED_NAME;
    static const std::string& SERVER_REGISTERED_VERSION;
    static const std::string& SOFTWARE_REGISTERED_NAME;
    static const std::string& SOFTWARE_REGISTERED_VERSION;

    // The profile row last loaded by setMemberVariables (start-up scratch state).
    static std::string& m_vendorPrefix;
    static std::string& m_registeredVersion;
    static std::string& m_registeredOrganization;
    static std::string& m_advertiseTypes;
    static std::string& m_OtherRegisteredOrganization;
    static std::vector<std::string>& m_systemTypes;
    // InstanceID to cached instance.
    static InstanceCache& m_InstanceMap;

private:
    void makeStaticData();
};

} // namespace cim::prov::smi13::interop

#endif // CIM_PROV_SMI13_INTEROP_REGISTEREDPROFILEPROVIDER_H
