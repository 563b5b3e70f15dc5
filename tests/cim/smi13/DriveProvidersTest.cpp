// The drive providers (disk, tape and CD-ROM drives, extents, packages, firmware identities,
// operational capabilities) through the CIM host stand-in, over the real storage adapter and the
// simulated card. Drive events are made the way the event handler makes them: as repository
// transactions of created, modified or deleted drive and spare objects.

#include "tests/cim/DeliveredIndications.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Spare.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/JobComponents.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/dod/jobcontrol/JobKindProviders.h"
#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveProvider.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::copyOf;
using cimtest::inTransaction;
using cimtest::modifyInts;
using cimtest::contains;
using cimtest::itemWith;
using cimtest::linkedProvider;
using cimtest::pathOf;

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using vxk::dtype::PhysicalDrive;

// Drives of the repository, controller 0 first.
std::vector<PhysicalDrive*> drives() {
    // The lock covers both the query and the walk over its result. The unique_ptr frees the list
    // alone: callers go on using the drive pointers after the list and the lock are gone.
    fwk::rep::RepositoryReadLock lock;
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(PhysicalDrive)));
    std::vector<PhysicalDrive*> result;
    for (auto* object : *list)
        result.push_back(dynamic_cast<PhysicalDrive*>(object));
    // The order is the one the query gives. The list covers the drives of both controllers, so
    // counts taken from it are totals over the two.
    return result;
}

// The drive of controller `controllerId` with device id `deviceId`.
PhysicalDrive* driveOf(unsigned controllerId, long long deviceId) {
    // A device id is unique only within its controller, so both are compared. A pair that names no
    // drive gives nullptr, and the spare lookup test relies on that for device 10 of controller 1.
    for (PhysicalDrive* drive : drives()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        if (controller->getControllerId() == controllerId &&
            drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID) == deviceId)
            return drive;
    }
    return nullptr;
}

// The address goes in front of the keys and identity texts below: with drive 4 in enclosure 252 a
// tag is this text followed by "_252_4".
std::string sasOf(unsigned controllerId) {
    return vxk::dtype::InternalController::getControllerSasAddress(controllerId);
}


// Firmware opcodes the simulated card answers for the drive methods.
constexpr uint32_t OP_LOCATE_START = 0x02070100;
constexpr uint32_t OP_SET_STATE = 0x02030100;
constexpr uint32_t OP_PD_ALLOWED_OPS = 0x020A0000;
constexpr uint32_t OP_ERASE_PD_START = 0x020F0100;
constexpr uint32_t OP_ERASE_PD_STOP = 0x020F0200;

// The fixture adds a path lookup and a method call to the base fixture, which supplies the host,
// the listings and the indication helpers. Tests change stored drives or inject firmware statuses,
// then compare the text the host answers.
class DriveProvidersTest : public cimtest::SimCardHostTest {
protected:
    // The disk drive path of controller 0's drive `deviceId` (enclosure 252).
    std::string diskPath(int deviceId) {
        // The closing quote belongs to the search text: without it, device 1 would also match
        // "252_10" and "252_11". An empty result means that no such drive is listed, which callers
        // check before using the path.
        return itemWith(names("QVK_DiskDrive").items, "DeviceID=\"252_" + std::to_string(deviceId) + "\"");
    }
    // Calls a method and gives back the first answer item, the "return = N" text. Out parameters
    // such as "Job" come as further items, which a caller sees by passing `answer`.
    std::string invoke(const std::string& path, const std::string& method, const std::vector<std::string>& args,
                       cimhost::Answer* answer = nullptr) {
        cimhost::Answer a = m_Host->invokeMethod(path, method, args);
        if (answer != nullptr)
            *answer = a;
        // This is the host's status, not the method's return value: a method that refuses its
        // arguments still ends with rc 0. A call that should fail in the host has to go to m_Host
        // directly, as the missing-drive case does.
        EXPECT_EQ(0, a.rc) << method << ": " << a.message;
        return a.items.empty() ? "" : a.items[0];
    }

};

// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(DriveProvidersTest, EveryClassListsItsInstancesOfTheCard) {
    // Drive 11 of controller 0 becomes a tape drive and drive 10 a CD-ROM drive, as their
    // discovery would have recorded them.
    modifyInts(driveOf(0, 11), {{dl::pdattr::SCSI_DEV_TYPE, 1}});
    // The SCSI device type picks the class that lists a drive: 1 makes it a tape drive and 5 a
    // CD-ROM drive. The change leaves the number of stored drives as it was.
    modifyInts(driveOf(0, 10), {{dl::pdattr::SCSI_DEV_TYPE, 5}});
    std::size_t const all = drives().size();
    // The counts below subtract 2 from an unsigned number, so a nearly empty repository has to
    // stop the test here instead of wrapping round to a huge expected count.
    ASSERT_GT(all, 4u);
    struct Row {
        const char* className;
        std::size_t count;
    };
    // With 20 drives in the repository, say, 18 disk drives and 18 extents are expected, one tape
    // drive and one CD-ROM drive, and 20 each of packages, firmware identities and capabilities.
    // Extents follow the disk drives, while the last three classes cover drives of all device
    // types.
    Row const rows[] = {{"QVK_DiskDrive", all - 2},     {"QVK_TapeDrive", 1},
                        {"QVK_CDROMDrive", 1},          {"QVK_DiskExtent", all - 2},
                        {"QVK_PhysicalDrive", all},     {"QVK_DriveFirmwareIdentity", all},
                        {"QVK_DiskDriveOperationalCapabilities", all}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        expectListed(row.className, row.count);
    }
    std::string const sas = sasOf(0);
    // Drive 11 is the one tape drive at this point, so the search text needs no controller.
    std::string const tape = itemWith(instances("QVK_TapeDrive").items, "252_11");
    EXPECT_TRUE(contains(tape, "Name = Tape Drive_252_11")) << tape;
    EXPECT_TRUE(contains(tape, "TapeDrive_InstanceId = " + sas + "_252_11")) << tape;
    // AffectedComponent joins the address and the device id with no separator and no enclosure,
    // unlike the instance id above it, which ends in "_252_11".
    EXPECT_TRUE(contains(tape, "AffectedComponent = " + sas + "11")) << tape;
    EXPECT_TRUE(contains(tape, "ElementName = Tape Slot 11 Tray 252")) << tape;
    // A tape drive's DeviceID and SystemName also name it as a disk drive: the path road does not
    // test the device type.
    cimhost::Answer const asDisk = m_Host->getInstance("root/qvk:QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\","
                                                       "DeviceID=\"252_11\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                                                       "SystemName=\"" + sas + "\"");
    ASSERT_EQ(0, asDisk.rc) << asDisk.message;
    EXPECT_TRUE(contains(asDisk.items[0], "DiskStatus = "));
}

