// The controller root object's operations on controllers discovered from the simulated card: the
// facade sends its commands through the card library's entry point, the card library runs in
// simulation mode, and each test checks both the simulated firmware afterwards and what the
// operation left in the repository.

#include "tests/cardlib/CmdTestSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/os/OsMapping.h"
#include "cardlib/os/PartitionTable.h"
#include "cardlib/records/Endian.h"
#include "env/QelaException.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Spare;
using vxk::dtype::VirtualDisk;

namespace vxktest {
namespace {

// The facade of the controller line over the card library linked into the test: discovery and
// every command go through the library's entry point. The battery and connector steps of
// discovery are left out (their objects are not what these tests look at).
class SimLibFacade : public vxk::adap::VexKitFacade {
public:
    // The controller list is filled by hand with ids 0 and 1, so populating the repository yields
    // two controller roots. Most tests work on controller 0; the test that deletes all volumes
    // needs controller 1 as the one that must stay untouched.
    SimLibFacade() {
        m_commandEntry = &ProcessLibCommand;
        m_ctrlList.count = 2;
        m_ctrlList.ctrlIds[0] = 0;
        m_ctrlList.ctrlIds[1] = 1;
    }
    // The type created here is the one controllerObject() searches the repository for. If another
    // class were returned, the lookup in SetUp would find nothing and every test of the fixture
    // would stop there.
    vxk::dtype::InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                              vxk::adap::_Vxk_System_Info& info) override {
        return new vxk::dtype::QuorvanHba(oid, ctrlId, info);
    }
    // The prefix has 15 digits and the controller id adds the last one, so controller 0 gets
    // 500605B000000000, the value the root object's test expects. The 16-digit length holds for
    // ids 0 to 9.
    std::string getControllerSasAddress(uint32_t ctrlId) override { return "500605B00000000" + std::to_string(ctrlId); }
    void discoverBBU(unsigned, fwk::dtype::TopLevelSystem*) override {}
    void discoverConnectorData(unsigned, fwk::dtype::TopLevelSystem*) override {}
};

// What the drive-job maker was asked for: kind, job number and device id.
struct DriveJobCall {
    InternalController::DriveJobKind kind;
    uint32_t number;
    uint16_t deviceId;
};
// The list stands at namespace scope because the job factory is installed as a plain function
// pointer and can carry no state of its own. SetUp empties it, so index 0 is the first job made in
// the running test.
std::vector<DriveJobCall> g_DriveJobCalls;

// Drive-action jobs as the job classes will build them: the job number's text as the job id.
fwk::dtype::JobComponent* makeTestJob(InternalController::DriveJobKind kind, fwk::dtype::OID oid, uint32_t number,
                                      uint16_t deviceId, fwk::dtype::TopLevelSystem* system) {
    g_DriveJobCalls.push_back({kind, number, deviceId});
    // The two arms build different classes, so one is cast to the common base to give the
    // conditional expression a type. A kind other than REBUILD gets the foreground initialization
    // job.
    fwk::dtype::JobComponent* job = kind == InternalController::DriveJobKind::REBUILD
                                        ? static_cast<fwk::dtype::JobComponent*>(new vxk::dtype::PdRebuildJobComponent(oid, system))
                                        : new vxk::dtype::ForegroundInitializationJobComponent(oid, system);
    // The stored id is the decimal text of the number recorded above. Tests can therefore compare
    // three things with each other: the recorded call, the job object in the repository and the
    // job string the operation returned.
    job->addAttribute(fwk::dtype::JOB_ID_KEY, computl::Util::makeStringValue(std::to_string(number).c_str()));
    return job;
}

// Each test gets a fresh repository, event distributor, data directory and facade, with the
// controllers already discovered. Test bodies act through ctrl, then read the firmware side with
// direct commands and the repository side with the lookup helpers below.
class ControllerOpsTest : public cardlibtest::CmdTest {
protected:
    // The order matters: the data directory is set before the repository is created, the
    // repository and the distributor exist before discovery fills them, and the facade is
    // registered before it populates. The controller lookup comes last because discovery is what
    // creates the object.
    void SetUp() override {
        CmdTest::SetUp();
        g_DriveJobCalls.clear();
        // The counter lives across the tests of the process, so the first test uses ctrlops1, the
        // next ctrlops2, and no test reads files another one left in its directory.
        static std::atomic<int> counter{0};
        m_DataDir = envtest::sandboxDir() + "/ctrlops" + std::to_string(++counter);
        ::mkdir(m_DataDir.c_str(), 0700);
        envtest::useDataDir(m_DataDir);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        m_Facade.reset(makeFacade());
        vxk::adap::VexkitAdapter::registerFacade(0, m_Facade.get());
        m_Facade->populateRepository();
        ctrl = controllerObject(0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the bodies
        // use ctrl without checking it. TearDown still runs.
        ASSERT_NE(nullptr, ctrl);
    }
    // The factory and the registration are withdrawn before the facade is destroyed, so neither
    // outlives the test. Resetting the factory here also covers tests that installed one and ended
    // early on a failed ASSERT. The base TearDown comes last, after everything that sends commands
    // to the simulated card is gone.
    void TearDown() override {
        InternalController::setDriveJobFactory(nullptr);
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        m_Facade.reset();
        CmdTest::TearDown();
    }
    // This hook is called from SetUp and not from a constructor, so an override in a derived
    // fixture is reached. The object returned must be newly allocated, because SetUp hands it to
    // m_Facade, which deletes it.
    virtual SimLibFacade* makeFacade() { return new SimLibFacade(); }

    // Walks the discovered roots and returns the first with the wanted id, or null when there is
    // none. Objects that are not an InternalController are skipped by the cast.
    static InternalController* controllerObject(uint32_t ctrlId) {
        auto list = take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::QuorvanHba)));
        for (fwk::dtype::RepositoryObject* object : list) {
            auto* root = dynamic_cast<InternalController*>(object);
            if (root != nullptr && root->getControllerId() == ctrlId) return root;
        }
        return nullptr;
    }
    // The query is made under ctrl, so the counts the tests check are those of controller 0.
    template <class T>
    std::vector<fwk::dtype::RepositoryObject*> objects() {
        return take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(ctrl, typeid(T)));
    }
    // Finds the object under ctrl whose integer attribute has the given value. With several
    // matches the first is returned; with none, or when the object is not a T, the result is null.
    template <class T>
    T* byInt(int key, long long value) {
        fwk::dtype::IntegralValue wanted(value);
        auto list = take(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(ctrl, wanted, key, typeid(T)));
        return list.empty() ? nullptr : dynamic_cast<T*>(list.front());
    }
    // The lookup is repeated on each call. A test that writes drive(0) after an operation
    // therefore sees what the repository holds then, not an object fetched before the change.
    PhysicalDrive* drive(uint16_t deviceId) { return byInt<PhysicalDrive>(PhysicalDrive::KEY_DEVICE_ID, deviceId); }
    // The drive's firmware state as the simulated card reports it now.
    uint16_t firmwareState(uint16_t deviceId) {
        _QV_PD_INFO info{};
        // A fatal assertion cannot be used in a function that returns a value, so a failed read is
        // recorded as a failure and the test goes on. The record was zeroed first, so the value
        // returned is then not a random one.
        EXPECT_EQ(0u, pdCmd(0, deviceId, 0, &info, sizeof info));
        return info.fwState;
    }
    // True when a new transaction can be opened and ended: nothing was left open.
    static bool transactionsFree() {
        // The result comes from getting to the return at all: opening or ending the probe has to
        // succeed first, and an exception from either makes the calling test fail.
        fwk::dvapi::UpdateTransaction probe;
        probe.end();
        return true;
    }

    // This is the sole owner of the facade. Derived fixtures keep a second, typed pointer to the
    // same object for their settings and must not delete it.
    std::unique_ptr<SimLibFacade> m_Facade;
    // Points to the root object that SetUp found in the repository; the fixture does not delete
    // it.
    InternalController* ctrl = nullptr;
    std::string m_DataDir;
};

// ---- the root object from discovery ----

