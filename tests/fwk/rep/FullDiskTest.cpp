// A data directory that fills up: a client's change whose record does not reach the disk (the
// journal's append, the fold that writes it instead, its flush, the record of what a method noted
// for its answer) is taken back and answered as not recorded, naming the data directory and the
// reason; a new job is never kept unless stored; the card's reports are kept in memory and written
// by the next write that works; the trace says once that writes fail and once that they work
// again; and a start over the files as a kill leaves them finds every change answered as done and
// no other.

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/ClientChange.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/fwk/persist/FaultyFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace reptest {
namespace {

using fwk::dtype::RepositoryObject;
using fwk::dtype::StringValue;
using fwk::rep::RepositoryQueryIntf;

constexpr char NO_SPACE[] = "No space left on device";
// What the trace says when writes begin to fail (each client's change refused is traced as well,
// once per call).
constexpr char WRITES_FAIL[] = "cannot be written; until a write works again";

bool exists(std::string const& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

// The trace lines at `level` ("ERROR", "INFO") that hold `text`, one a line.
std::string tracedLines(char const* level, std::string const& text) {
    std::string found;
    for (std::string const& line : envtest::logLines())
        if (contains(line, std::string("[") + level) && contains(line, text))
            found += line + "\n";
    return found;
}

int linesIn(std::string const& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class FullDiskTest : public RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("P1", "one");
        commitPool("P2", "two");
        env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
        envtest::removeLog();
        fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener("", &m_Listener, "");
    }
    void TearDown() override {
        fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &m_Listener);
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        RepositoryTest::TearDown();
    }

    std::string journalFile() const { return repositoryFile() + ".journal"; }
    PersistentSystem* system() {
        return dynamic_cast<PersistentSystem*>(RepositoryQueryIntf::getInstance(oidOf("S"), false));
    }
    PersistentPool* pool(std::string const& oid, std::string const& value) {
        auto* made = new PersistentPool(oidOf(oid), system());
        made->addAttribute(1, new StringValue(value.c_str()));
        return made;
    }
    void commitPool(std::string const& oid, std::string const& value) { commitCreation(pool(oid, value)); }
    std::string valueOf(std::string const& oid) {
        RepositoryObject* obj = RepositoryQueryIntf::getInstance(oidOf(oid), false);
        return obj == nullptr ? "(none)" : valueOfKey1(obj);
    }
    // "P1=<value> P2=<value> P3=<value>" as the repository holds them.
    std::string pools() { return "P1=" + valueOf("P1") + " P2=" + valueOf("P2") + " P3=" + valueOf("P3"); }

    // One transaction that creates P3 with `created`, changes P1 to `changed` and deletes P2; the
    // failure text endTransaction throws ("" when it commits).
    std::string changeAll(std::string const& created, std::string const& changed) {
        return failureOf([&]() {
            fwk::dvapi::UpdateTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), pool("P3", created));
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), pool("P1", changed));
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(),
                                                                 RepositoryQueryIntf::getInstance(oidOf("P2"), false));
            transaction.end();
        });
    }

    // The provider killed now and started again over the files as the kill leaves them.
    void restartAsAfterAKill() {
        bool const journalled = exists(journalFile());
        std::string const file = envtest::readFile(repositoryFile());
        std::string const journal = journalled ? envtest::readFile(journalFile()) : std::string();
        fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &m_Listener);
        RepositoryTest::TearDown();
        envtest::writeFile(repositoryFile(), file);
        ::unlink(journalFile().c_str());
        if (journalled)
            envtest::writeFile(journalFile(), journal);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener("", &m_Listener, "");
    }

    RecordingListener m_Listener{"all"};
};

