// The physical drive object: its filling from the drive record and the controller's reads, the
// roll-up of drive states, and the test whether a drive may go into a pool.

#include "tests/vxk/StorageTestSupport.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "env/System.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <cstring>
#include <memory>

namespace vxktest {
namespace {

using fwk::dtype::OID;
using vxk::dtype::PhysicalDrive;

// Drives are built from a raw drive record plus what the fake facade answers, and their attributes
// are then compared by key. A drive from build() belongs to the test and is unknown to the
// repository; commitDrive() hands it over, which the look-ups through the repository need. The
// facade's answers have to be set before a drive is built, since the constructor does the reads.
class PhysicalDriveTest : public StorageFixture {
protected:
    std::unique_ptr<PhysicalDrive> build(_QV_PD_INFO& info, std::string const& descriptor = "desc",
                                         TestController* controller = nullptr) {
        TestController* owner = controller != nullptr ? controller : m_Controller;
        // The device id is part of the OID, for example "Ctrl:PD12" for id 12, so drives committed
        // under one controller need different ids.
        OID oid = computl::Util::makeOid(owner->getOID(), (":PD" + std::to_string(info.deviceId)).c_str());
        return std::unique_ptr<PhysicalDrive>(new PhysicalDrive(oid, owner, info, descriptor));
    }
    // Commits a drive and returns it (owned by the repository).
    PhysicalDrive* commitDrive(_QV_PD_INFO info, std::string const& descriptor) {
        // release() gives up the test's ownership before the commit; otherwise the drive would be
        // deleted twice. The returned pointer is good while the repository holds the object, so
        // not after a TearDown.
        PhysicalDrive* drive = build(info, descriptor).release();
        commitCreation(drive);
        return drive;
    }
};

TEST_F(PhysicalDriveTest, RecordFieldsByteOrderBitsAndReplacements) {
    _QV_PD_INFO info = pdRecord(0x0102);
    // Key 2 combines both numbers, with the sequence number in the upper half: 0x0304 and 0x0102
    // give 0x03040102. Different bytes in each field make a swapped order show.
    info.seqNum = 0x0304;
    info.notSupported = 5;
    info.scsiDevType = 0;
    info.connectedPortBitmap = 0x81;
    info.mediaErrCount = 0x11223344;
    info.fwState = QV_PD_STATE_ONLINE;
    // The top four bits are the interface type, expected as 3 under key 22; key 23 keeps the whole
    // word.
    info.ddfState = 0x3012;  // in a VD, foreign, interface 3
    // Key 24 extends the 16-bit state word by these two bytes, lowest first: 0x3012 followed by
    // 0xAB and 0xCD reads as 0xCDAB3012.
    info.reserved190[0] = 0xAB;
    info.reserved190[1] = 0xCD;
    // The high bits are set as noise: key 26 must come out as 6, not 0xF6.
    info.pathBrokenBits = 0xF6;
    info.rawSize = 0x0102030405060708ULL;
    info.progressActive = 0x05;
    info.progress[5] = 77;
    info.securityBits = 0x15;
    // A record without a block size is given 512 under key 81.
    info.blockSize = 0;
    info.emulatedBlockSize = 3;
    info.piBits = 0x9A;        // PI type 2, bit 3 set, bit 4 set, bit 7 set
    info.capabilityBits = 0x8D;  // bits 0, 2, 3 and 7
    info.year = 2024;
    info.stampExtra = 9;
    info.powerState = 2;
    std::memset(info.vpdPage83, 0xEE, sizeof(info.vpdPage83));
    // The 16 bytes taken are those from offset 8 to 23, so this is the first of them.
    info.vpdPage83[8] = 0x55;
    info.vpdPage83[24] = 0x66;  // past the 16 bytes taken

    m_Facade->identifyStatus = 1;  // SATA reads fail: texts stay the inquiry's
    std::unique_ptr<PhysicalDrive> drive = build(info);
    PhysicalDrive& d = *drive;

    struct Row {
        int key;
        long long value;
    } const rows[] = {
        {0, 0x0102},     {1, 0x0304},        {2, 0x03040102},    {5, 5},           {6, 0},
        {7, 0x81},       {8, 0x81},          {10, 0x11223344},   {14, 0x18},       {17, 0},
        {18, 1},         {21, 1},            {22, 3},            {23, 0x3012},     {24, 0xCDAB3012},
        {26, 6},         {28, 0x0102030405060708LL},                {35, 1},          {36, 0},
        {37, 1},         {43, 77},           {59, 1},            {60, 0},          {61, 1},
        {63, 1},         {65, 2024},         {71, 9},            {72, 1},          {73, 1},
        {76, 2},         {77, 0},            {78, 2},            {79, 1},          {80, 1},
        {81, 512},       {82, 3},            {83, 0},            {84, 1},          {100, 0},
        {103, 1},        {104, 1},
    };
    // intOf returns the value as decimal text, or "<absent>" when the drive has no such attribute.
    // That keeps a missing attribute apart from one that holds 0.
    for (Row const& row : rows) {
        SCOPED_TRACE("key " + std::to_string(row.key));
        EXPECT_EQ(std::to_string(row.value), intOf(d, row.key));
    }
    std::string vpd(16, '\xEE');
    vpd[0] = '\x55';
    EXPECT_EQ(vpd, strOf(d, 4));
    EXPECT_EQ(96, d.getValueAttribute(3)->getStrLen());
    EXPECT_EQ(64, d.getValueAttribute(46)->getStrLen());
    EXPECT_EQ("<absent>", intOf(d, 56));   // the creator adds it
    EXPECT_EQ("<absent>", intOf(d, 101));  // never set
    EXPECT_EQ("<absent>", intOf(d, 85));   // no flash card, no SMART
    // Key 77 has a value in the table above but an empty name; the name is an empty string, not a
    // null pointer.
    EXPECT_STREQ("", d.getAttributeName(77));
    EXPECT_STREQ("scsiDevType", d.getAttributeName(6));
    EXPECT_STREQ("emergencySpare", d.getAttributeName(72));
}

TEST_F(PhysicalDriveTest, PathAddressesFollowTheCountWithinTheRecord) {
    // The count comes from the drive and may exceed the four addresses the record holds. The list
    // is cut at four, which keeps the fill from reading past the array, while key 25 still reports
    // the raw count, such as 200.
    struct Case {
        uint8_t count;
        std::vector<long long> expected;
    } const cases[] = {
        {0, {}},
        {2, {0x5000000000000001LL, 0x5000000000000002LL}},
        {200, {0x5000000000000001LL, 0x5000000000000002LL, 0x5000000000000003LL, 0x5000000000000004LL}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        _QV_PD_INFO info = pdRecord(4);
        info.pathCount = c.count;
        for (uint64_t i = 0; i < 4; ++i) info.pathSasAddr[i] = 0x5000000000000001ULL + i;
        std::unique_ptr<PhysicalDrive> drive = build(info);
        EXPECT_EQ(c.expected, collectionOf(*drive, 27));
        EXPECT_EQ(std::to_string(c.count), intOf(*drive, 25));
    }
}

TEST_F(PhysicalDriveTest, InquiryTextsStopAtTheirFieldsEnd) {
    _QV_PD_INFO info = pdRecord(3);
    // Every text fills its field without a terminator; the next field follows at once.
    std::memcpy(info.inquiryData + 8, "VENDORXY", 8);
    std::memcpy(info.inquiryData + 16, "PRODUCTPRODUCTPR", 16);
    std::memcpy(info.inquiryData + 32, "1.0 ", 4);
    std::memcpy(info.inquiryData + 36, "  vendor\x01info\x7F  xyz ", 20);
    // The vendor text covers the 20 bytes from 36 to 55, so this lies directly behind it and would
    // show up if the copy ran on to a terminator.
    std::memcpy(info.inquiryData + 56, "TAIL", 4);
    std::unique_ptr<PhysicalDrive> drive = build(info, "  my disk  ");
    EXPECT_EQ("VENDORXY", strOf(*drive, 52));
    EXPECT_EQ("PRODUCTPRODUCTPR", strOf(*drive, 53));
    EXPECT_EQ("PRODUCTPRODUCTPR", strOf(*drive, 74));  // a SAS drive keeps the product id
    EXPECT_EQ("", strOf(*drive, 75));
    EXPECT_EQ("1.0", strOf(*drive, 54));
    // The expected text passes through the same filter the drive uses, so this checks that blanks
    // are trimmed at both ends and the filter is applied, not how the filter treats \x01 or \x7F.
    EXPECT_EQ(env::System::truncateNonPrintableChars("vendor\x01info\x7F  xyz"), strOf(*drive, 55));
    EXPECT_EQ(std::string::npos, strOf(*drive, 55).find("TAIL"));
    EXPECT_EQ("my disk", strOf(*drive, 51));
    EXPECT_EQ("", strOf(*drive, 50));
    EXPECT_EQ("", strOf(*drive, 58));

    _QV_PD_INFO shortVendor = pdRecord(4);
    putText(shortVendor.inquiryData + 8, 8, "ABC     ");
    // The temporary drive lives until the end of the full expression, long enough for strOf to
    // read it.
    EXPECT_EQ("ABC", strOf(*build(shortVendor), 52));
}

TEST_F(PhysicalDriveTest, SataDrivesTakeTheirTextsFromIdentifyData) {
    _QV_PD_INFO info = pdRecord(5);
    // Interface type 3 in the top four bits marks a SATA drive, which makes the constructor ask
    // for the identify data.
    info.ddfState = 0x3000;
    m_Facade->identify.assign(vxk::adap::ATA_IDENTIFY_SIZE, 0);
    putText(m_Facade->identify.data() + 54, 40, "  LONG MODEL NAME OF A SATA DRIVE    ");
    // Offsets 82 and 90 lie inside the 40-byte model field that starts at 54. They have to be
    // written after the model text, whose 37 characters would otherwise overwrite the part number.
    putText(m_Facade->identify.data() + 82, 8, "PN123456");
    putText(m_Facade->identify.data() + 90, 4, "ACME");
    m_Facade->identifyStatus = 0;
    std::unique_ptr<PhysicalDrive> drive = build(info);
    EXPECT_EQ("LONG MODEL NAME OF", strOf(*drive, 53));  // first 20 characters, trimmed
    EXPECT_EQ("PN123456", strOf(*drive, 74));
    EXPECT_EQ("ACME", strOf(*drive, 75));

    // A 19-character model string carries vendor, model and part number in fixed columns.
    putText(m_Facade->identify.data() + 54, 40, "VENDO MODELPARTNUMB");
    drive = build(info);
    // The columns are 0 to 4 for the vendor, 6 to 18 for the product and 11 to 18 for the part
    // number, so the product text contains the part number.
    EXPECT_EQ("VENDO", strOf(*drive, 75));
    EXPECT_EQ("MODELPARTNUMB", strOf(*drive, 53));
    EXPECT_EQ("PARTNUMB", strOf(*drive, 74));

    // The identify buffer is still filled, but a failing status means it is not used: the product
    // id of the inquiry data serves for both texts, and the vendor stays empty.
    m_Facade->identifyStatus = 0x8023;
    drive = build(info);
    EXPECT_EQ("MODEL-ONE", strOf(*drive, 53));
    EXPECT_EQ("MODEL-ONE", strOf(*drive, 74));
    EXPECT_EQ("", strOf(*drive, 75));
}

TEST_F(PhysicalDriveTest, FlashModuleAndSmartValues) {
    // Device id 126 makes this a flash card controller, the case in which the module's own
    // information is read.
    TestController* flash = addController("Flash", 0x2000000, false, [](CtrlRecords& r) { r.info.pciDevId = 126; });
    _QV_PD_INFO info = pdRecord(6);
    m_Facade->ssdStatus = 0;
    m_Facade->ssd.cage = 1;
    m_Facade->ssd.location = 2;
    m_Facade->ssd.temperature = 0x1234;
    m_Facade->ssd.lifeLeft = 0x01020304;
    m_Facade->ssd.lifeLeftErrorThreshold = 9;
    m_Facade->ssd.tempErrorThreshold = 0x0506;
    std::unique_ptr<PhysicalDrive> drive = build(info, "d", flash);
    EXPECT_EQ("1", intOf(*drive, 85));
    EXPECT_EQ("1", intOf(*drive, 86));
    EXPECT_EQ("2", intOf(*drive, 87));
    EXPECT_EQ(std::to_string(0x1234), intOf(*drive, 88));
    EXPECT_EQ(std::to_string(0x01020304), intOf(*drive, 91));
    EXPECT_EQ("0", intOf(*drive, 92));
    EXPECT_EQ(std::to_string(0x0506), intOf(*drive, 94));
    EXPECT_EQ("9", intOf(*drive, 96));
    // Key 97 comes from SMART data and is not filled from the module's information.
    EXPECT_EQ("<absent>", intOf(*drive, 97));

    m_Facade->ssdStatus = 3;
    drive = build(info, "d", flash);
    // A failed read on a flash controller stores 0 under key 85 and leaves out the detail keys. A
    // drive on another controller without SMART has no key 85 at all.
    EXPECT_EQ("0", intOf(*drive, 85));
    EXPECT_EQ("<absent>", intOf(*drive, 86));

    // SMART on the controller line: bit 26 of the allowed operations.
    m_Facade->pdOpsStatus = 0;
    m_Facade->pdOps = 1u << 26;
    m_Facade->smartStatus = 0;
    m_Facade->smart.flashType = 1;
    m_Facade->smart.smartBits = 0x0D;  // on board, throttled, serviceable
    m_Facade->smart.lifeLeft = 80;
    drive = build(info);
    EXPECT_EQ("1", intOf(*drive, 102));
    EXPECT_EQ("1", intOf(*drive, 85));
    EXPECT_EQ("3", intOf(*drive, 89));  // flash type 1 is stored as 3
    EXPECT_EQ("80", intOf(*drive, 91));
    EXPECT_EQ("1", intOf(*drive, 97));
    EXPECT_EQ("0", intOf(*drive, 98));
    EXPECT_EQ("1", intOf(*drive, 99));
    // The SMART data fills some of the same keys as the module's information, but not the cage.
    EXPECT_EQ("<absent>", intOf(*drive, 86));
    m_Facade->smart.flashType = 2;
    // Type 2 is stored unchanged, so just type 1 is seen to be translated.
    EXPECT_EQ("2", intOf(*build(info), 89));

    m_Facade->pdOps = 0;
    drive = build(info);
    // Three outcomes are kept apart for key 102: the operation bit is set (1), the bit is clear
    // (0), and the allowed operations could not be read (absent).
    EXPECT_EQ("0", intOf(*drive, 102));
    EXPECT_EQ("<absent>", intOf(*drive, 85));
    m_Facade->pdOpsStatus = 1;
    EXPECT_EQ("<absent>", intOf(*build(info), 102));
}

TEST_F(PhysicalDriveTest, BootFlagFallsBackToZero) {
    _QV_PD_INFO info = pdRecord(7);
    m_Facade->bootFlag = 1;
    EXPECT_EQ("1", intOf(*build(info), 100));
    // The facade still holds a flag of 1, but with a failing status it is ignored. The drive is
    // built all the same, with 0 stored.
    m_Facade->bootStatus = 0x2D;
    EXPECT_EQ("0", intOf(*build(info), 100));
}

TEST_F(PhysicalDriveTest, FillingNeedsTheControllerObjects) {
    _QV_PD_INFO info = pdRecord(8);
    TestSystem* plain = addSystem("Plain");
    // The parent has to be a controller; a plain system is refused with code 1.
    EXPECT_EQ(1, failureCode([&] { PhysicalDrive(textOid("x"), plain, info, "d"); }));
    // A controller object without an inventory object.
    auto* bare = new TestController(textOid("Bare"), 9, true);
    commitCreation(bare);
    // With a facade registered for controller id 9, the missing inventory object is what is left
    // to make the constructor fail.
    vxk::adap::VexkitAdapter::setFacadeInstance(9, m_Facade.get());
    EXPECT_EQ(1, failureCode([&] { PhysicalDrive(textOid("y"), bare, info, "d"); }));
}

TEST_F(PhysicalDriveTest, OidTextsLeaveTheZeroByteOut) {
    _QV_PD_INFO info = pdRecord(12);
    std::unique_ptr<PhysicalDrive> drive = build(info);
    // The explicit length of 10 keeps the trailing zero byte, which a plain string literal would
    // lose. It belongs to the OID's bytes.
    EXPECT_EQ(std::string("Ctrl:PD12\0", 10), oidBytes(drive->getOID()));
    EXPECT_EQ("Ctrl:PD12", strOf(*drive, 48));
    // The reported length is 10 although the text read back has 9 characters, so the length must
    // not be used to count characters.
    EXPECT_EQ(10, drive->getValueAttribute(48)->getStrLen());
    EXPECT_EQ("Ctrl", strOf(*drive, 49));
}

TEST_F(PhysicalDriveTest, StatusRollUpFollowsQueryOrder) {
    // The result depends on the order. Good then bad gives "3", while bad then good gives "6". In
    // {1, 0x18, 1} the first drive gives "3", the second turns it into "6", and the walk ends
    // there, so the last bad drive changes nothing. Without drives the result is that of good
    // ones.
    struct Case {
        char const* name;
        std::vector<uint16_t> states;
        char const* expected;
    } const cases[] = {
        {"none", {}, "2"},           {"good", {0x18, 0x18}, "2"},     {"bad last", {0x18, 1}, "3"},
        {"all bad", {1, 1}, "3"},    {"good after bad", {1, 0x18}, "6"}, {"stops", {1, 0x18, 1}, "6"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A controller of its own, with its own id, keeps the drives of earlier cases out of the
        // roll-up.
        TestController* controller = addController("Roll" + std::to_string(n), 0x100 + n, true);
        ++n;
        // Device ids ascend so that the drives' OIDs, and so the query, keep the listed order.
        for (size_t i = 0; i < c.states.size(); ++i) {
            // Starting at 10 keeps the ids two digits long, so their order as text equals their
            // order as numbers; "PD9" would sort after "PD10".
            _QV_PD_INFO info = pdRecord(static_cast<uint16_t>(10 + i), c.states[i]);
            commitCreation(build(info, "d" + std::to_string(i), controller).release());
        }
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            fwk::dtype::ValueAttribute(static_cast<long long>(controller->getControllerId())),
            vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
        // This has to stop the test on an empty list, because front() on one is undefined.
        ASSERT_EQ(1u, found->size());
        EXPECT_EQ(c.expected, PhysicalDrive::getPhysicalDriveStatus(found->front()));
    }
}

// ---- isAvailableForPool ----

std::vector<uint8_t> guid(uint8_t first, uint8_t last) {
    // Setting just the first and last byte is enough to tell types apart, and guid(0, 0) gives the
    // all-zero type of an unused GPT entry. guid(0x00, 0x01) shows that one zero byte at the start
    // does not make an entry unused.
    std::vector<uint8_t> g(16, 0);
    g[0] = first;
    g[15] = last;
    return g;
}

// Sets up the chain from a drive to its partition table: device id 20 is looked up in the
// distribution, the entry's low 8 bits (0x103 gives 3) name the OS disk, and that disk's sectors
// are read. Each test changes one link of the chain or the drive's own state.
class PoolAvailability : public PhysicalDriveTest {
protected:
    // A committed unconfigured drive 20 shown as OS disk 3.
    PhysicalDrive* drive(uint16_t fwState = QV_PD_STATE_UNCONFIGURED_GOOD, uint16_t ddfState = 0) {
        _QV_PD_INFO info = pdRecord(20, fwState);
        info.ddfState = ddfState;
        m_Facade->distribution.count = 1;
        m_Facade->distribution.drives[0].number = 20;
        m_Facade->distribution.drives[0].osDriveNumber = 0x103;  // low 8 bits name the disk
        return commitDrive(info, "disk-20");
    }
};

TEST_F(PoolAvailability, PartitionTablesDecide) {
    struct Case {
        char const* name;
        // Failing to read the distribution or the disk leaves the drive available, as does a drive
        // without an OS disk. A GPT whose header cannot be read counts as in use.
        std::function<void(FakeFacade&)> disk;
        bool available;
    } const cases[] = {
        {"blank disk", [](FakeFacade& f) { f.disks[3] = std::vector<uint8_t>(2048, 0); }, true},
        {"empty MBR", [](FakeFacade& f) { f.disks[3] = mbrDisk({}); }, true},
        {"MBR with a partition", [](FakeFacade& f) { f.disks[3] = mbrDisk({4096}); }, false},
        {"empty GPT", [](FakeFacade& f) { f.disks[3] = gptDisk({}); }, true},
        {"GPT with a partition", [](FakeFacade& f) { f.disks[3] = gptDisk({guid(0xAF, 0xE4)}); }, false},
        {"GPT type starting with 0", [](FakeFacade& f) { f.disks[3] = gptDisk({guid(0x00, 0x01)}); }, false},
        {"GPT entry after unused ones",
         [](FakeFacade& f) { f.disks[3] = gptDisk({guid(0, 0), guid(0, 0), guid(0x28, 0x3B)}); }, false},
        {"GPT header unreadable", [](FakeFacade& f) { f.disks[3] = gptDisk({guid(0xAF, 0xE4)}, false); }, false},
        {"disk cannot be read", [](FakeFacade& f) { f.disks.erase(3); }, true},
        {"distribution unreadable", [](FakeFacade& f) {
             f.disks[3] = mbrDisk({4096});
             f.distributionStatus = 0x8023;
         }, true},
        {"drive shown by no OS disk", [](FakeFacade& f) {
             f.disks[3] = mbrDisk({4096});
             f.distribution.drives[0].number = 21;
         }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh repository and facade. The pair leaves the fixture set up, as the
        // framework expects for its own TearDown at the end.
        TearDown();
        SetUp();
        PhysicalDrive* d = drive();
        // Has to follow drive(), which writes the distribution's count and first entry and would
        // undo a case that changes them.
        c.disk(*m_Facade);
        EXPECT_EQ(c.available, d->isAvailableForPool(""));
    }
    // The facade is that of the last case: its distribution names drive 21, not 20, so no
    // partition table was read.
    EXPECT_EQ((std::vector<std::pair<uint8_t, uint8_t>>{}), m_Facade->partitionReads);  // no OS disk matched
}

TEST_F(PoolAvailability, ReadsThePartitionTableOfTheDrivesOsDisk) {
    PhysicalDrive* d = drive();
    m_Facade->disks[3] = mbrDisk({});
    EXPECT_TRUE(d->isAvailableForPool(""));
    // One read is expected, for OS disk 3 and device id 20.
    EXPECT_EQ((std::vector<std::pair<uint8_t, uint8_t>>{{3, 20}}), m_Facade->partitionReads);
}

TEST_F(PoolAvailability, StateForeignAndPoolMembership) {
    EXPECT_FALSE(drive(QV_PD_STATE_HOT_SPARE)->isAvailableForPool(""));
    TearDown();
    SetUp();
    // 0x0010 is the foreign bit of the state word; it rules the drive out although its state is
    // unconfigured good.
    EXPECT_FALSE(drive(QV_PD_STATE_UNCONFIGURED_GOOD, 0x0010)->isAvailableForPool(""));
    TearDown();
    SetUp();

    PhysicalDrive* d = drive();
    auto* pool = new vxk::dtype::Pool(textOid("Ctrl:Pool0"), m_Controller);
    pool->addAttribute(vxk::dtype::Pool::KEY_POOL_OID, computl::Util::makeStringValue("Ctrl:Pool0"));
    pool->addAttribute(vxk::dtype::Pool::KEY_POOL_NAME, computl::Util::makeStringValue("Pool_0"));
    auto* drives = new fwk::dtype::CollectionAttribute();
    // A pool lists its drives by descriptor, so this text has to equal the one drive() commits.
    drives->addElement(computl::Util::makeStringValue("disk-20"));
    pool->addAttribute(vxk::dtype::Pool::KEY_DRIVES, drives);
    commitCreation(pool);
    // No disk contents are set, so the partition check lets the drive pass and pool membership
    // decides. A drive in a pool is available to that pool alone; an empty pool OID matches none.
    EXPECT_TRUE(d->isAvailableForPool("Ctrl:Pool0"));
    EXPECT_FALSE(d->isAvailableForPool("Ctrl:Pool1"));
    EXPECT_FALSE(d->isAvailableForPool(""));
}

TEST_F(PoolAvailability, DistributionCountIsBoundedByTheRecord) {
    PhysicalDrive* d = drive();
    // Has to come after drive(), which sets the count to 1. A count this large must be cut to the
    // VK_MAX_OS_DRIVES entries of the record, or the search would run past its end.
    m_Facade->distribution.count = 0xFFFFFFFF;
    m_Facade->distribution.drives[0].number = 99;
    m_Facade->disks[3] = mbrDisk({4096});
    EXPECT_TRUE(d->isAvailableForPool(""));  // no entry of the record shows the drive

    // The last entry is still inside the bound. The same drive object now gives another answer, so
    // the distribution is read on each call and not kept from the constructor.
    m_Facade->distribution.drives[VK_MAX_OS_DRIVES - 1].number = 20;
    m_Facade->distribution.drives[VK_MAX_OS_DRIVES - 1].osDriveNumber = 3;
    EXPECT_FALSE(d->isAvailableForPool(""));
}

}  // namespace
}  // namespace vxktest
