#include "cim/prov/ProviderFacade.h"

#include "cim/prov/AssociationSupport.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ListsFromTheCard.h"
#include "cim/prov/MethodArguments.h"
#include "cim/prov/Provider.h"
#include "cim/prov/Request.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/ScopeExit.h"
#include "env/FunctionName.h"
#include "env/Lasting.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/ChangeHold.h"
#include "fwk/dvapi/ClientChange.h"
#include "fwk/rep/Repository.h"

#include <atomic>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;

std::map<std::string, std::unique_ptr<ProviderFacade>>& ProviderFacade::m_Dispatchers =
    env::lastingObject<std::map<std::string, std::unique_ptr<ProviderFacade>>>();
std::atomic<bool> ProviderFacade::m_isIndicationsEnabled{false};
int ProviderFacade::m_CriticalOperations = 0;

namespace {

// Guards m_CriticalOperations. Built on first use and never destroyed, so that a critical section
// closed during static destruction still finds it.
// Guards m_Dispatchers. Built on first use and never destroyed, like criticalMutex below.
env::Mutex& registryMutex() {
    static env::Mutex* mutex = new env::Mutex(env::LockRank::DISPATCHER_REGISTRY);
    return *mutex;
}

env::Mutex& criticalMutex() {
    static env::Mutex* mutex = new env::Mutex(env::LockRank::CRITICAL_OPERATIONS);
    return *mutex;
}

// The registry's key of a namespace: lower-cased, one leading "/" removed.
std::string registryKey(const std::string& nameSpace) {
    std::string key = cim::adap::toLowerAscii(nameSpace);
    if (!key.empty() && key[0] == '/')
        key.erase(0, 1);
    return key;
}

// Error code of the failed namespace lookup before its conversion to CIM status 1.
constexpr int DISPATCHER_NOT_FOUND_CODE = 2;

std::atomic<void (*)()> requestStartHook{nullptr};
// Told of each answer of the net (ProviderFacade::setNetObserverForTesting).
std::atomic<ProviderFacade::NetObserver> netObserver{nullptr};
// Routing operations this thread is inside of; 0 between requests.
thread_local int routingDepth = 0;

// Marks one routing operation on this thread; the outermost one is the start of a request.
class RoutingScope {
public:
    RoutingScope() {
        if (routingDepth++ == 0) {
            void (*hook)() = requestStartHook.load(std::memory_order_acquire);
            if (hook != nullptr)
                hook();
        }
    }
    ~RoutingScope() { --routingDepth; }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;
};

// Every routing operation runs in a request scope: the stored objects it looks up stay valid until
// it returns, whatever the event thread commits meanwhile.
template <typename Body>
auto route(const char* name, Body&& body) -> decltype(body()) {
    RoutingScope const scope;
    kit::RequestScope const request;
    return cimBoundary(QVK_CALL_SITE(name), CimExceptionStep::TRACE_AND_RETHROW,
                       std::forward<Body>(body));
}

void traceCalling(const char* name, Provider* provider, bool atError) {
    std::string const type = provider->getProviderClassName();
    if (atError)
        env::Trace::traceErrorFormat("%s:   calling prov = %s", name, type.c_str());
    else
        env::Trace::traceDebugFormat("%s:   calling prov = %s", name, type.c_str());
}

} // namespace

ProviderFacade::~ProviderFacade() = default;

// ---- registry and flags ----

ProviderFacade* ProviderFacade::getDispatcher(const CimObjectPath& path) {
    env::FunctionLogger fl("ProviderFacade::getDispatcher");
    return route(fl.name(), [&]() {
        env::Trace::traceDebugFormat("%s: Getting dispatcher for namespace: %s", fl.name(),
                                     cim::adap::toLowerAscii(path.getNameSpace()).c_str());
        std::string const nameSpace = registryKey(path.getNameSpace());
        ProviderFacade* found = registered(nameSpace);
        if (found == nullptr) {
            env::Trace::traceErrorFormat("%s: dispatcher lookup failed for namespace: %s",
                                         fl.name(), nameSpace.c_str());
            throw QVK_EXCEPTION(fl.name(), DISPATCHER_NOT_FOUND_CODE, "Dispatcher not found: ",
                                nameSpace);
        }
        env::Trace::traceDebugFormat("%s: Found dispatcher.", fl.name());
        return found;
    });
}

ProviderFacade* ProviderFacade::registered(const std::string& key) {
    env::Lock lock(&registryMutex());
    auto const it = m_Dispatchers.find(key);
    return it != m_Dispatchers.end() ? it->second.get() : nullptr;
}

std::string ProviderFacade::registeredNameSpace(const std::string& nameSpace) {
    ProviderFacade* found = registered(registryKey(nameSpace));
    return found != nullptr ? found->getNameSpace() : nameSpace;
}

std::vector<std::pair<std::string, ProviderFacade*>> ProviderFacade::registeredDispatchers() {
    std::vector<std::pair<std::string, ProviderFacade*>> dispatchers;
    env::Lock lock(&registryMutex());
    for (auto const& entry : m_Dispatchers)
        dispatchers.emplace_back(entry.first, entry.second.get());
    return dispatchers;
}

