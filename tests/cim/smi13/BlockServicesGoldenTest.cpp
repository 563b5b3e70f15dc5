// What clients see of the block-services classes (concrete and primordial pools, volumes, the
// pools' capabilities, the predefined and the generated settings) over a topology of every RAID
// layout the simulated card builds, with every volume feature the card and its records can show
// switched on:
// write atomicity on controller 0, several high-availability nodes, DLC and emulated drives on
// both controller-line controllers, and controller 1 without exclusive volumes. Every instance of
// every class, each get of it, and the answers of the pools' methods are compared, as text, with
// BlockServicesGolden.txt: a change of any value, type, array shape, presence or order shows as
// a difference. When they differ the test writes what it saw to BlockServicesGolden.actual.txt in
// its build directory.
//
// And the volume's card reads: the firmware commands behind the written-data figure and the GUID
// go to the card only after the repository's read hold is released, and never from inside a
// commit's delivery of a volume change; off the controller line the card names a volume's drives,
// and one with a full bad-block table marks the volume.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "env/System.h"
#include "fwk/rep/Repository.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/GoldenText.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using cimtest::objectsOf;
using cimtest::pathOf;

namespace cattr = vxk::dtype::ctrlattr;

// Firmware opcodes of the volume's card reads: its SMART page (the host's written data) and the
// GUID list.
constexpr uint32_t OP_LD_SMART = 0x03040060;
constexpr uint32_t OP_LD_GUID_LIST = 0x03010200;

// A control of the simulated card's command families (SimCmdControl.h).
template <typename Fn>
Fn simControl(const char* name) {
    auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
    EXPECT_NE(nullptr, fn) << name;
    return fn;
}

vxk::dtype::Controller* inventoryOf(uint32_t controllerId) {
    for (vxk::dtype::Controller* controller : objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeInt(cattr::CONTROLLER_ID) == controllerId)
            return controller;
    return nullptr;
}

// A reference's local host name ("//<host>/...") stands for itself, so the golden text holds on
// any machine.
std::string hostless(std::string text) {
    std::string const host = "//" + env::System::getHostName() + "/";
    for (std::string::size_type at = text.find(host); at != std::string::npos; at = text.find(host, at))
        text.replace(at, host.size(), "//<host>/");
    return text;
}

std::string typed(const cim::adap::CimValue& value) { return value.isNul() ? "NUL" : value.toStr(true); }

// "<class> <key>=<typed value>,..." then one line "  <name> = <typed value>" per property, both
// in name order.
std::string instanceText(const cim::adap::CimInstance& instance) {
    std::ostringstream out;
    out << instance.getClassName();
    const char* separator = " ";
    for (auto const& key : instance.objectPath().keyMap()) {
        out << separator << key.first << "=" << typed(key.second);
        separator = ",";
    }
    out << "\n";
    std::unique_ptr<cim::adap::CimPropertyMap> properties = instance.getProperties();
    for (auto const& property : *properties)
        out << "  " << property.first << " = " << typed(property.second) << "\n";
    return hostless(out.str());
}

cim::prov::InstanceProvider* providerOf(const std::string& className) {
    cim::adap::CimObjectPath const path("", "root/qvk", className, {});
    cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(path);
    return dispatcher == nullptr ? nullptr : dynamic_cast<cim::prov::InstanceProvider*>(dispatcher->getProvider(path));
}

// One answer of the host: its status and items.
std::string answerText(const cimhost::Answer& answer) {
    std::string text = "rc " + std::to_string(answer.rc) + "\n";
    for (std::string const& item : answer.items)
        text += "  " + item + "\n";
    return hostless(text);
}

