// OS device mapping: OS disks behind a fake SCSI generic port matched by their page 0x83 against
// the drives of the simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/os/OsMapping.h"
#include "cardlib/records/PassthruRecords.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/cardlib/OsSideFixtures.h"

namespace vk = __QVK_VELTOLIB__;
using qvktest::FakeDisk;
using qvktest::FakeDiskPort;
using qvktest::naaPage;

namespace {

// Checks how OS disks are matched to the drives of the simulated card by comparing page 0x83
// contents. A test registers fake disks under /dev/sdX paths, hands their pages to the mapping
// functions or lets those ask the simulated drives, then compares the reported drive numbers, OS
// disk numbers and addresses. The library reaches the disks through a process-wide port pointer,
// which the fixture sets up after the simulated card and withdraws before the card goes. The
// port's count of opens shows how many scans ran, or that no disk was touched.
class OsMappingTest : public cardlibtest::SimCardTest {
protected:
    void SetUp() override
    {
        SimCardTest::SetUp();
        vk::setOsDevicePortForTest(&m_port);
        // One test runs through all 15 scans of a failing mapping, so the delay between scans is
        // set to zero here; TearDown puts 1000 back.
        vk::setOsDriveRetryDelayForTest(0);
        // Set before each test because InquiryThroughBothKernelInterfaces clears this bit in the
        // global flags.
        vk::gVKSystem.osFlags.fetch_or(vk::VK_OS_FLAG_SYSFS);
    }
    void TearDown() override
    {
        // m_port dies with the fixture object, so the library must let go of its address first.
        vk::setOsDevicePortForTest(nullptr);
        vk::setOsDriveRetryDelayForTest(1000);
        SimCardTest::TearDown();
    }
    // The last letter of the path decides the OS disk number the mapping reports: sda is 0, sdc is
    // 2. The address bytes come back through the port's SCSI_IOCTL_GET_IDLUN answer; lun stays 0
    // and the disk counts as an sg device.
    void addDisk(const char* path, const std::vector<uint8_t>& page, uint8_t host, uint8_t channel, uint8_t target)
    {
        FakeDisk disk;
        disk.vpd83 = page;
        disk.host = host;
        disk.channel = channel;
        disk.target = target;
        m_port.add(path, disk);
    }
    // Appends at map.count, so the map has to start zeroed. The page length is not checked: it
    // must fit into vpd83, and the bytes behind a shorter page keep their zeros.
    static void mapEntry(_VK_VPD_MAP_T& map, uint32_t number, const std::vector<uint8_t>& page)
    {
        _VK_VPD_MAP_ENTRY_T& e = map.entries[map.count++];
        e.number = number;
        std::memcpy(e.vpd83, page.data(), page.size());
    }
    // The drive's own page 0x83, asked through the SCSI pass-through (6/0).
    std::vector<uint8_t> drivePageOn(uint32_t ctrlId, uint16_t deviceId)
    {
        std::vector<uint8_t> buffer(sizeof(_VK_SCSI_PASSTHRU_T) + 64, 0);
        auto* request = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buffer.data());
        request->target = deviceId;
        request->targetType = VK_SCSI_TARGET_PD;
        request->direction = VK_DIR_FROM_DEVICE;
        request->cdbLength = 6;
        // INQUIRY with the EVPD bit set for page 0x83. Bytes 3 and 4 hold the allocation length,
        // 0x0040 = 64, which has to agree with dataSize and the room behind the request header.
        const uint8_t cdb[6] = {0x12, 0x01, 0x83, 0x00, 0x40, 0x00};
        std::memcpy(request->cdb, cdb, sizeof(cdb));
        request->dataSize = 64;
        // EXPECT and not ASSERT, since gtest's fatal assertions need a function returning void.
        EXPECT_EQ(0u, cardlibtest::send(6, 0, ctrlId, buffer.data(), static_cast<uint32_t>(buffer.size())));
        // Cuts the answer to the page's real length: the 4-byte page header plus the length in its
        // byte 3. A length of 0x0C gives 16 bytes. The high length byte is not looked at, as the
        // page has to fit 64 bytes anyway.
        return std::vector<uint8_t>(buffer.begin() + sizeof(_VK_SCSI_PASSTHRU_T),
                                    buffer.begin() + sizeof(_VK_SCSI_PASSTHRU_T) + 4 + buffer[sizeof(_VK_SCSI_PASSTHRU_T) + 3]);
    }
    // Device ids of the controller's drives, in list order.
    std::vector<uint16_t> driveIds(uint32_t ctrlId)
    {
        std::vector<uint8_t> list(6152, 0);
        EXPECT_EQ(0u, cardlibtest::send(1, 4, ctrlId, list.data(), static_cast<uint32_t>(list.size())));
        std::vector<uint16_t> ids;
        for (uint32_t i = 0; i < vk::pdListCount(list.data(), 6152); ++i) {
            ids.push_back(vk::pdListDevice(list.data(), i));
        }
        return ids;
    }

