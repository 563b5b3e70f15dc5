// The log readers and the iteration records over the real storage adapter and the simulated
// card: the class and locale texts, every event since the last boot, and the windows of
// getEvents, with the sequence numbers of a log whose last boot is event 100 and newest 104.

#include "cim/adap/CimException.h"
#include "cim/prov/smi13/dod/logs/LogIterator.h"
#include "cim/prov/smi13/dod/logs/LogUtilities.h"
#include "fwk/rep/Repository.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace logs = cim::prov::smi13::dod::logs;
using logs::LogUtilities;

// Command code counted by eventReads(); tests take the difference around a call to learn how many
// reads it cost.
constexpr uint32_t OP_EVENT_LIST = 0x01040300;

// A controller whose log holds the events 1 to `count` (code = sequence number, class 0, locale
// 0x20), booted at `boot`.
std::string topologyWithEvents(int count) {
    std::string events;
    // Numbering starts at 1 so that an event's code equals its sequence number. A count of 0
    // leaves the JSON array empty.
    for (int i = 1; i <= count; ++i)
        events += std::string(i > 1 ? "," : "") + "{\"code\":" + std::to_string(i) +
                  ",\"locale\":32,\"description\":\"event " + std::to_string(i) + "\"}";
    return R"({"controllers":[{"serialNo":"SIM00000001","sasAddress":"0x500605B000000000","events":[)" + events +
           "]}]}";
}

// Keeps the order of the list, so comparing the result with range() catches gaps, duplicates and
// wrong order alike.
std::vector<uint32_t> sequenceNumbers(const logs::EventList& events) {
    std::vector<uint32_t> numbers;
    for (auto const& e : events)
        numbers.push_back(e.seqNum);
    return numbers;
}

// Both ends are included: range(100, 104) holds five numbers. A first above last gives an empty
// vector.
std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> numbers;
    for (uint32_t n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

class LogUtilitiesTest : public ::testing::Test {
protected:
    // The card logs `events` events and its last boot was event `boot`; then the adapter starts.
    void start(int events, uint32_t boot) {
        // ASSERT_EQ returns from the function it stands in, which is why start() has to return
        // void.
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topologyWithEvents(events).c_str()))
            << adaptertest::SimCard::get().lastError();
        // Set after the topology, whose controller 0 it addresses, and before startup(), so that
        // the adapter starts on a card that already has its boot event.
        ASSERT_EQ(0, adaptertest::SimCard::get().setBootEventSeq(0, boot));
        m_Sandbox.startup();
    }
    // The inventory object of controller 0 of the simulated card.
    vxk::dtype::Controller* controller() {
        // Both the controller id and the library type must be 0 for a match; without one the
        // result is null. The pointer is to the stored object itself, which lets a test edit its
        // attributes.
        for (auto* c : cimtest::objectsOf<vxk::dtype::Controller>())
            if (c->getValueAttributeInt(vxk::dtype::ctrlattr::CONTROLLER_ID) == 0 &&
                c->getValueAttributeInt(vxk::dtype::ctrlattr::LIBTYPE) == 0)
                return c;
        return nullptr;
    }
    // The read lock covers the lookup and the building of the source, and ends on return. Each
    // call builds a new source, so an attribute edited between two calls shows up in the later
    // one.
    logs::LogSource source() {
        fwk::rep::RepositoryReadLock hold;
        return LogUtilities::sourceOf(controller());
    }
    uint32_t eventReads() { return adaptertest::SimCard::get().commandCount(0, OP_EVENT_LIST); }

    // Built with the fixture, so it exists before start() first touches the card, and each test
    // gets its own.
    adaptertest::AdapterSandbox m_Sandbox;
};

