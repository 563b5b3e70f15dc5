// A data directory that fills up while clients call, through the CIM host over the simulated card:
// a volume and a self-check are answered and stored, then the disk is full at the journal's
// append of the next call's record, at the fold that writes it instead (a fold left pending by a
// report of the provider's own it could not write), or, for a call that answers with a job, at
// the record of the call the job keeps. A volume creation, a volume's return to its pool and a
// self-check then answer an error that names the data directory and the reason and says the card
// was changed and the record was not; a generated setting's creation, which changes nothing on the
// card, answers that nothing was changed and keeps nothing. Each time the provider lists what the
// card holds, then and after a start over the files as a kill leaves them; every call answered as
// done is listed after that start and no other (a job whose own record reached the disk before
// the record of its call failed stays); no job InstanceID is given to two jobs; and once the disk
// has room again the next call is stored and survives a start. A spare assignment, global or
// dedicated, stores nothing (the card holds the spare, and a start reads it again): it answers as
// the card does, full disk or not.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/RecordedCalls.h"

#include "cardlib/records/DriveRecords.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/fwk/persist/FaultyFileSystem.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using cimtest::contains;
using recordedcalls::Paths;

constexpr char NO_SPACE[] = "No space left on device";
// CIM_ERR_FAILED: what a call whose record did not reach the disk answers.
constexpr int FAILED = 1;

// What controller 0 holds: its volumes' target ids and its spare drives' device ids.
struct Holding {
    std::set<int> volumes;
    std::set<int> spares;
    std::string text() const {
        std::string t = "volumes";
        for (int v : volumes)
            t += " " + std::to_string(v);
        t += "; spares";
        for (int s : spares)
            t += " " + std::to_string(s);
        return t;
    }
};

// As the simulated card holds it, read from the card.
Holding cardHolds() {
    Holding held;
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    if (facade == nullptr)
        return held;
    auto volume = std::make_unique<_QV_LD_INFO>();
    for (int target = 0; target < 64; ++target)
        if (facade->getVirtualDiskInfo(0, static_cast<uint8_t>(target), *volume) == 0)
            held.volumes.insert(target);
    _QV_PD_INFO drive{};
    for (uint16_t device = 0; device < 12; ++device)
        if (facade->getPhysicalDeviceInfo(0, device, drive) == 0 && drive.fwState == QV_PD_STATE_HOT_SPARE)
            held.spares.insert(device);
    return held;
}

// One kind of call under test, made on controller 0; `turn` picks what it works on, a new one
// each time (a call's target must still be there when it is made again).
struct CallKind {
    const char* name;
    std::string (*target)(const Paths&, cimhost::Host&);
    const char* method;
    std::vector<std::string> (*arguments)(const Paths&, int turn);
    const char* answer;       // with room
    bool job;                 // it answers with a job
    bool stores;              // it records anything (else it answers as the card does)
    bool changesCard;         // it changes the card before its record is written
    const char* madeClass;    // the class of what it makes that the provider alone holds, or null
};

constexpr char POOL0[] = "root/qvk:QVK_StoragePool.InstanceID=\"500605B000000000_Storage Pool_Sim RAID 8i:SIM000000010:Pool:0\"";

std::string configuration(const Paths& p, cimhost::Host&) { return p.configuration(); }
std::string spares(const Paths& p, cimhost::Host&) { return p.spares(); }

std::vector<std::string> creation(const Paths&, int turn) {
    return {std::string("InPool:ref=") + POOL0, "ElementType:uint16=2", "Size:uint64=1073741824",
            "ElementName=full" + std::to_string(turn)};
}

const CallKind CREATION{"a volume creation", &configuration, "CreateOrModifyElementFromStoragePool", &creation,
                        "4096", true, true, true, nullptr};
// The volume of the turn's creation goes back (the test makes it first, with room).
const CallKind RETURN{"a volume's return to its pool", &configuration, "ReturnToStoragePool",
                      [](const Paths& p, int turn) { return std::vector<std::string>{"TheElement:ref=root/qvk:" + p.volume(turn)}; },
                      "0", false, true, true, nullptr};
const CallKind SELF_CHECK{"a self-check", [](const Paths& p, cimhost::Host&) { return p.selfCheck(); }, "RunDiagnostic",
                          [](const Paths&, int) { return std::vector<std::string>{}; }, "0", true, true, true, nullptr};
