#include "cim/prov/smi13/dod/ports/TargetPorts.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::ports {

namespace pdattr = vxk::dtype::pdattr;

namespace {

const kit::KeyCodec TARGET_PORT_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// Link and device speed codes in bit/s: 1 1.5 Gbit/s (SATA only), 2 3, 3 6, 4 12; others unknown.
std::string speedOf(long long code, bool sas) {
    switch (code) {
    case 1:
        return sas ? "0" : "1500000000";
    case 2:
        return "3000000000";
    case 3:
        return "6000000000";
    case 4:
        return "12000000000";
    default:
        return "0";
    }
}

// clang-format off
const kit::PropertyRow<TargetPort> TARGET_PORT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const TargetPort& p) -> kit::Value {
                                                       return controllerClassName(p.controllerLine, p.initiatorTarget); }},
    {"CreationClassName",       cim::adap::STRING, [](const TargetPort& p) -> kit::Value {
                                                       return kit::creationClassName(p.traits->classWord); }},
    {"SystemName",              cim::adap::STRING, [](const TargetPort& p) -> kit::Value { return p.systemName; }},
    {"DeviceID",                cim::adap::STRING, [](const TargetPort& p) -> kit::Value { return p.deviceId; }},
};
const kit::PropertyRow<TargetPort> TARGET_PORT_PROPERTIES[] = {
    {"ElementName",        cim::adap::STRING, [](const TargetPort& p) -> kit::Value { return "Drive Port:" + p.deviceId; }},
    // 2 OK; 13 lost communication.
    {"OperationalStatus",  cim::adap::UINT16, [](const TargetPort& p) { return kit::Value::list({p.pathBroken ? "13" : "2"}); }},
    {"Speed",              cim::adap::UINT64, [](const TargetPort& p) -> kit::Value { return p.speed; }},
    {"MaxSpeed",           cim::adap::UINT64, [](const TargetPort& p) -> kit::Value { return p.maxSpeed; }},
    {"PortType",           cim::adap::UINT16, [](const TargetPort& p) -> kit::Value { return p.portType; }},
    {"DiskDrive_DeviceID", cim::adap::STRING, [](const TargetPort& p) -> kit::Value { return p.drive; }},
    {"Tag",                cim::adap::STRING, [](const TargetPort& p) -> kit::Value { return p.systemName + "_" + p.drive; }},
    {"UsageRestriction",   cim::adap::UINT16, [](const TargetPort& p) -> kit::Value {
                                                  return p.traits->sas ? kit::Value("2") : kit::Value(); }},
    {"PermanentAddress",   cim::adap::STRING, [](const TargetPort& p) -> kit::Value {
                                                  return p.traits->sas ? kit::Value(p.deviceId) : kit::Value(); }},
};
// clang-format on

} // namespace

TargetPortProvider::TargetPortProvider(ProviderFacade* dispatcher, const TargetPortTraits& traits)
    : DetailProvider(dispatcher,
                     kit::ClassRows<TargetPort>{traits.providerName, traits.classWord, TARGET_PORT_KEY,
                                                kit::rows(TARGET_PORT_KEYS), kit::rows(TARGET_PORT_PROPERTIES)},
                     traits.detailMessage),
      m_Traits(traits) {}

TargetPortProvider::~TargetPortProvider() = default;

kit::ObjectList TargetPortProvider::all() {
    kit::ObjectList const drives =
        base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    return detailsOf(*drives, [this](fwk::dtype::RepositoryObject* drive, std::vector<TargetPort>& ports) {
        portsOf(drive, nullptr, ports);
    });
}

kit::ObjectList TargetPortProvider::byKey(const kit::ParsedKey& key) {
    kit::ObjectList const drives =
        base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    // SATA: only the port whose address is the DeviceID; SAS: an empty DeviceID filters nothing.
    std::string const* wanted = m_Traits.sas && key.head.empty() ? nullptr : &key.head;
    std::vector<TargetPort> ports;
    for (fwk::dtype::RepositoryObject* drive : *drives)
        portsOf(drive, wanted, ports);
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*list, std::move(ports));
    return list;
}

void TargetPortProvider::portsOf(fwk::dtype::RepositoryObject* object, const std::string* wanted,
                                 std::vector<TargetPort>& ports) const {
    std::string const listStep = kit::stepName(m_Traits.providerName, "getMappedObjectList");
    vxk::dtype::PhysicalDrive* drive = diskdrivelite::asDrive(object, listStep.c_str(), m_Traits.driveMessage);
    if (drive->getValueAttributeInt(pdattr::STATE_DDF_INTF) != m_Traits.interfaceCode)
        return;
    env::FunctionLogger fl(kit::stepName(m_Traits.providerName, m_Traits.builderStep));
    fwk::dtype::CollectionAttribute* paths = drive->getCollectionAttribute(pdattr::PATH_SAS_ADDR);
    QVK_VERIFY(paths != nullptr, fl.name(), "pathInfoSasAddress CollectionAttribute is NULL");
    int path = 0;
    fwk::dtype::CollectionIterator it(*paths);
    for (; it.hasNext(); ++path) {
        fwk::dtype::ValueAttribute* element = it.nextValue();
        if (element == nullptr)
            continue;
        std::string const address = element->getStrValue(false);
        if ((wanted != nullptr && address != *wanted) || address == "0")
            continue;
        auto* system = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        QVK_VERIFY(system != nullptr, fl.name(), "topLevelSystem is NULL");
        TargetPort port;
        port.traits = &m_Traits;
        port.controllerLine = system->isQVController();
        port.initiatorTarget = system->isITCtrlTLS();
        port.systemName = sasAddressOfSystem(system);
        port.deviceId = address;
        port.drive = diskdrivelite::shortDriveId(drive);
        long long const linkCode = drive->getValueAttributeInt(pdattr::LINK_SPEED);
        port.speed = speedOf(linkCode, m_Traits.sas);
        port.maxSpeed = speedOf(drive->getValueAttributeInt(pdattr::DEVICE_SPEED), m_Traits.sas);
        port.portType = m_Traits.sas ? "94" : (linkCode >= 2 && linkCode <= 4 ? "93" : "92");
        long long const broken = drive->getValueAttributeInt(pdattr::PATH_BROKEN);
        port.pathBroken = path < 63 && (broken & (1LL << path)) != 0;
        ports.push_back(std::move(port));
    }
}

} // namespace cim::prov::smi13::dod::ports
