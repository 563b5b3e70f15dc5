#include "cim/prov/smi13/dod/extentcomposition/StoragePoolCompositeExtentProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/extentcomposition/ExtentSupport.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <cstdint>
#include <optional>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::extentcomposition {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;

using vxk::dtype::Array;
using vxk::dtype::Pool;

namespace {

constexpr char COMPOSITE_PROVIDER[] = "StoragePoolCompositeExtentProvider";

// The key is read as the class always read it (two look-ups, "_Array" then "_Array_", below).
const kit::KeyCodec COMPOSITE_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

// A text property left out when the text is empty.

std::string poolName(const CompositeExtent& c) { return poolInstanceId(c.sas, c.poolOid); }

// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<CompositeExtent> COMPOSITE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, kit::constant(kit::creationClassName("QuorvanHBA"))},
    {"SystemName",              cim::adap::STRING, [](const CompositeExtent& c) -> kit::Value { return c.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant(kit::creationClassName("StoragePoolCompositeExtent"))},
    {"DeviceID",                cim::adap::STRING, [](const CompositeExtent& c) -> kit::Value { return arrayDeviceId(c.sas, c.arrayOid); }},
};
const kit::PropertyRow<CompositeExtent> COMPOSITE_PROPERTIES[] = {
    {"ElementName",                   cim::adap::STRING,  kit::textOf(&CompositeExtent::elementName)},
    {"Caption",                       cim::adap::STRING,  kit::textOf(&CompositeExtent::elementName)},
    {"Description",                   cim::adap::STRING,  kit::textOf(&CompositeExtent::elementName)},
    {"Primordial",                    cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_FALSE)},
    {"IsConcatenated",                cim::adap::BOOLEAN, kit::textOf(&CompositeExtent::isConcatenated)},
    {"IsBasedOnUnderlyingRedundancy", cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_FALSE)},
    {"NameFormat",                    cim::adap::UINT16,  kit::constant("0")},
    {"NameNamespace",                 cim::adap::UINT16,  kit::constant("0")},
    {"OtherNameFormat",               cim::adap::STRING,  kit::constant("NONE")},
    {"OtherNameNamespace",            cim::adap::STRING,  kit::constant("NONE")},
    {"Name",                          cim::adap::STRING,  [](const CompositeExtent& c) -> kit::Value { return poolName(c); }},
    {"NoSinglePointOfFailure",        cim::adap::BOOLEAN, kit::textOf(&CompositeExtent::noSinglePointOfFailure)},
    // A drive that reports block size 0 has blocks of 512 bytes.
    {"BlockSize",                     cim::adap::UINT64,  [](const CompositeExtent& c) -> kit::Value {
         if (c.blockSize.empty())
             return kit::Value();
         return c.blockSize == "0" ? std::string("512") : c.blockSize; }},
    {"NumberOfBlocks",                cim::adap::UINT64,  kit::textOf(&CompositeExtent::numberOfBlocks)},
    {"ConsumableBlocks",              cim::adap::UINT64,  kit::textOf(&CompositeExtent::consumableBlocks)},
    {"ExtentStripeLength",            cim::adap::UINT64,  kit::textOf(&CompositeExtent::extentStripeLength)},
    {"DataRedundancy",                cim::adap::UINT16,  kit::textOf(&CompositeExtent::dataRedundancy)},
    {"DeltaReservation",              cim::adap::UINT8,   kit::constant("100")},
    {"PackageRedundancy",             cim::adap::UINT16,  kit::textOf(&CompositeExtent::packageRedundancy)},
    {"OperationalStatus",             cim::adap::UINT16,  kit::oneElementOf(&CompositeExtent::operationalStatus)},
    {"ExtentStatus",                  cim::adap::UINT16,  kit::oneElementOf(&CompositeExtent::extentStatus)},
    {"StoragePool_InstanceID",        cim::adap::STRING,  [](const CompositeExtent& c) -> kit::Value { return poolName(c); }},
    {"CompositeExtent_InstanceID",    cim::adap::STRING,  kit::textOf(&CompositeExtent::compositeInstanceId)},
    {"HealthState",                   cim::adap::UINT16,  kit::textOf(&CompositeExtent::healthState)},
    {"Access",                        cim::adap::UINT16,  kit::constant("3")},
};
// clang-format on

