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

namespace cim::prov::smi13::dod::base {

namespace {

namespace kit = cim::prov::kit;
using OpCaps = OperationalCapabilities;

// Spelled as clients have always seen it.
const char* const ITCONTROLLER = "Intitiator Target Controller";

const kit::KeyCodec OPERATIONAL_CAPABILITIES_KEY{
    "InstanceID", kit::KeyForm::WHOLE, "",
    {"failed to form InstanceId from path", env::TRACE_ERROR, kit::NO_LIST, kit::WITH_PATH,
     kit::AbsentKey::FAILS}};

// clang-format off
const kit::PropertyRow<OpCaps> OPERATIONAL_CAPABILITIES_KEYS[] = {
    {"InstanceID",                   cim::adap::STRING, [](const OpCaps& c) -> kit::Value { return c.sas; }},
};
const kit::PropertyRow<OpCaps> OPERATIONAL_CAPABILITIES_PROPERTIES[] = {
    {"CurrentlySupportedOperations", cim::adap::UINT16, [](const OpCaps& c) { return kit::Value::list(c.operations); }},
    {"ElementName",                  cim::adap::STRING, [](const OpCaps& c) -> kit::Value { return c.kind + CURRENT_CAPABILITIES; }},
};
// clang-format on

const kit::ClassRows<OpCaps> OPERATIONAL_CAPABILITIES_ROWS{
    "PortControllerOperationalCapabilitiesProvider", "PortControllerOperationalCapabilities",
    OPERATIONAL_CAPABILITIES_KEY, kit::rows(OPERATIONAL_CAPABILITIES_KEYS),
    kit::rows(OPERATIONAL_CAPABILITIES_PROPERTIES)};

} // namespace

PortControllerOperationalCapabilitiesProvider::PortControllerOperationalCapabilitiesProvider(
    cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, OPERATIONAL_CAPABILITIES_ROWS) {}

PortControllerOperationalCapabilitiesProvider::~PortControllerOperationalCapabilitiesProvider() = default;

OpCaps PortControllerOperationalCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PortControllerOperationalCapabilitiesProvider::populateKeyAttributes");
    vxk::dtype::InternalController* root = controllerObjectOf(object, fl.name(), "topLevelSystem Object is NULL");
    return OpCaps{vxk::dtype::InternalController::getControllerSasAddress(root->getControllerId()), {}, "", root->getOID()};
}

OpCaps PortControllerOperationalCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PortControllerOperationalCapabilitiesProvider::populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "controller Object is NULL");
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "icObj Object is NULL");
    OpCaps caps{std::string(), {ZERO}, std::string(), root->getOID()};
    // A missing interface attribute counts as zero.
    auto has = [&](int id) {
        try {
            return attrInt(c, id) != 0;
        } catch (env::QelaException&) {
            return false;
        }
    };
    if (c->isITControllerType())
        caps.kind = ITCONTROLLER;
    else if (has(ctrlattr::SAS_3G))
        caps.kind = SASRAIDCONTROLLER;
    else if (has(ctrlattr::SATA_3G))
        caps.kind = SASSATARAIDCONTROLLER;
    else if (has(ctrlattr::SATA_15G))
        caps.kind = SATARAIDCONTROLLER;
    return caps;
}

void PortControllerOperationalCapabilitiesProvider::readCard(OpCaps& caps) {
    env::FunctionLogger fl("PortControllerOperationalCapabilitiesProvider::populateNonKeyAttributes");
    vxk::dtype::InternalController* root = controllerAgain(caps.controller);
    _QV_CONFIG_ALLOWED_OPS allowed{};
    if (root != nullptr && root->getConfigAllowedOperations(allowed) == 0) {
        if ((allowed.ops & 0x01) != 0)
            caps.operations.push_back(ONE);
        if ((allowed.ops & 0x02) != 0)
            caps.operations.push_back(TWO);
    } else {
        env::Trace::traceErrorFormat("%s getAllowedOperationsonLD() Failed!", fl.name());
    }
}

} // namespace cim::prov::smi13::dod::base
