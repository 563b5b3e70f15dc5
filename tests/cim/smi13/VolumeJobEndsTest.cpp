// How the jobs of a volume end, through the CIM host over the real storage adapter and the
// simulated card, whose clock the tests hold still and step: a new volume's initialisation job
// ends when the card reports the initialisation's end, whether or not a client reads it; deleting
// the volume, or clearing the configuration, kills the jobs still running on it; and after a
// restart a job shows the end the card logged while no provider listened, runs on when the card
// still runs it, and shows Aborted only when how it went cannot be known.
//
// The built-in card: controller 0 (SAS address 500605B000000000) holds volumes 0 to 2; a new
// volume takes the first free target id from 3 on. The card's fast initialisation takes 4
// seconds of its clock.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/JobComponents.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using ctrltest::prop;
using vxk::dtype::StorageJobComponent;

constexpr uint32_t CLOCK = 0x30000000;  // controller 0's clock, held from each test's start
const std::string SAS0 = "500605B000000000";

std::string service() {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           SAS0 + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 + "\"";
}

// The text after "out <name> = " among a method's answer items, in this namespace's spelling.
std::string outOf(const std::vector<std::string>& items, const std::string& name) {
    std::string const head = "out " + name + " = ";
    for (std::string const& item : items)
        if (item.compare(0, head.size(), head) == 0) {
            std::string const path = item.substr(head.size());
            std::string::size_type const at = path.find("QVK_");
            return at == std::string::npos ? path : "root/qvk:" + path.substr(at);
        }
    return "";
}

// A job as the repository holds it, read without a refresh: no card is asked and nothing moves
// the job, as when no client reads it.
struct StoredJob {
    bool found = false;
    long long state = 0;
    long long percent = 0;
    long long completed = 0;
    long long changed = 0;  // the time of the last state change, under the class's key
    std::string element;
    std::string methodName;  // the method record's name, under the class's key
};

StoredJob storedJob(const std::type_info& type, const std::string& jobId) {
    fwk::rep::RepositoryReadLock hold;
    fwk::rep::Repository::StoredValuesOnly values;
    fwk::dtype::StringValue const id(jobId.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(id, StorageJobComponent::KEY_JOB_ID, type));
    StoredJob job;
    if (found == nullptr || found->empty())
        return job;
    auto* stored = dynamic_cast<StorageJobComponent*>(found->front());
    if (stored == nullptr)
        return job;
    job.found = true;
    job.state = stored->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE);
    job.percent = stored->getValueAttributeInt(StorageJobComponent::KEY_PERCENT_COMPLETE);
    job.completed = stored->getValueAttributeInt(StorageJobComponent::KEY_COMPLETION_TIME);
    job.changed = stored->getValueAttributeInt(stored->traits().lastStateChangeKey);
    job.element = stored->getValueAttributeStr(StorageJobComponent::KEY_AFFECTED_ELEMENT);
    auto* name = dynamic_cast<fwk::dtype::ValueAttribute*>(stored->getAttribute(stored->traits().methodNameKey));
    job.methodName = name == nullptr ? "<none>"
                     : name->getKind() == fwk::dtype::ValueAttribute::KIND_STRING ? name->getStrValue(false)
                                                                                   : "<not a text>";
    return job;
}

StoredJob storedInitialisation(const std::string& jobId) {
    return storedJob(typeid(vxk::dtype::LdInitializationJobComponent), jobId);
}

// Controller 0's system.
fwk::dtype::TopLevelSystem* controller0() {
    fwk::rep::RepositoryReadLock hold;
    fwk::dtype::IntegralValue const zero(0LL);
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        zero, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    return found == nullptr || found->empty() ? nullptr : found->front()->getTopLevelSystem();
}

// Records `job` as a method or the event handler would, in a transaction of its own; its number.
std::string record(StorageJobComponent* job) {
    std::string const id = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
    fwk::dvapi::UpdateTransaction transaction;
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), job);
    transaction.end();
    return id;
}

fwk::dtype::OID jobOid(unsigned long long number) {
    return computl::Util::makeOid("", std::to_string(number).c_str());
}

