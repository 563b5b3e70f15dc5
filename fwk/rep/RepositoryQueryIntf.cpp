#include "fwk/rep/RepositoryQueryIntf.h"

#include "env/QelaException.h"

namespace fwk::rep {

RepositoryQueryIntf* RepositoryQueryIntf::m_RepositoryQueryIntf_Instance = nullptr;

// Called outside the repository's lifetime the facade fails a check instead of dereferencing null.
RepositoryQueryIntf* RepositoryQueryIntf::queryInstance() {
    QVK_VERIFY(RepositoryQueryIntf::m_RepositoryQueryIntf_Instance != nullptr,
               "RepositoryQueryIntf", "Invalid m_RepositoryQueryIntf_Instance");
    return RepositoryQueryIntf::m_RepositoryQueryIntf_Instance;
}

} // namespace fwk::rep
