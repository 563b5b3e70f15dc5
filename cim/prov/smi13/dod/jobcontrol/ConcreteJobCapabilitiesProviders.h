#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_CONCRETEJOBCAPABILITIESPROVIDERS_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_CONCRETEJOBCAPABILITIESPROVIDERS_H

// Concrete job capabilities: for every job of a kind (for the battery learn kind: every battery),
// one read-only instance keyed like the job that tells which state changes a client may request
// of it (RequestedStatesSupported), that DeleteOnCompletion and TimeBeforeRemoval cannot be
// edited, and a display name. The job kinds differ only in data (one descriptor each); the battery
// learn member maps batteries. All are written on the provider kit: one set of rows over a
// snapshot of the job (of the battery), the battery learn member with a key of its own. The states
// offered follow the job's state as the firmware reports it: a job is listed under the read hold
// with the values it holds, refreshed once the hold is released and described under a hold of its
// own (as the jobs are, JobProvider.h); a battery's values are not read.
//
// Threads: no state; the snapshot is copied under the template's repository read hold, the job
// refreshed after it.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace cim::prov::smi13::dod::jobcontrol {

// Which requested states a member offers.
enum class OfferedStates {
    SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV,  // 3 and 4, running job on a controller-line controller
    TERMINATE_WHILE_RUNNING,                    // 4 while the job runs, whatever the controller
    NONE_PUT,                                   // the property is not put at all
};

struct CapabilitiesKind {
    const char* providerName;
    const char* classWord;
    const char* jobWord;
    const std::type_info* jobType;
    OfferedStates offered;
    const char* controllerMessage;
};

// What an instance shows of its job.
struct JobCapabilities {
    std::string jobId;
    bool putOffered;                  // RequestedStatesSupported is put
    std::vector<std::string> offered; // the requested states offered now (none: the null value)
    const char* jobWord;
    // A job to refresh after the hold and describe (borrowed for the request); none for a battery.
    fwk::dtype::RepositoryObject* job = nullptr;
};

class ConcreteJobCapabilitiesProvider : public cim::prov::kit::RowProvider<JobCapabilities> {
public:
    ConcreteJobCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher, const CapabilitiesKind& kind);
    ~ConcreteJobCapabilitiesProvider() override;

protected:
    // Every job of the kind, with the values it holds.
    cim::prov::kit::ObjectList all() override;
    // The job whose number is exactly the path's "InstanceID" (an empty id is refused, ERROR trace).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // The job to refresh after the hold.
    JobCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The job number only: a path listing does not look at the controller.
    JobCapabilities keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The job refreshed, then described under a hold of its own.
    bool readsCard() const override { return true; }
    void readCard(JobCapabilities& caps) override;

private:
    // The states the job offers now (under a read hold).
    JobCapabilities describe(fwk::dtype::RepositoryObject* object) const;

    const CapabilitiesKind& m_Kind;
};

extern const CapabilitiesKind BACKGROUND_INITIALIZATION_CAPABILITIES;
extern const CapabilitiesKind BADBLOCKSCAN_CAPABILITIES;
extern const CapabilitiesKind CHECKCONSISTENCY_CAPABILITIES;
extern const CapabilitiesKind FOREGROUND_INITIALIZATION_CAPABILITIES;
extern const CapabilitiesKind PDREBUILD_CAPABILITIES;
extern const CapabilitiesKind DISKDEFAULTDIAGNOSTIC_CAPABILITIES;
extern const CapabilitiesKind COPYBACK_CAPABILITIES;
extern const CapabilitiesKind LDRECONSTRUCTION_CAPABILITIES;
extern const CapabilitiesKind SELFCHECK_CAPABILITIES;

// The provider of descriptor `Kind`.
template <const CapabilitiesKind& Kind>
class ConcreteJobCapabilitiesProviderOf : public ConcreteJobCapabilitiesProvider {
public:
    explicit ConcreteJobCapabilitiesProviderOf(cim::prov::ProviderFacade* dispatcher)
        : ConcreteJobCapabilitiesProvider(dispatcher, Kind) {}
};

class BackgroundInitializationConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<BACKGROUND_INITIALIZATION_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class BadBlockScanConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<BADBLOCKSCAN_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class CheckConsistencyConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<CHECKCONSISTENCY_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class ForegroundInitializationConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<FOREGROUND_INITIALIZATION_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class PdRebuildConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<PDREBUILD_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class DiskDefaultDiagnosticConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<DISKDEFAULTDIAGNOSTIC_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class CopybackConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<COPYBACK_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class LdReconstructionConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<LDRECONSTRUCTION_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};
class SelfCheckConcreteJobCapabilitiesProvider : public ConcreteJobCapabilitiesProviderOf<SELFCHECK_CAPABILITIES> {
public:
    using ConcreteJobCapabilitiesProviderOf::ConcreteJobCapabilitiesProviderOf;
};

// One instance per battery, keyed by its controller's SAS address, "_" and "BatteryLearn"; never
// offers a requested state (RequestedStatesSupported is the null value). The kinds' rows over a
// key of its own.
class BatteryLearnConcreteJobCapabilitiesProvider : public cim::prov::kit::RowProvider<JobCapabilities> {
public:
    explicit BatteryLearnConcreteJobCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher);
    ~BatteryLearnConcreteJobCapabilitiesProvider() override;

protected:
    // Every battery.
    cim::prov::kit::ObjectList all() override;
    // The first battery whose controller's SAS address is the text before the key's first "_" (a
    // key without one is refused, ERROR trace).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    JobCapabilities snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The battery's controller's SAS address only.
    JobCapabilities keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::jobcontrol

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_CONCRETEJOBCAPABILITIESPROVIDERS_H
