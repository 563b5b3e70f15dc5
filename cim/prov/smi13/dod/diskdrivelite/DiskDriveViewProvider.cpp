/*
 * Describes each drive through tables of rows: snapshot() copies a drive's values into a
 * DriveViewValues, and the key and property rows then read that copy, not the drive. keySnapshot()
 * fills what the keys need, and snapshot() starts from its result, stopping there when the drive's
 * controller has no Controller object. ATTRIBUTE_ROWS serves twice, as the list of attributes to
 * copy and as the rows that show them. Its conditions read flags of the snapshot, so those must be
 * set before the copying starts.
 */
#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveViewProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::diskdrivelite {

namespace kit = cim::prov::kit;
using View = DriveViewValues;
using namespace cim::prov::kit::types;

namespace {

// (sic) kept as the system writes it
constexpr char MAP_CONTEXT[] = "DiskDriveVIewProvider::getMappedObjectList";
constexpr char KEY_CONTEXT[] = "DiskDriveViewProvider::populateKeyAttributes";
constexpr char CONTEXT[] = "DiskDriveViewProvider::populateNonKeyAttributes";

// Drive states the spare rows ask.
constexpr long long STATE_UNCONFIGURED_GOOD = 0;
// A drive in this state counts as an emergency spare when the controller also has
// USE_GLOBAL_SPARES_FOR_EMERGENCY set; an unconfigured good drive depends on
// USE_UNCONF_GOOD_FOR_EMERGENCY instead.
constexpr long long STATE_HOT_SPARE = 2;
// The commissioned-spare flag is read in this state alone; in other states DDCommissionedHotSpare
// is left out.
constexpr long long STATE_ONLINE = 24;

// Row conditions of the flash-health group. A drive with SMART under a controller that is not a
// Tidelane passes this one and smartOnly, so it shows life and threshold rows but no cage,
// location or module temperature.
bool flashOrSmart(const View& v) { return v.flashCard || v.smart; }
bool flashOnly(const View& v) { return v.flashCard; }
bool smartOnly(const View& v) { return v.smart; }

// The flash-health rows are optional: a drive whose flash-module or SMART data could not be read
// lacks some of them, and shows the others.
// clang-format off
const kit::AttributeRow<View> ATTRIBUTE_ROWS[] = {
    {"PDSlot_No",             STRING, pdattr::SLOT_NUMBER},
    {"PDIntfType",            STRING, pdattr::STATE_DDF_INTF},
    {"DDMediaType",           UINT8,  pdattr::MEDIA_TYPE},
    {"DDNominalRotationRate", UINT16, pdattr::ROTATIONAL_SPEED, [](const View& v) { return v.attributes.number(pdattr::MEDIA_TYPE) == 0; }},
    {"SEConsumableBlocks",    UINT64, pdattr::COERCED_SIZE},
    {"SENumberOfBlocks",      UINT64, pdattr::RAW_SIZE},
    {"DDTemperature",         UINT8,  pdattr::TEMPERATURE, [](const View& v) { return v.temperatureSupported; }},
    {"PDVendorID",            STRING, pdattr::INQUIRY_VENDOR_ID},
    {"PDProductID",           STRING, pdattr::INQUIRY_PRODUCT_ID},
    {"PDModelID",             STRING, pdattr::INQUIRY_PRODUCT_ID},
    {"PDRevisionLevel",       STRING, pdattr::INQUIRY_PRODUCT_VERSION},
    {"PDSerialNumber",        STRING, pdattr::INQUIRY_VENDOR_INFO},
    {"PDPartNumber",          STRING, pdattr::PART_NUMBER},
    {"PDId",                  STRING, pdattr::REF_DEVICE_ID},
    {"PDSeqNumber",           STRING, pdattr::SEQ_NUM},
    {"PDEnclId",              STRING, pdattr::ENCL_DEVICE_ID},
    {"PDEnclIndex",           STRING, pdattr::ENCL_INDEX},
    {"PDEnclConnectorIndex",  STRING, pdattr::CONNECTOR},
    {"DDPredictiveFailureCount", UINT32, pdattr::PRED_FAIL_COUNT},
    {"DDMediaErrorCount",     UINT32, pdattr::MEDIA_ERR_COUNT},
    {"DiskStatus",            UINT16, pdattr::FW_STATE},
    {"DDIneligibleForSSCD",   UINT8,  pdattr::INELIGIBLE_FOR_SSCD},
    {"DDIneligibleForLd",     UINT8,  pdattr::INELIGIBLE_FOR_LD},
    {"DDSSEEraseType",        UINT8,  pdattr::SECURE_ERASE_TYPE},
    {"SSDIsOnBoard",          UINT8,  pdattr::SSD_IS_ON_BOARD,         &flashOrSmart, true},
    {"SSDCage",               UINT8,  pdattr::SSD_CAGE,                &flashOnly,    true},
    {"SSDLocation",           UINT8,  pdattr::SSD_LOCATION,            &flashOnly,    true},
    {"SSDTemperature",        UINT16, pdattr::SSD_TEMPERATURE,         &flashOnly,    true},
    {"SSDFlashType",          UINT16, pdattr::SSD_FLASH_TYPE,          &flashOrSmart, true},
    {"SSDLifeCurveStatus",    UINT16, pdattr::SSD_LIFE_CURVE_STATUS,   &flashOrSmart, true},
    {"SSDLifeLeft",           UINT32, pdattr::SSD_LIFE_LEFT,           &flashOrSmart, true},
    {"SSDLifeLeftPrecision",  UINT32, pdattr::SSD_LIFE_LEFT_PRECISION, &flashOrSmart, true},
    {"SSDTemperatureWarningThreshold", UINT32, pdattr::SSD_TEMP_WARNING_THRESHOLD,      &flashOrSmart, true},
    {"SSDTemperatureErrorThreshold",   UINT32, pdattr::SSD_TEMP_ERROR_THRESHOLD,        &flashOrSmart, true},
    {"SSDLifeLeftWarningThreshold",    UINT32, pdattr::SSD_LIFE_LEFT_WARNING_THRESHOLD, &flashOrSmart, true},
    {"SSDLifeLeftErrorThreshold",      UINT32, pdattr::SSD_LIFE_LEFT_ERROR_THRESHOLD,   &flashOrSmart, true},
    {"SSDThermalThrottle",    UINT32, pdattr::SSD_THERMAL_THROTTLE,    &smartOnly,    true},
    {"SSDLockedUp",           UINT32, pdattr::SSD_LOCKED_UP,           &smartOnly,    true},
    {"SSDServiceable",        UINT32, pdattr::SSD_SERVICEABLE,         &smartOnly,    true},
};
// clang-format on

// A text of the snapshot, left out when empty (a row whose condition did not hold).
kit::Value unlessEmpty(const std::string& text) { return text.empty() ? kit::Value() : kit::Value(text); }
// Serves the computed rows from the copied attributes, so an id asked for here must be one that
// snapshot() reads by hand or that ATTRIBUTE_ROWS lists.
long long number(const View& v, int id) { return v.attributes.number(id); }

// Properties that need a derivation or a join of several values. A row returning an empty
// kit::Value leaves its property out of the instance.
const kit::PropertyRow<View> COMPUTED_ROWS[] = {
    {"Tag", STRING, [](const View& v) -> kit::Value {
         // With the SAS address "5000", enclosure 252 and device 8 the tag is "5000_252_8"; the
         // SAS address keeps equal slots of two controllers apart.
         return v.sas + "_" + v.attributes.text(pdattr::ENCL_DEVICE_ID) + "_" + v.attributes.text(pdattr::REF_DEVICE_ID);
     }},
    {"DDName", STRING, [](const View& v) -> kit::Value {
         return "Disk Drive_" + v.attributes.text(pdattr::ENCL_DEVICE_ID) + "_" + v.attributes.text(pdattr::REF_DEVICE_ID);
     }},
    {"SEBlockSize", UINT64, [](const View& v) { return unlessEmpty(v.blockSize); }},
    {"PDNegotiatedLinkSpeed", STRING, [](const View& v) -> kit::Value { return linkSpeedText(number(v, pdattr::LINK_SPEED)); }},
    {"PDMaxLinkSpeed", STRING, [](const View& v) -> kit::Value { return linkSpeedText(number(v, pdattr::DEVICE_SPEED)); }},
    {"DDOperationalStatus", UINT16, [](const View& v) {
         // One code derived from both the predicted-failure count and the firmware state, shown as
         // a list of one element.
         return kit::Value::list({operationalStatusOf(number(v, pdattr::PRED_FAIL_COUNT), number(v, pdattr::FW_STATE))});
     }},
    {"HealthState", UINT16, [](const View& v) -> kit::Value { return healthStateOf(number(v, pdattr::FW_STATE)); }},
    {"Availability", UINT16, [](const View& v) -> kit::Value { return availabilityOf(number(v, pdattr::FW_STATE)); }},
    {"DDStoragePool_InstanceID", STRING, [](const View& v) {
         // Pool "3" under the SAS address "5000" gives "5000_Storage Pool_3". The empty case is
         // tested first, or an unpooled drive would show an id that ends in the bare prefix.
         return v.pool.empty() ? kit::Value() : kit::Value(v.sas + "_Storage Pool_" + v.pool);
     }},
    {"DDStoragePool_ID", STRING, [](const View& v) { return unlessEmpty(v.pool); }},
    {"IsEmulated", BOOLEAN, [](const View& v) { return unlessEmpty(v.emulated); }},
    {"Capabilities", UINT16, [](const View& v) { return kit::Value::list(v.capabilities); }},
    {"FDESecurity", UINT16, [](const View& v) { return kit::Value::list(v.fdeSecurity); }},
    {"DDEmergencyHotSpare", UINT32, [](const View& v) { return unlessEmpty(v.emergencySpare); }},
    {"DDCommissionedHotSpare", UINT32, [](const View& v) { return unlessEmpty(v.commissionedSpare); }},
    {"PDPathSASAddress", STRING, [](const View& v) { return kit::Value::list(v.paths); }},
};

// VIEW_ROWS below takes its rows from this vector while it is itself being initialised.
// Namespace-scope objects of one source are initialised from top to bottom, so this definition has
// to stay above that one.
const std::vector<kit::PropertyRow<View>>& PROPERTY_ROWS =
    env::lasting(kit::joined(kit::rows(COMPUTED_ROWS), kit::propertyRows(kit::rows(ATTRIBUTE_ROWS), &View::attributes)));

// Gate of the two key rows that need the Controller object; the other three key rows are filled
// without it.
bool found(const View& v) { return v.controllerFound; }

// When the drive's controller has no Controller object, DDSystemName and ResourceType are left
// out, and the class names and the device id are still shown.
const kit::PropertyRow<View> KEY_ROWS[] = {
    {"DDCreationClassName", STRING, kit::constant("QVK_DiskDriveView")},
    {"DDSystemCreationClassName", STRING, [](const View& v) -> kit::Value { return v.systemClass; }},
    {"DDDeviceID", STRING, [](const View& v) -> kit::Value { return v.deviceId; }},
    {"DDSystemName", STRING, [](const View& v) { return found(v) ? kit::Value(v.systemName) : kit::Value(); }},
    {"ResourceType", UINT16, [](const View& v) { return found(v) ? kit::Value("2") : kit::Value(); }},
};

// The device id is split at its first underscore: "252_8" reaches byKey() with head "252", the
// enclosure, and tail "8", the device.
const kit::KeyCodec VIEW_KEY{"DDDeviceID", kit::KeyForm::FIRST_UNDERSCORE, nullptr, kit::SILENT_REFUSAL};

// Ties the key form, key rows and property rows together for the base class, which the constructor
// hands this table.
const kit::ClassRows<View> VIEW_ROWS{"DiskDriveViewProvider", "DiskDriveView", VIEW_KEY, kit::rows(KEY_ROWS),
                                     kit::rows(PROPERTY_ROWS)};

// The drive's Controller object (null when none has its controller's SAS address) and the
// drive's system name under it.
vxk::dtype::Controller* controllerObjectOf(const std::string& sas, const char* context, std::string& systemName) {
    // The controller is matched by SAS address. On a high-availability pair the name is the
    // cluster id, so a path that carries the cluster id matches whichever controller of the pair
    // the drive is found under.
    vxk::dtype::Controller* controller = inventoryBySas(sas, context);
    // When no Controller object is found, systemName keeps what the caller had in it, so callers
    // test the returned pointer before using the name.
    if (controller != nullptr)
        systemName = controller->isHA() ? controller->getValueAttributeStr(ctrlattr::CLUSTER_ID) : sas;
    return controller;
}

} // namespace

