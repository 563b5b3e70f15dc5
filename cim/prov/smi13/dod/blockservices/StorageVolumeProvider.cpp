/*
 * Publishes virtual disks as storage volume instances, reports when their state turns good or bad,
 * and runs the methods that act on a volume. A read goes through all, allOf, byKey or relatedBy to
 * pick volumes, then keySnapshot and snapshot copy their data into a VolumeValues, and readCard
 * afterwards adds what the controller itself must answer. The property rows format that struct and
 * nothing else, with inventoryFound deciding whether the larger part of them shows a value. A
 * method call goes from executeMethod through the method table to a member function, which checks
 * its arguments, calls the controller and maps the status to a return code.
 */
#include "cim/prov/smi13/dod/blockservices/StorageVolumeProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "env/Lasting.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSpans.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"
#include "env/Hex.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// Besides being a name, this is the prefix of the foreground job text and of the element name that
// snapshot builds, so changing it changes published values.
const char* const StorageVolumeProvider::STORAGEVOLUME = "StorageVolume";

namespace {
const char* const PARAM_INDICATOR_ON = "IndicatorOn";
} // namespace

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using diskdrivelite::ObjectList;
using namespace cim::prov::kit::types;

// The names the volume's steps carry in their checks and traces.
constexpr char VOLUME_KEY_CONTEXT[] = "StorageVolumeProvider::populateKeyAttributes";
constexpr char VOLUME_CONTEXT[] = "StorageVolumeProvider::populateNonKeyAttributes";
constexpr char VOLUME_DRIVES_CONTEXT[] = "StorageVolumeProvider::deferNonKeyAttributes";

CimValue volumeResult(const std::string& code) { return CimValue(code, cim::adap::UINT32); }

// A null object fails the check just as an object of another type does, because dynamic_cast of a
// null pointer gives null. The caller supplies the context and message so that the trace names its
// own step.
vxk::dtype::VirtualDisk* asVolume(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
    QVK_VERIFY(volume != nullptr, context, message);
    return volume;
}

// The comparison is on text: whatever is not exactly "0" counts as set, an empty text included.
bool nonZeroText(fwk::dtype::RepositoryObject* object, int key) { return object->getValueAttributeStr(key) != "0"; }

// For attributes that some volumes do not carry. The permissive read gives null for a missing one,
// which counts as false here instead of failing the whole volume.
bool optionalFlag(fwk::dtype::RepositoryObject* object, int key) {
    fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(key);
    return value != nullptr && value->getIntValue() != 0;
}

// Status of the controller operations that answer 0, 50 (the volume is busy) or a failure.
std::string busyOrFailed(std::uint32_t status) {
    // For example, 0 gives RETURN_SUCCESS, 50 gives RETURN_IN_USE and 3 gives RETURN_FAILED.
    // Methods whose controller call has no busy answer do their own mapping.
    return status == 0 ? RETURN_SUCCESS : status == 50 ? RETURN_IN_USE : RETURN_FAILED;
}

// Parity blocks by primary RAID level; a level whose drive count leaves no divisor has none.
std::string parityBlocks(const std::string& level, long long size, long long drives) {
    // Level 1 takes half the size whatever the drive count: 1000 blocks give 500.
    if (level == "1")
        return std::to_string(size / 2);
    // The divisor is the number of data drives: 3000 blocks on 4 drives give 3000 / 3 = 1000. The
    // guard on the drive count keeps a single drive from causing a division by zero.
    if (level == "5" && drives > 1)
        return std::to_string(size / (drives - 1));
    // Two drives' worth of parity: 4000 blocks on 6 drives give 4000 / 4 * 2 = 2000. The division
    // comes first, so a remainder is dropped before doubling; 4003 blocks also give 2000.
    if (level == "6" && drives > 2)
        return std::to_string((size / (drives - 2)) * 2);
    return "";
}

// Indications: an indication names the volume's controller by its SAS address.
std::string volumeIdText(fwk::dtype::RepositoryObject* object, const char* step) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, step, "vd Object is NULL");
    return controllerSasAddress(diskdrivelite::controllerOf(volume, step, "icObj Object is NULL"));
}

// The constructor hands this row to the lifecycle hooks. It ties the events of virtual disks to
// volumeIdText, which supplies the text that identifies the source of an indication.
const cim::prov::kit::ListenRow& VOLUME_LISTEN = env::lasting(cim::prov::kit::ListenRow{
    "StorageVolumeProvider", &typeid(vxk::dtype::VirtualDisk), "StorageVolumeProvider for Virtual Disk configuration events",
    &volumeIdText, nullptr, nullptr});

