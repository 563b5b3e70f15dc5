// The software installation service through the CIM host over the simulated card (controller-line
// controllers 0 and 1) and the integrated-RAID stand-in: its instances, and its two methods as one
// table of calls, each with what the controller was sent.

#include "cim/prov/smi13/dod/software/SoftwareInstallationServiceProvider.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/SoftwareInstallationFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ctrltest {
namespace {

using cim::prov::smi13::dod::software::SoftwareInstallationServiceProvider;

// The firmware status byte of a flash the simulated card refuses (any but 0 is no status of the
// answer table).
constexpr uint8_t FLASH_REFUSED = 0x03;
constexpr uint32_t FLASH_COMMAND = 0x010F0300;

TEST_F(SoftwareInstallationTest, EveryControllerHasItsService) {
    cimhost::Answer const all = names("QVK_SoftwareInstallationService");
    ASSERT_EQ(0, all.rc) << all.message;
    struct Row {
        uint32_t ctrl;
        const char* systemClass;
    } const rows[] = {{0, "QVK_QuorvanHBA"}, {1, "QVK_QuorvanHBA"}, {IR_ID, "QVK_IntegratedRAIDController"},
                      {IT_ID, "QVK_InitiatorTargetController"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.systemClass);
        std::string const path = servicePath(row.ctrl, row.systemClass);
        EXPECT_FALSE(itemWith(all.items, "SystemName=\"" + sasOf(row.ctrl) + "\"").empty());
        cimhost::Answer const one = m_Host->getInstance(path);
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(row.systemClass, prop(one.items.at(0), "SystemCreationClassName"));
        EXPECT_EQ("Software Installation Service", prop(one.items.at(0), "Name"));
    }
}

// Each call: the method (as the client writes it), its arguments, a flash status the card answers
// (0: none injected), the answer, and the image the card was sent (none: size 0).
TEST_F(SoftwareInstallationTest, MethodCalls) {
    std::string const image4k = writeFile("image4k", pattern(4096));
    std::string const empty = writeFile("empty", "");
    std::string const fifo = makeFifo("fifo");
    std::string const card = sasOf(0);
    std::string const ownTarget = "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" +
                                  card + "\"";
    std::string const otherTarget = "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" +
                                    sasOf(1) + "\"";
    std::string const values = "InstallOptionsValues:string[]=0";
    uint32_t const sum4k = byteSum(pattern(4096));
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        uint8_t status;
        const char* answer;
        uint32_t size;  // the image flashed, 0: none
        uint32_t sum;
    } const rows[] = {
        {"file, reset not supported by the card", "InstallFromURI", {"URI=" + image4k, values}, 0, "0", 4096, sum4k},
        {"file, own Target: no reset", "installfromuri", {"URI=" + image4k, values, ownTarget}, 0, "0", 4096, sum4k},
        {"Target class in any case", "INSTALLFROMURI",
         {"URI=" + image4k, values, "Target:ref=root/qvk:qvk_QUORVANhba.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + card + "\""},
         0, "0", 4096, sum4k},
        {"empty Target path", "InstallFromURI", {"URI=" + image4k, values, "Target="}, 0, "0", 4096, sum4k},
        {"no-reset option and its values", "InstallFromURI",
         {"URI=" + image4k, "InstallOptions:uint16[]=4|32770", "InstallOptionsValues:string[]=1|0"}, 0, "0", 4096, sum4k},
        {"no InstallOptions, empty values", "InstallFromURI", {"URI=" + image4k, "InstallOptionsValues:string[]="}, 0, "0", 4096, sum4k},
        {"empty file", "InstallFromURI", {"URI=" + empty, values}, 0, "5", 0, 0},
        {"missing file", "InstallFromURI", {"URI=" + dir() + "/absent", values}, 0, "5", 0, 0},
        {"directory", "InstallFromURI", {"URI=" + dir(), values}, 0, "5", 0, 0},
        {"FIFO: never opened for a read", "InstallFromURI", {"URI=" + fifo, values}, 0, "5", 0, 0},
        {"no URI", "InstallFromURI", {values}, 0, "5", 0, 0},
        {"empty URI", "InstallFromURI", {"URI=", values}, 0, "5", 0, 0},
        // A parameter given without a value to read (NULL), or in a shape it is not read in, fails
        // its read: nothing is flashed.
        {"NULL URI", "InstallFromURI", {"URI:null=", values}, 0, "4", 0, 0},
        {"NULL InstallOptions", "InstallFromURI", {"URI=" + image4k, "InstallOptions:null=", values}, 0, "4", 0, 0},
        {"NULL InstallOptionsValues with the no-reset option", "InstallFromURI",
         {"URI=" + image4k, "InstallOptions:uint16[]=4|32770", "InstallOptionsValues:null="}, 0, "4", 0, 0},
        {"NULL InstallOptionsValues without the no-reset option: not read", "InstallFromURI",
         {"URI=" + image4k, "InstallOptionsValues:null="}, 0, "0", 4096, sum4k},
        {"NULL Target", "InstallFromURI", {"URI=" + image4k, values, "Target:null="}, 0, "4", 0, 0},
        {"empty Target array", "InstallFromURI", {"URI=" + image4k, values, "Target:ref[]="}, 0, "4", 0, 0},
        {"no InstallOptionsValues", "InstallFromURI", {"URI=" + image4k, "InstallOptions:uint16[]=4"}, 0, "5", 0, 0},
        {"InstallOptionsValues element empty", "InstallFromURI",
         {"URI=" + image4k, "InstallOptions:uint16[]=4|32770", "InstallOptionsValues:string[]=|1"}, 0, "5", 0, 0},
        {"InstallOptions 2", "InstallFromURI", {"URI=" + image4k, "InstallOptions:uint16[]=2", values}, 0, "5", 0, 0},
        {"InstallOptions a single value", "InstallFromURI", {"URI=" + image4k, "InstallOptions:uint16=4", values}, 0, "4", 0, 0},
        {"Target of another controller", "InstallFromURI", {"URI=" + image4k, values, otherTarget}, 0, "5", 0, 0},
        {"Target of no controller", "InstallFromURI",
         {"URI=" + image4k, values, "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"0000000000000001\""},
         0, "5", 0, 0},
        {"Target of another class", "InstallFromURI",
         {"URI=" + image4k, values, "Target:ref=root/qvk:QVK_DiskDrive.DeviceID=\"252_0\""}, 0, "5", 0, 0},
        // The Target's Name finds its controller, which must be the service's: its other keys,
        // its namespace and its host are not examined.
        {"Target naming the controller, another key of another value", "InstallFromURI",
         {"URI=" + image4k, values,
          "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_Other\",Name=\"" + card + "\""},
         0, "0", 4096, sum4k},
        {"Target naming the controller by its Name alone, in another namespace", "InstallFromURI",
         {"URI=" + image4k, values, "Target:ref=//elsewhere/root/other:QVK_QuorvanHBA.Name=\"" + card + "\""},
         0, "0", 4096, sum4k},
        {"Target naming another controller, another key naming this one", "InstallFromURI",
         {"URI=" + image4k, values,
          "Target:ref=root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sasOf(1) +
              "\",SystemName=\"" + card + "\""},
         0, "5", 0, 0},
        // A Target that is not a path is no Target naming nothing: refused, nothing sent.
        {"Target of only a host", "InstallFromURI", {"URI=" + image4k, values, "Target=//host"}, 0, "4", 0, 0},
        {"Target of a host and a slash", "InstallFromURI", {"URI=" + image4k, values, "Target=//host/"}, 0, "4", 0, 0},
        {"Target with an unclosed quote", "InstallFromURI",
         {"URI=" + image4k, values, "Target=root/qvk:QVK_QuorvanHBA.Name=\"" + card}, 0, "4", 0, 0},
        {"Target with a key without value", "InstallFromURI",
         {"URI=" + image4k, values, "Target=root/qvk:QVK_QuorvanHBA.Name="}, 0, "4", 0, 0},
        {"bytes, Target of only a host", "InstallFromByteStream", {"Image:uint8[]=7", values, "Target=//host"}, 0, "4",
         0, 0},
        {"flash refused by the card", "InstallFromURI", {"URI=" + image4k, values}, FLASH_REFUSED, "2", 0, 0},
        {"bytes", "InstallFromByteStream", {"Image:uint8[]=1|2|255", values}, 0, "0", 3, 258},
        {"bytes, own Target", "installFROMbytestream", {"Image:uint8[]=7", values, ownTarget}, 0, "0", 1, 7},
        {"byte above 255", "InstallFromByteStream", {"Image:string[]=1|2|300", values}, 0, "5", 0, 0},
        {"negative byte", "InstallFromByteStream", {"Image:string[]=1|-1", values}, 0, "5", 0, 0},
        {"byte not a number", "InstallFromByteStream", {"Image:string[]=x", values}, 0, "5", 0, 0},
        {"byte with a blank", "InstallFromByteStream", {"Image:string[]= 1", values}, 0, "5", 0, 0},
        {"empty byte", "InstallFromByteStream", {"Image:string[]=1||2", values}, 0, "5", 0, 0},
        {"no bytes", "InstallFromByteStream", {"Image:uint8[]=", values}, 0, "5", 0, 0},
        {"no Image", "InstallFromByteStream", {values}, 0, "5", 0, 0},
        {"NULL Image", "InstallFromByteStream", {"Image:null=", values}, 0, "4", 0, 0},
        {"bytes, NULL InstallOptions", "InstallFromByteStream", {"Image:uint8[]=7", "InstallOptions:null=", values}, 0,
         "4", 0, 0},
        {"bytes, NULL Target", "InstallFromByteStream", {"Image:uint8[]=7", values, "Target:null="}, 0, "4", 0, 0},
        {"bytes, empty Target array", "InstallFromByteStream", {"Image:uint8[]=7", values, "Target:ref[]="}, 0, "4", 0,
         0},
        // The values must be given, but are never read: in any shape, the image is flashed.
        {"bytes, InstallOptionsValues a single value", "InstallFromByteStream",
         {"Image:uint8[]=7", "InstallOptionsValues:uint16=0"}, 0, "0", 1, 7},
        {"bytes, NULL InstallOptionsValues", "InstallFromByteStream", {"Image:uint8[]=7", "InstallOptionsValues:null="},
         0, "0", 1, 7},
        {"bytes, no InstallOptionsValues", "InstallFromByteStream", {"Image:uint8[]=1"}, 0, "5", 0, 0},
        {"bytes, no-reset option", "InstallFromByteStream",
         {"Image:uint8[]=1", "InstallOptions:uint16[]=32770", values}, 0, "5", 0, 0},
        {"bytes, initiator-target Target", "InstallFromByteStream",
         {"Image:uint8[]=1", values,
          "Target:ref=root/qvk:QVK_InitiatorTargetController.CreationClassName=\"QVK_InitiatorTargetController\",Name=\"" + card + "\""},
         0, "5", 0, 0},
        {"unknown method", "InstallFromFloppy", {"URI=" + image4k, values}, 0, "1", 0, 0},
    };
    std::string const path = servicePath(0, "QVK_QuorvanHBA");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        FlashRecord const before = lastFlash(0);
        if (row.status != 0)
            adaptertest::SimCard::get().injectStatus(0, FLASH_COMMAND, row.status, 1);
        EXPECT_EQ(row.answer, invoke(path, row.method, row.args));
        adaptertest::SimCard::get().clearFaults();
        FlashRecord const after = lastFlash(0);
        EXPECT_EQ(before.count + (row.size != 0 ? 1u : 0u), after.count);
        if (row.size != 0) {
            EXPECT_EQ(row.size, after.size);
            EXPECT_EQ(row.sum, after.sum);
        }
    }
}

