// The repository's journal: commits append one flushed record instead of rewriting the file,
// restore replays the records over the file, the journal is folded when it outgrows the file and
// at unload, a torn, damaged or stale journal is never replayed past what it can vouch for, and a
// process killed at any instant restores the last acknowledged commit or the one then running.

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/LockRank.h"
#include "env/QelaException.h"
#include "env/ScopeExit.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponentAttributes.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryJournal.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"
#include "tests/env/Gate.h"
#include "tests/env/OddFiles.h"
#include "tests/fwk/persist/FaultyFileSystem.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <thread>

namespace reptest {
namespace {

using fwk::dtype::RepositoryObject;
using fwk::dtype::StringValue;
using fwk::rep::JournalBase;
using fwk::rep::JournalContent;
using fwk::rep::RepositoryQueryIntf;

bool exists(std::string const& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Files kept aside as unreadable in `dir`.
std::vector<std::string> keptFilesIn(std::string const& dir) {
    std::vector<std::string> kept;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* entry = ::readdir(d))
            if (std::strstr(entry->d_name, ".unreadable.") != nullptr)
                kept.push_back(entry->d_name);
        ::closedir(d);
    }
    return kept;
}

// The two files as a crash would leave them, with the new journal a fold was making.
struct Image {
    std::string file;
    std::string journal;
    bool hasJournal = false;
    std::string pending;
    bool hasPending = false;
};

using envtest::FifoFeeder;
using envtest::kindAt;

class JournalTest : public RepositoryTest {
protected:
    std::string journalFile() const { return repositoryFile() + ".journal"; }
    // The journal as the disk holds it now.
    JournalContent journalOnDisk() const {
        std::string const text = envtest::readFile(journalFile());
        return JournalContent::parse(text.data(), text.size());
    }

    PersistentSystem* system() {
        return dynamic_cast<PersistentSystem*>(RepositoryQueryIntf::getInstance(oidOf("S"), false));
    }

    // Pool `oid` of the system with `value` under `key`: a creation's object or a change's.
    PersistentPool* poolWith(std::string const& oid, int key, std::string const& value) {
        auto* pool = new PersistentPool(oidOf(oid), system());
        pool->addAttribute(key, new StringValue(value.c_str()));
        return pool;
    }

    void commitPool(std::string const& oid, std::string const& value) { commitCreation(poolWith(oid, 1, value)); }

    std::string pendingFile() const { return journalFile() + ".tmp"; }

    Image capture() const {
        Image image;
        image.file = envtest::readFile(repositoryFile());
        image.hasJournal = exists(journalFile());
        if (image.hasJournal)
            image.journal = envtest::readFile(journalFile());
        image.hasPending = exists(pendingFile());
        if (image.hasPending)
            image.pending = envtest::readFile(pendingFile());
        return image;
    }

    // The repository restarted from `image`, as after a crash that left these files. An image
    // without a file's text has no file: the provider writes no empty one.
    void restoreFrom(Image const& image) {
        TearDown();
        ::unlink(repositoryFile().c_str());
        if (!image.file.empty())
            envtest::writeFile(repositoryFile(), image.file);
        ::unlink(journalFile().c_str());
        if (image.hasJournal)
            envtest::writeFile(journalFile(), image.journal);
        ::unlink(pendingFile().c_str());
        if (image.hasPending)
            envtest::writeFile(pendingFile(), image.pending);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
    }

    // What the repository holds, as the text a fold writes (and the fold itself).
    std::string foldedText() {
        fwk::rep::RepositoryManagementIntf::persist();
        return envtest::readFile(repositoryFile());
    }

    std::string valueOf(std::string const& oid) {
        RepositoryObject* obj = RepositoryQueryIntf::getInstance(oidOf(oid), false);
        return obj == nullptr ? "(none)" : valueOfKey1(obj);
    }

    // The attributes of a job the test makes: its state and its percent.
    static constexpr int JOB_STATE = 5;
    static constexpr int JOB_PERCENT = 3;
    static fwk::dtype::OID jobOid(int n) { return oidOf("J" + std::to_string(n)); }
    // "<state>/<percent>" of job `n`, "(none)" when the repository holds none.
    std::string jobState(int n) {
        RepositoryObject* obj = RepositoryQueryIntf::getInstance(jobOid(n), false);
        if (obj == nullptr)
            return "(none)";
        return std::to_string(obj->getValueAttributeInt(JOB_STATE)) + "/" +
               std::to_string(obj->getValueAttributeInt(JOB_PERCENT));
    }
};

int fsyncsIn(std::vector<std::string> const& calls) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [](std::string const& c) { return c.compare(0, 5, "fsync") == 0; }));
}

TEST_F(JournalTest, CommitsAppendOneFlushedRecordAndRestoreReplaysThem) {
    commitCreation(new PersistentSystem(oidOf("S")));  // the first commit folds and starts the journal
    std::string const file = envtest::readFile(repositoryFile());
    ASSERT_TRUE(exists(journalFile()));

    persisttest::FaultyFileSystem fs;
    auto commitAndCount = [&](char const* what, std::function<void()> const& commit) {
        SCOPED_TRACE(what);
        std::uint64_t const before = envtest::readFile(journalFile()).size();
        fs.failNth(0, false);
        commit();
        EXPECT_EQ(fsyncsIn(fs.calls()), 1) << "one flush per commit";
        EXPECT_EQ(envtest::readFile(repositoryFile()), file) << "the file is not rewritten";
        EXPECT_GT(envtest::readFile(journalFile()).size(), before);
    };
    commitAndCount("creation", [&] { commitPool("P1", "one"); });
    commitAndCount("second creation", [&] { commitPool("P2", "two"); });
    commitAndCount("modification", [&] { commitModification(poolWith("P1", 1, "uno")); });
    commitAndCount("deletion", [&] { commitDeletion(new PersistentPool(oidOf("P2"), system())); });
    commitAndCount("a second system", [&] { commitCreation(new PersistentSystem(oidOf("T"))); });
    commitAndCount("its member", [&] {
        auto* other = dynamic_cast<PersistentSystem*>(RepositoryQueryIntf::getInstance(oidOf("T"), false));
        commitCreation(new PersistentPool(oidOf("Q"), other));
    });
    commitAndCount("the system's deletion", [&] { commitDeletion(new PersistentSystem(oidOf("T"))); });

    Image const image = capture();
    std::string const expected = foldedText();
    restoreFrom(image);
    EXPECT_EQ(valueOf("P1"), "uno");
    EXPECT_EQ(valueOf("P2"), "(none)");
    EXPECT_EQ(valueOf("T"), "(none)");
    EXPECT_EQ(valueOf("Q"), "(none)") << "a deleted system's members go with it";
    EXPECT_EQ(foldedText(), expected);
}

// A start over the file a clean unload left (no journal beside it) continues that file: the
// first commit appends to a journal started over it instead of writing back the file just read,
// and a restore from both gives the commit. A file of which an element is skipped, or beside a
// journal with records, is written whole by the first commit, as before.
TEST_F(JournalTest, AStartOverAWholeFileContinuesItWithAJournal) {
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    restart();  // the unload folds and removes the journal; the start restores the file
    ASSERT_EQ(valueOf("P1"), "one");
    std::string const file = envtest::readFile(repositoryFile());
    ASSERT_TRUE(exists(journalFile())) << "started over the restored file";
    commitPool("P2", "two");
    EXPECT_EQ(envtest::readFile(repositoryFile()), file) << "the file is not written back";
    JournalContent const journal = journalOnDisk();
    EXPECT_TRUE(journal.base == JournalBase::of(file));
    EXPECT_EQ(journal.records.size(), 1u);
    restoreFrom(capture());
    EXPECT_EQ(valueOf("P1"), "one");
    EXPECT_EQ(valueOf("P2"), "two");

    // The journal has a record now: the first commit after this restore folds it.
    std::string const withRecord = envtest::readFile(repositoryFile());
    commitPool("P3", "three");
    EXPECT_NE(envtest::readFile(repositoryFile()), withRecord) << "folded";

    // An element of the file that cannot be restored: the file is written whole at once.
    restart();
    std::string whole = envtest::readFile(repositoryFile());
    std::string const skipped = "<RepositoryObject ElementType=\"NoSuchClass\"><OID>AB</OID></RepositoryObject>";
    std::string::size_type const end = whole.rfind("</");
    ASSERT_NE(end, std::string::npos);
    whole.insert(end, skipped);
    restoreFrom(Image{whole, "", false, "", false});
    EXPECT_EQ(valueOf("P3"), "three");
    commitPool("P4", "four");
    EXPECT_EQ(envtest::readFile(repositoryFile()).find("NoSuchClass"), std::string::npos) << "written whole";
}

