// Configuration commands end to end against the simulated card: a configuration is added, read
// back, grown, its logical drives changed and deleted, and cleared; the computed array
// information and allowed configuration operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardlib/commands/CmdUtil.h"
#include "cardlib/commands/CmdWorkers.h"
#include "cardlib/core/VkStatus.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

constexpr uint64_t GIB = 2 * 1024 * 1024;  // blocks

// A configuration request: arrays of drives, then logical drives on them.
struct NewLd {
    uint8_t raid;
    std::vector<uint16_t> arrayRefs;
    uint64_t blocksPerDrive;
    const char* name;
    uint8_t stripeCode = 7;
};
std::vector<uint8_t> configRequest(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& arrays,
                                   const std::vector<NewLd>& lds) {
    std::vector<uint8_t> r(32 + 288 * arrays.size() + 256 * lds.size(), 0);
    qvSetLe32(r.data(), 0, static_cast<uint32_t>(r.size()));
    qvSetLe16(r.data(), 4, static_cast<uint16_t>(arrays.size()));
    qvSetLe16(r.data(), 6, 288);
    qvSetLe16(r.data(), 8, static_cast<uint16_t>(lds.size()));
    qvSetLe16(r.data(), 10, 256);
    for (size_t i = 0; i < arrays.size(); ++i) {
        uint8_t* a = r.data() + 32 + 288 * i;
        a[8] = static_cast<uint8_t>(arrays[i].second.size());
        qvSetLe16(a, 10, arrays[i].first);
        for (size_t k = 0; k < arrays[i].second.size(); ++k) qvSetLe16(a, 32 + 8 * k, arrays[i].second[k]);
    }
    for (size_t i = 0; i < lds.size(); ++i) {
        uint8_t* l = r.data() + 32 + 288 * arrays.size() + 256 * i;
        std::strncpy(reinterpret_cast<char*>(l + 4), lds[i].name, 15);
        l[32] = lds[i].raid;
        l[35] = lds[i].stripeCode;
        l[37] = static_cast<uint8_t>(lds[i].arrayRefs.size());
        for (size_t s = 0; s < lds[i].arrayRefs.size(); ++s) {
            qvSetLe64(l, 72 + 24 * s, lds[i].blocksPerDrive);
            qvSetLe16(l, 80 + 24 * s, lds[i].arrayRefs[s]);
        }
    }
    return r;
}

using ConfigCommands = CmdTest;

std::vector<uint8_t> arrayInfo(CmdTest& t, uint16_t ref, uint32_t ctrlId = 0) {
    std::vector<uint8_t> info(6976, 0xEE);
    _VK_LIB_CMD_PARAM_T p = packet(4, 8, ctrlId, info.data(), 6976);
    p.devRef.array.arrayRef = ref;
    EXPECT_EQ(0u, ProcessLibCommand(&p));
    return info;
}

