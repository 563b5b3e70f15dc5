#ifndef VXK_DTYPE_POOLATTRIBUTES_H
#define VXK_DTYPE_POOLATTRIBUTES_H

// Attribute ids of vxk::dtype::Pool, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::poolattr {

inline constexpr int RAID_LEVEL = 0;
inline constexpr int STRIPE_SIZE = 1;
inline constexpr int DRIVES = 2;
inline constexpr int ARRAY_REF = 3;
inline constexpr int POOL_REF = 4;
inline constexpr int POOL_NAME = 5;
inline constexpr int POOL_OID = 6;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 7;
inline constexpr int IS_SPANNED = 8;
inline constexpr int SPAN_DEPTH = 9;
inline constexpr int ENCRYPTION = 10;
inline constexpr int POOL_ON_SSD = 11;
inline constexpr int PI_TYPE = 12;
inline constexpr int POOL_ON_SSCDEC = 13;
// Not in the class's name table: a mark the event handler keeps (Pool::KEY_HAD_ARRAYS).
inline constexpr int HAD_ARRAYS = 14;

} // namespace vxk::dtype::poolattr

#endif // VXK_DTYPE_POOLATTRIBUTES_H
