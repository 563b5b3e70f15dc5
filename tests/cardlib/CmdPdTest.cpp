// Physical drive commands end to end against the simulated card: state changes, hot spares,
// a rebuild that runs to its end, and the drive's allowed operations.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "cardlib/records/EventCodes.h"
#include "cardlib/records/VkStatus.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

constexpr uint32_t OP_PD_STATE = 0x02030100;
constexpr uint32_t OP_PD_ALLOWED = 0x020A0000;
constexpr uint16_t ENCL = 252;
// Drives of the default topology: 0-3 array 0 (RAID 5 LDs 0 and 1), 4-5 array 1 (RAID 1 LD 2),
// 7 global hot spare, 6 and 8-11 unconfigured good (8 and 9 are smaller SSDs).

using PdCommands = CmdTest;

TEST_F(PdCommands, SetPdStateIsOneHandlerForThreeCodes) {
    const uint32_t before = sim().commandCount(0, OP_PD_STATE);
    ASSERT_EQ(0u, pdCmd(1, 8, 1, nullptr, 0, QV_PD_STATE_UNCONFIGURED_BAD));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_BAD, pdState(8));
    ASSERT_EQ(0u, pdCmd(2, 8, 1, nullptr, 0, QV_PD_STATE_UNCONFIGURED_GOOD));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(8));
    ASSERT_EQ(0u, pdCmd(19, 8, 1, nullptr, 0, QV_PD_STATE_UNCONFIGURED_BAD));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_BAD, pdState(8));
    EXPECT_EQ(before + 3, sim().commandCount(0, OP_PD_STATE));
    // Only the first byte of the parameter is the wanted state.
    ASSERT_EQ(0u, pdCmd(1, 8, 1, nullptr, 0, 0xAB00 | QV_PD_STATE_UNCONFIGURED_GOOD));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(8));
    EXPECT_EQ(12u, pdCmd(1, 99, 1, nullptr, 0, QV_PD_STATE_UNCONFIGURED_BAD));  // no such drive
}

TEST_F(PdCommands, HotSparesAreMadeReadAndRemoved) {
    ASSERT_EQ(0u, pdCmd(10, 8, 1));
    EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(8));
    uint8_t spare[40] = {};
    EXPECT_EQ(VK_ERR_INVALID_PARAM, pdCmd(12, 8, 1, spare, 40));  // a global spare is not dedicated

    uint8_t dedicated[33] = {};
    dedicated[0] = 1;
    qvSetLe16(dedicated, 1, 1);  // array 1
    ASSERT_EQ(0u, pdCmd(11, 9, 1, dedicated, 33));
    ASSERT_EQ(0u, pdCmd(12, 9, 1, spare, 40));
    EXPECT_EQ(9, qvLe16(spare, 0));
    EXPECT_EQ(1, spare[4] & 1);
    EXPECT_EQ(1, spare[7]);
    EXPECT_EQ(1, qvLe16(spare, 8));

    uint8_t own[40] = {};
    own[4] = 0;  // global
    ASSERT_EQ(0u, pdCmd(21, 10, 1, own, 40));
    EXPECT_EQ(10, qvLe16(own, 0));  // the library wrote the drive reference into the record
    EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(10));

    const std::vector<uint8_t> cfg = readConfig();
    EXPECT_EQ(4, cfgHeader(cfg).spareCount);  // spares 7, 8, 9, 10
    ASSERT_EQ(0u, pdCmd(13, 8, 1));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(8));
    EXPECT_EQ(3, cfgHeader(readConfig()).spareCount);

    EXPECT_EQ(VK_ERR_NULL_POINTER, pdCmd(21, 10, 1, nullptr, 40));
    EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, pdCmd(21, 10, 1, own, 39));
    EXPECT_EQ(VK_ERR_NULL_POINTER, pdCmd(11, 9, 1, nullptr, 33));
}

