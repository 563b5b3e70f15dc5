#include "cim/prov/smi13/dod/physical/ESMProviders.h"

#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

namespace {

constexpr long long ALL = -1;
constexpr long long SES_OK = 1;
constexpr char MODULE_WORD[] = "_ESMController_";

// The keys are read by each class's own rule (byKey); a path without the key fails as reading
// a null value fails.
const kit::KeyCodec COMPONENT_KEY{"Tag", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec CONTROLLER_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec INSTANCE_KEY{"InstanceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

std::string chassisTag(const ModuleView& m) { return m.sas + "_" + m.enclosureId; }
std::string moduleTag(const ModuleView& m) { return chassisTag(m) + "_ESMController_" + m.index; }

// clang-format off
const kit::PropertyRow<ModuleView> COMPONENT_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_ESMComponent")},
    {"Tag",               cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return moduleTag(m); }},
};
const kit::PropertyRow<ModuleView> COMPONENT_PROPERTIES[] = {
    {"Caption",     cim::adap::STRING,  kit::constant("Enclosure Service Module")},
    {"Description", cim::adap::STRING,  kit::constant("Enclosure Service Module")},
    {"ElementName", cim::adap::STRING,  [](const ModuleView& m) -> kit::Value { return moduleTag(m); }},
    {"Name",        cim::adap::STRING,  [](const ModuleView& m) -> kit::Value { return moduleTag(m); }},
    {"CanBeFRUed",  cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"PackageType", cim::adap::UINT16,  kit::constant("9")},
    {"HostingBoard", cim::adap::BOOLEAN, kit::constant("FALSE")},
    {"ChassisTag",  cim::adap::STRING,  [](const ModuleView& m) -> kit::Value { return chassisTag(m); }},
    {"SKU",         cim::adap::STRING,  [](const ModuleView& m) -> kit::Value { return m.sku; }},
};
const kit::PropertyRow<ModuleView> CONTROLLER_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return "QVK_" + m.systemClassWord; }},
    {"SystemName",              cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return m.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_ESMController")},
    {"DeviceID",                cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return moduleTag(m); }},
};
const kit::PropertyRow<ModuleView> CONTROLLER_PROPERTIES[] = {
    {"ChassisTag",        cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return chassisTag(m); }},
    {"OperationalStatus", cim::adap::UINT16, [](const ModuleView& m) -> kit::Value { return kit::Value::list({m.operationalStatus}); }},
};
const kit::PropertyRow<ModuleView> MODULE_CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return chassisTag(m) + "_" + m.index; }},
};
const kit::PropertyRow<ModuleView> MODULE_CAPABILITIES_PROPERTIES[] = {
    {"ChassisTag",       cim::adap::STRING,  [](const ModuleView& m) -> kit::Value { return chassisTag(m); }},
    {"ElementName",      cim::adap::STRING,  [](const ModuleView& m) -> kit::Value { return "Enclosure Service Module" + m.index + "capabilities"; }},
    {"FRUInfoSupported", cim::adap::BOOLEAN, kit::constant("TRUE")},
};
const kit::PropertyRow<ModuleView> FIRMWARE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return chassisTag(m) + "_" + m.index; }},
};
const kit::PropertyRow<ModuleView> FIRMWARE_PROPERTIES[] = {
    {"ESMDeviceID",       cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return moduleTag(m); }},
    // (sic) kept as the system writes it
    {"Versionstring",     cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return m.firmware; }},
    {"IdentityInfoType",  cim::adap::STRING, kit::constantList({"Softwareid", "Softwarestatus"})},
    {"IdentityInfoValue", cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return kit::Value::list({m.productName, "primary"}); }},
    {"Description",       cim::adap::STRING, kit::constant("ESM Firmware Identity")},
    {"Name",              cim::adap::STRING, [](const ModuleView& m) -> kit::Value { return m.name; }},
    {"Classifications",   cim::adap::UINT16, kit::constantList({"10"})},
    {"Manufacturer",      cim::adap::STRING, kit::constant("QVK")},
};
// clang-format on

const kit::ClassRows<ModuleView> COMPONENT_ROWS{"ESMComponentProvider", "ESMComponent", COMPONENT_KEY,
                                                kit::rows(COMPONENT_KEYS), kit::rows(COMPONENT_PROPERTIES)};
const kit::ClassRows<ModuleView> CONTROLLER_ROWS{"ESMControllerProvider", "ESMController", CONTROLLER_KEY,
                                                 kit::rows(CONTROLLER_KEYS), kit::rows(CONTROLLER_PROPERTIES)};
