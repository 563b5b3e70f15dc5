// The refusals of the spare configuration service, the drives, the enclosure chassis, the alarm
// device, the erasure service and the jobs (MethodRefusals.h).
//
// Controller 0 of the card: drive 0 ("252_0") an online member of RAID 5 drive group 0, drive 11
// ("252_11") the global spare, drive 18 ("20_18") unconfigured; both power-state flags clear, so
// an assignment spins nothing up. A row whose arguments would pass every rule is no row: each
// breaks one rule before anything changes.

#include "tests/cim/smi13/refusals/MethodRefusals.h"


#include <string>

namespace refusaltest {

namespace {

// SAS address text of controller 0, as it appears in object paths: extent() puts it in SystemName,
// and the global redundancy set's InstanceID starts with it. erasureRows() spells the same digits
// out by hand in its path of a vanished volume, so a change here has to be made there too.
const std::string C0 = "500605B000000000";
// SAS address text of controller 1, used to name something that belongs elsewhere. The rows pair
// it with "252_0", a DeviceID that controller 0 has as well, so SystemName alone tells the two
// drives apart. spareServiceRows() repeats these digits by hand in its parent pool reference, and
// the two must stay equal.
const std::string C1 = "500605B000010000";

// A disk extent reference of controller `sas`, "<enclosure>_<device>".
std::string extent(const std::string& sas, const char* id) {
    // The id goes between the quotes as it is, without escaping and without a check that such a
    // drive exists. Rows rely on that: "252_99" gives a well-formed path to no drive, and "25211"
    // a DeviceID lacking the underscore. With C0 and "20_18" the keys become DeviceID="20_18" and
    // SystemName="500605B000000000". The id must not be null, since a std::string is built from
    // it.
    return "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + std::string(id) +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
// Gives a whole argument in the notation name:type=value, where [] after the type marks an array
// and "|" parts its elements; without a "|" this is an array of one. Rows that need two elements,
// or a single reference where an array is due, write the argument out themselves around extent().
std::string extents(const std::string& sas, const char* id) { return "InExtents:ref[]=" + extent(sas, id); }

// Target of the rows in spareServiceRows(). The braces are a placeholder for an instance of the
// class, not object path syntax; where a "~" follows the class name, as in other targets here, the
// text after it picks among the instances.
const char SPARE[] = "{C:root/qvk:QVK_SpareConfigurationService}";
// Controller reference for the TargetElement arguments. It is a character array, so joining it to
// another literal needs a std::string on one side, which is why the rows write std::string(HBA0) +
// "|" + HBA0.
const char HBA0[] = "{C:root/qvk:QVK_QuorvanHBA}";

// The traces the spare service's steps write.
const TraceDue CAUGHT{"ERROR", "Caught QELA Exception....."};
// Written by assignSpares itself when an array is read as one value. The rows list CAUGHT after
// it, the trace of the outer catch, and answer "4". It does not say which parameter failed: InPool
// and RedundancySet rows share it, and the latter are told apart by ASSIGN_NO_POWER coming first.
const TraceDue ASSIGN_CAUGHT_NOT_SINGLE{
    "DEBUG", "SpareConfigurationServiceProvider::assignSpares: caught QelaException: %sAttempt to get Collection value as single value"};
// Marks that assignSpares got past its drive rules and reached the power-state step. The three
// RedundancySet rows expect it first, which proves that RedundancySet is read after the drives
// were accepted. Both numbers are 0 because the card's two flags are clear; a card set up
// otherwise would not match this text.
const TraceDue ASSIGN_NO_POWER{"DEBUG",
                               "SpareConfigurationServiceProvider::assignSpares supportpowerstate = 0 setpowerstateforcfg = 0"};
// Due when InExtents is not given at all. InExtents given but holding nothing is another case with
// the same answer "5", so the trace is what tells the two apart; see ASSIGN_NO_DRIVE.
const TraceDue ASSIGN_NO_EXTENTS{"ERROR",
                                 "SpareConfigurationServiceProvider::assignSpares: Execute Method failed.....InExtents is Null"};
// Due when InExtents is given but yields no drive, either as NULL or as an array without elements.
// AssignSpares thus lets NULL through the presence test, whereas UnassignSpares fails on reading
// it and answers "4".
const TraceDue ASSIGN_NO_DRIVE{"ERROR", "SpareConfigurationServiceProvider::assignSpares: Pd not found"};
// The counterpart of ASSIGN_NO_EXTENTS for UnassignSpares. The text names executeMethod, not a
// method of its own, so the two constants cannot be merged. An empty array does not bring this
// trace: that row answers "5" with no trace listed.
const TraceDue UNASSIGN_NO_EXTENTS{"ERROR",
                                   "SpareConfigurationServiceProvider::executeMethod: Execute Method failed.....InExtents is Null"};
// Due when the value given as a disk extent path is a boolean, so that no key can be read from it.
// AssignSpares, RebuildStorageExtent and both parity methods reach it and answer "4" with CAUGHT
// last; AssignSpares adds an ERROR trace of its own between the two.
const TraceDue PD_NOT_FOUND{"DEBUG",
                            "SpareConfigurationServiceProvider::getPdFromExtents: caught QelaException: %sAttempt to get single "
                            "value on uninitialized CimValue or instance CimValue."};
// Shared by RebuildStorageExtent and the parity methods, though their answers differ: "4097" for
// the rebuild and "4098" for the parity checks. The four dots and the spelling "Storageredundancy"
// belong to the expected text.
const TraceDue NOT_REDUNDANT{
    "ERROR", "SpareConfigurationServiceProvider::executeMethod: Execute Method failed....not a member of Storageredundancy set"};
// One trace for four causes: Source missing, NULL, a boolean, or a drive of another controller.
// All four answer "5", so neither code nor trace tells them apart, and the row's label carries the
// difference. The run of spaces and the blank at the end are part of the text.
const TraceDue COPYBACK_SOURCE{"DEBUG", "SpareConfigurationServiceProvider::copyback -    Invalid Parameter \"Source\" "};
// Same form as COPYBACK_SOURCE, for a Destination that is missing, NULL or a boolean. It can be
// due only once Source has passed, which is why its rows name the online drive 0 as Source.
const TraceDue COPYBACK_DESTINATION{"DEBUG",
                                    "SpareConfigurationServiceProvider::copyback -    Invalid Parameter \"Destination\" "};
// Written when Source or Destination is an array, empty or not. The text does not name the
// parameter; the rows keep the other argument valid so that the failure can come from one place
// only.
const TraceDue COPYBACK_CAUGHT{"DEBUG", "SpareConfigurationServiceProvider::copyback: caught QelaException: %sAttempt to get "
                                        "Collection value as single value"};
// Despite its name this is not bound to patrol read: CheckStorageElement gives it too, for a
// missing CheckType or CheckMode. Its level is INFO, unlike the ERROR and DEBUG traces around it.
// A missing TargetElement is outside it and answers "1" with an ERROR trace that names the method.
const TraceDue PATROL_ABSENT{"INFO", "Execute Method failed.....Invalid Parameters"};

// A value read as one text that is an array: the read's own failure, passed on as it is.
constexpr char NOT_SINGLE[] = "status 1: Attempt to get Collection value as single value";

// Rows of the spare service, grouped by method. A row holds a label, the target, the method, the
// arguments, the due answer, the due traces in order, the parameter concerned, and the kind of bad
// value or nullptr. Take "InExtents: missing" of AssignSpares: no arguments, answer "5", trace
// ASSIGN_NO_EXTENTS. Most answers are return values such as "5"; a failure that reaches the client
// instead is written as NOT_SINGLE. In this function "4" goes together with CAUGHT.
std::vector<RefusalRow> spareServiceRows() {
    // The unconfigured drive passes the drive rules of AssignSpares. Rows on InPool carry it so
    // that a missing InExtents cannot be what answers, and rows on RedundancySet need it to get as
    // far as that parameter. The row with a NULL InPool leaves it out on purpose, to show that the
    // call goes on to InExtents.
    std::string const drive18 = extents(C0, "20_18");
    // The same role for UnassignSpares: a real spare, so that InPool is the one broken rule in the
    // rows that carry it. The row with a pool that is not primordial omits it and still gets the
    // InPool trace, which shows that InPool is judged first.
    std::string const spare11 = extents(C0, "252_11");
    // A parent pool passes the rule that InPool be primordial, so this reference fails on the next
    // one, that the pool belong to the service's own controller. The text after "~" picks the pool
    // of controller 1 and must match C1.
    std::string const parentPool1 = "InPool:ref={C:root/qvk:QVK_ParentStoragePool~500605B000010000}";
    // Drive 0 is online and so passes both the path rule and the state rule of Copyback. With it
    // as Source the call reaches Destination; with drive 18 as Source it stops at the state and
    // answers "10".
    std::string const source0 = "Source:ref=" + extent(C0, "252_0");
    // A proper Destination for the rows that break Source. Without it those rows would break two
    // rules, and would prove the order of the checks rather than the Source rule itself. The row
    // whose Source is not online omits it for just that purpose.
    std::string const destination18 = "Destination:ref=" + extent(C0, "20_18");
    // A proper controller reference for the rows that break a mode or a type, since TargetElement
    // is read last in those methods. One CheckMode row lists it first among its arguments, yet
    // CheckMode still fails: the order of the arguments does not set the order of the checks.
    std::string const hba0 = std::string("TargetElement:ref=") + HBA0;
    // Holds a whole argument, name included. The array rows need the bare path twice and take it
    // with substr after the first "=", the one that ends "RedundancySet:ref". The second "=",
    // after InstanceID, stays in the path:
    // root/qvk:QVK_StorageRedundancySet.InstanceID="500605B000000000_Global". A new "=" before the
    // path would break that cut.
    std::string const set = "RedundancySet:ref=root/qvk:QVK_StorageRedundancySet.InstanceID=\"" + C0 + "_Global\"";
    // Within a method the rows follow the order in which it reads its parameters, and some break
    // two rules to fix that order. A boolean CheckType with no CheckMode answers "1", the type's
    // refusal, not the "5" of an absent mode. An empty trace list, {}, names no trace for the row.
    // The two GetAvailableSpareExtents rows with a NULL argument answer "0": NULL is taken as not
    // given there, and the query goes through. The vector is not const because the parity rows are
    // added below.
    std::vector<RefusalRow> rows = {
        // AssignSpares reads InPool, InExtents, then (after every drive rule) RedundancySet.
        {"InPool: NULL counts as absent, so the missing InExtents answers", SPARE, "AssignSpares", {"InPool:null="}, "5",
         {ASSIGN_NO_EXTENTS}, "InPool", "NULL"},
        {"InPool: an array is given, and cannot be read as one path", SPARE, "AssignSpares",
         {"InPool:ref[]={C:root/qvk:QVK_ParentStoragePool}|{C:root/qvk:QVK_ParentStoragePool}", drive18}, "4",
         {ASSIGN_CAUGHT_NOT_SINGLE, CAUGHT}, "InPool", "an array for one value"},
        {"InPool: an empty array is given all the same", SPARE, "AssignSpares", {"InPool:ref[]=", drive18}, "4",
         {ASSIGN_CAUGHT_NOT_SINGLE, CAUGHT}, "InPool", "an empty array for one value"},
        {"InPool: a boolean names no parent pool", SPARE, "AssignSpares", {"InPool:boolean=true", drive18}, "5",
         {{"INFO", "SpareConfigurationServiceProvider::assignSpares: inPool is not valid!"}}, "InPool",
         "a value of the wrong type"},
        {"InExtents: missing", SPARE, "AssignSpares", {}, "5", {ASSIGN_NO_EXTENTS}, "InExtents", "missing"},
        {"InExtents: NULL gives no drive", SPARE, "AssignSpares", {"InExtents:null="}, "5", {ASSIGN_NO_DRIVE}, "InExtents",
         "NULL"},
        {"InExtents: one reference for an array", SPARE, "AssignSpares", {"InExtents:ref=" + extent(C0, "20_18")}, "4",
         {{"DEBUG", "SpareConfigurationServiceProvider::assignSpares: caught QelaException: %sAttempt to get single value "
                    "as collection value"},
          CAUGHT},
         "InExtents", "one value for an array"},
        {"InExtents: an array without elements gives no drive", SPARE, "AssignSpares", {"InExtents:ref[]="}, "5",
         {ASSIGN_NO_DRIVE}, "InExtents", "an array without elements"},
        {"InExtents: a boolean is no disk extent path", SPARE, "AssignSpares", {"InExtents:boolean[]=true"}, "4",
         {PD_NOT_FOUND,
          {"ERROR", "SpareConfigurationServiceProvider::assignSpares: caught CimException: %spd not found"},
          CAUGHT},
         "InExtents", "a value of the wrong type"},
        {"InExtents: a drive of another controller", SPARE, "AssignSpares", {extents(C1, "252_0")}, "5",
         {{"ERROR", "SpareConfigurationServiceProvider::assignSpares: PD not connected to controller"}}, "InExtents",
         nullptr},
        {"InExtents: one drive named twice", SPARE, "AssignSpares",
         {"InExtents:ref[]=" + extent(C0, "20_18") + "|" + extent(C0, "20_18")}, "5",
         {{"ERROR", "SpareConfigurationServiceProvider::assignSpares: InExtents names one drive twice"}}, "InExtents", nullptr},
        {"RedundancySet: an array, read after every drive rule passed", SPARE, "AssignSpares",
         {drive18, "RedundancySet:ref[]=" + set.substr(set.find('=') + 1) + "|" + set.substr(set.find('=') + 1)}, "4",
         {ASSIGN_NO_POWER, ASSIGN_CAUGHT_NOT_SINGLE, CAUGHT}, "RedundancySet", "an array for one value"},
        {"RedundancySet: an empty array", SPARE, "AssignSpares", {drive18, "RedundancySet:ref[]="}, "4",
         {ASSIGN_NO_POWER, ASSIGN_CAUGHT_NOT_SINGLE, CAUGHT}, "RedundancySet", "an empty array for one value"},
        {"RedundancySet: a boolean path has no InstanceID to read", SPARE, "AssignSpares",
         {drive18, "RedundancySet:boolean=true"}, "4",
         {ASSIGN_NO_POWER,
          {"DEBUG", "SpareConfigurationServiceProvider::assignSpares: caught QelaException: %sAttempt to get single value "
                    "on uninitialized CimValue or instance CimValue."},
          CAUGHT},
         "RedundancySet", "a value of the wrong type"},

        // UnassignSpares reads InPool, then InExtents.
        {"InPool: NULL counts as absent, so the missing InExtents answers", SPARE, "UnassignSpares", {"InPool:null="}, "5",
         {UNASSIGN_NO_EXTENTS}, "InPool", "NULL"},
        {"InPool: an array", SPARE, "UnassignSpares",
         {"InPool:ref[]={C:root/qvk:QVK_ParentStoragePool}|{C:root/qvk:QVK_ParentStoragePool}", spare11}, "4", {CAUGHT},
         "InPool", "an array for one value"},
        {"InPool: an empty array", SPARE, "UnassignSpares", {"InPool:ref[]=", spare11}, "4", {CAUGHT}, "InPool",
         "an empty array for one value"},
        {"InPool: a boolean names a class no provider serves", SPARE, "UnassignSpares", {"InPool:boolean=true", spare11}, "4",
         {{"ERROR", "Assert failed, SpareConfigurationServiceProvider::executeMethod: InstanceProvider is null"}, CAUGHT},
         "InPool", "a value of the wrong type"},
        {"InPool: a pool that is not primordial, before the missing InExtents", SPARE, "UnassignSpares",
         {"InPool:ref={C:root/qvk:QVK_StoragePool}"}, "5",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: Execute Method failed.....InPool is not a primordial "
                    "pool"}},
         "InPool", nullptr},
        {"InPool: the parent pool of another controller", SPARE, "UnassignSpares", {parentPool1, spare11}, "5",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod -  InPool names an element of another controller: %s"}},
         "InPool", nullptr},
        {"InExtents: missing", SPARE, "UnassignSpares", {}, "5", {UNASSIGN_NO_EXTENTS}, "InExtents", "missing"},
        {"InExtents: NULL cannot be read as a collection", SPARE, "UnassignSpares", {"InExtents:null="}, "4", {CAUGHT},
         "InExtents", "NULL"},
        {"InExtents: one reference for an array", SPARE, "UnassignSpares", {"InExtents:ref=" + extent(C0, "252_11")}, "4",
         {CAUGHT}, "InExtents", "one value for an array"},
        {"InExtents: an array without elements names no spare", SPARE, "UnassignSpares", {"InExtents:ref[]="}, "5", {},
         "InExtents", "an array without elements"},
        {"InExtents: a boolean path has no keys to read", SPARE, "UnassignSpares", {"InExtents:boolean[]=true"}, "4",
         {CAUGHT}, "InExtents", "a value of the wrong type"},
        {"InExtents: a DeviceID without \"_\"", SPARE, "UnassignSpares", {extents(C0, "25211")}, "4",
         {{"ERROR", "SpareConfigurationServiceProvider::getSparesFromExtents: ....Invalid Object Path"}, CAUGHT}, "InExtents",
         nullptr},
        {"InExtents: one spare named twice", SPARE, "UnassignSpares",
         {"InExtents:ref[]=" + extent(C0, "252_11") + "|" + extent(C0, "252_11")}, "5",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: InExtents names one spare twice"}}, "InExtents",
         nullptr},

        // RebuildStorageExtent: one Target, read as text.
        {"Target: missing", SPARE, "RebuildStorageExtent", {}, "5", {{"ERROR", "Target not found"}}, "Target", "missing"},
        {"Target: NULL cannot be read as one text", SPARE, "RebuildStorageExtent", {"Target:null="}, "4", {CAUGHT}, "Target",
         "NULL"},
        {"Target: an array", SPARE, "RebuildStorageExtent",
         {"Target:ref[]=" + extent(C0, "252_0") + "|" + extent(C0, "252_1")}, "4", {CAUGHT}, "Target",
         "an array for one value"},
        {"Target: an empty array", SPARE, "RebuildStorageExtent", {"Target:ref[]="}, "4", {CAUGHT}, "Target",
         "an empty array for one value"},
        {"Target: a boolean is no disk extent path", SPARE, "RebuildStorageExtent", {"Target:boolean=true"}, "4",
         {PD_NOT_FOUND, CAUGHT}, "Target", "a value of the wrong type"},
        {"Target: names no drive", SPARE, "RebuildStorageExtent", {"Target:ref=" + extent(C0, "252_99")}, "5", {}, "Target",
         nullptr},
        {"Target: a drive in no redundant drive group", SPARE, "RebuildStorageExtent", {"Target:ref=" + extent(C0, "20_18")},
         "4097", {NOT_REDUNDANT}, "Target", nullptr},
        {"Target: a drive of another controller in no drive group: the redundancy rule first", SPARE,
         "RebuildStorageExtent", {"Target:ref=" + extent(C1, "252_0")}, "4097", {NOT_REDUNDANT}, "Target", nullptr},

        // Copyback: Source, its state, then Destination.
        {"Source: missing", SPARE, "Copyback", {destination18}, "5", {COPYBACK_SOURCE}, "Source", "missing"},
        {"Source: NULL", SPARE, "Copyback", {"Source:null=", destination18}, "5", {COPYBACK_SOURCE}, "Source", "NULL"},
        {"Source: an array", SPARE, "Copyback",
         {"Source:ref[]=" + extent(C0, "252_0") + "|" + extent(C0, "252_1"), destination18}, "4", {COPYBACK_CAUGHT, CAUGHT},
         "Source", "an array for one value"},
        {"Source: an empty array", SPARE, "Copyback", {"Source:ref[]=", destination18}, "4", {COPYBACK_CAUGHT, CAUGHT},
         "Source", "an empty array for one value"},
        {"Source: a boolean is no disk extent", SPARE, "Copyback", {"Source:boolean=true", destination18}, "5",
         {COPYBACK_SOURCE}, "Source", "a value of the wrong type"},
        {"Source: a drive of another controller", SPARE, "Copyback", {"Source:ref=" + extent(C1, "252_0"), destination18},
         "5", {COPYBACK_SOURCE}, "Source", nullptr},
        {"Source: not online answers before the missing Destination", SPARE, "Copyback",
         {"Source:ref=" + extent(C0, "20_18")}, "10",
         {{"DEBUG", "SpareConfigurationServiceProvider::copyback -    Drive is not in Online state, state: 0x0 "}},
         "Destination", nullptr},
        {"Destination: missing", SPARE, "Copyback", {source0}, "5", {COPYBACK_DESTINATION}, "Destination", "missing"},
        {"Destination: NULL", SPARE, "Copyback", {source0, "Destination:null="}, "5", {COPYBACK_DESTINATION}, "Destination",
         "NULL"},
        {"Destination: an array", SPARE, "Copyback",
         {source0, "Destination:ref[]=" + extent(C0, "20_18") + "|" + extent(C0, "20_18")}, "4", {COPYBACK_CAUGHT, CAUGHT},
         "Destination", "an array for one value"},
        {"Destination: an empty array", SPARE, "Copyback", {source0, "Destination:ref[]="}, "4", {COPYBACK_CAUGHT, CAUGHT},
         "Destination", "an empty array for one value"},
        {"Destination: a boolean is no disk extent", SPARE, "Copyback", {source0, "Destination:boolean=true"}, "5",
         {COPYBACK_DESTINATION}, "Destination", "a value of the wrong type"},

        // GetAvailableSpareExtents reads RedundancySet, then InPool; it changes nothing.
        {"RedundancySet: NULL counts as absent", SPARE, "GetAvailableSpareExtents", {"RedundancySet:null="}, "0", {},
         "RedundancySet", "NULL"},
        {"RedundancySet: an array", SPARE, "GetAvailableSpareExtents",
         {"RedundancySet:ref[]=" + set.substr(set.find('=') + 1) + "|" + set.substr(set.find('=') + 1)}, "4", {CAUGHT},
         "RedundancySet", "an array for one value"},
        {"RedundancySet: an empty array", SPARE, "GetAvailableSpareExtents", {"RedundancySet:ref[]="}, "4", {CAUGHT},
         "RedundancySet", "an empty array for one value"},
        {"RedundancySet: a boolean path has no InstanceID", SPARE, "GetAvailableSpareExtents",
         {"RedundancySet:boolean=true"}, "5",
         {{"DEBUG", "SpareConfigurationServiceProvider::getAvailableSpareExtents: InstanceID is Null"}}, "RedundancySet",
         "a value of the wrong type"},
        {"InPool: NULL counts as absent", SPARE, "GetAvailableSpareExtents", {"InPool:null="}, "0", {}, "InPool", "NULL"},
        {"InPool: an array", SPARE, "GetAvailableSpareExtents",
         {"InPool:ref[]={C:root/qvk:QVK_StoragePool}|{C:root/qvk:QVK_StoragePool}"}, "4", {CAUGHT}, "InPool",
         "an array for one value"},
        {"InPool: an empty array is no empty text", SPARE, "GetAvailableSpareExtents", {"InPool:ref[]="}, "4", {CAUGHT},
         "InPool", "an empty array for one value"},
        {"InPool: a boolean holds no \"Storage Pool\"", SPARE, "GetAvailableSpareExtents", {"InPool:boolean=true"}, "5",
         {{"ERROR", "SpareConfigurationServiceProvider::getAvailableSpareExtents: Execute Method failed.....Invalid Object "
                    "Path"}},
         "InPool", "a value of the wrong type"},

        // GetPROperationMode: TargetElement, read as a path.
        {"TargetElement: missing is no controller", SPARE, "GetPROperationMode", {}, "1",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: getPROperationMode:TargetElement entered is not a "
                    "reference to QV"}},
         "TargetElement", "missing"},
        {"TargetElement: NULL cannot be read as one text", SPARE, "GetPROperationMode", {"TargetElement:null="}, "4",
         {CAUGHT}, "TargetElement", "NULL"},
        {"TargetElement: an array", SPARE, "GetPROperationMode", {"TargetElement:ref[]=" + std::string(HBA0) + "|" + HBA0},
         "4", {CAUGHT}, "TargetElement", "an array for one value"},
        {"TargetElement: an empty array", SPARE, "GetPROperationMode", {"TargetElement:ref[]="}, "4", {CAUGHT},
         "TargetElement", "an empty array for one value"},
        {"TargetElement: a boolean names no controller class", SPARE, "GetPROperationMode", {"TargetElement:boolean=true"},
         "1",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: getPROperationMode:TargetElement entered is not a "
                    "reference to QV"}},
         "TargetElement", "a value of the wrong type"},
        {"TargetElement: a text the path parser refuses", SPARE, "GetPROperationMode", {"TargetElement=1.5"}, "4", {CAUGHT},
         "TargetElement", nullptr},
        // Another controller named is read, set or checked there, as through its own service: no
        // refusal of the three methods (DiskSparingProvidersTest shows them).

        // SetPatrolReadOperationMode: OperationMode, then TargetElement.
        {"OperationMode: missing, before the missing TargetElement", SPARE, "SetPatrolReadOperationMode", {}, "5",
         {PATROL_ABSENT}, "OperationMode", "missing"},
        {"OperationMode: NULL cannot be read as one text", SPARE, "SetPatrolReadOperationMode",
         {"OperationMode:null=", hba0}, "4", {CAUGHT}, "OperationMode", "NULL"},
        {"OperationMode: an array", SPARE, "SetPatrolReadOperationMode", {"OperationMode:uint16[]=1|1", hba0}, "4",
         {CAUGHT}, "OperationMode", "an array for one value"},
        {"OperationMode: an empty array", SPARE, "SetPatrolReadOperationMode", {"OperationMode:uint16[]=", hba0}, "4",
         {CAUGHT}, "OperationMode", "an empty array for one value"},
        {"OperationMode: a real's text is no mode", SPARE, "SetPatrolReadOperationMode", {"OperationMode:real32=1", hba0},
         "5", {}, "OperationMode", nullptr},
        {"OperationMode: 3", SPARE, "SetPatrolReadOperationMode", {"OperationMode:uint16=3", hba0}, "5", {},
         "OperationMode", nullptr},
        {"TargetElement: missing is no controller", SPARE, "SetPatrolReadOperationMode", {"OperationMode:uint16=1"}, "1",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: setPatrolReadOperationMode:TargetElement entered is "
                    "not a reference to QV"}},
         "TargetElement", "missing"},
        {"TargetElement: NULL", SPARE, "SetPatrolReadOperationMode", {"OperationMode:uint16=1", "TargetElement:null="}, "4",
         {CAUGHT}, "TargetElement", "NULL"},
        {"TargetElement: an array", SPARE, "SetPatrolReadOperationMode",
         {"OperationMode:uint16=1", "TargetElement:ref[]=" + std::string(HBA0) + "|" + HBA0}, "4", {CAUGHT},
         "TargetElement", "an array for one value"},
        {"TargetElement: a boolean", SPARE, "SetPatrolReadOperationMode",
         {"OperationMode:uint16=1", "TargetElement:boolean=true"}, "1", {}, "TargetElement", "a value of the wrong type"},

        // CheckStorageElement: CheckType, CheckMode, then TargetElement.
        {"CheckType: missing", SPARE, "CheckStorageElement", {"CheckMode:uint16=1", hba0}, "5", {PATROL_ABSENT},
         "CheckType", "missing"},
        {"CheckType: NULL cannot be read as one text", SPARE, "CheckStorageElement",
         {"CheckType:null=", "CheckMode:uint16=1", hba0}, "4", {CAUGHT}, "CheckType", "NULL"},
        {"CheckType: an array", SPARE, "CheckStorageElement", {"CheckType:uint16[]=3|3", "CheckMode:uint16=1", hba0}, "4",
         {CAUGHT}, "CheckType", "an array for one value"},
        {"CheckType: an empty array", SPARE, "CheckStorageElement", {"CheckType:uint16[]=", "CheckMode:uint16=1", hba0},
         "4", {CAUGHT}, "CheckType", "an empty array for one value"},
        {"CheckType: a boolean is no check type, before the missing CheckMode", SPARE, "CheckStorageElement",
         {"CheckType:boolean=true", hba0}, "1",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: CheckStorageElement:CheckType entered is incorrect"}},
         "CheckType", nullptr},
        {"CheckMode: missing", SPARE, "CheckStorageElement", {"CheckType:uint16=3", hba0}, "5", {PATROL_ABSENT}, "CheckMode",
         "missing"},
        {"CheckMode: NULL cannot be read as one text", SPARE, "CheckStorageElement",
         {hba0, "CheckType=3", "CheckMode:null="}, "4", {CAUGHT}, "CheckMode", "NULL"},
        {"CheckMode: an array", SPARE, "CheckStorageElement", {"CheckType:uint16=3", "CheckMode:uint16[]=1|1", hba0}, "4",
         {CAUGHT}, "CheckMode", "an array for one value"},
        {"CheckMode: an empty array", SPARE, "CheckStorageElement", {"CheckType:uint16=3", "CheckMode:uint16[]=", hba0}, "4",
         {CAUGHT}, "CheckMode", "an empty array for one value"},
        {"CheckMode: 3", SPARE, "CheckStorageElement", {"CheckType:uint16=3", "CheckMode:uint16=3", hba0}, "5", {},
         "CheckMode", nullptr},
        {"TargetElement: missing is no controller", SPARE, "CheckStorageElement",
         {"CheckType:uint16=3", "CheckMode:uint16=1"}, "1",
         {{"ERROR", "SpareConfigurationServiceProvider::executeMethod: CheckStorageElement:TargetElement entered is not a "
                    "reference to QV"}},
         "TargetElement", "missing"},
        {"TargetElement: NULL", SPARE, "CheckStorageElement",
         {"CheckType:uint16=3", "CheckMode:uint16=1", "TargetElement:null="}, "4", {CAUGHT}, "TargetElement", "NULL"},
        {"TargetElement: an empty array", SPARE, "CheckStorageElement",
         {"CheckType:uint16=3", "CheckMode:uint16=1", "TargetElement:ref[]="}, "4", {CAUGHT}, "TargetElement",
         "an empty array for one value"},
    };
    // The two parity methods read their Target alike; only their refusal texts differ.
    for (const char* method : {"CheckParityConsistency", "RepairParity"}) {
        // Built anew on each pass with the method's name in all six rows, which makes twelve for
        // the two methods. Missing Target has no trace here, while RebuildStorageExtent reports
        // "Target not found" for it, and the redundancy refusal answers "4098" instead of "4097".
        // The loop variable points at string literals, so the names stay valid after the loop
        // ends.
        std::vector<RefusalRow> const parity = {
            {"Target: missing (no trace)", SPARE, method, {}, "5", {}, "Target", "missing"},
            {"Target: NULL", SPARE, method, {"Target:null="}, "4", {CAUGHT}, "Target", "NULL"},
            {"Target: an array", SPARE, method, {"Target:ref[]=" + extent(C0, "252_0") + "|" + extent(C0, "252_1")}, "4",
             {CAUGHT}, "Target", "an array for one value"},
            {"Target: an empty array", SPARE, method, {"Target:ref[]="}, "4", {CAUGHT}, "Target",
             "an empty array for one value"},
            {"Target: a boolean is no disk extent path", SPARE, method, {"Target:boolean=true"}, "4", {PD_NOT_FOUND, CAUGHT},
             "Target", "a value of the wrong type"},
            {"Target: a drive in no redundant drive group", SPARE, method, {"Target:ref=" + extent(C0, "20_18")}, "4098",
             {NOT_REDUNDANT}, "Target", nullptr},
        };
        // The source is a vector of its own, so rows may reallocate during the insert without
        // harming the range being copied.
        rows.insert(rows.end(), parity.begin(), parity.end());
    }
    // Local strings such as drive18 end with this function; the arguments were composed as
    // std::string values, while targets and method names point to storage that lasts for the whole
    // run.
    return rows;
}

