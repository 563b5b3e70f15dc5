// The diagnostic providers through the CIM host stand-in over the simulated card: the self-check
// test and its RunDiagnostic (the test time a settings instance names, the job reference and the
// call recorded on the job), the self-check settings with their creation, deletion and lifecycle
// indications, and the default drive diagnostic with its RunDiagnostic.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "tests/cim/DeliveredIndications.h"

#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/JobComponents.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace diagtest {
namespace {

using ctrltest::contains;
using ctrltest::IR_ID;
using ctrltest::IT_ID;
using ctrltest::itemWith;
using ctrltest::pathOf;
using ctrltest::prop;

// The self-check command; its first mailbox word carries the test time.
constexpr uint32_t SELF_CHECK_OPCODE = 0x01120100;

class DiagnosticProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    std::string selfCheckPath(uint32_t ctrlId) {
        return "root/qvk:QVK_SelfCheckTest.CreationClassName=\"QVK_SelfCheckTest\",Name=\"Quorvan:SelfCheckTest\","
               "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
               sasOf(ctrlId) + "\"";
    }
    std::string diskDiagnosticPath(uint32_t ctrlId) {
        return "root/qvk:QVK_DiskDefaultDiagnostic.CreationClassName=\"QVK_DiskDefaultDiagnostic\","
               "Name=\"QVK:DiskDefaultDiagnostic\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
               sasOf(ctrlId) + "\"";
    }
    static std::string settingsPath(const std::string& id) {
        return "root/qvk:QVK_SelfCheckSettings.InstanceID=\"" + id + "\"";
    }
    cimhost::Answer createSettings(const std::string& id, const std::vector<std::string>& more) {
        std::vector<std::string> arguments{"InstanceID=" + id};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return m_Host->createInstance("root/qvk:QVK_SelfCheckSettings", arguments);
    }
    // The test time of the last self-check command controller `ctrlId` received.
    static uint32_t lastTestTime(uint32_t ctrlId) {
        std::vector<uint8_t> const mbox = ctrltest::lastDcmd(ctrlId, SELF_CHECK_OPCODE);
        if (mbox.size() < 4)
            return 0xFFFFFFFFu;
        return uint32_t(mbox[0]) | uint32_t(mbox[1]) << 8 | uint32_t(mbox[2]) << 16 | uint32_t(mbox[3]) << 24;
    }
    // The text attribute `id` of the job of `type` whose job id is `jobId`; "<no job>" without one.
    static std::string jobText(const std::type_info& type, const std::string& jobId, int id) {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
        for (fwk::dtype::RepositoryObject* job : *jobs)
            if (job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == jobId)
                return job->getAttribute(id) == nullptr ? "<absent>" : job->getValueAttributeStr(id);
        return "<no job>";
    }
    // The job id a "Job" out-parameter names (its InstanceID key).
    static std::string jobIdOf(const std::vector<std::string>& out) {
        for (std::string const& item : out) {
            std::string::size_type const at = item.find("InstanceID=\"");
            if (contains(item, "out Job = ") && at != std::string::npos) {
                std::string::size_type const start = at + 12;
                return item.substr(start, item.find('"', start) - start);
            }
        }
        return "<none>";
    }
};

// ---- the self-check test ----

TEST_F(DiagnosticProvidersTest, TheSelfCheckTestListsTheControllerLineAndIsFoundForAnyController) {
    cimhost::Answer const listed = instances("QVK_SelfCheckTest");
    ASSERT_EQ(0, listed.rc) << listed.message;
    ASSERT_EQ(2u, listed.items.size());
    std::string const test = itemWith(listed.items, sasOf(0));
    EXPECT_EQ("QVK_QuorvanHBA", prop(test, "SystemCreationClassName")) << test;
    EXPECT_EQ("Quorvan:SelfCheckTest", prop(test, "Name"));
    EXPECT_EQ("QVK_SelfCheckTest", prop(test, "CreationClassName"));
    EXPECT_EQ("Self-Check Test", prop(test, "ElementName"));
    EXPECT_EQ("{2,5}", prop(test, "Characteristics"));
    EXPECT_EQ("QVK:Diagnostics Profile_1.2.0", prop(test, "RegisteredProfile_InstanceID"));
    EXPECT_TRUE(contains(itemWith(listed.items, sasOf(1)), "Quorvan:SelfCheckTest"));
    EXPECT_TRUE(itemWith(listed.items, sasOf(IR_ID)).empty());

    // A get finds an integrated-RAID controller by its SAS address, under the same keys.
    cimhost::Answer const ir = m_Host->getInstance(selfCheckPath(IR_ID));
    ASSERT_EQ(0, ir.rc) << ir.message;
    EXPECT_EQ("QVK_QuorvanHBA", prop(ir.items.at(0), "SystemCreationClassName"));
    EXPECT_EQ(6, m_Host->getInstance(selfCheckPath(0).substr(0, selfCheckPath(0).size() - 2) + "F\"").rc);
}

