// Controller discovery on a fixture tree standing in for /proc, sysfs and /dev, with a fake
// driver behind the OS port answering the controller information record.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/os/Discovery.h"
#include "cardlib/os/OsSeams.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/cardlib/OsSideFixtures.h"

namespace vk = __QVK_VELTOLIB__;
using qvktest::ScopedEnv;
using qvktest::TempTree;

namespace {

constexpr unsigned int DRIVER_MAJOR = 251;
constexpr uint32_t CTRL_INFO = 0x01010000;

// Driver node maker that records nodes instead of calling mknod (tests are not root everywhere).
class FakeNodes : public vk::DevNodePortIntf {
public:
    int statNode(const char* path, unsigned int& major) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_nodes.find(path);
        if (it == m_nodes.end()) {
            return ENOENT;
        }
        major = it->second.first;
        return 0;
    }
    int removeNode(const char* path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++removed;
        m_nodes.erase(path);
        return ::unlink(path) == 0 ? 0 : errno;
    }
    int makeCharNode(const char* path, unsigned int mode, unsigned int major, unsigned int minor) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++made;
        lastMode = mode;
        int fd = ::open(path, O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        m_nodes[path] = {major, minor};
        return 0;
    }
    void preset(const std::string& path, unsigned int major, unsigned int minor)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
        m_nodes[path] = {major, minor};
    }
    std::pair<unsigned int, unsigned int> node(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nodes.count(path) != 0 ? m_nodes[path] : std::make_pair(0u, 0u);
    }
    int made = 0;
    int removed = 0;
    unsigned int lastMode = 0;

private:
    std::mutex m_mutex;
    std::map<std::string, std::pair<unsigned int, unsigned int>> m_nodes;
};

class DiscoveryTest : public cardlibtest::LibraryTest {
protected:
    DiscoveryTest() : m_sysfs("SYSFS_PATH", (m_tree.root() + "/sys/").c_str()) {}

    void SetUp() override
    {
        LibraryTest::SetUp();
        writeConfig("DEBUGLEVEL=2 DEBUGDIR=" + m_dir.path());
        vk::setHostRootForTest(m_tree.root());
        vk::setKernelReleaseForTest("3.10.0-1160.el7.x86_64");
        vk::setDevNodePortForTest(&m_nodes);
        vk::setOsPortForTest(&m_device);
        vk::InitCtrlGroups();
        m_tree.write("proc/devices", "Character devices:\n  1 mem\n" + std::to_string(DRIVER_MAJOR) +
                                         " veltolin_ioctl\n\nBlock devices:\n  8 sd\n");
        m_tree.mkdirs("dev");
        m_tree.write("sys/bus/pci/drivers/veltolin/version", "07.705.02.00\n");
        m_tree.write("sys/bus/pci/drivers/veltolin/release_date", "Jan 10, 2024\n");
        m_device.behaviour = [this](qvsas_iocpacket& pkt) { return playDriver(pkt); };
    }
    void TearDown() override
    {
        LibraryTest::TearDown();
        vk::setHostRootForTest("");
        vk::setKernelReleaseForTest(nullptr);
        vk::setDevNodePortForTest(nullptr);
    }

    // A SCSI host of the driver (or another) as sysfs shows it: the class entry links to the
    // host's directory below its PCI device; "device" inside links back up to ".../hostN".
    void addHost(unsigned int host, const std::string& pci, const std::string& procName,
                 const std::string& deviceLeaf = "")
    {
        std::string hostName = "host" + std::to_string(host);
        std::string devDir = "sys/devices/pci0000:00/0000:00:01.0/" + pci + "/" + hostName;
        m_tree.write(devDir + "/scsi_host/" + hostName + "/proc_name", procName + "\n");
        std::string leaf = deviceLeaf.empty() ? hostName : deviceLeaf;
        m_tree.mkdirs("sys/devices/pci0000:00/0000:00:01.0/" + pci + "/" + leaf);
        m_tree.link(devDir + "/scsi_host/" + hostName + "/device", "../../../" + leaf);
        m_tree.link("sys/class/scsi_host/" + hostName,
                    "../../devices/pci0000:00/0000:00:01.0/" + pci + "/" + hostName + "/scsi_host/" + hostName);
    }

    int playDriver(qvsas_iocpacket& pkt)
    {
        uint32_t opcode = qvLe32(pkt.frame + 24);
        if (opcode == CTRL_INFO && pkt.sgeCount > 0) {
            auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(pkt.sgl[0].base));
            if (pkt.hostNo == m_failingHost) {
                pkt.frame[2] = 0x0C;
                return 0;
            }
            std::memset(data, 0, static_cast<size_t>(pkt.sgl[0].length));
            data[offsetof(_QV_CTRL_INFO, adapterOperations9)] = pkt.hostNo == m_extLdHost ? 0x20 : 0x00;
        }
        pkt.frame[2] = 0;
        return 0;
    }

    uint32_t initLib(_VK_CTRL_LIST_T& list)
    {
        std::memset(&list, 0xEE, sizeof(list));
        return cardlibtest::send(0, 0, 0, &list, sizeof(list));
    }

    TempTree m_tree;
    ScopedEnv m_sysfs;
    FakeNodes m_nodes;
    cardlibtest::FakeDevice m_device;
    uint16_t m_failingHost = 0xFFFF;
    uint16_t m_extLdHost = 0xFFFF;
};

