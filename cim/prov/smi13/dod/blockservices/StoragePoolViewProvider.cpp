/*
 * Builds a combined view instance for a storage pool: its identity, layout and capacity together
 * with the capability values taken from its controller. all() and byKey() pick the pools, both
 * through mapped(); keySnapshot() writes the key, and snapshot() starts from that result and fills
 * in the remaining values that the row tables read. A stage mark in the view records how far the
 * filling got, so an early return gives a partial instance rather than a failure. The key text
 * written by keySnapshot() and the splitting in byKey() must stay in step. Capacity is summed in
 * blocks, reduced by usableBlocks() and turned into bytes last.
 */
#include "cim/prov/smi13/dod/blockservices/StoragePoolViewProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <sstream>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using View = PoolViewValues;
using namespace cim::prov::kit::types;
using fwk::dtype::textsOf;
using vxk::dtype::Pool;

namespace {

constexpr char MAP_CONTEXT[] = "StoragePoolViewProvider::getMappedObjectList";
constexpr char KEY_CONTEXT[] = "StoragePoolViewProvider::populateKeyAttributes";
constexpr char CONTEXT[] = "StoragePoolViewProvider::populateNonKeyAttributes";
constexpr char VD_CONTEXT[] = "StoragePoolViewProvider::getVdListfromPool";

// The cast gives null both for a null object and for an object of another type, so this one check
// covers both.
Pool* asPool(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* pool = dynamic_cast<Pool*>(object);
    QVK_VERIFY(pool != nullptr, context, "Pool Object is NULL");
    return pool;
}

// The first of the pool's drives that is stored (null when none is), in the order the pool lists
// them. A pool without a drives list, or with an empty one, fails its checks.
vxk::dtype::PhysicalDrive* referenceDrive(Pool& pool, const char* context, bool emptyFails) {
    fwk::dtype::CollectionAttribute* drives = pool.getCollectionAttribute(Pool::KEY_DRIVES);
    QVK_VERIFY(drives != nullptr, context, "Drive CollectionAttribute is NULL");
    // Copied out as texts, so the loop below searches by descriptor and does not depend on the
    // attribute's iterator.
    std::vector<std::string> const descriptors = textsOf(drives);
    // The mapping passes true, so a pool without drives fails there; snapshot() passes false, gets
    // null back and decides for itself what a missing drive means.
    if (emptyFails)
        QVK_VERIFY(!descriptors.empty(), context, "Drive list is empty in Pool");
    // Remembers only the latest descriptor, so with several drives and none stored the trace names
    // the last one tried.
    std::string tried;
    for (std::string const& descriptor : descriptors) {
        tried = descriptor;
        dl::ObjectList found =
            dl::objectsWithText(nullptr, descriptor, dl::pdattr::DRIVE_DESCRIPTOR, typeid(vxk::dtype::PhysicalDrive));
        if (!found->empty())
            return dl::asDrive(found->front(), context, "PhysicalDrive Object is NULL");
    }
    if (emptyFails)
        env::Trace::traceErrorFormat("%s:PD with driveDescriptor: %s not found", context, tried.c_str());
    return nullptr;
}

// Whether the mapping takes `pool`: any pool of another family, a controller-line pool only when
// one of its drives is stored.
bool mapped(Pool& pool, vxk::dtype::InternalController& root, const char* context) {
    // The family test comes first so that pools of other families never reach the drive check,
    // which would fail for an empty drives list.
    return !root.isQVController() || referenceDrive(pool, context, true) != nullptr;
}

// The redundancy values by RAID level: no single point of failure, data and package redundancy.
struct Redundancy {
    // The members point at string literals, which live as long as the program, so the struct can
    // be returned and copied freely.
    const char* noSinglePointOfFailure;
    const char* data;
    const char* package;
};
// Level 18 is grouped with the mirrored levels 1 and 10. Example: level 60 gives "TRUE", "1", "2",
// while level 5 falls to the default and gives "TRUE", "1", "1". The maximum, minimum and default
// rows all show the same value.
Redundancy redundancyOf(long long raidLevel) {
    switch (raidLevel) {
    case 0:
        return {"FALSE", "1", "0"};
    case 1:
    case 10:
    case 18:
        return {"TRUE", "2", "1"};
    case 6:
    case 60:
        return {"TRUE", "1", "2"};
    default:
        return {"TRUE", "1", "1"};
    }
}

// "SCEncryption": "2" when the pool's first volume (or the pool, without volumes) is encrypted,
// else "1" when the controller supports security, else "0".
std::string encryptionOf(Pool& pool, vxk::dtype::Controller& controller) {
    kit::ObjectList volumes = StoragePoolViewProvider::getVdListfromPool(&pool);
    long long type = 0;
    // An encrypted volume takes precedence over the pool's own attribute, which is read only when
    // no volume was found.
    if (!volumes->empty()) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volumes->front()) != nullptr, CONTEXT,
                   "virtualDisk Object is NULL");
        type = volumes->front()->getValueAttributeInt(vxk::dtype::vdattr::ENCRYPTION_TYPE);
    } else {
        type = pool.getValueAttributeInt(Pool::KEY_ENCRYPTION);
    }
    // Encryption in use is decided before the controller's support is looked at, so an encrypted
    // pool is not reported as merely ready.
    if (type == 1 || type == 2)
        return SECURE;
    return controller.getValueAttributeInt(vxk::dtype::ctrlattr::SUPPORT_SECURITY) != 0 ? READY : NONE;
}

