#include "cim/prov/smi13/dod/ports/InitiatorProtocolEndpointProvider.h"

#include "cim/prov/AttributeRows.h"

namespace cim::prov::smi13::dod::ports {

namespace {

const PortWalkTraits INITIATOR_ENDPOINT_WALK{"InitiatorProtocolEndpointProvider",
                                             "populateEndPointDetails",
                                             false,
                                             ListLookup::CHECK,
                                             "PortColl Collection Attribute is NULL",
                                             SystemClassRule::TOP_LEVEL_SYSTEM,
                                             "Top Level Syatem  is NULL",
                                             false,
                                             true,
                                             true};

const kit::KeyCodec INITIATOR_ENDPOINT_KEY{"Name", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL, "SystemName"};

using Endpoint = ControllerPort;

// clang-format off
const std::vector<kit::PropertyRow<Endpoint>>& INITIATOR_ENDPOINT_KEYS =
    env::lasting(controllerPortKeys("InitiatorProtocolEndpoint", "Name"));
const kit::PropertyRow<Endpoint> INITIATOR_ENDPOINT_PROPERTIES[] = {
    {"ConnectionType",       cim::adap::UINT16, kit::constant("8")},  // SAS
    {"Role",                 cim::adap::UINT16, kit::constant("2")},  // initiator
    {"Tag",                  cim::adap::STRING, [](const Endpoint& e) -> kit::Value { return e.systemName + "_" + e.address; }},
    {"PhyIndex",             cim::adap::UINT8,  [](const Endpoint& e) -> kit::Value { return std::to_string(e.phyIndex); }},
    {"ProtocolIFType",       cim::adap::UINT16, kit::constant("1")},
    {"OtherTypeDescription", cim::adap::STRING, kit::constant("SCSI")},
    {"NameFormat",           cim::adap::STRING, [](const Endpoint& e) -> kit::Value { return "Initiatorprotocol_" + e.address; }},
};
// clang-format on

const kit::ClassRows<Endpoint> INITIATOR_ENDPOINT_ROWS{
    "InitiatorProtocolEndpointProvider", "InitiatorProtocolEndpoint", INITIATOR_ENDPOINT_KEY,
    kit::rows(INITIATOR_ENDPOINT_KEYS), kit::rows(INITIATOR_ENDPOINT_PROPERTIES)};

} // namespace

InitiatorProtocolEndpointProvider::InitiatorProtocolEndpointProvider(ProviderFacade* dispatcher)
    : ControllerPortProvider(dispatcher, INITIATOR_ENDPOINT_ROWS, INITIATOR_ENDPOINT_WALK,
                             "InitiatorEndpointDetails Object is NULL") {}

InitiatorProtocolEndpointProvider::~InitiatorProtocolEndpointProvider() = default;

} // namespace cim::prov::smi13::dod::ports