// The status, health and extent status of a volume, and the high-availability, atomic-write
// and DLC values its controller's Controller objects allow (records: those of its controller id).
void readStatus(VolumeValues& v, vxk::dtype::VirtualDisk* volume, vxk::dtype::InternalController* controller,
                long long arrayRef) {
    VolumeStateShown const shown =
        volumeStateShown(volume->getValueAttributeInt(vdattr::STATE), UnknownVolumeState::SHOWN_UNKNOWN);
    // The list starts with one status taken from the volume's state; readCard may append a second
    // one for a drive with a full bad-block table.
    v.status = {shown.status};
    if (shown.description)
        v.descriptions = {*shown.description};
    v.health = shown.health;
    bool const spare = protectedBySpare(controller, arrayRef, "StorageVolumeProvider::populateNonKeyAttributes()");
    bool const badBlocks = volume->getValueAttributeInt(vdattr::BAD_BLOCKS) != 0;
    bool const pinnedCache = volume->getValueAttributeInt(vdattr::PINNED_CACHE) != 0;
    // The three inputs come from different places: spare protection from the array and its
    // controller, bad blocks and pinned cache from the volume itself.
    v.extentStatus = volumeExtentStatus(spare, badBlocks, pinnedCache);

    std::uint32_t const controllerId = controller->getControllerId();
    // The null system means that the search covers every system, since the Controller objects are
    // matched by their controller id and not by the system that holds them.
    ObjectList records = diskdrivelite::objectsWithInt(nullptr, controllerId, diskdrivelite::ctrlattr::CONTROLLER_ID,
                                                       typeid(vxk::dtype::Controller));
    // Without a single record the volume fails here, before the later reads of the list's front
    // element, which would be undefined on an empty list.
    QVK_VERIFY(!records->empty(), VOLUME_CONTEXT, "Controller List is NULL");
    // Stays 0 when no record matches, which the test for more than one node below treats as no
    // high availability.
    long long nodes = 0;
    for (fwk::dtype::RepositoryObject* record : *records) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(record) != nullptr, VOLUME_CONTEXT,
                   "dynamic cast on controller failed");
        long long const recordId = record->getValueAttributeInt(diskdrivelite::ctrlattr::CONTROLLER_ID);
        env::Trace::traceDebugFormat("%s ControllerId from TLS : %d, ControllerId from Controller Object : %d",
                                     VOLUME_CONTEXT, static_cast<int>(controllerId), static_cast<int>(recordId));
        // The first record with the controller's id decides the node count, and the search ends
        // there.
        if (recordId == static_cast<long long>(controllerId)) {
            nodes = record->getValueAttributeInt(ctrlattr::MAX_HA_NODES);
            env::Trace::traceDebugFormat("%s HaNodes : %d", VOLUME_CONTEXT, static_cast<int>(nodes));
            break;
        }
    }
    fwk::dtype::RepositoryObject* first = records->front();
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(first) != nullptr, VOLUME_CONTEXT, "Controller Object is NULL");
    // Read from the first record of the list. When it is set, the NonShareVD row shows "1" without
    // looking at the volume's own value.
    v.exclusiveNotSupported = first->getValueAttributeInt(ctrlattr::EXCLUSIVE_LD_NOT_SUPPORTED) == 1;
    // One node is not high availability: a count of 1 leaves these members at their defaults and
    // their rows without a value, a count of 2 fills them.
    if (nodes > 1) {
        // The GUID is the card's (readCard).
        v.highAvailability = true;
        v.nonShared = volume->getValueAttributeStr(vdattr::NON_SHARED);
        v.owned = volume->getValueAttributeStr(vdattr::IS_VD_OWNED);
        v.haShared = volume->getValueAttributeInt(vdattr::ENABLE_HA_SHARE) != 0;
        v.peerNoAccess = volume->getValueAttributeStr(vdattr::PEER_HAS_NO_ACCESS);
    }
    // The controller's atomic-write and DLC support are the flags of its inventory record (the
    // record of its own id, as the controller object reads them).
    fwk::dtype::RepositoryObject* own = nullptr;
    // There is no break, so if several records carry the id the last one is used, unlike in the
    // loop above, which stops at the first.
    for (fwk::dtype::RepositoryObject* record : *records)
        if (record->getValueAttributeInt(diskdrivelite::ctrlattr::CONTROLLER_ID) == static_cast<long long>(controllerId))
            own = record;
    // A missing record and a missing attribute both count as "not supported". The pointer is
    // captured by value, so the lambda has to stay below the loop that sets it.
    auto supports = [own](int key) {
        fwk::dtype::ValueAttribute* flag = own == nullptr ? nullptr : own->getValueAttributePermissive(key);
        return flag != nullptr && flag->getIntValue() != 0;
    };
    // As with high availability, the flag set here both opens the AtomicityType row and makes
    // readCard query the card for the written data.
    if (supports(ctrlattr::SUPPORT_ATOMICITY)) {
        // The data the host wrote is the card's (readCard).
        v.atomicity = true;
        v.atomicityType = volume->getValueAttributeStr(vdattr::ENABLED_ATOMICITY_TYPE);
    }
    // This feature needs nothing from the card, so its values are complete once this block has
    // run.
    if (supports(ctrlattr::DLC_SUPPORTED)) {
        v.dlc = true;
        v.dlcEnabled = volume->getValueAttributeStr(vdattr::ENABLED_DLC);
    }
}

// ---- rows ----

// A DeviceID "<SAS>_<target id>": split at its first "_"; one without names nothing and answers
// no list, an absent one likewise.
const kit::KeyCodec VOLUME_KEY{"DeviceID", kit::KeyForm::FIRST_UNDERSCORE, "",
                               {nullptr, env::TRACE_ERROR, kit::NO_LIST, kit::WITHOUT_PATH,
                                kit::AbsentKey::REFUSED}};

using Volume = VolumeValues;

// The gate of most property rows. It is set in snapshot after the Controller object was found;
// without it, the members filled later hold defaults that must not be shown as facts.
bool found(const Volume& v) { return v.inventoryFound; }

// A text, a flag, a list and a fixed text shown once the Controller object was found.
kit::Reader<Volume> foundText(std::string Volume::*member) {
    // The pointer to member is captured by value and applied to whichever volume is being
    // formatted, so one reader serves all instances.
    return [member](const Volume& v) -> kit::Value { return found(v) ? kit::Value(v.*member) : kit::Value(); };
}
kit::Reader<Volume> foundFlag(bool Volume::*member) {
    return [member](const Volume& v) -> kit::Value { return found(v) ? kit::boolean(v.*member) : kit::Value(); };
}
kit::Reader<Volume> foundList(std::vector<std::string> Volume::*member) {
    return [member](const Volume& v) -> kit::Value { return found(v) ? kit::Value::list(v.*member) : kit::Value(); };
}
kit::Reader<Volume> foundFixed(const char* fixed) {
    // Just the pointer is captured, not the characters, so the argument must outlive the table;
    // the string literals used below do.
    return [fixed](const Volume& v) -> kit::Value { return found(v) ? kit::Value(fixed) : kit::Value(); };
}
// A text shown when the Controller object was found and `condition` holds.
kit::Reader<Volume> textWhen(bool Volume::*condition, std::string Volume::*member) {
    // Both tests are needed: the condition flags are filled by readStatus, and a value without its
    // feature would be a mere default.
    return [condition, member](const Volume& v) -> kit::Value {
        return found(v) && v.*condition ? kit::Value(v.*member) : kit::Value();
    };
}
kit::Reader<Volume> cardText(std::optional<std::string> Volume::*member) {
    // The member is an optional that readCard fills on success. It stays empty when the feature is
    // absent, the controller is gone or the card call failed.
    return [member](const Volume& v) -> kit::Value { return found(v) ? kit::Value(v.*member) : kit::Value(); };
}

