#include "cim/prov/smi13/dod/blockservices/ParentStoragePoolCapabilitiesProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <typeinfo>
#include <vector>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Controller;

namespace {

const char* const UNASSIGNED_CAPABILITIES_SUFFIX = "_Unassigned Storage Capabilities";

// Controller attributes read here.
namespace pcapattr = vxk::dtype::ctrlattr;

// Fixed properties of every instance, in the order they are inserted after SystemName.
struct ParentFixedProperty {
    const char* name;
    const char* value;
    cim::adap::CimValueType type;
};
const ParentFixedProperty PARENT_FIXED[] = {
    {"NoSinglePointOfFailure", "TRUE", cim::adap::BOOLEAN}, {"NoSinglePointOfFailureDefault", "TRUE", cim::adap::BOOLEAN},
    {"DataRedundancyMax", "2", cim::adap::UINT16},          {"DataRedundancyMin", "0", cim::adap::UINT16},
    {"DataRedundancyDefault", "1", cim::adap::UINT16},      {"PackageRedundancyMax", "2", cim::adap::UINT16},
    {"PackageRedundancyMin", "0", cim::adap::UINT16},       {"PackageRedundancyDefault", "1", cim::adap::UINT16},
    {"ExtentStripeLengthDefault", "5", cim::adap::UINT16},  {"ParityLayoutDefault", "3", cim::adap::UINT16},
    {"UserDataStripeDepthDefault", "65536", cim::adap::UINT64},
};

// A setting's value per SettingType: the capabilities property it is read from (null: `fixed`
// for both types), for the default type and for the goal type (null: the fixed goal value).
struct ParentSettingRow {
    int attribute;
    const char* defaultFrom;
    const char* goalFrom;
    const char* goalFixed;
};
const ParentSettingRow PARENT_SETTING_ROWS[] = {
    {9, "DataRedundancyDefault", "DataRedundancyDefault", nullptr},
    {10, "DataRedundancyDefault", "DataRedundancyMax", nullptr},
    {11, "DataRedundancyDefault", "DataRedundancyMin", nullptr},
    {12, "PackageRedundancyDefault", "PackageRedundancyDefault", nullptr},
    {13, "PackageRedundancyDefault", "PackageRedundancyMax", nullptr},
    {14, "PackageRedundancyDefault", "PackageRedundancyMin", nullptr},
    {8, "NoSinglePointOfFailureDefault", "NoSinglePointOfFailure", nullptr},
    {19, "ExtentStripeLengthDefault", "ExtentStripeLengthDefault", nullptr},
    {20, "ExtentStripeLengthDefault", nullptr, "32"},
    {21, "ExtentStripeLengthDefault", nullptr, "1"},
    {22, "ParityLayoutDefault", "ParityLayoutDefault", nullptr},
    {23, "UserDataStripeDepthDefault", "UserDataStripeDepthDefault", nullptr},
    {25, "UserDataStripeDepthDefault", nullptr, "1048576"},
    {24, "UserDataStripeDepthDefault", nullptr, "4096"},
};

CimValue parentResult(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

Controller* parentController(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* controller = dynamic_cast<Controller*>(object);
    QVK_VERIFY(controller != nullptr, context, "Controller Object is NULL");
    return controller;
}

std::string parentPropertyText(const cim::adap::CimInstance& instance, const char* name) {
    CimValue const value = instance.getProperty(name);
    return value.isNul() ? std::string() : value.getValue();
}

std::string parentDepthOf(long long code) {
    double const bytes = std::pow(2.0, static_cast<double>(code)) * 512.0;
    return std::to_string(static_cast<std::uint64_t>(bytes));
}

} // namespace

ParentStoragePoolCapabilitiesProvider::ParentStoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

ParentStoragePoolCapabilitiesProvider::~ParentStoragePoolCapabilitiesProvider() = default;

std::string ParentStoragePoolCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "ParentStoragePoolCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> ParentStoragePoolCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    if (path == nullptr)
        return dl::objectsWithInt(nullptr, 0, Controller::KEY_LIBTYPE, typeid(Controller));
    std::string id = path->getKey(INSTANCEID).getValue();
    std::string::size_type const at = id.find(UNASSIGNED_CAPABILITIES_SUFFIX);
    if (at == std::string::npos) {
        env::Trace::traceInfo("Parsing of Object Path failed", "", env::INTERNAL);
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    }
    id.erase(at, std::string(UNASSIGNED_CAPABILITIES_SUFFIX).size());
    return dl::objectsWithText(nullptr, id, Controller::KEY_SAS_ADDRESS, typeid(Controller));
}

void ParentStoragePoolCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                  fwk::dtype::RepositoryObject* object) {
    Controller* controller = parentController(object, "ParentStoragePoolCapabilitiesProvider::populateKeyAttributes");
    properties.emplace(INSTANCEID,
                       CimValue(controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS) + UNASSIGNED_CAPABILITIES_SUFFIX,
                                cim::adap::STRING));
}

void ParentStoragePoolCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                     fwk::dtype::RepositoryObject* object) {
    Controller* controller = parentController(object, "ParentStoragePoolCapabilitiesProvider::populateNonKeyAttributes");
    std::string const sas = controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
    properties.emplace(STORAGEPOOLINSTANCEID, CimValue(sas + UNDERSCORE + "Unassigned Storage Pool", cim::adap::STRING));
    properties.emplace(ELEMENTNAME, CimValue("Unassigned Storage Capabilities", cim::adap::STRING));
    properties.emplace(SYSTEMNAME, CimValue(sas, cim::adap::STRING));
    for (ParentFixedProperty const& fixed : PARENT_FIXED)
        properties.emplace(fixed.name, CimValue(fixed.value, fixed.type));
    auto policy = [&](int key) {
        return dl::uint16Array(std::to_string(static_cast<std::int32_t>(controller->getValueAttributeInt(key))));
    };
    properties.emplace("SupportedReadCacheSettings", policy(pcapattr::READ_POLICY));
    properties.emplace("SupportedWriteCacheSettings", policy(pcapattr::WRITE_POLICY));
    properties.emplace("SupportedCacheUsageSettings", policy(pcapattr::ACCESS_POLICY));
    properties.emplace(ENCRYPTION,
                       CimValue(controller->getValueAttributeInt(pcapattr::SUPPORT_SECURITY) != 0 ? READY : NONE,
                                cim::adap::UINT16));
    properties.emplace(PITYPE, CimValue("0", cim::adap::UINT32));
}

int ParentStoragePoolCapabilitiesProvider::getDriveCount(fwk::dtype::TopLevelSystem* system) const {
    env::FunctionLogger fl("ParentStoragePoolCapabilitiesProvider::getDriveCount");
    fwk::rep::RepositoryObjectList* found =
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::PhysicalDrive));
    if (found == nullptr) {
        env::Trace::traceInfo("No PDs found", "", env::INTERNAL);
        return METHOD_EXEC_FAILURE;
    }
    dl::ObjectList drives = dl::ownedList(found);
    int count = 0;
    for (fwk::dtype::RepositoryObject* object : *drives) {
        fwk::dtype::RepositoryObject* drive = dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(dl::pdattr::FW_STATE) == 0)
            ++count;
    }
    return count;
}

CimValue ParentStoragePoolCapabilitiesProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                              const std::string& methodName,
                                                              const cim::adap::CimPropertyMap& in,
                                                              cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("ParentStoragePoolCapabilitiesProvider::executeMethod");
    std::string const name = cim::adap::toLowerAscii(methodName);
    try {
        ControllerFacts facts;
        {
            // Copied at once: the event thread may delete the object once the lock is released.
            fwk::rep::RepositoryReadLock read;
            std::unique_ptr<fwk::rep::RepositoryObjectList> found = getMappedObjectList(&path);
            if (found == nullptr || found->empty()) {
                env::Trace::traceErrorFormat("%s - Method: %s, controller not found", fl.name(), methodName.c_str());
                return parentResult(RETURN_FAILED);
            }
            Controller* controller = parentController(found->front(), fl.name());
            facts.sas = controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
            facts.maxArms = controller->getValueAttributeInt(pcapattr::MAX_ARMS);
            facts.maxSpans = controller->getValueAttributeInt(pcapattr::MAX_SPANS);
            facts.stripeMin = controller->getValueAttributeInt(pcapattr::STRIPE_MIN);
            facts.stripeMax = controller->getValueAttributeInt(pcapattr::STRIPE_MAX);
            facts.system = controller->getTopLevelSystem();
            if (facts.system != nullptr) {
                fwk::dtype::OID const oid = facts.system->getOID();
                std::string text(reinterpret_cast<const char*>(oid.getData()), static_cast<std::size_t>(oid.getDataLen()));
                facts.systemOid = text.c_str();
            }
        }
        if (name == "createsetting")
            return createSetting(path, facts, in, out);
        if (name == "getsupportedstripelengthrange") {
            out.emplace("MinimumStripeLength", CimValue(MINIMUMSTRIPELENGTH, cim::adap::UINT16));
            out.emplace("MaximumStripeLength", CimValue(std::to_string(facts.maxArms * facts.maxSpans), cim::adap::UINT16));
            out.emplace("StripeLengthDivisor", CimValue(STRIPE_LENGTH_DIVISOR, cim::adap::UINT32));
            return parentResult(RETURN_SUCCESS);
        }
        if (name == "getsupportedstripedepths")
            return getSupportedStripeDepths(facts, in, out);
        if (name == "getsupportedstripedepthrange")
            return getSupportedStripeDepthRange(facts, in, out);
        env::Trace::traceErrorFormat("%s - Unsupported method - %s", fl.name(), methodName.c_str());
        return parentResult(name == "getsupportedstripelengths" ? GETSUPPORTEDSTRIPELENGTHRANGE : RETURN_NOT_SUPPORTED);
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s - Caught QelaException, Code = %d, Message = %s", fl.name(), e.getErrorCode(),
                                     e.getErrorString().c_str());
        return parentResult(RETURN_FAILED);
    } catch (const std::exception& e) {
        env::Trace::traceErrorFormat("%s - Caught exception: %s", fl.name(), e.what());
        return parentResult(RETURN_FAILED);
    }
}

