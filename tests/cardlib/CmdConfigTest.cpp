// Configuration commands end to end against the simulated card: a configuration is added, read
// back, grown, its logical drives changed and deleted, and cleared; the computed array
// information and allowed configuration operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cardlib/commands/CmdUtil.h"
#include "cardlib/commands/CmdWorkers.h"
#include "cardlib/records/PassthruRecords.h"
#include "cardlib/records/VkStatus.h"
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
    uint8_t initState = 0;  // non-zero: the firmware fast-initialises the new logical drive
    uint64_t startBlock = 0;  // where the record places it on each of its arrays
    uint8_t targetId = 0;     // the target id the record asks for
};
std::vector<uint8_t> configRequest(const std::vector<std::pair<uint16_t, std::vector<uint16_t>>>& arrays,
                                   const std::vector<NewLd>& lds) {
    const size_t bytes = cfgLdOff(arrays.size(), lds.size());
    std::vector<uint8_t> r = configWith(bytes, static_cast<uint16_t>(arrays.size()), static_cast<uint16_t>(lds.size()));
    for (size_t i = 0; i < arrays.size(); ++i) {
        _QV_ARRAY a{};
        a.numDrives = static_cast<uint8_t>(arrays[i].second.size());
        a.arrayRef = arrays[i].first;
        for (size_t k = 0; k < arrays[i].second.size(); ++k) a.drives[k].deviceId = arrays[i].second[k];
        putRecord(r, cfgArrayOff(i), a);
    }
    for (size_t i = 0; i < lds.size(); ++i) {
        _QV_LD_CONFIG l{};
        std::strncpy(l.properties.name, lds[i].name, sizeof l.properties.name - 1);
        l.primaryRaidLevel = lds[i].raid;
        l.stripeSize = lds[i].stripeCode;
        l.initState = lds[i].initState;
        l.properties.targetId = lds[i].targetId;
        l.spanDepth = static_cast<uint8_t>(lds[i].arrayRefs.size());
        for (size_t s = 0; s < lds[i].arrayRefs.size(); ++s) {
            l.span[s].startBlock = lds[i].startBlock;
            l.span[s].numBlocks = lds[i].blocksPerDrive;
            l.span[s].arrayRef = lds[i].arrayRefs[s];
        }
        putRecord(r, cfgLdOff(arrays.size(), i), l);
    }
    return r;
}

using ConfigCommands = CmdTest;

_VK_ARRAY_INFO_T arrayInfo(CmdTest& t, uint16_t ref, uint32_t ctrlId = 0) {
    std::vector<uint8_t> info(sizeof(_VK_ARRAY_INFO_T), 0xEE);
    _VK_LIB_CMD_PARAM_T p = packet(4, 8, ctrlId, info.data(), static_cast<uint32_t>(info.size()));
    p.devRef.array.arrayRef = ref;
    EXPECT_EQ(0u, ProcessLibCommand(&p));
    return recordAt<_VK_ARRAY_INFO_T>(info, 0);
}

