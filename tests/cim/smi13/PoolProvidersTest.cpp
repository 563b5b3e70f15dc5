// The concrete and primordial storage pool providers through the CIM host stand-in, over the real
// storage adapter and the simulated card. Pool and volume changes are made the way the controller
// object and the event handler make them: as repository transactions.

#include "tests/cim/DeliveredIndications.h"
#include "cim/adap/CimInstance.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/blockservices/StoragePoolProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "env/Trace.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/cim/smi13/TwinControllerRecords.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::inTransaction;
using cimtest::modifyInts;
using cimtest::contains;
using cimtest::itemWith;
using cimtest::linkedProvider;
using cimtest::pathOf;
using cimtest::property;
namespace bs = cim::prov::smi13::dod::blockservices;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;

// One GiB as an unsigned 64-bit value, 1073741824 bytes. The 64-bit type matters for products such
// as 8 * GIB, which no longer fit in 32 bits.
constexpr unsigned long long GIB = 1ULL << 30;
// The command code handed to injectStatus when the write-cache policy test wants the simulated
// card to refuse the change of a volume's properties.
constexpr uint32_t OP_LD_PROPS_SET = 0x03040000;

// The address text that begins the InstanceIDs these tests build, as in sasOf(0) + "_Storage
// Pool_" + the pool OID. It is read through the adapter, so the expectations hold for the built-in
// topology as well as for a loaded one.
std::string sasOf(unsigned controllerId) {
    return vxk::dtype::InternalController::getControllerSasAddress(controllerId);
}

// Collects the stored objects of type T over every controller's system, so callers filter by
// controller themselves. The read lock covers only the collecting: the pointers are used after it
// has ended, which is why a test fetches the OID and the system of an object before the deletion
// of that object is delivered.
template <typename T>
std::vector<T*> objects() {
    fwk::rep::RepositoryReadLock lock;
    dl::ObjectList list = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(T)));
    std::vector<T*> result;
    // One entry goes in for each object listed, so the size of the result is also the number
    // stored; several tests compare that number before and after a refused request.
    for (auto* object : *list)
        result.push_back(dynamic_cast<T*>(object));
    return result;
}


// The volume of target id `targetId` on controller 0.
VirtualDisk* volumeOf(long long targetId) {
    // A target id is matched together with controller id 0, so a volume with the same target id on
    // another controller is not taken by chance. The look-up follows the stored target id: once a
    // test commits another id to the volume, the old id no longer finds it.
    for (VirtualDisk* volume : objects<VirtualDisk>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
        if (controller->getControllerId() == 0 && volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == targetId)
            return volume;
    }
    // Null tells the caller that no such volume is stored; the tests assert on it before they use
    // the pointer.
    return nullptr;
}

// A pool of the controller-line controller 0 (the integrated-RAID stand-in has pools too).
Pool* poolOfController0() {
    // Takes the first matching pool in the order of the repository, whichever array it lies on.
    // Tests that depend on the pool of array 0 start from poolOfArray0() instead.
    for (Pool* pool : objects<Pool>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
        if (controller->isQVController() && controller->getControllerId() == 0)
            return pool;
    }
    return nullptr;
}

// The stored record whose attributes hold the mixing rules, stripe limits and RAID level flags
// that tests switch. It is another object than the InternalController, which is the system that
// pools, drives and volumes hang under. The first record with the id wins, so a test that adds
// twin records must not rely on this look-up afterwards.
vxk::dtype::Controller* inventoryOf(unsigned controllerId) {
    for (auto* controller : objects<vxk::dtype::Controller>())
        if (controller->getValueAttributeInt(dl::ctrlattr::CONTROLLER_ID) == controllerId)
            return controller;
    return nullptr;
}

// The texts of `pool`'s collection `key` (its drive descriptors, its array references), read
// under a hold.
std::vector<std::string> collectionTexts(Pool* pool, int key) {
    // The texts are copied out while the hold lasts, so the result can be used later inside a
    // transaction without touching the pool again.
    fwk::rep::RepositoryReadLock lock;
    std::vector<std::string> values;
    fwk::dtype::CollectionIterator it = pool->getCollectionAttribute(key)->iterator();
    while (it.hasNext())
        values.push_back(it.nextValue()->getStrValue(false));
    return values;
}

// The reverse of collectionTexts: builds a new collection for addAttribute from plain texts. An
// empty list gives a collection without elements, not a missing attribute, and the tests of pools
// without drives or arrays depend on that difference.
fwk::dtype::CollectionAttribute* texts(const std::vector<std::string>& values) {
    auto* collection = new fwk::dtype::CollectionAttribute();
    for (auto const& value : values)
        collection->addElement(new fwk::dtype::StringValue(value.c_str()));
    return collection;
}

// A pool of controller `controller` as the controller object files one, with the given drives and
// arrays.
Pool* newPool(fwk::dtype::TopLevelSystem* controller, const std::string& name, long long raidLevel,
              const std::vector<std::string>& drives, const std::vector<std::string>& arrays) {
    // The same text serves as the repository OID and as the pool OID shown in the key. A pool
    // named "late" gets "testpool-late", so its InstanceID is the controller address followed by
    // "_Storage Pool_testpool-late", and a test can rebuild the OID from the name to delete the
    // pool.
    std::string const oidText = "testpool-" + name;
    fwk::dtype::OID const oid(oidText.c_str(), static_cast<int>(oidText.size()));
    auto* pool = new Pool(oid, false, controller);
    pool->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(raidLevel));
    // A stripe size is stored as a power of two in blocks: code 7 is 128 blocks, or 65536 bytes on
    // 512-byte drives. The code must be one that has a size, because a pool with code 12 has its
    // methods refused.
    pool->addAttribute(Pool::KEY_STRIPE_SIZE, new fwk::dtype::IntegralValue(7));
    pool->addAttribute(Pool::KEY_DRIVES, texts(drives));
    pool->addAttribute(Pool::KEY_ARRAY_REF, texts(arrays));
    pool->addAttribute(Pool::KEY_POOL_NAME, new fwk::dtype::StringValue(name.c_str()));
    pool->addAttribute(Pool::KEY_POOL_OID, new fwk::dtype::StringValue(oidText.c_str()));
    pool->addAttribute(Pool::KEY_SPAN_DEPTH, new fwk::dtype::IntegralValue(1));
    // The pool is not stored yet. The caller may still replace attributes, as the twin-b case does
    // with the pool OID, and then hands the object to deliverCreationEvent inside a transaction.
    return pool;
}

// Runs each test against a fresh sandbox. A test first loads a topology if it needs its own, then
// calls start(), then edits stored objects through transactions and reads the effect back through
// the host. Look-ups such as objects() and inventoryOf() come after start().
class PoolProvidersTest : public cimtest::SimCardHostTest {
protected:
    // The host starts in each test, over the card's topology (the built-in one unless the test
    // loaded another).
    void SetUp() override { m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>(); }
    // Must come after loadTopologyText, since the host is started over the topology that the card
    // has at that moment. The persistence test calls it a second time, once the old host is gone
    // and the repository has been restarted.
    void start() { startHost(); }
    // Starts with controller 0 allowing every drive mix: its primordial pools are "Global" and
    // "DFF".
    void startAllowingEveryMix() {
        start();
        // All three flags are needed. With the first of them off and the other two on, the drives
        // would be split into "HDD" and "SSD" pools, and the tests that address "_Global" would
        // not find it in the listing.
        vxk::dtype::Controller* inventory = inventoryOf(0);
        modifyInts(inventory, {{dl::ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD, 1}});
        modifyInts(inventory, {{dl::ctrlattr::ALLOW_SSD_MIX_IN_LD, 1}});
        modifyInts(inventory, {{dl::ctrlattr::ALLOW_MIX_IN_LD, 1}});
    }
    // Lists a class given by its bare name and returns each instance as text with one "  Name =
    // value" line per property, which contains(), itemWith() and property() then search. A failed
    // listing is reported as a test failure but does not end the test.
    std::vector<std::string> instances(const std::string& className) {
        cimhost::Answer const a = m_Host->enumerateInstances("root/qvk:" + className);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items;
    }
    // The first drive of the pool whose InstanceID is `id` (null when none is stored).
    vxk::dtype::PhysicalDrive* firstDriveOfPool(const std::string& id) {
        // The hold spans the whole search, including the drive look-up; objects() takes its own
        // read lock inside it, so the two holds nest.
        fwk::rep::RepositoryReadLock lock;
        for (Pool* pool : objects<Pool>()) {
            // The pool key is rebuilt in the form the provider shows, with the address of
            // controller 0. An id that begins with another controller's address therefore matches
            // nothing.
            if (id != sasOf(0) + "_Storage Pool_" + pool->getValueAttributeStr(Pool::KEY_POOL_OID))
                continue;
            // The first text of the pool's drive collection is a drive descriptor, which is
            // resolved within the pool's own system. This expects a pool that records at least one
            // drive.
            fwk::dtype::CollectionIterator it = pool->getCollectionAttribute(Pool::KEY_DRIVES)->iterator();
            dl::ObjectList const found =
                dl::objectsWithText(pool->getTopLevelSystem(), it.nextValue()->getStrValue(false),
                                    dl::pdattr::DRIVE_DESCRIPTOR, typeid(vxk::dtype::PhysicalDrive));
            // When the descriptor names no stored drive, the search goes on with the next pool and
            // ends in null if none fits.
            if (!found->empty())
                return dynamic_cast<vxk::dtype::PhysicalDrive*>(found->front());
        }
        return nullptr;
    }
    // The instance of controller 0's pool on array 0.
    std::string poolOfArray0() {
        // Returns the whole instance text, not the path; callers pass it to pathOf() or
        // property(). The text "= {0}" with both braces accepts a pool whose list is exactly array
        // 0, so neither {10} nor a list of several arrays such as {0,1} is taken.
        for (auto const& pool : instances("QVK_StoragePool"))
            if (contains(pool, "InstanceID=\"" + sasOf(0) + "_Storage Pool") &&
                contains(pool, "\n  OtherIdentifyingInfo = {0}"))
                return pool;
        // An empty text means that no pool matched. Callers check for it, or for "<absent>" after
        // asking it for a property.
        return "";
    }
    // Separates two kinds of result. The CIM status of the call must be 0 here, while the method's
    // own return code is the first item, as "return = 5", followed by one "out Name = value" item
    // for each out-parameter. Tests of refused methods therefore compare items[0], not the status.
    std::vector<std::string> invoke(const std::string& path, const std::string& method,
                                    const std::vector<std::string>& args) {
        cimhost::Answer const a = m_Host->invokeMethod(path, method, args);
        EXPECT_EQ(0, a.rc) << method << ": " << a.message;
        return a.items;
    }
    // Limits the search to pool indications delivered after the first `from` ones. A test notes
    // the number delivered before its first change, so that indications from the start-up are not
    // counted.
    std::vector<std::string> indicationsOf(std::size_t from, const std::string& kind) {
        // The qualification is required: this two-argument function hides the inherited one of the
        // same name, and an unqualified call with three arguments would not compile.
        return SimCardHostTest::indicationsOf(from, kind, "QVK_StoragePool");
    }

};

// Drives of 1 GiB in one enclosure; every RAID level the card builds, the spanned ones over two
// arrays, each with a 1 GiB volume.
const char* const ALL_LEVELS_TOPOLOGY = R"({"controllers": [{
  "sasAddress": "0x500605B0000000AA",
  "enclosures": [{"deviceId": 252, "slots": 40}],
  "drives": [
    {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 1},  {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 1},
    {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 1},  {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 1},
    {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 1},  {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 1},
    {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 1},  {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 1},
    {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 1},  {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 1},
    {"deviceId": 10, "enclosure": 252, "slot": 10, "sizeGiB": 1}, {"deviceId": 11, "enclosure": 252, "slot": 11, "sizeGiB": 1},
    {"deviceId": 12, "enclosure": 252, "slot": 12, "sizeGiB": 1}, {"deviceId": 13, "enclosure": 252, "slot": 13, "sizeGiB": 1},
    {"deviceId": 14, "enclosure": 252, "slot": 14, "sizeGiB": 1}, {"deviceId": 15, "enclosure": 252, "slot": 15, "sizeGiB": 1},
    {"deviceId": 16, "enclosure": 252, "slot": 16, "sizeGiB": 1}, {"deviceId": 17, "enclosure": 252, "slot": 17, "sizeGiB": 1},
    {"deviceId": 18, "enclosure": 252, "slot": 18, "sizeGiB": 1}, {"deviceId": 19, "enclosure": 252, "slot": 19, "sizeGiB": 1},
    {"deviceId": 20, "enclosure": 252, "slot": 20, "sizeGiB": 1}, {"deviceId": 21, "enclosure": 252, "slot": 21, "sizeGiB": 1},
    {"deviceId": 22, "enclosure": 252, "slot": 22, "sizeGiB": 1}, {"deviceId": 23, "enclosure": 252, "slot": 23, "sizeGiB": 1},
    {"deviceId": 24, "enclosure": 252, "slot": 24, "sizeGiB": 1}, {"deviceId": 25, "enclosure": 252, "slot": 25, "sizeGiB": 1},
    {"deviceId": 26, "enclosure": 252, "slot": 26, "sizeGiB": 1}, {"deviceId": 27, "enclosure": 252, "slot": 27, "sizeGiB": 1},
    {"deviceId": 28, "enclosure": 252, "slot": 28, "sizeGiB": 1}, {"deviceId": 29, "enclosure": 252, "slot": 29, "sizeGiB": 1},
    {"deviceId": 30, "enclosure": 252, "slot": 30, "sizeGiB": 1}, {"deviceId": 31, "enclosure": 252, "slot": 31, "sizeGiB": 1}],
  "arrays": [
    {"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]}, {"ref": 2, "drives": [4, 5, 6]},
    {"ref": 3, "drives": [7, 8, 9, 10]}, {"ref": 4, "drives": [11, 12]}, {"ref": 5, "drives": [13, 14]},
    {"ref": 6, "drives": [15, 16, 17]}, {"ref": 7, "drives": [18, 19, 20]},
    {"ref": 8, "drives": [21, 22, 23, 24]}, {"ref": 9, "drives": [25, 26, 27, 28]}],
  "logicalDrives": [
    {"targetId": 0, "name": "r0", "raidLevel": 0, "arrays": [0], "sizeGiB": 1},
    {"targetId": 1, "name": "r1", "raidLevel": 1, "arrays": [1], "sizeGiB": 1},
    {"targetId": 2, "name": "r5", "raidLevel": 5, "arrays": [2], "sizeGiB": 1},
    {"targetId": 3, "name": "r6", "raidLevel": 6, "arrays": [3], "sizeGiB": 1},
    {"targetId": 4, "name": "r10", "raidLevel": 1, "arrays": [4, 5], "sizeGiB": 1},
    {"targetId": 5, "name": "r50", "raidLevel": 5, "arrays": [6, 7], "sizeGiB": 1},
    {"targetId": 6, "name": "r60", "raidLevel": 6, "arrays": [8, 9], "sizeGiB": 1}]
}]})";

