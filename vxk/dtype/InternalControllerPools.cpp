// Storage pool operations of the controller object: create, read, change and delete pools, number
// them, and check a pool request against the drives and the controller's capabilities.
//
// Stored objects are never changed in place: every change reaches the repository as a bare object
// carrying the changed attributes, delivered as a modification in a transaction. Queries read the
// repository under a read lock that is released before any transaction starts.

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

namespace vxk::dtype {

namespace pools {

// A cast of null gives null, so a missing key and an attribute of another kind look the same to
// the caller.
fwk::dtype::ValueAttribute* valueOf(fwk::dtype::RepositoryObject& object, int key) {
    return dynamic_cast<fwk::dtype::ValueAttribute*>(object.getAttribute(key));
}

fwk::dtype::CollectionAttribute* collectionOf(fwk::dtype::RepositoryObject& object, int key) {
    return dynamic_cast<fwk::dtype::CollectionAttribute*>(object.getAttribute(key));
}

// An empty list gives an empty collection, not null. That difference matters to code such as
// hasConcreteArray, which insists on a collection being there.
fwk::dtype::CollectionAttribute* textCollection(std::vector<std::string> const& texts) {
    auto* collection = new fwk::dtype::CollectionAttribute();
    for (std::string const& text : texts) collection->addElement(computl::Util::makeStringValue(text.c_str()));
    return collection;
}

fwk::dtype::CollectionAttribute* intCollection(std::vector<long long> const& values) {
    auto* collection = new fwk::dtype::CollectionAttribute();
    for (long long value : values) collection->addElement(new fwk::dtype::IntegralValue(value));
    return collection;
}

// The fallback is also used when the key holds something other than a scalar, because valueOf
// answers null for that too.
std::string textOr(fwk::dtype::RepositoryObject& object, int key, std::string const& fallback) {
    fwk::dtype::ValueAttribute* value = pools::valueOf(object, key);
    return value == nullptr ? fallback : value->getStrValue(false);
}

long long poolNumberOf(std::string const& poolOid) {
    static char const MARK[] = ":Pool:";
    size_t const at = poolOid.find(MARK);
    if (at == std::string::npos) return -1;
    // `sizeof MARK` counts the terminating zero, hence the minus one: the mark is 6 characters and
    // its array 7. In "X:Pool:12" the mark is found at 1, so the digits start at 7.
    char const* digits = poolOid.c_str() + at + sizeof MARK - 1;
    // strtoll would accept leading spaces or a sign and would turn an empty text into 0. Testing
    // the first character makes ":Pool:" and ":Pool:-3" give -1. When the text ends at the mark,
    // this reads the terminating zero.
    if (*digits < '0' || *digits > '9') return -1;
    // Conversion stops at the first character that is not a digit, so ":Pool:7:x" gives 7.
    return std::strtoll(digits, nullptr, 10);
}

// Numbers 0, 5 and 2 move the counter to 1, 6 and 6, so the next one is 6. Gaps below the highest
// number are not filled.
uint64_t nextPoolNumber(std::vector<std::string> const& poolOids, char const* context) {
    uint64_t counter = 0;
    for (std::string const& oid : poolOids) {
        if (oid.empty()) continue;
        long long const number = poolNumberOf(oid);
        if (number < 0) {
            env::Trace::traceDebugFormat("%s: malformed pool id: %s", context, oid.c_str());
            continue;
        }
        if (static_cast<uint64_t>(number) >= counter) counter = static_cast<uint64_t>(number) + 1;
    }
    return counter;
}

// Works only on the lists in `spares`; nothing reaches the repository until deliverSpares. Each
// call for a further deleted array starts from the lists the previous call left, so `arrayRef` has
// to be the array's number after the earlier deletions, not its stored one.
void cleanUpSpares(fwk::dtype::TopLevelSystem* system, long long arrayRef, SpareLists& spares, char const* context,
                   bool closesGap) {
    // Loaded once per deletion. Reading the spares again would bring back their stored lists and
    // lose the changes recorded by earlier calls.
    if (!spares.loaded) {
        ctrl::ObjectList list = ctrl::ownedList(serv::VexKtRepositoryIntf::getSpares(system));
        for (fwk::dtype::RepositoryObject* object : *list) {
            auto* spare = dynamic_cast<Spare*>(object);
            QVK_VERIFY(spare != nullptr, context, "dynamic_cast on Spare Object failed");
            SpareLists::Entry entry;
            entry.oid = spare->getOID();
            if (fwk::dtype::CollectionAttribute* refs = collectionOf(*spare, Spare::KEY_ARRAY_REF)) {
                fwk::dtype::CollectionIterator it = refs->iterator();
                while (it.hasNext()) {
                    fwk::dtype::ValueAttribute* value = it.nextValue();
                    if (value != nullptr) entry.refs.push_back(value->getIntValue());
                }
            }
            spares.entries.push_back(entry);
        }
        spares.loaded = true;
    }
    for (SpareLists::Entry& entry : spares.entries) {
        // A spare marked for deletion stays so; later calls leave its list alone.
        if (entry.deleted) continue;
        std::vector<long long> kept;
        bool listed = false;
        for (long long ref : entry.refs) {
            if (ref == arrayRef) {
                listed = true;
                continue;
            }
            // The controller renumbers its arrays behind a deleted one; the spare's list follows.
            kept.push_back(ref > arrayRef && closesGap ? ref - 1 : ref);
        }
        // The flag is only ever set, never cleared, so a change made by an earlier call is still
        // delivered when this call alters nothing.
        if (kept != entry.refs) entry.changed = true;
        entry.refs = kept;
        // `listed` keeps a spare whose list was already empty from being deleted: only one that
        // has just lost its last array goes.
        if (listed && kept.empty()) entry.deleted = true;
    }
}

// Call this once, after the last cleanUpSpares, so that each spare gets a single event carrying
// its final list. Spares that did not change get none.
void deliverSpares(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system,
                   SpareLists const& spares) {
    for (SpareLists::Entry const& entry : spares.entries) {
        // Tested before `changed`, since a spare that lost its last array has both flags set and
        // must get only the deletion.
        if (entry.deleted) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, new Spare(entry.oid, system));
        } else if (entry.changed) {
            auto spare = std::make_unique<Spare>(entry.oid, system);
            // Count and list are sent in the same modification, so the stored spare does not show
            // one without the other.
            spare->addAttribute(Spare::KEY_ARRAY_COUNT,
                                new fwk::dtype::IntegralValue(static_cast<long long>(entry.refs.size())));
            spare->addAttribute(Spare::KEY_ARRAY_REF, intCollection(entry.refs));
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, spare.get());
            // The unique_ptr gives the object up only after the delivery has returned; if adding
            // an attribute throws, it is still freed here.
            spare.release();
        }
    }
}

