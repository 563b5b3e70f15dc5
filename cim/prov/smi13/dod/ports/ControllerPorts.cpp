#include "cim/prov/smi13/dod/ports/ControllerPorts.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::ports {

namespace ctrlattr = vxk::dtype::ctrlattr;

namespace {

constexpr int FIRST_LIST = 1;
constexpr int SECOND_LIST = 2;
constexpr char NO_PHY[] = "0x0";

// The number of the phy whose address in the phy table of the controller `controllerId` is
// `address`; 0 when the table lacks the address (an integrated controller's table is empty) or no
// Controller object has that id, so an unknown phy reads as phy 0.
int phyIndexOf(const PortWalkTraits& traits, unsigned controllerId, const std::string& address) {
    env::FunctionLogger fl(kit::stepName(traits.providerName, "find_phy_index"));
    base::ObjectList const controllers = base::controllersWhere(ctrlattr::CONTROLLER_ID, controllerId);
    if (controllers->empty())
        return 0;
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "pointer ctrl Object is NULL");
    auto* phys = dynamic_cast<fwk::dtype::TupleAttribute*>(controller->getAttribute(ctrlattr::PHY_CONNECTIONS));
    QVK_VERIFY(phys != nullptr, fl.name(), "phyConns Object is NULL");
    for (auto const& phy : phys->getAttributeMap()) {
        auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(phy.second);
        QVK_VERIFY(value != nullptr, fl.name(), "sas address Object is NULL");
        if (value->getStrValue(true) == address)
            return phy.first;
    }
    return 0;
}

// The address list `list` of the controller, checked as the class checks it.
fwk::dtype::CollectionAttribute* addressList(const PortWalkTraits& traits, vxk::dtype::Controller* controller,
                                             int list, const char* context) {
    int const id = list == FIRST_LIST ? ctrlattr::DEVICE_PORT_ADDR : ctrlattr::DEVICE_PORT_ADDR2;
    fwk::dtype::CollectionAttribute* addresses =
        traits.listLookup == ListLookup::REPOSITORY
            ? controller->getCollectionAttribute(id)
            : dynamic_cast<fwk::dtype::CollectionAttribute*>(controller->getAttribute(id));
    QVK_VERIFY(addresses != nullptr, context, traits.listMessage);
    return addresses;
}

// Appends the ports of list `list` of `controller` to `out`: all of them when `wanted` is empty,
// else the first whose address is `wanted` and no more. True when `out` holds a port afterwards.
bool walkList(const PortWalkTraits& traits, fwk::dtype::RepositoryObject* object, int list, const std::string& wanted,
              std::vector<ControllerPort>& out) {
    env::FunctionLogger fl(kit::stepName(traits.providerName, traits.walkStep));
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    QVK_VERIFY(controller != nullptr, fl.name(), "Controller Object is NULL");
    fwk::dtype::CollectionAttribute* addresses = addressList(traits, controller, list, fl.name());
    ControllerPort common;
    common.systemName = controller->getValueAttributeStr(ctrlattr::SAS_ADDRESS);
    vxk::dtype::InternalController* system = nullptr;
    if (traits.systemClass != SystemClassRule::NONE || traits.readsPhyTable) {
        system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, fl.name(), traits.systemMessage);
    }
    if (traits.systemClass != SystemClassRule::NONE) {
        bool const initiatorTarget = traits.systemClass == SystemClassRule::CONTROLLER_OBJECT
                                         ? controller->isITControllerType()
                                         : system->isITCtrlTLS();
        common.systemClass = controllerClassName(system->isQVController(), initiatorTarget);
    }
    int position = 0;
    fwk::dtype::CollectionIterator it(*addresses);
    for (; it.hasNext(); ++position) {
        if (!traits.tracesEachAddress)
            env::Trace::traceInfoFormat("%s: setting sas address", fl.name());
        fwk::dtype::ValueAttribute* element = it.nextValue();
        if (element == nullptr)
            continue;  // no address at all: no port
        std::string const text = element->getStrValue(true);
        if (traits.tracesEachAddress)
            env::Trace::traceInfoFormat("%s: sas address: %s", fl.name(), text.c_str());
        if (text == NO_PHY || (traits.bareZeroIsNoPort && text == "0"))
            continue;
        if (!wanted.empty() && text != wanted)
            continue;
        ControllerPort port = common;
        port.address = text;
        port.position = position;
        if (traits.readsPhyTable)
            port.phyIndex = phyIndexOf(traits, system->getControllerId(), text);
        out.push_back(std::move(port));
        if (!wanted.empty())
            return true;
    }
    return !out.empty();
}

