/*
 * Presents each RAID controller of the repository as one flat CIM view instance, described by
 * tables of rows. Controllers come from all() or byKey(); keySnapshot() or snapshot() then copies
 * what is needed into a ControllerViewValues, and the row lambdas work on that copy, not on the
 * live object. snapshot() starts from keySnapshot(), so key and non-key values come from one
 * filled view. Within snapshot() the order matters: the flash card mark and the flag attributes
 * have to be in the view before the attribute rows are read, because the row conditions look at
 * them.
 */
#include "cim/prov/smi13/dod/base/ControllerViewProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <vector>

namespace cim::prov::smi13::dod::base {

namespace kit = cim::prov::kit;
using View = ControllerViewValues;
using namespace cim::prov::kit::types;

namespace {

// Passed along with the failure texts in keySnapshot(). It does not match that method's name, so
// look for this text when following a failed key back to the code.
constexpr char KEY_CONTEXT[] = "ControllerViewProvider::populateKeyAttributes";
constexpr char CONTEXT[] = "ControllerViewProvider::populateNonKeyAttributes";

// Compared in the CVRebuildRate row alone: a controller whose LIBTYPE equals this fails that row's
// condition even when its OPS_REBUILD_RATE flag is set.
constexpr long long LIBTYPE_IR1 = 0x1000000;

// The flags the conditions of the attribute rows ask and the boolean rows show; copied before the
// attribute rows.
constexpr int FLAGS[] = {ctrlattr::HW_TEMP_SENSOR_ROC, ctrlattr::HW_TEMP_SENSOR_CTRL, ctrlattr::OPS_REBUILD_RATE,
                         ctrlattr::OPS_CC_RATE,        ctrlattr::OPS_BGI_RATE,        ctrlattr::OPS_RECON_RATE,
                         ctrlattr::OPS_PATROL_RATE,    ctrlattr::LIBTYPE,             ctrlattr::ALARM_ENABLE,
                         ctrlattr::DISABLE_BATTERY_WARNING, ctrlattr::HW_PRESENT_ALARM,      ctrlattr::HW_PRESENT_BBU};

// A named function so that many rows can share its address as their condition. It reads the copied
// mark, which is false until snapshot() sets it.
bool flashCard(const View& v) { return v.flashCard; }
// Any nonzero number counts as set. The two temperature sensor rows are stricter and compare with
// exactly 1, so a value of 2 would pass here and fail there.
bool flag(const View& v, int id) { return v.attributes.number(id) != 0; }

// clang-format off
const kit::AttributeRow<View> ATTRIBUTE_ROWS[] = {
    {"CVTemperatureROC",     UINT8,  ctrlattr::TEMPERATURE_ROC,  [](const View& v) { return v.attributes.number(ctrlattr::HW_TEMP_SENSOR_ROC) == 1; }},
    {"CVTemperatureCtrl",    UINT8,  ctrlattr::TEMPERATURE_CTRL, [](const View& v) { return v.attributes.number(ctrlattr::HW_TEMP_SENSOR_CTRL) == 1; }},
    {"SVMetaData",           UINT16, ctrlattr::DDF_SIZE},
    {"SVOnlineFWUpdate",     UINT8,  ctrlattr::SUPPORT_RESET_NOW},
    {"SVEnablePI",           UINT8,  ctrlattr::ENABLE_PI},
    {"SVSupportKeelPath",    UINT8,  ctrlattr::SUPPORT_KEEL_PATH},
    {"SVSupportKeelPathWB",  UINT8,  ctrlattr::SUPPORT_KEEL_PATH_WB},
    {"SVControllerType",     UINT16, ctrlattr::TL_CONTROLLER_TYPE,   &flashCard},
    {"CVDDStatus",           UINT32, ctrlattr::TL_DD_STATUS,         &flashCard},
    {"CVAuxilaryPowerPresent",               UINT16, ctrlattr::TL_AUX_POWER_PRESENT,  &flashCard},
    {"CVControllerLifeCurveStatus",          UINT16, ctrlattr::TL_LIFE_CURVE_STATUS,  &flashCard},
    {"CVControllerSSDLifeLeft",              UINT32, ctrlattr::TL_SSD_LIFE_LEFT,      &flashCard},
    {"CVControllerTemperature",              UINT16, ctrlattr::TL_TEMPERATURE,        &flashCard},
    {"CVControllerLifeLeftWarningThreshold", UINT16, ctrlattr::TL_LIFE_LEFT_WARNING,         &flashCard},
    {"CVControllerLifeLeftErrorThreshold",   UINT16, ctrlattr::TL_LIFE_LEFT_ERROR,           &flashCard},
    {"CVControllerTemperatureWarningThreshold", UINT16, ctrlattr::TL_TEMPERATURE_WARNING,    &flashCard},
    {"CVControllerTemperatureErrorThreshold",   UINT16, ctrlattr::TL_TEMPERATURE_ERROR,      &flashCard},
    {"CVDeviceID",           UINT16, ctrlattr::PCI_DEV_ID},
    {"CVSubDeviceID",        UINT16, ctrlattr::PCI_SUB_DEV_ID},
    {"CVVendorID",           UINT16, ctrlattr::PCI_VENDOR_ID},
    {"CVSubVendorID",        UINT16, ctrlattr::PCI_SUB_VENDOR_ID},
    {"CVControllerID",       UINT16, ctrlattr::CONTROLLER_ID},
    {"CVPCIBusNumber",       UINT16, ctrlattr::PCI_BUS},
    {"CVPCIDeviceNumber",    UINT16, ctrlattr::PCI_DEVICE},
    {"CVRebuildRate",        UINT8,  ctrlattr::REBUILD_RATE,
     [](const View& v) { return flag(v, ctrlattr::OPS_REBUILD_RATE) && v.attributes.number(ctrlattr::LIBTYPE) != LIBTYPE_IR1; }},
    {"CVCheckConsistencyRate", UINT8, ctrlattr::CC_RATE,         [](const View& v) { return flag(v, ctrlattr::OPS_CC_RATE); }},
    {"CVBGIRate",            UINT8,  ctrlattr::BGI_RATE,         [](const View& v) { return flag(v, ctrlattr::OPS_BGI_RATE); }},
    {"CVReconstructionRate", UINT8,  ctrlattr::RECON_RATE,       [](const View& v) { return flag(v, ctrlattr::OPS_RECON_RATE); }},
    // (sic) kept as the system writes it
    {"CVPetrolReadRate",     UINT8,  ctrlattr::PATROL_READ_RATE, [](const View& v) { return flag(v, ctrlattr::OPS_PATROL_RATE); }},
    {"CVCoercionMode",       UINT32, ctrlattr::COERCION_MODE},
    {"CVCacheFlushInterval", UINT8,  ctrlattr::CACHE_FLUSH_INTERVAL},
    {"SVBiosVersion",        STRING, ctrlattr::IMAGE_BIOS_VERSION},
    {"SVFirmWareVesrion",    STRING, ctrlattr::IMAGE_APP_VERSION},
    {"CVSerialNumber",       STRING, ctrlattr::SERIAL_NO},
    {"CVFlashSize",          UINT16, ctrlattr::FLASH_SIZE},
    {"CVSeqNumber",          UINT16, ctrlattr::SEQ_NUM},
    {"CVSupport3PassErase",  UINT8,  ctrlattr::THREE_PASS_ERASE},
};
// clang-format on

// A flag attribute as a CIM boolean; `inverted` shows the attribute's sense reversed.
kit::Value booleanOf(const View& v, int id, bool inverted = false) {
    // The comparison works as an exclusive or. With DISABLE_BATTERY_WARNING at 1 and `inverted`
    // true, true != true gives false, so CVBatteryWarningEnabled shows false.
    return kit::boolean(flag(v, id) != inverted);
}

// Properties that are worked out rather than copied from one attribute. SVControllerType stands in
// both tables: here it is "2" for other controllers and an empty Value for a flash card, while the
// attribute row applies to flash cards alone. Keep the two conditions opposite, or one controller
// gets the property from both.
const kit::PropertyRow<View> COMPUTED_ROWS[] = {
    {"ElementName", STRING, [](const View& v) -> kit::Value { return v.elementName; }},
    {"SVOperationalStatus", UINT16, [](const View& v) -> kit::Value {
         // The rolled status comes first and a pinned cache adds a second entry: status "3" with
         // pinned cache gives "3", "32768".
         std::vector<std::string> values{v.rolledStatus};
         if (v.cachePinned)
             values.push_back("32768");
         return kit::Value::list(values);
     }},
    {"SVPrimaryStatus", UINT16, [](const View& v) -> kit::Value {
         // Only "2" and "6" are matched by name; "3" and whatever else might arrive falls to the
         // middle answer "2".
         return v.rolledStatus == "2" ? "1" : v.rolledStatus == "6" ? "3" : "2";
     }},
    {"SVStatusDescriptions", STRING, [](const View& v) -> kit::Value {
         // Splits the status the same way as SVPrimaryStatus, so a change to one split has to be
         // made in the other and in SVHealthState. The text is wrapped in a list of one entry.
         return kit::Value::list({v.rolledStatus == "2" ? "OK" : v.rolledStatus == "6" ? "Error" : "Degraded"});
     }},
    {"SVHealthState", UINT16, [](const View& v) -> kit::Value {
         // Safe mode boot wins over the roll-up: a controller with status "2" that booted in safe
         // mode shows "30" here, while SVPrimaryStatus still shows "1".
         if (v.safeModeBoot)
             return "30";
         return v.rolledStatus == "2" ? "5" : v.rolledStatus == "6" ? "15" : "10";
     }},
    {"SVControllerType", UINT16, [](const View& v) -> kit::Value { return v.flashCard ? kit::Value() : kit::Value("2"); }},
    {"CVCoercionSize", UINT32, [](const View& v) -> kit::Value { return v.coercionSize; }},
    {"CVMemorySize", UINT64, [](const View& v) -> kit::Value { return v.memorySize; }},
    {"CVAlarmEnabled", BOOLEAN, [](const View& v) { return booleanOf(v, ctrlattr::ALARM_ENABLE); }},
    {"CVBatteryWarningEnabled", BOOLEAN, [](const View& v) { return booleanOf(v, ctrlattr::DISABLE_BATTERY_WARNING, true); }},
    {"CVAlarmPresent", BOOLEAN, [](const View& v) { return booleanOf(v, ctrlattr::HW_PRESENT_ALARM); }},
    {"CVBBUPresent", BOOLEAN, [](const View& v) { return booleanOf(v, ctrlattr::HW_PRESENT_BBU); }},
};

// Has to stand above VIEW_ROWS, which takes its rows from this vector: objects at namespace scope
// in one file are initialized from top to bottom.
const std::vector<kit::PropertyRow<View>>& PROPERTY_ROWS =
    env::lasting(kit::joined(kit::rows(COMPUTED_ROWS), kit::propertyRows(kit::rows(ATTRIBUTE_ROWS), &View::attributes)));

// These rows may read only `sas` and `systemClass`, the two fields keySnapshot() fills. A key row
// that read another field would find its default value when only the key is built.
const kit::PropertyRow<View> KEY_ROWS[] = {
    {"SVCreationClassName", STRING, kit::constant("QVK_ControllerView")},
    {"SVDeviceID", STRING, [](const View& v) -> kit::Value { return v.sas; }},
    {"SVSystemCreationClassName", STRING, [](const View& v) -> kit::Value { return v.systemClass; }},
    {"ResourceType", UINT16, kit::constant("1")},
};

// SVDeviceID is the property that identifies an instance: its row shows the SAS address, and
// byKey() looks the controller up by that same text.
const kit::KeyCodec VIEW_KEY{"SVDeviceID", kit::KeyForm::TEXT, nullptr, kit::SILENT_REFUSAL};

const kit::ClassRows<View> VIEW_ROWS{"ControllerViewProvider", "ControllerView", VIEW_KEY, kit::rows(KEY_ROWS),
                                     kit::rows(PROPERTY_ROWS)};

} // namespace

std::string controllerViewElementName(const std::string& product, const std::string& bus, const std::string& device) {
    // Without a product name the numbers run together: bus "3" and device "0" end in "(30)",
    // against "(3,0)" in the form below.
    if (product.empty())
        return RAIDCONTROLLER + "(" + bus + device + ")";
    return product + "(" + bus + "," + device + ")";
}

std::string coercionSizeOf(long long mode, unsigned controllerId) {
    // The top byte of the id picks the table: 0x02000005 masked gives 0x02000000, so mode 0 means
    // "1024" here, while 0x01000005 goes on to the table below, where mode 0 means "0". Mode 2 is
    // known only to the second table and gives an empty text in this one.
    if ((controllerId & 0xFF000000u) == 0x02000000u)
        return mode == 0 ? "1024" : mode == 1 ? "128" : "";
    return mode == 0 ? "0" : mode == 1 ? "128" : mode == 2 ? "1024" : "";
}

ControllerViewProvider::ControllerViewProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, VIEW_ROWS) {}

