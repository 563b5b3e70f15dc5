#include "cim/prov/smi13/dod/disksparing/SpareConfigurationCapabilitiesProvider.h"

#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"

#include <vector>

namespace cim::prov::smi13::dod::disksparing {

namespace kit = cim::prov::kit;

namespace {

// A key without the suffix (or none at all) names nothing.
const kit::KeyCodec SPARE_CAPS_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED, "_Spare Configuration Capabilities",
                                   kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};

kit::Value spareAsynchronousActions(const SpareCapabilities& c) {
    std::vector<std::string> actions =
        c.controllerLine ? std::vector<std::string>{"4", "5", "6", "7"} : std::vector<std::string>{"4"};
    if (!c.copybackDisabled)
        actions.push_back("8");
    return kit::Value::list(actions);
}

// clang-format off
const kit::PropertyRow<SpareCapabilities> SPARE_CAPS_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const SpareCapabilities& c) -> kit::Value { return SPARE_CAPS_KEY.format(c.sas); }},
};
const kit::PropertyRow<SpareCapabilities> SPARE_CAPS_PROPERTIES[] = {
    {"ElementName",                  cim::adap::STRING,  kit::constant("Spare Configuration Capabilities")},
    {"SystemConfiguredSpares",       cim::adap::BOOLEAN, kit::constant("FALSE")},
    {"AutomaticFailOver",            cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"Name",                         cim::adap::STRING,  [](const SpareCapabilities& c) -> kit::Value { return c.sas; }},
    {"SupportedSynchronousActions",  cim::adap::UINT16,  kit::constantList({"2", "3"})},
    {"MaximumSpareStorageExtents",   cim::adap::UINT16,  [](const SpareCapabilities& c) -> kit::Value { return c.controllerLine ? "0" : "2"; }},
    {"SupportedAsynchronousActions", cim::adap::UINT16,  &spareAsynchronousActions},
};
// clang-format on

const kit::ClassRows<SpareCapabilities> SPARE_CAPS_ROWS{"SpareConfigurationCapabilitiesProvider",
                                                        "SpareConfigurationCapabilities", SPARE_CAPS_KEY,
                                                        kit::rows(SPARE_CAPS_KEYS), kit::rows(SPARE_CAPS_PROPERTIES)};

} // namespace

SpareConfigurationCapabilitiesProvider::SpareConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : ControllerRowProvider(facade, SPARE_CAPS_ROWS) {}

SpareConfigurationCapabilitiesProvider::~SpareConfigurationCapabilitiesProvider() = default;

SpareCapabilities SpareConfigurationCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object,
                                                                      kit::Request&) {
    return SpareCapabilities{blockservices::sasOfController(
        object, "SpareConfigurationCapabilitiesProvider::populateKeyAttributes()", "Controller Object is NULL")};
}

SpareCapabilities SpareConfigurationCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object,
                                                                   kit::Request&) {
    SpareCapabilities caps{blockservices::sasOfController(
        object, "SpareConfigurationCapabilitiesProvider::populateNonKeyAttributes()", "Controller Object is NULL")};
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, "SpareConfigurationCapabilitiesProvider::populateNonKeyAttributes",
               "Top Level System NULL");
    caps.controllerLine = system->isQVController();
    caps.copybackDisabled = object->getValueAttributeInt(vxk::dtype::ctrlattr::COPYBACK_DISABLE) != 0;
    return caps;
}

} // namespace cim::prov::smi13::dod::disksparing