TEST_F(ConfigCommands, ConfigurationIsAddedReadChangedAndDeleted) {
    const uint32_t first = newestEvent(1) + 1;
    // Controller 1: four unconfigured 500 GiB drives.
    std::vector<uint8_t> req = configRequest({{7, {0, 1}}}, {{1, {7}, 100 * GIB, "mirror"}});
    ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    std::vector<uint8_t> cfg = readConfig(1);
    ASSERT_EQ(1, cfgHeader(cfg).arrayCount);
    ASSERT_EQ(1, cfgHeader(cfg).ldCount);
    const uint16_t ref = cfgArray(cfg, 0).arrayRef;  // the firmware's own reference
    const _QV_LD_CONFIG ld = cfgLd(cfg, 0);
    EXPECT_EQ(0, ld.properties.targetId);  // first free target id
    EXPECT_EQ(1, ld.primaryRaidLevel);
    EXPECT_EQ(ref, ld.span[0].arrayRef);
    EXPECT_EQ(100 * GIB, ld.span[0].numBlocks);
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(0, 1));

    // The array has room at its end: one free segment, sized to the usable blocks per drive.
    _VK_ARRAY_INFO_T info = arrayInfo(*this, ref, 1);
    const uint64_t usable = info.array.size;
    EXPECT_EQ(2 * usable, info.totalBlocks);
    EXPECT_EQ(2 * 100 * GIB, info.usedBlocks);
    ASSERT_EQ(1u, info.freeCount);
    EXPECT_EQ(100 * GIB, info.freeSegment[0].startBlock);
    EXPECT_EQ(usable - 100 * GIB, info.freeSegment[0].numBlocks);

    // A second logical drive in the free space of that array.
    req = configRequest({{ref, {0, 1}}}, {{1, {ref}, 50 * GIB, "second"}});
    ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    std::vector<uint8_t> list = ldList(1);
    ASSERT_EQ(2u, recordAt<_QV_LD_LIST>(list, 0).count);
    EXPECT_EQ(1, recordAt<_QV_LD_LIST>(list, 0).entries[1].targetId);
    info = arrayInfo(*this, ref, 1);
    EXPECT_EQ(2u, info.spanCount);
    EXPECT_EQ(150 * GIB, info.freeSegment[0].startBlock);  // free from the end of the second

    // Change: rename the second logical drive; delete the first.
    _QV_LD_PROPERTIES props{};
    ASSERT_EQ(0u, ldCmd(1, 1, 1, &props, sizeof props, 0, 1));
    std::strcpy(props.name, "scratch");
    ASSERT_EQ(0u, ldCmd(2, 1, props.seqNum, &props, sizeof props, 0, 1));
    ASSERT_EQ(0u, ldCmd(3, 0, 1, nullptr, 0, 0, 1));
    cfg = readConfig(1);
    ASSERT_EQ(1, cfgHeader(cfg).ldCount);
    EXPECT_STREQ("scratch", cfgLd(cfg, 0).properties.name);
    info = arrayInfo(*this, ref, 1);  // a hole of 100 GiB in front of the remaining one
    ASSERT_EQ(2u, info.freeCount);
    EXPECT_EQ(0u, info.freeSegment[0].startBlock);
    EXPECT_EQ(100 * GIB, info.freeSegment[0].numBlocks);

    ASSERT_EQ(0u, send(4, 2, 1, nullptr, 0));
    cfg = readConfig(1);
    EXPECT_EQ(QV_CONFIG_HEADER_SIZE, cfg.size());
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(0, 1));
    const std::vector<uint32_t> codes = eventCodes(first, 0xFE00FFFFu, 1);
    EXPECT_EQ(2, std::count(codes.begin(), codes.end(), 138u));  // created twice
    EXPECT_TRUE(contains(codes, 139));                            // deleted
    EXPECT_TRUE(contains(codes, 4));                              // cleared
}

// A new logical drive whose record asks for it is fast-initialised on the controller's clock, a
// second one of the same request not; the initialisation reports itself by events after the
// creation's.
TEST_F(ConfigCommands, ANewLogicalDriveIsFastInitialisedWhenItsRecordAsks) {
    constexpr uint32_t T0 = 0x30000000;
    ASSERT_EQ(0, simCmd().setFirmwareTime(1, T0));
    const uint32_t first = newestEvent(1) + 1;
    NewLd initialised{1, {7}, 10 * GIB, "initialised"};
    initialised.initState = 1;
    std::vector<uint8_t> req = configRequest({{7, {0, 1}}}, {initialised, {1, {7}, 10 * GIB, "bare"}});
    ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    std::vector<uint32_t> created;
    for (const _QV_EVT_DETAIL& e : events(first, 0xFE00FFFFu, 1))
        if (e.code != 114) created.push_back(e.code * 1000 + qvLe16(e.args, 0));  // code and target id
    EXPECT_EQ((std::vector<uint32_t>{138000, 138001, 70000}), created);
    ASSERT_EQ(0, simCmd().setFirmwareTime(1, T0 + 4));
    const std::vector<uint32_t> codes = eventCodes(first, 0xFE00FFFFu, 1);
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 70u));
    EXPECT_EQ(3, std::count(codes.begin(), codes.end(), 69u));
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), 72u));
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

