// The diagnostic providers through the CIM host stand-in over the simulated card: the self-check
// test and its RunDiagnostic (the test time a settings instance names, the job reference and the
// call recorded on the job), the self-check settings with their creation, deletion and lifecycle
// indications, and the default drive diagnostic with its RunDiagnostic.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/SelfCheckRunFixture.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/StoredObjectEdits.h"

#include "cim/prov/smi13/dod/diagnostics/DiagnosticDescriptionProviders.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/diagnostics/QelaSupportServiceProvider.h"

#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/dtype/Controller.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/SelfCheckSettings.h"
#include "vxk/dtype/ComponentUtil.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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

// Each test works from two sides. Requests go through m_Host as a client would send them, and the
// helpers here read the outcome straight from the repository (jobs, controller objects) or from
// the commands the simulated card received. Comparing the two shows whether a provider only
// answered well or really did the work. The helpers return marker texts or values such as "<no
// job>" instead of throwing, so a missing object shows up as a failed comparison in the test that
// asked.
class DiagnosticProvidersTest : public SelfCheckRunTest {
protected:
    // SystemCreationClassName is fixed to the class of the controller line, so the path fits
    // controllers 0 and 1. The listing gives the integrated-RAID and initiator-target controllers
    // another system class, and they would need another text here.
    std::string diskDiagnosticPath(uint32_t ctrlId) {
        return "root/qvk:QVK_DiskDefaultDiagnostic.CreationClassName=\"QVK_DiskDefaultDiagnostic\","
               "Name=\"QVK:DiskDefaultDiagnostic\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
               sasOf(ctrlId) + "\"";
    }
    // The id goes between the quotes unescaped, so it must hold no quote itself. Tests that pass
    // the path as a reference argument often cut the first nine characters, which are "root/qvk:",
    // and send just the class name and keys.
    static std::string settingsPath(const std::string& id) {
        return "root/qvk:QVK_SelfCheckSettings.InstanceID=\"" + id + "\"";
    }
    // Arguments are texts of the form name=value or name:type[]=a|b, with InstanceID put first.
    // The answer is returned unchecked, so the caller has to look at rc. A test of a creation
    // without InstanceID can't use this helper and calls the host directly.
    cimhost::Answer createSettings(const std::string& id, const std::vector<std::string>& more) {
        std::vector<std::string> arguments{"InstanceID=" + id};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return m_Host->createInstance("root/qvk:QVK_SelfCheckSettings", arguments);
    }
    // The test time of the last self-check command controller `ctrlId` received.
    static uint32_t lastTestTime(uint32_t ctrlId) {
        // The time is read from the command the card received, not from the job, so it proves what
        // was really sent. A mailbox with fewer than four bytes gives 0xFFFFFFFF, which lies above
        // 2147483647, the largest time the tests see accepted, and so can't pass for a real one.
        std::vector<uint8_t> const mbox = ctrltest::lastDcmd(ctrlId, SELF_CHECK_OPCODE);
        if (mbox.size() < 4)
            return 0xFFFFFFFFu;
        // The word is little-endian: the bytes 0A 00 00 00 give 10. Each byte is widened to
        // uint32_t before its shift, because a plain byte would be promoted to a signed int and a
        // value of 0x80 or more shifted by 24 would not fit in it.
        return uint32_t(mbox[0]) | uint32_t(mbox[1]) << 8 | uint32_t(mbox[2]) << 16 | uint32_t(mbox[3]) << 24;
    }
    // The text attribute `id` of the job of `type` whose job id is `jobId`; "<no job>" without one.
    static std::string jobText(const std::type_info& type, const std::string& jobId, int id) {
        // The lock is taken before the list and, being declared first, is released after the list
        // is destroyed. The list hands out raw pointers to repository objects, so the whole walk
        // and the reading of the attribute have to stay under it. "<no job>" and "<absent>" keep a
        // missing job apart from a job that lacks the attribute.
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
        for (fwk::dtype::RepositoryObject* job : *jobs)
            if (job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == jobId)
                return job->getAttribute(id) == nullptr ? "<absent>" : job->getValueAttributeStr(id);
        return "<no job>";
    }
    // The number of a job made up by a test: one the controllers' job counter hands out, so that
    // it is no number of a job the controllers made in this process (a job made up under a
    // controller's number would replace that job).
    static std::string madeUpJobNumber() { return std::to_string(fwk::dtype::JobComponent::getJobCounter()); }
    // The sequence numbers self-check job `jobId` holds, in their order.
    static std::vector<std::string> resultNumbers(const std::string& jobId) {
        // An empty result can mean that there is no such job, that the job has no collection of
        // numbers, or that the collection is empty. Callers that need numbers therefore assert
        // that the result is not empty before they use front() or back().
        std::vector<std::string> numbers;
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::SelfCheckJobComponent)));
        for (fwk::dtype::RepositoryObject* job : *jobs) {
            if (job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) != jobId)
                continue;
            // The numbers sit in one collection attribute of the job. When the job is found
            // without that attribute the search stops, since looking at further jobs could add
            // nothing.
            fwk::dtype::CollectionAttribute* held = job->getCollectionAttribute(vxk::dtype::SelfCheckJobComponent::KEY_SEQ_NUM);
            if (held == nullptr)
                break;
            fwk::dtype::CollectionIterator it(*held);
            while (it.hasNext())
                numbers.push_back(it.nextValue()->getStrValue(false));
        }
        return numbers;
    }
    // The self-check service records as a client lists them, checked for what every listing must
    // hold however its jobs were made: each record listed once in both listings; each name
    // answering a get with the record's own controller and job; each record paired once with its
    // controller's log and once with its job's setting record, and each such pair answering a get.
    // The records' jobs, by InstanceID.
    std::map<std::string, std::string> serviceRecordJobs() {
        // The map goes from a record's InstanceID to its job and is built from the full listing
        // first. The names, the single gets and the two associations are then measured against it,
        // so a record missing from any one of these views fails here, and callers need only
        // compare the returned map with the jobs they expect.
        std::map<std::string, std::string> jobs;
        cimhost::Answer const records = instances("QVK_SelfCheckServiceRecord");
        EXPECT_EQ(0, records.rc) << records.message;
        // emplace leaves an existing entry alone and returns false in second, so a record listed
        // twice fails here while the job of its first appearance is kept for the later
        // comparisons.
        for (std::string const& record : records.items)
            EXPECT_TRUE(jobs.emplace(prop(record, "InstanceID"), prop(record, "Job")).second) << "listed twice: " << record;
        cimhost::Answer const listed = names("QVK_SelfCheckServiceRecord");
        EXPECT_EQ(0, listed.rc) << listed.message;
        std::set<std::string> named;
        for (std::string const& name : listed.items) {
            SCOPED_TRACE(name);
            std::string const key = cim::adap::CimObjectPath(name).getKey("InstanceID").getValue();
            EXPECT_TRUE(named.insert(key).second) << "named twice";
            cimhost::Answer const one = m_Host->getInstance(name);
            EXPECT_EQ(0, one.rc) << one.message;
            if (one.rc != 0 || one.items.empty())
                continue;
            // The key is the controller's SAS address, "_" and the event number, so cutting at the
            // last "_" leaves the address: "A_12" gives "A". A key without "_" would be compared
            // whole, because rfind then returns npos and substr takes the entire text.
            EXPECT_EQ(key.substr(0, key.rfind('_')), prop(one.items.at(0), "SystemName"));
            // A name that the full listing did not hold is turned into "<not enumerated>", which
            // matches no job, so the failure message tells this case from a record that has the
            // wrong job.
            auto const enumerated = jobs.find(key);
            EXPECT_EQ(enumerated == jobs.end() ? "<not enumerated>" : enumerated->second, prop(one.items.at(0), "Job"));
        }
        // Together with the look-up of each name above, equal sizes mean that both listings hold
        // the same records. The helper therefore doesn't suit a job whose event the card has lost:
        // that record is still named but no longer listed as an instance.
        EXPECT_EQ(jobs.size(), named.size());
        // The two associations are checked by the same code and differ in the names of their ends.
        // The record sits under recordRole, and what it is paired with sits under farRole.
        struct Pairing {
            const char* association;
            const char* recordRole;
            const char* farRole;
        };
        for (Pairing const pairing : {Pairing{"QVK_SelfCheckLogManagesRecord", "Record", "Log"},
                                      Pairing{"QVK_CorrespondingSettingDataRecord", "DataRecord", "SettingsRecord"}}) {
            SCOPED_TRACE(pairing.association);
            cimhost::Answer const pairs = names(pairing.association);
            EXPECT_EQ(0, pairs.rc) << pairs.message;
            std::map<std::string, std::string> farEnds;  // record InstanceID -> far end's InstanceID
            for (std::string const& pair : pairs.items) {
                cim::adap::CimObjectPath const path(pair);
                // The value of a reference key is itself an object path in text form, so it is
                // parsed once more to get at the class and the InstanceID of the end it names.
                cim::adap::CimObjectPath const record(path.getKey(pairing.recordRole).getValue());
                // These associations can pair records of other classes too. They are skipped so
                // that the count below compares service records alone.
                if (!contains(record.getClassName(), "SelfCheckServiceRecord"))
                    continue;
                std::string const key = record.getKey("InstanceID").getValue();
                std::string const farEnd =
                    cim::adap::CimObjectPath(path.getKey(pairing.farRole).getValue()).getKey("InstanceID").getValue();
                EXPECT_TRUE(farEnds.emplace(key, farEnd).second) << "paired twice: " << pair;
                EXPECT_EQ(0, m_Host->getInstance(pair).rc) << pair;
            }
            // The sizes are compared before the loop on purpose. The loop reads farEnds[key], and
            // operator[] adds an empty entry for a key that is not there, which would make the map
            // grow and hide a missing pair from a later count. In the loop such an empty entry
            // fails as a mismatch.
            EXPECT_EQ(jobs.size(), farEnds.size());
            for (auto const& [key, job] : jobs) {
                SCOPED_TRACE(key);
                // The log is the controller's (its SAS address), the setting record the job's.
                EXPECT_EQ(pairing.farRole == std::string("Log") ? key.substr(0, key.rfind('_')) : job, farEnds[key]);
            }
        }
        return jobs;
    }
    // The controller object of a controller of the line; null when there is none.
    static vxk::dtype::QuorvanHba* controllerObject(uint32_t ctrlId) {
        // Tests that make up a job need this object as the job's controller and assert that it is
        // not null first. It is the controller's hardware object, which is kept apart from the
        // vxk::dtype::Controller inventory object of the same card.
        for (auto* hba : cimtest::objectsOf<vxk::dtype::QuorvanHba>())
            if (hba->getControllerId() == ctrlId)
                return hba;
        return nullptr;
    }
};

