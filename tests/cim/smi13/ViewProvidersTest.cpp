// The configuration views through the CIM host stand-in, over the real storage adapter with the
// simulated card (controller-line controllers 0 and 1) and the integrated-RAID stand-in
// (integrated-RAID controller 0x02000000, initiator-target controller 0x02000001). Stored objects
// are changed the way the controller object and the event handler change them: in transactions.
// The host prints texts unquoted and booleans in lower case; the CMPI binding hands no empty value
// to the CIM server, so a property whose text is empty shows as absent.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ctrltest {
namespace {

namespace cattr = vxk::dtype::ctrlattr;
namespace pdattr = vxk::dtype::pdattr;
using cimtest::inTransaction;
using cimtest::modifyInts;
using cimtest::objectsOf;

// Runs the two view classes through the host: a test enumerates a class with instances() or reads
// one view with get(), then picks single properties out of the answer text with prop(). Most tests
// first change stored objects through the fixture's setters or modifyInts(), each in a transaction
// that ends before the query, and then fetch the view anew, since an answer is a text snapshot.
// Objects are addressed by controller id in the setters and by SAS address in the queries, with
// sasOf() leading from one to the other.
class ViewProvidersTest : public ControllerProviderTest {
protected:
    // Names the view by SVDeviceID alone, the one key that selects; for controller 0 the path is
    // QVK_ControllerView.SVDeviceID="500605B000000000".
    std::string controllerView(uint32_t ctrlId) {
        return get("QVK_ControllerView.SVDeviceID=\"" + sasOf(ctrlId) + "\"");
    }
    // The system name is a parameter and not derived from a controller id, because a drive of a
    // high-availability pair goes by the cluster id and not by the SAS address.
    std::string driveView(const std::string& deviceId, const std::string& systemName) {
        return get("QVK_DiskDriveView.DDDeviceID=\"" + deviceId + "\",DDSystemName=\"" + systemName + "\"");
    }
};

// The stored drive of controller `ctrlId` with that device id.
vxk::dtype::PhysicalDrive* storedDrive(uint32_t ctrlId, long long deviceId) {
    // objectsOf() has released its read lock by the time the loop runs, so a caller can open a
    // transaction on the drive returned here.
    for (auto* drive : objectsOf<vxk::dtype::PhysicalDrive>()) {
        // Device ids repeat between controllers (0 exists under controller 0 and under controller
        // 1), so the owning controller must match too. A drive whose top-level system is no
        // InternalController is passed over.
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
        if (root != nullptr && root->getControllerId() == ctrlId &&
            drive->getValueAttributeInt(pdattr::REF_DEVICE_ID) == deviceId)
            return drive;
    }
    // Null means that no stored drive matches. modifyInts() reads the OID and the system from its
    // argument at once, so it needs a real object.
    return nullptr;
}

// ---- controller view ----

TEST_F(ViewProvidersTest, ControllerViewListsEveryControllerOfEveryFamilyUnderItsSystemClass) {
    // An enumeration answers with a return code, a message and one text per instance; the message
    // is printed when the code is not 0.
    cimhost::Answer const all = instances("QVK_ControllerView");
    ASSERT_EQ(0, all.rc) << all.message;
    // Two controller-line controllers, the integrated-RAID one and the initiator-target one make
    // four. A fifth item would mean that a controller is listed twice or that a foreign object
    // slipped in.
    ASSERT_EQ(4u, all.items.size());
    struct Row {
        uint32_t id;
        const char* systemClass;
    } const rows[] = {{0, "QVK_QuorvanHBA"}, {1, "QVK_QuorvanHBA"}, {IR_ID, "QVK_IntegratedRAIDController"},
                      {IT_ID, "QVK_InitiatorTargetController"}};
    // Items are looked up by their SVDeviceID text, so the order in which the host lists the
    // controllers does not matter.
    for (Row const& row : rows) {
        SCOPED_TRACE(sasOf(row.id));
        std::string const view = itemWith(all.items, "SVDeviceID=\"" + sasOf(row.id) + "\"");
        EXPECT_EQ(std::string(row.systemClass), prop(view, "SVSystemCreationClassName"));
        EXPECT_EQ("1", prop(view, "ResourceType"));
        EXPECT_EQ("QVK_ControllerView", prop(view, "SVCreationClassName"));
    }
    // The literal addresses pin down sasOf() itself; the lookups above would also succeed with a
    // wrong address used consistently on both sides.
    EXPECT_EQ("500605B000000000", sasOf(0));
    EXPECT_EQ("500605B0000A0000", sasOf(IR_ID));
    std::string const view = itemWith(all.items, sasOf(0));
    // The name must equal that of the system instance of the same controller. The literal on the
    // next line then rules out that both agree on a wrong or missing text.
    EXPECT_EQ(prop(instanceOf("QVK_QuorvanHBA", sasOf(0)), "ElementName"), prop(view, "ElementName"));
    EXPECT_EQ("Sim RAID 8i(0,0)", prop(view, "ElementName"));
    EXPECT_EQ("{2}", prop(view, "SVOperationalStatus"));
    EXPECT_EQ("{OK}", prop(view, "SVStatusDescriptions"));
    EXPECT_EQ("2", prop(view, "SVControllerType"));
    EXPECT_EQ("536870912", prop(view, "CVMemorySize"));  // 512 MiB
    // Controller 0 is no flash card, so a property of the flash-card block stays out of its view.
    EXPECT_EQ("<absent>", prop(view, "CVDDStatus"));

    // Only the SAS address selects; the other keys, when named, must be the view's own (the
    // ResourceType by its value, whatever its text).
    EXPECT_EQ(6, getStatus("QVK_ControllerView.SVDeviceID=\"" + sasOf(IR_ID) +
                           "\",SVSystemCreationClassName=\"QVK_Other\",ResourceType=1"));
    // The address is right, but 7 is not the view's ResourceType 1, so the whole name is refused
    // with 6, the CIM status for "not found".
    EXPECT_EQ(6, getStatus("QVK_ControllerView.SVDeviceID=\"" + sasOf(IR_ID) + "\",ResourceType=7"));
    // The class name in lower case still matches, and the text "+01" counts as the number 1, so
    // this spelling finds the same view.
    std::string const got = get("QVK_ControllerView.SVDeviceID=\"" + sasOf(IR_ID) +
                                "\",SVSystemCreationClassName=\"qvk_integratedraidcontroller\",ResourceType=\"+01\"");
    EXPECT_EQ("Sim IR 2i(3,0)", prop(got, "ElementName"));
    EXPECT_EQ("268435456", prop(got, "CVMemorySize"));  // 256 MiB
    // Well formed, but no controller has this address: "not found", as for a key that contradicts
    // the view.
    EXPECT_EQ(6, getStatus("QVK_ControllerView.SVDeviceID=\"500605B0000FFFFF\""));
    EXPECT_EQ(6, getStatus("QVK_ControllerView.ResourceType=1"));  // no SVDeviceID: names no view
}

TEST_F(ViewProvidersTest, ControllerViewFollowsTheControllersSettingsSensorsAndStatus) {
    // One row is one step: the attributes to store on a controller, then the properties to expect
    // as printed text. The battery rows show an inversion, as the attribute disables the warning:
    // a stored 0 gives CVBatteryWarningEnabled "true", while ALARM_ENABLE 1 gives "true" directly.
    struct Row {
        const char* name;
        uint32_t ctrlId;
        std::vector<std::pair<int, long long>> changes;
        // Worked case, "4096 MiB": 4096 * 1048576 = 4294967296, which is 2^32 and one more than 32
        // unsigned bits can hold, so a size computed in 32 bits would fail here. In the coercion
        // rows the same mode reads differently by family: mode 2 gives 1024 on the controller line
        // and no size on family 2, where mode 0 gives 1024.
        std::vector<std::pair<const char*, const char*>> expected;
    } const rows[] = {
        {"named, on bus 3", 0, {{cattr::PCI_BUS, 3}, {cattr::PCI_DEVICE, 0}}, {{"ElementName", "Sim RAID 8i(3,0)"}}},
        {"sensors absent", 0, {{cattr::HW_TEMP_SENSOR_ROC, 0}, {cattr::HW_TEMP_SENSOR_CTRL, 0}},
         {{"CVTemperatureROC", "<absent>"}, {"CVTemperatureCtrl", "<absent>"}}},
        {"sensors present", 0, {{cattr::HW_TEMP_SENSOR_ROC, 1}, {cattr::TEMPERATURE_ROC, 61}, {cattr::HW_TEMP_SENSOR_CTRL, 1},
                                {cattr::TEMPERATURE_CTRL, 44}},
         {{"CVTemperatureROC", "61"}, {"CVTemperatureCtrl", "44"}}},
        {"rebuild rate of library 1", 0, {{cattr::OPS_REBUILD_RATE, 1}, {cattr::OPS_CC_RATE, 1}, {cattr::LIBTYPE, 0x1000000},
                                          {cattr::REBUILD_RATE, 30}, {cattr::CC_RATE, 20}},
         {{"CVRebuildRate", "<absent>"}, {"CVCheckConsistencyRate", "20"}}},
        {"rates not settable", 0, {{cattr::OPS_REBUILD_RATE, 0}, {cattr::OPS_PATROL_RATE, 0}},
         {{"CVRebuildRate", "<absent>"}, {"CVPetrolReadRate", "<absent>"}}},
        {"rates settable", 0, {{cattr::LIBTYPE, 0}, {cattr::OPS_REBUILD_RATE, 1}, {cattr::REBUILD_RATE, 30}, {cattr::OPS_PATROL_RATE, 1},
                               {cattr::PATROL_READ_RATE, 15}},
         {{"CVRebuildRate", "30"}, {"CVPetrolReadRate", "15"}}},
        {"coercion 0, line", 0, {{cattr::COERCION_MODE, 0}}, {{"CVCoercionSize", "0"}, {"CVCoercionMode", "0"}}},
        {"coercion 2, line", 0, {{cattr::COERCION_MODE, 2}}, {{"CVCoercionSize", "1024"}}},
        {"coercion 3, line", 0, {{cattr::COERCION_MODE, 3}}, {{"CVCoercionSize", "<absent>"}, {"CVCoercionMode", "3"}}},
        {"coercion 0, family 2", IR_ID, {{cattr::COERCION_MODE, 0}}, {{"CVCoercionSize", "1024"}}},
        {"coercion 2, family 2", IR_ID, {{cattr::COERCION_MODE, 2}}, {{"CVCoercionSize", "<absent>"}}},
        {"4096 MiB", 0, {{53, 4096}}, {{"CVMemorySize", "4294967296"}}},
        {"battery warning on", 0, {{cattr::DISABLE_BATTERY_WARNING, 0}, {cattr::ALARM_ENABLE, 1}},
         {{"CVBatteryWarningEnabled", "true"}, {"CVAlarmEnabled", "true"}}},
        {"battery warning off", 0, {{cattr::DISABLE_BATTERY_WARNING, 1}, {cattr::ALARM_ENABLE, 0}},
         {{"CVBatteryWarningEnabled", "false"}, {"CVAlarmEnabled", "false"}}},
        {"pinned cache", 0, {{cattr::CACHE_PINNED, 1}}, {{"SVOperationalStatus", "{2,32768}"}, {"SVPrimaryStatus", "1"}}},
        {"safe mode", 0, {{cattr::SAFE_MODE_BOOT, 1}}, {{"SVHealthState", "30"}, {"SVPrimaryStatus", "1"}}},
    };
    // The order of the rows matters. Modifications merge into the stored controller, so a value
    // lasts until a later row sets it again: LIBTYPE 0x1000000 from "rebuild rate of library 1"
    // hides CVRebuildRate until "rates settable" puts 0 back. A row that is moved or added must
    // set whatever it depends on.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        setControllerAttributes(row.ctrlId, row.changes);
        std::string const view = controllerView(row.ctrlId);
        for (auto const& e : row.expected)
            EXPECT_EQ(e.second, prop(view, e.first)) << e.first;
    }
    // With an empty product name the view falls back to a generic name. The "30" in it comes from
    // bus 3 and device 0, which the first row stored and no later row changed.
    setControllerText(0, cattr::PRODUCT_NAME, "");
    EXPECT_EQ("RAID Controller(30)", prop(controllerView(0), "ElementName"));
}

