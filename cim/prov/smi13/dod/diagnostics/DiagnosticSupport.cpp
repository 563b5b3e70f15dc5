#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/System.h"
#include "env/QelaException.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <climits>
#include <memory>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace diagnostics {

DiagController diagControllerOf(fwk::dtype::RepositoryObject* object, const char* context) {
    vxk::dtype::Controller* controller = base::asController(object, context, "Controller Object is NULL");
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, context, "Top Level Syatem  is NULL");
    return DiagController{base::attrText(controller, base::cattr::SAS_ADDRESS),
                          base::systemClassName(root->isQVController(), controller->isITControllerType(),
                                                "InitiatorTargetController")};
}

vxk::dtype::StorageJobComponent* diagnosticJob(const std::type_info& jobType, const std::string& jobId) {
    // Compared as text: the job id is filed as a number.
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(jobType));
    if (jobs == nullptr)
        return nullptr;
    for (fwk::dtype::RepositoryObject* candidate : *jobs)
        if (candidate != nullptr && candidate->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == jobId)
            return dynamic_cast<vxk::dtype::StorageJobComponent*>(candidate);
    return nullptr;
}

std::optional<std::string> selfCheckTestTime(const std::string& text) {
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char const c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX)
        return std::nullopt;
    return text;
}

std::optional<std::string> testedDriveName(vxk::dtype::InternalController* controller, const std::string& affected) {
    namespace dl = cim::prov::smi13::dod::diskdrivelite;
    if (affected.empty() || affected.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    dl::ObjectList const drives = dl::objectsWithInt(controller, env::System::stringToInt(affected),
                                                     dl::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    if (drives->empty())
        return std::nullopt;
    return drives->front()->getValueAttributeStr(dl::pdattr::ENCL_DEVICE_ID) + "_" + affected;
}

} // namespace diagnostics
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
