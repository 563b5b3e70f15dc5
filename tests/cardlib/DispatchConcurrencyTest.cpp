// Commands for one controller run one at a time; commands for different controllers run in
// parallel. A fake device behind the OS port watches the driver calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

#include "cardlib/base/LibraryUse.h"
#include "cardlib/core/TestHooks.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/env/Eventually.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

class Concurrency : public FakeDeviceTest {
protected:
    void SetUp() override {
        FakeDeviceTest::SetUp();
        ASSERT_EQ(0u, addHardwareCtrlForTest(1, 6, false, FakeDevice::FD));
    }
    static uint32_t readInfo(uint32_t ctrlId) {
        uint8_t buf[64];
        _VK_DCMD_INPUT_T d;
        std::memset(&d, 0, sizeof(d));
        d.opcode = 0x01010000;
        d.flags = VK_DIR_FROM_DEVICE;
        d.dataTransferlength = sizeof(buf);
        d.pData = buf;
        return send(6, 3, ctrlId, &d, sizeof(d));
    }
};

TEST_F(Concurrency, OneControllerAtATime) {
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    m_device.behaviour = [&](qvsas_iocpacket&) {
        int now = ++inFlight;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inFlight;
        return 0;
    };
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (readInfo(0) != 0) ++failures;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(1, most.load());
    EXPECT_EQ(200u, m_device.packets.size());
}

TEST_F(Concurrency, DifferentControllersInParallel) {
    std::mutex mutex;
    std::condition_variable cv;
    bool inside[2] = {false, false};
    bool sawOther[2] = {false, false};
    m_device.behaviour = [&](qvsas_iocpacket& p) {
        const int me = p.hostNo == 5 ? 0 : 1;
        std::unique_lock<std::mutex> lock(mutex);
        inside[me] = true;
        cv.notify_all();
        // Guards against a hang if the two were serialised; the check is sawOther below.
        sawOther[me] = cv.wait_for(lock, envtest::HANG_GUARD, [&] { return inside[1 - me]; });
        return 0;
    };
    uint32_t status[2] = {1, 1};
    std::thread a([&] { status[0] = readInfo(0); });
    std::thread b([&] { status[1] = readInfo(1); });
    a.join();
    b.join();
    EXPECT_EQ(0u, status[0]);
    EXPECT_EQ(0u, status[1]);
    EXPECT_TRUE(sawOther[0]);
    EXPECT_TRUE(sawOther[1]);
}

// A thread entering the library and the unload hook closing it never miss each other: once a
// close found no thread inside, no thread is admitted until the library is opened again (which
// only tests do). A thread admitted while the test holds `closed` set was inside when the close
// counted none.
TEST(LibraryUseRace, NoThreadIsAdmittedOnceACloseFoundNoneInside) {
    std::atomic<bool> closed{false};
    std::atomic<bool> stop{false};
    std::atomic<int> lateAdmissions{0};
    std::vector<std::thread> threads;
    // Two entering threads that step out between stays: on a machine of two busy cores, threads that
    // never leave the library (one descheduled inside its stay) would leave no close a chance to find
    // it idle, and the race would not run.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (unsigned n = 0; !stop.load(); ++n) {
                {
                    const LibraryUse use;
                    if (use.admitted() && closed.load()) ++lateAdmissions;
                }
                if (n % 16 == 0) std::this_thread::yield();
            }
        });
    }
    // Closes until 2,000 found the library idle (or a bound of attempts, on a starved machine).
    int closes = 0;
    for (int i = 0; i < 2000000 && closes < 2000; ++i) {
        if (closeLibraryUnlessInUse() != 0) continue;
        ++closes;
        closed.store(true);
        std::this_thread::yield();
        closed.store(false);
        reopenLibraryForTest();
    }
    stop.store(true);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(0, lateAdmissions.load());
    EXPECT_GT(closes, 0) << "no close found the library idle: the race was not run";
}

}  // namespace
}  // namespace cardlibtest