// Ties each volume of the topology to its pool and checks the pool's space against the drives left
// after redundancy. The volumes are found by name, because the rows carry names, and the pools
// through AffectedComponent, because each pool here holds exactly one volume.
TEST_F(PoolProvidersTest, PoolCapacityForEveryRaidLevelIncludingSpans) {
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(ALL_LEVELS_TOPOLOGY))
        << adaptertest::SimCard::get().lastError();
    start();
    struct Row {
        const char* volume;   // the pool's only volume
        long long raidLevel;  // as the pool records it
        // The drives that remain for data once mirrors and parity are taken off; each holds 1 GiB.
        // For r60, two arrays of four drives make eight, less two parity drives in each array,
        // which leaves 4.
        unsigned long long dataDrives;
    };
    // The topology enters r10, r50 and r60 with the level of one array (1, 5 and 6) over two
    // arrays each; the spanning makes them 10, 50 and 60.
    Row const rows[] = {{"r0", 0, 2}, {"r1", 1, 1}, {"r5", 5, 2}, {"r6", 6, 2}, {"r10", 10, 2}, {"r50", 50, 4}, {"r60", 60, 4}};
    std::vector<std::string> pools;
    for (auto const& pool : instances("QVK_StoragePool"))
        if (contains(pool, "InstanceID=\"" + sasOf(0) + "_"))
            pools.push_back(pool);
    ASSERT_EQ(std::size(rows), pools.size());
    for (Row const& row : rows) {
        SCOPED_TRACE(row.volume);
        // The pool holding the volume is the one whose AffectedComponent names its target id.
        VirtualDisk* volume = nullptr;
        // The target id is looked up by the volume's name, so that the row need not repeat the
        // number from the topology.
        for (VirtualDisk* candidate : objects<VirtualDisk>())
            if (candidate->getValueAttributeStr(VirtualDisk::KEY_NAME) == row.volume)
                volume = candidate;
        ASSERT_NE(nullptr, volume);
        // AffectedComponent joins the controller address and the target id without a separator.
        std::string const affected =
            sasOf(0) + volume->getValueAttributeStr(VirtualDisk::KEY_TARGET_ID);
        // The line break at the end of the searched text keeps target id 1 from matching a longer
        // id that begins with 1, and the one at its start ties the match to the beginning of a
        // property line.
        std::string const pool = itemWith(pools, "\n  AffectedComponent = " + affected + "\n");
        ASSERT_NE("", pool);
        unsigned long long const total = std::stoull(property(pool, "TotalManagedSpace"));
        unsigned long long const consumed = std::stoull(property(pool, "StoragePool_SpaceConsumed"));
        unsigned long long const remaining = std::stoull(property(pool, "RemainingManagedSpace"));
        // The provider reports usable bytes, not raw ones. For r5, three drives of 1 GiB show 2
        // GiB in total, of which the 1 GiB volume consumes 1 and leaves 1.
        EXPECT_EQ(row.dataDrives * GIB, total);
        EXPECT_EQ(GIB, consumed);
        EXPECT_EQ(total - consumed, remaining);
        EXPECT_EQ("{2}", property(pool, "OperationalStatus"));
        EXPECT_EQ("false", property(pool, "Primordial"));
        // No mixing is allowed on this controller, so the parent is the primordial pool for one
        // interface and one kind of medium. Allowing a mix changes this name, as the commit tests
        // below show.
        EXPECT_EQ(sasOf(0) + "_SASHDD", property(pool, "Parentstoragepool_InstanceID"));
        // Each instance is found again by its path.
        cimhost::Answer const one = m_Host->getInstance(pathOf(pool));
        ASSERT_EQ(0, one.rc) << one.message;
        // The get must answer with the same key it was asked for, which catches a look-up that
        // lands on a neighbouring pool.
        EXPECT_EQ(pathOf(pool), pathOf(one.items[0]));
    }
}

// A pool's bytes count in the block size of its first drive; that size is kept between requests,
// and a commit that changes it on the drive is seen by the next listing.
TEST_F(PoolProvidersTest, PoolCapacityFollowsItsFirstDrivesBlockSizeAcrossCommits) {
    start();
    std::string const id = property(poolOfArray0(), "InstanceID");
    ASSERT_NE("<absent>", id);
    vxk::dtype::PhysicalDrive* first = firstDriveOfPool(id);
    ASSERT_NE(nullptr, first);
    // Lists afresh on each call, so each comparison goes through the provider's kept values and
    // cannot reuse an earlier answer.
    auto total = [&]() {
        return std::stoull(property(itemWith(instances("QVK_StoragePool"), "InstanceID=\"" + id + "\""),
                                    "TotalManagedSpace"));
    };
    // The drive is set to 512 first, so that the baseline does not depend on the block size the
    // topology gave it.
    modifyInts(first, {{dl::pdattr::USER_DATA_BLOCK_SIZE, 512}});
    unsigned long long const at512 = total();
    ASSERT_GT(at512, 0u);
    struct Row {
        long long blockSize;
        unsigned long long times;
    } const rows[] = {{4096, 8}, {0, 1}, {4096, 8}, {512, 1}};
    // The number of blocks stays the same, so 4096-byte blocks give 4096 / 512 = 8 times the
    // bytes, and a size of 0 gives the same total here as 512. Each row expects another total than
    // the row before it, so a kept value that missed the commit fails at once.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.blockSize);
        modifyInts(first, {{dl::pdattr::USER_DATA_BLOCK_SIZE, row.blockSize}});
        EXPECT_EQ(at512 * row.times, total());
    }
}

// A pool whose drive tells no known block size counts its bytes in the block size its request
// stands at: in a listing, that of the pool before it; in a get of the pool alone, none. What a
// pool shows is kept between requests, its bytes are not: each request counts them anew.
TEST_F(PoolProvidersTest, APoolWhoseDriveTellsNoBlockSizeCountsInItsRequestsBlockSize) {
    start();
    std::vector<std::string> const listed = instances("QVK_StoragePool");
    // At least two pools are needed, since the case under test takes its block size from a pool
    // listed earlier.
    ASSERT_GT(listed.size(), 1u);
    // The last pool listed of controller 0: a pool with a known block size is listed before it.
    std::string last;
    for (std::string const& pool : listed)
        if (contains(pool, "InstanceID=\"" + sasOf(0) + "_Storage Pool_"))
            last = pool;
    ASSERT_NE("", last);
    // The pool must not open the listing: the first one has no pool before it to take a block size
    // from, and would count as it does in a get of its own.
    ASSERT_NE(listed.front(), last);
    std::string const id = property(last, "InstanceID");
    vxk::dtype::PhysicalDrive* first = firstDriveOfPool(id);
    ASSERT_NE(nullptr, first);
    // 1024 stands for a size the provider does not know. The change affects only how blocks turn
    // into bytes; the pool's blocks stay as they were.
    modifyInts(first, {{dl::pdattr::USER_DATA_BLOCK_SIZE, 1024}});
    auto inListing = [&]() {
        return property(itemWith(instances("QVK_StoragePool"), "InstanceID=\"" + id + "\""), "TotalManagedSpace");
    };
    // Asks for the pool by its path, a request in which no other pool is worked out before it.
    auto alone = [&]() {
        cimhost::Answer const one = m_Host->getInstance(pathOf(last));
        EXPECT_EQ(0, one.rc) << one.message;
        return one.items.empty() ? std::string("<none>") : property(one.items[0], "TotalManagedSpace");
    };
    std::string const listedBytes = inListing();
    EXPECT_NE("0", listedBytes);
    // The total is the same as before the change, because the pool listed before it has the block
    // size that this pool's own drive had.
    EXPECT_EQ(property(last, "TotalManagedSpace"), listedBytes);
    // With no block size to fall back on, the blocks are multiplied by nothing and the total is 0.
    EXPECT_EQ("0", alone());
    // The two requests take turns once more. If either of them kept the bytes, the other would now
    // show them: 0 in the listing, or the listed total in the get.
    EXPECT_EQ(listedBytes, inListing());
    EXPECT_EQ("0", alone());
}

// What a pool's instance is made from (its own values, its arrays' blocks, its first drive's kind,
// the controller's mixing rules, the volumes on its array) is kept between requests until a
// commit: each commit to one of them is seen by the next listing and the next get.
TEST_F(PoolProvidersTest, APoolInstanceFollowsCommitsToItsArraysDrivesAndVolumes) {
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(ALL_LEVELS_TOPOLOGY))
        << adaptertest::SimCard::get().lastError();
    start();
    // The pool of array 0 is RAID 0 over drives 0 and 1 and holds the one volume r0.
    std::string const id = property(poolOfArray0(), "InstanceID");
    ASSERT_NE("<absent>", id);
    vxk::dtype::Array* array = nullptr;
    // Array numbers are matched together with the controller, since the list holds the arrays of
    // every system.
    for (auto* candidate : objects<vxk::dtype::Array>())
        if (dynamic_cast<vxk::dtype::InternalController*>(candidate->getTopLevelSystem())->getControllerId() == 0 &&
            candidate->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == 0)
            array = candidate;
    vxk::dtype::PhysicalDrive* drive = firstDriveOfPool(id);
    // The objects are fetched before the rows run and reused in all of them. Looking them up
    // inside a row would fail later on, because one row changes this volume's target id from 0 to
    // 17.
    VirtualDisk* volume = volumeOf(0);
    vxk::dtype::Controller* inventory = inventoryOf(0);
    ASSERT_NE(nullptr, array);
    ASSERT_NE(nullptr, drive);
    ASSERT_NE(nullptr, volume);
    ASSERT_NE(nullptr, inventory);
    std::string const sas = sasOf(0);
    // Writes a single attribute in a commit of its own, so each row shows that this one source is
    // noticed, not that some other change cleared the kept values.
    auto commit = [](auto* object, int key, long long value) { modifyInts(object, {{key, value}}); };
    struct Row {
        const char* name;
        std::function<void()> change;
        const char* property;
        std::string expected;
    };
    // The rows build on each other, so their order matters. 8 GiB is written as 16777216 blocks of
    // 512 bytes and comes back whole, as RAID 0 gives up nothing to redundancy; 6 GiB used is
    // 12582912 blocks. Allowing the interface mix joins SAS and SATA rotating drives into "_HDD".
    // Solid-state drives stay split because their own flag is still off, so the next row expects
    // "_SASSSD". States 1 and 0 give the statuses {3} and {6}.
    Row const rows[] = {
        {"array blocks", [&] { commit(array, vxk::dtype::Array::KEY_TOTAL_BLOCKS, 8 * GIB / 512); }, "TotalManagedSpace",
         std::to_string(8 * GIB)},
        {"array used blocks", [&] { commit(array, vxk::dtype::Array::KEY_USED_BLOCKS, 6 * GIB / 512); },
         "StoragePool_SpaceConsumed", std::to_string(6 * GIB)},
        {"controller allows mixing", [&] { commit(inventory, dl::ctrlattr::ALLOW_MIX_IN_LD, 1); },
         "Parentstoragepool_InstanceID", sas + "_HDD"},
        {"drive becomes a solid-state one", [&] { commit(drive, dl::pdattr::MEDIA_TYPE, 1); },
         "Parentstoragepool_InstanceID", sas + "_SASSSD"},
        {"volume degrades", [&] { commit(volume, VirtualDisk::KEY_STATE, 1); }, "OperationalStatus", "{3}"},
        {"volume fails", [&] { commit(volume, VirtualDisk::KEY_STATE, 0); }, "OperationalStatus", "{6}"},
        {"volume's cache policy", [&] { commit(volume, vxk::dtype::vdattr::DISK_CACHE_POLICY, 2); },
         "HardDriveWriteCachePolicy", "2"},
        {"volume's target id", [&] { commit(volume, VirtualDisk::KEY_TARGET_ID, 17); }, "AffectedComponent",
         sas + "17"},
        {"pool renamed",
         [&] {
             // The pool to rename is found again inside the change, by system and by the key
             // rebuilt from its pool OID.
             fwk::dtype::TopLevelSystem* const system = array->getTopLevelSystem();
             std::vector<Pool*> const pools = objects<Pool>();
             auto const named = std::find_if(pools.begin(), pools.end(), [&](Pool* candidate) {
                 return candidate->getTopLevelSystem() == system &&
                        id == sas + "_Storage Pool_" + candidate->getValueAttributeStr(Pool::KEY_POOL_OID);
             });
             // A fatal assertion inside a lambda leaves only the lambda. The test then goes on and
             // fails on the comparison after the change.
             ASSERT_NE(pools.end(), named);
             inTransaction([&](fwk::dvapi::TransactionId tid) {
                 // The change object has the OID and the system of the stored pool and only the
                 // attribute that changes; the other attributes of the stored pool stay as they
                 // are.
                 auto* change = new Pool((*named)->getOID(), system);
                 change->addAttribute(Pool::KEY_POOL_NAME, new fwk::dtype::StringValue("renamed"));
                 fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(tid, change);
             });
         },
         "ElementName", "renamed"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Listing before the change makes the provider work out and keep its values, which the
        // commit must then make it drop.
        std::string const listed = itemWith(instances("QVK_StoragePool"), "InstanceID=\"" + id + "\"");
        ASSERT_NE("", listed);
        // The expected value must not be there already, or the row would pass without the commit
        // having any effect.
        ASSERT_NE(row.expected, property(listed, row.property));
        row.change();
        EXPECT_EQ(row.expected,
                  property(itemWith(instances("QVK_StoragePool"), "InstanceID=\"" + id + "\""), row.property));
        // The get by path is checked as well as the listing, since the two reach the pool in
        // different ways.
        cimhost::Answer const one = m_Host->getInstance(pathOf(listed));
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(row.expected, property(one.items[0], row.property));
    }
}

// The volumes allocated from a pool are found through where the controller's arrays and volumes
// sit, kept between requests until a commit: an array given to the pool brings its volumes, a
// deleted volume leaves.
TEST_F(PoolProvidersTest, APoolsVolumesFollowCommitsToItsArraysAndVolumes) {
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(ALL_LEVELS_TOPOLOGY))
        << adaptertest::SimCard::get().lastError();
    start();
    std::string const path = pathOf(poolOfArray0());
    ASSERT_NE("", path);
    std::string poolOid;
    vxk::dtype::Array* array1 = nullptr;
    // An array belongs to a pool through the pool OID stored on the array. The loop reads that OID
    // from array 0 and keeps array 1 as the one to move into the same pool.
    for (auto* array : objects<vxk::dtype::Array>()) {
        if (dynamic_cast<vxk::dtype::InternalController*>(array->getTopLevelSystem())->getControllerId() != 0)
            continue;
        if (array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == 0)
            poolOid = array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
        if (array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == 1)
            array1 = array;
    }
    ASSERT_NE("", poolOid);
    ASSERT_NE(nullptr, array1);
    VirtualDisk* r0 = volumeOf(0);
    ASSERT_NE(nullptr, r0);
    // The target ids of the pool's volumes, in the order answered.
    auto volumesOfPool = [&]() {
        // Asks for the pool's associated volumes with the class filter set and the other filters
        // left open. The order answered is kept, because the test compares positions.
        cimhost::Answer const a = m_Host->associators(path, nullptr, "QVK_StorageVolume", nullptr, nullptr);
        EXPECT_EQ(0, a.rc) << a.message;
        std::vector<std::string> ids;
        for (std::string const& volume : a.items)
            ids.push_back(property(volume, "DeviceID"));
        return ids;
    };
    // One volume before any change; this request also fills the kept placement of arrays and
    // volumes that the commits below must renew.
    std::vector<std::string> const alone = volumesOfPool();
    ASSERT_EQ(1u, alone.size());
    std::string const first = alone[0];
    ASSERT_NE("<absent>", first);
    // Array 1 joins the pool merely by storing that pool's OID. The pool's own list of array
    // references is not touched, so the association must follow the record of the array.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* change = new vxk::dtype::Array(array1->getOID(), array1->getTopLevelSystem());
        change->addAttribute(vxk::dtype::Array::KEY_POOL_OID, new fwk::dtype::StringValue(poolOid.c_str()));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
    std::vector<std::string> const both = volumesOfPool();
    // The volume of array 0 is still first and that of array 1 comes after it.
    ASSERT_EQ(2u, both.size());
    EXPECT_EQ(first, both[0]);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // A deletion is delivered with an object that has only the OID and the system; these
        // identify the stored volume.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new VirtualDisk(r0->getOID(), r0->getTopLevelSystem()));
    });
    // Only the volume that came with array 1 is left, although the pool and both arrays are still
    // stored.
    EXPECT_EQ(std::vector<std::string>{both[1]}, volumesOfPool());
}

