// Logical drive commands end to end against the simulated card: properties, consistency check
// and initialisation that run to their end, allowed operations, drives of a logical drive,
// reconstruction and deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cardlib/records/EventCodes.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/records/Opcodes.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

using LdCommands = CmdTest;

TEST_F(LdCommands, PropertiesAreWrittenAndReadBack) {
    uint8_t props[32] = {};
    ASSERT_EQ(0u, ldCmd(1, 0, 1, props, 32));
    EXPECT_STREQ("database", reinterpret_cast<const char*>(props + 4));
    std::memset(props + 4, 0, 16);
    std::memcpy(props + 4, "renamed", 7);
    props[20] = 0x03;
    const uint32_t first = newestEvent() + 1;
    ASSERT_EQ(0u, ldCmd(2, 0, 1, props, 32));
    uint8_t back[32] = {};
    ASSERT_EQ(0u, ldCmd(1, 0, 1, back, 32));
    EXPECT_STREQ("renamed", reinterpret_cast<const char*>(back + 4));
    EXPECT_EQ(0x03, back[20]);
    EXPECT_TRUE(contains(eventCodes(first), 73));
    EXPECT_EQ(3u, ldCmd(2, 0, 7, props, 32));  // stale sequence number
    _QV_LD_INFO info;
    EXPECT_EQ(12u, ldCmd(0, 9, 0, &info, sizeof info));  // no target 9
}

// A firmware that refuses the one-drive allowed-operations query: the library computes the answer.
class LdOps : public CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        ASSERT_EQ(0, simCmd().setLdAllowedOpsRefused(0, 1));
    }
    uint32_t allowedOps(uint8_t target) {
        uint32_t ops = 0xFFFFFFFF;
        EXPECT_EQ(0u, ldCmd(14, target, 0, &ops, 4));
        return ops;
    }
};

TEST_F(LdOps, AFailedControllerInformationReadIsAnswered) {
    constexpr uint32_t OP_CTRL_INFO = 0x01010000;
    sim().injectStatus(0, OP_CTRL_INFO, 0x2D, 1);
    uint32_t ops = 0xFFFFFFFF;
    EXPECT_EQ(0x2Du, ldCmd(14, 0, 0, &ops, 4));  // not a computation over a zeroed record
    EXPECT_EQ(0x25u, allowedOps(0));              // the next read succeeds
}

TEST_F(LdOps, ConsistencyCheckRunsToItsEnd) {
    EXPECT_EQ(0x25u, allowedOps(0));  // init, check, delete
    EXPECT_TRUE(logHas("GetLDAllowedOperation: LDAllowedOpsFW Failed. VexKit generating allowed Ops."));
    const uint32_t first = newestEvent() + 1;
    ASSERT_EQ(0u, ldCmd(6, 0, 1));
    EXPECT_EQ(0x28u, allowedOps(0));  // only cancel check and delete while it runs
    EXPECT_EQ(1, ldInfo(0).activeBits);
    EXPECT_NE(0u, ldCmd(6, 0, 1));  // already running
    EXPECT_EQ(4, runLdToEnd(0));
    EXPECT_EQ(0x25u, allowedOps(0));
    const std::vector<uint32_t> codes = eventCodes(first);
    EXPECT_TRUE(contains(codes, 66));
    EXPECT_TRUE(contains(codes, 58));
}

TEST_F(LdOps, CancelledCheckAndInitialisations) {
    ASSERT_EQ(0u, ldCmd(6, 2, 1));
    ASSERT_EQ(0u, ldCmd(7, 2, 1));
    EXPECT_EQ(0, ldInfo(2).activeBits);

    ASSERT_EQ(0u, ldCmd(9, 2, 1, nullptr, 0, 1));  // full initialisation
    EXPECT_EQ(0x02u, allowedOps(2));               // only cancel init; no delete while it runs
    EXPECT_EQ(4, runLdToEnd(2));
    ASSERT_EQ(0u, ldCmd(9, 2, 1, nullptr, 0, 0));  // fast: nothing in the progress record
    EXPECT_EQ(0, ldInfo(2).activeBits);
    ASSERT_EQ(0u, ldCmd(9, 2, 1, nullptr, 0, 1));
    ASSERT_EQ(0u, ldCmd(10, 2, 1));
    EXPECT_NE(0u, ldCmd(10, 2, 1));
}