// Builds up two faults on controller 0, one after the other, without clearing the first, so that
// the second view has to choose between them.
TEST_F(ViewProvidersTest, ControllerViewRollsUpErrorOverDegraded) {
    // A degraded volume makes the volume summary "3".
    vxk::dtype::VirtualDisk* volume = nullptr;
    // There is no break, so the last volume of controller 0 is taken; the test needs just one,
    // whichever it is.
    for (auto* v : objectsOf<vxk::dtype::VirtualDisk>())
        if (dynamic_cast<vxk::dtype::InternalController*>(v->getTopLevelSystem())->getControllerId() == 0)
            volume = v;
    ASSERT_NE(nullptr, volume);
    modifyInts(volume, {{vxk::dtype::VirtualDisk::KEY_STATE, 2}});
    // One changed volume state moves four properties together: operational status 3, primary
    // status 2, the text "Degraded" and health state 10.
    std::string view = controllerView(0);
    EXPECT_EQ("{3}", prop(view, "SVOperationalStatus"));
    EXPECT_EQ("2", prop(view, "SVPrimaryStatus"));
    EXPECT_EQ("{Degraded}", prop(view, "SVStatusDescriptions"));
    EXPECT_EQ("10", prop(view, "SVHealthState"));
    // An unconfigured-bad drive listed before working ones makes the drive summary "6", which
    // wins over the degraded volume.
    vxk::dtype::PhysicalDrive* drive = storedDrive(0, 0);
    ASSERT_NE(nullptr, drive);
    // The volume is still degraded at this point. If the drive did not outrank it, the view would
    // keep the values checked above.
    modifyInts(drive, {{pdattr::FW_STATE, 1}});
    // The earlier text does not follow the change, so the view must be fetched again before the
    // second round of checks.
    view = controllerView(0);
    EXPECT_EQ("{6}", prop(view, "SVOperationalStatus"));
    EXPECT_EQ("3", prop(view, "SVPrimaryStatus"));
    EXPECT_EQ("{Error}", prop(view, "SVStatusDescriptions"));
    EXPECT_EQ("15", prop(view, "SVHealthState"));
}