TEST_F(JournalTest, TheJournalIsFoldedWhenItOutgrowsTheFileAndRemovedAtUnload) {
    commitCreation(new PersistentSystem(oidOf("S")));
    std::string const padding(2048, 'x');
    std::string file = envtest::readFile(repositoryFile());
    int folds = 0;
    for (int i = 0; i < 100 && folds < 2; ++i) {
        std::uint64_t const journalBefore = envtest::readFile(journalFile()).size();
        commitPool("P" + std::to_string(i), padding + std::to_string(i));
        std::string const now = envtest::readFile(repositoryFile());
        if (now == file)
            continue;
        ++folds;
        SCOPED_TRACE("fold at commit " + std::to_string(i));
        std::uint64_t const limit = std::max<std::uint64_t>(file.size(), 64 * 1024);
        EXPECT_LE(journalBefore, limit) << "the commit before did not fold";
        EXPECT_GT(journalBefore + padding.size() + 1024, limit) << "folded once the journal outgrew the file";
        EXPECT_NE(now.find(padding + std::to_string(i)), std::string::npos) << "the fold holds the commit";
        JournalContent const journal = journalOnDisk();
        EXPECT_TRUE(journal.hasHeader);
        EXPECT_TRUE(journal.records.empty());
        EXPECT_TRUE(journal.base == JournalBase::of(now));
        file = now;
    }
    EXPECT_EQ(folds, 2);
    TearDown();
    EXPECT_FALSE(exists(journalFile())) << "a clean unload folds and removes the journal";
    EXPECT_NE(envtest::readFile(repositoryFile()).find(padding + "0"), std::string::npos);
    SetUp();
}

// A clean-up for a process that ends right after leaves the journal, which holds every commit on
// the disk already, beside the file instead of folding it in, so that the end waits for no file
// write; the next start replays it. While the journal could not be written it folds all the same.
TEST_F(JournalTest, ACleanUpForAProcessThatEndsLeavesTheJournalToTheNextStart) {
    using fwk::rep::Repository;
    struct Row {
        char const* name;
        bool journalFails;  // the last commit's journal flush fails
    } const rows[] = {{"journal written", false}, {"journal not written", true}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("P1", "one");
        std::string const file = envtest::readFile(repositoryFile());
        ASSERT_TRUE(exists(journalFile()));
        {
            persisttest::FaultyFileSystem fs;
            if (row.journalFails)
                fs.failNth(1, true);
            commitPool("P2", "two");
        }
        fwk::rep::EventDistributor::cleanup();
        Repository::cleanup(Repository::Fold::UNLESS_JOURNALLED);
        std::string const after = envtest::readFile(repositoryFile());
        if (row.journalFails) {
            EXPECT_NE(after, file) << "not folded";
            EXPECT_NE(after.find("two"), std::string::npos);
        } else {
            EXPECT_EQ(after, file) << "folded";
            EXPECT_TRUE(exists(journalFile()));
        }
        Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_EQ(valueOf("P1"), "one");
        EXPECT_EQ(valueOf("P2"), "two");
        commitDeletion(new PersistentSystem(oidOf("S")));
    }
}