ProviderFacade* ProviderFacade::findDispatcher(std::string className) {
    env::FunctionLogger fl("ProviderFacade::findDispatcher");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT,
                       [&]() -> ProviderFacade* {
        std::string const key = cim::adap::toLowerAscii(className);
        env::Trace::traceDebugFormat("%s: Find Dispatcher for class %s", fl.name(), key.c_str());
        for (auto const& entry : registeredDispatchers()) {
            ProviderFacade* dispatcher = entry.second;
            if (dispatcher->isExternal()) {
                env::Trace::traceDebugFormat("%s:   External: skipping Dispatcher %s", fl.name(),
                                             entry.first.c_str());
                continue;
            }
            ProviderMap const map = dispatcher->getProviderMap();
            env::Trace::traceDebugFormat("%s:   Look for %s in Dispatcher %s, size = %d", fl.name(),
                                         key.c_str(), entry.first.c_str(),
                                         static_cast<int>(map.size()));
            if (map.count(key) != 0) {
                env::Trace::traceDebugFormat("%s:   Found: returning Dispatcher: Namespace = %s",
                                             fl.name(), dispatcher->getNameSpace().c_str());
                return dispatcher;
            }
        }
        env::Trace::traceDebugFormat("%s: Did not find Dispatcher for class %s", fl.name(),
                                     key.c_str());
        return nullptr;
    });
}

ProviderFacade* ProviderFacade::getOtherDispatcher(ProviderFacade* self) {
    char const* const name = "ProviderFacade::getOtherDispatcher";
    for (auto const& entry : registeredDispatchers()) {
        ProviderFacade* dispatcher = entry.second;
        env::Trace::traceDebugFormat("%s: Checking other Dispatcher %s ...", name,
                                     dispatcher->getNameSpace().c_str());
        if (dispatcher != self && !dispatcher->isExternal()) {
            env::Trace::traceDebugFormat("%s: Returning other Dispatcher %s ...", name,
                                         dispatcher->getNameSpace().c_str());
            return dispatcher;
        }
    }
    return nullptr;
}

void ProviderFacade::registerDispatcher(std::unique_ptr<ProviderFacade> dispatcher) {
    QVK_VERIFY(dispatcher != nullptr, "ProviderFacade::registerDispatcher", "Invalid dispatcher");
    std::string const key = cim::adap::toLowerAscii(dispatcher->getNameSpace());
    std::unique_ptr<ProviderFacade> replaced;
    {
        env::Lock lock(&registryMutex());
        replaced = std::move(m_Dispatchers[key]);
        m_Dispatchers[key] = std::move(dispatcher);
    }
}

void ProviderFacade::deleteDispatchers(const char* traceName) {
    // Emptied before the dispatchers die, so that nothing reaches a dispatcher being deleted
    // through the registry.
    std::vector<std::remove_reference_t<decltype(m_Dispatchers)>::node_type> dispatchers;
    {
        env::Lock lock(&registryMutex());
        while (!m_Dispatchers.empty())
            dispatchers.push_back(m_Dispatchers.extract(m_Dispatchers.begin()));
    }
    for (auto& entry : dispatchers) {
        if (traceName != nullptr)
            env::Trace::traceDebugFormat("%s:   Deleting Dispatcher : %s", traceName,
                                         entry.key().c_str());
        entry.mapped().reset();
    }
}

void ProviderFacade::setRequestStartHook(void (*hook)()) {
    requestStartHook.store(hook, std::memory_order_release);
}

void ProviderFacade::setNetObserverForTesting(NetObserver observer) {
    netObserver.store(observer, std::memory_order_release);
}

void ProviderFacade::flagCriticalOperation() {
    env::Lock lock(&criticalMutex());
    ++m_CriticalOperations;
}

void ProviderFacade::unflagCriticalOperation() {
    env::Lock lock(&criticalMutex());
    --m_CriticalOperations;
}

bool ProviderFacade::shouldUnload() {
    env::Lock lock(&criticalMutex());
    return m_CriticalOperations == 0;
}

// ---- single-provider routing ----