// clang-format off
const kit::PropertyRow<Volume> VOLUME_KEYS[] = {
    {"SystemCreationClassName", STRING, [](const Volume& v) { return v.systemClass.empty() ? kit::Value() : kit::Value(v.systemClass); }},
    {"CreationClassName",       STRING, kit::constant("QVK_StorageVolume")},
    {"DeviceID",                STRING, [](const Volume& v) -> kit::Value { return v.sas + "_" + v.targetId; }},
    {"SystemName",              STRING, kit::text(&Volume::sas)},
};
// The rows down to BlockSize show their value even when the Controller object was not found, as
// snapshot fills those members before it looks for it. Rows below that read members filled later
// and therefore go through found. As a worked case, an optimal level "1" volume shows
// DataRedundancy "2" and PackageRedundancy "1"; level "6" gives "1" and "2", and level "0" gives
// "1" and "0". A volume that is not optimal has no DataRedundancy value.
const kit::PropertyRow<Volume> VOLUME_PROPERTIES[] = {
    {"TimeOfVdCreation",                    DATETIME, kit::text(&Volume::creationTime)},
    {"AffectedComponent",                   STRING,   [](const Volume& v) -> kit::Value { return v.sas + v.targetId; }},
    {"AffectedComponent_ForegroundInitJob", STRING,   kit::text(&Volume::foregroundJob)},
    {"StoragePool_InstanceID",              STRING,   [](const Volume& v) -> kit::Value { return v.sas + "_Storage Pool_" + v.pool; }},
    {"UserDataStripeDepth",                 UINT64,   kit::text(&Volume::stripeDepth)},
    {"UserDataStripeDepthMax",              UINT64,   kit::text(&Volume::stripeDepth)},
    {"UserDataStripeDepthMin",              UINT64,   kit::text(&Volume::stripeDepth)},
    {"ExtentStripeLength",                  UINT64,   kit::text(&Volume::drives)},
    {"ExtentStripeLengthMax",               UINT16,   kit::text(&Volume::drives)},
    {"ExtentStripeLengthMin",               UINT16,   kit::text(&Volume::drives)},
    {"ElementName",                         STRING,   kit::text(&Volume::elementName)},
    {"OtherIdentifyingInfo",                STRING,   [](const Volume& v) { return kit::Value::list({v.targetId}); }},
    {"NameFormat",                          UINT16,   kit::constant("9")},
    {"BlockSize",                           UINT64,   kit::text(&Volume::blockSize)},
    {"IsEmulated",                          BOOLEAN,  [](const Volume& v) { return found(v) && v.emulation ? kit::boolean(v.emulated) : kit::Value(); }},
    {"NumberOfBlocks",                      UINT64,   foundText(&Volume::size)},
    {"ConsumableBlocks",                    UINT64,   foundText(&Volume::size)},
    {"MirrororParityInformationBlocks",     UINT64,   foundText(&Volume::parityBlocks)},
    {"Name",                                STRING,   foundText(&Volume::vpdName)},
    {"IsBasedOnUnderlyingRedundancy",       BOOLEAN,  [](const Volume& v) { return found(v) ? kit::boolean(v.level != "0") : kit::Value(); }},
    {"DataRedundancy",                      UINT16,   [](const Volume& v) { return found(v) && v.optimal ? kit::Value(v.level == "1" ? "2" : "1") : kit::Value(); }},
    {"PackageRedundancy",                   UINT16,   [](const Volume& v) { return found(v) ? kit::Value(v.level == "6" ? "2" : v.level == "0" ? "0" : "1") : kit::Value(); }},
    {"IsSSCD",                              BOOLEAN,  foundFlag(&Volume::ssdCache)},
    {"IsSSCDEC",                            BOOLEAN,  foundFlag(&Volume::ssdCacheSecond)},
    {"KeelPathWBEnabled",                   UINT8,    foundText(&Volume::keelPath)},
    {"cacheEnabled",                        BOOLEAN,  foundFlag(&Volume::cacheEnabled)},
    {"isLDCached",                          BOOLEAN,  foundFlag(&Volume::ldCached)},
    {"OperationalStatus",                   UINT16,   foundList(&Volume::status)},
    {"StatusDescriptions",                  STRING,   foundList(&Volume::descriptions)},
    {"ExtentStatus",                        UINT16,   foundList(&Volume::extentStatus)},
    {"HealthState",                         UINT16,   foundText(&Volume::health)},
    {"NameNamespace",                       UINT16,   foundFixed("2")},
    {"NoSinglePointOfFailure",              BOOLEAN,  foundFixed("FALSE")},
    {"OtherNameFormat",                     STRING,   foundFixed("NONE")},
    {"OtherNameNamespace",                  STRING,   foundFixed("NONE")},
    {"Access",                              UINT16,   foundFixed("3")},
    {"DeltaReservation",                    UINT8,    foundFixed("100")},
    // A controller without exclusive volumes shows "1" whatever the volume's own value.
    {"NonShareVD",                          UINT8,    [](const Volume& v) {
         // The tests run in order: not found gives no value, then the controller's restriction
         // wins, and the volume's own text is used just when high availability filled it.
         return !found(v) ? kit::Value() : v.exclusiveNotSupported ? kit::Value("1")
                                         : v.highAvailability ? kit::Value(v.nonShared) : kit::Value(); }},
    {"GUID",                                STRING,   cardText(&Volume::guid)},
    {"IsVDOwned",                           UINT8,    textWhen(&Volume::highAvailability, &Volume::owned)},
    {"HostAccessPolicy",                    STRING,   [](const Volume& v) {
         return found(v) && v.highAvailability ? kit::Value(v.haShared ? "Yes" : "No") : kit::Value(); }},
    {"PeerHasNoAccess",                     UINT8,    textWhen(&Volume::highAvailability, &Volume::peerNoAccess)},
    {"AtomicityType",                       UINT8,    textWhen(&Volume::atomicity, &Volume::atomicityType)},
    {"HostWrittenData",                     UINT64,   cardText(&Volume::hostWritten)},
    {"DLCEnabled",                          UINT8,    textWhen(&Volume::dlc, &Volume::dlcEnabled)},
};
// clang-format on

const kit::ClassRows<Volume> VOLUME_ROWS{"StorageVolumeProvider", "StorageVolume", VOLUME_KEY, kit::rows(VOLUME_KEYS),
                                         kit::rows(VOLUME_PROPERTIES)};

} // namespace

// The same object serves as row provider and as listener; VOLUME_ROWS drives the instances and
// VOLUME_LISTEN the events.
StorageVolumeProvider::StorageVolumeProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, VOLUME_ROWS), cim::prov::kit::LifecycleHooks(*this, VOLUME_LISTEN) {}

StorageVolumeProvider::~StorageVolumeProvider() = default;

kit::ObjectList StorageVolumeProvider::all() {
    return diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
}

// The same listing as all, limited to the virtual disks of one system.
kit::ObjectList StorageVolumeProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::VirtualDisk)));
}

// The controller is chosen by the path's SystemName and the volume by the part of the DeviceID
// after its first underscore. For "<SAS>_5" the lookup asks for target id "5". The result holds
// one volume at most, and is an empty list, not a null one, when nothing matches.
kit::ObjectList StorageVolumeProvider::byKey(const kit::ParsedKey& key) {
    const char* const context = "StorageVolumeProvider::getMappedObjectList";
    std::string const systemName = base::keyTextOrEmpty(*key.path, SYSTEMNAME);
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Only the volumes of the controller the SystemName names can be the one: its own of the target
    // id are looked up, not every controller's.
    ObjectList const systems = diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    for (fwk::dtype::RepositoryObject* system : *systems) {
        // Systems of another type give null here and are passed over, as are controllers with a
        // different address.
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(system);
        if (controller == nullptr || controllerSasAddress(controller) != systemName)
            continue;
        ObjectList const volumes = diskdrivelite::volumesWithTarget(controller, key.tail);
        // A controller of the right address without such a volume does not end the search; the
        // next system is tried. Of several matches the first is taken.
        if (!volumes->empty()) {
            result->push_back(asVolume(volumes->front(), context, "vd Object is NULL"));
            return result;
        }
    }
    return result;
}