TEST_F(ViewProvidersTest, ControllerViewShowsTheFlashCardBlockOnlyOnAFlashCard) {
    // Family 2 with PCI device 126 is a flash card; the initiator-target controller of the same
    // library family is not.
    setControllerAttributes(IR_ID, {{cattr::PCI_DEV_ID, 126}, {cattr::TL_CONTROLLER_TYPE, 1}, {cattr::TL_DD_STATUS, 4},
                                    {cattr::TL_AUX_POWER_PRESENT, 1}, {cattr::TL_LIFE_CURVE_STATUS, 2},
                                    {cattr::TL_SSD_LIFE_LEFT, 93}, {cattr::TL_TEMPERATURE, 41}, {254, 10},
                                    {255, 5}, {256, 70}, {257, 85}});
    std::string const flash = controllerView(IR_ID);
    // The table serves twice: these values are expected on the flash card, and the same property
    // names, apart from the controller type, are expected to be absent on the other controller.
    // The four thresholds differ (10, 5, 70, 85), so two swapped attributes would show.
    std::pair<const char*, const char*> const expected[] = {
        {"SVControllerType", "1"}, {"CVDDStatus", "4"}, {"CVAuxilaryPowerPresent", "1"},
        {"CVControllerLifeCurveStatus", "2"}, {"CVControllerSSDLifeLeft", "93"}, {"CVControllerTemperature", "41"},
        {"CVControllerLifeLeftWarningThreshold", "10"}, {"CVControllerLifeLeftErrorThreshold", "5"},
        {"CVControllerTemperatureWarningThreshold", "70"}, {"CVControllerTemperatureErrorThreshold", "85"}};
    for (auto const& e : expected)
        EXPECT_EQ(e.second, prop(flash, e.first)) << e.first;

    std::string const other = controllerView(IT_ID);
    EXPECT_EQ("2", prop(other, "SVControllerType"));
    for (auto const& e : expected) {
        // SVControllerType is left out because both controllers have one, 1 for the flash card and
        // 2 here.
        if (std::string(e.first) != "SVControllerType") {
            EXPECT_EQ("<absent>", prop(other, e.first)) << e.first;
        }
    }
}

