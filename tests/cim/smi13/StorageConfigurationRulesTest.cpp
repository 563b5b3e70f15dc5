// The storage configuration service's rules on plain values: the RAID level and span count a goal
// yields for a drive count, the drive counts each level accepts, the drive categories the
// controller's mixing flags allow, the protection-information verdict and how an encryption
// request is met.

#include "cim/adap/CimException.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace bs = cim::prov::smi13::dod::blockservices;
using Descriptor = vxk::dtype::InternalController::PoolDescriptor;

// The first three texts are the package redundancy, the data redundancy and the stripe length, in
// that order, so goal("1", "1", "3") is a goal of package redundancy 1, data redundancy 1 and
// stripe length 3. The defaults describe an unnamed goal that is not generated and says nothing
// about spans.
bs::GoalValues goal(const char* p, const char* d, const char* e, const char* name = "", const char* isSpan = "",
                    bool generated = false) {
    bs::GoalValues g;
    g.packageRedundancy = p;
    g.dataRedundancy = d;
    g.stripeLength = e;
    g.elementName = name;
    g.isSpan = isSpan;
    g.generated = generated;
    return g;
}

// raidLevelOfGoal returns the level, or -1 when the goal and the drive count do not go together,
// and hands the span count back through its reference argument. In the refused rows the span count
// is still the caller's 1.
TEST(StorageConfigurationRulesTest, GoalRowsAndDriveCountsGiveLevelAndSpans) {
    struct Row {
        const char* name;
        bs::GoalValues goal;
        int drives;
        bool treatR1EAsR10;
        int level;
        unsigned spans;  // the caller starts with 1
    };
    // The stripe length is the number of drives in one span. Four drives over a RAID 1 stripe of 2
    // make two spans and so RAID 10, while three do not divide and stay RAID 1. Six drives over a
    // stripe of 3 become RAID 50 with two spans only when the goal is named RAID50, or is
    // generated with IsSpan TRUE; otherwise they stay one RAID 5. Seven drives with spans asked
    // for leave one over and are refused.
    Row const rows[] = {
        {"RAID 0 whatever the drives", goal("0", "1", "7"), 1, false, 0, 1},
        {"RAID 1 of two", goal("1", "2", "2"), 2, false, 1, 1},
        {"RAID 1 of four grows into RAID 10", goal("1", "2", "2"), 4, false, 10, 2},
        {"RAID 1 of three stays RAID 1", goal("1", "2", "2"), 3, false, 1, 1},
        {"mirror over two drives is R1-EC", goal("1", "1", "2"), 2, false, 207, 1},
        {"parity over three is RAID 5", goal("1", "1", "3"), 3, false, 5, 1},
        {"RAID 5 of six stays 5 for a potted setting", goal("1", "1", "3", "RAID5"), 6, false, 5, 1},
        {"named RAID50 of six", goal("1", "1", "3", "RAID50"), 6, false, 50, 2},
        {"generated RAID 5 asking for spans", goal("1", "1", "3", "", "TRUE", true), 6, false, 50, 2},
        {"generated RAID 5 with spans, seven drives", goal("1", "1", "3", "", "TRUE", true), 7, false, -1, 1},
        {"RAID 6 of four", goal("2", "1", "4"), 4, false, 6, 1},
        {"named RAID60 of eight", goal("2", "1", "4", "RAID60"), 8, false, 60, 2},
        {"named RAID10 over one stripe", goal("1", "2", "2", "RAID10"), 2, false, -1, 1},
        {"named RAID10 of four", goal("1", "2", "2", "RAID10"), 4, false, 10, 2},
        {"RAID1E kept as RAID 10 by the controller", goal("1", "2", "2", "RAID1E"), 4, true, 10, 1},
        {"fewer drives than the stripe", goal("1", "1", "3"), 2, false, -1, 1},
        {"redundancy outside the table", goal("2", "2", "2"), 4, false, -1, 1},
        {"empty goal", goal("", "", ""), 4, false, -1, 1},
        {"stripe length 0", goal("1", "1", "0"), 3, false, -1, 1},
        {"stripe length 0 on RAID 0", goal("0", "1", "0"), 3, false, 0, 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The call writes to this variable, so it starts again at 1 for each row; a 2 left by an
        // earlier row would hide whether the call set it.
        unsigned spans = 1;
        bool asked = false;
        // The controller's setting is passed as a callback rather than a value, so the test can
        // see whether it was asked for at all.
        int const level = bs::raidLevelOfGoal(row.goal, row.drives, spans,
                                              [&]() {
                                                  asked = true;
                                                  return row.treatR1EAsR10;
                                              },
                                              "test");
        EXPECT_EQ(row.level, level);
        EXPECT_EQ(row.spans, spans);
        // Rows with package redundancy 1 and data redundancy 2 are left out of this check, since
        // the setting matters there: the RAID1E row gets level 10 with its span count left at 1
        // because the callback answers true.
        if (row.goal.packageRedundancy != "1" || row.goal.dataRedundancy != "2") {
            EXPECT_FALSE(asked) << "the controller is read only for a RAID 1 goal";
        }
    }
}

// setRAIDLevel reports a refusal by throwing, so accepted and refused rows take different paths
// through the loop. A refusal must also leave both outputs as the caller set them.
TEST(StorageConfigurationRulesTest, EachLevelAcceptsItsDriveCounts) {
    struct Row {
        int level;
        int drives;
        unsigned spans;
        // A drive or span count that does not suit a known level gives 4, and a level the function
        // does not take, 18 here, gives 1. The message checked below follows from this code.
        int code;     // 0 accepted, else the CIM status
        int minimum;  // when accepted
    };
    // For spanned levels the minimum covers all spans: RAID 50 in two spans needs 2 times 3, so
    // both six and eight drives report 6. Seven drives for RAID 60 are above that minimum of 6 but
    // cannot be split evenly in two, and are refused. A span count of 0 is refused as an invalid
    // parameter too.
    Row const rows[] = {
        {0, 1, 1, 0, 1},   {0, 0, 1, 4, 0},   {1, 2, 1, 0, 2},   {1, 3, 1, 4, 0},   {1, 1, 1, 4, 0},
        {5, 3, 1, 0, 3},   {5, 2, 1, 4, 0},   {6, 3, 1, 0, 3},   {6, 2, 1, 4, 0},   {10, 4, 2, 0, 4},
        {10, 3, 2, 4, 0},  {10, 2, 1, 0, 2},  {50, 6, 2, 0, 6},  {50, 5, 2, 4, 0},  {50, 8, 2, 0, 6},
        {60, 6, 2, 0, 6},  {60, 7, 2, 4, 0},  {207, 2, 1, 0, 2}, {207, 1, 1, 4, 0}, {18, 4, 1, 1, 0},
        {10, 4, 0, 4, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level) + ", " + std::to_string(row.drives) + " drives, " +
                     std::to_string(row.spans) + " spans");
        Descriptor descriptor{};
        descriptor.raidLevel = vxk::dtype::InternalController::RAID_5;
        descriptor.spanDepth = row.spans;
        // No accepted row expects -1, so finding it after a refusal shows that the minimum was not
        // written.
        int minimum = -1;
        if (row.code == 0) {
            bs::setRAIDLevel(row.level, descriptor, minimum, row.drives);
            EXPECT_EQ(row.level, static_cast<int>(descriptor.raidLevel));
            EXPECT_EQ(row.minimum, minimum);
            // Accepted rows end here, because the checks after the try block expect untouched
            // outputs.
            continue;
        }
        try {
            bs::setRAIDLevel(row.level, descriptor, minimum, row.drives);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on with the remaining rows.
            ADD_FAILURE() << "accepted";
        } catch (const cim::adap::CimException& e) {
            EXPECT_EQ(row.code, e.getErrorCode());
            EXPECT_EQ(row.code == 4 ? "Invalid Parameter" : "Invalid Raid level", e.getErrorString());
        }
        EXPECT_EQ(vxk::dtype::InternalController::RAID_5, descriptor.raidLevel) << "the level stays";
        EXPECT_EQ(-1, minimum);
    }
}

