#include "vxk/adap/VexkitAdapter.h"

#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "vxk/adap/VexKitFacade.h"

#include <map>

namespace vxk {
namespace adap {

namespace {

struct Directory {
    env::Mutex mutex;
    std::map<uint8_t, VexKitFacade*> facades;  // guarded by mutex; not owned
};

Directory& directory() {
    static Directory* const instance = new Directory();
    return *instance;
}

} // namespace

VexKitFacade* VexkitAdapter::findFacade(uint32_t controllerId) {
    Directory& dir = directory();
    env::Lock lock(&dir.mutex);
    auto it = dir.facades.find(static_cast<uint8_t>(controllerId >> 24));
    return it == dir.facades.end() ? nullptr : it->second;
}

VexKitFacade* VexkitAdapter::getFacadeInstance(uint32_t controllerId) {
    VexKitFacade* facade = findFacade(controllerId);
    QVK_VERIFY(facade != nullptr, "VexkitAdapter::getFacadeInstance", "facade not found",
               std::to_string(controllerId));
    return facade;
}

void VexkitAdapter::registerFacade(uint8_t family, VexKitFacade* facade) {
    Directory& dir = directory();
    env::Lock lock(&dir.mutex);
    if (facade == nullptr)
        dir.facades.erase(family);
    else
        dir.facades[family] = facade;
}

// ---- base facade: nothing offered ----

unsigned VexKitFacade::getBBUStatus(uint32_t, _QV_BBU_STATUS&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getBBUCapacityInfo(uint32_t, _QV_BBU_CAPACITY_INFO&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getBBUDesignInfo(uint32_t, _QV_BBU_DESIGN_INFO&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getBBUProperties(uint32_t, _QV_BBU_PROPERTIES&) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getBBUFRUInfo(uint32_t, char (&)[32]) { return NOT_SUPPORTED; }
unsigned VexKitFacade::getEsmFRUandSRNo(uint32_t, uint32_t, std::string&, std::string&, std::string&) {
    return NOT_SUPPORTED;
}

} // namespace adap
} // namespace vxk
