/*
 * Turns controller events into CIM alert indications, on two paths that meet in
 * makeAndSendIndication. Events posted as they happen enter at processInformationalEvent;
 * processStartupEvents launches a thread that waits, reads the controllers' event logs and sends
 * the records of classes 2 to 4 that follow the last boot record. An alert joins a context path,
 * rows read from the event and rows read from the controller, and is pushed to IndicationQueue.
 * The start-up and pause calls reach the provider through m_Instance, and one mutex with its
 * condition variable guards the ending flag, the pause flag, the count of reading scans and the
 * thread list.
 */
#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"

#include "cardlib/records/AenRecords.h"
#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimomFacade.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Thread.h"
#include "env/ScopeExit.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/ObjectEvent.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <sstream>
#include <utility>

namespace cim::prov::smi13::dod::indications {

namespace {

using cim::adap::CimValue;
namespace kit = cim::prov::kit;

// ---- the alert's properties as rows ----

// What one alert shows: the event's values and the controller's names, copied before the rows
// read them.
struct AlertView {
    std::string identifier;
    std::string description;
    std::string code;       // signed decimal
    std::string messageId;  // "VANTRELQV <code>" (the lifecycle form: see lifecycleAlertView)
    // In the event form the id is the event code as text; in the lifecycle form it is the context
    // path's class and the event type's name joined by "_".
    std::string eventId;
    std::string alertType;
    std::vector<std::string> arguments;
    // The raw event fields (shown with DIRECTCMD=true only).
    std::string nonPersistent;
    std::string ctrlId;
    std::string locale;
    std::string argType;
    std::vector<std::string> argUnion;
    // The controller's side.
    std::string time;  // CIM datetime
    std::string severity;
    // Text of the context path, which names the controller instance the alert is about.
    std::string alertingElement;
    std::string systemCreationClassName;
    std::string systemName;
    std::string providerName;
};

// These rows and ALERT_RAW_ROWS read only fields that a populateAttributes form fills. The
// controller fields are still empty in that view, so a row that needs them belongs in
// ALERT_COMMON_ROWS.
const kit::PropertyRow<AlertView> ALERT_EVENT_ROWS[] = {
    {"IndicationIdentifier", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.identifier; }},
    {"OwnerEntity", cim::adap::STRING, [](const AlertView&) -> kit::Value { return env::OWNER_ENTITY; }},
    {"Message", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.description; }},
    {"Description", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.description; }},
    {"EventID", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.eventId; }},
    {"MessageID", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.messageId; }},
    {"AlertType", cim::adap::UINT16, [](const AlertView& a) -> kit::Value { return a.alertType; }},
    // No argument: the null value, not an empty array.
    {"MessageArguments", cim::adap::STRING, [](const AlertView& a) { return kit::Value::list(a.arguments); }},
};

const kit::PropertyRow<AlertView> ALERT_RAW_ROWS[] = {
    {"NonPersistent", cim::adap::BOOLEAN, [](const AlertView& a) -> kit::Value { return a.nonPersistent; }},
    {"CtrlId", cim::adap::UINT32, [](const AlertView& a) -> kit::Value { return a.ctrlId; }},
    {"Locale", cim::adap::UINT8, [](const AlertView& a) -> kit::Value { return a.locale; }},
    {"ArgType", cim::adap::UINT8, [](const AlertView& a) -> kit::Value { return a.argType; }},
    {"ArgUnion", cim::adap::UINT8, [](const AlertView& a) { return kit::Value::list(a.argUnion); }},
};

// Read from a second view that populateCommonAttributes fills; the event fields are empty there.
const kit::PropertyRow<AlertView> ALERT_COMMON_ROWS[] = {
    {"IndicationTime", cim::adap::DATETIME, [](const AlertView& a) -> kit::Value { return a.time; }},
    {"AlertingElementFormat", cim::adap::UINT16, kit::constant("2")},
    {"AlertingManagedElement", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.alertingElement; }},
    {"PerceivedSeverity", cim::adap::UINT16, [](const AlertView& a) -> kit::Value { return a.severity; }},
    {"ProbableCause", cim::adap::UINT16, kit::constant("1")},
    {"SystemCreationClassName", cim::adap::STRING,
     [](const AlertView& a) -> kit::Value { return a.systemCreationClassName; }},
    {"SystemName", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.systemName; }},
    {"ProviderName", cim::adap::STRING, [](const AlertView& a) -> kit::Value { return a.providerName; }},
};

// The class words of a controller family: the context path's class, SystemCreationClassName and
// ProviderName (after "<vendor>_").
struct AlertFamily {
    // Names the provider that makeContextPath looks up, so it has to be a class that the
    // dispatcher knows.
    const char* pathClass;
    const char* systemClass;
    const char* providerClass;
};