// mixingOf takes the drives of one pool as (media, interface) pairs and answers whether they fall
// in one category. The flags decide which categories are in force, so the same pair can be allowed
// under one setting and refused under another.
TEST(StorageConfigurationRulesTest, MixingFlagsDecideWhichDrivesShareAPool) {
    // (media, interface): media 0 HDD, 1 SSD, 2 third kind; interface 2 SAS, 3 SATA.
    std::pair<long long, long long> const sasHdd{0, 2}, sataHdd{0, 3}, sasSsd{1, 2}, sataSsd{1, 3}, third{2, 2};
    using M = bs::Mixing;
    struct Row {
        const char* name;
        bs::MixingFlags flags;  // 116, 115, 113
        M sasWithSataHdd;
        M sasWithSataSsd;
        M hddWithSsd;
        M sataSsdAlone;
    };
    // Flags do not simply add up. The first alone lets a SAS HDD and a SAS SSD share a pool, but
    // together with just one of the others it no longer does; all three together allow every pair
    // tried here.
    Row const rows[] = {
        {"none", {false, false, false}, M::MISMATCH, M::MISMATCH, M::MISMATCH, M::ALLOWED},
        {"113", {false, false, true}, M::ALLOWED, M::MISMATCH, M::MISMATCH, M::ALLOWED},
        {"115", {false, true, false}, M::MISMATCH, M::ALLOWED, M::MISMATCH, M::ALLOWED},
        {"115 113", {false, true, true}, M::ALLOWED, M::ALLOWED, M::MISMATCH, M::ALLOWED},
        {"116", {true, false, false}, M::MISMATCH, M::INVALID_DRIVE, M::ALLOWED, M::INVALID_DRIVE},
        {"116 113", {true, false, true}, M::ALLOWED, M::MISMATCH, M::MISMATCH, M::ALLOWED},
        {"116 115", {true, true, false}, M::MISMATCH, M::ALLOWED, M::MISMATCH, M::ALLOWED},
        {"all three", {true, true, true}, M::ALLOWED, M::ALLOWED, M::ALLOWED, M::ALLOWED},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.sasWithSataHdd, bs::mixingOf(row.flags, {sasHdd, sataHdd}));
        EXPECT_EQ(row.sasWithSataSsd, bs::mixingOf(row.flags, {sasSsd, sataSsd}));
        EXPECT_EQ(row.hddWithSsd, bs::mixingOf(row.flags, {sasHdd, sasSsd}));
        // Two equal drives cannot clash with each other, so this checks the drive's own standing.
        // With the first flag alone the answer is INVALID_DRIVE rather than MISMATCH, even for a
        // pool of nothing but SATA SSDs.
        EXPECT_EQ(row.sataSsdAlone, bs::mixingOf(row.flags, {sataSsd, sataSsd}));
        // The third media kind is a category of its own in every row but the last.
        EXPECT_EQ(row.flags.ssdHddMix && row.flags.ssdMix && row.flags.sasSataMix ? M::ALLOWED : M::MISMATCH,
                  bs::mixingOf(row.flags, {third, sasHdd}));
    }
    // The highest category in force wins: a SAS HDD is "SAS HDD" (4), not "HDD" (0), with none set.
    EXPECT_EQ(4, bs::categoryOf(0, 2, bs::categoriesInForce({false, false, false})));
    // With the third flag set the same SAS HDD moves to category 0, in line with the 113 row,
    // where it may share a pool with a SATA HDD.
    EXPECT_EQ(0, bs::categoryOf(0, 2, bs::categoriesInForce({false, false, true})));
}

