// The controller object's configuration log, property and logical-drive changes, controller-line
// volume operations and drive/enclosure reads, on controllers discovered from the simulated card
// through the card library. Commands the facade base does not send itself (reconstruction,
// spin-up, flash-card formatting, mirror view, connector table, SAS FRU) are answered by the test
// facade below, which records what the controller object asked for; everything else reaches the
// simulated firmware, and the tests check the firmware and the repository afterwards.

#include "tests/cardlib/CmdTestSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "cardlib/core/ProcessLibCommand.h"
#include "env/QelaException.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::VirtualDisk;

namespace vxktest {
namespace {

// Opcodes the tests hand to the simulator, either to make a command fail through injectStatus or
// to count how often it was sent through commandCount. They have to match what the controller
// object sends, or an injected failure would hit nothing.
constexpr uint32_t OP_LD_SET_PROP = 0x03040000;
constexpr uint32_t OP_CTRL_GET_PROP = 0x01020100;
constexpr uint32_t OP_CTRL_SET_PROP = 0x01020200;
constexpr uint32_t OP_PD_POWER_STATE = 0x020D0200;

// A controller-line root whose drive entries of the configuration log can be made to fail: the
// n-th call (counting from 1) answers `failStatus`.
class CountingHba : public vxk::dtype::QuorvanHba {
public:
    using QuorvanHba::QuorvanHba;
    // Counts before it compares, so the first call is number 1 and failAt = 0 matches no call. A
    // failing call returns before the base runs and leaves `data` untouched. The count isn't reset
    // between collections, so a test that collects twice must allow for the calls of the first
    // one.
    uint32_t getConfigLogPdData(uint16_t deviceId, _FW_CONFIGLOG_PD_DATA& data) override {
        ++pdEntries;
        if (pdEntries == failAt) return failStatus;
        return QuorvanHba::getConfigLogPdData(deviceId, data);
    }
    // Set failAt and failStatus before the collection. After it, pdEntries tells how far the loop
    // over the device list got, the failing call included.
    int pdEntries = 0;
    int failAt = 0;
    uint32_t failStatus = 0;
};

// The facade of the controller line over the card library linked into the test, with the
// commands that the facade base leaves to the family facades answered here.
class TestFacade : public vxk::adap::VexKitFacade {
public:
    // Commands that the facade base sends itself go straight into the linked card library. The
    // controller list is filled in by hand with the single id 0, the same number SetUp registers
    // the facade under.
    TestFacade() {
        m_commandEntry = &ProcessLibCommand;
        m_ctrlList.count = 1;
        m_ctrlList.ctrlIds[0] = 0;
    }
    // Puts the counting subclass in place of the ordinary root object. SetUp queries for
    // CountingHba and casts to it, so its checks fail if this creates another type.
    InternalController* createInternalController(fwk::dtype::OID oid, unsigned ctrlId,
                                                 vxk::adap::_Vxk_System_Info& info) override {
        return new CountingHba(oid, ctrlId, info);
    }
    std::string getControllerSasAddress(uint32_t) override { return "500605B000000000"; }
    // These two discovery steps add nothing to the repository. Battery status is still readable,
    // because getBBUStatus below goes to the card.
    void discoverBBU(unsigned, fwk::dtype::TopLevelSystem*) override {}
    void discoverConnectorData(unsigned, fwk::dtype::TopLevelSystem*) override {}

