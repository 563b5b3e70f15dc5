// The job classes through their lives on controllers discovered from the simulated card: the
// operations start on the simulated firmware, each progress read advances them a quarter of the
// way, and the jobs refresh, stop, suspend, resume, end and expire. The firmware clock is the
// test's. What the simulated firmware does not run (copyback, secure erase, background
// initialisation, suspend and resume) is answered by the test's facade and controller below,
// which record what the jobs asked for.

#include "tests/cardlib/CmdTestSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/Opcodes.h"
#include "env/QelaException.h"
#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/VirtualDisk.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using vxk::dtype::InternalController;
using vxk::dtype::StorageJobComponent;

namespace vxktest {
namespace {

constexpr uint32_t START = 1000;  // firmware seconds when a test's jobs are made
constexpr uint32_t DAY = 86400;

// The test's firmware clock and its record of requests the simulated firmware cannot answer.
struct FirmwareDouble {
    std::atomic<uint32_t> clock{START};
    uint32_t answer = 0;                     // status of the doubled operations
    std::vector<std::string> requests;       // "<operation> <id> <request>"
    std::map<unsigned, _QV_PD_PROGRESS> pd;  // injected drive progress, by device id
    std::map<unsigned, _QV_LD_PROGRESS> ld;  // injected volume progress, by target id
    bool firmwareSuspends = false;           // suspend and resume go to the simulated card
};
FirmwareDouble* g_Firmware = nullptr;

// The controller line's root with the stops the controller object leaves to the facades that
// others build: answered and recorded here.
class JobTestHba : public vxk::dtype::QuorvanHba {
public:
    using QuorvanHba::QuorvanHba;
    uint32_t abortVolumeInitialization(uint8_t targetId) override { return record("abortInit", targetId, ""); }
    uint32_t abortBackgroundInitialization(uint32_t reference) override { return record("abortBgi", reference, ""); }
    uint32_t secureEraseStopPD(uint32_t deviceId) override { return record("eraseStopPD", deviceId, ""); }
    uint32_t secureEraseStopLD(uint32_t targetId) override { return record("eraseStopLD", targetId, ""); }
    static uint32_t record(std::string const& op, uint32_t id, std::string const& request) {
        g_Firmware->requests.push_back(op + " " + std::to_string(id) + (request.empty() ? "" : " " + request));
        return g_Firmware->answer;
    }
};

// The card library's entry point, except for the progress records the test injected (drive
// progress 2/7, volume progress 3/8), which it answers itself.
uint32_t progressInjectingEntry(_VK_LIB_CMD_PARAM_T* p) {
    if (g_Firmware != nullptr && p->cmdType == 2 && p->cmd == 7) {
        auto found = g_Firmware->pd.find(p->devRef.pd.pdDeviceId);
        if (found != g_Firmware->pd.end() && p->dataSize >= sizeof found->second) {
            std::memcpy(p->pData, &found->second, sizeof found->second);
            return 0;
        }
    }
    if (g_Firmware != nullptr && p->cmdType == 3 && p->cmd == 8) {
        auto found = g_Firmware->ld.find(p->devRef.ld.ldTargetId);
        if (found != g_Firmware->ld.end() && p->dataSize >= sizeof found->second) {
            std::memcpy(p->pData, &found->second, sizeof found->second);
            return 0;
        }
    }
    return ProcessLibCommand(p);
}

// The card library's facade over the library linked into the test, with the test's clock and the
// doubled operations.
class JobSimFacade : public vxk::adap::VexKitFacade {
public:
    JobSimFacade() {
        m_commandEntry = &progressInjectingEntry;
        m_ctrlList.count = 2;
        m_ctrlList.ctrlIds[0] = 0;
        m_ctrlList.ctrlIds[1] = 1;
    }
    InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                 vxk::adap::_Vxk_System_Info& info) override {
        return new JobTestHba(oid, ctrlId, info);
    }
    std::string getControllerSasAddress(uint32_t ctrlId) override { return "500605B00000000" + std::to_string(ctrlId); }
    void discoverBBU(unsigned, fwk::dtype::TopLevelSystem*) override {}
    void discoverConnectorData(unsigned, fwk::dtype::TopLevelSystem*) override {}

