#include "cim/prov/smi13/dod/battery/BatteryCapabilitiesProvider.h"

namespace cim::prov::smi13::dod::battery {

namespace {

using namespace cim::prov::kit::types;

// The controller-line family's library type (Controller attribute 173).
constexpr long long CONTROLLER_LINE_LIBTYPE = 0;

const kit::KeyCodec CAPABILITIES_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED, "_Capabilities for Battery",
                                     {"Parsing of Object Path failed", env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH,
                                      
                                      kit::AbsentKey::FAILS, kit::TEXT_ALONE}};

// clang-format off
const kit::PropertyRow<base::ControllerSas> CAPABILITIES_KEYS[] = {
    {"InstanceID",               STRING,  [](const base::ControllerSas& c) -> kit::Value { return CAPABILITIES_KEY.format(c.sas); }},
};
const kit::PropertyRow<base::ControllerSas> CAPABILITIES_PROPERTIES[] = {
    {"ElementName",              STRING,  kit::constant("Capabilities for Battery")},
    {"ComputerSystem_Name",      STRING,  [](const base::ControllerSas& c) -> kit::Value { return c.sas; }},
    {"Description",              STRING,  kit::constant("Capabilities for Battery")},
    {"Caption",                  STRING,  kit::constant("Capabilities for Battery")},
    {"ElementNameEditSupported", BOOLEAN, kit::constant("false")},
    {"MaxElementNameLen",        UINT16,  kit::constant("64")},
};
// clang-format on

const kit::ClassRows<base::ControllerSas> CAPABILITIES_ROWS{"BatteryCapabilitiesProvider", "BatteryCapabilities",
                                                            CAPABILITIES_KEY, kit::rows(CAPABILITIES_KEYS),
                                                            kit::rows(CAPABILITIES_PROPERTIES)};

} // namespace

BatteryCapabilitiesProvider::BatteryCapabilitiesProvider(ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, CAPABILITIES_ROWS, base::ctrlattr::LIBTYPE, CONTROLLER_LINE_LIBTYPE) {}

BatteryCapabilitiesProvider::~BatteryCapabilitiesProvider() = default;

base::ControllerSas BatteryCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    base::asController(object, "BatteryCapabilitiesProvider::populateKeyAttributes", "Controller Object is NULL");
    return base::ControllerSas{base::attrText(object, base::ctrlattr::SAS_ADDRESS)};
}

} // namespace cim::prov::smi13::dod::battery
