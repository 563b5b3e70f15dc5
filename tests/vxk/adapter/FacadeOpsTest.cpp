// Facade operations run through the controller-line facade, the card library and the simulated
// card: what the firmware received, what came back, and which objects the repository holds
// afterwards; failures come from statuses injected into the simulated card.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/records/Opcodes.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/SelfCheckSettings.h"

namespace {

using adaptertest::AdapterSandbox;
using adaptertest::SimCard;
using fwk::dtype::RepositoryObject;
using vxk::adap::VexKitFacade;
using vxk::dtype::InternalController;

constexpr uint32_t CTRL = 0;
constexpr uint16_t DRIVE = 0;      // drive 0 of controller 0, in array 0
constexpr uint8_t LD = 1;          // logical drive 1 of controller 0
constexpr uint8_t STATUS_INVALID = 0x03;
constexpr uint8_t STATUS_NOT_FOUND = 0x0C;
constexpr uint8_t STATUS_WRONG_STATE = 0x32;  // an operation that does not run, or is not paused

// Firmware opcodes the library commands of these operations become.
constexpr uint32_t FW_CC_START = 0x03050100;
constexpr uint32_t FW_INIT_START = 0x03060100;
constexpr uint32_t FW_PR_PROPS_SET = 0x01070300;
constexpr uint32_t FW_PR_START = 0x01070400;
constexpr uint32_t FW_PR_STOP = 0x01070500;
constexpr uint32_t FW_SELF_CHECK = 0x01120100;
constexpr uint32_t FW_PD_INFO = 0x02020000;
constexpr uint32_t FW_PD_SET_STATE = 0x02030100;
constexpr uint32_t FW_RECON_START = 0x03070100;
constexpr uint32_t FW_SPIN_UP = 0x020D0200;
constexpr uint32_t FW_SSCD_SET = 0x03100100;
constexpr uint32_t FW_LD_PROPS_SET = 0x03040000;
constexpr uint32_t FW_COPYBACK = 0x020B0100;

std::vector<RepositoryObject*> objectsOf(std::type_info const& type) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return list ? std::vector<RepositoryObject*>(list->begin(), list->end()) : std::vector<RepositoryObject*>();
}

std::vector<std::string> oidTexts(std::type_info const& type) {
    std::vector<std::string> texts;
    for (RepositoryObject* object : objectsOf(type)) texts.push_back(computl::Util::makeOidBuf(object->getOID()));
    return texts;
}

// The sequence numbers a self-check job holds (attribute 8), in their order.
std::vector<std::string> resultNumbers(RepositoryObject* job) {
    std::vector<std::string> numbers;
    fwk::dtype::CollectionAttribute* results = job->getCollectionAttribute(8);
    if (results == nullptr) return numbers;
    fwk::dtype::CollectionIterator it(*results);
    while (it.hasNext()) numbers.push_back(it.nextValue()->getStrValue(false));
    return numbers;
}

// The job of the type whose number is the text, or null.
RepositoryObject* jobNumbered(std::type_info const& type, std::string const& number) {
    for (RepositoryObject* job : objectsOf(type))
        if (job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == number) return job;
    return nullptr;
}

// What a job maker was asked for, and a job of the asked kind's class.
std::vector<VexKitFacade::JobRequest> g_Requests;
fwk::dtype::JobComponent* recordingMaker(VexKitFacade::JobRequest const& request) {
    g_Requests.push_back(request);
    fwk::dtype::JobComponent* job = nullptr;
    switch (request.kind) {
    case VexKitFacade::JobKind::CHECK_CONSISTENCY: job = new vxk::dtype::CheckConsistencyJobComponent(request.oid, request.system); break;
    case VexKitFacade::JobKind::SELF_CHECK: job = new vxk::dtype::SelfCheckJobComponent(request.oid, request.system); break;
    case VexKitFacade::JobKind::PATROL_READ: job = new vxk::dtype::BadBlockScanJobComponent(request.oid, request.system); break;
    case VexKitFacade::JobKind::FULL_INITIALIZATION:
        job = new vxk::dtype::ForegroundInitializationJobComponent(request.oid, request.system);
        break;
    case VexKitFacade::JobKind::FAST_INITIALIZATION:
        job = new vxk::dtype::LdInitializationJobComponent(request.oid, request.system);
        break;
    case VexKitFacade::JobKind::DRIVE_DIAGNOSTIC:
        job = new vxk::dtype::DiskDefaultDiagnosticJobComponent(request.oid, request.system);
        break;
    }
    job->addAttribute(fwk::dtype::JOB_ID_KEY, new fwk::dtype::IntegralValue(request.number));
    return job;
}

