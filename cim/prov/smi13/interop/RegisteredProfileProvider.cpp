#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"

#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"
#include "env/Constants.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim::prov::smi13::interop {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;

const std::string& RegisteredProfileProvider::REGISTERNAME_DIAGNOSTIC = env::lastingText("Diagnostics");
const std::string& RegisteredProfileProvider::DIAGNOSTIC_REGISTEREDVERSION = env::lastingText("2.0.0");
const std::string& RegisteredProfileProvider::DIAGNOSTIC_REGISTEREDORGNIZATION = env::lastingText("2");
const std::string& RegisteredProfileProvider::DIAGNOSTIC_ADVERTISETYPE = env::lastingText("3");
const std::string& RegisteredProfileProvider::REGISTERNAME_FAN = env::lastingText("Fan");
const std::string& RegisteredProfileProvider::FAN_REGISTEREDVERSION = env::lastingText("1.0.0");
const std::string& RegisteredProfileProvider::FAN_REGISTEREDORGANIZATION = env::lastingText("2");
const std::string& RegisteredProfileProvider::FAN_ADVERTISETYPE = env::lastingText("3");
const std::string& RegisteredProfileProvider::ELEMENT_FAN = env::lastingText("DMTF: Fan Profile");
const std::string& RegisteredProfileProvider::REGISTERNAME_POWERSUPPLY = env::lastingText("Power Supply");
const std::string& RegisteredProfileProvider::PS_REGISTEREDVERSION = env::lastingText("1.1.0");
const std::string& RegisteredProfileProvider::PS_REGISTEREDORGNIZATION = env::lastingText("2");
const std::string& RegisteredProfileProvider::PS_ADVERTISETYPE = env::lastingText("3");
const std::string& RegisteredProfileProvider::ELEMENT_POWER_SUPPLY = env::lastingText("DMTF: Power Supply Profile");
const std::string& RegisteredProfileProvider::ALARM_REGISTEREDNAME = env::lastingText("Alarm Device");
const std::string& RegisteredProfileProvider::ALARM_REGISTEREDVERSION = env::lastingText("1.0.0");
const std::string& RegisteredProfileProvider::ALARM_REGISTEREDORGNIZATION = env::lastingText("2");
const std::string& RegisteredProfileProvider::ALARM_ADVERTISETYPE = env::lastingText("3");
const std::string& RegisteredProfileProvider::ALARM_ELEMENTNAME = env::lastingText("DMTF: Alarm Device Profile");
const std::string& RegisteredProfileProvider::BATTERY_REGISTERED_NAME = env::lastingText("Battery");
const std::string& RegisteredProfileProvider::BATTERY_REGISTERED_VERSION = env::lastingText("1.0.0");
const std::string& RegisteredProfileProvider::BATTERY_REGISTERED_ORGANIZATION = env::lastingText("2");
const std::string& RegisteredProfileProvider::BATTERY_ADVERTISE_TYPES = env::lastingText("3");
const std::string& RegisteredProfileProvider::BATTERY_ELEMENT_NAME = env::lastingText("DMTF: Battery Profile");
const std::string& RegisteredProfileProvider::SERVER_REGISTERED_NAME = env::lastingText("Server");
const std::string& RegisteredProfileProvider::SERVER_REGISTERED_VERSION = env::lastingText("1.3.0");
const std::string& RegisteredProfileProvider::SOFTWARE_REGISTERED_NAME = env::lastingText("Software");
const std::string& RegisteredProfileProvider::SOFTWARE_REGISTERED_VERSION = env::lastingText("1.3.0");

std::string& RegisteredProfileProvider::m_vendorPrefix = env::lastingObject<std::string>();
std::string& RegisteredProfileProvider::m_registeredVersion = env::lastingObject<std::string>();
std::string& RegisteredProfileProvider::m_registeredOrganization = env::lastingObject<std::string>();
std::string& RegisteredProfileProvider::m_advertiseTypes = env::lastingObject<std::string>();
std::string& RegisteredProfileProvider::m_OtherRegisteredOrganization = env::lastingObject<std::string>();
std::vector<std::string>& RegisteredProfileProvider::m_systemTypes = env::lastingObject<std::vector<std::string>>();
InstanceCache& RegisteredProfileProvider::m_InstanceMap = env::lastingObject<InstanceCache>();

