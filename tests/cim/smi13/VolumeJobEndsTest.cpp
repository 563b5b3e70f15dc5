// How the jobs of a volume end, through the CIM host over the real storage adapter and the
// simulated card, whose clock the tests hold still and step: a new volume's initialisation job
// ends when the card reports the initialisation's end, whether or not a client reads it; deleting
// the volume (a client, or the card by itself), or clearing the configuration, kills the jobs still
// running on it, and they and the finished ones then name no volume (the card gives a deleted
// volume's target id to the next one made); and after a
// restart a job shows the end the card logged while no provider listened (its own, not that of a
// volume made on its target since), runs on when the card still runs it, and shows the unknown
// state when how it went cannot be known.
//
// The built-in card: controller 0 (SAS address 500605B000000000) holds volumes 0 to 2; a new
// volume takes the first free target id from 3 on. The card's fast initialisation takes 4
// seconds of its clock. The integrated-RAID library's does too, on the library's clock, which
// the tests hold and step in the same way; its controller holds the mirror and room for one more
// volume, on two of its free drives.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/IntegratedRaidFixture.h"

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/EventCodes.h"
#include "cardlib/records/Opcodes.h"
#include "cim/adap/CimObjectPath.h"
#include "env/Lock.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerConfigView.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using ctrltest::prop;
using vxk::dtype::StorageJobComponent;

constexpr uint32_t CLOCK = 0x30000000;  // controller 0's clock, held from each test's start
const std::string SAS0 = "500605B000000000";

// The storage configuration service of the controller of SAS address `sas` (controller 0's unless
// said).
std::string service(const std::string& sas = SAS0) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" +
           sas + "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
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

// The initialisation jobs controller 0 keeps, as stored (no refresh).
std::size_t storedInitialisations() {
    fwk::dtype::TopLevelSystem* system = controller0();
    if (system == nullptr)
        return 0;
    fwk::rep::RepositoryReadLock hold;
    fwk::rep::Repository::StoredValuesOnly values;
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
        system, typeid(vxk::dtype::LdInitializationJobComponent)));
    return jobs == nullptr ? 0 : jobs->size();
}

// The objects of `type` controller 0 keeps, as stored.
std::size_t storedOf(const std::type_info& type) {
    fwk::dtype::TopLevelSystem* system = controller0();
    if (system == nullptr)
        return 0;
    fwk::rep::RepositoryReadLock hold;
    fwk::rep::Repository::StoredValuesOnly values;
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, type));
    return found == nullptr ? 0 : found->size();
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

// The event thread held from hold() on: it takes no further report of the card until release(),
// or the end of the scope, lets it go on. A start of the provider ends the handler: release first.
class HeldEvents {
public:
    explicit HeldEvents(vxk::adap::AENHandler* handler) : m_Handler(handler) {}
    ~HeldEvents() { release(); }
    HeldEvents(const HeldEvents&) = delete;
    HeldEvents& operator=(const HeldEvents&) = delete;
    // Whether the thread is held, the report in hand (if any) done; the bound only guards a hang.
    bool hold() { return m_Handler->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD); }
    void release() {
        if (m_Handler != nullptr)
            m_Handler->releaseEvents();
        m_Handler = nullptr;
    }

private:
    vxk::adap::AENHandler* m_Handler;
};

// The OID and number of the next job made.
std::pair<fwk::dtype::OID, unsigned> nextJob() {
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    return std::make_pair(jobOid(number), static_cast<unsigned>(number));
}

// The repository files as a kill of the provider would leave them now.
struct KilledFiles {
    std::string fileText;
    bool journalled = false;
    std::string journalText;
};

KilledFiles filesNow(adaptertest::AdapterSandbox& sandbox) {
    std::string const file = sandbox.repositoryFile();
    std::string const journal = file + ".journal";
    struct stat st {};
    KilledFiles files;
    files.journalled = ::stat(journal.c_str(), &st) == 0;
    files.fileText = envtest::readFile(file);
    files.journalText = files.journalled ? envtest::readFile(journal) : std::string();
    return files;
}

// A restart after a kill that left `files`: the provider goes, `meanwhile` runs while no provider
// does (the controllers run on), and the provider starts again from those files. (What a controller
// logs meanwhile is no event for the provider, which registers for newer ones.)
void restartFrom(cimhost::Host& host, adaptertest::AdapterSandbox& sandbox, KilledFiles const& files,
                 std::function<void()> const& meanwhile) {
    std::string const file = sandbox.repositoryFile();
    std::string const journal = file + ".journal";
    host.cleanupAll(true);
    meanwhile();
    envtest::writeFile(file, files.fileText);
    ::unlink(journal.c_str());
    if (files.journalled)
        envtest::writeFile(journal, files.journalText);
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(host).rc);
}

// A restart after a kill now.
void restartAfterKill(cimhost::Host& host, adaptertest::AdapterSandbox& sandbox, std::function<void()> const& meanwhile) {
    restartFrom(host, sandbox, filesNow(sandbox), meanwhile);
}

// A clean stop of the provider, `meanwhile` while no provider runs, and a start over the files
// the stop left.
void restartCleanly(cimhost::Host& host, std::function<void()> const& meanwhile) {
    host.cleanupAll(true);
    meanwhile();
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(host).rc);
}

// The target id of controller 0's volume named `name` on the card; -1 when it holds none.
int cardTargetNamed(const std::string& name) {
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    if (facade == nullptr)
        return -1;
    auto info = std::make_unique<_QV_LD_INFO>();
    for (int target = 0; target < 64; ++target)
        if (facade->getVirtualDiskInfo(0, static_cast<uint8_t>(target), *info) == 0 &&
            std::string(info->ldConfig.properties.name, strnlen(info->ldConfig.properties.name, 16)) == name)
            return target;
    return -1;
}

// A volume as its card holds it: its name, the blocks of each drive it takes (of each span's
// drives, the spans being alike) and the arrays its spans lie on, in span order.
struct CardVolume {
    std::string name;
    uint64_t blocksPerDrive = 0;
    std::vector<uint16_t> arrays;
};

// Controller `ctrlId`'s configuration record as its card holds it now; null, with a failure
// added, when it cannot be read.
std::unique_ptr<uint8_t[]> cardConfiguration(uint32_t ctrlId = 0) {
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrlId);
    _QV_CONFIG_DATA* raw = nullptr;
    if (facade == nullptr || facade->getConfigurationData(ctrlId, raw, true, 0) != 0 || raw == nullptr) {
        ADD_FAILURE() << "the card's configuration cannot be read";
        return nullptr;
    }
    return std::unique_ptr<uint8_t[]>(reinterpret_cast<uint8_t*>(raw));
}

// Controller `ctrlId`'s volumes as its card holds them, by target id; none when it cannot be read.
std::map<int, CardVolume> cardVolumes(uint32_t ctrlId = 0) {
    std::map<int, CardVolume> held;
    std::unique_ptr<uint8_t[]> const owned = cardConfiguration(ctrlId);
    if (owned == nullptr)
        return held;
    auto const* raw = reinterpret_cast<_QV_CONFIG_DATA const*>(owned.get());
    vxk::dtype::ctrl::ConfigView const view(raw, vxk::adap::configurationBytes(*raw));
    for (uint32_t i = 0; i < view.ldCount() && view.ld(i) != nullptr; ++i) {
        _QV_LD_CONFIG const& ld = *view.ld(i);
        CardVolume& volume = held[ld.properties.targetId];
        volume.name = std::string(ld.properties.name, strnlen(ld.properties.name, sizeof ld.properties.name));
        volume.blocksPerDrive = ld.span[0].numBlocks;
        for (uint32_t k = 0; k < ld.spanDepth && k < QV_MAX_SPANS; ++k)
            volume.arrays.push_back(ld.span[k].arrayRef);
    }
    return held;
}

// A tool beside the provider changes a controller by itself (`act`, which answers 0 when it did)
// at one request of a call the test's thread makes while a ToolAtRequest lives: its `at`-th
// request to controller `ctrlId` (0 unless said), or its first request of the key `atKey` there;
// once. Requests of the provider's own threads are not counted.
class ToolAtRequest {
public:
    ToolAtRequest(int at, uint32_t atKey, std::function<int()> act, uint32_t ctrlId = 0) : m_Act(std::move(act)) {
        t_Counting = true;
        s_Ctrl = ctrlId;
        s_Requests = 0;
        s_At = at;
        s_AtKey = atKey;
        s_Acted = -1;
        s_Act = &m_Act;
        adaptertest::SimCard::get().setCommandHook(&atRequest);
    }
    ~ToolAtRequest() {
        adaptertest::SimCard::get().setCommandHook(nullptr);
        t_Counting = false;
        s_Act = nullptr;
    }
    ToolAtRequest(const ToolAtRequest&) = delete;
    ToolAtRequest& operator=(const ToolAtRequest&) = delete;
    bool acted() const { return s_Acted == 0; }

private:
    static void atRequest(uint32_t ctrlId, uint32_t key) {
        if (!t_Counting || ctrlId != s_Ctrl || s_Acted != -1 || s_Act == nullptr)
            return;
        ++s_Requests;
        if (s_Requests == s_At || (s_AtKey != 0 && key == s_AtKey))
            s_Acted = (*s_Act)() == 0 ? 0 : 1;
    }
    std::function<int()> m_Act;
    static thread_local bool t_Counting;
    static thread_local uint32_t s_Ctrl;
    static thread_local int s_Requests;
    static thread_local int s_At;
    static thread_local uint32_t s_AtKey;
    static thread_local int s_Acted;  // -1 before the request, then 0 when the tool did what it was to
    static thread_local std::function<int()>* s_Act;
};
thread_local bool ToolAtRequest::t_Counting = false;
thread_local uint32_t ToolAtRequest::s_Ctrl = 0;
thread_local int ToolAtRequest::s_Requests = 0;
thread_local int ToolAtRequest::s_At = 0;
thread_local uint32_t ToolAtRequest::s_AtKey = 0;
thread_local int ToolAtRequest::s_Acted = -1;
thread_local std::function<int()>* ToolAtRequest::s_Act = nullptr;

// The card deletes volume 3 of controller 0 by itself at one request of the test thread's call.
class DeletionAtRequest : public ToolAtRequest {
public:
    DeletionAtRequest(int at, uint32_t atKey) : ToolAtRequest(at, atKey, [] { return ctrltest::cardDeletesVolume(0, 3); }) {}
    bool deleted() const { return acted(); }
};

// What the tests of both families share over their fixture `Base`: the volume made, the job as a
// client reads it, and the story of a job that ends with no client read.
template <class Base>
class JobEnds : public Base {
protected:
    struct Made {
        std::string pool;    // the volume's pool, as the method named it (integrated RAID)
        std::string volume;  // the volume's path
        std::string job;     // its initialisation job's path (or the check's)
        std::string jobId;
    };
    // A 1 GiB volume made in `pool`, with the controller's events about it handled.
    virtual Made makeVolume(const std::string& name) = 0;
    // The controller's clock reads `seconds`; what it reports as it goes there is handled.
    virtual void clockTo(uint32_t seconds) = 0;

    // The volume and job a creation answered (`out`), the method's answer asserted.
    Made answered(const std::string& answer, const std::vector<std::string>& out) {
        EXPECT_EQ("4096", answer);
        Made m;
        m.volume = outOf(out, "TheElement");
        m.job = outOf(out, "Job");
        std::string::size_type const at = m.job.find("InstanceID=\"");
        if (at != std::string::npos)
            m.jobId = m.job.substr(at + 12, m.job.find('"', at + 12) - at - 12);
        EXPECT_FALSE(m.jobId.empty()) << ::testing::PrintToString(out);
        return m;
    }
    // The job as a client reads it (a refreshing look-up).
    std::string shown(const std::string& path, const std::string& property) {
        cimhost::Answer const a = this->m_Host->getInstance(path);
        EXPECT_EQ(0, a.rc) << path << ": " << a.message;
        return a.items.empty() ? "<none>" : prop(a.items[0], property);
    }

    // The job of `type` that `make` starts at the controller's clock `start` (a new volume's
    // initialisation, or a check) runs for all but the last of its `seconds` and is completed at
    // their end, with no client read and no pass of the job monitor; `completed` is the completion
    // time it then shows (0: not compared, the host's time then).
    void endsWithNoClientRead(std::function<Made()> const& make, std::type_info const& type, uint32_t start,
                              uint32_t seconds, uint32_t completed) {
        unsigned long const passes = cimtest::jobMonitorPassesMade();
        Made const made = make();
        StoredJob job = storedJob(type, made.jobId);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(4, job.state);
        EXPECT_EQ(0, job.completed);
        // A client reading it while the controller still works on it sees it running.
        EXPECT_EQ("4", shown(made.job, "JobState"));

        clockTo(start + seconds - 1);
        EXPECT_EQ(4, storedJob(type, made.jobId).state) << "all but its last second";
        clockTo(start + seconds);
        job = storedJob(type, made.jobId);
        EXPECT_EQ(7, job.state);
        EXPECT_EQ(100, job.percent);
        if (completed != 0) {
            EXPECT_EQ(completed, job.completed);
            EXPECT_EQ(completed, job.changed);
        } else {
            EXPECT_NE(0, job.completed);
        }
        EXPECT_EQ(passes, cimtest::jobMonitorPassesMade()) << "no pass of the job monitor came by";
        EXPECT_EQ("Completed", shown(made.job, "JobStatus"));
    }
};