TEST_F(DriveProvidersTest, DiskDriveAndItsNeighboursCarryTheSameIdentityTexts) {
    std::string const sas = sasOf(0);
    // Checked first because the expected texts below are built from this address.
    ASSERT_EQ(16u, sas.size());
    std::string const disk = itemWith(instances("QVK_DiskDrive").items, "DeviceID=\"252_4\"");
    ASSERT_NE("", disk);
    // An item's text holds the object path, with keys written as Name="value", and the properties,
    // written as "Name = value". The two spellings below therefore check different parts of the
    // answer.
    for (std::string const& expected : std::vector<std::string>{"ElementName = Disk Slot 4 Tray 252", "Name = Disk Drive_252_4",
          std::string("Tag = ") + sas + "_252_4", std::string("DiskDrive_InstanceId = ") + sas + "_252_4",
          std::string("AffectedComponent = ") + sas + "4", std::string("SystemName=\"") + sas + "\"",
          std::string("SystemCreationClassName=\"QVK_QuorvanHBA\""), std::string("DefaultBlockSize = 512")}) {
        EXPECT_TRUE(contains(disk, expected)) << expected << "\n" << disk;
    }
    std::string const extent = itemWith(instances("QVK_DiskExtent").items, "DeviceID=\"252_4\"");
    EXPECT_TRUE(contains(extent, "ElementName = DiskExtent_252_4")) << extent;
    EXPECT_TRUE(contains(extent, "Primordial = true")) << extent;
    EXPECT_TRUE(contains(extent, "ExtentStatus = {2}")) << extent;
    // The text stops after "Set_", so the check covers the controller and the kind of set but not
    // which set the drive belongs to.
    EXPECT_TRUE(contains(extent, "StorageRedundancySet_InstanceID = " + sas + "_Local Redundancy Set_")) << extent;
    std::string const package = itemWith(instances("QVK_PhysicalDrive").items, "Tag=\"" + sas + "_252_4\"");
    EXPECT_TRUE(contains(package, "DiskDrive_DeviceID = 252_4")) << package;
    EXPECT_TRUE(contains(package, "ChassisTag = " + sas + "_252")) << package;
    std::string const firmware = itemWith(instances("QVK_DriveFirmwareIdentity").items, "InstanceID=\"" + sas + "_252_4\"");
    EXPECT_TRUE(contains(firmware, "Classifications = {10}")) << firmware;
    EXPECT_TRUE(contains(firmware, "IdentityInfoValue = {Sim RAID 8i,primary}")) << firmware;
    std::string const capabilities =
        itemWith(instances("QVK_DiskDriveOperationalCapabilities").items, "InstanceID=\"" + sas + "_252_4\"");
    // The brace is left open on purpose: 0 leads the list, and the entries after it depend on what
    // the controller allows. The complete list is checked in the test of the allowed operations.
    EXPECT_TRUE(contains(capabilities, "CurrentlySupportedOperations = {0")) << capabilities;
    // The hot spare's extent names its redundancy set.
    std::string const spare = itemWith(instances("QVK_DiskExtent").items, "DeviceID=\"252_7\"");
    // Drive 7 reports 13 where the array member above reports 2, so the extent's status follows
    // the role of the drive.
    EXPECT_TRUE(contains(spare, "ExtentStatus = {13}")) << spare;
    // The global set's name takes the device id directly, "Set7", while the local set's name has
    // an underscore before its suffix.
    EXPECT_TRUE(contains(spare, "SpareRedundancySet_InstanceID = " + sas + "_Global Redundancy Set7")) << spare;
}

TEST_F(DriveProvidersTest, ADriveThatCannotBeFilledIsLeftOutAndTheOthersListed) {
    // A drive that lost attributes every class reads, as a faulty discovery could leave it.
    PhysicalDrive* drive = driveOf(0, 6);
    // The lambda below dereferences the drive, so a missing one has to end the test here.
    ASSERT_NE(nullptr, drive);
    PhysicalDrive* broken = nullptr;
    // The drive is replaced in two transactions: the first deletes the stored object, the second
    // creates the reduced copy under the same OID. The copy is filled before the deletion is
    // delivered, while the original can still be read, and deepCopy gives it attributes of its
    // own.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        PhysicalDrive* copy = new PhysicalDrive(drive->getOID(), false, drive->getTopLevelSystem());
        drive->forEachAttribute([copy](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr && key != dl::pdattr::USER_DATA_BLOCK_SIZE && key != dl::pdattr::INQUIRY_VENDOR_ID &&
                key != dl::pdattr::SLOT_NUMBER)
                copy->addAttribute(key, attribute->deepCopy());
        });
        // The deletion event carries a fresh object with just the OID and the top-level system.
        // That is enough to identify the stored drive, whose attributes are not needed.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new PhysicalDrive(drive->getOID(), drive->getTopLevelSystem()));
        broken = copy;
    });
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, broken); });
    // Counted after the re-creation, so the reduced drive is still included. That is why each
    // class below should list one item fewer than this.
    std::size_t const all = drives().size();
    for (const char* className : {"QVK_DiskDrive", "QVK_DiskExtent", "QVK_PhysicalDrive", "QVK_DriveFirmwareIdentity",
                                  "QVK_DiskDriveOperationalCapabilities"}) {
        SCOPED_TRACE(className);
        cimhost::Answer const listed = instances(className);
        // One drive that cannot be filled must not turn the whole listing into an error, so rc
        // stays 0.
        ASSERT_EQ(0, listed.rc) << listed.message;
        EXPECT_EQ(all - 1, listed.items.size());
        // The closing quote fits both key forms, DeviceID="252_6" and a tag or instance id ending
        // in _252_6", so one search text serves all five classes.
        EXPECT_EQ("", itemWith(listed.items, "252_6\""));
        EXPECT_NE("", itemWith(listed.items, "252_4\""));
    }
}