TEST_F(DiagnosticProvidersTest, RunDiagnosticRunsTheSelfCheckAndRecordsTheCallOnItsJob) {
    for (const char* method : {"RunDiagnostic", "RUNDIAGNOSTIC", "rundiagnostic"}) {
        SCOPED_TRACE(method);
        std::vector<std::string> out;
        ASSERT_EQ("0", invoke(selfCheckPath(0), method, {"ManagedElement:ref=" + selfCheckPath(0).substr(9)}, &out));
        ASSERT_EQ(2u, out.size());
        EXPECT_TRUE(contains(out[1], "QVK_SelfCheckJob")) << out[1];
        std::string const jobId = jobIdOf(out);
        EXPECT_EQ("rundiagnostic", jobText(typeid(vxk::dtype::SelfCheckJobComponent), jobId, 12));
        EXPECT_EQ("0", jobText(typeid(vxk::dtype::SelfCheckJobComponent), jobId, 11));
        EXPECT_EQ(5u, lastTestTime(0));  // no settings named: the default
    }
    std::vector<std::string> out;
    EXPECT_EQ("1", invoke(selfCheckPath(0), "RunDiagnostics", {}, &out));
    EXPECT_EQ(1u, out.size());
    // An integrated-RAID controller runs no self-check: the controller object refuses (code 2).
    EXPECT_EQ(2, m_Host->invokeMethod(selfCheckPath(IR_ID), "RunDiagnostic", {}).rc);
    cimhost::Answer const unknown =
        m_Host->invokeMethod(selfCheckPath(0).substr(0, selfCheckPath(0).size() - 2) + "F\"", "RunDiagnostic", {});
    // A path that names no controller is refused before the method runs.
    EXPECT_EQ(6, unknown.rc) << unknown.message;
}

TEST_F(DiagnosticProvidersTest, TheNamedSettingsGiveTheTestTimeAndOnlyACountTheCommandCarriesIsSent) {
    ASSERT_EQ(0, createSettings("Long", {"LoopControlParameter:string[]=10|20"}).rc);
    uint32_t const sent = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
    EXPECT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + settingsPath("Long").substr(9)}));
    EXPECT_EQ(10u, lastTestTime(0));
    EXPECT_EQ(sent + 1, ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));

    struct Row {
        const char* time;
        const char* answer;
    };
    Row const rows[] = {{"0", "0"},   {"2147483647", "0"}, {"2147483648", "5"}, {"4294967301", "5"},
                        {"-1", "5"},  {"ten", "5"},        {" 7", "5"},         {"7s", "5"}};
    int n = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.time);
        std::string const id = "Time" + std::to_string(n++);
        ASSERT_EQ(0, createSettings(id, {std::string("LoopControlParameter:string[]=") + row.time}).rc);
        uint32_t const before = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
        EXPECT_EQ(row.answer, invoke(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + settingsPath(id).substr(9)}));
        bool const sentOne = std::string(row.answer) == "0";
        EXPECT_EQ(before + (sentOne ? 1 : 0), ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));
        if (sentOne)
            EXPECT_EQ(std::to_string(lastTestTime(0)), row.time);
    }
    // Settings that do not exist fail the call (not found), the command is not sent.
    uint32_t const before = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
    EXPECT_EQ(6, m_Host->invokeMethod(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + settingsPath("None").substr(9)}).rc);
    EXPECT_EQ(before, ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));
}

// ---- the self-check settings ----

