// The disk-sparing providers through the CIM host over the simulated card (controller-line
// controllers 500605B000000000 and 500605B000010000) and the integrated-RAID stand-in
// (integrated-RAID 500605B0000A0000, initiator-target 500605B0000B0000): the spare configuration
// service and its methods, the redundancy sets, the capabilities and the failover collection.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/IntegratedRaidFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"

#include "tests/vxk/adapter/AdapterSandbox.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ctrltest::contains;
using ctrltest::prop;
using ctrltest::IR_ID;
using ctrltest::integrated::outOf;

// These addresses are used in two ways: as the SystemName key of a path and as the prefix of the
// InstanceIDs of sets, pools and capabilities. The calls that go to the card take a number
// instead: 0 goes with LINE_A, 1 with LINE_B, and IR_ID with IR. A test that mixes the two forms
// must keep these pairs together.
const std::string LINE_A = "500605B000000000";
const std::string LINE_B = "500605B000010000";
const std::string IR = "500605B0000A0000";
const std::string IT = "500605B0000B0000";

// The default class fits LINE_A and LINE_B only; calls for IR and IT pass their own class so that
// the path carries the keys the instance itself reports.
std::string service(const std::string& sas, const std::string& systemClass = "QVK_QuorvanHBA") {
    return "root/qvk:QVK_SpareConfigurationService.CreationClassName=\"QVK_SpareConfigurationService\","
           "Name=\"Spare Configuration Service\",SystemCreationClassName=\"" + systemClass + "\",SystemName=\"" + sas + "\"";
}
// The drive id is enclosure and device joined by "_", such as "252_10". The system class is fixed
// to that of the controller line, so drives of the integrated-RAID controller are named through
// irExtent instead.
std::string extent(const std::string& sas, const std::string& deviceId) {
    return "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + deviceId +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}
// The id is put in unchecked, so a test can also build a malformed one. A well-formed id is the
// controller's address, "_" and the kind, such as LINE_A + "_Global"; set("Global") lacks the
// separator on purpose.
std::string set(const std::string& id) {
    return "root/qvk:QVK_StorageRedundancySet.InstanceID=\"" + id + "\"";
}
// All extents travel in one array argument, with "|" between the elements: two paths a and b give
// "InExtents:ref[]=a|b". An empty list would still give the argument with nothing behind "=",
// which is not the case of a missing InExtents; tests of that case pass no argument at all.
std::string extentsArg(const std::vector<std::string>& extents) {
    std::string text = "InExtents:ref[]=";
    for (std::size_t i = 0; i < extents.size(); ++i)
        text += (i == 0 ? "" : "|") + extents[i];
    return text;
}

// The id of a "Job" reference (its InstanceID).
std::string jobIdOf(const std::string& reference) {
    // Cuts the quoted value out of a reference: the search text InstanceID=" is 12 characters
    // long, so the id starts 12 after the match and runs to the next quote. A text without the
    // key, such as "<absent>", gives an empty id.
    std::string::size_type const at = reference.find("InstanceID=\"");
    if (at == std::string::npos)
        return "";
    std::string::size_type const from = at + 12;
    return reference.substr(from, reference.find('"', from) - from);
}

// Attribute `key` of the stored job of class T with id `jobId` ("<no job>" when there is none).
template <typename T>
std::string recorded(const std::string& jobId, int key) {
    // The lock is held until the function returns, because the pointers from objectsOf point to
    // stored objects and are read during the whole scan. Callers get a copied text and need no
    // lock of their own.
    fwk::rep::RepositoryReadLock hold;
    for (T* job : cimtest::objectsOf<T>())
        if (job->getValueAttributeStr(0) == jobId)
            return job->getValueAttributeStr(key);
    // A text of its own keeps a job that was never stored apart from a stored job whose attribute
    // is empty, so a failed comparison shows which of the two happened.
    return "<no job>";
}

// The texts of collection attribute `key` of that job.
template <typename T>
std::vector<std::string> recordedTexts(const std::string& jobId, int key) {
    // An empty result can mean no such job, a job without this collection, or an empty collection.
    // Callers that index into the result must check its size first, as the rebuild test does
    // before it reads outs[0].
    std::vector<std::string> texts;
    fwk::rep::RepositoryReadLock hold;
    for (T* job : cimtest::objectsOf<T>()) {
        if (job->getValueAttributeStr(0) != jobId || job->getCollectionAttribute(key) == nullptr)
            continue;
        // The elements are read in the order of the collection, and elements that are not there as
        // values are passed over, so the result can be shorter than the collection.
        fwk::dtype::CollectionIterator element = job->getCollectionAttribute(key)->iterator();
        while (element.hasNext())
            if (fwk::dtype::ValueAttribute* value = element.nextValue())
                texts.push_back(value->getStrValue(false));
    }
    return texts;
}

class DiskSparingTest : public ctrltest::ControllerProviderTest {
protected:
    // The integrated-RAID stand-in starts from its first configuration (drive 3 its spare).
    void SetUp() override {
        ctrltest::integrated::tjControl<void (*)()>("VeltolibTjReset")();
        ControllerProviderTest::SetUp();
    }
    std::string get(const std::string& path) {
        cimhost::Answer const a = m_Host->getInstance(path);
        return a.rc == 0 && !a.items.empty() ? a.items[0] : "<none>";
    }
    // Hides the base method of the same name and calls it for the work. A failed listing is
    // reported but does not stop the test, which then goes on with whatever items came back.
    std::vector<std::string> names(const std::string& className) {
        cimhost::Answer const a = ControllerProviderTest::names(className);
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    }
};

// The four instances are those of two line controllers, one integrated-RAID and one
// initiator-target controller. The count is checked apart from the rows, since the rows alone
// would not notice an extra service.
TEST_F(DiskSparingTest, OneServicePerControllerOfEveryFamily) {
    cimhost::Answer const all = instances("QVK_SpareConfigurationService");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(4u, all.items.size());
    struct Row {
        // The row holds a reference, not a copy. This works because each row is built from the
        // constants at the top, which live longer than the table.
        const std::string& sas;
        const char* systemClass;
    };
    for (Row const& row : {Row{LINE_A, "QVK_QuorvanHBA"}, Row{LINE_B, "QVK_QuorvanHBA"}, Row{IR, "QVK_IntegratedRAID"},
                           Row{IT, "QVK_InitiatorTargetController"}}) {
        SCOPED_TRACE(row.sas);
        std::string const instance = instanceOf("QVK_SpareConfigurationService", row.sas);
        EXPECT_EQ(row.systemClass, prop(instance, "SystemCreationClassName"));
        EXPECT_EQ("Spare Configuration Service", prop(instance, "Name"));
    }
    // Only SystemName resolves a path, but the service answers only to its own keys: a wrong Name
    // names none.
    EXPECT_TRUE(contains(get(service(LINE_A)), LINE_A));
    std::string wrongName = service(LINE_A);
    // The searched text goes up to "Spare" because Name=" also ends the keys CreationClassName and
    // SystemName. Its 11 characters are exchanged for 11 others, which turns "Spare Configuration
    // Service" into "Other Configuration Service" and leaves every other key as it was.
    wrongName.replace(wrongName.find("Name=\"Spare"), 11, "Name=\"Other");
    EXPECT_EQ(6, m_Host->getInstance(wrongName).rc);
}

TEST_F(DiskSparingTest, TheFrameRefusesWhatAFamilyHasNot) {
    // The first five methods are those that the integrated-RAID controller refuses as well; the
    // last five it runs. The initiator-target controller refuses all ten. The calls carry no
    // arguments, so an answer of "1" instead of "5" shows that the family is judged before the
    // parameters.
    const char* const all[] = {"CheckStorageElement", "GetPROperationMode", "SetPatrolReadOperationMode",
                               "RepairParity", "CheckParityConsistency", "AssignSpares", "UnassignSpares",
                               "RebuildStorageExtent", "Copyback", "GetAvailableSpareExtents"};
    for (const char* method : all) {
        SCOPED_TRACE(method);
        EXPECT_EQ("1", invoke(service(IT, "QVK_InitiatorTargetController"), method, {}));
    }
    for (const char* method : {"CheckStorageElement", "GetPROperationMode", "SetPatrolReadOperationMode",
                               "RepairParity", "CheckParityConsistency"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ("1", invoke(service(IR, "QVK_IntegratedRAID"), method, {}));
    }
    // The integrated-RAID controller runs the others: without InExtents assign answers "5".
    EXPECT_EQ("5", invoke(service(IR, "QVK_IntegratedRAID"), "assignspares", {}));
    // An unknown method gets the same "1" as one the family lacks. Method names match in any
    // letter case: "ASSIGNSPARES" gets as far as the parameter check and answers "5", as
    // "assignspares" does above.
    EXPECT_EQ("1", invoke(service(LINE_A), "NoSuchMethod", {}));
    EXPECT_EQ("5", invoke(service(LINE_A), "ASSIGNSPARES", {}));
}

TEST_F(DiskSparingTest, AssignSparesAnswersItsRulesInOrder) {
    std::string const otherSet = set(LINE_B + "_Global");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* code;
    };
    // Rows about a pool or a set use drive 252_10, which is free and passes its own rules, so that
    // the answer can only come from the pool or the set. A path that cannot be taken apart (no
    // class key, no "_") answers "4"; a well-formed one that names the wrong thing answers "5". A
    // null InExtents counts as a missing one. A drive in the wrong state, be it online or a spare
    // already, answers "6".
    const Row rows[] = {
        {"no InExtents", {}, "5"},
        {"a null InExtents", {"InExtents:null="}, "5"},
        {"an online drive", {extentsArg({extent(LINE_A, "252_0")})}, "6"},
        {"a drive of another controller", {extentsArg({extent(LINE_B, "65535_0")})}, "5"},
        {"a drive that is no extent",
         {extentsArg({"root/qvk:QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\",DeviceID=\"252_10\",SystemName=\"" + LINE_A + "\""})},
         "5"},
        {"an extent path without its class key", {extentsArg({"root/qvk:QVK_DiskExtent.DeviceID=\"252_10\""})}, "4"},
        {"a spare already", {extentsArg({extent(LINE_A, "252_7")})}, "6"},
        {"a pool of another controller",
         {extentsArg({extent(LINE_A, "252_10")}), "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + LINE_B + "_Global\""},
         "5"},
        {"a pool of another class",
         {extentsArg({extent(LINE_A, "252_10")}), "InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + LINE_A + "_Global\""},
         "5"},
        {"a pool of a kind the drive is not",
         {extentsArg({extent(LINE_A, "252_10")}), "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + LINE_A + "_SATASSD\""},
         "5"},
        {"a set of another controller", {extentsArg({extent(LINE_A, "252_10")}), "RedundancySet:ref=" + otherSet}, "5"},
        {"a set without \"_\"", {extentsArg({extent(LINE_A, "252_10")}), "RedundancySet:ref=" + set("Global")}, "4"},
        {"a global set of another kind than the pool",
         {extentsArg({extent(LINE_A, "252_10")}), "RedundancySet:ref=" + set(LINE_A + "_SASHDD"),
          "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + LINE_A + "_Global\""},
         "1"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, invoke(service(LINE_A), "AssignSpares", row.args));
    }
    // None of them made a spare.
    EXPECT_EQ("{" + LINE_A + "_Global Redundancy Set7}", prop(get(set(LINE_A + "_Global")), "OtherInstanceId"));
}

// A drive named twice would pass its rules twice and fail its second spare request after the
// first made it a spare; a drive of another controller fails the controller rule, which comes
// after the first drive's rules (its allowed operations read); a pool of another controller names
// another controller's spares. Each is refused with nothing changed on the card.
TEST_F(DiskSparingTest, OneDriveNamedTwiceOrAPoolOfAnotherControllerIsRefusedBeforeAnythingChanges) {
    // A set lists its global spares as the controller's address, "_Global Redundancy Set" and the
    // device number without the enclosure: the 7 stands for drive 252_7, the spare the card starts
    // with.
    std::string const spares = "{" + LINE_A + "_Global Redundancy Set7}";
    // The row with this pool names LINE_A's real spare, which could be removed without the pool
    // argument. Only the pool can therefore be the cause of the refusal.
    std::string const otherPool = "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + LINE_B + "_SASHDD\"";
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
    };
    const Row rows[] = {
        {"a drive made a spare twice", "AssignSpares", {extentsArg({extent(LINE_A, "252_10"), extent(LINE_A, "252_10")})}},
        {"a drive of the controller and one of another",
         "AssignSpares", {extentsArg({extent(LINE_A, "252_10"), extent(LINE_B, "65535_0")})}},
        {"a spare removed twice", "UnassignSpares", {extentsArg({extent(LINE_A, "252_7"), extent(LINE_A, "252_7")})}},
        {"a primordial pool of another controller", "UnassignSpares", {extentsArg({extent(LINE_A, "252_7")}), otherPool}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The counter lives in a block of its own around the one call, so commands sent while
            // the events are settled afterwards are not counted.
            adaptertest::CountedChanges const changes;
            EXPECT_EQ("5", invoke(service(LINE_A), row.method, row.args));
            // The answer "5" alone would not show that the first drive was left alone before the
            // second one failed its rule; a count of 0 does.
            EXPECT_EQ(0, changes.sent()) << changes.commands();
        }
        // If a change had been made, its event would have to be handled before the stored set
        // shows it. Without settling, the next comparison could pass on an outdated set.
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        EXPECT_EQ(spares, prop(get(set(LINE_A + "_Global")), "OtherInstanceId"));
    }
}