TEST_F(ControllerOpsTest, DiscoveredRootCarriesTheSummary) {
    // The default topology: arrays 0 and 1, logical drives 0, 1 and 2, one global spare.
    EXPECT_EQ("0", intOf(*ctrl, InternalController::KEY_CONTROLLER_ID));
    EXPECT_EQ("2", intOf(*ctrl, InternalController::KEY_ARRAY_COUNT));
    EXPECT_EQ("3", intOf(*ctrl, InternalController::KEY_LOG_DRV_COUNT));
    EXPECT_EQ("1", intOf(*ctrl, InternalController::KEY_SPARES_COUNT));
    EXPECT_EQ("Sim RAID 8i", strOf(*ctrl, InternalController::KEY_PRODUCT_NAME));
    // The address comes from the facade's override above, its prefix followed by the controller id
    // 0.
    EXPECT_EQ("500605B000000000", strOf(*ctrl, InternalController::KEY_SAS_ADDRESS));
    EXPECT_EQ(computl::Util::makeOidBuf(ctrl->getOID()), strOf(*ctrl, InternalController::KEY_SYSTEM_ID));
    // A controller line controller that builds logical drives: no family flag is set.
    EXPECT_EQ("0", intOf(*ctrl, InternalController::KEY_IT_FLAG));
    EXPECT_EQ("0", intOf(*ctrl, InternalController::KEY_IR2_FLAG));
    EXPECT_EQ("0", intOf(*ctrl, InternalController::KEY_IR3_FLAG));
    EXPECT_FALSE(ctrl->isITCtrlTLS());
    EXPECT_STREQ("productName", ctrl->getAttributeName(17));
    EXPECT_STREQ("systemOid", ctrl->getAttributeName(1));
    EXPECT_STREQ("", ctrl->getAttributeName(16));
    // The same attribute must be reached by its number and by its name, so the name table and the
    // stored attributes have to agree on key 17.
    EXPECT_EQ(ctrl->getAttribute(17), ctrl->getAttributeByName("productName"));
}

TEST_F(ControllerOpsTest, UnreadableInformationLeavesTheFamilyFlagsOut) {
    // The fault has to be in place before the root is constructed, because the constructor is what
    // asks for the controller information. It is cleared before the attributes are checked.
    sim().injectStatus(0, 0x01010000, 0x03, -1);  // controller information
    vxk::adap::_Vxk_System_Info summary;
    summary.productName = "P";
    // This root is built directly on the stack and does not enter the repository, so the
    // discovered controller 0 is not disturbed by a second object with its id.
    vxk::dtype::QuorvanHba root(computl::Util::makeOid(nullptr, "P:1"), 0, summary);
    sim().clearFaults();
    for (int key : {2, 3, 4, 5}) EXPECT_NE("<absent>", intOf(root, key)) << key;
    for (int key : {0, 13, 14, 17}) EXPECT_NE("<absent>", strOf(root, key)) << key;
    // The flags must be absent, not zero. The discovered root shows 0 for a family that does not
    // apply, so a zero here would pass off an unanswered question as an answer.
    for (int key : {16, 18, 19}) EXPECT_EQ("<absent>", intOf(root, key)) << key;
}

TEST_F(ControllerOpsTest, SasAddressOfTheInventoryObject) {
    fwk::rep::RepositoryReadLock lock;  // as the providers that ask hold it
    std::string const address = InternalController::getControllerSasAddress(0);
    EXPECT_FALSE(address.empty());
    EXPECT_EQ(address, strOf(*byInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0),
                             vxk::dtype::Controller::KEY_SAS_ADDRESS));
    // An id without an inventory object gives an empty string and no exception.
    EXPECT_EQ("", InternalController::getControllerSasAddress(77));
}

TEST_F(ControllerOpsTest, BaseFormsOfTheFamilyOperationsRefuse) {
    // The root object's own forms, whatever the family of the discovered controller overrides.
    std::string job = "unchanged";
    // One refused operation per row: a name for the trace, the call, and a piece of text that must
    // occur in the exception's full message.
    struct Row {
        char const* name;
        std::function<void()> call;
        char const* text;
    };
    // The qualified calls such as ctrl->InternalController::erase bypass virtual dispatch. A plain
    // ctrl->erase would run the override of the discovered class, if it has one. The lambdas
    // capture job by reference, so they may run only while this test is active.
    std::vector<Row> const rows = {
        {"erase", [&] { ctrl->InternalController::erase(0, 1, job); },
         "Object not found:  : InternalController::erase"},
        {"alarm", [&] { ctrl->InternalController::initiateAlarmAction(InternalController::ALARM_SILENCE); },
         "InternalController"},
        {"patrol",
         [&] { ctrl->InternalController::initiatePatrolReadAction(InternalController::PATROL_READ_START, false, job); },
         "InternalController::initiatePatrolReadAction"},
        {"cc", [&] { ctrl->InternalController::checkConsistency(0, job, ""); }, "checkConsistency"},
        {"battery", [&] { ctrl->InternalController::startBatteryLearning(); }, "InternalController"},
        {"time", [&] { uint32_t s; ctrl->InternalController::getFirmwareTimeSeconds(s); }, "InternalController"},
        {"raid", [&] { ctrl->InternalController::validateRaidLevel(InternalController::RAID_5); },
         "InternalController"},
        {"selfcheck", [&] { ctrl->InternalController::runSelfCheckTest("1", job); }, "InternalController"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            // Reached when a call returns normally. The failure is recorded without leaving the
            // loop, so the remaining rows are still checked; an exception of another type is not
            // caught here and ends the test.
            ADD_FAILURE() << "no refusal";
        } catch (env::QelaException& e) {
            EXPECT_EQ(2, e.getErrorCode());
            EXPECT_EQ("Object not found: ", e.getErrorString());
            EXPECT_NE(std::string::npos, e.toStr().find(row.text)) << e.toStr();
        }
    }
    // Erase, patrol read, consistency check and self check were all handed the same string. None
    // of them may write to its output when it refuses.
    EXPECT_EQ("unchanged", job);
}

// ---- settings ----

TEST_F(ControllerOpsTest, PropertiesWrittenAndTheInventoryFollows) {
    InternalController::_CTRL_PROPERTIES properties{};
    ASSERT_EQ(0u, ctrl->getControllerProperties(properties));
    // The new rate has to differ from the present one, or a write that did nothing would pass. A
    // present rate of 42 becomes 43, any other becomes 42.
    properties.rebuildRate = static_cast<uint8_t>(properties.rebuildRate == 42 ? 43 : 42);
    ASSERT_EQ(0u, ctrl->setControllerProperties(properties));

    _QV_CTRL_PROP firmware{};
    // Read back with a direct command, past the controller object, so the value is the card's own
    // and not something the object remembered.
    ASSERT_EQ(0u, cardlibtest::send(1, 1, 0, &firmware, sizeof firmware));
    EXPECT_EQ(properties.rebuildRate, firmware.rebuildRate);
    auto* inventory = byInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
    ASSERT_NE(nullptr, inventory);
    // The write must also update the inventory object, which shows the rebuild rate under key 125.
    EXPECT_EQ(std::to_string(properties.rebuildRate), intOf(*inventory, 125));
}

TEST_F(ControllerOpsTest, FailedPropertiesReadLeavesTheRecord) {
    InternalController::_CTRL_PROPERTIES properties;
    // The pattern is neither zero nor a cleared record, so the byte loop below also notices a
    // failed read that merely wiped the caller's structure.
    std::memset(&properties, 0xAB, sizeof properties);
    // One injected failure with status 0x03, which must come back to the caller unchanged as 3.
    sim().injectStatus(0, 0x01020100, 0x03, 1);
    EXPECT_EQ(3u, ctrl->getControllerProperties(properties));
    for (size_t i = 0; i < sizeof properties; ++i) ASSERT_EQ(0xAB, reinterpret_cast<uint8_t*>(&properties)[i]);
}