namespace {

// Where a controller's volumes sit: the arrays of each pool (by the pool OID in lower case), and
// the volumes in listing order with the positions of those with a span on each array, or with no
// spans (from its volume spans, volumeSpansOf). Kept until a commit, by OID, so that the volumes of
// a pool are found without reading every array and volume of the controller.
struct VolumesOnArrays {
    // Maps a pool OID to the OIDs of its arrays. Only the pool side is lowered; the array OIDs
    // keep their spelling, because they are looked up as they stand in volumesOnArray.
    std::map<std::string, std::vector<std::string>> arraysOfPool;
    // OIDs and not pointers, because the table outlives the request that built it and objects may
    // be gone by the next one.
    std::vector<fwk::dtype::OID> volumes;
    // The numbers are positions in volumes. A position can occur twice under one array when a
    // volume has two spans there; relatedBy removes such repeats.
    std::map<std::string, std::vector<std::size_t>> volumesOnArray;
    // Positions in volumes too. These volumes belong to no array entry, so relatedBy has to add
    // them itself.
    std::vector<std::size_t> spanless;
};

std::shared_ptr<const VolumesOnArrays> volumesOnArraysOf(fwk::dtype::TopLevelSystem* owner) {
    // Shared by all calls and keyed by the system's OID, so each controller has its own table.
    static auto& kept = env::lastingObject<kit::KeptValues<fwk::dtype::OID, VolumesOnArrays>>();
    return kept.get(owner->getOID(), [owner]() {
        VolumesOnArrays where;
        ObjectList const arrays =
            diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(owner, typeid(vxk::dtype::Array)));
        // Lowering the pool OID makes the lookup independent of its spelling, provided that the
        // names relatedBy looks up are lower case as well.
        for (fwk::dtype::RepositoryObject* array : *arrays)
            where.arraysOfPool[cim::adap::toLowerAscii(array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID))]
                .push_back(array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_OID));
        std::shared_ptr<const VolumeSpanTable> const table = volumeSpansOf(owner);
        for (VolumeSpanRow const& row : table->volumes) {
            // Taken before the volume is appended, so it is the index the volume is about to get:
            // 0 for the first row, 1 for the second.
            std::size_t const at = where.volumes.size();
            where.volumes.push_back(row.oid);
            if (!row.spanList) {
                where.spanless.push_back(at);
                // Skips the span loop: a row without a span list has nothing to index by array.
                continue;
            }
            // A span without an array OID is skipped. A volume whose spans all lack one ends up in
            // volumes but under no array and not in spanless.
            for (std::optional<std::string> const& array : row.spans)
                if (array)
                    where.volumesOnArray[*array].push_back(at);
        }
        return where;
    });
}

} // namespace

// Answers which volumes belong to the pools that the values name. It works in three steps: the
// texts become pool OIDs, those become positions by way of the kept table, and the positions
// become live objects at the end.
kit::ObjectList StorageVolumeProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                                const fwk::dtype::OID& system) {
    fwk::dtype::TopLevelSystem* owner = nullptr;
    std::set<std::string> pools;
    // A null result differs from an empty list: null is returned when the values could not be
    // turned into pools of one system, an empty list when they could but no volume was left. owner
    // is used below without a check, so it relies on the successful return.
    if (!diskdrivelite::poolsNamedWithin(property, "storagepool_instanceid", values, system, false, owner, pools))
        return nullptr;
    // The arrays of those pools, then the volumes with a span on one of them (one without spans
    // too: it is described, and fails, as the listing would), in listing order.
    std::shared_ptr<const VolumesOnArrays> const kept = volumesOnArraysOf(owner);
    // An ordered set does two jobs: it drops repeats and yields the positions in ascending order,
    // which is the listing order. With spanless volume 4 and arrays holding {0, 2} and {2, 5}, the
    // result is 0, 2, 4, 5.
    std::set<std::size_t> taken(kept->spanless.begin(), kept->spanless.end());
    for (std::string const& pool : pools) {
        auto const arrays = kept->arraysOfPool.find(pool);
        // A pool without arrays in this system adds no volumes and is not an error.
        if (arrays == kept->arraysOfPool.end())
            continue;
        for (std::string const& array : arrays->second) {
            auto const on = kept->volumesOnArray.find(array);
            if (on != kept->volumesOnArray.end())
                taken.insert(on->second.begin(), on->second.end());
        }
    }
    auto volumes = std::make_unique<fwk::rep::RepositoryObjectList>();
    // The kept table may name a volume that no longer resolves; it is left out, so no null pointer
    // enters the list.
    for (std::size_t const at : taken)
        if (fwk::dtype::RepositoryObject* volume = kit::RequestScope::resolve(kept->volumes[at]))
            volumes->push_back(volume);
    return volumes;
}

// Fills what the key rows read: the address for SystemName and DeviceID, the target id for
// DeviceID, and the system class. The remaining members keep their defaults.
VolumeValues StorageVolumeProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, VOLUME_KEY_CONTEXT, "vd Object is NULL");
    vxk::dtype::InternalController* controller =
        diskdrivelite::controllerOf(volume, VOLUME_KEY_CONTEXT, "Top Level System  is NULL");
    VolumeValues v;
    // There are three outcomes: one class text for a QV controller, another for the rest, and an
    // empty text for an IT controller, which the SystemCreationClassName row turns into no value.
    if (controller->isQVController())
        v.systemClass = env::VENDOR_STRING + UNDERSCORE + QUORVANHBA;
    else if (!controller->isITCtrlTLS())
        v.systemClass = env::VENDOR_STRING + UNDERSCORE + INTEGRATED_RAID;
    v.sas = controllerSasAddress(controller);
    v.targetId = volume->getValueAttributeStr(vdattr::TARGET_ID);
    return v;
}

// Reads the creation time from the leading hexadecimal digits of a text attribute and returns it
// as a number of seconds. snapshot passes the result on for conversion to a date.
long long StorageVolumeProvider::getLDCreationTime(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeProvider::getLDCreationTime");
    auto* page = dynamic_cast<fwk::dtype::ValueAttribute*>(object->getAttribute(vdattr::CREATION_TIME));
    QVK_VERIFY(page != nullptr, fl.name(), "ldvpd page is null ");
    // Eight hexadecimal digits are exactly 32 bits, so the shifts below cannot push a digit out of
    // the result. A shorter text is taken whole.
    std::string const text = page->getStrValue(false).substr(0, 8);
    std::uint32_t seconds = 0;
    for (char c : text) {
        int const digit = env::hexDigitValue(c);
        // The first character that is not a hexadecimal digit ends the number and keeps what was
        // read: "1A2" gives 418, "1Az" gives 26, and an empty text gives 0.
        if (digit < 0)
            break;
        // Moves the earlier digits up by one place and adds the new one: 1, then 0x1A = 26, then
        // 0x1A2 = 418.
        seconds = (seconds << 4) | static_cast<std::uint32_t>(digit);
    }
    env::Trace::traceInfoFormat("%s timeinsecs is %ld", fl.name(), static_cast<long>(seconds));
    return static_cast<long long>(seconds);
}