// The disk drive methods, on controller 0's drives 18 (unconfigured) and 9.
std::vector<RefusalRow> driveRows() {
    // Target of the RequestStateChange rows. Unlike the controller text in the spare service's
    // parent pool reference, the text after "~" here includes the quotes around the DeviceID.
    const char* const drive18 = "{C:root/qvk:QVK_DiskDrive~\"20_18\"}";
    // Target of the rows for the location indicator, the drive lock, the SSD format and the secure
    // erase. These rows are turned down on their arguments, so the drive's own state does not come
    // into the answer.
    const char* const drive9 = "{C:root/qvk:QVK_DiskDrive~\"252_9\"}";
    // The first of two traces for an array read as one value in RequestStateChange, for
    // RequestedState and TimeoutPeriod alike. The method logs the failure and lets it go on to the
    // frame, whose trace follows.
    TraceDue const stateCaught{"DEBUG", "DiskDriveProvider::requestStateChange: caught QelaException: %sAttempt to get "
                                        "Collection value as single value"};
    // Written by the frame around the drive methods, after the method's own trace. Rows that list
    // it answer NOT_SINGLE: the failure itself goes to the client. The spare service differs here,
    // as it turns the same misread into the return value "4". The "%s" stands in the expected text
    // as it is; nothing here fills it in.
    TraceDue const frameCaught{"ERROR", "DiskDriveProvider::executeMethod: caught CimException: %s"};
    // As stateCaught, for SetLocationIndicator. The method name inside the text is the one
    // difference, so a row with the wrong constant would look right at a glance.
    TraceDue const locateCaught{"DEBUG", "DiskDriveProvider::setLocationIndicator: caught QelaException: %sAttempt to get "
                                         "Collection value as single value"};
    // Stands alone in its rows, without frameCaught: SecureEraseStart keeps the failure and
    // answers "2", so nothing reaches the frame. It covers EraseType and both patterns, again
    // without naming the one that failed.
    TraceDue const eraseCaught{"DEBUG", "DiskDriveProvider::secureEraseStart: caught QelaException: %sAttempt to get "
                                        "Collection value as single value"};
    // Pairs of rows settle the order of the rules. RequestedState 3 alone answers "5", but with a
    // period of ten seconds "4099", so the period is judged before the state's value. An extra
    // argument beside an array IndicatorOn answers "5" and not NOT_SINGLE, so the count comes
    // before the read. ErasePatternA "12" answers "5" although the array in ErasePatternB would
    // give "2". In the nine-digit pattern the digits are all binary, which leaves its length as
    // the broken rule.
    std::vector<RefusalRow> rows = {
        // RequestStateChange: RequestedState, then TimeoutPeriod, then the state's value.
        {"RequestedState: missing", drive18, "RequestStateChange", {}, "5",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Parameter RequestedState not found"}}, "RequestedState",
         "missing"},
        {"RequestedState: NULL", drive18, "RequestStateChange", {"RequestedState:null="}, "5",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Parameter RequestedState is Null"}}, "RequestedState", "NULL"},
        {"RequestedState: an array fails the read", drive18, "RequestStateChange", {"RequestedState:uint16[]=2|2"},
         NOT_SINGLE, {stateCaught, frameCaught}, "RequestedState", "an array for one value"},
        {"RequestedState: an empty array, alike", drive18, "RequestStateChange", {"RequestedState:uint16[]="}, NOT_SINGLE,
         {stateCaught, frameCaught}, "RequestedState", "an empty array for one value"},
        {"RequestedState: a boolean reads 0, no state", drive18, "RequestStateChange", {"RequestedState:boolean=true"}, "5",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Parameter RequestedState is not valid"}}, "RequestedState",
         "a value of the wrong type"},
        {"RequestedState: a real is read by the digits its text begins with", drive18, "RequestStateChange",
         {"RequestedState:real32=3.5"}, "5",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Parameter RequestedState is not valid"}}, "RequestedState",
         nullptr},
        {"RequestedState: 3 (Disabled)", drive18, "RequestStateChange", {"RequestedState:uint16=3"}, "5",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Parameter RequestedState is not valid"}}, "RequestedState",
         nullptr},
        {"TimeoutPeriod: an array fails the read", drive18, "RequestStateChange",
         {"RequestedState:uint16=32769", "TimeoutPeriod:datetime[]=00000000000000.000000:000|00000000000000.000000:000"},
         NOT_SINGLE, {stateCaught, frameCaught}, "TimeoutPeriod", "an array for one value"},
        {"TimeoutPeriod: an empty array, alike", drive18, "RequestStateChange",
         {"RequestedState:uint16=32769", "TimeoutPeriod:datetime[]="}, NOT_SINGLE, {stateCaught, frameCaught},
         "TimeoutPeriod", "an empty array for one value"},
        {"TimeoutPeriod: a zero interval as a real is not the zero interval's text", drive18, "RequestStateChange",
         {"RequestedState:uint16=3", "TimeoutPeriod:real32=0"}, "4099",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Use of TimeOutPeriod is not supported"}}, "TimeoutPeriod",
         nullptr},
        {"TimeoutPeriod: a boolean is a period that is not zero", drive18, "RequestStateChange",
         {"RequestedState:uint16=32769", "TimeoutPeriod:boolean=true"}, "4099",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Use of TimeOutPeriod is not supported"}}, "TimeoutPeriod",
         "a value of the wrong type"},
        {"TimeoutPeriod: ten seconds, before the state's value", drive18, "RequestStateChange",
         {"RequestedState:uint16=3", "TimeoutPeriod:datetime=00000000000010.000000:000"}, "4099",
         {{"DEBUG", "DiskDriveProvider::requestStateChange: Use of TimeOutPeriod is not supported"}}, "TimeoutPeriod",
         nullptr},

        // SetLocationIndicator: one parameter, IndicatorOn.
        {"IndicatorOn: missing", drive9, "SetLocationIndicator", {}, "5",
         {{"DEBUG", "DiskDriveProvider::setLocationIndicator: Parameter IndicatorOn not found"}}, "IndicatorOn", "missing"},
        {"IndicatorOn: NULL", drive9, "SetLocationIndicator", {"IndicatorOn:null="}, "5",
         {{"DEBUG", "DiskDriveProvider::setLocationIndicator: Parameter IndicatorOn is Null"}}, "IndicatorOn", "NULL"},
        {"IndicatorOn: an array fails the read", drive9, "SetLocationIndicator", {"IndicatorOn:boolean[]=true|false"},
         NOT_SINGLE, {locateCaught, frameCaught}, "IndicatorOn", "an array for one value"},
        {"IndicatorOn: an empty array, alike", drive9, "SetLocationIndicator", {"IndicatorOn:boolean[]="}, NOT_SINGLE,
         {locateCaught, frameCaught}, "IndicatorOn", "an empty array for one value"},
        {"IndicatorOn: a number is neither TRUE nor FALSE", drive9, "SetLocationIndicator", {"IndicatorOn:uint16=2"}, "5",
         {{"DEBUG", "DiskDriveProvider::setLocationIndicator: Parameter IndicatorOn is not valid"}}, "IndicatorOn",
         "a value of the wrong type"},
        {"IndicatorOn: another parameter beside it, before anything is read", drive9, "SetLocationIndicator",
         {"IndicatorOn:uint16[]=1|2", "Other=1"}, "5",
         {{"DEBUG", "DiskDriveProvider::setLocationIndicator: Invalid input parameter count"}}, "IndicatorOn", nullptr},

        // The methods without parameters refuse any.
        {"any parameter", drive9, "BreakDriveLock", {"Force:boolean=true"}, "5",
         {{"DEBUG", "DiskDriveProvider::breakDriveLock: input parameters are not supported for this method"}}},
        {"a NULL parameter", drive9, "SecureEraseStop", {"EraseType:null="}, "5",
         {{"DEBUG", "DiskDriveProvider::secureEraseStop: input parameters are not supported for this method"}}},
        {"an array parameter", drive9, "FormatSSD", {"Modules:uint16[]=1|2"}, "5",
         {{"DEBUG", "DiskDriveProvider::formatSSD: input parameters are not supported for this method"}}},

        // SecureEraseStart: EraseType, ErasePatternA, ErasePatternB; a failure it catches answers "2".
        {"EraseType: missing", drive9, "SecureEraseStart", {}, "5",
         {{"DEBUG", "DiskDriveProvider::secureEraseStart: Parameter eraseType not found"}}, "EraseType", "missing"},
        {"EraseType: NULL", drive9, "SecureEraseStart", {"EraseType:null="}, "5",
         {{"DEBUG", "DiskDriveProvider::secureEraseStart: Parameter eraseType is Null"}}, "EraseType", "NULL"},
        {"EraseType: an array", drive9, "SecureEraseStart", {"EraseType:uint32[]=0|1"}, "2", {eraseCaught}, "EraseType",
         "an array for one value"},
        {"EraseType: an empty array", drive9, "SecureEraseStart", {"EraseType:uint32[]="}, "2", {eraseCaught}, "EraseType",
         "an empty array for one value"},
        {"EraseType: 3", drive9, "SecureEraseStart", {"EraseType:uint32=3"}, "5",
         {{"DEBUG", "DiskDriveProvider::secureEraseStart: Parameter eraseType is Wrong"}}, "EraseType", nullptr},
        {"ErasePatternA: an array", drive9, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternA:string[]=1|0"}, "2",
         {eraseCaught}, "ErasePatternA", "an array for one value"},
        {"ErasePatternA: a digit that is not binary, before the array ErasePatternB", drive9, "SecureEraseStart",
         {"EraseType:uint32=0", "ErasePatternA=12", "ErasePatternB:string[]=1|0"}, "5",
         {{"DEBUG", "DiskDriveProvider::secureEraseStart: Parameter ErasePatternA is wrong"}}, "ErasePatternA", nullptr},
        {"ErasePatternB: an empty array", drive9, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternB:string[]="}, "2",
         {eraseCaught}, "ErasePatternB", "an empty array for one value"},
        {"ErasePatternB: nine digits", drive9, "SecureEraseStart", {"EraseType:uint32=0", "ErasePatternB=101010101"}, "5",
         {{"DEBUG", "DiskDriveProvider::secureEraseStart: Parameter ErasePatternB is wrong"}}, "ErasePatternB", nullptr},
    };
    return rows;
}

// The enclosure chassis's one method takes no parameter; its arguments are refused before its name.
std::vector<RefusalRow> chassisRows() {
    // Serves both for the method the class has and for "StopLocate", which it has not, so that the
    // two refusals can be compared on one target.
    const char* const chassis = "{C:root/qvk:QVK_EnclosureChassis}";
    // The same trace for a boolean, a NULL and an array, because the number of arguments is tested
    // and not their values. A NULL argument still counts as one given.
    TraceDue const count{"DEBUG", "EnclosureChassisProvider::executeMethod: Invalid input parameter count"};
    // The last two rows show the order: "StopLocate" with an argument answers "5" with the count
    // trace, and without one "1" with the unsupported method trace. The rows stop after the traces
    // and leave the parameter and the kind of bad value to their defaults, since no parameter of
    // this method could be named.
    return {
        {"a parameter", chassis, "SetLocationIndicator", {"IndicatorOn:boolean=true"}, "5", {count}},
        {"a NULL parameter", chassis, "SetLocationIndicator", {"IndicatorOn:null="}, "5", {count}},
        {"an array parameter", chassis, "SetLocationIndicator", {"IndicatorOn:boolean[]=true|false"}, "5", {count}},
        {"a parameter of a method the class has not", chassis, "StopLocate", {"IndicatorOn:boolean=false"}, "5", {count}},
        {"a method the class has not, without parameters", chassis, "StopLocate", {}, "1",
         {{"ERROR", "EnclosureChassisProvider::executeMethod - Unsupported method - StopLocate"}}},
    };
}

// The alarm of controller 0.
std::vector<RefusalRow> alarmRows() {
    // Both alarm methods are called on this one target, and the provider's name in the traces
    // below is the same for them; the method name is what differs.
    const char* const alarm = "{C:root/qvk:QVK_AlarmDevice}";
    // Outer trace for a failed read in either alarm method, listed after stateCaught or
    // indicatorCaught. As with the drives, such a row answers NOT_SINGLE because the failure is
    // passed on.
    TraceDue const frameCaught{"ERROR", "AlarmDeviceProvider::executeMethod: caught CimException: %s"};
    // Inner trace for an array given as RequestedAlarmState, whether it has two elements or none.
    // An empty array is still an array and not an absent value, so it does not get the "not found"
    // trace.
    TraceDue const stateCaught{"DEBUG", "AlarmDeviceProvider::setAlarmState: caught QelaException: %sAttempt to get "
                                        "Collection value as single value"};
    // Inner trace for all three indicator parameters. The text names none of them, so the rows
    // keep the others valid or leave them out: the VisualIndicator rows, for example, give
    // AudioIndicator as 2.
    TraceDue const indicatorCaught{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: caught QelaException: %sAttempt to "
                                            "get Collection value as single value"};
    // Belongs to setAlarmIndicator alone. SetAlarmState has a similar text under its own method
    // name, and a shorter one without "Unknown state:" when the value reads 0, so those are
    // written out in their rows.
    TraceDue const unknown{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Unknown state: Requested Alarm State is not "
                                    "supported"};
    // A boolean reads 0 in both methods, with opposite results: SetAlarmState refuses state 0 with
    // "1", while an AudioIndicator of 0 asks for no change and answers "0". A real is cut to its
    // leading digits, so 4.5 reads 4 and 3.5 reads 3. The traces of a row need not be all that is
    // written: the row for 4.5 lists the trace of the value read and the refusal, the row for a
    // plain 4 just the refusal. VisualIndicator and MotionIndicator may be missing and then count
    // as 0.
    return {
        // SetAlarmState: RequestedAlarmState.
        {"RequestedAlarmState: missing", alarm, "SetAlarmState", {}, "5",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmState: Parameter RequestedAlarmState not found"}}, "RequestedAlarmState",
         "missing"},
        {"RequestedAlarmState: NULL", alarm, "SetAlarmState", {"RequestedAlarmState:null="}, "5",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmState: Parameter RequestedAlarmState is Null"}}, "RequestedAlarmState",
         "NULL"},
        {"RequestedAlarmState: an array fails the read", alarm, "SetAlarmState", {"RequestedAlarmState:uint16[]=1|1"},
         NOT_SINGLE, {stateCaught, frameCaught}, "RequestedAlarmState", "an array for one value"},
        {"RequestedAlarmState: an empty array, alike", alarm, "SetAlarmState", {"RequestedAlarmState:uint16[]="},
         NOT_SINGLE, {stateCaught, frameCaught}, "RequestedAlarmState", "an empty array for one value"},
        {"RequestedAlarmState: a boolean reads 0, a state not carried out", alarm, "SetAlarmState",
         {"RequestedAlarmState:boolean=true"}, "1",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmState: Parameter RequestedAlarmState: 0"},
          {"DEBUG", "AlarmDeviceProvider::setAlarmState: Requested Alarm State is not supported"}},
         "RequestedAlarmState", "a value of the wrong type"},
        {"RequestedAlarmState: a real is read by the digits its text begins with", alarm, "SetAlarmState",
         {"RequestedAlarmState:real32=4.5"}, "1",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmState: Parameter RequestedAlarmState: 4"},
          {"DEBUG", "AlarmDeviceProvider::setAlarmState: Unknown state: Requested Alarm State is not supported"}},
         "RequestedAlarmState", nullptr},
        {"RequestedAlarmState: 4", alarm, "SetAlarmState", {"RequestedAlarmState:uint16=4"}, "1",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmState: Unknown state: Requested Alarm State is not supported"}},
         "RequestedAlarmState", nullptr},

        // SetAlarmIndicator: AudioIndicator, then VisualIndicator and MotionIndicator.
        {"AudioIndicator: missing", alarm, "SetAlarmIndicator", {}, "5",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter AudioIndicator not found"}}, "AudioIndicator",
         "missing"},
        {"AudioIndicator: NULL", alarm, "SetAlarmIndicator", {"AudioIndicator:null="}, "5",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter AudioIndicator is Null"}}, "AudioIndicator", "NULL"},
        {"AudioIndicator: an array fails the read", alarm, "SetAlarmIndicator", {"AudioIndicator:uint16[]=2|2"},
         NOT_SINGLE, {indicatorCaught, frameCaught}, "AudioIndicator", "an array for one value"},
        {"AudioIndicator: an empty array, alike", alarm, "SetAlarmIndicator", {"AudioIndicator:uint16[]="}, NOT_SINGLE,
         {indicatorCaught, frameCaught}, "AudioIndicator", "an empty array for one value"},
        {"AudioIndicator: a boolean reads 0, no change asked", alarm, "SetAlarmIndicator", {"AudioIndicator:boolean=true"},
         "0",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter VisualIndicator not found"},
          {"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter MotionIndicator not found"},
          {"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter AudioIndicator: 0, VisualIndicator: 0, "
                    "MotionIndicator: 0 "}},
         "AudioIndicator", "a value of the wrong type"},
        {"AudioIndicator: a real is read by the digits its text begins with", alarm, "SetAlarmIndicator",
         {"AudioIndicator:real32=3.5"}, "1",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter AudioIndicator: 3, VisualIndicator: 0, "
                    "MotionIndicator: 0 "},
          unknown},
         "AudioIndicator", nullptr},
        {"AudioIndicator: 3", alarm, "SetAlarmIndicator", {"AudioIndicator:uint16=3"}, "1", {unknown}, "AudioIndicator",
         nullptr},
        {"VisualIndicator: NULL counts as 0", alarm, "SetAlarmIndicator", {"AudioIndicator:uint16=0", "VisualIndicator:null="},
         "0", {{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter VisualIndicator is Null"}}, "VisualIndicator",
         "NULL"},
        {"VisualIndicator: an array fails the read", alarm, "SetAlarmIndicator",
         {"AudioIndicator:uint16=2", "VisualIndicator:uint16[]=0|0"}, NOT_SINGLE, {indicatorCaught, frameCaught},
         "VisualIndicator", "an array for one value"},
        {"VisualIndicator: an empty array, alike", alarm, "SetAlarmIndicator",
         {"AudioIndicator:uint16=2", "VisualIndicator:uint16[]="}, NOT_SINGLE, {indicatorCaught, frameCaught},
         "VisualIndicator", "an empty array for one value"},
        {"VisualIndicator: a boolean reads 0", alarm, "SetAlarmIndicator",
         {"AudioIndicator:uint16=0", "VisualIndicator:boolean=true"}, "0",
         {{"DEBUG", "AlarmDeviceProvider::setAlarmIndicator: Parameter AudioIndicator: 0, VisualIndicator: 0, "
                    "MotionIndicator: 0 "}},
         "VisualIndicator", "a value of the wrong type"},
        {"MotionIndicator: an array fails the read", alarm, "SetAlarmIndicator",
         {"AudioIndicator:uint16=1", "MotionIndicator:uint16[]=0|0"}, NOT_SINGLE, {indicatorCaught, frameCaught},
         "MotionIndicator", "an array for one value"},
        {"MotionIndicator: an empty array, alike", alarm, "SetAlarmIndicator",
         {"AudioIndicator:uint16=1", "MotionIndicator:uint16[]="}, NOT_SINGLE, {indicatorCaught, frameCaught},
         "MotionIndicator", "an empty array for one value"},
        {"MotionIndicator: a real reading 1 is no state carried out", alarm, "SetAlarmIndicator",
         {"AudioIndicator:uint16=2", "MotionIndicator:real32=1.5"}, "1", {unknown}, "MotionIndicator", nullptr},
    };
}