// Looks in the recorded numbers first, because the stored object keeps its old number while the
// transaction is open. An array with no record still has its stored number.
long long ArrayNumbers::current(Array& array) {
    std::string const oid = textOr(array, Array::KEY_ARRAY_OID, std::string());
    auto it = renumbered.find(oid);
    return it != renumbered.end() ? it->second : array.getValueAttributeInt(Array::KEY_ARRAY_REF);
}

void ArrayNumbers::readConfigured(uint32_t controllerId, fwk::dtype::TopLevelSystem* system) {
    // Cleared first, so each early return below leaves an empty map and `read` false.
    configured.clear();
    read = false;
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    if (facade == nullptr) return;
    _QV_CONFIG_DATA* raw = nullptr;
    uint32_t const status = facade->getConfigurationData(controllerId, raw, true, 0);
    // Takes ownership before the status is looked at, so a configuration delivered along with an
    // error is freed too.
    ctrl::OwnedConfig config(raw);
    if (status != 0 || !config) return;
    // Set as soon as a configuration is in hand. An empty map with `read` true therefore means the
    // card lists no array, while with `read` false it means nothing is known;
    // poolsGoneWithTheLastArray depends on that difference.
    read = true;
    ctrl::ConfigView const view(config.get(), config->size);
    for (uint32_t i = 0; i < view.arrayCount(); ++i) {
        _QV_ARRAY const* record = view.array(i);
        if (record == nullptr) break;
        _QV_ARRAY copy = *record;
        // The key is the text of the Array object's own OID, whereas `renumbered` and `gone` use
        // the text stored under KEY_ARRAY_OID. Lookups in this map have to build their key from
        // getOID().
        configured[computl::Util::makeOidBuf(facade->getArrayOid(controllerId, system, copy))] = copy.arrayRef;
    }
}

// Only picks the pools; the caller delivers their deletion. `numbers` must already hold every
// array the deletion takes, because the rule asks which arrays are left.
std::vector<fwk::dtype::OID> poolsGoneWithTheLastArray(fwk::dtype::TopLevelSystem* system, ArrayNumbers const& numbers,
                                                       fwk::dtype::OID const& emptied) {
    std::vector<fwk::dtype::OID> going;
    if (!numbers.read || !numbers.configured.empty()) return going;
    ctrl::ObjectList pools = ctrl::objectsOfType(system, typeid(Pool));
    fwk::rep::RepositoryObjectList others;
    for (fwk::dtype::RepositoryObject* pool : *pools)
        if (pool->getOID() < emptied || emptied < pool->getOID()) others.push_back(pool);
    // The callback tells the rule whether an array still exists. The repository goes on listing
    // the deleted arrays until the transaction ends, so being stored is not enough: the array must
    // also be absent from `gone`.
    std::set<std::string> const gone = Pool::goneWithAClear(others, [&](std::string const& arrayOid) {
        return numbers.gone.count(arrayOid) == 0 &&
               !ctrl::objectsWithText(nullptr, arrayOid, Array::KEY_ARRAY_OID, typeid(Array))->empty();
    });
    for (fwk::dtype::RepositoryObject* pool : others)
        if (gone.count(textOr(*pool, Pool::KEY_POOL_OID, std::string())) != 0) going.push_back(pool->getOID());
    return going;
}

// Ask before remove() records the same array: remove() sets the others to the controller's
// numbers, after which there is no difference left to compare.
bool ArrayNumbers::closesGapAbove(fwk::dtype::TopLevelSystem* system, long long arrayRef, char const* context) {
    // With no configured numbers to compare, the others are taken to move down.
    if (configured.empty()) return true;
    ctrl::ObjectList arrays = ctrl::ownedList(serv::VexKtRepositoryIntf::getArrays(system));
    for (fwk::dtype::RepositoryObject* object : *arrays) {
        auto* array = dynamic_cast<Array*>(object);
        QVK_VERIFY(array != nullptr, context, "tempArray Object is NULL");
        // An array at or below the deleted number would not move either way and says nothing. The
        // deleted array itself is passed over by the same test, as its number equals `arrayRef`.
        if (gone.count(textOr(*array, Array::KEY_ARRAY_OID, std::string())) != 0 || current(*array) <= arrayRef) continue;
        auto const found = configured.find(computl::Util::makeOidBuf(array->getOID()));
        // The first array above the gap that the configuration names decides. With array 1 deleted
        // and another at 2, a configured number of 1 means the gap closed, and 2 means the numbers
        // were kept.
        if (found != configured.end()) return found->second < current(*array);
    }
    return true;
}

void ArrayNumbers::renumber(Array& array, long long number) {
    std::string const oid = textOr(array, Array::KEY_ARRAY_OID, std::string());
    // Compared with the stored number, not the current one. An array recorded as 2 that turns out
    // to keep its stored 3 loses its record, and no needless change is delivered.
    if (number == array.getValueAttributeInt(Array::KEY_ARRAY_REF)) {
        renumbered.erase(oid);
        return;
    }
    renumbered[oid] = number;
    // Every entry of `renumbered` gets its owner here, which is what allows deliver() to use at().
    // An owner left behind by an erased record is never looked up.
    owners[oid] = array.getOID();
}

