/*
 * Describes each physical drive that belongs to a pool as a component extent, with its sizes,
 * states, pool and array. Each lookup first gets a placement, the map from drives to pools and
 * arrays, and hands it with a drive to describe, which fills one ComponentExtent. The listings
 * walk the drives, relatedBy goes from named pools to their drives, and byKey goes from a device
 * number to the one drive with the right enclosure and controller. A drive that no pool of its
 * controller lists has no extent on any of these paths. The snapshots at the end read the values
 * back from the made objects.
 */
#include "cim/prov/smi13/dod/extentcomposition/ComponentExtentProvider.h"

#include "cim/adap/CimValue.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/extentcomposition/ExtentSupport.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::extentcomposition {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;

using vxk::dtype::Array;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;

namespace {

constexpr char COMPONENT_PROVIDER[] = "ComponentExtentProvider";

// The DeviceID is read as the drive classes read theirs (readTwoNumbers, below); the SystemName
// beside it.
const kit::KeyCodec COMPONENT_KEY{"DeviceID", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};


// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
// clang-format off
const kit::PropertyRow<ComponentExtent> COMPONENT_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, [](const ComponentExtent& c) -> kit::Value { return kit::creationClassName(c.systemClassWord.c_str()); }},
    {"CreationClassName",       cim::adap::STRING, kit::constant(kit::creationClassName("ComponentExtent"))},
    {"SystemName",              cim::adap::STRING, [](const ComponentExtent& c) -> kit::Value { return c.sas; }},
    {"DeviceID",                cim::adap::STRING, [](const ComponentExtent& c) -> kit::Value { return c.deviceId; }},
};
// The rows see nothing but the ComponentExtent, so a property that needs repository data must
// first be stored in it by describe. Name holds the controller's address alone and is therefore
// the same for all extents of one controller; SystemName and DeviceID are what tell extents apart.
const kit::PropertyRow<ComponentExtent> COMPONENT_PROPERTIES[] = {
    {"Primordial",                    cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_FALSE)},
    {"NumberOfBlocks",                cim::adap::UINT64,  kit::textOf(&ComponentExtent::numberOfBlocks)},
    {"ConsumableBlocks",              cim::adap::UINT64,  kit::textOf(&ComponentExtent::consumableBlocks)},
    {"BlockSize",                     cim::adap::UINT64,  kit::textOf(&ComponentExtent::blockSize)},
    {"IsEmulated",                    cim::adap::BOOLEAN, kit::textOf(&ComponentExtent::isEmulated)},
    {"Access",                        cim::adap::UINT16,  kit::constant("3")},
    {"OperationalStatus",             cim::adap::UINT16,  kit::oneElementOf(&ComponentExtent::operationalStatus)},
    {"ExtentStatus",                  cim::adap::UINT16,  kit::oneElementOf(&ComponentExtent::extentStatus)},
    {"InstanceID",                    cim::adap::STRING,  [](const ComponentExtent& c) -> kit::Value { return poolInstanceId(c.sas, c.poolOid); }},
    {"HealthState",                   cim::adap::UINT16,  kit::textOf(&ComponentExtent::healthState)},
    // A drive no array of its controller holds names no array: "<sas>_Array_" pairs with nothing.
    {"ExtendedDeviceID",              cim::adap::STRING,  [](const ComponentExtent& c) -> kit::Value { return arrayDeviceId(c.sas, c.arrayOid); }},
    {"Tag",                           cim::adap::STRING,  [](const ComponentExtent& c) -> kit::Value { return c.tag; }},
    {"ElementName",                   cim::adap::STRING,  [](const ComponentExtent& c) -> kit::Value { return "ComponentExtent_" + c.device; }},
    {"Name",                          cim::adap::STRING,  [](const ComponentExtent& c) -> kit::Value { return "ComponentExtent_" + c.sas; }},
    {"IsBasedOnUnderlyingRedundancy", cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_FALSE)},
    {"NameFormat",                    cim::adap::UINT16,  kit::constant("0")},
    {"NameNamespace",                 cim::adap::UINT16,  kit::constant("0")},
    {"OtherNameFormat",               cim::adap::STRING,  kit::constant("NONE")},
    {"OtherNameNamespace",            cim::adap::STRING,  kit::constant("NONE")},
    {"NoSinglePointOfFailure",        cim::adap::BOOLEAN, kit::constant(cim::adap::BOOLEAN_FALSE)},
    {"DataRedundancy",                cim::adap::UINT16,  kit::textOf(&ComponentExtent::dataRedundancy)},
    {"DeltaReservation",              cim::adap::UINT8,   kit::constant("100")},
    {"PackageRedundancy",             cim::adap::UINT16,  kit::textOf(&ComponentExtent::packageRedundancy)},
};
// clang-format on

