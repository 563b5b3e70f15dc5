#include "standins/win/wbem/FakeWbemClassObject.h"

#include <cwchar>

namespace standins {
namespace win {

const wchar_t* const FAKE_SYSTEM_PROPERTIES[6] = {L"__CLASS",  L"__GENUS",   L"__SERVER",
                                                  L"__NAMESPACE", L"__RELPATH", L"__PATH"};

namespace {

constexpr LONG FAKE_GENUS_CLASS = 1;
constexpr LONG FAKE_GENUS_INSTANCE = 2;

// The VARIANT type WMI documents for a CIM type (VT_EMPTY for a type the stand-in does not know).
VARTYPE fakeVariantTypeOf(CIMTYPE type) {
    switch (type & ~CIM_FLAG_ARRAY) {
    case CIM_UINT8:
        return VT_UI1;
    case CIM_SINT8:
    case CIM_SINT16:
    case CIM_CHAR16:
        return VT_I2;
    case CIM_UINT16:
    case CIM_UINT32:
    case CIM_SINT32:
        return VT_I4;
    case CIM_REAL32:
        return VT_R4;
    case CIM_REAL64:
        return VT_R8;
    case CIM_BOOLEAN:
        return VT_BOOL;
    case CIM_OBJECT:
        return VT_UNKNOWN;
    case CIM_STRING:
    case CIM_DATETIME:
    case CIM_REFERENCE:
    case CIM_SINT64:
    case CIM_UINT64:
        return VT_BSTR;
    default:
        return VT_EMPTY;
    }
}

bool fakeAccepts(CIMTYPE type, const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return true;
    VARTYPE const element = fakeVariantTypeOf(type);
    if (element == VT_EMPTY)
        return false;
    if ((type & CIM_FLAG_ARRAY) == 0)
        return value.vt == element;
    if (value.vt != (VT_ARRAY | element) || value.parray == nullptr)
        return false;
    VARTYPE stored = VT_EMPTY;
    return SUCCEEDED(SafeArrayGetVartype(value.parray, &stored)) && stored == element;
}

bool fakeIsSystemName(LPCWSTR name) { return name[0] == L'_' && name[1] == L'_'; }

void fakeSetString(VARIANT* value, const std::wstring& text) {
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A key value in WMI's path form: strings quoted, quote and backslash escaped; numbers bare.
std::wstring fakeKeyText(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        std::wstring text = L"\"";
        for (UINT i = 0; i < SysStringLen(value.bstrVal); ++i) {
            wchar_t const c = value.bstrVal[i];
            if (c == L'"' || c == L'\\')
                text += L'\\';
            text += c;
        }
        return text + L"\"";
    }
    VARIANT copy;
    VariantInit(&copy);
    std::wstring text;
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        text.assign(copy.bstrVal, SysStringLen(copy.bstrVal));
    VariantClear(&copy);
    return text;
}

} // namespace

FakeWbemClassObject::FakeWbemClassObject(std::shared_ptr<Definition> definition, bool isInstance)
    : m_Definition(std::move(definition)), m_IsInstance(isInstance),
      m_Values(m_Definition->properties.size()) {
    for (auto& value : m_Values) {
        VariantInit(&value);
        value.vt = VT_NULL;
    }
}

FakeWbemClassObject::~FakeWbemClassObject() {
    for (auto& value : m_Values)
        VariantClear(&value);
}

FakeWbemClassObject* FakeWbemClassObject::create(const std::wstring& server,
                                                 const std::wstring& nameSpace,
                                                 const std::wstring& className,
                                                 std::vector<FakeProperty> properties) {
    auto definition = std::make_shared<Definition>();
    definition->server = server;
    definition->nameSpace = nameSpace;
    definition->className = className;
    definition->properties = std::move(properties);
    return new FakeWbemClassObject(std::move(definition), false);
}

FakeWbemClassObject* FakeWbemClassObject::createParameters(std::vector<FakeProperty> parameters) {
    return create(L"", L"", L"__PARAMETERS", std::move(parameters));
}

void FakeWbemClassObject::addMethod(const std::wstring& name, IWbemClassObject* inSignature,
                                    IWbemClassObject* outSignature) {
    Method& method = m_Definition->methods[name];
    if (inSignature != nullptr)
        inSignature->AddRef();
    if (outSignature != nullptr)
        outSignature->AddRef();
    *method.in.out() = inSignature;
    *method.out.out() = outSignature;
}

void FakeWbemClassObject::setFault(FakeCall call, HRESULT status, unsigned after) {
    m_Definition->faults[call] = Fault{status, after, 0};
}

void FakeWbemClassObject::refuseProperty(const std::wstring& name, HRESULT status) {
    m_Definition->refused[name] = status;
}

HRESULT FakeWbemClassObject::fault(FakeCall call) {
    auto const it = m_Definition->faults.find(call);
    if (it == m_Definition->faults.end())
        return S_OK;
    Fault& f = it->second;
    if (f.calls < f.after) {
        ++f.calls;
        return S_OK;
    }
    return f.status;
}

int FakeWbemClassObject::find(LPCWSTR name) const {
    auto const& properties = m_Definition->properties;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (properties[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::wstring FakeWbemClassObject::relativePath() const {
    auto const& properties = m_Definition->properties;
    std::wstring path = m_Definition->className;
    if (!m_IsInstance)
        return path;
    bool first = true;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (!properties[i].key)
            continue;
        if (m_Values[i].vt == VT_NULL || m_Values[i].vt == VT_EMPTY)
            return std::wstring();  // an instance without all its keys has no path yet
        path += first ? L"." : L",";
        path += properties[i].name + L"=" + fakeKeyText(m_Values[i]);
        first = false;
    }
    return first ? path + L"=@" : path;
}

bool FakeWbemClassObject::systemProperty(const std::wstring& name, VARIANT* value) const {
    VariantInit(value);
    value->vt = VT_NULL;
    auto const& d = *m_Definition;
    if (name == L"__CLASS") {
        fakeSetString(value, d.className);
    } else if (name == L"__GENUS") {
        value->vt = VT_I4;
        value->lVal = m_IsInstance ? FAKE_GENUS_INSTANCE : FAKE_GENUS_CLASS;
    } else if (name == L"__SERVER") {
        if (!d.server.empty())
            fakeSetString(value, d.server);
    } else if (name == L"__NAMESPACE") {
        if (!d.nameSpace.empty())
            fakeSetString(value, d.nameSpace);
    } else if (name == L"__RELPATH" || name == L"__PATH") {
        std::wstring const relative = relativePath();
        if (relative.empty())
            return true;
        if (name == L"__RELPATH" || d.server.empty())
            fakeSetString(value, relative);
        else
            fakeSetString(value, L"\\\\" + d.server + L"\\" + d.nameSpace + L":" + relative);
    } else {
        return false;
    }
    return true;
}

// ---- IUnknown ----

HRESULT FakeWbemClassObject::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    HRESULT const injected = fault(FakeCall::QueryInterface);
    if (FAILED(injected))
        return injected;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWbemClassObject)) {
        *object = static_cast<IWbemClassObject*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG FakeWbemClassObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_References)); }

