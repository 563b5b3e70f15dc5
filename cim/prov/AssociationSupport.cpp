#include "cim/prov/AssociationSupport.h"

#include "cim/adap/CimText.h"
#include "cim/adap/CimomFacade.h"
#include "env/System.h"
#include "env/Lock.h"
#include "env/Constants.h"
#include "env/Mutex.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace cim::prov {

bool verbose = false;
bool verbose1 = false;

std::string trimClassNamePrefix(std::string name, bool lower) {
    std::string::size_type const underscore = name.find('_');
    if (underscore != std::string::npos)
        name.erase(0, underscore + 1);
    return lower ? cim::adap::toLowerAscii(std::move(name)) : name;
}

namespace {

struct AnswerCache {
    env::Mutex mutex{env::LockRank::ASSOCIATION_ANSWERS};
    unsigned long long installation QVK_GUARDED_BY(mutex) = 0;  // of the server the answers are from
    std::map<std::string, bool> answers QVK_GUARDED_BY(mutex);
};

// Built on first use and never destroyed: requests may still run while statics are torn down.
AnswerCache& answerCache() {
    static AnswerCache* cache = new AnswerCache();
    return *cache;
}

} // namespace

bool SubClassCache::isSubClass(const cim::adap::CimObjectPath& path, const std::string& className) {
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    if (cimom == nullptr)
        return false;
    std::string const key = cim::adap::toLowerAscii(path.getNameSpace() + "\n" + path.getClassName() +
                                                    "\n" + className);
    unsigned long long const installation = cimom->installation();
    AnswerCache& cache = answerCache();
    {
        env::Lock lock(&cache.mutex);
        if (cache.installation != installation) {
            cache.answers.clear();
            cache.installation = installation;
        }
        auto const it = cache.answers.find(key);
        if (it != cache.answers.end())
            return it->second;
    }
    // Asked without the lock: the server's up-call may take its own time and locks.
    cim::adap::CimObjectPath asked = path;
    bool const answer = cimom->isSubClass(asked, className);
    env::Lock lock(&cache.mutex);
    if (cache.installation == installation) {
        if (cache.answers.size() >= ANSWER_LIMIT)
            cache.answers.clear();
        cache.answers[key] = answer;
    }
    return answer;
}

std::size_t SubClassCache::size() {
    AnswerCache& cache = answerCache();
    env::Lock lock(&cache.mutex);
    return cache.answers.size();
}

void SubClassCache::clear() {
    AnswerCache& cache = answerCache();
    env::Lock lock(&cache.mutex);
    cache.answers.clear();
    cache.installation = 0;
}

bool endMatches(const cim::adap::CimObjectPath& ref, const cim::adap::CimObjectPath& root) {
    return root.names(ref) && ref.names(root);
}

std::string pathText(const cim::adap::CimObjectPath& path) {
    try {
        return path.toStr(false);
    } catch (env::QelaException&) {
        return path.getNameSpace() + ":" + path.getClassName() + ".<keys not printable>";
    }
}

std::unique_ptr<cim::adap::CimInstanceNames> namesOf(std::unique_ptr<cim::adap::CimInstances> instances) {
    auto names = std::make_unique<cim::adap::CimInstanceNames>();
    if (instances != nullptr)
        for (auto const& instance : *instances)
            if (instance != nullptr)
                names->push_back(std::make_unique<cim::adap::CimObjectPath>(instance->getObjectPath()));
    return names;
}

void dumpCimInstance(const cim::adap::CimInstance* instance, const std::string& prefix) {
    if (instance == nullptr || !associationDebug())
        return;
    env::Trace::traceDebugFormat("    %s: path = %s", prefix.c_str(),
                                 pathText(instance->getObjectPath()).c_str());
    std::unique_ptr<cim::adap::CimPropertyMap> const props = instance->getProperties();
    env::Trace::traceDebugFormat("      nProps = %d", static_cast<int>(props->size()));
    for (auto const& prop : *props)
        env::Trace::traceDebugFormat("        prop = %s  %s", prop.first.c_str(),
                                     prop.second.toStr(false).c_str());
}

