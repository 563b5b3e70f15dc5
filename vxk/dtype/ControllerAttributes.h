/*
 * Gives compile-time integer keys into a controller's attribute set. Controller stores each value
 * under its number and a reader passes the same number to a lookup such as getValueAttributeInt,
 * so a wrong number still compiles and shows up only at run time, as another attribute's value or
 * a lookup failure. The numbers follow neither the order of the list nor a gapless run. A number
 * missing here is not thereby free, because the class also fills attributes that only it refers
 * to.
 */
#ifndef VXK_DTYPE_CONTROLLERATTRIBUTES_H
#define VXK_DTYPE_CONTROLLERATTRIBUTES_H

// Attribute ids of vxk::dtype::Controller that code outside the class reads by number (the
// providers, the controller queries and the event handlers). Each id is written once, here; the
// class's own KEY_ constants and every folder that reads the attributes take their values from
// these names.
// Constants only: any thread.

namespace vxk::dtype::ctrlattr {

inline constexpr int PCI_VENDOR_ID = 0;
// Tells a card kind only together with LIBTYPE: Controller::isTidelane accepts 126 here for family
// 0x2000000 alone, so 126 on a family 0 controller answers false.
inline constexpr int PCI_DEV_ID = 1;
inline constexpr int PCI_SUB_VENDOR_ID = 2;
inline constexpr int PCI_SUB_DEV_ID = 3;
inline constexpr int HOST_INTERFACE_PCIX = 4;
inline constexpr int HOST_INTERFACE_PCIE = 5;
inline constexpr int HOST_INTERFACE_PORT_ADDR = 9;  // collection: the SAS address of each host port
inline constexpr int SAS_3G = 11;
inline constexpr int SATA_15G = 12;
inline constexpr int SATA_3G = 13;
inline constexpr int DEVICE_PORT_ADDR = 15;  // collection: the SAS address of each device port
inline constexpr int MAX_ARMS = 29;
inline constexpr int MAX_SPANS = 30;
inline constexpr int MAX_ARRAYS = 31;  // the most arrays (pools) the controller may hold
// A value of 0 means the controller builds no logical drives. Controller::isITControllerType
// reports that condition from a flag set at construction and does not read this attribute again,
// so a later change here leaves its answer as it was.
inline constexpr int MAX_LDS = 32;
inline constexpr int PRODUCT_NAME = 33;
inline constexpr int HW_PRESENT_BBU = 35;  // a battery is present
inline constexpr int SERIAL_NO = 34;
inline constexpr int MAX_REQUEST_SIZE = 44;  // sectors one request may move
inline constexpr int PEER_IS_PRESENT = 58;
// The RAID ids cannot be computed from the level. Adding the level to 60 works for 0 and 1, but 60
// + 5 gives 65, which is RAID10, while RAID5 is 62.
inline constexpr int RAID0 = 60;
inline constexpr int RAID1 = 61;
inline constexpr int RAID5 = 62;
inline constexpr int RAID1E = 63;
inline constexpr int RAID6 = 64;
inline constexpr int RAID10 = 65;
inline constexpr int RAID50 = 66;
inline constexpr int RAID60 = 67;
inline constexpr int RAID10_FLASH = 68;
// The five OPS rate ids and the five plain rate ids from 125 on run in different orders, so no
// fixed offset leads from one group to the other: rebuild goes from 69 to 125 (56 apart), but
// consistency check from 70 to 128 (58) and patrol from 73 to 126 (53).
inline constexpr int OPS_REBUILD_RATE = 69;
inline constexpr int OPS_CC_RATE = 70;
inline constexpr int OPS_BGI_RATE = 71;
inline constexpr int OPS_RECON_RATE = 72;
inline constexpr int OPS_PATROL_RATE = 73;
inline constexpr int OPS_ALARM_CONTROL = 74;
inline constexpr int OPS_CLUSTER_SUPPORTED = 75;
inline constexpr int MORE_THAN_8_PHYS = 87;  // 1: DEVICE_PORT_ADDR2 holds ports 8 to 15
inline constexpr int ENH_FOREIGN_IMPORT = 89;
inline constexpr int OPS_SUPPORT_ENCL_ENUMERATION = 90;
inline constexpr int READ_POLICY = 92;
inline constexpr int WRITE_POLICY = 93;
inline constexpr int ACCESS_POLICY = 95;
inline constexpr int STRIPE_MIN = 100;
inline constexpr int STRIPE_MAX = 101;
inline constexpr int MIX_IN_ENCLOSURE = 112;
inline constexpr int ALLOW_MIX_IN_LD = 113;
inline constexpr int ALLOW_SSD_MIX_IN_LD = 115;
inline constexpr int ALLOW_SSD_HDD_MIX_IN_LD = 116;
inline constexpr int PRED_FAIL_POLL_INTERVAL = 122;
inline constexpr int REBUILD_RATE = 125;
inline constexpr int PATROL_READ_RATE = 126;
inline constexpr int BGI_RATE = 127;
inline constexpr int CC_RATE = 128;
inline constexpr int RECON_RATE = 129;
inline constexpr int CACHE_FLUSH_INTERVAL = 130;
inline constexpr int CLUSTER_ENABLE = 133;
inline constexpr int COERCION_MODE = 134;
inline constexpr int ALARM_ENABLE = 135;
inline constexpr int DISABLE_AUTO_REBUILD = 136;
inline constexpr int DISABLE_BATTERY_WARNING = 137;
inline constexpr int RESTORE_HOT_SPARE = 140;
inline constexpr int MAINTAIN_FAIL_HISTORY = 142;
inline constexpr int PACKAGE_VERSION = 144;
// Continues DEVICE_PORT_ADDR, whose id is far away at 15. To list all device ports, read 15, then
// test MORE_THAN_8_PHYS and read this one only when that is 1.
inline constexpr int DEVICE_PORT_ADDR2 = 145;  // collection: device ports 8 to 15
inline constexpr int CONTROLLER_OID = 146;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 147;
inline constexpr int CONTROLLER_ID = 148;
inline constexpr int EVENT_STRING = 149;
// Reaches the filling as finished text, not as a number. Controller::formatSASAddr shows the
// class's text form, padded to 16 digits: 0xABC becomes 0000000000000ABC.
inline constexpr int SAS_ADDRESS = 153;
// The filling accepts a null driver version record, so a reader must not count on a version being
// known.
inline constexpr int CONTROLLER_DRIVER_VERSION = 154;
inline constexpr int PCI_BUS = 155;
inline constexpr int PCI_DEVICE = 156;
inline constexpr int PCI_FUNCTION = 157;
// 159 to 171: the PCI configuration header's fields (167 a collection of base addresses; 165 and
// 168 to 171 held without value for header types that lack them).
inline constexpr int PCI_COMMAND = 159;
inline constexpr int PCI_INTERRUPT_PIN = 160;
inline constexpr int PCI_BASE_CLASS = 162;
inline constexpr int PCI_CACHE_LINE_SIZE = 163;
inline constexpr int PCI_LATENCY_TIMER = 164;
inline constexpr int PCI_ROM_BASE_ADDRESS = 165;
inline constexpr int PCI_BUILT_IN_SELF_TEST = 166;
inline constexpr int PCI_BASE_ADDRESSES = 167;
// Subsystem ids occur twice in the number space and in opposite order: 2 is the vendor and 3 the
// device, while here the device side comes first (168) and the vendor second (169).
inline constexpr int PCI_SUBSYSTEM_ID = 168;
inline constexpr int PCI_SUBSYSTEM_VENDOR_ID = 169;
inline constexpr int PCI_MINIMUM_GRANT = 170;
inline constexpr int PCI_MAXIMUM_LATENCY = 171;
inline constexpr int MFG_BOARD_VERSION = 172;
// Compare it as a whole value with the LIBTYPE constants of Controller, since the low 24 bits are
// already gone: controller id 0x1000002 gives 0x1000000.
inline constexpr int LIBTYPE = 173;
inline constexpr int ALARM_REQUESTED_STATE = 174;
inline constexpr int SSD_COPYBACK_ENABLED = 175;
inline constexpr int SSD_PATROL_READ_ENABLED = 176;
inline constexpr int COPYBACK_DISABLE = 177;
inline constexpr int ABORT_CC_ON_ERROR = 178;
inline constexpr int CACHE_PINNED = 179;
inline constexpr int SUPPORT_SECURITY = 180;
inline constexpr int ALLOW_CTRL_ENCRYPTION = 181;
inline constexpr int USE_FDE_ONLY = 182;
inline constexpr int LOCK_KEY_ASSIGNED = 183;
inline constexpr int ABORT_CC_ON_ERROR_CAP = 184;
inline constexpr int MULTIPATH_SUPPORTED = 185;
inline constexpr int SAS_6G = 186;
inline constexpr int LOAD_BALANCE_MODE = 187;
inline constexpr int TREAT_R1E_AS_R10 = 188;
inline constexpr int ENABLE_SPIN_DOWN_UG = 191;
inline constexpr int SMART_ER_ENABLED = 194;
inline constexpr int MAX_PDS = 195;
inline constexpr int HW_TEMP_SENSOR_ROC = 196;
inline constexpr int HW_TEMP_SENSOR_CTRL = 197;
inline constexpr int TEMPERATURE_ROC = 198;
inline constexpr int TEMPERATURE_CTRL = 199;
inline constexpr int PD_OPS_SUPPORT_TEMPERATURE = 200;
inline constexpr int DDF_SIZE = 202;
inline constexpr int SUPPORT_VOSKER_STATE = 203;
inline constexpr int ENABLE_VOSKER_STATE = 204;
inline constexpr int USE_GLOBAL_SPARES_FOR_EMERGENCY = 205;
inline constexpr int USE_UNCONF_GOOD_FOR_EMERGENCY = 206;
inline constexpr int USE_EMERGENCY_SPARES_FOR_SMART = 207;
inline constexpr int SUPPORT_SUSPEND_RESUME_BGOPS = 208;
inline constexpr int SUPPORT_EMERGENCY_SPARES = 209;
inline constexpr int SUPPORT_KEEL_PATH = 211;
inline constexpr int DISABLE_SPIN_DOWN_HS = 212;
inline constexpr int SPIN_DOWN_TIME = 213;
inline constexpr int SUPPORT_POWER_STATE = 214;
inline constexpr int SET_POWER_STATE_FOR_CFG = 215;  // drives are spun up before they are configured
inline constexpr int CR0 = 228;
inline constexpr int CR1 = 229;
inline constexpr int CR5 = 230;
inline constexpr int CR1E = 231;
inline constexpr int SAS_12G = 232;
inline constexpr int PHY_CONNECTIONS = 233;  // tuple by phy number: attached SAS address (controller line)
inline constexpr int ENABLE_PI = 234;
inline constexpr int PREVENT_PI_IMPORT = 235;
// Controller::isHA needs this and MAX_HA_NODES together: two nodes with an id of 32 '0' characters
// is not HA, and neither is a real id with one node.
inline constexpr int CLUSTER_ID = 236;
inline constexpr int MAX_HA_NODES = 237;
inline constexpr int SUPPORT_RESET_NOW = 238;
// Tested by Controller::isVqvOrSkarvel, and only family 0 can pass there, so a set bit on another
// family does not make it true.
inline constexpr int SSM_SUPPORT = 239;
inline constexpr int HW_INCOMPATIBLE = 241;
inline constexpr int CTRL_PROP_INCOMPATIBLE = 242;
inline constexpr int FW_VERSION_MISMATCH = 243;
inline constexpr int PEER_IS_INCOMPATIBLE = 244;
inline constexpr int SUPPORT_POINT_IN_TIME_PROGRESS = 246;
inline constexpr int R1EC = 247;
// Holds the family class, and the family is tested before the controller type: family 0 gives 1
// even with no logical drives, while family 0x1000000 gives 3 with MAX_LDS 0 and 2 with MAX_LDS
// 64. It has no row in the name table, so it is reached by number.
inline constexpr int PERSONALITY = 248;
inline constexpr int TL_CONTROLLER_TYPE = 249;
inline constexpr int TL_AUX_POWER_PRESENT = 250;
inline constexpr int TL_LIFE_CURVE_STATUS = 251;
inline constexpr int TL_SSD_LIFE_LEFT = 252;
inline constexpr int TL_DD_STATUS = 253;
inline constexpr int TL_TEMPERATURE = 258;
inline constexpr int SUPPORT_KEEL_PATH_WB = 259;
inline constexpr int SUPPORT_EXT_ENCL_DRV_COUNT = 262;
inline constexpr int SAFE_MODE_BOOT = 263;
inline constexpr int SECURITY_KEY_MISMATCH = 264;
inline constexpr int SUPPORT_MAX_EXT_LDS = 265;
inline constexpr int EXCLUSIVE_LD_NOT_SUPPORTED = 267;
inline constexpr int AUTO_BALANCE_SUPPORT = 268;
inline constexpr int SUPPORT_EMULATED_DRIVES = 269;
inline constexpr int SUPPORT_PERSONALITY_CHANGE = 270;
inline constexpr int SUPPORT_ATOMICITY = 272;
// Before adding an id, check both this list and Controller::attributeNames. Neither is complete
// alone: 248 is in use without a name row, and ids read only inside the class are not listed here.
inline constexpr int DLC_SUPPORTED = 275;

} // namespace vxk::dtype::ctrlattr

#endif // VXK_DTYPE_CONTROLLERATTRIBUTES_H
