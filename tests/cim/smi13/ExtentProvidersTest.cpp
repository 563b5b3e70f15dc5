// The extent composition providers (composite, component and free extents) through the CIM host
// stand-in, over the real storage adapter and the simulated card: the texts their neighbours pair
// them by, their sizes and statuses over RAID levels and drive states (on the card, and where a
// figure needs exact block counts, through stored objects changed as the event handler changes
// them), their keys, and the objects they cannot describe.

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/cim/smi13/TwinControllerRecords.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::inTransaction;
using cimtest::itemWith;
using cimtest::modifyInts;
using cimtest::objectsOf;
using cimtest::pathOf;
using cimtest::property;
using vxk::dtype::Array;
using vxk::dtype::InternalController;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;
namespace dl = cim::prov::smi13::dod::diskdrivelite;

// The items whose property `name` is `value`.
std::vector<std::string> withProperty(const std::vector<std::string>& items, const std::string& name,
                                      const std::string& value) {
    std::vector<std::string> found;
    for (auto const& item : items)
        if (property(item, name) == value)
            found.push_back(item);
    return found;
}

std::string sasOf(unsigned controllerId) { return InternalController::getControllerSasAddress(controllerId); }

InternalController* controllerOf(fwk::dtype::RepositoryObject* object) {
    return dynamic_cast<InternalController*>(object->getTopLevelSystem());
}

// The drive of device id `device` on controller `controllerId`.
PhysicalDrive* driveOf(unsigned controllerId, long long device) {
    for (PhysicalDrive* drive : objectsOf<PhysicalDrive>())
        if (controllerOf(drive)->getControllerId() == controllerId &&
            drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID) == device)
            return drive;
    return nullptr;
}

// The array of reference `ref` on controller `controllerId`, and its pool.
Array* arrayOf(unsigned controllerId, long long ref) {
    for (Array* array : objectsOf<Array>())
        if (controllerOf(array)->getControllerId() == controllerId && array->getValueAttributeInt(Array::KEY_ARRAY_REF) == ref)
            return array;
    return nullptr;
}
Pool* poolOf(Array* array) {
    std::string const oid = array->getValueAttributeStr(Array::KEY_POOL_OID);
    for (Pool* pool : objectsOf<Pool>())
        if (pool->getValueAttributeStr(Pool::KEY_POOL_OID) == oid)
            return pool;
    return nullptr;
}

// The first free region of an array: its start and its blocks per drive.
std::pair<long long, long long> firstHoleOf(Array* array) {
    fwk::rep::RepositoryReadLock lock;
    fwk::dtype::CollectionIterator it(*array->getCollectionAttribute(Array::KEY_FREE_INFO));
    fwk::dtype::TupleAttribute* hole = it.nextTuple();
    if (hole == nullptr)
        return {-1, -1};
    return {hole->getIntValue(Array::KEY_START_BLOCK), hole->getIntValue(Array::KEY_NUM_BLOCKS)};
}

// Changes a text attribute of a stored object through a modification event.
template <class T>
void modifyText(T* object, int key, const std::string& text) {
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* change = new T(object->getOID(), object->getTopLevelSystem());
        change->addAttribute(key, new fwk::dtype::StringValue(text.c_str()));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
}

// Gives an array the drive of device id `device` as one more member, through a modification event.
void addMember(Array* array, long long device) {
    inTransaction([&](fwk::dvapi::TransactionId id) {
        auto* change = new Array(array->getOID(), array->getTopLevelSystem());
        fwk::dtype::CollectionAttribute* members;
        {
            fwk::rep::RepositoryReadLock lock;
            members = array->getCollectionAttribute(Array::KEY_PD)->deepCopy();
        }
        auto* row = new fwk::dtype::TupleAttribute();
        row->addElement(Array::KEY_PD_DEVICE_ID, new fwk::dtype::IntegralValue(device));
        members->addElement(row);
        change->addAttribute(Array::KEY_PD, members);
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
}

class ExtentProvidersTest : public cimtest::SimCardHostTest {
protected:
    // The host starts in each test, over the card's topology (the built-in one unless the test
    // loaded another).
    void SetUp() override { m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>(); }
    void start(const char* topology = nullptr) {
        if (topology != nullptr) {
            ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology))
                << adaptertest::SimCard::get().lastError();
        }
        startHost();
    }
    std::vector<std::string> instances(const std::string& className) {
        cimhost::Answer const a = m_Host->enumerateInstances("root/qvk:" + className);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items;
    }
    // The one instance of `className` whose `name` is `value` ("" when there is not exactly one).
    std::string one(const std::string& className, const std::string& name, const std::string& value) {
        std::vector<std::string> const found = withProperty(instances(className), name, value);
        EXPECT_EQ(1u, found.size()) << className << " " << name << "=" << value;
        return found.size() == 1 ? found.front() : std::string();
    }
    std::string get(const std::string& path, int* rc = nullptr) {
        cimhost::Answer const a = m_Host->getInstance(path);
        if (rc != nullptr)
            *rc = a.rc;
        return a.items.empty() ? std::string() : a.items.front();
    }
    // The composite extent of an array, read with its DeviceID.
    std::string compositeOf(Array* array) {
        unsigned const id = controllerOf(array)->getControllerId();
        std::string const deviceId = sasOf(id) + "_Array_" + array->getValueAttributeStr(Array::KEY_ARRAY_OID);
        return get("root/qvk:QVK_StoragePoolCompositeExtent.DeviceID=\"" + deviceId + "\",SystemName=\"" + sasOf(id) +
                   "\"");
    }
    std::string componentOf(unsigned controllerId, const std::string& deviceId) {
        return get("root/qvk:QVK_ComponentExtent.DeviceID=\"" + deviceId + "\",SystemName=\"" + sasOf(controllerId) + "\"");
    }
    std::string freeOf(Pool* pool, const std::string& index = "0") {
        return get("root/qvk:QVK_FreeExtent.DeviceID=\"StoragePool_" + pool->getValueAttributeStr(Pool::KEY_POOL_OID) + "_" +
                   index + "\",SystemName=\"" + sasOf(controllerOf(pool)->getControllerId()) + "\"");
    }
};

// ---- the built-in card: every extent named as its neighbours name it ----