// Unconfigured drives of the built-in controller 0, one a turn.
const int SPARE_DRIVES[] = {6, 8, 9, 10, 11};
const CallKind SPARE{"a spare assignment", &spares, "AssignSpares",
                     [](const Paths& p, int turn) {
                         return std::vector<std::string>{"InExtents:ref[]=root/qvk:" + p.extent(SPARE_DRIVES[turn])};
                     },
                     "0", false, false, true, nullptr};
// The same drives dedicated to the arrays of pool 0.
const CallKind DEDICATED_SPARE{"a dedicated spare's assignment", &spares, "AssignSpares",
                               [](const Paths& p, int turn) {
                                   return std::vector<std::string>{
                                       "InExtents:ref[]=root/qvk:" + p.extent(SPARE_DRIVES[turn]),
                                       "RedundancySet:ref=root/qvk:QVK_StorageRedundancySet.InstanceID=\"" + p.sas +
                                           "_Local Redundancy Set_0\""};
                               },
                               "0", false, false, true, nullptr};
// A generated setting of the first pool's capabilities: the provider's alone, nothing on the card.
const CallKind SETTING{"a setting's creation",
                       [](const Paths&, cimhost::Host& host) {
                           cimhost::Answer const all = host.enumerateInstanceNames("root/qvk:QVK_StoragePoolCapabilities");
                           return all.items.empty() ? std::string() : all.items.front();
                       },
                       "CreateSetting", [](const Paths&, int) { return std::vector<std::string>{"SettingType:uint16=3"}; },
                       "0", false, true, false, "QVK_GeneratedStorageSetting"};

// Where the disk is full for the call: at the journal's append of its commit's record, at the
// fold its commit makes instead, or at the record of the call its job keeps (written after the
// job's commit, before the answer).
enum class FullAt { APPEND, FOLD, CALL_RECORD };

class FullDiskProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        m_Paths.sas = vxk::dtype::InternalController::getControllerSasAddress(0);
        // What was stored before the disk filled: a volume and a self-check, as a client made them.
        succeeds(CREATION, 0, "a1");
        m_SelfCheckJob = recordedcalls::jobIdOf(succeeds(SELF_CHECK, 0, "the self-check before"));
    }

    cimhost::Answer call(CallKind const& kind, int turn) {
        return m_Host->invokeMethod(kind.target(m_Paths, *m_Host), kind.method, kind.arguments(m_Paths, turn));
    }
    // Makes the call, which must succeed as it does with room; its answer.
    cimhost::Answer succeeds(CallKind const& kind, int turn, std::string const& what) {
        SCOPED_TRACE(what);
        cimhost::Answer const answer = call(kind, turn);
        EXPECT_EQ(0, answer.rc) << answer.message;
        EXPECT_EQ(std::string("return = ") + kind.answer, answer.items.empty() ? "" : answer.items.front());
        std::string const job = recordedcalls::jobIdOf(answer);
        EXPECT_EQ(kind.job, job != "-") << job;
        if (job != "-") {
            EXPECT_EQ(0u, m_Given.count(job)) << "job " << job << " given twice";
            m_Given.insert(job);
            m_Stored.insert(job);
        }
        // Its reports handled, as a client would see them a moment later.
        EXPECT_TRUE(adaptertest::settleControllerEvents(0));
        return answer;
    }
    // The target id of the volume a creation's answer names.
    static int madeVolume(cimhost::Answer const& answer) {
        for (std::string const& item : answer.items)
            if (contains(item, "out TheElement = ")) {
                std::string const id = recordedcalls::quoted(item, "DeviceID");
                return std::stoi(id.substr(id.rfind('_') + 1));
            }
        ADD_FAILURE() << "no volume made";
        return -1;
    }

    // What the provider lists of controller 0.
    Holding listed() {
        Holding held;
        for (std::string const& item : instances("QVK_StorageVolume").items)
            if (ctrltest::prop(item, "SystemName") == m_Paths.sas) {
                std::string const id = ctrltest::prop(item, "DeviceID");
                held.volumes.insert(std::stoi(id.substr(id.rfind('_') + 1)));
            }
        for (std::string const& item : instances("QVK_DiskExtent").items) {
            std::string const set = ctrltest::prop(item, "SpareRedundancySet_InstanceID");
            if (ctrltest::prop(item, "SystemName") == m_Paths.sas && set != "<absent>" && !set.empty()) {
                std::string const id = ctrltest::prop(item, "DeviceID");
                held.spares.insert(std::stoi(id.substr(id.rfind('_') + 1)));
            }
        }
        return held;
    }
    // The InstanceIDs of every job the provider lists (its stored jobs, as their classes list them).
    std::set<std::string> jobsListed() {
        std::set<std::string> jobs;
        for (recordedcalls::StoredCall const& stored : recordedcalls::storedCalls())
            jobs.insert(stored.jobId);
        return jobs;
    }
    // The provider lists what the card holds, and of the jobs exactly those stored: those a client
    // was answered with, and one whose call's record alone failed (each given once: a job listed is
    // never given to another).
    void expectInStepWithTheCard(std::string const& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(cardHolds().text(), listed().text());
        std::set<std::string> const jobs = jobsListed();
        EXPECT_EQ(m_Stored, jobs);
        m_Given.insert(jobs.begin(), jobs.end());
    }

    // The provider killed and started again over the files as the kill leaves them; the card
    // goes on holding what it holds.
    void restartAsAfterAKill() {
        std::string const file = m_Sandbox->repositoryFile();
        std::string const journal = file + ".journal";
        struct stat info {};
        bool const journalled = ::stat(journal.c_str(), &info) == 0;
        std::string const fileText = envtest::readFile(file);
        std::string const journalText = journalled ? envtest::readFile(journal) : std::string();
        m_Host->cleanupAll(true);
        envtest::writeFile(file, fileText);
        ::unlink(journal.c_str());
        if (journalled)
            envtest::writeFile(journal, journalText);
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
    }

    // A report of the provider's own (the job monitor's record of the self-check job's end) that
    // cannot be written: it is kept, and leaves a fold pending for the next commit.
    void leaveAFoldPending() {
        std::unique_ptr<vxk::dtype::StorageJobComponent> change;
        {
            fwk::rep::RepositoryReadLock hold;
            auto* job = dynamic_cast<vxk::dtype::StorageJobComponent*>(
                fwk::rep::RepositoryQueryIntf::getInstance(computl::Util::makeOid("", m_SelfCheckJob.c_str()), false));
            ASSERT_NE(nullptr, job) << m_SelfCheckJob;
            change = job->stateChangeAt(vxk::dtype::StorageJobComponent::STATE_COMPLETED, 100, 1);
        }
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change.release());
        transaction.end();
        ASSERT_TRUE(fwk::rep::Repository::m_Instance->persistPending());
    }

    // The shape: `kind` made with the disk full at `at` on `turn`, then once more with room on
    // the next turn (a volume's return: on a volume made for it then).
    void fillAndCall(CallKind const& kind, FullAt at, int turn) {
        persisttest::FullDisk disk;
        // The writes of this thread count: the call's own, whatever the provider's threads write.
        disk.fill(at == FullAt::CALL_RECORD ? 2 : 1, persisttest::FullDisk::Counted::THIS_THREAD);
        if (at == FullAt::FOLD)
            leaveAFoldPending();
        Holding const before = cardHolds();
        std::size_t const made = madeListed(kind);
        cimhost::Answer const refused = call(kind, turn);
        if (kind.stores) {
            EXPECT_TRUE(disk.full());
            EXPECT_EQ(FAILED, refused.rc) << (refused.items.empty() ? "" : refused.items.front());
            EXPECT_TRUE(contains(refused.message, m_Sandbox->dataDir())) << refused.message;
            EXPECT_TRUE(contains(refused.message, NO_SPACE)) << refused.message;
            EXPECT_TRUE(contains(refused.message, kind.changesCard ? "The card was changed" : "Nothing was changed"))
                << refused.message;
            // (A self-check changes nothing this test reads of the card.)
            if (kind.changesCard && &kind != &SELF_CHECK) {
                EXPECT_NE(before.text(), cardHolds().text()) << "the call changed nothing on the card";
            }
        } else {
            EXPECT_EQ(0, refused.rc) << refused.message;
            EXPECT_EQ(std::string("return = ") + kind.answer, refused.items.empty() ? "" : refused.items.front());
        }
        EXPECT_EQ("-", recordedcalls::jobIdOf(refused)) << "a job whose record is not whole was answered";
        if (at == FullAt::CALL_RECORD) {
            // The job's own commit reached the disk before the call's record failed: it stays, without
            // the record of the call, and its number is given to no other job.
            std::set<std::string> made;
            for (std::string const& job : jobsListed())
                if (m_Stored.count(job) == 0)
                    made.insert(job);
            EXPECT_EQ(1u, made.size());
            m_Stored.insert(made.begin(), made.end());
        }
        expectInStepWithTheCard("while the disk is full");
        EXPECT_EQ(made, madeListed(kind)) << "what the refused call made is kept";
        restartAsAfterAKill();
        expectInStepWithTheCard("after a start while the disk is full");
        EXPECT_EQ(made, madeListed(kind)) << "after a start";

        disk.makeRoom();
        int next = turn + 1;
        if (&kind == &RETURN)
            next = madeVolume(succeeds(CREATION, next, "the volume to return next"));
        succeeds(kind, next, "with room again");
        expectInStepWithTheCard("with room again");
        EXPECT_EQ(made + (kind.madeClass != nullptr ? 1 : 0), madeListed(kind));
        restartAsAfterAKill();
        expectInStepWithTheCard("after a start with room again");
        EXPECT_EQ(made + (kind.madeClass != nullptr ? 1 : 0), madeListed(kind)) << "after a start";
    }

    // How many instances of what `kind` makes for the provider alone a client lists (0: it makes
    // none).
    std::size_t madeListed(CallKind const& kind) {
        if (kind.madeClass == nullptr)
            return 0;
        cimhost::Answer const all = names(kind.madeClass);
        EXPECT_EQ(0, all.rc) << all.message;
        return all.items.size();
    }

    Paths m_Paths;
    std::string m_SelfCheckJob;
    // Job InstanceIDs the provider must list (stored: answered to the calls that succeeded, or
    // recorded before the call's record failed), and every one listed or answered so far.
    std::set<std::string> m_Stored;
    std::set<std::string> m_Given;
};

