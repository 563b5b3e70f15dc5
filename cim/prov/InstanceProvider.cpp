#include "cim/prov/InstanceProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ListsFromTheCard.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/Repository.h"

#include <string>
#include <utility>
#include <vector>

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;
using fwk::rep::RepositoryObjectList;

namespace {

// The mapped list of one request and its single clean-up: `run` runs exactly once, whichever path
// reaches it first (success inside the read lock, or the failure path after it).
// A provider that lists from the card (ListsFromTheCard) is listed by the ...BeforeTheHold calls,
// before the operation takes the read lock; every other provider by fetch and fetchListing under
// it. Each operation makes both calls; the list is obtained once (an enumeration that hands on a
// kept answer obtains none, and still cleans up once).
class RequestList {
public:
    explicit RequestList(InstanceProvider& provider)
        : m_Provider(provider), m_FromTheCard(dynamic_cast<ListsFromTheCard*>(&provider) != nullptr) {}
    ~RequestList() = default;
    RequestList(const RequestList&) = delete;
    RequestList& operator=(const RequestList&) = delete;

    void fetchBeforeTheHold(const CimObjectPath* path) {
        if (m_FromTheCard)
            list([&]() { return m_Provider.getMappedObjectList(path); });
    }
    void fetch(const CimObjectPath* path) {
        list([&]() { return m_Provider.getMappedObjectList(path); });
    }
    // The list of an enumeration: within the system of OID `system` when it is not null.
    void fetchListingBeforeTheHold(const fwk::dtype::OID* system) {
        if (m_FromTheCard)
            fetchListing(system);
    }
    void fetchListing(const fwk::dtype::OID* system) {
        list([&]() {
            return system != nullptr ? m_Provider.getMappedObjectListOfSystem(*system)
                                     : m_Provider.getMappedObjectList(nullptr);
        });
    }
    // The list `make` answers (an enumeration's list found another way).
    template <typename Make>
    void fetchWithBeforeTheHold(Make&& make) {
        if (m_FromTheCard)
            list(std::forward<Make>(make));
    }
    template <typename Make>
    void fetchWith(Make&& make) {
        list(std::forward<Make>(make));
    }
    // Whether the provider lists from the card (its list is fetched before the hold).
    bool fromTheCard() const { return m_FromTheCard; }
    RepositoryObjectList* get() const { return m_List.get(); }
    bool hasObjects() const { return m_List != nullptr && !m_List->empty(); }
    // do_cleanup with the list, then the list is deleted.
    void cleanUp() {
        if (m_Done)
            return;
        m_Done = true;
        std::unique_ptr<RepositoryObjectList> list = std::move(m_List);
        m_Provider.do_cleanup(list.get());
    }

private:
    template <typename Map>
    void list(Map&& map) {
        if (m_Listed)
            return;
        m_Listed = true;
        m_List = map();
    }