// What is written onto a stored persistent object outside a commit (a job's recorded call, a
// refresh's value) reaches the disk at a clean-up for a process that ends as a commit's change
// does: in one last journal record, flushed, or in a fold when that record cannot be written; the
// next start finds it. Only what was written since the object was last written goes there: an
// object a commit or a fold wrote since, or one deleted since, is left out of it, and without any
// such write the clean-up writes nothing.
TEST_F(JournalTest, WhatIsWrittenInPlaceOutlivesACleanUpForAProcessThatEnds) {
    using fwk::rep::Repository;
    enum class After { NOTHING, COMMIT, FOLD, DELETION };
    struct Row {
        char const* name;
        bool written;        // P1 and the system written in place after the last commit
        After after;         // what follows the write before the clean-up
        int failCall;        // a file-system call of the clean-up that fails (0: none)
        bool lastRecord;     // the clean-up appends a record
        char const* p1;      // P1 at the next start
        char const* system;  // the system's key 1 at the next start
    } const rows[] = {
        {"written in place", true, After::NOTHING, 0, true, "written", "system written"},
        {"nothing written in place", false, After::NOTHING, 0, false, "one", "(none)"},
        {"written, then committed", true, After::COMMIT, 0, true, "committed", "system written"},
        {"written, then folded", true, After::FOLD, 0, false, "written", "system written"},
        {"written, then deleted", true, After::DELETION, 0, true, "(none)", "system written"},
        // The record's write fails (the journal closes behind it): the clean-up folds instead.
        {"written, the record's write fails", true, After::NOTHING, 1, false, "written", "system written"},
        // Its flush fails: folded as well.
        {"written, the record's flush fails", true, After::NOTHING, 2, false, "written", "system written"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        restoreFrom(Image{});
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("P1", "one");
        if (row.written) {
            fwk::rep::RepositoryReadLock hold;
            RepositoryQueryIntf::getInstance(oidOf("P1"), false)->addAttribute(1, new StringValue("written"));
            system()->addAttribute(1, new StringValue("system written"));
        }
        if (row.after == After::COMMIT) {
            commitModification(poolWith("P1", 1, "committed"));
        } else if (row.after == After::FOLD) {
            fwk::rep::RepositoryManagementIntf::persist();
        } else if (row.after == After::DELETION) {
            commitDeletion(new PersistentPool(oidOf("P1"), system()));
        }
        std::string const file = envtest::readFile(repositoryFile());
        std::size_t const records = journalOnDisk().records.size();
        {
            persisttest::FaultyFileSystem fs;
            fs.failNth(row.failCall, false);
            fwk::rep::EventDistributor::cleanup();
            Repository::cleanup(Repository::Fold::UNLESS_JOURNALLED);
            EXPECT_EQ(row.failCall != 0, fs.hit());
        }
        std::string const journalText = envtest::readFile(journalFile());
        JournalContent const journal = JournalContent::parse(journalText.data(), journalText.size());
        if (row.failCall == 0) {
            EXPECT_EQ(file, envtest::readFile(repositoryFile()))
                << "the clean-up folded the file instead of journalling";
            EXPECT_EQ(records + (row.lastRecord ? 1 : 0), journal.records.size());
        } else {
            EXPECT_FALSE(exists(journalFile())) << "the clean-up did not fold the file";
            EXPECT_NE(std::string::npos, envtest::readFile(repositoryFile()).find(row.p1));
        }
        Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_EQ(row.p1, valueOf("P1"));
        RepositoryObject* restored = RepositoryQueryIntf::getInstance(oidOf("S"), false);
        ASSERT_NE(nullptr, restored);
        EXPECT_EQ(row.system, restored->getAttribute(1) == nullptr ? "(none)" : valueOfKey1(restored));
        // A start writes nothing in place: its own clean-up adds no record.
        EXPECT_FALSE(restored->writtenInPlace());
    }
}

// A process that ends without the repository's clean-up (a server's stop while a request still
// runs) has what was written in place written for it first, as the clean-up would: one record
// appended to the journal, which goes on taking commits, or a fold while the journal could not be
// written. A start over the files as the end leaves them (no clean-up ran) finds it.
TEST_F(JournalTest, WhatIsWrittenInPlaceIsWrittenForAProcessThatEndsWithoutItsCleanUp) {
    struct Row {
        char const* name;
        bool journalFails;  // the commit before fails its journal flush: a fold is pending
    } const rows[] = {{"journal open", false}, {"journal not written", true}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        restoreFrom(Image{});
        commitCreation(new PersistentSystem(oidOf("S")));
        {
            persisttest::FaultyFileSystem fs;
            if (row.journalFails)
                fs.failNth(1, true);
            commitPool("P1", "one");
        }
        {
            fwk::rep::RepositoryReadLock hold;
            RepositoryQueryIntf::getInstance(oidOf("P1"), false)->addAttribute(1, new StringValue("written"));
        }
        std::string const file = envtest::readFile(repositoryFile());
        std::size_t const records = journalOnDisk().records.size();
        fwk::rep::RepositoryManagementIntf::persistWrittenInPlace();
        std::string const journalText = envtest::readFile(journalFile());
        JournalContent const journal = JournalContent::parse(journalText.data(), journalText.size());
        if (row.journalFails) {
            EXPECT_NE(file, envtest::readFile(repositoryFile())) << "the file was not folded";
            EXPECT_NE(std::string::npos, envtest::readFile(repositoryFile()).find("written"));
            EXPECT_TRUE(journal.records.empty());
        } else {
            EXPECT_EQ(file, envtest::readFile(repositoryFile())) << "the file was folded instead of journalled";
            EXPECT_EQ(records + 1, journal.records.size());
        }
        // Nothing is left to write: a second call adds nothing.
        fwk::rep::RepositoryManagementIntf::persistWrittenInPlace();
        EXPECT_EQ(journalText, envtest::readFile(journalFile()));
        // The journal goes on taking commits.
        commitPool("P2", "two");
        EXPECT_EQ(journal.records.size() + 1, journalOnDisk().records.size());
        restoreFrom(capture());
        EXPECT_EQ("written", valueOf("P1"));
        EXPECT_EQ("two", valueOf("P2"));
    }
}

// What is written in place onto a stored persistent object (a method's record of its call on its
// job) is on the disk when persistNow returns: one journal record, flushed, or a fold while the
// journal cannot be written. Only what was written since the object was last written goes there,
// and a thread that holds a read hold (it could never have its turn) writes nothing and returns.
TEST_F(JournalTest, WhatIsWrittenInPlaceIsOnTheDiskWhenPersistNowReturns) {
    struct Row {
        char const* name;
        bool written;       // P1 written in place
        bool journalFails;  // the commit before failed its journal flush: a fold is pending
        bool readHold;      // the caller holds a read hold
        int records;        // records the call adds to the journal
        bool folds;         // the call folds
        char const* p1;     // P1 in the files the call leaves (a kill right after it)
    } const rows[] = {
        {"written in place", true, false, false, 1, false, "written"},
        {"a write pending", true, true, false, 0, true, "written"},
        {"nothing written in place", false, false, false, 0, false, "one"},
        {"under a read hold", true, false, true, 0, false, "one"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        restoreFrom(Image{});
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("P0", "zero");
        {
            persisttest::FaultyFileSystem fs;
            if (row.journalFails)
                fs.failNth(1, true);
            commitPool("P1", "one");
        }
        if (row.written) {
            fwk::rep::RepositoryReadLock hold;
            RepositoryQueryIntf::getInstance(oidOf("P1"), false)->addAttribute(1, new StringValue("written"));
        }
        Image const before = capture();
        int fsyncs = 0;
        {
            persisttest::FaultyFileSystem fs;
            fs.failNth(0, false);
            if (row.readHold) {
                fwk::rep::RepositoryReadLock hold;
                fwk::rep::RepositoryManagementIntf::persistNow({oidOf("P1")});
            } else {
                fwk::rep::RepositoryManagementIntf::persistNow({oidOf("P1")});
            }
            fsyncs = fsyncsIn(fs.calls());
        }
        Image const after = capture();
        EXPECT_EQ(row.folds, before.file != after.file) << "folded";
        if (!row.folds) {
            EXPECT_EQ(JournalContent::parse(before.journal.data(), before.journal.size()).records.size() +
                          static_cast<std::size_t>(row.records),
                      JournalContent::parse(after.journal.data(), after.journal.size()).records.size());
            EXPECT_EQ(row.records, fsyncs) << "the record was not flushed, or flushed more than once";
        }
        restoreFrom(after);
        EXPECT_EQ(row.p1, valueOf("P1"));
        EXPECT_EQ("zero", valueOf("P0"));
    }
}

// Where a commit is held on another thread: in the refresh of a volatile object it modifies (which
// reads the card, before anything is applied), or in a listener told of what it applied.
envtest::Gate g_Gate;

// A volatile object whose refresh (a card read) waits at the gate when a commit makes it, holding
// the distributor's mutex (the look-up of a modification's delivery refreshes it first, without).
class GatedComponent : public VolatileComponent {
public:
    GatedComponent(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : VolatileComponent(oid, system) {}
    RepositoryObject* refresh() override {
        if (env::LockRanks::holdsFrom(env::LockRank::DISTRIBUTOR))
            g_Gate.pass();
        return VolatileComponent::refresh();
    }
};

// A listener that waits at the gate when told of a creation.
class GatedListener : public RecordingListener {
public:
    GatedListener() : RecordingListener("gated") {}
    void processCreationEvent(fwk::dtype::OID oid) override {
        RecordingListener::processCreationEvent(oid);
        g_Gate.pass();
    }
};

// On every way out of a test that holds `commit` at the gate, a failed assertion's too: lets the
// commit go, ends its thread and takes `listener`, registered for the pools, away.
auto letGoOnExit(std::thread& commit, GatedListener& listener) {
    return env::onScopeExit([&commit, &listener] {
        g_Gate.open();
        if (commit.joinable())
            commit.join();
        fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener(typeid(PersistentPool).name(),
                                                                                  &listener);
    });
}

// A checkpoint and the record of what was written in place wait for no commit that is held on
// another thread, neither in the card read of its refresh nor in what it tells its listeners, and
// neither holds a part of that commit: each writes every object as the last recorded commit left
// it, with what was written in place before. The commit changes P3, which was written in place
// before, creates P2 and deletes P1. Held in its refresh, nothing of it is recorded: a crash right
// after the record of what was written in place, or right after the checkpoint's fold (the files as
// they stand then), restores P3 as written in place, P1 and no P2. Its listeners are told once its
// record is written (a commit whose record fails is taken back untold): held there, the files hold
// all of it, and the record of what was written in place has nothing left to add. Once the commit
// is let go the next start finds all of it.
TEST_F(JournalTest, AFoldAndTheRecordOfWhatWasWrittenInPlaceWaitForNoCommitHeldOnAnotherThreadAndHoldNoneOfIt) {
    struct Row {
        char const* name;
        bool inRefresh;    // held in its refresh (nothing applied yet), else in its listener
        std::size_t added;  // records the record of what was written in place adds
        char const* p3;    // P3, P1 and P2 in the files taken while it is held
        char const* p1;
        char const* p2;
    } const rows[] = {
        {"held in the card read of its refresh", true, 1, "written", "one", "(none)"},
        {"held in its listener, its change applied and recorded", false, 0, "changed", "(none)", "two"},
    };
    // The hang guard of a wait that must not wait for the held commit.
    constexpr std::chrono::seconds GUARD{60};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        restoreFrom(Image{});
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("P1", "one");
        commitPool("P3", "three");
        commitCreation(new GatedComponent(oidOf("V"), system()));
        GatedListener listener;
        fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(PersistentPool).name(),
                                                                                &listener, "");
        {
            fwk::rep::RepositoryReadLock hold;
            RepositoryQueryIntf::getInstance(oidOf("P3"), false)->addAttribute(1, new StringValue("written"));
        }
        g_Gate.arm();
        std::thread commit;
        auto const letGo = letGoOnExit(commit, listener);
        commit = std::thread([&]() {
            fwk::dvapi::UpdateTransaction transaction;
            auto* touched = new GatedComponent(oidOf("V"), system());
            touched->addAttribute(1, new StringValue("touched"));
            if (row.inRefresh)
                fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), touched);
            else
                delete touched;
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), poolWith("P3", 1, "changed"));
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), poolWith("P2", 1, "two"));
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(),
                                                                 RepositoryQueryIntf::getInstance(oidOf("P1"), false));
            transaction.end();
        });
        ASSERT_TRUE(envtest::eventually([] { return g_Gate.waiting(); }));
        // Each writer of the file in turn, the files taken after each.
        Image const before = capture();
        Image atTheRecord, atTheFold;
        bool returned = true;
        for (Image* image : {&atTheRecord, &atTheFold}) {
            auto written = std::async(std::launch::async, [&] {
                if (image == &atTheRecord)
                    fwk::rep::RepositoryManagementIntf::persistWrittenInPlace();
                else
                    fwk::rep::RepositoryManagementIntf::persist();
            });
            returned = returned && written.wait_for(GUARD) == std::future_status::ready;
            if (!returned) {
                // The writer waits for the held commit: let that go, or the future would wait for
                // ever as it goes.
                g_Gate.open();
                break;
            }
            written.get();
            *image = capture();
        }
        EXPECT_TRUE(returned) << "the writers of the file waited for the held commit";
        // The record was journalled, not folded: the file is the one before it.
        EXPECT_EQ(before.file, atTheRecord.file);
        EXPECT_EQ(JournalContent::parse(before.journal.data(), before.journal.size()).records.size() + row.added,
                  JournalContent::parse(atTheRecord.journal.data(), atTheRecord.journal.size()).records.size());
        g_Gate.open();
        commit.join();
        fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener(typeid(PersistentPool).name(),
                                                                                  &listener);
        Image const atTheEnd = capture();
        if (returned) {
            for (Image const* image : {&atTheRecord, &atTheFold}) {
                SCOPED_TRACE(image == &atTheRecord ? "after the record of what was written in place"
                                                   : "after the fold");
                restoreFrom(*image);
                EXPECT_EQ(row.p3, valueOf("P3"));
                EXPECT_EQ(row.p1, valueOf("P1"));
                EXPECT_EQ(row.p2, valueOf("P2"));
            }
        }
        restoreFrom(atTheEnd);
        EXPECT_EQ("changed", valueOf("P3"));
        EXPECT_EQ("(none)", valueOf("P1"));
        EXPECT_EQ("two", valueOf("P2"));
    }
}