const kit::ClassRows<CompositeExtent> COMPOSITE_ROWS{COMPOSITE_PROVIDER, "StoragePoolCompositeExtent", COMPOSITE_KEY,
                                                     kit::rows(COMPOSITE_KEYS), kit::rows(COMPOSITE_PROPERTIES)};

// The block total or used count of an array after the RAID reduction, unsigned and dividing
// first; `drives` is not 0. Levels 50 and 60 are reduced per span, as 5 and 6 are.
unsigned long long reduced(unsigned long long blocks, long long raidLevel, long long drives) {
    unsigned long long const n = static_cast<unsigned long long>(drives);
    switch (raidLevel) {
    case 1:
    case 10:
        return blocks >> 1;
    case 5:
    case 50:
        return blocks / n * static_cast<unsigned long long>(dataDrives(drives, 1));
    case 6:
    case 60:
        return blocks / n * static_cast<unsigned long long>(dataDrives(drives, 2));
    default:
        return blocks;
    }
}

// Operational status of a volume state text: "0" error, "1" and "2" degraded, "3" OK; another
// state changes nothing.
std::optional<std::string> statusOfVolumeState(long long state) {
    switch (state) {
    case 0:
        return OPERATIONALSTATUS_ERROR;
    case 1:
    case 2:
        return OPERATIONALSTATUS_DEGRADED;
    case 3:
        return OPERATIONALSTATUS_OK;
    default:
        return std::nullopt;
    }
}

// The status rolled up from the volumes: of the first of `spans` (array OID texts, in order) on
// which a volume's first span lies, the last such volume with a state that maps decides; "0" when
// none lies on any.
std::string rolledUpStatus(const std::vector<std::string>& spans, const VolumesByArray& volumes) {
    for (std::string const& span : spans) {
        auto const found = volumes.find(span);
        if (found == volumes.end())
            continue;
        std::string status = OPERATIONALSTATUS_UNKNOWN;
        bool matched = false;
        for (VolumeOnArray const& volume : found->second) {
            if (!volume.firstSpan)
                continue;
            matched = true;
            if (std::optional<std::string> mapped = statusOfVolumeState(volume.state))
                status = *mapped;
        }
        if (matched)
            return status;
    }
    return OPERATIONALSTATUS_UNKNOWN;
}

// The health rules, in order, each later one that applies overriding: a all drives online,
// b a copyback seen, c to g the offline and failed counts (each on its own) by RAID level.
void applyHealthRules(CompositeExtent& c, const std::vector<long long>& states, long long raidLevel,
                      std::size_t poolDrives) {
    std::size_t online = 0;
    std::size_t offline = 0;
    std::size_t failed = 0;
    bool copyback = false;
    for (long long state : states) {
        online += state == 24 ? 1 : 0;
        offline += state == 16 ? 1 : 0;
        failed += state == 17 ? 1 : 0;
        copyback = copyback || state == 32;
    }
    bool const mirrorOrParity = raidLevel == 1 || raidLevel == 5;
    auto atLeast = [&](std::size_t n) { return offline >= n || failed >= n; };
    if (online == poolDrives)
        c.healthState = HEALTHSTATE_OK;
    if (copyback)
        c.healthState = HEALTHSTATE_DEGRADED_WARNING;
    if (raidLevel == 6 && atLeast(1))
        c.healthState = HEALTHSTATE_MINOR_FAILURE;
    if (mirrorOrParity && atLeast(1))
        c.healthState = HEALTHSTATE_MAJOR_FAILURE;
    if (raidLevel == 6 && atLeast(2))
        c.healthState = HEALTHSTATE_MAJOR_FAILURE;
    if (mirrorOrParity && atLeast(2))
        c.healthState = HEALTHSTATE_CRITICAL_FAILURE;
    if (raidLevel == 6 && atLeast(3))
        c.healthState = HEALTHSTATE_CRITICAL_FAILURE;
}