    uint32_t getFirmwareTimeSeconds(uint32_t, uint32_t& seconds) override {
        seconds = g_Firmware->clock.load();
        return 0;
    }
    uint32_t getPatrolReadStatusInfo(uint32_t ctrlId, _QV_PR_STATUS& status) override {
        return cardlibtest::send(1, 14, ctrlId, &status, sizeof status);
    }
    uint32_t performPatrolReadOperation(uint32_t ctrlId, int action, bool, std::string&) override {
        return cardlibtest::send(1, action == InternalController::PATROL_READ_STOP ? 18 : 17, ctrlId, nullptr, 0);
    }
    uint32_t abortCopyback(uint32_t, uint32_t reference) override { return JobTestHba::record("abortCopyback", reference, ""); }
    uint32_t suspendResumePdRebuild(uint32_t ctrlId, uint8_t id, std::string state) override {
        if (g_Firmware->firmwareSuspends) return VexKitFacade::suspendResumePdRebuild(ctrlId, id, state);
        return JobTestHba::record("rebuild", id, state);
    }
    uint32_t suspendResumeCopyback(uint32_t, uint8_t id, std::string state) override {
        return JobTestHba::record("copyback", id, state);
    }
    uint32_t suspendResumeCheckConsistency(uint32_t ctrlId, uint8_t id, std::string state) override {
        if (g_Firmware->firmwareSuspends) return VexKitFacade::suspendResumeCheckConsistency(ctrlId, id, state);
        return JobTestHba::record("cc", id, state);
    }
    uint32_t suspendResumeBackgroundInit(uint32_t, uint8_t id, std::string state) override {
        return JobTestHba::record("bgi", id, state);
    }
    uint32_t suspendResumeBadBlockScan(uint32_t, uint8_t id, std::string state) override {
        return JobTestHba::record("patrol", id, state);
    }
};

// A record with one operation active at `pair` (and `bit` in byte 0, unless 0).
template <class Record>
Record progressRecord(uint8_t bit, unsigned pair, uint16_t progress, uint16_t elapsed) {
    Record r{};
    r.data[0] = bit;
    qvSetLe16(r.data, pair, progress);
    qvSetLe16(r.data, pair + 2, elapsed);
    return r;
}

class JobLifeTest : public cardlibtest::CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        g_Firmware = &m_Firmware;
        static std::atomic<int> counter{0};
        m_DataDir = envtest::sandboxDir() + "/jobs" + std::to_string(++counter);
        ::mkdir(m_DataDir.c_str(), 0700);
        envtest::useDataDir(m_DataDir);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        vxk::dtype::installJobFactories();
        m_Facade.reset(new JobSimFacade());
        vxk::adap::VexkitAdapter::registerFacade(0, m_Facade.get());
        m_Facade->populateRepository();
        auto roots = take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(JobTestHba)));
        for (fwk::dtype::RepositoryObject* object : roots) {
            auto* root = dynamic_cast<InternalController*>(object);
            if (root != nullptr && root->getControllerId() == 0) ctrl = root;
        }
        ASSERT_NE(nullptr, ctrl);
        fwk::dtype::IntegralValue zero(0);
        auto inventory = take(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            zero, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
        ASSERT_FALSE(inventory.empty());
        m_PointInTime = inventory.front()->getValueAttributeInt(246);
    }
    void TearDown() override {
        InternalController::setDriveJobFactory(nullptr);
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        m_Facade.reset();
        g_Firmware = nullptr;
        CmdTest::TearDown();
    }

    // Hands the job to the repository and gives the stored object.
    template <class Job>
    Job* store(Job* job) {
        fwk::dtype::OID const oid = job->getOID();
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), job);
        transaction.end();
        return dynamic_cast<Job*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    }
    static fwk::dtype::OID oidOf(unsigned number) {
        return computl::Util::makeOid("", std::to_string(number).c_str());
    }
    // A refresh as the job monitor runs it: in a reader section, not under the read lock (the
    // refresh asks the card).
    static void refresh(fwk::dtype::RepositoryObject* job) {
        fwk::dtype::AttributeGrace::ReaderSection section;
        job->refresh();
        fwk::rep::DeferredChanges::flush();
    }
    static long long num(fwk::dtype::RepositoryObject* job, int key) { return job->getValueAttributeInt(key); }
    static std::string text(fwk::dtype::RepositoryObject* job, int key) { return job->getValueAttributeStr(key); }
    // The remaining seconds the firmware's figures give, by the controller's formula.
    unsigned remainingFor(unsigned wholePercent, float percent, unsigned elapsed) const {
        return m_PointInTime != 0 ? (100 - wholePercent) * elapsed
                                  : static_cast<unsigned>(static_cast<float>(elapsed) / percent *
                                                          static_cast<float>(100 - wholePercent));
    }
    uint16_t ldSeq(uint8_t targetId) { return ldInfo(targetId).ldConfig.properties.seqNum; }
    std::vector<std::string>& requests() { return m_Firmware.requests; }

    FirmwareDouble m_Firmware;
    std::unique_ptr<JobSimFacade> m_Facade;
    InternalController* ctrl = nullptr;
    long long m_PointInTime = 0;
    std::string m_DataDir;
};

// ---- remaining time over the firmware's figures ----

TEST(JobRemainingTime, TableOfFigures) {
    struct Row {
        char const* name;
        uint16_t progress;
        unsigned elapsed;
        int pointInTime;
        long long wholePercent;
        unsigned remaining;
    };
    Row const rows[] = {
        {"half, estimated", 32768, 600, 0, 50, 599},
        {"half, point in time", 32768, 600, 1, 50, 30000},
        {"quarter, estimated", 16384, 600, 0, 25, 1799},
        {"quarter, point in time", 16384, 600, 1, 25, 45000},
        {"nothing yet", 0, 600, 0, 0, 0},
        {"done", 65535, 600, 0, 100, 0},
        {"done, point in time", 65535, 600, 1, 100, 0},
        {"just under half", 32767, 600, 0, 49, 612},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        float const percent = StorageJobComponent::percentOf(row.progress);
        EXPECT_EQ(row.wholePercent, static_cast<long long>(percent));
        EXPECT_EQ(row.remaining, fwk::dtype::JobComponent::CalculateRemTime(percent, row.elapsed, row.pointInTime));
    }
}

// ---- rebuild ----

