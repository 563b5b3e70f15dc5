/*
 * Presents a controller's unassigned drives as primordial storage pools and answers which volume
 * sizes and extents such a pool can offer. Listing, key lookup and relation lookup each find
 * controllers and meet in poolsOf, which has populatePoolDetails filter the drives and total their
 * sizes per pool kind. The results are kept process-wide by controller and kind. executeMethod
 * maps a path back to such a pool, copies its address and free drives under a read lock, settles a
 * RAID level, and then asks the disk extent provider with no lock held. Its failures come back as
 * return codes instead of exceptions.
 */
#include "cim/prov/smi13/dod/blockservices/ParentStoragePoolProvider.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "env/Lasting.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/GeneratedStorageSettingAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <algorithm>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimValue;

namespace {

// The ten primordial pool kinds with their display names and the drives each selects.
struct PoolKind {
    // Serves as the PoolID and as the part of the InstanceID after the underscore. It is compared
    // exactly, case included, with the names kindsByMixing returns and with the kind a caller's
    // key asks for.
    const char* kind;
    const char* elementName;
    // The first two flags choose interfaces and the next two choose media; a drive must pass one
    // of each. media2 stands apart and looks at no interface, which is why the DFF row can leave
    // the other four false.
    bool sas, sata, ssd, rotational, media2;
};
// Pools are produced in the order of these rows, whatever order the selected kinds are in.
constexpr PoolKind POOL_KINDS[] = {
    {"Global", "Unassigned Storage Pool", true, true, true, true, false},
    {"HDD", "Unassigned Rotational Pool", true, true, false, true, false},
    {"SSD", "Unassigned SSD Pool", true, true, true, false, false},
    {"SAS", "Unassigned SAS Pool", true, false, true, true, false},
    {"SATA", "Unassigned SATA Pool", false, true, true, true, false},
    {"SASHDD", "Unassigned SAS Rotational Pool", true, false, false, true, false},
    {"SATAHDD", "Unassigned SATA Rotational Pool", false, true, false, true, false},
    {"SASSSD", "Unassigned SAS SSD Pool", true, false, true, false, false},
    {"SATASSD", "Unassigned SATA SSD Pool", false, true, true, false, false},
    {"DFF", "Unassigned DFF Pool", false, false, false, false, true},
};
constexpr std::size_t KIND_COUNT = sizeof(POOL_KINDS) / sizeof(POOL_KINDS[0]);

// Kinds selected besides "DFF" by the mixing flags A (116), B (115), C (113).
std::vector<std::string> kindsByMixing(bool a, bool b, bool c) {
    // The first two tests ignore a; the later ones need it only when b and c agree. Each answer
    // covers every pairing of SAS or SATA with rotational or SSD exactly once, so a drive is not
    // counted in two pools of one listing. For example, HDD takes both rotational pairings, and
    // SASSSD and SATASSD take one SSD pairing each.
    if (!b && c)
        return {"HDD", "SASSSD", "SATASSD"};
    if (b && !c)
        return {"SASHDD", "SATAHDD", "SSD"};
    if (!a && b && c)
        return {"HDD", "SSD"};
    if (a && !b && !c)
        return {"SAS", "SATA"};
    if (a && b && c)
        return {"Global"};
    // Reached only when all three flags are off: nothing may be mixed, so each interface and media
    // pairing gets a pool of its own.
    return {"SASHDD", "SATAHDD", "SASSSD", "SATASSD"};
}

// Drive step per RAID level: how many drives a larger size adds.
long long driveStep(int raidLevel) {
    // Used both to grow a size in calculatePossibleSizes and to derive VolumeSizeDivisor in
    // executeMethod, so the two stay consistent as long as both read the step from here.
    switch (raidLevel) {
    case 1:
    case 50:
    case 60: return 2;
    case 10: return 4;
    default: return 1;
    }
}

// Controller flag of a RAID level's support; -1 for a level without one. The spanned levels read
// their own flags rather than RAID 0's.
int supportFlag(int raidLevel) {
    // The results are attribute ids that getRaidLevelForGoal reads from the controller. The -1 for
    // other levels also catches the "no level found" value, which is itself -1.
    switch (raidLevel) {
    case 0: return 60;
    case 1: return 61;
    case 5: return 62;
    case 6: return 64;
    case 10: return 65;
    case 50: return 66;
    case 60: return 67;
    default: return -1;
    }
}

// Goal rules of a predefined setting: stripe length, its minimum and maximum, package redundancy
// ("" = any) and the level.
struct GoalRule {
    // The fields are text because they are compared with CIM property text without conversion.
    const char* length;
    const char* min;
    const char* max;
    const char* package;
    int level;
};
// Length alone separates most levels; the package goal decides between 5 and 6 and between 50 and
// 60. A setting of 6, 6, 32 with package "2" gives level 60. No two rows can match the same
// setting, so their order does not matter.
constexpr GoalRule GOAL_RULES[] = {
    {"1", "1", "32", "", 0},  {"2", "2", "2", "", 1},    {"3", "3", "32", "1", 5},  {"3", "3", "32", "2", 6},
    {"4", "4", "32", "", 10}, {"6", "6", "32", "1", 50}, {"6", "6", "32", "2", 60},
};

// Goes from the controller's inventory object to the system object that answers drive-count
// questions. An unknown address gives nullptr, which callers must test; a controller whose system
// is of another type is a failure.
vxk::dtype::InternalController* internalOf(const std::string& sas, const char* context) {
    vxk::dtype::Controller* inventory = dl::inventoryBySas(sas, context);
    if (inventory == nullptr)
        return nullptr;
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(inventory->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, "internalController object is NULL");
    return controller;
}

// The primordial pools worked out from a controller's stored drives and pools, kept between
// requests: each walks every drive of its controller, and every request about a concrete pool
// asks for the pool it was allocated from.
using KeptPools = cim::prov::kit::KeptValues<std::pair<fwk::dtype::OID, std::string>, ParentPoolValues>;
KeptPools& keptPools() {
    // One cache serves every provider object in the process. The static is initialised once even
    // when first calls run at the same time. Its key pairs the controller's OID with the kind, so
    // equal kinds of two controllers stay apart.
    static auto& kept = env::lastingObject<KeptPools>();
    return kept;
}

CimValue answer(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

// ---- rows ----

namespace kit = cim::prov::kit;
using ParentPool = ParentPoolValues;

constexpr char PARENT_LIST_CONTEXT[] = "ParentStoragePoolProvider::getMappedObjectList";

// An InstanceID "<SAS>_<kind>": split at its first "_" (an empty kind asks for every kind the
// controller's rules select); one without "_" names nothing, an absent one fails as an unchecked
// read does.
const kit::KeyCodec PARENT_KEY{"InstanceID", kit::KeyForm::FIRST_UNDERSCORE, "", kit::SILENT_REFUSAL};


// clang-format off
const kit::PropertyRow<ParentPool> PARENT_KEYS[] = {
    {"InstanceID", cim::adap::STRING, kit::text(&ParentPool::instanceId)},
};
const kit::PropertyRow<ParentPool> PARENT_PROPERTIES[] = {
    {"ElementName",           cim::adap::STRING,  kit::text(&ParentPool::elementName)},
    {"ComputerSystem_Name",   cim::adap::STRING,  kit::text(&ParentPool::computerSystemName)},
    {"PoolID",                cim::adap::STRING,  kit::text(&ParentPool::poolId)},
    {"Primordial",            cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"TotalManagedSpace",     cim::adap::UINT64,  kit::text(&ParentPool::totalManagedSpace)},
    {"RemainingManagedSpace", cim::adap::UINT64,  kit::text(&ParentPool::remainingManagedSpace)},
    {"OperationalStatus",     cim::adap::UINT16,  kit::constantList({"2"})},
    {"Usage",                 cim::adap::UINT16,  kit::constant("2")},
};
// clang-format on

const kit::ClassRows<ParentPool> PARENT_ROWS{"ParentStoragePoolProvider", "ParentStoragePool", PARENT_KEY,
                                             kit::rows(PARENT_KEYS), kit::rows(PARENT_PROPERTIES)};

} // namespace

ParentStoragePoolProvider::ParentStoragePoolProvider(cim::prov::ProviderFacade* facade)
    : DetailProvider(facade, PARENT_ROWS, "ParentStoragePoolDetails Object is NULL") {}

ParentStoragePoolProvider::~ParentStoragePoolProvider() = default;

// The null system leaves the search unbound, where allOf limits the same search to one system. The
// empty kind lets each controller's mixing flags choose its pools.
kit::ObjectList ParentStoragePoolProvider::all() {
    dl::ObjectList const controllers =
        dl::objectsWithInt(nullptr, 0, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller));
    return poolsOf(*controllers, std::string(), PARENT_LIST_CONTEXT);
}