// A disk drive listing keeps each drive's instance until a commit: a change committed to the drive
// or to its controller's inventory object shows in the next listing, whatever listing came before,
// and a get of the listed drive answers the same instance.
TEST_F(DriveProvidersTest, ADiskDriveListingShowsTheDriveAndInventoryChangesCommittedSinceTheListingBefore) {
    // Controller 0's inventory object: the commits below modify it in place.
    vxk::dtype::Controller* const inventory =
        cimtest::firstWithInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
    // The rows below change flags of this object, so the test cannot go on without it.
    ASSERT_NE(nullptr, inventory);
    ASSERT_NE(nullptr, driveOf(0, 10));
    // Each call makes a new listing and picks drive 10 out of it. The search text runs on into
    // SystemName, so a drive of the same number under another controller cannot be taken for it.
    auto drive10 = [&]() {
        cimhost::Answer const listed = instances("QVK_DiskDrive");
        EXPECT_EQ(0, listed.rc) << listed.message;
        return itemWith(listed.items, "DeviceID=\"252_10\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" +
                                          sasOf(0) + "\"");
    };
    std::string const before = drive10();
    ASSERT_NE("", before);
    // Two listings with no commit between them must give the same text, which sets the baseline
    // for the changes that follow.
    EXPECT_EQ(before, drive10());  // nothing committed between
    struct Row {
        const char* name;
        std::vector<std::pair<int, long long>> drive;
        std::vector<std::pair<int, long long>> controller;
        const char* shown;   // "<property> = <value>" the next listing shows (null: none)
        const char* absent;  // a property it leaves out (null: none)
    };
    // The rows build on one another, since nothing is reset between them. The fourth clears only
    // the controller flag while the drive still holds temperature 41, so it is the flag that hides
    // the property. The last clears SUPPORT_EMERGENCY_SPARES while USE_UNCONF_GOOD_FOR_EMERGENCY
    // is still 1, so both flags are needed for EmergencyHotSpare to appear.
    Row const rows[] = {
        {"media errors", {{dl::pdattr::MEDIA_ERR_COUNT, 7}}, {}, "MediaErrorCount = 7", nullptr},
        {"predictive failures", {{dl::pdattr::PRED_FAIL_COUNT, 3}}, {}, "PredictiveFailureCount = 3", nullptr},
        {"temperature supported", {{dl::pdattr::TEMPERATURE, 41}}, {{dl::ctrlattr::PD_OPS_SUPPORT_TEMPERATURE, 1}},
         "Temperature = 41", nullptr},
        {"temperature not supported", {}, {{dl::ctrlattr::PD_OPS_SUPPORT_TEMPERATURE, 0}}, nullptr, "Temperature"},
        {"temperature of the drive alone", {{dl::pdattr::TEMPERATURE, 42}}, {{dl::ctrlattr::PD_OPS_SUPPORT_TEMPERATURE, 1}},
         "Temperature = 42", nullptr},
        {"unconfigured drives as emergency spares", {},
         {{dl::ctrlattr::SUPPORT_EMERGENCY_SPARES, 1}, {dl::ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY, 1}},
         "EmergencyHotSpare = 1", nullptr},
        {"no emergency spares", {}, {{dl::ctrlattr::SUPPORT_EMERGENCY_SPARES, 0}}, nullptr, "EmergencyHotSpare"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Drive and controller are committed separately, so a row that fills only one list shows
        // that a commit to that object alone reaches the next listing.
        if (!row.drive.empty())
            modifyInts(driveOf(0, 10), row.drive);
        if (!row.controller.empty())
            modifyInts(inventory, row.controller);
        std::string const listed = drive10();
        ASSERT_NE("", listed);
        // The line break and two spaces tie the match to the start of a property line, so a longer
        // property name that ends in the same word does not count.
        if (row.shown != nullptr) {
            EXPECT_TRUE(contains(listed, std::string("\n  ") + row.shown)) << listed;
        }
        // The " = " after the name keeps a longer property name that begins with the same word
        // from being taken for the absent one.
        if (row.absent != nullptr) {
            EXPECT_FALSE(contains(listed, std::string("\n  ") + row.absent + " = ")) << listed;
        }
        // The listing after the change is repeated as well: with no further commit it must stay as
        // it is.
        EXPECT_EQ(listed, drive10());
        // The path is cut out of the listed text, and the whole answer is compared. A get that
        // filled even one property differently from the listing would fail here.
        cimhost::Answer const got = m_Host->getInstance(pathOf(listed));
        ASSERT_EQ(0, got.rc) << got.message;
        ASSERT_EQ(1u, got.items.size());
        EXPECT_EQ(listed, got.items.front());
    }
}

TEST_F(DriveProvidersTest, RequestStateChangeOnSuccessAndFailurePaths) {
    // Drive 10 is unconfigured good, drive 4 online in an array; the firmware allows the online
    // drive to go offline or failed, and neither of the two to come online.
    std::string const drive10 = diskPath(10);
    std::string const drive4 = diskPath(4);
    ASSERT_NE("", drive10);
    ASSERT_NE("", drive4);
    // Rows run in order on the same card. `state` is read from drive 4 even in the rows that call
    // drive 10, so those also show that the other drive was left alone.
    struct Row {
        const char* name;
        std::string path;
        std::vector<std::string> args;
        uint8_t injected;  // firmware status of the next drive-state command, 0: none
        const char* result;
        long long state;   // drive 4's state afterwards
    };
    // 4294967298 is 2^32 + 2: cut to 32 bits it is 2, and the trailing letter is dropped, so the
    // row asks for state 2 and gets the refusal 1 and not 5. State 3 gives 5 alone but 4099 with a
    // time-out, so the time-out is tested first; the zero time-out of the last row passes.
    // 4294967295 is -1 as an unsigned 32-bit number. The offline row must stay last, since the
    // rows before it expect drive 4 at 24.
    Row const rows[] = {
        {"no RequestedState", drive10, {}, 0, "return = 5", 24},
        {"lower-case name is another parameter", drive10, {"requestedstate:uint16=2"}, 0, "return = 5", 24},
        {"no digits", drive10, {"RequestedState=abc"}, 0, "return = 5", 24},
        {"not a state", drive10, {"RequestedState:uint16=3"}, 0, "return = 5", 24},
        {"time-out before the state test", drive10,
         {"RequestedState:uint16=3", "TimeoutPeriod:datetime=00000000000010.000000:000"}, 0, "return = 4099", 24},
        {"digits then letters, beyond 32 bits", drive10, {"RequestedState=4294967298x"}, 0, "return = 1", 24},
        {"state the controller refuses", drive10, {"RequestedState:uint16=32768"}, 0, "return = 4294967295", 24},
        {"firmware busy on a state", drive4, {"RequestedState:uint16=32768"}, 50, "return = 4097", 24},
        {"firmware refuses a state", drive4, {"RequestedState:uint16=32768"}, 3, "return = 4097", 24},
        {"a real is read by its digits, and reaches the firmware", drive4, {"RequestedState:real32=32768"}, 50,
         "return = 4097", 24},
        {"firmware busy on an action", drive4, {"RequestedState:uint16=6"}, 50, "return = 50", 24},
        {"offline", drive4, {"RequestedState:uint16=6", "TimeoutPeriod:datetime=00000000000000.000000:000"}, 0,
         "return = 0", 16},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The status is injected for one command. On state 32768 both 50 and 3 come back as 4097,
        // while on action 6 the status 50 is returned as it is.
        if (row.injected != 0)
            adaptertest::SimCard::get().injectStatus(0, OP_SET_STATE, row.injected, 1);
        EXPECT_EQ(row.result, invoke(row.path, "RequestStateChange", row.args));
        // The drive is looked up again for each row, so the value compared is what the repository
        // holds after the call.
        EXPECT_EQ(row.state, driveOf(0, 4)->getValueAttributeInt(dl::pdattr::FW_STATE));
        // Drops an injected status that no command used up, so that it cannot hit the next row.
        adaptertest::SimCard::get().clearFaults();
    }
    // The answer is 5, as in the first row with no RequestedState, and not the 1 of an unknown
    // method: method names match in any case, while parameter names do not.
    EXPECT_EQ("return = 5", invoke(drive10, "REQUESTSTATECHANGE", {}));
    // An unknown method is answered with a return value of 1 and not with a host error, so
    // invoke's check of rc still holds.
    EXPECT_EQ("return = 1", invoke(drive10, "NoSuchMethod", {}));
    // A path that names no drive is refused before the provider's method runs.
    std::string missing = drive10;
    // Only the six characters "252_10" are exchanged, so the path stays well formed and its other
    // keys still name controller 0.
    missing.replace(missing.find("252_10"), 6, "252_99");
    // Status 6 is CIM's "not found". The host is called directly because invoke expects rc 0.
    EXPECT_EQ(6, m_Host->invokeMethod(missing, "RequestStateChange", {"RequestedState:uint16=2"}).rc);
}

TEST_F(DriveProvidersTest, TapeAndCdRomDrivesAnswerOnlyTheStateChange) {
    modifyInts(driveOf(0, 11), {{dl::pdattr::SCSI_DEV_TYPE, 1}});
    modifyInts(driveOf(0, 10), {{dl::pdattr::SCSI_DEV_TYPE, 5}});
    // Both paths are taken before drive 4 changes its type, while each of the two classes has one
    // member.
    std::string const tape = itemWith(names("QVK_TapeDrive").items, "252_11");
    std::string const cdrom = itemWith(names("QVK_CDROMDrive").items, "252_10");
    // Drive 4 is online in an array, so as a CD-ROM drive it has a state change the firmware
    // accepts; drive 10 is unconfigured and serves for the refused one.
    modifyInts(driveOf(0, 4), {{dl::pdattr::SCSI_DEV_TYPE, 5}});
    std::string const online = itemWith(names("QVK_CDROMDrive").items, "252_4");
    ASSERT_NE("", tape);
    ASSERT_NE("", cdrom);
    // Disk drive methods called on the other two classes get the answer of an unknown method, 1,
    // whatever the arguments.
    EXPECT_EQ("return = 1", invoke(tape, "SetLocationIndicator", {"IndicatorOn:boolean=true"}));
    EXPECT_EQ("return = 1", invoke(cdrom, "FormatSSD", {}));
    // The three calls show the three outcomes: 7 is no known state and gives 5, 2 is known but
    // refused and gives 1, and 6 is carried out and gives 0.
    EXPECT_EQ("return = 5", invoke(tape, "RequestStateChange", {"RequestedState:uint16=7"}));
    EXPECT_EQ("return = 1", invoke(cdrom, "RequestStateChange", {"RequestedState:uint16=2"}));
    EXPECT_EQ("return = 0", invoke(online, "RequestStateChange", {"RequestedState:uint16=6"}));
    // The change must reach the stored drive too: its state is 16, as after the offline request on
    // a disk drive.
    EXPECT_EQ(16, driveOf(0, 4)->getValueAttributeInt(dl::pdattr::FW_STATE));
}

TEST_F(DriveProvidersTest, LocationIndicatorAndDriveLock) {
    std::string const drive4 = diskPath(4);
    ASSERT_NE("", drive4);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* result;
    };
    // The method wants exactly one parameter, named IndicatorOn in this spelling, with true or
    // false in any case. A second parameter makes it answer 5 even when the first is right.
    Row const locate[] = {
        {"on", {"IndicatorOn:boolean=true"}, "return = 0"},
        {"off in any case", {"IndicatorOn=False"}, "return = 0"},
        {"not a boolean", {"IndicatorOn=yes"}, "return = 5"},
        {"missing", {}, "return = 5"},
        {"two parameters", {"IndicatorOn:boolean=true", "Other=1"}, "return = 5"},
        {"wrong case of the name", {"indicatoron:boolean=true"}, "return = 5"},
    };
    for (Row const& row : locate) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, invoke(drive4, "SetLocationIndicator", row.args));
    }
    // The firmware refuses the locate: "4", never the status itself.
    adaptertest::SimCard::get().injectStatus(0, OP_LOCATE_START, 3, 1);
    // The lower-case method name and the upper-case TRUE are both accepted, so the call gets as
    // far as the firmware and its status 3 turns into 4.
    EXPECT_EQ("return = 4", invoke(drive4, "setlocationindicator", {"IndicatorOn:boolean=TRUE"}));

    // The method takes no parameters, so one of any name is refused before the controller is
    // asked.
    EXPECT_EQ("return = 5", invoke(drive4, "BreakDriveLock", {"Any=1"}));
    // Neither the lock-break operation allowed nor the drive foreign-locked: the controller
    // refuses with status 50.
    EXPECT_EQ("return = 6", invoke(drive4, "BreakDriveLock", {}));
}