class VolumeJobEndsTest : public JobEnds<ctrltest::ControllerProviderTest> {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        ctrltest::setFirmwareTime(0, CLOCK);
        cimhost::Answer const pools = names("QVK_StoragePool");
        m_Pool = ctrltest::itemWith(pools.items, SAS0 + "_");
        ASSERT_FALSE(m_Pool.empty());
    }

    // A 1 GiB volume in controller 0's first pool.
    Made makeVolume(const std::string& name) override {
        Made const m = createVolume(m_Pool, name);
        settle();
        return m;
    }
    // A volume of `bytes` (1 GiB unless said) in `pool` of the controller of SAS address `sas`
    // (controller 0's unless said), as answered; the controller's events about it may still be
    // queued.
    Made createVolume(const std::string& pool, const std::string& name, long long bytes = 1073741824,
                      const std::string& sas = SAS0) {
        std::vector<std::string> out;
        std::string const answer = invoke(service(sas), "CreateOrModifyElementFromStoragePool",
                                          {"InPool:ref=" + pool, "ElementType:uint16=2",
                                           "Size:uint64=" + std::to_string(bytes), "ElementName=" + name},
                                          &out);
        return answered(answer, out);
    }
    void clockTo(uint32_t seconds) override {
        ctrltest::setFirmwareTime(0, seconds);
        settle();
    }
    void settle(uint32_t ctrlId = 0) { ASSERT_TRUE(adaptertest::settleControllerEvents(ctrlId)); }
    // A RAID 0 pool of controller 0 over its drives `deviceIds` ("<enclosure>_<slot>"), as its
    // creation answered it (its path), or "" with a failed expectation.
    std::string createPool(const std::string& name, const std::vector<std::string>& deviceIds) {
        std::string extents;
        for (std::string const& id : deviceIds)
            extents += (extents.empty() ? "" : "|") +
                       std::string("root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"") + id +
                       "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 + "\"";
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(service(), "CreateOrModifyStoragePool",
                              {"Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + SAS0 +
                                   "_RAID 0 Default Storage Setting\"",
                               "ElementName=" + name, "InExtents:ref[]=" + extents},
                              &out));
        return outOf(out, "Pool");
    }
    // A RAID 0 pool of controller 0 over its unconfigured drive 10 alone, made the volumes' pool.
    void useLonePool() {
        m_Pool = createPool("lone", {"252_10"});
        ASSERT_FALSE(m_Pool.empty());
        settle();
    }
    // Controller 1's SAS address; its four directly attached drives are unconfigured.
    static constexpr char SAS1[] = "500605B000010000";
    // A RAID 10 pool over controller 1's four drives (two arrays of two once it holds a volume), as
    // its creation answered it (its path), or "" with a failed expectation.
    std::string createSpannedPool() {
        std::string extents;
        for (int slot = 0; slot < 4; ++slot)
            extents += (extents.empty() ? "" : "|") +
                       std::string("root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"65535_") +
                       std::to_string(slot) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS1 +
                       "\"";
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(service(SAS1), "CreateOrModifyStoragePool",
                              {"Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + std::string(SAS1) +
                                   "_RAID 10 Default Storage Setting\"",
                               "ElementName=spanned", "InExtents:ref[]=" + extents},
                              &out));
        return outOf(out, "Pool");
    }
    // A pool as the repository stores it: its RAID level, span depth, arrays (their numbers on the
    // card) and drives (descriptors), each list sorted; "found" false when no pool has the path's
    // InstanceID.
    struct StoredPool {
        bool found = false;
        long long level = -1;
        long long spans = -1;
        std::vector<long long> arrays;
        std::vector<std::string> drives;
        bool operator==(const StoredPool& o) const {
            return found == o.found && level == o.level && spans == o.spans && arrays == o.arrays && drives == o.drives;
        }
        friend void PrintTo(const StoredPool& p, std::ostream* os) {
            *os << (p.found ? "" : "none: ") << "RAID " << p.level << ", " << p.spans << " spans, arrays "
                << ::testing::PrintToString(p.arrays) << ", drives " << ::testing::PrintToString(p.drives);
        }
    };
    static StoredPool storedPool(const std::string& path) {
        StoredPool stored;
        std::string const id = poolId(path);
        fwk::rep::RepositoryReadLock hold;
        fwk::rep::Repository::StoredValuesOnly values;
        std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Pool)));
        for (fwk::dtype::RepositoryObject* pool : *pools) {
            std::string const oid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
            if (id.size() < oid.size() || id.compare(id.size() - oid.size(), oid.size(), oid) != 0)
                continue;
            stored.found = true;
            stored.level = pool->getValueAttributeInt(vxk::dtype::Pool::KEY_RAID_LEVEL);
            stored.spans = pool->getValueAttributeInt(vxk::dtype::Pool::KEY_SPAN_DEPTH);
            if (auto* refs = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_ARRAY_REF))
                for (auto it = refs->iterator(); it.hasNext();) {
                    fwk::dtype::StringValue const text(it.nextValue()->getStrValue(false).c_str());
                    std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
                        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(text, vxk::dtype::Array::KEY_ARRAY_OID,
                                                                             typeid(vxk::dtype::Array)));
                    long long ref = -1;  // an array the pool lists and the repository lacks
                    if (arrays != nullptr && !arrays->empty())
                        ref = arrays->front()->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF);
                    stored.arrays.push_back(ref);
                }
            if (auto* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES))
                for (auto it = drives->iterator(); it.hasNext();)
                    stored.drives.push_back(it.nextValue()->getStrValue(false));
            std::sort(stored.arrays.begin(), stored.arrays.end());
            std::sort(stored.drives.begin(), stored.drives.end());
            break;
        }
        return stored;
    }
    // The DeviceIDs of the volumes a client finds allocated from the pool `path`, sorted.
    std::vector<std::string> volumesOfPool(const std::string& path) {
        cimhost::Answer const listed =
            m_Host->associatorNames(path, "QVK_AllocatedFromStoragePool", "QVK_StorageVolume", nullptr, nullptr);
        EXPECT_EQ(0, listed.rc) << listed.message;
        std::vector<std::string> ids;
        for (std::string const& item : listed.items)
            ids.push_back(cim::adap::CimObjectPath(ctrltest::pathOf(item)).getKey("DeviceID").getValue());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    enum class Deletion { CLIENT, CARD, CARD_EVENT_AFTER_CREATION, CARD_AT_THE_CREATIONS_COMMAND };
    void namesNoVolumeMadeLaterOnItsTarget(Deletion deletion, bool finishedFirst);
    // The volume of target `target` of the controller of SAS address `sas` (controller 0's unless
    // said), as a path.
    static std::string volumeOn(int target, const std::string& sas = SAS0) {
        return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
               std::to_string(target) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
    }
    // The initialisation jobs that the volume `path` lists as its own.
    std::vector<std::string> initialisationsOf(const std::string& path);
    // `made`, a creation's answer, is the card's volume named "next" with its running
    // initialisation, the only job that volume lists; `victim`'s initialisation (its volume on
    // target 3) was killed and names no volume when `deleted`, else it runs on naming target 3.
    void madeAsTheCardMadeIt(const Made& made, const Made& victim, bool deleted);

    // What controller 0 holds, each object named so that whoever built it names it alike: pools
    // by InstanceID and volumes by DeviceID, as a client lists them (no card holds a pool); arrays
    // ("<ref>:<device ids>") and spares (device ids), as the repository stores them or the card
    // holds them. Sorted.
    struct Holding {
        std::vector<std::string> pools;
        std::vector<std::string> volumes;
        std::vector<std::string> arrays;
        std::vector<std::string> spares;
    };
    // What the provider shows and stores of controller 0.
    Holding shownByProvider() {
        Holding shown;
        auto keysOf = [this](const char* className, const char* key) {
            std::vector<std::string> keys;
            cimhost::Answer const listing = names(className);
            EXPECT_EQ(0, listing.rc) << listing.message;
            for (std::string const& item : listing.items) {
                std::string const value =
                    cim::adap::CimObjectPath(ctrltest::pathOf(item)).getKey(key).getValue();
                if (value.compare(0, SAS0.size() + 1, SAS0 + "_") == 0)
                    keys.push_back(value);
            }
            std::sort(keys.begin(), keys.end());
            return keys;
        };
        shown.pools = keysOf("QVK_StoragePool", "InstanceID");
        shown.volumes = keysOf("QVK_StorageVolume", "DeviceID");
        fwk::dtype::TopLevelSystem* system = controller0();
        EXPECT_NE(nullptr, system);
        if (system == nullptr)
            return shown;
        fwk::rep::RepositoryReadLock hold;
        fwk::rep::Repository::StoredValuesOnly values;
        std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Array)));
        for (fwk::dtype::RepositoryObject* array : *arrays) {
            std::vector<long long> drives;
            if (auto* pds = dynamic_cast<fwk::dtype::CollectionAttribute*>(array->getAttribute(vxk::dtype::Array::KEY_PD)))
                for (auto it = pds->iterator(); it.hasNext();)
                    if (fwk::dtype::TupleAttribute* pd = it.nextTuple())
                        drives.push_back(pd->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID));
            shown.arrays.push_back(arrayText(array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF), drives));
        }
        std::unique_ptr<fwk::rep::RepositoryObjectList> spares(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::Spare)));
        for (fwk::dtype::RepositoryObject* spare : *spares)
            shown.spares.push_back(std::to_string(spare->getValueAttributeInt(vxk::dtype::Spare::KEY_DEVICE_ID)));
        std::sort(shown.arrays.begin(), shown.arrays.end());
        std::sort(shown.spares.begin(), shown.spares.end());
        return shown;
    }
    // What controller 0's card holds: its volumes, arrays and spares.
    Holding heldByCard() {
        Holding held;
        std::unique_ptr<uint8_t[]> const owned = cardConfiguration();
        if (owned == nullptr)
            return held;
        auto const* raw = reinterpret_cast<_QV_CONFIG_DATA const*>(owned.get());
        vxk::dtype::ctrl::ConfigView const view(raw, vxk::adap::configurationBytes(*raw));
        for (uint32_t i = 0; i < view.arrayCount() && view.array(i) != nullptr; ++i) {
            _QV_ARRAY const& array = *view.array(i);
            std::vector<long long> drives;
            for (uint32_t row = 0; row < array.numDrives && row < QV_MAX_ARRAY_DRIVES; ++row)
                drives.push_back(array.drives[row].deviceId);
            held.arrays.push_back(arrayText(array.arrayRef, drives));
        }
        for (uint32_t i = 0; i < view.ldCount() && view.ld(i) != nullptr; ++i)
            held.volumes.push_back(SAS0 + "_" + std::to_string(view.ld(i)->properties.targetId));
        for (uint32_t i = 0; i < view.spareCount() && view.spare(i) != nullptr; ++i)
            held.spares.push_back(std::to_string(view.spare(i)->deviceId));
        std::sort(held.arrays.begin(), held.arrays.end());
        std::sort(held.volumes.begin(), held.volumes.end());
        std::sort(held.spares.begin(), held.spares.end());
        return held;
    }
    static std::string arrayText(long long ref, std::vector<long long> drives) {
        std::sort(drives.begin(), drives.end());
        std::string text = std::to_string(ref) + ":";
        for (std::size_t i = 0; i < drives.size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(drives[i]);
        return text;
    }
    // The provider shows `pools` (InstanceIDs) and, of what the card holds, every volume, array
    // and spare and nothing else.
    void expectShowsTheCardWith(std::vector<std::string> pools) {
        std::sort(pools.begin(), pools.end());
        Holding const shown = shownByProvider();
        Holding const held = heldByCard();
        EXPECT_EQ(pools, shown.pools);
        EXPECT_EQ(held.volumes, shown.volumes);
        EXPECT_EQ(held.arrays, shown.arrays);
        EXPECT_EQ(held.spares, shown.spares);
    }
    // The InstanceID a pool's path names.
    static std::string poolId(const std::string& path) {
        return cim::adap::CimObjectPath(path).getKey("InstanceID").getValue();
    }
    // The card's configuration cleared by a tool beside the provider: the card's own command, which
    // logs each volume's deletion, then the clear.
    void cardClears() {
        vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
        ASSERT_NE(nullptr, facade);
        ASSERT_EQ(0u, facade->clearConfiguration(0));
    }
    // Controller 0's drive `deviceId` ("<enclosure>_<slot>") made a global spare by a client.
    void assignSpare(const std::string& deviceId) {
        EXPECT_EQ("0", invoke("root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
                              "Name=\"Spare Configuration Service\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                              "SystemName=\"" + SAS0 + "\"",
                              "AssignSpares",
                              {"InExtents:ref[]=root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" +
                               deviceId + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 + "\""}));
    }
    // The card's report of the clear, handled on this thread now as the event thread handles a
    // report (the thread held, its own reports wait): as for a card that reports the clear alone.
    void handleTheClearsReportNow() {
        vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
        vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
        ASSERT_NE(nullptr, handler);
        ASSERT_NE(nullptr, facade);
        _QV_EVT_LOG_INFO log{};
        ASSERT_EQ(0u, facade->getEventSequenceInfo(0, log));
        _VK_EVENT_DETAIL_T cleared{};
        cleared.ctrlId = 0;
        cleared.evtDetail.seqNum = log.newestSeqNum;
        cleared.evtDetail.timeStamp = CLOCK;
        cleared.evtDetail.code = QV_EVT_CFG_CLEARED;
        cleared.evtDetail.classLocale = qvEvtClassLocale(0, 0x40);
        std::strcpy(cleared.evtDetail.description, "Configuration cleared");
        env::Lock serial(&vxk::dtype::InternalController::configurationMutex());
        handler->processEvent(cleared);
    }

    std::string m_Pool;
};

TEST_F(VolumeJobEndsTest, AnInitialisationsEndReachesTheRepositoryWithNoClientRead) {
    endsWithNoClientRead([this] { return makeVolume("ends"); }, typeid(vxk::dtype::LdInitializationJobComponent),
                         CLOCK, 4, CLOCK + 4);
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
    EXPECT_EQ("", finished.element) << "a finished job names its deleted volume no more";
    EXPECT_EQ("Completed", shown(done.job, "JobStatus"));
}

// The volume's deletion kills the running jobs of every kind on it, and only those: not a job on a
// drive of the same number, nor one on another volume, nor one already finished, which only names
// the volume no more.
TEST_F(VolumeJobEndsTest, DeletingAVolumeKillsTheRunningJobsOfEveryKindOnItAndNoOthers) {
    Made const made = makeVolume("doomed");
    ASSERT_TRUE(cimtest::contains(made.volume, "DeviceID=\"" + SAS0 + "_3\"")) << made.volume;
    fwk::dtype::TopLevelSystem* system = controller0();
    ASSERT_NE(nullptr, system);
    using namespace vxk::dtype;
    auto n = nextJob();
    std::string const check = record(new CheckConsistencyJobComponent(n.first, n.second, 3, system, "pool"));
    n = nextJob();
    std::string const fullInit = record(new ForegroundInitializationJobComponent(
        n.first, n.second, 3, system, ForegroundInitializationJobComponent::KIND_VOLUME));
    n = nextJob();
    std::string const driveClear = record(new ForegroundInitializationJobComponent(
        n.first, n.second, 3, system, ForegroundInitializationJobComponent::KIND_DRIVE));
    n = nextJob();
    std::string const rebuild = record(new PdRebuildJobComponent(n.first, n.second, 3, system));
    n = nextJob();
    std::string const otherVolume = record(new BackgroundInitializationJobComponent(n.first, n.second, 0, system));
    n = nextJob();
    auto* done = new LdReconstructionJobComponent(n.first, n.second, 3, system);
    done->updateJobComponent(StorageJobComponent::STATE_COMPLETED, 100);
    std::string const finished = record(done);
    clockTo(CLOCK + 2);

    EXPECT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + made.volume}));
    // A killed job names the volume no more, in its class's emptied form (the one a refresh gives
    // a job whose element has vanished); the others keep what they name.
    struct Row {
        const char* name;
        const std::type_info& type;
        std::string jobId;
        long long state;
        const char* element;  // null: not compared
    };
    Row const rows[] = {
        {"its initialisation", typeid(LdInitializationJobComponent), made.jobId, 9, ""},
        {"a check of it", typeid(CheckConsistencyJobComponent), check, 9, ""},
        {"a full initialisation of it", typeid(ForegroundInitializationJobComponent), fullInit, 9, "StorageVolume_"},
        {"a clear of the drive of its number", typeid(ForegroundInitializationJobComponent), driveClear, 4,
         "DiskExtent_0_3"},
        {"a rebuild of the drive of its number", typeid(PdRebuildJobComponent), rebuild, 4, "3"},
        {"an initialisation of another volume", typeid(BackgroundInitializationJobComponent), otherVolume, 4, "0"},
        {"a finished reconstruction of it", typeid(LdReconstructionJobComponent), finished, 7, ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        StoredJob const job = storedJob(row.type, row.jobId);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(row.state, job.state);
        if (row.state == 9) {
            EXPECT_EQ(CLOCK + 2, job.completed);
        }
        if (row.element != nullptr) {
            EXPECT_EQ(row.element, job.element);
        }
    }
}

