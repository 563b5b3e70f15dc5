/*
 * Serves WMI requests by turning WMI objects into the provider's own paths, instances and property
 * maps, handing them to the dispatcher for the class and converting the answers back. The
 * supported requests run through wmiEntry, which holds the client's impersonation, and report
 * their outcome on the caller's sink. Initialize counts start-ups and the last Release of an
 * adapter pays them back; the first count starts the provider side and the last one takes it down.
 * This state is static and shared by all adapter objects: m_Mutex guards the counter and the
 * singleton, m_FieldMutex the replaced connections, and the current connection and event sink are
 * atomics.
 */
#include "cim/adap/wmi/WMIAdapter.h"

#include "cim/adap/CimException.h"
#include "cim/adap/wmi/WMIComRef.h"
#include "cim/adap/wmi/WMIHelper.h"
#include "cim/adap/wmi/WMIObjectCount.h"
#include "cim/adap/wmi/WMISeams.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/StartupGate.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/Lock.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dvapi/DevicePass.h"

#include <algorithm>
#include <cctype>

namespace cim::adap::wmi {

using cim::prov::IndicationQueue;
using cim::prov::ProviderFacade;
using cim::prov::smi13::StartupGate;

// Has to be re-entrant: Initialize holds it while getInstance and QelaProviderInit lock it again.
// It comes before m_FieldMutex, which Initialize and the last clean-up take while holding this
// one, so code that holds m_FieldMutex must not ask for this mutex.
env::Mutex& WMIAdapter::m_Mutex = env::lastingObject<env::Mutex>(env::LockRank::WMI_ADAPTER);
env::Mutex& WMIAdapter::m_DeliveryMutex = env::lastingObject<env::Mutex>(env::LockRank::WMI_DELIVERY);
env::Mutex& WMIAdapter::m_FieldMutex = env::lastingObject<env::Mutex>(env::LockRank::WMI_FIELDS);
// The adapter given to CimomFacade. getInstance creates it separately from the object on which WMI
// calls Initialize, without taking a reference, and the last clean-up deletes it directly.
WMIAdapter* WMIAdapter::m_Singleton = nullptr;
// Start-ups not yet paid back, over all adapter objects; the share of one object is in its
// m_Counted.
int WMIAdapter::m_InitCounter = 0;
// Owns one reference to the connection it holds. Whoever stores a new pointer hands that reference
// over.
std::atomic<IWbemServices*> WMIAdapter::m_Namespace{nullptr};
std::atomic<IWbemObjectSink*> WMIAdapter::m_EventSink{nullptr};
// Set by each successful Initialize. An enumeration takes it with an exchange, so of several
// requests at once only one connects; a failed attempt sets it again, so a later request retries.
std::atomic<bool> WMIAdapter::m_ConnectPending{false};
// Connections that were replaced while a request may still be using them. They keep their
// reference until the last clean-up, because releasing one on replacement could pull it away from
// a call in progress.
std::vector<IUnknown*>& WMIAdapter::m_Kept = env::lastingObject<std::vector<IUnknown*>>();

namespace {

// The source file named by the exceptions this adapter makes itself.
constexpr char WMI_ADAPTER_SOURCE[] = "cim\\adap\\wmi\\WMIAdapter";
// How long the last clean-up lets queued indications drain before it discards them, in seconds.
constexpr int WMI_UNLOAD_DELIVERY_WAIT_SECONDS = 5;
// The dispatcher key that only the internal dispatcher files: the probe for it.
constexpr char WMI_INTERNAL_PROBE_KEY[] = "selfcheckidentity";
// The internal namespace as WMI writes it.
constexpr wchar_t WMI_INTERNAL_NAMESPACE[] = L"root\\qvk";
// Token access levels at or above this one let a request run as the client.
constexpr int WMI_IMPERSONATION_LEVEL = 3;

// %x expects an unsigned value while HRESULT is signed. WBEM_E_NOT_FOUND prints as 80041002 this
// way.
unsigned hex(HRESULT hr) { return static_cast<unsigned>(hr); }

// The one closing status of a request.
void wmiReport(IWbemObjectSink* sink, HRESULT status) {
    // A missing sink is passed over in silence, so requests that accept one, such as a put or a
    // delete, can call this without a check of their own.
    if (sink != nullptr)
        sink->SetStatus(WBEM_STATUS_COMPLETE, status, nullptr, nullptr);
}

// A failed WMI call ends the request: the call's own trace (`format` takes the context and the
// code), the failure as the closing status, and the failure as the answer.
HRESULT wmiCallFailed(IWbemObjectSink* sink, const char* format, const char* context, HRESULT result) {
    // `format` needs one %s followed by one %x. The compiler does not check this, since the format
    // arrives as a variable.
    env::Trace::traceErrorFormat(format, context, hex(result));
    wmiReport(sink, result);
    return result;
}

// How a request ends on each kind of exception.
struct WmiFailureRule {
    // The mapped code is traced with %d, so it appears as a negative decimal number:
    // WBEM_E_NOT_FOUND shows as -2147217406.
    const char* cimFormat;   // trace of a CimException: name, mapped HRESULT, message
    // The sink's status and the method's return value are chosen separately, because a rule may
    // give the client the exact code and still return the general failure.
    bool cimReportsMapped;   // else WBEM_E_FAILED is reported
    bool cimReturnsMapped;   // else WBEM_E_FAILED is returned
    bool otherTracesStatus;  // "%s: caught unexpected exception %x" rather than without the code
};

// A CimException gives the mapped code on the sink and as the return value alike.
constexpr WmiFailureRule WMI_READ_RULE{"%s: Exception(%d): %s", true, true, false};
// The sink gets the mapped code, but the method returns WBEM_E_FAILED. With a CimException that
// maps to WBEM_E_NOT_FOUND, the client reads "not found" on its sink while the call itself answers
// the general failure.
constexpr WmiFailureRule WMI_ENUM_RULE{"%s: Exception(%d): %s", true, false, true};
// The mapped code appears in the trace only; sink and return value are both WBEM_E_FAILED.
constexpr WmiFailureRule WMI_DELETE_RULE{"%s: Exception(%d): %s", false, false, false};
// Behaves like the read rule and differs only in the wording of the trace.
constexpr WmiFailureRule WMI_METHOD_RULE{"%s: caught CimException(%d): %s", true, true, false};

// Runs a request's body (which reports its own outcomes) and ends an exception by `rule`: traced,
// reported once on `sink`, answered. `reported` (when given) learns that a status went out.
template <typename Body>
HRESULT wmiRequest(const char* name, IWbemObjectSink* sink, const WmiFailureRule& rule,
                   bool* reported, Body&& body) {
    // Both start as the general failure, which is what exceptions other than CimException end
    // with. Only the CimException handler can change them.
    HRESULT status = WBEM_E_FAILED;
    HRESULT result = WBEM_E_FAILED;
    try {
        // A body that returns normally has sent its own status, or has left that to its caller.
        // Nothing is reported for it here, since a second closing status would follow the first.
        return body();
    } catch (CimException& e) {
        HRESULT const mapped = WMIHelper::convertQelaErrorCodeToWmiErrorCode(e.getErrorCode());
        env::Trace::traceErrorFormat(rule.cimFormat, name, static_cast<int>(mapped),
                                     e.getErrorString().c_str());
        if (rule.cimReportsMapped)
            status = mapped;
        if (rule.cimReturnsMapped)
            result = mapped;
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
    } catch (...) {
        if (rule.otherTracesStatus)
            env::Trace::traceErrorFormat("%s: caught unexpected exception %x", name,
                                         hex(WBEM_E_FAILED));
        else
            env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
    }
    wmiReport(sink, status);
    // Set after the status has gone out, so the caller knows not to send another. GetByPath passes
    // this on to GetObjectAsync.
    if (reported != nullptr)
        *reported = true;
    return result;
}

// The impersonation of one request, reverted when the request returns.
class WmiImpersonation {
public:
    // Remembers whether the impersonation took place, so that a failed one is not followed by a
    // revert.
    explicit WmiImpersonation(HRESULT hr) : m_Active(SUCCEEDED(hr)) {}
    // Runs on each way out of the request, exceptions included; a thread that kept the client's
    // identity would carry it into its next work.
    ~WmiImpersonation() {
        if (m_Active)
            wmiSeams().revertToSelf();
    }
    // A copy would revert a second time, possibly while the original is still meant to be in
    // force.
    WmiImpersonation(const WmiImpersonation&) = delete;
    WmiImpersonation& operator=(const WmiImpersonation&) = delete;

private:
    bool m_Active;
};

// How a request begins: the trace of a failed impersonation and what it answers, and whether a
// missing argument is reported on the sink (there may be none).
struct WmiEntryRule {
    // Gets the request's name for %s and the failed HRESULT for %x.
    const char* impersonationFormat;  // name, HRESULT
    bool impersonationAnswersItsStatus;  // else WBEM_E_FAILED
    bool invalidIsReported;
};

// A failed impersonation is answered with its own code, and a missing argument is told to the sink
// as well as returned.
constexpr WmiEntryRule WMI_GET_ENTRY{"%s: Failed CoImpersonateClient. Exception %x", true, true};
// The enumeration needs its sink, so the missing argument may be the sink itself; the fault is
// given as the return value only.
constexpr WmiEntryRule WMI_ENUM_ENTRY{"%s: Call to CoImpersonateClient failed with code %x", true,
                                      false};
// A failed impersonation is answered as WBEM_E_FAILED, in line with the delete rule for
// exceptions; its real code is in the trace.
constexpr WmiEntryRule WMI_DELETE_ENTRY{"%s: Authentication failed due to error %x", false, true};
constexpr WmiEntryRule WMI_METHOD_ENTRY{"%s: Failed CoImpersonateClient. Exception %x", true, true};

// One request as a COM method: `impersonation` is the result of impersonateClient, `valid` says
// whether the arguments the request needs are there; `body` runs impersonated (reverted when it
// returns) and answers the HRESULT, its exceptions ended by `failure` (wmiRequest) when given.
// Nothing leaves as an exception.
template <typename Body>
HRESULT wmiEntry(const char* name, IWbemObjectSink* sink, const WmiEntryRule& rule,
                 const WmiFailureRule* failure, HRESULT impersonation, bool valid, Body&& body) {
    try {
        // Checked before the arguments, so a request with both faults gets the impersonation's
        // answer. The guard below is not built yet, so nothing is reverted here.
        if (FAILED(impersonation)) {
            env::Trace::traceErrorFormat(rule.impersonationFormat, name, hex(impersonation));
            HRESULT const answer = rule.impersonationAnswersItsStatus
                                       ? impersonation
                                       : static_cast<HRESULT>(WBEM_E_FAILED);
            wmiReport(sink, answer);
            return answer;
        }
        // Built before the arguments are checked, so the early return for an invalid request
        // reverts the impersonation as well.
        WmiImpersonation const impersonated(impersonation);
        if (!valid) {
            env::Trace::traceErrorFormat("%s: Invalid Parameter: %x", name,
                                         hex(WBEM_E_INVALID_PARAMETER));
            if (rule.invalidIsReported)
                wmiReport(sink, WBEM_E_INVALID_PARAMETER);
            return WBEM_E_INVALID_PARAMETER;
        }
        // With a rule, exceptions of the body are traced and reported by wmiRequest.
        // GetObjectAsync passes none, because GetByPath already runs under wmiRequest and records
        // whether it has reported.
        if (failure != nullptr)
            return wmiRequest(name, sink, *failure, nullptr, body);
        return body();
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
        return WBEM_E_FAILED;
    }
}

// The part of the request's common road that touches the provider side: the start-up has ended
// (a failed one fails the request), one request scope, one pass over the card's configuration.
class WmiProviderPass {
public:
    // Members are constructed before this body runs, so the request scope and the pass are already
    // open during the wait. If the wait throws, both are closed again before the exception leaves.
    WmiProviderPass() { StartupGate::waitForStartup(); }

private:
    // Declared before the pass and therefore destroyed after it: the pass always ends inside the
    // request scope.
    cim::prov::kit::RequestScope m_Scope;
    fwk::dvapi::DevicePass m_Pass;
};

// The text of a class object's system property ("__SERVER", "__NAMESPACE"); a property without
// text raises CimException code 1.
std::string wmiSystemText(IWbemClassObject* object, const wchar_t* name) {
    VARIANT value = getPropertyVariant(object, name);
    // The VARIANT owns its string, so it has to be cleared on both ways out; the handler does that
    // and lets the exception go on.
    try {
        std::string text = getStringFromBSTR(value.bstrVal);
        VariantClear(&value);
        return text;
    } catch (...) {
        VariantClear(&value);
        throw;
    }
}

// Names `path` where its class object lives: the class object's namespace and server.
void placeAtClassObject(CimObjectPath& path, IWbemClassObject* classObject) {
    // Both properties are read before the path is touched: the namespace is evaluated as an
    // argument before setNameSpace runs. If either has no text, the exception leaves `path` as it
    // was.
    std::string const server = wmiSystemText(classObject, L"__SERVER");
    path.setNameSpace(wmiSystemText(classObject, L"__NAMESPACE"));
    path.setHost(server);
}

// Whether `path` names an instance its provider knows (the instance answers to its own keys).
// Only "none" (no answer, or CimException code 6) counts as no instance; every other failure
// leaves the put to the modify road, which answers it.
bool wmiNamesInstance(const CimObjectPath& path) {
    try {
        // The instance itself is not used and is freed at once; only its existence counts.
        return ProviderFacade::getDispatcher(path)->getInstanceOnOwnKeys(path) != nullptr;
    } catch (CimException& e) {
        // Code 6 makes this false, and the put then creates. Code 1, a general failure, makes it
        // true, so the put tries to modify and the client sees that error; taking it for "no
        // instance" could create a duplicate.
        return e.getErrorCode() != CIM_STATUS_NOT_FOUND;
    }
}

// The class definition of `className` through `services`.
HRESULT wmiClassObject(IWbemServices* services, const std::string& className,
                       IWbemContext* context, WmiRef<IWbemClassObject>& classObject) {
    WmiBstr const name(getBSTRFromString(className), WmiAdopt{});
    // Without a call-result object the call is synchronous: classObject is filled when it returns,
    // and `name` has to live only until then.
    return services->GetObject(name.get(), 0, context, classObject.put(), nullptr);
}

} // namespace

// ---------------------------------------------------------------- object and IUnknown

WMIAdapter::WMIAdapter() : m_RefCount(0), m_Counted(0) { objectCreated(); }

// Balances the call in the constructor, so the singleton counts as a live object too for as long
// as it exists.
WMIAdapter::~WMIAdapter() { objectDestroyed(); }

STDMETHODIMP WMIAdapter::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // The branches cast to different base classes because an adapter contains several interface
    // parts at different addresses. IUnknown is answered through IWbemEventProvider each time: COM
    // compares IUnknown pointers to tell whether two interfaces belong to one object, so this
    // choice must stay the same.
    if (IsEqualIID(riid, IID_IWbemServices))
        *ppv = static_cast<IWbemServices*>(this);
    else if (IsEqualIID(riid, IID_IWbemEventProviderSecurity))
        *ppv = static_cast<IWbemEventProviderSecurity*>(this);
    else if (IsEqualIID(riid, IID_IWbemProviderInit))
        *ppv = static_cast<IWbemProviderInit*>(this);
    else if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IWbemEventProvider))
        *ppv = static_cast<IWbemEventProvider*>(this);
    else
        return E_NOINTERFACE;
    // The caller owns the pointer it receives, so the reference is taken before the return. An
    // unknown interface returned earlier, with a null pointer and no reference.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) WMIAdapter::AddRef() {
    // The count starts at 0, not 1, so a creator has to take the first reference itself, directly
    // or through QueryInterface.
    return static_cast<ULONG>(InterlockedIncrement(&m_RefCount));
}

