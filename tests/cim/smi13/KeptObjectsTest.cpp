// What a controller keeps of the objects clients make, through the CIM host over the simulated
// card: self-check jobs with their method results and records, generated settings and stored raw
// command requests and self-check settings stay within their bounds however often clients call,
// the one kept longest goes first, and finished jobs expire by their own time when a new one is made.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/SelfCheckRunFixture.h"

#include "cim/prov/smi13/dod/diagnostics/SelfCheckSettingsProvider.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/JobComponents.h"
#include "cim/adap/CimObjectPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace diagtest {
namespace {

using ctrltest::itemWith;
using vxk::dtype::StorageJobComponent;

// The system (controller object) of controller `ctrlId`.
fwk::dtype::TopLevelSystem* systemOf(uint32_t ctrlId) {
    fwk::dtype::IntegralValue const id(static_cast<long long>(ctrlId));
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        id, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    return found == nullptr || found->empty() ? nullptr : found->front()->getTopLevelSystem();
}

// The job numbers of the controller's finished jobs, and of its jobs of `type`, in the order
// they were recorded.
std::vector<std::string> finishedJobsOf(uint32_t ctrlId) {
    fwk::rep::RepositoryReadLock hold;
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getJobs(systemOf(ctrlId)));
    std::vector<std::string> numbers;
    for (fwk::dtype::RepositoryObject* job : *jobs)
        if (!job->isDeleted() && job->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) >= StorageJobComponent::STATE_COMPLETED)
            numbers.push_back(job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID));
    return numbers;
}

// The job numbers of the controller's jobs not finished, in the order they were recorded.
std::vector<std::string> liveJobsOf(uint32_t ctrlId) {
    fwk::rep::RepositoryReadLock hold;
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getJobs(systemOf(ctrlId)));
    std::vector<std::string> numbers;
    for (fwk::dtype::RepositoryObject* job : *jobs)
        if (!job->isDeleted() && job->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) < StorageJobComponent::STATE_COMPLETED)
            numbers.push_back(job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID));
    return numbers;
}

std::size_t storedOf(fwk::dtype::TopLevelSystem* system, const std::type_info& type) {
    fwk::rep::RepositoryReadLock hold;
    std::unique_ptr<fwk::rep::RepositoryObjectList> all(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, type));
    return all->size();
}

class KeptObjectsTest : public SelfCheckRunTest {
protected:
    std::string selfCheckJobPath(const std::string& jobId) {
        return "root/qvk:QVK_SelfCheckJob.InstanceID=\"" + jobId + "\"";
    }
    // The completion records and method results whose key begins with the job's number.
    std::size_t recordsOf(const std::string& jobId) {
        std::size_t count = 0;
        for (const char* cls : {"QVK_SelfCheckCompletionRecord", "QVK_SelfCheckMethodResult"}) {
            cimhost::Answer const all = names(cls);
            EXPECT_EQ(0, all.rc) << cls << ": " << all.message;
            for (std::string const& item : all.items)
                if (item.find("InstanceID=\"" + jobId + "\"") != std::string::npos ||
                    item.find("InstanceID=\"" + jobId + "_") != std::string::npos)
                    ++count;
        }
        return count;
    }
};

TEST_F(KeptObjectsTest, SelfCheckJobsBeyondTheBoundTakeTheFinishedJobsRecordedLongestAgoWithTheirRecords) {
    std::string const otherController = runSelfCheck(1);
    std::size_t const before = finishedJobsOf(0).size();
    ASSERT_LT(before, StorageJobComponent::MAX_FINISHED_JOBS);
    std::vector<std::string> made;
    for (std::size_t i = 0; i < StorageJobComponent::MAX_FINISHED_JOBS - before + 3; ++i) {
        made.push_back(runSelfCheck(0));
        ASSERT_NE("<none>", made.back());
        ASSERT_LE(finishedJobsOf(0).size(), StorageJobComponent::MAX_FINISHED_JOBS) << "after run " << i;
    }
    std::vector<std::string> const kept = finishedJobsOf(0);
    EXPECT_EQ(StorageJobComponent::MAX_FINISHED_JOBS, kept.size());
    EXPECT_EQ(made.back(), kept.back());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kept.end(), std::find(kept.begin(), kept.end(), made[i])) << "run " << i << " went";
    EXPECT_EQ(6, m_Host->getInstance(selfCheckJobPath(made[0])).rc) << "its job is gone";
    EXPECT_EQ(0u, recordsOf(made[0])) << "and what it carried with it";
    EXPECT_EQ(0, m_Host->getInstance(selfCheckJobPath(made[3])).rc);
    EXPECT_EQ(2u, recordsOf(made.back()));
    // Another controller keeps its own.
    EXPECT_EQ(1u, finishedJobsOf(1).size());
    EXPECT_EQ(0, m_Host->getInstance(selfCheckJobPath(otherController)).rc);
}