// Controller 0: two RAID 5 volumes on one array, a mirror of SATA SSDs, a RAID 10 over two
// arrays, a RAID 0 on 4096-byte drives, a global spare and unused drives of every kind.
// Controller 1: a RAID 50 and a RAID 60, each over two arrays. The integrated-RAID stand-in adds
// its own controllers.
const char* const TOPOLOGY = R"({"controllers": [
 {"productName": "Sim RAID 8i", "serialNo": "GOLD0", "battery": {"type": 1},
  "enclosures": [{"deviceId": 252, "slots": 16}],
  "drives": [
    {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 300}, {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 300},
    {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 300}, {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 300},
    {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 200, "interface": "SATA", "media": "SSD"},
    {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 200, "interface": "SATA", "media": "SSD"},
    {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 300}, {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 300},
    {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 300}, {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 300},
    {"deviceId": 10, "enclosure": 252, "slot": 10, "sizeGiB": 300, "blockSize": 4096},
    {"deviceId": 11, "enclosure": 252, "slot": 11, "sizeGiB": 300, "blockSize": 4096},
    {"deviceId": 12, "enclosure": 252, "slot": 12, "sizeGiB": 300},
    {"deviceId": 13, "enclosure": 252, "slot": 13, "sizeGiB": 300, "interface": "SATA"},
    {"deviceId": 14, "enclosure": 252, "slot": 14, "sizeGiB": 200, "media": "SSD"},
    {"deviceId": 15, "enclosure": 252, "slot": 15, "sizeGiB": 300}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}, {"ref": 2, "drives": [6, 7]},
             {"ref": 3, "drives": [8, 9]}, {"ref": 4, "drives": [10, 11]}],
  "logicalDrives": [
    {"targetId": 0, "name": "database", "raidLevel": 5, "arrays": [0], "sizeGiB": 400},
    {"targetId": 1, "name": "logs", "raidLevel": 5, "arrays": [0], "sizeGiB": 200},
    {"targetId": 2, "name": "boot", "raidLevel": 1, "arrays": [1], "sizeGiB": 100},
    {"targetId": 3, "name": "striped mirror", "raidLevel": 1, "arrays": [2, 3], "sizeGiB": 200},
    {"targetId": 4, "name": "scratch", "raidLevel": 0, "arrays": [4], "sizeGiB": 100}],
  "spares": [{"deviceId": 12}]},
 {"productName": "Sim RAID 16i", "serialNo": "GOLD1",
  "enclosures": [{"deviceId": 252, "slots": 16}],
  "drives": [
    {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 500}, {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 500},
    {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 500}, {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 500},
    {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 500}, {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 500},
    {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 500}, {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 500},
    {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 500}, {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 500},
    {"deviceId": 10, "enclosure": 252, "slot": 10, "sizeGiB": 500}, {"deviceId": 11, "enclosure": 252, "slot": 11, "sizeGiB": 500},
    {"deviceId": 12, "enclosure": 252, "slot": 12, "sizeGiB": 500}, {"deviceId": 13, "enclosure": 252, "slot": 13, "sizeGiB": 500}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2]}, {"ref": 1, "drives": [3, 4, 5]}, {"ref": 2, "drives": [6, 7, 8, 9]},
             {"ref": 3, "drives": [10, 11, 12, 13]}],
  "logicalDrives": [
    {"targetId": 0, "name": "r50", "raidLevel": 5, "arrays": [0, 1], "sizeGiB": 100},
    {"targetId": 1, "name": "r60", "raidLevel": 6, "arrays": [2, 3], "sizeGiB": 100}]}
]})";

class BlockServicesTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(TOPOLOGY)) << adaptertest::SimCard::get().lastError();
        ASSERT_EQ(0, (simControl<int (*)(uint32_t, int, int)>("DrovSimCmdSetVolumeFeatures")(0, 0, 1)));
        startHost();
        ASSERT_FALSE(HasFatalFailure());
        // The mirror of controller 0 degrades.
        ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 5));
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        ASSERT_TRUE(adaptertest::settleControllerEvents(1));
        for (uint32_t id : {0u, 1u}) {
            // Stored as the controller object files them; the card's controller information
            // does not carry them.
            vxk::dtype::Controller* inventory = inventoryOf(id);
            ASSERT_NE(nullptr, inventory) << id;
            cimtest::modifyInts(inventory, {{cattr::MAX_HA_NODES, 2},
                                            {cattr::DLC_SUPPORTED, 1},
                                            {cattr::SUPPORT_EMULATED_DRIVES, 1},
                                            {cattr::EXCLUSIVE_LD_NOT_SUPPORTED, id == 1 ? 1 : 0}});
        }
        ASSERT_EQ(1, inventoryOf(0)->getValueAttributeInt(cattr::SUPPORT_ATOMICITY))
            << "the simulated card reports write atomicity";
    }

    static std::string sasOf(uint32_t id) { return vxk::dtype::InternalController::getControllerSasAddress(id); }
};

