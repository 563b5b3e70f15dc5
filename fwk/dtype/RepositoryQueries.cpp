// The operations of the value types that read the repository. Kept apart so that only programs
// that use them need the repository linked.

#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/System.h"

#include <list>
#include <memory>

namespace fwk::dtype {

void RepositoryObject::setTLS(OID systemOid) {
    if (m_TopLevelSystem != nullptr)
        return;
    RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(systemOid, true);
    TopLevelSystem* system = dynamic_cast<TopLevelSystem*>(stored);
    if (system != nullptr)
        m_TopLevelSystem = system;
}

unsigned long long JobComponent::getJobCounter() {
    env::FunctionLogger fl(QVK_FUNCTION_NAME("getJobCounter"));
    // No lock is held while the repository is queried; the counter itself is atomic.
    std::unique_ptr<std::list<RepositoryObject*>> systems(fwk::rep::RepositoryQueryIntf::getAllTopLevelSystems());
    if (systems != nullptr) {
        for (RepositoryObject* object : *systems) {
            TopLevelSystem* system = dynamic_cast<TopLevelSystem*>(object);
            if (system == nullptr)
                continue;
            std::unique_ptr<std::list<RepositoryObject*>> jobs(fwk::rep::RepositoryQueryIntf::getJobs(system));
            if (jobs == nullptr)
                continue;
            for (RepositoryObject* job : *jobs) {
                if (job == nullptr)
                    continue;
                raiseJobCounter(env::System::stringToUnsignedLongLong(job->getValueAttributeStr(JOB_ID_KEY)));
            }
        }
    }
    return m_JobCounter.fetch_add(1);
}

} // namespace fwk::dtype