// A reader that answers only once the instance is filled as far as `stage`.
template <typename Read>
auto from(View::Stage stage, Read read) {
    // Both captures are by value because the reader is stored in a table and runs long after this
    // call has returned. The comparison relies on the stages being ordered, with ALL above POOL: a
    // view that stopped at POOL answers the POOL rows and gives an empty Value for the ALL rows.
    return [stage, read](const View& v) -> kit::Value { return v.stage >= stage ? kit::Value(read(v)) : kit::Value(); };
}
auto text(View::Stage stage, std::string View::*member) {
    // Also withholds an empty member. Values that snapshot() sets only for some controllers, such
    // as encryption or piType, therefore yield no value instead of an empty text.
    return [stage, member](const View& v) -> kit::Value {
        return v.stage >= stage && !(v.*member).empty() ? kit::Value(v.*member) : kit::Value();
    };
}
auto list(std::string View::*member) {
    // Wraps a single text in a list of one element, as the array-typed cache rows need. Unlike
    // text(), it does not test for an empty member.
    return [member](const View& v) -> kit::Value {
        return v.stage >= View::ALL ? kit::Value::list({v.*member}) : kit::Value();
    };
}
auto fixedList(std::vector<std::string> values) {
    // The reader keeps only a pointer, so the list must outlive the row table; the moved parameter
    // itself would be gone once this function returns.
    return [values = &env::lasting(std::move(values))](const View& v) -> kit::Value {
        return v.stage >= View::ALL ? kit::Value::list(*values) : kit::Value();
    };
}

