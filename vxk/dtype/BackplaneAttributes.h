#ifndef VXK_DTYPE_BACKPLANEATTRIBUTES_H
#define VXK_DTYPE_BACKPLANEATTRIBUTES_H

// Attribute ids of vxk::dtype::Backplane, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::bpattr {

inline constexpr int DEVICE_ID = 0;
inline constexpr int PD_COUNT = 1;
inline constexpr int VENDOR_SPECIFIC = 2;  // bytes (a "BACKPLANE") or a chip name text
inline constexpr int BACKPLANE_TYPE = 3;
inline constexpr int BACKPLANE_PART = 4;
inline constexpr int KERNEL_REVISION = 5;
inline constexpr int FIRMWARE_VERSION = 6;
inline constexpr int CONFIG_MODE = 7;
inline constexpr int DEVICE_IDS = 8;
inline constexpr int CONNECTOR_INDEX = 9;  // no table row; 0xFF = no connector
inline constexpr int ATTRIB_COUNT = 10;
// The slot number of each entry of DEVICE_IDS, in the same order (vxk/dtype/EnclosureSlots.h); no
// table row.
inline constexpr int SLOT_NUMBERS = 11;

} // namespace vxk::dtype::bpattr

#endif // VXK_DTYPE_BACKPLANEATTRIBUTES_H