TEST_F(ExtentProvidersTest, ExtentsOfTheBuiltInCardCarryTheTextsTheirNeighboursPairBy) {
    start();
    std::string const sas = sasOf(0);
    ASSERT_EQ("500605B000000000", sas);
    std::vector<std::string> const pools = instances("QVK_StoragePool");
    std::vector<std::string> const composites = instances("QVK_StoragePoolCompositeExtent");
    std::vector<std::string> const disks = instances("QVK_DiskExtent");

    // A component extent per drive of arrays 0 and 1 (drives 0-5), tied to its disk extent, pool
    // and composite extent; the integrated-RAID controller's pooled drives under its own class word.
    std::vector<std::string> const all = instances("QVK_ComponentExtent");
    std::string const integrated = "500605B0000A0000";
    std::vector<std::string> const others = withProperty(all, "SystemName", integrated);
    EXPECT_FALSE(others.empty());
    for (auto const& component : others) {
        EXPECT_EQ("QVK_IntegratedRAID", property(component, "SystemCreationClassName"));
        EXPECT_EQ(0u, property(component, "ExtendedDeviceID").find(integrated + "_Array_"));
        EXPECT_EQ(1u, withProperty(disks, "Tag", property(component, "Tag")).size());
    }
    std::vector<std::string> const components = withProperty(all, "SystemName", sas);
    EXPECT_EQ(all.size(), components.size() + others.size());
    std::vector<std::string> ids;
    for (auto const& component : components) {
        std::string const id = property(component, "DeviceID");
        SCOPED_TRACE(id);
        ids.push_back(id);
        EXPECT_EQ("QVK_QuorvanHBA", property(component, "SystemCreationClassName"));
        EXPECT_EQ(sas + "_" + id, property(component, "Tag"));
        EXPECT_EQ(1u, withProperty(disks, "Tag", property(component, "Tag")).size());
        EXPECT_EQ(1u, withProperty(pools, "InstanceID", property(component, "InstanceID")).size());
        EXPECT_EQ(1u, withProperty(composites, "DeviceID", property(component, "ExtendedDeviceID")).size());
        EXPECT_EQ(0u, property(component, "ExtendedDeviceID").find(sas + "_Array_"));
        EXPECT_EQ("<absent>", property(component, "IsEmulated"));  // the controller has no emulated drives
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<std::string>{"252_0", "252_1", "252_2", "252_3", "252_4", "252_5"}), ids);

    // Composite extents of the controller-line controller only, each tied to its pool.
    ASSERT_EQ(2u, composites.size());
    for (auto const& composite : composites) {
        SCOPED_TRACE(pathOf(composite));
        EXPECT_EQ(sas, property(composite, "SystemName"));
        EXPECT_FALSE(contains(composite, "500605B0000A0000"));
        std::string const pool = property(composite, "StoragePool_InstanceID");
        ASSERT_EQ(1u, withProperty(pools, "InstanceID", pool).size());
        std::string const prefix = sas + "_Storage Pool_";
        ASSERT_EQ(0u, pool.find(prefix));
        EXPECT_EQ("Pool_" + pool.substr(prefix.size()), property(composite, "CompositeExtent_InstanceID"));
    }

    // A free extent per pool of the controller: its first hole, on 512-byte drives, with the
    // controller's hot spare.
    std::vector<std::string> const free = instances("QVK_FreeExtent");
    for (auto const& pool : withProperty(pools, "Primordial", "false")) {
        std::string const poolId = property(pool, "InstanceID");
        if (poolId.find(sas) != 0)
            continue;
        SCOPED_TRACE(poolId);
        std::string const oid = poolId.substr((sas + "_Storage Pool_").size());
        std::vector<std::string> const mine = withProperty(free, "StoragePool_InstanceID", poolId);
        ASSERT_EQ(1u, mine.size());
        std::string const& extent = mine.front();
        EXPECT_EQ("StoragePool_" + oid + "_0", property(extent, "DeviceID"));
        EXPECT_EQ("true", property(extent, "Primordial"));
        EXPECT_EQ("512", property(extent, "BlockSize"));
        EXPECT_EQ("{13}", property(extent, "ExtentStatus"));
        // The pool offers exactly these free extents.
        cimhost::Answer const offered = m_Host->invokeMethod(pathOf(pool), "GetAvailableExtents", {});
        ASSERT_EQ(0, offered.rc) << offered.message;
        ASSERT_EQ(2u, offered.items.size());
        EXPECT_EQ("return = 0", offered.items[0]);
        EXPECT_EQ("out AvailableExtents = {" + pathOf(extent) + "}", offered.items[1]);
        // SystemName is compared letter for letter.
        std::string lower = pathOf(extent);
        lower.replace(lower.find(sas), sas.size(), "500605b000000000");
        int rc = 0;
        get(lower, &rc);
        EXPECT_EQ(6, rc);
    }
}

// A controller's SAS address is that of the Controller object of its id in its own system. Records
// of the same id in other controllers' systems as well (controller ids that are not unique across
// systems) change nothing an extent class lists: each names its controller by its own record, as
// the disk extents do.
TEST_F(ExtentProvidersTest, ExtentsNameTheirControllerByTheRecordOfItsOwnSystem) {
    start();
    const char* const classes[] = {"QVK_ComponentExtent", "QVK_StoragePoolCompositeExtent", "QVK_FreeExtent",
                                   "QVK_DiskExtent"};
    std::map<std::string, std::vector<std::string>> before;
    for (const char* className : classes)
        before[className] = instances(className);
    // Each controller also has a record in every other controller's system, with an address of
    // its own: whichever system a query over every system asks first, the controllers of the
    // others have another system's record as the first of their id.
    cimtest::TwinRecords const twins = cimtest::addTwinControllerRecords();
    ASSERT_LT(1u, twins.controllers);
    ASSERT_EQ(twins.controllers - 1, twins.twinFirst);
    for (const char* className : classes) {
        SCOPED_TRACE(className);
        EXPECT_FALSE(before[className].empty());
        EXPECT_EQ(before[className], instances(className));
    }
}

// ---- composite extents: the figures of the RAID levels ----