const kit::ClassRows<ComponentExtent> COMPONENT_ROWS{COMPONENT_PROVIDER, "ComponentExtent", COMPONENT_KEY,
                                                     kit::rows(COMPONENT_KEYS), kit::rows(COMPONENT_PROPERTIES)};

// What one object list needs to know of the pools and arrays, read under its hold: per
// controller and drive descriptor the first pool (in the repository's order) that lists the drive,
// by its OID, and per controller and drive device id the last array (in the repository's order)
// that holds the drive. A drive is placed among its own controller's pools and arrays only.
// Controllers are named by their OIDs: the placement of one controller is kept between requests
// until a commit (kit::KeptValues), as it walks every pool and array of the controller.
using ComponentPlacementKey = std::pair<fwk::dtype::OID, std::string>;
// The two maps hold different kinds of identifier. A pool is kept by its repository OID, with
// which placedPool fetches the object again; an array is kept by the text of its KEY_ARRAY_OID
// attribute, which goes into ExtendedDeviceID without another lookup.
struct Placement {
    std::map<ComponentPlacementKey, fwk::dtype::OID> poolOfDescriptor;
    std::map<ComponentPlacementKey, std::string> arrayOfDevice;
};

// An object without a system gets a default OID rather than a failure. readPlacement and pooled
// both build their keys through this function, so they agree; describe looks up with its
// controller's OID, which must equal the one given here for the drive to be found.
fwk::dtype::OID systemOidOf(fwk::dtype::RepositoryObject& object) {
    fwk::dtype::TopLevelSystem* system = object.getTopLevelSystem();
    return system != nullptr ? system->getOID() : fwk::dtype::OID();
}

// The pools and arrays of `system`, of every system when it is null.
Placement readPlacement(fwk::dtype::TopLevelSystem* system, const char* context) {
    Placement placement;
    dl::ObjectList pools = dl::ownedList(system != nullptr
                                             ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Pool))
                                             : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<Pool*>(object);
        // A pool of the wrong type or without its drive collection fails the whole read. A
        // placement that silently lacked a pool would make its drives look unpooled and drop their
        // extents.
        QVK_VERIFY(pool != nullptr, context, "Pool Object is NULL");
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(Pool::KEY_DRIVES);
        QVK_VERIFY(drives != nullptr, context, "allPD CollectionAttribute is NULL");
        fwk::dtype::CollectionIterator it(*drives);
        while (it.hasNext()) {
            fwk::dtype::ValueAttribute* descriptor = it.nextValue();
            // emplace leaves an entry that is already there, so the first pool wins: a drive
            // listed by pool A and then by pool B stays with A. The array loop below assigns
            // instead, so there the last one wins.
            if (descriptor != nullptr)
                placement.poolOfDescriptor.emplace(ComponentPlacementKey{systemOidOf(*pool), descriptor->getStrValue(false)},
                                                   pool->getOID());
        }
    }
    dl::ObjectList arrays =
        dl::ownedList(system != nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Array))
                                        : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Array)));
    for (fwk::dtype::RepositoryObject* object : *arrays) {
        auto* array = dynamic_cast<Array*>(object);
        QVK_VERIFY(array != nullptr, "populateArrayAttachedtoPool", "Array Object is NULL");
        fwk::dtype::CollectionAttribute* members = array->getCollectionAttribute(Array::KEY_PD);
        QVK_VERIFY(members != nullptr, context, "arrayDriveIDColl failed");
        std::string const arrayOid = array->getValueAttributeStr(Array::KEY_ARRAY_OID);
        fwk::dtype::CollectionIterator it(*members);
        while (it.hasNext()) {
            auto* member = dynamic_cast<fwk::dtype::TupleAttribute*>(it.next());
            // A member that isn't a tuple fails the read, while a tuple without a device id is
            // merely passed over.
            QVK_VERIFY(member != nullptr, context, "driveTuple failed");
            // A member without its device id names no drive.
            auto* device = dynamic_cast<fwk::dtype::ValueAttribute*>(member->getAttributeMap()[Array::KEY_PD_DEVICE_ID]);
            // The key holds the device id without the enclosure, in the text form that describe
            // reads from the drive's REF_DEVICE_ID. If arrays 0 and 1 of one controller both list
            // device "8", the entry ends up naming array 1.
            if (device != nullptr)
                placement.arrayOfDevice[{systemOidOf(*array), device->getStrValue(false)}] = arrayOid;
        }
    }
    return placement;
}

