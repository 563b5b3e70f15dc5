#include "cim/prov/smi13/dod/base/PortControllerProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::base {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using Record = vxk::dtype::InternalController::_CTRL_PROPERTIES;

const std::string PortControllerProvider::OTHER_CONTROLLER_TYPE = "OtherControllerType";
const std::string PortControllerProvider::OTHER = "1";
const std::string PortControllerProvider::CONTROLLER_TYPE = "ControllerType";
const std::string PortControllerProvider::SAS_3G = "SAS 3G";
const std::string PortControllerProvider::SAS_6G = "SAS 6G";
const std::string PortControllerProvider::SAS_12G = "SAS 12G";
const std::string PortControllerProvider::PREDICTIVE_FAILURE_POLL_RATE = "PredictiveFailurePollRate";
const std::string PortControllerProvider::CACHE_FLUSH_INTERVAL = "CacheFlushInterval";
const std::string PortControllerProvider::ENABLE_CLUSTER_SUPPORT = "EnableClusterSupport";
const std::string PortControllerProvider::ENABLE_AUTO_REBUILD_SUPPORT = "EnableAutoRebuildSupport";
const std::string PortControllerProvider::ENABLE_HOT_SPARE_RESTORE = "EnableHotSpareRestore";
const std::string PortControllerProvider::ENABLE_CONTROLLER_ALARM = "EnableControllerAlarm";
const std::string PortControllerProvider::ENABLE_BATTERY_WARNING = "EnableBatteryWarning";
const std::string PortControllerProvider::RECONSTRUCTION_RATE = "ReconstructionRate";
const std::string PortControllerProvider::COPY_BACK_ENABLE = "EnableCopyBack";
const std::string PortControllerProvider::USE_FDE_ONLY = "UseFdeOnly";
const std::string PortControllerProvider::ENCRYPTION_INITIALIZED = "EncryptionInitialized";
const std::string PortControllerProvider::MAX_NO_CONTROLLED = "MaxNumberControlled";
const std::string PortControllerProvider::PROTOCOL_SUPPORT = "ProtocolSupported";
const std::string PortControllerProvider::PROTOCOL_DESC = "ProtocolDescription";

namespace {

// How one writable property reaches the settings record.
enum class Coding {
    NUMBER8,    // unsigned 8-bit field
    NUMBER16,   // unsigned 16-bit field (the predictive-failure poll rate)
    SWITCH,     // byte: 1 for "TRUE", 0 otherwise
    INVERTED,   // byte: 0 for "TRUE", 1 otherwise
    BIT,        // bit of byte 32: set for "TRUE"
    INVERTED_BIT,
    CODED_BIT   // bit of byte 32 from a number: 1 set (enabled), 0 clear; read the same way
};

struct WritableSetting {
    const char* property;
    Coding coding;
    uint8_t Record::*field;  // byte fields; null for the 16-bit one and the bits
    int bit;
    bool controllerLineOnly;
};

// The writable settings in the order they are applied.
const WritableSetting SETTINGS[] = {
    {"PredictiveFailurePollRate", Coding::NUMBER16, nullptr, 0, false},
    {"CacheFlushInterval", Coding::NUMBER8, &Record::cacheFlushInterval, 0, false},
    {"ReconstructionRate", Coding::NUMBER8, &Record::reconRate, 0, false},
    {"EnableClusterSupport", Coding::SWITCH, &Record::clusterEnable, 0, false},
    {"EnableAutoRebuildSupport", Coding::INVERTED, &Record::disableAutoRebuild, 0, false},
    {"EnableHotSpareRestore", Coding::SWITCH, &Record::restoreHotSpareOnInsertion, 0, false},
    {"EnableCopyBack", Coding::INVERTED_BIT, nullptr, 0, false},
    {"EnableControllerAlarm", Coding::SWITCH, &Record::alarmEnable, 0, false},
    {"EnableBatteryWarning", Coding::INVERTED, &Record::disableBatteryWarning, 0, false},
    {"CheckConsistencyRate", Coding::NUMBER8, &Record::ccRate, 0, false},
    {"BackgroundInitializationRate", Coding::NUMBER8, &Record::bgiRate, 0, false},
    {"PatrolReadRate", Coding::NUMBER8, &Record::patrolReadRate, 0, false},
    {"RebuildRate", Coding::NUMBER8, &Record::rebuildRate, 0, false},
    {"RetainDriveFailureHistory", Coding::SWITCH, &Record::maintainFailHistory, 0, false},
    {"StopConsistencyCheckOnError", Coding::SWITCH, &Record::abortCCOnError, 0, false},
    {"LoadBalanceSetting", Coding::NUMBER8, &Record::loadBalanceMode, 0, false},
    {"EnableAutoCopyBackOnError", Coding::BIT, nullptr, 1, true},
    {"EnableSMARTSSDCopyback", Coding::CODED_BIT, nullptr, 5, true},
    {"EnableSSDPatrolRead", Coding::CODED_BIT, nullptr, 6, true},
    {"UseFdeOnly", Coding::BIT, nullptr, 3, true},
};

// A property value that does not fit its field: refused as an invalid parameter, never cut.
cim::adap::CimException outOfField(const char* context, const char* property) {
    env::Trace::traceDebugFormat("%s: value of %s does not fit its field", context, property);
    return cim::adap::CimException(context, cim::adap::CIM_STATUS_INVALID_PARAMETER, "Invalid Parameter", __LINE__,
                                   __FILE__);
}

// The number a text gives, checked against [0, max].
unsigned numberInField(const std::string& text, long long max, const char* context, const char* property) {
    long long const value = env::System::stringToLongLong(text);
    if (value < 0 || value > max)
        throw outOfField(context, property);
    return static_cast<unsigned>(value);
}

} // namespace

