#include "cim/prov/smi13/dod/import/ForeignExtentsCollectionProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace import {

using cim::adap::CimPropertyMap;
using namespace cim::prov::smi13::dod::base;

ForeignExtentsCollectionProvider::ForeignExtentsCollectionProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher) {}

ForeignExtentsCollectionProvider::~ForeignExtentsCollectionProvider() = default;

std::string ForeignExtentsCollectionProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "ForeignExtentsCollection";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> ForeignExtentsCollectionProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    // Only the text after the first "_" names the controller; the prefix itself is not checked.
    return path == nullptr ? allControllers() : controllersBySasAddress(afterFirst(keyText(*path, INSTANCEID), '_'));
}

void ForeignExtentsCollectionProvider::populateKeyAttributes(CimPropertyMap& properties,
                                                             fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("ForeignExtentsCollectionProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller  Object is NULL");
    properties.emplace(INSTANCEID, single("Foreign_" + attrText(c, cattr::SAS_ADDRESS), cim::adap::STRING));
}

void ForeignExtentsCollectionProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                                fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("ForeignExtentsCollectionProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller  Object is NULL");
    properties.emplace(ELEMENTNAME, single(FOREIGN_DRIVE_COLLECTION, cim::adap::STRING));
    properties.emplace(SYSTEMNAME, single(attrText(c, cattr::SAS_ADDRESS), cim::adap::STRING));
}

} // namespace import
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