// The composite extent of one array (under the read hold).
CompositeExtent describe(Array& array, const VolumesByArray& volumes, kit::Request& request) {
    env::FunctionLogger fl(kit::stepName(COMPOSITE_PROVIDER, "populateCompositeExtentDetails"));
    vxk::dtype::InternalController* controller = controllerOf(&array, fl.name(), "QuorvanHBA Object is NULL");
    CompositeExtent c;
    c.sas = dl::sasAddressOf(controller, request);
    c.arrayOid = array.getValueAttributeStr(Array::KEY_ARRAY_OID);
    c.poolOid = array.getValueAttributeStr(Array::KEY_POOL_OID);
    c.elementName = "Array_" + array.getValueAttributeIntStr(Array::KEY_ARRAY_REF);

    // The pool and its drives are looked up within the array's own controller: a look-up over every
    // controller would cost each extent as much as the server is large.
    dl::ObjectList pools = dl::objectsWithText(controller, c.poolOid, Pool::KEY_POOL_OID, typeid(Pool));
    auto* pool = pools->empty() ? nullptr : dynamic_cast<Pool*>(pools->front());
    QVK_VERIFY(pool != nullptr, fl.name(), "Pool Object is NULL");
    fwk::dtype::CollectionAttribute* spans = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(spans != nullptr, fl.name(), "getCollectionAttribute failed");
    std::string const poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);

    unsigned long long total = 0;
    unsigned long long used = 0;
    long long drives = 0;
    std::vector<std::string> statusTexts;
    if (spans->numElements() != 0) {
        total = static_cast<unsigned long long>(array.getValueAttributeInt(Array::KEY_TOTAL_BLOCKS));
        used = static_cast<unsigned long long>(array.getValueAttributeInt(Array::KEY_USED_BLOCKS));
        drives = array.getValueAttributeInt(Array::KEY_NUM_DRIVES);
        statusTexts = textsOf(spans);
    } else {
        total = blockservices::poolBlocksOffered(controller, poolOid, fl.name());
        fwk::dtype::CollectionAttribute* members = pool->getCollectionAttribute(Pool::KEY_DRIVES);
        QVK_VERIFY(members != nullptr, fl.name(), "getCollectionAttribute failed");
        statusTexts = textsOf(members);
        drives = members->numElements();
        QVK_VERIFY(drives != 0, fl.name(), "Number of drives in pool is ZERO");
    }
    if (drives <= 0)
        return c;  // an array that reports no drives: its identity alone

    long long const raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    unsigned long long const usable = reduced(total, raidLevel, drives);
    c.numberOfBlocks = std::to_string(usable);
    c.consumableBlocks = std::to_string(usable - reduced(used, raidLevel, drives));
    c.operationalStatus = rolledUpStatus(statusTexts, volumes);
    c.extentStatus = NOT_APPLICABLE;

    fwk::dtype::CollectionAttribute* members = pool->getCollectionAttribute(Pool::KEY_DRIVES);
    QVK_VERIFY(members != nullptr, fl.name(), "allPD CollectionAttribute is NULL");
    std::size_t const poolDrives = static_cast<std::size_t>(members->numElements());
    std::vector<long long> states;
    for (std::string const& descriptor : textsOf(members)) {
        dl::ObjectList found = dl::objectsWithText(controller, descriptor, dl::pdattr::DRIVE_DESCRIPTOR,
                                                   typeid(vxk::dtype::PhysicalDrive));
        if (found->empty())
            continue;  // a member the repository does not know counts, adds no state
        vxk::dtype::PhysicalDrive* drive = dl::asDrive(found->front(), fl.name(), "PhysicalDrive Object is NULL");
        c.blockSize = drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE);
        long long const state = drive->getValueAttributeInt(dl::pdattr::FW_STATE);
        states.push_back(state);
        if (state == 20) {
            // A rebuild ends the scan: the drives after it are neither looked up nor counted.
            c.extentStatus = REBUILD;
            c.healthState = HEALTHSTATE_DEGRADED_WARNING;
            break;
        }
        if (state == 6)
            c.extentStatus = EXTENT_EXPOSED;
    }
    c.extentStripeLength = std::to_string(poolDrives);
    c.noSinglePointOfFailure = raidLevel == 0 ? cim::adap::BOOLEAN_FALSE : cim::adap::BOOLEAN_TRUE;
    c.dataRedundancy = dataRedundancyOf(raidLevel);
    c.packageRedundancy = packageRedundancyOf(raidLevel);
    c.isConcatenated = raidLevel == 0 && poolDrives == 1 ? cim::adap::BOOLEAN_FALSE : cim::adap::BOOLEAN_TRUE;
    c.compositeInstanceId = "Pool_" + poolOid;
    applyHealthRules(c, states, raidLevel, poolDrives);
    return c;
}

