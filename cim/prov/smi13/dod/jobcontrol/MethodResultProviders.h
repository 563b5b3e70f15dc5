#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_METHODRESULTPROVIDERS_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_METHODRESULTPROVIDERS_H

// Method results: for every job object on which the CIM method call that started it was recorded,
// one instance keyed like the job, whose "PreCallIndication" and "PostCallIndication" hold the
// call as made and as ended, each an embedded "CIM_InstMethodCall" instance. The kinds differ only
// in data, so they are thin named classes over one descriptor each; the method record is read under
// the keys the job class declares.
//
// Ownership: the call instances are built as unique_ptr and handed to the INSTANCE value, which
// shares them; the last value referring to one frees it. Nothing is left without an owner.
//
// Secrets: the job objects record secret parameters masked; a parameter whose name marks it as a
// secret is shown masked here as well, whatever the record holds, so neither a reply nor a trace
// carries it in the clear.
//
// Written on the provider kit: one set of rows over a snapshot of the job's record.
//
// Threads: no state; requests run under the template's repository read lock, the jobs listed with
// the values they hold (their refresh reads the card and changes nothing of the record).

#include "cim/adap/CimInstance.h"
#include "cim/prov/ProviderKit.h"

#include <memory>
#include <string>
#include <typeinfo>

namespace fwk::dtype {
class CollectionAttribute;
} // namespace fwk::dtype

namespace cim::prov::smi13::dod::jobcontrol {

// What a method-result kind is made of: its class word and its job class, and whether it traces
// the texts of the two calls it shows (at DEBUG, the volume initialisation's).
struct MethodResultKind {
    const char* providerName;
    const char* classWord;
    const std::type_info* jobType;
    bool tracesCallTexts;
};

// What an instance shows of its job: its number and the call as made and as ended (each an
// embedded instance).
struct MethodResult {
    std::string jobId;
    cim::adap::CimValue preCall;
    cim::adap::CimValue postCall;
};

class MethodResultProvider : public cim::prov::kit::RowProvider<MethodResult> {
public:
    MethodResultProvider(cim::prov::ProviderFacade* dispatcher, const MethodResultKind& kind);
    ~MethodResultProvider() override;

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
    // The kind's jobs on which a method call was recorded; with a key, those of the job number.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // A job number names only a result the listing lists: an association finds a job's result by
    // the job's "InstanceID".
    bool keysNameListedObjectsOnly() const override { return true; }
    MethodResult snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    MethodResult keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The jobs of `jobs` that hold a method record.
    cim::prov::kit::ObjectList withRecord(cim::prov::kit::ObjectList jobs) const;
    const MethodResultKind& m_Kind;
};

// The kinds, as data.
extern const MethodResultKind BADBLOCKSCAN_METHOD_RESULT;
extern const MethodResultKind CHECKCONSISTENCY_METHOD_RESULT;
extern const MethodResultKind COPYBACK_METHOD_RESULT;
extern const MethodResultKind DISKDEFAULTDIAGNOSTIC_METHOD_RESULT;
extern const MethodResultKind FOREGROUNDINITIALIZATION_METHOD_RESULT;
extern const MethodResultKind LDINITIALIZATION_METHOD_RESULT;
extern const MethodResultKind LDRECONSTRUCTION_METHOD_RESULT;
extern const MethodResultKind PDREBUILD_METHOD_RESULT;
extern const MethodResultKind SELFCHECK_METHOD_RESULT;

// The provider of descriptor `Kind`.
template <const MethodResultKind& Kind>
class MethodResultProviderOf : public MethodResultProvider {
public:
    explicit MethodResultProviderOf(cim::prov::ProviderFacade* dispatcher) : MethodResultProvider(dispatcher, Kind) {}
};

class BadBlockScanMethodResultProvider : public MethodResultProviderOf<BADBLOCKSCAN_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class CheckConsistencyMethodResultProvider : public MethodResultProviderOf<CHECKCONSISTENCY_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class CopybackMethodResultProvider : public MethodResultProviderOf<COPYBACK_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class DiskDefaultDiagnosticMethodResultProvider : public MethodResultProviderOf<DISKDEFAULTDIAGNOSTIC_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class ForegroundInitializationMethodResultProvider : public MethodResultProviderOf<FOREGROUNDINITIALIZATION_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class LdInitializationMethodResultProvider : public MethodResultProviderOf<LDINITIALIZATION_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class LdReconstructionMethodResultProvider : public MethodResultProviderOf<LDRECONSTRUCTION_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class PdRebuildMethodResultProvider : public MethodResultProviderOf<PDREBUILD_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};
class SelfCheckMethodResultProvider : public MethodResultProviderOf<SELFCHECK_METHOD_RESULT> {
public:
    using MethodResultProviderOf::MethodResultProviderOf;
};

} // namespace cim::prov::smi13::dod::jobcontrol

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_METHODRESULTPROVIDERS_H
