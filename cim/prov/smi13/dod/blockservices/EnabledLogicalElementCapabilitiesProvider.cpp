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


namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;

namespace {

using ElementCaps = LogicalElementCapabilities;

constexpr char ELEMENT_CAPS_STEP[] = "EnabledLogicalElementCapabilitiesProvider::getMappedObjectList";
const char* const SERVICE_CAPABILITIES = "Capabilities for Storage Configuration Service";
const char* const POOL_CAPABILITIES = "Capabilities for Storage Pool";
const char* const VOLUME_CAPABILITIES = "Capabilities for Storage Volume";
const char* const NAME_MASK = "[!#$%&|()*+,-./\":;<?@[]_`0-9A-Za-z]";

// "<SAS>_<description>": the SAS address ends at the first "_"; a key without one names nothing.
const kit::KeyCodec ELEMENT_CAPS_KEY{"InstanceID", kit::KeyForm::FIRST_UNDERSCORE, "", kit::SILENT_REFUSAL};

// The name rules are the pools' and the volumes'; the service's instance has none.
kit::Reader<ElementCaps> elementCapsNameRule(std::string ElementCaps::*member) {
    return [member](const ElementCaps& c) -> kit::Value {
        return c.description == SERVICE_CAPABILITIES ? kit::Value() : kit::Value(c.*member);
    };
}

// clang-format off
const kit::PropertyRow<ElementCaps> ELEMENT_CAPS_KEYS[] = {
    {"InstanceID",               cim::adap::STRING,  [](const ElementCaps& c) -> kit::Value { return ELEMENT_CAPS_KEY.format(c.systemName, c.description); }},
};
const kit::PropertyRow<ElementCaps> ELEMENT_CAPS_PROPERTIES[] = {
    {"ElementName",              cim::adap::STRING,  [](const ElementCaps& c) -> kit::Value { return c.description; }},
    {"ComputerSystem_Name",      cim::adap::STRING,  [](const ElementCaps& c) -> kit::Value { return c.systemName; }},
    {"ElementNameEditSupported", cim::adap::BOOLEAN, elementCapsNameRule(&ElementCaps::nameEditSupported)},
    {"MaxElementNameLen",        cim::adap::UINT16,  elementCapsNameRule(&ElementCaps::maxNameLength)},
    {"ElementNameMask",          cim::adap::STRING,  [](const ElementCaps& c) -> kit::Value {
         return c.description == SERVICE_CAPABILITIES ? kit::Value() : kit::Value(NAME_MASK); }},
};
// clang-format on

const kit::ClassRows<ElementCaps> ELEMENT_CAPS_ROWS{"EnabledLogicalElementCapabilitiesProvider",
                                                    "EnabledLogicalElementCapabilities", ELEMENT_CAPS_KEY,
                                                    kit::rows(ELEMENT_CAPS_KEYS), kit::rows(ELEMENT_CAPS_PROPERTIES)};

// The instance of kind 1 (configuration service), 2 (pools) or 3 (volumes) of Controller record
// `controller`.
ElementCaps elementCapsOf(fwk::dtype::RepositoryObject* controller, long long kind) {
    env::FunctionLogger fl("EnabledLogicalElementCapabilitiesProvider::populateLogicalElementDetails");
    ElementCaps caps;
    caps.systemName = controller->getValueAttributeStr(diskdrivelite::ctrlattr::SAS_ADDRESS);
    if (kind == 2) {
        caps.description = POOL_CAPABILITIES;
        caps.nameEditSupported = cim::adap::BOOLEAN_FALSE;
        caps.maxNameLength = "15";
    } else if (kind == 3) {
        caps.description = VOLUME_CAPABILITIES;
        auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, fl.name(), "dynamic cast on topLevelSystem object is failed");
        caps.nameEditSupported = system->isQVController() ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE;
        caps.maxNameLength = std::to_string(system->getLDNameMaxLen());
    } else {
        caps.description = SERVICE_CAPABILITIES;
    }
    return caps;
}

} // namespace

EnabledLogicalElementCapabilitiesProvider::EnabledLogicalElementCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : DetailProvider(facade, ELEMENT_CAPS_ROWS, "LogicalElementDetails Object is NULL") {}

EnabledLogicalElementCapabilitiesProvider::~EnabledLogicalElementCapabilitiesProvider() = default;

kit::ObjectList EnabledLogicalElementCapabilitiesProvider::capabilitiesOf(const fwk::rep::RepositoryObjectList& controllers) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Until the template takes the list over, a failure frees what was built.
    base::RequestDetailsGuard guard(*this, result.get());
    for (fwk::dtype::RepositoryObject* controller : controllers) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, ELEMENT_CAPS_STEP,
                   "Controller Object is NULL");
        for (long long kind = 1; kind <= 3; ++kind)
            add(*result, elementCapsOf(controller, kind));
    }
    guard.release();
    return result;
}

kit::ObjectList EnabledLogicalElementCapabilitiesProvider::all() {
    return capabilitiesOf(*base::allControllers());
}

kit::ObjectList EnabledLogicalElementCapabilitiesProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return capabilitiesOf(*base::controllersOfSystem(base::allControllers(), system));
}

kit::ObjectList EnabledLogicalElementCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    long long const kind = key.tail == POOL_CAPABILITIES ? 2 : key.tail == VOLUME_CAPABILITIES ? 3 : 1;
    diskdrivelite::ObjectList controllers = base::controllersBySasAddress(key.head);
    if (controllers->empty()) {
        env::Trace::traceInfo("No matching controller object found", ELEMENT_CAPS_STEP, env::INTERNAL);
    } else {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controllers->front()) != nullptr, ELEMENT_CAPS_STEP,
                   "Controller Object is NULL");
        add(*result, elementCapsOf(controllers->front(), kind));
    }
    return result;
}

} // namespace cim::prov::smi13::dod::blockservices