TEST_F(KeptObjectsTest, FinishedJobsExpireByTheirOwnTimeWhenANewOneIsMade) {
    constexpr uint32_t START = 0x30000000;
    ctrltest::setFirmwareTime(0, START);
    std::string const first = runSelfCheck(0);
    std::string const second = runSelfCheck(0);
    // A second short of a day later both are still kept; a day after their start they go.
    ctrltest::setFirmwareTime(0, START + 86399);
    std::string const third = runSelfCheck(0);
    EXPECT_EQ((std::vector<std::string>{first, second, third}), finishedJobsOf(0));
    ctrltest::setFirmwareTime(0, START + 86400);
    std::string const fourth = runSelfCheck(0);
    EXPECT_EQ((std::vector<std::string>{third, fourth}), finishedJobsOf(0));
    EXPECT_EQ(0u, recordsOf(first));
    EXPECT_EQ(2u, recordsOf(third));
}

// The bound holds for every job a controller keeps: a job still running on a volume that is there
// never goes but counts, so that the bound still holds once it has finished; one still shown
// running whose volume is gone (as a volume another tool deleted leaves it: nothing but a refresh
// ends it any more) counts and goes like a finished one, first when it was recorded first.
TEST_F(KeptObjectsTest, EveryJobCountsAgainstTheBoundAndRunningJobsOfElementsThatAreGoneGo) {
    fwk::dtype::TopLevelSystem* controller = systemOf(0);
    ASSERT_NE(nullptr, controller);
    auto record = [](fwk::dtype::RepositoryObject* job) {
        std::string const id = job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID);
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), job);
        transaction.end();
        return id;
    };
    auto fastInitialisation = [&](unsigned short targetId, bool finished) {
        unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
        auto* job = new vxk::dtype::LdInitializationJobComponent(
            computl::Util::makeOid("", std::to_string(number).c_str()), static_cast<unsigned>(number), targetId,
            controller);
        if (finished)
            job->updateJobComponent(StorageJobComponent::STATE_COMPLETED, 100);
        return record(job);
    };
    ASSERT_EQ(std::vector<std::string>{}, liveJobsOf(0)) << "the card runs nothing to begin with";
    std::vector<std::string> orphans;
    for (unsigned short target : {200, 201, 202})  // no such volume
        orphans.push_back(fastInitialisation(target, false));
    std::string const live = fastInitialisation(0, false);  // volume 0 is there
    std::size_t const before = finishedJobsOf(0).size();
    ASSERT_LT(before, StorageJobComponent::MAX_FINISHED_JOBS);
    for (std::size_t i = before; i < StorageJobComponent::MAX_FINISHED_JOBS; ++i)
        fastInitialisation(1, true);

    // The three kept running beyond the bound went, longest kept first; the running one stayed,
    // counted.
    EXPECT_EQ(StorageJobComponent::MAX_FINISHED_JOBS - 1, finishedJobsOf(0).size());
    auto path = [](const std::string& id) { return "root/qvk:QVK_LdInitializationJob.InstanceID=\"" + id + "\""; };
    for (std::string const& orphan : orphans)
        EXPECT_EQ(6, m_Host->getInstance(path(orphan)).rc) << orphan << " went";
    cimhost::Answer const running = m_Host->getInstance(path(live));
    ASSERT_EQ(0, running.rc) << running.message;
    EXPECT_EQ("4", ctrltest::prop(running.items.at(0), "JobState"));
    EXPECT_EQ(std::vector<std::string>{live}, liveJobsOf(0));
    // Once it has finished the bound holds still, and the next one takes the room of the finished
    // one recorded longest ago.
    auto* change = new vxk::dtype::LdInitializationJobComponent(computl::Util::makeOid("", live.c_str()), controller);
    change->addAttribute(StorageJobComponent::KEY_JOB_STATE, new fwk::dtype::IntegralValue(StorageJobComponent::STATE_COMPLETED));
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change);
        transaction.end();
    }
    EXPECT_EQ(StorageJobComponent::MAX_FINISHED_JOBS, finishedJobsOf(0).size());
    std::string const oldest = finishedJobsOf(0).front();
    std::string const newest = fastInitialisation(1, true);
    std::vector<std::string> const finished = finishedJobsOf(0);
    EXPECT_EQ(StorageJobComponent::MAX_FINISHED_JOBS, finished.size());
    EXPECT_EQ(finished.end(), std::find(finished.begin(), finished.end(), oldest));
    EXPECT_EQ(newest, finished.back());
}

