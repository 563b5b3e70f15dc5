// Event registration and delivery, driven by the simulated card: every event it logs reaches the
// library's new-event routine from the simulator's own thread, and from there the callbacks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/base/LibServices.h"
#include "cardlib/base/LibraryUse.h"
#include "cardlib/core/CoreAccess.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/events/AenRegistration.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/env/Eventually.h"

namespace vk = __QVK_VELTOLIB__;

namespace {

constexpr uint32_t OP_EVT_LOG_INFO = 0x01040100;
constexpr uint32_t OP_EVT_GET = 0x01040300;
constexpr uint32_t ALL = 0xFFFF;  // class 0, every locale
// A guard against a hang only.
constexpr auto WAIT = envtest::HANG_GUARD;

// Everything the callbacks saw, in arrival order.
struct Delivery {
    uint16_t status;
    uint8_t flags;
    uint32_t ctrlId;
    uint32_t regId;
    uint32_t seqNum;
    uint32_t code;
    std::string text;
};

class Collector {
public:
    void add(const _VK_EVENT_DETAIL_T* e)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_seen.push_back({e->status, e->flags, e->ctrlId, e->regId, e->evtDetail.seqNum, e->evtDetail.code,
                          std::string(e->evtDetail.description, strnlen(e->evtDetail.description, 128))});
        ++m_inCallback;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_gateClosed; });
        --m_inCallback;
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT, [&] { return m_seen.size() >= count; });
    }
    std::vector<Delivery> seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = true;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateClosed = false;
        m_changed.notify_all();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Delivery> m_seen;
    bool m_gateClosed = false;
    int m_inCallback = 0;
};

Collector gCollector;
Collector gOther;

int collect(_VK_EVENT_DETAIL_T* e)
{
    gCollector.add(e);
    return 0;
}
int collectOther(_VK_EVENT_DETAIL_T* e)
{
    gOther.add(e);
    return 0;
}

// The simulator's event controls (libdrovlib.so is already loaded by the fixture).
struct SimEvents {
    uint32_t (*logEvent)(uint32_t, uint16_t, uint16_t, int8_t, const char*);
    void (*waitNotified)();
    uint32_t (*aenCalls)();
    static SimEvents& get()
    {
        static SimEvents api = [] {
            void* handle = ::dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
            SimEvents a{};
            if (handle != nullptr) {
                a.logEvent = reinterpret_cast<decltype(a.logEvent)>(::dlsym(handle, "DrovSimLogEvent"));
                a.waitNotified = reinterpret_cast<decltype(a.waitNotified)>(::dlsym(handle, "DrovSimWaitEventsNotified"));
                a.aenCalls = reinterpret_cast<decltype(a.aenCalls)>(::dlsym(handle, "DrovSimAenCalls"));
            }
            return a;
        }();
        return api;
    }
};

class EventRegistrationTest : public cardlibtest::SimCardTest {
protected:
    void SetUp() override
    {
        SimCardTest::SetUp();
        gCollector.openGate();
        gCollector.clear();
        gOther.openGate();
        gOther.clear();
        vk::setEventRetryDelayForTest(0);
        ASSERT_NE(nullptr, ev().logEvent);
        ASSERT_NE(nullptr, ev().waitNotified);
    }
    void TearDown() override
    {
        gCollector.openGate();
        gOther.openGate();
        for (uint32_t id : m_regIds) {
            waitIdle();
            vk::UnRegisterAEN(id);
        }
        vk::setEventRetryDelayForTest(500);
        SimCardTest::TearDown();
    }
    SimEvents& ev() { return SimEvents::get(); }