TEST_F(ConfigCommands, ConfigurationIsAddedReadChangedAndDeleted) {
    const uint32_t first = newestEvent(1) + 1;
    // Controller 1: four unconfigured 500 GiB drives.
    std::vector<uint8_t> req = configRequest({{7, {0, 1}}}, {{1, {7}, 100 * GIB, "mirror"}});
    ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    std::vector<uint8_t> cfg = readConfig(1);
    ASSERT_EQ(1, qvLe16(cfg.data(), 4));
    ASSERT_EQ(1, qvLe16(cfg.data(), 8));
    const uint16_t ref = qvLe16(cfg.data(), 32 + 10);  // the firmware's own reference
    const uint8_t* ld = cfg.data() + 32 + 288;
    EXPECT_EQ(0, ld[0]);  // first free target id
    EXPECT_EQ(1, ld[32]);
    EXPECT_EQ(ref, qvLe16(ld, 80));
    EXPECT_EQ(100 * GIB, qvLe64(ld, 72));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(0, 1));

    // The array has room at its end: one free segment, sized to the usable blocks per drive.
    std::vector<uint8_t> info = arrayInfo(*this, ref, 1);
    const uint64_t usable = qvLe64(info.data(), 0);
    EXPECT_EQ(2 * usable, qvLe64(info.data(), 288));
    EXPECT_EQ(2 * 100 * GIB, qvLe64(info.data(), 296));
    ASSERT_EQ(1u, qvLe32(info.data(), 308));
    EXPECT_EQ(100 * GIB, qvLe64(info.data(), 312));
    EXPECT_EQ(usable - 100 * GIB, qvLe64(info.data(), 320));

    // A second logical drive in the free space of that array.
    req = configRequest({{ref, {0, 1}}}, {{1, {ref}, 50 * GIB, "second"}});
    ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    std::vector<uint8_t> list = ldList(1);
    ASSERT_EQ(2u, qvLe32(list.data(), 0));
    EXPECT_EQ(1, list[8 + 16]);
    info = arrayInfo(*this, ref, 1);
    EXPECT_EQ(2u, qvLe32(info.data(), 828));
    EXPECT_EQ(150 * GIB, qvLe64(info.data(), 312));  // free from the end of the second

    // Change: rename the second logical drive; delete the first.
    uint8_t props[32] = {};
    ASSERT_EQ(0u, ldCmd(1, 1, 1, props, 32, 0, 1));
    std::strcpy(reinterpret_cast<char*>(props + 4), "scratch");
    ASSERT_EQ(0u, ldCmd(2, 1, qvLe16(props, 2), props, 32, 0, 1));
    ASSERT_EQ(0u, ldCmd(3, 0, 1, nullptr, 0, 0, 1));
    cfg = readConfig(1);
    ASSERT_EQ(1, qvLe16(cfg.data(), 8));
    EXPECT_STREQ("scratch", reinterpret_cast<const char*>(cfg.data() + 32 + 288 + 4));
    info = arrayInfo(*this, ref, 1);  // a hole of 100 GiB in front of the remaining one
    ASSERT_EQ(2u, qvLe32(info.data(), 308));
    EXPECT_EQ(0u, qvLe64(info.data(), 312));
    EXPECT_EQ(100 * GIB, qvLe64(info.data(), 320));

    ASSERT_EQ(0u, send(4, 2, 1, nullptr, 0));
    cfg = readConfig(1);
    EXPECT_EQ(32u, cfg.size());
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(0, 1));
    const std::vector<uint32_t> codes = eventCodes(first, 0xFE00FFFFu, 1);
    EXPECT_EQ(2, std::count(codes.begin(), codes.end(), 138u));  // created twice
    EXPECT_TRUE(contains(codes, 139));                            // deleted
    EXPECT_TRUE(contains(codes, 4));                              // cleared
}

TEST_F(ConfigCommands, RefusedConfigurationChangesNothing) {
    const std::vector<uint8_t> before = readConfig(0);
    std::vector<uint8_t> req = configRequest({{9, {0, 8}}}, {{1, {9}, 0, "bad"}});  // drive 0 is online
    EXPECT_EQ(3u, send(4, 1, 0, req.data(), static_cast<uint32_t>(req.size())));
    EXPECT_EQ(before, readConfig(0));
    req = configRequest({{9, {8, 9, 10}}}, {{1, {9}, 0, "odd mirror"}});
    EXPECT_EQ(3u, send(4, 1, 0, req.data(), static_cast<uint32_t>(req.size())));
    EXPECT_EQ(before, readConfig(0));
}

