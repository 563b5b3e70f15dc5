#include "cim/prov/smi13/dod/extentcomposition/FreeExtentProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/extentcomposition/ExtentSupport.h"
#include "cim/prov/smi13/dod/extentcomposition/FreeRegions.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::extentcomposition {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;

using vxk::dtype::Array;
using vxk::dtype::Pool;

namespace {

constexpr char FREE_PROVIDER[] = "FreeExtentProvider";

// Index -1 of a path names every hole of the pool.
constexpr int ALL_HOLES = -1;

// The DeviceID is read as the class always read it ("StoragePool_", then the first "_", below);
// the SystemName beside it.
const kit::KeyCodec FREE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};


// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<FreeExtent> FREE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const FreeExtent& f) -> kit::Value { return kit::creationClassName(f.systemClassWord.c_str()); }},
    {"CreationClassName",       cim::adap::STRING, kit::constant(kit::creationClassName("FreeExtent"))},
    {"SystemName",              cim::adap::STRING, [](const FreeExtent& f) -> kit::Value { return f.sas; }},
    {"DeviceID",                cim::adap::STRING, [](const FreeExtent& f) -> kit::Value { return "StoragePool_" + f.poolOid + "_" + f.index; }},
};
const kit::PropertyRow<FreeExtent> FREE_PROPERTIES[] = {
    {"Primordial",             cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_TRUE)},
    {"NumberOfBlocks",         cim::adap::UINT64,  kit::textOf(&FreeExtent::numberOfBlocks)},
    {"ConsumableBlocks",       cim::adap::UINT64,  kit::textOf(&FreeExtent::numberOfBlocks)},
    {"BlockSize",              cim::adap::UINT64,  kit::textOf(&FreeExtent::blockSize)},
    {"Access",                 cim::adap::UINT16,  kit::constant("3")},
    {"StoragePool_InstanceID", cim::adap::STRING,  [](const FreeExtent& f) -> kit::Value { return poolInstanceId(f.sas, f.poolOid); }},
    {"StartingAddress",        cim::adap::STRING,  kit::textOf(&FreeExtent::startingAddress)},
    {"OperationalStatus",      cim::adap::UINT16,  kit::constantList({"2"})},
    {"ExtentStatus",           cim::adap::UINT16,  kit::oneElementOf(&FreeExtent::extentStatus)},
    {"HealthState",            cim::adap::UINT16,  kit::textOf(&FreeExtent::healthState)},
    {"Name",                   cim::adap::STRING,  [](const FreeExtent& f) -> kit::Value { return "FreeExtent_" + f.poolOid + "_" + f.index; }},
    {"NameFormat",             cim::adap::UINT16,  kit::constant("0")},
    {"NameNamespace",          cim::adap::UINT16,  kit::constant("0")},
    {"OtherNameFormat",        cim::adap::STRING,  kit::constant("NONE")},
    {"OtherNameNamespace",     cim::adap::STRING,  kit::constant("NONE")},
    {"NoSinglePointOfFailure", cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_FALSE)},
};
// clang-format on

const kit::ClassRows<FreeExtent> FREE_ROWS{FREE_PROVIDER, "FreeExtent", FREE_KEY, kit::rows(FREE_KEYS),
                                           kit::rows(FREE_PROPERTIES)};

// The smallest coerced size among the pool's drives found among its controller's; 0 when none is
// found (a pool whose drives are all unknown offers no space).
unsigned long long smallestDrive(vxk::dtype::InternalController* controller,
                                 const std::vector<std::string>& descriptors, const char* context) {
    std::optional<unsigned long long> smallest;
    for (std::string const& descriptor : descriptors) {
        dl::ObjectList found = dl::objectsWithText(controller, descriptor, dl::pdattr::DRIVE_DESCRIPTOR,
                                                   typeid(vxk::dtype::PhysicalDrive));
        if (found->empty())
            continue;
        vxk::dtype::PhysicalDrive* drive = dl::asDrive(found->front(), context, "PhysicalDrive Object is NULL");
        auto const size = static_cast<unsigned long long>(drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE));
        smallest = smallest ? std::min(*smallest, size) : size;
    }
    return smallest.value_or(0);
}

// The usable blocks of a pool without arrays from its smallest drive `m`, its drive count `n` and
// span depth `s`, unsigned; a level with more parity than drives has none.
unsigned long long wholePoolBlocks(long long raidLevel, unsigned long long m, long long n, long long s) {
    auto const times = [m](long long drives) { return static_cast<unsigned long long>(drives) * m; };
    switch (raidLevel) {
    case 0:
        return times(n);
    case 1:
    case 10:
    case 18:
    case 207:
        return times(n) / 2;
    case 5:
        return times(dataDrives(n, 1));
    case 6:
        return times(dataDrives(n, 2));
    case 50:
        return times(dataDrives(n, s));
    case 60:
        return times(dataDrives(n, 2 * s));
    default:
        return m;
    }
}

