#ifndef CIM_ADAP_WMI_WMIADAPTER_H
#define CIM_ADAP_WMI_WMIADAPTER_H

// The provider object that WMI loads from veltoint13wmi_32: it answers WMI's instance and method
// requests (IWbemServices), its initialisation (IWbemProviderInit), its event subscription
// (IWbemEventProvider) and the consumers' access check (IWbemEventProviderSecurity), and it is the
// Windows build's cim::adap::CimomFacade, through which providers deliver indications.
//
// Objects: WMI gets adapter objects from the class factory (WMIAdapterFactory.h); each counts as
// one live object of the module from construction to destruction. A COM release to zero switches
// indications off, cleans up what the object's Initialize counted and destroys the object. A
// separate singleton adapter, never handed to WMI, is the installed CimomFacade from the first
// initialisation to the last clean-up.
//
// Start-up: the first counted initialisation starts the platform layer and the provider side
// through cim::prov::smi13::StartupGate. A failed start-up is traced, Initialize still reports
// success, and the gate answers every request with the failure (WBEM_E_FAILED) until the last
// clean-up has taken the partial start down; the next initialisation then starts again.
//
// Indications: providers queue them inside their commit (cim::prov::IndicationQueue); the queue's
// thread calls deliverIndication after every lock of the commit is released, and deliveries go to
// WMI one at a time under m_DeliveryMutex. The clean-up stops the queue after the unload and never
// holds m_DeliveryMutex while it unloads.
//
// Threads: every COM method is safe on any thread (the class is registered "Both"). m_Mutex
// (recursive) serialises initialisation and clean-up; m_DeliveryMutex deliveries; m_FieldMutex
// the kept connections and sinks. Ranks in env/LockRank.h. The namespace and sink pointers are
// atomics; a replaced one is kept, with its reference, until the last clean-up, so a request
// still using it stays valid. No exception leaves a COM method.

#include "cim/adap/CimomFacade.h"
#include "env/Mutex.h"
#include "env/ThreadSafety.h"

#include <windows.h>
#include <wbemidl.h>
#include <wbemprov.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace cim::adap::wmi {

