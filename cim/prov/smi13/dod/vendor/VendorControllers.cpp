#include "cim/prov/smi13/dod/vendor/VendorControllers.h"

#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::vendor {

const std::string& answerOfStatus(uint32_t status) {
    if (status == 0)
        return RETURN_JOB_COMPLETED_WITH_NO_ERROR;
    return status == CONTROLLER_NOT_SUPPORTED ? RETURN_NOTSUPPORTED : RETURN_FAILED;
}

vxk::dtype::InternalController& controllerRoot(vxk::dtype::Controller& controller, const char* context,
                                               const char* message) {
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller.getTopLevelSystem());
    QVK_VERIFY(root != nullptr, context, message);
    return *root;
}

std::string controllerSystemClass(vxk::dtype::Controller& controller, const char* context, const char* message,
                                  ItRule rule) {
    vxk::dtype::InternalController& root = controllerRoot(controller, context, message);
    bool const it = rule == ItRule::CONTROLLER_FLAG ? controller.isITControllerType() : root.isITCtrlTLS();
    if (root.isQVController())
        return "QVK_QuorvanHBA";
    return it ? "QVK_InitiatorTargetController" : "QVK_IntegratedRAIDController";
}

ControllerTarget controllerTargetOf(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    vxk::dtype::Controller* controller = base::asController(object, context, message);
    return ControllerTarget{dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem())};
}

} // namespace cim::prov::smi13::dod::vendor
