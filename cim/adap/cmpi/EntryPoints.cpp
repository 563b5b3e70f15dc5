// The whole surface the CIM server sees: the four factories and the 22 MI functions of the
// provider "QVK_SMIS13_DOD_Provider", each a thin shell around one adapter operation. No exception
// leaves an entry point: a request or clean-up answers a status, a factory always returns its MI.
// The linker version script (libveltoint13cmpi.map) exports these 26 names and nothing else.
//
// Threads: any server thread may call any entry point. The four broker pointers are written by
// the factories and read by the MI functions of the same family (atomics: a factory may run while
// a request of its family does).

#include "cim/adap/CimException.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/adap/cmpi/CMPIHelper.h"
#include "cim/adap/cmpi/Cmpi.h"
#include "env/Trace.h"

#include <atomic>
#include <string>

using cim::adap::cmpi::CMPIAdapter;
using cim::adap::cmpi::CMPIHelper;

// C linkage keeps each name unmangled, so the server can look it up by its plain text, and default
// visibility keeps it exported even when the library is built with hidden symbols. A function
// without this macro would still compile, but under a mangled name.
#define QVK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Null until the factory of the family has run; message() then yields no text, so a status built
// that early still carries its code. The constant initial value means that no start-up code has to
// run before the first factory call. Nothing here sets a pointer back to null, not even a
// clean-up.
std::atomic<const CMPIBroker*> QVK_SMIS13_DOD_ProviderInstancebroker{nullptr};
std::atomic<const CMPIBroker*> QVK_SMIS13_DOD_ProviderMethodbroker{nullptr};
std::atomic<const CMPIBroker*> QVK_SMIS13_DOD_ProviderAssociationbroker{nullptr};
std::atomic<const CMPIBroker*> QVK_SMIS13_DOD_ProviderIndicationbroker{nullptr};

// The text is made through the broker's own function table, so the broker manages the string and
// nothing here frees it. A null result is acceptable to the callers: they put it into the status
// as the message, next to a code that stands on its own.
CMPIString* message(const CMPIBroker* broker, const std::string& text) {
    return broker != nullptr ? broker->eft->newString(broker, text.c_str(), nullptr) : nullptr;
}

// One wrapper per kind of entry point: a request or clean-up answers its status.
template <typename Call>
CMPIStatus entry(const char* name, const std::atomic<const CMPIBroker*>& family, Call&& call) {
    // The server calls through C function tables and cannot catch a C++ exception; one that got
    // out would unwind through foreign frames. A status that the call returns normally passes
    // through untouched, whether it means success or failure.
    try {
        return call();
    } catch (env::QelaException& e) {
        // Converted once, so that the trace and the status name the same value: an exception that
        // converts to CMPI_RC_ERR_NOT_FOUND is traced as Object(6) and answered with code 6.
        CMPIrc const code = CMPIHelper::convertVantrelErrorCodeToCmpiErrorCode(e.getErrorCode());
        env::Trace::traceErrorFormat("%s: QelaException Object(%d): (%s)", name,
                                     static_cast<int>(code), e.getErrorString().c_str());
        // The broker is read when the failure is answered, not at entry, so if a factory of this
        // family has run in the meantime, its broker makes the message.
        return CMPIStatus{code, message(family.load(), CMPIHelper::statusText(e))};
    } catch (...) {
        // An exception of another kind offers no code to convert, so the general failure is
        // answered. This handler writes no trace.
        return CMPIStatus{CMPI_RC_ERR_FAILED, message(family.load(), "")};
    }
}

