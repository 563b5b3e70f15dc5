// The refusals of the ConfigurationService classes' methods (MethodRefusals.h): the card
// family's storage configuration service on controller 0 and the integrated-RAID controller's.
//
// The card's pools are full (no free extent, no remaining space) and its only unconfigured-good
// drives are 20_18 (a boot partition), 21_19 (SATA) and 65535_22: a pool or volume request that
// passes every check is still refused by its size or its drives, so no row creates anything. The
// integrated-RAID controller holds one pool (its mirror, on drives 0 and 1), a spare (3) and one
// unconfigured-good drive (2), below its limit of two pools.

#include "tests/cim/smi13/refusals/MethodRefusals.h"

namespace refusaltest {

namespace {

// ---- targets and the values of the arguments ----

constexpr char SERVICE[] = "{C:root/qvk:QVK_StorageConfigurationService}";
// Unlike SERVICE, this placeholder has a part after the ~, which narrows it to one instance. The
// number 500605B0000A0000 recurs in IR_VOLUME, IR_POOL, IR_PARENT and both IR_ settings, so a row
// that pairs this target with those names stays within one controller. Only integratedRows() sends
// to it. The class differs from SERVICE's too, and so do the traces: they start with
// IntegratedStorageConfigurationServiceProvider.
constexpr char IR_SERVICE[] = "{C:root/qvk:QVK_IntegratedStorageConfigurationService~500605B0000A0000}";

// Serves in three ways: as the acceptable volume beside a bad second argument (copyDataToVD,
// Assign, Atomicity), as a value of the wrong class for Pool, InExtents and InPool, and as the
// foreign volume in a request to IR_SERVICE. No row hands it alone to the card's
// ReturnToStoragePool, because nothing in that request would be refused.
const std::string VOLUME = "{C:root/qvk:QVK_StorageVolume}";  // "database", RAID 5 in Pool:0
// For the card's service this is a volume of another controller. RejoinMirror, ViewMirrorBreak and
// EnableOrDisableAtomicWrite pass it to its owner, which lacks the feature and so refuses.
// ReturnToStoragePool would be carried out by the owner, so a single IR_VOLUME must not go to that
// method through either service; the integrated rows send it there only twice over in an array.
const std::string IR_VOLUME = "{C:root/qvk:QVK_StorageVolume~500605B0000A0000}";
// Written out in full because a placeholder can only stand for an instance that exists. The text
// parses and names the right class, so it passes the class check that stops POOL ("UnSupported
// volume class name") and fails only at the look-up ("could not find the volume"). That makes it
// the value for the copyDataToVD rows whose flag is accepted: the call still ends without a volume
// to rejoin.
const std::string NO_VOLUME =
    "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"500605B000000000_77\","
    "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"500605B000000000\"";
// As InPool it passes the reader and is refused for lack of space; as TheElement, Goal, InPools or
// InElements it is a value of the wrong class. For the card's DeleteStoragePool it appears only
// doubled in an array, since a single POOL would be a valid deletion. The integrated service may
// be given it alone, because it refuses pools of other controllers.
const std::string POOL = "{C:root/qvk:QVK_StoragePool}";  // Pool:0, RAID 5, full
// The card's CreateOrModifyStoragePool refuses it as an element of another controller, yet
// CreateOrModifyElementFromStoragePool follows it to its owner and is stopped only by the missing
// space. The integrated trace gives that space as "Pool size: 0". Sending it alone to
// DeleteStoragePool through either service would delete the mirror, so no row does.
const std::string IR_POOL = "{C:root/qvk:QVK_StoragePool~500605B0000A0000}";
// Parses and has the class of a pool, so it is the look-up that fails. The outcome depends on the
// service: the card's DeleteStoragePool answers "5", while the integrated one raises a
// CimException for the same "Pool List is Null or Empty" and ends in "4".
const std::string NO_POOL = "root/qvk:QVK_StoragePool.InstanceID=\"500605B000000000_Storage Pool_none\"";
// A setting that exists, so the class check and the look-up let it through. What refuses it is its
// level: 0 against the RAID 5 of POOL.
const std::string RAID0 = "{C:root/qvk:QVK_PottedStorageSetting~500605B000000000_RAID 0 Default}";
// The goal of the new pool in cardPoolRows(). It has to be a setting the checks accept, because
// the rows about the other arguments carry it along and must not be refused on its account.
const std::string RAID1 = "{C:root/qvk:QVK_PottedStorageSetting~500605B000000000_RAID 1 Default}";
// The level agrees with POOL, so this goal gets past the comparison that stops RAID0 and fails one
// step later, when CacheUsage is looked for in the setting. That failure is a CIM status 1 with
// its own text, not the "5" of the wrong level.
const std::string RAID5 = "{C:root/qvk:QVK_PottedStorageSetting~500605B000000000_RAID 5 Default}";  // no cache usages
// Same level as RAID1 but under the integrated controller's number. It is the level of that
// controller's mirror as well, so it serves both as the goal of a new pool and, doubled, as an
// array where one setting is read.
const std::string IR_RAID1 = "{C:root/qvk:QVK_PottedStorageSetting~500605B0000A0000_RAID 1 Default}";
// Exists, but its level is not that of the mirror in IR_POOL, so the integrated service refuses it
// as inconsistent with the pool. It is the counterpart of RAID0 on the card.
const std::string IR_RAID0 = "{C:root/qvk:QVK_PottedStorageSetting~500605B0000A0000_RAID 0 Default}";
// Right class, no instance. Both services are given this one path although its text carries
// controller 0's number; the integrated service finds nothing for it either. The two refusals
// differ in their trace text, so the rows cannot share one constant for it.
const std::string NO_SETTING = "root/qvk:QVK_PottedStorageSetting.InstanceID=\"500605B000000000_none\"";
// Three roles: an entry of InPools on the card, a wrong class for the card's DeleteStoragePool
// (the cast to a pool fails), and a wrong class for the integrated service, whose own parent pool
// is IR_PARENT. InPools takes a list, and two entries are already too many: PARENT given twice is
// refused as an invalid parameter.
const std::string PARENT = "{C:root/qvk:QVK_ParentStoragePool~500605B000000000_SASHDD}";
// Differs from PARENT in the controller's number alone: same class, same SASHDD ending. It
// therefore passes the class check and the look-up and is stopped by the comparison of
// controllers. 500605B000010000 is also the number in OTHER_DRIVE, that is, controller 1.
const std::string OTHER_PARENT = "{C:root/qvk:QVK_ParentStoragePool~500605B000010000_SASHDD}";
// Has the class InPools expects but no instance. The refusal is the same text as for a list of two
// parent pools, whereas a plain pool in the list gets a different one (" InPool" in the singular),
// so the trace tells a wrong class from a failed look-up.
const std::string NO_PARENT = "root/qvk:QVK_ParentStoragePool.InstanceID=\"500605B000000000_none\"";
// Drives of controller 0: unconfigured good (SAS), a global spare, one of Pool:0's.
const std::string FREE_DRIVE = "{C:root/qvk:QVK_DiskExtent~65535_22}";
// Second drive of the RAID 1 request in cardPoolRows(), beside FREE_DRIVE. That request gets as
// far as its size, which shows that a global spare counts as usable for a new pool; the rows
// depend on it, as the mirror needs two drives.
const std::string SPARE_DRIVE = "{C:root/qvk:QVK_DiskExtent~252_11}";
// Listed after FREE_DRIVE, so the list has the two drives a mirror takes and the one thing left to
// refuse is that Pool:0 already holds this drive.
const std::string POOL_DRIVE = "{C:root/qvk:QVK_DiskExtent~252_0}";
// The ~ part names a controller and no device id, so the row relies on the drive's controller and
// not on which drive it is. It too stands after FREE_DRIVE, a drive of the service's own
// controller, which shows that each entry is compared and not just the first.
const std::string OTHER_DRIVE = "{C:root/qvk:QVK_DiskExtent~500605B000010000}";  // controller 1's
// Same form as the other drives of controller 0 (252_0, 252_11) with a device id that is not
// there. The class is right, so the refusal is "PhysicalDrive object not found"; a VOLUME in its
// place stops one check earlier with "Invalid Input Paramer". Both rows then show the same second
// trace, verifyPDAllowedInPool Failed.
const std::string NO_DRIVE =
    "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"252_99\","
    "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"500605B000000000\"";
// Chosen by two keys because a device id is known only within one controller.
// SystemCreationClassName pins the integrated controller; the device id picks drive 2, its one
// unconfigured-good drive. The escaped quotes belong to the selecting text. A list with this drive
// alone passes the drive checks and fails only on the number of drives.
const std::string IR_FREE_DRIVE = "{C:root/qvk:QVK_DiskExtent~DeviceID=\"65535_2\",SystemCreationClassName=\"QVK_IntegratedRAID\"}";
// Drive 0, a member of the mirror. The request holds just this one drive for a RAID 1 goal, yet it
// is refused for the drive's state and not for the number of drives, so the state check comes
// first.
const std::string IR_ONLINE_DRIVE = "{C:root/qvk:QVK_DiskExtent~DeviceID=\"65535_0\",SystemCreationClassName=\"QVK_IntegratedRAID\"}";
// The integrated controller has a parent pool class of its own, so this is what its InPools
// expects; the card's PARENT is refused there by class. The rows use it bare, where a list is
// read, and doubled, where one entry is the limit.
const std::string IR_PARENT = "{C:root/qvk:QVK_IntegratedParentStoragePool~500605B0000A0000}";
// One key is enough to parse and to pass the class check of InElements, and the look-up then finds
// no instance. Both services get it. On the integrated one it also appears twice in a list, where
// the count is refused before any look-up, so the missing instance plays no part.
const std::string NO_EXTENT = "root/qvk:QVK_FreeExtent.DeviceID=\"StoragePool_none_0\"";
// A text that does not parse: a key without "=".
const std::string NOT_A_PATH = "root/qvk:QVK_StorageVolume.DeviceID";
// Counts 7 + 1 + 7 + 1 = 16 characters: "sixteen", the hyphen, "letters", the exclamation mark. If
// the text is shortened enough to be accepted as a name, its rows would no longer end at
// ElementName but at the full pool or the missing extent, with other traces.
const std::string SIXTEEN = "sixteen-letters!";

// ---- traces several rows share ----

// A value read as a list that is one text (its reader's refusal).
constexpr char ONE_READ[] = "%sAttempt to get single value as collection value";
// What the facade answers "4" with: a failure that is no CimException.
constexpr char FACADE_QELA[] = "ProviderFacade::executeMethod: caught QelaException: %sAttempt to get Collection value as single value";
// The reverse of FACADE_QELA: here a list is read and a single value was given. It belongs to
// InLDs of AttachCacherail sent as "InLDs:ref=" instead of "InLDs:ref[]=". In both cases no step
// of the method turns the exception into its own answer, so the facade's "4" reaches the client.
constexpr char FACADE_QELA_LIST[] = "ProviderFacade::executeMethod: caught QelaException: %sAttempt to get single value as collection value";
// The parser's refusal of NOT_A_PATH.
const TraceDue PARSE_BAD{"ERROR", "CimObjectPath::parseObjectPath: BAD: equalChar delim not found in substring %s"};
// Comes between PARSE_BAD and PARSE_CONSTRUCTOR in the ReturnToStoragePool, RejoinMirror and
// ViewMirrorBreak rows of the card. Other rows with a text that is no path go without it, so it
// must not be folded into PARSE_BAD as if the two formed a fixed pair.
const TraceDue PARSE_CAUGHT{"ERROR", "CimObjectPath::parseObjectPath: caught QelaException: %s"};
// Due where the path object is built straight from the argument's text. The card's
// CreateOrModifyStoragePool rows do not list it; after PARSE_BAD they go on with the trace of
// their checks. What the client sees after this trace depends on the method: NOT_PARSED,
// FROM_ELEMENTS_FAILED, or "4" from the integrated service.
const TraceDue PARSE_CONSTRUCTOR{"ERROR", "CimObjectPath::constructor() for string input: caught QelaException: %s"};
// An answer that starts with "status" is a CIM error with its message, while a bare number such as
// "5" is the method's return value. The parser's own message gets through to the client only where
// a method hands the CimException on, as the card's DeleteStoragePool does. AttachCacherail,
// EnableOrDisableAtomicWrite and CreateOrModifyStoragePool replace it with a text of their own.
constexpr char NOT_PARSED[] = "status 1: Invalid character sequence in input";

// CreateOrModifyStoragePool: what its checks cannot read leaves the checks, the checks' stretch
// and the method as CIM status 4 "Caught CimException ".
constexpr char POOL_CHECKS_READ[] =
    "StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyPool: caught QelaException: %s";
// Same function as in POOL_CHECKS_READ but another kind of exception: a value of the wrong shape
// fails as a QelaException, a text that is no path as a CimException. These two constants hold the
// text only, and the rows add the level: DEBUG for the first, ERROR for this one. The Pool, Goal,
// InPools and InExtents rows that send NOT_A_PATH use it.
constexpr char POOL_CHECKS_PARSE[] =
    "StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyPool: caught CimException: %s";
// Second of the three traces in a chain: the checks, then this, then POOL_METHOD. Whichever kind
// of exception the checks caught, it arrives here as a CimException, so one constant serves the
// rows with POOL_CHECKS_READ and those with POOL_CHECKS_PARSE.
const TraceDue POOL_STRETCH{"ERROR", "StorageConfigurationServiceProvider::createOrModifyStoragePool: caught CimException: %s"};
// Differs from POOL_STRETCH by the blank at the start, the blank at the end and the lack of a
// message. These are two traces of one call, not one trace listed twice, so the blanks have to
// stay.
const TraceDue POOL_METHOD{"ERROR", " StorageConfigurationServiceProvider::createOrModifyStoragePool: caught CimException "};
// The trailing blank is part of the answer. Wrong shapes and texts that do not parse both end in
// this status, so the answer alone does not tell them apart; the first traces of the row do. It is
// also not the bare "4" of the facade, which is a return value and not a CIM error.
constexpr char POOL_CHAIN[] = "status 4: Caught CimException ";

// DeleteStoragePool: a QelaException of its steps reaches the client as CIM status 1.
constexpr char DELETE_POOL_FAILED[] = "status 1: caught QelaException";

// CreateOrModifyElementFromStoragePool: its reader's failures reach the client as CIM status 1
// "caught QelaException".
const TraceDue FROM_POOL_READER{
    "DEBUG", "StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyElementFromPool: caught QelaException: %s"};
// Follows the reader's trace whether that was FROM_POOL_READER or FROM_POOL_PARSE. In the first
// case the reader notes a QelaException and this step a CimException, so the failure has changed
// its type on the way out of the reader.
const TraceDue FROM_POOL_STEP{
    "ERROR", "StorageConfigurationServiceProvider::createOrModifyElementFromStoragePool: caught CimException: %s"};
// For TheElement, InPool or Goal holding a text that is no path. It takes the place of
// FROM_POOL_READER in the row, and the answer changes with it: the parser's message survives as
// NOT_PARSED, where a value of the wrong shape gives FROM_POOL_FAILED.
const TraceDue FROM_POOL_PARSE{
    "ERROR", "StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyElementFromPool: caught CimException: %s"};
// Marks an orderly refusal: the reader found a value it does not accept and the method returned
// "5", with no exception involved. The text names no method, and CreateOrModifyElementFromElements
// ends the same way, so cardFromElementsRows() uses it too in spite of the prefix.
const TraceDue FROM_POOL_EXIT{"DEBUG", "%s -   Error while parsing input parameters, exiting"};
// Proof that the reader accepted every argument, because the space is compared after it. That is
// how the rows with a number for ElementName or a real number for Size show that such values are
// taken. The sizes are left as %s, so the text fits POOL as well as IR_POOL.
const TraceDue NO_SPACE{"ERROR", "%s - Requested volume size: %s exceeds available pool size %s, exiting"};
// Holds the same text as DELETE_POOL_FAILED but stands for another method, so the answer of one
// can change without touching the rows of the other.
constexpr char FROM_POOL_FAILED[] = "status 1: caught QelaException";

// CreateOrModifyElementFromElements: its reader's failures become CIM status 1 "caught CimException".
const TraceDue FROM_ELEMENTS_READER{
    "DEBUG", "StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyElementFromElements: caught QelaException: %s"};
// For an empty InElements list and for an entry that is no path; the other failures of this reader
// are QelaExceptions. In contrast to FROM_POOL_PARSE, the answer does not change with it: the
// parser's message is lost and the client gets FROM_ELEMENTS_FAILED either way.
const TraceDue FROM_ELEMENTS_READER_CIM{
    "ERROR", "StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyElementFromElements: caught CimException: %s"};
// Last trace of the rows that answer FROM_ELEMENTS_FAILED, after either of the two reader traces.
// The rows answered with "5" do not have it, since nothing is thrown there.
const TraceDue FROM_ELEMENTS_STEP{
    "ERROR", "StorageConfigurationServiceProvider::createOrModifyElementFromElements: caught CimException: %s"};
// Easily mixed up with its neighbours: FROM_POOL_FAILED has the same status but names the
// QelaException, and POOL_CHAIN has status 4, a capital C and a trailing blank.
constexpr char FROM_ELEMENTS_FAILED[] = "status 1: caught CimException";

// The integrated service answers "4" for every failure it catches.
const TraceDue IR_CAUGHT_CIM{"ERROR", "IntegratedStorageConfigurationServiceProvider::executeMethod: caught CimException: %s"};
// For CreateOrModifyElementFromStoragePool when an array is sent where one value is read: the
// exception goes straight up to executeMethod. ReturnToStoragePool and DeleteStoragePool catch it
// themselves first and send a CimException on, so their rows end in IR_CAUGHT_CIM. The level
// differs as well, DEBUG here and ERROR there.
const TraceDue IR_CAUGHT_QELA{"DEBUG", "IntegratedStorageConfigurationServiceProvider::executeMethod: caught QelaException: %s"};
// The integrated counterpart of POOL_CHECKS_READ, for a pool request with a value of the wrong
// shape. IR_POOL_CAUGHT follows it, and the answer is "4" instead of the card's CIM status 4.
const TraceDue IR_POOL_CHECKS_READ{
    "DEBUG", "IntegratedStorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyPool: caught QelaException: %s"};
// Replaces IR_POOL_CHECKS_READ when Goal or an entry of InExtents is no path. PARSE_BAD precedes
// it, without PARSE_CONSTRUCTOR, as in the card's pool checks.
const TraceDue IR_POOL_CHECKS_PARSE{
    "ERROR", "IntegratedStorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyPool: caught CimException: %s"};
// Closes both kinds of failed pool checks, the QelaException having become a CimException by then.
// The rows that list it answer "4" and name no trace of executeMethod, unlike those of
// ReturnToStoragePool and DeleteStoragePool.
const TraceDue IR_POOL_CAUGHT{"ERROR", "IntegratedStorageConfigurationServiceProvider::createOrModifyStoragePool: caught CimException: %s"};

// Covers the card's methods other than the three CreateOrModify ones, which have functions of
// their own. Each row gives, in order, a label, the target, the method, the arguments, the answer,
// the traces, the argument under test and the kind of bad value, the last two being nullptr where
// they do not apply. The function only builds the list. A new row must be one the service refuses,
// because a valid volume or pool sent alone would be acted upon.
std::vector<RefusalRow> cardServiceRows() {
    // For the two copyDataToVD rows that send an array. Reading the flag fails before anything
    // happens to the volume, which is why an existing one can be named here; the rows whose flag
    // is accepted name NO_VOLUME instead.
    std::string const volume = "TheElement:ref=" + VOLUME;
    // Arguments are written as name, optional type, value: "TheElement=" is an empty text,
    // "TheElement:null=" a NULL, "TheElement:ref[]=" an empty array, and "TheElement:ref[]=a|b" an
    // array of two. The answers follow the shape: missing or NULL mostly gives "5", an array for
    // one value "4" from the facade, a text that is no path a CIM status. Each ClearConfiguration
    // row must keep an argument, since it is the presence of input that gets the call refused.
    return {
        // ---- ReturnToStoragePool ----
        {"TheElement: missing", SERVICE, "ReturnToStoragePool", {}, "5",
         {{"ERROR", "%s -  inputparameter \"TheElement\" is not found"}}, "TheElement", "missing"},
        {"TheElement: NULL", SERVICE, "ReturnToStoragePool", {"TheElement:null="}, "5",
         {{"ERROR", "%s -  inputparameter \"TheElement\" is NULL"}}, "TheElement", "NULL"},
        {"TheElement: two volumes", SERVICE, "ReturnToStoragePool", {"TheElement:ref[]=" + VOLUME + "|" + VOLUME}, "4",
         {{"ERROR", FACADE_QELA}}, "TheElement", "an array for one value"},
        {"TheElement: an empty array", SERVICE, "ReturnToStoragePool", {"TheElement:ref[]="}, "4",
         {{"ERROR", FACADE_QELA}}, "TheElement", "an empty array for one value"},
        {"TheElement: not a path", SERVICE, "ReturnToStoragePool", {"TheElement=" + NOT_A_PATH}, NOT_PARSED,
         {PARSE_BAD, PARSE_CAUGHT, PARSE_CONSTRUCTOR}, "TheElement", "a text that is no path"},
        {"TheElement: an empty text", SERVICE, "ReturnToStoragePool", {"TheElement="}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "TheElement", nullptr},
        {"TheElement: a pool", SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + POOL}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "TheElement", nullptr},
        {"TheElement: a number", SERVICE, "ReturnToStoragePool", {"TheElement:uint16=2"}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "TheElement", "a value of the wrong type"},
        {"TheElement: a volume that is not there", SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + NO_VOLUME}, "5",
         {{"ERROR", "%s -  could not find the volume specified by the path"}}, "TheElement", nullptr},
        // A volume of another controller is deleted by that controller, the volume's own, as it
        // would be through that controller's service: a change of the card, which no row sends
        // (StorageConfigurationServiceTest shows it).