// Copies all that the property rows need while the repository is held, in an order that matters:
// first the members shown for any volume, then the search for the Controller object, then the
// members that depend on it. Returning early between the two leaves a shorter but consistent
// instance.
VolumeValues StorageVolumeProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, VOLUME_CONTEXT, "vd Object is NULL");
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, VOLUME_CONTEXT, "icObj Object is NULL");
    env::Trace::traceDebugFormat("%s - getting the PD for the LD", VOLUME_CONTEXT);
    std::string userBlockSize;
    std::string emulatedBlockSize;
    // Fills both texts in one call. The first is reported as the block size; the second is needed
    // further down to tell whether the volume is emulated.
    controller->getBlockSizedata(volume, userBlockSize, emulatedBlockSize);
    VolumeValues v;  // the property rows read no key but the SAS address and the target id
    v.blockSize = reportedBlockSize(userBlockSize);
    v.targetId = volume->getValueAttributeStr(vdattr::TARGET_ID);

    long long const creationTime = getLDCreationTime(volume);
    std::uint32_t const controllerId = controller->getControllerId();
    // Needed before the array search, which compares the address of each candidate's controller
    // with this one.
    v.sas = controllerSasAddress(controller);
    long long const spanDepth = volume->getValueAttributeInt(vdattr::SPAN_DEPTH);

    fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vdattr::SPAN);
    QVK_VERIFY(spans != nullptr, VOLUME_CONTEXT, "CollectionAttribute is NULL ");
    std::string arrayOid;
    {
        // The first span is enough, since the instance names a single pool and the search below
        // looks for one array.
        fwk::dtype::CollectionIterator span = spans->iterator();
        fwk::dtype::TupleAttribute* first = span.hasNext() ? span.nextTuple() : nullptr;
        if (first != nullptr && first->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) != nullptr)
            arrayOid = first->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID);
    }
    // The first array of that OID whose controller has the volume's SAS address: looked for among
    // the volume's own system's arrays, and among every system's only when it has none.
    fwk::dtype::RepositoryObject* array = nullptr;
    // Two rounds: the volume's own system, then null for every system. If the volume has no
    // system, the first round already covers them all, and the test at the end of the loop stops
    // before a second, identical one.
    for (fwk::dtype::TopLevelSystem* within : {volume->getTopLevelSystem(), static_cast<fwk::dtype::TopLevelSystem*>(nullptr)}) {
        ObjectList arrays =
            diskdrivelite::objectsWithText(within, arrayOid, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
        for (fwk::dtype::RepositoryObject* candidate : *arrays) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(candidate) != nullptr, VOLUME_CONTEXT,
                       "Dynamic_cast failed, NULL array pointer");
            vxk::dtype::InternalController* owner = diskdrivelite::controllerOf(candidate, VOLUME_CONTEXT, "icObj");
            // The OID alone does not settle the match, because in the round over every system an
            // array of another controller may carry the same one.
            if (controllerSasAddress(owner) == v.sas) {
                array = candidate;
                env::Trace::traceDebugFormat("%s: Filtered out Array OID = %s", VOLUME_CONTEXT,
                                             candidate->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_OID).c_str());
                break;
            }
        }
        if (array != nullptr || within == nullptr)
            break;
    }
    // No array means no pool and no array reference, so the volume fails here instead of being
    // shown without its pool.
    QVK_VERIFY(array != nullptr, VOLUME_CONTEXT, "NULL array pointer, failed to find array");
    // Not shown in the instance; readStatus uses it to find out whether a spare protects the
    // array.
    long long const arrayRef = array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF);
    env::Trace::traceInfoFormat("%s: getting pool id", VOLUME_CONTEXT);
    v.pool = array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
    env::Trace::traceDebugFormat("%s: volRefId %s: spanDepth = %lld, got Pool_id = %s", VOLUME_CONTEXT,
                                 v.targetId.c_str(), spanDepth, v.pool.c_str());

    v.creationTime =
        vxk::dtype::InternalController::convertFirmwareTimeToDateTime(static_cast<std::uint32_t>(creationTime));
    // For controller id 0 and target id 3 this gives "StorageVolume_0_3". It holds the controller
    // id, not the address that the other identifiers use.
    v.foregroundJob = std::string(STORAGEVOLUME) + UNDERSCORE + std::to_string(controllerId) + UNDERSCORE + v.targetId;
    // The attribute is an exponent: 0 gives 512, 1 gives 1024 and 7 gives 512 * 128 = 65536. The
    // mask keeps the shift between 0 and 63, because shifting a 64-bit value by 64 or more is
    // undefined in C++. The rows for the depth, its maximum and its minimum all show this value.
    v.stripeDepth = std::to_string(std::uint64_t{512} << (volume->getValueAttributeInt(vdattr::STRIPE_SIZE) & 0x3F));
    v.drives = volume->getValueAttributeStr(vdattr::NUM_DRIVES);
    // On a QV controller the volume's own name is shown; on the others the name is built from the
    // target id, as in "StorageVolume_5".
    v.elementName = controller->isQVController() ? volume->getValueAttributeStr(vdattr::NAME)
                                                 : std::string(STORAGEVOLUME) + UNDERSCORE + v.targetId;

    vxk::dtype::Controller* inventory = diskdrivelite::inventoryBySas(v.sas, VOLUME_CONTEXT);
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", VOLUME_CONTEXT);
        // A partial instance, not a failure. inventoryFound is still false, which blanks the gated
        // rows, and the flags that readCard tests are false too, so the card is not asked.
        return v;
    }
    // Opens the gated rows, so from here on the function either fills their members or fails as a
    // whole.
    v.inventoryFound = true;
    long long const emulation = inventory->getValueAttributeInt(diskdrivelite::ctrlattr::SUPPORT_EMULATED_DRIVES);
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives?:%d", VOLUME_CONTEXT,
                                 static_cast<int>(emulation));
    v.emulation = emulation == 1;
    // Both parts are required: the controller supports emulation and the emulated size is at least
    // 1. Without support the IsEmulated row shows no value, so false here then reaches nobody.
    v.emulated = v.emulation && env::System::stringToInt(emulatedBlockSize) >= 1;
    v.size = volume->getValueAttributeStr(vdattr::SIZE);
    v.level = volume->getValueAttributeStr(vdattr::PRL);
    // A text comparison with the state attribute; DataRedundancy is shown for this one state.
    v.optimal = volume->getValueAttributeStr(vdattr::STATE) == "3";
    // For level "5", 3000 blocks and 4 drives this gives "1000". Level "0" gives an empty text.
    v.parityBlocks =
        parityBlocks(v.level, volume->getValueAttributeInt(vdattr::SIZE), volume->getValueAttributeInt(vdattr::NUM_DRIVES));
    v.vpdName = volume->getValueAttributeStr(vdattr::VPD_PAGE83);
    v.ssdCache = nonZeroText(volume, vdattr::IS_SSCD);
    v.ssdCacheSecond = nonZeroText(volume, vdattr::IS_SSCDEC);
    v.keelPath = volume->getValueAttributeStr(vdattr::KEEL_PATH_WB_ENABLED);
    // A controller family that cannot tell a volume's allowed operations leaves both cache flags
    // out of the volume object: such a volume is not cache-enabled.
    v.cacheEnabled = optionalFlag(volume, vdattr::CACHE_ENABLED);
    v.ldCached = optionalFlag(volume, vdattr::IS_LD_CACHED);
    env::Trace::traceDebugFormat("%s: Adding CacheEnabled = %s & isLDCached = %s", VOLUME_CONTEXT,
                                 v.cacheEnabled ? cim::adap::BOOLEAN_TRUE.c_str() : cim::adap::BOOLEAN_FALSE.c_str(),
                                 v.ldCached ? cim::adap::BOOLEAN_TRUE.c_str() : cim::adap::BOOLEAN_FALSE.c_str());
    // Uses the array reference found above and can still fail the volume, namely when no
    // Controller object has the controller's id.
    readStatus(v, volume, controller, arrayRef);

    // Stored as an OID for readCard, which runs once the hold is over and must not use the pointer
    // from here.
    v.controller = controller->getOID();
    if (!controller->isQVController()) {
        // Off the controller line the card names the volume's drives after the hold (a volume
        // without its Controller object shows no status to add to, and is not asked).
        vxk::dtype::InternalController* owner = diskdrivelite::controllerOf(volume, VOLUME_DRIVES_CONTEXT, "icObj Object is NULL");
        // Set after the Controller object was found, so readCard can count on status holding its
        // first entry before it appends another.
        v.askDrives = true;
        ObjectList drives = diskdrivelite::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(owner, typeid(vxk::dtype::PhysicalDrive)));
        // Copies the bad-block state of every drive of the controller now, since the drive objects
        // cannot be read later and it is not yet known which of them the volume uses. emplace
        // keeps the first drive if two share a device id. A drive without the attribute is stored
        // with an empty optional.
        for (fwk::dtype::RepositoryObject* drive : *drives)
            v.badBlockFull.emplace(static_cast<int>(drive->getValueAttributeInt(diskdrivelite::pdattr::REF_DEVICE_ID)),
                                   base::attrIntIfAny(drive, diskdrivelite::pdattr::BAD_BLOCK_FULL));
    }
    return v;
}