// Each reader of where a controller's volumes lie counts a volume on an array by its own rule. With
// array 0 emptied, one volume (degraded, encrypted, cache policy 2) is entered with the spans of a
// row, and each view of array 0 and its pool tells whether it counted the volume there:
//   - the pool's single volume (AffectedComponent): the first span, every span once when spanned;
//   - the pool's status and cache policy: the first span only;
//   - the pool capabilities' encryption: the first span, every span when spanned;
//   - the pool's volumes (Associators): the first span only;
//   - the array's composite extent: a volume whose first span is on it;
//   - the pool's free extent: the first span, every span once when spanned, nothing of a volume
//     whose first span names no array.
// A volume without a span list or a span depth fails the pool's instance and its association
// requests; one without a span depth fails the pool's capabilities. One without a state or a disk
// cache policy fails the pool's instance too; the array's extents count one without a state as
// no volume.
TEST_F(PoolProvidersTest, EachReaderOfAVolumesSpansCountsItByItsOwnRule) {
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(ALL_LEVELS_TOPOLOGY))
        << adaptertest::SimCard::get().lastError();
    start();
    std::string const sas = sasOf(0);
    // Indexed by array reference, 0 or 1, the two arrays that the spans of the rows refer to.
    std::string arrayOid[2];
    std::string poolOid;
    for (auto* array : objects<vxk::dtype::Array>()) {
        if (dynamic_cast<vxk::dtype::InternalController*>(array->getTopLevelSystem())->getControllerId() != 0)
            continue;
        long long const ref = array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF);
        if (ref == 0)
            poolOid = array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
        // The check on the reference also keeps the index within the two elements, since the
        // topology has arrays up to reference 9.
        if (ref == 0 || ref == 1)
            arrayOid[ref] = array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_OID);
    }
    ASSERT_NE("", poolOid);
    ASSERT_NE("", arrayOid[0]);
    ASSERT_NE("", arrayOid[1]);
    std::string const poolPath = pathOf(poolOfArray0());
    ASSERT_NE("", poolPath);
    std::string const poolId = property(poolOfArray0(), "InstanceID");
    // Each view has a key of its own form: the capabilities extend the pool's InstanceID, the
    // composite extent is named by the array's OID, and the free extent by the pool's OID with
    // "_0" after it.
    std::string const capsPath = "root/qvk:QVK_StoragePoolCapabilities.InstanceID=\"" + poolId + "_Storage Capabilities\"";
    std::string const compositePath = "root/qvk:QVK_StoragePoolCompositeExtent.DeviceID=\"" + sas + "_Array_" +
                                      arrayOid[0] + "\",SystemName=\"" + sas + "\"";
    std::string const freePath =
        "root/qvk:QVK_FreeExtent.DeviceID=\"StoragePool_" + poolOid + "_0\",SystemName=\"" + sas + "\"";
    VirtualDisk* r0 = volumeOf(0);
    // r1 stays stored on array 1 during the whole test and is the model for the volume of each
    // row. Its own spans never name array 0, so it does not disturb the views under test.
    VirtualDisk* r1 = volumeOf(1);
    ASSERT_NE(nullptr, r0);
    ASSERT_NE(nullptr, r1);
    // Fetched before r0 is deleted, because the later transactions still need the system.
    fwk::dtype::TopLevelSystem* const system = r0->getTopLevelSystem();
    inTransaction([&](fwk::dvapi::TransactionId tid) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(tid, new VirtualDisk(r0->getOID(), system));
    });

    // What the views said about array 0 and its pool at one moment. A text is filled in only when
    // its instance could be shown, and volumesRc begins at -1 so that an unset result does not
    // pass for success.
    struct Seen {
        bool poolShown = false;
        std::string affected, status, cachePolicy;
        bool capsShown = false;
        std::string encryption;
        int volumesRc = -1;
        std::size_t volumes = 0;
        std::string composite, freeHealth;
    };
    // Asks all views one after the other and records failures of the pool, its capabilities and
    // its associations instead of asserting on them, since some rows expect these to fail.
    auto seen = [&]() {
        Seen s;
        cimhost::Answer const pool = m_Host->getInstance(poolPath);
        s.poolShown = pool.rc == 0 && pool.items.size() == 1;
        if (s.poolShown) {
            s.affected = property(pool.items[0], "AffectedComponent");
            s.status = property(pool.items[0], "OperationalStatus");
            s.cachePolicy = property(pool.items[0], "HardDriveWriteCachePolicy");
        }
        cimhost::Answer const caps = m_Host->getInstance(capsPath);
        s.capsShown = caps.rc == 0 && caps.items.size() == 1;
        if (s.capsShown)
            s.encryption = property(caps.items[0], "Encryption");
        cimhost::Answer const volumes = m_Host->associators(poolPath, nullptr, "QVK_StorageVolume", nullptr, nullptr);
        s.volumesRc = volumes.rc;
        s.volumes = volumes.items.size();
        cimhost::Answer const composite = m_Host->getInstance(compositePath);
        // The extents must answer in each row, also in those where the volume's missing data makes
        // the pool itself fail.
        EXPECT_EQ(0, composite.rc) << composite.message;
        s.composite = composite.items.empty() ? "<none>" : property(composite.items[0], "OperationalStatus");
        cimhost::Answer const free = m_Host->getInstance(freePath);
        EXPECT_EQ(0, free.rc) << free.message;
        s.freeHealth = free.items.empty() ? "<none>" : property(free.items[0], "HealthState");
        return s;
    };
    // The answers with no volume on array 0. The rows are judged by whether a view differs from
    // this.
    Seen const empty = seen();
    ASSERT_TRUE(empty.poolShown);
    ASSERT_TRUE(empty.capsShown);
    ASSERT_EQ(0, empty.volumesRc);
    ASSERT_EQ(0u, empty.volumes);
    // The volume entered below has policy 2. If the pool showed 2 already, the rows could not tell
    // whether the volume was counted.
    ASSERT_NE("2", empty.cachePolicy);

    // Spans by the array they name: 0 and 1, or -1 for a span that names none.
    struct Row {
        // One volume as entered, followed by what each view should make of it: a true flag says
        // that the view is shown, or that it counted the volume on array 0.
        const char* name;
        bool spanList;
        std::vector<int> spans;
        long long depth;  // -1: no span depth
        // In order: the pool's instance is shown, AffectedComponent names the volume, status and
        // cache policy follow it, the capabilities are shown, their encryption follows it, the
        // association returns it, the composite extent reacts, and the free extent reacts.
        bool poolShown, single, firstSpan, capsShown, encrypted, volumes, composite, freeExtent;
        bool state = true;        // the volume has a state
        bool cachePolicy = true;  // and a disk cache policy
    };
    // The second and third rows differ only in depth. With spans {1, 0} and depth 1, only the span
    // on array 1 is read and no view counts the volume. With depth 2 the single volume, the
    // encryption and the free extent also read the second span and count it, while the status, the
    // association and the composite extent stop at the first. With {-1, 0} and depth 2 the free
    // extent drops out too, as the first span names no array.
    Row const rows[] = {
        {"one span on array 0", true, {0}, 1, true, true, true, true, true, true, true, true},
        {"depth 1, array 1 then array 0", true, {1, 0}, 1, true, false, false, true, false, false, false, false},
        {"depth 2, array 1 then array 0", true, {1, 0}, 2, true, true, false, true, true, false, false, true},
        {"depth 2, array 0 twice", true, {0, 0}, 2, true, true, true, true, true, true, true, true},
        {"depth 2, no array then array 0", true, {-1, 0}, 2, true, true, false, true, true, false, false, false},
        {"depth 1, no array then array 0", true, {-1, 0}, 1, true, false, false, true, false, false, false, false},
        {"an empty span list", true, {}, 1, true, false, false, true, false, false, false, false},
        {"no span list", false, {}, 1, false, false, false, true, false, false, false, false},
        {"no span depth, array 1 then array 0", true, {1, 0}, -1, false, false, false, false, false, false, false, false},
        {"one span on array 0, no state", true, {0}, 1, false, false, false, true, true, false, false, false, false, true},
        {"one span on array 0, no cache policy", true, {0}, 1, false, false, false, true, true, false, true, true, true, false},
    };
    fwk::dtype::TupleAttribute* spanOfR1 = nullptr;
    {
        // The first span of r1 serves as a pattern. It is copied for each span of each row, so
        // r1's own record stays unchanged.
        fwk::rep::RepositoryReadLock lock;
        fwk::dtype::CollectionIterator it = r1->getCollectionAttribute(VirtualDisk::KEY_SPAN)->iterator();
        spanOfR1 = it.nextTuple();
    }
    ASSERT_NE(nullptr, spanOfR1);
    int made = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets an OID of its own, so the volume of a row cannot be confused with the one
        // deleted at the end of the row before.
        std::string const oidText = "testvolume-spans-" + std::to_string(made++);
        fwk::dtype::OID const oid(oidText.c_str(), static_cast<int>(oidText.size()));
        inTransaction([&](fwk::dvapi::TransactionId tid) {
            auto* volume = new VirtualDisk(oid, false, system);
            // Copies every attribute that r1 has, so the new volume is complete; the lines after
            // it replace just those that the row is about. Deep copies are needed because both
            // volumes are stored side by side.
            r1->forEachAttribute([volume](int key, fwk::dtype::Attribute* attribute) {
                if (attribute != nullptr)
                    volume->addAttribute(key, attribute->deepCopy());
            });
            volume->addAttribute(VirtualDisk::KEY_TARGET_ID, new fwk::dtype::IntegralValue(30));
            // A null attribute takes the place of the copied one, which is how a row enters a
            // volume without a state; the same is done for the cache policy, the span depth and
            // the span list. State 1 shows as status {3} on the pool.
            volume->addAttribute(VirtualDisk::KEY_STATE, row.state ? new fwk::dtype::IntegralValue(1) : nullptr);
            volume->addAttribute(vxk::dtype::vdattr::DISK_CACHE_POLICY,
                                 row.cachePolicy ? new fwk::dtype::IntegralValue(2) : nullptr);
            volume->addAttribute(vxk::dtype::vdattr::ENCRYPTION_TYPE, new fwk::dtype::IntegralValue(1));
            volume->addAttribute(VirtualDisk::KEY_SPAN_DEPTH,
                                 row.depth < 0 ? nullptr : new fwk::dtype::IntegralValue(row.depth));
            fwk::dtype::CollectionAttribute* spans = nullptr;
            if (row.spanList) {
                spans = new fwk::dtype::CollectionAttribute();
                for (int on : row.spans) {
                    // Only the array's OID is replaced in the copy; the other elements of the span
                    // keep the values of r1.
                    fwk::dtype::TupleAttribute* span = spanOfR1->deepCopy();
                    // A span that names no array holds no text under the array's OID.
                    if (on >= 0)
                        span->addElement(VirtualDisk::KEY_SPAN_ARRAY_OID, new fwk::dtype::StringValue(arrayOid[on].c_str()));
                    else
                        span->addElement(VirtualDisk::KEY_SPAN_ARRAY_OID, new fwk::dtype::CollectionAttribute());
                    spans->addElement(span);
                }
            }
            // Still null for the row without a span list. The row with an empty list gets a
            // collection without elements, and the two give different answers: the pool is shown
            // for the empty list only.
            volume->addAttribute(VirtualDisk::KEY_SPAN, spans);
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(tid, volume);
        });
        Seen const s = seen();
        EXPECT_EQ(row.poolShown, s.poolShown);
        if (row.poolShown && s.poolShown) {
            // A view that does not count the volume must show what it showed with array 0 empty.
            // One that does shows the target id 30, the status {3} or the policy 2 entered above.
            EXPECT_EQ(row.single ? sas + "30" : empty.affected, s.affected);
            EXPECT_EQ(row.firstSpan ? "{3}" : empty.status, s.status);
            EXPECT_EQ(row.firstSpan ? "2" : empty.cachePolicy, s.cachePolicy);
        }
        EXPECT_EQ(row.capsShown, s.capsShown);
        if (row.capsShown && s.capsShown) {
            // Compared only for a difference from the empty state, so the test does not depend on
            // the number by which the capabilities express encryption.
            EXPECT_EQ(row.encrypted, s.encryption != empty.encryption) << s.encryption;
        }
        // The pool's association requests fail with its instance.
        EXPECT_EQ(row.poolShown, s.volumesRc == 0);
        if (row.poolShown) {
            EXPECT_EQ(row.volumes ? 1u : 0u, s.volumes);
        }
        EXPECT_EQ(row.composite, s.composite != empty.composite) << s.composite;
        EXPECT_EQ(row.freeExtent, s.freeHealth != empty.freeHealth) << s.freeHealth;
        // The volume is removed again, so that each row starts with array 0 empty and the answers
        // in `empty` stay the right comparison.
        inTransaction([&](fwk::dvapi::TransactionId tid) {
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(tid, new VirtualDisk(oid, system));
        });
    }
}

// Checks the static calculation alone, so neither the host nor the card is started.
TEST_F(PoolProvidersTest, RedundancyArithmeticGuardsDriveCountsThatCannotHoldTheLevel) {
    struct Row {
        const char* name;
        unsigned long long value;
        long long level;
        unsigned long long drives, spans, expected;
    };
    // The value is scaled by the share of data drives and rounded down: RAID 5 of four drives
    // keeps 4000 * 3 / 4 = 3000, RAID 1 halves 2001 to 1000, and RAID 60 over six drives in two
    // spans keeps 6000 * 2 / 6 = 2000. The counts are unsigned, so three drives less four parity
    // drives would wrap to a huge number; these cases must give 0. RAID 0 returns the value even
    // for 0 drives.
    Row const rows[] = {
        {"RAID 5 of 4 drives", 4000, 5, 4, 1, 3000},   {"RAID 1 odd", 2001, 1, 2, 1, 1000},
        {"RAID 50 two arrays of 3", 6000, 50, 6, 2, 4000}, {"RAID 60 two arrays of 3", 6000, 60, 6, 2, 2000},
        {"RAID 0 unchanged", 777, 0, 0, 0, 777},        {"RAID 5 without drives", 4000, 5, 0, 1, 0},
        {"RAID 6 without drives", 4000, 6, 0, 1, 0},    {"RAID 50 fewer drives than spans", 4000, 50, 1, 2, 0},
        {"RAID 60 fewer drives than parity", 4000, 60, 3, 2, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, bs::StoragePoolProvider::afterRedundancy(row.value, row.level, row.drives, row.spans));
    }
}