// The order of the tests decides: a QV controller takes the first family even if it would also
// pass the second test, and one that passes neither is treated as integrated RAID. That last
// family is why three words are kept: its system class is "IntegratedRAID" while the other two are
// "IntegratedRAIDController".
AlertFamily alertFamilyOf(vxk::dtype::InternalController* root) {
    if (root->isQVController())
        return {"QuorvanHBA", "QuorvanHBA", "QuorvanHBA"};
    if (root->isITCtrlTLS())
        return {"InitiatorTargetController", "InitiatorTargetController", "InitiatorTargetController"};
    return {"IntegratedRAIDController", "IntegratedRAID", "IntegratedRAIDController"};
}

std::string alertVendorClass(const char* word) { return env::VENDOR_STRING + "_" + word; }

// The first Controller object of `sasAddress` and its controller object. Throws env::QelaException
// (code 1) "getObjectsByAttribute returned empty list for sasAddress" when there is none and
// `emptyFails`, else "Controller Object is NULL" when there is none, and "Top Level Syatem  is NULL"
// when the Controller object has no controller object above it. A second Controller object of the
// same address is traced as a warning and the first one used.
struct AlertController {
    vxk::dtype::Controller* controller;
    vxk::dtype::InternalController* root;
};

// Both pointers refer to repository objects and are used after the list they came from is gone, so
// the caller must keep the objects valid meanwhile, by a read lock or by running inside the
// commit.
AlertController alertControllerOf(const std::string& sasAddress, const char* context, bool emptyFails) {
    kit::ObjectList const found = base::controllersBySasAddress(sasAddress);
    // makeContextPath passes true and gets the message that names the address;
    // populateCommonAttributes passes false, and an empty list then fails at the null check below.
    if (emptyFails)
        QVK_VERIFY(!found->empty(), context, "getObjectsByAttribute returned empty list for sasAddress", sasAddress);
    if (found->size() > 1)
        env::Trace::traceErrorFormat("%s:   warning: getObjectsByAttribute returned >1 controllers for %s", context,
                                     sasAddress.c_str());
    auto* controller = found->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(found->front());
    QVK_VERIFY(controller != nullptr, context, "Controller Object is NULL");
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, context, "Top Level Syatem  is NULL");
    return {controller, root};
}

// The event's own fields, the same in both forms.
void alertFillEventFields(AlertView& view, vxk::dtype::VxkEvent* event) {
    // Fills what both populateAttributes forms share. The identifier, event id, message id and
    // alert type are left to the caller, since the two forms build them differently.
    view.description = event->getDescription();
    view.code = std::to_string(event->getCode());
    view.arguments = event->getSpecificArgs();
    view.nonPersistent = event->getNonPersistent();
    view.ctrlId = event->getCtrlId();
    view.locale = event->getLocaleCode();
    view.argType = event->getArgType();
    view.argUnion = event->getArgsUnion();
}

// DIRECTCMD counts when it is exactly "true".
bool alertRawFieldsShown() { return env::TraceImpl::getVexKitConfigProperty() == TRUE; }

// The event rows of either form, then the raw fields when DIRECTCMD is exactly "true".
void addAlertForm(cim::adap::CimPropertyMap& properties, const AlertView& view) {
    kit::addProperties(properties, kit::rows(ALERT_EVENT_ROWS), view);
    if (alertRawFieldsShown())
        kit::addProperties(properties, kit::rows(ALERT_RAW_ROWS), view);
}

// Seconds a scan waits before it reads the first log. waitBeforeScan loads the value once, so a
// change affects only waits that begin later.
std::atomic<int> g_AlertScanWaitSeconds{10};

} // namespace

// ---- free functions ----

std::string getPerceivedSeverityString(int eventClass) {
    // Classes 1 to 4 map to "3", "6", "7" and "7"; anything else, zero and negative classes
    // included, gives "2". The start-up scan forwards only classes 2 to 4, so its alerts carry "6"
    // or "7".
    switch (eventClass) {
    case 1:
        return "3";
    case 2:
        return "6";
    case 3:
    case 4:
        return "7";
    default:
        return "2";
    }
}

std::string lifeCycleTypeCodeToString(int code) {
    switch (code) {
    case 0:
        return "Create";
    case 1:
        return "Modify";
    case 2:
        return "Delete";
    // An unknown code stays recognizable in the answer, because its number is appended to the
    // text.
    default:
        return "InvalidLifeCycleType" + fwk::utl::UtilDtype::int2str(code, false);
    }
}