// The usable blocks of a hole of `b` blocks per drive of an array of `d` drives in a pool of `a`
// arrays, signed; a level with more parity than drives has none.
long long holeBlocks(long long raidLevel, long long b, long long d, long long a) {
    switch (raidLevel) {
    case 0:
        return b * d;
    case 1:
    case 18:
    case 207:
        return b * d / 2;
    case 5:
        return b * dataDrives(d, 1);
    case 6:
        return b * dataDrives(d, 2);
    case 10:
        return b * d * a / 2;
    case 50:
        return b * a * dataDrives(d, 1);
    case 60:
        return b * a * dataDrives(d, 2);
    default:
        return b;
    }
}

// The health of the holes of an array from the volumes on it: walked in the repository's order, a
// volume's state sets it ("25", "10", "15", "5" for states 0 to 3, another state changes nothing);
// a volume of one span that lies on the array ends the walk. "0" when none lies on it.
std::string holeHealth(const std::string& arrayOid, const VolumesByArray& volumes) {
    std::string health = HEALTHSTATE_UNKNOWN;
    auto const found = volumes.find(arrayOid);
    if (found == volumes.end())
        return health;
    for (VolumeOnArray const& volume : found->second) {
        switch (volume.state) {
        case 0:
            health = HEALTHSTATE_CRITICAL_FAILURE;
            break;
        case 1:
            health = HEALTHSTATE_DEGRADED_WARNING;
            break;
        case 2:
            health = HEALTHSTATE_MINOR_FAILURE;
            break;
        case 3:
            health = HEALTHSTATE_OK;
            break;
        default:
            break;
        }
        if (volume.singleSpan)
            break;
    }
    return health;
}

// The free extents of one pool: every hole with ALL_HOLES, else the hole of that index only
// (under the read hold).
std::vector<FreeExtent> holesOf(Pool& pool, int index, const VolumesByArray& volumes, kit::Request& request) {
    env::FunctionLogger fl(kit::stepName(FREE_PROVIDER, "populateFreeExtentDetails"));
    vxk::dtype::InternalController* controller = controllerOf(&pool, fl.name(), "QuorvanHBA Object is NULL");
    FreeExtent first;
    first.systemClassWord = controller->isQVController() ? QUORVANHBA : INTEGRATED_RAID;
    first.sas = dl::sasAddressOf(controller, request);
    first.poolOid = pool.getValueAttributeStr(Pool::KEY_POOL_OID);
    std::string user;
    std::string emulated;
    controller->getBlockSizedata(&pool, user, emulated);
    first.blockSize = std::to_string(dl::blockSizeOf(user));
    long long const raidLevel = pool.getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    fwk::dtype::CollectionAttribute* arrays = pool.getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    std::vector<FreeExtent> holes;

    if (arrays->numElements() == 0) {
        // A pool the controller made for a configuration request: its whole capacity is free.
        if (index != ALL_HOLES && index != 0)
            return holes;
        fwk::dtype::CollectionAttribute* drives = pool.getCollectionAttribute(Pool::KEY_DRIVES);
        QVK_VERIFY(drives != nullptr, fl.name(), "allPD CollectionAttribute is NULL");
        std::vector<std::string> const descriptors = textsOf(drives);
        first.index = "0";
        unsigned long long const smallest = smallestDrive(controller, descriptors, fl.name());
        first.numberOfBlocks =
            std::to_string(wholePoolBlocks(raidLevel, smallest, static_cast<long long>(descriptors.size()),
                                           pool.getValueAttributeInt(Pool::KEY_SPAN_DEPTH)));
        first.extentStatus = NOT_APPLICABLE;
        first.healthState = HEALTHSTATE_UNKNOWN;
        holes.push_back(first);
        return holes;
    }

    // The holes of the pool's first array only; a spanned pool scales them by its array count. The
    // array, like everything read for one pool, is looked up within the pool's own controller.
    std::string const arrayOid = textsOf(arrays).front();
    dl::ObjectList found = dl::objectsWithText(controller, arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
    if (found->empty())
        return holes;
    auto* array = dynamic_cast<Array*>(found->front());
    QVK_VERIFY(array != nullptr, fl.name(), "Array Object is NULL");
    long long const drives = array->getValueAttributeInt(Array::KEY_NUM_DRIVES);
    long long const spans = arrays->numElements();
    first.extentStatus = request.text(controller->getOID(), SLOT_HOLE_STATUS, [controller]() {
        dl::ObjectList spares = dl::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Spare)));
        return spares->empty() ? NOT_APPLICABLE : SPARE_IN_USE;
    });
    first.healthState = holeHealth(arrayOid, volumes);
    int counter = 0;
    for (FreeRegion const& region : freeRegionsOfPool(first.poolOid, controller)) {
        if (region.arrayOid != arrayOid)
            continue;
        int const at = counter++;
        if (index != ALL_HOLES && at != index)
            continue;
        FreeExtent hole = first;
        hole.index = std::to_string(at);
        hole.startingAddress = std::to_string(region.startBlock);
        hole.numberOfBlocks =
            std::to_string(holeBlocks(raidLevel, static_cast<long long>(region.numBlocks), drives, spans));
        holes.push_back(hole);
        if (index != ALL_HOLES)
            break;
    }
    return holes;
}