namespace {

constexpr char UNSUPPORTED_CLASS[] = "%s - unsupported class requested, returning null.";

// Runs `body`, a request whose arguments (or properties) did not fit what the class declares of
// them: the class's own rules read them and answer what they find wrong as they say, in their
// order, whatever that answer is (a return code, or a failure of any CIM status, the value
// reader's own among them). Only where its steps would take a misfit value to the card to change
// something does the declaration answer instead (`answer`: it may throw): every command that may
// change the card is held back while `body` runs (fwk::dvapi::ChangeHold), and once one was,
// nothing `body` answers afterwards stands. `name` is the traces'; `path` and `request` (the
// method's name, or the write's) are what the net observer is told.
template <typename Body, typename Answer>
auto underTheNet(const char* name, const CimObjectPath& path, const std::string& request, Body&& body,
                 Answer&& answer) -> decltype(body()) {
    {
        fwk::dvapi::ChangeHold const held;
        try {
            auto result = body();
            if (held.held() == 0)
                return result;
        } catch (CimException& e) {
            if (held.held() == 0)
                throw;
            env::Trace::traceErrorFormat("%s: caught CimException: %s", name, e.toStr().c_str());
        } catch (env::QelaException&) {
            if (held.held() == 0)
                throw;
        } catch (...) {
            if (held.held() == 0)
                throw;
            env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
        }
    }
    if (ProviderFacade::NetObserver const observer = netObserver.load(std::memory_order_acquire))
        observer(path.getClassName(), request);
    return answer();
}

// The first property of `instance` that does not fit what the provider declares of the
// properties its CreateInstance (`creation`) or ModifyInstance reads (none where it declares none).
std::optional<kit::Refusal> propertyRefusal(const Provider& provider, const CimInstance& instance, bool creation) {
    kit::Rows<kit::ParameterRow> const rows = provider.writtenProperties(creation);
    if (rows.count == 0)
        return std::nullopt;
    return kit::refusalOf(kit::Arguments{rows, kit::INVALID_PARAMETER_STATUS}, instance.propertyMap());
}

// The provider's `write` of `instance`, under the net of its declared properties: what does not
// fit them and would change the card is CIM status 4 (CIM_ERR_INVALID_PARAMETER) naming the
// property; every other answer is the class's own.
template <typename Write>
auto writeUnderTheNet(const char* name, const Provider& provider, const CimObjectPath& path, const CimInstance& instance,
                      bool creation, Write&& write) -> decltype(write()) {
    std::optional<kit::Refusal> const refusal = propertyRefusal(provider, instance, creation);
    if (!refusal)
        return write();
    return underTheNet(name, path, creation ? "CreateInstance" : "ModifyInstance", write, [&]() -> decltype(write()) {
        kit::answerRefusal(*refusal, name);  // throws: properties have no return code
        return {};
    });
}

// What a client whose change's record did not reach the disk is answered: CIM status 1
// (CIM_ERR_FAILED) saying why, and whether the card was changed all the same. When it was, the
// provider first takes in the card's reports of the change (ClientChange::catchUpWithTheCard), so
// that it lists what the card holds when the client hears of it; the card keeps the change.
void refuseUnrecorded(const fwk::dvapi::ClientChange& change, const char* name) {
    if (!change.unrecorded())
        return;
    std::string message;
    if (change.cardChanged()) {
        change.catchUpWithTheCard();
        message = "The card was changed, but the record of the change was not written: " + change.reason() +
                  ". The change stays on the card, and the provider lists what the card holds";
    } else {
        message = "Nothing was changed: the record of the change could not be written, " + change.reason();
    }
    env::Trace::traceErrorFormat("%s - %s", name, message.c_str());
    throw CimException(name, cim::adap::CIM_STATUS_FAILED, message, __LINE__, __FILE__);
}

// Runs `body`, a request that changes what the provider stores or the card holds and answers a
// client about it (a method, a creation, modification or deletion of an instance), as a
// fwk::dvapi::ClientChange: once it has returned or thrown, `settle` (which must not throw) puts
// what it noted for its answer on the disk, and when a record of it did not reach the disk the
// answer is refuseUnrecorded's, whatever `body` answered (`refused` runs first: a method's out
// arguments go). A request inside another's change (a provider calling another's method) leaves
// the answer to the outermost one.
template <typename Body, typename Settle, typename Refused>
auto asClientChange(const char* name, Body&& body, Settle&& settle, Refused&& refused) -> decltype(body()) {
    fwk::dvapi::ClientChange const change;
    if (!change.outermost())
        return body();
    bool answered = false;
    auto answer = [&]() {
        answered = true;
        settle();
        if (change.unrecorded()) {
            refused();
            refuseUnrecorded(change, name);
        }
    };
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            answer();
            return;
        } else {
            auto result = body();
            answer();
            return result;
        }
    } catch (...) {
        // A failure of the body is answered as not recorded too when a record failed.
        if (!answered)
            answer();
        throw;
    }
}

// asClientChange for a request with nothing noted for its answer.
template <typename Body>
auto asClientChange(const char* name, Body&& body) -> decltype(body()) {
    return asClientChange(name, std::forward<Body>(body), []() {}, []() {});
}

// Runs `call` with the provider of `path` under the routing catch convention; without a provider
// traces `missingFormat` (at DEBUG or ERROR) and answers an empty result.
template <typename Call>
auto routeToProvider(ProviderFacade& facade, const char* name, const CimObjectPath& path,
                     const char* missingFormat, bool missingAtDebug, Call&& call)
    -> decltype(call(static_cast<Provider*>(nullptr))) {
    using Result = decltype(call(static_cast<Provider*>(nullptr)));
    return route(name, [&]() -> Result {
        Provider* provider = facade.getProvider(path);
        if (provider == nullptr) {
            if (missingAtDebug)
                env::Trace::traceDebugFormat(missingFormat, name);
            else
                env::Trace::traceErrorFormat(missingFormat, name);
            return Result();
        }
        return call(provider);
    });
}

} // namespace

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return cim::adap::toLowerAscii(a) == cim::adap::toLowerAscii(b);
}

