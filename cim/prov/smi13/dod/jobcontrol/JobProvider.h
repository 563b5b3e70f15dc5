#ifndef CIM_PROV_SMI13_DOD_JOBCONTROL_JOBPROVIDER_H
#define CIM_PROV_SMI13_DOD_JOBCONTROL_JOBPROVIDER_H

// Bases of the concrete-job providers. AbstractJobProvider ties them to the provider kit's rows
// over one job snapshot (JobView); JobProvider serves what every CIM job of the system shares:
// RequestStateChange (kill, terminate, suspend, resume) mapped onto the job object's cancelJob /
// suspendResumeJob, the key "InstanceID" (the job number), the nine common properties, and the
// refusal of ModifyInstance (status 7: a job's properties are the controller's, nothing a client
// may set). A job object refreshes itself from the firmware whenever it is listed: an instance
// request lists its jobs with the values they hold under the read hold, then, once the hold is
// released, lists each again (which refreshes it) and copies it under a hold of its own; the
// elapsed time of a job that has not ended is the controller's clock, read after that (readCard).
// An indication describes the values the job holds, and has no elapsed time while it runs.
//
// Also here: the pieces of a job instance that several kinds share (the status rows, the remaining
// time, the controller's SAS address), so that each kind only names what it adds.
//
// Threads: no state; the snapshot is copied under the template's repository read hold, the card
// read after it.

#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/OID.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fwk::dtype {
class JobComponent;
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class InternalController;
class StorageJobComponent;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::jobcontrol {

// What a battery learn job shows of its battery, read after the battery's refresh (which asks the
// card).
struct BatteryLearnValues {
    std::string delayStart, jobState, errorCode, errorDescription, description;
    std::optional<std::string> runMonth, runDay, runStartInterval, jobStatus;  // jobStatus: none is the null value
    std::vector<std::string> operationalStatus;
};

// What a job instance shows, copied under the read hold and completed from the card.
struct JobView {
    std::string jobId;  // the key (the battery learn job's "<SAS>_BatteryLearn")
    // A job to describe once refreshed after the hold (borrowed for the request).
    fwk::dtype::RepositoryObject* job = nullptr;
    // The common properties.
    std::string name, percentComplete, startTime, cardName;
    bool submitted = false;                  // LocalOrUtcTime and TimeSubmitted are shown
    std::optional<std::string> elapsedTime;  // from the completion time, or the card's clock
    std::uint32_t start = 0;
    bool clockAsked = false;  // the elapsed time needs the controller's clock
    fwk::dtype::OID controller;
    // What a kind adds (none for the base).
    bool kindShown = false;
    std::string elementName, jobState, errorCode, lastStateChange, description, jobStatus;
    std::vector<std::string> operationalStatus;
    std::optional<std::string> testDuration, affectedComponent, sourceDrive, destDrive, tag, driveId, timeLeft;
    bool patrolReadAsked = false;  // PatrolReadIterations: the controller's patrol-read status
    std::optional<std::string> patrolReadIterations;
    // The battery learn job's battery (BatteryLearnJobProvider).
    fwk::dtype::OID battery;
    std::optional<BatteryLearnValues> learn;
};

// "InstanceID", read whole (a path without it fails as reading a null value fails).
extern const cim::prov::kit::KeyCodec JOB_KEY;

class AbstractJobProvider : public cim::prov::kit::RowProvider<JobView> {
public:
    AbstractJobProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<JobView> rows)
        : RowProvider(dispatcher, rows) {}
    ~AbstractJobProvider() override;
    // An empty value (NUL).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
};

class JobProvider : public AbstractJobProvider {
public:
    // The rows of the concrete jobs: the key "InstanceID" (the job number), the nine common
    // properties and those a kind adds, under the kind's provider name and class word.
    static cim::prov::kit::ClassRows<JobView> jobRows(const char* providerName, const char* classWord,
                                                      const cim::prov::kit::KeyCodec& key = JOB_KEY);

    JobProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<JobView> rows)
        : AbstractJobProvider(dispatcher, rows) {}
    ~JobProvider() override;

    // RequestStateChange, in any letter case: "1" for another method, a missing RequestedState
    // or one other than "4", "3", "5", "32770", or no job for the path; else requestStateChange's
    // answer. The output map is never written.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    // RequestStateChange and its one RequestedState ("1" when it cannot be read).
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;
    // Throws CimException code 7: a job cannot be modified.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    // Kill "5" / terminate "4": cancelJob(9 / 8); suspend "3" / resume "32770": suspendResumeJob.
    // "4" when the job answers non-zero, else "0". Acts on the first object of `objects`. Holds
    // InternalController::configurationMutex throughout, so the event thread handles the card's
    // report of the command only once the job has recorded it; call it with no transaction open.
    virtual cim::adap::CimValue requestStateChange(fwk::rep::RepositoryObjectList* objects,
                                                   const std::string& requestedState);

protected:
    // Traces "%s - Invalid object" and maps nothing; every kind maps its own objects.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    // "InstanceID" = the job number (attribute 0).
    JobView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // The job to refresh after the hold; for an indication, or an object that does not refresh
    // itself, describe().
    JobView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    // Name, DeleteOnCompletion, PercentComplete, TimeBeforeRemoval, StartTime, ElapsedTime,
    // CardName, LocalOrUtcTime, TimeSubmitted (under a read hold).
    virtual JobView describe(fwk::dtype::RepositoryObject* object);
    // The common properties but LocalOrUtcTime and TimeSubmitted.
    JobView commonOf(fwk::dtype::RepositoryObject* object);
    // The job refreshed and described, then the controller's clock for the elapsed time of a job
    // that has not ended and the patrol-read status for a kind that shows it.
    bool readsCard() const override { return true; }
    void readCard(JobView& view) override;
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

// Reads a job by number from the repository: the objects of `type` whose attribute 0 equals
// `jobId` (blanks around it dropped, as the repository's text values do). Never null.
std::unique_ptr<fwk::rep::RepositoryObjectList> jobsById(const std::type_info& type, const std::string& jobId);
// Every object of `type`. Never null.
std::unique_ptr<fwk::rep::RepositoryObjectList> allOfType(const std::type_info& type);
// `list()`, which lists objects that refresh themselves (jobs, batteries): under a read hold of
// the calling thread with the values they hold (a refresh reads the card, which must not wait
// under the hold), otherwise refreshed as every listing refreshes them.
std::unique_ptr<fwk::rep::RepositoryObjectList> heldValuesUnderTheHold(
    const std::function<std::unique_ptr<fwk::rep::RepositoryObjectList>()>& list);

// The job `job` numbered `jobId`, refreshed from the firmware with no lock held (the calling thread
// holds none): the stored job as it is now, or `job` itself when it was deleted meanwhile (the
// request keeps it). Describe it under a read hold with stored values only
// (Repository::StoredValuesOnly), so that nothing refreshes it again under the hold.
fwk::dtype::RepositoryObject* refreshedAfterTheHold(fwk::dtype::RepositoryObject* job, const std::string& jobId);

// The batteries `keep` takes, in their listing order (the listing as heldValuesUnderTheHold
// says); with `firstOnly` the first only. A listed object that is not a battery fails the check
// "BBU object is NULL" under `context`.
std::unique_ptr<fwk::rep::RepositoryObjectList> batteriesWhere(
    const char* context, bool firstOnly, const std::function<bool(fwk::dtype::RepositoryObject*)>& keep);
// The first battery whose controller's SAS address is `sas`; its controller's check fails with
// `noController`.
std::unique_ptr<fwk::rep::RepositoryObjectList> batteryOfSas(const std::string& sas, const char* context,
                                                             const char* noController);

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