class WMIAdapter final : public cim::adap::CimomFacade,
                         public IWbemServices,
                         public IWbemProviderInit,
                         public IWbemEventProvider,
                         public IWbemEventProviderSecurity {
public:
    // Reference count 0; counts one live object of the module (WMIObjectCount.h).
    WMIAdapter();
    ~WMIAdapter();

    // ---- IUnknown, shared by all interfaces ----
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // The new count. At 0: indications off, the object's counted initialisations cleaned up (a
    // failure is traced), the object destroyed.
    STDMETHODIMP_(ULONG) Release() override;

    // ---- IWbemProviderInit ----
    // A null namespace: WBEM_E_INVALID_NAMESPACE to the sink and as result, nothing started or
    // counted. Otherwise counts one initialisation (the first starts everything), keeps the
    // namespace and reports WBEM_S_INITIALIZED, also after a failed start-up.
    STDMETHODIMP Initialize(LPWSTR user, LONG flags, LPWSTR nameSpace, LPWSTR locale,
                            IWbemServices* services, IWbemContext* context,
                            IWbemProviderInitSink* initSink) override;

    // ---- IWbemServices: the five requests; each reports once on its sink ----
    STDMETHODIMP GetObjectAsync(const BSTR objectPath, long flags, IWbemContext* context,
                                IWbemObjectSink* sink) override;
    STDMETHODIMP CreateInstanceEnumAsync(const BSTR className, long flags, IWbemContext* context,
                                         IWbemObjectSink* sink) override;
    // Creates (WBEM_FLAG_CREATE_ONLY, no __PATH, or a path that names no instance) or modifies
    // (WBEM_FLAG_UPDATE_ONLY, or a path naming an instance) through the class's provider. A
    // provider answer of nothing fails: WBEM_E_INVALID_CLASS without a provider, WBEM_E_NOT_FOUND
    // for a modify, WBEM_E_FAILED for a create.
    STDMETHODIMP PutInstanceAsync(IWbemClassObject* instance, long flags, IWbemContext* context,
                                  IWbemObjectSink* sink) override;
    STDMETHODIMP DeleteInstanceAsync(const BSTR objectPath, long flags, IWbemContext* context,
                                     IWbemObjectSink* sink) override;
    STDMETHODIMP ExecMethodAsync(const BSTR objectPath, const BSTR methodName, long flags,
                                 IWbemContext* context, IWbemClassObject* inParams,
                                 IWbemObjectSink* sink) override;

    // ---- IWbemServices: not supported, WBEM_E_NOT_SUPPORTED and nothing touched ----
    STDMETHODIMP OpenNamespace(const BSTR, long, IWbemContext*, IWbemServices**,
                               IWbemCallResult**) override;
    STDMETHODIMP CancelAsyncCall(IWbemObjectSink*) override;
    STDMETHODIMP QueryObjectSink(long, IWbemObjectSink**) override;
    STDMETHODIMP GetObject(const BSTR, long, IWbemContext*, IWbemClassObject**,
                           IWbemCallResult**) override;
    STDMETHODIMP PutClass(IWbemClassObject*, long, IWbemContext*, IWbemCallResult**) override;
    STDMETHODIMP PutClassAsync(IWbemClassObject*, long, IWbemContext*, IWbemObjectSink*) override;
    STDMETHODIMP DeleteClass(const BSTR, long, IWbemContext*, IWbemCallResult**) override;
    STDMETHODIMP DeleteClassAsync(const BSTR, long, IWbemContext*, IWbemObjectSink*) override;
    STDMETHODIMP CreateClassEnum(const BSTR, long, IWbemContext*, IEnumWbemClassObject**) override;
    STDMETHODIMP CreateClassEnumAsync(const BSTR, long, IWbemContext*, IWbemObjectSink*) override;
    STDMETHODIMP PutInstance(IWbemClassObject*, long, IWbemContext*, IWbemCallResult**) override;
    STDMETHODIMP DeleteInstance(const BSTR, long, IWbemContext*, IWbemCallResult**) override;
    STDMETHODIMP CreateInstanceEnum(const BSTR, long, IWbemContext*,
                                    IEnumWbemClassObject**) override;
    STDMETHODIMP ExecQuery(const BSTR, const BSTR, long, IWbemContext*,
                           IEnumWbemClassObject**) override;
    STDMETHODIMP ExecQueryAsync(const BSTR, const BSTR, long, IWbemContext*,
                                IWbemObjectSink*) override;
    STDMETHODIMP ExecNotificationQuery(const BSTR, const BSTR, long, IWbemContext*,
                                       IEnumWbemClassObject**) override;
    STDMETHODIMP ExecNotificationQueryAsync(const BSTR, const BSTR, long, IWbemContext*,
                                            IWbemObjectSink*) override;
    STDMETHODIMP ExecMethod(const BSTR, const BSTR, long, IWbemContext*, IWbemClassObject*,
                            IWbemClassObject**, IWbemCallResult**) override;

    // ---- IWbemEventProvider ----
    // Keeps `sink` (a reference of its own) for every later indication and switches indications
    // on; WBEM_S_NO_ERROR, or WBEM_E_FAILED when switching on failed.
    STDMETHODIMP ProvideEvents(IWbemObjectSink* sink, long flags) override;

    // ---- IWbemEventProviderSecurity ----
    // WBEM_S_NO_ERROR when the consumer (the permanent consumer's SID, else the impersonated
    // caller) is the built-in Administrators, Local System, the local Administrator, LocalService
    // or NetworkService; WBEM_E_ACCESS_DENIED for everyone else and for every failure.
    STDMETHODIMP AccessCheck(WBEM_CWSTR queryLanguage, WBEM_CWSTR query, long sidLength,
                             const BYTE* sid) override;

    // ---- CimomFacade: this build makes no up-calls to WMI ----
    void* getClass(CimObjectPath& path) override;
    void* getCurrentUser() override;
    bool isSubClass(CimObjectPath& path, std::string className) override;
    // Indicates `indication` on the sink of ProvideEvents as an object of its class. Skipped while
    // indications are off. A WMI call that fails is traced and reported to the sink with
    // SetStatus; a CimException of the conversion leaves as code 1 "Call to Indicate failed,
    // could not deliver indication to CIMOM".
    void deliverIndication(CimObjectPath& path, CimInstance& indication) override;
    std::unique_ptr<CimInstanceNames> cimomInstanceNames(const CimObjectPath& path) override;
    std::unique_ptr<CimInstances> cimomEnumInstances(const CimObjectPath& path) override;
    std::unique_ptr<CimInstance> cimomGetInstance(const CimObjectPath& path) override;

    // ---- module state, for the class factory and tests ----
    // Initialisations counted and not yet cleaned up.
    static int initCount();
    // The installed singleton, or null.
    static WMIAdapter* singleton();

    // Sets the indications flag; the change from off to on lets the alert provider process the
    // events found at start-up. Failures leave as CimException.
    static void EnableIndications();
    // Clears the indications flag, for the whole module.
    static void DisableIndications();

    // 0 when the calling thread's token is granted `desiredAccess` by `descriptor`; otherwise
    // WBEM_E_ACCESS_DENIED, WBEM_E_FAILED (token not readable for another reason than refusal) or
    // WBEM_E_OUT_OF_MEMORY.
    static HRESULT checkThreadTokenAccess(PSECURITY_DESCRIPTOR descriptor, DWORD desiredAccess,
                                          GENERIC_MAPPING* mapping);

private:
    // Starts the platform layer, makes the singleton and counts one initialisation; failures of
    // the platform layer or the singleton leave as CimException (nothing counted).
    static void getInstance();
    // Counts one initialisation; the first starts the provider side (a failure is traced and kept
    // by the start-up gate).
    static void QelaProviderInit();
    // Counts one initialisation down; the last unloads the provider side, stops indication
    // delivery, shuts the platform layer down, releases the kept connections and sinks and
    // destroys the singleton. Failures leave as CimException.
    static void QelaProviderCleanup();

    // CoImpersonateClient (through the seam); reverts at once when the token allows less than
    // impersonation. The result is CoImpersonateClient's.
    static HRESULT impersonateClient();
    // Fills `*object` with a new WMI instance of the object `objectPath` names. Reports on `sink`
    // only when it fails after a provider was asked (`reported` is then true).
    HRESULT GetByPath(const BSTR objectPath, IWbemClassObject** object, IWbemContext* context,
                      IWbemObjectSink* sink, bool& reported);
    // A new connection to the internal namespace in `*services`.
    static HRESULT ConnectToVANTRELNamespace(IWbemContext* context, IWbemServices** services);

    static IWbemServices* currentNamespace() { return m_Namespace.load(std::memory_order_acquire); }
    // Makes `services` (whose reference the caller hands over) the current namespace; the one it
    // replaces is kept until the last clean-up.
    static void replaceNamespace(IWbemServices* services);

    LONG m_RefCount;
    // Initialisations this object's Initialize counted; its release to zero counts them down.
    int m_Counted QVK_GUARDED_BY(m_Mutex);

    static env::Mutex& m_Mutex;
    static env::Mutex& m_DeliveryMutex;
    static env::Mutex& m_FieldMutex;
    static WMIAdapter* m_Singleton QVK_GUARDED_BY(m_Mutex);
    static int m_InitCounter QVK_GUARDED_BY(m_Mutex);
    static std::atomic<IWbemServices*> m_Namespace;
    static std::atomic<IWbemObjectSink*> m_EventSink;
    // Set by every Initialize; the first enumeration of an internal class after it connects to the
    // internal namespace, once.
    static std::atomic<bool> m_ConnectPending;
    // Replaced namespaces and sinks, each with the reference it had; released at the last clean-up.
    static std::vector<IUnknown*>& m_Kept QVK_GUARDED_BY(m_FieldMutex);
};

} // namespace cim::adap::wmi

#endif // CIM_ADAP_WMI_WMIADAPTER_H
