#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_JOBKINDPROVIDERS_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_JOBKINDPROVIDERS_H

// The concrete-job providers, one CIM class per kind of job object. The kinds differ only in data
// (class word, job class, element name, how AffectedComponent is formed, which properties they
// add, which deletion guards apply, whether they send lifecycle indications), so they are thin
// named classes over one descriptor each, served by JobKindProvider. The consistency check, the
// drive diagnostic and the battery learn job differ in behaviour and are written out.
//
// Attribute keys are never assumed: every kind reads the error code, the time of the last state
// change, the remaining time and the method record under the keys its job class declares
// (StorageJobComponent::traits), so one key always carries one meaning.
//
// Listening: construct the indication-sending kinds as cim::prov::ListeningProvider<Kind>, which
// registers once built and unregisters before destruction (ProviderRows' createListeningProvider);
// the indications are the provider kit's default hooks over the kind's job class.
//
// Instances are the kit's rows over the job's snapshot (JobProvider.h); a kind copies what it adds
// (describeKind), and a patrol-read kind asks the controller's patrol-read status after the hold.
//
// Threads: no state of their own; requests copy under the template's repository read hold, the
// indication hooks run on the committing thread.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"

#include <string>
#include <typeinfo>

namespace cim::prov::smi13::dod::jobcontrol {

// How a kind forms its "AffectedComponent".
enum class AffectedForm {
    NONE,               // the property is absent
    ELEMENT,            // the job's affectedElement text
    SAS_AND_ELEMENT,    // the controller's SAS address followed directly by affectedElement
    DISK_EXTENT,        // "DiskExtent_<controller id>_<affectedElement>"
};

// What a kind adds beyond the template's properties.
enum class KindExtra { NONE, TEST_DURATION, PATROL_READ, COPYBACK_DRIVES, DRIVE_UNDER_TEST };

struct JobKind {
    const char* classWord;          // "ForegroundInitializationJob"
    const char* providerName;       // "ForegroundInitializationJobProvider", for traces and contexts
    const std::type_info* jobType;  // the kind's job class
    const char* elementName;
    AffectedForm affected;
    KindExtra extra;
    bool timeLeft;                  // TimeLeft present (from the remaining time while running)
    bool indications;               // lifecycle indications for the kind's job objects
    bool defaultNameGuard;          // deletion refuses "Quorvan:SelfCheckTest"
    bool stateGuard;                // deletion only once the job ended (7, 8, 9)
    const char* listenerName;       // description given at registration
    const char* noControllerMessage;
};

class JobKindProvider : public JobProvider, public cim::prov::kit::LifecycleHooks {
public:
    JobKindProvider(cim::prov::ProviderFacade* dispatcher, const JobKind& kind);
    ~JobKindProvider() override;

    void deleteInstance(const cim::adap::CimObjectPath& path) override;

    const JobKind& kind() const { return m_Kind; }

protected:
    // A kind whose path look-up refuses in its own way (`key`).
    JobKindProvider(cim::prov::ProviderFacade* dispatcher, const JobKind& kind, const cim::prov::kit::KeyCodec& key);

    std::string context(const char* operation) const;
    // Every job of the kind.
    cim::prov::kit::ObjectList all() override;
    // The kind's jobs of one controller only: an association of one element finds its jobs among
    // its own controller's.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The kind's job whose number is the path's "InstanceID".
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // A job number names only a job the listing lists: an association finds a job of the kind by
    // its number (its method result's "InstanceID").
    bool keysNameListedObjectsOnly() const override { return true; }
    // The kind's jobs of `system` whose "AffectedComponent" may be one of `values` (a volume's, a
    // pool's, an extent's or a drive's jobs): those whose affected element is what follows the
    // text the kind puts before it (the controller's SAS address, or "DiskExtent_<controller
    // id>_"), found through the repository's index of the affected element, in OID order. Null
    // (the system's jobs are then listed) for another property, for a kind that puts nothing
    // before the element (a job with no element would then meet every value) or whose controller
    // has no SAS address, and for a value whose element holds a letter (the pairing compares in
    // any case, the index exactly).
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    // relatedBy in every system, system by system in the order the repository lists them.
    cim::prov::kit::ObjectList relatedInEverySystemBy(const std::string& property,
                                                      const std::vector<std::string>& values) override;
    // The base's properties, then the kind's.
    JobView describe(fwk::dtype::RepositoryObject* object) override;
    // Copies the kind's additions after the base's properties.
    virtual void describeKind(JobView& view, vxk::dtype::StorageJobComponent* job);

private:
    // `jobs`, each checked to be a job of the kind (else "job object is NULL" under the step
    // "<provider>::getMappedObjectList").
    cim::prov::kit::ObjectList checkedJobs(cim::prov::kit::ObjectList jobs) const;