    // gtest builds a new fixture object for each test, so disks and counters start empty.
    FakeDiskPort m_port;
};

// Names count like spreadsheet columns, without a zero digit: 52 gives 52 / 26 - 1 = 1, "b", then
// 52 % 26 = 0, "a". The two-letter names end at 26 + 26 * 26 - 1 = 701.
TEST_F(OsMappingTest, DiskNamesFromNumbers)
{
    struct Row {
        int n;
        int status;
        const char* letters;
    } rows[] = {{0, 0, "a"}, {25, 0, "z"}, {26, 0, "aa"}, {51, 0, "az"}, {52, 0, "ba"},
                {701, 0, "zz"}, {702, -1, ""}, {-1, -1, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.n);
        // Prefilled so that leftovers show: a refused number must still leave an empty string
        // behind.
        char letters[4] = {'x', 'x', 'x', 0};
        EXPECT_EQ(row.status, vk::get_os_device_name_from_device_number(row.n, letters));
        EXPECT_STREQ(row.letters, letters);
    }
}

TEST_F(OsMappingTest, InquiryThroughBothKernelInterfaces)
{
    addDisk("/dev/sda", naaPage(1), 5, 2, 0);
    FakeDisk old;
    old.vpd83 = naaPage(2);
    // Makes the port report SG version 20000 instead of 30536, so the disk can be opened but does
    // not pass for an sg device.
    old.sg = false;
    m_port.add("/dev/sdb", old);
    uint8_t page[96];
    // sysfs present: SG_IO on an sg device only.
    ASSERT_EQ(0, vk::FireSCSIInquiryByDevName("/dev/sda", 0x83, 96, page));
    EXPECT_EQ(0, std::memcmp(page, naaPage(1).data(), 16));
    // sdb has a valid page and is refused for its SG version alone; sdq is unknown to the port and
    // fails at the open.
    EXPECT_EQ(-1, vk::FireSCSIInquiryByDevName("/dev/sdb", 0x83, 96, page));
    EXPECT_EQ(-1, vk::FireSCSIInquiryByDevName("/dev/sdq", 0x83, 96, page));
    // Without sysfs: SCSI_IOCTL_SEND_COMMAND.
    vk::gVKSystem.osFlags.fetch_and(~vk::VK_OS_FLAG_SYSFS);
    // The disk refused above now answers, since this path does not depend on the SG version.
    ASSERT_EQ(0, vk::FireSCSIInquiryByDevName("/dev/sdb", 0x83, 96, page));
    EXPECT_EQ(0, std::memcmp(page, naaPage(2).data(), 16));
    // The refused inquiry must have closed its descriptor too.
    EXPECT_EQ(0u, m_port.openCount());
}

TEST_F(OsMappingTest, OnlyNaaIdentifiersCount)
{
    std::vector<uint8_t> eui = naaPage(3);
    // Byte 4 starts the first designator and the low four bits of byte 5 are its type: 3 is NAA, 2
    // is EUI-64. The rest of the page stays well formed, so the type alone decides.
    eui[5] = 0x02;  // EUI-64 designator
    addDisk("/dev/sda", naaPage(1), 4, 2, 7);
    addDisk("/dev/sdb", eui, 4, 2, 8);
    _SCSI_ADDRESS address{};
    char path[16];
    uint8_t vpd[64];
    ASSERT_EQ(0u, vk::GetOSVPD83(0, &address, path, vpd));
    EXPECT_STREQ("/dev/sda", path);
    // Host, channel and target travel packed in one word, here 0x04020007, and must come apart as
    // port 4, path 2 and target 7.
    EXPECT_EQ(4, address.portNumber);
    EXPECT_EQ(2, address.pathId);
    EXPECT_EQ(7, address.targetId);
    EXPECT_EQ(0, std::memcmp(vpd, naaPage(1).data(), 16));
    EXPECT_EQ(0, vpd[16]);
    // sdb opens and answers its page, yet without an NAA designator it counts as a failed call.
    EXPECT_EQ(vk::VK_ERR_OS_CALL_FAILED, vk::GetOSVPD83(1, &address, path, vpd));
    EXPECT_NE(0u, vk::GetOSVPD83(2, &address, path, vpd));  // no such disk
}

