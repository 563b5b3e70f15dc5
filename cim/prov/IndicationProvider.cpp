#include "cim/prov/IndicationProvider.h"

#include "cim/prov/IndicationQueue.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimomFacade.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"

namespace cim::prov {

using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

namespace {

// The dispatcher of the described object's namespace must exist; its failures end the handling.
void checkDispatcher(const char* name, const CimObjectPath& path) {
    if (ProviderFacade::getDispatcher(path) == nullptr) {
        env::Trace::traceErrorFormat("%s - Dispatcher is null", name);
        throw CimException(name, cim::adap::CIM_STATUS_FAILED, "Dispatcher is null", __LINE__,
                           __FILE__);
    }
}

// Whether indications are on; off, traced once for the event, which then builds nothing.
bool indicationsOn(const char* name) {
    if (ProviderFacade::getIsIndicationsEnabled())
        return true;
    env::Trace::traceDebugFormat("%s - Indications are not enabled, delivering nothing.", name);
    return false;
}

[[noreturn]] void getInstanceFailed(const char* name, const char* traceFormat) {
    env::Trace::traceDebugFormat(traceFormat, name);
    throw CimException(name, cim::adap::CIM_STATUS_FAILED, "GetInstance failed", __LINE__, __FILE__);
}

} // namespace

IndicationProvider::~IndicationProvider() {
    try {
        IndicationProvider::unregisterAsListener();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s",
                                     "IndicationProvider::~IndicationProvider", e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception",
                                     "IndicationProvider::~IndicationProvider");
    }
}

void IndicationProvider::unregisterAsListener() {
    fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener("", this);
    m_RegisteredTypes.clear();
}

void IndicationProvider::registerForType(const std::string& typeName, const std::string& description) {
    if (m_RegisteredTypes.count(typeName) != 0)
        return;
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeName, this,
                                                                             description);
    m_RegisteredTypes.insert(typeName);
}

int IndicationProvider::stateChanged(fwk::dtype::RepositoryObject*, CimPropertyMap&) { return -1; }

std::string IndicationProvider::counter() {
    // Two's-complement wrap-around without signed overflow.
    m_IndicationCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_IndicationCounter) + 1u);
    return std::to_string(m_IndicationCounter);
}

fwk::dtype::RepositoryObject* IndicationProvider::getOldObject(const fwk::dtype::OID& oid) const {
    auto const it = m_OldObjects.find(oid);
    return it == m_OldObjects.end() ? nullptr : it->second;
}

void IndicationProvider::processCreationEvent(fwk::dtype::OID oid) {
    env::FunctionLogger fl("IndicationProvider::processCreationEvent");
    handleLifecycleEvent(fl.name(), oid, true);
}

void IndicationProvider::processDeletionEvent(fwk::dtype::OID oid) {
    env::FunctionLogger fl("IndicationProvider::processDeletionEvent");
    handleLifecycleEvent(fl.name(), oid, false);
}

// Creation and deletion differ only in their texts, the number spent before describing the
// object (creation only) and the side of the indication the instance goes to. The repository
// still holds a deleted object while deletion listeners run.
void IndicationProvider::handleLifecycleEvent(const char* name, const fwk::dtype::OID& oid,
                                              bool creation) {
    try {
        env::Trace::traceDebugFormat(creation ? "%s - received creation event"
                                              : "%s - received delete event",
                                     name);
        if (fwk::rep::RepositoryQueryIntf::getInstance(oid, true) == nullptr)
            getInstanceFailed(name, "%s GetInstance failed");
        CimObjectPath path;
        CimPropertyMap properties;
        std::string idText;
        if (creation) {
            // One number is spent here, so the first creation indication of a provider carries 2.
            std::string const id = counter();
            env::Trace::traceDebugFormat("%s - Indication ID string: %s", name, id.c_str());
        }
        // Nothing is built while indications are off: describing the object costs the commit.
        if (!indicationsOn(name))
            return;
        populateIndicationEvent(oid, path, properties, idText);
        if (path.getClassName().empty()) {
            env::Trace::traceDebugFormat(creation ? "%s - CIM class not affected by creation event"
                                                  : "%s - CIM class not affected by delete event",
                                         name);
            return;
        }
        checkDispatcher(name, path);
        auto instance = std::make_shared<CimInstance>(path, properties);
        if (creation)
            deliverLifecycleIndication(idText, nullptr, instance);
        else
            deliverLifecycleIndication(idText, instance, nullptr);
    } catch (...) {
        env::Trace::traceError("Caught QELA Exception.....", "", env::INTERNAL);
        throw CimException(name, cim::adap::CIM_STATUS_FAILED, "Caught QELA Exception", __LINE__,
                           __FILE__);
    }
}