TEST_F(DriveProvidersTest, SecureEraseAndFlashModuleFormat) {
    std::string const drive10 = diskPath(10);
    ASSERT_NE("", drive10);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* result;
    };
    // No firmware status is injected for these rows, since the arguments alone decide the answer.
    // A pattern consists of the digits 0 and 1 and has at most eight of them: "12" fails by its
    // second digit and "101010101" by its length.
    Row const refused[] = {
        {"no erase type", {}, "return = 5"},
        {"erase type 3", {"EraseType:uint32=3"}, "return = 5"},
        {"erase type 129", {"EraseType:uint32=129"}, "return = 5"},
        {"pattern with a 2", {"EraseType:uint32=128", "ErasePatternA=12"}, "return = 5"},
        {"nine-digit pattern", {"EraseType:uint32=1", "ErasePatternB=101010101"}, "return = 5"},
    };
    for (Row const& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, invoke(drive10, "SecureEraseStart", row.args));
    }
    // Statuses of the firmware: 50 in use, 77 not allowed, others failed.
    struct StatusRow {
        uint8_t status;
        const char* result;
    };
    StatusRow const statuses[] = {{50, "return = 6"}, {77, "return = 7"}, {3, "return = 4"}};
    // Start and stop are separate firmware commands, so each gets its own injected status just
    // before its call. Both translate a status in the same way: 50 gives 6 from either method.
    for (StatusRow const& row : statuses) {
        SCOPED_TRACE(row.status);
        adaptertest::SimCard::get().injectStatus(0, OP_ERASE_PD_START, row.status, 1);
        cimhost::Answer answer;
        EXPECT_EQ(row.result, invoke(drive10, "SecureEraseStart",
                                     {"EraseType:uint32=0", "ErasePatternA=10101010", "ErasePatternB="}, &answer));
        // The one item is the return value itself, so a count of 1 shows that no out parameter
        // came with it.
        EXPECT_EQ(1u, answer.items.size());  // no "Job"
        adaptertest::SimCard::get().injectStatus(0, OP_ERASE_PD_STOP, row.status, 1);
        EXPECT_EQ(row.result, invoke(drive10, "SecureEraseStop", {}));
    }
    // Stopping takes no parameters, so even one that the start method knows is refused.
    EXPECT_EQ("return = 5", invoke(drive10, "SecureEraseStop", {"EraseType:uint32=1"}));
    // The firmware starts the erase and the controller files its job, whose reference is answered.
    adaptertest::SimCard::get().injectStatus(0, OP_ERASE_PD_START, 0, 1);
    // invoke hands back the return value alone. The "Job" reference that comes with it is followed
    // up in the DriveSecureErase test below.
    EXPECT_EQ("return = 0", invoke(drive10, "SecureEraseStart", {"EraseType:uint32=0"}));
    adaptertest::SimCard::get().injectStatus(0, OP_ERASE_PD_STOP, 0, 1);
    EXPECT_EQ("return = 0", invoke(drive10, "SecureEraseStop", {}));

    // The parameter is refused before any format is tried, which sets this answer apart from the 4
    // of the next call.
    EXPECT_EQ("return = 5", invoke(drive10, "FormatSSD", {"X=1"}));
    // The card library does not serve the flash-module format (0x800E): "4", never the status.
    EXPECT_EQ("return = 4", invoke(drive10, "FormatSSD", {}));
}