    InstanceProvider& m_Provider;
    bool const m_FromTheCard;
    std::unique_ptr<RepositoryObjectList> m_List;
    bool m_Listed = false;
    bool m_Done = false;
};

// Runs one template operation: the body under the catch convention, with the clean-up of the
// request list on the failure path (after the body's read lock is gone).
template <typename Body>
auto runRequest(const char* name, CimExceptionStep step, RequestList& list, Body&& body)
    -> decltype(body()) {
    return cim::adap::cimBoundary(QVK_CALL_SITE(name), step, [&]() {
        try {
            return body();
        } catch (...) {
            list.cleanUp();
            throw;
        }
    });
}

// The namespace of the provider's objects: its dispatcher's, or the request's for a provider
// without one.
std::string ownNameSpace(ProviderFacade* dispatcher, const CimObjectPath& request) {
    return dispatcher != nullptr ? dispatcher->getNameSpace() : request.getNameSpace();
}

// Host and namespace for the paths of a collection answer: the request's host, else the local host
// name, and the objects' own namespace (the dispatcher's), never the request's spelling of it.
void resolveHostAndNameSpace(const char* name, const CimObjectPath& request,
                             ProviderFacade* dispatcher, std::string& host, std::string& nameSpace) {
    host = request.getHost();
    if (host.empty())
        host = env::System::getHostName();
    env::Trace::traceDebugFormat("%s -   Using hostname: %s", name, host.c_str());
    nameSpace = ownNameSpace(dispatcher, request);
    QVK_VERIFY(!nameSpace.empty(), name, "Invalid dispatcher");
    env::Trace::traceDebugFormat("%s -   Using namespace: %s", name, nameSpace.c_str());
}

// Fills one object of a collection answer; a provider that skips unfillable objects loses only
// that object (ERROR trace naming it by `describe()`), any other provider the whole request.
// Returns whether the object was filled.
template <typename Describe, typename Fill>
bool fillDescribedOrSkip(const InstanceProvider& provider, const char* name, Describe&& describe, Fill&& fill) {
    if (!provider.skipsUnfillableObjects()) {
        fill();
        return true;
    }
    try {
        fill();
        return true;
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: skipping object %s: %s", name, describe().c_str(), e.toStr().c_str());
    }
    return false;
}

// Refuses a request whose keys do not name the object whose own keys (populateKeyAttributes) are
// `keys`: a key the class does not have (names compare in any case) or a key of another value
// names no instance, CimException 6.
void refuseUnlessNamed(const char* name, const CimObjectPath& request, const CimPropertyMap& keys) {
    std::string refused;
    if (request.keysName(keys, &refused))
        return;
    env::Trace::traceErrorFormat("%s: %s names no instance by key %s", name, request.getClassName().c_str(),
                                 refused.c_str());
    throw CimException(name, cim::adap::CIM_STATUS_NOT_FOUND, "Object Path could not be resolved", __LINE__,
                       __FILE__);
}

// One instance of a collection answer built under the read lock, its deferred step still to run.
struct PendingInstance {
    CimObjectPath path;
    CimPropertyMap properties;
    InstanceProvider::DeferredProperties deferred;
    // populateNonKeyAttributesAsMade's step, run just before the instance is made.
    InstanceProvider::DeferredProperties asMade;
    fwk::dtype::OID oid;
    bool filled = false;  // the deferred step ran (or there was none) and the object is kept
};

} // namespace

InstanceProvider::~InstanceProvider() = default;

ListsFromTheCard::~ListsFromTheCard() = default;

bool InstanceProvider::fillOrSkip(const char* name, fwk::dtype::RepositoryObject* object,
                                  const std::function<void()>& fill) const {
    return fillDescribedOrSkip(
        *this, name,
        [object]() { return object != nullptr ? object->getOID().toStr(false) : std::string("(null)"); }, fill);
}

void InstanceProvider::do_cleanup(RepositoryObjectList*) {}

MappedObjects& MappedObjects::operator=(MappedObjects&& other) noexcept {
    if (this != &other) {
        reset();
        m_Provider = other.m_Provider;
        m_List = std::move(other.m_List);
    }
    return *this;
}

void MappedObjects::reset() {
    std::unique_ptr<RepositoryObjectList> list = std::move(m_List);
    if (list != nullptr && m_Provider != nullptr)
        m_Provider->do_cleanup(list.get());
}

// Value-initialised iterators compare equal: an answer without a list walks nothing.
RepositoryObjectList::const_iterator MappedObjects::begin() const {
    return m_List == nullptr ? RepositoryObjectList::const_iterator() : m_List->cbegin();
}

RepositoryObjectList::const_iterator MappedObjects::end() const {
    return m_List == nullptr ? RepositoryObjectList::const_iterator() : m_List->cend();
}

InstanceProvider::DeferredProperties InstanceProvider::deferNonKeyAttributes(fwk::dtype::RepositoryObject*) {
    return DeferredProperties();
}

InstanceProvider::DeferredProperties InstanceProvider::populateNonKeyAttributesAsMade(
    CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    populateNonKeyAttributes(properties, object);
    return DeferredProperties();
}

std::shared_ptr<const InstanceProvider::KeptListing> InstanceProvider::keptListing(const KeptBuild&) {
    return nullptr;
}

