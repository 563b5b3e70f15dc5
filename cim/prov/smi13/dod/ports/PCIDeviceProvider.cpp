#include "cim/prov/smi13/dod/ports/PCIDeviceProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/ports/PortSupport.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::ports {

namespace ctrlattr = vxk::dtype::ctrlattr;

namespace {

constexpr char PCI_CONTROLLER[] = "_PCIController";

const kit::KeyCodec PCI_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// A header field: shown for the card library's family only.
kit::Reader<PciFunction> headerField(std::string PciFunction::*field) {
    return [field](const PciFunction& f) -> kit::Value { return f.header ? kit::Value(f.*field) : kit::Value(); };
}

// clang-format off
const kit::PropertyRow<PciFunction> PCI_DEVICE_KEYS[] = {
    {"SystemName",              cim::adap::STRING, [](const PciFunction& f) -> kit::Value { return f.sas; }},
    {"CreationClassName",       cim::adap::STRING, [](const PciFunction&) -> kit::Value { return kit::creationClassName("PCIDevice"); }},
    {"DeviceID",                cim::adap::STRING, [](const PciFunction& f) -> kit::Value { return f.sas + PCI_CONTROLLER; }},
    {"SystemCreationClassName", cim::adap::STRING, [](const PciFunction& f) -> kit::Value { return f.systemClass; }},
};
const kit::PropertyRow<PciFunction> PCI_DEVICE_PROPERTIES[] = {
    {"BusNumber",               cim::adap::UINT8,   [](const PciFunction& f) -> kit::Value { return f.bus; }},
    {"DeviceNumber",            cim::adap::UINT8,   [](const PciFunction& f) -> kit::Value { return f.device; }},
    {"FunctionNumber",          cim::adap::UINT8,   [](const PciFunction& f) -> kit::Value { return f.function; }},
    {"CommandRegister",         cim::adap::UINT16,  headerField(&PciFunction::command)},
    {"InterruptPin",            cim::adap::UINT16,  headerField(&PciFunction::interruptPin)},
    {"ClassCode",               cim::adap::UINT8,   headerField(&PciFunction::baseClass)},
    {"CacheLineSize",           cim::adap::UINT8,   headerField(&PciFunction::cacheLineSize)},
    {"LatencyTimer",            cim::adap::UINT8,   headerField(&PciFunction::latencyTimer)},
    {"ExpansionROMBaseAddress", cim::adap::UINT32,  headerField(&PciFunction::romBaseAddress)},
    {"SelfTestEnabled",         cim::adap::BOOLEAN, [](const PciFunction& f) -> kit::Value {
                                                        if (!f.header)
                                                            return kit::Value();
                                                        return kit::boolean(f.selfTest); }},
    {"BaseAddress",             cim::adap::UINT32,  [](const PciFunction& f) {
                                                        return f.header ? kit::Value::list(f.baseAddresses) : kit::Value(); }},
    {"SubsystemID",             cim::adap::UINT16,  headerField(&PciFunction::subsystemId)},
    {"SubsystemVendorID",       cim::adap::UINT16,  headerField(&PciFunction::subsystemVendorId)},
    {"MinGrantTime",            cim::adap::UINT8,   headerField(&PciFunction::minimumGrant)},
    {"MaxLatency",              cim::adap::UINT8,   headerField(&PciFunction::maximumLatency)},
};
// clang-format on

const kit::ClassRows<PciFunction> PCI_DEVICE_ROWS{"PCIDeviceprovider", "PCIDevice", PCI_DEVICE_KEY,
                                                  kit::rows(PCI_DEVICE_KEYS), kit::rows(PCI_DEVICE_PROPERTIES)};

} // namespace

PCIDeviceProvider::PCIDeviceProvider(ProviderFacade* dispatcher) : RowProvider(dispatcher, PCI_DEVICE_ROWS) {}

PCIDeviceProvider::~PCIDeviceProvider() = default;

kit::ObjectList PCIDeviceProvider::all() { return base::allControllers(); }

kit::ObjectList PCIDeviceProvider::byKey(const kit::ParsedKey& key) {
    std::string::size_type const at = key.head.find(PCI_CONTROLLER);
    if (at == std::string::npos || at + sizeof PCI_CONTROLLER - 1 != key.head.size())
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    return base::controllersBySasAddress(key.head.substr(0, at));
}

PciFunction PCIDeviceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "PCIDeviceprovider::populateKeyAttributes";
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    QVK_VERIFY(controller != nullptr, step, "ctrl Object is NULL");
    auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, step, "topLevelSystem NULL");
    PciFunction f;
    f.sas = controller->getValueAttributeStr(ctrlattr::SAS_ADDRESS);
    f.systemClass = controllerClassName(system->isQVController(), controller->isITControllerType());
    f.bus = controller->getValueAttributeStr(ctrlattr::PCI_BUS);
    f.device = controller->getValueAttributeStr(ctrlattr::PCI_DEVICE);
    f.function = controller->getValueAttributeStr(ctrlattr::PCI_FUNCTION);
    f.header = system->isQVController();
    if (!f.header)
        return f;
    f.command = controller->getValueAttributeStr(ctrlattr::PCI_COMMAND);
    f.interruptPin = controller->getValueAttributeStr(ctrlattr::PCI_INTERRUPT_PIN);
    f.baseClass = controller->getValueAttributeStr(ctrlattr::PCI_BASE_CLASS);
    f.cacheLineSize = controller->getValueAttributeStr(ctrlattr::PCI_CACHE_LINE_SIZE);
    f.latencyTimer = controller->getValueAttributeStr(ctrlattr::PCI_LATENCY_TIMER);
    f.romBaseAddress = controller->getValueAttributeStr(ctrlattr::PCI_ROM_BASE_ADDRESS);
    f.selfTest = controller->getValueAttributeInt(ctrlattr::PCI_BUILT_IN_SELF_TEST) != 0;
    fwk::dtype::CollectionAttribute* bars = controller->getCollectionAttribute(ctrlattr::PCI_BASE_ADDRESSES);
    if (bars != nullptr) {
        fwk::dtype::CollectionIterator it(*bars);
        while (it.hasNext())
            if (fwk::dtype::ValueAttribute* bar = it.nextValue())
                f.baseAddresses.push_back(bar->getStrValue(false));
    }
    f.subsystemId = controller->getValueAttributeStr(ctrlattr::PCI_SUBSYSTEM_ID);
    f.subsystemVendorId = controller->getValueAttributeStr(ctrlattr::PCI_SUBSYSTEM_VENDOR_ID);
    f.minimumGrant = controller->getValueAttributeStr(ctrlattr::PCI_MINIMUM_GRANT);
    f.maximumLatency = controller->getValueAttributeStr(ctrlattr::PCI_MAXIMUM_LATENCY);
    return f;
}

} // namespace cim::prov::smi13::dod::ports