    // Records the request and sends nothing, so the firmware never starts an initialization.
    // InitializationAndItsAborts depends on that when it expects the later stop to be refused.
    // Target 1 with full = true is recorded as "init 1 full".
    uint32_t startInitialization(uint32_t, uint8_t targetId, bool full, std::string& jobId) override {
        calls.push_back(std::string("init ") + std::to_string(targetId) + (full ? " full" : " fast"));
        jobId = "77";
        return 0;
    }
    uint32_t setLinkSpeed(uint32_t, uint32_t, uint32_t) override { return linkStatus; }
    // The personality byte is filled in even when a failure status is returned. A caller that
    // looked at the data before the status would therefore be caught by PersonalityTexts.
    uint32_t getPersonalityMode(uint32_t, _QV_CTRL_PERSONALITY_INFO& info) override {
        info.personality = personality;
        return personalityStatus;
    }
    // Builds a configuration of two arrays, with device ids 4, 0xFFFF and 5 in the first and 11 in
    // the second. The row with 0xFFFF stands for a missing drive, which the mirror view has to
    // leave out.
    uint32_t viewMirrorBreak(uint32_t, uint32_t, _QV_CONFIG_DATA*& view) override {
        // cfgArrayOff(2) is the offset at which a third array would begin, so used as the size it
        // leaves room for exactly arrays 0 and 1.
        std::vector<uint8_t> config = cardlibtest::configWith(cardlibtest::cfgArrayOff(2), 2, 0);
        _QV_ARRAY first{};
        first.numDrives = 3;
        first.drives[0].deviceId = 4;
        first.drives[1].deviceId = 0xFFFF;
        first.drives[2].deviceId = 5;
        _QV_ARRAY second{};
        second.numDrives = 1;
        second.drives[0].deviceId = 11;
        cardlibtest::putRecord(config, cardlibtest::cfgArrayOff(0), first);
        cardlibtest::putRecord(config, cardlibtest::cfgArrayOff(1), second);
        // The vector dies when this method returns, so the bytes are copied into a block from
        // calloc and that block is handed out. Nothing here frees it; it belongs to the caller,
        // and being calloc memory it must go back through free, not delete.
        view = static_cast<_QV_CONFIG_DATA*>(std::calloc(1, config.size()));
        std::memcpy(view, config.data(), config.size());
        return 0;
    }
    // Two connectors are reported but just entry 0 gets a name; entry 1 stays as the caller passed
    // it. The table is filled even when connectorStatus is a failure, so a caller must check the
    // status before using the names.
    uint32_t getConnectorInfo(uint32_t, _QV_SAS_CONNECTORS& table) override {
        std::strcpy(table.entries[0].sasConnectorName, "Port 0-3");
        table.connectorCount = 2;
        return connectorStatus;
    }
    // `this->` is needed because the parameter hides the field of the same name. The device id is
    // ignored, so whatever drive is asked about gives the identify data the test set last.
    uint32_t getSataDriveInfoUsingSCSI(uint32_t, uint8_t, uint16_t, std::vector<uint8_t>& identify) override {
        identify = this->identify;
        return 0;
    }
    // Keeps the device id at its full 16 bits, so a test can tell whether it was cut to 8 bits on
    // the way: 260 would arrive as 4.
    uint32_t getSASFru(uint32_t, uint16_t deviceId, std::string& fru) override {
        sasFruDevice = deviceId;
        fru = "FRU-SAS-1";
        return 0;
    }
    // The enclosure's string pages: the strings written are kept, and read back unless refused.
    uint32_t setBalmothStringOutAssetTagPage(uint32_t, uint16_t, std::string& serviceTag, std::string& assetTag,
                                             std::string& assetName) override {
        // A refused write returns before anything is stored, so pageStrings still holds the
        // strings of the last accepted write.
        if (writeStatus != 0) return writeStatus;
        pageStrings[0] = serviceTag;
        pageStrings[1] = assetTag;
        pageStrings[2] = assetName;
        return 0;
    }
    uint32_t getBalmothString(uint32_t, uint16_t, std::string& serviceTag, std::string& assetTag,
                              std::string& assetName) override {
        // The suffix goes on the copy handed out, not on the stored name. It lets a test tell a
        // value read back from the enclosure from the one the caller passed in. The tags come back
        // unchanged.
        if (readStatus != 0) return readStatus;
        serviceTag = pageStrings[0];
        assetTag = pageStrings[1];
        assetName = pageStrings[2] + " (read back)";
        return 0;
    }
    // Each byte is the sum of the three arguments and its own position, cut to 8 bits. Enclosure
    // 1, type 2 and index 3 give 6, 7, 8 and so on, so an argument lost on the way changes the
    // whole block. The block is filled on failure too.
    uint32_t getEnclElemInfo(uint32_t, uint8_t enclosure, uint8_t type, uint8_t index,
                             _VK_ENCL_GET_ELEM_DATA_T& element) override {
        for (size_t i = 0; i < sizeof element.data; ++i) element.data[i] = static_cast<uint8_t>(enclosure + type + index + i);
        return elementStatus;
    }
    // The element is kept before the status is returned, so sentElement shows what was sent even
    // for a refused write.
    uint32_t setEnclElemData(uint32_t, uint8_t, uint8_t, _VK_ENCL_SET_ELEM_DATA_T& element) override {
        sentElement = element;
        return elementStatus;
    }
    // Stand-ins for the controller-line facade's direct firmware commands: the same commands, sent
    // to the simulated card.
    uint32_t getPatrolReadStatusInfo(uint32_t ctrlId, _QV_PR_STATUS& status) override {
        return read(ctrlId, 0x01070100, &status, sizeof status);
    }
    uint32_t getPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties) override {
        return read(ctrlId, 0x01070200, &properties, sizeof properties);
    }
    uint32_t getBBUStatus(uint32_t ctrlId, _QV_BBU_STATUS& status) override {
        return read(ctrlId, 0x05010000, &status, sizeof status);
    }
    // Fills in two recognisable values, which the controller object's two getters should return as
    // they are while mfcStatus is 0. Everything else is zero.
    uint32_t getMFCDefaultsFunc(uint32_t, _QV_MFC_DEFAULTS& defaults) override {
        std::memset(&defaults, 0, sizeof defaults);
        defaults.stripeSize = 7;
        defaults.ldBbm = 1;
        return mfcStatus;
    }
    // The spare record carries the drive's current sequence number, so that is read first; if the
    // read fails, its status is returned and no spare command is sent.
    uint32_t createDedicatedHotspare(uint32_t ctrlId, uint16_t deviceId, std::vector<int> arrays) override {
        _QV_SPARE spare{};
        spare.deviceId = deviceId;
        uint32_t const status = getPDSequenceNumber(ctrlId, deviceId, spare.seqNum);
        if (status != 0) return status;
        spare.spareType = 0x01;
        // The count doubles as the write position, so it ends equal to the number of references:
        // {1} gives arrayRef[0] = 1 and arrayCount = 1.
        for (int ref : arrays) spare.arrayRef[spare.arrayCount++] = static_cast<uint16_t>(ref);
        _VK_DCMD_INPUT_T input = cardlibtest::makeDcmd(0x04040000, 3, &spare, sizeof spare);
        return fireDCMDPassthru(ctrlId, input);
    }
    uint32_t read(uint32_t ctrlId, uint32_t opcode, void* data, uint32_t size) {
        std::memset(data, 0, size);
        _VK_DCMD_INPUT_T input = cardlibtest::makeDcmd(opcode, 2, data, size);
        return fireDCMDPassthru(ctrlId, input);
    }