// ---- the self-check test ----

TEST_F(DiagnosticProvidersTest, TheSelfCheckTestListsTheControllerLineAndIsFoundForAnyController) {
    // The simulated system has four controllers and the listing holds the two of the line, 0 and
    // 1. The integrated-RAID one must be missing here although a get answers for it further down,
    // so the listing is narrower than the look-up.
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
    // The path ends in the address and a quote. Dropping its last two characters and adding F and
    // a quote changes the last character of the address and nothing else, so the path is well
    // formed but names no controller. The test relies on the real address not ending in F.
    EXPECT_EQ(6, m_Host->getInstance(selfCheckPath(0).substr(0, selfCheckPath(0).size() - 2) + "F\"").rc);
}

// The method name is taken in any case, yet the job records it in lower case. Each round starts a
// run of its own, so the job id is taken afresh from the output before the job's attributes are
// read.
TEST_F(DiagnosticProvidersTest, RunDiagnosticRunsTheSelfCheckAndRecordsTheCallOnItsJob) {
    for (const char* method : {"RunDiagnostic", "RUNDIAGNOSTIC", "rundiagnostic"}) {
        SCOPED_TRACE(method);
        std::vector<std::string> out;
        ASSERT_EQ("0", invoke(selfCheckPath(0), method, {"ManagedElement:ref=" + selfCheckPath(0).substr(9)}, &out));
        // The output holds the return value first and then the job reference, so two entries mean
        // that a job was started. A refused call leaves just the first entry.
        ASSERT_EQ(2u, out.size());
        EXPECT_TRUE(contains(out[1], "QVK_SelfCheckJob")) << out[1];
        std::string const jobId = jobIdOf(out);
        // The attribute numbers belong to the job's type. A self-check job holds the recorded
        // method name under 12, while the drive diagnostic's job holds it under 11, so a number
        // can't be carried over from one type to the other.
        EXPECT_EQ("rundiagnostic", jobText(typeid(vxk::dtype::SelfCheckJobComponent), jobId, 12));
        EXPECT_EQ("0", jobText(typeid(vxk::dtype::SelfCheckJobComponent), jobId, 11));
        EXPECT_EQ(5u, lastTestTime(0));  // no settings named: the default
    }
    std::vector<std::string> out;
    // A method name that is not known is answered inside the call, with return value 1 and no
    // output parameter. The two refusals below are different: they come back as the status of the
    // request itself, 2 from the controller object and 6 for the unresolved path.
    EXPECT_EQ("1", invoke(selfCheckPath(0), "RunDiagnostics", {}, &out));
    EXPECT_EQ(1u, out.size());
    // An integrated-RAID controller runs no self-check: the controller object refuses (code 2).
    EXPECT_EQ(2, m_Host->invokeMethod(selfCheckPath(IR_ID), "RunDiagnostic", {}).rc);
    cimhost::Answer const unknown =
        m_Host->invokeMethod(selfCheckPath(0).substr(0, selfCheckPath(0).size() - 2) + "F\"", "RunDiagnostic", {});
    // A path that names no controller is refused before the method runs.
    EXPECT_EQ(6, unknown.rc) << unknown.message;
}

// The settings are resolved when the diagnostic runs. Creating them accepts any text as
// LoopControlParameter, so the check of the time belongs to RunDiagnostic, and the command counter
// of the card shows whether a refusal came before anything was sent.
TEST_F(DiagnosticProvidersTest, TheNamedSettingsGiveTheTestTimeAndOnlyACountTheCommandCarriesIsSent) {
    // The list has two entries, 10 and 20, and just the first becomes the test time: the mailbox
    // below holds 10, and the counter grows by one, not by two.
    ASSERT_EQ(0, createSettings("Long", {"LoopControlParameter:string[]=10|20"}).rc);
    uint32_t const sent = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
    EXPECT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + settingsPath("Long").substr(9)}));
    EXPECT_EQ(10u, lastTestTime(0));
    EXPECT_EQ(sent + 1, ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));

    struct Row {
        const char* time;
        const char* answer;
    };
    // The accepted range ends at 2147483647, which is 2^31 - 1; one more is refused. 4294967301 is
    // 2^32 + 5 and would turn into a harmless-looking 5 if it were cut to 32 bits, so it must be
    // refused by its full value. The texts " 7" and "7s" show that the whole text has to be a
    // number, without blanks or trailing letters.
    Row const rows[] = {{"0", "0"},   {"2147483647", "0"}, {"2147483648", "5"}, {"4294967301", "5"},
                        {"-1", "5"},  {"ten", "5"},        {" 7", "5"},         {"7s", "5"}};
    int n = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.time);
        // Each row gets an InstanceID of its own, Time0, Time1 and so on, because a creation under
        // an InstanceID that is in use is refused and would end the test.
        std::string const id = "Time" + std::to_string(n++);
        ASSERT_EQ(0, createSettings(id, {std::string("LoopControlParameter:string[]=") + row.time}).rc);
        // The counter is read after the creation and just before the call, so the difference below
        // belongs to this row alone.
        uint32_t const before = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
        EXPECT_EQ(row.answer, invoke(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + settingsPath(id).substr(9)}));
        bool const sentOne = std::string(row.answer) == "0";
        EXPECT_EQ(before + (sentOne ? 1 : 0), ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));
        if (sentOne) {
            // The mailbox value is turned back into text and compared with what the settings held,
            // so a value changed on its way to the card would show, for instance 2147483647
            // arriving as another number.
            EXPECT_EQ(std::to_string(lastTestTime(0)), row.time);
        }
    }
    // Settings that do not exist fail the call (not found), the command is not sent.
    uint32_t const before = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
    // Settings that can't be found end the request with status 6. Settings that exist but hold an
    // unusable time end it with return value 5, so a client can tell the two apart.
    EXPECT_EQ(6, m_Host->invokeMethod(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + settingsPath("None").substr(9)}).rc);
    EXPECT_EQ(before, ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));
}