// Completes the copied values with up to three independent questions to the controller: the GUID,
// the data written by the host, and the drives behind the volume. A failure of the first two
// leaves its member empty and does not stop the next question.
void StorageVolumeProvider::readCard(VolumeValues& v) {
    // Tests the flags set under the hold first, so a volume with nothing to ask costs no
    // controller lookup.
    if (!v.highAvailability && !v.atomicity && !v.askDrives)
        return;
    vxk::dtype::InternalController* controller = base::controllerAgain(v.controller);
    // The controller went away after the hold ended: the volume is answered with what was copied.
    if (controller == nullptr)
        return;
    // std::stoul throws on a text that does not start with a number, so this conversion stands
    // after the early returns, where a volume that asks nothing does not reach it. The cast keeps
    // the low byte.
    auto const targetId = static_cast<std::uint8_t>(std::stoul(v.targetId));
    if (v.highAvailability) {
        std::string guid;
        if (controller->getAssociatedGUID(targetId, guid) == 0) {
            env::Trace::traceDebugFormat("%s getAssociatedGUID Passed for volumeId : %d", VOLUME_CONTEXT,
                                         static_cast<int>(targetId));
            v.guid = guid;
        }
    }
    if (v.atomicity) {
        _QV_LD_SMART_INFO smart;
        // Clears the structure before the controller fills it, so no field holds leftover stack
        // content.
        std::memset(&smart, 0, sizeof smart);
        if (controller->getLDSmartInfo(targetId, smart) == 0) {
            env::Trace::traceDebugFormat("%s getLDSmartInfo passed. HostWrittenData : %llu", VOLUME_CONTEXT,
                                         static_cast<unsigned long long>(smart.hostWrittenInGB));
            // Converted inside the success branch: a failed query leaves no value, which differs
            // from a true "0".
            v.hostWritten = std::to_string(smart.hostWrittenInGB);
        }
    }
    if (!v.askDrives)
        return;
    std::vector<int> deviceIds;
    // If the drives cannot be listed, the status copied from the volume's state is left as it is.
    if (controller->getAssociatedPhysicalDrives(targetId, deviceIds) != 0) {
        env::Trace::traceDebugFormat("%s getAssociatedPhysicalDrives failed", VOLUME_DRIVES_CONTEXT);
        return;
    }
    for (int deviceId : deviceIds) {
        auto const drive = v.badBlockFull.find(deviceId);
        // The card may name a drive that was not among the copied ones; it is passed over.
        if (drive == v.badBlockFull.end())
            continue;
        // A known drive without the attribute fails the volume; reading the optional on the next
        // line without this check would be undefined.
        QVK_VERIFY(drive->second.has_value(), VOLUME_DRIVES_CONTEXT, "the drive has no bad-block state");
        if (*drive->second == 0)
            continue;
        // Added behind the status from the volume's state, not in its place.
        v.status.push_back("7");
        v.descriptions.push_back("NonRecoverableError");
        // One affected drive is enough. Returning here keeps a volume with several such drives
        // from listing the same status repeatedly.
        return;
    }
}

// ---- indications ----

int StorageVolumeProvider::stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("StorageVolumeProvider::stateChanged");
    // The event hands over the old object; the new state is read from the repository under the
    // same OID. The null test comes first because the OID is taken from the old object, so a null
    // one is reported by the check of the new volume.
    fwk::dtype::RepositoryObject* current =
        previous == nullptr ? nullptr : fwk::rep::RepositoryQueryIntf::getInstance(previous->getOID(), true);
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(current) != nullptr, fl.name(), "newVolume Object is NULL");
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(previous) != nullptr, fl.name(), "oldVolume Object is NULL");
    long long const before = previous->getValueAttributeInt(vdattr::STATE);
    long long const after = current->getValueAttributeInt(vdattr::STATE);
    if (isGoodEvent(before) && isBadEvent(after))
        return 1;
    if (isGoodEvent(after) && isBadEvent(before))
        return 0;
    return -1;
}

// ---- methods ----

namespace {

using VolumeRow = kit::MethodRow<StorageVolumeProvider, VolumeTarget>;

// The frame traces and re-throws at ERROR; locating re-throws at DEBUG; the protected methods
// answer "2" for an exception raised inside them (a controller family that lacks the operation,
// or a controller object gone), their parameter checks staying return codes.
constexpr kit::FailurePolicy VOLUME_FRAME =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_ERROR).otherAt(env::TRACE_ERROR)
        .otherAs("unexpected exception");
// Has no answering part, so after its trace the exception goes on to the frame, which traces it
// again at ERROR.
constexpr kit::FailurePolicy RETHROW_AT_DEBUG =
    kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG);
// Covers the CIM and Qela exceptions. Unlike VOLUME_FRAME it names nothing for other kinds.
constexpr kit::FailurePolicy ANSWER_TWO =
    kit::catching().cimAt(env::TRACE_DEBUG).qelaAt(env::TRACE_DEBUG).answering("2");

const kit::MethodFrameRows VOLUME_METHOD_FRAME{"StorageVolumeProvider::executeMethod", "volume not found", "4", "1",
                                               VOLUME_FRAME};

