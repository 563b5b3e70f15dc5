// Controller commands and the health summaries end to end against the simulated card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "cardlib/records/CtrlRecords.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

constexpr uint32_t OP_FLASH_DOWNLOAD = 0x010F0200;
constexpr uint32_t OP_FLASH_CLOSE = 0x010F0400;
constexpr uint32_t OP_BBU_STATUS = 0x05010000;
constexpr uint16_t ENCL = 252;

using CtrlCommands = CmdTest;

TEST_F(CtrlCommands, ShortBuffersAreRefusedBeforeAnythingIsSent) {
    struct Row {
        const char* name;
        uint8_t type, cmd;
        uint32_t size;
    };
    const Row rows[] = {
        {"GetCtrlInfo", 1, 0, 2047},         {"GetCtrlProp", 1, 1, 63},
        {"SetCtrlProp", 1, 2, 63},           {"GetPDList", 1, 4, 3},
        {"GetEnclList", 1, 5, 4615},         {"GetAlarm", 1, 7, 0},
        {"GetLDList", 1, 13, 4103},          {"GetPatrolReadStatusInfo", 1, 14, 15},
        {"SetPatrolReadProperties", 1, 16, 207}, {"GetCtrlHealth", 1, 20, 2069},
        {"GetAllLDsAllowedOperation", 1, 23, 2051}, {"GetSystemHealth", 0, 5, 132483},
        {"GetPDInfo", 2, 0, 511},            {"GetPDProgress", 2, 7, 31},
        {"MakeDedicatedHotspare", 2, 11, 32}, {"GetDedicatedHotspareInfo", 2, 12, 39},
        {"GetLDOfPD", 2, 16, 259},           {"GetPDAllowedOperation", 2, 20, 3},
        {"MakeHotspare", 2, 21, 39},         {"GetLDInfo", 3, 0, 383},
        {"GetLDProperties", 3, 1, 31},       {"SetLDProperties", 3, 2, 31},
        {"GetLDProgress", 3, 8, 35},         {"GetPDInLD", 3, 11, 515},
        {"GetLDAllowedOperation", 3, 14, 3}, {"ReadConfig", 4, 0, 15},
        {"AddConfig", 4, 1, 15},             {"ScanForeignConfig", 4, 3, 195},
        {"ReadForeignConfig", 4, 4, 15},     {"GetArrayInfo", 4, 8, 6975},
        {"GetConfigAllowedOperation", 4, 9, 3}, {"ResizeArray", 4, 10, 287},
        {"GetBBUStatus", 5, 0, 63},          {"GetBBUCapacityInfo", 5, 1, 3},
        {"GetBBUDesignInfo", 5, 2, 63},      {"GetBBUProperties", 5, 4, 31},
        {"SetBBUProperties", 5, 5, 31},      {"GetEventSequenceInfo", 7, 0, 19},
        {"GetEventDetails", 7, 1, 0},        {"GetEnclConfig", 8, 0, 15},
        {"GetEnclStatus", 8, 1, 27},         {"SetEnclElement", 8, 2, 31},
        {"GetEnclStatusEx", 8, 5, 27},       {"GetEnclElement", 8, 6, 31},
    };
    std::vector<uint8_t> buffer(140000, 0xA5);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint32_t sent = sim().commandCount(0, 0x01010000) + sim().commandCount(0, DROV_FRAME_KEY(4));
        EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, send(r.type, r.cmd, 0, buffer.data(), r.size));
        EXPECT_EQ(sent, sim().commandCount(0, 0x01010000) + sim().commandCount(0, DROV_FRAME_KEY(4)));
    }
    EXPECT_EQ(0xA5, buffer[0]);
    EXPECT_EQ(0u, send(5, 1, 0, buffer.data(), 4));  // the capacity record accepts 4 bytes
}

TEST_F(CtrlCommands, ListsComeFromTheCard) {
    std::vector<uint8_t> pds(QV_PD_LIST_BUF_SIZE, 0);
    ASSERT_EQ(0u, send(1, 4, 0, pds.data(), static_cast<uint32_t>(pds.size())));
    EXPECT_EQ(13u, recordAt<_QV_PD_LIST_HEADER>(pds, 0).count);  // the enclosure device and 12 drives
    _QV_ENCL_LIST encl{};
    ASSERT_EQ(0u, send(1, 5, 0, &encl, sizeof encl));
    EXPECT_EQ(1u, encl.enclCount);
    EXPECT_EQ(ENCL, encl.entries[0].enclDeviceId);
    EXPECT_EQ(12, encl.entries[0].numSlots);
    const _QV_LD_LIST lds = recordAt<_QV_LD_LIST>(ldList(), 0);
    EXPECT_EQ(3u, lds.count);
    EXPECT_EQ(2, lds.entries[2].targetId);
}