// A factory: store the broker, count the MI, report a caught exception through `rc` only.
template <typename MI>
MI* factory(const char* name, const char* errorFormat, const char* genericTrace, MI* mi,
            std::atomic<const CMPIBroker*>& family, const CMPIBroker* broker,
            const CMPIContext* ctx, CMPIStatus* rc) {
    // Stored before the start-up and not taken back when that fails, because requests that arrive
    // afterwards read this pointer to build the text of their status. A second factory call of the
    // same family replaces it.
    family.store(broker);
    try {
        CMPIAdapter::VANTRELProviderInit(broker, ctx);
    } catch (env::QelaException& e) {
        CMPIrc const code = CMPIHelper::convertVantrelErrorCodeToCmpiErrorCode(e.getErrorCode());
        // The format receives an int and then a C string, so it needs one %d followed by one %s.
        // Null switches this trace off without affecting what `rc` gets.
        if (errorFormat != nullptr)
            env::Trace::traceErrorFormat(errorFormat, static_cast<int>(code),
                                         e.getErrorString().c_str());
        // `rc` is optional and is written on failure only. After a successful start it still holds
        // what the caller put there, so a caller that tests it has to set it beforehand. Since the
        // MI comes back either way, `rc` is what tells the caller of a failed start. The message
        // uses the broker argument, not the stored pointer, which another factory call may have
        // replaced by now.
        if (rc != nullptr)
            *rc = CMPIStatus{code, message(broker, CMPIHelper::statusText(e))};
    } catch (...) {
        // Handed over as the argument of "%s", so a percent sign in the text would be printed and
        // not read as a conversion.
        if (genericTrace != nullptr)
            env::Trace::traceErrorFormat("%s", genericTrace);
        // For the method factory this gives "QVK_SMIS13_DOD_Provider_Create_MethodMI: Generic
        // exception caught.", which is not the wording that the same factory traces.
        if (rc != nullptr)
            *rc = CMPIStatus{CMPI_RC_ERR_FAILED,
                             message(broker, std::string(name) + ": Generic exception caught.")};
    }
    return mi;
}

// A request entry: the adapter's operation as one counted request; refused while no provider is
// loaded, which a request never loads.
template <typename Call>
CMPIStatus served(const char* name, const std::atomic<const CMPIBroker*>& family, Call&& call) {
    // Capturing `call` by reference works because entry() runs the lambda before it returns. An
    // exception from serve() itself is answered in the same way as one from the operation. serve()
    // gets the broker as it is now, while the operation loads the pointer again when it runs.
    return entry(name, family, [&]() { return CMPIAdapter::serve(name, family.load(), call); });
}

// Calls the adapter directly and not through served(), so a clean-up does not pass the check for a
// loaded provider that a request does. With `platform` left at its default the adapter is told
// UNCHANGED; a family that wants the platform layer stopped has to say so.
CMPIStatus cleanup(const char* name, const std::atomic<const CMPIBroker*>& family,
                   CMPIBoolean terminating,
                   CMPIAdapter::Platform platform = CMPIAdapter::Platform::UNCHANGED) {
    // `terminating` is passed on unread; what it changes is up to the adapter, whose status goes
    // back to the server as it is.
    return entry(name, family,
                 [&]() { return CMPIAdapter::VANTRELProviderCleanup(terminating, platform); });
}

} // namespace

// ---------------------------------------------------------------- instance MI

QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderCleanup(CMPIInstanceMI*, const CMPIContext*,
                                                     CMPIBoolean terminating) {
    // The platform layer is marked stopped after the clean-up, whatever it answered; when the
    // clean-up ran an unload or waited for one, that unload has stopped it, once, at its end.
    return cleanup("QVK_SMIS13_DOD_ProviderCleanup", QVK_SMIS13_DOD_ProviderInstancebroker,
                   terminating, CMPIAdapter::Platform::STOPPED);
}

// The returned status tells only whether the call worked. The names themselves travel through
// `rslt`, which is why it is handed on.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderEnumInstanceNames(CMPIInstanceMI* mi,
                                                               const CMPIContext* ctx,
                                                               const CMPIResult* rslt,
                                                               const CMPIObjectPath* op) {
    // A reference to the atomic, not a copy of the pointer: the lambda loads it when the operation
    // starts and so passes on the broker stored by then. The other request functions do the same
    // with the pointer of their own family. The four pointers have one type, so naming the wrong
    // one would compile.
    auto& b = QVK_SMIS13_DOD_ProviderInstancebroker;
    return served("QVK_SMIS13_DOD_ProviderEnumInstanceNames", b, [&](CMPIAdapter& a) {
        return a.enumInstanceNames(mi, ctx, rslt, op, b.load());
    });
}

// `properties` reaches the adapter as it was received, null included; nothing here narrows or
// checks the list.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderEnumInstances(CMPIInstanceMI* mi,
                                                           const CMPIContext* ctx,
                                                           const CMPIResult* rslt,
                                                           const CMPIObjectPath* op,
                                                           const char** properties) {
    auto& b = QVK_SMIS13_DOD_ProviderInstancebroker;
    return served("QVK_SMIS13_DOD_ProviderEnumInstances", b, [&](CMPIAdapter& a) {
        return a.enumInstances(mi, ctx, rslt, op, properties, b.load());
    });
}