// A transaction dropped after its apply began deletes nothing: the objects whose deletions it had
// marked stay, unmarked, in the running repository, and a fold and a start after it find them, as
// the running repository holds them. A later commit deletes them as ever.
TEST_F(JournalTest, ATransactionDroppedInItsApplyDeletesNothingItDelivered) {
    restoreFrom(Image{});
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    auto* job = new PersistentJob(jobOid(1), system());
    job->addAttribute(JOB_STATE, new fwk::dtype::IntegralValue(7));
    job->addAttribute(JOB_PERCENT, new fwk::dtype::IntegralValue(100));
    commitCreation(job);
    commitCreation(new UncopyableComponent(oidOf("U"), system()));
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(),
                                                             RepositoryQueryIntf::getInstance(oidOf("P1"), false));
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(),
                                                             RepositoryQueryIntf::getInstance(jobOid(1), false));
        auto* change = new UncopyableComponent(oidOf("U"), system());
        change->addAttribute(1, new StringValue("changed"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change);
        EXPECT_THROW(transaction.end(), env::QelaException);
    }
    auto const heldAndLive = [](fwk::dtype::OID const& oid) {
        fwk::rep::RepositoryReadLock hold;
        RepositoryObject* obj = RepositoryQueryIntf::getInstance(oid, false);
        return obj != nullptr && !obj->isDeleted();
    };
    EXPECT_TRUE(heldAndLive(oidOf("P1")));
    EXPECT_TRUE(heldAndLive(jobOid(1)));
    {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(RepositoryQueryIntf::getJobs(system()));
        EXPECT_EQ(1u, jobs->size()) << "the job left its system's jobs";
    }
    fwk::rep::RepositoryManagementIntf::persist();
    restoreFrom(capture());
    EXPECT_EQ("one", valueOf("P1"));
    EXPECT_EQ("7/100", jobState(1));
    commitDeletion(new PersistentPool(oidOf("P1"), system()));
    EXPECT_EQ("(none)", valueOf("P1"));
    restoreFrom(capture());
    EXPECT_EQ("(none)", valueOf("P1"));
    EXPECT_EQ("7/100", jobState(1));
}

// A transaction dropped in its apply leaves nothing of what it applied. Before the modification
// whose copy fails it changes P1 (a value, and a key P1 did not have), creates P2, merges a creation
// into the persisted P3, changes a component that does not persist, creates a job at work and a
// finished one and finishes the job J1 at work, naming another element: the commit is refused, and
// the running repository, its index of the pools' values and its jobs (their census and the
// elements they name) stand as before it, nothing of it reaches the journal, and a fold and a start
// find the same.
TEST_F(JournalTest, ATransactionDroppedInItsApplyLeavesNothingOfWhatItApplied) {
    using fwk::dtype::IntegralValue;
    using fwk::dtype::JOB_AFFECTED_ELEMENT_KEY;
    using fwk::dtype::JOB_START_TIME_KEY;
    using fwk::dtype::JOB_STATE_KEY;
    restoreFrom(Image{});
    commitCreation(new PersistentSystem(oidOf("S")));
    auto const job = [&](int n, long long state, long long start) {
        auto* made = new PersistentJob(jobOid(n), system());
        made->addAttribute(JOB_STATE_KEY, new IntegralValue(state));
        made->addAttribute(JOB_PERCENT, new IntegralValue(state >= 7 ? 100 : 10));
        if (start >= 0)
            made->addAttribute(JOB_START_TIME_KEY, new IntegralValue(start));
        return made;
    };
    commitPool("P1", "one");
    commitPool("P3", "three");
    auto* plain = new TestComponent(oidOf("C"), system());
    plain->addAttribute(1, new StringValue("plain"));
    commitCreation(plain);
    commitCreation(job(0, 7, 50));  // finished, started before the range the census is asked for
    PersistentJob* atWork = job(1, 4, 100);
    atWork->addAttribute(JOB_AFFECTED_ELEMENT_KEY, new StringValue("3"));
    commitCreation(atWork);
    commitCreation(new UncopyableComponent(oidOf("U"), system()));
    // What a client sees of the persistent objects and the jobs: the same in the running
    // repository, after a fold and after a start.
    auto const standing = [&] {
        fwk::rep::RepositoryReadLock hold;
        std::string text = "jobs:";
        for (std::string const& oid : oidsOf(take(RepositoryQueryIntf::getJobs(system()))))
            text += " " + oid;
        text += " | at work on 3:";
        for (std::string const& oid : oidsOf(take(RepositoryQueryIntf::getActiveJobsOf(system(), "3"))))
            text += " " + oid;
        for (char const* element : {"3", "4"}) {
            text += std::string(" | naming ") + element + ":";
            for (std::string const& oid : oidsOf(take(RepositoryQueryIntf::getJobsOf(system(), element))))
                text += " " + oid;
        }
        fwk::rep::JobCensus census;
        RepositoryQueryIntf::getJobCensus(system(), 55, 1000, 5, {}, census);
        auto const listed = [](fwk::rep::RepositoryObjectList const& list) {
            std::string oids;
            for (RepositoryObject* obj : list)
                oids += " " + obj->getOID().toStr(false);
            return oids;
        };
        text += " | unfinished:" + listed(census.unfinished) + " | started outside:" +
                listed(census.startedOutside) + " | oldest inside:" + listed(census.oldestInside) +
                " | inside " + std::to_string(census.inside);
        for (char const* value : {"one", "changed", "two", "three", "merged"}) {
            text += std::string(" | pools of ") + value + ":";
            for (std::string const& oid : oidsOf(take(RepositoryQueryIntf::getObjectsByAttribute(
                     StringValue(value), 1, typeid(PersistentPool)))))
                text += " " + oid;
        }
        text += " | P1 keys:";
        if (RepositoryObject* p1 = RepositoryQueryIntf::getInstance(oidOf("P1"), false))
            p1->forEachAttribute([&](int key, fwk::dtype::Attribute*) { text += " " + std::to_string(key); });
        text += " | P2 " + valueOf("P2") + " | J1 " + jobState(1);
        return text;
    };
    std::string const before = standing();
    std::string const journalBefore = capture().journal;
    {
        fwk::dvapi::UpdateTransaction transaction;
        PersistentPool* change = poolWith("P1", 1, "changed");
        change->addAttribute(3, new StringValue("added"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change);
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), poolWith("P2", 1, "two"));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), poolWith("P3", 1, "merged"));
        auto* touched = new TestComponent(oidOf("C"), system());
        touched->addAttribute(1, new StringValue("touched"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), touched);
        PersistentJob* another = job(2, 4, 200);
        another->addAttribute(JOB_AFFECTED_ELEMENT_KEY, new StringValue("3"));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), another);
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), job(3, 7, 60));
        PersistentJob* finished = job(1, 9, -1);
        finished->addAttribute(JOB_AFFECTED_ELEMENT_KEY, new StringValue("4"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), finished);
        auto* failing = new UncopyableComponent(oidOf("U"), system());
        failing->addAttribute(1, new StringValue("changed"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), failing);
        EXPECT_THROW(transaction.end(), env::QelaException);
    }
    EXPECT_EQ(before, standing());
    EXPECT_EQ("plain", valueOf("C")) << "a component that does not persist kept the change";
    EXPECT_EQ(journalBefore, capture().journal);
    fwk::rep::RepositoryManagementIntf::persist();
    restoreFrom(capture());
    EXPECT_EQ(before, standing()) << "after a fold and a start";
    // The repository goes on: the same commit without the failing change is applied whole.
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), poolWith("P2", 1, "two"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), job(1, 9, -1));
        transaction.end();
    }
    restoreFrom(capture());
    EXPECT_EQ("two", valueOf("P2"));
    EXPECT_EQ("9/100", jobState(1));
}

