#include "cim/adap/wmi/WMIObjectCount.h"

namespace cim::adap::wmi {

namespace {

LONG volatile wmiObjectCount = 0;

} // namespace

LONG getObjectCount() { return InterlockedCompareExchange(&wmiObjectCount, 0, 0); }
void setObjectCount(LONG count) { InterlockedExchange(&wmiObjectCount, count); }
void objectCreated() { InterlockedIncrement(&wmiObjectCount); }
void objectDestroyed() { InterlockedDecrement(&wmiObjectCount); }

} // namespace cim::adap::wmi