const kit::ClassRows<ModuleView> MODULE_CAPABILITIES_ROWS{
    "ESMComponentCapabilitiesProvider", "ESMComponentCapabilities", INSTANCE_KEY,
    kit::rows(MODULE_CAPABILITIES_KEYS), kit::rows(MODULE_CAPABILITIES_PROPERTIES)};
const kit::ClassRows<ModuleView> FIRMWARE_ROWS{"ESMFirmwareIdentityProvider", "ESMFirmwareIdentity", INSTANCE_KEY,
                                               kit::rows(FIRMWARE_KEYS), kit::rows(FIRMWARE_PROPERTIES)};

// The modules of one enclosure a class lists, each as `make(view, status, position)` fills it:
// every module (okOnly false) or those whose status is OK, all of them (wanted ALL) or the one
// at position `wanted`.
template <typename Make>
void modulesOf(fwk::dtype::RepositoryObject* enclosure, const std::string& sas, bool okOnly, long long wanted,
               std::vector<ModuleView>& out, Make&& make) {
    std::vector<long long> const statuses = moduleStatuses(enclosure);
    std::string const enclosureId = enclosure->getValueAttributeStr(enclattr::DEVICE_ID);
    for (std::size_t position = 0; position < statuses.size(); ++position) {
        if (okOnly && statuses[position] != SES_OK)
            continue;
        if (wanted != ALL && static_cast<long long>(position) != wanted)
            continue;
        ModuleView view;
        view.sas = sas;
        view.enclosureId = enclosureId;
        view.index = std::to_string(position);
        make(view, statuses[position], position);
        out.push_back(std::move(view));
    }
}

// The text at `position` of a Balmoth enclosure's list `key` (module order); empty for another
// enclosure or a list that ends before it.
std::string balmothText(fwk::dtype::RepositoryObject* enclosure, int key, std::size_t position) {
    if (enclosure->getValueAttributeInt(enclattr::BALMOTH) == 0)
        return std::string();
    std::vector<std::string> const texts = textsOf(enclosure, key);
    return position < texts.size() ? texts[position] : std::string();
}

// The SES element status of a module as a CIM OperationalStatus.
std::string operationalStatusOf(long long status) {
    switch (status) {
    case 1:
    case 3:
        return "2";
    case 2:
        return "6";
    case 4:
        return "7";
    case 7:
        return "13";
    default:
        return "0";
    }
}

// ---- the four classes' walks of one enclosure ----

void componentModules(fwk::dtype::RepositoryObject* enclosure, const std::string& sas, long long wanted,
                      std::vector<ModuleView>& out) {
    modulesOf(enclosure, sas, true, wanted, out, [&](ModuleView& view, long long, std::size_t position) {
        view.sku = balmothText(enclosure, enclattr::BALMOTH_SIM_SKU, position);
    });
}

void controllerModules(fwk::dtype::RepositoryObject* enclosure, vxk::dtype::InternalController* controller,
                       long long wanted, std::vector<ModuleView>& out) {
    std::string const word = systemClassWordOf(controller);
    modulesOf(enclosure, sasOf(controller), false, wanted, out, [&](ModuleView& view, long long status, std::size_t) {
        view.systemClassWord = word;
        view.operationalStatus = operationalStatusOf(status);
    });
}

void capabilityModules(fwk::dtype::RepositoryObject* enclosure, const std::string& sas, long long wanted,
                       std::vector<ModuleView>& out) {
    modulesOf(enclosure, sas, true, wanted, out, [](ModuleView&, long long, std::size_t) {});
}

void firmwareModules(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ModuleView>& out) {
    env::FunctionLogger fl("ESMFirmwareIdentityProvider::populateESMFirmwareDetails");
    vxk::dtype::InternalController* controller = controllerOf(enclosure, fl.name(), "Top Level System is NULL");
    bool const balmoth = enclosure->getValueAttributeInt(enclattr::BALMOTH) != 0;
    std::vector<std::string> const versions = textsOf(enclosure, enclattr::BALMOTH_SIM_FW);
    modulesOf(enclosure, sasOf(controller), true, wanted, out, [&](ModuleView& view, long long, std::size_t position) {
        if (balmoth && position < versions.size())
            view.firmware = versions[position];
        vxk::dtype::Controller* inventory = vxk::serv::VexKtRepositoryIntf::getController(controller);
        QVK_VERIFY(inventory != nullptr, fl.name(), "Controller Object is NULL");
        fwk::dtype::ValueAttribute* product = inventory->getValueAttribute(vxk::dtype::ctrlattr::PRODUCT_NAME);
        QVK_VERIFY(product != nullptr, fl.name(), "getValueAttribute for sys_name failed");
        view.productName = product->getStrValue(false);
        env::Trace::traceDebugFormat("%s  prod name is%s", fl.name(), view.productName.c_str());
        view.name = firmwareName(controller->isQVController(),
                                 inventory->getValueAttributeStr(vxk::dtype::ctrlattr::SERIAL_NO), " ", "ESM Firmware");
    });
}