// persistNow takes its turn among the commits: called while a commit that changes the object is
// held in its listener (applied, its record not made), and after something was written in place
// onto the object since that apply, it returns once that commit has ended, and the files hold the
// commit and what was written in place, whole.
TEST_F(JournalTest, PersistNowWaitsItsTurnBehindACommitUnderWayAndHoldsAllOfIt) {
    constexpr std::chrono::seconds GUARD{60};
    restoreFrom(Image{});
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    GatedListener listener;
    fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(PersistentPool).name(), &listener,
                                                                            "");
    g_Gate.arm();
    std::atomic<bool> persisted{false};
    // Made before the guard below, so that on every way out the commit is let go before the
    // future waits for persistNow, which waits for that commit.
    std::future<void> call;
    std::thread commit;
    auto const letGo = letGoOnExit(commit, listener);
    commit = std::thread([&]() {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), poolWith("P1", 3, "changed"));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), poolWith("P2", 1, "two"));
        transaction.end();
    });
    ASSERT_TRUE(envtest::eventually([] { return g_Gate.waiting(); }));
    {
        fwk::rep::RepositoryReadLock hold;
        RepositoryQueryIntf::getInstance(oidOf("P1"), false)->addAttribute(1, new StringValue("written"));
    }
    call = std::async(std::launch::async, [&] {
        fwk::rep::RepositoryManagementIntf::persistNow({oidOf("P1")});
        persisted = true;
    });
    ASSERT_TRUE(envtest::eventually([] { return fwk::rep::EventDistributor::m_Instance->transactionsQueuedForTesting() >= 2; }));
    EXPECT_FALSE(persisted.load()) << "persistNow came inside the commit under way";
    g_Gate.open();
    bool const returned = call.wait_for(GUARD) == std::future_status::ready;
    commit.join();
    fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener(typeid(PersistentPool).name(),
                                                                              &listener);
    ASSERT_TRUE(returned);
    restoreFrom(capture());
    EXPECT_EQ("written", valueOf("P1"));
    EXPECT_EQ("two", valueOf("P2"));
    RepositoryObject* p1 = RepositoryQueryIntf::getInstance(oidOf("P1"), false);
    ASSERT_NE(nullptr, p1);
    EXPECT_EQ("changed", p1->getValueAttributeStr(3));
}

// The record of what was written in place for a process's end is bounded: while a reader does
// not let go and a commit waits for the write lock behind it (a checkpoint's fold, holding the file,
// waits behind that commit), the record waits only until its bound, then writes nothing, and the
// files are as they were. Once the reader lets go everything goes on, and a record with time to
// spare writes what is left.
TEST_F(JournalTest, TheRecordForAProcessesEndWaitsForTheRepositoryOnlyWithinItsBound) {
    constexpr std::chrono::seconds GUARD{60};
    restoreFrom(Image{});
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    commitPool("P2", "two");
    {
        fwk::rep::RepositoryReadLock hold;
        RepositoryQueryIntf::getInstance(oidOf("P2"), false)->addAttribute(1, new StringValue("written"));
    }
    std::promise<void> letGo;
    bool letGone = false;
    std::atomic<bool> holding{false};
    std::thread reader, writer, folder;
    // The reader lets go and every thread ends, here or on any way out before (a failed assertion).
    auto const release = [&] {
        if (!letGone) {
            letGone = true;
            letGo.set_value();
        }
        for (std::thread* thread : {&reader, &writer, &folder}) {
            if (thread->joinable())
                thread->join();
        }
    };
    auto const released = env::onScopeExit(release);
    reader = std::thread([&] {
        fwk::rep::RepositoryReadLock hold;
        holding = true;
        letGo.get_future().wait();
    });
    ASSERT_TRUE(envtest::eventually([&] { return holding.load(); }));
    writer = std::thread([&] {
        commitModification(poolWith("P1", 1, "changed"));
    });
    ASSERT_TRUE(envtest::eventually([] { return fwk::rep::Repository::Instance()->isWriteLocked(); }));
    folder = std::thread([] { fwk::rep::RepositoryManagementIntf::persist(); });
    Image const before = capture();
    auto bounded = std::async(std::launch::async, [] {
        fwk::rep::RepositoryManagementIntf::persistWrittenInPlace(std::chrono::steady_clock::now() +
                                                                  std::chrono::milliseconds(50));
    });
    bool const returned = bounded.wait_for(GUARD) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the record waited past its bound";
    Image const atTheEnd = capture();
    EXPECT_EQ(before.file, atTheEnd.file);
    EXPECT_EQ(before.journal, atTheEnd.journal);
    release();
    if (returned)
        bounded.get();
    {
        fwk::rep::RepositoryReadLock hold;
        RepositoryQueryIntf::getInstance(oidOf("P2"), false)->addAttribute(1, new StringValue("written again"));
    }
    fwk::rep::RepositoryManagementIntf::persistWrittenInPlace(std::chrono::steady_clock::now() + GUARD);
    restoreFrom(capture());
    EXPECT_EQ("changed", valueOf("P1"));
    EXPECT_EQ("written again", valueOf("P2"));
}

// Discovery delivers every pool of a server in one commit: a commit that does not fit the room
// the journal has left goes into a fold, whether its objects' sure size already says so (many
// attributes) or only its record would (few large ones); the journal then starts empty over the
// new file, which holds the commit, and takes the next commits again.
TEST_F(JournalTest, ACommitTooLargeForTheJournalGoesIntoAFold) {
    struct Row {
        char const* name;
        int pools;
        int attributes;     // integers per pool
        std::size_t text;   // bytes of one string attribute per pool
    } rows[] = {
        {"many attributes: the sure size does not fit", 100, 25, 0},
        {"few large attributes: only the record does not fit", 20, 1, 4096},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        auto valueOfPool = [&](int i) { return "v" + std::to_string(i) + std::string(row.text, 'z'); };
        restoreFrom(Image{});
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("SMALL", "before");  // the journal holds a record
        ASSERT_FALSE(journalOnDisk().records.empty());
        {
            fwk::dvapi::UpdateTransaction transaction;
            for (int i = 0; i < row.pools; ++i) {
                auto* pool = poolWith("B" + std::to_string(i), 1, valueOfPool(i));
                for (int k = 0; k < row.attributes; ++k)
                    pool->addAttribute(10 + k, new fwk::dtype::IntegralValue(k));
                fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), pool);
            }
            transaction.end();
        }
        std::string const file = envtest::readFile(repositoryFile());
        std::string const journalText = envtest::readFile(journalFile());
        JournalContent const journal = JournalContent::parse(journalText.data(), journalText.size());
        EXPECT_TRUE(journal.records.empty()) << "folded, not appended";
        EXPECT_TRUE(journal.base == JournalBase::of(file));
        for (int i : {0, row.pools - 1})
            EXPECT_NE(file.find(">" + valueOfPool(i) + "<"), std::string::npos) << "the fold holds pool " << i;
        EXPECT_NE(file.find(">before<"), std::string::npos);

        commitPool("AFTER", "after");
        Image const image = capture();
        EXPECT_EQ(image.file, file) << "the next commit goes to the journal";
        restoreFrom(image);
        for (int i : {0, row.pools - 1})
            EXPECT_EQ(valueOf("B" + std::to_string(i)), valueOfPool(i));
        EXPECT_EQ(valueOf("AFTER"), "after");
    }
}

TEST_F(JournalTest, ATornOrDamagedRecordEndsTheJournal) {
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    commitPool("P2", "two");
    Image const image = capture();
    JournalContent const content = JournalContent::parse(image.journal.data(), image.journal.size());
    ASSERT_EQ(content.records.size(), 2u);
    std::size_t const lastStart = image.journal.size() - fwk::rep::journalRecord(content.records[1]).size();
    std::size_t const firstStart = lastStart - fwk::rep::journalRecord(content.records[0]).size();

    restoreFrom(image);
    std::string const whole = foldedText();
    EXPECT_EQ(valueOf("P2"), "two");
    Image cut = image;
    cut.journal.resize(lastStart);
    restoreFrom(cut);
    std::string const withoutLast = foldedText();
    EXPECT_EQ(valueOf("P1"), "one");
    EXPECT_EQ(valueOf("P2"), "(none)");

    // Cut anywhere inside the last record, as a crash during its write leaves it.
    for (std::size_t length = lastStart + 1; length < image.journal.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        cut.journal = image.journal.substr(0, length);
        restoreFrom(cut);
        ASSERT_EQ(foldedText(), withoutLast);
    }
    struct Damage {
        char const* name;
        std::size_t at;
        char const* p1;
        char const* p2;
    } const damages[] = {
        {"a byte of the last record's payload", image.journal.size() - 10, "one", "(none)"},
        {"the last record's length", lastStart + 7, "one", "(none)"},
        {"a byte of the first record's payload", lastStart - 10, "(none)", "(none)"},
        {"the first record's line", firstStart + std::strlen("record ") + 4, "(none)", "(none)"},
    };
    for (Damage const& damage : damages) {
        SCOPED_TRACE(damage.name);
        Image damaged = image;
        damaged.journal[damage.at] = damaged.journal[damage.at] == '9' ? '8' : '9';
        restoreFrom(damaged);
        EXPECT_EQ(valueOf("P1"), damage.p1);
        EXPECT_EQ(valueOf("P2"), damage.p2);
        EXPECT_EQ(valueOf("S"), "-") << "the file's own objects stay";
    }
    restoreFrom(image);
    EXPECT_EQ(foldedText(), whole);
}

