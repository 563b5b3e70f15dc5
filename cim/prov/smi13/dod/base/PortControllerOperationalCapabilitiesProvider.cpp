#include "cim/prov/smi13/dod/base/PortControllerOperationalCapabilitiesProvider.h"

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
namespace base {

using cim::adap::CimPropertyMap;

namespace {

constexpr char PORT_CONTROLLER_OPERATIONAL_CAPABILITIES[] = "PortControllerOperationalCapabilities";
// Spelled as clients have always seen it.
const std::string ITCONTROLLER = "Intitiator Target Controller";

} // namespace

PortControllerOperationalCapabilitiesProvider::PortControllerOperationalCapabilitiesProvider(
    cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher) {}

PortControllerOperationalCapabilitiesProvider::~PortControllerOperationalCapabilitiesProvider() = default;

std::string PortControllerOperationalCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + PORT_CONTROLLER_OPERATIONAL_CAPABILITIES;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> PortControllerOperationalCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("PortControllerOperationalCapabilitiesProvider::getMappedObjectList");
    if (path == nullptr)
        return allControllers();
    std::string const id = keyText(*path, INSTANCEID);
    if (id.empty()) {
        env::Trace::traceErrorFormat("%s: failed to form InstanceId from path (%s)", fl.name(), path->toStr(false).c_str());
        return nullptr;
    }
    return controllersBySasAddress(id);
}

void PortControllerOperationalCapabilitiesProvider::populateKeyAttributes(CimPropertyMap& properties,
                                                                          fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerOperationalCapabilitiesProvider::populateKeyAttributes");
    vxk::dtype::InternalController* root = controllerObjectOf(object, fl.name(), "topLevelSystem Object is NULL");
    properties.emplace(INSTANCEID, single(vxk::dtype::InternalController::getControllerSasAddress(root->getControllerId()),
                                          cim::adap::STRING));
}

void PortControllerOperationalCapabilitiesProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                                             fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("PortControllerOperationalCapabilitiesProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "icObj Object is NULL");
    std::vector<std::string> operations{ZERO};
    _QV_CONFIG_ALLOWED_OPS allowed{};
    if (root->getConfigAllowedOperations(allowed) == 0) {
        if ((allowed.ops & 0x01) != 0)
            operations.push_back(ONE);
        if ((allowed.ops & 0x02) != 0)
            operations.push_back(TWO);
    } else {
        env::Trace::traceErrorFormat("%s getAllowedOperationsonLD() Failed!", fl.name());
    }
    properties.emplace(CURRENTLY_SUPPORTED_OPERATIONS, array(operations, cim::adap::UINT16));

    // A missing interface attribute counts as zero.
    auto has = [&](int id) {
        try {
            return attrInt(c, id) != 0;
        } catch (env::QelaException&) {
            return false;
        }
    };
    std::string kind;
    if (c->isITControllerType())
        kind = ITCONTROLLER;
    else if (has(cattr::SAS_3G))
        kind = SASRAIDCONTROLLER;
    else if (has(cattr::SATA_3G))
        kind = SASSATARAIDCONTROLLER;
    else if (has(cattr::SATA_15G))
        kind = SATARAIDCONTROLLER;
    properties.emplace(ELEMENTNAME, single(kind + CURRENT_CAPABILITIES, cim::adap::STRING));
}

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