class VolumeJobEndsTest : public ctrltest::ControllerProviderTest {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        ctrltest::setFirmwareTime(0, CLOCK);
        cimhost::Answer const pools = names("QVK_StoragePool");
        m_Pool = ctrltest::itemWith(pools.items, SAS0 + "_");
        ASSERT_FALSE(m_Pool.empty());
    }

    struct Made {
        std::string volume;  // the volume's path
        std::string job;     // its initialisation job's path
        std::string jobId;
    };
    // A 1 GiB volume in controller 0's first pool, with the card's events about it handled.
    Made makeVolume(const std::string& name) {
        std::vector<std::string> out;
        Made made;
        EXPECT_EQ("4096", invoke(service(), "CreateOrModifyElementFromStoragePool",
                                 {"InPool:ref=" + m_Pool, "ElementType:uint16=2", "Size:uint64=1073741824",
                                  "ElementName=" + name},
                                 &out));
        made.volume = outOf(out, "TheElement");
        made.job = outOf(out, "Job");
        std::string::size_type const at = made.job.find("InstanceID=\"");
        if (at != std::string::npos)
            made.jobId = made.job.substr(at + 12, made.job.find('"', at + 12) - at - 12);
        EXPECT_FALSE(made.jobId.empty()) << ::testing::PrintToString(out);
        settle();
        return made;
    }
    // Controller 0's clock reads `seconds`; what the card reports as it goes there is handled.
    void clockTo(uint32_t seconds) {
        ctrltest::setFirmwareTime(0, seconds);
        settle();
    }
    void settle() { ASSERT_TRUE(adaptertest::settleControllerEvents(0)); }
    // The job as a client reads it (a refreshing look-up).
    std::string shown(const std::string& path, const std::string& property) {
        cimhost::Answer const a = m_Host->getInstance(path);
        EXPECT_EQ(0, a.rc) << path << ": " << a.message;
        return a.items.empty() ? "<none>" : prop(a.items[0], property);
    }

    std::string m_Pool;
};

TEST_F(VolumeJobEndsTest, AnInitialisationsEndReachesTheRepositoryWithNoClientRead) {
    unsigned long const passes = cimtest::jobMonitorPassesMade();
    Made const made = makeVolume("ends");
    StoredJob job = storedInitialisation(made.jobId);
    ASSERT_TRUE(job.found);
    EXPECT_EQ(4, job.state);
    EXPECT_EQ(0, job.completed);
    // A client reading it while the card still initialises sees it running.
    EXPECT_EQ("4", shown(made.job, "JobState"));

    clockTo(CLOCK + 3);
    EXPECT_EQ(4, storedInitialisation(made.jobId).state) << "three of its four seconds";
    clockTo(CLOCK + 4);
    job = storedInitialisation(made.jobId);
    EXPECT_EQ(7, job.state);
    EXPECT_EQ(100, job.percent);
    EXPECT_EQ(CLOCK + 4, job.completed);
    EXPECT_EQ(CLOCK + 4, job.changed);
    EXPECT_EQ(passes, cimtest::jobMonitorPassesMade()) << "no pass of the job monitor came by";
    EXPECT_EQ("Completed", shown(made.job, "JobStatus"));
}

TEST_F(VolumeJobEndsTest, DeletingAVolumeKillsItsRunningJobsAndLeavesFinishedOnes) {
    Made const done = makeVolume("done");
    clockTo(CLOCK + 4);
    ASSERT_EQ(7, storedInitialisation(done.jobId).state);
    Made const running = makeVolume("running");
    clockTo(CLOCK + 6);  // half of its initialisation
    ASSERT_EQ(4, storedInitialisation(running.jobId).state);

    EXPECT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + running.volume}));
    StoredJob killed = storedInitialisation(running.jobId);
    EXPECT_EQ(9, killed.state);
    EXPECT_EQ(0, killed.percent);
    EXPECT_EQ(CLOCK + 6, killed.completed);
    EXPECT_EQ(CLOCK + 6, killed.changed);
    EXPECT_EQ("Aborted", shown(running.job, "JobStatus"));
    // The card ended the initialisation with the volume: nothing more comes of it.
    clockTo(CLOCK + 20);
    EXPECT_EQ(9, storedInitialisation(running.jobId).state);

    EXPECT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + done.volume}));
    StoredJob const finished = storedInitialisation(done.jobId);
    EXPECT_EQ(7, finished.state);
    EXPECT_EQ(CLOCK + 4, finished.completed);
    EXPECT_EQ("Completed", shown(done.job, "JobStatus"));
}

