// RAID-level rules of the controller objects over a scripted storage library: the library's
// entry point answers the controller-information command with a record the test writes (support
// bits and drive-limit words), or with a failing status.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/VkPacket.h"
#include "env/QelaException.h"
#include "fwk/dtype/OID.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"

namespace {

using vxk::dtype::InternalController;

// What the scripted library answers to command 1/0.
struct Script {
    _QV_CTRL_INFO info;
    uint32_t status = 0;
    // Counts failing reads too, because the entry increments it before it looks at status.
    int infoReads = 0;
};
// The entry point is a plain function and gets only the packet, so it finds the running test's
// script here. SetUp sets the pointer and TearDown clears it; a command 1/0 sent outside that span
// would dereference null.
Script* g_Script = nullptr;

uint32_t scriptedEntry(_VK_LIB_CMD_PARAM_T* packet) {
    if (packet->cmdType == 1 && packet->cmd == 0) {
        ++g_Script->infoReads;
        if (g_Script->status != 0) return g_Script->status;
        std::memcpy(packet->pData, &g_Script->info, sizeof g_Script->info);
        return 0;
    }
    return 0x800E;
}

class ScriptedFacade : public vxk::adap::VexKitFacade {
public:
    ScriptedFacade() { m_commandEntry = &scriptedEntry; }
};

// Limits word: minimum in bits 0-3, maximum in bits 4-15.
constexpr uint16_t limits(int minimum, int maximum) { return static_cast<uint16_t>(minimum | (maximum << 4)); }

class RaidRules : public ::testing::Test {
protected:
    void SetUp() override {
        m_Script.reset(new Script());
        std::memset(&m_Script->info, 0, sizeof m_Script->info);
        g_Script = m_Script.get();
        // Both controllers share one facade and so one record: differences between their answers
        // come from their classes. One registration serves m_Qv with id 0, the other m_Romb, whose
        // id 0x02000000 has 2 in its top byte.
        vxk::adap::VexkitAdapter::registerFacade(0, &m_Facade);
        vxk::adap::VexkitAdapter::registerFacade(vxk::adap::VexkitAdapter::FAMILY_IR2 >> 24, &m_Facade);
        m_Qv.reset(new vxk::dtype::QuorvanHba(computl::Util::makeOid(nullptr, "QV"), 0u));
        m_Romb.reset(new vxk::dtype::RombController(computl::Util::makeOid(nullptr, "IR"), 0x02000000u));
    }
    void TearDown() override {
        // The adapter was given the address of a fixture member, so both entries must be cleared
        // before the fixture is destroyed. The controllers outlive this call and are destroyed
        // with no facade registered.
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        vxk::adap::VexkitAdapter::registerFacade(vxk::adap::VexkitAdapter::FAMILY_IR2 >> 24, nullptr);
        g_Script = nullptr;
    }
    // Every level supported with the given limits per word (index as in the record).
    void supportAll(uint16_t const (&words)[10]) {
        m_Script->info.raidLevels = 0xFF;
        m_Script->info.raidLevels2 = 0x0C;
        // words is a reference to an array, so sizeof gives all ten words, 20 bytes; with a
        // pointer parameter it would give only the pointer's size.
        std::memcpy(m_Script->info.raidLevelDriveLimits, words, sizeof words);
    }

