/*
 * Maps Connector objects to CIM instances whose Tag is "<SAS>_<index>". Listing takes the
 * connectors straight from the repository, while a request by Tag goes from address to controller,
 * from there to its top-level system, and then to the connector with that index. snapshot() copies
 * what the rows need into a ConnectorView. The Tag row and the parsing in byKey() must keep the
 * same form, or a listed Tag could no longer be requested.
 */
#include "cim/prov/smi13/dod/ports/sasinitiator/SASConnectorProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::ports::sasinitiator {

namespace kit = cim::prov::kit;

namespace {

const kit::KeyCodec CONNECTOR_KEY{"Tag", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// Returns string literals, so the pointer stays valid without an owner. Values other than 2 and 3
// take the default: 0 gives "Unknown".
const char* locationText(long long location) {
    switch (location) {
    case 2:
        return "Internal";
    case 3:
        return "External";
    default:
        return "Unknown";
    }
}

// clang-format off
const kit::PropertyRow<ConnectorView> CONNECTOR_KEYS[] = {
    {"Tag",               cim::adap::STRING, [](const ConnectorView& c) -> kit::Value { return c.sas + "_" + c.index; }},
    {"CreationClassName", cim::adap::STRING, [](const ConnectorView&) -> kit::Value { return kit::creationClassName("SASConnector"); }},
};
const kit::PropertyRow<ConnectorView> CONNECTOR_PROPERTIES[] = {
    {"ElementName",          cim::adap::STRING, [](const ConnectorView& c) -> kit::Value { return c.name; }},
    {"OtherIdentifyingInfo", cim::adap::STRING, [](const ConnectorView& c) -> kit::Value { return locationText(c.location); }},
    {"SystemName",           cim::adap::STRING, [](const ConnectorView& c) -> kit::Value { return c.sas; }},
    {"ConnectorIndex",       cim::adap::UINT8,  [](const ConnectorView& c) -> kit::Value { return c.index; }},
};
// clang-format on

const kit::ClassRows<ConnectorView> CONNECTOR_ROWS{"SASConnectorProvider", "SASConnector", CONNECTOR_KEY,
                                                   kit::rows(CONNECTOR_KEYS), kit::rows(CONNECTOR_PROPERTIES)};

} // namespace

SASConnectorProvider::SASConnectorProvider(ProviderFacade* dispatcher) : RowProvider(dispatcher, CONNECTOR_ROWS) {}

SASConnectorProvider::~SASConnectorProvider() = default;

kit::ObjectList SASConnectorProvider::all() {
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Connector)));
}

// Splits the Tag at its first underscore: "500A_3" gives address "500A" and index 3. Without an
// underscore the whole head serves as both.
kit::ObjectList SASConnectorProvider::byKey(const kit::ParsedKey& key) {
    std::string const step = kit::stepName("SASConnectorProvider", "getMappedObjectList");
    std::string::size_type const underscore = key.head.find('_');
    std::string const sas = key.head.substr(0, underscore);
    int const index = env::System::stringToInt(underscore == std::string::npos ? key.head : key.head.substr(underscore + 1));
    base::ObjectList const controllers = base::controllersBySasAddress(sas);
    // Calling front() on an empty list is undefined, so an unknown address must leave here, with
    // null as the result.
    if (controllers->empty()) {
        env::Trace::traceErrorFormat("%s: No controller Object found", step.c_str());
        return nullptr;
    }
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controllers->front()) != nullptr, step.c_str(),
               "controller is NULL");
    // The search runs under the controller's top-level system, which matches snapshot(), where the
    // address is read from the connector's own top-level system.
    return diskdrivelite::objectsWithInt(controllers->front()->getTopLevelSystem(), index,
                                         vxk::dtype::Connector::KEY_INDEX, typeid(vxk::dtype::Connector));
}

ConnectorView SASConnectorProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "SASConnectorProvider::snapshot";
    // The cast only tests the type, and its result is not kept. It also refuses null before object
    // is used on the next line.
    QVK_VERIFY(dynamic_cast<vxk::dtype::Connector*>(object) != nullptr, step, "connector dynamic cast fail");
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, step, "internalController dynamic cast fail");
    ConnectorView view;
    view.sas = cim::prov::smi13::dod::diskdrivelite::sasAddressOf(system);
    // Read as text because the Tag joins it to the address; byKey() turns it back into a number
    // for its search.
    view.index = object->getValueAttributeStr(vxk::dtype::Connector::KEY_INDEX);
    view.name = object->getValueAttributeStr(vxk::dtype::Connector::KEY_NAME);
    view.location = object->getValueAttributeInt(vxk::dtype::Connector::KEY_LOCATION);
    return view;
}

} // namespace cim::prov::smi13::dod::ports::sasinitiator
