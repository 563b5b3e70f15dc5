// The pre-clean-up hooks of the repository (the management operations themselves are defined
// with the repository, in Repository.cpp).

#include "fwk/rep/RepositoryManagementIntf.h"

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/ThreadSafety.h"

#include <algorithm>
#include <vector>

namespace fwk::rep {

namespace {

struct HookTable {
    env::Mutex mutex{env::LockRank::CLEANUP_HOOKS};
    std::vector<RepositoryManagementIntf::PreCleanupHook> hooks QVK_GUARDED_BY(mutex);
};

// Built on first use: a hook may be registered during another library's static start-up.
HookTable& hookTable() {
    static HookTable* table = new HookTable();  // never freed: hooks may run at process exit
    return *table;
}

} // namespace

void RepositoryManagementIntf::registerPreCleanupHook(PreCleanupHook hook) {
    if (hook == nullptr)
        return;
    HookTable& table = hookTable();
    env::Lock lock(&table.mutex);
    if (std::find(table.hooks.begin(), table.hooks.end(), hook) == table.hooks.end())
        table.hooks.push_back(hook);
}

void RepositoryManagementIntf::runPreCleanupHooks() {
    HookTable& table = hookTable();
    std::vector<PreCleanupHook> hooks;
    {
        // Run outside the mutex: a hook joins a thread that may itself register.
        env::Lock lock(&table.mutex);
        hooks = table.hooks;
    }
    for (PreCleanupHook hook : hooks)
        hook();
}

} // namespace fwk::rep
