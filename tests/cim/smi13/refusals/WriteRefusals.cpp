// The refusals of the creations and modifications a client sends (MethodRefusals.h).

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

namespace {

// The enclosure whose chassis texts can be written (the Balmoth one, device 10), and the
// temperature sensors of the plain enclosure (device 252) of controller 0.
constexpr char BALMOTH_CHASSIS[] = "{C:root/qvk:QVK_EnclosureChassis~500605B000000000_10\"}";
constexpr char TEMPERATURE_SENSOR[] = "{C:root/qvk:QVK_EnclosureTemperatureSensor}";

} // namespace

std::vector<WriteRow> writeRefusals() {
    return {
        // A generated setting is created from texts read one value each: the class answers what it
        // finds missing itself; a value in another shape would fail its read.
        {"InstanceID: missing", true, "root/qvk:QVK_GeneratedStorageSetting", {"DataRedundancyMax:uint16=1"},
         "status 4: INSTANCEID (required) is NUL",
         {{"ERROR", "%s: INSTANCEID (required) is NUL, no new instance is created."}}},
        {"InstanceID: an array for one value", true, "root/qvk:QVK_GeneratedStorageSetting",
         {"InstanceID:string[]=500605B000000000_a|500605B000000000_b"},
         "status 4: Invalid parameter \"InstanceID\": is an array",
         {{"DEBUG", "ProviderFacade::createInstance: Parameter InstanceID is an array"}}},
        {"DataRedundancyMax: an array for one value", true, "root/qvk:QVK_GeneratedStorageSetting",
         {"InstanceID=500605B000000000_refused", "DataRedundancyMax:uint16[]=1|2"},
         "status 4: Invalid parameter \"DataRedundancyMax\": is an array", {}},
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
         {"ParityLayout:uint16[]=1|2"}, "status 4: Invalid parameter \"ParityLayout\": is an array", {}},
        // A Balmoth chassis's texts go to the card: one in another shape fails its read, one of
        // another type would be written as its text.
        {"Name: an array for one value", false, BALMOTH_CHASSIS, {"Name:string[]=a|b"},
         "status 4: Invalid parameter \"Name\": is an array",
         {{"DEBUG", "ProviderFacade::updateInstance: Parameter Name is an array"}}},
        {"AssetTag: an array for one value", false, BALMOTH_CHASSIS, {"AssetTag:string[]=a"},
         "status 4: Invalid parameter \"AssetTag\": is an array", {}},
        {"ServiceTag: a value of the wrong type", false, BALMOTH_CHASSIS, {"ServiceTag:uint16=7"},
         "status 4: Invalid parameter \"ServiceTag\": is not of type STRING", {}},
        // An enclosure's warning thresholds: the class refuses what it cannot hold itself.
        {"LowerThresholdWarning: an array for one value", false, TEMPERATURE_SENSOR,
         {"LowerThresholdWarning:sint32[]=10|20", "UpperThresholdWarning:sint32=50"},
         "status 4: Invalid parameter \"LowerThresholdWarning\": is an array", {}},
        {"UpperThresholdWarning: a value of the wrong type", false, TEMPERATURE_SENSOR,
         {"LowerThresholdWarning:sint32=10", "UpperThresholdWarning:boolean=true"},
         "status 4: UpperThresholdWarning is not a temperature the enclosure can hold", {}},
    };
}

} // namespace refusaltest
