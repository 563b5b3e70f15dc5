#ifndef CIM_PROV_PROVIDERFACADE_H
#define CIM_PROV_PROVIDERFACADE_H

// The request router. As a class, the abstract base of every namespace dispatcher: a dispatcher
// knows its namespace, maps class names to providers (getProvider) and routes each CIM operation
// of its namespace to one provider. Through its static members, the registry of dispatchers by
// lower-case namespace, the indications-enabled flag, and the count of critical operations that
// decides whether the library may be unloaded.
//
// A concrete dispatcher's constructor stores its namespace in m_NameSpace, creates its providers
// and fills its class-to-provider map, and then calls populateAssociationProviders once with its
// providers in creation order: that order, fixed by the dispatcher's table, is the order in which
// association results of several providers are concatenated.
//
// Routing operations let only cim::adap::CimException leave (a CimException is traced and passed
// on; an env::QelaException becomes code 1 with its texts; anything else code 1 "Unexpected
// system exception"), except executeMethod, which answers an env::QelaException with the UINT32
// method return "4". Every returned collection, instance or path is new and the caller's.
//
// Changes a client is answered about: a method, a creation, a modification and a deletion run as a
// fwk::dvapi::ClientChange. When a record of what they changed did not reach the disk (a commit's
// journal record or its fold, its flush, the record of what the method noted for its answer), the
// commit was taken back and the answer, whatever the provider made of it, is CimException code 1
// (CIM_ERR_FAILED) naming the data directory and the reason ("... cannot be written (No space left
// on device)"); a method's out-parameters are dropped. Where the request had sent the card a change,
// the message says that the card was changed and the record was not, and the answer waits until
// the provider has taken in the card's reports of that change (it then lists what the card holds);
// the card keeps the change.
//
// Registry: start-up registers the dispatchers (registerDispatcher, which takes ownership) and
// unload deletes them (deleteDispatchers), both while no request runs; requests and the event
// thread's listeners read the registry under its mutex, which unload takes to empty it.
//
// Threads: routing operations and lookups are safe on concurrent request threads while the
// registry is not being changed. The indications flag is atomic. The critical-operation count is
// guarded by a process-wide mutex.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cim::prov {

class Provider;

// Class key (lower case, vendor prefix removed) to borrowed provider.
using ProviderMap = std::map<std::string, Provider*>;
// The same entries in the dispatcher's creation order (a provider may appear under several keys).
using ProviderTable = std::vector<std::pair<std::string, Provider*>>;

class ProviderFacade {
public:
    ProviderFacade() = default;
    virtual ~ProviderFacade();
    ProviderFacade(const ProviderFacade&) = delete;
    ProviderFacade& operator=(const ProviderFacade&) = delete;

    // The provider of the path's class, or null.
    virtual Provider* getProvider(const cim::adap::CimObjectPath& path) = 0;
    virtual bool isExternal() { return false; }
    virtual std::string getNameSpace() { return m_NameSpace; }
    // A copy of the class-to-provider map (the base's own map stays empty in this system).
    virtual ProviderMap getProviderMap() { return m_ProviderMap; }

    // ---- registry and flags ----
    // The dispatcher of the path's namespace (lower-cased, one leading "/" removed); never null:
    // a miss throws CimException code 1 "Dispatcher not found: " with the namespace as extra text.
    static ProviderFacade* getDispatcher(const cim::adap::CimObjectPath& path);
    // The first non-external dispatcher (namespace order) whose map has the lower-cased
    // `className` as a key; null when none.
    static ProviderFacade* findDispatcher(std::string className);
    // `nameSpace` as the dispatcher registered for it spells it (its getNameSpace), when one is
    // (found as getDispatcher finds it: in any letter case, one leading "/" aside); else unchanged.
    // So that the objects of one namespace are named in one spelling whoever named them (a
    // client, the CIM server, a provider that answers in the request's spelling). Never fails.
    static std::string registeredNameSpace(const std::string& nameSpace);
    // The first registered dispatcher (namespace order) that is neither `self` nor external.
    static ProviderFacade* getOtherDispatcher(ProviderFacade* self);
    // Start-up hook: files `dispatcher` under its lower-cased namespace and takes ownership; a
    // dispatcher already filed under that namespace is replaced and deleted.
    static void registerDispatcher(std::unique_ptr<ProviderFacade> dispatcher);
    // Unload hook: empties the registry, then deletes every dispatcher (and with them their
    // providers) in ascending order of namespace; with a `traceName`, traces
    // "<traceName>:   Deleting Dispatcher : <namespace>" before each.
    static void deleteDispatchers(const char* traceName = nullptr);

