#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"

#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/interop/CachedInstances.h"
#include "env/Constants.h"
#include "env/Lasting.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim::prov::smi13::interop {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;

CimInstance& SoftwareIdentityProvider::m_theInstance = env::lastingObject<CimInstance>();

namespace {

constexpr char NAME[] = "Morvath QELA CIM Provider";
constexpr char MANUFACTURER[] = "Morvath Corporation";
constexpr char SOFTWARE_ADVERTISE_TYPE[] = "5";
constexpr char REG_PROFILE_INSTANCE_ID[] = "SNIA+Host Hardware RAID Controller+1.2.0";

namespace kit = cim::prov::kit;

// The one instance reads nothing but constants and the build's version.
struct SoftwareFacts {};
using SoftwareRead = kit::PropertyRow<SoftwareFacts>;
// clang-format off
const SoftwareRead SOFTWARE_KEYS[] = {
    {"InstanceID",            cim::adap::STRING, [](const SoftwareFacts&) -> kit::Value { return SoftwareIdentityProvider::getId(); }},
};
const SoftwareRead SOFTWARE_PROPERTIES[] = {
    {"Name",                  cim::adap::STRING, kit::constant(NAME)},
    {"VersionString",         cim::adap::STRING, [](const SoftwareFacts&) -> kit::Value { return SoftwareIdentityProvider::getVersion(); }},
    {"Manufacturer",          cim::adap::STRING, kit::constant(MANUFACTURER)},
    {"AdvertiseTypes",        cim::adap::UINT16, kit::constantList({SOFTWARE_ADVERTISE_TYPE})},
    {"RegProfile_InstanceID", cim::adap::STRING, kit::constant(REG_PROFILE_INSTANCE_ID)},
};
// clang-format on

constexpr InteropSite SOFTWARE_SITE{"SoftwareIdentityProvider", "cim/prov/smi13/interop/SoftwareIdentityProvider"};

} // namespace

SoftwareIdentityProvider::SoftwareIdentityProvider(ProviderFacade* facade) : Provider(facade) {
    makeStaticData();
}

SoftwareIdentityProvider::~SoftwareIdentityProvider() = default;

std::string SoftwareIdentityProvider::getId() {
    return env::VENDOR_STRING + ":Host Hardware RAID Controller_1.2.0";
}

std::string SoftwareIdentityProvider::getVersion() {
    return env::VERSION_STRING;
}

std::string SoftwareIdentityProvider::getCreationClassName() {
    return env::VENDOR_STRING + "_SoftwareIdentity";
}

void SoftwareIdentityProvider::makeStaticData() {
    interopOperation(SOFTWARE_SITE, "makeStaticData", [&](const char* name) {
        env::Trace::traceDebugFormat("%s - Creating new member Instance", name);
        m_theInstance = instanceFromRows(getCreationClassName(), getDispatcher()->getNameSpace(), kit::rows(SOFTWARE_KEYS),
                                         kit::rows(SOFTWARE_PROPERTIES), SoftwareFacts{}, name);
    });
}

std::unique_ptr<cim::adap::CimInstances> SoftwareIdentityProvider::enumerateInstances(
    const CimObjectPath& path) {
    return interopOperation(SOFTWARE_SITE, "enumerateInstances", [&](const char* name) {
        env::Trace::traceDebugFormat("%s:   m_theInstance path = %s", name,
                                     m_theInstance.getObjectPath().toStr(false).c_str());
        return copyForRequest({&m_theInstance}, path, getDispatcher(), name);
    });
}

std::unique_ptr<cim::adap::CimInstanceNames> SoftwareIdentityProvider::instanceNames(
    const CimObjectPath& path) {
    return interopOperation(SOFTWARE_SITE, "instanceNames", [&](const char* name) {
        traceInputPath(name, path);
        return pathsOf(*enumerateInstances(path), 1);
    });
}

std::unique_ptr<CimInstance> SoftwareIdentityProvider::getInstance(const CimObjectPath& path) {
    return interopOperation(SOFTWARE_SITE, "getInstance", [&](const char* name) -> std::unique_ptr<CimInstance> {
        traceInputPath(name, path);
        if (!path.names(m_theInstance.objectPath()))
            return nullptr;
        return std::make_unique<CimInstance>(m_theInstance);
    });
}

} // namespace cim::prov::smi13::interop
