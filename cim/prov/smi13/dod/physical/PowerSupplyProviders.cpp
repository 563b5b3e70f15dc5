#include "cim/prov/smi13/dod/physical/ElementProviders.h"

#include "cardlib/records/EnclSesRecords.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

namespace {

constexpr unsigned char PSU_CURRENT_SENSOR_KIND = 2;  // thresholds of the current sensor of the same index
constexpr std::size_t PSU_STATUS_RECORD_SIZE = 1024;
constexpr std::size_t PSU_STATUS_HEADER_SIZE = 28;

const kit::KeyCodec PSU_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec PSU_TAG_KEY{"Tag", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec PSU_INSTANCE_KEY{"InstanceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

std::string psuDeviceId(const ElementView& v) { return chassisTagOf(v) + "_PowerSupply_" + v.index; }

// The live status code of a power supply as OperationalStatus, HealthState and EnabledState. A
// noncritical supply reports OK; only "not available" disables it.
struct PsuStatus {
    const char* operational;
    const char* health;
    const char* enabled;
};
PsuStatus psuStatusOf(long long code) {
    switch (code) {
    case 1:
    case 3:
        return {"2", "5", "2"};
    case 2:
        return {"6", "25", "2"};
    case 4:
        return {"7", "30", "2"};
    case 7:
        return {"13", "20", "3"};
    default:
        return {"0", "0", "2"};
    }
}

// A live value: absent when the card did not answer.
template <typename Read>
auto psuLive(Read read) {
    return [read](const ElementView& v) -> kit::Value {
        return v.liveStatus ? kit::Value(read(psuStatusOf(*v.liveStatus))) : kit::Value();
    };
}
auto psuThreshold(int byte) {
    return [byte](const ElementView& v) -> kit::Value {
        return v.thresholds ? kit::Value(std::to_string((*v.thresholds)[byte])) : kit::Value();
    };
}

// clang-format off
const kit::PropertyRow<ElementView> PSU_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return systemClassOf(v); }},
    {"SystemName",              cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_PowerSupply")},
    {"DeviceID",                cim::adap::STRING, [](const ElementView& v) -> kit::Value { return psuDeviceId(v); }},
};
const kit::PropertyRow<ElementView> PSU_PROPERTIES[] = {
    {"ElementName",            cim::adap::STRING, [](const ElementView& v) -> kit::Value { return "Enclosure Power Supply_" + psuDeviceId(v); }},
    {"RequestedState",         cim::adap::UINT16, kit::constant("12")},
    {"ChassisTag",             cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
    {"RegisteredName",         cim::adap::STRING, kit::constant("PowerSupply")},
    {"UpperThresholdWarning",  cim::adap::SINT32, psuThreshold(0)},
    {"LowerThresholdWarning",  cim::adap::SINT32, psuThreshold(1)},
    {"UpperThresholdCritical", cim::adap::SINT32, psuThreshold(2)},
    {"LowerThresholdCritical", cim::adap::SINT32, psuThreshold(3)},
    {"OperationalStatus",      cim::adap::UINT16, [](const ElementView& v) -> kit::Value {
         return v.liveStatus ? kit::Value::list({psuStatusOf(*v.liveStatus).operational}) : kit::Value(); }},
    {"HealthState",            cim::adap::UINT16, psuLive([](const PsuStatus& s) { return s.health; })},
    {"EnabledState",           cim::adap::UINT16, psuLive([](const PsuStatus& s) { return s.enabled; })},
};
const kit::PropertyRow<ElementView> PSU_PACKAGE_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_PowerSupplyPackage")},
    {"Tag",               cim::adap::STRING, [](const ElementView& v) -> kit::Value { return psuDeviceId(v); }},
};
const kit::PropertyRow<ElementView> PSU_PACKAGE_PROPERTIES[] = {
    {"ChassisTag",  cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
    {"PackageType", cim::adap::UINT16, kit::constant("6")},
    {"SKU",         cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sku; }},
};
const kit::PropertyRow<ElementView> PSU_CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v) + "_" + v.index; }},
};
const kit::PropertyRow<ElementView> PSU_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",      cim::adap::STRING,  [](const ElementView& v) -> kit::Value { return "Enclosure Power Supply " + v.index + " Capabilities"; }},
    {"FRUinfoSupported", cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"ChassisTag",       cim::adap::STRING,  [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
};
// clang-format on

const kit::ClassRows<ElementView> PSU_ROWS{"PowerSupplyProvider", "PowerSupply", PSU_DEVICE_KEY, kit::rows(PSU_KEYS),
                                           kit::rows(PSU_PROPERTIES)};
const kit::ClassRows<ElementView> PSU_PACKAGE_ROWS{"PowerSupplyPackageProvider", "PowerSupplyPackage", PSU_TAG_KEY,
                                                   kit::rows(PSU_PACKAGE_KEYS), kit::rows(PSU_PACKAGE_PROPERTIES)};
const kit::ClassRows<ElementView> PSU_CAPABILITIES_ROWS{
    "PowerSupplyPackageCapabilitiesProvider", "PowerSupplyPackageCapabilities", PSU_INSTANCE_KEY,
    kit::rows(PSU_CAPABILITIES_KEYS), kit::rows(PSU_CAPABILITIES_PROPERTIES)};

// The power supplies of one enclosure as QVK_PowerSupply shows them, each with the controller the
// card is asked through (none, with an ERROR trace, when no Controller object has the address).
void psuSupplies(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    walkLiveElements(enclosure, ElementKind::POWER_SUPPLY, wanted, "PowerSupplyProvider::populatePowerSupplyDetails",
                     out);
}

// The package views: the SKU of a Balmoth enclosure's power supply is taken by its position.
void psuPackages(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    vxk::dtype::InternalController* controller =
        controllerOf(enclosure, "PowerSupplyPackageProvider::populatePowerSupplyPackageDetails", "tls object is NULL");
    std::size_t const first = out.size();
    walkElements(enclosure, ElementKind::POWER_SUPPLY, wanted, sasOf(controller), "", out);
    if (enclosure->getValueAttributeInt(enclattr::BALMOTH) == 0)
        return;
    std::vector<std::string> const skus = textsOf(enclosure, 77);
    for (std::size_t i = first; i < out.size(); ++i) {
        std::size_t const position = std::stoul(out[i].index);
        if (position < skus.size())
            out[i].sku = skus[position];
    }
}

void psuCapabilities(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    vxk::dtype::InternalController* controller =
        controllerOf(enclosure, "PowerSupplyPackageCapabilitiesProvider::populatePowerSupplyPackageCapabilitiesDetails",
                     "InternalController Object is NULL");
    walkElements(enclosure, ElementKind::POWER_SUPPLY, wanted, sasOf(controller), "", out);
}


// The listening row: enclosures with power supplies, named by their controller's SAS address.
kit::ListenRow psuListenRow() {
    return kit::ListenRow{"PowerSupplyProvider", &typeid(vxk::dtype::Enclosure),
                          "PowerSupplyProvider for enclosure configuration events",
                          [](fwk::dtype::RepositoryObject* object, const char* step) {
                              asEnclosure(object, step, "enclosure object is null");
                              return sasOf(controllerOf(object, step, "icObj object is null"));
                          },
                          [](fwk::dtype::RepositoryObject* object) {
                              fwk::dtype::CollectionAttribute* supplies = object->getCollectionAttribute(
                                  sourceOf(ElementKind::POWER_SUPPLY).list);
                              return supplies != nullptr && supplies->iterator().hasNext();
                          },
                          nullptr};
}

} // namespace