bool morePhys(fwk::dtype::RepositoryObject* controller) {
    return controller->getValueAttributeInt(ctrlattr::MORE_THAN_8_PHYS) == 1;
}

} // namespace

std::vector<ControllerPort> portsOf(const PortWalkTraits& traits, fwk::dtype::RepositoryObject* controller) {
    std::vector<ControllerPort> ports;
    walkList(traits, controller, FIRST_LIST, std::string(), ports);
    if (morePhys(controller))
        walkList(traits, controller, SECOND_LIST, std::string(), ports);
    return ports;
}

std::vector<ControllerPort> portsNamed(const PortWalkTraits& traits, const std::string& sas,
                                       const std::string& address) {
    // The step the provider's getMappedObjectList has opened already.
    std::string const step = kit::stepName(traits.providerName, "getMappedObjectList");
    std::vector<ControllerPort> ports;
    base::ObjectList const controllers = base::controllersBySasAddress(sas);
    if (controllers->empty()) {
        if (traits.namedMissTraced)
            env::Trace::traceInfoFormat("%s: No controller Object found", step.c_str());
        else
            env::Trace::traceInfo("No controller Object found", "", env::INTERNAL);
        return ports;
    }
    fwk::dtype::RepositoryObject* controller = controllers->front();
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, step.c_str(), "Controller Object is NULL");
    if (!walkList(traits, controller, FIRST_LIST, address, ports) && morePhys(controller))
        walkList(traits, controller, SECOND_LIST, address, ports);
    return ports;
}

std::vector<ControllerPort> firstPortOf(const PortWalkTraits& traits, fwk::dtype::RepositoryObject* controller) {
    std::vector<ControllerPort> ports;
    walkList(traits, controller, FIRST_LIST, std::string(), ports);
    if (ports.size() > 1)
        ports.resize(1);
    return ports;
}

std::vector<kit::PropertyRow<ControllerPort>> controllerPortKeys(const char* classWord, const char* addressKey) {
    return {
        {"SystemCreationClassName", cim::adap::STRING, [](const ControllerPort& p) -> kit::Value { return p.systemClass; }},
        {"SystemName", cim::adap::STRING, [](const ControllerPort& p) -> kit::Value { return p.systemName; }},
        {"CreationClassName", cim::adap::STRING,
         [classWord](const ControllerPort&) -> kit::Value { return kit::creationClassName(classWord); }},
        {addressKey, cim::adap::STRING, [](const ControllerPort& p) -> kit::Value { return p.address; }},
    };
}

ControllerPortProvider::ControllerPortProvider(ProviderFacade* dispatcher, kit::ClassRows<ControllerPort> rows,
                                               const PortWalkTraits& traits, const char* notDetail)
    : kit::DetailProvider<ControllerPort>(dispatcher, rows, notDetail), m_Traits(traits) {}

ControllerPortProvider::~ControllerPortProvider() = default;

kit::ObjectList ControllerPortProvider::all() { return portsOfEach(*base::allControllers()); }

kit::ObjectList ControllerPortProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return portsOfEach(*base::controllersOfSystem(base::allControllers(), system));
}

kit::ObjectList ControllerPortProvider::portsOfEach(const fwk::rep::RepositoryObjectList& controllers) const {
    std::string const step = kit::stepName(m_Traits.providerName, "getMappedObjectList");
    return detailsOf(controllers, [&](fwk::dtype::RepositoryObject* controller, std::vector<ControllerPort>& ports) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, step.c_str(), "Controller Object is NULL");
        ports = portsOf(m_Traits, controller);
    });
}

kit::ObjectList ControllerPortProvider::byKey(const kit::ParsedKey& key) {
    return listOf(portsNamed(m_Traits, key.scope, key.head));
}

kit::ObjectList ControllerPortProvider::listOf(std::vector<ControllerPort> ports) {
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*list, std::move(ports));
    return list;
}

} // namespace cim::prov::smi13::dod::ports