TEST_F(DiscoveryTest, SysfsHostsBecomeControllersInHostOrder)
{
    addHost(7, "0000:03:00.0", "veltolin");
    addHost(3, "0000:02:00.1", "veltolin_sas");  // the driver's name followed by more
    addHost(5, "0000:05:00.0", "ahci");          // another driver
    addHost(9, "0000:04:00.0", "veltolin", "not-a-host");  // a host link that does not parse
    m_extLdHost = 7;
    _VK_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(list));
    EXPECT_NE(0u, vk::SystemOsFlags() & vk::VK_OS_FLAG_SYSFS);
    ASSERT_EQ(2, list.count);
    EXPECT_EQ(0, list.flags);
    EXPECT_EQ(0u, list.ctrlIds[0]);
    EXPECT_EQ(1u, list.ctrlIds[1]);
    EXPECT_EQ(0u, list.ctrlIds[2]);
    EXPECT_EQ(3u, vk::GetCtrlHandle(0));
    EXPECT_EQ(2u, vk::GetCtrlBus(0));
    EXPECT_EQ(0u, vk::GetCtrlDev(0));
    EXPECT_EQ(1u, vk::GetCtrlFunc(0));
    EXPECT_EQ(7u, vk::GetCtrlHandle(1));
    EXPECT_EQ(3u, vk::GetCtrlBus(1));
    ASSERT_NE(nullptr, vk::gVKSystem.GetCtrl(1));
    EXPECT_EQ(1u, vk::gVKSystem.GetCtrl(1)->extLdSupport);
    EXPECT_EQ(0u, vk::gVKSystem.GetCtrl(0)->extLdSupport);
    EXPECT_EQ(nullptr, vk::gVKSystem.GetCtrl(2));
    EXPECT_EQ(cardlibtest::FakeDevice::FD, vk::ghQuorDev);
    // The node was made with the driver's major, minor 0, owner read only.
    std::string node = m_tree.path("dev/veltolin_ioctl_node");
    EXPECT_EQ(DRIVER_MAJOR, m_nodes.node(node).first);
    EXPECT_EQ(0u, m_nodes.node(node).second);
    EXPECT_EQ(0400u, m_nodes.lastMode);
    EXPECT_TRUE(logHas("vk_get_adapter_map: quorvan_sas driver found"));
}

TEST_F(DiscoveryTest, ControllerFailingVerificationIsListedButNotKept)
{
    addHost(3, "0000:02:00.0", "veltolin");
    addHost(4, "0000:06:00.0", "veltolin");
    m_failingHost = 3;
    _VK_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(list));
    ASSERT_EQ(2, list.count);
    EXPECT_EQ(nullptr, vk::gVKSystem.GetCtrl(0));
    ASSERT_NE(nullptr, vk::gVKSystem.GetCtrl(1));
    EXPECT_EQ(4u, vk::GetCtrlHandle(1));
    EXPECT_TRUE(logHas("DiscoverCtrl: AddCtrl verification - GetCtrlInfo failed for scsi port 1. rval 0xC"));
}