    // ---- indications' start (start-up and unload: cim/prov/smi13/VantrelInternalInitialize.h) ----
    // Starts the alert provider's scan of the controllers' event logs (the scan the provider side
    // installed with setStartupEventsScan); never fails because of it: a failing or missing scan
    // is traced ("caught Exception calling : ...") and the call returns.
    static void initializeIndications();
    // Installs the scan initializeIndications runs; the provider side that builds the alert
    // provider installs its own when it is loaded. Null removes it.
    static void setStartupEventsScan(void (*scan)());

    // Installs `hook`, called on the request's thread when a routing operation is entered from
    // outside any other routing operation: the start of a request. Null removes it.
    static void setRequestStartHook(void (*hook)());

    // Test hook: `observer` (null: none) is told of every answer the net of a class's declared
    // arguments or properties gives in place of the class's own (executeMethod, createInstance,
    // updateInstance: the request's steps tried to change the card and the change was held back),
    // on the request's thread, just before the net answers. It gets the class name of the
    // request's path and the request: the method's name, or "CreateInstance" / "ModifyInstance",
    // as the client spelled them. Nothing else calls it, so its calls count the net's answers.
    using NetObserver = void (*)(const std::string& className, const std::string& request);
    static void setNetObserverForTesting(NetObserver observer);

    static bool getIsIndicationsEnabled() { return m_isIndicationsEnabled.load(); }
    static void setIsIndicationsEnabled(bool enabled) { m_isIndicationsEnabled.store(enabled); }

    static void flagCriticalOperation();
    static void unflagCriticalOperation();
    // True when no critical operation is in progress.
    static bool shouldUnload();

    // ---- routing (called on the dispatcher getDispatcher returned) ----
    // The provider's answer (null included); null for a class without provider.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path);
    // getInstance as a CIM server receives it, the key rule for every class: a request key that is
    // not a property of the answer, or whose value does not name the answer's own (its property,
    // compared as CimObjectPath::keysName says), a null answer, or a failure on a path naming a key
    // the class's listed instances do not have (for an association: a reference to an object that
    // is not there), answers CimException code 6 "Object Path could not be resolved" (a path that
    // only leaves a key out keeps the provider's own failure); the
    // answer's path keeps only keys that are properties of the instance, each with the property's
    // value and type. The provider's own look-ups of association ends use getInstance and pay for
    // none of this.
    std::unique_ptr<cim::adap::CimInstance> getInstanceOnOwnKeys(const cim::adap::CimObjectPath& path);
    // The same, answering `notFound` as the message of code 6 where this check finds that the
    // path names no instance (the provider's own failures keep theirs).
    std::unique_ptr<cim::adap::CimInstance> getInstanceOnOwnKeys(const cim::adap::CimObjectPath& path,
                                                                 const char* notFound);
    // Null only for a class without provider; a provider's null becomes an empty collection.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path);
    // The same instances handed to `sink` one at a time as the provider makes them
    // (Provider::enumerateInstancesInto); false only for a class without provider.
    bool enumerateInstancesInto(const cim::adap::CimObjectPath& path, const cim::adap::CimInstanceSink& sink);
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const cim::adap::CimObjectPath& path);
    // The provider's creation of `instance`. Properties that do not fit what the class declares
    // of them (Provider::writtenProperties(true)) run it with every card command that may change the
    // card held back; where it then held one back, the answer is CimException code 4 'Invalid
    // parameter "<property>": <fault>'. Otherwise the class's own answer stands, whatever it is (a
    // CIM status 1 and its message included).
    std::unique_ptr<cim::adap::CimObjectPath> createInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance);
    // The provider's modification and deletion of the object the path names by the key rule: a
    // path that names none, as getInstanceOnOwnKeys answers it, is refused with CimException code
    // 6 "Object Path could not be resolved" before the provider is asked (a class's own look-up
    // may be more lenient than the key rule). A modification's properties have the same net
    // (Provider::writtenProperties(false)).
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance);
    void deleteInstance(const cim::adap::CimObjectPath& path);
    // Proves the target exists as getInstanceOnOwnKeys does, failing as it fails (the provider's
    // own failure, or CimException code 6 "ServicePath Instance was not found" where the path
    // names no instance by the key rule, a null answer included), then runs the provider's method,
    // which reads its arguments and refuses them by its own rules. Arguments that do not fit the
    // method's declaration (Provider::methodSignatures) run it with every card command that may
    // change the card held back (fwk::dvapi::ChangeHold); where the method then held one
    // back, the declaration's answer replaces the method's (kit::answerRefusal; out-parameters
    // dropped), and only there: every other answer of the method stands, a CIM status 1 and its
    // message included. A class without provider: CimException code 7
    // "No provider serves the methods of class " and the class name (a NUL answer with success
    // would report a failure as success).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path,
                                      const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs);
    // Association operations: association class path first, source object second. The provider of
    // the named association class alone, or every association provider of this dispatcher (in
    // creation order) when none is named or the class has no provider; results concatenated in
    // that order without removing duplicates. The providers get the source as the object it names
    // answers for itself (ownRoot); a source that names no object answers CimException code 6.
    std::unique_ptr<cim::adap::CimInstances> References(const cim::adap::CimObjectPath& assocClassPath,
                                                        const cim::adap::CimObjectPath& objectPath,
                                                        std::string role);
    std::unique_ptr<cim::adap::CimInstanceNames> ReferenceNames(
        const cim::adap::CimObjectPath& assocClassPath, const cim::adap::CimObjectPath& objectPath,
        std::string role);
    std::unique_ptr<cim::adap::CimInstances> Associators(const cim::adap::CimObjectPath& assocClassPath,
                                                         const cim::adap::CimObjectPath& objectPath,
                                                         const std::string& resultClass,
                                                         std::string role, std::string resultRole);
    std::unique_ptr<cim::adap::CimInstanceNames> AssociatorNames(
        const cim::adap::CimObjectPath& assocClassPath, const cim::adap::CimObjectPath& objectPath,
        const std::string& resultClass, std::string role, std::string resultRole);
    // 0 for a class without provider.
    unsigned int activateFilter(const cim::adap::CimObjectPath& path, const std::string& filter);
    unsigned int deActivateFilter(const cim::adap::CimObjectPath& path, const std::string& filter);
    // Asks the provider of the vendor's indication filter class, when a dispatcher maps it; 0 (with
    // an ERROR trace) otherwise.
    unsigned int isIndicationToBeGenerated(const std::string& className, int eventType);

    // Records the association providers of `providers`, in the given (creation) order, each
    // provider class once (the first object met wins). A null provider throws CimException code 1
    // "Provider lookup failed" and stops the walk.
    void populateAssociationProviders(const ProviderTable& providers);
    // The association providers in creation order (borrowed pointers).
    std::vector<Provider*> getAssociationProviders() const { return m_AssociationProviders; }

