// Locks, conditions, the read/write lock, threads, and tracing from many threads.
// Run under ThreadSanitizer as well (label tsan).

#include "env/LockRank.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/Mutex.h"
#include "env/ReadWriteLock.h"
#include "env/Semaphore.h"
#include "env/Thread.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns once `count` readers are blocked in rw.obtainReadLock.
void waitForBlockedReaders(env::ReadWriteLock& rw, int count) {
    while (rw.readersWaitingForTesting() < count)
        env::Thread::yield();
}

void spinUntil(const std::atomic<bool>& flag) {
    while (!flag.load())
        env::Thread::yield();
}

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override { envtest::resetAll(); }
};

TEST_F(SyncTest, NullLockDoesNothing) {
    env::Lock lock(nullptr);
    EXPECT_EQ(lock.getLock(), nullptr);
    env::Semaphore semaphore;
    EXPECT_FALSE(semaphore.timed_wait(&lock, 1));
}

TEST_F(SyncTest, WaitReleasesARecursiveMutexCompletelyAndRestoresItsDepth) {
    env::Mutex mutex{env::LockRank::TEST_LOCAL};
    env::Semaphore semaphore;
    bool ready = false;  // guarded by mutex
    std::atomic<bool> waiting{false}, woke{false};
    std::atomic<int> stage{0};

    // Re-entering the recursive mutex is the point here; the analysis treats it as a double lock.
    env::Thread waiter("waiter", [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
        env::Lock outer(&mutex);
        {
            env::Lock middle(&mutex);
            {
                env::Lock inner(&mutex);
                waiting = true;
                while (!ready)
                    semaphore.wait(&inner);
                woke = true;
                stage = 1;
            }
            stage = 2;
        }
        stage = 3;  // set while the last level is still held
    });

    spinUntil(waiting);
    {
        // Only possible when the waiter released all three levels.
        env::Lock lock(&mutex);
        ready = true;
        semaphore.notifyAll();
    }
    spinUntil(woke);
    {
        // Only possible once the waiter has released every level it took back.
        env::Lock lock(&mutex);
        EXPECT_EQ(stage.load(), 3);
    }
    waiter.join();
}

TEST_F(SyncTest, TimedWait) {
    env::Mutex mutex{env::LockRank::TEST_LOCAL};
    env::Semaphore semaphore;
    {
        env::Lock lock(&mutex);
        EXPECT_FALSE(semaphore.timed_wait(&lock, 0));
        EXPECT_FALSE(semaphore.timed_wait(&lock, -3));
        EXPECT_FALSE(semaphore.timed_wait(&lock, 1));  // nobody notifies
        EXPECT_FALSE(semaphore.timedWaitMillis(&lock, 0));
        EXPECT_FALSE(semaphore.timedWaitMillis(&lock, -5));
        EXPECT_FALSE(semaphore.timedWaitMillis(&lock, 20));  // nobody notifies
    }

    bool flag = false;  // guarded by mutex
    std::atomic<bool> waiting{false};
    bool lastResult = false;
    env::Thread waiter("timed", [&] {
        env::Lock lock(&mutex);
        waiting = true;
        while (!flag) {
            lastResult = semaphore.timed_wait(&lock, 30);
            if (!lastResult)
                break;
        }
    });
    spinUntil(waiting);
    {
        env::Lock lock(&mutex);
        flag = true;
        semaphore.notifyOne();
    }
    waiter.join();
    env::Lock lock(&mutex);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(lastResult);
}

// The thread that takes a mutex after another released it may destroy it at once (as an object
// that owns its mutex is deleted by the last thread to use it): the release touches nothing of the
// mutex once it is free. ThreadSanitizer sees any such touch as a race with the deletion, however
// the threads were timed; AddressSanitizer sees it when the deletion comes first.
TEST_F(SyncTest, TheNextHolderMayDestroyAMutexAsSoonAsItIsReleased) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto* mutex = new env::Mutex{env::LockRank::TEST_LOCAL};
        std::atomic<bool> started{false};
        std::optional<env::Thread> next;
        {
            env::Lock held(mutex);
            next.emplace("next", [&] {
                started = true;
                { env::Lock lock(mutex); }
                delete mutex;
            });
            spinUntil(started);
        }
        // The release forgot its own hold, whatever the other thread did with the mutex then.
        EXPECT_FALSE(env::LockRanks::holdsFrom(env::LockRank::TEST_LOCAL));
        next->join();
    }
}