// What a request answers when its path names no instance of its class (a method answers its own
// text for its target, ProviderFacade::executeMethod).
constexpr char PATH_NOT_RESOLVED[] = "Object Path could not be resolved";
constexpr char TARGET_NOT_FOUND[] = "ServicePath Instance was not found";

CimException pathNotResolved(const char* name, const CimObjectPath& path, const char* message = PATH_NOT_RESOLVED) {
    env::Trace::traceErrorFormat("%s: %s names no instance of its class", name, path.toStr(false).c_str());
    return CimException(name, cim::adap::CIM_STATUS_NOT_FOUND, message, __LINE__, __FILE__);
}

// Whether every key the request names is a key of the class's instances (names in any case):
// asked of the provider's own instance names, only after its getInstance failed. A request that
// leaves a key out is not refused here (the provider's own failure stands), nor is any request
// on a class that lists no instance: nothing is learnt of its keys.
bool keysOfTheClass(Provider& provider, const CimObjectPath& path) {
    std::unique_ptr<CimInstanceNames> names;
    try {
        names = provider.instanceNames(path);
    } catch (CimException&) {
        return true;  // nothing learnt: the first failure stands
    }
    if (names == nullptr || names->size() == 0 || *names->begin() == nullptr)
        return true;
    CimPropertyMap const& own = (*names->begin())->keyMap();
    for (auto const& key : path.keyMap()) {
        if (CimObjectPath::isEmptyText(key.second))
            continue;  // an empty key the class does not have asks for nothing
        bool known = false;
        for (auto const& mine : own)
            known = known || sameName(key.first, mine.first);
        if (!known)
            return false;
    }
    return true;
}

// The provider of the end class `className` (this dispatcher's, else the one serving its class
// word), or null.
Provider* endProvider(ProviderFacade& facade, const std::string& className) {
    if (Provider* own = facade.getProvider(CimObjectPath("", facade.getNameSpace(), className, {})))
        return own;
    ProviderFacade* other = ProviderFacade::findDispatcher(trimClassNamePrefix(className, false));
    return other != nullptr ? other->getProvider(CimObjectPath("", other->getNameSpace(), className, {})) : nullptr;
}

// Whether every reference an association path names resolves to an object of this system, asked
// only after the association's getInstance failed: a reference that is not a path, names a class
// no dispatcher serves, or names no instance of it (by the key rule) means the association
// instance does not exist. An end's own failure other than "not found" tells nothing (true: the
// first failure stands). A key of an empty text is no reference. Costs one look-up per end,
// whatever the size of the system.
bool endsResolve(ProviderFacade& facade, const CimObjectPath& path) {
    for (auto const& key : path.keyMap()) {
        if (CimObjectPath::isEmptyText(key.second))
            continue;  // no end: the provider's count of ends tells a role sent empty
        std::optional<CimObjectPath> const end = CimObjectPath::ofReference(key.second, "ProviderFacade::endsResolve");
        if (!end || end->className().empty())
            return false;
        Provider* provider = endProvider(facade, end->className());
        if (provider == nullptr)
            return false;
        try {
            if (provider->getInstance(*end) == nullptr)
                return false;
        } catch (CimException& e) {
            if (e.getErrorCode() == cim::adap::CIM_STATUS_NOT_FOUND)
                return false;
        }
    }
    return true;
}

// Whether the references of an association path may name objects, asked before the association
// provider fetches its ends in full (their card reads included): every reference must be a path
// of a class, and an end an instance provider serves must name one of its objects by the key
// rule (looked up under a read hold, as a method's target is; a provider that lists from the card
// is not asked). A key of an empty text names no end: one of the class's roles so sent names no
// association instance, another key is one the class does not have, which asks for nothing. A key
// with a value that is no role of a class whose roles the provider knows names no association
// instance either, said before anything is looked up: its value is no end to look for, here or at
// the CIM server.
// False names no association instance.
bool endsMayBeNamed(ProviderFacade& facade, Provider& association, const CimObjectPath& path) {
    std::vector<CimObjectPath> ends;
    for (auto const& key : path.keyMap()) {
        bool const role = association.isRole(path.className(), key.first);
        if (CimObjectPath::isEmptyText(key.second)) {
            if (role)
                return false;
            continue;
        }
        if (!role && association.knowsKeysOf(path.className()))
            return false;
        std::optional<CimObjectPath> end = CimObjectPath::ofReference(key.second, "ProviderFacade::endsMayBeNamed");
        if (!end || end->className().empty())
            return false;
        ends.push_back(std::move(*end));
    }
    for (CimObjectPath const& end : ends) {
        auto* instances = dynamic_cast<InstanceProvider*>(endProvider(facade, end.className()));
        if (instances == nullptr || dynamic_cast<ListsFromTheCard*>(instances) != nullptr)
            continue;
        fwk::rep::RepositoryReadLock hold;
        if (instances->namedObjectsOf(end).empty())
            return false;
    }
    return true;
}