// An unlisted code still yields a text, so both link-speed properties are present on each
// described drive and "0" marks a speed that has no name here.
std::string linkSpeedText(long long code) {
    switch (code) {
    case 2:
        return "3 Gbps";
    case 3:
        return "6 Gbps";
    case 4:
        return "12 Gbps";
    default:
        return "0";
    }
}

DiskDriveViewProvider::DiskDriveViewProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, VIEW_ROWS) {}

DiskDriveViewProvider::~DiskDriveViewProvider() = default;

kit::ObjectList DiskDriveViewProvider::all() {
    // The null system leaves the search open to the drives of all controllers; the device type is
    // part of the query, so no filtering is needed afterwards.
    return objectsWithInt(nullptr, DEVICE_TYPE_DISK, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
}

// Device ids repeat between controllers, so the search starts from all drives with the wanted
// device id and narrows them by enclosure and then by system name. For "252_8" it takes the drives
// with device id 8, keeps those in enclosure 252, and returns the first whose system name equals
// the path's. No match gives an empty list, not null.
kit::ObjectList DiskDriveViewProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(MAP_CONTEXT);
    long long const enclosure = env::System::stringToLongLong(key.head);
    long long const device = env::System::stringToLongLong(key.tail);
    std::string const systemName = key.path->getKey("DDSystemName").getValue();
    ObjectList candidates = objectsWithInt(nullptr, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *candidates) {
        vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        // The enclosure is compared before the controller is resolved, so a drive in another
        // enclosure cannot fail this lookup through a missing Controller object.
        if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        vxk::dtype::InternalController* root = controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL");
        std::string name;
        // The system name cannot be compared without the Controller object, so a candidate lacking
        // one fails the request instead of being passed over.
        if (controllerObjectOf(sasAddressOf(root), fl.name(), name) == nullptr) {
            env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
            QVK_VERIFY(false, fl.name(), "QuorvanHBA Object is NULL");
        }
        if (name == systemName) {
            result->push_back(drive);
            break;
        }
    }
    return result;
}

