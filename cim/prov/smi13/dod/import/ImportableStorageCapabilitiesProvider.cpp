/*
 * Publishes one instance per controller that states, in fixed values, what the importable storage
 * service can do. The code is almost wholly tables: a key codec, a key row and property rows are
 * bundled into one set of class rows, which the constructor hands to ControllerSasProvider. The
 * rows read a ControllerSas, and only the key depends on the controller.
 */
#include "cim/prov/smi13/dod/import/ImportableStorageCapabilitiesProvider.h"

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

namespace cim::prov::smi13::dod::import {

using cim::adap::CimPropertyMap;
using namespace cim::prov::smi13::dod::base;

namespace {
constexpr char IMPORT_SETTINGS_SUPPORTED[] = "ImportSettingsSupported";
constexpr char CONFIGURATION_METHODS_SUPPORTED[] = "ConfigurationMethodsSupported";
constexpr char IMPORTABLE_STORAGE_CAPABILITIES[] = "Importable Storage Capabilities";
// A number has meaning only within its own property: "2" is manual import under
// ImportSettingsSupported and import all under ConfigurationMethodsSupported.
constexpr char IMPORT_SETTING_MANUAL[] = "2";
constexpr char CONFIGURATION_METHOD_IMPORTALL[] = "2";
constexpr char CONFIGURATION_METHOD_CLEARALL[] = "4";
} // namespace

namespace {

namespace kit = cim::prov::kit;

// The codec reads InstanceID as text, and the key row below writes the controller's SAS address
// there.
const kit::KeyCodec IMPORT_CAPABILITIES_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSas> IMPORT_CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ControllerSas& c) -> kit::Value { return c.sas; }},
};
// No row here reads its ControllerSas, so all controllers show the same values; a capability that
// differs by controller needs a lambda row like the one for the key.
const kit::PropertyRow<ControllerSas> IMPORT_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",                   cim::adap::STRING, kit::constant(IMPORTABLE_STORAGE_CAPABILITIES)},
    {IMPORT_SETTINGS_SUPPORTED,       cim::adap::UINT16, kit::constantList({IMPORT_SETTING_MANUAL})},
    {CONFIGURATION_METHODS_SUPPORTED, cim::adap::UINT16,
                                      kit::constantList({CONFIGURATION_METHOD_IMPORTALL, CONFIGURATION_METHOD_CLEARALL})},
};
// clang-format on

const kit::ClassRows<ControllerSas> IMPORT_CAPABILITIES_ROWS{
    "ImportableStorageCapabilitiesProvider", "ImportableStorageCapabilities", IMPORT_CAPABILITIES_KEY,
    kit::rows(IMPORT_CAPABILITIES_KEYS), kit::rows(IMPORT_CAPABILITIES_PROPERTIES)};

} // namespace

ImportableStorageCapabilitiesProvider::ImportableStorageCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerSasProvider(dispatcher, IMPORT_CAPABILITIES_ROWS,
                            {"ImportableStorageCapabilitiesProvider::snapshot", "Controller Object is NULL"}) {}

ImportableStorageCapabilitiesProvider::~ImportableStorageCapabilitiesProvider() = default;

} // namespace cim::prov::smi13::dod::import