// One call with the disk full at one place.
struct Row {
    const char* name;
    CallKind const* kind;
    FullAt at;
};
const Row ROWS[] = {
    {"CreationFullAtTheAppend", &CREATION, FullAt::APPEND},
    {"CreationFullAtTheFold", &CREATION, FullAt::FOLD},
    {"CreationFullAtTheRecordOfTheCall", &CREATION, FullAt::CALL_RECORD},
    {"ReturnFullAtTheAppend", &RETURN, FullAt::APPEND},
    {"ReturnFullAtTheFold", &RETURN, FullAt::FOLD},
    {"SelfCheckFullAtTheAppend", &SELF_CHECK, FullAt::APPEND},
    {"SelfCheckFullAtTheFold", &SELF_CHECK, FullAt::FOLD},
    {"SelfCheckFullAtTheRecordOfTheCall", &SELF_CHECK, FullAt::CALL_RECORD},
    {"SettingFullAtTheAppend", &SETTING, FullAt::APPEND},
    {"SettingFullAtTheFold", &SETTING, FullAt::FOLD},
    {"GlobalSpareFullAtTheAppend", &SPARE, FullAt::APPEND},
    {"DedicatedSpareFullAtTheFold", &DEDICATED_SPARE, FullAt::FOLD},
};

void PrintTo(Row const& row, std::ostream* out) { *out << row.name; }

class FullDiskCall : public FullDiskProvidersTest, public ::testing::WithParamInterface<Row> {};

TEST_P(FullDiskCall, AnswersAsStoredAndListsWhatTheCardHolds) {
    Row const& row = GetParam();
    // A volume's return works on a volume made for it, with room.
    int const turn = row.kind == &RETURN ? madeVolume(succeeds(CREATION, 1, "the volume to return")) : 1;
    fillAndCall(*row.kind, row.at, turn);
}

INSTANTIATE_TEST_SUITE_P(Calls, FullDiskCall, ::testing::ValuesIn(ROWS),
                         [](::testing::TestParamInfo<Row> const& info) { return std::string(info.param.name); });

} // namespace
