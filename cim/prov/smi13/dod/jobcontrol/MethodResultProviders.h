#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_METHODRESULTPROVIDERS_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_METHODRESULTPROVIDERS_H

// Method results: for every job object on which the CIM method call that started it was recorded,
// one instance keyed like the job, whose "PreCallIndication" and "PostCallIndication" hold the
// call as made and as ended, each a "CIM_InstMethodCall" instance (its text form for the volume
// initialisation kind). The kinds differ only in data, so they are thin named classes over one
// descriptor each; the method record is read under the keys the job class declares.
//
// Ownership: the call instances are built as unique_ptr and handed to the INSTANCE value, which
// shares them; the last value referring to one frees it. Nothing is left without an owner.
//
// Secrets: the job objects record secret parameters masked; a parameter whose name marks it as a
// secret is shown masked here as well, whatever the record holds, so neither a reply nor a trace
// carries it in the clear.
//
// Threads: no state; requests run under the template's repository read lock.

#include "cim/adap/CimInstance.h"
#include "cim/prov/InstanceProvider.h"

#include <memory>
#include <string>
#include <typeinfo>

namespace fwk {
namespace dtype {
class CollectionAttribute;
}
} // namespace fwk

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace jobcontrol {

class MethodResultProvider : public cim::prov::InstanceProvider {
public:
    explicit MethodResultProvider(cim::prov::ProviderFacade* dispatcher) : InstanceProvider(dispatcher) {}
    ~MethodResultProvider() override;

    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    // "InstanceID" = the job number.
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;

    // The "<vendor>_<method>MethodParameters" instance of one recorded collection. An element
    // without "=" throws CimException code 4 "malformed parameter".
    std::unique_ptr<cim::adap::CimInstance> getMethodParameters(const std::string& methodName,
                                                                fwk::dtype::CollectionAttribute* parameters);
    // The "CIM_InstMethodCall" instance of the call.
    std::unique_ptr<cim::adap::CimInstance> getInstMethodCall(const std::string& methodName,
                                                              const std::string& returnValue,
                                                              fwk::dtype::CollectionAttribute* parameters,
                                                              const std::string& preCall);

protected:
    // The kind: its class word, its job class, and whether the calls are given as text.
    virtual const char* classWord() const = 0;
    virtual const std::type_info& jobType() const = 0;
    virtual bool callsAsText() const { return false; }
    std::string context(const char* operation) const;

public:
    std::string getCreationClassName() override;
};

#define QVK_METHOD_RESULT_PROVIDER(Class, Word, JobClass, AsText)                                        \
    class Class : public MethodResultProvider {                                                         \
    public:                                                                                             \
        explicit Class(cim::prov::ProviderFacade* dispatcher) : MethodResultProvider(dispatcher) {}     \
                                                                                                        \
    protected:                                                                                          \
        const char* classWord() const override { return Word; }                                        \
        const std::type_info& jobType() const override;                                                 \
        bool callsAsText() const override { return AsText; }                                            \
    };

QVK_METHOD_RESULT_PROVIDER(BadBlockScanMethodResultProvider, "BadBlockScanMethodResult", BadBlockScan, false)
QVK_METHOD_RESULT_PROVIDER(CheckConsistencyMethodResultProvider, "CheckConsistencyMethodResult", CheckConsistency, false)
QVK_METHOD_RESULT_PROVIDER(CopybackMethodResultProvider, "CopybackMethodResult", Copyback, false)
QVK_METHOD_RESULT_PROVIDER(DiskDefaultDiagnosticMethodResultProvider, "DiskDefaultDiagnosticMethodResult",
                           DiskDefaultDiagnostic, false)
QVK_METHOD_RESULT_PROVIDER(ForegroundInitializationMethodResultProvider, "ForegroundInitializationMethodResult",
                           ForegroundInitialization, false)
QVK_METHOD_RESULT_PROVIDER(LdInitializationMethodResultProvider, "LdInitializationMethodResult", LdInitialization, true)
QVK_METHOD_RESULT_PROVIDER(LdReconstructionMethodResultProvider, "LdReconstructionMethodResult", LdReconstruction, false)
QVK_METHOD_RESULT_PROVIDER(PdRebuildMethodResultProvider, "PdRebuildMethodResult", PdRebuild, false)
QVK_METHOD_RESULT_PROVIDER(SelfCheckMethodResultProvider, "SelfCheckMethodResult", SelfCheck, false)

#undef QVK_METHOD_RESULT_PROVIDER

} // namespace jobcontrol
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_METHODRESULTPROVIDERS_H