    uint32_t newest(uint32_t ctrlId)
    {
        uint8_t info[20] = {};
        EXPECT_EQ(0u, cardlibtest::send(7, 0, ctrlId, info, sizeof(info)));
        return qvLe32(info);
    }
    // Registers through 0/1; the status, with the output in out.
    uint32_t registerFor(const std::vector<_VK_REG_AEN_INFO_T>& entries, VK_AEN_CALLBACK callback,
                         _VK_REG_AEN_OUTPUT_T& out, uint32_t dataSize = sizeof(_VK_REG_AEN_OUTPUT_T))
    {
        _VK_REG_AEN_INPUT_T in{};
        in.count = static_cast<uint32_t>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            in.regAenInfo[i] = entries[i];
        }
        in.callback = callback;
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(0, 1, 0, &out, dataSize);
        const _VK_REG_AEN_INPUT_T* pointer = &in;
        std::memcpy(&p.cmdParam, &pointer, sizeof(pointer));
        uint32_t status = ProcessLibCommand(&p);
        if (status == 0) {
            m_regIds.push_back(out.regId);
        }
        return status;
    }
    uint32_t registerLive(uint32_t ctrlId, VK_AEN_CALLBACK callback = &collect, uint32_t filter = ALL)
    {
        _VK_REG_AEN_OUTPUT_T out{};
        EXPECT_EQ(0u, registerFor({{ctrlId, filter, newest(ctrlId) + 1}}, callback, out));
        return out.regId;
    }
    uint32_t unregister(uint32_t regId)
    {
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(0, 2, 0, nullptr, 0);
        p.cmdParam = regId;
        uint32_t status = ProcessLibCommand(&p);
        if (status == 0) {
            m_regIds.erase(std::remove(m_regIds.begin(), m_regIds.end(), regId), m_regIds.end());
        }
        return status;
    }
    uint32_t log(uint32_t ctrlId, uint16_t code, uint16_t locale = 0x0020, int8_t evtClass = 0)
    {
        std::string text = "event " + std::to_string(code);
        return ev().logEvent(ctrlId, code, locale, evtClass, text.c_str());
    }
    // Waits until the simulator handed every event over and no delivery thread runs.
    void waitIdle()
    {
        ev().waitNotified();
        bool const idle = envtest::eventually([] {
            vk::VkMutexGuard guard(&vk::gAenReg.m_mutex);
            for (uint32_t r = 0; r < vk::gAenReg.m_count; ++r) {
                if (vk::gAenReg.m_processors[r]->m_threadActive.load() != 0) {
                    return false;
                }
            }
            return true;
        });
        if (!idle) {
            ADD_FAILURE() << "delivery threads did not end";
        }
    }

    std::vector<uint32_t> m_regIds;
};

TEST(EventRules, CountsAndFilters)
{
    struct CountRow {
        const char* name;
        uint32_t newSeq, oldSeq, expected;
    } counts[] = {
        {"same", 10, 10, 1},
        {"nothing new", 9, 10, 0},
        {"top bit against a small old number", 0x80000005u, 5, 0x80000000u},
        {"wrap", 2, 0xFFFFFFFEu, 5},
        {"replay of 512", 1000, 489, 512},
    };
    for (const CountRow& row : counts) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, vk::GetEvtCount(row.newSeq, row.oldSeq));
    }
    EXPECT_LE(static_cast<int>(vk::GetEvtCount(0x80000005u, 5)), 0);

    struct MaskRow {
        const char* name;
        int8_t evtClass;
        uint16_t locale;
        int valid;
    } masks[] = {
        {"class -2", -2, 0x0001, 1}, {"class 4", 4, 0x0040, 1},  {"class 5", 5, 0x0001, 0},
        {"class -3", -3, 0x0001, 0}, {"all areas", 0, 0xFFFF, 1}, {"locale 0x100", 0, 0x0100, 0},
        {"locale 0xFF", 0, 0x00FF, 1},
    };
    for (const MaskRow& row : masks) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.valid, vk::IsEventMaskValid(qvEvtClassLocale(row.evtClass, row.locale)));
    }
    // An event matches when it is at least as severe and shares an area.
    EXPECT_EQ(1, vk::IsEventValid(qvEvtClassLocale(2, 0x0002), qvEvtClassLocale(1, 0x0003)));
    EXPECT_EQ(0, vk::IsEventValid(qvEvtClassLocale(0, 0x0002), qvEvtClassLocale(1, 0x0003)));
    EXPECT_EQ(0, vk::IsEventValid(qvEvtClassLocale(2, 0x0004), qvEvtClassLocale(1, 0x0003)));
    EXPECT_EQ(1, vk::IsEventValid(qvEvtClassLocale(-1, 0x0020), qvEvtClassLocale(-2, 0xFFFF)));
}