// The initialisation jobs that the association paths of `answer` name, in its order.
std::vector<std::string> initialisationJobsOf(const cimhost::Answer& answer) {
    std::vector<std::string> ids;
    for (std::string const& item : answer.items) {
        cim::adap::CimObjectPath const job(
            cim::adap::CimObjectPath(ctrltest::pathOf(item)).getKey("AffectingElement").getValue());
        if (job.getClassName() == "QVK_LdInitializationJob")
            ids.push_back(job.getKey("InstanceID").getValue());
    }
    return ids;
}

// The card gives a deleted volume's target id to the next volume made, and a client makes the next
// one at once. The job of the first volume names no volume from then on, whether the deletion
// killed it while it ran or it had finished before, and whoever deleted the volume: a client, or
// the card by itself (a tool beside the provider), its event handled before the creation or only
// after it. Not as stored, not as a client reads it (its AffectedComponent the controller's SAS
// address alone, as a refresh leaves a job whose volume vanished), not once a listing has
// refreshed it with the next volume on its target, not after a start; and the next volume's jobs
// are its own. The first job keeps its keys, its end and its method record.
void VolumeJobEndsTest::namesNoVolumeMadeLaterOnItsTarget(Deletion deletion, bool finishedFirst) {
    Made const first = makeVolume("first");
    ASSERT_TRUE(cimtest::contains(first.volume, "DeviceID=\"" + SAS0 + "_3\"")) << first.volume;
    if (finishedFirst)
        clockTo(CLOCK + 4);
    StoredJob const before = storedInitialisation(first.jobId);
    ASSERT_EQ(finishedFirst ? 7 : 4, before.state);
    ASSERT_EQ("3", before.element);
    Made next;
    switch (deletion) {
    case Deletion::CLIENT:
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + first.volume}));
        next = makeVolume("next");
        break;
    case Deletion::CARD:
        ASSERT_EQ(0, ctrltest::cardDeletesVolume(0, 3));
        settle();
        next = makeVolume("next");
        break;
    case Deletion::CARD_AT_THE_CREATIONS_COMMAND: {
        // A tool deletes the volume at the creation's very turn, after the creation has looked at
        // what the card holds and right before its command: the controller object's creation is
        // called as the provider calls it, its placement step standing for that moment.
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(controller0());
        ASSERT_NE(nullptr, controller);
        std::string poolOid;
        {
            fwk::rep::RepositoryReadLock hold;
            fwk::rep::Repository::StoredValuesOnly values;
            std::unique_ptr<fwk::rep::RepositoryObjectList> held(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
                controller, typeid(vxk::dtype::Pool)));
            for (fwk::dtype::RepositoryObject* pool : *held)
                if (cimtest::contains(m_Pool, pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID)))
                    poolOid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
        }
        ASSERT_FALSE(poolOid.empty()) << m_Pool;
        vxk::dtype::InternalController::StorageVolumeDescriptor d{};
        d.volSize = 2097152;  // 1 GiB in blocks
        d.useStripeSizeFromPool = true;
        d.volName = "next";
        int target = -1;
        std::string jobId;
        int deleted = -1;
        EXPECT_EQ(0u, controller->createVolume(poolOid, d, target, jobId,
                                               [&](vxk::dtype::InternalController::StorageVolumeDescriptor&) {
                                                   deleted = ctrltest::cardDeletesVolume(0, 3);
                                                   return 0u;
                                               }));
        ASSERT_EQ(0, deleted);
        ASSERT_EQ(3, target);
        next.volume = "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + SAS0 +
                      "_3\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 + "\"";
        next.jobId = jobId;
        next.job = "root/qvk:QVK_LdInitializationJob.InstanceID=\"" + jobId + "\"";
        break;
    }
    case Deletion::CARD_EVENT_AFTER_CREATION: {
        // The event thread lags: it takes the card's report only after the creation has answered.
        vxk::adap::AENHandler* events = vxk::adap::VexkitAdapter::getAENHandler();
        ASSERT_NE(nullptr, events);
        ASSERT_TRUE(events->holdEvents(std::chrono::steady_clock::now() + envtest::HANG_GUARD));
        int const deleted = ctrltest::cardDeletesVolume(0, 3);
        if (deleted == 0)
            next = createVolume(m_Pool, "next");
        events->releaseEvents();
        ASSERT_EQ(0, deleted);
        break;
    }
    }
    settle();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(cimtest::contains(next.volume, "DeviceID=\"" + SAS0 + "_3\"")) << next.volume;
    cimhost::Answer const volumes = instances("QVK_StorageVolume");
    ASSERT_EQ(0, volumes.rc) << volumes.message;
    EXPECT_EQ(1, std::count_if(volumes.items.begin(), volumes.items.end(), [](const std::string& item) {
                  return prop(item, "DeviceID") == SAS0 + "_3";
              }));
    EXPECT_EQ("next", shown(next.volume, "ElementName"));

    for (const char* stage : {"as the deletion left it", "after a listing refreshed the jobs", "after a start"}) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "after a start") {
            // The pools and volumes are those a start finds on the card. Compared as sets: an
            // enumeration's order (here, which controller comes first) is not part of its answer.
            auto sorted = [this](const char* className) {
                std::vector<std::string> items = instances(className).items;
                std::sort(items.begin(), items.end());
                return items;
            };
            std::vector<std::string> const pools = sorted("QVK_StoragePool");
            std::vector<std::string> const volumesBefore = sorted("QVK_StorageVolume");
            restartAfterKill(*m_Host, *m_Sandbox, [] {});
            if (HasFatalFailure())
                return;
            EXPECT_EQ(pools, sorted("QVK_StoragePool"));
            EXPECT_EQ(volumesBefore, sorted("QVK_StorageVolume"));
        }
        StoredJob const ended = storedInitialisation(first.jobId);
        ASSERT_TRUE(ended.found);
        EXPECT_EQ(finishedFirst ? 7 : 9, ended.state);
        EXPECT_EQ("", ended.element);
        EXPECT_EQ(finishedFirst ? CLOCK + 4 : CLOCK, ended.completed);
        EXPECT_EQ(before.methodName, ended.methodName);
        cimhost::Answer const shownEnded = m_Host->getInstance(first.job);
        ASSERT_EQ(0, shownEnded.rc) << shownEnded.message;
        ASSERT_EQ(1u, shownEnded.items.size());
        EXPECT_EQ(first.jobId, prop(shownEnded.items[0], "InstanceID"));
        EXPECT_EQ(finishedFirst ? "7" : "9", prop(shownEnded.items[0], "JobState"));
        EXPECT_EQ(finishedFirst ? "Completed" : "Aborted", prop(shownEnded.items[0], "JobStatus"));
        EXPECT_EQ(SAS0, prop(shownEnded.items[0], "AffectedComponent"));
        EXPECT_EQ(SAS0 + "3", shown(next.job, "AffectedComponent"));
        EXPECT_EQ("4", shown(next.job, "JobState"));

        cimhost::Answer const ofNext = m_Host->referenceNames(next.volume, "QVK_AffectedJobElement", nullptr);
        ASSERT_EQ(0, ofNext.rc) << ofNext.message;
        EXPECT_EQ(std::vector<std::string>{next.jobId}, initialisationJobsOf(ofNext));
        cimhost::Answer const all = names("QVK_AffectedJobElement");
        ASSERT_EQ(0, all.rc) << all.message;
        std::vector<std::string> const named = initialisationJobsOf(all);
        EXPECT_EQ(1, std::count(named.begin(), named.end(), next.jobId));
        EXPECT_EQ(0, std::count(named.begin(), named.end(), first.jobId));
        cimhost::Answer const volumeOfEnded =
            m_Host->associatorNames(first.job, "QVK_AffectedJobElement", nullptr, nullptr, nullptr);
        ASSERT_EQ(0, volumeOfEnded.rc) << volumeOfEnded.message;
        EXPECT_TRUE(volumeOfEnded.items.empty()) << ::testing::PrintToString(volumeOfEnded.items);

        cimhost::Answer const listing = instances("QVK_LdInitializationJob");
        ASSERT_EQ(0, listing.rc) << listing.message;
    }
}

TEST_F(VolumeJobEndsTest, AJobKilledWithItsVolumeNamesNoVolumeMadeLaterOnItsTarget) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CLIENT, false);
}

TEST_F(VolumeJobEndsTest, AJobFinishedBeforeItsVolumesDeletionNamesNoVolumeMadeLaterOnItsTarget) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CLIENT, true);
}

TEST_F(VolumeJobEndsTest, AVolumeTheCardDeletesEndsItsRunningJob) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD, false);
}

TEST_F(VolumeJobEndsTest, AVolumeTheCardDeletesLeavesNoFinishedJobNamingIt) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD, true);
}

// The card's report of its deletion comes after a client's creation on the same target: the
// creation answers with its volume and job, whatever the repository still held there.
TEST_F(VolumeJobEndsTest, ACreationOnTheTargetOfAVolumeTheCardDeletedBeforeItsEventEndsThatVolumesJob) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD_EVENT_AFTER_CREATION, false);
}

TEST_F(VolumeJobEndsTest, ACreationOnTheTargetOfAVolumeTheCardDeletedBeforeItsEventLeavesNoFinishedJobNamingIt) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD_EVENT_AFTER_CREATION, true);
}

// As above, in a pool of one drive whose only volume the card deletes: its array leaves the card
// with it, and the next volume in the pool is made on a new one. The pool ends as a start finds it,
// whether the card's report came before the creation or after.
TEST_F(VolumeJobEndsTest, AVolumeTheCardDeletesFromAPoolOfItsOwnLeavesThePoolAsTheCardHoldsIt) {
    useLonePool();
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD, false);
}

TEST_F(VolumeJobEndsTest, ACreationInAPoolWhoseOnlyVolumeTheCardDeletedBeforeItsEventLeavesThePoolAsTheCardHoldsIt) {
    useLonePool();
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD_EVENT_AFTER_CREATION, false);
}

// The card deletes the volume at the very moment of the creation, after the creation has looked
// at what the card holds: the card gives the new volume the deleted one's target id, and the
// creation takes that volume away before it stores its own, rather than failing on it.
TEST_F(VolumeJobEndsTest, ACreationGivenTheTargetOfAVolumeTheCardDeletedAMomentBeforeTakesItsPlace) {
    namesNoVolumeMadeLaterOnItsTarget(Deletion::CARD_AT_THE_CREATIONS_COMMAND, false);
}

// Clearing the configuration kills every running job of the controller through a change of its
// state that keeps what the job recorded: the time of the change goes under the class's own key
// (a consistency check's is 13; its 11 is the method's name).
// The killed job of a volume names it no more, nor does a finished one; a drive's, whose drive
// stays, keeps its drive.
TEST_F(VolumeJobEndsTest, ClearingTheConfigurationKillsRunningJobsAndKeepsTheirMethodRecords) {
    fwk::dtype::TopLevelSystem* system = controller0();
    ASSERT_NE(nullptr, system);
    unsigned long long number = fwk::dtype::JobComponent::getJobCounter();
    auto* check = new vxk::dtype::CheckConsistencyJobComponent(jobOid(number), static_cast<unsigned>(number), 0,
                                                               system, "pool");
    check->updateMethodParamInfo("checkparity", new fwk::dtype::CollectionAttribute(),
                                 new fwk::dtype::CollectionAttribute(), "4096");
    std::string const jobId = record(check);
    ASSERT_EQ(4, storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), jobId).state);
    number = fwk::dtype::JobComponent::getJobCounter();
    std::string const rebuild =
        record(new vxk::dtype::PdRebuildJobComponent(jobOid(number), static_cast<unsigned>(number), 3, system));
    number = fwk::dtype::JobComponent::getJobCounter();
    auto* done = new vxk::dtype::BackgroundInitializationJobComponent(jobOid(number), static_cast<unsigned>(number),
                                                                      1, system);
    done->updateJobComponent(StorageJobComponent::STATE_COMPLETED, 100);
    std::string const finished = record(done);
    auto const other = nextJob();
    std::string const otherCheck =
        record(new vxk::dtype::CheckConsistencyJobComponent(other.first, other.second, 2, system, "pool"));
    ctrltest::setFirmwareTime(0, CLOCK + 30);

    {
        // The clear reads the controller's clock once for every job it ends, before its
        // transaction opens (the card's report of the clear waits).
        HeldEvents held(vxk::adap::VexkitAdapter::getAENHandler());
        ASSERT_TRUE(held.hold());
        uint32_t const clockReads = ctrltest::dcmdCount(0, QV_DCMD_CTRL_FIRMWARE_TIME);
        EXPECT_EQ("0", invoke(service(), "ClearConfiguration", {}));
        EXPECT_EQ(clockReads + 1, ctrltest::dcmdCount(0, QV_DCMD_CTRL_FIRMWARE_TIME));
    }
    EXPECT_EQ(9, storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), otherCheck).state);
    StoredJob const killed = storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), jobId);
    EXPECT_EQ(9, killed.state);
    EXPECT_EQ("checkparity", killed.methodName);
    EXPECT_EQ(CLOCK + 30, killed.changed);
    EXPECT_EQ(CLOCK + 30, killed.completed);
    EXPECT_EQ("", killed.element);
    StoredJob const ofDrive = storedJob(typeid(vxk::dtype::PdRebuildJobComponent), rebuild);
    EXPECT_EQ(9, ofDrive.state);
    EXPECT_EQ("3", ofDrive.element);
    StoredJob const ended = storedJob(typeid(vxk::dtype::BackgroundInitializationJobComponent), finished);
    EXPECT_EQ(7, ended.state) << "a finished job keeps its end";
    EXPECT_EQ("", ended.element) << "and names its cleared volume no more";
}