// Chooses the log records to read: the count begins at MAX_RECORDS_TO_PROCESS and is lowered to
// the records since the boot, then to the records the log still holds. With newest 100, boot 90,
// oldest 50 and a maximum above 10, the count becomes 11; the oldest record would allow 51, which
// is no lower, so the result is start 89 and count 11. The start is newest less the count, one
// below the first sequence number counted.
ScanWindow scanWindow(uint32_t newest, uint32_t oldest, uint32_t boot) {
    uint32_t count = static_cast<uint32_t>(MAX_RECORDS_TO_PROCESS);
    // The order of the two numbers is tested before the subtraction because they are unsigned:
    // boot 90 with newest 80 would wrap to a huge difference. A boot number that is not below
    // newest leaves the count as it was.
    if (boot < newest && newest - boot < count)
        count = newest - boot + 1;
    if (oldest <= newest && newest - oldest < count)
        count = newest - oldest + 1;
    return {newest - count, count};
}

// ---- the provider ----

std::atomic<DodAlertIndicationProvider*> DodAlertIndicationProvider::m_Instance{nullptr};

DodAlertIndicationProvider::DodAlertIndicationProvider(cim::prov::ProviderFacade* dispatcher)
    : AlertIndicationProvider(dispatcher) {
    env::FunctionLogger fl("DodAlertIndicationProvider constructor");
    // Only a provider constructed while m_Instance is null registers itself; a later one leaves
    // the registered provider in place.
    DodAlertIndicationProvider* none = nullptr;
    m_Instance.compare_exchange_strong(none, this);
}

DodAlertIndicationProvider::~DodAlertIndicationProvider() {
    env::FunctionLogger fl("DodAlertIndicationProvider::~DodAlertIndicationProvider");
    // End every scan's wait, then join them all outside the lock (a scan that is reading a
    // controller finishes that read and delivers nothing more).
    std::list<Scan> scans;
    {
        // Setting m_Ending under the mutex ends the waits in waitBeforeScan and readNext, and
        // keeps startStartupScan from adding a thread after the list was taken.
        env::Lock lock(&m_ScanMutex);
        m_Ending = true;
        m_ScanWake.notifyAll();
        scans.swap(m_StartupThreads);
    }
    // The joins need the mutex free, because a running scan still takes it in readNext, ending and
    // stopReading; joining under the lock would deadlock.
    for (Scan& scan : scans)
        scan.thread->join();
    scans.clear();
    // Cleared after the joins, since a scan that is just starting still loads m_Instance. The
    // exchange succeeds only if this provider is the registered one, so destroying a second
    // provider does not unregister the first.
    DodAlertIndicationProvider* self = this;
    m_Instance.compare_exchange_strong(self, nullptr);
}

std::string DodAlertIndicationProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "DodAlertIndication";
}

std::string DodAlertIndicationProvider::counter() {
    env::FunctionLogger fl("DodAlertIndicationProvider::counter");
    // fetch_add returns the value before the addition, so 1 is added again to give the new count.
    // The step is atomic, so two threads that ask at once get different numbers.
    return std::to_string(m_Counter.fetch_add(1) + 1);
}

void DodAlertIndicationProvider::processInformationalEvent(fwk::dtype::OID, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DodAlertIndicationProvider::processInformationalEvent");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        auto* event = dynamic_cast<vxk::dtype::VxkEvent*>(object);
        QVK_VERIFY(event != nullptr, fl.name(), "Event dynamic cast failed");
        // Inside the commit: the objects found stay valid for the call without a read hold.
        kit::RequestScope scope;
        // The event names its controller by an id kept as text; it is turned into a number to
        // match CONTROLLER_ID, and the SAS address found that way is what the later steps look the
        // controller up by.
        long long const ctrlId = env::System::stringToLongLong(event->getCtrlId());
        kit::ObjectList const found = base::controllersWhere(vxk::dtype::ctrlattr::CONTROLLER_ID, ctrlId);
        // An event of an unknown controller is traced and dropped, whereas an object that is not a
        // VxkEvent throws.
        if (found->empty()) {
            env::Trace::traceErrorFormat("%s - Controller not found", fl.name());
            return;
        }
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
        QVK_VERIFY(controller != nullptr, fl.name(), "dynamic cast on controller failed");
        makeAndSendIndication(event, controller->getValueAttributeStr(vxk::dtype::ctrlattr::SAS_ADDRESS));
    });
}

