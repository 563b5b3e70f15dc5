#include "cim/prov/smi13/dod/ports/TargetProtocolEndpoints.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::ports {

namespace ctrlattr = vxk::dtype::ctrlattr;
namespace pdattr = vxk::dtype::pdattr;
namespace dl = diskdrivelite;

namespace {

constexpr int PORTS_IN_FIRST_LIST = 8;  // attribute 15: device ports 0 to 7; attribute 145: 8 to 15

// The Name requires SystemName as well: two controllers may each have a drive 252_9.
const kit::KeyCodec TARGET_ENDPOINT_KEY{"Name", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL, "SystemName"};

// clang-format off
const kit::PropertyRow<TargetEndpoint> TARGET_ENDPOINT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value { return e.systemClass; }},
    {"SystemName",              cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value { return e.sas; }},
    {"CreationClassName",       cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value {
                                                       return kit::creationClassName(e.traits->classWord); }},
    {"Name",                    cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value {
                                                       return e.drive + "_Protocol Endpoint"; }},
};
// An empty port address would pair the endpoint with every collection: left out instead.
const kit::PropertyRow<TargetEndpoint> TARGET_ENDPOINT_PROPERTIES[] = {
    {"ConnectionType",                 cim::adap::UINT16, [](const TargetEndpoint& e) -> kit::Value {
                                                              return e.traits->connectionType; }},
    {"Role",                           cim::adap::UINT16, kit::constant("3")},  // target
    {"ProtocolIFType",                 cim::adap::UINT16, kit::constant("1")},
    {"OtherTypeDescription",           cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value {
                                                              return e.traits->otherTypeDescription != nullptr
                                                                         ? kit::Value(e.traits->otherTypeDescription)
                                                                         : kit::Value(); }},
    {"InitiatorProtocolEndpoint_Name", cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value {
                                                              return e.portAddress.empty() ? kit::Value()
                                                                                           : kit::Value(e.portAddress); }},
    {"NameFormat",                     cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value {
                                                              return std::string(e.traits->nameFormatPrefix) + "_" +
                                                                     e.portAddress; }},
    {"DiskDrive_DeviceID",             cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value { return e.drive; }},
    {"Tag",                            cim::adap::STRING, [](const TargetEndpoint& e) -> kit::Value {
                                                              return e.sas + "_" + e.drive; }},
};
// clang-format on

// The highest set bit of the port byte (0 when none is set).
int highestPort(long long portByte) {
    int port = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((portByte & (1LL << bit)) != 0)
            port = bit;
    return port;
}

} // namespace

TargetProtocolEndpointProvider::TargetProtocolEndpointProvider(ProviderFacade* dispatcher,
                                                               const TargetEndpointTraits& traits)
    : RowProvider(dispatcher, kit::ClassRows<TargetEndpoint>{traits.providerName, traits.classWord, TARGET_ENDPOINT_KEY,
                                                             kit::rows(TARGET_ENDPOINT_KEYS),
                                                             kit::rows(TARGET_ENDPOINT_PROPERTIES)}),
      m_Traits(traits) {}

TargetProtocolEndpointProvider::~TargetProtocolEndpointProvider() = default;

kit::ObjectList TargetProtocolEndpointProvider::all() {
    std::string const step = kit::stepName(m_Traits.providerName, "getMappedObjectList");
    kit::ObjectList drives =
        base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    // A drive whose interface cannot be read is left out (ERROR trace), the others listed.
    drives->remove_if([&](fwk::dtype::RepositoryObject* object) {
        bool ofClass = false;
        fillOrSkip(step.c_str(), object, [&]() {
            ofClass = dl::asDrive(object, step.c_str(), "PhysicalDrive Object is NULL")
                          ->getValueAttributeInt(pdattr::STATE_DDF_INTF) == m_Traits.interfaceCode;
        });
        return !ofClass;
    });
    return drives;
}

