// The storage pool and storage volume views through the CIM host stand-in, over the real storage
// adapter with the simulated card (controller 0: array 0 = drives 0-3 with RAID 5 volumes 0 and 1,
// array 1 = drives 4-5 with RAID 1 volume 2, drive 7 a global hot spare) and the integrated-RAID
// stand-in (a RAID 1 volume 0 on drives 0 and 1). Stored objects are changed in transactions, as
// the event handler changes them; the disk types are a table over standalone objects.
// The host prints texts unquoted and booleans in lower case; the CMPI binding hands no empty value
// to the CIM server, so a property whose text is empty shows as absent.

#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"

#include "cim/prov/smi13/dod/blockservices/StoragePoolViewProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageVolumeViewProvider.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ctrltest {
namespace {

namespace bs = cim::prov::smi13::dod::blockservices;
namespace cattr = vxk::dtype::ctrlattr;
namespace pdattr = vxk::dtype::pdattr;
namespace vdattr = vxk::dtype::vdattr;
using cimtest::inTransaction;
using cimtest::modifyInts;
using cimtest::objectsOf;
using vxk::dtype::Array;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;
using Changes = std::vector<std::pair<int, long long>>;
using Expected = std::vector<std::pair<const char*, std::string>>;

// The controller number is reached through the object's top-level system. The cast result is used
// without a check, so the object must sit under an InternalController, as the objects looked up
// through stored() do.
uint32_t controllerIdOf(fwk::dtype::RepositoryObject* object) {
    return dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem())->getControllerId();
}

// The stored object of class T of controller `ctrlId` whose attribute `id` is `value`.
template <typename T>
T* stored(uint32_t ctrlId, int id, long long value) {
    // Both conditions are needed because numbers repeat across controllers: target id 0 and array
    // reference 0 exist on controller 0 and on the integrated-RAID controller alike. The first
    // match is returned.
    for (T* object : objectsOf<T>())
        if (controllerIdOf(object) == ctrlId && object->getValueAttributeInt(id) == value)
            return object;
    // Null means nothing matched. Most callers assert on the result before they read or change the
    // object.
    return nullptr;
}
// The pool of controller `ctrlId` whose first array has the reference `arrayRef`.
Pool* poolOfArray(uint32_t ctrlId, long long arrayRef) {
    // The link runs from the array to the pool: the array holds its pool's OID as text, and the
    // pool with the same text is the answer. The pool's own array list is not read, so a test may
    // overwrite that list and keep using the pool pointer it already has.
    Array* array = stored<Array>(ctrlId, Array::KEY_ARRAY_REF, arrayRef);
    if (array == nullptr)
        return nullptr;
    std::string const poolOid = array->getValueAttributeStr(Array::KEY_POOL_OID);
    for (Pool* pool : objectsOf<Pool>())
        if (pool->getValueAttributeStr(Pool::KEY_POOL_OID) == poolOid)
            return pool;
    // Reached when the array names a pool that is not stored. An unknown array reference gives
    // null earlier.
    return nullptr;
}

// Replaces a collection attribute of a stored object with the given texts.
template <typename T>
void setTexts(T* object, int id, const std::vector<std::string>& texts) {
    // The change is a fresh object with the stored object's OID and system that carries just the
    // one attribute, so the modification event speaks of nothing else. An empty `texts` delivers
    // an empty collection, which is how a test takes the drives away from a pool.
    inTransaction([&](fwk::dvapi::TransactionId transaction) {
        auto* change = new T(object->getOID(), object->getTopLevelSystem());
        auto* collection = new fwk::dtype::CollectionAttribute();
        for (auto const& text : texts)
            collection->addElement(new fwk::dtype::StringValue(text.c_str()));
        change->addAttribute(id, collection);
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change);
    });
}

// Builds the object paths by which the two views are addressed, from stored objects or ids, so a
// test can change a stored object and ask for the same instance again.
class PoolVolumeViewsTest : public ControllerProviderTest {
protected:
    // The pool's key is the controller's SAS address, the fixed middle text and the pool's OID
    // text. The middle text is part of the key: the same address and OID joined by "_Pool_" are
    // answered as not found.
    std::string poolIdentity(Pool* pool) {
        return sasOf(controllerIdOf(pool)) + "_Storage Pool_" + pool->getValueAttributeStr(Pool::KEY_POOL_OID);
    }
    std::string poolView(Pool* pool) { return get("QVK_StoragePoolView.SPInstanceID=\"" + poolIdentity(pool) + "\""); }
    // A volume view has two keys and both carry the controller's address. For target 0 of
    // controller 0 the device id is "500605B000000000_0" and the system name "500605B000000000".
    std::string volumeView(uint32_t ctrlId, int targetId) {
        return get("QVK_StorageVolumeView.SVDeviceID=\"" + sasOf(ctrlId) + "_" + std::to_string(targetId) +
                   "\",SVSystemName=\"" + sasOf(ctrlId) + "\"");
    }
    // Uses EXPECT rather than ASSERT, so one row reports all its wrong properties at once, each by
    // name. Properties that a row does not list are not checked.
    void expectAll(const std::string& instance, const Expected& expected) {
        for (auto const& e : expected)
            EXPECT_EQ(e.second, prop(instance, e.first)) << e.first;
    }
};