TEST_F(ExtentProvidersTest, CompositeFiguresFollowThePoolsRaidLevel) {
    start();
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    Pool* pool = poolOf(array);
    ASSERT_NE(nullptr, pool);
    struct Row {
        const char* name;
        long long raidLevel;
        long long drives;
        long long total;
        long long used;
        const char* blocks;
        const char* consumable;
        const char* dataRedundancy;
        const char* packageRedundancy;
        const char* noSinglePointOfFailure;
    } const rows[] = {
        {"RAID 5 of 4 drives", 5, 4, 800, 400, "600", "300", "1", "1", "true"},
        {"RAID 5 of 3, dividing first", 5, 3, 100, 0, "66", "66", "1", "1", "true"},
        {"RAID 1 halves, rounding down", 1, 2, 101, 0, "50", "50", "2", "1", "true"},
        {"RAID 6 of 4", 6, 4, 800, 400, "400", "200", "1", "2", "true"},
        {"RAID 10 halves", 10, 2, 800, 400, "400", "200", "2", "1", "true"},
        {"RAID 50 per span as 5", 50, 3, 90, 30, "60", "40", "1", "1", "true"},
        {"RAID 60 per span as 6", 60, 4, 800, 0, "400", "400", "1", "2", "true"},
        {"RAID 60 with no room for its parity", 60, 2, 800, 400, "0", "0", "1", "2", "true"},
        {"RAID 50 of one drive", 50, 1, 800, 0, "0", "0", "1", "1", "true"},
        {"RAID 0 keeps all", 0, 4, 800, 400, "800", "400", "1", "0", "false"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        modifyInts(pool, {{Pool::KEY_RAID_LEVEL, row.raidLevel}});
        modifyInts(array, {{Array::KEY_NUM_DRIVES, row.drives}, {Array::KEY_TOTAL_BLOCKS, row.total},
                           {Array::KEY_USED_BLOCKS, row.used}});
        std::string const composite = compositeOf(array);
        ASSERT_NE("", composite);
        EXPECT_EQ(row.blocks, property(composite, "NumberOfBlocks"));
        EXPECT_EQ(row.consumable, property(composite, "ConsumableBlocks"));
        EXPECT_EQ(row.dataRedundancy, property(composite, "DataRedundancy"));
        EXPECT_EQ(row.packageRedundancy, property(composite, "PackageRedundancy"));
        EXPECT_EQ(row.noSinglePointOfFailure, property(composite, "NoSinglePointOfFailure"));
        EXPECT_EQ("4", property(composite, "ExtentStripeLength"));
    }
    // An array that reports no drives is shown by its identity alone: nothing is left empty.
    modifyInts(array, {{Array::KEY_NUM_DRIVES, 0}});
    std::string const bare = compositeOf(array);
    ASSERT_NE("", bare);
    EXPECT_EQ("Array_0", property(bare, "ElementName"));
    EXPECT_EQ("false", property(bare, "Primordial"));
    EXPECT_NE("<absent>", property(bare, "StoragePool_InstanceID"));
    for (const char* left : {"NumberOfBlocks", "ConsumableBlocks", "BlockSize", "HealthState", "OperationalStatus",
                             "ExtentStatus", "CompositeExtent_InstanceID", "IsConcatenated", "DataRedundancy"})
        EXPECT_EQ("<absent>", property(bare, left)) << left;
}

// ---- drive states on the component extent and the composite extent of their pool ----

TEST_F(ExtentProvidersTest, DriveStatesShowOnTheirExtents) {
    start();
    // Drive 1 of array 0 (a RAID 5 pool of four drives) takes each state in turn.
    PhysicalDrive* drive = driveOf(0, 1);
    ASSERT_NE(nullptr, drive);
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    struct Row {
        long long fwState;
        const char* extentStatus;
        const char* operationalStatus;
        const char* health;
        const char* compositeStatus;
        const char* compositeHealth;
    } const rows[] = {
        {2, "{13}", "{2}", "5", "{2}", "<absent>"},
        {20, "{11}", "{2}", "10", "{11}", "10"},
        {16, "{2}", "{10}", "20", "{2}", "20"},
        {17, "{2}", "{3}", "25", "{2}", "20"},
        {1, "{2}", "{3}", "15", "{2}", "<absent>"},
        {6, "{6}", "{2}", "<absent>", "{6}", "<absent>"},
        {24, "{2}", "{2}", "5", "{2}", "5"},
        {32, "{2}", "{2}", "10", "{2}", "10"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE("fwState " + std::to_string(row.fwState));
        modifyInts(drive, {{dl::pdattr::FW_STATE, row.fwState}});
        std::string const component = componentOf(0, "252_1");
        ASSERT_NE("", component);
        EXPECT_EQ(row.extentStatus, property(component, "ExtentStatus"));
        EXPECT_EQ(row.operationalStatus, property(component, "OperationalStatus"));
        EXPECT_EQ(row.health, property(component, "HealthState"));
        std::string const composite = compositeOf(array);
        EXPECT_EQ(row.compositeStatus, property(composite, "ExtentStatus"));
        EXPECT_EQ(row.compositeHealth, property(composite, "HealthState"));
    }
    // RAID 5 counts offline and failed drives each on its own: one of each is a major failure,
    // two of one kind a critical one.
    modifyInts(drive, {{dl::pdattr::FW_STATE, 16}});
    modifyInts(driveOf(0, 2), {{dl::pdattr::FW_STATE, 17}});
    EXPECT_EQ("20", property(compositeOf(array), "HealthState"));
    modifyInts(driveOf(0, 2), {{dl::pdattr::FW_STATE, 16}});
    EXPECT_EQ("25", property(compositeOf(array), "HealthState"));
}

// A disk extent listing keeps each extent's instance until a commit: a change committed to the
// drive, to its spares or to its controller's inventory object shows in the next listing, whatever
// listing came before, and a listing with no commit since the one before answers the same.
TEST_F(ExtentProvidersTest, ADiskExtentListingShowsEveryChangeCommittedSinceTheListingBefore) {
    start();
    std::string const sas = sasOf(0);
    PhysicalDrive* drive = driveOf(0, 1);
    ASSERT_NE(nullptr, drive);
    // Controller 0's inventory object: the commits below modify it in place.
    vxk::dtype::Controller* const inventory =
        cimtest::firstWithInt<vxk::dtype::Controller>(vxk::dtype::Controller::KEY_CONTROLLER_ID, 0);
    ASSERT_NE(nullptr, inventory);
    auto extent = [&]() { return itemWith(instances("QVK_DiskExtent"), "DeviceID=\"252_1\""); };
    std::string const before = extent();
    ASSERT_NE("", before);
    EXPECT_EQ(before, extent());
    // A dedicated spare of the drive, made or removed by a row.
    enum class SpareChange { NONE, ADDED, REMOVED };
    fwk::dtype::OID const spareOid("spare-of-252_1", 14);
    struct Row {
        const char* name;
        std::vector<std::pair<int, long long>> drive;
        std::vector<std::pair<int, long long>> controller;
        const char* property;
        std::string shown;  // "<absent>" when the listing leaves the property out
        SpareChange spare = SpareChange::NONE;
    } const rows[] = {
        {"drive failed", {{dl::pdattr::FW_STATE, 17}}, {}, "OperationalStatus", "{6}"},
        {"drive offline", {{dl::pdattr::FW_STATE, 16}}, {}, "OperationalStatus", "{10}"},
        {"predictive failure", {{dl::pdattr::FW_STATE, 24}, {dl::pdattr::PRED_FAIL_COUNT, 2}}, {}, "OperationalStatus",
         "{5}"},
        {"size", {{dl::pdattr::RAW_SIZE, 123456}}, {}, "NumberOfBlocks", "123456"},
        {"emulation supported", {{dl::pdattr::EMULATED_BLOCK_SIZE, 4096}}, {{dl::ctrlattr::SUPPORT_EMULATED_DRIVES, 1}},
         "IsEmulated", "true"},
        {"emulation not supported", {}, {{dl::ctrlattr::SUPPORT_EMULATED_DRIVES, 0}}, "IsEmulated", "<absent>"},
        {"hot spare", {{dl::pdattr::FW_STATE, 2}, {dl::pdattr::PRED_FAIL_COUNT, 0}}, {}, "SpareRedundancySet_InstanceID",
         sas + "_Global Redundancy Set1"},
        {"a dedicated spare of the drive", {}, {}, "SpareRedundancySet_InstanceID", sas + "_Local Redundancy Set_1",
         SpareChange::ADDED},
        {"its dedicated spare removed", {}, {}, "SpareRedundancySet_InstanceID", sas + "_Global Redundancy Set1",
         SpareChange::REMOVED},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.drive.empty())
            modifyInts(drive, row.drive);
        if (!row.controller.empty())
            modifyInts(inventory, row.controller);
        if (row.spare != SpareChange::NONE) {
            inTransaction([&](fwk::dvapi::TransactionId id) {
                auto* spare = new vxk::dtype::Spare(spareOid, drive->getTopLevelSystem());
                if (row.spare == SpareChange::REMOVED) {
                    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, spare);
                    return;
                }
                spare->addAttribute(vxk::dtype::Spare::KEY_DEVICE_ID, new fwk::dtype::IntegralValue(1));
                spare->addAttribute(vxk::dtype::Spare::KEY_IS_DEDICATED, new fwk::dtype::IntegralValue(1));
                fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, spare);
            });
        }
        std::string const listed = extent();
        EXPECT_EQ(row.shown, property(listed, row.property)) << listed;
        EXPECT_EQ(listed, extent());
        EXPECT_EQ(listed, get(pathOf(listed)));
    }
}