std::string InstanceProvider::ownClassName(const CimObjectPath& request) {
    std::string own = instanceClassName();
    return own.empty() ? request.getClassName() : own;
}

bool InstanceProvider::inOwnNameSpace(const CimObjectPath& path) const {
    ProviderFacade* dispatcher = getDispatcher();
    if (path.nameSpace().empty() || dispatcher == nullptr ||
        CimObjectPath::sameNameSpace(path.nameSpace(), dispatcher->getNameSpace()))
        return true;
    env::Trace::traceInfoFormat("%s: %s names namespace %s, not %s", getProviderClassName().c_str(),
                                path.getClassName().c_str(), path.nameSpace().c_str(),
                                dispatcher->getNameSpace().c_str());
    return false;
}

bool InstanceProvider::answersTo(const CimObjectPath& path, fwk::dtype::RepositoryObject* object) {
    if (!inOwnNameSpace(path))
        return false;
    if (path.keyMap().empty())
        return true;
    CimPropertyMap keys;
    populateKeyAttributes(keys, object);
    std::string refused;
    if (path.keysName(keys, &refused))
        return true;
    env::Trace::traceInfoFormat("%s: %s names no instance by key %s", getProviderClassName().c_str(),
                                path.getClassName().c_str(), refused.c_str());
    return false;
}

std::unique_ptr<RepositoryObjectList> InstanceProvider::namedOnly(std::unique_ptr<RepositoryObjectList> list,
                                                                 const CimObjectPath& path) {
    if (list == nullptr || list->empty())
        return list;
    bool named = false;
    try {
        named = answersTo(path, list->front());
    } catch (...) {
        do_cleanup(list.get());
        throw;
    }
    if (named)
        return list;
    do_cleanup(list.get());
    return std::make_unique<RepositoryObjectList>();
}

std::unique_ptr<RepositoryObjectList> InstanceProvider::objectsNamedBy(const CimObjectPath& path) {
    return namedOnly(getMappedObjectList(&path), path);
}

std::unique_ptr<CimInstance> InstanceProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("InstanceProvider::getInstance");
    RequestList list(*this);
    return runRequest(fl.name(), CimExceptionStep::RETHROW, list, [&]() {
        CimPropertyMap properties;
        DeferredProperties deferred;
        CimObjectPath answerPath;
        list.fetchBeforeTheHold(&path);
        {
            fwk::rep::RepositoryReadLock lock;
            list.fetch(&path);
            if (!list.hasObjects()) {
                env::Trace::traceErrorFormat("%s: failed for objectpath: %s ", fl.name(),
                                             path.toStr(false).c_str());
                throw CimException(fl.name(), cim::adap::CIM_STATUS_NOT_FOUND,
                                   "Object Path could not be resolved", __LINE__, __FILE__);
            }
            env::Trace::traceDebugFormat("%s - found instances from the provider", fl.name());
            populateKeyAttributes(properties, list.get()->front());
            // An instance answers only to its own keys, and its answer carries them: never a value
            // the request gave, whatever its type.
            refuseUnlessNamed(fl.name(), path, properties);
            answerPath = CimObjectPath(path.host(), ownNameSpace(getDispatcher(), path), ownClassName(path), properties);
            populateNonKeyAttributes(properties, list.get()->front());
            if (!kit::Request::current().namesOnly())
                deferred = deferNonKeyAttributes(list.get()->front());
            list.cleanUp();
        }
        if (deferred)
            deferred(properties);
        return std::make_unique<CimInstance>(answerPath, std::move(properties));
    });
}

std::unique_ptr<CimInstances> InstanceProvider::enumerateInstances(const CimObjectPath& path) {
    return enumerateMapped(path, nullptr, nullptr);
}

bool InstanceProvider::enumerateInstancesAsMade(const CimObjectPath& path, const cim::adap::CimInstanceSink& sink) {
    return enumerateMapped(path, nullptr, nullptr, &sink) != nullptr;
}