// clang-format off
const kit::PropertyRow<View> PROPERTY_ROWS[] = {
    {"SPStoragePool_InstanceID", STRING, [](const View& v) -> kit::Value { return v.sas + "_Unassigned Storage Pool"; }},
    {"SPComputerSystem_Name",  STRING,  from(View::POOL, [](const View& v) { return v.sas; })},
    {"SPElementName",          STRING,  from(View::POOL, [](const View& v) { return v.name; })},
    {"SPPrimaryRaidLevel",     STRING,  from(View::POOL, [](const View& v) { return v.raidLevel; })},
    {"SPStripeSize",           UINT8,   from(View::POOL, [](const View& v) { return v.stripeSize; })},
    {"SPSpanDepth",            UINT8,   from(View::POOL, [](const View& v) { return v.spanDepth; })},
    {"SPIsSpanned",            BOOLEAN, [](const View& v) { return v.stage >= View::POOL ? kit::boolean(v.spanned) : kit::Value(); }},
    {"SPIsPoolOnSSD",          BOOLEAN, [](const View& v) { return v.stage >= View::POOL ? kit::boolean(v.onSsd) : kit::Value(); }},
    {"SPPoolID",               STRING,  from(View::POOL, [](const View& v) { return v.name; })},
    {"SPPrimordial",           BOOLEAN, from(View::POOL, [](const View&) { return std::string("FALSE"); })},
    {"SPParentstoragepool_InstanceID", STRING, text(View::ALL, &View::parent)},
    {"SPTotalManagedSpace",    UINT64,  from(View::ALL, [](const View& v) { return std::to_string(v.total); })},
    {"SPStoragePool_SpaceConsumed", UINT64, from(View::ALL, [](const View& v) { return std::to_string(v.consumed); })},
    {"SPRemainingManagedSpace", UINT64, from(View::ALL, [](const View& v) { return std::to_string(v.total - v.consumed); })},
    {"AffectedComponent",      STRING,  text(View::ALL, &View::affectedComponent)},
    {"SCInstanceID",           STRING,  from(View::ALL, [](const View& v) { return v.capabilitiesPool + "_Storage Capabilities"; })},
    {"SCStorageSetting_InstanceID", STRING,
     from(View::ALL, [](const View& v) { return v.sas + "_RAID " + v.raidText + " Default Storage Setting"; })},
    {"SCPottedSettingCapabilities_InstanceID", STRING, from(View::ALL, [](const View&) { return std::string(); })},
    {"SCStoragePool_InstanceID", STRING, from(View::ALL, [](const View& v) { return v.capabilitiesPool; })},
    {"SCElementName",          STRING,  from(View::ALL, [](const View&) { return std::string("Storage Capabilities"); })},
    {"SCNoSinglePointOfFailure", BOOLEAN, text(View::ALL, &View::singlePointOfFailure)},
    {"SCNoSinglePointOfFailureDefault", BOOLEAN, from(View::ALL, [](const View&) { return std::string("FALSE"); })},
    {"SCDataRedundancyMax",    UINT16,  text(View::ALL, &View::dataRedundancy)},
    {"SCDataRedundancyMin",    UINT16,  text(View::ALL, &View::dataRedundancy)},
    {"SCDataRedundancyDefault", UINT16, text(View::ALL, &View::dataRedundancy)},
    {"SCPackageRedundancyMax", UINT16,  text(View::ALL, &View::packageRedundancy)},
    {"SCPackageRedundancyMin", UINT16,  text(View::ALL, &View::packageRedundancy)},
    {"SCPackageRedundancyDefault", UINT16, text(View::ALL, &View::packageRedundancy)},
    {"SCExtentStripeLengthDefault", UINT16,
     from(View::ALL, [](const View& v) { return v.raidText == "1" ? std::string("1") : v.drives; })},
    {"SCUserDataStripeDepthDefault", UINT64, from(View::ALL, [](const View&) { return std::string("65536"); })},
    {"SCParityLayoutDefault",  UINT16,  text(View::ALL, &View::parityLayout)},
    {"SCEncryption",           UINT16,  text(View::ALL, &View::encryption)},
    {"SCPIType",               UINT32,  text(View::ALL, &View::piType)},
    {"SCSupportedReadCacheSettings",  UINT16, list(&View::readPolicy)},
    {"SCSupportedWriteCacheSettings", UINT16, list(&View::writePolicy)},
    {"SCSupportedCacheUsageSettings", UINT16, list(&View::accessPolicy)},
    {"SCCElementName",         STRING,  from(View::ALL, [](const View&) { return std::string("Storage Configuration Capabilities"); })},
    {"SCCSupportedAsynchronousActions",    UINT16, fixedList({"7"})},
    {"SCCSupportedSynchronousActions",     UINT16, fixedList({"2", "3", "4", "5", "6"})},
    {"SCCSupportedStorageElementTypes",    UINT16, fixedList({"2"})},
    {"SCCSupportedStoragePoolFeatures",    UINT16, fixedList({"2", "3", "4", "6"})},
    {"SCCSupportedStorageElementFeatures", UINT16, fixedList({"3", "5", "6", "7", "12"})},
};
// clang-format on

const kit::PropertyRow<View> KEY_ROWS[] = {
    {"SPInstanceID", STRING, [](const View& v) -> kit::Value { return v.identity; }},
    {"ResourceType", UINT16, kit::constant("3")},
};

// The key is taken as one plain text and not split by the kit; byKey() does the splitting on
// key.head.
const kit::KeyCodec VIEW_KEY{"SPInstanceID", kit::KeyForm::TEXT, nullptr, kit::SILENT_REFUSAL};

// Objects at namespace scope are initialised in the order they are defined within a source file,
// so the key and the row tables must stay above this line.
const kit::ClassRows<View> VIEW_ROWS{"StoragePoolViewProvider", "StoragePoolView", VIEW_KEY, kit::rows(KEY_ROWS),
                                     kit::rows(PROPERTY_ROWS)};

