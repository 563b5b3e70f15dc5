// A running job refreshed in place while readers race it through the repository and the event
// handler's change sets are committed (run under AddressSanitizer and ThreadSanitizer): every
// pointer a reader got inside its reader section stays valid until the section ends, and what the
// refreshes replace is reclaimed once no reader can hold it. The readers refresh as the job classes'
// requests do: in the request's reader section, with no repository read hold (a refresh reads the
// card), so the card funnel's check stays armed.

#include "tests/vxk/NoDriveReadsFacade.h"
#include "tests/vxk/VxkTestSupport.h"

#include "cardlib/records/Endian.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/LifetimeScope.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/Eventually.h"
#include "tests/env/Gate.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace vxktest {
namespace {

constexpr int JOB_READERS = 4;
constexpr int JOB_ROUNDS = 250;
constexpr int JOB_COMMITS = 100;

std::atomic<unsigned> g_JobTick{0};
// Where a progress read can be held, once armed: the card is being read.
envtest::Gate g_ProgressGate;

// The volume's consistency check moves on with every progress read (3/8); nothing else answers.
uint32_t movingCheckEntry(_VK_LIB_CMD_PARAM_T* p) {
    if (p->cmdType == 3 && p->cmd == 8 && p->pData != nullptr && p->dataSize >= sizeof(_QV_LD_PROGRESS)) {
        unsigned const tick = ++g_JobTick;
        g_ProgressGate.pass();
        auto* bytes = static_cast<uint8_t*>(p->pData);
        std::memset(bytes, 0, sizeof(_QV_LD_PROGRESS));
        bytes[0] = qvprogress::LD_CONSISTENCY_CHECK;
        qvSetLe16(bytes, qvprogress::LD_CONSISTENCY_CHECK_PAIR, static_cast<uint16_t>(tick % 65535));
        qvSetLe16(bytes, qvprogress::LD_CONSISTENCY_CHECK_PAIR + 2, static_cast<uint16_t>(tick));
        return 0;
    }
    return 1;
}

class MovingCheckFacade : public NoDriveReadsFacade {
public:
    MovingCheckFacade() { m_commandEntry = &movingCheckEntry; }
    uint32_t getFirmwareTimeSeconds(uint32_t, uint32_t& seconds) override {
        seconds = g_JobTick.load();
        return 0;
    }
};

class JobRefreshRaceTest : public RepositoryFixture {
protected:
    void SetUp() override {
        RepositoryFixture::SetUp();
        vxk::adap::VexkitAdapter::registerFacade(0, &facade);
        controller = new vxk::dtype::QuorvanHba(textOid("ctl0"));
        controller->addAttribute(vxk::dtype::InternalController::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
        commitCreation(controller);
        auto* inventory = new vxk::dtype::Controller(computl::Util::makeOid(controller->getOID(), ":Ctrl"), controller);
        inventory->addAttribute(vxk::dtype::Controller::KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(0));
        inventory->addAttribute(246, new fwk::dtype::IntegralValue(0));
        commitCreation(inventory);
        auto* volume = new vxk::dtype::VirtualDisk(computl::Util::makeOid(controller->getOID(), ":VD0"), controller);
        volume->addAttribute(vxk::dtype::VirtualDisk::KEY_TARGET_ID, new fwk::dtype::IntegralValue(0));
        commitCreation(volume);
        job = new vxk::dtype::CheckConsistencyJobComponent(computl::Util::makeOid("", "7"), 7, 0, controller, "p");
        oid = job->getOID();
        commitCreation(job);
    }
    void TearDown() override {
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        RepositoryFixture::TearDown();
    }

    MovingCheckFacade facade;
    vxk::dtype::InternalController* controller = nullptr;
    vxk::dtype::CheckConsistencyJobComponent* job = nullptr;
    fwk::dtype::OID oid;
};

TEST_F(JobRefreshRaceTest, ReadersKeepTheirPointersWhileTheJobRefreshes) {
    std::atomic<bool> start(false);
    std::atomic<int> bad(0);
    std::atomic<std::size_t> maxRetired(0);
    std::vector<std::thread> readers;
    for (int r = 0; r < JOB_READERS; ++r) {
        readers.emplace_back([&] {
            while (!start.load()) std::this_thread::yield();
            for (int i = 0; i < JOB_ROUNDS; ++i) {
                fwk::rep::LifetimeScope section;
                // Refreshed on the way out of the query, as the job providers read it after the hold.
                fwk::dtype::RepositoryObject* held = fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
                if (held == nullptr) {
                    ++bad;
                    continue;
                }
                fwk::dtype::ValueAttribute* percent = held->getValueAttribute(3);
                fwk::dtype::ValueAttribute* remaining = held->getValueAttribute(12);
                long long const seenPercent = percent->getIntValue();
                long long const seenRemaining = remaining->getIntValue();
                // A second refresh in the same section replaces both: the old ones stay readable.
                fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
                if (percent->getIntValue() != seenPercent || remaining->getIntValue() != seenRemaining)
                    ++bad;
                if (seenPercent < 0 || seenPercent > 100) ++bad;
                std::size_t const retired = held->retiredCountForTesting();
                std::size_t seen = maxRetired.load();
                while (retired > seen && !maxRetired.compare_exchange_weak(seen, retired)) {
                }
            }
        });
    }
    // The event handler's change sets meanwhile (a bare job carrying the changed attributes).
    std::thread writer([&] {
        while (!start.load()) std::this_thread::yield();
        for (int i = 0; i < JOB_COMMITS; ++i) {
            auto* change = new vxk::dtype::CheckConsistencyJobComponent(oid, controller);
            change->setErrorCode(i % 5);
            commitModification(change);
        }
    });
    start.store(true);
    for (std::thread& reader : readers) reader.join();
    writer.join();

    EXPECT_EQ(0, bad.load());
    EXPECT_EQ(0, fwk::dtype::AttributeGrace::openSectionsForTesting());
    EXPECT_EQ(4, job->getValueAttributeInt(5));
    EXPECT_LT(maxRetired.load(), static_cast<std::size_t>(JOB_READERS * JOB_ROUNDS) / 4);
    RecordProperty("maxRetired", static_cast<int>(maxRetired.load()));
    // With no reader left, the next refresh frees everything retired.
    job->refresh();
    EXPECT_EQ(0u, job->retiredCountForTesting());
}

// The event thread commits a job's end (its state and 100 %) while a refresh of the job reads the
// card: the progress that read found, from before the end, is not written over it.
TEST_F(JobRefreshRaceTest, AProgressReadBeforeTheJobsEndWritesNothingOverThatEnd) {
    g_ProgressGate.arm();
    std::thread refresher([&] {
        fwk::rep::LifetimeScope section;
        fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
    });
    ASSERT_TRUE(envtest::eventually([] { return g_ProgressGate.waiting(); }));
    {
        // As the event thread commits an end it has read: no card read of its own.
        fwk::rep::Repository::StoredValuesOnly const stored;
        auto* change = new vxk::dtype::CheckConsistencyJobComponent(oid, controller);
        change->updateJobComponent(vxk::dtype::StorageJobComponent::STATE_COMPLETED, 100);
        commitModification(change);
    }
    g_ProgressGate.open();
    refresher.join();
    EXPECT_EQ(vxk::dtype::StorageJobComponent::STATE_COMPLETED, job->getValueAttributeInt(5));
    EXPECT_EQ(100, job->getValueAttributeInt(3)) << "the refresh wrote the progress it read before the end";
}

}  // namespace
}  // namespace vxktest
