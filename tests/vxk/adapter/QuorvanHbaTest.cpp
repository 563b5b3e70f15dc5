// Controller-line operations of the controller object through the card library against the
// simulated card: argument refusals that must send nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/QuorvanHba.h"

namespace {

using vxk::dtype::InternalController;

class QuorvanHbaOps : public ::testing::Test {
protected:
    void SetUp() override {
        m_Sandbox.startup();
        std::unique_ptr<fwk::rep::RepositoryObjectList> roots(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::QuorvanHba)));
        ASSERT_TRUE(roots != nullptr);
        for (fwk::dtype::RepositoryObject* object : *roots) {
            auto* root = dynamic_cast<vxk::dtype::QuorvanHba*>(object);
            if (root != nullptr && root->getControllerId() == 0) m_Qv = root;
        }
        ASSERT_NE(nullptr, m_Qv);
    }

    adaptertest::AdapterSandbox m_Sandbox;
    vxk::dtype::QuorvanHba* m_Qv = nullptr;
};

TEST_F(QuorvanHbaOps, UnknownArgumentsAreRefusedNotReportedAsDone) {
    std::string jobId = "none";
    for (unsigned type : {0u, 4u, 0x80u}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(InternalController::STATUS_REFUSED, m_Qv->erase(0, type, jobId));
        EXPECT_EQ("none", jobId);
    }
    EXPECT_EQ(1u, m_Qv->initiateAlarmAction(static_cast<InternalController::AlarmAction>(3)));
    uint8_t* none = nullptr;
    EXPECT_EQ(4, m_Qv->getImageType(0, none));
}

// A rebuild update of a drive outside every logical drive is a failure, not a success.
TEST_F(QuorvanHbaOps, RebuildUpdateFailsForADriveWithoutLogicalDrive) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
    ASSERT_TRUE(drives != nullptr);
    int updated = 0, refused = 0;
    for (fwk::dtype::RepositoryObject* drive : *drives) {
        if (dynamic_cast<fwk::dtype::Component*>(drive)->getTopLevelSystem() != m_Qv) continue;
        uint32_t const status = m_Qv->updateOnRebuild(drive);
        // The library answers a failure for a drive it finds in no logical drive; it is passed on.
        ++(status == 0 ? updated : refused);
    }
    EXPECT_GT(updated, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
