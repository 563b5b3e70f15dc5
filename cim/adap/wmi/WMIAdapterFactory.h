#ifndef CIM_ADAP_WMI_WMIADAPTERFACTORY_H
#define CIM_ADAP_WMI_WMIADAPTERFACTORY_H

// The COM in-process server of veltoint13wmi_32: the class factory of the WMI adapter, the module
// handle and the two counts that decide whether COM may unload the module, and the four exports
// (DllCanUnloadNow, DllGetClassObject, DllRegisterServer, DllUnregisterServer, ordinals 1 to 4 in
// veltoint13wmi_32.def).
//
// Object count (WMIObjectCount.h): the adapter objects alive, the internal singleton included, so
// it is 0 exactly when the last clean-up has destroyed the singleton and every adapter WMI held is
// gone; a CreateInstance that destroys its new adapter again never brings it to 0 under live ones.
//
// Threads: free-threaded ("Both"); every count changes by one atomic operation.

#include "cim/adap/wmi/WMIObjectCount.h"

#include <windows.h>
#include <unknwn.h>

namespace cim::adap::wmi {

// The adapter class: {5B0D1E72-94A3-4C6E-B1F8-2D7A60C3E915}.
extern const CLSID CLSID_WMIAdapter;

HINSTANCE getDllInstance();
void setDllInstance(HINSTANCE instance);
LONG getLockCount();
void setLockCount(LONG count);

class WMIAdapterFactory final : public IClassFactory {
public:
    WMIAdapterFactory() = default;
    WMIAdapterFactory(const WMIAdapterFactory&) = delete;
    WMIAdapterFactory& operator=(const WMIAdapterFactory&) = delete;

    // IUnknown and IClassFactory give the factory itself; anything else E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // Destroys the factory at 0.
    STDMETHODIMP_(ULONG) Release() override;
    // A new adapter's interface `riid`; CLASS_E_NOAGGREGATION for an outer object (nothing made),
    // E_NOINTERFACE with a null place for an interface the adapter lacks (the adapter destroyed).
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    // Counts one lock up (TRUE) or down (FALSE); S_OK.
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~WMIAdapterFactory() = default;

    LONG m_RefCount = 0;
};

} // namespace cim::adap::wmi

#endif // CIM_ADAP_WMI_WMIADAPTERFACTORY_H
