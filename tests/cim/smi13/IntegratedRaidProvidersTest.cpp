// The integrated-RAID block-services providers through the CIM host over the integrated-RAID
// stand-in (integrated-RAID controller 500605B0000A0000 with drives 4 and 5 added, unconfigured
// good; initiator-target controller 500605B0000B0000) and the simulated card.

#include "tests/cim/smi13/IntegratedRaidFixture.h"

#include "cim/prov/smi13/dod/blockservices/IntegratedParentStoragePoolProvider.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <cctype>

namespace ctrltest {
namespace integrated {
namespace {

using cim::prov::smi13::dod::blockservices::IntegratedParentStoragePoolProvider;

// The exact counts matter as much as the contents: the service and the configuration capabilities
// come back once, for the integrated-RAID controller, while the parent pool and its capabilities
// come back for both integrated controllers. The simulated card's controller must add nothing to
// these lists, so a provider that stopped filtering by controller family would fail here first.
TEST_F(IntegratedRaidTest, EachClassListsTheControllersOfItsFamilies) {
    cimhost::Answer const services = names("QVK_IntegratedStorageConfigurationService");
    ASSERT_EQ(0, services.rc) << services.message;
    ASSERT_EQ(1u, services.items.size());
    // Both sides pass through local(), which cuts everything before the class name, so a host
    // prefix on the enumerated path does not count as a difference.
    EXPECT_EQ(local(service(IR_SAS)), local(services.items[0]));

    cimhost::Answer const pools = instances("QVK_IntegratedParentStoragePool");
    ASSERT_EQ(0, pools.rc) << pools.message;
    ASSERT_EQ(2u, pools.items.size());
    for (std::string const& sas : {IR_SAS, IT_SAS}) {
        SCOPED_TRACE(sas);
        std::string const pool = itemWith(pools.items, sas);
        EXPECT_EQ("Unassigned Storage Pool", prop(pool, "ElementName"));
        EXPECT_EQ("Parent Pool", prop(pool, "PoolID"));
        EXPECT_EQ("true", prop(pool, "Primordial"));
    }
    // Drives 0 and 1 (online, in the mirror's pool), 2, 4 and 5 (unconfigured good) count; the
    // hot spare 3 does not. Only the unconfigured ones are in no pool.
    std::string const ir = itemWith(pools.items, IR_SAS);
    // Each drive is 585937500 * 512 = 300,000,000,000 bytes, so five managed drives make
    // 1,500,000,000,000 and the three outside a pool 900,000,000,000.
    EXPECT_EQ(std::to_string(5 * DRIVE_BYTES), prop(ir, "TotalManagedSpace"));
    EXPECT_EQ(std::to_string(3 * DRIVE_BYTES), prop(ir, "RemainingManagedSpace"));
    EXPECT_EQ(std::to_string(2 * DRIVE_BYTES), prop(itemWith(pools.items, IT_SAS), "RemainingManagedSpace"));

    cimhost::Answer const configuration = instances("QVK_IntegratedConfigurationCapabilities");
    ASSERT_EQ(0, configuration.rc) << configuration.message;
    ASSERT_EQ(1u, configuration.items.size());
    EXPECT_EQ("{2,3,5,6,12}", prop(configuration.items[0], "SupportedSynchronousActions"));
    EXPECT_EQ("{2,3}", prop(configuration.items[0], "SupportedStoragePoolFeatures"));
    EXPECT_EQ("{3,6,10}", prop(configuration.items[0], "SupportedStorageElementFeatures"));

    // The capabilities: three unconfigured-good drives on the IR2 controller; the
    // initiator-target controller shows only its name and type.
    cimhost::Answer const caps = instances("QVK_IntegratedParentStoragePoolCapabilities");
    ASSERT_EQ(0, caps.rc) << caps.message;
    ASSERT_EQ(2u, caps.items.size());
    std::string const irCaps = itemWith(caps.items, IR_SAS);
    EXPECT_EQ("true", prop(irCaps, "NoSinglePointOfFailure"));
    EXPECT_EQ("2", prop(irCaps, "PackageRedundancyMax"));
    EXPECT_EQ("2", prop(irCaps, "ExtentStripeLengthDefault"));
    EXPECT_EQ("0", prop(irCaps, "PIType"));
    std::string const itCaps = itemWith(caps.items, IT_SAS);
    // The instance still exists for the initiator-target controller, but its RAID properties have
    // to be left out altogether, not shown as false or 0: the integrated-RAID controller's PIType
    // of 0 above is a real answer.
    EXPECT_EQ("2", prop(itCaps, "ElementType"));
    EXPECT_EQ("<absent>", prop(itCaps, "NoSinglePointOfFailure"));
    EXPECT_EQ("<absent>", prop(itCaps, "PIType"));
}

// Reading one instance by path is wider than listing the class: the service answers for the
// simulated card's controller and the configuration capabilities for the initiator-target one,
// though neither appears in the enumeration. What is refused is an address that belongs to no
// controller.
TEST_F(IntegratedRaidTest, APathNamesAControllerOfAnyFamily) {
    std::string const line = sasOf(0);
    cimhost::Answer const got = m_Host->getInstance(service(line));
    ASSERT_EQ(0, got.rc) << got.message;
    EXPECT_TRUE(contains(got.items[0], "SystemCreationClassName=\"QVK_IntegratedRAIDController\""));
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_IntegratedConfigurationCapabilities.InstanceID=\"" + IT_SAS + "\"").rc);
    EXPECT_NE(0, m_Host->getInstance(parentPool("0000000000000000")).rc);
}

// Each success stores one setting and numbers it in its InstanceID, and the final count shows that
// the refused requests stored nothing.
TEST_F(IntegratedRaidTest, CreateSettingStoresAGoalOnlyForIntegratedRaid) {
    std::vector<std::string> out;
    EXPECT_EQ("0", invoke(capabilities(IR_SAS), "CreateSetting", {"SettingType=3"}, &out));
    std::string const first = outOf(out, "NewSetting");
    EXPECT_TRUE(contains(first, "QVK_GeneratedStorageSetting.InstanceID=\"" + IR_SAS +
                                    "_Generated Storage Setting for Creating Storage Pools_1\""))
        << first;
    // The method name is matched whatever its letter case, and goal type 2 is accepted like type
    // 3. The number goes up to 2 on the same controller. Parameter names are stricter: the row
    // with "settingtype" below counts as a request with no type.
    EXPECT_EQ("0", invoke(capabilities(IR_SAS), "createSETTING", {"SettingType=2"}, &out));
    EXPECT_TRUE(contains(outOf(out, "NewSetting"), "Creating Storage Pools_2\"")) << outOf(out, "NewSetting");

    // What the goal holds: the capabilities' defaults, no delta reservation or cache usage.
    cimhost::Answer const goal = m_Host->getInstance(local(first));
    ASSERT_EQ(0, goal.rc) << goal.message;
    EXPECT_EQ("1", prop(goal.items[0], "DataRedundancyGoal"));
    EXPECT_EQ("0", prop(goal.items[0], "PackageRedundancyGoal"));
    EXPECT_EQ("2", prop(goal.items[0], "ExtentStripeLength"));
    EXPECT_EQ("65536", prop(goal.items[0], "UserDataStripeDepth"));
    EXPECT_EQ("0", prop(goal.items[0], "PIType"));
    EXPECT_EQ("<absent>", prop(goal.items[0], "DeltaReservationGoal"));

    // One refused request: where it goes, what it passes and the code it must return.
    struct Row {
        const char* name;
        std::string path;
        std::vector<std::string> args;
        const char* result;
    };
    // Unusable parameters answer 5. The initiator-target controller answers 1 even though its
    // parameters are the ones that succeed above, so there the controller decides and not the
    // request.
    const Row rows[] = {
        {"goal type 4", capabilities(IR_SAS), {"SettingType=4"}, "5"},
        {"no type", capabilities(IR_SAS), {}, "5"},
        {"type spelled otherwise", capabilities(IR_SAS), {"settingtype=3"}, "5"},
        {"initiator-target", capabilities(IT_SAS), {"SettingType=3"}, "1"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh list for each row, so that a NewSetting left from an earlier answer cannot be
        // mistaken for this one's.
        std::vector<std::string> none;
        EXPECT_EQ(row.result, invoke(row.path, "CreateSetting", row.args, &none));
        EXPECT_EQ("<absent>", outOf(none, "NewSetting"));
    }
    // The two successful calls at the top account for both settings; none of the four rows may add
    // a third.
    EXPECT_EQ(2u, cimtest::objectsOf<vxk::dtype::GeneratedStorageSetting>().size());
}

// The next number has to follow from the settings already stored. A count that began again with
// the host would hand out _1 a second time, and two goals would share one InstanceID.
TEST_F(IntegratedRaidTest, SettingsSurviveARestartWithoutNumberClashes) {
    std::string const before = createGoal(IR_SAS);
    stopHost();
    startHost();
    std::string const after = createGoal(IR_SAS);
    EXPECT_NE(before, after);
    EXPECT_TRUE(contains(after, "Creating Storage Pools_2\"")) << after;
    // The reference handed out before the restart must still lead to its setting, because clients
    // keep such references between calls.
    EXPECT_EQ(0, m_Host->getInstance(local(before)).rc);
}

// Depths are answered as a list and lengths as a range. The opposite forms, a list of lengths and
// a range of depths, are known methods that return 3 and 2 and so point the client to the form
// that works.
TEST_F(IntegratedRaidTest, TheStripeMethodsFollowTheControllersLimits) {
    std::vector<std::string> out;
    EXPECT_EQ("0", invoke(capabilities(IR_SAS), "GetSupportedStripeDepths", {}, &out));
    EXPECT_EQ("{4096,8192,16384,32768,65536}", outOf(out, "StripeDepths"));
    // Naming element type 2 is refused here, although the volume requests further down require
    // that same type.
    EXPECT_EQ("5", invoke(capabilities(IR_SAS), "GetSupportedStripeDepths", {"ElementType:uint16=2"}));
    EXPECT_EQ("0", invoke(capabilities(IR_SAS), "GetSupportedStripeLengthRange", {}, &out));
    EXPECT_EQ("1", outOf(out, "MinimumStripeLength"));
    EXPECT_EQ("3", outOf(out, "MaximumStripeLength"));
    EXPECT_EQ("3", invoke(capabilities(IR_SAS), "GetSupportedStripeLengths", {}));
    EXPECT_EQ("2", invoke(capabilities(IR_SAS), "GetSupportedStripeDepthRange", {}));
    // With the same empty arguments that succeed on the integrated-RAID controller, the
    // initiator-target controller answers 1 for both forms.
    for (const char* method : {"GetSupportedStripeDepths", "GetSupportedStripeLengthRange"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ("1", invoke(capabilities(IT_SAS), method, {}));
    }
}

// Offers for the i-th smallest free extent: min, min + step, ... drives of its size; RAID 1 steps
// by two drives. Equal offers appear once; no RAID overhead is taken off.
TEST(IntegratedPoolSizes, OffersEveryDriveCountFromEachSmallestExtent) {
    // Extents are given in blocks and in no special order, while offers are in bytes. The vectors
    // are compared element by element, so the order of the offers is part of what is tested.
    struct Row {
        const char* name;
        std::vector<long long> blocks;
        int level;
        int minDrives;
        long long blockSize;
        std::vector<long long> offers;
    };
    // In the RAID 0 row, three extents hold at least 100 blocks, giving 2 and 3 drives (102400 and
    // 153600 bytes); two hold at least 200, giving 204800; 300 stands alone and gives nothing.
    // RAID 1 skips the 3-drive offer because its next step after 2 is 4. In the row of equal
    // products, 100 * 3 and 150 * 2 are both 300 blocks, so 153600 appears once.
    const Row rows[] = {
        {"RAID 1", {300, 100, 200}, 1, 2, 512, {100 * 2 * 512, 200 * 2 * 512}},
        {"RAID 0", {100, 200, 300}, 0, 2, 512, {100 * 2 * 512, 100 * 3 * 512, 200 * 2 * 512}},
        {"RAID 1E on 4096-byte blocks", {10, 10, 10, 10}, 18, 3, 4096, {10 * 3 * 4096, 10 * 4 * 4096}},
        {"equal products once", {100, 150, 200}, 0, 2, 512, {100 * 2 * 512, 100 * 3 * 512}},
        {"fewer extents than the level needs", {100}, 1, 2, 512, {}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.offers,
                  IntegratedParentStoragePoolProvider::possibleSizes(row.blocks, row.level, row.minDrives, row.blockSize));
    }
}

TEST_F(IntegratedRaidTest, TheParentPoolOffersTheFreeDrives) {
    // The three are drives 2, 4 and 5 in that order; other tests rely on it when they take indexes
    // 1 and 2 for the added drives. The mirror's drives 0 and 1 and the hot spare 3 are not
    // offered.
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(3u, extents.size());
    for (std::string const& extent : extents)
        EXPECT_TRUE(contains(extent, "SystemName=\"" + IR_SAS + "\"")) << extent;

    std::vector<std::string> out;
    // No goal: RAID 1 of two of the three equal drives.
    EXPECT_EQ("0", invoke(parentPool(IR_SAS), "GetSupportedSizes", {}, &out));
    // The figure is raw drive space, 600,000,000,000 bytes, not halved for the mirror. The third
    // drive cannot join because RAID 1 grows by pairs, and starting from the second drive gives
    // the same size again, which is listed once.
    EXPECT_EQ("{" + std::to_string(2 * DRIVE_BYTES) + "}", outOf(out, "Sizes"));
    // The generated goal names the level the controller reads for three drives: RAID 1E, 3 drives.
    EXPECT_EQ("0", invoke(parentPool(IR_SAS), "GetSupportedSizes", {"Goal:ref=" + createGoal(IR_SAS)}, &out));
    // RAID 1E needs at least three drives and exactly three are free, so a single offer of
    // 900,000,000,000 bytes remains.
    EXPECT_EQ("{" + std::to_string(3 * DRIVE_BYTES) + "}", outOf(out, "Sizes"));

    struct Row {
        const char* name;
        std::string path;
        const char* method;
        std::vector<std::string> args;
        const char* result;
    };
    // The range method is recognised in any letter case and answers 2, while a method that belongs
    // to the capabilities class is unknown to the pool and answers 1. A goal reference whose
    // setting does not exist is an error, not a request without a goal, which would have
    // succeeded.
    const Row rows[] = {
        {"element type 3", parentPool(IR_SAS), "GetSupportedSizes", {"ElementType:uint16=3"}, "5"},
        {"goal of a setting that is gone", parentPool(IR_SAS), "GetSupportedSizes",
         {"Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"gone\""}, "5"},
        {"initiator-target sizes", parentPool(IT_SAS), "GetSupportedSizes", {}, "1"},
        {"initiator-target extents", parentPool(IT_SAS), "GetAvailableExtents", {}, "1"},
        {"range", parentPool(IR_SAS), "getsupportedSIZERANGE", {}, "2"},
        {"unknown", parentPool(IR_SAS), "GetSupportedStripeDepths", {}, "1"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> none;
        EXPECT_EQ(row.result, invoke(row.path, row.method, row.args, &none));
        // The rows mix two methods, so both output names are checked: a refusal must not carry
        // either result.
        EXPECT_EQ("<absent>", outOf(none, "Sizes"));
        EXPECT_EQ("<absent>", outOf(none, "AvailableExtents"));
    }
}

// One configuration from start to end, each step using the reference the step before handed out:
// goal, pool, volume with its job, return of the volume, clearing. The steps cannot be reordered,
// and most use ASSERT because a later step has nothing to work on without the earlier one.
TEST_F(IntegratedRaidTest, FromSizesToClearConfiguration) {
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(3u, extents.size());
    // Leaves out the first extent, drive 2, so one drive must still be on offer once the pool is
    // made.
    std::vector<std::string> const two(extents.begin() + 1, extents.end());
    std::string const goal = createGoal(IR_SAS);

    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(service(IR_SAS), "CreateOrModifyStoragePool",
                          {"ElementName=data", "Goal:ref=" + goal, "InExtents:ref[]=" + joined(two)}, &out));
    std::string const pool = outOf(out, "Pool");
    EXPECT_TRUE(contains(pool, "QVK_StoragePool.InstanceID=")) << pool;
    EXPECT_EQ(std::to_string(2 * DRIVE_BYTES), outOf(out, "Size"));
    // The pool's drives are offered no more.
    EXPECT_EQ(1u, availableExtents(IR_SAS).size());

    // 4096 is the success answer here, not 0: the volume is there at once, but its initialization
    // goes on as a job. The reply therefore carries both references, and both must be readable
    // through the host straight away.
    ASSERT_EQ("4096", invoke(service(IR_SAS), "CreateOrModifyElementFromStoragePool",
                             {"ElementType:uint16=2", "InPool:ref=" + pool, "Size:uint64=1073741824"}, &out));
    std::string const job = outOf(out, "Job");
    EXPECT_TRUE(contains(job, "QVK_LdInitializationJob.")) << job;
    std::string const volume = outOf(out, "TheElement");
    EXPECT_TRUE(contains(volume, "QVK_StorageVolume.")) << volume;
    EXPECT_EQ(0, m_Host->getInstance(local(job)).rc);
    EXPECT_EQ(0, m_Host->getInstance(local(volume)).rc);
    EXPECT_NE("<absent>", outOf(out, "Size"));

    EXPECT_EQ("0", invoke(service(IR_SAS), "ReturnToStoragePool", {"TheElement:ref=" + volume}));
    EXPECT_NE(0, m_Host->getInstance(local(volume)).rc);

    // Passing Force is refused even with a correct boolean value; the same call without it
    // succeeds on the next line, so the parameter alone is the cause.
    EXPECT_EQ("5", invoke(service(IR_SAS), "ClearConfiguration", {"Force:boolean=true"}));
    EXPECT_EQ("0", invoke(service(IR_SAS), "ClearConfiguration", {}));
    // Clearing takes the mirror's pool and volume as well as what this test made. That is why six
    // extents are free afterwards: drives 0 and 1 from the mirror and the former hot spare 3 join
    // 2, 4 and 5.
    EXPECT_EQ(0u, storedOf(typeid(vxk::dtype::Pool)));
    EXPECT_EQ(0u, storedOf(typeid(vxk::dtype::VirtualDisk)));
    // Every drive of the controller is unconfigured good again.
    EXPECT_EQ(6u, availableExtents(IR_SAS).size());
}

// A size of at most one block, in the pool or in its free extent, makes the smallest volume the
// controller builds, one stripe (64 KiB) of each of the two drives the goal stripes, never one of no
// blocks (which a card takes for all the free space there is); a size of 0 still asks for all of
// it. The stand-in holds two volumes at most: each row's volume goes back before the next.
TEST_F(IntegratedRaidTest, ASizeOfAtMostOneBlockMakesTheSmallestVolume) {
    std::string const pool = poolOfTheAddedDrives();
    ASSERT_FALSE(pool.empty());
    std::vector<std::string> out;
    std::string const marker = "_Storage Pool_";
    std::size_t const at = pool.find(marker) + marker.size();
    // The pool's object id is the text between the marker and the closing quote: a path ending in
    // _Storage Pool_7" gives 7. It is needed because free extents name their pool by this id and
    // not by the pool's path.
    std::string const poolOid = pool.substr(at, pool.rfind('"') - at);
    struct Row {
        const char* name;
        const char* size;
        unsigned long long bytes;  // of the volume made
    };
    // The smallest volume is 2 * 65536 = 131072 bytes, or 256 blocks, and 513 bytes still rounds
    // up to it. For size 0 each drive gives 300,000,000,000 / 65536 = 4577636 whole stripes, or
    // 299,999,952,896 bytes; the last 47,104 bytes of each drive stay unused.
    Row const rows[] = {
        {"1 byte", "Size:uint64=1", 2 * 65536},
        {"a byte short of a block", "Size:uint64=511", 2 * 65536},
        {"one block", "Size:uint64=512", 2 * 65536},
        {"a block and a byte", "Size:uint64=513", 2 * 65536},
        {"no size: all the space, in whole stripes", "Size:uint64=0", 2 * (DRIVE_BYTES / 65536 * 65536)},
    };
    for (Row const& row : rows) {
        for (bool inExtent : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (inExtent ? " in the free extent" : " in the pool"));
            // The free extent is looked up anew on each turn, since making and returning a volume
            // changes the pool's free space. The underscore after the id keeps pool 1 from
            // matching an extent of pool 12.
            std::string hole;
            for (std::string const& path : names("QVK_FreeExtent").items)
                if (contains(path, "DeviceID=\"StoragePool_" + poolOid + "_"))
                    hole = path;
            ASSERT_FALSE(hole.empty());
            // The two methods differ in how the space is named, a list of elements or a single
            // pool, and must agree on the size for the same request.
            ASSERT_EQ("4096", invoke(service(IR_SAS),
                                     inExtent ? "CreateOrModifyElementFromElements" : "CreateOrModifyElementFromStoragePool",
                                     {"ElementType:uint16=2", inExtent ? "InElements:ref[]=" + hole : "InPool:ref=" + pool, row.size},
                                     &out));
            EXPECT_EQ(std::to_string(row.bytes), outOf(out, "Size"));
            std::string const volume = outOf(out, "TheElement");
            cimhost::Answer const shown = m_Host->getInstance(local(volume));
            ASSERT_EQ(0, shown.rc) << shown.message;
            EXPECT_TRUE(contains(shown.items.at(0), "NumberOfBlocks = " + std::to_string(row.bytes / 512))) << shown.items.at(0);
            // An ASSERT, because a volume left behind would take the space and the place the
            // following rows count on.
            ASSERT_EQ("0", invoke(service(IR_SAS), "ReturnToStoragePool", {"TheElement:ref=" + local(volume)}));
        }
    }
}

TEST_F(IntegratedRaidTest, VolumeRequestsThatAreRefused) {
    std::string const pool = poolOfTheAddedDrives();
    ASSERT_FALSE(pool.empty());
    cimhost::Answer const linePools = names("QVK_StoragePool");
    // A genuine pool path, but on the simulated card's controller: the service must compare the
    // pool's controller with its own and not just find the pool.
    std::string linePool;
    for (std::string const& path : linePools.items)
        if (contains(path, sasOf(0)))
            linePool = path;
    ASSERT_FALSE(linePool.empty());

    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* result;
    };
    // A request that cannot be read or does not fit the method answers 5; a readable size the pool
    // cannot hold answers 4097. The pool has 600,000,000,000 bytes, so one more is already too
    // many. 2^63 is one past the largest signed 64-bit value and must count as too large, not wrap
    // to a negative number or fail as unreadable.
    const Row rows[] = {
        {"a pool of another controller", {"ElementType:uint16=2", "InPool:ref=" + linePool}, "5"},
        {"element type 3", {"ElementType:uint16=3", "InPool:ref=" + pool}, "5"},
        {"no element type", {"InPool:ref=" + pool}, "5"},
        {"size with a sign", {"ElementType:uint16=2", "InPool:ref=" + pool, "Size=+1024"}, "5"},
        {"size with a point", {"ElementType:uint16=2", "InPool:ref=" + pool, "Size=1.5"}, "5"},
        {"one byte too many", {"ElementType:uint16=2", "InPool:ref=" + pool,
                               "Size:uint64=" + std::to_string(2 * DRIVE_BYTES + 1)}, "4097"},
        {"2^63 bytes", {"ElementType:uint16=2", "InPool:ref=" + pool, "Size:uint64=9223372036854775808"}, "4097"},
        {"an element to modify", {"ElementType:uint16=2", "InPool:ref=" + pool, "TheElement:ref=" + pool}, "5"},
        {"no pool", {"ElementType:uint16=2"}, "5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> none;
        EXPECT_EQ(row.result, invoke(service(IR_SAS), "CreateOrModifyElementFromStoragePool", row.args, &none));
        EXPECT_EQ("<absent>", outOf(none, "Job"));
    }
    // The sister method likewise refuses a request that names no elements to build from.
    EXPECT_EQ("5", invoke(service(IR_SAS), "CreateOrModifyElementFromElements", {"ElementType:uint16=2"}));
    EXPECT_EQ(1u, storedOf(typeid(vxk::dtype::VirtualDisk)));  // the mirror alone
}

// A goal with a protection-information type needs a controller that supports and enables it and
// drives that are eligible and formatted with the goal's type; only type 2 is offered.
TEST_F(IntegratedRaidTest, ProtectionInformationGoalsNeedTheControllerAndTheDrives) {
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(3u, extents.size());
    std::string const goal = createGoal(IR_SAS);
    auto setPIEnabled = tjControl<uint32_t (*)(uint32_t, int)>("VeltolibTjSetPIEnabled");
    struct Row {
        const char* name;
        const char* goalType;
        int enabled;  // -1: the controller does not answer its properties
        long long eligible;
        long long driveType;
        const char* result;
    };
    // Each refused row breaks one condition and meets the rest; where type 1 is asked, the drives
    // are type 1 too, so the goal's type alone is at fault. The fitting row has to stay last,
    // because its success takes both drives and any row after it would be refused for that reason.
    const Row rows[] = {
        {"PI not enabled", "2", -1, 1, 2, "5"},
        {"PI disabled", "2", 0, 1, 2, "5"},
        {"type 1 asked", "1", 1, 1, 1, "5"},
        {"drives not eligible", "2", 1, 0, 2, "5"},
        {"drives of type 1", "2", 1, 1, 1, "5"},
        {"everything fits", "2", 1, 1, 2, "0"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The stored setting is replaced by a copy with the same object id and InstanceID, so the
        // goal reference made before the loop stays valid for every row.
        editPIType(goal, row.goalType);
        ASSERT_EQ(0u, setPIEnabled(IR_ID, row.enabled));
        // Changes the drives from device id 4 on, the same two that extents 1 and 2 name below.
        setDrivesPI(row.eligible, row.driveType);
        std::vector<std::string> out;
        EXPECT_EQ(row.result, invoke(service(IR_SAS), "CreateOrModifyStoragePool",
                                     {"Goal:ref=" + goal, "InExtents:ref[]=" + joined({extents[1], extents[2]})}, &out));
        // A pool reference must come out exactly when the request succeeds, so this one line
        // covers both kinds of row.
        EXPECT_EQ(std::string(row.result) == "0", outOf(out, "Pool") != "<absent>");
    }
}

// A first-generation controller's goal carries no protection-information type: it counts as none.
TEST_F(IntegratedRaidTest, AGoalWithoutProtectionInformationTypeMakesAPlainPool) {
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(3u, extents.size());
    std::string const goal = createGoal(IR_SAS);
    // An empty type leaves the attribute out of the stored copy; it does not store an empty
    // string.
    editPIType(goal, "");
    std::vector<std::string> out;
    EXPECT_EQ("0", invoke(service(IR_SAS), "CreateOrModifyStoragePool",
                          {"Goal:ref=" + goal, "InExtents:ref[]=" + joined({extents[1], extents[2]})}, &out));
    ASSERT_NE("<absent>", outOf(out, "Pool"));
    for (auto* pool : cimtest::objectsOf<vxk::dtype::Pool>()) {
        if (contains(outOf(out, "Pool"), pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID))) {
            // The type missing from the goal must end up as 0 in the pool that was made.
            EXPECT_EQ(0, pool->getValueAttributeInt(vxk::dtype::Pool::KEY_PI_TYPE));
        }
    }
}

// Pool requests refused before anything is stored; the pool limit answers before the parameters.
TEST_F(IntegratedRaidTest, PoolRequestsThatAreRefused) {
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(3u, extents.size());
    std::string const goal = createGoal(IR_SAS);
    std::string const drives = "InExtents:ref[]=" + joined({extents[1], extents[2]});
    // Written out by hand because drive 0 belongs to the mirror, and GetAvailableExtents offers no
    // such drive.
    std::string const online = "InExtents:ref[]=root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\","
                               "DeviceID=\"65535_0\",SystemCreationClassName=\"QVK_IntegratedRAID\",SystemName=\"" +
                               IR_SAS + "\"";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* result;
    };
    // The size row asks for 600,000,000,001 bytes of two drives that hold 600,000,000,000, and
    // gets 4097 where the others get 5. The last row offers three drives to a goal whose stripe
    // length is 2, which does not divide them evenly.
    const Row rows[] = {
        {"no goal", {drives}, "5"},
        {"a pool to modify", {"Goal:ref=" + goal, drives, "Pool:ref=" + parentPool(IR_SAS)}, "5"},
        {"no drives", {"Goal:ref=" + goal}, "5"},
        {"an online drive", {"Goal:ref=" + goal, online}, "5"},
        {"two input pools", {"Goal:ref=" + goal, drives, "InPools:ref[]=" + parentPool(IR_SAS) + "|" + parentPool(IR_SAS)}, "5"},
        {"one byte more than the drives", {"Goal:ref=" + goal, drives, "Size:uint64=" + std::to_string(2 * DRIVE_BYTES + 1)}, "4097"},
        {"an odd drive count for the stripe length", {"Goal:ref=" + goal, "InExtents:ref[]=" + joined(extents)}, "5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> out;
        EXPECT_EQ(row.result, invoke(service(IR_SAS), "CreateOrModifyStoragePool", row.args, &out));
        EXPECT_EQ("<absent>", outOf(out, "Pool"));
    }
    EXPECT_EQ(1u, storedOf(typeid(vxk::dtype::Pool)));  // the mirror's

    // Names are unique over every controller's pools, whatever their letter case.
    std::string lineName;
    for (std::string const& pool : instances("QVK_StoragePool").items)
        if (contains(pool, sasOf(0)))
            lineName = prop(pool, "ElementName");
    ASSERT_NE("", lineName);
    std::string shouted = lineName;
    // toupper is defined for unsigned char values and EOF, so a plain char that may be negative is
    // converted first.
    for (char& c : shouted)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A name without lower-case letters would come out unchanged, and the next request would then
    // show nothing about letter case.
    ASSERT_NE(lineName, shouted);
    EXPECT_EQ("5", invoke(service(IR_SAS), "CreateOrModifyStoragePool", {"ElementName=" + shouted, "Goal:ref=" + goal, drives}));
    // The same goal and drives that were just refused now succeed, so the name was the only
    // obstacle. With the mirror's pool this makes two, which sets up the limit for the request
    // below.
    ASSERT_EQ("0", invoke(service(IR_SAS), "CreateOrModifyStoragePool", {"ElementName=Data", "Goal:ref=" + goal, drives}));
    // Two pools are the controller's limit: the third is not offered, whatever its parameters.
    EXPECT_EQ("1", invoke(service(IR_SAS), "CreateOrModifyStoragePool", {"Pool:ref=" + parentPool(IR_SAS)}));
}

TEST_F(IntegratedRaidTest, ADriveNamedTwiceOrTakenAndAnotherControllersPoolAreRefused) {
    std::vector<std::string> const extents = availableExtents(IR_SAS);
    ASSERT_EQ(3u, extents.size());
    std::string const goal = "Goal:ref=" + createGoal(IR_SAS);
    // Room for more pools than the controller's two: only the drives decide here.
    vxk::dtype::Controller* record = nullptr;
    for (vxk::dtype::Controller* c : cimtest::objectsOf<vxk::dtype::Controller>())
        if (c->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == IR_ID)
            record = c;
    ASSERT_NE(nullptr, record);
    // The limit is checked before the parameters, so at the usual two pools every row below would
    // answer 1 and never reach the drive checks.
    cimtest::modifyInts(record, {{vxk::dtype::ctrlattr::MAX_ARRAYS, 8}});
    // Takes drives 4 and 5 and leaves drive 2, the first extent, as the one still free.
    ASSERT_EQ("0", invoke(service(IR_SAS), "CreateOrModifyStoragePool",
                          {"ElementName=Held", goal, "InExtents:ref[]=" + joined({extents[1], extents[2]})}));
    // Counted after the setup pool is made, so each refusal can be checked to have stored nothing.
    std::size_t const pools = storedOf(typeid(vxk::dtype::Pool));
    struct Row {
        const char* name;
        std::vector<std::string> args;
    };
    // One drive named twice must not pass for the two drives a mirror needs. The pool made above
    // has no volumes, so a drive it holds has to be recognised by its place in the pool and not by
    // any volume on it.
    const Row rows[] = {
        {"one drive twice for a mirror", {goal, "InExtents:ref[]=" + joined({extents[0], extents[0]})}},
        {"a drive a pool without volumes holds", {goal, "InExtents:ref[]=" + joined({extents[0], extents[1]})}},
        {"the initiator-target controller's parent pool",
         {goal, "InExtents:ref[]=" + joined({extents[0], extents[1]}), "InPools:ref[]=" + parentPool(IT_SAS)}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> out;
        EXPECT_EQ("5", invoke(service(IR_SAS), "CreateOrModifyStoragePool", row.args, &out));
        EXPECT_EQ("<absent>", outOf(out, "Pool"));
        EXPECT_EQ(pools, storedOf(typeid(vxk::dtype::Pool)));
    }
    // InExtents given as one reference cannot be read as the list it must be: the request fails.
    std::vector<std::string> out;
    // The answer is 4 and not the 5 of the rows above: the parameter has the wrong shape, so the
    // drives it names are never judged.
    EXPECT_EQ("4", invoke(service(IR_SAS), "CreateOrModifyStoragePool", {goal, "InExtents:ref=" + extents[0]}, &out));
    EXPECT_EQ("<absent>", outOf(out, "Pool"));
    EXPECT_EQ(pools, storedOf(typeid(vxk::dtype::Pool)));
}

} // namespace
} // namespace integrated
} // namespace ctrltest
