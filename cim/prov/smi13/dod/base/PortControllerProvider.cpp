#include "cim/prov/smi13/dod/base/PortControllerProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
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

const std::string& PortControllerProvider::OTHER_CONTROLLER_TYPE = env::lastingText("OtherControllerType");
const std::string& PortControllerProvider::OTHER = env::lastingText("1");
const std::string& PortControllerProvider::CONTROLLER_TYPE = env::lastingText("ControllerType");
const std::string& PortControllerProvider::SAS_3G = env::lastingText("SAS 3G");
const std::string& PortControllerProvider::SAS_6G = env::lastingText("SAS 6G");
const std::string& PortControllerProvider::SAS_12G = env::lastingText("SAS 12G");
const std::string& PortControllerProvider::PREDICTIVE_FAILURE_POLL_RATE = env::lastingText("PredictiveFailurePollRate");
const std::string& PortControllerProvider::CACHE_FLUSH_INTERVAL = env::lastingText("CacheFlushInterval");
const std::string& PortControllerProvider::ENABLE_CLUSTER_SUPPORT = env::lastingText("EnableClusterSupport");
const std::string& PortControllerProvider::ENABLE_AUTO_REBUILD_SUPPORT = env::lastingText("EnableAutoRebuildSupport");
const std::string& PortControllerProvider::ENABLE_HOT_SPARE_RESTORE = env::lastingText("EnableHotSpareRestore");
const std::string& PortControllerProvider::ENABLE_CONTROLLER_ALARM = env::lastingText("EnableControllerAlarm");
const std::string& PortControllerProvider::ENABLE_BATTERY_WARNING = env::lastingText("EnableBatteryWarning");
const std::string& PortControllerProvider::RECONSTRUCTION_RATE = env::lastingText("ReconstructionRate");
const std::string& PortControllerProvider::COPY_BACK_ENABLE = env::lastingText("EnableCopyBack");
const std::string& PortControllerProvider::USE_FDE_ONLY = env::lastingText("UseFdeOnly");
const std::string& PortControllerProvider::ENCRYPTION_INITIALIZED = env::lastingText("EncryptionInitialized");
const std::string& PortControllerProvider::MAX_NO_CONTROLLED = env::lastingText("MaxNumberControlled");
const std::string& PortControllerProvider::PROTOCOL_SUPPORT = env::lastingText("ProtocolSupported");
const std::string& PortControllerProvider::PROTOCOL_DESC = env::lastingText("ProtocolDescription");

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

namespace kit = cim::prov::kit;

bool portRebuildRate(const PortControllerView& v) { return v.rebuildRate; }
bool portCcRate(const PortControllerView& v) { return v.ccRate; }
bool portBgiRate(const PortControllerView& v) { return v.bgiRate; }
bool portPatrolRate(const PortControllerView& v) { return v.patrolRate; }

// A path without "DeviceID" fails as reading a null value fails; the text is the SAS address.
const kit::KeyCodec PORT_CONTROLLER_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<PortControllerView> PORT_CONTROLLER_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const PortControllerView& v) -> kit::Value { return v.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const PortControllerView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_PortController")},
    {"DeviceID",                cim::adap::STRING, [](const PortControllerView& v) -> kit::Value { return v.sas; }},
};
// The Controller's attributes shown as they are stored.
const kit::AttributeRow<PortControllerView> PORT_CONTROLLER_ATTRIBUTES[] = {
    {"PCIDeviceID",                  cim::adap::UINT16, ctrlattr::PCI_DEV_ID},
    {"PCISubDeviceID",               cim::adap::UINT16, ctrlattr::PCI_SUB_DEV_ID},
    {"PCIVendorID",                  cim::adap::UINT16, ctrlattr::PCI_VENDOR_ID},
    {"PCISubVendorID",               cim::adap::UINT16, ctrlattr::PCI_SUB_VENDOR_ID},
    {"RebuildRate",                  cim::adap::UINT16, ctrlattr::REBUILD_RATE, portRebuildRate},
    {"CheckConsistencyRate",         cim::adap::UINT16, ctrlattr::CC_RATE, portCcRate},
    {"BackgroundInitializationRate", cim::adap::UINT16, ctrlattr::BGI_RATE, portBgiRate},
    {"ReconstructionRate",           cim::adap::UINT8,  ctrlattr::RECON_RATE},
    {"PatrolReadRate",               cim::adap::UINT16, ctrlattr::PATROL_READ_RATE, portPatrolRate},
    {"PredictiveFailurePollRate",    cim::adap::UINT16, ctrlattr::PRED_FAIL_POLL_INTERVAL},
    {"CacheFlushInterval",           cim::adap::UINT8,  ctrlattr::CACHE_FLUSH_INTERVAL},
    {"LoadBalanceSetting",           cim::adap::UINT8,  ctrlattr::LOAD_BALANCE_MODE},
};
// clang-format on