// The disk types a controller's drive-mixing flags allow, and the order they are tried in.
enum DiskType : unsigned {
    // Each type has a bit of its own, so a set of permitted types is one number that can be
    // combined with | and tested with &.
    GLOBAL = 1u << 0,
    HDD = 1u << 1,
    SSD = 1u << 2,
    SAS = 1u << 3,
    SATA = 1u << 4,
    SAS_HDD = 1u << 5,
    SATA_HDD = 1u << 6,
    SAS_SSD = 1u << 7,
    SATA_SSD = 1u << 8,
    DFF = 1u << 9,
};
// By (SSD/HDD mix, SSD mix, mix in a logical drive) as a three-bit number.
constexpr unsigned CANDIDATES[8] = {
    SAS_HDD | SATA_HDD | SAS_SSD | SATA_SSD | DFF,  // none
    HDD | SAS_SSD | SATA_SSD | DFF,                 // mix
    SAS_HDD | SATA_HDD | SSD | DFF,                 // SSD mix
    HDD | SSD | DFF,                                // SSD mix, mix
    SAS | SATA | DFF,                               // SSD/HDD mix
    HDD | SAS_SSD | SATA_SSD | DFF,                 // SSD/HDD mix, mix
    SAS_HDD | SATA_HDD | SSD | DFF,                 // SSD/HDD mix, SSD mix
    GLOBAL | DFF,                                   // all three
};
// Compared with the drive's MEDIA_TYPE. A drive with any other media value can match only the
// Global and SAS rules, since the others test the media.
constexpr long long MEDIA_HDD = 0;
constexpr long long MEDIA_SSD = 1;
constexpr long long MEDIA_DFF = 2;
// Compared with the drive's STATE_DDF_INTF. The Global, HDD, SSD and DFF rules ignore the
// interface.
constexpr long long INTERFACE_SAS = 2;
constexpr long long INTERFACE_SATA = 3;
// A rule counts only when its bit is among the controller's candidates and its predicate accepts
// the drive. The predicate is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct DiskTypeRule {
    DiskType type;
    const char* name;
    bool (*applies)(long long media, long long interfaceType);
};
// The order matters because getDiskType() keeps the last match. DFF stands at the end so that it
// wins over broader rules: with all three flags set, a DFF drive matches Global first and then
// DFF, and the result is "DFF".
const DiskTypeRule DISK_TYPE_RULES[] = {
    {GLOBAL, "Global", [](long long, long long) { return true; }},
    {HDD, "HDD", [](long long m, long long) { return m == MEDIA_HDD; }},
    {SSD, "SSD", [](long long m, long long) { return m == MEDIA_SSD; }},
    {SAS, "SAS", [](long long, long long i) { return i == INTERFACE_SAS; }},
    {SATA, "SATA", [](long long m, long long i) { return i == INTERFACE_SATA && m == MEDIA_HDD; }},
    {SAS_HDD, "SASHDD", [](long long m, long long i) { return m == MEDIA_HDD && i == INTERFACE_SAS; }},
    {SATA_HDD, "SATAHDD", [](long long m, long long i) { return m == MEDIA_HDD && i == INTERFACE_SATA; }},
    {SAS_SSD, "SASSSD", [](long long m, long long i) { return m == MEDIA_SSD && i == INTERFACE_SAS; }},
    {SATA_SSD, "SATASSD", [](long long m, long long i) { return m == MEDIA_SSD && i == INTERFACE_SATA; }},
    {DFF, "DFF", [](long long m, long long) { return m == MEDIA_DFF; }},
};

} // namespace

// Gives the blocks left for data after redundancy. Example: level 5 with 1000 blocks on 4 drives
// keeps 3 data drives, so 1000 / 4 * 3 = 750. The spans matter only for levels 50 and 60.
std::uint64_t usableBlocks(std::uint64_t blocks, long long raidLevel, long long drives, long long spans) {
    // Drives that hold data, for the parity levels.
    long long data = 0;
    // Mirrored levels return half at once, whatever the drive count, and levels not listed return
    // the blocks unchanged; only the parity levels go on to the calculation below.
    switch (raidLevel) {
    case 1:
    case 10:
    case 18:
    case 207:
        return blocks >> 1;
    case 5:
        data = drives - 1;
        break;
    case 6:
        data = drives - 2;
        break;
    case 50:
        // One parity drive for each span: 6 drives in 2 spans leave 4 for data.
        data = drives - spans;
        break;
    case 60:
        // Two parity drives for each span: 8 drives in 2 spans leave 4 for data.
        data = drives - 2 * spans;
        break;
    default:
        return blocks;
    }
    // Guards the division against zero drives, and keeps a negative data count from turning into a
    // huge unsigned number. Level 6 with 1 drive gives data = -1 and so returns 0.
    if (drives <= 0 || data <= 0)
        return 0;
    // Dividing first keeps the intermediate result no larger than the input, at the cost of
    // dropping the remainder: 1003 blocks on 4 drives at level 5 still give 250 * 3 = 750.
    return (blocks / static_cast<std::uint64_t>(drives)) * static_cast<std::uint64_t>(data);
}