// What each method takes: texts read by its own rules (a value that holds no text fails a method
// that answers its failures "2"); "5" is the declaration's answer where a value it does not take
// would fail with status 1 or reach the card.
// clang-format off
const kit::ParameterRow VOLUME_ERASE_ARGUMENTS[] = {
    diskdrivelite::ERASE_ARGUMENTS[0], diskdrivelite::ERASE_ARGUMENTS[1], diskdrivelite::ERASE_ARGUMENTS[2],
    {"deleteVD", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// The method itself decides which numbers are valid, so the declaration accepts any type and just
// demands one value.
const kit::ParameterRow CACHE_POLICY_ARGUMENTS[] = {
    {"Policy", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
};
const kit::ParameterRow INITIALIZATION_ARGUMENTS[] = {
    {"Type", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
};
// The one declaration here that fixes the type; the method still checks the text afterwards.
const kit::ParameterRow SHARE_ARGUMENTS[] = {
    {"nonShareVD", cim::adap::BOOLEAN, kit::Shape::ONE, kit::Presence::REQUIRED},
};

// Ties each method name to its trace name, failure policy, member function and arguments. The
// runner uses this table both to execute and to publish the signatures, so a new method needs a
// row here to be callable and visible. The policy is chosen per row: most methods answer "2" when
// an exception is raised, while locating and clearing bad blocks let it through.
const VolumeRow VOLUME_METHODS[] = {
    {"setlocationindicator",  "StorageVolumeProvider::setLocationIndicator",  RETHROW_AT_DEBUG, &StorageVolumeProvider::setLocationIndicator,
     kit::arguments(diskdrivelite::LOCATE_ARGUMENTS, kit::answering("5"))},
    {"clearbadblocks",        "StorageVolumeProvider::clearBadBlocks",        kit::PASS_ON,     &StorageVolumeProvider::clearBadBlocks,
     kit::noArguments()},
    {"secureerasestart",      "StorageVolumeProvider::secureEraseStart",      ANSWER_TWO,       &StorageVolumeProvider::secureEraseStart,
     kit::arguments(VOLUME_ERASE_ARGUMENTS, kit::answering("5"))},
    {"secureerasestop",       "StorageVolumeProvider::secureEraseStop",       ANSWER_TWO,       &StorageVolumeProvider::secureEraseStop,
     kit::noArguments()},
    {"setdefaultcachepolicy", "StorageVolumeProvider::setdefaultCachePolicy", ANSWER_TWO,       &StorageVolumeProvider::setdefaultCachePolicy,
     kit::arguments(CACHE_POLICY_ARGUMENTS, kit::answering("5"))},
    {"startinitialization",   "StorageVolumeProvider::startInitialization",   ANSWER_TWO,       &StorageVolumeProvider::startInitialization,
     kit::arguments(INITIALIZATION_ARGUMENTS, kit::answering("5"))},
    {"setpistatedisable",     "StorageVolumeProvider::setPIStateDisable",     ANSWER_TWO,       &StorageVolumeProvider::setPIStateDisable,
     kit::noArguments()},
    {"sharehastoragevolume",  "StorageVolumeProvider::ShareHAStorageVolume",  ANSWER_TWO,       &StorageVolumeProvider::ShareHAStorageVolume,
     kit::arguments(SHARE_ARGUMENTS, kit::answering("5"))},
};
// clang-format on

const kit::MethodFrame<StorageVolumeProvider, VolumeTarget> VOLUME_METHOD_RUNNER{VOLUME_METHOD_FRAME,
                                                                                  kit::rows(VOLUME_METHODS)};

// The volume's controller; a volume without one fails the method step with `message`.
vxk::dtype::InternalController* volumeController(const kit::MethodCall<VolumeTarget>& call, const char* message) {
    // target stores the controller without checking it, so a missing one is noticed here, inside
    // the method step. That puts the failure under the policy of the method's own row.
    QVK_VERIFY(call.target.controller != nullptr, call.name, message);
    return call.target.controller;
}

// A required in-parameter: absent or null is traced and answered "5" by the caller.
const CimValue* volumeParameter(const kit::MethodCall<VolumeTarget>& call, const char* name) {
    return kit::requiredParameter(call.inArgs, name, call.name);
}

} // namespace

// Copies the values the methods need, so that they work without the volume object. The two numbers
// are not interchangeable: locating and clearing bad blocks pass the target id to the controller,
// while the cache, initialization, protection, sharing and erase methods pass the reference.
VolumeTarget StorageVolumeProvider::target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request&) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, "StorageVolumeProvider::executeMethod", "vd Object is NULL");
    // The cast may give null for the controller; volumeController checks it before use.
    return VolumeTarget{volume->getOID(), dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem()),
                        volume->getValueAttributeInt(vdattr::TARGET_ID), volume->getValueAttributeInt(vdattr::REF),
                        volume->getValueAttributeInt(vdattr::PI_TYPE)};
}

