#include "cim/prov/smi13/dod/base/QuorvanHBAProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cardlib/records/Endian.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/Repository.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::base {

using cim::adap::CimValue;
using cim::adap::CimPropertyMap;

const char PROPERTY_QUORVANHBA[] = "QuorvanHBA";

namespace {

// One spin-down property's value when the instance carries a non-empty one.
bool givenNumber(const cim::adap::CimInstance& instance, const std::string& name, long long& value) {
    CimValue const property = instance.getProperty(name);
    if (property.isEmpty())
        return false;
    value = static_cast<int32_t>(env::System::stringToUnsignedInt(property.getValue()));
    return true;
}

} // namespace

QuorvanHBAProvider::QuorvanHBAProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher),
      LifecycleHooks(*this, controllerListenRow("QuorvanHBAProvider", ControllerFamily::LINE)) {}

QuorvanHBAProvider::~QuorvanHBAProvider() = default;

std::string QuorvanHBAProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + PROPERTY_QUORVANHBA;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> QuorvanHBAProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("QuorvanHBAProvider::getMappedObjectList");
    if (path == nullptr)
        return controllersWhere(cattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV);
    return controllersBySasAddress(keyTextOrEmpty(*path, NAME));
}

void QuorvanHBAProvider::populateKeyAttributes(CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAProvider::populateKeyAttributes");
    vxk::dtype::Controller* controller = asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(CREATIONCLASSNAME, single(getCreationClassName(), cim::adap::STRING));
    properties.emplace(NAME, single(attrText(controller, cattr::SAS_ADDRESS), cim::adap::STRING));
}