ControllerViewProvider::~ControllerViewProvider() = default;

// Runs one query for each of the three PERSONALITY values; a controller with some other value is
// not listed.
kit::ObjectList ControllerViewProvider::all() {
    env::FunctionLogger fl("ControllerViewProvider::getMappedObjectList");
    ObjectList list = controllersWhere(ctrlattr::PERSONALITY, PERSONALITY_CONTROLLER_LINE);
    env::Trace::traceDebugFormat("%s - controllerListQV size : %d", fl.name(), static_cast<int>(list->size()));
    ObjectList integrated = controllersWhere(ctrlattr::PERSONALITY, PERSONALITY_INTEGRATED_RAID);
    env::Trace::traceDebugFormat("%s - controllerListIR size : %d", fl.name(), static_cast<int>(integrated->size()));
    ObjectList initiatorTarget = controllersWhere(ctrlattr::PERSONALITY, PERSONALITY_INITIATOR_TARGET);
    env::Trace::traceDebugFormat("%s - controllerListIT size : %d", fl.name(),
                                 static_cast<int>(initiatorTarget->size()));
    // The first list becomes the result, which is why its own size is traced before these inserts.
    // The lists hold pointers, so no controller is copied.
    list->insert(list->end(), integrated->begin(), integrated->end());
    list->insert(list->end(), initiatorTarget->begin(), initiatorTarget->end());
    env::Trace::traceDebugFormat("%s - controllerList size : %d", fl.name(), static_cast<int>(list->size()));
    return list;
}

