#include "cim/prov/smi13/dod/blockservices/StoragePoolProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSpans.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <limits>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;
using vxk::dtype::Pool;

const std::string& StoragePoolProvider::HARD_DRIVE_WRITE_CACHE_POLICY = env::lastingText("HardDriveWriteCachePolicy");

namespace pooltext {
const char* const STORAGE_POOL_KEY = "_Storage Pool";
const char* const FREE_EXTENT_PREFIX = "StoragePool_";
} // namespace pooltext

// What a pool's drives and its controller's inventory record tell its instance: for a
// controller-line pool, how many drives it lists, whether one of them is stored (the first so
// found is the pool's drive) and the last descriptor tried (the one traced when none is); whether
// the controller's inventory record is stored, and the pool's disk type ("" when no kind of the
// controller's mixing rules matches its drive). Kept until a commit, per pool: the look-ups run
// over the controller's drives and records, and the drive check and the instance both asked them.
struct PoolDriveFacts {
    std::size_t descriptors = 0;
    bool driveKnown = false;
    std::string lastTried;
    bool inventoryKnown = false;
    std::string diskType;
};

namespace {

// Disk-type candidates in the order they are tried; a later match wins.
enum DiskKind { K_GLOBAL, K_HDD, K_SSD, K_SAS, K_SATA, K_SASHDD, K_SATAHDD, K_SASSSD, K_SATASSD, K_DFF, K_COUNT };
const char* const DISK_KIND_NAMES[K_COUNT] = {"Global", "HDD",     "SSD",    "SAS",     "SATA",
                                              "SASHDD", "SATAHDD", "SASSSD", "SATASSD", "DFF"};

// Candidates per mix flags A (116), B (115), C (113), indexed A*4 + B*2 + C.
constexpr unsigned bit(DiskKind k) {
    return 1u << k;
}
constexpr unsigned DISK_TYPE_CANDIDATES[8] = {
    bit(K_SASHDD) | bit(K_SATAHDD) | bit(K_SASSSD) | bit(K_SATASSD) | bit(K_DFF), // A0 B0 C0
    bit(K_HDD) | bit(K_SASSSD) | bit(K_SATASSD) | bit(K_DFF),                     // A0 B0 C1
    bit(K_SASHDD) | bit(K_SATAHDD) | bit(K_SSD) | bit(K_DFF),                     // A0 B1 C0
    bit(K_HDD) | bit(K_SSD) | bit(K_DFF),                                         // A0 B1 C1
    bit(K_SAS) | bit(K_SATA) | bit(K_DFF),                                        // A1 B0 C0
    bit(K_HDD) | bit(K_SASSSD) | bit(K_SATASSD) | bit(K_DFF),                     // A1 B0 C1
    bit(K_SASHDD) | bit(K_SATAHDD) | bit(K_SSD) | bit(K_DFF),                     // A1 B1 C0
    bit(K_GLOBAL) | bit(K_DFF),                                                   // A1 B1 C1
};

bool driveMatches(DiskKind kind, long long media, long long intf) {
    switch (kind) {
    case K_GLOBAL: return true;
    case K_HDD: return media == 0;
    case K_SSD: return media == 1;
    case K_SAS: return intf == 2;
    case K_SATA: return intf == 3 && media == 0;
    case K_SASHDD: return media == 0 && intf == 2;
    case K_SATAHDD: return media == 0 && intf == 3;
    case K_SASSSD: return media == 1 && intf == 2;
    case K_SATASSD: return media == 1 && intf == 3;
    case K_DFF: return media == 2;
    default: return false;
    }
}

// Stripe bytes of a stripe-size code: 512 << code for codes 0 to 11; -1 for any other code.
long long stripeBytes(long long code) {
    return code >= 0 && code <= 11 ? 512LL << code : -1;
}

vxk::dtype::InternalController* controllerOrNull(fwk::dtype::RepositoryObject* object) {
    return object == nullptr ? nullptr : dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
}

std::vector<std::string> collectionTexts(fwk::dtype::CollectionAttribute* collection) {
    std::vector<std::string> texts;
    if (collection == nullptr)
        return texts;
    fwk::dtype::CollectionIterator it = collection->iterator();
    while (it.hasNext()) {
        fwk::dtype::ValueAttribute* value = it.nextValue();
        if (value != nullptr)
            texts.push_back(value->getStrValue(false));
    }
    return texts;
}

// The first drive of the descriptors that the repository holds; `last` is the last one tried.
// A pool lists its own controller's drives: each is looked for there first (when the controller
// is stored), then among every controller's drives.
vxk::dtype::PhysicalDrive* firstKnownDrive(vxk::dtype::InternalController* controller,
                                           const std::vector<std::string>& descriptors, std::string& last) {
    if (controller != nullptr && fwk::rep::RepositoryQueryIntf::getInstance(controller->getOID(), false) == nullptr)
        controller = nullptr;
    for (auto const& descriptor : descriptors) {
        last = descriptor;
        dl::ObjectList found = dl::objectsWithText(controller, descriptor, dl::pdattr::DRIVE_DESCRIPTOR,
                                                   typeid(vxk::dtype::PhysicalDrive));
        if (found->empty() && controller != nullptr)
            found = dl::objectsWithText(nullptr, descriptor, dl::pdattr::DRIVE_DESCRIPTOR,
                                        typeid(vxk::dtype::PhysicalDrive));
        if (!found->empty())
            return dynamic_cast<vxk::dtype::PhysicalDrive*>(found->front());
    }
    return nullptr;
}

// The array OID of a volume's first span; "" when it has none.
std::string firstSpanArrayOid(fwk::dtype::RepositoryObject* volume) {
    auto* spans =
        dynamic_cast<fwk::dtype::CollectionAttribute*>(volume->getAttribute(vxk::dtype::VirtualDisk::KEY_SPAN));
    if (spans == nullptr)
        return "";
    fwk::dtype::CollectionIterator it = spans->iterator();
    if (!it.hasNext())
        return "";
    fwk::dtype::TupleAttribute* span = it.nextTuple();
    if (span == nullptr || span->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) == nullptr)
        return "";
    return span->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID);
}

