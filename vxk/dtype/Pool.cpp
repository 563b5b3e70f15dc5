#include "vxk/dtype/Pool.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <limits>
#include <set>
#include <typeinfo>

#include "env/CatchConvention.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/RecordFields.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

// Rows in their fixed order; rows 11 and 12 carry keys 12 and 11. Key 4 is never stored.
AttributeNameEntry const Pool::attributeNames[] = {
    {poolattr::RAID_LEVEL, "raidLevel"},
    {poolattr::STRIPE_SIZE, "stripeSize"},
    {poolattr::DRIVES, "drives"},
    {poolattr::ARRAY_REF, "arrayRef"},
    {poolattr::POOL_REF, "poolRef"},
    {poolattr::POOL_NAME, "poolName"},
    {poolattr::POOL_OID, "poolOid"},
    {poolattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
    {poolattr::IS_SPANNED, "isSpanned"},
    {poolattr::SPAN_DEPTH, "spanDepth"},
    {poolattr::ENCRYPTION, "Encryption"},
    {poolattr::PI_TYPE, "PIType"},
    {poolattr::POOL_ON_SSD, "poolOnSSD"},
    {poolattr::POOL_ON_SSCDEC, "poolOnSSCDEC"},
};
int const Pool::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Pool::attributeNames) / sizeof(AttributeNameEntry) == 14, "the pool table has 14 rows");

char const* const Pool::POOL_NAME_DEFAULT = "Unconfigured Pool";

namespace {

char const* const POOL_NAME_PREFIX = "Pool_";

// RAID levels of the pool rules: the first logical drive's primary level, and what the pool
// stores for it.
constexpr int PRL_RAID0 = 0;
constexpr int PRL_RAID1 = 1;
constexpr int PRL_RAID5 = 5;
constexpr int PRL_RAID6 = 6;
constexpr int PRL_RAID1_SSD_CACHE = 17;
constexpr long long POOL_RAID10 = 10;
constexpr long long POOL_RAID1E = 18;
constexpr long long POOL_RAID50 = 50;
constexpr long long POOL_RAID60 = 60;
constexpr long long POOL_SSD_CACHE_MIRROR = 207;

// The pool RAID level for the first logical drive's primary level, or false for a level outside
// the rules.
bool poolRaidLevel(int primary, bool spanned, uint32_t firstArrayDrives, bool poolOnSSD, bool poolOnSSCDEC,
                   long long& level) {
    switch (primary) {
    case PRL_RAID0:
        level = 0;
        return true;
    case PRL_RAID1:
        level = spanned ? POOL_RAID10 : (firstArrayDrives > 2 ? POOL_RAID1E : PRL_RAID1);
        return true;
    case PRL_RAID5:
        level = spanned ? POOL_RAID50 : PRL_RAID5;
        return true;
    case PRL_RAID6:
        level = spanned ? POOL_RAID60 : PRL_RAID6;
        return true;
    case PRL_RAID1_SSD_CACHE:
        level = poolOnSSD && poolOnSSCDEC ? POOL_SSD_CACHE_MIRROR : (spanned ? POOL_RAID10 : PRL_RAID1);
        return true;
    default:
        return false;
    }
}

// The number a pool name "<text>_<number>" carries after its first "_": leading blanks skipped,
// digits up to the first other character. False when the text after "_" does not start with a
// number. Numbers too large for a long long are capped so the next name stays above them.
bool poolNameNumber(std::string const& name, long long& number) {
    size_t pos = name.find('_');
    if (pos == std::string::npos) return false;
    ++pos;
    while (pos < name.size() && name[pos] == ' ') ++pos;
    if (pos >= name.size() || !std::isdigit(static_cast<unsigned char>(name[pos]))) return false;
    long long constexpr cap = std::numeric_limits<long long>::max() - 1;
    number = 0;
    for (; pos < name.size() && std::isdigit(static_cast<unsigned char>(name[pos])); ++pos) {
        int const digit = name[pos] - '0';
        number = number > (cap - digit) / 10 ? cap : number * 10 + digit;
    }
    return true;
}

// Every Pool of every managed system, checked to be pools.
// Every pool, or only those of `system` when it is not null.
std::unique_ptr<fwk::rep::RepositoryObjectList> allPools(char const* context,
                                                         fwk::dtype::TopLevelSystem* system = nullptr) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        system == nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool))
                          : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Pool)));
    if (pools == nullptr) pools.reset(new fwk::rep::RepositoryObjectList());
    for (fwk::dtype::RepositoryObject* object : *pools)
        QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, context, "Pool Object is NULL");
    return pools;
}