// The card's report that its configuration was cleared reaches the event thread after the clear's
// answer, here (the thread held) only once a client has made two pools: one still empty, which
// only the provider holds until a volume is made in it, and one with two volumes, whose array the
// card holds. Its handling changes only what the clear itself removed: both pools and the volumes
// stay, in the listings, on the card and across a start, and the initialisations run on to their
// end.
TEST_F(VolumeJobEndsTest, AClearsLateReportRemovesNothingMadeAfterTheClear) {
    vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
    ASSERT_NE(nullptr, handler);
    // The event thread takes no report until the creations are answered.
    HeldEvents held(handler);
    ASSERT_TRUE(held.hold());
    ASSERT_EQ("0", invoke(service(), "ClearConfiguration", {}));
    std::string const empty = createPool("empty", {"252_0"});
    std::string const used = createPool("used", {"252_10", "252_11"});
    ASSERT_FALSE(empty.empty());
    ASSERT_FALSE(used.empty());
    Made const made[] = {createVolume(used, "one"), createVolume(used, "two")};
    held.release();
    settle();  // the clear's report among the events handled

    auto expectKept = [&](long long jobState) {
        for (const char* listing : {"names", "instances"}) {
            SCOPED_TRACE(listing);
            cimhost::Answer const pools =
                std::string(listing) == "names" ? names("QVK_StoragePool") : instances("QVK_StoragePool");
            ASSERT_EQ(0, pools.rc) << pools.message;
            for (std::string const& pool : {empty, used})
                EXPECT_FALSE(ctrltest::itemWith(pools.items, pool.substr(pool.find("InstanceID="))).empty())
                    << pool << " in " << ::testing::PrintToString(pools.items);
        }
        for (Made const& m : made) {
            SCOPED_TRACE(m.volume);
            EXPECT_EQ(0, m_Host->getInstance(m.volume).rc);
            StoredJob const job = storedInitialisation(m.jobId);
            ASSERT_TRUE(job.found);
            EXPECT_EQ(jobState, job.state);
            EXPECT_NE("", job.element);
        }
        _QV_CONFIG_DATA* raw = nullptr;
        vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
        ASSERT_NE(nullptr, facade);
        ASSERT_EQ(0u, facade->getConfigurationData(0, raw, true, 0));
        std::unique_ptr<uint8_t[]> const owned(reinterpret_cast<uint8_t*>(raw));
        ASSERT_NE(nullptr, raw);
        EXPECT_EQ(1u, raw->arrayCount) << "the card holds the used pool's array";
        EXPECT_EQ(2u, raw->ldCount);
    };
    {
        SCOPED_TRACE("the clear's report handled");
        expectKept(4);
    }
    m_Host->cleanupAll(true);
    ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    {
        SCOPED_TRACE("after a start");
        expectKept(4);
    }
    clockTo(CLOCK + 4);
    {
        SCOPED_TRACE("the initialisations ended");
        expectKept(7);
    }
}

// A tool beside the provider clears the configuration (the card's command, not the method), and
// the clear's report is handled before the card's reports of each deletion (as for a card that
// reports the clear alone). The report removes all that the clear took away: the volumes (one of
// them initialising), the arrays, the pools that stood on them and the spare; the jobs at work on
// the volumes and the rebuild of an array's drive end killed, and no job names a volume that went.
// A pool still waiting for its first volume, which the card never held, stays, and so do a drive
// clear of an unconfigured drive and the controller's patrol read, whose operations the clear
// leaves running.
TEST_F(VolumeJobEndsTest, AClearByAToolRemovesWhatTheClearTookAwayAndNothingElse) {
    Made const doomed = makeVolume("doomed");
    std::string const waiting = createPool("waiting", {"252_10"});
    ASSERT_FALSE(waiting.empty());
    fwk::dtype::TopLevelSystem* system = controller0();
    ASSERT_NE(nullptr, system);
    using namespace vxk::dtype;
    auto n = nextJob();
    std::string const check = record(new CheckConsistencyJobComponent(n.first, n.second, 0, system, "pool"));
    n = nextJob();
    std::string const rebuild = record(new PdRebuildJobComponent(n.first, n.second, 3, system));
    n = nextJob();
    std::string const driveClear = record(new ForegroundInitializationJobComponent(
        n.first, n.second, 11, system, ForegroundInitializationJobComponent::KIND_DRIVE));
    n = nextJob();
    std::string const patrolRead = record(new BadBlockScanJobComponent(n.first, n.second, 0, system));
    n = nextJob();
    auto* done = new LdReconstructionJobComponent(n.first, n.second, 1, system);
    done->updateJobComponent(StorageJobComponent::STATE_COMPLETED, 100);
    std::string const finished = record(done);
    ASSERT_LT(0u, storedOf(typeid(Spare)));

    vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    ASSERT_NE(nullptr, handler);
    ASSERT_NE(nullptr, facade);
    // The card's own reports wait while the clear's is handled first.
    HeldEvents held(handler);
    ASSERT_TRUE(held.hold());
    cardClears();
    handleTheClearsReportNow();
    ASSERT_FALSE(HasFatalFailure());

    auto expectCleared = [&] {
        EXPECT_EQ(0u, storedOf(typeid(VirtualDisk)));
        EXPECT_EQ(0u, storedOf(typeid(Array)));
        EXPECT_EQ(0u, storedOf(typeid(Spare)));
        cimhost::Answer const pools = names("QVK_StoragePool");
        ASSERT_EQ(0, pools.rc) << pools.message;
        std::vector<std::string> ofController0;
        for (std::string const& pool : pools.items)
            if (cimtest::contains(pool, "InstanceID=\"" + SAS0 + "_"))
                ofController0.push_back(pool);
        ASSERT_EQ(1u, ofController0.size()) << ::testing::PrintToString(pools.items);
        EXPECT_TRUE(cimtest::contains(ofController0[0], waiting.substr(waiting.find("InstanceID="))))
            << ofController0[0];
        // A job on a volume names it no more, finished or not; one on a drive or the controller
        // keeps its element.
        struct Row {
            const char* name;
            const std::type_info& type;
            std::string jobId;
            long long state;
            const char* element;
        };
        Row const rows[] = {
            {"the initialising volume's", typeid(LdInitializationJobComponent), doomed.jobId, 9, ""},
            {"a check of a volume", typeid(CheckConsistencyJobComponent), check, 9, ""},
            {"a finished reconstruction of a volume", typeid(LdReconstructionJobComponent), finished, 7, ""},
            {"a rebuild of an array's drive", typeid(PdRebuildJobComponent), rebuild, 9, "3"},
            {"a clear of an unconfigured drive", typeid(ForegroundInitializationJobComponent), driveClear, 4,
             "DiskExtent_0_11"},
            {"the patrol read", typeid(BadBlockScanJobComponent), patrolRead, 4, "0"},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.name);
            StoredJob const job = storedJob(row.type, row.jobId);
            ASSERT_TRUE(job.found);
            EXPECT_EQ(row.state, job.state);
            EXPECT_EQ(row.element, job.element);
        }
    };
    {
        SCOPED_TRACE("the clear's report handled");
        expectCleared();
    }
    held.release();
    settle();
    {
        SCOPED_TRACE("then the card's reports of each deletion and of the clear");
        expectCleared();
    }
}

// The card's own clear (a tool beside the provider) and its reports handled in the order the card
// logs them: each volume's deletion, then the clear. However many volumes an array held (the
// first pool's three, one of them a client's; the second's two, one of them a client's; a pool of
// its own around a client's volume, or left empty by the card's deletion of it before a start),
// none of the pools, volumes, arrays and spares of before the clear is left, in the listings and
// after a start, and their drives make a new pool and volume as on a fresh provider. A pool the
// card never held an array of stays: one whose last volume a client returned before the clear,
// and those a client made between the clear and its report (one still waiting for its first
// volume, one with a volume whose initialisation runs on), and so does a spare assigned then.
struct CardsOwnClearRow {
    const char* name;
    // A client's volume in a pool of the card or one of its own; one a client returned, which
    // leaves its pool without arrays and the provider's alone; or one the card deleted by itself
    // before a start, which leaves its pool without arrays and the card's.
    enum Made {
        IN_THE_FIRST_POOL,
        IN_THE_SECOND_POOL,
        IN_A_POOL_OF_ITS_OWN,
        RETURNED_FROM_A_POOL_OF_ITS_OWN,
        DELETED_BY_THE_CARD_BEFORE_A_START,
    } made;
    bool madeMeanwhile;  // a client makes pools, a volume and a spare before the reports are handled
};

void PrintTo(const CardsOwnClearRow& row, std::ostream* os) { *os << row.name; }

class CardsOwnClearTest : public VolumeJobEndsTest, public ::testing::WithParamInterface<CardsOwnClearRow> {};

TEST_P(CardsOwnClearTest, LeavesNothingOfBeforeTheClearAndAllAClientMadeSince) {
    CardsOwnClearRow const& row = GetParam();
    std::vector<std::string> const pools = shownByProvider().pools;
    ASSERT_EQ(2u, pools.size()) << ::testing::PrintToString(pools);
    std::string inPool;
    switch (row.made) {
    case CardsOwnClearRow::IN_THE_FIRST_POOL:
    case CardsOwnClearRow::IN_THE_SECOND_POOL: {
        // The first pool's array holds volumes 0 and 1, the second's volume 2.
        std::string const id = pools[row.made == CardsOwnClearRow::IN_THE_FIRST_POOL ? 0 : 1];
        inPool = "root/qvk:QVK_StoragePool.InstanceID=\"" + id + "\"";
        break;
    }
    case CardsOwnClearRow::IN_A_POOL_OF_ITS_OWN:
    case CardsOwnClearRow::RETURNED_FROM_A_POOL_OF_ITS_OWN:
    case CardsOwnClearRow::DELETED_BY_THE_CARD_BEFORE_A_START:
        useLonePool();
        inPool = m_Pool;
        break;
    }
    ASSERT_FALSE(HasFatalFailure());
    Made const made = createVolume(inPool, "made");
    settle();
    std::vector<std::string> kept;  // the pools expected to stay
    if (row.made == CardsOwnClearRow::RETURNED_FROM_A_POOL_OF_ITS_OWN) {
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + made.volume}));
        settle();
        kept.push_back(poolId(inPool));
    }
    if (row.made == CardsOwnClearRow::DELETED_BY_THE_CARD_BEFORE_A_START) {
        ASSERT_EQ(0, ctrltest::cardDeletesVolume(0, 3));
        settle();
        ASSERT_EQ(3u, shownByProvider().pools.size()) << "the pool stays, empty";
        restartAfterKill(*m_Host, *m_Sandbox, [] {});
        ASSERT_FALSE(HasFatalFailure());
    }

    Made since;
    {
        HeldEvents held(vxk::adap::VexkitAdapter::getAENHandler());
        if (row.madeMeanwhile) {
            ASSERT_TRUE(held.hold());
        }
        cardClears();
        if (row.madeMeanwhile) {
            std::string const waiting = createPool("waiting", {"252_6"});
            std::string const used = createPool("used", {"252_11"});
            ASSERT_FALSE(waiting.empty());
            ASSERT_FALSE(used.empty());
            since = createVolume(used, "since");
            assignSpare("252_10");
            kept.push_back(poolId(waiting));
            kept.push_back(poolId(used));
        }
    }
    settle();

    for (const char* stage : {"the card's reports handled", "after a start"}) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "after a start") {
            restartAfterKill(*m_Host, *m_Sandbox, [] {});
            ASSERT_FALSE(HasFatalFailure());
        }
        expectShowsTheCardWith(kept);
        if (row.madeMeanwhile) {
            EXPECT_EQ(std::vector<std::string>{"10"}, heldByCard().spares);
            EXPECT_EQ(1u, heldByCard().volumes.size());
            EXPECT_EQ("4", shown(since.job, "JobState"));
        }
        StoredJob const ended = storedInitialisation(made.jobId);
        ASSERT_TRUE(ended.found);
        EXPECT_EQ(9, ended.state);
        EXPECT_EQ("", ended.element);
    }
    // The drives of the second pool, free on the card, make a pool and a volume as they do on a
    // provider that never saw them in a pool.
    std::string const again = createPool("again", {"252_4", "252_5"});
    ASSERT_FALSE(again.empty());
    createVolume(again, "again");
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, CardsOwnClearTest,
    ::testing::Values(CardsOwnClearRow{"AVolumeInTheFirstPool", CardsOwnClearRow::IN_THE_FIRST_POOL, false},
                      CardsOwnClearRow{"AVolumeInTheSecondPool", CardsOwnClearRow::IN_THE_SECOND_POOL, false},
                      CardsOwnClearRow{"AVolumeInAPoolOfItsOwn", CardsOwnClearRow::IN_A_POOL_OF_ITS_OWN, false},
                      CardsOwnClearRow{"APoolOfItsOwnAClientEmptied", CardsOwnClearRow::RETURNED_FROM_A_POOL_OF_ITS_OWN, false},
                      CardsOwnClearRow{"APoolOfItsOwnTheCardEmptiedBeforeAStart",
                                       CardsOwnClearRow::DELETED_BY_THE_CARD_BEFORE_A_START, false},
                      CardsOwnClearRow{"AClientsPoolsMadeBeforeTheReports", CardsOwnClearRow::IN_THE_SECOND_POOL, true}),
    [](const ::testing::TestParamInfo<CardsOwnClearRow>& info) { return std::string(info.param.name); });

// The clear's report cannot read the card's configuration (an injected status fails every read
// of it while the held reports are handled): it takes nothing away, since all the repository holds
// then was made after the clear -- ClearConfiguration emptied it at its command, and the card
// reports each volume of a clear of its own. Nor does it once the card reads again and the reports
// are taken up. A pool and a volume a client made before the report was handled stay, and the
// volume's initialisation runs on to its end, before and after a start.
TEST_F(VolumeJobEndsTest, AClearsReportThatCannotReadTheCardRemovesNothingMadeAfterTheClear) {
    std::string pool;
    Made made;
    {
        HeldEvents held(vxk::adap::VexkitAdapter::getAENHandler());
        ASSERT_TRUE(held.hold());
        ASSERT_EQ("0", invoke(service(), "ClearConfiguration", {}));
        pool = createPool("since", {"252_10", "252_11"});
        ASSERT_FALSE(pool.empty());
        made = createVolume(pool, "since");
        adaptertest::SimCard::get().injectStatus(0, QV_DCMD_CFG_READ, 0x03, -1);
    }
    settle();
    adaptertest::SimCard::get().clearFaults();

    for (const char* stage : {"the reports handled", "after a start"}) {
        SCOPED_TRACE(stage);
        if (std::string(stage) == "after a start") {
            restartAfterKill(*m_Host, *m_Sandbox, [] {});
            ASSERT_FALSE(HasFatalFailure());
        }
        expectShowsTheCardWith({poolId(pool)});
        EXPECT_EQ(std::vector<std::string>{SAS0 + "_0"}, shownByProvider().volumes);
        EXPECT_EQ("since", shown(made.volume, "ElementName"));
        EXPECT_EQ("4", shown(made.job, "JobState"));
        // The reports a read of the configuration had taken up again are handled before the stop.
        settle();
    }
    clockTo(CLOCK + 4);
    EXPECT_EQ(7, storedInitialisation(made.jobId).state);
}

