#ifndef FWK_REP_REPOSITORYMANAGEMENTINTF_H
#define FWK_REP_REPOSITORYMANAGEMENTINTF_H

// Static management operations of the repository: start-up, shut-down, writing the repository
// file on demand (the support service's checkpoint) and restoring it; and the hooks that run at
// the start of the repository's clean-up, so that what works on the repository's objects (the
// job monitor's thread) stops before they are freed, without the repository knowing it.
//
// The four operations are defined with the repository (qvk_fwk_rep); the hooks live in the
// interface library (qvk_fwk_repintf), which the repository's users can register with without
// the repository depending on them.
//
// Threads: persist(), persistWrittenInPlace() and persistNow() may run on any thread (writers of
// the file are serialised); the others run
// on the provider's start-up or unload thread. Hooks may be registered from any thread.

#include "fwk/dtype/OID.h"

#include <chrono>
#include <vector>

namespace fwk::rep {

class RepositoryManagementIntf {
public:
    // Repository::createInstance().
    static void startup();
    // Repository::cleanup().
    static void shutdown();
    // Writes DATA_DIR/repository.xml now. Never throws for a failed write (traced at ERROR; a
    // client's change on the calling thread, fwk::dvapi::ClientChange, learns that it was not
    // written); throws "Invalid m_Instance" when there is no repository. Must not be called while
    // the calling thread holds a RepositoryReadLock.
    static void persist();
    // Reads DATA_DIR/repository.xml into the repository (meant for an empty repository).
    static void restore();
    // For a process that ends without the repository's clean-up (a server's stop while a request
    // still runs): what was written in place onto persistent objects since they were last written
    // goes to the disk now, as the clean-up would write it (a journal record, or a fold when the
    // journal cannot take it). Nothing without a repository; never throws (a failure is traced at
    // ERROR). Must not be called while the calling thread holds a RepositoryReadLock.
    static void persistWrittenInPlace();
    // The same with a bound: neither the file nor the repository's lock is waited for past the
    // steady clock's `until`; what cannot be written by then is not (traced at ERROR). For a
    // process's end, which must not wait behind a reader that does not let go.
    static void persistWrittenInPlace(std::chrono::steady_clock::time_point until);
    // Puts on the disk, before it returns, what was written in place onto the stored persistent
    // objects of `oids` (the record of a method's call on its job, before the method answers): one
    // journal record of them as they stand, flushed together with the commits that wait for their
    // flush at the same time, or a fold when the journal cannot take it. It waits its turn among the
    // commits (a commit under way ends first; what it records is then covered), never inside one.
    // Nothing without a repository, or for objects nothing was written onto since they were last
    // written; never throws (a failure is traced at ERROR, and a client's change on the calling
    // thread, fwk::dvapi::ClientChange, learns that the record is not on the disk). Must not be
    // called while the calling thread holds a RepositoryReadLock or has a transaction open (it
    // then writes nothing, traced).
    static void persistNow(std::vector<fwk::dtype::OID> const& oids);

    // A function run before the repository's clean-up frees anything. It must not throw and must
    // not hold a repository or distributor lock when it returns.
    typedef void (*PreCleanupHook)();
    // Adds `hook`, once: registering a hook again changes nothing. Hooks stay registered (a
    // clean-up with nothing to stop is the hook's own business) and run in registration order.
    static void registerPreCleanupHook(PreCleanupHook hook);
    // Runs every registered hook; called by the repository's clean-up. A hook may register
    // another; that one runs at the next clean-up.
    static void runPreCleanupHooks();
};

} // namespace fwk::rep

#endif // FWK_REP_REPOSITORYMANAGEMENTINTF_H