kit::ObjectList ParentStoragePoolProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    env::FunctionLogger fl(PARENT_LIST_CONTEXT);
    dl::ObjectList const controllers =
        dl::objectsWithInt(system, 0, vxk::dtype::Controller::KEY_LIBTYPE, typeid(vxk::dtype::Controller));
    return poolsOf(*controllers, std::string(), fl.name());
}

// The part before the underscore finds the controllers and the rest is the kind. A named kind is
// built even if the mixing flags would not list it, and a kind that is not in the table gives an
// empty list.
kit::ObjectList ParentStoragePoolProvider::byKey(const kit::ParsedKey& key) {
    dl::ObjectList const controllers =
        base::controllersBySasAddress(key.head);
    return poolsOf(*controllers, key.tail, PARENT_LIST_CONTEXT);
}

// Returns nullptr when the property is not InstanceID or the system cannot be resolved, but an
// empty list when the question fits and no value names a pool.
kit::ObjectList ParentStoragePoolProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                                    const fwk::dtype::OID& system) {
    if (cim::adap::toLowerAscii(property) != "instanceid")
        return nullptr;
    // The cast of a null lookup result is null as well, so the one test below covers both a
    // missing object and one that is not a system.
    auto* owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
    if (owner == nullptr)
        return nullptr;
    // "<SAS>_<kind>": the pool of that kind of the system's controller-line controller of that
    // address, made alone.
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (std::string const& value : values) {
        std::optional<kit::ParsedKey> const key = classRows().key.split(value);
        // An empty kind must be dropped here: passed on to poolsOf it would mean every kind the
        // controller's rules select, not one named pool.
        if (!key || key->tail.empty())
            continue;
        dl::ObjectList controllers =
            dl::objectsWithText(owner, key->head, vxk::dtype::Controller::KEY_SAS_ADDRESS, typeid(vxk::dtype::Controller));
        // The search went by address alone, so this applies the library type condition that all
        // and allOf build into their query.
        controllers->remove_if([](fwk::dtype::RepositoryObject* controller) {
            return controller->getValueAttributeInt(vxk::dtype::Controller::KEY_LIBTYPE) != 0;
        });
        // The entries move out of the temporary list that poolsOf returned, which lives until the
        // end of this statement.
        result->splice(result->end(), *poolsOf(*controllers, key->tail, PARENT_LIST_CONTEXT));
    }
    return result;
}

