// The refusals of the ConfigurationService classes' methods (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

std::vector<RefusalRow> configurationServiceRefusals() {
    return {};
}

} // namespace refusaltest