TEST_F(PdCommands, RebuildRunsToItsEnd) {
    const uint32_t first = newestEvent() + 1;
    ASSERT_EQ(0, sim().failDrive(0, 5));
    EXPECT_EQ(QV_LD_STATE_DEGRADED, ldInfo(2).ldConfig.state);
    uint32_t ops = 0;
    ASSERT_EQ(0u, pdCmd(20, 5, 1, &ops, 4));  // computed: the firmware does not answer
    EXPECT_TRUE(logHas("GetPDAllowedOperation: FWAllowedOP Failed. generating info from vexkit"));
    EXPECT_EQ(0x1u | 0x2u | 0x200u | 0x800u, ops);  // online, offline, rebuild, locate

    ASSERT_EQ(0u, pdCmd(5, 5, 1));
    EXPECT_EQ(QV_PD_STATE_REBUILD, pdState(5));
    ASSERT_EQ(0u, pdCmd(20, 5, 1, &ops, 4));
    EXPECT_EQ(0x400u | 0x800u, ops);  // stop rebuild, locate
    EXPECT_EQ(4, runPdToEnd(5));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(5));
    EXPECT_EQ(QV_LD_STATE_OPTIMAL, ldInfo(2).ldConfig.state);
    const std::vector<uint32_t> codes = eventCodes(first);
    EXPECT_TRUE(contains(codes, 106));  // rebuild started
    EXPECT_TRUE(contains(codes, 100));  // rebuild done
}

TEST_F(PdCommands, CancelledRebuildLeavesTheDriveOffline) {
    ASSERT_EQ(0, sim().failDrive(0, 4));
    ASSERT_EQ(0u, pdCmd(5, 4, 1));
    uint8_t progress[32] = {};
    ASSERT_EQ(0u, pdCmd(7, 4, 1, progress, 32));
    EXPECT_EQ(1, progress[0]);
    EXPECT_NE(0, qvLe16(progress, 4));
    ASSERT_EQ(0u, pdCmd(6, 4, 1));
    EXPECT_EQ(QV_PD_STATE_OFFLINE, pdState(4));
    EXPECT_NE(0u, pdCmd(6, 4, 1));
}

TEST_F(PdCommands, MissingDriveIsReplacedAndRebuilt) {
    ASSERT_EQ(0, sim().failDrive(0, 5));
    ASSERT_EQ(0u, pdCmd(4, 5, 1));
    std::vector<uint8_t> cfg = readConfig();
    EXPECT_EQ(0xFFFF, cfgArray(cfg, 1).drives[1].deviceId);
    EXPECT_EQ(3u, pdCmd(3, 8, 1, nullptr, 0, 1 | (1ull << 16)));  // the 200 GiB SSD is too small
    ASSERT_EQ(0u, pdCmd(3, 10, 1, nullptr, 0, 1 | (1ull << 16)));  // array 1, row 1
    EXPECT_EQ(QV_PD_STATE_OFFLINE, pdState(10));
    ASSERT_EQ(0u, pdCmd(5, 10, 1));
    EXPECT_EQ(4, runPdToEnd(10));
    EXPECT_EQ(QV_LD_STATE_OPTIMAL, ldInfo(2).ldConfig.state);
}

// A drive the topology puts in copyback stands in its array in that state while its logical drive
// stays optimal; emulated-drive support and a drive's emulated block size reach the records.
TEST_F(PdCommands, CopybackDriveAndEmulatedBlockSizesReachTheRecords) {
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{"emulatedDrives":true,
        "drives":[{"deviceId":1},{"deviceId":2,"state":"copyback","emulatedBlockSize":3}],
        "arrays":[{"ref":0,"drives":[1,2]}],
        "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0],"sizeGiB":5}]}]})"))
        << sim().lastError();
    EXPECT_EQ(QV_PD_STATE_COPYBACK, pdInfo(2).fwState);
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdInfo(1).fwState);
    EXPECT_EQ(3, pdInfo(2).emulatedBlockSize);
    EXPECT_EQ(0, pdInfo(1).emulatedBlockSize);
    EXPECT_EQ(QV_LD_STATE_OPTIMAL, ldInfo(0).ldConfig.state);
    _QV_CTRL_INFO info{};
    ASSERT_EQ(0u, dcmd(0, 0x01010000, VK_DIR_FROM_DEVICE, &info, sizeof info));
    EXPECT_EQ(0x02, info.adapterOperations7 & 0x02);
    // Without the key the controller supports none.
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{}]})"));
    ASSERT_EQ(0u, dcmd(0, 0x01010000, VK_DIR_FROM_DEVICE, &info, sizeof info));
    EXPECT_EQ(0, info.adapterOperations7 & 0x02);
}