class FacadeOps : public ::testing::Test {
protected:
    void SetUp() override {
        VexKitFacade::setWaitTimes({0});
        m_Sandbox.startup();
        m_Facade = vxk::adap::VexkitAdapter::getFacadeInstance(CTRL);
        ASSERT_NE(nullptr, m_Facade);
        g_Requests.clear();
    }
    void TearDown() override {
        VexKitFacade::setJobFactory(nullptr);
        VexKitFacade::setWaitTimes({});
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        SimCard::get().clearFaults();
    }
    static SimCard& sim() { return SimCard::get(); }
    static void answer(uint32_t opcode, uint8_t status, int times = 1) { sim().injectStatus(CTRL, opcode, status, times); }
    static uint32_t count(uint32_t opcode) { return sim().commandCount(CTRL, opcode); }
    // Mailbox (12 bytes) and data of the last command with the opcode.
    static std::vector<uint8_t> received(uint32_t opcode) {
        DrovSimRequest request;
        if (sim().lastRequest(CTRL, opcode, &request) != 0) return {};
        std::vector<uint8_t> bytes(request.mbox, request.mbox + sizeof request.mbox);
        if (request.direction & VK_DIR_TO_DEVICE) bytes.insert(bytes.end(), request.data, request.data + request.recorded);
        return bytes;
    }
    uint16_t ldSequence(uint8_t target) {
        uint16_t sequence = 0;
        EXPECT_EQ(0u, m_Facade->getLDSequenceNumber(CTRL, target, sequence));
        return sequence;
    }
    uint16_t pdSequence(uint16_t device) {
        uint16_t sequence = 0;
        EXPECT_EQ(0u, m_Facade->getPDSequenceNumber(CTRL, device, sequence));
        return sequence;
    }
    std::string descriptorOf(uint16_t device) {
        for (RepositoryObject* drive : objectsOf(typeid(vxk::dtype::PhysicalDrive)))
            if (drive->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID) == device &&
                dynamic_cast<InternalController*>(dynamic_cast<fwk::dtype::Component*>(drive)->getTopLevelSystem())
                        ->getControllerId() == CTRL)
                return drive->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
        ADD_FAILURE() << "no drive " << device;
        return "";
    }

    AdapterSandbox m_Sandbox;
    VexKitFacade* m_Facade = nullptr;
};

// ---- direct firmware commands: opcode, mailbox, status ----

TEST_F(FacadeOps, DirectCommandsCarryTheirMailboxAndAnswerTheFirmwaresStatus) {
    uint16_t const pdSeq = pdSequence(DRIVE), ldSeq = ldSequence(LD);
    auto lo = [](uint16_t v) { return static_cast<uint8_t>(v); };
    auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
    std::string jobId = "unchanged";
    uint32_t const ref0 = DRIVE | (uint32_t(pdSeq) << 16);
    struct Row {
        char const* name;
        std::function<uint32_t(VexKitFacade&)> call;
        uint32_t opcode;
        std::vector<uint8_t> mailbox;  // leading bytes; the rest must be zero
        uint32_t status = 0;           // the simulated firmware's answer
    } const rows[] = {
        {"secureEraseStartPD", [](VexKitFacade& f) { return f.secureEraseStartPD(CTRL, DRIVE, 0xAA, 0x55, 0x80); },
         0x020F0100, {DRIVE, 0, 0, 0, 0x80, 0xAA, 0x55}},
        {"secureEraseStopPD", [](VexKitFacade& f) { return f.secureEraseStopPD(CTRL, DRIVE); }, 0x020F0200, {DRIVE}},
        {"secureEraseStartLD", [](VexKitFacade& f) { return f.secureEraseStartLD(CTRL, LD, 1, 2, 128, 1); },
         0x03130100, {LD, 0, 0, 0, 0x80, 1, 2, 1}},
        {"secureEraseStopLD", [](VexKitFacade& f) { return f.secureEraseStopLD(CTRL, LD); }, 0x03130200, {LD}},
        {"breakDriveLock 9", [](VexKitFacade& f) { return f.breakDriveLock(CTRL, DRIVE, 9); }, 0x020C0300, {DRIVE}},
        {"breakDriveLock 10", [](VexKitFacade& f) { return f.breakDriveLock(CTRL, DRIVE, 10); }, 0x020C0100, {DRIVE}},
        {"makeVDSecure", [](VexKitFacade& f) { return f.makeVDSecure(CTRL, LD); }, 0x030C0000, {LD}},
        // Nothing runs on the logical drive, so the firmware refuses the abort.
        {"abortBackgroundInitialization", [](VexKitFacade& f) { return f.abortBackgroundInitialization(CTRL, LD); },
         0x03050200, {LD, 0, 0, 0}, STATUS_INVALID},
        // Nothing runs on the logical drive or drive, nor is anything paused there, and no patrol read
        // runs: the firmware refuses each suspend and resume.
        {"suspendResumeCheckConsistency resume",
         [](VexKitFacade& f) { return f.suspendResumeCheckConsistency(CTRL, LD, "32770"); }, 0x03120200,
         {LD, 0, lo(ldSeq), hi(ldSeq), 1}, STATUS_WRONG_STATE},
        {"suspendResumeBackgroundInit state 2",
         [](VexKitFacade& f) { return f.suspendResumeBackgroundInit(CTRL, LD, "2"); }, 0x03120200,
         {LD, 0, lo(ldSeq), hi(ldSeq), 0}, STATUS_WRONG_STATE},
        {"suspendResumeLdReconstruction suspend",
         [](VexKitFacade& f) { return f.suspendResumeLdReconstruction(CTRL, LD, "3"); }, 0x03120100,
         {LD, 0, lo(ldSeq), hi(ldSeq), 0}, STATUS_WRONG_STATE},
        {"suspendResumePdRebuild resume", [](VexKitFacade& f) { return f.suspendResumePdRebuild(CTRL, DRIVE, "32770"); },
         0x020E0100, {DRIVE, 0, lo(pdSeq), hi(pdSeq), 1}, STATUS_WRONG_STATE},
        {"suspendResumeCopyback suspend", [](VexKitFacade& f) { return f.suspendResumeCopyback(CTRL, DRIVE, "3"); },
         0x020E0200, {DRIVE, 0, lo(pdSeq), hi(pdSeq), 0}, STATUS_WRONG_STATE},
        {"suspendResumeBadBlockScan resume", [](VexKitFacade& f) { return f.suspendResumeBadBlockScan(CTRL, 9, "32770"); },
         0x01070600, {1}, STATUS_WRONG_STATE},
        // The copyback names the destination (an unconfigured drive) first; its job comes from the
        // event handler.
        {"startCopyback", [&](VexKitFacade& f) { return f.startCopyback(CTRL, ref0, 10, jobId); }, FW_COPYBACK,
         {10, 0, 0, 0, lo(ref0), hi(ref0), lo(ref0 >> 16), hi(ref0 >> 16)}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.status, row.call(*m_Facade));
        std::vector<uint8_t> const mailbox = received(row.opcode);
        ASSERT_GE(mailbox.size(), 12u);
        std::vector<uint8_t> expected = row.mailbox;
        expected.resize(12, 0);
        EXPECT_EQ(expected, std::vector<uint8_t>(mailbox.begin(), mailbox.begin() + 12));
        // Whatever the firmware answers comes back unchanged (a status no row's firmware gives).
        answer(row.opcode, 0x2E);
        EXPECT_EQ(0x2Eu, row.call(*m_Facade));
    }
    EXPECT_EQ("unchanged", jobId);
}

