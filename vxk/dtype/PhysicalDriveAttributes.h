/*
 * Gives compile-time integer names to the keys under which a drive's attributes are stored and
 * looked up. PhysicalDrive re-exports some of them as KEY_ constants, and Pool goes through those
 * to find a drive by device id and read its descriptor and protection type. The numbers are the
 * contract between the code that fills an attribute and the code that reads it, so two names must
 * not share one. Being inline constexpr, they can be included from many sources without duplicate
 * definitions.
 */
#ifndef VXK_DTYPE_PHYSICALDRIVEATTRIBUTES_H
#define VXK_DTYPE_PHYSICALDRIVEATTRIBUTES_H

// Attribute ids of vxk::dtype::PhysicalDrive, one name for each id the class stores. Each id is
// written once, here: the class's name table, fill rows and KEY_ constants, and every folder that
// reads the attributes, take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::pdattr {

// Pool searches by this key within one controller's system, with a 16-bit id. Its descriptor
// look-up takes the last match and its protection look-up the first, so both describe the same
// drive only while the id is unique in that system.
inline constexpr int REF_DEVICE_ID = 0;
inline constexpr int SEQ_NUM = 1;
inline constexpr int REF = 2;
inline constexpr int INQUIRY_DATA = 3;
inline constexpr int VPD_PAGE83 = 4;
inline constexpr int NOT_SUPPORTED = 5;
inline constexpr int SCSI_DEV_TYPE = 6;
// For example, a value of 5 has bits 0 and 2 set: device ports 0 and 2.
inline constexpr int PORT_BITMAP = 7;  // bit n: attached to controller device port n
inline constexpr int PORT_NUMBERS = 8;  // the same byte
inline constexpr int DEVICE_SPEED = 9;  // speed codes: 1 1.5 Gbit/s, 2 3, 3 6, 4 12
inline constexpr int MEDIA_ERR_COUNT = 10;
inline constexpr int OTHER_ERR_COUNT = 11;
inline constexpr int PRED_FAIL_COUNT = 12;
inline constexpr int LAST_PRED_FAIL_EVENT_SEQ_NUM = 13;
inline constexpr int FW_STATE = 14;
inline constexpr int DISABLED_FOR_REMOVAL = 15;
inline constexpr int LINK_SPEED = 16;
inline constexpr int STATE_DDF_FORCED_PD_GUID = 17;
inline constexpr int IN_VD = 18;
inline constexpr int GLOBAL_SPARE = 19;
inline constexpr int SPARE = 20;
inline constexpr int STATE_DDF_IS_FOREIGN = 21;
// Holds an interface code, compared with PhysicalDrive::INTERFACE_SATA (3) to recognise a SATA
// drive.
inline constexpr int STATE_DDF_INTF = 22;
inline constexpr int STATE_DDF_TYPE = 23;
inline constexpr int STATE_TYPE = 24;
inline constexpr int PATH_COUNT = 25;
// For example, a value of 2 has only bit 1 set: path 1 is broken and path 0 is not.
inline constexpr int PATH_BROKEN = 26;  // bit n: path n is broken
inline constexpr int PATH_SAS_ADDR = 27;
inline constexpr int RAW_SIZE = 28;
inline constexpr int NON_COERCED_SIZE = 29;
inline constexpr int COERCED_SIZE = 30;
inline constexpr int ENCL_DEVICE_ID = 31;
inline constexpr int ENCL_INDEX = 32;
inline constexpr int SLOT_NUMBER = 33;
inline constexpr int CONNECTOR = 34;
inline constexpr int REBUILD_ACTIVE = 35;
inline constexpr int PATROL_ACTIVE = 36;
inline constexpr int CLEAR_ACTIVE = 37;
inline constexpr int REBUILD_PROGRESS = 38;
inline constexpr int REBUILD_ELAPSED_SECS = 39;
inline constexpr int PATROL_PROGRESS = 40;
inline constexpr int PATROL_ELAPSED_SECS = 41;
inline constexpr int CLEAR_PROGRESS = 42;
inline constexpr int CLEAR_ELAPSED_SECS = 43;
inline constexpr int BAD_BLOCK_FULL = 44;
inline constexpr int UNUSABLE_IN_CURRENT_CONFIG = 45;
inline constexpr int VPD_PAGE83_EXT = 46;
inline constexpr int ENCL_POSITION = 47;
inline constexpr int PHYSICAL_DRIVE_OID = 48;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 49;
inline constexpr int EVENT_STRING = 50;
// Pool copies this text into its own drive list, and getPoolForDrive compares it exactly. If the
// text changes on the drive alone, the look-up by the new text no longer finds the pool.
inline constexpr int DRIVE_DESCRIPTOR = 51;
inline constexpr int INQUIRY_VENDOR_ID = 52;
inline constexpr int INQUIRY_PRODUCT_ID = 53;
inline constexpr int INQUIRY_PRODUCT_VERSION = 54;
inline constexpr int INQUIRY_VENDOR_INFO = 55;
// Not set by the filling constructor: the creator adds it afterwards.
inline constexpr int ROTATIONAL_SPEED = 56;
inline constexpr int MEDIA_TYPE = 57;
inline constexpr int OFFLINE_POOL_ID = 58;
inline constexpr int FDE_CAPABLE = 59;
inline constexpr int FDE_ENABLED = 60;
inline constexpr int SECURED = 61;
inline constexpr int LOCKED = 62;
inline constexpr int FOREIGN_LOCK = 63;
inline constexpr int TEMPERATURE = 64;
inline constexpr int YEAR = 65;  // 65 to 70: year, month, day, hour, minute, second
inline constexpr int MONTH = 66;
inline constexpr int DAY = 67;
inline constexpr int HOUR = 68;
inline constexpr int MINUTE = 69;
inline constexpr int SECOND = 70;
inline constexpr int DIAG_COUNTER = 71;
inline constexpr int EMERGENCY_SPARE = 72;
inline constexpr int COMMISSIONED_SPARE = 73;
inline constexpr int PART_NUMBER = 74;
inline constexpr int VENDOR = 75;
inline constexpr int POWER_STATE = 76;
inline constexpr int RAW_BLOCK_SIZE = 77;
// A pool takes the first nonzero value among its drives: 0, 2, 1 gives 2. A first logical drive
// without protection turns that back to 0.
inline constexpr int PI_TYPE = 78;
inline constexpr int PI_FORMATTED = 79;
inline constexpr int PI_ELIGIBLE = 80;
inline constexpr int USER_DATA_BLOCK_SIZE = 81;
inline constexpr int EMULATED_BLOCK_SIZE = 82;
inline constexpr int INELIGIBLE_FOR_SSCD = 83;
inline constexpr int INELIGIBLE_FOR_LD = 84;
inline constexpr int SSD_IS_ON_BOARD = 85;  // 85 to 99, the flash-module attributes in table order
inline constexpr int SSD_CAGE = 86;
inline constexpr int SSD_LOCATION = 87;
inline constexpr int SSD_TEMPERATURE = 88;
inline constexpr int SSD_FLASH_TYPE = 89;
inline constexpr int SSD_LIFE_CURVE_STATUS = 90;
inline constexpr int SSD_LIFE_LEFT = 91;
inline constexpr int SSD_LIFE_LEFT_PRECISION = 92;
inline constexpr int SSD_TEMP_WARNING_THRESHOLD = 93;
inline constexpr int SSD_TEMP_ERROR_THRESHOLD = 94;
inline constexpr int SSD_LIFE_LEFT_WARNING_THRESHOLD = 95;
inline constexpr int SSD_LIFE_LEFT_ERROR_THRESHOLD = 96;
inline constexpr int SSD_THERMAL_THROTTLE = 97;
inline constexpr int SSD_LOCKED_UP = 98;
inline constexpr int SSD_SERVICEABLE = 99;
inline constexpr int BOOT_FLAG = 100;
// The sequence skips 101, so a key cannot be derived by counting names.
inline constexpr int SMART_SUPPORTED = 102;
inline constexpr int SECURE_ERASE_TYPE = 103;  // no row
inline constexpr int DLC_SUPPORTED = 104;

} // namespace vxk::dtype::pdattr

#endif // VXK_DTYPE_PHYSICALDRIVEATTRIBUTES_H