// The modules of those `enclosures` that `matches` accepts and whose controller (checked under
// `step` with `noController`) has the SAS address `sas`: collect(enclosure, controller, views)
// adds one enclosure's modules.
template <typename Matches, typename Collect>
std::vector<ModuleView> esmModulesOf(const ObjectList& enclosures, const std::string& sas, const char* step,
                                     const char* noController, Matches&& matches, Collect&& collect) {
    std::vector<ModuleView> views;
    for (fwk::dtype::RepositoryObject* object : *enclosures) {
        vxk::dtype::Enclosure* enclosure = asEnclosure(object, step, "Enclosure Object is NULL");
        if (!matches(enclosure))
            continue;
        vxk::dtype::InternalController* controller = controllerOf(enclosure, step, noController);
        if (sasOf(controller) == sas)
            collect(enclosure, controller, views);
    }
    return views;
}

// Accepts the enclosure whose device id reads `deviceId` as text.
auto esmEnclosureNamed(const std::string& deviceId) {
    return [&deviceId](vxk::dtype::Enclosure* enclosure) {
        return enclosure->getValueAttributeStr(enclattr::DEVICE_ID) == deviceId;
    };
}

} // namespace

ESMModuleProvider::ESMModuleProvider(ProviderFacade* dispatcher, kit::ClassRows<ModuleView> rows, const char* notDetail)
    : DetailProvider(dispatcher, rows, notDetail) {}

template <typename Collect>
kit::ObjectList ESMModuleProvider::everyEnclosure(Collect&& collect) const {
    std::string const step = kit::stepName(classRows().providerName, "getMappedObjectList");
    return detailsOf(*allEnclosures(), [&](fwk::dtype::RepositoryObject* object, std::vector<ModuleView>& out) {
        collect(asEnclosure(object, step.c_str(), "Enclosure Object is NULL"), step.c_str(), out);
    });
}

// ---- QVK_ESMComponent ----

ESMComponentProvider::ESMComponentProvider(ProviderFacade* dispatcher)
    : ESMModuleProvider(dispatcher, COMPONENT_ROWS, "ESMComponentDetails Object is NULL") {}

kit::ObjectList ESMComponentProvider::all() {
    return everyEnclosure([](vxk::dtype::Enclosure* enclosure, const char* step, std::vector<ModuleView>& out) {
        componentModules(enclosure, sasOf(controllerOf(enclosure, step, "QuorvanHBA Object is NULL")), ALL, out);
    });
}

// "<SAS>_<enclosure>_ESMController_<index>": the enclosure and the index read as numbers.
kit::ObjectList ESMComponentProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("ESMComponentProvider::getMappedObjectList");
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string::size_type const first = key.head.find('_');
    if (first == std::string::npos)
        return list;
    std::string const sas = key.head.substr(0, first);
    std::string const rest = key.head.substr(first + 1);
    std::string::size_type const word = rest.find(MODULE_WORD);
    if (word == std::string::npos)
        return list;
    long long const enclosureId = leadingNumber(rest);
    long long const index = leadingNumber(rest.substr(word + sizeof(MODULE_WORD) - 1));
    if (index < 0)
        return list;
    add(*list, esmModulesOf(
                   allEnclosures(), sas, fl.name(), "QuorvanHBA Object is NULL",
                   [&](vxk::dtype::Enclosure* enclosure) { return enclosure->getValueAttributeInt(enclattr::DEVICE_ID) == enclosureId; },
                   [&](vxk::dtype::Enclosure* enclosure, vxk::dtype::InternalController*, std::vector<ModuleView>& views) {
                       componentModules(enclosure, sas, index, views);
                   }));
    return list;
}

// ---- QVK_ESMController ----

ESMControllerProvider::ESMControllerProvider(ProviderFacade* dispatcher)
    : ESMModuleProvider(dispatcher, CONTROLLER_ROWS, "ESMControllerDetails Object is NULL") {}

kit::ObjectList ESMControllerProvider::all() {
    return everyEnclosure([](vxk::dtype::Enclosure* enclosure, const char* step, std::vector<ModuleView>& out) {
        controllerModules(enclosure, controllerOf(enclosure, step, "Top Level System is NULL"), ALL, out);
    });
}