// ---- every instance, compared with the golden text ----

class BlockServicesGoldenTest : public BlockServicesTest {
protected:
    // Every instance of `className`, listed then got back one by one; a get that answers other
    // than the listing is written out in full.
    void dumpClass(const std::string& className) {
        cim::prov::InstanceProvider* provider = providerOf(className);
        ASSERT_NE(nullptr, provider) << className;
        cim::adap::CimObjectPath const classPath("", "root/qvk", className, {});
        std::unique_ptr<cim::adap::CimInstances> all;
        std::unique_ptr<cim::adap::CimInstanceNames> names;
        {
            cim::prov::kit::RequestScope scope;
            all = provider->enumerateInstances(classPath);
        }
        {
            cim::prov::kit::RequestScope scope;
            names = provider->instanceNames(classPath);
        }
        std::size_t const count = all == nullptr ? 0 : all->size();
        m_Text << "== " << className << ": " << count << " instances\n";
        ASSERT_EQ(count, names == nullptr ? 0 : names->size()) << className;
        for (std::size_t i = 0; i < count; ++i) {
            cim::adap::CimInstance const& instance = *(all->begin() + static_cast<std::ptrdiff_t>(i))->get();
            std::string const text = instanceText(instance);
            m_Text << text;
            EXPECT_EQ(instance.objectPath().keyMap(), (names->begin() + static_cast<std::ptrdiff_t>(i))->get()->keyMap()) << className << " name " << i;
            cim::prov::kit::RequestScope scope;
            std::unique_ptr<cim::adap::CimInstance> got = provider->getInstance(instance.getObjectPath());
            ASSERT_NE(nullptr, got) << text;
            std::string const gotText = instanceText(*got);
            if (gotText != text)
                m_Text << "-- got back as\n" << gotText;
        }
    }
    void answer(const std::string& what, const cimhost::Answer& a) { m_Text << "-> " << what << ": " << answerText(a); }
    void invokeOn(const std::string& path, const std::string& method, const std::vector<std::string>& args = {}) {
        answer(hostless(method + " " + path), m_Host->invokeMethod(path, method, args));
    }

    std::ostringstream m_Text;
};