TEST_F(CtrlCommands, FlashSendsThePiecesAtTheirOffsets) {
    struct Row {
        const char* name;
        uint32_t size;
        uint32_t pieces;
    };
    const Row rows[] = {{"one full piece", 32768, 1}, {"one byte more", 32769, 2}, {"empty image", 0, 0},
                        {"three pieces", 70000, 3}};
    uint32_t flashes = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> image(r.size);
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
        const uint32_t before = sim().commandCount(0, OP_FLASH_DOWNLOAD);
        _VK_LIB_CMD_PARAM_T p = packet(1, 3, 0, image.empty() ? nullptr : image.data(), r.size);
        p.cmdParamExt[0] = 1;
        ASSERT_EQ(0u, run(p));
        EXPECT_EQ(r.pieces, sim().commandCount(0, OP_FLASH_DOWNLOAD) - before);
        uint32_t size = 0, sum = 0, count = 0;
        ASSERT_EQ(0, simCmd().lastFlash(0, &size, &sum, &count));
        EXPECT_EQ(++flashes, count);
        EXPECT_EQ(r.size, size);
        EXPECT_EQ(std::accumulate(image.begin(), image.end(), 0u), sum);
    }
    EXPECT_TRUE(logHas("DownloadFlash: FW piece 2 of 2"));
}

TEST_F(CtrlCommands, FlashDownloadFailureClosesTheSessionAndReportsTheDownload) {
    std::vector<uint8_t> image(40000, 1);
    sim().injectStatus(0, OP_FLASH_DOWNLOAD, 0x2A, 1);
    const uint32_t closes = sim().commandCount(0, OP_FLASH_CLOSE);
    EXPECT_EQ(0x2Au, send(1, 3, 0, image.data(), 40000));
    EXPECT_EQ(closes + 2, sim().commandCount(0, OP_FLASH_CLOSE));  // before opening and after the failure
    EXPECT_TRUE(logHas("FlashCtrlFirmware: DownloadFlash failed! ret val 2A"));
    uint32_t count = 0;
    ASSERT_EQ(0, simCmd().lastFlash(0, nullptr, nullptr, &count));
    EXPECT_EQ(0u, count);
    // The session was closed: a new flash opens cleanly.
    EXPECT_EQ(0u, send(1, 3, 0, image.data(), 40000));
    const uint32_t opens = sim().commandCount(0, 0x010F0100);
    EXPECT_EQ(VK_ERR_NULL_POINTER, send(1, 3, 0, nullptr, 40000));
    EXPECT_EQ(opens, sim().commandCount(0, 0x010F0100));
}

TEST_F(CtrlCommands, AlarmAndPatrolReadSettingsStick) {
    uint8_t alarm = 0xFF;
    ASSERT_EQ(0u, send(1, 9, 0, nullptr, 0));
    ASSERT_EQ(0u, send(1, 7, 0, &alarm, 1));
    EXPECT_EQ(0, alarm);
    ASSERT_EQ(0u, send(1, 8, 0, nullptr, 0));
    ASSERT_EQ(0u, send(1, 10, 0, nullptr, 0));
    ASSERT_EQ(0u, send(1, 7, 0, &alarm, 1));
    EXPECT_EQ(2, alarm);  // enabled and silenced

    std::vector<uint8_t> props(208, 0);
    ASSERT_EQ(0u, send(1, 15, 0, props.data(), 208));
    EXPECT_EQ(0, props[0]);
    props[0] = 1;  // manual
    qvSetLe32(props.data(), 200, 12345);
    ASSERT_EQ(0u, send(1, 16, 0, props.data(), 208));
    std::vector<uint8_t> back(208, 0);
    ASSERT_EQ(0u, send(1, 15, 0, back.data(), 208));
    EXPECT_EQ(props, back);

    uint8_t status[16] = {};
    ASSERT_EQ(0u, send(1, 17, 0, nullptr, 0));
    ASSERT_EQ(0u, send(1, 14, 0, status, 16));
    EXPECT_EQ(2, status[4]);  // active
    ASSERT_EQ(0u, send(1, 14, 0, status, 16));
    EXPECT_EQ(1, status[4]);  // finished, ready again
    EXPECT_EQ(1u, qvLe32(status, 0));
    EXPECT_NE(0u, send(1, 18, 0, nullptr, 0));  // nothing to stop
}

