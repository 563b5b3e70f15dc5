/*
 * Publishes controller ports as ATA initiator endpoints purely by configuration: a walk row, a key
 * codec and two property tables go to the shared controller port provider. Nothing is overridden
 * here, so the walk, the key lookup and the snapshots come from that base. The keys are built by a
 * shared helper, while the other properties are constants, the same for every endpoint.
 */
#include "cim/prov/smi13/dod/ports/sasinitiator/ATAProtocolEndpointProvider.h"

#include "cim/prov/AttributeRows.h"

namespace cim::prov::smi13::dod::ports::sasinitiator {

namespace {

const PortWalkTraits ATA_ENDPOINT_WALK{"ATAProtocolEndpointProvider",
                                       "populateEndPointDetails",
                                       false,
                                       ListLookup::CHECK,
                                       "pathInfoColl Collection Attribute is NULL",
                                       SystemClassRule::CONTROLLER_OBJECT,
                                       "Top Level Syatem  is NULL",
                                       false,
                                       false,
                                       false};

const kit::KeyCodec ATA_ENDPOINT_KEY{"Name", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL, "SystemName"};

using AtaEndpoint = ControllerPort;

// clang-format off
const std::vector<kit::PropertyRow<AtaEndpoint>>& ATA_ENDPOINT_KEYS = env::lasting(controllerPortKeys("ATAProtocolEndpoint", "Name"));
// Namespace-scope objects that need run-time initialisation are set up in written order, so both
// tables must stay above ATA_ENDPOINT_ROWS, which is built from them; the key list above comes
// from a function call and would otherwise not exist yet.
const kit::PropertyRow<AtaEndpoint> ATA_ENDPOINT_PROPERTIES[] = {
    {"ConnectionType",       cim::adap::UINT16, kit::constant("3")},  // SATA
    {"Role",                 cim::adap::UINT16, kit::constant("2")},  // initiator
    {"ProtocolIFType",       cim::adap::UINT16, kit::constant("1")},
    {"OtherTypeDescription", cim::adap::STRING, kit::constant("ATA")},
    {"NameFormat",           cim::adap::STRING, kit::constant("AtaProtocol")},
};
// clang-format on

const kit::ClassRows<AtaEndpoint> ATA_ENDPOINT_ROWS{"ATAProtocolEndpointProvider", "ATAProtocolEndpoint",
                                                    ATA_ENDPOINT_KEY, kit::rows(ATA_ENDPOINT_KEYS),
                                                    kit::rows(ATA_ENDPOINT_PROPERTIES)};

} // namespace

ATAProtocolEndpointProvider::ATAProtocolEndpointProvider(ProviderFacade* dispatcher)
    : ControllerPortProvider(dispatcher, ATA_ENDPOINT_ROWS, ATA_ENDPOINT_WALK, "AtaEndPointDetails Object is NULL") {}

ATAProtocolEndpointProvider::~ATAProtocolEndpointProvider() = default;

} // namespace cim::prov::smi13::dod::ports::sasinitiator
