#include "cim/prov/smi13/dod/ports/ConnectivityCollectionProvider.h"

#include "env/Trace.h"

namespace cim::prov::smi13::dod::ports {

namespace {

constexpr char PORT_COLLECTION[] = "PortCollection_";

const PortWalkTraits COLLECTION_WALK{"ConnectivityCollectionProvider",
                                     "populateConnectivityDetails",
                                     false,
                                     ListLookup::CHECK,
                                     "PortColl Collection Attribute is NULL",
                                     SystemClassRule::NONE,
                                     nullptr,
                                     false,
                                     false,
                                     false};

const kit::KeyCodec COLLECTION_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

using Collection = ControllerPort;

// clang-format off
const kit::PropertyRow<Collection> COLLECTION_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const Collection& c) -> kit::Value {
                                          return c.systemName + "_" + PORT_COLLECTION + c.address; }},
};
const kit::PropertyRow<Collection> COLLECTION_PROPERTIES[] = {
    {"ComputerSystem_Name",            cim::adap::STRING, [](const Collection& c) -> kit::Value { return c.systemName; }},
    {"InitiatorProtocolEndpoint_Name", cim::adap::STRING, [](const Collection& c) -> kit::Value { return c.address; }},
};
// clang-format on

const kit::ClassRows<Collection> COLLECTION_ROWS{"ConnectivityCollectionProvider", "ConnectivityCollection",
                                                 COLLECTION_KEY, kit::rows(COLLECTION_KEYS),
                                                 kit::rows(COLLECTION_PROPERTIES)};

} // namespace

ConnectivityCollectionProvider::ConnectivityCollectionProvider(ProviderFacade* dispatcher)
    : ControllerPortProvider(dispatcher, COLLECTION_ROWS, COLLECTION_WALK, "ConnectivityDetails Object is NULL") {}

ConnectivityCollectionProvider::~ConnectivityCollectionProvider() = default;

kit::ObjectList ConnectivityCollectionProvider::byKey(const kit::ParsedKey& key) {
    std::string const step = kit::stepName("ConnectivityCollectionProvider", "getMappedObjectList");
    std::string::size_type const underscore = key.head.find('_');
    if (underscore == std::string::npos) {
        env::Trace::traceInfoFormat("%s - Unable to parse ctrl ID from object path.", step.c_str());
        return listOf({});
    }
    std::string const rest = key.head.substr(underscore + 1);
    std::string::size_type const marker = rest.find(PORT_COLLECTION);
    if (marker == std::string::npos) {
        env::Trace::traceInfoFormat("%s - Unable to parse port addr from object path.", step.c_str());
        return listOf({});
    }
    return listOf(portsNamed(traits(), key.head.substr(0, underscore), rest.substr(marker + sizeof PORT_COLLECTION - 1)));
}

} // namespace cim::prov::smi13::dod::ports