// An image too short for a header of the integrated-RAID family's option ROM has no type: it is
// refused before anything is sent ("4097"). A longer one reaches the library, which refuses an
// image that names no version as not meant for the controller ("4097" too). A Target of the
// initiator-target class is accepted by the file form.
TEST_F(SoftwareInstallationTest, ImagesOnTheIntegratedFamily) {
    std::string const values = "InstallOptionsValues:string[]=0";
    std::string const itTarget = "Target:ref=root/qvk:QVK_InitiatorTargetController.CreationClassName="
                                 "\"QVK_InitiatorTargetController\",Name=\"" + sasOf(IT_ID) + "\"";
    uint32_t const flashes = tjPacketCount(1, 3);
    EXPECT_EQ("4097", invoke(servicePath(IR_ID, "QVK_IntegratedRAIDController"), "InstallFromByteStream",
                             {"Image:uint8[]=85", values}));
    EXPECT_EQ("4097", invoke(servicePath(IT_ID, "QVK_InitiatorTargetController"), "InstallFromURI",
                             {"URI=" + writeFile("short", "U"), values, itTarget}));
    EXPECT_EQ(flashes, tjPacketCount(1, 3));
    EXPECT_EQ("4097", invoke(servicePath(IT_ID, "QVK_InitiatorTargetController"), "InstallFromURI",
                             {"URI=" + writeFile("long", pattern(512)), values, itTarget}));
    EXPECT_EQ(flashes + 1, tjPacketCount(1, 3));
}

