// The portable half of env::Mutex: the lock-order check around the platform's mutex.

#include "env/Mutex.h"

namespace env {

void Mutex::lock() {
    LockRanks::acquiring(this, m_Rank);
    lockNative();
}

void Mutex::unlock() {
    unlockNative();
    LockRanks::released(this, m_Rank);
}

} // namespace env