TEST_F(DriveProvidersTest, PackagesCarryTheDriveTextsWhenTheFruQueryFails) {
    std::string const sas = sasOf(0);
    // The SAS FRU query is not served by the card's facade: the package comes out all the same,
    // with its inquiry texts and place, and without FRU code (the host leaves empty texts out).
    cimhost::Answer const package = m_Host->getInstance(
        "root/qvk:QVK_PhysicalDrive.CreationClassName=\"QVK_PhysicalDrive\",Tag=\"" + sas + "_252_8\"");
    ASSERT_EQ(0, package.rc) << package.message;
    // The checks cover attributes of the drive and a status derived from its state, none of which
    // depend on the FRU query.
    for (std::string const& expected : std::vector<std::string>{"Model = SIM-SSD", "SerialNumber = SIMD1-8",
                                                                "Slot_No = " + sas + "_252_8", "OperationalStatus = {2}"})
        EXPECT_TRUE(contains(package.items[0], expected)) << expected << "\n" << package.items[0];
    // The property must be missing altogether: an empty FRU text would otherwise show as a name
    // with nothing after it.
    EXPECT_FALSE(contains(package.items[0], "FRUNumber = ")) << package.items[0];
    // A failed drive's package reports an error.
    modifyInts(driveOf(0, 8), {{dl::pdattr::FW_STATE, 17}});
    cimhost::Answer const failed = m_Host->getInstance(
        "root/qvk:QVK_PhysicalDrive.CreationClassName=\"QVK_PhysicalDrive\",Tag=\"" + sas + "_252_8\"");
    ASSERT_EQ(0, failed.rc) << failed.message;
    // In CIM's OperationalStatus 2 stands for OK and 6 for Error, so the change of firmware state
    // alone moves the package from {2} to {6}.
    EXPECT_TRUE(contains(failed.items[0], "OperationalStatus = {6}")) << failed.items[0];
}