using cim::adap::CimInstance;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::adap::toLowerAscii;

// Error code of an end provider or end instance that cannot be had.

// The two class words whose instances the CIM server itself serves for this system.
bool isRegisteredProfileWord(const std::string& word) {
    std::string const lower = toLowerAscii(word);
    return lower == "registeredprofile" || lower == "registeredsubprofile";
}

// The texts an end offers for the pairing: a wild card (one empty text) for an empty key name,
// the texts of the key property otherwise. False (the row fails for this pair) when the property
// is missing (WARN) or NUL (silent).
bool keyValues(const char* name, const std::string& key, const CimInstance& instance,
               const char* side, std::vector<std::string>& values) {
    values.clear();
    if (key.empty()) {
        if (associationDebug())
            env::Trace::traceDebugFormat("%s:   Found empty (wild-card) %s property name", name, side);
        values.emplace_back();
        return true;
    }
    CimValue const* value = instance.findProperty(key);
    if (value == nullptr) {
        env::Trace::traceWarnFormat("%s:   prop \"%s\" not found in %s property map for %s", name,
                                    key.c_str(), side, pathText(instance.getObjectPath()).c_str());
        return false;
    }
    if (value->isNul())
        return false;
    if (value->isEmbeddedInstance())
        return false;
    if (value->isCollection())
        values = value->getValueCollection();
    else
        values.push_back(value->getValue());
    return true;
}

bool rootValues(const char* name, const std::string& key, const CimInstance& root, const char* side,
                std::vector<std::string>& values) {
    if (key.empty() || root.findProperty(key) == nullptr || !keyValues(name, key, root, side, values))
        return false;
    return !values.empty() && std::find(values.begin(), values.end(), std::string()) == values.end();
}

std::string namespaceOf(Provider* provider) {
    return provider != nullptr && provider->getDispatcher() != nullptr
               ? provider->getDispatcher()->getNameSpace()
               : std::string();
}

CimObjectPath vendorClassPath(const CimObjectPath& classPath) {
    CimObjectPath copy = classPath;
    if (copy.getClassName().find('_') == std::string::npos)
        copy.setClassName(env::VENDOR_STRING + "_" + copy.getClassName());
    return copy;
}

namespace {

// The instances of an end that no provider of the system serves, from the CIM server's interop
// namespace; `copy` is changed, never the row.
std::unique_ptr<CimInstances> fetchFromCimom(const char* name, CimObjectPath& copy) {
    if (associationDebug())
        env::Trace::traceDebugFormat("%s - Fetching the instance for class %s from CIMOM", name,
                                     pathText(copy).c_str());
    std::string const word = trimClassNamePrefix(copy.getClassName(), false);
    if (!isRegisteredProfileWord(word))
        env::Trace::traceErrorFormat("%s - Cannot get instance for this provider: %s from CIMOM",
                                     name, pathText(copy).c_str());
    copy.setClassName("CIM_" + word);
    copy.setNameSpace(env::INTEROP_NAMESPACE);
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    if (cimom == nullptr)
        return nullptr;
    std::unique_ptr<CimInstances> list = cimom->cimomEnumInstances(copy);
    if (list != nullptr && list->size() == 0)
        env::Trace::traceErrorFormat(
            "%s - Unable to get static instance of this provider: %s                         "
            "                          even from CIMOM",
            name, pathText(copy).c_str());
    return list;
}

} // namespace