// The controller information is read for every assignment (a failed read is traced and the
// method goes on), not only for a dedicated spare.
TEST_F(DiskSparingTest, AnAssignmentReadsTheControllerInformationFirst) {
    constexpr uint32_t CTRL_GET_INFO = 0x01010000;
    // The counter may already hold reads made before this test's call, so the test compares with
    // the value taken here instead of with a fixed number.
    uint32_t const before = ctrltest::dcmdCount(0, CTRL_GET_INFO);
    // The drive is online and so refused with "6", yet the read is counted: it happens even for an
    // assignment that fails its drive rules.
    EXPECT_EQ("6", invoke(service(LINE_A), "AssignSpares", {extentsArg({extent(LINE_A, "252_0")})}));
    EXPECT_EQ(before + 1, ctrltest::dcmdCount(0, CTRL_GET_INFO));
    // The status is injected for a single command, so it meets the read of the next assignment and
    // no later one.
    adaptertest::SimCard::get().injectStatus(0, CTRL_GET_INFO, 0x03, 1);
    // The log is emptied after the injection, so a matching line found below can only stem from
    // the next call.
    envtest::removeLog();
    // The answer is the same "5" that a missing InExtents gets with a working read. The failure is
    // therefore visible in the log alone.
    EXPECT_EQ("5", invoke(service(LINE_A), "AssignSpares", {}));
    bool traced = false;
    for (std::string const& line : envtest::logLines())
        traced = traced || (contains(line, "[ERROR") && contains(line, "InternalController::getControllerInfo failed "));
    EXPECT_TRUE(traced) << "the failed read is traced before InExtents is looked at";
}

