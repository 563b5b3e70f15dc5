#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSUPPORT_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSUPPORT_H

// What the diagnostic providers share: the snapshot of a controller-keyed diagnostic class (its
// SAS address and the class of its system), the job a diagnostic run left, what the completion and
// service records read of their jobs, and the check of a self-check test time.
//
// Threads: stateless. The look-ups only query: run them under a fwk::rep::RepositoryReadLock the
// caller holds (or inside an instance template's hold).

#include "cim/prov/ProviderKit.h"

#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class DiskDefaultDiagnosticJobComponent;
class StorageJobComponent;
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::diagnostics {

// A controller-keyed diagnostic instance: the controller's SAS address and the CIM class of its
// system ("QVK_QuorvanHBA", "QVK_IntegratedRAID" or "QVK_InitiatorTargetController").
struct DiagController {
    std::string sas;
    std::string systemClass;
};

// The four key rows of a diagnostic service of a controller: SystemName its SAS address,
// SystemCreationClassName its system's class, CreationClassName "<vendor>_<classWord>" and Name
// "<vendor>:<nameWord>". The caller keeps the rows (they borrow both texts) for as long as its
// ClassRows views them.
std::vector<cim::prov::kit::PropertyRow<DiagController>> diagServiceKeys(const char* classWord, const char* nameWord);

// The snapshot of a Controller object; a non-controller fails QVK_VERIFY "Controller Object is
// NULL", a controller without its controller object "Top Level Syatem  is NULL".
DiagController diagControllerOf(fwk::dtype::RepositoryObject* object, const char* context);

// The job of `jobType` whose job id is `jobId`; null when there is none (or it is no job of the
// storage family).
vxk::dtype::StorageJobComponent* diagnosticJob(const std::type_info& jobType, const std::string& jobId);

// The ManagedElementName of a drive diagnostic's record: "<enclosure id>_<device id>" of the
// drive of controller `controller` whose device id the job's affected element holds; nothing
// when the drive is gone, and nothing for an element that holds no device id (the job blanks it
// once its drive has vanished: it names no drive, not device 0).
std::optional<std::string> testedDriveName(vxk::dtype::InternalController* controller, const std::string& affected);

// What a completion or service record shows of the job it stands for. A record's SystemName is its
// controller's SAS address (its diagnostic log's InstanceID) and its Job the job number (its
// setting record's InstanceID).
struct DiagRecordView {
    std::string instanceId;
    std::string jobId;
    std::string sas;
    long long jobState = 0;
    std::optional<std::string> managedElement;  // disk default: the tested drive, when still there
    vxk::dtype::InternalController* controller = nullptr;  // self-check: the request's look-up
};

// The job state of a run that has completed.
inline constexpr long long DIAG_JOB_COMPLETED = 7;

// Every job of `jobType` (a diagnostic job family), in repository order.
cim::prov::kit::ObjectList diagJobs(const std::type_info& jobType);
// A job's number, as text, and its state.
std::string diagJobId(fwk::dtype::RepositoryObject* job);
long long diagJobState(fwk::dtype::RepositoryObject* job);
// Whether a job's run has ended: completed, or any later state (terminated, killed, ...).
inline bool diagJobEnded(fwk::dtype::RepositoryObject* job) { return diagJobState(job) >= DIAG_JOB_COMPLETED; }

// A record's ExpirationDate: a day from now, as a CIM interval.
cim::prov::kit::Value diagRecordExpiry(const DiagRecordView&);

// The disk default record of `object` (a DiskDefaultDiagnosticJob): its number as InstanceID and
// Job, its state, its controller's SAS address and its tested drive. Fails QVK_VERIFY under `step`
// "job object is NULL" for another object and " topLevelSystem  is NULL" for a job without its
// controller.
vxk::dtype::DiskDefaultDiagnosticJobComponent* diskDefaultRecordOf(fwk::dtype::RepositoryObject* object, const char* step,
                                                                   DiagRecordView& view);

// The sequence numbers of a self-check job's result events, in their stored order (QVK_VERIFY
// under `step` "eventInfo is NULL" when the job holds none), and the job's controller (QVK_VERIFY
// "dynamic cast on topLevelSystem failed").
std::vector<std::string> selfCheckSequenceNumbers(fwk::dtype::RepositoryObject* job, const char* step);
vxk::dtype::InternalController* selfCheckControllerOf(fwk::dtype::RepositoryObject* job, const char* step);

// The controller object of the controller whose SAS address is `sas`, looked up under a read hold
// of its own, released on return (the object stays alive for the request: its scope keeps
// looked-up objects); null when no controller has that address. A non-controller fails QVK_VERIFY
// under `context` with `notController`, a controller without its controller object
// "InternalController Object is NULL".
vxk::dtype::InternalController* diagControllerBySas(const std::string& sas, const char* context, const char* notController);

// The end of a RunDiagnostic whose run started job `jobId`: under a read hold, the out-parameter
// "Job" (a reference to the job of the CIM class "QVK_" + `jobClass` and repository class
// `jobType`), the call recorded on the job (a job gone meanwhile keeps no record: the run still
// succeeded), DEBUG traces of each step under the call's name, and "0".
cim::adap::CimValue diagnosticStarted(cim::prov::ProviderFacade* facade, cim::prov::kit::MethodCall<cim::adap::CimObjectPath>& call,
                                      const char* jobClass, const std::type_info& jobType, const std::string& jobId);

// The self-check's test time as the command's field holds it (a signed 32-bit count of the
// firmware's units): the text when it is a plain decimal number of 0 up to 2147483647, nothing
// for any other text (empty, signed, with blanks or letters, or too large).
std::optional<std::string> selfCheckTestTime(const std::string& text);

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSUPPORT_H
