#include "cim/prov/smi13/interop/RegisteredSubProfileProvider.h"

#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"
#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"
#include "env/Constants.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim::prov::smi13::interop {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;

const char* hhrcSubProfNameList[] = {
    "Block Services",      "Disk Drive Lite",          "Physical Asset",    "Drive Sparing",
    "Software Identity",   "Software Update",          "Generic Initiator Ports",
    "SAS/SATA Initiator Ports", "DA Target Ports",     "Storage Enclosure", "Extent Composition",
    "Job Control",         "Fan",                      "Power Supply",      "Physical Package",
    "Indications",         "Import",                   "Logs",              "Ports"};
const unsigned int nHhrcSubProfNames = 19;
const char* vantrelSupportSubProfNameList[] = {"VexKit Cmd"};
const unsigned int nvantrelSupportSubProfNames = 1;

namespace {

constexpr char VENDOR_SUBPROFILE[] = "VexKit Cmd";

namespace kit = cim::prov::kit;

// What one subprofile's instance shows: the vendor subprofile has a row of its own, every other
// subprofile the standard one.
struct SubProfileFacts {
    std::string name;
    std::string version;
    std::string organization;
    std::string otherOrganization;
    std::string profileId;  // the parent profile's InstanceID
};

SubProfileFacts subProfileFactsOf(const std::string& name, const std::string& profileName) {
    bool const vendor = name == VENDOR_SUBPROFILE;
    return SubProfileFacts{name, vendor ? "1.0" : "1.2.0", vendor ? "1" : "14", vendor ? "Morvath" : "",
                           RegisteredProfileProvider::getId(profileName)};
}

using SubProfileRead = kit::PropertyRow<SubProfileFacts>;
// clang-format off
const SubProfileRead SUBPROFILE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const SubProfileFacts& f) -> kit::Value {
         return env::VENDOR_STRING + ":" + f.name + "_" + f.version; }},
};
const SubProfileRead SUBPROFILE_PROPERTIES[] = {
    {"RegisteredName",               cim::adap::STRING, [](const SubProfileFacts& f) -> kit::Value { return f.name; }},
    {"RegisteredVersion",            cim::adap::STRING, [](const SubProfileFacts& f) -> kit::Value { return f.version; }},
    {"RegisteredOrganization",       cim::adap::UINT16, [](const SubProfileFacts& f) -> kit::Value { return f.organization; }},
    {"AdvertiseTypes",               cim::adap::UINT16, kit::constantList({"3"})},
    {"ElementName",                  cim::adap::STRING, [](const SubProfileFacts& f) -> kit::Value {
         return f.name == VENDOR_SUBPROFILE ? f.name + " SubProfile" : "QVK:" + f.name; }},
    {"RegisteredProfile_InstanceID", cim::adap::STRING, [](const SubProfileFacts& f) -> kit::Value { return f.profileId; }},
    {"SoftwareIdentity_InstanceID",  cim::adap::STRING, [](const SubProfileFacts&) -> kit::Value { return SoftwareIdentityProvider::getId(); }},
    {"OtherRegisteredOrganization",  cim::adap::STRING, [](const SubProfileFacts& f) -> kit::Value { return f.otherOrganization; }},
};
// clang-format on

constexpr InteropSite SUBPROFILE_SITE{"RegisteredSubProfileProvider",
                                      "cim/prov/smi13/interop/RegisteredSubProfileProvider"};

} // namespace

RegisteredSubProfileProvider::RegisteredSubProfileProvider(ProviderFacade* facade)
    : Provider(facade) {
    makeStaticData();
}

RegisteredSubProfileProvider::~RegisteredSubProfileProvider() = default;

std::string RegisteredSubProfileProvider::getCreationClassName() {
    return env::VENDOR_STRING + "_RegisteredSubProfile";
}

void RegisteredSubProfileProvider::makeStaticData() {
    interopOperation(SUBPROFILE_SITE, "makeStaticData", [&](const char*) {
        makeStaticData(hhrcSubProfNameList, nHhrcSubProfNames, "Host Hardware RAID Controller");
        makeStaticData(vantrelSupportSubProfNameList, nvantrelSupportSubProfNames, "Morvath Support");
    });
}

void RegisteredSubProfileProvider::makeStaticData(const char** names, unsigned int count,
                                                  std::string profileName) {
    interopOperation(SUBPROFILE_SITE, "makeStaticData", [&](const char* name) {
        env::Trace::traceDebugFormat("%s - Creating new member Instance list", name);
        for (unsigned int i = 0; i < count; ++i) {
            SubProfileFacts const facts = subProfileFactsOf(names[i], profileName);
            CimInstance instance = instanceFromRows(getCreationClassName(), getDispatcher()->getNameSpace(),
                                                    kit::rows(SUBPROFILE_KEYS), kit::rows(SUBPROFILE_PROPERTIES),
                                                    facts, name);
            std::string const instanceId = instance.getObjectPath().getKey("InstanceID").getValue();
            m_InstanceMap.insert({instanceId, std::move(instance)});
        }
    });
}

std::unique_ptr<cim::adap::CimInstances> RegisteredSubProfileProvider::enumerateInstances(
    const CimObjectPath& path) {
    return interopOperation(SUBPROFILE_SITE, "enumerateInstances", [&](const char* name) {
        return copyForRequest(m_InstanceMap, path, getDispatcher(), name);
    });
}

std::unique_ptr<cim::adap::CimInstanceNames> RegisteredSubProfileProvider::instanceNames(
    const CimObjectPath& path) {
    return interopOperation(SUBPROFILE_SITE, "instanceNames", [&](const char* name) {
        traceInputPath(name, path);
        env::Trace::traceDebugFormat("%s - Creating new member Instance list", name);
        return pathsOf(*enumerateInstances(path));
    });
}

std::unique_ptr<CimInstance> RegisteredSubProfileProvider::getInstance(const CimObjectPath& path) {
    return interopOperation(SUBPROFILE_SITE, "getInstance", [&](const char* name) {
        traceInputPath(name, path);
        return findCached(m_InstanceMap, instanceIdOf(path), path, name);
    });
}

} // namespace cim::prov::smi13::interop