// A client's change whose record does not reach the disk is taken back, as a failed apply is: its
// creation, change and deletion are undone, no listener hears of it, endTransaction and the
// client's change say the data directory cannot be written and why, and a start over the files as
// a kill leaves them finds what stood before. So at the journal's append (the commit then tries a
// fold, which fails too), and at a fold that writes the commit instead of a record (a record that
// would outgrow the journal). Once the disk has room, the same change is recorded and survives.
TEST_F(FullDiskTest, AClientsChangeWhoseRecordFailsIsTakenBackAndAnsweredAsNotRecorded) {
    std::string const padding(70 * 1024, 'x');  // more than the journal takes beside a small file
    struct Row {
        char const* name;
        std::string created;  // P3's value
    } const rows[] = {
        {"at the journal's append", "three"},
        {"at the fold that writes it instead of a record", "three" + padding},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const before = pools();
        ASSERT_EQ("P1=one P2=two P3=(none)", before);
        persisttest::FullDisk disk;
        disk.fill(1);
        std::size_t const told = m_Listener.lines().size();
        {
            fwk::dvapi::ClientChange change;
            std::string const failure = changeAll(row.created, "uno");
            EXPECT_TRUE(contains(failure, "Transaction not applied")) << failure;
            EXPECT_TRUE(contains(failure, dataDir())) << failure;
            EXPECT_TRUE(contains(failure, NO_SPACE)) << failure;
            EXPECT_TRUE(change.unrecorded());
            EXPECT_TRUE(contains(change.reason(), "the data directory " + dataDir() + " cannot be written"))
                << change.reason();
            EXPECT_TRUE(contains(change.reason(), NO_SPACE)) << change.reason();
        }
        EXPECT_TRUE(disk.full());
        EXPECT_EQ(before, pools()) << "taken back";
        EXPECT_EQ(told, m_Listener.lines().size()) << "a listener heard of it";
        {
            // Reads go on; a second change fails as the first did.
            fwk::dvapi::ClientChange change;
            EXPECT_FALSE(changeAll(row.created, "uno").empty());
            EXPECT_TRUE(change.unrecorded());
        }
        EXPECT_EQ(before, pools());
        restartAsAfterAKill();
        EXPECT_EQ(before, pools()) << "after a start";

        disk.makeRoom();
        {
            fwk::dvapi::ClientChange change;
            EXPECT_EQ("", changeAll(row.created, "uno"));
            EXPECT_FALSE(change.unrecorded());
        }
        std::string const after = pools();
        EXPECT_EQ("P1=uno P2=(none) P3=" + row.created, after);
        restartAsAfterAKill();
        EXPECT_EQ(after, pools()) << "after a start";
        // Back to where the next row begins.
        commitDeletion(new PersistentPool(oidOf("P3"), system()));
        commitModification(pool("P1", "one"));
        commitPool("P2", "two");
    }
}

// What the card reports (a change no client is answered about) is kept while the data directory
// cannot be written: it stays applied, its listeners are told, and reads show it. The trace says
// once that writes fail, however many commits try, and once that they work again: the next write
// that works puts every kept change on the disk, with the client's change that made it.
TEST_F(FullDiskTest, TheCardsReportsAreKeptWhileWritesFailAndTheNextWriteStoresThem) {
    persisttest::FullDisk disk;
    disk.fill(1);
    std::size_t const told = m_Listener.lines().size();
    EXPECT_EQ("", changeAll("three", "uno")) << "a report is not refused";
    EXPECT_TRUE(disk.full());
    EXPECT_EQ("P1=uno P2=(none) P3=three", pools());
    EXPECT_EQ(told + 3, m_Listener.lines().size()) << "its listeners are told";
    commitModification(pool("P3", "drei"));
    {
        fwk::dvapi::ClientChange change;
        EXPECT_FALSE(failureOf([&]() { commitPool("P4", "four"); }).empty());
        EXPECT_TRUE(change.unrecorded());
    }
    EXPECT_GT(disk.refused(), 3) << "each commit tried to write";
    EXPECT_TRUE(fwk::rep::Repository::m_Instance->writesFailing());
    EXPECT_EQ(1, linesIn(tracedLines("ERROR", WRITES_FAIL)))
        << "once, whatever number of commits try:\n" << tracedLines("ERROR", WRITES_FAIL);
    EXPECT_EQ(0, linesIn(tracedLines("INFO", "is written again")));

    // A kill now loses what was reported: the next start reads the card again.
    disk.makeRoom();
    {
        fwk::dvapi::ClientChange change;
        EXPECT_EQ("", failureOf([&]() { commitPool("P4", "four"); }));
        EXPECT_FALSE(change.unrecorded());
    }
    EXPECT_FALSE(fwk::rep::Repository::m_Instance->writesFailing());
    EXPECT_EQ(1, linesIn(tracedLines("ERROR", WRITES_FAIL))) << tracedLines("ERROR", WRITES_FAIL);
    EXPECT_EQ(1, linesIn(tracedLines("INFO", "is written again"))) << tracedLines("INFO", "is written again");
    restartAsAfterAKill();
    EXPECT_EQ("P1=uno P2=(none) P3=drei", pools());
    EXPECT_EQ("four", valueOf("P4"));
}

// A new job is shown only once it is stored, whoever records it (here the card's report of a job
// it started): a start would hand its number out again. The job's later changes are kept as any
// report is.
TEST_F(FullDiskTest, ANewJobIsKeptOnlyOnceItIsStored) {
    auto job = [&](std::string const& oid, int state) {
        auto* made = new PersistentJob(oidOf(oid), system());
        made->addAttribute(5, new fwk::dtype::IntegralValue(state));
        return made;
    };
    commitCreation(job("J1", 4));
    persisttest::FullDisk disk;
    disk.fill(1);
    std::string const failure = failureOf([&]() { commitCreation(job("J2", 4)); });
    EXPECT_TRUE(contains(failure, NO_SPACE)) << failure;
    EXPECT_EQ(nullptr, RepositoryQueryIntf::getInstance(oidOf("J2"), false)) << "a job not stored is shown";
    EXPECT_EQ("", failureOf([&]() { commitModification(job("J1", 7)); }));
    EXPECT_EQ(7, RepositoryQueryIntf::getInstance(oidOf("J1"), false)->getValueAttributeInt(5));
    disk.makeRoom();
    EXPECT_EQ("", failureOf([&]() { commitCreation(job("J2", 4)); }));
    restartAsAfterAKill();
    EXPECT_EQ(7, RepositoryQueryIntf::getInstance(oidOf("J1"), false)->getValueAttributeInt(5));
    EXPECT_NE(nullptr, RepositoryQueryIntf::getInstance(oidOf("J2"), false));
}

