#ifndef CIM_PROV_INSTANCEPROVIDER_H
#define CIM_PROV_INSTANCEPROVIDER_H

// Base of every provider whose CIM instances are images of repository objects. A concrete
// provider supplies four hooks; the base turns them into getInstance, enumerateInstances and
// instanceNames.
//
// Hooks:
//   getMappedObjectList(path)   with a path: the objects the path's keys name (only the first is
//                               used); with null: every object the provider maps. A new list
//                               (null or empty: no object). Called under the repository read lock.
//   populateKeyAttributes       adds the key properties of one object to the map.
//   populateNonKeyAttributes    adds the other properties to the same map.
//   do_cleanup(list)            frees objects the provider made for this request; the list may be
//                               null; never frees repository objects or the list itself.
//
// Per request the list is obtained once, do_cleanup runs exactly once (after the last instance on
// success, after the read lock is released on failure), and the result is returned whole or
// deleted whole. Failures: getInstance passes a CimException on with its own code (code 6 "Object
// Path could not be resolved" when nothing is mapped); every other failure, and any CimException
// of the two collection operations, leaves as CimException code 1 keeping its texts.
//
// Threads: the template keeps no state; the hooks must be safe to run in parallel with
// themselves.

#include "cim/prov/Provider.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <memory>

namespace fwk {
namespace dtype {
class RepositoryObject;
}
} // namespace fwk

namespace cim {
namespace prov {

class InstanceProvider : public Provider {
public:
    explicit InstanceProvider(ProviderFacade* dispatcher) : Provider(dispatcher) {}
    ~InstanceProvider() override;

    // A new instance with the first mapped object's properties, on the requested path with the
    // keys of the object (populateKeyAttributes) in place of the request's; a request naming a
    // key the class does not have answers CimException code 6.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    // One instance per mapped object, or null when nothing is mapped. Empty host and namespace of
    // the request are filled with the local host name and the dispatcher's namespace.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    // One path per mapped object (keys only), or null when nothing is mapped.
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;

    virtual std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) = 0;
    virtual void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                       fwk::dtype::RepositoryObject* object) = 0;
    virtual void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                          fwk::dtype::RepositoryObject* object) = 0;
    virtual void do_cleanup(fwk::rep::RepositoryObjectList* list);
    // True: in enumerateInstances and instanceNames an object whose population fails with an
    // env::QelaException is left out with an ERROR trace and the others are listed, instead of
    // the whole request failing. Default false.
    virtual bool skipsUnfillableObjects() const { return false; }
};

} // namespace prov
} // namespace cim

#endif // CIM_PROV_INSTANCEPROVIDER_H
