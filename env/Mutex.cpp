// The portable half of env::Mutex: the lock-order check around the platform's mutex.

#include "env/Mutex.h"

namespace env {

void Mutex::lock() {
    LockRanks::acquiring(this, m_Rank);
    lockNative();
}

void Mutex::unlock() {
    // Read before the release: once released, another thread may take the mutex and destroy it
    // (the owner of an object that waited for this thread's unlock).
    LockRank const rank = m_Rank;
    unlockNative();
    LockRanks::released(this, rank);
}

} // namespace env
