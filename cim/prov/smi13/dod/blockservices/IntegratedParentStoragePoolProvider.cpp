/*
 * Presents the drives of a controller as one parent storage pool, keyed by the controller's SAS
 * address, and answers size and extent requests on that pool. Instance reads go through the row
 * tables and the two snapshot methods, which add up drive capacity. Method calls go through a
 * table runner to a handler. The size and extent handlers first copy what they need of the
 * controller under a short read hold, then settle the goal's RAID level, and only then walk the
 * disk extents. That walk asks another provider for its instances, so locks are taken in small
 * scopes around repository access and released before each call out.
 */
#include "cim/prov/smi13/dod/blockservices/IntegratedParentStoragePoolProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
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
#include <set>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using vxk::dtype::Controller;

namespace {

// Passed with the line number to the exceptions raised here, so that a failure can be traced to
// its place.
const char* const SOURCE = "cim/prov/smi13/dod/blockservices/IntegratedParentStoragePoolProvider";
// The whole answer of getSupportedSizeRange: no range is computed, and the caller is sent to the
// list of sizes.
const char* const USE_GET_SUPPORTED_SIZE_INSTEAD = "2";
// The one ElementType value getSupportedSizes accepts. It is compared as text, and a missing or
// null argument passes as well.
const char* const ELEMENT_TYPE_STORAGE_POOL = "2";
// RAID 1E as the controller information's level rules name it; read as 18 from here on.
constexpr long long RAID_1E_RULE_CODE = 114;
// Stored settings may carry 114 for this level; getRaidLevelForGoal turns that into 18, so the
// later switches and the drive-count check deal with one code.
constexpr int RAID_1E = 18;

// clang-format off
const kit::PropertyRow<IntegratedParentPool> IR_PARENT_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const IntegratedParentPool& p) -> kit::Value { return p.sas; }},
};
// Values shown by an instance beyond its key. The three constants are the same for every pool; the
// two space figures come from snapshot as byte counts written in decimal.
const kit::PropertyRow<IntegratedParentPool> IR_PARENT_PROPERTIES[] = {
    {"ElementName",           cim::adap::STRING,  kit::constant("Unassigned Storage Pool")},
    {"PoolID",                cim::adap::STRING,  kit::constant("Parent Pool")},
    {"Primordial",            cim::adap::BOOLEAN, kit::constant("TRUE")},
    {"TotalManagedSpace",     cim::adap::UINT64,  [](const IntegratedParentPool& p) -> kit::Value { return std::to_string(p.total); }},
    {"RemainingManagedSpace", cim::adap::UINT64,  [](const IntegratedParentPool& p) -> kit::Value { return std::to_string(p.remaining); }},
};
// clang-format on

const kit::ClassRows<IntegratedParentPool> IR_PARENT_ROWS{"IntegratedParentStoragePoolProvider",
                                                          "IntegratedParentStoragePool", INTEGRATED_SAS_KEY,
                                                          kit::rows(IR_PARENT_KEYS), kit::rows(IR_PARENT_PROPERTIES)};

// Every failure of a method is answered "4" after one ERROR line.
void traceParentPoolFailure(const char* step) {
    // The text names only the step that failed and carries nothing of the exception itself.
    env::Trace::traceErrorFormat("%s: Caught QELA Exception.....", step);
}
// CIM, QELA and other exceptions share one answer, so a handler that wants a different code for a
// failure must catch it itself, as getSupportedSizes does for ControllerGone.
constexpr kit::FailurePolicy IR_PARENT_METHOD_FAILURE =
    kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_ERROR).otherAt(env::TRACE_ERROR).answering("4")
        .tracedBy(&traceParentPoolFailure);
const kit::PathFrameRows IR_PARENT_FRAME{"IntegratedParentStoragePoolProvider::executeMethod", "No such Method.....",
                                         "1", IR_PARENT_METHOD_FAILURE};