TEST_F(JobLifeTest, RebuildRunsSuspendsResumesEndsAndExpires) {
    ASSERT_EQ(0, sim().failDrive(0, 1));
    std::string number;
    ASSERT_EQ(0u, ctrl->initiateDriveAction(1, InternalController::DRIVE_START_REBUILD, number));
    // Looked up without a refresh: a refreshing query would read the progress.
    fwk::dtype::RepositoryObject* job = fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number)), false);
    ASSERT_NE(nullptr, dynamic_cast<vxk::dtype::PdRebuildJobComponent*>(job));
    EXPECT_EQ(number, text(job, 0));
    EXPECT_EQ(computl::Util::makeOidBuf(job->getOID()), number);
    EXPECT_EQ("1", text(job, 4));
    EXPECT_EQ(4, num(job, 5));
    EXPECT_EQ(START, num(job, 1));
    EXPECT_EQ(START, num(job, 11));
    EXPECT_EQ(0, num(job, 2));
    EXPECT_EQ(0, num(job, 12));
    EXPECT_STREQ("remainingTime", job->getAttributeName(12));
    EXPECT_STREQ("affectedElement", job->getAttributeName(4));
    EXPECT_EQ(nullptr, job->getAttributeByName("RemainingTime"));
    EXPECT_EQ(job->getAttribute(12), job->getAttributeByName("remainingTime"));

    // The simulated rebuild advances a quarter per progress read, 30 s at a time.
    refresh(job);
    EXPECT_EQ(25, num(job, 3));
    EXPECT_EQ(remainingFor(25, StorageJobComponent::percentOf(0x4000), 30), static_cast<unsigned>(num(job, 12)));
    EXPECT_EQ(0, num(job, 2));

    auto* rebuild = dynamic_cast<vxk::dtype::PdRebuildJobComponent*>(job);
    m_Firmware.clock = START + 100;
    EXPECT_EQ(0u, rebuild->suspendResumeJob("3"));
    EXPECT_EQ(5, num(job, 5));
    EXPECT_EQ(START + 100, num(job, 2));
    EXPECT_EQ(START + 100, num(job, 11));
    m_Firmware.clock = START + 200;
    EXPECT_EQ(0u, rebuild->suspendResumeJob("32770"));
    EXPECT_EQ(4, num(job, 5));
    EXPECT_EQ(START + 200, num(job, 2));  // a resume stamps it too, and it stays while the job runs
    EXPECT_EQ((std::vector<std::string>{"rebuild 1 3", "rebuild 1 32770"}), requests());

    refresh(job);
    EXPECT_EQ(50, num(job, 3));
    refresh(job);
    EXPECT_EQ(75, num(job, 3));
    // The fourth read finishes the rebuild: the firmware reports none, the job stays running
    // with its last progress until the completion event.
    refresh(job);
    EXPECT_EQ(4, num(job, 5));
    EXPECT_EQ(75, num(job, 3));
    EXPECT_EQ(QV_PD_STATE_ONLINE, pdState(1));

    // The completion event.
    m_Firmware.clock = START + 300;
    rebuild->updateJobComponent(7, 100);
    EXPECT_EQ(7, num(job, 5));
    EXPECT_EQ(100, num(job, 3));
    EXPECT_EQ(START + 300, num(job, 2));
    // Expiry counts from the start.
    m_Firmware.clock = START + DAY - 1;
    EXPECT_FALSE(job->isExpired());
    m_Firmware.clock = START + DAY;
    EXPECT_TRUE(job->isExpired());
    // A clock that went back: the unsigned difference expires it at once.
    m_Firmware.clock = START - 1;
    EXPECT_TRUE(job->isExpired());
}

TEST_F(JobLifeTest, RebuildCancelStopsTheFirmwareAndRefusalChangesNothing) {
    ASSERT_EQ(0, sim().failDrive(0, 1));
    std::string number;
    ASSERT_EQ(0u, ctrl->initiateDriveAction(1, InternalController::DRIVE_START_REBUILD, number));
    auto* job = dynamic_cast<vxk::dtype::PdRebuildJobComponent*>(
        fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number)), false));
    ASSERT_NE(nullptr, job);
    m_Firmware.answer = 50;
    EXPECT_EQ(50u, job->suspendResumeJob("3"));
    EXPECT_EQ(4, num(job, 5));
    EXPECT_EQ(0, num(job, 2));
    m_Firmware.clock = START + 5;
    EXPECT_EQ(0u, job->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(9, num(job, 5));
    EXPECT_EQ(START + 5, num(job, 2));
    EXPECT_NE(QV_PD_STATE_REBUILD, pdState(1));
    // A running job never expires.
    m_Firmware.clock = START + 10 * DAY;
    job->updateJobComponent(4, -1);
    EXPECT_FALSE(job->isExpired());
}

TEST_F(JobLifeTest, SuspendAndResumeReachTheSimulatedFirmware) {
    m_Firmware.firmwareSuspends = true;
    ASSERT_EQ(0, sim().failDrive(0, 1));
    std::string number;
    ASSERT_EQ(0u, ctrl->initiateDriveAction(1, InternalController::DRIVE_START_REBUILD, number));
    auto* rebuild = dynamic_cast<vxk::dtype::PdRebuildJobComponent*>(
        fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number)), false));
    ASSERT_NE(nullptr, rebuild);
    ASSERT_EQ(0u, ldCmd(6, 2, ldSeq(2)));
    auto* check = store(new vxk::dtype::CheckConsistencyJobComponent(oidOf(650), 650, 2, ctrl, "p"));
    uint32_t const drives = sim().commandCount(0, 0x020E0100);
    uint32_t const volumes = sim().commandCount(0, 0x03120200);
    EXPECT_EQ(0u, rebuild->suspendResumeJob("3"));
    EXPECT_EQ(0u, check->suspendResumeJob("3"));
    EXPECT_EQ(5, num(rebuild, 5));
    EXPECT_EQ(5, num(check, 5));
    EXPECT_EQ(0u, rebuild->suspendResumeJob("32770"));
    EXPECT_EQ(0u, check->suspendResumeJob("32770"));
    EXPECT_EQ(4, num(rebuild, 5));
    EXPECT_EQ(4, num(check, 5));
    EXPECT_EQ(drives + 2, sim().commandCount(0, 0x020E0100));
    EXPECT_EQ(volumes + 2, sim().commandCount(0, 0x03120200));
    // A refusal of the firmware changes nothing.
    sim().injectStatus(0, 0x020E0100, 0x0C, 1);
    EXPECT_NE(0u, rebuild->suspendResumeJob("3"));
    EXPECT_EQ(4, num(rebuild, 5));
}

TEST_F(JobLifeTest, ElementGoneEndsALiveJobAndOnlyClearsAFinishedOne) {
    auto* live = store(new vxk::dtype::PdRebuildJobComponent(oidOf(501), 501, 200, ctrl));
    auto* done = store(new vxk::dtype::PdRebuildJobComponent(oidOf(502), 502, 201, ctrl));
    done->updateJobComponent(7, 100);
    m_Firmware.clock = START + 50;
    refresh(live);
    refresh(done);
    EXPECT_EQ("", text(live, 4));
    EXPECT_EQ(9, num(live, 5));
    EXPECT_EQ(START + 50, num(live, 11));
    EXPECT_EQ("", text(done, 4));
    EXPECT_EQ(7, num(done, 5));
    EXPECT_EQ(START, num(done, 11));
    // Nothing is left to address.
    size_t const before = requests().size();
    EXPECT_EQ(1u, live->suspendResumeJob("3"));
    EXPECT_EQ(1u, live->cancelJob(InternalController::JOB_STATE_TERMINATED));
    EXPECT_EQ(before, requests().size());
    EXPECT_EQ(9, num(live, 5));
}