// A pool spanning two pools goes with them when the card's own clear takes their arrays away;
// one spanning two pools still waiting for their first volume stays with them. (The controller
// object alone makes such pools, no method does; a start over a stored one is not tried here: the
// start's check of the stored pools' array lists refuses a pool that lists none of its own.)
TEST_F(VolumeJobEndsTest, APoolSpanningPoolsGoesWithThemWhenTheCardsClearTakesTheirArrays) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(controller0());
    ASSERT_NE(nullptr, controller);
    auto poolOidOf = [](const std::string& path) {  // "<SAS>_Storage Pool_<pool OID>"
        std::string const head = SAS0 + "_Storage Pool_";
        std::string const id = poolId(path);
        EXPECT_EQ(0u, id.find(head)) << id;
        return id.substr(head.size());
    };
    std::string const usedA = createPool("usedA", {"252_10"});
    std::string const usedB = createPool("usedB", {"252_11"});
    std::string const waitingA = createPool("waitingA", {"252_6"});
    std::string const waitingB = createPool("waitingB", {"252_8"});
    createVolume(usedA, "a");
    createVolume(usedB, "b");
    settle();
    std::string overUsed;
    std::string overWaiting;
    ASSERT_EQ(0u, controller->createSpannedStoragePool({poolOidOf(usedA), poolOidOf(usedB)}, overUsed));
    ASSERT_EQ(0u, controller->createSpannedStoragePool({poolOidOf(waitingA), poolOidOf(waitingB)}, overWaiting));
    auto storedPools = [&] {
        std::vector<std::string> oids;
        fwk::rep::RepositoryReadLock hold;
        fwk::rep::Repository::StoredValuesOnly values;
        std::unique_ptr<fwk::rep::RepositoryObjectList> stored(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
        for (fwk::dtype::RepositoryObject* each : *stored)
            oids.push_back(each->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID));
        std::sort(oids.begin(), oids.end());
        return oids;
    };
    std::vector<std::string> kept = {poolOidOf(waitingA), poolOidOf(waitingB), overWaiting};
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(8u, storedPools().size());

    cardClears();
    settle();
    EXPECT_EQ(kept, storedPools());
}

// A tool clears the card and makes volumes again at once, which the card gives the cleared
// volumes' targets on arrays of their own, and a client assigns a spare; the clear's report is
// handled before the card's other reports (a card that reports the clear alone). A stored volume
// goes though the card holds a volume at its target, when that one lies on other arrays: here
// volumes 1 and 2, whose arrays the card numbered 0 and 1 and numbers 1 and 2 now. (Volume 0's
// array keeps its number, 0: no number tells it from the new one.) The spare stays. Once all
// reports are in, the provider shows the card's volumes, arrays and spares, as after a start.
TEST_F(VolumeJobEndsTest, AClearsReportTakesAwayAVolumeWhoseTargetTheCardGaveAVolumeOnOtherArrays) {
    {
        HeldEvents held(vxk::adap::VexkitAdapter::getAENHandler());
        ASSERT_TRUE(held.hold());
        cardClears();
        for (uint16_t drive : {0, 1, 2})
            ASSERT_EQ(drive, ctrltest::cardCreatesVolume(0, 0, {drive}));
        ASSERT_EQ((std::vector<std::string>{"0:0", "1:1", "2:2"}), heldByCard().arrays);
        assignSpare("252_10");
        handleTheClearsReportNow();
        ASSERT_FALSE(HasFatalFailure());
        Holding const left = shownByProvider();
        for (std::string const& gone : {SAS0 + "_1", SAS0 + "_2"})
            EXPECT_EQ(0, std::count(left.volumes.begin(), left.volumes.end(), gone)) << gone;
        EXPECT_EQ(std::vector<std::string>{"10"}, left.spares) << "the spare a client assigned after the clear stays";
    }
    settle();
    Holding const reported = shownByProvider();
    expectShowsTheCardWith(reported.pools);
    restartAfterKill(*m_Host, *m_Sandbox, [] {});
    ASSERT_FALSE(HasFatalFailure());
    SCOPED_TRACE("after a start");
    expectShowsTheCardWith(reported.pools);
}

// A restart after a kill: the repository comes back from the files the kill left, while the card
// ran on. What a job shows then: the end the card logged for it, while no provider listened; still
// running, when the card still runs it (and its end, when it comes); the unknown state, as a job
// the card no longer runs gets, when neither its start nor its end is in the card's log.
TEST_F(VolumeJobEndsTest, AfterARestartAJobShowsTheEndTheCardLoggedOrUnknownWhenThatCannotBeKnown) {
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

    // The provider gone, the card runs on.
    restartAfterKill(*m_Host, *m_Sandbox, [] { ctrltest::setFirmwareTime(0, CLOCK + 9); });
    if (HasFatalFailure())
        return;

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
        {"nothing logged of it", unknown, 11, CLOCK + 9, "Exception"},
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

// The provider was killed while a volume's initialisation ran; before it came back, the volume
// was deleted and another made on the same target, whose initialisation ran to its end. (Both go
// through a provider here, whose repository the kill's files then replace: the card's log is what
// a tool beside the provider would leave.) The restored job takes its own volume's end, the
// deletion, not the end of the initialisation that started on its target after it.
TEST_F(VolumeJobEndsTest, AfterARestartAJobTakesItsOwnVolumesEndNotThatOfTheNextOnItsTarget) {
    Made const first = makeVolume("first");
    ASSERT_TRUE(cimtest::contains(first.volume, "DeviceID=\"" + SAS0 + "_3\"")) << first.volume;
    KilledFiles const files = filesNow(*m_Sandbox);  // the first volume's job still running
    clockTo(CLOCK + 1);
    ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + first.volume}));
    Made const next = makeVolume("next");
    ASSERT_TRUE(cimtest::contains(next.volume, "DeviceID=\"" + SAS0 + "_3\"")) << next.volume;
    clockTo(CLOCK + 5);  // the next volume's initialisation ends

    restartFrom(*m_Host, *m_Sandbox, files, [] { ctrltest::setFirmwareTime(0, CLOCK + 9); });
    if (HasFatalFailure())
        return;
    StoredJob const job = storedInitialisation(first.jobId);
    ASSERT_TRUE(job.found);
    EXPECT_EQ(9, job.state);
    EXPECT_EQ(CLOCK + 1, job.completed) << "the time the card logged the deletion";
    EXPECT_EQ(0, job.percent);
    EXPECT_EQ("Aborted", shown(first.job, "JobStatus"));
}

// As above, but the card's log has lost the first volume's start (cleared here, as a log that
// wrapped past it would have dropped it) and holds only the deletion, then the next volume's start
// and end. A start logged after the deletion of a job's volume is not that job's: the first job
// cannot tell how it went (unknown, had it still run), and the next volume's job, restored while
// it ran, takes its own start and end whatever the first job shows.
TEST_F(VolumeJobEndsTest, AfterARestartAJobTakesNoStartLoggedAfterItsVolumesDeletion) {
    Made const first = makeVolume("first");
    ASSERT_TRUE(cimtest::contains(first.volume, "DeviceID=\"" + SAS0 + "_3\"")) << first.volume;
    KilledFiles const firstRunning = filesNow(*m_Sandbox);
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(controller0());
    ASSERT_NE(nullptr, controller);
    ASSERT_EQ(0u, controller->clearLog());
    clockTo(CLOCK + 1);
    ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + first.volume}));
    Made const next = makeVolume("next");
    ASSERT_TRUE(cimtest::contains(next.volume, "DeviceID=\"" + SAS0 + "_3\"")) << next.volume;
    StoredJob const killed = storedInitialisation(first.jobId);
    ASSERT_EQ(9, killed.state);
    ASSERT_EQ("", killed.element) << "the killed job names no volume";
    KilledFiles const nextRunning = filesNow(*m_Sandbox);
    clockTo(CLOCK + 5);  // the next volume's initialisation ends

    restartFrom(*m_Host, *m_Sandbox, nextRunning, [] { ctrltest::setFirmwareTime(0, CLOCK + 9); });
    if (HasFatalFailure())
        return;
    StoredJob const own = storedInitialisation(next.jobId);
    ASSERT_TRUE(own.found);
    EXPECT_EQ(7, own.state);
    EXPECT_EQ(CLOCK + 5, own.completed) << "the end the card logged for it";
    EXPECT_EQ(9, storedInitialisation(first.jobId).state);

    restartFrom(*m_Host, *m_Sandbox, firstRunning, [] {});
    if (HasFatalFailure())
        return;
    StoredJob const lost = storedInitialisation(first.jobId);
    ASSERT_TRUE(lost.found);
    EXPECT_EQ(11, lost.state) << "not the next volume's end";
    EXPECT_EQ(CLOCK + 9, lost.completed);
    EXPECT_EQ("Exception", shown(first.job, "JobStatus"));
}

// A volume made and deleted, a listing of the jobs, and the next volume made on the same target,
// whose initialisation still runs when the provider is back from its files: its job runs on and
// ends when the card says so. The start of the deleted volume, logged within the slack of the next
// job's start, and its deletion are that volume's, whose job names no volume and takes no start:
// not when all of it happens in one second of the card's clock, nor when the next volume is made
// in the second of the deletion or the one after.
TEST_F(VolumeJobEndsTest, AfterARestartTheNextVolumesJobOnATargetTakesNoEndOfTheVolumeDeletedThere) {
    struct Row {
        const char* name;
        uint32_t deleted;  // seconds after the first volume's creation
        uint32_t made;     // of the next volume
    };
    Row const rows[] = {
        {"all in one second", 0, 0},
        {"the next made in the second of the deletion", 1, 1},
        {"the next made a second after the deletion", 1, 2},
    };
    uint32_t base = CLOCK;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        clockTo(base);
        Made const first = makeVolume("first");
        ASSERT_TRUE(cimtest::contains(first.volume, "DeviceID=\"" + SAS0 + "_3\"")) << first.volume;
        clockTo(base + row.deleted);
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + first.volume}));
        cimhost::Answer const listing = instances("QVK_LdInitializationJob");
        ASSERT_EQ(0, listing.rc) << listing.message;
        clockTo(base + row.made);
        Made const next = makeVolume("next");
        ASSERT_TRUE(cimtest::contains(next.volume, "DeviceID=\"" + SAS0 + "_3\"")) << next.volume;

        restartAfterKill(*m_Host, *m_Sandbox, [] {});
        if (HasFatalFailure())
            return;
        StoredJob const own = storedInitialisation(next.jobId);
        ASSERT_TRUE(own.found);
        EXPECT_EQ(4, own.state) << "not the deleted volume's end";
        EXPECT_EQ(0, own.completed);
        EXPECT_EQ("Starting/Running", shown(next.job, "JobStatus"));
        StoredJob const killed = storedInitialisation(first.jobId);
        EXPECT_EQ(9, killed.state);
        EXPECT_EQ(base + row.deleted, killed.completed);

        clockTo(base + row.made + 4);  // the next volume's initialisation ends
        StoredJob const ended = storedInitialisation(next.jobId);
        EXPECT_EQ(7, ended.state);
        EXPECT_EQ(base + row.made + 4, ended.completed);
        // Target 3 free again for the next row.
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + next.volume}));
        base += 10;
    }
}

// A target id comes back with every volume made on it, while the jobs of the volumes it named
// before stay kept: the card's reports on it reach the job at work on it now. Each new volume's
// start report finds the job its creation recorded (no second job is made), and its end completes
// that job and no other: not with the finished and killed jobs of the volumes before it kept, not
// once the provider came back from its files with the jobs restored, and not after the finished
// ones expired and went.
TEST_F(VolumeJobEndsTest, ReportsOnAReusedTargetReachTheJobAtWorkOnItNow) {
    constexpr uint32_t DAY = 86400;
    auto onTarget3 = [](const Made& made) { return cimtest::contains(made.volume, "DeviceID=\"" + SAS0 + "_3\""); };
    std::size_t const before = storedInitialisations();
    Made const first = makeVolume("first");
    ASSERT_TRUE(onTarget3(first)) << first.volume;
    clockTo(CLOCK + 4);  // its initialisation ends
    ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + first.volume}));
    Made const second = makeVolume("second");
    ASSERT_TRUE(onTarget3(second)) << second.volume;
    clockTo(CLOCK + 6);
    ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + second.volume}));  // killed
    Made const third = makeVolume("third");  // started at CLOCK + 6
    ASSERT_TRUE(onTarget3(third)) << third.volume;
    EXPECT_EQ(before + 3, storedInitialisations()) << "a start report made a job of its own";

    restartAfterKill(*m_Host, *m_Sandbox, [] {});
    if (HasFatalFailure())
        return;
    clockTo(CLOCK + 10);  // the third's end, reported to its restored job
    struct Row {
        const char* name;
        std::string jobId;
        long long state;
        long long completed;
    };
    Row const rows[] = {
        {"the first volume's, finished", first.jobId, 7, CLOCK + 4},
        {"the second volume's, killed with it", second.jobId, 9, CLOCK + 6},
        {"the third volume's, restored while at work", third.jobId, 7, CLOCK + 10},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        StoredJob const job = storedInitialisation(row.jobId);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(row.state, job.state);
        EXPECT_EQ(row.completed, job.completed);
    }
    EXPECT_EQ(before + 3, storedInitialisations());
    ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + third.volume}));

    // A day after the third started all three have expired: the next creation makes room for its
    // job by them, and the reports on the target reach that job.
    clockTo(CLOCK + 6 + DAY);
    Made const fourth = makeVolume("fourth");
    ASSERT_TRUE(onTarget3(fourth)) << fourth.volume;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(storedInitialisation(row.jobId).found) << "expired";
    }
    clockTo(CLOCK + 10 + DAY);
    StoredJob const own = storedInitialisation(fourth.jobId);
    ASSERT_TRUE(own.found);
    EXPECT_EQ(7, own.state);
    EXPECT_EQ(CLOCK + 10 + DAY, own.completed);
    EXPECT_EQ(before + 1, storedInitialisations());
}

std::vector<std::string> VolumeJobEndsTest::initialisationsOf(const std::string& path) {
    cimhost::Answer const references = m_Host->referenceNames(path, "QVK_AffectedJobElement", nullptr);
    EXPECT_EQ(0, references.rc) << references.message;
    return initialisationJobsOf(references);
}

