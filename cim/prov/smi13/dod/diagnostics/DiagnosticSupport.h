#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSUPPORT_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSUPPORT_H

// What the diagnostic providers share: the snapshot of a controller-keyed diagnostic class (its
// SAS address and the class of its system), the job a diagnostic run left, the check of a
// self-check test time, and the method frame's exception conversion of the diagnostic methods.
//
// Threads: stateless. The look-ups only query: run them under a fwk::rep::RepositoryReadLock the
// caller holds (or inside an instance template's hold).

#include "cim/prov/ProviderKit.h"

#include <optional>
#include <string>
#include <typeinfo>

namespace fwk {
namespace dtype {
class RepositoryObject;
}
} // namespace fwk

namespace vxk {
namespace dtype {
class StorageJobComponent;
class InternalController;
}
} // namespace vxk

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace diagnostics {

// A controller-keyed diagnostic instance: the controller's SAS address and the CIM class of its
// system ("QVK_QuorvanHBA", "QVK_IntegratedRAID" or "QVK_InitiatorTargetController").
struct DiagController {
    std::string sas;
    std::string systemClass;
};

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

// The self-check's test time as the command's field holds it (a signed 32-bit count of the
// firmware's units): the text when it is a plain decimal number of 0 up to 2147483647, nothing
// for any other text (empty, signed, with blanks or letters, or too large).
std::optional<std::string> selfCheckTestTime(const std::string& text);

// The frame of the diagnostic methods: a CIM or repository failure is traced at ERROR and raised
// again as a CimException keeping its code and texts; anything else becomes CimException code 1
// "Unexpected system exception".
inline constexpr cim::prov::kit::FailurePolicy DIAG_METHOD_FAILURE{
    true, env::TRACE_ERROR, env::TRACE_ERROR, env::TRACE_ERROR, nullptr, "Unexpected system exception", true};

} // namespace diagnostics
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICSUPPORT_H