// Without configured numbers, take arrays 0 to 3 and delete 1, then the one stored as 2. The first
// call records 2 as 1 and 3 as 2; the second finds the deleted array at 1 and moves the last one
// from 2 to 1.
void ArrayNumbers::remove(fwk::dtype::TopLevelSystem* system, Array& deleted, char const* context) {
    // Has to be read before the record of the array is erased below, or the stored number would
    // come back in place of the current one.
    long long const r = current(deleted);
    std::string const deletedOid = textOr(deleted, Array::KEY_ARRAY_OID, std::string());
    // Entered before the loop, because the repository still lists the deleted array and the loop
    // must skip it along with those deleted earlier.
    gone.insert(deletedOid);
    renumbered.erase(deletedOid);
    ctrl::ObjectList arrays = ctrl::ownedList(serv::VexKtRepositoryIntf::getArrays(system));
    for (fwk::dtype::RepositoryObject* object : *arrays) {
        auto* array = dynamic_cast<Array*>(object);
        QVK_VERIFY(array != nullptr, context, "tempArray Object is NULL");
        std::string const oid = textOr(*array, Array::KEY_ARRAY_OID, std::string());
        if (gone.count(oid) != 0) continue;
        long long const number = current(*array);
        // The controller's own number where its configuration names the array.
        auto const known = configured.find(computl::Util::makeOidBuf(array->getOID()));
        if (known != configured.end()) {
            // This is the controller's final number and not a step down by one, so setting it
            // again on a later call changes nothing.
            renumber(*array, known->second);
            continue;
        }
        // Reached only for arrays the configuration does not name, which includes those of the
        // same pool that are still waiting for their own deletion.
        if (number > r) {
            renumber(*array, number - 1);
            env::Trace::traceDebugFormat("%s: array  : %s", context, oid.c_str());
        }
    }
}

// Call once, after the last remove(): each array then gets one event with its final number, and
// the test for volumes on deleted arrays sees them all.
void ArrayNumbers::deliver(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system) const {
    for (auto const& entry : renumbered) {
        // A bare object with the stored array's OID and only the changed attribute; the stored
        // array itself is not touched.
        auto array = std::make_unique<Array>(owners.at(entry.first), system);
        array->addAttribute(Array::KEY_ARRAY_REF, new fwk::dtype::IntegralValue(entry.second));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, array.get());
        array.release();
    }
    // Spans name arrays by number, so when no number changed there is nothing to correct in the
    // volumes.
    if (renumbered.empty()) return;
    // The volumes left on a renumbered array name it by its new number in their spans: the
    // repository finds a volume's arrays, and so its drives and block size, by that number. A
    // volume that spans a deleted array goes with it and is left alone.
    ctrl::ObjectList volumes = ctrl::ownedList(serv::VexKtRepositoryIntf::getVirtualDisks(system));
    for (fwk::dtype::RepositoryObject* volume : *volumes) {
        fwk::dtype::CollectionAttribute* stored = collectionOf(*volume, VirtualDisk::KEY_SPAN);
        if (stored == nullptr) continue;
        // The numbers are changed in a copy, since the stored volume must keep its spans until the
        // transaction applies the modification.
        std::unique_ptr<fwk::dtype::CollectionAttribute> spans(stored->deepCopy());
        bool changed = false;
        bool onDeleted = false;
        fwk::dtype::CollectionIterator it = spans->iterator();
        while (it.hasNext()) {
            fwk::dtype::TupleAttribute* span = it.nextTuple();
            // A span without an array OID cannot be matched to a record and stays in the copy as
            // it is.
            if (span == nullptr || span->getAttributeMap().count(VirtualDisk::KEY_SPAN_ARRAY_OID) == 0) continue;
            std::string const oid = span->getStrValue(VirtualDisk::KEY_SPAN_ARRAY_OID);
            // Kept up across all spans: a single span on a deleted array is enough to leave the
            // whole volume out.
            onDeleted = onDeleted || gone.count(oid) != 0;
            auto const number = renumbered.find(oid);
            if (number == renumbered.end()) continue;
            // A span that already has the right number does not count as a change, so a volume
            // whose spans are all correct gets no event.
            if (span->getAttributeMap().count(VirtualDisk::KEY_SPAN_ARRAY_REF) != 0 &&
                span->getIntValue(VirtualDisk::KEY_SPAN_ARRAY_REF) == number->second)
                continue;
            span->addElement(VirtualDisk::KEY_SPAN_ARRAY_REF, new fwk::dtype::IntegralValue(number->second));
            changed = true;
        }
        if (!changed || onDeleted) continue;
        auto bare = std::make_unique<VirtualDisk>(volume->getOID(), system);
        // The whole collection goes out, including the spans that did not change, because it
        // stands for the complete list under that key.
        bare->addAttribute(VirtualDisk::KEY_SPAN, spans.release());
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, bare.get());
        bare.release();
    }
}

}  // namespace pools

