// A commit whose indication finds its class at the queue's bound: it is applied and its locks are
// released, then its thread waits for room instead of the indication being dropped, so that a
// server slower than the commits slows them down. How the wait ends: the server takes again
// (nothing lost), the server takes nothing for seconds (the oldest past the bound dropped and
// counted), or an unload stops the queue (every waiter released at once). The queue's clock is
// held, so that no stall comes unless a row makes it come; ordering is shown with test hooks.

#include "cim/prov/IndicationProvider.h"
#include "cim/prov/IndicationQueue.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Trace.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/CimTestSupport.h"
#include "tests/cim/HeldQueueClock.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using cim::prov::IndicationQueue;

// The hang guard of the queue's own waits (seconds).
constexpr int GUARD_SECONDS = static_cast<int>(envtest::HANG_GUARD.count());

class IndicationRoomTest : public cimtest::CimRepositoryTest {
protected:
    void SetUp() override {
        CimRepositoryTest::SetUp();
        m_Dispatcher->add(std::make_unique<cim::prov::ListeningProvider<cimtest::ComponentProvider>>(m_Dispatcher),
                          {"component"});
        m_Dispatcher->finish();
        cim::prov::ProviderFacade::setIsIndicationsEnabled(true);
    }
    void TearDown() override {
        m_Cimom->holdDeliveries(false);
        IndicationQueue::waitIdleForTesting(GUARD_SECONDS);
        // A delivery an unload left in the server's hold returns into the fake server: it ends
        // before the server goes.
        EXPECT_TRUE(envtest::eventually([] { return IndicationQueue::deliveriesLeftRunning() == 0; }));
        CimRepositoryTest::TearDown();
    }
};

void pushOf(const std::string& className, int n) {
    cim::adap::CimPropertyMap properties;
    properties.emplace("IndicationIdentifier", cim::adap::CimValue(std::to_string(n), cim::adap::STRING));
    cim::adap::CimInstance const indication(cim::adap::CimObjectPath("", "root/qvk", className, {}), properties);
    IndicationQueue::push(indication.getObjectPath(), indication);
}

