// The refusals of the PoolAndVolume classes' methods (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

std::vector<RefusalRow> poolAndVolumeRefusals() {
    return {};
}

} // namespace refusaltest
