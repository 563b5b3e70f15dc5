/*
 * Presents enclosure fans as three CIM classes: the logical device, the physical package and the
 * speed sensor. Each provider hands its own walk function to everyElement() for an enumeration and
 * to matching() or matchingMarkedKey() for a get, so both ways build their views alike. The walk
 * appends ElementView records, and the row tables turn a view into key and property values. The
 * walks treat an enclosure without a controller differently: one drops its fans, one goes on with
 * an empty SAS address, one fails a check. The texts written by the key tables must stay in the
 * form that byKey() takes apart.
 */
#include "cim/prov/smi13/dod/physical/ElementProviders.h"

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

namespace {

// Selects bits 24 to 26 of a fan's status word. After the shift by 24 the reading lies between 0
// and 7.
constexpr long long FAN_SPEED_CODE_MASK = 0x07000000;

// Shared by QVK_EnclosureFan and QVK_FanSpeedSensor, whose DeviceID both come from shortIdOf().
// This codec covers the DeviceID alone; both byKey() methods obtain SystemName separately.
const kit::KeyCodec FAN_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec FAN_TAG_KEY{"Tag", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

// The text "_Fan_" is also the marker PhysicalFanProvider::byKey() searches for, so the two must
// change together. A chassis tag "S_3" with index "2" gives "S_3_Fan_2".
std::string fanTag(const ElementView& v) { return chassisTagOf(v) + "_Fan_" + v.index; }

// The status code of a fan as OperationalStatus and HealthState; a noncritical fan reports OK.
std::pair<const char*, const char*> fanStatusOf(long long code) {
    // The first text of a pair goes to OperationalStatus, the second to HealthState. Code 3 shares
    // the answer of code 1, and code 4 gives {"7", "30"}.
    switch (code) {
    case 1:
    case 3:
        return {"2", "5"};
    case 2:
        return {"6", "25"};
    case 4:
        return {"7", "30"};
    case 7:
        return {"13", "20"};
    // Codes without a case of their own, such as 0 or 5, end here, so both properties still get a
    // value.
    default:
        return {"0", "0"};
    }
}

// clang-format off
const kit::PropertyRow<ElementView> FAN_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return systemClassOf(v); }},
    {"SystemName",              cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_EnclosureFan")},
    {"DeviceID",                cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }},
};
// HealthState and OperationalStatus each call fanStatusOf() on the same statusCode, so they come
// from one pair and cannot disagree. OperationalStatus is an array property, hence the list around
// its single entry.
const kit::PropertyRow<ElementView> FAN_PROPERTIES[] = {
    {"Caption",           cim::adap::STRING,  kit::constant("A Cooling Device for the Enclosure")},
    {"ElementName",       cim::adap::STRING,  kit::constant("Cooling Device__Fan")},
    {"DesiredSpeed",      cim::adap::UINT64,  kit::constant("100")},
    {"VariableSpeed",     cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"HealthState",       cim::adap::UINT16,  [](const ElementView& v) -> kit::Value { return fanStatusOf(v.statusCode).second; }},
    {"OperationalStatus", cim::adap::UINT16,  [](const ElementView& v) -> kit::Value { return kit::Value::list({fanStatusOf(v.statusCode).first}); }},
    {"Instance_ID",       cim::adap::STRING,  [](const ElementView& v) -> kit::Value { return fanTag(v); }},
    {"ChassisTag",        cim::adap::STRING,  [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
    {"RegisteredName",    cim::adap::STRING,  kit::constant("Fan")},
};
// These keys hold no system class or system name: the Tag alone tells one package from another,
// because it already contains the chassis tag.
const kit::PropertyRow<ElementView> FAN_PACKAGE_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_PhysicalFan")},
    {"Tag",               cim::adap::STRING, [](const ElementView& v) -> kit::Value { return fanTag(v); }},
};
const kit::PropertyRow<ElementView> FAN_PACKAGE_PROPERTIES[] = {
    {"PackageType", cim::adap::UINT16, kit::constant("7")},
    {"ChassisTag",  cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
};
// The same fan has the same DeviceID here as in FAN_KEYS; the CreationClassName separates the
// sensor from the device.
const kit::PropertyRow<ElementView> FAN_SPEED_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return systemClassOf(v); }},
    {"SystemName",              cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_FanSpeedSensor")},
    {"DeviceID",                cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }},
};
// CurrentReading is a speed code taken from the status word, not a measured speed. A word of
// 0x05120000 is masked to 0x05000000 and shifted to 5, so the bits outside the mask have no
// influence.
const kit::PropertyRow<ElementView> FAN_SPEED_PROPERTIES[] = {
    {"SensorType",     cim::adap::UINT16, kit::constant("5")},
    {"BaseUnits",      cim::adap::UINT16, kit::constant("19")},
    {"CurrentReading", cim::adap::SINT32, [](const ElementView& v) -> kit::Value { return std::to_string((v.statusWord & FAN_SPEED_CODE_MASK) >> 24); }},
};
// clang-format on

