#include "cim/prov/smi13/dod/diagnostics/SelfCheckSettingsProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticsConstants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/Lock.h"
#include "env/LockRank.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/SelfCheckSettings.h"

#include <memory>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::diagnostics {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimValue;
using vxk::dtype::SelfCheckSettings;

namespace {

constexpr const char* SETTINGS_PROVIDER = "SelfCheckSettingsProvider";
// The only LoopControl a client may give (a count of loops), and the value of a creation without one.
constexpr const char* SETTINGS_LOOPCONTROL_DEFAULT = "4";
// The stems of the start-up defaults, followed by the controller id.
constexpr const char* SETTINGS_DEFAULT_STEMS[] = {"Quorvan:SelfCheckTest", "IntegratedRAID:SelfCheckTest"};

const kit::KeyCodec SETTINGS_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<SelfCheckSettingsView> SETTINGS_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const SelfCheckSettingsView& s) -> kit::Value { return s.instanceId; }},
};
const kit::PropertyRow<SelfCheckSettingsView> SETTINGS_PROPERTIES[] = {
    {"ElementName",          cim::adap::STRING, [](const SelfCheckSettingsView& s) -> kit::Value { return s.elementName; }},
    {"LoopControl",          cim::adap::UINT16, [](const SelfCheckSettingsView& s) -> kit::Value { return kit::Value::list({s.loopControl}); }},
    {"LoopControlParameter", cim::adap::STRING, [](const SelfCheckSettingsView& s) -> kit::Value { return kit::Value::list({s.loopControlParameter}); }},
    {"Name",                 cim::adap::STRING, kit::constant("Quorvan:SelfCheckTest")},
};
// clang-format on

// What a creation reads, as the net under its rules, in its order and as the class types them.
// clang-format off
const kit::ParameterRow SETTINGS_WRITTEN[] = {
    {"InstanceID",           cim::adap::STRING, kit::Shape::ONE,   kit::Presence::OPTIONAL},
    {"ElementName",          cim::adap::STRING, kit::Shape::ONE,   kit::Presence::OPTIONAL},
    {"LoopControl",          cim::adap::UINT16, kit::Shape::ARRAY, kit::Presence::OPTIONAL},
    {"LoopControlParameter", cim::adap::STRING, kit::Shape::ARRAY, kit::Presence::OPTIONAL},
};
// clang-format on

const kit::ClassRows<SelfCheckSettingsView> SETTINGS_ROWS{SETTINGS_PROVIDER, "SelfCheckSettings", SETTINGS_KEY,
                                                          kit::rows(SETTINGS_KEYS), kit::rows(SETTINGS_PROPERTIES)};

env::Mutex& settingsCreationMutex() {
    static env::Mutex& mutex = env::lastingObject<env::Mutex>(env::LockRank::SELF_CHECK_SETTINGS_CREATION);
    return mutex;
}

kit::ObjectList settingsWithId(const std::string& instanceId) {
    fwk::dtype::StringValue const wanted(instanceId.c_str());
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, SelfCheckSettings::KEY_INSTANCE_ID,
                                                                                typeid(SelfCheckSettings)));
}

// The SAS address that begins the identifier of an indication about a settings object.
std::string settingsIdText(fwk::dtype::RepositoryObject* object, const char* step) {
    QVK_VERIFY(dynamic_cast<SelfCheckSettings*>(object) != nullptr, step, "self Object is NULL");
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, step, "icObj Object is NULL");
    std::string const sas = blockservices::controllerSasAddress(controller);
    env::Trace::traceDebugFormat("%s - SAS Address: %s", step, sas.c_str());
    return sas;
}

kit::ListenRow settingsListenRow() {
    return kit::ListenRow{SETTINGS_PROVIDER, &typeid(SelfCheckSettings),
                          "SelfCheckSettingsProvider for self check settings configuration events", &settingsIdText, {},
                          nullptr};
}

// True when `instanceId` names start-up default settings: "Quorvan:SelfCheckTest" itself, or a
// default stem followed by the id of a controller the repository holds.
bool isDefaultSettings(const std::string& instanceId) {
    if (instanceId == SELFCHECKTESTNAME)
        return true;
    kit::ObjectList const controllers = base::allControllers();
    for (fwk::dtype::RepositoryObject* controller : *controllers) {
        std::string const id = base::attrText(controller, base::ctrlattr::CONTROLLER_ID);
        for (const char* stem : SETTINGS_DEFAULT_STEMS)
            if (instanceId == stem + id)
                return true;
    }
    return false;
}

// The first element of an array property; `absent` when the property is NUL. An empty array
// names no value: refused with code 4.
std::string firstElement(const cim::adap::CimInstance& instance, const char* name, const std::string& absent,
                         const char* step) {
    CimValue const value = instance.getProperty(name);
    if (value.isNul())
        return absent;
    std::vector<std::string> const elements = value.getValueCollection();
    if (elements.empty()) {
        env::Trace::traceErrorFormat("%s: %s is empty, no new instance is created.", step, name);
        throw CimException(step, 4, std::string(name) + " is empty", __LINE__, __FILE__);
    }
    return elements.front();
}