// With both power flags set the drives are spun up once every drive passed its rules, before the
// redundancy set is read: a misshapen set then fails its read ("4", the method's catch-all), and a
// set of another controller is refused by its own rule ("5"), each after the spin-up; no spare is
// made either way.
TEST_F(DiskSparingTest, TheSpinUpGoesBeforeTheRedundancySetIsRead) {
    setControllerAttributes(0, {{vxk::dtype::ctrlattr::SUPPORT_POWER_STATE, 1},
                                {vxk::dtype::ctrlattr::SET_POWER_STATE_FOR_CFG, 1}});
    constexpr uint32_t PD_POWER_STATE = 0x020D0200;
    // Both calls use the same free drive 252_10, which passes every drive rule. That is what
    // brings them as far as the spin-up.
    std::string const drive = extentsArg({extent(LINE_A, "252_10")});
    uint32_t const spun = ctrltest::dcmdCount(0, PD_POWER_STATE);
    // The misshapen set is a reference array of two elements where one reference is expected. Both
    // elements are good paths of this controller, so their form is the fault and not what they
    // name.
    EXPECT_EQ("4", invoke(service(LINE_A), "AssignSpares",
                          {drive, "RedundancySet:ref[]=" + set(LINE_A + "_Global") + "|" + set(LINE_A + "_Global")}));
    EXPECT_EQ(spun + 1, ctrltest::dcmdCount(0, PD_POWER_STATE));
    EXPECT_EQ("5", invoke(service(LINE_A), "AssignSpares", {drive, "RedundancySet:ref=" + set(LINE_B + "_Global")}));
    // The second call spins the drive up again, so the count goes from one to two above the start:
    // the step belongs to each call and is not skipped because an earlier, failed call already did
    // it.
    EXPECT_EQ(spun + 2, ctrltest::dcmdCount(0, PD_POWER_STATE));
    EXPECT_EQ("{" + LINE_A + "_Global Redundancy Set7}", prop(get(set(LINE_A + "_Global")), "OtherInstanceId"));
}

TEST_F(DiskSparingTest, AGlobalSpareJoinsItsSetsAndLeavesThemAgain) {
    // Controller B starts without a spare, which its sets show as status "4"; a set with a spare
    // shows "2". Controller A would not do here, as its global set has drive 252_7 from the start.
    std::string const before = get(set(LINE_B + "_Global"));
    EXPECT_EQ("4", prop(before, "RedundancyStatus"));
    EXPECT_EQ("0", invoke(service(LINE_B), "AssignSpares", {extentsArg({extent(LINE_B, "65535_2")}),
                                                             "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" +
                                                                 LINE_B + "_SASHDD\""}));
    // The card's own events about the new spare are handled before the sets are read.
    ASSERT_TRUE(adaptertest::settleControllerEvents(1));
    std::string const after = get(set(LINE_B + "_Global"));
    EXPECT_EQ("2", prop(after, "RedundancyStatus"));
    EXPECT_EQ("{" + LINE_B + "_Global Redundancy Set2}", prop(after, "OtherInstanceId"));
    // One global spare counts for several sets at once: the whole global set and the set of its
    // own kind, here SASHDD. The SATASSD set stays at "4", because the drive is of another kind.
    EXPECT_EQ("2", prop(get(set(LINE_B + "_SASHDD")), "RedundancyStatus"));
    EXPECT_EQ("4", prop(get(set(LINE_B + "_SATASSD")), "RedundancyStatus"));
    // The extent names the set it spares for as the set lists it.
    EXPECT_EQ(LINE_B + "_Global Redundancy Set2",
              prop(get(extent(LINE_B, "65535_2")), "SpareRedundancySet_InstanceID"));

    // Another controller's service cannot remove it.
    EXPECT_EQ("5", invoke(service(LINE_A), "UnassignSpares", {extentsArg({extent(LINE_B, "65535_2")})}));
    // Drive 65535_3 belongs to the right controller but was never made a spare. It gets the same
    // "5" as a foreign drive and a missing InExtents.
    EXPECT_EQ("5", invoke(service(LINE_B), "UnassignSpares", {extentsArg({extent(LINE_B, "65535_3")})}));
    EXPECT_EQ("5", invoke(service(LINE_B), "UnassignSpares", {}));
    // The removal names no pool, although the assignment did: the drive alone is enough.
    EXPECT_EQ("0", invoke(service(LINE_B), "UnassignSpares", {extentsArg({extent(LINE_B, "65535_2")})}));
    ASSERT_TRUE(adaptertest::settleControllerEvents(1));
    EXPECT_EQ("4", prop(get(set(LINE_B + "_Global")), "RedundancyStatus"));
    // With its last member gone the set has no OtherInstanceId at all, rather than an empty list.
    EXPECT_EQ("<absent>", prop(get(set(LINE_B + "_Global")), "OtherInstanceId"));
}

TEST_F(DiskSparingTest, ADedicatedSpareCoversItsDriveGroupOnly) {
    // The number at the end of a local set's id is the drive group: "_Local Redundancy Set_0"
    // holds the spares of group 0.
    std::string const local0 = LINE_A + "_Local Redundancy Set_0";
    EXPECT_EQ("4", prop(get(set(local0)), "RedundancyStatus"));
    EXPECT_EQ("Spares For Pool_0", prop(get(set(local0)), "ElementName"));
    // The local set given as RedundancySet is what makes the spare a dedicated one; the same drive
    // without a set would be asked for as a global spare. No pool is needed.
    EXPECT_EQ("0", invoke(service(LINE_A), "AssignSpares",
                          {extentsArg({extent(LINE_A, "252_10")}), "RedundancySet:ref=" + set(local0)}));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::string const covered = get(set(local0));
    EXPECT_EQ("2", prop(covered, "RedundancyStatus"));
    // The listed member looks like a set id but ends in the device number: "_Local Redundancy
    // Set_10" is drive 252_10 in the set of group 0, not a set of a group 10.
    EXPECT_EQ("{" + LINE_A + "_Local Redundancy Set_10}", prop(covered, "OtherInstanceId"));
    EXPECT_EQ(LINE_A + "_Local Redundancy Set_10", prop(get(extent(LINE_A, "252_10")), "SpareRedundancySet_InstanceID"));
    // A dedicated spare is no member of the global set.
    EXPECT_EQ("{" + LINE_A + "_Global Redundancy Set7}", prop(get(set(LINE_A + "_Global")), "OtherInstanceId"));
    EXPECT_EQ("4", prop(get(set(LINE_A + "_Local Redundancy Set_1")), "RedundancyStatus"));
}

