/*
 * Describes the class as one constant row table and hands it to the ControllerSasProvider base
 * together with the function that picks the controllers. The only value read from a controller is
 * its SAS address, which becomes the InstanceID; the other properties are fixed texts and lists.
 * Instances of two controllers therefore differ in their key alone, and a change to a list shows
 * on every instance at once.
 */
#include "cim/prov/smi13/dod/blockservices/IntegratedConfigurationCapabilitiesProvider.h"

#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "env/QelaException.h"

namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;

namespace {

using IrConfigCaps = base::ControllerSas;

// clang-format off
const kit::PropertyRow<IrConfigCaps> IR_CONFIG_CAPS_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const IrConfigCaps& c) -> kit::Value { return c.sas; }},
};
// In extents and one input pool; volumes; volume creation from one pool or from elements; pool
// creation and deletion, element creation and return, element from elements.
const kit::PropertyRow<IrConfigCaps> IR_CONFIG_CAPS_PROPERTIES[] = {
    {"ElementName",                     cim::adap::STRING, kit::constant("Storage Configuration Capabilities")},
    {"SupportedStoragePoolFeatures",    cim::adap::UINT16, kit::constantList({"2", "3"})},
    {"SupportedStorageElementTypes",    cim::adap::UINT16, kit::constantList({"2"})},
    {"SupportedStorageElementFeatures", cim::adap::UINT16, kit::constantList({"3", "6", "10"})},
    {"SupportedSynchronousActions",     cim::adap::UINT16, kit::constantList({"2", "3", "5", "6", "12"})},
};
// clang-format on

const kit::ClassRows<IrConfigCaps> IR_CONFIG_CAPS_ROWS{
    "IntegratedConfigurationCapabilitiesProvider", "IntegratedConfigurationCapabilities", INTEGRATED_SAS_KEY,
    kit::rows(IR_CONFIG_CAPS_KEYS), kit::rows(IR_CONFIG_CAPS_PROPERTIES)};

} // namespace

// No row tests what kind of controller it is given, so the choice rests wholly on
// integratedRaidControllers; a wider selection would show these RAID lists for controllers without
// them.
IntegratedConfigurationCapabilitiesProvider::IntegratedConfigurationCapabilitiesProvider(
    cim::prov::ProviderFacade* facade)
    : ControllerSasProvider(facade, IR_CONFIG_CAPS_ROWS,
                            {"IntegratedConfigurationCapabilitiesProvider::snapshot", "Controller Object is NULL"},
                            &integratedRaidControllers) {}

IntegratedConfigurationCapabilitiesProvider::~IntegratedConfigurationCapabilitiesProvider() = default;

} // namespace cim::prov::smi13::dod::blockservices