// A configuration change is worked on a copy of the controller that leaves its event log aside:
// the log it found stays whole, with the same sequence numbers, whether the change is refused or
// made, and the made change's events follow the ones before.
TEST_F(ConfigCommands, AConfigurationChangeKeepsTheLogItFound) {
    using LogFn = uint32_t (*)(uint32_t, uint16_t, uint16_t, int8_t, const char*);
    auto const logEvent = reinterpret_cast<LogFn>(simSymbol("DrovSimLogEvent"));
    const uint32_t first = logEvent(1, 500, 0x20, 0, "before the change");
    for (uint16_t i = 1; i < 20; ++i) logEvent(1, static_cast<uint16_t>(500 + i), 0x20, 0, "before the change");
    auto sequence = [] {
        _QV_EVT_LOG_INFO info{};
        EXPECT_EQ(0u, send(7, 0, 1, &info, sizeof info));
        return std::vector<uint32_t>{info.oldestSeqNum, info.newestSeqNum};
    };
    const std::vector<uint32_t> found = eventCodes(first, 0xFE00FFFFu, 1);
    ASSERT_EQ(20u, found.size());
    const std::vector<uint32_t> numbers = sequence();

    std::vector<uint8_t> req = configRequest({{7, {0, 0}}}, {{1, {7}, 10 * GIB, "refused"}});  // drive 0 twice
    EXPECT_EQ(3u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    EXPECT_EQ(found, eventCodes(first, 0xFE00FFFFu, 1));
    EXPECT_EQ(numbers, sequence());

    req = configRequest({{7, {0, 1}}}, {{1, {7}, 10 * GIB, "made"}});
    ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
    const std::vector<uint32_t> after = eventCodes(first, 0xFE00FFFFu, 1);
    ASSERT_GT(after.size(), found.size());
    EXPECT_EQ(found, std::vector<uint32_t>(after.begin(), after.begin() + found.size()));
    EXPECT_TRUE(contains(after, 138));  // created
    EXPECT_EQ(numbers[0], sequence()[0]);
    EXPECT_EQ(first + after.size() - 1, sequence()[1]);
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
        const uint16_t ref = cfgArray(readConfig(1), 0).arrayRef;
        ASSERT_EQ(0u, ldCmd(3, 1, 1, nullptr, 0, 0, 1));
        const _VK_ARRAY_INFO_T info = arrayInfo(*this, ref, 1);
        ASSERT_EQ(r.freeCount, info.freeCount);
        if (r.freeCount == 2) {
            EXPECT_EQ(8192u, info.freeSegment[0].startBlock);
            EXPECT_EQ(r.reported, info.freeSegment[0].numBlocks);
        }
        const uint32_t last = r.freeCount - 1;
        EXPECT_EQ(8192 + r.middle + 8192, info.freeSegment[last].startBlock);  // the tail is not rounded
        // Spans are reported sorted by their start block.
        EXPECT_LT(info.span[0].startBlock, info.span[1].startBlock);
    }
}

