#ifndef VXK_DTYPE_INTERNALCONTROLLERATTRIBUTES_H
#define VXK_DTYPE_INTERNALCONTROLLERATTRIBUTES_H

// Attribute ids of vxk::dtype::InternalController, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::icattr {

inline constexpr int SYSTEM_ID = 0;
inline constexpr int SYSTEM_OID = 1;
inline constexpr int CONTROLLER_ID = 2;
inline constexpr int ARRAY_COUNT = 3;
inline constexpr int LOG_DRV_COUNT = 4;
inline constexpr int SPARES_COUNT = 5;
inline constexpr int ARRAY_COMPONENTS = 6;
inline constexpr int BATTERY_COMPONENT = 7;
inline constexpr int CONTROLLER_COMPONENT = 8;
inline constexpr int DRIVE_COMPONENTS = 9;
inline constexpr int ENCLOSURE_COMPONENTS = 10;
inline constexpr int SPARE_COMPONENTS = 11;
inline constexpr int VIRTUAL_DISK_COMPONENTS = 12;
inline constexpr int EVENT_STRING = 13;
inline constexpr int SAS_ADDRESS = 14;  // no row
inline constexpr int IT_FLAG = 16;  // no row
inline constexpr int PRODUCT_NAME = 17;
inline constexpr int IR2_FLAG = 18;  // no row
inline constexpr int IR3_FLAG = 19;  // no row
// The lowest pool number the controller never gave a pool (see InternalController::resetPoolCtr).
// Written to repository.xml under this id, which must not change; a file written before the id
// existed lacks it.
inline constexpr int POOL_NUMBER_MARK = 20;  // no row

} // namespace vxk::dtype::icattr

#endif // VXK_DTYPE_INTERNALCONTROLLERATTRIBUTES_H
