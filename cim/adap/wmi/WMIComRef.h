#ifndef CIM_ADAP_WMI_WMICOMREF_H
#define CIM_ADAP_WMI_WMICOMREF_H

// Owning holders for the COM objects and strings of one WMI call: a WmiRef releases its interface
// pointer, a WmiBstr frees its string, on every road out of the call.
//
// Threads: one holder belongs to one thread.

#include <windows.h>
#include <oleauto.h>

namespace cim::adap::wmi {

template <typename T>
class WmiRef {
public:
    WmiRef() = default;
    ~WmiRef() { reset(); }
    WmiRef(const WmiRef&) = delete;
    WmiRef& operator=(const WmiRef&) = delete;

    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    // The place for a call that hands out a new reference; whatever was held is released first.
    T** put() {
        reset();
        return &m_Object;
    }
    // Gives the reference to the caller.
    T* release() {
        T* object = m_Object;
        m_Object = nullptr;
        return object;
    }
    void reset() {
        if (m_Object != nullptr)
            m_Object->Release();
        m_Object = nullptr;
    }

private:
    T* m_Object = nullptr;
};

// Marks a BSTR whose ownership a WmiBstr takes over.
struct WmiAdopt {};

class WmiBstr {
public:
    // A copy of `text`.
    explicit WmiBstr(const wchar_t* text) : m_Text(SysAllocString(text)) {}
    // Takes over `owned` (for example from getBSTRFromString).
    WmiBstr(BSTR owned, WmiAdopt) : m_Text(owned) {}
    ~WmiBstr() { SysFreeString(m_Text); }
    WmiBstr(const WmiBstr&) = delete;
    WmiBstr& operator=(const WmiBstr&) = delete;

    BSTR get() const { return m_Text; }

private:
    BSTR m_Text;
};

} // namespace cim::adap::wmi

#endif // CIM_ADAP_WMI_WMICOMREF_H