// Collects just what KEY_ROWS show, plus the SAS address that snapshot() goes on to use. A missing
// Controller object is no failure here: it is traced, and the rows that depend on it stay out.
DriveViewValues DiskDriveViewProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::PhysicalDrive* drive = asDrive(object, KEY_CONTEXT, "PhysicalDrive Object is NULL");
    vxk::dtype::InternalController* root = controllerOf(drive, KEY_CONTEXT, "InternalController Object is NULL");
    View view;
    view.sas = sasAddressOf(root);
    view.systemClass = env::VENDOR_STRING + UNDERSCORE + systemClassWord(root);
    view.deviceId = shortDriveId(drive);
    // The call also fills view.systemName. On a null result that name stays empty, and the row's
    // found() test keeps the empty text from being shown.
    view.controllerFound = controllerObjectOf(view.sas, KEY_CONTEXT, view.systemName) != nullptr;
    if (!view.controllerFound)
        env::Trace::traceErrorFormat("%s: Controller not found", KEY_CONTEXT);
    return view;
}

// Order matters in this method: the keys come first, then the attributes read by hand and the
// support flags, and last the pass over ATTRIBUTE_ROWS whose conditions look at those earlier
// values.
DriveViewValues DiskDriveViewProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    View view = keySnapshot(object, request);
    vxk::dtype::PhysicalDrive* drive = asDrive(object, CONTEXT, "Physical Drive Object is NULL");
    vxk::dtype::InternalController* root = controllerOf(drive, CONTEXT, "QuorvanHBA Object is NULL");
    std::string systemName;
    // keySnapshot() keeps no pointer to the Controller object, just whether there was one, so it
    // is looked up again for its settings. The name filled in here is not used; the view already
    // has it.
    vxk::dtype::Controller* controller = controllerObjectOf(view.sas, CONTEXT, systemName);
    if (controller == nullptr)
        return view;  // the keys above only; the rows find nothing copied

    // Read ahead of the row pass for two reasons: the computed rows need LINK_SPEED and
    // DEVICE_SPEED, which no attribute row lists, and the rotation row's condition needs
    // MEDIA_TYPE to be present already.
    for (int id : {pdattr::ENCL_DEVICE_ID, pdattr::REF_DEVICE_ID, pdattr::LINK_SPEED, pdattr::DEVICE_SPEED,
                   pdattr::PRED_FAIL_COUNT, pdattr::FW_STATE, pdattr::MEDIA_TYPE})
        view.attributes.read(*drive, id);
    view.temperatureSupported = controller->getValueAttributeInt(ctrlattr::PD_OPS_SUPPORT_TEMPERATURE) != 0;

    std::uint32_t const blockSize = blockSizeOf(drive->getValueAttributeStr(pdattr::USER_DATA_BLOCK_SIZE));
    BLOCK_SIZE = blockSize;
    view.blockSize = std::to_string(blockSize);

    // Giving root limits the search to pools of the drive's own controller. Without a pool,
    // view.pool stays empty and both storage-pool properties are left out.
    vxk::dtype::Pool* pool =
        vxk::dtype::Pool::getPoolForDrive(drive->getValueAttributeStr(pdattr::DRIVE_DESCRIPTOR), root);
    if (pool != nullptr)
        view.pool = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);

    long long const emulation = controller->getValueAttributeInt(ctrlattr::SUPPORT_EMULATED_DRIVES);
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives:%d", CONTEXT, static_cast<int>(emulation));
    // With support equal to 1, an emulated block size of 512 gives TRUE and 0 gives FALSE. With
    // any other support value the text stays empty, so IsEmulated is absent and not FALSE.
    if (emulation == 1)
        view.emulated = drive->getValueAttributeInt(pdattr::EMULATED_BLOCK_SIZE) > 0 ? cim::adap::BOOLEAN_TRUE
                                                                                     : cim::adap::BOOLEAN_FALSE;
    view.capabilities = capabilitiesOf(drive).getValueCollection();
    view.fdeSecurity = fdeSecurityOf(drive).getValueCollection();

    long long const state = view.attributes.number(pdattr::FW_STATE);
    // With both settings on, a drive in state 2 or 0 gives "1". A drive in state 24 gives "0" here
    // and has its commissioned flag read as well. Without controller support both texts stay empty
    // and both properties are left out.
    if (controller->getValueAttributeInt(ctrlattr::SUPPORT_EMERGENCY_SPARES) != 0) {
        bool const emergency =
            (state == STATE_HOT_SPARE && controller->getValueAttributeInt(ctrlattr::USE_GLOBAL_SPARES_FOR_EMERGENCY) != 0) ||
            (state == STATE_UNCONFIGURED_GOOD &&
             controller->getValueAttributeInt(ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY) != 0);
        view.emergencySpare = emergency ? "1" : "0";
        if (state == STATE_ONLINE)
            view.commissionedSpare = drive->getValueAttributeInt(pdattr::COMMISSIONED_SPARE) != 0 ? "1" : "0";
    }

    view.flashCard = controller->isTidelane();
    // A drive whose allowed operations could not be read has no SMART flag: it reads as one
    // without SMART.
    fwk::dtype::ValueAttribute* smart = drive->getValueAttributePermissive(pdattr::SMART_SUPPORTED);
    // The permissive read returns null for a missing attribute, so the plain read is made just
    // when the attribute is known to exist.
    long long const smartFlag = smart != nullptr ? drive->getValueAttributeInt(pdattr::SMART_SUPPORTED) : 0;
    env::Trace::traceDebugFormat("%s -  smartSupported %d", CONTEXT, static_cast<int>(smartFlag));
    view.smart = smartFlag != 0;
    // Copies the attributes that the table names. flashCard, smart, temperatureSupported and
    // MEDIA_TYPE must be set by now; a flag set later would make its rows be judged on the default
    // value.
    kit::readAttributes(*drive, kit::rows(ATTRIBUTE_ROWS), view, view.attributes);

    // A drive without the path collection cannot be described at all, whereas a null entry inside
    // the collection is just skipped and the remaining addresses are still listed.
    fwk::dtype::CollectionAttribute* paths = drive->getCollectionAttribute(pdattr::PATH_SAS_ADDR);
    QVK_VERIFY(paths != nullptr, CONTEXT, "pathInfoSasAddress CollectionAttribute is NULL");
    fwk::dtype::CollectionIterator path = paths->iterator();
    while (path.hasNext()) {
        fwk::dtype::ValueAttribute* address = path.nextValue();
        if (address == nullptr)
            continue;
        std::string const text = address->getStrValue(false);
        env::Trace::traceDebugFormat("%s - PDsasAddr %s", CONTEXT, text.c_str());
        view.paths.push_back(text);
    }
    return view;
}

} // namespace cim::prov::smi13::dod::diskdrivelite
