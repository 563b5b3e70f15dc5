// The pool object: RAID level and protection rules from the pool-data entry, drives and arrays,
// the default names, the look-ups over drives and pools, the logical drives of a pool, and
// persistence through a restart of the repository.

#include "tests/vxk/StorageTestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

namespace vxktest {
namespace {

using fwk::dtype::OID;
using vxk::dtype::Array;
using vxk::dtype::Pool;
using vxk::dtype::PoolDataMap;
using vxk::dtype::VirtualDisk;

// Returns the elements in the collection's own order, so callers can check order as well as
// content. The object must have a collection under the key, because the pointer is used without a
// check.
std::vector<std::string> textsOf(fwk::dtype::RepositoryObject& obj, int key) {
    std::vector<std::string> texts;
    fwk::dtype::CollectionAttribute* collection = obj.getCollectionAttribute(key);
    fwk::dtype::CollectionIterator it = collection->iterator();
    while (it.hasNext()) texts.push_back(it.nextValue()->getStrValue(false));
    return texts;
}

// A pool carrying only a name (and empty drive and array lists), committed under `system`.
Pool* namedPool(fwk::dtype::TopLevelSystem* system, std::string const& oid, char const* name) {
    auto* pool = new Pool(textOid(oid), system);
    pool->addAttribute(Pool::KEY_POOL_NAME, new fwk::dtype::StringValue(name));
    // The lists are stored empty rather than left out: a look-up by drive expects a list here, and
    // getLdList of such a pool then returns an empty list.
    pool->addAttribute(Pool::KEY_DRIVES, new fwk::dtype::CollectionAttribute());
    pool->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
    commitCreation(pool);
    return pool;
}

// Builds pools from pool-data map entries. An entry carries the record of its first logical drive
// and three parallel lists: array records, array information and array objects. oneArrayMap()
// makes such an entry, addArray() extends it, and build() turns the map's first entry into a pool
// that is not committed, so it does not count in look-ups or names. Arrays, in contrast, are
// committed at once, which ties a map to the current repository.
class PoolTest : public StorageFixture {
protected:
    // Commits a drive with the device id, descriptor and protection bits (PI type in bits 0-2).
    void addDrive(uint16_t deviceId, std::string const& descriptor, uint8_t piBits = 0) {
        _QV_PD_INFO info = pdRecord(deviceId);
        info.piBits = piBits;
        // The same OID pattern as for arrays and pools: the controller's OID plus a suffix. A
        // device id can be committed once per controller.
        OID oid = computl::Util::makeOid(m_Controller->getOID(), (":PD" + std::to_string(deviceId)).c_str());
        commitCreation(new vxk::dtype::PhysicalDrive(oid, m_Controller, info, descriptor));
    }
    // Adds an array (record, information and committed object) to the map entry.
    Array* addArray(vxk::dtype::_POOL_DATA_CONTAINER& entry, uint16_t arrayRef, std::vector<uint16_t> const& drives,
                    uint32_t ldSpans, uint8_t primary) {
        _QV_ARRAY array = arrayRecord(arrayRef, drives);
        _VK_ARRAY_INFO_T info = arrayInfo(array, ldSpans, primary);
        OID oid = computl::Util::makeOid(m_Controller->getOID(), (":Array" + std::to_string(arrayRef)).c_str());
        auto* object = new Array(oid, m_Controller, entry.poolOid, array, info);
        // The repository owns the array from here on; the entry and the caller keep plain pointers
        // that are good until the repository is torn down.
        commitCreation(object);
        // All three lists grow together. The pool's constructor refuses lists of different
        // lengths, so a new helper has to keep this up.
        entry.arrays.push_back(array);
        entry.arrayInfos.push_back(info);
        entry.arrayObjects.push_back(object);
        return object;
    }
    std::unique_ptr<Pool> build(PoolDataMap& map, bool onSsd = false, bool onSsdCacheEc = false) {
        PoolDataMap::iterator entry = map.begin();
        return std::unique_ptr<Pool>(new Pool(entry->second.poolOid, m_Controller, entry, onSsd, onSsdCacheEc));
    }
    // A map with one entry whose first logical drive has the level, span depth and drives.
    PoolDataMap oneArrayMap(uint8_t primary, uint8_t spanDepth, std::vector<uint16_t> const& drives,
                            uint32_t ldSpans = 1, uint16_t arrayRef = 1) {
        PoolDataMap map;
        vxk::dtype::_POOL_DATA_CONTAINER& entry = map[0x00030000];
        entry.poolOid = computl::Util::makeOid(m_Controller->getOID(), ":Pool0");
        // Each span refers to array 1: a depth of 3 gives {1, 1, 1}. The depth alone makes the
        // pool spanned, without further arrays being needed.
        entry.firstLdInfo = ldRecord(0, primary, static_cast<uint8_t>(drives.size()), std::vector<uint16_t>(spanDepth, 1));
        // Arbitrary but recognizable values; the test of drives, arrays and protection type
        // expects them back from the pool.
        entry.firstLdInfo.ldConfig.stripeSize = 7;
        entry.firstLdInfo.ldConfig.encryptionType = 1;
        addArray(entry, arrayRef, drives, ldSpans, primary);
        return map;
    }
};

TEST_F(PoolTest, RaidLevelRules) {
    // The stored level comes from the primary level, the span depth and the number of drives. More
    // than one span turns 1, 5 and 6 into 10, 50 and 60. An unspanned level 1 with more than two
    // drives becomes 18. Level 17 becomes 207 when both SSD flags are set; otherwise it is treated
    // like level 1, giving 1 with one span and 10 with two. A level outside these rules leaves the
    // pool without attributes.
    struct Case {
        char const* name;
        uint8_t primary;
        uint8_t spanDepth;
        size_t drives;
        bool onSsd;
        bool onSsdCacheEc;
        char const* expected;
    } const cases[] = {
        {"raid 0", 0, 1, 2, false, false, "0"},
        {"raid 1 of two drives", 1, 1, 2, false, false, "1"},
        {"raid 1 of three drives", 1, 1, 3, false, false, "18"},
        {"raid 1 spanned", 1, 2, 2, false, false, "10"},
        {"raid 5", 5, 1, 3, false, false, "5"},
        {"raid 5 spanned", 5, 2, 3, false, false, "50"},
        {"raid 6", 6, 1, 4, false, false, "6"},
        {"raid 6 spanned", 6, 3, 4, false, false, "60"},
        {"ssd cache mirror", 17, 1, 2, true, true, "207"},
        {"17 off ssd", 17, 1, 2, false, true, "1"},
        {"17 not a cache", 17, 2, 2, true, false, "10"},
        {"unknown level", 9, 1, 2, false, false, "<absent>"},
    };
    uint16_t id = 100;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty repository, since each one commits an array with the same
        // OID, "Ctrl:Array1".
        TearDown();
        SetUp();
        std::vector<uint16_t> drives;
        for (size_t i = 0; i < c.drives; ++i) drives.push_back(id++);
        // Has to come after SetUp, because the array is committed under the fixture's new
        // controller.
        PoolDataMap map = oneArrayMap(c.primary, c.spanDepth, drives);
        std::unique_ptr<Pool> pool = build(map, c.onSsd, c.onSsdCacheEc);
        EXPECT_EQ(c.expected, intOf(*pool, Pool::KEY_RAID_LEVEL));
        // The name stands for the whole attribute set here; with no attributes the checks below
        // would have nothing to compare.
        if (std::string(c.expected) == "<absent>") {
            EXPECT_EQ("<absent>", strOf(*pool, Pool::KEY_POOL_NAME));  // no attributes at all
            continue;
        }
        EXPECT_EQ(c.spanDepth > 1 ? "1" : "0", intOf(*pool, Pool::KEY_IS_SPANNED));
        EXPECT_EQ(std::to_string(c.spanDepth), intOf(*pool, Pool::KEY_SPAN_DEPTH));
        EXPECT_EQ(c.onSsd ? "1" : "0", intOf(*pool, Pool::KEY_POOL_ON_SSD));
        EXPECT_EQ(c.onSsdCacheEc ? "1" : "0", intOf(*pool, Pool::KEY_POOL_ON_SSCDEC));
    }
}

TEST_F(PoolTest, FirstArrayWithoutLogicalDrivesLeavesThePoolEmpty) {
    // The entry is valid except for the span count of 0 in its array information, which means that
    // no logical drive uses the array. The constructor accepts it without an error and sets
    // nothing.
    PoolDataMap map = oneArrayMap(5, 1, {1, 2, 3}, 0);
    std::unique_ptr<Pool> pool = build(map);
    int count = 0;
    pool->forEachAttribute([&](int, fwk::dtype::Attribute*) { ++count; });
    EXPECT_EQ(0, count);
}

TEST_F(PoolTest, EntryListsAreChecked) {
    PoolDataMap map = oneArrayMap(5, 1, {1, 2, 3});
    // Now there are one record, one information entry and two objects, so the lists differ in
    // length.
    map.begin()->second.arrayObjects.push_back(nullptr);
    EXPECT_EQ(1, failureCode([&] { build(map); }));
    // Equal lengths are not enough: with all three lists empty there is no first array to take the
    // level from, and the entry is refused too.
    map.begin()->second.arrays.clear();
    map.begin()->second.arrayInfos.clear();
    map.begin()->second.arrayObjects.clear();
    EXPECT_EQ(1, failureCode([&] { build(map); }));
    // Uses array reference 2 because the first map has already committed "Ctrl:Array1" to the same
    // repository.
    PoolDataMap nullArray = oneArrayMap(5, 1, {1, 2, 3}, 1, 2);
    // The lengths match again, so this reaches the check of the single objects.
    nullArray.begin()->second.arrayObjects[0] = nullptr;
    EXPECT_EQ(1, failureCode([&] { build(nullArray); }));
}

TEST_F(PoolTest, DrivesArraysAndProtectionType) {
    addDrive(1, "disk-1", 0x00);
    addDrive(2, "disk-2", 0x12);  // PI type 2
    addDrive(3, "disk-3", 0x13);  // PI type 3
    // A drive without an object is left out of the list below and does not make the constructor
    // fail.
    PoolDataMap map = oneArrayMap(5, 1, {1, 2, 99});  // drive 99 has no object
    vxk::dtype::_POOL_DATA_CONTAINER& entry = map.begin()->second;
    addArray(entry, 2, {3}, 1, 5);
    // The logical drive's value just says that protection is on; the type is taken from the
    // drives. disk-1 has none, disk-2 has 0x12 with type 2 in the low three bits, and disk-3's
    // type 3 comes too late, so the pool gets 2 and not 1.
    entry.firstLdInfo.ldConfig.piType = 1;
    std::unique_ptr<Pool> pool = build(map);
    EXPECT_EQ((std::vector<std::string>{"disk-1", "disk-2", "disk-3"}), textsOf(*pool, Pool::KEY_DRIVES));
    EXPECT_EQ((std::vector<std::string>{"Ctrl:Array1", "Ctrl:Array2"}), textsOf(*pool, Pool::KEY_ARRAY_REF));
    EXPECT_EQ("2", intOf(*pool, Pool::KEY_PI_TYPE));  // the first drive with a type
    EXPECT_EQ("7", intOf(*pool, Pool::KEY_STRIPE_SIZE));
    EXPECT_EQ("1", intOf(*pool, Pool::KEY_ENCRYPTION));
    EXPECT_EQ("Ctrl:Pool0", strOf(*pool, Pool::KEY_POOL_OID));
    EXPECT_EQ("Ctrl", strOf(*pool, Pool::KEY_TOP_LEVEL_SYSTEM_OID));
    // No pool is stored in the repository, so the default name takes number 0.
    EXPECT_EQ("Pool_0", strOf(*pool, Pool::KEY_POOL_NAME));
    EXPECT_EQ("<absent>", strOf(*pool, 4));

    entry.firstLdInfo.ldConfig.piType = 0;  // a logical drive without protection decides
    EXPECT_EQ("0", intOf(*build(map), Pool::KEY_PI_TYPE));
}

TEST_F(PoolTest, DriveLookUps) {
    addDrive(5, "first", 0x01);
    TestController* other = addController("Other", 0x100, true);
    _QV_PD_INFO info = pdRecord(5);
    // The same device id exists under both controllers, so the look-ups must filter by controller
    // and not just by id.
    commitCreation(new vxk::dtype::PhysicalDrive(textOid("Other:PD5"), other, info, "elsewhere"));
    EXPECT_EQ("first", *Pool::getDriveDescriptor(5, m_Controller));
    EXPECT_EQ("elsewhere", *Pool::getDriveDescriptor(5, other));
    // The descriptor comes back as a pointer so that a missing drive can be told apart from one
    // with an empty text.
    EXPECT_EQ(nullptr, Pool::getDriveDescriptor(6, m_Controller));
    EXPECT_EQ(1, Pool::getDrivePIType(5, m_Controller));
    // For the protection type a missing drive gives 0, the same as a drive without protection.
    EXPECT_EQ(0, Pool::getDrivePIType(6, m_Controller));

    Pool* holder = namedPool(m_Controller, "Ctrl:Pool3", "Pool_3");
    // A modification is a second pool object with the stored one's OID that carries just the
    // changed attributes. The stored instance stays in place, which is why the look-up below
    // returns holder and not change.
    auto* change = new Pool(holder->getOID(), m_Controller);
    auto* drives = new fwk::dtype::CollectionAttribute();
    drives->addElement(computl::Util::makeStringValue("first"));
    change->addAttribute(Pool::KEY_DRIVES, drives);
    commitModification(change);
    EXPECT_EQ(holder, Pool::getPoolForDrive("first"));
    // Descriptors are compared whole, so a leading part of one finds nothing.
    EXPECT_EQ(nullptr, Pool::getPoolForDrive("firs"));
    // The drive exists but no pool lists it, which gives null and not an error.
    EXPECT_EQ(nullptr, Pool::getPoolForDrive("elsewhere"));
}

TEST_F(PoolTest, AvailablePoolNames) {
    // The result is one above the highest number found, not the number of pools: Pool_0 and Pool_3
    // give Pool_4. In "Pool_  7abc" the blanks before the number and the text after it are
    // ignored, which gives 7 and so Pool_8. Names without a number, such as "my_pool", do not
    // raise the result.
    struct Case {
        char const* name;
        std::vector<char const*> names;
        char const* expected;
    } const cases[] = {
        {"no pools", {}, "Pool_0"},
        {"numbered, default and custom", {"Pool_2", "Unconfigured Pool", "Custom"}, "Pool_3"},
        {"word suffix", {"my_pool", "Pool_1"}, "Pool_2"},
        {"leading blanks and trailing text", {"Pool_  7abc"}, "Pool_8"},
        {"gaps are not filled", {"Pool_0", "Pool_3"}, "Pool_4"},
        {"empty name skipped", {""}, "Pool_0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        int n = 0;
        // The counter gives the pools different OIDs even where a case would repeat a name.
        for (char const* name : c.names) namedPool(m_Controller, "Ctrl:P" + std::to_string(n++), name);
        EXPECT_EQ(c.expected, Pool::getAvailablePoolName());
    }
}

// Inside a naming pass the names handed out count as taken, and so does what commits store
// meanwhile: a pool stored between two names, however the pass keeps what it walked.
TEST_F(PoolTest, ANamingPassCountsItsOwnNamesAndWhatIsStoredMeanwhile) {
    namedPool(m_Controller, "Ctrl:P0", "Pool_1");
    {
        // The pass lasts as long as this object does, so the braces decide which names count as
        // taken.
        Pool::NamingPass pass;
        EXPECT_EQ("Pool_2", Pool::getAvailablePoolName());
        // Pool_2 was handed out but not stored. Without the pass this call would return it a
        // second time.
        EXPECT_EQ("Pool_3", Pool::getAvailablePoolName());
        // A stored number above those handed out takes over: 7 leads to Pool_8 instead of Pool_4.
        namedPool(m_Controller, "Ctrl:P1", "Pool_7");
        EXPECT_EQ("Pool_8", Pool::getAvailablePoolName());
        {
            Pool::NamingPass inner;  // part of the outer pass
            // The inner pass goes on from the outer one's numbers, and its end does not give
            // Pool_9 back, as the call after the next commit shows.
            EXPECT_EQ("Pool_9", Pool::getAvailablePoolName());
        }
        // The name has no number, but the commit changes the stored pools. The highest stored
        // number is still 7, so Pool_10 shows that the names handed out up to 9 survive it.
        namedPool(m_Controller, "Ctrl:P2", "Custom");
        EXPECT_EQ("Pool_10", Pool::getAvailablePoolName());
    }
    // Outside a pass only the stored names count.
    EXPECT_EQ("Pool_8", Pool::getAvailablePoolName());
    {
        Pool::NamingPass pass;
        // A new pass starts from the stored names alone; Pool_8 to Pool_10 were handed out by the
        // ended pass and are free again.
        EXPECT_EQ("Pool_8", Pool::getAvailablePoolName());
    }
}

// The pool that holds a drive, inside a naming pass as outside one: the first pool in the
// repository's order whose drives list holds the descriptor, of the system asked (every system
// for none), what commits change meanwhile counted, and a pool whose drives are not a list
// failing the look-ups that reach it.
TEST_F(PoolTest, ThePoolOfADriveInsideAPassIsTheOneAWalkFinds) {
    auto withDrives = [](fwk::dtype::TopLevelSystem* system, std::string const& oid,
                             std::vector<char const*> const& descriptors) {
        auto* pool = new Pool(textOid(oid), system);
        pool->addAttribute(Pool::KEY_POOL_NAME, new fwk::dtype::StringValue("Pool_1"));
        auto* drives = new fwk::dtype::CollectionAttribute();
        for (char const* d : descriptors) drives->addElement(computl::Util::makeStringValue(d));
        pool->addAttribute(Pool::KEY_DRIVES, drives);
        commitCreation(pool);
        return pool;
    };
    TestController* other = addController("Other", 0x100, true);
    // The OIDs set the order in which the pools are walked. "d2" is in two pools, so P1 must win
    // over P3, and "Ctrl:P2" is left free for the pool added between them later.
    Pool* first = withDrives(m_Controller, "Ctrl:P1", {"d1", "d2"});
    Pool* second = withDrives(m_Controller, "Ctrl:P3", {"d2", "d3"});
    Pool* elsewhere = withDrives(other, "Other:P1", {"d1"});
    // The same questions are asked three times: without a pass, at the first look-up of a pass,
    // and again when the pass may answer from what it kept. The answers have to agree.
    auto lookUps = [&](char const* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(first, Pool::getPoolForDrive("d2", m_Controller));  // the first that holds it
        EXPECT_EQ(second, Pool::getPoolForDrive("d3", m_Controller));
        EXPECT_EQ(nullptr, Pool::getPoolForDrive("d", m_Controller));
        EXPECT_EQ(elsewhere, Pool::getPoolForDrive("d1", other));
        EXPECT_EQ(first, Pool::getPoolForDrive("d1", m_Controller));
        // Without a system, pools of all systems are searched.
        EXPECT_EQ(first, Pool::getPoolForDrive("d2"));
    };
    lookUps("without a pass");
    {
        Pool::NamingPass pass;
        lookUps("in a pass");
        lookUps("in the pass again");
        // Replaces the list ["d1", "d2"] with ["d2"]. A pass still using its earlier walk would
        // find "d1" in the first pool.
        auto* change = new Pool(first->getOID(), m_Controller);
        auto* drives = new fwk::dtype::CollectionAttribute();
        drives->addElement(computl::Util::makeStringValue("d2"));
        change->addAttribute(Pool::KEY_DRIVES, drives);
        commitModification(change);
        EXPECT_EQ(nullptr, Pool::getPoolForDrive("d1", m_Controller)) << "the commit counts";
        // With "d1" gone from the first pool, the search over all systems goes on to the other
        // controller's pool.
        EXPECT_EQ(elsewhere, Pool::getPoolForDrive("d1"));
    }

    // Between the two pools of the controller, one whose drives are not a list.
    auto* bad = new Pool(textOid("Ctrl:P2"), m_Controller);
    // A single text instead of a list. It equals a descriptor asked for below, but it must raise
    // an error and not count as a match.
    bad->addAttribute(Pool::KEY_DRIVES, new fwk::dtype::StringValue("d3"));
    commitCreation(bad);
    for (bool inPass : {false, true}) {
        SCOPED_TRACE(inPass ? "in a pass" : "without a pass");
        // The null pointer stands for running without a pass; otherwise the pass ends with each
        // turn of the outer loop.
        std::unique_ptr<Pool::NamingPass> pass(inPass ? new Pool::NamingPass() : nullptr);
        // The second round checks that a pass which has met the bad pool once fails again in the
        // same way instead of answering null.
        for (int round = 0; round < 2; ++round) {
            // The walk ends at P1, before the bad pool, so there is no error.
            EXPECT_EQ(first, Pool::getPoolForDrive("d2", m_Controller));
            // "d3" is listed in P3, behind the bad pool, and "d9" is in no pool. Both searches
            // reach P2 and fail with code 1.
            EXPECT_EQ(1, failureCode([&] { Pool::getPoolForDrive("d3", m_Controller); }));
            EXPECT_EQ(1, failureCode([&] { Pool::getPoolForDrive("d9", m_Controller); }));
        }
    }
}

// A pass keeps its walk of the pools through the commits of other objects (a discovery stores
// its drives, arrays and volumes one commit each between its look-ups) and walks again after any
// commit that makes, changes or removes a pool: a removed pool is never answered, a new one is.
TEST_F(PoolTest, APassKeepsItsWalkThroughOtherCommitsAndFollowsEveryPoolCommit) {
    auto withDrive = [&](std::string const& oid, char const* descriptor) {
        auto* pool = new Pool(textOid(oid), m_Controller);
        auto* drives = new fwk::dtype::CollectionAttribute();
        drives->addElement(computl::Util::makeStringValue(descriptor));
        pool->addAttribute(Pool::KEY_DRIVES, drives);
        commitCreation(pool);
        return pool;
    };
    Pool* stored = withDrive("Ctrl:P1", "d1");
    // Filled in by a later step, so the steps below hold functions that are evaluated after their
    // commit instead of fixed pointers.
    Pool* made = nullptr;
    Pool::NamingPass pass;
    // This first look-up makes the pass walk the pools before any step runs, so there is something
    // kept that could go stale.
    ASSERT_EQ(stored, Pool::getPoolForDrive("d1", m_Controller));
    struct Step {
        char const* name;
        std::function<void()> commit;
        bool poolCommit;
        char const* descriptor;
        std::function<Pool*()> expected;
    } const steps[] = {
        {"a drive stored", [&] { addDrive(7, "d7"); }, false, "d1", [&] { return stored; }},
        {"an array stored",
         [&] {
             _QV_ARRAY array = arrayRecord(1, {7});
             _VK_ARRAY_INFO_T info = arrayInfo(array, 1, 5);
             commitCreation(new Array(textOid("Ctrl:Array1"), m_Controller, stored->getOID(), array, info));
         },
         false, "d1", [&] { return stored; }},
        {"a volume stored",
         [&] {
             // The look-up after this commit asks for "d7": the drive exists, but no pool lists
             // it, so the answer is null. The next step makes such a pool, which shows that a
             // negative answer is not kept beyond a pool commit.
             _QV_LD_INFO info = ldRecord(0, 5, 1, {1});
             commitCreation(new VirtualDisk(textOid("Ctrl:VD0"), m_Controller, info));
         },
         false, "d7", [] { return static_cast<Pool*>(nullptr); }},
        {"a pool made", [&] { made = withDrive("Ctrl:P2", "d7"); }, true, "d7", [&] { return made; }},
        {"the first pool removed", [&] { commitDeletion(stored); }, true, "d1",
         [] { return static_cast<Pool*>(nullptr); }},
        {"the pool made removed", [&] { commitDeletion(made); }, true, "d7",
         [] { return static_cast<Pool*>(nullptr); }},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        std::uint64_t const before = fwk::rep::Repository::changeCountOf(typeid(Pool));
        step.commit();
        // Checks both directions: a pool commit must change the count, and another object's commit
        // must leave it alone. A missed change would let the pass return a pool that has been
        // removed.
        EXPECT_EQ(step.poolCommit, fwk::rep::Repository::changeCountOf(typeid(Pool)) != before)
            << "only a pool's commit makes the pass walk again";
        EXPECT_EQ(step.expected(), Pool::getPoolForDrive(step.descriptor, m_Controller));
    }
}

TEST_F(PoolTest, LogicalDrivesOfThePool) {
    PoolDataMap map = oneArrayMap(1, 2, {1, 2});
    addArray(map.begin()->second, 2, {3, 4}, 1, 1);
    _QV_ARRAY lone = arrayRecord(3, {5});
    _VK_ARRAY_INFO_T loneInfo = arrayInfo(lone, 1, 0);
    // This array names another pool's OID and is not part of the map entry, so disks that lie on
    // it alone must be left out.
    commitCreation(new Array(textOid("Ctrl:Array3"), m_Controller, textOid("x"), lone, loneInfo));
    std::unique_ptr<Pool> pool = build(map);

    // Target ids name the disks: 0 spans both arrays, 1 lies on array 2 only (the pool's second
    // array: a disk of its own there, as a tool beside the provider makes one, is the pool's too),
    // 2 on array 3, 3 is unspanned on array 1.
    struct Disk {
        uint8_t target;
        std::vector<uint16_t> spans;
    } const disks[] = {{0, {2, 1}}, {1, {2}}, {2, {3}}, {3, {1}}};
    for (Disk const& d : disks) {
        _QV_LD_INFO info = ldRecord(d.target, 1, 2, d.spans);
        // The target id ends the OID, so the disks keep this order in the repository and in the
        // result.
        commitCreation(new VirtualDisk(computl::Util::makeOid("Ctrl:VD", std::to_string(d.target).c_str()), m_Controller, info));
    }
    // The caller owns the list, while the disks in it stay the repository's.
    std::unique_ptr<std::list<VirtualDisk*>> found = pool->getLdList();
    std::vector<std::string> targets;
    for (VirtualDisk* disk : *found) targets.push_back(intOf(*disk, VirtualDisk::KEY_TARGET_ID));
    // Disk 0 touches both of the pool's arrays but is listed once. Disk 2 is missing because it
    // lies on array 3.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "3"}), targets);

    Pool* empty = namedPool(m_Controller, "Ctrl:Empty", "Unconfigured Pool");
    std::unique_ptr<std::list<VirtualDisk*>> none = empty->getLdList();
    // A pool without arrays gives an empty list, not a null pointer, so callers can loop without a
    // check.
    ASSERT_NE(nullptr, none);
    EXPECT_TRUE(none->empty());
}

TEST_F(PoolTest, PersistsThroughARestart) {
    TestSystem* system = addSystem("Sys");
    PoolDataMap map;
    vxk::dtype::_POOL_DATA_CONTAINER& entry = map[1];
    entry.poolOid = computl::Util::makeOid(system->getOID(), ":Pool0");
    entry.firstLdInfo = ldRecord(0, 5, 3, {1});
    _QV_ARRAY array = arrayRecord(1, {1, 2, 3});
    _VK_ARRAY_INFO_T info = arrayInfo(array, 1, 5);
    auto* arrayObject = new Array(textOid("Sys:Array1"), m_Controller, entry.poolOid, array, info);
    commitCreation(arrayObject);
    entry.arrays.push_back(array);
    entry.arrayInfos.push_back(info);
    entry.arrayObjects.push_back(arrayObject);
    // Made directly because build() would put the pool under the controller instead of this
    // system.
    auto* pool = new Pool(entry.poolOid, system, map.begin(), true, false);
    // A mark on the object in memory. It is checked again after the restart, where it must be
    // gone.
    pool->setProviderDeletedVolume();
    EXPECT_TRUE(pool->didProviderDeleteVolume());
    // The text has to be taken before the restart, which replaces the objects; the comparison then
    // covers the attributes as a whole.
    std::string const before = pool->toStr(0);
    commitCreation(pool);

    restart();
    // The pool is fetched again, since pointers from before the restart must not be used.
    std::vector<fwk::dtype::RepositoryObject*> pools = take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
    ASSERT_EQ(1u, pools.size());
    auto* restored = dynamic_cast<Pool*>(pools[0]);
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(before, restored->toStr(0));
    EXPECT_EQ("Pool_0", strOf(*restored, Pool::KEY_POOL_NAME));
    EXPECT_EQ((std::vector<std::string>{"Sys:Array1"}), textsOf(*restored, Pool::KEY_ARRAY_REF));
    // The link to the system has to be restored as well. It is compared by OID bytes because the
    // system is a new object too.
    ASSERT_NE(nullptr, restored->getTopLevelSystem());
    EXPECT_EQ(oidBytes(textOid("Sys")), oidBytes(restored->getTopLevelSystem()->getOID()));
    EXPECT_FALSE(restored->didProviderDeleteVolume());
    // The next name counts the restored pool.
    EXPECT_EQ("Pool_1", Pool::getAvailablePoolName());
}

TEST_F(PoolTest, TablesAndConstants) {
    Pool bare(textOid("p"), m_Controller);
    EXPECT_STREQ("PIType", bare.getAttributeName(12));
    EXPECT_STREQ("poolOnSSD", bare.getAttributeName(11));
    // Position 11 holds id 12, so the table must not be indexed by the attribute key.
    EXPECT_EQ(12, Pool::attributeNames[11].id);
    EXPECT_EQ(14, Pool::numAttributes);
    EXPECT_STREQ("Unconfigured Pool", Pool::POOL_NAME_DEFAULT);
    EXPECT_TRUE(bare.persist());
    // The key list is empty although persist() is true and, as the restart test shows, the
    // attributes do come back. An empty list therefore does not mean that nothing is stored.
    EXPECT_TRUE(bare.getPersistedAttributeKeys().empty());
    std::unique_ptr<fwk::dtype::Component> copy(bare.deepCopy(false));
    // The copy is returned as a Component that the caller owns; the cast checks that it is still a
    // full Pool.
    EXPECT_NE(nullptr, dynamic_cast<Pool*>(copy.get()));
}

}  // namespace
}  // namespace vxktest