PortControllerProvider::PortControllerProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher),
      LifecycleHooks(*this, controllerListenRow("PortControllerProvider", ControllerFamily::ANY)) {}

PortControllerProvider::~PortControllerProvider() = default;

// An external namespace's provider does not listen: the internal one sends the indications.
void PortControllerProvider::registerAsListener() {
    if (InstanceProvider::getDispatcher() != nullptr && InstanceProvider::getDispatcher()->isExternal())
        return;
    LifecycleHooks::registerAsListener();
}

std::string PortControllerProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "PortController";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> PortControllerProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("PortControllerProvider::getMappedObjectList");
    if (path == nullptr)
        return allControllers();
    return controllersBySasAddress(keyText(*path, DEVICEID));
}

void PortControllerProvider::populateKeyAttributes(CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "Top Level System NULL");
    std::string const sas = attrText(c, cattr::SAS_ADDRESS);
    properties.emplace(SYSTEMCREATIONCLASSNAME,
                       single(systemClassName(root->isQVController(), c->isITControllerType(), INITIATORTARGETCONTROLLER),
                              cim::adap::STRING));
    properties.emplace(SYSTEMNAME, single(sas, cim::adap::STRING));
    properties.emplace(CREATIONCLASSNAME, single(getCreationClassName(), cim::adap::STRING));
    properties.emplace(DEVICEID, single(sas, cim::adap::STRING));
}