// A fast initialisation runs on the controller's clock, held still here and moved by the test:
// its start, the progress of each quarter of its 4 seconds and its success are events, and the
// progress record never shows it.
TEST_F(LdOps, AFastInitialisationRunsOnTheControllersClockAndReportsItselfByEvents) {
    constexpr uint32_t T0 = 0x30000000;
    ASSERT_EQ(0, simCmd().setFirmwareTime(0, T0));
    const uint32_t first = newestEvent() + 1;
    ASSERT_EQ(0u, ldCmd(9, 2, 1, nullptr, 0, 0));
    struct Step {
        const char* name;
        uint32_t clock;
        std::vector<uint32_t> codes;  // all logged from the start on
    };
    const Step steps[] = {
        {"started", T0, {70}},
        {"the clock held: requests move nothing", T0, {70}},
        {"a second: a quarter", T0 + 1, {70, 69}},
        {"three seconds: the next two quarters", T0 + 3, {70, 69, 69, 69}},
        {"four seconds: done", T0 + 4, {70, 69, 69, 69, 72}},
        {"later: nothing more", T0 + 100, {70, 69, 69, 69, 72}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ(0, simCmd().setFirmwareTime(0, step.clock));
        uint8_t progress[36] = {};
        ASSERT_EQ(0u, ldCmd(8, 2, 0, progress, sizeof progress));
        EXPECT_EQ(0, progress[0]);
        EXPECT_EQ(0, ldInfo(2).activeBits);
        EXPECT_EQ(step.codes, eventCodes(first));
    }
    const std::vector<_QV_EVT_DETAIL> logged = events(first);
    ASSERT_EQ(5u, logged.size());
    EXPECT_STREQ("Fast initialization started on VD 2", logged[0].description);
    for (uint32_t quarter = 1; quarter <= 3; ++quarter) {
        SCOPED_TRACE(quarter);
        const _QV_EVT_DETAIL& e = logged[quarter];
        EXPECT_EQ(QV_EVT_ARGS_LD_PROG, e.argType);
        EXPECT_EQ(2, qvLe16(e.args, 0));
        EXPECT_EQ(0x4000u * quarter, qvLe16(e.args, 4));
        EXPECT_EQ(quarter, qvLe16(e.args, 6));  // seconds of the 4
        EXPECT_EQ("Initialization progress on VD 2 is " + std::to_string(25 * quarter) + "%",
                  std::string(e.description));
        EXPECT_EQ(T0 + (quarter == 1 ? 1 : 3), e.timeStamp);
    }
    EXPECT_STREQ("Initialization complete on VD 2", logged[4].description);
    EXPECT_EQ(T0 + 4, logged[4].timeStamp);

    // A clock set back before a start moves nothing until it passes it again.
    const uint32_t second = newestEvent() + 1;
    ASSERT_EQ(0u, ldCmd(9, 2, 1, nullptr, 0, 0));
    ASSERT_EQ(0, simCmd().setFirmwareTime(0, T0 + 50));
    EXPECT_EQ((std::vector<uint32_t>{70}), eventCodes(second));
    ASSERT_EQ(0, simCmd().setFirmwareTime(0, T0 + 104));
    EXPECT_EQ((std::vector<uint32_t>{70, 69, 69, 69, 72}), eventCodes(second));

    // Deleting the logical drive ends one that runs without an event of its own.
    const uint32_t third = newestEvent() + 1;
    ASSERT_EQ(0u, ldCmd(9, 2, 1, nullptr, 0, 0));
    ASSERT_EQ(0u, ldCmd(3, 2, 1));
    ASSERT_EQ(0, simCmd().setFirmwareTime(0, T0 + 200));
    const std::vector<uint32_t> codes = eventCodes(third);
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), 69u));
    EXPECT_EQ(0, std::count(codes.begin(), codes.end(), 72u));
    EXPECT_TRUE(contains(codes, 139));
}

TEST_F(LdOps, ReconstructionOnlyForALogicalDriveAloneOnItsArray) {
    EXPECT_EQ(0x35u, allowedOps(2));  // RAID 1 alone on array 1: reconstruction too
    EXPECT_EQ(0x25u, allowedOps(1));  // shares array 0 with LD 0
    ASSERT_EQ(0, sim().failDrive(0, 1));
    EXPECT_EQ(0x20u, allowedOps(0));  // degraded RAID 5: neither initialisation nor check
}