        // ---- DeleteStoragePool ----
        {"Pool: missing", SERVICE, "DeleteStoragePool", {}, "5",
         {{"DEBUG", "%s: storagePool object path is null, cannot continue delete"}}, "Pool", "missing"},
        // The text of a value the path is parsed from cannot be read: the method's QelaException.
        {"Pool: NULL", SERVICE, "DeleteStoragePool", {"Pool:null="}, DELETE_POOL_FAILED,
         {{"DEBUG", "StorageConfigurationServiceProvider::deleteStoragePool: caught QelaException: %sAttempt to get single value on uninitialized"},
          {"ERROR", "ProviderFacade::executeMethod: caught CimException: %scaught QelaException"}},
         "Pool", "NULL"},
        {"Pool: two pools", SERVICE, "DeleteStoragePool", {"Pool:ref[]=" + POOL + "|" + POOL}, DELETE_POOL_FAILED,
         {{"DEBUG", "StorageConfigurationServiceProvider::deleteStoragePool: caught QelaException: %sAttempt to get Collection value as single value"}},
         "Pool", "an array for one value"},
        {"Pool: an empty array", SERVICE, "DeleteStoragePool", {"Pool:ref[]="}, DELETE_POOL_FAILED,
         {{"DEBUG", "StorageConfigurationServiceProvider::deleteStoragePool: caught QelaException: %sAttempt to get Collection value as single value"}},
         "Pool", "an empty array for one value"},
        {"Pool: not a path", SERVICE, "DeleteStoragePool", {"Pool=" + NOT_A_PATH}, NOT_PARSED,
         {PARSE_BAD, PARSE_CONSTRUCTOR, {"ERROR", "StorageConfigurationServiceProvider::deleteStoragePool: caught CimException: %s"}},
         "Pool", "a text that is no path"},
        {"Pool: an empty text", SERVICE, "DeleteStoragePool", {"Pool="}, "5",
         {{"ERROR", "%s -  Pool List is Null or Empty"}}, "Pool", nullptr},
        {"Pool: a pool that is not there", SERVICE, "DeleteStoragePool", {"Pool:ref=" + NO_POOL}, "5",
         {{"ERROR", "%s -  Pool List is Null or Empty"}}, "Pool", nullptr},
        {"Pool: a number", SERVICE, "DeleteStoragePool", {"Pool:boolean=true"}, "5",
         {{"ERROR", "%s -  Pool List is Null or Empty"}}, "Pool", "a value of the wrong type"},
        {"Pool: a volume", SERVICE, "DeleteStoragePool", {"Pool:ref=" + VOLUME}, DELETE_POOL_FAILED,
         {{"ERROR", "Assert failed, %s: dynamic cast on Pool Object is Failed"},
          {"DEBUG", "StorageConfigurationServiceProvider::deleteStoragePool: caught QelaException: %s"}},
         "Pool", nullptr},
        // Elements whose providers make their objects up for the look-up: refused as a volume is,
        // with what was made freed.
        {"Pool: a fan speed sensor", SERVICE, "DeleteStoragePool", {"Pool:ref={C:root/qvk:QVK_FanSpeedSensor}"},
         "status 1: caught QelaException", {{"ERROR", "Assert failed, %s: dynamic cast on Pool Object is Failed"}}, "Pool",
         nullptr},
        {"Pool: a drive slot", SERVICE, "DeleteStoragePool", {"Pool:ref={C:root/qvk:QVK_DriveSlot}"},
         "status 1: caught QelaException", {{"ERROR", "Assert failed, %s: dynamic cast on Pool Object is Failed"}}, "Pool",
         nullptr},
        {"Pool: a port", SERVICE, "DeleteStoragePool", {"Pool:ref={C:root/qvk:QVK_SASSATAPort}"},
         "status 1: caught QelaException", {{"ERROR", "Assert failed, %s: dynamic cast on Pool Object is Failed"}}, "Pool",
         nullptr},
        {"Pool: a redundancy set", SERVICE, "DeleteStoragePool", {"Pool:ref={C:root/qvk:QVK_StorageRedundancySet}"},
         "status 1: caught QelaException", {{"ERROR", "Assert failed, %s: dynamic cast on Pool Object is Failed"}}, "Pool",
         nullptr},
        {"Pool: a parent pool", SERVICE, "DeleteStoragePool", {"Pool:ref=" + PARENT},
         "status 1: caught QelaException", {{"ERROR", "Assert failed, %s: dynamic cast on Pool Object is Failed"}}, "Pool",
         nullptr},
        // A pool of another controller is deleted by the controller that holds it: a change of the
        // card, which no row sends (StorageConfigurationServiceTest shows it).

