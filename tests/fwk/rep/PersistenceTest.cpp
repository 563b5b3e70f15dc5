// The repository file: writing after commits, the exact format, restoring at start-up, and the
// mended faults (file kept after a restore, atomic replacement, unreadable files kept aside,
// unknown systems skipped, every writable attribute written).

#include "tests/fwk/rep/RepTestSupport.h"

#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/FloatValue.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponentAttributes.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/persist/Document.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryFile.h"
#include "fwk/rep/RepositoryJournal.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/ScopedUmask.h"
#include "tests/fwk/persist/FaultyFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <memory>
#include <typeinfo>

namespace reptest {
namespace {

using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::StringValue;
using fwk::dvapi::UpdateDeliveryIntf;
using fwk::dvapi::UpdateTransaction;
using fwk::rep::RepositoryFile;
using fwk::rep::RepositoryQueryIntf;

std::string fileText(std::string const& path) { return envtest::readFile(path); }

bool exists(std::string const& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> filesIn(std::string const& dir, std::string const& prefix) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* entry = ::readdir(d)) {
            std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0)
                found.push_back(name);
        }
        ::closedir(d);
    }
    return found;
}

std::string systemName() { return typeid(PersistentSystem).name(); }
std::string poolName() { return typeid(PersistentPool).name(); }

// The file holding one system "S" and the given pool elements.
std::string fileWith(std::string const& elements) {
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RootElement>\n"
           "\t<RepositoryObject ElementType=\"" + systemName() + "\">\n\t\t<OID>53</OID>\n"
           "\t\t<TopLevelSystemOID>53</TopLevelSystemOID>\n\t</RepositoryObject>\n" +
           elements + "</RootElement>\n";
}

class PersistenceTest : public RepositoryTest {
protected:
    PersistentSystem* addSystem(std::string const& oid) {
        auto* system = new PersistentSystem(oidOf(oid));
        commitCreation(system);
        return system;
    }
};

TEST_F(PersistenceTest, ExactFileFormat) {
    PersistentSystem* system = addSystem("S");
    auto* pool = new PersistentPool(oidOf("P"), system);
    pool->addAttribute(2, new IntegralValue(3));
    pool->addAttribute(1, new StringValue("a<b"));
    unsigned char bytes[] = {0x00, 0x7F, 0xFF};
    pool->addAttribute(3, new StringValue(bytes, 3));
    pool->addAttribute(4, new StringValue(bytes, 0));
    pool->addAttribute(5, new IntegralValue(-12));
    pool->addAttribute(6, new fwk::dtype::ReferenceValue(OID()));
    auto* collection = new fwk::dtype::CollectionAttribute();
    collection->addElement(new IntegralValue(5));
    collection->addElement(new IntegralValue(6));
    pool->addAttribute(7, collection);
    auto* tuple = new fwk::dtype::TupleAttribute();
    tuple->addElement(7, new IntegralValue(70));
    tuple->addElement(3, new IntegralValue(30));
    pool->addAttribute(8, tuple);
    commitCreation(pool);
    commitCreation(new TestComponent(oidOf("NOTWRITTEN"), system));
    // Commits go to the journal; a fold writes the whole file.
    fwk::rep::RepositoryManagementIntf::persist();

    std::string expected = fileWith(
        "\t<RepositoryObject ElementType=\"" + poolName() + "\">\n"
        "\t\t<OID>50</OID>\n"
        "\t\t<TopLevelSystemOID>53</TopLevelSystemOID>\n"
        "\t\t<Attribute AttributeKey=\"1\" ElementType=\"N3fwk5dtype11StringValueE\" ByteArray=\"false\">a&lt;b</Attribute>\n"
        "\t\t<Attribute AttributeKey=\"2\" ElementType=\"N3fwk5dtype13IntegralValueE\">3</Attribute>\n"
        "\t\t<Attribute AttributeKey=\"3\" ElementType=\"N3fwk5dtype11StringValueE\" ByteArray=\"true\">00:7F:FF</Attribute>\n"
        "\t\t<Attribute AttributeKey=\"4\" ElementType=\"N3fwk5dtype11StringValueE\" ByteArray=\"true\"/>\n"
        "\t\t<Attribute AttributeKey=\"5\" ElementType=\"N3fwk5dtype13IntegralValueE\">-12</Attribute>\n"
        "\t\t<Attribute AttributeKey=\"6\" ElementType=\"N3fwk5dtype14ReferenceValueE\">nul</Attribute>\n"
        "\t\t<Attribute AttributeKey=\"7\" ElementType=\"N3fwk5dtype19CollectionAttributeE\">\n"
        "\t\t\t<Attribute AttributeKey=\"0\" ElementType=\"N3fwk5dtype13IntegralValueE\">5</Attribute>\n"
        "\t\t\t<Attribute AttributeKey=\"1\" ElementType=\"N3fwk5dtype13IntegralValueE\">6</Attribute>\n"
        "\t\t</Attribute>\n"
        "\t\t<Attribute AttributeKey=\"8\" ElementType=\"N3fwk5dtype14TupleAttributeE\">\n"
        "\t\t\t<Attribute AttributeKey=\"3\" ElementType=\"N3fwk5dtype13IntegralValueE\">30</Attribute>\n"
        "\t\t\t<Attribute AttributeKey=\"7\" ElementType=\"N3fwk5dtype13IntegralValueE\">70</Attribute>\n"
        "\t\t</Attribute>\n"
        "\t</RepositoryObject>\n");
    EXPECT_EQ(fileText(repositoryFile()), expected);
}