namespace {

using pools::collectionOf;
using pools::textOr;
using pools::textsOf;

// Controller capability bits and drive-count limits of the pool checks.
constexpr uint8_t RAID0_BIT = 0x01;
// These masks, from RAID0_BIT to RAID60_BIT, are tested against the first support byte.
constexpr uint8_t RAID1_BIT = 0x02;
constexpr uint8_t RAID5_BIT = 0x04;
constexpr uint8_t RAID1E_BIT = 0x08;
constexpr uint8_t RAID6_BIT = 0x10;
constexpr uint8_t RAID10_BIT = 0x20;
constexpr uint8_t RAID50_BIT = 0x40;
constexpr uint8_t RAID60_BIT = 0x80;
// The same value as RAID5_BIT, but for another byte. A mask has a meaning only together with the
// byte index in LevelRule.
constexpr uint8_t RAID1E_RLQ0_BIT = 0x04;   // second byte
constexpr uint8_t RAID1E0_RLQ0_BIT = 0x08;  // second byte
constexpr uint8_t R1EC_BIT = 0x01;          // third byte

// The values index raidLevelDriveLimits, so their order is part of the data layout: moving or
// inserting a name makes the checks read another level's limits.
enum LimitRow { L_RAID0, L_RAID1, L_RAID5, L_RAID1E, L_RAID6, L_RAID10, L_RAID50, L_RAID60, L_RLQ0, L_1E0_RLQ0 };

// Ties a level to the support bit it needs, to the row of its drive limits and to the trace
// written when the drive count does not fit.
struct LevelRule {
    uint8_t bits;     // which support byte: 0, 1 or 2
    uint8_t bit;
    LimitRow limit;
    char const* trace;
};

constexpr uint32_t RESULT_OUT_OF_BOUNDS = 1;
constexpr uint32_t RESULT_DISK_NOT_FOUND = 4097;
using ctrl::RESULT_LIBRARY_12;
using ctrl::RESULT_POOL_NOT_FOUND;
// Used for a level the controller does not support, for a drive count outside the level's limits
// and for child pools whose levels differ.
constexpr uint32_t RESULT_LEVEL_REFUSED = 4102;
constexpr uint32_t RESULT_DISK_NOT_AVAILABLE = 4105;
constexpr uint32_t RESULT_LEVEL_UNKNOWN = 4106;
constexpr uint32_t RESULT_POOL_CONCRETE = 4107;
// Used when fewer than two child pools are given and when their stripe sizes differ.
constexpr uint32_t RESULT_CHILD_POOLS = 4111;
using ctrl::RESULT_LIBRARY_24;

// The rule of a level for a request of `drives` drives; null for a level not known.
LevelRule const* ruleFor(InternalController::RAIDLevel level, size_t drives, uint32_t spanDepth, bool qvController) {
    // The rules are static, so the returned pointer stays valid after the call and must not be
    // freed.
    static LevelRule const R0{0, RAID0_BIT, L_RAID0, "%s -  RAID level 0 incompatible"};
    static LevelRule const R1{0, RAID1_BIT, L_RAID1, "%s -  RAID level 1 incompatible"};
    static LevelRule const RLQ0{1, RAID1E_RLQ0_BIT, L_RLQ0, "%s -  RAID level 1E RLQ0 incompatible"};
    static LevelRule const R5{0, RAID5_BIT, L_RAID5, "%s -  RAID level 5 incompatible"};
    static LevelRule const R6{0, RAID6_BIT, L_RAID6, "%s -  RAID level 6 incompatible"};
    static LevelRule const R10{0, RAID10_BIT, L_RAID10, "%s -  RAID level 10 incompatible"};
    static LevelRule const R1E0{1, RAID1E0_RLQ0_BIT, L_1E0_RLQ0, "%s -  RAID level 1E0_RLQ0 incompatible for QV "};
    static LevelRule const R50{0, RAID50_BIT, L_RAID50, "%s -  RAID level 50 incompatible"};
    static LevelRule const R60{0, RAID60_BIT, L_RAID60, "%s -  RAID level 60 incompatible"};
    static LevelRule const R1E{0, RAID1E_BIT, L_RAID1E, "%s -  RAID level 1E incompatible"};
    // Tested in the third support byte, but it shares the drive limits of RAID 1E.
    static LevelRule const R1EC{2, R1EC_BIT, L_RAID1E, "%s -  RAID level R1-EC incompatible"};
    switch (level) {
    case InternalController::RAID_0: return &R0;
    // The drive count picks the rule: two drives are checked as RAID 1, while three or more need
    // the 1E RLQ0 bit and its limits.
    case InternalController::RAID_1: return drives >= 3 ? &RLQ0 : &R1;
    case InternalController::RAID_5: return &R5;
    case InternalController::RAID_6: return &R6;
    // Two drives per span is a plain RAID 10; the controller line builds others as RAID 1E0.
    // A span depth of 0 cannot be divided by: it is checked as RAID 10.
    case InternalController::RAID_10:
        // The division is integral. Eight drives with depth 4 give 2 and are checked as RAID 10;
        // six drives with depth 2 give 3 and, on a QV controller, are checked as RAID 1E0.
        return qvController && spanDepth != 0 && drives / spanDepth != 2 ? &R1E0 : &R10;
    case InternalController::RAID_50: return &R50;
    case InternalController::RAID_60: return &R60;
    case InternalController::RAID_1E: return &R1E;
    case InternalController::RAID_R1EC: return &R1EC;
    default: return nullptr;
    }
}

// The stored pool of that OID text among the pools of `system` (all systems when null), looked
// up under the caller's read lock or transaction. Null when none; more than one throws.
Pool* poolWithOid(fwk::dtype::TopLevelSystem* system, std::string const& poolOid, char const* context,
                  char const* nullMessage) {
    // The result is the repository's own object, to be read but neither freed nor changed, and
    // only while the caller's hold lasts.
    ctrl::ObjectList list = ctrl::objectsWithText(system, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
    if (list->empty()) return nullptr;
    if (list->size() > 1) throw QVK_EXCEPTION(context, 1, "Pool OID not unique");
    auto* pool = dynamic_cast<Pool*>(list->front());
    QVK_VERIFY(pool != nullptr, context, nullMessage);
    return pool;
}

}  // namespace

// Answers 0 when the request may go ahead, else the first check that fails: drives, controller
// information, span depth, level, drive count, stripe size. Nothing is changed, so callers can
// refuse a request with no clean-up. It takes a read lock itself, so it must not be called under
// one.
uint32_t InternalController::validatePoolDescriptor(PoolDescriptor& request) {
    env::FunctionLogger fl("InternalController::validatePoolDescriptor");
    std::string blockSize;
    // The drives' stored state is read under the hold, their partition tables from the card after
    // it; the answer is the first drive's, in the request's order, that fails either.
    std::vector<long long> storedFree;  // device ids of the drives that passed the stored check
    uint32_t storedFailure = 0;
    {
        fwk::rep::RepositoryReadLock lock;
        for (std::string const& descriptor : request.drives) {
            ctrl::ObjectList drives =
                ctrl::objectsWithText(this, descriptor, PhysicalDrive::KEY_DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
            if (drives->empty()) {
                // Leaves the loop without returning, because the drives before this one still need
                // their partition check. For drives A, B and C with B missing, a partition table
                // on A gives "not available"; only if A passes is B's "not found" the answer.
                storedFailure = RESULT_DISK_NOT_FOUND;
                break;
            }
            auto* drive = dynamic_cast<PhysicalDrive*>(drives->front());
            QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
            // The pool's own OID is passed along, so the check can tell the drives of the pool
            // being changed from those of others.
            if (!drive->isFreeForPool(request.poolOid)) {
                storedFailure = RESULT_DISK_NOT_AVAILABLE;
                break;
            }
            storedFree.push_back(drive->getValueAttributeInt(PhysicalDrive::KEY_DEVICE_ID));
            // Overwritten by each drive, so the stripe check at the end goes by the last one.
            blockSize = textOr(*drive, PhysicalDrive::KEY_USER_DATA_BLOCK_SIZE, std::string());
            env::Trace::traceDebugFormat("the value of blockSize = %s", blockSize.c_str());
        }
    }
    // Holds only the drives that came before a stored failure, in the order of the request.
    for (long long deviceId : storedFree) {
        if (!PhysicalDrive::partitionTableFree(getControllerId(), deviceId)) {
            env::Trace::traceDebugFormat("%s -  disk is not available for pool creation", fl.name());
            return RESULT_DISK_NOT_AVAILABLE;
        }
    }
    // Reported only now that no earlier drive has failed its partition check.
    if (storedFailure != 0) {
        env::Trace::traceDebugFormat(storedFailure == RESULT_DISK_NOT_FOUND
                                         ? "%s -  disk not found"
                                         : "%s -  disk is not available for pool creation",
                                     fl.name());
        return storedFailure;
    }

    auto info = std::make_unique<_QV_CTRL_INFO>();
    uint32_t const status = ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t controllerId) {
        return facade.getControllerInfo(controllerId, *info);
    });
    if (status != 0) return status;

