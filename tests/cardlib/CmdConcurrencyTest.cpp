// Command handlers on several threads at once: the system health command (which takes no
// controller lock) beside configuration changes on the same controller, and commands for two
// controllers in parallel. Each ends with a consistent configuration.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using CmdConcurrency = CmdTest;

TEST_F(CmdConcurrency, HealthBesideChangesAndTwoControllers) {
    constexpr int ROUNDS = 15;
    std::atomic<int> failures{0};
    std::thread health([&] {
        std::vector<uint8_t> all(132484, 0);
        for (int i = 0; i < ROUNDS; ++i)
            if (send(0, 5, 0, all.data(), 132484) != 0 || qvLe16(all.data(), 0) != 2) ++failures;
    });
    std::thread changes([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            if (pdCmd(10, 8, 1) != 0 || pdCmd(13, 8, 1) != 0) ++failures;
            if (ldCmd(6, 0, 1) != 0 || ldCmd(7, 0, 1) != 0) ++failures;
        }
    });
    std::thread other([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            uint8_t out[516];
            uint32_t ops = 0;
            if (pdCmd(20, 1, 1, &ops, 4, 0, 1) != 0) ++failures;
            if (ldCmd(11, 0, 1, out, 516, 0, 1) != 0x8019) ++failures;  // controller 1 has no LD
        }
    });
    health.join();
    changes.join();
    other.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, pdState(8));
    EXPECT_EQ(0, ldInfo(0).activeBits);
}

}  // namespace
}  // namespace cardlibtest
