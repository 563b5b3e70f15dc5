// Commits that wait for their journal records at the same time share one flush: eight threads
// committing at once need far fewer flushes than commits, and every commit is restorable
// afterwards. The threads commit in rounds, and a flush of the journal waits until every commit of
// its round has written its record, so that the commits of a round always wait together, however
// the machine schedules the threads.

#include "tests/fwk/rep/RepTestSupport.h"

#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/persist/FileSystem.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/env/Eventually.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reptest {
namespace {

using fwk::dtype::StringValue;

// The path of an open descriptor.
std::string pathOf(int fd) {
    char path[4096] = {};
    ssize_t const n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// The records a journal file holds: its lines that begin with "record ".
int recordsIn(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (std::size_t at = text.find("\nrecord "); at != std::string::npos; at = text.find("\nrecord ", at + 1))
        ++count;
    return count;
}

// The POSIX calls, with counted flushes; a flush of the journal waits until the journal holds
// `due` records.
class RoundFlushFileSystem : public fwk::persist::PosixFileSystem {
public:
    RoundFlushFileSystem() { fwk::persist::FileSystemIntf::installForTest(this); }
    ~RoundFlushFileSystem() override { fwk::persist::FileSystemIntf::installForTest(nullptr); }
    int fsync(int fd) override {
        std::string const path = pathOf(fd);
        if (path.size() > 8 && path.compare(path.size() - 8, 8, ".journal") == 0) {
            ++flushes;
            EXPECT_TRUE(envtest::eventually([&] { return recordsIn(path) >= due.load(); }))
                << "the round's commits did not write their records";
        }
        return PosixFileSystem::fsync(fd);
    }
    std::atomic<int> flushes{0};
    std::atomic<int> due{0};
};

// Lets `count` threads through together, round after round; the last to arrive runs `atLast`
// first.
class Rounds {
public:
    explicit Rounds(int count) : m_Count(count) {}
    template <class AtLast>
    void arrive(AtLast atLast) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        int const round = m_Round;
        if (++m_Arrived == m_Count) {
            atLast();
            m_Arrived = 0;
            ++m_Round;
            m_Changed.notify_all();
            return;
        }
        m_Changed.wait(lock, [&] { return m_Round != round; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int const m_Count;
    int m_Arrived = 0;
    int m_Round = 0;
};

class JournalSharingTest : public RepositoryTest {};

TEST_F(JournalSharingTest, CommitsThatWaitTogetherShareOneFlush) {
    auto* system = new PersistentSystem(oidOf("S"));
    commitCreation(system);  // folds and starts the journal
    constexpr int THREADS = 8;
    constexpr int COMMITS = 5;
    RoundFlushFileSystem files;
    files.due = recordsIn(dataDir() + "/repository.xml.journal");
    Rounds rounds(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, system, &files, &rounds] {
            for (int i = 1; i <= COMMITS; ++i) {
                rounds.arrive([&files] { files.due.fetch_add(THREADS); });
                auto* pool = new PersistentPool(oidOf("P" + std::to_string(t)), system);
                pool->addAttribute(1, new StringValue(std::to_string(i).c_str()));
                commitCreation(pool);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::printf("%d flushes for %d commits\n", files.flushes.load(), THREADS * COMMITS);
    // In each round the first flush takes what was written when it began, a second one the rest.
    EXPECT_LE(files.flushes.load(), 2 * COMMITS) << "commits waiting together share a flush";
    EXPECT_GE(files.flushes.load(), COMMITS);
    restart();
    for (int t = 0; t < THREADS; ++t) {
        fwk::dtype::RepositoryObject* pool =
            fwk::rep::RepositoryQueryIntf::getInstance(oidOf("P" + std::to_string(t)), false);
        ASSERT_NE(pool, nullptr) << t;
        EXPECT_EQ(valueOfKey1(pool), std::to_string(COMMITS));
    }
}

// The files as a crash would leave them: the repository file and its journal, read as they stand.
struct Files {
    std::string file;
    std::string journal;
    int persisted = 0;  // persistNow had returned for this number of P3's in-place writes
};

// Commits that change P1 and P2 together run on two threads beside the writers of the file that
// wait for no commit (a checkpoint's fold, the record of what was written in place, both after
// something was written in place onto P1) and beside persistNow of what was written in place onto
// P3. The files as each of them leaves them, taken while the commits go on, hold every commit
// whole (P1 and P2 alike) and what persistNow returned from.
TEST_F(JournalSharingTest, TheWritersOfTheFileBesideCommitsLeaveEveryCommitWhole) {
    using fwk::rep::RepositoryQueryIntf;
    auto* system = new PersistentSystem(oidOf("S"));
    commitCreation(system);
    for (char const* name : {"P1", "P2", "P3"}) {
        auto* pool = new PersistentPool(oidOf(name), system);
        pool->addAttribute(1, new StringValue("0"));
        commitCreation(pool);
    }
    constexpr int COMMITS = 60;
    constexpr int WRITES = 30;
    std::atomic<int> committing{2};
    std::mutex taken;
    std::vector<Files> images;
    auto const take = [&](int persisted) {
        Files image;
        image.file = envtest::readFile(repositoryFile());
        image.journal = envtest::readFile(repositoryFile() + ".journal");
        image.persisted = persisted;
        std::lock_guard<std::mutex> lock(taken);
        images.push_back(std::move(image));
    };
    auto const writeInPlace = [](char const* name, int key, std::string const& value) {
        fwk::rep::RepositoryReadLock hold;
        RepositoryQueryIntf::getInstance(oidOf(name), false)->addAttribute(key, new StringValue(value.c_str()));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, system, &committing] {
            for (int i = 1; i <= COMMITS; ++i) {
                std::string const value = std::to_string(t) + ":" + std::to_string(i);
                fwk::dvapi::UpdateTransaction transaction;
                for (char const* name : {"P1", "P2"}) {
                    auto* change = new PersistentPool(oidOf(name), system);
                    change->addAttribute(1, new StringValue(value.c_str()));
                    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change);
                }
                transaction.end();
            }
            --committing;
        });
    }
    threads.emplace_back([&] {
        for (int i = 1; i <= WRITES; ++i) {
            writeInPlace("P1", 2, "in place " + std::to_string(i));
            fwk::rep::RepositoryManagementIntf::persistWrittenInPlace();
            take(0);
            if (i % 5 == 0) {
                fwk::rep::RepositoryManagementIntf::persist();
                take(0);
            }
        }
    });
    threads.emplace_back([&] {
        for (int i = 1; i <= WRITES; ++i) {
            writeInPlace("P3", 1, std::to_string(i));
            fwk::rep::RepositoryManagementIntf::persistNow({oidOf("P3")});
            take(i);
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, committing.load());
    for (Files const& image : images) {
        TearDown();
        envtest::writeFile(repositoryFile(), image.file);
        envtest::writeFile(repositoryFile() + ".journal", image.journal);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        auto const valueOf = [](char const* name) {
            fwk::dtype::RepositoryObject* pool = RepositoryQueryIntf::getInstance(oidOf(name), false);
            return pool == nullptr ? std::string("(none)") : valueOfKey1(pool);
        };
        std::string const p1 = valueOf("P1");
        EXPECT_EQ(p1, valueOf("P2")) << "a commit held in part";
        EXPECT_NE("(none)", p1);
        if (image.persisted != 0) {
            std::string const p3 = valueOf("P3");
            EXPECT_GE(p3 == "(none)" ? -1 : std::stoi(p3), image.persisted) << "what persistNow returned from is lost";
        }
    }
}

} // namespace
} // namespace reptest