TEST_F(SyncTest, ReadersShareAndAWaitingWriterKeepsNewReadersOut) {
    env::ReadWriteLock rw{env::LockRank::TEST_LOCAL};
    std::optional<env::ReadLock> first(std::in_place, rw);
    std::optional<env::ReadLock> second(std::in_place, rw);  // a second reader (here the same thread) proceeds at once
    EXPECT_TRUE(rw.isReadLocked());
    EXPECT_FALSE(rw.isWriteLocked());
    second.reset();

    std::atomic<bool> writerReleased{false}, readerAfterWriter{false};
    env::Thread writer("writer", [&] {
        env::WriteLock write(rw);
        writerReleased = true;
    });
    while (!rw.isWriteLocked())
        env::Thread::yield();
    EXPECT_TRUE(rw.isReadLocked());  // the writer waits for the reader to leave
    EXPECT_TRUE(rw.isLocked());

    env::Thread reader("reader", [&] {
        env::ReadLock read(rw);
        readerAfterWriter = writerReleased.load();
    });
    waitForBlockedReaders(rw, 1);  // the new reader waits behind the queued writer
    first.reset();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerAfterWriter.load());
    EXPECT_FALSE(rw.isLocked());
}

TEST_F(SyncTest, WriterReleaseHandsTheLockToTheWaitingWriterFirst) {
    env::ReadWriteLock rw{env::LockRank::TEST_LOCAL};
    std::atomic<int> sequence{0};
    std::atomic<int> writerTurn{-1}, readerTurn{-1};
    std::optional<env::WriteLock> held(std::in_place, rw);
    env::Thread writer("writer2", [&] {
        env::WriteLock write(rw);
        writerTurn = sequence++;
    });
    // Once the second writer is queued, the hand-over goes to it whenever the reader arrives.
    while (rw.writersForTesting() < 2)
        env::Thread::yield();
    env::Thread reader("reader", [&] {
        env::ReadLock read(rw);
        readerTurn = sequence++;
    });
    waitForBlockedReaders(rw, 1);  // the new reader waits behind the queued writer
    held.reset();
    writer.join();
    reader.join();
    EXPECT_EQ(writerTurn.load(), 0);
    EXPECT_EQ(readerTurn.load(), 1);
}

TEST_F(SyncTest, ReadWriteLockUnderContentionAdmitsOneWriterAlone) {
    env::ReadWriteLock rw{env::LockRank::TEST_LOCAL};
    std::atomic<int> readers{0}, writers{0}, violations{0};
    long long shared = 0;  // written by writers only, under the write lock
    auto writerLoop = [&] {
        for (int i = 0; i < 400; ++i) {
            env::WriteLock write(rw);
            if (writers.fetch_add(1) != 0 || readers.load() != 0)
                ++violations;
            ++shared;
            writers.fetch_sub(1);
        }
    };
    auto readerLoop = [&] {
        for (int i = 0; i < 400; ++i) {
            env::ReadLock read(rw);
            readers.fetch_add(1);
            if (writers.load() != 0)
                ++violations;
            volatile long long seen = shared;
            (void)seen;
            readers.fetch_sub(1);
        }
    };
    std::vector<std::unique_ptr<env::Thread>> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back(new env::Thread("w", writerLoop));
        threads.emplace_back(new env::Thread("r", readerLoop));
    }
    for (auto& thread : threads)
        thread->join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(shared, 3 * 400);
    EXPECT_FALSE(rw.isLocked());
}

std::atomic<int> g_PlainRuns{0};

