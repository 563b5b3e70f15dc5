#include "standins/win/wbem/FakeWbemServices.h"

namespace standins {
namespace win {

void FakeWbemServices::addClass(const std::wstring& className, IWbemClassObject* classObject) {
    classObject->AddRef();
    *m_Classes[className].out() = classObject;
}

HRESULT FakeWbemServices::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IWbemServices))
        return E_NOINTERFACE;
    *object = static_cast<IWbemServices*>(this);
    AddRef();
    return S_OK;
}

ULONG FakeWbemServices::Release() {
    LONG const left = InterlockedDecrement(&m_References);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT FakeWbemServices::GetObject(const BSTR path, LONG flags, IWbemContext* context,
                                    IWbemClassObject** object, IWbemCallResult** result) {
    if (object == nullptr || path == nullptr)
        return WBEM_E_INVALID_PARAMETER;
    *object = nullptr;
    std::wstring name(path, SysStringLen(path));
    m_Requested.push_back(name);
    if (FAILED(m_GetObjectFault))
        return m_GetObjectFault;
    std::wstring::size_type const colon = name.rfind(L':');
    if (colon != std::wstring::npos)
        name.erase(0, colon + 1);
    auto const it = m_Classes.find(name);
    if (it == m_Classes.end())
        return WBEM_E_NOT_FOUND;
    it->second->AddRef();
    *object = it->second.get();
    return WBEM_S_NO_ERROR;
}

HRESULT RecordingObjectSink::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IWbemObjectSink))
        return E_NOINTERFACE;
    *object = static_cast<IWbemObjectSink*>(this);
    AddRef();
    return S_OK;
}

ULONG RecordingObjectSink::Release() {
    LONG const left = InterlockedDecrement(&m_References);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT RecordingObjectSink::Indicate(LONG count, IWbemClassObject** objects) {
    if (!m_Statuses.empty())
        m_IndicatedAfterStatus = true;
    if (FAILED(m_IndicateFault))
        return m_IndicateFault;
    if (count < 0 || (count > 0 && objects == nullptr))
        return WBEM_E_INVALID_PARAMETER;
    for (LONG i = 0; i < count; ++i) {
        objects[i]->AddRef();
        m_Indicated.emplace_back(objects[i]);
    }
    return WBEM_S_NO_ERROR;
}

HRESULT RecordingObjectSink::SetStatus(LONG flags, HRESULT status, BSTR text, IWbemClassObject* object) {
    m_Statuses.push_back(FakeStatus{flags, status});
    return WBEM_S_NO_ERROR;
}

} // namespace win
} // namespace standins