TEST_F(LdOps, ReconstructionRunsAndBlocksNewConfigurations) {
    std::vector<uint8_t> record(136, 0);
    ASSERT_EQ(0u, ldCmd(12, 2, 1, record.data(), 136));
    EXPECT_EQ(0x08, ldInfo(2).activeBits);
    EXPECT_EQ(0x20u, allowedOps(2));
    // While a reconstruction runs, no configuration may be added (computed answer).
    uint32_t cfgOps = 0;
    ASSERT_EQ(0u, send(4, 9, 0, &cfgOps, 4));
    EXPECT_EQ(0x2u, cfgOps);
    std::vector<uint8_t> info(16, 0);
    ASSERT_EQ(0u, ldCmd(13, 2, 0, info.data(), 16));
    EXPECT_EQ(1, info[1]);
    EXPECT_EQ(4, runLdToEnd(2));
    ASSERT_EQ(0u, send(4, 9, 0, &cfgOps, 4));
    EXPECT_EQ(0x3u, cfgOps);
}

// A reconstruction that adds drives takes them into the logical drive's array at once, online,
// and lays the logical drive out over the wider array at the RAID level the record names (RAID 1
// of two drives to RAID 5 of four: three drives' worth of data). The firmware refuses drives that
// are not free or too small, a drive named twice and an unknown one, and changes nothing then.
TEST_F(LdOps, AReconstructionTakesItsNewDrivesIntoTheArrayAndTheLayout) {
    auto record = [&](uint8_t level, std::vector<uint16_t> const& drives) {
        _QV_RECON_PARAMS r{};
        r.targetId = 2;
        r.raidLevel = level;
        r.driveCount = static_cast<uint8_t>(drives.size());
        for (size_t i = 0; i < drives.size(); ++i) {
            r.drives[i].deviceId = drives[i];
            r.drives[i].seqNum = drives[i] < 12 ? pdInfo(drives[i]).seqNum : 1;
        }
        return r;
    };
    _QV_LD_INFO const before = ldInfo(2);
    ASSERT_EQ(1, before.ldConfig.primaryRaidLevel);
    struct Refusal {
        const char* name;
        std::vector<uint16_t> drives;
        uint32_t status;
    } const refusals[] = {
        {"an online drive", {10, 0}, 0x03}, {"a smaller drive", {10, 8}, 0x03},
        {"one drive twice", {10, 10}, 0x03}, {"an unknown drive", {10, 99}, 0x0C},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        _QV_RECON_PARAMS params = record(5, r.drives);
        EXPECT_EQ(r.status, ldCmd(12, 2, 1, &params, sizeof params));
        EXPECT_EQ(0, ldInfo(2).activeBits);
    }
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(10));

    _QV_RECON_PARAMS params = record(5, {10, 11});
    ASSERT_EQ(0u, ldCmd(12, 2, 1, &params, sizeof params));
    for (uint16_t drive : {4, 5, 10, 11}) {
        SCOPED_TRACE(drive);
        EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(drive));
    }
    _QV_ARRAY const array = cfgArray(readConfig(), 1);
    ASSERT_EQ(4, array.numDrives);
    EXPECT_EQ(10, array.drives[2].deviceId);
    EXPECT_EQ(11, array.drives[3].deviceId);
    _QV_LD_INFO const after = ldInfo(2);
    EXPECT_EQ(5, after.ldConfig.primaryRaidLevel);
    EXPECT_EQ(4, after.ldConfig.numDrives);
    EXPECT_EQ(3 * before.size, after.size);
    EXPECT_EQ(QV_LD_STATE_OPTIMAL, after.ldConfig.state);
    EXPECT_EQ(4, runLdToEnd(2));
}

TEST_F(LdCommands, DrivesOfALogicalDrive) {
    uint8_t out[516];
    ASSERT_EQ(0u, ldCmd(11, 1, 0, out, 516));
    ASSERT_EQ(4u, qvLe32(out, 0));
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(i, qvLe16(out, 4 + 2 * i));
    EXPECT_EQ(VK_ERR_INVALID_PARAM, ldCmd(11, 9, 0, out, 516));
    EXPECT_EQ(0u, qvLe32(out, 0));
}