// Fetches one end's list when the caller passed none, then checks and completes it: false for a
// missing or empty list or a null entry; instances without a namespace get that of their
// provider's dispatcher (or, for a list from the CIM server, that of the fetched path).
bool fetchEnd(const char* name, Provider* provider, CimObjectPath& copy,
              std::unique_ptr<CimInstances>& list, const char* nullText, const char* tag,
              bool verboseDump) {
    if (list == nullptr)
        list = provider != nullptr ? RootScope::instancesOf(provider, copy) : fetchFromCimom(name, copy);
    if (list == nullptr) {
        if (associationDebug())
            env::Trace::traceDebugFormat("%s -  Got NULL %s for %s", name, nullText,
                                         pathText(copy).c_str());
        return false;
    }
    if (associationDebug())
        env::Trace::traceDebugFormat("%s -  Got %d instances for %s", name,
                                     static_cast<int>(list->size()), pathText(copy).c_str());
    if (list->size() == 0)
        return false;
    std::string const nameSpace = provider != nullptr ? namespaceOf(provider) : copy.getNameSpace();
    // The references made of these ends name their namespace as it is registered here: a list of
    // the CIM server's, or of a provider that answers in the spelling it was asked in, may spell it
    // otherwise. The instances of a list share their namespace: it is looked up once.
    std::string asked;
    std::string registered;
    for (auto& instance : *list) {
        if (instance == nullptr)
            return false;
        std::string const& given = instance->objectPath().nameSpace();
        std::string const& own = given.empty() ? nameSpace : given;
        if (own != asked) {
            asked = own;
            registered = own.empty() ? own : ProviderFacade::registeredNameSpace(own);
        }
        if (given != registered) {
            CimObjectPath path = instance->getObjectPath();
            path.setNameSpace(registered);
            instance->setObjectPath(path);
        }
        if (verboseDump)
            dumpCimInstance(instance.get(), tag);
        else if (associationDebug())
            env::Trace::traceDebugFormat("%s -    %s path = %s", name, tag,
                                         pathText(instance->getObjectPath()).c_str());
    }
    return true;
}

// One end of an association instance, fetched afresh: this dispatcher, else the dispatcher that
// serves the class word, else (registered profiles only) the CIM server.
std::unique_ptr<CimInstance> lookUpEnd(const char* name, ProviderFacade* own, CimObjectPath end,
                                       const char* side, const char* failure) {
    std::unique_ptr<CimInstance> found = own->getInstance(end);
    if (found == nullptr) {
        std::string const word = trimClassNamePrefix(end.getClassName(), false);
        ProviderFacade* other = ProviderFacade::findDispatcher(word);
        if (other != nullptr) {
            end.setNameSpace(other->getNameSpace());
            found = other->getInstance(end);
        } else {
            env::Trace::traceInfoFormat("%s -  Proceeding to get %s class: %s instance from CIMOM",
                                        name, side, word.c_str());
            if (!isRegisteredProfileWord(word))
                throw QVK_EXCEPTION(name, END_NOT_FOUND_CODE,
                                    "Cannot getInstance for this provider from CIMOM Facade", word);
            cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
            if (cimom != nullptr)
                found = cimom->cimomGetInstance(end);
            if (found == nullptr)
                throw QVK_EXCEPTION(name, END_NOT_FOUND_CODE,
                                    "Unable to getInstance of provider even from CIMOM Facade", word);
        }
    }
    QVK_VERIFY(found != nullptr, name, failure, pathText(end));
    return found;
}

// ---- one association request ----

namespace {

// A fetched list kept for the request: null when the provider answered null.
using KeptList = std::unique_ptr<CimInstances>;

std::unique_ptr<CimInstances> copyOf(const CimInstances& list) {
    auto copy = std::make_unique<CimInstances>();
    for (auto const& instance : list)
        copy->push_back(instance == nullptr ? nullptr : std::make_unique<CimInstance>(*instance));
    return copy;
}

// The open request and the innermost root scope of this thread. Plain pointers: a thread-local
// object with a destructor would keep the provider's library from being unloaded.
thread_local AssociationRequest* t_Request = nullptr;
thread_local RootScope* t_Root = nullptr;

// The system's part of a kept list's key: a list made for names only (no card values) is kept
// apart from a whole one.
std::string systemKey(const fwk::dtype::OID& system) {
    return system.toStr(true) + (kit::Request::current().namesOnly() ? " names" : "");
}

} // namespace

struct AssociationRequest::State {
    // Root path text -> whether its system is known, and which.
    std::map<std::string, std::pair<bool, fwk::dtype::OID>> systems;
    // Provider, class path text and system -> the list fetched.
    std::map<std::tuple<Provider*, std::string, std::string>, KeptList> lists;
    // Provider, class path text, system and what the instances were found by (a property and its
    // values, or a named object) -> the list found; absent where the provider could not find them.
    std::map<std::tuple<Provider*, std::string, std::string, std::string>, KeptList> found;
};