// The context path is made first because its text becomes AlertingManagedElement and its host and
// namespace go into the indication's own path. The caller has to keep the repository objects valid
// throughout, by being inside the commit or by holding the read lock.
void DodAlertIndicationProvider::makeAndSendIndication(vxk::dtype::VxkEvent* event, std::string sasAddress) {
    env::FunctionLogger fl("DodAlertIndicationProvider::makeAndSendIndication");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        cim::adap::CimObjectPath contextPath = makeContextPath(sasAddress);
        env::Trace::traceErrorFormat("%s:   Using context path: %s", fl.name(), contextPath.toStr().c_str());
        cim::adap::CimPropertyMap properties;
        populateAttributes(event, sasAddress, properties, contextPath);
        cim::adap::CimObjectPath const path(contextPath.getHost(), contextPath.getNameSpace(),
                                            env::VENDOR_STRING + "_AlertIndication", {});
        cim::adap::CimInstance const instance(path, properties);
        env::Trace::traceErrorFormat("%s:   CimInstance = %s", fl.name(), instance.toStr("").c_str());
        // Tested after the instance is built, so the alert is traced in full even while
        // indications are off.
        if (!cim::prov::ProviderFacade::getIsIndicationsEnabled()) {
            env::Trace::traceErrorFormat("%s:   Indications NOT enabled, skip CIMOM delivery", fl.name());
            return;
        }
        env::Trace::traceErrorFormat("%s:   Indications enabled, getting CIMOM ...", fl.name());
        QVK_VERIFY(cim::adap::CimomFacade::getCimom() != nullptr, fl.name(), "Invalid Cimom pointer");
        env::Trace::traceErrorFormat("%s:   Calling deliverIndication to CIMOM -  %s ...", fl.name(),
                                     path.toStr().c_str());
        // Handed to the CIM server by the queue's thread once the commit's locks are released.
        cim::prov::IndicationQueue::push(contextPath, instance);
        env::Trace::traceErrorFormat("%s:   Call to deliverIndication to CIMOM complete.", fl.name());
    });
}

cim::adap::CimObjectPath DodAlertIndicationProvider::makeContextPath(std::string sasAddress) {
    env::FunctionLogger fl("DodAlertIndicationProvider::makeContextPath");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        AlertController const found = alertControllerOf(sasAddress, fl.name(), true);
        std::string const className = alertVendorClass(alertFamilyOf(found.root).pathClass);
        env::Trace::traceDebugFormat("%s: Provider ClassName : %s", fl.name(), className.c_str());
        cim::adap::CimObjectPath byClass;
        byClass.setClassName(className);
        // The keys are filled in by the provider of the controller's own class, so the path
        // carries the keys that provider writes for the controller. A null dispatcher ends in the
        // same "Provider not found" as a provider that is not an InstanceProvider.
        cim::prov::ProviderFacade* const dispatcher = getDispatcher();
        auto* provider = dispatcher == nullptr
                             ? nullptr
                             : dynamic_cast<cim::prov::InstanceProvider*>(dispatcher->getProvider(byClass));
        QVK_VERIFY(provider != nullptr, fl.name(), "Provider not found", className);
        cim::adap::CimPropertyMap keys;
        provider->populateKeyAttributes(keys, found.controller);
        return cim::adap::CimObjectPath(env::System::getHostName(), env::INDICATION_NAMESPACE, className, keys);
    });
}

void DodAlertIndicationProvider::populateAttributes(vxk::dtype::VxkEvent* event, std::string sasAddress,
                                                    cim::adap::CimPropertyMap& properties,
                                                    cim::adap::CimObjectPath& contextPath) {
    env::FunctionLogger fl("DodAlertIndicationProvider::populateAttributes");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        AlertView view;
        // A sequence number of -1 marks an event without one; the running counter takes its place
        // so that two such events do not share an identifier. Number 120 gives the SAS address
        // followed by "_120".
        std::string const seq = fwk::utl::UtilDtype::ll2str(event->getSeqNum(), false);
        view.identifier = sasAddress + "_" + (seq == "-1" ? counter() : seq);
        alertFillEventFields(view, event);
        view.eventId = view.code;
        view.messageId = "VANTRELQV " + view.code;
        view.alertType = "1";
        addAlertForm(properties, view);
        populateCommonAttributes(event, sasAddress, properties, contextPath);
    });
}

