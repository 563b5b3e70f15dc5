#ifndef VXK_DTYPE_SPAREATTRIBUTES_H
#define VXK_DTYPE_SPAREATTRIBUTES_H

// Attribute ids of vxk::dtype::Spare, one name for each id the class stores. Each id is
// written once, here: the class's name table, fill rows and KEY_ constants, and every folder that
// reads the attributes, take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::spareattr {

inline constexpr int DEVICE_ID = 0;
inline constexpr int SEQ_NUM = 1;
inline constexpr int IS_DEDICATED = 2;
inline constexpr int IS_REVERTIBLE = 3;
inline constexpr int IS_ENCL_AFFINITY = 4;
inline constexpr int ARRAY_COUNT = 5;
inline constexpr int ARRAY_REF = 6;
inline constexpr int SPARE_OID = 7;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 8;

} // namespace vxk::dtype::spareattr

#endif // VXK_DTYPE_SPAREATTRIBUTES_H