STDMETHODIMP_(ULONG) WMIAdapter::Release() {
    // The decision uses the value returned by the decrement. Reading m_RefCount again would be
    // wrong, because another thread may drop the last reference and delete the object in between.
    LONG const count = InterlockedDecrement(&m_RefCount);
    if (count != 0)
        return static_cast<ULONG>(count);
    env::FunctionLogger fl("WMIAdapter::Release");
    try {
        // Comes before the counts are paid back, because the last clean-up takes down the event
        // sink and the delivery behind the indications.
        DisableIndications();
        int counted = 0;
        {
            // The share is taken and zeroed under the lock, so each start-up is paid back once.
            // The clean-ups then run after this block has let the lock go.
            env::Lock lock(&m_Mutex);
            counted = m_Counted;
            m_Counted = 0;
        }
        for (; counted > 0; --counted) {
            // Caught inside the loop so that a failed clean-up does not stop the rest. An object
            // initialised twice has a share of 2 and must lower the shared counter twice, or the
            // provider side would never stop.
            try {
                QelaProviderCleanup();
            } catch (CimException& e) {
                env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(),
                                             e.toStr().c_str());
            }
        }
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
    }
    // Nothing after this may touch a member, which is why the answer is a constant.
    delete this;
    return 0;
}

// ---------------------------------------------------------------- start-up and clean-up

