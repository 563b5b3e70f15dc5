/*
 * Presents each controller as a SCSI protocol controller whose capacity depends on the
 * controller's kind. The base finds the Controller objects, snapshot() copies address, system
 * class and unit limit into a HostSide, and the row tables turn that into keys and properties. The
 * instances share one constant DeviceID, so SystemName is what tells them apart. The listening row
 * in the constructor ties the class to controller changes.
 */
#include "cim/prov/smi13/dod/ports/directattach/SCSIProtocolControllerProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::ports::directattach {

namespace {

constexpr char HOST_SCSI_CONTROLLER[] = "Host SCSI Controller";
constexpr char ISCSI_CONTROLLER[] = "ISCSI Controller";

// Requests are resolved by SystemName because DeviceID is the same text for every controller and
// could not pick one.
const kit::KeyCodec PROTOCOL_CONTROLLER_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<HostSide> PROTOCOL_CONTROLLER_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.sas; }},
    {"CreationClassName",       cim::adap::STRING, [](const HostSide&) -> kit::Value {
                                                       return kit::creationClassName("SCSIProtocolController"); }},
    {"DeviceID",                cim::adap::STRING, kit::constant(HOST_SCSI_CONTROLLER)},
};
const kit::PropertyRow<HostSide> PROTOCOL_CONTROLLER_PROPERTIES[] = {
    {"SCSIProtocolEndpoint_Name", cim::adap::STRING, [](const HostSide& h) -> kit::Value { return hostEndpointName(h.sas); }},
    {"Name",                      cim::adap::STRING, [](const HostSide& h) -> kit::Value {
                                                         // The std::string is needed because two character
                                                         // arrays cannot be joined with +. For address 500A
                                                         // the Name is "ISCSI Controller_500A".
                                                         return std::string(ISCSI_CONTROLLER) + "_" + h.sas; }},
    {"ElementName",               cim::adap::STRING, kit::constant(ISCSI_CONTROLLER)},
    {"NameFormat",                cim::adap::UINT16, kit::constant("0")},  // unknown
    {"OtherNameFormat",           cim::adap::STRING, kit::constant(HOST_SCSI_CONTROLLER)},
    {"MaxUnitsControlled",        cim::adap::UINT32, [](const HostSide& h) -> kit::Value { return h.maxUnits; }},
};
// clang-format on

const kit::ClassRows<HostSide> PROTOCOL_CONTROLLER_ROWS{"SCSIProtocolControllerProvider", "SCSIProtocolController",
                                                        PROTOCOL_CONTROLLER_KEY, kit::rows(PROTOCOL_CONTROLLER_KEYS),
                                                        kit::rows(PROTOCOL_CONTROLLER_PROPERTIES)};

} // namespace

SCSIProtocolControllerProvider::SCSIProtocolControllerProvider(ProviderFacade* dispatcher)
    : DirectAttachProvider(dispatcher, PROTOCOL_CONTROLLER_ROWS),
      kit::LifecycleHooks(*this, base::controllerListenRow("SCSIProtocolControllerProvider", base::ControllerFamily::ANY)) {}

SCSIProtocolControllerProvider::~SCSIProtocolControllerProvider() = default;

HostSide SCSIProtocolControllerProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::InternalController* system = nullptr;
    HostSide side = common(object, "SCSIProtocolControllerProvider::populateKeyAttributes", "Top Level Syatem  is NULL",
                           &system);
    // object needs no check of its own here, since common() has already refused null and
    // non-Controller objects, and the same call has set system. An initiator-target system shows
    // the MAX_PDS value, any other the MAX_LDS value: with limits of 128 and 64, the first kind
    // shows 128 and the second 64.
    side.maxUnits = object->getValueAttributeStr(system->isITCtrlTLS() ? vxk::dtype::ctrlattr::MAX_PDS
                                                                       : vxk::dtype::ctrlattr::MAX_LDS);
    return side;
}

} // namespace cim::prov::smi13::dod::ports::directattach