// The drives with `deviceId` under `system`, checked to be drives.
std::unique_ptr<fwk::rep::RepositoryObjectList> drivesWithId(uint16_t deviceId, fwk::dtype::TopLevelSystem* system,
                                                             char const* context) {
    fwk::dtype::ValueAttribute const wanted(static_cast<long long>(deviceId));
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        system, wanted, PhysicalDrive::KEY_DEVICE_ID, typeid(PhysicalDrive)));
    if (drives == nullptr) drives.reset(new fwk::rep::RepositoryObjectList());
    for (fwk::dtype::RepositoryObject* object : *drives)
        QVK_VERIFY(dynamic_cast<PhysicalDrive*>(object) != nullptr, context,
                   "PhysicalDrive Object is NULL");
    return drives;
}

}  // namespace

Pool::Pool() = default;

Pool::Pool(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : StorageComponent(oid, system) {}

Pool::Pool(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

Pool::Pool(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, PoolDataMap::iterator entry, bool poolOnSSD,
           bool poolOnSSCDEC)
    : StorageComponent(oid, system) {
    initializePool(entry->second, poolOnSSD, poolOnSSCDEC);
}

Pool::~Pool() = default;

bool Pool::persist() { return true; }

std::vector<int> Pool::getPersistedAttributeKeys() { return std::vector<int>(); }

void Pool::initializePool(_POOL_DATA_CONTAINER& entry, bool poolOnSSD, bool poolOnSSCDEC) {
    env::FunctionLogger fl("Pool::initializePool");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        QVK_VERIFY(entry.arrays.size() == entry.arrayInfos.size() &&
                   entry.arrays.size() == entry.arrayObjects.size(),
                   fl.name(), "poolData lists sizes don't match");
        QVK_VERIFY(!entry.arrays.empty(), fl.name(), "poolData lists are empty");

        _VK_ARRAY_INFO_T const& firstInfo = entry.arrayInfos.front();
        if (firstInfo.ldSpanCount == 0) {
            env::Trace::traceErrorFormat("%s: First array in Pool has no LDs, probably an internal inconsistency",
                                         fl.name());
            return;
        }
        _QV_LD_CONFIG const& firstLd = entry.firstLdInfo.ldConfig;
        bool const spanned = firstLd.spanDepth > 1;
        // The level of the logical drive the pool was filed under, as the first array's row of it
        // gives it: its first row, unless a spanned logical drive keys the pool and lies behind
        // one of a single span there.
        uint32_t const rows = firstInfo.ldSpanCount < VK_ARRAY_INFO_MAX_SPANS ? firstInfo.ldSpanCount
                                                                               : VK_ARRAY_INFO_MAX_SPANS;
        uint32_t keyRow = 0;
        for (uint32_t row = 0; row < rows; ++row)
            if (firstInfo.ldSpan[row].targetId == firstLd.properties.targetId) {
                keyRow = row;
                break;
            }
        int const primary = firstInfo.ldSpan[keyRow].primaryRaidLevel;
        long long raidLevel = 0;
        if (!poolRaidLevel(primary, spanned, entry.arrays.front().numDrives, poolOnSSD, poolOnSSCDEC, raidLevel))
            return;
        env::Trace::traceDebugFormat(
            "%s: First ldInfo primaryRaidLevel = %d, spanDepth = %d, calculated RaidLevel = %d, spanned = %d",
            fl.name(), primary, firstLd.spanDepth, static_cast<int>(raidLevel), spanned ? 1 : 0);
        addInt(*this, KEY_RAID_LEVEL, raidLevel);
        addInt(*this, KEY_STRIPE_SIZE, firstLd.stripeSize);
        addInt(*this, KEY_SPAN_DEPTH, firstLd.spanDepth);
        addInt(*this, KEY_IS_SPANNED, spanned ? 1 : 0);
        addInt(*this, KEY_ENCRYPTION, firstLd.encryptionType);
        addAttribute(KEY_POOL_OID, computl::Util::makeOidStringValue(getOID()));
        addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, systemOidValue(*this));

        std::unique_ptr<fwk::dtype::CollectionAttribute> drives(new fwk::dtype::CollectionAttribute());
        std::unique_ptr<fwk::dtype::CollectionAttribute> arrays(new fwk::dtype::CollectionAttribute());
        long long piType = 0;
        for (size_t i = 0; i < entry.arrayObjects.size(); ++i) {
            Array* array = entry.arrayObjects[i];
            QVK_VERIFY(array != nullptr, fl.name(), "aArray pointer assert failed");
            _QV_ARRAY const& record = entry.arrayInfos[i].array;
            for (uint32_t k = 0; k < clampedCount(record.numDrives, QV_MAX_ARRAY_DRIVES); ++k) {
                uint16_t const deviceId = record.drives[k].deviceId;
                std::unique_ptr<std::string> descriptor = getDriveDescriptor(deviceId, getTopLevelSystem());
                if (descriptor == nullptr) continue;
                drives->addElement(computl::Util::makeStringValue(descriptor->c_str()));
                if (piType == 0) piType = getDrivePIType(deviceId, getTopLevelSystem());
            }
            arrays->addElement(computl::Util::makeOidStringValue(array->getOID()));
        }
        // A first logical drive without protection information makes the pool's type 0.
        if (firstLd.piType == 0) piType = 0;
        env::Trace::traceDebugFormat("%s: PIType for the pool is: %d", fl.name(), static_cast<int>(piType));
        addInt(*this, KEY_PI_TYPE, piType);
        bool const hasArrays = arrays->numElements() > 0;
        addAttribute(KEY_DRIVES, drives.release());
        addAttribute(KEY_ARRAY_REF, arrays.release());

        std::string const name = hasArrays ? getAvailablePoolName() : std::string(POOL_NAME_DEFAULT);
        addAttribute(KEY_POOL_NAME, new fwk::dtype::StringValue(name.c_str()));
        addInt(*this, KEY_POOL_ON_SSD, poolOnSSD ? 1 : 0);
        addInt(*this, KEY_POOL_ON_SSCDEC, poolOnSSCDEC ? 1 : 0);
    });
}