TEST_F(PoolProvidersTest, PoolStatusIsTheWorstOfItsVolumes) {
    start();
    // Array 0 holds volumes 0 and 1 (RAID 5).
    VirtualDisk* first = volumeOf(0);
    VirtualDisk* second = volumeOf(1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    std::string const path = pathOf(poolOfArray0());
    struct Row {
        const char* name;
        long long first, second;
        const char* status;
    };
    // The worst volume stands first in one row and second in the next, so a status taken from just
    // the first or just the last volume fails. A failed volume gives {6} and outweighs a degraded
    // one, which gives {3}; {2} needs both to be optimal.
    Row const rows[] = {{"both optimal", 3, 3, "{2}"},
                        {"failed then optimal", 0, 3, "{6}"},
                        {"optimal then degraded", 3, 1, "{3}"},
                        {"degraded then failed", 2, 0, "{6}"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Both states are written in each row, so no row depends on what the one before it left.
        modifyInts(first, {{VirtualDisk::KEY_STATE, row.first}});
        modifyInts(second, {{VirtualDisk::KEY_STATE, row.second}});
        cimhost::Answer const one = m_Host->getInstance(path);
        ASSERT_EQ(0, one.rc) << one.message;
        std::string const pool = one.items[0];
        EXPECT_EQ(row.status, property(pool, "OperationalStatus")) << pool;
        // Two volumes: no single affected component.
        EXPECT_EQ("<absent>", property(pool, "AffectedComponent"));
    }
}

TEST_F(PoolProvidersTest, APoolThatCannotBeShownIsLeftOutAndTheOthersListed) {
    start();
    // The number listed before the two pools are entered; it must not change, which shows both
    // that the new pools are left out and that the others remain.
    std::size_t const before = instances("QVK_StoragePool").size();
    ASSERT_GT(before, 0u);
    fwk::dtype::TopLevelSystem* controller = poolOfController0()->getTopLevelSystem();
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // This pool records neither drives nor arrays, so there is no first drive to describe it
        // by. The next one names a drive descriptor that no stored drive has.
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, newPool(controller, "empty", 5, {}, {}));
    });
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, newPool(controller, "ghost", 1, {"no such drive"}, {}));
    });
    std::vector<std::string> const after = instances("QVK_StoragePool");
    EXPECT_EQ(before, after.size());
    // The names are searched as well as counted, so a new pool that pushed out an old one would be
    // noticed.
    EXPECT_EQ("", itemWith(after, "ElementName = empty\n"));
    EXPECT_EQ("", itemWith(after, "ElementName = ghost\n"));
    // Keys that name nothing find nothing.
    for (std::string const& key : {sasOf(0) + "_Storage Pool", std::string("nonsense"), std::string("x_Storage Pool_1:0:Pool:0")}) {
        SCOPED_TRACE(key);
        // The three keys fail at different places: one ends before the pool OID, one has no
        // "_Storage Pool_" part, and one begins with a text that is no controller's address. Any
        // failing status will do.
        EXPECT_NE(0, m_Host->getInstance("root/qvk:QVK_StoragePool.InstanceID=\"" + key + "\"").rc);
    }
}

// A pool's key finds the pools of its OID, kept until a commit: a pool entered later is found by
// the next get, and not once it is deleted.
TEST_F(PoolProvidersTest, APoolsKeyFindsItOnlyWhileItIsStored) {
    start();
    Pool* existing = poolOfController0();
    ASSERT_NE(nullptr, existing);
    fwk::dtype::TopLevelSystem* controller = existing->getTopLevelSystem();
    // The new pool borrows the drives and arrays of a pool that can be shown. With invented ones
    // it would be left out, and the get would fail for another reason than the key.
    std::vector<std::string> const drives = collectionTexts(existing, Pool::KEY_DRIVES);
    std::vector<std::string> const arrays = collectionTexts(existing, Pool::KEY_ARRAY_REF);
    std::string const path = "root/qvk:QVK_StoragePool.InstanceID=\"" + sasOf(0) + "_Storage Pool_testpool-late\"";
    // The key is asked for before the pool exists, on purpose: this miss must not be remembered,
    // or the get after the creation would fail too.
    EXPECT_NE(0, m_Host->getInstance(path).rc);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, newPool(controller, "late", 5, drives, arrays));
    });
    cimhost::Answer const found = m_Host->getInstance(path);
    ASSERT_EQ(0, found.rc) << found.message;
    EXPECT_EQ("late", property(found.items[0], "ElementName"));
    std::string const oidText = "testpool-late";
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // The stored pool is identified by an OID rebuilt from its text, so the pointer from the
        // creation is not needed. The deletion also has to drop what the successful get kept for
        // this key.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            id, new Pool(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), controller));
    });
    EXPECT_NE(0, m_Host->getInstance(path).rc);
}

// A pool without arrays counts the first size its controller offers for a volume in it: when it
// offers none (the first pool of the OID is one whose array is not stored), the pool shows no
// capacity, and each listing tells why, also the listings that find the pool's values kept.
TEST_F(PoolProvidersTest, APoolOfferedNoSizeTellsWhyOnEveryListing) {
    start();
    Pool* existing = poolOfController0();
    ASSERT_NE(nullptr, existing);
    fwk::dtype::TopLevelSystem* controller = existing->getTopLevelSystem();
    std::vector<std::string> const drives = collectionTexts(existing, Pool::KEY_DRIVES);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // Must be entered before the next pool, because the size look-up takes the first pool of a
        // shared OID and has to land on this one, whose array is not stored.
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, newPool(controller, "twin-a", 0, drives, {"no such array"}));
    });
    inTransaction([&](fwk::dvapi::TransactionId id) {
        Pool* bare = newPool(controller, "twin-b", 0, drives, {});
        // Replaces the pool OID set by newPool, so both pools share "testpool-twin-a" while their
        // repository OIDs remain different. This pool has no arrays, so its capacity depends on
        // the sizes offered under the shared OID.
        bare->addAttribute(Pool::KEY_POOL_OID, new fwk::dtype::StringValue("testpool-twin-a"));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, bare);
    });
    // Returns how many error lines one listing writes about a missing size, and hands back the
    // text of the twin-b pool through `bare`. Tracing is on just for the listing, and counting
    // starts behind the lines that were already logged.
    auto offeredNone = [&](std::string& bare) {
        std::size_t const logged = envtest::logLines().size();
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        std::vector<std::string> const listed = instances("QVK_StoragePool");
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        bare = itemWith(listed, "ElementName = twin-b\n");
        std::vector<std::string> const lines = envtest::logLines();
        return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end(), [](const std::string& l) {
            return contains(l, "ERROR") && contains(l, "vector size from getValueAttribute is zero");
        });
    };
    for (const char* listing : {"the listing that works the values out", "a listing that finds them kept"}) {
        SCOPED_TRACE(listing);
        std::string bare;
        // Exactly one line in both rounds. The second listing finds the values kept and works
        // nothing out, so the line must be written from the kept values as well.
        EXPECT_EQ(1, offeredNone(bare));
        ASSERT_NE("", bare);
        EXPECT_EQ("0", property(bare, "TotalManagedSpace"));
    }
}

// Controller ids need not be unique across systems: each controller also has a record in every
// other controller's system, with an address and stripe limits of its own. Every pool
// capabilities' stripe depths stay those of the controller's own record, the one its SAS address
// comes from, whichever system a query over every system asks first.
TEST_F(PoolProvidersTest, StripeDepthsComeFromTheRecordOfTheControllersOwnSystem) {
    start();
    // The answers of each capabilities instance before any twin exists, including the return code,
    // to compare with the answers afterwards.
    std::map<std::string, std::vector<std::string>> before;  // by capabilities path
    for (std::string const& caps : instances("QVK_StoragePoolCapabilities")) {
        std::string const path = pathOf(caps);
        before[path] = invoke(path, "GetSupportedStripeDepths", {});
    }
    ASSERT_FALSE(before.empty());
    // The twins get the stripe codes 1 and 2. A query that read a twin would offer other depths
    // than the controller's own limits do.
    cimtest::TwinRecords const twins = cimtest::addTwinControllerRecords([](vxk::dtype::Controller& twin) {
        twin.addAttribute(dl::ctrlattr::STRIPE_MIN, new fwk::dtype::IntegralValue(1));
        twin.addAttribute(dl::ctrlattr::STRIPE_MAX, new fwk::dtype::IntegralValue(2));
    });
    // With a single controller there would be no other system to hold a twin record, and the
    // comparison below would prove nothing.
    ASSERT_LT(1u, twins.controllers);
    ASSERT_EQ(twins.controllers - 1, twins.twinFirst);
    for (auto const& [path, depths] : before) {
        SCOPED_TRACE(path);
        EXPECT_EQ(depths, invoke(path, "GetSupportedStripeDepths", {}));
    }
}

// A key whose pool OID names no stored pool finds nothing and is not kept: however many such keys
// clients send between commits, what the look-ups by key keep does not grow, and a known pool's
// key still finds it.
TEST_F(PoolProvidersTest, KeysNamingNoPoolAreNotKept) {
    start();
    std::string const known = pathOf(poolOfArray0());
    ASSERT_NE("", known);
    // A successful get fills the look-up by key, so the count taken next is above 0 and a later
    // rise or loss can be seen.
    ASSERT_EQ(0, m_Host->getInstance(known).rc);
    std::size_t const kept = bs::StoragePoolProvider::keptPoolOidCount();
    EXPECT_GT(kept, 0u);
    for (int i = 0; i < 20; ++i) {
        // The keys are well formed and name a real controller; only the pool OID is unknown. Each
        // number makes a different key, so twenty kept misses would raise the count by twenty.
        std::string const unknown = "root/qvk:QVK_StoragePool.InstanceID=\"" + sasOf(0) + "_Storage Pool_unknown-" +
                                    std::to_string(i) + "\"";
        EXPECT_NE(0, m_Host->getInstance(unknown).rc) << unknown;
    }
    // Equality also rules out that the unknown keys pushed out entries of known pools.
    EXPECT_EQ(kept, bs::StoragePoolProvider::keptPoolOidCount());
    EXPECT_EQ(0, m_Host->getInstance(known).rc);
}

