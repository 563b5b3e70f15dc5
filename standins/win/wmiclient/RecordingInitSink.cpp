#include "standins/win/wmiclient/RecordingInitSink.h"

namespace standins::win {

HRESULT STDMETHODCALLTYPE RecordingInitSink::QueryInterface(REFIID riid, void** object) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWbemProviderInitSink)) {
        *object = static_cast<IWbemProviderInitSink*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE RecordingInitSink::Release() {
    LONG const count = InterlockedDecrement(&m_References);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE RecordingInitSink::SetStatus(LONG status, LONG) {
    m_Statuses.push_back(status);
    return WBEM_S_NO_ERROR;
}

} // namespace standins::win