TEST_F(ViewProvidersTest, ControllerViewLeavesOutAControllerItCannotDescribe) {
    // A Controller object that lacks most attributes: the others are still listed, a get fails.
    vxk::dtype::Controller* stored = nullptr;
    // Controller 1's record is needed only for its top-level system, under which the incomplete
    // record is placed.
    for (auto* c : objectsOf<vxk::dtype::Controller>())
        if (c->getValueAttributeInt(cattr::CONTROLLER_ID) == 1)
            stored = c;
    ASSERT_NE(nullptr, stored);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // The OID takes its length explicitly: "broken-ctl" has 10 characters, and both must
        // change together.
        auto* broken = new vxk::dtype::Controller(fwk::dtype::OID("broken-ctl", 10), stored->getTopLevelSystem());
        // The address is what a get selects by, so the request below does reach this record and
        // fails later, while the view is being built.
        broken->addAttribute(cattr::SAS_ADDRESS, new fwk::dtype::StringValue("500605B0000C0000"));
        broken->addAttribute(cattr::PERSONALITY, new fwk::dtype::IntegralValue(1));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, broken);
    });
    // The transaction has ended inside inTransaction(), so the enumeration runs with the
    // incomplete record already delivered.
    cimhost::Answer const all = instances("QVK_ControllerView");
    ASSERT_EQ(0, all.rc) << all.message;
    EXPECT_EQ(4u, all.items.size());
    // itemWith() gives an empty text when no item contains the fragment.
    EXPECT_EQ("", itemWith(all.items, "500605B0000C0000"));
    // Status 1 is the general CIM failure. It differs from the 6 for an unknown address: here the
    // controller is found but cannot be described.
    EXPECT_EQ(1, getStatus("QVK_ControllerView.SVDeviceID=\"500605B0000C0000\""));
}