STDMETHODIMP WMIAdapter::Initialize(LPWSTR, LONG, LPWSTR, LPWSTR, IWbemServices* services,
                                    IWbemContext*, IWbemProviderInitSink* initSink) {
    env::FunctionLogger fl("WMIAdapter::Initialize");
    try {
        // Held for the whole initialisation, so a clean-up on another thread cannot take the
        // singleton down between its creation and the counting.
        env::Lock lock(&m_Mutex);
        env::Trace::traceDebugFormat("%s: performing Initialization.", fl.name());
        // Without a connection the adapter can serve nothing. This is refused before anything is
        // counted, so Release has nothing to pay back for it.
        if (services == nullptr) {
            if (initSink != nullptr)
                initSink->SetStatus(WBEM_E_INVALID_NAMESPACE, 0);
            return WBEM_E_INVALID_NAMESPACE;
        }
        HRESULT result = WBEM_S_NO_ERROR;
        try {
            // Comes first because it raises the shared counter. If it throws, m_Counted stays as
            // it was, and Release pays back only what was really counted.
            getInstance();
            ++m_Counted;
            // The caller's pointer is only borrowed, so a reference is added before
            // replaceNamespace takes it over.
            services->AddRef();
            replaceNamespace(services);
            // The new connection belongs to the namespace WMI has just named, so an enumeration of
            // an internal class has to connect again.
            m_ConnectPending.store(true);
        } catch (CimException& e) {
            env::Trace::traceErrorFormat(
                "%s: caught CimException(%d): %s", fl.name(),
                static_cast<int>(WMIHelper::convertQelaErrorCodeToWmiErrorCode(e.getErrorCode())),
                e.getErrorString().c_str());
            result = WBEM_E_FAILED;
        } catch (...) {
            env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
            result = WBEM_E_FAILED;
        }
        // The sink expects WBEM_S_INITIALIZED on success, while the method returns
        // WBEM_S_NO_ERROR. On failure both say WBEM_E_FAILED, and the converted code is only
        // traced.
        if (initSink != nullptr)
            initSink->SetStatus(result == WBEM_S_NO_ERROR ? static_cast<HRESULT>(WBEM_S_INITIALIZED)
                                                          : static_cast<HRESULT>(WBEM_E_FAILED),
                                0);
        return result;
    } catch (...) {
        return WBEM_E_FAILED;
    }
}