// The parameter types equal those of EnumInstances, so only the adapter method called below tells
// the two apart. Here `op` has to identify one instance and not just a class.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderGetInstance(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                                         const CMPIResult* rslt,
                                                         const CMPIObjectPath* op,
                                                         const char** properties) {
    auto& b = QVK_SMIS13_DOD_ProviderInstancebroker;
    return served("QVK_SMIS13_DOD_ProviderGetInstance", b, [&](CMPIAdapter& a) {
        return a.getInstance(mi, ctx, rslt, op, properties, b.load());
    });
}

// The path and the new instance are separate arguments and both are handed on. No comparison is
// made here between the class in `op` and the class of `inst`.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderCreateInstance(CMPIInstanceMI* mi,
                                                            const CMPIContext* ctx,
                                                            const CMPIResult* rslt,
                                                            const CMPIObjectPath* op,
                                                            const CMPIInstance* inst) {
    auto& b = QVK_SMIS13_DOD_ProviderInstancebroker;
    return served("QVK_SMIS13_DOD_ProviderCreateInstance", b, [&](CMPIAdapter& a) {
        return a.createInstance(mi, ctx, rslt, op, inst, b.load());
    });
}

// The property list comes after the instance, in the order the function table prescribes. It is
// handed on unread, so the adapter decides which values of `inst` are applied.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderModifyInstance(CMPIInstanceMI* mi,
                                                            const CMPIContext* ctx,
                                                            const CMPIResult* rslt,
                                                            const CMPIObjectPath* op,
                                                            const CMPIInstance* inst,
                                                            const char** properties) {
    auto& b = QVK_SMIS13_DOD_ProviderInstancebroker;
    return served("QVK_SMIS13_DOD_ProviderModifyInstance", b, [&](CMPIAdapter& a) {
        return a.modifyInstance(mi, ctx, rslt, op, inst, properties,
                                                          b.load());
    });
}

// A deletion has no object to send back, so the status is the whole answer; `rslt` is still passed
// because the adapter method takes it.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderDeleteInstance(CMPIInstanceMI* mi,
                                                            const CMPIContext* ctx,
                                                            const CMPIResult* rslt,
                                                            const CMPIObjectPath* op) {
    auto& b = QVK_SMIS13_DOD_ProviderInstancebroker;
    return served("QVK_SMIS13_DOD_ProviderDeleteInstance", b, [&](CMPIAdapter& a) {
        return a.deleteInstance(mi, ctx, rslt, op, b.load());
    });
}

// Answers without served(), so it needs no loaded provider and is not counted as a request. Before
// the instance factory has run the broker is null, and the status then carries the code without a
// text.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderExecQuery(CMPIInstanceMI*, const CMPIContext*,
                                                       const CMPIResult*, const CMPIObjectPath*,
                                                       const char*, const char*) {
    return CMPIStatus{CMPI_RC_ERR_NOT_SUPPORTED,
                      message(QVK_SMIS13_DOD_ProviderInstancebroker.load(), "CIM_ERR_NOT_SUPPORTED")};
}

namespace {
// The slots are filled by position. A function of another type does not compile, but
// EnumInstanceNames and DeleteInstance share one signature, as do EnumInstances and GetInstance:
// exchanging either pair would compile and send requests to the wrong operation. The table stands
// below the functions because it needs their declarations.
CMPIInstanceMIFT QVK_SMIS13_DOD_ProviderinstMIFT__ = {
    CMPICurrentVersion, CMPICurrentVersion, "instanceQVK_SMIS13_DOD_Provider",
    QVK_SMIS13_DOD_ProviderCleanup, QVK_SMIS13_DOD_ProviderEnumInstanceNames,
    QVK_SMIS13_DOD_ProviderEnumInstances, QVK_SMIS13_DOD_ProviderGetInstance,
    QVK_SMIS13_DOD_ProviderCreateInstance, QVK_SMIS13_DOD_ProviderModifyInstance,
    QVK_SMIS13_DOD_ProviderDeleteInstance, QVK_SMIS13_DOD_ProviderExecQuery};
} // namespace