// An image of the integrated-RAID family names its version after "@(#)"; the library flashes it as
// a pending image and the reset that follows makes it the controller's: the current identity shows
// the new version and build date, and no pending identity is left (after the reset the controller
// reports none). What the library refuses: an image larger than its 4 MiB flash ("4106"), an image
// that names no version ("4097"). The driver identity shows the library's driver.
TEST_F(SoftwareInstallationTest, AnIntegratedRaidImageIsTheControllersAfterItsReset) {
    std::string const ir = sasOf(IR_ID);
    std::string const service = servicePath(IR_ID, "QVK_IntegratedRAIDController");
    std::string const values = "InstallOptionsValues:string[]=0";
    auto image = [](std::size_t size, const std::string& marker) {
        std::string bytes(size, '\0');
        bytes.replace(100, marker.size(), marker);
        return bytes;
    };
    auto identity = [&](const std::string& kind) {
        cimhost::Answer const a =
            m_Host->getInstance("root/qvk:QVK_ControllerFirmwareIdentity.InstanceID=\"" + ir + "_" + kind + "Firmware\"");
        return a.rc == 0 && !a.items.empty() ? a.items[0] : std::string("<none>");
    };
    EXPECT_EQ("2.00.10.00", prop(identity("Current"), "VersionString"));
    uint32_t const resets = tjPacketCount(1, 26);
    struct Refusal {
        const char* name;
        std::string bytes;
        const char* answer;
    } const refusals[] = {
        {"larger than the flash", image((4u << 20) + 1, "@(#)9.9.9.9"), "4106"},
        {"no version", image(4096, "version 9.9.9.9"), "4097"},
        {"an empty version", image(4096, "@(#) Jun 14 2024 09:30:00"), "4097"},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.answer, invoke(service, "InstallFromURI", {"URI=" + writeFile("refused", r.bytes), values}));
    }
    EXPECT_EQ(resets, tjPacketCount(1, 26)) << "a refused image is not followed by a reset";

    EXPECT_EQ("0", invoke(service, "InstallFromURI",
                          {"URI=" + writeFile("good", image(4096, "@(#)2.10.40.00 Jun 14 2024 09:30:00")), values}));
    EXPECT_EQ(resets + 1, tjPacketCount(1, 26));
    ASSERT_TRUE(adaptertest::settleControllerEvents(IR_ID, 120));
    std::string const current = identity("Current");
    EXPECT_EQ("2.10.40.00", prop(current, "VersionString")) << current;
    EXPECT_EQ("20240614093000.000000+000", prop(current, "ReleaseDate")) << current;
    EXPECT_EQ("<none>", identity("Pending"));
    for (auto const& item : instances("QVK_ControllerFirmwareIdentity").items)
        EXPECT_FALSE(contains(item, ir + "_Pending")) << item;

    cimhost::Answer const driver =
        m_Host->getInstance("root/qvk:QVK_DriverIdentity.InstanceID=\"" + ir + "_Driver_Identity\"");
    ASSERT_EQ(0, driver.rc) << driver.message;
    EXPECT_EQ("21.00.04.00", prop(driver.items.at(0), "VersionString"));
}

