// The refusals of the SpareDriveAndJob classes' methods (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

std::vector<RefusalRow> spareDriveAndJobRefusals() {
    return {};
}

} // namespace refusaltest
