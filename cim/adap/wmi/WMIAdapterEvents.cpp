// The WMI adapter as event provider: the subscription (ProvideEvents), the indications flag,
// delivery of the providers' indications, and the access check of event consumers.

#include "cim/adap/wmi/WMIAdapter.h"

#include "cim/adap/CimException.h"
#include "cim/adap/wmi/WMIComRef.h"
#include "cim/adap/wmi/WMIHelper.h"
#include "cim/adap/wmi/WMISeams.h"
#include "cim/prov/ProviderFacade.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/Trace.h"

#include <sddl.h>

#include <memory>
#include <new>

namespace cim::adap::wmi {

using cim::prov::ProviderFacade;

namespace {

constexpr char WMI_EVENTS_SOURCE[] = "cim\\adap\\wmi\\WMIAdapter";

// Who may receive the indications: the built-in Administrators (owner and group), Local System,
// the local Administrator account, NetworkService (S-1-5-20) and LocalService (S-1-5-19), each
// allowed generic all together with right 1.
constexpr wchar_t WMI_CONSUMER_SDDL[] =
    L"O:BAG:BAD:(A;;0x10000001;;;BA)(A;;0x10000001;;;SY)(A;;0x10000001;;;LA)"
    L"(A;;0x10000001;;;SY)(A;;0x10000001;;;S-1-5-20)(A;;0x10000001;;;S-1-5-19)";
// The right a consumer needs, and how generic rights map onto it.
constexpr DWORD WMI_CONSUMER_ACCESS = 1;
// Generic read and write map onto no right at all; generic execute and generic all map onto
// 0xF0001, whose lowest bit is the right WMI_CONSUMER_ACCESS asks for.
constexpr GENERIC_MAPPING WMI_CONSUMER_MAPPING{0, 0, 0xF0001, 0xF0001};

unsigned wmiHex(HRESULT hr) { return static_cast<unsigned>(hr); }

// A security descriptor from ConvertStringSecurityDescriptorToSecurityDescriptorW, freed with it.
class WmiDescriptor {
public:
    // A failed conversion leaves the pointer null instead of throwing; AccessCheck tests get() for
    // null and then denies every consumer.
    WmiDescriptor() {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                WMI_CONSUMER_SDDL, SDDL_REVISION_1, &m_Descriptor, nullptr))
            m_Descriptor = nullptr;
    }
    ~WmiDescriptor() {
        // The conversion function allocates the descriptor with LocalAlloc, so LocalFree has to
        // release it.
        if (m_Descriptor != nullptr)
            LocalFree(m_Descriptor);
    }
    // A copy would free the same descriptor a second time.
    WmiDescriptor(const WmiDescriptor&) = delete;
    WmiDescriptor& operator=(const WmiDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() const { return m_Descriptor; }

private:
    PSECURITY_DESCRIPTOR m_Descriptor = nullptr;
};

} // namespace

// A null sink is accepted: the sink already kept stays in place and indications are still switched
// on.
STDMETHODIMP WMIAdapter::ProvideEvents(IWbemObjectSink* sink, long) {
    env::FunctionLogger fl("WMIAdapter::ProvideEvents");
    try {
        if (sink != nullptr) {
            // The reference is taken before the exchange, because a delivery on another thread can
            // use the sink as soon as it is published.
            sink->AddRef();
            // The replaced sink is parked with its reference, not released, since
            // deliverIndication may be working with it. Subscribing the same sink twice therefore
            // holds two references, one in m_EventSink and one in m_Kept.
            if (IWbemObjectSink* replaced = m_EventSink.exchange(sink)) {
                env::Lock lock(&m_FieldMutex);
                m_Kept.push_back(replaced);
            }
        }
        EnableIndications();
        return WBEM_S_NO_ERROR;
    } catch (...) {
        // EnableIndications throws only after the new sink has been installed, so the sink stays
        // in place when this failure is returned.
        return WBEM_E_FAILED;
    }
}