    // Only the upper bound is checked. A depth of 0 passes here, which is why ruleFor guards its
    // division.
    if (request.spanDepth > info->maxSpans) {
        env::Trace::traceDebugFormat("%s: cannot create pool. Error: spanDepth is Invalid!", fl.name());
        return RESULT_OUT_OF_BOUNDS;
    }
    size_t const n = request.drives.size();
    LevelRule const* rule = ruleFor(request.raidLevel, n, request.spanDepth, isQVController());
    if (rule == nullptr) return RESULT_LEVEL_UNKNOWN;
    uint8_t const support[3] = {info->raidLevels, info->raidLevels2, info->raidLevels3};
    // The rule names both the byte and the bit, so the three support bytes share one test.
    if ((support[rule->bits] & rule->bit) == 0) return RESULT_LEVEL_REFUSED;
    // Both limits are packed in 16 bits: the low 4 hold the minimum and the upper 12 the maximum.
    // A value of 0x0203 means 3 to 32 drives. Both ends are allowed.
    uint16_t const limits = info->raidLevelDriveLimits[rule->limit];
    size_t const minimum = limits & 0x0F;
    size_t const maximum = limits >> 4;
    if (n < minimum || n > maximum) {
        env::Trace::traceDebugFormat(rule->trace, fl.name());
        return RESULT_LEVEL_REFUSED;
    }
    // The controller's stripe range is applied only when the block size text is "0" or "512"; for
    // other block sizes the stripe size is not checked here.
    if ((blockSize == "0" || blockSize == "512") &&
        (request.stripeSize < info->stripeSizeMin || request.stripeSize > info->stripeSizeMax)) {
        env::Trace::traceDebugFormat("%s: cannot create pool. Error: Stripe Size:%u is Invalid!", fl.name(),
                                     request.stripeSize);
        return RESULT_OUT_OF_BOUNDS;
    }
    return 0;
}

// A single atomic step, so two threads counting at once do not lose an update.
void InternalController::updatePoolCtr() { m_PoolCounter.fetch_add(1); }

// Fills both the new pool of createStoragePool and the bare change object of modifyStoragePool. It
// sets neither the pool's OID text nor its system, so a new pool needs those added by its creator,
// while a changed one keeps those it has.
void InternalController::populatePool(Pool* pool, PoolDescriptor& request, bool isSpanned) {
    using fwk::dtype::IntegralValue;
    pool->addAttribute(Pool::KEY_POOL_ON_SSCDEC, new IntegralValue(request.poolOnSSCDEC ? 1 : 0));
    pool->addAttribute(Pool::KEY_POOL_ON_SSD, new IntegralValue(request.poolOnSSD ? 1 : 0));
    pool->addAttribute(Pool::KEY_RAID_LEVEL, new IntegralValue(static_cast<long long>(request.raidLevel)));
    pool->addAttribute(Pool::KEY_STRIPE_SIZE, new IntegralValue(static_cast<long long>(request.stripeSize)));
    pool->addAttribute(Pool::KEY_SPAN_DEPTH, new IntegralValue(static_cast<long long>(request.spanDepth)));
    // The encryption setting is written only for a QV controller, and getStoragePool reads it back
    // under the same condition. Change the two together.
    if (isQVController()) {
        pool->addAttribute(Pool::KEY_ENCRYPTION, new IntegralValue(static_cast<long long>(request.encryption)));
        pool->addAttribute(Pool::KEY_PI_TYPE, new IntegralValue(static_cast<long long>(request.piType)));
    }
    if (isIR2CtrlTLS() || isIR3CtrlTLS())
        pool->addAttribute(Pool::KEY_PI_TYPE, new IntegralValue(static_cast<long long>(request.piType)));
    pool->addAttribute(Pool::KEY_IS_SPANNED, new IntegralValue(isSpanned ? 1 : 0));
    // An empty collection and not a missing one, since hasConcreteArray fails a pool that has
    // none. A modification may write it too, because modifyStoragePool refuses pools that have
    // arrays.
    pool->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
    // An empty name is replaced by the default one.
    pool->addAttribute(Pool::KEY_POOL_NAME, computl::Util::makeStringValue(
                                                request.poolName.empty() ? Pool::POOL_NAME_DEFAULT
                                                                         : request.poolName.c_str()));
    pool->addAttribute(Pool::KEY_DRIVES,
                       pools::textCollection(std::vector<std::string>(request.drives.begin(), request.drives.end())));
}

