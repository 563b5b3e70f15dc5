// The repository's restore factory until the storage adapter, which owns the real one, is linked
// into this library: a weak definition that knows no class, so persisted objects are skipped at
// restore (the repository ignores names its factory does not know). The storage adapter's strong
// definition replaces it without a change here.

#include "fwk/dvapi/DeviceAdapterIntf.h"

namespace fwk {
namespace dvapi {

__attribute__((weak)) fwk::dtype::RepositoryObject* DeviceAdapterIntf::getObjectInstance(std::string) {
    return nullptr;
}

} // namespace dvapi
} // namespace fwk