TEST_F(PoolProvidersTest, PoolMethodsOnSuccessAndFailurePaths) {
    start();
    std::string const pool = poolOfArray0();
    ASSERT_NE("", pool);
    std::string const path = pathOf(pool);
    std::string const setting = "root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"none\"";
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        const char* result;
    };
    // The order of the checks shows in the answers. "GetSupportedSize" alone is an unknown method
    // and gives 1, but with a bad ElementType it gives 5, so arguments are judged before the name.
    // The value 65536 is refused because its low 16 bits are 0: cut down to 16 bits, it would pass
    // for policy 0. A goal that cannot be used gives 4 on a concrete pool.
    Row const rows[] = {
        {"sizes point to the range method", "GetSupportedSizes", {}, "return = 2"},
        {"any letter case", "GETSUPPORTEDSIZES", {}, "return = 2"},
        {"unknown method", "GetSupportedSize", {}, "return = 1"},
        {"bad element type before the method", "GetSupportedSize", {"ElementType:uint16=4"}, "return = 5"},
        {"element type 3 accepted", "GetSupportedSizes", {"ElementType:uint16=3"}, "return = 2"},
        {"goal of another class", "GetSupportedSizes", {"Goal:ref=root/qvk:QVK_DiskDrive.DeviceID=\"1\""}, "return = 4"},
        {"goal that resolves nowhere", "GetSupportedSizes", {"Goal:ref=" + setting}, "return = 4"},
        {"write-cache policy out of range", "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16=3"}, "return = 5"},
        {"65536 is not policy 0", "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint32=65536"}, "return = 5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> const items = invoke(path, row.method, row.args);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(row.result, items[0]);
        // One item means that no out-parameter comes with these answers, not even where
        // GetSupportedSizes is recognised and answers 2.
        EXPECT_EQ(1u, items.size());
    }
    // The range reads the pool's free extents: the minimum, the maximum and the divisor.
    std::vector<std::string> const range = invoke(path, "GetSupportedSizeRange", {});
    // The return code and the three out-parameters; only their presence is checked, as the sizes
    // depend on the topology.
    ASSERT_EQ(4u, range.size());
    EXPECT_EQ("return = 0", range[0]);
    for (const char* out : {"out MinimumVolumeSize = ", "out MaximumVolumeSize = ", "out VolumeSizeDivisor = "})
        EXPECT_NE("", itemWith(range, out)) << out;
    // A stripe-size code without a size refuses every method.
    Pool* stored = nullptr;
    // The quote after the OID ties the match to the end of the key, so an OID that is merely the
    // beginning of a longer one does not match.
    for (Pool* candidate : objects<Pool>())
        if (contains(path, candidate->getValueAttributeStr(Pool::KEY_POOL_OID) + "\""))
            stored = candidate;
    ASSERT_NE(nullptr, stored);
    // Code 12 lies beyond the stripe sizes the provider can express. GetSupportedSizes gave 2
    // above and now gives 4, so the pool is examined before the method gets its turn.
    modifyInts(stored, {{Pool::KEY_STRIPE_SIZE, 12}});
    EXPECT_EQ("return = 4", invoke(path, "GetSupportedSizes", {})[0]);
    EXPECT_EQ("return = 4", invoke(path, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16=1"})[0]);
}

// A goal that is an embedded instance holds no path text: the request fails ("4"). Only an empty
// embedded instance is refused by the goal's own check first, with its line; an instance that
// holds something fails when its text is read, without that line.
TEST_F(PoolProvidersTest, AGoalThatIsAnEmbeddedInstanceFailsTheRequest) {
    start();
    std::string const pool = poolOfArray0();
    ASSERT_NE("", pool);
    cim::adap::CimObjectPath const path(pathOf(pool));
    // The method is called on the dispatcher inside the process, not through the host, so that the
    // argument can be a CimValue built around an instance pointer, null in the first row.
    cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(path);
    ASSERT_NE(nullptr, dispatcher);
    struct Row {
        const char* name;
        std::shared_ptr<cim::adap::CimInstance> instance;
        bool emptyInstanceLine;
    };
    Row const rows[] = {
        {"an empty instance", nullptr, true},
        {"an instance of a setting", std::make_shared<cim::adap::CimInstance>(path), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        // Tracing is switched on and the old log removed before the call, so that the lines
        // searched below come from this row alone.
        envtest::removeLog();
        cim::adap::CimPropertyMap const in{{"Goal", cim::adap::CimValue(row.instance)}};
        cim::adap::CimPropertyMap out;
        cim::adap::CimValue const result = dispatcher->executeMethod(path, "GetSupportedSizes", in, out);
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        // Both rows end in the same code. Only the log tells whether the goal's own check or the
        // later reading of its text failed.
        EXPECT_EQ("4", result.getValue());
        EXPECT_TRUE(out.empty());
        bool caught = false;
        bool emptyInstance = false;
        for (std::string const& line : envtest::logLines()) {
            caught = caught || contains(line, "StoragePoolProvider::executeMethod: Caught QELA Exception.....");
            emptyInstance = emptyInstance || contains(line, "my_CimValue Object is NULL");
        }
        EXPECT_TRUE(caught);
        // The line belongs to the null instance alone. If it appeared for the other row, the
        // filled instance would have been taken for an empty one.
        EXPECT_EQ(row.emptyInstanceLine, emptyInstance);
    }
}

TEST_F(PoolProvidersTest, WriteCachePolicyReachesTheCardAndItsRefusalIsReported) {
    start();
    // The pool of array 0 holds volumes 0 and 1; its first volume is target id 0.
    std::string const path = pathOf(poolOfArray0());
    ASSERT_NE("", path);
    // Asks the card itself for the policy of target id 0 on controller 0. The stored volume could
    // show the new value without the command ever having reached the card.
    auto policyOnCard = [] {
        _QV_LD_INFO info{};
        EXPECT_EQ(0u, vxk::adap::VexkitAdapter::getFacadeInstance(0)->getVirtualDiskInfo(0, 0, info));
        return static_cast<int>(info.ldConfig.properties.diskCachePolicy);
    };
    // The policy is the number its text begins with, whatever the value's CIM type.
    struct Row {
        // The rows run in an order that keeps each result visible: the policy on the card differs
        // from the one before it in each of the first four rows. "2.5" is read up to its point and
        // gives 2; "true" begins with no digit and gives 0, which shows because the card stood at
        // 2.
        const char* argument;
        int policy;
    } const rows[] = {
        {"WriteCachePolicy:uint16=2", 2},  {"WriteCachePolicy:uint16=1", 1}, {"WriteCachePolicy:uint16=0", 0},
        {"WriteCachePolicy:real32=2.5", 2}, {"WriteCachePolicy:boolean=true", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ("return = 0", invoke(path, "SetHardDriveWriteCachePolicy", {row.argument})[0]);
        EXPECT_EQ(row.policy, policyOnCard());
    }
    // Makes the simulated card refuse the command that sets volume properties; the method has to
    // report this as 4 and not as success.
    adaptertest::SimCard::get().injectStatus(0, OP_LD_PROPS_SET, 3, 1);
    EXPECT_EQ("return = 4", invoke(path, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16=2"})[0]);
    adaptertest::SimCard::get().clearFaults();
    // Policy 2 was asked for, but the card still has the 0 of the last row. The fault is cleared
    // first, so that the read is not affected by it.
    EXPECT_EQ(0, policyOnCard());
}

TEST_F(PoolProvidersTest, IndicationsForPoolCreationChangeAndDeletion) {
    start();
    // Indications are enabled before the starting count is taken, and both come before the first
    // change; otherwise the creation could be missed or counted with earlier ones.
    enableIndications();
    Pool* model = poolOfController0();
    fwk::dtype::TopLevelSystem* controller = model->getTopLevelSystem();
    std::vector<std::string> const drives = collectionTexts(model, Pool::KEY_DRIVES);
    std::size_t const from = cimtest::deliveredIndications(*m_Host).size();
    Pool* created = nullptr;
    inTransaction([&](fwk::dvapi::TransactionId id) {
        created = newPool(controller, "fresh", 0, drives, {});
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, created);
    });
    std::string const key = sasOf(0) + "_Storage Pool_" + std::string("testpool-fresh");
    std::vector<std::string> const creation = indicationsOf(from, "QVK_InstCreation");
    // Exactly one, so a pool announced twice for a single commit fails the test as well as one not
    // announced.
    ASSERT_EQ(1u, creation.size());
    EXPECT_TRUE(contains(creation[0], key)) << creation[0];
    EXPECT_TRUE(contains(creation[0], "ElementName = fresh")) << creation[0];

    // The change touches only the RAID level, and the pool's key stays the same in the indication.
    modifyInts(created, {{Pool::KEY_RAID_LEVEL, 1}});
    std::vector<std::string> const change = indicationsOf(from, "QVK_InstModification");
    ASSERT_EQ(1u, change.size());
    EXPECT_TRUE(contains(change[0], key)) << change[0];

    // Copied before the transaction, because the stored pool must not be asked for its OID once it
    // has been deleted.
    fwk::dtype::OID const oid = created->getOID();
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new Pool(oid, controller));
    });
    std::vector<std::string> const deletion = indicationsOf(from, "QVK_InstDeletion");
    ASSERT_EQ(1u, deletion.size());
    EXPECT_TRUE(contains(deletion[0], key)) << deletion[0];
    // The deletion is delivered with the OID and the system alone, yet the indication shows the
    // pool's name. The instance therefore has to come from what was known before the deletion.
    EXPECT_TRUE(contains(deletion[0], "ElementName = fresh")) << deletion[0];
}

// ---- primordial pools ----

TEST_F(PoolProvidersTest, PrimordialPoolKindsFollowTheMixingRules) {
    start();
    vxk::dtype::Controller* inventory = inventoryOf(0);
    ASSERT_NE(nullptr, inventory);
    std::string const sas = sasOf(0);
    struct Row {
        bool a, b, c;  // attributes 116, 115, 113
        std::vector<std::string> kinds;
    };
    // The first flag alone joins media and leaves "SAS" and "SATA"; the second alone joins the
    // solid-state drives across interfaces into "SSD"; the third does the same for rotating drives
    // as "HDD". All three together leave "Global". "DFF" is listed whatever the flags are.
    Row const rows[] = {
        {false, false, false, {"SASHDD", "SATAHDD", "SASSSD", "SATASSD", "DFF"}},
        {true, true, true, {"Global", "DFF"}},
        {true, false, false, {"SAS", "SATA", "DFF"}},
        {true, false, true, {"HDD", "SASSSD", "SATASSD", "DFF"}},
        {false, true, false, {"SSD", "SASHDD", "SATAHDD", "DFF"}},
        {false, true, true, {"HDD", "SSD", "DFF"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.a) + std::to_string(row.b) + std::to_string(row.c));
        // Each row writes all three flags, so it does not depend on the row before it.
        modifyInts(inventory, {{dl::ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD, row.a}});
        modifyInts(inventory, {{dl::ctrlattr::ALLOW_SSD_MIX_IN_LD, row.b}});
        modifyInts(inventory, {{dl::ctrlattr::ALLOW_MIX_IN_LD, row.c}});
        std::vector<std::string> found;
        for (auto const& pool : instances("QVK_ParentStoragePool"))
            if (contains(pool, "InstanceID=\"" + sas + "_"))
                found.push_back(property(pool, "PoolID"));
        std::vector<std::string> expected = row.kinds;
        // Both lists are sorted, because the kinds are under test here and not the order in which
        // they are listed.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, found);
    }
    // Any of the ten kinds is found by its path whatever the flags; letter case matters.
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_ParentStoragePool.InstanceID=\"" + sas + "_SATASSD\"").rc);
    EXPECT_NE(0, m_Host->getInstance("root/qvk:QVK_ParentStoragePool.InstanceID=\"" + sas + "_sassd\"").rc);
    EXPECT_NE(0, m_Host->getInstance("root/qvk:QVK_ParentStoragePool.InstanceID=\"nounderscore\"").rc);
}

TEST_F(PoolProvidersTest, PrimordialPoolSpaceCountsUsableDrivesAndTheUnassignedOnes) {
    // The expected figures are worked out again from the stored drives with the rules of the pool,
    // so the test holds for whatever drives the built-in topology has. Drives of media type 2 are
    // left out.
    startAllowingEveryMix();
    // Expected from the drives themselves: states 0, 20 and 24 count, those in no pool remain.
    long long total = 0;
    long long remaining = 0;
    for (auto* drive : objects<vxk::dtype::PhysicalDrive>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        if (!controller->isQVController() || controller->getControllerId() != 0 ||
            drive->getValueAttributeInt(dl::pdattr::MEDIA_TYPE) == 2)
            continue;
        long long const state = drive->getValueAttributeInt(dl::pdattr::FW_STATE);
        if (state != 0 && state != 20 && state != 24)
            continue;
        // The coerced size counts blocks, so it has to be multiplied by the drive's own block size
        // before drives are added up.
        long long const size = drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE) *
                               dl::blockSizeOf(drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
        total += size;
        // A drive that belongs to a pool still counts in the total but is no longer remaining
        // space.
        if (Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)) == nullptr)
            remaining += size;
    }
    // These two guards make the figures telling: some space must be unassigned and some must be in
    // pools, or a provider that confused the two would still pass.
    ASSERT_GT(remaining, 0);
    ASSERT_GT(total, remaining);
    std::string const global = itemWith(instances("QVK_ParentStoragePool"), "_Global\"");
    EXPECT_EQ(std::to_string(total), property(global, "TotalManagedSpace"));
    EXPECT_EQ(std::to_string(remaining), property(global, "RemainingManagedSpace"));
    EXPECT_EQ("Unassigned Storage Pool", property(global, "ElementName"));
    EXPECT_EQ("true", property(global, "Primordial"));
    EXPECT_EQ("{2}", property(global, "OperationalStatus"));
}

// The primordial pools' space is kept between requests: a commit that changes a drive's state or
// gives a drive to a pool is seen by the next request, by its path as in the listing.
TEST_F(PoolProvidersTest, PrimordialPoolSpaceIsWorkedOutAgainAfterACommit) {
    startAllowingEveryMix();
    // An unconfigured drive of controller 0 that the global pool counts and no pool holds.
    vxk::dtype::PhysicalDrive* spare = nullptr;
    for (auto* drive : objects<vxk::dtype::PhysicalDrive>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        // The drive has to meet all the conditions at once, so that changing its state moves both
        // figures by its size and putting it into a pool moves just the remaining one.
        if (controller->isQVController() && controller->getControllerId() == 0 &&
            drive->getValueAttributeInt(dl::pdattr::MEDIA_TYPE) != 2 &&
            drive->getValueAttributeInt(dl::pdattr::FW_STATE) == 0 &&
            Pool::getPoolForDrive(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)) == nullptr) {
            spare = drive;
            break;
        }
    }
    ASSERT_NE(nullptr, spare);
    long long const size = spare->getValueAttributeInt(dl::pdattr::COERCED_SIZE) *
                           dl::blockSizeOf(spare->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
    ASSERT_GT(size, 0);
    std::string const descriptor = spare->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR);
    std::string const path = "root/qvk:QVK_ParentStoragePool.InstanceID=\"" + sasOf(0) + "_Global\"";
    // Total and remaining space as one pair, so that a single comparison catches a change to the
    // wrong figure.
    auto space = [&](const std::string& instance) {
        return std::make_pair(std::stoll(property(instance, "TotalManagedSpace")),
                              std::stoll(property(instance, "RemainingManagedSpace")));
    };
    auto listed = [&]() { return space(itemWith(instances("QVK_ParentStoragePool"), "_Global\"")); };
    auto byPath = [&]() {
        cimhost::Answer const a = m_Host->getInstance(path);
        EXPECT_EQ(0, a.rc) << a.message;
        // A failed get gives -1 for both figures, which no real pool shows, instead of reading
        // from an empty list.
        return a.items.empty() ? std::make_pair(-1LL, -1LL) : space(a.items.front());
    };
    auto const [total, remaining] = listed();
    // Both ways of asking are used once before any commit, so each of them has kept values that
    // could go stale.
    ASSERT_EQ(std::make_pair(total, remaining), byPath());

    // A failed drive (state 1) counts no more, then again once it is back.
    modifyInts(spare, {{dl::pdattr::FW_STATE, 1}});
    // The path is asked first here and the listing first after the next commit, so each of them
    // has to notice a change by itself and not through the other's request.
    EXPECT_EQ(std::make_pair(total - size, remaining - size), byPath());
    EXPECT_EQ(std::make_pair(total - size, remaining - size), listed());
    modifyInts(spare, {{dl::pdattr::FW_STATE, 0}});
    EXPECT_EQ(std::make_pair(total, remaining), listed());
    EXPECT_EQ(std::make_pair(total, remaining), byPath());

    // A pool that takes the drive leaves it counted but no longer unassigned.
    fwk::dtype::TopLevelSystem* controller = spare->getTopLevelSystem();
    // The new pool has no arrays; recording the drive's descriptor is enough to take the drive out
    // of the unassigned space.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, newPool(controller, "taker", 0, {descriptor}, {}));
    });
    EXPECT_EQ(std::make_pair(total, remaining - size), byPath());
    EXPECT_EQ(std::make_pair(total, remaining - size), listed());
}

TEST_F(PoolProvidersTest, PrimordialPoolMethodsOnSuccessAndFailurePaths) {
    startAllowingEveryMix();
    vxk::dtype::Controller* inventory = inventoryOf(0);
    std::string const sas = sasOf(0);
    std::string const path = "root/qvk:QVK_ParentStoragePool.InstanceID=\"" + sas + "_Global\"";
    // The free drives of controller 0: three rotating drives of one size, two SSDs of a smaller one.
    std::vector<std::string> freeDrives;
    // The sizes are collected along with the ids, so the expected volume sizes below follow from
    // the drives themselves.
    std::vector<long long> blocks;
    for (auto* drive : objects<vxk::dtype::PhysicalDrive>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        // Without the read hold: the check reads the drive's partitions from the card.
        if (controller->isQVController() && controller->getControllerId() == 0 && drive->isAvailableForPool("")) {
            // The DeviceID of a drive is its enclosure and its device id joined by an underscore,
            // as in "252_" followed by the id; the free drives all sit in enclosure 252.
            freeDrives.push_back("252_" + drive->getValueAttributeStr(dl::pdattr::REF_DEVICE_ID));
            blocks.push_back(drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE));
        }
    }
    ASSERT_EQ(5u, freeDrives.size());
    std::sort(blocks.begin(), blocks.end());
    ASSERT_EQ(blocks[0], blocks[1]);
    // After sorting, equal ends of the range 2 to 4 mean that all three large drives have the same
    // size. Together with the checks around it, this proves the mix of two small and three large
    // drives on which the expected sizes rest.
    ASSERT_EQ(blocks[2], blocks[4]);
    ASSERT_LT(blocks[0], blocks[2]);
    long long const small = blocks[0] * 512;
    long long const large = blocks[2] * 512;
    std::vector<std::string> const extents = invoke(path, "GetAvailableExtents", {});
    ASSERT_EQ(2u, extents.size());
    EXPECT_EQ("return = 0", extents[0]);
    for (auto const& id : freeDrives)
        EXPECT_TRUE(contains(extents[1], "DeviceID=\"" + id + "\"")) << id << " " << extents[1];
    // RAID 1 by default (minimum 2 drives, step 2) over 2 small and 3 large drives: pairs of the
    // small ones, pairs of the large ones, and four drives counted at the small size.
    std::vector<std::string> const sizes = invoke(path, "GetSupportedSizes", {});
    ASSERT_EQ(2u, sizes.size());
    EXPECT_EQ("return = 0", sizes[0]);
    // The sizes are raw bytes of the drives, with no halving for the mirror. Four drives must
    // include at least one small one, so each counts at the small size.
    EXPECT_EQ("out Sizes = {" + std::to_string(2 * small) + "," + std::to_string(2 * large) + "," +
                  std::to_string(4 * small) + "}",
              sizes[1]);
    // The name is written in lower case here, since method names are matched without regard to
    // case. With the sizes above, the smallest is two small drives, the largest four counted as
    // small, and the divisor equals the smallest.
    std::vector<std::string> const range = invoke(path, "getsupportedsizerange", {});
    ASSERT_EQ(4u, range.size());
    EXPECT_EQ("return = 0", range[0]);
    EXPECT_NE("", itemWith(range, "MinimumVolumeSize = " + std::to_string(2 * small)));
    EXPECT_NE("", itemWith(range, "MaximumVolumeSize = " + std::to_string(4 * small)));
    EXPECT_NE("", itemWith(range, "VolumeSizeDivisor = " + std::to_string(2 * small)));

    // A generated setting names its level; the controller must support it.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // The length 14 is that of the text "test:setting:1". The setting has just what a goal
        // needs: attribute 0 is the InstanceID the goal refers to, and attribute 3 the RAID level,
        // here 0.
        auto* setting = new vxk::dtype::GeneratedStorageSetting(fwk::dtype::OID("test:setting:1", 14), false,
                                                                poolOfController0()->getTopLevelSystem());
        setting->addAttribute(0, new fwk::dtype::StringValue("my-setting"));
        setting->addAttribute(3, new fwk::dtype::IntegralValue(0));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, setting);
    });
    std::string const goal = "Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"my-setting\"";
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        const char* result;
    };
    // The codes differ from those of the concrete pool: a goal of another class gives 5 here and 4
    // there. Element type 2 is accepted and 3 refused, while a concrete pool accepts 3.
    // "GetAvailableExtentsNow" shows that a method name must match to its end.
    Row const rows[] = {
        {"generated goal of RAID 0", "GetSupportedSizes", {goal}, "return = 0"},
        {"unknown generated setting", "GetSupportedSizes",
         {"Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"other\""}, "return = 5"},
        {"goal of another class", "GetSupportedSizes", {"Goal:ref=root/qvk:QVK_DiskDrive.DeviceID=\"1\""}, "return = 5"},
        {"element type 3", "GetAvailableExtents", {"ElementType:uint16=3"}, "return = 5"},
        {"element type 2", "GetAvailableExtents", {"ElementType:uint16=2"}, "return = 0"},
        {"name that only begins like one", "GetAvailableExtentsNow", {}, "return = 1"},
        {"predefined setting that does not exist", "GetSupportedSizes",
         {"Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"x\""}, "return = 5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> const items = invoke(path, row.method, row.args);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(row.result, items[0]);
    }
    // A level the controller does not support.
    modifyInts(inventory, {{60, 0}});
    // The goal that succeeded in the first row is now refused, because attribute 60, the support
    // flag of RAID 0, has been cleared on the controller. The setting itself has not changed.
    EXPECT_EQ("return = 5", invoke(path, "GetSupportedSizes", {goal})[0]);
}

} // namespace