void WMIAdapter::EnableIndications() {
    env::FunctionLogger fl("WMIAdapter::EnableIndications");
    try {
        bool switchedOn = false;
        {
            // Test and set in one step, so that overlapping subscriptions start the scan once.
            env::Lock lock(&m_Mutex);
            if (!ProviderFacade::getIsIndicationsEnabled()) {
                ProviderFacade::setIsIndicationsEnabled(true);
                switchedOn = true;
            }
        }
        // Runs after m_Mutex is released, and only in the call that changed the flag. Of two
        // overlapping calls, the first finds false and sets switchedOn; the second finds true and
        // skips the scan.
        if (switchedOn)
            ProviderFacade::initializeIndications();
        env::Trace::traceDebugFormat("%s - Indications enabled to TRUE", fl.name());
    } catch (CimException& e) {
        // Only the trace shows the error converted to a WMI code; the exception passed on keeps
        // its own code.
        env::Trace::traceErrorFormat(
            "%s: caught CimException(%d): %s", fl.name(),
            static_cast<int>(WMIHelper::convertQelaErrorCodeToWmiErrorCode(e.getErrorCode())),
            e.getErrorString().c_str());
        throw;
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        // Foreign exceptions are turned into CimException, so callers have a single type to
        // handle.
        throw CimException(fl.name(), CIM_STATUS_FAILED, "Unexpected system exception", __LINE__,
                           WMI_EVENTS_SOURCE);
    }
}

// Clears nothing but the flag: the sink stays in m_EventSink, so a later EnableIndications resumes
// delivery to it and runs the start-up scan again. m_DeliveryMutex is not taken, so a delivery
// that has already passed its flag test still runs to its end.
void WMIAdapter::DisableIndications() {
    env::FunctionLogger fl("WMIAdapter::DisableIndications");
    ProviderFacade::setIsIndicationsEnabled(false);
    env::Trace::traceDebugFormat("%s - Indications disabled to False", fl.name());
}

// Fetches the class definition from the current namespace, spawns an empty instance, fills it from
// `indication` and hands it to the sink. The path argument is not used; the class name comes from
// the indication. Failed WMI calls end in a normal return, so the caller learns of them only
// through trace and sink.
void WMIAdapter::deliverIndication(CimObjectPath&, CimInstance& indication) {
    env::FunctionLogger fl("WMIAdapter::deliverIndication");
    env::Lock lock(&m_DeliveryMutex);
    if (!ProviderFacade::getIsIndicationsEnabled()) {
        env::Trace::traceInfoFormat("%s: Indications are not Enabled... skipping delivery",
                                    fl.name());
        return;
    }
    // Each pointer is loaded once, so the whole delivery works with one sink and one namespace
    // even if either is replaced meanwhile. No reference is added here; the validity rests on
    // replaced pointers being kept.
    IWbemObjectSink* sink = m_EventSink.load(std::memory_order_acquire);
    IWbemServices* services = currentNamespace();
    // With either one missing the indication is dropped, not stored for later. The trace text is
    // the same for a missing namespace.
    if (sink == nullptr || services == nullptr) {
        env::Trace::traceInfoFormat("%s: no event sink, skipping delivery", fl.name());
        return;
    }
    try {
        WmiRef<IWbemClassObject> classObject;
        HRESULT hr;
        {
            WmiBstr const className(getBSTRFromString(indication.getClassName()), WmiAdopt{});
            hr = services->GetObject(className.get(), 0, nullptr, classObject.put(), nullptr);
        }
        if (FAILED(hr)) {
            env::Trace::traceErrorFormat("%s: Call to GetObject failed with code %x", fl.name(),
                                         wmiHex(hr));
            sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
            return;
        }
        WmiRef<IWbemClassObject> object;
        hr = classObject->SpawnInstance(0, object.put());
        // Released before hr is tested, so the class object is given up on both the failure and
        // the success path.
        classObject.reset();
        if (FAILED(hr)) {
            env::Trace::traceErrorFormat("%s: Call to SpawnInstance failed with code %x",
                                         fl.name(), wmiHex(hr));
            sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
            return;
        }
        // A failed conversion arrives as a CimException in the handler below, so a partly filled
        // object is not indicated.
        WMIHelper::convertQelaCimInstanceToWMICimInstance(&indication, object.get(), services,
                                                          sink);
        env::Trace::traceDebugFormat("%s: Delivering indication to namespace %s", fl.name(),
                                     indication.getNameSpace().c_str());
        // Indicate expects an array of object pointers; the address of this local serves as an
        // array of one. `object` keeps its own reference until the end of the block.
        IWbemClassObject* indicated = object.get();
        hr = sink->Indicate(1, &indicated);
        if (FAILED(hr)) {
            env::Trace::traceErrorFormat("%s: Call to Indicate failed with code %x", fl.name(),
                                         wmiHex(hr));
            sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
        } else {
            env::Trace::traceDebugFormat("%s: Successfully delivered indication to CIMOM",
                                         fl.name());
        }
    } catch (CimException& e) {
        // The detailed cause goes to the trace only, as the exception thrown next carries a fixed
        // text. Exceptions of other types are not caught here.
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw CimException(fl.name(), CIM_STATUS_FAILED,
                           "Call to Indicate failed, could not deliver indication to CIMOM",
                           __LINE__, WMI_EVENTS_SOURCE);
    }
}