AssociationRequest::AssociationRequest() {
    if (t_Request != nullptr) {
        m_State = t_Request->m_State;
        return;
    }
    m_State = new State();
    m_Owner = true;
    t_Request = this;
}

AssociationRequest::~AssociationRequest() {
    if (!m_Owner)
        return;
    t_Request = nullptr;
    delete m_State;
}

RootScope::RootScope(ProviderFacade* dispatcher, const CimObjectPath& rootPath) : m_Outer(t_Root) {
    t_Root = this;
    if (dispatcher == nullptr)
        return;
    std::string const key = pathText(rootPath);
    auto& systems = m_Request.m_State->systems;
    auto known = systems.find(key);
    if (known == systems.end()) {
        std::pair<bool, fwk::dtype::OID> found(false, fwk::dtype::OID());
        CimObjectPath classPath;
        classPath.setClassName(rootPath.getClassName());
        classPath.setNameSpace(dispatcher->getNameSpace());
        Provider* provider = dispatcher->getProvider(classPath);
        if (provider == nullptr) {
            if (ProviderFacade* other = ProviderFacade::findDispatcher(trimClassNamePrefix(rootPath.getClassName(), true)))
                provider = other->getProvider(classPath);
        }
        // A root its provider cannot place (or that does not exist) is not scoped: the far
        // ends are then looked for as before, among every system's objects.
        if (provider != nullptr) {
            try {
                found.first = provider->systemOf(rootPath, found.second);
            } catch (env::QelaException&) {
                found.first = false;
            }
        }
        known = systems.emplace(key, found).first;
    }
    m_Scoped = known->second.first;
    m_System = known->second.second;
}

RootScope::~RootScope() { t_Root = m_Outer; }

std::unique_ptr<CimInstances> RootScope::instancesOf(Provider* provider, const CimObjectPath& classPath) {
    RootScope* scope = t_Root;
    if (scope == nullptr || !scope->m_Scoped)
        return provider->enumerateInstances(classPath);
    auto key = std::make_tuple(provider, pathText(classPath), systemKey(scope->m_System));
    auto& lists = scope->m_Request.m_State->lists;
    auto kept = lists.find(key);
    if (kept == lists.end())
        kept = lists.emplace(key, provider->enumerateInstancesOfSystem(classPath, scope->m_System)).first;
    return kept->second == nullptr ? nullptr : copyOf(*kept->second);
}

namespace {

// The list kept for (`provider`, `classPath`, the open root's system, `by`), found by `find` the
// first time (a false answer is not kept); false when no root's system is known or `find` could
// not find the instances (or failed: the request then lists the class as before).
template <typename Find>
bool foundInstances(const fwk::dtype::OID& system, std::map<std::tuple<Provider*, std::string, std::string, std::string>, KeptList>& kept,
                    Provider* provider, const CimObjectPath& classPath, const std::string& by,
                    std::unique_ptr<CimInstances>& found, Find&& find) {
    auto key = std::make_tuple(provider, pathText(classPath), systemKey(system), by);
    auto held = kept.find(key);
    if (held == kept.end()) {
        std::unique_ptr<CimInstances> list;
        bool answered = false;
        try {
            answered = find(list);
        } catch (cim::adap::CimException& e) {
            env::Trace::traceInfoFormat("RootScope: %s not found by %s (%s): listed instead", pathText(classPath).c_str(),
                                        by.c_str(), e.toStr().c_str());
            answered = false;
        } catch (env::QelaException& e) {
            env::Trace::traceInfoFormat("RootScope: %s not found by %s (%s): listed instead", pathText(classPath).c_str(),
                                        by.c_str(), e.toStr().c_str());
            answered = false;
        }
        if (!answered)
            return false;
        held = kept.emplace(key, std::move(list)).first;
    }
    found = held->second == nullptr ? std::make_unique<CimInstances>() : copyOf(*held->second);
    return true;
}

} // namespace

