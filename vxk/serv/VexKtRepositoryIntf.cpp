/*
 * Answers typed inventory queries by handing a C++ type, or its run-time name, to
 * RepositoryQueryIntf; nothing is cached here, so each call asks the repository anew. The
 * per-system list getters pass its result on unchanged, while the controller and battery lookups
 * reduce it to one borrowed pointer. The library-family query takes two steps: it finds
 * controllers by attribute, then gathers the objects under each one's system.
 */
#include "vxk/serv/VexKtRepositoryIntf.h"

#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <memory>

namespace vxk::serv {

using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;
using fwk::rep::RepositoryObjectList;
using fwk::rep::RepositoryQueryIntf;

namespace {

// The first object of the exact type `T` under `system`, or null; the query's list is freed.
template <class T>
T* firstOfType(TopLevelSystem* system) {
    // Freeing the list leaves its objects alone, since it holds plain pointers; the pointer
    // returned below therefore outlives the list.
    std::unique_ptr<RepositoryObjectList> list(RepositoryQueryIntf::getAllObjectsByType(system, typeid(T)));
    // The empty check must come before front(), which is undefined on an empty list.
    if (list == nullptr || list->empty())
        return nullptr;
    return dynamic_cast<T*>(list->front());
}

} // namespace

void VexKtRepositoryIntf::initializeDeviceLibrary() {}

RepositoryObjectList* VexKtRepositoryIntf::getControllers() {
    env::Trace::traceInfo("VexKitRepositoryInt: Doing a get Controllers", "VexKtRepositoryIntf::getControllers",
                          env::INTERNAL);
    return RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller));
}

RepositoryObjectList* VexKtRepositoryIntf::getDrives(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::PhysicalDrive));
}

RepositoryObjectList* VexKtRepositoryIntf::getConnectors(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Connector));
}

RepositoryObjectList* VexKtRepositoryIntf::getVirtualDisks(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::VirtualDisk));
}

RepositoryObjectList* VexKtRepositoryIntf::getEnclosures(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Enclosure));
}

RepositoryObjectList* VexKtRepositoryIntf::getArrays(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Array));
}

RepositoryObjectList* VexKtRepositoryIntf::getSpares(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Spare));
}

RepositoryObjectList* VexKtRepositoryIntf::getPools(TopLevelSystem* system) {
    return RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Pool));
}

vxk::dtype::Controller* VexKtRepositoryIntf::getController(TopLevelSystem* system) {
    return firstOfType<vxk::dtype::Controller>(system);
}

vxk::dtype::BBU* VexKtRepositoryIntf::getBattery(TopLevelSystem* system) {
    return firstOfType<vxk::dtype::BBU>(system);
}

RepositoryObject* VexKtRepositoryIntf::getSpecificObject(fwk::dtype::OID oid) {
    return RepositoryQueryIntf::getInstance(oid, true);
}

RepositoryObjectList* VexKtRepositoryIntf::getAllObjectsByControllerType(vxk::dtype::Controller::LIBTYPE libType,
                                                                         std::type_info const& type) {
    // Both overloads meet on type.name(), so a caller passing a string must use that same run-time
    // name, not the class name as written in source.
    return getAllObjectsByControllerType(libType, std::string(type.name()));
}

RepositoryObjectList* VexKtRepositoryIntf::getAllObjectsByControllerType(vxk::dtype::Controller::LIBTYPE libType,
                                                                         std::string const& typeName) {
    fwk::dtype::IntegralValue const family(static_cast<long long>(libType));
    std::unique_ptr<RepositoryObjectList> controllers(RepositoryQueryIntf::getObjectsByAttribute(
        family, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller)));
    // From here on the list is never null, so the early return and the loop need no check of their
    // own.
    if (controllers == nullptr)
        controllers.reset(new RepositoryObjectList());
    // The controllers already found are the answer here, so no query per system follows. release()
    // hands the list to the caller; without it the unique_ptr would delete it on return.
    if (typeName == typeid(vxk::dtype::Controller).name())
        return controllers.release();
    // Held by a unique_ptr so that the objects gathered so far do not leak their list if a later
    // query throws.
    std::unique_ptr<RepositoryObjectList> result(new RepositoryObjectList());
    for (RepositoryObject* controller : *controllers) {
        std::unique_ptr<RepositoryObjectList> objects(
            RepositoryQueryIntf::getAllObjectsByType(controller->getTopLevelSystem(), typeName));
        // splice moves the list nodes without copying: controllers with 3 and 4 matching drives
        // under their systems give 7 entries, and the emptied source list is freed at the end of
        // each pass.
        if (objects != nullptr)
            result->splice(result->end(), *objects);
    }
    return result.release();
}

} // namespace vxk::serv
