// One CIM request is one pass over the controllers: however many volumes or associations it
// builds, it reads each controller's configuration at most once, and the answers are those of
// requests made one after the other. A drive's Associators sends only what its far ends read of
// the card, each once.

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/DrovLib.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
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

// The far ends of a drive that read the card, and what each reads: the drive's package its SKU (the
// VPD page list, then the page) and its FRU (the standard inquiry), three SCSI frames; the
// controller its patrol read's status; the drive's operational capabilities the drive's allowed
// operations, which the firmware answers itself or, when it does not, the card library works out
// from the drive's information, the configuration (one whole read: its size, then the whole), the
// first logical drive's information and the controller's information. Nothing else, and nothing
// twice: a second read of a record shows here by its key.
TEST_F(RequestPass, ADrivesAssociatorsSendsWhatItsFarEndsReadOnce) {
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::string drive;  // the first drive of controller 0
    for (std::string const& name : m_Host->enumerateInstanceNames("root/qvk:QVK_DiskDrive").items)
        if (drive.empty() && name.find("500605B000000000") != std::string::npos)
            drive = name;
    ASSERT_FALSE(drive.empty());
    struct Read {
        const char* what;
        uint32_t key;
        uint32_t byTheLibrary;  // requests when the card library works the allowed operations out
        uint32_t byTheFirmware;  // requests when the firmware answers them
    } const reads[] = {
        {"SCSI frames of the drive package", DROV_FRAME_KEY(QFI_CMD_PD_SCSI_IO), 3, 3},
        {"patrol read status", QV_DCMD_PR_GET_STATUS, 1, 1},
        {"allowed operations asked of the firmware", QV_DCMD_PD_ALLOWED_OPS, 1, 1},
        {"drive information", QV_DCMD_PD_GET_INFO, 1, 0},
        {"configuration", DROV_CONFIG_READ_KEY, 2, 0},
        {"logical drive information", QV_DCMD_LD_GET_INFO, 1, 0},
        {"controller information", QV_DCMD_CTRL_GET_INFO, 1, 0},
    };
    auto fwAllowedOps = reinterpret_cast<int (*)(uint32_t, int)>(dlsym(RTLD_DEFAULT, "DrovSimCmdSetFwAllowedOps"));
    ASSERT_NE(nullptr, fwAllowedOps);
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    for (bool firmwareAnswers : {false, true}) {
        SCOPED_TRACE(firmwareAnswers ? "the firmware answers the allowed operations" : "the library works them out");
        ASSERT_EQ(0, fwAllowedOps(0, firmwareAnswers ? 1 : 0));
        m_Host->associators(drive, nullptr, nullptr, nullptr, nullptr);  // the far ends looked up once before
        std::vector<uint32_t> before;
        for (Read const& read : reads)
            before.push_back(card.commandCount(0, read.key));
        uint32_t const totalBefore = card.commandTotal(0);
        uint32_t const otherBefore = card.commandTotal(1);
        cimhost::Answer const answer = m_Host->associators(drive, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, answer.rc) << answer.message;
        EXPECT_EQ(9u, answer.items.size());
        uint32_t expectedTotal = 0;
        for (std::size_t i = 0; i < sizeof reads / sizeof reads[0]; ++i) {
            SCOPED_TRACE(reads[i].what);
            uint32_t const expected = firmwareAnswers ? reads[i].byTheFirmware : reads[i].byTheLibrary;
            EXPECT_EQ(expected, card.commandCount(0, reads[i].key) - before[i]);
            expectedTotal += expected;
        }
        EXPECT_EQ(expectedTotal, card.commandTotal(0) - totalBefore) << "no other request";
        EXPECT_EQ(otherBefore, card.commandTotal(1)) << "nothing of the other controller";
    }
    ASSERT_EQ(0, fwAllowedOps(0, 0));
}

} // namespace
} // namespace cimtest