TEST_F(EventRegistrationTest, NewEventsReachTheCallbackInOrder)
{
    _VK_REG_AEN_OUTPUT_T out{};
    ASSERT_EQ(0u, registerFor({{0, ALL, newest(0) + 1}}, &collect, out));
    EXPECT_EQ(1u, out.count);
    EXPECT_EQ(0u, out.ctrlIds[0]);
    EXPECT_EQ(0u, out.regId);
    // Nothing to replay: nothing is delivered until the card logs something.
    waitIdle();
    EXPECT_TRUE(gCollector.seen().empty());

    std::vector<uint32_t> seqs;
    for (uint16_t code = 100; code < 105; ++code) {
        seqs.push_back(log(0, code));
    }
    ASSERT_TRUE(gCollector.waitFor(5));
    waitIdle();
    std::vector<Delivery> seen = gCollector.seen();
    ASSERT_EQ(5u, seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, seen[i].status);
        EXPECT_EQ(0, seen[i].flags);
        EXPECT_EQ(0u, seen[i].ctrlId);
        EXPECT_EQ(0u, seen[i].regId);
        EXPECT_EQ(seqs[i], seen[i].seqNum);
        EXPECT_EQ(100u + i, seen[i].code);
        EXPECT_EQ("event " + std::to_string(100 + i), seen[i].text);
    }
}

// The card's clock runs as the host's: a fast initialisation, once started, reports its progress
// and end as the seconds go, with no request after its start to move it on.
TEST_F(EventRegistrationTest, AFastInitialisationReportsItsEndAsTheClockGoesWithNoOneAsking)
{
    registerLive(0);
    _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(3, 9, 0, nullptr, 0);
    p.devRef.ld.ldTargetId = 2;
    p.devRef.ld.ldSeqNum = 1;
    p.cmdParam = 0;  // fast
    ASSERT_EQ(0u, ProcessLibCommand(&p));
    ASSERT_TRUE(gCollector.waitFor(5)) << "the initialisation did not end on its own";
    waitIdle();
    std::vector<uint32_t> codes;
    for (const Delivery& d : gCollector.seen()) {
        codes.push_back(d.code);
    }
    EXPECT_EQ((std::vector<uint32_t>{70, 69, 69, 69, 72}), codes);
    EXPECT_EQ("Initialization complete on VD 2", gCollector.seen().back().text);
}

TEST_F(EventRegistrationTest, EachRegistrationGetsItsControllersEvents)
{
    registerLive(0, &collect);
    registerLive(1, &collectOther);
    uint32_t a = log(0, 7);
    uint32_t b = log(1, 8);
    ASSERT_TRUE(gCollector.waitFor(1));
    ASSERT_TRUE(gOther.waitFor(1));
    waitIdle();
    ASSERT_EQ(1u, gCollector.seen().size());
    ASSERT_EQ(1u, gOther.seen().size());
    EXPECT_EQ(a, gCollector.seen()[0].seqNum);
    EXPECT_EQ(b, gOther.seen()[0].seqNum);
    EXPECT_EQ(1u, gOther.seen()[0].ctrlId);
    EXPECT_EQ(1u, gOther.seen()[0].regId);
}

