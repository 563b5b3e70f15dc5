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

TEST(StorageConfigurationRulesTest, GoalRowsAndDriveCountsGiveLevelAndSpans) {
    struct Row {
        const char* name;
        bs::GoalValues goal;
        int drives;
        bool treatR1EAsR10;
        int level;
        unsigned spans;  // the caller starts with 1
    };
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
        unsigned spans = 1;
        bool asked = false;
        int const level = bs::raidLevelOfGoal(row.goal, row.drives, spans,
                                              [&]() {
                                                  asked = true;
                                                  return row.treatR1EAsR10;
                                              },
                                              "test");
        EXPECT_EQ(row.level, level);
        EXPECT_EQ(row.spans, spans);
        if (row.goal.packageRedundancy != "1" || row.goal.dataRedundancy != "2") {
            EXPECT_FALSE(asked) << "the controller is read only for a RAID 1 goal";
        }
    }
}

TEST(StorageConfigurationRulesTest, EachLevelAcceptsItsDriveCounts) {
    struct Row {
        int level;
        int drives;
        unsigned spans;
        int code;     // 0 accepted, else the CIM status
        int minimum;  // when accepted
    };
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
        int minimum = -1;
        if (row.code == 0) {
            bs::setRAIDLevel(row.level, descriptor, minimum, row.drives);
            EXPECT_EQ(row.level, static_cast<int>(descriptor.raidLevel));
            EXPECT_EQ(row.minimum, minimum);
            continue;
        }
        try {
            bs::setRAIDLevel(row.level, descriptor, minimum, row.drives);
            ADD_FAILURE() << "accepted";
        } catch (const cim::adap::CimException& e) {
            EXPECT_EQ(row.code, e.getErrorCode());
            EXPECT_EQ(row.code == 4 ? "Invalid Parameter" : "Invalid Raid level", e.getErrorString());
        }
        EXPECT_EQ(vxk::dtype::InternalController::RAID_5, descriptor.raidLevel) << "the level stays";
        EXPECT_EQ(-1, minimum);
    }
}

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
        EXPECT_EQ(row.sataSsdAlone, bs::mixingOf(row.flags, {sataSsd, sataSsd}));
        // The third media kind is a category of its own in every row but the last.
        EXPECT_EQ(row.flags.ssdHddMix && row.flags.ssdMix && row.flags.sasSataMix ? M::ALLOWED : M::MISMATCH,
                  bs::mixingOf(row.flags, {third, sasHdd}));
    }
    // The highest category in force wins: a SAS HDD is "SAS HDD" (4), not "HDD" (0), with none set.
    EXPECT_EQ(4, bs::categoryOf(0, 2, bs::categoriesInForce({false, false, false})));
    EXPECT_EQ(0, bs::categoryOf(0, 2, bs::categoriesInForce({false, false, true})));
}

TEST(StorageConfigurationRulesTest, ProtectionInformationNeedsAnEnabledControllerTypeTwoAndEligibleDrives) {
    struct Row {
        const char* name;
        bs::PiFacts facts;
        unsigned verdict;
    };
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
    EXPECT_EQ("4096", bs::normalisedBlockSize(""));
}

} // namespace