// ---- disk drive view ----

TEST_F(ViewProvidersTest, DriveViewAgreesWithTheDiskExtentAndPackage) {
    std::string const sas = sasOf(0);
    std::string const view = driveView("252_0", sas);
    EXPECT_EQ("2", prop(view, "ResourceType"));
    EXPECT_EQ(sas, prop(view, "DDSystemName"));
    EXPECT_EQ("QVK_QuorvanHBA", prop(view, "DDSystemCreationClassName"));
    // The tag joins the controller's address and the drive's device id: 500605B000000000_252_0.
    EXPECT_EQ(sas + "_252_0", prop(view, "Tag"));
    EXPECT_EQ("Disk Drive_252_0", prop(view, "DDName"));
    cimhost::Answer const extents = instances("QVK_DiskExtent");
    ASSERT_EQ(0, extents.rc) << extents.message;
    // The fragment covers three keys, since a device id alone does not identify a drive across
    // controllers. It relies on the order in which the host prints the keys.
    std::string const extent = itemWith(extents.items, "DeviceID=\"252_0\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas);
    ASSERT_NE("", extent);
    // Without this check the comparison on the next line would also pass if both sides were
    // "<absent>".
    EXPECT_NE("<absent>", prop(view, "DDStoragePool_InstanceID"));
    EXPECT_EQ(prop(extent, "StoragePool_InstanceID"), prop(view, "DDStoragePool_InstanceID"));
    EXPECT_EQ(prop(extent, "ConsumableBlocks"), prop(view, "SEConsumableBlocks"));
    EXPECT_EQ(prop(extent, "BlockSize"), prop(view, "SEBlockSize"));

    // Every disk of every controller; the drives of the integrated-RAID family carry no SMART
    // flag (their allowed operations cannot be read) and are listed all the same.
    cimhost::Answer const all = instances("QVK_DiskDriveView");
    ASSERT_EQ(0, all.rc) << all.message;
    // The expected count is taken from the repository, so the check holds for whatever number of
    // drives the controllers bring.
    EXPECT_EQ(objectsOf<vxk::dtype::PhysicalDrive>().size(), all.items.size());
    std::string const integrated = itemWith(all.items, "DDSystemName=\"" + sasOf(IR_ID) + "\"");
    EXPECT_EQ("QVK_IntegratedRAIDController", prop(integrated, "DDSystemCreationClassName"));
    EXPECT_EQ("<absent>", prop(integrated, "SSDIsOnBoard"));

    // The device id exists on controller 0, but the view must belong to the named system. The next
    // line drops the underscore: "2520" must not be taken for "252_0".
    EXPECT_EQ(6, getStatus("QVK_DiskDriveView.DDDeviceID=\"252_0\",DDSystemName=\"" + sasOf(1) + "\""));
    EXPECT_EQ(6, getStatus("QVK_DiskDriveView.DDDeviceID=\"2520\",DDSystemName=\"" + sas + "\""));
    EXPECT_EQ(6, getStatus("QVK_DiskDriveView.DDSystemName=\"" + sas + "\""));  // no DDDeviceID: names no view
}

TEST_F(ViewProvidersTest, DriveViewMapsStatesSpeedsAndFlags) {
    // Like the controller table, with changes for the drive and for its controller kept apart.
    // Example: with PRED_FAIL_COUNT 3, state 24 reports status 5, but state 17 reports 6, so the
    // failed state outranks the predicted failure.
    struct Row {
        const char* name;
        std::vector<std::pair<int, long long>> drive;
        std::vector<std::pair<int, long long>> controller;
        std::vector<std::pair<const char*, const char*>> expected;
    } const rows[] = {
        {"link speed 1", {{pdattr::LINK_SPEED, 1}}, {}, {{"PDNegotiatedLinkSpeed", "0"}}},
        {"link speed 4", {{pdattr::LINK_SPEED, 4}}, {}, {{"PDNegotiatedLinkSpeed", "12 Gbps"}}},
        {"failing online", {{pdattr::PRED_FAIL_COUNT, 3}, {pdattr::FW_STATE, 24}}, {},
         {{"DDOperationalStatus", "{5}"}, {"HealthState", "5"}, {"Availability", "3"}, {"DiskStatus", "24"}}},
        {"failing failed", {{pdattr::PRED_FAIL_COUNT, 3}, {pdattr::FW_STATE, 17}}, {},
         {{"DDOperationalStatus", "{6}"}, {"HealthState", "25"}}},
        {"offline", {{pdattr::PRED_FAIL_COUNT, 0}, {pdattr::FW_STATE, 16}}, {},
         {{"DDOperationalStatus", "{10}"}, {"HealthState", "20"}, {"Availability", "1"}}},
        {"state 64", {{pdattr::FW_STATE, 64}}, {}, {{"HealthState", "<absent>"}, {"Availability", "1"}}},
        {"unconfigured good", {{pdattr::FW_STATE, 0}}, {}, {{"HealthState", "5"}, {"Availability", "19"}}},
        {"4096-byte blocks", {{pdattr::USER_DATA_BLOCK_SIZE, 4096}}, {}, {{"SEBlockSize", "4096"}}},
        {"520-byte blocks", {{pdattr::USER_DATA_BLOCK_SIZE, 520}}, {}, {{"SEBlockSize", "4096"}}},
        {"no emulation", {}, {{cattr::SUPPORT_EMULATED_DRIVES, 2}}, {{"IsEmulated", "<absent>"}}},
        {"emulation, none emulated", {{pdattr::EMULATED_BLOCK_SIZE, 0}}, {{cattr::SUPPORT_EMULATED_DRIVES, 1}},
         {{"IsEmulated", "false"}}},
        {"no security", {{pdattr::FDE_ENABLED, 0}, {pdattr::SECURED, 0}, {pdattr::LOCKED, 0}, {pdattr::FOREIGN_LOCK, 0}}, {},
         {{"FDESecurity", "{3}"}}},
        {"enabled and secured", {{pdattr::FDE_ENABLED, 1}, {pdattr::SECURED, 1}}, {}, {{"FDESecurity", "{8,9}"}}},
        {"no emergency spares", {{pdattr::FW_STATE, 24}}, {{cattr::SUPPORT_EMERGENCY_SPARES, 0}},
         {{"DDEmergencyHotSpare", "<absent>"}, {"DDCommissionedHotSpare", "<absent>"}}},
        {"commissioned online", {{pdattr::FW_STATE, 24}, {pdattr::COMMISSIONED_SPARE, 1}},
         {{cattr::SUPPORT_EMERGENCY_SPARES, 1}, {cattr::USE_GLOBAL_SPARES_FOR_EMERGENCY, 1}},
         {{"DDEmergencyHotSpare", "0"}, {"DDCommissionedHotSpare", "1"}}},
        {"global spare", {{pdattr::FW_STATE, 2}}, {{cattr::SUPPORT_EMERGENCY_SPARES, 1}, {cattr::USE_GLOBAL_SPARES_FOR_EMERGENCY, 1}},
         {{"DDEmergencyHotSpare", "1"}, {"DDCommissionedHotSpare", "<absent>"}}},
        {"solid state", {{pdattr::MEDIA_TYPE, 1}}, {}, {{"DDNominalRotationRate", "<absent>"}}},
        {"temperature", {{pdattr::MEDIA_TYPE, 0}, {pdattr::TEMPERATURE, 37}}, {{cattr::PD_OPS_SUPPORT_TEMPERATURE, 1}},
         {{"DDTemperature", "37"}, {"DDNominalRotationRate", "7200"}}},
    };
    vxk::dtype::PhysicalDrive* drive = storedDrive(0, 10);
    ASSERT_NE(nullptr, drive);
    // Values carry over from row to row here too. "enabled and secured" gives {8,9} with the two
    // lock flags still 0 from "no security"; "global spare" still has COMMISSIONED_SPARE 1 from
    // the row before, yet shows no commissioned spare in state 2; and "temperature" sets
    // MEDIA_TYPE back to 0, which brings the rotation rate back after "solid state".
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty list is skipped, so no modification event without attributes is delivered.
        if (!row.drive.empty())
            modifyInts(drive, row.drive);
        if (!row.controller.empty())
            setControllerAttributes(0, row.controller);
        // The second half of the name is the device id given to storedDrive(), so "252_10" is the
        // drive changed above.
        std::string const view = driveView("252_10", sasOf(0));
        for (auto const& e : row.expected)
            EXPECT_EQ(e.second, prop(view, e.first)) << e.first;
    }
}