// The switches shown as booleans: the attribute is non-zero, or zero for an inverted one.
struct PortSwitch {
    const char* property;
    int attribute;
    bool inverted;
};
const PortSwitch PORT_SWITCHES[] = {
    {"EnableClusterSupport", ctrlattr::CLUSTER_ENABLE, false},
    {"EnableAutoRebuildSupport", ctrlattr::DISABLE_AUTO_REBUILD, true},
    {"EnableHotSpareRestore", ctrlattr::RESTORE_HOT_SPARE, false},
    {"EnableControllerAlarm", ctrlattr::ALARM_ENABLE, false},
    {"EnableBatteryWarning", ctrlattr::DISABLE_BATTERY_WARNING, true},
    {"EnableCopyBack", ctrlattr::COPYBACK_DISABLE, true},
    {"EnableAutoCopyBackOnError", ctrlattr::SMART_ER_ENABLED, false},
    {"RetainDriveFailureHistory", ctrlattr::MAINTAIN_FAIL_HISTORY, false},
    {"StopConsistencyCheckOnError", ctrlattr::ABORT_CC_ON_ERROR, false},
};

// The computed rows, the switches of PORT_SWITCHES, then the attribute rows.
std::vector<kit::PropertyRow<PortControllerView>> portControllerProperties() {
    using View = PortControllerView;
    auto text = [](std::string View::*member) { return [member](const View& v) -> kit::Value { return v.*member; }; };
    auto lineOnly = [](bool View::*member, bool asNumber) {
        return [member, asNumber](const View& v) -> kit::Value {
            if (!v.controllerLine)
                return kit::Value();
            return asNumber ? kit::Value(v.*member ? "1" : "0") : kit::boolean(v.*member);
        };
    };
    // clang-format off
    std::vector<kit::PropertyRow<View>> rows{
        {"ElementName",            cim::adap::STRING, text(&View::elementName)},
        {"CoercionSize",           cim::adap::UINT32, text(&View::coercion)},
        {"DeviceType",             cim::adap::STRING, kit::constant("VexKit")},
        {"OtherIdentifyingInfo",   cim::adap::STRING, [](const View& v) { return kit::Value::list({v.controllerId}); }},
        {"EnableSMARTSSDCopyback", cim::adap::UINT8,  lineOnly(&View::ssdCopyback, true)},
        {"EnableSSDPatrolRead",    cim::adap::UINT8,  lineOnly(&View::ssdPatrolRead, true)},
        {"HealthState",            cim::adap::UINT16, kit::constant("5")},
        {"ControllerType",         cim::adap::UINT16, kit::constant("1")},
        {"OtherControllerType",    cim::adap::STRING, text(&View::otherType)},
        {"OperationalStatus",      cim::adap::UINT16, [](const View& v) { return kit::Value::list({v.operationalStatus}); }},
        {"UseFdeOnly",             cim::adap::BOOLEAN, [](const View& v) -> kit::Value {
             return v.fdeOnlyShown ? kit::boolean(v.useFdeOnly) : kit::Value(); }},
        {"EncryptionInitialized",  cim::adap::BOOLEAN, lineOnly(&View::encryptionInitialized, false)},
        {"MaxNumberControlled",    cim::adap::UINT32, text(&View::maxControlled)},
        {"ProtocolSupported",      cim::adap::UINT16, text(&View::protocol)},
        {"ProtocolDescription",    cim::adap::STRING, text(&View::description)},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(PORT_SWITCHES); ++i)
        rows.push_back({PORT_SWITCHES[i].property, cim::adap::BOOLEAN,
                        [i](const View& v) -> kit::Value { return kit::boolean(v.switches[i]); }});
    return kit::joined(std::move(rows), kit::propertyRows(kit::rows(PORT_CONTROLLER_ATTRIBUTES), &View::texts));
}
const std::vector<kit::PropertyRow<PortControllerView>>& PORT_CONTROLLER_PROPERTIES = env::lasting(portControllerProperties());

const kit::ClassRows<PortControllerView> PORT_CONTROLLER_ROWS{"PortControllerProvider", "PortController",
                                                              PORT_CONTROLLER_KEY, kit::rows(PORT_CONTROLLER_KEYS),
                                                              kit::rows(PORT_CONTROLLER_PROPERTIES)};

} // namespace

PortControllerProvider::PortControllerProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, PORT_CONTROLLER_ROWS),
      LifecycleHooks(*this, controllerListenRow("PortControllerProvider", ControllerFamily::ANY)) {}

PortControllerProvider::~PortControllerProvider() = default;

