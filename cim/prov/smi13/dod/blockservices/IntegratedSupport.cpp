/*
 * Looks up Controller objects in the repository by family code or SAS address, for providers that
 * publish one object per controller.
 */
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;

cim::prov::kit::ObjectList controllersOfFamilies(std::initializer_list<long long> families) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (long long family : families) {
        dl::ObjectList found =
            dl::objectsWithInt(nullptr, family, vxk::dtype::Controller::KEY_FAMILY_CLASS, typeid(vxk::dtype::Controller));
        // Splicing moves the nodes without copying and leaves the found list empty. Results keep
        // the order of the families, and a family named twice brings its controllers in twice.
        result->splice(result->end(), *found);
    }
    return result;
}

cim::prov::kit::ObjectList integratedRaidControllers() {
    return controllersOfFamilies({FAMILY_INTEGRATED_RAID});
}

cim::prov::kit::ObjectList integratedControllers() {
    return controllersOfFamilies({FAMILY_INITIATOR_TARGET, FAMILY_INTEGRATED_RAID});
}

cim::prov::kit::ObjectList controllersBySas(const std::string& sas) {
    return base::controllersBySasAddress(sas);
}

std::string sasOfController(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    // A null object fails here too, because casting null gives null, so the read below has a real
    // Controller.
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(object) != nullptr, context, message);
    return object->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
}

} // namespace cim::prov::smi13::dod::blockservices
