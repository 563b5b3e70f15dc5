#ifndef VXK_DTYPE_JOBCOMPONENTS_H
#define VXK_DTYPE_JOBCOMPONENTS_H

// The job object classes of the storage layer, one per kind of long-running controller
// operation. Each is persisted, so a job survives a restart: the repository re-creates it through
// the default constructor and fills it from the repository file. The job subsystem adds each
// class's filling constructors, its state updates and its progress queries to these classes.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "fwk/dtype/JobComponent.h"

namespace vxk {
namespace dtype {

// Common part: a persisted job with the base forms of the job operations.
class StorageJobComponent : public fwk::dtype::JobComponent {
public:
    StorageJobComponent() = default;
    StorageJobComponent(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : JobComponent(oid, system) {}
    bool persist() override { return true; }
};

#define QVK_JOB_CLASS(Name)                                                                 \
    class Name : public StorageJobComponent {                                               \
    public:                                                                                 \
        Name() = default;                                                                   \
        Name(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system)                       \
            : StorageJobComponent(oid, system) {}                                           \
    }

QVK_JOB_CLASS(LdInitializationJobComponent);
QVK_JOB_CLASS(SelfCheckJobComponent);
QVK_JOB_CLASS(PdRebuildJobComponent);
QVK_JOB_CLASS(CheckConsistencyJobComponent);
QVK_JOB_CLASS(LdReconstructionJobComponent);
QVK_JOB_CLASS(LdPoolExpansionJobComponent);
QVK_JOB_CLASS(BadBlockScanJobComponent);
QVK_JOB_CLASS(ForegroundInitializationJobComponent);
QVK_JOB_CLASS(BackgroundInitializationJobComponent);
QVK_JOB_CLASS(CopybackJobComponent);
QVK_JOB_CLASS(DiskDefaultDiagnosticJobComponent);
QVK_JOB_CLASS(PdSecureEraseJobComponent);
QVK_JOB_CLASS(LdSecureEraseJobComponent);

#undef QVK_JOB_CLASS

} // namespace dtype
} // namespace vxk

#endif // VXK_DTYPE_JOBCOMPONENTS_H
