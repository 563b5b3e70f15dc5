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
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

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

namespace kit = cim::prov::kit;

const char* const QUORVANHBA_PROVIDER = "QuorvanHBAProvider";

bool hbaShowsPowerStates(const QuorvanHBAView& v) { return v.powerStates; }
bool hbaInCluster(const QuorvanHBAView& v) { return v.haNodes != 0 && v.haNodes != 1; }

// The name of a path without it is looked up as the empty text.
const kit::KeyCodec QUORVANHBA_KEY{"Name", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};

// clang-format off
const kit::PropertyRow<QuorvanHBAView> QUORVANHBA_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_QuorvanHBA")},
    {"Name",              cim::adap::STRING, [](const QuorvanHBAView& v) -> kit::Value { return v.sas; }},
};
// The Controller's attributes shown as they are stored.
const kit::AttributeRow<QuorvanHBAView> QUORVANHBA_ATTRIBUTES[] = {
    {"MetaData",                     cim::adap::UINT16, ctrlattr::DDF_SIZE},
    {"SupportVoskerState",           cim::adap::UINT32, ctrlattr::SUPPORT_VOSKER_STATE},
    {"OnlineFWUpdate",               cim::adap::UINT8,  ctrlattr::SUPPORT_RESET_NOW},
    {"SpinDownTime",                 cim::adap::UINT16, ctrlattr::SPIN_DOWN_TIME, hbaShowsPowerStates},
    {"DisableSpinDownHS",            cim::adap::UINT32, ctrlattr::DISABLE_SPIN_DOWN_HS, hbaShowsPowerStates},
    {"EnableSpinDownUG",             cim::adap::UINT32, ctrlattr::ENABLE_SPIN_DOWN_UG, hbaShowsPowerStates},
    {"SupportSuspendResumeBGops",    cim::adap::UINT32, ctrlattr::SUPPORT_SUSPEND_RESUME_BGOPS},
    {"supportPointInTimeProgress",   cim::adap::UINT32, ctrlattr::SUPPORT_POINT_IN_TIME_PROGRESS},
    {"EnableVoskerState",            cim::adap::UINT32, ctrlattr::ENABLE_VOSKER_STATE},
    {"UseGlobalSparesForEmergency",  cim::adap::UINT32, ctrlattr::USE_GLOBAL_SPARES_FOR_EMERGENCY},
    {"UseUnconfGoodForEmergency",    cim::adap::UINT32, ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY},
    {"UseEmergencySparesforSMARTer", cim::adap::UINT32, ctrlattr::USE_EMERGENCY_SPARES_FOR_SMART},
    {"enablePI",                     cim::adap::UINT32, ctrlattr::ENABLE_PI},
    {"preventPIImport",              cim::adap::UINT32, ctrlattr::PREVENT_PI_IMPORT},
    {"SupportKeelPath",              cim::adap::STRING, ctrlattr::SUPPORT_KEEL_PATH},
    {"SupportKeelPathWB",            cim::adap::UINT32, ctrlattr::SUPPORT_KEEL_PATH_WB},
    {"SupportPersonalityChange",     cim::adap::UINT32, ctrlattr::SUPPORT_PERSONALITY_CHANGE},
    {"PeerIsPresent",                cim::adap::UINT32, ctrlattr::PEER_IS_PRESENT},
    {"SupportCluster",               cim::adap::UINT32, ctrlattr::OPS_CLUSTER_SUPPORTED, hbaInCluster},
};
const std::vector<kit::PropertyRow<QuorvanHBAView>>& QUORVANHBA_PROPERTIES = env::lasting(kit::joined({
    {"ElementName",             cim::adap::STRING, [](const QuorvanHBAView& v) -> kit::Value { return v.elementName; }},
    {"TemperatureROC",          cim::adap::UINT8,  [](const QuorvanHBAView& v) -> kit::Value { return v.temperatureRoc; }},
    {"TemperatureCtrl",         cim::adap::UINT8,  [](const QuorvanHBAView& v) -> kit::Value { return v.temperatureCtrl; }},
    {"NameFormat",              cim::adap::STRING, kit::constant("Other")},
    {"Dedicated",               cim::adap::UINT16, kit::constantList({"2"})},
    {"DeviceType",              cim::adap::STRING, kit::constant("VexKit")},
    {"OtherIdentifyingInfo",    cim::adap::STRING, [](const QuorvanHBAView& v) { return kit::Value::list({v.controllerId}); }},
    {"IdentifyingDescriptions", cim::adap::STRING, [](const QuorvanHBAView& v) {
         return kit::Value::list({"ControllerID_" + v.controllerId}); }},
    {"OperationalStatus",       cim::adap::UINT16, [](const QuorvanHBAView& v) { return kit::Value::list(v.operationalStatus); }},
    {"PrimaryStatus",           cim::adap::UINT16, [](const QuorvanHBAView& v) -> kit::Value { return v.primaryStatus; }},
    {"HealthState",             cim::adap::UINT16, [](const QuorvanHBAView& v) -> kit::Value { return v.healthState; }},
    {"StatusDescriptions",      cim::adap::STRING, [](const QuorvanHBAView& v) { return kit::Value::list({v.description}); }},
    {"TopologyType",            cim::adap::STRING, [](const QuorvanHBAView& v) -> kit::Value {
         return v.haNodes == 0 ? "None" : v.haNodes == 1 ? "SingleServer" : "ServerStorageCluster"; }},
    {"DomainId",                cim::adap::STRING, [](const QuorvanHBAView& v) -> kit::Value {
         return hbaInCluster(v) ? kit::Value(v.texts.text(ctrlattr::CLUSTER_ID)) : kit::Value(); }},
    // The peer's presence again, for a controller of a cluster.
    {"ClusterActive",           cim::adap::UINT32, [](const QuorvanHBAView& v) -> kit::Value {
         return hbaInCluster(v) ? kit::Value(v.texts.text(ctrlattr::PEER_IS_PRESENT)) : kit::Value(); }},
    {"PatrolReadIterations",    cim::adap::UINT32, [](const QuorvanHBAView& v) -> kit::Value { return v.patrolReadIterations; }},
}, kit::propertyRows(kit::rows(QUORVANHBA_ATTRIBUTES), &QuorvanHBAView::texts)));
// clang-format on