std::unique_ptr<CimInstances> InstanceProvider::enumerateInstancesOfSystem(const CimObjectPath& path,
                                                                          const fwk::dtype::OID& system) {
    return enumerateMapped(path, &system, nullptr);
}

bool InstanceProvider::enumerateInstancesRelatedBy(const CimObjectPath& path, const fwk::dtype::OID& system,
                                                   const std::string& property, const std::vector<std::string>& values,
                                                   std::unique_ptr<CimInstances>& found) {
    bool related = true;
    MappedList const listing = [&]() {
        std::unique_ptr<RepositoryObjectList> list = getMappedObjectListRelatedBy(property, values, system);
        related = list != nullptr;
        return list;
    };
    std::unique_ptr<CimInstances> instances = enumerateMapped(path, &system, &listing);
    if (!related)
        return false;
    found = std::move(instances);
    return true;
}

bool InstanceProvider::enumerateEveryInstanceRelatedBy(const CimObjectPath& path, const std::string& property,
                                                       const std::vector<std::string>& values,
                                                       std::unique_ptr<CimInstances>& found) {
    bool related = true;
    MappedList const listing = [&]() {
        std::unique_ptr<RepositoryObjectList> list = getMappedObjectListOfEverySystemRelatedBy(property, values);
        related = list != nullptr;
        return list;
    };
    std::unique_ptr<CimInstances> instances = enumerateMapped(path, nullptr, &listing);
    if (!related)
        return false;
    found = std::move(instances);
    return true;
}

bool InstanceProvider::enumerateInstancesNamedBy(const CimObjectPath& path, const fwk::dtype::OID& system,
                                                 const CimObjectPath& named, std::unique_ptr<CimInstances>& found) {
    if (dynamic_cast<ListsFromTheCard*>(this) != nullptr)
        return false;
    MappedList const listing = [&]() { return objectsNamedBy(named); };
    found = enumerateMapped(path, &system, &listing);
    return true;
}

std::unique_ptr<RepositoryObjectList> InstanceProvider::getMappedObjectListRelatedBy(const std::string&,
                                                                                    const std::vector<std::string>&,
                                                                                    const fwk::dtype::OID&) {
    return nullptr;
}

std::unique_ptr<RepositoryObjectList> InstanceProvider::getMappedObjectListOfEverySystemRelatedBy(
    const std::string&, const std::vector<std::string>&) {
    return nullptr;
}

bool InstanceProvider::systemOf(const CimObjectPath& path, fwk::dtype::OID& system) {
    env::FunctionLogger fl("InstanceProvider::systemOf");
    RequestList list(*this);
    return runRequest(fl.name(), CimExceptionStep::CONVERT, list, [&]() {
        bool found = false;
        list.fetchBeforeTheHold(&path);
        {
            fwk::rep::RepositoryReadLock lock;
            list.fetch(&path);
            if (list.hasObjects() && answersTo(path, list.get()->front())) {
                fwk::dtype::TopLevelSystem* owner = list.get()->front()->getTopLevelSystem();
                if (owner != nullptr) {
                    system = owner->getOID();
                    found = true;
                }
            }
            list.cleanUp();
        }
        return found;
    });
}

namespace {

// True when `object` may belong to the system of OID `system`: every object when it is null, and
// an object that names no system (a provider may make objects of its own for a request) is kept.
bool ofSystem(fwk::dtype::RepositoryObject* object, const fwk::dtype::OID* system) {
    if (system == nullptr || object == nullptr)
        return true;
    fwk::dtype::TopLevelSystem* owner = object->getTopLevelSystem();
    if (owner == nullptr)
        return true;
    fwk::dtype::OID const oid = owner->getOID();
    return !(oid < *system) && !(*system < oid);
}

} // namespace