void WMIAdapter::getInstance() {
    env::FunctionLogger fl("WMIAdapter::getInstance");
    try {
        env::System::startup();
        {
            // The test and the creation share one lock, so two threads starting together cannot
            // make two singletons.
            env::Lock lock(&m_Mutex);
            if (m_Singleton == nullptr) {
                env::Trace::traceDebugFormat("%s: Make new WMIAdapter", fl.name());
                m_Singleton = new WMIAdapter();
                // Set before QelaProviderInit starts the provider side, so that providers find the
                // facade in place during their own start.
                CimomFacade::setCimom(m_Singleton);
            }
        }
        env::Trace::traceDebugFormat("%s: complete.", fl.name());
        QelaProviderInit();
    } catch (CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw;
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        // Gives an unknown failure the type that the callers handle, with a code and a place of
        // origin.
        throw CimException(fl.name(), CIM_STATUS_FAILED, "Unexpected exception", __LINE__,
                           WMI_ADAPTER_SOURCE);
    }
}

void WMIAdapter::QelaProviderInit() {
    env::FunctionLogger fl("WMIAdapter::QelaProviderInit");
    env::Lock lock(&m_Mutex);
    // Only the step from 0 to 1 starts the provider side. Later initialisations just raise the
    // counter.
    if (m_InitCounter == 0) {
        env::Trace::traceDebugFormat("%s:m_InitCounter = %d,performing single initialization",
                                     fl.name(), m_InitCounter);
        try {
            // A failure stays with the gate and is answered to every request until the last
            // clean-up has taken the partial start down.
            StartupGate::start();
        } catch (CimException& e) {
            env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(),
                                         e.toStr().c_str());
        } catch (...) {
            env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        }
    }
    // Raised after a failed start as well: the failure was swallowed above, and the count makes
    // sure that a later clean-up reaches 0 and takes down what had been started.
    ++m_InitCounter;
    env::Trace::traceDebugFormat("%s: m_InitCounter = %d", fl.name(), m_InitCounter);
}

void WMIAdapter::QelaProviderCleanup() {
    env::FunctionLogger fl("WMIAdapter::QelaProviderCleanup");
    env::Lock lock(&m_Mutex);
    // A surplus clean-up ends here, so the counter cannot go below zero and upset the next
    // start-up.
    if (m_InitCounter <= 0)
        return;
    // With a counter of 2 the first call leaves 1 and returns; the second reaches 0 and goes on to
    // the unload.
    if (--m_InitCounter > 0)
        return;
    // A failing step is remembered and not thrown at once, so that the remaining steps still run;
    // the exception is raised at the very end.
    bool failed = false;
    try {
        // Indications off before the unload; deliveries take only m_DeliveryMutex, never held
        // here, so a delivery the unload waits for can always finish.
        StartupGate::stop();
    } catch (...) {
        failed = true;
    }
    // False means that a delivery was still running when the 5 seconds were over. The answer
    // decides below whether the objects it may return into can be released.
    bool const deliveriesEnded = IndicationQueue::stop(WMI_UNLOAD_DELIVERY_WAIT_SECONDS);
    try {
        env::System::shutdown();
    } catch (...) {
        failed = true;
    }
    // Taken back before the singleton is deleted, so the facade does not hand out a dangling
    // pointer.
    CimomFacade::setCimom(nullptr);
    std::vector<IUnknown*> kept;
    {
        env::Lock fields(&m_FieldMutex);
        // Emptied under the lock but released outside it, since Release calls into foreign code.
        // If the deliveries have not ended, `kept` goes out of scope without a Release, which
        // keeps these connections alive.
        kept.swap(m_Kept);
    }
    if (deliveriesEnded) {
        // The exchange takes the pointer out of shared view before its reference is given up, so a
        // later reader finds null and not a released connection.
        if (IWbemServices* services = m_Namespace.exchange(nullptr))
            services->Release();
        if (IWbemObjectSink* sink = m_EventSink.exchange(nullptr))
            sink->Release();
        for (IUnknown* object : kept)
            object->Release();
        delete m_Singleton;
    } else {
        // A delivery still blocks inside WMI and returns into the singleton and the sink: both
        // stay, with the connections, for the process's lifetime.
        env::Trace::traceErrorFormat(
            "%s: adapter kept for an indication delivery that still blocks", fl.name());
        // Cleared without a Release: the references are left in place on purpose, and a later
        // start-up begins with empty fields.
        m_Namespace.store(nullptr);
        m_EventSink.store(nullptr);
    }
    // Cleared in both cases, so the next initialisation makes a new singleton even when the old
    // one was kept.
    m_Singleton = nullptr;
    // Thrown only now, when the counter is 0 and the state is reset, so a start-up after a failed
    // unload finds a consistent beginning.
    if (failed) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        throw CimException(fl.name(), CIM_STATUS_FAILED, "Unexpected system exception", __LINE__,
                           WMI_ADAPTER_SOURCE);
    }
}

// Takes the mutex, so it waits while an initialisation or a clean-up is under way and does not
// show a value from the middle of one.
int WMIAdapter::initCount() {
    env::Lock lock(&m_Mutex);
    return m_InitCounter;
}

// Null before the first initialisation and after the last clean-up. No reference is added, so the
// pointer is good only until that clean-up.
WMIAdapter* WMIAdapter::singleton() {
    env::Lock lock(&m_Mutex);
    return m_Singleton;
}

