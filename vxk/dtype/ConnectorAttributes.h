#ifndef VXK_DTYPE_CONNECTORATTRIBUTES_H
#define VXK_DTYPE_CONNECTORATTRIBUTES_H

// Attribute ids of vxk::dtype::Connector, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::connattr {

inline constexpr int LOCATION = 0;
inline constexpr int RESERVED = 1;
inline constexpr int MUX_INDEX = 2;
inline constexpr int NAME = 3;
inline constexpr int INDEX = 4;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 5;

} // namespace vxk::dtype::connattr

#endif // VXK_DTYPE_CONNECTORATTRIBUTES_H