Array* asArray(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* array = dynamic_cast<Array*>(object);
    QVK_VERIFY(array != nullptr, context, "Array Object is NULL");
    return array;
}

} // namespace

StoragePoolCompositeExtentProvider::StoragePoolCompositeExtentProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, COMPOSITE_ROWS) {}

StoragePoolCompositeExtentProvider::~StoragePoolCompositeExtentProvider() = default;

kit::ObjectList StoragePoolCompositeExtentProvider::all() { return allOf(nullptr); }

// The composite extents of the arrays of `system`, of every system's when it is null.
kit::ObjectList StoragePoolCompositeExtentProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return compositesOf(system, nullptr);
}

kit::ObjectList StoragePoolCompositeExtentProvider::relatedBy(const std::string& property,
                                                              const std::vector<std::string>& values,
                                                              const fwk::dtype::OID& system) {
    fwk::dtype::TopLevelSystem* owner = nullptr;
    std::set<std::string> pools;
    if (!dl::poolsNamedWithin(property, "storagepool_instanceid", values, system, false, owner, pools))
        return nullptr;
    return compositesOf(owner, &pools);
}

kit::ObjectList StoragePoolCompositeExtentProvider::compositesOf(fwk::dtype::TopLevelSystem* system,
                                                                 const std::set<std::string>* pools) {
    env::FunctionLogger fl(kit::stepName(COMPOSITE_PROVIDER, "getMappedObjectList"));
    kit::Request& request = kit::Request::current();
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    // The named pools' arrays are found through the system's arrays by pool OID, not by reading
    // every array's.
    dl::ObjectList const arrays =
        pools != nullptr ? dl::poolsOrArraysNamed(system, *pools, true)
                         : dl::ownedList(system != nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Array))
                                                           : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Array)));
    std::shared_ptr<const VolumesByArray> const volumes = volumesByArray(system);
    for (fwk::dtype::RepositoryObject* object : *arrays) {
        addMade(*list, request, [&]() {
            Array* array = asArray(object, fl.name());
            vxk::dtype::InternalController* controller = controllerOf(array, fl.name(), "Top Level Syatem is NULL");
            std::vector<CompositeExtent> extents;
            if (controller->isQVController())
                extents.push_back(describe(*array, *volumes, request));
            return extents;
        });
    }
    return list;
}

kit::ObjectList StoragePoolCompositeExtentProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(COMPOSITE_PROVIDER, "getMappedObjectList"));
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& deviceId = key.head;
    env::Trace::traceDebugFormat("%s - keyValStr is %s", fl.name(), deviceId.c_str());
    static const std::string& ARRAY_WORD = env::lastingText("_Array");
    static const std::string& ARRAY_TAG = env::lastingText("_Array_");
    std::string::size_type const word = deviceId.find(ARRAY_WORD);
    std::string::size_type const tag = deviceId.find(ARRAY_TAG);
    if (word == std::string::npos || tag == std::string::npos) {
        env::Trace::traceInfoFormat("%s: %s", fl.name(), "Parsing of Object Path failed");
        return list;
    }
    std::string const sas = deviceId.substr(0, word);
    std::string const arrayOid = deviceId.substr(tag + ARRAY_TAG.size());
    env::Trace::traceDebugFormat("%s - keyValStr is %s", fl.name(), arrayOid.c_str());
    dl::ObjectList arrays = dl::objectsWithText(nullptr, arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
    if (arrays->empty())
        return list;
    Array* array = asArray(arrays->front(), fl.name());
    kit::Request& request = kit::Request::current();
    vxk::dtype::InternalController* controller = controllerOf(array, fl.name(), "QuorvanHBA Object is NULL");
    if (dl::sasAddressOf(controller, request) != sas)
        return list;
    list->push_back(made(describe(*array, *volumesByArray(controller), request), request));
    return list;
}

CompositeExtent StoragePoolCompositeExtentProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return madeValues(object, kit::stepName(COMPOSITE_PROVIDER, "populateAttributes").c_str(), "comp_ExtentDetails Object is NULL");
}

} // namespace cim::prov::smi13::dod::extentcomposition