// Volume state's status and its severity: an error outranks a degraded volume, which outranks an
// optimal one; an unknown state ranks nothing.
int statusRank(long long state, std::string& status) {
    switch (state) {
    case 0: status = OPERATIONALSTATUS_ERROR; return 3;
    case 1:
    case 2: status = OPERATIONALSTATUS_DEGRADED; return 2;
    case 3: status = OPERATIONALSTATUS_OK; return 1;
    default: return 0;
    }
}

// What the volumes of one controller show of each array their first span is on, in listing
// order: the disk cache policy of the first, and the worst state among them (statusRank). Kept
// until a commit for all the controller's pools, instead of walking every volume for each pool.
// Fails as the pool's walk of the volumes did (context: its name).
struct FirstSpanVolumes {
    bool any = false;
    std::string writeCachePolicy;
    int worst = 0;
    std::string status;
};
struct PoolVolumeSpans {
    std::map<std::string, FirstSpanVolumes> onArray;
};

PoolVolumeSpans poolVolumeSpansOf(vxk::dtype::InternalController* controller, const char* context) {
    PoolVolumeSpans spans;
    std::shared_ptr<const VolumeSpanTable> const table = volumeSpansOf(controller);
    for (VolumeSpanRow const& row : table->volumes) {
        // A volume without spans, or whose first span names no array, counts under "".
        std::string const first = row.spans.empty() ? std::string() : row.spans.front().value_or(std::string());
        FirstSpanVolumes& on = spans.onArray[first];
        if (!on.any)
            on.writeCachePolicy = row.cachePolicy ? *row.cachePolicy
                                                  : readAgain(row, context)->getValueAttributeStr(vxk::dtype::vdattr::DISK_CACHE_POLICY);
        on.any = true;
        std::string candidate;
        long long const state =
            row.state ? *row.state : readAgain(row, context)->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_STATE);
        int const rank = statusRank(state, candidate);
        if (rank > on.worst) {
            on.worst = rank;
            on.status = candidate;
        }
    }
    return spans;
}

// How many of the controller's volumes each array holds as Pool::getLdList takes them (a spanned
// volume on the array of any of its spans, another on the array of its first span), and the OID
// of the first: kept until a commit for all the controller's pools instead of walking every
// volume for each pool.
struct ArrayVolumes {
    std::size_t count = 0;
    fwk::dtype::OID first;
    // The target id of the only one, when it could be read.
    bool targetRead = false;
    std::string target;
};
struct PoolLdLists {
    std::map<std::string, ArrayVolumes> onArray;
};

PoolLdLists poolLdListsOf(vxk::dtype::InternalController* controller, const char* context) {
    PoolLdLists lists;
    std::map<ArrayVolumes*, const VolumeSpanRow*> firsts;
    std::shared_ptr<const VolumeSpanTable> const table = volumeSpansOf(controller);
    for (VolumeSpanRow const& row : table->volumes) {
        QVK_VERIFY(row.spanList, context, "Span Attribute not found");
        bool const anySpan =
            (row.depth ? *row.depth
                       : readAgain(row, context)->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_SPAN_DEPTH)) > 1;
        std::set<std::string> taken;
        for (std::optional<std::string> const& array : row.spans) {
            if (array && taken.insert(*array).second) {
                ArrayVolumes& on = lists.onArray[*array];
                if (on.count++ == 0) {
                    on.first = row.oid;
                    firsts[&on] = &row;
                }
            }
            if (!anySpan)
                break;
        }
    }
    for (auto const& [on, row] : firsts) {
        if (on->count != 1)
            continue;
        // A volume without a target id fails the pool that shows it, when it is read there.
        try {
            on->target = readAgain(*row, context)->getValueAttributeStr(vxk::dtype::VirtualDisk::KEY_TARGET_ID);
            on->targetRead = true;
        } catch (const env::QelaException&) {
        }
    }
    return lists;
}

// What a pool's arrays add up to, up to the first of them not stored (then `missing`): their
// blocks, used blocks and drives, and their references.
struct PoolArrays {
    bool missing = false;
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    std::uint64_t drives = 0;
    std::vector<std::string> refs;
};

PoolArrays poolArraysOf(vxk::dtype::InternalController* controller, const std::vector<std::string>& arrayOids,
                        const char* context) {
    PoolArrays sum;
    for (auto const& arrayOid : arrayOids) {
        dl::ObjectList arrays =
            dl::objectsWithText(controller, arrayOid, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
        if (arrays->empty()) {
            sum.missing = true;
            break;
        }
        fwk::dtype::RepositoryObject* array = arrays->front();
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, context, "Array Object is NULL");
        sum.total += static_cast<std::uint64_t>(array->getValueAttributeInt(vxk::dtype::Array::KEY_TOTAL_BLOCKS));
        sum.used += static_cast<std::uint64_t>(array->getValueAttributeInt(vxk::dtype::Array::KEY_USED_BLOCKS));
        sum.drives += static_cast<std::uint64_t>(array->getValueAttributeInt(vxk::dtype::Array::KEY_NUM_DRIVES));
        sum.refs.push_back(array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_REF));
    }
    return sum;
}

// ---- rows ----

namespace kit = cim::prov::kit;
using namespace cim::prov::kit::types;

constexpr char POOL_KEY_CONTEXT[] = "StoragePoolProvider::populateKeyAttributes";
constexpr char POOL_CONTEXT[] = "StoragePoolProvider::populateNonKeyAttributes";
constexpr char POOL_LIST_CONTEXT[] = "StoragePoolProvider::getMappedObjectList";