StoragePoolViewProvider::StoragePoolViewProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, VIEW_ROWS) {}

StoragePoolViewProvider::~StoragePoolViewProvider() = default;

// Returns an empty text when no permitted rule accepts the drive; snapshot() treats that as an
// unsupported disk type. Neither pointer is checked here, so callers must pass objects that exist.
std::string StoragePoolViewProvider::getDiskType(vxk::dtype::Controller* controller, vxk::dtype::PhysicalDrive* drive) {
    // Packs the three flags into the index of CANDIDATES. Example: SSD mix and mix in a logical
    // drive set, SSD/HDD mix not, gives 2 + 1 = 3, which allows HDD, SSD and DFF; a SAS SSD is
    // then "SSD".
    unsigned const mix = (controller->getValueAttributeInt(dl::ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0 ? 4u : 0u) |
                         (controller->getValueAttributeInt(dl::ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0 ? 2u : 0u) |
                         (controller->getValueAttributeInt(dl::ctrlattr::ALLOW_MIX_IN_LD) != 0 ? 1u : 0u);
    long long const media = drive->getValueAttributeInt(dl::pdattr::MEDIA_TYPE);
    long long const interfaceType = drive->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF);
    std::string type;
    // There is no early exit on purpose of the table's order: a later matching rule replaces an
    // earlier one.
    for (DiskTypeRule const& rule : DISK_TYPE_RULES)
        if ((CANDIDATES[mix] & rule.type) != 0 && rule.applies(media, interfaceType))
            type = rule.name;
    return type;
}

// Finds volumes by the array their spans refer to, not through the pool itself. A missing array
// list fails, but an empty one is normal and gives an empty result.
kit::ObjectList StoragePoolViewProvider::getVdListfromPool(fwk::dtype::RepositoryObject* pool) {
    env::FunctionLogger fl(VD_CONTEXT);
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    std::vector<std::string> const refs = textsOf(arrays);
    if (refs.empty()) {
        env::Trace::traceDebugFormat("%s: Pool has no Arrays", fl.name());
        return result;
    }
    // Only the first array is compared. A volume laid over arrays A and B of a pool listing A
    // first is found through its span entry for A.
    std::string const& first = refs.front();
    // The search covers the volumes of the QV controller type only, so a pool of another family
    // gets an empty list here.
    dl::ObjectList volumes = dl::ownedList(vxk::serv::VexKtRepositoryIntf::getAllObjectsByControllerType(
        vxk::dtype::Controller::LIBTYPE_QV, typeid(vxk::dtype::VirtualDisk)));
    for (fwk::dtype::RepositoryObject* volume : *volumes) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volume) != nullptr, fl.name(), "vd Object is NULL");
        fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vdattr::SPAN);
        // With a span depth of 1 or less only the first span entry is looked at; with more, the
        // entries are searched until one matches.
        bool const anySpan = volume->getValueAttributeInt(vdattr::SPAN_DEPTH) > 1;
        if (spans == nullptr)
            continue;
        fwk::dtype::CollectionIterator span = spans->iterator();
        while (span.hasNext()) {
            fwk::dtype::TupleAttribute* tuple = span.nextTuple();
            // The entry and its array attribute are tested before the text is read, so an
            // incomplete entry counts as no match.
            if (tuple != nullptr && tuple->getValueAttribute(vdattr::SPAN_ARRAY_OID) != nullptr &&
                tuple->getStrValue(vdattr::SPAN_ARRAY_OID) == first) {
                result->push_back(volume);
                // Leaving at the first match keeps a volume from being listed twice when several
                // of its entries name the same array.
                break;
            }
            if (!anySpan)
                break;
        }
    }
    return result;
}