// Erase on controller 0's service, of a volume of controller 0.
std::vector<RefusalRow> erasureRows() {
    // The service's refusals share the spare service's CAUGHT trace and its answer "4" for a value
    // that cannot be read. There is no inner trace before it in these rows.
    const char* const service = "{C:root/qvk:QVK_ErasureService}";
    // A proper volume for the rows that break ElementType or ErasureMethod. The ErasureMethod rows
    // depend on it most: that parameter comes after the type and the element, so both must pass
    // before it is looked at.
    std::string const volume = "Element:ref={C:root/qvk:QVK_StorageVolume}";
    // Written as a full path, since a placeholder stands for an instance that exists and this
    // volume must not. The class is right, so the class rule passes and the refusal comes from the
    // lookup finding no object. Its controller digits repeat C0 in two places, in DeviceID before
    // "_42" and in SystemName.
    std::string const vanished = "Element:ref=root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\","
                                 "DeviceID=\"500605B000000000_42\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                                 "SystemName=\"500605B000000000\"";
    // Missing and NULL are alike for each of the first two parameters, but the answers differ: "5"
    // for ElementType, "4" with CAUGHT for Element. A boolean or 0.5 reads as type 0 and is
    // refused with a trace, whereas type 4 answers "5" with none listed. Type 3 goes with a disk
    // extent, so the drive of controller 1 passes the type and fails on its controller. The array
    // given as ErasureMethod has a single element and is refused all the same: being an array is
    // what counts.
    return {
        {"ElementType: missing", service, "Erase", {volume}, "5", {}, "ElementType", "missing"},
        {"ElementType: NULL", service, "Erase", {"ElementType:null=", volume}, "5", {}, "ElementType", "NULL"},
        {"ElementType: an array", service, "Erase", {"ElementType:uint16[]=2|2", volume}, "4", {CAUGHT}, "ElementType",
         "an array for one value"},
        {"ElementType: an empty array", service, "Erase", {"ElementType:uint16[]=", volume}, "4", {CAUGHT}, "ElementType",
         "an empty array for one value"},
        {"ElementType: a boolean reads 0", service, "Erase", {"ElementType:boolean=true", volume}, "5",
         {{"ERROR", "ErasureServiceProvider::executeMethod -   Invalid input parameter \" Element\"."}}, "ElementType",
         "a value of the wrong type"},
        {"ElementType: a real is read by the digits its text begins with", service, "Erase",
         {"ElementType:real32=0.5", volume}, "5",
         {{"ERROR", "ErasureServiceProvider::executeMethod -   Invalid input parameter \" Element\"."}}, "ElementType",
         nullptr},
        {"ElementType: 4", service, "Erase", {"ElementType:uint16=4", volume}, "5", {}, "ElementType", nullptr},
        {"Element: missing reads as a null one", service, "Erase", {"ElementType:uint16=2"}, "4", {CAUGHT}, "Element",
         "missing"},
        {"Element: NULL", service, "Erase", {"ElementType:uint16=2", "Element:null="}, "4", {CAUGHT}, "Element", "NULL"},
        {"Element: an array", service, "Erase",
         {"ElementType:uint16=2", "Element:ref[]={C:root/qvk:QVK_StorageVolume}|{C:root/qvk:QVK_StorageVolume}"}, "4",
         {CAUGHT}, "Element", "an array for one value"},
        {"Element: an empty array", service, "Erase", {"ElementType:uint16=2", "Element:ref[]="}, "4", {CAUGHT}, "Element",
         "an empty array for one value"},
        {"Element: a boolean is of no volume class", service, "Erase", {"ElementType:uint16=2", "Element:boolean=true"}, "5",
         {{"ERROR", "ErasureServiceProvider::executeMethod -   Invalid input parameter \" _StorageVolume\"."}}, "Element",
         "a value of the wrong type"},
        {"Element: maps to nothing", service, "Erase", {"ElementType:uint16=2", vanished}, "5",
         {{"ERROR", "ErasureServiceProvider::executeMethod -  No mapped repository object found for ObjectPath: %s"}},
         "Element", nullptr},
        {"Element: a drive of another controller", service, "Erase",
         {"ElementType:uint16=3", "Element:ref=" + extent(C1, "252_0")}, "5",
         {{"ERROR", "ErasureServiceProvider::executeMethod -  Element belongs to another controller: %s"}}, "Element",
         nullptr},
        {"ErasureMethod: an array", service, "Erase", {"ElementType:uint16=2", volume, "ErasureMethod:string[]=write zeros"},
         "4", {CAUGHT}, "ErasureMethod", "an array for one value"},
        {"ErasureMethod: a number is no method", service, "Erase", {"ElementType:uint16=2", volume, "ErasureMethod:uint16=2"},
         "5", {{"ERROR", "ErasureServiceProvider::executeMethod -   Invalid input parameter  methodName"}}, "ErasureMethod",
         "a value of the wrong type"},
    };
}