const char* const profNameList[] = {
    "Host Hardware RAID", "Host Hardware RAID Controller", "Server", "Morvath Support",
    "RAID Controller Alarm", "Diagnostics", "Fan", "Power Supply", "Alarm Device", "Battery",
    "Software", "Erasure Profile", "Physical Package Profile", "Storage Enclosure"};
const unsigned int nProfNames = 14;

namespace {

constexpr char ADVERTISE_TYPE[] = "3";
constexpr char HHR_NAME[] = "Host Hardware RAID";
constexpr char HHRC_NAME[] = "Host Hardware RAID Controller";
constexpr char SUPPORT_NAME[] = "Morvath Support";
constexpr char CONTROLLER_ALARM_NAME[] = "RAID Controller Alarm";
constexpr char MAKER[] = "Morvath";

// One registered profile. `types` are class words that get the vendor string and "_" in front,
// unless `typesAreClassWords` is false (the software profile names a test, not a class).
struct ProfileRow {
    std::string name;
    std::string version;
    std::string organization;
    std::string otherOrganization;
    std::vector<std::string> types;
    bool typesAreClassWords;
    std::string elementName;  // empty: "QVK:" and the name
};

using RPP = RegisteredProfileProvider;

const std::vector<ProfileRow>& profileRows() {
    namespace dod = cim::prov::smi13::dod;
    static const std::vector<ProfileRow>& rows = env::lasting(std::vector<ProfileRow>{
        {HHR_NAME, "1.2.0", "14", "", {dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER}, true, ""},
        {HHRC_NAME, "1.2.0", "14", "",
         {dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER, "PortController"}, true, ""},
        {RPP::SERVER_REGISTERED_NAME, RPP::SERVER_REGISTERED_VERSION, "14", "",
         {dod::OBJECTMANAGER, dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER}, true, ""},
        {SUPPORT_NAME, "1.0", "1", MAKER,
         {dod::VEXKIT_CMD_SERVICE, "SupportService", dod::QUORVANHBA}, true,
         std::string(SUPPORT_NAME) + " Profile"},
        {CONTROLLER_ALARM_NAME, "1.0.0", "1", MAKER, {"AlarmDevice", dod::QUORVANHBA}, true,
         std::string("DMTF:") + CONTROLLER_ALARM_NAME},
        {RPP::REGISTERNAME_DIAGNOSTIC, RPP::DIAGNOSTIC_REGISTEREDVERSION,
         RPP::DIAGNOSTIC_REGISTEREDORGNIZATION, "",
         {"DiskDefaultDiagnostic", dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER}, true, ""},
        {RPP::REGISTERNAME_FAN, RPP::FAN_REGISTEREDVERSION, RPP::FAN_REGISTEREDORGANIZATION, "",
         {"EnclosureFan", dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER}, true, RPP::ELEMENT_FAN},
        {RPP::REGISTERNAME_POWERSUPPLY, RPP::PS_REGISTEREDVERSION, RPP::PS_REGISTEREDORGNIZATION, "",
         {"PowerSupply", dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER}, true,
         RPP::ELEMENT_POWER_SUPPLY},
        {RPP::ALARM_REGISTEREDNAME, RPP::ALARM_REGISTEREDVERSION, RPP::ALARM_REGISTEREDORGNIZATION, "",
         {"AlarmDevice", dod::QUORVANHBA, dod::INTEGRATEDRAIDCONTROLLER}, true, RPP::ALARM_ELEMENTNAME},
        {RPP::BATTERY_REGISTERED_NAME, RPP::BATTERY_REGISTERED_VERSION,
         RPP::BATTERY_REGISTERED_ORGANIZATION, "", {"Battery", dod::QUORVANHBA}, true,
         RPP::BATTERY_ELEMENT_NAME},
        {RPP::SOFTWARE_REGISTERED_NAME, RPP::SOFTWARE_REGISTERED_VERSION, "14", "",
         {"Quorvan:SelfCheckTest"}, false, ""},
        {"Erasure Profile", "1.0", "1", MAKER, {dod::ERASURE_SERVICE, dod::QUORVANHBA}, true, ""},
        {"Physical Package Profile", "1.0", "1", MAKER, {"PhysicalCard", dod::QUORVANHBA}, true, ""},
        {"Storage Enclosure", "1.0", "1", MAKER, {"EnclosureProduct", dod::QUORVANHBA}, true, ""},
    });
    return rows;
}

// The row of a name outside the table.
const ProfileRow& defaultRow() {
    return profileRows().front();
}

const ProfileRow& rowOf(const std::string& name) {
    for (ProfileRow const& row : profileRows())
        if (row.name == name)
            return row;
    return defaultRow();
}

namespace kit = cim::prov::kit;

// What one profile's instance shows: its row, as setMemberVariables loads it into the class-wide
// members, and the two cross references of the controller profile.
struct ProfileFacts {
    std::string name;
    std::string instanceId;
    std::string version;
    std::string organization;
    std::string otherOrganization;
    std::vector<std::string> systemTypes;
    std::string elementName;
    std::string softwareIdentityId;  // the controller profile only, else empty
    std::string hostHardwareRaidId;  // the controller profile only, else empty
};

ProfileFacts factsOf(const std::string& name) {
    std::string const id = RPP::getId(name);  // loads the row into the class-wide members
    ProfileFacts facts{name, id, RPP::m_registeredVersion, RPP::m_registeredOrganization,
                       RPP::m_OtherRegisteredOrganization, RPP::m_systemTypes, "", "", ""};
    ProfileRow const& row = rowOf(name);
    facts.elementName = row.name == name && !row.elementName.empty() ? row.elementName : "QVK:" + name;
    if (name == HHRC_NAME) {
        facts.softwareIdentityId = SoftwareIdentityProvider::getId();
        facts.hostHardwareRaidId = RPP::getDodId();
    }
    return facts;
}

using ProfileRead = kit::PropertyRow<ProfileFacts>;
// clang-format off
const ProfileRead PROFILE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value { return f.instanceId; }},
};
const ProfileRead PROFILE_PROPERTIES[] = {
    {"RegisteredName",              cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value { return f.name; }},
    {"RegisteredVersion",           cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value { return f.version; }},
    {"RegisteredOrganization",      cim::adap::UINT16, [](const ProfileFacts& f) -> kit::Value { return f.organization; }},
    {"OtherRegisteredOrganization", cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value { return f.otherOrganization; }},
    {"SupportedSystemTypes",        cim::adap::STRING, [](const ProfileFacts& f) { return kit::Value::list(f.systemTypes); }},
    {"AdvertiseTypes",              cim::adap::UINT16, kit::constantList({ADVERTISE_TYPE})},
    {"ElementName",                 cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value { return f.elementName; }},
    {"SoftwareIdentity_InstanceID", cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value { return f.softwareIdentityId; }},
    // Only the profile that references another carries the reference: an empty text would make
    // every profile reference every profile in the default associations, where an empty key value
    // matches anything. Clients never see an empty value either way.
    {"HostHardwareRaid_InstanceID", cim::adap::STRING, [](const ProfileFacts& f) -> kit::Value {
         return f.hostHardwareRaidId.empty() ? kit::Value() : kit::Value(f.hostHardwareRaidId); }},
};
// clang-format on