// ---- storage pool view ----

TEST_F(PoolVolumeViewsTest, PoolViewAgreesWithThePoolAndItsCapabilities) {
    Pool* raid5 = poolOfArray(0, 0);
    ASSERT_NE(nullptr, raid5);
    std::string const identity = poolIdentity(raid5);
    std::string const view = poolView(raid5);
    std::string const pool = get("QVK_StoragePool.InstanceID=\"" + identity + "\"");
    EXPECT_EQ("3", prop(view, "ResourceType"));
    // Guards the comparison that follows: two absent values would be equal too, and the agreement
    // with the pool would then prove nothing.
    EXPECT_NE("<absent>", prop(view, "SPTotalManagedSpace"));
    EXPECT_EQ(prop(pool, "TotalManagedSpace"), prop(view, "SPTotalManagedSpace"));
    EXPECT_EQ("500605B000000000_SASHDD", prop(view, "SPParentstoragepool_InstanceID"));
    EXPECT_EQ("500605B000000000_Unassigned Storage Pool", prop(view, "SPStoragePool_InstanceID"));
    EXPECT_EQ(identity, prop(view, "SCStoragePool_InstanceID"));
    EXPECT_EQ(identity + "_Storage Capabilities", prop(view, "SCInstanceID"));
    EXPECT_EQ("500605B000000000_RAID 5 Default Storage Setting", prop(view, "SCStorageSetting_InstanceID"));
    EXPECT_EQ("5", prop(view, "SPPrimaryRaidLevel"));
    EXPECT_EQ("<absent>", prop(view, "AffectedComponent"));  // two volumes
    EXPECT_EQ("{2,3,4,5,6}", prop(view, "SCCSupportedSynchronousActions"));
    EXPECT_EQ("2", prop(view, "SCParityLayoutDefault"));
    // The RAID 1 pool holds the single volume 2, so the component can be named. The value is the
    // controller's address followed directly by the target id, without the underscore that a
    // volume view's device id has.
    EXPECT_EQ("500605B0000000002", prop(poolView(poolOfArray(0, 1)), "AffectedComponent"));

    // The integrated-RAID controller's pool: no disk type, no encryption rule.
    Pool* integrated = poolOfArray(IR_ID, 0);
    ASSERT_NE(nullptr, integrated);
    std::string const ir = poolView(integrated);
    EXPECT_EQ("500605B0000A0000_Global", prop(ir, "SPParentstoragepool_InstanceID"));
    EXPECT_EQ("<absent>", prop(ir, "SCEncryption"));
    EXPECT_EQ("<absent>", prop(ir, "SCParityLayoutDefault"));
    EXPECT_NE("<absent>", prop(ir, "SCPIType"));

    cimhost::Answer const all = instances("QVK_StoragePoolView");
    ASSERT_EQ(0, all.rc) << all.message;
    // Two pools on controller 0, one for each of its arrays, and one on the integrated-RAID
    // controller.
    EXPECT_EQ(3u, all.items.size());
    // Another controller's address with the same pool names nothing.
    std::string const oid = raid5->getValueAttributeStr(Pool::KEY_POOL_OID);
    // Status 6 is CIM's "not found". The OID in both paths is real; first the address and then the
    // middle text is wrong, so the whole key has to match and not just its last part.
    EXPECT_EQ(6, getStatus("QVK_StoragePoolView.SPInstanceID=\"" + sasOf(1) + "_Storage Pool_" + oid + "\""));
    EXPECT_EQ(6, getStatus("QVK_StoragePoolView.SPInstanceID=\"" + sasOf(0) + "_Pool_" + oid + "\""));
}