TEST_F(ViewProvidersTest, DriveViewOfAHighAvailabilityPairIsNamedByTheClusterId) {
    std::string const cluster = "0123456789ABCDEF0123456789ABCDEF";
    setControllerText(0, cattr::CLUSTER_ID, cluster);
    setControllerAttributes(0, {{cattr::MAX_HA_NODES, 2}});
    // Once the cluster id names the system, the SAS address no longer finds the drive.
    EXPECT_EQ(6, getStatus("QVK_DiskDriveView.DDDeviceID=\"252_0\",DDSystemName=\"" + sasOf(0) + "\""));
    std::string const view = driveView("252_0", cluster);
    EXPECT_EQ(cluster, prop(view, "DDSystemName"));
    // Only the system name changes; the tag and the pool id are still built from the controller's
    // own SAS address.
    EXPECT_EQ(sasOf(0) + "_252_0", prop(view, "Tag"));
    // A find() result of 0 means that the pool id starts with this text; an absent property gives
    // npos and fails.
    EXPECT_EQ(0u, prop(view, "DDStoragePool_InstanceID").find(sasOf(0) + "_Storage Pool_"));
}

TEST_F(ViewProvidersTest, DriveViewShowsTheFlashAndSmartGroupsTheDriveHas) {
    // A flash card's drive with its flash-module values; a SMART drive of the controller line.
    setControllerAttributes(IR_ID, {{cattr::PCI_DEV_ID, 126}});
    std::vector<std::pair<int, long long>> flash;
    // Each attribute gets its own id as its value, so the printed number tells which attribute a
    // property was read from: SSDCage must show 86.
    for (int id = 85; id <= 96; ++id)
        flash.push_back({id, id});
    modifyInts(storedDrive(IR_ID, 2), flash);
    // Attribute 85 is set to 1 and not to its id, so SSDIsOnBoard reads "1" here against "85" on
    // the flash drive. The loop below starts at 89, which leaves the attributes behind SSDCage
    // (86) and SSDTemperature (88) unset.
    std::vector<std::pair<int, long long>> smart{{pdattr::SMART_SUPPORTED, 1}, {85, 1}};
    for (int id = 89; id <= 99; ++id)
        smart.push_back({id, id});
    modifyInts(storedDrive(0, 10), smart);
    // A SMART drive whose SMART data could not be read carries only the flag.
    modifyInts(storedDrive(0, 11), {{pdattr::SMART_SUPPORTED, 1}});

    std::string const onFlash = driveView("65535_2", sasOf(IR_ID));
    std::string const withSmart = driveView("252_10", sasOf(0));
    std::string const unread = driveView("252_11", sasOf(0));
    // Drive 1 is not changed by this test and is the control case without either group.
    std::string const neither = driveView("252_1", sasOf(0));
    struct Row {
        const char* property;
        const char* flash;
        const char* smart;
    } const rows[] = {{"SSDIsOnBoard", "85", "1"},       {"SSDCage", "86", "<absent>"},
                      {"SSDTemperature", "88", "<absent>"}, {"SSDLifeLeft", "91", "91"},
                      {"SSDLifeLeftErrorThreshold", "96", "96"}, {"SSDThermalThrottle", "<absent>", "97"},
                      {"SSDServiceable", "<absent>", "99"}};
    // Attributes 91 and 96 lie in both ranges, so life left and its error threshold show on both
    // drives; 97 and 99 are set only on the SMART drive, as the flash loop ends at 96.
    for (Row const& row : rows) {
        SCOPED_TRACE(row.property);
        EXPECT_EQ(row.flash, prop(onFlash, row.property));
        EXPECT_EQ(row.smart, prop(withSmart, row.property));
        EXPECT_EQ("<absent>", prop(neither, row.property));
        EXPECT_EQ("<absent>", prop(unread, row.property));
    }
    // Shows that the view of the unread drive was really returned, so the absent values above are
    // not those of a failed get.
    EXPECT_EQ("2", prop(unread, "ResourceType"));
}