bool Pool::hadArrays() {
    fwk::dtype::ValueAttribute* mark = getValueAttributePermissive(KEY_HAD_ARRAYS);
    if (mark == nullptr)
        return false;
    try {
        return mark->getIntValue() != 0;
    } catch (env::QelaException&) {
        return false;
    }
}

std::set<std::string> Pool::goneWithAClear(std::list<fwk::dtype::RepositoryObject*> const& pools,
                                           std::function<bool(std::string const& arrayOid)> const& held) {
    auto oidOf = [](Pool* pool) {
        fwk::dtype::ValueAttribute* oid = pool->getValueAttributePermissive(KEY_POOL_OID);
        return oid == nullptr ? std::string() : oid->getStrValue(false);
    };
    std::set<std::string> going;
    for (fwk::dtype::RepositoryObject* object : pools) {
        auto* pool = dynamic_cast<Pool*>(object);
        if (pool == nullptr)
            continue;
        std::vector<std::string> const arrays = fwk::dtype::textsOf(pool, KEY_ARRAY_REF);
        if (arrays.empty() ? pool->hadArrays() : std::none_of(arrays.begin(), arrays.end(), held))
            going.insert(oidOf(pool));
    }
    for (fwk::dtype::RepositoryObject* object : pools)
        if (auto* pool = dynamic_cast<Pool*>(object))
            for (std::string const& part : fwk::dtype::textsOf(pool, KEY_POOL_REF))
                if (going.count(part) != 0)
                    going.insert(oidOf(pool));
    return going;
}