// ---- QVK_PowerSupply ----

PowerSupplyProvider::PowerSupplyProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, PSU_ROWS, "PowerSupplyDetails Object is NULL"), LifecycleHooks(*this, psuListenRow()) {}

PowerSupplyProvider::~PowerSupplyProvider() = default;

ElementView PowerSupplyProvider::describe(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PowerSupplyProvider::populateIndicationEvent");
    asEnclosure(object, fl.name(), "enclosure object is null");
    vxk::dtype::InternalController* controller = controllerOf(object, fl.name(), "icObj object is null");
    std::vector<ElementView> supplies;
    walkElements(object, ElementKind::POWER_SUPPLY, 0, sasOf(controller), systemClassWordOf(controller), supplies);
    QVK_VERIFY(!supplies.empty(), fl.name(), "enclosure has no power supply");
    supplies.front().liveStatus = supplies.front().statusCode;
    return supplies.front();
}

void PowerSupplyProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                   fwk::dtype::RepositoryObject* object) {
    if (dynamic_cast<kit::Detail<ElementView>*>(object) == nullptr || kit::Request::current().namesOnly())
        kit::addProperties(properties, classRows().properties, snapshot(object, kit::Request::current()));
}

kit::ObjectList PowerSupplyProvider::all() { return everyElement("Enclosure Object is NULL", psuSupplies); }