// The answer of a getInstance as the server receives it: the object answers only to its own keys.
// Its own value of a key is its property of that name (names in any case), else its path's key;
// every key of the request must name it (CimObjectPath::keysName), else the path named no
// instance (code 6). The answer's path keeps only keys that are properties of the instance, each
// with the property's value, so that nothing the request gave is echoed, in the type the instance
// shows it.
std::unique_ptr<CimInstance> onOwnKeys(const char* name, const CimObjectPath& path,
                                       std::unique_ptr<CimInstance> instance, const char* notFound) {
    // Names as the instance spells them are found in place; only another spelling has the
    // properties searched in any case.
    auto propertyOf = [&](const std::string& key) -> const CimValue* {
        if (const CimValue* exact = instance->findProperty(key))
            return exact;
        for (auto const& property : instance->propertyMap())
            if (sameName(property.first, key))
                return &property.second;
        return nullptr;
    };
    CimObjectPath const& answer = instance->objectPath();
    CimPropertyMap own;
    for (auto const& key : path.keyMap()) {
        // A key the object does not have, sent empty, asks for nothing (keysName), even where the
        // class shows a property of that name.
        if (CimObjectPath::isEmptyText(key.second) && answer.getKey(key.first).isNul())
            continue;
        const CimValue* property = propertyOf(key.first);
        if (property == nullptr)
            throw pathNotResolved(name, path, notFound);
        own.emplace(key.first, property->isNul() ? answer.getKey(key.first) : *property);
    }
    std::string refused;
    if (!path.keysName(own, &refused)) {
        env::Trace::traceErrorFormat("%s: key %s names another instance", name, refused.c_str());
        throw pathNotResolved(name, path, notFound);
    }
    CimPropertyMap keys;
    bool changed = false;
    for (auto const& key : answer.keyMap()) {
        const CimValue* property = propertyOf(key.first);
        if (property == nullptr) {
            changed = true;
            continue;
        }
        bool const fromProperty = !property->isNul() && !(*property == key.second);
        changed = changed || fromProperty;
        keys.emplace(key.first, fromProperty ? *property : key.second);
    }
    if (changed)
        instance->setObjectPath(CimObjectPath(answer.host(), answer.nameSpace(), answer.className(), keys));
    return instance;
}

} // namespace

std::unique_ptr<CimInstance> ProviderFacade::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("ProviderFacade::getInstance");
    return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, true,
                           [&](Provider* provider) { return provider->getInstance(path); });
}

std::unique_ptr<CimInstance> ProviderFacade::getInstanceOnOwnKeys(const CimObjectPath& path) {
    return getInstanceOnOwnKeys(path, PATH_NOT_RESOLVED);
}

std::unique_ptr<CimInstance> ProviderFacade::getInstanceOnOwnKeys(const CimObjectPath& path, const char* notFound) {
    env::FunctionLogger fl("ProviderFacade::getInstanceOnOwnKeys");
    return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, true,
                           [&](Provider* provider) -> std::unique_ptr<CimInstance> {
        // An association whose reference is not a path, or names no object, names no pair: said
        // before its provider reads its ends.
        if (provider->isAssociationProvider() && !endsMayBeNamed(*this, *provider, path))
            throw pathNotResolved(fl.name(), path, notFound);
        std::unique_ptr<CimInstance> instance;
        try {
            instance = provider->getInstance(path);
        } catch (CimException& e) {
            // A path that names a key the class does not have ("Extra" alone), or an association
            // path with an end that is not there, names no instance, however the provider failed
            // on it.
            if (e.getErrorCode() != cim::adap::CIM_STATUS_NOT_FOUND &&
                (!keysOfTheClass(*provider, path) ||
                 (provider->isAssociationProvider() && !endsResolve(*this, path))))
                throw pathNotResolved(fl.name(), path, notFound);
            throw;
        }
        // A provider that answers no instance for the path: the path names none.
        if (instance == nullptr)
            throw pathNotResolved(fl.name(), path, notFound);
        return onOwnKeys(fl.name(), path, std::move(instance), notFound);
    });
}

std::unique_ptr<CimInstances> ProviderFacade::enumerateInstances(const CimObjectPath& path) {
    env::FunctionLogger fl("ProviderFacade::enumerateInstances");
    return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, false, [&](Provider* provider) {
        traceCalling(fl.name(), provider, false);
        std::unique_ptr<CimInstances> result = provider->enumerateInstances(path);
        if (result == nullptr) {
            env::Trace::traceErrorFormat("%s - requestedProvider enumerateInstances call returned NULL",
                                         fl.name());
            result = std::make_unique<CimInstances>();
        }
        env::Trace::traceDebugFormat("%s -   delivering %d instances for %s", fl.name(),
                                     static_cast<int>(result->size()), path.toStr(false).c_str());
        return result;
    });
}