    // One text per initialization request, oldest first, so calls.back() is the latest.
    std::vector<std::string> calls;
    // The status fields below all start at 0, success, and are returned as set until the test
    // changes them again; unlike injectStatus they have no count after which they run out. The
    // facade is new for each test, so nothing carries over to the next.
    uint32_t linkStatus = 0;
    uint8_t personality = 1;
    uint32_t personalityStatus = 0;
    uint32_t connectorStatus = 0;
    uint32_t mfcStatus = 0;
    uint32_t writeStatus = 0;
    uint32_t readStatus = 0;
    // In the order service tag, asset tag, asset name.
    std::string pageStrings[3];
    uint32_t elementStatus = 0;
    _VK_ENCL_SET_ELEM_DATA_T sentElement{};
    std::vector<uint8_t> identify;
    uint16_t sasFruDevice = 0;
};

// Identify data with the model text at byte 54 and fixed-column fields at 46, 74, 82 and 90.
std::vector<uint8_t> identifyWith(std::string const& model) {
    std::vector<uint8_t> data(512, 0);
    // These 10 bytes cover 46 to 55, and the model text that follows starts at 54 and overwrites
    // the last two, "78". With the copies in the other order the model would lose its first two
    // characters. The version is read as 8 characters, "FW123456", which the model doesn't touch.
    std::memcpy(&data[46], "FW12345678", 10);
    std::memcpy(&data[54], model.data(), model.size() < 40 ? model.size() : 40);
    // A model of up to 19 characters ends at byte 72 at the latest, so the columns from 74 on are
    // free for the fixed fields. A longer model may reach into them and keeps its own characters
    // there; at 40 characters it runs to byte 93 and covers all three.
    if (model.size() < 20) {
        std::memcpy(&data[74], "FRU74ABC", 8);
        std::memcpy(&data[82], "PART82XY", 8);
        std::memcpy(&data[90], "VN90", 4);
    }
    return data;
}

// Turns job objects into numbers, so tests can compare them and check that two jobs were numbered
// one after the other. std::stoull throws if an id doesn't begin with a number, which fails the
// test.
std::vector<unsigned long long> jobNumbers(std::vector<fwk::dtype::RepositoryObject*> const& jobs) {
    std::vector<unsigned long long> numbers;
    // The job id is the decimal text of the job's number.
    for (auto* job : jobs) numbers.push_back(std::stoull(strOf(*job, 0)));
    return numbers;
}

// Fills the whole log with one byte value before the collection, so that a field the controller
// object never wrote can be recognised. With 0x5A an untouched 16-bit field reads 0x5A5A; with 0
// an untouched text reads as "".
std::unique_ptr<InternalController::_FW_CONFIGLOG_DATA> newLog(uint8_t fill) {
    std::unique_ptr<InternalController::_FW_CONFIGLOG_DATA> log(new InternalController::_FW_CONFIGLOG_DATA);
    std::memset(log.get(), fill, sizeof *log);
    return log;
}

// Stops at the terminator or at the end of the field, whichever comes first, so a text that fills
// its field completely isn't read past its end.
std::string textOf(char const* field, size_t size) { return std::string(field, strnlen(field, size)); }
// Takes the length from sizeof, so the argument must be a character array; a pointer would give
// the pointer's size instead.
#define FIELD(f) textOf(f, sizeof(f))

// Brings up one simulated controller, the repository and the test facade, and lets discovery fill
// the repository before each test. Tests then act through `ctrl` and compare the two sides
// separately: firmwareProperties and firmwareLd ask the card, while objects and byInt ask the
// repository.
class ControllerChangesTest : public cardlibtest::CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        // A topology must be loaded before populateRepository below, since discovery reads the
        // card as it is at that moment. With a null text the card stays as CmdTest::SetUp left it.
        if (char const* text = topology()) {
            ASSERT_EQ(0, sim().loadTopologyText(text)) << sim().lastError();
        }
        // Static, so it goes on counting across the tests of one process and each gets a data
        // directory of its own: ctrlchanges1, ctrlchanges2 and so on.
        static std::atomic<int> counter{0};
        m_DataDir = envtest::sandboxDir() + "/ctrlchanges" + std::to_string(++counter);
        ::mkdir(m_DataDir.c_str(), 0700);
        envtest::useDataDir(m_DataDir);
        // The repository and the event distributor have to exist before discovery, which puts its
        // objects into the repository. The facade is registered before discovery as well.
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        m_Facade.reset(new TestFacade());
        // The adapter is given a plain pointer while m_Facade remains the owner, which is why
        // TearDown has to unregister it before the facade is destroyed.
        vxk::adap::VexkitAdapter::registerFacade(0, m_Facade.get());
        m_Facade->populateRepository();
        auto roots = take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(CountingHba)));
        // A fatal failure here makes GoogleTest skip the test body, so tests can use `ctrl`
        // without checking it. TearDown still runs.
        ASSERT_EQ(1u, roots.size());
        ctrl = dynamic_cast<CountingHba*>(roots.front());
        ASSERT_NE(nullptr, ctrl);
    }
    void TearDown() override {
        // Removes the wait function a test may have installed, so it can't stay active for the
        // tests that follow, even if that test stopped early.
        InternalController::setSpinUpWait(nullptr);
        // The order matters: first the adapter lets go of the facade, then the distributor and the
        // repository with its objects are cleaned up, and the facade itself is destroyed last.
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        m_Facade.reset();
        CmdTest::TearDown();
    }
    // Override this to run on another card layout; null keeps the default one, with 12 drives,
    // three logical drives and a global spare.
    virtual char const* topology() { return nullptr; }

    // The objects of type T below this controller. The query runs anew on each call, so calling it
    // again after a change shows the repository's current content.
    template <class T>
    std::vector<fwk::dtype::RepositoryObject*> objects() {
        return take(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(ctrl, typeid(T)));
    }
    // Finds an object by an integer attribute and returns the first match, or null when there is
    // none. Tests call it again after a change instead of reusing an earlier pointer, so they see
    // the object the repository holds now.
    template <class T>
    T* byInt(int key, long long value) {
        fwk::dtype::IntegralValue wanted(value);
        auto list = take(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(ctrl, wanted, key, typeid(T)));
        return list.empty() ? nullptr : dynamic_cast<T*>(list.front());
    }
    // Reads the properties from the card through the library, past the controller object, so a
    // test sees what the firmware really holds. The check isn't fatal: a failed read marks the
    // test as failed and the caller goes on with what was returned.
    _QV_CTRL_PROP firmwareProperties() {
        _QV_CTRL_PROP properties{};
        EXPECT_EQ(0u, cardlibtest::send(1, 1, 0, &properties, sizeof properties));
        return properties;
    }
    // The same kind of direct read for one logical drive, chosen by target id.
    _QV_LD_INFO firmwareLd(uint8_t targetId) {
        _QV_LD_INFO info{};
        EXPECT_EQ(0u, ldCmd(0, targetId, 0, &info, sizeof info));
        return info;
    }
    // Opens a transaction and ends it again. The result is always true, so a transaction that an
    // earlier call left open can show up here just in the opening or ending itself.
    static bool transactionsFree() {
        fwk::dvapi::UpdateTransaction probe;
        probe.end();
        return true;
    }

    std::unique_ptr<TestFacade> m_Facade;
    // Borrowed from the repository, not owned: it is valid from SetUp until the repository is
    // cleaned up in TearDown.
    CountingHba* ctrl = nullptr;
    std::string m_DataDir;
};

// ---- configuration log ----