// A journal whose records continue another file than the one beside it, or a file that is kept
// aside, is not replayed; it is kept aside with its records (the next fold would start it afresh
// over them) and named in an ERROR trace.
TEST_F(JournalTest, AJournalOfAnotherFileIsNotReplayedButKeptAside) {
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    Image const image = capture();
    struct Row {
        char const* name;
        std::string file;
        char const* why;
        char const* s;  // what restore gives of the file's own system
    } rows[] = {
        // A fold replaced the file and the new journal could not be started, or the file was
        // changed outside the provider.
        {"another file", image.file.substr(0, image.file.size() - 1) + "\n" + image.file.substr(image.file.size() - 1),
         "continues another repository file", "-"},
        {"no file", "", "continues another repository file", "(none)"},
        {"a file cut short", image.file.substr(0, image.file.size() - 20), "continues a repository file kept aside",
         "(none)"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::string const& old : keptFilesIn(dataDir()))
            ::unlink((dataDir() + "/" + old).c_str());
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
        restoreFrom(Image{row.file, image.journal, true, "", false});
        std::vector<std::string> const lines = envtest::logLines();
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        EXPECT_EQ(valueOf("S"), row.s);
        EXPECT_EQ(valueOf("P1"), "(none)");
        std::string kept;
        for (std::string const& name : keptFilesIn(dataDir()))
            if (name.rfind("repository.xml.journal.unreadable.", 0) == 0)
                kept = dataDir() + "/" + name;
        ASSERT_FALSE(kept.empty()) << "the journal is kept aside";
        EXPECT_EQ(envtest::readFile(kept), image.journal);
        EXPECT_FALSE(exists(journalFile()));
        std::string const trace = std::string("Repository::recoverPersistedObjects - ") + journalFile() + " " + row.why +
                                  "; kept as " + kept + ", not replayed";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](std::string const& line) {
                                    return line.find("[ERROR  ]") != std::string::npos &&
                                           line.find(trace) != std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(lines);
    }
    // A stale journal without records holds nothing to keep: the next fold starts it afresh.
    for (std::string const& old : keptFilesIn(dataDir()))
        ::unlink((dataDir() + "/" + old).c_str());
    Image stale = image;
    stale.journal = fwk::rep::journalHeader(JournalBase::of("another file"));
    restoreFrom(stale);
    EXPECT_TRUE(keptFilesIn(dataDir()).empty());
    EXPECT_EQ(valueOf("S"), "-");
}

// Anything but a regular file in the place of repository.xml or of its journal (a link, a FIFO, a
// directory, a socket), and a regular file there that cannot be read, is set aside as an
// unreadable file is, with its ERROR trace; what is not a regular file is never opened: the start
// neither waits on a FIFO nor reads or writes through a link, whose target stays as it was. The
// start goes on as without that file (a journal of a file set aside is kept aside too), the kept
// file holds what it held, and the next fold puts regular files in both places.
TEST_F(JournalTest, AnythingButARegularFileInPlaceOfTheFileOrItsJournalIsSetAsideUnopened) {
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    Image const image = capture();  // S in the file, P1 in the journal
    ASSERT_TRUE(image.hasJournal);
    std::string const base = dataDir();
    std::string const precious = "precious, no journal\n";
    struct Row {
        char const* name;
        bool journal;      // in the journal's place, else in the file's
        char const* kind;  // "link", "fifo", "directory", "socket", or "file" (that cannot be read)
        char const* s;     // what the start restores of the file's system
    } const rows[] = {
        {"the file: a link to a copy of it", false, "link", "(none)"},
        {"the file: a FIFO", false, "fifo", "(none)"},
        {"the file: a directory", false, "directory", "(none)"},
        {"the file: a socket", false, "socket", "(none)"},
        {"the file: unreadable", false, "file", "(none)"},
        {"the journal: a link to another file", true, "link", "-"},
        {"the journal: a FIFO", true, "fifo", "-"},
        {"the journal: a directory", true, "directory", "-"},
        {"the journal: a socket", true, "socket", "-"},
        {"the journal: unreadable", true, "file", "-"},
    };
    int round = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        // Short: a socket's name has room for about a hundred bytes.
        m_DataDir = base + "/p" + std::to_string(++round);
        ASSERT_EQ(::mkdir(m_DataDir.c_str(), 0700), 0);
        std::string const place = row.journal ? journalFile() : repositoryFile();
        std::string const content = row.journal ? image.journal : image.file;
        std::string const outside = m_DataDir + "/outside";
        std::string const target = row.journal ? precious : image.file;
        bool const unreadable = std::strcmp(row.kind, "file") == 0;
        envtest::writeFile(row.journal ? repositoryFile() : journalFile(), row.journal ? image.file : image.journal);
        persisttest::UnreadableFiles fs;
        if (std::strcmp(row.kind, "link") == 0)
            envtest::writeFile(outside, target);
        if (unreadable) {
            envtest::writeFile(place, content);
            ASSERT_TRUE(fs.makeUnreadable(place));
        } else {
            ASSERT_TRUE(envtest::makeOddFile(row.kind, place, outside)) << std::strerror(errno);
        }
        envtest::useDataDir(m_DataDir);
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
        int served = 0;
        {
            std::unique_ptr<FifoFeeder> feeder;
            if (std::strcmp(row.kind, "fifo") == 0)
                feeder = std::make_unique<FifoFeeder>(place, content);
            fwk::rep::Repository::createInstance();
            fwk::rep::EventDistributor::createInstance();
            served = feeder ? feeder->stop() : 0;
        }
        std::vector<std::string> const lines = envtest::logLines();
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        ASSERT_EQ(served, 0) << "the FIFO was opened";
        EXPECT_EQ(fs.failedReads() != 0, unreadable);
        EXPECT_EQ(valueOf("S"), row.s);
        EXPECT_EQ(valueOf("P1"), "(none)") << "the journal was not replayed";
        std::string kept;
        std::string keptJournal;
        for (std::string const& name : keptFilesIn(m_DataDir)) {
            if (name.rfind("repository.xml.unreadable.", 0) == 0)
                kept = m_DataDir + "/" + name;
            if (name.rfind("repository.xml.journal.unreadable.", 0) == 0)
                keptJournal = m_DataDir + "/" + name;
        }
        std::string const& setAside = row.journal ? keptJournal : kept;
        ASSERT_FALSE(setAside.empty()) << ::testing::PrintToString(keptFilesIn(m_DataDir));
        EXPECT_EQ(kindAt(setAside), row.kind) << "moved as it is";
        if (unreadable) {
            EXPECT_EQ(envtest::readFile(setAside), content) << "nothing of it is lost";
        }
        // In the journal's place a new journal over the file read; in the file's, nothing yet.
        EXPECT_EQ(kindAt(place), row.journal ? "file" : "none");
        if (!row.journal) {
            ASSERT_FALSE(keptJournal.empty()) << "the journal of a file set aside";
            EXPECT_EQ(envtest::readFile(keptJournal), image.journal);
        }
        std::string const why = unreadable ? " could not be read (" + std::string(std::strerror(EIO)) + ")"
                                           : std::string(" is not a regular file");
        std::string const trace = std::string("Repository::recoverPersistedObjects - ") + place + why + "; kept as " +
                                  setAside + ", " + (row.journal ? "not replayed" : "starting empty");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](std::string const& line) {
                                    return line.find("[ERROR  ]") != std::string::npos &&
                                           line.find(trace) != std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(lines);

        commitCreation(new PersistentSystem(oidOf("T")));
        fwk::rep::RepositoryManagementIntf::persist();
        EXPECT_EQ(kindAt(repositoryFile()), "file");
        EXPECT_EQ(kindAt(journalFile()), "file");
        if (std::strcmp(row.kind, "link") == 0) {
            EXPECT_EQ(envtest::readFile(outside), target) << "the link's target is untouched";
        }
        restart();
        EXPECT_EQ(valueOf("T"), "-");
        if (unreadable) {
            EXPECT_EQ(envtest::readFile(setAside), content) << "the kept file stays as it was";
        }
    }

    // A link put in the journal's place while the provider runs is replaced by the next fold,
    // never written through.
    TearDown();
    m_DataDir = base + "/running";
    ASSERT_EQ(::mkdir(m_DataDir.c_str(), 0700), 0);
    envtest::useDataDir(m_DataDir);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    std::string const outside = m_DataDir + "/outside";
    envtest::writeFile(outside, precious);
    ASSERT_EQ(::unlink(journalFile().c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), journalFile().c_str()), 0);
    fwk::rep::RepositoryManagementIntf::persist();
    EXPECT_EQ(envtest::readFile(outside), precious);
    EXPECT_EQ(kindAt(journalFile()), "file");
    commitPool("P2", "two");
    EXPECT_EQ(envtest::readFile(outside), precious);
    restart();
    EXPECT_EQ(valueOf("P1"), "one");
    EXPECT_EQ(valueOf("P2"), "two");
}