namespace {
// Decides the spanned flag that populatePool stores, for created and modified pools alike.
bool spannedLevel(InternalController::RAIDLevel level) {
    return level == InternalController::RAID_10 || level == InternalController::RAID_50 ||
           level == InternalController::RAID_60;
}
}  // namespace

// Validation and the facade lookup come before a pool OID is asked for, so a refused request
// leaves nothing behind. On success the new OID text is returned both in `poolOid` and in
// `request.poolOid`.
uint32_t InternalController::createStoragePool(PoolDescriptor& request, std::string& poolOid) {
    env::FunctionLogger fl("InternalController::createStoragePool");
    env::Trace::traceDebugFormat("%s - poolDescriptor: RaidLevel: %d, stripeSize: %d, spanDepth: %u, poolName: %s, "
                                 "PItype: %d",
                                 fl.name(), static_cast<int>(request.raidLevel), static_cast<int>(request.stripeSize),
                                 request.spanDepth, request.poolName.c_str(), static_cast<int>(request.piType));
    uint32_t const status = validatePoolDescriptor(request);
    if (status != 0) return status;
    adap::VexKitFacade* facade = ctrl::facadeOf(getControllerId(), fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;

    fwk::dtype::OID oid = getNewPoolOid();
    auto pool = std::make_unique<Pool>(oid, this);
    populatePool(pool.get(), request, spannedLevel(request.raidLevel));
    pool->addAttribute(Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(oid));
    pool->addAttribute(Pool::KEY_TOP_LEVEL_SYSTEM_OID, computl::Util::makeOidStringValue(getOID()));
    // Ownership passes to the facade here. The OID text is therefore built from the local `oid`
    // afterwards and not from the pool.
    facade->storeNewPool(pool.release(), *this);
    poolOid = computl::Util::makeOidBuf(oid);
    request.poolOid = poolOid;
    return 0;
}

// Builds a pool out of at least two existing ones that share a level and a stripe size and are not
// spanned themselves. The new pool takes both values from the children.
uint32_t InternalController::createSpannedStoragePool(std::list<std::string> childPoolOids, std::string& poolOid) {
    env::FunctionLogger fl("InternalController::createSpannedStoragePool");
    if (childPoolOids.size() < 2) return RESULT_CHILD_POOLS;
    long long raidLevel = 0;
    long long stripeSize = 0;
    {
        fwk::rep::RepositoryReadLock lock;
        bool first = true;
        for (std::string const& child : childPoolOids) {
            // An OID that belongs to some other kind of object also ends up as null, and is
            // answered like a missing pool.
            auto* pool = dynamic_cast<Pool*>(
                fwk::rep::RepositoryQueryIntf::getInstance(computl::Util::makeOid(nullptr, child.c_str()), false));
            if (pool == nullptr) {
                env::Trace::traceErrorFormat("%s: child pool %s not found", fl.name(), child.c_str());
                return RESULT_POOL_NOT_FOUND;
            }
            fwk::dtype::ValueAttribute* spanned = pools::valueOf(*pool, Pool::KEY_IS_SPANNED);
            // A child without the flag counts as not spanned. One that has it set is refused,
            // which keeps spanned pools one level deep.
            if (spanned != nullptr && spanned->getIntValue() == 1) {
                env::Trace::traceErrorFormat("%s: child pool %s is already spanned", fl.name(), child.c_str());
                return RESULT_POOL_NOT_FOUND;
            }
            long long const level = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
            long long const stripe = pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE);
            // The first child sets the values the others are compared with. With stripe sizes 64,
            // 64 and 128 it is the third that ends the call.
            if (first) {
                raidLevel = level;
                stripeSize = stripe;
                first = false;
                continue;
            }
            if (level != raidLevel) {
                env::Trace::traceErrorFormat("%s: child pools' RAID levels mismatch", fl.name());
                return RESULT_LEVEL_REFUSED;
            }
            if (stripe != stripeSize) {
                env::Trace::traceErrorFormat("%s: child pools' stripe sizes mismatch", fl.name());
                return RESULT_CHILD_POOLS;
            }
        }
    }
    adap::VexKitFacade* facade = ctrl::facadeOf(getControllerId(), fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    fwk::dtype::OID oid = getNewPoolOid();
    auto pool = std::make_unique<Pool>(oid, this);
    pool->addAttribute(Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(oid));
    pool->addAttribute(Pool::KEY_TOP_LEVEL_SYSTEM_OID, computl::Util::makeOidStringValue(getOID()));
    pool->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(raidLevel));
    pool->addAttribute(Pool::KEY_STRIPE_SIZE, new fwk::dtype::IntegralValue(stripeSize));
    // The pool names its children and gets no drive list, which is how hasAssociatedPool knows to
    // pass over it.
    pool->addAttribute(Pool::KEY_POOL_REF, pools::textCollection(std::vector<std::string>(childPoolOids.begin(), childPoolOids.end())));
    facade->storeNewPool(pool.release(), *this);
    poolOid = computl::Util::makeOidBuf(oid);
    env::Trace::traceInfoFormat("%s: spanned pool %s created", fl.name(), poolOid.c_str());
    return 0;
}