TEST_F(ControllerChangesTest, ConfigurationLogOfTheDefaultController) {
    auto log = newLog(0x5A);
    ASSERT_EQ(0u, ctrl->getConfigLogData(*log));

    // Read directly from the card as the reference, so that the log is compared with the
    // firmware's own answer rather than with fixed numbers.
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    ASSERT_EQ(0u, cardlibtest::send(1, 0, 0, info.get(), sizeof *info));
    // The fill was 0x5A, so a zero here means the collection wrote the field.
    EXPECT_EQ(0u, log->reserved);
    EXPECT_EQ("Sim RAID 8i", FIELD(log->productName));
    EXPECT_EQ(FIELD(info->serialNo), FIELD(log->serialNumber));
    EXPECT_EQ(info->flashSize, log->flashSize);
    EXPECT_EQ(info->nvramSize, log->nvramSize);
    EXPECT_EQ(info->memorySize, log->memorySize);
    EXPECT_EQ(info->imageComponentCount, log->imageCount);
    EXPECT_EQ(0, std::memcmp(log->images, info->imageComponent, sizeof log->images));
    EXPECT_EQ("ENABLED", FIELD(log->reconstructionState));
    EXPECT_EQ(0, log->ctrlState);
    EXPECT_EQ(12, log->pdCount);
    EXPECT_EQ(3, log->ldCount);
    EXPECT_EQ(info->ldDegradedCount, log->ldDegraded);
    _QV_CTRL_PROP const properties = firmwareProperties();
    EXPECT_EQ(properties.patrolReadRate, log->patrolReadRate);
    EXPECT_EQ(properties.reconRate, log->reconstructionRate);
    // The simulated battery is present: a status text and its temperature.
    EXPECT_NE("", FIELD(log->batteryStatus));
    // 0x5A5A is what the fill leaves in an untouched 16-bit field, so any other value shows that a
    // temperature was stored.
    EXPECT_NE(0x5A5A, log->batteryTemp);

    // Logical drives 0 and 1 on array 0 (4 drives), 2 on array 1 (2 drives); one global spare.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("GLOBAL", FIELD(log->ldData[i].hotSpare));
        EXPECT_EQ(i < 2 ? 4 : 2, log->ldData[i].diskCount);
        EXPECT_EQ(3, log->ldData[i].cachePolicyCount);
    }
    EXPECT_EQ("database", FIELD(log->ldData[0].name));
    // There are three logical drives, so entry 3 must still hold the fill: entries beyond the
    // count aren't cleared or written.
    EXPECT_EQ(0x5A, static_cast<uint8_t>(log->ldData[3].hotSpare[0]));

    // Every disk of the library's list in its order (drives 0-11: the enclosure the list names
    // first is no entry), as many as the disk count; the array field only for drives in an array.
    for (int d = 0; d < 12; ++d) EXPECT_EQ(d, log->pdData[d].deviceId) << d;
    // The array reference as decimal text: drive 0 is in array 0 and drive 4 in array 1.
    EXPECT_EQ("0", FIELD(log->pdData[0].arrayText));
    EXPECT_EQ("1", FIELD(log->pdData[4].arrayText));
    EXPECT_EQ(0x5A, static_cast<uint8_t>(log->pdData[7].arrayText[0]));  // the spare
    // Twelve drives fill entries 0 to 11, so entry 12 must be untouched.
    EXPECT_EQ(0x5A, static_cast<uint8_t>(log->pdData[12].state[0]));
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerChangesTest, ConfigurationLogStopsAtAFailingDriveEntry) {
    ctrl->failAt = 3;
    ctrl->failStatus = 0x800C;
    auto log = newLog(0);
    EXPECT_EQ(0x800Cu, ctrl->getConfigLogData(*log));
    // The enclosure, drive 0, then the failing drive 1.
    EXPECT_EQ(3, ctrl->pdEntries);
    // The enclosure used up call 1 without taking an entry, so drive 0, read by call 2, sits in
    // entry 0.
    EXPECT_EQ(0, log->pdData[0].deviceId);
    EXPECT_EQ("ONLINE", FIELD(log->pdData[0].state));
    // The log was filled with zeros, so an empty state means that the failing drive's entry was
    // never completed.
    EXPECT_EQ("", FIELD(log->pdData[1].state));
}

TEST_F(ControllerChangesTest, ConfigurationLogKeepsGoingPastFailedHeadReadsButNotPastTheConfiguration) {
    // A failed controller-information read leaves its fields and the collection still succeeds.
    sim().injectStatus(0, QV_DCMD_CTRL_GET_INFO, 0x03, 1);
    auto log = newLog(0x11);
    EXPECT_EQ(0u, ctrl->getConfigLogData(*log));
    // The fill value is still there: the failed read neither cleared nor changed the product name,
    // and later parts of the log were collected all the same.
    EXPECT_EQ(0x11, static_cast<uint8_t>(log->productName[0]));
    EXPECT_EQ("ENABLED", FIELD(log->reconstructionState));
    EXPECT_EQ(0, log->pdData[0].deviceId);
    EXPECT_EQ("ONLINE", FIELD(log->pdData[0].state));

    // A failed configuration read ends it with that status, before any entry is filled.
    sim().injectStatus(0, 0x04010000, 0x03, 1);
    log = newLog(0x22);
    EXPECT_EQ(3u, ctrl->getConfigLogData(*log));
    // The injected failure above was for one command, so this second collection reads the
    // controller information normally and gets as far as the configuration.
    EXPECT_EQ("Sim RAID 8i", FIELD(log->productName));
    EXPECT_EQ(0x22, static_cast<uint8_t>(log->ldData[0].hotSpare[0]));
    // 0x2222 is the fill in a 16-bit field, so no drive entry was begun.
    EXPECT_EQ(0x2222, log->pdData[0].deviceId);
}

// A RAID 10 logical drive over arrays 0 and 1 with a spare dedicated to array 1, a RAID 1 on array
// 2 with no spare of its own, and a controller without spares.
class HotSpareTexts : public ControllerChangesTest {
protected:
    // Drives 0-5 form three arrays of two, drive 6 is the spare and drive 7 is unused. Logical
    // drive 0 spans two arrays and so has 2 + 2 = 4 disks; logical drive 1 has one array and 2
    // disks.
    char const* topology() override {
        return R"({"controllers":[{"drives":[{"deviceId":0},{"deviceId":1},{"deviceId":2},{"deviceId":3},
            {"deviceId":4},{"deviceId":5},{"deviceId":6},{"deviceId":7}],
          "arrays":[{"ref":0,"drives":[0,1]},{"ref":1,"drives":[2,3]},{"ref":2,"drives":[4,5]}],
          "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0,1]},{"targetId":1,"raidLevel":1,"arrays":[2]}],
          "spares":[{"deviceId":6,"arrays":[1]}]}]})";
    }
};

// The spare serves array 1, which is one of logical drive 0's two spans, and that is enough for
// "DEDICATED". Logical drive 1 gets "GLOBAL" although the one spare is tied to another array: the
// text shows that the controller has a spare, but none dedicated to this drive's arrays.
TEST_F(HotSpareTexts, DedicatedOnlyWhereTheSpareServesASpan) {
    auto log = newLog(0);
    ASSERT_EQ(0u, ctrl->getConfigLogData(*log));
    EXPECT_EQ("DEDICATED", FIELD(log->ldData[0].hotSpare));
    EXPECT_EQ(4, log->ldData[0].diskCount);
    EXPECT_EQ("GLOBAL", FIELD(log->ldData[1].hotSpare));
    EXPECT_EQ(2, log->ldData[1].diskCount);
    EXPECT_EQ("2", FIELD(log->pdData[5].arrayText));
}

// One mirrored pair, a loose drive 2 and no spare. Protection information is switched on here,
// which the default controller lacks, so the test of the two protection bits uses this layout too.
class NoSpares : public ControllerChangesTest {
protected:
    char const* topology() override {
        return R"({"controllers":[{"protectionInformation":true,
          "drives":[{"deviceId":0},{"deviceId":1},{"deviceId":2}],
          "arrays":[{"ref":0,"drives":[0,1]}],
          "logicalDrives":[{"targetId":0,"raidLevel":1,"arrays":[0]}]}]})";
    }
};

TEST_F(NoSpares, HotSpareTextIsNone) {
    auto log = newLog(0);
    ASSERT_EQ(0u, ctrl->getConfigLogData(*log));
    EXPECT_EQ("NONE", FIELD(log->ldData[0].hotSpare));
    // Drive 2 is in no array, so its array field is left alone and shows the zero fill.
    EXPECT_EQ("", FIELD(log->pdData[2].arrayText));
}

// ---- protection information and other controller properties ----