void VolumeJobEndsTest::madeAsTheCardMadeIt(const Made& made, const Made& victim, bool deleted) {
    ASSERT_FALSE(made.volume.empty()) << "no volume answered";
    int const target = cardTargetNamed("next");
    ASSERT_LE(0, target) << "the card holds no volume made";
    EXPECT_EQ(volumeOn(target), made.volume) << "the volume the card made";
    EXPECT_EQ("next", shown(made.volume, "ElementName"));
    StoredJob const job = storedInitialisation(made.jobId);
    ASSERT_TRUE(job.found);
    EXPECT_EQ(4, job.state);
    EXPECT_EQ(std::to_string(target), job.element);
    EXPECT_EQ(SAS0 + std::to_string(target), shown(made.job, "AffectedComponent"));
    EXPECT_EQ(std::vector<std::string>{made.jobId}, initialisationsOf(made.volume));
    StoredJob const other = storedInitialisation(victim.jobId);
    ASSERT_TRUE(other.found);
    EXPECT_EQ(deleted ? 9 : 4, other.state);
    EXPECT_EQ(deleted ? "" : "3", other.element);
    cimhost::Answer const all = names("QVK_AffectedJobElement");
    ASSERT_EQ(0, all.rc) << all.message;
    std::vector<std::string> const named = initialisationJobsOf(all);
    EXPECT_EQ(1, std::count(named.begin(), named.end(), made.jobId));
    EXPECT_EQ(deleted ? 0 : 1, std::count(named.begin(), named.end(), victim.jobId));
}

// Volumes on targets 3 to 6 (the one on 3 still initialising), and a fifth creation; the card
// deletes volume 3 by itself at one request of the creation, at each of them in turn. The
// creation asks for target 7, the first its read of the card found free; a card that gives the
// asked target id makes the volume there, a card that hands out its own the lowest free one, 3
// when the deletion came before the command. Either way the creation answers with the volume the
// card made and its initialisation, which names that volume, the only job it lists; the deleted
// volume's initialisation is killed and names no volume, and so after a start.
TEST_F(VolumeJobEndsTest, ACreationAnswersWithTheVolumeTheCardMadeWhateverTheCardDeletesAtItsRequests) {
    struct Row {
        const char* name;
        bool handsOut;
    };
    Row const rows[] = {
        {"a card that gives the asked target id", false},
        {"a card that hands out the lowest free target id", true},
    };
    Made victim = makeVolume("victim");
    ASSERT_EQ(volumeOn(3), victim.volume);
    for (int target = 4; target <= 6; ++target)
        ASSERT_EQ(volumeOn(target), makeVolume("kept").volume);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ctrltest::setTargetsHandedOut(0, row.handsOut);
        for (int at = 1;; ++at) {
            SCOPED_TRACE("the card deletes volume 3 at the creation's request " + std::to_string(at));
            ASSERT_GT(100, at) << "a creation of that many requests";
            Made made;
            bool deleted = false;
            {
                DeletionAtRequest const deletion(at, 0);
                made = createVolume(m_Pool, "next");
                deleted = deletion.deleted();
            }
            settle();
            if (HasFatalFailure())
                return;
            madeAsTheCardMadeIt(made, victim, deleted);
            ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + made.volume}));
            if (!deleted)
                break;  // past the creation's last request
            victim = makeVolume("victim");
            ASSERT_EQ(volumeOn(3), victim.volume);
        }

        // The deletion right at the creation's command, and a start after it.
        Made made;
        {
            DeletionAtRequest const deletion(0, QV_DCMD_CFG_ADD);
            made = createVolume(m_Pool, "next");
            ASSERT_TRUE(deletion.deleted());
        }
        settle();
        madeAsTheCardMadeIt(made, victim, true);
        restartAfterKill(*m_Host, *m_Sandbox, [] {});
        if (HasFatalFailure())
            return;
        {
            SCOPED_TRACE("after a start");
            madeAsTheCardMadeIt(made, victim, true);
        }
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + made.volume}));
        victim = makeVolume("victim");
        ASSERT_EQ(volumeOn(3), victim.volume);
    }
    ctrltest::setTargetsHandedOut(0, false);
}

// A tool beside the provider makes volumes of its own on controller 0 at the moment a creation
// sends its add command, after the creation read the card: the client asked for 2 GiB named "next"
// in the 2 GiB hole a returned volume left on target 3, the first free one, and the card places
// the client's volume where it asked when the tool left that stretch free, else after the
// array's last volume, on the lowest target id free. The creation answers with the volume the card
// made for it, found by what it sent (name, size, arrays, then place), its initialisation job
// names that volume, and each volume of the tool's lists no job; so after a start; and the client
// that returns the volume it was given deletes its own, not the tool's. Where the card shows two
// new volumes alike in name, size and arrays, nothing tells them apart but their place: the
// creation answers with one of them, its job names that one, and the other lists none.
TEST_F(VolumeJobEndsTest, ACreationAnswersWithItsOwnVolumeWhateverAToolMakesAtItsAddCommand) {
    constexpr long long GIB = 1073741824LL;
    Made const hole = createVolume(m_Pool, "hole", 2 * GIB);
    ASSERT_EQ(volumeOn(3), hole.volume);
    ASSERT_EQ(volumeOn(4), makeVolume("kept").volume);
    settle();
    std::map<int, CardVolume> const before = cardVolumes();
    ASSERT_EQ(1u, before.count(3));
    uint64_t const twoGiB = before.at(3).blocksPerDrive;  // of each of the array's drives
    uint64_t const oneGiB = before.at(4).blocksPerDrive;
    std::string const blocks = shown(hole.volume, "NumberOfBlocks");
    ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + hole.volume}));
    settle();

    struct Row {
        const char* name;
        std::function<int()> tool;  // the tool's acts at the add: 0 when it made what it was to
        bool alike;                 // the tool's volume carries the client's name and size
    };
    auto inPoolArray = [](uint64_t blocksPerDrive, const char* name) {
        return ctrltest::cardMakesVolumeInArray(0, 5, 0, blocksPerDrive, name) < 0 ? -1 : 0;
    };
    Row const rows[] = {
        {"a smaller volume in the hole, at the asked target", [&] { return inPoolArray(oneGiB, "tool"); }, false},
        {"a volume on the sent stretch, at the asked target", [&] { return inPoolArray(twoGiB, "tool"); }, false},
        {"a volume on the sent stretch, another of the tool's on new drives at the asked target",
         [&] { return ctrltest::cardCreatesVolume(0, 0, {10}) < 0 ? -1 : inPoolArray(twoGiB, "tool"); }, false},
        {"a volume too large for the hole, after the array's last one, at the asked target",
         [&] { return inPoolArray(twoGiB + oneGiB, "tool"); }, false},
        {"a smaller volume in the hole with the client's name", [&] { return inPoolArray(oneGiB, "next"); }, false},
        {"a volume of the client's name and size on the sent stretch", [&] { return inPoolArray(twoGiB, "next"); },
         true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Made made;
        {
            ToolAtRequest const tool(0, QV_DCMD_CFG_ADD, row.tool);
            made = createVolume(m_Pool, "next", 2 * GIB);
            ASSERT_TRUE(tool.acted()) << "the tool made its volumes at the add";
        }
        settle();
        // The volumes the card holds now and did not before: the client's and the tool's.
        std::vector<int> fresh;
        for (auto const& held : cardVolumes())
            if (before.count(held.first) == 0 || held.first == 3)
                fresh.push_back(held.first);
        ASSERT_LE(2u, fresh.size());
        for (const char* stage : {"as answered", "after a start"}) {
            SCOPED_TRACE(stage);
            if (std::string(stage) == "after a start") {
                restartAfterKill(*m_Host, *m_Sandbox, [] {});
                if (HasFatalFailure())
                    return;
            }
            std::map<int, CardVolume> const card = cardVolumes();
            int own = -1;  // the volume answered, among those the card made
            for (int target : fresh)
                if (volumeOn(target) == made.volume)
                    own = target;
            ASSERT_LE(0, own) << made.volume << " is no volume the card made";
            EXPECT_EQ("next", card.at(own).name);
            EXPECT_EQ(twoGiB, card.at(own).blocksPerDrive);
            EXPECT_EQ("next", shown(made.volume, "ElementName"));
            EXPECT_EQ(blocks, shown(made.volume, "NumberOfBlocks"));
            if (!row.alike) {
                // The card's one volume of the client's name and size is the one answered.
                for (int target : fresh)
                    EXPECT_TRUE(target == own || card.at(target).name != "next" ||
                                card.at(target).blocksPerDrive != twoGiB)
                        << "target " << target;
            }
            StoredJob const job = storedInitialisation(made.jobId);
            ASSERT_TRUE(job.found);
            EXPECT_EQ(std::to_string(own), job.element);
            EXPECT_EQ(std::vector<std::string>{made.jobId}, initialisationsOf(made.volume));
            for (int target : fresh) {
                if (target == own)
                    continue;
                std::vector<std::string> const listed = initialisationsOf(volumeOn(target));
                EXPECT_EQ(0, std::count(listed.begin(), listed.end(), made.jobId)) << "target " << target;
                // Of two alike, the card initialises the one its add made, answered or not, and the
                // report of that initialisation may bring a job of the card's own.
                if (!row.alike) {
                    EXPECT_TRUE(listed.empty()) << "the tool's volume " << target;
                }
            }
            if (!row.alike) {
                EXPECT_EQ(4, job.state) << "the card initialises the volume it made for the creation";
            }
        }
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + made.volume}));
        settle();
        std::map<int, CardVolume> const left = cardVolumes();
        for (int target : fresh) {
            bool const answered = volumeOn(target) == made.volume;
            EXPECT_EQ(answered ? 0u : 1u, left.count(target)) << "target " << target << " after the return";
            if (!answered) {
                EXPECT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + volumeOn(target)}));
            }
        }
        settle();
    }
}

// The same in a spanned pool: controller 1's RAID 10 pool over two arrays holds a volume of 1 GiB,
// behind the 2 GiB hole a returned volume left on both arrays. The client asks for 2 GiB named
// "next" in the hole, at target 0, the first free one; at its add command a tool makes a volume of
// its own on one of the pool's arrays only, which takes that target. The card places the client's
// volume in the hole when the tool left it free on both arrays, else after their last volume.
// The creation answers with the volume the card made for it, over both arrays, its initialisation
// job names that volume and the tool's lists none; the pool stays the one spanned pool over both
// arrays, at its level and size, and every volume on its arrays is listed in it; so after a start,
// which reads the tool's volume first on its array where it lies in the hole. The client that
// returns the volume it was given deletes its own, and once the tool's volume goes too (the client
// returns it, or the tool deletes it) the pool is as it was. (A tool's volume on one array never
// lies on the arrays the creation sent, so none is alike the client's here.)
TEST_F(VolumeJobEndsTest, ACreationInASpannedPoolAnswersWithItsOwnVolumeWhateverAToolMakesOnOneOfItsArrays) {
    constexpr long long GIB = 1073741824LL;
    ctrltest::setFirmwareTime(1, CLOCK);
    std::string const pool = createSpannedPool();
    ASSERT_FALSE(pool.empty());
    Made const hole = createVolume(pool, "hole", 2 * GIB, SAS1);
    ASSERT_EQ(volumeOn(0, SAS1), hole.volume);
    ASSERT_EQ(volumeOn(1, SAS1), createVolume(pool, "kept", GIB, SAS1).volume);
    settle(1);
    std::map<int, CardVolume> const made = cardVolumes(1);
    ASSERT_EQ(1u, made.count(0));
    std::vector<uint16_t> const arrays = made.at(0).arrays;  // the pool's, in span order
    ASSERT_EQ(2u, arrays.size()) << "a volume of the pool spans both its arrays";
    uint64_t const holeBlocks = made.at(0).blocksPerDrive;  // of each drive of each span
    std::string const blocks = shown(hole.volume, "NumberOfBlocks");
    ASSERT_EQ("0", invoke(service(SAS1), "ReturnToStoragePool", {"TheElement:ref=" + hole.volume}));
    settle(1);
    std::map<int, CardVolume> const before = cardVolumes(1);
    ASSERT_EQ(1u, before.size());
    ASSERT_EQ(1u, before.count(1)) << "the pool holds volume 1 alone";
    StoredPool const whole = storedPool(pool);
    ASSERT_TRUE(whole.found);
    ASSERT_EQ(10, whole.level);
    ASSERT_EQ(2u, whole.arrays.size());
    ASSERT_EQ(4u, whole.drives.size());
    std::string const total = shown(pool, "TotalManagedSpace");

    struct Row {
        const char* name;
        uint8_t raidLevel;  // of the tool's volume, the firmware's numbering
        int array;          // the tool's array: 0 the pool's first, 1 its second
        uint64_t blocksPerDrive;
        const char* toolName;
        bool toolDeletes;  // the tool deletes its volume at the end, else the client returns it
    };
    Row const rows[] = {
        {"a mirror in the hole of the pool's first array, at the asked target", 1, 0, holeBlocks, "tool", false},
        {"a mirror in the hole of the pool's second array, at the asked target", 1, 1, holeBlocks, "tool", true},
        {"a stripe in the hole of the pool's first array, at the asked target", 0, 0, holeBlocks, "tool", false},
        {"a smaller mirror of the client's name in the hole of the pool's second array", 1, 1, holeBlocks / 2,
         "next", false},
        {"a mirror too large for the hole, after the second array's last volume, at the asked target", 1, 1,
         2 * holeBlocks, "tool", true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Made answer;
        {
            ToolAtRequest const tool(
                0, QV_DCMD_CFG_ADD,
                [&] {
                    return ctrltest::cardMakesVolumeInArray(1, row.raidLevel, arrays[row.array], row.blocksPerDrive,
                                                            row.toolName) < 0
                               ? -1
                               : 0;
                },
                1);
            answer = createVolume(pool, "next", 2 * GIB, SAS1);
            ASSERT_TRUE(tool.acted()) << "the tool made its volume at the add";
        }
        settle(1);
        // The volumes the card holds now and did not before: the client's and the tool's.
        std::vector<int> fresh;
        for (auto const& held : cardVolumes(1))
            if (before.count(held.first) == 0)
                fresh.push_back(held.first);
        ASSERT_EQ(2u, fresh.size());
        for (const char* stage : {"as answered", "after a start"}) {
            SCOPED_TRACE(stage);
            if (std::string(stage) == "after a start") {
                restartAfterKill(*m_Host, *m_Sandbox, [] {});
                if (HasFatalFailure())
                    return;
            }
            std::map<int, CardVolume> const card = cardVolumes(1);
            int own = -1;  // the volume answered, among those the card made
            for (int target : fresh)
                if (volumeOn(target, SAS1) == answer.volume)
                    own = target;
            ASSERT_LE(0, own) << answer.volume << " is no volume the card made";
            int const tool = fresh[0] == own ? fresh[1] : fresh[0];
            EXPECT_EQ("next", card.at(own).name);
            EXPECT_EQ(holeBlocks, card.at(own).blocksPerDrive);
            EXPECT_EQ(arrays, card.at(own).arrays);
            EXPECT_EQ(std::vector<uint16_t>{arrays[row.array]}, card.at(tool).arrays) << "the tool's volume";
            EXPECT_EQ("next", shown(answer.volume, "ElementName"));
            EXPECT_EQ(blocks, shown(answer.volume, "NumberOfBlocks"));
            StoredJob const job = storedInitialisation(answer.jobId);
            ASSERT_TRUE(job.found);
            EXPECT_EQ(std::to_string(own), job.element);
            EXPECT_EQ(4, job.state) << "the card initialises the volume it made for the creation";
            EXPECT_EQ(std::vector<std::string>{answer.jobId}, initialisationsOf(answer.volume));
            EXPECT_TRUE(initialisationsOf(volumeOn(tool, SAS1)).empty()) << "the tool's volume " << tool;
            // The pool is the one spanned pool over both arrays, and holds every volume on them.
            EXPECT_EQ(whole, storedPool(pool));
            EXPECT_EQ(total, shown(pool, "TotalManagedSpace"));
            std::vector<std::string> onCard;
            for (auto const& held : card)
                onCard.push_back(std::string(SAS1) + "_" + std::to_string(held.first));
            EXPECT_EQ(onCard, volumesOfPool(pool));
        }
        ASSERT_EQ("0", invoke(service(SAS1), "ReturnToStoragePool", {"TheElement:ref=" + answer.volume}));
        settle(1);
        std::map<int, CardVolume> const left = cardVolumes(1);
        for (int target : fresh) {
            bool const answered = volumeOn(target, SAS1) == answer.volume;
            EXPECT_EQ(answered ? 0u : 1u, left.count(target)) << "target " << target << " after the return";
            if (answered)
                continue;
            // The tool's volume goes too, by the client's return or the tool's own deletion: the
            // pool stays as it was, over both arrays.
            if (row.toolDeletes) {
                EXPECT_EQ(0, ctrltest::cardDeletesVolume(1, static_cast<uint8_t>(target)));
            } else {
                EXPECT_EQ("0",
                          invoke(service(SAS1), "ReturnToStoragePool", {"TheElement:ref=" + volumeOn(target, SAS1)}));
            }
        }
        settle(1);
        EXPECT_EQ(1u, cardVolumes(1).size());
        EXPECT_EQ(whole, storedPool(pool)) << "once the tool's volume went";
        EXPECT_EQ(total, shown(pool, "TotalManagedSpace")) << "once the tool's volume went";
    }
}

// A tool makes a volume of its own on one array of controller 1's spanned pool, after the pool's
// volume; then a client deletes the pool with its volumes. The deletion takes every volume on the
// pool's arrays from the card, the tool's too, and answers; the card then holds no volume and no
// array, and the provider lists none and no pool there. So on whichever of the pool's arrays the
// tool's volume lies, and after a start.
TEST_F(VolumeJobEndsTest, ASpannedPoolsDeletionTakesAToolsVolumeOnOneOfItsArraysWithIt) {
    struct Row {
        const char* name;
        int array;  // the tool's array: 0 the pool's first, 1 its second
        bool started;
    };
    Row const rows[] = {
        {"on the pool's second array", 1, false},
        {"on the pool's second array, deleted after a start", 1, true},
        {"on the pool's first array", 0, false},
    };
    ctrltest::setFirmwareTime(1, CLOCK);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const pool = createSpannedPool();
        ASSERT_FALSE(pool.empty());
        ASSERT_EQ(volumeOn(0, SAS1), createVolume(pool, "kept", 1073741824LL, SAS1).volume);
        settle(1);
        std::vector<uint16_t> const arrays = cardVolumes(1)[0].arrays;
        ASSERT_EQ(2u, arrays.size());
        // A mirror of half a GiB of each of that array's drives, after the pool's volume there.
        ASSERT_EQ(1, ctrltest::cardMakesVolumeInArray(1, 1, arrays[row.array], 1048576));
        settle(1);
        if (row.started) {
            restartAfterKill(*m_Host, *m_Sandbox, [] {});
            if (HasFatalFailure())
                return;
        }
        ASSERT_EQ((std::vector<std::string>{std::string(SAS1) + "_0", std::string(SAS1) + "_1"}), volumesOfPool(pool));
        EXPECT_EQ("0", invoke(service(SAS1), "DeleteStoragePool", {"Pool:ref=" + pool}));
        settle(1);
        EXPECT_TRUE(cardVolumes(1).empty()) << "the card holds a volume of the deleted pool";
        std::unique_ptr<uint8_t[]> const config = cardConfiguration(1);
        ASSERT_NE(nullptr, config);
        EXPECT_EQ(0, reinterpret_cast<_QV_CONFIG_DATA const*>(config.get())->arrayCount);
        for (const char* className : {"QVK_StorageVolume", "QVK_StoragePool"}) {
            cimhost::Answer const listed = names(className);
            ASSERT_EQ(0, listed.rc) << listed.message;
            for (std::string const& item : listed.items)
                EXPECT_FALSE(ctrltest::contains(item, std::string(SAS1) + "_")) << item;
        }
        EXPECT_FALSE(storedPool(pool).found);
    }
}

