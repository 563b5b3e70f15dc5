// The portable half of env::Mutex: the lock-order check around the platform's mutex.

#include "env/Mutex.h"

#include <thread>

namespace env {

void Mutex::lock() {
    LockRanks::acquiring(this, m_Rank);
    lockNative();
}

bool Mutex::lockUntil(std::chrono::steady_clock::time_point until) {
    LockRanks::acquiring(this, m_Rank);
    while (!tryLockNative()) {
        if (std::chrono::steady_clock::now() >= until) {
            LockRanks::released(this, m_Rank);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Mutex::unlock() {
    // Read before the release: once the mutex is free, another thread may take it and destroy it
    // (the owner of a mutex may delete it as soon as it has locked and unlocked it).
    LockRank const rank = m_Rank;
    unlockNative();
    LockRanks::released(this, rank);
}

} // namespace env