// The settings named are asked of the instance provider of their class, whatever the class: its
// instance's LoopControlParameter gives the time, its own failure is the call's, and an instance
// without that list fails its read. Only a class no instance provider serves is "Failed to get
// settings provider". Nothing reaches the controller unless the settings gave a time.
TEST_F(DiagnosticProvidersTest, TheNamedSettingsAreAskedOfTheInstanceProviderOfTheirClass) {
    // The setting record of a run is keyed by its job id, which runSelfCheck returns. This first
    // run was given no settings and so used 5 seconds or counts of the default, and its record
    // hands that 5 on when it is named as the settings of a later run.
    std::string const record = "root/qvk:QVK_SelfCheckSettingRecord.InstanceID=\"" + runSelfCheck(0) + "\"";
    ASSERT_EQ(0, createSettings("Twelve", {"LoopControlParameter:string[]=12"}).rc);
    std::string const eventLog = itemWith(names("QVK_EventLog").items, sasOf(0));
    ASSERT_FALSE(eventLog.empty());
    // A row describes either an answered call or a failed request. With status 0 the answer field
    // is compared with the return value, and with another status it is searched for in the
    // message. testTime can use 0 for "no command" because no row expects a time of 0 to be sent.
    struct Row {
        const char* name;
        std::string setting;
        int status;           // the request's CIM status, 0: it answered
        const char* answer;   // the return value, or a text the status message holds
        uint32_t testTime;    // the time sent, 0: no command
    };
    std::vector<Row> const rows = {
        {"self-check settings", settingsPath("Twelve"), 0, "0", 12},
        {"self-check settings, the class in another case",
         "root/qvk:qvk_SELFCHECKsettings.InstanceID=\"Twelve\"", 0, "0", 12},
        {"the settings record of an earlier run", record, 0, "0", 5},
        {"an event log: no LoopControlParameter", eventLog, 1,
         "Attempt to get collection value on uninitialized CimValue or instance CimValue.", 0},
        {"an event log that is not there",
         "root/qvk:QVK_EventLog.CreationClassName=\"QVK_EventLog\",Name=\"QVK_EventLog_0000000000000001\"", 6,
         "Object Path could not be resolved", 0},
        {"a class no provider serves", "root/qvk:QVK_NoSuchSettings.InstanceID=\"Twelve\"", 1,
         "Failed to get settings provider", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t const before = ctrltest::dcmdCount(0, SELF_CHECK_OPCODE);
        // The reference keeps its "root/qvk:" here, while other tests cut it off, so both forms
        // are covered as arguments.
        cimhost::Answer const a =
            m_Host->invokeMethod(selfCheckPath(0), "RunDiagnostic", {"DiagSetting:ref=" + row.setting});
        EXPECT_EQ(row.status, a.rc) << a.message;
        if (row.status == 0) {
            ASSERT_FALSE(a.items.empty());
            EXPECT_EQ(std::string("return = ") + row.answer, a.items[0]);
        } else {
            EXPECT_TRUE(contains(a.message, row.answer)) << a.message;
        }
        // The counter is checked for the failing rows too. Without this a provider could start a
        // self-check with the default time and still report the failure, and the status alone
        // would not show it.
        EXPECT_EQ(before + (row.testTime != 0 ? 1 : 0), ctrltest::dcmdCount(0, SELF_CHECK_OPCODE));
        if (row.testTime != 0) {
            EXPECT_EQ(row.testTime, lastTestTime(0));
        }
    }
}

// ---- the self-check settings ----

TEST_F(DiagnosticProvidersTest, EveryControllerLineControllerHasDefaultSettings) {
    // The InstanceIDs of the defaults are the name of the test followed by a number, one per
    // controller of the line, while their Name property stays without the number and equals the
    // Name of the test they belong to.
    cimhost::Answer const listed = instances("QVK_SelfCheckSettings");
    ASSERT_EQ(0, listed.rc) << listed.message;
    for (const char* id : {"Quorvan:SelfCheckTest0", "Quorvan:SelfCheckTest1"}) {
        SCOPED_TRACE(id);
        // The search text includes both quotes around the id, so an InstanceID that merely begins
        // with the same text can't be taken for the default.
        std::string const settings = itemWith(listed.items, std::string("InstanceID=\"") + id + "\"");
        ASSERT_FALSE(settings.empty());
        EXPECT_EQ("Quorvan self-check diagnostic", prop(settings, "ElementName"));
        EXPECT_EQ("{4}", prop(settings, "LoopControl"));
        EXPECT_EQ("{5}", prop(settings, "LoopControlParameter"));
        EXPECT_EQ("Quorvan:SelfCheckTest", prop(settings, "Name"));
    }
}

// The test goes through the life of a setting in order: two accepted creations, the refused ones,
// the refused deletions, and last the deletion of "A" and its creation anew. The refusal for an
// InstanceID in use depends on "A" from the first step still being there.
TEST_F(DiagnosticProvidersTest, CreationsAreCheckedAndStoredAndDeletionsSpareTheDefaults) {
    // Both lists carry a second entry, and just the first of each is stored: LoopControl 4|3 reads
    // back as {4} and LoopControlParameter 10|11 as {10}.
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

    // "B" leaves out ElementName and LoopControl. The creation still succeeds, and LoopControl
    // reads back as {4}, so that value is filled in when a client doesn't name it.
    // LoopControlParameter has no such default, as the refused rows show.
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
    // Each row breaks one rule and keeps the others, so the status 4 can be put down to that rule.
    // The rows that use "C" can share the id because none of them may leave a setting behind.
    Row const refused[] = {
        {"no InstanceID", {"LoopControlParameter:string[]=3"}, 4},
        {"InstanceID in use", {"InstanceID=A", "LoopControlParameter:string[]=3"}, 4},
        {"a default's InstanceID", {"InstanceID=Quorvan:SelfCheckTest0", "LoopControlParameter:string[]=3"}, 4},
        {"LoopControl changed", {"InstanceID=C", "LoopControl:uint16[]=2", "LoopControlParameter:string[]=3"}, 4},
        {"no LoopControlParameter", {"InstanceID=C"}, 4},
        {"LoopControlParameter empty", {"InstanceID=C", "LoopControlParameter:string[]="}, 4},
    };
    // The number of settings is taken before the refused creations and compared after them. A
    // refusal that came too late, after the setting had been stored, would pass the status check
    // and fail here.
    std::size_t const stored = instances("QVK_SelfCheckSettings").items.size();
    for (Row const& row : refused) {
        SCOPED_TRACE(row.name);
        // The host is called directly because createSettings would put in an InstanceID, and the
        // first row must go without one.
        EXPECT_EQ(row.rc, m_Host->createInstance("root/qvk:QVK_SelfCheckSettings", row.arguments).rc);
    }
    EXPECT_EQ(stored, instances("QVK_SelfCheckSettings").items.size());

    // The stored default settings are refused; "Quorvan:SelfCheckTest" names no stored setting,
    // so it is not found before the guard is asked.
    for (const char* id : {"Quorvan:SelfCheckTest0", "Quorvan:SelfCheckTest1"}) {
        SCOPED_TRACE(id);
        cimhost::Answer const kept = m_Host->deleteInstance(settingsPath(id));
        EXPECT_EQ(1, kept.rc);
        // The deletion fails with the general status 1, which could have many causes, so the
        // message is checked as well to make sure that it was the guard for default settings that
        // refused.
        EXPECT_TRUE(contains(kept.message, "cannot delete default instance")) << kept.message;
    }
    EXPECT_EQ(6, m_Host->deleteInstance(settingsPath("Quorvan:SelfCheckTest")).rc);
    EXPECT_EQ(0, m_Host->getInstance(settingsPath("Quorvan:SelfCheckTest0")).rc);
    // A setting that is not there is not found (6), nor is a path without its key.
    for (std::string const& path : {settingsPath("Z"), std::string("root/qvk:QVK_SelfCheckSettings")}) {
        SCOPED_TRACE(path);
        cimhost::Answer const unknown = m_Host->deleteInstance(path);
        EXPECT_EQ(6, unknown.rc);
        EXPECT_EQ("Object Path could not be resolved", unknown.message);
    }

    // Deleted, the name is free again.
    ASSERT_EQ(0, m_Host->deleteInstance(settingsPath("A")).rc);
    EXPECT_EQ(6, m_Host->getInstance(settingsPath("A")).rc);
    EXPECT_EQ(0, createSettings("A", {"LoopControlParameter:string[]=7"}).rc);
}

// Creation and deletion are each watched from a mark: the number of indications delivered so far
// is taken first, and just those after it are searched. Indications must be enabled before the
// creation, or there would be nothing to find.
TEST_F(DiagnosticProvidersTest, CreationAndDeletionRaiseLifecycleIndicationsOfTheOwningController) {
    enableIndications();
    std::size_t const before = cimtest::deliveredIndications(*m_Host).size();
    cimhost::Answer const made = createSettings("Watched", {"LoopControlParameter:string[]=9"});
    ASSERT_EQ(0, made.rc) << made.message;
    std::vector<std::string> const created = indicationsOf(before, "QVK_InstCreation", "QVK_SelfCheckSettings");
    ASSERT_EQ(1u, created.size());
    EXPECT_TRUE(contains(created[0], "InstanceID=\"Watched\"")) << created[0];
    // The object belongs to the first controller of the line the repository holds.
    uint32_t owner = 0xFFFFFFFFu;
    // The owner is read from the stored object itself, by way of its top-level system, and not
    // assumed to be controller 0. The start value 0xFFFFFFFF stands for "not found" and is ruled
    // out by the assertion before it could be used to look up an address.
    for (auto* settings : cimtest::objectsOf<vxk::dtype::SelfCheckSettings>())
        if (settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_INSTANCE_ID) == "Watched")
            owner = dynamic_cast<vxk::dtype::InternalController*>(settings->getTopLevelSystem())->getControllerId();
    ASSERT_NE(0xFFFFFFFFu, owner);
    // The identifier of the indication starts with the SAS address of the controller that owns the
    // object and a "_", so a client can see from it which controller the change belongs to.
    EXPECT_TRUE(contains(created[0], "IndicationIdentifier = " + sasOf(owner) + "_")) << created[0];
    // A new mark is taken here, so that the creation indication is not looked through again when
    // the deletion is counted.
    std::size_t const mid = cimtest::deliveredIndications(*m_Host).size();
    ASSERT_EQ(0, m_Host->deleteInstance(settingsPath("Watched")).rc);
    EXPECT_EQ(1u, indicationsOf(mid, "QVK_InstDeletion", "QVK_SelfCheckSettings").size());
}

// ---- the default drive diagnostic ----

TEST_F(DiagnosticProvidersTest, TheDiskDiagnosticListsEveryControllerWithItsSystemClass) {
    cimhost::Answer const listed = instances("QVK_DiskDefaultDiagnostic");
    ASSERT_EQ(0, listed.rc) << listed.message;
    // The drive diagnostic is listed for all four controllers, unlike the self-check test with its
    // two. The three rows below cover one controller of each system class; controller 1 is of the
    // same line as controller 0.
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

// One real drive path is the starting point, and each refused path is made from it by a single
// change. Running the unchanged path first shows that it works, so a refusal can be put down to
// the change.
TEST_F(DiagnosticProvidersTest, RunDiagnosticTestsTheNamedDriveAndRefusesWhatNamesNone) {
    std::string const drive = itemWith(names("QVK_DiskDrive").items, "252_4");
    ASSERT_FALSE(drive.empty());
    // The drive must belong to controller 0, and its path must hold that controller's address. The
    // replacements below search for the address, and std::string::replace would throw if find
    // returned npos.
    ASSERT_TRUE(contains(drive, sasOf(0))) << drive;
    // The first colon ends the namespace, so what follows it is the class name with its keys,
    // which is the form the reference argument takes in these calls.
    std::string const drivePath = drive.substr(drive.find(':') + 1);
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(diskDiagnosticPath(0), "RunDiagnostic", {"ManagedElement:ref=" + drivePath}, &out));
    ASSERT_EQ(2u, out.size());
    EXPECT_TRUE(contains(out[1], "QVK_DiskDefaultDiagnosticJob")) << out[1];
    std::string const jobId = jobIdOf(out);
    // The drive is called 252_4 by its listing, and the job holds just the 4, the part after the
    // "_", as the device it tested.
    EXPECT_EQ("4", jobText(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), jobId, 4));  // the tested drive
    EXPECT_EQ("rundiagnostic", jobText(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), jobId, 11));

    std::string otherController = drivePath;
    otherController.replace(otherController.find(sasOf(0)), sasOf(0).size(), sasOf(1));
    // The SystemName of this path is cut to the first eight characters of the address. It is a
    // beginning of the right value but not the value, so it shows that the name is compared as a
    // whole.
    std::string lowerCase = drivePath;
    lowerCase.replace(lowerCase.find(sasOf(0)), sasOf(0).size(), sasOf(0).substr(0, 8));
    std::string noDevice = "QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\",SystemName=\"" + sasOf(0) + "\"";
    // Just the class name is exchanged and the keys stay those of a real drive, so the class of
    // the reference must be looked at and not its keys alone.
    std::string otherClass = drivePath;
    otherClass.replace(0, std::string("QVK_DiskDrive").size(), "QVK_TapeDrive");
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
    };
    // Every row ends with return value 5 and without a job. A missing or wrong ManagedElement is
    // thus an answer of the method and not a failed request, unlike a diagnostic path that names
    // no controller.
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
        // One entry is the return value alone. A second one would be a job reference, which would
        // mean that a test had been started in spite of the refusal.
        EXPECT_EQ(1u, none.size());
    }
    EXPECT_EQ("1", invoke(diskDiagnosticPath(0), "RunDiagnostics", {"ManagedElement:ref=" + drivePath}));
}

// ---- the completion records ----

