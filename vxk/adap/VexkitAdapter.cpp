#include "vxk/adap/VexkitAdapter.h"

#include <map>

#include "env/Lock.h"
#include "env/Mutex.h"

namespace vxk {
namespace adap {

namespace {

struct Registry {
    env::Mutex mutex;
    std::map<uint32_t, VexKitFacade*> facades;  // guarded by mutex; key: the family's top byte
};

Registry& registry() {
    static Registry instance;
    return instance;
}

uint32_t familyOf(uint32_t controllerId) { return controllerId >> 24; }

}  // namespace

VexKitFacade* VexkitAdapter::getFacadeInstance(uint32_t controllerId) {
    Registry& r = registry();
    env::Lock lock(&r.mutex);
    auto found = r.facades.find(familyOf(controllerId));
    return found == r.facades.end() ? nullptr : found->second;
}

void VexkitAdapter::setFacadeInstance(uint32_t controllerId, VexKitFacade* facade) {
    Registry& r = registry();
    env::Lock lock(&r.mutex);
    if (facade == nullptr)
        r.facades.erase(familyOf(controllerId));
    else
        r.facades[familyOf(controllerId)] = facade;
}

}  // namespace adap
}  // namespace vxk