// Form for object events, which are told apart by eventType and not by a code. The
// "_LifeCycleIndication_" part keeps its identifiers distinct from those of the other form when
// both carry the same sequence number.
void DodAlertIndicationProvider::populateAttributes(vxk::dtype::VxkEvent* event, std::string sasAddress,
                                                    cim::adap::CimPropertyMap& properties, int eventType,
                                                    cim::adap::CimObjectPath& contextPath) {
    env::FunctionLogger fl("DodAlertIndicationProvider::populateAttributes");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        AlertView view;
        std::string const seq = fwk::utl::UtilDtype::ll2str(event->getSeqNum(), false);
        view.identifier = sasAddress + "_LifeCycleIndication_" + (seq == "-1" ? counter() : seq);
        alertFillEventFields(view, event);
        // The class comes from the context path, so contextPath must be filled in before the call;
        // a class C gives "C_" followed by the event type's name.
        view.eventId = contextPath.getClassName() + "_" + fwk::dvapi::ObjectEvent::eventTypeToStr(eventType);
        // This form has no event code: the message is the description and the message id names
        // the object event.
        view.messageId = "VANTRELQV " + view.eventId;
        view.alertType = "5";
        addAlertForm(properties, view);
        populateCommonAttributes(event, sasAddress, properties, contextPath);
    });
}

void DodAlertIndicationProvider::populateCommonAttributes(vxk::dtype::VxkEvent* event, std::string sasAddress,
                                                          cim::adap::CimPropertyMap& properties,
                                                          cim::adap::CimObjectPath& contextPath) {
    env::FunctionLogger fl("DodAlertIndicationProvider::populateCommonAttributes");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        // Looks the controller up again, since only its address is passed in; the family found
        // here supplies the system and provider class names.
        AlertController const found = alertControllerOf(sasAddress, fl.name(), false);
        AlertFamily const family = alertFamilyOf(found.root);
        AlertView view;
        view.time = vxk::dtype::InternalController::convertFirmwareTimeToDateTime(
            static_cast<uint32_t>(event->getTimeStamp()));
        view.alertingElement = contextPath.toStr();
        view.severity = getPerceivedSeverityString(event->getSeverity());
        view.systemCreationClassName = alertVendorClass(family.systemClass);
        view.systemName = sasAddress;
        view.providerName = alertVendorClass(family.providerClass);
        kit::addProperties(properties, kit::rows(ALERT_COMMON_ROWS), view);
    });
}

std::string DodAlertIndicationProvider::getContextObjectName(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DodAlertIndicationProvider::getContextObjectName");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        // The null test keeps typeid from being applied to a null object. Such an object then
        // fails both casts and ends in the "not a Component object" exception, with "null" as its
        // type name.
        std::string const typeName = object == nullptr ? std::string("null") : typeid(*object).name();
        fwk::dtype::TopLevelSystem* root = nullptr;
        // A controller object is its own top-level system. Any other object has to be a component
        // and leads to the controller through getTopLevelSystem; each step that yields null throws
        // with a message of its own.
        if (dynamic_cast<vxk::dtype::InternalController*>(object) != nullptr) {
            env::Trace::traceDebugFormat("%s:   alertObj is a InternalController", fl.name());
            root = dynamic_cast<fwk::dtype::TopLevelSystem*>(object);
            QVK_VERIFY(root != nullptr, fl.name(), "repObj dynamic_cast to TopLevelSystem failed", typeName);
        } else {
            env::Trace::traceDebugFormat("%s:   alertObj is NOT a InternalController", fl.name());
            auto* component = dynamic_cast<fwk::dtype::Component*>(object);
            QVK_VERIFY(component != nullptr, fl.name(), "repObj dynamic_cast failed, not a Component object", typeName);
            fwk::dtype::TopLevelSystem* system = component->getTopLevelSystem();
            QVK_VERIFY(system != nullptr, fl.name(), "Invalid Component object, returned null TopLevelSystem", typeName);
            root = dynamic_cast<vxk::dtype::InternalController*>(system);
            QVK_VERIFY(root != nullptr, fl.name(), "tls dynamic_cast failed, not a InternalController object", typeName);
        }
        env::Trace::traceDebugFormat("%s:   acquired TopLevelSystem pointer OK", fl.name());
        fwk::dtype::ValueAttribute* name = root->getValueAttribute(vxk::dtype::InternalController::KEY_SAS_ADDRESS);
        QVK_VERIFY(name != nullptr, fl.name(), "getValueAttribute for sys_name failed", typeName);
        std::string const text = name->getStrValue(false);
        env::Trace::traceDebugFormat("%s:   acquired SystemName = %s", fl.name(), text.c_str());
        return text;
    });
}

// ---- the start-up scan ----

void DodAlertIndicationProvider::setScanWaitForTesting(int seconds) { g_AlertScanWaitSeconds = seconds; }

