#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/interop/CachedInstances.h"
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

CimInstance SoftwareIdentityProvider::m_theInstance;

namespace {

constexpr char NAME[] = "Morvath QELA CIM Provider";
constexpr char MANUFACTURER[] = "Morvath Corporation";
constexpr char SOFTWARE_ADVERTISE_TYPE[] = "5";
constexpr char REG_PROFILE_INSTANCE_ID[] = "SNIA+Host Hardware RAID Controller+1.2.0";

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
        cim::adap::CimPropertyMap properties;
        populateKeyAttributes(properties);
        CimObjectPath path;
        path.setClassName(getCreationClassName());
        path.setKeys(properties);
        populateNonKeyAttributes(properties);
        path.setNameSpace(getDispatcher()->getNameSpace());
        path.setHost(env::System::getHostName());
        m_theInstance = CimInstance(path, properties);
        env::Trace::traceDebugFormat("%s:   Created new member Instance: %s", fl.name(),
                                     path.toStr(false).c_str());
    });
}

void SoftwareIdentityProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties) {
    env::FunctionLogger fl("SoftwareIdentityProvider::populateKeyAttributes");
    softwareIdentityBoundary(fl.name(), [&]() {
        properties.insert({"InstanceID", CimValue(getId(), cim::adap::STRING)});
    });
}

void SoftwareIdentityProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties) {
    env::FunctionLogger fl("SoftwareIdentityProvider::populateNonKeyAttributes");
    softwareIdentityBoundary(fl.name(), [&]() {
        properties.insert({"Name", CimValue(NAME, cim::adap::STRING)});
        properties.insert({"VersionString", CimValue(getVersion(), cim::adap::STRING)});
        properties.insert({"Manufacturer", CimValue(MANUFACTURER, cim::adap::STRING)});
        properties.insert({"AdvertiseTypes",
                           CimValue(std::vector<std::string>{SOFTWARE_ADVERTISE_TYPE}, cim::adap::UINT16)});
        properties.insert({"RegProfile_InstanceID", CimValue(REG_PROFILE_INSTANCE_ID, cim::adap::STRING)});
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

} // namespace interop
} // namespace smi13
} // namespace prov
} // namespace cim
