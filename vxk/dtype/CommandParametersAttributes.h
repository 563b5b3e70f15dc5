#ifndef VXK_DTYPE_COMMANDPARAMETERSATTRIBUTES_H
#define VXK_DTYPE_COMMANDPARAMETERSATTRIBUTES_H

// Attribute ids of vxk::dtype::CommandParameters, one name for each id the class stores. Each id is
// written once, here: the class's name table, its KEY_ constants and every folder that reads
// the attributes take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::cmdattr {

inline constexpr int ELEMENT_NAME = 0;
inline constexpr int CMD_TYPE = 1;
inline constexpr int CMD = 2;
inline constexpr int DEVICE_DISCRIMINANT = 3;
inline constexpr int PD_DEVICE_ID = 4;
inline constexpr int PD_SEQ_NUM = 5;
inline constexpr int ENCL_DEVICE_ID = 6;
inline constexpr int ENCL_ELEMENT_INDEX = 7;
inline constexpr int ARRAY_SEQ_NUM = 8;
inline constexpr int LD_SEQ_NUM = 9;
inline constexpr int LD_TARGET_ID = 10;
inline constexpr int EVENT_SEQ_NUM = 11;
inline constexpr int CONFIG_GUID_INDEX = 12;
inline constexpr int GENERIC_REF = 13;
inline constexpr int CMD_PARAM = 14;
inline constexpr int DATA_SIZE = 15;
inline constexpr int RETURN_CODE = 16;
inline constexpr int DATA = 17;
inline constexpr int OID = 18;
inline constexpr int ARRAY_REF = 19;

} // namespace vxk::dtype::cmdattr

#endif // VXK_DTYPE_COMMANDPARAMETERSATTRIBUTES_H