// A new logical drive goes where its record places it when that stretch is free (the hole a deleted
// one left), as the firmware places it; a record whose stretch is taken, or passes the array's
// end, goes after the last logical drive of its array.
TEST_F(ConfigCommands, ANewLogicalDriveGoesWhereItsRecordPlacesIt) {
    struct Row {
        const char* name;
        uint64_t asked;    // the record's start block
        uint64_t blocks;   // its blocks per drive
        uint64_t placed;   // where the firmware puts it
    };
    const Row rows[] = {
        {"in the hole", 8192, 8192, 8192},
        {"in the hole, smaller than it", 8192, 4096, 8192},
        {"over a logical drive", 0, 8192, 3 * 8192},
        {"larger than the hole", 8192, 2 * 8192, 3 * 8192},
        {"past the array's end", ~uint64_t{0} - 4096, 4096, 3 * 8192},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(0u, send(4, 2, 1, nullptr, 0));
        std::vector<uint8_t> req =
            configRequest({{0, {0, 1}}}, {{0, {0}, 8192, "a"}, {0, {0}, 8192, "b"}, {0, {0}, 8192, "c"}});
        ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
        const uint16_t ref = cfgArray(readConfig(1), 0).arrayRef;
        ASSERT_EQ(0u, ldCmd(3, 1, 1, nullptr, 0, 0, 1));  // "b" goes: a hole of 8192 blocks at 8192
        req = configRequest({{ref, {0, 1}}}, {{0, {ref}, r.blocks, "d", 7, 0, r.asked}});
        ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
        const std::vector<uint8_t> cfg = readConfig(1);
        ASSERT_EQ(3, cfgHeader(cfg).ldCount);
        bool found = false;
        for (uint16_t i = 0; i < cfgHeader(cfg).ldCount; ++i) {
            const _QV_LD_CONFIG ld = cfgLd(cfg, i);
            if (std::strcmp(ld.properties.name, "d") != 0) continue;
            found = true;
            EXPECT_EQ(r.placed, ld.span[0].startBlock);
            EXPECT_EQ(r.blocks, ld.span[0].numBlocks);
        }
        EXPECT_TRUE(found);
    }
}

// The target id of the logical drive named `name` in configuration `cfg`; -1 when none is.
int targetNamed(const std::vector<uint8_t>& cfg, const char* name) {
    for (uint16_t i = 0; i < cfgHeader(cfg).ldCount; ++i)
        if (std::strcmp(cfgLd(cfg, i).properties.name, name) == 0) return cfgLd(cfg, i).properties.targetId;
    return -1;
}

