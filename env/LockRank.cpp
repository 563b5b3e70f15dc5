#include "env/LockRank.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace env {


namespace {

// One hold of the calling thread.
struct Held {
    const void* lock;
    LockRank rank;
};

// The locks the calling thread holds, in the order taken. A recursive re-lock adds an entry too,
// so that each release forgets one. Plain data, so that locks taken by static destructors after
// the thread's own clean-up still find it; holds past the capacity go unchecked.
constexpr int MAX_HELD = 64;
struct HeldLocks {
    Held entries[MAX_HELD];
    int count;
};
[[maybe_unused]] thread_local HeldLocks t_Held;  // read only where the order is checked
// The env locks the calling thread holds, counted by rank in every build.
thread_local int t_HeldByRank[static_cast<std::size_t>(LockRank::COUNT)] = {};

void defaultHandler(const char* report) {
    std::fprintf(stderr, "%s\n", report);
    std::fflush(stderr);
    std::abort();
}

std::atomic<LockRanks::Handler> g_Handler{nullptr};

} // namespace

const LockRankRow& LockRanks::row(LockRank rank) { return LOCK_RANKS[static_cast<std::size_t>(rank)]; }

bool LockRanks::checking() {
#ifdef QVK_LOCK_RANK_CHECK
    return true;
#else
    return false;
#endif
}

bool LockRanks::holdsFrom(LockRank rank) {
    for (std::size_t r = static_cast<std::size_t>(rank); r < static_cast<std::size_t>(LockRank::COUNT); ++r)
        if (t_HeldByRank[r] > 0)
            return true;
    return false;
}

void LockRanks::acquiring(const void* lock, LockRank rank) {
    ++t_HeldByRank[static_cast<std::size_t>(rank)];
#ifdef QVK_LOCK_RANK_CHECK
    bool again = false;
    const Held* worst = nullptr;
    for (int i = 0; i < t_Held.count; ++i) {
        const Held& held = t_Held.entries[i];
        if (held.lock == lock)
            again = true;
        else if (held.rank > rank && (worst == nullptr || held.rank > worst->rank))
            worst = &held;
    }
    if (!again && worst != nullptr)
        violation(rank, worst->rank);
    if (t_Held.count < MAX_HELD)
        t_Held.entries[t_Held.count++] = Held{lock, rank};
#else
    (void)lock;
    (void)rank;
#endif
}

void LockRanks::released(const void* lock, LockRank rank) {
    int& held = t_HeldByRank[static_cast<std::size_t>(rank)];
    if (held > 0)
        --held;
#ifdef QVK_LOCK_RANK_CHECK
    for (int i = t_Held.count - 1; i >= 0; --i) {
        if (t_Held.entries[i].lock == lock) {
            for (int j = i + 1; j < t_Held.count; ++j)
                t_Held.entries[j - 1] = t_Held.entries[j];
            --t_Held.count;
            return;
        }
    }
#else
    (void)lock;
#endif
}

void LockRanks::setViolationHandler(Handler handler) { g_Handler.store(handler); }

void LockRanks::violation(LockRank taking, LockRank held) {
    const LockRankRow& taken = row(taking);
    const LockRankRow& holding = row(held);
    std::string const report = std::string("lock order violated: taking ") + taken.name + " (rank " +
                               std::to_string(static_cast<int>(taking)) + ") while holding " +
                               holding.name + " (rank " + std::to_string(static_cast<int>(held)) + ")";
    Handler handler = g_Handler.load();
    (handler != nullptr ? handler : defaultHandler)(report.c_str());
}

} // namespace env
