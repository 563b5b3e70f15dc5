/*
 * Makes the DLL a COM server: it hands out the class factory, creates adapters through it, and
 * writes or removes the class's registry entries. A request enters at DllGetClassObject, which
 * accepts one CLSID and returns a factory, whose CreateInstance then builds a WMIAdapter. The
 * live-object count and the lock count together decide in DllCanUnloadNow whether the module may
 * go. DllMain has to store the module handle first, because registration derives the DLL's path
 * from it.
 */
#include "cim/adap/wmi/WMIAdapterFactory.h"

#include "cim/adap/wmi/WMIAdapter.h"

#include <atomic>
#include <clocale>
#include <cwchar>
#include <new>
#include <string>

namespace cim::adap::wmi {

const CLSID CLSID_WMIAdapter = {0x5B0D1E72, 0x94A3, 0x4C6E,
                                {0xB1, 0xF8, 0x2D, 0x7A, 0x60, 0xC3, 0xE9, 0x15}};

namespace {

// Set at process attach and cleared at detach; DllRegisterServer reads it to find the module's
// file name.
std::atomic<HINSTANCE> wmiDllInstance{nullptr};
LONG volatile wmiLockCount = 0;

// Registry texts of the class's COM registration.
constexpr wchar_t WMI_CLSID_KEY[] = L"Software\\classes\\CLSID";
constexpr wchar_t WMI_CLASS_NAME[] = L"Morvath Storage Provider";
constexpr wchar_t WMI_INPROC_KEY[] = L"InprocServer32";
// Differs from WMI_INPROC_KEY only in case; registry key names ignore case, so both name the same
// key.
constexpr wchar_t WMI_INPROC_KEY_DELETE[] = L"InProcServer32";
constexpr wchar_t WMI_THREADING_MODEL[] = L"ThreadingModel";
constexpr wchar_t WMI_THREADING_BOTH[] = L"Both";
// Characters of the CLSID text buffer and of the module's file name.
constexpr int WMI_GUID_TEXT_LENGTH = 128;
// The path buffer has one character more than this, and a returned length that reaches the limit
// counts as truncated.
constexpr DWORD WMI_MODULE_PATH_LENGTH = 260;

// A registry key, closed on every road out.
class WmiKey {
public:
    WmiKey() = default;
    ~WmiKey() {
        if (m_Key != nullptr)
            RegCloseKey(m_Key);
    }
    WmiKey(const WmiKey&) = delete;
    WmiKey& operator=(const WmiKey&) = delete;

    HKEY get() const { return m_Key; }
    // Overwrites the handle without closing an earlier one, so use it only on a WmiKey that is
    // still empty.
    HKEY* put() { return &m_Key; }

private:
    HKEY m_Key = nullptr;
};

bool wmiCreateKey(HKEY parent, const std::wstring& name, WmiKey& key) {
    return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                           nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

// A REG_SZ value with its terminating NUL.
bool wmiSetText(HKEY key, const wchar_t* name, const wchar_t* text) {
    // The size is in bytes and includes the NUL: "Both" gives (4 + 1) * 2 = 10.
    DWORD const bytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
           ERROR_SUCCESS;
}

// The text has the braced form, 38 characters and a NUL, so it fits the buffer of 128.
std::wstring wmiClassText() {
    wchar_t text[WMI_GUID_TEXT_LENGTH] = {};
    StringFromGUID2(CLSID_WMIAdapter, text, WMI_GUID_TEXT_LENGTH);
    return text;
}

} // namespace

HINSTANCE getDllInstance() { return wmiDllInstance.load(); }
void setDllInstance(HINSTANCE instance) { wmiDllInstance.store(instance); }
// Exchanging 0 for 0 changes nothing and serves as an atomic read.
LONG getLockCount() { return InterlockedCompareExchange(&wmiLockCount, 0, 0); }
void setLockCount(LONG count) { InterlockedExchange(&wmiLockCount, count); }

// ---------------------------------------------------------------- factory

STDMETHODIMP WMIAdapterFactory::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) WMIAdapterFactory::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_RefCount));
}