namespace {

// ---- predefined settings and configuration capabilities ----

std::string settingPath(const std::string& sas, const std::string& level) {
    // The level is the text used in the key, such as "10", "1E" or "CacheRail_0", and not the
    // number stored for the level.
    return "root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + sas + "_RAID " + level + " Default Storage Setting\"";
}

TEST_F(PoolProvidersTest, PredefinedSettingsFollowTheControllersSupportFlags) {
    start();
    vxk::dtype::Controller* inventory = inventoryOf(0);
    std::string const sas = sasOf(0);
    // Levels offered through the flags, in the fixed order.
    struct Flag {
        int key;
        const char* level;
    };
    // Attribute numbers of the controller with the level each one offers. The order is that of the
    // listing, which is compared position by position below, and it is not the order of the
    // numbers: 63 comes after 65.
    Flag const flags[] = {{60, "0"}, {61, "1"}, {62, "5"}, {64, "6"}, {65, "10"}, {63, "1E"}, {66, "50"}, {67, "60"},
                          {228, "CacheRail_0"}, {229, "CacheRail_1"}, {230, "CacheRail_5"}, {231, "CacheRail_1E"},
                          {247, "R1-EC"}};
    // Every flag is set except those of RAID 5 and RAID 6, so the listing has to follow the flags
    // and skip two levels in the middle.
    for (Flag const& f : flags)
        modifyInts(inventory, {{f.key, f.key == 62 || f.key == 64 ? 0 : 1}});
    modifyInts(inventory, {{239, 0}});
    std::vector<std::string> listed;
    // Keeps the settings of controller 0; the quote before the address ties the match to the
    // beginning of the key.
    for (auto const& setting : instances("QVK_PottedStorageSetting"))
        if (contains(pathOf(setting), "\"" + sas + "_RAID "))
            listed.push_back(property(setting, "ElementName"));
    EXPECT_EQ((std::vector<std::string>{"RAID0", "RAID1", "RAID10", "RAID1E", "RAID50", "RAID60", "CacheRail_0",
                                        "CacheRail_1", "CacheRail_5", "CacheRail_1E", "R1-EC"}),
              listed);

    cimhost::Answer const raid0 = m_Host->getInstance(settingPath(sas, "0"));
    ASSERT_EQ(0, raid0.rc) << raid0.message;
    // Each property is searched with a line break on both sides, so "ParityLayout = 2" cannot
    // match a longer value. The break appended to the instance lets its last line match too.
    for (const char* expected : {"ParityLayout = 2", "CacheUsage = 3", "ReadCacheUsage = 2", "WriteCacheUsage = 2",
                                 "Encryption = 0", "DeltaReservationGoal = 100", "ExtentStripeLength = 1",
                                 "NoSinglePointOfFailure = false", "UserDataStripeDepth = 65536"})
        EXPECT_TRUE(contains(raid0.items[0] + "\n", std::string("\n  ") + expected + "\n")) << expected << raid0.items[0];
    EXPECT_TRUE(contains(raid0.items[0], "StorageCapabilities_InstanceID = " + sas + "_Unassigned Storage Capabilities"));
    // Cache-volume levels are found by path whatever the flags; RAID 5 only when offered.
    modifyInts(inventory, {{228, 0}});
    EXPECT_EQ(0, m_Host->getInstance(settingPath(sas, "CacheRail_0")).rc);
    // The flag of RAID 5 was cleared above, and for an ordinary level that makes the get by path
    // fail, unlike for the cache-volume level just asked for.
    EXPECT_NE(0, m_Host->getInstance(settingPath(sas, "5")).rc);
    // With the caching module the key names VeltoCaching; the look-up takes either name, but the
    // setting answers only to its own.
    modifyInts(inventory, {{239, 1}});
    cimhost::Answer const velto = m_Host->getInstance(settingPath(sas, "VeltoCaching_0"));
    ASSERT_EQ(0, velto.rc) << velto.message;
    EXPECT_TRUE(contains(velto.items[0], "ElementName = CacheRail_0"));
    // The look-up finds the setting, but with the caching module its own key now says
    // "VeltoCaching", so the requested key does not match and the answer is 6, not found.
    EXPECT_EQ(6, m_Host->getInstance(settingPath(sas, "CacheRail_0")).rc);
    // Keys that do not parse.
    for (std::string const& key : {sas + "_RAID 0", sas + "_RAID0 Default Storage Setting", sas + "RAID 0 Default Storage Setting"}) {
        SCOPED_TRACE(key);
        // The keys lack, in turn, the closing words, the space before the level, and the
        // underscore after the address.
        EXPECT_NE(0, m_Host->getInstance("root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + key + "\"").rc);
    }
    // A level text that is no number is read as RAID 0, which answers only to its own key.
    EXPECT_EQ(6, m_Host->getInstance(settingPath(sas, "abc")).rc);
}

TEST_F(PoolProvidersTest, GoalsFromPredefinedSettingsSelectTheLevel) {
    start();
    vxk::dtype::Controller* inventory = inventoryOf(0);
    // The support flags come first, because a predefined setting of an ordinary level can be found
    // by path only while its controller offers the level, and a goal has to resolve before it is
    // judged.
    for (int key : {60, 61, 62, 64, 65})
        modifyInts(inventory, {{key, 1}});
    std::string const sas = sasOf(0);
    // The concrete pool of array 0 is RAID 5.
    std::string const pool = pathOf(poolOfArray0());
    struct Row {
        const char* level;
        const char* result;
    };
    // The goal has to name the level the pool already has. RAID 5 then gets 2, the usual answer of
    // this method on a concrete pool, and the others are refused with 5.
    Row const concrete[] = {{"5", "return = 2"}, {"1", "return = 5"}, {"0", "return = 5"}, {"6", "return = 5"}};
    for (Row const& row : concrete) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(row.result, invoke(pool, "GetSupportedSizes", {"Goal:ref=" + settingPath(sas, row.level)})[0]);
    }
    // The primordial pool of all drives: RAID 1 over its five free drives gives three sizes, RAID
    // 10 needs four drives and steps by four.
    for (int key : {113, 115, 116})
        modifyInts(inventory, {{key, 1}});
    std::string const primordial = "root/qvk:QVK_ParentStoragePool.InstanceID=\"" + sas + "_Global\"";
    std::vector<std::string> const mirror =
        invoke(primordial, "GetSupportedSizes", {"Goal:ref=" + settingPath(sas, "1")});
    ASSERT_EQ(2u, mirror.size());
    // The sizes are counted by the commas between them: two commas make three sizes.
    EXPECT_EQ(3u, std::count(mirror[1].begin(), mirror[1].end(), ',') + 1u) << mirror[1];
    // The RAID 10 setting reads as RAID 10 only with its stripe length of 4 (attribute 188); with
    // 2 it matches none of this method's rules.
    modifyInts(inventory, {{188, 0}});
    // The level is supported in this step, so the refusal comes from the stripe length in the
    // setting and not from the support flag.
    EXPECT_EQ("return = 5", invoke(primordial, "GetSupportedSizes", {"Goal:ref=" + settingPath(sas, "10")})[0]);
    modifyInts(inventory, {{188, 1}});
    std::vector<std::string> const striped =
        invoke(primordial, "GetSupportedSizes", {"Goal:ref=" + settingPath(sas, "10")});
    ASSERT_EQ(2u, striped.size()) << ::testing::PrintToString(striped);
    EXPECT_EQ("return = 0", striped[0]);
    // No comma means a single size. Four of the five free drives make one RAID 10 set, and the
    // next step would need eight.
    EXPECT_EQ(0u, std::count(striped[1].begin(), striped[1].end(), ',')) << striped[1];
    // RAID 10 unsupported: the goal is refused before any extent is looked at.
    modifyInts(inventory, {{65, 0}});
    EXPECT_EQ("return = 5", invoke(primordial, "GetSupportedSizes", {"Goal:ref=" + settingPath(sas, "10")})[0]);
}

TEST_F(PoolProvidersTest, ConfigurationCapabilitiesOfControllerLineControllers) {
    start();
    std::vector<std::string> const listed = instances("QVK_StorageConfigurationCapabilities");
    std::size_t controllerLine = 0;
    std::string other;
    for (auto* controller : objects<vxk::dtype::Controller>()) {
        // Library type 0 marks the controllers of the controller line. One of another type is
        // remembered to show that it can be reached by path although it is not listed.
        if (controller->getValueAttributeInt(vxk::dtype::Controller::KEY_LIBTYPE) == 0)
            ++controllerLine;
        else
            other = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
    }
    ASSERT_EQ(2u, controllerLine);
    // Without a controller of another family in the repository, equal counts would not show that
    // any controller had been left out.
    ASSERT_NE("", other);
    EXPECT_EQ(controllerLine, listed.size());
    std::string const one = itemWith(listed, "InstanceID=\"" + sasOf(0) + "_Storage_Configuration_Service_Capabilities\"");
    for (const char* expected : {"SupportedAsynchronousActions = {7}", "SupportedSynchronousActions = {2,3,4,5,6}",
                                 "SupportedStorageElementTypes = {2}", "SupportedStoragePoolFeatures = {2,3,4,6}",
                                 "SupportedStorageElementFeatures = {3,5,6,7,12}",
                                 "ElementName = Storage Configuration Capabilities"})
        EXPECT_TRUE(contains(one, expected)) << expected << "\n" << one;
    // Another family is found by path, though not listed; keys that name nothing are not.
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_StorageConfigurationCapabilities.InstanceID=\"" + other +
                                     "_Storage_Configuration_Service_Capabilities\"").rc);
    EXPECT_NE(0, m_Host->getInstance("root/qvk:QVK_StorageConfigurationCapabilities.InstanceID=\"" + sasOf(0) + "\"").rc);
    EXPECT_NE(0, m_Host->getInstance("root/qvk:QVK_StorageConfigurationCapabilities.InstanceID=\"00_Storage_Configuration_Service_Capabilities\"").rc);
}

// The controller is named under the class's own property name, underscore included.
TEST_F(PoolProvidersTest, ConfigurationCapabilitiesNameTheirControllerAsComputerSystem_Name) {
    start();
    std::string const one = itemWith(instances("QVK_StorageConfigurationCapabilities"),
                                     "InstanceID=\"" + sasOf(0) + "_Storage_Configuration_Service_Capabilities\"");
    EXPECT_TRUE(contains(one, "ComputerSystem_Name = " + sasOf(0))) << one;
}

} // namespace