// The verdict is 0 when the request can go on and 5 when it is refused. These are the same numbers
// the service's methods answer with.
TEST(StorageConfigurationRulesTest, ProtectionInformationNeedsAnEnabledControllerTypeTwoAndEligibleDrives) {
    struct Row {
        const char* name;
        bs::PiFacts facts;
        unsigned verdict;
    };
    // The drives' type is derived from the mismatch flag: 1 stands for a type other than the 2
    // asked for, and 0 for drives without a mismatch.
    auto facts = [](bool supported, bool enabled, std::uint32_t goal, bool notEligible = false, bool mismatch = false) {
        bs::PiFacts f;
        f.supported = supported;
        f.enabled = enabled;
        f.goal = goal;
        f.notEligible = notEligible;
        f.mismatch = mismatch;
        f.drivePiType = mismatch ? 1 : 0;
        return f;
    };
    // The first row sets both drive flags and still passes, since a goal of 0 asks for nothing and
    // the drives then do not matter. Type 1 is refused even where the controller supports and
    // enables protection.
    Row const rows[] = {
        {"no PI asked, no support", facts(false, false, 0, true, true), 0},
        {"type 2 without support", facts(false, false, 2), 5},
        {"type 2, supported but disabled", facts(true, false, 2), 5},
        {"type 1 on an enabled controller", facts(true, true, 1), 5},
        {"type 2, a drive not eligible", facts(true, true, 2, true), 5},
        {"type 2, a drive of another type", facts(true, true, 2, false, true), 5},
        {"type 2, all fits", facts(true, true, 2), 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.verdict, bs::piVerdict(row.facts, "test"));
    }
}

