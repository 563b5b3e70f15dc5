#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/interop/CachedInstances.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim::prov::smi13::interop {

using cim::adap::CimExceptionStep;
using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using cim::adap::cimBoundary;

CimInstance SoftwareIdentityProvider::m_theInstance;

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

template <typename Body>
auto softwareIdentityBoundary(const char* name, Body&& body) -> decltype(body()) {
    return cimBoundary(env::CallSite{name, __LINE__, "cim/prov/smi13/interop/SoftwareIdentityProvider"},
                       CimExceptionStep::CONVERT, std::forward<Body>(body));
}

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
    env::FunctionLogger fl("SoftwareIdentityProvider::makeStaticData");
    softwareIdentityBoundary(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s - Creating new member Instance", fl.name());
        m_theInstance = instanceFromRows(getCreationClassName(), getDispatcher()->getNameSpace(), kit::rows(SOFTWARE_KEYS),
                                         kit::rows(SOFTWARE_PROPERTIES), SoftwareFacts{}, fl.name());
    });
}

std::unique_ptr<cim::adap::CimInstances> SoftwareIdentityProvider::enumerateInstances(
    const CimObjectPath& path) {
    env::FunctionLogger fl("SoftwareIdentityProvider::enumerateInstances");
    return softwareIdentityBoundary(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s:   m_theInstance path = %s", fl.name(),
                                     m_theInstance.getObjectPath().toStr(false).c_str());
        return copyForRequest({&m_theInstance}, path, getDispatcher(), fl.name());
    });
}

std::unique_ptr<cim::adap::CimInstanceNames> SoftwareIdentityProvider::instanceNames(
    const CimObjectPath& path) {
    env::FunctionLogger fl("SoftwareIdentityProvider::instanceNames");
    return softwareIdentityBoundary(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        std::unique_ptr<cim::adap::CimInstances> instances = enumerateInstances(path);
        return pathsOf(*instances, 1);
    });
}

std::unique_ptr<CimInstance> SoftwareIdentityProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("SoftwareIdentityProvider::getInstance");
    return softwareIdentityBoundary(fl.name(), [&]() -> std::unique_ptr<CimInstance> {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        if (!(m_theInstance.getObjectPath() == path))
            return nullptr;
        return std::make_unique<CimInstance>(m_theInstance);
    });
}

} // namespace cim::prov::smi13::interop
