#ifndef VXK_DTYPE_ENCLOSUREATTRIBUTES_H
#define VXK_DTYPE_ENCLOSUREATTRIBUTES_H

// Attribute ids of vxk::dtype::Enclosure, one name for each id the class stores. Each id is
// written once, here: the class's name table, fill rows and KEY_ constants, and every folder that
// reads the attributes, take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::enclattr {

inline constexpr int DEVICE_ID = 0;
inline constexpr int FIRMWARE_INDEX = 1;
inline constexpr int SLOT_COUNT = 2;
inline constexpr int PS_COUNT = 3;
inline constexpr int FAN_COUNT = 4;
inline constexpr int TEMP_SENSOR_COUNT = 5;
inline constexpr int ALARM_COUNT = 6;
inline constexpr int IS_FAULT = 7;
inline constexpr int SLOT_OFFSET = 8;
inline constexpr int DEVICE_IDS = 10;
inline constexpr int OWN_OID = 11;
inline constexpr int SYSTEM_OID = 12;
inline constexpr int SIM_COUNT = 13;
inline constexpr int POSITION = 14;
inline constexpr int CONN_INDEX = 15;  // 0xFF = none
inline constexpr int STATUS_SLOT_COUNT = 17;
inline constexpr int STATUS_PS_COUNT = 18;
inline constexpr int STATUS_FAN_COUNT = 19;
inline constexpr int STATUS_TEMP_SENSOR_COUNT = 20;
inline constexpr int STATUS_ALARM_COUNT = 21;
inline constexpr int STATUS_SIM_COUNT = 22;
inline constexpr int SLOT_PG = 23;  // the element's four raw status bytes; 24 its SES status code
inline constexpr int SLOT_VAL = 24;
inline constexpr int SLOT_STATUS = 25;  // lists of {raw status, status value} tuples, as 28, 31, 34, 37 and 40
inline constexpr int PS_PG = 26;
inline constexpr int PS_VAL = 27;
inline constexpr int PS_STATUS = 28;
inline constexpr int FAN_PG = 29;
inline constexpr int FAN_VAL = 30;
inline constexpr int FAN_STATUS = 31;
inline constexpr int TEMP_PG = 32;
inline constexpr int TEMP_VAL = 33;
inline constexpr int TEMP_STATUS = 34;
inline constexpr int ALARM_PG = 35;
inline constexpr int ALARM_VAL = 36;
inline constexpr int ALARM_STATUS = 37;
inline constexpr int SIM_PG = 38;
inline constexpr int SIM_VAL = 39;  // the module's SES element status code
inline constexpr int SIM_STATUS = 40;  // one tuple per enclosure-services module
inline constexpr int CONFIG_PAGE_CODE = 41;
inline constexpr int CONFIG_SUB_ENCL_COUNT = 42;
inline constexpr int CONFIG_PAGE_LENGTH = 43;
inline constexpr int CONFIG_GEN_CODE = 44;
inline constexpr int CONFIG_SERV_PROC_COUNT = 45;
inline constexpr int CONFIG_SERV_PROC_ID = 46;
inline constexpr int CONFIG_SUB_ENCL_ID = 47;
inline constexpr int CONFIG_ELEMENT_TYPE_COUNT = 48;
inline constexpr int CONFIG_DESCR_LENGTH = 49;
inline constexpr int CONFIG_LOGICAL_ID = 50;
inline constexpr int CONFIG_VENDOR_ID = 51;
inline constexpr int CONFIG_PRODUCT_ID = 52;
inline constexpr int CONFIG_PRODUCT_REV_LEVEL = 53;
inline constexpr int TYPE_HEADER_TYPE = 55;
inline constexpr int TYPE_HEADER_COUNT = 56;
inline constexpr int TYPE_HEADER_SUB_ENCL_ID = 57;
inline constexpr int TYPE_HEADERS = 58;  // list of {55 type, 56 count, 57 subenclosure}
inline constexpr int TYPE_TEXTS = 59;
inline constexpr int EVENT_STRING = 60;
inline constexpr int INQUIRY_DATA = 61;
inline constexpr int VPD_PAGE83 = 62;
inline constexpr int NOT_SUPPORTED = 63;
inline constexpr int SCSI_DEV_TYPE = 64;
inline constexpr int PORT_BITMAP = 65;
inline constexpr int PORT_NUMBERS = 66;
inline constexpr int PATH_COUNT = 67;
inline constexpr int PATH_BROKEN = 68;
inline constexpr int PATH_ADDRESSES = 69;
inline constexpr int VENDOR_ID = 70;
inline constexpr int PRODUCT_ID = 71;
inline constexpr int PRODUCT_VERSION = 72;  // inquiry bytes 32 to 35, trailing blanks removed
inline constexpr int VENDOR_INFO = 73;
inline constexpr int CHASSIS_SERIAL = 74;  // the vendor information until the adapter replaces it
inline constexpr int CHASSIS_SKU = 75;
inline constexpr int BALMOTH = 76;
inline constexpr int BALMOTH_PS_SKU = 77;
inline constexpr int BALMOTH_SIM_FW = 78;
inline constexpr int BALMOTH_SIM_SKU = 79;
inline constexpr int ASSET_NAME = 80;
inline constexpr int SERVICE_TAG = 81;
inline constexpr int ASSET_TAG = 82;
inline constexpr int BACKPLANE_TYPE = 83;
inline constexpr int BACKPLANE_PART = 84;
inline constexpr int FIRMWARE_VERSION = 86;
inline constexpr int CONFIG_MODE = 87;
inline constexpr int TYPE = 88;
inline constexpr int ATTRIB_COUNT = 89;
inline constexpr int KLX = 90;
inline constexpr int KLX_QDA33 = 91;
inline constexpr int ESM_SERIAL = 92;
inline constexpr int FRU_NUMBER = 93;
inline constexpr int ZONING = 94;
// The slot number of each entry of DEVICE_IDS, in the same order (vxk/dtype/EnclosureSlots.h). No
// table row: the name table keeps its rows as they have always been.
inline constexpr int SLOT_NUMBERS = 95;

} // namespace vxk::dtype::enclattr

#endif // VXK_DTYPE_ENCLOSUREATTRIBUTES_H