bool ProviderFacade::enumerateInstancesInto(const CimObjectPath& path, const cim::adap::CimInstanceSink& sink) {
    env::FunctionLogger fl("ProviderFacade::enumerateInstances");
    return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, false, [&](Provider* provider) {
        traceCalling(fl.name(), provider, false);
        int delivered = 0;
        bool const listed = provider->enumerateInstancesInto(path, [&](std::unique_ptr<CimInstance> instance) {
            ++delivered;
            return sink(std::move(instance));
        });
        if (!listed)
            env::Trace::traceErrorFormat("%s - requestedProvider enumerateInstances call returned NULL",
                                         fl.name());
        env::Trace::traceDebugFormat("%s -   delivering %d instances for %s", fl.name(), delivered,
                                     path.toStr(false).c_str());
        return true;
    });
}

std::unique_ptr<CimInstanceNames> ProviderFacade::instanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl("ProviderFacade::instanceNames");
    return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, false, [&](Provider* provider) {
        traceCalling(fl.name(), provider, false);
        std::unique_ptr<CimInstanceNames> result = provider->instanceNames(path);
        if (result == nullptr) {
            std::string const type = provider->getProviderClassName();
            std::string const text = path.toStr(false);
            env::Trace::traceErrorFormat(
                "%s -   ERROR: requestedProvider %s instanceNames call returned NULL for %s",
                fl.name(), type.c_str(), text.c_str());
            env::Trace::traceErrorFormat("%s -   ERROR: returning empty list for now - temporary",
                                         fl.name());
            return std::make_unique<CimInstanceNames>();
        }
        env::Trace::traceDebugFormat("%s -   delivering %d paths for %s", fl.name(),
                                     static_cast<int>(result->size()), path.toStr(false).c_str());
        return result;
    });
}

std::unique_ptr<CimObjectPath> ProviderFacade::createInstance(const CimObjectPath& path,
                                                              const CimInstance& instance) {
    env::FunctionLogger fl("ProviderFacade::createInstance");
    return asClientChange(fl.name(), [&]() {
        return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, false, [&](Provider* provider) {
            return writeUnderTheNet(fl.name(), *provider, path, instance, true,
                                    [&]() { return provider->createInstance(path, instance); });
        });
    });
}

namespace {

// Whether `path` names no object, as its GetInstance answers it (CimException 6; names only,
// nothing read from the card): an object that is not there, a key of another value, a key the
// class does not have, a key the look-up reads left out. Any other failure tells nothing (false).
bool namesNoObject(ProviderFacade& facade, const CimObjectPath& path) {
    kit::NamesOnly const names;
    try {
        facade.getInstanceOnOwnKeys(path);
    } catch (CimException& e) {
        return e.getErrorCode() == cim::adap::CIM_STATUS_NOT_FOUND;
    }
    return false;
}

// A modification or deletion acts only on the object the path names by the key rule, however
// leniently the class's own look-up finds one: a path that names none is refused before the
// provider is asked.
void refuseUnlessNamesAnObject(ProviderFacade& facade, const char* name, const CimObjectPath& path) {
    if (namesNoObject(facade, path))
        throw pathNotResolved(name, path);
}

} // namespace

std::unique_ptr<CimObjectPath> ProviderFacade::updateInstance(const CimObjectPath& path,
                                                              const CimInstance& instance) {
    env::FunctionLogger fl("ProviderFacade::updateInstance");
    return asClientChange(fl.name(), [&]() {
        return routeToProvider(*this, fl.name(), path, UNSUPPORTED_CLASS, false, [&](Provider* provider) {
            refuseUnlessNamesAnObject(*this, fl.name(), path);
            return writeUnderTheNet(fl.name(), *provider, path, instance, false,
                                    [&]() { return provider->updateInstance(path, instance); });
        });
    });
}

void ProviderFacade::deleteInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("ProviderFacade::deleteInstance");
    asClientChange(fl.name(), [&]() {
        routeToProvider(*this, fl.name(), path, "%s - unsupported class requested, returning", false,
                        [&](Provider* provider) {
            refuseUnlessNamesAnObject(*this, fl.name(), path);
            provider->deleteInstance(path);
        });
    });
}

namespace {

// The filter calls convert nothing: without a provider they answer 0.
template <typename Call>
unsigned int filterOnProvider(ProviderFacade& facade, const char* name, const CimObjectPath& path,
                              Call&& call) {
    Provider* provider = facade.getProvider(path);
    if (provider == nullptr) {
        env::Trace::traceErrorFormat("%s - unsupported class requested, returning zero.", name);
        return 0;
    }
    traceCalling(name, provider, false);
    return static_cast<unsigned int>(call(provider));
}

} // namespace

unsigned int ProviderFacade::activateFilter(const CimObjectPath& path, const std::string& filter) {
    env::FunctionLogger fl("ProviderFacade::activateFilter");
    return filterOnProvider(*this, fl.name(), path,
                            [&](Provider* provider) { return provider->activateFilter(path, filter); });
}