// The target id a job's element key names, for a job at work on a volume of each kind of element
// text (a target id; a volume's full initialisation, "StorageVolume_<ctrl>_<target>"), and none
// for a job on a drive, the controller or no element, nor for a key that only begins like a
// volume's.
TEST_F(JobLifeTest, AVolumesJobKeyGivesItsTargetBackAndNoOtherKeyDoes) {
    using vxk::dtype::ForegroundInitializationJobComponent;
    struct Row {
        char const* name;
        std::string key;
        int target;
    };
    Row const rows[] = {
        {"a check of volume 3",
         store(new vxk::dtype::CheckConsistencyJobComponent(oidOf(601), 601, 3, ctrl, "pool"))->activeElementKey(), 3},
        {"a fast initialisation of volume 0",
         store(new vxk::dtype::LdInitializationJobComponent(oidOf(602), 602, 0, ctrl))->activeElementKey(), 0},
        {"a full initialisation of volume 255",
         store(new ForegroundInitializationJobComponent(oidOf(603), 603, 255, ctrl,
                                                        ForegroundInitializationJobComponent::KIND_VOLUME))
             ->activeElementKey(),
         255},
        {"a clear of drive 3",
         store(new ForegroundInitializationJobComponent(oidOf(604), 604, 3, ctrl,
                                                        ForegroundInitializationJobComponent::KIND_DRIVE))
             ->activeElementKey(),
         -1},
        {"a rebuild of drive 3", store(new vxk::dtype::PdRebuildJobComponent(oidOf(605), 605, 3, ctrl))->activeElementKey(),
         -1},
        {"the patrol read", store(new vxk::dtype::BadBlockScanJobComponent(oidOf(606), 606, 0, ctrl))->activeElementKey(), -1},
        {"no element", "", -1},
        {"a volume's key and more", StorageJobComponent::volumeKey(3) + "x", -1},
        {"a volume's key cut short", StorageJobComponent::volumeKey(3).substr(0, StorageJobComponent::volumeKey(3).size() - 1), -1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.target, StorageJobComponent::volumeTargetOf(row.key)) << row.key;
    }
}

// ---- copyback ----

TEST_F(JobLifeTest, CopybackFollowsTheDestinationDrive) {
    auto* job = store(new vxk::dtype::CopybackJobComponent(oidOf(600), 600, 9, 4, ctrl));
    ASSERT_NE(nullptr, job);
    EXPECT_EQ("4", text(job, 4));
    EXPECT_EQ("DiskExtent_0_9", text(job, 6));
    EXPECT_EQ("DiskExtent_0_4", text(job, 7));
    EXPECT_EQ(0, num(job, 8));
    // The copyback's progress is the rebuild pair under its own bit.
    m_Firmware.pd[4] = progressRecord<_QV_PD_PROGRESS>(0x08, 4, 32768, 600);
    refresh(job);
    EXPECT_EQ(50, num(job, 3));
    EXPECT_EQ(m_PointInTime != 0 ? 30000 : 599, num(job, 12));
    // The method name and the remaining time keep keys of their own.
    job->updateMethodParamInfo("copyback", nullptr, nullptr, "4096");
    refresh(job);
    EXPECT_EQ("copyback", text(job, vxk::dtype::CopybackJobComponent::KEY_METHOD_NAME));
    EXPECT_EQ(job->getAttribute(12), job->getAttributeByName("RemainingTime"));
    EXPECT_EQ(job->getAttribute(14), job->getAttributeByName("methodName"));
    // Bit 3 clear: not running, nothing changes.
    m_Firmware.pd[4] = progressRecord<_QV_PD_PROGRESS>(0x01, 4, 65535, 600);
    refresh(job);
    EXPECT_EQ(50, num(job, 3));
    // The two-output query is the family's: 0, nothing written.
    int state = -1;
    float percent = -1;
    EXPECT_EQ(0u, job->getJobStatus(state, percent));
    EXPECT_EQ(-1, state);

    EXPECT_EQ(0u, job->suspendResumeJob("3"));
    EXPECT_EQ(5, num(job, 5));
    EXPECT_EQ(0u, job->cancelJob(InternalController::JOB_STATE_TERMINATED));
    EXPECT_EQ(8, num(job, 5));
    long long const reference = take(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                                         ctrl, fwk::dtype::IntegralValue(4), vxk::dtype::PhysicalDrive::KEY_DEVICE_ID,
                                         typeid(vxk::dtype::PhysicalDrive)))
                                    .front()
                                    ->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_REF);
    EXPECT_EQ((std::vector<std::string>{"copyback 4 3", "abortCopyback " + std::to_string(reference)}), requests());

    // A destination that is gone: nothing is asked.
    auto* lost = store(new vxk::dtype::CopybackJobComponent(oidOf(601), 601, 9, 200, ctrl));
    EXPECT_EQ(1u, lost->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(2u, requests().size());
}

// ---- patrol read ----