constexpr InteropSite PROFILE_SITE{"RegisteredProfileProvider", "cim/prov/smi13/interop/RegisteredProfileProvider"};

} // namespace

RegisteredProfileProvider::RegisteredProfileProvider(ProviderFacade* facade) : Provider(facade) {
    makeStaticData();
}

RegisteredProfileProvider::~RegisteredProfileProvider() = default;

std::string RegisteredProfileProvider::getCreationClassName() {
    return env::VENDOR_STRING + "_RegisteredProfile";
}

void RegisteredProfileProvider::setMemberVariables(std::string name) {
    m_systemTypes.clear();
    ProfileRow const& row = rowOf(name);
    m_vendorPrefix = env::VENDOR_STRING;
    m_registeredVersion = row.version;
    m_registeredOrganization = row.organization;
    m_advertiseTypes = ADVERTISE_TYPE;
    m_OtherRegisteredOrganization = row.otherOrganization;
    for (std::string const& type : row.types)
        m_systemTypes.push_back(row.typesAreClassWords
                                    ? env::VENDOR_STRING + cim::prov::smi13::dod::UNDERSCORE + type
                                    : type);
}

std::string RegisteredProfileProvider::getId(std::string name) {
    setMemberVariables(name);
    return m_vendorPrefix + ":" + name + "_" + m_registeredVersion;
}