ULONG FakeWbemClassObject::Release() {
    LONG const left = InterlockedDecrement(&m_References);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// ---- properties ----

HRESULT FakeWbemClassObject::Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type,
                                 LONG* flavor) {
    if (name == nullptr)
        return WBEM_E_INVALID_PARAMETER;
    if (flavor != nullptr)
        *flavor = WBEM_FLAVOR_ORIGIN_LOCAL;
    if (fakeIsSystemName(name)) {
        VARIANT derived;
        if (!systemProperty(name, &derived))
            return WBEM_E_NOT_FOUND;
        if (type != nullptr)
            *type = std::wcscmp(name, L"__GENUS") == 0 ? CIM_SINT32 : CIM_STRING;
        if (value != nullptr)
            *value = derived;
        else
            VariantClear(&derived);
        return WBEM_S_NO_ERROR;
    }
    int const index = find(name);
    if (index < 0)
        return WBEM_E_NOT_FOUND;
    if (type != nullptr)
        *type = m_Definition->properties[static_cast<std::size_t>(index)].type;
    if (value != nullptr) {
        VariantInit(value);
        HRESULT const status = VariantCopy(value, &m_Values[static_cast<std::size_t>(index)]);
        if (FAILED(status))
            return status;
    }
    return WBEM_S_NO_ERROR;
}

HRESULT FakeWbemClassObject::Put(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE type) {
    if (name == nullptr)
        return WBEM_E_INVALID_PARAMETER;
    HRESULT const injected = fault(FakeCall::Put);
    if (FAILED(injected))
        return injected;
    if (fakeIsSystemName(name))
        return WBEM_E_READ_ONLY;
    int const index = find(name);
    if (index < 0)
        return WBEM_E_NOT_FOUND;
    auto const refused = m_Definition->refused.find(name);
    if (refused != m_Definition->refused.end())
        return refused->second;
    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_NULL;
    const VARIANT& given = value != nullptr ? *value : empty;
    if (!fakeAccepts(m_Definition->properties[static_cast<std::size_t>(index)].type, given))
        return WBEM_E_TYPE_MISMATCH;
    VARIANT copy;
    VariantInit(&copy);
    HRESULT const status = VariantCopy(&copy, const_cast<VARIANT*>(&given));
    if (FAILED(status))
        return status;
    if (copy.vt == VT_EMPTY)
        copy.vt = VT_NULL;
    VARIANT& stored = m_Values[static_cast<std::size_t>(index)];
    VariantClear(&stored);
    stored = copy;
    ++m_PutCount;
    return WBEM_S_NO_ERROR;
}

