#include "cim/prov/smi13/dod/ports/PortSupport.h"

#include "env/Constants.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <typeinfo>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace ports {

std::string controllerClassName(bool controllerLine, bool initiatorTarget) {
    const char* const word =
        controllerLine ? "QuorvanHBA" : (initiatorTarget ? "InitiatorTargetController" : "IntegratedRAID");
    return kit::creationClassName(word);
}

std::string sasAddressOfSystem(vxk::dtype::InternalController* system) {
    return vxk::dtype::InternalController::getControllerSasAddress(system->getControllerId());
}

kit::ListenRow controllerListenRow(const char* providerName, const char* description,
                                   std::function<bool(fwk::dtype::RepositoryObject*)> concerns) {
    return kit::ListenRow{providerName, &typeid(vxk::dtype::Controller), description,
                          [](fwk::dtype::RepositoryObject* controller, const char* step) {
                              auto* system = dynamic_cast<vxk::dtype::InternalController*>(
                                  controller != nullptr ? controller->getTopLevelSystem() : nullptr);
                              QVK_VERIFY(system != nullptr, step, "icObj Object is NULL");
                              return sasAddressOfSystem(system);
                          },
                          std::move(concerns)};
}

} // namespace ports
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