    const JobKind& m_Kind;
};

extern const JobKind FOREGROUND_INITIALIZATION_KIND;
extern const JobKind BACKGROUND_INITIALIZATION_KIND;
extern const JobKind LD_RECONSTRUCTION_KIND;
extern const JobKind LD_POOL_EXPANSION_KIND;
extern const JobKind PD_REBUILD_KIND;
extern const JobKind SELF_CHECK_KIND;
extern const JobKind BAD_BLOCK_SCAN_KIND;
extern const JobKind COPYBACK_KIND;
extern const JobKind LD_INITIALIZATION_KIND;
extern const JobKind LD_SECURE_ERASE_KIND;
extern const JobKind PD_SECURE_ERASE_KIND;
extern const JobKind DISK_DEFAULT_DIAGNOSTIC_KIND;
extern const JobKind CHECK_CONSISTENCY_KIND;

// A kind that differs only in data: the provider of descriptor `Kind`.
template <const JobKind& Kind>
class JobKindProviderOf : public JobKindProvider {
public:
    explicit JobKindProviderOf(cim::prov::ProviderFacade* dispatcher) : JobKindProvider(dispatcher, Kind) {}
};

class ForegroundInitializationJobProvider : public JobKindProviderOf<FOREGROUND_INITIALIZATION_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class BackgroundInitializationJobProvider : public JobKindProviderOf<BACKGROUND_INITIALIZATION_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class LdReconstructionJobProvider : public JobKindProviderOf<LD_RECONSTRUCTION_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class LdPoolExpansionJobProvider : public JobKindProviderOf<LD_POOL_EXPANSION_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class PdRebuildJobProvider : public JobKindProviderOf<PD_REBUILD_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class SelfCheckJobProvider : public JobKindProviderOf<SELF_CHECK_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class BadBlockScanJobProvider : public JobKindProviderOf<BAD_BLOCK_SCAN_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class CopybackJobProvider : public JobKindProviderOf<COPYBACK_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class LdInitializationJobProvider : public JobKindProviderOf<LD_INITIALIZATION_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class LdSecureEraseJobProvider : public JobKindProviderOf<LD_SECURE_ERASE_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};
class PdSecureEraseJobProvider : public JobKindProviderOf<PD_SECURE_ERASE_KIND> {
public:
    using JobKindProviderOf::JobKindProviderOf;
};

// The consistency check: its job instance has its own property order and set (no LocalOrUtcTime
// or TimeSubmitted), and deletion also refuses ids that name a pool.
class CheckConsistencyJobProvider : public JobKindProvider {
public:
    explicit CheckConsistencyJobProvider(cim::prov::ProviderFacade* dispatcher);
    void deleteInstance(const cim::adap::CimObjectPath& path) override;

protected:
    JobView describe(fwk::dtype::RepositoryObject* object) override;
};

// The drive default diagnostic: its path match is exact (no blanks dropped) and a path without
// "InstanceID" maps nothing; it refuses every extrinsic method; it names the drive under test
// ("Tag", "DriveID") and has no TimeLeft.
class DiskDefaultDiagnosticJobProvider : public JobKindProvider {
public:
    explicit DiskDefaultDiagnosticJobProvider(cim::prov::ProviderFacade* dispatcher);
    // Traces its own name, then the kit's look-up.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    // None: every method is refused, whatever its arguments.
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override {
        return cim::prov::kit::Rows<cim::prov::kit::MethodSignature>{nullptr, 0};
    }

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
};

} // namespace cim::prov::smi13::dod::jobcontrol

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_JOBKINDPROVIDERS_H