std::unique_ptr<CimInstances> InstanceProvider::enumerateMapped(const CimObjectPath& path,
                                                                const fwk::dtype::OID* system,
                                                                const MappedList* listing,
                                                                const cim::adap::CimInstanceSink* sink) {
    env::FunctionLogger fl("InstanceProvider::enumerateInstances");
    RequestList list(*this);
    return runRequest(fl.name(), CimExceptionStep::CONVERT, list, [&]() {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), path.toStr(false).c_str());
        std::unique_ptr<CimInstances> result;
        std::vector<PendingInstance> pending;
        bool const namesOnly = kit::Request::current().namesOnly();
        // Only an enumeration of every stored object that hands its instances on as they are made
        // may answer what the class kept.
        bool const mayKeep =
            sink != nullptr && !namesOnly && system == nullptr && listing == nullptr && !list.fromTheCard();
        // The listed objects (of the system), built under the hold: each object's keys and its path
        // with them, then its other properties and its deferred step. A listing kept is built whole
        // under the hold (populateNonKeyAttributes, no step) and its paths are bare: each request
        // that hands it on makes them on its own host and namespace.
        auto build = [&](bool keeping) {
            std::vector<PendingInstance> built;
            std::string host;
            std::string nameSpace;
            if (!keeping)
                resolveHostAndNameSpace(fl.name(), path, getDispatcher(), host, nameSpace);
            // Every instance's path is the request's host with the object's own namespace, class
            // and keys.
            std::string const className = ownClassName(path);
            built.reserve(list.get()->size());
            for (fwk::dtype::RepositoryObject* object : *list.get()) {
                if (!ofSystem(object, system))
                    continue;
                fillOrSkip(fl.name(), object, [&]() {
                    CimPropertyMap properties;
                    populateKeyAttributes(properties, object);
                    CimObjectPath newPath(std::string(), std::string(), className, properties);
                    newPath.setHost(host);
                    newPath.setNameSpace(nameSpace);
                    // A key that is not a single value skips the object (its text form refuses
                    // it), whether or not the path is traced.
                    if (!keeping && env::Trace::isEnabled(env::TRACE_DEBUG))
                        env::Trace::traceDebugFormat("%s:   newPath  = %s", fl.name(), newPath.toStr(false).c_str());
                    else
                        for (auto const& key : newPath.keyMap())
                            key.second.text();
                    DeferredProperties asMade;
                    if (sink != nullptr && !namesOnly && !keeping)
                        asMade = populateNonKeyAttributesAsMade(properties, object);
                    else
                        populateNonKeyAttributes(properties, object);
                    DeferredProperties deferred =
                        namesOnly || keeping ? DeferredProperties() : deferNonKeyAttributes(object);
                    built.push_back(PendingInstance{std::move(newPath), std::move(properties), std::move(deferred),
                                                    std::move(asMade), object->getOID()});
                });
            }
            return built;
        };
        bool builtNow = false;  // whether this request made the kept answer (and traced its errors)
        KeptBuild const keep = [&]() {
            builtNow = true;
            KeptListing made;
            env::Trace::ErrorRecording const recording(made.errors);
            list.fetchListing(nullptr);
            made.listed = list.hasObjects();
            if (made.listed)
                for (PendingInstance& entry : build(true))
                    made.instances.push_back(KeptInstance{entry.path.keyMap(), std::move(entry.properties)});
            return made;
        };
        std::shared_ptr<const KeptListing> kept;
        if (listing != nullptr)
            list.fetchWithBeforeTheHold(*listing);
        else
            list.fetchListingBeforeTheHold(system);
        {
            fwk::rep::RepositoryReadLock lock;
            if (mayKeep)
                kept = keptListing(keep);  // handed on below, once the hold is released
            if (kept == nullptr) {
                if (listing != nullptr)
                    list.fetchWith(*listing);
                else
                    list.fetchListing(system);
                if (list.hasObjects()) {
                    result = std::make_unique<CimInstances>();
                    pending = build(false);
                }
            }
            list.cleanUp();
        }
        if (kept != nullptr)
            return handOnKept(fl.name(), path, kept, *sink, !builtNow);
        for (PendingInstance& entry : pending) {
            entry.filled = fillDescribedOrSkip(*this, fl.name(), [&]() { return entry.oid.toStr(false); }, [&]() {
                if (entry.deferred)
                    entry.deferred(entry.properties);
            });
            entry.deferred = nullptr;  // what it copied under the hold goes as soon as it ran
        }
        // The instances are made once every deferred step has run, so that a card step's failure
        // still fails the request before any instance is handed on.
        for (PendingInstance& entry : pending) {
            if (!entry.filled)
                continue;
            if (entry.asMade) {
                bool const made = fillDescribedOrSkip(*this, fl.name(), [&]() { return entry.oid.toStr(false); },
                                                      [&]() { entry.asMade(entry.properties); });
                entry.asMade = nullptr;
                if (!made)
                    continue;
            }
            auto instance = std::make_unique<CimInstance>(std::move(entry.path), std::move(entry.properties));
            if (sink == nullptr)
                result->push_back(std::move(instance));
            else if (!(*sink)(std::move(instance)))
                break;
        }
        return result;
    });
}