unsigned int ProviderFacade::deActivateFilter(const CimObjectPath& path, const std::string& filter) {
    env::FunctionLogger fl("ProviderFacade::deActivateFilter");
    return filterOnProvider(*this, fl.name(), path,
                            [&](Provider* provider) { return provider->deActivateFilter(path, filter); });
}

unsigned int ProviderFacade::isIndicationToBeGenerated(const std::string& className, int eventType) {
    env::FunctionLogger fl("ProviderFacade::isIndicationToBeGenerated");
    std::string const filterClass = env::VENDOR_STRING + "_IndicationFilter";
    ProviderFacade* dispatcher = findDispatcher(filterClass);
    if (dispatcher == nullptr) {
        env::Trace::traceErrorFormat("%s: Invalid dispatcher handle", fl.name());
        return 0;
    }
    CimObjectPath const filterPath("", dispatcher->getNameSpace(), filterClass, CimPropertyMap());
    Provider* provider = dispatcher->getProvider(filterPath);
    if (provider == nullptr)
        return 0;
    return static_cast<unsigned int>(provider->isIndicationToBeGenerated(className, eventType));
}

// ---- method routing ----

namespace {

// The first argument of `inArgs` that does not fit what the provider declares of `methodName`
// (none for a method it does not declare).
std::optional<kit::Refusal> declaredRefusal(const Provider& provider, const std::string& methodName,
                                            const CimPropertyMap& inArgs) {
    const kit::MethodSignature* signature = kit::signatureOf(provider.methodSignatures(), methodName);
    return signature != nullptr ? kit::refusalOf(signature->arguments, inArgs) : std::nullopt;
}

} // namespace

CimValue ProviderFacade::executeMethod(const CimObjectPath& path, const std::string& methodName,
                                       const CimPropertyMap& inArgs, CimPropertyMap& outArgs) {
    env::FunctionLogger fl("ProviderFacade::executeMethod");
    // The target found below stays valid for the whole method, card commands included.
    kit::RequestScope request;
    // What the method recorded in place for its answer (a job's record of the call) is on the disk
    // before the answer, whatever the answer is: the providers' holds have ended by then. What it
    // changed answers an error when a record of it is not on the disk.
    auto const answered = env::onScopeExit([&]() { request.request().persistAnswered(); });
    return asClientChange(
        fl.name(), [&]() { return runMethod(path, methodName, inArgs, outArgs); },
        [&]() { request.request().persistAnswered(); }, [&]() { outArgs.clear(); });
}

CimValue ProviderFacade::runMethod(const CimObjectPath& path, const std::string& methodName,
                                   const CimPropertyMap& inArgs, CimPropertyMap& outArgs) {
    env::FunctionLogger fl("ProviderFacade::executeMethod");
    try {
        Provider* provider = getProvider(path);
        if (provider == nullptr) {
            env::Trace::traceErrorFormat("%s - unsupported class requested: %s", fl.name(),
                                         path.getClassName().c_str());
            throw CimException(fl.name(), cim::adap::CIM_STATUS_NOT_SUPPORTED,
                               "No provider serves the methods of class " + path.getClassName(),
                               __LINE__, __FILE__);
        }
        // The instance only proves that the target exists; it is freed at once, and the method
        // does not run on a path that names none. It is proved as the GetInstance of a client
        // (getInstanceOnOwnKeys): a path that names no object (the provider's null answer
        // included), lacks a key its look-up needs or names a key the class has not is answered
        // as GetInstance answers it, whatever the method would have read.
        getInstanceOnOwnKeys(path, TARGET_NOT_FOUND);
        std::optional<kit::Refusal> const refusal = declaredRefusal(*provider, methodName, inArgs);
        if (!refusal) {
            CimValue result = provider->executeMethod(path, methodName, inArgs, outArgs);
            env::Trace::traceDebugFormat("%s -   executeMethod returned CimValue %s", fl.name(),
                                         result.toStr(true).c_str());
            return result;
        }
        // Arguments that do not fit the method's declaration: the method's own rules answer them,
        // the declaration only what would fail internally or change the card.
        CimValue result = underTheNet(
            fl.name(), path, methodName, [&]() { return provider->executeMethod(path, methodName, inArgs, outArgs); },
            [&]() {
                outArgs.clear();
                return kit::answerRefusal(*refusal, fl.name());
            });
        env::Trace::traceDebugFormat("%s -   executeMethod returned CimValue %s", fl.name(), result.toStr(true).c_str());
        return result;
    } catch (CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw;
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        return CimValue(cim::adap::CIM_ERR_FAILED, cim::adap::UINT32);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        throw CimException(fl.name(), cim::adap::CIM_STATUS_FAILED,
                           cim::adap::UNEXPECTED_SYSTEM_EXCEPTION, __LINE__, __FILE__);
    }
}

// ---- association routing ----