TEST_F(DiscoveryTest, DeviceNodeIsReplacedOnlyForAnotherMajor)
{
    std::string node = m_tree.path("dev/veltolin_ioctl_node");
    struct Row {
        const char* name;
        unsigned int major, minor;
        int made, removed;
        std::pair<unsigned int, unsigned int> after;
    } rows[] = {
        {"stale major", 240, 0, 1, 1, {DRIVER_MAJOR, 0}},
        {"right major, other minor", DRIVER_MAJOR, 3, 0, 0, {DRIVER_MAJOR, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_nodes.made = 0;
        m_nodes.removed = 0;
        m_nodes.preset(node, row.major, row.minor);
        EXPECT_EQ(0u, vk::SetupDevNode(&vk::ctrlGroups[0]));
        EXPECT_EQ(row.made, m_nodes.made);
        EXPECT_EQ(row.removed, m_nodes.removed);
        EXPECT_EQ(row.after, m_nodes.node(node));
    }
}

TEST_F(DiscoveryTest, NoDriverNoControllers)
{
    m_tree.write("proc/devices", "Character devices:\n  1 mem\n");
    addHost(3, "0000:02:00.0", "veltolin");
    EXPECT_EQ(19u, vk::SetupDevNode(&vk::ctrlGroups[0]));
    _VK_CTRL_LIST_T list;
    EXPECT_EQ(vk::VK_ERR_NO_CTRL, initLib(list));
    uint8_t info[20];
    EXPECT_EQ(vk::VK_ERR_CMD_REJECTED, cardlibtest::send(0, 3, 0, info, sizeof(info)));
    EXPECT_TRUE(logHas("SetupDevNode: driver doesn't seem to be loaded"));
    // The driver was loaded meanwhile: the next InitLib finds it.
    m_tree.write("proc/devices", "Character devices:\n251 veltolin_ioctl\n");
    EXPECT_EQ(0u, initLib(list));
    EXPECT_EQ(1, list.count);
}

TEST_F(DiscoveryTest, OldKernelsUseTheProcAdapterMap)
{
    vk::setKernelReleaseForTest("2.4.21-4.ELsmp");
    const char* hosts[][2] = {{"0", "131840"}, {"10", "0"}, {"2", "770"}};  // bus 2 dev 3 fn 0; 0; dev 3 fn 2
    for (auto& h : hosts) {
        m_tree.write(std::string("proc/scsi/veltolin/hba_map/") + h[0] + "/bus_devfn", std::string(h[1]) + "\n");
    }
    m_tree.write("proc/bus/pci/drivers/quorvan_sas/support_poll_for_event", "2\n");
    m_tree.write("proc/scsi/veltolin/version", "06.504\n");
    _VK_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(list));
    EXPECT_EQ(0u, vk::SystemOsFlags() & vk::VK_OS_FLAG_SYSFS);
    ASSERT_EQ(3, list.count);
    // Alphabetical order of the names: 0, 10, 2.
    EXPECT_EQ(0u, vk::GetCtrlHandle(0));
    EXPECT_EQ(2u, vk::GetCtrlBus(0));
    EXPECT_EQ(3u, vk::GetCtrlDev(0));
    EXPECT_EQ(10u, vk::GetCtrlHandle(1));
    EXPECT_EQ(2u, vk::GetCtrlHandle(2));
    EXPECT_EQ(3u, vk::GetCtrlDev(2));
    EXPECT_EQ(2u, vk::GetCtrlFunc(2));
    EXPECT_EQ(2, vk::ctrlGroups[0].driverSupportPollForEvent);
    // Driver version from /proc; PCI information needs a 2.5 kernel.
    _QV_DRV_DRIVER_VERSION version{};
    ASSERT_EQ(0u, cardlibtest::send(1, 19, 0, &version, sizeof(version)));
    EXPECT_EQ(0, std::strncmp(version.driverVersion, "06.504", 6));
    EXPECT_EQ(0, std::strncmp(version.osVersion, "2.4", 12));
    _QV_DRV_PCI_INFORMATION pci{};
    EXPECT_EQ(vk::VK_ERR_INVALID_CMD, cardlibtest::send(1, 11, 0, &pci, sizeof(pci)));
    EXPECT_TRUE(logHas("GetPCIInfo: works only if kernel is >= 2.5"));
}

TEST_F(DiscoveryTest, DriverVersionAndPciInformation)
{
    addHost(3, "0000:02:00.1", "veltolin");
    std::string dev = "sys/devices/pci0000:00/0000:00:01.0/0000:02:00.1";
    m_tree.write(dev + "/irq", "42\n");
    std::string config(256, '\0');
    for (size_t i = 0; i < config.size(); ++i) {
        config[i] = static_cast<char>(i);
    }
    m_tree.write(dev + "/config", config);
    m_tree.link("sys/bus/pci/devices/0000:02:00.1", "../../../devices/pci0000:00/0000:00:01.0/0000:02:00.1");
    m_tree.link("sys/bus/pci/devices/0000:00:01.0", "../../../devices/pci0000:00/0000:00:01.0");
    _VK_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(list));

    uint8_t small[111];
    EXPECT_EQ(vk::VK_ERR_BUFFER_TOO_SMALL, cardlibtest::send(1, 19, 0, small, sizeof(small)));
    _QV_DRV_DRIVER_VERSION version{};
    ASSERT_EQ(0u, cardlibtest::send(1, 19, 0, &version, sizeof(version)));
    EXPECT_STREQ("MORVATH", version.signature);
    EXPECT_STREQ("3.10", version.osVersion);
    EXPECT_STREQ("veltolin", version.driverName);
    EXPECT_EQ(0, std::strncmp(version.driverVersion, "07.705.02.00", 12));
    EXPECT_EQ(0, std::strncmp(version.releaseDate, "Jan 10, 2024", 12));
    EXPECT_NE('\0', version.osName[0]);

    uint8_t shortPci[79];
    EXPECT_EQ(vk::VK_ERR_BUFFER_TOO_SMALL, cardlibtest::send(1, 11, 0, shortPci, sizeof(shortPci)));
    _QV_DRV_PCI_INFORMATION pci{};
    ASSERT_EQ(0u, cardlibtest::send(1, 11, 0, &pci, sizeof(pci)));
    EXPECT_EQ(2u, pci.bus);
    EXPECT_EQ(0, pci.device);
    EXPECT_EQ(1, pci.function);
    EXPECT_EQ(42, pci.interruptVector);
    for (size_t i = 0; i < sizeof(pci.pciConfigSpace); ++i) {
        ASSERT_EQ(static_cast<uint8_t>(i), pci.pciConfigSpace[i]) << i;
    }
}

}  // namespace