// Each call returns the address of the same object, so the server must not free it. A repeated
// call replaces the family's broker and runs the provider initialisation again.
QVK_EXPORT CMPIInstanceMI* QVK_SMIS13_DOD_Provider_Create_InstanceMI(const CMPIBroker* broker,
                                                                     const CMPIContext* ctx,
                                                                     CMPIStatus* rc) {
    // Static, so the address stays valid after the return. The null handle means that no state
    // hangs on the MI; the operations work from their arguments and the family's broker.
    static CMPIInstanceMI mi = {nullptr, &QVK_SMIS13_DOD_ProviderinstMIFT__};
    // The two null arguments switch off both traces in factory(), so this factory tells of a
    // failure through `rc` alone.
    return factory("QVK_SMIS13_DOD_Provider_Create_InstanceMI", nullptr, nullptr, &mi,
                   QVK_SMIS13_DOD_ProviderInstancebroker, broker, ctx, rc);
}

// ---------------------------------------------------------------- method MI

QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderMethodCleanup(CMPIMethodMI*, const CMPIContext*,
                                                           CMPIBoolean terminating) {
    // Leaves the platform argument at its default, so ending the method family does not itself ask
    // for the platform layer to be marked stopped.
    return cleanup("QVK_SMIS13_DOD_ProviderMethodCleanup", QVK_SMIS13_DOD_ProviderMethodbroker,
                   terminating);
}

// `in` is read-only, while `out` is the server's own container, which the adapter can fill in
// place. The method name is passed on unchecked, so an unknown one is for the adapter to answer.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderInvokeMethod(CMPIMethodMI* mi, const CMPIContext* ctx,
                                                          const CMPIResult* rslt,
                                                          const CMPIObjectPath* op,
                                                          const char* method, const CMPIArgs* in,
                                                          CMPIArgs* out) {
    auto& b = QVK_SMIS13_DOD_ProviderMethodbroker;
    return served("QVK_SMIS13_DOD_ProviderInvokeMethod", b, [&](CMPIAdapter& a) {
        return a.invokeMethod(mi, ctx, rslt, op, method, in, out, b.load());
    });
}

namespace {
// The clean-up comes first and the invocation second; their types differ, so an exchange would not
// compile.
CMPIMethodMIFT QVK_SMIS13_DOD_ProvidermethMIFT__ = {
    CMPICurrentVersion, CMPICurrentVersion, "methodQVK_SMIS13_DOD_Provider",
    QVK_SMIS13_DOD_ProviderMethodCleanup, QVK_SMIS13_DOD_ProviderInvokeMethod};
} // namespace

QVK_EXPORT CMPIMethodMI* QVK_SMIS13_DOD_Provider_Create_MethodMI(const CMPIBroker* broker,
                                                                 const CMPIContext* ctx,
                                                                 CMPIStatus* rc) {
    static CMPIMethodMI mi = {nullptr, &QVK_SMIS13_DOD_ProvidermethMIFT__};
    // The first text is a format that factory() fills with the converted code and the exception's
    // text: code 5 with text "x" ends in "Exception(5): (x)". The second is printed as it stands.
    return factory("QVK_SMIS13_DOD_Provider_Create_MethodMI",
                   "QVK_SMIS13_DOD_Provider_Create_MethodMI: Exception(%d): (%s)",
                   "QVK_SMIS13_DOD_Provider_Create_MethodMI: Failed to catch exception", &mi,
                   QVK_SMIS13_DOD_ProviderMethodbroker, broker, ctx, rc);
}

// ---------------------------------------------------------------- association MI

QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderAssociationCleanup(CMPIAssociationMI*,
                                                                const CMPIContext*,
                                                                CMPIBoolean terminating) {
    // The association broker is needed here only if an exception has to become a status message.
    return cleanup("QVK_SMIS13_DOD_ProviderAssociationCleanup",
                   QVK_SMIS13_DOD_ProviderAssociationbroker, terminating);
}

// The four strings have one type, so the compiler cannot notice a wrong order. It is association
// class, result class, role, result role, in the signature as well as in the call.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderAssociators(
    CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt, const CMPIObjectPath* op,
    const char* assocClass, const char* resultClass, const char* role, const char* resultRole,
    const char** properties) {
    auto& b = QVK_SMIS13_DOD_ProviderAssociationbroker;
    return served("QVK_SMIS13_DOD_ProviderAssociators", b, [&](CMPIAdapter& a) {
        return a.associators(mi, ctx, rslt, op, assocClass, resultClass,
                                                       role, resultRole, properties, b.load());
    });
}

// Takes the same four filters as the associators, but no property list, because only names are
// returned.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderAssociatorNames(
    CMPIAssociationMI* mi, const CMPIContext* ctx, const CMPIResult* rslt, const CMPIObjectPath* op,
    const char* assocClass, const char* resultClass, const char* role, const char* resultRole) {
    auto& b = QVK_SMIS13_DOD_ProviderAssociationbroker;
    return served("QVK_SMIS13_DOD_ProviderAssociatorNames", b, [&](CMPIAdapter& a) {
        return a.associatorNames(mi, ctx, rslt, op, assocClass,
                                                           resultClass, role, resultRole, b.load());
    });
}