// A flush that fails once the locks are released is followed by a fold at once: when the fold
// writes the file, the change is on the disk and answered as recorded; when it cannot either, the
// client's change answers as not recorded. (Its commit stays applied then: its listeners were told
// and later commits may stand on it.)
TEST_F(FullDiskTest, AFailedFlushFoldsAtOnceAndAnswersAsNotRecordedOnlyWhenThatFailsToo) {
    struct Row {
        char const* name;
        bool foldFails;
    } const rows[] = {{"the fold writes the file", false}, {"the fold cannot write either", true}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        persisttest::FullDisk disk;
        // The append is the first write and goes through, its flush fails; the disk is full from
        // the fold's first write on, or never.
        disk.fill(row.foldFails ? 2 : 0);
        disk.failFlushes(1);
        std::string const file = envtest::readFile(repositoryFile());
        fwk::dvapi::ClientChange change;
        EXPECT_EQ("", failureOf([&]() { commitModification(pool("P1", row.name)); }));
        EXPECT_EQ(row.foldFails, change.unrecorded()) << change.reason();
        EXPECT_EQ(row.name, valueOf("P1"));
        if (!row.foldFails) {
            EXPECT_NE(file, envtest::readFile(repositoryFile())) << "not folded";
            restartAsAfterAKill();
            EXPECT_EQ(row.name, valueOf("P1"));
        }
    }
}

// What a method noted for its answer (its job's record of the call, written in place) is on the
// disk before the answer, or the answer says it is not: persistNow, and a checkpoint a client asks
// for, tell the client's change when they could not write it.
TEST_F(FullDiskTest, TheRecordOfWhatAnAnswerNotedTellsTheClientWhenItCannotBeWritten) {
    struct Row {
        char const* name;
        std::function<void()> write;
    } const rows[] = {
        {"the record of the answered objects", [] { fwk::rep::RepositoryManagementIntf::persistNow({oidOf("P1")}); }},
        {"a checkpoint", [] { fwk::rep::RepositoryManagementIntf::persist(); }},
    };
    for (Row const& row : rows) {
        for (bool const full : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (full ? ", the disk full" : ", with room"));
            {
                fwk::rep::RepositoryReadLock hold;
                RepositoryQueryIntf::getInstance(oidOf("P1"), false)->addAttribute(1, new StringValue(row.name));
            }
            persisttest::FullDisk disk;
            disk.fill(full ? 1 : 0);
            fwk::dvapi::ClientChange change;
            row.write();
            EXPECT_EQ(full, change.unrecorded());
            if (full) {
                EXPECT_TRUE(contains(change.reason(), NO_SPACE)) << change.reason();
            }
        }
    }
}

// A checkpoint another thread asks for while a client's change fails its record, with room again
// from that moment on, at each write of the change the disk refuses (its append, then the fold
// that would write it instead, then none): the checkpoint writes the repository as the change's
// answer leaves it, never the change that is being taken back. So the files always hold what the
// client was answered: the change when it was recorded after all (room came back before its fold),
// nothing of it when it was not.
TEST_F(FullDiskTest, ACheckpointWhileAClientsChangeIsTakenBackWritesNoneOfIt) {
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE("room again at the refusal " + std::to_string(at));
        persisttest::FullDisk disk;
        std::thread checkpoint;
        disk.onRefusal([&](int refusal) {
            if (refusal != at || checkpoint.joinable())
                return;
            disk.makeRoom();
            checkpoint = std::thread([] { fwk::rep::RepositoryManagementIntf::persist(); });
        });
        disk.fill(1, persisttest::FullDisk::Counted::THIS_THREAD);
        std::string failure;
        {
            fwk::dvapi::ClientChange change;
            failure = changeAll("three", "uno");
            EXPECT_EQ(failure.empty(), !change.unrecorded());
        }
        disk.onRefusal(nullptr);
        bool const checkpointed = checkpoint.joinable();
        if (checkpointed)
            checkpoint.join();
        disk.makeRoom();
        if (!checkpointed)
            fwk::rep::RepositoryManagementIntf::persist();  // the disk had no room during the change
        std::string const answered = failure.empty() ? "P1=uno P2=(none) P3=three" : "P1=one P2=two P3=(none)";
        EXPECT_EQ(at == 1, failure.empty()) << failure;
        EXPECT_EQ(answered, pools());
        restartAsAfterAKill();
        EXPECT_EQ(answered, pools()) << "after a start";
        if (failure.empty()) {
            commitDeletion(new PersistentPool(oidOf("P3"), system()));
            commitModification(pool("P1", "one"));
            commitPool("P2", "two");
        }
    }
}

} // namespace
} // namespace reptest
