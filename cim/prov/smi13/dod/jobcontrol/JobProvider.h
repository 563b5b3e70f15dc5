#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_JOBPROVIDER_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_JOBPROVIDER_H

// Bases of the concrete-job providers. AbstractJobProvider ties them to the instance-provider
// template; JobProvider serves what every CIM job of the system shares: RequestStateChange (kill,
// terminate, suspend, resume) mapped onto the job object's cancelJob / suspendResumeJob, the key
// "InstanceID" (the job number), the nine common properties, and the refusal of ModifyInstance
// (status 7: a job's properties are the controller's, nothing a client may set).
//
// Also here: the pieces of a job instance that several kinds share (the status rows, the remaining
// time, the controller's SAS address), so that each kind only names what it adds.
//
// Threads: no state; the template holds the repository read lock around the populate hooks.

#include "cim/adap/CimValue.h"
#include "cim/prov/InstanceProvider.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace fwk::dtype {
class JobComponent;
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class InternalController;
class StorageJobComponent;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::jobcontrol {

class AbstractJobProvider : public cim::prov::InstanceProvider {
public:
    explicit AbstractJobProvider(cim::prov::ProviderFacade* dispatcher) : InstanceProvider(dispatcher) {}
    ~AbstractJobProvider() override;
    // An empty value (NUL).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
};

class JobProvider : public AbstractJobProvider {
public:
    explicit JobProvider(cim::prov::ProviderFacade* dispatcher) : AbstractJobProvider(dispatcher) {}
    ~JobProvider() override;

    // RequestStateChange, in any letter case: "1" for another method, a missing RequestedState
    // or one other than "4", "3", "5", "32770", or no job for the path; else requestStateChange's
    // answer. The output map is never written.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    // Throws CimException code 7: a job cannot be modified.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    // Traces "%s - Invalid object" and maps nothing; every kind maps its own objects.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    // "InstanceID" = the job number (attribute 0).
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    // Name, DeleteOnCompletion, PercentComplete, TimeBeforeRemoval, StartTime, ElapsedTime,
    // CardName, LocalOrUtcTime, TimeSubmitted; entries already in the map stay.
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    // Kill "5" / terminate "4": cancelJob(9 / 8); suspend "3" / resume "32770": suspendResumeJob.
    // "4" when the job answers non-zero, else "0". Acts on the first object of `objects`.
    virtual cim::adap::CimValue requestStateChange(fwk::rep::RepositoryObjectList* objects,
                                                   const std::string& requestedState);
};

// ---- shared pieces of job instances ----

// A method's return code: the text as a UINT32 value.
cim::adap::CimValue methodReturn(const std::string& text);

// The job as a job object; else verify fails with `message` in `context`.
fwk::dtype::JobComponent* asJob(fwk::dtype::RepositoryObject* object, const char* context, const char* message);
// The job as one of the storage layer's job classes (which carry their attribute layout).
vxk::dtype::StorageJobComponent* asStorageJob(fwk::dtype::RepositoryObject* object, const char* context,
                                              const char* message);
// The job's controller; else verify fails with `message`.
vxk::dtype::InternalController* jobController(fwk::dtype::RepositoryObject* job, const char* context,
                                              const char* message);
// The SAS address text of a controller ("" when its inventory object is missing), resolved once
// per request (diskdrivelite::sasAddressOf).
std::string sasAddressOf(vxk::dtype::InternalController* controller);
// The CIM datetime of a firmware time held as decimal text.
std::string firmwareDateTime(const std::string& firmwareSeconds);
// The CIM interval of `seconds` × 1000 ms taken in unsigned 32-bit arithmetic, as the firmware's
// remaining times always were.
std::string remainingInterval(long long seconds);

// The status triple of a job state (and TimeLeft when the row supplies one).
struct JobStatusRow {
    std::vector<std::string> operationalStatus;
    std::string description;
    std::string jobStatus;
    bool running;  // the starting/running row: TimeLeft is the job's remaining time
};
// Rows in order: completed without error; starting or running; suspended; killed; terminated;
// anything else (error).
JobStatusRow statusRowOf(const std::string& jobState, long long errorCode);
// Adds OperationalStatus, StatusDescriptions and JobStatus of `row`.
void addStatusRow(cim::adap::CimPropertyMap& properties, const JobStatusRow& row);

// Reads a job by number from the repository: the objects of `type` whose attribute 0 equals
// `jobId` (blanks around it dropped, as the repository's text values do). Never null.
std::unique_ptr<fwk::rep::RepositoryObjectList> jobsById(const std::type_info& type, const std::string& jobId);
// Every object of `type`. Never null.
std::unique_ptr<fwk::rep::RepositoryObjectList> allOfType(const std::type_info& type);

// Rules of a job deletion.
struct DeletionRules {
    const char* loggerName;      // "<provider>::deleteInstance"
    const std::type_info* type;  // the kind's job class
    bool defaultNameGuard;       // refuse "Quorvan:SelfCheckTest"
    bool poolGuard;              // refuse ids containing "Pool"
    bool stateGuard;             // only jobs in state 7, 8 or 9
};
// Removes the job the path's "InstanceID" names, in one update transaction. The job is looked up
// again once the transaction holds the distributor's lock, so a job expired meanwhile is reported
// as not found instead of being deleted twice. Failures leave as CimException only.
void deleteJob(const cim::adap::CimObjectPath& path, const DeletionRules& rules);

} // namespace cim::prov::smi13::dod::jobcontrol

#endif // CIM_PROV_SMI13_DOD_JOBCONTROL_JOBPROVIDER_H