// Unlike the destructor, this leaves m_Ending unset, so the scans run to their own end, start-up
// wait included, before the joins return.
void DodAlertIndicationProvider::joinScansForTesting() {
    std::list<Scan> scans;
    {
        env::Lock lock(&m_ScanMutex);
        scans.swap(m_StartupThreads);
    }
    for (Scan& scan : scans)
        scan.thread->join();
}

void DodAlertIndicationProvider::processStartupEvents() {
    env::FunctionLogger fl("DodAlertIndicationProvider::processStartupEvents");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        // Throws when no provider is registered, so one must be constructed before the start-up
        // events are asked for.
        DodAlertIndicationProvider* instance = m_Instance.load();
        QVK_VERIFY(instance != nullptr, fl.name(), "NULL singleton instance");
        instance->startStartupScan();
    });
}

void DodAlertIndicationProvider::startStartupScan() {
    env::Lock lock(&m_ScanMutex);
    // Once the flag is set the destructor takes the list, and a thread added after that would be
    // joined by nobody.
    if (m_Ending)
        return;
    // Reap the scans that have ended, so that the list holds only running ones.
    for (auto it = m_StartupThreads.begin(); it != m_StartupThreads.end();) {
        // The flag is set as the thread's last step, after its last use of the mutex, so joining
        // here under the lock does not deadlock.
        if (it->done->load()) {
            it->thread->join();
            it = m_StartupThreads.erase(it);
        } else {
            ++it;
        }
    }
    // Shared by the thread and the list entry, so the flag stays valid for whichever of them uses
    // it last.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = std::make_unique<env::Thread>("", [done]() {
        processCriticalEvents();
        done->store(true);
    });
    m_StartupThreads.push_back(Scan{std::move(done), std::move(thread)});
}

bool DodAlertIndicationProvider::waitBeforeScan() {
    env::Lock lock(&m_ScanMutex);
    int const seconds = g_AlertScanWaitSeconds.load();
    // A fixed end time, because readNext, stopReading and releaseScans signal the same condition
    // variable and their wake-ups must not start the wait anew: woken after 3 of 10 seconds, the
    // loop waits for the remaining 7.
    std::time_t const until = std::time(nullptr) + seconds;
    // A wake-up that is not the provider's end waits out the rest.
    for (std::time_t now = std::time(nullptr); !m_Ending && now < until; now = std::time(nullptr))
        m_ScanWake.timed_wait(&lock, static_cast<int>(until - now));
    return !m_Ending;
}

bool DodAlertIndicationProvider::ending() {
    env::Lock lock(&m_ScanMutex);
    return m_Ending;
}

// Called before each controller. The flag is the scan's own record of whether it is counted in
// m_Reading, which keeps the count right over repeated calls. When scans are held, a counted scan
// lowers m_Reading, say from 1 to 0, wakes the waiter in holdScans, sleeps until releaseScans and
// is then counted again. False means the provider is ending, and the scan is then not counted.
bool DodAlertIndicationProvider::readNext(bool& reading) {
    env::Lock lock(&m_ScanMutex);
    if (reading && (m_Held || m_Ending)) {
        reading = false;
        --m_Reading;
        m_ScanWake.notifyAll();
    }
    // m_Ending is part of the condition because the destructor may run while scans are held, and
    // would otherwise join a thread that stays asleep.
    while (m_Held && !m_Ending)
        m_ScanWake.wait(&lock);
    if (m_Ending)
        return false;
    if (!reading) {
        reading = true;
        ++m_Reading;
    }
    return true;
}

// Gives the count back when a scan ends. The flag makes a second call, or a call after readNext
// has already lowered the count, do nothing.
void DodAlertIndicationProvider::stopReading(bool& reading) {
    env::Lock lock(&m_ScanMutex);
    if (!reading)
        return;
    reading = false;
    --m_Reading;
    m_ScanWake.notifyAll();
}

bool DodAlertIndicationProvider::holdScans(std::chrono::steady_clock::time_point until) {
    DodAlertIndicationProvider* const instance = m_Instance.load();
    if (instance == nullptr)
        return true;
    env::Lock lock(&instance->m_ScanMutex);
    // Stays set even when the wait runs out, so releaseScans has to follow whatever the result. A
    // scan that is in the middle of a log finishes that controller before it gives up its count,
    // so the wait can last that long.
    instance->m_Held = true;
    return instance->m_ScanWake.waitUntil(&lock, until,
                                          [&]() QVK_NO_THREAD_SAFETY_ANALYSIS { return instance->m_Reading == 0; });
}

void DodAlertIndicationProvider::releaseScans() {
    DodAlertIndicationProvider* const instance = m_Instance.load();
    if (instance == nullptr)
        return;
    env::Lock lock(&instance->m_ScanMutex);
    // The sleeping scans wake and test the flag again in readNext, where they are counted once
    // more.
    instance->m_Held = false;
    instance->m_ScanWake.notifyAll();
}