protected:
    std::string m_NameSpace;
    ProviderMap m_ProviderMap;

private:
    // executeMethod's work inside its request scope and its client's change.
    cim::adap::CimValue runMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                  const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs);
    // The source of an association request as its object's own path (host, namespace, class name
    // and keys as getInstanceOnOwnKeys answers them, names only, nothing read from the card), so
    // that the providers meet the references of the object whatever the client's spelling; a
    // source of a class this dispatcher does not serve stands as given. CimException code 6 when
    // the source names no object, as a GetInstance of it answers: no such object, a key its look-up
    // needs left out, a key the class does not have, a reference key that is not a path.
    cim::adap::CimObjectPath ownRoot(const cim::adap::CimObjectPath& root);
    // Runs `call(provider, own root)` on the providers of the request (see the association
    // operations).
    template <typename Collection, typename Call>
    std::unique_ptr<Collection> routeAssociation(const char* name, bool callTraceAtError,
                                                 const cim::adap::CimObjectPath& assocClassPath,
                                                 const cim::adap::CimObjectPath& objectPath, Call&& call);

    // Borrowed pointers into the dispatcher's own providers, in creation order; written only by
    // the constructor of the derived dispatcher.
    std::vector<Provider*> m_AssociationProviders;

    // Lower-case namespace to dispatcher; written only by start-up and unload, read by requests
    // and by the event thread's listeners: guarded by registryMutex() (ProviderFacade.cpp).
    static std::map<std::string, std::unique_ptr<ProviderFacade>>& m_Dispatchers;
    // The dispatcher filed under the registry key `key`, or null; takes the registry's mutex.
    static ProviderFacade* registered(const std::string& key);
    // The registered dispatchers, in namespace order: copied under the registry's mutex so that
    // what a caller then asks of them runs without it.
    static std::vector<std::pair<std::string, ProviderFacade*>> registeredDispatchers();
    static std::atomic<bool> m_isIndicationsEnabled;
    static int m_CriticalOperations;  // guarded by criticalMutex() (ProviderFacade.cpp)
};

// Scoped marker of a critical operation: counts one up while it lives.
class ProviderCriticalSection {
public:
    ProviderCriticalSection() { ProviderFacade::flagCriticalOperation(); }
    ~ProviderCriticalSection() { ProviderFacade::unflagCriticalOperation(); }
    ProviderCriticalSection(const ProviderCriticalSection&) = delete;
    ProviderCriticalSection& operator=(const ProviderCriticalSection&) = delete;
};

} // namespace cim::prov

#endif // CIM_PROV_PROVIDERFACADE_H
