#ifndef STANDINS_WIN_WBEM_FAKEWBEMCLASSOBJECT_H
#define STANDINS_WIN_WBEM_FAKEWBEMCLASSOBJECT_H

// A stand-in for WMI's class and instance objects (IWbemClassObject), for tests of the WMI
// binding under wine, whose own class objects behave unlike Windows' (Put of an undefined
// property answers 0x80041017 there, WBEM_E_NOT_FOUND on Windows).
//
// What it does as Windows does:
//   - a class is a list of typed properties (some of them keys) and method signatures; a class
//     object spawns instances whose properties start at the class's values (VT_NULL unless the
//     class object was given a value with Put);
//   - Get returns a copy of a property's VARIANT and its CIM type; the system properties
//     "__CLASS", "__GENUS" (1 class, 2 instance), "__SERVER", "__NAMESPACE", "__RELPATH" and
//     "__PATH" are derived: "\\SERVER\root\ns:Class" for a class object,
//     "\\SERVER\root\ns:Class.Key1=\"text\",Key2=5" for an instance whose keys are all set (strings
//     quoted with backslash escapes, numbers bare, keys in declaration order), VT_NULL otherwise;
//   - Put of a property the class does not define answers WBEM_E_NOT_FOUND; Put accepts VT_NULL,
//     VT_EMPTY and exactly the VARIANT type WMI documents for the property's CIM type (VT_ARRAY of
//     it for arrays, with an array whose element type matches), and answers WBEM_E_TYPE_MISMATCH
//     to anything else (Windows converts some types; the stand-in is strict on purpose);
//   - BeginEnumeration / Next / EndEnumeration walk the properties (system ones first unless
//     WBEM_FLAG_NONSYSTEM_ONLY), Next answering WBEM_S_NO_MORE_DATA at the end and
//     WBEM_E_UNEXPECTED outside an enumeration;
//   - GetMethod hands out new references to a method's in and out signature objects (either may be
//     null), WBEM_E_NOT_FOUND for an unknown method.
// Every other IWbemClassObject operation answers WBEM_E_NOT_SUPPORTED.
//
// Faults: setFault(call, status, after) makes a call succeed `after` times and then answer
// `status` every time; a class's faults are shared by the instances it spawns (so a test can
// make the spawned instances of a class refuse a Put or a QueryInterface). refuseProperty makes
// Put of one property answer a chosen status.
//
// Ownership: COM reference counting; create() returns an object holding one reference, which the
// caller releases (FakeRef does it). Threads: reference counting is atomic; everything else one
// thread at a time.

#include <windows.h>
#include <oleauto.h>
#include <wbemcli.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standins::win {

// Holds one COM reference and releases it at scope end.
template <typename Interface>
class FakeRef {
public:
    FakeRef() = default;
    // Takes over a reference the caller holds.
    explicit FakeRef(Interface* taken) : m_Pointer(taken) {}
    ~FakeRef() { reset(); }
    FakeRef(const FakeRef&) = delete;
    FakeRef& operator=(const FakeRef&) = delete;
    FakeRef(FakeRef&& other) noexcept : m_Pointer(std::exchange(other.m_Pointer, nullptr)) {}
    Interface* get() const { return m_Pointer; }
    Interface* operator->() const { return m_Pointer; }
    // The place for an out parameter; the reference held before is released first.
    Interface** out() {
        reset();
        return &m_Pointer;
    }
    void reset() {
        if (m_Pointer != nullptr)
            std::exchange(m_Pointer, nullptr)->Release();
    }

private:
    Interface* m_Pointer = nullptr;
};

struct FakeProperty {
    std::wstring name;
    CIMTYPE type;   // CIM_STRING, CIM_UINT32, CIM_FLAG_ARRAY | CIM_SINT32, CIM_OBJECT, ...
    bool key = false;
};

enum class FakeCall { Put, SpawnInstance, QueryInterface, BeginEnumeration, Next, EndEnumeration };