void IndicationProvider::processChangeEvent(fwk::dtype::RepositoryObject* previous) {
    env::FunctionLogger fl("IndicationProvider::processChangeEvent");
    if (previous == nullptr) {
        env::Trace::traceDebugFormat("%s - Null object pointer given.", fl.name());
        throw QVK_EXCEPTION(fl.name(), 1, "Null object pointer given.");
    }
    fwk::dtype::OID const oid = previous->getOID();
    m_OldObjects[oid] = previous;
    // The entry lives exactly as long as this event's handling, on every way out.
    struct ForgetOldObject {
        std::map<fwk::dtype::OID, fwk::dtype::RepositoryObject*>& map;
        const fwk::dtype::OID& oid;
        ~ForgetOldObject() { map.erase(oid); }
    } forget{m_OldObjects, oid};

    try {
        env::Trace::traceDebugFormat("%s - received modification event", fl.name());
        if (!indicationsOn(fl.name()))
            return;
        CimPropertyMap previousProperties;
        populateIndicationChangeEvent(previous, previousProperties);
        if (previousProperties.empty()) {
            env::Trace::traceDebugFormat("%s - No property change for instance", fl.name());
            return;
        }
        if (fwk::rep::RepositoryQueryIntf::getInstance(oid, true) == nullptr)
            getInstanceFailed(fl.name(), "%s - GetInstance failed");
        CimObjectPath path;
        CimPropertyMap currentProperties;
        std::string idText;
        populateIndicationEvent(oid, path, currentProperties, idText);
        if (path.getClassName().empty()) {
            env::Trace::traceDebugFormat("%s - CIM class not affected by change event", fl.name());
            return;
        }
        checkDispatcher(fl.name(), path);
        auto current = std::make_shared<CimInstance>(path, currentProperties);
        auto before = std::make_shared<CimInstance>(path, previousProperties);
        for (auto const& key : current->getObjectPath().getKeys())
            before->addProperty(key.first, key.second.toStr(false));
        if (before->getPropertyCount() == current->getPropertyCount() &&
            before->toStr("") == current->toStr(""))
            return;
        deliverLifecycleIndication(idText, before, current);
    } catch (env::QelaException&) {
        env::Trace::traceErrorFormat("%s - Caught QELA Exception.", fl.name());
    } catch (...) {
        env::Trace::traceErrorFormat("%s - Caught unexpected exception.", fl.name());
    }
}

void IndicationProvider::deliverLifecycleIndication(std::string& idText,
                                                    std::shared_ptr<CimInstance> first,
                                                    std::shared_ptr<CimInstance> second) {
    env::FunctionLogger fl("IndicationProvider::deliverLifeCycleIndication");
    if (first == nullptr && second == nullptr) {
        env::Trace::traceErrorFormat("%s - Cannot create an indication: no instances were passed.",
                                     QVK_FUNCTION_NAME("deliverLifecycleIndication"));
        return;
    }
    std::string nameSpace;
    std::string className = env::VENDOR_STRING;
    std::shared_ptr<CimInstance> source;
    if (first == nullptr) {
        nameSpace = second->getNameSpace();
        className += "_InstCreation";
        source = second;
    } else if (second == nullptr) {
        nameSpace = first->getNameSpace();
        className += "_InstDeletion";
        source = first;
    } else {
        nameSpace = second->getNameSpace();
        className += "_InstModification";
        source = second;
    }

    CimPropertyMap properties;
    properties.emplace(PROPERTY_INDICATIONIDENTIFIER,
                       CimValue(idText + UNDERSCORE + LIFECYCLEINDICATION + UNDERSCORE + counter(),
                                cim::adap::STRING));
    properties.emplace(PROPERTY_INDICATIONTIME,
                       CimValue(env::System::getCurrentTimeDateTime(), cim::adap::DATETIME));
    properties.emplace(PROPERTY_SOURCEINSTANCE, CimValue(source));
    if (first != nullptr && second != nullptr)
        properties.emplace(PROPERTY_PREVIOUSINSTANCE, CimValue(first));

    CimObjectPath path(env::System::getHostName(), nameSpace, className, CimPropertyMap());
    CimInstance indication(path, properties);
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    QVK_VERIFY(cimom != nullptr, fl.name(), "Failed to get cimom pointer");
    // Delivered by the queue's thread once the commit has released its locks.
    IndicationQueue::push(path, indication);
}

} // namespace cim::prov