std::unique_ptr<CimInstances> InstanceProvider::handOnKept(const char* name, const CimObjectPath& path,
                                                           const std::shared_ptr<const KeptListing>& kept,
                                                           const cim::adap::CimInstanceSink& sink,
                                                           bool tellErrors) {
    std::unique_ptr<CimInstances> result;
    if (!kept->listed)
        return result;
    result = std::make_unique<CimInstances>();
    if (tellErrors)
        for (std::string const& error : kept->errors)
            env::Trace::traceErrorFormat("%s", error.c_str());
    std::string host;
    std::string nameSpace;
    resolveHostAndNameSpace(name, path, getDispatcher(), host, nameSpace);
    if (!nameSpace.empty())
        nameSpace = CimObjectPath::backslashConvert(nameSpace);  // as setNameSpace writes it
    std::string const className = ownClassName(path);
    for (KeptInstance const& one : kept->instances) {
        CimObjectPath newPath(host, nameSpace, className, one.keys);
        if (env::Trace::isEnabled(env::TRACE_DEBUG))
            env::Trace::traceDebugFormat("%s:   newPath  = %s", name, newPath.toStr(false).c_str());
        std::unique_ptr<CimInstance> instance =
            CimInstance::sharing(std::move(newPath), std::shared_ptr<const CimPropertyMap>(kept, &one.properties));
        if (!sink(std::move(instance)))
            break;
    }
    return result;
}

std::unique_ptr<CimInstanceNames> InstanceProvider::instanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl("InstanceProvider::instanceNames");
    RequestList list(*this);
    return runRequest(fl.name(), CimExceptionStep::CONVERT, list, [&]() {
        env::Trace::traceDebugFormat("%s -   Input path = %s", fl.name(), path.toStr(false).c_str());
        std::unique_ptr<CimInstanceNames> result;
        list.fetchBeforeTheHold(nullptr);
        {
            fwk::rep::RepositoryReadLock lock;
            list.fetch(nullptr);
            env::Trace::traceDebugFormat("%s -   Got repository list back", fl.name());
            if (list.hasObjects()) {
                env::Trace::traceDebugFormat("%s -   Repository list is non-empty", fl.name());
                result = std::make_unique<CimInstanceNames>();
                std::string host;
                std::string nameSpace;
                resolveHostAndNameSpace(fl.name(), path, getDispatcher(), host, nameSpace);
                env::Trace::traceDebugFormat("%s -   Iterating over the repository list", fl.name());
                std::string const className = ownClassName(path);
                for (fwk::dtype::RepositoryObject* object : *list.get()) {
                    fillOrSkip(fl.name(), object, [&]() {
                        auto name = std::make_unique<CimObjectPath>();
                        CimPropertyMap properties;
                        populateKeyAttributes(properties, object);
                        name->setHost(host);
                        name->setNameSpace(nameSpace);
                        name->setClassName(className);
                        name->setKeys(properties);
                        std::string const text = name->toStr(false);
                        result->push_back(std::move(name));
                        env::Trace::traceDebugFormat("%s:    name = %s", fl.name(), text.c_str());
                    });
                }
            }
            list.cleanUp();
        }
        return result;
    });
}

} // namespace cim::prov