// The reset takes the pending image: the controller's report of it (event 452) leaves no pending
// identity behind, where the report of the flash (event 22) had made one.
TEST_F(SoftwareInstallationTest, TheResetsReportEndsThePendingIdentity) {
    std::string const ir = sasOf(IR_ID);
    vxk::dtype::InternalController* root = nullptr;
    for (vxk::dtype::Controller* c : cimtest::objectsOf<vxk::dtype::Controller>())
        if (c->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == IR_ID)
            root = dynamic_cast<vxk::dtype::InternalController*>(c->getTopLevelSystem());
    ASSERT_NE(nullptr, root);
    std::string bytes(4096, '\0');
    bytes.replace(8, 14, "@(#)3.00.00.01");
    auto* image = reinterpret_cast<uint8_t*>(bytes.data());
    std::string const pending = "root/qvk:QVK_ControllerFirmwareIdentity.InstanceID=\"" + ir + "_PendingFirmware\"";
    ASSERT_EQ(0u, root->flashControllerImage(static_cast<uint32_t>(bytes.size()), image, false));
    ASSERT_TRUE(adaptertest::settleControllerEvents(IR_ID, 120));
    cimhost::Answer const waiting = m_Host->getInstance(pending);
    ASSERT_EQ(0, waiting.rc) << waiting.message;
    EXPECT_EQ("Pending Version", prop(waiting.items.at(0), "VersionString"));
    ASSERT_EQ(0u, root->ResetController());
    ASSERT_TRUE(adaptertest::settleControllerEvents(IR_ID, 120));
    EXPECT_EQ(6, m_Host->getInstance(pending).rc);
    cimhost::Answer const current =
        m_Host->getInstance("root/qvk:QVK_ControllerFirmwareIdentity.InstanceID=\"" + ir + "_CurrentFirmware\"");
    ASSERT_EQ(0, current.rc) << current.message;
    EXPECT_EQ("3.00.00.01", prop(current.items.at(0), "VersionString"));
}