TEST_F(DiagnosticProvidersTest, EachEndedRunHasACompletionRecordPairedByItsControllerAndJob) {
    // One run of each diagnostic is made on controller 0. Each job id is taken from the output
    // before the same vector is used for the next call.
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {}, &out));
    std::string const selfJob = jobIdOf(out);
    std::string const drive = itemWith(names("QVK_DiskDrive").items, "252_4");
    ASSERT_EQ("0", invoke(diskDiagnosticPath(0), "RunDiagnostic", {"ManagedElement:ref=" + drive.substr(drive.find(':') + 1)}, &out));
    std::string const diskJob = jobIdOf(out);

    cimhost::Answer const selfRecords = instances("QVK_SelfCheckCompletionRecord");
    ASSERT_EQ(0, selfRecords.rc) << selfRecords.message;
    ASSERT_EQ(1u, selfRecords.items.size());
    std::string const self = selfRecords.items[0];
    std::string const selfKey = prop(self, "InstanceID");
    // The InstanceID of a self-check completion record is the job id, a "_" and a further part.
    // The disk default completion record further down has the job id alone as its key, so the two
    // classes have to be looked up differently.
    EXPECT_EQ(selfJob + "_", selfKey.substr(0, selfJob.size() + 1)) << self;
    EXPECT_EQ(sasOf(0), prop(self, "SystemName"));  // the InstanceID of the controller's logs
    EXPECT_EQ(selfJob, prop(self, "Job"));
    // The uint16 of the DMTF class, as the disk default record: 2 for a run that completed.
    EXPECT_EQ("2", prop(self, "CompletionState"));
    EXPECT_EQ("{217}", prop(self, "ErrorCode"));
    EXPECT_EQ("{0}", prop(self, "ErrorCount"));
    EXPECT_EQ("QVK_QuorvanHBA", prop(self, "ManagedElementName"));
    EXPECT_EQ("Quorvan:SelfCheckTest", prop(self, "ServiceName"));
    EXPECT_EQ("00000001000000.000000:000", prop(self, "ExpirationDate"));
    EXPECT_NE("<absent>", prop(self, "RecordData"));  // the description of the run's completion event
    // The look-up takes any text after the job number and "_", but the record answers only to its
    // own key.
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_SelfCheckCompletionRecord.InstanceID=\"" + selfJob + "_x\"").rc);
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_SelfCheckCompletionRecord.InstanceID=\"_" + selfJob + "\"").rc);
    // A run that ended in error (state 10) is listed with the failed state, 5.
    {
        vxk::dtype::QuorvanHba* controller = controllerObject(0);
        ASSERT_NE(nullptr, controller);
        std::string const number = madeUpJobNumber();
        // The made-up number serves both as the object's OID and as its job id, as later look-ups
        // by job id need. Controller 0 becomes the job's controller, and from there the records
        // take their SystemName.
        auto* failed = new vxk::dtype::SelfCheckJobComponent(computl::Util::makeOid("", number.c_str()),
                                                             std::stoul(number), 0, controller, "5");
        auto* numbers = new fwk::dtype::CollectionAttribute();
        numbers->addElement(computl::Util::makeStringValue("4000000000"));
        // The numbers have to be set, since an ended self-check job without them gets no
        // completion record at all. The event itself need not exist on the card for this record to
        // be listed, so a number that is not in use will do.
        failed->updateJobSeqNum(numbers);
        failed->updateJobComponent(10, 100);
        // The finished job enters the repository by a creation event delivered within a
        // transaction. State and numbers are set before that, so the providers meet the job in its
        // final form.
        cimtest::inTransaction(
            [failed](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, failed); });
        // The line break after the number closes the search text, so that "Job = 12" is not found
        // in the record of job 123.
        std::string const record = itemWith(instances("QVK_SelfCheckCompletionRecord").items, "Job = " + number + "\n");
        EXPECT_EQ("5", prop(record, "CompletionState")) << record;
    }

    cimhost::Answer const diskRecords = instances("QVK_DiskDefaultCompletionRecord");
    ASSERT_EQ(0, diskRecords.rc) << diskRecords.message;
    // The failed job made up above is a self-check job, so the disk default listing still holds
    // the one record of the drive that was tested.
    ASSERT_EQ(1u, diskRecords.items.size());
    std::string const disk = diskRecords.items[0];
    EXPECT_EQ(diskJob, prop(disk, "InstanceID"));
    EXPECT_EQ(diskJob, prop(disk, "Job"));
    EXPECT_EQ(sasOf(0), prop(disk, "SystemName"));
    EXPECT_EQ("252_4", prop(disk, "ManagedElementName"));
    EXPECT_EQ("2", prop(disk, "CompletionState"));
    EXPECT_EQ("QVK:DiskDefaultDiagnostic", prop(disk, "ServiceName"));
    EXPECT_EQ("Disk default diagnostic complete", prop(disk, "RecordData"));
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_DiskDefaultCompletionRecord.InstanceID=\"" + diskJob + "\"").rc);
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_DiskDefaultCompletionRecord.InstanceID=\"" + diskJob + "_\"").rc);

    // The run's setting record: named by the completion record's Job, on the same controller.
    cimhost::Answer const setting = m_Host->getInstance("root/qvk:QVK_SelfCheckSettingRecord.InstanceID=\"" + selfJob + "\"");
    ASSERT_EQ(0, setting.rc) << setting.message;
    std::string const record = setting.items.at(0);
    EXPECT_EQ(sasOf(0), prop(record, "SystemName"));
    EXPECT_EQ("{4}", prop(record, "LoopControl"));
    EXPECT_EQ("{5}", prop(record, "LoopControlParameter"));
    EXPECT_EQ("00000001000000.000000:000", prop(record, "ResultPersistence"));
    std::string const element = prop(record, "ElementName");
    EXPECT_TRUE(contains(element, ") self-check diagnostic setting record")) << element;
    // The record's name starts with the name of its controller, followed by "(". The text in front
    // of that bracket is compared with the same number of characters of the controller's
    // ElementName, so the check doesn't depend on what stands inside the brackets.
    EXPECT_EQ(element.substr(0, element.find('(')), prop(instanceOf("QVK_QuorvanHBA", sasOf(0)), "ElementName").substr(0, element.find('(')));
    // The setting record is keyed by the job id alone. The completion record's key, which is that
    // id with "_" and more behind it, must not find it.
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_SelfCheckSettingRecord.InstanceID=\"" + selfKey + "\"").rc);
}

// The full record takes data from the controller's inventory object, and the name needs the job
// alone. Taking the inventory object away while the job stays separates the two: the listing drops
// to one record and still answers with status 0.
TEST_F(DiagnosticProvidersTest, EverySelfCheckJobHasASettingRecordUnlessItsControllerIsGone) {
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {}, &out));
    std::string const kept = jobIdOf(out);
    ASSERT_EQ("0", invoke(selfCheckPath(1), "RunDiagnostic", {}, &out));
    ASSERT_EQ(2u, instances("QVK_SelfCheckSettingRecord").items.size());
    // Controller 1's inventory object goes; its job stays.
    fwk::dtype::RepositoryObject* inventory = nullptr;
    for (auto* controller : cimtest::objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS) == sasOf(1))
            inventory = controller;
    ASSERT_NE(nullptr, inventory);
    // The deletion event carries a new object with the OID and the top-level system of the stored
    // one. These identify the object to be removed, so the pointer found above is not delivered
    // itself.
    cimtest::inTransaction([inventory](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            id, new vxk::dtype::Controller(inventory->getOID(), inventory->getTopLevelSystem()));
    });
    cimhost::Answer const records = instances("QVK_SelfCheckSettingRecord");
    ASSERT_EQ(0, records.rc) << records.message;
    ASSERT_EQ(1u, records.items.size());
    EXPECT_EQ(kept, prop(records.items[0], "InstanceID"));
    EXPECT_EQ(2u, names("QVK_SelfCheckSettingRecord").items.size());  // names read the job alone
}

TEST_F(DiagnosticProvidersTest, ASelfCheckJobWithoutResultEventsLeavesOnlyItsOwnRecordOut) {
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {}, &out));
    std::string const good = jobIdOf(out);
    // An ended self-check job whose result events were never recorded.
    vxk::dtype::QuorvanHba* controller = controllerObject(0);
    ASSERT_NE(nullptr, controller);
    std::string const number = madeUpJobNumber();
    auto* empty = new vxk::dtype::SelfCheckJobComponent(computl::Util::makeOid("", number.c_str()),
                                                        std::stoul(number), 0, controller, "5");
    // The job is given an ended state, but updateJobSeqNum is not called on it. That call is what
    // separates this job from the made-up jobs that do get a completion record.
    empty->updateJobComponent(7, 100);
    cimtest::inTransaction([empty](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, empty); });

    cimhost::Answer const records = instances("QVK_SelfCheckCompletionRecord");
    ASSERT_EQ(0, records.rc) << records.message;
    // The listing succeeds and holds the good run's record, so one job that can't be described
    // doesn't spoil the answer for the others. The names leave it out as well, which differs from
    // the setting records, whose names need less than the record does.
    ASSERT_EQ(1u, records.items.size());
    EXPECT_EQ(good, prop(records.items[0], "Job"));
    EXPECT_EQ(1u, names("QVK_SelfCheckCompletionRecord").items.size());
    // Named alone, the job still fails as it cannot be described.
    EXPECT_EQ(1, m_Host->getInstance("root/qvk:QVK_SelfCheckCompletionRecord.InstanceID=\"" + number + "_1\"").rc);
}

// ---- the service records ----