TEST_F(CtrlCommands, HealthSummarisesControllerBatteryAndEnclosure) {
    _VK_CTRL_HEALTH_T h;
    std::memset(&h, 0xEE, sizeof h);
    ASSERT_EQ(0u, send(1, 20, 0, &h, sizeof h));
    EXPECT_EQ(3, h.ldOptimal);
    EXPECT_EQ(0, h.ldDegraded);
    EXPECT_EQ(12, h.pdOptimal);  // disks
    EXPECT_EQ(1, h.enclCount);
    EXPECT_EQ(2, h.encl[0].powerSupply.okCount);
    EXPECT_EQ(3, h.encl[0].fan.okCount);
    EXPECT_EQ(2, h.encl[0].tempSensor.okCount);
    EXPECT_EQ(1, h.encl[0].sim.okCount);  // enclosure services controllers
    EXPECT_EQ(0, h.encl[1].powerSupply.okCount);  // no second enclosure
    EXPECT_EQ(1, h.bbuPresent);
    EXPECT_EQ(0, h.bbuStatus);

    ASSERT_EQ(0, sim().failDrive(0, 4));
    ASSERT_EQ(0u, send(1, 20, 0, &h, sizeof h));
    EXPECT_EQ(2, h.ldOptimal);
    EXPECT_EQ(1, h.ldDegraded);
    EXPECT_EQ(11, h.pdOptimal);
    EXPECT_EQ(1, h.pdFailed);
}

TEST_F(CtrlCommands, UnreadableEnclosureCountsItsElementsUnknown) {
    sim().injectStatus(0, DROV_FRAME_KEY(4), 0x2D, -1);  // every SES page read fails
    _VK_CTRL_HEALTH_T h{};
    ASSERT_EQ(0u, send(1, 20, 0, &h, sizeof h));
    EXPECT_EQ(1, h.enclCount);
    EXPECT_EQ(2, h.encl[0].powerSupply.unknownCount);
    EXPECT_EQ(3, h.encl[0].fan.unknownCount);
    EXPECT_EQ(2, h.encl[0].tempSensor.unknownCount);
    EXPECT_EQ(1, h.encl[0].sim.unknownCount);
    EXPECT_EQ(0, h.encl[0].powerSupply.okCount);
    EXPECT_TRUE(logHas("GetCtrlHealth: GetEnclStatusFunc failed. Encl deviceId 252 may be turned off, rval 0x2d"));
}

TEST_F(CtrlCommands, NoBatteryMeansNoBatteryCommand) {
    _VK_CTRL_HEALTH_T h{};
    ASSERT_EQ(0u, send(1, 20, 1, &h, sizeof h));
    EXPECT_EQ(0, h.bbuPresent);
    EXPECT_EQ(0, h.bbuStatus);
    EXPECT_EQ(0u, sim().commandCount(1, OP_BBU_STATUS));
    EXPECT_EQ(4, h.pdOptimal);
    EXPECT_EQ(0, h.enclCount);
}

TEST_F(CtrlCommands, SystemHealthFillsOneEntryPerController) {
    auto all = std::make_unique<_VK_SYSTEM_HEALTH_T>();
    std::memset(all.get(), 0xEE, sizeof *all);
    ASSERT_EQ(0u, send(0, 5, 0, all.get(), sizeof *all));
    EXPECT_EQ(2, all->count);
    EXPECT_EQ(3, all->ctrl[0].ldOptimal);
    EXPECT_EQ(1, all->ctrl[0].bbuPresent);
    EXPECT_EQ(4, all->ctrl[1].pdOptimal);  // four disks
    EXPECT_EQ(0, all->ctrl[1].bbuPresent);
    EXPECT_EQ(0, all->ctrl[2].ldOptimal);  // entry 2 stays zero

    sim().setSilent(1, 1);  // a failing controller still gets its entry counted
    ASSERT_EQ(0u, send(0, 5, 0, all.get(), sizeof *all));
    EXPECT_EQ(2, all->count);
}

