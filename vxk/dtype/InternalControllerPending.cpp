// Operations of the controller object whose working forms are not built yet. Until they are, each
// answers as a base form that refuses does: an ERROR trace "<name>: Object not found." and
// env::QelaException code 2 "Object not found: " naming the class. A working form replaces its
// line here (delete the line when adding the operation's own source).

#include "env/FunctionLogger.h"
#include "vxk/dtype/InternalController.h"

namespace vxk {
namespace dtype {

#define QVK_PENDING(name) refuse("InternalController::" name, "InternalController", __LINE__, __FILE__)

// Volume creation.
uint32_t InternalController::createVolume(std::string, StorageVolumeDescriptor&, int&, std::string&) {
    QVK_PENDING("createVolume");
}


#undef QVK_PENDING

}  // namespace dtype
}  // namespace vxk