// A suspend or resume of a drive the firmware does not know fails in the drive's information read,
// whose status comes back unchanged; the command is never sent.
TEST_F(FacadeOps, SuspendResumeOfAnUnknownDriveSendsNothing) {
    uint32_t const before = count(0x020E0100);
    EXPECT_EQ(STATUS_NOT_FOUND, m_Facade->suspendResumePdRebuild(CTRL, 200, "3"));
    EXPECT_EQ(before, count(0x020E0100));
}

// ---- security ----

TEST_F(FacadeOps, LockKeyRecordsReachTheFirmwareAndTheKeyIdentifierComesBack) {
    std::string key = "Secret-Key-0001", id = "KeyIdent-42", none, phrase = "pass phrase";
    ASSERT_EQ(0u, m_Facade->initiateSecurity(CTRL, key, id, none, phrase));
    std::vector<uint8_t> const create = received(0x01150100);
    ASSERT_EQ(12u + 364u, create.size());
    EXPECT_EQ(0, create[0]);  // create, not replace
    EXPECT_EQ(key, std::string(reinterpret_cast<char const*>(&create[12])));
    EXPECT_EQ(phrase, std::string(reinterpret_cast<char const*>(&create[12 + 36])));
    EXPECT_EQ(id, std::string(reinterpret_cast<char const*>(&create[12 + 108])));
    std::string readBack;
    ASSERT_EQ(0u, m_Facade->getSecurityKeyId(CTRL, 0, readBack));
    EXPECT_EQ(id, readBack);

    // A replacement: the new key alone (mailbox 4), then the current key.
    std::string current = key, replacement = "Next-Key";
    ASSERT_EQ(0u, m_Facade->initiateSecurity(CTRL, replacement, id, current, phrase));
    std::vector<uint8_t> const replace = received(0x01150100);
    EXPECT_EQ(4, replace[0]);
    EXPECT_EQ(0, replace[12 + 36]);  // no pass phrase
    EXPECT_EQ(0, replace[12 + 108]);  // no identifier
    EXPECT_EQ(current, std::string(reinterpret_cast<char const*>(&received(0x01150700)[12])));
}

// ---- GUID, SSD cache, sharing, SMART, NVDRAM ----

TEST_F(FacadeOps, GuidOfALogicalDriveLeavesOutUnusedBytes) {
    std::string guid = "prefix:";
    ASSERT_EQ(0u, m_Facade->getLDGUIDList(CTRL, LD, guid));
    // The simulated GUID: the controller's SAS address, the target id, then unused 0xFF bytes.
    EXPECT_EQ("prefix:500605b00000000001", guid);
    std::string unknown = "kept";
    EXPECT_EQ(0u, m_Facade->getLDGUIDList(CTRL, 99, unknown));
    EXPECT_EQ("kept", unknown);
}

TEST_F(FacadeOps, SsdCacheAssignmentWritesTheMergedList) {
    auto written = [&] {
        std::vector<uint8_t> const bytes = received(FW_SSCD_SET);
        return std::vector<uint8_t>(bytes.begin() + 12 + 11, bytes.end());
    };
    ASSERT_EQ(0u, m_Facade->assignLD(CTRL, {0, 1}, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 1}), written());
    ASSERT_EQ(0u, m_Facade->assignLD(CTRL, {1, 2}, 0));  // 1 already assigned
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2}), written());
    ASSERT_EQ(0u, m_Facade->getCacheRailLDs(CTRL, {1, 7}));  // 7 is not assigned
    EXPECT_EQ((std::vector<uint8_t>{0, 2}), written());
    answer(FW_SSCD_SET, 50);
    EXPECT_EQ(50u, m_Facade->assignLD(CTRL, {}, 0));
    // 66 logical drives do not fit the list's 65 places: refused, nothing written.
    std::list<int> tooMany;
    for (int id = 0; id < 66; ++id) tooMany.push_back(id);
    uint32_t const writes = count(FW_SSCD_SET);
    EXPECT_EQ(0x8019u, m_Facade->assignLD(CTRL, tooMany, 0));
    EXPECT_EQ(writes, count(FW_SSCD_SET));
}

TEST_F(FacadeOps, SharingSetsOnlyTheSharedBitWithTheSequenceNumber) {
    uint16_t const sequence = ldSequence(LD);
    for (bool share : {true, false}) {
        SCOPED_TRACE(share);
        ASSERT_EQ(0u, m_Facade->ShareHAVD(CTRL, share, LD));
        std::vector<uint8_t> const write = received(FW_LD_PROPS_SET);
        ASSERT_EQ(12u + 32u, write.size());
        EXPECT_EQ(LD, write[0]);
        EXPECT_EQ(sequence, write[2] | (write[3] << 8));
        EXPECT_EQ(share ? 4 : 0, write[12 + 25] & 4);
    }
    answer(FW_LD_PROPS_SET, 47);
    EXPECT_EQ(47u, m_Facade->ShareHAVD(CTRL, true, LD));
}

