#include "vxk/dtype/RombController.h"

#include "env/FunctionLogger.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk {
namespace dtype {

namespace {
constexpr InternalController::RAIDLevel ROMB_ACCEPTED_LEVELS[] = {InternalController::RAID_0, InternalController::RAID_1, InternalController::RAID_1E};
}  // namespace

bool RombController::validateRaidLevel(RAIDLevel level) {
    env::FunctionLogger fl("RombController::validateRaidLevel");
    for (RAIDLevel accepted : ROMB_ACCEPTED_LEVELS)
        if (accepted == level) return true;
    return false;
}

}  // namespace dtype
}  // namespace vxk
