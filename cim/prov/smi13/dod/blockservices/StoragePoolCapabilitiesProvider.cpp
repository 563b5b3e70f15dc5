/*
 * Presents the storage capabilities of disk pools as CIM instances and answers the methods called
 * on them. For an instance, all, byKey or relatedBy picks the Pool objects, keySnapshot or
 * snapshot gathers their values into a PoolCapabilityValues, and the row tables turn that into
 * properties. A method call goes through the method table instead: target copies the pool into a
 * PoolFacts and the handler works from that copy. The identity of a pool is always asked of the
 * StoragePool provider, so both classes agree on it. The volumes-by-array table and the last
 * setting number outlive a single request.
 */
#include "cim/prov/smi13/dod/blockservices/StoragePoolCapabilitiesProvider.h"


#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "env/Lasting.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSpans.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Pool;

namespace {

const char* const POOL_CAPABILITIES_SUFFIX = "_Storage Capabilities";
const char* const CAPABILITIES_TEXT = "Storage Capabilities";

// Controller attributes read here.
namespace ctrlattr = vxk::dtype::ctrlattr;

// Redundancy of a concrete pool by its RAID level; every level not listed takes the last row.
struct RedundancyRow {
    // The level -1 in the final row only marks the fallback; the other rows are matched by
    // equality.
    long long level;
    const char* noSpof;
    const char* data;
    const char* package;
};
// The fallback row has to stay last, because redundancyOf picks it by position. RAID 5 and 50 have
// no row of their own, so they get TRUE with data 1 and package 1, while RAID 6 gets TRUE with
// data 1 and package 2.
const RedundancyRow REDUNDANCY[] = {
    {0, "FALSE", "1", "0"}, {1, "TRUE", "2", "1"},  {6, "TRUE", "1", "2"},  {10, "TRUE", "2", "1"},
    {18, "TRUE", "2", "1"}, {60, "TRUE", "1", "2"}, {-1, "TRUE", "1", "1"},
};
// The returned reference points into the constant table, so it stays valid for the whole run and a
// row is always found.
RedundancyRow const& redundancyOf(long long level) {
    for (RedundancyRow const& row : REDUNDANCY)
        if (row.level == level)
            return row;
    // The array size less one is the index of the last row, so rows may be added before it without
    // touching this line.
    return REDUNDANCY[sizeof(REDUNDANCY) / sizeof(REDUNDANCY[0]) - 1];
}

// The level's name in a generated volume setting's InstanceID; "" for a code without one.
struct LevelName {
    long long level;
    const char* name;
};
// Codes that are not their own name need a row here: 18 reads as 1E and 207 as R1-EC. The texts
// become part of the names of created settings.
const LevelName LEVEL_NAMES[] = {{0, "0"}, {1, "1"}, {5, "5"}, {6, "6"}, {10, "10"}, {18, "1E"}, {50, "50"}, {60, "60"}, {207, "R1-EC"}};
// Unlike redundancyOf there is no fallback row, so a level such as 7 yields an empty name and the
// caller still builds its text around it.
std::string levelNameOf(long long level) {
    for (LevelName const& row : LEVEL_NAMES)
        if (row.level == level)
            return row.name;
    return "";
}

// The level text of StorageSetting_InstanceID, which names the predefined setting of the level.
std::string levelTextOf(long long level) {
    // Only 18 is translated. Level 10 gives "10", and 207 gives "207" here although levelNameOf
    // calls it R1-EC, so the two functions cannot replace each other.
    return level == 18 ? "1E" : std::to_string(level);
}

// Whether the object holds a scalar under `key` (getValueAttribute throws for a missing one).
bool hasValue(fwk::dtype::RepositoryObject* object, int key) {
    // The cast yields null both for a missing attribute and for one that is not a scalar, such as
    // a collection, so one test covers both before a getter is called.
    return dynamic_cast<fwk::dtype::ValueAttribute*>(object->getAttribute(key)) != nullptr;
}

// The return codes are handled as text and typed only here, so every handler answers with a UINT32
// whatever constant it passes.
CimValue capResult(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

namespace kit = cim::prov::kit;
using PoolCapabilitiesRow = kit::MethodRow<StoragePoolCapabilitiesProvider, StoragePoolCapabilitiesProvider::PoolFacts>;
const kit::MethodFrameRows POOL_CAPABILITIES_FRAME{"StoragePoolCapabilitiesProvider::executeMethod", "Pool not found", "4",
                                                   "1", CAPABILITIES_METHOD_FAILURE};
// clang-format off
const PoolCapabilitiesRow POOL_CAPABILITIES_METHODS[] = {
    {"createsetting",                "StoragePoolCapabilitiesProvider::createSetting",            kit::PASS_ON, &StoragePoolCapabilitiesProvider::createSetting,
     kit::arguments(CREATE_SETTING_ARGUMENTS, kit::answering("5"))},
    {"getsupportedstripedepths",     "StoragePoolCapabilitiesProvider::getSupportedStripeDepths", kit::PASS_ON, &StoragePoolCapabilitiesProvider::getSupportedStripeDepths,
     kit::noArguments()},
    {"getsupportedstripedepthrange", "StoragePoolCapabilitiesProvider::executeMethod",            kit::PASS_ON, &StoragePoolCapabilitiesProvider::getSupportedStripeDepthRange,
     kit::noArguments()},
};
// clang-format on
const kit::MethodFrame<StoragePoolCapabilitiesProvider, StoragePoolCapabilitiesProvider::PoolFacts>
    POOL_CAPABILITIES_RUNNER{POOL_CAPABILITIES_FRAME, kit::rows(POOL_CAPABILITIES_METHODS)};

// Finds the Controller record that goes with a SAS address. The pool hangs under an
// InternalController, while the policies, stripe limits and security support are read from this
// other record, and the address is what links the two.
vxk::dtype::Controller* inventoryOf(const std::string& sas) {
    dl::ObjectList found = dl::objectsWithText(nullptr, sas, vxk::dtype::Controller::KEY_SAS_ADDRESS,
                                               typeid(vxk::dtype::Controller));
    // No match is an ordinary result, and each caller decides: snapshot throws, while target notes
    // it in hasInventory.
    if (found->empty())
        return nullptr;
    // If several records carry the address, the first one is used.
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
    QVK_VERIFY(controller != nullptr, "StoragePoolCapabilitiesProvider", "controller Object is NULL");
    return controller;
}

// ---- rows ----

using namespace cim::prov::kit::types;
using Capabilities = PoolCapabilityValues;

constexpr char CAPABILITIES_KEY_CONTEXT[] = "StoragePoolCapabilitiesProvider::populateKeyAttributes";
constexpr char CAPABILITIES_CONTEXT[] = "StoragePoolCapabilitiesProvider::populateNonKeyAttributes";

// An InstanceID is the pool's with "_Storage Capabilities" (its first occurrence is removed); an
// absent one fails as an unchecked read does, one without the suffix names nothing.
const kit::KeyCodec CAPABILITIES_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED, "_Storage Capabilities",
                                     kit::SILENT_REFUSAL};

// A text the controller line shows; a policy as a one-element list.
kit::Reader<Capabilities> lineText(std::string Capabilities::*member) {
    // The member pointer is captured by value because the reader is stored in a property table and
    // runs long after this function has returned. Without controllerLine the property becomes a
    // null value, not an empty text.
    return [member](const Capabilities& c) -> kit::Value { return c.controllerLine ? kit::Value(c.*member) : kit::Value(); };
}
kit::Reader<Capabilities> policies(std::string Capabilities::*member) {
    return [member](const Capabilities& c) { return kit::Value::list({c.*member}); };
}

// clang-format off
const kit::PropertyRow<Capabilities> CAPABILITIES_KEYS[] = {
    {"InstanceID", STRING, [](const Capabilities& c) -> kit::Value { return c.poolId + "_Storage Capabilities"; }},
};
// The minimum, maximum and default of a redundancy share one figure, so a RAID 6 pool shows data 1
// three times and package 2 three times. createSetting reads several of these properties back by
// name, so a change of name or value here also changes the settings it makes.
const kit::PropertyRow<Capabilities> CAPABILITIES_PROPERTIES[] = {
    {"StorageSetting_InstanceID",             STRING,  kit::text(&Capabilities::settingId)},
    {"PottedSettingCapabilities_InstanceID ", STRING,  kit::constant("")},
    {"StoragePool_InstanceID",                STRING,  kit::text(&Capabilities::poolId)},
    {"ElementName",                           STRING,  kit::constant("Storage Capabilities")},
    {"Caption",                               STRING,  kit::constant("Storage Capabilities")},
    {"Description",                           STRING,  kit::constant("Storage Capabilities")},
    {"NoSinglePointOfFailure",                BOOLEAN, kit::text(&Capabilities::noSpof)},
    {"NoSinglePointOfFailureDefault",         BOOLEAN, kit::constant("FALSE")},
    {"DataRedundancyMax",                     UINT16,  kit::text(&Capabilities::data)},
    {"DataRedundancyMin",                     UINT16,  kit::text(&Capabilities::data)},
    {"DataRedundancyDefault",                 UINT16,  kit::text(&Capabilities::data)},
    {"PackageRedundancyMax",                  UINT16,  kit::text(&Capabilities::package)},
    {"PackageRedundancyMin",                  UINT16,  kit::text(&Capabilities::package)},
    {"PackageRedundancyDefault",              UINT16,  kit::text(&Capabilities::package)},
    {"ExtentStripeLengthDefault",             UINT16,  kit::text(&Capabilities::stripeLength)},
    {"UserDataStripeDepthDefault",            UINT64,  kit::constant("65536")},
    {"ParityLayoutDefault",                   UINT16,  [](const Capabilities& c) { return c.controllerLine ? kit::Value("2") : kit::Value(); }},
    {"Encryption",                            UINT16,  lineText(&Capabilities::encryption)},
    {"PIType",                                UINT32,  [](const Capabilities& c) { return kit::Value(c.piType); }},
    {"SupportedReadCacheSettings",            UINT16,  policies(&Capabilities::readPolicy)},
    {"SupportedWriteCacheSettings",           UINT16,  policies(&Capabilities::writePolicy)},
    {"SupportedCacheUsageSettings",           UINT16,  policies(&Capabilities::accessPolicy)},
};
// clang-format on

const kit::ClassRows<Capabilities> CAPABILITIES_ROWS{"StoragePoolCapabilitiesProvider", "StoragePoolCapabilities",
                                                     CAPABILITIES_KEY, kit::rows(CAPABILITIES_KEYS),
                                                     kit::rows(CAPABILITIES_PROPERTIES)};

} // namespace

