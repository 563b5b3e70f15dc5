/*
 * Shows each controller as a host bus port by filling a HostSide and letting two row tables turn
 * it into CIM keys and properties. The constructor gives the tables to the shared direct-attach
 * base, which finds the controllers; snapshot() then runs on a Controller object, and the row
 * lambdas read only the HostSide it returns. The listening row given to LifecycleHooks ties the
 * same class to controller changes.
 */
#include "cim/prov/smi13/dod/ports/directattach/DAPortProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/ControllerAttributes.h"

namespace cim::prov::smi13::dod::ports::directattach {

namespace {

// DeviceID holds the same SAS address as SystemName, so the base's search by address works on this
// key without conversion.
const kit::KeyCodec DA_PORT_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<HostSide> DA_PORT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.sas; }},
    {"CreationClassName",       cim::adap::STRING, [](const HostSide&) -> kit::Value { return kit::creationClassName("DAPort"); }},
    {"DeviceID",                cim::adap::STRING, [](const HostSide& h) -> kit::Value { return h.sas; }},
};
const kit::PropertyRow<HostSide> DA_PORT_PROPERTIES[] = {
    {"OperationalStatus",         cim::adap::UINT16, kit::constantList({"2"})},
    {"UsageRestriction",          cim::adap::UINT16, kit::constant("2")},  // front end only
    {"PortType",                  cim::adap::UINT16, [](const HostSide& h) -> kit::Value { return h.portType; }},
    {"SCSIProtocolEndpoint_Name", cim::adap::STRING, [](const HostSide& h) -> kit::Value { return hostEndpointName(h.sas); }},
};
// clang-format on

const kit::ClassRows<HostSide> DA_PORT_ROWS{"DAPortProvider", "DAPort", DA_PORT_KEY, kit::rows(DA_PORT_KEYS),
                                            kit::rows(DA_PORT_PROPERTIES)};

} // namespace

DAPortProvider::DAPortProvider(ProviderFacade* dispatcher)
    : DirectAttachProvider(dispatcher, DA_PORT_ROWS),
      kit::LifecycleHooks(*this, base::controllerListenRow("DAPortProvider", base::ControllerFamily::ANY)) {}

DAPortProvider::~DAPortProvider() = default;

// common() fills the address and system class, and has proved the object to be a Controller before
// the two host interface attributes are read. With PCI-X 0 and PCI Express 1 the type is "82";
// with both nonzero it is "83".
HostSide DAPortProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(object != nullptr, "DAPortProvider::populateKeyAttributes", "Repository Object is NULL");
    HostSide side = common(object, "DAPortProvider::populateKeyAttributes", "InternalController Object is NULL");
    // PCI-X wins when the card reports both; one that reports neither shows an empty type.
    if (object->getValueAttributeInt(vxk::dtype::ctrlattr::HOST_INTERFACE_PCIX) != 0)
        side.portType = "83";
    else if (object->getValueAttributeInt(vxk::dtype::ctrlattr::HOST_INTERFACE_PCIE) != 0)
        side.portType = "82";
    return side;
}

} // namespace cim::prov::smi13::dod::ports::directattach