void WMIAdapter::replaceNamespace(IWbemServices* services) {
    // Takes over the caller's reference to `services`. The exchange makes sure that of two
    // replacements at once each gets a different old pointer, so none is kept twice or lost.
    IWbemServices* replaced = m_Namespace.exchange(services);
    if (replaced == nullptr)
        return;
    env::Lock lock(&m_FieldMutex);
    m_Kept.push_back(replaced);
}

// ---------------------------------------------------------------- impersonation and connection

HRESULT WMIAdapter::impersonateClient() {
    HRESULT const hr = wmiSeams().impersonateClient();
    if (SUCCEEDED(hr) && env::System::getImpersonationLevel() < WMI_IMPERSONATION_LEVEL)
        wmiSeams().revertToSelf();
    return hr;
}

// On success the caller owns the one reference in `services`; enumeration passes it on to
// replaceNamespace. Failures are only traced at debug level here, because the caller carries on
// with the connection it has.
HRESULT WMIAdapter::ConnectToVANTRELNamespace(IWbemContext* context, IWbemServices** services) {
    env::FunctionLogger fl("WMIAdapter::ConnectToVANTRELNamespace");
    WmiRef<IWbemLocator> locator;
    HRESULT hr = wmiSeams().createLocator(locator.put());
    if (FAILED(hr)) {
        env::Trace::traceDebugFormat("%s: CoCreateInstance FAILED", fl.name());
        return hr;
    }
    WmiBstr const nameSpace(WMI_INTERNAL_NAMESPACE);
    // The null user and password make WMI use the current security context, so no account is named
    // here.
    hr = locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr, context,
                                services);
    if (FAILED(hr))
        env::Trace::traceDebugFormat("%s: ConnectServer FAILED", fl.name());
    return hr;
}

// ---------------------------------------------------------------- reads

STDMETHODIMP WMIAdapter::GetObjectAsync(const BSTR objectPath, long, IWbemContext* context,
                                        IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIAdapter::GetObjectAsync");
    // Only whether the pointers are there is tested; a malformed path shows up later as an
    // exception or as a failed lookup.
    bool const valid = objectPath != nullptr && sink != nullptr && currentNamespace() != nullptr;
    return wmiEntry(fl.name(), sink, WMI_GET_ENTRY, nullptr, impersonateClient(), valid,
                    [&]() -> HRESULT {
        WmiRef<IWbemClassObject> object;
        bool reported = false;
        HRESULT const hr = GetByPath(objectPath, object.put(), context, sink, reported);
        // A failure that has been reported is just returned. The one that has not is the missing
        // instance, for which GetByPath leaves `reported` false. Together this gives the client a
        // single closing status.
        if (hr != WBEM_S_NO_ERROR) {
            if (reported)
                return hr;
            env::Trace::traceErrorFormat("%s: Object Not found in GetByPath. Exception %x",
                                         fl.name(), hex(WBEM_E_NOT_FOUND));
            wmiReport(sink, WBEM_E_NOT_FOUND);
            return WBEM_E_NOT_FOUND;
        }
        // Indicate takes an array of pointers, so a local variable serves as an array of one.
        // `object` keeps its own reference and drops it when the body ends.
        IWbemClassObject* indicated = object.get();
        HRESULT const delivered = sink->Indicate(1, &indicated);
        if (FAILED(delivered)) {
            // The client did not get the object: never reported as success.
            return wmiCallFailed(sink, "%s: Call to Indicate failed with code %x", fl.name(), delivered);
        }
        wmiReport(sink, WBEM_S_NO_ERROR);
        return WBEM_S_NO_ERROR;
    });
}

// On success the caller receives one reference in `object`; otherwise that stays null. `reported`
// says whether the closing status has already gone out on `sink`.
HRESULT WMIAdapter::GetByPath(const BSTR objectPath, IWbemClassObject** object,
                              IWbemContext* context, IWbemObjectSink* sink, bool& reported) {
    env::FunctionLogger fl("WMIAdapter::GetByPath");
    *object = nullptr;
    // Declared outside the lambda so that the object outlives the body; if the conversion throws,
    // it is freed here and the caller never sees it.
    WmiRef<IWbemClassObject> spawned;
    HRESULT const hr = wmiRequest(fl.name(), sink, WMI_READ_RULE, &reported, [&]() -> HRESULT {
        CimObjectPath path(getStringFromBSTR(objectPath));
        WmiRef<IWbemClassObject> classObject;
        HRESULT result =
            wmiClassObject(currentNamespace(), path.getClassName(), context, classObject);
        if (FAILED(result)) {
            env::Trace::traceErrorFormat("%s: Call to GetObject failed with code %x", fl.name(),
                                         hex(result));
            wmiReport(sink, result);
            reported = true;
            return result;
        }
        std::string const server = wmiSystemText(classObject.get(), L"__SERVER");
        // Uses the internal namespace constant and takes only the server from the class object.
        // Deletes and method calls differ: placeAtClassObject gives them the class object's
        // namespace.
        path.setNameSpace(env::INTERNAL_NAMESPACE);
        path.setHost(server);
        // Opened before the dispatcher is looked up and kept to the end of the body, so lookup,
        // read and conversion happen in one request scope and one configuration pass.
        WmiProviderPass const pass;
        ProviderFacade* dispatcher = ProviderFacade::getDispatcher(path);
        env::Trace::traceDebugFormat("%s: Valid dispatcher", fl.name());
        std::unique_ptr<CimInstance> const instance = dispatcher->getInstanceOnOwnKeys(path);
        // Neither reports nor sets `reported`: GetObjectAsync sends the status for this case.
        if (instance == nullptr) {
            env::Trace::traceErrorFormat(
                "%s: Dispatcher returned null pointer for getInstance in GetByPath", fl.name());
            return WBEM_E_NOT_FOUND;
        }
        result = classObject->SpawnInstance(0, spawned.put());
        if (FAILED(result)) {
            env::Trace::traceErrorFormat("%s: Call to SpawnInstance failed with code %x",
                                         fl.name(), hex(result));
            wmiReport(sink, result);
            reported = true;
            return result;
        }
        WMIHelper::convertQelaCimInstanceToWMICimInstance(instance.get(), spawned.get(),
                                                          currentNamespace(), nullptr);
        env::Trace::traceDebugFormat("%s: Converted QelaCimInstance to WMICimInstance", fl.name());
        return WBEM_S_NO_ERROR;
    });
    // Ownership moves to the caller only after complete success; release() empties the guard so
    // that the reference is not dropped twice.
    if (hr == WBEM_S_NO_ERROR)
        *object = spawned.release();
    return hr;
}