StoragePoolCapabilitiesProvider::StoragePoolCapabilitiesProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, CAPABILITIES_ROWS) {}

StoragePoolCapabilitiesProvider::~StoragePoolCapabilitiesProvider() = default;

// Each pool has exactly one capabilities instance, so listing the pools lists the capabilities.
kit::ObjectList StoragePoolCapabilitiesProvider::all() {
    return dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
}

// The key head is the InstanceID after the suffix was taken off: "X_Storage Capabilities" arrives
// as "X", which is the pool's own InstanceID. The StoragePool provider then does the lookup, so no
// second reading of pool identifiers is needed here.
kit::ObjectList StoragePoolCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    auto* pools = dynamic_cast<cim::prov::InstanceProvider*>(
        getDispatcher()->getProvider(cim::adap::CimObjectPath(env::VENDOR_STRING + "_StoragePool")));
    // The null test covers both a provider that is not there and one that is not an
    // InstanceProvider. It is raised as an error so that it cannot pass for a pool that does not
    // exist.
    if (pools == nullptr)
        throw env::QelaException(1, "StoragePool provider not found", 0, "");
    // The path carries nothing but the InstanceID key; its other parts are left empty.
    cim::adap::CimPropertyMap keys;
    keys.emplace(INSTANCEID, CimValue(key.head, cim::adap::STRING));
    cim::adap::CimObjectPath const poolPath("", "", "", keys);
    return pools->getMappedObjectList(&poolPath);
}