// An InstanceID "<SAS> _Storage Pool_<pool OID>" is read whole and split by the class itself
// (getMappedObjectList): an absent one fails as an unchecked read does.
const kit::KeyCodec POOL_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// A value shown once the pool's disk type is known (its Controller object found).
kit::Reader<PoolValues> typedText(std::string PoolValues::*member) {
    return [member](const PoolValues& p) -> kit::Value { return p.diskTypeKnown ? kit::Value(p.*member) : kit::Value(); };
}

// clang-format off
const kit::PropertyRow<PoolValues> POOL_KEYS[] = {
    {"InstanceID", STRING, [](const PoolValues& p) -> kit::Value { return p.sas + "_Storage Pool_" + p.poolOid; }},
};
const kit::PropertyRow<PoolValues> POOL_PROPERTIES[] = {
    {"StoragePool_InstanceID",       STRING,  [](const PoolValues& p) -> kit::Value { return p.sas + "_Unassigned Storage Pool"; }},
    {"ComputerSystem_Name",          STRING,  kit::text(&PoolValues::sas)},
    {"ElementName",                  STRING,  kit::text(&PoolValues::name)},
    {"Caption",                      STRING,  kit::text(&PoolValues::name)},
    {"Description",                  STRING,  kit::text(&PoolValues::name)},
    {"PoolID",                       STRING,  kit::text(&PoolValues::name)},
    {"Primordial",                   BOOLEAN, kit::constant("FALSE")},
    {"Parentstoragepool_InstanceID", STRING,  [](const PoolValues& p) { return p.diskTypeKnown ? kit::Value(p.sas + "_" + p.diskType) : kit::Value(); }},
    {"TotalManagedSpace",            UINT64,  typedText(&PoolValues::totalSpace)},
    {"StoragePool_SpaceConsumed",    UINT64,  typedText(&PoolValues::consumed)},
    {"RemainingManagedSpace",        UINT64,  typedText(&PoolValues::remaining)},
    {"HardDriveWriteCachePolicy",    UINT16,  [](const PoolValues& p) { return p.diskTypeKnown ? kit::Value(p.writeCachePolicy) : kit::Value(); }},
    {"OperationalStatus",            UINT16,  [](const PoolValues& p) { return p.diskTypeKnown ? kit::Value::list({p.status}) : kit::Value(); }},
    {"OtherIdentifyingInfo",         STRING,  [](const PoolValues& p) { return p.diskTypeKnown ? kit::Value::list(p.arrayRefs) : kit::Value(); }},
    {"Usage",                        UINT16,  [](const PoolValues& p) { return p.diskTypeKnown ? kit::Value("2") : kit::Value(); }},
    {"AffectedComponent",            STRING,  [](const PoolValues& p) { return p.diskTypeKnown ? kit::Value(p.affectedComponent) : kit::Value(); }},
};
// clang-format on

const kit::ClassRows<PoolValues> POOL_ROWS{"StoragePoolProvider", "StoragePool", POOL_KEY, kit::rows(POOL_KEYS),
                                           kit::rows(POOL_PROPERTIES)};

std::string poolIdText(fwk::dtype::RepositoryObject* object, const char* step) {
    QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, step, "pool Object is NULL");
    vxk::dtype::InternalController* controller = controllerOrNull(object);
    QVK_VERIFY(controller != nullptr, step, "icObj Object is NULL");
    return controllerSasAddress(controller);
}

} // namespace

StoragePoolProvider::StoragePoolProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, POOL_ROWS),
      LifecycleHooks(*this, cim::prov::kit::ListenRow{"StoragePoolProvider", &typeid(Pool),
                                                      "StoragePoolProvider for pool configuration events",
                                                      &poolIdText, nullptr, nullptr}) {}

StoragePoolProvider::~StoragePoolProvider() = default;

bool StoragePoolProvider::isShown(fwk::dtype::RepositoryObject* object, const char* context, std::string& why) {
    QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, context, "Pool Object is NULL");
    vxk::dtype::InternalController* controller = controllerOrNull(object);
    if (controller == nullptr) {
        why = "InternalController Object is NULL";
        return false;
    }
    if (!controller->isQVController())
        return true;
    fwk::dtype::CollectionAttribute* drives = object->getCollectionAttribute(Pool::KEY_DRIVES);
    if (drives == nullptr) {
        why = "Drive CollectionAttribute is NULL";
        return false;
    }
    std::shared_ptr<const PoolDriveFacts> const facts = driveFactsOf(controller, object);
    if (facts->descriptors == 0) {
        why = "Drive list is empty in Pool";
        return false;
    }
    if (!facts->driveKnown) {
        env::Trace::traceErrorFormat("%s:PD with driveDescriptor: %s not found", context, facts->lastTried.c_str());
        why.clear();
        return false;
    }
    return true;
}

std::shared_ptr<const PoolDriveFacts> StoragePoolProvider::driveFactsOf(vxk::dtype::InternalController* controller,
                                                                        fwk::dtype::RepositoryObject* pool) {
    static auto& kept = env::lastingObject<kit::KeptByOid<PoolDriveFacts>>();  // a listing looks one up for each pool
    return kept.get(pool->getOID(), [&]() {
        PoolDriveFacts facts;
        bool const line = controller->isQVController();
        vxk::dtype::PhysicalDrive* drive = nullptr;
        if (line) {
            std::vector<std::string> const descriptors = collectionTexts(pool->getCollectionAttribute(Pool::KEY_DRIVES));
            facts.descriptors = descriptors.size();
            drive = firstKnownDrive(controller, descriptors, facts.lastTried);
            facts.driveKnown = drive != nullptr;
        }
        // Controller ids repeat across library families: the inventory object is looked up
        // within the pool's own controller.
        dl::ObjectList inventories = dl::objectsWithInt(controller, controller->getControllerId(),
                                                        dl::ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
        if (inventories->empty())
            return facts;
        auto* inventory = dynamic_cast<vxk::dtype::Controller*>(inventories->front());
        QVK_VERIFY(inventory != nullptr, POOL_CONTEXT, "dynamic cast on Controller failed");
        facts.inventoryKnown = true;
        if (!line)
            facts.diskType = DISK_KIND_NAMES[K_GLOBAL];
        else if (drive != nullptr)
            getDiskType(inventory, drive, facts.diskType);
        return facts;
    });
}

kit::ObjectList StoragePoolProvider::shownOf(kit::ObjectList candidates, const std::string* wantedSas) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *candidates) {
        std::string why;
        if (!isShown(object, POOL_LIST_CONTEXT, why)) {
            // One pool that cannot be shown must not hide all the others.
            if (!why.empty())
                env::Trace::traceErrorFormat("%s: pool left out: %s", POOL_LIST_CONTEXT, why.c_str());
            continue;
        }
        if (wantedSas != nullptr && controllerSasAddress(controllerOrNull(object)) != *wantedSas)
            continue;
        result->push_back(object);
    }
    return result;
}