        // ---- ClearConfiguration: any argument, whatever its value, clears nothing ----
        {"a NULL argument", SERVICE, "ClearConfiguration", {"Anything:null="}, "5",
         {{"ERROR", "%s -clearConfiguration with input is not supported"}}, nullptr, nullptr},
        {"a flag", SERVICE, "ClearConfiguration", {"Force:boolean=true"}, "5",
         {{"ERROR", "%s -clearConfiguration with input is not supported"}}, nullptr, nullptr},
        {"an empty array", SERVICE, "ClearConfiguration", {"InElements:ref[]="}, "5",
         {{"ERROR", "%s -clearConfiguration with input is not supported"}}, nullptr, nullptr},

        // ---- RejoinMirror ----
        {"TheElement: missing", SERVICE, "RejoinMirror", {"copyDataToVD=0"}, "5",
         {{"ERROR", "%s -  inputparameter \"TheElement\" is not found"}}, "TheElement", "missing"},
        {"TheElement: NULL", SERVICE, "RejoinMirror", {"TheElement:null=", "copyDataToVD=0"}, "5",
         {{"ERROR", "%s -  inputparameter \"TheElement\" is NULL"}}, "TheElement", "NULL"},
        {"TheElement: two volumes", SERVICE, "RejoinMirror", {"TheElement:ref[]=" + VOLUME + "|" + VOLUME, "copyDataToVD=0"},
         "4", {{"ERROR", FACADE_QELA}}, "TheElement", "an array for one value"},
        {"TheElement: an empty array", SERVICE, "RejoinMirror", {"TheElement:ref[]=", "copyDataToVD=0"}, "4",
         {{"ERROR", FACADE_QELA}}, "TheElement", "an empty array for one value"},
        {"TheElement: not a path", SERVICE, "RejoinMirror", {"TheElement=" + NOT_A_PATH, "copyDataToVD=0"}, NOT_PARSED,
         {PARSE_BAD, PARSE_CAUGHT, PARSE_CONSTRUCTOR}, "TheElement", "a text that is no path"},
        {"TheElement: a pool", SERVICE, "RejoinMirror", {"TheElement:ref=" + POOL, "copyDataToVD=0"}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "TheElement", nullptr},
        {"TheElement: a volume that is not there", SERVICE, "RejoinMirror", {"TheElement:ref=" + NO_VOLUME, "copyDataToVD=0"},
         "5", {{"ERROR", "%s -  could not find the volume specified by the path"}}, "TheElement", nullptr},
        // The volume's own controller is asked, here one whose family has no mirror rejoin.
        {"TheElement: a volume of another controller", SERVICE, "RejoinMirror", {"TheElement:ref=" + IR_VOLUME},
         "status 1: rejoinMirror failed",
         {{"ERROR", "VexKitFacade::rejoinMirrorDCMD: Object not found."},
          {"DEBUG", "StorageConfigurationServiceProvider::RejoinMirror: caught QelaException: %sObject not found: "}},
         "TheElement", nullptr},
        {"copyDataToVD: missing", SERVICE, "RejoinMirror", {"TheElement:ref=" + NO_VOLUME}, "5",
         {{"ERROR", "%s -  inputparameter \"copyDataToVD\" is not found"}, {"DEBUG", "Setting copyDataToVD to zero"},
          {"ERROR", "%s -  could not find the volume specified by the path"}},
         "copyDataToVD", "missing"},
        {"copyDataToVD: another text", SERVICE, "RejoinMirror", {"TheElement:ref=" + NO_VOLUME, "copyDataToVD=yes"}, "5",
         {{"DEBUG", "%s: Parameter copyDataToVD is Null, setting it to zero"}}, "copyDataToVD", nullptr},
        {"copyDataToVD: two values", SERVICE, "RejoinMirror", {volume, "copyDataToVD:string[]=1|1"}, "4",
         {{"ERROR", FACADE_QELA}}, "copyDataToVD", "an array for one value"},
        {"copyDataToVD: an empty array", SERVICE, "RejoinMirror", {volume, "copyDataToVD:string[]="}, "4",
         {{"ERROR", FACADE_QELA}}, "copyDataToVD", "an empty array for one value"},

        // ---- ViewMirrorBreak ----
        {"TheElement: missing", SERVICE, "ViewMirrorBreak", {}, "5",
         {{"ERROR", "%s -  inputparameter \"TheElement\" is not found"}}, "TheElement", "missing"},
        {"TheElement: NULL", SERVICE, "ViewMirrorBreak", {"TheElement:null="}, "5",
         {{"ERROR", "%s -  inputparameter \"TheElement\" is NULL"}}, "TheElement", "NULL"},
        {"TheElement: two volumes", SERVICE, "ViewMirrorBreak", {"TheElement:ref[]=" + VOLUME + "|" + VOLUME}, "4",
         {{"ERROR", FACADE_QELA}}, "TheElement", "an array for one value"},
        {"TheElement: an empty array", SERVICE, "ViewMirrorBreak", {"TheElement:ref[]="}, "4",
         {{"ERROR", FACADE_QELA}}, "TheElement", "an empty array for one value"},
        {"TheElement: not a path", SERVICE, "ViewMirrorBreak", {"TheElement=" + NOT_A_PATH}, NOT_PARSED,
         {PARSE_BAD, PARSE_CAUGHT, PARSE_CONSTRUCTOR}, "TheElement", "a text that is no path"},
        {"TheElement: a pool", SERVICE, "ViewMirrorBreak", {"TheElement:ref=" + POOL}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "TheElement", nullptr},
        {"TheElement: a volume that is not there", SERVICE, "ViewMirrorBreak", {"TheElement:ref=" + NO_VOLUME}, "5",
         {{"ERROR", "%s -  could not find the volume specified by the path"}}, "TheElement", nullptr},
        // The volume's own controller is asked, here one whose family has no mirror-break view.
        {"TheElement: a volume of another controller", SERVICE, "ViewMirrorBreak", {"TheElement:ref=" + IR_VOLUME}, "4",
         {{"ERROR", "VexKitFacade::viewMirrorBreak: Object not found."}, {"ERROR", "Caught QELA Exception....."}},
         "TheElement", nullptr},