TEST_F(DiskSparingTest, RedundancySetsOfAControllerInTheirOrder) {
    std::vector<std::string> listed;
    // Only the names of controller A are kept, in the order the provider lists them, and each is
    // cut down to its InstanceID so that the namespace and class do not matter.
    for (std::string const& name : names("QVK_StorageRedundancySet"))
        if (contains(name, LINE_A))
            listed.push_back(name.substr(name.find("InstanceID=")));
    // The whole vectors are compared, so a missing, extra or moved set fails. The sets by kind
    // come first, then the whole global set, then the local sets, where group 1 stands before
    // group 0.
    std::vector<std::string> const expected = {
        "InstanceID=\"" + LINE_A + "_SASHDD\"",  "InstanceID=\"" + LINE_A + "_SATAHDD\"",
        "InstanceID=\"" + LINE_A + "_SASSSD\"",  "InstanceID=\"" + LINE_A + "_SATASSD\"",
        "InstanceID=\"" + LINE_A + "_Global\"",  "InstanceID=\"" + LINE_A + "_Local Redundancy Set_1\"",
        "InstanceID=\"" + LINE_A + "_Local Redundancy Set_0\""};
    EXPECT_EQ(expected, listed);
    std::string const global = get(set(LINE_A + "_Global"));
    EXPECT_EQ("2", prop(global, "RedundancyStatus"));
    EXPECT_EQ("{5}", prop(global, "TypeOfSet"));
    EXPECT_EQ("Global Redundancy Set", prop(global, "ElementName"));
    // The initiator-target controller has one set, which answers only to its own key (the look-up
    // takes any kind for it); another letter case or no "_" names nothing, nor does an unknown SAS.
    EXPECT_EQ("Global Redundancy Set", prop(get(set(IT + "_Global")), "ElementName"));
    EXPECT_EQ("<none>", get(set(IT + "_Anything")));
    // The "_HDD" set can be read by its path although the list above does not contain it: what is
    // listed is less than what resolves.
    EXPECT_TRUE(contains(get(set(LINE_A + "_HDD")), "Global Rotational Redundancy Set"));
    EXPECT_EQ("<none>", get(set(LINE_A + "_hdd")));
    EXPECT_EQ("<none>", get(set(LINE_A)));
    cimhost::Answer const unknown = m_Host->getInstance(set("0000000000000000_Global"));
    EXPECT_EQ(6, unknown.rc) << unknown.message;
}

TEST_F(DiskSparingTest, CapabilitiesAndFailoverCollectionPerController) {
    // The capabilities id is the controller's address with a fixed ending. The ending is checked
    // too: the right address with "_Other" names nothing, as seen below.
    std::string const line = get("root/qvk:QVK_SpareConfigurationCapabilities.InstanceID=\"" + LINE_A +
                                 "_Spare Configuration Capabilities\"");
    EXPECT_EQ("0", prop(line, "MaximumSpareStorageExtents"));
    EXPECT_EQ("{4,5,6,7,8}", prop(line, "SupportedAsynchronousActions"));
    EXPECT_EQ("{2,3}", prop(line, "SupportedSynchronousActions"));
    EXPECT_EQ(LINE_A, prop(line, "Name"));
    std::string const ir = get("root/qvk:QVK_SpareConfigurationCapabilities.InstanceID=\"" + IR +
                               "_Spare Configuration Capabilities\"");
    // This 2 is the limit that AnIntegratedRaidControllerHoldsTwoGlobalSparesAtMost runs into; the
    // line controller gives 0 in the same property.
    EXPECT_EQ("2", prop(ir, "MaximumSpareStorageExtents"));
    EXPECT_EQ("<none>", get("root/qvk:QVK_SpareConfigurationCapabilities.InstanceID=\"" + LINE_A + "_Other\""));
    EXPECT_EQ(4u, names("QVK_SpareConfigurationCapabilities").size());
    // Copyback disabled drops action 8.
    setControllerAttributes(0, {{177, 1}});
    // The same path is read again after the attribute changed and the list has lost its 8, so the
    // actions follow the controller's present attributes and are not fixed when the instance is
    // first read.
    EXPECT_EQ("{4,5,6,7}", prop(get("root/qvk:QVK_SpareConfigurationCapabilities.InstanceID=\"" + LINE_A +
                                    "_Spare Configuration Capabilities\""),
                                "SupportedAsynchronousActions"));

    EXPECT_EQ(4u, names("QVK_FailoverStorageExtentsCollection").size());
    // Here the InstanceID is the bare address, without "_" or an ending, unlike the sets and the
    // capabilities.
    EXPECT_EQ(IR, prop(get("root/qvk:QVK_FailoverStorageExtentsCollection.InstanceID=\"" + IR + "\""),
                       "ComputerSystem_Name"));
    EXPECT_EQ("<none>", get("root/qvk:QVK_FailoverStorageExtentsCollection.InstanceID=\"nobody\""));
}

TEST_F(DiskSparingTest, RebuildAndParityRefuseWhatTheyCannotStart) {
    struct Row {
        const char* name;
        const std::string& sas;
        const char* method;
        std::vector<std::string> args;
        const char* code;
    };
    // A foreign drive is always named through LINE_B's service with a drive of LINE_A, so the
    // drive itself exists. Drive 252_10 is in no pool, which a rebuild answers with "4097" and a
    // parity check with "4098". Drive 252_0 is in a pool and passes the method's own checks; it is
    // the controller that refuses its rebuild, which gives "4".
    const Row rows[] = {
        {"rebuild without Target", LINE_A, "RebuildStorageExtent", {}, "5"},
        {"rebuild of no drive", LINE_A, "RebuildStorageExtent", {"Target:ref=" + extent(LINE_A, "252_99")}, "5"},
        {"rebuild of another controller's drive", LINE_B, "RebuildStorageExtent", {"Target:ref=" + extent(LINE_A, "252_0")}, "5"},
        {"rebuild of a drive in no pool", LINE_A, "RebuildStorageExtent", {"Target:ref=" + extent(LINE_A, "252_10")}, "4097"},
        {"rebuild the controller refuses", LINE_A, "RebuildStorageExtent", {"Target:ref=" + extent(LINE_A, "252_0")}, "4"},
        {"parity without Target", LINE_A, "CheckParityConsistency", {}, "5"},
        {"parity of another controller's drive", LINE_B, "RepairParity", {"Target:ref=" + extent(LINE_A, "252_0")}, "5"},
        {"parity of a drive in no pool", LINE_A, "RepairParity", {"Target:ref=" + extent(LINE_A, "252_10")}, "4098"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh list, so a Job found in it can only come from that row's call.
        // None of the refusals may name one.
        std::vector<std::string> out;
        EXPECT_EQ(row.code, invoke(service(row.sas), row.method, row.args, &out));
        EXPECT_EQ("<absent>", outOf(out, "Job"));
    }
}

// A pool without volumes has no parity to check: nothing is started, so no job is named (a started
// check's answer, "4096", would name a job that does not exist).
TEST_F(DiskSparingTest, ParityOfAPoolWithoutVolumesAnswersNoParityToCheck) {
    std::vector<vxk::dtype::VirtualDisk*> volumes;
    for (vxk::dtype::VirtualDisk* volume : cimtest::objectsOf<vxk::dtype::VirtualDisk>())
        if (dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem())->getControllerId() == 0)
            volumes.push_back(volume);
    // Without volumes to delete, the rest would not test the case it is meant for, so the test
    // stops here if the topology has none.
    ASSERT_FALSE(volumes.empty());
    // Every volume of controller 0 goes, each in a transaction of its own. The list was gathered
    // beforehand, so no deletion happens while the repository is being searched.
    for (vxk::dtype::VirtualDisk* volume : volumes)
        cimtest::inTransaction([&](fwk::dvapi::TransactionId tid) {
            // The event carries a new object with the OID and top-level system of the stored one.
            // These two say which volume goes; its attributes need not be filled in.
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
                tid, new vxk::dtype::VirtualDisk(volume->getOID(), volume->getTopLevelSystem()));
        });
    for (const char* method : {"CheckParityConsistency", "RepairParity"}) {
        SCOPED_TRACE(method);
        std::vector<std::string> out;
        adaptertest::CountedChanges const changes;
        // Drive 252_1 is still in its pool, so "4098" now stems from the missing volumes and not
        // from a missing pool as in the test before.
        EXPECT_EQ("4098", invoke(service(LINE_A), method, {"Target:ref=" + extent(LINE_A, "252_1")}, &out));
        EXPECT_EQ("<absent>", outOf(out, "Job"));
        EXPECT_EQ(0, changes.sent()) << changes.commands();
    }
    // Counts the same command that the next test sees twice when checks do start, here over both
    // methods together.
    EXPECT_EQ(0u, ctrltest::dcmdCount(0, 0x03050100));
}