// A flashed image waits for the controller's restart: the controller reports it as a pending image
// component, so its pending identities and its available software show.
TEST_F(SoftwareInstallationTest, AFlashedImageWaitsAsPendingSoftware) {
    std::string const card = sasOf(0);
    cimhost::Answer const before = instances("QVK_AvailableSoftware");
    ASSERT_EQ(0, before.rc) << before.message;
    EXPECT_TRUE(before.items.empty());
    EXPECT_EQ("0", invoke(servicePath(0, "QVK_QuorvanHBA"), "InstallFromByteStream",
                          {"Image:uint8[]=1|2", "InstallOptionsValues:string[]=0"}));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0, 120));
    cimhost::Answer const after = instances("QVK_AvailableSoftware");
    ASSERT_EQ(0, after.rc) << after.message;
    ASSERT_EQ(1u, after.items.size());
    EXPECT_EQ(card, prop(after.items.front(), "InstanceID"));
    for (const char* cls : {"QVK_ControllerFirmwareIdentity", "QVK_ControllerBIOSIdentity"}) {
        std::string const kind = std::string(cls) == "QVK_ControllerBIOSIdentity" ? "BIOS" : "Firmware";
        cimhost::Answer const pending =
            m_Host->getInstance("root/qvk:" + std::string(cls) + ".InstanceID=\"" + card + "_Pending" + kind + "\"");
        ASSERT_EQ(0, pending.rc) << cls << ": " << pending.message;
        EXPECT_EQ("Pending Version", prop(pending.items.at(0), "VersionString"));
    }
}

TEST(SoftwareInstallationStatusTest, FlashStatusesHaveTheirAnswers) {
    struct Row {
        uint32_t status;
        const char* answer;
    } const rows[] = {
        {0x800F, "4097"}, {0x810F, "4097"}, {0x8110, "4097"}, {0x8010, "4106"}, {0x8014, "4106"},
        {0x8109, "4106"}, {0x810B, "4106"}, {0x810E, "4106"}, {0x810A, "4099"}, {0x8015, "2"},
        {0x800E, "2"},    {0x8111, "2"},    {0x03, "2"},
    };
    for (Row const& row : rows)
        EXPECT_EQ(row.answer, SoftwareInstallationServiceProvider::flashFailureAnswer(row.status)) << std::hex
                                                                                                    << row.status;
}