        // ---- AttachCacherail ----
        {"InLDs: missing", SERVICE, "AttachCacherail", {"Assign=1"}, "5",
         {{"ERROR", "%s -  inputparameter \"InLDs\" is not found"}}, "InLDs", "missing"},
        {"InLDs: NULL", SERVICE, "AttachCacherail", {"Assign=1", "InLDs:null="}, "5",
         {{"ERROR", "%s -  inputparameter \"InLDs\" is NULL"}}, "InLDs", "NULL"},
        {"InLDs: one volume, not a list", SERVICE, "AttachCacherail", {"Assign=1", "InLDs:ref=" + VOLUME}, "4",
         {{"ERROR", FACADE_QELA_LIST}}, "InLDs", "one value for an array"},
        {"InLDs: an empty list", SERVICE, "AttachCacherail", {"Assign=1", "InLDs:ref[]="}, "4",
         {{"ERROR", "Assert failed, %s: topLevelSystem Object is NULL"},
          {"ERROR", "ProviderFacade::executeMethod: caught QelaException: %s"}},
         "InLDs", "an array without elements"},
        {"InLDs: an entry that is not a path", SERVICE, "AttachCacherail", {"Assign=1", "InLDs:string[]=" + NOT_A_PATH},
         "status 1: attaching the volumes to the cache failed",
         {PARSE_BAD, {"DEBUG", "StorageConfigurationServiceProvider::attachCacherail: caught QelaException: %s"}}, "InLDs",
         "a text that is no path"},
        {"InLDs: a pool after a volume", SERVICE, "AttachCacherail", {"Assign=1", "InLDs:ref[]=" + VOLUME + "|" + POOL},
         "5", {{"ERROR", "%s -  UnSupported volume class name"}}, "InLDs", nullptr},
        {"InLDs: a volume that is not there", SERVICE, "AttachCacherail", {"Assign=1", "InLDs:ref[]=" + NO_VOLUME}, "5",
         {{"ERROR", "%s -  could not find the volume specified by the path"}}, "InLDs", nullptr},
        // The list goes to one controller, which knows its volumes by target id alone: a list
        // that mixes controllers is refused, whichever comes last.
        {"InLDs: volumes of two controllers", SERVICE, "AttachCacherail",
         {"Assign=1", "InLDs:ref[]=" + VOLUME + "|" + IR_VOLUME}, "5",
         {{"ERROR", "%s -  InLDs names volumes of more than one controller: %s"}}, "InLDs", nullptr},
        {"InLDs: volumes of two controllers, the service's last", SERVICE, "AttachCacherail",
         {"Assign=1", "InLDs:ref[]=" + IR_VOLUME + "|" + VOLUME}, "5",
         {{"ERROR", "%s -  InLDs names volumes of more than one controller: %s"}}, "InLDs", nullptr},
        {"InLDs: a volume of another controller before a pool", SERVICE, "AttachCacherail",
         {"Assign=1", "InLDs:ref[]=" + IR_VOLUME + "|" + POOL}, "5", {{"ERROR", "%s -  UnSupported volume class name"}},
         "InLDs", nullptr},
        {"Assign: two values", SERVICE, "AttachCacherail", {"Assign:string[]=1|1", "InLDs:ref[]=" + VOLUME}, "4",
         {{"ERROR", FACADE_QELA}}, "Assign", "an array for one value"},
        {"Assign: an empty array", SERVICE, "AttachCacherail", {"Assign:string[]=", "InLDs:ref[]=" + VOLUME}, "4",
         {{"ERROR", FACADE_QELA}}, "Assign", "an empty array for one value"},

        // ---- EnableOrDisableAtomicWrite ----
        {"theLD: missing", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1"}, "5",
         {{"ERROR", "%s -  inputparameter \"TheLD\" is not found"}}, "theLD", "missing"},
        {"theLD: spelled TheLD", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "TheLD:ref=" + VOLUME}, "5",
         {{"ERROR", "%s -  inputparameter \"TheLD\" is not found"}}, "theLD", nullptr},
        {"theLD: NULL", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD:null="}, "5",
         {{"ERROR", "%s -  inputparameter \"TheLD\" is NULL"}}, "theLD", "NULL"},
        {"theLD: an empty text", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD="}, "5",
         {{"ERROR", "%s -  inputparameter \"TheLD\" is NULL"}}, "theLD", nullptr},
        {"theLD: two volumes", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD:ref[]=" + VOLUME + "|" + VOLUME},
         "4", {{"ERROR", FACADE_QELA}}, "theLD", "an array for one value"},
        {"theLD: an empty array", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD:ref[]="}, "4",
         {{"ERROR", FACADE_QELA}}, "theLD", "an empty array for one value"},
        {"theLD: not a path", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD=" + NOT_A_PATH},
         "status 1: enableOrDisableAtomicWrite failed",
         {PARSE_BAD, {"ERROR", "StorageConfigurationServiceProvider::enableOrDisableAtomicWrite: caught QelaException: %s"}},
         "theLD", "a text that is no path"},
        {"theLD: a drive", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD:ref=" + FREE_DRIVE}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "theLD", nullptr},
        {"theLD: a volume that is not there", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity=1", "theLD:ref=" + NO_VOLUME},
         "5", {{"ERROR", "%s -  could not find the volume specified by the path"}}, "theLD", nullptr},
        // The volume's own controller is asked, here one without write atomicity.
        {"theLD: a volume of another controller", SERVICE, "EnableOrDisableAtomicWrite",
         {"Atomicity=1", "theLD:ref=" + IR_VOLUME}, "4",
         {{"ERROR", "InternalController::enableOrDisableAtomicWrite write atomicity feature not supported by controller"},
          {"ERROR", "%s -  failed setting write atomicity on volume"}},
         "theLD", nullptr},
        {"Atomicity: two values", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity:string[]=1|1", "theLD:ref=" + VOLUME},
         "4", {{"ERROR", FACADE_QELA}}, "Atomicity", "an array for one value"},
        {"Atomicity: an empty array", SERVICE, "EnableOrDisableAtomicWrite", {"Atomicity:string[]=", "theLD:ref=" + VOLUME},
         "4", {{"ERROR", FACADE_QELA}}, "Atomicity", "an empty array for one value"},
    };
}

// CreateOrModifyStoragePool on controller 0. A new pool of RAID 1 over the free drive and the
// spare passes every check; the size asked for (1 PiB) refuses it after the last.
std::vector<RefusalRow> cardPoolRows() {
    // Carried by the rows that test another argument. The Goal rows leave it out and bring their
    // own, so the name appears once in a request. With this goal alone the request fails for want
    // of InExtents, which is the "InExtents: missing" row.
    std::string const goal = "Goal:ref=" + RAID1;
    // One argument with two entries, the | separating them: 65535_22 first, then 252_11. Rows
    // about Pool do without it, because InExtents is required only for creating a new pool, and
    // rows about InExtents supply their own list.
    std::string const drives = "InExtents:ref[]=" + FREE_DRIVE + "|" + SPARE_DRIVE;
    // 1125899906842624 is 2^50, or 1024 multiplied by itself five times. The two rows that carry
    // it need it, as nothing else in them is refused: the plain request and the one whose
    // ElementName is a number, which is accepted. A new row whose value may be accepted needs it
    // too, or the pool would really be made.
    std::string const tooLarge = "Size:uint64=1125899906842624";
    // The first row is the yardstick: with goal, drives and a size too large, it fails at the size
    // and nowhere else, so the refusals below are due to the one argument each row changes. The
    // answer "4097" goes with the size trace; other refused values give "5", and values that
    // cannot be read or parsed give POOL_CHAIN. The rows with an element of another controller or
    // a drive used twice reach checks that run after the ordinary ones.
    return {
        {"the request passes every check but its size", SERVICE, "CreateOrModifyStoragePool", {goal, drives, tooLarge},
         "4097", {{"DEBUG", "%s -  Size not supprted "}, {"DEBUG", "%s -   Invalid Input parameters, exiting method"}},
         nullptr, nullptr},
        {"ElementName: two names", SERVICE, "CreateOrModifyStoragePool", {"ElementName:string[]=a|b", goal, drives}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "ElementName", "an array for one value"},
        {"ElementName: an empty array", SERVICE, "CreateOrModifyStoragePool", {"ElementName:string[]=", goal, drives},
         POOL_CHAIN, {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "ElementName", "an empty array for one value"},
        {"ElementName: an existing pool's in capitals", SERVICE, "CreateOrModifyStoragePool",
         {"ElementName=POOL_0", goal, drives}, "5", {{"DEBUG", "%s -  Pool Name already exist"}}, "ElementName", nullptr},
        {"ElementName: a number", SERVICE, "CreateOrModifyStoragePool", {"ElementName:uint32=7", goal, drives, tooLarge},
         "4097", {{"DEBUG", "%s -  Size not supprted "}}, "ElementName", "a value of the wrong type"},
        {"Pool: two pools", SERVICE, "CreateOrModifyStoragePool", {"Pool:ref[]=" + POOL + "|" + POOL, goal}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "Pool", "an array for one value"},
        {"Pool: an empty array", SERVICE, "CreateOrModifyStoragePool", {"Pool:ref[]=", goal}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "Pool", "an empty array for one value"},
        {"Pool: not a path", SERVICE, "CreateOrModifyStoragePool", {"Pool=" + NOT_A_PATH, goal}, POOL_CHAIN,
         {PARSE_BAD, {"ERROR", POOL_CHECKS_PARSE}, POOL_STRETCH, POOL_METHOD}, "Pool", "a text that is no path"},
        {"Pool: a volume", SERVICE, "CreateOrModifyStoragePool", {"Pool:ref=" + VOLUME, goal}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" Pool\"."}}, "Pool", nullptr},
        {"Pool: a pool that is not there", SERVICE, "CreateOrModifyStoragePool", {"Pool:ref=" + NO_POOL, goal}, "5",
         {{"ERROR", "StorageConfigurationServiceProvider::getPoolObjectFromPath -  No mapped repository object found for ObjectPath: %s"},
          {"DEBUG", "%s -  Pool object not found for the input parameter Pool: %s"}},
         "Pool", nullptr},
        // Kept: the change would reach this controller's array of the same reference.
        {"Pool: a pool of another controller", SERVICE, "CreateOrModifyStoragePool", {"Pool:ref=" + IR_POOL, goal}, "5",
         {{"ERROR", "%s -  Pool names an element of another controller: %s"}}, "Pool", nullptr},
        {"Size: two sizes", SERVICE, "CreateOrModifyStoragePool", {"Size:uint64[]=1|2", goal, drives}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "Size", "an array for one value"},
        {"Size: an empty array", SERVICE, "CreateOrModifyStoragePool", {"Size:uint64[]=", goal, drives}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "Size", "an empty array for one value"},
        {"Goal: two settings", SERVICE, "CreateOrModifyStoragePool", {"Goal:ref[]=" + RAID1 + "|" + RAID1, drives}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "Goal", "an array for one value"},
        {"Goal: an empty array", SERVICE, "CreateOrModifyStoragePool", {"Goal:ref[]=", drives}, POOL_CHAIN,
         {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "Goal", "an empty array for one value"},
        {"Goal: not a path", SERVICE, "CreateOrModifyStoragePool", {"Goal=" + NOT_A_PATH, drives}, POOL_CHAIN,
         {PARSE_BAD, {"ERROR", POOL_CHECKS_PARSE}, POOL_STRETCH, POOL_METHOD}, "Goal", "a text that is no path"},
        {"Goal: a pool", SERVICE, "CreateOrModifyStoragePool", {"Goal:ref=" + POOL, drives}, "5",
         {{"DEBUG", "%s: Classname for storage setting: qvk_storagepool"}, {"DEBUG", "%s: invalid Parameter GOAL "}}, "Goal",
         nullptr},
        {"Goal: a setting that is not there", SERVICE, "CreateOrModifyStoragePool", {"Goal:ref=" + NO_SETTING, drives}, "5",
         {{"DEBUG", "%s: No mapped repository object found                         for input parameter GOAL "}}, "Goal",
         nullptr},
        {"InPools: one pool, not a list", SERVICE, "CreateOrModifyStoragePool", {goal, "InPools:ref=" + PARENT, drives},
         POOL_CHAIN, {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "InPools", "one value for an array"},
        {"InPools: two pools", SERVICE, "CreateOrModifyStoragePool", {goal, "InPools:ref[]=" + PARENT + "|" + PARENT, drives},
         "5", {{"ERROR", "%s: invalid input parameter \"InPools\"."}}, "InPools", nullptr},
        {"InPools: an entry that is not a path", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InPools:string[]=" + NOT_A_PATH, drives}, POOL_CHAIN,
         {PARSE_BAD, {"ERROR", POOL_CHECKS_PARSE}, POOL_STRETCH, POOL_METHOD}, "InPools", "a text that is no path"},
        {"InPools: a pool", SERVICE, "CreateOrModifyStoragePool", {goal, "InPools:ref[]=" + POOL, drives}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" InPool\"."}}, "InPools", nullptr},
        {"InPools: a parent pool that is not there", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InPools:ref[]=" + NO_PARENT, drives}, "5", {{"ERROR", "%s: invalid input parameter \"InPools\"."}},
         "InPools", nullptr},
        // Kept: checked once every check has passed.
        {"InPools: a parent pool of another controller", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InPools:ref[]=" + OTHER_PARENT, drives}, "5",
         {{"ERROR", "%s -  InPools names an element of another controller: %s"}}, "InPools", nullptr},
        {"InExtents: missing", SERVICE, "CreateOrModifyStoragePool", {goal}, "5",
         {{"DEBUG", "%s -  Parameter \"InExtents\" is required for creating new pool"}}, "InExtents", "missing"},
        {"InExtents: NULL", SERVICE, "CreateOrModifyStoragePool", {goal, "InExtents:null="}, "5",
         {{"DEBUG", "%s -  Parameter \"InExtents\" is Null"}}, "InExtents", "NULL"},
        {"InExtents: one drive, not a list", SERVICE, "CreateOrModifyStoragePool", {goal, "InExtents:ref=" + FREE_DRIVE},
         POOL_CHAIN, {{"DEBUG", POOL_CHECKS_READ}, POOL_STRETCH, POOL_METHOD}, "InExtents", "one value for an array"},
        {"InExtents: an empty list with a size", SERVICE, "CreateOrModifyStoragePool", {goal, "InExtents:ref[]=", "Size:uint64=1"},
         "4097", {{"DEBUG", "%s -  Size not supprted "}}, "InExtents", nullptr},
        {"InExtents: an entry that is not a path", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InExtents:string[]=" + NOT_A_PATH}, POOL_CHAIN,
         {PARSE_BAD, {"ERROR", POOL_CHECKS_PARSE}, POOL_STRETCH, POOL_METHOD}, "InExtents", "a text that is no path"},
        {"InExtents: a volume", SERVICE, "CreateOrModifyStoragePool", {goal, "InExtents:ref[]=" + VOLUME}, "5",
         {{"ERROR", "StorageConfigurationServiceProvider::isPDAllowedInPool -  Invalid Input Paramer \" InExtents\" "},
          {"DEBUG", "%s -  verifyPDAllowedInPool Failed!"}},
         "InExtents", nullptr},
        {"InExtents: a drive that is not there", SERVICE, "CreateOrModifyStoragePool", {goal, "InExtents:ref[]=" + NO_DRIVE},
         "5",
         {{"ERROR", "StorageConfigurationServiceProvider::isPDAllowedInPool -  PhysicalDrive object not found for the InputExtent: %s"},
          {"DEBUG", "%s -  verifyPDAllowedInPool Failed!"}},
         "InExtents", nullptr},
        // Kept, once every check has passed: a controller knows its drives by device id alone, and
        // a drive cannot be in two places of the configuration.
        {"InExtents: a drive of another controller", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InExtents:ref[]=" + FREE_DRIVE + "|" + OTHER_DRIVE}, "5",
         {{"ERROR", "%s -  InExtents names a drive of another controller: %s"}}, "InExtents", nullptr},
        {"InExtents: a drive a pool holds", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InExtents:ref[]=" + FREE_DRIVE + "|" + POOL_DRIVE}, "5",
         {{"ERROR", "%s -  InExtents names a drive a pool already holds: %s"}}, "InExtents", nullptr},
        {"InExtents: one drive twice", SERVICE, "CreateOrModifyStoragePool",
         {goal, "InExtents:ref[]=" + FREE_DRIVE + "|" + FREE_DRIVE}, "5", {{"ERROR", "%s -  InExtents names one drive twice"}},
         "InExtents", nullptr},
    };
}

