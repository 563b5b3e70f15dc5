#ifndef VXK_DTYPE_ARRAYATTRIBUTES_H
#define VXK_DTYPE_ARRAYATTRIBUTES_H

// Attribute ids of vxk::dtype::Array, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::arrayattr {

inline constexpr int SIZE = 0;
inline constexpr int NUM_DRIVES = 1;
inline constexpr int ARRAY_REF = 2;
inline constexpr int PD_DEVICE_ID = 3;
inline constexpr int PD_SEQ_NUM = 4;
inline constexpr int PD_REF = 5;
inline constexpr int PD_FW_STATE = 6;
inline constexpr int PD_ENCL = 7;
inline constexpr int PD_SLOT = 8;
inline constexpr int PD = 9;
inline constexpr int ARRAY_OID = 10;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 11;
inline constexpr int TOTAL_BLOCKS = 12;
inline constexpr int USED_BLOCKS = 13;
inline constexpr int FREE_COUNT = 14;
inline constexpr int START_BLOCK = 15;
inline constexpr int NUM_BLOCKS = 16;
inline constexpr int FREE_INFO = 17;
inline constexpr int LD_COUNT = 18;
inline constexpr int CONTROLLER_ID = 19;
inline constexpr int POOL_OID = 20;

} // namespace vxk::dtype::arrayattr

#endif // VXK_DTYPE_ARRAYATTRIBUTES_H