TEST_F(NoSpares, ProtectionInformationBitsChangeOnlyTheirOwnBit) {
    // The two bits are followed through four writes: 0x02 after the import bit is set, 0x03 after
    // enabling, 0x02 after disabling, and 0x00 at the end. Each step checks both bits, so a write
    // that disturbed its neighbour would show.
    _QV_CTRL_PROP work{};
    ASSERT_EQ(0u, ctrl->setPreventPIImport(work, 1));
    EXPECT_EQ(0x02, firmwareProperties().propFlags3 & 0x03);
    ASSERT_EQ(0u, ctrl->setEnablePI(work, 3));  // only bit 0 of the argument counts
    EXPECT_EQ(0x03, firmwareProperties().propFlags3 & 0x03);
    // Bit 0 of 2 is clear, so this call disables protection information although the argument
    // isn't zero.
    ASSERT_EQ(0u, ctrl->setEnablePI(work, 2));
    EXPECT_EQ(0x02, firmwareProperties().propFlags3 & 0x03);
    ASSERT_EQ(0u, ctrl->setPreventPIImport(work, 0));
    EXPECT_EQ(0x00, firmwareProperties().propFlags3 & 0x03);
}

TEST_F(ControllerChangesTest, ProtectionInformationNeedsControllerSupport) {
    // Discovery and setup may have written properties already, so the test compares against this
    // starting count instead of zero.
    uint32_t const writes = sim().commandCount(0, OP_CTRL_SET_PROP);
    _QV_CTRL_PROP work{};
    // Without support both calls report success yet send no write, so a caller can't take status 0
    // as proof that the bit was set.
    EXPECT_EQ(0u, ctrl->setEnablePI(work, 1));
    EXPECT_EQ(0u, ctrl->setPreventPIImport(work, 1));
    EXPECT_EQ(writes, sim().commandCount(0, OP_CTRL_SET_PROP));
    EXPECT_EQ(0, firmwareProperties().propFlags3 & 0x03);
    // A failed property read is returned and nothing is written.
    sim().injectStatus(0, OP_CTRL_GET_PROP, 0x03, 1);
    EXPECT_EQ(3u, ctrl->setEnablePI(work, 1));
    EXPECT_EQ(writes, sim().commandCount(0, OP_CTRL_SET_PROP));
}

TEST_F(ControllerChangesTest, SpindownTimeWrittenOnlyAfterAGoodRead) {
    _QV_CTRL_PROP work{};
    ASSERT_EQ(0u, ctrl->SetDefaultSpindownTime(work, 90));
    EXPECT_EQ(90, firmwareProperties().spinDownTime);
    uint32_t const writes = sim().commandCount(0, OP_CTRL_SET_PROP);
    sim().injectStatus(0, OP_CTRL_GET_PROP, 0x03, 1);
    // The setter changes one field of a property block it first reads from the card. Writing after
    // a failed read would send a block that doesn't reflect the card, so the read's status is
    // returned and the firmware keeps 90.
    EXPECT_EQ(3u, ctrl->SetDefaultSpindownTime(work, 120));
    EXPECT_EQ(writes, sim().commandCount(0, OP_CTRL_SET_PROP));
    EXPECT_EQ(90, firmwareProperties().spinDownTime);

    _QV_CTRL_PROP properties;
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    ASSERT_EQ(0u, ctrl->getQVCtrlPropAndInfo(properties, *info));
    EXPECT_EQ(90, properties.spinDownTime);
    EXPECT_EQ("Sim RAID 8i", FIELD(info->productName));
}

// Library status 3 becomes 5 and 2 becomes 1, while 0 and any status without a mapping, here 7,
// pass through unchanged.
TEST_F(ControllerChangesTest, LinkSpeedStatusesAreMappedForTheProvider) {
    struct Row {
        uint32_t library, answered;
    } const rows[] = {{0, 0}, {3, 5}, {2, 1}, {7, 7}};
    _QV_CTRL_PROP unused{};
    for (Row const& row : rows) {
        m_Facade->linkStatus = row.library;
        EXPECT_EQ(row.answered, ctrl->SetLinkSpeed(unused, 1, 3)) << row.library;
    }
}

// Global because setSpinUpWait is given a plain function pointer, which can't carry a reference to
// a test's local variable.
std::vector<unsigned long long> g_waits;
void recordWait(unsigned long long milliseconds) { g_waits.push_back(milliseconds); }

TEST_F(ControllerChangesTest, SpinUpWaitsOnlyWhileDrivesComeUp) {
    // The recorder takes the place of the real wait, so the test sees how long the controller
    // object would have waited without spending that time.
    InternalController::setSpinUpWait(&recordWait);
    // The wait times are static and shared by all facades, so they are saved here and put back at
    // the end.
    vxk::adap::VexKitFacade::WaitTimes const saved = vxk::adap::VexKitFacade::waitTimes();
    vxk::adap::VexKitFacade::WaitTimes quick;
    quick.spinUpWaitMs = 0;
    vxk::adap::VexKitFacade::setWaitTimes(quick);
    g_waits.clear();
    struct Row {
        // Statuses 0x56 and 0x55 cause one wait each, 0x0C and 0x54 none, and all four are
        // returned to the caller unchanged.
        uint8_t firmware;
        size_t waits;
    } const rows[] = {{0x56, 1}, {0x0C, 0}, {0x55, 1}, {0x54, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.firmware);
        // A count of -1 keeps the failure active until clearFaults, so the second drive and any
        // repeat of the command meet it as well. A count of 1 would fail a single command.
        sim().injectStatus(0, OP_PD_POWER_STATE, row.firmware, -1);
        // g_waits grows over the whole loop, so each row is judged by the difference.
        size_t const before = g_waits.size();
        EXPECT_EQ(row.firmware, ctrl->spinUpDrives({1, 2}, 0));
        EXPECT_EQ(row.waits, g_waits.size() - before);
        sim().clearFaults();
    }
    for (unsigned long long wait : g_waits) EXPECT_EQ(15000u, wait);
    // The checks since the change are EXPECTs, which don't leave the test, so a failed one still
    // reaches this line.
    vxk::adap::VexKitFacade::setWaitTimes(saved);
}

TEST_F(ControllerChangesTest, FlashCardFormattingEndsItsTransaction) {
    // The card library serves no flash card: refused, and the transaction is ended.
    EXPECT_EQ(0x800Eu, ctrl->formatDD());
    EXPECT_EQ(0x800Eu, ctrl->formatSSD(0));
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerChangesTest, VolumeSharedWithThePeerAndBack) {
    uint8_t const before = firmwareLd(0).ldConfig.properties.haBits;
    ASSERT_EQ(0u, ctrl->ShareHAStorageVolume(0, true));
    uint8_t const shared = firmwareLd(0).ldConfig.properties.haBits;
    EXPECT_NE(before, shared);
    ASSERT_EQ(0u, ctrl->ShareHAStorageVolume(0, false));
    // Bits that are off while shared must equal their state before sharing, and the next line
    // requires the bits that sharing changed to be off afterwards. Both can hold just when sharing
    // adds bits and removes none. With 0x00 before and 0x01 while shared, the result must be 0x00
    // again.
    EXPECT_EQ(before & ~shared, firmwareLd(0).ldConfig.properties.haBits & ~shared);
    EXPECT_EQ(0, firmwareLd(0).ldConfig.properties.haBits & (before ^ shared));
}