// The pairs (volume DeviceID, job InstanceID) of the volumes and the fast-initialisation jobs of
// every controller whose AffectedComponent agree in any case: volume by volume in the volumes'
// listing order, each with its jobs in the jobs' (what pairing every job with every volume gives).
std::vector<std::string> volumeJobPairsOfTheListings(cimhost::Host& host) {
    cimhost::Answer const volumes = host.enumerateInstances("root/qvk:QVK_StorageVolume");
    cimhost::Answer const jobs = host.enumerateInstances("root/qvk:QVK_LdInitializationJob");
    EXPECT_EQ(0, volumes.rc) << volumes.message;
    EXPECT_EQ(0, jobs.rc) << jobs.message;
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::vector<std::string> pairs;
    for (std::string const& volume : volumes.items)
        for (std::string const& job : jobs.items)
            if (lower(ctrltest::prop(volume, "AffectedComponent")) == lower(ctrltest::prop(job, "AffectedComponent")))
                pairs.push_back(ctrltest::prop(volume, "DeviceID") + " " + ctrltest::prop(job, "InstanceID"));
    return pairs;
}

// The same pairs as the association paths of `items` give them (references to other classes of
// jobs passed over).
std::vector<std::string> volumeJobPairsOf(const std::vector<std::string>& items) {
    std::vector<std::string> pairs;
    for (std::string const& item : items) {
        cim::adap::CimObjectPath const association(ctrltest::pathOf(item));
        cim::adap::CimObjectPath const volume(association.getKey("AffectedElement").getValue());
        cim::adap::CimObjectPath const job(association.getKey("AffectingElement").getValue());
        if (job.getClassName() == "QVK_LdInitializationJob")
            pairs.push_back(volume.getKey("DeviceID").getValue() + " " + job.getKey("InstanceID").getValue());
    }
    return pairs;
}