// The available extents read the goal alone.
// clang-format off
const kit::ParameterRow IR_EXTENTS_ARGUMENTS[] = {POOL_SIZE_ARGUMENTS[0]};
using IrParentRow = kit::MethodRow<IntegratedParentStoragePoolProvider, cim::adap::CimObjectPath>;
// Each row ties a lower-case method name to its trace name, its handler and the arguments it
// reads. A new method needs a row here as well as a handler, since executeMethod does no dispatch
// of its own.
const IrParentRow IR_PARENT_METHODS[] = {
    {"getsupportedsizerange", "IntegratedParentStoragePoolProvider::executeMethod",       kit::PASS_ON, &IntegratedParentStoragePoolProvider::getSupportedSizeRange,
     kit::noArguments()},
    {"getsupportedsizes",     "IntegratedParentStoragePoolProvider::getsupportedsizes",   kit::PASS_ON, &IntegratedParentStoragePoolProvider::getSupportedSizes,
     kit::arguments(POOL_SIZE_ARGUMENTS, kit::answering("5"))},
    {"getavailableextents",   "IntegratedParentStoragePoolProvider::getAvailableExtents", kit::PASS_ON, &IntegratedParentStoragePoolProvider::getAvailableExtents,
     kit::arguments(IR_EXTENTS_ARGUMENTS, kit::answering("5"))},
};
// clang-format on
const kit::PathMethodFrame<IntegratedParentStoragePoolProvider> IR_PARENT_RUNNER{IR_PARENT_FRAME,
                                                                                 kit::rows(IR_PARENT_METHODS)};