TEST_F(IndicationRoomTest, ACommitPastTheBoundWaitsForRoomAfterItsLocksAreReleased) {
    cimtest::HeldQueueClock clock;
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    int const bound = static_cast<int>(IndicationQueue::CAPACITY_PER_CLASS);
    struct Row {
        const char* name;
        std::function<void()> end;  // ends the wait
        bool stallDrops;            // the oldest queued creation is dropped
        bool discarded;             // the queued creations are discarded
    } const rows[] = {
        {"the server takes again", [&] { m_Cimom->holdDeliveries(false); }, false, false},
        {"the server takes nothing for seconds", [&] { clock.advance(IndicationQueue::STALL_SECONDS * 1000); },
         true, false},
        {"an unload", [] { IndicationQueue::stop(0); }, false, true},
    };
    createComponent("Changed", 0);
    int round = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        ASSERT_TRUE(IndicationQueue::waitIdleForTesting(GUARD_SECONDS));
        std::size_t const deliveredBefore = m_Cimom->delivered().size();
        IndicationQueue::Counts const before = IndicationQueue::counts();
        std::size_t const logged = envtest::logLines().size();
        m_Cimom->holdDeliveries(true);
        pushOf("QVK_InstDeletion", -1);  // taken into the up-call, which the server holds
        ASSERT_TRUE(envtest::eventually([] { return IndicationQueue::pendingForTesting() == 0; }));
        // The creations' class at its bound, queued outside a commit and without a wait.
        for (int i = 0; i < bound; ++i)
            pushOf("QVK_InstCreation", i);
        EXPECT_EQ(0, IndicationQueue::roomWaitersForTesting());

        std::string const made = "Made" + std::to_string(round);
        std::future<void> committer = std::async(std::launch::async, [&]() { createComponent(made, round); });
        ASSERT_TRUE(IndicationQueue::waitForRoomWaitersForTesting(1, GUARD_SECONDS));
        // The waiting commit is applied, and holds none of its locks: another commit goes through.
        EXPECT_NE(nullptr, fwk::rep::RepositoryQueryIntf::getInstance(reptest::oidOf(made), true));
        std::future<void> other = std::async(std::launch::async, [&]() { modifyComponent("Changed", round); });
        EXPECT_EQ(std::future_status::ready, other.wait_for(envtest::HANG_GUARD)) << "a commit waits behind it";
        EXPECT_EQ(std::future_status::timeout, committer.wait_for(std::chrono::milliseconds(50)))
            << "the commit waits while the server holds its delivery";

        row.end();
        bool const released = committer.wait_for(envtest::HANG_GUARD) == std::future_status::ready;
        EXPECT_TRUE(released) << "the wait did not end";
        m_Cimom->holdDeliveries(false);
        clock.advance(IndicationQueue::STALL_SECONDS * 1000);  // a waiter left behind ends now
        committer.get();
        other.get();
        std::vector<cimtest::Delivered> const delivered = m_Cimom->delivered();
        IndicationQueue::Counts const after = IndicationQueue::counts();

        EXPECT_EQ(1u, after.roomWaits - before.roomWaits);
        EXPECT_EQ(row.stallDrops ? 1u : 0u, after.dropped - before.dropped);
        // The bound's creations and the commit's, the held deletion and the modification; what an
        // unload discards never arrives (the held deletion does, once the server lets it go).
        std::vector<std::string> creations;
        for (std::size_t i = deliveredBefore; i < delivered.size(); ++i)
            if (delivered[i].indication->getClassName() == "QVK_InstCreation")
                creations.push_back(delivered[i].indication->getProperty("IndicationIdentifier").getValue());
        if (row.discarded) {
            EXPECT_TRUE(creations.empty());
            EXPECT_EQ(static_cast<std::uint64_t>(bound + 2), after.discarded - before.discarded);
            continue;
        }
        ASSERT_EQ(static_cast<std::size_t>(bound + (row.stallDrops ? 0 : 1)), creations.size());
        EXPECT_EQ(row.stallDrops ? "1" : "0", creations.front()) << "the oldest goes at a stall";
        EXPECT_EQ(made + "_LifecycleIndication_" , creations.back().substr(0, made.size() + 21));
        EXPECT_EQ(after.discarded, before.discarded);
        std::vector<std::string> const lines = envtest::logLines();
        bool traced = false;
        for (std::size_t i = logged; i < lines.size(); ++i)
            traced = traced || lines[i].find("waits for room") != std::string::npos;
        EXPECT_TRUE(traced) << "the wait is traced";
    }
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
}

// Several commits wait at once; one unload releases every one of them at once, whatever the
// server does meanwhile.
TEST_F(IndicationRoomTest, AnUnloadReleasesEveryWaitingCommit) {
    cimtest::HeldQueueClock clock;
    constexpr int COMMITTERS = 3;
    m_Cimom->holdDeliveries(true);
    pushOf("QVK_InstDeletion", -1);  // taken into the up-call, which the server holds
    ASSERT_TRUE(envtest::eventually([] { return IndicationQueue::pendingForTesting() == 0; }));
    for (std::size_t i = 0; i < IndicationQueue::CAPACITY_PER_CLASS; ++i)
        pushOf("QVK_InstCreation", static_cast<int>(i));
    std::vector<std::future<void>> committers;
    for (int c = 0; c < COMMITTERS; ++c)
        committers.push_back(std::async(std::launch::async, [this, c]() { createComponent("W" + std::to_string(c), c); }));
    ASSERT_TRUE(IndicationQueue::waitForRoomWaitersForTesting(COMMITTERS, GUARD_SECONDS));
    IndicationQueue::stop(0);
    for (std::future<void>& committer : committers)
        EXPECT_EQ(std::future_status::ready, committer.wait_for(envtest::HANG_GUARD));
    EXPECT_EQ(0, IndicationQueue::roomWaitersForTesting());
    m_Cimom->holdDeliveries(false);
    clock.advance(IndicationQueue::STALL_SECONDS * 1000);
    for (std::future<void>& committer : committers)
        committer.get();
}

} // namespace
