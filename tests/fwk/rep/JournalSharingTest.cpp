// Commits that wait for their journal records at the same time share one flush: with a disk whose
// flush takes a while, eight threads committing at once need far fewer flushes than commits, and
// every commit is restorable afterwards.

#include "tests/fwk/rep/RepTestSupport.h"

#include "fwk/dtype/StringValue.h"
#include "fwk/persist/FileSystem.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "tests/env/EnvSandbox.h"

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace reptest {
namespace {

using fwk::dtype::StringValue;

// The POSIX calls, with a flush of 20 ms that is counted.
class SlowFlushFileSystem : public fwk::persist::PosixFileSystem {
public:
    SlowFlushFileSystem() { fwk::persist::FileSystemIntf::installForTest(this); }
    ~SlowFlushFileSystem() override { fwk::persist::FileSystemIntf::installForTest(nullptr); }
    int fsync(int fd) override {
        ++flushes;
        ::usleep(20 * 1000);
        return PosixFileSystem::fsync(fd);
    }
    std::atomic<int> flushes{0};
};

class JournalSharingTest : public RepositoryTest {};

TEST_F(JournalSharingTest, CommitsThatWaitTogetherShareOneFlush) {
    auto* system = new PersistentSystem(oidOf("S"));
    commitCreation(system);  // folds and starts the journal
    constexpr int THREADS = 8;
    constexpr int COMMITS = 5;
    SlowFlushFileSystem files;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, system] {
            for (int i = 1; i <= COMMITS; ++i) {
                auto* pool = new PersistentPool(oidOf("P" + std::to_string(t)), system);
                pool->addAttribute(1, new StringValue(std::to_string(i).c_str()));
                commitCreation(pool);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(files.flushes.load(), THREADS * COMMITS / 2) << "commits waiting together share a flush";
    EXPECT_GE(files.flushes.load(), 1);
    restart();
    for (int t = 0; t < THREADS; ++t) {
        fwk::dtype::RepositoryObject* pool =
            fwk::rep::RepositoryQueryIntf::getInstance(oidOf("P" + std::to_string(t)), false);
        ASSERT_NE(pool, nullptr) << t;
        EXPECT_EQ(valueOfKey1(pool), std::to_string(COMMITS));
    }
}

} // namespace
} // namespace reptest