// Puts a return code in the UINT32 form the handlers return. Result data travels separately,
// through outArgs.
CimValue parentPoolAnswer(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

// What the methods need of the pool's controller, copied under one read hold.
struct PoolController {
    std::string sas;
    // Decides in refusedBeforeWork whether the request is refused at once.
    bool initiatorTarget = false;
    // Compared with the number of existing pools in getSupportedSizes; when they are equal, no
    // size is offered.
    long long maxArrays = 0;
    vxk::dtype::InternalController* system = nullptr;  // lives as long as the service
};

// Resolves the path's InstanceID to a controller and copies the plain values out, so the handlers
// can go on after the read hold ends without touching the controller object again. An unknown SAS
// address, or an object of another type, throws and so ends the method with "4".
PoolController poolController(const cim::adap::CimObjectPath& path, const char* context) {
    std::string const sas = path.getKey(INSTANCEID).getValue();
    fwk::rep::RepositoryReadLock hold;
    kit::ObjectList found = controllersBySas(sas);
    // An empty list and a failed cast both give null, so the single check below covers both. If
    // several controllers match, the first is taken.
    auto* controller = found->empty() ? nullptr : dynamic_cast<Controller*>(found->front());
    env::QelaException::verify(controller != nullptr, context, "controller Object is NULL", __LINE__, SOURCE);
    PoolController copy;
    copy.sas = sas;
    copy.initiatorTarget = controller->isITControllerType();
    copy.maxArrays = controller->getValueAttributeInt(dl::ctrlattr::MAX_ARRAYS);
    // The cast gives null when the top-level system is of another type; this function does not
    // treat that as an error.
    copy.system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    return copy;
}

// The goal's level (-1 when it names none the controller supports); nothing without a goal.
std::optional<int> goalLevel(const IntegratedParentStoragePoolProvider& provider, const kit::MethodCall<cim::adap::CimObjectPath>& call,
                             const std::string& sas) {
    // An absent goal and a null goal mean the same: the caller gets nullopt, which is distinct
    // from -1, a goal that was given but cannot be met. getSupportedSizes replaces the former with
    // level 1, while refusedBeforeWork rejects the latter.
    auto const goal = call.inArgs.find(GOAL);
    if (goal == call.inArgs.end() || goal->second.isNul())
        return std::nullopt;
    // A goal that is not one text, or a text that is not a path, fails the request ("4").
    return provider.getRaidLevelForGoal(cim::adap::CimObjectPath(goal->second.getValue()), sas);
}

// The answer that refuses a size or extent request before its work, else none: an
// initiator-target controller has no pools ("1"), a goal whose level the controller does not
// support is invalid ("5"). `level` takes the goal's level (none without a goal).
std::optional<CimValue> refusedBeforeWork(const IntegratedParentStoragePoolProvider& provider,
                                          const kit::MethodCall<cim::adap::CimObjectPath>& call,
                                          const PoolController& controller, std::optional<int>& level) {
    // Tested before the goal is read, so an initiator-target controller gets the "not supported"
    // answer even when its goal is malformed or names an unsupported level.
    if (controller.initiatorTarget)
        return parentPoolAnswer(RETURN_NOTSUPPORTED);
    level = goalLevel(provider, call, controller.sas);
    // The optional is tested first because a request without a goal is valid and must pass on to
    // the work.
    if (level && *level == -1) {
        env::Trace::traceInfoFormat("%s: Execute Method failed.....Invalid Optional Parameter", call.name);
        return parentPoolAnswer(RETURN_INVALID_PARAMETER);
    }
    // No refusal: the handler goes on, with `level` holding 0, 1 or 18, or nothing when no goal
    // was given.
    return std::nullopt;
}

// Thrown inside freeExtents when the controller went away meanwhile: the method answers "5".
struct ControllerGone {};

InstanceProvider* diskExtentProvider(cim::prov::ProviderFacade* dispatcher, const char* context) {
    // A dynamic_cast of a null pointer is null again, so a provider that was not found and one
    // that cannot enumerate instances both end in the exception below.
    auto* provider = dynamic_cast<InstanceProvider*>(
        dispatcher->getProvider(cim::adap::CimObjectPath(env::VENDOR_STRING + "_DiskExtent")));
    if (provider == nullptr) {
        env::Trace::traceInfoFormat("%s: Provider not found", context);
        throw env::QelaException(context, 4, "Provider not found", __LINE__, SOURCE);
    }
    return provider;
}

// Calls `visit(extent path text, drive)` for every disk extent of the controller, in the order of
// the extent provider's enumeration, with no repository lock held (the request keeps the drive).
template <typename Visit>
void forEachExtentOf(cim::prov::ProviderFacade* dispatcher, const PoolController& controller, const char* context,
                     Visit&& visit) {
    InstanceProvider* extents = diskExtentProvider(dispatcher, context);
    // Enumerates the extents of every controller; the loop below keeps those whose system name is
    // this controller's SAS address. This runs without a read hold, as the other provider does its
    // own work here.
    std::unique_ptr<cim::adap::CimInstances> instances =
        extents->enumerateInstances(cim::adap::CimObjectPath(env::VENDOR_STRING + "_DiskExtent"));
    if (instances == nullptr) {
        env::Trace::traceInfoFormat("%s: Instances not found", context);
        throw env::QelaException(context, 4, "Instances not found", __LINE__, SOURCE);
    }
    for (auto const& instance : *instances) {
        if (instance == nullptr)
            continue;
        CimValue const system = instance->getProperty(SYSTEMNAME);
        // An extent without a system name belongs to no known controller and is passed over, not
        // treated as an error.
        if (system.isNul() || system.getValue() != controller.sas)
            continue;
        cim::adap::CimObjectPath const path = instance->getObjectPath();
        vxk::dtype::PhysicalDrive* drive = nullptr;
        {
            // Held just for mapping the path back to its drive. An extent that no longer maps to a
            // drive, for instance because the drive vanished after the enumeration, fails the
            // whole method instead of being skipped.
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> drives = extents->getMappedObjectList(&path);
            env::QelaException::verify(drives != nullptr, context, "PhysicalDrive List is NULL", __LINE__, SOURCE);
            drive = drives->empty() ? nullptr : dynamic_cast<vxk::dtype::PhysicalDrive*>(drives->front());
            env::QelaException::verify(drive != nullptr, context, "PhysicalDrive Object is NULL", __LINE__, SOURCE);
        }
        // Called after the hold's scope has closed. Visitors depend on this: the one in
        // freeExtents takes its own hold, and the one in getAvailableExtents may talk to the
        // controller.
        visit(path.toStr(false), drive);
    }
}

// The extents of the controller whose drives are free (unconfigured good, not foreign, in none of
// the controller's pools); empty as well when the controller's drive-count rule refuses the level
// for that many.
std::vector<std::string> freeExtents(cim::prov::ProviderFacade* dispatcher, const PoolController& controller,
                                     int level, const char* context) {
    std::vector<std::string> free;
    forEachExtentOf(dispatcher, controller, context, [&](const std::string& extent, vxk::dtype::PhysicalDrive* drive) {
        // The pool lookup and the two state reads share one hold, so they describe the drive at
        // one moment. Different drives are still read at different moments.
        fwk::rep::RepositoryReadLock hold;
        if (vxk::dtype::Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR),
                                              controller.system) == nullptr &&
            drive->getValueAttributeInt(dl::pdattr::FW_STATE) == 0 &&
            drive->getValueAttributeInt(dl::pdattr::STATE_DDF_IS_FOREIGN) == 0)
            free.push_back(extent);
    });
    {
        fwk::rep::RepositoryReadLock hold;
        // The walk ran without a continuous hold, so the controller may have gone in the meantime.
        // Looking it up again separates that case, answered "5", from a controller that simply has
        // no free drives.
        if (controllersBySas(controller.sas)->empty()) {
            env::Trace::traceInfoFormat("%s: Execute Method failed.....Controller not found!", context);
            throw ControllerGone{};
        }
    }
    env::QelaException::verify(controller.system != nullptr, context, "internalController object is NULL", __LINE__,
                               SOURCE);
    // The rule is asked about the total number of free drives, not about one chosen subset. A
    // refusal empties the list, and getSupportedSizes then reports success with a null Sizes.
    if (!controller.system->checkDrives(level, static_cast<int>(free.size())))
        free.clear();
    return free;
}

} // namespace

