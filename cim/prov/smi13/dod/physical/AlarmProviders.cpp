/*
 * Answers requests for enclosure alarms as three classes: the alarm device, its capabilities and
 * its physical package. Each class joins a set of property rows, which turn an ElementView into
 * values, with a filler function that walks the alarms of one enclosure into such views. Listing a
 * class runs its filler over the enclosures; looking up a key first takes the key apart, then runs
 * the same filler for the enclosure and index it names. The key rows and the key parsing therefore
 * have to agree on the text form. A key that cannot be split gives an empty answer.
 */
#include "cim/prov/smi13/dod/physical/ElementProviders.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <algorithm>
#include <typeinfo>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

namespace {

// The three codecs differ only in the property they read. A path that lacks this property fails;
// it does not give an empty list.
const kit::KeyCodec ALARM_DEVICE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec ALARM_INSTANCE_KEY{"InstanceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};
const kit::KeyCodec ALARM_TAG_KEY{"Tag", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

// An alarm whose common status byte is exactly 07h (not available, no other flag) is stopped.
bool alarmUnavailable(const ElementView& v) { return (v.statusWord & 0xFF) == 0x07; }
// The tone urgency bits of status byte 3: NON-CRIT alone sounds steady, CRIT alone alternating.
const char* alarmStateOf(const ElementView& v) {
    // Tested before the tone bits, so an unavailable alarm reports "0" even while a tone bit is
    // set: 02000007h gives "0", 02000000h gives "2".
    if (alarmUnavailable(v))
        return "0";
    // Bits 25 and 26 of the word, which are bits 1 and 2 of its top byte.
    switch ((v.statusWord >> 25) & 0x3) {
    // Only bit 25 is set, as in 02000000h.
    case 1:
        return "2";
    // Only bit 26 is set, as in 04000000h.
    case 2:
        return "3";
    // Neither bit or both bits: 00000000h and 06000000h both give "1".
    default:
        return "1";
    }
}

// clang-format off
const kit::PropertyRow<ElementView> ALARM_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return systemClassOf(v); }},
    {"SystemName",              cim::adap::STRING, [](const ElementView& v) -> kit::Value { return v.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_EnclosureAlarm")},
    {"DeviceID",                cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }},
};
// EnabledState and OperationalStatus follow the same test as AlarmState, so a status byte of 07h
// gives "3", "10" and "0" together. AudioIndicatorIsDisabled reads bit 30 on its own: 42000000h
// reports TRUE while AlarmState still says "2". HealthState is fixed and does not follow the
// status word.
const kit::PropertyRow<ElementView> ALARM_PROPERTIES[] = {
    {"ElementName",              cim::adap::STRING,  [](const ElementView& v) -> kit::Value { return "Enclosure Alarm " + v.index; }},
    {"EnabledState",             cim::adap::UINT16,  [](const ElementView& v) -> kit::Value { return alarmUnavailable(v) ? "3" : "2"; }},
    {"AudibleAlarm",             cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"VisibleAlarm",             cim::adap::BOOLEAN, kit::constant("FALSE")},
    {"Urgency",                  cim::adap::UINT16,  kit::constant("3")},
    {"AlarmState",               cim::adap::UINT16,  [](const ElementView& v) -> kit::Value { return alarmStateOf(v); }},
    {"HealthState",              cim::adap::UINT16,  kit::constant("5")},
    {"MotionAlarm",              cim::adap::BOOLEAN, kit::constant("FALSE")},
    {"OperationalStatus",        cim::adap::UINT16,  [](const ElementView& v) -> kit::Value { return kit::Value::list({alarmUnavailable(v) ? "10" : "2"}); }},
    {"AudioIndicatorIsDisabled", cim::adap::BOOLEAN, [](const ElementView& v) -> kit::Value { return (v.statusWord & 0x40000000) != 0 ? "TRUE" : "FALSE"; }},
    {"RegisteredName",           cim::adap::STRING,  kit::constant("Alarm Device Profile")},
};
// The same text as the DeviceID of the alarm. It carries no SAS address, so alarms behind two
// controllers can share one InstanceID, which the lookup by key has to settle.
const kit::PropertyRow<ElementView> ALARM_CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }},
};
// The lists are constants, the same for each alarm; only the name depends on the element.
const kit::PropertyRow<ElementView> ALARM_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",                     cim::adap::STRING, [](const ElementView& v) -> kit::Value { return "Enclosure Alarm " + v.index + " Capabilities"; }},
    {"RequestedAlarmStatesSupported",   cim::adap::UINT16, kit::constantList({"0", "1", "2", "3", "4", "5"})},
    {"AlarmIndicatorTypesConfigurable", cim::adap::UINT16, kit::constantList({"1"})},
};
// The lookup by key splits this Tag again at its underscores, so a change of its form has to be
// made in both places.
const kit::PropertyRow<ElementView> ALARM_PACKAGE_KEYS[] = {
    {"Tag",               cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v) + "_" + v.index; }},
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_PhysicalAlarm")},
};
// AlarmID repeats the DeviceID of the alarm device, which lets a client get from the package to
// the device; ChassisTag is the Tag without the index.
const kit::PropertyRow<ElementView> ALARM_PACKAGE_PROPERTIES[] = {
    {"AlarmID",    cim::adap::STRING, [](const ElementView& v) -> kit::Value { return shortIdOf(v); }},
    {"ChassisTag", cim::adap::STRING, [](const ElementView& v) -> kit::Value { return chassisTagOf(v); }},
};
// clang-format on