CimValue ParentStoragePoolCapabilitiesProvider::createSetting(const cim::adap::CimObjectPath& path,
                                                              const ControllerFacts& controller,
                                                              const cim::adap::CimPropertyMap& in,
                                                              cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("ParentStoragePoolCapabilitiesProvider::createSetting");
    // The number of the last setting this provider named, seeded from the stored settings; names
    // in use are skipped.
    static std::uint32_t settingId = 0;
    std::string settingType;
    if (!GeneratedStorageSettingProvider::readSettingType(in, settingType))
        return parentResult(RETURN_INVALID_PARAMETER);
    auto* internal = dynamic_cast<vxk::dtype::InternalController*>(controller.system);
    QVK_VERIFY(internal != nullptr, fl.name(), "dynamic cast on icObj object is failed");
    int driveCount = 0;
    {
        fwk::rep::RepositoryReadLock read;
        driveCount = getDriveCount(internal);
    }
    int const maxRaidLevel = internal->getMaxPossibleRaidLevel(driveCount);
    // No level fits, or the controller could not be asked: a setting naming that "level" would be
    // read back as a level by every goal that uses it.
    if (maxRaidLevel < 0) {
        env::Trace::traceErrorFormat("%s: no RAID level for %d drives (%d)", fl.name(), driveCount, maxRaidLevel);
        return parentResult(RETURN_FAILED);
    }
    {
        env::Lock lock(&GeneratedStorageSettingProvider::creationMutex());
        if (settingId == 0)
            settingId = static_cast<std::uint32_t>(
                dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::GeneratedStorageSetting)))
                    ->size());
    }
    Provider* self = getDispatcher()->getProvider(cim::adap::CimObjectPath("parentstoragepoolcapabilities"));
    if (self == nullptr) {
        env::Trace::traceInfoFormat("%s: Provider not found", fl.name());
        throw env::QelaException(fl.name(), 4, "Provider not found", __LINE__, __FILE__);
    }
    std::unique_ptr<cim::adap::CimInstance> capabilities = self->getInstance(path);
    if (capabilities == nullptr)
        return parentResult(RETURN_FAILED);
    bool const goal = settingType == SETTINGTYPE_GOAL;
    std::map<int, std::string> values;
    for (ParentSettingRow const& row : PARENT_SETTING_ROWS) {
        const char* from = goal ? row.goalFrom : row.defaultFrom;
        values[row.attribute] = from != nullptr ? parentPropertyText(*capabilities, from) : row.goalFixed;
    }
    std::string const encryption = parentPropertyText(*capabilities, "Encryption");
    std::string const piType = parentPropertyText(*capabilities, "PIType");
    capabilities.reset();

    bool const controllerLine = internal->isQVController();
    cim::adap::CimObjectPath const created = GeneratedStorageSettingProvider::storeMadeSetting(
        settingId, controller.sas + UNDERSCORE + ELEMENT_NAME_STRING_PARENT + UNDERSCORE, controller.system,
        settingType, getDispatcher()->getNameSpace(),
        [&](fwk::dtype::RepositoryObject& setting, const GeneratedStorageSettingProvider::SettingText& text) {
            text(1, controller.sas);
            setting.addAttribute(2, new fwk::dtype::IntegralValue(driveCount));
            setting.addAttribute(3, new fwk::dtype::IntegralValue(maxRaidLevel));
            setting.addAttribute(4, new fwk::dtype::IntegralValue(0));
            text(6, controller.systemOid);
            for (auto const& value : values)
                text(value.first, value.second);
            if (controllerLine) {
                text(29, encryption);
                text(30, piType);
            }
        });
    out.emplace(NEWSETTING, CimValue(created.toStr(false), cim::adap::REF));
    return parentResult(RETURN_SUCCESS);
}

CimValue ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange(const ControllerFacts& controller,
                                                                             const cim::adap::CimPropertyMap& in,
                                                                             cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepthRange");
    if (!in.empty()) {
        env::Trace::traceErrorFormat("%s - input parameters are not supported", fl.name());
        return parentResult(RETURN_INVALID_PARAMETER);
    }
    out.emplace("MinimumStripeDepth", CimValue(parentDepthOf(controller.stripeMin), cim::adap::UINT64));
    out.emplace("MaximumStripeDepth", CimValue(parentDepthOf(controller.stripeMax), cim::adap::UINT64));
    out.emplace("StripeDepthDivisor", CimValue(STRIPE_DEPTH_DIVISOR, cim::adap::UINT32));
    return parentResult(RETURN_SUCCESS);
}

CimValue ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths(const ControllerFacts& controller,
                                                                         const cim::adap::CimPropertyMap& in,
                                                                         cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("ParentStoragePoolCapabilitiesProvider::getSupportedStripeDepths");
    if (!in.empty()) {
        env::Trace::traceErrorFormat("%s - input parameters are not supported", fl.name());
        return parentResult(RETURN_INVALID_PARAMETER);
    }
    std::vector<std::string> depths;
    for (long long code = controller.stripeMin; code <= controller.stripeMax; ++code) {
        depths.push_back(parentDepthOf(code));
        env::Trace::traceDebugFormat("%s - stripeDepth: %s", fl.name(), depths.back().c_str());
    }
    out.emplace("StripeDepths", CimValue(depths, cim::adap::UINT64));
    return parentResult(RETURN_SUCCESS);
}

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