// The base class gets the row table and the function that lists the controllers; each controller
// so listed becomes one pool instance.
IntegratedParentStoragePoolProvider::IntegratedParentStoragePoolProvider(cim::prov::ProviderFacade* facade)
    : ControllerRowProvider(facade, IR_PARENT_ROWS, &integratedControllers) {}

IntegratedParentStoragePoolProvider::~IntegratedParentStoragePoolProvider() = default;

// Fills in the SAS address alone and leaves both space figures unset, so producing a key does not
// cost a walk over drives and pools.
IntegratedParentPool IntegratedParentStoragePoolProvider::keySnapshot(fwk::dtype::RepositoryObject* object,
                                                                      kit::Request&) {
    IntegratedParentPool pool;
    pool.sas = sasOfController(object, "IntegratedParentStoragePoolProvider::populateKeyAttributes",
                               "Controller Object is NULL");
    return pool;
}

// Adds up coerced drive sizes in bytes. Example: two drives of 1000 blocks of 512 bytes, both in a
// counted state and one of them in a pool, give a total of 1024000 and a remaining space of
// 512000. It takes no read hold itself.
IntegratedParentPool IntegratedParentStoragePoolProvider::snapshot(fwk::dtype::RepositoryObject* object,
                                                                   kit::Request&) {
    const char* const context = "IntegratedParentStoragePoolProvider::populateNonKeyAttributes";
    IntegratedParentPool pool;
    pool.sas = sasOfController(object, context, "Controller Object is NULL");
    fwk::dtype::TopLevelSystem* system = object->getTopLevelSystem();
    dl::ObjectList drives = dl::ownedList(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::PhysicalDrive)));
    dl::ObjectList pools =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Pool)));
    // Descriptors of all drives that are in some pool, collected first so that each drive below
    // needs one lookup. As a set, it holds a drive listed by several pools once.
    std::set<std::string> pooled;
    for (fwk::dtype::RepositoryObject* entry : *pools) {
        env::QelaException::verify(dynamic_cast<vxk::dtype::Pool*>(entry) != nullptr, context, "Pool Object is NULL",
                                   __LINE__, SOURCE);
        auto* members = dynamic_cast<fwk::dtype::CollectionAttribute*>(entry->getAttribute(vxk::dtype::Pool::KEY_DRIVES));
        env::QelaException::verify(members != nullptr, context, "allPhysicalDrive Object is NULL", __LINE__, SOURCE);
        fwk::dtype::CollectionIterator it = members->iterator();
        while (fwk::dtype::ValueAttribute* member = it.nextValue())
            pooled.insert(member->getStrValue(false));
    }
    for (fwk::dtype::RepositoryObject* entry : *drives) {
        env::QelaException::verify(dynamic_cast<vxk::dtype::PhysicalDrive*>(entry) != nullptr, context,
                                   "PhysicalDrive Object is NULL", __LINE__, SOURCE);
        std::uint32_t const blockSize = dl::blockSizeOf(entry->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
        BLOCK_SIZE = blockSize;
        long long const state = entry->getValueAttributeInt(dl::pdattr::FW_STATE);
        // Drives in other states count neither as total nor as remaining space, so remaining can
        // never exceed total.
        if (state != 0 && state != 0x14 && state != 0x18 && state != 0x20)
            continue;
        // The block size is widened first, so the product is formed in 64 bits; a byte count of a
        // large drive would not fit in 32.
        long long const size = entry->getValueAttributeInt(dl::pdattr::COERCED_SIZE) * static_cast<long long>(blockSize);
        pool.total += size;
        if (pooled.count(entry->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)) == 0)
            pool.remaining += size;
    }
    return pool;
}

CimValue IntegratedParentStoragePoolProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                            const std::string& methodName,
                                                            const cim::adap::CimPropertyMap& in,
                                                            cim::adap::CimPropertyMap& out) {
    return IR_PARENT_RUNNER.run(*this, path, methodName, in, out);
}

kit::Rows<kit::MethodSignature> IntegratedParentStoragePoolProvider::methodSignatures() const {
    return IR_PARENT_RUNNER.signatures();
}

CimValue IntegratedParentStoragePoolProvider::getSupportedSizeRange(Call&) {
    return parentPoolAnswer(USE_GET_SUPPORTED_SIZE_INSTEAD);
}

// Smallest number of drives a level can be built from, or -1 for a level not listed. Level 18
// gives 3, for example, while level 5 gives -1.
int IntegratedParentStoragePoolProvider::getMinDrivesForRaidLevel(int level) {
    switch (level) {
    case 0:
    case 1:
    case 207: return 2;
    case RAID_1E: return 3;
    default: return -1;
    }
}

// Works in two steps: read a level from the goal, by the goal's class, then check that the
// controller supports it. A goal of any other class keeps -1 and is refused by the final switch,
// as is a generated setting with a level other than 0, 1 or 18.
int IntegratedParentStoragePoolProvider::getRaidLevelForGoal(const cim::adap::CimObjectPath& goal,
                                                             const std::string& sas) const {
    env::FunctionLogger fl("IntegratedParentStoragePoolProvider::getRaidLevelForGoal");
    // Both sides of the comparisons are lowered, so the class name matches in any letter case.
    std::string const className = cim::adap::toLowerAscii(goal.getClassName());
    int level = -1;
    if (className == cim::adap::toLowerAscii(env::VENDOR_STRING + "_GeneratedStorageSetting")) {
        std::string const instanceId = goal.getKey(INSTANCEID).getValue();
        fwk::rep::RepositoryReadLock hold;
        dl::ObjectList settings = dl::objectsWithText(nullptr, instanceId, 0, typeid(vxk::dtype::GeneratedStorageSetting));
        // A setting that does not exist counts as an unsupported goal, which the handlers answer
        // with "5", not as a failure.
        if (settings->empty())
            return -1;
        env::QelaException::verify(dynamic_cast<vxk::dtype::GeneratedStorageSetting*>(settings->front()) != nullptr,
                                   fl.name(), "generatedStorageSetting object is NULL", __LINE__, SOURCE);
        long long const stored = settings->front()->getValueAttributeInt(vxk::dtype::gattr::RAID_LEVEL);
        level = stored == RAID_1E_RULE_CODE ? RAID_1E : static_cast<int>(stored);
    } else if (className == cim::adap::toLowerAscii(env::VENDOR_STRING + "_PottedStorageSetting")) {
        Provider* provider = const_cast<IntegratedParentStoragePoolProvider*>(this)->getDispatcher()->getProvider(
            cim::adap::CimObjectPath(goal.getClassName()));
        auto* instances = dynamic_cast<InstanceProvider*>(provider);
        if (instances == nullptr) {
            env::Trace::traceErrorFormat("%s -  Instance Provider is null", fl.name());
            throw cim::adap::CimException(fl.name(), 1, "InstanceProvider is null", __LINE__, SOURCE);
        }
        // The setting's values come from its own provider, so the call is made before the read
        // hold further down is taken.
        std::unique_ptr<cim::adap::CimInstance> setting = instances->getInstance(goal);
        std::string const length = setting->getProperty("ExtentStripeLength").getValue();
        std::string const lengthMin = setting->getProperty("ExtentStripeLengthMin").getValue();
        std::string const lengthMax = setting->getProperty("ExtentStripeLengthMax").getValue();
        // The level is recognised from the three stripe lengths together, compared as text: 1, 1,
        // 32 means level 0; 2, 2, 2 means level 1; 3, 3, 8 means level 18. Any other combination
        // leaves -1. These triples must stay in step with what the setting's provider reports.
        if (length == "1" && lengthMin == "1" && lengthMax == "32")
            level = 0;
        else if (length == "2" && lengthMin == "2" && lengthMax == "2")
            level = 1;
        else if (length == "3" && lengthMin == "3" && lengthMax == "8")
            level = RAID_1E;
    }
    fwk::rep::RepositoryReadLock hold;
    kit::ObjectList controllers = controllersBySas(sas);
    if (controllers->empty()) {
        env::Trace::traceInfoFormat("%s: No matching controller found", fl.name());
        return -1;
    }
    auto* controller = dynamic_cast<Controller*>(controllers->front());
    env::QelaException::verify(controller != nullptr, fl.name(), "controller object is NULL", __LINE__, SOURCE);
    // Holds the number of the controller attribute to read, not a yes or no. Each accepted level
    // has its own attribute, and a new level needs a case here or it is refused.
    int supportFlag = -1;
    switch (level) {
    case 0: supportFlag = dl::ctrlattr::RAID0; break;
    case 1: supportFlag = dl::ctrlattr::RAID1; break;
    case RAID_1E: supportFlag = dl::ctrlattr::RAID1E; break;
    default: return -1;
    }
    return controller->getValueAttributeInt(supportFlag) == RAID_SUPPORTED ? level : -1;
}