TEST_F(DriveProvidersTest, DriveEventsRaiseIndicationsOfTheirOwnClassOnly) {
    // Indications have to be switched on before the first mark is taken and before a drive
    // changes, otherwise there is nothing to count.
    enableIndications();
    std::string const sas = sasOf(0);
    // The mark is the number of indications delivered so far. indicationsOf looks at those after
    // it, so taking a new mark before each step keeps the steps apart.
    std::size_t mark = cimtest::deliveredIndications(*m_Host).size();

    // Failed.
    modifyInts(driveOf(0, 4), {{dl::pdattr::FW_STATE, 17}});
    auto failed = indicationsOf(mark, "QVK_InstModification", "QVK_DiskDrive");
    // The count must be right before failed[0] is read: an empty list would make that access
    // invalid.
    ASSERT_EQ(1u, failed.size());
    EXPECT_TRUE(contains(failed[0], "IndicationIdentifier = " + sas + "_LifecycleIndication_")) << failed[0];
    EXPECT_TRUE(contains(failed[0], "HealthState = 25")) << failed[0];
    // One change of a disk drive is reported twice, once for the drive and once for its extent.
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstModification", "QVK_DiskExtent").size());

    // Pulled, then inserted again.
    PhysicalDrive* drive = driveOf(0, 5);
    // The copy is taken while the drive is still stored, because the insertion below needs its
    // attributes after the deletion has gone through.
    PhysicalDrive* copy = copyOf(drive);
    mark = cimtest::deliveredIndications(*m_Host).size();
    // As with a real removal, the event names the drive by OID and controller only, yet both the
    // drive and its extent must be reported as deleted.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new PhysicalDrive(drive->getOID(), drive->getTopLevelSystem()));
    });
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstDeletion", "QVK_DiskDrive").size());
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstDeletion", "QVK_DiskExtent").size());
    mark = cimtest::deliveredIndications(*m_Host).size();
    // The copy is delivered in a transaction of its own, after the mark was taken again, so the
    // creations counted below come from the insertion.
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, copy); });
    auto inserted = indicationsOf(mark, "QVK_InstCreation", "QVK_DiskDrive");
    ASSERT_EQ(1u, inserted.size());
    EXPECT_TRUE(contains(inserted[0], "DeviceID=\"252_5\"")) << inserted[0];
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstCreation", "QVK_DiskExtent").size());

    // A tape drive's failure is a tape drive indication and nothing else.
    modifyInts(driveOf(0, 11), {{dl::pdattr::SCSI_DEV_TYPE, 1}});
    // The mark is taken after the change of device type, so whatever that change raised is not
    // counted with the failure.
    mark = cimtest::deliveredIndications(*m_Host).size();
    modifyInts(driveOf(0, 11), {{dl::pdattr::FW_STATE, 17}});
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstModification", "QVK_TapeDrive").size());
    // This counts indications of all classes: exactly one more than the mark means that neither a
    // disk drive nor an extent indication came with the tape drive's.
    EXPECT_EQ(mark + 1, cimtest::deliveredIndications(*m_Host).size());
}

TEST_F(DriveProvidersTest, AssigningAndRemovingASpareModifiesItsExtent) {
    enableIndications();
    std::string const sas = sasOf(0);
    PhysicalDrive* drive = driveOf(0, 10);
    ASSERT_NE(nullptr, drive);
    // State 2 makes drive 10 a hot spare, so its extent names redundancy sets. The change comes
    // before the mark because it may raise indications of its own.
    modifyInts(drive, {{dl::pdattr::FW_STATE, 2}});
    std::size_t mark = cimtest::deliveredIndications(*m_Host).size();
    // Spare assigned: a dedicated spare object for drive 10.
    unsigned char const oidBytes[] = "spare-10";
    // The size less one leaves out the terminating zero, so the OID is the eight characters of
    // "spare-10". It is kept in a variable because the lookup and the deletion below need the same
    // one.
    fwk::dtype::OID const spareOid(oidBytes, sizeof oidBytes - 1);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* spare = new vxk::dtype::Spare(spareOid, drive->getTopLevelSystem());
        // The spare refers to its drive by device id alone. The controller comes from the
        // top-level system given to the constructor, and the two together lead to drive 10.
        spare->addAttribute(vxk::dtype::Spare::KEY_DEVICE_ID, new fwk::dtype::IntegralValue(10));
        spare->addAttribute(vxk::dtype::Spare::KEY_IS_DEDICATED, new fwk::dtype::IntegralValue(1));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, spare);
    });
    // A new spare object is not a new extent: the extent of drive 10 existed before, so it must be
    // reported as modified and not as created.
    EXPECT_TRUE(indicationsOf(mark, "QVK_InstCreation", "QVK_DiskExtent").empty());
    auto assigned = indicationsOf(mark, "QVK_InstModification", "QVK_DiskExtent");
    ASSERT_EQ(1u, assigned.size());
    // A dedicated spare lists a local set and, in the next check, the global one as well. The
    // local name has an underscore before the 10 and the global name has none.
    EXPECT_TRUE(contains(assigned[0], "SpareRedundancySet_InstanceID = " + sas + "_Local Redundancy Set_10"))
        << assigned[0];
    EXPECT_TRUE(contains(assigned[0], "SpareRedundancySet_InstanceID = " + sas + "_Global Redundancy Set10"))
        << assigned[0];

    // Spare removed.
    mark = cimtest::deliveredIndications(*m_Host).size();
    // Shows that the spare was really stored. Its top-level system is then used to build the
    // object that the deletion event carries.
    fwk::dtype::RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(spareOid, false);
    ASSERT_NE(nullptr, stored);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new vxk::dtype::Spare(spareOid, stored->getTopLevelSystem()));
    });
    // Removal mirrors assignment: the spare goes, but the drive and its extent stay, so one
    // modification and no deletion is expected.
    EXPECT_TRUE(indicationsOf(mark, "QVK_InstDeletion", "QVK_DiskExtent").empty());
    EXPECT_EQ(1u, indicationsOf(mark, "QVK_InstModification", "QVK_DiskExtent").size());
}