STDMETHODIMP WMIAdapter::CreateInstanceEnumAsync(const BSTR className, long,
                                                 IWbemContext* context, IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIAdapter::CreateInstanceEnumAsync");
    bool const valid = sink != nullptr && className != nullptr && currentNamespace() != nullptr;
    return wmiEntry(fl.name(), sink, WMI_ENUM_ENTRY, &WMI_ENUM_RULE, impersonateClient(), valid,
                    [&]() -> HRESULT {
        WmiProviderPass const pass;
        std::string const requested = getStringFromBSTR(className);
        // A class of the internal dispatcher is read through a connection to the internal
        // namespace, whatever namespace WMI initialised the adapter in: made once after each
        // initialisation, the connection it replaces kept until the last clean-up.
        if (ProviderFacade* internal = ProviderFacade::findDispatcher(WMI_INTERNAL_PROBE_KEY)) {
            cim::prov::ProviderMap const providers = internal->getProviderMap();
            env::Trace::traceDebugFormat("%s m_TempProviders.size() = %d", fl.name(),
                                         static_cast<int>(providers.size()));
            // "QVK_StorageVolume" becomes "qvk_storagevolume" and, cut after the first underscore,
            // "storagevolume". Later underscores stay: "A_B_C" gives "b_c". The copy leaves
            // `requested` as it came.
            std::string word = requested;
            // The unsigned parameter matters, because std::tolower is undefined for negative
            // values, which a plain char above 127 can have.
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string::size_type const underscore = word.find('_');
            // A name without an underscore is not looked up at all and uses the connection in
            // place.
            if (underscore != std::string::npos) {
                word.erase(0, underscore + 1);
                if (providers.count(word) != 0) {
                    env::Trace::traceDebugFormat("%s class %s found in maplist", fl.name(),
                                                 word.c_str());
                    // Clears the mark while asking for it, so requests running side by side do not
                    // all connect.
                    if (m_ConnectPending.exchange(false)) {
                        IWbemServices* connected = nullptr;
                        if (SUCCEEDED(ConnectToVANTRELNamespace(context, &connected)) &&
                            connected != nullptr) {
                            env::Trace::traceDebugFormat("%s ConnectToVANTRELNamespace is OKAY",
                                                         fl.name());
                            replaceNamespace(connected);
                        } else {
                            env::Trace::traceDebugFormat("%s ConnectToVANTRELNamespace Failed",
                                                         fl.name());
                            // The request goes on with the old connection, and the next
                            // enumeration of an internal class tries again.
                            m_ConnectPending.store(true);
                        }
                    }
                } else {
                    env::Trace::traceDebugFormat("%s class %s not found in maplist", fl.name(),
                                                 word.c_str());
                }
            }
        }
        WmiRef<IWbemClassObject> classObject;
        // Reads the connection again instead of using an earlier copy, so a connection made just
        // above already serves this request.
        HRESULT result = currentNamespace()->GetObject(className, 0, context,
                                                       classObject.put(), nullptr);
        if (FAILED(result)) {
            return wmiCallFailed(sink, "%s: Call to GetObject failed with code.%x", fl.name(), result);
        }
        std::unique_ptr<CimObjectPath> path;
        // The source is the class definition, so the path names a class and no particular
        // instance, which is what an enumeration needs.
        WMIHelper::convertWMIObjectPathToQelaObjectPath(classObject.get(), path);
        env::Trace::traceDebugFormat("%s: Converted WmiObjectPath to QelaObjectPath", fl.name());
        ProviderFacade* dispatcher = ProviderFacade::getDispatcher(*path);
        env::Trace::traceDebugFormat("%s: Valid dispatcher", fl.name());
        std::unique_ptr<CimInstances> const instances = dispatcher->enumerateInstances(*path);
        if (instances != nullptr && instances->size() > 0)
            env::Trace::traceDebugFormat("%s: Number of Instances Found = %d", fl.name(),
                                         static_cast<int>(instances->size()));
        else
            env::Trace::traceDebugFormat("%s: Instances Not Found", fl.name());
        // A null collection and an empty one end alike: no object is delivered and the status is
        // success.
        if (instances != nullptr) {
            // Each instance is delivered as soon as it is converted. A failure in the third leaves
            // the first two with the client, and the closing status then tells that the
            // enumeration is incomplete.
            for (auto const& instance : *instances) {
                WmiRef<IWbemClassObject> object;
                result = classObject->SpawnInstance(0, object.put());
                if (FAILED(result)) {
                    return wmiCallFailed(sink, "%s: Call to SpawnInstance failed with code.%x", fl.name(), result);
                }
                WMIHelper::convertQelaCimInstanceToWMICimInstance(instance.get(), object.get(),
                                                                  currentNamespace(), nullptr);
                IWbemClassObject* indicated = object.get();
                result = sink->Indicate(1, &indicated);
                if (FAILED(result)) {
                    return wmiCallFailed(sink, "%s: Call to Indicate failed with code %x", fl.name(), result);
                }
            }
        }
        wmiReport(sink, WBEM_S_NO_ERROR);
        return WBEM_S_NO_ERROR;
    });
}

// ---------------------------------------------------------------- changes and methods

