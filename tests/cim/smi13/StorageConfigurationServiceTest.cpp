// The storage configuration service through the CIM host stand-in over the real storage adapter
// and the simulated card: its instances and method dispatch, pool creation and change with their
// request checks, and the removal of volumes, pools and the whole configuration.
//
// The built-in card: controller 0 (SAS address 500605B000000000) holds array 0 (drives 0-3, RAID 5
// volumes 0 and 1), array 1 (drives 4-5, RAID 1 volume 2), hot spare 7 and unconfigured drives in
// enclosure 252; controller 1 (500605B000010000) four unconfigured, directly attached drives.

#include "cim/adap/CimText.h"
#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::objectsOf;
using vxk::dtype::Controller;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;

constexpr char SAS0[] = "500605B000000000";
constexpr char SAS1[] = "500605B000010000";
constexpr uint32_t OP_LD_DELETE = 0x03090000;

unsigned controllerIdOf(fwk::dtype::RepositoryObject* object) {
    return dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem())->getControllerId();
}

std::string service(const std::string& sas) {
    return "root/qvk:QVK_StorageConfigurationService.CreationClassName=\"QVK_StorageConfigurationService\",Name=\"" + sas +
           "_StorageConfigurationService\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

std::string extent(const std::string& sas, const std::string& deviceId) {
    return "root/qvk:QVK_DiskExtent.CreationClassName=\"QVK_DiskExtent\",DeviceID=\"" + deviceId +
           "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

std::string pottedGoal(const std::string& sas, const std::string& level) {
    return "root/qvk:QVK_PottedStorageSetting.InstanceID=\"" + sas + "_RAID " + level + " Default Storage Setting\"";
}

std::string refs(const std::vector<std::string>& paths) {
    std::string joined;
    for (std::string const& p : paths)
        joined += (joined.empty() ? "" : "|") + p;
    return joined;
}

// The value of "out <name> = <value>" among a method's answer items; empty when absent.
std::string out(const cimhost::Answer& a, const std::string& name) {
    std::string const head = "out " + name + " = ";
    for (std::string const& item : a.items)
        if (item.compare(0, head.size(), head) == 0)
            return item.substr(head.size());
    return "";
}

// The pool of `controllerId` that holds the volume `targetId` (its array's pool), and its OID text.
Pool* poolOfVolume(unsigned controllerId, long long targetId) {
    std::vector<Pool*> const pools = objectsOf<Pool>();
    fwk::rep::RepositoryReadLock hold;
    for (Pool* pool : pools) {
        if (controllerIdOf(pool) != controllerId)
            continue;
        std::unique_ptr<std::list<VirtualDisk*>> volumes = pool->getLdList();
        for (VirtualDisk* volume : *volumes)
            if (volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == targetId)
                return pool;
    }
    return nullptr;
}

std::string poolPath(const std::string& sas, Pool* pool) {
    return "root/qvk:QVK_StoragePool.InstanceID=\"" + sas + "_Storage Pool_" +
           pool->getValueAttributeStr(Pool::KEY_POOL_OID) + "\"";
}

std::size_t poolsOf(unsigned controllerId) {
    std::size_t n = 0;
    for (Pool* pool : objectsOf<Pool>())
        n += controllerIdOf(pool) == controllerId ? 1 : 0;
    return n;
}

std::size_t volumesOf(unsigned controllerId) {
    std::size_t n = 0;
    for (VirtualDisk* volume : objectsOf<VirtualDisk>())
        n += controllerIdOf(volume) == controllerId ? 1 : 0;
    return n;
}

Pool* poolNamed(const std::string& name) {
    std::vector<Pool*> const pools = objectsOf<Pool>();
    fwk::rep::RepositoryReadLock hold;
    for (Pool* pool : pools)
        if (pool->getValueAttributeStr(Pool::KEY_POOL_NAME) == name)
            return pool;
    return nullptr;
}

Controller* recordOf(unsigned controllerId) {
    for (Controller* record : objectsOf<Controller>())
        if (controllerIdOf(record) == controllerId)
            return record;
    return nullptr;
}

class StorageConfigurationServiceTest : public cimtest::SimCardHostTest {
protected:
    cimhost::Answer invoke(const std::string& sas, const std::string& method, const std::vector<std::string>& args) {
        cimhost::Answer a = m_Host->invokeMethod(service(sas), method, args);
        EXPECT_EQ(0, a.rc) << method << ": " << a.message;
        return a;
    }
    std::string code(const cimhost::Answer& a) { return a.items.empty() ? "" : a.items[0]; }
    // CreateOrModifyStoragePool on controller 1 over its drives `devices` (as "65535_<n>").
    cimhost::Answer createOnController1(const std::vector<std::string>& devices, std::vector<std::string> args) {
        std::vector<std::string> paths;
        for (std::string const& d : devices)
            paths.push_back(extent(SAS1, d));
        args.push_back("InExtents:ref[]=" + refs(paths));
        return invoke(SAS1, "CreateOrModifyStoragePool", args);
    }
    // Bytes the drives of controller 1 named by device id hold.
    long long capacityOfController1(const std::vector<long long>& deviceIds) {
        long long blocks = 0;
        std::vector<PhysicalDrive*> const drives = objectsOf<PhysicalDrive>();
        fwk::rep::RepositoryReadLock hold;
        for (PhysicalDrive* drive : drives)
            for (long long id : deviceIds)
                if (controllerIdOf(drive) == 1 && drive->getValueAttributeInt(vxk::dtype::pdattr::REF_DEVICE_ID) == id)
                    blocks += drive->getValueAttributeInt(vxk::dtype::pdattr::COERCED_SIZE);
        return blocks * 512;
    }
};

TEST_F(StorageConfigurationServiceTest, OneServicePerControllerLineControllerKeyedByItsSasAddress) {
    cimhost::Answer const names = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageConfigurationService");
    ASSERT_EQ(0, names.rc) << names.message;
    ASSERT_EQ(2u, names.items.size()) << ::testing::PrintToString(names.items);
    for (const char* sas : {SAS0, SAS1}) {
        SCOPED_TRACE(sas);
        std::string const name = cimtest::itemWith(names.items, std::string("Name=\"") + sas + "_StorageConfigurationService\"");
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(contains(name, std::string("SystemName=\"") + sas + "\""));
        EXPECT_TRUE(contains(name, "SystemCreationClassName=\"QVK_QuorvanHBA\""));
        EXPECT_TRUE(contains(name, "CreationClassName=\"QVK_StorageConfigurationService\""));
    }
    for (const char* other : {"500605B0000A0000", "500605B0000B0000"}) {
        EXPECT_TRUE(cimtest::itemWith(names.items, other).empty()) << other;
    }

    // A get answers for a controller of any family, in the class name as the client wrote it.
    cimhost::Answer const got = m_Host->getInstance(
        "root/qvk:qvk_storageconfigurationservice.Name=\"500605B0000A0000_StorageConfigurationService\"");
    ASSERT_EQ(0, got.rc) << got.message;
    EXPECT_TRUE(contains(got.items.at(0), "qvk_storageconfigurationservice.")) << got.items.at(0);
    EXPECT_TRUE(contains(got.items.at(0), "CreationClassName=\"QVK_StorageConfigurationService\"")) << got.items.at(0);

    for (const char* name : {"Name=\"500605B000000000\"", "SystemName=\"500605B000000000\""}) {
        SCOPED_TRACE(name);
        cimhost::Answer const refused = m_Host->getInstance(std::string("root/qvk:QVK_StorageConfigurationService.") + name);
        EXPECT_EQ(1, refused.rc);
        EXPECT_TRUE(contains(refused.message, "dynamic cast on Controller is failed")) << refused.message;
    }
}

TEST_F(StorageConfigurationServiceTest, ElementCapabilitiesJoinsTheServiceAndBothCapabilitiesFromEachEnd) {
    cimhost::Answer const capabilities =
        m_Host->associatorNames(service(SAS0), "QVK_ElementCapabilities", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, capabilities.rc) << capabilities.message;
    std::vector<std::string> ends;
    for (const char* word : {"QVK_StorageConfigurationCapabilities.", "QVK_EnabledLogicalElementCapabilities."}) {
        SCOPED_TRACE(word);
        std::string const end = cimtest::itemWith(capabilities.items, word);
        ASSERT_FALSE(end.empty()) << ::testing::PrintToString(capabilities.items);
        EXPECT_TRUE(contains(end, SAS0)) << end;
        ends.push_back(end);
    }
    for (std::string const& end : ends) {
        SCOPED_TRACE(end);
        cimhost::Answer const back = m_Host->associatorNames(end, "QVK_ElementCapabilities", nullptr, nullptr, nullptr);
        ASSERT_EQ(0, back.rc) << back.message;
        // The enabled-element capabilities join the controller's pools and volumes as well.
        std::string const services = cimtest::itemWith(back.items, "QVK_StorageConfigurationService.");
        EXPECT_TRUE(contains(services, std::string("Name=\"") + SAS0 + "_StorageConfigurationService\""))
            << ::testing::PrintToString(back.items);
    }
}

TEST_F(StorageConfigurationServiceTest, MethodNamesAreComparedInLowerCase) {
    for (const char* name : {"ReturnToStoragePool", "returntostoragepool", "RETURNTOSTORAGEPOOL"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ("return = 5", code(invoke(SAS0, name, {})));  // reached: "TheElement" is missing
    }
    for (const char* name : {"Foo", "", "CreateOrModifyElementFromStoragePool"}) {
        SCOPED_TRACE(name);
        cimhost::Answer const a = invoke(SAS0, name, {"TheElement:ref=" + service(SAS0)});
        EXPECT_EQ("return = 1", code(a));
        EXPECT_EQ(1u, a.items.size()) << "no out-parameter";
    }
}

TEST_F(StorageConfigurationServiceTest, CreatesAPoolFromAPottedGoalAndRefusesWhatTheDrivesCannotHold) {
    std::size_t const before = poolsOf(1);
    std::string const goal = "Goal:ref=" + pottedGoal(SAS1, "5");
    long long const capacity = capacityOfController1({0, 1, 2});
    ASSERT_GT(capacity, 0);

    struct Refusal {
        const char* name;
        std::vector<std::string> devices;
        std::vector<std::string> args;
        const char* answer;
    };
    std::vector<Refusal> const refusals = {
        {"one byte over the drives", {"65535_0", "65535_1", "65535_2"}, {goal, "Size:uint64=" + std::to_string(capacity + 1)}, "4097"},
        {"no goal and two drives", {"65535_0", "65535_1"}, {}, "5"},
        {"a goal of another class", {"65535_0", "65535_1", "65535_2"}, {"Goal:ref=" + service(SAS1)}, "5"},
        {"two parent pools",
         {"65535_0", "65535_1", "65535_2"},
         {goal, "InPools:ref[]=root/qvk:QVK_ParentStoragePool.InstanceID=\"a\"|root/qvk:QVK_ParentStoragePool.InstanceID=\"b\""},
         "5"},
        {"an extent that names no drive", {"65535_0", "65535_1", "65535_9"}, {goal}, "5"},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(std::string("return = ") + r.answer, code(createOnController1(r.devices, r.args)));
    }
    // A drive of controller 0 among the extents: refused before any command reaches a controller.
    {
        SCOPED_TRACE("an extent of another controller");
        std::vector<std::string> const args = {
            goal, "InExtents:ref[]=" + refs({extent(SAS1, "65535_0"), extent(SAS1, "65535_1"), extent(SAS0, "252_10")})};
        EXPECT_EQ("return = 5", code(invoke(SAS1, "CreateOrModifyStoragePool", args)));
    }
    EXPECT_EQ(before, poolsOf(1)) << "no refused request made a pool";

    cimhost::Answer const made = createOnController1({"65535_0", "65535_1", "65535_2"},
                                                     {goal, "ElementName=P1", "Size:uint64=" + std::to_string(capacity)});
    ASSERT_EQ("return = 0", code(made)) << ::testing::PrintToString(made.items);
    EXPECT_TRUE(out(made, "Job").empty());
    ASSERT_EQ(before + 1, poolsOf(1));
    Pool* created = poolNamed("P1");
    ASSERT_NE(nullptr, created);
    std::string const oid = created->getValueAttributeStr(Pool::KEY_POOL_OID);
    EXPECT_EQ(5, created->getValueAttributeInt(Pool::KEY_RAID_LEVEL));
    EXPECT_EQ(7, created->getValueAttributeInt(Pool::KEY_STRIPE_SIZE));
    std::string const poolRef = out(made, "Pool");
    EXPECT_TRUE(contains(poolRef, "QVK_StoragePool.InstanceID=\"500605B000010000_Storage Pool_" + oid + "\"")) << poolRef;
    cimhost::Answer const instance = m_Host->getInstance(poolPath(SAS1, created));
    ASSERT_EQ(0, instance.rc) << instance.message;
    EXPECT_TRUE(contains(instance.items.at(0), "TotalManagedSpace = " + out(made, "Size") + "\n"))
        << out(made, "Size") << " in " << instance.items.at(0);
    EXPECT_NE("", out(made, "Size"));

    // The name is taken, whatever its letter case and controller.
    EXPECT_EQ("return = 5", code(createOnController1({"65535_3"}, {"Goal:ref=" + pottedGoal(SAS1, "0"), "ElementName=p1"})));
    cimhost::Answer const elsewhere = invoke(
        SAS0, "CreateOrModifyStoragePool",
        {"Goal:ref=" + pottedGoal(SAS0, "0"), "ElementName=P1", "InExtents:ref[]=" + extent(SAS0, "252_10")});
    EXPECT_EQ("return = 5", code(elsewhere));
}

TEST_F(StorageConfigurationServiceTest, ThePoolLimitRefusesCreationAndChange) {
    std::string const goal = "Goal:ref=" + pottedGoal(SAS1, "1");
    ASSERT_EQ(0u, poolsOf(1));
    ASSERT_EQ("return = 0", code(createOnController1({"65535_0", "65535_1"}, {goal, "ElementName=First"})));
    Pool* first = poolNamed("First");
    ASSERT_NE(nullptr, first);
    std::vector<std::string> const rename = {"Pool:ref=" + poolPath(SAS1, first), goal, "ElementName=Second"};
    Controller* record = recordOf(1);
    ASSERT_NE(nullptr, record);
    cimtest::modifyInts(record, {{vxk::dtype::ctrlattr::MAX_ARRAYS, 1}});
    EXPECT_EQ("return = 1", code(createOnController1({"65535_2", "65535_3"}, {goal})));
    EXPECT_EQ("return = 1", code(invoke(SAS1, "CreateOrModifyStoragePool", rename)));
    EXPECT_EQ(1u, poolsOf(1));
    cimtest::modifyInts(record, {{vxk::dtype::ctrlattr::MAX_ARRAYS, 2}});
    EXPECT_EQ("return = 0", code(invoke(SAS1, "CreateOrModifyStoragePool", rename)));
}

TEST_F(StorageConfigurationServiceTest, RenameAnswersThePoolAndGrowthStartsAnExpansionJob) {
    // A pool that holds no volume yet is renamed through its goal.
    std::string const goal = "Goal:ref=" + pottedGoal(SAS0, "1");
    ASSERT_EQ("return = 0", code(invoke(SAS0, "CreateOrModifyStoragePool",
                                        {goal, "ElementName=Fresh",
                                         "InExtents:ref[]=" + refs({extent(SAS0, "252_6"), extent(SAS0, "252_11")})})));
    Pool* fresh = poolNamed("Fresh");
    ASSERT_NE(nullptr, fresh);
    std::string const freshPath = poolPath(SAS0, fresh);
    // A change names its goal or its drives: a rename without either is refused.
    EXPECT_EQ("return = 5", code(invoke(SAS0, "CreateOrModifyStoragePool", {"Pool:ref=" + freshPath, "ElementName=Mirror"})));
    cimhost::Answer const renamed =
        invoke(SAS0, "CreateOrModifyStoragePool", {"Pool:ref=" + freshPath, goal, "ElementName=Mirror"});
    ASSERT_EQ("return = 0", code(renamed)) << ::testing::PrintToString(renamed.items);
    EXPECT_TRUE(out(renamed, "Job").empty());
    EXPECT_TRUE(contains(out(renamed, "Pool"), "_Storage Pool_" + fresh->getValueAttributeStr(Pool::KEY_POOL_OID)));
    EXPECT_NE("", out(renamed, "Size"));
    EXPECT_EQ(fresh, poolNamed("Mirror"));

    // The pool of the RAID 1 volume grows by a drive: a reconstruction runs as its job.
    Pool* mirror = poolOfVolume(0, 2);
    ASSERT_NE(nullptr, mirror);
    std::size_t const jobs = objectsOf<vxk::dtype::LdPoolExpansionJobComponent>().size();
    cimhost::Answer const grown = invoke(SAS0, "CreateOrModifyStoragePool",
                                         {"Pool:ref=" + poolPath(SAS0, mirror), "InExtents:ref[]=" + extent(SAS0, "252_10")});
    ASSERT_EQ("return = 4096", code(grown)) << ::testing::PrintToString(grown.items);
    std::string const job = out(grown, "Job");
    EXPECT_TRUE(contains(job, "QVK_LdPoolExpansionJob.InstanceID=\"")) << job;
    EXPECT_NE("", out(grown, "Pool"));
    EXPECT_NE("", out(grown, "Size"));
    EXPECT_EQ(jobs + 1, objectsOf<vxk::dtype::LdPoolExpansionJobComponent>().size());

    // The job is seen through its job provider, and it records the call.
    std::string const jobPath = "root/qvk:" + job.substr(job.find("QVK_LdPoolExpansionJob"));
    cimhost::Answer const seen = m_Host->getInstance(jobPath);
    EXPECT_EQ(0, seen.rc) << jobPath << ": " << seen.message;
    bool recorded = false;
    std::vector<vxk::dtype::LdPoolExpansionJobComponent*> const expansions = objectsOf<vxk::dtype::LdPoolExpansionJobComponent>();
    {
        fwk::rep::RepositoryReadLock hold;
        for (auto* expansion : expansions)
            expansion->forEachAttribute([&](int, fwk::dtype::Attribute* attribute) {
                auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(attribute);
                recorded = recorded || (value != nullptr && value->getStrValue(false) == "createormodifystoragepool");
            });
    }
    EXPECT_TRUE(recorded);
}

TEST_F(StorageConfigurationServiceTest, EncryptionAndProtectionInformationOfAGeneratedGoal) {
    // A RAID 5 pool setting of controller 1 asking for encryption, a 256 KiB stripe and no spans.
    std::string const id = std::string(SAS1) + "_Generated Storage Setting for Creating Storage Pools_7";
    cimhost::Answer const setting = m_Host->createInstance(
        "root/qvk:QVK_GeneratedStorageSetting",
        {"InstanceID=" + id, "ExtentStripeLengthMin=3", "ExtentStripeLength=3", "PackageRedundancyGoal=1",
         "DataRedundancyGoal=1", "IsSpan=FALSE", "Encryption=2", "UserDataStripeDepth=262144", "PIType=0"});
    ASSERT_EQ(0, setting.rc) << setting.message;
    std::string const goal = "Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"" + id + "\"";
    Controller* record = recordOf(1);
    ASSERT_NE(nullptr, record);
    std::vector<PhysicalDrive*> drives;
    for (PhysicalDrive* drive : objectsOf<PhysicalDrive>())
        if (controllerIdOf(drive) == 1)
            drives.push_back(drive);
    ASSERT_EQ(4u, drives.size());
    namespace ca = vxk::dtype::ctrlattr;
    struct Row {
        const char* name;
        long long support, allowController, fdeOnly, key;
        long long selfEncrypting;  // the drives' flag
        const char* answer;
        long long encryption;  // of the pool made
    };
    Row const rows[] = {
        {"no security support", 0, 1, 1, 1, 1, "5", 0},
        {"self-encrypting drives only, no key", 1, 0, 1, 0, 1, "5", 0},
        {"self-encrypting drives only, plain drives", 1, 0, 1, 1, 0, "5", 0},
        {"controller encryption not allowed", 1, 0, 0, 1, 0, "5", 0},
        {"controller encryption", 1, 1, 0, 1, 0, "0", 2},
        {"self-encrypting drives", 1, 0, 1, 1, 1, "0", 1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        cimtest::modifyInts(record, {{ca::SUPPORT_SECURITY, row.support},
                                     {ca::ALLOW_CTRL_ENCRYPTION, row.allowController},
                                     {ca::USE_FDE_ONLY, row.fdeOnly},
                                     {ca::LOCK_KEY_ASSIGNED, row.key}});
        for (PhysicalDrive* drive : drives)
            cimtest::modifyInts(drive, {{vxk::dtype::pdattr::FDE_CAPABLE, row.selfEncrypting}});
        cimhost::Answer const made = createOnController1({"65535_0", "65535_1", "65535_2"}, {goal, "ElementName=Secure"});
        ASSERT_EQ(std::string("return = ") + row.answer, code(made)) << ::testing::PrintToString(made.items);
        Pool* pool = poolNamed("Secure");
        EXPECT_EQ(row.encryption != 0, pool != nullptr);
        if (pool == nullptr)
            continue;
        EXPECT_EQ(row.encryption, pool->getValueAttributeInt(Pool::KEY_ENCRYPTION));
        EXPECT_EQ(9, pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE));
        EXPECT_EQ("return = 0", code(invoke(SAS1, "DeleteStoragePool", {"Pool:ref=" + poolPath(SAS1, pool)})));
        EXPECT_EQ(nullptr, poolNamed("Secure"));
    }

    // Protection information of type 2 on a controller that does not support it.
    std::string const piId = std::string(SAS1) + "_Generated Storage Setting for Creating Storage Pools_8";
    ASSERT_EQ(0, m_Host->createInstance("root/qvk:QVK_GeneratedStorageSetting",
                                        {"InstanceID=" + piId, "ExtentStripeLengthMin=3", "ExtentStripeLength=3",
                                         "PackageRedundancyGoal=1", "DataRedundancyGoal=1", "IsSpan=FALSE",
                                         "Encryption=0", "PIType=2"})
                     .rc);
    EXPECT_EQ("return = 5",
              code(createOnController1({"65535_0", "65535_1", "65535_2"},
                                       {"Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"" + piId + "\""})));
}

TEST_F(StorageConfigurationServiceTest, RemovalOfVolumesPoolsAndTheWholeConfiguration) {
    // ReturnToStoragePool while the volume initialises: in use, the volume stays.
    std::size_t const volumes = volumesOf(0);
    std::string const volume2 = "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" +
                                std::string(SAS0) + "_2\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + SAS0 + "\"";
    adaptertest::SimCard::get().injectStatus(0, OP_LD_DELETE, 24, 1);
    EXPECT_EQ("return = 6", code(invoke(SAS0, "ReturnToStoragePool", {"TheElement:ref=" + volume2})));
    EXPECT_EQ(volumes, volumesOf(0));
    EXPECT_EQ("return = 5", code(invoke(SAS0, "ReturnToStoragePool", {"TheElement:ref=" + service(SAS0)})));
    EXPECT_EQ("return = 0", code(invoke(SAS0, "ReturnToStoragePool", {"TheElement:ref=" + volume2})));
    EXPECT_EQ(volumes - 1, volumesOf(0));

    // DeleteStoragePool: the pool with its two volumes.
    EXPECT_EQ("return = 5", code(invoke(SAS0, "DeleteStoragePool", {})));
    Pool* raid5 = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, raid5);
    cimhost::Answer const deleted = invoke(SAS0, "DeleteStoragePool", {"Pool:ref=" + poolPath(SAS0, raid5)});
    EXPECT_EQ("return = 0", code(deleted));
    EXPECT_EQ(1u, deleted.items.size()) << "no out-parameter";
    EXPECT_EQ(volumes - 3, volumesOf(0));

    // ClearConfiguration takes no parameter, not even a NULL one.
    EXPECT_EQ("return = 5", code(invoke(SAS0, "ClearConfiguration", {"Anything:null="})));
    // A service path whose Name lacks the suffix names no service: refused before the method runs.
    cimhost::Answer const misnamed = m_Host->invokeMethod(
        "root/qvk:QVK_StorageConfigurationService.Name=\"" + std::string(SAS0) + "\"", "ClearConfiguration", {});
    EXPECT_EQ(1, misnamed.rc);
    EXPECT_TRUE(contains(misnamed.message, "dynamic cast on Controller is failed")) << misnamed.message;
    // With every volume gone, clearing removes what is left.
    EXPECT_EQ("return = 0", code(invoke(SAS0, "ClearConfiguration", {})));
    EXPECT_EQ(0u, volumesOf(0));
    EXPECT_EQ(0u, poolsOf(0));
}

} // namespace
