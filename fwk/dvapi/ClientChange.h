#ifndef FWK_DVAPI_CLIENTCHANGE_H
#define FWK_DVAPI_CLIENTCHANGE_H

// A change a client is answered about, run on the calling thread (a CIM method, or a creation,
// modification or deletion of an instance): what a client is told was done must be on the disk
// before the answer. While a scope is open, a commit on this thread whose record does not reach
// the disk (its journal record, or the fold that writes it instead, or its flush) is not kept as a
// change the disk will catch up with later, as the card's reports and the provider's own threads
// are: it is taken back (fwk::rep::EventDistributor) where it can be, and the scope learns of it
// (noteUnrecorded), so that the request's boundary answers an error instead of whatever the
// request made of the failed commit. The scope also learns whether the request sent the card a
// command that may change it (noteCardChanged, from the storage adapter's command funnel): such a
// change was made whatever the record, and the boundary says so and lets the provider take in the
// card's reports of it (setCardCatchUp) before it answers.
//
// Usage (at a request's boundary):
//     fwk::dvapi::ClientChange change;
//     ... the request ...
//     if (change.unrecorded()) ... answer change.reason() ...
//
// Scopes nest: an inner scope (a provider that calls another provider's method) shares the
// outermost one, which alone answers. Threads: a scoped object of one thread; each thread has its
// own scopes.

#include <cstdint>
#include <string>
#include <vector>

namespace fwk::dvapi {

class ClientChange {
public:
    ClientChange();
    ~ClientChange();
    ClientChange(ClientChange const&) = delete;
    ClientChange& operator=(ClientChange const&) = delete;

    // The outermost scope open on the calling thread, or null.
    static ClientChange* current();
    // Whether this scope is the outermost one of its thread (the one that answers).
    bool outermost() const { return m_Shared == this; }

    // A record of the request did not reach the disk; `why` says what could not be written and
    // why (the first such note of the request is kept).
    static void noteUnrecorded(std::string const& why);
    // The request sent controller `ctrlId` a command that may change it.
    static void noteCardChanged(std::uint32_t ctrlId);

    bool unrecorded() const { return !m_Shared->m_Why.empty(); }
    std::string const& reason() const { return m_Shared->m_Why; }
    bool cardChanged() const { return !m_Shared->m_Changed.empty(); }
    std::vector<std::uint32_t> const& changedControllers() const { return m_Shared->m_Changed; }

    // What brings the provider in step with the card's reports of the changes a request made
    // (the controller ids), before a request whose record failed answers: the storage adapter sets
    // it while it runs (null: nothing to wait for). Called with no lock held.
    using CardCatchUp = void (*)(std::vector<std::uint32_t> const& ctrlIds);
    static void setCardCatchUp(CardCatchUp catchUp);
    // Runs the catch-up for the controllers this scope's request changed; nothing when it changed
    // none or no catch-up is set.
    void catchUpWithTheCard() const;

private:
    ClientChange* m_Shared;  // the outermost scope of the thread (this one when it is that)
    std::string m_Why;
    std::vector<std::uint32_t> m_Changed;
};

} // namespace fwk::dvapi

#endif // FWK_DVAPI_CLIENTCHANGE_H