// Gathers plain values for all controllers first and wraps them as repository objects at the end.
// If one controller fails, the whole listing fails and no partial list is returned.
kit::ObjectList ParentStoragePoolProvider::poolsOf(const fwk::rep::RepositoryObjectList& controllers,
                                                   const std::string& kind, const char* context) {
    std::vector<ParentPoolValues> pools;
    for (fwk::dtype::RepositoryObject* controller : controllers) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, context,
                   "dynamic_cast on Controller failed");
        populatePoolDetails(controller, pools, kind);
    }
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*result, std::move(pools));
    return result;
}

// The drives and pools of one controller's system, listed at the first kind that needs them, and
// the descriptors of the drives its pools hold, read at the first drive that asks: each kind used
// to list them anew and walk every pool's drives for each of its drives.
struct ParentStoragePoolProvider::ControllerScan {
    // Both lists stay null until populatePoolDetails fills them, and null is its sign that they
    // have not been listed. One scan must serve one controller only, because nothing here records
    // whose drives it holds.
    dl::ObjectList drives;
    dl::ObjectList pools;
    // A flag of its own is needed because an empty set is a valid result when the pools hold no
    // drives.
    bool heldRead = false;
    std::unordered_set<std::string> held;

    // The drive descriptors the system's pools hold, read once; fails as the walk of every pool
    // for a drive did (context: the caller's function name).
    const std::unordered_set<std::string>& heldDescriptors(const char* context) {
        // The pools list must be filled before the first call, since the walk below dereferences
        // it. populatePoolDetails does that ahead of its size loop.
        if (heldRead)
            return held;
        for (fwk::dtype::RepositoryObject* pool : *pools) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Pool*>(pool) != nullptr, context, "Pool Object is NULL");
            fwk::dtype::CollectionAttribute* members = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
            QVK_VERIFY(members != nullptr, context, "allPD Object is NULL");
            fwk::dtype::CollectionIterator it = members->iterator();
            while (it.hasNext()) {
                fwk::dtype::ValueAttribute* value = it.nextValue();
                if (value != nullptr)
                    held.insert(value->getStrValue(false));
            }
        }
        // Set only after the full walk. If a check fails midway the flag stays false and the next
        // call walks again; the descriptors already inserted do no harm in a set.
        heldRead = true;
        return held;
    }
};

