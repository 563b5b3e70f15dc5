#ifndef STANDINS_WIN_WBEM_FAKEWBEMSERVICES_H
#define STANDINS_WIN_WBEM_FAKEWBEMSERVICES_H

// Stand-ins for the two WMI objects the conversions reach besides class objects: a namespace
// (IWbemServices) that serves GetObject from the class objects given to it, and a sink
// (IWbemObjectSink) that records what it is handed.
//
// The sink shows what a real WMI sink would: failIndicate makes Indicate refuse (the client went
// away, for example), and it notes an Indicate that comes after a SetStatus, which WMI does not
// take (a request's closing status ends its results).
//
// FakeWbemServices::GetObject takes a class name, or a path whose class follows its last ":",
// and hands out a new reference to that class object; an unknown class answers
// WBEM_E_NOT_FOUND, and failGetObject makes every call answer a chosen status. Every other
// IWbemServices operation answers WBEM_E_NOT_SUPPORTED.
//
// Ownership: COM reference counting, as FakeWbemClassObject (create() returns one reference).
// Threads: reference counting is atomic; everything else one thread at a time.

#include "standins/win/wbem/FakeWbemClassObject.h"

#include <map>
#include <string>
#include <vector>

namespace standins::win {

class FakeWbemServices final : public IWbemServices {
public:
    static FakeWbemServices* create() { return new FakeWbemServices(); }

    // Serves `classObject` under its class name; the namespace gains a reference.
    void addClass(const std::wstring& className, IWbemClassObject* classObject);
    void failGetObject(HRESULT status) { m_GetObjectFault = status; }
    // Names asked for through GetObject, in order.
    const std::vector<std::wstring>& requested() const { return m_Requested; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_References)); }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetObject(const BSTR path, LONG flags, IWbemContext* context,
                                        IWbemClassObject** object, IWbemCallResult** result) override;
    HRESULT STDMETHODCALLTYPE OpenNamespace(const BSTR, LONG, IWbemContext *, IWbemServices **, IWbemCallResult **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CancelAsyncCall(IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE QueryObjectSink(LONG, IWbemObjectSink **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE GetObjectAsync(const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutClass(IWbemClassObject *, LONG, IWbemContext *, IWbemCallResult **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutClassAsync(IWbemClassObject *, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteClass(const BSTR, LONG, IWbemContext *, IWbemCallResult **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteClassAsync(const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateClassEnum(const BSTR, LONG, IWbemContext *, IEnumWbemClassObject **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateClassEnumAsync(const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutInstance(IWbemClassObject *, LONG, IWbemContext *, IWbemCallResult **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE PutInstanceAsync(IWbemClassObject *, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteInstance(const BSTR, LONG, IWbemContext *, IWbemCallResult **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DeleteInstanceAsync(const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateInstanceEnum(const BSTR, LONG, IWbemContext *, IEnumWbemClassObject **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateInstanceEnumAsync(const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR, const BSTR, LONG, IWbemContext *, IEnumWbemClassObject **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecQueryAsync(const BSTR, const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecNotificationQuery(const BSTR, const BSTR, LONG, IWbemContext *, IEnumWbemClassObject **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecNotificationQueryAsync(const BSTR, const BSTR, LONG, IWbemContext *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecMethod(const BSTR, const BSTR, LONG, IWbemContext *, IWbemClassObject *, IWbemClassObject **, IWbemCallResult **) override {
        return WBEM_E_NOT_SUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE ExecMethodAsync(const BSTR, const BSTR, LONG, IWbemContext *, IWbemClassObject *, IWbemObjectSink *) override {
        return WBEM_E_NOT_SUPPORTED;
    }

private:
    FakeWbemServices() = default;
    ~FakeWbemServices() = default;

    volatile LONG m_References = 1;
    std::map<std::wstring, FakeRef<IWbemClassObject>> m_Classes;
    HRESULT m_GetObjectFault = S_OK;
    std::vector<std::wstring> m_Requested;
};

// One SetStatus call as the sink received it.
struct FakeStatus {
    LONG flags;
    HRESULT status;
};

class RecordingObjectSink final : public IWbemObjectSink {
public:
    static RecordingObjectSink* create() { return new RecordingObjectSink(); }

    const std::vector<FakeStatus>& statuses() const { return m_Statuses; }
    // The objects indicated, each holding a reference of the sink's.
    const std::vector<FakeRef<IWbemClassObject>>& indicated() const { return m_Indicated; }
    // Every later Indicate answers `status` and records nothing; S_OK accepts again.
    void failIndicate(HRESULT status) { m_IndicateFault = status; }
    // True once an Indicate (accepted or refused) came after a SetStatus.
    bool indicatedAfterStatus() const { return m_IndicatedAfterStatus; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_References)); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Indicate(LONG count, IWbemClassObject** objects) override;
    HRESULT STDMETHODCALLTYPE SetStatus(LONG flags, HRESULT status, BSTR text,
                                        IWbemClassObject* object) override;

private:
    RecordingObjectSink() = default;
    ~RecordingObjectSink() = default;

    volatile LONG m_References = 1;
    std::vector<FakeStatus> m_Statuses;
    std::vector<FakeRef<IWbemClassObject>> m_Indicated;
    HRESULT m_IndicateFault = S_OK;
    bool m_IndicatedAfterStatus = false;
};

} // namespace standins::win

#endif // STANDINS_WIN_WBEM_FAKEWBEMSERVICES_H