// "<SAS>_<enclosure>_<...>PowerSupply_<index>": the enclosure up to the second "_", the index after
// the first "_" of the rest, both read from one stream.
kit::ObjectList PowerSupplyProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("PowerSupplyProvider::getMappedObjectList");
    std::string sas;
    std::string enclosurePart;
    std::string remainder;
    if (!splitAtTwoUnderscores(key.head, sas, enclosurePart, remainder) ||
        remainder.find("PowerSupply_") == std::string::npos)
        return nothing();
    long long enclosureId = 0;
    long long index = 0;
    diskdrivelite::readTwoNumbers(enclosurePart, remainder.substr(remainder.find('_') + 1), enclosureId, index);
    std::vector<ElementView> views;
    ObjectList const enclosures = objectsWithInt(nullptr, enclosureId, enclattr::DEVICE_ID, typeid(vxk::dtype::Enclosure));
    for (fwk::dtype::RepositoryObject* object : *enclosures) {
        fwk::dtype::RepositoryObject* enclosure = asEnclosure(object, fl.name(), "Enclosure Object is NULL");
        if (sasOf(controllerOf(enclosure, fl.name(), "QuorvanHBA Object is NULL")) == sas)
            psuSupplies(enclosure, index, views);
    }
    return listOf(views);
}

// Two commands per supply, with no repository lock held: the thresholds of the current sensor of
// the supply's index, then the enclosure's status record, whose entry of the supply is read only
// inside the record.
void PowerSupplyProvider::readCard(ElementView& view) {
    if (view.liveController == nullptr || !view.liveAllowed)
        return;
    env::FunctionLogger fl("PowerSupplyProvider::populateNonKeyAttributes");
    auto const element = static_cast<unsigned char>(env::System::stringToInt(view.index) & 0xFF);
    auto const enclosure = static_cast<unsigned char>(view.enclosureNumber & 0xFF);
    vxk::dtype::InternalController::_ENCL_ELEM_DATA thresholds{};
    if (view.liveController->getEnclElemInfo(enclosure, PSU_CURRENT_SENSOR_KIND, element, thresholds) == 0)
        view.thresholds = std::array<unsigned, 4>{thresholds.data[0], thresholds.data[1], thresholds.data[2],
                                                  thresholds.data[3]};
    _VK_ENCL_STATUS_T* record = nullptr;
    uint32_t const status = view.liveController->getEnclosureStatus(0, enclosure, record);
    if (status == 0 && record != nullptr) {
        std::size_t const offset = PSU_STATUS_HEADER_SIZE + 8 * (std::size_t{record->slotCount} + element);
        if (offset + 8 <= PSU_STATUS_RECORD_SIZE) {
            uint32_t words[2];
            std::memcpy(words, reinterpret_cast<const unsigned char*>(record) + offset, sizeof(words));
            env::Trace::traceDebugFormat("%s -  PS_ID: %u, Page: %u, Status: %u", fl.name(), unsigned{element}, words[0],
                                         words[1]);
            view.liveStatus = words[1];
        }
    }
    std::free(record);
}

// ---- QVK_PowerSupplyPackage ----

PowerSupplyPackageProvider::PowerSupplyPackageProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, PSU_PACKAGE_ROWS, "powerSupplyDetails object is NULL") {}

kit::ObjectList PowerSupplyPackageProvider::all() { return everyElement("ptr_EnclOsure object is NULL", psuPackages); }

// "<SAS>_<enclosure>_PowerSupply_<index>": both numbers read from one stream, the enclosure
// compared as a number.
kit::ObjectList PowerSupplyPackageProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("PowerSupplyPackageProvider::getMappedObjectList");
    return matchingMarkedKey(fl.name(), key.head, "_PowerSupply_", "ptr_EnclObj object is NULL", "tls object is NULL",
                             psuPackages);
}

// ---- QVK_PowerSupplyPackageCapabilities ----

PowerSupplyPackageCapabilitiesProvider::PowerSupplyPackageCapabilitiesProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, PSU_CAPABILITIES_ROWS, "enclosure power supply  Object is NULL") {}

// One instance per enclosure with power supplies: that of its first.
kit::ObjectList PowerSupplyPackageCapabilitiesProvider::all() {
    return everyElement("toEnclOsure object is NULL", psuCapabilities, 0);
}

// "<SAS>_<enclosure>_<index>": a key that begins with "_" or lacks either "_" names nothing; the
// enclosure compared as text, the index read as a number (a negative one names nothing).
kit::ObjectList PowerSupplyPackageCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("PowerSupplyPackageCapabilitiesProvider::getMappedObjectList");
    return matchingThreePartKey(fl.name(), key.head, "Enclosure Object is NULL", "InternalController Object is NULL",
                                psuCapabilities);
}

} // namespace cim::prov::smi13::dod::physical