// ---- disk extents: where a drive sits ----

// The composite and free extents roll up the states of the volumes on their arrays. What volumes
// lie on a controller's arrays is kept between requests: a commit that takes every volume of
// controller 0 offline, then one that brings each back, is seen by the next request.
TEST_F(ExtentProvidersTest, CompositeAndFreeExtentsFollowTheCommitsToTheirVolumesStates) {
    start();
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    Pool* pool = poolOf(array);
    ASSERT_NE(nullptr, pool);
    std::vector<std::pair<vxk::dtype::VirtualDisk*, long long>> volumes;
    for (vxk::dtype::VirtualDisk* volume : objectsOf<vxk::dtype::VirtualDisk>())
        if (controllerOf(volume)->getControllerId() == 0)
            volumes.emplace_back(volume, volume->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_STATE));
    ASSERT_FALSE(volumes.empty());
    auto shown = [&]() {
        return property(compositeOf(array), "OperationalStatus") + " " + property(freeOf(pool), "HealthState");
    };
    std::string const before = shown();
    ASSERT_EQ(std::string::npos, before.find("<absent>")) << before;
    for (auto const& v : volumes)
        modifyInts(v.first, {{vxk::dtype::VirtualDisk::KEY_STATE, 0}});
    std::string const offline = shown();
    EXPECT_NE(before, offline);
    for (auto const& v : volumes)
        modifyInts(v.first, {{vxk::dtype::VirtualDisk::KEY_STATE, v.second}});
    EXPECT_EQ(before, shown());
}

// A disk extent names the array and the pool that hold its drive. Where a controller's drives sit
// is kept between requests: a commit that gives the drive to an array, then to a pool, is seen by
// the next request.
TEST_F(ExtentProvidersTest, ADiskExtentFollowsTheCommitsThatPlaceItsDrive) {
    start();
    std::string const sas = sasOf(0);
    // An unconfigured drive of controller 0 that no array or pool holds.
    PhysicalDrive* drive = nullptr;
    for (PhysicalDrive* candidate : objectsOf<PhysicalDrive>())
        if (controllerOf(candidate)->getControllerId() == 0 && candidate->getValueAttributeInt(dl::pdattr::FW_STATE) == 0 &&
            Pool::getPoolForDrive(candidate->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)) == nullptr) {
            drive = candidate;
            break;
        }
    ASSERT_NE(nullptr, drive);
    long long const device = drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID);
    std::string const deviceId = drive->getValueAttributeStr(dl::pdattr::ENCL_DEVICE_ID) + "_" + std::to_string(device);
    std::string const descriptor = drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR);
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    std::string const arrayRef = array->getValueAttributeStr(Array::KEY_ARRAY_REF);
    std::string const arrayPool = array->getValueAttributeStr(Array::KEY_POOL_OID);
    auto extent = [&]() { return itemWith(instances("QVK_DiskExtent"), "DeviceID=\"" + deviceId + "\""); };
    std::string const before = extent();
    ASSERT_NE("", before);
    std::string const parent = property(before, "ParentStoragePool_InstanceID");
    EXPECT_EQ(parent, property(before, "StoragePool_InstanceID"));
    EXPECT_EQ(parent, property(before, "StorageRedundancySet_InstanceID"));
    EXPECT_EQ(before, get(pathOf(before)));

    // Array 0 takes the drive as one more member.
    addMember(array, device);
    std::string const inArray = extent();
    EXPECT_EQ(sas + "_Storage Pool_" + arrayPool, property(inArray, "StoragePool_InstanceID"));
    EXPECT_NE(parent, property(inArray, "StorageRedundancySet_InstanceID"));
    EXPECT_EQ(arrayRef, property(inArray, "StorageRedundancySet_InstanceID").substr(
                            property(inArray, "StorageRedundancySet_InstanceID").size() - arrayRef.size()));
    EXPECT_EQ(inArray, get(pathOf(inArray)));
    int rc = 0;
    get("root/qvk:QVK_ComponentExtent.DeviceID=\"" + deviceId + "\",SystemName=\"" + sas + "\"", &rc);
    EXPECT_EQ(6, rc) << "a drive in no pool has no component extent";

    // A new pool lists the drive: the extent names that pool, and the drive's component extent,
    // now there, names the pool and array 0.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        std::string const oidText = "testpool-placed";
        auto* pool = new Pool(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), false,
                              drive->getTopLevelSystem());
        auto* drives = new fwk::dtype::CollectionAttribute();
        drives->addElement(new fwk::dtype::StringValue(descriptor.c_str()));
        pool->addAttribute(Pool::KEY_DRIVES, drives);
        pool->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
        pool->addAttribute(Pool::KEY_POOL_OID, new fwk::dtype::StringValue(oidText.c_str()));
        pool->addAttribute(Pool::KEY_POOL_NAME, new fwk::dtype::StringValue("placed"));
        pool->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(0));
        pool->addAttribute(Pool::KEY_SPAN_DEPTH, new fwk::dtype::IntegralValue(1));
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, pool);
    });
    std::string const inPool = extent();
    EXPECT_EQ(sas + "_Storage Pool_testpool-placed", property(inPool, "StoragePool_InstanceID"));
    EXPECT_EQ(inPool, get(pathOf(inPool)));
    std::string const component = componentOf(0, deviceId);
    EXPECT_EQ(sas + "_Storage Pool_testpool-placed", property(component, "InstanceID"));
    EXPECT_EQ(sas + "_Array_" + array->getValueAttributeStr(Array::KEY_ARRAY_OID), property(component, "ExtendedDeviceID"));
    cimhost::Answer const beside = m_Host->associatorNames(
        "root/qvk:QVK_StoragePool.InstanceID=\"" + sas + "_Storage Pool_testpool-placed\"", "QVK_ConcreteComponent",
        nullptr, nullptr, nullptr);
    ASSERT_EQ(0, beside.rc) << beside.message;
    EXPECT_EQ(1u, std::count_if(beside.items.begin(), beside.items.end(), [&](const std::string& name) {
                  return contains(name, "QVK_ComponentExtent") && contains(name, "DeviceID=\"" + deviceId + "\"");
              }));
}