// Chooses which kinds to build for one controller and appends them to the list, leaving the work
// per kind to the overload below.
void ParentStoragePoolProvider::populatePoolDetails(fwk::dtype::RepositoryObject* controller,
                                                    std::vector<ParentPoolValues>& list, const std::string& kind) {
    env::FunctionLogger fl("ParentStoragePoolProvider::populatePoolDetails");
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, fl.name(),
               "dynamic cast on controller object is failed");
    bool const a = controller->getValueAttributeInt(dl::ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0;
    bool const b = controller->getValueAttributeInt(dl::ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0;
    bool const c = controller->getValueAttributeInt(dl::ctrlattr::ALLOW_MIX_IN_LD) != 0;
    std::vector<std::string> selected;
    // The mixing flags matter only when no kind is named. DFF is added by hand because
    // kindsByMixing covers just the SAS and SATA pairings.
    if (kind.empty()) {
        selected = kindsByMixing(a, b, c);
        selected.push_back("DFF");
    } else {
        selected.push_back(kind);
    }
    // Shared by all kinds of this call, so the drives are listed at most once however many pools
    // have to be worked out.
    ControllerScan scan;
    for (PoolKind const& row : POOL_KINDS) {
        if (std::find(selected.begin(), selected.end(), row.kind) == selected.end())
            continue;
        // The building goes in as a callable that captures the scan by reference, so the
        // repository lists are read only if it runs. The returned value is copied into the list,
        // leaving the kept one untouched.
        list.push_back(*keptPools().get(std::make_pair(controller->getOID(), std::string(row.kind)), [&]() {
            return populatePoolDetails(controller, scan, row.elementName, row.kind, row.sas, row.sata, row.ssd,
                                       row.rotational, row.media2);
        }));
    }
}

// Works out one pool in two passes: the first picks the drives that fit the kind's flags, the
// second adds up their sizes and notes which are free. Any drive or pool of an unexpected type
// fails the whole pool.
ParentPoolValues ParentStoragePoolProvider::populatePoolDetails(fwk::dtype::RepositoryObject* controller,
                                                                ControllerScan& scan, const std::string& elementName,
                                                                const std::string& kind, bool sas, bool sata, bool ssd,
                                                                bool rotational, bool media2) {
    env::FunctionLogger fl("ParentStoragePoolProvider::populatePoolDetails");
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(controller) != nullptr, fl.name(),
               "dynamic cast on controller object is failed");
    ParentPoolValues record;
    record.elementName = elementName;
    record.poolId = kind;
    record.computerSystemName = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
    // Must keep the form PARENT_KEY splits. The split is at the first underscore, so it relies on
    // the SAS address holding none.
    record.instanceId = record.computerSystemName + UNDERSCORE + kind;

    fwk::dtype::TopLevelSystem* system = controller->getTopLevelSystem();
    if (scan.drives == nullptr)
        scan.drives = dl::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::PhysicalDrive)));
    std::vector<fwk::dtype::RepositoryObject*> candidates;
    for (fwk::dtype::RepositoryObject* drive : *scan.drives) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(drive) != nullptr, fl.name(),
                   "dynamic_cast PhysicalDrive failed");
        long long const media = drive->getValueAttributeInt(dl::pdattr::MEDIA_TYPE);
        long long const intf = drive->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF);
        bool const interfaceFits = (sas && intf == 2) || (sata && intf == 3);
        // A drive with media 1 and interface 3 fits the SATASSD, SSD, SATA and Global rows but not
        // HDD. Media 0 or 1 with an interface other than 2 or 3 fits no row, while media 2 is
        // taken without regard to interface.
        if ((media == 0 && rotational && interfaceFits) || (media == 1 && ssd && interfaceFits) ||
            (media == 2 && media2))
            candidates.push_back(drive);
    }
    if (scan.pools == nullptr)
        scan.pools =
            dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Pool)));
    long long total = 0;
    long long remaining = 0;
    for (fwk::dtype::RepositoryObject* drive : candidates) {
        long long const state = drive->getValueAttributeInt(dl::pdattr::FW_STATE);
        long long const blockSize = dl::blockSizeOf(drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
        // Drives in other states count towards neither total, even if a pool holds them.
        if (state != 0 && state != 20 && state != 24)
            continue;
        // The size in blocks times the block size gives bytes: 1000 blocks of 512 add 512000.
        long long const size = drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE) * blockSize;
        total += size;
        std::string const descriptor = drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR);
        // Both totals come from the same drives, so remaining never exceeds total by choice of
        // drive: with two drives of 512000 bytes and one held by a pool, total is 1024000 and
        // remaining 512000. The pools are walked only once some drive gets this far.
        if (scan.heldDescriptors(fl.name()).count(descriptor) == 0) {
            // These descriptors are what executeMethod later hands to getAvailableExtents to
            // decide which extents belong to this pool.
            record.unassignedDrives.push_back(descriptor);
            remaining += size;
        }
    }
    record.totalManagedSpace = env::System::longLongToString(total);
    record.remainingManagedSpace = env::System::longLongToString(remaining);
    return record;
}