namespace {

// Capabilities, CreateSetting and the generated settings. The settings a test stores stay in the
// repository of that test only; the setting counters of the two CreateSetting methods live as
// long as the process, so names are checked by their stems and by skipping names in use.

const std::string VOLUME_PHRASE = "Generated Storage Setting for Creating Storage Volumes";
// The phrase inside an InstanceID decides how a setting is checked. After the volume phrase comes
// "_RAID ", the level, an underscore and a number; after this one, an underscore and a number
// follow directly, and the level comes from the redundancy properties.
const std::string POOL_PHRASE = "Generated Storage Setting for Creating Storage Pools";

// Reads an attribute from the repository itself, past the provider, so tests can tell what was
// stored from what is shown. A setting that is not there, an attribute that is not there and an
// empty text give three different results.
std::string storedText(const std::string& instanceId, int key) {
    fwk::rep::RepositoryReadLock lock;
    vxk::dtype::GeneratedStorageSetting* setting = nullptr;
    // Searches every system for attribute 0, the InstanceID, since no system is given.
    dl::ObjectList list = dl::objectsWithText(nullptr, instanceId, 0, typeid(vxk::dtype::GeneratedStorageSetting));
    if (!list->empty())
        setting = dynamic_cast<vxk::dtype::GeneratedStorageSetting*>(list->front());
    if (setting == nullptr)
        return "<no setting>";
    // This covers a missing attribute and one that holds something other than a single value, such
    // as a collection.
    if (dynamic_cast<fwk::dtype::ValueAttribute*>(setting->getAttribute(key)) == nullptr)
        return "<absent>";
    // Attributes 2 to 4 hold integral values, the others texts.
    return key >= 2 && key <= 4 ? setting->getValueAttributeIntStr(key) : setting->getValueAttributeStr(key);
}

// The InstanceID inside a NewSetting REF text.
std::string keyOfRef(const std::string& ref) {
    // Works on the text of a reference without parsing the path, and returns an empty text when
    // there is no such key. The 12 added below is the length of the searched text, including its
    // opening quote.
    std::string::size_type const begin = ref.find("InstanceID=\"");
    if (begin == std::string::npos)
        return "";
    std::string::size_type const from = begin + 12;
    return ref.substr(from, ref.find('"', from) - from);
}

std::string settingPathOf(const std::string& instanceId) {
    return "root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"" + instanceId + "\"";
}

// Adds the capabilities and settings helpers to the pool fixture and inherits its start-up, so the
// order is the same: topology, start(), then edits and requests.
class SettingProvidersTest : public PoolProvidersTest {
protected:
    // The capabilities path of controller 0's pool on array 0 (a RAID 5 pool).
    std::string poolCapabilities() {
        // Takes the pool's InstanceID from between the opening quote of the key and the last quote
        // of the path, then appends the suffix that turns a pool's key into that of its
        // capabilities.
        std::string const pool = pathOf(poolOfArray0());
        std::string::size_type const at = pool.find("InstanceID=\"");
        std::string const id = pool.substr(at + 12, pool.rfind('"') - at - 12);
        return "root/qvk:QVK_StoragePoolCapabilities.InstanceID=\"" + id + "_Storage Capabilities\"";
    }
    // These capabilities belong to the controller as a whole, so the key needs no pool kind.
    std::string primordialCapabilities(unsigned controllerId = 0) {
        return "root/qvk:QVK_ParentStoragePoolCapabilities.InstanceID=\"" + sasOf(controllerId) +
               "_Unassigned Storage Capabilities\"";
    }
    // CreateSetting that succeeded: the new setting's InstanceID.
    std::string createSetting(const std::string& path, const std::string& type) {
        // Types 2 and 3 succeed and are stored as given; the tests of refused types call invoke()
        // directly, because this helper expects success.
        std::vector<std::string> const items = invoke(path, "CreateSetting", {"SettingType:uint16=" + type});
        EXPECT_EQ(2u, items.size()) << ::testing::PrintToString(items);
        if (items.size() != 2u)
            return "";
        EXPECT_EQ("return = 0", items[0]);
        EXPECT_TRUE(contains(items[1], "out NewSetting = ")) << items[1];
        EXPECT_TRUE(contains(items[1], "QVK_GeneratedStorageSetting")) << items[1];
        // The out-parameter is a reference; only the key inside it is returned, as storedText()
        // and settingPathOf() work from that.
        return keyOfRef(items[1]);
    }
    // The property list is taken by value, so appending the InstanceID does not change the
    // caller's list. An empty id sends no InstanceID at all, which is the case of a client that
    // left it out.
    cimhost::Answer createClientSetting(const std::string& id, std::vector<std::string> properties) {
        if (!id.empty())
            properties.push_back("InstanceID=" + id);
        return m_Host->createInstance("root/qvk:QVK_GeneratedStorageSetting", properties);
    }
};

TEST_F(SettingProvidersTest, PoolCapabilitiesFollowThePoolsLevel) {
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(ALL_LEVELS_TOPOLOGY))
        << adaptertest::SimCard::get().lastError();
    start();
    std::vector<std::string> const listed = instances("QVK_StoragePoolCapabilities");
    EXPECT_EQ(objects<Pool>().size(), listed.size());
    std::string const sas = sasOf(0);
    struct Row {
        const char* volume;
        const char* level;  // in StorageSetting_InstanceID
        const char* noSpof;
        const char* data;
        const char* package;
        const char* stripeLength;
    };
    // Data redundancy is 2 for the mirrored levels 1 and 10, where each block exists twice.
    // Package redundancy is the number of drives that may fail: 1, or 2 for levels 6 and 60. The
    // stripe length is the number of drives in the pool, such as 8 for r60 over two arrays of
    // four, except for r1, which shows 1.
    Row const rows[] = {{"r0", "0", "FALSE", "1", "0", "2"},  {"r1", "1", "TRUE", "2", "1", "1"},
                        {"r5", "5", "TRUE", "1", "1", "3"},   {"r6", "6", "TRUE", "1", "2", "4"},
                        {"r10", "10", "TRUE", "2", "1", "4"}, {"r50", "50", "TRUE", "1", "1", "6"},
                        {"r60", "60", "TRUE", "1", "2", "8"}};
    std::vector<std::string> const pools = instances("QVK_StoragePool");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.volume);
        VirtualDisk* volume = nullptr;
        for (VirtualDisk* candidate : objects<VirtualDisk>())
            if (candidate->getValueAttributeStr(VirtualDisk::KEY_NAME) == row.volume)
                volume = candidate;
        ASSERT_NE(nullptr, volume);
        std::string const pool = itemWith(
            pools, "\n  AffectedComponent = " + sas + volume->getValueAttributeStr(VirtualDisk::KEY_TARGET_ID) + "\n");
        ASSERT_NE("", pool);
        std::string const poolId = property(pool, "InstanceID");
        std::string const caps = itemWith(listed, "InstanceID=\"" + poolId + "_Storage Capabilities\"");
        ASSERT_NE("", caps) << poolId;
        EXPECT_EQ(poolId, property(caps, "StoragePool_InstanceID"));
        EXPECT_EQ(sas + "_RAID " + row.level + " Default Storage Setting", property(caps, "StorageSetting_InstanceID"));
        // The row has the text in upper case, as settings store it, while the instance shows a
        // boolean in lower case.
        EXPECT_EQ(row.noSpof == std::string("TRUE") ? "true" : "false", property(caps, "NoSinglePointOfFailure"));
        EXPECT_EQ("false", property(caps, "NoSinglePointOfFailureDefault"));
        // Maximum, minimum and default agree, because the redundancy of an existing pool is fixed
        // by its level.
        for (const char* name : {"DataRedundancyMax", "DataRedundancyMin", "DataRedundancyDefault"})
            EXPECT_EQ(row.data, property(caps, name)) << name;
        for (const char* name : {"PackageRedundancyMax", "PackageRedundancyMin", "PackageRedundancyDefault"})
            EXPECT_EQ(row.package, property(caps, name)) << name;
        EXPECT_EQ(row.stripeLength, property(caps, "ExtentStripeLengthDefault"));
        EXPECT_EQ("65536", property(caps, "UserDataStripeDepthDefault"));
        EXPECT_EQ("2", property(caps, "ParityLayoutDefault"));
        EXPECT_NE("<absent>", property(caps, "Encryption"));
    }
    // The instance is found by path; a key without the suffix names nothing.
    std::string const first = pathOf(listed.front());
    EXPECT_EQ(0, m_Host->getInstance(first).rc);
    std::string const bare = "root/qvk:QVK_StoragePoolCapabilities.InstanceID=\"" + sas + "_Storage Pool_x\"";
    EXPECT_NE(0, m_Host->getInstance(bare).rc);
    // A method on it never reaches the provider: the host finds no instance to call it on.
    EXPECT_EQ(6, m_Host->invokeMethod(bare, "GetSupportedStripeDepths", {}).rc);
}

// A pool's capabilities show the encryption of the first volume on its array, found through the
// controller's volumes by array, kept until a commit: a volume entered on the array, or the first
// one deleted, is seen by the next listing.
TEST_F(SettingProvidersTest, PoolCapabilitiesEncryptionFollowsTheVolumesOnItsArrayAcrossCommits) {
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(ALL_LEVELS_TOPOLOGY))
        << adaptertest::SimCard::get().lastError();
    start();
    std::string const id = property(poolOfArray0(), "InstanceID");
    ASSERT_NE("<absent>", id);
    VirtualDisk* r0 = volumeOf(0);
    ASSERT_NE(nullptr, r0);
    auto encryption = [&]() {
        return property(itemWith(instances("QVK_StoragePoolCapabilities"), "InstanceID=\"" + id + "_Storage Capabilities\""),
                        "Encryption");
    };
    // The value shown for r0, which is compared with the later ones; the test relies on the change
    // and not on a certain number.
    std::string const clear = encryption();
    ASSERT_NE("<absent>", clear);
    fwk::dtype::TopLevelSystem* const system = r0->getTopLevelSystem();
    // A second volume on array 0, encrypted: once r0 is deleted, it decides.
    std::string const oidText = "testvolume-on-array-0";
    inTransaction([&](fwk::dvapi::TransactionId tid) {
        auto* volume = new VirtualDisk(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), false,
                                       r0->getTopLevelSystem());
        // Copies r0 with its spans, which places the new volume on the same array. The target id
        // and the encryption type are left out of the copy and set below.
        r0->forEachAttribute([volume](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr && key != VirtualDisk::KEY_TARGET_ID && key != vxk::dtype::vdattr::ENCRYPTION_TYPE)
                volume->addAttribute(key, attribute->deepCopy());
        });
        volume->addAttribute(VirtualDisk::KEY_TARGET_ID, new fwk::dtype::IntegralValue(30));
        volume->addAttribute(vxk::dtype::vdattr::ENCRYPTION_TYPE, new fwk::dtype::IntegralValue(1));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(tid, volume);
    });
    inTransaction([&](fwk::dvapi::TransactionId tid) {
        // A commit of its own after the creation, so the two changes reach the kept list of
        // volumes one after the other.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(tid, new VirtualDisk(r0->getOID(), r0->getTopLevelSystem()));
    });
    std::string const secured = encryption();
    EXPECT_NE(clear, secured);
    // Without a volume the pool's own record decides, as for r0.
    inTransaction([&](fwk::dvapi::TransactionId tid) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            tid, new VirtualDisk(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), system));
    });
    EXPECT_EQ(clear, encryption());
}

TEST_F(SettingProvidersTest, PoolCapabilitiesMethodsAndCreateSetting) {
    start();
    std::string const caps = poolCapabilities();
    ASSERT_EQ(0, m_Host->getInstance(caps).rc) << caps;
    // Counted before the refused calls, to show afterwards that none of them left a setting
    // behind.
    std::size_t const before = objects<vxk::dtype::GeneratedStorageSetting>().size();
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        const char* result;
    };
    // For these capabilities the depth range answers 2, which points to the list of depths, and
    // the two stripe length methods answer 1, the same code as an unknown name. An input to a
    // method that takes none is refused with 5.
    Row const rows[] = {
        {"no setting type", "CreateSetting", {}, "return = 5"},
        {"setting type 4", "CreateSetting", {"SettingType:uint16=4"}, "return = 5"},
        {"depth range points to the list", "GetSupportedStripeDepthRange", {}, "return = 2"},
        {"stripe lengths", "GetSupportedStripeLengths", {}, "return = 1"},
        {"stripe length range", "GetSupportedStripeLengthRange", {}, "return = 1"},
        {"unknown method", "CreateSettings", {}, "return = 1"},
        {"depths take no input", "GetSupportedStripeDepths", {"Goal:uint16=1"}, "return = 5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> const items = invoke(caps, row.method, row.args);
        ASSERT_EQ(1u, items.size()) << ::testing::PrintToString(items);
        EXPECT_EQ(row.result, items[0]);
    }
    EXPECT_EQ(before, objects<vxk::dtype::GeneratedStorageSetting>().size());
    // Stripe-size codes 7 to 11 of the card's controller on 512-byte drives.
    vxk::dtype::Controller* inventory = inventoryOf(0);
    // Attributes 100 and 101 hold the smallest and the largest stripe code. The depth for a code
    // is 512 shifted left by it: code 3 gives 4096 and code 11 gives 1048576, so 3 to 11 make nine
    // depths.
    modifyInts(inventory, {{100, 3}});
    modifyInts(inventory, {{101, 11}});
    std::vector<std::string> const depths = invoke(caps, "getsupportedstripedepths", {});
    ASSERT_EQ(2u, depths.size());
    EXPECT_EQ("return = 0", depths[0]);
    EXPECT_EQ("out StripeDepths = {4096,8192,16384,32768,65536,131072,262144,524288,1048576}", depths[1]);
    // The smallest code is now above the largest, so the range is empty; the method still returns
    // its out-parameter, with no elements.
    modifyInts(inventory, {{100, 12}});
    EXPECT_EQ("out StripeDepths = {}", invoke(caps, "GetSupportedStripeDepths", {})[1]);

    // Two settings of the RAID 5 pool, numbered one after the other; its stripe length is its drive count.
    std::string const first = createSetting(caps, "2");
    std::string const second = createSetting(caps, "3");
    std::string const stem = sasOf(0) + "_" + VOLUME_PHRASE + "_RAID 5_";
    // rfind with position 0 tests only the beginning of the text, so the result is 0 just when the
    // name starts with the stem.
    ASSERT_EQ(0u, first.rfind(stem, 0)) << first;
    ASSERT_EQ(0u, second.rfind(stem, 0)) << second;
    // The counter lives as long as the process, so the numbers themselves depend on earlier tests.
    // Only the step from one to the next is fixed.
    EXPECT_EQ(std::stoul(first.substr(stem.size())) + 1, std::stoul(second.substr(stem.size())));
    struct Stored {
        int key;
        const char* value;
    };
    // The drive count is read from attribute 2 and expected again in the stripe length attributes,
    // so the test does not depend on the number of drives in the built-in pool.
    std::string const drives = storedText(first, 2);
    EXPECT_EQ(drives, storedText(first, 19));
    // The expected texts for a setting of type 2, by attribute number. In such a setting the goal,
    // maximum and minimum of a redundancy all hold the same value, as in attributes 9 to 11 and 12
    // to 14.
    Stored const stored[] = {{3, "5"},  {7, "2"},  {8, "FALSE"}, {9, "1"},  {10, "1"},    {11, "1"},
                             {12, "1"}, {13, "1"}, {14, "1"}, {15, "100"},  {18, "1"}, {20, drives.c_str()},
                             {21, drives.c_str()}, {22, "2"}, {23, "65536"}, {24, "65536"}, {25, "65536"}, {26, "3"},
                             {27, "2"}, {28, "2"}, {31, "TRUE"}};
    for (Stored const& s : stored)
        EXPECT_EQ(s.value, storedText(first, s.key)) << s.key;
    EXPECT_EQ("3", storedText(second, 7));
    EXPECT_NE("<absent>", storedText(first, 29));
    EXPECT_NE("<absent>", storedText(first, 30));
    cimhost::Answer const shown = m_Host->getInstance(settingPathOf(first));
    ASSERT_EQ(0, shown.rc) << shown.message;
    EXPECT_EQ(VOLUME_PHRASE, property(shown.items[0], "ElementName"));
    EXPECT_EQ(sasOf(0), property(shown.items[0], "SystemName"));
    EXPECT_EQ(drives, property(shown.items[0], "ExtentStripeLength"));

    // A name a client took is skipped.
    std::string const taken = stem + std::to_string(std::stoul(second.substr(stem.size())) + 1);
    // A client takes the very number that the counter would give out next.
    ASSERT_EQ(0, createClientSetting(taken, {}).rc);
    std::string const third = createSetting(caps, "2");
    // The taken number is passed over, so the new name ends two above the second one and the
    // client's setting is not overwritten.
    EXPECT_EQ(stem + std::to_string(std::stoul(second.substr(stem.size())) + 2), third);

    // A pool that records no level stores no setting.
    Pool* pool = nullptr;
    for (Pool* candidate : objects<Pool>())
        if (contains(caps, candidate->getValueAttributeStr(Pool::KEY_POOL_OID) + "_Storage Capabilities"))
            pool = candidate;
    ASSERT_NE(nullptr, pool);
    std::size_t const count = objects<vxk::dtype::GeneratedStorageSetting>().size();
    // The level is written as -1, meaning none recorded; a setting cannot be made without one, so
    // CreateSetting fails before anything is stored.
    modifyInts(pool, {{Pool::KEY_RAID_LEVEL, -1}});
    EXPECT_EQ("return = 4", invoke(caps, "CreateSetting", {"SettingType:uint16=2"})[0]);
    EXPECT_EQ(count, objects<vxk::dtype::GeneratedStorageSetting>().size());
}

TEST_F(SettingProvidersTest, SettingOfAnIntegratedRaidPoolIsListed) {
    start();
    Pool* other = nullptr;
    // Picks a pool whose controller is not of the controller line; when there are several, the
    // last one listed is used.
    for (Pool* pool : objects<Pool>())
        if (!dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem())->isQVController())
            other = pool;
    ASSERT_NE(nullptr, other) << "the stand-in has an integrated-RAID pool";
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(other->getTopLevelSystem());
    std::string const caps = "root/qvk:QVK_StoragePoolCapabilities.InstanceID=\"" + sasOf(controller->getControllerId()) +
                             "_Storage Pool_" + other->getValueAttributeStr(Pool::KEY_POOL_OID) + "_Storage Capabilities\"";
    cimhost::Answer const capabilities = m_Host->getInstance(caps);
    ASSERT_EQ(0, capabilities.rc) << capabilities.message;
    std::string const id = createSetting(caps, "2");
    ASSERT_NE("", id);
    // Attributes 22 and 29, which the RAID 5 pool's setting in the test before does have, are not
    // stored for this family, so the listing has to cope without them.
    EXPECT_EQ("<absent>", storedText(id, 22));
    EXPECT_EQ("<absent>", storedText(id, 29));
    // PIType is stored exactly when the capabilities show it, and the listing reads it then.
    bool const withPi = property(capabilities.items[0], "PIType") != "<absent>";
    // Whether the capabilities show PIType is asked of the instance and not assumed; the same
    // answer must then hold for the stored attribute and for the listed setting.
    EXPECT_EQ(withPi, storedText(id, 30) != "<absent>");
    std::vector<std::string> const listed = instances("QVK_GeneratedStorageSetting");
    std::string const shown = itemWith(listed, id);
    ASSERT_NE("", shown);
    EXPECT_EQ(withPi, property(shown, "PIType") != "<absent>");
    // The setting shows a parity layout of 2 although attribute 22 is absent, so the value does
    // not come from that attribute. CacheUsage, in contrast, is left out.
    EXPECT_EQ("2", property(shown, "ParityLayout"));
    EXPECT_EQ("<absent>", property(shown, "CacheUsage"));
}