TEST_F(DiskSparingTest, ParityChecksEveryVolumeOfThePoolAndNamesTheLastJob) {
    std::vector<std::string> out;
    // The Target is a drive, not a volume: the method goes from the drive to its pool and checks
    // the pool's volumes. Drive 252_1 is in array 0, which holds two.
    ASSERT_EQ("4096", invoke(service(LINE_A), "CheckParityConsistency", {"Target:ref=" + extent(LINE_A, "252_1")}, &out));
    std::string const job = outOf(out, "Job");
    ASSERT_TRUE(contains(job, "QVK_CheckConsistencyJob.InstanceID=")) << job;
    // Both volumes of array 0 got their check.
    EXPECT_EQ(2u, ctrltest::dcmdCount(0, 0x03050100));
    // The reference handed out has to lead to a job that can be read, not merely look like one.
    EXPECT_NE("<none>", get(ctrltest::integrated::local(job)));
    // Recorded: method name (11) and return code (10) of the check-consistency job.
    EXPECT_EQ("checkparityconsistency", recorded<vxk::dtype::CheckConsistencyJobComponent>(jobIdOf(job), 11));
    // The attribute numbers belong to the job class. The return code is 10 here and 9 in the
    // rebuild job, where 10 is the method name, so the numbers cannot be carried over from one
    // class to another.
    EXPECT_EQ("4096", recorded<vxk::dtype::CheckConsistencyJobComponent>(jobIdOf(job), 10));
}

TEST_F(DiskSparingTest, CopybackAnswersTheDrivesStatesAndTheControllersStatus) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* code;
    };
    std::string const source = "Source:ref=" + extent(LINE_A, "252_0");
    // Each row breaks one rule and keeps the other argument good where it has one. The two drives
    // are judged by different codes: a Source that is not online gives "10", a Destination in use
    // gives "9".
    const Row rows[] = {
        {"no Source", {"Destination:ref=" + extent(LINE_A, "252_10")}, "5"},
        {"a Source of another controller", {"Source:ref=" + extent(LINE_B, "65535_0"), "Destination:ref=" + extent(LINE_A, "252_10")}, "5"},
        {"a Source not online", {"Source:ref=" + extent(LINE_A, "252_10"), "Destination:ref=" + extent(LINE_A, "252_11")}, "10"},
        {"no Destination", {source}, "5"},
        {"a Destination in use", {source, "Destination:ref=" + extent(LINE_A, "252_4")}, "9"},
        {"a Source of another class", {"Source:ref=root/qvk:QVK_DiskDrive.DeviceID=\"252_0\"", "Destination:ref=" + extent(LINE_A, "252_10")}, "5"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, invoke(service(LINE_A), "Copyback", row.args));
    }
    // All the refusals above are decided before the copyback command, so the card has not seen it
    // yet.
    EXPECT_EQ(0u, ctrltest::dcmdCount(0, 0x020B0100));
    struct Status {
        uint8_t status;
        const char* code;
    };
    // The card's status decides the answer: 0x0C and 0x33 give "8", 0x18 and 0x3F give "9", 0x01
    // gives "1". The last two, 0x02 and 0x40, both end in "4", the answer for a status without a
    // code of its own.
    for (Status const& s : {Status{0x0C, "8"}, Status{0x33, "8"}, Status{0x18, "9"}, Status{0x3F, "9"},
                            Status{0x01, "1"}, Status{0x02, "4"}, Status{0x40, "4"}}) {
        SCOPED_TRACE(static_cast<int>(s.status));
        // One injected status serves one command, so each turn needs its own. After the loop none
        // is left, and the same call then gets through to the card's normal answer.
        adaptertest::SimCard::get().injectStatus(0, 0x020B0100, s.status, 1);
        EXPECT_EQ(s.code, invoke(service(LINE_A), "Copyback", {source, "Destination:ref=" + extent(LINE_A, "252_7")}));
    }
    std::vector<std::string> out;
    // Success is "7" and names no job, unlike a rebuild or a check with "4096" and a Job. The
    // copyback job is made only when the controller reports the start, which is after this answer.
    EXPECT_EQ("7", invoke(service(LINE_A), "Copyback", {source, "Destination:ref=" + extent(LINE_A, "252_7")}, &out));
    EXPECT_EQ("<absent>", outOf(out, "Job"));
}

// A RAID 5 drive group whose second drive went offline: the rebuild starts on it.
const char* const REBUILD_TOPOLOGY = R"({"controllers": [{"sasAddress": "0x500605B000000000",
  "enclosures": [{"deviceId": 252, "slots": 8}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1, "state": "offline"},
             {"deviceId": 2, "enclosure": 252, "slot": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3},
             {"deviceId": 4, "enclosure": 252, "slot": 4}],
  "arrays": [{"ref": 0, "drives": [0, 1, 2]}],
  "logicalDrives": [{"targetId": 0, "raidLevel": 5, "arrays": [0]}]}]})";

// The drive group is degraded, so its volume forbids a consistency check: none starts.
TEST_F(DiskSparingTest, ParityOfAVolumeThatForbidsTheCheckStartsNone) {
    // The card is started again with the smaller topology above, so the drives and volumes the
    // other tests rely on are not there; the valid ids now run from 252_0 to 252_4.
    restartOver(REBUILD_TOPOLOGY);
    std::vector<std::string> out;
    // The pool and its volume exist, so this is not the "4098" of a pool without volumes. The
    // volume is found but does not allow the check, and the answer is "1".
    EXPECT_EQ("1", invoke(service(LINE_A), "RepairParity", {"Target:ref=" + extent(LINE_A, "252_0")}, &out));
    EXPECT_EQ("<absent>", outOf(out, "Job"));
    EXPECT_EQ(0u, ctrltest::dcmdCount(0, 0x03050100));
}

TEST_F(DiskSparingTest, ARebuildReportsItsJobWithTheRecordedCall) {
    restartOver(REBUILD_TOPOLOGY);
    std::vector<std::string> out;
    // The method name is given in mixed case on purpose: the job records it in small letters
    // whatever the caller wrote.
    ASSERT_EQ("4096", invoke(service(LINE_A), "rebuildStorageExtent", {"Target:ref=" + extent(LINE_A, "252_1")}, &out));
    std::string const job = outOf(out, "Job");
    ASSERT_TRUE(contains(job, "QVK_PdRebuildJob.InstanceID=")) << job;
    EXPECT_EQ(1u, ctrltest::dcmdCount(0, 0x02040100));
    EXPECT_NE("<none>", get(ctrltest::integrated::local(job)));
    // Recorded: method name (10), the in-parameter Target (7) and the return code (9).
    std::string const id = jobIdOf(job);
    EXPECT_EQ("rebuildstorageextent", recorded<vxk::dtype::PdRebuildJobComponent>(id, 10));
    // An in-parameter is recorded as name and value with "=" between them; the ":ref" type of the
    // argument as it was sent is not part of the text.
    EXPECT_EQ(std::vector<std::string>{"Target=" + extent(LINE_A, "252_1")},
              recordedTexts<vxk::dtype::PdRebuildJobComponent>(id, 7));
    // Attribute 8 holds the out-parameters in the same form. The size is checked first, because a
    // missing job or collection would also give an empty list and outs[0] would then be read out
    // of bounds.
    std::vector<std::string> const outs = recordedTexts<vxk::dtype::PdRebuildJobComponent>(id, 8);
    ASSERT_EQ(1u, outs.size());
    EXPECT_EQ("Job=", outs[0].substr(0, 4));
    EXPECT_EQ("4096", recorded<vxk::dtype::PdRebuildJobComponent>(id, 9));
}