// CreateOrModifyElementFromStoragePool on controller 0: a volume of 1 GiB in Pool:0 passes the
// request reader; the pool's space, none left, refuses it.
std::vector<RefusalRow> cardFromPoolRows() {
    // Left out by the InPool rows, which bring their own, and by the TheElement rows, where an
    // existing volume is named and no pool is needed to make one. Elsewhere it is the acceptable
    // pool beside the argument under test.
    std::string const inPool = "InPool:ref=" + POOL;
    // 2 is the value the reader accepts here. The rows with 3 and with a boolean true show the
    // refusal of others: "ElementType is not StorageVolume or ExternalVolume", answered with "5".
    std::string const type = "ElementType:uint16=2";
    // 1073741824 is 2^30. The exact figure matters little, as a pool without space refuses any
    // size above zero, but it must be present and not zero or the request would stop before the
    // space is compared. The real64 row sends the same number as 1073741824.0 and gets just as
    // far.
    std::string const size = "Size:uint64=1073741824";
    // Points at a string literal, which lives as long as the program, so the rows may outlive this
    // function whether they keep the pointer or the text.
    const char* const method = "CreateOrModifyElementFromStoragePool";
    // Read each row against the first: NO_SPACE means the changed value was accepted,
    // FROM_POOL_EXIT that the reader turned it down, and FROM_POOL_STEP that reading it threw.
    // Missing and NULL are not the same here: a request without ElementType fails an assertion and
    // ends as CIM status 1, while a NULL one is refused with "5". For Size the two are alike, and
    // for InPool they differ only in the trace. The TheElement rows use a size of 1 or 0 and stop
    // before an existing volume is changed.
    return {
        {"the request passes its reader but the pool is full", SERVICE, method, {inPool, type, size}, "5", {NO_SPACE}, nullptr,
         nullptr},
        {"ElementName: two names", SERVICE, method, {"ElementName:string[]=a|b", inPool, type, size}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP},
         "ElementName", "an array for one value"},
        {"ElementName: an empty array", SERVICE, method, {"ElementName:string[]=", inPool, type, size},
         FROM_POOL_FAILED, {FROM_POOL_READER, FROM_POOL_STEP},
         "ElementName", "an empty array for one value"},
        {"ElementName: sixteen characters", SERVICE, method, {"ElementName=" + SIXTEEN, inPool, type, size}, "5",
         {{"ERROR", "%s -   Invalid parameter \" ElementName\" -                         the size should be lessthan 15 char."},
          FROM_POOL_EXIT},
         "ElementName", nullptr},
        {"ElementName: a number", SERVICE, method, {"ElementName:uint32=7", inPool, type, size}, "5", {NO_SPACE},
         "ElementName", "a value of the wrong type"},
        {"TheElement: two volumes", SERVICE, method, {"TheElement:ref[]=" + VOLUME + "|" + VOLUME, type, "Size:uint64=1"},
         FROM_POOL_FAILED, {FROM_POOL_READER, FROM_POOL_STEP},
         "TheElement", "an array for one value"},
        {"TheElement: an empty array", SERVICE, method, {"TheElement:ref[]=", type, "Size:uint64=1"}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP},
         "TheElement", "an empty array for one value"},
        {"TheElement: not a path", SERVICE, method, {"TheElement=" + NOT_A_PATH, type, "Size:uint64=1"}, NOT_PARSED,
         {PARSE_BAD, PARSE_CONSTRUCTOR, FROM_POOL_PARSE, FROM_POOL_STEP}, "TheElement", "a text that is no path"},
        {"TheElement: a pool", SERVICE, method, {"TheElement:ref=" + POOL, type, "Size:uint64=1"}, "5",
         {{"ERROR", "%s -   Invalid parameter \" TheElement\"."}, FROM_POOL_EXIT}, "TheElement", nullptr},
        {"TheElement: a volume that is not there", SERVICE, method, {"TheElement:ref=" + NO_VOLUME, type, "Size:uint64=1"},
         "5", {{"ERROR", "%s -  could not find the volume specified by the path"}}, "TheElement", nullptr},
        {"TheElement: a size of 0", SERVICE, method, {"TheElement:ref=" + VOLUME, type, "Size:uint64=0"}, "5",
         {{"ERROR", "%s Invalid input parameter "}, FROM_POOL_EXIT}, "TheElement", nullptr},
        // A volume of another controller is renamed or grown by that controller, the volume's own:
        // a command to the card, which no row sends (StorageConfigurationServiceTest shows it).
        // A client's request: no ElementType key at all.
        {"ElementType: missing", SERVICE, method, {inPool, size, "ElementName=scratch"}, FROM_POOL_FAILED,
         {{"ERROR", "Assert failed, %s: Parameter ElementType is not found"}, FROM_POOL_READER, FROM_POOL_STEP},
         "ElementType", "missing"},
        {"ElementType: NULL", SERVICE, method, {inPool, "ElementType:null=", size}, "5",
         {{"DEBUG", "%s: Parameter ElementType not found"}, FROM_POOL_EXIT}, "ElementType", "NULL"},
        {"ElementType: two types", SERVICE, method, {inPool, "ElementType:uint16[]=2|2", size}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP},
         "ElementType", "an array for one value"},
        {"ElementType: an empty array", SERVICE, method, {inPool, "ElementType:uint16[]=", size}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP},
         "ElementType", "an empty array for one value"},
        {"ElementType: 3", SERVICE, method, {inPool, "ElementType:uint16=3", size}, "5",
         {{"DEBUG", "%s: ElementType is not \"StorageVolume\" or \"ExternalVolume\"."}}, "ElementType", nullptr},
        {"ElementType: a flag", SERVICE, method, {inPool, "ElementType:boolean=true", size}, "5",
         {{"DEBUG", "%s: ElementType is not \"StorageVolume\" or \"ExternalVolume\"."}}, "ElementType",
         "a value of the wrong type"},
        {"Size: missing", SERVICE, method, {inPool, type}, "5", {{"DEBUG", "%s -   no size was provided by the client"}}, "Size",
         nullptr},
        {"Size: NULL", SERVICE, method, {inPool, type, "Size:null="}, "5",
         {{"DEBUG", "%s -   no size was provided by the client"}}, "Size", nullptr},
        {"Size: two sizes", SERVICE, method, {inPool, type, "Size:uint64[]=1|2"}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP}, "Size",
         "an array for one value"},
        {"Size: an empty array", SERVICE, method, {inPool, type, "Size:uint64[]="}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP}, "Size",
         "an empty array for one value"},
        {"Size: a real number", SERVICE, method, {inPool, type, "Size:real64=1073741824.0"}, "5", {NO_SPACE}, "Size",
         "a value of the wrong type"},
        {"InPool: missing", SERVICE, method, {type, size}, "5", {{"DEBUG", "%s: Parameter InPool not found"}, FROM_POOL_EXIT},
         "InPool", nullptr},
        {"InPool: NULL", SERVICE, method, {"InPool:null=", type, size}, "5",
         {{"DEBUG", "%s: Parameter InPool is NULL"}, FROM_POOL_EXIT}, "InPool", nullptr},
        {"InPool: two pools", SERVICE, method, {"InPool:ref[]=" + POOL + "|" + POOL, type, size}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP}, "InPool",
         "an array for one value"},
        {"InPool: an empty array", SERVICE, method, {"InPool:ref[]=", type, size}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP}, "InPool",
         "an empty array for one value"},
        {"InPool: not a path", SERVICE, method, {"InPool=" + NOT_A_PATH, type, size}, NOT_PARSED,
         {PARSE_BAD, PARSE_CONSTRUCTOR, FROM_POOL_PARSE, FROM_POOL_STEP}, "InPool", "a text that is no path"},
        {"InPool: an empty text", SERVICE, method, {"InPool=", type, size}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" Pool\"."}, FROM_POOL_EXIT}, "InPool", nullptr},
        {"InPool: a volume", SERVICE, method, {"InPool:ref=" + VOLUME, type, size}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" Pool\"."}, FROM_POOL_EXIT}, "InPool", nullptr},
        {"InPool: a pool that is not there", SERVICE, method, {"InPool:ref=" + NO_POOL, type, size}, "5",
         {{"DEBUG", "%s -  Pool object not found for the input parameter Pool: %s"}, FROM_POOL_EXIT}, "InPool", nullptr},
        // The pool's own controller would make the volume; this one's pool is full.
        {"InPool: a full pool of another controller", SERVICE, method, {"InPool:ref=" + IR_POOL, type, size}, "5",
         {NO_SPACE}, "InPool", nullptr},
        {"Goal: two settings", SERVICE, method, {inPool, type, size, "Goal:ref[]=" + RAID5 + "|" + RAID5},
         FROM_POOL_FAILED, {FROM_POOL_READER, FROM_POOL_STEP}, "Goal",
         "an array for one value"},
        {"Goal: an empty array", SERVICE, method, {inPool, type, size, "Goal:ref[]="}, FROM_POOL_FAILED,
         {FROM_POOL_READER, FROM_POOL_STEP}, "Goal",
         "an empty array for one value"},
        {"Goal: not a path", SERVICE, method, {inPool, type, size, "Goal=" + NOT_A_PATH}, NOT_PARSED,
         {PARSE_BAD, PARSE_CONSTRUCTOR, FROM_POOL_PARSE, FROM_POOL_STEP}, "Goal", "a text that is no path"},
        {"Goal: a pool", SERVICE, method, {inPool, type, size, "Goal:ref=" + POOL}, "5",
         {{"ERROR", "StorageConfigurationServiceProvider::getRaidLevelFromGoal -  UnSupported class name for setting instance"},
          {"ERROR", "%s Invalid input parameter "}},
         "Goal", nullptr},
        {"Goal: a RAID 0 setting for a RAID 5 pool", SERVICE, method, {inPool, type, size, "Goal:ref=" + RAID0}, "5",
         {{"ERROR", "%s Invalid input parameter "}, FROM_POOL_EXIT}, "Goal", nullptr},
        {"Goal: a setting without cache usages", SERVICE, method, {inPool, type, size, "Goal:ref=" + RAID5},
         "status 1: Invalid Setting Object ", {{"DEBUG", "%s: property CacheUsage not found in Setting Object "}}, "Goal",
         nullptr},
    };
}