// Goes by the address alone and applies no PERSONALITY test of its own, unlike all().
kit::ObjectList ControllerViewProvider::byKey(const kit::ParsedKey& key) {
    return controllersBySasAddress(key.head);
}

// Fills just the key fields and leaves the others at their defaults, so building a key needs no
// status roll-up and no attribute rows.
ControllerViewValues ControllerViewProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller = asController(object, KEY_CONTEXT, "Controller Object is NULL");
    View view;
    view.sas = attrText(controller, ctrlattr::SAS_ADDRESS);
    // The class name depends on the controller's InternalController object, not on the controller
    // itself, so a key cannot be built without it.
    vxk::dtype::InternalController* root = controllerObjectOf(controller, KEY_CONTEXT, "InternalController Object is NULL");
    view.systemClass = env::VENDOR_STRING + UNDERSCORE + systemClassWord(root);
    return view;
}

ControllerViewValues ControllerViewProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    View view = keySnapshot(object, request);
    vxk::dtype::Controller* c = asController(object, CONTEXT, "Controller Object is NULL");
    view.elementName = controllerViewElementName(attrText(c, ctrlattr::PRODUCT_NAME), attrText(c, ctrlattr::PCI_BUS),
                                                 attrText(c, ctrlattr::PCI_DEVICE));
    // `root` is used further down without a null test, which relies on controllerObjectOf() not
    // returning null.
    vxk::dtype::InternalController* root = controllerObjectOf(c, CONTEXT, "dynamic cast on icObj object is failed");
    // Worked out once and kept as text, so the four status properties derived from it agree within
    // one instance.
    view.rolledStatus = rolledPartsStatus(c, true);
    view.cachePinned = attrInt(c, ctrlattr::CACHE_PINNED) != 0;
    view.safeModeBoot = attrInt(c, ctrlattr::SAFE_MODE_BOOT) != 0;
    // Must be set before readAttributes() below, or the rows conditioned on flashCard would be
    // judged with the default false.
    view.flashCard = c->isTidelane();
    env::Trace::traceDebugFormat("%s - isTidelane : %d", CONTEXT, view.flashCard ? 1 : 0);
    view.coercionSize = coercionSizeOf(attrInt(c, ctrlattr::COERCION_MODE), root->getControllerId());
    // The shift multiplies by 1048576 and is done in 64 bits: 4096 becomes 4294967296, which no
    // longer fits in 32.
    view.memorySize = std::to_string(static_cast<std::uint64_t>(attrInt(c, ctrlattr::MEMORY_SIZE)) << 20);
    // Read without any condition, since the conditions themselves depend on them. A new row
    // condition or boolean row that asks for another attribute needs its id added to FLAGS.
    for (int id : FLAGS)
        view.attributes.read(*c, id);
    // The view goes in twice: whole, for the conditions to look at, and as `attributes`, where the
    // texts are stored next to the flags read above.
    kit::readAttributes(*c, kit::rows(ATTRIBUTE_ROWS), view, view.attributes);
    return view;
}

} // namespace cim::prov::smi13::dod::base