kit::ObjectList StoragePoolProvider::all() {
    return shownOf(dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool))), nullptr);
}

kit::ObjectList StoragePoolProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return shownOf(dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Pool))), nullptr);
}

namespace {

// The OIDs of the pools of each pool OID a key named, kept until a commit (byKey).
kit::KeptValues<std::string, std::vector<fwk::dtype::OID>>& keptPoolsByOid() {
    static auto& kept = env::lastingObject<kit::KeptValues<std::string, std::vector<fwk::dtype::OID>>>();
    return kept;
}

} // namespace

std::size_t StoragePoolProvider::keptPoolOidCount() {
    return keptPoolsByOid().size();
}

kit::ObjectList StoragePoolProvider::byKey(const kit::ParsedKey& key) {
    std::string const& id = key.head;
    std::string::size_type const first = id.find(pooltext::STORAGE_POOL_KEY);
    std::string const marker = std::string(pooltext::STORAGE_POOL_KEY) + UNDERSCORE;
    std::string::size_type const keyed = id.find(marker);
    if (first == std::string::npos || keyed == std::string::npos) {
        env::Trace::traceErrorFormat("%s: Parsing of Object path failed", POOL_LIST_CONTEXT);
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    }
    // The SAS address is the first whitespace-delimited word before the marker.
    std::string wantedSas;
    std::string const head = id.substr(0, first);
    std::string::size_type const begin = head.find_first_not_of(" \t\n\r\f\v");
    if (begin != std::string::npos)
        wantedSas = head.substr(begin, head.find_first_of(" \t\n\r\f\v", begin) - begin);
    std::string const poolOid = id.substr(keyed + marker.size());
    // The pools of that OID among every controller's, kept by OID until a commit: a pool's
    // association request looks its root up again for each far-end class. An OID that names no
    // pool is not kept, so that what clients ask cannot grow the table.
    std::shared_ptr<const std::vector<fwk::dtype::OID>> const named = keptPoolsByOid().get(
        poolOid,
        [&]() {
            std::vector<fwk::dtype::OID> oids;
            dl::ObjectList const found = dl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
            for (fwk::dtype::RepositoryObject* pool : *found)
                oids.push_back(pool->getOID());
            return oids;
        },
        [](const std::vector<fwk::dtype::OID>& oids) { return !oids.empty(); });
    auto pools = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::OID const& oid : *named)
        if (fwk::dtype::RepositoryObject* pool = kit::RequestScope::resolve(oid))
            pools->push_back(pool);
    return shownOf(std::move(pools), &wantedSas);
}

PoolValues StoragePoolProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, POOL_KEY_CONTEXT, "Pool Object is NULL");
    vxk::dtype::InternalController* controller = controllerOrNull(object);
    QVK_VERIFY(controller != nullptr, POOL_KEY_CONTEXT, "InternalController Object is NULL");
    PoolValues p;
    p.sas = controllerSasAddress(controller);
    p.poolOid = object->getValueAttributeStr(Pool::KEY_POOL_OID);
    return p;
}

std::uint64_t StoragePoolProvider::afterRedundancy(std::uint64_t value, long long raidLevel, std::uint64_t drives,
                                                   std::uint64_t spans) {
    std::uint64_t parity = 0;
    switch (raidLevel) {
    case 1:
    case 10:
    case 18:
    case 207: return value / 2;
    case 5: parity = 1; break;
    case 6: parity = 2; break;
    case 50: parity = spans; break;
    case 60: parity = 2 * spans; break;
    default: return value;
    }
    // No drive, or no drive left for data: no capacity rather than a division by zero or a
    // wrapped-around size.
    if (drives == 0 || drives <= parity)
        return 0;
    return (value / drives) * (drives - parity);
}

// What a pool's instance shows, worked out from stored objects and kept per pool until a commit:
// every value but the bytes, since its blocks count in the block size its request stands at when
// the pool's drive tells none. What was traced as it was worked out is told again by every
// request that finds it kept.
struct PoolShown {
    PoolValues values;  // without the byte texts
    std::uint32_t blockSize = 0;  // of the pool's first drive; 0 when not known
    std::uint64_t total = 0;      // blocks, after redundancy
    std::uint64_t used = 0;
    std::size_t volumesOnFirstArray = 0;  // as Pool::getLdList counts them
    std::vector<std::string> errors;      // the ERROR texts traced, in their order
};

namespace {

// Traces `text` as an ERROR and keeps it with the pool's values.
void traceKept(PoolShown& shown, std::string text) {
    env::Trace::traceErrorFormat("%s", text.c_str());
    shown.errors.push_back(std::move(text));
}

} // namespace