std::unique_ptr<std::list<VirtualDisk*>> Pool::getLdList() {
    env::FunctionLogger fl("Pool::getLdList");
    std::unique_ptr<std::list<VirtualDisk*>> result(new std::list<VirtualDisk*>());
    fwk::dtype::CollectionAttribute* arrays = getCollectionAttribute(KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    if (arrays->numElements() == 0) {
        env::Trace::traceDebugFormat("%s: Pool has no Arrays", fl.name());
        return result;
    }
    env::Trace::traceDebugFormat("%s: Pool has %d configured Arrays", fl.name(), arrays->numElements());
    std::set<std::string> arrayOids;
    for (fwk::dtype::CollectionIterator arrayIt = arrays->iterator(); arrayIt.hasNext();)
        if (fwk::dtype::ValueAttribute* array = arrayIt.nextValue())
            arrayOids.insert(array->getStrValue(false));

    // The disks of the pool's own controller (its arrays are that controller's); every
    // controller's when the pool names no stored controller.
    fwk::dtype::TopLevelSystem* system = getTopLevelSystem();
    bool const stored = system != nullptr && fwk::rep::RepositoryQueryIntf::getInstance(system->getOID(), false) != nullptr;
    std::unique_ptr<fwk::rep::RepositoryObjectList> disks(
        stored ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(VirtualDisk))
               : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(VirtualDisk)));
    QVK_VERIFY(disks != nullptr, fl.name(), "VirtualDisk object not found");
    for (fwk::dtype::RepositoryObject* object : *disks) {
        auto* disk = dynamic_cast<VirtualDisk*>(object);
        QVK_VERIFY(disk != nullptr, fl.name(), "VirtualDisk object not found");
        auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(disk->getAttribute(VirtualDisk::KEY_SPAN));
        QVK_VERIFY(spans != nullptr, fl.name(), "Span Attribute not found");
        // A spanned disk lies on the pool when any span does; another when its first span does,
        // on whichever of the pool's arrays: a spanned pool's array may also carry a disk of its
        // own (one a tool beside the provider made in that array's free space).
        bool const anySpan = disk->getValueAttributeInt(VirtualDisk::KEY_SPAN_DEPTH) > 1;
        bool taken = false;
        fwk::dtype::CollectionIterator spanIt = spans->iterator();
        while (spanIt.hasNext() && !taken) {
            fwk::dtype::TupleAttribute* row = spanIt.nextTuple();
            fwk::dtype::ValueAttribute* arrayOid =
                row != nullptr ? row->getValueAttribute(VirtualDisk::KEY_SPAN_ARRAY_OID) : nullptr;
            taken = arrayOid != nullptr && arrayOids.count(arrayOid->getStrValue(false)) != 0;
            if (!anySpan) break;
        }
        if (taken) result->push_back(disk);
    }
    env::Trace::traceDebugFormat("%s: Found %d VD's in the pool", fl.name(), static_cast<int>(result->size()));
    return result;
}

Pool* Pool::getPoolForDrive(std::string descriptor) { return getPoolForDrive(std::move(descriptor), nullptr); }

namespace {
// The naming pass open on this thread, or null.
thread_local Pool::NamingPass* t_NamingPass = nullptr;

// What a pass's walks are kept by: they read nothing but the stored pools, so a commit of other
// objects (the arrays a discovery stores one by one between its look-ups) leaves them standing.
std::uint64_t poolChangeCount() { return fwk::rep::Repository::changeCountOf(typeid(Pool)); }
}  // namespace

Pool* Pool::getPoolForDrive(std::string descriptor, fwk::dtype::TopLevelSystem* system) {
    env::FunctionLogger fl("Pool::getPoolForDrive");
    NamingPass* const pass = t_NamingPass;
    // Read before the walk: a commit that lands while it runs makes the next look-up walk again.
    std::uint64_t const now = poolChangeCount();
    if (pass != nullptr && pass->m_DrivePools != nullptr && pass->m_DrivePools->system == system &&
        pass->m_DrivePools->walkedAt == now) {
        NamingPass::DrivePools const& kept = *pass->m_DrivePools;
        auto const found = kept.byDescriptor.find(descriptor);
        if (found != kept.byDescriptor.end()) return found->second;
        QVK_VERIFY(!kept.stoppedAtBadList, fl.name(), "allPD Object is NULL");
        return nullptr;
    }
    std::unique_ptr<NamingPass::DrivePools> walked;
    if (pass != nullptr) {
        walked.reset(new NamingPass::DrivePools());
        walked->system = system;
        walked->walkedAt = now;
    }
    Pool* answer = nullptr;
    bool stopped = false;
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools = allPools(fl.name(), system);
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = static_cast<Pool*>(object);
        // A spanned pool made of child pools has no drive list of its own and holds no drive.
        if (pool->getAttribute(KEY_DRIVES) == nullptr) continue;
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(KEY_DRIVES);
        if (drives == nullptr) {
            stopped = true;
            break;
        }
        fwk::dtype::CollectionIterator it = drives->iterator();
        while (it.hasNext()) {
            fwk::dtype::ValueAttribute* drive = it.nextValue();
            if (drive == nullptr) continue;
            std::string text = drive->getStrValue(false);
            if (answer == nullptr && text == descriptor) answer = pool;
            if (walked != nullptr) walked->byDescriptor.emplace(std::move(text), pool);
        }
        // Without a pass to keep the walk for, the first pool that holds the drive ends it.
        if (walked == nullptr && answer != nullptr) break;
    }
    if (walked != nullptr) {
        walked->stoppedAtBadList = stopped;
        pass->m_DrivePools = std::move(walked);
    }
    // The walk stopped at a pool whose drives are not a list before it found the drive.
    QVK_VERIFY(answer != nullptr || !stopped, fl.name(), "allPD Object is NULL");
    return answer;
}