TEST_F(OsMappingTest, MultipathDiskDoesNotHideAnotherDrive)
{
    // Logical drive 0 shows through two OS disks (two paths), logical drive 1 through a third.
    addDisk("/dev/sda", naaPage(0x10), 5, 2, 0);
    addDisk("/dev/sdb", naaPage(0x10), 6, 2, 0);
    addDisk("/dev/sdc", naaPage(0x11), 5, 2, 1);
    _VK_VPD_MAP_T map{};
    mapEntry(map, 0, naaPage(0x10));
    mapEntry(map, 1, naaPage(0x11));
    _VK_DRIVE_DISTRIBUTION_T result{};
    // Results follow the OS disks, not the map: sda and sdb give drive 0, sdc gives drive 1.
    // Ending the scan after as many hits as the map has entries, two, would lose drive 1.
    ASSERT_EQ(0u, vk::GetOSDriveFunc(0, &map, &result, 0, 0, 0));
    ASSERT_EQ(3u, result.count);
    EXPECT_EQ(0u, result.drives[0].number);
    EXPECT_EQ(0u, result.drives[1].number);
    EXPECT_EQ(1u, result.drives[2].number);
    EXPECT_EQ(2u, result.drives[2].osDriveNumber);
    EXPECT_EQ(2u, result.drives[2].pathId);
    EXPECT_EQ(1u, result.drives[2].targetId);
    EXPECT_STREQ("/dev/sdc", result.drives[2].osDeviceName);
    // One logical drive only (mode 1): the first OS disk showing map entry 0.
    _VK_VPD_MAP_T one{};
    mapEntry(one, 1, naaPage(0x11));
    ASSERT_EQ(0u, vk::GetOSDriveFunc(0, &one, &result, 0, 1, 1));
    // The result still held three drives from the call before, so the count has to start anew.
    ASSERT_EQ(1u, result.count);
    EXPECT_EQ(2u, result.drives[0].osDriveNumber);
}

TEST_F(OsMappingTest, DriveWithoutOsDiskIsReportedAfterTheScans)
{
    addDisk("/dev/sda", naaPage(0x10), 5, 2, 0);
    _VK_VPD_MAP_T map{};
    mapEntry(map, 0, naaPage(0x10));
    // Number 2 sits at map index 1, and no disk shows its page.
    mapEntry(map, 2, naaPage(0x12));
    _VK_DRIVE_DISTRIBUTION_T result{};
    EXPECT_EQ(vk::VK_ERR_OS_DRIVE_MISMATCH, vk::GetOSDriveFunc(0, &map, &result, 0, 0, 0));
    ASSERT_EQ(1u, result.count);  // the drives that were found stay in the result
    EXPECT_EQ(0u, result.drives[0].number);
}

TEST_F(OsMappingTest, LogicalDriveMappingRetriesUntilItGivesUp)
{
    // The simulated logical drives have no OS disk here: 15 scans, then 0x801C.
    addDisk("/dev/sda", naaPage(0x77), 5, 2, 0);
    _VK_DRIVE_DISTRIBUTION_T result{};
    EXPECT_EQ(vk::VK_ERR_OS_DRIVE_MISMATCH, vk::GetLDDistributionFunc(0, &result, 0, 0));
    EXPECT_EQ(0u, result.count);
    EXPECT_EQ(15 * 2, m_port.opens());  // each scan opens sda for its address and its page
    // A controller without logical drives: nothing to map, no OS disk is touched.
    int opens = m_port.opens();
    EXPECT_EQ(0u, vk::GetLDDistributionFunc(1, &result, 0, 0));
    EXPECT_EQ(0u, result.count);
    EXPECT_EQ(opens, m_port.opens());
    EXPECT_EQ(vk::VK_ERR_INVALID_CTRL, vk::GetLDDistributionFunc(7, &result, 0, 0));
}

// The pages are asked from the simulated drives themselves, so the fake OS disks carry exactly
// what the mapping will compare with.
TEST_F(OsMappingTest, PhysicalDrivesFoundThroughEveryPath)
{
    std::vector<uint16_t> ids = driveIds(1);
    ASSERT_GE(ids.size(), 2u);
    // Drive ids[0] through two OS disks, ids[1] through one, the rest not at all.
    std::vector<uint8_t> first = drivePageOn(1, ids[0]);
    std::vector<uint8_t> second = drivePageOn(1, ids[1]);
    ASSERT_EQ(0x83, first[1]);
    addDisk("/dev/sdb", first, 3, 0, 4);
    addDisk("/dev/sdd", second, 3, 0, 5);
    addDisk("/dev/sdf", first, 4, 0, 4);
    _VK_DRIVE_DISTRIBUTION_T result{};
    // Drives without an OS disk are no error here, unlike in the logical drive mapping.
    ASSERT_EQ(0u, vk::GetPDDistributionFunc(1, &result));
    ASSERT_EQ(3u, result.count);
    // For physical drives the number is the device id. Disks are reported in the order sdb, sdd,
    // sdf as 1, 3 and 5: the missing letters between them neither end the scan nor shift the
    // numbers.
    EXPECT_EQ(ids[0], result.drives[0].number);
    EXPECT_EQ(1u, result.drives[0].osDriveNumber);
    EXPECT_EQ(ids[1], result.drives[1].number);
    EXPECT_EQ(3u, result.drives[1].osDriveNumber);
    EXPECT_EQ(ids[0], result.drives[2].number);
    EXPECT_EQ(5u, result.drives[2].osDriveNumber);
}