const kit::ClassRows<ElementView> FAN_ROWS{"EnclosureFanProvider", "EnclosureFan", FAN_DEVICE_KEY, kit::rows(FAN_KEYS),
                                           kit::rows(FAN_PROPERTIES)};
// The row objects refer to the codec and tables above them and have to stay below those
// definitions.
const kit::ClassRows<ElementView> FAN_PACKAGE_ROWS{"PhysicalFanProvider", "PhysicalFan", FAN_TAG_KEY,
                                                   kit::rows(FAN_PACKAGE_KEYS), kit::rows(FAN_PACKAGE_PROPERTIES)};
const kit::ClassRows<ElementView> FAN_SPEED_ROWS{"FanSpeedSensorProvider", "FanSpeedSensor", FAN_DEVICE_KEY,
                                                 kit::rows(FAN_SPEED_KEYS), kit::rows(FAN_SPEED_PROPERTIES)};

// The fans of one enclosure as QVK_EnclosureFan shows them: the controller's class word is that of
// the Controller object with the fan's SAS address. Without one the enclosure's fans are left out
// after an ERROR trace, so the other controllers' fans still answer.
void fanDevices(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    env::FunctionLogger fl("EnclosureFanProvider::populateKeyAttributes");
    // An enclosure whose top-level system is no InternalController does not fail here; it
    // continues with an empty SAS address and is judged by the lookup further down.
    auto* owner = dynamic_cast<vxk::dtype::InternalController*>(enclosure->getTopLevelSystem());
    std::string const sas = owner != nullptr ? sasOf(owner) : std::string();
    // The vector may already hold the fans of other enclosures. The old size marks where this
    // enclosure's fans start, so that the later steps touch only those.
    std::size_t const first = out.size();
    walkElements(enclosure, ElementKind::FAN, wanted, sas, "", out);
    // Leaving before the controller lookup keeps an enclosure without a wanted fan from causing an
    // ERROR trace.
    if (out.size() == first)
        return;
    vxk::dtype::Controller* inventory = controllerBySas(sas, fl.name(), "controller Object is NULL");
    // The lookup gives an inventory Controller object; the class word needs the InternalController
    // above it. A null lookup result and a top-level system of another type both end in the null
    // branch below.
    auto* controller =
        inventory != nullptr ? dynamic_cast<vxk::dtype::InternalController*>(inventory->getTopLevelSystem()) : nullptr;
    if (controller == nullptr) {
        env::Trace::traceErrorFormat("%s: no controller for SAS address '%s': the fans of enclosure %s are left out",
                                     fl.name(), sas.c_str(), enclosure->getValueAttributeStr(enclattr::DEVICE_ID).c_str());
        // Removes only what this call appended. With 4 views present on entry and 6 now, the last
        // 2 go and the first 4 stay.
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        return;
    }
    // The walk ran with an empty class word, so the word is filled in afterwards, determined once
    // for all fans of the enclosure.
    std::string const word = controllerClassWordOf(controller);
    for (std::size_t i = first; i < out.size(); ++i)
        out[i].systemClassWord = word;
}

void fanPackages(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    // No controller is required here: the package tables never ask for the system class, so the
    // class word stays empty, and a missing controller only leaves the SAS address empty.
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(enclosure->getTopLevelSystem());
    walkElements(enclosure, ElementKind::FAN, wanted, controller != nullptr ? sasOf(controller) : std::string(), "", out);
}