// The index after the pool identifier, read as a decimal int (leading blanks, an optional sign,
// digits up to the first other character); nothing when no digits begin it.
std::optional<int> indexOf(const std::string& text) {
    std::istringstream in(text);
    int index = 0;
    if (!(in >> index))
        return std::nullopt;
    return index;
}

} // namespace

FreeExtentProvider::FreeExtentProvider(cim::prov::ProviderFacade* dispatcher) : RowProvider(dispatcher, FREE_ROWS) {}

FreeExtentProvider::~FreeExtentProvider() = default;

kit::ObjectList FreeExtentProvider::all() { return allOf(nullptr); }

// The holes of the pools of `system`, of every system's when it is null.
kit::ObjectList FreeExtentProvider::allOf(fwk::dtype::TopLevelSystem* system) { return holesOfPools(system, nullptr); }

kit::ObjectList FreeExtentProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                              const fwk::dtype::OID& system) {
    // A hole's StoragePool_InstanceID always names its pool: a value that names none pairs nothing.
    fwk::dtype::TopLevelSystem* owner = nullptr;
    std::set<std::string> pools;
    if (!dl::poolsNamedWithin(property, "storagepool_instanceid", values, system, false, owner, pools))
        return nullptr;
    return holesOfPools(owner, &pools);
}

kit::ObjectList FreeExtentProvider::holesOfPools(fwk::dtype::TopLevelSystem* system, const std::set<std::string>* named) {
    env::FunctionLogger fl(kit::stepName(FREE_PROVIDER, "getMappedObjectList"));
    kit::Request& request = kit::Request::current();
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    // The named pools are found through the system's pools by pool OID, not by reading every pool's.
    dl::ObjectList const pools =
        named != nullptr ? dl::poolsOrArraysNamed(system, *named, false)
                         : dl::ownedList(system != nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Pool))
                                                           : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
    if (pools->empty())
        return list;
    std::shared_ptr<const VolumesByArray> const volumes = volumesByArray(system);
    for (fwk::dtype::RepositoryObject* object : *pools) {
        addMade(*list, request, [&]() {
            auto* pool = dynamic_cast<Pool*>(object);
            QVK_VERIFY(pool != nullptr, fl.name(), "Pool Object is NULL");
            return holesOf(*pool, ALL_HOLES, *volumes, request);
        });
    }
    return list;
}

kit::ObjectList FreeExtentProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(FREE_PROVIDER, "getMappedObjectList"));
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const systemName = base::keyText(*key.path, "SystemName");
    static const std::string& POOL_WORD = env::lastingText("StoragePool_");
    std::string::size_type const word = key.head.find(POOL_WORD);
    if (word == std::string::npos)
        return list;
    std::string const rest = key.head.substr(word + POOL_WORD.size());
    std::string::size_type const cut = rest.find('_');
    if (cut == std::string::npos)
        return list;
    std::optional<int> const index = indexOf(rest.substr(cut + 1));
    if (!index)
        return list;
    dl::ObjectList pools = dl::objectsWithText(nullptr, rest.substr(0, cut), Pool::KEY_POOL_OID, typeid(Pool));
    if (pools->empty())
        return list;
    auto* pool = dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, fl.name(), "Pool Object is NULL");
    kit::Request& request = kit::Request::current();
    vxk::dtype::InternalController* controller = controllerOf(pool, fl.name(), "QuorvanHBA Object is NULL");
    if (dl::sasAddressOf(controller, request) != systemName)
        return list;
    for (FreeExtent& hole : holesOf(*pool, *index, *volumesByArray(controller), request))
        list->push_back(made(std::move(hole), request));
    return list;
}

FreeExtent FreeExtentProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return madeValues(object, kit::stepName(FREE_PROVIDER, "populateKeyAttributes").c_str(),
                      "free_ExtentDetails Object is NULL");
}

FreeExtent FreeExtentProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return madeValues(object, kit::stepName(FREE_PROVIDER, "populateNonKeyAttributes").c_str(),
                      "freeExtDetails Object is NULL");
}

} // namespace cim::prov::smi13::dod::extentcomposition