TEST_F(EventRegistrationTest, ReplayIsBoundedBy512Events)
{
    for (int i = 0; i < 520; ++i) {
        log(0, static_cast<uint16_t>(i));
    }
    ev().waitNotified();
    uint32_t last = newest(0);
    _VK_REG_AEN_OUTPUT_T out{};
    EXPECT_EQ(vk::VK_ERR_TOO_MANY_EVENTS, registerFor({{0, ALL, last - 512}}, &collect, out));
    ASSERT_EQ(0u, registerFor({{0, ALL, last - 511}}, &collect, out));
    ASSERT_TRUE(gCollector.waitFor(512));
    waitIdle();
    std::vector<Delivery> seen = gCollector.seen();
    ASSERT_EQ(512u, seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(last - 511 + i, seen[i].seqNum) << i;
    }
}

TEST_F(EventRegistrationTest, LongGapIsDeliveredWhole)
{
    registerLive(0);
    gCollector.closeGate();
    uint32_t first = log(0, 1);
    ASSERT_TRUE(gCollector.waitFor(1));  // the delivery thread now waits inside the callback
    for (int i = 0; i < 600; ++i) {
        log(0, static_cast<uint16_t>(2 + i));
    }
    ev().waitNotified();
    gCollector.openGate();
    ASSERT_TRUE(gCollector.waitFor(601));
    waitIdle();
    std::vector<Delivery> seen = gCollector.seen();
    ASSERT_EQ(601u, seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(first + i, seen[i].seqNum) << i;
    }
}

// Makes the next event-list read of controller 0 fail once the event with this number arrived.
std::atomic<uint32_t> gFailReadsAfterSeq{0};
int collectThenFailNextRead(_VK_EVENT_DETAIL_T* e)
{
    gCollector.add(e);
    if (e->status == 0 && e->evtDetail.seqNum == gFailReadsAfterSeq.load()) {
        cardlibtest::SimApi::get().injectStatus(0, OP_EVT_GET, 0x03, 1);
    }
    return 0;
}

TEST_F(EventRegistrationTest, FailureInTheMiddleOfALongGapDeliversAClearFailureRecord)
{
    registerLive(1, &collectOther);  // takes id 0, so the registration below has a non-zero id
    uint32_t id = registerLive(0, &collectThenFailNextRead);
    ASSERT_NE(0u, id);
    gCollector.closeGate();
    uint32_t first = log(0, 1);
    ASSERT_TRUE(gCollector.waitFor(1));  // the delivery thread now waits inside the callback
    for (int i = 0; i < 600; ++i) {
        log(0, static_cast<uint16_t>(2 + i));
    }
    ev().waitNotified();
    // The gap is read as a list of 512 events and then the rest; the second read fails.
    gFailReadsAfterSeq.store(first + 512);
    gCollector.openGate();
    ASSERT_TRUE(gCollector.waitFor(514));
    waitIdle();
    gFailReadsAfterSeq.store(0);
    std::vector<Delivery> seen = gCollector.seen();
    ASSERT_EQ(514u, seen.size());
    for (size_t i = 0; i < 513; ++i) {
        ASSERT_EQ(first + i, seen[i].seqNum) << i;
        ASSERT_EQ(id, seen[i].regId) << i;
    }
    const Delivery& failure = seen[513];
    EXPECT_EQ(0x03, failure.status);
    EXPECT_EQ(0u, failure.ctrlId);
    EXPECT_EQ(0u, failure.regId);
    EXPECT_EQ(0u, failure.seqNum);
    EXPECT_EQ(0u, failure.code);
    EXPECT_EQ("", failure.text);
}

TEST_F(EventRegistrationTest, RegistrationIdsReuseTheSmallestFree)
{
    EXPECT_EQ(0u, registerLive(0));
    EXPECT_EQ(1u, registerLive(0));
    EXPECT_EQ(0u, unregister(0));
    EXPECT_EQ(2u, registerLive(1));
    EXPECT_EQ(0u, registerLive(1));
    EXPECT_EQ(vk::VK_ERR_UNREGISTER_FAILED, unregister(9));
}

TEST_F(EventRegistrationTest, UnregisterWaitsForTheRunningCallback)
{
    uint32_t id = registerLive(0);
    gCollector.closeGate();
    log(0, 1);
    ASSERT_TRUE(gCollector.waitFor(1));
    EXPECT_EQ(vk::VK_ERR_UNREGISTER_FAILED, unregister(id));
    gCollector.openGate();
    waitIdle();
    EXPECT_EQ(0u, unregister(id));
}