TEST_F(JobLifeTest, PatrolReadTakesTheFirstOnlineDriveThatAnswers) {
    auto* job = store(new vxk::dtype::BadBlockScanJobComponent(oidOf(700), 700, 0, ctrl));
    EXPECT_EQ("0", text(job, 4));
    EXPECT_STREQ("RemainingTime", job->getAttributeName(12));
    // The controller's patrol read as the firmware reports it.
    int state = 0;
    float percent = -1;
    EXPECT_EQ(0u, job->getJobStatus(state, percent));
    EXPECT_EQ(11, state);
    ASSERT_EQ(0u, cardlibtest::send(1, 17, 0, nullptr, 0));
    EXPECT_EQ(0u, job->getJobStatus(state, percent));
    EXPECT_EQ(4, state);
    EXPECT_EQ(-1, percent);

    // Drive 0 is the first online drive: its patrol-read pair decides; a later one is not read.
    m_Firmware.pd[0] = progressRecord<_QV_PD_PROGRESS>(0x02, 8, 16384, 600);
    m_Firmware.pd[1] = progressRecord<_QV_PD_PROGRESS>(0x02, 8, 65535, 600);
    refresh(job);
    EXPECT_EQ(25, num(job, 3));
    EXPECT_EQ(m_PointInTime != 0 ? 45000 : 1799, num(job, 12));
    // Its bit clear: the progress word still counts, the remaining time is 0.
    m_Firmware.pd[0] = progressRecord<_QV_PD_PROGRESS>(0x00, 8, 32768, 600);
    refresh(job);
    EXPECT_EQ(50, num(job, 3));
    EXPECT_EQ(0, num(job, 12));

    // Suspending gives no completion time; a failure does.
    job->updateJobComponent(5, -1);
    EXPECT_EQ(0, num(job, 2));
    m_Firmware.clock = START + 9;
    job->updateJobComponent(4, -1);
    EXPECT_EQ(0u, job->cancelJob(InternalController::JOB_STATE_TERMINATED));
    EXPECT_EQ(8, num(job, 5));
    EXPECT_EQ(START + 9, num(job, 2));
    EXPECT_EQ(0u, job->getJobStatus(state, percent));
    EXPECT_EQ(11, state);

    // Ended, it has nothing on the card: the patrol read started since is another job's, and the
    // controller's commands, which would stop, pause or resume it, are not sent.
    ASSERT_EQ(0u, cardlibtest::send(1, 17, 0, nullptr, 0));
    uint32_t const stops = sim().commandCount(0, QV_DCMD_PR_STOP);
    m_Firmware.clock = START + 20;
    EXPECT_EQ(1u, job->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(1u, job->suspendResumeJob("3"));
    EXPECT_EQ(1u, job->suspendResumeJob("32770"));
    EXPECT_EQ(stops, sim().commandCount(0, QV_DCMD_PR_STOP));
    EXPECT_TRUE(requests().empty()) << requests().front();
    EXPECT_EQ(8, num(job, 5));
    EXPECT_EQ(START + 9, num(job, 2));
    EXPECT_EQ(0u, job->getJobStatus(state, percent));
    EXPECT_EQ(4, state) << "the other patrol read still runs";
}

// ---- volume initialisation ----

TEST_F(JobLifeTest, FastInitializationRunsUntilItsEndIsReportedOrItsVolumeGoes) {
    // The card reports a fast initialisation by its events alone: whatever the progress record
    // shows (a check running on volume 0, then nothing), refreshes leave the job running at 0 %,
    // without a remaining time, and it never expires.
    ASSERT_EQ(0u, ldCmd(6, 0, ldSeq(0)));
    auto* job = store(new vxk::dtype::LdInitializationJobComponent(oidOf(800), 800, 0, ctrl));
    EXPECT_EQ(nullptr, job->getAttribute(12));
    EXPECT_EQ(nullptr, job->getAttributeName(12));
    uint32_t const reads = sim().commandCount(0, QV_DCMD_LD_GET_PROGRESS);
    for (int i = 0; i < 3; ++i) refresh(job);
    ASSERT_EQ(4, runLdToEnd(0));  // the check ends: nothing runs on the volume any more
    for (int i = 0; i < 3; ++i) refresh(job);
    EXPECT_EQ(4, num(job, 5));
    EXPECT_EQ(0, num(job, 3));
    EXPECT_EQ(0, num(job, 2));
    EXPECT_EQ(reads + 4, sim().commandCount(0, QV_DCMD_LD_GET_PROGRESS)) << "the refreshes read no progress";
    m_Firmware.clock = START + 10 * DAY;
    EXPECT_FALSE(job->isExpired());
    // Its end, as the event handler records it, and the expiry a day after its start.
    m_Firmware.clock = START + 60;
    job->updateJobComponent(7, 100);
    EXPECT_EQ(START + 60, num(job, 2));
    m_Firmware.clock = START + DAY;
    EXPECT_TRUE(job->isExpired());

    // A fast job whose volume is gone: killed, completion stamped, state-change time kept.
    auto* lost = store(new vxk::dtype::LdInitializationJobComponent(oidOf(801), 801, 9, ctrl));
    m_Firmware.clock = START + 70;
    refresh(lost);
    EXPECT_EQ("", text(lost, 4));
    EXPECT_EQ(9, num(lost, 5));
    EXPECT_EQ(START + 70, num(lost, 2));
    EXPECT_EQ(START + DAY, num(lost, 11));
    EXPECT_EQ(0u, job->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ((std::vector<std::string>{"abortInit 0"}), requests());
    EXPECT_THROW(job->suspendResumeJob("3"), env::QelaException);
}

// The end a refresh finds (a fast initialisation whose volume is gone) is a commit like any other:
// the journal a kill would leave behind holds the job as it was shown, ended, with its completion
// time (the job's last record in it; the test's controller class, which the
// restore cannot make, keeps the job itself from being restored here).
TEST_F(JobLifeTest, TheEndARefreshFindsIsInTheJournal) {
    auto* job = store(new vxk::dtype::LdInitializationJobComponent(oidOf(810), 810, 9, ctrl));
    m_Firmware.clock = START + 60;
    refresh(job);
    ASSERT_EQ(9, num(job, 5));
    std::string const journal = envtest::readFile(m_DataDir + "/repository.xml.journal");
    std::string const oid = "<OID>38:31:30:00</OID>";  // the text "810" and its terminating zero
    std::string::size_type const at = journal.rfind(oid);
    ASSERT_NE(std::string::npos, at) << "the job is journalled";
    std::string const record = journal.substr(at, journal.find("</RepositoryObject>", at) - at);
    auto attribute = [&](int key) {
        std::string const head = "AttributeKey=\"" + std::to_string(key) + "\" ElementType=\"N3fwk5dtype13IntegralValueE\">";
        std::string::size_type const from = record.find(head);
        return from == std::string::npos ? std::string("<none>")
                                         : record.substr(from + head.size(), record.find('<', from + head.size()) - from - head.size());
    };
    EXPECT_EQ("9", attribute(5));
    EXPECT_EQ(std::to_string(START + 60), attribute(2));
}

TEST_F(JobLifeTest, FullInitializationOfAVolumeAndClearOfADrive) {
    ASSERT_EQ(0u, ldCmd(9, 1, ldSeq(1), nullptr, 0, 1));  // full initialisation of volume 1
    auto* volume = store(new vxk::dtype::ForegroundInitializationJobComponent(oidOf(900), 900, 1, ctrl, ""));
    EXPECT_EQ("StorageVolume_0_1", text(volume, 4));
    refresh(volume);
    EXPECT_EQ(25, num(volume, 3));
    EXPECT_EQ(remainingFor(25, StorageJobComponent::percentOf(0x4000), 30), static_cast<unsigned>(num(volume, 12)));
    int state = 0;
    float percent = 0;
    EXPECT_EQ(0u, volume->getJobStatus(state, percent));
    EXPECT_EQ(4, state);
    EXPECT_EQ(50, static_cast<int>(percent));
    m_Firmware.clock = START + 3;
    EXPECT_EQ(0u, volume->cancelJob(InternalController::JOB_STATE_TERMINATED));
    EXPECT_EQ(8, num(volume, 5));
    EXPECT_EQ(START + 3, num(volume, 11));

    // The clear of drive 10 through the drive action, with the real job maker.
    ASSERT_EQ(0, simCmd().setFwAllowedOps(0, 1));
    std::string number;
    ASSERT_EQ(0u, ctrl->initiateDriveAction(10, InternalController::DRIVE_FORMAT, number));
    auto* clear = dynamic_cast<vxk::dtype::ForegroundInitializationJobComponent*>(
        fwk::rep::RepositoryQueryIntf::getInstance(oidOf(std::stoul(number)), false));
    ASSERT_NE(nullptr, clear);
    EXPECT_EQ("DiskExtent_0_10", text(clear, 4));
    refresh(clear);
    EXPECT_EQ(25, num(clear, 3));
    EXPECT_EQ(0, num(clear, 12));  // a clear has no estimate
    EXPECT_EQ(0u, clear->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(9, num(clear, 5));
    EXPECT_EQ(0u, clear->getJobStatus(state, percent));
    EXPECT_EQ(11, state);

    // An element of neither kind.
    auto* odd = store(new vxk::dtype::ForegroundInitializationJobComponent(oidOf(902), 902, 1, ctrl, "Other"));
    EXPECT_EQ(InternalController::STATUS_INVALID_ARGUMENT, odd->cancelJob(InternalController::JOB_STATE_KILLED));
    // A vanished volume leaves the kind.
    auto* lost = store(new vxk::dtype::ForegroundInitializationJobComponent(oidOf(903), 903, 9, ctrl, ""));
    refresh(lost);
    EXPECT_EQ("StorageVolume_", text(lost, 4));
    EXPECT_EQ(9, num(lost, 5));
    EXPECT_EQ(1u, lost->cancelJob(InternalController::JOB_STATE_KILLED));
}

TEST_F(JobLifeTest, BackgroundInitializationSuspendsResumesAndStops) {
    auto* job = store(new vxk::dtype::BackgroundInitializationJobComponent(oidOf(1000), 1000, 2, ctrl));
    EXPECT_EQ(START, num(job, 7));
    EXPECT_EQ(nullptr, job->getAttribute(11));
    EXPECT_EQ(nullptr, job->getAttribute(10));
    m_Firmware.ld[2] = progressRecord<_QV_LD_PROGRESS>(0x02, 8, 32768, 600);
    refresh(job);
    EXPECT_EQ(50, num(job, 3));
    EXPECT_EQ(m_PointInTime != 0 ? 30000 : 599, num(job, 12));
    struct Row {
        char const* request;
        long long state;
    };
    for (Row const& row : {Row{"3", 5}, Row{"32770", 4}, Row{"other", 8}}) {
        SCOPED_TRACE(row.request);
        m_Firmware.clock += 10;
        EXPECT_EQ(0u, job->suspendResumeJob(row.request));
        EXPECT_EQ(row.state, num(job, 5));
        EXPECT_EQ(m_Firmware.clock.load(), num(job, 7));
    }
    EXPECT_EQ(nullptr, job->getAttribute(11));
    // The stop goes by the volume's reference.
    long long const reference = take(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                                         ctrl, fwk::dtype::IntegralValue(2), vxk::dtype::VirtualDisk::KEY_TARGET_ID,
                                         typeid(vxk::dtype::VirtualDisk)))
                                    .front()
                                    ->getValueAttributeInt(2);
    EXPECT_EQ(0u, job->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ("abortBgi " + std::to_string(reference), requests().back());
    // No method record is kept.
    job->updateMethodParamInfo("m", new fwk::dtype::CollectionAttribute(), nullptr, "0");
    EXPECT_EQ(nullptr, job->getAttribute(10));
    auto* lost = store(new vxk::dtype::BackgroundInitializationJobComponent(oidOf(1001), 1001, 9, ctrl));
    EXPECT_EQ(1u, lost->cancelJob(InternalController::JOB_STATE_KILLED));
}

// ---- consistency check ----

TEST_F(JobLifeTest, ConsistencyCheckRunsAndStops) {
    ASSERT_EQ(0u, ldCmd(6, 0, ldSeq(0)));
    auto* job = store(new vxk::dtype::CheckConsistencyJobComponent(oidOf(1100), 1100, 0, ctrl, "pool-0"));
    EXPECT_EQ("pool-0", text(job, 7));
    EXPECT_EQ(START, num(job, 13));
    EXPECT_EQ(0, num(job, 12));
    EXPECT_STREQ("RemainingTime", job->getAttributeName(12));
    EXPECT_STREQ("timeoflaststatechange", job->getAttributeName(13));
    refresh(job);
    EXPECT_EQ(25, num(job, 3));
    unsigned const remaining = static_cast<unsigned>(num(job, 12));
    EXPECT_EQ(remainingFor(25, StorageJobComponent::percentOf(0x4000), 30), remaining);
    EXPECT_EQ(START, num(job, 13));  // the remaining time does not overwrite the state-change time

    m_Firmware.clock = START + 20;
    EXPECT_EQ(0u, job->suspendResumeJob("3"));
    EXPECT_EQ(5, num(job, 5));
    EXPECT_EQ(START + 20, num(job, 13));
    EXPECT_EQ(remaining, static_cast<unsigned>(num(job, 12)));
    EXPECT_EQ(0u, job->suspendResumeJob("32770"));
    // A refused stop changes nothing.
    sim().injectStatus(0, 0x03050200, 0x0C, 1);
    EXPECT_NE(0u, job->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(4, num(job, 5));
    EXPECT_EQ(0u, job->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(9, num(job, 5));
    int state = 0;
    float percent = 0;
    EXPECT_EQ(0u, job->getJobStatus(state, percent));
    EXPECT_EQ(11, state);
    // A stopped job gets its completion time once.
    auto* suspended = store(new vxk::dtype::CheckConsistencyJobComponent(oidOf(1101), 1101, 1, ctrl, "pool-0"));
    suspended->addAttribute(5, new fwk::dtype::IntegralValue(5));
    m_Firmware.clock = START + 40;
    refresh(suspended);
    EXPECT_EQ(START + 40, num(suspended, 2));
    m_Firmware.clock = START + 41;
    refresh(suspended);
    EXPECT_EQ(START + 40, num(suspended, 2));
}

// ---- reconstruction and pool expansion ----

TEST_F(JobLifeTest, ReconstructionAndPoolExpansionReadOneProgress) {
    auto* recon = store(new vxk::dtype::LdReconstructionJobComponent(oidOf(1200), 1200, 2, ctrl));
    auto* expansion = store(new vxk::dtype::LdPoolExpansionJobComponent(oidOf(1201), 1201, 2, ctrl));
    m_Firmware.ld[2] = progressRecord<_QV_LD_PROGRESS>(0x08, 16, 32768, 600);
    refresh(recon);
    refresh(expansion);
    EXPECT_EQ(50, num(recon, 3));
    EXPECT_EQ(num(recon, 3), num(expansion, 3));
    EXPECT_EQ(num(recon, 12), num(expansion, 12));
    // Nothing runs: the reconstruction's query zeroes the remaining time, the expansion's leaves it.
    m_Firmware.ld[2] = _QV_LD_PROGRESS{};
    int state = 0;
    float percent = 0;
    unsigned remaining = 77;
    EXPECT_EQ(0u, recon->getJobStatus(state, percent, remaining));
    EXPECT_EQ(11, state);
    EXPECT_EQ(0u, remaining);
    remaining = 77;
    EXPECT_EQ(0u, expansion->getJobStatus(state, percent, remaining));
    EXPECT_EQ(77u, remaining);
    refresh(recon);
    EXPECT_EQ(4, num(recon, 5));
    EXPECT_EQ(50, num(recon, 3));
    // Neither stops nor suspends.
    EXPECT_EQ(1u, recon->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(1u, expansion->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_THROW(expansion->suspendResumeJob("3"), env::QelaException);
    EXPECT_EQ(4, num(recon, 5));
}

// ---- secure erase ----

TEST_F(JobLifeTest, SecureErasesWriteTheirProgressAndStop) {
    auto* drive = store(new vxk::dtype::PdSecureEraseJobComponent(oidOf(1300), 1300, 10, ctrl));
    auto* volume = store(new vxk::dtype::LdSecureEraseJobComponent(oidOf(1301), 1301, 1, ctrl));
    EXPECT_EQ(num(volume, 1), num(volume, 11));
    EXPECT_EQ(volume->getAttribute(12), volume->getAttributeByName("RemainingTime"));
    EXPECT_EQ(nullptr, volume->getAttributeByName("remainingTime"));
    m_Firmware.pd[10] = progressRecord<_QV_PD_PROGRESS>(0x10, 12, 32767, 600);
    m_Firmware.ld[1] = progressRecord<_QV_LD_PROGRESS>(0x10, 4, 16384, 600);
    refresh(drive);
    refresh(volume);
    EXPECT_EQ(49, num(drive, 3));
    EXPECT_EQ(25, num(volume, 3));
    // The erase no longer active: 0 % and 0 s until the events end the job.
    m_Firmware.ld[1] = _QV_LD_PROGRESS{};
    refresh(volume);
    EXPECT_EQ(0, num(volume, 3));
    EXPECT_EQ(0, num(volume, 12));
    EXPECT_EQ(4, num(volume, 5));
    EXPECT_EQ(0u, drive->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_EQ(0u, volume->cancelJob(InternalController::JOB_STATE_TERMINATED));
    EXPECT_EQ((std::vector<std::string>{"eraseStopPD 10", "eraseStopLD 1"}), requests());
    EXPECT_EQ(9, num(drive, 5));
    EXPECT_EQ(8, num(volume, 5));
    EXPECT_THROW(drive->suspendResumeJob("3"), env::QelaException);
}

// ---- diagnostics ----

TEST_F(JobLifeTest, DiagnosticJobsOnlyCheckTheirElement) {
    auto* check = new vxk::dtype::SelfCheckJobComponent(oidOf(1400), 1400, 0, ctrl, "5");
    check->updateJobSeqNum(nullptr);
    auto* numbers = new fwk::dtype::CollectionAttribute();
    numbers->addElement(new fwk::dtype::StringValue("17"));
    check->updateJobComponent(7, 100);
    check = store(check);
    EXPECT_EQ(0, dynamic_cast<fwk::dtype::CollectionAttribute*>(check->getAttribute(8))->numElements());
    check->updateJobSeqNum(numbers);
    EXPECT_EQ(1, dynamic_cast<fwk::dtype::CollectionAttribute*>(check->getAttribute(8))->numElements());
    check->updateMethodParamInfo("rundiagnostic", nullptr, nullptr, "0");
    EXPECT_EQ("rundiagnostic", text(check, 12));
    EXPECT_EQ("0", text(check, 11));
    EXPECT_EQ("5", text(check, 7));

    auto* diagnostic = store(new vxk::dtype::DiskDefaultDiagnosticJobComponent(oidOf(1401), 1401, 3, ctrl, "5"));
    EXPECT_EQ(num(diagnostic, 1), num(diagnostic, 12));
    EXPECT_EQ(num(diagnostic, 1), num(diagnostic, 13));
    diagnostic->updateJobComponent(10, 10);
    refresh(diagnostic);
    refresh(check);
    EXPECT_EQ("3", text(diagnostic, 4));
    EXPECT_EQ(10, num(diagnostic, 5));
    EXPECT_EQ(1u, diagnostic->cancelJob(InternalController::JOB_STATE_KILLED));
    EXPECT_THROW(check->suspendResumeJob("3"), env::QelaException);

    // Their elements gone: cleared, the terminal state kept.
    auto* lostCheck = new vxk::dtype::SelfCheckJobComponent(oidOf(1402), 1402, 77, ctrl, "5");
    lostCheck->updateJobComponent(7, 100);
    lostCheck = store(lostCheck);
    auto* lostDrive = store(new vxk::dtype::DiskDefaultDiagnosticJobComponent(oidOf(1403), 1403, 200, ctrl, "5"));
    lostDrive->updateJobComponent(10, 10);
    refresh(lostCheck);
    refresh(lostDrive);
    EXPECT_EQ("", text(lostCheck, 4));
    EXPECT_EQ(7, num(lostCheck, 5));
    EXPECT_EQ("", text(lostDrive, 4));
    EXPECT_EQ(10, num(lostDrive, 5));
}

// ---- method record, job numbers, memory ----

TEST_F(JobLifeTest, SecretParametersAreMaskedAndNeverPersisted) {
    auto* job = store(new vxk::dtype::PdSecureEraseJobComponent(oidOf(1500), 1500, 10, ctrl));
    auto* rebuild = store(new vxk::dtype::PdRebuildJobComponent(oidOf(1501), 1501, 1, ctrl));
    auto* in = new fwk::dtype::CollectionAttribute();
    for (char const* parameter : {"SecurityKey=TopSecret-1", "KeyID=TopSecret-2", "PassPhrase=TopSecret-3",
                                  "ElementName=db", "Plain"})
        in->addElement(new fwk::dtype::StringValue(parameter));
    auto* out = new fwk::dtype::CollectionAttribute();
    out->addElement(new fwk::dtype::StringValue("Job=1501"));
    rebuild->updateMethodParamInfo("RebuildStorageExtent", in, out, "4096");
    std::vector<std::string> recorded;
    fwk::dtype::CollectionIterator it(*rebuild->getCollectionAttribute(7));
    while (it.hasNext()) recorded.push_back(it.nextValue()->getStrValue(false));
    EXPECT_EQ((std::vector<std::string>{"SecurityKey=********", "KeyID=********", "PassPhrase=********",
                                        "ElementName=db", "Plain"}),
              recorded);
    EXPECT_EQ("RebuildStorageExtent", text(rebuild, 10));
    EXPECT_EQ("4096", text(rebuild, 9));
    // The change reaches the repository's journal with the next commit, and repository.xml with
    // the next fold.
    job->updateJobComponent(7, 100);
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(
        transaction.id(), new vxk::dtype::PdRebuildJobComponent(rebuild->getOID(), ctrl));
    transaction.end();
    std::string const journal = envtest::readFile(m_DataDir + "/repository.xml.journal");
    EXPECT_NE(std::string::npos, journal.find("RebuildStorageExtent"));
    EXPECT_EQ(std::string::npos, journal.find("TopSecret"));
    fwk::rep::RepositoryManagementIntf::persist();
    std::string const file = envtest::readFile(m_DataDir + "/repository.xml");
    EXPECT_NE(std::string::npos, file.find("RebuildStorageExtent"));
    EXPECT_EQ(std::string::npos, file.find("TopSecret"));
}

TEST_F(JobLifeTest, RefreshRaisesTheCounterAboveItsJob) {
    fwk::dtype::JobComponent::setJobCounterForTest(0);
    auto* job = store(new vxk::dtype::CheckConsistencyJobComponent(oidOf(41), 41, 0, ctrl, "p"));
    refresh(job);
    fwk::dtype::JobComponent::setJobCounterForTest(0);
    EXPECT_LE(42u, fwk::dtype::JobComponent::getJobCounter());
}

TEST_F(JobLifeTest, RefreshingForLongKeepsMemoryBounded) {
    auto* job = store(new vxk::dtype::CheckConsistencyJobComponent(oidOf(1600), 1600, 2, ctrl, "p"));
    for (int i = 0; i < 2000; ++i) {
        m_Firmware.ld[2] = progressRecord<_QV_LD_PROGRESS>(0x01, 4, static_cast<uint16_t>(i * 31), 600 + i);
        {
            // A reader that holds the attributes the refresh is about to replace (a reader
            // section, as the job monitor refreshes in: the refresh asks the card).
            fwk::dtype::AttributeGrace::ReaderSection section;
            ASSERT_NE(nullptr, job->getAttribute(3));
            ASSERT_NE(nullptr, job->getAttribute(12));
            job->refresh();
        }
    }
    EXPECT_LE(job->retiredCountForTesting(), 4u);
}

}  // namespace
}  // namespace vxktest