namespace {

// The three methods read an optional goal and element type; they only compute, so their own rules
// answer every argument ("4" for a value that holds no text, "5" for one that names nothing usable).
// clang-format off
const kit::MethodSignature PARENT_POOL_SIGNATURES[] = {
    {"getsupportedsizerange", kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
    {"getsupportedsizes",     kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
    {"getavailableextents",   kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
};
// clang-format on

} // namespace

// Works in a fixed order: pool, controller, Goal, ElementType, then the method name. An unknown
// method with a bad argument therefore answers invalid parameter, not unsupported.
CimValue ParentStoragePoolProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                                  const cim::adap::CimPropertyMap& in, cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("ParentStoragePoolProvider::executeMethod");
    try {
        // Copies that outlive the mapped record, which belongs to the locked block below. The rest
        // of the method must use these and not the record.
        std::string sas;
        std::list<std::string> drives;
        {
            fwk::rep::RepositoryReadLock lock;
            cim::prov::MappedObjects const records = mappedObjectsOf(path);
            auto* record = dynamic_cast<kit::Detail<ParentPoolValues>*>(records.front());
            if (record != nullptr) {
                sas = record->value().computerSystemName;
                drives = record->value().unassignedDrives;
            }
            QVK_VERIFY(!records.empty(), fl.name(), "Mallformed object path ");
            QVK_VERIFY(record != nullptr, fl.name(), "ParentStoragePoolDetails Object is NULL");
        }
        vxk::dtype::InternalController* controller = nullptr;
        {
            // The lock covers the lookup only. It has to be released before the goal and extent
            // steps, because those call code that takes the repository lock itself.
            fwk::rep::RepositoryReadLock lock;
            controller = internalOf(sas, fl.name());
        }
        if (controller == nullptr) {
            env::Trace::traceInfoFormat("%s: Execute Method failed.....Controller not found!", fl.name());
            return answer(RETURN_INVALID_PARAMETER);
        }
        std::string const name = cim::adap::toLowerAscii(methodName);
        // Here -1 means that no goal was given. Each method then applies its own default, 1 for
        // the size methods and 0 for the extents; a goal that yields -1 is refused instead.
        int level = -1;
        auto const goal = in.find("Goal");
        if (goal != in.end() && !goal->second.isNul()) {
            // A goal that is not one text, or a text that is not a path, fails the request ("4").
            level = getRaidLevelForGoal(cim::adap::CimObjectPath(goal->second.getValue()), sas);
            if (level == -1) {
                env::Trace::traceInfoFormat("%s: Execute Method failed.....Invalid Optional Parameter", fl.name());
                return answer(RETURN_INVALID_PARAMETER);
            }
        }
        auto const elementType = in.find("ElementType");
        if (elementType != in.end() && !elementType->second.isNul() && elementType->second.getValue() != TWO) {
            env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid Optional Parameter", fl.name());
            return answer(RETURN_INVALID_PARAMETER);
        }
        bool const range = name == "getsupportedsizerange";
        if (range || name == "getsupportedsizes") {
            if (level == -1)
                level = 1;
            CimValue const extents = getAvailableExtents(sas, drives, level);
            // No usable extents is an answer and not an error: the outputs are still added,
            // without a size, and the call succeeds. It happens when no extent matches the pool's
            // free drives, when the controller's drive-count rule refuses, or when the controller
            // has gone.
            if (extents.isNul()) {
                if (range) {
                    out.emplace("MinimumVolumeSize", CimValue("", cim::adap::UINT64));
                    out.emplace("MaximumVolumeSize", CimValue("", cim::adap::UINT64));
                    out.emplace("VolumeSizeDivisor", CimValue("", cim::adap::UINT64));
                } else {
                    out.emplace("Sizes", CimValue());
                }
                return answer(RETURN_SUCCESS);
            }
            int const minDrives = controller->getMinDrivesForRaidLevel(level);
            // A minimum below one (unknown level, or none recorded) cannot size anything.
            if (minDrives < 1) {
                if (range)
                    env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid RAID Level", fl.name());
                return answer(RETURN_INVALID_PARAMETER);
            }
            CimValue const sizes = calculatePossibleSizes(extents.getValueCollection(), level, minDrives);
            // The two methods part here. With fewer extents than the level's minimum, the list of
            // sizes is null and still a success, while the range has no ends to report and fails
            // below.
            if (!range) {
                out.emplace("Sizes", sizes);
                return answer(RETURN_SUCCESS);
            }
            if (sizes.isNul() || sizes.getValueCollection().empty()) {
                env::Trace::traceErrorFormat("%s: Execute Method failed.....Insufficient Disk Extents", fl.name());
                return answer(RETURN_FAILED);
            }
            std::vector<long long> values;
            for (auto const& text : sizes.getValueCollection())
                values.push_back(env::System::stringToLongLong(text));
            long long const minimum = *std::min_element(values.begin(), values.end());
            long long const maximum = *std::max_element(values.begin(), values.end());
            // The smallest size is the smallest drive times minDrives, so dividing by minDrives
            // gives one drive's share and the step scales it to one growth step. With a minimum of
            // 15360, a step of 1 and 3 drives the divisor is 5120. The minDrives check above rules
            // out a division by zero.
            long long const divisor = minimum * driveStep(level) / minDrives;
            out.emplace("MinimumVolumeSize", CimValue(std::to_string(minimum), cim::adap::UINT64));
            out.emplace("MaximumVolumeSize", CimValue(std::to_string(maximum), cim::adap::UINT64));
            out.emplace("VolumeSizeDivisor", CimValue(std::to_string(divisor), cim::adap::UINT64));
            return answer(RETURN_SUCCESS);
        }
        if (name == "getavailableextents") {
            if (level == -1)
                level = 0;
            out.emplace("AvailableExtents", getAvailableExtents(sas, drives, level));
            return answer(RETURN_SUCCESS);
        }
        env::Trace::traceErrorFormat("%s: No such Method.....", fl.name());
        return answer(RETURN_NOT_SUPPORTED);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: Caught QELA Exception.....", fl.name());
        // Outputs may have been added before the failure; clearing them keeps a failed call from
        // returning half a result.
        out.clear();
        return answer(RETURN_FAILED);
    }
}

kit::Rows<kit::MethodSignature> ParentStoragePoolProvider::methodSignatures() const {
    return kit::rows(PARENT_POOL_SIGNATURES);
}

// Finds the level a setting stands for, then confirms that the controller supports it. It returns
// -1 for an unknown setting, a setting class it does not handle, a controller that is not found or
// an unsupported level. Broken objects raise a failure, which executeMethod turns into "4".
int ParentStoragePoolProvider::getRaidLevelForGoal(const cim::adap::CimObjectPath& goal, const std::string& sas) {
    env::FunctionLogger fl("ParentStoragePoolProvider::getRaidLevelForGoal");
    int level = -1;
    std::string const className = cim::adap::toLowerAscii(goal.getClassName());
    if (className == cim::adap::toLowerAscii(env::VENDOR_STRING + "_GeneratedStorageSetting")) {
        std::string const id = goal.getKey(INSTANCEID).getValue();
        // Held to the end of this branch only, so it is released before the lock for the
        // controller lookup is taken further down.
        fwk::rep::RepositoryReadLock lock;
        dl::ObjectList settings = dl::objectsWithText(nullptr, id, 0, typeid(vxk::dtype::GeneratedStorageSetting));
        if (settings->empty())
            return -1;
        fwk::dtype::RepositoryObject* setting = settings->front();
        QVK_VERIFY(dynamic_cast<vxk::dtype::GeneratedStorageSetting*>(setting) != nullptr, fl.name(),
                   "Dynamic cast of RepositoryObject failed");
        fwk::dtype::ValueAttribute* raid = setting->getValueAttributePermissive(vxk::dtype::gattr::RAID_LEVEL);
        QVK_VERIFY(raid != nullptr, fl.name(), "RAID Level attribute is NULL");
        level = static_cast<int>(raid->getIntValue());
    } else if (className == cim::adap::toLowerAscii(env::VENDOR_STRING + "_PottedStorageSetting")) {
        // The predefined settings are read through their own provider, found by class name, and no
        // repository lock is held during that call.
        auto* provider = dynamic_cast<cim::prov::InstanceProvider*>(
            getDispatcher()->getProvider(cim::adap::CimObjectPath(goal.getClassName())));
        if (provider == nullptr) {
            env::Trace::traceErrorFormat("%s -  Instance Provider is null", fl.name());
            throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "InstanceProvider is null", __LINE__,
                                          __FILE__);
        }
        std::unique_ptr<cim::adap::CimInstance> setting;
        try {
            setting = provider->getInstance(goal);
        } catch (const cim::adap::CimException& e) {
            // A setting that does not exist names no level, like an unknown generated setting.
            if (e.getErrorCode() != cim::adap::CIM_STATUS_NOT_FOUND)
                throw;
            return -1;
        }
        QVK_VERIFY(setting != nullptr, fl.name(), "Setting Instance Not Found");
        std::string const length = setting->getProperty(EXTENTSTRIPELENGTH).getValue();
        std::string const min = setting->getProperty(EXTENTSTRIPELENGTHMIN).getValue();
        std::string const max = setting->getProperty(EXTENTSTRIPELENGTHMAX).getValue();
        std::string const package = setting->getProperty(PACKAGEREDUNDANCYGOAL).getValue();
        // If no rule matches, the level stays -1 and supportFlag rejects it below, the same way as
        // for a goal of any other class.
        for (GoalRule const& rule : GOAL_RULES)
            if (length == rule.length && min == rule.min && max == rule.max &&
                (*rule.package == '\0' || package == rule.package)) {
                level = rule.level;
                break;
            }
    }
    fwk::rep::RepositoryReadLock lock;
    vxk::dtype::Controller* controller = dl::inventoryBySas(sas, fl.name());
    if (controller == nullptr) {
        env::Trace::traceInfoFormat("%s: No matching controller found", fl.name());
        return -1;
    }
    int const flag = supportFlag(level);
    if (flag < 0)
        return -1;
    fwk::dtype::ValueAttribute* supported = controller->getValueAttributePermissive(flag);
    // An absent support attribute counts as unsupported.
    return supported != nullptr && supported->getIntValue() == RAID_SUPPORTED ? level : -1;
}

// Enumerates the extents of all systems, keeps those of this controller, and maps each path back
// to its drive to compare descriptors. The result is an array of extent paths, or null when
// nothing qualifies or the count does not suit the level.
CimValue ParentStoragePoolProvider::getAvailableExtents(const std::string& sas, const std::list<std::string>& drives,
                                                        int raidLevel) {
    env::FunctionLogger fl("ParentStoragePoolProvider::getAvailableExtents");
    cim::adap::CimObjectPath const extentClass(env::VENDOR_STRING + "_DiskExtent");
    Provider* provider = getDispatcher()->getProvider(extentClass);
    if (provider == nullptr) {
        env::Trace::traceInfoFormat("%s: Provider not found", fl.name());
        throw env::QelaException(fl.name(), 4, "Provider not found", __LINE__, __FILE__);
    }
    // The base Provider pointer is enough to enumerate; the cast is needed for
    // getMappedObjectList, which turns an extent path into its drive.
    auto* extentProvider = dynamic_cast<cim::prov::InstanceProvider*>(provider);
    QVK_VERIFY(extentProvider != nullptr, fl.name(), "dynamic cast on PInstProvDiskExtent object is failed");
    std::unique_ptr<cim::adap::CimInstances> extents = provider->enumerateInstances(extentClass);
    if (extents == nullptr) {
        env::Trace::traceInfoFormat("%s: Instances not found", fl.name());
        throw env::QelaException(fl.name(), 4, "Instances not found", __LINE__, __FILE__);
    }
    // Stays null unless a first path is added, and executeMethod relies on that to tell "nothing
    // to offer" from a list.
    CimValue result;
    int count = 0;
    vxk::dtype::InternalController* controller = nullptr;
    {
        // No repository lock here: the extent provider's key helpers take it themselves.
        for (auto const& extent : *extents) {
            CimValue const systemName = extent->getProperty(SYSTEMNAME);
            if (systemName.isNul() || systemName.isCollection() || systemName.getValue() != sas)
                continue;
            cim::adap::CimObjectPath const extentPath = extent->getObjectPath();
            std::unique_ptr<fwk::rep::RepositoryObjectList> found = extentProvider->getMappedObjectList(&extentPath);
            QVK_VERIFY(found != nullptr, fl.name(), "PhysicalDrive List is NULL");
            auto* drive = found->empty() ? nullptr : dynamic_cast<vxk::dtype::PhysicalDrive*>(found->front());
            QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
            std::string const descriptor = drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR);
            // Two conditions must hold: the drive was free when the pool's values were worked out,
            // and the drive itself still reports being available. The first also limits the
            // extents to the pool's kind.
            if (std::find(drives.begin(), drives.end(), descriptor) == drives.end() || !drive->isAvailableForPool(""))
                continue;
            result.addValue(extentPath.toStr(false), cim::adap::REF);
            ++count;
        }
        controller = internalOf(sas, fl.name());
    }
    if (controller == nullptr) {
        // Gone since the method found it: no extent can be offered.
        env::Trace::traceInfoFormat("%s: Execute Method failed.....Controller not found!", fl.name());
        // Null is treated by the size methods like an empty offer, so they still answer success.
        return CimValue();
    }
    // Outside the read lock: the drive-count rule may ask the controller.
    return controller->checkDrives(raidLevel, count) ? result : CimValue();
}