// A file or journal that cannot be read and cannot be moved aside either stays where it is, as it
// was: no fold replaces it (nor starts a journal over it), also not at unload, and the ERROR trace
// says so once. Once it can be moved, the next fold keeps it aside and writes what the repository
// holds.
TEST_F(JournalTest, AnUnreadableFileThatCannotBeSetAsideIsNeverReplaced) {
    commitCreation(new PersistentSystem(oidOf("S")));
    commitPool("P1", "one");
    Image const image = capture();  // S in the file, P1 in the journal
    ASSERT_TRUE(image.hasJournal);
    struct Row {
        char const* name;
        bool journal;   // the journal cannot be read, else the file
        char const* s;  // what the start restores of the file's system
    } const rows[] = {
        {"the file", false, "(none)"},
        {"the journal", true, "-"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::string const& old : keptFilesIn(dataDir()))
            ::unlink((dataDir() + "/" + old).c_str());
        std::string const place = row.journal ? journalFile() : repositoryFile();
        persisttest::UnreadableFiles fs;
        TearDown();
        envtest::writeFile(repositoryFile(), image.file);
        envtest::writeFile(journalFile(), image.journal);
        ASSERT_TRUE(fs.makeUnreadable(place));
        fs.setStuck(true);
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_EQ(valueOf("S"), row.s);
        EXPECT_EQ(valueOf("P1"), "(none)");
        commitCreation(new PersistentSystem(oidOf("T")));
        fwk::rep::RepositoryManagementIntf::persist();
        restart();  // the unload's fold too
        std::vector<std::string> const lines = envtest::logLines();
        EXPECT_EQ(envtest::readFile(place), row.journal ? image.journal : image.file) << "left as it was";
        EXPECT_EQ(envtest::readFile(repositoryFile()), image.file);
        if (!row.journal) {
            // The journal continued the file that could not be read: kept aside with its records.
            std::vector<std::string> const kept = keptFilesIn(dataDir());
            ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
            EXPECT_EQ(envtest::readFile(dataDir() + "/" + kept[0]), image.journal);
        } else {
            EXPECT_TRUE(keptFilesIn(dataDir()).empty());
        }
        std::string const why = place + " could not be read (" + std::strerror(EIO) + ")";
        auto count = [&](std::string const& text) {
            return std::count_if(lines.begin(), lines.end(), [&](std::string const& line) {
                return line.find("[ERROR  ]") != std::string::npos && line.find(text) != std::string::npos;
            });
        };
        // Once per start; the fold's once per start too, however many folds it held back.
        EXPECT_EQ(count("Repository::recoverPersistedObjects - " + why + " and could not be renamed to "), 2)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(count("Repository::persistData - " + place +
                        " could not be read and is still in place; nothing is written until it can be kept aside"),
                  1)
            << ::testing::PrintToString(lines);

        // It can be moved now: the next fold keeps it aside and writes the repository.
        envtest::removeLog();
        fs.setStuck(false);
        commitCreation(new PersistentSystem(oidOf("U")));
        fwk::rep::RepositoryManagementIntf::persist();
        std::vector<std::string> const after = envtest::logLines();
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        std::string kept;
        for (std::string const& name : keptFilesIn(dataDir()))
            if (name.rfind(row.journal ? "repository.xml.journal.unreadable." : "repository.xml.unreadable.", 0) == 0)
                kept = dataDir() + "/" + name;
        ASSERT_FALSE(kept.empty()) << ::testing::PrintToString(keptFilesIn(dataDir()));
        EXPECT_EQ(envtest::readFile(kept), row.journal ? image.journal : image.file);
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](std::string const& line) {
                                    return line.find("Repository::persistData - " + why + "; kept as " + kept + ", " +
                                                     (row.journal ? "not replayed" : "starting empty")) !=
                                           std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(after);
        restart();
        EXPECT_EQ(valueOf("S"), row.s);
        EXPECT_EQ(valueOf("U"), "-");
        EXPECT_EQ(valueOf("T"), "(none)") << "the run that could not write kept nothing";
    }
}

// The real file-system calls, with `after` run once each call returned (errno kept): what a kill
// right after the call would leave on the disk.
class StepFileSystem : public fwk::persist::PosixFileSystem {
public:
    explicit StepFileSystem(std::function<void()> after) : m_After(std::move(after)) {
        fwk::persist::FileSystemIntf::installForTest(this);
    }
    ~StepFileSystem() override { fwk::persist::FileSystemIntf::installForTest(nullptr); }
    StepFileSystem(StepFileSystem const&) = delete;
    StepFileSystem& operator=(StepFileSystem const&) = delete;

    int open(char const* path, int flags, int mode) override { return step(PosixFileSystem::open(path, flags, mode)); }
    long write(int fd, void const* data, std::size_t size) override { return step(PosixFileSystem::write(fd, data, size)); }
    int fsync(int fd) override { return step(PosixFileSystem::fsync(fd)); }
    int close(int fd) override { return step(PosixFileSystem::close(fd)); }
    int rename(char const* from, char const* to) override { return step(PosixFileSystem::rename(from, to)); }
    int unlink(char const* path) override { return step(PosixFileSystem::unlink(path)); }

private:
    template <typename Result>
    Result step(Result result) {
        int const error = errno;
        m_After();
        errno = error;
        return result;
    }
    std::function<void()> m_After;
};

// A kill at any step of a fold (a checkpoint's, a commit's that the journal cannot take, the
// unload's) leaves files from which the next start restores every acknowledged commit, keeping
// nothing aside and leaving no new journal behind: once the fold's rename is done, the journal
// beside the new file continued the file before (the new journal the fold made first names the
// new file), so it is removed instead of kept aside.
TEST_F(JournalTest, AKillAtAnyStepOfAFoldRestoresEveryCommitAndKeepsNothingAside) {
    using fwk::rep::Repository;
    std::string const big(70 * 1024, 'b');  // more than the journal takes before it folds
    struct Row {
        char const* name;
        std::function<void()> fold;
    } const rows[] = {
        {"a checkpoint", [] { fwk::rep::RepositoryManagementIntf::persist(); }},
        {"a commit too large for the journal", [&] { commitPool("BIG", big); }},
        {"the unload",
         [] {
             fwk::rep::EventDistributor::cleanup();
             Repository::cleanup();
         }},
    };
    std::string const base = dataDir();
    int round = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        m_DataDir = base + "/fold" + std::to_string(++round);
        ASSERT_EQ(::mkdir(m_DataDir.c_str(), 0700), 0);
        envtest::useDataDir(m_DataDir);
        Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        commitCreation(new PersistentSystem(oidOf("S")));
        commitPool("P1", "one");
        commitPool("P2", "two");
        ASSERT_EQ(journalOnDisk().records.size(), 2u);
        std::vector<Image> steps{capture()};
        {
            StepFileSystem fs([&] { steps.push_back(capture()); });
            row.fold();
        }
        // The instant the fold is about: the new file in place, the journal of the one before (with
        // its records) still beside it.
        bool interrupted = false;
        for (Image const& step : steps) {
            JournalContent const journal = JournalContent::parse(step.journal.data(), step.journal.size());
            interrupted = interrupted || (step.hasJournal && !journal.records.empty() &&
                                          !(journal.base == JournalBase::of(step.file)));
        }
        EXPECT_TRUE(interrupted) << "the steps hold the instant after the fold's rename";
        bool const failedBefore = HasFailure();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("killed after call " + std::to_string(i));
            restoreFrom(steps[i]);
            EXPECT_EQ(valueOf("S"), "-");
            EXPECT_EQ(valueOf("P1"), "one");
            EXPECT_EQ(valueOf("P2"), "two");
            std::string const running = valueOf("BIG");
            EXPECT_TRUE(running == "(none)" || running == big) << "the commit then running, whole or not at all";
            EXPECT_EQ(keptFilesIn(m_DataDir), std::vector<std::string>());
            EXPECT_FALSE(exists(pendingFile())) << "a start leaves no new journal behind";
            if (HasFailure() && !failedBefore)
                break;  // one step's failures tell the row's
        }
    }
}