TEST_F(FacadeOps, SmartAndNvdramReads) {
    _QV_LD_SMART_INFO smart;
    ASSERT_EQ(0u, m_Facade->getLDSmartInfo(CTRL, LD, smart));
    EXPECT_EQ(0, smart.isNonRotationalMediaType);  // drives 0-3 rotate
    EXPECT_EQ(1001u, smart.hostWrittenInGB);
    EXPECT_EQ(STATUS_NOT_FOUND, m_Facade->getLDSmartInfo(CTRL, 99, smart));
    _QV_PD_SMART_INFO pdSmart;
    EXPECT_EQ(0u, m_Facade->getPdSmartInfo(CTRL, DRIVE, pdSmart));
    EXPECT_EQ(STATUS_NOT_FOUND, m_Facade->getPdSmartInfo(CTRL, 200, pdSmart));
    _QV_NVDRAM_PROPERTIES nvdram;
    ASSERT_EQ(0u, m_Facade->getNvdramProperties(CTRL, nvdram));
    EXPECT_EQ(4096u, nvdram.maxConfigureableSizeInMB);
    EXPECT_EQ(256u, nvdram.currentProgrammableIOSizeInMB);
}

// ---- spin-up ----

TEST_F(FacadeOps, SpinUpRefusesBadRequestsAndEndsOnFinalStatuses) {
    std::list<int> tooMany(66, 0);
    struct Row {
        char const* name;
        _QV_PD_POWER_STATE state;
        std::list<int> ids;
        int injected;  // status of the first attempt, -1 none
        uint32_t expected;
        uint32_t attempts;
    } const rows[] = {
        {"power state 1", static_cast<_QV_PD_POWER_STATE>(1), {0}, -1, 0x800E, 0},
        {"empty list", QV_PD_POWER_STATE_ACTIVE, {}, -1, 0x800E, 0},
        {"66 drives", QV_PD_POWER_STATE_ACTIVE, tooMany, -1, 0x800E, 0},
        {"all known", QV_PD_POWER_STATE_ACTIVE, {0, 1, 2}, -1, 0, 1},
        {"status 86 ends at once", QV_PD_POWER_STATE_ACTIVE, {0}, 86, 86, 1},
        {"status 85 is retried", QV_PD_POWER_STATE_ACTIVE, {0}, 85, 0, 2},
        // The second attempt still handles one of two drives.
        {"partial transition", QV_PD_POWER_STATE_ACTIVE, {0, 200}, -1, 1, 2},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.injected >= 0) answer(FW_SPIN_UP, static_cast<uint8_t>(row.injected));
        uint32_t const before = count(FW_SPIN_UP);
        EXPECT_EQ(row.expected, m_Facade->spinUpDrives(row.state, row.ids, CTRL));
        EXPECT_EQ(row.attempts, count(FW_SPIN_UP) - before);
    }
    // Device ids go out in list order after the 10-byte head.
    ASSERT_EQ(0u, m_Facade->spinUpDrives(QV_PD_POWER_STATE_ACTIVE, {3, 1}, CTRL));
    std::vector<uint8_t> const list = received(FW_SPIN_UP);
    EXPECT_EQ(12, list[12]);  // 2 drives + 10
    EXPECT_EQ(3, list[12 + 10]);
    EXPECT_EQ(1, list[12 + 12]);
}

// ---- drives and logical drives ----

TEST_F(FacadeOps, DriveStatesAndActionsOutsideTheirTablesSendNothing) {
    uint32_t const infoReads = count(FW_PD_INFO), stateSets = count(FW_PD_SET_STATE);
    EXPECT_EQ(1u, m_Facade->initiatePDAction(CTRL, DRIVE, 9));
    EXPECT_EQ(infoReads, count(FW_PD_INFO));  // not even the information read
    EXPECT_EQ(1u, m_Facade->setPDState(CTRL, DRIVE, 0x20));
    EXPECT_EQ(infoReads + 1, count(FW_PD_INFO));
    EXPECT_EQ(stateSets, count(FW_PD_SET_STATE));
    uint8_t* image = nullptr;
    EXPECT_EQ(1u, m_Facade->flashControllerImage(CTRL, 2, 0, image, false));
    EXPECT_EQ(0x800Fu, m_Facade->flashControllerImage(CTRL, 0xFFFFFFFF, 0, image, false));
    // Commands the card library does not serve.
    EXPECT_EQ(0x800Eu, m_Facade->ResetController(CTRL));
    EXPECT_EQ(0x800Eu, m_Facade->formatSSD(CTRL, 1));
    EXPECT_EQ(0x800Eu, m_Facade->formatDD(CTRL));
}