constexpr uint32_t OP_COPYBACK = 0x020B0100;
constexpr uint32_t OP_COPYBACK_ABORT = 0x020B0200;

class PdCopyback : public CmdTest {
protected:
    // The copyback command (or its abort) names the destination first, then the source (device id
    // in the low 16 bits of each reference).
    uint32_t copyback(uint32_t opcode, uint16_t first, uint16_t second = 0) {
        uint8_t mbox[12] = {};
        qvSetLe32(mbox, 0, first | 1u << 16);
        qvSetLe32(mbox, 4, second | 1u << 16);
        return dcmd(0, opcode, 0, nullptr, 0, nullptr, mbox);
    }
    // The drive pair of the newest event with `code` from `first` on: its first drive (the
    // destination) and its device id (the source).
    std::pair<uint16_t, uint16_t> pairOfEvent(uint32_t first, uint32_t code) {
        std::vector<uint8_t> list(QV_EVT_LIST_HEADER_SIZE + sizeof(_QV_EVT_DETAIL) * 64, 0);
        qvSetLe32(list.data(), 0, 64);
        _VK_LIB_CMD_PARAM_T p = packet(7, 1, 0, list.data(), static_cast<uint32_t>(list.size()));
        p.devRef.event.eventSeqNum = first;
        p.cmdParam = 0xFE00FFFFu;
        EXPECT_EQ(0u, run(p));
        std::pair<uint16_t, uint16_t> found{0xFFFF, 0xFFFF};
        for (uint32_t i = 0; i < qvLe32(list.data(), 0) && i < 64; ++i) {
            auto const e = recordAt<_QV_EVT_DETAIL>(list, QV_EVT_LIST_HEADER_SIZE + sizeof(_QV_EVT_DETAIL) * i);
            if (e.code == code && e.argType == 32) found = {qvLe16(e.args, 0), qvLe16(e.args, 4)};
        }
        return found;
    }
};

// A copyback runs onto its destination as the destination's progress is read, reporting in the
// rebuild's pair with its own bit 3; at its end the destination stands in the source's row of the
// array, online, and the source is unconfigured good. The firmware refuses a destination that is
// not free and a source that holds no data.
TEST_F(PdCopyback, ACopybackMovesItsDrivesAndEnds) {
    struct Refusal {
        const char* name;
        uint16_t destination, source;
        uint32_t status;
    } const refusals[] = {
        {"destination in an array", 1, 0, 0x03},     {"destination is the source", 0, 0, 0x03},
        {"source unconfigured", 10, 11, 0x03},       {"unknown destination", 99, 0, 0x0C},
        {"unknown source", 10, 99, 0x0C},            {"smaller destination", 8, 0, 0x03},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.status, copyback(OP_COPYBACK, r.destination, r.source));
    }
    uint32_t const first = newestEvent() + 1;
    ASSERT_EQ(0u, copyback(OP_COPYBACK, 10, 0));
    EXPECT_EQ(QV_PD_STATE_COPYBACK, pdState(10));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(0));
    EXPECT_EQ(0x08, pdInfo(10).progressActive);
    EXPECT_EQ(0x03u, copyback(OP_COPYBACK, 11, 0)) << "the source is being copied already";
    EXPECT_EQ((std::pair<uint16_t, uint16_t>{10, 0}), pairOfEvent(first, 276));
    uint8_t progress[32] = {};
    ASSERT_EQ(0u, pdCmd(7, 10, 1, progress, sizeof progress));
    EXPECT_EQ(0x08, progress[0]);
    EXPECT_EQ(0x4000, qvLe16(progress, 4));
    EXPECT_EQ(3, runPdToEnd(10));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(10));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(0));
    _QV_ARRAY const array = cfgArray(readConfig(), 0);
    EXPECT_EQ(10, array.drives[0].deviceId);
    EXPECT_EQ(QV_LD_STATE_OPTIMAL, ldInfo(0).ldConfig.state);
    EXPECT_EQ((std::pair<uint16_t, uint16_t>{10, 0}), pairOfEvent(first, 278));

    // Onto the hot spare: it stops being one. Aborted, the destination is free again.
    ASSERT_EQ(0u, copyback(OP_COPYBACK, 7, 1));
    EXPECT_EQ(0u, cfgHeader(readConfig()).spareCount);
    ASSERT_EQ(0u, copyback(OP_COPYBACK_ABORT, 7));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(7));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(1));
    EXPECT_EQ(0, pdInfo(7).progressActive);
    EXPECT_EQ(0u, copyback(OP_COPYBACK_ABORT, 7)) << "nothing runs: the abort changes nothing";
}