TEST_F(SettingProvidersTest, PrimordialCapabilitiesMethodsAndCreateSetting) {
    start();
    std::vector<std::string> const listed = instances("QVK_ParentStoragePoolCapabilities");
    EXPECT_EQ(2u, listed.size());
    std::string const caps = primordialCapabilities();
    std::string const instance = itemWith(listed, "InstanceID=\"" + sasOf(0) + "_Unassigned Storage Capabilities\"");
    ASSERT_NE("", instance);
    EXPECT_EQ(sasOf(0) + "_Unassigned Storage Pool", property(instance, "StoragePool_InstanceID"));
    EXPECT_EQ("5", property(instance, "ExtentStripeLengthDefault"));
    EXPECT_EQ("3", property(instance, "ParityLayoutDefault"));
    EXPECT_EQ("0", property(instance, "PIType"));
    vxk::dtype::Controller* inventory = inventoryOf(0);
    // Gives the controller known limits. The largest stripe length expected below is 256, the
    // product of the 32 and the 8 written here, and the codes 7 to 11 give depths from 65536 to
    // 1048576.
    modifyInts(inventory, {{29, 32}});
    modifyInts(inventory, {{30, 8}});
    modifyInts(inventory, {{100, 7}});
    modifyInts(inventory, {{101, 11}});
    std::size_t const before = objects<vxk::dtype::GeneratedStorageSetting>().size();
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        std::vector<std::string> items;
    };
    // The answers differ from those of a concrete pool's capabilities: here the stripe lengths
    // point to the range with 3, and the depth range is given in full. The length range ignores
    // inputs, while both depth methods refuse them with 5. The out-parameters are written in
    // alphabetical order, as the loop sorts them.
    Row const rows[] = {
        {"no setting type", "CreateSetting", {}, {"return = 5"}},
        {"setting type 4", "CREATESETTING", {"SettingType:uint16=4"}, {"return = 5"}},
        {"lengths point to the range", "GetSupportedStripeLengths", {}, {"return = 3"}},
        {"unknown method", "GetSupportedStripes", {}, {"return = 1"}},
        {"length range ignores inputs",
         "GetSupportedStripeLengthRange",
         {"Goal:uint16=1"},
         {"return = 0", "out MaximumStripeLength = 256", "out MinimumStripeLength = 1", "out StripeLengthDivisor = 1"}},
        {"depths", "GetSupportedStripeDepths", {}, {"return = 0", "out StripeDepths = {65536,131072,262144,524288,1048576}"}},
        {"depth range",
         "GetSupportedStripeDepthRange",
         {},
         {"return = 0", "out MaximumStripeDepth = 1048576", "out MinimumStripeDepth = 65536", "out StripeDepthDivisor = 1"}},
        {"depths take no input", "GetSupportedStripeDepths", {"Goal:uint16=1"}, {"return = 5"}},
        {"depth range takes no input", "GetSupportedStripeDepthRange", {"Goal:uint16=1"}, {"return = 5"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> items = invoke(caps, row.method, row.args);
        // Everything after the return code is sorted, since the order of out-parameters does not
        // matter. An empty answer is sorted as an empty range, without stepping past its end.
        std::sort(items.begin() + (items.empty() ? 0 : 1), items.end());
        EXPECT_EQ(row.items, items);
    }
    EXPECT_EQ(before, objects<vxk::dtype::GeneratedStorageSetting>().size());
    std::string const wrong = "root/qvk:QVK_ParentStoragePoolCapabilities.InstanceID=\"" + sasOf(0) + "\"";
    // The key lacks its suffix, so it names no instance, and the host answers 6 before the method
    // name is looked at.
    EXPECT_EQ(6, m_Host->invokeMethod(wrong, "Whatever", {}).rc);

    // Type 3 is made before type 2; the last name taken is therefore that of `plain`, from which
    // the number in use is worked out further down.
    std::string const goal = createSetting(caps, "3");
    std::string const plain = createSetting(caps, "2");
    std::string const stem = sasOf(0) + "_" + POOL_PHRASE + "_";
    ASSERT_EQ(0u, goal.rfind(stem, 0)) << goal;
    struct Stored {
        int key;
        const char* goal;
        const char* plain;
    };
    // A setting of type 2 repeats its default in each bound, as with 5 in attributes 19 to 21. One
    // of type 3 spreads the bounds around the same default: 32 and 1 around 5 in attributes 20 and
    // 21, and 2 and 0 around 1 in attributes 10 and 11.
    Stored const stored[] = {{4, "0", "0"},          {9, "1", "1"},        {10, "2", "1"},       {11, "0", "1"},
                             {12, "1", "1"},         {13, "2", "1"},       {14, "0", "1"},       {8, "TRUE", "TRUE"},
                             {19, "5", "5"},         {20, "32", "5"},      {21, "1", "5"},       {22, "3", "3"},
                             {23, "65536", "65536"}, {25, "1048576", "65536"}, {24, "4096", "65536"},
                             {15, "100", "100"},     {18, "1", "1"},       {26, "3", "3"},       {31, "TRUE", "TRUE"},
                             {30, "0", "0"}};
    for (Stored const& s : stored) {
        EXPECT_EQ(s.goal, storedText(goal, s.key)) << s.key;
        EXPECT_EQ(s.plain, storedText(plain, s.key)) << s.key;
    }
    // Attribute 3 is the level chosen to fit the unconfigured drives. The test asks only that one
    // was found, since the choice depends on the drives.
    EXPECT_NE("-1", storedText(goal, 3));
    // A name in use is skipped.
    std::string const taken = stem + std::to_string(std::stoul(plain.substr(stem.size())) + 1);
    // A client's pool setting needs a redundancy triple that names a level, or it would be
    // refused. A stripe length of 3 with package and data redundancy 1 is the RAID 5 triple.
    ASSERT_EQ(0, createClientSetting(taken, {"ExtentStripeLengthMin=3", "PackageRedundancyGoal=1",
                                             "DataRedundancyGoal=1"}).rc);
    EXPECT_EQ(stem + std::to_string(std::stoul(plain.substr(stem.size())) + 2), createSetting(caps, "2"));

    // No drive left unconfigured: no level fits, and nothing is stored.
    for (auto* drive : objects<vxk::dtype::PhysicalDrive>())
        if (dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem())->getControllerId() == 0 &&
            drive->getValueAttributeInt(dl::pdattr::FW_STATE) == 0)
            modifyInts(drive, {{dl::pdattr::FW_STATE, 24}});
    // Each unconfigured drive of controller 0 has just been moved from state 0 to state 24, so the
    // choice of a level has nothing to work with.
    std::size_t const count = objects<vxk::dtype::GeneratedStorageSetting>().size();
    EXPECT_EQ("return = 4", invoke(caps, "CreateSetting", {"SettingType:uint16=2"})[0]);
    EXPECT_EQ(count, objects<vxk::dtype::GeneratedStorageSetting>().size());
}

TEST_F(SettingProvidersTest, ClientCreatedSettingsAreCheckedAndStored) {
    start();
    std::string const sas = sasOf(0);
    std::string const volume = sas + "_" + VOLUME_PHRASE + "_RAID ";
    std::string const pool = sas + "_" + POOL_PHRASE + "_";
    // A stripe length of at least 3 with package redundancy 2 and data redundancy 1 is read as
    // RAID 6, which the "pool setting" row expects in the stored level.
    std::vector<std::string> const poolGoals = {"ExtentStripeLengthMin=3", "PackageRedundancyGoal=2",
                                                "DataRedundancyGoal=1"};
    struct Row {
        const char* name;
        std::string id;
        std::vector<std::string> properties;
        int rc;
        const char* message;  // or the stored level
    };
    // The form of the InstanceID is checked before its controller: a malformed key with an unknown
    // address gives 4, and only a well-formed one gives 1. Levels are stored as numbers, 18 for
    // "1E" and 207 for "R1-EC". A pool setting takes its level from the properties, so a missing
    // or unmatched triple is refused. The last row needs the "RAID 5" row before it to have stored
    // its setting.
    std::vector<Row> const rows = {
        {"no InstanceID", "", {}, 4, "INSTANCEID (required) is NUL"},
        {"neither phrase", sas + "_free text", {}, 4, "IINSTANCEID is invalid"},
        {"no RAID", sas + "_" + VOLUME_PHRASE + "_5_1", {}, 4, "INSTANCEID is invalid"},
        {"level 7", volume + "7_1", {}, 4, "INSTANCEID is invalid"},
        {"no underscore after the level", volume + "5", {}, 4, "INSTANCEID is invalid"},
        {"no level name", volume + "_1", {}, 4, "INSTANCEID is invalid"},
        {"unknown controller", "0x99_" + VOLUME_PHRASE + "_RAID 5_1", {}, 1, "controller not found"},
        {"malformed and unknown controller", "0x99_" + VOLUME_PHRASE + "_RAID 7_1", {}, 4, "INSTANCEID is invalid"},
        {"pool setting of no level", pool + "90", {"ExtentStripeLengthMin=5", "PackageRedundancyGoal=2",
                                                   "DataRedundancyGoal=1"}, 4, "Invalid Properties"},
        {"pool setting without stripe length", pool + "91", {"PackageRedundancyGoal=2", "DataRedundancyGoal=1"}, 4,
         "Invalid Properties"},
        {"RAID 5", volume + "5_91", {}, 0, "5"},
        {"RAID 1E", volume + "1E_91", {}, 0, "18"},
        {"R1-EC", volume + "R1-EC_91", {}, 0, "207"},
        {"pool setting", pool + "92", poolGoals, 0, "6"},
        {"same InstanceID again", volume + "5_91", {}, 4, "Object of same InstanceID already exists"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t const before = objects<vxk::dtype::GeneratedStorageSetting>().size();
        cimhost::Answer const a = createClientSetting(row.id, row.properties);
        EXPECT_EQ(row.rc, a.rc) << a.message;
        if (row.rc != 0) {
            EXPECT_TRUE(contains(a.message, row.message)) << a.message;
            // A refused request must leave nothing behind, whichever check refused it.
            EXPECT_EQ(before, objects<vxk::dtype::GeneratedStorageSetting>().size());
            continue;
        }
        // For an accepted row the message column holds the expected level, which is read from the
        // repository and not from the answer.
        EXPECT_EQ(row.message, storedText(row.id, 3));
        ASSERT_FALSE(a.items.empty());
        EXPECT_TRUE(contains(a.items[0], row.id)) << a.items[0];
    }
    // Properties not given: PIType "0", IsSpan "TRUE", the others empty.
    EXPECT_EQ("0", storedText(volume + "5_91", 30));
    EXPECT_EQ("TRUE", storedText(volume + "5_91", 31));
    // An empty text here is a stored attribute without content; a missing one would read as
    // "<absent>".
    EXPECT_EQ("", storedText(volume + "5_91", 26));
    cimhost::Answer const shown = m_Host->getInstance(settingPathOf(pool + "92"));
    ASSERT_EQ(0, shown.rc) << shown.message;
    EXPECT_EQ(POOL_PHRASE, property(shown.items[0], "ElementName"));
    EXPECT_EQ("3", property(shown.items[0], "ExtentStripeLengthMin"));
}

TEST_F(SettingProvidersTest, SettingsAreModifiedDeletedAndPersisted) {
    start();
    std::string const caps = poolCapabilities();
    std::string const made = createSetting(caps, "2");
    ASSERT_NE("", made);
    std::string const path = settingPathOf(made);
    // Only CacheUsage: the level stays.
    ASSERT_EQ(0, m_Host->modifyInstance(path, {"CacheUsage=2"}).rc);
    EXPECT_EQ("2", storedText(made, 26));
    // Changing a single property that is not part of the redundancy triple must not make the
    // provider derive the level again.
    EXPECT_EQ("5", storedText(made, 3));
    EXPECT_EQ("1", storedText(made, 9));
    // A redundancy triple of RAID 10 sets the level; any value is stored as given.
    ASSERT_EQ(0, m_Host->modifyInstance(path, {"ExtentStripeLengthMin=4", "PackageRedundancyGoal=1",
                                               "DataRedundancyGoal=2", "UserDataStripeDepth=abc"}).rc);
    // Stripe length 4, package redundancy 1 and data redundancy 2 are together the triple of RAID
    // 10, so the level moves from 5 to 10 even though the InstanceID still says RAID 5.
    EXPECT_EQ("10", storedText(made, 3));
    EXPECT_EQ("abc", storedText(made, 23));
    // On a controller-line controller RAID 10 shows its stored parity layout.
    cimhost::Answer const shown = m_Host->getInstance(path);
    ASSERT_EQ(0, shown.rc) << shown.message;
    EXPECT_EQ("2", property(shown.items[0], "ParityLayout"));
    EXPECT_EQ("2", property(shown.items[0], "CacheUsage"));
    // The minimum was not among the properties sent, so the instance has to stay consistent by
    // itself after the change.
    EXPECT_EQ(property(shown.items[0], "DataRedundancyMin"), property(shown.items[0], "DataRedundancyDefault"));
    EXPECT_NE(0, m_Host->modifyInstance(settingPathOf("none"), {"CacheUsage=2"}).rc);

    // Persisted across a restart of the repository.
    std::string const kept = createSetting(caps, "3");
    // The order matters: the host is shut down and released before the repository restarts, and a
    // new host is started over the reloaded one. Settings read after that can only come from what
    // was persisted.
    m_Host->cleanupAll(true);
    m_Host.reset();
    m_Sandbox->restartRepository();
    start();
    cimhost::Answer const back = m_Host->getInstance(settingPathOf(kept));
    ASSERT_EQ(0, back.rc) << back.message;
    EXPECT_EQ("3", storedText(kept, 7));
    // The level and the free text written by modifyInstance survive as well as the setting created
    // afterwards, so changes are persisted and not just creations.
    EXPECT_EQ("10", storedText(made, 3));
    EXPECT_EQ("abc", storedText(made, 23));

    // Deleted once; the second time and a path without the key name no setting.
    EXPECT_EQ(0, m_Host->deleteInstance(settingPathOf(kept)).rc);
    // Checked in the repository itself, so a setting that was merely hidden from clients would be
    // noticed.
    EXPECT_EQ("<no setting>", storedText(kept, 0));
    for (std::string const& path : {settingPathOf(kept), std::string("root/qvk:QVK_GeneratedStorageSetting.Name=\"x\"")}) {
        SCOPED_TRACE(path);
        cimhost::Answer const refused = m_Host->deleteInstance(path);
        EXPECT_EQ(6, refused.rc);
        EXPECT_EQ("Object Path could not be resolved", refused.message);
    }
    // The other setting is still found, so neither the deletion nor the two refused ones touched
    // it.
    EXPECT_EQ(0, m_Host->getInstance(settingPathOf(made)).rc);
}

} // namespace