// A new logical drive takes the target id its record asks for when no logical drive holds it, else
// the lowest free one; a controller that hands out its own gives the lowest free one whatever the
// record asks for. The configuration read afterwards tells which it took.
TEST_F(ConfigCommands, ANewLogicalDriveTakesTheTargetIdItsRecordAsksForWhenNoneHoldsIt) {
    using HandOut = int (*)(uint32_t, int);
    auto const handOut = reinterpret_cast<HandOut>(simSymbol("DrovSimCmdSetTargetsHandedOut"));
    ASSERT_NE(nullptr, handOut);
    struct Row {
        const char* name;
        uint8_t asked;
        bool handsOut;
        int given;
    };
    const Row rows[] = {
        {"a free target id above the lowest", 9, false, 9},
        {"the target id of a logical drive", 0, false, 1},
        {"a target id past the controller's logical drives", 200, false, 1},
        {"on a controller that hands out its own", 9, true, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(0u, send(4, 2, 1, nullptr, 0));
        ASSERT_EQ(0, handOut(1, r.handsOut ? 1 : 0));
        std::vector<uint8_t> req = configRequest({{0, {0, 1}}}, {{0, {0}, 8192, "a"}});
        ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
        const uint16_t ref = cfgArray(readConfig(1), 0).arrayRef;
        NewLd next{0, {ref}, 8192, "b"};
        next.targetId = r.asked;
        req = configRequest({{ref, {0, 1}}}, {next});
        ASSERT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
        const std::vector<uint8_t> cfg = readConfig(1);
        EXPECT_EQ(0, targetNamed(cfg, "a"));
        EXPECT_EQ(r.given, targetNamed(cfg, "b"));
    }
    EXPECT_EQ(0, handOut(1, 0));
    EXPECT_EQ(-1, handOut(7, 1)) << "no such controller";
}

// A logical drive a command made carries its creation in its page 0x83 identifier: after the 8
// bytes a topology's logical drive has (the controller's SAS address with 0x02 on top, plus the
// target id) the time and the sequence number of the event that logged its creation, so that one
// made again on the same target, in the same second, has another identifier. Its INQUIRY answers
// the same page, and the next process of the card (its state file) finds the same identifier.
TEST_F(ConfigCommands, ALogicalDriveMadeAgainOnItsTargetHasAnotherIdentifier) {
    constexpr uint32_t T0 = 0x30000000;
    std::string const state = m_dir.file("card-state.json");
    std::string const topology = "{\"stateFile\": \"" + state + "\"}";
    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    ASSERT_EQ(0, simCmd().setFirmwareTime(1, T0));
    auto page83 = [&](uint8_t target) {
        _QV_LD_INFO const info = ldInfo(target, 1);
        return std::vector<uint8_t>(info.ldVpdPage83, info.ldVpdPage83 + sizeof info.ldVpdPage83);
    };
    auto be32 = [](const std::vector<uint8_t>& page, size_t at) {
        return uint32_t(page[at]) << 24 | uint32_t(page[at + 1]) << 16 | uint32_t(page[at + 2]) << 8 | page[at + 3];
    };
    auto make = [&](const char* name) {
        std::vector<uint8_t> req = configRequest({{0, {0, 1}}}, {{0, {0}, 8192, name}});
        EXPECT_EQ(0u, send(4, 1, 1, req.data(), static_cast<uint32_t>(req.size())));
        return newestEvent(1);  // the creation is logged last
    };

    const uint32_t firstLogged = make("first");
    const std::vector<uint8_t> first = page83(0);
    EXPECT_EQ(0x83, first[1]);
    EXPECT_EQ(20, first[3]) << "one designator of 16 bytes";
    EXPECT_EQ(16, first[7]);
    EXPECT_EQ(T0, be32(first, 16)) << "the creation's time, which the provider shows";
    EXPECT_EQ(firstLogged, be32(first, 20)) << "the creation's sequence number";

    ASSERT_EQ(0u, ldCmd(3, 0, ldInfo(0, 1).ldConfig.properties.seqNum, nullptr, 0, 0, 1));
    const uint32_t againLogged = make("again");
    const std::vector<uint8_t> again = page83(0);
    EXPECT_EQ(0, std::memcmp(first.data() + 8, again.data() + 8, 8)) << "the same controller and target";
    EXPECT_EQ(T0, be32(again, 16)) << "made in the same second";
    EXPECT_EQ(againLogged, be32(again, 20));
    EXPECT_NE(0, std::memcmp(first.data() + 8, again.data() + 8, 16)) << "yet another identifier";

    // A topology's logical drive keeps its 8-byte identifier.
    const _QV_LD_INFO topologyDrive = ldInfo(0, 0);
    EXPECT_EQ(12, topologyDrive.ldVpdPage83[3]);
    EXPECT_EQ(8, topologyDrive.ldVpdPage83[7]);

    // The logical drive's INQUIRY of page 0x83.
    std::vector<uint8_t> buffer(sizeof(_VK_SCSI_PASSTHRU_T) + 64, 0);
    auto* request = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buffer.data());
    request->target = 0;
    request->targetType = 0;  // a logical drive
    request->direction = VK_DIR_FROM_DEVICE;
    request->cdbLength = 6;
    const uint8_t cdb[6] = {0x12, 0x01, 0x83, 0x00, 0x40, 0x00};
    std::memcpy(request->cdb, cdb, sizeof cdb);
    request->dataSize = 64;
    ASSERT_EQ(0u, send(6, 0, 1, buffer.data(), static_cast<uint32_t>(buffer.size())));
    EXPECT_EQ(0, std::memcmp(buffer.data() + sizeof(_VK_SCSI_PASSTHRU_T), again.data(), 24));

    ASSERT_EQ(0, sim().loadTopologyText(topology.c_str())) << sim().lastError();
    EXPECT_EQ(again, page83(0)) << "the next process of the card";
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
        std::vector<uint8_t> c = configWith(cfgLdOff(1, r.spans.size()), 1, static_cast<uint16_t>(r.spans.size()));
        _QV_ARRAY a{};
        a.size = 100000;
        a.numDrives = 2;
        a.arrayRef = 5;
        putRecord(c, cfgArrayOff(0), a);
        for (size_t i = 0; i < r.spans.size(); ++i) {
            _QV_LD_CONFIG l{};
            l.properties.targetId = r.spans[i].target;
            l.primaryRaidLevel = 1;
            l.stripeSize = 7;
            l.spanDepth = 1;
            l.span[0] = {r.spans[i].start, r.spans[i].blocks, 5, {}};
            putRecord(c, cfgLdOff(1, i), l);
        }
        std::vector<uint8_t> bytes(sizeof(_VK_ARRAY_INFO_T), 0);
        ComputeArrayInfo(c.data(), c.size(), 5, r.maxLdsPerArray, bytes.data());
        const _VK_ARRAY_INFO_T info = recordAt<_VK_ARRAY_INFO_T>(bytes, 0);
        EXPECT_EQ(200000u, info.totalBlocks);
        ASSERT_EQ(r.free.size(), info.freeCount);
        for (size_t i = 0; i < r.free.size(); ++i) {
            EXPECT_EQ(r.free[i].first, info.freeSegment[i].startBlock);
            EXPECT_EQ(r.free[i].second, info.freeSegment[i].numBlocks);
        }
        ASSERT_EQ(r.reportedOrder.size(), info.spanCount);
        for (size_t i = 0; i < r.reportedOrder.size(); ++i) EXPECT_EQ(r.reportedOrder[i], info.span[i].targetId);
    }
}