// A topology's copyback runs from the start and ends like any other: its destination stands in
// its array and comes online; the spare it copies from stays a spare.
TEST_F(PdCopyback, ATopologysCopybackEnds) {
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{
        "drives":[{"deviceId":1},{"deviceId":2,"state":"copyback","copybackFrom":3},{"deviceId":3}],
        "arrays":[{"ref":0,"drives":[1,2]}], "spares":[{"deviceId":3}],
        "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0],"sizeGiB":5}]}]})"))
        << sim().lastError();
    uint32_t const first = newestEvent() + 1;
    EXPECT_EQ(QV_PD_STATE_COPYBACK, pdState(2));
    EXPECT_EQ(4, runPdToEnd(2));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(2));
    EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdState(3));
    EXPECT_EQ((std::pair<uint16_t, uint16_t>{2, 3}), pairOfEvent(first, 278));
    EXPECT_EQ(-1, sim().loadTopologyText(R"({"controllers":[{
        "drives":[{"deviceId":1},{"deviceId":2,"state":"copyback","copybackFrom":1}],
        "arrays":[{"ref":0,"drives":[1,2]}]}]})"))
        << "a copyback from a drive of an array";
}

// Every drive event gives the drive's address as a card gives it: its device id, then the device
// id of the enclosure or backplane it sits in (the byte the event's handler finds the enclosure
// by; 0xFF for a drive attached directly), then its slot; an event about a drive pair gives the
// second drive's address so. The drive in each row sits in another slot than its device id names.
TEST_F(PdCopyback, DriveEventsNameTheDrivesEnclosureAndSlot) {
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{
        "enclosures":[{"deviceId":252,"connector":0,"slots":12},
                      {"deviceId":20,"connector":255,"slots":4,"product":"BACKPLANE"}],
        "drives":[{"deviceId":3,"enclosure":252,"slot":7},{"deviceId":4,"enclosure":20,"slot":2},
                  {"deviceId":5,"slot":1},{"deviceId":6,"enclosure":252,"slot":9}],
        "spares":[{"deviceId":6}]}]})"))
        << sim().lastError();
    using DriveFn = int (*)(uint32_t, uint16_t);
    auto const reinsert = reinterpret_cast<DriveFn>(simSymbol("DrovSimReinsertDrive"));
    struct Row {
        const char* name;
        std::function<void()> make;
        uint32_t code;
        uint32_t argType;
        size_t at;  // where the address begins in the arguments
        uint16_t deviceId;
        uint8_t enclosure, slot;
    } const rows[] = {
        {"a drive of an enclosure pulled", [&] { ASSERT_EQ(0, sim().pullDrive(0, 3)); }, QV_EVT_PD_REMOVED,
         QV_EVT_ARGS_PD, 0, 3, 252, 7},
        {"that drive inserted again", [&] { ASSERT_EQ(0, reinsert(0, 3)); }, QV_EVT_PD_INSERTED, QV_EVT_ARGS_PD, 0, 3,
         252, 7},
        {"a backplane's drive failed", [&] { ASSERT_EQ(0, sim().failDrive(0, 4)); }, QV_EVT_PD_STATE_CHANGE,
         QV_EVT_ARGS_PD, 0, 4, 20, 2},
        {"a drive attached directly made a spare", [&] { ASSERT_EQ(0u, pdCmd(10, 5, 1)); },
         QV_EVT_PD_SPARE_GLOBAL_CREATED, QV_EVT_ARGS_PD, 0, 5, 0xFF, 1},
        {"a copyback from the spare", [&] { ASSERT_EQ(0u, copyback(OP_COPYBACK, 3, 6)); }, QV_EVT_PD_COPYBACK_START,
         32, 4, 6, 252, 9},  // 32: the argument type of a drive pair
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t const first = newestEvent() + 1;
        row.make();
        if (HasFatalFailure()) return;
        std::vector<_QV_EVT_DETAIL> found;
        for (_QV_EVT_DETAIL const& e : events(first))
            if (e.code == row.code) found.push_back(e);
        ASSERT_EQ(1u, found.size());
        EXPECT_EQ(row.argType, found[0].argType);
        EXPECT_EQ(row.deviceId, qvLe16(found[0].args, row.at));
        EXPECT_EQ(row.enclosure, found[0].args[row.at + 2]);
        EXPECT_EQ(row.slot, found[0].args[row.at + 3]);
    }
}

