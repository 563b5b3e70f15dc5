#include "cim/prov/smi13/dod/blockservices/EnabledLogicalElementCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/RequestDetails.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <typeinfo>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

namespace {

using cim::adap::CimValue;

const char* const SERVICE_CAPABILITIES = "Capabilities for Storage Configuration Service";
const char* const POOL_CAPABILITIES = "Capabilities for Storage Pool";
const char* const VOLUME_CAPABILITIES = "Capabilities for Storage Volume";
const char* const NAME_MASK = "[!#$%&|()*+,-./\":;<?@[]_`0-9A-Za-z]";

using ElementDetails = EnabledLogicalElementCapabilitiesProvider::LogicalElementDetails;

ElementDetails* elementDetailsOf(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* details = dynamic_cast<ElementDetails*>(object);
    QVK_VERIFY(details != nullptr, context, "LogicalElementDetails Object is NULL");
    return details;
}

} // namespace

EnabledLogicalElementCapabilitiesProvider::EnabledLogicalElementCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

EnabledLogicalElementCapabilitiesProvider::~EnabledLogicalElementCapabilitiesProvider() = default;

std::string EnabledLogicalElementCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "EnabledLogicalElementCapabilities";
}

int EnabledLogicalElementCapabilitiesProvider::populateLogicalElementDetails(fwk::dtype::RepositoryObject* controller,
                                                                             fwk::rep::RepositoryObjectList& list,
                                                                             long long kind) {
    env::FunctionLogger fl("EnabledLogicalElementCapabilitiesProvider::populateLogicalElementDetails");
    auto details = std::make_unique<ElementDetails>();
    details->systemName = controller->getValueAttributeStr(diskdrivelite::ctrlattr::SAS_ADDRESS);
    if (kind == 2) {
        details->description = POOL_CAPABILITIES;
        details->nameEditSupported = cim::adap::BOOLEAN_FALSE;
        details->maxNameLength = "15";
    } else if (kind == 3) {
        details->description = VOLUME_CAPABILITIES;
        auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, fl.name(), "dynamic cast on topLevelSystem object is failed");
        details->nameEditSupported = system->isQVController() ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE;
        details->maxNameLength = std::to_string(system->getLDNameMaxLen());
    } else {
        details->description = SERVICE_CAPABILITIES;
    }
    details->computerSystemName = details->systemName;
    list.push_back(details.release());
    return 1;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> EnabledLogicalElementCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("EnabledLogicalElementCapabilitiesProvider::getMappedObjectList");
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Until the template takes the list over, a failure frees what was built.
    base::RequestDetailsGuard guard(*this, result.get());
    if (path == nullptr) {
        diskdrivelite::ObjectList controllers = diskdrivelite::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
        for (fwk::dtype::RepositoryObject* controller : *controllers) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, fl.name(),
                       "Controller Object is NULL");
            for (long long kind = 1; kind <= 3; ++kind)
                populateLogicalElementDetails(controller, *result, kind);
        }
        guard.release();
        return result;
    }
    std::string const instanceId = path->getKey(INSTANCEID).getValue();
    std::string::size_type const underscore = instanceId.find('_');
    if (underscore == std::string::npos) {
        guard.release();
        return result;
    }
    std::string const sas = instanceId.substr(0, underscore);
    std::string const rest = instanceId.substr(underscore + 1);
    long long const kind = rest == POOL_CAPABILITIES ? 2 : rest == VOLUME_CAPABILITIES ? 3 : 1;
    diskdrivelite::ObjectList controllers = diskdrivelite::objectsWithText(
        nullptr, sas, diskdrivelite::ctrlattr::SAS_ADDRESS, typeid(vxk::dtype::Controller));
    if (controllers->empty()) {
        env::Trace::traceInfo("No matching controller object found", fl.name(), env::INTERNAL);
    } else {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controllers->front()) != nullptr, fl.name(),
                   "Controller Object is NULL");
        populateLogicalElementDetails(controllers->front(), *result, kind);
    }
    guard.release();
    return result;
}

void EnabledLogicalElementCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                      fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("EnabledLogicalElementCapabilitiesProvider::populateKeyAttributes");
    ElementDetails* details = elementDetailsOf(object, fl.name());
    properties.emplace(INSTANCEID, CimValue(details->systemName + UNDERSCORE + details->description, cim::adap::STRING));
}

void EnabledLogicalElementCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                         fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("EnabledLogicalElementCapabilitiesProvider::populateNonKeyAttributes");
    ElementDetails* details = elementDetailsOf(object, fl.name());
    properties.emplace(ELEMENTNAME, CimValue(details->description, cim::adap::STRING));
    properties.emplace(COMPUTERSYSTEMNAME, CimValue(details->computerSystemName, cim::adap::STRING));
    if (details->description == SERVICE_CAPABILITIES)
        return;
    properties.emplace(ELEMENTNAMEEDITSUPPORTED, CimValue(details->nameEditSupported, cim::adap::BOOLEAN));
    properties.emplace(MAXELEMENTNAMELEN, CimValue(details->maxNameLength, cim::adap::UINT16));
    properties.emplace(ELEMENTNAMEMASK, CimValue(NAME_MASK, cim::adap::STRING));
}

void EnabledLogicalElementCapabilitiesProvider::do_cleanup(fwk::rep::RepositoryObjectList* list) {
    base::freeRequestDetails(list);
}

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