TEST_F(FacadeOps, ReconstructionChecksItsDrivesAndLevelBeforeSending) {
    using IC = InternalController;
    uint32_t const sent = count(FW_RECON_START);
    std::list<std::string> const tooMany(33, descriptorOf(8));
    EXPECT_EQ(0x1001u, m_Facade->startReconstruction(CTRL, LD, IC::RECONSTRUCTION_DEFAULT, IC::RAID_5, tooMany));
    EXPECT_EQ(0x1001u, m_Facade->startReconstruction(CTRL, LD, IC::RECONSTRUCTION_DEFAULT, IC::RAID_5, {"no such"}));
    EXPECT_EQ(0x1006u, m_Facade->startReconstruction(CTRL, LD, IC::RECONSTRUCTION_DEFAULT,
                                                      static_cast<IC::RAIDLevel>(3), {descriptorOf(8)}));
    EXPECT_EQ(sent, count(FW_RECON_START));

    // RAID 1E migrates as level code 1; the record names the drive with its sequence number.
    answer(FW_RECON_START, 0);
    ASSERT_EQ(0u, m_Facade->startReconstruction(CTRL, LD, IC::RECONSTRUCTION_DEFAULT, IC::RAID_1E, {descriptorOf(8)}));
    std::vector<uint8_t> const record = received(FW_RECON_START);
    ASSERT_EQ(12u + 136u, record.size());
    uint8_t const* r = &record[12];
    EXPECT_EQ(LD, r[0]);
    EXPECT_EQ(ldSequence(LD), r[2] | (r[3] << 8));
    EXPECT_EQ(1, r[5]);
    EXPECT_EQ(1, r[6]);
    EXPECT_EQ(8, r[8] | (r[9] << 8));
    EXPECT_EQ(pdSequence(8), r[10] | (r[11] << 8));
}

TEST_F(FacadeOps, InitializationRecordsItsJobOnlyWhenStarted) {
    VexKitFacade::setJobFactory(&recordingMaker);
    std::string jobId = "unchanged";
    answer(FW_INIT_START, STATUS_INVALID);
    EXPECT_EQ(STATUS_INVALID, m_Facade->startInitialization(CTRL, LD, true, jobId));
    EXPECT_EQ(STATUS_NOT_FOUND, m_Facade->startInitialization(CTRL, 99, true, jobId));
    EXPECT_EQ(1u, m_Facade->startInitialization(7, LD, true, jobId));  // no such controller
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(objectsOf(typeid(vxk::dtype::ForegroundInitializationJobComponent)).empty());

    ASSERT_EQ(0u, m_Facade->startInitialization(CTRL, LD, true, jobId));
    EXPECT_NE(nullptr, jobNumbered(typeid(vxk::dtype::ForegroundInitializationJobComponent), jobId));
    ASSERT_EQ(0u, m_Facade->startInitialization(CTRL, 2, false, jobId));
    EXPECT_NE(nullptr, jobNumbered(typeid(vxk::dtype::LdInitializationJobComponent), jobId));
    ASSERT_FALSE(g_Requests.empty());
    EXPECT_EQ("StorageVolume", g_Requests[g_Requests.size() - 2].text);
    EXPECT_EQ(2, g_Requests.back().id);

    // Stopping carries the volume's sequence number; the firmware refuses a second stop.
    EXPECT_EQ(STATUS_NOT_FOUND, m_Facade->stopInitialization(CTRL, 99));
    EXPECT_EQ(0u, m_Facade->stopInitialization(CTRL, LD));
    EXPECT_NE(0u, m_Facade->stopInitialization(CTRL, LD));
}

// The fast-initialisation jobs of controller CTRL's volume `element`.
std::vector<RepositoryObject*> fastInitJobsOf(std::string const& element) {
    std::vector<RepositoryObject*> jobs;
    for (RepositoryObject* job : objectsOf(typeid(vxk::dtype::LdInitializationJobComponent)))
        if (job->getValueAttributeStr(vxk::dtype::StorageJobComponent::KEY_AFFECTED_ELEMENT) == element)
            jobs.push_back(job);
    return jobs;
}

// The card reports the initialisation it starts, and the method records its job once the card
// accepted the command: the event thread may handle the report of the start before or after the
// record. One initialisation is one job whichever records it first, and the method answers it.
TEST_F(FacadeOps, OneInitializationIsOneJobWhicheverRecordsItFirst) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::size_t const before = fastInitJobsOf("2").size();
        std::string jobId;
        ASSERT_EQ(0u, m_Facade->startInitialization(CTRL, 2, false, jobId));
        ASSERT_TRUE(adaptertest::settleControllerEvents(CTRL));
        EXPECT_EQ(before + 1, fastInitJobsOf("2").size());
        EXPECT_NE(nullptr, jobNumbered(typeid(vxk::dtype::LdInitializationJobComponent), jobId));
    }
}

// The event thread handles the card's report of the start while the method is between its command
// and its job's record: the job maker, which runs there, waits until the event thread has asked the
// card for the volume's progress (what it does for the report right before it decides on a job).
std::mutex g_ReportRaceMutex;
std::condition_variable g_ReportRaceChanged;
std::thread::id g_ReportRaceMethod;      // the thread that starts the initialisation
bool g_ReportRaceCommandSent = false;    // the method sent its start command
bool g_ReportRaceEventAsked = false;     // then another thread asked for a volume's progress
constexpr uint32_t FW_LD_PROGRESS = 0x03080000;

void reportRaceHook(uint32_t ctrlId, uint32_t key) {
    if (ctrlId != CTRL) return;
    std::lock_guard<std::mutex> lock(g_ReportRaceMutex);
    bool const method = std::this_thread::get_id() == g_ReportRaceMethod;
    if (method && key == FW_INIT_START) g_ReportRaceCommandSent = true;
    if (!method && key == FW_LD_PROGRESS && g_ReportRaceCommandSent) g_ReportRaceEventAsked = true;
    g_ReportRaceChanged.notify_all();
}

fwk::dtype::JobComponent* reportRaceMaker(VexKitFacade::JobRequest const& request) {
    {
        std::unique_lock<std::mutex> lock(g_ReportRaceMutex);
        // Bounded only so that a broken build ends: the event thread asks as soon as it runs.
        EXPECT_TRUE(
            g_ReportRaceChanged.wait_for(lock, std::chrono::seconds(120), [] { return g_ReportRaceEventAsked; }))
            << "the event thread never asked for the volume's progress";
    }
    return new vxk::dtype::LdInitializationJobComponent(request.oid, request.number, request.id, request.system);
}

