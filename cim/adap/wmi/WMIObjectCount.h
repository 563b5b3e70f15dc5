#ifndef CIM_ADAP_WMI_WMIOBJECTCOUNT_H
#define CIM_ADAP_WMI_WMIOBJECTCOUNT_H

// The count of adapter objects alive in the module, the internal singleton included: each
// construction adds one, each destruction takes one away. The class factory (WMIAdapterFactory.h)
// reads it to decide whether COM may unload the module; the adapter counts itself here, so that it
// needs nothing of the factory that creates it.
//
// Threads: safe for concurrent use; every change is one atomic operation.

#include <windows.h>

namespace cim::adap::wmi {

LONG getObjectCount();
void setObjectCount(LONG count);
// One adapter object constructed / destroyed.
void objectCreated();
void objectDestroyed();

} // namespace cim::adap::wmi

#endif // CIM_ADAP_WMI_WMIOBJECTCOUNT_H