// The placement of `system`'s drives, kept until a commit; of every system's, read anew, when it
// is null.
std::shared_ptr<const Placement> placementOf(fwk::dtype::TopLevelSystem* system, const char* context) {
    // One store serves all requests. As a function-local static it is set up on the first call,
    // once, even when several threads arrive together.
    static auto& kept = env::lastingObject<kit::KeptValues<fwk::dtype::OID, Placement>>();
    if (system == nullptr)
        return std::make_shared<const Placement>(readPlacement(nullptr, context));
    // Callers hold the placement through a shared pointer, so one already handed out stays valid
    // for its request even if the store lets go of it in the meantime.
    return kept.get(system->getOID(), [&]() { return readPlacement(system, context); });
}

// The pool a placement names: the stored object of its OID, as the listing the placement was
// read from gave it.
Pool* placedPool(const fwk::dtype::OID& oid) {
    // A placement can outlive the request that read it, so it stores OIDs and the object is looked
    // up anew each time. The result is null when the OID no longer leads to a Pool; describe
    // checks for that.
    return dynamic_cast<Pool*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
}

// Extent status and operational status by firmware drive state.
std::string extentStatusOf(long long fwState) {
    // Judged apart from the operational status, and the two rarely speak together: state 20 gives
    // REBUILD here and PDSTATE_OK below, while state 16 gives NOT_APPLICABLE here and
    // PDSTATE_STOPPED below.
    switch (fwState) {
    case 2:
        return SPARE_IN_USE;
    case 20:
        return REBUILD;
    case 6:
        return EXTENT_EXPOSED;
    default:
        return NOT_APPLICABLE;
    }
}
std::string operationalStatusOf(long long fwState) {
    // States without a case of their own count as PDSTATE_OK. That includes 2, 6 and 20, which
    // show up in the extent status alone.
    if (fwState == 16)
        return PDSTATE_STOPPED;
    return fwState == 17 || fwState == 1 ? PDSTATE_DEGRADED : PDSTATE_OK;
}

// The component extent of a pooled drive; nothing when no Controller object has its controller's
// SAS address (under the read hold).
std::optional<ComponentExtent> describe(PhysicalDrive& drive, const Placement& placement, kit::Request& request) {
    env::FunctionLogger fl(kit::stepName(COMPONENT_PROVIDER, "populateAllocatedExtentDetails"));
    vxk::dtype::InternalController* controller = controllerOf(&drive, fl.name(), "QuorvanHBA Object is NULL");
    std::string const& sas = dl::sasAddressOf(controller, request);
    // The text is filed under the controller's OID, as it is the same for all its drives. An empty
    // text stands for "no Controller object has this address", so an attribute that is itself
    // empty is treated the same way.
    std::string const& support = request.text(controller->getOID(), SLOT_EMULATED_SUPPORT, [&]() {
        vxk::dtype::Controller* inventory = dl::inventoryBySas(sas, fl.name());
        return inventory != nullptr ? inventory->getValueAttributeIntStr(vxk::dtype::ctrlattr::SUPPORT_EMULATED_DRIVES)
                                    : std::string();
    });
    // This ends in "no extent" rather than in a failed check, so the callers leave the drive out
    // and carry on with the next.
    if (support.empty()) {
        env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
        return std::nullopt;
    }
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives:%s", fl.name(), support.c_str());
    ComponentExtent c;
    c.systemClassWord = controller->isQVController() ? QUORVANHBA : INTEGRATED_RAID;
    c.sas = sas;
    // The bare device number, without enclosure. It makes up the ElementName and is the key for
    // the array lookup further down, whereas the DeviceID key comes from shortDriveId.
    c.device = drive.getValueAttributeStr(dl::pdattr::REF_DEVICE_ID);
    c.deviceId = dl::shortDriveId(&drive);
    c.tag = dl::longDriveId(sas, &drive);
    c.numberOfBlocks = drive.getValueAttributeStr(dl::pdattr::RAW_SIZE);
    c.consumableBlocks = drive.getValueAttributeStr(dl::pdattr::COERCED_SIZE);
    // Going through std::to_string guarantees decimal text, which snapshot depends on when it
    // parses the value with std::stoul.
    c.blockSize = std::to_string(dl::blockSizeOf(drive.getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE)));
    // The narrowing to 32 signed bits decides the sign: 4294967295 becomes -1 and counts as not
    // emulated, where the wider number would pass the test for being above zero.
    long long const emulated = static_cast<std::int32_t>(drive.getValueAttributeInt(dl::pdattr::EMULATED_BLOCK_SIZE));
    // For a support text other than "1" the block size isn't consulted and isEmulated keeps its
    // initial value.
    if (support == "1")
        c.isEmulated = emulated > 0 ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE;
    long long const fwState = drive.getValueAttributeInt(dl::pdattr::FW_STATE);
    c.extentStatus = extentStatusOf(fwState);
    c.operationalStatus = operationalStatusOf(fwState);
    c.healthState = dl::healthStateOf(fwState);
    fwk::dtype::OID const system = controller->getOID();
    // Looked up by controller and descriptor together, so a pool of another controller that lists
    // the same descriptor is not picked up.
    auto const placed =
        placement.poolOfDescriptor.find({system, drive.getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)});
    Pool* pool = placed == placement.poolOfDescriptor.end() ? nullptr : placedPool(placed->second);
    // Callers pass drives that the placement lists, so this fails when the placement has an entry
    // but its pool can't be fetched, or when the controller's OID differs from the one the entry
    // was filed under.
    QVK_VERIFY(pool != nullptr, fl.name(), "Pool Object is NULL");
    // Both redundancy values follow from the pool's RAID level, not from anything stored on the
    // drive, so they are the same for all drives placed in that pool.
    long long const raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
    c.poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    c.dataRedundancy = dataRedundancyOf(raidLevel);
    c.packageRedundancy = packageRedundancyOf(raidLevel);
    // Unlike the pool, a missing array is no failure; arrayOid is then left unset.
    auto const array = placement.arrayOfDevice.find({system, c.device});
    if (array != placement.arrayOfDevice.end())
        c.arrayOid = array->second;
    return c;
}