TEST_F(DiagnosticProvidersTest, EveryControllerLineControllerHasDefaultSettings) {
    cimhost::Answer const listed = instances("QVK_SelfCheckSettings");
    ASSERT_EQ(0, listed.rc) << listed.message;
    for (const char* id : {"Quorvan:SelfCheckTest0", "Quorvan:SelfCheckTest1"}) {
        SCOPED_TRACE(id);
        std::string const settings = itemWith(listed.items, std::string("InstanceID=\"") + id + "\"");
        ASSERT_FALSE(settings.empty());
        EXPECT_EQ("Quorvan self-check diagnostic", prop(settings, "ElementName"));
        EXPECT_EQ("{4}", prop(settings, "LoopControl"));
        EXPECT_EQ("{5}", prop(settings, "LoopControlParameter"));
        EXPECT_EQ("Quorvan:SelfCheckTest", prop(settings, "Name"));
    }
}

TEST_F(DiagnosticProvidersTest, CreationsAreCheckedAndStoredAndDeletionsSpareTheDefaults) {
    cimhost::Answer const made = createSettings("A", {"ElementName=E", "LoopControl:uint16[]=4|3", "LoopControlParameter:string[]=10|11"});
    ASSERT_EQ(0, made.rc) << made.message;
    ASSERT_EQ(1u, made.items.size());
    EXPECT_TRUE(contains(made.items[0], "InstanceID=\"A\"")) << made.items[0];
    cimhost::Answer const got = m_Host->getInstance(settingsPath("A"));
    ASSERT_EQ(0, got.rc) << got.message;
    EXPECT_EQ("E", prop(got.items[0], "ElementName"));
    EXPECT_EQ("{4}", prop(got.items[0], "LoopControl"));
    EXPECT_EQ("{10}", prop(got.items[0], "LoopControlParameter"));
    EXPECT_EQ("Quorvan:SelfCheckTest", prop(got.items[0], "Name"));

    ASSERT_EQ(0, createSettings("B", {"LoopControlParameter:string[]=3"}).rc);
    cimhost::Answer const plain = m_Host->getInstance(settingsPath("B"));
    // An empty ElementName is stored; the binding sends no empty text to the server.
    EXPECT_EQ("<absent>", prop(plain.items.at(0), "ElementName")) << plain.items.at(0);
    EXPECT_EQ("{4}", prop(plain.items.at(0), "LoopControl"));

    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int rc;
    };
    Row const refused[] = {
        {"no InstanceID", {"LoopControlParameter:string[]=3"}, 4},
        {"InstanceID in use", {"InstanceID=A", "LoopControlParameter:string[]=3"}, 4},
        {"a default's InstanceID", {"InstanceID=Quorvan:SelfCheckTest0", "LoopControlParameter:string[]=3"}, 4},
        {"LoopControl changed", {"InstanceID=C", "LoopControl:uint16[]=2", "LoopControlParameter:string[]=3"}, 4},
        {"no LoopControlParameter", {"InstanceID=C"}, 4},
        {"LoopControlParameter empty", {"InstanceID=C", "LoopControlParameter:string[]="}, 4},
    };
    std::size_t const stored = instances("QVK_SelfCheckSettings").items.size();
    for (Row const& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rc, m_Host->createInstance("root/qvk:QVK_SelfCheckSettings", row.arguments).rc);
    }
    EXPECT_EQ(stored, instances("QVK_SelfCheckSettings").items.size());

    for (const char* id : {"Quorvan:SelfCheckTest", "Quorvan:SelfCheckTest0", "Quorvan:SelfCheckTest1"}) {
        SCOPED_TRACE(id);
        cimhost::Answer const kept = m_Host->deleteInstance(settingsPath(id));
        EXPECT_EQ(1, kept.rc);
        EXPECT_TRUE(contains(kept.message, "cannot delete default instance")) << kept.message;
    }
    EXPECT_EQ(0, m_Host->getInstance(settingsPath("Quorvan:SelfCheckTest0")).rc);
    cimhost::Answer const unknown = m_Host->deleteInstance(settingsPath("Z"));
    EXPECT_EQ(1, unknown.rc);
    EXPECT_TRUE(contains(unknown.message, "settings object not found")) << unknown.message;

    // Deleted, the name is free again.
    ASSERT_EQ(0, m_Host->deleteInstance(settingsPath("A")).rc);
    EXPECT_EQ(6, m_Host->getInstance(settingsPath("A")).rc);
    EXPECT_EQ(0, createSettings("A", {"LoopControlParameter:string[]=7"}).rc);
}