TEST_F(PersistenceTest, RestartRestoresWhatWasPersistedAndKeepsTheFile) {
    PersistentSystem* system = addSystem("S");
    auto* pool = new PersistentPool(oidOf("P2"), system);
    pool->addAttribute(1, new StringValue("two"));
    unsigned char bytes[] = {0x00, 0x7F, 0xFF};
    pool->addAttribute(2, new StringValue(bytes, 3));
    pool->addAttribute(3, new fwk::dtype::ReferenceValue(oidOf("S")));
    // A plain copy of an integer (its class lost) is written by its kind; a float cannot be.
    pool->addAttribute(4, IntegralValue(44).deepCopy());
    pool->addAttribute(5, new fwk::dtype::FloatValue(1.5));
    commitCreation(pool);
    commitCreation(new PersistentPool(oidOf("P1"), system));
    auto* job = new PersistentJob(oidOf("J"), system);
    job->addAttribute(0, new IntegralValue(9));
    job->addAttribute(fwk::dtype::JOB_AFFECTED_ELEMENT_KEY, new StringValue("7"));
    job->addAttribute(fwk::dtype::JOB_STATE_KEY, new IntegralValue(4));
    commitCreation(job);
    fwk::rep::RepositoryManagementIntf::persist();
    ASSERT_NE(fileText(repositoryFile()).find("<OID>50:31</OID>"), std::string::npos);

    restart();
    std::string kept = fileText(repositoryFile());
    EXPECT_NE(kept.find("<OID>50:32</OID>"), std::string::npos) << "file emptied by the restore";
    RepositoryObject* restored = RepositoryQueryIntf::getInstance(oidOf("P2"), false);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(typeid(*restored), typeid(PersistentPool));
    EXPECT_EQ(restored->getValueAttributeStr(1), "two");
    EXPECT_EQ(restored->getValueAttributeStr(2), "007FFF");
    fwk::dtype::Attribute* reference = restored->getAttribute(3);
    EXPECT_EQ(typeid(*reference), typeid(fwk::dtype::ReferenceValue));
    EXPECT_EQ(restored->getValueAttributeInt(4), 44);
    EXPECT_EQ(restored->getAttribute(5), nullptr);
    auto* restoredSystem = dynamic_cast<fwk::dtype::TopLevelSystem*>(
        RepositoryQueryIntf::getInstance(oidOf("S"), false));
    ASSERT_NE(restoredSystem, nullptr);
    EXPECT_EQ(restored->getTopLevelSystem(), restoredSystem);
    EXPECT_EQ(take(RepositoryQueryIntf::getAllObjectsByType(restoredSystem, typeid(PersistentPool))).size(), 2u);
    EXPECT_EQ(take(RepositoryQueryIntf::getJobs(restoredSystem)).size(), 1u);
    EXPECT_EQ(take(RepositoryQueryIntf::getActiveJobsOf(restoredSystem, "7")).size(), 1u) << "restored at work on its element";

    // The objects reported again at start-up merge into the restored ones.
    auto* again = new PersistentPool(oidOf("P2"), restoredSystem);
    again->addAttribute(1, new StringValue("fresh"));
    commitCreation(again);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("P2"), false), restored);
    EXPECT_EQ(restored->getValueAttributeStr(1), "fresh");
    EXPECT_EQ(restored->getValueAttributeStr(2), "007FFF");
}