bool RootScope::relatedInstancesOf(Provider* provider, const CimObjectPath& classPath, const std::string& property,
                                   const std::vector<std::string>& values, std::unique_ptr<CimInstances>& found) {
    RootScope* scope = t_Root;
    if (scope == nullptr || !scope->m_Scoped)
        return false;
    std::string by = toLowerAscii(property);
    for (std::string const& value : values)
        by += "\n" + value;
    return foundInstances(scope->m_System, scope->m_Request.m_State->found, provider, classPath, by, found,
                          [&](std::unique_ptr<CimInstances>& list) {
        return provider->enumerateInstancesRelatedBy(classPath, scope->m_System, property, values, list);
    });
}

bool RootScope::namedInstancesOf(Provider* provider, const CimObjectPath& classPath, const CimObjectPath& named,
                                 std::unique_ptr<CimInstances>& found) {
    RootScope* scope = t_Root;
    if (scope == nullptr || !scope->m_Scoped)
        return false;
    return foundInstances(scope->m_System, scope->m_Request.m_State->found, provider, classPath,
                          "\n" + pathText(named), found, [&](std::unique_ptr<CimInstances>& list) {
        return provider->enumerateInstancesNamedBy(classPath, scope->m_System, named, list);
    });
}

void keepRoot(std::unique_ptr<CimInstances>& list, const CimObjectPath& rootPath) {
    if (list == nullptr)
        return;
    auto kept = std::make_unique<CimInstances>();
    for (auto& instance : *list)
        if (instance != nullptr && endMatches(instance->getObjectPath(), rootPath))
            kept->push_back(std::move(instance));
    list = std::move(kept);
}

Provider* findEndProvider(const char* name, ProviderFacade* own, cim::adap::CimObjectPath& classPath) {
    Provider* provider = own->getProvider(classPath);
    if (provider == nullptr) {
        std::string const text = pathText(classPath);
        env::Trace::traceInfoFormat("%s -  Provider not found for %s, checking other dispatcher",
                                    name, text.c_str());
        ProviderFacade* other =
            ProviderFacade::findDispatcher(trimClassNamePrefix(classPath.getClassName(), true));
        if (other == nullptr) {
            env::Trace::traceErrorFormat("%s -  Other Dispatcher not found", name);
            env::Trace::traceErrorFormat(
                "%s -  No \"other\" dispatcher, Provider not found (might be potential error in "
                "XRef table entries)",
                name);
            return nullptr;
        }
        provider = other->getProvider(classPath);
        if (provider == nullptr) {
            env::Trace::traceErrorFormat("%s -  Provider not found in other dispatcher for %s",
                                         name, text.c_str());
            throw QVK_EXCEPTION(name, END_NOT_FOUND_CODE,
                                "Provider not found (potential error in XRef table entries): ",
                                text);
        }
        std::string const nameSpace = other->getNameSpace();
        env::Trace::traceDebugFormat("%s -  found prov for %s in other provider namespace %s",
                                     name, text.c_str(), nameSpace.c_str());
        classPath.setNameSpace(nameSpace);
    }
    if (associationDebug())
        env::Trace::traceDebugFormat("%s -  prov = %s", name,
                                     provider->getProviderClassName().c_str());
    return provider;
}

bool servesNamedClass(const char* name, const std::string& own, ProviderFacade* dispatcher,
                      const CimObjectPath& rootPath, const CimObjectPath& assocClass) {
    if (assocClass.getClassName().empty())
        return true;
    if (own.empty())
        return true;
    std::string const asked = assocClass.getClassName();
    if (toLowerAscii(own) == toLowerAscii(asked))
        return true;
    CimObjectPath ownClass;
    ownClass.setClassName(own);
    ownClass.setNameSpace(rootPath.getNameSpace().empty() ? dispatcher->getNameSpace()
                                                          : rootPath.getNameSpace());
    if (SubClassCache::isSubClass(ownClass, asked))
        return true;
    env::Trace::traceDebugFormat("%s: %s is not %s nor one of its subclasses: nothing to answer",
                                 name, own.c_str(), asked.c_str());
    return false;
}

