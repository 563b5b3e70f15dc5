#ifndef CIM_PROV_SMI13_VANTRELINTERNALINITIALIZE_H
#define CIM_PROV_SMI13_VANTRELINTERNALINITIALIZE_H

// Start-up and unload of the provider side (traced as "ProviderFacade::initialize()" and
// "ProviderFacade::unload()") and the storage adapter they start and stop; the alert provider's
// start-up scan is installed here as the one ProviderFacade::initializeIndications runs.
//
// The storage adapter object holds no state of its own: start-up and unload each make a fresh
// one through the installed factory for their one call (startup or shutdown) and let it go.
//
// Threads: setStorageAdapterFactory is called before start-up (by the binding or a test), never
// while start-up or unload runs.

#include "fwk/dvapi/DeviceAdapterIntf.h"

#include <chrono>
#include <memory>

namespace cim::prov {

// Fetches the host computer systems of the OEM namespace from the CIM server and hands each to the
// external-namespace association provider. The start-up sequence does not call it. A
// CimException or env::QelaException on the way is traced and ends it without error; anything
// else becomes CimException code 1 "Unexpected system exception".
void initializeNonQelaData();

namespace smi13 {

// Builds, in this order, the repository (restoring the persisted objects), the event distributor,
// the internal and the interop dispatcher with their providers, the storage adapter's start-up and
// the job monitor; switches indications off. A failure stops at the failing step, leaves what was
// built before it, and leaves as cim::adap::CimException. So does the start-up stop
// (fwk::dvapi::DeviceAdapterIntf::startupStopped, code 1 "Start-up stopped: the process ends"),
// tested between the steps and by the storage adapter's discovery. Called by StartupGate::start.
void initialize();
// Takes down what initialize built (a partial start included): the dispatchers with their
// providers, the job monitor, the storage adapter (its shutdown for `ending`), the event
// distributor and the repository. Called by StartupGate::stop.
void unload(fwk::dvapi::DeviceAdapterIntf::Ending ending = fwk::dvapi::DeviceAdapterIntf::Ending::PROCESS_CONTINUES);

// For a process that ends, before its unload: holds the provider side's own threads that change
// the repository or read the card by themselves (the job monitor's passes, the storage adapter's
// event handling, the alert provider's start-up scans) at the end of the work in hand, so that
// none takes new work, and waits until `until` for that work to end. True once none works: the
// unload then waits for none of them (no request runs either, so no commit does). False when one
// still works at `until` (a card command that does not return, a commit waiting for one): traced,
// and the provider side is to stay in place for the process's end, since its unload would wait for
// that thread and free what it still uses; the holds stay until releaseProcessEndHolds, so that no
// thread takes new work while the caller writes what the process leaves behind.
bool holdForProcessEnd(std::chrono::steady_clock::time_point until);
// Ends the holds a failed holdForProcessEnd left; nothing when none is held.
void releaseProcessEndHolds();

// Makes a storage adapter object; the caller owns it.
using StorageAdapterFactory = std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> (*)();

// Installs the factory of the storage adapter; by default it makes a vxk::adap::VexkitAdapter.
// Test hook: tests that start up without storage libraries install an adapter of their own. With
// null, start-up fails at its storage adapter step (env::QelaException code 1 "No storage
// adapter") and unload skips the adapter's shutdown.
void setStorageAdapterFactory(StorageAdapterFactory factory);
// The default factory: a vxk::adap::VexkitAdapter.
StorageAdapterFactory defaultStorageAdapterFactory();

} // namespace smi13
} // namespace cim::prov

#endif // CIM_PROV_SMI13_VANTRELINTERNALINITIALIZE_H