TEST_F(OsMappingTest, CommandsAnswerWithoutDiskScanInSimulation)
{
    std::vector<uint8_t> buffer(82804, 0xAB);
    for (uint8_t cmd : {12, 21, 24, 25}) {
        SCOPED_TRACE(static_cast<int>(cmd));
        EXPECT_EQ(0u, cardlibtest::send(1, cmd, 0, buffer.data(), static_cast<uint32_t>(buffer.size())));
    }
    // All four commands shared this buffer, so the fill byte shows that they succeeded without
    // writing its start.
    EXPECT_EQ(0xAB, buffer[0]);
    EXPECT_EQ(0, m_port.opens());
    // The extended records are returned zero.
    EXPECT_EQ(0u, vk::GetExtLDDistributionFunc(1, buffer.data()));
    EXPECT_EQ(std::vector<uint8_t>(82804, 0), buffer);
}

TEST_F(OsMappingTest, PartitionCommandSkipsDisksUnderFullInitialisation)
{
    // /dev/sda: an MBR with one partition.
    qvktest::TempTree tree;
    std::vector<uint8_t> image(1024, 0);
    // The MBR table starts at byte 446; within an entry the type is at byte 4 and the sector count
    // at byte 12.
    image[446 + 4] = 0x83;
    qvSetLe32(image.data(), 446 + 12, 2048);
    image[510] = 0x55;
    image[511] = 0xAA;
    tree.writeBytes("sda.img", image);
    FakeDisk disk;
    disk.image = tree.path("sda.img");
    m_port.add("/dev/sda", disk);

    uint8_t ldList[4104] = {};
    ASSERT_EQ(0u, cardlibtest::send(1, 13, 0, ldList, sizeof(ldList)));
    ASSERT_GT(vk::ldListCount(ldList), 0u);
    uint8_t target = vk::ldListTarget(ldList, 0);
    uint8_t info[384] = {};
    _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(3, 0, 0, info, sizeof(info));
    p.devRef.ld.ldTargetId = target;
    ASSERT_EQ(0u, ProcessLibCommand(&p));
    // The initialisation below addresses the drive by target id and this sequence number together.
    uint16_t seqNum = qvLe16(info + 2);

    auto partitions = [&](std::vector<uint8_t>& record) {
        // Refilled on each call, so that neither an earlier answer nor an untouched buffer can
        // pass for a result. The size is 8 + 112 * 128: the header and 128 entries.
        record.assign(14344, 0xCD);
        _VK_LIB_CMD_PARAM_T q = cardlibtest::packet(0, 8, 0, record.data(), static_cast<uint32_t>(record.size()));
        reinterpret_cast<uint8_t*>(&q)[16] = 0;       // OS disk sda
        reinterpret_cast<uint8_t*>(&q)[17] = target;  // the logical drive it shows
        return ProcessLibCommand(&q);
    };
    std::vector<uint8_t> record;
    ASSERT_EQ(0u, partitions(record));
    EXPECT_EQ(1u, qvLe32(record.data() + 4));
    EXPECT_EQ(0x83, record[8 + 1]);

    // A full initialisation runs: no partitions, and the disk is not read.
    _VK_LIB_CMD_PARAM_T init = cardlibtest::packet(3, 9, 0, nullptr, 0);
    init.devRef.ld.ldTargetId = target;
    init.devRef.ld.ldSeqNum = seqNum;
    init.cmdParam = 1;
    ASSERT_EQ(0u, ProcessLibCommand(&init));
    int opens = m_port.opens();
    ASSERT_EQ(0u, partitions(record));
    // Success with a wholly zeroed record: the 0xCD fill must be gone to the last byte.
    EXPECT_EQ(std::vector<uint8_t>(14344, 0), record);
    EXPECT_EQ(opens, m_port.opens());

    // One byte less than the 8-byte record header.
    std::vector<uint8_t> tiny(7, 0);
    _VK_LIB_CMD_PARAM_T small = cardlibtest::packet(0, 8, 0, tiny.data(), 7);
    EXPECT_EQ(vk::VK_ERR_BUFFER_TOO_SMALL, ProcessLibCommand(&small));
    _VK_LIB_CMD_PARAM_T none = cardlibtest::packet(0, 8, 0, nullptr, 14344);
    EXPECT_EQ(vk::VK_ERR_NULL_POINTER, ProcessLibCommand(&none));
}

}  // namespace
