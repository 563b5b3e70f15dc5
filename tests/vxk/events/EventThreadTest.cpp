// The event handler's frame without a card: the argument texts and the event object built from
// a record, the drive OID text, and the event thread (order, an event that throws, the stop that
// finishes what is queued). The thread tests also run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/records/Endian.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "tests/env/AfterExit.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/VxkEvent.h"

namespace {

using vxk::adap::AENHandler;

_VK_EVENT_DETAIL_T eventRecord(uint32_t code, int8_t cls = 0, uint32_t seq = 1) {
    _VK_EVENT_DETAIL_T event;
    std::memset(&event, 0, sizeof event);
    event.ctrlId = 3;
    event.evtDetail.seqNum = seq;
    event.evtDetail.code = code;
    event.evtDetail.classLocale = qvEvtClassLocale(cls, 0x02);
    return event;
}

TEST(EventTextTest, DriveAndStateTexts) {
    EXPECT_EQ(AENHandler::getPdString(0x1B, 2, 7), "1B(e0x2/s7)");
    EXPECT_EQ(AENHandler::getPdString(0, 0, 0), "0(e0x0/s0)");
    EXPECT_EQ(vxk::adap::getPdState(24), "ONLINE[18]");
    EXPECT_EQ(vxk::adap::getPdState(20), "REBUILDING[14]");
    EXPECT_EQ(vxk::adap::getPdState(3), "[3]");
    EXPECT_EQ(AENHandler::getLdState(2), "DEGRADED[2]");
    EXPECT_EQ(AENHandler::getLdState(5), "[5]");
}

TEST(EventTextTest, ArgumentTextsBySeverityAndCode) {
    struct Row {
        char const* name;
        uint32_t code;
        int8_t cls;
        uint32_t newState;
        int severity;
    };
    Row const rows[] = {
        {"volume degraded", 81, 0, 2, 1},     {"volume optimal", 81, 0, 3, 0},  {"drive offline", 114, 0, 16, 2},
        {"drive failed", 114, 0, 17, 1},      {"drive online", 114, 0, 24, 0},  {"by user keeps class", 115, 0, 17, 0},
        {"unconfigured bad", 114, 3, 1, 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        _VK_EVENT_DETAIL_T event = eventRecord(row.code, row.cls);
        qvSetLe32(event.evtDetail.args, 8, row.newState);
        std::unique_ptr<vxk::dtype::VxkEvent> object(AENHandler::toVxkEvent(event));
        EXPECT_EQ(object->getSeverity(), row.severity);
        EXPECT_EQ(object->getCode(), static_cast<int>(row.code));
    }
    _VK_EVENT_DETAIL_T state = eventRecord(114);
    qvSetLe16(state.evtDetail.args, 0, 0x1B);
    state.evtDetail.args[2] = 2;
    state.evtDetail.args[3] = 7;
    qvSetLe32(state.evtDetail.args, 4, 24);
    qvSetLe32(state.evtDetail.args, 8, 20);
    EXPECT_EQ(AENHandler::getArgument(state), (std::vector<std::string>{"1B(e0x2/s7)", "ONLINE[18]", "REBUILDING[14]"}));

    _VK_EVENT_DETAIL_T spare = eventRecord(132);
    spare.evtDetail.args[8] = 5;
    EXPECT_EQ(AENHandler::getArgument(spare)[1], "dedicated,ea");
    spare.evtDetail.args[8] = 2;
    EXPECT_EQ(AENHandler::getArgument(spare)[1], "global,rev");

    _VK_EVENT_DETAIL_T block = eventRecord(336);
    qvSetLe64(block.evtDetail.args, 0, 5000000000ULL);
    EXPECT_EQ(AENHandler::getArgument(block), (std::vector<std::string>{"5000000000"}));

    EXPECT_TRUE(AENHandler::getArgument(eventRecord(341)).empty());
    EXPECT_TRUE(AENHandler::getArgument(eventRecord(4)).empty());
}

// The event thread may still turn a record into texts while the process ends: the tables it reads
// are never destroyed, so after exit() has run its handlers the texts are those of any other time.
TEST(EventTextTest, ArgumentTextsWhileTheProcessEnds) {
    _VK_EVENT_DETAIL_T state = eventRecord(114);
    qvSetLe16(state.evtDetail.args, 0, 0x1B);
    state.evtDetail.args[2] = 2;
    state.evtDetail.args[3] = 7;
    qvSetLe32(state.evtDetail.args, 4, 24);
    qvSetLe32(state.evtDetail.args, 8, 20);
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    int const status = envtest::runThroughExit(
        [state] { AENHandler::getArgument(state); },  // the tables are made before exit()
        [state, out = fds[1]] {
            std::string texts;
            for (std::string const& text : AENHandler::getArgument(state))
                texts += text + "|";
            if (write(out, texts.data(), texts.size()) != static_cast<ssize_t>(texts.size()))
                _exit(2);
        });
    close(fds[1]);
    std::string told;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("1B(e0x2/s7)|ONLINE[18]|REBUILDING[14]|", told);
}

TEST(EventTextTest, TextsStayInsideTheRecord) {
    // A text field that runs to the end of the argument area without a zero byte ends there, and
    // a description of exactly 128 characters is taken whole.
    _VK_EVENT_DETAIL_T event = eventRecord(216);
    std::memset(event.evtDetail.args, 'A', sizeof event.evtDetail.args);
    std::memset(event.evtDetail.description, 'D', sizeof event.evtDetail.description);
    std::vector<std::string> const texts = AENHandler::getArgument(event);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], std::string(96 - 12, 'A'));
    std::unique_ptr<vxk::dtype::VxkEvent> object(AENHandler::toVxkEvent(event));
    EXPECT_EQ(object->getDescription(), std::string(128, 'D'));
    // The 92 bytes of a pinned-cache bitmap become one text of their decimal values.
    _VK_EVENT_DETAIL_T bytes = eventRecord(324);
    std::memset(bytes.evtDetail.args, 1, sizeof bytes.evtDetail.args);
    EXPECT_EQ(AENHandler::getArgument(bytes), (std::vector<std::string>{std::string(92, '1')}));
}

