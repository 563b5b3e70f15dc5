#ifndef CIM_PROV_PROVIDER_H
#define CIM_PROV_PROVIDER_H

// The abstract base of every CIM provider. A namespace dispatcher (ProviderFacade) creates its
// providers, owns them, and routes each request for a class to the provider its map names.
//
// Defaults: the read operations answer an empty result (never null) after an ERROR trace
// "Provider::<op>: Virtual superclass method is currently not supported, returning nul data";
// createInstance, updateInstance, deleteInstance and executeMethod throw CimException code 7
// "Virtual superclass method Provider::<op> is currently not supported". A concrete provider
// overrides only what its class supports.
//
// Contract of the eleven request operations (AssociatorNames .. updateInstance): only
// cim::adap::CimException leaves them; results are new objects owned by the caller; arguments are
// borrowed for the call. The association operations take the source object path first and the
// association class path second.
//
// Threads: the base holds only the dispatcher pointer, set at construction; any operation may run
// on several request threads at once. Providers protect state of their own themselves.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/MethodArguments.h"
#include "fwk/dtype/OID.h"

#include <memory>
#include <string>
#include <vector>

namespace cim::prov {

class ProviderFacade;

class Provider {
public:
    // `dispatcher` is borrowed: the dispatcher outlives its providers.
    explicit Provider(ProviderFacade* dispatcher);
    virtual ~Provider();
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    virtual std::unique_ptr<cim::adap::CimInstanceNames> AssociatorNames(
        const cim::adap::CimObjectPath& objectPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole);
    virtual std::unique_ptr<cim::adap::CimInstances> Associators(
        const cim::adap::CimObjectPath& objectPath, const cim::adap::CimObjectPath& assocClass,
        const std::string& resultClass, std::string role, std::string resultRole);
    virtual std::unique_ptr<cim::adap::CimObjectPath> createInstance(
        const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& instance);
    virtual void deleteInstance(const cim::adap::CimObjectPath& path);
    virtual std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path);
    // The instances enumerateInstances answers, in its order, handed to `sink` one at a time
    // (until it answers false); false when enumerateInstances answers null. The default makes the
    // whole list first; a provider that can hand each instance on as it is made overrides it, so
    // that an answer's instances are never all held at once. Fails as enumerateInstances does.
    virtual bool enumerateInstancesInto(const cim::adap::CimObjectPath& path,
                                        const cim::adap::CimInstanceSink& sink);
    // Returns the method's return value; fills `outArgs`.
    virtual cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path,
                                              const std::string& methodName,
                                              const cim::adap::CimPropertyMap& inArgs,
                                              cim::adap::CimPropertyMap& outArgs);
    // The extrinsic methods executeMethod serves and the arguments each takes, the net the
    // dispatcher holds under the method's own rules (cim/prov/MethodArguments.h,
    // ProviderFacade::executeMethod): a view of static data, valid for the provider's life.
    // Default: none (a provider without methods, or a method it does not declare, has no net).
    virtual kit::Rows<kit::MethodSignature> methodSignatures() const {
        return kit::Rows<kit::MethodSignature>{nullptr, 0};
    }
    // The properties createInstance (`creation`) or updateInstance reads from a client's instance,
    // each with the type and shape the class has for it: the net the dispatcher holds under the
    // class's own rules, as methodSignatures() for methods (a property that does not fit, where the
    // class's steps would take it to the card to change something, is CIM status 4 naming it). A
    // view of static data, valid for the provider's life. Default: none.
    virtual kit::Rows<kit::ParameterRow> writtenProperties(bool creation) const {
        return kit::Rows<kit::ParameterRow>{nullptr, 0};
    }
    // Default: an instance on a copy of `path` with no properties.
    virtual std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path);
    virtual std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path);
    virtual std::unique_ptr<cim::adap::CimInstanceNames> ReferenceNames(
        const cim::adap::CimObjectPath& objectPath, const cim::adap::CimObjectPath& assocClass,
        std::string role);
    virtual std::unique_ptr<cim::adap::CimInstances> References(
        const cim::adap::CimObjectPath& objectPath, const cim::adap::CimObjectPath& assocClass,
        std::string role);
    virtual std::unique_ptr<cim::adap::CimObjectPath> updateInstance(
        const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& instance);

    // The dispatcher given to the constructor.
    virtual ProviderFacade* getDispatcher() const { return m_Dispatcher; }
    // The CIM class the provider creates: the vendor prefix, "_" and the class word (an
    // association provider may answer "").
    virtual std::string getCreationClassName() = 0;
    // Run-time type name of the most derived class; for traces.
    virtual std::string getProviderClassName() const;
    // True only for the association engine's providers.
    virtual bool isAssociationProvider() const { return false; }
    // Whether `key` (any case) is a reference property of the association class `className` that
    // the provider serves: a role of one of its rows. False for every other provider.
    virtual bool isRole(const std::string& className, const std::string& key) const {
        (void)className;
        (void)key;
        return false;
    }
    // Whether the provider knows the keys of `className`'s instances without looking anything up:
    // an association class it has rows for, whose keys are its roles (isRole). False for every
    // other provider and class.
    virtual bool knowsKeysOf(const std::string& className) const {
        (void)className;
        return false;
    }
    // Filter defaults: do nothing, answer 0.
    virtual int activateFilter(const cim::adap::CimObjectPath& path, const std::string& filter);
    virtual int deActivateFilter(const cim::adap::CimObjectPath& path, const std::string& filter);
    // Default 0: no indication.
    virtual int isIndicationToBeGenerated(const std::string& className, int kind);

    // ---- look-ups scoped to one managed system (the association engines use them) ----
    // The OID of the managed system (a controller) that the object `path` names belongs to, in
    // `system`; false when the provider cannot tell (the default), and then nothing is scoped.
    virtual bool systemOf(const cim::adap::CimObjectPath& path, fwk::dtype::OID& system);
    // enumerateInstances(path) left with the instances of the objects of the managed system
    // `system`, in the same order (null where enumerateInstances answers null). The default
    // enumerates everything: a provider that cannot scope answers more, never less.
    virtual std::unique_ptr<cim::adap::CimInstances> enumerateInstancesOfSystem(
        const cim::adap::CimObjectPath& path, const fwk::dtype::OID& system);
    // The instances of the managed system `system` (and of objects that name none) that may hold
    // one of `values` in their property `property`, found from the values (by the class's key, or
    // an index of the property) without describing the system's other objects: true with them in
    // `found` (null or empty: none), false when the provider cannot find its objects so (the
    // default): the caller then enumerates the system. An answer may hold more instances than
    // hold a value, never fewer; the caller still tests each.
    virtual bool enumerateInstancesRelatedBy(const cim::adap::CimObjectPath& path, const fwk::dtype::OID& system,
                                             const std::string& property, const std::vector<std::string>& values,
                                             std::unique_ptr<cim::adap::CimInstances>& found);
    // The instances of every managed system (and of objects that name none) that may hold one of
    // `values` in their property `property`, found from the values without describing the other
    // objects, in the order enumerateInstances lists them (a part of its answer): true with them in
    // `found` (null or empty: none), false when the provider cannot find its objects so (the
    // default): the caller then enumerates. More than hold a value is allowed, fewer is not.
    virtual bool enumerateEveryInstanceRelatedBy(const cim::adap::CimObjectPath& path, const std::string& property,
                                                 const std::vector<std::string>& values,
                                                 std::unique_ptr<cim::adap::CimInstances>& found);
    // The instance of the object that `named` names by the key rule, as enumerateInstancesOfSystem
    // would list it for `path` (its path spelled as the listing spells it): true with a list of it
    // in `found` (empty: there is none, or it is of another system), false when the provider
    // cannot find it so (the default).
    virtual bool enumerateInstancesNamedBy(const cim::adap::CimObjectPath& path, const fwk::dtype::OID& system,
                                           const cim::adap::CimObjectPath& named,
                                           std::unique_ptr<cim::adap::CimInstances>& found);

private:
    ProviderFacade* const m_Dispatcher;
};

} // namespace cim::prov

#endif // CIM_PROV_PROVIDER_H