// A fold whose Nth file call fails (once, or with every call from there on) loses nothing and
// keeps nothing aside, for growing N until a fold meets no failure: a start from the files it left
// restores every acknowledged commit, and the next fold goes through.
TEST_F(JournalTest, AFoldWithAFailedCallLosesNothingAndKeepsNothingAside) {
    for (bool const forGood : {false, true}) {
        bool hit = true;
        for (int n = 1; hit && n < 60; ++n) {
            SCOPED_TRACE(std::string(forGood ? "every call fails from call " : "fails call ") + std::to_string(n));
            for (std::string const& old : keptFilesIn(dataDir()))
                ::unlink((dataDir() + "/" + old).c_str());
            restoreFrom(Image{});
            commitCreation(new PersistentSystem(oidOf("S")));
            commitPool("P1", "one");
            commitPool("P2", "two");
            std::string failed;
            {
                persisttest::FaultyFileSystem fs;
                fs.failNth(n, forGood);
                fwk::rep::RepositoryManagementIntf::persist();
                hit = fs.hit();
                for (std::string const& call : fs.calls())
                    if (call.find(" FAILED") != std::string::npos && failed.empty())
                        failed = call;
            }
            SCOPED_TRACE(failed);
            restoreFrom(capture());  // killed right after the fold
            EXPECT_EQ(valueOf("S"), "-");
            EXPECT_EQ(valueOf("P1"), "one");
            EXPECT_EQ(valueOf("P2"), "two");
            EXPECT_EQ(keptFilesIn(dataDir()), std::vector<std::string>());
            EXPECT_FALSE(exists(pendingFile()));
            commitPool("P3", "three");
            std::string const folded = foldedText();
            EXPECT_NE(folded.find(">three<"), std::string::npos);
            restart();
            EXPECT_EQ(valueOf("P3"), "three");
            if (HasFailure())
                return;
        }
        EXPECT_FALSE(hit) << "a fold makes fewer than 60 calls";
    }
}

// A process killed at a random instant while it commits (its journal appends, flushes and
// folds): what restore gives is exactly the last acknowledged commit or the one then running,
// and the file is whole. Each round also makes a job and ends it the way a refresh finds a job
// ended (under a read hold, committed by the next flush, as the job monitor does): every job
// acknowledged ended comes back ended, the one then running as it was committed last.
TEST_F(JournalTest, AKillAtAnyInstantRestoresTheLastAcknowledgedCommitOrTheRunningOne) {
    std::mt19937 random(20261217);
    std::string const padding(3000, 'k');  // folds every twenty-odd commits
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TearDown();
        std::string const dir = dataDir() + "/kill" + std::to_string(round);
        ::mkdir(dir.c_str(), 0700);
        envtest::useDataDir(dir);
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(acks[0]);
            fwk::rep::Repository::createInstance();
            fwk::rep::EventDistributor::createInstance();
            auto* sys = new PersistentSystem(oidOf("S"));
            commitCreation(sys);
            for (int i = 1;; ++i) {
                auto* pool = new PersistentPool(oidOf("P"), sys);
                pool->addAttribute(1, new StringValue(std::to_string(i).c_str()));
                pool->addAttribute(2, new StringValue((padding + std::to_string(i)).c_str()));
                commitCreation(pool);
                auto* job = new PersistentJob(jobOid(i), sys);
                job->addAttribute(JOB_STATE, new fwk::dtype::IntegralValue(4));
                job->addAttribute(JOB_PERCENT, new fwk::dtype::IntegralValue(0));
                commitCreation(job);
                {
                    fwk::rep::RepositoryReadLock hold;
                    auto ended = std::make_unique<PersistentJob>(jobOid(i), sys);
                    ended->addAttribute(JOB_STATE, new fwk::dtype::IntegralValue(7));
                    ended->addAttribute(JOB_PERCENT, new fwk::dtype::IntegralValue(100));
                    fwk::rep::DeferredChanges::commitSoon(std::move(ended), [](RepositoryObject& stored) {
                        return stored.getValueAttributeInt(JOB_STATE) == 4;
                    });
                }
                fwk::rep::DeferredChanges::flush();
                if (::write(acks[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i))
                    ::_exit(1);
            }
        }
        ::close(acks[1]);
        int const waitFor = 1 + static_cast<int>(random() % 120);
        int last = 0;
        int value = 0;
        while (last < waitFor && ::read(acks[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            last = value;
        ::usleep(random() % 3000);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        while (::read(acks[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            last = value;
        ::close(acks[0]);

        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        std::string const restored = valueOf("P");
        EXPECT_TRUE(restored == std::to_string(last) || restored == std::to_string(last + 1))
            << "acknowledged " << last << ", restored " << restored;
        for (int i = 1; i <= last; ++i)
            EXPECT_EQ("7/100", jobState(i)) << "job " << i << " was acknowledged ended";
        std::string const running = jobState(last + 1);
        EXPECT_TRUE(running == "(none)" || running == "4/0" || running == "7/100") << running;
        EXPECT_EQ("(none)", jobState(last + 2));
        // The file is whole, and a kill between a fold's rename and its new journal's leaves the
        // journal of the file before, which the new file holds: removed, not kept aside.
        EXPECT_EQ(keptFilesIn(dir), std::vector<std::string>());
        EXPECT_EQ(valueOf("S"), "-");
    }
}

TEST(JournalFormat, ParsingStopsAtTheFirstRecordThatIsNotWhole) {
    JournalBase base;
    base.size = 12;
    base.crc = 0xDEADBEEF;
    std::string const header = fwk::rep::journalHeader(base);
    EXPECT_EQ(header, "qvk-repository-journal 1 12 deadbeef\n");
    std::string const a = fwk::rep::journalRecord("<Commit/>");
    std::string const b = fwk::rep::journalRecord("<Commit><Deleted>01</Deleted></Commit>");
    // The size a commit checks against the room left is the record's, whatever the payload's length.
    for (std::string const& payload : {std::string(), std::string("x"), std::string(9, 'y'), std::string(12345, 'z')})
        EXPECT_EQ(fwk::rep::journalRecordSize(payload), fwk::rep::journalRecord(payload).size()) << payload.size();
    struct Row {
        char const* name;
        std::string bytes;
        bool header;
        std::size_t records;
        std::size_t valid;
    } const rows[] = {
        {"empty", "", false, 0, 0},
        {"header only", header, true, 0, header.size()},
        {"two records", header + a + b, true, 2, header.size() + a.size() + b.size()},
        {"header cut short", header.substr(0, 10), false, 0, 0},
        {"another version", "qvk-repository-journal 2 12 deadbeef\n" + a, false, 0, 0},
        {"upper-case crc", "qvk-repository-journal 1 12 DEADBEEF\n" + a, false, 0, 0},
        {"two blanks", "qvk-repository-journal 1  12 deadbeef\n", false, 0, 0},
        {"record cut short", header + a + b.substr(0, b.size() - 1), true, 1, header.size() + a.size()},
        {"record without its line end", header + a.substr(0, a.size() - 1) + "x", true, 0, header.size()},
        {"length beyond the bytes", header + "record 99999999999 00000000\n<Commit/>\n", true, 0, header.size()},
        {"length beyond 64 bits", header + "record 99999999999999999999 00000000\n", true, 0, header.size()},
        {"record line too long", header + "record " + std::string(100, '1') + "\n", true, 0, header.size()},
        {"crc mismatch", header + "record 9 00000000\n<Commit/>\n" + b, true, 0, header.size()},
        {"garbage after a record", header + a + "garbage\n", true, 1, header.size() + a.size()},
        // Numbers only as the writer spells them: a record line with a leading zero is damaged, so
        // it and what follows are not replayed; a header with one is not of this format.
        {"record length with a leading zero", header + "record 09 " + a.substr(a.find(' ', 7) + 1) + b, true, 0,
         header.size()},
        {"empty payload", header + fwk::rep::journalRecord("") + a, true, 2,
         header.size() + fwk::rep::journalRecord("").size() + a.size()},
        {"empty payload's length with a leading zero", header + "record 00 00000000\n\n" + a, true, 0, header.size()},
        {"base size with a leading zero", "qvk-repository-journal 1 012 deadbeef\n" + a, false, 0, 0},
        {"version with a leading zero", "qvk-repository-journal 01 12 deadbeef\n" + a, false, 0, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        JournalContent const content = JournalContent::parse(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(content.hasHeader, row.header);
        EXPECT_EQ(content.records.size(), row.records);
        EXPECT_EQ(content.validSize, row.valid);
        if (row.header) {
            EXPECT_TRUE(content.base == base);
        }
    }
    EXPECT_EQ(fwk::rep::journalCrc32("123456789", 9), 0xCBF43926u) << "the standard check value";
}

} // namespace
} // namespace reptest