CimObjectPath instanceOperationPath(const CimObjectPath& request, ProviderFacade* dispatcher,
                                    const std::string& ownClass, const cim::adap::CimPropertyMap& keys) {
    if (!ownClass.empty())
        return CimObjectPath(request.getHost(), dispatcher->getNameSpace(), ownClass, keys);
    std::string const nameSpace = request.getNameSpace().empty() ? dispatcher->getNameSpace() : request.getNameSpace();
    return CimObjectPath(request.getHost(), nameSpace, request.getClassName(), keys);
}

CimObjectPath completedRequestPath(const CimObjectPath& path, ProviderFacade* dispatcher,
                                   const std::string& creationClass) {
    CimObjectPath completed = instanceOperationPath(path, dispatcher, creationClass, path.getKeys());
    if (path.getHost().empty())
        completed.setHost(env::System::getHostName());
    return completed;
}

CimObjectPath inRegisteredNameSpace(CimObjectPath path) {
    if (!path.nameSpace().empty())
        path.setNameSpace(ProviderFacade::registeredNameSpace(path.nameSpace()));
    return path;
}

bool rowClassIsRequested(const std::string& relation, const std::string& ownClass,
                         const std::string& nameSpace, const std::string& requested) {
    CimObjectPath rowClass;
    rowClass.setClassName(relation.empty() ? ownClass : env::VENDOR_STRING + "_" + relation);
    rowClass.setNameSpace(nameSpace);
    return SubClassCache::isSubClass(rowClass, requested);
}

bool checkPathEnd(const char* name, ProviderFacade* own, const EndProviderFinder& find,
                  const std::string& text, const std::string& nameSpace, CimObjectPath& end) {
    env::Trace::traceDebugFormat("%s:   Parse path for pathString %s", name, text.c_str());
    try {
        end = CimObjectPath(text);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s:   failed to parse path: %s", name, text.c_str());
        env::Trace::traceErrorFormat("%s:   msg: %s", name, e.toStr().c_str());
        return false;
    }
    // A reference without namespace names an object of the request's namespace.
    if (end.nameSpace().empty())
        end.setNameSpace(nameSpace);
    CimObjectPath lookup;
    lookup.setClassName(end.getClassName());
    lookup.setNameSpace(own->getNameSpace());
    env::Trace::traceDebugFormat("%s:   Find provider for %s", name, pathText(lookup).c_str());
    Provider* provider = find(lookup);
    if (provider != nullptr) {
        if (provider->getInstance(end) == nullptr) {
            env::Trace::traceErrorFormat("%s:   Instance not found for %s", name, pathText(end).c_str());
            return false;
        }
        // Named by the namespace as registered, not as the client or the request spelled it.
        end = inRegisteredNameSpace(end);
        return true;
    }
    env::Trace::traceInfoFormat("%s -  Proceeding to get class: %s instance from CIMOM", name,
                                end.getClassName().c_str());
    end.setNameSpace(env::INTEROP_NAMESPACE);
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    if (cimom == nullptr || cimom->cimomGetInstance(end) == nullptr)
        throw QVK_EXCEPTION(name, END_NOT_FOUND_CODE, "Provider not found even from CIMOM: ",
                            end.getClassName());
    return true;
}

std::unique_ptr<CimInstance> fetchFarEnd(const char* name, ProviderFacade* own,
                                         const EndProviderFinder& find, const CimObjectPath& target) {
    QVK_VERIFY(own != nullptr, name, "Internal inconsistency, null m_Dispatcher");
    std::string const targetClass = target.getClassName();
    CimObjectPath lookup;
    lookup.setClassName(targetClass);
    lookup.setNameSpace(own->getNameSpace());
    Provider* provider = find(lookup);
    if (provider == nullptr) {
        env::Trace::traceErrorFormat("%s -  Provider not found for %s", name, targetClass.c_str());
        throw QVK_EXCEPTION(name, END_NOT_FOUND_CODE, "Provider not found: ", targetClass);
    }
    if (associationDebug())
        env::Trace::traceDebugFormat("%s -  prov = %s", name, provider->getProviderClassName().c_str());
    // One far end that cannot be built must not cost the request the others.
    std::unique_ptr<CimInstance> far;
    try {
        far = provider->getInstance(target);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s:   getInstance failed on %s: %s", name,
                                     pathText(target).c_str(), e.toStr().c_str());
        return nullptr;
    }
    if (far == nullptr)
        env::Trace::traceErrorFormat("%s:   getInstance returned null on %s", name,
                                     pathText(target).c_str());
    return far;
}

