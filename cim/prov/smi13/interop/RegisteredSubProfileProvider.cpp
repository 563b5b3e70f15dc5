#include "cim/prov/smi13/interop/RegisteredSubProfileProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"
#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace interop {

using cim::adap::CimExceptionStep;
using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using cim::adap::cimBoundary;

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

template <typename Body>
auto subProfileBoundary(const char* name, Body&& body) -> decltype(body()) {
    return cimBoundary(env::CallSite{name, __LINE__, "cim/prov/smi13/interop/RegisteredSubProfileProvider"},
                       CimExceptionStep::CONVERT, std::forward<Body>(body));
}

} // namespace

RegisteredSubProfileProvider::RegisteredSubProfileProvider(ProviderFacade* facade)
    : Provider(facade) {
    makeStaticData();
}

RegisteredSubProfileProvider::~RegisteredSubProfileProvider() = default;

std::string RegisteredSubProfileProvider::getCreationClassName() {
    return env::VENDOR_STRING + "_RegisteredSubProfile";
}

std::string RegisteredSubProfileProvider::getId(std::string name) {
    return m_vendorPrefix + ":" + name + "_" + m_registeredVersion;
}

void RegisteredSubProfileProvider::setMemberVariables(std::string name) {
    m_vendorPrefix = env::VENDOR_STRING;
    m_advertiseTypes = "3";
    if (name == VENDOR_SUBPROFILE) {
        m_registeredVersion = "1.0";
        m_registeredOrganization = "1";
        m_OtherRegisteredOrganization = "Morvath";
    } else {
        m_registeredVersion = "1.2.0";
        m_registeredOrganization = "14";
        m_OtherRegisteredOrganization = "";
    }
}

void RegisteredSubProfileProvider::makeStaticData() {
    env::FunctionLogger fl("RegisteredSubProfileProvider::makeStaticData");
    subProfileBoundary(fl.name(), [&]() {
        makeStaticData(hhrcSubProfNameList, nHhrcSubProfNames, "Host Hardware RAID Controller");
        makeStaticData(vantrelSupportSubProfNameList, nvantrelSupportSubProfNames, "Morvath Support");
    });
}

void RegisteredSubProfileProvider::makeStaticData(const char** names, unsigned int count,
                                                  std::string profileName) {
    env::FunctionLogger fl("RegisteredSubProfileProvider::makeStaticData");
    subProfileBoundary(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s - Creating new member Instance list", fl.name());
        std::string const nameSpace = getDispatcher()->getNameSpace();
        std::string const host = env::System::getHostName();
        for (unsigned int i = 0; i < count; ++i) {
            std::string const name = names[i];
            setMemberVariables(name);
            cim::adap::CimPropertyMap properties;
            populateKeyAttributes(properties, name);
            CimObjectPath path;
            path.setClassName(getCreationClassName());
            path.setKeys(properties);
            populateNonKeyAttributes(properties, name, profileName);
            path.setHost(host);
            path.setNameSpace(nameSpace);
            m_InstanceMap.insert({path.getKey("InstanceID").getValue(), CimInstance(path, properties)});
            env::Trace::traceDebugFormat("%s:   Created new member Instance: %s", fl.name(),
                                         path.toStr(false).c_str());
        }
    });
}

void RegisteredSubProfileProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                         std::string name) {
    env::FunctionLogger fl("RegisteredSubProfileProvider::populateKeyAttributes");
    subProfileBoundary(fl.name(), [&]() {
        properties.insert({"InstanceID", CimValue(getId(name), cim::adap::STRING)});
    });
}

void RegisteredSubProfileProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                            std::string name,
                                                            std::string profileName) {
    env::FunctionLogger fl("RegisteredSubProfileProvider::populateNonKeyAttributes");
    subProfileBoundary(fl.name(), [&]() {
        setMemberVariables(name);
        std::string const elementName =
            name == VENDOR_SUBPROFILE ? name + " SubProfile" : "QVK:" + name;
        properties.insert({"RegisteredName", CimValue(name, cim::adap::STRING)});
        properties.insert({"RegisteredVersion", CimValue(m_registeredVersion, cim::adap::STRING)});
        properties.insert(
            {"RegisteredOrganization", CimValue(m_registeredOrganization, cim::adap::UINT16)});
        properties.insert({"AdvertiseTypes",
                           CimValue(std::vector<std::string>{m_advertiseTypes}, cim::adap::UINT16)});
        properties.insert({"ElementName", CimValue(elementName, cim::adap::STRING)});
        properties.insert({"RegisteredProfile_InstanceID",
                           CimValue(RegisteredProfileProvider::getId(profileName), cim::adap::STRING)});
        properties.insert({"SoftwareIdentity_InstanceID",
                           CimValue(SoftwareIdentityProvider::getId(), cim::adap::STRING)});
        properties.insert({"OtherRegisteredOrganization",
                           CimValue(m_OtherRegisteredOrganization, cim::adap::STRING)});
    });
}

std::unique_ptr<cim::adap::CimInstances> RegisteredSubProfileProvider::enumerateInstances(
    const CimObjectPath& path) {
    env::FunctionLogger fl("RegisteredSubProfileProvider::enumerateInstances");
    return subProfileBoundary(fl.name(), [&]() {
        return copyForRequest(m_InstanceMap, path, getDispatcher(), fl.name());
    });
}

std::unique_ptr<cim::adap::CimInstanceNames> RegisteredSubProfileProvider::instanceNames(
    const CimObjectPath& path) {
    env::FunctionLogger fl("RegisteredSubProfileProvider::instanceNames");
    return subProfileBoundary(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        env::Trace::traceDebugFormat("%s - Creating new member Instance list", fl.name());
        std::unique_ptr<cim::adap::CimInstances> instances = enumerateInstances(path);
        return pathsOf(*instances);
    });
}

std::unique_ptr<CimInstance> RegisteredSubProfileProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("RegisteredSubProfileProvider::getInstance");
    return subProfileBoundary(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        // A missing key reads as an unset value, whose text cannot be read: the request fails.
        std::string const instanceId = path.getKey("InstanceID").getValue();
        return findCached(m_InstanceMap, instanceId, path, fl.name());
    });
}

} // namespace interop
} // namespace smi13
} // namespace prov
} // namespace cim
