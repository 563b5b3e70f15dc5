#include "cim/prov/smi13/dod/ports/PortSupport.h"

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::ports {

std::string controllerClassName(bool controllerLine, bool initiatorTarget) {
    const char* const word =
        controllerLine ? "QuorvanHBA" : (initiatorTarget ? "InitiatorTargetController" : "IntegratedRAID");
    return kit::creationClassName(word);
}

std::string sasAddressOfSystem(vxk::dtype::InternalController* system) {
    return diskdrivelite::sasAddressOf(system);
}

} // namespace cim::prov::smi13::dod::ports
