#ifndef VXK_SERV_VEXKTREPOSITORYINTF_H
#define VXK_SERV_VEXKTREPOSITORYINTF_H

// Typed repository queries over the storage object classes: all objects of one class under one
// controller system, the controller inventory objects, a controller's battery, an object by OID,
// and the objects of one class under every controller of a library family.
//
// Results: every list is new and owned by the caller (delete it); the objects in it are the
// repository's own, not copies, and are changed only through update transactions. They stay valid
// while the caller holds a fwk::rep::RepositoryReadLock (see RepositoryQueryIntf.h).
//
// Threads: safe for concurrent use; the repository locks inside each query. Only while the
// repository exists.

#include <list>
#include <string>
#include <typeinfo>

#include "fwk/dtype/OID.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Controller.h"

namespace vxk {
namespace dtype {
class BBU;
}

namespace serv {

class VexKtRepositoryIntf {
public:
    VexKtRepositoryIntf() = delete;

    // Nothing to prepare: the repository is the device library's only state here.
    static void initializeDeviceLibrary();

    // Every vxk::dtype::Controller of every system (INFO trace first).
    static fwk::rep::RepositoryObjectList* getControllers();
    // All objects of the class under `system`. A null system, or one the repository does not hold,
    // throws env::QelaException code 1 (from the repository query).
    static fwk::rep::RepositoryObjectList* getDrives(fwk::dtype::TopLevelSystem* system);
    static fwk::rep::RepositoryObjectList* getConnectors(fwk::dtype::TopLevelSystem* system);
    static fwk::rep::RepositoryObjectList* getVirtualDisks(fwk::dtype::TopLevelSystem* system);
    static fwk::rep::RepositoryObjectList* getEnclosures(fwk::dtype::TopLevelSystem* system);
    static fwk::rep::RepositoryObjectList* getArrays(fwk::dtype::TopLevelSystem* system);
    static fwk::rep::RepositoryObjectList* getSpares(fwk::dtype::TopLevelSystem* system);
    static fwk::rep::RepositoryObjectList* getPools(fwk::dtype::TopLevelSystem* system);
    // The first Controller (battery) under `system`, or null; borrowed from the repository.
    static vxk::dtype::Controller* getController(fwk::dtype::TopLevelSystem* system);
    static vxk::dtype::BBU* getBattery(fwk::dtype::TopLevelSystem* system);
    // The object with that OID, refreshed first when volatile; null when none.
    static fwk::dtype::RepositoryObject* getSpecificObject(fwk::dtype::OID oid);
    // The objects of class `type` (or of the class with run-time name `typeName`) under every
    // Controller whose `libtype` (key 173) equals `libType`; for the Controller class itself, the
    // controllers. Never null; empty when the family has no controller. Order not defined.
    static fwk::rep::RepositoryObjectList* getAllObjectsByControllerType(vxk::dtype::Controller::LIBTYPE libType,
                                                                        std::type_info const& type);
    static fwk::rep::RepositoryObjectList* getAllObjectsByControllerType(vxk::dtype::Controller::LIBTYPE libType,
                                                                        std::string const& typeName);
};

} // namespace serv
} // namespace vxk

#endif // VXK_SERV_VEXKTREPOSITORYINTF_H