TEST(StorageConfigurationRulesTest, EncryptionIsMetByDrivesOrTheControllerOrRefused) {
    using S = bs::Securing;
    struct Row {
        const char* name;
        const char* encryption;
        bs::ControllerSecurity security;  // support, allow controller encryption, FDE only, key
        S securing;
    };
    // Controller encryption is no fallback on a controller set to self-encrypting drives only: the
    // second row allows it, yet without a key the answer is NO_KEY. NO_KEY also covers controller
    // encryption that is not allowed, even though a key is present. The last row has everything
    // available and still gives NONE, because the goal did not ask.
    Row const rows[] = {
        {"self-encrypting drives with a key", "2", {true, false, true, true}, S::DRIVES},
        {"self-encrypting drives without a key", "2", {true, true, true, false}, S::NO_KEY},
        {"controller encryption allowed", "2", {true, true, false, true}, S::CONTROLLER},
        {"controller encryption not allowed", "2", {true, false, false, true}, S::NO_KEY},
        {"controller encryption without a key", "2", {true, true, false, false}, S::NO_KEY},
        {"no security support", "2", {false, true, true, true}, S::NOT_SUPPORTED},
        {"not asked (1)", "1", {false, false, false, false}, S::NONE},
        {"not asked (empty)", "", {true, true, true, true}, S::NONE},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.securing, bs::securingOf(row.encryption, row.security));
    }
}

TEST(StorageConfigurationRulesTest, BlockSizesNormaliseToTwoValues) {
    EXPECT_EQ("512", bs::normalisedBlockSize("0"));
    EXPECT_EQ("512", bs::normalisedBlockSize("512"));
    EXPECT_EQ("4096", bs::normalisedBlockSize("4096"));
    // An empty text is not treated like "0": it gives 4096, whereas "0" gives 512.
    EXPECT_EQ("4096", bs::normalisedBlockSize(""));
}

// ---- volumes ----

TEST(StorageConfigurationRulesTest, BestFitTakesTheSmallestBlockThatHoldsTheNeedFirstOnTies) {
    struct Row {
        std::vector<unsigned long long> blocks;
        long long need;
        int position;
    };
    // The result is an index into the list, or -1 when nothing is large enough. For 39, 41 and 40
    // with a need of 40, the first is too small, the second leaves one block over and the third
    // fits exactly, so the answer is 2.
    Row const rows[] = {
        {{100, 10, 50}, 40, 2}, {{50, 100}, 40, 0}, {{60, 60}, 40, 0}, {{10, 20}, 40, -1},
        {{40}, 40, 0},          {{}, 1, -1},        {{39, 41, 40}, 40, 2},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.blocks) + " need " + std::to_string(row.need));
        EXPECT_EQ(row.position, bs::findBestFittingBlock(row.blocks, row.need, "test"));
    }
}

