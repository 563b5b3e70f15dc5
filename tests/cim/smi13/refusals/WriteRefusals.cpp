// The refusals of the creations and modifications a client sends (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

namespace {

// A property read as one text that is an array, or as an array that is one value: the read's own
// failure, CIM status 1 with its message.
constexpr char NOT_SINGLE[] = "status 1: Attempt to get Collection value as single value";
constexpr char NOT_COLLECTION[] = "status 1: Attempt to get single value as collection value";

// The enclosure whose chassis texts can be written (the Balmoth one, device 10), and the
// temperature sensors of the plain enclosure (device 252) of controller 0.
constexpr char BALMOTH_CHASSIS[] = "{C:root/qvk:QVK_EnclosureChassis~500605B000000000_10\"}";
constexpr char TEMPERATURE_SENSOR[] = "{C:root/qvk:QVK_EnclosureTemperatureSensor}";
constexpr char VEXKIT_CMD[] = "root/qvk:QVK_VexKitCmd";
constexpr char SELF_CHECK_SETTINGS[] = "root/qvk:QVK_SelfCheckSettings";
const TraceDue VEXKIT_CAUGHT{"ERROR", "VexKitCmdProvider::createInstance: caught QelaException: %s"};
const TraceDue SELF_CHECK_CAUGHT{"ERROR", "SelfCheckSettingsProvider::createInstance: caught QelaException: %s"};

} // namespace