const kit::ClassRows<ElementView> ALARM_ROWS{"EnclosureAlarmProvider", "EnclosureAlarm", ALARM_DEVICE_KEY,
                                             kit::rows(ALARM_KEYS), kit::rows(ALARM_PROPERTIES)};
const kit::ClassRows<ElementView> ALARM_CAPABILITIES_ROWS{
    "EnclosureAlarmCapabilitiesProvider", "EnclosureAlarmCapabilities", ALARM_INSTANCE_KEY,
    kit::rows(ALARM_CAPABILITIES_KEYS), kit::rows(ALARM_CAPABILITIES_PROPERTIES)};
const kit::ClassRows<ElementView> ALARM_PACKAGE_ROWS{"PhysicalAlarmProvider", "PhysicalAlarm", ALARM_TAG_KEY,
                                                     kit::rows(ALARM_PACKAGE_KEYS), kit::rows(ALARM_PACKAGE_PROPERTIES)};

// Appends the views of one enclosure to `out`; `wanted` is the element index to keep. The device
// keys include the system's name and class, so this filler passes both the SAS address and the
// class word.
void alarmDevices(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    char const* const step = "EnclosureAlarmProvider::populateEnclosureAlarmDetails";
    vxk::dtype::InternalController* controller = controllerOf(enclosure, step, "Top Level Syatem  is NULL");
    walkElements(enclosure, ElementKind::ALARM, wanted, sasOf(controller), systemClassWordOf(controller), out);
}

// Works as alarmDevices does, for rows that show neither the system's name nor its class.
void alarmCapabilities(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    // The returned controller is not used; the call is made for its check, so an enclosure without
    // a controller is still reported under this step's name.
    controllerOf(enclosure, "EnclosureAlarmCapabilitiesProvider::populateAlarmDetails",
                 "InternalController Object is NULL");
    // The two blanks stand for the SAS address and the class word, so a new row that needs either
    // one has to have it passed here first.
    walkElements(enclosure, ElementKind::ALARM, wanted, "", "", out);
}

// The Tag begins with the SAS address, so that is passed; no package row shows the system class,
// so the class word stays blank.
void alarmPackages(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out) {
    vxk::dtype::InternalController* controller =
        controllerOf(enclosure, "PhysicalAlarmProvider::populatePhysicalAlarmDetails", "InternalController Object is NULL");
    walkElements(enclosure, ElementKind::ALARM, wanted, sasOf(controller), "", out);
}

} // namespace

// ---- QVK_EnclosureAlarm ----

EnclosureAlarmProvider::EnclosureAlarmProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, ALARM_ROWS, "EnclosureAlarmDetails Object is NULL") {}

kit::ObjectList EnclosureAlarmProvider::all() { return everyElement("Enclosure Object is NULL", alarmDevices); }

// DeviceID "<enclosure>_<index>" with SystemName: the enclosure compared as text, the index read
// as a number (a negative one names nothing).
kit::ObjectList EnclosureAlarmProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("EnclosureAlarmProvider::getMappedObjectList");
    std::string systemName;
    std::string enclosurePart;
    long long index = 0;
    // The index is looked at only after the split succeeded. A negative one has to stop here,
    // because the walk takes -1 as a request for every alarm, while a DeviceID names a single one.
    if (!splitDeviceKey(key, systemName, enclosurePart, index) || index < 0)
        return nothing();
    return matching(fl.name(),
                    EnclosureMatch::byText("Enclosure Object is NULL", "QuorvanHBA Object is NULL", systemName,
                                           enclosurePart, EnclosureMatch::CHECK_FIRST),
                    alarmDevices, index);
}

