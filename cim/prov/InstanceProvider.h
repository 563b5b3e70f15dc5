#ifndef CIM_PROV_INSTANCEPROVIDER_H
#define CIM_PROV_INSTANCEPROVIDER_H

// Base of every provider whose CIM instances are images of repository objects. A concrete
// provider supplies four hooks; the base turns them into getInstance, enumerateInstances and
// instanceNames.
//
// Hooks:
//   getMappedObjectList(path)   with a path: the objects the path's keys name (only the first is
//                               used; it may be looked up leniently, as by one key alone); with
//                               null: every object the provider maps. A new list (null or empty:
//                               no object). Called under the repository read lock.
//   populateKeyAttributes       adds the key properties of one object to the map.
//   populateNonKeyAttributes    adds the other properties to the same map.
//   do_cleanup(list)            frees objects the provider made for this request; the list may be
//                               null; never frees repository objects or the list itself.
//   deferNonKeyAttributes       optional: for a class that shows values read from the card, a step
//                               that completes one object's properties once the read lock is
//                               released (see DeferredProperties); by default none.
//
// getInstance and enumerateInstances build every object's properties under the read lock, then,
// with the lock released, run the objects' deferred steps in list order, then make the instances;
// instanceNames builds keys only and defers nothing. An enumeration that hands each instance on as
// it is made (enumerateInstancesAsMade) may leave a class's other properties to a step run, once
// the deferred steps ran, just before each instance is made (populateNonKeyAttributesAsMade); a
// class that keeps its answer between requests (keptListing) hands on the kept instances instead,
// after the read lock is released (the kept answer is built by the same hooks, whole under the
// lock).
// Per request the list is obtained at most once (not at all when a kept answer is handed on),
// do_cleanup runs exactly once, with the list or with null when none was obtained (under the read
// lock once the last object is built on success, after the read lock is released on failure), and
// the result is returned whole or deleted whole. Failures: getInstance passes a CimException on
// with its own code (code 6 "Object Path could not be resolved" when nothing is mapped); every
// other failure, and any CimException of the two collection operations, leaves as CimException
// code 1 keeping its texts.
//
// The key rule: an object answers a path only when the path's namespace, when it gives one, is the
// provider's (CimObjectPath::sameNameSpace) and every key the path names equals the object's own
// value of that key (populateKeyAttributes; compared as CimObjectPath::keysName says), however
// leniently getMappedObjectList found it; a key the path leaves out is not asked for. Every path
// an answer carries is the object's own: the provider's namespace, its class name as
// getCreationClassName spells it and the object's own keys, never the request's spelling.
//
// Threads: the template keeps no state; the hooks must be safe to run in parallel with
// themselves.

#include "cim/prov/Provider.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace cim::prov {

class InstanceProvider;

// The objects one look-up of a provider answered (getMappedObjectList, objectsNamedBy), owned
// together with that provider's clean-up: when it goes, on every road out (a return, a refusal,
// an exception), do_cleanup runs once with the list and then the list is freed. Whoever resolves
// a path through a provider (a method's target, a client's reference argument, an association's
// end) keeps the answer in one, so that the objects a provider makes up for the request (its
// details) never outlive it, whichever class the client's path names. Made and dropped under the
// read hold the look-up ran in; the objects are borrowed for as long as it lives. Move-only; one
// thread at a time (the request's).
class MappedObjects {
public:
    MappedObjects() = default;
    // `provider` (borrowed, outlives this) answered `list` (owned from here on; null: none).
    MappedObjects(InstanceProvider& provider, std::unique_ptr<fwk::rep::RepositoryObjectList> list)
        : m_Provider(&provider), m_List(std::move(list)) {}
    ~MappedObjects() { reset(); }
    MappedObjects(MappedObjects&& other) noexcept
        : m_Provider(other.m_Provider), m_List(std::move(other.m_List)) {}
    MappedObjects& operator=(MappedObjects&& other) noexcept;
    MappedObjects(const MappedObjects&) = delete;
    MappedObjects& operator=(const MappedObjects&) = delete;