std::vector<WriteRow> writeRefusals() {
    return {
        // A generated setting is created from texts read one value each: the class answers what it
        // finds missing itself; a value in another shape fails its read.
        {"InstanceID: missing", true, "root/qvk:QVK_GeneratedStorageSetting", {"DataRedundancyMax:uint16=1"},
         "status 4: INSTANCEID (required) is NUL",
         {{"ERROR", "%s: INSTANCEID (required) is NUL, no new instance is created."}}},
        {"InstanceID: an array for one value", true, "root/qvk:QVK_GeneratedStorageSetting",
         {"InstanceID:string[]=500605B000000000_a|500605B000000000_b"}, NOT_SINGLE,
         {{"ERROR", "GeneratedStorageSettingProvider::createInstance: caught QelaException: %sAttempt to get Collection "
                    "value as single value"}}},
        {"DataRedundancyMax: an array for one value", true, "root/qvk:QVK_GeneratedStorageSetting",
         {"InstanceID=500605B000000000_refused", "DataRedundancyMax:uint16[]=1|2"}, NOT_SINGLE,
         {{"ERROR", "GeneratedStorageSettingProvider::createInstance: caught QelaException: %s"}}},
        // A property without elements reaches the class as no value: its default, and the class's
        // own check of the name that follows.
        {"IsSpan: an empty array for one value", true, "root/qvk:QVK_GeneratedStorageSetting",
         {"InstanceID=500605B000000000_refused", "IsSpan:boolean[]="}, "status 4: IINSTANCEID is invalid",
         {{"ERROR", "%s: ISSPAN is NUL"}, {"ERROR", "%s: INSTANCEID is invalid."}}},
        // The one setting the next row modifies (a stored setting only: nothing reaches the card).
        {"a setting to modify", true, "root/qvk:QVK_GeneratedStorageSetting",
         {"InstanceID=500605B000000000_Generated Storage Setting for Creating Storage Volumes_RAID 1_refusals",
          "DataRedundancyMax:uint16=2"},
         "ok", {}},
        {"ParityLayout: an array for one value", false, "{C:root/qvk:QVK_GeneratedStorageSetting~refusals}",
         {"ParityLayout:uint16[]=1|2"}, NOT_SINGLE,
         {{"ERROR", "GeneratedStorageSettingProvider::updateInstance: Exception: Attempt to get Collection value as single "
                    "value"}}},
        // A Balmoth chassis's texts go to the card: one in another shape fails its read before
        // anything is written.
        {"Name: an array for one value", false, BALMOTH_CHASSIS, {"Name:string[]=a|b"}, NOT_SINGLE,
         {{"ERROR", "EnclosureChassisProvider::updateInstance: Exception: Attempt to get Collection value as single value"}}},
        {"AssetTag: an array for one value", false, BALMOTH_CHASSIS, {"AssetTag:string[]=a"}, NOT_SINGLE, {}},
        // A value of another type is written as its text: one too long for the tag is refused
        // before anything is sent.
        {"ServiceTag: a number whose text is too long for the tag", false, BALMOTH_CHASSIS,
         {"ServiceTag:uint64=12345678901"}, "status 1: update operation failed, can not set enclosure chassis properties",
         {{"DEBUG", "%s:  values size not supported, serviceTag: 11, assetTag: 0, assetName: 0"}}},
        // An enclosure's warning thresholds: the class refuses what it cannot hold itself.
        {"LowerThresholdWarning: an array for one value", false, TEMPERATURE_SENSOR,
         {"LowerThresholdWarning:sint32[]=10|20", "UpperThresholdWarning:sint32=50"}, NOT_SINGLE,
         {{"ERROR", "EnclosureTemperatureSensorProvider::updateInstance: Exception: Attempt to get Collection value as "
                    "single value"}}},
        {"UpperThresholdWarning: a value of the wrong type", false, TEMPERATURE_SENSOR,
         {"LowerThresholdWarning:sint32=10", "UpperThresholdWarning:boolean=true"},
         "status 4: UpperThresholdWarning is not a temperature the enclosure can hold", {}},

        // A raw command request is read one value each but its data bytes: the class refuses what
        // it finds missing; a value in another shape fails its read.
        {"InstanceID: missing", true, VEXKIT_CMD, {"CmdType=1", "Cmd=1"}, "status 4: INSTANCEID (required) is NUL",
         {{"ERROR", "VexKitCmdProvider::createInstance: INSTANCEID (required) is NUL, no new instance is created."}}},
        {"InstanceID: an array for one value", true, VEXKIT_CMD, {"InstanceID:string[]=a|b", "CmdType=1", "Cmd=1"},
         NOT_SINGLE, {{"ERROR", "VexKitCmdProvider::createInstance: caught QelaException: %s"}}},
        // A property without elements reaches the class as no value.
        {"InstanceID: an empty array for one value", true, VEXKIT_CMD, {"InstanceID:string[]=", "CmdType=1", "Cmd=1"},
         "status 4: INSTANCEID (required) is NUL", {}},
        {"CmdType: missing", true, VEXKIT_CMD, {"InstanceID=refusals", "Cmd=1"},
         "status 4: Command type attribute cannot be null", {{"ERROR", "%s: CmdType is NUL"}}},
        {"CmdType: an array for one value", true, VEXKIT_CMD, {"InstanceID=refusals", "CmdType:uint8[]=1|2", "Cmd=1"},
         NOT_SINGLE, {VEXKIT_CAUGHT}},
        {"Cmd: missing", true, VEXKIT_CMD, {"InstanceID=refusals", "CmdType=1"}, "status 4: Command  attribute cannot be null",
         {{"ERROR", "%s: Cmd is NUL"}}},
        {"Cmd: an array for one value", true, VEXKIT_CMD, {"InstanceID=refusals", "CmdType=1", "Cmd:uint8[]=1"},
         NOT_SINGLE, {VEXKIT_CAUGHT}},
        {"DataSize: an array for one value", true, VEXKIT_CMD,
         {"InstanceID=refusals", "CmdType=1", "Cmd=1", "DataSize:uint32[]=4|8"},
         NOT_SINGLE, {VEXKIT_CAUGHT}},
        {"PData: one value for an array", true, VEXKIT_CMD, {"InstanceID=refusals", "CmdType=1", "Cmd=1", "PData:uint8=5"},
         NOT_COLLECTION, {VEXKIT_CAUGHT}},
        {"ReturnCode: an array for one value", true, VEXKIT_CMD,
         {"InstanceID=refusals", "CmdType=1", "Cmd=1", "ReturnCode:uint32[]=0|1"},
         NOT_SINGLE, {VEXKIT_CAUGHT}},

        // Self-check settings: the InstanceID, then its uniqueness, then the other values.
        {"InstanceID: missing", true, SELF_CHECK_SETTINGS, {"LoopControlParameter:string[]=10"},
         "status 4: INSTANCEID (required) is NUL",
         {{"ERROR", "SelfCheckSettingsProvider::createInstance: INSTANCEID (required) is NUL, no new instance is created."}}},
        {"InstanceID: an array for one value", true, SELF_CHECK_SETTINGS,
         {"InstanceID:string[]=a|b", "LoopControlParameter:string[]=10"}, NOT_SINGLE, {SELF_CHECK_CAUGHT}},
        {"InstanceID: in use, LoopControl changed", true, SELF_CHECK_SETTINGS,
         {"InstanceID=Quorvan:SelfCheckTest0", "LoopControl:uint16[]=2", "LoopControlParameter:string[]=10"},
         "status 4: Object of same InstanceID already exists",
         {{"ERROR", "SelfCheckSettingsProvider::createInstance InstanceID not unique, no new instance/object is created"}}},
        {"InstanceID: in use, ElementName an array", true, SELF_CHECK_SETTINGS,
         {"InstanceID=Quorvan:SelfCheckTest0", "ElementName:string[]=a|b", "LoopControlParameter:string[]=10"},
         "status 4: Object of same InstanceID already exists", {}},
        {"ElementName: missing", true, SELF_CHECK_SETTINGS, {"InstanceID=refusals"},
         "status 4: LOOPCONTROLPARAMETER (required) is NUL",
         {{"ERROR", "%s: ELEMENTNAME is NUL"}, {"ERROR", "%s: LOOPCONTROL is NUL"},
          {"ERROR", "%s: LOOPCONTROLPARAMETER (required) is NUL, no new instance is created."}}},
        {"ElementName: an array for one value", true, SELF_CHECK_SETTINGS,
         {"InstanceID=refusals", "ElementName:string[]=a|b", "LoopControlParameter:string[]=10"},
         NOT_SINGLE, {SELF_CHECK_CAUGHT}},
        {"LoopControl: one value for an array", true, SELF_CHECK_SETTINGS,
         {"InstanceID=refusals", "LoopControl:uint16=4", "LoopControlParameter:string[]=10"},
         NOT_COLLECTION, {SELF_CHECK_CAUGHT}},
        {"LoopControl: an array without elements", true, SELF_CHECK_SETTINGS,
         {"InstanceID=refusals", "LoopControl:uint16[]=", "LoopControlParameter:string[]="},
         "status 4: LOOPCONTROLPARAMETER (required) is NUL", {{"ERROR", "%s: LOOPCONTROL is NUL"}}},
        {"LoopControl: another count of loops", true, SELF_CHECK_SETTINGS,
         {"InstanceID=refusals", "LoopControl:uint16[]=2", "LoopControlParameter:string[]=10"},
         "status 4: attempt to change LoopControl",
         {{"ERROR", "%s: attempt to change LoopControl, no new instance is created."}}},
        {"LoopControlParameter: one value for an array", true, SELF_CHECK_SETTINGS,
         {"InstanceID=refusals", "LoopControlParameter=10"},
         NOT_COLLECTION, {SELF_CHECK_CAUGHT}},
    };
}

} // namespace refusaltest