// Changes a pool only while it has no array. All the attributes populatePool writes are replaced
// by those of the request, so the caller has to fill in the complete descriptor and not just what
// differs.
uint32_t InternalController::modifyStoragePool(std::string poolOid, PoolDescriptor& request) {
    env::FunctionLogger fl("InternalController::modifyStoragePool");
    fwk::dtype::OID oid;
    {
        fwk::rep::RepositoryReadLock lock;
        Pool* pool = poolWithOid(this, poolOid, fl.name(), "repPool Object is NULL");
        if (pool == nullptr) {
            env::Trace::traceErrorFormat("InternalControllermodifyStoragePool...Pool not found");
            return RESULT_POOL_NOT_FOUND;
        }
        if (hasConcreteArray(pool)) {
            env::Trace::traceErrorFormat("InternalController:modifyStoragePool Pool not empty");
            return RESULT_POOL_CONCRETE;
        }
        // Only the OID leaves this block. The lock has to be released before
        // validatePoolDescriptor, which takes its own: a second hold by the same thread can
        // deadlock against a waiting writer.
        oid = pool->getOID();
    }
    uint32_t const status = validatePoolDescriptor(request);
    if (status != 0) return status;
    // A new object with the stored pool's OID, so the repository takes it as a change to that
    // pool.
    auto change = std::make_unique<Pool>(oid, this);
    populatePool(change.get(), request, spannedLevel(request.raidLevel));
    modifyRepositoryObject(change.release(), nullptr);
    return 0;
}

// Fills the descriptor from the stored pool under one read lock, so that its values belong
// together. Drives and arrays are appended to the lists in `request`, which should be empty
// beforehand.
uint32_t InternalController::getStoragePool(std::string poolOid, PoolDescriptor& request) {
    env::FunctionLogger fl("InternalController::getStoragePool");
    request.poolOnSSD = false;
    fwk::rep::RepositoryReadLock lock;
    ctrl::ObjectList list = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
    if (list->empty()) return RESULT_POOL_NOT_FOUND;
    if (list->size() > 1) throw QVK_EXCEPTION(fl.name(), 1, "Pool OID not unique");
    auto* pool = dynamic_cast<Pool*>(list->front());
    if (pool == nullptr) {
        env::Trace::traceErrorFormat("%s Pool is null", fl.name());
        throw QVK_EXCEPTION(fl.name(), 1, "Pool is null");
    }
    request.raidLevel = static_cast<RAIDLevel>(pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL));
    request.stripeSize = static_cast<uint32_t>(pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE));
    request.spanDepth = static_cast<uint32_t>(pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH));
    if (isQVController()) {
        request.encryption = static_cast<uint32_t>(pool->getValueAttributeInt(Pool::KEY_ENCRYPTION));
        request.piType = static_cast<uint32_t>(pool->getValueAttributeInt(Pool::KEY_PI_TYPE));
    }
    if (isIR2CtrlTLS() || isIR3CtrlTLS()) request.piType = static_cast<uint32_t>(pool->getValueAttributeInt(Pool::KEY_PI_TYPE));
    request.poolName = pool->getValueAttributeStr(Pool::KEY_POOL_NAME);
    request.poolOid = computl::Util::makeOidBuf(pool->getOID());
    for (std::string const& drive : textsOf(collectionOf(*pool, Pool::KEY_DRIVES))) request.drives.push_back(drive);
    fwk::dtype::CollectionAttribute* arrays = collectionOf(*pool, Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "Pool ARRAY_REF Collection is NULL");
    for (std::string const& arrayOid : textsOf(arrays)) {
        ctrl::ObjectList found = ctrl::objectsWithText(nullptr, arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
        // An array the repository does not hold is left out of the list and does not fail the
        // call.
        if (found->empty()) continue;
        auto* array = dynamic_cast<Array*>(found->front());
        QVK_VERIFY(array != nullptr, fl.name(), "Array is NULL");
        env::Trace::traceDebugFormat("%s Adding array to pool descriptor", fl.name());
        // The list gets the stored objects themselves, not copies, so they are not to be changed
        // in place.
        request.arrays.push_back(array);
    }
    return 0;
}