kit::ObjectList StoragePoolViewProvider::all() {
    env::FunctionLogger fl(MAP_CONTEXT);
    dl::ObjectList pools = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *pools) {
        // A controller-line pool without drives cannot be described: it alone is left out.
        fillOrSkip(fl.name(), object, [&]() {
            // A pool can drop out in two ways: a failed check ends this step for that pool, and
            // mapped() returning false leaves it out without a failure here.
            Pool* pool = asPool(object, fl.name());
            vxk::dtype::InternalController* root = dl::controllerOf(pool, fl.name(), "InternalController Object is NULL");
            if (mapped(*pool, *root, fl.name()))
                result->push_back(pool);
        });
    }
    return result;
}

// Example: "500A_Storage Pool_7" splits into address "500A" and OID "7". A text that does not have
// this form gives an empty list, not a failure.
kit::ObjectList StoragePoolViewProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(MAP_CONTEXT);
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& text = key.head;
    // The marker begins with an underscore, so a text such as "500A_Unassigned Storage Pool" does
    // not contain it and is refused below.
    std::string::size_type const marker = text.find("_Storage Pool");
    std::string::size_type const oidMarker = text.find("_Storage Pool_");
    if (marker == std::string::npos || oidMarker == std::string::npos) {
        env::Trace::traceInfoFormat("%s: Parsing of Object Path failed", fl.name());
        return result;
    }
    std::string address;
    // Stream extraction skips leading blanks and stops at the next one, so only the first word
    // before the marker counts; with nothing there the address stays empty.
    std::istringstream(text.substr(0, marker)) >> address;
    // Takes everything after the marker, so an OID that itself contains underscores is kept whole.
    std::string const oid = text.substr(oidMarker + std::char_traits<char>::length("_Storage Pool_"));
    dl::ObjectList pools = dl::objectsWithText(nullptr, oid, Pool::KEY_POOL_OID, typeid(Pool));
    for (fwk::dtype::RepositoryObject* object : *pools) {
        Pool* pool = asPool(object, fl.name());
        vxk::dtype::InternalController* root = dl::controllerOf(pool, fl.name(), "InternalController Object is NULL");
        // The look-up above went by OID alone, so the address comparison is what ties the result
        // to the controller named in the key.
        if (mapped(*pool, *root, fl.name()) && controllerSasAddress(root) == address)
            result->push_back(pool);
    }
    return result;
}

// Leaves the stage at its starting value, so only the rows without a stage test have something to
// show: the key itself and the unassigned pool's ID, which needs just the SAS address.
PoolViewValues StoragePoolViewProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    Pool* pool = asPool(object, KEY_CONTEXT);
    vxk::dtype::InternalController* root = dl::controllerOf(pool, KEY_CONTEXT, "InternalController Object is NULL");
    View view;
    view.sas = controllerSasAddress(root);
    view.identity = view.sas + "_Storage Pool_" + pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    return view;
}

