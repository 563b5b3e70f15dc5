/*
 * Decides which RAID levels this controller class accepts by searching a fixed list that only this
 * file can see.
 */
#include "vxk/dtype/QuorvanHba.h"

#include "env/FunctionLogger.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk::dtype {

namespace {
// The order has no effect on the answer; a level left out is refused, since the search falls
// through to false.
constexpr InternalController::RAIDLevel QV_ACCEPTED_LEVELS[] = {InternalController::RAID_0, InternalController::RAID_1, InternalController::RAID_5, InternalController::RAID_6, InternalController::RAID_10, InternalController::RAID_50, InternalController::RAID_60, InternalController::RAID_R1EC};
}  // namespace

bool QuorvanHba::validateRaidLevel(RAIDLevel level) {
    env::FunctionLogger fl("QuorvanHba::validateRaidLevel");
    for (RAIDLevel accepted : QV_ACCEPTED_LEVELS)
        if (accepted == level) return true;
    return false;
}

}  // namespace vxk::dtype