// A restart makes a repository of other objects, maybe under the same OIDs: a value worked out
// from the former objects at the former change count must not pass for current.
TEST_F(PersistenceTest, ARestartMovesTheChangeCount) {
    auto* system = new TestSystem(oidOf("S"));
    commitCreation(system);
    std::uint64_t const before = fwk::rep::Repository::changeCount();
    restart();
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("S"), false), nullptr);
    EXPECT_NE(before, fwk::rep::Repository::changeCount());
}

TEST_F(PersistenceTest, RestoreSkipsWhatItCannotPlaceAndGoesOn) {
    TearDown();
    std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RootElement>\n"
        "\t<RepositoryObject ElementType=\"" + poolName() + "\"><OID>4F</OID>"
        "<TopLevelSystemOID>5A</TopLevelSystemOID></RepositoryObject>\n"
        "\t<RepositoryObject ElementType=\"" + systemName() + "\"><OID>53</OID>"
        "<TopLevelSystemOID>53</TopLevelSystemOID></RepositoryObject>\n"
        "\t<RepositoryObject ElementType=\"SomeUnknownClass\"><OID>55</OID></RepositoryObject>\n"
        "\t<RepositoryObject ElementType=\"" + poolName() + "\">"
        "<Attribute AttributeKey=\"1\" ElementType=\"N3fwk5dtype13IntegralValueE\">1x</Attribute>"
        "<Extra>ignored</Extra><TopLevelSystemOID>53</TopLevelSystemOID><OID>50</OID><OID>51</OID>"
        "<Attribute AttributeKey=\"2\" ElementType=\"N3fwk5dtype11StringValueE\" ByteArray=\"TRUE\">0G:1</Attribute>"
        "<Attribute AttributeKey=\"3\" ElementType=\"N3fwk5dtype19CollectionAttributeE\">"
        "<Attribute ElementType=\"Unknown\">1</Attribute><Attribute ElementType=\"N3fwk5dtype13IntegralValueE\">8</Attribute>"
        "</Attribute>"
        "<Attribute AttributeKey=\"99999999999\" ElementType=\"N3fwk5dtype13IntegralValueE\">9</Attribute>"
        "</RepositoryObject>\n"
        "\t<RepositoryObject ElementType=\"" + poolName() + "\"><OID>50</OID>"
        "<TopLevelSystemOID>53</TopLevelSystemOID></RepositoryObject>\n"
        "</RootElement>\n";
    envtest::writeFile(repositoryFile(), text);
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("O"), false), nullptr);  // system unknown
    RepositoryObject* pool = RepositoryQueryIntf::getInstance(oidOf("P"), false);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getValueAttributeInt(1), 0);  // "1x" is not a number
    EXPECT_EQ(pool->getValueAttributeStr(2), "0000");  // a non-hex digit and a lone digit read as 0
    auto* collection = pool->getCollectionAttribute(3);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->numElements(), 1);
    // A key beyond the int range is read as its end, not as atoi's wrapped low bits.
    EXPECT_EQ(pool->getValueAttributeInt(INT_MAX), 9);
    EXPECT_EQ(pool->getAttribute(1215752191), nullptr);
    EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("Q"), false), nullptr);  // second OID ignored
    EXPECT_EQ(fileText(repositoryFile()), text);
}

// The element of pool `name` (its OID the name's bytes) of system "S", as a fold writes it.
std::string poolElement(std::string const& name) {
    return "\t<RepositoryObject ElementType=\"" + poolName() + "\">\n\t\t<OID>" + oidOf(name).toStr(true) +
           "</OID>\n\t\t<TopLevelSystemOID>53</TopLevelSystemOID>\n\t</RepositoryObject>\n";
}