PoolViewValues StoragePoolViewProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    // Starting from the key values means that even the earliest return below still carries the
    // identity and SAS address.
    View view = keySnapshot(object, request);
    Pool* pool = asPool(object, CONTEXT);
    vxk::dtype::InternalController* root = dl::controllerOf(pool, CONTEXT, "InternalController Object is NULL");
    long long const raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);

    // Blocks of the pool's arrays, or of its drives when it has no array yet.
    std::uint64_t total = 0;
    // Stays 0 for a pool without arrays, which makes the consumed space 0 and the remaining space
    // equal to the total.
    std::uint64_t used = 0;
    long long drives = 0;
    long long spans = 0;
    fwk::dtype::CollectionAttribute* arrayRefs = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrayRefs != nullptr, CONTEXT, "getCollectionAttribute failed");
    std::vector<std::string> const refs = textsOf(arrayRefs);
    if (!refs.empty()) {
        // One array is one span here, so the span count is the number of references and not the
        // pool's span depth attribute.
        spans = static_cast<long long>(refs.size());
        for (std::string const& ref : refs) {
            dl::ObjectList arrays = dl::objectsWithText(nullptr, ref, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
            // A reference without a stored array ends the filling before POOL is reached, since a
            // sum over only some of the arrays would give a wrong capacity.
            if (arrays->empty()) {
                env::Trace::traceErrorFormat("%s: No array found with the arrayref specified", CONTEXT);
                return view;
            }
            fwk::dtype::RepositoryObject* array = arrays->front();
            QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, CONTEXT, "Array Object is NULL");
            // Raw blocks are added over all arrays, and redundancy is applied once to the sum
            // after the loop.
            total += static_cast<std::uint64_t>(array->getValueAttributeInt(vxk::dtype::Array::KEY_TOTAL_BLOCKS));
            used += static_cast<std::uint64_t>(array->getValueAttributeInt(vxk::dtype::Array::KEY_USED_BLOCKS));
            drives += array->getValueAttributeInt(vxk::dtype::Array::KEY_NUM_DRIVES);
        }
    } else {
        // Without arrays there is nothing to add up, so the offered blocks, the length of the
        // drives list and the span depth attribute take the place of the sums.
        total = poolBlocksOffered(root, pool->getValueAttributeStr(Pool::KEY_POOL_OID), CONTEXT);
        fwk::dtype::CollectionAttribute* members = pool->getCollectionAttribute(Pool::KEY_DRIVES);
        QVK_VERIFY(members != nullptr, CONTEXT, "getCollectionAttribute failed");
        drives = static_cast<long long>(members->numElements());
        spans = pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH);
    }
    // Example: level 50 on two arrays of 3 drives and 3000 blocks each gives 6000 blocks, 6 drives
    // and 2 spans, so 6000 / 6 * 4 = 4000.
    total = usableBlocks(total, raidLevel, drives, spans);
    // Must use the same level, drives and spans as the total. The reduction never reverses the
    // order of two block counts, so used blocks within the total stay within it, and the remaining
    // space, an unsigned difference, does not wrap.
    used = usableBlocks(used, raidLevel, drives, spans);

    // Bytes in the pool's own block size (its first drive's); an unknown size counts nothing.
    std::string userBlockSize;
    // Filled by the call below because it has two outputs; only the user block size is used here.
    std::string emulatedBlockSize;
    root->getBlockSizedata(pool, userBlockSize, emulatedBlockSize);
    std::uint32_t const blockSize = knownBlockSize(userBlockSize);
    if (blockSize == 0)
        env::Trace::traceErrorFormat("%s: unknown block size \"%s\" of the pool's drives", CONTEXT, userBlockSize.c_str());
    else
        BLOCK_SIZE = blockSize;
    // The multiplication is done in 64 bits: 4000 blocks of 512 bytes give 2048000. A block size
    // of 0 makes both figures 0 and the filling continues.
    view.total = total * blockSize;
    view.consumed = used * blockSize;

    view.name = pool->getValueAttributeStr(Pool::KEY_POOL_NAME);
    view.raidLevel = pool->getValueAttributeStr(Pool::KEY_RAID_LEVEL);
    view.stripeSize = pool->getValueAttributeStr(Pool::KEY_STRIPE_SIZE);
    view.spanDepth = pool->getValueAttributeStr(Pool::KEY_SPAN_DEPTH);
    view.spanned = pool->getValueAttributeInt(Pool::KEY_IS_SPANNED) != 0;
    view.onSsd = pool->getValueAttributeInt(Pool::KEY_POOL_ON_SSD) != 0;
    // Set only after the last of the POOL values is assigned. From here on an early return still
    // shows the name, RAID level and layout, but not the capacity, although it is already worked
    // out.
    view.stage = View::POOL;

    vxk::dtype::PhysicalDrive* reference = referenceDrive(*pool, CONTEXT, false);
    unsigned const controllerId = root->getControllerId();
    dl::ObjectList controllers =
        dl::objectsWithInt(nullptr, controllerId, dl::ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
    // A missing controller object is not a failure here; the instance stays at the POOL stage.
    if (controllers->empty()) {
        env::Trace::traceDebugFormat("%s - Controller not found. Controller id: %d", CONTEXT, static_cast<int>(controllerId));
        return view;
    }
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, CONTEXT, "dynamic cast on Controller failed");
    bool const line = root->isQVController();
    // Pools of other families count as "Global" without looking at a drive. For the controller
    // line the first stored drive decides, and having none gives an empty type, which ends the
    // filling below.
    std::string const diskType = !line ? std::string("Global") : reference != nullptr ? getDiskType(controller, reference) : std::string();
    if (diskType.empty()) {
        env::Trace::traceErrorFormat("%s - Disk type not supported!", CONTEXT);
        return view;
    }
    // Example: address "500A" and type "SASHDD" give "500A_SASHDD".
    view.parent = view.sas + "_" + diskType;
    env::Trace::traceDebugFormat("%s - SpaceConsumed is: %lld", CONTEXT, static_cast<long long>(view.consumed));

    std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> volumes = pool->getLdList();
    // No list and an empty list are treated alike: the pool simply has no affected component.
    if (volumes == nullptr || volumes->empty()) {
        env::Trace::traceDebugFormat("%s -  VD List is null", CONTEXT);
    } else if (volumes->size() == 1) {
        env::Trace::traceDebugFormat("%s -  Pool contains one Volume", CONTEXT);
        QVK_VERIFY(volumes->front() != nullptr, CONTEXT, "VirtualDisk object not found");
        // Set only when there is exactly one volume, as several could not be named in this single
        // value. The target ID follows the address directly: "500A" and "3" give "500A3".
        view.affectedComponent = view.sas + volumes->front()->getValueAttributeStr(vdattr::TARGET_ID);
    }

    // The pool's InstanceID is asked of the provider of that class instead of being put together
    // here, so the capability properties refer to the ID that provider really gives.
    cim::prov::InstanceProvider* pools =
        instanceProviderFor(getDispatcher(), "QVK_StoragePool", CONTEXT, "StoragePool provider not found");
    cim::adap::CimPropertyMap keys;
    pools->populateKeyAttributes(keys, pool);
    auto const id = keys.find("InstanceID");
    // The capability IDs are built from this value, so its absence is a failure and not a partial
    // instance.
    if (id == keys.end())
        throw QVK_EXCEPTION(CONTEXT, 1, "StoragePool InstanceID not found");
    view.capabilitiesPool = id->second.getValue();

    QVK_VERIFY(pool->getValueAttribute(Pool::KEY_IS_SPANNED) != nullptr, CONTEXT, "IsSpanned attribute is NULL");
    fwk::dtype::CollectionAttribute* members = pool->getCollectionAttribute(Pool::KEY_DRIVES);
    QVK_VERIFY(members != nullptr, CONTEXT, "Drives attribute is NULL for Pool: ", pool->toStr(0));
    // Counts the pool's own drives list, not the drives added up over the arrays. It becomes the
    // default stripe length except at level 1, where the row gives "1".
    view.drives = std::to_string(members->numElements());
    // Level 18 is written as "1E", so the setting ID reads "RAID 1E Default Storage Setting";
    // other levels appear as their number.
    view.raidText = raidLevel == 18 ? std::string("1E") : std::to_string(raidLevel);
    Redundancy const redundancy = redundancyOf(raidLevel);
    view.singlePointOfFailure = redundancy.noSinglePointOfFailure;
    view.dataRedundancy = redundancy.data;
    view.packageRedundancy = redundancy.package;

    // Looked up by SAS address, whereas the controller above was found by its ID. This object
    // supplies the security support and the cache policies, and without it the snapshot fails
    // instead of staying partial.
    vxk::dtype::Controller* inventory = dl::inventoryBySas(view.sas, CONTEXT);
    if (inventory == nullptr) {
        env::Trace::traceInfoFormat("%s: No matching controller found", CONTEXT);
        throw cim::adap::CimException(CONTEXT, 1, "controller not found", __LINE__,
                                      "cim/prov/smi13/dod/blockservices/StoragePoolViewProvider");
    }
    // For other families both members stay empty, and their rows then give no value.
    if (line) {
        view.encryption = encryptionOf(*pool, *inventory);
        view.parityLayout = "2";
    }
    // The PI type is also read for two families outside the controller line; for the rest it stays
    // empty and is not shown.
    if (line || root->isIR2CtrlTLS() || root->isIR3CtrlTLS())
        view.piType = pool->getValueAttributeStr(Pool::KEY_PI_TYPE);
    view.readPolicy = inventory->getValueAttributeStr(dl::ctrlattr::READ_POLICY);
    view.writePolicy = inventory->getValueAttributeStr(dl::ctrlattr::WRITE_POLICY);
    view.accessPolicy = inventory->getValueAttributeStr(dl::ctrlattr::ACCESS_POLICY);
    // Must remain the last assignment, so that the ALL rows never answer from a view that is only
    // partly filled.
    view.stage = View::ALL;
    return view;
}

} // namespace cim::prov::smi13::dod::blockservices