// There are two filters here, and the string right after `op` is the result class, where the
// associators have the association class. Code copied between the two needs its arguments
// rearranged.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderReferences(CMPIAssociationMI* mi,
                                                        const CMPIContext* ctx,
                                                        const CMPIResult* rslt,
                                                        const CMPIObjectPath* op,
                                                        const char* resultClass, const char* role,
                                                        const char** properties) {
    auto& b = QVK_SMIS13_DOD_ProviderAssociationbroker;
    return served("QVK_SMIS13_DOD_ProviderReferences", b, [&](CMPIAdapter& a) {
        return a.references(mi, ctx, rslt, op, resultClass, role,
                                                      properties, b.load());
    });
}

// Filters like References; without instances to return there is no property list to hand on.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderReferenceNames(CMPIAssociationMI* mi,
                                                            const CMPIContext* ctx,
                                                            const CMPIResult* rslt,
                                                            const CMPIObjectPath* op,
                                                            const char* resultClass,
                                                            const char* role) {
    auto& b = QVK_SMIS13_DOD_ProviderAssociationbroker;
    return served("QVK_SMIS13_DOD_ProviderReferenceNames", b, [&](CMPIAdapter& a) {
        return a.referenceNames(mi, ctx, rslt, op, resultClass, role,
                                                          b.load());
    });
}

namespace {
// These functions all differ in their parameter lists, so exchanging two of them fails to compile,
// unlike in the instance table.
CMPIAssociationMIFT QVK_SMIS13_DOD_ProviderassocMIFT__ = {
    CMPICurrentVersion, CMPICurrentVersion, "associationQVK_SMIS13_DOD_Provider",
    QVK_SMIS13_DOD_ProviderAssociationCleanup, QVK_SMIS13_DOD_ProviderAssociators,
    QVK_SMIS13_DOD_ProviderAssociatorNames, QVK_SMIS13_DOD_ProviderReferences,
    QVK_SMIS13_DOD_ProviderReferenceNames};
} // namespace

// Each of the four factories runs the provider initialisation, so a server that creates all four
// MIs calls it four times; the adapter has to cope with the repetition.
QVK_EXPORT CMPIAssociationMI* QVK_SMIS13_DOD_Provider_Create_AssociationMI(
    const CMPIBroker* broker, const CMPIContext* ctx, CMPIStatus* rc) {
    static CMPIAssociationMI mi = {nullptr, &QVK_SMIS13_DOD_ProviderassocMIFT__};
    return factory("QVK_SMIS13_DOD_Provider_Create_AssociationMI",
                   "QVK_SMIS13_DOD_Provider_Create_AssociationMI: Exception(%d): (%s)",
                   "QVK_SMIS13_DOD_Provider_Create_AssociationMI: Generic exception caught", &mi,
                   QVK_SMIS13_DOD_ProviderAssociationbroker, broker, ctx, rc);
}

// ---------------------------------------------------------------- indication MI

QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderIndicationCleanup(CMPIIndicationMI*,
                                                               const CMPIContext*,
                                                               CMPIBoolean terminating) {
    return cleanup("QVK_SMIS13_DOD_ProviderIndicationCleanup",
                   QVK_SMIS13_DOD_ProviderIndicationbroker, terminating);
}

// The filter functions get no CMPIResult, so the returned status is the only answer. The path
// stands before the owner here.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderAuthorizeFilter(CMPIIndicationMI* mi,
                                                             const CMPIContext* ctx,
                                                             const CMPISelectExp* filter,
                                                             const char* className,
                                                             const CMPIObjectPath* op,
                                                             const char* owner) {
    auto& b = QVK_SMIS13_DOD_ProviderIndicationbroker;
    return served("QVK_SMIS13_DOD_ProviderAuthorizeFilter", b, [&](CMPIAdapter& a) {
        return a.authorizeFilter(mi, ctx, filter, className, op, owner,
                                                           b.load());
    });
}