TEST_F(FacadeOps, ReportHandledBetweenTheCommandAndTheRecordAddsNoJob) {
    ASSERT_TRUE(adaptertest::settleControllerEvents(CTRL));
    std::size_t const before = fastInitJobsOf("2").size();
    {
        std::lock_guard<std::mutex> lock(g_ReportRaceMutex);
        g_ReportRaceMethod = std::this_thread::get_id();
        g_ReportRaceCommandSent = false;
        g_ReportRaceEventAsked = false;
    }
    VexKitFacade::setJobFactory(&reportRaceMaker);
    sim().setCommandHook(&reportRaceHook);
    std::string jobId;
    uint32_t const status = m_Facade->startInitialization(CTRL, 2, false, jobId);
    sim().setCommandHook(nullptr);
    ASSERT_EQ(0u, status);
    ASSERT_TRUE(adaptertest::settleControllerEvents(CTRL));
    EXPECT_TRUE(g_ReportRaceEventAsked);
    EXPECT_EQ(before + 1, fastInitJobsOf("2").size());
    EXPECT_NE(nullptr, jobNumbered(typeid(vxk::dtype::LdInitializationJobComponent), jobId));
}

// ---- a report whose object goes while the report is handled ----

// The event thread is held at the card read it makes for the controller's report that its pinned
// cache may be gone (the pinned-cache list), after it built the report's change of the controller
// and before it delivers it; meanwhile the controller's object goes, as at unload. The change is
// then refused: it is freed (LeakSanitizer finds it otherwise), and the event thread goes on.
constexpr uint32_t FW_PINNED_LIST = 0x030D0000;
constexpr uint16_t EVT_CACHE_PINNED = 323;
constexpr uint16_t EVT_PINNED_CACHE_GONE = 326;
constexpr int CTRL_CACHE_PINNED = 179;  // Controller: pinned-cache flag
std::mutex g_GoneMutex;
std::condition_variable g_GoneChanged;
bool g_GoneArmed = false;     // the next pinned-list read of CTRL is held
bool g_GoneHeld = false;      // it is held
bool g_GoneReleased = false;  // and may go on

void goneHook(uint32_t ctrlId, uint32_t key) {
    if (ctrlId != CTRL || key != FW_PINNED_LIST) return;
    std::unique_lock<std::mutex> lock(g_GoneMutex);
    if (!g_GoneArmed || g_GoneHeld) return;
    g_GoneHeld = true;
    g_GoneChanged.notify_all();
    g_GoneChanged.wait(lock, [] { return g_GoneReleased; });
}

RepositoryObject* controllerObjectOf(uint32_t ctrlId) {
    for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::Controller)))
        if (static_cast<uint32_t>(object->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID)) == ctrlId)
            return object;
    return nullptr;
}

TEST_F(FacadeOps, AReportWhoseObjectGoesWhileItIsHandledLeavesNoChangeBehind) {
    ASSERT_NE(0u, sim().logEvent(CTRL, EVT_CACHE_PINNED, QV_EVT_LOCALE_CTRL, 0, "cache pinned"));
    ASSERT_TRUE(adaptertest::settleControllerEvents(CTRL));
    RepositoryObject* controller = controllerObjectOf(CTRL);
    ASSERT_NE(nullptr, controller);
    ASSERT_EQ(1, controller->getValueAttributeInt(CTRL_CACHE_PINNED));

    {
        std::lock_guard<std::mutex> lock(g_GoneMutex);
        g_GoneArmed = true;
        g_GoneHeld = false;
        g_GoneReleased = false;
    }
    sim().setCommandHook(&goneHook);
    auto release = [] {
        std::lock_guard<std::mutex> lock(g_GoneMutex);
        g_GoneReleased = true;
        g_GoneChanged.notify_all();
    };
    ASSERT_NE(0u, sim().logEvent(CTRL, EVT_PINNED_CACHE_GONE, QV_EVT_LOCALE_CTRL, 0, "pinned cache gone"));
    bool held = false;
    {
        std::unique_lock<std::mutex> lock(g_GoneMutex);
        // Bounded only so that a broken build ends: the event thread reads at once.
        held = g_GoneChanged.wait_for(lock, std::chrono::seconds(120), [] { return g_GoneHeld; });
    }
    if (held) {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), controller);
        transaction.end();
    }
    release();
    sim().setCommandHook(nullptr);
    ASSERT_TRUE(held) << "the report was not handled";
    EXPECT_EQ(nullptr, controllerObjectOf(CTRL));

    // The event thread goes on with the next report.
    std::size_t const handled = vxk::adap::VexkitAdapter::getAENHandler()->processedEvents();
    ASSERT_NE(0u, sim().logEvent(CTRL, EVT_CACHE_PINNED, QV_EVT_LOCALE_CTRL, 0, "cache pinned"));
    ASSERT_TRUE(adaptertest::settleControllerEvents(CTRL));
    EXPECT_LT(handled, vxk::adap::VexkitAdapter::getAENHandler()->processedEvents());
}

// ---- battery, connectors, patrol read ----

TEST_F(FacadeOps, DiscoveryBuildsTheBatteryAndConnectorsOfControllersThatHaveThem) {
    std::vector<std::string> const batteries = oidTexts(typeid(vxk::dtype::BBU));
    ASSERT_EQ(1u, batteries.size());  // controller 1 has no battery
    EXPECT_NE(std::string::npos, batteries[0].find("Controller0:BBU"));
    std::vector<std::string> connectors = oidTexts(typeid(vxk::dtype::Connector));
    for (char const* name : {"Controller0:Connector0", "Controller0:Connector1", "Controller1:Connector1"}) {
        SCOPED_TRACE(name);
        bool found = false;
        for (std::string const& text : connectors) found = found || text.find(name) != std::string::npos;
        EXPECT_TRUE(found);
    }
    _QV_MFC_MFG_2 fru;
    EXPECT_EQ(0x22u, m_Facade->getBBUFRUInfo(1, fru));
}