// ---- logical-drive changes ----

TEST_F(ControllerChangesTest, DefaultCachePolicyReachesFirmwareAndVolume) {
    VirtualDisk* vd = byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 2);
    ASSERT_NE(nullptr, vd);
    // Copied, so the volume can still be named after its repository object has been replaced; the
    // checks below fetch the object again.
    fwk::dtype::OID const oid = vd->getOID();
    // Logical drive 2 changes although 0x1202 is passed, so just the low byte, 0x02, is taken as
    // the target id. The policy 0x45 appears in the repository as decimal text, "69".
    ASSERT_EQ(0u, ctrl->setLdCachePolicy(0x1202, 0x45, oid));
    EXPECT_EQ(0x45, firmwareLd(2).ldConfig.properties.defaultCachePolicy);
    EXPECT_EQ("69", intOf(*byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 2), 4));

    // A refused write leaves the volume as it was; an unknown logical drive reads as 4098.
    sim().injectStatus(0, OP_LD_SET_PROP, 0x03, 1);
    EXPECT_EQ(3u, ctrl->setLdCachePolicy(2, 0x01, oid));
    EXPECT_EQ("69", intOf(*byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 2), 4));
    EXPECT_EQ(0x45, firmwareLd(2).ldConfig.properties.defaultCachePolicy);
    EXPECT_EQ(InternalController::STATUS_NO_SUCH_VOLUME, ctrl->setLdCachePolicy(9, 0x01, oid));
}