TEST_F(DiagnosticProvidersTest, EachSelfCheckResultEventIsAServiceRecordFoundOnItsOwnController) {
    // One run on each controller gives two jobs whose event numbers overlap. A number alone
    // therefore doesn't identify a record, and the address in front of it has to decide which
    // controller's event is meant.
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {}, &out));
    std::string const job0 = jobIdOf(out);
    ASSERT_EQ("0", invoke(selfCheckPath(1), "RunDiagnostic", {}, &out));
    std::string const job1 = jobIdOf(out);

    cimhost::Answer const records = instances("QVK_SelfCheckServiceRecord");
    ASSERT_EQ(0, records.rc) << records.message;
    ASSERT_GE(records.items.size(), 2u);
    EXPECT_EQ(records.items.size(), names("QVK_SelfCheckServiceRecord").items.size());
    // The event numbers are collected per controller for the check after the loop. That check
    // writes them as a text with a space on both sides of each number, so that 12 is not found
    // inside 112.
    std::vector<std::string> numbers0;
    std::vector<std::string> numbers1;
    for (std::string const& record : records.items) {
        SCOPED_TRACE(record);
        std::string const sas = prop(record, "SystemName");  // the InstanceID of the controller's logs
        ASSERT_TRUE(sas == sasOf(0) || sas == sasOf(1));
        EXPECT_EQ(sas == sasOf(0) ? job0 : job1, prop(record, "Job"));  // its setting record's InstanceID
        std::string const key = prop(record, "InstanceID");
        // The address and its "_" are confirmed before the rest of the key is taken as the event
        // number; otherwise a key of another form would put a wrong text into the lists below.
        ASSERT_EQ(sas + "_", key.substr(0, sas.size() + 1));
        (sas == sasOf(0) ? numbers0 : numbers1).push_back(key.substr(sas.size() + 1));
        EXPECT_EQ("2", prop(record, "RecordType"));
        EXPECT_EQ("{1}", prop(record, "ErrorCount"));
        EXPECT_EQ("QVK_QuorvanHBA", prop(record, "ManagedElementName"));
        EXPECT_EQ("Quorvan:SelfCheckTest", prop(record, "ServiceName"));
        EXPECT_EQ("00000001000000.000000:000", prop(record, "ExpirationDate"));
        EXPECT_NE("<absent>", prop(record, "RecordData"));
        EXPECT_NE("<absent>", prop(record, "CreationTimeStamp"));

        // Read back by its own path: the same controller's event, also where the other
        // controller's run holds the same sequence number.
        cimhost::Answer const one = m_Host->getInstance("root/qvk:QVK_SelfCheckServiceRecord.InstanceID=\"" + key + "\"");
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(sas, prop(one.items.at(0), "SystemName"));
        EXPECT_EQ(prop(record, "Job"), prop(one.items.at(0), "Job"));
        // ErrorCode and RecordData come from the event, SystemName and Job from the run. Comparing
        // all four makes sure that the get didn't join one controller's run with the event of the
        // other.
        EXPECT_EQ(prop(record, "ErrorCode"), prop(one.items.at(0), "ErrorCode"));
        EXPECT_EQ(prop(record, "RecordData"), prop(one.items.at(0), "RecordData"));
    }
    ASSERT_FALSE(numbers0.empty());
    ASSERT_FALSE(numbers1.empty());
    // The two cards number their events alike, so the read-backs above had two jobs to choose from.
    EXPECT_TRUE(contains(" " + [&] { std::string all; for (auto const& n : numbers1) all += n + " "; return all; }(),
                         " " + numbers0.front() + " "))
        << "the controllers share no sequence number";

    struct Row {
        const char* name;
        std::string key;
        int rc;
    };
    // The rows vary a key that is known to be good, and the last row is that key unchanged. Its
    // status 0 shows that the number really exists, so the earlier refusals are due to the form or
    // the prefix of the key. A leading zero leaves the number the same but not the text, and the
    // text is what counts.
    Row const rows[] = {
        {"no \"_\"", numbers0.front(), 6},
        {"the number with a leading zero", sasOf(0) + "_0" + numbers0.front(), 6},
        {"a number no run holds", sasOf(0) + "_4000000000", 6},
        // The look-up takes the first run holding the number, but the record answers only to its own key.
        {"a prefix that names no controller", "any_" + numbers0.front(), 6},
        {"its own key", sasOf(0) + "_" + numbers0.front(), 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rc, m_Host->getInstance("root/qvk:QVK_SelfCheckServiceRecord.InstanceID=\"" + row.key + "\"").rc);
    }
}

TEST_F(DiagnosticProvidersTest, SelfChecksInARowEachListTheResultEventsOfTheirOwnRunOnce) {
    // Three runs in a row on controller 0, one on controller 1: each run's last result event is
    // the newest event when the next run starts, and is none of that next run's results.
    std::vector<std::string> const jobs0 = {runSelfCheck(0), runSelfCheck(0), runSelfCheck(0)};
    std::string const job1 = runSelfCheck(1);
    std::map<std::string, std::string> expected;  // InstanceID -> job
    std::vector<std::string> previous;
    for (std::string const& job : jobs0) {
        SCOPED_TRACE(job);
        std::vector<std::string> const numbers = resultNumbers(job);
        ASSERT_FALSE(numbers.empty());
        if (!previous.empty()) {
            // The first result of a run must be newer than the last one of the run before. The
            // loop after it also looks for each earlier number by value, so a number in the wrong
            // place of the list would be found too.
            EXPECT_GT(std::stoul(numbers.front()), std::stoul(previous.back()));
            for (std::string const& number : previous)
                EXPECT_TRUE(std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                    << "the previous run's result " << number;
        }
        for (std::string const& number : numbers)
            expected.emplace(sasOf(0) + "_" + number, job);
        previous = numbers;
    }
    for (std::string const& number : resultNumbers(job1))
        expected.emplace(sasOf(1) + "_" + number, job1);
    // Comparing whole maps finds a missing record, one too many and a record under the wrong job
    // at once. The expected side is built from the numbers the jobs hold in the repository, the
    // other side from what a client is told.
    EXPECT_EQ(expected, serviceRecordJobs());
}

TEST_F(DiagnosticProvidersTest, StoredSelfCheckJobsSharingAResultEventListItsRecordOnceUnderTheFirstJob) {
    // Four result events on controller 0, and two ended jobs over them whose windows overlap, as
    // an earlier release stored them: the second job's window began at the first job's last
    // event. The jobs come back from repository.xml as stored.
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    constexpr uint16_t PASS = 215;
    constexpr uint16_t DONE = 217;
    constexpr uint16_t LOCALE_CONTROLLER = 0x20;
    std::vector<std::string> events;
    // logEvent returns the sequence number of the new event, and the texts are kept in the order
    // of logging. The entries 0 to 3 are therefore pass, done, pass, done in ascending order.
    for (uint16_t code : {PASS, DONE, PASS, DONE})
        events.push_back(std::to_string(card.logEvent(0, code, LOCALE_CONTROLLER, 0, "stored run")));
    // Handled before the provider stops: started again, it is told only of later events.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0, 120));
    vxk::dtype::QuorvanHba* controller = controllerObject(0);
    ASSERT_NE(nullptr, controller);
    // The function stores one ended job with the given event numbers on controller 0 and returns
    // the job's number, under which its results and records are looked up later.
    auto store = [controller](const std::vector<std::string>& numbers) {
        std::string const number = madeUpJobNumber();
        auto* job = new vxk::dtype::SelfCheckJobComponent(computl::Util::makeOid("", number.c_str()),
                                                          std::stoul(number), 0, controller, "5");
        auto* held = new fwk::dtype::CollectionAttribute();
        for (std::string const& event : numbers)
            held->addElement(computl::Util::makeStringValue(event.c_str()));
        job->updateJobSeqNum(held);
        job->updateJobComponent(7, 100);
        cimtest::inTransaction([job](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, job); });
        return number;
    };
    std::vector<std::string> const firstEvents = {events[0], events[1]};
    std::vector<std::string> const secondEvents = {events[1], events[2], events[3]};
    std::string const first = store(firstEvents);
    std::string const second = store(secondEvents);
    // Stopping everything and creating the providers again makes them read the jobs from the
    // stored repository. Without this step the test would see the objects it has just put in and
    // nothing of how stored data is treated.
    m_Host->cleanupAll(true);
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    // Stored data keeps its numbers.
    EXPECT_EQ(firstEvents, resultNumbers(first));
    EXPECT_EQ(secondEvents, resultNumbers(second));
    // A run now: its window starts after the stored jobs' last event.
    std::string const now = runSelfCheck(0);
    std::vector<std::string> const nowEvents = resultNumbers(now);
    ASSERT_FALSE(nowEvents.empty());
    EXPECT_GT(std::stoul(nowEvents.front()), std::stoul(events[3]));

    // The two stored jobs hold five numbers between them but give four records, because events[1]
    // is in both. Its one record goes to the first job, and the second job keeps events[2] and
    // events[3].
    std::map<std::string, std::string> expected = {
        {sasOf(0) + "_" + events[0], first},
        {sasOf(0) + "_" + events[1], first},
        {sasOf(0) + "_" + events[2], second},
        {sasOf(0) + "_" + events[3], second},
    };
    for (std::string const& event : nowEvents)
        expected.emplace(sasOf(0) + "_" + event, now);
    EXPECT_EQ(expected, serviceRecordJobs());
}

TEST_F(DiagnosticProvidersTest, AResultEventTheCardNoLongerHoldsLeavesOnlyItsOwnServiceRecordOut) {
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {}, &out));
    std::string const good = jobIdOf(out);
    cimhost::Answer const before = instances("QVK_SelfCheckServiceRecord");
    ASSERT_EQ(0, before.rc) << before.message;
    ASSERT_FALSE(before.items.empty());
    // An ended self-check job of controller 0 whose one result event the card does not hold.
    vxk::dtype::QuorvanHba* controller = controllerObject(0);
    ASSERT_NE(nullptr, controller);
    std::string const number = madeUpJobNumber();
    auto* lost = new vxk::dtype::SelfCheckJobComponent(computl::Util::makeOid("", number.c_str()), std::stoul(number),
                                                       0, controller, "5");
    auto* numbers = new fwk::dtype::CollectionAttribute();
    // This number is far above those the card gives to its events, so the job names a result that
    // can't be read back. The job is otherwise a normal ended one, with state and numbers set.
    numbers->addElement(computl::Util::makeStringValue("4000000000"));
    lost->updateJobSeqNum(numbers);
    lost->updateJobComponent(7, 100);
    cimtest::inTransaction([lost](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, lost); });

    cimhost::Answer const records = instances("QVK_SelfCheckServiceRecord");
    ASSERT_EQ(0, records.rc) << records.message;
    EXPECT_EQ(before.items.size(), records.items.size());
    for (std::string const& record : records.items) {
        SCOPED_TRACE(record);
        EXPECT_EQ(good, prop(record, "Job"));
    }
    // The names grow by one although the instances don't: a name is put together from the job's
    // controller and number, and the event is not needed until the record itself is described. The
    // get below then fails with a message that says just that.
    EXPECT_EQ(before.items.size() + 1, names("QVK_SelfCheckServiceRecord").items.size());
    cimhost::Answer const gone = m_Host->getInstance("root/qvk:QVK_SelfCheckServiceRecord.InstanceID=\"" + sasOf(0) + "_4000000000\"");
    EXPECT_EQ(6, gone.rc);
    EXPECT_TRUE(contains(gone.message, "event is not available")) << gone.message;
}

