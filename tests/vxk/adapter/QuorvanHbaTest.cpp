// Controller-line operations of the controller object through the controller-line facade and the
// card library against the simulated card: what reaches the firmware, and argument refusals that
// must send nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fwk/dtype/IntegralValue.h"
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

TEST_F(QuorvanHbaOps, AlarmActionsReachTheFirmware) {
    auto alarmEnabled = [&] {
        _QV_CTRL_PROP properties{};
        EXPECT_EQ(0u, m_Qv->getControllerProperties(properties));
        return properties.alarmEnable;
    };
    ASSERT_EQ(0u, m_Qv->initiateAlarmAction(InternalController::ALARM_DISABLE));
    EXPECT_EQ(0, alarmEnabled());
    // Silencing a disabled alarm is the firmware's refusal, passed up unchanged.
    EXPECT_EQ(3u, m_Qv->initiateAlarmAction(InternalController::ALARM_SILENCE));
    ASSERT_EQ(0u, m_Qv->initiateAlarmAction(InternalController::ALARM_ENABLE));
    EXPECT_EQ(1, alarmEnabled());
    EXPECT_EQ(0u, m_Qv->initiateAlarmAction(InternalController::ALARM_SILENCE));
}

TEST_F(QuorvanHbaOps, BatteryPropertiesChangeOneFieldEach) {
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    ASSERT_NE(nullptr, facade);
    auto firmware = [&] {
        _QV_BBU_PROPERTIES properties{};
        EXPECT_EQ(0u, facade->getBBUProperties(0, properties));
        return properties;
    };
    struct Row {
        int id;
        long long value;
        uint32_t status;
        uint32_t period, next;
        uint8_t delay, mode;
    } const rows[] = {
        {0, 720, 0, 720, 0, 0, 0},     {1, 30, 0, 720, 30, 0, 0},   {2, 0x1FF, 0, 720, 30, 0xFF, 0},
        {3, 0x8001, 0, 720, 30, 0xFF, 2}, {3, 0x8000, 0, 720, 30, 0xFF, 1}, {3, 5, 0, 720, 30, 0xFF, 0},
        {4, 9, 0x10004, 720, 30, 0xFF, 0},
    };
    _QV_BBU_PROPERTIES start = firmware();
    start.autoLearnPeriod = 0;
    start.nextLearnPeriod = 0;
    start.learnDelayInterval = 0;
    start.autoLearnMode = 0;
    ASSERT_EQ(0u, facade->setBBUProperties(0, start));
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + "/" + std::to_string(row.value));
        fwk::dtype::IntegralValue value(row.value);
        EXPECT_EQ(row.status, m_Qv->setBatteryProperties(row.id, &value));
        _QV_BBU_PROPERTIES const now = firmware();
        EXPECT_EQ(row.period, now.autoLearnPeriod);
        EXPECT_EQ(row.next, now.nextLearnPeriod);
        EXPECT_EQ(row.delay, now.learnDelayInterval);
        EXPECT_EQ(row.mode, now.autoLearnMode);
    }
}

TEST_F(QuorvanHbaOps, PatrolReadModeReadsBackInTheInterfacesNumbers) {
    // 0 manual, 1 automatic, 2 disabled on both sides of the interface; the firmware's own byte
    // numbers automatic and manual the other way round.
    for (int mode : {0, 1, 2, 0}) {
        ASSERT_EQ(0u, m_Qv->SetPatrolReadOpMode(mode)) << mode;
        EXPECT_EQ(static_cast<uint32_t>(mode), m_Qv->GetPatrolReadOpMode()) << mode;
    }
    adaptertest::SimCard::get().injectStatus(0, 0x01070200, 0x03, 1);
    EXPECT_EQ(3u, m_Qv->GetPatrolReadOpMode());
    adaptertest::SimCard::get().clearFaults();
}

TEST_F(QuorvanHbaOps, FirmwareTimeComesFromTheController) {
    uint32_t seconds = 0;
    ASSERT_EQ(0u, m_Qv->getFirmwareTimeSeconds(seconds));
    EXPECT_NE(0u, seconds);
}

}  // namespace