// Refuses `instanceId` when settings of that InstanceID exist, or an object of any class holds its
// OID (the InstanceID's bytes). Takes and releases its own read hold.
void refuseUnlessUnique(const std::string& instanceId, const fwk::dtype::OID& oid, const char* step) {
    fwk::rep::RepositoryReadLock hold;
    if (settingsWithId(instanceId)->empty() && fwk::rep::RepositoryQueryIntf::getInstance(oid, false) == nullptr)
        return;
    env::Trace::traceErrorFormat("%s InstanceID not unique, no new instance/object is created", step);
    throw CimException(step, 4, "Object of same InstanceID already exists", __LINE__, __FILE__);
}

// Runs a write operation: a CIM or repository failure is traced and raised again as a
// CimException keeping its code and texts; anything else becomes code 1.
template <typename Body>
auto settingsWrite(const char* step, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const CimException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", step, e.toStr().c_str());
        throw;
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", step, e.toStr().c_str());
        throw CimException(e.getErrorCode(), e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", step);
        throw CimException(step, 1, "Unexpected system exception", __LINE__, __FILE__);
    }
}

// The settings clients made, unlike the start-up defaults, may go to keep the bound.
bool isClientSettings(fwk::dtype::RepositoryObject& settings) {
    return !isDefaultSettings(settings.getValueAttributeStr(SelfCheckSettings::KEY_INSTANCE_ID));
}

} // namespace

fwk::rep::KeepRule const SelfCheckSettingsProvider::KEEP_RULE{
    "self-check settings clients made", MAX_CLIENT_SETTINGS, &fwk::rep::keptClassOf<SelfCheckSettings>,
    &fwk::rep::keptObjectsOf<SelfCheckSettings>, &isClientSettings, nullptr, nullptr};

SelfCheckSettingsProvider::SelfCheckSettingsProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, SETTINGS_ROWS), LifecycleHooks(*this, settingsListenRow()) {
    fwk::rep::registerKeepRule(KEEP_RULE);
}

SelfCheckSettingsProvider::~SelfCheckSettingsProvider() = default;

kit::ObjectList SelfCheckSettingsProvider::all() {
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(SelfCheckSettings)));
}

kit::ObjectList SelfCheckSettingsProvider::byKey(const kit::ParsedKey& key) { return settingsWithId(key.head); }

SelfCheckSettingsView SelfCheckSettingsProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(dynamic_cast<SelfCheckSettings*>(object) != nullptr, "SelfCheckSettingsProvider::snapshot",
               "Settings Object is NULL");
    SelfCheckSettingsView view{base::attrText(object, SelfCheckSettings::KEY_INSTANCE_ID),
                               base::attrText(object, SelfCheckSettings::KEY_ELEMENT_NAME),
                               base::attrText(object, SelfCheckSettings::KEY_LOOP_CONTROL),
                               base::attrText(object, SelfCheckSettings::KEY_LOOP_CONTROL_PARAMETER)};
    env::Trace::traceDebugFormat("SelfCheckSettingsProvider::populateNonKeyAttributes: LoopControlParameter = %s",
                                 view.loopControlParameter.c_str());
    return view;
}