// There is no output parameter, so the adapter has to express whether polling is needed through
// the status code.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderMustPoll(CMPIIndicationMI* mi, const CMPIContext* ctx,
                                                      const CMPISelectExp* filter,
                                                      const char* className,
                                                      const CMPIObjectPath* classPath) {
    auto& b = QVK_SMIS13_DOD_ProviderIndicationbroker;
    return served("QVK_SMIS13_DOD_ProviderMustPoll", b, [&](CMPIAdapter& a) {
        return a.mustPoll(mi, ctx, filter, className, classPath, b.load());
    });
}

// No filters are counted here; `firstActivation` goes on as the server set it.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderActivateFilter(CMPIIndicationMI* mi,
                                                            const CMPIContext* ctx,
                                                            const CMPISelectExp* filter,
                                                            const char* className,
                                                            const CMPIObjectPath* classPath,
                                                            CMPIBoolean firstActivation) {
    auto& b = QVK_SMIS13_DOD_ProviderIndicationbroker;
    return served("QVK_SMIS13_DOD_ProviderActivateFilter", b, [&](CMPIAdapter& a) {
        return a.activateFilter(mi, ctx, filter, className, classPath,
                                                          firstActivation, b.load());
    });
}

// The parameter types equal those of the activation, but the flag now marks the last filter
// instead of the first. The adapter's method is spelled deactivateFilter, unlike the exported
// name.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderDeActivateFilter(CMPIIndicationMI* mi,
                                                              const CMPIContext* ctx,
                                                              const CMPISelectExp* filter,
                                                              const char* className,
                                                              const CMPIObjectPath* classPath,
                                                              CMPIBoolean lastActivation) {
    auto& b = QVK_SMIS13_DOD_ProviderIndicationbroker;
    return served("QVK_SMIS13_DOD_ProviderDeActivateFilter", b, [&](CMPIAdapter& a) {
        return a.deactivateFilter(mi, ctx, filter, className, classPath,
                                                            lastActivation, b.load());
    });
}

// Neither filter nor class is given: the call concerns indications as a whole. It runs through
// served(), so it is refused while no provider is loaded and does not load one.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderEnableIndications(CMPIIndicationMI* mi,
                                                               const CMPIContext* ctx) {
    auto& b = QVK_SMIS13_DOD_ProviderIndicationbroker;
    return served("QVK_SMIS13_DOD_ProviderEnableIndications", b, [&](CMPIAdapter& a) {
        return a.enableIndications(mi, ctx, b.load());
    });
}

// Also a counted request and not a clean-up, so it too is refused while no provider is loaded.
QVK_EXPORT CMPIStatus QVK_SMIS13_DOD_ProviderDisableIndications(CMPIIndicationMI* mi,
                                                                const CMPIContext* ctx) {
    auto& b = QVK_SMIS13_DOD_ProviderIndicationbroker;
    return served("QVK_SMIS13_DOD_ProviderDisableIndications", b, [&](CMPIAdapter& a) {
        return a.disableIndications(mi, ctx, b.load());
    });
}

namespace {
// ActivateFilter and DeActivateFilter share one signature, and so do EnableIndications and
// DisableIndications. Exchanging the partners of a pair would compile and turn the request into
// its opposite.
CMPIIndicationMIFT QVK_SMIS13_DOD_ProviderindMIFT__ = {
    CMPICurrentVersion, CMPICurrentVersion, "IndicationQVK_SMIS13_DOD_Provider",
    QVK_SMIS13_DOD_ProviderIndicationCleanup, QVK_SMIS13_DOD_ProviderAuthorizeFilter,
    QVK_SMIS13_DOD_ProviderMustPoll, QVK_SMIS13_DOD_ProviderActivateFilter,
    QVK_SMIS13_DOD_ProviderDeActivateFilter, QVK_SMIS13_DOD_ProviderEnableIndications,
    QVK_SMIS13_DOD_ProviderDisableIndications};
} // namespace

QVK_EXPORT CMPIIndicationMI* QVK_SMIS13_DOD_Provider_Create_IndicationMI(const CMPIBroker* broker,
                                                                         const CMPIContext* ctx,
                                                                         CMPIStatus* rc) {
    static CMPIIndicationMI mi = {nullptr, &QVK_SMIS13_DOD_ProviderindMIFT__};
    return factory("QVK_SMIS13_DOD_Provider_Create_IndicationMI",
                   "QVK_SMIS13_DOD_Provider_Create_IndicationMI: Exception(%d): (%s)",
                   "QVK_SMIS13_DOD_Provider_Create_IndicationMI: Generic exception caught", &mi,
                   QVK_SMIS13_DOD_ProviderIndicationbroker, broker, ctx, rc);
}