// Only the StoragePool_InstanceID property leads back to pools, and its name is compared without
// regard to case. Any other property gives a null list, which differs from the empty list returned
// when the property fits but no value names a pool.
kit::ObjectList StoragePoolCapabilitiesProvider::relatedBy(const std::string& property,
                                                          const std::vector<std::string>& values, const fwk::dtype::OID&) {
    if (cim::adap::toLowerAscii(property) != "storagepool_instanceid")
        return nullptr;
    // Every pool is listed: the pools the values name as the concrete pool provider finds them.
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Pools come out in the order in which the values first name them.
    for (std::string const& value : values) {
        // The value is already a pool InstanceID without the suffix, so it goes in directly as the
        // key head.
        kit::ObjectList named = byKey(kit::ParsedKey{value, std::string()});
        // A value that gives no list is passed over, so the remaining values are still answered.
        if (named == nullptr)
            continue;
        // Two values may name the same pool. Comparing object pointers keeps it from being listed
        // twice: values A, B, A give the pools of A and B once each.
        for (fwk::dtype::RepositoryObject* pool : *named)
            if (std::find(found->begin(), found->end(), pool) == found->end())
                found->push_back(pool);
    }
    return found;
}

// Lets the StoragePool provider fill in its own key and reads the InstanceID from it. What is
// returned here is what byKey later hands to that same provider, so an identifier that was given
// out can be found again.
std::string StoragePoolCapabilitiesProvider::poolInstanceId(fwk::dtype::RepositoryObject* pool) {
    auto* pools = dynamic_cast<cim::prov::InstanceProvider*>(
        getDispatcher()->getProvider(cim::adap::CimObjectPath(env::VENDOR_STRING + "_StoragePool")));
    if (pools == nullptr)
        throw env::QelaException(1, "StoragePool provider not found", 0, "");
    cim::adap::CimPropertyMap keys;
    pools->populateKeyAttributes(keys, pool);
    // An absent key is raised as an error, since an empty pool identifier would leave an
    // InstanceID consisting of the suffix alone.
    auto const found = keys.find(INSTANCEID);
    if (found == keys.end())
        throw env::QelaException(1, "StoragePool InstanceID not found", 0, "");
    return found->second.getValue();
}