void fanSpeeds(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    char const* const step = "FanSpeedSensorProvider::populateEnclosureFanSpeedDetails";
    // Unlike the other two walks, this one fails the check when the enclosure has no
    // InternalController, before any view is appended.
    vxk::dtype::InternalController* controller = controllerOf(enclosure, step, "Top Level Syatem  is NULL");
    walkElements(enclosure, ElementKind::FAN, wanted, sasOf(controller), twoWayWordOf(controller), out);
}

} // namespace

// ---- QVK_EnclosureFan ----

EnclosureFanProvider::EnclosureFanProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, FAN_ROWS, "EnclosureFanDetails Object is NULL") {}

kit::ObjectList EnclosureFanProvider::all() { return everyElement("ptr_Enclosure Object is NULL", fanDevices); }

// DeviceID "<enclosure>_<index>", both read from one stream; SystemName read only once the
// DeviceID has its "_". The enclosure is compared as a number.
kit::ObjectList EnclosureFanProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("EnclosureFanProvider::getMappedObjectList");
    std::string::size_type const underscore = key.head.find('_');
    if (underscore == std::string::npos)
        return nothing();
    long long enclosureId = 0;
    long long index = 0;
    // For "12_3" the underscore is at position 2, so "12" becomes the enclosure id and "3" the
    // index.
    diskdrivelite::readTwoNumbers(key.head.substr(0, underscore), key.head.substr(underscore + 1), enclosureId, index);
    std::string const systemName = keyText(*key.path, "SystemName");
    return matching(fl.name(),
                    EnclosureMatch::byNumber("ptr_EnclObj is NULL", "tls Object is NULL", systemName, enclosureId),
                    fanDevices, index);
}

// ---- QVK_PhysicalFan ----

PhysicalFanProvider::PhysicalFanProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, FAN_PACKAGE_ROWS, "encl_fan object is NULL") {}

kit::ObjectList PhysicalFanProvider::all() { return everyElement("ptr_Enclosure object is NULL", fanPackages); }

// Tag "<SAS>_<enclosure>_Fan_<index>": both numbers read from one stream, the enclosure compared
// as a number, the index passed on as read (-1: every fan).
kit::ObjectList PhysicalFanProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("PhysicalFanProvider::getMappedObjectList");
    // The marker has to equal the text fanTag() puts between the chassis tag and the index;
    // otherwise a Tag from an enumeration could not be found again by a get.
    return matchingMarkedKey(fl.name(), key.head, "_Fan_", "ptr_EnclObj is NULL", "tls object is NULL", fanPackages);
}

// ---- QVK_FanSpeedSensor ----

FanSpeedSensorProvider::FanSpeedSensorProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, FAN_SPEED_ROWS, "Enclosure Fan speed Details object is NULL") {}

kit::ObjectList FanSpeedSensorProvider::all() { return everyElement("Enclosure object is NULL", fanSpeeds); }

// DeviceID "<enclosure>_<index>" with SystemName: the enclosure compared as text; a DeviceID that
// begins with "_" or a negative index names nothing.
kit::ObjectList FanSpeedSensorProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("FanSpeedSensorProvider::getMappedObjectList");
    std::string systemName;
    std::string enclosurePart;
    long long index = 0;
    // splitDeviceKey() has to come first, since it fills the values that the other two conditions
    // test. Refusing negative numbers also keeps -1, which asks a walk for every fan, from being
    // reached through a key.
    if (!splitDeviceKey(key, systemName, enclosurePart, index) || enclosurePart.empty() || index < 0)
        return nothing();
    EnclosureMatch match = EnclosureMatch::byText("Enclosure Object is NULL", "InternalController Object is NULL",
                                                  systemName, enclosurePart);
    // This text ends in "()" and so differs from fl.name(), which matching() receives separately.
    match.enclosureStep = "FanSpeedSensorProvider::getMappedObjectList()";
    return matching(fl.name(), match, fanSpeeds, index);
}

} // namespace cim::prov::smi13::dod::physical
