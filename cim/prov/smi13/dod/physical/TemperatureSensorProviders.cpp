#include "cim/prov/smi13/dod/physical/ElementProviders.h"

#include "cim/adap/CimInstance.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <cctype>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

namespace {

constexpr unsigned char TEMP_SENSOR_KIND = 0;
// The enclosure reports a temperature as degrees Celsius plus 20, in one byte; the thresholds are
// shown on the same scale as the reading.
constexpr long long TEMP_OFFSET = 20;

const kit::KeyCodec TEMP_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec TEMP_TAG_KEY{"Tag", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

long long tempReadingOf(const ElementView& v) { return ((v.statusWord & 0xFF0000) >> 16) - TEMP_OFFSET; }

auto tempThreshold(int byte) {
    return [byte](const ElementView& v) -> kit::Value {
        return v.thresholds ? kit::Value(std::to_string(static_cast<long long>((*v.thresholds)[byte]) - TEMP_OFFSET))
                            : kit::Value();
    };
}

// clang-format off
const kit::PropertyRow<ElementView> TEMP_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return systemClassOf(v); }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_EnclosureTemperatureSensor")},
    {"SystemName",              cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sas; }},
    {"DeviceID",                cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }},
};
const kit::PropertyRow<ElementView> TEMP_PROPERTIES[] = {
    {"SensorType",             cim::adap::UINT16, kit::constant("2")},
    {"LowerThresholdCritical", cim::adap::SINT32, tempThreshold(3)},
    {"LowerThresholdWarning",  cim::adap::SINT32, tempThreshold(1)},
    {"UpperThresholdCritical", cim::adap::SINT32, tempThreshold(2)},
    {"UpperThresholdWarning",  cim::adap::SINT32, tempThreshold(0)},
    {"SupportedThresholds",    cim::adap::UINT16, kit::constantList({"0", "1"})},
    {"SettableThresholds",     cim::adap::UINT16, kit::constantList({"0", "1"})},
    {"BaseUnits",              cim::adap::UINT16, kit::constant("2")},
    {"CurrentReading",         cim::adap::SINT32, [](const ElementView& v) -> kit::Value { return std::to_string(tempReadingOf(v)); }},
    {"ChassisTag",             cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
};
const kit::PropertyRow<ElementView> TEMP_PACKAGE_KEYS[] = {
    {"Tag",               cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v) + "_" + v.index; }},
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_PhysicalTemperatureSensor")},
};
const kit::PropertyRow<ElementView> TEMP_PACKAGE_PROPERTIES[] = {
    {"SensorId",   cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.index; }},
    {"ChassisTag", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
};
// clang-format on

const kit::ClassRows<ElementView> TEMP_ROWS{"EnclosureTemperatureSensorProvider", "EnclosureTemperatureSensor",
                                            TEMP_DEVICE_KEY, kit::rows(TEMP_KEYS), kit::rows(TEMP_PROPERTIES)};
const kit::ClassRows<ElementView> TEMP_PACKAGE_ROWS{"PhysicalTemperatureSensorProvider", "PhysicalTemperatureSensor",
                                                    TEMP_TAG_KEY, kit::rows(TEMP_PACKAGE_KEYS),
                                                    kit::rows(TEMP_PACKAGE_PROPERTIES)};

void tempSensors(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    walkLiveElements(enclosure, ElementKind::TEMPERATURE, wanted,
                     "EnclosureTemperatureSensorProvider::populateEnclosureTemperatureSensorDetails", out);
}

void tempPackages(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(enclosure->getTopLevelSystem());
    walkElements(enclosure, ElementKind::TEMPERATURE, wanted, controller != nullptr ? sasOf(controller) : std::string(),
                 "", out);
}

// The enclosure a modification names: its OID, the controller that writes it and its number.
struct TempTarget {
    fwk::dtype::OID oid;
    vxk::dtype::InternalController* controller = nullptr;
    long long enclosureNumber = 0;
};