const kit::ClassRows<QuorvanHBAView> QUORVANHBA_ROWS{QUORVANHBA_PROVIDER, "QuorvanHBA", QUORVANHBA_KEY,
                                           kit::rows(QUORVANHBA_KEYS), kit::rows(QUORVANHBA_PROPERTIES)};

} // namespace

QuorvanHBAProvider::QuorvanHBAProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, QUORVANHBA_ROWS, ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV),
      LifecycleHooks(*this, controllerListenRow(QUORVANHBA_PROVIDER, ControllerFamily::LINE)) {}

QuorvanHBAProvider::~QuorvanHBAProvider() = default;

QuorvanHBAView QuorvanHBAProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return controllerSasKeyOf<QuorvanHBAView>(object, "QuorvanHBAProvider::populateKeyAttributes", "Controller Object is NULL");
}

QuorvanHBAView QuorvanHBAProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "QuorvanHBAProvider::populateNonKeyAttributes";
    vxk::dtype::Controller* c = asController(object, step, "Controller Object is NULL");
    QuorvanHBAView view;
    view.powerStates = attrInt(c, ctrlattr::SUPPORT_POWER_STATE) != 0;
    view.haNodes = static_cast<int32_t>(attrInt(c, ctrlattr::MAX_HA_NODES));
    kit::readAttributes(*c, kit::rows(QUORVANHBA_ATTRIBUTES), view, view.texts);
    view.elementName = controllerElementName(c);
    view.temperatureRoc = attrInt(c, ctrlattr::HW_TEMP_SENSOR_ROC) == 1 ? attrText(c, ctrlattr::TEMPERATURE_ROC) : std::string();
    view.temperatureCtrl =
        attrInt(c, ctrlattr::HW_TEMP_SENSOR_CTRL) == 1 ? attrText(c, ctrlattr::TEMPERATURE_CTRL) : std::string();
    view.controllerId = attrText(c, ctrlattr::CONTROLLER_ID);

    std::string const rolled = rolledPartsStatus(c, true);
    view.operationalStatus = {rolled};
    if (attrInt(c, ctrlattr::CACHE_PINNED) != 0)
        view.operationalStatus.push_back("32768");
    view.primaryStatus = "1";
    view.description = "OK";
    view.healthState = "5";
    if (rolled == OPERATIONALSTATUS_ERROR) {
        view.primaryStatus = "3";
        view.description = "Error";
        view.healthState = "15";
    } else if (rolled == OPERATIONALSTATUS_DEGRADED) {
        view.primaryStatus = "2";
        view.description = "Degraded";
        view.healthState = "10";
    }
    if (attrInt(c, ctrlattr::SAFE_MODE_BOOT) != 0)
        view.healthState = "30";
    if (hbaInCluster(view)) {
        view.texts.read(*c, ctrlattr::CLUSTER_ID);
        env::Trace::traceDebugFormat("%s clusterId = %s", step, view.texts.text(ctrlattr::CLUSTER_ID).c_str());
    }
    view.root = controllerObjectOf(object, "QuorvanHBAProvider::deferNonKeyAttributes",
                                   "dynamic cast on icObj object is failed")
                    ->getOID();
    return view;
}

void QuorvanHBAProvider::readCard(QuorvanHBAView& view) {
    vxk::dtype::InternalController* card = controllerAgain(view.root);
    if (card == nullptr)
        return;
    _QV_PR_STATUS status{};
    if (card->getPatrolReadStatusInfo(status) == 0)
        view.patrolReadIterations = std::to_string(qvLe32(&status));
    else
        env::Trace::traceDebugFormat("%s getPatrolReadStatusInfo failed", "QuorvanHBAProvider::deferNonKeyAttributes");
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
                // (sic) kept as the system writes it
                env::Trace::traceDebugFormat("%s: Controler list is Null or Empty", fl.name());
                throw fail();
            }
            vxk::dtype::Controller* controller = asController(list->front(), fl.name(), "Controller Object is NULL");
            if (attrInt(controller, ctrlattr::SUPPORT_POWER_STATE) == 0) {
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
