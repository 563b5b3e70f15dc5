#include "cim/prov/smi13/dod/blockservices/StorageConfigurationCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"

#include <typeinfo>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;

namespace {

const char* const KEY_SUFFIX = "_Storage_Configuration_Service_Capabilities";

// The fixed lists, values of the CIM schema's value maps.
struct ListRow {
    const char* property;
    std::initializer_list<const char*> values;
};
const ListRow CAPABILITY_LISTS[] = {
    {"SupportedAsynchronousActions", {"7"}},
    {"SupportedSynchronousActions", {"2", "3", "4", "5", "6"}},
    {"SupportedStorageElementTypes", {"2"}},
    {"SupportedStoragePoolFeatures", {"2", "3", "4", "6"}},
    {"SupportedStorageElementFeatures", {"3", "5", "6", "7", "12"}},
};

fwk::dtype::RepositoryObject* checked(fwk::dtype::RepositoryObject* object, const char* context) {
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(object) != nullptr, context, "Controller Object is NULL");
    return object;
}

} // namespace

StorageConfigurationCapabilitiesProvider::StorageConfigurationCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

StorageConfigurationCapabilitiesProvider::~StorageConfigurationCapabilitiesProvider() = default;

std::string StorageConfigurationCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "StorageConfigurationCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> StorageConfigurationCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("StorageConfigurationCapabilitiesProvider::getMappedObjectList");
    if (path == nullptr)
        return dl::objectsWithInt(nullptr, 0, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller));
    std::string const id = path->getKey(INSTANCEID).getValue();
    std::string::size_type const at = id.find(KEY_SUFFIX);
    if (at == std::string::npos) {
        env::Trace::traceInfoFormat("%s: Parsing of Object Path Failed", fl.name());
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    }
    return dl::objectsWithText(nullptr, id.substr(0, at), vxk::dtype::Controller::KEY_SAS_ADDRESS,
                               typeid(vxk::dtype::Controller));
}

void StorageConfigurationCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                     fwk::dtype::RepositoryObject* object) {
    checked(object, "StorageConfigurationCapabilitiesProvider::populateKeyAttributes");
    properties.emplace(INSTANCEID,
                       CimValue(object->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS) + KEY_SUFFIX,
                                cim::adap::STRING));
}

void StorageConfigurationCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                        fwk::dtype::RepositoryObject* object) {
    checked(object, "StorageConfigurationCapabilitiesProvider::populateNonKeyAttributes");
    properties.emplace(COMPUTERSYSTEMNAME,
                       CimValue(object->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS), cim::adap::STRING));
    properties.emplace(ELEMENTNAME, CimValue("Storage Configuration Capabilities", cim::adap::STRING));
    for (ListRow const& row : CAPABILITY_LISTS) {
        CimValue list;
        for (const char* value : row.values)
            list.addValue(value, cim::adap::UINT16);
        properties.emplace(row.property, list);
    }
}

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