// The jobs: a foreground initialisation and a consistency check of controller 0 (their state
// change is the base's), the battery learn job and the drive diagnostic job.
std::vector<RefusalRow> jobRows() {
    // Carries the full set of RequestedState rows for the shared state change; the check job below
    // repeats just two of them. The quoted number after "~" picks the job among the instances of
    // its class.
    const char* const initialization = "{C:root/qvk:QVK_ForegroundInitializationJob~\"5106\"}";
    // A second job class, to show that the refusals come from common code: a missing and a NULL
    // RequestedState give the same answers and traces as on the initialisation job.
    const char* const check = "{C:root/qvk:QVK_CheckConsistencyJob~\"5101\"}";
    // This job answers for itself, with traces under BatteryLearnJob instead of JobProvider, and
    // with other answers for the same mistakes: a missing RequestedState is "5" here and "1" on
    // the two jobs above.
    const char* const learn = "{C:root/qvk:QVK_BatteryLearnJob}";
    // Due when RequestedState is absent, even if a TimeoutPeriod is given: the check job's row
    // passes ten seconds and still gets this trace with "1", not a refusal of the period.
    TraceDue const notPopulated{"ERROR", "JobProvider::executeMethod: Error::REQUESTED_STATE not populated in input param "
                                         "list."};
    // Due for a value that can be read but is no accepted state. The real 4 is refused here
    // because its text is compared as a whole; the learn job, by contrast, reads the digits a
    // real's text begins with.
    TraceDue const invalid{"ERROR", "JobProvider::executeMethod: Error::REQUESTED_STATE is Invalid."};
    // NULL fails on being read, and JobProvider does not handle that, so the trace comes from
    // ProviderFacade and the answer is "4". Compare a missing RequestedState, which JobProvider
    // itself refuses with "1".
    TraceDue const noValue{"ERROR", "ProviderFacade::executeMethod: caught QelaException: %sAttempt to get single value on "
                                    "uninitialized CimValue or instance CimValue."};
    // The same path as noValue for an array, with two elements or none. The answer is again "4",
    // not NOT_SINGLE: on these jobs the facade turns the failure into a return value.
    TraceDue const notSingle{"ERROR", "ProviderFacade::executeMethod: caught QelaException: %sAttempt to get Collection "
                                      "value as single value"};
    // Inner trace of the learn job for an array in RequestedState or TimeoutPeriod. It comes
    // before learnFrame, as the method catches first and the frame around it second.
    TraceDue const learnCaught{"DEBUG", "BatteryLearnJob::requestStateChange: caught QelaException: %sAttempt to get "
                                        "Collection value as single value"};
    // Outer trace of the learn job. Since its own frame deals with the failure, the ProviderFacade
    // traces above do not occur in these rows, and the client gets NOT_SINGLE.
    TraceDue const learnFrame{"ERROR", "BatteryLearnJob::executeMethod: caught CimException: %s"};
    // Goes with "4099" when a period other than zero is given. The rows use one second as an
    // interval and the real 1, which is read as a number.
    TraceDue const timeout{"DEBUG", "BatteryLearnJob::requestStateChange: Use of TimeOutPeriod is not supported"};
    // On the learn job the period is judged before the state's value: state 7 with one second
    // answers "4099", not "5". A boolean period reads as none, so that row goes on to state 3 and
    // answers "5"; the drives take the same boolean as a period that is not zero and answer
    // "4099". GetError is given an array that would fail a read, yet answers "1" with no trace
    // listed, so its arguments are not looked at. The diagnostic job refuses the call as a whole
    // with "1".
    return {
        {"RequestedState: missing", initialization, "RequestStateChange", {}, "1", {notPopulated}, "RequestedState",
         "missing"},
        {"RequestedState: NULL cannot be read; the failure passes to the dispatcher", initialization, "RequestStateChange",
         {"RequestedState:null="}, "4", {noValue}, "RequestedState", "NULL"},
        {"RequestedState: an array", initialization, "RequestStateChange", {"RequestedState:uint16[]=4|4"}, "4", {notSingle},
         "RequestedState", "an array for one value"},
        {"RequestedState: an empty array", initialization, "RequestStateChange", {"RequestedState:uint16[]="}, "4",
         {notSingle}, "RequestedState", "an empty array for one value"},
        {"RequestedState: a boolean is no state", initialization, "RequestStateChange", {"RequestedState:boolean=true"}, "1",
         {invalid}, "RequestedState", "a value of the wrong type"},
        {"RequestedState: a real's text is no state", initialization, "RequestStateChange", {"RequestedState:real32=4"}, "1",
         {invalid}, "RequestedState", nullptr},
        {"RequestedState: 2 (Start)", initialization, "RequestStateChange", {"RequestedState:uint16=2"}, "1", {invalid},
         "RequestedState", nullptr},
        {"RequestedState: missing", check, "RequestStateChange", {"TimeoutPeriod:datetime=00000000000010.000000:000"}, "1",
         {notPopulated}, "RequestedState", "missing"},
        {"RequestedState: NULL", check, "RequestStateChange", {"RequestedState:null="}, "4", {noValue}, "RequestedState",
         "NULL"},

        // The battery learn job reads RequestedState, then TimeoutPeriod.
        {"RequestedState: missing", learn, "RequestStateChange", {}, "5",
         {{"DEBUG", "BatteryLearnJob::requestStateChange: Parameter RequestedState not found"}}, "RequestedState",
         "missing"},
        {"RequestedState: NULL", learn, "RequestStateChange", {"RequestedState:null="}, "5",
         {{"DEBUG", "BatteryLearnJob::requestStateChange: Parameter RequestedState is Null"}}, "RequestedState", "NULL"},
        // The code and message of the first failure reach the client.
        {"RequestedState: an array fails the read", learn, "RequestStateChange", {"RequestedState:uint16[]=2|2"},
         NOT_SINGLE, {learnCaught, learnFrame}, "RequestedState", "an array for one value"},
        {"RequestedState: an empty array, alike", learn, "RequestStateChange", {"RequestedState:uint16[]="}, NOT_SINGLE,
         {learnCaught, learnFrame}, "RequestedState", "an empty array for one value"},
        {"RequestedState: an array is read before a TimeoutPeriod of a second", learn, "RequestStateChange",
         {"RequestedState:uint16[]=32768", "TimeoutPeriod:datetime=00000000000001.000000:000"}, NOT_SINGLE,
         {learnCaught, learnFrame}, "RequestedState", nullptr},
        {"RequestedState: a boolean reads 0, no state", learn, "RequestStateChange", {"RequestedState:boolean=true"}, "5", {},
         "RequestedState", "a value of the wrong type"},
        {"RequestedState: a real is read by the digits its text begins with", learn, "RequestStateChange",
         {"RequestedState:real32=3.5"}, "5", {}, "RequestedState", nullptr},
        {"RequestedState: 32771", learn, "RequestStateChange", {"RequestedState:uint16=32771"}, "5", {}, "RequestedState",
         nullptr},
        {"TimeoutPeriod: an array fails the read", learn, "RequestStateChange",
         {"RequestedState:uint16=3", "TimeoutPeriod:datetime[]=00000000000000.000000:000"}, NOT_SINGLE,
         {learnCaught, learnFrame}, "TimeoutPeriod", "an array for one value"},
        {"TimeoutPeriod: an empty array, alike", learn, "RequestStateChange",
         {"RequestedState:uint16=3", "TimeoutPeriod:datetime[]="}, NOT_SINGLE, {learnCaught, learnFrame}, "TimeoutPeriod",
         "an empty array for one value"},
        {"TimeoutPeriod: a real is read by the digits its text begins with", learn, "RequestStateChange",
         {"RequestedState:uint16=3", "TimeoutPeriod:real32=1"}, "4099", {timeout}, "TimeoutPeriod", nullptr},
        {"TimeoutPeriod: a boolean reads as no period", learn, "RequestStateChange",
         {"RequestedState:uint16=3", "TimeoutPeriod:boolean=true"}, "5", {}, "TimeoutPeriod", "a value of the wrong type"},
        {"TimeoutPeriod: a second, before the state's value", learn, "RequestStateChange",
         {"RequestedState:uint16=7", "TimeoutPeriod:datetime=00000000000001.000000:000"}, "4099", {timeout},
         "TimeoutPeriod", nullptr},
        {"GetError: answered before any argument", learn, "GetError", {"RequestedState:uint16[]=2|2"}, "1", {}},

        {"any method, any arguments", "{C:root/qvk:QVK_DiskDefaultDiagnosticJob}", "RequestStateChange",
         {"RequestedState:uint16=4"}, "1",
         {{"ERROR", "DiskDefaultDiagnosticJobProvider::executeMethod: method not supported"}}},
    };
}

} // namespace

// The one function here visible outside this file; the row builders and constants are in the
// unnamed namespace. It joins their six lists into a new vector on each call, spare service first
// and jobs last. C0, C1 and the shared traces are namespace-scope objects, so call this once
// static initialization is done, not from another file's initializer. A new builder has to be
// added to the list in the loop, or its rows are not run.
std::vector<RefusalRow> spareDriveAndJobRefusals() {
    // The braced list below builds all six vectors before the first insert and keeps them until
    // the loop ends. Its elements are const, so the rows are copied from them and not moved.
    std::vector<RefusalRow> rows;
    for (auto const& part : {spareServiceRows(), driveRows(), chassisRows(), alarmRows(), erasureRows(), jobRows()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

} // namespace refusaltest
