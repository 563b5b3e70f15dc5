#include "fwk/dvapi/ClientChange.h"

#include <algorithm>
#include <atomic>

namespace fwk::dvapi {

namespace {

// The outermost scope of the calling thread (plain data: a thread-local object with a destructor
// would keep the provider's library from being unloaded).
thread_local ClientChange* t_Outermost = nullptr;

std::atomic<ClientChange::CardCatchUp> g_CatchUp{nullptr};

} // namespace

ClientChange::ClientChange() : m_Shared(t_Outermost != nullptr ? t_Outermost : this) {
    if (t_Outermost == nullptr)
        t_Outermost = this;
}

ClientChange::~ClientChange() {
    if (outermost())
        t_Outermost = nullptr;
}

ClientChange* ClientChange::current() { return t_Outermost; }

void ClientChange::noteUnrecorded(std::string const& why) {
    ClientChange* scope = t_Outermost;
    if (scope != nullptr && scope->m_Why.empty())
        scope->m_Why = why.empty() ? std::string("the record of the change could not be written") : why;
}

void ClientChange::noteCardChanged(std::uint32_t ctrlId) {
    ClientChange* scope = t_Outermost;
    if (scope == nullptr)
        return;
    std::vector<std::uint32_t>& changed = scope->m_Changed;
    if (std::find(changed.begin(), changed.end(), ctrlId) == changed.end())
        changed.push_back(ctrlId);
}

void ClientChange::setCardCatchUp(CardCatchUp catchUp) { g_CatchUp.store(catchUp); }

void ClientChange::catchUpWithTheCard() const {
    CardCatchUp const catchUp = g_CatchUp.load();
    if (catchUp != nullptr && cardChanged())
        catchUp(changedControllers());
}

} // namespace fwk::dvapi
