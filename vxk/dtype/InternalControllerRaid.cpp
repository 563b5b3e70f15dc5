// RAID-level rules: which levels a controller can build from a drive count, and its drive-count
// minimums, read from the controller information's support bits and drive-limit words.

#include <climits>
#include <cstdint>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk::dtype {

namespace {

// Index of a drive-limits word in _QV_CTRL_INFO::raidLevelDriveLimits (byte 1888 + 2 x index).
enum LimitWord : uint8_t {
    LIMITS_RAID0 = 0,          // 1888
    LIMITS_RAID1 = 1,          // 1890
    LIMITS_RAID5 = 2,          // 1892
    LIMITS_RAID1E = 3,         // 1894, also R1-EC
    LIMITS_RAID6 = 4,          // 1896
    LIMITS_RAID10 = 5,         // 1898
    LIMITS_RAID50 = 6,         // 1900
    LIMITS_RAID60 = 7,         // 1902
    LIMITS_RAID1_WIDE = 8,     // 1904: RAID 1 on more than 2 drives
    LIMITS_RAID10_WIDE = 9     // 1906: RAID 10 on more than 4 drives
};

// Which support byte a rule tests.
enum SupportByte : uint8_t { SUPPORT_LEVELS = 0, SUPPORT_LEVELS2 = 1 };  // bytes 1500, 1501

constexpr int NO_FLOOR = INT_MIN;

// One step of the highest-level search; the steps are tried in table order and the first that
// passes answers. The order is the product's: RAID 1E (answered as 114) first, RAID 10 before 6.
struct MaxLevelRule {
    SupportByte byte;
    uint8_t bit;
    int moreThan;  // the drive count must exceed it (NO_FLOOR: no condition)
    LimitWord limits;
    int level;
};

constexpr MaxLevelRule MAX_LEVEL_RULES[] = {
    {SUPPORT_LEVELS, 3, NO_FLOOR, LIMITS_RAID1E, InternalController::RAID_1E_RLQ0},
    {SUPPORT_LEVELS, 7, NO_FLOOR, LIMITS_RAID60, InternalController::RAID_60},
    {SUPPORT_LEVELS, 6, NO_FLOOR, LIMITS_RAID50, InternalController::RAID_50},
    {SUPPORT_LEVELS2, 3, 4, LIMITS_RAID10_WIDE, InternalController::RAID_10},
    {SUPPORT_LEVELS, 5, NO_FLOOR, LIMITS_RAID10, InternalController::RAID_10},
    {SUPPORT_LEVELS, 4, NO_FLOOR, LIMITS_RAID6, InternalController::RAID_6},
    {SUPPORT_LEVELS, 2, NO_FLOOR, LIMITS_RAID5, InternalController::RAID_5},
    {SUPPORT_LEVELS2, 2, 2, LIMITS_RAID1_WIDE, InternalController::RAID_1},
    {SUPPORT_LEVELS, 1, NO_FLOOR, LIMITS_RAID1, InternalController::RAID_1},
    {SUPPORT_LEVELS, 0, NO_FLOOR, LIMITS_RAID0, InternalController::RAID_0},
};

// The limits word of a level for the minimum rules. A controller-line controller uses the wide
// word of RAID 1 and RAID 10 when the count exceeds `wideAbove`; the minimum-count query always
// uses the basic word.
struct MinimumRule {
    int level;
    LimitWord basic;
    bool hasWide;
    LimitWord wide;
    int wideAbove;
};

constexpr MinimumRule MINIMUM_RULES[] = {
    {InternalController::RAID_0, LIMITS_RAID0, false, LIMITS_RAID0, 0},
    {InternalController::RAID_1, LIMITS_RAID1, true, LIMITS_RAID1_WIDE, 2},
    {InternalController::RAID_5, LIMITS_RAID5, false, LIMITS_RAID5, 0},
    {InternalController::RAID_6, LIMITS_RAID6, false, LIMITS_RAID6, 0},
    {InternalController::RAID_10, LIMITS_RAID10, true, LIMITS_RAID10_WIDE, 4},
    {InternalController::RAID_1E, LIMITS_RAID1E, false, LIMITS_RAID1E, 0},
    {InternalController::RAID_50, LIMITS_RAID50, false, LIMITS_RAID50, 0},
    {InternalController::RAID_60, LIMITS_RAID60, false, LIMITS_RAID60, 0},
    {InternalController::RAID_R1EC, LIMITS_RAID1E, false, LIMITS_RAID1E, 0},
};

MinimumRule const* minimumRuleOf(int level) {
    for (MinimumRule const& rule : MINIMUM_RULES)
        if (rule.level == level) return &rule;
    return nullptr;
}

// A limits word: minimum drive count in bits 0-3, maximum in bits 4-15.
int minimumOf(uint16_t word) { return word & 0x0F; }
int maximumOf(uint16_t word) { return word >> 4; }
bool fits(uint16_t word, int driveCount) { return minimumOf(word) <= driveCount && driveCount <= maximumOf(word); }

// The controller information, or null after an ERROR trace when it cannot be read. The record is
// 2 KiB, so it lives on the heap.
std::unique_ptr<_QV_CTRL_INFO> readInfo(InternalController& controller, char const* name) {
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    uint32_t const status = ctrl::withFacade(controller, name, [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.getControllerInfo(id, *info);
    });
    if (status != 0) {
        env::Trace::traceErrorFormat("%s - Failed to get controller info!", name);
        return nullptr;
    }
    return info;
}

}  // namespace

int InternalController::getMaxPossibleRaidLevel(int driveCount) {
    env::FunctionLogger fl("InternalController::getMaxPossibleRaidLevel");
    std::unique_ptr<_QV_CTRL_INFO> info = readInfo(*this, fl.name());
    if (!info) return RAID_RULE_FAILED;
    uint8_t const support[] = {info->raidLevels, info->raidLevels2};
    for (MaxLevelRule const& rule : MAX_LEVEL_RULES) {
        if ((support[rule.byte] & (1u << rule.bit)) == 0) continue;
        if (rule.moreThan != NO_FLOOR && driveCount <= rule.moreThan) continue;
        if (fits(info->raidLevelDriveLimits[rule.limits], driveCount)) return rule.level;
    }
    return RAID_LEVEL_NONE;
}

bool InternalController::checkDrives(int raidLevel, int driveCount) {
    env::FunctionLogger fl("InternalController::checkDrives");
    MinimumRule const* rule = minimumRuleOf(raidLevel);
    std::unique_ptr<_QV_CTRL_INFO> info = readInfo(*this, fl.name());
    if (!info || rule == nullptr) return false;
    bool const wide = rule->hasWide && isQVController() && driveCount > rule->wideAbove;
    return driveCount >= minimumOf(info->raidLevelDriveLimits[wide ? rule->wide : rule->basic]);
}

int InternalController::getMinDrivesForRaidLevel(int raidLevel) {
    env::FunctionLogger fl("InternalController::getMinDrivesForRaidLevel");
    std::unique_ptr<_QV_CTRL_INFO> info = readInfo(*this, fl.name());
    if (!info) return RAID_RULE_FAILED;
    MinimumRule const* rule = minimumRuleOf(raidLevel);
    return rule == nullptr ? RAID_LEVEL_NONE : minimumOf(info->raidLevelDriveLimits[rule->basic]);
}

bool InternalController::validateRaidLevel(RAIDLevel) {
    refuse("InternalController::validateRaidLevel()", "InternalController", __LINE__, __FILE__);
}

}  // namespace vxk::dtype