// Offers, for each drive taken as the smallest member, that drive's blocks times every allowed
// number of drives. Example: blocks 100, 200, 300, level 0, minimum 2, block size 512. Starting at
// 100, two or three drives give 102400 and 153600; starting at 200, two drives give 204800.
std::vector<long long> IntegratedParentStoragePoolProvider::possibleSizes(std::vector<long long> blocks, int level,
                                                                          int minDrives, long long blockSize) {
    std::vector<long long> offers;
    long long const n = static_cast<long long>(blocks.size());
    // Too few drives yield an empty list, and a minimum of -1 from an unknown level is stopped
    // here too.
    if (minDrives <= 0 || n < minDrives)
        return offers;
    // Ascending order is what makes blocks[i] the smallest of the drives from i onwards, and so
    // the share each member can give. The list was passed by value, so the caller's order is kept.
    std::sort(blocks.begin(), blocks.end());
    // Level 1 grows in pairs: with five drives and a minimum of 2, the counts from the first drive
    // are 2 and 4, while level 0 would try 2, 3, 4 and 5.
    long long const step = level == 1 ? 2 : 1;
    for (long long i = 0; i <= n - minDrives; ++i)
        for (long long drives = minDrives; drives <= n - i; drives += step)
            offers.push_back(blocks[static_cast<std::size_t>(i)] * drives * blockSize);
    std::sort(offers.begin(), offers.end());
    // unique removes only neighbouring duplicates, so the sort must come first. Three equal drives
    // of 100 blocks give 200 twice and 300 once, and 200 is kept once.
    offers.erase(std::unique(offers.begin(), offers.end()), offers.end());
    return offers;
}