TEST_F(CtrlCommands, AllLogicalDrivesAllowedOperationsFromFirmwareOrComputed) {
    std::vector<uint8_t> ops(2052, 0xEE);
    ASSERT_EQ(0u, send(1, 23, 0, ops.data(), 2052));
    EXPECT_TRUE(logHas("GetAllLDsAllowedOperation: VexKit is preparing allowed ops."));
    ASSERT_EQ(3u, qvLe32(ops.data(), 0));
    // LD 0 and 1 share array 0 (no reconstruction); LD 2 (RAID 1) is alone on array 1.
    const uint32_t expected[3][2] = {{0, 0x25}, {1, 0x25}, {2, 0x35}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i][0], qvLe32(ops.data(), 4 + 8 * i));
        EXPECT_EQ(expected[i][1], qvLe32(ops.data(), 8 + 8 * i));
    }
    ASSERT_EQ(0, simCmd().setFwAllowedOps(0, 1));
    ASSERT_EQ(0u, send(1, 23, 0, ops.data(), 2052));
    EXPECT_TRUE(logHas("GetAllLDsAllowedOperation: completed by FW "));
    EXPECT_EQ(3u, qvLe32(ops.data(), 0));
    EXPECT_EQ(2u, qvLe32(ops.data(), 4 + 16));
    EXPECT_EQ(0x25u, qvLe32(ops.data(), 8 + 16));

    ASSERT_EQ(0u, send(1, 23, 1, ops.data(), 2052));  // no logical drive
    EXPECT_EQ(0u, qvLe32(ops.data(), 0));
}

TEST_F(CtrlCommands, SelfCheckSendsOnlyTheStatus) {
    uint8_t untouched[4] = {1, 2, 3, 4};
    _VK_LIB_CMD_PARAM_T p = packet(1, 22, 0, untouched, sizeof untouched);
    p.cmdParam = 30;
    EXPECT_EQ(0u, run(p));
    EXPECT_EQ(4u, p.dataSize);
    EXPECT_EQ(3, untouched[2]);
    EXPECT_EQ(1u, sim().commandCount(0, 0x01120100));
}

// The controller information as the firmware sends it, with the drive-limit block left empty
// (maxLdsPerArray 0) or filled, and what the caller of 1/0 receives.
TEST_F(FakeDeviceTest, ControllerInformationGetsDefaultDriveLimitsWhenTheFirmwareLeavesThemEmpty) {
    struct Row {
        const char* name;
        uint8_t maxLdsPerArray;  // as the firmware sends it
        uint16_t raid0Limits;
        bool filled;             // the library wrote its defaults
    };
    const Row rows[] = {{"empty drive-limit block", 0, 0, true}, {"firmware's own limits", 8, 0x0302, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        _QV_CTRL_INFO fw{};
        std::strcpy(fw.productName, "Fake RAID");
        fw.maxLdsPerArray = r.maxLdsPerArray;
        fw.raidLevelDriveLimits[0] = r.raid0Limits;
        m_device.packets.clear();
        m_device.behaviour = [&fw](qvsas_iocpacket& p) {
            uint32_t opcode = 0;
            std::memcpy(&opcode, p.frame + 24, sizeof opcode);
            if (opcode == 0x01010000 && p.sgeCount == 1) {
                auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(p.sgl[0].base));
                std::memcpy(data, &fw, std::min<size_t>(sizeof fw, uint64_t(p.sgl[0].length)));
            }
            return 0;
        };
        _QV_CTRL_INFO info;
        std::memset(&info, 0xEE, sizeof info);
        ASSERT_EQ(0u, send(1, 0, 0, &info, sizeof info));
        EXPECT_STREQ("Fake RAID", info.productName);
        if (r.filled) {
            const uint16_t limits[8] = {0x0201, 0x0022, 0x0203, 0, 0x0203, 0x0104, 0x1006, 0x1006};
            for (size_t i = 0; i < 8; ++i) EXPECT_EQ(limits[i], info.raidLevelDriveLimits[i]) << "RAID row " << i;
            EXPECT_EQ(256, info.maxPds);
            EXPECT_EQ(85, info.driveLimits2[0]);
            EXPECT_EQ(85, info.driveLimits2[1]);
            EXPECT_EQ(512, info.ddfSize);
            EXPECT_EQ(QV_DEFAULT_MAX_LDS_PER_ARRAY, info.maxLdsPerArray);
        } else {
            EXPECT_EQ(r.raid0Limits, info.raidLevelDriveLimits[0]);
            EXPECT_EQ(0, info.raidLevelDriveLimits[1]);
            EXPECT_EQ(0, info.maxPds);
            EXPECT_EQ(r.maxLdsPerArray, info.maxLdsPerArray);
        }
    }
}

}  // namespace
}  // namespace cardlibtest