CimObjectPath ProviderFacade::ownRoot(const CimObjectPath& root) {
    if (getProvider(root) == nullptr)
        return root;
    // Only the root's path is wanted: nothing of it is read from the card.
    kit::NamesOnly const names;
    std::unique_ptr<CimInstance> const own = getInstanceOnOwnKeys(root);
    return own != nullptr ? own->objectPath() : root;
}

template <typename Collection, typename Call>
std::unique_ptr<Collection> ProviderFacade::routeAssociation(const char* name, bool callTraceAtError,
                                                             const CimObjectPath& assocClassPath,
                                                             const CimObjectPath& objectPath, Call&& call) {
    return route(name, [&]() {
        // The providers of one request share the end lists they fetch.
        AssociationRequest const request;
        CimObjectPath const root = ownRoot(objectPath);
        std::vector<Provider*> providers;
        if (!assocClassPath.getClassName().empty()) {
            env::Trace::traceDebugFormat("%s -   Request assocClass = %s", name,
                                         assocClassPath.toStr(false).c_str());
            if (Provider* named = getProvider(assocClassPath))
                providers.push_back(named);
        }
        if (providers.empty())
            providers = getAssociationProviders();
        auto result = std::make_unique<Collection>();
        for (Provider* provider : providers) {
            traceCalling(name, provider, callTraceAtError);
            std::unique_ptr<Collection> part = call(provider, root);
            if (part != nullptr)
                result->appendAll(*part);
        }
        return result;
    });
}

std::unique_ptr<CimInstances> ProviderFacade::References(const CimObjectPath& assocClassPath,
                                                         const CimObjectPath& objectPath,
                                                         std::string role) {
    env::FunctionLogger fl("ProviderFacade::References");
    return routeAssociation<CimInstances>(fl.name(), true, assocClassPath, objectPath,
                                          [&](Provider* p, const CimObjectPath& root) {
        return p->References(root, assocClassPath, role);
    });
}

std::unique_ptr<CimInstanceNames> ProviderFacade::ReferenceNames(const CimObjectPath& assocClassPath,
                                                                 const CimObjectPath& objectPath,
                                                                 std::string role) {
    env::FunctionLogger fl("ProviderFacade::ReferenceNames");
    return routeAssociation<CimInstanceNames>(fl.name(), false, assocClassPath, objectPath,
                                              [&](Provider* p, const CimObjectPath& root) {
        return p->ReferenceNames(root, assocClassPath, role);
    });
}

std::unique_ptr<CimInstances> ProviderFacade::Associators(const CimObjectPath& assocClassPath,
                                                          const CimObjectPath& objectPath,
                                                          const std::string& resultClass,
                                                          std::string role, std::string resultRole) {
    env::FunctionLogger fl("ProviderFacade::Associators");
    return routeAssociation<CimInstances>(fl.name(), false, assocClassPath, objectPath,
                                          [&](Provider* p, const CimObjectPath& root) {
        return p->Associators(root, assocClassPath, resultClass, role, resultRole);
    });
}

std::unique_ptr<CimInstanceNames> ProviderFacade::AssociatorNames(
    const CimObjectPath& assocClassPath, const CimObjectPath& objectPath,
    const std::string& resultClass, std::string role, std::string resultRole) {
    env::FunctionLogger fl("ProviderFacade::AssociatorNames");
    return routeAssociation<CimInstanceNames>(fl.name(), false, assocClassPath, objectPath,
                                              [&](Provider* p, const CimObjectPath& root) {
        return p->AssociatorNames(root, assocClassPath, resultClass, role, resultRole);
    });
}

void ProviderFacade::populateAssociationProviders(const ProviderTable& providers) {
    char const* const name = QVK_FUNCTION_NAME("populateAssociationProviders");
    route(name, [&]() {
        std::set<std::string> classes;
        for (Provider* known : m_AssociationProviders)
            classes.insert(known->getProviderClassName());
        for (auto const& entry : providers) {
            QVK_VERIFY(entry.second != nullptr, name, "Provider lookup failed");
            std::string const type = entry.second->getProviderClassName();
            if (entry.second->isAssociationProvider() && classes.insert(type).second)
                m_AssociationProviders.push_back(entry.second);
        }
    });
}

namespace {

// The scan initializeIndications runs; constant-initialized, so installed before any call.
std::atomic<void (*)()> startupEventsScan{nullptr};

} // namespace

void ProviderFacade::setStartupEventsScan(void (*scan)()) { startupEventsScan.store(scan); }

void ProviderFacade::initializeIndications() {
    env::FunctionLogger fl("ProviderFacade::initializeIndications()");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        char const* const description = "AlertIndicationProvider for startup events";
        env::Trace::traceDebugFormat("%s:   Calling %s", fl.name(), description);
        try {
            void (*const scan)() = startupEventsScan.load();
            if (scan == nullptr)
                throw QVK_EXCEPTION(fl.name(), 1, "No startup events scan");
            scan();
        } catch (...) {
            env::Trace::traceErrorFormat("%s: caught Exception calling : %s, continuing ...",
                                         fl.name(), description);
        }
    });
}

} // namespace cim::prov