// The bounded waits of a process's end: a timed read hold is refused, holding nothing, while a
// writer holds the lock or waits for it (the writer then gets it as before), and taken once the
// writer is gone; a timed lock of a mutex another thread holds is refused until that thread lets go,
// and one the thread holds itself is taken again at once (the mutex is recursive). The bounds are
// short: a refusal is what is asserted, never the time it took.
TEST_F(SyncTest, TimedHoldsAreRefusedWhileTheLockIsTakenAndTakenOnceItIsFree) {
    auto const soon = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(20); };
    auto const later = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(60); };

    env::ReadWriteLock rw{env::LockRank::TEST_LOCAL};
    {
        env::TimedReadLock free(rw, soon());
        EXPECT_TRUE(free.owns());
        EXPECT_TRUE(rw.isReadLocked());
    }
    EXPECT_FALSE(rw.isLocked());

    // A reader holds the lock and a writer waits for it: new readers are kept out.
    auto reader = std::make_unique<env::ReadLock>(rw);
    std::atomic<bool> written{false};
    env::Thread writer("writer", [&] {
        env::WriteLock write(rw);
        written = true;
    });
    while (rw.writersForTesting() < 1)
        env::Thread::yield();
    {
        env::TimedReadLock behindTheWriter(rw, soon());
        EXPECT_FALSE(behindTheWriter.owns());
    }
    EXPECT_EQ(0, rw.readersWaitingForTesting());
    EXPECT_FALSE(written.load());
    // The refused hold took nothing: the writer gets the lock once the reader leaves, and a timed
    // hold asked meanwhile is taken when the writer is gone.
    std::atomic<bool> taken{false};
    env::Thread late("late reader", [&] {
        env::TimedReadLock hold(rw, later());
        taken = hold.owns() && written.load();
    });
    waitForBlockedReaders(rw, 1);
    reader.reset();
    writer.join();
    late.join();
    EXPECT_TRUE(taken.load());
    EXPECT_FALSE(rw.isLocked());

    env::Mutex mutex{env::LockRank::TEST_LOCAL};
    // The analysis does not model re-entry.
    [&]() QVK_NO_THREAD_SAFETY_ANALYSIS {
        env::Lock held(&mutex);
        env::TimedLock again(&mutex, soon());
        EXPECT_TRUE(again.owns()) << "the holder's own timed lock";
    }();
    std::atomic<bool> holding{false}, release{false};
    env::Thread holder("holder", [&] {
        env::Lock held(&mutex);
        holding = true;
        spinUntil(release);
    });
    spinUntil(holding);
    {
        env::TimedLock refused(&mutex, soon());
        EXPECT_FALSE(refused.owns());
    }
    std::atomic<bool> owned{false};
    env::Thread waiter("waiter", [&] {
        env::TimedLock hold(&mutex, later());
        owned = hold.owns();
    });
    release = true;
    holder.join();
    waiter.join();
    EXPECT_TRUE(owned.load());
    // Nothing is left held: the mutex is free for a plain lock of this thread.
    env::Lock after(&mutex);
}
void plainFunction() { ++g_PlainRuns; }

TEST_F(SyncTest, ThreadsRunJoinAndCompare) {
    std::atomic<bool> ran{false};
    env::Thread unnamed("", [&] { ran = true; });
    unnamed.join();
    EXPECT_TRUE(ran.load());
    unnamed.join();  // already returned: returns at once

    env::Thread a("same", plainFunction);
    env::Thread b("same", &plainFunction);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == a);
    a.join();
    b.join();
    EXPECT_TRUE(a != b);  // still different threads once both have ended
    EXPECT_TRUE(a == a);
    EXPECT_EQ(g_PlainRuns.load(), 2);
    EXPECT_EQ(a.getName(), "same");
}

std::atomic<bool> g_Go{false};
std::atomic<bool> g_Done{false};

TEST_F(SyncTest, DestroyingARunningThreadLeavesItRunning) {
    {
        env::Thread detached("detached", [] {
            spinUntil(g_Go);
            g_Done = true;
        });
    }  // destroyed while its function still waits
    g_Go = true;
    spinUntil(g_Done);
    EXPECT_TRUE(g_Done.load());
}

TEST_F(SyncTest, AnExceptionEscapingAThreadIsTracedNotFatal) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    env::Thread thrower("thrower", [] { throw std::runtime_error("boom"); });
    thrower.join();
    env::Thread qela("qela", [] { throw QVK_EXCEPTION("ctx", 7, "failed"); });
    qela.join();
    std::string log;
    for (const std::string& line : envtest::logLines())
        log += line + "\n";
    EXPECT_NE(log.find("thrower: caught unexpected exception: boom"), std::string::npos) << log;
    EXPECT_NE(log.find("qela: caught QelaException:"), std::string::npos) << log;
}

