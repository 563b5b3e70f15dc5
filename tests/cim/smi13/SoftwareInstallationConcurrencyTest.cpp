// Two installs on one controller at once through the CIM host over the simulated card: the second
// is answered "target in use" while the first one's flash is held at the card, and an install on
// another controller meanwhile runs. The order is fixed by holding the first flash at the card.

#include "tests/cim/smi13/SoftwareInstallationFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace ctrltest {
namespace {

constexpr uint32_t FLASH_OPEN = 0x010F0100;
// Only a bound on how long a broken run hangs, not on how fast a good one runs.
constexpr int32_t HOLD_WAIT_MS = 120000;

TEST_F(SoftwareInstallationTest, SecondInstallOnOneControllerIsInUse) {
    std::vector<std::string> const args = {"Image:uint8[]=1|2|3", "InstallOptionsValues:string[]=0"};
    std::string const first = servicePath(0, "QVK_QuorvanHBA");
    FlashRecord const before = lastFlash(0);
    FlashRecord const otherBefore = lastFlash(1);
    adaptertest::SimCard::get().holdRequest(0, FLASH_OPEN);
    std::future<cimhost::Answer> held =
        std::async(std::launch::async, [&]() { return m_Host->invokeMethod(first, "InstallFromByteStream", args); });
    ASSERT_EQ(0, adaptertest::SimCard::get().waitHeld(HOLD_WAIT_MS));
    EXPECT_EQ("6", invoke(first, "InstallFromByteStream", {"Image:uint8[]=9", "InstallOptionsValues:string[]=0"}));
    EXPECT_EQ("0", invoke(servicePath(1, "QVK_QuorvanHBA"), "InstallFromByteStream", args));
    adaptertest::SimCard::get().releaseRequest();
    cimhost::Answer const answer = held.get();
    ASSERT_EQ(0, answer.rc) << answer.message;
    EXPECT_EQ("return = 0", answer.items.at(0));
    FlashRecord const after = lastFlash(0);
    EXPECT_EQ(before.count + 1, after.count);
    EXPECT_EQ(3u, after.size);
    EXPECT_EQ(otherBefore.count + 1, lastFlash(1).count);
    // The controller is free again.
    EXPECT_EQ("0", invoke(first, "InstallFromByteStream", args));
}

} // namespace
} // namespace ctrltest