bool fetchEndLists(const char* name, Provider* self, EndList* ends, std::size_t count, bool verboseDump) {
    std::string const own = namespaceOf(self);
    bool elsewhere = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::string const space = namespaceOf(ends[i].provider);
        elsewhere = elsewhere && !space.empty() && space != own;
    }
    if (elsewhere) {
        // A list the caller passed in (the root instance of Associators and References) is kept
        // for its later rows; only missing lists become empty ones.
        for (std::size_t i = 0; i < count; ++i)
            if (*ends[i].list == nullptr)
                *ends[i].list = std::make_unique<CimInstances>();
        return true;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!fetchEnd(name, ends[i].provider, ends[i].classPath, *ends[i].list, ends[i].nullText, ends[i].tag,
                      verboseDump))
            return false;
    env::Trace::traceDebugFormat("%s: Returning instances: %d antecedent, %d dependent", name,
                                 static_cast<int>((*ends[0].list)->size()),
                                 static_cast<int>((*ends[1].list)->size()));
    return true;
}

std::string pairingName(const std::string& ownClass, const CimObjectPath& path) {
    return ownClass.empty() ? trimClassNamePrefix(path.getClassName(), true) : std::string();
}

bool valuesMeet(const char* name, const std::vector<std::string>& outer, const std::vector<std::string>& inner,
                MeetTrace style) {
    bool const innerFirst = style == MeetTrace::INNER_FIRST_WITH_MISSES;
    bool const debug = associationDebug();
    for (std::string const& o : outer)
        for (std::string const& i : inner) {
            const char* first = innerFirst ? i.c_str() : o.c_str();
            const char* second = innerFirst ? o.c_str() : i.c_str();
            if (o.empty() || i.empty()) {
                if (debug)
                    env::Trace::traceDebugFormat("%s:   Wild card match on \"%s\", \"%s\"", name, first, second);
                return true;
            }
            if (toLowerAscii(o) == toLowerAscii(i)) {
                if (debug)
                    env::Trace::traceDebugFormat("%s:   XRef property match on \"%s\", \"%s\"", name, first,
                                                 second);
                return true;
            }
            if (debug && innerFirst)
                env::Trace::traceDebugFormat("%s:   \"%s\" != \"%s\": no match", name, toLowerAscii(i).c_str(),
                                             toLowerAscii(o).c_str());
        }
    return false;
}

bool checkedPathEnds(const char* name, ProviderFacade* own, const EndProviderFinder& find, const CimObjectPath& path,
                     const RoleTest& isRole, std::size_t count, std::vector<CimObjectPath>& ends,
                     std::vector<std::string>& roles) {
    env::Trace::traceDebugFormat("%s:   Input path = %s", name, pathText(path).c_str());
    // A key with a value that is no role of the class names no association: refused before any
    // end is looked up, so that its value is never taken for a class to ask the CIM server for.
    for (auto const& key : path.keyMap()) {
        if (!CimObjectPath::isEmptyText(key.second) && !isRole(key.first)) {
            env::Trace::traceErrorFormat("%s:   %s is no key of %s", name, key.first.c_str(),
                                         path.className().c_str());
            return false;
        }
    }
    for (auto const& key : path.getKeys()) {
        // An empty key names no end: one the class does not have asks for nothing, and a role sent
        // empty leaves the path short of an end.
        if (CimObjectPath::isEmptyText(key.second))
            continue;
        CimObjectPath end;
        if (!checkPathEnd(name, own, find, key.second.getValue(),
                          path.nameSpace().empty() ? own->getNameSpace() : path.nameSpace(), end))
            return false;
        ends.push_back(end);
        roles.push_back(key.first);
    }
    if (ends.size() != count) {
        env::Trace::traceErrorFormat("%s:   assn path existence check failed", name);
        return false;
    }
    return true;
}

