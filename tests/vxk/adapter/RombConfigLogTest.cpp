// The configuration log of the integrated-RAID and initiator-target controller objects, through
// the adapter and the integrated-RAID stand-in (libveltolibtj.so) as the provider loads it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/RombController.h"

namespace {

using vxk::dtype::InternalController;

constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;

class RombConfigLog : public ::testing::Test {
protected:
    void SetUp() override { m_Sandbox.startup(); }
    static vxk::dtype::RombController* controller(uint32_t id) {
        std::unique_ptr<fwk::rep::RepositoryObjectList> roots(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::RombController)));
        if (roots)
            for (fwk::dtype::RepositoryObject* object : *roots) {
                auto* root = dynamic_cast<vxk::dtype::RombController*>(object);
                if (root != nullptr && root->getControllerId() == id) return root;
            }
        return nullptr;
    }
    static std::unique_ptr<InternalController::_FW_CONFIGLOG_DATA> newLog() {
        std::unique_ptr<InternalController::_FW_CONFIGLOG_DATA> log(new InternalController::_FW_CONFIGLOG_DATA);
        std::memset(log.get(), 0x5A, sizeof *log);
        return log;
    }

    adaptertest::AdapterSandbox m_Sandbox;
};

// An initiator-target controller builds no logical drives: the head, the drive entries and no
// logical-drive entry; the controller-line head fields are not written.
TEST_F(RombConfigLog, InitiatorTargetControllerHasDrivesOnly) {
    vxk::dtype::RombController* it = controller(IT_ID);
    ASSERT_NE(nullptr, it);
    auto log = newLog();
    ASSERT_EQ(0u, it->getConfigLogData(*log));
    EXPECT_EQ(IT_ID, log->reserved);
    EXPECT_EQ("Sim IT 8e", std::string(log->productName, strnlen(log->productName, sizeof log->productName)));
    EXPECT_EQ(0, log->ctrlState);
    EXPECT_EQ(0x5A5A, log->flashSize);
    EXPECT_EQ(0x5A, static_cast<uint8_t>(log->reconstructionState[0]));
    EXPECT_EQ(0x5A, static_cast<uint8_t>(log->ldData[0].hotSpare[0]));
    EXPECT_EQ(0x5A5A5A5Au, log->ldData[0].lun);
    EXPECT_EQ(0, log->pdData[0].deviceId);
    EXPECT_EQ(1, log->pdData[1].deviceId);
    EXPECT_STREQ("UNCONFIGURED", log->pdData[0].state);
    EXPECT_EQ(0x5A5A, log->pdData[2].deviceId);
}

// The stand-in does not serve the logical-drive distribution: the integrated-RAID collection ends
// with its status after the head was written.
TEST_F(RombConfigLog, IntegratedRaidCollectionEndsAtAFailedDistribution) {
    vxk::dtype::RombController* ir = controller(IR_ID);
    ASSERT_NE(nullptr, ir);
    auto log = newLog();
    EXPECT_EQ(0x800Eu, ir->getConfigLogData(*log));
    EXPECT_EQ("Sim IR 2i", std::string(log->productName, strnlen(log->productName, sizeof log->productName)));
    EXPECT_EQ(0x5A5A, log->pdData[0].deviceId);
}

}  // namespace