HRESULT FakeWbemClassObject::BeginEnumeration(LONG flags) {
    HRESULT const injected = fault(FakeCall::BeginEnumeration);
    if (FAILED(injected))
        return injected;
    m_EnumerateSystem = (flags & WBEM_FLAG_NONSYSTEM_ONLY) == 0;
    m_Cursor = 0;
    return WBEM_S_NO_ERROR;
}

HRESULT FakeWbemClassObject::Next(LONG flags, BSTR* name, VARIANT* value, CIMTYPE* type, LONG* flavor) {
    if (m_Cursor < 0)
        return WBEM_E_UNEXPECTED;
    HRESULT const injected = fault(FakeCall::Next);
    if (FAILED(injected))
        return injected;
    int const systemCount = m_EnumerateSystem ? 6 : 0;
    int const total = systemCount + static_cast<int>(m_Definition->properties.size());
    if (m_Cursor >= total)
        return WBEM_S_NO_MORE_DATA;
    int const position = m_Cursor++;
    std::wstring const propertyName =
        position < systemCount
            ? std::wstring(FAKE_SYSTEM_PROPERTIES[position])
            : m_Definition->properties[static_cast<std::size_t>(position - systemCount)].name;
    HRESULT const status = Get(propertyName.c_str(), 0, value, type, flavor);
    if (SUCCEEDED(status) && name != nullptr)
        *name = SysAllocString(propertyName.c_str());
    return status;
}

HRESULT FakeWbemClassObject::EndEnumeration() {
    HRESULT const injected = fault(FakeCall::EndEnumeration);
    m_Cursor = -1;
    return FAILED(injected) ? injected : HRESULT(WBEM_S_NO_ERROR);
}

// ---- objects and methods ----

HRESULT FakeWbemClassObject::SpawnInstance(LONG flags, IWbemClassObject** newInstance) {
    if (newInstance == nullptr)
        return WBEM_E_INVALID_PARAMETER;
    *newInstance = nullptr;
    HRESULT const injected = fault(FakeCall::SpawnInstance);
    if (FAILED(injected))
        return injected;
    if (m_IsInstance)
        return WBEM_E_INVALID_OPERATION;
    auto* instance = new FakeWbemClassObject(m_Definition, true);
    for (std::size_t i = 0; i < m_Values.size(); ++i)
        VariantCopy(&instance->m_Values[i], &m_Values[i]);
    *newInstance = instance;
    return WBEM_S_NO_ERROR;
}

HRESULT FakeWbemClassObject::GetMethod(LPCWSTR name, LONG flags, IWbemClassObject** inSignature,
                                       IWbemClassObject** outSignature) {
    if (inSignature != nullptr)
        *inSignature = nullptr;
    if (outSignature != nullptr)
        *outSignature = nullptr;
    if (name == nullptr)
        return WBEM_E_INVALID_PARAMETER;
    auto const it = m_Definition->methods.find(name);
    if (it == m_Definition->methods.end())
        return WBEM_E_NOT_FOUND;
    if (inSignature != nullptr && it->second.in.get() != nullptr) {
        it->second.in->AddRef();
        *inSignature = it->second.in.get();
    }
    if (outSignature != nullptr && it->second.out.get() != nullptr) {
        it->second.out->AddRef();
        *outSignature = it->second.out.get();
    }
    return WBEM_S_NO_ERROR;
}

// ---- not served by the stand-in ----

HRESULT FakeWbemClassObject::GetQualifierSet(IWbemQualifierSet**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::Delete(LPCWSTR) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT FakeWbemClassObject::Clone(IWbemClassObject**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::GetObjectText(LONG, BSTR*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::SpawnDerivedClass(LONG, IWbemClassObject**) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::CompareTo(LONG, IWbemClassObject*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::GetPropertyOrigin(LPCWSTR, BSTR*) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::InheritsFrom(LPCWSTR) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT FakeWbemClassObject::DeleteMethod(LPCWSTR) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::BeginMethodEnumeration(LONG) { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT FakeWbemClassObject::EndMethodEnumeration() { return WBEM_E_NOT_SUPPORTED; }
HRESULT FakeWbemClassObject::GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) {
    return WBEM_E_NOT_SUPPORTED;
}
HRESULT FakeWbemClassObject::GetMethodOrigin(LPCWSTR, BSTR*) { return WBEM_E_NOT_SUPPORTED; }

} // namespace win
} // namespace standins