// An external namespace's provider does not listen: the internal one sends the indications.
void PortControllerProvider::registerAsListener() {
    if (InstanceProvider::getDispatcher() != nullptr && InstanceProvider::getDispatcher()->isExternal())
        return;
    LifecycleHooks::registerAsListener();
}

PortControllerView PortControllerProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "PortControllerProvider::populateKeyAttributes";
    vxk::dtype::Controller* c = asController(object, step, "Controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, step, "Top Level System NULL");
    PortControllerView view;
    view.sas = attrText(c, ctrlattr::SAS_ADDRESS);
    view.systemClass = systemClassName(root->isQVController(), c->isITControllerType(), INITIATORTARGETCONTROLLER);
    return view;
}

PortControllerView PortControllerProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "PortControllerProvider::populateNonKeyAttributes";
    vxk::dtype::Controller* c = asController(object, step, "Controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, step, "topLevelSystem NULL");
    PortControllerView view;
    view.controllerLine = root->isQVController();
    auto flag = [&](int id) { return attrInt(c, id) != 0; };
    auto reads1 = [&](int id) { return attrText(c, id) == "1"; };

    struct Speed {
        int flag;
        const std::string* element;
        const char* protocol;
        const char* description;
    };
    const Speed speeds[] = {{ctrlattr::SAS_12G, &GEN2, "1", "SAS 12G (Gen2)"},
                            {ctrlattr::SAS_6G, &GEN2, "1", "SAS 6G (Gen2)"},
                            {ctrlattr::SAS_3G, &SASRAIDCONTROLLER, "1", "SAS 3G"},
                            {ctrlattr::SATA_3G, &SASSATARAIDCONTROLLER, "48", "SATA 3G"},
                            {ctrlattr::SATA_15G, &SATARAIDCONTROLLER, "48", "SATA 1.5G"}};
    view.protocol = "2";
    view.description = "UNKNOWN";
    for (auto const& speed : speeds) {
        if (reads1(speed.flag)) {
            view.elementName = *speed.element;
            view.protocol = speed.protocol;
            view.description = speed.description;
            break;
        }
    }
    view.rebuildRate = flag(ctrlattr::OPS_REBUILD_RATE) && attrInt(c, ctrlattr::LIBTYPE) != vxk::dtype::Controller::LIBTYPE_IR;
    view.ccRate = flag(ctrlattr::OPS_CC_RATE);
    view.bgiRate = flag(ctrlattr::OPS_BGI_RATE);
    view.patrolRate = flag(ctrlattr::OPS_PATROL_RATE);
    kit::readAttributes(*c, kit::rows(PORT_CONTROLLER_ATTRIBUTES), view, view.texts);

    long long const mode = attrInt(c, ctrlattr::COERCION_MODE);
    bool const family2 = (root->getControllerId() & 0xFF000000u) == 0x02000000u;
    if (mode == 0)
        view.coercion = family2 ? "1024" : "0";
    else if (mode == 1)
        view.coercion = "128";
    else if (mode == 2 && !family2)
        view.coercion = "1024";
    view.controllerId = attrText(c, ctrlattr::CONTROLLER_ID);
    if (view.controllerLine) {
        // One coding on read and write: "1" is enabled, that is the bit set.
        view.ssdCopyback = flag(ctrlattr::SSD_COPYBACK_ENABLED);
        view.ssdPatrolRead = flag(ctrlattr::SSD_PATROL_READ_ENABLED);
    }
    view.otherType = reads1(ctrlattr::SAS_3G) ? SAS_3G : (reads1(ctrlattr::SAS_6G) ? SAS_6G : SAS_12G);
    for (PortSwitch const& row : PORT_SWITCHES)
        view.switches.push_back(flag(row.attribute) != row.inverted);
    std::string const volumes = vxk::dtype::VirtualDisk::getVirtualDriveStatus(c);
    view.operationalStatus =
        volumes == OPERATIONALSTATUS_OK || volumes == OPERATIONALSTATUS_DEGRADED ? volumes : OPERATIONALSTATUS_ERROR;
    if (view.controllerLine && flag(ctrlattr::SUPPORT_SECURITY)) {
        view.fdeOnlyShown = true;
        view.useFdeOnly = flag(ctrlattr::USE_FDE_ONLY);
    }
    if (view.controllerLine)
        view.encryptionInitialized = flag(ctrlattr::LOCK_KEY_ASSIGNED);
    view.maxControlled = attrText(c, root->isITCtrlTLS() ? ctrlattr::MAX_PDS : ctrlattr::MAX_LDS);
    return view;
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
            supportSecurity = attrInt(controller, ctrlattr::SUPPORT_SECURITY) != 0;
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