TEST_F(ConfigCommands, ArrayInformationOfTheDefaultCard) {
    _VK_ARRAY_INFO_T info = arrayInfo(*this, 1);  // array 1: LD 2 (RAID 1, 100 GiB)
    EXPECT_EQ(2, info.array.numDrives);
    ASSERT_EQ(1u, info.spanCount);
    EXPECT_EQ(2, info.span[0].targetId);
    EXPECT_EQ(1, info.span[0].raidLevel);
    ASSERT_EQ(1u, info.freeCount);
    EXPECT_EQ(info.span[0].numBlocks, info.freeSegment[0].startBlock);
    info = arrayInfo(*this, 77);  // no such array: zero record, no segment, status 0
    EXPECT_EQ(0, info.array.numDrives);
    EXPECT_EQ(0u, info.freeCount);
    EXPECT_EQ(0u, info.totalBlocks);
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
    _QV_ARRAY array = cfgArray(cfg, 1);
    array.size += 1;  // beyond the smallest drive
    EXPECT_EQ(3u, send(4, 10, 0, &array, sizeof array));
}

TEST_F(ConfigCommands, RebuildListOfAConfiguration) {
    ASSERT_EQ(0, sim().failDrive(0, 2));
    ASSERT_EQ(0u, pdCmd(5, 2, 1));
    const std::vector<uint8_t> cfg = readConfig(0);
    uint8_t list[REBUILD_LIST_BYTES];
    ASSERT_EQ(0u, GetPDRbldList(cfg.data(), cfg.size(), list, sizeof list));
    EXPECT_EQ(2, qvLe16(list, 0));
    EXPECT_EQ(0xFFFF, qvLe16(list, 2));
    EXPECT_EQ(VK_ERR_NULL_POINTER, GetPDRbldList(nullptr, 0, list, sizeof list));
}

}  // namespace
}  // namespace cardlibtest
