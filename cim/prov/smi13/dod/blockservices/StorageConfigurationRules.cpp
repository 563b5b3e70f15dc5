#include "cim/prov/smi13/dod/blockservices/StorageConfigurationRules.h"

#include "cim/adap/CimException.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

#include <exception>
#include <initializer_list>

namespace cim::prov::smi13::dod::blockservices {

namespace {

using Descriptor = vxk::dtype::InternalController::PoolDescriptor;

// The redundancy rows of a goal, first match wins (P = PackageRedundancyGoal, D =
// DataRedundancyGoal; a null stripe length matches any).
struct RedundancyRow {
    const char* package;
    const char* data;
    const char* stripeLength;
    int level;
};
const RedundancyRow REDUNDANCY_ROWS[] = {
    {"0", "1", nullptr, 0},
    {"1", "2", nullptr, 1},
    {"1", "1", "2", 207},
    {"1", "1", nullptr, 5},
    {"2", "1", nullptr, 6},
};

int levelOfRedundancy(const GoalValues& goal) {
    for (RedundancyRow const& row : REDUNDANCY_ROWS)
        if (goal.packageRedundancy == row.package && goal.dataRedundancy == row.data &&
            (row.stripeLength == nullptr || goal.stripeLength == row.stripeLength))
            return row.level;
    return -1;
}

// The drive counts a level accepts: N drives, S spans.
struct CountRow {
    int level;
    const char* name;  // in the success trace
    bool (*accepts)(int n, unsigned long long s);
    int (*minimum)(unsigned long long s);
};
bool multipleOfSpans(int n, unsigned long long s) { return s != 0 && static_cast<unsigned long long>(n) % s == 0; }
const CountRow COUNT_ROWS[] = {
    {0, "RAID 0", [](int n, unsigned long long) { return n > 0; }, [](unsigned long long) { return 1; }},
    {1, "RAID 1", [](int n, unsigned long long) { return n > 1 && n % 2 == 0; }, [](unsigned long long) { return 2; }},
    {5, "RAID 5", [](int n, unsigned long long) { return n > 2; }, [](unsigned long long) { return 3; }},
    {6, "RAID 6", [](int n, unsigned long long) { return n > 2; }, [](unsigned long long) { return 3; }},
    {10, "RAID 10",
     [](int n, unsigned long long s) { return n >= 0 && static_cast<unsigned long long>(n) >= 2 * s && multipleOfSpans(n, s); },
     [](unsigned long long s) { return static_cast<int>(2 * s); }},
    {50, "RAID 50",
     [](int n, unsigned long long s) { return n >= 0 && static_cast<unsigned long long>(n) >= 3 * s && multipleOfSpans(n, s); },
     [](unsigned long long s) { return static_cast<int>(3 * s); }},
    {60, "RAID 60",
     [](int n, unsigned long long s) { return n >= 0 && static_cast<unsigned long long>(n) >= 3 * s && multipleOfSpans(n, s); },
     [](unsigned long long s) { return static_cast<int>(3 * s); }},
    {207, "RAID 1E-EC", [](int n, unsigned long long) { return n > 1; }, [](unsigned long long) { return 2; }},
};

bool isSpannedName(const std::string& name) { return name == "RAID10" || name == "RAID50" || name == "RAID60"; }

} // namespace

int raidLevelOfGoal(const GoalValues& goal, int driveCount, unsigned& spanCount,
                    const std::function<bool()>& treatR1EAsR10, const char* context) {
    int level = levelOfRedundancy(goal);
    if (level == -1 || level == 0)
        return level;
    unsigned long long const n = static_cast<unsigned int>(driveCount);
    unsigned long long const l = env::System::stringToUnsignedInt(goal.stripeLength);
    if (l == 0) {
        // A stripe of no drives has no layout: refused like a redundancy outside the table.
        env::Trace::traceErrorFormat("%s -  Insufficient Drives for given ExtentStripeLength: %d", context, 0);
        return -1;
    }
    if (n < l) {
        env::Trace::traceErrorFormat("%s -  Insufficient Drives for given ExtentStripeLength: %d", context,
                                     static_cast<int>(l));
        return -1;
    }
    if (n / l == 0)
        return level;
    bool const multiple = n % l == 0 && n != l;
    if (isSpannedName(goal.elementName) && !multiple) {
        env::Trace::traceErrorFormat("%s -  Insufficient Drives for given ExtentStripeLength: %d", context,
                                     static_cast<int>(l));
        return -1;
    }
    bool const spanned = multiple;
    bool const askedSpans = goal.isSpan == "TRUE";
    if (!spanned && askedSpans) {
        env::Trace::traceErrorFormat("%s -  Cannot create configuration for given ExtentStripeLength and Number of Drives: %d",
                                     context, driveCount);
        return -1;
    }
    switch (level) {
    case 1:
        if (n / l > 1 || goal.elementName == "RAID10") {
            if (treatR1EAsR10() && goal.elementName == "RAID1E") {
                level = 10;
            } else if (goal.elementName == "RAID10" || spanned) {
                spanCount = static_cast<unsigned>(n / l);
                level = 10;
            }
        }
        break;
    case 5:
    case 6: {
        const char* const spannedName = level == 5 ? "RAID50" : "RAID60";
        if (goal.elementName == spannedName || (goal.generated && askedSpans && spanned)) {
            spanCount = static_cast<unsigned>(n / l);
            level = level == 5 ? 50 : 60;
        }
        break;
    }
    case 207:
        break;
    default:
        env::Trace::traceDebugFormat("%s: The storageSetting object does not have a valid RAID level.", context);
        throw cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, "Invalid Raid level", __LINE__, __FILE__);
    }
    return level;
}