TEST_F(ControllerOpsTest, PropertiesWithoutInventoryObjectWriteThenThrow) {
    auto* inventory = byInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
    ASSERT_NE(nullptr, inventory);
    // The object to delete is named by a new object with the same OID; its other attributes are
    // not needed.
    commitDeletion(new vxk::dtype::Controller(inventory->getOID(), ctrl));
    InternalController::_CTRL_PROPERTIES properties{};
    ASSERT_EQ(0u, ctrl->getControllerProperties(properties));
    properties.ccRate = static_cast<uint8_t>(properties.ccRate == 17 ? 18 : 17);
    // The firmware is written before the inventory object is looked up. The caller therefore gets
    // an exception with code 1 although the new rate is already in force, which the direct read
    // below confirms.
    EXPECT_EQ(1, failureCode([&] { ctrl->setControllerProperties(properties); }));
    _QV_CTRL_PROP firmware{};
    ASSERT_EQ(0u, cardlibtest::send(1, 1, 0, &firmware, sizeof firmware));
    EXPECT_EQ(properties.ccRate, firmware.ccRate);
    // The exception leaves the operation halfway, so this checks that no transaction stays open
    // behind it.
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerOpsTest, ControllerLineFlushesTheCacheOnlyThroughItsFacade) {
    // The base facade has no cache flush.
    EXPECT_EQ(1u, ctrl->flushCache());
}

// ---- drive operations ----

TEST_F(ControllerOpsTest, OfflineAndOnlineKeepTheDriveInItsArray) {
    std::string job;
    // States the starting point: without it, a drive that was offline already would make the first
    // half of the test pass for the wrong reason.
    ASSERT_EQ(QV_PD_STATE_ONLINE, firmwareState(0));
    ASSERT_EQ(0u, ctrl->initiateDriveAction(0, InternalController::DRIVE_MAKE_OFFLINE, job));
    EXPECT_EQ(QV_PD_STATE_OFFLINE, firmwareState(0));
    // Firmware and repository are compared separately, because the operation has to change the
    // card and then carry the new state over to the drive object.
    EXPECT_EQ(std::to_string(QV_PD_STATE_OFFLINE), intOf(*drive(0), PhysicalDrive::KEY_FW_STATE));

    ASSERT_EQ(0u, ctrl->initiateDriveAction(0, InternalController::DRIVE_MAKE_ONLINE, job));
    EXPECT_EQ(QV_PD_STATE_ONLINE, firmwareState(0));
    EXPECT_EQ(std::to_string(QV_PD_STATE_ONLINE), intOf(*drive(0), PhysicalDrive::KEY_FW_STATE));
    // Neither action starts a job, so the output string keeps its initial empty value.
    EXPECT_TRUE(job.empty());
}

TEST_F(ControllerOpsTest, RefusedActionsSendNothing) {
    std::string job = "kept";
    // The counter is taken before the calls and compared after them. A status alone could not tell
    // a refusal made in the library's caller from one made by the firmware.
    uint32_t const before = sim().commandCount(0, 0x02030100);
    // Drive 10 is unconfigured: it cannot be taken offline; 9 is no action.
    EXPECT_EQ(1u, ctrl->initiateDriveAction(10, InternalController::DRIVE_MAKE_OFFLINE, job));
    EXPECT_EQ(1u, ctrl->initiateDriveAction(10, static_cast<InternalController::DriveAction>(9), job));
    EXPECT_EQ(InternalController::STATUS_REFUSED, ctrl->setDriveState(10, InternalController::PD_STATE_HOT_SPARE));
    EXPECT_EQ(before, sim().commandCount(0, 0x02030100));
    EXPECT_EQ("kept", job);
}

TEST_F(ControllerOpsTest, FailedActionChangesNoObject) {
    std::string job = "kept";
    // The factory is installed although no job is expected. The missing job object at the end is
    // then due to the failed command and not to the lack of a factory.
    InternalController::setDriveJobFactory(&makeTestJob);
    sim().injectStatus(0, 0x02040100, 0x0C, 1);  // rebuild start
    // The drive is failed first so that a rebuild is permitted and the command really goes out.
    // Status 0x0C then shows that the injected answer was reached; a local refusal would give 1.
    ASSERT_EQ(0, sim().failDrive(0, 1));
    EXPECT_EQ(0x0Cu, ctrl->initiateDriveAction(1, InternalController::DRIVE_START_REBUILD, job));
    EXPECT_EQ("kept", job);
    EXPECT_TRUE(objects<vxk::dtype::PdRebuildJobComponent>().empty());
}

TEST_F(ControllerOpsTest, RebuildRecordsTheJobAndRefreshesVolumesAndDrive) {
    InternalController::setDriveJobFactory(&makeTestJob);
    ASSERT_EQ(0, sim().failDrive(0, 1));
    std::string job;
    // On success the operation sends the command, has the factory build the job, stores that job,
    // and reads the affected logical drives and the drive back into the repository. The checks
    // below follow these results one by one.
    ASSERT_EQ(0u, ctrl->initiateDriveAction(1, InternalController::DRIVE_START_REBUILD, job));
    EXPECT_EQ(QV_PD_STATE_REBUILD, firmwareState(1));

    auto jobs = objects<vxk::dtype::PdRebuildJobComponent>();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(job, strOf(*jobs.front(), 0));
    EXPECT_FALSE(job.empty());
    ASSERT_EQ(1u, g_DriveJobCalls.size());
    EXPECT_EQ(InternalController::DriveJobKind::REBUILD, g_DriveJobCalls[0].kind);
    EXPECT_EQ(1, g_DriveJobCalls[0].deviceId);
    // The returned text, the id in the stored job and the number given to the factory must all be
    // the same job.
    EXPECT_EQ(std::to_string(g_DriveJobCalls[0].number), job);
    EXPECT_EQ(std::to_string(QV_PD_STATE_REBUILD), intOf(*drive(1), PhysicalDrive::KEY_FW_STATE));
    // The logical drives on the drive were read back: degraded while the rebuild runs.
    VirtualDisk* vd = byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 0);
    ASSERT_NE(nullptr, vd);
    EXPECT_NE(std::to_string(QV_LD_STATE_OPTIMAL), intOf(*vd, VirtualDisk::KEY_STATE));
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerOpsTest, RebuildUnderAVolumeTheRepositoryLacksRecordsOnlyTheJob) {
    InternalController::setDriveJobFactory(&makeTestJob);
    VirtualDisk* vd = byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 0);
    ASSERT_NE(nullptr, vd);
    commitDeletion(new VirtualDisk(vd->getOID(), ctrl));
    // Taken before the drive fails. At the end the firmware reports a rebuild while the repository
    // must still show this earlier state.
    std::string const stateBefore = intOf(*drive(1), PhysicalDrive::KEY_FW_STATE);
    ASSERT_EQ(0, sim().failDrive(0, 1));
    std::string job;
    ASSERT_EQ(0u, ctrl->initiateDriveAction(1, InternalController::DRIVE_START_REBUILD, job));
    EXPECT_EQ(QV_PD_STATE_REBUILD, firmwareState(1));
    auto jobs = objects<vxk::dtype::PdRebuildJobComponent>();
    ASSERT_EQ(1u, jobs.size());
    // The job is stored even though the refresh cannot be completed, so the caller can still
    // follow the rebuild that the card has started.
    EXPECT_EQ(job, strOf(*jobs.front(), 0));
    // The refresh stops at the first volume it cannot find: the drive keeps what it showed.
    EXPECT_EQ(stateBefore, intOf(*drive(1), PhysicalDrive::KEY_FW_STATE));
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerOpsTest, FormatReturnsItsJob) {
    InternalController::setDriveJobFactory(&makeTestJob);
    std::string job = "kept";
    // Without the firmware's own answer the format bit is never set: refused, nothing sent.
    EXPECT_EQ(1u, ctrl->initiateDriveAction(10, InternalController::DRIVE_FORMAT, job));
    EXPECT_EQ("kept", job);
    // From here the allowed operations of controller 0 come from the firmware's own answer, which
    // offers the format bit for drive 10, so the same call now succeeds.
    ASSERT_EQ(0, simCmd().setFwAllowedOps(0, 1));
    ASSERT_EQ(0u, ctrl->initiateDriveAction(10, InternalController::DRIVE_FORMAT, job));
    // The count covers both attempts: exactly one command means that the refused first call sent
    // nothing.
    EXPECT_EQ(1u, sim().commandCount(0, 0x02050100));
    auto jobs = objects<vxk::dtype::ForegroundInitializationJobComponent>();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(job, strOf(*jobs.front(), 0));
    ASSERT_EQ(1u, g_DriveJobCalls.size());
    EXPECT_EQ(InternalController::DriveJobKind::FORMAT, g_DriveJobCalls[0].kind);
    EXPECT_EQ(10, g_DriveJobCalls[0].deviceId);
    EXPECT_EQ(std::to_string(g_DriveJobCalls[0].number), job);
}