// Battery discovery by battery type: a controller without a battery gets only the status read,
// a type 6 battery no capacity read; every battery's FRU text is read, so the new battery object
// carries it before its first refresh.
TEST(FacadeBatteryDiscovery, ReadsWhatTheBatteryTypeHas) {
    AdapterSandbox sandbox;
    ASSERT_EQ(0, SimCard::get().loadTopologyText(
                     R"({"controllers": [{"battery": {"type": 1}}, {"battery": {"type": 6}}, {}]})"))
        << SimCard::get().lastError();
    sandbox.startup();
    constexpr uint32_t FW_BBU_STATUS = 0x05010000, FW_BBU_CAPACITY = 0x05020000, FW_BBU_DESIGN = 0x05030000;
    struct Row {
        uint32_t ctrl;
        bool capacityRead, designRead, fruRead;
    } const rows[] = {{0, true, true, true}, {1, false, true, true}, {2, false, false, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.ctrl);
        EXPECT_NE(0u, SimCard::get().commandCount(row.ctrl, FW_BBU_STATUS));
        EXPECT_EQ(row.capacityRead, SimCard::get().commandCount(row.ctrl, FW_BBU_CAPACITY) != 0);
        EXPECT_EQ(row.designRead, SimCard::get().commandCount(row.ctrl, FW_BBU_DESIGN) != 0);
        EXPECT_EQ(row.fruRead, SimCard::get().commandCount(row.ctrl, QV_DCMD_CTRL_MFC_BBU_FRU) != 0);
    }
    std::vector<RepositoryObject*> const batteries = objectsOf(typeid(vxk::dtype::BBU));
    ASSERT_EQ(2u, batteries.size());
    for (RepositoryObject* battery : batteries) {
        std::string const oid = computl::Util::makeOidBuf(battery->getOID());
        SCOPED_TRACE(oid);
        EXPECT_EQ(std::string::npos, oid.find("Controller2:"));
        EXPECT_EQ("SIMBBU-FRU-0001", battery->getValueAttributeStr(vxk::dtype::BBU::KEY_FRU));
    }
}

TEST_F(FacadeOps, PatrolReadModesAndStartsWriteTheirProperties) {
    VexKitFacade::setJobFactory(&recordingMaker);
    auto written = [&] { return received(FW_PR_PROPS_SET); };
    struct Row {
        int mode;
        uint8_t byte0;
    } const modes[] = {{0, 1}, {1, 0}, {7, 2}};
    for (Row const& row : modes) {
        SCOPED_TRACE(row.mode);
        ASSERT_EQ(0u, m_Facade->performPatrolReadOpMode(CTRL, row.mode));
        EXPECT_EQ(row.byte0, written()[12]);
    }
    ASSERT_EQ(0u, m_Facade->performPatrolReadOpMode(CTRL, 1));

    std::string jobId = "unchanged";
    answer(FW_PR_START, STATUS_INVALID);
    EXPECT_EQ(STATUS_INVALID, m_Facade->performPatrolReadOperation(CTRL, 0, false, jobId));
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(objectsOf(typeid(vxk::dtype::BadBlockScanJobComponent)).empty());

    ASSERT_EQ(0u, m_Facade->performPatrolReadOperation(CTRL, 0, false, jobId));
    std::vector<uint8_t> properties = written();
    EXPECT_EQ(0, properties[12]);  // automatic, started at once
    EXPECT_EQ(0xFFFFFFFFu, uint32_t(properties[12 + 200]) | uint32_t(properties[12 + 201]) << 8 |
                               uint32_t(properties[12 + 202]) << 16 | uint32_t(properties[12 + 203]) << 24);
    EXPECT_NE(nullptr, jobNumbered(typeid(vxk::dtype::BadBlockScanJobComponent), jobId));
    EXPECT_EQ(CTRL, g_Requests.back().id);

    std::string const started = jobId;
    uint32_t const stops = count(FW_PR_STOP);
    ASSERT_EQ(0u, m_Facade->performPatrolReadOperation(CTRL, 1, false, jobId));
    EXPECT_EQ(1, written()[12]);  // manual
    EXPECT_EQ(stops + 1, count(FW_PR_STOP));
    EXPECT_EQ(started, jobId);
    EXPECT_EQ(1u, m_Facade->performPatrolReadOpMode(7, 0));  // no such controller
}

// ---- consistency check, copyback, self check ----

TEST_F(FacadeOps, ConsistencyCheckRecordsItsJobOnlyWhenStarted) {
    VexKitFacade::setJobFactory(&recordingMaker);
    std::string jobId = "unchanged";
    uint32_t const starts = count(FW_CC_START);
    EXPECT_EQ(STATUS_NOT_FOUND, m_Facade->startCheckConsistency(CTRL, 99, jobId, "pool"));
    EXPECT_EQ(starts, count(FW_CC_START));
    answer(FW_CC_START, 50);
    EXPECT_EQ(50u, m_Facade->startCheckConsistency(CTRL, LD, jobId, "pool"));
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(objectsOf(typeid(vxk::dtype::CheckConsistencyJobComponent)).empty());

    ASSERT_EQ(0u, m_Facade->startCheckConsistency(CTRL, LD, jobId, "pool-oid"));
    EXPECT_NE(nullptr, jobNumbered(typeid(vxk::dtype::CheckConsistencyJobComponent), jobId));
    EXPECT_EQ("pool-oid", g_Requests.back().text);
    EXPECT_EQ(LD, g_Requests.back().id);
}