TEST(StorageConfigurationRulesTest, ExpansionShareRoundsUpToAWholePerCent) {
    struct Row {
        long long growth;
        long long free;
        int share;  // 0: nothing may be asked
    };
    // A growth of 11 out of 1000 is 1.1 per cent and asks for 2, since 1 per cent would give too
    // little. The answer is 0 when there is no growth, when the growth exceeds the free space, as
    // with 1001 of 1000, and when nothing is free.
    Row const rows[] = {
        {50, 10000, 1}, {10, 1000, 1},  {11, 1000, 2},  {500, 1000, 51}, {999, 1000, 100},
        {1000, 1000, 100}, {1001, 1000, 0}, {0, 1000, 0}, {1, 0, 0},       {1, 1, 100},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.growth) + " of " + std::to_string(row.free));
        EXPECT_EQ(row.share, bs::expansionShareOf(row.growth, row.free));
    }
}

TEST(StorageConfigurationRulesTest, ASizeOfAtMostOneBlockAsksForOneBlockNeverForNone) {
    struct Row {
        long long size;
        long long blockSize;
        long long blocks;
    };
    // Above one block the size is cut down to whole blocks: 1023 bytes of 512 give 1, not 2. Below
    // one block the result is raised to 1, so 511 bytes also give 1.
    Row const rows[] = {
        {1, 512, 1},      {511, 512, 1},     {512, 512, 1},           {513, 512, 1},    {1023, 512, 1},
        {1024, 512, 2},   {1, 4096, 1},      {4095, 4096, 1},         {8192, 4096, 2},  {8191, 4096, 1},
        {1073741824, 512, 2097152},          {1073741824, 4096, 262144},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + " bytes of " + std::to_string(row.blockSize));
        EXPECT_EQ(row.blocks, bs::blocksOfSize(row.size, row.blockSize));
    }
}

// What a best fit looks for in each drive's free extents: the blocks asked, and one stripe for
// anything less, since the controller's smallest volume is a stripe of each drive.
TEST(StorageConfigurationRulesTest, AVolumeTakesAtLeastOneStripeOfEachDrive) {
    struct Row {
        long long need;
        long long stripeCode;
        long long taken;
    };
    // A stripe code is a power of two in blocks, so 7 means 128 and 11 means 2048. The result is
    // the larger of need and stripe, not a multiple of the stripe: 129 blocks stay 129. For the
    // codes -1, 32 and 40 the stripe counts as a single block.
    Row const rows[] = {
        {0, 7, 128},   {1, 7, 128},   {127, 7, 128}, {128, 7, 128}, {129, 7, 129},    {1000000, 7, 1000000},
        {0, 0, 1},     {1, 0, 1},     {5, 0, 5},     {1, 11, 2048}, {4096, 11, 4096}, {3, 1, 3},
        {0, -1, 1},    {1, 32, 1},    {7, 40, 7},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.need) + " blocks, stripe code " + std::to_string(row.stripeCode));
        EXPECT_EQ(row.taken, bs::blocksTakenOfEachDrive(row.need, row.stripeCode));
    }
}