// The card deletes volume 3, still initialising, and makes another in the hole it left, on the
// same array and target (a tool beside the provider). Whether the event thread takes the card's
// report of the deletion before the new volume is there or only after, the deleted volume's
// initialisation is killed and names no volume, and the new volume lists no job; so after a start.
TEST_F(VolumeJobEndsTest, AVolumeTheCardMakesInTheHoleOfOneItDeletedListsNoneOfTheDeletedOnesJobs) {
    struct Row {
        const char* name;
        bool held;  // the reports wait until both changes are made
    };
    Row const rows[] = {
        {"the reports taken as they come", false},
        {"the reports taken once the new volume is there", true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Made const first = makeVolume("first");
        ASSERT_EQ(volumeOn(3), first.volume);
        {
            HeldEvents held(vxk::adap::VexkitAdapter::getAENHandler());
            if (row.held) {
                ASSERT_TRUE(held.hold());
            }
            ASSERT_EQ(0, ctrltest::cardDeletesVolume(0, 3));
            // The blocks per drive of a 1 GiB RAID 5 volume over the pool's four drives, in whole
            // stripes: the stretch the deleted volume held.
            ASSERT_EQ(3, ctrltest::cardMakesVolumeInArray(0, 5, 0, 699136));
        }
        settle();
        for (const char* stage : {"as the reports left it", "after a start"}) {
            SCOPED_TRACE(stage);
            if (std::string(stage) == "after a start") {
                restartAfterKill(*m_Host, *m_Sandbox, [] {});
                if (HasFatalFailure())
                    return;
            }
            StoredJob const ended = storedInitialisation(first.jobId);
            ASSERT_TRUE(ended.found);
            EXPECT_EQ(9, ended.state);
            EXPECT_EQ(CLOCK, ended.completed);
            EXPECT_EQ("", ended.element);
            EXPECT_EQ(SAS0, shown(first.job, "AffectedComponent"));
            EXPECT_EQ("tool", shown(volumeOn(3), "ElementName"));
            EXPECT_TRUE(initialisationsOf(volumeOn(3)).empty());
        }
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + volumeOn(3)}));
    }
}

// The provider stops with a volume's initialisation job on target 3; while no provider runs, a
// tool deletes the volume and makes another on its target, in the hole it left; then a start. The
// job names no volume, and the new volume lists none, whatever the job showed: the end the card
// logged (the initialisation's own end, or the deletion), or the unknown state when the log cannot
// tell (a deletion logged in the second of the job's start may be a volume's before it). Also when
// the provider was killed with the card's report of the deletion still waiting, the new volume
// made only after that.
TEST_F(VolumeJobEndsTest, AfterAStartAJobNamesNoVolumeAToolMadeOnItsTargetWhileNoProviderRan) {
    struct Row {
        const char* name;
        bool killed;         // with the deletion's report held, and the new volume made after the kill
        bool finishedFirst;  // the job ended before the provider stopped
        uint32_t after;      // seconds from the job's start to the tool's deletion
        long long state;     // the job's after the start
        uint32_t completed;  // its end, from its start
    };
    Row const rows[] = {
        {"stopped; the tool in the job's second", false, false, 0, 11, 0},
        {"stopped; the tool a second on", false, false, 1, 9, 1},
        {"stopped; the tool two seconds on", false, false, 2, 9, 2},
        {"stopped; the tool after the initialisation's end, logged as the clock went there", false, false, 5, 7, 5},
        {"stopped with the job finished; the tool after", false, true, 5, 7, 4},
        {"killed with the report waiting; the tool a second on", true, false, 1, 9, 1},
        {"killed with the report waiting; the tool two seconds on", true, false, 2, 9, 2},
    };
    uint32_t base = CLOCK;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        clockTo(base);
        Made const first = makeVolume("first");
        ASSERT_EQ(volumeOn(3), first.volume);
        // A check of the volume as well, recorded as the provider's methods record one.
        auto const n = nextJob();
        std::string const check = record(new vxk::dtype::CheckConsistencyJobComponent(n.first, n.second, 3, controller0(), "pool"));
        if (row.finishedFirst)
            clockTo(base + 4);
        auto tool = [&] {
            ctrltest::setFirmwareTime(0, base + row.after);
            if (!row.killed) {
                ASSERT_EQ(0, ctrltest::cardDeletesVolume(0, 3));
            }
            ASSERT_EQ(3, ctrltest::cardMakesVolumeInArray(0, 5, 0, 699136));
        };
        if (row.killed) {
            HeldEvents held(vxk::adap::VexkitAdapter::getAENHandler());
            ASSERT_TRUE(held.hold());
            ctrltest::setFirmwareTime(0, base + row.after);
            ASSERT_EQ(0, ctrltest::cardDeletesVolume(0, 3));
            KilledFiles const files = filesNow(*m_Sandbox);
            held.release();
            restartFrom(*m_Host, *m_Sandbox, files, tool);
        } else {
            restartCleanly(*m_Host, tool);
        }
        if (HasFatalFailure())
            return;

        StoredJob const job = storedInitialisation(first.jobId);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(row.state, job.state);
        EXPECT_EQ(base + row.completed, job.completed);
        EXPECT_EQ("", job.element);
        EXPECT_EQ(SAS0, shown(first.job, "AffectedComponent"));
        StoredJob const checked = storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), check);
        ASSERT_TRUE(checked.found);
        EXPECT_EQ(11, checked.state) << "how the check went cannot be known";
        EXPECT_EQ("", checked.element);
        EXPECT_EQ("tool", shown(volumeOn(3), "ElementName"));
        EXPECT_TRUE(initialisationsOf(volumeOn(3)).empty());
        cimhost::Answer const volumeOfJob =
            m_Host->associatorNames(first.job, "QVK_AffectedJobElement", nullptr, nullptr, nullptr);
        ASSERT_EQ(0, volumeOfJob.rc) << volumeOfJob.message;
        EXPECT_TRUE(volumeOfJob.items.empty()) << ::testing::PrintToString(volumeOfJob.items);
        ASSERT_EQ("0", invoke(service(), "ReturnToStoragePool", {"TheElement:ref=" + volumeOn(3)}));
        base += 10;
    }
}

// ---- the integrated-RAID family ----

// The integrated-RAID controller's volumes over the library stand-in, whose clock each test holds
// a minute ahead of the host's from its start and steps: the library stamps its events with its
// clock, while the provider reads such a controller's time from the host's (it has none of its
// own), so whatever the test's pace the library's start of an initialisation lies no earlier than
// its job's start, as when the two run together.
class IntegratedVolumeJobEndsTest : public JobEnds<ctrltest::integrated::IntegratedRaidTest> {
protected:
    void SetUp() override {
        IntegratedRaidTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Clock = ctrltest::integrated::tjControl<uint32_t (*)()>("VeltolibTjClock")() + 60;
        holdClock(m_Clock);
    }
    void TearDown() override {
        IntegratedRaidTest::TearDown();
        // What the test left running on the library ends with it; the clock runs again.
        ctrltest::integrated::tjControl<void (*)()>("VeltolibTjReset")();
    }

    // A 1 GiB volume in a new pool over the first two free drives.
    Made makeVolume(const std::string& name) override {
        using ctrltest::integrated::IR_SAS;
        std::vector<std::string> const extents = availableExtents(IR_SAS);
        EXPECT_LE(2u, extents.size());
        if (extents.size() < 2)
            return Made{};
        std::vector<std::string> out;
        EXPECT_EQ("0", invoke(service(IR_SAS), "CreateOrModifyStoragePool",
                              {"ElementName=" + name, "Goal:ref=" + createGoal(IR_SAS),
                               "InExtents:ref[]=" + ctrltest::integrated::joined({extents[0], extents[1]})},
                              &out));
        std::string const pool = ctrltest::integrated::outOf(out, "Pool");
        std::string const answer = invoke(service(IR_SAS), "CreateOrModifyElementFromStoragePool",
                                          {"ElementType:uint16=2", "InPool:ref=" + pool, "Size:uint64=1073741824",
                                           "ElementName=" + name},
                                          &out);
        Made m = answered(answer, out);
        m.pool = pool;
        settle();
        return m;
    }
    // The volume's pool goes, with the volume, its drives free again (the library logs nothing of it).
    void removePool(const Made& made) {
        EXPECT_EQ("0", invoke(service(ctrltest::integrated::IR_SAS), "DeleteStoragePool", {"Pool:ref=" + made.pool}));
    }
    void clockTo(uint32_t seconds) override {
        holdClock(seconds);
        settle();
    }
    static void holdClock(uint32_t seconds) {
        ctrltest::integrated::tjControl<void (*)(uint32_t)>("VeltolibTjHoldClock")(seconds);
    }
    void settle() { ASSERT_TRUE(adaptertest::settleControllerEvents(ctrltest::IR_ID)); }

    // A consistency check of the mirror started through its controller, as the provider's own
    // methods start one, with the library's events about it handled; no volume is made.
    Made startCheck() {
        Made m;
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(controllerSystem(ctrltest::IR_ID));
        EXPECT_NE(nullptr, controller);
        if (controller == nullptr)
            return m;
        EXPECT_EQ(0u, controller->checkConsistency(MIRROR, m.jobId, "pool-0"));
        EXPECT_FALSE(m.jobId.empty());
        m.job = "root/qvk:QVK_CheckConsistencyJob.InstanceID=\"" + m.jobId + "\"";
        settle();
        return m;
    }
    static StoredJob storedCheck(const std::string& jobId) {
        return storedJob(typeid(vxk::dtype::CheckConsistencyJobComponent), jobId);
    }
    // New events of the library wait for their delivery while `held`.
    static void holdEvents(bool held) { ctrltest::integrated::tjControl<void (*)(int)>("VeltolibTjHoldEvents")(held); }

    static constexpr int MIRROR = 0;          // the controller's RAID 1 volume, target 0
    static constexpr uint32_t CHECK_SECONDS = 8;  // a check's time on the library's clock
    uint32_t m_Clock = 0;  // the library's clock at the test's start
};

// The job ends at the time the provider reads for such a controller, the host's.
TEST_F(IntegratedVolumeJobEndsTest, AnInitialisationsEndReachesTheRepositoryWithNoClientRead) {
    endsWithNoClientRead([this] { return makeVolume("ends"); }, typeid(vxk::dtype::LdInitializationJobComponent),
                         m_Clock, 4, 0);
}