// Clearing the configuration kills every running job of the controller through a change of its
// state that keeps what the job recorded: the time of the change goes under the class's own key
// (a consistency check's is 13; its 11 is the method's name).
TEST_F(VolumeJobEndsTest, ClearingTheConfigurationKillsRunningJobsAndKeepsTheirMethodRecords) {
    fwk::dtype::TopLevelSystem* system = controller0();
    ASSERT_NE(nullptr, system);
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    auto* check = new vxk::dtype::CheckConsistencyJobComponent(jobOid(number), static_cast<unsigned>(number), 0,
                                                               system, "pool");
    check->updateMethodParamInfo("checkparity", new fwk::dtype::CollectionAttribute(),
                                 new fwk::dtype::CollectionAttribute(), "4096");
    std::string const jobId = record(check);
    ASSERT_EQ(4, storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), jobId).state);
    ctrltest::setFirmwareTime(0, CLOCK + 30);

    EXPECT_EQ("0", invoke(service(), "ClearConfiguration", {}));
    StoredJob const killed = storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), jobId);
    EXPECT_EQ(9, killed.state);
    EXPECT_EQ("checkparity", killed.methodName);
    EXPECT_EQ(CLOCK + 30, killed.changed);
    EXPECT_EQ(CLOCK + 30, killed.completed);
}

// A restart after a kill: the repository comes back from the files the kill left, while the card
// ran on. What a job shows then: the end the card logged for it, while no provider listened; still
// running, when the card still runs it (and its end, when it comes); Aborted, when neither its
// start nor its end is in the card's log.
TEST_F(VolumeJobEndsTest, AfterARestartAJobShowsTheEndTheCardLoggedAndAbortedOnlyWhenThatCannotBeKnown) {
    Made const done = makeVolume("done");
    clockTo(CLOCK + 4);
    Made const later = makeVolume("later");  // its initialisation ends while no provider runs
    clockTo(CLOCK + 6);
    Made const still = makeVolume("still");  // still initialising when the provider is back
    fwk::dtype::TopLevelSystem* system = controller0();
    ASSERT_NE(nullptr, system);
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    std::string const unknown = record(new vxk::dtype::LdInitializationJobComponent(
        jobOid(number), static_cast<unsigned>(number), 0, system));  // the card never logged its start
    ASSERT_EQ(7, storedInitialisation(done.jobId).state);
    for (std::string const& id : {later.jobId, still.jobId, unknown}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(4, storedInitialisation(id).state);
    }

    // The files as a kill leaves them; the provider gone, the card runs on.
    std::string const file = m_Sandbox->repositoryFile();
    std::string const journal = file + ".journal";
    struct stat st {};
    bool const journalled = ::stat(journal.c_str(), &st) == 0;
    std::string const fileText = envtest::readFile(file);
    std::string const journalText = journalled ? envtest::readFile(journal) : std::string();
    m_Host->cleanupAll(true);
    ctrltest::setFirmwareTime(0, CLOCK + 9);
    envtest::writeFile(file, fileText);
    ::unlink(journal.c_str());
    if (journalled)
        envtest::writeFile(journal, journalText);
    // (What the card logged meanwhile is no event for the provider, which registers for newer ones.)
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);

    struct Row {
        const char* name;
        std::string jobId;
        long long state;
        long long completed;
        const char* status;
    };
    Row const rows[] = {
        {"ended before the kill", done.jobId, 7, CLOCK + 4, "Completed"},
        {"ended while no provider ran", later.jobId, 7, CLOCK + 9, "Completed"},
        {"still running on the card", still.jobId, 4, 0, "Starting/Running"},
        {"nothing logged of it", unknown, 9, CLOCK + 9, "Aborted"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        StoredJob const job = storedInitialisation(row.jobId);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(row.state, job.state);
        EXPECT_EQ(row.completed, job.completed);
        EXPECT_EQ(row.status, shown("root/qvk:QVK_LdInitializationJob.InstanceID=\"" + row.jobId + "\"", "JobStatus"));
    }
    // The one the card still ran ends when the card says so.
    clockTo(CLOCK + 10);
    StoredJob const ended = storedInitialisation(still.jobId);
    EXPECT_EQ(7, ended.state);
    EXPECT_EQ(CLOCK + 10, ended.completed);
}

} // namespace