// Lists every distinct volume size the extents allow, in ascending order. The result is null when
// there are fewer extents than the minimum.
CimValue ParentStoragePoolProvider::calculatePossibleSizes(const std::vector<std::string>& extents, int raidLevel,
                                                           int minDrives) {
    env::FunctionLogger fl("ParentStoragePoolProvider::calculatePossibleSizes");
    long long const count = static_cast<long long>(extents.size());
    // Keeps the drive count at one or more, so the index arithmetic below holds for any argument.
    long long const m = minDrives < 1 ? 1 : minDrives;
    if (count < m)
        return CimValue();
    Provider* provider = getDispatcher()->getProvider(cim::adap::CimObjectPath(env::VENDOR_STRING + "_DiskExtent"));
    if (provider == nullptr) {
        env::Trace::traceInfoFormat("%s: Provider not found", fl.name());
        throw env::QelaException(fl.name(), 4, "Provider not found", __LINE__, __FILE__);
    }
    std::vector<long long> blocks;
    std::string blockText;
    for (auto const& text : extents) {
        std::unique_ptr<cim::adap::CimInstance> extent = provider->getInstance(cim::adap::CimObjectPath(text));
        QVK_VERIFY(extent != nullptr, fl.name(), "Instance not found");
        blocks.push_back(env::System::stringToLongLong(extent->getProperty("ConsumableBlocks").getValue()));
        blockText = extent->getProperty("BlockSize").getValue();
    }
    // Any text other than "512" is taken as 4096.
    long long const blockSize = blockText == "512" ? 512 : 4096;
    // Ascending order is what lets the loop treat entry i as the smallest drive of the group that
    // starts there.
    std::sort(blocks.begin(), blocks.end());
    long long const step = driveStep(raidLevel);
    std::vector<long long> sizes;
    // Each round leaves out the i smallest drives, and every member then contributes as much as
    // the smallest one left. Level 5 with 3 drives minimum, blocks 10, 20, 30, 40 and block size
    // 512: round 0 gives 10 * 3 * 512 = 15360, then 20480 with a fourth drive; round 1 gives 20 *
    // 3 * 512 = 30720. The bound stops when fewer than m drives remain.
    for (long long i = 0; i <= count - m; ++i) {
        long long const b = blocks[static_cast<std::size_t>(i)];
        long long size = b * m * blockSize;
        sizes.push_back(size);
        // n counts the drives used plus the i skipped, so comparing it with count keeps a growth
        // step from using drives that do not exist. A step of 2 with one drive left over adds
        // nothing.
        for (long long n = m + i; n + step <= count; n += step) {
            size += step * b * blockSize;
            sizes.push_back(size);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    // unique drops only neighbouring repeats, hence the sort before it. Four equal drives with a
    // minimum of 3 give the three-drive size twice, once per round.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    CimValue result;
    for (long long size : sizes)
        result.addValue(std::to_string(size), cim::adap::UINT64);
    return result;
}

} // namespace cim::prov::smi13::dod::blockservices