STDMETHODIMP WMIAdapter::PutInstanceAsync(IWbemClassObject* instance, long flags,
                                          IWbemContext* context, IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIAdapter::PutInstanceAsync");
    // The sink is not required: without one the outcome is given by the return value alone.
    bool const valid = instance != nullptr && currentNamespace() != nullptr;
    return wmiEntry(fl.name(), sink, WMI_GET_ENTRY, &WMI_READ_RULE, impersonateClient(), valid,
                    [&]() -> HRESULT {
        VARIANT pathValue;
        VariantInit(&pathValue);
        instance->Get(L"__PATH", 0, &pathValue, nullptr, nullptr);
        // An object that has no path yet shows up as VT_NULL. The value is cleared right away, as
        // only this answer is needed.
        bool const named = pathValue.vt != VT_NULL;
        VariantClear(&pathValue);
        WmiProviderPass const pass;
        // WMI's flags choose the road: WBEM_FLAG_CREATE_ONLY creates, WBEM_FLAG_UPDATE_ONLY
        // modifies. Without either, an object without a path is new, and so is one whose path
        // (a client's object gets one as soon as its keys are set) names no instance.
        bool create = (flags & WBEM_FLAG_CREATE_ONLY) != 0 ||
                      (!named && (flags & WBEM_FLAG_UPDATE_ONLY) == 0);
        std::unique_ptr<CimObjectPath> path;
        std::unique_ptr<CimInstance> cimInstance;
        if (!create) {
            WMIHelper::convertWMIObjectPathToQelaObjectPath(instance, path);
            path->setNameSpace(path->getNameSpace());
            // The lookup is made only when neither flag decides. With flags 0 and a path that
            // names no instance, `create` turns true and the block below builds everything anew;
            // with WBEM_FLAG_UPDATE_ONLY the modify road is taken without asking.
            if ((flags & WBEM_FLAG_UPDATE_ONLY) == 0 && !wmiNamesInstance(*path)) {
                create = true;
                // Dropped because the create road derives its path from the class definition and
                // not from the client's object.
                path.reset();
            } else {
                WMIHelper::convertWmiCimInstanceToQelaCimInstance(instance, cimInstance);
            }
        }
        if (create) {
            VARIANT classValue;
            VariantInit(&classValue);
            HRESULT result = instance->Get(L"__CLASS", 0, &classValue, nullptr, nullptr);
            if (FAILED(result)) {
                return wmiCallFailed(sink, "%s: Call to Get failed with code %x", fl.name(), result);
            }
            WmiRef<IWbemClassObject> classObject;
            result = currentNamespace()->GetObject(classValue.bstrVal, 0, context,
                                                   classObject.put(), nullptr);
            // Cleared after GetObject has used the string and before its result is checked, so the
            // failing way out does not leak it.
            VariantClear(&classValue);
            if (FAILED(result)) {
                return wmiCallFailed(sink, "%s: Call to Get failed with code %x", fl.name(), result);
            }
            WMIHelper::convertWMIObjectPathToQelaObjectPath(classObject.get(), path);
            env::Trace::traceDebugFormat("%s: Converted WMIObjectPath to QelaObjectPath %s",
                                         fl.name(), path->toStr(false).c_str());
            CimPropertyMap properties;
            result = WMIHelper::getPropertiesFromWmiInstance(instance, properties);
            if (FAILED(result)) {
                env::Trace::traceErrorFormat(
                    "%s: Call to getPropertiesFromWMIInstance with code %x", fl.name(),
                    hex(result));
                wmiReport(sink, result);
                return result;
            }
            // The key values reach the provider through the properties, since the path was made
            // from the class alone.
            cimInstance = std::make_unique<CimInstance>(*path, properties);
        }
        env::Trace::traceDebugFormat("%s: Converted WMICimInstance to QelaCimInstance",
                                     fl.name());
        path->setNameSpace(path->getNameSpace());
        ProviderFacade* dispatcher = ProviderFacade::getDispatcher(*path);
        env::Trace::traceDebugFormat("%s: Valid dispatcher", fl.name());
        // One pointer tells the outcome for both roads: not null means done. The path in it is not
        // sent to the client, who gets only the status.
        std::unique_ptr<CimObjectPath> const result =
            create ? dispatcher->createInstance(*path, *cimInstance)
                   : dispatcher->updateInstance(*path, *cimInstance);
        if (result == nullptr) {
            // A failure, never a silent success: no provider serves the class, or its provider
            // found no instance to modify, or made none.
            env::Trace::traceErrorFormat(
                "%s: Dispatcher returned null pointer for createInstance in PutInstanceAsync",
                fl.name());
            // The missing provider is tested first because it explains the null on either road. If
            // there is one, a failed creation is a general failure, and a failed modification
            // means the instance was not found.
            HRESULT const answer = dispatcher->getProvider(*path) == nullptr
                                       ? static_cast<HRESULT>(WBEM_E_INVALID_CLASS)
                                   : create ? static_cast<HRESULT>(WBEM_E_FAILED)
                                            : static_cast<HRESULT>(WBEM_E_NOT_FOUND);
            wmiReport(sink, answer);
            return answer;
        }
        env::Trace::traceDebugFormat("%s: Valid instance from dispatcher", fl.name());
        wmiReport(sink, WBEM_S_NO_ERROR);
        return WBEM_S_NO_ERROR;
    });
}

STDMETHODIMP WMIAdapter::DeleteInstanceAsync(const BSTR objectPath, long, IWbemContext* context,
                                             IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIAdapter::DeleteInstanceAsync");
    bool const valid = objectPath != nullptr && currentNamespace() != nullptr;
    return wmiEntry(fl.name(), sink, WMI_DELETE_ENTRY, &WMI_DELETE_RULE, impersonateClient(), valid,
                    [&]() -> HRESULT {
        CimObjectPath path(getStringFromBSTR(objectPath));
        WmiRef<IWbemClassObject> classObject;
        HRESULT const result =
            wmiClassObject(currentNamespace(), path.getClassName(), context, classObject);
        if (FAILED(result)) {
            env::Trace::traceErrorFormat("%s: Call to GetObject failed with code %x",
                                         fl.name(), hex(result));
            // The code of the failed lookup is only traced; the client gets WBEM_E_FAILED, as it
            // does for exceptions under the delete rule.
            wmiReport(sink, WBEM_E_FAILED);
            return WBEM_E_FAILED;
        }
        // Has to come before getDispatcher, so that the dispatcher sees the path with its final
        // namespace and host.
        placeAtClassObject(path, classObject.get());
        WmiProviderPass const pass;
        ProviderFacade* dispatcher = ProviderFacade::getDispatcher(path);
        env::Trace::traceDebugFormat("%s: Valid dispatcher", fl.name());
        // No result is read, so reaching the next line counts as success; a provider signals a
        // failure by throwing.
        dispatcher->deleteInstance(path);
        env::Trace::traceDebugFormat("%s: Instance deleted", fl.name());
        wmiReport(sink, WBEM_S_NO_ERROR);
        return WBEM_S_NO_ERROR;
    });
}

