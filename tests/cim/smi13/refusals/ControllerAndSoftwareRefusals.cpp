// The refusals of the ControllerAndSoftware classes' methods (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

std::vector<RefusalRow> controllerAndSoftwareRefusals() {
    return {};
}

} // namespace refusaltest