TEST_F(LdCommands, DeleteRemovesTheLogicalDriveAndFreesItsArray) {
    const uint32_t first = newestEvent() + 1;
    EXPECT_EQ(3u, ldCmd(3, 2, 9));  // wrong sequence number: refused, nothing deleted
    EXPECT_EQ(3u, qvLe32(ldList().data(), 0));
    ASSERT_EQ(0u, ldCmd(3, 2, 1));
    EXPECT_EQ(2u, qvLe32(ldList().data(), 0));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(4));
    const std::vector<uint8_t> cfg = readConfig();
    EXPECT_EQ(1, qvLe16(cfg.data(), 4));  // array 1 is gone
    EXPECT_TRUE(contains(eventCodes(first), 139));
    EXPECT_EQ(12u, ldCmd(3, 2, 1));
}

TEST_F(LdCommands, LocateIsAccepted) {
    EXPECT_EQ(0u, ldCmd(4, 0, 1, nullptr, 0, 5));
    EXPECT_EQ(0u, ldCmd(5, 0, 1));
    EXPECT_EQ(12u, ldCmd(4, 77, 1));
}

// The firmware's answer to the one-drive query is the answer the library computes when the
// firmware refuses it, through the states a logical drive passes, and it costs the one command
// (the computation reads every logical drive's information).
TEST_F(LdCommands, TheFirmwareAnswerOfOneDriveIsTheComputedOne) {
    struct Answer {
        uint32_t status;
        uint32_t ops;
    };
    auto ask = [&](uint8_t target, bool refused) {
        EXPECT_EQ(0, simCmd().setLdAllowedOpsRefused(0, refused ? 1 : 0));
        Answer a{0, 0};
        a.status = ldCmd(14, target, 0, &a.ops, 4);
        return a;
    };
    std::vector<uint8_t> recon(136, 0);
    struct Step {
        const char* name;
        std::function<void()> change;
    } const steps[] = {
        {"as loaded", [] {}},
        {"a check runs on 0", [&] { ASSERT_EQ(0u, ldCmd(6, 0, 1)); }},
        {"a full initialisation runs on 1", [&] {
             ASSERT_EQ(0u, ldCmd(7, 0, 1));
             ASSERT_EQ(0u, ldCmd(9, 1, 1, nullptr, 0, 1));
         }},
        {"a reconstruction runs on 2", [&] {
             ASSERT_EQ(0u, ldCmd(10, 1, 1));
             ASSERT_EQ(0u, ldCmd(12, 2, 1, recon.data(), 136));
         }},
        {"2 degraded", [&] {
             ASSERT_EQ(4, runLdToEnd(2));
             ASSERT_EQ(0, sim().failDrive(0, 5));
         }},
        {"a drive of 2 rebuilds", [&] { ASSERT_EQ(0u, pdCmd(5, 5, 1)); }},
        {"0 and 1 degraded", [&] { ASSERT_EQ(0, sim().failDrive(0, 1)); }},
    };
    EXPECT_EQ(0x35u, ask(2, false).ops);  // reconstruction too: alone on its array
    for (Step const& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ASSERT_FALSE(HasFatalFailure());
        for (uint8_t target : {0, 1, 2, 42}) {
            SCOPED_TRACE(static_cast<int>(target));
            const uint32_t infoReads = sim().commandCount(0, QV_DCMD_LD_GET_INFO);
            const uint32_t queries = sim().commandCount(0, QV_DCMD_LD_ALLOWED_OPS);
            const Answer answered = ask(target, false);
            EXPECT_EQ(infoReads, sim().commandCount(0, QV_DCMD_LD_GET_INFO));
            EXPECT_EQ(queries + 1, sim().commandCount(0, QV_DCMD_LD_ALLOWED_OPS));
            const Answer computed = ask(target, true);
            EXPECT_EQ(computed.status, answered.status);
            if (computed.status == 0) {
                EXPECT_EQ(computed.ops, answered.ops);
            }
        }
    }
}

TEST_F(LdCommands, FirmwareAnswerAndItsStatusTwelve) {
    ASSERT_EQ(0, simCmd().setFwAllowedOps(0, 1));
    uint32_t ops = 0;
    ASSERT_EQ(0u, ldCmd(14, 2, 0, &ops, 4));
    EXPECT_EQ(0x25u, ops);
    EXPECT_EQ(12u, ldCmd(14, 42, 0, &ops, 4));  // no target: 12 passes through
    EXPECT_EQ(VK_ERR_NULL_POINTER, ldCmd(14, 2, 0, nullptr, 4));
}

}  // namespace
}  // namespace cardlibtest