void DodAlertIndicationProvider::processCriticalEvents() {
    env::FunctionLogger fl("DodAlertIndicationProvider::processCriticalEvents");
    // Failures are traced and go no further, so the lambda in startStartupScan goes on to set its
    // flag and the thread can be reaped.
    try {
        // The instance outlives this thread: its destructor joins every scan before it goes.
        DodAlertIndicationProvider* instance = m_Instance.load();
        QVK_VERIFY(instance != nullptr, fl.name(), "NULL singleton instance");
        if (instance->waitBeforeScan())
            instance->getAlertsSinceLastBoot();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
    }
}

void DodAlertIndicationProvider::getAlertsSinceLastBoot() {
    env::FunctionLogger fl("DodAlertIndicationProvider::getAlertsSinceLastBoot");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        // The scan keeps the controllers it found valid while it reads their logs.
        kit::RequestScope scope;
        kit::ObjectList const controllers = base::allControllers();
        bool reading = false;
        // Runs however the scan ends, by return or by exception, because a count left behind would
        // keep holdScans waiting for a scan that is gone.
        auto const done = env::onScopeExit([&]() { stopReading(reading); });
        for (fwk::dtype::RepositoryObject* controller : *controllers) {
            // A hold takes effect only here, between controllers; within one, processEventLog
            // looks just at the provider's end and the indications flag.
            if (!readNext(reading))
                return;
            // One controller's failure does not cost the later controllers their alerts.
            try {
                processEventLog(controller);
            } catch (env::QelaException& e) {
                env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
            }
        }
    });
}

// Reads the log's sequence numbers, lets scanWindow choose the records, filters them and sends an
// alert for each one left. A read that reports an error status is traced and ends this
// controller's turn without an exception, so the scan moves on to the next.
void DodAlertIndicationProvider::processEventLog(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DodAlertIndicationProvider::processEventLog");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::CONVERT, [&]() {
        auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
        QVK_VERIFY(controller != nullptr, fl.name(), "Controller Object is NULL");
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
        QVK_VERIFY(root != nullptr, fl.name(), "Top Level System NULL");

        // The card is read with no repository lock held.
        vxk::dtype::InternalController::_FW_EVT_LOG_INFO raw{};
        if (root->getEventSequenceInformation(raw) != 0) {
            env::Trace::traceErrorFormat("%s: getEventSequenceInformation Failed", fl.name());
            return;
        }
        _QV_EVT_LOG_INFO info{};
        // Copied into the typed record rather than cast, which avoids aliasing and alignment
        // trouble; the raw buffer has to hold at least sizeof info bytes.
        std::memcpy(&info, raw.bytes, sizeof info);
        env::Trace::traceDebugFormat("%s: EventSequenceInformation: newestSeqNum: %u, oldestSeqNum: %u, "
                                     "clearSeqNum: %u, shutdownSeqNum: %u, bootSeqNum: %u",
                                     fl.name(), info.newestSeqNum, info.oldestSeqNum, info.clearSeqNum,
                                     info.shutdownSeqNum, info.bootSeqNum);
        ScanWindow const window = scanWindow(info.newestSeqNum, info.oldestSeqNum, info.bootSeqNum);
        env::Trace::traceDebugFormat("%s: start record: %u, number of records: %u", fl.name(), window.start,
                                     window.count);
        std::list<vxk::dtype::InternalController::_FW_EVT_LOG> records;
        if (root->getEventDetails(records, window.start, window.count) != 0) {
            env::Trace::traceErrorFormat("%s: getEventDetails Failed", fl.name());
            return;
        }
        std::list<vxk::dtype::InternalController::_FW_EVT_LOG> alerts;
        for (auto const& record : records) {
            // A boot record discards what was gathered before it: of the records critical, boot,
            // fatal, only the fatal one is sent. This relies on the records being listed from
            // oldest to newest.
            if (static_cast<int>(record.code) == EVENT_CODE_BOOT) {
                env::Trace::traceDebugFormat("%s: found boot record, SeqNo: %u", fl.name(), record.seqNum);
                alerts.clear();
            } else if (record.evtClass >= 2 && record.evtClass <= 4) {
                env::Trace::traceDebugFormat("%s: found CRITICAL/FATAL/DEAD record, SeqNo: %u, Code: %u, Locale: "
                                             "0x%X, Class: %d,  Description:%s ",
                                             fl.name(), record.seqNum, record.code, record.locale,
                                             static_cast<int>(record.evtClass), record.description.c_str());
                alerts.push_back(record);
            }
        }
        if (alerts.empty()) {
            env::Trace::traceDebugFormat("%s:   No CRITICAL/FATAL/DEAD event found.", fl.name());
            return;
        }
        env::Trace::traceDebugFormat("%s:   CRITICAL/FATAL/DEAD events found, Size:%u ", fl.name(),
                                     static_cast<unsigned>(alerts.size()));
        fwk::dtype::OID const oid = computl::Util::makeOid("", "VxkEvent");
        uint32_t const ctrlId = root->getControllerId();
        std::string sasAddress;
        {
            // Held for the address look-up alone and released before the loop, so that waiting for
            // room in the queue happens without it.
            fwk::rep::RepositoryReadLock hold;
            sasAddress = vxk::dtype::InternalController::getControllerSasAddress(ctrlId);
        }
        for (auto const& record : alerts) {
            // The flag is cleared first at unload; the provider's end stops the rest at once.
            if (ending() || !cim::prov::ProviderFacade::getIsIndicationsEnabled())
                return;
            vxk::dtype::VxkEvent event(oid, record.seqNum, static_cast<int>(record.code), record.locale,
                                       record.evtClass, record.timeStamp, record.description, false,
                                       static_cast<int>(ctrlId), record.locale, 0, {}, {});
            {
                // Needed because makeAndSendIndication looks up controller objects and goes on
                // using them.
                fwk::rep::RepositoryReadLock hold;
                makeAndSendIndication(&event, sasAddress);
            }
            // Outside the read hold: a scan that fills the queue waits for room as a commit does.
            cim::prov::IndicationQueue::awaitRoom();
        }
    });
}