STDMETHODIMP WMIAdapter::ExecMethodAsync(const BSTR objectPath, const BSTR methodName, long,
                                         IWbemContext* context, IWbemClassObject* inParams,
                                         IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIAdapter::ExecMethodAsync");
    // `inParams` is left out because a method without input arguments comes with none; `inArgs`
    // then stays empty.
    bool const valid =
        objectPath != nullptr && methodName != nullptr && currentNamespace() != nullptr;
    return wmiEntry(fl.name(), sink, WMI_METHOD_ENTRY, &WMI_METHOD_RULE, impersonateClient(), valid,
                    [&]() -> HRESULT {
        CimObjectPath path(getStringFromBSTR(objectPath));
        CimPropertyMap inArgs;
        CimPropertyMap outArgs;
        if (inParams != nullptr)
            WMIHelper::convertWMIMethodParamsToQelaMethodParams(inParams, inArgs);
        WmiRef<IWbemClassObject> classObject;
        HRESULT result =
            wmiClassObject(currentNamespace(), path.getClassName(), context, classObject);
        if (FAILED(result)) {
            return wmiCallFailed(sink, "%s: Call to GetObject failed with code %x.", fl.name(), result);
        }
        placeAtClassObject(path, classObject.get());
        WmiProviderPass const pass;
        ProviderFacade* dispatcher = ProviderFacade::getDispatcher(path);
        env::Trace::traceDebugFormat("%s: Valid dispatcher", fl.name());
        CimValue const returned =
            dispatcher->executeMethod(path, getStringFromBSTR(methodName), inArgs,
                                      outArgs);
        WmiRef<IWbemClassObject> outSignature;
        // Asks for the output signature only, hence the null in the place of the input one. The
        // method has already run, so a failure from here on does not mean that it had no effect.
        result = classObject->GetMethod(methodName, 0, nullptr, outSignature.put());
        if (FAILED(result)) {
            return wmiCallFailed(sink, "%s: Call to GetMethod failed with code %x.", fl.name(), result);
        }
        // A method without outputs has no signature. No object is indicated for it, so its return
        // value is not delivered and the client gets just the status.
        if (outSignature.get() != nullptr) {
            WmiRef<IWbemClassObject> out;
            result = outSignature->SpawnInstance(0, out.put());
            if (FAILED(result)) {
                return wmiCallFailed(sink, "%s: Call to SpawnInstance failed with code %x.", fl.name(), result);
            }
            // An entry the provider named "ReturnValue" itself stays.
            outArgs.emplace("ReturnValue", returned);
            WMIHelper::convertQelaMethodParamsToWMIMethodParams(outArgs, out.get());
            env::Trace::traceDebugFormat("%s: Converted output parameters into wmi format",
                                         fl.name());
            IWbemClassObject* indicated = out.get();
            result = sink->Indicate(1, &indicated);
            if (FAILED(result)) {
                return wmiCallFailed(sink, "%s: Call to Indicate failed with code %x", fl.name(), result);
            }
        }
        // `result` holds a success code here, since each failure has returned before, but it may
        // be another one than WBEM_S_NO_ERROR, which the method itself returns.
        wmiReport(sink, result);
        return WBEM_S_NO_ERROR;
    });
}

// ---------------------------------------------------------------- not supported

STDMETHODIMP WMIAdapter::OpenNamespace(const BSTR, long, IWbemContext*, IWbemServices**,
                                       IWbemCallResult**) {
    // The unsupported methods leave their output parameters unwritten and send nothing to a sink,
    // so a caller has only the return value to go by.
    return WBEM_E_NOT_SUPPORTED;
}
// The supported requests do their work on the calling thread and have finished by the time they
// return.
STDMETHODIMP WMIAdapter::CancelAsyncCall(IWbemObjectSink*) { return WBEM_E_NOT_SUPPORTED; }
STDMETHODIMP WMIAdapter::QueryObjectSink(long, IWbemObjectSink**) { return WBEM_E_NOT_SUPPORTED; }
// The blocking form is not served; GetObjectAsync is the road for reading one object.
STDMETHODIMP WMIAdapter::GetObject(const BSTR, long, IWbemContext*, IWbemClassObject**,
                                   IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::PutClass(IWbemClassObject*, long, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::PutClassAsync(IWbemClassObject*, long, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::DeleteClass(const BSTR, long, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::DeleteClassAsync(const BSTR, long, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::CreateClassEnum(const BSTR, long, IWbemContext*, IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::CreateClassEnumAsync(const BSTR, long, IWbemContext*, IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
// Instances are written through PutInstanceAsync only.
STDMETHODIMP WMIAdapter::PutInstance(IWbemClassObject*, long, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::DeleteInstance(const BSTR, long, IWbemContext*, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::CreateInstanceEnum(const BSTR, long, IWbemContext*,
                                            IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::ExecQuery(const BSTR, const BSTR, long, IWbemContext*,
                                   IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::ExecQueryAsync(const BSTR, const BSTR, long, IWbemContext*,
                                        IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::ExecNotificationQuery(const BSTR, const BSTR, long, IWbemContext*,
                                               IEnumWbemClassObject**) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::ExecNotificationQueryAsync(const BSTR, const BSTR, long, IWbemContext*,
                                                    IWbemObjectSink*) {
    return WBEM_E_NOT_SUPPORTED;
}
STDMETHODIMP WMIAdapter::ExecMethod(const BSTR, const BSTR, long, IWbemContext*,
                                    IWbemClassObject*, IWbemClassObject**, IWbemCallResult**) {
    return WBEM_E_NOT_SUPPORTED;
}

// ---------------------------------------------------------------- CimomFacade

void* WMIAdapter::getClass(CimObjectPath&) { return nullptr; }

void* WMIAdapter::getCurrentUser() { return nullptr; }

// Answers true for each pair without looking at either class, so a caller cannot use it to tell
// classes apart.
bool WMIAdapter::isSubClass(CimObjectPath&, std::string) { return true; }

// Null means no answer, unlike cimomEnumInstances, so callers have to test the pointer.
std::unique_ptr<CimInstanceNames> WMIAdapter::cimomInstanceNames(const CimObjectPath&) {
    return nullptr;
}

// No instances from WMI; the facade's callers get an empty collection, never null.
std::unique_ptr<CimInstances> WMIAdapter::cimomEnumInstances(const CimObjectPath&) {
    return std::make_unique<CimInstances>();
}

// Null, as for the names: this facade does not read instances back from WMI.
std::unique_ptr<CimInstance> WMIAdapter::cimomGetInstance(const CimObjectPath&) { return nullptr; }

} // namespace cim::adap::wmi
