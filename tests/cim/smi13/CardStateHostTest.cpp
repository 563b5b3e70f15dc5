// The stand-ins' state files through the host: what one run of the provider changes on the
// simulated card or on the integrated-RAID library, the next run finds, as scripts/cimhost.sh
// runs one process per call. A run ends with the provider's unload; the next one starts from the
// card reloaded from its topology and the library from its file, as a new process would.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/IntegratedRaidFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include "tests/env/OddFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ctrltest {
namespace {

const std::string SAS0 = "500605B000000000";
const std::string SERVICE = "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\","
                            "Name=\"" + SAS0 + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                            "SystemName=\"" + SAS0 + "\"";
const std::string POOL0 = "root/qvk:QVK_StoragePool.InstanceID=\"" + SAS0 + "_Storage Pool_Sim RAID 8i:SIM000000010:Pool:0\"";

class CardStateHostTest : public ControllerProviderTest {
protected:
    void SetUp() override {
        std::string base = ::testing::TempDir() + "qvk-cardstate-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(base.data()));
        m_Dir = base;
        ControllerProviderTest::SetUp();
    }
    void TearDown() override {
        ::unsetenv("VELTOLIBTJ_STATE");
        integrated::tjControl<void (*)()>("VeltolibTjReset")();
        ControllerProviderTest::TearDown();
        EXPECT_EQ(0, std::system(("rm -rf '" + m_Dir + "'").c_str()));
    }
    // The provider unloads and starts again over the card loaded from `topology` and the library
    // from its state file.
    void nextRun(const std::string& topology) {
        m_Host->cleanupAll(true);
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology.c_str()))
            << adaptertest::SimCard::get().lastError();
        integrated::tjControl<void (*)()>("VeltolibTjReset")();
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    }
    // The ElementName of each volume of the first controller, by DeviceID.
    std::vector<std::string> volumeNames() {
        std::vector<std::string> names;
        for (std::string const& item : instances("QVK_StorageVolume").items)
            if (prop(item, "SystemName") == SAS0)
                names.push_back(prop(item, "DeviceID") + "=" + prop(item, "ElementName"));
        return names;
    }
    std::string m_Dir;
};