std::unique_ptr<std::string> Pool::getDriveDescriptor(uint16_t deviceId, fwk::dtype::TopLevelSystem* system) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives =
        drivesWithId(deviceId, system, "RepositoryObjectPopulator::getDriveDescriptor");
    if (drives->empty()) return nullptr;
    return std::unique_ptr<std::string>(
        new std::string(drives->back()->getValueAttributeStr(PhysicalDrive::KEY_DRIVE_DESCRIPTOR)));
}

int Pool::getDrivePIType(uint16_t deviceId, fwk::dtype::TopLevelSystem* system) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives =
        drivesWithId(deviceId, system, "RepositoryObjectPopulator::getDrivePIType");
    if (drives->empty()) return 0;
    return static_cast<int>(drives->front()->getValueAttributeInt(PhysicalDrive::KEY_PI_TYPE));
}

Pool::NamingPass::NamingPass() : m_Outer(t_NamingPass) {
    if (m_Outer == nullptr)
        t_NamingPass = this;
}

Pool::NamingPass::~NamingPass() {
    if (m_Outer == nullptr)
        t_NamingPass = nullptr;
}

namespace {

// The number after the highest one that a stored pool named "<text>_<number>" carries (0 when
// none): one walk of every pool of every system.
long long nextAfterStoredNames(char const* context) {
    long long next = 0;
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools = allPools(context);
    for (fwk::dtype::RepositoryObject* object : *pools) {
        std::string const name = object->getValueAttributeStr(Pool::KEY_POOL_NAME);
        if (name.empty()) continue;
        if (name.find('_') == std::string::npos) {
            env::Trace::traceInfoFormat("%s: Custom created pool name", context);
            continue;
        }
        long long number = 0;
        if (poolNameNumber(name, number) && number >= next) next = number + 1;
    }
    return next;
}

}  // namespace

std::string Pool::getAvailablePoolName() {
    env::FunctionLogger fl("Pool::getAvailablePoolName");
    NamingPass* const pass = t_NamingPass;
    if (pass == nullptr) return POOL_NAME_PREFIX + std::to_string(nextAfterStoredNames(fl.name()));
    // Read before the walk: a commit that lands while it runs makes the next name walk again.
    std::uint64_t const now = poolChangeCount();
    if (!pass->m_Walked || pass->m_WalkedAt != now) {
        pass->m_StoredNext = nextAfterStoredNames(fl.name());
        pass->m_WalkedAt = now;
        pass->m_Walked = true;
    }
    long long const next = std::max(pass->m_Next, pass->m_StoredNext);
    if (next < std::numeric_limits<long long>::max()) pass->m_Next = next + 1;
    return POOL_NAME_PREFIX + std::to_string(next);
}

void Pool::giveBackPoolName(std::string const& name) {
    NamingPass* const pass = t_NamingPass;
    long long number = 0;
    if (pass == nullptr || name.compare(0, std::string(POOL_NAME_PREFIX).size(), POOL_NAME_PREFIX) != 0 ||
        !poolNameNumber(name, number))
        return;
    if (number + 1 == pass->m_Next) pass->m_Next = number;
}

}  // namespace vxk::dtype
