// sysfs and /proc services on a fixture tree; /proc/scsi/scsi is a FIFO so that every line the
// library writes to it can be read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/events/EventMonitor.h"
#include "cardlib/os/OsSeams.h"
#include "cardlib/os/SysfsProc.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/cardlib/OsSideFixtures.h"

namespace vk = __QVK_VELTOLIB__;
using qvktest::FakeDisk;
using qvktest::FakeDiskPort;
using qvktest::ScopedDiskPort;
using qvktest::ScopedEnv;
using qvktest::TempTree;

namespace {

// Each test gets its own temporary tree and uses it as the library's host root, so absolute paths
// such as /proc/scsi/scsi land inside the tree. Tests that check hot-plug requests call
// captureProcScsi() before the library writes, then compare procScsiLines() with the exact text
// expected.
class SysfsProcTest : public cardlibtest::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        vk::setHostRootForTest(m_tree.root());
        // Runs after the root has been switched, so group initialisation already works against the
        // temporary tree.
        vk::InitCtrlGroups();
    }
    // The root and the kernel release are set through free functions and would outlive the fixture
    // object, so both are reset here or the next test would inherit them.
    void TearDown() override
    {
        // Still -1 in tests that never call captureProcScsi().
        if (m_scsiFd >= 0) {
            ::close(m_scsiFd);
        }
        LibraryTest::TearDown();
        vk::setHostRootForTest("");
        vk::setKernelReleaseForTest(nullptr);
    }
    // Makes /proc/scsi/scsi a FIFO and keeps its read end.
    void captureProcScsi()
    {
        m_tree.mkdirs("proc/scsi");
        ASSERT_EQ(0, ::mkfifo(m_tree.path("proc/scsi/scsi").c_str(), 0600));
        // Without O_NONBLOCK this open would wait for a writer that does not exist yet. Holding
        // the read end open also lets the library open the FIFO for writing without blocking. The
        // flag stays on the descriptor, so later reads do not wait either.
        m_scsiFd = ::open(m_tree.path("proc/scsi/scsi").c_str(), O_RDONLY | O_NONBLOCK);
        // A fatal assertion in a helper leaves only the helper; the calling test carries on.
        ASSERT_GE(m_scsiFd, 0);
    }
    // Drains the FIFO, so each call returns only what was written since the previous one, and an
    // empty string means nothing was written. Call it once the library has finished writing.
    std::string procScsiLines()
    {
        std::string text;
        char buffer[512];
        ssize_t got;
        // Stops on 0 when no writer has the FIFO open, and on -1 when a writer has it open but no
        // data is waiting.
        while ((got = ::read(m_scsiFd, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }

    TempTree m_tree;
    int m_scsiFd = -1;
};

TEST_F(SysfsProcTest, MountPointAndClassPaths)
{
    // All trailing slashes are dropped, so "/mnt/sys///" gives "/mnt/sys". A lone "/" therefore
    // becomes empty, and appending "/class/..." to it still gives a well-formed path.
    struct Row {
        const char* name;
        const char* env;
        std::string mount;
    } rows[] = {
        {"unset", nullptr, "/sys"},
        {"trailing slash", "/mnt/sys/", "/mnt/sys"},
        {"several slashes", "/mnt/sys///", "/mnt/sys"},
        {"root only", "/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv env("SYSFS_PATH", row.env);
        char buf[256];
        ASSERT_EQ(0, vk::vk_get_sysfs_mnt_path(buf, sizeof(buf)));
        EXPECT_EQ(row.mount, buf);
    }
    EXPECT_EQ(-1, vk::vk_get_sysfs_mnt_path(nullptr, 10));
    m_tree.mkdirs("sys/class/scsi_host");
    // The trailing slash is deliberate: the class path expected below has a single slash after
    // "sys".
    ScopedEnv env("SYSFS_PATH", (m_tree.root() + "/sys/").c_str());
    char path[256];
    ASSERT_EQ(0u, vk::vk_get_sysfs_class_path(path, "scsi_host"));
    EXPECT_EQ(m_tree.path("sys/class/scsi_host"), path);
    // A path is only handed out for a directory that exists; the tree holds scsi_host but neither
    // fc_host nor a bus directory.
    EXPECT_EQ(vk::VK_ERR_SYSFS_FAILED, vk::vk_get_sysfs_class_path(path, "fc_host"));
    EXPECT_EQ(vk::VK_ERR_SYSFS_FAILED, vk::vk_get_sysfs_bus_path(path, "pci"));
}

TEST_F(SysfsProcTest, KernelVersionDecidesSysfs)
{
    m_tree.mkdirs("sys/class/scsi_host");
    ScopedEnv env("SYSFS_PATH", m_tree.path("sys").c_str());
    // The check against 2.5 compares numbers, major first: 2.4 is below it, 2.6 and 3.10 are
    // above. A release that cannot be parsed gives -1, which the presence call turns into an
    // error. That row follows one that sets the flag, so it also shows the flag being cleared.
    struct Row {
        const char* name;
        const char* release;
        int check25;
        uint32_t status;
        bool sysfs;
    } rows[] = {
        {"2.4 is older", "2.4.21-4.ELsmp", 0, 0, false},
        {"2.6", "2.6.32-754.el6", 1, 0, true},
        {"3.10", "3.10.0", 1, 0, true},
        {"no dots", "nodots", -1, vk::VK_ERR_OS_CALL_FAILED, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vk::setKernelReleaseForTest(row.release);
        EXPECT_EQ(row.check25, vk::vk_check_kernel_version(2, 5));
        EXPECT_EQ(row.status, vk::vk_set_sysfs_present());
        EXPECT_EQ(row.sysfs, (vk::SystemOsFlags() & vk::VK_OS_FLAG_SYSFS) != 0);
    }
    // A new kernel without the scsi_host class directory has no sysfs.
    vk::setKernelReleaseForTest("5.10.0");
    ScopedEnv elsewhere("SYSFS_PATH", m_tree.path("nosys").c_str());
    // Finding no sysfs is a normal answer, so the status is 0 and only the flag tells the caller.
    EXPECT_EQ(0u, vk::vk_set_sysfs_present());
    EXPECT_EQ(0u, vk::SystemOsFlags() & vk::VK_OS_FLAG_SYSFS);
}

TEST_F(SysfsProcTest, LinksAndNames)
{
    m_tree.mkdirs("sys/bus/pci/devices");
    // The link is relative to its own directory: three steps up from sys/bus/pci/devices lead to
    // sys, giving sys/devices/pci0000:00/... below. The test creates nothing at the target, so the
    // link must resolve without it existing.
    m_tree.link("sys/bus/pci/devices/0000:01:00.0", "../../../devices/pci0000:00/0000:00:01.0/0000:01:00.0");
    char out[256];
    ASSERT_EQ(0, vk::vk_get_sysfs_link(m_tree.path("sys/bus/pci/devices/0000:01:00.0").c_str(), out, sizeof(out)));
    EXPECT_EQ(m_tree.path("sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0"), out);
    char shortOut[8];
    // A result that does not fit is cut to 7 characters plus the terminator and still returns 0,
    // so the status does not reveal truncation.
    ASSERT_EQ(0, vk::vk_get_sysfs_link(m_tree.path("sys/bus/pci/devices/0000:01:00.0").c_str(), shortOut,
                                       sizeof(shortOut)));
    EXPECT_EQ(7u, std::strlen(shortOut));
    EXPECT_EQ(-1, vk::vk_get_sysfs_link(m_tree.path("sys/none").c_str(), out, sizeof(out)));

    // The name is the last path component, with a trailing slash ignored. Text without any slash
    // is refused and the zeroed buffer stays empty.
    struct Row {
        const char* path;
        int status;
        const char* name;
    } rows[] = {
        {"/sys/devices/pci0000:00/0000:01:00.0", 0, "0000:01:00.0"},
        {"/sys/class/scsi_host/host3/", 0, "host3"},
        {"host3", -1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        char name[64] = {};
        EXPECT_EQ(row.status, vk::vk_get_name_from_path(row.path, name, sizeof(name)));
        EXPECT_STREQ(row.name, name);
    }
    uint32_t bus = 0;
    uint8_t device = 0, function = 0;
    // The parts are hexadecimal: "1a" is bus 26 and "1f" is device 31. The leading domain has no
    // output of its own.
    EXPECT_EQ(0u, vk::GetBDFfromBusId(bus, device, function, "0000:1a:1f.7"));
    EXPECT_EQ(0x1Au, bus);
    EXPECT_EQ(0x1F, device);
    EXPECT_EQ(7, function);
    EXPECT_EQ(vk::VK_ERR_NULL_POINTER, vk::GetBDFfromBusId(bus, device, function, nullptr));
}

TEST_F(SysfsProcTest, DeviceNameBelowAScsiDeviceStaysInsideDev)
{
    FakeDiskPort port;
    ScopedDiskPort scope(&port);
    port.add("/dev/sdc", FakeDisk{});
    port.add("/dev/..", FakeDisk{});  // would open if the name were taken as it comes
    m_tree.mkdirs("sys/devices/h/0:2:3:0");
    // Only the last component of the link target counts: "../block/sdc" becomes "/dev/sdc".
    m_tree.link("sys/devices/h/0:2:3:0/disk", "../block/sdc");
    m_tree.link("sys/devices/h/0:2:3:0/up", "../block/..");
    std::string device = m_tree.path("sys/devices/h/0:2:3:0");
    char out[16];
    // The filler makes the string comparison fail if the call forgets the terminator.
    std::memset(out, 'x', sizeof(out));
    ASSERT_EQ(0, vk::vk_get_sysfs_device_name(device.c_str(), out, "disk"));
    EXPECT_STREQ("/dev/sdc", out);
    // 1 means the device directory exists but yields no usable name, whether the link is absent or
    // points to "..". -1 means the directory itself is missing.
    EXPECT_EQ(1, vk::vk_get_sysfs_device_name(device.c_str(), out, "up"));
    EXPECT_EQ(1, vk::vk_get_sysfs_device_name(device.c_str(), out, "missing"));
    EXPECT_EQ(-1, vk::vk_get_sysfs_device_name(m_tree.path("sys/none").c_str(), out, "disk"));
}

TEST_F(SysfsProcTest, ProcAdapterMapKeepsAlphabeticalOrder)
{
    // The decimal value packs bus, device and function one byte each, function lowest: 256 is
    // 0x100, so device 1; 65793 is 0x10101, so 1 for all three; 3 is function 3.
    m_tree.write("proc/scsi/veltolin/hba_map/0/bus_devfn", "256\n");
    m_tree.write("proc/scsi/veltolin/hba_map/10/bus_devfn", "65793\n");
    m_tree.write("proc/scsi/veltolin/hba_map/2/bus_devfn", "3\n");
    m_tree.mkdirs("proc/scsi/veltolin/hba_map/7");  // no bus_devfn: skipped
    m_tree.write("proc/scsi/veltolin/hba_map/stats/bus_devfn", "9\n");  // not a host: skipped
    VK_ADAPTER_MAP map[VK_MAX_ADAPTERS] = {};
    // A non-zero start shows that the call sets the count and does not add to it.
    uint32_t count = 99;
    ASSERT_EQ(0u, vk::vk_proc_get_adapter_map(map, &count, 0));
    ASSERT_EQ(3u, count);
    EXPECT_EQ(0, map[0].hostNo);
    EXPECT_EQ(1, map[0].device);
    // Directory names sort as text, so "10" comes before "2". A map index is therefore not a host
    // number; look up entries by hostNo.
    EXPECT_EQ(10, map[1].hostNo);
    EXPECT_EQ(1, map[1].bus);
    EXPECT_EQ(1, map[1].device);
    EXPECT_EQ(1, map[1].function);
    EXPECT_EQ(2, map[2].hostNo);
    EXPECT_EQ(3, map[2].function);
    // No driver directory at all: an empty map, still 0.
    vk::setHostRootForTest(m_tree.path("elsewhere"));
    EXPECT_EQ(0u, vk::vk_proc_get_adapter_map(map, &count, 0));
    EXPECT_EQ(0u, count);
}

TEST_F(SysfsProcTest, DriverTextsFromSysfsAndProc)
{
    m_tree.write("sys/bus/pci/drivers/veltolin/version", "01.02.03-very-long-version-text-beyond-32\n");
    m_tree.write("sys/bus/pci/drivers/veltolin/release_date", "Feb 29, 2024\n");
    uint8_t version[32] = {};
    ASSERT_EQ(0u, vk::vk_sysfs_get_driver_version(version, 0));
    // The text fills all 32 bytes and leaves no room for a terminator, so the field must be read
    // with a length bound.
    EXPECT_EQ(0, std::memcmp(version, "01.02.03-very-long-version-text-", 32));
    uint8_t date[20] = {};
    ASSERT_EQ(0u, vk::vk_sysfs_get_release_date(date, 0));
    // The newline from the file is kept: 12 characters of date plus "\n" make 13.
    EXPECT_EQ(0, std::memcmp(date, "Feb 29, 2024\n", 13));
    EXPECT_EQ(vk::VK_ERR_SYSFS_FAILED, vk::vk_sysfs_get_driver_version(version, 1));  // a group without driver
    // /proc: a missing file leaves the field as it was.
    uint8_t kept[20];
    std::memset(kept, 'k', sizeof(kept));
    // Status 0 covers both a missing and a present file, so callers must give the field a sensible
    // value beforehand.
    EXPECT_EQ(0u, vk::vk_proc_get_release_date(kept, 0));
    EXPECT_EQ('k', kept[0]);
    m_tree.write("proc/scsi/veltolin/release_date", "Mar 01, 2024\n");
    EXPECT_EQ(0u, vk::vk_proc_get_release_date(kept, 0));
    EXPECT_EQ(0, std::memcmp(kept, "Mar 01, 2024\n", 13));
    uint8_t flag = 0;
    m_tree.write("sys/bus/pci/drivers/veltolin/support_scan", "1");
    EXPECT_EQ(0u, vk::vk_sysfs_get_attr_value_for_flagname(flag, "support_scan", 0));
    EXPECT_EQ(1, flag);
    // Unlike the /proc reader above, a missing sysfs attribute is an error.
    EXPECT_EQ(vk::VK_ERR_SYSFS_FAILED, vk::vk_sysfs_get_attr_value_for_flagname(flag, "missing", 0));
}

TEST_F(SysfsProcTest, AddingLogicalDrivesWritesOneLinePerTarget)
{
    captureProcScsi();
    cardlibtest::FakeDevice device;
    vk::setOsPortForTest(&device);
    ASSERT_EQ(0u, vk::addHardwareCtrlForTest(0, 4, false, cardlibtest::FakeDevice::FD));
    m_tree.write("proc/scsi/veltolin/hba_map/4/bus_devfn", "0\n");
    // "12" sorts before "4", so host 4 is not the first map entry; the lines below show it is
    // found by number and not by position.
    m_tree.write("proc/scsi/veltolin/hba_map/12/bus_devfn", "0\n");
    EXPECT_EQ(0u, vk::vk_proc_add_new_ld(0, 2));
    // The four numbers are host, channel, target and LUN. A count of 2 adds targets 0 and 1.
    EXPECT_EQ("scsi add-single-device 4 2 0 0\nscsi add-single-device 4 2 1 0\n", procScsiLines());
    // A count of zero is an error and not a silent no-op.
    EXPECT_EQ(vk::VK_ERR_OS_DEVICE_OP_FAILED, vk::vk_proc_add_new_ld(0, 0));
    EXPECT_EQ(vk::VK_ERR_INVALID_CTRL, vk::vk_proc_add_new_ld(3, 1));
    // A host the map does not list.
    ASSERT_EQ(0u, vk::addHardwareCtrlForTest(1, 6, false, cardlibtest::FakeDevice::FD));
    EXPECT_EQ(vk::VK_ERR_OS_DEVICE_OP_FAILED, vk::vk_proc_add_new_ld(1, 1));
    // None of the three failed calls wrote anything.
    EXPECT_EQ("", procScsiLines());
}

TEST_F(SysfsProcTest, RemovedDrivesCanBeAddedBack)
{
    captureProcScsi();
    FakeDiskPort port;
    ScopedDiskPort scope(&port);
    FakeDisk sdc;
    sdc.host = 5;
    sdc.channel = 2;
    sdc.target = 3;
    port.add("/dev/sdc", sdc);
    // Maps logical drive numbers to OS disk numbers, counted from sda as 0: drive 3 is OS disk 2,
    // hence /dev/sdc. The address in the remove line comes from that disk.
    _VK_DRIVE_DISTRIBUTION_T mapping{};
    mapping.count = 2;
    mapping.drives[0].number = 1;
    mapping.drives[0].osDriveNumber = 0;
    mapping.drives[1].number = 3;
    mapping.drives[1].osDriveNumber = 2;
    _SCSI_ADDRESS removed{};
    // The third argument receives the address of the removed disk, which is needed to add it back
    // later; the calls below leave it out.
    ASSERT_EQ(0u, vk::vk_proc_delete_ld(3, &mapping, &removed));
    EXPECT_EQ("scsi remove-single-device 5 2 3 0\n", procScsiLines());
    EXPECT_EQ(vk::VK_ERR_INVALID_PARAM, vk::vk_proc_delete_ld(4, &mapping));
    // sda is not known to the port: its address cannot be read.
    EXPECT_NE(0u, vk::vk_proc_delete_ld(1, &mapping));
    EXPECT_EQ("", procScsiLines());

    vk::WithdrawnLds withdrawn;
    // count doubles as the next free index, so entries must be filled without gaps.
    withdrawn.devices[withdrawn.count++] = removed;
    ASSERT_EQ(0u, vk::RestoreWithdrawnLds(withdrawn));
    EXPECT_EQ("scsi add-single-device 5 2 3 0\n", procScsiLines());
}

TEST_F(SysfsProcTest, ProcScsiThatCannotBeOpened)
{
    vk::WithdrawnLds withdrawn;
    // The tree has no /proc/scsi/scsi here, so a single default entry is enough to force a write
    // that fails.
    withdrawn.count = 1;
    EXPECT_EQ(vk::VK_ERR_OS_DEVICE_OP_FAILED, vk::RestoreWithdrawnLds(withdrawn));
}

TEST_F(SysfsProcTest, ScanRequestGoesToTheControllersHost)
{
    ScopedEnv env("SYSFS_PATH", m_tree.path("sys").c_str());
    m_tree.write("sys/class/scsi_host/host4/scan", "");
    // Shares the prefix "host4" with the real host, which catches a lookup that matches names only
    // by their beginning.
    m_tree.write("sys/class/scsi_host/host40/scan", "");
    cardlibtest::FakeDevice device;
    vk::setOsPortForTest(&device);
    ASSERT_EQ(0u, vk::addHardwareCtrlForTest(0, 4, false, cardlibtest::FakeDevice::FD));
    ASSERT_EQ(0u, vk::vk_sysfs_scan_for_new_devices(0));
    // Each dash is a wildcard, for channel, target and LUN in turn.
    EXPECT_EQ("- - -", m_tree.read("sys/class/scsi_host/host4/scan"));
    EXPECT_EQ("", m_tree.read("sys/class/scsi_host/host40/scan"));
    EXPECT_EQ(vk::VK_ERR_INVALID_CTRL, vk::vk_sysfs_scan_for_new_devices(2));
    vk::ctrlGroups[0].driverSupportScan = 1;
    EXPECT_EQ(0u, vk::vk_sysfs_scan_for_new_devices(0));
    // ctrlGroups is global, so the flag is put back by hand. The check above is an EXPECT, so this
    // line runs even when it fails.
    vk::ctrlGroups[0].driverSupportScan = 0;
}

// A driver for the logical-drive commands: one logical drive (target 3) whose page 0x83 is
// naaPage(3); the firmware refuses a delete while refuseDelete is set.
struct LdDriver {
    // Read on every packet, so a test can change it between two commands.
    bool refuseDelete = false;
    int operator()(qvsas_iocpacket& pkt) const
    {
        uint32_t opcode = qvLe32(pkt.frame + 24);
        uint8_t* data = pkt.sgeCount > 0 ? reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(pkt.sgl[0].base)) : nullptr;
        size_t length = pkt.sgeCount > 0 ? static_cast<size_t>(pkt.sgl[0].length) : 0;
        // Clearing the buffer first means every field not set below reads as zero.
        if (data != nullptr) {
            std::memset(data, 0, length);
        }
        // Success is the default status; only the refused delete overwrites it.
        pkt.frame[2] = 0;
        // The length check covers the highest byte written, data[8].
        if (opcode == 0x03010000 && length >= 9) {  // logical drive list
            data[0] = 1;
            data[8] = 3;
        } else if (opcode == 0x03020000 && length >= 384) {  // logical drive information
            std::vector<uint8_t> page = qvktest::naaPage(3);
            data[0] = 3;
            // The 384-byte minimum leaves 80 bytes for the page from offset 304.
            std::memcpy(data + 304, page.data(), page.size());
        } else if (opcode == 0x03090000 && refuseDelete) {
            pkt.frame[2] = 0x03;
        }
        // Also 0 for a refused delete: the packet was delivered, and the refusal travels in the
        // frame's status byte.
        return 0;
    }
};

TEST_F(SysfsProcTest, RefusedDeleteGivesTheDiskBackToTheOs)
{
    captureProcScsi();
    FakeDiskPort port;
    ScopedDiskPort scope(&port);
    FakeDisk sdc;
    // The same page that LdDriver reports for target 3, so this disk is the one to withdraw. sda
    // differs in page and target and must be left alone.
    sdc.vpd83 = qvktest::naaPage(3);
    sdc.host = 5;
    sdc.channel = 2;
    sdc.target = 3;
    port.add("/dev/sdc", sdc);
    FakeDisk sda;
    sda.vpd83 = qvktest::naaPage(9);
    sda.host = 5;
    sda.channel = 2;
    sda.target = 9;
    port.add("/dev/sda", sda);
    cardlibtest::FakeDevice device;
    LdDriver driver;
    // Captured by reference, so a later change to refuseDelete reaches the running device.
    device.behaviour = [&driver](qvsas_iocpacket& pkt) { return driver(pkt); };
    vk::setOsPortForTest(&device);
    ASSERT_EQ(0u, vk::addHardwareCtrlForTest(0, 5, false, cardlibtest::FakeDevice::FD));

    // The disk is withdrawn from the OS before the firmware is asked to delete. On refusal the
    // same address is added back, and the caller still gets the firmware's 0x03 although the
    // restore worked.
    struct Row {
        const char* name;
        bool refuse;
        uint32_t status;
        std::string lines;
    } rows[] = {
        {"refused", true, 0x03, "scsi remove-single-device 5 2 3 0\nscsi add-single-device 5 2 3 0\n"},
        {"deleted", false, 0, "scsi remove-single-device 5 2 3 0\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        driver.refuseDelete = row.refuse;
        _VK_LIB_CMD_PARAM_T p = cardlibtest::packet(3, 3, 0, nullptr, 0);
        p.devRef.ld.ldTargetId = 3;
        EXPECT_EQ(row.status, ProcessLibCommand(&p));
        // Reading here also empties the FIFO, so the second row starts clean.
        EXPECT_EQ(row.lines, procScsiLines());
    }
}

TEST_F(SysfsProcTest, NewLogicalDrivesAreAddedByTheScanThread)
{
    captureProcScsi();
    cardlibtest::FakeDevice device;
    LdDriver driver;
    device.behaviour = [&driver](qvsas_iocpacket& pkt) { return driver(pkt); };
    vk::setOsPortForTest(&device);
    ASSERT_EQ(0u, vk::addHardwareCtrlForTest(0, 5, false, cardlibtest::FakeDevice::FD));
    // Adding through /proc fails for a host the map does not list, so host 5 needs an entry.
    m_tree.write("proc/scsi/veltolin/hba_map/5/bus_devfn", "0\n");
    // Without sysfs the scan thread adds targets 0 .. count-1 through /proc.
    EXPECT_EQ(0u, vk::ExposeLdsToOs(0, 0, 1));
    // The line is written by another thread; reading before it ends could miss it.
    vk::waitForScanThreads();
    // Target 0 comes from the count of 1, although the driver's own list names target 3.
    EXPECT_EQ("scsi add-single-device 5 2 0 0\n", procScsiLines());
    // With sysfs present the kernel is left to find them.
    vk::gVKSystem.osFlags.fetch_or(vk::VK_OS_FLAG_SYSFS);
    EXPECT_EQ(0u, vk::ExposeLdsToOs(0, 0, 1));
    // Waiting matters here too: without it a late, unwanted write would go unnoticed.
    vk::waitForScanThreads();
    EXPECT_EQ("", procScsiLines());
}

}  // namespace