TEST_F(DiagnosticProvidersTest, EachDiskDiagnosticIsAServiceRecordThatOnlyAPassedTestAnswersByPath) {
    std::vector<std::string> out;
    std::string const drive = itemWith(names("QVK_DiskDrive").items, "252_4");
    ASSERT_EQ("0", invoke(diskDiagnosticPath(0), "RunDiagnostic", {"ManagedElement:ref=" + drive.substr(drive.find(':') + 1)}, &out));
    // The passed run is made first and supplies the record that a get can find. The second job is
    // made up, since the simulated drive passes its test and a job in state 10 is needed for
    // comparison.
    std::string const passed = jobIdOf(out);
    // A test still running (or failed: its state stays 10) of a drive that is gone.
    vxk::dtype::QuorvanHba* controller = controllerObject(0);
    ASSERT_NE(nullptr, controller);
    std::string const number = madeUpJobNumber();
    // The 77 is the device the job claims to have tested, and no such drive exists on controller
    // 0. The case thus combines an unfinished state with a drive that can't be named.
    auto* running = new vxk::dtype::DiskDefaultDiagnosticJobComponent(computl::Util::makeOid("", number.c_str()),
                                                                      std::stoul(number), 77, controller, "5");
    running->updateJobComponent(10, 50);
    cimtest::inTransaction([running](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, running); });
    // The state is read back from the repository because everything below depends on it: the job
    // must still be in state 10 after its creation event has been handled.
    ASSERT_EQ("10", jobText(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), number, 5));

    cimhost::Answer const records = instances("QVK_DiskDefaultServiceRecord");
    ASSERT_EQ(0, records.rc) << records.message;
    ASSERT_EQ(2u, records.items.size());
    std::string const good = itemWith(records.items, "InstanceID=\"" + passed + "\"");
    std::string const open = itemWith(records.items, "InstanceID=\"" + number + "\"");
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(open.empty());
    struct Row {
        const char* name;
        std::string record;
        std::string job;
        const char* data;
        const char* code;
        const char* element;
        int rcByPath;
    };
    // Both jobs are listed, the unfinished one as "Test failed" with code 1, but a get by path
    // answers for the passed one alone and gives 6 for the other. A client that goes from the
    // listing to single gets must expect this.
    Row const rows[] = {
        {"passed", good, passed, "Test passed", "{0}", "252_4", 0},
        {"running, drive gone", open, number, "Test failed", "{1}", "<absent>", 6},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.job, prop(row.record, "Job"));
        EXPECT_EQ(sasOf(0), prop(row.record, "SystemName"));  // the InstanceID of the controller's logs
        EXPECT_EQ(row.data, prop(row.record, "RecordData"));
        EXPECT_EQ(row.code, prop(row.record, "ErrorCode"));
        EXPECT_EQ("{1}", prop(row.record, "ErrorCount"));
        EXPECT_EQ(row.element, prop(row.record, "ManagedElementName"));
        EXPECT_EQ("QVKDiskDefaultDiagnostic", prop(row.record, "ServiceName"));
        EXPECT_EQ("2", prop(row.record, "RecordType"));
        EXPECT_EQ("00000001000000.000000:000", prop(row.record, "ExpirationDate"));
        EXPECT_EQ(row.rcByPath, m_Host->getInstance("root/qvk:QVK_DiskDefaultServiceRecord.InstanceID=\"" + row.job + "\"").rc);
    }
    // The counter has just handed out this number, so no job carries it, and the 6 here means an
    // unknown job and not an unfinished one.
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_DiskDefaultServiceRecord.InstanceID=\"" + madeUpJobNumber() + "\"").rc);
    // The job has blanked the element of its vanished drive: that names no drive (not device 0),
    // for the completion record either.
    EXPECT_EQ("", jobText(typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), number, 4));
    std::string const completion = itemWith(instances("QVK_DiskDefaultCompletionRecord").items, "InstanceID=\"" + number + "\"");
    ASSERT_FALSE(completion.empty());
    EXPECT_EQ("<absent>", prop(completion, "ManagedElementName"));
}

// ---- the logs, identities and capabilities ----

TEST_F(DiagnosticProvidersTest, EachControllerHasTheLogsOfItsDiagnosticsUnderItsSasAddress) {
    cimhost::Answer const disk = instances("QVK_DiskDefaultDiagnosticLog");
    cimhost::Answer const self = instances("QVK_SelfCheckDiagnosticLog");
    ASSERT_EQ(0, disk.rc) << disk.message;
    ASSERT_EQ(0, self.rc) << self.message;
    // The drive diagnostic has a log on each of the four controllers and the self-check on the two
    // of its line. The InstanceID is the bare SAS address in both classes, so the class name is
    // what tells the two logs of one controller apart.
    EXPECT_EQ(4u, disk.items.size());
    EXPECT_EQ(2u, self.items.size());
    std::string const diskLog = itemWith(disk.items, sasOf(0));
    std::string const selfLog = itemWith(self.items, sasOf(0));
    EXPECT_EQ(sasOf(0), prop(diskLog, "InstanceID"));
    EXPECT_EQ(sasOf(0), prop(selfLog, "InstanceID"));
    EXPECT_EQ("Diagnostic Results Log", prop(diskLog, "Caption"));
    EXPECT_EQ("Diagnostic Results Log", prop(selfLog, "Caption"));
    EXPECT_EQ("Disk Default Diagnostic Results Log", prop(diskLog, "ElementName"));
    EXPECT_EQ("SelfCheckResults", prop(selfLog, "ElementName"));
    // A get finds the self-check log of any controller.
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_SelfCheckDiagnosticLog.InstanceID=\"" + sasOf(IR_ID) + "\"").rc);
    for (const char* log : {"QVK_SelfCheckDiagnosticLog", "QVK_DiskDefaultDiagnosticLog"})
        for (const char* method : {"ClearLog", "RunDiagnostic"}) {
            SCOPED_TRACE(std::string(log) + " " + method);
            // Both methods are answered with return value 1, the value an unknown method name gets
            // elsewhere, although the path names a log that exists. ClearLog is thus not carried
            // out.
            EXPECT_EQ("1", invoke(std::string("root/qvk:") + log + ".InstanceID=\"" + sasOf(0) + "\"", method, {}));
        }
}

TEST_F(DiagnosticProvidersTest, TheDiskIdentityNamesItsAdapterAndSerialNumber) {
    // The serial number of controller 1 is set to "none" before the listing, because the name is
    // put together when the instance is read. Controller 0 keeps its real number and serves as the
    // comparison.
    setControllerText(1, vxk::dtype::Controller::KEY_SERIAL_NO, "none");
    cimhost::Answer const listed = instances("QVK_DiskDefaultDiagnosticIdentity");
    ASSERT_EQ(0, listed.rc) << listed.message;
    EXPECT_EQ(4u, listed.items.size());
    std::string const serialled = itemWith(listed.items, sasOf(0));
    std::string const serial = prop(serialled, "SerialNumber");
    ASSERT_NE("none", serial);
    EXPECT_EQ("QVK SAS RAID Adaptor " + serial + " Diagnostic Software", prop(serialled, "Name")) << serialled;
    // With the serial number "none" the name leaves the number out together with its space, so no
    // double blank and no word "none" appears in it. The SerialNumber property still reports
    // "none" as it is.
    EXPECT_EQ("QVK SAS RAID Adaptor Diagnostic Software", prop(itemWith(listed.items, sasOf(1)), "Name"));
    EXPECT_EQ("none", prop(itemWith(listed.items, sasOf(1)), "SerialNumber"));
    EXPECT_TRUE(contains(prop(itemWith(listed.items, sasOf(IR_ID)), "Name"), "QVK SAS Adaptor "));
    EXPECT_EQ("1", prop(serialled, "MajorVersion"));
    EXPECT_EQ("1.0.0", prop(serialled, "VersionString"));
    EXPECT_EQ("{Softwareid,Softwarestatus}", prop(serialled, "IdentityInfoType"));
    EXPECT_EQ("{7}", prop(serialled, "Classifications"));
    // IdentityInfoType and IdentityInfoValue are lists that belong together by position. The type
    // list ends in Softwarestatus, so "primary" has to be the last value.
    EXPECT_TRUE(contains(prop(serialled, "IdentityInfoValue"), ",primary}"));
}

TEST_F(DiagnosticProvidersTest, TheSelfCheckIdentityAndCapabilitiesAreOneInstanceEach) {
    for (const char* className : {"QVK_SelfCheckIdentity", "QVK_SelfCheckCapabilities"}) {
        SCOPED_TRACE(className);
        cimhost::Answer const listed = instances(className);
        ASSERT_EQ(0, listed.rc) << listed.message;
        ASSERT_EQ(1u, listed.items.size());
        EXPECT_EQ("Quorvan:SelfCheckTest", prop(listed.items[0], "InstanceID"));
        // The look-up takes any key for the one instance, which answers only to its own.
        EXPECT_EQ(6, m_Host->getInstance(std::string("root/qvk:") + className + ".InstanceID=\"other\"").rc);
        // A key of 120000 characters must be treated like any other wrong key: it is compared,
        // doesn't match and gives status 6, whatever its length.
        EXPECT_EQ(6, m_Host->getInstance(std::string("root/qvk:") + className + ".InstanceID=\"" +
                                         std::string(120000, 'Z') + "\"").rc);
        cimhost::Answer const other =
            m_Host->getInstance(std::string("root/qvk:") + className + ".InstanceID=\"Quorvan:SelfCheckTest\"");
        ASSERT_EQ(0, other.rc) << other.message;
        EXPECT_EQ("Quorvan:SelfCheckTest", prop(other.items.at(0), "InstanceID"));
        // The list mixes properties of both classes. One that a class doesn't have reads as
        // "<absent>" on both sides and so compares equal, which lets a single loop serve the
        // identity and the capabilities.
        for (const char* name : {"ElementName", "SupportedLoopControl", "Name", "MajorVersion", "Classifications"})
            EXPECT_EQ(prop(listed.items[0], name), prop(other.items[0], name)) << name;
    }
    std::string const identity = instances("QVK_SelfCheckIdentity").items.at(0);
    EXPECT_EQ("SelfCheckTest", prop(identity, "Name"));
    EXPECT_EQ("{32775}", prop(identity, "Classifications"));
    EXPECT_EQ("QVK", prop(identity, "Manufacturer"));
    std::string const capabilities = instances("QVK_SelfCheckCapabilities").items.at(0);
    EXPECT_EQ("Quorvan self-check diagnostic", prop(capabilities, "ElementName"));
    EXPECT_EQ("{4}", prop(capabilities, "SupportedLoopControl"));
    EXPECT_EQ("{3}", prop(capabilities, "SupportedLogStorage"));
}