TEST_F(ControllerOpsTest, RemovalAndFormatAbortNeedNoAllowedBit) {
    // Drive 10 is unconfigured: the bits of the other actions are clear on it (online, offline,
    // rebuild, format), yet preparing it for removal, undoing that and aborting a format are sent.
    uint32_t allowed = 0;
    ASSERT_EQ(0u, m_Facade->getPDAllowedOperations(0, 10, allowed));
    // Bits 1 and 12 are two of the clear ones. Checking them first gives the later calls their
    // meaning: the commands go out although these permissions are missing.
    EXPECT_EQ(0u, allowed & ((1u << 1) | (1u << 12)));
    struct Case {
        InternalController::DriveAction action;
        uint32_t opcode;
    };
    Case const cases[] = {
        {InternalController::DRIVE_PREPARE_REMOVAL, 0x02090100},
        {InternalController::DRIVE_UNDO_PREPARE_REMOVAL, 0x02090200},
        {InternalController::DRIVE_ABORT_FORMAT, 0x02050200},
    };
    // The returned status is not checked, since the firmware may refuse the request for this
    // drive. What counts is that the counter of the action's opcode rises by one and that no job
    // text is written.
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        uint32_t const before = sim().commandCount(0, c.opcode);
        std::string job = "kept";
        ctrl->initiateDriveAction(10, c.action, job);  // the firmware's answer is its own
        EXPECT_EQ(before + 1, sim().commandCount(0, c.opcode));
        EXPECT_EQ("kept", job);
    }
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerOpsTest, LocateAndReplaceReachTheFirmware) {
    uint32_t const locates = sim().commandCount(0, 0x02070100);
    EXPECT_EQ(0u, ctrl->locateDrive(3, 10));
    EXPECT_EQ(0u, ctrl->stopDriveLocate(3));
    // Read after both the start and the stop, so a rise of one also shows that stopping is not
    // counted under the same opcode.
    EXPECT_EQ(locates + 1, sim().commandCount(0, 0x02070100));
    // Drive 10 replaces nothing: the array has no missing row.
    EXPECT_NE(0u, ctrl->replaceMissingDrive(10, 0, 0));
    // A drive that does not exist fails its sequence-number read.
    EXPECT_NE(0u, ctrl->replaceMissingDrive(200, 0, 0));
}

// ---- hot spares ----

TEST_F(ControllerOpsTest, GlobalSpareCreatedAndRemoved) {
    // Drive 10 starts as an unconfigured drive that may become a spare. The test takes it through
    // the full circle and ends in the state it began with.
    ASSERT_EQ(1u, ctrl->isPDMakeSpareAllowed(10));
    ASSERT_EQ(0u, ctrl->createGlobalHotspare(drive(10)));
    EXPECT_EQ(QV_PD_STATE_HOT_SPARE, firmwareState(10));
    EXPECT_EQ(std::to_string(QV_PD_STATE_HOT_SPARE), intOf(*drive(10), PhysicalDrive::KEY_FW_STATE));
    // The OID text is built from the controller id and the device id, here 0 and 10. Later calls
    // that name the same spare depend on this form.
    fwk::dtype::RepositoryObject* spare =
        fwk::rep::RepositoryQueryIntf::getInstance(computl::Util::makeOid("", "Controller 0:Spare10"), false);
    ASSERT_NE(nullptr, spare);
    EXPECT_EQ("10", intOf(*spare, Spare::KEY_DEVICE_ID));
    EXPECT_EQ(1u, ctrl->isPDRemoveSpareAllowed(10));

    ASSERT_EQ(0u, ctrl->removeHotSpare(spare));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, firmwareState(10));
    EXPECT_EQ(std::to_string(QV_PD_STATE_UNCONFIGURED_GOOD), intOf(*drive(10), PhysicalDrive::KEY_FW_STATE));
    // The spare is looked up again by its OID, because after the removal the earlier pointer must
    // no longer be relied on.
    EXPECT_EQ(nullptr,
              fwk::rep::RepositoryQueryIntf::getInstance(computl::Util::makeOid("", "Controller 0:Spare10"), false));
}

TEST_F(ControllerOpsTest, SpareDataOnlyForSpares) {
    Spare* spare = nullptr;
    // For a drive that is no spare the status says so and the output pointer keeps its null value.
    EXPECT_EQ(InternalController::STATUS_NOT_SUPPORTED, ctrl->createGlobalHotSpareData(10, &spare));
    EXPECT_EQ(nullptr, spare);
    ASSERT_EQ(0u, ctrl->createGlobalHotSpareData(7, &spare));  // the topology's global spare
    // On success the caller owns the new object, so it is taken over at once and freed when the
    // test ends.
    std::unique_ptr<Spare> owned(spare);
    EXPECT_EQ("Controller 0:Spare7", computl::Util::makeOidBuf(owned->getOID()));
    EXPECT_EQ(0u, ctrl->isPDRemoveSpareAllowed(10));
}

TEST_F(ControllerOpsTest, FailedSpareCommandChangesNothing) {
    sim().injectStatus(0, 0x04040000, 0x03, 1);
    // The injected status 3 must come back unchanged, with neither the firmware state of the drive
    // nor the set of spare objects altered.
    EXPECT_EQ(3u, ctrl->createGlobalHotspare(drive(10)));
    EXPECT_EQ(QV_PD_STATE_UNCONFIGURED_GOOD, firmwareState(10));
    EXPECT_TRUE(objects<Spare>().size() == 1u);  // only the discovered one
}

TEST_F(ControllerOpsTest, VolumesOfADrive) {
    // The returned list belongs to the caller and is freed here. Drive 0 belongs to an array that
    // carries the logical drives 0 and 1, so both appear, in that order.
    std::unique_ptr<fwk::rep::RepositoryObjectList> volumes(ctrl->getAssociatedVolumes(drive(0)->getOID()));
    ASSERT_EQ(2u, volumes->size());
    EXPECT_EQ("0", intOf(*volumes->front(), VirtualDisk::KEY_TARGET_ID));
    EXPECT_EQ("1", intOf(*volumes->back(), VirtualDisk::KEY_TARGET_ID));
    // A drive without volumes gives an empty list, not null, while an OID that names no drive
    // throws with code 1.
    volumes.reset(ctrl->getAssociatedVolumes(drive(10)->getOID()));
    EXPECT_TRUE(volumes->empty());
    EXPECT_EQ(1, failureCode([&] { ctrl->getAssociatedVolumes(computl::Util::makeOid("", "no such drive")); }));
}

// ---- volume maintenance ----

