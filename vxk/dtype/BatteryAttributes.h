#ifndef VXK_DTYPE_BATTERYATTRIBUTES_H
#define VXK_DTYPE_BATTERYATTRIBUTES_H

// Attribute ids of vxk::dtype::BBU, one name for each id the class stores. Each id is written
// once, here: the class's name table, fill rows and KEY_ constants, and every folder that reads
// the attributes, take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::bbuattr {

inline constexpr int AUTO_LEARN_PERIOD = 0;
inline constexpr int NEXT_LEARN_PERIOD = 1;
inline constexpr int LEARN_DELAY_INTERVAL = 2;
inline constexpr int AUTO_LEARN_MODE = 3;
inline constexpr int REL_CHARGE_STATE = 4;
inline constexpr int ABSOLUTE_CHARGE_STATE = 5;
inline constexpr int REMAINING_CAPACITY = 6;
inline constexpr int FULL_CHARGE_CAPACITY = 7;
inline constexpr int RUN_TIME_ON_EMPTY = 8;
inline constexpr int AVG_TIME_TO_EMPTY = 9;
inline constexpr int AVG_TIME_TO_FULL = 10;
inline constexpr int CYCLE_COUNT = 11;
inline constexpr int MAX_ERROR = 12;
inline constexpr int REMAINING_CACHE_ALARM = 13;
inline constexpr int REMAINING_TIME_ALARM = 14;
inline constexpr int MFG_DAY = 15;
inline constexpr int MFG_MONTH = 16;
inline constexpr int MFG_YEAR = 17;
inline constexpr int DESIGN_CAPACITY = 18;
inline constexpr int DESIGN_VOLTAGE = 19;
inline constexpr int SPECIFICATION_INFO = 20;
inline constexpr int SERIAL_NO = 21;
inline constexpr int MFG_NAME = 23;  // first row `packStatConfig`
inline constexpr int DEVICE_NAME = 24;
inline constexpr int DEVICE_CHEMISTRY = 25;
inline constexpr int MFG_DATA = 26;
inline constexpr int GAS_GAUGE_STATUS_ERROR = 27;
inline constexpr int GAS_GAUGE_FULLY_DISCHARGED = 28;
inline constexpr int GAS_GAUGE_FULLY_CHARGED = 29;
inline constexpr int GAS_GAUGE_DISCHARGING = 30;
inline constexpr int GAS_GAUGE_INITIALIZED = 31;
inline constexpr int GAS_GAUGE_REMAINING_TIME_ALARM = 32;
inline constexpr int GAS_GAUGE_REMAINING_CAPACITY_ALARM = 33;
inline constexpr int GAS_GAUGE_TERMINATE_DISCHARGE_ALARM = 34;
inline constexpr int GAS_GAUGE_OVER_TEMPERATURE = 35;
inline constexpr int GAS_GAUGE_TERMINATE_CHARGE_ALARM = 36;
inline constexpr int GAS_GAUGE_OVERCHARGED = 37;
inline constexpr int UNNAMED_38 = 38;
inline constexpr int IBBU_REL_STATE_OF_CHARGE = 39;
inline constexpr int IBBU_CHARGER_SYSTEM_STATE = 40;
inline constexpr int IBBU_CHARGER_SYSTEM_CTRL = 41;
inline constexpr int IBBU_CHARGING_CURRENT = 42;
inline constexpr int IBBU_ABSOLUTE_CHARGE_STATE = 43;
inline constexpr int IBBU_MAX_ERROR = 44;
inline constexpr int UNNAMED_45 = 45;
inline constexpr int RELATIVE_STATE_OF_CHARGE = 46;
inline constexpr int CHARGER_STATUS = 47;
inline constexpr int STATUS_REMAINING_CAPACITY = 48;
inline constexpr int STATUS_FULL_CHARGE_CAPACITY = 49;
inline constexpr int IS_SOH_GOOD = 50;
inline constexpr int PACK_MISSING = 51;  // 51 to 60: bits 0 to 9 of the firmware status word
inline constexpr int VOLTAGE_LOW = 52;
inline constexpr int TEMPERATURE_HIGH = 53;
inline constexpr int CHARGE_ACTIVE = 54;
inline constexpr int DISCHARGE_ACTIVE = 55;
inline constexpr int LEARN_CYCLE_REQUESTED = 56;
inline constexpr int LEARN_CYCLE_ACTIVE = 57;
inline constexpr int LEARN_CYCLE_FAILED = 58;
inline constexpr int LEARN_CYCLE_TIMEOUT = 59;
inline constexpr int I2C_ERROR = 60;
inline constexpr int BATTERY_TYPE = 61;
inline constexpr int VOLTAGE = 62;
inline constexpr int CURRENT = 63;
inline constexpr int TEMPERATURE = 64;
inline constexpr int OWN_OID = 65;
inline constexpr int SYSTEM_OID = 66;  // topLevelSystemOid
inline constexpr int EVENT_STRING = 67;
inline constexpr int FW_STATUS = 69;
inline constexpr int FRU = 70;
inline constexpr int REPLACE_PACK = 71;  // first row `retentionTime`
inline constexpr int PREDICTIVE_FAILURE = 72;
inline constexpr int PACK_ENERGY = 73;  // no row: the class stores the remaining capacity here
inline constexpr int CAPACITANCE = 74;  // no row: the class stores status byte 33 here
inline constexpr int TRANSPARENT_LEARN = 75;
// The data-retention time in hours (status byte 46). No row: the row `retentionTime` labels
// key 71, which holds the replace-pack bit.
inline constexpr int RETENTION_TIME = 76;

} // namespace vxk::dtype::bbuattr

#endif // VXK_DTYPE_BATTERYATTRIBUTES_H