TEST(EventTextTest, EveryEventObjectHasTheSameOidAndNoSystem) {
    std::unique_ptr<vxk::dtype::VxkEvent> a(AENHandler::toVxkEvent(eventRecord(1, 0, 1)));
    std::unique_ptr<vxk::dtype::VxkEvent> b(AENHandler::toVxkEvent(eventRecord(2, 0, 2)));
    EXPECT_EQ(computl::Util::makeOidBuf(a->getOID()), computl::Util::makeOidBuf(b->getOID()));
    EXPECT_EQ(a->getTopLevelSystem(), nullptr);
    EXPECT_EQ(a->getCtrlId(), "3");
    EXPECT_EQ(b->getSeqNum(), 2);
}

TEST(DriveOidTest, WholeTrimmedSerialNumberNamesTheDrive) {
    // Two serial numbers that differ only after a blank give two OIDs.
    EXPECT_EQ(vxk::adap::driveOidText("  AB CD  ", 5), "AB CD:PD5");
    EXPECT_NE(vxk::adap::driveOidText("AB CD", 5), vxk::adap::driveOidText("AB EF", 5));
    EXPECT_NE(vxk::adap::driveOidText("AB CD", 5), vxk::adap::driveOidText("AB CD", 6));
}

// A handler whose processing records the sequence numbers, throws on one of them, and can be
// held at an event until the test lets it go.
class RecordingHandler : public AENHandler {
public:
    ~RecordingHandler() override { stopEventThread(); }
    int processEvent(_VK_EVENT_DETAIL_T const& event) override {
        {
            env::Lock lock(&m_Mutex);
            if (event.evtDetail.seqNum == m_HoldAt) {
                m_Held = true;
                m_Changed.notifyAll();
                while (m_HoldAt != 0)
                    m_Changed.wait(&lock);
            }
            m_Seen.push_back(event.evtDetail.seqNum);
        }
        if (m_Outside != nullptr)
            m_Outside->fetch_add(1);
        if (event.evtDetail.seqNum == m_ThrowAt)
            throw std::runtime_error("handler failure");
        return 0;
    }
    std::vector<uint32_t> seen() {
        env::Lock lock(&m_Mutex);
        return m_Seen;
    }
    void holdAt(uint32_t seq) {
        env::Lock lock(&m_Mutex);
        m_HoldAt = seq;
    }
    void waitHeld() {
        env::Lock lock(&m_Mutex);
        while (!m_Held)
            m_Changed.wait(&lock);
    }
    void release() {
        env::Lock lock(&m_Mutex);
        m_HoldAt = 0;
        m_Changed.notifyAll();
    }
    std::atomic<uint32_t> m_ThrowAt{0};
    std::atomic<int>* m_Outside = nullptr;  // counts processed events beyond the handler's life

private:
    env::Mutex m_Mutex{env::LockRank::TEST_LOCAL};
    env::Semaphore m_Changed;
    std::vector<uint32_t> m_Seen;
    uint32_t m_HoldAt = 0;
    bool m_Held = false;
};

class EventThreadTest : public ::testing::Test {
protected:
    void SetUp() override { envtest::resetAll(); }
    static void deliver(uint32_t seq) {
        _VK_EVENT_DETAIL_T event = eventRecord(1, 0, seq);
        AENHandler::handleEvent(&event);
    }
    // A handler whose thread is held in event 1, with event 2 queued behind it; `processed`
    // counts the events it works on, also after its end.
    static std::unique_ptr<RecordingHandler> heldInTheFirstEvent(std::atomic<int>& processed) {
        auto handler = std::make_unique<RecordingHandler>();
        handler->m_Outside = &processed;
        handler->holdAt(1);
        deliver(1);
        handler->waitHeld();
        deliver(2);
        return handler;
    }
};