// Fills in poolId alone, which is all the key row reads. This spares a listing of keys the
// controller and volume lookups that snapshot makes.
PoolCapabilityValues StoragePoolCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, CAPABILITIES_KEY_CONTEXT, "Pool Object is NULL");
    PoolCapabilityValues c;
    c.poolId = poolInstanceId(object);
    return c;
}

// Gathers every value the property rows show. The required attributes are verified before they are
// read, so a pool lacking one is reported with this context and a message naming the attribute.
PoolCapabilityValues StoragePoolCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    const char* const context = CAPABILITIES_CONTEXT;
    auto* pool = dynamic_cast<Pool*>(object);
    QVK_VERIFY(pool != nullptr, context, "Pool Object is NULL");
    PoolCapabilityValues c;
    c.poolId = poolInstanceId(pool);
    QVK_VERIFY(hasValue(pool, Pool::KEY_RAID_LEVEL), context, "RAID Level attribute is NULL");
    long long const level = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    // Only the presence of IsSpanned is required here; its value enters no property.
    QVK_VERIFY(hasValue(pool, Pool::KEY_IS_SPANNED), context, "IsSpanned attribute is NULL");
    auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
    QVK_VERIFY(drives != nullptr, context, "Drives attribute is NULL for Pool: ", pool->toStr(0));
    // The owning controller supplies the SAS address and the tests for the controller kind, so a
    // pool whose top-level system is of another type cannot be shown.
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, "InternalController Object is NULL");
    // Plain queries: this runs under the template's read lock, which is not re-entrant.
    std::string const sas = controllerSasAddress(controller);
    // Spells the identifier of the level's predefined setting. For level 18 the middle part reads
    // "RAID", a space and "1E". The pieces and their order must match that setting's own
    // InstanceID, or the reference leads nowhere.
    c.settingId = sas + UNDERSCORE + "RAID" + SPACE + levelTextOf(level) + SPACE + DEFAULT_SETTING;
    RedundancyRow const& row = redundancyOf(level);
    c.noSpof = row.noSpof;
    c.data = row.data;
    c.package = row.package;
    // A RAID 1 pool shows a length of 1 however many drives it has; any other level shows its
    // drive count, so eight drives at RAID 10 give "8". createSetting depends on this difference.
    c.stripeLength = level == 1 ? std::string("1") : std::to_string(drives->numElements());
    vxk::dtype::Controller* inventory = inventoryOf(sas);
    // The cache policies below exist only on this record, so without it the whole instance fails
    // instead of appearing with gaps.
    if (inventory == nullptr) {
        env::Trace::traceInfoFormat("%s: No matching controller found", context);
        throw cim::adap::CimException(context, 1, "controller not found", __LINE__, __FILE__);
    }
    // This flag has to be set before the rows run: it decides whether encryption and parity layout
    // appear as values or as null.
    c.controllerLine = controller->isQVController();
    if (c.controllerLine) {
        // The encryption state comes from the first volume on the pool, and the pool's own
        // attribute is consulted only when there is no volume.
        long long state = 0;
        std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> volumes = getVdListfromPool(pool);
        if (!volumes->empty()) {
            QVK_VERIFY(volumes->front() != nullptr, context, "virtualDisk Object is NULL");
            state = volumes->front()->getValueAttributeInt(vxk::dtype::vdattr::ENCRYPTION_TYPE);
        } else {
            state = pool->getValueAttributeInt(Pool::KEY_ENCRYPTION);
        }
        // The pool's state takes precedence over what the controller supports. State 1 or 2 gives
        // SECURE; state 0 gives READY if the controller reports security support, and otherwise
        // NONE stays.
        c.encryption = NONE;
        if (state == 1 || state == 2)
            c.encryption = SECURE;
        else if (inventory->getValueAttributeInt(ctrlattr::SUPPORT_SECURITY) != 0)
            c.encryption = READY;
        c.piType = pool->getValueAttributeStr(Pool::KEY_PI_TYPE);
    }
    // These controller kinds show a PI type too. The test for a value still unset avoids a second
    // read when the branch above has filled it in. For other controllers it stays unset and
    // createSetting does not copy it.
    if ((controller->isIR2CtrlTLS() || controller->isIR3CtrlTLS()) && !c.piType)
        c.piType = pool->getValueAttributeStr(Pool::KEY_PI_TYPE);
    // The policies belong to the controller, so all pools under one controller show the same three
    // values.
    c.readPolicy = inventory->getValueAttributeIntStr(ctrlattr::READ_POLICY);
    c.writePolicy = inventory->getValueAttributeIntStr(ctrlattr::WRITE_POLICY);
    c.accessPolicy = inventory->getValueAttributeIntStr(ctrlattr::ACCESS_POLICY);
    return c;
}

