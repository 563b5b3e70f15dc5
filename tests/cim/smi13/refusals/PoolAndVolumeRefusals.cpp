// The refusals of the PoolAndVolume classes' methods (MethodRefusals.h): the concrete, primordial
// and integrated primordial pools' size, extent and write-cache methods, the three pool
// capabilities classes' methods and the storage volume's methods.
//
// The pool classes read their goal and element type as texts before they look at the method name:
// a value that holds no single text (NULL where the method reads any value given, an array) fails
// the request ("4") where the class's rules say so, a text that names no usable goal or element
// type is invalid ("5"). The volume's methods refuse what they find wrong one parameter at a time,
// each with its own DEBUG line; where a method would send a command with a value the declaration
// does not take, the dispatcher answers "5" instead and nothing is sent.

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

namespace {

// The targets.
const char* const POOL = "{C:root/qvk:QVK_StoragePool#0}";  // RAID 5, volumes 0 and 1
// The primordial pool is named by its class alone, with no "#0" or "~" part after it, unlike the
// concrete and the integrated pools.
const char* const PARENT_POOL = "{C:root/qvk:QVK_ParentStoragePool}";
// The part after "~" selects the controller. IR_CAPABILITIES carries the same one, so the pool and
// the capabilities object stay a pair; change both together.
const char* const IR_POOL = "{C:root/qvk:QVK_IntegratedParentStoragePool~500605B0000A0000}";  // integrated RAID
// Differs from IR_POOL in one digit of the controller part (B0000 for A0000), yet its rows expect
// "1" whatever the arguments, where the integrated RAID pool judges the same arguments one by one.
const char* const IT_POOL = "{C:root/qvk:QVK_IntegratedParentStoragePool~500605B0000B0000}";  // initiator-target
// Ends in "#0" like POOL: the capabilities rows for a concrete pool run against this object.
const char* const POOL_CAPABILITIES = "{C:root/qvk:QVK_StoragePoolCapabilities#0}";
// Shares the CreateSetting rules with the other two capabilities targets, but answers the stripe
// methods in its own way, so it has stripe rows of its own in capabilitiesRows.
const char* const PARENT_CAPABILITIES = "{C:root/qvk:QVK_ParentStoragePoolCapabilities}";
// Takes the CreateSetting rows and one stripe depth row; the controller part must stay that of
// IR_POOL.
const char* const IR_CAPABILITIES = "{C:root/qvk:QVK_IntegratedParentStoragePoolCapabilities~500605B0000A0000}";
// Kept out of the shared CreateSetting rows, because this target refuses the method itself with
// "1" before it looks at SettingType.
const char* const IT_CAPABILITIES = "{C:root/qvk:QVK_IntegratedParentStoragePoolCapabilities~500605B0000B0000}";
// One target serves all the volume rows. They send either values that are refused or inputs the
// method does not take, so no row here is meant to get as far as changing the volume.
const char* const VOLUME = "{C:root/qvk:QVK_StorageVolume}";

// Goals: the predefined setting of the concrete pool's own level, and of another.
const std::string RAID5_GOAL = "{C:root/qvk:QVK_PottedStorageSetting~500605B000000000_RAID 5 Default}";
// An existing setting whose level is not that of POOL. The concrete pool answers "5" for it
// without a line, while a setting that does not exist ends in "4" with POOL_CAUGHT; the two cases
// need separate constants.
const std::string RAID1_GOAL = "{C:root/qvk:QVK_PottedStorageSetting~500605B000000000_RAID 1 Default}";
// A well-formed path, so the parser lets it through and the failure comes from the lookup of the
// setting. The answer depends on the pool class: "4" from the concrete pool, "5" from the
// primordial and the integrated one.
const std::string NO_GENERATED_SETTING = "root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"none\"";
// Needed beside the generated one because the integrated pool tells them apart: a generated
// setting that is not there gives "5" with the INFO line, a predefined one gives "4" with
// POOL_CAUGHT. The primordial pool answers "5" for both.
const std::string NO_POTTED_SETTING = "root/qvk:QVK_PottedStorageSetting.InstanceID=\"none\"";
// A text that is not a path: its key has no "=".
const char* const NOT_A_PATH = "root/qvk:QVK_X.K";

// The lines every failure of the pool classes' methods ends with.
const TraceDue POOL_CAUGHT{"ERROR", "%s: Caught QELA Exception....."};
// The same text exists at two levels, and the level tells which check refused. In the primordial
// and integrated pools a bad goal is logged as INFO and a bad element type as ERROR, so the two
// constants cannot be exchanged in those rows.
const TraceDue INVALID_OPTIONAL_INFO{"INFO", "%s: Execute Method failed.....Invalid Optional Parameter"};
// The ERROR form: the element type refusals of the primordial and integrated pools, and in the
// concrete pool a goal whose class is no setting class. In that last case the failure goes on to
// POOL_CAUGHT and the answer is "4", not "5".
const TraceDue INVALID_OPTIONAL_ERROR{"ERROR", "%s: Execute Method failed.....Invalid Optional Parameter"};
// The parser's lines for NOT_A_PATH.
const TraceDue NOT_A_PATH_BAD{"ERROR", "%s: BAD: equalChar delim not found in substring %s"};
// Second of the three lines a NOT_A_PATH goal leaves: the parser reports the missing "=", then
// logs its own failure, and the pool method logs POOL_CAUGHT last. The text equals that of
// VOLUME_CAUGHT; only the level, ERROR here and DEBUG there, keeps them apart.
const TraceDue PARSER_CAUGHT{"ERROR", "%s: caught QelaException: %s"};
// The capabilities classes' failure line for a value that holds no single text.
const TraceDue CAPS_NO_VALUE{"ERROR", "%s - Caught QelaException, Code = 1, Message = Attempt to get single value on "
                                      "uninitialized CimValue or instance CimValue."};
// Used for filled and empty arrays alike: an empty array is still a collection and does not count
// as NULL, which has the CAPS_NO_VALUE line. The two literals join into one text, so the space
// after "Collection" has to stay.
const TraceDue CAPS_NOT_SINGLE{"ERROR", "%s - Caught QelaException, Code = 1, Message = Attempt to get Collection "
                                        "value as single value"};
// The volume's methods that answer "2" for a value they cannot read.
const TraceDue VOLUME_CAUGHT{"DEBUG", "%s: caught QelaException: %s"};

// A row gives its title, the target, the method, the arguments, the expected answer and the
// expected trace lines; where it covers a kind of bad value for a parameter, the parameter and
// that kind follow. Arguments are written Name:type=value, with "[]" for an array, "|" between its
// elements and "null=" for NULL; without a type the value is a plain text. In this class each "4"
// comes with POOL_CAUGHT, while each "5" comes with no line at all.
std::vector<RefusalRow> concretePoolRows() {
    // An expected "2" is the method's own answer and shows that the value got past the checks, as
    // with ElementType=3. GetSupportedSize, without the final "s", is the unknown name: a "4" or
    // "5" there proves that the arguments were judged first. The policy rows guard the conversion:
    // 65536 cut to 16 bits would be 0, a usable policy, so "5" shows that nothing is cut; 3.5 is
    // read as 3 and refused just like 3. The value -1 is sent as a text, since a uint16 cannot
    // hold it.
    return {
        // The goal: left out or NULL there is none; its text must name a setting of the pool's
        // own level, and a value that holds no text fails the request.
        {"Goal: NULL is no goal", POOL, "GetSupportedSizes", {"Goal:null="}, "2", {}, "Goal", "NULL"},
        {"Goal: an array", POOL, "GetSupportedSizes", {"Goal:ref[]=" + RAID5_GOAL + "|" + RAID5_GOAL}, "4",
         {POOL_CAUGHT}, "Goal", "an array for one value"},
        {"Goal: an empty array", POOL, "GetSupportedSizeRange", {"Goal:ref[]="}, "4", {POOL_CAUGHT}, "Goal",
         "an empty array for one value"},
        {"Goal: a text that is not a path", POOL, "GetAvailableExtents", {std::string("Goal=") + NOT_A_PATH}, "4",
         {NOT_A_PATH_BAD, PARSER_CAUGHT, POOL_CAUGHT}},
        {"Goal: a number, read as a class name", POOL, "GetSupportedSizes", {"Goal:uint16=5"}, "4",
         {{"DEBUG", "%s -  Parsing object path: 5 "}, INVALID_OPTIONAL_ERROR, POOL_CAUGHT}, "Goal",
         "a value of the wrong type"},
        {"Goal: a path of another class", POOL, "GetSupportedSizes",
         {"Goal:ref=root/qvk:QVK_DiskDrive.DeviceID=\"1\""}, "4", {INVALID_OPTIONAL_ERROR, POOL_CAUGHT}},
        {"Goal: a setting that does not exist", POOL, "GetSupportedSizeRange",
         {"Goal:ref=" + NO_GENERATED_SETTING}, "4", {POOL_CAUGHT}},
        {"Goal: a setting of another level", POOL, "GetSupportedSizes", {"Goal:ref=" + RAID1_GOAL}, "5", {}},
        {"Goal: a setting of another level, extents", POOL, "GetAvailableExtents", {"Goal:ref=" + RAID1_GOAL}, "5", {}},
        // The goal and the element type are read before the method name.
        {"Goal: an array before an unknown name", POOL, "GetSupportedSize", {"Goal:ref[]="}, "4", {POOL_CAUGHT}},
        {"ElementType: refused before an unknown name", POOL, "GetSupportedSize", {"ElementType:uint16=4"}, "5", {}},
        // The element type: sent, its text must be "2" or "3"; NULL holds none.
        {"ElementType: NULL", POOL, "GetSupportedSizes", {"ElementType:null="}, "4", {POOL_CAUGHT}, "ElementType",
         "NULL"},
        {"ElementType: NULL, extents", POOL, "GetAvailableExtents", {"ElementType:null="}, "4", {POOL_CAUGHT},
         "ElementType", "NULL"},
        {"ElementType: an array", POOL, "GetSupportedSizeRange", {"ElementType:uint16[]=2|3"}, "4", {POOL_CAUGHT},
         "ElementType", "an array for one value"},
        {"ElementType: an empty array", POOL, "GetSupportedSizes", {"ElementType:uint16[]="}, "4", {POOL_CAUGHT},
         "ElementType", "an empty array for one value"},
        {"ElementType: 4", POOL, "GetSupportedSizes", {"ElementType:uint16=4"}, "5", {}},
        {"ElementType: a boolean, read as its text", POOL, "GetSupportedSizes", {"ElementType:boolean=true"}, "5", {},
         "ElementType", "a value of the wrong type"},
        {"ElementType: the text 3 is an element type", POOL, "GetSupportedSizes", {"ElementType=3"}, "2", {}},

        // The write-cache policy: the common steps first, then the policy, before the card.
        {"WriteCachePolicy: NULL", POOL, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:null="}, "4",
         {POOL_CAUGHT}, "WriteCachePolicy", "NULL"},
        {"WriteCachePolicy: an array", POOL, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16[]=1|2"}, "4",
         {POOL_CAUGHT}, "WriteCachePolicy", "an array for one value"},
        {"WriteCachePolicy: an empty array", POOL, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16[]="},
         "4", {POOL_CAUGHT}, "WriteCachePolicy", "an empty array for one value"},
        {"WriteCachePolicy: 3", POOL, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16=3"}, "5", {}},
        {"WriteCachePolicy: 65535", POOL, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy:uint16=65535"}, "5", {}},
        {"WriteCachePolicy: -1", POOL, "SetHardDriveWriteCachePolicy", {"WriteCachePolicy=-1"}, "5", {}},
        {"WriteCachePolicy: 65536 is no policy 0", POOL, "SetHardDriveWriteCachePolicy",
         {"WriteCachePolicy:uint32=65536"}, "5", {}},
        // The policy is the number its text begins with, whatever its CIM type (a boolean reads 0,
        // which PoolProvidersTest sets on the card).
        {"WriteCachePolicy: a real is read by the digits its text begins with", POOL, "SetHardDriveWriteCachePolicy",
         {"WriteCachePolicy:real32=3.5"}, "5", {}, "WriteCachePolicy", nullptr},
        {"ElementType: NULL before the policy", POOL, "SetHardDriveWriteCachePolicy",
         {"ElementType:null=", "WriteCachePolicy:uint16=1"}, "4", {POOL_CAUGHT}, "ElementType", "NULL"},
        {"ElementType: 4 before the policy", POOL, "SetHardDriveWriteCachePolicy",
         {"ElementType:uint16=4", "WriteCachePolicy:uint16=1"}, "5", {}},
        {"ElementType: a reference, whose text is a path", POOL, "SetHardDriveWriteCachePolicy",
         {"ElementType:ref=2"}, "5", {}, "ElementType", "a value of the wrong type"},
        {"Goal: an array before the policy", POOL, "SetHardDriveWriteCachePolicy",
         {"Goal:ref[]=", "WriteCachePolicy:uint16=1"}, "4", {POOL_CAUGHT}, "Goal", "an empty array for one value"},
    };
}

// The primordial pool is more lenient than the concrete one about NULL and stricter about element
// types: a NULL element type counts as none and the method goes on, and only 2 is taken, so 3,
// which the concrete pool accepts, is refused here. Each "5" comes with an invalid-parameter line,
// each "4" with POOL_CAUGHT. The rows that expect "0" are the counterparts that must pass; they
// catch a check that has become too strict.
std::vector<RefusalRow> parentPoolRows() {
    // The array rows repeat one usable value, such as 2|2 or the RAID 5 goal twice, so that the
    // refusal can only come from the array form and not from a bad element. The number 5 as a goal
    // gives "5" here but "4" in the concrete pool, because this class ends the request without a
    // caught failure. The last row sends 2 as uint32 and expects "0": the text counts, not the
    // declared type.
    return {
        {"Goal: NULL is no goal", PARENT_POOL, "GetAvailableExtents", {"Goal:null="}, "0", {}, "Goal", "NULL"},
        {"Goal: an array", PARENT_POOL, "GetSupportedSizes", {"Goal:ref[]=" + RAID5_GOAL + "|" + RAID5_GOAL}, "4",
         {POOL_CAUGHT}, "Goal", "an array for one value"},
        {"Goal: an empty array", PARENT_POOL, "GetSupportedSizeRange", {"Goal:ref[]="}, "4", {POOL_CAUGHT}, "Goal",
         "an empty array for one value"},
        {"Goal: a text that is not a path", PARENT_POOL, "GetAvailableExtents", {std::string("Goal=") + NOT_A_PATH},
         "4", {NOT_A_PATH_BAD, PARSER_CAUGHT, POOL_CAUGHT}},
        {"Goal: a number, read as a class name", PARENT_POOL, "GetSupportedSizes", {"Goal:uint16=5"}, "5",
         {INVALID_OPTIONAL_INFO}, "Goal", "a value of the wrong type"},
        {"Goal: a generated setting that does not exist", PARENT_POOL, "GetSupportedSizes",
         {"Goal:ref=" + NO_GENERATED_SETTING}, "5", {INVALID_OPTIONAL_INFO}},
        {"Goal: a predefined setting that does not exist", PARENT_POOL, "GetSupportedSizeRange",
         {"Goal:ref=" + NO_POTTED_SETTING}, "5", {INVALID_OPTIONAL_INFO}},
        {"Goal: refused before an unknown name", PARENT_POOL, "GetSupportedSize", {"Goal:uint16=5"}, "5",
         {INVALID_OPTIONAL_INFO}},
        {"Goal: an array before an unknown name", PARENT_POOL, "GetSupportedSize", {"Goal:ref[]="}, "4",
         {POOL_CAUGHT}},
        {"ElementType: NULL is none", PARENT_POOL, "GetAvailableExtents", {"ElementType:null="}, "0", {},
         "ElementType", "NULL"},
        {"ElementType: an array", PARENT_POOL, "GetSupportedSizes", {"ElementType:uint16[]=2|2"}, "4", {POOL_CAUGHT},
         "ElementType", "an array for one value"},
        {"ElementType: an empty array", PARENT_POOL, "GetAvailableExtents", {"ElementType:uint16[]="}, "4",
         {POOL_CAUGHT}, "ElementType", "an empty array for one value"},
        {"ElementType: 3", PARENT_POOL, "GetSupportedSizes", {"ElementType:uint16=3"}, "5", {INVALID_OPTIONAL_ERROR}},
        {"ElementType: a boolean, read as its text", PARENT_POOL, "GetSupportedSizeRange",
         {"ElementType:boolean=true"}, "5", {INVALID_OPTIONAL_ERROR}, "ElementType", "a value of the wrong type"},
        {"ElementType: the number 2 of another type", PARENT_POOL, "GetAvailableExtents", {"ElementType:uint32=2"},
         "0", {}},
    };
}

// The three methods read different arguments here. GetSupportedSizeRange reads neither, so an
// empty goal array, which gives "4" in GetAvailableExtents, still leads to the method's own "2".
// GetAvailableExtents reads the goal but not the element type, so ElementType 3 gives "0" there
// and "5" in GetSupportedSizes. The element type refusals are therefore all sent to
// GetSupportedSizes; moved to another method they would no longer test the check.
std::vector<RefusalRow> integratedPoolRows() {
    // RAID5_GOAL has two uses. Sent once, it is an existing setting whose level this pool does not
    // offer, refused with "5" and the INFO line; sent twice as an array, it fails with "4" before
    // the level matters. The initiator-target rows at the end send an empty goal array and a NULL
    // element type: IR_POOL would answer "4" to the first and "0" to the second, so the "1" for
    // both shows that the controller is checked before either argument is read.
    return {
        {"no argument is read by the range method", IR_POOL, "GetSupportedSizeRange",
         {"Goal:ref[]=", "ElementType:null="}, "2", {}},
        {"Goal: NULL is no goal", IR_POOL, "GetAvailableExtents", {"Goal:null="}, "0", {}, "Goal", "NULL"},
        {"Goal: an array", IR_POOL, "GetSupportedSizes", {"Goal:ref[]=" + RAID5_GOAL + "|" + RAID5_GOAL}, "4",
         {POOL_CAUGHT}, "Goal", "an array for one value"},
        {"Goal: an empty array", IR_POOL, "GetAvailableExtents", {"Goal:ref[]="}, "4", {POOL_CAUGHT}, "Goal",
         "an empty array for one value"},
        {"Goal: a text that is not a path", IR_POOL, "GetSupportedSizes", {std::string("Goal=") + NOT_A_PATH}, "4",
         {NOT_A_PATH_BAD, PARSER_CAUGHT, POOL_CAUGHT}},
        {"Goal: a number, read as a class name", IR_POOL, "GetAvailableExtents", {"Goal:uint16=5"}, "5",
         {INVALID_OPTIONAL_INFO}, "Goal", "a value of the wrong type"},
        {"Goal: a generated setting that does not exist", IR_POOL, "GetSupportedSizes",
         {"Goal:ref=" + NO_GENERATED_SETTING}, "5", {INVALID_OPTIONAL_INFO}},
        {"Goal: a predefined setting that does not exist", IR_POOL, "GetSupportedSizes",
         {"Goal:ref=" + NO_POTTED_SETTING}, "4", {POOL_CAUGHT}},
        {"Goal: a RAID 5 setting, no level here", IR_POOL, "GetAvailableExtents", {"Goal:ref=" + RAID5_GOAL}, "5",
         {INVALID_OPTIONAL_INFO}},
        {"ElementType: NULL is none", IR_POOL, "GetSupportedSizes", {"ElementType:null="}, "0", {}, "ElementType",
         "NULL"},
        {"ElementType: an array", IR_POOL, "GetSupportedSizes", {"ElementType:uint16[]=2|2"}, "4", {POOL_CAUGHT},
         "ElementType", "an array for one value"},
        {"ElementType: an empty array", IR_POOL, "GetSupportedSizes", {"ElementType:uint16[]="}, "4", {POOL_CAUGHT},
         "ElementType", "an empty array for one value"},
        {"ElementType: 3", IR_POOL, "GetSupportedSizes", {"ElementType:uint16=3"}, "5", {INVALID_OPTIONAL_ERROR}},
        {"ElementType: a boolean, read as its text", IR_POOL, "GetSupportedSizes", {"ElementType:boolean=true"}, "5",
         {INVALID_OPTIONAL_ERROR}, "ElementType", "a value of the wrong type"},
        {"ElementType: not read by the extents", IR_POOL, "GetAvailableExtents", {"ElementType:uint16=3"}, "0", {}},
        // An initiator-target controller has no pools, whatever it is sent.
        {"initiator-target: before the goal", IT_POOL, "GetSupportedSizes", {"Goal:ref[]="}, "1", {}},
        {"initiator-target: before the element type", IT_POOL, "GetSupportedSizes", {"ElementType:null="}, "1", {}},
    };
}

// CreateSetting's one argument, the same rule in the three capabilities classes.
std::vector<RefusalRow> settingTypeRows(const char* target) {
    // Absent and NULL are different cases: a missing SettingType is refused with "5" and no line,
    // while one sent as NULL is read, fails and gives "4" with CAPS_NO_VALUE. The last row sends a
    // 2 under the name "settingtype" and expects the same "5" as for a missing parameter, so the
    // name is matched with its letter case. An expectation changed here changes for all the
    // targets passed in, so a class that comes to differ needs its own rows.
    return {
        {"SettingType: missing", target, "CreateSetting", {}, "5", {}, "SettingType", "missing"},
        {"SettingType: NULL", target, "CreateSetting", {"SettingType:null="}, "4", {CAPS_NO_VALUE}, "SettingType",
         "NULL"},
        {"SettingType: an array", target, "CreateSetting", {"SettingType:uint16[]=2|3"}, "4", {CAPS_NOT_SINGLE},
         "SettingType", "an array for one value"},
        {"SettingType: an empty array", target, "CreateSetting", {"SettingType:uint16[]="}, "4", {CAPS_NOT_SINGLE},
         "SettingType", "an empty array for one value"},
        {"SettingType: 4", target, "CreateSetting", {"SettingType:uint16=4"}, "5", {}},
        {"SettingType: a boolean, read as its text", target, "CreateSetting", {"SettingType:boolean=true"}, "5", {},
         "SettingType", "a value of the wrong type"},
        {"SettingType: in another letter case is none", target, "CreateSetting", {"settingtype:uint16=2"}, "5", {}},
    };
}

// The rows come in two blocks: the seven SettingType rows for each of three targets, 21 in all,
// then ten rows particular to single classes.
std::vector<RefusalRow> capabilitiesRows() {
    // Filled step by step instead of returned as one list, because the shared rows are generated
    // once per target.
    std::vector<RefusalRow> rows;
    // IT_CAPABILITIES is left out on purpose: it would answer "1" to every one of these rows. The
    // vector returned by settingTypeRows is a temporary that the inner loop keeps alive until it
    // ends, and nothing else uses it, so its rows can be moved out through the non-const
    // reference.
    for (const char* target : {POOL_CAPABILITIES, PARENT_CAPABILITIES, IR_CAPABILITIES})
        for (RefusalRow& row : settingTypeRows(target))
            rows.push_back(std::move(row));
    // The line of the stripe methods that take no input. It depends on a parameter being present,
    // not on its name or value: X, which means nothing to these methods, is enough even when it is
    // NULL.
    const TraceDue noInputs{"ERROR", "%s - input parameters are not supported"};
    // The same method name does not mean the same rule in each class. With an input sent,
    // GetSupportedStripeDepthRange answers "2" for the concrete pool's capabilities, which do not
    // look at it, but "5" for the primordial ones. GetSupportedStripeLengths logs the same ERROR
    // line in both, yet answers "1" in the first and "3" in the second. The primordial
    // GetSupportedStripeLengthRange ignores the input and succeeds with "0". Expectations must not
    // be copied from one class to another.
    std::vector<RefusalRow> const more = {
        {"stripe depths: any input", POOL_CAPABILITIES, "GetSupportedStripeDepths", {"Goal:uint16=1"}, "5", {noInputs}},
        {"stripe depths: a NULL input", POOL_CAPABILITIES, "GetSupportedStripeDepths", {"X:null="}, "5", {noInputs}},
        {"stripe depth range: inputs not read", POOL_CAPABILITIES, "GetSupportedStripeDepthRange", {"X:null="}, "2",
         {{"DEBUG", "%s - Unsupported method - GetSupportedStripeDepthRange, Use GetSupportedStripeDepths instead"}}},
        {"stripe lengths: inputs not read", POOL_CAPABILITIES, "GetSupportedStripeLengths", {"X:null="}, "1",
         {{"ERROR", "%s - Unsupported method - GetSupportedStripeLengths"}}},
        {"primordial stripe depths: any input", PARENT_CAPABILITIES, "GetSupportedStripeDepths", {"X:null="}, "5",
         {noInputs}},
        {"primordial stripe depth range: any input", PARENT_CAPABILITIES, "GetSupportedStripeDepthRange",
         {"Goal:uint16=1"}, "5", {noInputs}},
        {"primordial stripe length range: inputs not read", PARENT_CAPABILITIES, "GetSupportedStripeLengthRange",
         {"X:null="}, "0", {}},
        {"primordial stripe lengths: inputs not read", PARENT_CAPABILITIES, "GetSupportedStripeLengths", {"X:null="},
         "3", {{"ERROR", "%s - Unsupported method - GetSupportedStripeLengths"}}},
        {"integrated stripe depths: any input", IR_CAPABILITIES, "GetSupportedStripeDepths", {"X:null="}, "5",
         {noInputs}},
        {"initiator-target: before the setting type", IT_CAPABILITIES, "CreateSetting", {"SettingType:null="}, "1",
         {{"ERROR", "%s - Unsupported method - CreateSetting"}}},
    };
    // Copies the rows, since the list is const, and puts them after the shared block, so the rows
    // of one target are not all next to each other.
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// Each "5" from the volume comes with a DEBUG line that names the parameter or the reason. An
// array is a failed read and not a refused value: most methods here turn it into "2" with
// VOLUME_CAUGHT, but SetLocationIndicator lets the failure out, so its array rows expect a status
// text in place of a number.
std::vector<RefusalRow> volumeRows() {
    // An array has no one text to compare: the read's failure, passed on with its code and message.
    const char* const notSingle = "status 1: Attempt to get Collection value as single value";
    // The read's failure as SetLocationIndicator logs it before passing it on. The "%s" stands
    // directly before "Attempt", with no space between them, and the message after it is the one
    // that also ends notSingle; the two have to be changed together.
    const TraceDue locateCaught{"DEBUG", "StorageVolumeProvider::setLocationIndicator: caught QelaException: %sAttempt to "
                                         "get Collection value as single value"};
    // Checks run in a fixed order and stop at the first refusal, so a row that tests a later
    // parameter must send usable earlier ones: the pattern and deleteVD rows begin with an erase
    // type of 0, 1 or 128. Rows with two faults pin the order: type 127 with pattern "2" must name
    // the type, and nine digits in pattern A with a "2" in pattern B must name A. "12" fails by
    // its digit 2, while "101010101" holds only ones and zeros and fails by its length. The policy
    // texts end in two spaces, which belong to the expected line.
    return {
        // Locating: the count of parameters first, then IndicatorOn, exactly "TRUE" or "FALSE".
        {"IndicatorOn: missing", VOLUME, "SetLocationIndicator", {}, "5",
         {{"DEBUG", "StorageVolumeProvider::setLocationIndicator: Parameter IndicatorOn not found"}}, "IndicatorOn",
         "missing"},
        {"IndicatorOn: NULL", VOLUME, "SetLocationIndicator", {"IndicatorOn:null="}, "5",
         {{"DEBUG", "StorageVolumeProvider::setLocationIndicator: Parameter IndicatorOn is Null"}}, "IndicatorOn",
         "NULL"},
        {"IndicatorOn: an array", VOLUME, "SetLocationIndicator", {"IndicatorOn:boolean[]=true|false"}, notSingle,
         {locateCaught}, "IndicatorOn", "an array for one value"},
        {"IndicatorOn: an empty array", VOLUME, "SetLocationIndicator", {"IndicatorOn:boolean[]="}, notSingle,
         {locateCaught}, "IndicatorOn", "an empty array for one value"},
        {"IndicatorOn: true in lower case", VOLUME, "SetLocationIndicator", {"IndicatorOn=true"}, "5",
         {{"DEBUG", "%s: Parameter IndicatorOn is not valid"}}},
        {"IndicatorOn: an empty text", VOLUME, "SetLocationIndicator", {"IndicatorOn="}, "5",
         {{"DEBUG", "%s: Parameter IndicatorOn is not valid"}}},
        {"IndicatorOn: a number", VOLUME, "SetLocationIndicator", {"IndicatorOn:uint16=1"}, "5",
         {{"DEBUG", "%s: Parameter IndicatorOn is not valid"}}, "IndicatorOn", "a value of the wrong type"},
        {"IndicatorOn: a second parameter, before the value", VOLUME, "SetLocationIndicator",
         {"IndicatorOn:boolean[]=", "X=1"}, "5", {{"DEBUG", "%s: Invalid input parameter count"}}},

        // The default cache policy: one of twelve numbers.
        {"Policy: missing", VOLUME, "SetDefaultCachePolicy", {"Other=1"}, "5",
         {{"DEBUG", "StorageVolumeProvider::setdefaultCachePolicy: Parameter Policy not found"}}, "Policy", "missing"},
        {"Policy: NULL", VOLUME, "SetDefaultCachePolicy", {"Policy:null="}, "5",
         {{"DEBUG", "StorageVolumeProvider::setdefaultCachePolicy: Parameter Policy is Null"}}, "Policy", "NULL"},
        {"Policy: an array", VOLUME, "SetDefaultCachePolicy", {"Policy:uint8[]=1|17"}, "2", {VOLUME_CAUGHT}, "Policy",
         "an array for one value"},
        {"Policy: an empty array", VOLUME, "SetDefaultCachePolicy", {"Policy:uint8[]="}, "2", {VOLUME_CAUGHT},
         "Policy", "an empty array for one value"},
        {"Policy: 2", VOLUME, "SetDefaultCachePolicy", {"Policy:uint8=2"}, "5",
         {{"DEBUG", "%s: Parameter Policy 2 is not valid  "}}},
        {"Policy: 16", VOLUME, "SetDefaultCachePolicy", {"Policy:uint8=16"}, "5",
         {{"DEBUG", "%s: Parameter Policy 16 is not valid  "}}},

        // The initialisation type: 0 or 1.
        {"Type: missing", VOLUME, "StartInitialization", {}, "5",
         {{"DEBUG", "StorageVolumeProvider::startInitialization: Parameter Type not found"}}, "Type", "missing"},
        {"Type: NULL", VOLUME, "StartInitialization", {"Type:null="}, "5",
         {{"DEBUG", "StorageVolumeProvider::startInitialization: Parameter Type is Null"}}, "Type", "NULL"},
        {"Type: an array", VOLUME, "StartInitialization", {"Type:uint16[]=0|1"}, "2", {VOLUME_CAUGHT}, "Type",
         "an array for one value"},
        {"Type: an empty array", VOLUME, "StartInitialization", {"Type:uint16[]="}, "2", {VOLUME_CAUGHT}, "Type",
         "an empty array for one value"},
        {"Type: 2", VOLUME, "StartInitialization", {"Type:uint16=2"}, "5", {{"DEBUG", "%s: Parameter Type is Wrong"}}},
        {"Type: -1", VOLUME, "StartInitialization", {"Type=-1"}, "5", {{"DEBUG", "%s: Parameter Type is Wrong"}}},

        // Sharing with the peer: "TRUE" or "FALSE" in any letter case.
        {"nonShareVD: missing", VOLUME, "ShareHAStorageVolume", {}, "5",
         {{"DEBUG", "StorageVolumeProvider::ShareHAStorageVolume: Parameter nonShareVD not found"}}, "nonShareVD",
         "missing"},
        {"nonShareVD: NULL", VOLUME, "ShareHAStorageVolume", {"nonShareVD:null="}, "5",
         {{"DEBUG", "StorageVolumeProvider::ShareHAStorageVolume: Parameter nonShareVD is Null"}}, "nonShareVD",
         "NULL"},
        {"nonShareVD: an array", VOLUME, "ShareHAStorageVolume", {"nonShareVD:boolean[]=true|false"}, "2",
         {VOLUME_CAUGHT}, "nonShareVD", "an array for one value"},
        {"nonShareVD: an empty array", VOLUME, "ShareHAStorageVolume", {"nonShareVD:boolean[]="}, "2",
         {VOLUME_CAUGHT}, "nonShareVD", "an empty array for one value"},
        {"nonShareVD: yes", VOLUME, "ShareHAStorageVolume", {"nonShareVD=yes"}, "5",
         {{"DEBUG", "%s: Parameter nonShareVD is not valid"}}},
        {"nonShareVD: a number", VOLUME, "ShareHAStorageVolume", {"nonShareVD:uint16=1"}, "5",
         {{"DEBUG", "%s: Parameter nonShareVD is not valid"}}, "nonShareVD", "a value of the wrong type"},

        // The secure erase: the erase type, the two patterns and the delete flag in this order.
        {"EraseType: missing", VOLUME, "SecureEraseStart", {}, "5",
         {{"DEBUG", "StorageVolumeProvider::secureEraseStart: Parameter eraseType not found"}}, "EraseType",
         "missing"},
        {"EraseType: NULL", VOLUME, "SecureEraseStart", {"EraseType:null="}, "5",
         {{"DEBUG", "StorageVolumeProvider::secureEraseStart: Parameter eraseType is Null"}}, "EraseType", "NULL"},
        {"EraseType: an array", VOLUME, "SecureEraseStart", {"EraseType:uint32[]=0|1"}, "2", {VOLUME_CAUGHT},
         "EraseType", "an array for one value"},
        {"EraseType: an empty array", VOLUME, "SecureEraseStart", {"EraseType:uint32[]="}, "2", {VOLUME_CAUGHT},
         "EraseType", "an empty array for one value"},
        {"EraseType: 3", VOLUME, "SecureEraseStart", {"EraseType:uint32=3"}, "5",
         {{"DEBUG", "%s: Parameter eraseType is Wrong"}}},
        {"EraseType: 127, before a wrong pattern", VOLUME, "SecureEraseStart",
         {"EraseType:uint32=127", "ErasePatternA=2"}, "5", {{"DEBUG", "%s: Parameter eraseType is Wrong"}}},
        {"ErasePatternA: an array", VOLUME, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternA:string[]=1|0"},
         "2", {VOLUME_CAUGHT}, "ErasePatternA", "an array for one value"},
        {"ErasePatternA: an empty array", VOLUME, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternA:string[]="},
         "2", {VOLUME_CAUGHT}, "ErasePatternA", "an empty array for one value"},
        {"ErasePatternA: a digit 2", VOLUME, "SecureEraseStart", {"EraseType:uint32=128", "ErasePatternA=12"}, "5",
         {{"DEBUG", "%s: Parameter ErasePatternA is wrong"}}},
        {"ErasePatternA: nine digits, before pattern B", VOLUME, "SecureEraseStart",
         {"EraseType:uint32=1", "ErasePatternA=101010101", "ErasePatternB=2"}, "5",
         {{"DEBUG", "%s: Parameter ErasePatternA is wrong"}}},
        {"ErasePatternB: an array", VOLUME, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternB:string[]=1|0"},
         "2", {VOLUME_CAUGHT}, "ErasePatternB", "an array for one value"},
        {"ErasePatternB: an empty array", VOLUME, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternB:string[]="},
         "2", {VOLUME_CAUGHT}, "ErasePatternB", "an empty array for one value"},
        {"ErasePatternB: nine digits", VOLUME, "SecureEraseStart", {"EraseType:uint32=1", "ErasePatternB=101010101"},
         "5", {{"DEBUG", "%s: Parameter ErasePatternB is wrong"}}},
        {"deleteVD: an array", VOLUME, "SecureEraseStart", {"EraseType:uint32=0", "deleteVD:uint32[]=0|1"}, "2",
         {VOLUME_CAUGHT}, "deleteVD", "an array for one value"},
        {"deleteVD: an empty array", VOLUME, "SecureEraseStart", {"EraseType:uint32=0", "deleteVD:uint32[]="}, "2",
         {VOLUME_CAUGHT}, "deleteVD", "an empty array for one value"},
        {"deleteVD: 2", VOLUME, "SecureEraseStart", {"EraseType:uint32=1", "deleteVD:uint32=2"}, "5",
         {{"DEBUG", "%s: Parameter deleteVD is Wrong"}}},
        {"deleteVD: -1", VOLUME, "SecureEraseStart", {"EraseType:uint32=1", "deleteVD=-1"}, "5",
         {{"DEBUG", "%s: Parameter deleteVD is Wrong"}}},
        {"erase stop: any input", VOLUME, "SecureEraseStop", {"X:null="}, "5",
         {{"DEBUG", "StorageVolumeProvider::secureEraseStop: input parameters are not supported for this method"}}},
    };
}

} // namespace

// The one function here that can be called from outside; the tables above stay private to the
// file. Every call builds the rows anew and the caller owns the result. The goal constants are
// std::string objects constructed at program start, so this must not be called from the
// initialiser of a static object in another source file, which may run before they exist.
std::vector<RefusalRow> poolAndVolumeRefusals() {
    // Collects copies of the rows, so the result does not depend on the partial tables, which are
    // gone once the loop ends.
    std::vector<RefusalRow> rows;
    // A braced list gives only const access to its elements, hence the const reference and the
    // copying. All parts must have the same type, std::vector<RefusalRow>, or the list does not
    // compile. They are built and appended in the order written, which is the order of the rows in
    // the result; a new table takes effect only once it is named here.
    for (auto const& part :
         {concretePoolRows(), parentPoolRows(), integratedPoolRows(), capabilitiesRows(), volumeRows()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

} // namespace refusaltest