// The gate that allOf and byKey apply before describe. Without it an unpooled drive would run into
// describe's pool check instead of being left out.
bool pooled(PhysicalDrive& drive, const Placement& placement) {
    return placement.poolOfDescriptor.count({systemOidOf(drive), drive.getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)}) != 0;
}

} // namespace

ComponentExtentProvider::ComponentExtentProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, COMPONENT_ROWS) {}

ComponentExtentProvider::~ComponentExtentProvider() = default;

kit::ObjectList ComponentExtentProvider::all() { return allOf(nullptr); }

// The extents of the drives of `system`, of every system's when it is null.
kit::ObjectList ComponentExtentProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    env::FunctionLogger fl(kit::stepName(COMPONENT_PROVIDER, "getMappedObjectList"));
    kit::Request& request = kit::Request::current();
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    // The shared pointer has to stay in scope for the whole loop, because the reference taken from
    // it on the next line doesn't keep the placement alive.
    std::shared_ptr<const Placement> const placed = placementOf(system, fl.name());
    Placement const& placement = *placed;
    dl::ObjectList drives = dl::ownedList(system != nullptr
                                              ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(PhysicalDrive))
                                              : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(PhysicalDrive)));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        addMade(*list, request, [&]() {
            PhysicalDrive* drive = dl::asDrive(object, "ComponentExtentProvider::getMappedObjectList()",
                                               "PhysicalDrive Object is NULL");
            // Holds one extent or none. It stays empty for an unpooled drive and for one whose
            // controller has no Controller object, and the drive then adds nothing to the list.
            std::vector<ComponentExtent> extents;
            if (pooled(*drive, placement))
                if (std::optional<ComponentExtent> extent = describe(*drive, placement, request))
                    extents.push_back(std::move(*extent));
            return extents;
        });
    }
    return list;
}

