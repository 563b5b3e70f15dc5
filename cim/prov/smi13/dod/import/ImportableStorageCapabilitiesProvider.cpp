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

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace import {

using cim::adap::CimPropertyMap;
using namespace cim::prov::smi13::dod::base;

namespace {
constexpr char IMPORT_SETTINGS_SUPPORTED[] = "ImportSettingsSupported";
constexpr char CONFIGURATION_METHODS_SUPPORTED[] = "ConfigurationMethodsSupported";
constexpr char IMPORTABLE_STORAGE_CAPABILITIES[] = "Importable Storage Capabilities";
constexpr char IMPORT_SETTING_MANUAL[] = "2";
constexpr char CONFIGURATION_METHOD_IMPORTALL[] = "2";
constexpr char CONFIGURATION_METHOD_CLEARALL[] = "4";
} // namespace

ImportableStorageCapabilitiesProvider::ImportableStorageCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher) {}

ImportableStorageCapabilitiesProvider::~ImportableStorageCapabilitiesProvider() = default;

std::string ImportableStorageCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "ImportableStorageCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> ImportableStorageCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    return path == nullptr ? allControllers() : controllersBySasAddress(keyText(*path, INSTANCE_ID));
}

void ImportableStorageCapabilitiesProvider::populateKeyAttributes(CimPropertyMap& properties,
                                                                  fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("ImportableStorageCapabilitiesProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(INSTANCE_ID, single(attrText(c, cattr::SAS_ADDRESS), cim::adap::STRING));
}

void ImportableStorageCapabilitiesProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                                     fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("ImportableStorageCapabilitiesProvider::populateNonKeyAttributes");
    asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(ELEMENTNAME, single(IMPORTABLE_STORAGE_CAPABILITIES, cim::adap::STRING));
    properties.emplace(IMPORT_SETTINGS_SUPPORTED, array({IMPORT_SETTING_MANUAL}, cim::adap::UINT16));
    properties.emplace(CONFIGURATION_METHODS_SUPPORTED,
                       array({CONFIGURATION_METHOD_IMPORTALL, CONFIGURATION_METHOD_CLEARALL}, cim::adap::UINT16));
}

} // namespace import
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