TEST_F(ControllerChangesTest, DedicatedSpareReachesFirmwareAndRepository) {
    PhysicalDrive* drive = byInt<PhysicalDrive>(PhysicalDrive::KEY_DEVICE_ID, 10);
    ASSERT_NE(nullptr, drive);
    ASSERT_EQ(0u, ctrl->createDedicatedHotspare(drive, {1}));
    // Checked on both sides: the firmware must report the drive as a hot spare, and the repository
    // must have a new Spare object as well as the drive's updated state.
    EXPECT_EQ(QV_PD_STATE_HOT_SPARE, pdInfo(10).fwState);
    auto* spare = byInt<vxk::dtype::Spare>(vxk::dtype::Spare::KEY_DEVICE_ID, 10);
    ASSERT_NE(nullptr, spare);
    EXPECT_EQ("1", intOf(*spare, vxk::dtype::Spare::KEY_IS_DEDICATED));
    EXPECT_EQ(std::to_string(QV_PD_STATE_HOT_SPARE),
              intOf(*byInt<PhysicalDrive>(PhysicalDrive::KEY_DEVICE_ID, 10), PhysicalDrive::KEY_FW_STATE));
    EXPECT_TRUE(transactionsFree());

    // Not a drive: refused before any transaction or command.
    VirtualDisk* vd = byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 0);
    // The lambda drops the return value, so the code 1 comes from an exception, not from a status.
    EXPECT_EQ(1, failureCode([&] { ctrl->createDedicatedHotspare(vd, {0}); }));
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerChangesTest, MigrationCreatesTwoJobsAndRefreshesTheVolume) {
    // A marker value: a refused call must leave the caller's job id as it was.
    std::string jobId = "unchanged";
    // A descriptor that no drive carries is refused by the facade before anything is sent.
    EXPECT_NE(0u, ctrl->startVolumeReconstruction(2, InternalController::RECONSTRUCTION_DEFAULT,
                                                  InternalController::RAID_5, {"no such drive"}, jobId));
    EXPECT_EQ("unchanged", jobId);
    EXPECT_TRUE(objects<vxk::dtype::LdReconstructionJobComponent>().empty());
    EXPECT_TRUE(objects<vxk::dtype::LdPoolExpansionJobComponent>().empty());

    // Logical drive 2 has two drives, and drive 6 brings it to three, the fewest RAID 5 can work
    // with.
    PhysicalDrive* added = byInt<PhysicalDrive>(PhysicalDrive::KEY_DEVICE_ID, 6);
    ASSERT_NE(nullptr, added);
    std::string const descriptor = strOf(*added, PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
    ASSERT_EQ(0u, ctrl->startVolumeReconstruction(2, InternalController::RECONSTRUCTION_DEFAULT,
                                                  InternalController::RAID_5, {descriptor}, jobId));
    auto recon = jobNumbers(objects<vxk::dtype::LdReconstructionJobComponent>());
    auto expansion = jobNumbers(objects<vxk::dtype::LdPoolExpansionJobComponent>());
    ASSERT_EQ(1u, recon.size());
    ASSERT_EQ(1u, expansion.size());
    // The reconstruction job is numbered first and the expansion job directly after it, and the
    // caller gets the later number. If the first were 5, the second would be 6 and jobId "6".
    EXPECT_EQ(recon[0] + 1, expansion[0]);
    EXPECT_EQ(std::to_string(expansion[0]), jobId);
    // The firmware runs the reconstruction and the refreshed volume shows it.
    EXPECT_NE(0, firmwareLd(2).reconstructActive);
    EXPECT_TRUE(transactionsFree());
}

// With no drives added there is just the reconstruction job, and its own number is returned; the
// migration above adds a drive and returns that of its second job.
TEST_F(ControllerChangesTest, ExpansionCreatesOneJob) {
    std::string jobId;
    ASSERT_EQ(0u, ctrl->startVolumeExpansion(2, InternalController::RECONSTRUCTION_DEFAULT,
                                             InternalController::RAID_1, {}, jobId, 25));
    auto recon = jobNumbers(objects<vxk::dtype::LdReconstructionJobComponent>());
    ASSERT_EQ(1u, recon.size());
    EXPECT_EQ(std::to_string(recon[0]), jobId);
    EXPECT_TRUE(objects<vxk::dtype::LdPoolExpansionJobComponent>().empty());
    EXPECT_NE(0, firmwareLd(2).reconstructActive);
}

TEST_F(ControllerChangesTest, ReconstructionJobStaysWhenTheVolumeCannotBeReadBack) {
    // Fail the 1st, 2nd, ... request with status 12 until the failure reaches the read-back after
    // the accepted command: earlier failures leave no job and the raw status, that one 4098.
    auto failNth = reinterpret_cast<void (*)(uint32_t, uint8_t, int)>(cardlibtest::simSymbol("DrovSimFailNthCommand"));
    std::string jobId = "unchanged";
    uint32_t status = 12;
    // Starting status at 12 lets the loop begin, and a different status ends it. The limit on n
    // stops the loop if the failure never reaches the read-back; status is then still 12 and the
    // check after the loop fails.
    for (uint32_t n = 1; n < 10 && status == 12; ++n) {
        failNth(n, 12, 0);
        status = ctrl->startVolumeExpansion(2, InternalController::RECONSTRUCTION_DEFAULT, InternalController::RAID_1,
                                            {}, jobId, 10);
        // Disarmed before the checks and the next round, so a failure that hasn't fired yet can't
        // strike a later command.
        failNth(0, 0, 0);
        if (status == 12) {
            EXPECT_TRUE(objects<vxk::dtype::LdReconstructionJobComponent>().empty()) << n;
            EXPECT_EQ("unchanged", jobId);
        }
    }
    EXPECT_EQ(InternalController::STATUS_NO_SUCH_VOLUME, status);
    auto recon = jobNumbers(objects<vxk::dtype::LdReconstructionJobComponent>());
    // Exactly one job after several attempts also confirms that the earlier failures added none.
    // The job id is handed out despite the failure status, because the firmware did accept the
    // command.
    ASSERT_EQ(1u, recon.size());
    EXPECT_EQ(std::to_string(recon[0]), jobId);
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerChangesTest, ReconstructionOfAVolumeNotInTheRepositoryFailsAfterTheCommand) {
    VirtualDisk* vd = byInt<VirtualDisk>(VirtualDisk::KEY_TARGET_ID, 2);
    ASSERT_NE(nullptr, vd);
    // Takes the volume out of the repository alone; the logical drive stays on the card, so the
    // command below is still accepted. The vd pointer isn't used after this.
    commitDeletion(new VirtualDisk(vd->getOID(), ctrl));
    std::string jobId;
    EXPECT_EQ(1, failureCode([&] {
                  ctrl->startVolumeExpansion(2, InternalController::RECONSTRUCTION_DEFAULT,
                                             InternalController::RAID_1, {}, jobId, 10);
              }));
    // The exception comes after the firmware has accepted the command, so nothing is undone: the
    // job remains and the reconstruction runs.
    EXPECT_EQ(1u, objects<vxk::dtype::LdReconstructionJobComponent>().size());
    EXPECT_NE(0, firmwareLd(2).reconstructActive);
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerChangesTest, InitializationAndItsAborts) {
    std::string jobId;
    ASSERT_EQ(0u, ctrl->startVolumeInitialization(1, InternalController::INIT_FULL, jobId));
    EXPECT_EQ("init 1 full", m_Facade->calls.back());
    EXPECT_EQ("77", jobId);
    ASSERT_EQ(0u, ctrl->startVolumeInitialization(1, InternalController::INIT_FAST, jobId));
    EXPECT_EQ("init 1 fast", m_Facade->calls.back());
    // The stop reaches the firmware, which runs no initialization on that drive (the starts above
    // went to the recording facade only) and refuses it: the refusal passes up.
    uint32_t stopped = 0;
    // 0 means that nothing was thrown, so the refusal has to arrive as the returned status, which
    // the next line checks.
    EXPECT_EQ(0, failureCode([&] { stopped = ctrl->abortVolumeInitialization(1); }));
    EXPECT_NE(0u, stopped);
    // A logical drive without a background initialization: the firmware's refusal passes up.
    EXPECT_NE(0u, ctrl->abortBackgroundInitialization(1));
}

// ---- drive, enclosure and controller reads ----

TEST_F(ControllerChangesTest, SataIdentityTexts) {
    // For the 19-character row the number and the FRU are the text from character 6 on, the part
    // is the 8 characters from 11 on and the vendor is the first 5, counting from 0.
    struct Row {
        std::string model, number, part, vendor, fru;
    } const rows[] = {
        // 19 characters: fixed columns of the model text.
        {"VNDR1MODELNUM012345", "ODELNUM012345", "UM012345", "VNDR1", "ODELNUM012345"},
        // Any other length: the model's first 20 characters and the fixed fields at identify bytes
        // 82, 90 and 74, which a model of 40 characters covers (its characters 28, 36 and 20).
        {"A-MODEL-TEXT-OF-FORTY-CHARACTERS-LONG-XY", "A-MODEL-TEXT-OF-FORT", "TERS-LON", "G-XY", "Y-CHARAC"},
        {"SHORT", "SHORT", "PART82XY", "VN90", "FRU74ABC"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.model);
        m_Facade->identify = identifyWith(row.model);
        // Starts non-empty and is used again for each read, so a getter that appended to the text
        // instead of replacing it would fail.
        std::string out = "x";
        ASSERT_EQ(0u, ctrl->getDriveModelNumber(8, out, 512));
        EXPECT_EQ(row.number, out);
        ASSERT_EQ(0u, ctrl->getDrivePartNumber(8, out, 512));
        EXPECT_EQ(row.part, out);
        ASSERT_EQ(0u, ctrl->getDriveVendorName(8, out, 512));
        EXPECT_EQ(row.vendor, out);
        ASSERT_EQ(0u, ctrl->getDriveFru(8, out, 3, 512));
        EXPECT_EQ(row.fru, out);
        ASSERT_EQ(0u, ctrl->getSataDriveFWVersion(8, out, 512));
        EXPECT_EQ("FW123456", out);
    }
    std::string fru = "kept";
    // The third argument picks the source: 3 uses the SATA identify data and 2 the SAS query,
    // while 1 is refused and leaves the text alone.
    EXPECT_EQ(0xFFFFFFFFu, ctrl->getDriveFru(8, fru, 1, 512));
    EXPECT_EQ("kept", fru);
    ASSERT_EQ(0u, ctrl->getDriveFru(0, fru, 2, 512));
    EXPECT_EQ("FRU-SAS-1", fru);
    // A device id above 255 reaches the SAS query whole.
    ASSERT_EQ(0u, ctrl->getDriveFru(260, fru, 2, 512));
    EXPECT_EQ(260, m_Facade->sasFruDevice);
}

TEST_F(ControllerChangesTest, PersonalityTexts) {
    struct Row {
        uint8_t byte;
        char const* text;
    } const rows[] = {{0, "undefined"}, {1, "RAID"}, {2, "HBA"}, {7, "None"}};
    // 0 has a text of its own, "undefined", while 7, a value without an entry, gives "None".
    for (Row const& row : rows) {
        m_Facade->personality = row.byte;
        std::string mode;
        ASSERT_EQ(0u, ctrl->getPersonality(mode));
        EXPECT_EQ(row.text, mode);
    }
    m_Facade->personalityStatus = 0x800A;
    std::string mode = "kept";
    EXPECT_EQ(0x800Au, ctrl->getPersonality(mode));
    EXPECT_EQ("kept", mode);
}

TEST_F(ControllerChangesTest, MirrorViewSkipsMissingRows) {
    std::vector<int> ids;
    ASSERT_EQ(0u, ctrl->getMirrorView(0, 2, ids));
    // The ids come array by array in row order, and the 0xFFFF row leaves no gap or placeholder
    // behind.
    EXPECT_EQ((std::vector<int>{4, 5, 11}), ids);
}

TEST_F(ControllerChangesTest, ConnectorNamesAlwaysAppendTwoEntries) {
    _QV_PD_INFO const info = pdInfo(0);
    std::list<std::string> names;
    ctrl->getConnectorNameInfo(0, 0, names);
    ASSERT_EQ(2u, names.size());
    // The first path's connector is used unless it is 0xFF, in which case the second path's is. If
    // that is 0xFF too, the drive counts as "Internal"; index 0 is the named table entry and any
    // other index gives "Unknown".
    uint8_t const index = info.pathConnectorIndex[0] != 0xFF ? info.pathConnectorIndex[0] : info.pathConnectorIndex[1];
    EXPECT_EQ(index == 0xFF ? "Internal" : index == 0 ? "Port 0-3" : "Unknown", names.front());

    m_Facade->connectorStatus = 3;
    // Needed because the call appends to the list; without it the two entries from before would
    // still be there.
    names.clear();
    ctrl->getConnectorNameInfo(0, 0, names);
    // The method returns no status, so a failure can be recognised just by this pair, a lone quote
    // mark and an empty text.
    EXPECT_EQ((std::list<std::string>{"'", ""}), names);

    names.clear();
    ctrl->getConnectorNameInfo(200, 0, names);  // no such device
    EXPECT_EQ((std::list<std::string>{"'", ""}), names);
}

TEST_F(ControllerChangesTest, EnclosureStringsWrittenReadBackAndRecorded) {
    auto enclosures = objects<vxk::dtype::Enclosure>();
    ASSERT_FALSE(enclosures.empty());
    fwk::dtype::OID const oid = enclosures.front()->getOID();
    // Fetches the Enclosure anew on each use, so it reads the current service tag. Two OIDs count
    // as equal when neither is less than the other.
    auto serviceTag = [&] {
        for (auto* object : objects<vxk::dtype::Enclosure>())
            if (!(object->getOID() < oid) && !(oid < object->getOID())) return strOf(*object, 81);
        return std::string("<no enclosure>");
    };
    std::string tag = "SVC1234", asset = "A-1", name = "rack 7";
    // The strings are passed by reference and come back as read from the enclosure, so tag, asset
    // and name may differ from what was sent.
    ASSERT_EQ(0u, ctrl->setBalmothStringOutAssetTagPage(252, tag, asset, name, oid));
    EXPECT_EQ("SVC1234", serviceTag());
    EXPECT_EQ("rack 7 (read back)", name);  // the caller gets what the enclosure holds

    // A refused write and a failed read-back leave the Enclosure as it was.
    m_Facade->writeStatus = 0x800C;
    tag = "OTHER";
    EXPECT_EQ(0x800Cu, ctrl->setBalmothStringOutAssetTagPage(252, tag, asset, name, oid));
    m_Facade->writeStatus = 0;
    m_Facade->readStatus = 0x800C;
    // A failed read-back is reported as 1, not as the facade's 0x800C. By then the enclosure has
    // accepted "OTHER", while the repository still shows "SVC1234".
    EXPECT_EQ(1u, ctrl->setBalmothStringOutAssetTagPage(252, tag, asset, name, oid));
    EXPECT_EQ("SVC1234", serviceTag());
    EXPECT_TRUE(transactionsFree());
}

TEST_F(ControllerChangesTest, EnclosureElementsPassThrough) {
    InternalController::_ENCL_ELEM_DATA element;
    std::memset(&element, 0xEE, sizeof element);
    ASSERT_EQ(0u, ctrl->getEnclElemInfo(1, 2, 3, element));
    // 6 is 1 + 2 + 3, the sum the facade builds from enclosure, type and index.
    for (size_t i = 0; i < sizeof element.data; ++i) ASSERT_EQ(static_cast<uint8_t>(6 + i), element.data[i]) << i;
    m_Facade->elementStatus = 0x8019;
    std::memset(&element, 0xEE, sizeof element);
    EXPECT_EQ(0x8019u, ctrl->getEnclElemInfo(1, 2, 3, element));
    // The facade fills its element even when it fails, so the surviving 0xEE shows that the data
    // is copied to the caller on success alone.
    EXPECT_EQ(0xEE, element.data[0]);

    InternalController::_ENCL_ELEM_DATA_SET control;
    // Every byte is non-zero before the first two are set. The rest must arrive as 0, so the
    // controller object takes over just bytes 0 and 1 and clears what follows.
    std::memset(&control, 0x77, sizeof control);
    control.data[0] = 0x80;
    control.data[1] = 0x20;
    m_Facade->elementStatus = 0;
    ASSERT_EQ(0u, ctrl->setEnclElemData(1, 0, control));
    EXPECT_EQ(0x80, m_Facade->sentElement.data[0]);
    EXPECT_EQ(0x20, m_Facade->sentElement.data[1]);
    for (size_t i = 2; i < sizeof m_Facade->sentElement.data; ++i) EXPECT_EQ(0, m_Facade->sentElement.data[i]) << i;
}

TEST_F(ControllerChangesTest, SmallReads) {
    std::vector<int> drives;
    ASSERT_EQ(0u, ctrl->getAssociatedPhysicalDrives(0, drives));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), drives);
    EXPECT_EQ(15u, ctrl->getLDNameMaxLen());
    std::string guid = "kept:";
    EXPECT_EQ(0u, ctrl->getAssociatedGUID(0, guid));
    // Finding "kept:" at position 0 means that the text passed in is still in front: the call may
    // append to it but doesn't replace it.
    EXPECT_EQ(0u, guid.rfind("kept:", 0));
    _QV_LD_SMART_INFO smart{};
    _QV_NVDRAM_PROPERTIES nvdram{};
    sim().injectStatus(0, 0x03040060, 0x03, 1);
    EXPECT_EQ(3u, ctrl->getLDSmartInfo(0, smart));
    sim().injectStatus(0, 0x011E0100, 0x03, 1);
    EXPECT_EQ(3u, ctrl->getNvdramProp(nvdram));
    _QV_CONFIG_ALLOWED_OPS operations{};
    EXPECT_EQ(0u, ctrl->getConfigAllowedOperations(operations));

    EXPECT_EQ(7u, ctrl->getStripeSizeFromMFCDefaults());
    EXPECT_EQ(1u, ctrl->getEnableLDBBMProperty());
    m_Facade->mfcStatus = 3;
    // The return value is the setting itself, so there is no room for the facade's status: a
    // failure becomes 4113, whatever the cause, and callers must check for it before using the
    // number.
    EXPECT_EQ(4113u, ctrl->getStripeSizeFromMFCDefaults());
    EXPECT_EQ(4113u, ctrl->getEnableLDBBMProperty());
}

}  // namespace
}  // namespace vxktest