TEST_F(ControllerOpsTest, CachePolicyByteWritten) {
    // Each row gives the three policies, the expected status and the byte written. For 2,2,0 the
    // byte 0x7D is 0x0C + 0x11 + 0x60: 0x0C holds the read bits and 0x60 the I/O bits, the same
    // masks the logical drive's log test uses below, and 0x11 is what remains for the write
    // policy.
    struct Row {
        int read, write, io;
        uint32_t status;
        uint8_t written;
    } const rows[] = {{2, 2, 0, 0, 0x7D}, {0, 0, 3, 0, 0x00}, {1, 1, 1, 0, 0x45}, {3, 0, 0, 0x10004, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(std::to_string(row.read) + "," + std::to_string(row.write) + "," + std::to_string(row.io));
        uint32_t const writes = sim().commandCount(0, 0x03040000);
        uint32_t const status =
            ctrl->setCachePolicy(2, static_cast<InternalController::ReadPolicy>(row.read),
                                 static_cast<InternalController::WritePolicy>(row.write),
                                 static_cast<InternalController::IOPolicy>(row.io));
        EXPECT_EQ(row.status, status);
        _QV_LD_INFO info{};
        ASSERT_EQ(0u, ldCmd(0, 2, 0, &info, sizeof info));
        // The written byte is compared only when the call succeeded. The row with read policy 3 is
        // refused, so its last column has no meaning and the command counter must stand still
        // instead.
        if (status == 0)
            EXPECT_EQ(row.written, info.ldConfig.properties.defaultCachePolicy);
        else
            EXPECT_EQ(writes, sim().commandCount(0, 0x03040000));
    }
}

TEST_F(ControllerOpsTest, MissingVolumeReportedAs4098) {
    // Logical drive 9 does not exist, and the operation turns that into its own status.
    EXPECT_EQ(InternalController::STATUS_NO_SUCH_VOLUME, ctrl->setDiskCachePolicy(9, 1));
    _QV_LD_INFO info{};
    ASSERT_EQ(0u, ldCmd(0, 1, 0, &info, sizeof info));
    ASSERT_EQ(0u, ctrl->setDiskCachePolicy(1, 2));
    // The record is read again after the change, because the copy from above still holds the old
    // policy.
    ASSERT_EQ(0u, ldCmd(0, 1, 0, &info, sizeof info));
    EXPECT_EQ(2, info.ldConfig.properties.diskCachePolicy);
}

TEST_F(ControllerOpsTest, AtomicityNeedsControllerSupport) {
    auto* inventory = byInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
    ASSERT_NE(nullptr, inventory);
    // The refusal can be tested only while key 272 of the inventory object is 0. The opposite case
    // is covered by AtomicityTest, which sets the key to 1 itself.
    if (intOf(*inventory, 272) != "0") GTEST_SKIP() << "the simulated controller reports atomicity";
    EXPECT_EQ(0u, ctrl->isAtomicitySupported());
    EXPECT_EQ(InternalController::STATUS_NOT_SUPPORTED, ctrl->enableOrDisableAtomicWrite(0, QV_ATOMICITY_TYPE_1));
}

TEST_F(ControllerOpsTest, LocateAndSuspendStatusesPassThrough) {
    EXPECT_EQ(0u, ctrl->locateVolume(0, 5));
    EXPECT_EQ(0u, ctrl->stopLocateVolume(0));
    // The status 50 is passed to the caller as it is, neither translated nor replaced by a general
    // error.
    sim().injectStatus(0, 0x03120200, 50, 1);
    EXPECT_EQ(50u, ctrl->suspendResumeVolumeConsistencyCheck(0, "3"));
    // A volume that does not exist fails its sequence-number read before anything is sent.
    uint32_t const sent = sim().commandCount(0, 0x03120200);
    EXPECT_NE(0u, ctrl->suspendResumeBackgroundInitializationJob(9, "32770"));
    EXPECT_EQ(sent, sim().commandCount(0, 0x03120200));
    EXPECT_EQ(0u, ctrl->startEnclosureLocate(252));
}

// ---- event log ----

TEST_F(ControllerOpsTest, EventLogReadAndCleared) {
    // The default topology starts with an empty log: three events are logged first.
    using LogEvent = uint32_t (*)(uint32_t, uint16_t, uint16_t, int8_t, const char*);
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so the events go
    // into the same simulated card the controller talks to and not into a second copy. The cast is
    // unchecked: the signature in LogEvent has to match the exported function.
    auto logEvent = reinterpret_cast<LogEvent>(
        ::dlsym(::dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD), "DrovSimLogEvent"));
    ASSERT_NE(nullptr, logEvent);
    for (char const* text : {"first", "second", "third"}) ASSERT_NE(0u, logEvent(0, 16, QV_EVT_LOCALE_CTRL, 0, text));
    InternalController::_FW_EVT_LOG_INFO sequence{};
    ASSERT_EQ(0u, ctrl->getEventSequenceInformation(sequence));
    _QV_EVT_LOG_INFO info{};
    // The sequence record is kept as plain bytes. Copying it into the structure avoids reading
    // those bytes through a pointer of another type.
    std::memcpy(&info, sequence.bytes, sizeof info);
    uint32_t count = 0;
    _QV_EVT_LOG_INFO again{};
    ASSERT_EQ(0u, ctrl->getEventCount(count, again));
    // Both ends belong to the log, hence the added one: an oldest number of 5 and a newest of 7
    // make 3 events.
    EXPECT_EQ(info.newestSeqNum - info.oldestSeqNum + 1, count);

    // The next call starts two events before the newest, so the log has to hold at least three.
    ASSERT_GE(count, 3u);
    std::list<InternalController::_FW_EVT_LOG> events;
    ASSERT_EQ(0u, ctrl->getEventDetails(events, info.newestSeqNum - 2, 3));
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(info.newestSeqNum - 2, events.front().seqNum);
    EXPECT_EQ(info.newestSeqNum, events.back().seqNum);
    EXPECT_EQ("third", events.back().description);
    EXPECT_EQ(16u, events.back().code);
    EXPECT_EQ(QV_EVT_LOCALE_CTRL, events.back().locale);
    // Asking for more than the log holds appends what there is.
    events.clear();
    // Starting one before the newest leaves two events, although five are asked for. The shorter
    // answer still counts as success.
    ASSERT_EQ(0u, ctrl->getEventDetails(events, info.newestSeqNum - 1, 5));
    EXPECT_EQ(2u, events.size());
    InternalController::_FW_EVT_LOG one;
    ASSERT_EQ(0u, ctrl->getEventInfo(one, info.newestSeqNum));
    EXPECT_EQ(info.newestSeqNum, one.seqNum);
    // Past the newest event: no event comes back (an empty answer gives 0xFFFFFFFF).
    EXPECT_NE(0u, ctrl->getEventInfo(one, info.newestSeqNum + 1000));

    ASSERT_EQ(0u, ctrl->clearLog());
    InternalController::_FW_EVT_LOG_INFO cleared{};
    ASSERT_EQ(0u, ctrl->getEventSequenceInformation(cleared));
    _QV_EVT_LOG_INFO after{};
    std::memcpy(&after, cleared.bytes, sizeof after);
    // Clearing the log moves the recorded clear position forward, which proves the command took
    // effect without relying on the number of events left.
    EXPECT_GT(after.clearSeqNum, info.clearSeqNum);
}

TEST_F(ControllerOpsTest, ConfigurationLogOfADrive) {
    InternalController::_FW_CONFIGLOG_PD_DATA data;
    std::memset(&data, 0, sizeof data);
    ASSERT_EQ(0u, ctrl->getConfigLogPdData(0, data));
    EXPECT_STREQ("ONLINE", data.state);
    // The interface nibble of the drive record by the log's table (1 SCSI, 2 SAS, 3 SATA).
    _QV_PD_INFO info{};
    ASSERT_EQ(0u, pdCmd(0, 0, 0, &info, sizeof info));
    char const* const interfaces[] = {"UNKNOWN", "SCSI", "SAS", "SATA", "FC"};
    // The shift keeps the top four bits, for example 0x2000 >> 12 = 2, which selects SAS. The
    // bound is asserted first because the value indexes a table of five entries.
    ASSERT_LT(info.ddfState >> 12, 5);
    EXPECT_STREQ(interfaces[info.ddfState >> 12], data.interfaceType);
    EXPECT_EQ(0, data.deviceId);
    EXPECT_EQ(252, data.enclosureId);
    // At least one address must be reported before the first entry is read.
    ASSERT_GE(data.sasAddressCount, 1);
    EXPECT_EQ(16u, std::strlen(data.sasAddress[0]));
    ASSERT_EQ(0u, ctrl->getConfigLogPdData(7, data));
    EXPECT_STREQ("HOT_SPARE", data.state);

    // The record now holds a pattern, so the checks after a missing drive and after the enclosure
    // can tell untouched fields from ones set to zero. The two-byte device id then reads 0x5A5A.
    std::memset(&data, 0x5A, sizeof data);
    EXPECT_NE(0u, ctrl->getConfigLogPdData(200, data));
    EXPECT_EQ(0x5A, static_cast<uint8_t>(data.state[0]));
    // The enclosure of the drive list is no drive of the log: its entry stays as it was.
    EXPECT_EQ(InternalController::CONFIGLOG_NOT_A_DISK, ctrl->getConfigLogPdData(252, data));
    EXPECT_EQ(0x5A, static_cast<uint8_t>(data.state[0]));
    EXPECT_EQ(0x5A5A, data.deviceId);

}