void endKeyPaths(env::CallSite site, const CimInstance& instance, const std::string& roleA, const std::string& roleB,
                 CimObjectPath& antecedent, CimObjectPath& dependent) {
    CimValue const ante = instance.getKey(roleA);
    QVK_VERIFY_AT(site.line, site.file, !ante.isNul(), site.name,
                  "Did not find instance antecedent key property", roleA);
    CimValue const dep = instance.getKey(roleB);
    QVK_VERIFY_AT(site.line, site.file, !dep.isNul(), site.name,
                  "Did not find instance dependent key property", roleB);
    antecedent = CimObjectPath(ante.toStr(false));
    dependent = CimObjectPath(dep.toStr(false));
}

void traceEndsFromKeys(const char* name) {
    env::Trace::traceDebugFormat("%s: dynamic_cast failed, not a CimAssociationInstance: acquiring "
                                 "antecedent/dependent information manually",
                                 name);
}

void lookUpPairEnds(const char* name, ProviderFacade* own, const CimObjectPath& antePath,
                    const CimObjectPath& depPath, std::unique_ptr<CimInstance>& antecedent,
                    std::unique_ptr<CimInstance>& dependent) {
    antecedent = lookUpEnd(name, own, antePath, "antecedent", "Antecedent instance lookup failed");
    dependent = lookUpEnd(name, own, depPath, "dependent", "Dependent instance lookup failed");
}

void carryOwnEnd(CimInstance& association, const CimObjectPath& asked, const CimInstance* end) {
    if (end == nullptr)
        return;
    std::string const askedText = asked.toStr(false);
    CimObjectPath path = association.getObjectPath();
    for (auto const& key : association.objectPath().keyMap()) {
        std::optional<CimObjectPath> const named = CimObjectPath::ofReference(key.second, "carryOwnEnd");
        if (!named || named->toStr(false) != askedText)
            continue;
        CimValue const own(inRegisteredNameSpace(end->getObjectPath()).toStr(false), cim::adap::REF);
        path.setKey(key.first, own);
        CimPropertyMap properties = association.propertyMap();
        if (properties.count(key.first) != 0)
            properties[key.first] = own;
        association.setObjectPath(path);
        association.setProperties(properties);
        return;
    }
}

void verifyCimomPresent(env::CallSite site) {
    QVK_VERIFY_AT(site.line, site.file, cim::adap::CimomFacade::getCimom() != nullptr, site.name,
                  "Invalid Cimom pointer");
}

void traceAssociatorParams(const char* name, const CimObjectPath& assocClass,
                           const std::string& resultClass, const std::string& role,
                           const std::string& resultRole, const CimObjectPath& rootPath) {
    if (!associationDebug())
        return;
    env::Trace::traceDebugFormat("%s:   params: assocClass = %s, resultClass = %s", name,
                                 pathText(assocClass).c_str(), resultClass.c_str());
    env::Trace::traceDebugFormat("%s:   params: role = %s, resultRole = %s", name, role.c_str(),
                                 resultRole.c_str());
    env::Trace::traceDebugFormat("%s:   params: rootPath = %s", name, pathText(rootPath).c_str());
}

void traceReferenceParams(const char* name, const CimObjectPath& assocClass, const std::string& role,
                          const CimObjectPath& rootPath) {
    if (!associationDebug())
        return;
    env::Trace::traceDebugFormat("%s:   params: assocClass = %s, role = %s", name,
                                 pathText(assocClass).c_str(), role.c_str());
    env::Trace::traceDebugFormat("%s:   params: rootPath = %s", name, pathText(rootPath).c_str());
}

void refuseBaseGetInstance(const char* name, const CimObjectPath& path) {
    env::Trace::traceErrorFormat("%s:   Superclass method called for %s, should be overridden", name,
                                 path.getClassName().c_str());
    QVK_VERIFY(false, name, "Innvalid Superclass method called");
    throw QVK_EXCEPTION(name, 1, "Innvalid Superclass method called");
}

} // namespace cim::prov
