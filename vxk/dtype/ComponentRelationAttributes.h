#ifndef VXK_DTYPE_COMPONENTRELATIONATTRIBUTES_H
#define VXK_DTYPE_COMPONENTRELATIONATTRIBUTES_H

// Attribute ids of vxk::dtype::ComponentRelation, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::relattr {

inline constexpr int COMP_REF1 = 0;
inline constexpr int COMP_TYPE1 = 1;
inline constexpr int COMP_REF2 = 2;
inline constexpr int COMP_TYPE2 = 3;
inline constexpr int RELATION_OID = 4;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 5;

} // namespace vxk::dtype::relattr

#endif // VXK_DTYPE_COMPONENTRELATIONATTRIBUTES_H