TEST_F(BlockServicesGoldenTest, EveryInstanceAndMethodAnswerIsAsBefore) {
    // Settings made by both kinds of capabilities and by a client.
    std::string const sas0 = sasOf(0);
    cimhost::Answer const capabilities = m_Host->enumerateInstances("root/qvk:QVK_StoragePoolCapabilities");
    ASSERT_EQ(0, capabilities.rc) << capabilities.message;
    ASSERT_FALSE(capabilities.items.empty());
    std::string const firstCapabilities = pathOf(capabilities.items.front());
    invokeOn(firstCapabilities, "CreateSetting", {"SettingType:uint16=2"});
    invokeOn(firstCapabilities, "GetSupportedStripeDepths");
    invokeOn("root/qvk:QVK_ParentStoragePoolCapabilities.InstanceID=\"" + sas0 + "_Unassigned Storage Capabilities\"",
             "CreateSetting", {"SettingType:uint16=3"});
    answer("client setting",
           m_Host->createInstance("root/qvk:QVK_GeneratedStorageSetting",
                                  {"InstanceID=" + sas0 + "_Generated Storage Setting for Creating Storage Pools_client",
                                   "ExtentStripeLengthMin=3", "PackageRedundancyGoal=1", "DataRedundancyGoal=1",
                                   "NoSinglePointOfFailure=TRUE", "ParityLayout=2"}));

    for (const char* className : {"QVK_StoragePool", "QVK_StorageVolume", "QVK_PottedStorageSetting",
                                  "QVK_ParentStoragePool", "QVK_StoragePoolCapabilities",
                                  "QVK_GeneratedStorageSetting"}) {
        SCOPED_TRACE(className);
        dumpClass(className);
        ASSERT_FALSE(HasFatalFailure());
    }

    // The pools' methods, on every concrete pool and the first three primordial pools of each
    // controller-line controller.
    cimhost::Answer const pools = m_Host->enumerateInstanceNames("root/qvk:QVK_StoragePool");
    ASSERT_EQ(0, pools.rc) << pools.message;
    for (std::string const& pool : pools.items)
        for (const char* method : {"GetSupportedSizeRange", "GetSupportedSizes", "GetAvailableExtents"})
            invokeOn(pool, method);
    for (uint32_t id : {0u, 1u}) {
        cimhost::Answer const parents = m_Host->enumerateInstanceNames("root/qvk:QVK_ParentStoragePool");
        ASSERT_EQ(0, parents.rc) << parents.message;
        int tried = 0;
        for (std::string const& parent : parents.items) {
            if (parent.find(sasOf(id)) == std::string::npos || ++tried > 3)
                continue;
            for (const char* method : {"GetSupportedSizeRange", "GetSupportedSizes", "GetAvailableExtents"})
                invokeOn(parent, method);
        }
    }

    std::string const seen = m_Text.str();
    std::ifstream golden(QVK_BLOCK_SERVICES_GOLDEN);
    ASSERT_TRUE(golden.good()) << QVK_BLOCK_SERVICES_GOLDEN;
    std::string const expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    if (seen != expected) {
        std::ofstream(QVK_BLOCK_SERVICES_ACTUAL) << seen;
        ADD_FAILURE() << goldentest::firstDifference(expected, seen) << "\nwhat was seen: "
                      << QVK_BLOCK_SERVICES_ACTUAL;
    }
}

// ---- the volume's card reads ----

// The commands the test's own thread sent, with the read holds it had open then (the event thread
// and the job monitor send theirs on their own schedule).
thread_local bool t_Recording = false;
std::mutex g_SentMutex;
std::vector<std::pair<uint32_t, int>> g_Sent;  // guarded by g_SentMutex: (key, read holds)

void recordCommand(uint32_t, uint32_t key) {
    if (!t_Recording)
        return;
    std::lock_guard<std::mutex> lock(g_SentMutex);
    g_Sent.emplace_back(key, fwk::rep::repositoryReadDepth());
}

class VolumeCardReadsTest : public BlockServicesTest {
protected:
    void SetUp() override {
        BlockServicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        adaptertest::SimCard::get().setCommandHook(recordCommand);
    }
    void TearDown() override {
        adaptertest::SimCard::get().setCommandHook(nullptr);
        t_Recording = false;
        BlockServicesTest::TearDown();
    }
    // The commands `run` sent from this thread: key and read holds.
    template <typename Run>
    std::vector<std::pair<uint32_t, int>> sentBy(Run&& run) {
        {
            std::lock_guard<std::mutex> lock(g_SentMutex);
            g_Sent.clear();
        }
        t_Recording = true;
        run();
        t_Recording = false;
        std::lock_guard<std::mutex> lock(g_SentMutex);
        return g_Sent;
    }
    static std::size_t countOf(const std::vector<std::pair<uint32_t, int>>& sent, uint32_t key) {
        std::size_t n = 0;
        for (auto const& command : sent)
            n += command.first == key ? 1 : 0;
        return n;
    }
    std::string volumePath(uint32_t controllerId, int targetId) {
        std::string const sas = sasOf(controllerId);
        return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
               std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
    }
};

