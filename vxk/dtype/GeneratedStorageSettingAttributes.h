#ifndef VXK_DTYPE_GENERATEDSTORAGESETTINGATTRIBUTES_H
#define VXK_DTYPE_GENERATEDSTORAGESETTINGATTRIBUTES_H

// Attribute ids of vxk::dtype::GeneratedStorageSetting, one name for each id the class stores.
// Each id is written once, here: the class's name table and every folder that reads or writes
// the attributes (the setting, pool and configuration providers) take their values from these
// names. Constants only: any thread.

namespace vxk::dtype::gattr {

inline constexpr int INSTANCE_ID = 0;
inline constexpr int POOL_OID = 1;
inline constexpr int POOL_NUM_DRIVES = 2;
inline constexpr int RAID_LEVEL = 3;
inline constexpr int POOL_IS_SPANNED = 4;
inline constexpr int OWN_OID = 5;
inline constexpr int SYSTEM_OID = 6;
inline constexpr int SETTING_TYPE = 7;
inline constexpr int NO_SPOF = 8;
inline constexpr int DATA_GOAL = 9;
inline constexpr int DATA_MAX = 10;
inline constexpr int DATA_MIN = 11;
inline constexpr int PACKAGE_GOAL = 12;
inline constexpr int PACKAGE_MAX = 13;
inline constexpr int PACKAGE_MIN = 14;
inline constexpr int DELTA_GOAL = 15;
inline constexpr int DELTA_MAX = 16;
inline constexpr int DELTA_MIN = 17;
inline constexpr int CHANGEABLE = 18;
inline constexpr int STRIPE_LENGTH = 19;
inline constexpr int STRIPE_LENGTH_MAX = 20;
inline constexpr int STRIPE_LENGTH_MIN = 21;
inline constexpr int PARITY = 22;
inline constexpr int DEPTH = 23;
inline constexpr int DEPTH_MIN = 24;
inline constexpr int DEPTH_MAX = 25;
inline constexpr int CACHE = 26;
inline constexpr int READ_CACHE = 27;
inline constexpr int WRITE_CACHE = 28;
inline constexpr int ENCRYPTION = 29;
inline constexpr int PI_TYPE = 30;
inline constexpr int IS_SPAN = 31;

} // namespace vxk::dtype::gattr

#endif // VXK_DTYPE_GENERATEDSTORAGESETTINGATTRIBUTES_H