void PortControllerProvider::populateNonKeyAttributes(CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "topLevelSystem NULL");
    bool const controllerLine = root->isQVController();
    auto put = [&](const std::string& name, int id, cim::adap::CimValueType type) {
        properties.emplace(name, single(attrText(c, id), type));
    };
    auto flag = [&](int id) { return attrInt(c, id) != 0; };
    auto reads1 = [&](int id) { return attrText(c, id) == "1"; };

    struct Speed {
        int flag;
        const std::string* element;
        const char* protocol;
        const char* description;
    };
    const Speed speeds[] = {{cattr::SAS_12G, &GEN2, "1", "SAS 12G (Gen2)"},
                            {cattr::SAS_6G, &GEN2, "1", "SAS 6G (Gen2)"},
                            {cattr::SAS_3G, &SASRAIDCONTROLLER, "1", "SAS 3G"},
                            {cattr::SATA_3G, &SASSATARAIDCONTROLLER, "48", "SATA 3G"},
                            {cattr::SATA_15G, &SATARAIDCONTROLLER, "48", "SATA 1.5G"}};
    std::string element, protocol = "2", description = "UNKNOWN";
    for (auto const& speed : speeds) {
        if (reads1(speed.flag)) {
            element = *speed.element;
            protocol = speed.protocol;
            description = speed.description;
            break;
        }
    }

    properties.emplace(ELEMENTNAME, single(element, cim::adap::STRING));
    put("PCIDeviceID", cattr::PCI_DEV_ID, cim::adap::UINT16);
    put("PCISubDeviceID", cattr::PCI_SUB_DEV_ID, cim::adap::UINT16);
    put("PCIVendorID", cattr::PCI_VENDOR_ID, cim::adap::UINT16);
    put("PCISubVendorID", cattr::PCI_SUB_VENDOR_ID, cim::adap::UINT16);
    if (flag(cattr::OPS_REBUILD_RATE) && attrInt(c, cattr::LIBTYPE) != vxk::dtype::Controller::LIBTYPE_IR)
        put(REBUILD_RATE, cattr::REBUILD_RATE, cim::adap::UINT16);
    if (flag(cattr::OPS_CC_RATE))
        put(CHECK_CONSISTENCY_RATE, cattr::CC_RATE, cim::adap::UINT16);
    if (flag(cattr::OPS_BGI_RATE))
        put(BGI_RATE, cattr::BGI_RATE, cim::adap::UINT16);
    put(RECONSTRUCTION_RATE, cattr::RECON_RATE, cim::adap::UINT8);
    if (flag(cattr::OPS_PATROL_RATE))
        put(PATROLREAD_RATE, cattr::PATROL_READ_RATE, cim::adap::UINT16);

    long long const mode = attrInt(c, cattr::COERCION_MODE);
    bool const family2 = (root->getControllerId() & 0xFF000000u) == 0x02000000u;
    std::string coercion;
    if (mode == 0)
        coercion = family2 ? "1024" : "0";
    else if (mode == 1)
        coercion = "128";
    else if (mode == 2 && !family2)
        coercion = "1024";
    properties.emplace(COERCION_SIZE, single(coercion, cim::adap::UINT32));
    properties.emplace(DEVICETYPE, single(VEXKIT, cim::adap::STRING));
    properties.emplace(OTHER_IDENTIFYING_INFO, array({attrText(c, cattr::CONTROLLER_ID)}, cim::adap::STRING));
    if (controllerLine) {
        // One coding on read and write: "1" is enabled, that is the bit set.
        properties.emplace("EnableSMARTSSDCopyback", single(flag(cattr::SSD_COPYBACK_ENABLED) ? ONE : ZERO, cim::adap::UINT8));
        properties.emplace("EnableSSDPatrolRead", single(flag(cattr::SSD_PATROL_READ_ENABLED) ? ONE : ZERO, cim::adap::UINT8));
    }
    properties.emplace(HEALTHSTATE, single(HEALTHSTATE_OK, cim::adap::UINT16));
    properties.emplace(CONTROLLER_TYPE, single(OTHER, cim::adap::UINT16));
    properties.emplace(OTHER_CONTROLLER_TYPE,
                       single(reads1(cattr::SAS_3G) ? SAS_3G : (reads1(cattr::SAS_6G) ? SAS_6G : SAS_12G), cim::adap::STRING));
    put(PREDICTIVE_FAILURE_POLL_RATE, cattr::PRED_FAIL_POLL_INTERVAL, cim::adap::UINT16);
    put(CACHE_FLUSH_INTERVAL, cattr::CACHE_FLUSH_INTERVAL, cim::adap::UINT8);
    properties.emplace(ENABLE_CLUSTER_SUPPORT, boolean(flag(cattr::CLUSTER_ENABLE)));
    properties.emplace(ENABLE_AUTO_REBUILD_SUPPORT, boolean(!flag(cattr::DISABLE_AUTO_REBUILD)));
    properties.emplace(ENABLE_HOT_SPARE_RESTORE, boolean(flag(cattr::RESTORE_HOT_SPARE)));
    properties.emplace(ENABLE_CONTROLLER_ALARM, boolean(flag(cattr::ALARM_ENABLE)));
    properties.emplace(ENABLE_BATTERY_WARNING, boolean(!flag(cattr::DISABLE_BATTERY_WARNING)));
    properties.emplace(COPY_BACK_ENABLE, boolean(!flag(cattr::COPYBACK_DISABLE)));
    properties.emplace("EnableAutoCopyBackOnError", boolean(flag(cattr::SMART_ER_ENABLED)));
    properties.emplace("RetainDriveFailureHistory", boolean(flag(cattr::MAINTAIN_FAIL_HISTORY)));
    properties.emplace("StopConsistencyCheckOnError", boolean(flag(cattr::ABORT_CC_ON_ERROR)));
    put("LoadBalanceSetting", cattr::LOAD_BALANCE_MODE, cim::adap::UINT8);
    std::string const volumes = vxk::dtype::VirtualDisk::getVirtualDriveStatus(c);
    properties.emplace(OPERATIONALSTATUS,
                       array({volumes == OPERATIONALSTATUS_OK || volumes == OPERATIONALSTATUS_DEGRADED
                                  ? volumes : OPERATIONALSTATUS_ERROR},
                             cim::adap::UINT16));
    if (controllerLine && flag(cattr::SUPPORT_SECURITY))
        properties.emplace(USE_FDE_ONLY, boolean(flag(cattr::USE_FDE_ONLY)));
    if (controllerLine)
        properties.emplace(ENCRYPTION_INITIALIZED, boolean(flag(cattr::LOCK_KEY_ASSIGNED)));
    put(MAX_NO_CONTROLLED, root->isITCtrlTLS() ? cattr::MAX_PDS : cattr::MAX_LDS, cim::adap::UINT32);
    properties.emplace(PROTOCOL_SUPPORT, single(protocol, cim::adap::UINT16));
    properties.emplace(PROTOCOL_DESC, single(description, cim::adap::STRING));
}