// A controller is named by its own Name key, while services and extents carry the address in
// SystemName. The class is that of the controller line, so this path suits LINE_A and LINE_B.
std::string controllerPath(const std::string& sas) {
    return "root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sas + "\"";
}

TEST_F(DiskSparingTest, PatrolReadModeIsReadAndSetOnTheNamedController) {
    std::string const target = "TargetElement:ref=" + controllerPath(LINE_A);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* code;
    };
    // The mode is compared as text, not as a number: "01" and " 1" are refused although both would
    // read as 1. A bad mode answers "5", a missing or wrong target "1". The last row is the only
    // one that changes the mode, and the read after the loop depends on it.
    const Row rows[] = {
        {"no mode", {target}, "5"},
        {"mode 3", {"OperationMode:uint16=3", target}, "5"},
        {"mode 01", {"OperationMode=01", target}, "5"},
        {"mode with a blank", {"OperationMode= 1", target}, "5"},
        {"no target", {"OperationMode:uint16=2"}, "1"},
        {"a target of another class", {"OperationMode:uint16=2", "TargetElement:ref=" + extent(LINE_A, "252_0")}, "1"},
        {"disabled", {"OperationMode:uint16=2", target}, "0"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, invoke(service(LINE_A), "SetPatrolReadOperationMode", row.args));
    }
    std::vector<std::string> out;
    EXPECT_EQ("0", invoke(service(LINE_A), "GetPROperationMode", {target}, &out));
    EXPECT_EQ("2", outOf(out, "OperationMode"));
    EXPECT_EQ("1", invoke(service(LINE_A), "GetPROperationMode", {}));
}

// Each of the three methods works on the controller its TargetElement names, whichever
// controller's service was asked: through controller A's service, controller B's mode is set and
// read, and a check of B starts B's patrol read; A's mode and patrol read stay as they were.
TEST_F(DiskSparingTest, PatrolReadMethodsWorkOnTheControllerTheTargetNamesThroughAnyService) {
    std::string const own = "TargetElement:ref=" + controllerPath(LINE_A);
    std::string const other = "TargetElement:ref=" + controllerPath(LINE_B);
    // A manual, B set to another mode than it has: neither is A's.
    ASSERT_EQ("0", invoke(service(LINE_A), "SetPatrolReadOperationMode", {"OperationMode:uint16=0", own}));
    std::vector<std::string> out;
    ASSERT_EQ("0", invoke(service(LINE_B), "GetPROperationMode", {other}, &out));
    std::string const before = outOf(out, "OperationMode");
    ASSERT_NE("<absent>", before);
    // Picks a mode that B does not have, so that setting it can be seen: "1" if B stood at "2",
    // otherwise "2". Neither is the "0" just given to A, so a read from the wrong controller would
    // show as well.
    std::string const mode = before == "2" ? "1" : "2";

    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        const char* code;
        const char* modeB;  // controller B's mode read through B's own service afterwards
    };
    // The rows depend on their order: the second reads the mode that the first set, and the third
    // replaces it. The pointers from mode.c_str() stay good because mode is constant and outlives
    // the table.
    std::vector<Row> const rows = {
        {"B's mode set", "SetPatrolReadOperationMode", {"OperationMode:uint16=" + mode, other}, "0", mode.c_str()},
        {"B's mode read", "GetPROperationMode", {other}, "0", mode.c_str()},
        // Manual mode is stored with the start.
        {"B checked", "CheckStorageElement", {"CheckType:uint16=3", "CheckMode:uint16=1", other}, "4096", "0"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> answered;
        EXPECT_EQ(row.code, invoke(service(LINE_A), row.method, row.args, &answered));
        if (std::string(row.method) == "GetPROperationMode") {
            EXPECT_EQ(mode, outOf(answered, "OperationMode"));
        }
        if (std::string(row.method) == "CheckStorageElement") {
            std::string const job = outOf(answered, "Job");
            ASSERT_TRUE(contains(job, "QVK_BadBlockScanJob.InstanceID=")) << job;
            EXPECT_EQ("checkstorageelement", recorded<vxk::dtype::BadBlockScanJobComponent>(jobIdOf(job), 10));
        }
        // B's mode is read back through B's own service, so the check does not rest on the routing
        // that is being tested.
        ASSERT_EQ("0", invoke(service(LINE_B), "GetPROperationMode", {other}, &out));
        EXPECT_EQ(row.modeB, outOf(out, "OperationMode"));
    }
    // Counting on both controllers shows where the start went; the "4096" and the job class would
    // look the same if A's patrol read had been started by mistake.
    EXPECT_EQ(1u, ctrltest::dcmdCount(1, 0x01070400)) << "B's patrol read started";
    EXPECT_EQ(0u, ctrltest::dcmdCount(0, 0x01070400)) << "none on A";
    ASSERT_EQ("0", invoke(service(LINE_A), "GetPROperationMode", {own}, &out));
    EXPECT_EQ("0", outOf(out, "OperationMode"));
}

TEST_F(DiskSparingTest, AFailedPatrolReadPropertiesReadIsAFailureNotAMode) {
    // The failure is put on the read of the patrol read properties and lasts for one command. The
    // answer has to be "4" without an OperationMode, since a mode given here would pass for the
    // controller's real setting.
    adaptertest::SimCard::get().injectStatus(0, 0x01070200, 0x03, 1);
    std::vector<std::string> out;
    EXPECT_EQ("4", invoke(service(LINE_A), "GetPROperationMode", {"TargetElement:ref=" + controllerPath(LINE_A)}, &out));
    EXPECT_EQ("<absent>", outOf(out, "OperationMode"));
}

TEST_F(DiskSparingTest, StorageElementCheckStartsOnePatrolReadAndReportsItsJob) {
    std::string const target = "TargetElement:ref=" + controllerPath(LINE_A);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* code;
    };
    // CheckType is judged before CheckMode: type 2 without a mode answers "1" for the type, while
    // type 3 without a mode answers "5" for the missing mode. A missing target answers "1" when
    // type and mode are both good.
    const Row rows[] = {
        {"no CheckType", {"CheckMode:uint16=1", target}, "5"},
        {"CheckType 2 without CheckMode", {"CheckType:uint16=2", target}, "1"},
        {"no CheckMode", {"CheckType:uint16=3", target}, "5"},
        {"CheckMode 3", {"CheckType:uint16=3", "CheckMode:uint16=3", target}, "5"},
        {"no target", {"CheckType:uint16=3", "CheckMode:uint16=1"}, "1"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, invoke(service(LINE_A), "CheckStorageElement", row.args));
    }
    // No refused row may have started a patrol read; this also lets the count at the end be
    // exactly one.
    EXPECT_EQ(0u, ctrltest::dcmdCount(0, 0x01070400));
    std::vector<std::string> out;
    ASSERT_EQ("4096", invoke(service(LINE_A), "CheckStorageElement",
                             {"CheckType:uint16=3", "CheckMode:uint16=1", target}, &out));
    std::string const job = outOf(out, "Job");
    ASSERT_TRUE(contains(job, "QVK_BadBlockScanJob.InstanceID=")) << job;
    EXPECT_EQ("checkstorageelement", recorded<vxk::dtype::BadBlockScanJobComponent>(jobIdOf(job), 10));
    // Manual mode was stored with the start.
    EXPECT_EQ("0", invoke(service(LINE_A), "GetPROperationMode", {target}, &out));
    // The two parameters number their modes differently: CheckMode 1 in the call is read back as
    // OperationMode 0.
    EXPECT_EQ("0", outOf(out, "OperationMode"));
    EXPECT_EQ(1u, ctrltest::dcmdCount(0, 0x01070400));
}