// ---- QVK_EnclosureAlarmCapabilities ----

EnclosureAlarmCapabilitiesProvider::EnclosureAlarmCapabilitiesProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, ALARM_CAPABILITIES_ROWS, "Enclosure Alarm object is NULL") {}

kit::ObjectList EnclosureAlarmCapabilitiesProvider::all() {
    return everyElement("Enclosure Object is NULL", alarmCapabilities);
}

// InstanceID "<enclosure>_<index>", both read as numbers: the enclosures of that device id,
// whatever their controller, taken in the order of their controllers' SAS addresses; the first
// that has the alarm answers. (Two controllers may each have an enclosure of one device id: the
// repository lists them in no fixed order.) A device id no enclosure has names nothing.
kit::ObjectList EnclosureAlarmCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    std::string::size_type const underscore = key.head.find('_');
    // An underscore in first place leaves no enclosure number, so "_3" names nothing. "12_3" is
    // read as enclosure 12, index 3.
    if (underscore == std::string::npos || underscore == 0)
        return nothing();
    long long const index = leadingNumber(key.head.substr(underscore + 1));
    // As for the alarm device, -1 must not reach the walk, where it would select every alarm.
    if (index < 0)
        return nothing();
    // The null system leaves the search open to the enclosures of all controllers, since the
    // InstanceID does not say which controller is meant.
    ObjectList const enclosures = objectsWithInt(nullptr, leadingNumber(key.head.substr(0, underscore)),
                                                 enclattr::DEVICE_ID, typeid(vxk::dtype::Enclosure));
    if (enclosures->empty())
        return nothing();
    std::vector<std::pair<std::string, fwk::dtype::RepositoryObject*>> bySas;
    for (fwk::dtype::RepositoryObject* object : *enclosures) {
        fwk::dtype::RepositoryObject* enclosure =
            asEnclosure(object, "EnclosureAlarmCapabilitiesProvider::getMappedObjectList()", "Enclosure Object is NULL");
        // The address is read once per enclosure and kept beside it, so the sort below compares
        // plain texts.
        bySas.emplace_back(sasOf(controllerOf(enclosure, "EnclosureAlarmCapabilitiesProvider::getMappedObjectList()",
                                              "InternalController Object is NULL")),
                           enclosure);
    }
    // Only the address is compared; enclosures with equal addresses keep the order in which the
    // repository listed them.
    std::stable_sort(bySas.begin(), bySas.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ElementView> views;
    for (auto const& entry : bySas) {
        alarmCapabilities(entry.second, index, views);
        // Stopping at the first hit keeps the answer to one enclosure. If enclosure 12 of the
        // lowest address has no alarm 3, `views` is still empty and enclosure 12 of the next
        // address is tried.
        if (!views.empty())
            break;
    }
    return listOf(views);
}

// ---- QVK_PhysicalAlarm ----

PhysicalAlarmProvider::PhysicalAlarmProvider(ProviderFacade* dispatcher)
    : ElementProvider(dispatcher, ALARM_PACKAGE_ROWS, "Enclosure PhysicalAlarm object is NULL") {}

kit::ObjectList PhysicalAlarmProvider::all() { return everyElement("Enclosure object is NULL", alarmPackages); }

// Tag "<SAS>_<enclosure>_<index>": both texts must be non-empty and are compared as they are, the
// enclosure must have alarms; the index read as a number (-1: every alarm).
kit::ObjectList PhysicalAlarmProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("PhysicalAlarmProvider::getMappedObjectList");
    std::string sas;
    std::string enclosurePart;
    std::string indexPart;
    // The empty tests come after the split has filled the parts; "_2_0" has no address and names
    // nothing.
    if (!splitAtTwoUnderscores(key.head, sas, enclosurePart, indexPart) || sas.empty() || enclosurePart.empty())
        return nothing();
    // Here a negative index is passed on to the walk, unlike in the two classes above.
    return matching(fl.name(),
                    EnclosureMatch::byText("Enclosure object is NULL", "topLevelSystem pointer is NULL", sas,
                                           enclosurePart, EnclosureMatch::SAS_FIRST, EnclosureMatch::COUNT_NOT_ZERO,
                                           ElementKind::ALARM),
                    alarmPackages, leadingNumber(indexPart));
}

} // namespace cim::prov::smi13::dod::physical