TEST(LogTextsTest, ClassAndLocaleTextsByExactValue) {
    struct Row {
        int evtClass;
        const char* text;
    } const classes[] = {{-2, "DEBUG"}, {-1, "PROGRESS"}, {0, "INFO"}, {1, "WARNING"}, {2, "CRITICAL"},
                         {3, "FATAL"},  {4, "DEAD"},      {5, ""},     {-3, ""}};
    for (auto const& row : classes) {
        SCOPED_TRACE(row.evtClass);
        logs::Event event;
        // The table keeps the class as an int so that the trace prints a number; the event's field
        // is narrower, hence the cast.
        event.evtClass = static_cast<int8_t>(row.evtClass);
        EXPECT_EQ(row.text, LogUtilities::getClassStringFromEvent(event));
    }
    // The whole value is matched, not its single bits: 0x0003 combines the bits of VOLUME and
    // DRIVE and yet gives an empty text, while 0x1000 gives its own hex form.
    struct LocaleRow {
        uint16_t locale;
        const char* text;
    } const locales[] = {{0x0001, "VOLUME"}, {0x0002, "DRIVE"},  {0x0004, "ENCLOSURE"}, {0x0008, "BATTERY"},
                         {0x0010, "SAS"},    {0x0020, "CONTROLLER"}, {0x0040, "CONFIG"}, {0x0080, "CLUSTER"},
                         {0x1000, "0x1000"}, {0xFFFF, "ALL"},    {0x0003, ""},          {0, ""}};
    for (auto const& row : locales) {
        SCOPED_TRACE(row.locale);
        logs::Event event;
        event.locale = row.locale;
        EXPECT_EQ(row.text, LogUtilities::getLocaleStringFromEvent(event));
    }
}

TEST(LogTextsTest, BatchIsSevenPercentOfARequestAndNoMoreThanOneReadDelivers) {
    // The expected values fit 14 percent rounded down: 1024 gives 143.36 and so 143, 7 gives 0.98
    // and so 0, 8 gives 1.12 and so 1.
    EXPECT_EQ(143u, LogUtilities::batchSizeOf(1024));
    EXPECT_EQ(0u, LogUtilities::batchSizeOf(7));
    EXPECT_EQ(1u, LogUtilities::batchSizeOf(8));
    EXPECT_EQ(0u, LogUtilities::batchSizeOf(-1));
    EXPECT_EQ(vxk::dtype::InternalController::MAX_EVENTS_PER_READ, LogUtilities::batchSizeOf(8192));
    // Multiplying 2^62 by even 2 leaves the signed 64-bit range, so the cap has to hold without
    // such a product.
    EXPECT_EQ(vxk::dtype::InternalController::MAX_EVENTS_PER_READ, LogUtilities::batchSizeOf(1LL << 62));
}

TEST(LogRecordsTest, SnapshotsCopyTheirRecordsAndIteratorsOnlyPointIntoThem) {
    // A default list holds one zeroed event, unlike the list built below from an explicitly empty
    // one, which holds none.
    logs::LogEventList const standBy;
    EXPECT_EQ("", standBy.getJobId());
    ASSERT_EQ(1u, standBy.getEventListSize());
    logs::Event const& last = *std::prev(standBy.getListIteratorEnd());
    EXPECT_EQ(0u, last.seqNum);
    EXPECT_EQ(0u, last.timeStamp);
    EXPECT_EQ(0u, last.code);
    EXPECT_EQ("", last.description);

    logs::LogEventList const empty("none", {});
    EXPECT_EQ(0u, empty.getEventListSize());
    EXPECT_EQ(empty.getListIteratorBegin(), empty.getListIteratorEnd());

    logs::EventList events(2);
    events.front().seqNum = 7;
    auto snapshot = std::make_unique<logs::LogEventList>("job", events);
    // Changing and then clearing the source list shows that the snapshot owns copies: it must
    // still read 7.
    events.front().seqNum = 99;
    events.clear();
    EXPECT_EQ(7u, snapshot->getListIteratorBegin()->seqNum);

    // Both iterators point into the snapshot's list, so the snapshot has to outlive them.
    // Renumbering one leaves its position alone, and destroying it affects neither the snapshot
    // nor the other.
    auto first = std::make_unique<logs::LogIterator>("it_0", "job", 1, snapshot->getListIteratorBegin());
    logs::LogIterator second("it_1", "job", 1, snapshot->getListIteratorBegin());
    first->setRecordNumber(2);
    EXPECT_EQ(2u, first->getRecordNumber());
    EXPECT_EQ(7u, first->position()->seqNum);
    first.reset();
    EXPECT_EQ(2u, snapshot->getEventListSize());
    EXPECT_EQ(7u, second.position()->seqNum);
}

TEST_F(LogUtilitiesTest, AllEventsRunFromTheLastBootToTheNewest) {
    start(104, 100);
    // The boot event itself is included, so the list has five events, oldest first.
    EXPECT_EQ(range(100, 104), sequenceNumbers(LogUtilities::getAllEvents(source())));

    logs::EventList const events = LogUtilities::getAllEvents(source());
    EXPECT_EQ(104u, events.back().code);
    EXPECT_EQ(0x20, events.back().locale);
    EXPECT_EQ("event 104", events.back().description);
}