// The copyback is started whatever the repository knows of its drives: a started copyback never
// answers as failed.
TEST_F(FacadeOps, CopybackOfDrivesUnknownToTheRepositoryStillAnswersItsStatus) {
    std::string jobId = "unchanged";
    uint32_t const unknownRef = 4 | (0x7777u << 16);  // a sequence number no drive carries
    EXPECT_EQ(0u, m_Facade->startCopyback(CTRL, unknownRef, 10, jobId));
    EXPECT_EQ("unchanged", jobId);
    answer(FW_COPYBACK, 50);
    EXPECT_EQ(50u, m_Facade->startCopyback(CTRL, unknownRef, 11, jobId));
}

TEST_F(FacadeOps, SelfCheckRecordsACompletedJobWithItsResultEvents) {
    VexKitFacade::setJobFactory(&recordingMaker);
    std::string jobId = "unchanged";
    answer(FW_SELF_CHECK, STATUS_INVALID);
    EXPECT_EQ(STATUS_INVALID, m_Facade->runSelfCheckTest(CTRL, "5", jobId));
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(objectsOf(typeid(vxk::dtype::SelfCheckJobComponent)).empty());

    // An event before the test, so that the newest event before it is a logged one.
    ASSERT_EQ(0u, m_Facade->performPatrolReadOpMode(CTRL, 1));
    _QV_EVT_LOG_INFO before;
    ASSERT_EQ(0u, m_Facade->getEventSequenceInfo(CTRL, before));
    ASSERT_EQ(0u, m_Facade->runSelfCheckTest(CTRL, "5", jobId));
    EXPECT_EQ(5u, received(FW_SELF_CHECK)[0]);  // the duration in the mailbox
    RepositoryObject* job = jobNumbered(typeid(vxk::dtype::SelfCheckJobComponent), jobId);
    ASSERT_NE(nullptr, job);
    EXPECT_EQ("5", g_Requests.back().text);
    // The simulated self check logs a pass (215) and a done (217) event; the window's first number
    // is the one after the newest event before the test, which is no result of it.
    EXPECT_EQ((std::vector<std::string>{std::to_string(before.newestSeqNum + 1),
                                        std::to_string(before.newestSeqNum + 2)}),
              resultNumbers(job));
}

TEST_F(FacadeOps, SelfChecksInARowEachHoldOnlyTheEventsLoggedDuringTheirOwnRun) {
    VexKitFacade::setJobFactory(&recordingMaker);
    // Each run logs a pass and a done event; the done event of one run is the newest event when
    // the next one starts, and is no result of that next run.
    std::vector<std::string> previous;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        _QV_EVT_LOG_INFO before;
        ASSERT_EQ(0u, m_Facade->getEventSequenceInfo(CTRL, before));
        std::string jobId;
        ASSERT_EQ(0u, m_Facade->runSelfCheckTest(CTRL, "5", jobId));
        RepositoryObject* job = jobNumbered(typeid(vxk::dtype::SelfCheckJobComponent), jobId);
        ASSERT_NE(nullptr, job);
        std::vector<std::string> const numbers = resultNumbers(job);
        EXPECT_EQ((std::vector<std::string>{std::to_string(before.newestSeqNum + 1),
                                            std::to_string(before.newestSeqNum + 2)}),
                  numbers);
        if (!previous.empty()) {
            EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), previous.back()) == numbers.end())
                << "the previous run's last result " << previous.back();
        }
        previous = numbers;
    }
}

TEST_F(FacadeOps, ASelfCheckWindowStartsAfterTheNewestNumberReadBeforeTheTest) {
    fwk::dtype::CollectionAttribute results;
    uint32_t const reads = count(0x01040300);
    EXPECT_FALSE(vxk::adap::facade::collectSelfCheckEvents(*m_Facade, CTRL, 10, 9, results, "test"));
    EXPECT_EQ(reads, count(0x01040300));
    // A test that logged nothing has an empty window: the newest event before it is not read.
    EXPECT_TRUE(vxk::adap::facade::collectSelfCheckEvents(*m_Facade, CTRL, 1, 1, results, "test"));
    EXPECT_EQ(reads, count(0x01040300));
    // One logged event: that one is read.
    EXPECT_TRUE(vxk::adap::facade::collectSelfCheckEvents(*m_Facade, CTRL, 1, 2, results, "test"));
    EXPECT_EQ(reads + 1, count(0x01040300));
    // The top of the 32-bit range is read, and the walk stops there.
    EXPECT_TRUE(vxk::adap::facade::collectSelfCheckEvents(*m_Facade, CTRL, 0xFFFFFFFEu, 0xFFFFFFFFu, results, "test"));
    EXPECT_EQ(reads + 2, count(0x01040300));
}

TEST_F(FacadeOps, EveryControllerLineControllerGetsDefaultSelfCheckSettings) {
    std::vector<std::string> ids;
    for (RepositoryObject* settings : objectsOf(typeid(vxk::dtype::SelfCheckSettings))) {
        std::string const id = settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_INSTANCE_ID);
        if (id.rfind("Quorvan:", 0) == 0) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // Controllers 0 and 1 are controller-line controllers; the integrated-RAID one gets its
    // settings from its own facade.
    EXPECT_EQ((std::vector<std::string>{"Quorvan:SelfCheckTest0", "Quorvan:SelfCheckTest1"}), ids);
}

}  // namespace