// Hands the whole call to the runner, which finds the volume and the method row; this class adds
// no step of its own.
CimValue StorageVolumeProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                              const cim::adap::CimPropertyMap& inArgs,
                                              cim::adap::CimPropertyMap& outArgs) {
    return VOLUME_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

kit::Rows<kit::MethodSignature> StorageVolumeProvider::methodSignatures() const {
    return VOLUME_METHOD_RUNNER.signatures();
}

CimValue StorageVolumeProvider::setLocationIndicator(Call& call) {
    // Checked before the parameter is looked up, so a call with an extra argument is refused even
    // when IndicatorOn itself is fine.
    if (call.inArgs.size() > 1) {
        env::Trace::traceDebugFormat("%s: Invalid input parameter count", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    const CimValue* indicator = volumeParameter(call, PARAM_INDICATOR_ON);
    if (indicator == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    std::string const text = indicator->getValue();
    // The text must match exactly, including its letter case; ShareHAStorageVolume, in contrast,
    // converts to upper case first.
    if (text != cim::adap::BOOLEAN_TRUE && text != cim::adap::BOOLEAN_FALSE) {
        env::Trace::traceDebugFormat("%s: Parameter IndicatorOn is not valid", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    // Fetched after the argument checks, so a bad argument is answered with a return code even if
    // the controller is missing.
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    auto const targetId = static_cast<std::uint8_t>(call.target.targetId);
    std::uint32_t status = 0;
    if (text == cim::adap::BOOLEAN_TRUE) {
        env::Trace::traceDebugFormat("%s: Setting volume locator to ON.", call.name);
        status = controller->locateVolume(targetId, 0);
        if (status != 0)
            env::Trace::traceDebugFormat("%s: locateVolume returned Error: %u", call.name, status);
    } else {
        env::Trace::traceDebugFormat("%s: Setting volume locator to OFF.", call.name);
        status = controller->stopLocateVolume(targetId);
        if (status != 0)
            env::Trace::traceDebugFormat("%s: stopLocateVolume returned Error: %u", call.name, status);
    }
    // Common end of both branches. There is no separate busy answer here: a status of 50 is
    // reported as failed as well.
    if (status != 0)
        return volumeResult(RETURN_FAILED);
    env::Trace::traceDebugFormat("%s: operation setLocationIndicator is successful ", call.name);
    // This method reports success with a different constant than the others, which return
    // RETURN_SUCCESS.
    return volumeResult(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

CimValue StorageVolumeProvider::setdefaultCachePolicy(Call& call) {
    const CimValue* policyValue = volumeParameter(call, "Policy");
    if (policyValue == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    std::uint32_t const policy = env::System::stringToUnsignedInt(policyValue->getValue());
    // The values accepted are a list, not a range: 5 and 17 pass, while 2 and 16 are refused
    // before the controller is asked.
    static const std::uint32_t valid[] = {0, 1, 4, 5, 17, 21, 96, 97, 100, 101, 113, 117};
    bool known = false;
    for (std::uint32_t v : valid)
        known = known || v == policy;
    if (!known) {
        env::Trace::traceDebugFormat("%s: Parameter Policy %d is not valid  ", call.name, static_cast<int>(policy));
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    env::Trace::traceDebugFormat("%s: Parameter Policy %d  is valid ", call.name, static_cast<int>(policy));
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    // Takes the volume's OID in addition to its reference, which none of the other methods pass.
    std::uint32_t const status = controller->setLdCachePolicy(static_cast<int>(call.target.ref),
                                                              static_cast<int>(policy), call.target.oid);
    env::Trace::traceDebugFormat("%s: setdefaultCachePolicy returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

CimValue StorageVolumeProvider::startInitialization(Call& call) {
    const CimValue* typeValue = volumeParameter(call, "Type");
    if (typeValue == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    // The cast to a signed number matters for the lower bound: a value beyond the signed range
    // turns negative and is refused by the test for less than 0.
    auto const type = static_cast<std::int32_t>(env::System::stringToUnsignedInt(typeValue->getValue()));
    if (type < 0 || type > 1) {
        env::Trace::traceDebugFormat("%s: Parameter Type is Wrong", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::string jobId;
    // 0 selects the full and 1 the fast initialization; the check above guarantees that no other
    // number reaches this choice.
    std::uint32_t const status = controller->startVolumeInitialization(
        static_cast<int>(call.target.ref),
        type == 0 ? vxk::dtype::InternalController::INIT_FULL : vxk::dtype::InternalController::INIT_FAST, jobId);
    env::Trace::traceDebugFormat("%s: startVolumeInitialization returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

CimValue StorageVolumeProvider::setPIStateDisable(Call& call) {
    vxk::dtype::InternalController* controller = volumeController(call, "topLevelSystem pointer was not found");
    // Decided from the value copied by target, without a call to the controller. It comes after
    // the controller check, so a volume without a controller fails there first.
    if (call.target.piType == 0) {
        env::Trace::traceDebugFormat("%s: StorageVolume is not PI enabled!", call.name);
        return volumeResult(RETURN_FAILED);
    }
    std::uint32_t const status = controller->disableVolumePIState(static_cast<int>(call.target.ref));
    // Two outcomes: a busy status of 50 counts as failed here, unlike in the methods that use
    // busyOrFailed.
    return volumeResult(status == 0 ? RETURN_SUCCESS : RETURN_FAILED);
}

CimValue StorageVolumeProvider::ShareHAStorageVolume(Call& call) {
    const CimValue* flag = volumeParameter(call, "nonShareVD");
    if (flag == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    // Upper-casing makes the comparison independent of the letter case the client sends.
    std::string const text = fwk::utl::UtilDtype::toUpper(flag->getValue());
    if (text != cim::adap::BOOLEAN_TRUE && text != cim::adap::BOOLEAN_FALSE) {
        env::Trace::traceDebugFormat("%s: Parameter nonShareVD is not valid", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::uint32_t const status =
        controller->ShareHAStorageVolume(static_cast<std::uint8_t>(call.target.ref & 0xFF), text == cim::adap::BOOLEAN_TRUE);
    // This call has its own status codes, so busyOrFailed does not fit: 1 means not supported, 5
    // an invalid parameter, and the rest, 50 included, failed.
    std::string const code = status == 0   ? RETURN_SUCCESS
                             : status == 1 ? RETURN_METHOD_NOT_SUPPORTED
                             : status == 5 ? RETURN_INVALID_PARAMETER
                                           : RETURN_FAILED;
    env::Trace::traceDebugFormat("%s: ShareHAStorageVolume returned : %s", call.name, code.c_str());
    return volumeResult(code);
}

CimValue StorageVolumeProvider::clearBadBlocks(Call& call) {
    vxk::dtype::InternalController* controller = volumeController(call, "topLevelSystem pointer was not found");
    // The number is turned into text so that it can be compared with the return code constants,
    // which are strings.
    std::string const status = std::to_string(controller->clearBadBlocks(static_cast<std::uint32_t>(call.target.targetId)));
    if (status == RETURN_SUCCESS)
        return volumeResult(RETURN_SUCCESS);
    // One particular status is singled out as "not supported"; whatever is left is reported as
    // failed.
    return volumeResult(status == OTHER ? RETURN_NOTSUPPORTED : RETURN_FAILED);
}

// Starts an erase of the volume and, when the controller created a job, hands the client a
// reference to it. The arguments are read in two steps: the shared reader takes the type and
// patterns, and deleteVD, which this method adds, follows.
CimValue StorageVolumeProvider::secureEraseStart(Call& call) {
    std::uint8_t patterns[2] = {0, 0};
    int deleteFlag = 0;
    std::uint32_t type = 0;
    // Fills type and patterns and reports whether the arguments were acceptable; nothing has been
    // sent to the controller at this point.
    if (!diskdrivelite::readEraseArguments(call.inArgs, call.name, type, patterns))
        return volumeResult(RETURN_INVALID_PARAMETER);
    auto const deleteVD = call.inArgs.find("deleteVD");
    // An absent deleteVD and one that is null mean the same: the flag keeps its default of 0.
    if (deleteVD != call.inArgs.end() && !deleteVD->second.isNul()) {
        deleteFlag = static_cast<std::int32_t>(env::System::stringToUnsignedInt(deleteVD->second.getValue()));
        // After the cast to signed, 0 and 1 are the two values left; "2" is refused.
        if (deleteFlag < 0 || deleteFlag > 1) {
            env::Trace::traceDebugFormat("%s: Parameter deleteVD is Wrong", call.name);
            return volumeResult(RETURN_INVALID_PARAMETER);
        }
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    bool jobCreated = false;
    std::string jobId;
    std::uint32_t const status = controller->secureEraseStartLD(static_cast<std::uint32_t>(call.target.ref), patterns[0],
                                                                patterns[1], type, deleteFlag, jobCreated, jobId);
    // Depends on jobCreated and not on the status, so the output argument is present exactly when
    // the controller reported a job.
    if (jobCreated)
        call.outArgs.emplace(JOB, CimValue(jobReference(getDispatcher(), "LdSecureEraseJob",
                                                        typeid(vxk::dtype::LdSecureEraseJobComponent), jobId, call.name),
                                           cim::adap::REF));
    env::Trace::traceDebugFormat("%s: SecureStartErase returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

CimValue StorageVolumeProvider::secureEraseStop(Call& call) {
    // Takes no arguments at all, so even one with a null value is refused.
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::uint32_t const status = controller->secureEraseStopLD(static_cast<std::uint32_t>(call.target.ref));
    env::Trace::traceDebugFormat("%s: secureEraseStop returned: %u", call.name, status);
    // Same mapping as for the start: a busy volume is told apart from a failure, so the client can
    // try again later.
    return volumeResult(busyOrFailed(status));
}

} // namespace cim::prov::smi13::dod::blockservices