TEST_F(LogUtilitiesTest, WindowsInBothDirections) {
    start(104, 100);
    // Direction 1 takes the events just before the position, direction 0 those after it, and
    // results run from old to new either way. Position -1 means the newest end or the boot. With
    // direction 0, a small position counts from the boot: 1 stands for event 101, so reading
    // begins at 102. Position 103 acts as a sequence number and leaves only 104.
    struct Row {
        const char* name;
        uint32_t records;
        uint16_t direction;
        int32_t position;
        std::vector<uint32_t> expected;
    } const rows[] = {
        {"newest three", 3, 1, -1, {102, 103, 104}},
        {"older than 102", 3, 1, 102, {100, 101}},
        {"more than the boot leaves", 500, 1, 102, {100, 101}},
        {"older to newer from the boot", 10, 0, -1, range(100, 104)},
        {"two after boot + 1", 2, 0, 1, {102, 103}},
        {"a sequence number past the newest", 5, 0, 103, {104}},
        {"beyond the newest", 5, 0, 104, {}},
        {"no records", 0, 1, -1, {}},
        {"position 0 backwards", 3, 1, 0, {}},
        {"no such direction", 3, 2, -1, {}},
        {"a count that wraps in 32 bits", 0xFFFFFFFFu, 1, -1, range(100, 104)},
    };
    // In the wrapping row, 104 - 0xFFFFFFFF is 105 in 32 bits, a start past the newest event; the
    // window must still reach back to the boot.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected,
                  sequenceNumbers(LogUtilities::getEvents(source(), row.records, row.direction, row.position)));
    }
}

TEST_F(LogUtilitiesTest, WindowsAreReadThirtyTwoEventsAtATime) {
    start(80, 11);  // 70 events since the boot
    // Taken after start(), so reads made during startup do not count.
    uint32_t const before = eventReads();
    EXPECT_EQ(range(11, 80), sequenceNumbers(LogUtilities::getEvents(source(), 100, 0, -1)));
    EXPECT_EQ(3u, eventReads() - before);  // 32, 32 and 6
}

TEST_F(LogUtilitiesTest, BatchesFollowTheRequestSizeAndLoseNoEventAboveOneRead) {
    start(700, 1);
    vxk::dtype::Controller* stored = controller();
    ASSERT_NE(nullptr, stored);
    // Edited before source() is called, since the source carries the request size. The batch of
    // 1146 exceeds the 512 events one read delivers; advancing by the batch instead of by what
    // arrived would skip events 513 to 700.
    cimtest::modifyInts(stored, {{vxk::dtype::ctrlattr::MAX_REQUEST_SIZE, 8192}});  // 1146 a batch
    uint32_t before = eventReads();
    EXPECT_EQ(range(1, 700), sequenceNumbers(LogUtilities::getAllEvents(source())));
    EXPECT_EQ(2u, eventReads() - before);  // 512 and 188

    // A size of 7 gives a batch of 0, so the list is empty and no read is sent at all.
    cimtest::modifyInts(stored, {{vxk::dtype::ctrlattr::MAX_REQUEST_SIZE, 7}});
    before = eventReads();
    EXPECT_TRUE(LogUtilities::getAllEvents(source()).empty());
    EXPECT_EQ(0u, eventReads() - before);
}

TEST_F(LogUtilitiesTest, MissingControllersGiveEmptyListsAndAMissingRequestSizeFails) {
    start(5, 1);
    logs::LogSource const none;
    EXPECT_TRUE(LogUtilities::getAllEvents(none).empty());
    EXPECT_TRUE(LogUtilities::getEvents(none, 3, 0, -1).empty());

    // A copy with its request size cleared. getEvents works without that size, while getAllEvents
    // needs it for its batch and throws.
    logs::LogSource noRequestSize = source();
    noRequestSize.maxRequestSize.reset();
    EXPECT_EQ(range(1, 5), sequenceNumbers(LogUtilities::getEvents(noRequestSize, 10, 0, -1)));
    try {
        LogUtilities::getAllEvents(noRequestSize);
        ADD_FAILURE() << "no exception";
    } catch (cim::adap::CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Attribute lookup FAILED", e.getErrorString());
    }
}

} // namespace