TEST_F(ControllerOpsTest, ConfigurationLogOfALogicalDrive) {
    InternalController::_FW_CONFIGLOG_LD_DATA ld;
    std::memset(&ld, 0, sizeof ld);
    ASSERT_EQ(0u, ctrl->getConfigLogLdData(0, ld));
    _QV_LD_INFO info{};
    ASSERT_EQ(0u, ldCmd(0, 0, 0, &info, sizeof info));
    // The comparison is limited to the field's size because a name may fill it with no terminating
    // zero. The failure message builds its string with the same length for the same reason.
    EXPECT_EQ(0, std::strncmp("database", ld.name, sizeof ld.name)) << std::string(ld.name, sizeof ld.name);
    EXPECT_STREQ("5", ld.raidLevel);
    EXPECT_STREQ("OPTIMAL", ld.state);
    // The stripe size is stored as a power of two in units of 512 bytes: a stored 7 gives 512 << 7
    // = 65536.
    EXPECT_EQ(512u << info.ldConfig.stripeSize, ld.stripeSize);
    // The size is in 512-byte blocks and the log wants MiB: 2048 blocks are 1048576 bytes, and
    // shifting right by 20 gives 1.
    EXPECT_EQ((info.size * 512) >> 20, ld.sizeMB);
    ASSERT_EQ(3, ld.cachePolicyCount);
    // The texts of the current cache policy byte.
    uint8_t const policy = info.ldConfig.properties.currentCachePolicy;
    // Bit 0x08 is tested before 0x04 because both may be set together: 0x0C has to read as
    // adaptive and not as plain read ahead.
    EXPECT_STREQ((policy & 0x08) ? "Adaptive Read Ahead" : (policy & 0x04) ? "Read Ahead" : "No Read Ahead",
                 ld.cachePolicy[0]);
    EXPECT_STREQ((policy & 0x60) ? "Cached IO" : "Direct IO", ld.cachePolicy[2]);

    // Unlike the drive log, which reports a missing drive by its status, a missing logical drive
    // makes this call throw with code 1.
    EXPECT_EQ(1, failureCode([&] { ctrl->getConfigLogLdData(9, ld); }));
}

// ---- deletion of every volume ----

TEST_F(ControllerOpsTest, DeletingAllVolumesKillsOnlyThisControllersRunningJobs) {
    constexpr int STATE_KEY = 5;  // the job's CIM JobState
    InternalController* other = controllerObject(1);
    ASSERT_NE(nullptr, other);
    // Stored jobs refresh as rebuild jobs when read: they need a job id, and with no affected
    // element the refresh leaves them as they are.
    using vxk::dtype::StorageJobComponent;
    // Stores a running job under the given controller and returns its OID, not the object, so that
    // the test can fetch the job again after the deletion has changed it.
    auto runningJob = [](char const* oidText, char const* jobId, InternalController* system) {
        fwk::dtype::OID oid = computl::Util::makeOid(nullptr, oidText);
        auto* job = new vxk::dtype::PdRebuildJobComponent(oid, system);
        job->addAttribute(StorageJobComponent::KEY_JOB_ID, computl::Util::makeStringValue(jobId));
        job->addAttribute(StorageJobComponent::KEY_AFFECTED_ELEMENT, computl::Util::makeStringValue(""));
        job->addAttribute(STATE_KEY, new fwk::dtype::IntegralValue(InternalController::JOB_STATE_RUNNING));
        commitCreation(job);
        return oid;
    };
    fwk::dtype::OID const own = runningJob("job-own", "7", ctrl);
    fwk::dtype::OID const foreign = runningJob("job-other", "8", other);
    // Both jobs are running at this point and differ only in their controller, so a change to the
    // second one would show that the selection ignores the owner.
    ASSERT_EQ(0u, ctrl->deleteAllVolumes());
    EXPECT_TRUE(objects<VirtualDisk>().empty());
    // The lock is held while the two job objects are fetched and their states are read.
    fwk::rep::RepositoryReadLock lock;
    fwk::dtype::RepositoryObject* killed = fwk::rep::RepositoryQueryIntf::getInstance(own, false);
    fwk::dtype::RepositoryObject* untouched = fwk::rep::RepositoryQueryIntf::getInstance(foreign, false);
    ASSERT_NE(nullptr, killed);
    ASSERT_NE(nullptr, untouched);
    EXPECT_EQ(std::to_string(InternalController::JOB_STATE_KILLED), intOf(*killed, STATE_KEY));
    EXPECT_EQ(std::to_string(InternalController::JOB_STATE_RUNNING), intOf(*untouched, STATE_KEY));
}

// ---- foreign configurations ----

TEST_F(ControllerOpsTest, NoForeignConfigurationChangesNothing) {
    InternalController::_ImportableConfiguration config;
    EXPECT_EQ(0u, ctrl->getImportableConfiguration(config));
    EXPECT_TRUE(config.arrays.empty());
    EXPECT_TRUE(config.spares.empty());
    // With nothing to import or clear, both operations report success.
    EXPECT_EQ(0u, ctrl->importForeignConfiguration());
    EXPECT_EQ(0u, ctrl->clearForeignConfiguration());
    sim().injectStatus(0, 0x04060100, 0x03, 1);
    // Even with no foreign configuration present the firmware is asked, and its failure reaches
    // the caller.
    EXPECT_EQ(3u, ctrl->clearForeignConfiguration());
}

// A controller with foreign configurations: the scan and the previews are the facade's, built
// from the native configuration the card reports with foreign arrays, a spanning logical drive
// and spares appended.
class ForeignFacade : public SimLibFacade {
public:
    // The number of foreign configurations the scan reports. It can be changed after SetUp and
    // applies from the next scan on.
    uint32_t foreignCount = 3;
    // Each index is recorded before the result is chosen, so these lists contain the attempts that
    // failed too.
    std::vector<int> imported;
    std::vector<int> cleared;
    // The index passed in is 8 bits wide, so it cannot equal 0xFFFF: with this default no import
    // fails.
    uint32_t failImportOf = 0xFFFF;
    uint32_t failClearOf = 0xFFFF;

    uint32_t scanForeignConfig(uint32_t, _QV_FOREIGN_CFG_GUIDS& guids) override {
        std::memset(&guids, 0, sizeof guids);
        guids.count = foreignCount;
        return 0;
    }
    // Every index gets the same preview. On success the buffer passes to the caller, who has to
    // free it as a uint8_t array; when the native configuration cannot be read, the output pointer
    // is left alone.
    uint32_t previewForeignConfig(uint32_t ctrlId, uint8_t, _QV_CONFIG_DATA*& out) override {
        _QV_CONFIG_DATA* native = nullptr;
        uint32_t const status = getConfigurationData(ctrlId, native, true, 0);
        // The native buffer is taken over before the status is looked at, so it is freed on the
        // failure path as well. A null pointer needs no special case.
        std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(native));
        if (status != 0) return status;
        out = reinterpret_cast<_QV_CONFIG_DATA*>(buildPreview(*native).release());
        return 0;
    }
    uint32_t importForeignConfig(uint32_t, uint8_t index) override {
        imported.push_back(index);
        return index == failImportOf ? 0x0C : 0;
    }
    uint32_t clearForeignConfig(uint32_t, uint8_t index) override {
        cleared.push_back(index);
        return index == failClearOf ? 0x0C : 0;
    }