PoolShown StoragePoolProvider::poolShownOf(Pool* pool, vxk::dtype::InternalController* controller) {
    const char* const context = POOL_CONTEXT;
    PoolShown shown;
    PoolValues& p = shown.values;
    p.poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    p.sas = controllerSasAddress(controller);

    // Capacity inputs.
    fwk::dtype::CollectionAttribute* arrayRefs = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrayRefs != nullptr, context, "getCollectionAttribute failed");
    std::vector<std::string> const arrayOids = collectionTexts(arrayRefs);
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    std::uint64_t drives = 0;
    std::uint64_t spans = 0;
    if (!arrayOids.empty()) {
        spans = arrayOids.size();
        PoolArrays const arrays = poolArraysOf(controller, arrayOids, context);
        if (arrays.missing)
            traceKept(shown, std::string(context) + ": No array found with the arrayref specified");
        total = arrays.total;
        used = arrays.used;
        drives = arrays.drives;
        p.arrayRefs = arrays.refs;
    } else {
        total = poolBlocksOffered(controller, p.poolOid, context, &shown.errors);
        fwk::dtype::CollectionAttribute* driveList = pool->getCollectionAttribute(Pool::KEY_DRIVES);
        QVK_VERIFY(driveList != nullptr, context, "getCollectionAttribute failed");
        drives = static_cast<std::uint64_t>(driveList->numElements());
        spans = static_cast<std::uint64_t>(pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH));
    }
    long long const raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    // A parity level its drives cannot hold over its spans.
    if ((raidLevel == 5 || raidLevel == 6 || raidLevel == 50 || raidLevel == 60) &&
        afterRedundancy(1u << 20, raidLevel, drives, spans) == 0)
        traceKept(shown, std::string(context) + ": " + std::to_string(drives) + " drives cannot hold RAID " +
                             std::to_string(raidLevel) + " over " + std::to_string(spans) + " spans, capacity 0");
    shown.total = afterRedundancy(total, raidLevel, drives, spans);
    shown.used = afterRedundancy(used, raidLevel, drives, spans);

    // The request's block size follows the pool's drive from here on, as the bytes do.
    shown.blockSize = knownBlockSizeOf(controller, pool);
    if (shown.blockSize != 0)
        BLOCK_SIZE = shown.blockSize;

    p.name = pool->getValueAttributeStr(Pool::KEY_POOL_NAME);

    QVK_VERIFY(pool->getCollectionAttribute(Pool::KEY_DRIVES) != nullptr, context, "Drive CollectionAttribute is NULL");
    std::shared_ptr<const PoolDriveFacts> const facts = driveFactsOf(controller, pool);
    if (!facts->inventoryKnown) {
        traceKept(shown, std::string(context) + " - Controller not found. Controller id: " +
                             std::to_string(static_cast<int>(controller->getControllerId())));
        return shown;
    }
    p.diskType = facts->diskType;
    if (p.diskType.empty()) {
        traceKept(shown, std::string(context) + " - Disk type not supported!");
        return shown;
    }
    p.diskTypeKnown = true;

    // Status: the worst state among the volumes of the first array reference that has any.
    p.status = arrayOids.empty() ? DORMANT : OPERATIONALSTATUS_UNKNOWN;
    if (!arrayOids.empty()) {
        // The pool's arrays are its controller's, and so are the volumes on them.
        static auto& keptSpans = env::lastingObject<kit::KeptValues<fwk::dtype::OID, PoolVolumeSpans>>();
        std::shared_ptr<const PoolVolumeSpans> const volumeSpans =
            keptSpans.get(controller->getOID(), [&]() { return poolVolumeSpansOf(controller, context); });
        for (auto const& arrayOid : arrayOids) {
            auto const on = volumeSpans->onArray.find(arrayOid);
            if (on == volumeSpans->onArray.end())
                continue;
            p.writeCachePolicy = on->second.writeCachePolicy;
            if (on->second.worst > 0)
                p.status = on->second.status;
            break;
        }
    }

    // The volumes on the pool's first array (Pool::getLdList), from the controller's volumes.
    ArrayVolumes lds;
    if (arrayRefs->numElements() != 0) {
        fwk::dtype::CollectionIterator firstArray = arrayRefs->iterator();
        fwk::dtype::ValueAttribute* first = firstArray.nextValue();
        static auto& keptLists = env::lastingObject<kit::KeptValues<fwk::dtype::OID, PoolLdLists>>();
        std::shared_ptr<const PoolLdLists> const onArrays =
            keptLists.get(controller->getOID(), [&]() { return poolLdListsOf(controller, context); });
        auto const found = onArrays->onArray.find(first != nullptr ? first->getStrValue(false) : std::string());
        if (found != onArrays->onArray.end())
            lds = found->second;
    }
    shown.volumesOnFirstArray = lds.count;
    if (lds.count == 1) {
        if (lds.targetRead) {
            p.affectedComponent = p.sas + lds.target;
            return shown;
        }
        auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(kit::RequestScope::resolve(lds.first));
        QVK_VERIFY(volume != nullptr, context, "VirtualDisk object not found");
        p.affectedComponent = p.sas + volume->getValueAttributeStr(vxk::dtype::VirtualDisk::KEY_TARGET_ID);
    }
    return shown;
}

PoolValues StoragePoolProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    const char* const context = POOL_CONTEXT;
    auto* pool = dynamic_cast<Pool*>(object);
    QVK_VERIFY(pool != nullptr, context, "Pool Object is NULL");
    vxk::dtype::InternalController* controller = controllerOrNull(object);
    QVK_VERIFY(controller != nullptr, context, "InternalController Object is NULL");
    static auto& kept = env::lastingObject<kit::KeptByOid<PoolShown>>();
    bool made = false;
    std::shared_ptr<const PoolShown> const shown = kept.get(pool->getOID(), [&]() {
        made = true;
        return poolShownOf(pool, controller);
    });
    if (!made) {
        // Told as the values were worked out, and told again for the values kept.
        for (std::string const& error : shown->errors)
            env::Trace::traceErrorFormat("%s", error.c_str());
        if (shown->blockSize != 0)
            BLOCK_SIZE = shown->blockSize;
    }
    PoolValues p = shown->values;
    if (!p.diskTypeKnown)
        return p;
    std::uint64_t const blockSize = static_cast<std::uint32_t>(BLOCK_SIZE);
    std::uint64_t const totalSpace = blockSize * shown->total;
    std::uint64_t const consumed = blockSize * shown->used;
    p.totalSpace = std::to_string(totalSpace);
    env::Trace::traceDebugFormat("%s - SpaceConsumed is: %lld", context, static_cast<long long>(consumed));
    p.consumed = std::to_string(consumed);
    p.remaining = std::to_string(totalSpace - consumed);
    env::Trace::traceDebugFormat("%s - operationalStatus is: %s", context, p.status.c_str());
    if (shown->volumesOnFirstArray == 0)
        env::Trace::traceDebugFormat("%s -  VD List is null", context);
    else if (shown->volumesOnFirstArray == 1)
        env::Trace::traceDebugFormat("%s -  Pool contains one Volume", context);
    return p;
}