TEST_F(DriveProvidersTest, ASparesDriveIsLookedUpUnderItsOwnControllerOnly) {
    enableIndications();
    // Controller 1 has no drive 10; controller 0 has. A spare of controller 1 naming device 10
    // must not touch controller 0's drive.
    PhysicalDrive* other = driveOf(1, 0);
    // This drive serves only to supply controller 1 as the top-level system of the spare.
    ASSERT_NE(nullptr, other);
    ASSERT_NE(nullptr, driveOf(0, 10));
    // These lookups are the premise of the test: if controller 1 had a drive 10 too, the spare
    // would rightly change that drive's extent.
    ASSERT_EQ(nullptr, driveOf(1, 10));
    // Controller 0's drive 10 is a hot spare, so a dedicated spare would change its extent.
    modifyInts(driveOf(0, 10), {{dl::pdattr::FW_STATE, 2}});
    // Taken after the change of state above, so that its indications do not count.
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    unsigned char const oidBytes[] = "spare-c1-10";
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* spare = new vxk::dtype::Spare(fwk::dtype::OID(oidBytes, sizeof oidBytes - 1), other->getTopLevelSystem());
        spare->addAttribute(vxk::dtype::Spare::KEY_DEVICE_ID, new fwk::dtype::IntegralValue(10));
        spare->addAttribute(vxk::dtype::Spare::KEY_IS_DEDICATED, new fwk::dtype::IntegralValue(1));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, spare);
    });
    // No indication of any class may have been added. A lookup by device id alone would find
    // controller 0's drive 10 and report its extent as modified.
    EXPECT_EQ(mark, cimtest::deliveredIndications(*m_Host).size());
}

TEST_F(DriveProvidersTest, ClassWordsAndAllowedOperationsFollowTheController) {
    cimhost::Answer const disks = names("QVK_DiskDrive");
    EXPECT_NE("", itemWith(disks.items, "SystemCreationClassName=\"QVK_IntegratedRAIDController\""));
    EXPECT_NE("", itemWith(disks.items, "SystemCreationClassName=\"QVK_QuorvanHBA\""));
    // Extents use a different class word from disk drives here. The closing quote matters, since
    // without it the longer QVK_IntegratedRAIDController would match as well.
    EXPECT_NE("", itemWith(names("QVK_DiskExtent").items, "SystemCreationClassName=\"QVK_IntegratedRAID\""));
    std::string const sas = sasOf(0);
    // Online drive 4: bits 1, 2 and 11 allowed, bit 16 clear (listed as 17 because it reads the
    // other way round), the rebuild and copyback bits clear.
    cimhost::Answer const capabilities = m_Host->getInstance(
        "root/qvk:QVK_DiskDriveOperationalCapabilities.InstanceID=\"" + sas + "_252_4\"");
    ASSERT_EQ(0, capabilities.rc) << capabilities.message;
    // An entry is the bit number plus one, behind a leading 0: bits 1, 2 and 11 give 2, 3 and 12,
    // and the clear bit 16 gives 17. The tray is written as 1 here, while the disk drive's own
    // ElementName for this slot says 252.
    for (const char* expected : {"CurrentlySupportedOperations = {0,2,3,12,17}", "SuspendRebuild = 0",
                                 "ResumeCopyback = 0", "ElementName = Disk Slot 4 Tray 1 Current Capabilities"})
        EXPECT_TRUE(contains(capabilities.items[0], expected)) << expected << "\n" << capabilities.items[0];
    // The allowed operations cannot be read (the firmware refuses the query, so the card library
    // computes none): only "0", and no flag properties.
    adaptertest::SimCard::get().injectStatus(0, OP_PD_ALLOWED_OPS, 12, -1);
    cimhost::Answer const unread = m_Host->getInstance(
        "root/qvk:QVK_DiskDriveOperationalCapabilities.InstanceID=\"" + sas + "_252_4\"");
    // The fault was injected with a count of -1 and not 1, so it is cleared by hand before the
    // card is asked anything else.
    adaptertest::SimCard::get().clearFaults();
    ASSERT_EQ(0, unread.rc) << unread.message;
    // The closing brace right after the 0 shows that the list has no second entry. The query's
    // failure shows in the content alone, since the get itself still succeeds with rc 0.
    EXPECT_TRUE(contains(unread.items[0], "CurrentlySupportedOperations = {0}\n")) << unread.items[0];
    EXPECT_FALSE(contains(unread.items[0], "SuspendRebuild")) << unread.items[0];
    // Keys that name nothing.
    for (std::string const& key : {std::string(""), sas + "_252_99", "X" + sas + "_252_4"}) {
        SCOPED_TRACE(key);
        // Status 6 is "not found". The last key is a valid one with a letter in front, so a key
        // has to match from its first character and not merely contain a drive's id.
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_DiskDriveOperationalCapabilities.InstanceID=\"" + key + "\"").rc);
    }
    // The tag stops after the enclosure, which is not enough to name a drive's package.
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_PhysicalDrive.CreationClassName=\"QVK_PhysicalDrive\",Tag=\"" + sas +
                                     "_252\"").rc);
    // "2524" is "252_4" without its separator: the digits agree, but the underscore is required.
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_DiskDrive.CreationClassName=\"QVK_DiskDrive\",DeviceID=\"2524\","
                                     "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"").rc);
}

