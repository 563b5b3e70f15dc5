// The portable half of env::Mutex: the lock-order check around the platform's mutex.

#include "env/Mutex.h"

namespace env {

void Mutex::lock() {
    LockRanks::acquiring(this, m_Rank);
    lockNative();
}

void Mutex::unlock() {
    // Read before the release: once the mutex is free, another thread may take it and destroy it
    // (the owner of a mutex may delete it as soon as it has locked and unlocked it).
    LockRank const rank = m_Rank;
    unlockNative();
    LockRanks::released(this, rank);
}

} // namespace env