void setRAIDLevel(int level, Descriptor& descriptor, int& minimum, int driveCount) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::setRAIDLevel");
    try {
        env::Trace::traceDebugFormat("%s: Raid LEVEL input: %d", fl.name(), level);
        unsigned long long const spans = descriptor.spanDepth;
        for (CountRow const& row : COUNT_ROWS) {
            if (row.level != level)
                continue;
            if (!row.accepts(driveCount, spans)) {
                env::Trace::traceDebugFormat(level == 0 ? "%s: Drives are not available for specified Goal."
                                                        : "%s: Drives are not available for the specified Goal.",
                                             fl.name());
                throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER, "Invalid Parameter",
                                              __LINE__, __FILE__);
            }
            minimum = row.minimum(spans);
            env::Trace::traceDebugFormat("%s: Setting raid level...%s", fl.name(), row.name);
            descriptor.raidLevel = static_cast<vxk::dtype::InternalController::RAIDLevel>(level);
            return;
        }
        env::Trace::traceDebugFormat("%s: The storageSetting object does not have a valid RAID level.", fl.name());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Invalid Raid level", __LINE__, __FILE__);
    } catch (const cim::adap::CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw;
    } catch (const env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "QelaException", __LINE__, __FILE__);
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "unexpected exception", __LINE__,
                                      __FILE__);
    }
}

std::string normalisedBlockSize(const std::string& userDataBlockSize) {
    return userDataBlockSize == "0" || userDataBlockSize == "512" ? "512" : "4096";
}

namespace {

// Drive categories: 0 HDD, 1 SSD, 2 SAS, 3 SATA (not SSD), 4 SAS HDD, 5 SATA HDD, 6 SAS SSD, 7
// SATA SSD, 8 the third media kind. Media 0 HDD, 1 SSD, 2 third kind; interface 2 SAS, 3 SATA.
bool meets(int category, long long m, long long i) {
    switch (category) {
    case 0: return m == 0;
    case 1: return m == 1;
    case 2: return i == 2;
    case 3: return i == 3 && m != 1;
    case 4: return m == 0 && i == 2;
    case 5: return m == 0 && i == 3;
    case 6: return m == 1 && i == 2;
    case 7: return m == 1 && i == 3;
    case 8: return m == 2;
    default: return false;
    }
}

constexpr std::uint32_t bits(std::initializer_list<int> categories) {
    std::uint32_t set = 0;
    for (int c : categories)
        set |= 1u << c;
    return set;
}

// Categories in force by (116, 115, 113), indexed 4 * A + 2 * B + C.
constexpr std::uint32_t IN_FORCE[8] = {
    bits({4, 5, 6, 7, 8}), bits({0, 6, 7, 8}), bits({1, 4, 5, 8}), bits({0, 1, 8}),
    bits({2, 3, 8}),       bits({0, 6, 7, 8}), bits({1, 4, 5, 8}), 0,
};

} // namespace

std::uint32_t categoriesInForce(const MixingFlags& flags) {
    return IN_FORCE[(flags.ssdHddMix ? 4 : 0) + (flags.ssdMix ? 2 : 0) + (flags.sasSataMix ? 1 : 0)];
}

int categoryOf(long long mediaType, long long interfaceType, std::uint32_t inForce) {
    int found = -1;
    for (int category = 0; category <= 8; ++category)
        if ((inForce & (1u << category)) != 0 && meets(category, mediaType, interfaceType))
            found = category;
    return found;
}

Mixing mixingOf(const MixingFlags& flags, const std::vector<std::pair<long long, long long>>& drives) {
    std::uint32_t const inForce = categoriesInForce(flags);
    if (inForce == 0)
        return Mixing::ALLOWED;
    std::uint32_t used = 0;
    for (auto const& drive : drives) {
        int const category = categoryOf(drive.first, drive.second, inForce);
        if (category < 0)
            return Mixing::INVALID_DRIVE;
        used |= 1u << category;
    }
    return (used & (used - 1)) != 0 ? Mixing::MISMATCH : Mixing::ALLOWED;
}