// A volume's jobs are found by the volume (and a job's volume by the job), not among every job
// kept: the enumeration of AffectedJobElement and the Associators of each volume answer what
// pairing every job with every volume answers, as jobs are made on volumes and on no volume,
// expire, come back from repository.xml after a restart, and as their volume goes.
TEST_F(KeptObjectsTest, AVolumesJobsAreFoundFromTheVolumeAsTheyExpireAreRestoredAndTheVolumeGoes) {
    constexpr uint32_t START = 0x30000000;
    ctrltest::setFirmwareTime(0, START);
    auto record = [](unsigned short targetId, bool finished) {
        unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
        auto* job = new vxk::dtype::LdInitializationJobComponent(
            computl::Util::makeOid("", std::to_string(number).c_str()), static_cast<unsigned>(number), targetId,
            systemOf(0));
        if (finished)
            job->updateJobComponent(StorageJobComponent::STATE_COMPLETED, 100);
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), job);
        transaction.end();
        return std::to_string(number);
    };
    cimhost::Answer const volumes = names("QVK_StorageVolume");
    ASSERT_EQ(0, volumes.rc) << volumes.message;
    std::vector<std::string> volumePaths;
    for (std::string const& volume : volumes.items)
        if (volume.find(sasOf(0) + "_") != std::string::npos)
            volumePaths.push_back(volume);
    ASSERT_GE(volumePaths.size(), 2u);
    auto expectAnswersOfTheListings = [&](const char* stage, std::size_t atLeast) {
        SCOPED_TRACE(stage);
        std::vector<std::string> const expected = volumeJobPairsOfTheListings(*m_Host);
        EXPECT_GE(expected.size(), atLeast);
        for (bool full : {false, true}) {
            cimhost::Answer const all = full ? instances("QVK_AffectedJobElement") : names("QVK_AffectedJobElement");
            ASSERT_EQ(0, all.rc) << all.message;
            EXPECT_EQ(expected, volumeJobPairsOf(all.items));
        }
        std::vector<std::string> fromVolumes;
        for (std::string const& volume : volumePaths) {
            cimhost::Answer const refs = m_Host->referenceNames(volume, "QVK_AffectedJobElement", nullptr);
            ASSERT_EQ(0, refs.rc) << refs.message;
            std::vector<std::string> const own = volumeJobPairsOf(refs.items);
            fromVolumes.insert(fromVolumes.end(), own.begin(), own.end());
            // And back from each job to its volume.
            for (std::string const& pair : own) {
                std::string const job = "root/qvk:QVK_LdInitializationJob.InstanceID=\"" + pair.substr(pair.find(' ') + 1) + "\"";
                cimhost::Answer const back = m_Host->associatorNames(job, "QVK_AffectedJobElement", nullptr, nullptr, nullptr);
                ASSERT_EQ(0, back.rc) << back.message;
                ASSERT_EQ(1u, back.items.size()) << job;
                EXPECT_EQ(pair.substr(0, pair.find(' ')), cim::adap::CimObjectPath(back.items[0]).getKey("DeviceID").getValue());
            }
        }
        std::vector<std::string> ofController;
        for (std::string const& pair : expected)
            if (pair.find(sasOf(0) + "_") == 0)
                ofController.push_back(pair);
        EXPECT_EQ(ofController, fromVolumes);
    };
    std::vector<std::string> const early = {record(0, true), record(1, true), record(0, true), record(200, false)};
    expectAnswersOfTheListings("as made", 3);
    // A day later the finished ones expire when the next job is made.
    ctrltest::setFirmwareTime(0, START + 86400);
    std::string const later = record(1, true);
    record(0, false);
    expectAnswersOfTheListings("after they expired", 2);
    for (std::string const& gone : {early[0], early[1], early[2]})
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_LdInitializationJob.InstanceID=\"" + gone + "\"").rc) << gone;
    // The provider unloaded and loaded again: the jobs come back from repository.xml.
    m_Host->cleanupAll(true);
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    expectAnswersOfTheListings("restored", 2);
    // The volume goes: its finished job stays, tied to no volume.
    std::string const volume1 = volumePaths[1];
    std::string const service = instanceOf("QVK_StorageConfigurationService", sasOf(0));
    ASSERT_EQ("0", invoke(ctrltest::pathOf(service), "ReturnToStoragePool", {"TheElement:ref=" + volume1}));
    volumePaths.erase(volumePaths.begin() + 1);
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_LdInitializationJob.InstanceID=\"" + later + "\"").rc);
    expectAnswersOfTheListings("after the volume went", 1);
}

