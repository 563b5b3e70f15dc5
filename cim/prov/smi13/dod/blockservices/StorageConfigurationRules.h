#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONRULES_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONRULES_H

// The rules the storage configuration service applies to a pool request before it asks the
// controller object: the RAID level and span count a goal setting yields for a number of drives,
// the drive counts each level accepts, the drive categories the controller's mixing flags allow in
// one pool, the protection-information verdict, and how an encryption request is met. They read
// no repository object and send nothing: the service collects the values (under its read hold)
// and hands them in, so each rule is checked here on plain values.
//
// Threads: stateless.

#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

// What a goal setting says of its layout, as the texts of its CIM properties.
struct GoalValues {
    std::string packageRedundancy;  // "PackageRedundancyGoal"
    std::string dataRedundancy;     // "DataRedundancyGoal"
    std::string stripeLength;       // "ExtentStripeLength"
    std::string elementName;        // "ElementName"
    std::string isSpan;             // "IsSpan" (generated settings only; empty for potted ones)
    bool generated = false;
};

// The RAID level (0, 1, 5, 6, 10, 50, 60 or 207) a goal yields for `driveCount` drives, or -1 when
// it yields none (ERROR trace under `context`). Writes `spanCount` only when it yields a spanned
// level by the drive count. `treatR1EAsR10` is asked only when a RAID 1 goal may grow into RAID
// 10; it may throw (its look-up's checks). An ExtentStripeLength of 0 yields no level (except for
// RAID 0, which reads no stripe length).
int raidLevelOfGoal(const GoalValues& goal, int driveCount, unsigned& spanCount,
                    const std::function<bool()>& treatR1EAsR10, const char* context);

// Checks `driveCount` against `level` and the descriptor's span depth; on success writes the level
// into the descriptor and the layout's smallest drive count into `minimum`. A refused count throws
// cim::adap::CimException code 4 "Invalid Parameter", a level outside the table code 1 "Invalid
// Raid level"; the descriptor then keeps its level. A span depth of 0 refuses the spanned levels.
void setRAIDLevel(int level, vxk::dtype::InternalController::PoolDescriptor& descriptor, int& minimum,
                  int driveCount);

// "512" for a user-data block size of "0" or "512", "4096" for any other text.
std::string normalisedBlockSize(const std::string& userDataBlockSize);

// Drive mixing. A drive is sorted into the highest-numbered category in force that it meets (by
// its media type, 0 HDD, 1 SSD, 2 a third kind, and interface, 2 SAS, 3 SATA); the categories in
// force follow from the controller's three mixing flags.
struct MixingFlags {
    bool ssdHddMix;  // Controller attribute 116
    bool ssdMix;     // 115
    bool sasSataMix; // 113
};
// The categories in force as a bit set (bit n: category n); 0 when every mix is allowed.
std::uint32_t categoriesInForce(const MixingFlags& flags);
// The category of a drive among `inForce`; -1 when it meets none.
int categoryOf(long long mediaType, long long interfaceType, std::uint32_t inForce);
enum class Mixing { ALLOWED, INVALID_DRIVE, MISMATCH };
// Whether drives of these (media type, interface) pairs may share one pool.
Mixing mixingOf(const MixingFlags& flags, const std::vector<std::pair<long long, long long>>& drives);

// Protection information of a pool request, as collected from the controller, goal, pool and
// drives.
struct PiFacts {
    bool supported = false;  // the controller supports protection information
    bool enabled = false;    // and has it enabled
    std::uint32_t goal = 0;  // the PI type asked for
    bool notEligible = false;  // a drive is not PI eligible
    bool mismatch = false;     // a drive's PI type differs from the goal's
    std::uint32_t drivePiType = 0;  // that drive's PI type
};
// 0 when the request may go on, 5 otherwise (DEBUG trace of the reason under `context`). A goal
// of PI type 0 always passes.
unsigned piVerdict(const PiFacts& facts, const char* context);