TEST_F(EventRegistrationTest, LastRemovalStopsMonitoringAndNextRegistrationRestartsIt)
{
    uint32_t id = registerLive(0);
    ASSERT_EQ(0u, unregister(id));
    ev().waitNotified();
    uint32_t calls = ev().aenCalls();
    log(0, 1);
    ev().waitNotified();
    EXPECT_EQ(calls, ev().aenCalls());  // nobody listens any more

    registerLive(0);
    uint32_t seq = log(0, 2);
    ASSERT_TRUE(gCollector.waitFor(1));
    waitIdle();
    ASSERT_EQ(1u, gCollector.seen().size());
    EXPECT_EQ(seq, gCollector.seen()[0].seqNum);
}

TEST_F(EventRegistrationTest, UnreadableEventsArePassedOver)
{
    registerLive(0);
    // The firmware has no such events: nothing is delivered and the events are passed over.
    sim().injectStatus(0, OP_EVT_GET, 0x23, 1);
    log(0, 1);
    waitIdle();
    EXPECT_TRUE(gCollector.seen().empty());
    // Any other failure: one failure record.
    sim().injectStatus(0, OP_EVT_GET, 0x03, 1);
    log(0, 2);
    ASSERT_TRUE(gCollector.waitFor(1));
    waitIdle();
    std::vector<Delivery> seen = gCollector.seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(0x03, seen[0].status);
    EXPECT_EQ(0u, seen[0].ctrlId);
    EXPECT_EQ(0u, seen[0].regId);
    EXPECT_EQ(0u, seen[0].seqNum);
    // Later events are read again from where delivery stands.
    uint32_t seq = log(0, 3);
    ASSERT_TRUE(gCollector.waitFor(2));
    waitIdle();
    seen = gCollector.seen();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(seq, seen[1].seqNum);
    EXPECT_EQ(0, seen[1].status);
}

TEST_F(EventRegistrationTest, FilterLimitsTheDeliveredEvents)
{
    registerLive(0, &collect, qvEvtClassLocale(1, QV_EVT_LOCALE_PD));
    log(0, 1, QV_EVT_LOCALE_LD, 2);   // other area
    log(0, 2, QV_EVT_LOCALE_PD, 0);   // not severe enough
    uint32_t seq = log(0, 3, QV_EVT_LOCALE_PD | QV_EVT_LOCALE_ENCL, 1);
    ASSERT_TRUE(gCollector.waitFor(1));
    waitIdle();
    std::vector<Delivery> seen = gCollector.seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(seq, seen[0].seqNum);
}

TEST_F(EventRegistrationTest, RefusedRegistrations)
{
    _VK_REG_AEN_OUTPUT_T out{};
    uint32_t next = newest(0) + 1;
    struct Row {
        const char* name;
        std::vector<_VK_REG_AEN_INFO_T> entries;
        uint32_t status;
    } rows[] = {
        {"class 5", {{0, qvEvtClassLocale(5, 1), next}}, vk::VK_ERR_INVALID_CTRL},
        {"locale 0x100", {{0, qvEvtClassLocale(0, 0x100), next}}, vk::VK_ERR_INVALID_CTRL},
        {"unknown controller", {{7, ALL, next}}, vk::VK_ERR_INVALID_CTRL},
        {"no entries", {}, vk::VK_ERR_INVALID_CTRL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.status, registerFor(row.entries, &collect, out));
    }
    EXPECT_EQ(vk::VK_ERR_BUFFER_TOO_SMALL, registerFor({{0, ALL, next}}, &collect, out, 263));
    // A bad entry among good ones is skipped.
    ASSERT_EQ(0u, registerFor({{0, qvEvtClassLocale(5, 1), next}, {9, ALL, next}, {0, ALL, next}}, &collect, out));
    EXPECT_EQ(1u, out.count);
    EXPECT_EQ(0u, out.ctrlIds[0]);
    // Without an input record.
    _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(0, 1, 0, &out, sizeof(out));
    EXPECT_EQ(vk::VK_ERR_INVALID_PARAM, ProcessLibCommand(&p));
}