namespace {

// A controller's volumes by the array OID each one's spans name (only its first span unless it is
// spanned), in the controller's listing order: worked out from its volume spans (volumeSpansOf)
// and kept by OID until a commit for every pool of the controller.
struct VolumesByArray {
    // Maps the text of an array OID to volume OIDs. OIDs are kept instead of pointers because the
    // table outlives the request, and a volume may be gone by the time it is used.
    std::map<std::string, std::vector<fwk::dtype::OID>> byArray;
};

// Turns the per-volume span table round into a per-array one in a single pass, so a lookup for a
// pool does not have to walk all volumes again.
VolumesByArray volumesByArrayOf(fwk::dtype::TopLevelSystem* controller, const char* context) {
    VolumesByArray found;
    std::shared_ptr<const VolumeSpanTable> const table = volumeSpansOf(controller);
    for (VolumeSpanRow const& row : table->volumes) {
        // Without a span list a volume names no array, so it belongs to no entry.
        if (!row.spanList)
            continue;
        // The depth recorded in the row is preferred; the volume itself is read again only when
        // the row has none. A depth above 1 counts as spanned.
        bool const spanned =
            (row.depth ? *row.depth
                       : readAgain(row, context)->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_SPAN_DEPTH)) > 1;
        // A volume of depth 2 with spans on arrays A and B is listed under both, and one of depth
        // 1 with the same spans only under A.
        for (std::optional<std::string> const& array : row.spans) {
            if (array)
                found.byArray[*array].push_back(row.oid);
            // This stands outside the test for a named array, so an unspanned volume whose first
            // span names none is not looked for in its later spans.
            if (!spanned)
                break;
        }
    }
    return found;
}

} // namespace