// A file that does not parse whole, however it was damaged and whatever its end, is kept aside
// whole with the journal that continues it, and the repository starts empty: nothing of it is
// restored in part, at this start or the next, and the start names the kept file. A parser that
// tolerates a damage (an element cut in the middle, its closing tag intact, and it goes on with
// the next) would restore the others and drop the one damaged, for good with the first write.
TEST_F(PersistenceTest, AnUnreadableFileIsKeptAsideAndTheRepositoryStartsEmpty) {
    std::string pools;
    for (int n = 0; n < 10; ++n)
        pools += poolElement("P" + std::to_string(n));
    std::string const complete = fileWith(pools);
    std::string const fifth = poolElement("P4");
    std::string::size_type const at = complete.find(fifth);
    ASSERT_NE(at, std::string::npos);
    // Inside the fifth pool's OID, and its text up to its closing tag.
    std::string::size_type const inOid = at + fifth.find("<OID>") + 7;
    std::string::size_type const closing = at + fifth.find("\t</RepositoryObject>");
    std::string::size_type const sixth = at + fifth.size();
    struct Row {
        char const* name;
        std::string text;
        char const* why;  // as the start's trace says it
    } rows[] = {
        {"cut short", complete.substr(0, complete.size() - 20), "could not be parsed"},
        {"not XML", "this is not a repository", "could not be parsed"},
        {"another root", "<?xml version=\"1.0\"?>\n<Other><RepositoryObject/></Other>\n", "could not be parsed"},
        {"an element cut in the middle, its closing tag intact",
         complete.substr(0, inOid) + complete.substr(closing), "could not be parsed"},
        {"cut from the middle of an element into the next one",
         complete.substr(0, inOid) + complete.substr(sixth + 30), "could not be parsed"},
        {"cut at the end, behind the last element", complete.substr(0, complete.rfind("</RootElement>")),
         "could not be parsed"},
        {"empty", "", "is empty"},
        {"blanks only", " \n\t\r\n", "holds nothing but blanks"},
        {"a stray < inside an element", complete.substr(0, inOid) + "<" + complete.substr(inOid),
         "could not be parsed"},
        {"a stray zero byte between elements", complete.substr(0, sixth) + std::string(1, '\0') + complete.substr(sixth),
         "could not be parsed"},
        {"a stray byte after the root", complete + "x", "does not end with its root's closing tag"},
        {"a stray byte before the declaration", complete.substr(0, 3) + "x" + complete.substr(3),
         "could not be parsed"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        for (std::string const& old : filesIn(dataDir(), "repository.xml."))
            ::unlink((dataDir() + "/" + old).c_str());
        envtest::writeFile(repositoryFile(), row.text);
        // A journal over the file with a commit acknowledged since: it continues the damaged file.
        std::string const journal =
            fwk::rep::journalHeader(fwk::rep::JournalBase::of(row.text)) +
            fwk::rep::journalRecord("<Commit>\n" + poolElement("J") + "</Commit>");
        envtest::writeFile(repositoryFile() + ".journal", journal);
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        std::vector<std::string> const lines = envtest::logLines();
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        EXPECT_TRUE(take(RepositoryQueryIntf::getAllTopLevelSystems()).empty());
        // Each row is looked at whole, whatever an earlier one found.
        std::vector<std::string> kept = filesIn(dataDir(), "repository.xml.unreadable.");
        std::vector<std::string> keptJournal = filesIn(dataDir(), "repository.xml.journal.unreadable.");
        EXPECT_EQ(kept.size(), 1u);
        EXPECT_EQ(keptJournal.size(), 1u);
        if (kept.size() != 1u || keptJournal.size() != 1u)
            continue;
        EXPECT_EQ(fileText(dataDir() + "/" + kept[0]), row.text);
        EXPECT_FALSE(exists(repositoryFile()));
        EXPECT_EQ(fileText(dataDir() + "/" + keptJournal[0]), journal);
        EXPECT_FALSE(exists(repositoryFile() + ".journal"));
        std::string const said = repositoryFile() + " " + row.why;
        std::string const outcome = "; kept as " + dataDir() + "/" + kept[0] + ", starting empty";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](std::string const& line) {
                                    return line.find("[ERROR  ]") != std::string::npos &&
                                           line.find(said) != std::string::npos &&
                                           line.find(outcome) != std::string::npos;
                                }),
                  1)
            << ::testing::PrintToString(lines);

        // The next start finds nothing to restore and keeps what was kept.
        restart();
        EXPECT_TRUE(take(RepositoryQueryIntf::getAllTopLevelSystems()).empty());
        EXPECT_EQ(filesIn(dataDir(), "repository.xml.unreadable."), kept);
        EXPECT_EQ(filesIn(dataDir(), "repository.xml.journal.unreadable."), keptJournal);
        EXPECT_EQ(fileText(dataDir() + "/" + kept[0]), row.text);
    }
}