std::string RegisteredProfileProvider::getInstanceID(std::string name) {
    std::string version = "1.2.0";
    if (name == SUPPORT_NAME)
        version = "1.0";
    else if (name == CONTROLLER_ALARM_NAME)
        version = "1.0.0";
    else if (name == REGISTERNAME_DIAGNOSTIC)
        version = DIAGNOSTIC_REGISTEREDVERSION;
    else if (name == REGISTERNAME_FAN)
        version = FAN_REGISTEREDVERSION;
    else if (name == REGISTERNAME_POWERSUPPLY)
        version = PS_REGISTEREDVERSION;
    else if (name == ALARM_REGISTEREDNAME)
        version = ALARM_REGISTEREDVERSION;
    else if (name == BATTERY_REGISTERED_NAME)
        version = BATTERY_REGISTERED_VERSION;
    return m_vendorPrefix + ":" + name + "_" + version;
}

std::string RegisteredProfileProvider::getDodId() {
    return getId(HHR_NAME);
}

std::string RegisteredProfileProvider::getHhrcId() {
    return getId(HHRC_NAME);
}

void RegisteredProfileProvider::makeStaticData() {
    interopOperation(PROFILE_SITE, "makeStaticData", [&](const char* name) {
        env::Trace::traceDebugFormat("%s - Creating new member Instance list", name);
        for (unsigned int i = 0; i < nProfNames; ++i) {
            ProfileFacts const facts = factsOf(profNameList[i]);
            if (facts.instanceId.empty()) {
                env::Trace::traceErrorFormat("%s - Nul InstanceID", name);
                throw QVK_EXCEPTION(name, 1, "Nul InstanceID");
            }
            m_InstanceMap.insert({facts.instanceId, instanceFromRows(getCreationClassName(), getDispatcher()->getNameSpace(),
                                                                     kit::rows(PROFILE_KEYS), kit::rows(PROFILE_PROPERTIES),
                                                                     facts, name)});
        }
    });
}

std::unique_ptr<cim::adap::CimInstances> RegisteredProfileProvider::enumerateInstances(
    const CimObjectPath& path) {
    return interopOperation(PROFILE_SITE, "enumerateInstances", [&](const char* name) {
        return copyForRequest(m_InstanceMap, path, getDispatcher(), name);
    });
}

std::unique_ptr<cim::adap::CimInstanceNames> RegisteredProfileProvider::instanceNames(
    const CimObjectPath& path) {
    return interopOperation(PROFILE_SITE, "instanceNames", [&](const char* name) {
        traceInputPath(name, path);
        return pathsOf(*enumerateInstances(path));
    });
}

std::unique_ptr<CimInstance> RegisteredProfileProvider::getInstance(const CimObjectPath& path) {
    return interopOperation(PROFILE_SITE, "getInstance", [&](const char* name) {
        traceInputPath(name, path);
        return findCached(m_InstanceMap, instanceIdOf(path), path, name);
    });
}

} // namespace cim::prov::smi13::interop