TEST_F(EventRegistrationTest, TableHoldsSixtyFourRegistrations)
{
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(static_cast<uint32_t>(i), registerLive(i % 2)) << i;
    }
    _VK_REG_AEN_OUTPUT_T out{};
    EXPECT_EQ(vk::VK_ERR_REGISTER_FAILED, registerFor({{0, ALL, newest(0) + 1}}, &collect, out));
}

// Read after ExitLib destroyed the registry lock, when no other thread is left to race.
uint32_t registrationCountAfterExit() QVK_NO_THREAD_SAFETY_ANALYSIS { return vk::gAenReg.m_count; }

TEST_F(EventRegistrationTest, ExitLibRemovesEveryRegistration)
{
    registerLive(0);
    registerLive(1);
    EXPECT_EQ(0u, cardlibtest::send(0, 9, 0, nullptr, 0));
    m_regIds.clear();
    EXPECT_EQ(0u, registrationCountAfterExit());
}

// Once the unload hook has torn the library down, an event pass that starts afterwards (the
// simulator's thread, the driver monitor) touches nothing: no firmware request, no delivery.
// Opened again (only tests can), the next pass finds the events the skipped one left.
TEST_F(EventRegistrationTest, AnEventPassAfterTheLibraryWasTornDownJustEnds)
{
    registerLive(0);
    waitIdle();
    ASSERT_EQ(0u, vk::closeLibraryUnlessInUse()) << "nothing is inside the library";
    const uint32_t infoReads = sim().commandCount(0, OP_EVT_LOG_INFO);
    log(0, 200);
    ev().waitNotified();
    vk::RetrieveNewAens();
    EXPECT_EQ(infoReads, sim().commandCount(0, OP_EVT_LOG_INFO));
    EXPECT_TRUE(gCollector.seen().empty());

    vk::reopenLibraryForTest();
    log(0, 201);
    ASSERT_TRUE(gCollector.waitFor(2));
    waitIdle();
    std::vector<Delivery> const seen = gCollector.seen();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(200u, seen[0].code);
    EXPECT_EQ(201u, seen[1].code);
}

// The process's end takes the library down without waiting for a delivery thread whose callback
// still runs (one waiting for a controller a command holds, say): the registration is left in
// place with its locks, where the clean-up of ExitLib retries its removal each second for up to
// 16 s. The callback, let go later, returns and the registration is removed as usual.
TEST_F(EventRegistrationTest, TheProcessEndsCleanUpLeavesARegistrationWhoseCallbackRunsAtOnce)
{
    uint32_t const id = registerLive(0);
    gCollector.closeGate();
    log(0, 1);
    ASSERT_TRUE(gCollector.waitFor(1));  // the delivery thread now waits inside the callback
    std::future<void> cleanUp = std::async(std::launch::async, [] { vk::AenRegistryCleanUp(false); });
    // Returned while the callback still waits at the closed gate (the wait is a guard against a
    // hang only); the busy removal was tried once, not retried each second.
    ASSERT_EQ(std::future_status::ready, cleanUp.wait_for(WAIT)) << "the clean-up waits for the running callback";
    std::string const debugLog = logText();
    size_t tries = 0;
    for (size_t at = debugLog.find("and retrying..."); at != std::string::npos;
         at = debugLog.find("and retrying...", at + 1)) {
        ++tries;
    }
    EXPECT_EQ(1u, tries) << debugLog;
    EXPECT_NE(std::string::npos, debugLog.find("registration(s) still busy, left in place")) << debugLog;
    gCollector.openGate();
    cleanUp.get();
    waitIdle();
    EXPECT_EQ(0u, unregister(id));
}

}  // namespace
