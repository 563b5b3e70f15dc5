// The refusals of the creations and modifications a client sends (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

std::vector<WriteRow> writeRefusals() {
    return {};
}

} // namespace refusaltest