TEST_F(DiskSparingTest, AvailableSpareExtentsFollowTheSetAndThePool) {
    // Packs the return code and the offered drives into one text, such as "0: 252_8 252_9", so a
    // row can compare both at once. The drives stay in the order of the answer, which makes the
    // order part of the expectation. A refusal leaves only the code and the colon, as in "5:".
    auto offered = [&](const std::vector<std::string>& args) {
        std::vector<std::string> out;
        std::string const code = invoke(service(LINE_A), "GetAvailableSpareExtents", args, &out);
        std::string ids = code + ":";
        // The id begins 10 characters after the start of DeviceID=" and ends where ",System
        // follows its closing quote. The cut thus relies on a key starting with System coming
        // right after DeviceID in each reference.
        for (std::string const& reference : ctrltest::integrated::pathsOf(outOf(out, "DiskExtent")))
            ids += " " + reference.substr(reference.find("DeviceID=\"") + 10, reference.find("\",System") - reference.find("DeviceID=\"") - 10);
        return ids;
    };
    // The id ends in the drive group, here 0. It pairs with "_Local Redundancy Set_0" in the rows
    // below; the set of group 1 and the global set are both refused with it.
    std::string const pool0 = "InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + LINE_A + "_Storage Pool_Sim RAID 8i:SIM000000010:Pool:0\"";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* answer;
    };
    // Drive 252_7 is missing from each list because it is a spare already. Drives 252_8 and 252_9
    // are the SATA SSDs: the SATASSD set offers only them, and the local set leaves them out. A
    // set without "_" answers "5" here, whereas AssignSpares answers "4" to it.
    const Row rows[] = {
        {"no set, no pool: every free unconfigured drive", {}, "0: 252_6 252_8 252_9 252_10 252_11"},
        {"a null set", {"RedundancySet:null="}, "0: 252_6 252_8 252_9 252_10 252_11"},
        {"the SATA SSD global set", {"RedundancySet:ref=" + set(LINE_A + "_SATASSD")}, "0: 252_8 252_9"},
        {"the whole global set", {"RedundancySet:ref=" + set(LINE_A + "_Global")}, "0: 252_6 252_8 252_9 252_10 252_11"},
        {"a local set (the mix rule keeps the SAS drives)", {"RedundancySet:ref=" + set(LINE_A + "_Local Redundancy Set_0")}, "0: 252_6 252_10 252_11"},
        {"a set of another controller", {"RedundancySet:ref=" + set(LINE_B + "_Global")}, "5:"},
        {"a set without \"_\"", {"RedundancySet:ref=" + set("Global")}, "5:"},
        {"a pool of another controller", {"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"" + LINE_B + "_Storage Pool_Sim RAID 8i:SIM000000010:Pool:0\""}, "5:"},
        {"a pool that is no storage pool", {"InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + LINE_A + "_Global\""}, "5:"},
        {"a pool with the words in the wrong place", {"InPool:ref=root/qvk:QVK_StoragePool.InstanceID=\"Storage Pool" + LINE_A + "\""}, "4:"},
        {"a pool with the local set of its drive group", {pool0, "RedundancySet:ref=" + set(LINE_A + "_Local Redundancy Set_0")}, "0: 252_6 252_10 252_11"},
        {"a pool with a local set of another drive group", {pool0, "RedundancySet:ref=" + set(LINE_A + "_Local Redundancy Set_1")}, "5:"},
        {"a pool with a global set", {pool0, "RedundancySet:ref=" + set(LINE_A + "_Global")}, "5:"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.answer, offered(row.args));
    }
    // A controller that supports no hot spares answers "1" after the parameter checks.
    setControllerAttributes(0, {{78, 0}, {83, 0}});
    // The two calls show the order: with no bad parameter the missing hot spare support gives "1",
    // but a set of another controller still gets its "5" first.
    EXPECT_EQ("1:", offered({}));
    EXPECT_EQ("5:", offered({"RedundancySet:ref=" + set(LINE_B + "_Global")}));
    // On the integrated-RAID controller a local set is refused.
    EXPECT_EQ("5", invoke(service(IR, "QVK_IntegratedRAID"), "getAvailableSpareExtents",
                          {"RedundancySet:ref=" + set(IR + "_Local Redundancy Set_0")}));
}

// Same keys as extent, but with the integrated-RAID class and address. Its drives have no "252"
// enclosure; their ids start with 65535.
std::string irExtent(const std::string& deviceId) {
    return "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + deviceId +
           "\",SystemCreationClassName=\"QVK_IntegratedRAID\",SystemName=\"" + IR + "\"";
}

TEST_F(DiskSparingTest, AnIntegratedRaidControllerHoldsTwoGlobalSparesAtMost) {
    std::string const irService = service(IR, "QVK_IntegratedRAID");
    std::string const drive2 = extentsArg({irExtent("65535_2")});
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* code;
    };
    const Row rows[] = {
        {"a pool of the controller line's class",
         {drive2, "InPool:ref=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + IR + "\""}, "5"},
        {"a pool of another controller",
         {drive2, "InPool:ref=root/qvk:QVK_IntegratedParentStoragePool.InstanceID=\"" + IT + "\""}, "5"},
        {"a local set", {drive2, "RedundancySet:ref=" + set(IR + "_Local Redundancy Set_0")}, "1"},
        {"two more than the one spare", {extentsArg({irExtent("65535_2"), irExtent("65535_2")})}, "1"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, invoke(irService, "AssignSpares", row.args));
    }
    // The pool class of this family is its own, and the pool's id is the bare address without a
    // kind. The first row shows that the line's class with the same id is refused.
    EXPECT_EQ("0", invoke(irService, "AssignSpares",
                          {drive2, "InPool:ref=root/qvk:QVK_IntegratedParentStoragePool.InstanceID=\"" + IR + "\"",
                           "RedundancySet:ref=" + set(IR + "_Global")}));
    std::string const global = get(set(IR + "_Global"));
    EXPECT_EQ("2", prop(global, "RedundancyStatus"));
    // The two spares are looked for one by one, so the test does not depend on the order in which
    // the set lists drive 2 and the first spare, drive 3.
    EXPECT_TRUE(contains(prop(global, "OtherInstanceId"), IR + "_Global Redundancy Set2")) << global;
    EXPECT_TRUE(contains(prop(global, "OtherInstanceId"), IR + "_Global Redundancy Set3")) << global;
    // Two spares now: no drive passes the limit.
    EXPECT_EQ("1", invoke(irService, "AssignSpares", {extentsArg({irExtent("65535_0")})}));
    // Removing the spare that was added works although the controller stood at its limit; drive 3
    // remains the one spare.
    EXPECT_EQ("0", invoke(irService, "UnassignSpares", {extentsArg({irExtent("65535_2")})}));
    EXPECT_FALSE(contains(prop(get(set(IR + "_Global")), "OtherInstanceId"), IR + "_Global Redundancy Set2"));
}