class FakeWbemClassObject final : public IWbemClassObject {
public:
    // A new class object of `className` in `nameSpace` ("root\\qvk") on `server`.
    static FakeWbemClassObject* create(const std::wstring& server, const std::wstring& nameSpace,
                                       const std::wstring& className,
                                       std::vector<FakeProperty> properties);
    // A method signature object (class "__PARAMETERS") with these parameters.
    static FakeWbemClassObject* createParameters(std::vector<FakeProperty> parameters);

    // Declares a method; the signatures (either may be null) gain a reference held by the class.
    void addMethod(const std::wstring& name, IWbemClassObject* inSignature,
                   IWbemClassObject* outSignature);
    void setFault(FakeCall call, HRESULT status, unsigned after = 0);
    void refuseProperty(const std::wstring& name, HRESULT status);
    bool isInstance() const { return m_IsInstance; }
    // Number of Put calls this object answered with success.
    unsigned putCount() const { return m_PutCount; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IWbemClassObject
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet** set) override;
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type,
                                  LONG* flavor) override;
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE type) override;
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR qualifierName, LONG flags, VARIANT* qualifierValue,
                                       SAFEARRAY** names) override;
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG flags) override;
    HRESULT STDMETHODCALLTYPE Next(LONG flags, BSTR* name, VARIANT* value, CIMTYPE* type,
                                   LONG* flavor) override;
    HRESULT STDMETHODCALLTYPE EndEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR property, IWbemQualifierSet** set) override;
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject** copy) override;
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG flags, BSTR* text) override;
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG flags, IWbemClassObject** newClass) override;
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG flags, IWbemClassObject** newInstance) override;
    HRESULT STDMETHODCALLTYPE CompareTo(LONG flags, IWbemClassObject* other) override;
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR name, BSTR* className) override;
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR ancestor) override;
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** inSignature,
                                        IWbemClassObject** outSignature) override;
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR name, LONG flags, IWbemClassObject* inSignature,
                                        IWbemClassObject* outSignature) override;
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG flags) override;
    HRESULT STDMETHODCALLTYPE NextMethod(LONG flags, BSTR* name, IWbemClassObject** inSignature,
                                         IWbemClassObject** outSignature) override;
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override;
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR method, IWbemQualifierSet** set) override;
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR method, BSTR* className) override;

private:
    struct Method {
        FakeRef<IWbemClassObject> in;
        FakeRef<IWbemClassObject> out;
    };
    struct Fault {
        HRESULT status;
        unsigned after;
        unsigned calls;
    };
    // What a class shares with the instances it spawns.
    struct Definition {
        std::wstring server;
        std::wstring nameSpace;
        std::wstring className;
        std::vector<FakeProperty> properties;
        std::map<std::wstring, Method> methods;
        std::map<FakeCall, Fault> faults;
        std::map<std::wstring, HRESULT> refused;
    };

    FakeWbemClassObject(std::shared_ptr<Definition> definition, bool isInstance);
    ~FakeWbemClassObject();
    FakeWbemClassObject(const FakeWbemClassObject&) = delete;
    FakeWbemClassObject& operator=(const FakeWbemClassObject&) = delete;

    // The injected fault's status for this call, or S_OK.
    HRESULT fault(FakeCall call);
    // Index of a property of the class, or -1.
    int find(LPCWSTR name) const;
    // The derived system property `name` into `value` (VT_NULL when it has none); false when
    // `name` is not a system property.
    bool systemProperty(const std::wstring& name, VARIANT* value) const;
    std::wstring relativePath() const;

    volatile LONG m_References = 1;
    std::shared_ptr<Definition> m_Definition;
    bool m_IsInstance;
    std::vector<VARIANT> m_Values;  // parallel to m_Definition->properties
    // Enumeration cursor: -1 outside an enumeration; system names come first unless skipped.
    int m_Cursor = -1;
    bool m_EnumerateSystem = false;
    unsigned m_PutCount = 0;
};

// The system properties the stand-in derives, in enumeration order.
extern const wchar_t* const FAKE_SYSTEM_PROPERTIES[6];

} // namespace standins::win

#endif // STANDINS_WIN_WBEM_FAKEWBEMCLASSOBJECT_H
