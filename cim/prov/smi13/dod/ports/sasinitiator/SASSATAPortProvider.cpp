/*
 * Supplies the tables that make the general controller-port provider answer for this port class,
 * and adds lifecycle indications to it. Requests run through the base class, which is given the
 * row tables and the walk description below. For indications, portListenRow() lets a changed
 * controller through when it has a port, and describe() then turns that controller into its first
 * port. Both steps use the same walk description, so they agree on what counts as a port.
 */
#include "cim/prov/smi13/dod/ports/sasinitiator/SASSATAPortProvider.h"

#include "cim/prov/AttributeRows.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/QelaException.h"
#include "vxk/dtype/Controller.h"

namespace cim::prov::smi13::dod::ports::sasinitiator {

namespace {

// The constructor hands this to the base class and both firstPortOf() calls read it too, so an
// edit here changes what is listed as well as what is announced.
const PortWalkTraits SASSATA_PORT_WALK{"SASSATAPortProvider",
                                       "populatePortDetails",
                                       true,
                                       ListLookup::REPOSITORY,
                                       "pathInfoColl CollectionAttribute is NULL",
                                       SystemClassRule::CONTROLLER_OBJECT,
                                       "topLevelSystem  is NULL",
                                       true,
                                       false,
                                       true};

// SASSATA_PORT_ROWS is built from this codec and the row tables. Objects in one source file are
// initialised from top to bottom, so they must stay declared above it.
const kit::KeyCodec SASSATA_PORT_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL, "SystemName"};

using Port = ControllerPort;

// clang-format off
const std::vector<kit::PropertyRow<Port>>& SASSATA_PORT_KEYS = env::lasting(controllerPortKeys("SASSATAPort", "DeviceID"));
// ElementName and Tag are computed from the port, the rest are constants. A port at position 2
// with address B on a system named A shows "Port 2" and the Tag "A_B".
const kit::PropertyRow<Port> SASSATA_PORT_PROPERTIES[] = {
    {"ElementName",       cim::adap::STRING, [](const Port& p) -> kit::Value { return "Port " + std::to_string(p.position); }},
    {"OperationalStatus", cim::adap::UINT16, kit::constantList({"2"})},
    {"UsageRestriction",  cim::adap::UINT16, kit::constant("3")},   // back end only
    {"PortType",          cim::adap::UINT16, kit::constant("95")},  // SAS/SATA
    {"Tag",               cim::adap::STRING, [](const Port& p) -> kit::Value { return p.systemName + "_" + p.address; }},
};
// clang-format on

const kit::ClassRows<Port> SASSATA_PORT_ROWS{"SASSATAPortProvider", "SASSATAPort", SASSATA_PORT_KEY,
                                             kit::rows(SASSATA_PORT_KEYS), kit::rows(SASSATA_PORT_PROPERTIES)};

// A controller is announced when its attribute 15 holds a port; the indication is that port's.
kit::ListenRow portListenRow() {
    kit::ListenRow row = base::controllerListenRow("SASSATAPortProvider", base::ControllerFamily::ANY);
    // The cast is tested first, so a null pointer or an object of another type is declined before
    // firstPortOf() walks it.
    row.concerns = [](fwk::dtype::RepositoryObject* controller) {
        return dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr &&
               !firstPortOf(SASSATA_PORT_WALK, controller).empty();
    };
    return row;
}

} // namespace

// The port base is constructed before LifecycleHooks, so the hooks receive a reference to an
// object whose port base already exists.
SASSATAPortProvider::SASSATAPortProvider(ProviderFacade* dispatcher)
    : ControllerPortProvider(dispatcher, SASSATA_PORT_ROWS, SASSATA_PORT_WALK, "PortDetails Object is NULL"),
      kit::LifecycleHooks(*this, portListenRow()) {}

SASSATAPortProvider::~SASSATAPortProvider() = default;

ControllerPort SASSATAPortProvider::describe(fwk::dtype::RepositoryObject* stored, kit::Request&) {
    std::vector<ControllerPort> first = firstPortOf(SASSATA_PORT_WALK, stored);
    // Must stay ahead of front(), which is undefined on an empty vector.
    QVK_VERIFY(!first.empty(), "SASSATAPortProvider::populateIndicationEvent", "PortDetails Object is NULL");
    return first.front();
}

} // namespace cim::prov::smi13::dod::ports::sasinitiator
