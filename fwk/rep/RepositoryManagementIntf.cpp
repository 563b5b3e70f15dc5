#include "fwk/rep/RepositoryManagementIntf.h"

#include "fwk/rep/Repository.h"

namespace fwk {
namespace rep {

void RepositoryManagementIntf::startup() { Repository::createInstance(); }

void RepositoryManagementIntf::shutdown() { Repository::cleanup(); }

void RepositoryManagementIntf::persist() { Repository::Instance()->persistData(); }

void RepositoryManagementIntf::restore() { Repository::Instance()->recoverPersistedObjects(); }

} // namespace rep
} // namespace fwk