private:
    // Native arrays, then foreign arrays 20 (drives 30, 31), 21 (drive 32 and a 0x00FF slot) and
    // 22 (drive 33); native logical drives, then one logical drive spanning 20 and 21; native
    // spares, then a dedicated spare 34 of array 22 and a global spare 35.
    static std::unique_ptr<uint8_t[]> buildPreview(_QV_CONFIG_DATA const& native) {
        uint32_t const arrays = native.arrayCount + 3u;
        uint32_t const lds = native.ldCount + 1u;
        uint32_t const spares = native.spareCount + 2u;
        // A head of 32 bytes is followed by arrays of 288, logical drives of 256 and spares of 40
        // bytes. The default topology with 2, 3 and 1 entries grows to 5, 4 and 3, giving 32 +
        // 1440 + 1024 + 120 = 2616.
        uint32_t const size = 32 + arrays * 288 + lds * 256 + spares * 40;
        // The trailing parentheses zero the buffer. Fields not set below rely on that, for
        // instance the type and the array count of the global spare.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]());
        auto* head = reinterpret_cast<_QV_CONFIG_DATA*>(buffer.get());
        *head = native;
        // The copied head still describes the native configuration. Size and counts are replaced
        // so that a reader walking the entries also reaches the appended ones and finds the later
        // sections at their new offsets.
        head->size = size;
        head->arrayCount = static_cast<uint16_t>(arrays);
        head->ldCount = static_cast<uint16_t>(lds);
        head->spareCount = static_cast<uint16_t>(spares);
        head->arraySize = 288;
        head->ldSize = 256;
        head->spareSize = 40;
        uint8_t const* src = reinterpret_cast<uint8_t const*>(&native);
        uint8_t* dst = buffer.get();
        // The arrays come first, so they keep their offset. The three added arrays move the
        // logical drives by 864 bytes, and the added logical drive moves the spares by 1120 in
        // total.
        std::memcpy(dst + 32, src + 32, native.arrayCount * 288u);
        auto array = [&](uint32_t i, uint16_t ref, std::vector<uint16_t> ids) {
            auto* a = reinterpret_cast<_QV_ARRAY*>(dst + 32 + i * 288);
            a->arrayRef = ref;
            // The count includes the 0x00FF slot of array 21, which is how a missing drive is
            // represented in this preview.
            a->numDrives = static_cast<uint8_t>(ids.size());
            for (size_t k = 0; k < ids.size(); ++k) {
                a->drives[k].deviceId = ids[k];
                a->drives[k].seqNum = 1;
            }
        };
        array(native.arrayCount, 20, {30, 31});
        array(native.arrayCount + 1, 21, {32, 0x00FF});
        array(native.arrayCount + 2, 22, {33});
        uint32_t const ldStart = 32 + arrays * 288;
        std::memcpy(dst + ldStart, src + 32 + native.arrayCount * 288u, native.ldCount * 256u);
        // This logical drive is what ties arrays 20 and 21 together. No logical drive refers to
        // array 22, so it must come out of the preview as an array of its own.
        auto* spanning = reinterpret_cast<_QV_LD_CONFIG*>(dst + ldStart + native.ldCount * 256u);
        spanning->spanDepth = 2;
        spanning->span[0].arrayRef = 20;
        spanning->span[1].arrayRef = 21;
        uint32_t const spareStart = ldStart + lds * 256;
        std::memcpy(dst + spareStart, src + 32 + native.arrayCount * 288u + native.ldCount * 256u,
                    native.spareCount * 40u);
        auto* dedicated = reinterpret_cast<_QV_SPARE*>(dst + spareStart + native.spareCount * 40u);
        dedicated->deviceId = 34;
        dedicated->spareType = 1;
        dedicated->arrayCount = 1;
        dedicated->arrayRef[0] = 22;
        // Only the device id is set. The zeroed type and array count are what make this a global
        // spare, tied to no array.
        auto* global = reinterpret_cast<_QV_SPARE*>(dst + spareStart + (native.spareCount + 1) * 40u);
        global->deviceId = 35;
        return buffer;
    }
};

class ForeignTest : public ControllerOpsTest {
protected:
    // The assignment yields the pointer that is returned, so the base fixture owns the facade
    // while m_Foreign gives the tests access to its settings.
    SimLibFacade* makeFacade() override { return m_Foreign = new ForeignFacade(); }
    // Key 89 of the inventory object: whether the controller imports all configurations at once.
    void setEnhancedImport(bool enhanced) {
        auto* inventory = byInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
        ASSERT_NE(nullptr, inventory);
        // The change is described by a new object with the same OID that carries just the
        // attribute to be altered.
        auto* change = new vxk::dtype::Controller(inventory->getOID(), ctrl);
        change->addAttribute(89, new fwk::dtype::IntegralValue(enhanced ? 1 : 0));
        commitModification(change);
    }
    ForeignFacade* m_Foreign = nullptr;
};

TEST_F(ForeignTest, ImportableArraysMergeSpansAndCountMissingDrives) {
    // The preview is the same for every index, so a single configuration is enough here and the
    // expected arrays appear once.
    m_Foreign->foreignCount = 1;
    InternalController::_ImportableConfiguration config;
    ASSERT_EQ(0u, ctrl->getImportableConfiguration(config));
    // The native arrays of the preview are left out. Of the three foreign ones, 20 and 21 merge
    // because one logical drive spans them, which leaves two entries.
    ASSERT_EQ(2u, config.arrays.size());
    InternalController::_ImportableArray const& spanned = *config.arrays.front();
    EXPECT_EQ(20, spanned.arrayRef);
    EXPECT_EQ(2, spanned.spanDepth);
    // Each value has the device id in its low 16 bits and 1, the sequence number the preview gives
    // its drives, above them: 30 | 1 << 16 is 65566. The drives of array 21 follow those of array
    // 20.
    EXPECT_EQ((std::list<uint32_t>{30 | 1u << 16, 31 | 1u << 16, 32 | 1u << 16}), spanned.drives);
    // The 0x00FF slot of array 21 is counted here and does not appear among the drives.
    EXPECT_EQ(1, spanned.missingDrives);
    EXPECT_EQ(22, config.arrays.back()->arrayRef);
    EXPECT_EQ(1, config.arrays.back()->spanDepth);
    ASSERT_EQ(2u, config.spares.size());
    EXPECT_TRUE(config.spares.front()->dedicated);
    EXPECT_EQ((std::list<uint16_t>{22}), config.spares.front()->arrays);
    EXPECT_FALSE(config.spares.back()->dedicated);
    EXPECT_TRUE(config.spares.back()->arrays.empty());
    // The entries of both lists belong to the caller.
    for (auto* a : config.arrays) delete a;
    for (auto* s : config.spares) delete s;
}

TEST_F(ForeignTest, ImportStopsAtTheFirstFailure) {
    setEnhancedImport(false);
    m_Foreign->failImportOf = 1;
    EXPECT_EQ(0x0Cu, ctrl->importForeignConfiguration());
    // Three configurations are present and the second import fails, so index 2 is not tried any
    // more and the failure is what the caller gets.
    EXPECT_EQ((std::vector<int>{0, 1}), m_Foreign->imported);
}

TEST_F(ForeignTest, EnhancedImportAndClearingUseAllAtOnce) {
    setEnhancedImport(true);
    m_Foreign->failImportOf = 255;
    EXPECT_EQ(0x0Cu, ctrl->importForeignConfiguration());
    // Index 255 stands for all configurations. One call replaces the loop, and its failure is
    // returned without falling back to single imports.
    EXPECT_EQ((std::vector<int>{255}), m_Foreign->imported);
    EXPECT_EQ(0u, ctrl->clearForeignConfiguration());
    EXPECT_EQ((std::vector<int>{255}), m_Foreign->cleared);
}

TEST_F(ForeignTest, ClearingTriesEveryIndexAndReportsTheLast) {
    setEnhancedImport(false);
    m_Foreign->foreignCount = 2;
    m_Foreign->failClearOf = 0;
    // Index 0 fails with 0x0C, yet index 1 is still cleared. Its status 0 replaces the earlier
    // failure, so the whole call reports success.
    EXPECT_EQ(0u, ctrl->clearForeignConfiguration());
    EXPECT_EQ((std::vector<int>{0, 1}), m_Foreign->cleared);
    EXPECT_TRUE(transactionsFree());
}

// ---- write atomicity ----

// The simulated firmware never offers the atomicity bit of a logical drive's allowed operations:
// this facade adds it to the library's answer when asked to.
class AtomicFacade : public SimLibFacade {
public:
    bool offerAtomicity = true;
    uint32_t getLDAllowedOperations(uint32_t ctrlId, uint8_t targetId, uint32_t& operations) override {
        uint32_t const status = SimLibFacade::getLDAllowedOperations(ctrlId, targetId, operations);
        // The bit is added only to a successful answer. A failed read is passed on with its own
        // status, which the last check of the atomicity test depends on.
        if (status == 0 && offerAtomicity) operations |= 1u << 31;
        return status;
    }
};