std::unique_ptr<cim::adap::CimObjectPath> SelfCheckSettingsProvider::createInstance(const cim::adap::CimObjectPath& path,
                                                                                    const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("SelfCheckSettingsProvider::createInstance");
    return settingsWrite(fl.name(), [&]() {
        CimValue const id = instance.getProperty(PROPERTY_INSTANCEID);
        if (id.isNul()) {
            env::Trace::traceErrorFormat("%s: INSTANCEID (required) is NUL, no new instance is created.", fl.name());
            throw CimException(fl.name(), 4, "INSTANCEID (required) is NUL", __LINE__, __FILE__);
        }
        SelfCheckSettingsView made{id.getValue(), std::string(), SETTINGS_LOOPCONTROL_DEFAULT, TEST_DURATION_DEFAULT};
        fwk::dtype::OID const oid = computl::Util::makeOid(nullptr, made.instanceId.c_str());
        refuseUnlessUnique(made.instanceId, oid, fl.name());
        CimValue const elementName = instance.getProperty(PROPERTY_ELEMENTNAME);
        if (elementName.isNul())
            env::Trace::traceErrorFormat("%s: ELEMENTNAME is NUL", fl.name());
        else
            made.elementName = elementName.getValue();
        if (instance.getProperty(PROPERTY_LOOPCONTROL).isNul())
            env::Trace::traceErrorFormat("%s: LOOPCONTROL is NUL", fl.name());
        made.loopControl = firstElement(instance, PROPERTY_LOOPCONTROL, SETTINGS_LOOPCONTROL_DEFAULT, fl.name());
        if (made.loopControl != SETTINGS_LOOPCONTROL_DEFAULT) {
            env::Trace::traceErrorFormat("%s: attempt to change LoopControl, no new instance is created.", fl.name());
            throw CimException(fl.name(), 4, "attempt to change LoopControl", __LINE__, __FILE__);
        }
        if (instance.getProperty(PROPERTY_LOOPCONTROLPARAMETER).isNul()) {
            env::Trace::traceErrorFormat("%s: LOOPCONTROLPARAMETER (required) is NUL, no new instance is created.",
                                         fl.name());
            throw CimException(fl.name(), 4, "LOOPCONTROLPARAMETER (required) is NUL", __LINE__, __FILE__);
        }
        made.loopControlParameter = firstElement(instance, PROPERTY_LOOPCONTROLPARAMETER, "", fl.name());
        env::Trace::traceDebugFormat("SelfCheckSettingsProvider::createInstance - instanceID = %s", made.instanceId.c_str());
        env::Trace::traceDebugFormat("SelfCheckSettingsProvider::createInstance - elementName = %s", made.elementName.c_str());
        env::Trace::traceDebugFormat("SelfCheckSettingsProvider::createInstance - loopControl = %s", made.loopControl.c_str());
        env::Trace::traceDebugFormat("SelfCheckSettingsProvider::createInstance - loopControlParam = %s",
                                     made.loopControlParameter.c_str());

        // Checked again and stored as one step: no other creation runs between this check and the
        // commit (the first check answers a name in use before the properties are read).
        env::Lock creating(&settingsCreationMutex());
        refuseUnlessUnique(made.instanceId, oid, fl.name());
        fwk::dtype::TopLevelSystem* system = nullptr;
        {
            fwk::rep::RepositoryReadLock hold;
            kit::ObjectList const controllers =
                base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::QuorvanHba)));
            if (controllers->empty()) {
                env::Trace::traceErrorFormat("%s: failed to get TopLevelSystem", fl.name());
                throw CimException(fl.name(), 1, "failed to get TopLevelSystem", __LINE__, __FILE__);
            }
            system = dynamic_cast<fwk::dtype::TopLevelSystem*>(controllers->front());
            QVK_VERIFY(system != nullptr, "SelfCheckSettingsProvider::createInstance()", "TopLevelSystem Object is NULL");
        }
        auto fresh = std::make_unique<SelfCheckSettings>(oid, system);
        fresh->addAttribute(SelfCheckSettings::KEY_INSTANCE_ID, computl::Util::makeStringValue(made.instanceId.c_str()));
        fresh->addAttribute(SelfCheckSettings::KEY_ELEMENT_NAME, computl::Util::makeStringValue(made.elementName.c_str()));
        fresh->addAttribute(SelfCheckSettings::KEY_LOOP_CONTROL, computl::Util::makeStringValue(made.loopControl.c_str()));
        fresh->addAttribute(SelfCheckSettings::KEY_LOOP_CONTROL_PARAMETER,
                            computl::Util::makeStringValue(made.loopControlParameter.c_str()));
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), fresh.release());
        transaction.end();
        auto result = std::make_unique<cim::adap::CimObjectPath>(path);
        cim::adap::CimPropertyMap keys;
        kit::addProperties(keys, kit::rows(SETTINGS_KEYS), made);
        result->setKeys(keys);
        return result;
    });
}

kit::Rows<kit::ParameterRow> SelfCheckSettingsProvider::writtenProperties(bool creation) const {
    return creation ? kit::rows(SETTINGS_WRITTEN) : kit::Rows<kit::ParameterRow>{nullptr, 0};
}

void SelfCheckSettingsProvider::deleteInstance(const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl("SelfCheckSettingsProvider::deleteInstance");
    settingsWrite(fl.name(), [&]() {
        std::string const id = base::keyText(path, PROPERTY_INSTANCEID);
        std::unique_ptr<SelfCheckSettings> gone;
        {
            fwk::rep::RepositoryReadLock hold;
            if (isDefaultSettings(id)) {
                env::Trace::traceErrorFormat("%s: cannot delete default instance.", fl.name());
                throw CimException(fl.name(), 1, "cannot delete default instance", __LINE__, __FILE__);
            }
            kit::ObjectList const found = settingsWithId(id);
            if (found->empty()) {
                env::Trace::traceErrorFormat("%s: settings object not found", fl.name());
                throw CimException(fl.name(), 1, "settings object not found", __LINE__, __FILE__);
            }
            env::Trace::traceDebugFormat("%s: settings object found, to delete", fl.name());
            auto* settings = dynamic_cast<SelfCheckSettings*>(found->front());
            QVK_VERIFY(settings != nullptr, "SelfCheckSettingsProvider::deleteInstance()", "Settings Object is NULL");
            // The deletion names the object by its OID and system alone.
            gone = std::make_unique<SelfCheckSettings>(settings->getOID(), settings->getTopLevelSystem());
        }
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), gone.release());
        transaction.end();
    });
}

} // namespace cim::prov::smi13::dod::diagnostics
