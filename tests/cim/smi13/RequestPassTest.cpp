// One CIM request is one pass over the controllers: however many volumes or associations it
// builds, it reads each controller's configuration at most once, and the answers are those of
// requests made one after the other.

#include "standins/drovlib/DrovLib.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"

#include <gtest/gtest.h>

#include <string>

namespace cimtest {
namespace {

// The simulated card's default topology has two controllers.
constexpr uint32_t CONTROLLERS = 2;

class RequestPass : public SimCardHostTest {
protected:
    // Whole-configuration reads (two requests each) of every controller so far.
    std::vector<uint32_t> configReads() {
        std::vector<uint32_t> reads;
        for (uint32_t c = 0; c < CONTROLLERS; ++c)
            reads.push_back(adaptertest::SimCard::get().commandCount(c, DROV_CONFIG_READ_KEY) / 2);
        return reads;
    }
    void expectAtMostOneReadEach(std::vector<uint32_t> const& before, char const* what) {
        std::vector<uint32_t> const after = configReads();
        for (uint32_t c = 0; c < CONTROLLERS; ++c)
            EXPECT_LE(after[c] - before[c], 1u) << what << ", controller " << c;
    }
};

TEST_F(RequestPass, ARequestReadsEachControllersConfigurationAtMostOnce) {
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    ASSERT_TRUE(adaptertest::settleControllerEvents(1));
    std::vector<uint32_t> before = configReads();
    cimhost::Answer const volumes = m_Host->enumerateInstances("root/qvk:QVK_StorageVolume");
    ASSERT_EQ(0, volumes.rc) << volumes.message;
    ASSERT_GE(volumes.items.size(), 2u);
    expectAtMostOneReadEach(before, "EnumerateInstances of the volumes");

    // Each volume on its own, and the enumeration again: the same instances.
    for (std::string const& volume : volumes.items) {
        cimhost::Answer const one = m_Host->getInstance(pathOf(volume));
        ASSERT_EQ(0, one.rc) << one.message;
        ASSERT_EQ(1u, one.items.size());
        EXPECT_EQ(volume, one.items.front());
    }
    EXPECT_EQ(volumes.items, m_Host->enumerateInstances("root/qvk:QVK_StorageVolume").items);

    std::string const controller = m_Host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA").items.front();
    before = configReads();
    cimhost::Answer const associated = m_Host->associators(controller, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, associated.rc) << associated.message;
    EXPECT_FALSE(associated.items.empty());
    expectAtMostOneReadEach(before, "Associators of a controller");
}

} // namespace
} // namespace cimtest