// The count is returned from a local, because m_RefCount is gone once the object has deleted
// itself.
STDMETHODIMP_(ULONG) WMIAdapterFactory::Release() {
    LONG const count = InterlockedDecrement(&m_RefCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP WMIAdapterFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    // A new adapter starts with count 0, and a successful QueryInterface gives it its first
    // reference, the caller's. After a failure nobody holds it, so it is deleted directly; a
    // Release would take the count below zero.
    WMIAdapter* adapter = new (std::nothrow) WMIAdapter();
    if (adapter == nullptr)
        return E_OUTOFMEMORY;
    HRESULT const hr = static_cast<IWbemServices*>(adapter)->QueryInterface(riid, ppv);
    if (FAILED(hr))
        delete adapter;
    return hr;
}

// A lock keeps the module loaded even with no object alive. Each TRUE needs a matching FALSE, or
// DllCanUnloadNow goes on answering S_FALSE.
STDMETHODIMP WMIAdapterFactory::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(&wmiLockCount);
    else
        InterlockedDecrement(&wmiLockCount);
    return S_OK;
}

} // namespace cim::adap::wmi

// ---------------------------------------------------------------- the module's entry points

using cim::adap::wmi::CLSID_WMIAdapter;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Switches the C runtime from the "C" locale to the user's default one, which affects its
        // character conversions.
        std::setlocale(LC_ALL, "");
        cim::adap::wmi::setDllInstance(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        cim::adap::wmi::setDllInstance(nullptr);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_WMIAdapter))
        return E_FAIL;
    auto* factory = new (std::nothrow) cim::adap::wmi::WMIAdapterFactory();
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    // A temporary reference for the query: on success the count goes 1, 2 and back to 1; on
    // failure it goes from 1 to 0 and the factory deletes itself.
    factory->AddRef();
    HRESULT const hr = factory->QueryInterface(riid, ppv);
    // The caller holds the factory through `*ppv` (or nothing holds it and it goes).
    factory->Release();
    return hr;
}

STDAPI DllCanUnloadNow() {
    return cim::adap::wmi::getObjectCount() == 0 && cim::adap::wmi::getLockCount() == 0 ? S_OK
                                                                                          : S_FALSE;
}

// Writes the class key with its display name, then the InprocServer32 subkey with DLL path and
// threading model. Each failure returns at once and leaves the entries already written.
STDAPI DllRegisterServer() {
    using namespace cim::adap::wmi;
    std::wstring const classKey = std::wstring(WMI_CLSID_KEY) + L"\\" + wmiClassText();
    WmiKey key;
    if (!wmiCreateKey(HKEY_LOCAL_MACHINE, classKey, key))
        return E_FAIL;
    // A null value name sets the key's default value.
    if (!wmiSetText(key.get(), nullptr, WMI_CLASS_NAME))
        return E_FAIL;
    WmiKey inproc;
    if (!wmiCreateKey(key.get(), WMI_INPROC_KEY, inproc))
        return E_FAIL;
    wchar_t module[WMI_MODULE_PATH_LENGTH + 1] = {};
    DWORD const length = GetModuleFileNameW(getDllInstance(), module, WMI_MODULE_PATH_LENGTH);
    // A truncated path returns the full buffer size, 260, and is refused; 259 characters is the
    // longest path accepted.
    if (length == 0 || length >= WMI_MODULE_PATH_LENGTH)
        return E_FAIL;
    if (!wmiSetText(inproc.get(), nullptr, module) ||
        !wmiSetText(inproc.get(), WMI_THREADING_MODEL, WMI_THREADING_BOTH))
        return E_FAIL;
    return S_OK;
}

// Fails if the class key cannot be opened, so a second call in a row returns E_FAIL. The results
// of the two deletions are not looked at.
STDAPI DllUnregisterServer() {
    using namespace cim::adap::wmi;
    std::wstring const classText = wmiClassText();
    {
        WmiKey key;
        std::wstring const classKey = std::wstring(WMI_CLSID_KEY) + L"\\" + classText;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, classKey.c_str(), 0, KEY_WRITE, key.put()) !=
            ERROR_SUCCESS)
            return E_FAIL;
        // RegDeleteKeyW does not remove a key that has subkeys, so the subkey goes first. The
        // enclosing block then closes the class key before it is deleted through its parent.
        RegDeleteKeyW(key.get(), WMI_INPROC_KEY_DELETE);
    }
    WmiKey classes;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, WMI_CLSID_KEY, 0, KEY_WRITE, classes.put()) !=
        ERROR_SUCCESS)
        return E_FAIL;
    RegDeleteKeyW(classes.get(), classText.c_str());
    return S_OK;
}