// The rule is a plain function of a text, so this test needs no fixture, host or simulated card.
TEST(SelfCheckVersionTest, OnlyATextTheRuleCanReadGivesAVersion) {
    struct Row {
        const char* text;
        const char* major;
        const char* minor;
    };
    // Having digits is not enough: "Alpha1" and "v1.2.3" give 0 and 0, just like an empty text. In
    // "v12.34.56.78.90" the result is 34 and 78, so neither the leading 12 nor the directly
    // following 56 is taken. The last row shows that the dots are not needed for a result.
    Row const rows[] = {{"", "0", "0"},         {"none", "0", "0"},         {"0", "0", "0"},
                        {"Alpha1", "0", "0"},   {"v1.2.3", "0", "0"},       {"v12.34.56.78.90", "34", "78"},
                        {"0123456789", "34", "9"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        std::pair<std::string, std::string> const version = cim::prov::smi13::dod::diagnostics::selfCheckVersion(row.text);
        EXPECT_EQ(row.major, version.first);
        EXPECT_EQ(row.minor, version.second);
    }
}

// ---- the help service ----

class HelpServiceTest : public DiagnosticProvidersTest {
protected:
    // The sandbox's catalogue: the help of the self-check, and a drive help with a conversion.
    void writeCatalogue() {
        // The file goes into the data directory of the sandbox and replaces what was there. The
        // drive entry holds a %d on purpose, since a text with a conversion is answered
        // differently from a plain one.
        envtest::writeFile(m_Sandbox->dataDir() + "/resource_default.properties",
                           "HELP_SELFCHECK=Self-check help text\nHELP_DISK_DIAGNOSTIC=Drive %d help\n");
    }
    // The service's path; `systemClass` is its controller's (the service answers only to its own keys).
    std::string helpPath(uint32_t ctrlId, const std::string& systemClass = "QVK_QuorvanHBA") {
        return "root/qvk:QVK_HelpService.CreationClassName=\"QVK_HelpService\",Name=\"QVK:DiagnosticHelpService\","
               "SystemCreationClassName=\"" + systemClass + "\",SystemName=\"" +
               sasOf(ctrlId) + "\"";
    }
};

TEST_F(HelpServiceTest, EveryControllerHasAHelpServiceOfItsSystemClass) {
    cimhost::Answer const listed = instances("QVK_HelpService");
    ASSERT_EQ(0, listed.rc) << listed.message;
    EXPECT_EQ(4u, listed.items.size());
    std::string const line = itemWith(listed.items, sasOf(0));
    EXPECT_EQ("QVK_QuorvanHBA", prop(line, "SystemCreationClassName")) << line;
    EXPECT_EQ("QVK:DiagnosticHelpService", prop(line, "Name"));
    EXPECT_EQ("Diagnostic Help Service", prop(line, "ElementName"));
    EXPECT_EQ("{2}", prop(line, "DeliveryOptions"));
    // There is one format for each entry of DocumentsAvailable, in the same order, which is why
    // the 3 appears twice.
    EXPECT_EQ("{3,3}", prop(line, "DocumentFormat"));
    EXPECT_EQ("{Self-Check Details,Drive Default Details}", prop(line, "DocumentsAvailable"));
    EXPECT_EQ("QVK_IntegratedRAID", prop(itemWith(listed.items, sasOf(IR_ID)), "SystemCreationClassName"));
    EXPECT_EQ("QVK_InitiatorTargetController", prop(itemWith(listed.items, sasOf(IT_ID)), "SystemCreationClassName"));
}

TEST_F(HelpServiceTest, GetHelpChecksDocumentFormatAndDeliveryInTurn) {
    writeCatalogue();
    std::string const selfCheck = "RequestedDocument=Self-Check Details";
    struct Row {
        const char* method;
        std::vector<std::string> arguments;
        const char* answer;
    };
    // Return value 5 marks an argument that is missing or not valid, and 1 a value that is
    // understood but not offered, or a name that is not known. The order shows in the rows with
    // delivery 3: with a good format the answer is 1, without a format it is 5, so the format is
    // judged before the delivery. Format 4 gives 1 and format 7 gives 5, and the document title
    // must match in its exact case.
    Row const rows[] = {
        {"GetHelp", {selfCheck, "Format:uint16=3", "RequestedDelivery:uint16=2"}, "0"},
        {"GETHELP", {selfCheck, "Format:uint16=3", "RequestedDelivery:uint16=2"}, "0"},
        {"GetHelpText", {selfCheck, "Format:uint16=3", "RequestedDelivery:uint16=2"}, "1"},
        {"GetHelp", {"Format:uint16=3", "RequestedDelivery:uint16=2"}, "5"},
        {"GetHelp", {"RequestedDocument=", "Format:uint16=3", "RequestedDelivery:uint16=2"}, "5"},
        {"GetHelp", {"RequestedDocument=self-check details", "Format:uint16=3", "RequestedDelivery:uint16=2"}, "1"},
        {"GetHelp", {selfCheck, "Format:uint16=4", "RequestedDelivery:uint16=2"}, "1"},
        {"GetHelp", {selfCheck, "Format:uint16=7", "RequestedDelivery:uint16=2"}, "5"},
        {"GetHelp", {selfCheck, "Format=03", "RequestedDelivery:uint16=2"}, "5"},
        {"GetHelp", {selfCheck, "RequestedDelivery:uint16=3"}, "5"},
        {"GetHelp", {selfCheck, "Format:uint16=3", "RequestedDelivery:uint16=3"}, "1"},
        {"GetHelp", {selfCheck, "Format:uint16=3", "RequestedDelivery:uint16=0"}, "5"},
        {"GetHelp", {selfCheck, "Format:uint16=3", "RequestedDelivery:uint16=4"}, "5"},
        {"GetHelp", {selfCheck, "Format:uint16=3"}, "5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + (row.arguments.empty() ? "" : row.arguments.back()));
        std::vector<std::string> out;
        ASSERT_EQ(row.answer, invoke(helpPath(0), row.method, row.arguments, &out));
        if (std::string(row.answer) == "0") {
            // A successful call gives the return value, the text and the format actually used. A
            // refused call gives the return value alone, so no half-filled output reaches the
            // client.
            ASSERT_EQ(3u, out.size());
            EXPECT_EQ("out DocumentInfo = Self-check help text", out[1]);
            EXPECT_EQ("out Format = 3", out[2]);
        } else {
            EXPECT_EQ(1u, out.size());
        }
    }
}

TEST_F(HelpServiceTest, TheTextComesFromTheCatalogueAsItIsNow) {
    // The same request is sent three times while the file changes in between, and nothing is
    // restarted. The three different answers show that the text is not kept from an earlier call.
    std::vector<std::string> out;
    std::vector<std::string> const drive{"RequestedDocument=Drive Default Details", "Format:uint16=3",
                                         "RequestedDelivery:uint16=2"};
    // No catalogue: the stand-in text.
    ASSERT_EQ("0", invoke(helpPath(IR_ID, "QVK_IntegratedRAID"), "GetHelp", drive, &out));
    EXPECT_EQ("out DocumentInfo = NULL string obtained from LocalizedStrings", out.at(1));
    // GetHelp passes no arguments: an entry with a conversion answers its key.
    writeCatalogue();
    // The entry is "Drive %d help", and there is no value to put in for the conversion. The answer
    // is the key of the entry, so the client sees neither the raw %d nor a made-up number.
    ASSERT_EQ("0", invoke(helpPath(IR_ID, "QVK_IntegratedRAID"), "GetHelp", drive, &out));
    EXPECT_EQ("out DocumentInfo = HELP_DISK_DIAGNOSTIC", out.at(1));
    envtest::writeFile(m_Sandbox->dataDir() + "/resource_default.properties", "HELP_DISK_DIAGNOSTIC=Drive help\n");
    ASSERT_EQ("0", invoke(helpPath(IR_ID, "QVK_IntegratedRAID"), "GetHelp", drive, &out));
    EXPECT_EQ("out DocumentInfo = Drive help", out.at(1));
}

// ---- the support service ----

class SupportServiceTest : public DiagnosticProvidersTest {
protected:
    // The system class is the same text for every controller here, also for the integrated-RAID
    // one, as the listing test confirms. The help service differs in this: its path needs the
    // class of the controller.
    std::string supportPath(uint32_t ctrlId) {
        return "root/qvk:QVK_QelaSupportService.CreationClassName=\"QVK_QelaSupportService\","
               "Name=\"Quorvan:QelaSupportService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
               sasOf(ctrlId) + "\"";
    }
    // The support method's answer to `command`; the return code in `rc`.
    std::string support(const std::string& command, std::string* rc = nullptr) {
        // The command travels as the single argument MethodName, and the text comes back as a
        // one-entry list in OutArgs. A call without that output gives "<no OutArgs>", which
        // differs from an empty answer text, as "dumprepository typemap_only" returns.
        std::vector<std::string> out;
        std::string const code = invoke(supportPath(0), "ExecuteSupportMethod", {"MethodName=" + command}, &out);
        if (rc != nullptr)
            *rc = code;
        std::string const prefix = "out OutArgs = {";
        if (out.size() != 2 || out[1].compare(0, prefix.size(), prefix) != 0)
            return "<no OutArgs>";
        // The prefix and the closing brace are cut off. For "out OutArgs = {", a line break and
        // "pong}" the whole has 21 characters and the prefix 15, so 21 - 15 - 1 leaves the five
        // characters of the line break and "pong".
        return out[1].substr(prefix.size(), out[1].size() - prefix.size() - 1);
    }
    // The line `n` (0-based) of a text.
    static std::string lineOf(const std::string& text, int n) {
        std::string::size_type start = 0;
        for (int i = 0; i < n && start != std::string::npos; ++i) {
            start = text.find('\n', start);
            if (start != std::string::npos)
                ++start;
        }
        // For the last line find returns npos, and npos - start is still larger than what is left,
        // so substr stops at the end of the text.
        return start == std::string::npos ? "<none>" : text.substr(start, text.find('\n', start) - start);
    }
};

TEST_F(SupportServiceTest, EveryControllerHasASupportService) {
    cimhost::Answer const listed = instances("QVK_QelaSupportService");
    ASSERT_EQ(0, listed.rc) << listed.message;
    EXPECT_EQ(4u, listed.items.size());
    std::string const line = itemWith(listed.items, sasOf(IR_ID));
    EXPECT_EQ("QVK_QuorvanHBA", prop(line, "SystemCreationClassName")) << line;
    EXPECT_EQ("Quorvan:QelaSupportService", prop(line, "Name"));
    EXPECT_EQ("Qela Support Service", prop(line, "ElementName"));
}

TEST_F(SupportServiceTest, CommandWordsAreTakenInTheirOwnOrderAndSpelling) {
    struct Row {
        const char* command;
        const char* rc;
        const char* answer;
    };
    // The order of the words in the command doesn't matter: "help ping" and "ping help" both
    // answer "pong", so ping is looked for before help. Blanks around the words are ignored, but
    // case and quotes are not. The commands that are not implemented still return 0 and say so in
    // their text.
    Row const rows[] = {
        {"ping", "0", "\npong"},
        {"  ping ping ", "0", "\npong"},
        {"help ping", "0", "\npong"},
        {"ping help", "0", "\npong"},
        {"PING", "1", "<no OutArgs>"},
        {"Help", "1", "<no OutArgs>"},
        {"\"ping\"", "1", "<no OutArgs>"},
        {"", "1", "<no OutArgs>"},
        {"settracelevel 4 all", "0", "settracelevel method not implemented yet"},
        {"assemblesupportbundle", "0", "assemblesupportbundle method not implemented yet"},
        {"dumprepository typemap_only", "0", ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.command);
        std::string rc;
        EXPECT_EQ(row.answer, support(row.command, &rc));
        EXPECT_EQ(row.rc, rc);
    }
    std::vector<std::string> out;
    // The last four calls vary the request around a good command. A missing MethodName, a
    // MethodName that is a list and an unknown method each give 1, while the method name in
    // capitals and an additional argument do no harm.
    EXPECT_EQ("1", invoke(supportPath(0), "ExecuteSupportMethod", {"Other=ping"}, &out));
    EXPECT_EQ("1", invoke(supportPath(0), "SupportMethod", {"MethodName=ping"}, &out));
    EXPECT_EQ("0", invoke(supportPath(0), "EXECUTESUPPORTMETHOD", {"MethodName=ping", "Other=help"}, &out));
    EXPECT_EQ("1", invoke(supportPath(0), "ExecuteSupportMethod", {"MethodName:string[]=ping"}, &out));
}

// Every argument is traced before the method name is looked at: one that gives no text (an
// embedded instance, which only a caller in the process can send) fails the call with CIM status
// 1, whatever the name.
TEST_F(SupportServiceTest, AnArgumentWithoutTextFailsTheCallWhateverTheMethodName) {
    cim::adap::CimObjectPath const path(supportPath(0));
    // The provider is fetched through the dispatcher and called in this process, because the host
    // takes its arguments as texts and could not carry an instance. The exception therefore
    // arrives here directly and not as a status in an answer.
    cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(path);
    ASSERT_NE(nullptr, dispatcher);
    cim::prov::Provider* provider = dispatcher->getProvider(path);
    ASSERT_NE(nullptr, provider);
    // MethodName holds a valid command, so the call would succeed if it weren't for "Other", whose
    // value is an instance and has no text.
    cim::adap::CimPropertyMap const in{{"MethodName", cim::adap::CimValue("ping", cim::adap::STRING)},
                                       {"Other", cim::adap::CimValue(std::make_unique<cim::adap::CimInstance>(path))}};
    // The second name is no method of the service and would be answered with 1 if names were
    // looked at first. Getting the same exception for both names shows that the arguments come
    // before the name.
    for (const char* method : {"ExecuteSupportMethod", "SupportMethod"}) {
        SCOPED_TRACE(method);
        cim::adap::CimPropertyMap out;
        try {
            cim::adap::CimValue const answer = provider->executeMethod(path, method, in, out);
            // Reaching this line means that the call returned where it had to throw. ADD_FAILURE
            // reports it and lets the loop go on to the next method name.
            ADD_FAILURE() << "answered " << answer.toStr(false);
        } catch (const cim::adap::CimException& e) {
            EXPECT_EQ(cim::adap::CIM_STATUS_FAILED, e.getErrorCode());
            EXPECT_EQ("Attempt to get single value on uninitialized CimValue or instance CimValue.", e.getErrorString());
        }
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(SupportServiceTest, HelpListsTheCommandsAndTheOidForm) {
    std::string const help = support("help");
    EXPECT_EQ("", lineOf(help, 0));
    EXPECT_EQ("  Commands:", lineOf(help, 1));
    EXPECT_EQ("    \"ping\" - test communication", lineOf(help, 2));
    EXPECT_EQ("      \"51:75:6F:72:76:61:6E:3A:53:65:6C:66:43:68:65:63:6B:54:65:73:74:00\"", lineOf(help, 20));
    EXPECT_EQ("      ", lineOf(help, 21));
    EXPECT_EQ("<none>", lineOf(help, 23));
    // The example OID reads back as "Quorvan:SelfCheckTest" and its terminating zero.
    fwk::dtype::OID const oid = cim::prov::smi13::dod::diagnostics::string2Oid(lineOf(help, 20).substr(7, 65));
    EXPECT_EQ(22, oid.getDataLen());
    // The bytes are read as a C string, which works because the OID ends in a zero byte: 21
    // characters of text and the zero make the length of 22 checked above.
    EXPECT_EQ("Quorvan:SelfCheckTest", std::string(reinterpret_cast<const char*>(oid.getData())));
}

TEST_F(SupportServiceTest, TheRepositoryDumpsFollowTheirOptions) {
    // The heading of each dump names what was really chosen, so the options are checked by the
    // first line. An option that is not known is ignored and gives the full dump, "summary" is
    // taken for "summary_only", and the summary wins when "queue" is given with it.
    std::string const full = support("dumprepository");
    EXPECT_EQ("Repository Dump: ", lineOf(full, 0));
    EXPECT_TRUE(contains(full, "    OID = ")) << full.substr(0, 400);
    EXPECT_EQ("Repository Dump: ", lineOf(support("dumprepository unknown"), 0));
    std::string const summary = support("dumprepository summary");
    EXPECT_EQ("Repository Dump: summary_only", lineOf(summary, 0));
    EXPECT_FALSE(contains(summary, "    OID = "));
    EXPECT_EQ("Repository Dump: summary_only", lineOf(support("dumprepository queue summary_only"), 0));
    EXPECT_EQ("Event Distributor Dump: ", lineOf(support("dumprepository queue"), 0));

    // The command takes the type as typeid names it in this build, so the text is asked of the
    // compiler here and not written out.
    std::string const type = typeid(vxk::dtype::Controller).name();
    std::string const listed = support("dumprepository getobjects " + type);
    EXPECT_EQ("Found 4 objects of type " + type, lineOf(listed, 0));
    EXPECT_FALSE(contains(listed, "controllerSASAddress"));
    // The switch is accepted in capitals and the type name in quotes. Without the switch just the
    // count and the objects are listed, with it their attributes too, which is why the
    // controller's address appears in this answer and the attribute name not in the one before.
    std::string const verbose = support("dumprepository getobjects -VV \"" + type + "\"");
    EXPECT_EQ("Found 4 objects of type " + type, lineOf(verbose, 0));
    EXPECT_TRUE(contains(verbose, sasOf(0)));
    // A type name that no object has is a valid question with the answer 0, not an error.
    EXPECT_EQ("Found 0 objects of type N3vxk5dtype4NoneE\n", support("dumprepository getobjects N3vxk5dtype4NoneE"));

    // The OID is the text of the default settings' InstanceID for controller 0 with its
    // terminating zero. Compared with the example in the help it has one more byte, 30, for the
    // final "0". The digits A to F are read in either case, as the second form in the loop shows.
    std::string const oid = "51:75:6F:72:76:61:6E:3A:53:65:6C:66:43:68:65:63:6B:54:65:73:74:30:00";  // ...Test0
    for (std::string const& text : {oid, std::string("51:75:6f:72:76:61:6e:3a:53:65:6c:66:43:68:65:63:6b:54:65:73:74:30:00")}) {
        std::string const found = support("dumprepository getinstance " + text);
        EXPECT_TRUE(contains(found, "Quorvan self-check diagnostic")) << found;
    }
    EXPECT_EQ("Object not found: OID: 00:75:6F:72:76:61:6E:3A:53:65:6C:66:43:68:65:63:6B:54:65:73:74:30:00",
              support("dumprepository getinstance \"" + oid + "\""));
}

TEST_F(SupportServiceTest, NoDumpShowsASecretAClientPassed) {
    // Both texts are distinctive, so finding one of them anywhere in a dump can mean nothing but
    // that the value a client passed was written out.
    std::string const key = "Key-Secret-4711";
    std::string const phrase = "Phrase-Secret-0815";
    std::string const sas = sasOf(0);
    ASSERT_EQ("0", invoke("root/qvk:QVK_DataEncryptionService.CreationClassName=\"QVK_DataEncryptionService\",Name=\"" +
                              sas + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"",
                          "Initialize", {"NewSecurityKey=" + key, "PassPhrase=" + phrase, "SecurityKeyId=id-1"}));
    // A run that records its call with a key among its arguments.
    std::vector<std::string> out;
    // RunDiagnostic records its call with the arguments on the job, so the values get a second way
    // into the repository besides the Initialize call above. The dump of the self-check jobs
    // further down covers this way.
    ASSERT_EQ("0", invoke(selfCheckPath(0), "RunDiagnostic", {"NewSecurityKey=" + key, "PassPhrase=" + phrase}, &out));
    std::string const job = jobIdOf(out);
    ASSERT_NE("<none>", job);
    std::string const jobType = typeid(vxk::dtype::SelfCheckJobComponent).name();
    for (std::string const& command : {std::string("dumprepository"), "dumprepository getobjects -vv " + jobType,
                                       "dumprepository getobjects -vv " + std::string(typeid(vxk::dtype::Controller).name()),
                                       std::string("dumprepository queue")}) {
        SCOPED_TRACE(command);
        std::string const dump = support(command);
        // A command that failed would return "<no OutArgs>", which holds neither text and would
        // let the two checks below pass without a dump having been made.
        EXPECT_NE("<no OutArgs>", dump);
        EXPECT_FALSE(contains(dump, key));
        EXPECT_FALSE(contains(dump, phrase));
    }
    // The name of the argument has to be there although its value is not. This shows that the call
    // was recorded on the job, so the checks above looked at a dump in which the value could have
    // appeared.
    EXPECT_TRUE(contains(support("dumprepository getobjects -vv " + jobType), "NewSecurityKey="));
}

} // namespace
} // namespace diagtest
