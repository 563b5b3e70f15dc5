/*
 * Publishes the host endpoint of each controller; apart from the values taken from its address and
 * system class, every property is constant. The base finds the controllers, snapshot() fills a
 * HostSide through common(), and the row tables build the instance from it. Unlike the sibling
 * protocol controller and port, this class takes no LifecycleHooks, so it files no listening row
 * for controller changes.
 */
#include "cim/prov/smi13/dod/ports/directattach/SCSIProtocolEndpointProvider.h"

namespace cim::prov::smi13::dod::ports::directattach {

namespace {

// The key is SystemName rather than Name: the address can be searched for as it stands, while Name
// carries the "_Host Endpoint" ending.
const kit::KeyCodec HOST_ENDPOINT_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<HostSide> HOST_ENDPOINT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.sas; }},
    {"CreationClassName",       cim::adap::STRING, [](const HostSide&) -> kit::Value {
                                                       return kit::creationClassName("SCSIProtocolEndpoint"); }},
    {"Name",                    cim::adap::STRING, [](const HostSide& h) -> kit::Value { return hostEndpointName(h.sas); }},
};
const kit::PropertyRow<HostSide> HOST_ENDPOINT_PROPERTIES[] = {
    {"ConnectionType",       cim::adap::UINT16, kit::constant("3")},
    {"Role",                 cim::adap::UINT16, kit::constant("3")},  // target
    {"NameFormat",           cim::adap::STRING, kit::constant("HostEndpoint")},
    {"ProtocolIFType",       cim::adap::UINT16, kit::constant("1")},
    {"OtherTypeDescription", cim::adap::STRING, kit::constant("SCSI")},
};
// clang-format on

const kit::ClassRows<HostSide> HOST_ENDPOINT_ROWS{"SCSIProtocolEndpointProvider", "SCSIProtocolEndpoint",
                                                  HOST_ENDPOINT_KEY, kit::rows(HOST_ENDPOINT_KEYS),
                                                  kit::rows(HOST_ENDPOINT_PROPERTIES)};

} // namespace

SCSIProtocolEndpointProvider::SCSIProtocolEndpointProvider(ProviderFacade* dispatcher)
    : DirectAttachProvider(dispatcher, HOST_ENDPOINT_ROWS) {}

SCSIProtocolEndpointProvider::~SCSIProtocolEndpointProvider() = default;

// No row of this class reads maxUnits or portType, so the shared part is the whole snapshot; a new
// row that needs either must have it filled here, or it shows empty text.
HostSide SCSIProtocolEndpointProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return common(object, "SCSIProtocolEndpointProvider::populateKeyAttributes", "Top Level Syatem  is NULL");
}

} // namespace cim::prov::smi13::dod::ports::directattach