TEST_F(PoolVolumeViewsTest, PoolViewCountsCapacityWithoutMirrorsAndParityInThePoolsBlockSize) {
    Pool* pool = poolOfArray(0, 0);
    Array* array = stored<Array>(0, Array::KEY_ARRAY_REF, 0);
    vxk::dtype::PhysicalDrive* first = stored<vxk::dtype::PhysicalDrive>(0, pdattr::REF_DEVICE_ID, 0);
    ASSERT_TRUE(pool != nullptr && array != nullptr && first != nullptr);
    // Usable blocks are the array's blocks less mirrors and parity, rounded down to whole blocks
    // and then turned into bytes. RAID 5 of 3 drives: 3000 * 2 / 3 = 2000 blocks, times 512 is
    // 1024000. With 1000 blocks the result is 666, so 340992 bytes. RAID 6 of 5 keeps 3 of 5
    // parts: 1800 blocks, 921600 bytes. RAID 1 and RAID 1E halve: 1001 gives 500 blocks, 256000
    // bytes, even with three drives.
    struct Row {
        const char* name;
        long long raidLevel;
        long long drives;
        // Blocks of the whole array, with mirrors and parity still included; `used` counts the
        // same way. Consumed space is therefore reduced like the total: 1200 used blocks in RAID 5
        // of 3 show as 800 * 512 = 409600 bytes.
        long long total;
        long long used;
        // User data block size of drive 0, which sets the pool's unit. The same 3000 blocks give
        // 8192000 bytes at 4096 per block, while 520 is not a size the pool view counts with and
        // its capacities become 0.
        long long blockSize;
        Expected expected;
    } const rows[] = {
        {"RAID 5 of 3", 5, 3, 3000, 1200, 512,
         {{"SPTotalManagedSpace", "1024000"}, {"SPStoragePool_SpaceConsumed", "409600"}, {"SPRemainingManagedSpace", "614400"},
          {"SCNoSinglePointOfFailure", "true"}, {"SCDataRedundancyMax", "1"}, {"SCPackageRedundancyMax", "1"}}},
        {"remainder dropped", 5, 3, 1000, 0, 0, {{"SPTotalManagedSpace", "340992"}}},
        {"4096-byte blocks", 5, 3, 3000, 1200, 4096, {{"SPTotalManagedSpace", "8192000"}, {"SPRemainingManagedSpace", "4915200"}}},
        {"unknown block size", 5, 3, 3000, 1200, 520, {{"SPTotalManagedSpace", "0"}, {"SPStoragePool_SpaceConsumed", "0"}}},
        {"RAID 5 without data drives", 5, 1, 3000, 1200, 512, {{"SPTotalManagedSpace", "0"}}},
        {"RAID 6 of 5", 6, 5, 3000, 0, 512,
         {{"SPTotalManagedSpace", "921600"}, {"SCPackageRedundancyMax", "2"}, {"SCDataRedundancyDefault", "1"}}},
        {"RAID 1", 1, 2, 1001, 0, 512, {{"SPTotalManagedSpace", "256000"}, {"SCExtentStripeLengthDefault", "1"}}},
        {"RAID 1E", 18, 3, 1001, 0, 512,
         {{"SPTotalManagedSpace", "256000"}, {"SCDataRedundancyMax", "2"}, {"SCExtentStripeLengthDefault", "4"},
          {"SCStorageSetting_InstanceID", "500605B000000000_RAID 1E Default Storage Setting"}}},
        {"RAID 0", 0, 3, 3000, 0, 512,
         {{"SPTotalManagedSpace", "1536000"}, {"SCNoSinglePointOfFailure", "false"}, {"SCPackageRedundancyMax", "0"}}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes all five inputs, so no value is left over from the row before and rows
        // can be added or moved freely.
        modifyInts(pool, {{Pool::KEY_RAID_LEVEL, row.raidLevel}});
        modifyInts(array, {{Array::KEY_NUM_DRIVES, row.drives}, {Array::KEY_TOTAL_BLOCKS, row.total},
                           {Array::KEY_USED_BLOCKS, row.used}});
        modifyInts(first, {{pdattr::USER_DATA_BLOCK_SIZE, row.blockSize}});
        expectAll(poolView(pool), row.expected);
    }
}

// The changes pile up through this test: the mixing flags and the changed drive 0 stay in force
// when the array reference and later the drive list are replaced.
TEST_F(PoolVolumeViewsTest, PoolViewStopsEarlyAndLeavesOutAPoolItCannotDescribe) {
    Pool* raid5 = poolOfArray(0, 0);
    Pool* raid1 = poolOfArray(0, 1);
    ASSERT_TRUE(raid5 != nullptr && raid1 != nullptr);
    // Only the SSD/HDD mixing flag, a SATA solid-state reference drive: no disk type.
    setControllerAttributes(0, {{cattr::ALLOW_MIX_IN_LD, 0}, {cattr::ALLOW_SSD_MIX_IN_LD, 0}, {cattr::ALLOW_SSD_HDD_MIX_IN_LD, 1}});
    // Drive 0 is the RAID 5 pool's reference drive, so this change decides that pool's disk type.
    // The RAID 1 pool lies on drives 4 and 5 and keeps its own type under the same controller
    // flags.
    modifyInts(stored<vxk::dtype::PhysicalDrive>(0, pdattr::REF_DEVICE_ID, 0),
               {{pdattr::MEDIA_TYPE, 1}, {pdattr::STATE_DDF_INTF, 3}});
    std::string view = poolView(raid5);
    // The instance is still returned, with what was filled in before the disk type was needed. The
    // parent pool's name contains that type, so it and the capacity that comes after it are
    // absent.
    EXPECT_EQ("false", prop(view, "SPPrimordial"));
    EXPECT_EQ("<absent>", prop(view, "SPParentstoragepool_InstanceID"));
    EXPECT_EQ("<absent>", prop(view, "SPTotalManagedSpace"));
    // The RAID 1 pool's SAS hard disks are "SAS" under the same flag.
    EXPECT_EQ("500605B000000000_SAS", prop(poolView(raid1), "SPParentstoragepool_InstanceID"));

    // An array reference that names no array: the identity and the unassigned pool only.
    setTexts(raid5, Pool::KEY_ARRAY_REF, {"no-such-array"});
    view = poolView(raid5);
    EXPECT_NE("<absent>", prop(view, "SPStoragePool_InstanceID"));
    EXPECT_EQ("<absent>", prop(view, "SPElementName"));

    // A controller-line pool without drives is left out; the others are listed.
    setTexts(raid1, Pool::KEY_DRIVES, {});
    cimhost::Answer const all = instances("QVK_StoragePoolView");
    ASSERT_EQ(0, all.rc) << all.message;
    // The RAID 5 pool with the unknown array reference is still listed, next to the
    // integrated-RAID pool. An incomplete view counts as an instance; one that cannot be built is
    // dropped without failing the enumeration.
    EXPECT_EQ(2u, all.items.size());
    EXPECT_EQ("", itemWith(all.items, poolIdentity(raid1)));
    // Status 1 is CIM's general failure, not 6: the path names a pool that exists, but its view
    // cannot be built. The enumeration passes over the same pool silently.
    EXPECT_EQ(1, getStatus("QVK_StoragePoolView.SPInstanceID=\"" + poolIdentity(raid1) + "\""));
}

TEST_F(PoolVolumeViewsTest, PoolViewEncryptionFollowsTheFirstVolumeThenTheController) {
    Pool* pool = poolOfArray(0, 0);
    VirtualDisk* first = stored<VirtualDisk>(0, vdattr::TARGET_ID, 0);
    ASSERT_TRUE(pool != nullptr && first != nullptr);
    // The volume's own encryption type is looked at first: type 2 shows as "2" even though the
    // controller has no security support. With type 0 the controller decides, giving "1" with
    // support and "0" without.
    struct Row {
        const char* name;
        long long encryptionType;
        long long supportSecurity;
        const char* expected;
    } const rows[] = {{"encrypted volume", 2, 0, "2"}, {"plain, security", 0, 1, "1"}, {"plain, no security", 0, 0, "0"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        modifyInts(first, {{vdattr::ENCRYPTION_TYPE, row.encryptionType}});
        setControllerAttributes(0, {{cattr::SUPPORT_SECURITY, row.supportSecurity}});
        EXPECT_EQ(row.expected, prop(poolView(pool), "SCEncryption"));
    }
}

// A drive of media `media` on interface `interfaceType` under the mixing flags (SSD/HDD, SSD, any).
std::string diskType(bool ssdHdd, bool ssd, bool any, long long media, long long interfaceType) {
    // Neither object has a top-level system or is stored anywhere. The rule reads just the
    // attributes added here, so it can be tested without the host and without a transaction.
    vxk::dtype::Controller controller(fwk::dtype::OID("c", 1), nullptr);
    controller.addAttribute(cattr::ALLOW_SSD_HDD_MIX_IN_LD, new fwk::dtype::IntegralValue(ssdHdd ? 1 : 0));
    controller.addAttribute(cattr::ALLOW_SSD_MIX_IN_LD, new fwk::dtype::IntegralValue(ssd ? 1 : 0));
    controller.addAttribute(cattr::ALLOW_MIX_IN_LD, new fwk::dtype::IntegralValue(any ? 1 : 0));
    vxk::dtype::PhysicalDrive drive(fwk::dtype::OID("d", 1), nullptr);
    drive.addAttribute(pdattr::MEDIA_TYPE, new fwk::dtype::IntegralValue(media));
    drive.addAttribute(pdattr::STATE_DDF_INTF, new fwk::dtype::IntegralValue(interfaceType));
    return bs::StoragePoolViewProvider::getDiskType(&controller, &drive);
}

// Without flags the type is interface and media, as in "SASHDD". The SSD/HDD flag drops the media
// and leaves "SAS" or "SATA", except that a SATA solid-state drive gets no type. The "any" flag
// drops the interface: "HDD", or "SSD" if SSD mixing is allowed too; without that a SAS
// solid-state drive stays "SASSSD". With all three flags a wider type replaces the narrower ones,
// ending in "Global". Media 2 is "DFF" with all flags set or none, and interface 4 gives an empty
// text.
TEST(PoolViewDiskType, TheLastTypeTheMixingFlagsAllowWins) {
    struct Row {
        bool ssdHdd, ssd, any;
        long long media, interfaceType;
        const char* expected;
    } const rows[] = {
        {false, false, false, 0, 2, "SASHDD"}, {false, false, false, 1, 3, "SATASSD"}, {true, true, true, 0, 2, "Global"},
        {true, true, true, 2, 2, "DFF"},       {false, false, false, 2, 3, "DFF"},     {true, false, false, 1, 2, "SAS"},
        {true, false, false, 0, 3, "SATA"},    {true, false, false, 1, 3, ""},         {false, true, true, 1, 3, "SSD"},
        {false, false, true, 0, 3, "HDD"},     {false, true, false, 0, 4, ""},         {false, false, true, 1, 2, "SASSSD"},
    };
    for (Row const& row : rows) {
        // The three flags print as digits, so the row of a SATA solid-state drive under the
        // SSD/HDD flag is traced as "100 media 1 interface 3".
        SCOPED_TRACE(std::to_string(row.ssdHdd) + std::to_string(row.ssd) + std::to_string(row.any) + " media " +
                     std::to_string(row.media) + " interface " + std::to_string(row.interfaceType));
        EXPECT_EQ(row.expected, diskType(row.ssdHdd, row.ssd, row.any, row.media, row.interfaceType));
    }
}

// ---- storage volume view ----

TEST_F(PoolVolumeViewsTest, VolumeViewAgreesWithTheVolumeItFlattens) {
    std::string const raid5 = volumeView(0, 0);
    EXPECT_EQ("RAID_5", prop(raid5, "SSElementName"));
    EXPECT_EQ("4", prop(raid5, "ResourceType"));
    EXPECT_EQ("RAID_1", prop(volumeView(0, 2), "SSElementName"));
    std::string const integrated = volumeView(IR_ID, 0);
    EXPECT_EQ("QVK_IntegratedRAID", prop(integrated, "SVSystemCreationClassName"));
    EXPECT_EQ("StorageVolume_0", prop(integrated, "SVElementName"));
    EXPECT_EQ("StorageVolume_33554432_0", prop(integrated, "SVAffectedComponent_ForegroundInitJob"));

    std::string const volume = get("QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sasOf(0) +
                                   "_0\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sasOf(0) + "\"");
    // The view's name for each of these is the volume's name with "SV" in front, such as
    // SVBlockSize for BlockSize. A property belongs in this list only if the volume has a value
    // for it here, which the absence check enforces.
    for (const char* property : {"Name", "NumberOfBlocks", "BlockSize", "ElementName", "StoragePool_InstanceID",
                                 "ExtentStripeLength", "UserDataStripeDepth", "MirrororParityInformationBlocks"}) {
        SCOPED_TRACE(property);
        EXPECT_NE("<absent>", prop(volume, property));
        EXPECT_EQ(prop(volume, property), prop(raid5, std::string("SV") + property));
    }
    EXPECT_EQ("{13}", prop(raid5, "SVExtentStatus"));  // drive 7 is a global hot spare

    cimhost::Answer const all = instances("QVK_StorageVolumeView");
    ASSERT_EQ(0, all.rc) << all.message;
    // With the volumes as first set up, none is left out of the enumeration.
    EXPECT_EQ(objectsOf<VirtualDisk>().size(), all.items.size());
    // The four paths that follow each break one part of the key. The target id is compared as
    // text, so "_00" is not "_0"; the system name must be that of the volume's own controller; the
    // device id needs the address in front; and the system name may not be missing.
    EXPECT_EQ(6, getStatus("QVK_StorageVolumeView.SVDeviceID=\"" + sasOf(0) + "_00\",SVSystemName=\"" + sasOf(0) + "\""));
    EXPECT_EQ(6, getStatus("QVK_StorageVolumeView.SVDeviceID=\"" + sasOf(0) + "_0\",SVSystemName=\"" + sasOf(1) + "\""));
    EXPECT_EQ(6, getStatus("QVK_StorageVolumeView.SVDeviceID=\"0\",SVSystemName=\"" + sasOf(0) + "\""));
    EXPECT_EQ(6, getStatus("QVK_StorageVolumeView.SVDeviceID=\"" + sasOf(0) + "_0\""));  // no SVSystemName
}

// The volume and its view read one rule for the status of each state and one for the extent
// status: they agree on every state the controller reports and on every spare case, and part only
// on a state it does not report, where each class keeps its own answer.
TEST_F(PoolVolumeViewsTest, TheVolumeAndItsViewShowStatusAndSparesByOneRule) {
    VirtualDisk* volume = stored<VirtualDisk>(0, vdattr::TARGET_ID, 0);
    ASSERT_NE(nullptr, volume);
    // Asks the host anew at each call, so the answer reflects the changes delivered just before
    // it.
    auto storedVolume = [&] {
        return get("QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sasOf(0) +
                   "_0\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sasOf(0) + "\"");
    };
    // State 9 needs `viewStatus` although both classes print "{0}" for it: the volume adds
    // "{Unknown}" and health "0", while the view leaves both out. A null there asks for full
    // agreement of status, description and health.
    struct StateRow {
        long long state;
        const char* status;       // the volume's; the view's too unless `viewStatus` is given
        const char* description;
        const char* health;
        const char* viewStatus;   // null: as the volume's
    } const states[] = {
        {0, "{6}", "{Error}", "25", nullptr},
        {1, "{3}", "{Degraded}", "15", nullptr},
        {2, "{3}", "{Degraded}", "10", nullptr},
        {3, "{2}", "{OK}", "5", nullptr},
        {9, "{0}", "{Unknown}", "0", "{0}"},
    };
    for (StateRow const& row : states) {
        SCOPED_TRACE(row.state);
        modifyInts(volume, {{vdattr::STATE, row.state}});
        std::string const plain = storedVolume();
        std::string const view = volumeView(0, 0);
        EXPECT_EQ(row.status, prop(plain, "OperationalStatus"));
        EXPECT_EQ(row.description, prop(plain, "StatusDescriptions"));
        EXPECT_EQ(row.health, prop(plain, "HealthState"));
        if (row.viewStatus == nullptr) {
            EXPECT_EQ(row.status, prop(view, "SVOperationalStatus"));
            EXPECT_EQ(row.description, prop(view, "SVStatusDescriptions"));
            EXPECT_EQ(row.health, prop(view, "SVHealthState"));
        } else {
            // The view: one empty status (which the binding hands on as 0), no description and no
            // HealthState.
            EXPECT_EQ(row.viewStatus, prop(view, "SVOperationalStatus"));
            EXPECT_EQ("<absent>", prop(view, "SVStatusDescriptions"));
            EXPECT_EQ("<absent>", prop(view, "SVHealthState"));
        }
    }

    // Drive 7 is the controller's one spare, global at first; the volume lies on array 0.
    vxk::dtype::Spare* spare = nullptr;
    for (vxk::dtype::Spare* candidate : objectsOf<vxk::dtype::Spare>())
        if (controllerIdOf(candidate) == 0)
            spare = candidate;
    ASSERT_NE(nullptr, spare);
    // Makes the spare dedicated and replaces the list of arrays it serves, both in one event.
    // Nothing here turns it back into a global spare, so the extent rows that expect a global one
    // must come before the first row that calls this.
    auto serve = [&](std::vector<long long> const& arrays) {
        inTransaction([&](fwk::dvapi::TransactionId transaction) {
            auto* change = new vxk::dtype::Spare(spare->getOID(), spare->getTopLevelSystem());
            change->addAttribute(vxk::dtype::Spare::KEY_IS_DEDICATED, new fwk::dtype::IntegralValue(1LL));
            auto* served = new fwk::dtype::CollectionAttribute();
            for (long long array : arrays)
                served->addElement(new fwk::dtype::IntegralValue(array));
            change->addAttribute(vxk::dtype::Spare::KEY_ARRAY_REF, served);
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change);
        });
    };
    // Status 13 stands when a spare covers the volume's array 0, either a global one or a
    // dedicated one with 0 anywhere in its list, as {1, 0} shows. Without such a spare the list
    // starts with 2, but bad blocks take the place of that 2 and give "{32769}", whereas pinned
    // cache is added after it and gives "{2,32768}".
    struct ExtentRow {
        const char* name;
        std::vector<long long> served;  // empty: the spare stays as it is
        long long badBlocks;
        long long pinnedCache;
        const char* extentStatus;
    } const extents[] = {
        {"a global spare", {}, 0, 0, "{13}"},
        {"a global spare, bad blocks and pinned cache", {}, 1, 1, "{13,32769,32768}"},
        {"a spare dedicated to the volume's array", {1, 0}, 1, 0, "{13,32769}"},
        {"a spare dedicated to another array", {1}, 0, 0, "{2}"},
        {"a spare dedicated to another array, bad blocks", {1}, 1, 0, "{32769}"},
        {"a spare dedicated to another array, pinned cache", {1}, 0, 1, "{2,32768}"},
    };
    // The state loop ended on state 9, which the controller does not report. The spare cases start
    // from an optimal volume instead.
    modifyInts(volume, {{vdattr::STATE, 3}});
    for (ExtentRow const& row : extents) {
        SCOPED_TRACE(row.name);
        if (!row.served.empty())
            serve(row.served);
        modifyInts(volume, {{vdattr::BAD_BLOCKS, row.badBlocks}, {vdattr::PINNED_CACHE, row.pinnedCache}});
        EXPECT_EQ(row.extentStatus, prop(storedVolume(), "ExtentStatus"));
        EXPECT_EQ(row.extentStatus, prop(volumeView(0, 0), "SVExtentStatus"));
    }
}

// The rows build on one another: a row lists just what it changes, and the volume and the
// controller keep the rest from earlier rows. Moving or removing a row can therefore change what
// later ones see.
TEST_F(PoolVolumeViewsTest, VolumeViewNamesTheSettingAndCountsRedundancyByLevel) {
    VirtualDisk* volume = stored<VirtualDisk>(0, vdattr::TARGET_ID, 0);
    ASSERT_NE(nullptr, volume);
    // The size of 3000 set in "RAID 5 of 4" serves later rows too. One parity drive in four gives
    // 3000 / 3 = 1000 parity blocks, two in five give 3000 * 2 / 3 = 2000, and mirrored levels
    // give 1500. The cache flags are still set in "cache volume of level 6", which shows that
    // level 6 keeps its normal name. Stripe value 7 means 2^7 = 128 blocks of 512 bytes, 65536 in
    // all.
    struct Row {
        const char* name;
        Changes volume;
        // Changes to controller 0 that the row needs, mostly empty. "RAID 1 of 3" changes nothing
        // else: the same three-drive volume goes from RAID_10 to RAID_1 when the flag is cleared.
        Changes controller;
        Expected expected;
    } const rows[] = {
        {"RAID 0", {{vdattr::PRL, 0}, {vdattr::SPAN_DEPTH, 1}}, {},
         {{"SSElementName", "RAID_0"}, {"SSNoSinglePointOfFailure", "false"}, {"SSDataRedundancyGoal", "1"},
          {"SSPackageRedundancyGoal", "0"}, {"SVIsBasedOnUnderlyingRedundancy", "false"}, {"SVPackageRedundancy", "0"},
          {"SVMirrororParityInformationBlocks", "<absent>"}, {"SVNoSinglePointOfFailure", "false"}}},
        {"RAID 5 of 4", {{vdattr::PRL, 5}, {vdattr::NUM_DRIVES, 4}, {vdattr::SIZE, 3000}}, {},
         {{"SVMirrororParityInformationBlocks", "1000"}, {"SSNoSinglePointOfFailure", "true"}, {"SSExtentStripeLength", "4"}}},
        {"RAID 5 of 1", {{vdattr::PRL, 5}, {vdattr::NUM_DRIVES, 1}}, {}, {{"SVMirrororParityInformationBlocks", "<absent>"}}},
        {"RAID 6 of 5", {{vdattr::PRL, 6}, {vdattr::NUM_DRIVES, 5}}, {},
         {{"SVMirrororParityInformationBlocks", "2000"}, {"SSElementName", "RAID_6"}, {"SVPackageRedundancy", "2"}}},
        {"RAID 60", {{vdattr::PRL, 6}, {vdattr::SPAN_DEPTH, 3}}, {},
         {{"SSElementName", "RAID_60"}, {"SSPackageRedundancyGoal", "2"}}},
        {"RAID 10", {{vdattr::PRL, 1}, {vdattr::SPAN_DEPTH, 2}}, {},
         {{"SSElementName", "RAID_10"}, {"SVMirrororParityInformationBlocks", "1500"}, {"SSDataRedundancyGoal", "2"}}},
        {"RAID 1 of 3, treated as 10", {{vdattr::SPAN_DEPTH, 1}, {vdattr::NUM_DRIVES, 3}}, {{cattr::TREAT_R1E_AS_R10, 1}},
         {{"SSElementName", "RAID_10"}}},
        {"RAID 1 of 3", {}, {{cattr::TREAT_R1E_AS_R10, 0}}, {{"SSElementName", "RAID_1"}}},
        {"RAID 1E", {{vdattr::PRL, 18}}, {},
         {{"SSElementName", "RAID_1E"}, {"SSDataRedundancyGoal", "2"}, {"SVMirrororParityInformationBlocks", "1500"}}},
        {"cache volume", {{vdattr::PRL, 0}, {vdattr::IS_SSCD, 1}}, {}, {{"SSElementName", "Cache Rail RAID 0"}, {"SVIsSSCD", "true"}}},
        {"cache volume, EC", {{vdattr::IS_SSCDEC, 1}}, {}, {{"SSElementName", "R1-EC"}}},
        {"cache volume of level 6", {{vdattr::PRL, 6}}, {}, {{"SSElementName", "RAID_6"}}},
        {"stripe 7", {{vdattr::STRIPE_SIZE, 7}, {vdattr::IS_SSCD, 0}, {vdattr::IS_SSCDEC, 0}}, {},
         {{"SVUserDataStripeDepth", "65536"}, {"SVUserDataStripeDepthMin", "65536"}, {"SSUserDataStripeDepthMax", "65536"},
          {"SVStripeSize", "7"}}},
        {"partially degraded", {{vdattr::STATE, 1}}, {},
         {{"SVOperationalStatus", "{3}"}, {"SVStatusDescriptions", "{Degraded}"}, {"SVHealthState", "15"},
          {"SVDataRedundancy", "<absent>"}}},
        {"optimal", {{vdattr::STATE, 3}, {vdattr::PRL, 1}}, {},
         {{"SVOperationalStatus", "{2}"}, {"SVStatusDescriptions", "{OK}"}, {"SVHealthState", "5"}, {"SVDataRedundancy", "2"}}},
        {"policy 0x1D", {{vdattr::DEFAULT_CACHE_POLICY, 0x1D}, {vdattr::CURRENT_CACHE_POLICY, 0x05}}, {},
         {{"SVIOPolicy", "1"}, {"SVCacheUsage", "3"}, {"SVDefaultWriteCacheUsage", "0"}, {"SVReadCacheUsage", "1"},
          {"SVCurrentWriteCacheUsage", "1"}}},
        {"policy 0x68", {{vdattr::DEFAULT_CACHE_POLICY, 0x68}}, {},
         {{"SVCacheUsage", "0"}, {"SVReadCacheUsage", "2"}, {"SVDefaultWriteCacheUsage", "2"}}},
        {"policy 0", {{vdattr::DEFAULT_CACHE_POLICY, 0}}, {}, {{"SVIOPolicy", "0"}}},
        {"bad blocks and pinned cache", {{vdattr::BAD_BLOCKS, 1}, {vdattr::PINNED_CACHE, 1}}, {},
         {{"SVExtentStatus", "{13,32769,32768}"}, {"SVBadBlocksExist", "true"}, {"SVIsCachePinned", "true"}}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.volume.empty())
            modifyInts(volume, row.volume);
        if (!row.controller.empty())
            setControllerAttributes(0, row.controller);
        // The default and the current cache policy are separate inputs: with 0x1D and 0x05 the
        // default write usage is "0" and the current one "1", so reading the wrong attribute would
        // show.
        expectAll(volumeView(0, 0), row.expected);
    }
}

TEST_F(PoolVolumeViewsTest, VolumeViewReadsEachDriveListOnceAndOffTheControllerLineOnly) {
    // Taken before the request, because the counter keeps running for the life of the fixture and
    // just the difference belongs to this one view.
    uint32_t const before = tjPacketCount(3, 11);
    std::string view = volumeView(IR_ID, 0);
    EXPECT_EQ(before + 1, tjPacketCount(3, 11));
    EXPECT_EQ("{2}", prop(view, "SVOperationalStatus"));
    EXPECT_EQ("<absent>", prop(view, "SVIOPolicy"));

    // A full bad-block table on a drive of the mirror, which is degraded.
    modifyInts(stored<vxk::dtype::PhysicalDrive>(IR_ID, pdattr::REF_DEVICE_ID, 1), {{pdattr::BAD_BLOCK_FULL, 1}});
    VirtualDisk* mirror = stored<VirtualDisk>(IR_ID, vdattr::TARGET_ID, 0);
    ASSERT_NE(nullptr, mirror);
    modifyInts(mirror, {{vdattr::STATE, 2}});
    view = volumeView(IR_ID, 0);
    // The 3 comes from the mirror's state 2 and the 7 from the full bad-block table on drive 1.
    // The drive's status is added after the state's, and the descriptions keep the same order.
    EXPECT_EQ("{3,7}", prop(view, "SVOperationalStatus"));
    EXPECT_EQ("{Degraded,NonRecoverableError}", prop(view, "SVStatusDescriptions"));
    // On the controller line the drives are not looked at.
    modifyInts(stored<vxk::dtype::PhysicalDrive>(0, pdattr::REF_DEVICE_ID, 0), {{pdattr::BAD_BLOCK_FULL, 1}});
    // Volume 0 is still optimal, so its status is 2 alone although its first drive now has a full
    // table.
    EXPECT_EQ("{2}", prop(volumeView(0, 0), "SVOperationalStatus"));

    // An enumeration asks once per volume off the line (one here).
    uint32_t const listed = tjPacketCount(3, 11);
    ASSERT_EQ(0, instances("QVK_StorageVolumeView").rc);
    EXPECT_EQ(listed + 1, tjPacketCount(3, 11));

    // One whose drives the library cannot list shows its state's status alone.
    modifyInts(mirror, {{vdattr::TARGET_ID, 5}});
    // The device id contains the target id, so the view is now found under 5. The library does not
    // know volume 5, and the 7 disappears although drive 1 still has its full table.
    EXPECT_EQ("{3}", prop(volumeView(IR_ID, 5), "SVOperationalStatus"));

    // The integrated-RAID controller that treats a three-drive RAID 1 as RAID 1E.
    modifyInts(mirror, {{vdattr::NUM_DRIVES, 3}});
    setControllerAttributes(IR_ID, {{cattr::TREAT_R1E_AS_R10, 1}});
    // Under the same flag, a three-drive RAID 1 on controller 0 is named RAID_10. The name depends
    // on the kind of controller as well as on the flag.
    EXPECT_EQ("RAID_1E", prop(volumeView(IR_ID, 5), "SSElementName"));
}

TEST_F(PoolVolumeViewsTest, VolumeViewLeavesOutAVolumeWhoseLevelHasNoName) {
    VirtualDisk* volume = stored<VirtualDisk>(0, vdattr::TARGET_ID, 1);
    ASSERT_NE(nullptr, volume);
    modifyInts(volume, {{vdattr::PRL, 3}});
    cimhost::Answer const all = instances("QVK_StorageVolumeView");
    ASSERT_EQ(0, all.rc) << all.message;
    // One volume without a level name costs the enumeration just that volume; the call itself
    // still succeeds.
    EXPECT_EQ(objectsOf<VirtualDisk>().size() - 1, all.items.size());
    EXPECT_EQ("", itemWith(all.items, "SVDeviceID=\"" + sasOf(0) + "_1\""));
    // Asks the host directly because the error text is checked as well as the code. The code is
    // the general failure 1, not 6, since the volume exists.
    cimhost::Answer const one = m_Host->getInstance("root/qvk:QVK_StorageVolumeView.SVDeviceID=\"" + sasOf(0) +
                                                    "_1\",SVSystemName=\"" + sasOf(0) + "\"");
    EXPECT_EQ(1, one.rc);
    EXPECT_NE(std::string::npos, one.message.find("Unknown RAID level")) << one.message;
}

TEST_F(PoolVolumeViewsTest, VolumeViewShowsTheFirstDrivesBlockSize) {
    vxk::dtype::PhysicalDrive* first = stored<vxk::dtype::PhysicalDrive>(0, pdattr::REF_DEVICE_ID, 0);
    ASSERT_NE(nullptr, first);
    // A stored size of 0 is shown as 512, and other sizes are passed on unchanged. That includes
    // 520, for which the pool view reports no capacity.
    for (auto const& row : std::vector<std::pair<long long, const char*>>{{0, "512"}, {4096, "4096"}, {520, "520"}}) {
        SCOPED_TRACE(row.first);
        modifyInts(first, {{pdattr::USER_DATA_BLOCK_SIZE, row.first}});
        EXPECT_EQ(row.second, prop(volumeView(0, 0), "SVBlockSize"));
    }
}

} // namespace
} // namespace ctrltest
