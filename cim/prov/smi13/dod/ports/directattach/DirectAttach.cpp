/*
 * Reads the part of a controller that the three host-side classes share: its SAS address, the
 * class name of its scoping system and the endpoint name built from the address. Derived snapshots
 * call common() first and add their own fields.
 */
#include "cim/prov/smi13/dod/ports/directattach/DirectAttach.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::ports::directattach {

std::string hostEndpointName(const std::string& sas) { return sas + "_Host Endpoint"; }

DirectAttachProvider::DirectAttachProvider(ProviderFacade* dispatcher, kit::ClassRows<HostSide> rows)
    : ControllerRowProvider(dispatcher, rows) {}

DirectAttachProvider::~DirectAttachProvider() = default;

HostSide DirectAttachProvider::common(fwk::dtype::RepositoryObject* object, const char* step, const char* systemMessage,
                                      vxk::dtype::InternalController** system) {
    // A dynamic_cast of null gives null, so the one check below refuses both a missing object and
    // one of another type.
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    QVK_VERIFY(controller != nullptr, step, "Controller Object is NULL");
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, step, systemMessage);
    if (system != nullptr)
        *system = root;
    // maxUnits and portType stay empty here, for the derived snapshot to fill.
    HostSide side;
    side.sas = controller->getValueAttributeStr(vxk::dtype::ctrlattr::SAS_ADDRESS);
    side.systemClass = controllerClassName(root->isQVController(), controller->isITControllerType());
    return side;
}

} // namespace cim::prov::smi13::dod::ports::directattach
