#include "cim/prov/smi13/dod/physical/ElementProviders.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "vxk/dtype/InternalController.h"

#include <array>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

// What sets the four presence sensors apart: the kind of element, the word rule, whether a path
// with an empty SystemName, an empty enclosure or a negative index is refused before any look-up,
// and the check messages.
struct PresenceSensorRules {
    ElementKind kind;
    bool twoWay;
    bool refusesEmptyParts;
    const char* notEnclosure;
    const char* pathNotController;
};

namespace {

const kit::KeyCodec PRESENCE_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

// The key rows of one presence sensor class.
using PresenceKeyRows = std::array<kit::PropertyRow<ElementView>, 4>;
PresenceKeyRows presenceKeyRows(const char* className) {
    return {{{"SystemCreationClassName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return systemClassOf(v); }},
             {"SystemName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sas; }},
             {"CreationClassName", cim::adap::STRING, kit::constant(className)},
             {"DeviceID", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }}}};
}
kit::Rows<kit::PropertyRow<ElementView>> presenceRowsOf(const PresenceKeyRows& rows) { return {rows.data(), rows.size()}; }
const PresenceKeyRows PRESENCE_FAN_KEYS = presenceKeyRows("QVK_FanPresenceSensor");
const PresenceKeyRows PRESENCE_PSU_KEYS = presenceKeyRows("QVK_PowerSupplyPresenceSensor");
const PresenceKeyRows PRESENCE_ESM_KEYS = presenceKeyRows("QVK_ESMPresenceSensor");
const PresenceKeyRows PRESENCE_TEMP_KEYS = presenceKeyRows("QVK_EnclosureSensorPresent");
// clang-format off
// The reading is the element's status code as it stands; no state is derived from it.
const kit::PropertyRow<ElementView> PRESENCE_PROPERTIES[] = {
    {"SensorType",     cim::adap::UINT16, kit::constant("11")},
    {"CurrentReading", cim::adap::SINT32, [](const ElementView& v) -> kit::Value { return std::to_string(v.statusCode); }},
    {"PossibleStates", cim::adap::STRING, kit::constantList({"Not Present", "Present", "Unknown"})},
    {"ChassisTag",     cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
};
// clang-format on

const kit::ClassRows<ElementView> PRESENCE_FAN_ROWS{"FanPresenceSensorProvider", "FanPresenceSensor", PRESENCE_DEVICE_KEY,
                                                    presenceRowsOf(PRESENCE_FAN_KEYS), kit::rows(PRESENCE_PROPERTIES)};
const kit::ClassRows<ElementView> PRESENCE_PSU_ROWS{"PowerSupplyPresenceSensorProvider", "PowerSupplyPresenceSensor",
                                                    PRESENCE_DEVICE_KEY, presenceRowsOf(PRESENCE_PSU_KEYS),
                                                    kit::rows(PRESENCE_PROPERTIES)};
const kit::ClassRows<ElementView> PRESENCE_ESM_ROWS{"ESMPresenceSensorProvider", "ESMPresenceSensor", PRESENCE_DEVICE_KEY,
                                                    presenceRowsOf(PRESENCE_ESM_KEYS), kit::rows(PRESENCE_PROPERTIES)};
const kit::ClassRows<ElementView> PRESENCE_TEMP_ROWS{"EnclosureSensorPresentProvider", "EnclosureSensorPresent",
                                                     PRESENCE_DEVICE_KEY, presenceRowsOf(PRESENCE_TEMP_KEYS),
                                                     kit::rows(PRESENCE_PROPERTIES)};

const PresenceSensorRules PRESENCE_FAN_RULES{ElementKind::FAN, true, false, "Enclosure object is NULL",
                                             "InternalController pointer is NULL"};
const PresenceSensorRules PRESENCE_PSU_RULES{ElementKind::POWER_SUPPLY, false, false, "Enclosure object is NULL",
                                             "topLevelSystem pointer is NULL"};
const PresenceSensorRules PRESENCE_ESM_RULES{ElementKind::MODULE, false, false, "Enclosure object is NULL",
                                             "InternalController pointer is NULL"};
const PresenceSensorRules PRESENCE_TEMP_RULES{ElementKind::TEMPERATURE, false, true, "enclosure object is null",
                                              "topLevelSystem object is NULL"};

} // namespace

PresenceSensorProvider::PresenceSensorProvider(ProviderFacade* dispatcher, ClassRowsRef rows,
                                               const PresenceSensorRules& rules)
    : ElementProvider(dispatcher, rows.rows, rows.notDetail), m_Rules(rules) {}

void PresenceSensorProvider::sensorsOf(fwk::dtype::RepositoryObject* enclosure, long long wanted,
                                       std::vector<ElementView>& out) const {
    std::string const step = kit::stepName(classRows().providerName, "populateDetails");
    vxk::dtype::InternalController* controller = controllerOf(enclosure, step.c_str(), "Top Level Syatem  is NULL");
    walkElements(enclosure, m_Rules.kind, wanted, sasOf(controller),
                 m_Rules.twoWay ? twoWayWordOf(controller) : systemClassWordOf(controller), out);
}

kit::ObjectList PresenceSensorProvider::all() {
    std::string const step = kit::stepName(classRows().providerName, "getMappedObjectList");
    return detailsOf(*allEnclosures(), [&](fwk::dtype::RepositoryObject* object, std::vector<ElementView>& out) {
        sensorsOf(asEnclosure(object, step.c_str(), m_Rules.notEnclosure), ALL_ELEMENTS, out);
    });
}

// DeviceID "<enclosure>_<index>" with SystemName: the enclosure compared as text, and only one
// whose count of the kind is not 0; the index read as a number (-1: every element).
kit::ObjectList PresenceSensorProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(classRows().providerName, "getMappedObjectList"));
    std::string systemName;
    std::string enclosurePart;
    long long index = 0;
    if (!splitDeviceKey(key, systemName, enclosurePart, index))
        return nothing();
    if (m_Rules.refusesEmptyParts && (systemName.empty() || enclosurePart.empty() || index < 0))
        return nothing();
    return overEnclosures([&](fwk::dtype::RepositoryObject* object, std::vector<ElementView>& views) {
        fwk::dtype::RepositoryObject* enclosure = asEnclosure(object, fl.name(), m_Rules.notEnclosure);
        if (m_Rules.refusesEmptyParts && enclosure->getValueAttributeStr(enclattr::DEVICE_ID) != enclosurePart)
            return;
        std::string const sas = sasOf(controllerOf(enclosure, fl.name(), m_Rules.pathNotController));
        if (enclosure->getValueAttributeStr(enclattr::DEVICE_ID) == enclosurePart && sas == systemName &&
            enclosure->getValueAttributeInt(sourceOf(m_Rules.kind).count) > 0)
            sensorsOf(enclosure, index, views);
    });
}

FanPresenceSensorProvider::FanPresenceSensorProvider(ProviderFacade* dispatcher)
    : PresenceSensorProvider(dispatcher, {PRESENCE_FAN_ROWS, "Enclosure FanSensor object is NULL"}, PRESENCE_FAN_RULES) {}
PowerSupplyPresenceSensorProvider::PowerSupplyPresenceSensorProvider(ProviderFacade* dispatcher)
    : PresenceSensorProvider(dispatcher, {PRESENCE_PSU_ROWS, "enclosurePowerSupplySensor object is NULL"},
                             PRESENCE_PSU_RULES) {}
ESMPresenceSensorProvider::ESMPresenceSensorProvider(ProviderFacade* dispatcher)
    : PresenceSensorProvider(dispatcher, {PRESENCE_ESM_ROWS, "Enclosure object is NULL"}, PRESENCE_ESM_RULES) {}
EnclosureSensorPresentProvider::EnclosureSensorPresentProvider(ProviderFacade* dispatcher)
    : PresenceSensorProvider(dispatcher, {PRESENCE_TEMP_ROWS, "Enclosure Sensor Details is NULL"}, PRESENCE_TEMP_RULES) {}

} // namespace cim::prov::smi13::dod::physical