    bool empty() const { return m_List == nullptr || m_List->empty(); }
    std::size_t size() const { return m_List == nullptr ? 0 : m_List->size(); }
    // The first object (the one a path names), null when there is none.
    fwk::dtype::RepositoryObject* front() const { return empty() ? nullptr : m_List->front(); }
    fwk::rep::RepositoryObjectList::const_iterator begin() const;
    fwk::rep::RepositoryObjectList::const_iterator end() const;
    // The provider's clean-up now; the answer is empty from here on.
    void reset();

private:
    InstanceProvider* m_Provider = nullptr;
    std::unique_ptr<fwk::rep::RepositoryObjectList> m_List;
};

class InstanceProvider : public Provider {
public:
    // Completes the properties of one object with no repository lock held: it may send card
    // commands (and nothing else may). Made under the read lock from copies of what it needs; it
    // must not reach the stored object. Throws as populateNonKeyAttributes does.
    using DeferredProperties = std::function<void(cim::adap::CimPropertyMap& properties)>;

    explicit InstanceProvider(ProviderFacade* dispatcher) : Provider(dispatcher) {}
    ~InstanceProvider() override;

    // A new instance with the first mapped object's properties, on the request's host with the
    // object's own namespace, class name and keys (populateKeyAttributes) only; a request naming a
    // key the class does not have, or a key of another value, answers CimException code 6.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    // One instance per mapped object, or null when nothing is mapped: on the request's host (the
    // local host name when it has none), the dispatcher's namespace and the class's own name.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    // One path per mapped object (keys only), or null when nothing is mapped.
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;
    // The system of the first object the path maps, when the path names it by the key rule (false
    // when it maps none, names another, or the object has no system).
    bool systemOf(const cim::adap::CimObjectPath& path, fwk::dtype::OID& system) override;
    // enumerateInstances of the mapped objects whose system has the OID `system` (and of those that
    // name no system): the objects of other systems are passed over before they are filled. Null
    // when nothing is mapped at all.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstancesOfSystem(
        const cim::adap::CimObjectPath& path, const fwk::dtype::OID& system) override;
    // enumerateInstancesOfSystem over the objects getMappedObjectListRelatedBy finds (before the
    // hold for a provider that lists from the card); false when it finds none that way (null).
    bool enumerateInstancesRelatedBy(const cim::adap::CimObjectPath& path, const fwk::dtype::OID& system,
                                     const std::string& property, const std::vector<std::string>& values,
                                     std::unique_ptr<cim::adap::CimInstances>& found) override;
    // enumerateInstances over the objects getMappedObjectListOfEverySystemRelatedBy finds (before
    // the hold for a provider that lists from the card); false when it finds none that way (null).
    bool enumerateEveryInstanceRelatedBy(const cim::adap::CimObjectPath& path, const std::string& property,
                                         const std::vector<std::string>& values,
                                         std::unique_ptr<cim::adap::CimInstances>& found) override;
    // enumerateInstancesOfSystem over the objects objectsNamedBy(named) answers; false for a
    // provider that lists from the card.
    bool enumerateInstancesNamedBy(const cim::adap::CimObjectPath& path, const fwk::dtype::OID& system,
                                   const cim::adap::CimObjectPath& named,
                                   std::unique_ptr<cim::adap::CimInstances>& found) override;

    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) = 0;
    // The objects `path` names by the key rule, for a look-up that resolves a client's path to an
    // object (a method's target or reference argument): getMappedObjectList(&path), or an empty
    // list when its first object does not answer to the path (the list is then cleaned up). The
    // caller holds the read lock and owns the result as getMappedObjectList's.
    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> objectsNamedBy(const cim::adap::CimObjectPath& path);
    // The objects the class's own look-up finds by what it reads of `path` alone (a class keyed by
    // its Name: the objects of that Name), the path's other keys, namespace and host not examined,
    // for a caller whose own rules prove the object otherwise: getMappedObjectList(&path) unless
    // the class applies the key rule inside it. The caller holds the read lock and owns the result
    // as getMappedObjectList's.
    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> objectsFoundBy(const cim::adap::CimObjectPath& path) {
        return getMappedObjectList(&path);
    }
    // getMappedObjectList(&path), objectsNamedBy(path) and objectsFoundBy(path), owned with their clean-up: what a
    // caller that resolves a client's path keeps (under the read hold it takes). Throw as those do,
    // with nothing left behind.
    MappedObjects mappedObjectsOf(const cim::adap::CimObjectPath& path) { return {*this, getMappedObjectList(&path)}; }
    MappedObjects namedObjectsOf(const cim::adap::CimObjectPath& path) { return {*this, objectsNamedBy(path)}; }
    MappedObjects foundObjectsOf(const cim::adap::CimObjectPath& path) { return {*this, objectsFoundBy(path)}; }
    // Whether `object` answers to `path` by the key rule (a path of the provider's namespace
    // without keys: always). Runs populateKeyAttributes (under the read lock) and throws as it
    // does.
    bool answersTo(const cim::adap::CimObjectPath& path, fwk::dtype::RepositoryObject* object);
    // Whether `path` names no namespace or the provider's (its dispatcher's, as
    // CimObjectPath::sameNameSpace compares them): a path of another namespace names none of its
    // objects (INFO trace).
    bool inOwnNameSpace(const cim::adap::CimObjectPath& path) const;
    // The objects an enumeration within the system of OID `system` lists (under the read hold):
    // by default every mapped object (getMappedObjectList without a path), of which the
    // templates pass over those of other systems. A provider that makes objects of its own while
    // listing (they name no system) lists only those of the system here, so that the objects of
    // the other systems are never made.
    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfSystem(
        const fwk::dtype::OID& system) {
        (void)system;
        return getMappedObjectList(nullptr);
    }
    // The objects of the system of OID `system` (or that name none) whose instances may hold one of
    // `values` in their property `property`, found without listing the system's others (under
    // the read hold, or before it for a provider that lists from the card; owned as
    // getMappedObjectList's): more than hold a value is allowed, fewer is not. Null (the default)
    // when the class cannot find its objects by that property.
    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListRelatedBy(
        const std::string& property, const std::vector<std::string>& values, const fwk::dtype::OID& system);
    // The same in every system, in the order getMappedObjectList(nullptr) lists them (a part of
    // that list, owned as it is). Null (the default) when the class cannot find its objects so.
    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfEverySystemRelatedBy(
        const std::string& property, const std::vector<std::string>& values);
    virtual void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                       fwk::dtype::RepositoryObject* object) = 0;
    virtual void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                          fwk::dtype::RepositoryObject* object) = 0;
    virtual void do_cleanup(fwk::rep::RepositoryObjectList* list);
    // Called under the read lock after populateNonKeyAttributes for the same object; an empty
    // step (the default) defers nothing.
    virtual DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object);
    // In an enumeration that hands each instance on as it is made (enumerateInstancesAsMade), in
    // place of populateNonKeyAttributes under the read lock: adds the other properties now, or
    // answers a step that adds them once the lock is released, just before the instance is made
    // (after every deferNonKeyAttributes step ran). Such a step is made under the read lock from
    // copies of what it needs, sends nothing to the card and must not reach the stored object; it
    // fails as populateNonKeyAttributes does. Default: populateNonKeyAttributes, no step.
    virtual DeferredProperties populateNonKeyAttributesAsMade(cim::adap::CimPropertyMap& properties,
                                                              fwk::dtype::RepositoryObject* object);
    // One object's instance as a class keeps it between requests: its keys, and every property
    // with the keys among them. Instances made of it share the properties unchanged.
    struct KeptInstance {
        cim::adap::CimPropertyMap keys;
        cim::adap::CimPropertyMap properties;
    };
    // An enumeration of every object as a class keeps it between requests: whether anything was
    // mapped, and the instances of the listed objects in the listing's order (an object a class
    // that skips unfillable objects could not describe left out); every ERROR trace that making
    // it wrote, the skipped objects' and those of objects still listed, is kept in `errors` and
    // told again on each request that hands the answer on.
    struct KeptListing {
        bool listed = false;
        std::vector<KeptInstance> instances;
        std::vector<std::string> errors;
    };
    // What the template offers keptListing to make a kept answer with: every object listed
    // (getMappedObjectList without a path) and built by populateKeyAttributes and
    // populateNonKeyAttributes, as the enumeration builds it, under the read lock; the list is the
    // request's, cleaned up with it. Throws as the listing and the populate hooks do.
    using KeptBuild = std::function<KeptListing()>;
    // In an enumeration of every object that hands each instance on as it is made, under the read
    // lock: the answer the class kept from an earlier request while no commit landed, or the one
    // `build` makes now, kept; null (the default) for a class that keeps none, which is then listed
    // as always. A class that keeps its answer defers nothing (deferNonKeyAttributes) and shows in
    // populateNonKeyAttributesAsMade what populateNonKeyAttributes shows. Throws as `build` does.
    virtual std::shared_ptr<const KeptListing> keptListing(const KeptBuild& build);
    // True: in enumerateInstances and instanceNames an object whose population fails with an
    // env::QelaException is left out with an ERROR trace and the others are listed, instead of
    // the whole request failing. Default false.
    virtual bool skipsUnfillableObjects() const { return false; }

    // The class name of the provider's instances as its answers spell it (the class the
    // dispatcher files the provider under, in its own spelling): getCreationClassName, unless the
    // class's creation class name names another class.
    virtual std::string instanceClassName() { return getCreationClassName(); }