// A pool's association request finds the composite, disk and component extents of its pool OID
// through the controller's pools and arrays by pool OID, kept between requests until a commit: an
// array a commit gives to the pool, with a drive it takes in, and a pool a commit gives a new OID
// are found by the next request.
TEST_F(ExtentProvidersTest, APoolsAssociationsFindTheArraysAndPoolsCommitsGiveItsOid) {
    start();
    std::string const sas = sasOf(0);
    Array* mine = arrayOf(0, 0);
    Array* other = arrayOf(0, 1);
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, other);
    Pool* pool = poolOf(mine);
    Pool* otherPool = poolOf(other);
    ASSERT_NE(nullptr, pool);
    ASSERT_NE(nullptr, otherPool);
    ASSERT_NE(pool, otherPool);
    std::vector<PhysicalDrive*> unconfigured;
    for (PhysicalDrive* candidate : objectsOf<PhysicalDrive>())
        if (controllerOf(candidate)->getControllerId() == 0 && candidate->getValueAttributeInt(dl::pdattr::FW_STATE) == 0 &&
            Pool::getPoolForDrive(candidate->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)) == nullptr)
            unconfigured.push_back(candidate);
    ASSERT_FALSE(unconfigured.empty());
    auto const diskId = [](PhysicalDrive* drive) {
        return "DeviceID=\"" + drive->getValueAttributeStr(dl::pdattr::ENCL_DEVICE_ID) + "_" +
               drive->getValueAttributeStr(dl::pdattr::REF_DEVICE_ID) + "\"";
    };
    // The far ends of the pool, of the one class when given (a made pool lacks what other classes
    // read of it).
    auto const named = [&](const std::string& poolOid, const char* resultClass = nullptr) {
        cimhost::Answer const a = m_Host->associatorNames(
            "root/qvk:QVK_StoragePool.InstanceID=\"" + sas + "_Storage Pool_" + poolOid + "\"", nullptr, resultClass,
            nullptr, nullptr);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items;
    };
    auto const count = [](const std::vector<std::string>& names, const std::string& className, const std::string& key) {
        return std::count_if(names.begin(), names.end(), [&](const std::string& name) {
            return contains(name, className + ".") && contains(name, key);
        });
    };
    std::string const poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    std::string const otherComposite = "DeviceID=\"" + sas + "_Array_" + other->getValueAttributeStr(Array::KEY_ARRAY_OID) + "\"";
    std::string const mineComposite = "DeviceID=\"" + sas + "_Array_" + mine->getValueAttributeStr(Array::KEY_ARRAY_OID) + "\"";
    // A composite extent of the pool is a far end twice: of QVK_ConcreteComponent and of
    // QVK_ConcreteIdentity.
    std::vector<std::string> const before = named(poolOid);
    EXPECT_EQ(2, count(before, "QVK_StoragePoolCompositeExtent", mineComposite));
    EXPECT_EQ(0, count(before, "QVK_StoragePoolCompositeExtent", otherComposite));

    // The other array takes an unconfigured drive in and then the pool's OID: its composite extent and
    // the drive's disk extent (which names the pool of the array holding it) belong to the pool now.
    PhysicalDrive* joined = unconfigured[0];
    addMember(other, joined->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID));
    EXPECT_EQ(0, count(named(poolOid), "QVK_DiskExtent", diskId(joined)));
    modifyText(other, Array::KEY_POOL_OID, poolOid);
    std::vector<std::string> const given = named(poolOid);
    EXPECT_EQ(2, count(given, "QVK_StoragePoolCompositeExtent", mineComposite));
    EXPECT_EQ(2, count(given, "QVK_StoragePoolCompositeExtent", otherComposite));
    EXPECT_EQ(1, count(given, "QVK_DiskExtent", diskId(joined)));

    // The other pool takes a new OID: the disk and component extents of the drives its list holds
    // are found by that OID.
    std::vector<PhysicalDrive*> listed;
    {
        std::vector<long long> devices;
        {
            fwk::rep::RepositoryReadLock lock;
            fwk::dtype::CollectionIterator it(*other->getCollectionAttribute(Array::KEY_PD));
            while (fwk::dtype::TupleAttribute* row = it.nextTuple())
                devices.push_back(row->getIntValue(Array::KEY_PD_DEVICE_ID));
        }
        for (long long device : devices)
            if (device != joined->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID))
                listed.push_back(driveOf(0, device));
    }
    ASSERT_FALSE(listed.empty());
    std::string const renamed = "renamed-pool";
    modifyText(otherPool, Pool::KEY_POOL_OID, renamed);
    std::vector<std::string> const disks = named(renamed, "QVK_DiskExtent");
    std::vector<std::string> const components = named(renamed, "QVK_ComponentExtent");
    for (PhysicalDrive* drive : listed) {
        ASSERT_NE(nullptr, drive);
        SCOPED_TRACE(diskId(drive));
        EXPECT_EQ(1, count(disks, "QVK_DiskExtent", diskId(drive)));
        EXPECT_EQ(1, count(components, "QVK_ComponentExtent", diskId(drive)));
    }
    EXPECT_EQ(0, count(disks, "QVK_DiskExtent", diskId(joined)));
}

// A pool whose pool OID cannot be read (the attribute is missing), beside the pool a request
// names: that pool is named by no pool OID, and each class still finds the named pool's extents
// through the pools and arrays by pool OID. The association answers the same, whether the made
// pool lists no drive or is the first pool of one.
TEST_F(ExtentProvidersTest, APoolsAssociationsAnswerAlikeBesideAPoolWithoutAPoolOid) {
    start();
    std::string const sas = sasOf(0);
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    Pool* pool = poolOf(array);
    ASSERT_NE(nullptr, pool);
    std::string const root = "root/qvk:QVK_StoragePool.InstanceID=\"" + sas + "_Storage Pool_" +
                             pool->getValueAttributeStr(Pool::KEY_POOL_OID) + "\"";
    PhysicalDrive* unconfigured = nullptr;
    for (PhysicalDrive* candidate : objectsOf<PhysicalDrive>())
        if (controllerOf(candidate)->getControllerId() == 0 && candidate->getValueAttributeInt(dl::pdattr::FW_STATE) == 0 &&
            Pool::getPoolForDrive(candidate->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)) == nullptr)
            unconfigured = candidate;
    ASSERT_NE(nullptr, unconfigured);
    const char* const classes[] = {"QVK_DiskExtent", "QVK_ComponentExtent", "QVK_FreeExtent",
                                   "QVK_StoragePoolCompositeExtent"};
    auto const farEnds = [&](const char* resultClass) {
        cimhost::Answer const a = m_Host->associatorNames(root, nullptr, resultClass, nullptr, nullptr);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items;
    };
    std::map<std::string, std::vector<std::string>> before;
    for (const char* className : classes) {
        before[className] = farEnds(className);
        EXPECT_FALSE(before[className].empty()) << className;
    }
    struct Row {
        const char* name;
        const char* oid;
        bool listsDrive;
    } const rows[] = {
        {"a pool without a pool OID", "oidless", false},
        {"the first pool of a drive, without a pool OID", "oidless-placing", true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        inTransaction([&](fwk::dvapi::TransactionId id) {
            std::string const oidText = row.oid;
            auto* made = new Pool(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), false,
                                  array->getTopLevelSystem());
            auto* drives = new fwk::dtype::CollectionAttribute();
            if (row.listsDrive)
                drives->addElement(
                    new fwk::dtype::StringValue(unconfigured->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR).c_str()));
            made->addAttribute(Pool::KEY_DRIVES, drives);
            made->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, made);
        });
        // Each class finds the named pool's extents through the pools by pool OID, which never
        // name one without a pool OID: none is listed instead.
        env::Trace::setLevel(env::TRACE_INFO, env::DEVICE_ALL);
        std::size_t const logged = envtest::logLines().size();
        for (const char* className : classes) {
            SCOPED_TRACE(className);
            EXPECT_EQ(before[className], farEnds(className));
        }
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        std::vector<std::string> const lines = envtest::logLines();
        for (std::size_t i = std::min(logged, lines.size()); i < lines.size(); ++i)
            EXPECT_EQ(std::string::npos, lines[i].find("listed instead")) << lines[i];
    }
}