TEST_F(PersistenceTest, AKeptFileNeverReplacesAnEarlierOne) {
    // Files kept earlier under every name this second and the next few could give.
    long long now = static_cast<long long>(::time(nullptr));
    std::vector<std::string> earlier;
    for (long long second = now - 1; second <= now + 5; ++second) {
        std::string name = "repository.xml.unreadable." + std::to_string(second);
        earlier.push_back(name);
        envtest::writeFile(dataDir() + "/" + name, "earlier " + name);
        envtest::writeFile(dataDir() + "/" + name + ".1", "earlier " + name + ".1");
    }
    for (char const* text : {"first unreadable", "second unreadable"}) {
        TearDown();
        envtest::writeFile(repositoryFile(), text);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_FALSE(exists(repositoryFile()));
    }
    std::vector<std::string> kept = filesIn(dataDir(), "repository.xml.unreadable.");
    ASSERT_EQ(kept.size(), 2 * earlier.size() + 2);
    for (std::string const& name : earlier) {
        EXPECT_EQ(fileText(dataDir() + "/" + name), "earlier " + name);
        EXPECT_EQ(fileText(dataDir() + "/" + name + ".1"), "earlier " + name + ".1");
    }
    std::vector<std::string> contents;
    for (std::string const& name : kept) {
        std::string text = fileText(dataDir() + "/" + name);
        if (text.compare(0, 8, "earlier ") != 0)
            contents.push_back(text);
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first unreadable", "second unreadable"}));
}

TEST_F(PersistenceTest, AFailedFileCallLeavesAWholeFileAndTheNextCommitWritesAgain) {
    PersistentSystem* system = addSystem("S");  // the first commit folds and starts the journal
    std::string before = fileText(repositoryFile());
    persisttest::FaultyFileSystem fs;
    fwk::rep::Repository* repository = fwk::rep::Repository::m_Instance;
    bool hit = true;
    for (int n = 1; hit && n < 50; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        std::string pool = "P" + std::to_string(n);
        std::string const poolOid = "<OID>" + oidOf(pool).toStr(true) + "</OID>";
        fs.failNth(n, false);
        commitCreation(new PersistentPool(oidOf(pool), system));
        hit = fs.hit();
        std::string failed;
        for (std::string const& call : fs.calls()) {
            if (call.find(" FAILED") != std::string::npos)
                failed = call;
        }
        SCOPED_TRACE(failed);
        std::string afterFault = fileText(repositoryFile());
        EXPECT_FALSE(exists(repositoryFile() + ".tmp"));

        // A commit that touches no persistent object folds what a failure left pending.
        commitCreation(new TestComponent(oidOf("T" + std::to_string(n)), system));
        EXPECT_FALSE(repository->persistPending());
        fwk::rep::RepositoryManagementIntf::persist();
        std::string retried = fileText(repositoryFile());
        EXPECT_NE(retried.find(poolOid), std::string::npos);
        // Between the two, the file held one whole state: the former one, or one a fold wrote
        // with the pool in it.
        EXPECT_TRUE(afterFault == before || afterFault.find(poolOid) != std::string::npos) << afterFault;
        before = retried;
    }
    EXPECT_FALSE(hit) << "a commit makes fewer than 50 calls";
}

// A missing file, and the empty root a fold of an empty repository writes, hold nothing to keep
// aside (a zero-length file is kept aside: AnUnreadableFileIsKeptAsideAndTheRepositoryStartsEmpty).
TEST_F(PersistenceTest, AnEmptyRootOrAMissingFileIsNoError) {
    TearDown();
    ::unlink(repositoryFile().c_str());
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    EXPECT_TRUE(filesIn(dataDir(), "repository.xml.unreadable.").empty());
    EXPECT_FALSE(exists(repositoryFile()));
    // The text a fold of a repository without persistent objects writes.
    fwk::rep::RepositoryManagementIntf::persist();
    std::string const emptyRoot = fileText(repositoryFile());
    EXPECT_EQ(emptyRoot, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RootElement/>\n");
    for (std::string const& content : {emptyRoot, std::string("<RootElement></RootElement>\n")}) {
        TearDown();
        envtest::writeFile(repositoryFile(), content);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_TRUE(filesIn(dataDir(), "repository.xml.unreadable.").empty());
        EXPECT_EQ(fileText(repositoryFile()), content);
    }
}

TEST_F(PersistenceTest, AFailedWriteKeepsTheFormerFile) {
    PersistentSystem* system = addSystem("S");
    std::string before = fileText(repositoryFile());
    // The temporary file cannot be written where a (non-empty) directory stands.
    std::string obstacle = repositoryFile() + ".tmp";
    ASSERT_EQ(::mkdir(obstacle.c_str(), 0700), 0);
    envtest::writeFile(obstacle + "/keep", "x");
    commitCreation(new PersistentPool(oidOf("P"), system));
    EXPECT_EQ(fileText(repositoryFile()), before);
    ::unlink((obstacle + "/keep").c_str());
    ::rmdir(obstacle.c_str());
    fwk::rep::RepositoryManagementIntf::persist();
    EXPECT_NE(fileText(repositoryFile()).find("<OID>50</OID>"), std::string::npos);
    EXPECT_FALSE(exists(repositoryFile() + ".tmp"));
}

// Another writer over the data directory (a second process) that makes its temporary file under
// the name a fold has just freed, right before the fold's own open, and writes through its own
// descriptor once the fold is over, as a writer does that is still at work.
class RivalWriter : public fwk::persist::PosixFileSystem {
public:
    explicit RivalWriter(std::string name) : m_Name(std::move(name)) {
        fwk::persist::FileSystemIntf::installForTest(this);
    }
    ~RivalWriter() override {
        fwk::persist::FileSystemIntf::installForTest(nullptr);
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    RivalWriter(RivalWriter const&) = delete;
    RivalWriter& operator=(RivalWriter const&) = delete;

    int open(char const* path, int flags, int mode) override {
        if (m_Fd < 0 && m_Name == path && (flags & O_CREAT) != 0)
            m_Fd = PosixFileSystem::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        return PosixFileSystem::open(path, flags, mode);
    }
    bool madeItsFile() const { return m_Fd >= 0; }
    // Its own bytes, wherever its descriptor's file is now.
    void writeItsBytes() {
        ASSERT_EQ(::pwrite(m_Fd, BYTES, sizeof BYTES - 1, 0), static_cast<ssize_t>(sizeof BYTES - 1));
    }
    static constexpr char BYTES[] = "the rival's bytes";

private:
    std::string const m_Name;
    int m_Fd = -1;
};

// A fold makes its temporary files afresh: a file another writer made under the name since the
// fold freed it is neither written over nor renamed over repository.xml or the journal, so that
// what that writer writes later never reaches either. The fold fails instead, and the next one
// writes what it would have written.
TEST_F(PersistenceTest, ATemporaryFileAnotherWriterMadeIsNeitherWrittenOverNorPutInPlace) {
    struct Row {
        char const* name;
        char const* suffix;
    } rows[] = {
        {"the fold's new file", ".tmp"},
        {"the new journal over it", ".journal.tmp"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        for (std::string const& old : filesIn(dataDir(), "repository.xml"))
            ::unlink((dataDir() + "/" + old).c_str());
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        PersistentSystem* system = addSystem("S");  // folds, and starts the journal
        commitCreation(new PersistentPool(oidOf("P"), system));  // a journal record
        {
            RivalWriter rival(repositoryFile() + row.suffix);
            fwk::rep::RepositoryManagementIntf::persist();
            ASSERT_TRUE(rival.madeItsFile());
            rival.writeItsBytes();
        }
        std::string const file = fileText(repositoryFile());
        std::string const journal = fileText(repositoryFile() + ".journal");
        EXPECT_EQ(file.find(RivalWriter::BYTES), std::string::npos) << file;
        EXPECT_EQ(journal.find(RivalWriter::BYTES), std::string::npos) << journal;
        EXPECT_TRUE(fwk::rep::Repository::m_Instance->persistPending());
        // The files hold everything acknowledged meanwhile: a start after a kill right there
        // restores the pool.
        TearDown();
        ::unlink((repositoryFile() + ".tmp").c_str());
        ::unlink((repositoryFile() + ".journal.tmp").c_str());
        envtest::writeFile(repositoryFile(), file);
        envtest::writeFile(repositoryFile() + ".journal", journal);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_NE(RepositoryQueryIntf::getInstance(oidOf("P"), false), nullptr);
        EXPECT_TRUE(filesIn(dataDir(), "repository.xml.unreadable.").empty());
        EXPECT_TRUE(filesIn(dataDir(), "repository.xml.journal.unreadable.").empty());
        // And the next fold goes through.
        fwk::rep::RepositoryManagementIntf::persist();
        EXPECT_NE(fileText(repositoryFile()).find("<OID>50</OID>"), std::string::npos);
        EXPECT_FALSE(fwk::rep::Repository::m_Instance->persistPending());
    }
}

// A persistent object that cannot say which keys to write: the whole write fails.
class UnwritablePool : public PersistentPool {
public:
    UnwritablePool(OID oid, fwk::dtype::TopLevelSystem* system) : PersistentPool(oid, system) {}
    std::vector<int> getPersistedAttributeKeys() override {
        throw QVK_EXCEPTION("UnwritablePool", 1, "no keys");
    }
};

TEST_F(PersistenceTest, AWriteThatFailsInsideTracesTheExactTextAndKeepsTheFile) {
    PersistentSystem* system = addSystem("S");
    std::string before = fileText(repositoryFile());
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    envtest::removeLog();
    commitCreation(new UnwritablePool(oidOf("P"), system));
    std::vector<std::string> lines = envtest::logLines();
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    std::string const text = "Repository::persistData - unexpected exception caught";
    int exact = 0;
    for (std::string const& line : lines) {
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            ++exact;
    }
    EXPECT_EQ(exact, 1);
    EXPECT_EQ(fileText(repositoryFile()), before);
    EXPECT_FALSE(exists(repositoryFile() + ".tmp"));
}

// Under umask 000 as under any other: the file (the fold's temporary file renamed) and its journal
// are the provider's user's alone, from the first fold and after later ones.
TEST_F(PersistenceTest, TheFileAndItsJournalAreMadeForTheProvidersUserOnly) {
    envtest::ScopedUmask const open(0);
    TearDown();
    ::unlink(repositoryFile().c_str());
    fwk::rep::Repository::createInstance();
    fwk::rep::EventDistributor::createInstance();
    PersistentSystem* system = addSystem("S");  // folds: a new file and a new journal
    commitCreation(new PersistentPool(oidOf("P"), system));
    std::string const journal = repositoryFile() + ".journal";
    ASSERT_TRUE(exists(journal));
    EXPECT_EQ(envtest::permissionsOf(repositoryFile()), 0600);
    EXPECT_EQ(envtest::permissionsOf(journal), 0600);
    fwk::rep::RepositoryManagementIntf::persist();
    EXPECT_EQ(envtest::permissionsOf(repositoryFile()), 0600);
    EXPECT_EQ(envtest::permissionsOf(journal), 0600);
}

TEST_F(PersistenceTest, PersistSwitch) {
    struct Row {
        char const* properties;
        bool on;
    } rows[] = {{"PERSIST=false\n", false}, {"PERSIST=FALSE\n", true}, {"PERSIST=false \n", true},
                {"LEVEL=1\n", true}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.properties);
        TearDown();
        envtest::writeFile(repositoryFile(), fileWith(""));
        writeProperties(row.properties);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        EXPECT_EQ(RepositoryQueryIntf::getInstance(oidOf("S"), false) != nullptr, row.on);
        commitCreation(new PersistentSystem(oidOf("T")));
        // Persisted in the file, or in the journal that continues the restored file.
        std::string const journal = repositoryFile() + ".journal";
        std::string const persisted = fileText(repositoryFile()) + (exists(journal) ? fileText(journal) : "");
        EXPECT_EQ(persisted.find("<OID>54</OID>") != std::string::npos, row.on);
    }
    writeProperties("");
}

// A persistent pool that writes only key 2.
class KeyTwoPool : public PersistentPool {
public:
    KeyTwoPool(OID oid, fwk::dtype::TopLevelSystem* system) : PersistentPool(oid, system) {}
    std::vector<int> getPersistedAttributeKeys() override { return {2}; }
};

// The bound a commit uses to fold without writing its journal record first: never more than the
// text serialize writes, nothing for what serialize leaves out, and close enough to the text to
// tell a large commit.
TEST_F(PersistenceTest, TheSureSizeOfAnObjectNeverExceedsItsText) {
    PersistentSystem* system = addSystem("S");
    unsigned char bytes[] = {0x00, 0x7F, 0xFF};
    auto written = [&bytes](RepositoryObject& obj) {
        obj.addAttribute(1, new StringValue("a<b"));
        obj.addAttribute(2, new IntegralValue(3));
        obj.addAttribute(3, new StringValue(bytes, 3));
        obj.addAttribute(4, new fwk::dtype::ReferenceValue(OID()));
        auto* collection = new fwk::dtype::CollectionAttribute();
        collection->addElement(new IntegralValue(5));
        collection->addElement(new StringValue("six"));
        obj.addAttribute(8, collection);
        auto* tuple = new fwk::dtype::TupleAttribute();
        tuple->addElement(7, new IntegralValue(70));
        obj.addAttribute(9, tuple);
    };
    auto leftOut = [](RepositoryObject& obj) {
        obj.addAttribute(5, new fwk::dtype::FloatValue(1.5));
        obj.addAttribute(6, nullptr);
        obj.addAttribute(7, new fwk::dtype::ValueAttribute());  // empty
    };
    auto textOf = [](RepositoryObject* obj) {
        fwk::persist::DocumentFragment element(XMLNode::createXMLTopNode("RepositoryObject"));
        RepositoryFile::serialize(obj, element);
        int length = 0;
        std::unique_ptr<char, void (*)(XMLSTR)> text(element.getElement().createXMLString(0, &length), freeXMLString);
        return text ? std::string(text.get(), static_cast<std::size_t>(length)) : std::string();
    };
    PersistentPool plain(oidOf("P"), system);
    written(plain);
    PersistentPool withLeftOut(oidOf("P"), system);
    written(withLeftOut);
    leftOut(withLeftOut);
    KeyTwoPool keyTwo(oidOf("K"), system);
    written(keyTwo);
    TestComponent notPersisted(oidOf("C"), system);
    written(notPersisted);

    struct Row {
        char const* name;
        RepositoryObject* object;
    } rows[] = {{"every kind written", &plain}, {"and what is left out", &withLeftOut}, {"only key 2", &keyTwo}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const text = textOf(row.object);
        std::size_t const bound = RepositoryFile::bytesAtLeast(row.object);
        EXPECT_LE(bound, text.size()) << text;
        EXPECT_GT(bound, text.size() / 2) << text;
    }
    EXPECT_EQ(RepositoryFile::bytesAtLeast(&withLeftOut), RepositoryFile::bytesAtLeast(&plain));
    EXPECT_LT(RepositoryFile::bytesAtLeast(&keyTwo), RepositoryFile::bytesAtLeast(&plain));
    EXPECT_EQ(RepositoryFile::bytesAtLeast(&notPersisted), 0u);
}

TEST(RepositoryFileText, HexTextsAndNumbers) {
    struct Row {
        char const* text;
        std::vector<unsigned char> bytes;
    } rows[] = {{"0A:1B:FF", {0x0A, 0x1B, 0xFF}}, {"0A1B", {0x0A, 0x1B}}, {"0A:", {0x0A, 0x00}},
                {"nul", {}}, {"", {}}, {"zz:1", {0x00, 0x00}}, {"ab", {0xAB}},
                {"::0A", {0x00, 0x00}}, {":", {0x00}}, {"0A:1", {0x0A, 0x00}}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.text);
        OID oid = RepositoryFile::restoreOID(row.text);
        std::vector<unsigned char> got(oid.getData(), oid.getData() + oid.getDataLen());
        EXPECT_EQ(got, row.bytes);
    }
    EXPECT_EQ(RepositoryFile::hexStrToUChar("F"), 0);
    EXPECT_EQ(RepositoryFile::getStringFromInt(-5), "-5");
}

} // namespace
} // namespace reptest