TEST_F(PdCommands, LogicalDrivesOfADrive) {
    uint8_t out[260];
    ASSERT_EQ(0u, pdCmd(16, 2, 1, out, 260));
    ASSERT_EQ(2u, qvLe32(out, 0));
    EXPECT_EQ(0, out[4]);
    EXPECT_EQ(1, out[5]);
    EXPECT_EQ(VK_ERR_INVALID_PARAM, pdCmd(16, 11, 1, out, 260));
    EXPECT_EQ(0u, qvLe32(out, 0));
}

TEST_F(PdCommands, ComputedAllowedOperationsByDriveState) {
    struct Row {
        const char* name;
        uint16_t deviceId;
        uint32_t ops;
    };
    // The simulated controller denies nothing through its drive-operations word (bits 4 and 5
    // set), so replacing a missing drive, marking missing and making unconfigured bad stay off.
    const Row rows[] = {
        {"unconfigured good", 11, 0x20 | 0x800},
        {"hot spare", 7, 0x40 | 0x800},
        {"online in RAID 5", 0, 0x2 | 0x4 | 0x800},
        {"enclosure device", ENCL, 0x800},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        uint32_t ops = 0xFFFFFFFF;
        ASSERT_EQ(0u, pdCmd(20, r.deviceId, 0, &ops, 4));
        EXPECT_EQ(r.ops, ops);
    }
    ASSERT_EQ(0, simCmd().setFwAllowedOps(0, 1));
    uint32_t ops = 0;
    ASSERT_EQ(0u, pdCmd(20, 11, 0, &ops, 4));
    EXPECT_NE(0u, ops & (1u << 26));  // the firmware's own answer
    sim().injectStatus(0, OP_PD_ALLOWED, 12, 1);
    EXPECT_EQ(12u, pdCmd(20, 11, 0, &ops, 4));  // status 12 is not replaced by the computation
}

TEST_F(PdCommands, FormatRunsAndLocateAndRemovalAreAccepted) {
    const uint32_t first = newestEvent() + 1;
    ASSERT_EQ(0u, pdCmd(17, 11, 1));
    EXPECT_EQ(4, runPdToEnd(11));
    EXPECT_TRUE(contains(eventCodes(first), 86));
    ASSERT_EQ(0u, pdCmd(17, 11, 1));
    ASSERT_EQ(0u, pdCmd(18, 11, 1));
    EXPECT_NE(0u, pdCmd(18, 11, 1));

    EXPECT_EQ(0u, pdCmd(8, 3, 0, nullptr, 0, 10));
    EXPECT_EQ(0u, pdCmd(9, 3, 0));
    ASSERT_EQ(0u, pdCmd(14, 11, 1));
    EXPECT_EQ(1, pdInfo(11).disabledForRemoval);
    ASSERT_EQ(0u, pdCmd(15, 11, 1));
    EXPECT_EQ(0, pdInfo(11).disabledForRemoval);
    EXPECT_NE(0u, pdCmd(14, 0, 1));  // an online drive is not prepared for removal
}

}  // namespace
}  // namespace cardlibtest