TEST_F(ViewProvidersTest, DriveViewTakesOnlyAPoolOfTheDrivesOwnController) {
    // A pool of controller 1 that lists controller 0's unconfigured drive 10.
    vxk::dtype::PhysicalDrive* drive = storedDrive(0, 10);
    ASSERT_NE(nullptr, drive);
    // A pool lists its drives by descriptor text, so this text is what links the new pool to drive
    // 10.
    std::string const descriptor = drive->getValueAttributeStr(pdattr::DRIVE_DESCRIPTOR);
    // Used only for its top-level system, which makes controller 1 the owner of the pool.
    vxk::dtype::PhysicalDrive* other = storedDrive(1, 0);
    ASSERT_NE(nullptr, other);
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* pool = new vxk::dtype::Pool(fwk::dtype::OID("viewpool", 8), false, other->getTopLevelSystem());
        auto* drives = new fwk::dtype::CollectionAttribute();
        // The descriptor is that of controller 0's drive, though the pool belongs to controller 1.
        // A search that compared descriptors alone would therefore find this pool.
        drives->addElement(new fwk::dtype::StringValue(descriptor.c_str()));
        pool->addAttribute(vxk::dtype::Pool::KEY_DRIVES, drives);
        pool->addAttribute(vxk::dtype::Pool::KEY_POOL_OID, new fwk::dtype::StringValue("viewpool"));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, pool);
    });
    std::string const view = driveView("252_10", sasOf(0));
    // Both pool properties must stay out; either one showing "viewpool" data would mean that the
    // pool's owner was not compared with the drive's.
    EXPECT_EQ("<absent>", prop(view, "DDStoragePool_InstanceID"));
    EXPECT_EQ("<absent>", prop(view, "DDStoragePool_ID"));
}

} // namespace
} // namespace ctrltest