TEST(StorageConfigurationRulesTest, VolumeShareAndUsableBlocksPerLevelRefuseLayoutsWithoutDataDrives) {
    struct Row {
        const char* name;
        int level;
        long long drives;
        long long spans;
        long long share;               // bytes per drive of a 1200-byte volume; -1 no data drives, -2 unknown level
        unsigned long long usable;     // of 1200 raw blocks
        bool usableOk;
    };
    // The share divides the volume by the drives that hold data, and the usable count removes
    // redundancy from raw blocks. RAID 5 of 3 has two data drives: 1200 / 2 is 600 bytes each, and
    // 1200 * 2 / 3 is 800 usable blocks. RAID 50 of 6 in 2 loses one drive per span, leaving four:
    // 300 and 800. The two functions differ on odd input: RAID 0 without drives and the unknown
    // level have no share, yet their raw blocks pass through unchanged as usable.
    Row const rows[] = {
        {"RAID 0 of 3", 0, 3, 1, 400, 1200, true},
        {"RAID 1 of 2", 1, 2, 1, 1200, 600, true},
        {"RAID 1E of 3", 18, 3, 1, 800, 600, true},
        {"R1-EC of 2", 207, 2, 1, 1200, 600, true},
        {"RAID 10 of 4 in 2", 10, 4, 2, 600, 600, true},
        {"RAID 5 of 3", 5, 3, 1, 600, 800, true},
        {"RAID 6 of 4", 6, 4, 1, 600, 600, true},
        {"RAID 50 of 6 in 2", 50, 6, 2, 300, 800, true},
        {"RAID 60 of 8 in 2", 60, 8, 2, 300, 600, true},
        {"RAID 5 of 1", 5, 1, 1, -1, 0, false},
        {"RAID 6 of 2", 6, 2, 1, -1, 0, false},
        {"RAID 50 of 2 in 2", 50, 2, 2, -1, 0, false},
        {"RAID 60 of 4 in 2", 60, 4, 2, -1, 0, false},
        {"no drives", 0, 0, 1, -1, 1200, true},
        {"RAID 5 of no drives", 5, 0, 1, -1, 0, false},
        {"an unknown level", 3, 4, 1, -2, 1200, true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.share, bs::volumeShareOfDrive(1200, row.level, row.drives, row.spans));
        bool ok = false;
        EXPECT_EQ(row.usable, bs::usableBlocksOf(1200, row.level, row.drives, row.spans, ok));
        EXPECT_EQ(row.usableOk, ok);
    }
    // The worked figures: RAID 1 with 1000 raw and 200 used gives 400; RAID 5 of 3 with 3000 and 300, 1800.
    bool ok = false;
    // Raw and used blocks are converted separately and then subtracted: 500 less 100 for RAID 1,
    // and in the next check 2000 less 200 for RAID 5.
    EXPECT_EQ(400u, bs::usableBlocksOf(1000, 1, 2, 1, ok) - bs::usableBlocksOf(200, 1, 2, 1, ok));
    EXPECT_EQ(1800u, bs::usableBlocksOf(3000, 5, 3, 1, ok) - bs::usableBlocksOf(300, 5, 3, 1, ok));
    // Solid-state rounding: one byte above a multiple of 2 MiB is cut to it; below one unit is 0.
    EXPECT_EQ(4194304LL, bs::roundedToSsdUnit(4194305LL));
    EXPECT_EQ(0LL, bs::roundedToSsdUnit(2097151LL));
}

TEST(StorageConfigurationRulesTest, CacheUsagesOfAGoalMapInReadWriteUsageOrder) {
    struct Row {
        const char* name;
        long long usage, read, write;
        bs::CacheRefusal refusal;
        int readPolicy, writePolicy, cacheUsage;
    };
    using R = bs::CacheRefusal;
    // The cache usage is judged first, then the read usage, then the write usage, and a usage that
    // does not apply is not checked: usage 1 accepts a write value of 9. A refusal stops at that
    // step but keeps what was already stored, so usage 0 with read 1 and write 9 leaves the read
    // policy at 2. The cache usage itself keeps its default of 3 on a refusal.
    Row const rows[] = {
        {"usage 0 maps both", 0, 0, 1, R::NONE, 1, 2, 0},
        {"usage 1 maps read only", 1, 1, 9, R::NONE, 2, 1, 1},
        {"usage 1, read 2, write 7", 1, 2, 7, R::NONE, 0, 1, 1},
        {"usage 2 maps write only", 2, 9, 2, R::NONE, 0, 0, 2},
        {"usage 2 refuses write 7", 2, 2, 7, R::WRITE, 0, 1, 3},
        {"usage 3 needs neither", 3, 9, 9, R::NONE, 0, 1, 3},
        {"usage 0 refuses write 9", 0, 1, 9, R::WRITE, 2, 1, 3},
        {"usage 0 refuses read 3", 0, 3, 0, R::READ, 0, 1, 3},
        {"usage 7 with read 0", 7, 0, 0, R::USAGE, 0, 1, 3},
        {"usage 4", 4, 0, 0, R::USAGE, 0, 1, 3},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh object for each row, so that fields the call leaves alone show their defaults:
        // read policy 0, write policy 1 and cache usage 3.
        bs::CacheSettings cache;
        EXPECT_EQ(row.refusal, bs::cacheOfGoal(row.usage, row.read, row.write, cache));
        EXPECT_EQ(row.readPolicy, cache.readPolicy);
        EXPECT_EQ(row.writePolicy, cache.writePolicy);
        EXPECT_EQ(row.cacheUsage, cache.cacheUsage);
    }
}

} // namespace