void QuorvanHBAProvider::populateNonKeyAttributes(CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    auto put = [&](const std::string& name, int id, cim::adap::CimValueType type) {
        properties.emplace(name, single(attrText(c, id), type));
    };
    properties.emplace(ELEMENTNAME, single(controllerElementName(c), cim::adap::STRING));
    properties.emplace(TEMPERATURE_ROC, single(attrInt(c, cattr::HW_TEMP_SENSOR_ROC) == 1
                                                   ? attrText(c, cattr::TEMPERATURE_ROC) : std::string(),
                                               cim::adap::UINT8));
    put("MetaData", cattr::DDF_SIZE, cim::adap::UINT16);
    put("SupportVoskerState", cattr::SUPPORT_VOSKER_STATE, cim::adap::UINT32);
    put("OnlineFWUpdate", cattr::SUPPORT_RESET_NOW, cim::adap::UINT8);
    if (attrInt(c, cattr::SUPPORT_POWER_STATE) != 0) {
        put(SPINDOWNTIME, cattr::SPIN_DOWN_TIME, cim::adap::UINT16);
        put(DISABLESPINDOWNHS, cattr::DISABLE_SPIN_DOWN_HS, cim::adap::UINT32);
        put(ENABLESPINDOWNUG, cattr::ENABLE_SPIN_DOWN_UG, cim::adap::UINT32);
    }
    put("SupportSuspendResumeBGops", cattr::SUPPORT_SUSPEND_RESUME_BGOPS, cim::adap::UINT32);
    put("supportPointInTimeProgress", cattr::SUPPORT_POINT_IN_TIME_PROGRESS, cim::adap::UINT32);
    put("EnableVoskerState", cattr::ENABLE_VOSKER_STATE, cim::adap::UINT32);
    put("UseGlobalSparesForEmergency", cattr::USE_GLOBAL_SPARES_FOR_EMERGENCY, cim::adap::UINT32);
    put("UseUnconfGoodForEmergency", cattr::USE_UNCONF_GOOD_FOR_EMERGENCY, cim::adap::UINT32);
    put("UseEmergencySparesforSMARTer", cattr::USE_EMERGENCY_SPARES_FOR_SMART, cim::adap::UINT32);
    properties.emplace(TEMPERATURE_CTRL, single(attrInt(c, cattr::HW_TEMP_SENSOR_CTRL) == 1
                                                    ? attrText(c, cattr::TEMPERATURE_CTRL) : std::string(),
                                                cim::adap::UINT8));
    properties.emplace(NAMEFORMAT, single("Other", cim::adap::STRING));
    put(ENABLEPI, cattr::ENABLE_PI, cim::adap::UINT32);
    put(PREVENTPIIMPORT, cattr::PREVENT_PI_IMPORT, cim::adap::UINT32);
    properties.emplace("Dedicated", array({"2"}, cim::adap::UINT16));
    put("SupportKeelPath", cattr::SUPPORT_KEEL_PATH, cim::adap::STRING);
    put("SupportKeelPathWB", cattr::SUPPORT_KEEL_PATH_WB, cim::adap::UINT32);
    properties.emplace(DEVICETYPE, single(VEXKIT, cim::adap::STRING));
    std::string const id = attrText(c, cattr::CONTROLLER_ID);
    properties.emplace(OTHER_IDENTIFYING_INFO, array({id}, cim::adap::STRING));
    properties.emplace(IDENTIFYINGDESCRIPTIONS, array({"ControllerID" + UNDERSCORE + id}, cim::adap::STRING));

    std::string const rolled = rollUp({vxk::dtype::BBU::getBbuStatus(c), vxk::dtype::PhysicalDrive::getPhysicalDriveStatus(c),
                                       vxk::dtype::VirtualDisk::getVirtualDriveStatus(c),
                                       vxk::dtype::Enclosure::getEnclosureFanStatus(c),
                                       vxk::dtype::Enclosure::getEnclosurePowerSupplyStatus(c),
                                       vxk::dtype::Enclosure::getEnclosureAlarmstatus(c),
                                       vxk::dtype::Enclosure::getEnclosureTempratureSensorStatus(c),
                                       vxk::dtype::Enclosure::getEnclosureESMStatus(c)});
    std::vector<std::string> operational{rolled};
    if (attrInt(c, cattr::CACHE_PINNED) != 0)
        operational.push_back("32768");
    properties.emplace(OPERATIONALSTATUS, array(operational, cim::adap::UINT16));
    std::string primary = "1", description = "OK", health = "5";
    if (rolled == OPERATIONALSTATUS_ERROR) {
        primary = "3";
        description = "Error";
        health = "15";
    } else if (rolled == OPERATIONALSTATUS_DEGRADED) {
        primary = "2";
        description = "Degraded";
        health = "10";
    }
    if (attrInt(c, cattr::SAFE_MODE_BOOT) != 0)
        health = "30";
    properties.emplace(PRIMARYSTATUS, single(primary, cim::adap::UINT16));
    put("SupportPersonalityChange", cattr::SUPPORT_PERSONALITY_CHANGE, cim::adap::UINT32);
    properties.emplace(HEALTHSTATE, single(health, cim::adap::UINT16));
    properties.emplace("StatusDescriptions", array({description}, cim::adap::STRING));

    put("PeerIsPresent", cattr::PEER_IS_PRESENT, cim::adap::UINT32);
    long long const nodes = static_cast<int32_t>(attrInt(c, cattr::MAX_HA_NODES));
    if (nodes == 0) {
        properties.emplace("TopologyType", single("None", cim::adap::STRING));
    } else if (nodes == 1) {
        properties.emplace("TopologyType", single("SingleServer", cim::adap::STRING));
    } else {
        properties.emplace("TopologyType", single("ServerStorageCluster", cim::adap::STRING));
        std::string const cluster = attrText(c, cattr::CLUSTER_ID);
        env::Trace::traceDebugFormat("%s clusterId = %s", fl.name(), cluster.c_str());
        properties.emplace("DomainId", single(cluster, cim::adap::STRING));
        put("ClusterActive", cattr::PEER_IS_PRESENT, cim::adap::UINT32);
        put("SupportCluster", cattr::OPS_CLUSTER_SUPPORTED, cim::adap::UINT32);
    }
}