// Calls the provider through a dispatcher and not through the host, so the out parameter can be
// examined as a typed value and not just as text.
TEST(DriveSecureErase, AStartedEraseAnswersZeroWithTheReferenceOfItsJob) {
    adaptertest::AdapterSandbox sandbox;
    // The sandbox has to be up before the dispatcher is built and the controller's address is
    // read.
    sandbox.startup();
    // Two providers are enough: the one that runs the erase and the one for the job class that the
    // answered reference names.
    cim::prov::smi13::ProviderRow const rows[] = {
        {"diskdrive", "DiskDriveProvider", &cim::prov::smi13::createListeningProvider<dl::DiskDriveProvider>, nullptr, 0},
        {"pdsecureerasejob", "PdSecureEraseJobProvider", &cim::prov::smi13::createListeningProvider<cim::prov::smi13::dod::jobcontrol::PdSecureEraseJobProvider>,
         nullptr, 0},
    };
    // The count must match the number of rows above. The table is declared before the dispatcher
    // and so outlives it.
    cim::prov::smi13::VantrelInternalDispatcher dispatcher("root/qvk", cim::prov::smi13::ProviderRows{rows, 2});
    std::string const sas = sasOf(0);
    // Two keys, the drive and its controller, are enough for the provider to find the drive; the
    // class name keys are left out.
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_DiskDrive",
                                        {{"DeviceID", cim::adap::CimValue("252_10", cim::adap::STRING)},
                                         {"SystemName", cim::adap::CimValue(sas, cim::adap::STRING)}});
    cim::prov::Provider* provider = dispatcher.getProvider(path);
    ASSERT_NE(nullptr, provider);
    adaptertest::SimCard::get().injectStatus(0, OP_ERASE_PD_START, 0, 1);
    // The pattern is passed as text, so its leading zeros count: "00000001" is the full eight
    // digits.
    cim::adap::CimPropertyMap in{{"EraseType", cim::adap::CimValue("2", cim::adap::UINT32)},
                                 {"ErasePatternA", cim::adap::CimValue("00000001", cim::adap::STRING)}};
    cim::adap::CimPropertyMap out;
    cim::adap::CimValue const result = provider->executeMethod(path, "SecureEraseStart", in, out);
    EXPECT_EQ("0", result.getValue());
    // Must hold before the at() calls below, which throw when the key is missing.
    ASSERT_EQ(1u, out.count("Job"));
    EXPECT_EQ(cim::adap::REF, out.at("Job").getType());
    std::string const job = out.at("Job").getValue();
    // find gives 0 only if the reference begins with "//".
    EXPECT_EQ(0u, job.find("//")) << job;
    // The id is cut out below by length: InstanceID=" is 12 characters, and 13 takes off the
    // closing quote as well. For InstanceID="ab", 15 characters long, the cut starts at 12 and
    // takes 15 - 0 - 13 = 2 characters, "ab".
    EXPECT_TRUE(contains(job, "/root/qvk:QVK_PdSecureEraseJob.InstanceID=\"")) << job;
    // The job the reference names is in the repository, for drive 10.
    std::string const id = job.substr(job.find("InstanceID=\"") + 12, job.size() - job.find("InstanceID=\"") - 13);
    // Held to the end of the test, since the job is still read after the query.
    fwk::rep::RepositoryReadLock lock;
    fwk::rep::Repository::StoredValuesOnly const stored;  // the job as stored, not asked the card
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PdSecureEraseJobComponent)));
    ASSERT_TRUE(jobs != nullptr);
    // With exactly one job stored, front() can only be the one this erase filed.
    ASSERT_EQ(1u, jobs->size());
    // Attribute 0 of the job holds the same id as the reference, so a client that follows the
    // reference reaches this job.
    EXPECT_EQ(id, jobs->front()->getValueAttributeStr(0));
}

// The simulated card's drive fault controls.
struct SimDriveFaults {
    // The arguments are the controller id and the device id, and the tests expect 0 for success.
    // Pulling comes before reinserting the same drive.
    int (*failDrive)(uint32_t, uint16_t);
    int (*pullDrive)(uint32_t, uint16_t);
    int (*reinsertDrive)(uint32_t, uint16_t);
    static SimDriveFaults& get() {
        // The symbols are looked up once, on the first call. If one is missing, the exception
        // leaves the static uninitialised, and the next call tries again.
        static SimDriveFaults faults = [] {
            // The handle is not closed, so the function pointers stay valid for the rest of the
            // process.
            void* h = dlopen(QVK_DROVLIB_PATH, RTLD_NOW);
            auto sym = [h](char const* name) {
                // A library that did not load takes the same way out as a missing symbol. dlsym
                // must not be called with a null handle, because glibc takes that as a search
                // through the libraries already loaded.
                void* p = h == nullptr ? nullptr : dlsym(h, name);
                if (p == nullptr)
                    throw std::runtime_error(std::string("simulated card lacks ") + name);
                return p;
            };
            SimDriveFaults f;
            f.failDrive = reinterpret_cast<decltype(f.failDrive)>(sym("DrovSimFailDrive"));
            f.pullDrive = reinterpret_cast<decltype(f.pullDrive)>(sym("DrovSimPullDrive"));
            f.reinsertDrive = reinterpret_cast<decltype(f.reinsertDrive)>(sym("DrovSimReinsertDrive"));
            return f;
        }();
        return faults;
    }
};

// Waits until the event thread has handled everything controller 0 logged so far.
void settleControllerEvents() {
    // A fatal assertion needs a function that returns void. It leaves just this function, so the
    // calling test goes on to its own checks.
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
}

TEST_F(DriveProvidersTest, CardEventsOfFailedPulledAndInsertedDrivesBecomeDriveIndications) {
    enableIndications();
    std::size_t mark = cimtest::deliveredIndications(*m_Host).size();
    // Here the change starts in the card and not in the repository: the card logs an event and the
    // event thread turns it into a transaction. The indications therefore come later than this
    // call, and the wait below is needed before they are read.
    ASSERT_EQ(0, SimDriveFaults::get().failDrive(0, 4));
    settleControllerEvents();
    auto failed = indicationsOf(mark, "QVK_InstModification", "QVK_DiskDrive");
    // At least one is asked for, not exactly one: unlike a single hand-made transaction, a card
    // event may lead to more than one modification of the drive.
    ASSERT_FALSE(failed.empty());
    EXPECT_NE("", itemWith(failed, "DeviceID=\"252_4\""));
    // DiskStatus shows the firmware state, and 17 is the failed state that other tests store
    // directly.
    EXPECT_TRUE(contains(itemWith(failed, "DeviceID=\"252_4\""), "DiskStatus = 17"));

    // A new mark, so the modifications raised by the failure of drive 4 stay out of the next step.
    mark = cimtest::deliveredIndications(*m_Host).size();
    ASSERT_EQ(0, SimDriveFaults::get().pullDrive(0, 10));
    settleControllerEvents();
    EXPECT_NE("", itemWith(indicationsOf(mark, "QVK_InstDeletion", "QVK_DiskDrive"), "DeviceID=\"252_10\""));
    EXPECT_NE("", itemWith(indicationsOf(mark, "QVK_InstDeletion", "QVK_DiskExtent"), "DeviceID=\"252_10\""));

    mark = cimtest::deliveredIndications(*m_Host).size();
    // Needs the pull above, since the same drive has to be gone before it can be reported as
    // created again.
    ASSERT_EQ(0, SimDriveFaults::get().reinsertDrive(0, 10));
    settleControllerEvents();
    EXPECT_NE("", itemWith(indicationsOf(mark, "QVK_InstCreation", "QVK_DiskDrive"), "DeviceID=\"252_10\""));
    // As with the hand-made events, the extent comes and goes together with its drive.
    EXPECT_NE("", itemWith(indicationsOf(mark, "QVK_InstCreation", "QVK_DiskExtent"), "DeviceID=\"252_10\""));
}

} // namespace