// The stored firmware state of drive `deviceId` of controller `ctrlId` (-1 when there is none).
long long storedDriveState(uint32_t ctrlId, long long deviceId) {
    // The lock covers the whole search, since both the drive and its top-level system are read
    // through stored pointers.
    fwk::rep::RepositoryReadLock hold;
    for (vxk::dtype::PhysicalDrive* d : cimtest::objectsOf<vxk::dtype::PhysicalDrive>()) {
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(d->getTopLevelSystem());
        // Device ids repeat between controllers, so the id alone could find another controller's
        // drive. A drive whose top-level system is no InternalController is passed over.
        if (root != nullptr && root->getControllerId() == ctrlId &&
            d->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID) == deviceId)
            return d->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_FW_STATE);
    }
    // Cannot be mistaken for a state: 0x00 is a real one, the unconfigured good that the copyback
    // test expects of its source.
    return -1;
}

// The job monitor's progress reads of a drive's job, `reads` times.
void readDriveProgress(uint32_t ctrlId, unsigned deviceId, int reads) {
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrlId);
    // An ASSERT in this helper ends the helper only; the calling test goes on and fails later at
    // the state it expects.
    ASSERT_NE(nullptr, facade);
    for (int i = 0; i < reads; ++i) {
        // The progress value is thrown away. The read itself is what counts, as each one takes the
        // simulated job further; fewer reads could leave the job unfinished.
        _QV_PD_PROGRESS progress{};
        ASSERT_EQ(0u, facade->getPDJobStatus(ctrlId, deviceId, progress)) << i;
    }
}

// A copyback the card runs: the controller's report of its start makes the job, its progress reads
// run it to its end, and the report of its end completes the job. The destination then stands in
// the source's place, online; the source is unconfigured good.
TEST_F(DiskSparingTest, ACopybackEndsWithItsDrivesInTheirNewStates) {
    ASSERT_EQ("7", invoke(service(LINE_A), "Copyback",
                          {"Source:ref=" + extent(LINE_A, "252_0"), "Destination:ref=" + extent(LINE_A, "252_10")}));
    // The job exists only after the controller's start event was handled, so the search below must
    // come after this.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0, 60));
    std::vector<vxk::dtype::CopybackJobComponent*> jobs = cimtest::objectsOf<vxk::dtype::CopybackJobComponent>();
    ASSERT_EQ(1u, jobs.size());
    // The answer named no job, so the id is taken from the only copyback job there is. From here
    // on the job is looked up again by this id, as later events may change what is stored.
    std::string const id = jobs[0]->getValueAttributeStr(0);
    // The event handler and the job monitor read the progress too: four more reads end it surely.
    readDriveProgress(0, 10, 4);
    // The reads end the copyback on the card; the stored job and drives change only once the
    // report of the end is handled.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0, 60));
    // This "7" is the state of a finished job and has nothing to do with the "7" that the method
    // returned at the start.
    EXPECT_EQ("7", recorded<vxk::dtype::CopybackJobComponent>(id, vxk::dtype::CopybackJobComponent::KEY_JOB_STATE));
    EXPECT_EQ("100", recorded<vxk::dtype::CopybackJobComponent>(id, 3));
    EXPECT_EQ(0x18, storedDriveState(0, 10));
    EXPECT_EQ(0x00, storedDriveState(0, 0));
    // The source is free for a new pool; the destination is not.
    std::vector<std::string> out;
    // The new states also have to reach the provider: the source has changed from a pool member to
    // an offered drive, and the destination, offered at first, is no longer free.
    ASSERT_EQ("0", invoke(service(LINE_A), "GetAvailableSpareExtents", {}, &out));
    std::string const offered = outOf(out, "DiskExtent");
    EXPECT_TRUE(contains(offered, "DeviceID=\"252_0\"")) << offered;
    EXPECT_FALSE(contains(offered, "DeviceID=\"252_10\"")) << offered;
}

// A patrol read that runs (the card's window: until it is stopped) makes a second storage element
// check answer "4097" (already in progress) without a second start; once its window is over, the
// next check starts the next one.
TEST_F(DiskSparingTest, AStorageElementCheckWhileAPatrolReadRunsIsAlreadyInProgress) {
    // A window of 0 keeps the patrol read running until it is stopped. The repeated checks below
    // then meet a running one however long the test takes.
    ctrltest::setPatrolReadWindow(0, 0);
    std::vector<std::string> const args = {"CheckType:uint16=3", "CheckMode:uint16=1",
                                           "TargetElement:ref=" + controllerPath(LINE_A)};
    ASSERT_EQ("4096", invoke(service(LINE_A), "CheckStorageElement", args));
    EXPECT_EQ("4097", invoke(service(LINE_A), "CheckStorageElement", args));
    // Asked a second time to show that a refused check leaves the running patrol read as it is and
    // does not make room for a new start.
    EXPECT_EQ("4097", invoke(service(LINE_A), "CheckStorageElement", args));
    EXPECT_EQ(1u, ctrltest::dcmdCount(0, 0x01070400));
    ctrltest::setPatrolReadWindow(0, 1);  // the next status read finds it over
    // The status is read as part of the check itself: that read finds the window over, so the same
    // call can start the next patrol read without a settling step in between.
    EXPECT_EQ("4096", invoke(service(LINE_A), "CheckStorageElement", args));
    EXPECT_EQ(2u, ctrltest::dcmdCount(0, 0x01070400));
}

// The integrated-RAID mirror loses drive 1: RebuildStorageExtent starts its rebuild on the
// library, the job monitor's progress reads run it to its end, and the library's report of the end
// completes the job and brings the drive and the mirror back.
TEST_F(DiskSparingTest, AnIntegratedRaidRebuildRunsToItsEnd) {
    ctrltest::setTjDriveState(IR_ID, 1, 0x10);
    ASSERT_TRUE(adaptertest::settleControllerEvents(IR_ID, 60));
    EXPECT_EQ(0x10, storedDriveState(IR_ID, 1));
    std::vector<std::string> out;
    ASSERT_EQ("4096", invoke(service(IR, "QVK_IntegratedRAID"), "RebuildStorageExtent",
                             {"Target:ref=" + irExtent("65535_1")}, &out));
    std::string const job = outOf(out, "Job");
    ASSERT_TRUE(contains(job, "QVK_PdRebuildJob.InstanceID=")) << job;
    // The library was asked exactly once; the job reference alone would not show a second start.
    EXPECT_EQ(1u, ctrltest::tjPacketCount(2, 5));
    // The event handler and the job monitor read the progress too: four more reads end it surely.
    readDriveProgress(IR_ID, 1, 4);
    // As with the copyback, the reads finish the work in the library, and the report handled here
    // then updates the job, the drive and the volume.
    ASSERT_TRUE(adaptertest::settleControllerEvents(IR_ID, 60));
    EXPECT_EQ("7", recorded<vxk::dtype::PdRebuildJobComponent>(jobIdOf(job), vxk::dtype::PdRebuildJobComponent::KEY_JOB_STATE));
    EXPECT_EQ(0x18, storedDriveState(IR_ID, 1));
    // The mirror is checked besides the drive, because its status has to recover through the same
    // report. A volume's DeviceID is the controller's address with "_0", not the enclosure and
    // device form of a drive.
    std::string const volume = get("root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + IR +
                                   "_0\",SystemCreationClassName=\"QVK_IntegratedRAID\",SystemName=\"" + IR + "\"");
    EXPECT_EQ("{2}", prop(volume, "OperationalStatus")) << volume;
}

} // namespace