// Finds the volumes on the first array the pool refers to; further references are not followed.
// The result is never null, and an empty list means there is no array or no volume on it. The list
// does not own the volumes.
std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> StoragePoolCapabilitiesProvider::getVdListfromPool(
    fwk::dtype::RepositoryObject* pool) {
    env::FunctionLogger fl("StoragePoolCapabilitiesProvider::getVdListfromPool");
    auto result = std::make_unique<std::list<vxk::dtype::VirtualDisk*>>();
    auto* arrays = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_ARRAY_REF));
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    fwk::dtype::CollectionIterator it = arrays->iterator();
    // Both an empty collection and a null first entry end up as null here and are treated as a
    // pool without arrays.
    fwk::dtype::ValueAttribute* first = it.hasNext() ? it.nextValue() : nullptr;
    if (first == nullptr) {
        env::Trace::traceDebugFormat("%s: Pool has no Arrays", fl.name());
        return result;
    }
    std::string const arrayRef = first->getStrValue(false);
    // The pool's array is its controller's, and so are the volumes on it.
    fwk::dtype::TopLevelSystem* controller = pool->getTopLevelSystem();
    QVK_VERIFY(controller != nullptr, fl.name(), "InternalController Object is NULL");
    // One table store serves all instances of this provider, with one entry for each controller
    // OID, so pools of the same controller share the work.
    static auto& kept = env::lastingObject<kit::KeptValues<fwk::dtype::OID, VolumesByArray>>();
    // The shared pointer keeps this table alive for the loop below even if the store drops its
    // entry meanwhile.
    std::shared_ptr<const VolumesByArray> const volumes =
        kept.get(controller->getOID(), [&]() { return volumesByArrayOf(controller, fl.name()); });
    auto const onArray = volumes->byArray.find(arrayRef);
    // Each OID is resolved afresh, and one that no longer leads to a virtual disk is left out.
    if (onArray != volumes->byArray.end())
        for (fwk::dtype::OID const& oid : onArray->second)
            if (auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(kit::RequestScope::resolve(oid)))
                result->push_back(volume);
    return result;
}

// Prepares the pool's values for the method handlers. The attributes every handler may rely on are
// verified here, so the handlers use them without testing again.
StoragePoolCapabilitiesProvider::PoolFacts StoragePoolCapabilitiesProvider::target(fwk::dtype::RepositoryObject* object,
                                                                                    kit::Request&) {
    // Everything the methods use of the pool is copied at once: the event thread may delete it
    // once the hold is released.
    const char* const name = "StoragePoolCapabilitiesProvider::executeMethod";
    PoolFacts facts;
    auto* pool = dynamic_cast<Pool*>(object);
    QVK_VERIFY(pool != nullptr, name, "Pool Object is NULL");
    QVK_VERIFY(hasValue(pool, Pool::KEY_RAID_LEVEL), name, "RAID Level attribute is NULL");
    facts.raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
    QVK_VERIFY(drives != nullptr, name, "Drives attribute is NULL");
    facts.driveCount = static_cast<unsigned>(drives->numElements());
    QVK_VERIFY(hasValue(pool, Pool::KEY_POOL_OID), name, "Pool OID attribute is NULL");
    facts.poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    QVK_VERIFY(hasValue(pool, Pool::KEY_IS_SPANNED), name, "IsSpanned attribute is NULL");
    facts.isSpanned = pool->getValueAttributeInt(Pool::KEY_IS_SPANNED);
    // A missing span depth is recorded as 0 instead of failing, because only createSetting needs
    // it, and that method refuses a depth of 0 or less.
    facts.spanDepth = hasValue(pool, Pool::KEY_SPAN_DEPTH) ? pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH) : 0;
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, name, "InternalController object is NULL");
    facts.controller = controller;
    facts.systemOid = capabilitiesOidTextOf(controller);
    facts.controllerLine = controller->isQVController();
    facts.sas = controllerSasAddress(controller);
    // The stripe limits from the same inventory record as the SAS address.
    vxk::dtype::Controller* const inventory = inventoryOf(controller);
    // The block size is applied for this controller and pool first and copied right after, so the
    // order of these two lines matters.
    applyBlockSize(controller, pool);
    facts.blockSize = BLOCK_SIZE;
    // A missing record is noted, not raised, because only getSupportedStripeDepths uses the stripe
    // limits. They may be read only when this flag is true.
    facts.hasInventory = inventory != nullptr;
    if (facts.hasInventory) {
        facts.stripeMin = inventory->getValueAttributeInt(ctrlattr::STRIPE_MIN);
        facts.stripeMax = inventory->getValueAttributeInt(ctrlattr::STRIPE_MAX);
    }
    return facts;
}