// Runs its checks from cheap to costly: controller type and goal, element type, pool limit, and
// only then the walk over the extents. Having nothing to offer is a success with a null Sizes,
// while a bad argument answers "5".
CimValue IntegratedParentStoragePoolProvider::getSupportedSizes(Call& call) {
    PoolController const controller = poolController(call.target, call.name);
    std::optional<int> level;
    if (std::optional<CimValue> refused = refusedBeforeWork(*this, call, controller, level))
        return *refused;
    auto const type = call.inArgs.find("ElementType");
    if (type != call.inArgs.end() && !type->second.isNul() && type->second.getValue() != ELEMENT_TYPE_STORAGE_POOL) {
        env::Trace::traceErrorFormat("%s: Execute Method failed.....Invalid Optional Parameter", call.name);
        return parentPoolAnswer(RETURN_INVALID_PARAMETER);
    }
    std::size_t pools = 0;
    {
        fwk::rep::RepositoryReadLock hold;
        pools = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller.system,
                                                                                 typeid(vxk::dtype::Pool)))
                    ->size();
    }
    // With the limit reached no further pool fits, so the extents are not even enumerated. With a
    // limit of 2, for example, a second existing pool leads here.
    if (static_cast<long long>(pools) == controller.maxArrays) {
        call.outArgs.emplace("Sizes", CimValue());
        return parentPoolAnswer(RETURN_SUCCESS);
    }
    // Without a goal the sizes are worked out for level 1, which means at least two drives and
    // even drive counts.
    int const raidLevel = level ? *level : 1;
    std::vector<std::string> extents;
    try {
        extents = freeExtents(getDispatcher(), controller, raidLevel, call.name);
    } catch (const ControllerGone&) {
        return parentPoolAnswer(RETURN_INVALID_PARAMETER);
    }
    // Covers both a controller without free drives and a drive count that its rule refused for
    // this level.
    if (extents.empty()) {
        call.outArgs.emplace("Sizes", CimValue());
        return parentPoolAnswer(RETURN_SUCCESS);
    }
    int const minDrives = getMinDrivesForRaidLevel(raidLevel);
    if (minDrives == -1)
        return parentPoolAnswer(RETURN_INVALID_PARAMETER);
    if (static_cast<int>(extents.size()) < minDrives) {
        call.outArgs.emplace("Sizes", CimValue());
        return parentPoolAnswer(RETURN_SUCCESS);
    }
    // Each extent's size as its instance gives it; the last extent's block size counts for all.
    InstanceProvider* extentProvider = diskExtentProvider(getDispatcher(), call.name);
    std::vector<long long> blocks;
    std::string blockSizeText;
    for (std::string const& extent : extents) {
        std::unique_ptr<cim::adap::CimInstance> instance = extentProvider->getInstance(cim::adap::CimObjectPath(extent));
        blocks.push_back(env::System::stringToLongLong(instance->getProperty("ConsumableBlocks").getValue().c_str()));
        blockSizeText = instance->getProperty("BlockSize").getValue();
    }
    std::uint32_t const blockSize = dl::blockSizeOf(blockSizeText);
    BLOCK_SIZE = blockSize;
    std::vector<long long> const offers = possibleSizes(blocks, raidLevel, minDrives, blockSize);
    std::vector<std::string> texts;
    for (long long offer : offers)
        texts.push_back(env::System::longLongToString(offer));
    call.outArgs.emplace("Sizes", texts.empty() ? CimValue() : CimValue(texts, cim::adap::UINT64));
    return parentPoolAnswer(RETURN_SUCCESS);
}

// Lists the extents whose drive itself reports that it is available. Unlike getSupportedSizes, it
// applies neither the pool limit nor the drive-count rule; a goal's level only decides whether the
// request is refused.
CimValue IntegratedParentStoragePoolProvider::getAvailableExtents(Call& call) {
    PoolController const controller = poolController(call.target, call.name);
    std::optional<int> level;
    if (std::optional<CimValue> refused = refusedBeforeWork(*this, call, controller, level))
        return *refused;
    std::vector<std::string> available;
    forEachExtentOf(getDispatcher(), controller, call.name,
                    [&](const std::string& extent, vxk::dtype::PhysicalDrive* drive) {
                        // No read hold here: the check may ask the controller for its drives' partitions.
                        if (drive->isAvailableForPool(std::string()))
                            available.push_back(extent);
                    });
    // Set even when nothing is available, as an array of references without elements.
    call.outArgs.emplace("AvailableExtents", CimValue(available, cim::adap::REF));
    return parentPoolAnswer(RETURN_SUCCESS);
}

} // namespace cim::prov::smi13::dod::blockservices
