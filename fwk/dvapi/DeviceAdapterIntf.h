#ifndef FWK_DVAPI_DEVICEADAPTERINTF_H
#define FWK_DVAPI_DEVICEADAPTERINTF_H

// The interface of a device adapter (the storage adapter implements it) and the factory through
// which the repository re-creates persisted objects at start-up.
//
// getObjectInstance is declared here and defined with the storage adapter; any program that links
// the repository links one definition of it.
//
// Threads: getObjectInstance is called by the repository's restore on the initialising thread.

#include <string>

namespace fwk {
namespace dtype {
class RepositoryObject;
}

namespace dvapi {

class DeviceAdapterIntf {
public:
    DeviceAdapterIntf() = default;
    virtual ~DeviceAdapterIntf() = default;
    DeviceAdapterIntf(DeviceAdapterIntf const&) = delete;
    DeviceAdapterIntf& operator=(DeviceAdapterIntf const&) = delete;

    virtual void startup() = 0;
    virtual void shutdown() = 0;

    // A new object, made by its class's default constructor (no OID, no system, no attributes),
    // of the class whose run-time type name is `typeName`, owned by the caller; null for a name
    // the factory does not know (no trace, no exception).
    static fwk::dtype::RepositoryObject* getObjectInstance(std::string typeName);
};

} // namespace dvapi
} // namespace fwk

#endif // FWK_DVAPI_DEVICEADAPTERINTF_H