// ---- free extents: the hole rule over RAID levels ----

TEST_F(ExtentProvidersTest, FreeExtentSizesFollowTheHoleRule) {
    start();
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    Pool* pool = poolOf(array);
    ASSERT_NE(nullptr, pool);
    auto const hole = firstHoleOf(array);
    ASSERT_GT(hole.second, 0);
    long long const b = hole.second;
    struct Row {
        const char* name;
        long long raidLevel;
        long long drives;
        long long blocks;
    } const rows[] = {
        {"RAID 0", 0, 4, 4 * b},        {"RAID 1", 1, 2, b},          {"RAID 1E of 3", 18, 3, 3 * b / 2},
        {"RAID 5", 5, 4, 3 * b},        {"RAID 6", 6, 4, 2 * b},      {"RAID 10 of one array", 10, 2, b},
        {"RAID 50", 50, 3, 2 * b},      {"RAID 60", 60, 4, 2 * b},    {"RAID 6 of 2: no room", 6, 2, 0},
        {"RAID 5 of no drive", 5, 0, 0}, {"RAID 60 of 1", 60, 1, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        modifyInts(pool, {{Pool::KEY_RAID_LEVEL, row.raidLevel}});
        modifyInts(array, {{Array::KEY_NUM_DRIVES, row.drives}});
        std::string const extent = freeOf(pool);
        ASSERT_NE("", extent);
        EXPECT_EQ(std::to_string(row.blocks), property(extent, "NumberOfBlocks"));
        EXPECT_EQ(std::to_string(row.blocks), property(extent, "ConsumableBlocks"));
        EXPECT_EQ(std::to_string(hole.first), property(extent, "StartingAddress"));
    }
}

// A pool without arrays (as the controller object makes one for a configuration request) is one
// free extent of its whole capacity; one whose drives are all unknown offers nothing.
TEST_F(ExtentProvidersTest, APoolWithoutArraysIsOneFreeExtentOfItsDrives) {
    start();
    PhysicalDrive* first = driveOf(0, 10);
    PhysicalDrive* second = driveOf(0, 11);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    long long const smallest = std::min(first->getValueAttributeInt(dl::pdattr::COERCED_SIZE),
                                        second->getValueAttributeInt(dl::pdattr::COERCED_SIZE));
    fwk::dtype::TopLevelSystem* controller = first->getTopLevelSystem();
    auto newPool = [&](const std::string& name, const std::vector<std::string>& drives) {
        std::string const oidText = "made-" + name;
        auto* pool = new Pool(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), false, controller);
        auto* descriptors = new fwk::dtype::CollectionAttribute();
        for (auto const& d : drives)
            descriptors->addElement(new fwk::dtype::StringValue(d.c_str()));
        pool->addAttribute(Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(1));
        pool->addAttribute(Pool::KEY_DRIVES, descriptors);
        pool->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
        pool->addAttribute(Pool::KEY_POOL_OID, new fwk::dtype::StringValue(oidText.c_str()));
        pool->addAttribute(Pool::KEY_SPAN_DEPTH, new fwk::dtype::IntegralValue(1));
        inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, pool); });
        return "root/qvk:QVK_FreeExtent.DeviceID=\"StoragePool_" + oidText + "_0\",SystemName=\"" + sasOf(0) + "\"";
    };
    std::string const made = newPool("mirror", {first->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR),
                                                second->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR)});
    std::string const ghost = newPool("ghost", {"no such drive"});
    struct Row {
        const char* name;
        std::string path;
        std::string blocks;
    } const rows[] = {{"RAID 1 of two drives", made, std::to_string(smallest)}, {"no drive found", ghost, "0"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        int rc = -1;
        std::string const extent = get(row.path, &rc);
        ASSERT_EQ(0, rc);
        EXPECT_EQ(row.blocks, property(extent, "NumberOfBlocks"));
        EXPECT_EQ("<absent>", property(extent, "StartingAddress"));
        EXPECT_EQ("0", property(extent, "HealthState"));
        EXPECT_EQ("{2}", property(extent, "ExtentStatus"));
        EXPECT_EQ(6, m_Host->getInstance(row.path.substr(0, row.path.find("_0\"")) + "_1\",SystemName=\"" + sasOf(0) + "\"").rc);
    }
    EXPECT_EQ(1u, withProperty(instances("QVK_FreeExtent"), "DeviceID", "StoragePool_made-mirror_0").size());
}

// ---- the card's own RAID 10, 50 and 60 pools with failed, offline, rebuilding and copyback drives ----