    std::unique_ptr<Script> m_Script;
    ScriptedFacade m_Facade;
    std::unique_ptr<InternalController> m_Qv;
    std::unique_ptr<InternalController> m_Romb;
};

TEST_F(RaidRules, HighestLevelFollowsTheFixedOrder) {
    struct Row {
        char const* name;
        uint8_t levels, levels2;
        // limits(3, 32) gives 3 | 0x200 = 0x203. Words a row leaves out are zero, and the loop
        // copies all ten, so no limit from the row before survives.
        uint16_t words[10];  // R0 R1 R5 R1E R6 R10 R50 R60 R1-wide R10-wide
        int drives;
        // -1 means that no supported level admits the drive count: with only RAID 1 and limits(2,
        // 2), 2 drives give 1 and 3 drives give -1.
        int expected;
    } const rows[] = {
        {"only RAID 1, 2 drives", 0x02, 0, {0, limits(2, 2)}, 2, 1},
        {"only RAID 1, 3 drives: none", 0x02, 0, {0, limits(2, 2)}, 3, -1},
        {"RAID 1E bit answers 114 before 60 and 50", 0xC8, 0,
         {0, 0, 0, limits(3, 32), 0, 0, limits(6, 32), limits(8, 32)}, 8, 114},
        {"RAID 1E outside its limits falls to 60", 0xC8, 0,
         {0, 0, 0, limits(3, 4), 0, 0, limits(6, 32), limits(8, 32)}, 8, 60},
        {"RAID 10 tested before RAID 6", 0x30, 0, {0, 0, 0, 0, limits(3, 32), limits(4, 32)}, 6, 10},
        {"wide RAID 10 needs more than 4 drives", 0x00, 0x08,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, limits(2, 32)}, 4, -1},
        {"wide RAID 10 on 5 drives", 0x00, 0x08, {0, 0, 0, 0, 0, 0, 0, 0, 0, limits(2, 32)}, 5, 10},
        {"wide RAID 1 needs more than 2 drives", 0x00, 0x04,
         {0, 0, 0, 0, 0, 0, 0, 0, limits(2, 32)}, 2, -1},
        {"wide RAID 1 on 3 drives", 0x00, 0x04, {0, 0, 0, 0, 0, 0, 0, 0, limits(2, 32)}, 3, 1},
        {"RAID 5 over RAID 1 and 0", 0x07, 0, {limits(1, 32), limits(2, 2), limits(3, 32)}, 3, 5},
        {"RAID 0 last", 0x07, 0, {limits(1, 32), limits(2, 2), limits(3, 32)}, 1, 0},
        {"limits without the support bit count for nothing", 0x00, 0, {limits(1, 32)}, 1, -1},
        {"maximum is tested", 0x01, 0, {limits(1, 4)}, 5, -1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        m_Script->info.raidLevels = row.levels;
        m_Script->info.raidLevels2 = row.levels2;
        std::memcpy(m_Script->info.raidLevelDriveLimits, row.words, sizeof row.words);
        EXPECT_EQ(row.expected, m_Qv->getMaxPossibleRaidLevel(row.drives));
    }
}

// Nearly every word has its own minimum, so a result tells which word was read. RAID 5 and wide
// RAID 1 share 3, and 3 drives also meet the basic RAID 1 minimum, so RAID 1 is tested again after
// the table.
TEST_F(RaidRules, MinimumsPickTheirWordByLevelAndFamily) {
    //                  R0            R1            R5            R1E           R6
    uint16_t const words[10] = {limits(1, 32), limits(2, 2), limits(3, 32), limits(5, 32), limits(4, 32),
                                //  R10          R50           R60           R1-wide        R10-wide
                                limits(6, 32), limits(7, 32), limits(8, 32), limits(3, 32), limits(9, 32)};
    supportAll(words);
    struct Row {
        // Levels 18 and 207 both use the R1E word, minimum 5. Levels 7 and 114 are tried with 40
        // drives, so no minimum can be the reason for their refusal; 114 is refused here although
        // getMaxPossibleRaidLevel returns it.
        int level;
        int drives;
        bool qv, romb;  // checkDrives on each family
    } const rows[] = {
        {0, 1, true, true},    {0, 0, false, false},
        {1, 2, true, true},    {1, 3, true, true},    // QV: wide minimum 3; Romb: basic minimum 2
        {5, 2, false, false},  {5, 3, true, true},
        {6, 4, true, true},    {10, 6, false, true},  // 6 > 4: QV uses the wide word (minimum 9)
        {10, 5, false, false}, {18, 5, true, true},   {18, 4, false, false},
        {50, 7, true, true},   {60, 7, false, false}, {207, 5, true, true},
        {7, 40, false, false}, {114, 40, false, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(::testing::Message() << "level " << row.level << ", " << row.drives << " drives");
        EXPECT_EQ(row.qv, m_Qv->checkDrives(row.level, row.drives));
        // The maximum does not count here: Romb accepts 3 drives for RAID 1 though the basic word
        // is limits(2, 2).
        EXPECT_EQ(row.romb, m_Romb->checkDrives(row.level, row.drives));
    }
    // The QV wide word of RAID 1 decides on 3 drives: raise its minimum above 3.
    m_Script->info.raidLevelDriveLimits[8] = limits(4, 32);
    EXPECT_FALSE(m_Qv->checkDrives(1, 3));
    // Word 8 plays no part for Romb: 3 drives still meet the basic minimum of 2.
    EXPECT_TRUE(m_Romb->checkDrives(1, 3));

    struct MinRow {
        int level;
        int minimum;
    } const minimums[] = {{0, 1}, {1, 2}, {5, 3}, {6, 4}, {10, 6}, {50, 7}, {60, 8}, {18, 5}, {207, 5}, {7, -1}};
    for (MinRow const& row : minimums) {
        SCOPED_TRACE(::testing::Message() << "minimum of level " << row.level);
        // The call takes no drive count and answers from the basic words: RAID 10 gives 6, not the
        // wide 9, and RAID 1 gives 2 although word 8 now holds a minimum of 4. An unknown level
        // gives -1.
        EXPECT_EQ(row.minimum, m_Qv->getMinDrivesForRaidLevel(row.level));
    }
}

TEST_F(RaidRules, EveryCallReadsTheInformationAfresh) {
    m_Script->info.raidLevels = 0x01;
    m_Script->info.raidLevelDriveLimits[0] = limits(1, 32);
    EXPECT_EQ(0, m_Qv->getMaxPossibleRaidLevel(2));
    // Replaces the RAID 0 bit with that of RAID 1. A kept copy of the first record would answer 0
    // again.
    m_Script->info.raidLevels = 0x02;
    m_Script->info.raidLevelDriveLimits[1] = limits(2, 2);
    EXPECT_EQ(1, m_Qv->getMaxPossibleRaidLevel(2));
    EXPECT_EQ(2, m_Script->infoReads);
}

// A failed read is a failure, never a level, a drive count or "usable".
TEST_F(RaidRules, AFailedInformationReadIsReportedAsAFailure) {
    uint16_t const words[10] = {limits(1, 32), limits(1, 32), limits(1, 32), limits(1, 32), limits(1, 32),
                                limits(1, 32), limits(1, 32), limits(1, 32), limits(1, 32), limits(1, 32)};
    // All levels are supported from 1 to 32 drives, so the calls below would succeed on the record
    // alone and only the status can make them fail.
    supportAll(words);
    for (uint32_t status : {0x800Au, 1u, 5u, 60u}) {
        SCOPED_TRACE(status);
        m_Script->status = status;
        EXPECT_EQ(InternalController::RAID_RULE_FAILED, m_Qv->getMaxPossibleRaidLevel(4));
        EXPECT_EQ(InternalController::RAID_RULE_FAILED, m_Qv->getMinDrivesForRaidLevel(5));
        EXPECT_FALSE(m_Qv->checkDrives(5, 4));
        EXPECT_FALSE(m_Romb->checkDrives(1, 2));
    }
    // The same call that failed above now passes, so a failed read leaves no lasting mark on the
    // controller.
    m_Script->status = 0;
    EXPECT_TRUE(m_Qv->checkDrives(5, 4));
}

// Needs no fixture: the objects are default-constructed and this test registers no facade, so the
// answer comes from the class and not from a controller's record.
TEST(RaidFamilies, EachFamilyAcceptsItsOwnLevels) {
    vxk::dtype::QuorvanHba qv;
    vxk::dtype::RombController romb;
    struct Row {
        InternalController::RAIDLevel level;
        bool qv, romb;
    } const rows[] = {
        {InternalController::RAID_0, true, true},       {InternalController::RAID_1, true, true},
        {InternalController::RAID_5, true, false},      {InternalController::RAID_6, true, false},
        {InternalController::RAID_10, true, false},     {InternalController::RAID_1E, false, true},
        {InternalController::RAID_50, true, false},     {InternalController::RAID_60, true, false},
        {InternalController::RAID_1E_RLQ0, false, false}, {InternalController::RAID_R1EC, true, false},
        {static_cast<InternalController::RAIDLevel>(7), false, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.level));
        EXPECT_EQ(row.qv, qv.validateRaidLevel(row.level));
        EXPECT_EQ(row.romb, romb.validateRaidLevel(row.level));
    }
}

}  // namespace
