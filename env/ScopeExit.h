#ifndef ENV_SCOPEEXIT_H
#define ENV_SCOPEEXIT_H

// Runs a clean-up when the scope ends, on every path, exceptions included: for releases that no
// lock guard covers (state kept beside a lock, a hand-over to another object). Not for taking or
// releasing a mutex or a read/write lock: env::Lock, env::ReadLock and env::WriteLock do that.
//
//   auto done = env::onScopeExit([&]() { releaseState(); });
//
// The clean-up must not throw: it may run while an exception unwinds.
//
// Threads: a scoped object of one thread.

#include <utility>

namespace env {

template <typename Cleanup>
class ScopeExit {
public:
    explicit ScopeExit(Cleanup cleanup) : m_Cleanup(std::move(cleanup)) {}
    ~ScopeExit() { m_Cleanup(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Cleanup m_Cleanup;
};

template <typename Cleanup>
ScopeExit<Cleanup> onScopeExit(Cleanup cleanup) {
    return ScopeExit<Cleanup>(std::move(cleanup));
}

} // namespace env

#endif // ENV_SCOPEEXIT_H