// A volume created in one run is listed by the next, and gone from the one after its deletion; a
// topology without a state file forgets it.
TEST_F(CardStateHostTest, AVolumeCreatedInOneRunIsListedByTheNext) {
    std::string const topology = "{\"stateFile\": \"" + m_Dir + "/simcard-state.json\"}";
    nextRun(topology);
    std::vector<std::string> const before = volumeNames();
    std::vector<std::string> out;
    ASSERT_EQ("4096", invoke(SERVICE, "CreateOrModifyElementFromStoragePool",
                             {"InPool:ref=" + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=scratch"},
                             &out));
    std::string const element = integrated::outOf(out, "TheElement");
    ASSERT_TRUE(contains(element, "DeviceID=\"" + SAS0 + "_3\"")) << element;

    nextRun(topology);
    std::vector<std::string> expected = before;
    expected.push_back(SAS0 + "_3=scratch");
    EXPECT_EQ(expected, volumeNames());
    ASSERT_EQ("0", invoke(SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + integrated::local(element)}));

    nextRun(topology);
    EXPECT_EQ(before, volumeNames());
    ASSERT_EQ("4096", invoke(SERVICE, "CreateOrModifyElementFromStoragePool",
                             {"InPool:ref=" + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=again"}));
    nextRun("{}");
    EXPECT_EQ(before, volumeNames()) << "the built-in topology without a state file starts afresh";
}

// An image the integrated-RAID library flashed in one run (and took at the reset that followed)
// is the controller's firmware in the next, with its build date; a drive made a spare stays one.
TEST_F(CardStateHostTest, AnIntegratedRaidFirmwareUpdateIsTheControllersInTheNextRun) {
    ASSERT_EQ(0, ::setenv("VELTOLIBTJ_STATE", (m_Dir + "/veltolibtj-state.txt").c_str(), 1));
    nextRun("{}");
    std::string const ir = sasOf(IR_ID);
    std::string const image = m_Dir + "/image.bin";
    {
        std::string bytes(4096, '\0');
        bytes.replace(512, 36, "@(#)2.10.40.00 Jun 14 2024 09:30:00 ");
        FILE* f = std::fopen(image.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    std::string const service = "root/qvk:QVK_SoftwareInstallationService.CreationClassName=\"QVK_SoftwareInstallationService\","
                                "Name=\"Software Installation Service\",SystemCreationClassName=\"QVK_IntegratedRAIDController\","
                                "SystemName=\"" + ir + "\"";
    ASSERT_EQ("0", invoke(service, "InstallFromURI", {"URI=" + image, "InstallOptionsValues:string[]=0"}));
    std::string const spareService = "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
                                     "Name=\"Spare Configuration Service\",SystemCreationClassName=\"QVK_IntegratedRAID\","
                                     "SystemName=\"" + ir + "\"";
    ASSERT_EQ("0", invoke(spareService, "AssignSpares",
                          {"InExtents:ref[]=root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"65535_2\","
                           "SystemCreationClassName=\"QVK_IntegratedRAID\",SystemName=\"" + ir + "\""}));

    nextRun("{}");
    cimhost::Answer const current =
        m_Host->getInstance("root/qvk:QVK_ControllerFirmwareIdentity.InstanceID=\"" + ir + "_CurrentFirmware\"");
    ASSERT_EQ(0, current.rc) << current.message;
    EXPECT_EQ("2.10.40.00", prop(current.items.at(0), "VersionString"));
    EXPECT_EQ("20240614093000.000000+000", prop(current.items.at(0), "ReleaseDate"));
    cimhost::Answer const global =
        m_Host->getInstance("root/qvk:QVK_StorageRedundancySet.InstanceID=\"" + ir + "_Global\"");
    ASSERT_EQ(0, global.rc) << global.message;
    EXPECT_TRUE(contains(prop(global.items.at(0), "OtherInstanceId"), ir + "_Global Redundancy Set2"))
        << global.items.at(0);
}

// A FIFO in the place of either stand-in's state file holds up no start of the provider: each is
// kept aside unopened (a start that opened one would be served the state it stands for), both
// cards start from their topologies, and the next change writes a regular state file again.
TEST_F(CardStateHostTest, AFifoInPlaceOfAStateFileHoldsUpNoStart) {
    std::string const card = m_Dir + "/simcard-state.json";
    std::string const library = m_Dir + "/veltolibtj-state.txt";
    std::string const topology = "{\"stateFile\": \"" + card + "\"}";
    ASSERT_EQ(0, ::setenv("VELTOLIBTJ_STATE", library.c_str(), 1));
    nextRun(topology);
    std::vector<std::string> const before = volumeNames();
    ASSERT_EQ("4096", invoke(SERVICE, "CreateOrModifyElementFromStoragePool",
                             {"InPool:ref=" + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=scratch"}));
    // The provider stops first: its job monitor's reads move the new volume's initialisation on,
    // and the card writes that change over the file being swapped.
    m_Host->cleanupAll(true);
    auto text = [](std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    std::string const cardState = text(card);
    std::string const libraryState = text(library);
    ASSERT_EQ("file", envtest::kindAt(card));
    ASSERT_EQ("file", envtest::kindAt(library));
    for (std::string const& path : {card, library}) {
        ASSERT_EQ(0, std::remove(path.c_str()));
        ASSERT_TRUE(envtest::makeOddFile("fifo", path));
    }
    int served = 0;
    {
        envtest::FifoFeeder cardFeeder(card, cardState);
        envtest::FifoFeeder libraryFeeder(library, libraryState);
        nextRun(topology);
        served = cardFeeder.stop() + libraryFeeder.stop();
    }
    EXPECT_EQ(0, served) << "a FIFO was opened";
    EXPECT_EQ(before, volumeNames()) << "the card starts from its topology";
    // "<path> is not a regular file; kept as <kept>, starting from the topology"
    std::vector<std::pair<std::string, std::string>> const messages = {
        {card, adaptertest::SimCard::get().lastError()},
        {library, integrated::tjControl<const char* (*)()>("VeltolibTjLastError")()}};
    for (auto const& [path, message] : messages) {
        SCOPED_TRACE(message);
        std::string const head = path + " is not a regular file; kept as ";
        std::string const tail = ", starting from the topology";
        ASSERT_EQ(0u, message.rfind(head, 0));
        ASSERT_GT(message.size(), head.size() + tail.size());
        std::string const kept = message.substr(head.size(), message.size() - head.size() - tail.size());
        EXPECT_EQ(head + kept + tail, message);
        EXPECT_EQ(0u, kept.rfind(path + ".unreadable.", 0));
        EXPECT_EQ("fifo", envtest::kindAt(kept)) << "kept as it is";
    }

    ASSERT_EQ("4096", invoke(SERVICE, "CreateOrModifyElementFromStoragePool",
                             {"InPool:ref=" + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=again"}));
    EXPECT_EQ("file", envtest::kindAt(card));
    nextRun(topology);
    std::vector<std::string> expected = before;
    expected.push_back(SAS0 + "_3=again");
    EXPECT_EQ(expected, volumeNames());
}

// A call whose change the card could not keep in its state file (the disk that holds the file
// full from the card's next write on): a volume's creation and a volume's return on the simulated
// card, a self-check and a spare assignment there, and a spare assignment, a volume's creation, its
// return and a drive's rebuild on the integrated-RAID controller (whose family runs no self-check:
// the rebuild is its job-making call that the library keeps as a change). Each answers an error and
// gives no job; the card is as before, and the provider lists what it listed before the call,
// running and after a start. Once the disk has room again, the same call answers as done and is
// listed, after a start too; no job number is given twice.
TEST_F(CardStateHostTest, ACallWhoseCardStateWriteFailsAnswersAnErrorAndChangesNothing) {
    std::string const topology = "{\"stateFile\": \"" + m_Dir + "/simcard-state.json\"}";
    ASSERT_EQ(0, ::setenv("VELTOLIBTJ_STATE", (m_Dir + "/veltolibtj-state.txt").c_str(), 1));
    nextRun(topology);
    std::string const ir = sasOf(IR_ID);
    auto const simFull = [](uint32_t from) { adaptertest::SimCard::get().stateFileDiskFull(from); };
    auto const tjFull = [](uint32_t from) { integrated::tjControl<void (*)(uint32_t)>("VeltolibTjStateFileDiskFull")(from); };
    struct Room {
        std::function<void(uint32_t)> sim, tj;
        ~Room() {
            sim(0);
            tj(0);
        }
    } const room{simFull, tjFull};

    // What the provider lists of what these calls change: the volumes of the first controller and
    // of the integrated-RAID one, the jobs of their initialisations, of self-checks and of
    // rebuilds, the global spares of both controllers, and the integrated-RAID controller's drives
    // that are offline (a rebuild started moves its drive on, and on by itself, never back).
    auto const listing = [&] {
        for (uint32_t ctrl : {0u, 1u, IR_ID}) EXPECT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        std::vector<std::string> all = volumeNames();
        for (std::string const& item : instances("QVK_StorageVolume").items)
            if (prop(item, "SystemName") == ir)
                all.push_back(prop(item, "DeviceID") + "=" + prop(item, "ElementName"));
        for (char const* cls : {"QVK_LdInitializationJob", "QVK_SelfCheckJob", "QVK_PdRebuildJob"})
            for (std::string const& item : instances(cls).items) all.push_back(std::string(cls) + " " + prop(item, "InstanceID"));
        for (std::string const& id : {SAS0 + "_Global", ir + "_Global"}) {
            cimhost::Answer const set = m_Host->getInstance("root/qvk:QVK_StorageRedundancySet.InstanceID=\"" + id + "\"");
            all.push_back(id + " " + (set.rc == 0 ? prop(set.items.at(0), "OtherInstanceId") : "none"));
        }
        for (std::string const& item : instances("QVK_DiskDrive").items)
            if (prop(item, "SystemName") == ir && prop(item, "DiskStatus") == std::to_string(QV_PD_STATE_OFFLINE))
                all.push_back("offline " + prop(item, "DeviceID"));
        // A start may list jobs in another order.
        std::sort(all.begin(), all.end());
        return all;
    };
    std::string const selfCheck = "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\","
                                  "Name=\"Quorvan:SelfCheckTest\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
                                  SAS0 + "\"";
    auto const spares = [](std::string const& system, std::string const& cls, std::string const& device) {
        return std::vector<std::string>{
            "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
            "Name=\"Spare Configuration Service\",SystemCreationClassName=\"" + cls + "\",SystemName=\"" + system + "\"",
            "InExtents:ref[]=root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + device +
                "\",SystemCreationClassName=\"" + cls + "\",SystemName=\"" + system + "\""};
    };
    // A volume to return, made while the disk has room.
    std::vector<std::string> out;
    ASSERT_EQ("4096", invoke(SERVICE, "CreateOrModifyElementFromStoragePool",
                             {"InPool:ref=" + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=kept"},
                             &out));
    std::string const kept = integrated::local(integrated::outOf(out, "TheElement"));
    std::set<std::string> jobs{integrated::outOf(out, "Job")};
    // The integrated-RAID controller: two more unconfigured drives, which its next command writes
    // into the library's state file and the next start finds, an empty pool over them for the
    // volume to come, and the mirror's second drive offline, to be rebuilt.
    auto const addDrive = integrated::tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t, uint16_t)>("VeltolibTjAddDrive");
    for (uint16_t device : {4, 5})
        ASSERT_EQ(0u, addDrive(IR_ID, device, QV_PD_STATE_UNCONFIGURED_GOOD, 0));
    nextRun(topology);
    std::string const irService = "root/qvk:QVK_IntegratedStorageConfigurationService.CreationClassName=\""
                                  "QVK_IntegratedStorageConfigurationService\",Name=\"" + ir +
                                  "_IntegratedStorageConfigurationService\",SystemCreationClassName=\"QVK_IntegratedRAIDController\","
                                  "SystemName=\"" + ir + "\"";
    std::string const irExtent = "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"65535_";
    std::string const irExtentTail = "\",SystemCreationClassName=\"QVK_IntegratedRAID\",SystemName=\"" + ir + "\"";
    out.clear();
    ASSERT_EQ("0", invoke(irService, "CreateOrModifyStoragePool",
                          {"Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + ir + "_RAID 1 Default Storage Setting\"",
                           "InExtents:ref[]=" + integrated::joined({irExtent + "4" + irExtentTail, irExtent + "5" + irExtentTail})},
                          &out));
    std::string const irPool = integrated::local(integrated::outOf(out, "Pool"));
    setTjDriveState(IR_ID, 1, QV_PD_STATE_OFFLINE);

    struct Row {
        const char* name;
        bool integratedRaid;  // the integrated-RAID library's disk fills, else the card's
        std::string path;
        std::string method;
        std::vector<std::string> args;
        const char* done;  // the answer of the call when it is kept
    };
    std::vector<std::string> const irSpare = spares(ir, "QVK_IntegratedRAID", "65535_2");
    std::vector<std::string> const cardSpare = spares(SAS0, "QVK_QuorvanHBA", "252_10");
    std::vector<Row> const rows = {
        {"a creation", false, SERVICE, "CreateOrModifyElementFromStoragePool",
         {"InPool:ref=" + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=lost"}, "4096"},
        {"a volume's return", false, SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + kept}, "0"},
        {"a self-check", false, selfCheck, "RunDiagnostic", {}, "0"},
        {"a spare assignment", false, cardSpare[0], "AssignSpares", {cardSpare[1]}, "0"},
        {"a spare assignment on the integrated-RAID controller", true, irSpare[0], "AssignSpares", {irSpare[1]}, "0"},
        {"a creation on the integrated-RAID controller", true, irService, "CreateOrModifyElementFromStoragePool",
         {"InPool:ref=" + irPool, "ElementType:uint16=2", "Size:uint64=1073741824"}, "4096"},
        // The volume the row before made.
        {"a volume's return on the integrated-RAID controller", true, irService, "ReturnToStoragePool",
         {"TheElement:ref=$TheElement"}, "0"},
        {"a rebuild on the integrated-RAID controller", true, spares(ir, "QVK_IntegratedRAID", "65535_1")[0],
         "RebuildStorageExtent", {"Target:ref=" + irExtent + "1" + irExtentTail}, "4096"},
    };
    std::string made;  // the TheElement of the last call answered as done that made one
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.args;
        for (std::string& arg : args)
            if (std::string::size_type const at = arg.find("$TheElement"); at != std::string::npos)
                arg.replace(at, std::strlen("$TheElement"), made);
        std::vector<std::string> const before = listing();
        (row.integratedRaid ? tjFull : simFull)(1);
        std::vector<std::string> failed;
        std::string const answer = invoke(row.path, row.method, args, &failed);
        EXPECT_NE(row.done, answer) << "answered as done";
        EXPECT_EQ("4", answer) << "not the method's answer Failed";
        EXPECT_EQ("<absent>", integrated::outOf(failed, "Job")) << "a job was given for a call that failed";
        EXPECT_EQ(before, listing()) << "the provider lists what the card does not hold";
        nextRun(topology);
        EXPECT_EQ(before, listing()) << "a start lists what was answered as failed";

        (row.integratedRaid ? tjFull : simFull)(0);
        std::vector<std::string> done;
        ASSERT_EQ(row.done, invoke(row.path, row.method, args, &done)) << "the disk has room again";
        if (std::string const element = integrated::outOf(done, "TheElement"); element != "<absent>")
            made = integrated::local(element);
        std::string const job = integrated::outOf(done, "Job");
        if (job != "<absent>") {
            EXPECT_TRUE(jobs.insert(job).second) << "job given twice: " << job;
        }
        std::vector<std::string> const after = listing();
        EXPECT_NE(before, after) << "the call changed nothing";
        nextRun(topology);
        EXPECT_EQ(after, listing()) << "a start lost what was answered as done";
    }
}

// The integrated-RAID library's state as a forced serialisation gives it, and its state file's text.
std::string tjStateText() {
    auto const stateText = integrated::tjControl<uint32_t (*)(char*, uint32_t)>("VeltolibTjStateText");
    std::string text(stateText(nullptr, 0) + 1, '\0');
    text.resize(stateText(&text[0], static_cast<uint32_t>(text.size())));
    return text;
}
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The integrated-RAID library writes its state file after a command that changed the state, the
// state as it is then, and leaves it alone after the reads of a client listing what the provider
// shows (the file replaced, as a write replaces it, would be another file: another inode). A drive
// added by the test control, which logs no event, is written with the next command.
TEST_F(CardStateHostTest, TheIntegratedRaidStateFileIsWrittenOnlyOnAChange) {
    std::string const state = m_Dir + "/veltolibtj-state.txt";
    ASSERT_EQ(0, ::setenv("VELTOLIBTJ_STATE", state.c_str(), 1));
    nextRun("{}");
    auto const setDriveState = integrated::tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t)>("VeltolibTjSetDriveState");
    auto const addDrive = integrated::tjControl<uint32_t (*)(uint32_t, uint16_t, uint16_t, uint16_t)>("VeltolibTjAddDrive");
    ASSERT_EQ(0u, setDriveState(IR_ID, 2, QV_PD_STATE_UNCONFIGURED_BAD));
    struct stat written {};
    ASSERT_EQ(0, ::stat(state.c_str(), &written)) << "the change wrote the file";
    EXPECT_EQ(tjStateText(), fileText(state));
    const char* const reads[] = {"QVK_IntegratedRAIDController", "QVK_DiskDrive", "QVK_StorageVolume", "QVK_StoragePool",
                                 "QVK_DiskExtent", "QVK_ControllerFirmwareIdentity"};
    for (const char* cls : reads)
        EXPECT_EQ(0, instances(cls).rc) << cls;
    struct stat after {};
    ASSERT_EQ(0, ::stat(state.c_str(), &after));
    EXPECT_EQ(written.st_ino, after.st_ino) << "a read wrote the state file";
    ASSERT_EQ(0u, setDriveState(IR_ID, 2, QV_PD_STATE_UNCONFIGURED_GOOD));
    ASSERT_EQ(0, ::stat(state.c_str(), &after));
    EXPECT_NE(written.st_ino, after.st_ino) << "the change did not write the file";
    EXPECT_EQ(tjStateText(), fileText(state));
    ASSERT_EQ(0u, addDrive(IR_ID, 40, QV_PD_STATE_UNCONFIGURED_GOOD, 0));
    EXPECT_EQ(0, instances("QVK_IntegratedRAIDController").rc);
    EXPECT_EQ(tjStateText(), fileText(state)) << "the added drive is not in the file";
}

} // namespace
} // namespace ctrltest