TEST_F(SyncTest, TraceLinesFromManyThreadsNeverInterleave) {
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    const int THREADS = 4;
    const int LINES = 150;
    std::vector<std::unique_ptr<env::Thread>> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back(new env::Thread("tracer", [t] {
            for (int i = 0; i < LINES; ++i) {
                if (i % 2 == 0)
                    env::Trace::traceDebugFormat("thread %d line %d", t, i);
                else
                    env::Trace::traceDebug("thread " + std::to_string(t) + " line " +
                                               std::to_string(i),
                                           "F", "ctrl" + std::to_string(t));
                if (i % 50 == 0)
                    env::Trace::setLevel(env::TRACE_DEBUG, "ctrl" + std::to_string(t));
            }
        }));
    }
    for (auto& thread : threads)
        thread->join();
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * LINES));
    std::vector<int> perThread(THREADS, 0);
    for (const auto& line : lines) {
        ASSERT_TRUE(envtest::hasTimeStamp(line)) << line;
        const std::string rest = line.substr(19);
        const bool formatLine = rest.rfind(" [DEBUG  ] (INTERNAL) - thread ", 0) == 0;
        const bool textLine = rest.rfind(" [DEBUG  ] (ctrl", 0) == 0 &&
                              rest.find(")F - thread ") == 17;
        ASSERT_TRUE(formatLine || textLine) << line;
        const int t = rest[rest.find("thread ") + 7] - '0';
        ASSERT_TRUE(t >= 0 && t < THREADS) << line;
        ++perThread[t];
    }
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(perThread[t], LINES);
}

} // namespace

// ---- the lock order (env/LockRank.h) ----

namespace {
std::string g_RankReport;
void recordRankReport(const char* report) { g_RankReport = report; }
} // namespace

TEST(LockRankTest, TakingAnOuterLockUnderAnInnerOneReportsBothNames) {
    ASSERT_TRUE(env::LockRanks::checking()) << "the test builds check the lock order";
    env::Mutex outer(env::LockRank::CONTROLLER_CONFIGURATION);
    env::Mutex inner(env::LockRank::REPOSITORY_MAP);
    env::ReadWriteLock rw(env::LockRank::REPOSITORY_RW);
    // The inverted pair are locks of their own: the ranks are checked, not the objects, and a
    // cycle between the same two objects would also be a deadlock ThreadSanitizer reports.
    env::Mutex invertedOuter(env::LockRank::CONTROLLER_CONFIGURATION);
    env::Mutex invertedInner(env::LockRank::REPOSITORY_MAP);
    env::LockRanks::setViolationHandler(recordRankReport);
    struct Row {
        const char* name;
        std::function<void()> take;
        const char* taking;   // "" when the order holds
        const char* holding;
    };
    Row const rows[] = {
        {"outer then inner", [&]() { env::Lock a(&outer); env::Lock b(&inner); }, "", ""},
        {"inner again under itself", [&]() { env::Lock a(&inner); [&]() { env::Lock b(&inner); }(); }, "", ""},
        {"outer under inner", [&]() { env::Lock a(&invertedInner); env::Lock b(&invertedOuter); },
         "InternalController::configurationMutex", "Repository::m_MapMutex"},
        {"read/write lock under the map mutex", [&]() { env::Lock a(&inner); env::ReadLock b(rw); },
         "Repository::m_RWLock", "Repository::m_MapMutex"},
        {"released locks are forgotten", [&]() { { env::Lock a(&inner); } env::Lock b(&outer); }, "", ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        g_RankReport.clear();
        row.take();
        if (*row.taking == '\0') {
            EXPECT_EQ("", g_RankReport);
            continue;
        }
        EXPECT_NE(std::string::npos, g_RankReport.find(std::string("taking ") + row.taking)) << g_RankReport;
        EXPECT_NE(std::string::npos, g_RankReport.find(std::string("while holding ") + row.holding)) << g_RankReport;
    }
    env::LockRanks::setViolationHandler(nullptr);
}

TEST(LockRankDeathTest, AViolationStopsTheTestProgram) {
    ASSERT_TRUE(env::LockRanks::checking());
    env::Mutex outer(env::LockRank::DISTRIBUTOR);
    env::Mutex inner(env::LockRank::TRACE);
    EXPECT_DEATH(
        {
            env::Lock a(&inner);
            env::Lock b(&outer);
        },
        "lock order violated: taking EventDistributor::m_Mutex .* while holding Trace mutex");
}

TEST(LockRankTest, EveryRankHasARowWithANameAndWhatItGuards) {
    for (int i = 0; i < static_cast<int>(env::LockRank::COUNT); ++i) {
        env::LockRankRow const& row = env::LockRanks::row(static_cast<env::LockRank>(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(i, static_cast<int>(row.rank));
        EXPECT_NE(std::string(), row.name);
        EXPECT_NE(std::string(), row.guards);
    }
}
