#ifndef FWK_REP_REPOSITORYMANAGEMENTINTF_H
#define FWK_REP_REPOSITORYMANAGEMENTINTF_H

// Static management operations of the repository: start-up, shut-down, writing the repository
// file on demand (the support service's checkpoint) and restoring it.
//
// Threads: persist() may run on any thread (writers of the file are serialised); the others run
// on the provider's start-up or unload thread.

namespace fwk {
namespace rep {

class RepositoryManagementIntf {
public:
    // Repository::createInstance().
    static void startup();
    // Repository::cleanup().
    static void shutdown();
    // Writes DATA_DIR/repository.xml now. Never throws for a failed write (traced at ERROR);
    // throws "Invalid m_Instance" when there is no repository. Must not be called while the
    // calling thread holds a RepositoryReadLock.
    static void persist();
    // Reads DATA_DIR/repository.xml into the repository (meant for an empty repository).
    static void restore();
};

} // namespace rep
} // namespace fwk

#endif // FWK_REP_REPOSITORYMANAGEMENTINTF_H