// The enclosure of "<enclosure>_<...>" and SystemName that has temperature sensors, first found
// (under the caller's read hold).
std::optional<TempTarget> tempTargetOf(const std::string& enclosurePart, const std::string& systemName,
                                       const char* step) {
    ObjectList const enclosures = allEnclosures();
    for (fwk::dtype::RepositoryObject* object : *enclosures) {
        fwk::dtype::RepositoryObject* enclosure = asEnclosure(object, step, "Enclosure object is NULL");
        vxk::dtype::InternalController* controller = controllerOf(enclosure, step, "InternalController pointer is NULL");
        if (enclosure->getValueAttributeStr(enclattr::DEVICE_ID) == enclosurePart && sasOf(controller) == systemName &&
            enclosure->getValueAttributeInt(sourceOf(ElementKind::TEMPERATURE).count) > 0)
            return TempTarget{enclosure->getOID(), controller, enclosure->getValueAttributeInt(enclattr::DEVICE_ID)};
    }
    return std::nullopt;
}

// The threshold byte of a client's temperature: a whole number of degrees (blanks around it
// allowed) that the byte holds with its 20-degree offset; anything else is refused (code 4)
// rather than written as another value.
unsigned char tempThresholdByte(const std::string& text, const char* property, const char* step) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    std::size_t const start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    std::size_t const digits = at;
    while (at < text.size() && at - digits < 4 && std::isdigit(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    bool ok = at > digits;
    long long const degrees = ok ? std::stoll(text.substr(start, at - start)) : 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    ok = ok && at == text.size() && degrees + TEMP_OFFSET >= 0 && degrees + TEMP_OFFSET <= 255;
    if (!ok) {
        env::Trace::traceErrorFormat("%s: %s '%s' is not a temperature the enclosure can hold", step, property,
                                     text.c_str());
        throw cim::adap::CimException(step, cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                      std::string(property) + " is not a temperature the enclosure can hold",
                                      __LINE__, __FILE__);
    }
    return static_cast<unsigned char>(degrees + TEMP_OFFSET);
}

} // namespace

// ---- QVK_EnclosureTemperatureSensor ----

EnclosureTemperatureSensorProvider::EnclosureTemperatureSensorProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, TEMP_ROWS, "enclosureTemperatureSensor object is NULL") {}

kit::ObjectList EnclosureTemperatureSensorProvider::all() { return everyElement("Enclosure object is NULL", tempSensors); }

// DeviceID "<enclosure>_<index>" with SystemName: the enclosure compared as text, and only one
// that has temperature sensors; the index read as a number (-1: every sensor).
kit::ObjectList EnclosureTemperatureSensorProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("EnclosureTemperatureSensorProvider::getMappedObjectList");
    std::string systemName;
    std::string enclosurePart;
    long long index = 0;
    if (!splitDeviceKey(key, systemName, enclosurePart, index))
        return nothing();
    return matching(fl.name(),
                    EnclosureMatch::byText("Enclosure object is NULL", "InternalController pointer is NULL", systemName,
                                           enclosurePart, EnclosureMatch::SAS_FIRST, EnclosureMatch::COUNT_ABOVE_ZERO,
                                           ElementKind::TEMPERATURE),
                    tempSensors, index);
}

// One command per sensor, with no repository lock held: its four thresholds.
void EnclosureTemperatureSensorProvider::readCard(ElementView& view) {
    if (view.liveController == nullptr || !view.liveAllowed)
        return;
    auto const element = static_cast<unsigned char>(env::System::stringToInt(view.index) & 0xFF);
    vxk::dtype::InternalController::_ENCL_ELEM_DATA thresholds{};
    if (view.liveController->getEnclElemInfo(static_cast<unsigned char>(view.enclosureNumber), TEMP_SENSOR_KIND,
                                             element, thresholds) == 0)
        view.thresholds = std::array<unsigned, 4>{thresholds.data[0], thresholds.data[1], thresholds.data[2],
                                                  thresholds.data[3]};
}