// A check the library runs ends with its end event, read by no client.
TEST_F(IntegratedVolumeJobEndsTest, AConsistencyChecksEndReachesTheRepositoryWithNoClientRead) {
    endsWithNoClientRead([this] { return startCheck(); }, typeid(vxk::dtype::CheckConsistencyJobComponent), m_Clock,
                         CHECK_SECONDS, 0);
}

// A client reading a running check sees the progress the library's record gives at the time its
// clock reads, and the check's end once the library reports it.
TEST_F(IntegratedVolumeJobEndsTest, AClientReadsARunningChecksProgressFromTheLibrary) {
    Made const made = startCheck();
    struct Row {
        uint32_t seconds;  // of the check's 8
        const char* percent;
    };
    Row const rows[] = {{0, "0"}, {2, "25"}, {6, "75"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.seconds);
        clockTo(m_Clock + row.seconds);
        cimhost::Answer const a = m_Host->getInstance(made.job);
        ASSERT_EQ(0, a.rc) << a.message;
        ASSERT_FALSE(a.items.empty());
        EXPECT_EQ("4", prop(a.items[0], "JobState"));
        EXPECT_EQ(row.percent, prop(a.items[0], "PercentComplete"));
        EXPECT_EQ(std::stoll(row.percent), storedCheck(made.jobId).percent) << "the read recorded it";
    }
    clockTo(m_Clock + CHECK_SECONDS);
    EXPECT_EQ("100", shown(made.job, "PercentComplete"));
    EXPECT_EQ("Completed", shown(made.job, "JobStatus"));
}

// A client's kill or terminate stops the library's check (3/7) and records the state it asked for;
// the library's abort event, handled afterwards, finds no running job to end, and the check
// reports nothing more. The library refuses to stop a check it no longer runs.
TEST_F(IntegratedVolumeJobEndsTest, ACancelEndsTheCheckInTheStateTheClientAskedFor) {
    struct Row {
        const char* name;
        const char* requested;
        long long state;
        const char* status;
    };
    Row const rows[] = {{"kill", "5", 9, "Aborted"}, {"terminate", "4", 8, "Terminated"}};
    uint32_t clock = m_Clock;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Made const made = startCheck();
        clockTo(clock + 2);
        std::vector<std::string> const request = {std::string("RequestedState:uint16=") + row.requested};
        holdEvents(true);  // the abort event comes after the request has recorded its answer
        EXPECT_EQ("0", invoke(made.job, "RequestStateChange", request));
        StoredJob job = storedCheck(made.jobId);
        EXPECT_EQ(row.state, job.state);
        EXPECT_NE(0, job.completed);
        holdEvents(false);
        settle();
        EXPECT_EQ(row.state, storedCheck(made.jobId).state) << "after the library's abort event";
        clock += CHECK_SECONDS + 2;
        clockTo(clock);  // past the end the check would have had
        EXPECT_EQ(row.state, storedCheck(made.jobId).state);
        EXPECT_EQ(row.status, shown(made.job, "JobStatus"));
        EXPECT_EQ("4", invoke(made.job, "RequestStateChange", request)) << "no check runs to stop";
        EXPECT_EQ(row.state, storedCheck(made.jobId).state);
    }
}

// A restart after a kill shows the end of a check that ended before it; a check the library still
// runs goes on running and ends when the library says so; one that ended while no provider ran is
// found no longer running by the start-up's progress read, and shows the unknown state the
// start-up gives such a job, no longer running for ever.
TEST_F(IntegratedVolumeJobEndsTest, AfterARestartACheckShowsTheEndOrRunsOnAsTheLibraryTells) {
    Made const done = startCheck();
    clockTo(m_Clock + CHECK_SECONDS);
    ASSERT_EQ(7, storedCheck(done.jobId).state);
    Made const later = startCheck();  // ends while no provider runs
    ASSERT_EQ(4, storedCheck(later.jobId).state);

    restartAfterKill(*m_Host, *m_Sandbox, [this] { holdClock(m_Clock + 2 * CHECK_SECONDS + 1); });
    if (HasFatalFailure())
        return;
    struct Row {
        const char* name;
        std::string jobId;
        long long state;
        const char* status;
    };
    Row const rows[] = {
        {"ended before the kill", done.jobId, 7, "Completed"},
        {"ended while no provider ran", later.jobId, 11, "Exception"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.state, storedCheck(row.jobId).state);
        EXPECT_EQ(row.status, shown("root/qvk:QVK_CheckConsistencyJob.InstanceID=\"" + row.jobId + "\"", "JobStatus"));
    }

    Made const still = startCheck();  // still running after the next restart
    restartAfterKill(*m_Host, *m_Sandbox, [this] { holdClock(m_Clock + 2 * CHECK_SECONDS + 3); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(4, storedCheck(still.jobId).state);
    EXPECT_EQ("Starting/Running", shown(still.job, "JobStatus"));
    clockTo(m_Clock + 3 * CHECK_SECONDS + 1);
    StoredJob const ended = storedCheck(still.jobId);
    EXPECT_EQ(7, ended.state);
    EXPECT_EQ(100, ended.percent);
    EXPECT_EQ("Completed", shown(still.job, "JobStatus"));
}

// A restart after a kill shows the end the library logged for a job, also while no provider
// listened, and a job the library still runs ends when the library says so.
TEST_F(IntegratedVolumeJobEndsTest, AfterARestartAJobShowsTheEndTheLibraryLoggedNotAborted) {
    Made const done = makeVolume("done");
    clockTo(m_Clock + 4);
    ASSERT_EQ(7, storedInitialisation(done.jobId).state);
    removePool(done);  // room for the next one; a finished job stays as it ended
    Made const later = makeVolume("later");  // from m_Clock + 4 on, ending while no provider runs
    ASSERT_EQ(4, storedInitialisation(later.jobId).state);

    restartAfterKill(*m_Host, *m_Sandbox, [this] { holdClock(m_Clock + 9); });
    if (HasFatalFailure())
        return;
    struct Row {
        const char* name;
        std::string jobId;
        long long completed;  // 0: not compared, the host's time at the end's handling
    };
    Row const rows[] = {
        {"ended before the kill", done.jobId, 0},
        {"ended while no provider ran, at the time the library logged", later.jobId, m_Clock + 8},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        StoredJob const job = storedInitialisation(row.jobId);
        ASSERT_TRUE(job.found);
        EXPECT_EQ(7, job.state);
        EXPECT_EQ(100, job.percent);
        if (row.completed != 0) {
            EXPECT_EQ(row.completed, job.completed);
        }
        EXPECT_EQ("Completed", shown("root/qvk:QVK_LdInitializationJob.InstanceID=\"" + row.jobId + "\"", "JobStatus"));
    }

    removePool(later);
    Made const still = makeVolume("still");  // from m_Clock + 9 on, still running after the restart
    restartAfterKill(*m_Host, *m_Sandbox, [this] { holdClock(m_Clock + 11); });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(4, storedInitialisation(still.jobId).state);
    EXPECT_EQ("Starting/Running", shown(still.job, "JobStatus"));
    clockTo(m_Clock + 13);
    StoredJob const ended = storedInitialisation(still.jobId);
    EXPECT_EQ(7, ended.state);
    EXPECT_EQ("Completed", shown(still.job, "JobStatus"));
}

// A volume initialising goes, and at once a volume is made on its target: the library logs no
// deletion, only each volume's initialisation as it starts and ends. After a restart the new
// volume's initialisation runs on, not taking the start of the one before it, and ends when the
// library says so; the first one's job stays killed, naming no volume.
TEST_F(IntegratedVolumeJobEndsTest, AfterARestartTheInitialisationOfAVolumeMadeAtOnceOnTheTargetOfTheOneBeforeRunsOn) {
    struct Row {
        const char* name;
        bool returned;  // the volume returned to its pool (and the pool then deleted), else its pool deleted
        uint32_t gap;   // seconds between the two creations
    };
    Row const rows[] = {
        {"returned to its pool, the next made in the same second", true, 0},
        {"returned to its pool, the next made two seconds on", true, 2},
        {"its pool deleted, the next made a second on", false, 1},
    };
    uint32_t clock = m_Clock;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        clockTo(clock);
        Made const first = makeVolume("first");
        clockTo(clock + row.gap);
        if (row.returned) {
            EXPECT_EQ("0", invoke(service(ctrltest::integrated::IR_SAS), "ReturnToStoragePool",
                                  {"TheElement:ref=" + first.volume}));
        }
        removePool(first);
        Made const next = makeVolume("next");
        ASSERT_EQ(first.volume, next.volume) << "on the same target";
        ASSERT_EQ(9, storedInitialisation(first.jobId).state);

        restartAfterKill(*m_Host, *m_Sandbox, [] {});
        if (HasFatalFailure())
            return;
        StoredJob const running = storedInitialisation(next.jobId);
        ASSERT_TRUE(running.found);
        EXPECT_EQ(4, running.state) << "not the end of the one before";
        EXPECT_EQ("Starting/Running", shown(next.job, "JobStatus"));
        StoredJob const killed = storedInitialisation(first.jobId);
        EXPECT_EQ(9, killed.state);
        EXPECT_EQ("", killed.element);

        clockTo(clock + row.gap + 4);
        StoredJob const ended = storedInitialisation(next.jobId);
        EXPECT_EQ(7, ended.state);
        EXPECT_EQ("Completed", shown(next.job, "JobStatus"));
        removePool(next);
        clock += 10;
    }
}

// Two initialisation jobs name one target of the integrated-RAID controller, whose library logs no
// deletion: a volume's job, and the job of the volume made before it on that target, which still
// runs and names the target as a repository holds it when the end of the first volume's deletion
// never reached the disk (the process killed between the library's command and its commit) and
// the next volume came before a refresh ended the job. After a start each job takes its own start
// of the library's log, the newest job the newest start: the new volume's initialisation runs on,
// the only job it lists, and the older job ends as its volume did, naming none.
TEST_F(IntegratedVolumeJobEndsTest, AfterARestartTwoJobsNamingOneTargetEachTakeTheirOwnInitialisation) {
    uint32_t const clock = m_Clock;
    clockTo(clock);
    Made const first = makeVolume("first");
    EXPECT_EQ("0", invoke(service(ctrltest::integrated::IR_SAS), "ReturnToStoragePool", {"TheElement:ref=" + first.volume}));
    removePool(first);
    clockTo(clock + 5);  // past the start slack of the first job
    Made const next = makeVolume("next");
    ASSERT_EQ(first.volume, next.volume) << "on the same target";
    StoredJob const named = storedInitialisation(next.jobId);
    ASSERT_FALSE(named.element.empty());
    {
        fwk::dtype::TopLevelSystem* const controller = controllerSystem(ctrltest::IR_ID);
        ASSERT_NE(nullptr, controller);
        fwk::dtype::OID oid;
        {
            fwk::rep::RepositoryReadLock hold;
            fwk::dtype::StringValue const id(first.jobId.c_str());
            std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
                id, StorageJobComponent::KEY_JOB_ID, typeid(vxk::dtype::LdInitializationJobComponent)));
            ASSERT_TRUE(found != nullptr && found->size() == 1u);
            oid = found->front()->getOID();
        }
        auto unended = std::make_unique<vxk::dtype::LdInitializationJobComponent>(oid, controller);
        unended->addAttribute(StorageJobComponent::KEY_JOB_STATE, new fwk::dtype::IntegralValue(4LL));
        unended->addAttribute(StorageJobComponent::KEY_COMPLETION_TIME, new fwk::dtype::IntegralValue(0LL));
        unended->addAttribute(StorageJobComponent::KEY_AFFECTED_ELEMENT,
                              computl::Util::makeStringValue(named.element.c_str()));
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), unended.release());
        transaction.end();
    }
    ASSERT_EQ(named.element, storedInitialisation(first.jobId).element);

    restartAfterKill(*m_Host, *m_Sandbox, [] {});
    if (HasFatalFailure())
        return;
    StoredJob const running = storedInitialisation(next.jobId);
    ASSERT_TRUE(running.found);
    EXPECT_EQ(4, running.state) << "the newest job's start is the newest one";
    EXPECT_EQ(named.element, running.element);
    StoredJob const ended = storedInitialisation(first.jobId);
    ASSERT_TRUE(ended.found);
    EXPECT_EQ(9, ended.state) << "its volume went";
    EXPECT_EQ("", ended.element);
    EXPECT_EQ(std::vector<std::string>{next.jobId}, initialisationJobsOf(m_Host->referenceNames(next.volume, "QVK_AffectedJobElement", nullptr)));

    clockTo(clock + 5 + 4);
    EXPECT_EQ(7, storedInitialisation(next.jobId).state);
    removePool(next);
}

// The library keeps a running initialisation and a running check in its state file, as the main
// job's calls need: a new process of the library takes each on where the clock has taken it, and
// its job ends there when the library says so.
TEST_F(IntegratedVolumeJobEndsTest, RunningWorkOutlivesTheLibrarysProcessInItsStateFile) {
    struct StateFile {
        std::string dir = ::testing::TempDir() + "qvk-tjstate-XXXXXX";
        StateFile() {
            if (::mkdtemp(dir.data()) != nullptr)
                ::setenv("VELTOLIBTJ_STATE", (dir + "/veltolibtj-state.txt").c_str(), 1);
        }
        ~StateFile() {
            ::unsetenv("VELTOLIBTJ_STATE");
            EXPECT_EQ(0, std::system(("rm -rf '" + dir + "'").c_str()));
        }
    } const state;
    ASSERT_NE(nullptr, std::getenv("VELTOLIBTJ_STATE"));
    struct Row {
        const char* name;
        std::function<Made()> start;
        const std::type_info* type;
        uint32_t seconds;
    };
    Row const rows[] = {
        {"initialisation", [this] { return makeVolume("kept"); }, &typeid(vxk::dtype::LdInitializationJobComponent),
         4},
        {"consistency check", [this] { return startCheck(); }, &typeid(vxk::dtype::CheckConsistencyJobComponent),
         CHECK_SECONDS},
    };
    uint32_t clock = m_Clock;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Made const made = row.start();
        // The next process of the library starts from its file, with its clock half-way through.
        restartAfterKill(*m_Host, *m_Sandbox, [&] {
            ctrltest::integrated::tjControl<void (*)()>("VeltolibTjReset")();
            holdClock(clock + row.seconds / 2);
        });
        if (HasFatalFailure())
            return;
        EXPECT_EQ(4, storedJob(*row.type, made.jobId).state);
        EXPECT_EQ("Starting/Running", shown(made.job, "JobStatus"));
        clock += row.seconds;
        clockTo(clock);
        EXPECT_EQ(7, storedJob(*row.type, made.jobId).state);
        EXPECT_EQ("Completed", shown(made.job, "JobStatus"));
    }
}

} // namespace

