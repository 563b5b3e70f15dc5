#ifndef VXK_DTYPE_SELFCHECKSETTINGSATTRIBUTES_H
#define VXK_DTYPE_SELFCHECKSETTINGSATTRIBUTES_H

// Attribute ids of vxk::dtype::SelfCheckSettings, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::selfcheckattr {

inline constexpr int INSTANCE_ID = 0;
inline constexpr int ELEMENT_NAME = 1;
inline constexpr int LOOP_CONTROL = 2;
inline constexpr int LOOP_CONTROL_PARAMETER = 3;

} // namespace vxk::dtype::selfcheckattr

#endif // VXK_DTYPE_SELFCHECKSETTINGSATTRIBUTES_H
