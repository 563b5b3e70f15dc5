// Battery and event-log commands end to end against the simulated card: the event log reads
// back the events that the changes caused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardlib/records/VkStatus.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

using BbuCommands = CmdTest;
using EventLog = CmdTest;

TEST_F(BbuCommands, BatteryRecordsAndLearnCycle) {
    uint8_t status[64] = {};
    ASSERT_EQ(0u, send(5, 0, 0, status, 64));
    EXPECT_EQ(1, status[0]);
    EXPECT_EQ(0u, qvLe32(status, 8) & 0x40);
    uint8_t design[64] = {};
    ASSERT_EQ(0u, send(5, 2, 0, design, 64));
    EXPECT_STREQ("SIMPOWER", reinterpret_cast<const char*>(design + 14));
    uint8_t capacity[48] = {};
    ASSERT_EQ(0u, send(5, 1, 0, capacity, 48));
    EXPECT_NE(0, qvLe16(capacity, 6));

    uint8_t props[32] = {};
    ASSERT_EQ(0u, send(5, 4, 0, props, 32));
    qvSetLe32(props, 0, 3600);
    ASSERT_EQ(0u, send(5, 5, 0, props, 32));
    uint8_t back[32] = {};
    ASSERT_EQ(0u, send(5, 4, 0, back, 32));
    EXPECT_EQ(3600u, qvLe32(back, 0));

    ASSERT_EQ(0u, send(5, 3, 0, nullptr, 0));
    ASSERT_EQ(0u, send(5, 0, 0, status, 64));
    EXPECT_NE(0u, qvLe32(status, 8) & 0x40);  // learning
    ASSERT_EQ(0u, send(5, 0, 0, status, 64));
    EXPECT_EQ(0u, qvLe32(status, 8) & 0x40);  // done
    EXPECT_EQ(0u, send(5, 6, 0, nullptr, 0));

    EXPECT_EQ(0x22u, send(5, 0, 1, status, 64));  // controller 1 has no battery
}

TEST_F(EventLog, EventsOfTheChangesReadBackInOrder) {
    const uint32_t newest = newestEvent();
    ASSERT_EQ(0u, send(1, 9, 0, nullptr, 0));           // alarm disabled: 7
    ASSERT_EQ(0u, pdCmd(10, 8, 1));                     // global spare on drive 8: 135
    ASSERT_EQ(0u, ldCmd(6, 0, 1));                      // check started on LD 0: 66
    EXPECT_EQ(newest + 3, newestEvent());
    EXPECT_EQ((std::vector<uint32_t>{7, 135, 66}), eventCodes(newest + 1));

    // Locale filter: drive events only; class filter: nothing below critical.
    EXPECT_EQ((std::vector<uint32_t>{135}), eventCodes(newest + 1, 0xFE000002u));
    EXPECT_TRUE(eventCodes(newest + 1, 0x0200FFFFu).empty());

    // The record carries the event's argument: the drive's device id.
    std::vector<uint8_t> list(qvEvtListSize(1), 0);
    qvSetLe32(list.data(), 0, 1);
    _VK_LIB_CMD_PARAM_T p = packet(7, 1, 0, list.data(), static_cast<uint32_t>(list.size()));
    p.devRef.event.eventSeqNum = newest + 2;
    p.cmdParam = 0xFE00FFFFu;
    ASSERT_EQ(0u, run(p));
    ASSERT_EQ(1u, qvLe32(list.data(), 0));
    const _QV_EVT_DETAIL e = recordAt<_QV_EVT_DETAIL>(list, QV_EVT_LIST_HEADER_SIZE);
    EXPECT_EQ(newest + 2, e.seqNum);
    EXPECT_EQ(10, e.argType);  // drive
    EXPECT_EQ(8, qvLe16(e.args));
    EXPECT_EQ(0x0002, qvEvtLocale(e.classLocale));
    EXPECT_NE(nullptr, std::strstr(e.description, "Hot Spare"));
}

TEST_F(EventLog, ClearEmptiesTheLogButNotTheSequence) {
    ASSERT_EQ(0u, send(1, 9, 0, nullptr, 0));
    const uint32_t newest = newestEvent();
    ASSERT_EQ(0u, send(7, 2, 0, nullptr, 0));  // no buffer, no size: sent
    EXPECT_TRUE(eventCodes(0).empty());
    EXPECT_EQ(newest, newestEvent());
    uint8_t byte = 0;
    EXPECT_EQ(VK_ERR_NULL_POINTER, send(7, 2, 0, nullptr, 1));
    EXPECT_EQ(0u, send(7, 2, 0, &byte, 1));
    ASSERT_EQ(0u, send(1, 8, 0, nullptr, 0));
    EXPECT_EQ((std::vector<uint32_t>{8}), eventCodes(0));
}

// The log holds the newest 1024 events, as a real controller's bounded log: older ones drop out,
// the oldest sequence number moves on and a read from before it starts at the oldest held.
TEST_F(EventLog, TheLogHoldsItsNewestEventsOnly) {
    using LogFn = uint32_t (*)(uint32_t, uint16_t, uint16_t, int8_t, const char*);
    auto const logEvent = reinterpret_cast<LogFn>(simSymbol("DrovSimLogEvent"));
    const uint32_t first = logEvent(0, 500, 0x20, 0, "first");
    for (int i = 1; i < 1024 + 10; ++i)
        logEvent(0, static_cast<uint16_t>(500 + i % 50), 0x20, 0, "more");
    _QV_EVT_LOG_INFO info{};
    ASSERT_EQ(0u, send(7, 0, 0, &info, sizeof info));
    EXPECT_EQ(first + 1024 + 9, info.newestSeqNum);
    EXPECT_EQ(first + 10, info.oldestSeqNum);
    std::vector<uint32_t> const fromTheStart = eventCodes(first);
    ASSERT_FALSE(fromTheStart.empty());
    EXPECT_EQ(510u, fromTheStart.front()) << "the first held is the eleventh logged";
}

}  // namespace
}  // namespace cardlibtest