// How an encryption request is met on a controller.
struct ControllerSecurity {
    bool supportSecurity = false;
    bool allowCtrlEncryption = false;
    bool useFdeOnly = false;
    bool lockKeyAssigned = false;
};
enum class Securing {
    NONE,           // not asked for: the pool is not secured (encryption 0)
    DRIVES,         // by self-encrypting drives (encryption 1; every drive must be one)
    CONTROLLER,     // by the controller's own encryption (encryption 2)
    NO_KEY,         // refused: no security key, or controller encryption not allowed
    NOT_SUPPORTED,  // refused: the controller does not support security
};
// Only the text "2" asks for encryption.
Securing securingOf(const std::string& encryption, const ControllerSecurity& security);

// ---- volumes ----

// The cache fields a new volume gets: without a goal no read-ahead (0), write-back (1) and no
// cache flag (3); with one they follow its "CacheUsage", "ReadCacheUsage" and "WriteCacheUsage".
struct CacheSettings {
    int readPolicy = 0;
    int writePolicy = 1;
    int cacheUsage = 3;
};
enum class CacheRefusal { NONE, READ, WRITE, USAGE };
// Maps a goal's three usages into `cache`, in the order read, write, cache usage: the read usage
// counts only for a cache usage of 0 or 1, the write usage only for 0 or 2 (0 / 1 / 2 give 1 / 2 /
// 0); the first value outside its table is the refusal and the later fields keep their defaults.
CacheRefusal cacheOfGoal(long long cacheUsage, long long readUsage, long long writeUsage, CacheSettings& cache);

// The position (from 0) of the smallest free block that holds `need` blocks, the first on ties;
// -1 when none does. Traces each step at DEBUG under `context`.
int findBestFittingBlock(const std::vector<unsigned long long>& blocks, long long need, const char* context);

// The bytes a volume of `size` bytes takes on each of a pool's `drives` drives in `spans` spans at
// `raidLevel`; -1 for a layout without data drives (no drives, RAID 5 of one drive, 6 of two, 50
// or 60 of no more drives than their parity) and -2 for a level outside the table.
long long volumeShareOfDrive(long long size, int raidLevel, long long drives, long long spans);

// Usable blocks of `raw` raw blocks of a pool at `raidLevel` over `drives` drives in `spans` spans
// (the division first, truncating). `ok` false for a layout without data drives.
unsigned long long usableBlocksOf(unsigned long long raw, int raidLevel, long long drives, long long spans, bool& ok);

// The share (1 to 100, per cent) of `freeBlocks` a growth of `growth` blocks asks for; 0 when the
// growth is not above 0 or exceeds the free blocks (then nothing may be asked).
int expansionShareOf(long long growth, long long freeBlocks);

// The blocks of `blockSize` bytes (above 0) a size of `size` bytes asks for, the division
// truncating. A size of at most one block counts as one block: a count of no blocks is what the
// controller takes for all the free space there is.
constexpr long long blocksOfSize(long long size, long long blockSize) { return size <= blockSize ? 1 : size / blockSize; }

// The blocks of each drive a volume that asks for `need` blocks of each drive takes in a free
// extent, with a stripe of code `stripeCode` (2^code blocks of each drive): never less than one
// stripe, the smallest volume the controller builds, so that a best fit never picks an extent that
// holds the asked blocks but no stripe. A code outside 0 to 31 raises nothing.
constexpr long long blocksTakenOfEachDrive(long long need, long long stripeCode) {
    long long const stripe = stripeCode >= 0 && stripeCode < 32 ? 1LL << stripeCode : 1;
    return need < stripe ? stripe : need;
}

// A size cut down to a multiple of 2 MiB (solid-state pools of controllers with the SSD cache).
constexpr long long roundedToSsdUnit(long long size) { return size & ~0x1FFFFFLL; }

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_STORAGECONFIGURATIONRULES_H