int StoragePoolProvider::getDiskType(vxk::dtype::Controller* controller, vxk::dtype::PhysicalDrive* drive,
                                     std::string& type) {
    unsigned const row = (controller->getValueAttributeInt(dl::ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0 ? 4u : 0u) |
                         (controller->getValueAttributeInt(dl::ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0 ? 2u : 0u) |
                         (controller->getValueAttributeInt(dl::ctrlattr::ALLOW_MIX_IN_LD) != 0 ? 1u : 0u);
    long long const media = drive->getValueAttributeInt(dl::pdattr::MEDIA_TYPE);
    long long const intf = drive->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF);
    type.clear();
    for (int k = 0; k < K_COUNT; ++k)
        if ((DISK_TYPE_CANDIDATES[row] & bit(static_cast<DiskKind>(k))) != 0 &&
            driveMatches(static_cast<DiskKind>(k), media, intf))
            type = DISK_KIND_NAMES[k];
    return 0;
}

int StoragePoolProvider::stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("StoragePoolProvider::stateChanged");
    QVK_VERIFY(dynamic_cast<Pool*>(previous) != nullptr, fl.name(), "poolObj Object is NULL");
    vxk::dtype::InternalController* controller = controllerOrNull(previous);
    QVK_VERIFY(controller != nullptr, fl.name(), "icObj Object is NULL");
    std::string const sas = controllerSasAddress(controller);
    std::string const poolOid = previous->getValueAttributeStr(Pool::KEY_POOL_OID);
    dl::ObjectList volumes =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    for (fwk::dtype::RepositoryObject* volume : *volumes) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volume) != nullptr, fl.name(), "vd Object is NULL");
        std::string const arrayOid = firstSpanArrayOid(volume);
        dl::ObjectList arrays =
            dl::objectsWithText(nullptr, arrayOid, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
        fwk::dtype::RepositoryObject* taken = nullptr;
        for (fwk::dtype::RepositoryObject* array : *arrays) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, fl.name(),
                       "Dynamic_cast failed, NULL array pointer");
            vxk::dtype::InternalController* owner = controllerOrNull(array);
            QVK_VERIFY(owner != nullptr, fl.name(), "Dynamic_cast failed, NULL controller object");
            if (controllerSasAddress(owner) == sas) {
                env::Trace::traceDebugFormat("%s: Filtered out Array OID = %s", fl.name(), arrayOid.c_str());
                taken = array;
            }
        }
        QVK_VERIFY(taken != nullptr, fl.name(), "NULL array pointer, failed to find array");
        if (taken->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID) == poolOid)
            return volume->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_STATE) != 3 ? 1 : 0;
    }
    return -1;
}

long long StoragePoolProvider::calculateMinVolumeSize(int raidLevel, long long stripeSize, int driveCount,
                                                      int spanCount) {
    long long const drives = driveCount;
    switch (raidLevel) {
    case 0: return drives * stripeSize;
    case 1:
    case 18:
    case 207:
    case 10: return (drives * stripeSize) / 2;
    case 5: return (drives - 1) * stripeSize;
    case 6: return (drives - 2) * stripeSize;
    case 50: return (drives - spanCount) * stripeSize;
    case 60: return (drives - 2LL * spanCount) * stripeSize;
    default:
        env::Trace::traceDebugFormat("%s: No matching RAID Level found", "StoragePoolProvider::calculateMinVolumeSize");
        return 0;
    }
}

bool StoragePoolProvider::readFacts(const cim::adap::CimObjectPath& path, PoolFacts& facts, const char* context) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools = getMappedObjectList(&path);
    if (pools == nullptr || pools->empty())
        return false;
    auto* pool = dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, context, "pool Object is NULL");
    vxk::dtype::InternalController* controller = controllerOrNull(pool);
    QVK_VERIFY(controller != nullptr, context, "dynamic_cast InternalController failed");
    facts.poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    facts.raidLevel = static_cast<int>(pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL));
    fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(Pool::KEY_DRIVES);
    QVK_VERIFY(drives != nullptr, context, "drives Object is NULL");
    facts.driveCount = drives->numElements();
    facts.stripeCode = pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE);
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, context, "getCollectionAttribute failed");
    facts.spanCount = arrays->numElements();
    facts.controller = controller;
    facts.controllerId = controller->getControllerId();
    facts.controllerLine = controller->isQVController();
    facts.hasArray = controller->hasConcreteArray(pool);
    applyBlockSize(controller, pool);
    return true;
}