namespace {

// What a modification reads: a threshold given in another shape fails its read.
// clang-format off
const kit::ParameterRow TEMP_WRITTEN[] = {
    {"LowerThresholdWarning", cim::adap::SINT32, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"UpperThresholdWarning", cim::adap::SINT32, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// clang-format on

} // namespace

kit::Rows<kit::ParameterRow> EnclosureTemperatureSensorProvider::writtenProperties(bool creation) const {
    return creation ? kit::Rows<kit::ParameterRow>{nullptr, 0} : kit::rows(TEMP_WRITTEN);
}

std::unique_ptr<cim::adap::CimObjectPath> EnclosureTemperatureSensorProvider::updateInstance(
    const cim::adap::CimObjectPath& path, const cim::adap::CimInstance& instance) {
    env::FunctionLogger fl("EnclosureTemperatureSensorProvider::updateInstance");
    kit::RequestScope scope;
    return physicalUpdate(fl.name(), [&]() -> std::unique_ptr<cim::adap::CimObjectPath> {
        std::string const deviceId = keyText(path, "DeviceID");
        std::string const systemName = keyText(path, "SystemName");
        std::string::size_type const underscore = deviceId.find('_');
        if (underscore == std::string::npos)
            refuseUpdate(fl.name(), "DeviceID \"" + deviceId + "\" has no \"_\": it names no temperature sensor");
        std::optional<TempTarget> target;
        {
            fwk::rep::RepositoryReadLock hold;
            target = tempTargetOf(deviceId.substr(0, underscore), systemName, fl.name());
        }
        if (!target)
            refuseUpdate(fl.name(), "the path names no enclosure with temperature sensors");
        // The card is asked with one byte for the enclosure: a larger device id would name another.
        if (target->enclosureNumber < 0 || target->enclosureNumber > 255)
            refuseUpdate(fl.name(), "the enclosure's device id is above 255: its thresholds cannot be written");
        unsigned char thresholds[2] = {};  // lower, upper
        const char* const names[2] = {"LowerThresholdWarning", "UpperThresholdWarning"};
        const char* const missing[2] = {"LOWER_THRESHOLD_WARNING is NULL", "UPPER_THRESHOLD_WARNING is NULL"};
        for (int i = 0; i < 2; ++i) {
            cim::adap::CimValue const value = instance.getProperty(names[i]);
            if (value.getType() == cim::adap::NUL)
                refuseUpdate(fl.name(), missing[i]);
            thresholds[i] = tempThresholdByte(value.getValue(), names[i], fl.name());
        }
        // An upper warning below the lower one leaves no temperature unwarned: refused unsent.
        if (thresholds[1] < thresholds[0]) {
            env::Trace::traceErrorFormat("%s: UpperThresholdWarning is below LowerThresholdWarning", fl.name());
            throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                          "UpperThresholdWarning is below LowerThresholdWarning", __LINE__, __FILE__);
        }
        vxk::dtype::InternalController::_ENCL_ELEM_DATA_SET record{};
        record.data[0] = thresholds[1];
        record.data[1] = thresholds[0];
        // No repository lock is held: the enclosure's overall thresholds are written, checked by
        // the card against those of its first sensor.
        if (target->controller->setEnclElemData(static_cast<unsigned char>(target->enclosureNumber), TEMP_SENSOR_KIND,
                                                record) != 0)
            refuseUpdate(fl.name(), "the enclosure refused the warning thresholds (setEnclElemData failed)");
        auto* stored = kit::resolveAgain<vxk::dtype::Enclosure>(target->oid);
        if (stored != nullptr) {
            fwk::dvapi::UpdateTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(
                transaction.id(), new vxk::dtype::Enclosure(target->oid, stored->getTopLevelSystem()));
            transaction.end();
        }
        return std::make_unique<cim::adap::CimObjectPath>(path);
    });
}

// ---- QVK_PhysicalTemperatureSensor ----

PhysicalTemperatureSensorProvider::PhysicalTemperatureSensorProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, TEMP_PACKAGE_ROWS, "physical temperature sensor Details Object is NULL") {}

kit::ObjectList PhysicalTemperatureSensorProvider::all() { return everyElement("Enclosure Object is NULL", tempPackages); }

// Tag "<SAS>_<enclosure>_<index>": a Tag that begins with "_" or lacks either "_" names nothing;
// the enclosure compared as text; a negative index names nothing.
kit::ObjectList PhysicalTemperatureSensorProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("PhysicalTemperatureSensorProvider::getMappedObjectList");
    return matchingThreePartKey(fl.name(), key.head, "Enclosure Object is NULL", "QuorvanHBA Object is NULL",
                                tempPackages);
}

} // namespace cim::prov::smi13::dod::physical