// CreateOrModifyElementFromElements on controller 0. The card has no free extent: the rows reach
// the extents' check at the most, and a free extent that is not there ends them there.
std::vector<RefusalRow> cardFromElementsRows() {
    // A list with one entry, so its shape is right and its class is accepted; only the look-up
    // fails. It is present in the rows about the other arguments and guarantees that a request
    // whose other values are all accepted still ends without a volume being made.
    std::string const extents = "InElements:ref[]=" + NO_EXTENT;
    // The value this method accepts; 32768 is refused as not being a storage volume. Unlike in
    // cardFromPoolRows(), a NULL ElementType is accepted here too and the request runs on to the
    // extents.
    std::string const type = "ElementType:uint16=2";
    // Every row of this function goes to this one method, so a row copied from cardFromPoolRows()
    // changes its target method without further edits. The traces do need changing, because the
    // two readers have their own.
    const char* const method = "CreateOrModifyElementFromElements";
    // The furthest point a request of this function reaches. A row that expects it says that its
    // own value was accepted: for example, ElementName as the number 7 gives "5" with this trace,
    // while a name of sixteen characters gives "5" with the trace about its length.
    TraceDue const noInstance{"ERROR", "%s -   No Instance found for object: %s"};
    // ElementName, TheElement and ElementType are judged before the extents: their rows carry the
    // same extent that is not there, yet are refused with their own traces. InElements has three
    // separate outcomes for what looks like no extents: missing and NULL fail the same assertion,
    // and an empty list is read and then fails because no free extent size was found. One extent
    // not in a list fails in the reading itself.
    return {
        {"InElements: a free extent that is not there", SERVICE, method, {extents, type}, "5", {noInstance, FROM_POOL_EXIT},
         "InElements", nullptr},
        {"ElementName: two names", SERVICE, method, {"ElementName:string[]=a|b", extents, type}, FROM_ELEMENTS_FAILED,
         {{"DEBUG", "%s: gathering input params for element name..."}, FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "ElementName", "an array for one value"},
        {"ElementName: an empty array", SERVICE, method, {"ElementName:string[]=", extents, type}, FROM_ELEMENTS_FAILED,
         {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "ElementName", "an empty array for one value"},
        {"ElementName: sixteen characters", SERVICE, method, {"ElementName=" + SIXTEEN, extents, type}, "5",
         {{"ERROR", "%s -   Invalid parameter \" ElementName\" -                     the size should be lessthan 15 char."},
          FROM_POOL_EXIT},
         "ElementName", nullptr},
        {"ElementName: a number", SERVICE, method, {"ElementName:uint32=7", extents, type}, "5", {noInstance}, "ElementName",
         "a value of the wrong type"},
        {"TheElement: given", SERVICE, method, {"TheElement:ref=" + VOLUME, extents, type}, "5",
         {{"ERROR", "%s: Invalid input parameter \"TheElement\": %s"}, FROM_POOL_EXIT}, "TheElement", nullptr},
        {"TheElement: two volumes", SERVICE, method, {"TheElement:ref[]=" + VOLUME + "|" + VOLUME, extents, type},
         FROM_ELEMENTS_FAILED, {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "TheElement", "an array for one value"},
        {"TheElement: an empty array", SERVICE, method, {"TheElement:ref[]=", extents, type}, FROM_ELEMENTS_FAILED,
         {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "TheElement", "an empty array for one value"},
        {"ElementType: missing", SERVICE, method, {extents}, FROM_ELEMENTS_FAILED,
         {{"ERROR", "Assert failed, %s: Parameter ElementType is not found"}, FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "ElementType", "missing"},
        {"ElementType: NULL, which is accepted", SERVICE, method, {extents, "ElementType:null="}, "5", {noInstance},
         "ElementType", "NULL"},
        {"ElementType: two types", SERVICE, method, {extents, "ElementType:uint16[]=2|2"}, FROM_ELEMENTS_FAILED,
         {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "ElementType", "an array for one value"},
        {"ElementType: an empty array", SERVICE, method, {extents, "ElementType:uint16[]="}, FROM_ELEMENTS_FAILED,
         {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "ElementType", "an empty array for one value"},
        {"ElementType: 32768", SERVICE, method, {extents, "ElementType:uint16=32768"}, "5",
         {{"DEBUG", "%s: gathering input params for Element Type..."},
          {"DEBUG", "%s: ElementType is not equal to \"StorageVolume\"."}, FROM_POOL_EXIT},
         "ElementType", nullptr},
        {"Size: two sizes", SERVICE, method, {extents, type, "Size:uint64[]=1|2"}, FROM_ELEMENTS_FAILED,
         {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP}, "Size",
         "an array for one value"},
        {"Size: an empty array", SERVICE, method, {extents, type, "Size:uint64[]="}, FROM_ELEMENTS_FAILED,
         {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP}, "Size",
         "an empty array for one value"},
        {"InElements: missing", SERVICE, method, {type}, FROM_ELEMENTS_FAILED,
         {{"ERROR", "Assert failed, %s: Parameter InElements is not found"}, FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "InElements", "missing"},
        {"InElements: NULL", SERVICE, method, {type, "InElements:null="}, FROM_ELEMENTS_FAILED,
         {{"ERROR", "Assert failed, %s: Parameter InElements is not found"}, FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "InElements", "NULL"},
        {"InElements: one extent, not a list", SERVICE, method, {type, "InElements:ref=" + NO_EXTENT},
         FROM_ELEMENTS_FAILED, {FROM_ELEMENTS_READER, FROM_ELEMENTS_STEP},
         "InElements", "one value for an array"},
        {"InElements: an empty list", SERVICE, method, {type, "InElements:ref[]="}, FROM_ELEMENTS_FAILED,
         {{"ERROR", "%s: freeExtentSize is not found in the supplied extents"}, FROM_ELEMENTS_READER_CIM, FROM_ELEMENTS_STEP},
         "InElements", "an array without elements"},
        {"InElements: an entry that is not a path", SERVICE, method, {type, "InElements:string[]=" + NOT_A_PATH},
         FROM_ELEMENTS_FAILED, {PARSE_BAD, PARSE_CONSTRUCTOR, FROM_ELEMENTS_READER_CIM, FROM_ELEMENTS_STEP}, "InElements",
         "a text that is no path"},
        {"InElements: a pool", SERVICE, method, {type, "InElements:ref[]=" + POOL}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" InElements\"."}, FROM_POOL_EXIT}, "InElements", nullptr},
    };
}

// The integrated-RAID controller's service. A new pool of RAID 1 over its one free drive passes
// every check; one drive is no whole mirror.
std::vector<RefusalRow> integratedRows() {
    // The goal for a new pool on the integrated controller. RAID 1 sets the number of drives the
    // request needs; the trace of the first pool row gives it as ExtentStripeLength 2.
    std::string const goal = "Goal:ref=" + IR_RAID1;
    // Holds one drive on purpose of the refusal: 1 is fewer than the 2 a mirror takes, so a
    // request that is otherwise accepted ends in "Insufficient Drives". The limit of two pools
    // would not stop it, as the controller holds one. With a second usable drive in this list the
    // pool would be created.
    std::string const drives = "InExtents:ref[]=" + IR_FREE_DRIVE;
    // Only for the "TheElement: given" row of CreateOrModifyElementFromStoragePool, which wants
    // that argument to be absent. The ReturnToStoragePool rows must not take it up, since there it
    // would be a complete and valid request.
    std::string const volume = "TheElement:ref=" + IR_VOLUME;
    // A method's name, not a pool; the pool itself is IR_POOL. The card's cardPoolRows() covers
    // the same method, but the checks differ: here a Pool argument is refused outright, even as an
    // empty array, because modifying a pool is not supported.
    const char* const pool = "CreateOrModifyStoragePool";
    // The rows for this method name IR_POOL where a valid pool is needed. It has no space left, so
    // even the complete request with a size of 1 is refused, with "4097", where the card's service
    // answers "5" for a full pool.
    const char* const fromPool = "CreateOrModifyElementFromStoragePool";
    // These rows pass NO_EXTENT or no usable extent at all, so none of them gets beyond the
    // look-up. The checks run in the order count, class, instance.
    const char* const fromElements = "CreateOrModifyElementFromElements";
    // The method catches the QelaException, and what executeMethod then catches is a CimException;
    // that is why IR_CAUGHT_CIM follows this trace and not IR_CAUGHT_QELA. It is due for an array
    // where one volume is read and also for a text that is no path.
    TraceDue const returnCaught{"DEBUG", "IntegratedStorageConfigurationServiceProvider::returnToStoragePool: caught QelaException: %s"};
    // Only for Pool sent as an array, with two entries or none. As with returnCaught, the failure
    // goes on as a CimException, so IR_CAUGHT_CIM comes next and the answer is "4".
    TraceDue const deleteCaught{"DEBUG", "IntegratedStorageConfigurationServiceProvider::deleteStoragePool: caught QelaException: %s"};
    // For failures that are CimExceptions from the start: a Pool text that is no path, and a pool
    // that is not there. This is a difference from ReturnToStoragePool, where the text that is no
    // path shows up under returnCaught, as a QelaException.
    TraceDue const deleteCaughtCim{"ERROR", "IntegratedStorageConfigurationServiceProvider::deleteStoragePool: caught CimException: %s"};
    // Missing, NULL and an empty text all end here with "5". The card's service tells them apart:
    // only a missing Pool gives this trace there, a NULL one is a CIM status 1, and an empty text
    // leads to an empty pool list.
    TraceDue const noPool{"DEBUG", "%s: storagePool object path is null, cannot continue delete"};
    // The same trace covers missing, NULL and an empty text, so here a NULL volume is reported as
    // not found. On the card, NULL has its own trace and an empty text is refused by its class.
    TraceDue const noElement{"ERROR", "%s -  inputparameter \"TheElement\" is not found"};
    // Due for a missing, a NULL and a wrong ElementType alike, each answered with "5". The card's
    // method throws when the argument is missing, so the corresponding rows there expect a CIM
    // status.
    TraceDue const notAVolume{"DEBUG", "%s: ElementType is not \"StorageVolume\"."};
    // Missing, NULL and an empty text are one case here. The three rows send no Size either, and
    // it is still the pool that is reported.
    TraceDue const noInPool{"DEBUG", "%s: Parameter InPool is empty"};
    // Covers NULL, a value outside a list, an empty list and a list of two; only the missing
    // argument has another trace. So a single extent that is not in a list is refused for its
    // count with "5" and raises no exception, unlike on the card. The count is left as %s, which
    // lets one constant serve all four rows.
    TraceDue const notOne{"DEBUG", "%s -   \" InElements\" size must be exactly one, size: %s"};
    // The main difference from the card's rows is how another controller's elements are treated:
    // this service does not pass them on to their owner but refuses them, as a volume it cannot
    // find, a pool that is not of its controller or a drive that is not on it. That is why POOL
    // and VOLUME can be sent alone to the deleting methods here. The answers are "5" for a refused
    // value, "4" for an exception caught, and "4097" once, for a volume size the pool cannot hold.
    // No row expects a CIM status.
    return {
        // ---- ReturnToStoragePool ----
        {"TheElement: missing", IR_SERVICE, "ReturnToStoragePool", {}, "5", {noElement}, "TheElement", "missing"},
        {"TheElement: NULL", IR_SERVICE, "ReturnToStoragePool", {"TheElement:null="}, "5", {noElement}, "TheElement", "NULL"},
        {"TheElement: an empty text", IR_SERVICE, "ReturnToStoragePool", {"TheElement="}, "5", {noElement}, "TheElement",
         nullptr},
        {"TheElement: two volumes", IR_SERVICE, "ReturnToStoragePool", {"TheElement:ref[]=" + IR_VOLUME + "|" + IR_VOLUME}, "4",
         {returnCaught, IR_CAUGHT_CIM}, "TheElement", "an array for one value"},
        {"TheElement: an empty array", IR_SERVICE, "ReturnToStoragePool", {"TheElement:ref[]="}, "4",
         {returnCaught, IR_CAUGHT_CIM}, "TheElement", "an empty array for one value"},
        {"TheElement: not a path", IR_SERVICE, "ReturnToStoragePool", {"TheElement=" + NOT_A_PATH}, "4",
         {PARSE_BAD, PARSE_CONSTRUCTOR, returnCaught, IR_CAUGHT_CIM}, "TheElement", "a text that is no path"},
        {"TheElement: a pool", IR_SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + IR_POOL}, "5",
         {{"ERROR", "%s -  UnSupported volume class name"}}, "TheElement", nullptr},
        {"TheElement: a volume that is not there", IR_SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + NO_VOLUME}, "5",
         {{"ERROR", "%s -  could not find the volume specified by the path"}}, "TheElement", nullptr},
        {"TheElement: a volume of another controller", IR_SERVICE, "ReturnToStoragePool", {"TheElement:ref=" + VOLUME}, "5",
         {{"ERROR", "%s -  could not find the volume specified by the path"}}, "TheElement", nullptr},

        // ---- DeleteStoragePool ----
        {"Pool: missing", IR_SERVICE, "DeleteStoragePool", {}, "5", {noPool}, "Pool", "missing"},
        {"Pool: NULL", IR_SERVICE, "DeleteStoragePool", {"Pool:null="}, "5", {noPool}, "Pool", "NULL"},
        {"Pool: an empty text", IR_SERVICE, "DeleteStoragePool", {"Pool="}, "5", {noPool}, "Pool", nullptr},
        {"Pool: two pools", IR_SERVICE, "DeleteStoragePool", {"Pool:ref[]=" + IR_POOL + "|" + IR_POOL}, "4",
         {deleteCaught, IR_CAUGHT_CIM}, "Pool", "an array for one value"},
        {"Pool: an empty array", IR_SERVICE, "DeleteStoragePool", {"Pool:ref[]="}, "4", {deleteCaught, IR_CAUGHT_CIM}, "Pool",
         "an empty array for one value"},
        {"Pool: not a path", IR_SERVICE, "DeleteStoragePool", {"Pool=" + NOT_A_PATH}, "4",
         {PARSE_BAD, PARSE_CONSTRUCTOR, deleteCaughtCim, IR_CAUGHT_CIM}, "Pool", "a text that is no path"},
        {"Pool: a volume", IR_SERVICE, "DeleteStoragePool", {"Pool:ref=" + IR_VOLUME}, "5",
         {{"ERROR", "%s -  UnSupported Pool class name"}}, "Pool", nullptr},
        {"Pool: a pool that is not there", IR_SERVICE, "DeleteStoragePool", {"Pool:ref=" + NO_POOL}, "4",
         {{"ERROR", "%s -  Pool List is Null or Empty"}, deleteCaughtCim, IR_CAUGHT_CIM}, "Pool", nullptr},
        {"Pool: a pool of another controller", IR_SERVICE, "DeleteStoragePool", {"Pool:ref=" + POOL}, "5",
         {{"ERROR", "%s -  the pool is not of this service's controller"}}, "Pool", nullptr},

        // ---- ClearConfiguration ----
        {"a NULL argument", IR_SERVICE, "ClearConfiguration", {"Anything:null="}, "5",
         {{"ERROR", "%s -clearConfiguration with input parameters is not supported"}}, nullptr, nullptr},
        {"a flag", IR_SERVICE, "ClearConfiguration", {"Force:boolean=true"}, "5",
         {{"ERROR", "%s -clearConfiguration with input parameters is not supported"}}, nullptr, nullptr},

        // ---- CreateOrModifyStoragePool ----
        {"the request passes every check but one drive is no mirror", IR_SERVICE, pool, {goal, drives}, "5",
         {{"ERROR", "%s -  Insufficient Drives for given ExtentStripeLength: 2"}}, nullptr, nullptr},
        {"ElementName: two names", IR_SERVICE, pool, {"ElementName:string[]=a|b", goal, drives}, "4",
         {IR_POOL_CHECKS_READ, IR_POOL_CAUGHT}, "ElementName", "an array for one value"},
        {"ElementName: an empty array", IR_SERVICE, pool, {"ElementName:string[]=", goal, drives}, "4",
         {IR_POOL_CHECKS_READ, IR_POOL_CAUGHT}, "ElementName", "an empty array for one value"},
        {"ElementName: an existing pool's in capitals", IR_SERVICE, pool, {"ElementName=POOL_0", goal, drives}, "5",
         {{"DEBUG", "%s -  Pool Name already exist"}}, "ElementName", nullptr},
        {"Pool: given", IR_SERVICE, pool, {"Pool:ref=" + IR_POOL, goal, drives}, "5",
         {{"DEBUG", "%s -  Pool Parameter for this method is not supported"}}, "Pool", nullptr},
        {"Pool: an empty array", IR_SERVICE, pool, {"Pool:ref[]=", goal, drives}, "5",
         {{"DEBUG", "%s -  Pool Parameter for this method is not supported"}}, "Pool", "an empty array for one value"},
        {"Size: two sizes", IR_SERVICE, pool, {"Size:uint64[]=1|2", goal, drives}, "4", {IR_POOL_CHECKS_READ, IR_POOL_CAUGHT},
         "Size", "an array for one value"},
        {"Goal: missing", IR_SERVICE, pool, {drives}, "5",
         {{"DEBUG", "IntegratedStorageConfigurationServiceProvider::verifySettingForPItypeSupport - Inparameter does not have goal or pool"}},
         "Goal", nullptr},
        {"Goal: two settings", IR_SERVICE, pool, {"Goal:ref[]=" + IR_RAID1 + "|" + IR_RAID1, drives}, "4",
         {IR_POOL_CHECKS_READ, IR_POOL_CAUGHT}, "Goal", "an array for one value"},
        {"Goal: an empty array", IR_SERVICE, pool, {"Goal:ref[]=", drives}, "4", {IR_POOL_CHECKS_READ, IR_POOL_CAUGHT}, "Goal",
         "an empty array for one value"},
        {"Goal: not a path", IR_SERVICE, pool, {"Goal=" + NOT_A_PATH, drives}, "4",
         {PARSE_BAD, IR_POOL_CHECKS_PARSE, IR_POOL_CAUGHT}, "Goal", "a text that is no path"},
        {"Goal: a pool", IR_SERVICE, pool, {"Goal:ref=" + IR_POOL, drives}, "5",
         {{"DEBUG", "%s: Classname for Goal: qvk_storagepool"}, {"DEBUG", "%s: invalid Parameter Goal "}}, "Goal", nullptr},
        {"Goal: a setting that is not there", IR_SERVICE, pool, {"Goal:ref=" + NO_SETTING, drives}, "5",
         {{"DEBUG", "%s: No mapped repository object found for input parameter GOAL "}}, "Goal", nullptr},
        {"InPools: one pool, not a list", IR_SERVICE, pool, {goal, "InPools:ref=" + IR_PARENT, drives}, "4",
         {IR_POOL_CHECKS_READ, IR_POOL_CAUGHT}, "InPools", "one value for an array"},
        {"InPools: two pools", IR_SERVICE, pool, {goal, "InPools:ref[]=" + IR_PARENT + "|" + IR_PARENT, drives}, "5",
         {{"ERROR", "%s: invalid input parameter \"InPools\"."}}, "InPools", nullptr},
        {"InPools: a card parent pool", IR_SERVICE, pool, {goal, "InPools:ref[]=" + PARENT, drives}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" InPool\"."}}, "InPools", nullptr},
        {"InExtents: missing", IR_SERVICE, pool, {goal}, "5", {{"DEBUG", "%s -  Parameter \"InExtents\" is not found"}},
         "InExtents", "missing"},
        {"InExtents: NULL", IR_SERVICE, pool, {goal, "InExtents:null="}, "5",
         {{"DEBUG", "%s -  Parameter \"InExtents\" is not found"}}, "InExtents", "NULL"},
        {"InExtents: an empty list", IR_SERVICE, pool, {goal, "InExtents:ref[]="}, "5",
         {{"DEBUG", "%s -  Parameter \"InExtents\" is not found"}}, "InExtents", nullptr},
        {"InExtents: one drive, not a list", IR_SERVICE, pool, {goal, "InExtents:ref=" + IR_FREE_DRIVE}, "4",
         {{"DEBUG", ONE_READ}, IR_POOL_CHECKS_READ, IR_POOL_CAUGHT}, "InExtents", "one value for an array"},
        {"InExtents: an entry that is not a path", IR_SERVICE, pool, {goal, "InExtents:string[]=" + NOT_A_PATH}, "4",
         {PARSE_BAD, IR_POOL_CHECKS_PARSE, IR_POOL_CAUGHT}, "InExtents", "a text that is no path"},
        {"InExtents: a volume", IR_SERVICE, pool, {goal, "InExtents:ref[]=" + IR_VOLUME}, "5",
         {{"DEBUG", "%s -  Invalid Input Paramer \" InExtents\" "}}, "InExtents", nullptr},
        {"InExtents: an online drive", IR_SERVICE, pool, {goal, "InExtents:ref[]=" + IR_ONLINE_DRIVE}, "5",
         {{"ERROR", "%s -  Drive is not in UnconfiguredGood state, ObjectPath: %s"}}, "InExtents", nullptr},
        {"InExtents: a drive of another controller", IR_SERVICE, pool, {goal, "InExtents:ref[]=" + FREE_DRIVE}, "5",
         {{"DEBUG", "%s -   Drive is not on the same Controller"}}, "InExtents", nullptr},
        // Kept: a drive cannot be in two places of one pool.
        {"InExtents: one drive twice", IR_SERVICE, pool, {goal, "InExtents:ref[]=" + IR_FREE_DRIVE + "|" + IR_FREE_DRIVE}, "5",
         {{"ERROR", "%s -  InExtents names one drive twice"}}, "InExtents", nullptr},

        // ---- CreateOrModifyElementFromStoragePool ----
        {"the request passes its checks but the pool is full", IR_SERVICE, fromPool,
         {"ElementType:uint16=2", "InPool:ref=" + IR_POOL, "Size:uint64=1"}, "4097",
         {{"ERROR", "%s -  volume size is not supported, desired size: 1, Pool size: 0"}}, nullptr, nullptr},
        {"ElementName: two names", IR_SERVICE, fromPool,
         {"ElementName:string[]=a|b", "ElementType:uint16=2", "InPool:ref=" + IR_POOL}, "4", {IR_CAUGHT_QELA}, "ElementName",
         "an array for one value"},
        {"ElementType: missing", IR_SERVICE, fromPool, {"InPool:ref=" + IR_POOL}, "5", {notAVolume}, "ElementType", "missing"},
        {"ElementType: NULL", IR_SERVICE, fromPool, {"ElementType:null=", "InPool:ref=" + IR_POOL}, "5", {notAVolume},
         "ElementType", "NULL"},
        {"ElementType: 32768", IR_SERVICE, fromPool, {"ElementType:uint16=32768", "InPool:ref=" + IR_POOL}, "5", {notAVolume},
         "ElementType", nullptr},
        {"ElementType: two types", IR_SERVICE, fromPool, {"ElementType:uint16[]=2|2", "InPool:ref=" + IR_POOL}, "4",
         {IR_CAUGHT_QELA}, "ElementType", "an array for one value"},
        {"TheElement: given", IR_SERVICE, fromPool, {"ElementType:uint16=2", volume, "InPool:ref=" + IR_POOL}, "5",
         {{"ERROR", "%s -   Invalid parameter \" TheElement\" must be null, value: %s"}}, "TheElement", nullptr},
        {"TheElement: two volumes", IR_SERVICE, fromPool,
         {"ElementType:uint16=2", "TheElement:ref[]=" + IR_VOLUME + "|" + IR_VOLUME, "InPool:ref=" + IR_POOL}, "4",
         {IR_CAUGHT_QELA}, "TheElement", "an array for one value"},
        {"Size: two sizes", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:ref=" + IR_POOL, "Size:uint64[]=1|2"}, "4",
         {IR_CAUGHT_QELA}, "Size", "an array for one value"},
        {"InPool: missing", IR_SERVICE, fromPool, {"ElementType:uint16=2"}, "5", {noInPool}, "InPool", nullptr},
        {"InPool: NULL", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:null="}, "5", {noInPool}, "InPool", nullptr},
        {"InPool: an empty text", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool="}, "5", {noInPool}, "InPool",
         nullptr},
        {"InPool: two pools", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:ref[]=" + IR_POOL + "|" + IR_POOL}, "4",
         {IR_CAUGHT_QELA}, "InPool", "an array for one value"},
        {"InPool: not a path", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool=" + NOT_A_PATH}, "4",
         {PARSE_BAD, PARSE_CONSTRUCTOR, IR_CAUGHT_CIM}, "InPool", "a text that is no path"},
        {"InPool: a volume", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:ref=" + IR_VOLUME}, "5",
         {{"ERROR", "%s -   Invalid input parameter \" Pool\"."}}, "InPool", nullptr},
        {"InPool: a pool that is not there", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:ref=" + NO_POOL}, "5",
         {{"DEBUG", "%s -  Pool object not found for the input parameter Pool: %s"}}, "InPool", nullptr},
        // Kept: the volume would be made on another controller than the service's.
        {"InPool: a pool of another controller", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:ref=" + POOL}, "5",
         {{"ERROR", "%s -  the pool is not of this service's controller"}}, "InPool", nullptr},
        // The potted setting is made up for the look-up, and freed when the goal is refused.
        {"Goal: a setting of another level", IR_SERVICE, fromPool,
         {"ElementType:uint16=2", "InPool:ref=" + IR_POOL, "Goal:ref=" + IR_RAID0}, "5",
         {{"DEBUG", "%s -   Setting object is not in consistent"}}, "Goal", nullptr},
        {"Goal: two settings", IR_SERVICE, fromPool,
         {"ElementType:uint16=2", "InPool:ref=" + IR_POOL, "Goal:ref[]=" + IR_RAID1 + "|" + IR_RAID1}, "4", {IR_CAUGHT_QELA},
         "Goal", "an array for one value"},
        {"Goal: not a path", IR_SERVICE, fromPool, {"ElementType:uint16=2", "InPool:ref=" + IR_POOL, "Goal=" + NOT_A_PATH},
         "4", {PARSE_BAD, PARSE_CONSTRUCTOR, IR_CAUGHT_CIM}, "Goal", "a text that is no path"},

        // ---- CreateOrModifyElementFromElements ----
        {"InElements: missing", IR_SERVICE, fromElements, {"ElementType:uint16=2"}, "5",
         {{"DEBUG", "%s -   Input parameter \" InElements\" not found"}}, "InElements", nullptr},
        {"InElements: NULL", IR_SERVICE, fromElements, {"ElementType:uint16=2", "InElements:null="}, "5", {notOne},
         "InElements", nullptr},
        {"InElements: one extent, not a list", IR_SERVICE, fromElements, {"ElementType:uint16=2", "InElements:ref=" + NO_EXTENT},
         "5", {notOne}, "InElements", "one value for an array"},
        {"InElements: an empty list", IR_SERVICE, fromElements, {"ElementType:uint16=2", "InElements:ref[]="}, "5", {notOne},
         "InElements", nullptr},
        {"InElements: two extents", IR_SERVICE, fromElements,
         {"ElementType:uint16=2", "InElements:ref[]=" + NO_EXTENT + "|" + NO_EXTENT}, "5", {notOne}, "InElements", nullptr},
        {"InElements: an entry that is not a path", IR_SERVICE, fromElements,
         {"ElementType:uint16=2", "InElements:string[]=" + NOT_A_PATH}, "4", {PARSE_BAD, PARSE_CONSTRUCTOR, IR_CAUGHT_CIM},
         "InElements", "a text that is no path"},
        {"InElements: a pool", IR_SERVICE, fromElements, {"ElementType:uint16=2", "InElements:ref[]=" + IR_POOL}, "5",
         {{"DEBUG", "%s -   Invalid input parameter \" InElements\"."}}, "InElements", nullptr},
        {"InElements: a free extent that is not there", IR_SERVICE, fromElements,
         {"ElementType:uint16=2", "InElements:ref[]=" + NO_EXTENT}, "5", {{"ERROR", "%s -   No Instance found for object: %s"}},
         "InElements", nullptr},
    };
}

} // namespace

// The one function visible outside this file; it returns a fresh list on each call and sends no
// request. The rows are built from strings and traces at namespace scope, some of which are
// initialised when the program starts, so it must not be called from the initialiser of a global
// in another source file: those strings might not exist yet.
std::vector<RefusalRow> configurationServiceRefusals() {
    std::vector<RefusalRow> rows;
    // The five lists are built from left to right before the loop starts and live until it ends,
    // so the rows keep the order card first, integrated controller last. Elements of a braced list
    // are const, hence the rows are copied and cannot be moved out. A further function with rows
    // counts only once it is named here, and it must return the same vector type for auto to be
    // deduced.
    for (auto const& part : {cardServiceRows(), cardPoolRows(), cardFromPoolRows(), cardFromElementsRows(), integratedRows()})
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

} // namespace refusaltest