// Controller 0: a RAID 10 pool (arrays 0 and 1) with drive 1 offline; a RAID 50 pool (arrays 2
// and 3) with drive 5 failed; a RAID 60 pool (arrays 4 and 5) on 4096-byte drives with drive 11
// in copyback; a RAID 5 pool (array 6) that rebuilds drive 21. Controller 1 supports emulated
// drives and holds drive 4 in an array, as controller 0 does.
const char* const SPANNED_TOPOLOGY = R"({"controllers": [{
  "sasAddress": "0x500605B0000000C0",
  "enclosures": [{"deviceId": 252, "slots": 32}],
  "drives": [
    {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 2}, {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 2, "state": "offline"},
    {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 2},
    {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 2}, {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 2, "state": "failed"},
    {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 2}, {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 2},
    {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 2}, {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 2},
    {"deviceId": 10, "enclosure": 252, "slot": 10, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 11, "enclosure": 252, "slot": 11, "sizeGiB": 2, "blockSize": 4096, "state": "copyback"},
    {"deviceId": 12, "enclosure": 252, "slot": 12, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 13, "enclosure": 252, "slot": 13, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 14, "enclosure": 252, "slot": 14, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 15, "enclosure": 252, "slot": 15, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 16, "enclosure": 252, "slot": 16, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 17, "enclosure": 252, "slot": 17, "sizeGiB": 2, "blockSize": 4096},
    {"deviceId": 20, "enclosure": 252, "slot": 20, "sizeGiB": 2}, {"deviceId": 21, "enclosure": 252, "slot": 21, "sizeGiB": 2},
    {"deviceId": 22, "enclosure": 252, "slot": 22, "sizeGiB": 2}],
  "arrays": [
    {"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]},
    {"ref": 2, "drives": [4, 5, 6]}, {"ref": 3, "drives": [7, 8, 9]},
    {"ref": 4, "drives": [10, 11, 12, 13]}, {"ref": 5, "drives": [14, 15, 16, 17]},
    {"ref": 6, "drives": [20, 21, 22]}],
  "logicalDrives": [
    {"targetId": 0, "name": "r10", "raidLevel": 1, "arrays": [0, 1], "sizeGiB": 1},
    {"targetId": 1, "name": "r50", "raidLevel": 5, "arrays": [2, 3], "sizeGiB": 1},
    {"targetId": 2, "name": "r60", "raidLevel": 6, "arrays": [4, 5], "sizeGiB": 1},
    {"targetId": 3, "name": "r5", "raidLevel": 5, "arrays": [6], "sizeGiB": 1}]
}, {
  "sasAddress": "0x500605B0000000C1", "emulatedDrives": true,
  "enclosures": [{"deviceId": 252, "slots": 8}],
  "drives": [
    {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 2, "emulatedBlockSize": 1},
    {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 2}],
  "arrays": [{"ref": 0, "drives": [4, 5]}],
  "logicalDrives": [{"targetId": 0, "name": "m", "raidLevel": 1, "arrays": [0], "sizeGiB": 1}]
}]})";

TEST_F(ExtentProvidersTest, SpannedPoolsWithDrivesInTroubleOnTheCard) {
    start(SPANNED_TOPOLOGY);
    // Drive 21 fails and the card rebuilds it.
    ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 21));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    InternalController* controller = controllerOf(driveOf(0, 21));
    std::string job;
    ASSERT_EQ(0u, controller->initiateDriveAction(21, InternalController::DRIVE_START_REBUILD, job));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    ASSERT_EQ(20, driveOf(0, 21)->getValueAttributeInt(dl::pdattr::FW_STATE));

    struct Row {
        const char* name;
        long long firstArray;
        long long raidLevel;
        long long arrays;
        long long drivesPerArray;
        long long dataDrivesPerArray;  // as the composite extent reduces one array
        const char* operationalStatus;
        const char* extentStatus;
        const char* health;
        const char* blockSize;
        const char* holeHealth;  // the free extent's, from the pool's volume
    } const rows[] = {
        {"RAID 10, one drive offline", 0, 10, 2, 2, 1, "{3}", "{2}", "<absent>", "512", "15"},
        {"RAID 50, one drive failed", 2, 50, 2, 3, 2, "{3}", "{2}", "<absent>", "512", "15"},
        {"RAID 60, one drive in copyback", 4, 60, 2, 4, 2, "{2}", "{2}", "10", "4096", "5"},
        {"RAID 5, one drive rebuilding", 6, 5, 1, 3, 2, "{3}", "{11}", "10", "512", "15"},
    };
    std::vector<std::string> const free = instances("QVK_FreeExtent");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Array* array = arrayOf(0, row.firstArray);
        ASSERT_NE(nullptr, array);
        Pool* pool = poolOf(array);
        ASSERT_NE(nullptr, pool);
        ASSERT_EQ(row.raidLevel, pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL));
        std::string const composite = compositeOf(array);
        long long const total = array->getValueAttributeInt(Array::KEY_TOTAL_BLOCKS);
        long long const reduced =
            row.raidLevel == 10 ? total / 2 : total / row.drivesPerArray * row.dataDrivesPerArray;
        EXPECT_EQ(std::to_string(reduced), property(composite, "NumberOfBlocks"));
        EXPECT_EQ(row.operationalStatus, property(composite, "OperationalStatus"));
        EXPECT_EQ(row.extentStatus, property(composite, "ExtentStatus"));
        EXPECT_EQ(row.health, property(composite, "HealthState"));
        EXPECT_EQ(row.blockSize, property(composite, "BlockSize"));
        // The free extent: the first array's hole scaled to the pool, its block size from the pool's
        // drives (whatever else this request read before).
        auto const hole = firstHoleOf(array);
        ASSERT_GT(hole.second, 0);
        std::vector<std::string> const mine =
            withProperty(free, "StoragePool_InstanceID", property(composite, "StoragePool_InstanceID"));
        ASSERT_EQ(1u, mine.size());
        long long const dataDrives = row.raidLevel == 10 ? row.drivesPerArray : row.dataDrivesPerArray;
        long long const scale = row.raidLevel == 10 ? row.arrays * dataDrives / 2 : row.arrays * dataDrives;
        EXPECT_EQ(std::to_string(hole.second * scale), property(mine[0], "NumberOfBlocks"));
        EXPECT_EQ(std::to_string(hole.first), property(mine[0], "StartingAddress"));
        EXPECT_EQ(row.blockSize, property(mine[0], "BlockSize"));
        EXPECT_EQ(row.holeHealth, property(mine[0], "HealthState"));
    }
    // The drives' own extents.
    struct Drive {
        const char* device;
        const char* extentStatus;
        const char* operationalStatus;
        const char* health;
    } const drives[] = {{"252_1", "{2}", "{10}", "20"},
                        {"252_5", "{2}", "{3}", "25"},
                        {"252_11", "{2}", "{2}", "10"},
                        {"252_21", "{11}", "{2}", "10"}};
    for (Drive const& d : drives) {
        SCOPED_TRACE(d.device);
        std::string const component = componentOf(0, d.device);
        EXPECT_EQ(d.extentStatus, property(component, "ExtentStatus"));
        EXPECT_EQ(d.operationalStatus, property(component, "OperationalStatus"));
        EXPECT_EQ(d.health, property(component, "HealthState"));
    }
    // Drive 4 is held by an array of each controller: each extent names its own controller's
    // array. Only the controller that supports emulated drives says whether they are.
    std::vector<std::string> const composites = instances("QVK_StoragePoolCompositeExtent");
    struct Emulation {
        unsigned controller;
        const char* device;
        const char* isEmulated;
    } const emulation[] = {{0, "252_4", "<absent>"}, {1, "252_4", "true"}, {1, "252_5", "false"}};
    for (Emulation const& e : emulation) {
        SCOPED_TRACE(std::to_string(e.controller) + " " + e.device);
        std::string const component = componentOf(e.controller, e.device);
        std::vector<std::string> const named =
            withProperty(composites, "DeviceID", property(component, "ExtendedDeviceID"));
        ASSERT_EQ(1u, named.size());
        EXPECT_EQ(sasOf(e.controller), property(named[0], "SystemName"));
        EXPECT_EQ(e.isEmulated, property(component, "IsEmulated"));
    }
}

// ---- keys ----