STDMETHODIMP WMIAdapter::AccessCheck(WBEM_CWSTR, WBEM_CWSTR, long sidLength, const BYTE* sid) {
    try {
        WmiDescriptor const descriptor;
        if (descriptor.get() == nullptr)
            return WBEM_E_ACCESS_DENIED;
        GENERIC_MAPPING mapping = WMI_CONSUMER_MAPPING;
        if (sid != nullptr) {
            // A permanent consumer: its account, checked without a token of its own.
            PSID const consumer = const_cast<BYTE*>(sid);
            // The SID's own length must fit into the length given. S-1-5-32-544 has two
            // sub-authorities and takes 8 + 2 * 4 = 16 bytes: a sidLength of 12 is denied, 16 or
            // more goes on to the check.
            if (sidLength <= 0 || !IsValidSid(consumer) ||
                GetLengthSid(consumer) > static_cast<DWORD>(sidLength))
                return WBEM_E_ACCESS_DENIED;
            DWORD access = WMI_CONSUMER_ACCESS;
            // Only generic bits are translated; the wanted right 1 has none and stays 1.
            MapGenericMask(&access, &mapping);
            return wmiSeams().sidGranted(descriptor.get(), consumer, access)
                       ? WBEM_S_NO_ERROR
                       : WBEM_E_ACCESS_DENIED;
        }
        // A temporary consumer: the call runs on its behalf.
        if (FAILED(wmiSeams().impersonateClient()))
            return WBEM_E_ACCESS_DENIED;
        HRESULT const hr = checkThreadTokenAccess(descriptor.get(), WMI_CONSUMER_ACCESS, &mapping);
        // Must run before the thread goes back to WMI, or it would keep the consumer's identity.
        // checkThreadTokenAccess reports by return value and allocates with nothrow, so its
        // failures also reach this line.
        wmiSeams().revertToSelf();
        return SUCCEEDED(hr) ? WBEM_S_NO_ERROR : WBEM_E_ACCESS_DENIED;
    } catch (...) {
        return WBEM_E_ACCESS_DENIED;
    }
}

// The calling thread must be impersonating: without a thread token OpenThreadToken fails with
// ERROR_NO_TOKEN, which gives WBEM_E_FAILED.
HRESULT WMIAdapter::checkThreadTokenAccess(PSECURITY_DESCRIPTOR descriptor, DWORD desiredAccess,
                                           GENERIC_MAPPING* mapping) {
    HANDLE token = nullptr;
    // TRUE opens the token with the rights of the process, not those of the impersonated client,
    // who may not be allowed to open it.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return GetLastError() == ERROR_ACCESS_DENIED ? WBEM_E_ACCESS_DENIED : WBEM_E_FAILED;
    DWORD access = desiredAccess;
    MapGenericMask(&access, mapping);
    // Denial is the starting value, so a check that fails for a reason not handled below ends as a
    // refusal.
    HRESULT result = WBEM_E_ACCESS_DENIED;
    // A privilege-set buffer from the start: some systems refuse a call without one instead of
    // reporting the length they need.
    PRIVILEGE_SET privileges{};
    DWORD length = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    // The leading :: selects the Windows function over the member of the same name. Its return
    // value says whether the check ran; `status` says whether access was granted.
    if (::AccessCheck(descriptor, token, access, mapping, &privileges, &length, &granted,
                      &status)) {
        result = status ? WBEM_S_NO_ERROR : WBEM_E_ACCESS_DENIED;
    } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        // The failed call has stored the size it needs in `length`. The second attempt grants only
        // if the call succeeds and `status` is set as well.
        std::unique_ptr<BYTE[]> const buffer(new (std::nothrow) BYTE[length]);
        if (buffer == nullptr)
            result = WBEM_E_OUT_OF_MEMORY;
        else if (::AccessCheck(descriptor, token, access, mapping,
                               reinterpret_cast<PPRIVILEGE_SET>(buffer.get()), &length, &granted,
                               &status) &&
                 status)
            result = WBEM_S_NO_ERROR;
    }
    CloseHandle(token);
    return result;
}

} // namespace cim::adap::wmi