class AtomicityTest : public ControllerOpsTest {
protected:
    // The base SetUp has to run first, since the inventory object changed here comes from its
    // discovery. With this key and the facade's extra bit, both conditions for an atomicity change
    // are met.
    void SetUp() override {
        ControllerOpsTest::SetUp();
        // Key 272 of the inventory object: the controller supports write atomicity.
        auto* inventory = byInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
        ASSERT_NE(nullptr, inventory);
        auto* change = new vxk::dtype::Controller(inventory->getOID(), ctrl);
        change->addAttribute(272, new fwk::dtype::IntegralValue(1));
        commitModification(change);
    }
    SimLibFacade* makeFacade() override { return m_Atomic = new AtomicFacade(); }
    uint8_t atomicByte(uint8_t targetId) {
        _QV_LD_INFO info{};
        EXPECT_EQ(0u, ldCmd(0, targetId, 0, &info, sizeof info));
        return info.ldConfig.properties.atomicBits;
    }
    AtomicFacade* m_Atomic = nullptr;
};

TEST_F(AtomicityTest, TypeGoesIntoTheTwoLowBitsAndTheRestOfTheByteStays) {
    ASSERT_EQ(1u, ctrl->isAtomicitySupported());
    // Bits 2-7 of the byte set on the card first: the change must keep them.
    _QV_LD_INFO info{};
    ASSERT_EQ(0u, m_Facade->getVirtualDiskInfo(0, 0, info));
    // 0xA8 has its two low bits clear and a mixed pattern above them, so lost or shifted upper
    // bits would show.
    info.ldConfig.properties.atomicBits = 0xA8;
    ASSERT_EQ(0u, m_Facade->setVirtualDiskProperties(0, 0, info.ldConfig.properties));
    ASSERT_EQ(0xA8, atomicByte(0));

    // Only the two low bits of the type are used: 5 is binary 101, which leaves 01, and 0xA8
    // becomes 0xA9.
    ASSERT_EQ(0u, ctrl->enableOrDisableAtomicWrite(0, static_cast<_QV_ATOMICITY_TYPE>(5)));
    EXPECT_EQ(0xA9, atomicByte(0));
    // The old low bits are cleared before the new ones go in: 0xA9 without them is 0xA8, and type
    // 2 makes it 0xAA. Merely adding the bits would give 0xAB.
    ASSERT_EQ(0u, ctrl->enableOrDisableAtomicWrite(0, static_cast<_QV_ATOMICITY_TYPE>(2)));
    EXPECT_EQ(0xAA, atomicByte(0));

    // Without the logical drive's bit nothing is written.
    m_Atomic->offerAtomicity = false;
    EXPECT_EQ(InternalController::STATUS_NOT_SUPPORTED,
              ctrl->enableOrDisableAtomicWrite(0, static_cast<_QV_ATOMICITY_TYPE>(1)));
    EXPECT_EQ(0xAA, atomicByte(0));
    // The bit is offered again so that the next failure comes from the missing volume and not from
    // the missing permission.
    m_Atomic->offerAtomicity = true;
    uint32_t const status = ctrl->enableOrDisableAtomicWrite(9, static_cast<_QV_ATOMICITY_TYPE>(1));
    EXPECT_EQ(12u, status);  // the allowed-operations read of a missing volume, passed on
}

// ---- partition tables ----

// The simulated card shows no drive as an OS device: this facade's physical-drive distribution
// names drive 3 twice (the last entry counts) and its partition read answers a table of
// `partitionCount` entries, the first bootable.
class PartitionFacade : public SimLibFacade {
public:
    uint32_t partitionCount = 2;
    uint32_t partitionStatus = 0;
    std::vector<std::pair<uint8_t, uint8_t>> reads;  // OS device number and id of each read
    uint32_t getPDDistribution(uint32_t, _VK_DRIVE_DISTRIBUTION_T& distribution) override {
        std::memset(&distribution, 0, sizeof distribution);
        distribution.count = 2;
        distribution.drives[0].number = 3;
        distribution.drives[0].osDriveNumber = 2;
        std::strcpy(distribution.drives[0].osDeviceName, "/dev/sdc");
        distribution.drives[1].number = 3;
        distribution.drives[1].osDriveNumber = 3;
        std::strcpy(distribution.drives[1].osDeviceName, "/dev/sdd");
        return 0;
    }
    uint32_t getPartitionInfo(uint32_t, uint8_t osDevice, uint8_t id, uint8_t*& buffer) override {
        // Recorded before the status is checked, so a read that fails is counted too.
        reads.emplace_back(osDevice, id);
        if (partitionStatus != 0) return partitionStatus;
        using namespace __QVK_VELTOLIB__;
        qvSetLe32(buffer, 0, VK_PARTITION_STYLE_MBR);
        qvSetLe32(buffer, 4, partitionCount);
        // The entries written are limited to what the record can hold, while the head above still
        // reports the full partitionCount. With 1000 partitions it is therefore up to the reader
        // to cut the count.
        uint32_t const filled = std::min(partitionCount, vxk::adap::VK_PARTITION_INFO_ENTRIES);
        for (uint32_t i = 0; i < filled; ++i) {
            uint8_t* entry = buffer + VK_PARTITION_INFO_HEAD_SIZE + i * VK_PARTITION_ENTRY_SIZE;
            entry[VK_PART_BOOT_FLAG_OFF] = i == 0 ? 0x80 : 0;
            // The second entry gets 2^32 + 5000 + 1, a value beyond 32 bits, to show what the
            // reader keeps of it; the first gets a plain 100.
            qvSetLe64(entry, VK_PART_SIZE_MB_OFF, i == 0 ? 100 : (uint64_t(1) << 32) + 5000 + i);
        }
        return 0;
    }
};

class PartitionTest : public ControllerOpsTest {
protected:
    SimLibFacade* makeFacade() override { return m_Partitions = new PartitionFacade(); }
    PartitionFacade* m_Partitions = nullptr;
};

TEST_F(PartitionTest, TableOfTheDevicesThatShowADrive) {
    // The caller owns the table returned and may get null instead.
    std::unique_ptr<InternalController::_DiskPartitionInfo> info(ctrl->getPhysicalDiskPartitionInfo(3));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("/dev/sdd", info->deviceName);
    // Drive 3 is listed under two devices, but just one partition read is made, for /dev/sdd from
    // the later entry.
    ASSERT_EQ(1u, m_Partitions->reads.size());
    EXPECT_EQ(std::make_pair(uint8_t(3), uint8_t(3)), m_Partitions->reads[0]);
    ASSERT_EQ(2u, info->numPartitions);
    ASSERT_EQ(2u, info->partitions.size());
    // The pair holds the boot mark as 1 or 0, made from the 0x80 flag, and the size.
    EXPECT_EQ(std::make_pair(1u, 100u), info->partitions[0]);
    EXPECT_EQ(std::make_pair(0u, 5001u), info->partitions[1]);  // the low 32 bits of the MiB value

    // A drive no device shows: no table, and nothing read.
    EXPECT_EQ(nullptr, ctrl->getPhysicalDiskPartitionInfo(5));
    // The count is still one, so the call for drive 5 ended before a partition read.
    EXPECT_EQ(1u, m_Partitions->reads.size());

    // A count beyond the entries the record holds is cut there.
    m_Partitions->partitionCount = 1000;
    info.reset(ctrl->getPhysicalDiskPartitionInfo(3));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(vxk::adap::VK_PARTITION_INFO_ENTRIES, info->numPartitions);
    EXPECT_EQ(vxk::adap::VK_PARTITION_INFO_ENTRIES, info->partitions.size());

    // A failed partition read gives no table.
    m_Partitions->partitionStatus = 0x8005;
    // The distribution still shows drive 3 here, so the null result comes from the failed read
    // itself.
    EXPECT_EQ(nullptr, ctrl->getPhysicalDiskPartitionInfo(3));
}

}  // namespace
}  // namespace vxktest