TEST_F(EventThreadTest, EventsFromTwoLibraryThreadsAreProcessedInQueueOrderAndAFailureEndsNothing) {
    auto handler = std::make_unique<RecordingHandler>();
    handler->m_ThrowAt = 5;
    std::thread first([] {
        for (uint32_t seq = 1; seq <= 50; seq += 2)
            deliver(seq);
    });
    std::thread second([] {
        for (uint32_t seq = 2; seq <= 50; seq += 2)
            deliver(seq);
    });
    first.join();
    second.join();
    handler->waitIdle();
    std::vector<uint32_t> const seen = handler->seen();
    ASSERT_EQ(seen.size(), 50u);  // the event that threw did not end the thread
    // Each library thread's events keep their order.
    uint32_t lastOdd = 0, lastEven = 0;
    for (uint32_t seq : seen) {
        uint32_t& last = seq % 2 ? lastOdd : lastEven;
        EXPECT_GT(seq, last);
        last = seq;
    }
    EXPECT_EQ(handler->processedEvents(), 50u);
}

TEST_F(EventThreadTest, StopFinishesTheEventInHandAndTheQueuedOnes) {
    std::atomic<int> processed{0};
    std::unique_ptr<RecordingHandler> handler = heldInTheFirstEvent(processed);
    deliver(3);
    RecordingHandler* raw = handler.get();
    std::thread stopper([&handler] { handler.reset(); });
    // The stop waits for the held event; once released, the thread finishes 2 and 3 and ends.
    raw->release();
    stopper.join();
    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(processed.load(), 3);
}

// A hold for a process's end: it answers whether the event in hand is done by its bound, takes no
// further event while it lasts (queued or arriving), lets the thread go on once ended, and a stop
// while it lasts ends the thread without working through the queue.
TEST_F(EventThreadTest, AHoldForTheProcessEndWaitsForTheEventInHandAndTakesNoOther) {
    std::atomic<int> processed{0};
    std::unique_ptr<RecordingHandler> handler = heldInTheFirstEvent(processed);
    // Event 1 is in hand until the test lets it go: not done by the bound, however long that is.
    EXPECT_FALSE(handler->holdEvents(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    handler->release();
    EXPECT_TRUE(handler->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
    deliver(3);
    // Held: event 1 done, 2 and 3 left in the queue (the thread checked the hold before taking 2).
    EXPECT_EQ(handler->seen(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(handler->queuedEvents(), 2u);
    handler->releaseEvents();
    handler->waitIdle();
    EXPECT_EQ(handler->seen(), (std::vector<uint32_t>{1, 2, 3}));
    // Held again with nothing in hand: true at once; a stop then ends the thread, event 4 unworked.
    EXPECT_TRUE(handler->holdEvents(std::chrono::steady_clock::now()));
    deliver(4);
    handler.reset();
    EXPECT_EQ(processed.load(), 3);
}

// A wait for a controller's events ends at its bound whatever the event thread does meanwhile:
// with the event after the wanted one in hand and not returning (a card command that hangs), the
// wanted one done, it answers that they are handled; while the thread keeps handling other events
// (each one wakes the wait) and the wanted one never comes, it answers that they are not.
TEST_F(EventThreadTest, AWaitForAControllersEventsEndsAtItsBound) {
    constexpr int BOUND_SECONDS = 1;
    static constexpr std::chrono::seconds FAR_PAST_THE_BOUND{30};  // a hang guard only
    auto handler = std::make_unique<RecordingHandler>();
    handler->holdAt(2);
    deliver(1);
    deliver(2);
    handler->waitHeld();
    {
        std::future<bool> waited =
            std::async(std::launch::async, [&handler] { return handler->waitForSequence(3, 1, BOUND_SECONDS); });
        bool const ended = waited.wait_for(FAR_PAST_THE_BOUND) == std::future_status::ready;
        handler->release();
        ASSERT_TRUE(ended) << "the wait outlasted its bound while an event was in hand";
        EXPECT_TRUE(waited.get());
    }
    handler->waitIdle();

    std::atomic<bool> done{false};
    std::atomic<bool> guardReached{false};
    std::thread feeder([&done, &guardReached] {
        auto const guard = std::chrono::steady_clock::now() + FAR_PAST_THE_BOUND;
        for (uint32_t seq = 3; !done; ++seq) {
            if (std::chrono::steady_clock::now() > guard) {
                guardReached = true;
                return;
            }
            deliver(seq % 50 + 3);  // never the 100 waited for
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    bool const handled = handler->waitForSequence(3, 100, BOUND_SECONDS);
    done = true;
    feeder.join();
    EXPECT_FALSE(guardReached) << "the wait outlasted its bound while other events were handled";
    EXPECT_FALSE(handled);
}

TEST_F(EventThreadTest, NoHandlerDropsTheEventAndAnIdleStopEndsAtOnce) {
    deliver(1);  // no handler: nothing to queue into, nothing happens
    auto handler = std::make_unique<RecordingHandler>();
    EXPECT_EQ(handler->queuedEvents(), 0u);
    handler.reset();
    SUCCEED();
}

}  // namespace