TEST_F(DiagnosticProvidersTest, CreationAndDeletionRaiseLifecycleIndicationsOfTheOwningController) {
    enableIndications();
    std::size_t const before = cimtest::deliveredIndications(*m_Host).size();
    ASSERT_EQ(0, createSettings("Watched", {"LoopControlParameter:string[]=9"}).rc);
    std::vector<std::string> const created = indicationsOf(before, "QVK_InstCreation", "QVK_SelfCheckSettings");
    ASSERT_EQ(1u, created.size());
    EXPECT_TRUE(contains(created[0], "InstanceID=\"Watched\"")) << created[0];
    EXPECT_TRUE(contains(created[0], "IndicationIdentifier = " + sasOf(0) + "_")) << created[0];
    std::size_t const mid = cimtest::deliveredIndications(*m_Host).size();
    ASSERT_EQ(0, m_Host->deleteInstance(settingsPath("Watched")).rc);
    EXPECT_EQ(1u, indicationsOf(mid, "QVK_InstDeletion", "QVK_SelfCheckSettings").size());
}

// ---- the default drive diagnostic ----

TEST_F(DiagnosticProvidersTest, TheDiskDiagnosticListsEveryControllerWithItsSystemClass) {
    cimhost::Answer const listed = instances("QVK_DiskDefaultDiagnostic");
    ASSERT_EQ(0, listed.rc) << listed.message;
    EXPECT_EQ(4u, listed.items.size());
    struct Row {
        uint32_t ctrl;
        const char* systemClass;
    };
    for (Row const row : {Row{0, "QVK_QuorvanHBA"}, Row{IR_ID, "QVK_IntegratedRAID"}, Row{IT_ID, "QVK_InitiatorTargetController"}}) {
        SCOPED_TRACE(row.systemClass);
        std::string const diag = itemWith(listed.items, sasOf(row.ctrl));
        EXPECT_EQ(row.systemClass, prop(diag, "SystemCreationClassName")) << diag;
        EXPECT_EQ("QVK:DiskDefaultDiagnostic", prop(diag, "Name"));
        EXPECT_EQ("DiskDefaultDiagnostic", prop(diag, "ElementName"));
        EXPECT_EQ("{2,5}", prop(diag, "Characteristics"));
    }
}

TEST_F(DiagnosticProvidersTest, RunDiagnosticTestsTheNamedDriveAndRefusesWhatNamesNone) {
    std::string const drive = itemWith(names("QVK_DiskDrive").items, "252_4");
    ASSERT_FALSE(drive.empty());
    ASSERT_TRUE(contains(drive, sasOf(0))) << drive;
    std::string const drivePath = drive.substr(drive.find(':') + 1);
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(diskDiagnosticPath(0), "RunDiagnostic", {"ManagedElement:ref=" + drivePath}, &out));
    ASSERT_EQ(2u, out.size());
    EXPECT_TRUE(contains(out[1], "QVK_DiskDefaultDiagnosticJob")) << out[1];
    std::string const jobId = jobIdOf(out);
    EXPECT_EQ("4", jobText(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), jobId, 4));  // the tested drive
    EXPECT_EQ("rundiagnostic", jobText(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), jobId, 11));

    std::string otherController = drivePath;
    otherController.replace(otherController.find(sasOf(0)), sasOf(0).size(), sasOf(1));
    std::string lowerCase = drivePath;
    lowerCase.replace(lowerCase.find(sasOf(0)), sasOf(0).size(), sasOf(0).substr(0, 8));
    std::string noDevice = "QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\",SystemName=\"" + sasOf(0) + "\"";
    std::string otherClass = drivePath;
    otherClass.replace(0, std::string("QVK_DiskDrive").size(), "QVK_TapeDrive");
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
    };
    Row const refused[] = {
        {"no ManagedElement", {}},
        {"a null ManagedElement", {"ManagedElement:null="}},
        {"a drive of another controller", {"ManagedElement:ref=" + otherController}},
        {"another SystemName", {"ManagedElement:ref=" + lowerCase}},
        {"no DeviceID", {"ManagedElement:ref=" + noDevice}},
        {"no disk drive", {"ManagedElement:ref=" + otherClass}},
    };
    for (Row const& row : refused) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> none;
        EXPECT_EQ("5", invoke(diskDiagnosticPath(0), "RunDiagnostic", row.arguments, &none));
        EXPECT_EQ(1u, none.size());
    }
    EXPECT_EQ("1", invoke(diskDiagnosticPath(0), "RunDiagnostics", {"ManagedElement:ref=" + drivePath}));
}

} // namespace
} // namespace diagtest