// A pool counts as concrete once its array list has an entry. A null pool and a pool without the
// collection both fail the check below and are not reported as empty.
bool InternalController::hasConcreteArray(fwk::dtype::Component* pool) {
    env::FunctionLogger fl("InternalController::hasConcreteArray");
    fwk::dtype::CollectionAttribute* arrays = pool == nullptr ? nullptr : collectionOf(*pool, Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    return arrays->numElements() > 0;
}

// Tells whether another pool of this controller lists the drive. Pass the OID of the pool the
// question is asked for, so that its own drive list does not count against it.
bool InternalController::hasAssociatedPool(std::string driveDescriptor, std::string poolOid) {
    env::FunctionLogger fl("InternalController::hasAssociatedPool");
    fwk::rep::RepositoryReadLock lock;
    ctrl::ObjectList list = ctrl::objectsOfType(this, typeid(Pool));
    if (list->empty()) {
        env::Trace::traceInfoFormat("Leaving InternalControllerhasAssociatedPool()");
        return false;
    }
    for (fwk::dtype::RepositoryObject* object : *list) {
        auto* pool = dynamic_cast<Pool*>(object);
        QVK_VERIFY(pool != nullptr, fl.name(), "pool Object is NULL");
        std::string const own = textOr(*pool, Pool::KEY_POOL_OID, std::string());
        // A spanned pool made of child pools has no drive list of its own and holds no drive.
        if (pool->getAttribute(Pool::KEY_DRIVES) == nullptr) continue;
        // The key is known to hold something at this point, so null means an attribute that is not
        // a collection.
        fwk::dtype::CollectionAttribute* drives = collectionOf(*pool, Pool::KEY_DRIVES);
        QVK_VERIFY(drives != nullptr, fl.name(), "driveDescList Object is NULL");
        if (own == poolOid) continue;
        for (std::string const& descriptor : textsOf(drives)) {
            if (descriptor == driveDescriptor) {
                env::Trace::traceInfoFormat("Leaving InternalControllerhasAssociatedPool() Found associated pool %s",
                                            own.c_str());
                return true;
            }
        }
    }
    return false;
}

// A pool without arrays is only removed from the repository. One with arrays is refused unless
// `deleteVolumes` is set; then its volumes are deleted on the card and the resulting changes to
// arrays, spares, drives and pools are delivered in one transaction.
uint32_t InternalController::deleteStoragePool(std::string poolOid, bool deleteVolumes) {
    env::FunctionLogger fl("InternalController::deleteStoragePool");
    bool concrete = false;
    fwk::dtype::OID oid;
    fwk::dtype::TopLevelSystem* poolSystem = nullptr;
    std::vector<int> targets;  // of the pool's volumes, for the clock of the jobs their deletion ends
    {
        fwk::rep::RepositoryReadLock lock;
        ctrl::ObjectList list = ctrl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
        if (list->empty()) {
            env::Trace::traceDebugFormat("%s -  Pool not found, PoolID: %s", fl.name(), poolOid.c_str());
            return RESULT_POOL_NOT_FOUND;
        }
        auto* pool = dynamic_cast<Pool*>(list->front());
        QVK_VERIFY(pool != nullptr, fl.name(), "dynamic_cast on Pool failed");
        // These values are copied out because the lock ends with this block and the stored pool
        // must not be used after it.
        concrete = hasConcreteArray(pool);
        oid = pool->getOID();
        poolSystem = pool->getTopLevelSystem();
        std::unique_ptr<std::list<VirtualDisk*>> const volumes = pool->getLdList();
        for (VirtualDisk* vd : *volumes)
            if (vd != nullptr) targets.push_back(static_cast<int>(vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID)));
    }
    if (!concrete) {
        // No volume has to be deleted on the card for such a pool, so neither the facade nor a
        // transaction of its own is needed here.
        deleteRepositoryObject(new Pool(oid, poolSystem));
        return 0;
    }
    if (!deleteVolumes) return RESULT_POOL_CONCRETE;

    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    if (facade == nullptr) return ctrl::NO_FACADE_STATUS;
    // The controller's clock for the jobs the deletion of the pool's volumes kills, read before
    // the transaction opens and only when one of them has a job at work.
    std::optional<uint32_t> const clock = clockForJobsOn(targets);
    return runGuarded(fl.name(), [&](fwk::dvapi::TransactionId transaction) -> uint32_t {
        // The pool is looked up again: the transaction keeps it from changing from here on.
        Pool* pool = poolWithOid(nullptr, poolOid, fl.name(), "dynamic_cast on Pool failed");
        if (pool == nullptr) return RESULT_POOL_NOT_FOUND;
        std::unique_ptr<std::list<VirtualDisk*>> volumes = pool->getLdList();
        uint32_t status = 0;
        bool deletedOne = false;
        VirtualDisk* failed = nullptr;
        for (VirtualDisk* vd : *volumes) {
            QVK_VERIFY(vd != nullptr, fl.name(), "dynamic_cast on VirtualDisk failed");
            auto const targetId = static_cast<uint8_t>(vd->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID));
            // The card is asked first and the repository follows, volume by volume, so an event
            // goes out only for a volume the card has really deleted.
            status = facade->deleteLD(controllerId, targetId);
            if (status != 0) {
                failed = vd;
                // Stops at the first failure; the volumes after it stay on the card and in the
                // repository.
                break;
            }
            deletedOne = true;
            // The card's operations on each volume end with it, as with a deletion of the volume
            // alone: none of its jobs may name the next volume made on its target.
            deliverVolumeJobsEnded(transaction, targetId, clock);
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, new VirtualDisk(vd->getOID(), this));
        }
        if (status != 0) {
            // Volumes deleted before the failure have changed what the arrays hold, so the arrays
            // are refreshed through the volume that is left. When the very first deletion fails
            // nothing has changed and the refresh is skipped. The arrays and the pool itself are
            // kept in either case.
            if (deletedOne && failed != nullptr) {
                ctrl::OwnedObjects refreshed(refreshArrays(failed));
                ctrl::deliverModifications(transaction, *refreshed);
            }
            // The library's 12 and 24 are turned into the controller object's own result codes;
            // other values are passed on unchanged.
            if (status == 12) return RESULT_LIBRARY_12;
            if (status == 24) return RESULT_LIBRARY_24;
            return status;
        }

        fwk::dtype::CollectionAttribute* arrays = collectionOf(*pool, Pool::KEY_ARRAY_REF);
        QVK_VERIFY(arrays != nullptr, fl.name(), "CollectionAttribute not found");
        pools::ArrayNumbers numbers;
        // Has to follow the deletions on the card: only then does the configuration show the
        // numbers the remaining arrays end up with.
        numbers.readConfigured(controllerId, this);
        pools::SpareLists spares;
        for (std::string const& arrayOid : textsOf(arrays)) {
            ctrl::ObjectList found = ctrl::objectsWithText(nullptr, arrayOid, Array::KEY_ARRAY_OID, typeid(Array));
            auto* array = found->empty() ? nullptr : dynamic_cast<Array*>(found->front());
            QVK_VERIFY(array != nullptr, fl.name(), "Array Object is NULL");
            // Taken afresh for each array, since the removal of an earlier one may have moved it.
            // The deletion event below does not alter it, because delivered events are not applied
            // before the transaction ends.
            long long const r = numbers.current(*array);
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, new Array(array->getOID(), this));
            // Both this call and closesGapAbove work from the state before the array is recorded
            // as deleted, so they must stay ahead of remove().
            pools::cleanUpSpares(this, r, spares, fl.name(), numbers.closesGapAbove(this, r, fl.name()));
            numbers.remove(this, *array, fl.name());
        }
        // Delivered after the loop, when the lists and numbers are final, so no spare or array
        // gets a separate event for each deleted array.
        pools::deliverSpares(transaction, this, spares);
        numbers.deliver(transaction, this);
        ctrl::OwnedObjects drives(modifyDrivesForPool(pool));
        ctrl::deliverModifications(transaction, *drives);
        // A controller left with no array takes the pools the card emptied with it.
        for (fwk::dtype::OID const& gone : pools::poolsGoneWithTheLastArray(this, numbers, pool->getOID()))
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, new Pool(gone, poolSystem));
        // The pool's own deletion comes last. The loop above was told to leave this pool out, so
        // it is not deleted twice.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction, new Pool(pool->getOID(), poolSystem));
        return 0u;
    });
}

}  // namespace vxk::dtype
