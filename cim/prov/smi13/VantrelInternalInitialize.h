#ifndef CIM_PROV_SMI13_VANTRELINTERNALINITIALIZE_H
#define CIM_PROV_SMI13_VANTRELINTERNALINITIALIZE_H

// Start-up and unload of the provider side (cim::prov::ProviderFacade::initialize,
// initializeIndications and unload are defined here) and the storage adapter they start and stop.
//
// The storage adapter object holds no state of its own: start-up and unload each make a fresh
// one through the installed factory for their one call (startup or shutdown) and let it go.
//
// Threads: setStorageAdapterFactory is called before start-up (by the binding or a test), never
// while start-up or unload runs.

#include "fwk/dvapi/DeviceAdapterIntf.h"

#include <memory>

namespace cim::prov {

// Fetches the host computer systems of the OEM namespace from the CIM server and hands each to the
// external-namespace association provider. The start-up sequence does not call it. A
// CimException or env::QelaException on the way is traced and ends it without error; anything
// else becomes CimException code 1 "Unexpected system exception".
void initializeNonQelaData();

namespace smi13 {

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