// ---- the text-built event ----

VxkQelaEvent::VxkQelaEvent(std::string text) : vxk::dtype::VxkEvent(fwk::dtype::OID()) {
    env::Trace::traceDebugFormat("VxkQelaEvent xtrctr, %d", 222);
    setData(std::move(text));
}

VxkQelaEvent::VxkQelaEvent(const VxkQelaEvent& other)
    : vxk::dtype::VxkEvent(other.getOID()), m_InputData(other.m_InputData) {}

VxkQelaEvent::VxkQelaEvent(std::vector<std::string>& byteTexts) : vxk::dtype::VxkEvent(fwk::dtype::OID()) {
    // The array holds decimal byte values, decoded here into text, so this constructor and the one
    // taking text share the parsing in setData.
    setData(uintStrArrayToStr(byteTexts));
}

VxkQelaEvent::~VxkQelaEvent() = default;

// Splits the text at ";" and needs at least six fields; with fewer it returns before changing
// anything. From "17;T;114;a;b;Fan failed" it takes sequence number 17, time T, code 114 and the
// description "Fan failed"; fields 3 and 4, counted from 0, are not read.
void VxkQelaEvent::setData(std::string text) {
    env::Trace::traceDebugFormat("VxkQelaEvent::setData input: %s", text.c_str());
    std::vector<std::string> const fields = fwk::utl::UtilDtype::tokenize(text, ";");
    if (fields.size() < 6)
        return;
    m_InputData = text;
    m_SeqNum = static_cast<long long>(std::atoi(fields[0].c_str()));
    setTimeStamp(fields[1]);
    m_Code = std::atoi(fields[2].c_str());
    m_Description = fields[5];
}

void VxkQelaEvent::setTimeStamp(std::string cimDateTime) {
    // The conversion comes first, because the next statement moves the text away.
    m_TimeStamp = static_cast<long long>(env::System::cimStrTime2Uint64Time(cimDateTime));
    setTimeStampText(std::move(cimDateTime));
}

// Each element yields exactly one character, so "72", "105", "300" give "Hi.".
std::string VxkQelaEvent::uintStrArrayToStr(std::vector<std::string>& byteTexts) {
    std::string text;
    for (std::string const& element : byteTexts) {
        // Each element on its own: one that is not a decimal number gives "." and nothing more.
        char* end = nullptr;
        unsigned long const value = std::strtoul(element.c_str(), &end, 10);
        // strtoul accepts a leading minus sign and wraps the value, hence the test of the first
        // character. The end pointer must reach the terminator, which rejects "12x".
        bool const number = !element.empty() && end != nullptr && *end == '\0' && element[0] != '-';
        // The range is tested before isprint, whose argument has to fit an unsigned char. Control
        // characters such as 10 also become ".".
        text += number && value <= 255 && std::isprint(static_cast<int>(value)) ? static_cast<char>(value) : '.';
    }
    return text;
}

} // namespace cim::prov::smi13::dod::indications
