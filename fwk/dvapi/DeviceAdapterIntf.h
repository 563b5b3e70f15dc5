#ifndef FWK_DVAPI_DEVICEADAPTERINTF_H
#define FWK_DVAPI_DEVICEADAPTERINTF_H

// The interface of a device adapter (the storage adapter implements it) and the factory through
// which the repository re-creates persisted objects at start-up.
//
// getObjectInstance is declared here and defined with the storage adapter; any program that links
// the repository links one definition of it.
//
// Threads: getObjectInstance is called by the repository's restore on the initialising thread;
// the start-up stop is safe for concurrent use.

#include <atomic>
#include <chrono>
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
    // What follows a shutdown: the process goes on (the adapter may start again), or it ends
    // right after (a CIM server's terminating clean-up), so that nothing needs to wait for what
    // only a process that goes on needs.
    enum class Ending { PROCESS_CONTINUES, PROCESS_ENDS };
    // The shutdown for `ending`; an adapter without a quicker way for a process that ends runs
    // shutdown().
    virtual void shutdown(Ending ending) {
        (void)ending;
        shutdown();
    }

    // For a process that ends, before its shutdown: the adapter's own threads that change the
    // repository (its event handling) take no new work from now on, and this waits until `until`
    // for the work in hand to end. True once none is in hand, so that the shutdown waits for
    // none of them; false when some is still worked on at `until` (a card command that does not
    // return): the hold stays until releaseHold. An adapter without such threads answers true.
    virtual bool holdUntilIdle(std::chrono::steady_clock::time_point until) {
        (void)until;
        return true;
    }
    // Ends a hold: the threads go on with what waits for them. Nothing when none is held.
    virtual void releaseHold() {}

    // Whether the start-up running on another thread is to end at its next step: a CIM server's
    // terminating clean-up came while it ran, and the process ends right after. The start-up
    // sequence and the storage adapter's discovery test it between their steps (libraries,
    // controllers, drives) and end with an env::QelaException when it is set. Set and cleared by
    // the binding: cleared before a start-up begins and once it has ended.
    static void setStartupStop(bool stop) { s_StartupStop.store(stop); }
    static bool startupStopped() { return s_StartupStop.load(); }

    // A new object, made by its class's default constructor (no OID, no system, no attributes),
    // of the class whose run-time type name is `typeName`, owned by the caller; null for a name
    // the factory does not know (no trace, no exception).
    static fwk::dtype::RepositoryObject* getObjectInstance(std::string typeName);

private:
    static inline std::atomic<bool> s_StartupStop{false};
};

} // namespace dvapi
} // namespace fwk

#endif // FWK_DVAPI_DEVICEADAPTERINTF_H
