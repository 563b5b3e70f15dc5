/*
 * Serves one capabilities instance per controller from tables. The key codec and the two row
 * arrays are bundled into CONFIG_CAPS_ROWS, which the constructor hands to the kit's RowProvider
 * base. all() and byKey() pick the controller objects, and snapshot() copies the one value the
 * rows need, the SAS address, so each row is either a constant or a function of that copy and
 * reads no repository object.
 */
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;

namespace {

using ConfigCaps = ConfigurationCapabilities;

// The SAS address stands ahead of the fixed suffix: address 5001 gives the InstanceID
// "5001_Storage_Configuration_Service_Capabilities". The same codec formats the key here and
// describes it to the base, so both directions change together.
const kit::KeyCodec CONFIG_CAPS_KEY{"InstanceID", kit::KeyForm::BEFORE_SUFFIX, "_Storage_Configuration_Service_Capabilities",
                             {"Parsing of Object Path Failed", env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH,
                              kit::AbsentKey::FAILS}};

// clang-format off
const kit::PropertyRow<ConfigCaps> CONFIG_CAPS_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ConfigCaps& c) -> kit::Value { return CONFIG_CAPS_KEY.format(c.sas); }},
};
// The fixed lists are values of the CIM schema's value maps.
const kit::PropertyRow<ConfigCaps> CONFIG_CAPS_PROPERTIES[] = {
    {"ComputerSystem_Name",             cim::adap::STRING, [](const ConfigCaps& c) -> kit::Value { return c.sas; }},
    {"ElementName",                     cim::adap::STRING, kit::constant("Storage Configuration Capabilities")},
    {"SupportedAsynchronousActions",    cim::adap::UINT16, kit::constantList({"7"})},
    {"SupportedSynchronousActions",     cim::adap::UINT16, kit::constantList({"2", "3", "4", "5", "6"})},
    {"SupportedStorageElementTypes",    cim::adap::UINT16, kit::constantList({"2"})},
    {"SupportedStoragePoolFeatures",    cim::adap::UINT16, kit::constantList({"2", "3", "4", "6"})},
    {"SupportedStorageElementFeatures", cim::adap::UINT16, kit::constantList({"3", "5", "6", "7", "12"})},
};
// clang-format on

const kit::ClassRows<ConfigCaps> CONFIG_CAPS_ROWS{"StorageConfigurationCapabilitiesProvider", "StorageConfigurationCapabilities",
                                     CONFIG_CAPS_KEY, kit::rows(CONFIG_CAPS_KEYS), kit::rows(CONFIG_CAPS_PROPERTIES)};

} // namespace

StorageConfigurationCapabilitiesProvider::StorageConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, CONFIG_CAPS_ROWS) {}

StorageConfigurationCapabilitiesProvider::~StorageConfigurationCapabilitiesProvider() = default;

kit::ObjectList StorageConfigurationCapabilitiesProvider::all() {
    // The null owner leaves the search unbounded by a controller; library type 0 is the filter.
    return dl::objectsWithInt(nullptr, 0, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller));
}

kit::ObjectList StorageConfigurationCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    // There is no library type filter here, so a controller that all() leaves out can still be
    // reached by its key.
    return base::controllersBySasAddress(key.head);
}

ConfigCaps StorageConfigurationCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    // The cast serves only as a test: it yields null for a null object as well as for one of
    // another type.
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(object) != nullptr,
               "StorageConfigurationCapabilitiesProvider::snapshot", "Controller Object is NULL");
    return ConfigCaps{object->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS)};
}

} // namespace cim::prov::smi13::dod::blockservices