protected:
    // The class name an answer carries: instanceClassName, or the request's for a provider that
    // names none.
    std::string ownClassName(const cim::adap::CimObjectPath& request);
    // `list` (a getMappedObjectList answer for `path`) when its first object answers to the path;
    // otherwise do_cleanup(list) and an empty list. Throws as answersTo does, after do_cleanup.
    std::unique_ptr<fwk::rep::RepositoryObjectList> namedOnly(std::unique_ptr<fwk::rep::RepositoryObjectList> list,
                                                              const cim::adap::CimObjectPath& path);
    // Runs `fill` for one object of a collection answer: a provider that skips unfillable objects
    // loses only that object (ERROR trace "<name>: skipping object <oid>: <failure>") on an
    // env::QelaException, any other provider the whole request (the failure passes on). True when
    // `fill` completed.
    bool fillOrSkip(const char* name, fwk::dtype::RepositoryObject* object, const std::function<void()>& fill) const;
    // enumerateInstances with each instance handed to `sink` as it is made, once the deferred steps
    // of all have run, so that an instance goes before the next is made (the whole answer is never
    // a list); false when nothing is mapped. For a subclass whose enumerateInstances is this
    // template's, unchanged (it overrides enumerateInstancesInto with it). Fails as
    // enumerateInstances does; an instance handed on before a failure stays handed on.
    bool enumerateInstancesAsMade(const cim::adap::CimObjectPath& path, const cim::adap::CimInstanceSink& sink);

private:
    using MappedList = std::function<std::unique_ptr<fwk::rep::RepositoryObjectList>()>;
    // enumerateInstances of the objects of `system` only, or of every object when it is null;
    // of the objects `listing` answers (under the hold) when it is set. With a `sink`, the
    // instances go to it as they are made and the list answered stays empty.
    std::unique_ptr<cim::adap::CimInstances> enumerateMapped(const cim::adap::CimObjectPath& path,
                                                             const fwk::dtype::OID* system, const MappedList* listing,
                                                             const cim::adap::CimInstanceSink* sink = nullptr);
    // The instances of a kept enumeration handed to `sink` (the instances share `kept`'s
    // properties), after the ERROR traces of its making when `tellErrors` (an answer kept by an
    // earlier request); null when nothing was mapped.
    std::unique_ptr<cim::adap::CimInstances> handOnKept(const char* name, const cim::adap::CimObjectPath& path,
                                                        const std::shared_ptr<const KeptListing>& kept,
                                                        const cim::adap::CimInstanceSink& sink, bool tellErrors);
};

} // namespace cim::prov

#endif // CIM_PROV_INSTANCEPROVIDER_H
