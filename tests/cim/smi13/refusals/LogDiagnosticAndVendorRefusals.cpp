// The refusals of the LogDiagnosticAndVendor classes' methods (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

std::vector<RefusalRow> logDiagnosticAndVendorRefusals() {
    return {};
}

} // namespace refusaltest