TEST_F(ConfigCommands, FreeSegmentsRoundToTheStripeAndSkipSmallHoles) {
    // Three logical drives on one array; the middle one is deleted to leave a hole.
    struct Row {
        const char* name;
        uint64_t middle;
        uint32_t freeCount;
        uint64_t reported;
    };
    const Row rows[] = {{"hole rounded down to the stripe", 4100, 2, 4096}, {"hole below 2048 blocks", 1000, 1, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(0u, send(4, 2, 1, nullptr, 0));
        std::vector<uint8_t> req = configRequest(
            {{0, {0, 1}}}, {{0, {0}, 8192, "a"}, {0, {0}, r.middle, "b"}, {0, {0}, 8192, "c"}});
        ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
        const uint16_t ref = qvLe16(readConfig(1).data(), 32 + 10);
        ASSERT_EQ(0u, ldCmd(3, 1, 1, nullptr, 0, 0, 1));
        const std::vector<uint8_t> info = arrayInfo(*this, ref, 1);
        ASSERT_EQ(r.freeCount, qvLe32(info.data(), 308));
        if (r.freeCount == 2) {
            EXPECT_EQ(8192u, qvLe64(info.data(), 312));
            EXPECT_EQ(r.reported, qvLe64(info.data(), 320));
        }
        const uint32_t last = r.freeCount - 1;
        EXPECT_EQ(8192 + r.middle + 8192, qvLe64(info.data(), 312 + 16 * last));  // the tail is not rounded
        // Spans are reported sorted by their start block.
        EXPECT_LT(qvLe64(info.data(), 832 + 8), qvLe64(info.data(), 832 + 24 + 8));
    }
}

// The free-segment computation on hand-made configurations: one array (reference 5, two drives
// of 100000 usable blocks) and logical drives given as {target id, start, blocks}, listed in
// configuration order.
TEST(ConfigArrayInfo, FreeSegmentsFromSpans) {
    struct Span {
        uint8_t target;
        uint64_t start, blocks;
    };
    struct Row {
        const char* name;
        std::vector<Span> spans;
        uint8_t maxLdsPerArray;
        std::vector<std::pair<uint64_t, uint64_t>> free;
        std::vector<uint8_t> reportedOrder;
    };
    const Row rows[] = {
        {"no logical drive: the whole array", {}, 16, {{0, 100000}}, {}},
        {"1000-block hole skipped, end kept", {{0, 0, 10000}, {1, 11000, 84000}}, 16, {{95000, 5000}}, {0, 1}},
        {"out of order: sorted, hole rounded to the 128-block stripe",
         {{1, 50000, 10000}, {0, 0, 10000}}, 16, {{10000, 39936}, {60000, 40000}}, {0, 1}},
        {"at the per-array limit: no segment, configuration order kept",
         {{1, 50000, 10000}, {0, 0, 10000}}, 2, {}, {1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> c(32 + 288 + 256 * r.spans.size(), 0);
        qvSetLe32(c.data(), 0, static_cast<uint32_t>(c.size()));
        qvSetLe16(c.data(), 4, 1);
        qvSetLe16(c.data(), 6, 288);
        qvSetLe16(c.data(), 8, static_cast<uint16_t>(r.spans.size()));
        qvSetLe16(c.data(), 10, 256);
        qvSetLe64(c.data(), 32, 100000);
        c[32 + 8] = 2;
        qvSetLe16(c.data(), 32 + 10, 5);
        for (size_t i = 0; i < r.spans.size(); ++i) {
            uint8_t* l = c.data() + 32 + 288 + 256 * i;
            l[0] = r.spans[i].target;
            l[32] = 1;
            l[35] = 7;
            l[37] = 1;
            qvSetLe64(l, 64, r.spans[i].start);
            qvSetLe64(l, 72, r.spans[i].blocks);
            qvSetLe16(l, 80, 5);
        }
        std::vector<uint8_t> info(6976, 0);
        ComputeArrayInfo(c.data(), c.size(), 5, r.maxLdsPerArray, info.data());
        EXPECT_EQ(200000u, qvLe64(info.data(), 288));
        ASSERT_EQ(r.free.size(), qvLe32(info.data(), 308));
        for (size_t i = 0; i < r.free.size(); ++i) {
            EXPECT_EQ(r.free[i].first, qvLe64(info.data(), 312 + 16 * i));
            EXPECT_EQ(r.free[i].second, qvLe64(info.data(), 320 + 16 * i));
        }
        ASSERT_EQ(r.reportedOrder.size(), qvLe32(info.data(), 828));
        for (size_t i = 0; i < r.reportedOrder.size(); ++i) EXPECT_EQ(r.reportedOrder[i], info[832 + 24 * i]);
    }
}

TEST_F(ConfigCommands, ArrayInformationOfTheDefaultCard) {
    std::vector<uint8_t> info = arrayInfo(*this, 1);  // array 1: LD 2 (RAID 1, 100 GiB)
    EXPECT_EQ(2, info[8]);
    ASSERT_EQ(1u, qvLe32(info.data(), 828));
    EXPECT_EQ(2, info[832]);
    EXPECT_EQ(1, info[833]);
    ASSERT_EQ(1u, qvLe32(info.data(), 308));
    EXPECT_EQ(qvLe64(info.data(), 832 + 16), qvLe64(info.data(), 312));
    info = arrayInfo(*this, 77);  // no such array: zero record, no segment, status 0
    EXPECT_EQ(0, info[8]);
    EXPECT_EQ(0u, qvLe32(info.data(), 308));
    EXPECT_EQ(0u, qvLe64(info.data(), 288));
}

TEST_F(ConfigCommands, AllowedConfigurationOperations) {
    uint32_t ops = 0xFFFF;
    ASSERT_EQ(0u, send(4, 9, 0, &ops, 4));
    EXPECT_EQ(0x3u, ops);
    EXPECT_TRUE(logHas("GetConfigAllowedOperation: Not supported in FW, VexKit generating ConfigAllowedOps "));
    ASSERT_EQ(0u, send(4, 9, 1, &ops, 4));
    EXPECT_EQ(0x1u, ops);  // unconfigured drives, no logical drive

    // Every drive configured or spare, but array space left: still addable.
    for (uint16_t d : {6, 8, 9, 10, 11}) ASSERT_EQ(0u, pdCmd(10, d, 1));
    ASSERT_EQ(0u, send(4, 9, 0, &ops, 4));
    EXPECT_EQ(0x3u, ops);
    ASSERT_EQ(0, simCmd().setFwAllowedOps(0, 1));
    ASSERT_EQ(0u, send(4, 9, 0, &ops, 4));
    EXPECT_TRUE(logHas("GetConfigAllowedOperation: ConfigAllowedOps : 2"));
}

TEST_F(ConfigCommands, ForeignConfigurationsAndResize) {
    std::vector<uint8_t> guids(196, 0xEE);
    ASSERT_EQ(0u, send(4, 3, 0, guids.data(), 196));
    EXPECT_EQ(0u, qvLe32(guids.data(), 0));
    EXPECT_EQ(3u, send(4, 6, 0, nullptr, 0));
    EXPECT_EQ(3u, send(4, 7, 0, nullptr, 0));

    std::vector<uint8_t> cfg = readConfig(0);
    std::vector<uint8_t> array(cfg.begin() + 32 + 288, cfg.begin() + 32 + 2 * 288);
    const uint64_t size = qvLe64(array.data(), 0);
    qvSetLe64(array.data(), 0, size + 1);  // beyond the smallest drive
    EXPECT_EQ(3u, send(4, 10, 0, array.data(), 288));
}

TEST_F(ConfigCommands, RebuildListOfAConfiguration) {
    ASSERT_EQ(0, sim().failDrive(0, 2));
    ASSERT_EQ(0u, pdCmd(5, 2, 1));
    const std::vector<uint8_t> cfg = readConfig(0);
    uint8_t list[512];
    ASSERT_EQ(0u, GetPDRbldList(cfg.data(), cfg.size(), list, sizeof list));
    EXPECT_EQ(2, qvLe16(list, 0));
    EXPECT_EQ(0xFFFF, qvLe16(list, 2));
    EXPECT_EQ(VK_ERR_NULL_POINTER, GetPDRbldList(nullptr, 0, list, sizeof list));
}

}  // namespace
}  // namespace cardlibtest
