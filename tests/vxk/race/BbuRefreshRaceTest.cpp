// Batteries refreshed in place while readers race them through the repository (run under
// AddressSanitizer and ThreadSanitizer): every pointer a reader got inside its read lock stays
// valid until it releases the lock, whatever the refreshes and commits replace meanwhile; what
// they replace is reclaimed once no reader can hold it, so the retired memory stays bounded.

#include "tests/vxk/EnclBbuSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using vxk::dtype::BBU;

namespace vxktest {
namespace {

// Every reading of the clock is a full refresh interval after the previous one: each refresh the
// repository asks for reads the battery.
std::atomic<unsigned long long> g_Clock{0};
unsigned long long steppingClock() { return g_Clock.fetch_add(BBU::REFRESH_INTERVAL_MS + 1) + 1; }

constexpr int READERS = 4;
constexpr int ROUNDS = 250;
constexpr int COMMITS = 100;

class BbuRefreshRaceTest : public RepositoryFixture {
protected:
    void SetUp() override {
        RepositoryFixture::SetUp();
        BBU::setClockForTesting(&steppingClock);
        vxk::adap::VexkitAdapter::registerFacade(0, &facade);
        facade.status.batteryType = 1;
        facade.status.voltage = 4050;
        putText(facade.design.mfgName, 12, "SIMPOWER");
        facade.design.serialNo = 4711;
        facade.varyVoltage = true;
        controller = newController(textOid("ctl0"), 0);
        commitCreation(controller);
        _QV_BBU_CONTAINER container;
        vxk::dtype::clearBbuContainer(container);
        container.designInfo = facade.design;
        battery = new BBU(computl::Util::makeOid(controller->getOID(), "Controller 0:BBU 4711"), controller, container);
        oid = battery->getOID();
        commitCreation(battery);
    }
    void TearDown() override {
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        BBU::setClockForTesting(nullptr);
        RepositoryFixture::TearDown();
    }

    EnclFakeFacade facade;
    vxk::dtype::InternalController* controller = nullptr;
    BBU* battery = nullptr;
    fwk::dtype::OID oid;
};

TEST_F(BbuRefreshRaceTest, ReadersKeepTheirPointersAndRetiredMemoryStaysBounded) {
    std::atomic<bool> start(false);
    std::atomic<int> bad(0);
    std::atomic<std::size_t> maxRetired(0);

    std::vector<std::thread> readers;
    for (int r = 0; r < READERS; ++r) {
        readers.emplace_back([&] {
            while (!start.load())
                std::this_thread::yield();
            for (int i = 0; i < ROUNDS; ++i) {
                fwk::rep::RepositoryReadLock lock;
                // Refreshed on the way out of the query; the pointers are this section's.
                auto* bbu = dynamic_cast<BBU*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
                if (bbu == nullptr) {
                    ++bad;
                    continue;
                }
                fwk::dtype::ValueAttribute* voltage = bbu->getValueAttribute(62);
                fwk::dtype::ValueAttribute* name = bbu->getValueAttribute(BBU::KEY_MFG_NAME);
                long long const first = voltage->getIntValue();
                // A second refresh in the same section replaces both: the old ones stay readable.
                fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
                if (voltage->getIntValue() != first || first < 1)
                    ++bad;
                if (name->getStrValue(false) != "SIMPOWER")
                    ++bad;
                if (bbu->getValueAttributeInt(62) < first)
                    ++bad;
                std::size_t const retired = bbu->retiredCountForTesting();
                std::size_t seen = maxRetired.load();
                while (retired > seen && !maxRetired.compare_exchange_weak(seen, retired)) {
                }
            }
        });
    }
    // Commits change the battery meanwhile (the learn-job provider's kind of change set).
    std::thread writer([&] {
        while (!start.load())
            std::this_thread::yield();
        for (int i = 0; i < COMMITS; ++i) {
            auto* change = new BBU(oid, controller);
            change->addAttribute(0, new fwk::dtype::IntegralValue(i));
            commitModification(change);
        }
    });
    start.store(true);
    for (std::thread& reader : readers)
        reader.join();
    writer.join();

    EXPECT_EQ(0, bad.load());
    EXPECT_EQ(0, fwk::dtype::AttributeGrace::openSectionsForTesting());
    // Every refresh replaced two exposed attributes; how many of them were kept at once during the
    // race depends on how the readers were scheduled, so the bound is checked below where it
    // does not.
    int const refreshes = facade.voltageTick.load();
    EXPECT_GE(refreshes, READERS * ROUNDS);
    EXPECT_LE(maxRetired.load(), 2 * static_cast<std::size_t>(refreshes));
    RecordProperty("refreshes", refreshes);
    RecordProperty("maxRetired", static_cast<int>(maxRetired.load()));
    // Sections that follow each other, as requests do: each refresh frees what the sections
    // before it replaced, so what is kept stays at one section's worth however long it runs.
    std::size_t steadyMax = 0;
    for (int i = 0; i < ROUNDS; ++i) {
        fwk::rep::RepositoryReadLock lock;
        auto* bbu = dynamic_cast<BBU*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
        ASSERT_NE(nullptr, bbu);
        (void)bbu->getValueAttribute(62);
        (void)bbu->getValueAttribute(BBU::KEY_MFG_NAME);
        steadyMax = std::max(steadyMax, bbu->retiredCountForTesting());
    }
    EXPECT_LE(steadyMax, 4u);
    // A section left open keeps everything replaced after it began, and only that.
    std::size_t heldBack = 0;
    {
        std::atomic<bool> opened(false), done(false);
        std::thread holder([&] {
            fwk::dtype::AttributeGrace::ReaderSection section;
            opened.store(true);
            while (!done.load())
                std::this_thread::yield();
        });
        while (!opened.load())
            std::this_thread::yield();
        for (int i = 0; i < 10; ++i) {
            fwk::rep::RepositoryReadLock lock;
            auto* bbu = dynamic_cast<BBU*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
            ASSERT_NE(nullptr, bbu);
            (void)bbu->getValueAttribute(62);
            (void)bbu->getValueAttribute(BBU::KEY_MFG_NAME);
        }
        heldBack = battery->retiredCountForTesting();
        done.store(true);
        holder.join();
    }
    EXPECT_GE(heldBack, 18u);
    // With no reader left, the next refresh frees everything retired.
    {
        fwk::rep::RepositoryReadLock lock;
        auto* bbu = dynamic_cast<BBU*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
        ASSERT_NE(nullptr, bbu);
        (void)bbu->getValueAttribute(62);
    }
    battery->refresh();
    EXPECT_EQ(0u, battery->retiredCountForTesting());
}

} // namespace
} // namespace vxktest