TEST_F(KeptObjectsTest, GeneratedSettingsBeyondTheBoundTakeTheOneStoredLongestAgo) {
    std::string const capabilities = itemWith(names("QVK_StoragePoolCapabilities").items, sasOf(0));
    ASSERT_FALSE(capabilities.empty());
    fwk::dtype::TopLevelSystem* controller = systemOf(0);
    std::vector<std::string> made;
    for (std::size_t i = 0; i < vxk::dtype::GeneratedStorageSetting::MAX_KEPT + 2; ++i) {
        std::vector<std::string> out;
        ASSERT_EQ("0", invoke(capabilities, "CreateSetting", {"SettingType:uint16=3"}, &out));
        ASSERT_EQ(2u, out.size());
        std::string::size_type const at = out[1].find("InstanceID=\"");
        ASSERT_NE(std::string::npos, at) << out[1];
        made.push_back(out[1].substr(at + 12, out[1].find('"', at + 12) - at - 12));
    }
    EXPECT_EQ(vxk::dtype::GeneratedStorageSetting::MAX_KEPT, storedOf(controller, typeid(vxk::dtype::GeneratedStorageSetting)));
    auto settingPath = [](const std::string& id) { return "root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"" + id + "\""; };
    EXPECT_EQ(6, m_Host->getInstance(settingPath(made[0])).rc);
    EXPECT_EQ(6, m_Host->getInstance(settingPath(made[1])).rc);
    EXPECT_EQ(0, m_Host->getInstance(settingPath(made[2])).rc);
    EXPECT_EQ(0, m_Host->getInstance(settingPath(made.back())).rc);
}

TEST_F(KeptObjectsTest, StoredRawCommandRequestsBeyondTheBoundTakeTheOneStoredLongestAgo) {
    auto requestPath = [](std::size_t i) { return "root/qvk:QVK_VexKitCmd.InstanceID=\"request " + std::to_string(i) + "\""; };
    for (std::size_t i = 0; i < vxk::dtype::CommandParameters::MAX_KEPT + 2; ++i) {
        cimhost::Answer const made = m_Host->createInstance(
            "root/qvk:QVK_VexKitCmd", {"InstanceID=request " + std::to_string(i), "CmdType=1", "Cmd=2"});
        ASSERT_EQ(0, made.rc) << made.message;
    }
    cimhost::Answer const all = names("QVK_VexKitCmd");
    EXPECT_EQ(vxk::dtype::CommandParameters::MAX_KEPT, all.items.size());
    EXPECT_EQ(6, m_Host->getInstance(requestPath(0)).rc);
    EXPECT_EQ(6, m_Host->getInstance(requestPath(1)).rc);
    EXPECT_EQ(0, m_Host->getInstance(requestPath(2)).rc);
    EXPECT_EQ(0, m_Host->getInstance(requestPath(vxk::dtype::CommandParameters::MAX_KEPT + 1)).rc);
}

TEST_F(KeptObjectsTest, SelfCheckSettingsClientsMadeBeyondTheBoundTakeTheOneStoredLongestAgoAndSpareTheDefaults) {
    using cim::prov::smi13::dod::diagnostics::SelfCheckSettingsProvider;
    auto settingsPath = [](std::size_t i) { return "root/qvk:QVK_SelfCheckSettings.InstanceID=\"made " + std::to_string(i) + "\""; };
    std::size_t const defaults = names("QVK_SelfCheckSettings").items.size();
    ASSERT_GT(defaults, 0u);
    for (std::size_t i = 0; i < SelfCheckSettingsProvider::MAX_CLIENT_SETTINGS + 2; ++i) {
        cimhost::Answer const made = m_Host->createInstance(
            "root/qvk:QVK_SelfCheckSettings", {"InstanceID=made " + std::to_string(i), "LoopControlParameter:string[]=3"});
        ASSERT_EQ(0, made.rc) << made.message;
    }
    EXPECT_EQ(defaults + SelfCheckSettingsProvider::MAX_CLIENT_SETTINGS, names("QVK_SelfCheckSettings").items.size());
    EXPECT_EQ(6, m_Host->getInstance(settingsPath(0)).rc);
    EXPECT_EQ(6, m_Host->getInstance(settingsPath(1)).rc);
    EXPECT_EQ(0, m_Host->getInstance(settingsPath(2)).rc);
    EXPECT_EQ(0, m_Host->getInstance("root/qvk:QVK_SelfCheckSettings.InstanceID=\"Quorvan:SelfCheckTest0\"").rc);
}

} // namespace
} // namespace diagtest