namespace {

// Every method reads the goal and the element type; the write-cache policy method its policy too,
// the number its text begins with, whatever its CIM type. A value that holds no text fails a
// method ("4") by its own rules; "5", the methods' answer to an invalid parameter, is the
// declaration's where a value it does not take would reach the card.
// clang-format off
const kit::ParameterRow WRITE_CACHE_ARGUMENTS[] = {
    POOL_SIZE_ARGUMENTS[0], POOL_SIZE_ARGUMENTS[1],
    {"WriteCachePolicy", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
const kit::MethodSignature POOL_SIGNATURES[] = {
    {"getsupportedsizerange",        kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
    {"getsupportedsizes",            kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
    {"getavailableextents",          kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
    {"setharddrivewritecachepolicy", kit::arguments(WRITE_CACHE_ARGUMENTS, kit::answering("5"))},
};
// clang-format on

} // namespace

CimValue StoragePoolProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                            const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("StoragePoolProvider::executeMethod");
    {
        std::unique_ptr<fwk::rep::RepositoryObjectList> pools = getMappedObjectList(&path);
        if (pools == nullptr || pools->empty()) {
            env::Trace::traceErrorFormat("%s - Method: %s, Pool not found", fl.name(), methodName.c_str());
            return CimValue(RETURN_FAILED, cim::adap::UINT32);
        }
        QVK_VERIFY(dynamic_cast<Pool*>(pools->front()) != nullptr, fl.name(), "PhysicalDrive Object is NULL");
    }
    try {
        std::string const name = cim::adap::toLowerAscii(methodName);
        int goalLevel = -1;
        auto const goal = in.find("Goal");
        if (goal != in.end() && !goal->second.isNul()) {
            QVK_VERIFY(!goal->second.isEmbeddedInstance() || goal->second.getEmbeddedInstance() != nullptr, fl.name(),
                       "my_CimValue Object is NULL");
            goalLevel = objectpath2RaidLevel(cim::adap::CimObjectPath(goal->second.getValue()));
            if (goalLevel == -1) {
                env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid Optional Parameter", fl.name());
                throw env::QelaException(fl.name(), 4, "Invalid Object Path", __LINE__, __FILE__);
            }
        }
        // An element type sent, NULL or not, is read: one that holds no text fails the request.
        auto const elementType = in.find("ElementType");
        if (elementType != in.end()) {
            std::string const type = elementType->second.getValue();
            if (type != TWO && type != THREE)
                return CimValue(RETURN_INVALID_PARAMETER, cim::adap::UINT32);
        }
        PoolFacts facts;
        if (!readFacts(path, facts, fl.name())) {
            env::Trace::traceErrorFormat("%s: No matching pool found", fl.name());
            return CimValue(RETURN_FAILED, cim::adap::UINT32);
        }
        long long const stripe = stripeBytes(facts.stripeCode);
        if (stripe < 0)
            return CimValue(RETURN_FAILED, cim::adap::UINT32);
        bool const goalDiffers = goalLevel != -1 && goalLevel != facts.raidLevel;
        if (name == "getsupportedsizerange") {
            if (goalDiffers)
                return CimValue(RETURN_INVALID_PARAMETER, cim::adap::UINT32);
            std::string maxText;
            std::string minText;
            if (getSupportedSizeRange(facts, facts.driveCount, facts.spanCount, stripe, facts.raidLevel, maxText,
                                      minText) != METHOD_EXEC_SUCCESS)
                return CimValue(RETURN_FAILED, cim::adap::UINT32);
            out.emplace("MinimumVolumeSize", CimValue(minText, cim::adap::UINT64));
            out.emplace("MaximumVolumeSize", CimValue(maxText, cim::adap::UINT64));
            out.emplace("VolumeSizeDivisor", CimValue(minText, cim::adap::UINT64));
            return CimValue(RETURN_SUCCESS, cim::adap::UINT32);
        }
        if (name == "getsupportedsizes")
            return CimValue(goalDiffers ? RETURN_INVALID_PARAMETER : RETURN_USE_OTHER_METHOD, cim::adap::UINT32);
        if (name == "getavailableextents") {
            if (goalDiffers)
                return CimValue(RETURN_INVALID_PARAMETER, cim::adap::UINT32);
            out.emplace("AvailableExtents", getAvailableExtents(facts));
            return CimValue(RETURN_SUCCESS, cim::adap::UINT32);
        }
        if (name == "setharddrivewritecachepolicy")
            return setHardDriveWriteCachePolicy(path, methodName, in, out);
        env::Trace::traceErrorFormat("%s: No such Method.....", fl.name());
        return CimValue(RETURN_NOT_SUPPORTED, cim::adap::UINT32);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: Caught QELA Exception.....", fl.name());
        return CimValue(RETURN_FAILED, cim::adap::UINT32);
    }
}

kit::Rows<kit::MethodSignature> StoragePoolProvider::methodSignatures() const {
    return kit::rows(POOL_SIGNATURES);
}

int StoragePoolProvider::getSupportedSizeRange(const PoolFacts& pool, int driveCount, int spanCount,
                                               long long stripeSize, int raidLevel, std::string& maxText,
                                               std::string& minText) {
    env::FunctionLogger fl("StoragePoolProvider::getSupportedSizeRange");
    // The block size of this request was set from the pool's drives when its facts were read.
    long long const blockSize = static_cast<std::uint32_t>(BLOCK_SIZE);
    Provider* provider = getDispatcher()->getProvider(cim::adap::CimObjectPath("freeextent"));
    if (provider == nullptr) {
        env::Trace::traceErrorFormat("%s: Provider not found", fl.name());
        throw env::QelaException(fl.name(), 4, "Provider not found", __LINE__, __FILE__);
    }
    CimValue const extents = getAvailableExtents(pool);
    if (extents.isNul())
        return METHOD_EXEC_SUCCESS;
    std::vector<std::string> const paths = extents.getValueCollection();
    if (paths.empty())
        return METHOD_EXEC_SUCCESS;
    long long largest = std::numeric_limits<long long>::min();
    for (auto const& text : paths) {
        std::unique_ptr<cim::adap::CimInstance> extent = provider->getInstance(cim::adap::CimObjectPath(text));
        QVK_VERIFY(extent != nullptr, fl.name(), "Instance not found");
        long long const blocks = env::System::stringToLongLong(extent->getProperty("ConsumableBlocks").getValue());
        if (blocks > largest)
            largest = blocks;
    }
    maxText = std::to_string(largest * blockSize);
    minText = std::to_string(calculateMinVolumeSize(raidLevel, stripeSize, driveCount, spanCount));
    return METHOD_EXEC_SUCCESS;
}

int StoragePoolProvider::objectpath2RaidLevel(const cim::adap::CimObjectPath& settingPath) {
    env::FunctionLogger fl("StoragePoolProvider::objectpath2RaidLevel");
    std::string const className = cim::adap::toLowerAscii(settingPath.getClassName());
    env::Trace::traceDebugFormat("%s -  Parsing object path: %s ", fl.name(), settingPath.toStr(false).c_str());
    if (className != cim::adap::toLowerAscii(env::VENDOR_STRING + "_PottedStorageSetting") &&
        className != cim::adap::toLowerAscii(env::VENDOR_STRING + "_GeneratedStorageSetting"))
        return -1;
    auto* provider =
        dynamic_cast<cim::prov::InstanceProvider*>(getDispatcher()->getProvider(cim::adap::CimObjectPath(className)));
    QVK_VERIFY(provider != nullptr, fl.name(), "InstanceProvider is null");
    std::unique_ptr<cim::adap::CimInstance> setting = provider->getInstance(settingPath);
    QVK_VERIFY(setting != nullptr, fl.name(), "Setting Instance Not Found");
    std::string const stripeLength = setting->getProperty(EXTENTSTRIPELENGTH).getValue();
    std::string const package = setting->getProperty(PACKAGEREDUNDANCYGOAL).getValue();
    std::string const data = setting->getProperty(DATAREDUNDANCYGOAL).getValue();
    if (package == "0" && data == "1")
        return 0;
    if (package == "1" && data == "2")
        return 1;
    if (package == "1" && data == "1")
        return stripeLength == "2" ? 207 : 5;
    if (package == "2" && data == "1")
        return 6;
    return -1;
}

CimValue StoragePoolProvider::getAvailableExtents(const PoolFacts& pool) {
    env::FunctionLogger fl("StoragePoolProvider::getAvailableExtents");
    if (!pool.controllerLine && pool.hasArray) {
        env::Trace::traceInfoFormat("%s: Max Volumes Configured.", fl.name());
        return CimValue();
    }
    Provider* provider = getDispatcher()->getProvider(cim::adap::CimObjectPath("freeextent"));
    if (provider == nullptr) {
        env::Trace::traceErrorFormat("%s: Provider not found", fl.name());
        throw env::QelaException(fl.name(), 4, "Provider not found", __LINE__, __FILE__);
    }
    // Asked under the class's own name: the paths answered name it (a client reads them back).
    std::unique_ptr<cim::adap::CimInstances> extents = provider->enumerateInstances(
        cim::adap::CimObjectPath("", "", env::VENDOR_STRING + "_FreeExtent", {}));
    CimValue result;
    if (extents == nullptr) {
        env::Trace::traceErrorFormat("%s: Instance not found", fl.name());
        return result;
    }
    std::string::size_type const prefix = std::char_traits<char>::length(pooltext::FREE_EXTENT_PREFIX);
    for (auto const& extent : *extents) {
        CimValue const id = extent->getProperty(DEVICEID);
        if (id.isNul() || id.isCollection())
            continue;
        std::string const deviceId = id.getValue();
        // A DeviceID too short to hold the prefix names no pool.
        if (deviceId.size() < prefix)
            continue;
        std::string rest = deviceId.substr(prefix);
        rest = rest.substr(0, rest.find('_'));
        if (rest == pool.poolOid)
            result.addValue(extent->getObjectPath().toStr(false), cim::adap::REF);
    }
    return result;
}

CimValue StoragePoolProvider::setHardDriveWriteCachePolicy(const cim::adap::CimObjectPath& path,
                                                           const std::string& methodName,
                                                           const cim::adap::CimPropertyMap& in,
                                                           cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("StoragePoolProvider::setHardDriveWriteCachePolicy");
    long long requested = 0;
    // A policy sent is read, NULL or not: one that holds no text fails the request before the
    // card is asked anything (a NULL is no request for policy 0).
    auto const policy = in.find("WriteCachePolicy");
    if (policy != in.end())
        requested = env::System::stringToLongLong(policy->second.getValue());
    // The range is checked on the number sent, before any narrowing: 65536 or 65537 narrowed to
    // 16 bits would set a write-cache policy the client never asked for on the pool's drives.
    if (requested < 0 || requested > 2)
        return CimValue(RETURN_INVALID_PARAMETER, cim::adap::UINT32);
    vxk::dtype::InternalController* controller = nullptr;
    int targetId = 0;
    {
        std::unique_ptr<fwk::rep::RepositoryObjectList> pools = getMappedObjectList(&path);
        if (pools == nullptr || pools->empty()) {
            env::Trace::traceErrorFormat("%s - Method: %s, Pool not found", fl.name(), methodName.c_str());
            return CimValue(RETURN_FAILED, cim::adap::UINT32);
        }
        auto* pool = dynamic_cast<Pool*>(pools->front());
        QVK_VERIFY(pool != nullptr, fl.name(), "pool Object is NULL");
        controller = controllerOrNull(pool);
        QVK_VERIFY(controller != nullptr, fl.name(), "internalController dynamic cast fail");
        std::unique_ptr<std::list<vxk::dtype::VirtualDisk*>> volumes = pool->getLdList();
        if (volumes == nullptr || volumes->empty())
            return CimValue(RETURN_FAILED, cim::adap::UINT32);
        QVK_VERIFY(volumes->front() != nullptr, fl.name(), "VirtualDisk object not found");
        targetId = static_cast<int>(volumes->front()->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID));
    }
    // No repository lock across the controller call: it may commit the volume's new properties.
    std::uint32_t const status = controller->setDiskCachePolicy(targetId, static_cast<std::uint8_t>(requested));
    if (status != 0) {
        env::Trace::traceErrorFormat("%s: controller refused the policy, status %u", fl.name(), status);
        return CimValue(RETURN_FAILED, cim::adap::UINT32);
    }
    return CimValue(RETURN_SUCCESS, cim::adap::UINT32);
}

} // namespace cim::prov::smi13::dod::blockservices