unsigned piVerdict(const PiFacts& facts, const char* context) {
    if (facts.goal == 0) {
        env::Trace::traceDebugFormat("%s -Non PI type pool", context);
        return 0;
    }
    if (!facts.supported) {
        env::Trace::traceDebugFormat("%s - Ctrl does NOT support PI", context);
        env::Trace::traceDebugFormat("%s - Goal has PIType: %d !!", context, static_cast<int>(facts.goal));
        return 5;
    }
    env::Trace::traceDebugFormat("%s -Ctrl support PI", context);
    if (!facts.enabled) {
        env::Trace::traceDebugFormat("%s - PI is disabled on the controller ", context);
        return 5;
    }
    if (facts.goal != 2) {
        env::Trace::traceDebugFormat("%s -PIType currently should be only 2 ", context);
        return 5;
    }
    if (facts.notEligible) {
        env::Trace::traceDebugFormat("%s -PIType in Goal: %d and PD Not PIEligible", context, static_cast<int>(facts.goal));
        return 5;
    }
    if (facts.mismatch) {
        env::Trace::traceDebugFormat("%s -PD and Goal PItype mismatch!! PIType in Goal: %d and PIType in PD: %d", context,
                                     static_cast<int>(facts.goal), static_cast<int>(facts.drivePiType));
        return 5;
    }
    return 0;
}

Securing securingOf(const std::string& encryption, const ControllerSecurity& security) {
    if (encryption != "2")
        return Securing::NONE;
    if (security.supportSecurity && security.useFdeOnly)
        return security.lockKeyAssigned ? Securing::DRIVES : Securing::NO_KEY;
    if (security.supportSecurity)
        return security.lockKeyAssigned && security.allowCtrlEncryption ? Securing::CONTROLLER : Securing::NO_KEY;
    return Securing::NOT_SUPPORTED;
}

// ---- volumes ----

namespace {

// 0 / 1 / 2 of a read or write usage give the policies 1 / 2 / 0; -1 outside the table.
int volumeCachePolicyOf(long long usage) {
    switch (usage) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 0;
    default: return -1;
    }
}

} // namespace

CacheRefusal cacheOfGoal(long long cacheUsage, long long readUsage, long long writeUsage, CacheSettings& cache) {
    if (cacheUsage == 0 || cacheUsage == 1) {
        int const read = volumeCachePolicyOf(readUsage);
        if (read < 0)
            return CacheRefusal::READ;
        cache.readPolicy = read;
    }
    if (cacheUsage == 0 || cacheUsage == 2) {
        int const write = volumeCachePolicyOf(writeUsage);
        if (write < 0)
            return CacheRefusal::WRITE;
        cache.writePolicy = write;
    }
    if (cacheUsage < 0 || cacheUsage > 3)
        return CacheRefusal::USAGE;
    cache.cacheUsage = static_cast<int>(cacheUsage);
    return CacheRefusal::NONE;
}

int findBestFittingBlock(const std::vector<unsigned long long>& blocks, long long need, const char* context) {
    int best = -1;
    long long bestDifference = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        env::Trace::traceDebugFormat("%s: Entered the FreeSpace vector iteration", context);
        long long const difference = static_cast<long long>(blocks[i]) - need;
        if (difference < 0)
            continue;
        env::Trace::traceDebugFormat("%s: SizeDifference: %lld", context, difference);
        if (best < 0 || difference < bestDifference) {
            best = static_cast<int>(i);
            bestDifference = difference;
        }
    }
    env::Trace::traceDebugFormat("%s: Index: %d", context, best);
    return best;
}

namespace {

// The data drives of a layout; 0 or less when it has none. -1 for a level outside the table.
long long volumeDataDrivesOf(int raidLevel, long long drives, long long spans) {
    switch (raidLevel) {
    case 5: return drives - 1;
    case 6: return drives - 2;
    case 50: return drives - spans;
    case 60: return drives - 2 * spans;
    default: return drives;
    }
}

} // namespace

long long volumeShareOfDrive(long long size, int raidLevel, long long drives, long long spans) {
    switch (raidLevel) {
    case 0: case 1: case 5: case 6: case 10: case 18: case 50: case 60: case 207: break;
    default: return -2;
    }
    long long const data = volumeDataDrivesOf(raidLevel, drives, spans);
    if (drives <= 0 || data <= 0)
        return -1;
    switch (raidLevel) {
    case 1: case 10: case 18: case 207: return (2 * size) / drives;
    default: return size / data;
    }
}

unsigned long long usableBlocksOf(unsigned long long raw, int raidLevel, long long drives, long long spans, bool& ok) {
    ok = true;
    switch (raidLevel) {
    case 1: case 10: case 18: case 207: return raw >> 1;
    case 5: case 6: case 50: case 60: {
        long long const data = volumeDataDrivesOf(raidLevel, drives, spans);
        if (drives <= 0 || data <= 0) {
            ok = false;
            return 0;
        }
        return (raw / static_cast<unsigned long long>(drives)) * static_cast<unsigned long long>(data);
    }
    default: return raw;
    }
}

int expansionShareOf(long long growth, long long freeBlocks) {
    if (growth <= 0 || freeBlocks <= 0 || growth > freeBlocks)
        return 0;
    if (freeBlocks / 100 >= growth)
        return 1;
    long long share = (100 * growth) / freeBlocks;
    if (growth % freeBlocks > 0 && share != 100)
        ++share;
    return static_cast<int>(share);
}

} // namespace cim::prov::smi13::dod::blockservices