TEST_F(VolumeCardReadsTest, WrittenDataAndGuidAreAskedOfTheCardAfterTheReadHold) {
    cimhost::Answer got;
    auto const sent = sentBy([&]() { got = m_Host->getInstance(volumePath(0, 0)); });
    ASSERT_EQ(0, got.rc) << got.message;
    ASSERT_EQ(1u, got.items.size());
    EXPECT_EQ(1u, countOf(sent, OP_LD_SMART));
    EXPECT_EQ(1u, countOf(sent, OP_LD_GUID_LIST));
    for (auto const& command : sent)
        EXPECT_EQ(0, command.second) << "command " << std::hex << command.first << " under a read hold";
    EXPECT_NE(std::string::npos, got.items[0].find("\n  HostWrittenData = 1000\n")) << got.items[0];
    EXPECT_NE(std::string::npos, got.items[0].find("\n  GUID = ")) << got.items[0];

    // An enumeration asks once per volume of the controllers that have the features, all after
    // the hold.
    cimhost::Answer all;
    auto const listed = sentBy([&]() { all = m_Host->enumerateInstances("root/qvk:QVK_StorageVolume"); });
    ASSERT_EQ(0, all.rc) << all.message;
    std::size_t withGuid = 0;
    std::size_t withData = 0;
    for (std::string const& volume : all.items) {
        withGuid += volume.find("\n  GUID = ") != std::string::npos ? 1 : 0;
        withData += volume.find("\n  HostWrittenData = ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(withData, 0u);
    EXPECT_GT(withGuid, withData) << "both controllers have several nodes, one has write atomicity";
    EXPECT_EQ(withData, countOf(listed, OP_LD_SMART));
    EXPECT_EQ(withGuid, countOf(listed, OP_LD_GUID_LIST));
    for (auto const& command : listed)
        EXPECT_EQ(0, command.second) << "command " << std::hex << command.first << " under a read hold";
}

TEST_F(VolumeCardReadsTest, AVolumeChangeIndicationShowsTheStoredValuesWithoutAskingTheCard) {
    for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"})
        ASSERT_EQ(0, m_Host->activateFilter(std::string("root/qvk:") + kind).rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    std::size_t const before = cimtest::deliveredIndications(*m_Host).size();
    vxk::dtype::VirtualDisk* volume = nullptr;
    for (vxk::dtype::VirtualDisk* candidate : objectsOf<vxk::dtype::VirtualDisk>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(candidate->getTopLevelSystem());
        if (controller->getControllerId() == 0 && candidate->getValueAttributeInt(vxk::dtype::vdattr::TARGET_ID) == 0)
            volume = candidate;
    }
    ASSERT_NE(nullptr, volume);
    auto const sent = sentBy([&]() { cimtest::modifyInts(volume, {{vxk::dtype::vdattr::STATE, 1}}); });
    EXPECT_EQ(0u, countOf(sent, OP_LD_SMART));
    EXPECT_EQ(0u, countOf(sent, OP_LD_GUID_LIST));
    std::vector<std::string> const delivered = cimtest::deliveredIndications(*m_Host);
    std::string indication;
    for (std::size_t i = before; i < delivered.size(); ++i)
        if (delivered[i].find("QVK_StorageVolume.") != std::string::npos &&
            delivered[i].find(":QVK_InstModification") != std::string::npos)
            indication = delivered[i];
    ASSERT_NE("", indication) << ::testing::PrintToString(delivered);
    EXPECT_NE(std::string::npos, indication.find("AtomicityType")) << indication;
    EXPECT_NE(std::string::npos, indication.find("IsVDOwned")) << indication;
    EXPECT_EQ(std::string::npos, indication.find("HostWrittenData")) << indication;
}

// The stored object of class T of controller `ctrlId` whose attribute `key` is `value`.
template <typename T>
T* storedOf(uint32_t ctrlId, int key, long long value) {
    for (T* object : objectsOf<T>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
        if (controller != nullptr && controller->getControllerId() == ctrlId && object->getValueAttributeInt(key) == value)
            return object;
    }
    return nullptr;
}

// The listed volume whose DeviceID is "<sas>_<target id>".
std::string listedVolume(const cimhost::Answer& all, const std::string& sas, int targetId) {
    std::string const key = "DeviceID=\"" + sas + "_" + std::to_string(targetId) + "\"";
    for (std::string const& volume : all.items)
        if (volume.find(key) != std::string::npos)
            return volume;
    return "";
}

TEST_F(VolumeCardReadsTest, ADriveWithAFullBadBlockTableMarksItsVolumeOffTheControllerLine) {
    constexpr uint32_t IR_ID = 0x02000000;  // the integrated-RAID stand-in's controller
    namespace pdattr = vxk::dtype::pdattr;
    // A drive of the integrated-RAID mirror with a full bad-block table, the mirror degraded; a
    // full table on the controller line is not looked at.
    vxk::dtype::PhysicalDrive* drive = storedOf<vxk::dtype::PhysicalDrive>(IR_ID, pdattr::REF_DEVICE_ID, 1);
    vxk::dtype::VirtualDisk* mirror = storedOf<vxk::dtype::VirtualDisk>(IR_ID, vxk::dtype::vdattr::TARGET_ID, 0);
    vxk::dtype::PhysicalDrive* lineDrive = storedOf<vxk::dtype::PhysicalDrive>(0, pdattr::REF_DEVICE_ID, 0);
    ASSERT_NE(nullptr, drive);
    ASSERT_NE(nullptr, mirror);
    ASSERT_NE(nullptr, lineDrive);
    cimtest::modifyInts(drive, {{pdattr::BAD_BLOCK_FULL, 1}});
    cimtest::modifyInts(mirror, {{vxk::dtype::vdattr::STATE, 2}});
    cimtest::modifyInts(lineDrive, {{pdattr::BAD_BLOCK_FULL, 1}});
    std::string const irSas = sasOf(IR_ID);
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_StorageVolume");
    ASSERT_EQ(0, all.rc) << all.message;
    std::string const marked = listedVolume(all, irSas, 0);
    ASSERT_NE("", marked) << ::testing::PrintToString(all.items);
    EXPECT_NE(std::string::npos, marked.find("\n  OperationalStatus = {3,7}\n")) << marked;
    EXPECT_NE(std::string::npos, marked.find("\n  StatusDescriptions = {Degraded,NonRecoverableError}\n")) << marked;
    std::string const line = listedVolume(all, sasOf(0), 0);
    EXPECT_NE(std::string::npos, line.find("\n  OperationalStatus = {2}\n")) << line;
    cimhost::Answer const got = m_Host->getInstance(pathOf(marked));
    ASSERT_EQ(0, got.rc) << got.message;
    EXPECT_EQ(marked, got.items.at(0));

    // Without its Controller object the volume shows no status to mark: it is listed with its
    // first properties, and so is every other volume.
    vxk::dtype::Controller* inventory = inventoryOf(IR_ID);
    ASSERT_NE(nullptr, inventory);
    fwk::dtype::OID const oid = inventory->getOID();
    fwk::dtype::TopLevelSystem* system = inventory->getTopLevelSystem();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new vxk::dtype::Controller(oid, system));
    });
    cimhost::Answer const after = m_Host->enumerateInstances("root/qvk:QVK_StorageVolume");
    ASSERT_EQ(0, after.rc) << after.message;
    EXPECT_EQ(all.items.size(), after.items.size());
    std::string const bare = listedVolume(after, "", 0);
    ASSERT_NE("", bare) << ::testing::PrintToString(after.items);
    EXPECT_EQ(std::string::npos, bare.find("OperationalStatus")) << bare;
    EXPECT_NE(std::string::npos, bare.find("\n  ElementName = StorageVolume_0\n")) << bare;
}

} // namespace