std::unique_ptr<cim::adap::CimObjectPath> PortControllerProvider::updateInstance(const cim::adap::CimObjectPath& path,
                                                                                 const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("PortControllerProvider::updateInstance");
    auto fail = [&]() { return updateFailed(fl.name()); };
    return guardedUpdate(fl.name(), [&]() -> std::unique_ptr<cim::adap::CimObjectPath> {
        vxk::dtype::InternalController* root = nullptr;
        bool supportSecurity = false;
        {
            // Look-up and reads under the read lock; the write commits and runs without it.
            fwk::rep::RepositoryReadLock lock;
            ObjectList list = getMappedObjectList(&path);
            if (list->empty()) {
                env::Trace::traceDebugFormat("%s - PortControllerProvider instance not found", fl.name());
                return nullptr;
            }
            vxk::dtype::Controller* controller = asController(list->front(), fl.name(), "dynamic_cast on controller failed");
            root = controllerObjectOf(controller, fl.name(), "topLevelSystem is NULL");
            supportSecurity = attrInt(controller, cattr::SUPPORT_SECURITY) != 0;
        }
        Record record{};
        if (root->getControllerProperties(record) != 0)
            throw fail();
        bool const controllerLine = root->isQVController();
        for (auto const& setting : SETTINGS) {
            if (setting.controllerLineOnly && !controllerLine)
                continue;
            CimValue const value = instance.getProperty(setting.property);
            if (value.isEmpty())
                continue;
            std::string const text = value.getValue();
            bool const on = text == cim::adap::BOOLEAN_TRUE;
            switch (setting.coding) {
            case Coding::NUMBER8:
                record.*setting.field = static_cast<uint8_t>(numberInField(text, 0xFF, fl.name(), setting.property));
                break;
            case Coding::NUMBER16:
                record.predFailPollInterval = static_cast<uint16_t>(numberInField(text, 0xFFFF, fl.name(), setting.property));
                break;
            case Coding::SWITCH:
                record.*setting.field = on ? 1 : 0;
                break;
            case Coding::INVERTED:
                record.*setting.field = on ? 0 : 1;
                break;
            case Coding::BIT:
                if (setting.bit == 3 && !supportSecurity) {
                    env::Trace::traceDebugFormat("%s: UseFdeOnly needs security support", fl.name());
                    throw fail();
                }
                setBit(record.propFlags, setting.bit, on);
                break;
            case Coding::INVERTED_BIT:
                setBit(record.propFlags, setting.bit, !on);
                break;
            case Coding::CODED_BIT:
                setBit(record.propFlags, setting.bit, numberInField(text, 1, fl.name(), setting.property) == 1);
                break;
            }
        }
        if (root->setControllerProperties(record) != 0)
            throw fail();
        return std::make_unique<cim::adap::CimObjectPath>(path);
    });
}

int PortControllerProvider::stateChanged(fwk::dtype::RepositoryObject* previous, CimPropertyMap&) {
    env::FunctionLogger fl("PortControllerProvider::stateChanged");
    QVK_VERIFY(previous != nullptr, fl.name(), "dynamic cast on oldController object is failed");
    fwk::dtype::RepositoryObject* current = fwk::rep::RepositoryQueryIntf::getInstance(previous->getOID(), true);
    vxk::dtype::Controller* now = asController(current, fl.name(), "dynamic cast on newController object is failed");
    asController(previous, fl.name(), "dynamic cast on oldController object is failed");
    int const offline = static_cast<int>(attrInt(now, 47));
    return isBadEvent(offline) ? 1 : 0;
}

} // namespace cim::prov::smi13::dod::base