kit::ObjectList TargetProtocolEndpointProvider::byKey(const kit::ParsedKey& key) {
    std::string const step = kit::stepName(m_Traits.providerName, "getMappedObjectList");
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string::size_type const first = key.head.find('_');
    if (first == std::string::npos) {
        env::Trace::traceDebugFormat("%s  - malformed object path, key %s", step.c_str(), key.head.c_str());
        return found;
    }
    std::string const rest = key.head.substr(first + 1);
    std::string::size_type const second = rest.find('_');
    if (second == std::string::npos) {
        env::Trace::traceDebugFormat("%s  - malformed object path, key %s", step.c_str(), rest.c_str());
        return found;
    }
    long long enclosure = 0;
    long long device = 0;
    dl::readTwoNumbers(key.head.substr(0, first), rest.substr(0, second), enclosure, device);
    kit::ObjectList drives = dl::objectsWithInt(nullptr, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    if (drives->empty()) {
        env::Trace::traceDebugFormat("%s  - pd not found", step.c_str());
        return found;
    }
    for (fwk::dtype::RepositoryObject* object : *drives) {
        vxk::dtype::PhysicalDrive* drive = dl::asDrive(object, step.c_str(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(pdattr::STATE_DDF_INTF) == m_Traits.interfaceCode &&
            drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) == enclosure &&
            sasAddressOfSystem(dl::controllerOf(drive, step.c_str(), "InternalController Object is NULL")) == key.scope)
            found->push_back(drive);
    }
    return found;
}

kit::ObjectList TargetProtocolEndpointProvider::relatedBy(const std::string& property,
                                                         const std::vector<std::string>& values,
                                                         const fwk::dtype::OID& system) {
    std::string const step = kit::stepName(m_Traits.providerName, "getMappedObjectList");
    std::string const name = cim::adap::toLowerAscii(property);
    bool const byTag = name == "tag";
    if (!byTag && name != "diskdrive_deviceid")
        return nullptr;
    auto* owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
    if (owner == nullptr)
        return nullptr;
    return dl::drivesNamedIn(owner, values, byTag, [&](fwk::dtype::RepositoryObject* object) {
        return dl::asDrive(object, step.c_str(), "PhysicalDrive Object is NULL")->getValueAttributeInt(pdattr::STATE_DDF_INTF) ==
               m_Traits.interfaceCode;
    });
}

TargetEndpoint TargetProtocolEndpointProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const step = kit::stepName(m_Traits.providerName, "populateKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = dl::asDrive(object, step.c_str(), "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* system = dl::controllerOf(drive, step.c_str(), "InternalController Object is NULL");
    TargetEndpoint endpoint;
    endpoint.traits = &m_Traits;
    endpoint.systemClass = controllerClassName(system->isQVController(), system->isITCtrlTLS());
    endpoint.sas = sasAddressOfSystem(system);
    endpoint.drive = dl::shortDriveId(drive);
    return endpoint;
}

TargetEndpoint TargetProtocolEndpointProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    TargetEndpoint endpoint = keySnapshot(object, request);
    std::string const step = kit::stepName(m_Traits.providerName, "populateNonKeyAttributes");
    vxk::dtype::InternalController* system = dl::controllerOf(object, step.c_str(), "InternalController Object is NULL");
    endpoint.portAddress =
        portAddress(system->getControllerId(), highestPort(object->getValueAttributeInt(m_Traits.portByte)));
    return endpoint;
}

std::string TargetProtocolEndpointProvider::portAddress(unsigned controllerId, int port) const {
    env::FunctionLogger fl(kit::stepName(m_Traits.providerName, "find_port_addr"));
    base::ObjectList const controllers = base::controllersWhere(ctrlattr::CONTROLLER_ID, controllerId);
    auto* controller = controllers->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "ctrl Object is NULL");
    bool const second = port >= PORTS_IN_FIRST_LIST;
    auto* addresses = dynamic_cast<fwk::dtype::CollectionAttribute*>(
        controller->getAttribute(second ? ctrlattr::DEVICE_PORT_ADDR2 : ctrlattr::DEVICE_PORT_ADDR));
    QVK_VERIFY(addresses != nullptr, fl.name(), "PortColl Object is NULL");
    std::string result;
    int position = second ? PORTS_IN_FIRST_LIST : 0;
    fwk::dtype::CollectionIterator it(*addresses);
    for (; it.hasNext(); ++position) {
        fwk::dtype::ValueAttribute* element = it.nextValue();
        env::Trace::traceInfoFormat("%s: setting sas address", fl.name());
        env::Trace::traceInfoFormat("%s: setting sas address %s", fl.name(), result.c_str());
        env::Trace::traceInfoFormat("%s: setting sas address %d", fl.name(), port);
        if (position == port && element != nullptr)
            result = element->getStrValue(true);
    }
    return result;
}

} // namespace cim::prov::smi13::dod::ports