// "<SAS>_<enclosure>_<...>ESMController_<index>": the enclosure part up to the second "_", the
// index after the first "_" of what follows it.
kit::ObjectList ESMControllerProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("ESMControllerProvider::getMappedObjectList");
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string::size_type const first = key.head.find('_');
    if (first == std::string::npos)
        return list;
    std::string const sas = key.head.substr(0, first);
    std::string const rest = key.head.substr(first + 1);
    std::string::size_type const second = rest.find('_');
    if (second == std::string::npos)
        return list;
    long long const enclosureId = leadingNumber(rest.substr(0, second));
    std::string const remainder = rest.substr(second + 1);
    if (remainder.find("ESMController_") == std::string::npos)
        return list;
    long long const index = leadingNumber(remainder.substr(remainder.find('_') + 1));
    if (index < 0)
        return list;
    add(*list, esmModulesOf(
                   objectsWithInt(nullptr, enclosureId, enclattr::DEVICE_ID, typeid(vxk::dtype::Enclosure)), sas, fl.name(),
                   "Top Level System is NULL", [](vxk::dtype::Enclosure*) { return true; },
                   [&](vxk::dtype::Enclosure* enclosure, vxk::dtype::InternalController* controller, std::vector<ModuleView>& views) {
                       controllerModules(enclosure, controller, index, views);
                   }));
    return list;
}

// ---- QVK_ESMComponentCapabilities ----

ESMComponentCapabilitiesProvider::ESMComponentCapabilitiesProvider(ProviderFacade* dispatcher)
    : ESMModuleProvider(dispatcher, MODULE_CAPABILITIES_ROWS, "ESMComponentCapabilitiesDetails Object is NULL") {}

kit::ObjectList ESMComponentCapabilitiesProvider::all() {
    return everyEnclosure([](vxk::dtype::Enclosure* enclosure, const char* step, std::vector<ModuleView>& out) {
        capabilityModules(enclosure, sasOf(controllerOf(enclosure, step, "internalController Object is NULL")), ALL,
                          out);
    });
}

// "<SAS>_<enclosure>_<index>": the enclosure part compared as text, the index read as a number.
kit::ObjectList ESMComponentCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("ESMComponentCapabilitiesProvider::getMappedObjectList");
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string::size_type const first = key.head.find('_');
    std::string::size_type const second = first == std::string::npos ? first : key.head.find('_', first + 1);
    if (second == std::string::npos)
        return list;
    std::string const sas = key.head.substr(0, first);
    std::string const enclosurePart = key.head.substr(first + 1, second - first - 1);
    long long const index = leadingNumber(key.head.substr(second + 1));
    if (index < 0)
        return list;
    add(*list, esmModulesOf(
                   allEnclosures(), sas, fl.name(), "internalController Object is NULL", esmEnclosureNamed(enclosurePart),
                   [&](vxk::dtype::Enclosure* enclosure, vxk::dtype::InternalController*, std::vector<ModuleView>& views) {
                       capabilityModules(enclosure, sas, index, views);
                   }));
    return list;
}

// ---- QVK_ESMFirmwareIdentity ----

ESMFirmwareIdentityProvider::ESMFirmwareIdentityProvider(ProviderFacade* dispatcher)
    : ESMModuleProvider(dispatcher, FIRMWARE_ROWS, "ESMFirmwareIdentityDetails Object is NULL") {}

kit::ObjectList ESMFirmwareIdentityProvider::all() {
    return everyEnclosure([](vxk::dtype::Enclosure* enclosure, const char*, std::vector<ModuleView>& out) {
        firmwareModules(enclosure, ALL, out);
    });
}

// "<SAS>_<enclosure>_<index>" split at the first two "_": a missing "_" stands before the first
// character for the part after it and after the last one for the part before it (a key without
// any gives the whole key as every part). Both texts compare exactly; the index is a number.
kit::ObjectList ESMFirmwareIdentityProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("ESMFirmwareIdentityProvider::getMappedObjectList");
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& text = key.head;
    std::string::size_type const p1 = text.find('_');
    std::string::size_type const p2 = p1 == std::string::npos ? std::string::npos : text.find('_', p1 + 1);
    std::string const sas = text.substr(0, p1);
    std::string::size_type const enclosureFrom = p1 == std::string::npos ? 0 : p1 + 1;
    std::string const enclosurePart =
        text.substr(enclosureFrom, p2 == std::string::npos ? std::string::npos : p2 - enclosureFrom);
    std::string const indexPart = p2 == std::string::npos ? text : text.substr(p2 + 1);
    long long const index = leadingNumber(indexPart);
    if (index < 0)
        return list;
    add(*list, esmModulesOf(
                   allEnclosures(), sas, fl.name(), "Top Level System is NULL", esmEnclosureNamed(enclosurePart),
                   [&](vxk::dtype::Enclosure* enclosure, vxk::dtype::InternalController*, std::vector<ModuleView>& views) {
                       firmwareModules(enclosure, index, views);
                   }));
    return list;
}

} // namespace cim::prov::smi13::dod::physical