// The opens made under a directory, seen through inotify: the image reader must look at a path
// before it opens it, so a FIFO, a directory or a device node there is never opened at all.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& dir) : m_Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(m_Fd, 0);
        EXPECT_GE(::inotify_add_watch(m_Fd, dir.c_str(), IN_OPEN), 0) << dir;
    }
    ~OpenWatch() { ::close(m_Fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    // The names of the entries opened since the last call, in order.
    std::vector<std::string> opened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            ssize_t const got = ::read(m_Fd, buffer, sizeof buffer);
            if (got <= 0)
                return names;
            for (ssize_t at = 0; at < got;) {
                auto const* event = reinterpret_cast<const inotify_event*>(buffer + at);
                names.push_back(event->len != 0 ? std::string(event->name) : std::string("."));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_Fd;
};

TEST(SoftwareInstallationFileTest, AnImageIsLookedAtBeforeItIsOpenedAndOpenedOnlyAsARegularFile) {
    std::string base = ::testing::TempDir() + "qvk-image-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(base.data()));
    std::string const dir = base;
    auto path = [&](const char* name) { return dir + "/" + name; };
    std::ofstream(path("image"), std::ios::binary) << "image bytes";
    ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));
    ASSERT_EQ(0, ::mkdir(path("subdir").c_str(), 0700));
    ASSERT_EQ(0, ::symlink("image", path("link-to-image").c_str()));
    ASSERT_EQ(0, ::symlink("fifo", path("link-to-fifo").c_str()));
    ASSERT_EQ(0, ::symlink("absent", path("dangling-link").c_str()));
    // A node of the null device made here, where the test may make one (needs CAP_MKNOD).
    bool const device = ::mknod(path("device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
    struct Row {
        const char* name;
        std::string uri;
        bool accepted;
        std::vector<std::string> opened;  // what the watch sees of the directory's entries
    } const rows[] = {
        {"regular file", path("image"), true, {"image"}},
        {"link to a regular file", path("link-to-image"), true, {"image"}},
        {"FIFO", path("fifo"), false, {}},
        {"link to a FIFO", path("link-to-fifo"), false, {}},
        {"directory", path("subdir"), false, {}},
        {"dangling link", path("dangling-link"), false, {}},
        {"missing file", path("absent"), false, {}},
        {"device node", path("device"), false, {}},
        // Named, never written: refused by the look alone.
        {"/dev/null", "/dev/null", false, {}},
    };
    OpenWatch watch(dir);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "device node" && !device)
            continue;  // no device node could be made here
        std::vector<std::uint8_t> image;
        EXPECT_EQ(row.accepted, SoftwareInstallationServiceProvider::readFromURI(row.uri, image));
        EXPECT_EQ(row.accepted ? std::string("image bytes") : std::string(),
                  std::string(image.begin(), image.end()));
        EXPECT_EQ(row.opened, watch.opened());
    }

    // Changed between the look and the open. A link turned to a FIFO: the resolved path is opened,
    // not the new link. The file itself replaced by a FIFO: opened (a look cannot prevent that)
    // without blocking, found to be another file and refused.
    SoftwareInstallationServiceProvider::LookedAtImage looked;
    ASSERT_TRUE(SoftwareInstallationServiceProvider::lookAtImage(path("link-to-image"), looked));
    EXPECT_EQ(path("image"), looked.path);
    ASSERT_EQ(0, ::unlink(path("link-to-image").c_str()));
    ASSERT_EQ(0, ::symlink("fifo", path("link-to-image").c_str()));
    std::uint64_t size = 0;
    int fd = SoftwareInstallationServiceProvider::openLookedAtImage(looked, size);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(11u, size);
    if (fd >= 0)
        ::close(fd);
    EXPECT_EQ(std::vector<std::string>{"image"}, watch.opened());
    ASSERT_EQ(0, ::rename(path("fifo").c_str(), path("image").c_str()));
    EXPECT_EQ(-1, SoftwareInstallationServiceProvider::openLookedAtImage(looked, size));
    // A link put in the file's place is not followed.
    ASSERT_EQ(0, ::unlink(path("image").c_str()));
    ASSERT_EQ(0, ::symlink("subdir", path("image").c_str()));
    EXPECT_EQ(-1, SoftwareInstallationServiceProvider::openLookedAtImage(looked, size));
    std::vector<std::string> const changed = watch.opened();
    EXPECT_LE(changed.size(), 1u) << "at most the FIFO put in the file's place";
    EXPECT_EQ(0, std::system(("rm -rf '" + dir + "'").c_str()));
}

} // namespace
} // namespace ctrltest