TEST_F(ExtentProvidersTest, PathsAreReadAsEachClassReadsItsKeys) {
    start();
    std::string const sas = sasOf(0);
    Array* array = arrayOf(0, 0);
    ASSERT_NE(nullptr, array);
    std::string const arrayOid = array->getValueAttributeStr(Array::KEY_ARRAY_OID);
    Pool* pool = poolOf(array);
    std::string const poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    // The integrated-RAID controller's array: not listed, yet found by its DeviceID.
    Array* integrated = nullptr;
    for (Array* candidate : objectsOf<Array>())
        if (!controllerOf(candidate)->isQVController())
            integrated = candidate;
    ASSERT_NE(nullptr, integrated);
    std::string const integratedId = sasOf(controllerOf(integrated)->getControllerId()) + "_Array_" +
                                     integrated->getValueAttributeStr(Array::KEY_ARRAY_OID);
    EXPECT_TRUE(withProperty(instances("QVK_StoragePoolCompositeExtent"), "DeviceID", integratedId).empty());

    std::string const composite = "root/qvk:QVK_StoragePoolCompositeExtent.";
    std::string const component = "root/qvk:QVK_ComponentExtent.";
    std::string const free = "root/qvk:QVK_FreeExtent.";
    std::string const system = "SystemName=\"" + sas + "\"";
    // A get answers with the instance's own keys; the instance found shows in its other properties.
    struct Row {
        const char* name;
        std::string path;
        int rc;
        const char* shown;  // a property of the instance found, and its value
        std::string value;
    } const rows[] = {
        {"composite", composite + "DeviceID=\"" + sas + "_Array_" + arrayOid + "\"", 0, "ElementName", "Array_0"},
        {"composite of the integrated-RAID controller", composite + "DeviceID=\"" + integratedId + "\"", 0,
         "SystemName", sasOf(controllerOf(integrated)->getControllerId())},
        {"composite without DeviceID", composite + system, 6, "", ""},
        {"composite ending in _Array", composite + "DeviceID=\"" + sas + "_Array\"", 6, "", ""},
        {"composite naming no array", composite + "DeviceID=\"" + sas + "_Array_nothing\"", 6, "", ""},
        {"composite of another SAS address", composite + "DeviceID=\"500605b000000000_Array_" + arrayOid + "\"", 6, "", ""},
        {"composite with an empty DeviceID", composite + "DeviceID=\"\"", 6, "", ""},
        {"component", component + "DeviceID=\"252_4\"," + system, 0, "Tag", sas + "_252_4"},
        // The look-up reads two numbers, but the extent answers only to its own DeviceID.
        {"component read as two numbers", component + "DeviceID=\"252_4x\"," + system, 6, "", ""},
        {"component without SystemName", component + "DeviceID=\"252_4\"", 6, "", ""},
        {"component without DeviceID", component + system, 6, "", ""},
        {"component without _", component + "DeviceID=\"2524\"," + system, 6, "", ""},
        {"component of another controller", component + "DeviceID=\"252_4\",SystemName=\"x\"", 6, "", ""},
        {"component of a drive in no pool (the spare)", component + "DeviceID=\"252_7\"," + system, 6, "", ""},
        {"free", free + "DeviceID=\"StoragePool_" + poolOid + "_0\"," + system, 0, "Name", "FreeExtent_" + poolOid + "_0"},
        {"free index -1: the first hole, not its own DeviceID", free + "DeviceID=\"StoragePool_" + poolOid + "_-1\"," + system,
         6, "", ""},
        {"free without SystemName", free + "DeviceID=\"StoragePool_" + poolOid + "_0\"", 6, "", ""},
        {"free without DeviceID", free + system, 6, "", ""},
        {"free without StoragePool_", free + "DeviceID=\"Pool_" + poolOid + "_0\"," + system, 6, "", ""},
        {"free without _ after the pool", free + "DeviceID=\"StoragePool_" + poolOid + "\"," + system, 6, "", ""},
        {"free beyond the last hole", free + "DeviceID=\"StoragePool_" + poolOid + "_1\"," + system, 6, "", ""},
        {"free index without digits", free + "DeviceID=\"StoragePool_" + poolOid + "_x\"," + system, 6, "", ""},
        {"free naming no pool", free + "DeviceID=\"StoragePool_nothing_0\"," + system, 6, "", ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        int rc = -1;
        std::string const found = get(row.path, &rc);
        EXPECT_EQ(row.rc, rc);
        if (row.rc == 0) {
            EXPECT_EQ(row.value, property(found, row.shown));
        }
    }
}

// ---- what cannot be described ----

// An array naming a pool that does not exist, and a pool without a RAID level over drive 10: the
// composite extent of the one, the component extent of drive 10 and the free extent of the other
// cannot be described. They are left out of the enumerations, which list the others; a get of one
// fails.
TEST_F(ExtentProvidersTest, UndescribableExtentsAreLeftOutAndTheirGetsFail) {
    start();
    Array* array = arrayOf(0, 1);
    PhysicalDrive* drive = driveOf(0, 10);
    ASSERT_NE(nullptr, array);
    ASSERT_NE(nullptr, drive);
    std::size_t const composites = instances("QVK_StoragePoolCompositeExtent").size();
    std::size_t const components = instances("QVK_ComponentExtent").size();
    std::size_t const free = instances("QVK_FreeExtent").size();
    std::string const arrayOid = array->getValueAttributeStr(Array::KEY_ARRAY_OID);
    modifyText(array, Array::KEY_POOL_OID, "no such pool");
    std::string const oidText = "levelless";
    auto* pool = new Pool(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())), false,
                          drive->getTopLevelSystem());
    auto* drives = new fwk::dtype::CollectionAttribute();
    drives->addElement(new fwk::dtype::StringValue(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR).c_str()));
    pool->addAttribute(Pool::KEY_DRIVES, drives);
    pool->addAttribute(Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
    pool->addAttribute(Pool::KEY_POOL_OID, new fwk::dtype::StringValue(oidText.c_str()));
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, pool); });
    std::string const system = "SystemName=\"" + sasOf(0) + "\"";
    struct Row {
        const char* className;
        std::size_t listed;
        std::string path;
    } const rows[] = {
        {"QVK_StoragePoolCompositeExtent", composites - 1,
         "root/qvk:QVK_StoragePoolCompositeExtent.DeviceID=\"" + sasOf(0) + "_Array_" + arrayOid + "\""},
        {"QVK_ComponentExtent", components, "root/qvk:QVK_ComponentExtent.DeviceID=\"252_10\"," + system},
        // Array 1's pool loses its hole as well: no array names that pool now.
        {"QVK_FreeExtent", free - 1, "root/qvk:QVK_FreeExtent.DeviceID=\"StoragePool_levelless_0\"," + system},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        EXPECT_EQ(row.listed, instances(row.className).size());
        cimhost::Answer const names = m_Host->enumerateInstanceNames("root/qvk:" + std::string(row.className));
        EXPECT_EQ(0, names.rc) << names.message;
        EXPECT_EQ(row.listed, names.items.size());
        EXPECT_EQ(1, m_Host->getInstance(row.path).rc);
    }
}

} // namespace