// The method table decides which handler runs, so a new method is added as a row there and not
// here.
CimValue StoragePoolCapabilitiesProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                        const std::string& methodName,
                                                        const cim::adap::CimPropertyMap& in,
                                                        cim::adap::CimPropertyMap& out) {
    return POOL_CAPABILITIES_RUNNER.run(*this, path, methodName, in, out);
}

// Signatures come from the same table that executeMethod runs from, so what is announced and what
// can be called stay in step.
kit::Rows<kit::MethodSignature> StoragePoolCapabilitiesProvider::methodSignatures() const {
    return POOL_CAPABILITIES_RUNNER.signatures();
}

// Not offered: the answer names the method to use instead.
CimValue StoragePoolCapabilitiesProvider::getSupportedStripeDepthRange(Call& call) {
    env::Trace::traceDebugFormat("%s - Unsupported method - %s, Use GetSupportedStripeDepths instead", call.name,
                                 call.method);
    return capResult(RETURN_USE_OTHER_METHOD);
}

// Makes a new storage setting whose starting values are the defaults these capabilities show. All
// refusals come before anything is stored, and the reference to the new setting is put out only
// after storing has succeeded.
CimValue StoragePoolCapabilitiesProvider::createSetting(Call& call) {
    PoolFacts const& pool = call.target;
    const char* const name = call.name;
    // The number of the last setting this provider named; names in use are skipped.
    static std::uint32_t settingId = 0;
    std::string settingType;
    if (!GeneratedStorageSettingProvider::readSettingType(call.inArgs, settingType))
        return capResult(RETURN_INVALID_PARAMETER);
    // A level the pool does not record cannot be stored as one a later goal would read.
    if (pool.raidLevel < 0) {
        env::Trace::traceErrorFormat("%s: pool has no RAID level (%lld)", name, pool.raidLevel);
        return capResult(RETURN_FAILED);
    }
    // The span depth is the divisor of the stripe length below, so zero must not get past this
    // point. target records 0 for a pool without the attribute.
    if (pool.spanDepth <= 0) {
        env::Trace::traceErrorFormat("%s: pool has no span depth", name);
        return capResult(RETURN_FAILED);
    }
    // The capabilities are fetched as an instance through the dispatcher, so the setting copies
    // the values as a client sees them.
    std::unique_ptr<cim::adap::CimInstance> capabilities =
        capabilitiesToCopy(getDispatcher(), "storagepoolcapabilities", *call.path, name);
    if (capabilities == nullptr)
        return capResult(RETURN_FAILED);
    std::string const data = capabilitiesPropertyText(*capabilities, DATAREDUNDANCYDEFAULT);
    std::string const package = capabilitiesPropertyText(*capabilities, "PackageRedundancyDefault");
    std::string const noSpof = capabilitiesPropertyText(*capabilities, NOSINGLEPOINTOFFAILUREDEFAULT);
    // For RAID 1 the capabilities show a length of 1, which would become 0 when divided by a depth
    // of 2, so the real drive count is used.
    std::string const lengthText =
        pool.raidLevel == 1 ? std::to_string(pool.driveCount) : capabilitiesPropertyText(*capabilities, EXTENTSTRIPELENGTHDEFAULT);
    // The setting holds the length of one span: eight drives at RAID 10 with a depth of 2 give 4.
    // The division is between integers and drops any remainder.
    std::string const stripeLength = std::to_string(env::System::stringToUnsignedInt(lengthText) /
                                                    static_cast<std::uint32_t>(pool.spanDepth));
    std::string const depth = capabilitiesPropertyText(*capabilities, USERDATASTRIPEDEPTHDEFAULT);
    std::string const encryption = capabilitiesPropertyText(*capabilities, ENCRYPTION);
    std::string const parity = capabilitiesPropertyText(*capabilities, PARITYLAYOUTDEFAULT);
    // PIType goes wherever the capabilities show it, so that the listing of the setting finds it.
    bool const hasPiType = !capabilities->getProperty(PITYPE).isNul();
    std::string const piType = capabilitiesPropertyText(*capabilities, PITYPE);
    // Everything needed has been copied into strings, so the instance can be released before the
    // setting is stored.
    capabilities.reset();

    // The stem holds all of the name that is fixed for this pool; level 18 yields "RAID 1E"
    // followed by the closing separator.
    std::string const stem =
        pool.sas + UNDERSCORE + ELEMENT_NAME_STRING + UNDERSCORE + "RAID " + levelNameOf(pool.raidLevel) + UNDERSCORE;
    // The callback fills in the attributes of the new object, while naming and storing it are left
    // to storeMadeSetting. It captures the local texts by reference, so they must outlive this
    // call.
    cim::adap::CimObjectPath const created = GeneratedStorageSettingProvider::storeMadeSetting(
        settingId, stem, pool.controller, settingType, getDispatcher()->getNameSpace(),
        [&](fwk::dtype::RepositoryObject& setting, const GeneratedStorageSettingProvider::SettingText& text) {
            writeMadeSettingOrigin(setting, text, pool.poolOid, pool.driveCount, pool.raidLevel, pool.isSpanned,
                                   pool.systemOid);
            // One text goes under several keys in each of these groups, so the keys of a group
            // start out equal.
            for (int key : {9, 10, 11})
                text(key, data);
            for (int key : {12, 13, 14})
                text(key, package);
            text(8, noSpof);
            for (int key : {19, 20, 21})
                text(key, stripeLength);
            // Parity and encryption are null in the capabilities of other controllers, so they are
            // written only where they were shown.
            if (pool.controllerLine) {
                text(22, parity);
                text(29, encryption);
            }
            if (hasPiType)
                text(30, piType);
            for (int key : {23, 25, 24})
                text(key, depth);
        });
    call.outArgs.emplace(NEWSETTING, CimValue(created.toStr(false), cim::adap::REF));
    return capResult(RETURN_SUCCESS);
}

// Works out the depths from the limits that target copied, without going back to the pool. The
// call takes no arguments, and input that is refused gives the invalid parameter code and no
// StripeDepths.
CimValue StoragePoolCapabilitiesProvider::getSupportedStripeDepths(Call& call) {
    PoolFacts const& pool = call.target;
    if (capabilitiesRefuseInputs(call.inArgs, call.name))
        return capResult(RETURN_INVALID_PARAMETER);
    // The limits have no meaning without the controller record, so its absence is raised here, in
    // the one method that depends on it.
    QVK_VERIFY(pool.hasInventory, call.name, "Controller List is NULL");
    std::vector<std::string> const depths =
        capabilitiesStripeDepthsOf(pool.stripeMin, pool.stripeMax, static_cast<double>(pool.blockSize), nullptr);
    call.outArgs.emplace("StripeDepths", CimValue(depths, cim::adap::UINT64));
    return capResult(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::blockservices