kit::ObjectList ComponentExtentProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                                  const fwk::dtype::OID& system) {
    fwk::dtype::TopLevelSystem* owner = nullptr;
    std::set<std::string> pools;
    // Works out the system and the pool names from the values; a false result means the question
    // isn't one for this class, and null goes back. The code below dereferences owner without a
    // further test, so it counts on a true result having set it.
    if (!dl::poolsNamedWithin(property, "instanceid", values, system, true, owner, pools))
        return nullptr;
    env::FunctionLogger fl(kit::stepName(COMPONENT_PROVIDER, "getMappedObjectList"));
    kit::Request& request = kit::Request::current();
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::shared_ptr<const Placement> const placed = placementOf(owner, fl.name());
    Placement const& placement = *placed;
    // Remembers the drives already handled, so an object that several lookups return still gives
    // one extent.
    std::set<fwk::dtype::RepositoryObject*> seen;
    auto const add = [&](const std::string& descriptor) {
        dl::ObjectList const drives = dl::objectsWithText(owner, descriptor, dl::pdattr::DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
        for (fwk::dtype::RepositoryObject* object : *drives) {
            // The order matters a little: a deleted object is dropped before it is entered in the
            // set.
            if (object->isDeleted() || !seen.insert(object).second)
                continue;
            addMade(*list, request, [&]() {
                PhysicalDrive* drive = dl::asDrive(object, "ComponentExtentProvider::getMappedObjectList()",
                                                   "PhysicalDrive Object is NULL");
                std::vector<ComponentExtent> extents;
                // No call of pooled is needed here, since the loop at the end passes on just those
                // descriptors it has found in this same placement.
                if (std::optional<ComponentExtent> extent = describe(*drive, placement, request))
                    extents.push_back(std::move(*extent));
                return extents;
            });
        }
    };
    // The drives whose first pool is a named one, in the order of their descriptors: a drive's first
    // pool lists it, so the drive lists of the named pools, found through the system's pools by pool
    // OID, hold every such descriptor.
    dl::ObjectList const namedPools = dl::poolsOrArraysNamed(owner, pools, false);
    // The descriptors go into a sorted set, which gives the order of the result and merges a drive
    // listed by two named pools into one entry.
    std::set<fwk::dtype::OID> namedOids;
    std::set<std::string> descriptors;
    for (fwk::dtype::RepositoryObject* pool : *namedPools) {
        namedOids.insert(pool->getOID());
        // A pool without its drive collection adds no descriptors here; readPlacement is where
        // such a pool fails.
        if (fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(Pool::KEY_DRIVES))
            for (std::string& descriptor : textsOf(drives))
                descriptors.insert(std::move(descriptor));
    }
    for (std::string const& descriptor : descriptors) {
        // Being listed by a named pool isn't enough. If pools A and B both list a drive and just B
        // is named, the placement says A, which is not in namedOids, and the drive is left out, as
        // its InstanceID names A. The iterator hides the shared pointer of the same name, which
        // still owns the map.
        auto const placed = placement.poolOfDescriptor.find({owner->getOID(), descriptor});
        if (placed != placement.poolOfDescriptor.end() && namedOids.count(placed->second) != 0)
            add(descriptor);
    }
    return list;
}

kit::ObjectList ComponentExtentProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(COMPONENT_PROVIDER, "getMappedObjectList"));
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Taken from the request's path, because key.head holds the DeviceID alone. It is compared
    // below letter for letter with the controller's address.
    std::string const systemName = base::keyText(*key.path, "SystemName");
    long long enclosure = 0;
    long long device = 0;
    if (!dl::parseDeviceIdKey(key.head, enclosure, device))
        return list;
    kit::Request& request = kit::Request::current();
    // The search covers every system, as the same device number can occur in several enclosures
    // and under several controllers. The tests in the loop narrow the hits down, starting with the
    // enclosure, which is read from the drive itself.
    dl::ObjectList drives = dl::objectsWithInt(nullptr, device, dl::pdattr::REF_DEVICE_ID, typeid(PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        PhysicalDrive* drive = dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(dl::pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL");
        if (dl::sasAddressOf(controller, request) != systemName)
            continue;
        // Fetched after the enclosure and address tests, so the pools and arrays of controllers
        // that can't match aren't read for this key.
        std::shared_ptr<const Placement> const placement = placementOf(controller, fl.name());
        if (!pooled(*drive, *placement))
            continue;
        // The first drive that can be described ends the search. One that can't, for want of a
        // Controller object, lets the loop go on to the next candidate.
        if (std::optional<ComponentExtent> extent = describe(*drive, *placement, request)) {
            list->push_back(made(std::move(*extent), request));
            break;
        }
    }
    return list;
}

// describe filled in the whole extent before the object was made, so both snapshots take the
// values from the object and leave the request unused.
ComponentExtent ComponentExtentProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return madeValues(object, kit::stepName(COMPONENT_PROVIDER, "populateKeyAttributes").c_str(),
                      "alloc_ExtentDetails Object is NULL");
}

// Besides returning the values it sets BLOCK_SIZE, a side effect keySnapshot doesn't have, so a
// calculation that uses it depends on this method having run for the drive in question. A
// blockSize of "4096" is stored as the number 4096.
ComponentExtent ComponentExtentProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    ComponentExtent const extent = madeValues(object, kit::stepName(COMPONENT_PROVIDER, "populateNonKeyAttributes").c_str(),
                                              "allocExtDetails Object is NULL");
    // The block size of the drive at hand, for the size calculations later in this request.
    BLOCK_SIZE = static_cast<std::uint32_t>(std::stoul(extent.blockSize));
    return extent;
}

} // namespace cim::prov::smi13::dod::extentcomposition