cim::prov::InstanceProvider::DeferredProperties QuorvanHBAProvider::deferNonKeyAttributes(
    fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAProvider::deferNonKeyAttributes");
    vxk::dtype::InternalController* root = controllerObjectOf(object, fl.name(), "dynamic cast on icObj object is failed");
    return afterTheHold(root->getOID(), [](vxk::dtype::InternalController& card, cim::adap::CimPropertyMap& properties) {
        _QV_PR_STATUS status{};
        if (card.getPatrolReadStatusInfo(status) == 0)
            properties.emplace(NUMBER_OF_PATROLREAD_ITERATIONS,
                               single(std::to_string(qvLe32(&status)), cim::adap::UINT32));
        else
            env::Trace::traceDebugFormat("%s getPatrolReadStatusInfo failed", "QuorvanHBAProvider::deferNonKeyAttributes");
    });
}

std::unique_ptr<cim::adap::CimObjectPath> QuorvanHBAProvider::updateInstance(const cim::adap::CimObjectPath& path,
                                                                             const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("QuorvanHBAProvider::updateInstance");
    auto fail = [&]() { return updateFailed(fl.name()); };
    return guardedUpdate(fl.name(), [&]() -> std::unique_ptr<cim::adap::CimObjectPath> {
        vxk::dtype::InternalController* root = nullptr;
        vxk::dtype::InternalController::_CTRL_PROPERTIES record{};
        {
            // The look-up and the reads of the Controller object stay under the read lock; the
            // write below commits a transaction and must run without it.
            fwk::rep::RepositoryReadLock lock;
            ObjectList list = getMappedObjectList(&path);
            if (list->empty()) {
                env::Trace::traceDebugFormat("%s: Controler list is Null or Empty", fl.name());
                throw fail();
            }
            vxk::dtype::Controller* controller = asController(list->front(), fl.name(), "Controller Object is NULL");
            if (attrInt(controller, cattr::SUPPORT_POWER_STATE) == 0) {
                env::Trace::traceDebugFormat("%s: Drowzel is Not enabled", fl.name());
                throw fail();
            }
            root = controllerObjectOf(controller, fl.name(), "InternalController Object is NULL");
        }
        if (root->getControllerProperties(record) != 0)
            throw fail();
        long long value = 0;
        if (givenNumber(instance, ENABLESPINDOWNUG, value)) {
            if (value < 0 || value > 1) {
                env::Trace::traceDebugFormat("%s: Parameter enableSpinDownUG is wrong", fl.name());
                throw fail();
            }
            setBit(record.propFlags, 7, value == 1);
            env::Trace::traceDebugFormat("%s: Modified Value of Parameter enableSpinDownUG :%d", fl.name(), static_cast<int>(value));
        }
        if (givenNumber(instance, DISABLESPINDOWNHS, value)) {
            if (value < 0 || value > 1) {
                env::Trace::traceDebugFormat("%s: Parameter DisableSpinDownHS is wrong", fl.name());
                throw fail();
            }
            setBit(record.propFlags2, 4, value == 1);
            env::Trace::traceDebugFormat("%s: Modified Value of Parameter disableSpinDownHS :%d", fl.name(), static_cast<int>(value));
        }
        CimValue const time = instance.getProperty(SPINDOWNTIME);
        if (!time.isEmpty()) {
            unsigned const minutes = env::System::stringToUnsignedInt(time.getValue());
            if (minutes < 30 || minutes > 1440) {
                env::Trace::traceDebugFormat("%s: Minmum spindown value = 30 and Maximun spindown value = 1440 minutes", fl.name());
                throw fail();
            }
            record.spinDownTime = static_cast<uint16_t>(minutes);
            env::Trace::traceDebugFormat("%s: Modified Value of Parameter spinDownTime :%d", fl.name(), static_cast<int>(minutes));
        }
        if (root->setControllerProperties(record) != 0)
            throw fail();
        return std::make_unique<cim::adap::CimObjectPath>(path);
    });
}

} // namespace cim::prov::smi13::dod::base
