// The storage configuration service through the CIM host stand-in over the real storage adapter
// and the simulated card: its instances and method dispatch, pool creation and change with their
// request checks, and the removal of volumes, pools and the whole configuration.
//
// The built-in card: controller 0 (SAS address 500605B000000000) holds array 0 (drives 0-3, RAID 5
// volumes 0 and 1), array 1 (drives 4-5, RAID 1 volume 2), hot spare 7 and unconfigured drives in
// enclosure 252; controller 1 (500605B000010000) four unconfigured, directly attached drives.

#include "cardlib/records/Opcodes.h"
#include "cim/adap/CimText.h"
#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <atomic>

#include <dlfcn.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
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
constexpr uint32_t OP_PD_POWER_STATE = 0x020D0200;
constexpr uint32_t OP_CONFIG_ADD = 0x04020000;
constexpr uint32_t OP_LD_RECON_START = 0x03070100;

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

    // A get answers for a controller of any family, in the class's own spelling whatever the
    // client's.
    cimhost::Answer const got = m_Host->getInstance(
        "root/qvk:qvk_storageconfigurationservice.Name=\"500605B0000A0000_StorageConfigurationService\"");
    ASSERT_EQ(0, got.rc) << got.message;
    EXPECT_TRUE(contains(got.items.at(0), "root/QVK:QVK_StorageConfigurationService.")) << got.items.at(0);
    EXPECT_TRUE(contains(got.items.at(0), "CreationClassName=\"QVK_StorageConfigurationService\"")) << got.items.at(0);

    // A Name without the suffix, or no Name, names no service; so do keys of another value.
    for (const char* name : {"Name=\"500605B000000000\"", "SystemName=\"500605B000000000\"",
                             "Name=\"500605B000000000_StorageConfigurationService\",SystemName=\"500605B000010000\"",
                             "Name=\"500605B000000000_StorageConfigurationServiceZ\""}) {
        SCOPED_TRACE(name);
        cimhost::Answer const refused = m_Host->getInstance(std::string("root/qvk:QVK_StorageConfigurationService.") + name);
        EXPECT_EQ(6, refused.rc) << refused.message;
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
    for (const char* name : {"Foo", ""}) {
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

// A controller that keeps unconfigured drives spun down gets the drives of a pool request spun up
// whatever its checks found, and the checks' finding is the answer; but only its own drives: it
// knows a drive by device id alone, so another controller's drive would spin up its namesake.
TEST_F(StorageConfigurationServiceTest, ARefusedRequestSpinsUpTheServicesOwnDrivesOnly) {
    Controller* record = recordOf(0);
    ASSERT_NE(nullptr, record);
    cimtest::modifyInts(record, {{vxk::dtype::ctrlattr::SET_POWER_STATE_FOR_CFG, 1},
                                 {vxk::dtype::ctrlattr::SUPPORT_POWER_STATE, 1},
                                 {vxk::dtype::ctrlattr::ENABLE_SPIN_DOWN_UG, 1}});
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    uint32_t const sent0 = card.commandTotal(0);
    uint32_t const sent1 = card.commandTotal(1);
    std::size_t const pools = objectsOf<Pool>().size();
    cimhost::Answer const a =
        invoke(SAS0, "CreateOrModifyStoragePool",
               {"Goal:ref=" + pottedGoal(SAS0, "1"), "InExtents:ref[]=" + refs({extent(SAS1, "65535_0"), extent(SAS0, "252_10")}),
                "Size:uint64=1125899906842624"});
    EXPECT_EQ("return = 4097", code(a)) << "more than the drives hold";
    EXPECT_EQ(sent0 + 1, card.commandTotal(0)) << "one spin-up";
    EXPECT_EQ(sent1, card.commandTotal(1));
    EXPECT_EQ(pools, objectsOf<Pool>().size());
    DrovSimRequest spun{};
    ASSERT_EQ(0, card.lastRequest(0, OP_PD_POWER_STATE, &spun));
    ASSERT_GE(spun.recorded, 12u);
    EXPECT_EQ(1u, spun.data[4] | spun.data[5] << 8) << "one drive";
    EXPECT_EQ(10u, spun.data[10] | spun.data[11] << 8) << "drive 10 of controller 0";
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
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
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

    // DeleteStoragePool: the pool with its two volumes. A missing pool names none; a NULL one has
    // no text to parse, which fails the method.
    EXPECT_EQ("return = 5", code(invoke(SAS0, "DeleteStoragePool", {})));
    cimhost::Answer const nullPool = m_Host->invokeMethod(service(SAS0), "DeleteStoragePool", {"Pool:null="});
    EXPECT_EQ(1, nullPool.rc);
    EXPECT_EQ("caught QelaException", nullPool.message);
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
    EXPECT_EQ(6, misnamed.rc) << misnamed.message;
    // With every volume gone, clearing removes what is left.
    EXPECT_EQ("return = 0", code(invoke(SAS0, "ClearConfiguration", {})));
    EXPECT_EQ(0u, volumesOf(0));
    EXPECT_EQ(0u, poolsOf(0));
}

// ---- volumes ----

std::string volumePath(const std::string& sas, long long targetId) {
    return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + sas + "_" +
           std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
}

// The stored volume of controller `controllerId` with target id `targetId`; null when none.
VirtualDisk* volumeOf(unsigned controllerId, long long targetId) {
    std::vector<VirtualDisk*> const volumes = objectsOf<VirtualDisk>();
    fwk::rep::RepositoryReadLock hold;
    for (VirtualDisk* volume : volumes)
        if (controllerIdOf(volume) == controllerId && volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID) == targetId)
            return volume;
    return nullptr;
}

// "root/qvk:<Class>.<keys>" of a reference an answer carries as "//host/root/qvk:<Class>.<keys>".
std::string local(const std::string& reference) {
    std::size_t const at = reference.find("root/qvk:");
    return at == std::string::npos ? reference : reference.substr(at);
}

// The value of the property line "<name> = <value>" of an instance text; empty when absent.
std::string propertyOf(const std::string& instance, const std::string& name) {
    std::string const head = name + " = ";
    for (std::size_t at = instance.find(head); at != std::string::npos; at = instance.find(head, at + 1)) {
        if (at > 0 && std::isalnum(static_cast<unsigned char>(instance[at - 1])))
            continue;
        std::size_t const end = instance.find('\n', at + head.size());
        return instance.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
    }
    return "";
}

// The recorded parameter texts of the stored jobs of type T that recorded a call of `method`.
template <typename T>
std::vector<std::string> recordedBy(const std::string& method) {
    std::vector<T*> const jobs = objectsOf<T>();
    std::vector<std::string> texts;
    fwk::rep::RepositoryReadLock hold;
    for (T* job : jobs) {
        bool named = false;
        std::vector<std::string> held;
        job->forEachAttribute([&](int, fwk::dtype::Attribute* attribute) {
            auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(attribute);
            named = named || (value != nullptr && value->getStrValue(false) == method);
            auto* collection = dynamic_cast<fwk::dtype::CollectionAttribute*>(attribute);
            if (collection != nullptr)
                for (std::string const& t : vxk::dtype::pools::textsOf(collection))
                    held.push_back(t);
        });
        if (named)
            texts.insert(texts.end(), held.begin(), held.end());
    }
    return texts;
}

// Whether one of `texts` begins with `head` and holds `part`.
bool anyText(const std::vector<std::string>& texts, const std::string& head, const std::string& part) {
    for (std::string const& t : texts)
        if (t.compare(0, head.size(), head) == 0 && contains(t, part))
            return true;
    return false;
}

// The integrated-RAID controller's volume.
const char INTEGRATED_VOLUME[] = "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID="
                                 "\"500605B0000A0000_0\",SystemCreationClassName=\"QVK_IntegratedRAID\","
                                 "SystemName=\"500605B0000A0000\"";

// A request through a service that names an element of another controller: the answer due and
// what the element's own controller did.
struct OwnControllerRow {
    const char* name;
    std::string sas;  // the service asked
    const char* method;
    std::vector<std::string> args;
    const char* answer;
    std::function<void(const cimhost::Answer&)> shows;
};

class StorageConfigurationVolumeTest : public StorageConfigurationServiceTest {
protected:
    std::string remainingOf(const std::string& pool) {
        cimhost::Answer const a = m_Host->getInstance(pool);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.empty() ? "" : propertyOf(a.items[0], "RemainingManagedSpace");
    }
    cimhost::Answer fromPool(std::vector<std::string> args) {
        return invoke(SAS0, "CreateOrModifyElementFromStoragePool", args);
    }
    // The host started again over a fresh sandbox whose card holds `topology` (simulated card
    // topology text).
    void restartOn(const char* topology) {
        stopHost();
        m_Sandbox.reset();
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology)) << adaptertest::SimCard::get().lastError();
        startHost();
    }
    // Controller 1's volume 0 (named `name`), the namesake of controller 0's, in a RAID 1 pool
    // "Namesakes" of its first two drives; the pool's path.
    std::string makeNamesakeOfVolume0(const std::string& name) {
        EXPECT_EQ("return = 0", code(createOnController1({"65535_0", "65535_1"}, {"Goal:ref=" + pottedGoal(SAS1, "1"),
                                                                                 "ElementName=Namesakes"})));
        Pool* namesakes = poolNamed("Namesakes");
        EXPECT_NE(nullptr, namesakes);
        if (namesakes == nullptr)
            return "";
        std::string const pool = poolPath(SAS1, namesakes);
        EXPECT_EQ("return = 4096", code(invoke(SAS1, "CreateOrModifyElementFromStoragePool",
                                               {"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=1073741824",
                                                "ElementName=" + name})));
        EXPECT_NE(nullptr, volumeOf(1, 0)) << "controller 1's namesake of controller 0's volume 0";
        return pool;
    }
    // Each row in turn: its answer, then what it shows.
    void runOwnControllerRows(const std::vector<OwnControllerRow>& rows) {
        for (OwnControllerRow const& row : rows) {
            SCOPED_TRACE(row.name);
            cimhost::Answer const a = invoke(row.sas, row.method, row.args);
            ASSERT_EQ(std::string("return = ") + row.answer, code(a)) << ::testing::PrintToString(a.items);
            row.shows(a);
        }
    }
};

TEST_F(StorageConfigurationVolumeTest, CreatesAVolumeInAPoolWithItsInitializationJob) {
    Pool* raid5 = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, raid5);
    std::string const pool = poolPath(SAS0, raid5);
    std::string const remaining = remainingOf(pool);
    ASSERT_NE("", remaining);
    long long const free = std::stoll(remaining);
    ASSERT_GT(free, 1073741824LL);
    std::size_t const volumes = volumesOf(0);

    struct Refusal {
        const char* name;
        std::vector<std::string> args;
    };
    std::string const inPool = "InPool:ref=" + pool;
    std::vector<Refusal> const refusals = {
        {"a name of 16 characters", {inPool, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=abcdefghijklmnop"}},
        {"no size", {inPool, "ElementType:uint16=2", "ElementName=v1"}},
        {"one byte above the free space", {inPool, "ElementType:uint16=2", "Size:uint64=" + std::to_string(free + 1)}},
        {"an element type of a pool", {inPool, "ElementType:uint16=3", "Size:uint64=1073741824"}},
        {"a NULL element type", {inPool, "ElementType:null=", "Size:uint64=1073741824"}},
        {"no pool", {"ElementType:uint16=2", "Size:uint64=1073741824"}},
        {"a pool reference of another class", {"InPool:ref=" + service(SAS0), "ElementType:uint16=2", "Size:uint64=1073741824"}},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const a = fromPool(r.args);
        EXPECT_EQ("return = 5", code(a));
        EXPECT_EQ(1u, a.items.size()) << "no out-parameter";
    }
    EXPECT_EQ(volumes, volumesOf(0)) << "no refused request made a volume";

    cimhost::Answer const made = fromPool({inPool, "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=v1"});
    ASSERT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
    ASSERT_EQ(4u, made.items.size()) << "Job, Size and TheElement";
    EXPECT_EQ(volumes + 1, volumesOf(0));
    std::string const element = out(made, "TheElement");
    EXPECT_TRUE(contains(element, "QVK_StorageVolume.")) << element;
    EXPECT_TRUE(contains(element, std::string("DeviceID=\"") + SAS0 + "_")) << element;
    std::string const job = out(made, "Job");
    EXPECT_TRUE(contains(job, "QVK_LdInitializationJob.InstanceID=")) << job;

    // The volume and its job answer through their own providers; the size is the volume's in bytes.
    cimhost::Answer const volume = m_Host->getInstance(local(element));
    ASSERT_EQ(0, volume.rc) << volume.message;
    EXPECT_EQ("v1", propertyOf(volume.items.at(0), "ElementName")) << volume.items.at(0);
    long long const blocks = std::stoll(propertyOf(volume.items.at(0), "NumberOfBlocks"));
    long long const blockSize = std::stoll(propertyOf(volume.items.at(0), "BlockSize"));
    EXPECT_EQ(std::to_string(blocks * blockSize), out(made, "Size"));
    EXPECT_GE(blocks * blockSize, 1073741824LL);
    cimhost::Answer const seen = m_Host->getInstance(local(job));
    EXPECT_EQ(0, seen.rc) << seen.message;
    std::vector<std::string> const recorded =
        recordedBy<vxk::dtype::LdInitializationJobComponent>("createormodifyelementfromstoragepool");
    EXPECT_TRUE(anyText(recorded, "Size=", out(made, "Size"))) << ::testing::PrintToString(recorded);
    EXPECT_TRUE(anyText(recorded, "Job=", "QVK_LdInitializationJob")) << ::testing::PrintToString(recorded);
    EXPECT_TRUE(anyText(recorded, "TheElement=", "QVK_StorageVolume")) << ::testing::PrintToString(recorded);
    EXPECT_TRUE(anyText(recorded, "ElementName=", "v1")) << ::testing::PrintToString(recorded);

    // A name of 15 characters is accepted.
    cimhost::Answer const longest =
        fromPool({inPool, "ElementType:uint16=32768", "Size:uint64=1073741824", "ElementName=abcdefghijklmno"});
    ASSERT_EQ("return = 4096", code(longest)) << ::testing::PrintToString(longest.items);
    EXPECT_TRUE(contains(out(longest, "TheElement"), "QVK_StorageVolume."));
}

TEST_F(StorageConfigurationVolumeTest, RenamesAndGrowsAVolume) {
    std::string const mirror = volumePath(SAS0, 2);
    auto nameOf = [](long long targetId) {
        VirtualDisk* volume = volumeOf(0, targetId);
        fwk::rep::RepositoryReadLock hold;
        return volume == nullptr ? std::string("<none>") : volume->getValueAttributeStr(VirtualDisk::KEY_NAME);
    };
    cimhost::Answer const renamed =
        fromPool({"TheElement:ref=" + mirror, "ElementType:uint16=2", "Size:uint64=1", "ElementName=renamed"});
    ASSERT_EQ("return = 0", code(renamed)) << ::testing::PrintToString(renamed.items);
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_TRUE(contains(out(renamed, "TheElement"), std::string("DeviceID=\"") + SAS0 + "_2\""));
    EXPECT_TRUE(out(renamed, "Job").empty());
    std::string const bytes = out(renamed, "Size");
    ASSERT_NE("", bytes);
    EXPECT_EQ("renamed", nameOf(2));
    // A name of another CIM type is its text; an InPool, which a change does not read, may hold
    // anything.
    EXPECT_EQ("return = 0",
              code(fromPool({"TheElement:ref=" + mirror, "ElementType:uint16=2", "Size:uint64=1", "ElementName:uint32=42"})));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_EQ("42", nameOf(2));
    EXPECT_EQ("return = 0", code(fromPool({"TheElement:ref=" + mirror, "ElementType:uint16=2", "Size:uint64=1",
                                           "ElementName=renamed", "InPool:ref[]="})));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_EQ("renamed", nameOf(2));
    // Without a name the volume keeps its own; an empty one clears it.
    EXPECT_EQ("return = 0", code(fromPool({"TheElement:ref=" + mirror, "ElementType:uint16=2", "Size:uint64=1"})));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_EQ("renamed", nameOf(2));
    EXPECT_EQ("return = 0", code(fromPool({"TheElement:ref=" + mirror, "ElementType:uint16=2", "Size:uint64=1", "ElementName="})));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_EQ(VirtualDisk::DEFAULT_NAME, nameOf(2)) << "a volume without a name shows the default one";

    struct Refusal {
        const char* name;
        std::vector<std::string> args;
    };
    std::string const goal = "Goal:ref=" + pottedGoal(SAS0, "1");
    // Volume 0's size in bytes, as a change without a name answers it (on 512-byte blocks).
    cimhost::Answer const asked0 = fromPool({"TheElement:ref=" + volumePath(SAS0, 0), "ElementType:uint16=2", "Size:uint64=1"});
    ASSERT_EQ("return = 0", code(asked0));
    long long const bytes0 = std::stoll(out(asked0, "Size"));
    std::vector<Refusal> const refusals = {
        {"a volume that does not exist", {"TheElement:ref=" + volumePath(SAS0, 99), "ElementType:uint16=2", "Size:uint64=1"}},
        {"a size of 0", {"TheElement:ref=" + mirror, "ElementType:uint16=2", "Size:uint64=0"}},
        {"growth to the current size", {"TheElement:ref=" + mirror, goal, "ElementType:uint16=2", "Size:uint64=" + bytes}},
        {"growth to one byte more", {"TheElement:ref=" + mirror, goal, "ElementType:uint16=2", "Size:uint64=" + std::to_string(std::stoll(bytes) + 1)}},
        // The RAID 5 pool holds two volumes: no count of its free blocks to grow into, not even
        // for a growth of 1 or 5 blocks (the card would grow it by a share of the whole free space).
        {"growth in a pool of two volumes", {"TheElement:ref=" + volumePath(SAS0, 0), goal, "ElementType:uint16=2", "Size:uint64=" + std::to_string(std::stoll(bytes) * 64)}},
        {"growth by 1 block in a pool of two volumes", {"TheElement:ref=" + volumePath(SAS0, 0), goal, "ElementType:uint16=2", "Size:uint64=" + std::to_string(bytes0 + 512)}},
        {"growth by 5 blocks in a pool of two volumes", {"TheElement:ref=" + volumePath(SAS0, 0), goal, "ElementType:uint16=2", "Size:uint64=" + std::to_string(bytes0 + 5 * 512)}},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const a = fromPool(r.args);
        EXPECT_EQ("return = 5", code(a));
        EXPECT_EQ(1u, a.items.size()) << "no out-parameter";
    }

    // Growth by 1 MiB: a reconstruction job carries it.
    std::string const bigger = std::to_string(std::stoll(bytes) + 1048576);
    cimhost::Answer const grown = fromPool({"TheElement:ref=" + mirror, goal, "ElementType:uint16=2", "Size:uint64=" + bigger});
    ASSERT_EQ("return = 4096", code(grown)) << ::testing::PrintToString(grown.items);
    std::string const job = out(grown, "Job");
    EXPECT_TRUE(contains(job, "QVK_LdReconstructionJob.InstanceID=")) << job;
    // The card grows the volume by the share it was asked for: at least the growth asked.
    EXPECT_GE(std::stoll(out(grown, "Size")), std::stoll(bigger)) << out(grown, "Size");
    cimhost::Answer const seen = m_Host->getInstance(local(job));
    EXPECT_EQ(0, seen.rc) << seen.message;
    std::vector<std::string> const recorded =
        recordedBy<vxk::dtype::LdReconstructionJobComponent>("createormodifyelementfromstoragepool");
    EXPECT_TRUE(anyText(recorded, "Job=", "QVK_LdReconstructionJob")) << ::testing::PrintToString(recorded);
    EXPECT_TRUE(anyText(recorded, "Size=", bigger.substr(0, 3))) << ::testing::PrintToString(recorded);
}

// The free extents of the pool of `controllerId` that holds the volume `targetId`, as paths.
std::vector<std::string> freeExtentsOf(cimhost::Host& host, const std::string& sas, Pool* pool) {
    std::string const head = "StoragePool_" + pool->getValueAttributeStr(Pool::KEY_POOL_OID) + "_";
    cimhost::Answer const names = host.enumerateInstanceNames("root/qvk:QVK_FreeExtent");
    std::vector<std::string> paths;
    for (std::string const& name : names.items)
        if (contains(name, "DeviceID=\"" + head) && contains(name, sas))
            paths.push_back(local(name));
    return paths;
}

TEST_F(StorageConfigurationVolumeTest, CreatesAVolumeInAFreeExtentOfTheWholeHoleByDefault) {
    Pool* mirror = poolOfVolume(0, 2);
    ASSERT_NE(nullptr, mirror);
    std::vector<std::string> const holes = freeExtentsOf(*m_Host, SAS0, mirror);
    ASSERT_FALSE(holes.empty());
    std::string const hole = holes.front();
    cimhost::Answer const extent = m_Host->getInstance(hole);
    ASSERT_EQ(0, extent.rc) << extent.message;
    long long const capacity = std::stoll(propertyOf(extent.items.at(0), "ConsumableBlocks")) *
                               std::stoll(propertyOf(extent.items.at(0), "BlockSize"));
    ASSERT_GT(capacity, 0);
    std::size_t const volumes = volumesOf(0);
    std::string const inElements = "InElements:ref[]=" + hole;

    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        const char* answer;
    };
    std::vector<Refusal> const refusals = {
        {"an existing element", {inElements, "ElementType:uint16=2", "TheElement:ref=" + volumePath(SAS0, 2)}, "5"},
        {"an external volume", {inElements, "ElementType:uint16=32768"}, "5"},
        {"a name of 16 characters", {inElements, "ElementType:uint16=2", "ElementName=abcdefghijklmnop"}, "5"},
        // The reader's 4097 reaches the client as the method's "5".
        {"one byte beyond the hole", {inElements, "ElementType:uint16=2", "Size:uint64=" + std::to_string(capacity + 1)}, "5"},
        {"a pool among the elements", {"InElements:ref[]=" + poolPath(SAS0, mirror), "ElementType:uint16=2"}, "5"},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const a = invoke(SAS0, "CreateOrModifyElementFromElements", r.args);
        EXPECT_EQ(std::string("return = ") + r.answer, code(a));
        EXPECT_EQ(1u, a.items.size()) << "no out-parameter";
    }
    // No "InElements" at all, or none in the array: the request reader fails, and the call fails
    // with it.
    for (const char* elements : {"", "InElements:ref[]="}) {
        SCOPED_TRACE(elements);
        std::vector<std::string> args = {"ElementType:uint16=2"};
        if (*elements != '\0')
            args.push_back(elements);
        cimhost::Answer const failed = m_Host->invokeMethod(service(SAS0), "CreateOrModifyElementFromElements", args);
        EXPECT_EQ(1, failed.rc);
        EXPECT_EQ("caught CimException", failed.message);
    }
    EXPECT_EQ(volumes, volumesOf(0));

    // A NULL element type is accepted; no size takes the whole hole.
    cimhost::Answer const made =
        invoke(SAS0, "CreateOrModifyElementFromElements", {inElements, "ElementType:null=", "ElementName=hole"});
    ASSERT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
    EXPECT_EQ(volumes + 1, volumesOf(0));
    EXPECT_EQ(std::to_string(capacity), out(made, "Size"));
    std::string const job = out(made, "Job");
    EXPECT_TRUE(contains(job, "QVK_LdInitializationJob.InstanceID=")) << job;
    cimhost::Answer const seen = m_Host->getInstance(local(job));
    EXPECT_EQ(0, seen.rc) << seen.message;
    cimhost::Answer const volume = m_Host->getInstance(local(out(made, "TheElement")));
    ASSERT_EQ(0, volume.rc) << volume.message;
    EXPECT_EQ("hole", propertyOf(volume.items.at(0), "ElementName"));
    std::vector<std::string> const recorded =
        recordedBy<vxk::dtype::LdInitializationJobComponent>("createormodifyelementfromelements");
    EXPECT_TRUE(anyText(recorded, "InElements=", "QVK_FreeExtent")) << ::testing::PrintToString(recorded);
    EXPECT_TRUE(anyText(recorded, "Size=", out(made, "Size"))) << ::testing::PrintToString(recorded);
    // The hole is taken.
    EXPECT_TRUE(freeExtentsOf(*m_Host, SAS0, mirror).empty());
}

// A control of the simulated card's command families (SimCmdControl.h).
template <typename Fn>
Fn simControl(const char* name) {
    auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
    EXPECT_NE(nullptr, fn) << name;
    return fn;
}

TEST_F(StorageConfigurationVolumeTest, AVolumeMadeWithACacheGoalShowsItsUsagesThroughItsSetting) {
    Pool* raid5 = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, raid5);
    std::string const pool = poolPath(SAS0, raid5);
    // The goal's usages become the volume's read, write and I/O policies; its setting shows them
    // back. A write usage of 0 asks for write-back, which the setting shows as 1; a usage the cache
    // usage does not take leaves its policy at the default (no read-ahead, write-back).
    struct Row {
        const char* name;
        const char* usage;
        const char* read;
        const char* write;
        const char* shownRead;
        const char* shownWrite;
    };
    Row const rows[] = {
        {"adaptive read-ahead, write-back, cached I/O", "0", "1", "0", "1", "1"},
        {"read-ahead only, the write usage not taken", "1", "0", "7", "0", "1"},
        {"write-through only, the read usage not taken", "2", "0", "2", "2", "2"},
        {"no cache flag, neither usage taken", "3", "0", "1", "2", "1"},
    };
    int n = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const id = std::string(SAS0) + "_Generated Storage Setting for Creating Storage Volumes_RAID 5_" + std::to_string(++n);
        cimhost::Answer const setting = m_Host->createInstance(
            "root/qvk:QVK_GeneratedStorageSetting",
            {"InstanceID=" + id, "ExtentStripeLength=4", "PackageRedundancyGoal=1", "DataRedundancyGoal=1",
             "IsSpan=FALSE", "Encryption=0", std::string("CacheUsage=") + row.usage,
             std::string("ReadCacheUsage=") + row.read, std::string("WriteCacheUsage=") + row.write});
        ASSERT_EQ(0, setting.rc) << setting.message;
        std::string const goal = "Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"" + id + "\"";
        cimhost::Answer const made =
            fromPool({"InPool:ref=" + pool, goal, "ElementType:uint16=2", "Size:uint64=104857600"});
        ASSERT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
        std::string const element = out(made, "TheElement");
        std::string const deviceId = element.substr(element.find("DeviceID=\"") + 10, element.find('"', element.find("DeviceID=\"") + 10) - element.find("DeviceID=\"") - 10);
        cimhost::Answer const settings = m_Host->enumerateInstances("root/qvk:QVK_StorageVolumeSetting");
        ASSERT_EQ(0, settings.rc) << settings.message;
        std::string shown;
        for (std::string const& item : settings.items)
            if (propertyOf(item, "StorageVolume_DeviceID") == deviceId)
                shown = item;
        ASSERT_NE("", shown) << deviceId;
        EXPECT_EQ(row.usage, propertyOf(shown, "CacheUsage")) << shown;
        EXPECT_EQ(row.shownRead, propertyOf(shown, "ReadCacheUsage")) << shown;
        EXPECT_EQ(row.shownWrite, propertyOf(shown, "WriteCacheUsage")) << shown;
    }
}

TEST_F(StorageConfigurationVolumeTest, MirrorRejoinAndBreakView) {
    auto setBroken = simControl<int (*)(uint32_t, uint8_t, int)>("DrovSimCmdSetMirrorBroken");
    ASSERT_NE(nullptr, setBroken);
    std::string const mirror = "TheElement:ref=" + volumePath(SAS0, 2);
    // The view of a broken mirror lists its drives as disk extents; a whole one is refused.
    ASSERT_EQ(0, setBroken(0, 2, 1));
    cimhost::Answer const view = invoke(SAS0, "ViewMirrorBreak", {mirror});
    ASSERT_EQ("return = 0", code(view)) << ::testing::PrintToString(view.items);
    std::string const viewed = out(view, "DiskExtent");
    EXPECT_TRUE(contains(viewed, "QVK_DiskExtent.")) << viewed;
    EXPECT_TRUE(contains(viewed, "DeviceID=\"252_4\"")) << viewed;
    EXPECT_TRUE(contains(viewed, std::string("SystemName=\"") + SAS0 + "\"")) << viewed;

    // The rejoin answers 4096 without a job, with the volume's drives; the mirror is whole then.
    std::size_t const jobs = objectsOf<fwk::dtype::JobComponent>().size();
    cimhost::Answer const rejoined = invoke(SAS0, "rejoinmirror", {mirror, "copyDataToVD=1"});
    ASSERT_EQ("return = 4096", code(rejoined)) << ::testing::PrintToString(rejoined.items);
    std::string const drives = out(rejoined, "DiskExtent");
    EXPECT_TRUE(contains(drives, "DeviceID=\"252_4\"") && contains(drives, "DeviceID=\"252_5\"")) << drives;
    EXPECT_EQ(jobs, objectsOf<fwk::dtype::JobComponent>().size()) << "no job";
    for (const char* method : {"ViewMirrorBreak", "RejoinMirror"}) {
        SCOPED_TRACE(method);
        cimhost::Answer const whole = invoke(SAS0, method, {mirror});
        EXPECT_EQ("return = 4", code(whole));
        EXPECT_EQ(1u, whole.items.size()) << "no DiskExtent";
    }
    // Asked of controller 1's service, both work on the volume's own controller, and each disk
    // extent reference names the drive under its own controller, the disk extent a client can
    // get: the asked service's address would name no drive.
    struct OnAnotherService {
        const char* method;
        std::vector<std::string> args;
        const char* answer;
    };
    std::vector<OnAnotherService> const onController1 = {
        {"ViewMirrorBreak", {mirror}, "0"},
        {"RejoinMirror", {mirror, "copyDataToVD=0"}, "4096"},
    };
    ASSERT_EQ(0, m_Host->getInstance(extent(SAS0, "252_4")).rc);
    EXPECT_EQ(6, m_Host->getInstance(extent(SAS1, "252_4")).rc);
    for (OnAnotherService const& row : onController1) {
        SCOPED_TRACE(std::string(row.method) + " on controller 1's service");
        ASSERT_EQ(0, setBroken(0, 2, 1));
        cimhost::Answer const a = invoke(SAS1, row.method, row.args);
        ASSERT_EQ(std::string("return = ") + row.answer, code(a)) << ::testing::PrintToString(a.items);
        std::string const extents = out(a, "DiskExtent");
        EXPECT_TRUE(contains(extents, "DeviceID=\"252_4\"")) << extents;
        EXPECT_TRUE(contains(extents, std::string("SystemName=\"") + SAS0 + "\"")) << extents;
        EXPECT_FALSE(contains(extents, SAS1)) << extents;
    }
    // Requests that name no usable volume.
    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        const char* answer;
    };
    std::vector<Refusal> const refusals = {
        {"no element", {}, "5"},
        {"a NULL element", {"TheElement:null="}, "5"},
        {"a pool", {"TheElement:ref=" + poolPath(SAS0, poolOfVolume(0, 2))}, "5"},
        {"no such volume", {"TheElement:ref=" + volumePath(SAS0, 77)}, "5"},
        {"a RAID 5 volume has no mirror", {"TheElement:ref=" + volumePath(SAS0, 0)}, "4"},
    };
    for (Refusal const& r : refusals)
        for (const char* method : {"ViewMirrorBreak", "RejoinMirror"}) {
            SCOPED_TRACE(std::string(method) + ": " + r.name);
            cimhost::Answer const a = invoke(SAS0, method, r.args);
            EXPECT_EQ(std::string("return = ") + r.answer, code(a));
            EXPECT_EQ(1u, a.items.size());
        }
}

TEST_F(StorageConfigurationVolumeTest, CacheAttachmentAndWriteAtomicity) {
    std::string const volume0 = volumePath(SAS0, 0);
    std::string const volume1 = volumePath(SAS0, 1);
    std::string const integrated = INTEGRATED_VOLUME;
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* answer;
    };
    std::vector<Row> const attach = {
        {"no InLDs", {"Assign=1"}, "5"},
        {"a NULL InLDs", {"Assign=1", "InLDs:null="}, "5"},
        {"a volume of another controller among them", {"Assign=1", "InLDs:ref[]=" + refs({volume0, integrated})}, "5"},
        {"a pool among them", {"Assign=1", "InLDs:ref[]=" + refs({volume0, poolPath(SAS0, poolOfVolume(0, 0))})}, "5"},
        {"two volumes of the service's controller", {"Assign=1", "InLDs:ref[]=" + refs({volume0, volume1})}, "0"},
        {"detaching them", {"Assign=0", "InLDs:ref[]=" + refs({volume0, volume1})}, "0"},
        {"no Assign detaches", {"InLDs:ref[]=" + volume0}, "0"},
        // An empty array names no volume, and leaves no controller to ask: the call fails.
        {"an empty array", {"Assign=1", "InLDs:ref[]="}, "4"},
    };
    for (Row const& row : attach) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string("return = ") + row.answer, code(invoke(SAS0, "AttachCacherail", row.args)));
    }
    // The list goes to the controller of its volumes, whichever service is asked. Controller 1
    // holds no volume, so its firmware refuses to attach any target id ("4"): an attachment that
    // answers "0" on its service went to controller 0. A list that mixes controllers is refused
    // before any is asked.
    std::vector<Row> const onController1 = {
        {"a volume of controller 0", {"Assign=1", "InLDs:ref[]=" + volume0}, "0"},
        {"two volumes of controller 0", {"Assign=1", "InLDs:ref[]=" + refs({volume1, volume0})}, "0"},
        {"detaching them", {"Assign=0", "InLDs:ref[]=" + refs({volume1, volume0})}, "0"},
        {"a volume of controller 0 and one of the integrated controller",
         {"Assign=1", "InLDs:ref[]=" + refs({volume0, integrated})}, "5"},
        {"a volume of the integrated controller and one of controller 0",
         {"Assign=1", "InLDs:ref[]=" + refs({integrated, volume0})}, "5"},
    };
    for (Row const& row : onController1) {
        SCOPED_TRACE(std::string("on controller 1's service: ") + row.name);
        EXPECT_EQ(std::string("return = ") + row.answer, code(invoke(SAS1, "AttachCacherail", row.args)));
    }
    EXPECT_EQ("return = 5",
              code(invoke(SAS0, "AttachCacherail", {"Assign=1", "InLDs:ref[]=" + refs({integrated, volume0})})));

    // Write atomicity: "theLD" as spelled; without the controller's support the change fails.
    std::vector<Row> const atomic = {
        {"TheLD with a capital T", {"Atomicity=1", "TheLD:ref=" + volume0}, "5"},
        {"no theLD", {"Atomicity=1"}, "5"},
        {"a NULL theLD", {"Atomicity=1", "theLD:null="}, "5"},
        {"an empty theLD", {"Atomicity=1", "theLD="}, "5"},
        {"a drive", {"Atomicity=1", "theLD:ref=" + extent(SAS0, "252_4")}, "5"},
        {"not supported by the controller", {"Atomicity=1", "theLD:ref=" + volume0}, "4"},
    };
    for (Row const& row : atomic) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string("return = ") + row.answer, code(invoke(SAS0, "EnableOrDisableAtomicWrite", row.args)));
    }
    // A controller with write atomicity, whose firmware allows the change: the volume shows it.
    stopHost();
    m_Sandbox.reset();
    m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, int, int)>("DrovSimCmdSetVolumeFeatures")(0, 0, 1)));
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, int)>("DrovSimCmdSetFwAllowedOps")(0, 1)));
    startHost();
    ASSERT_EQ("return = 0", code(invoke(SAS0, "EnableOrDisableAtomicWrite", {"Atomicity=5", "theLD:ref=" + volume0})));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    cimhost::Answer const shown = m_Host->getInstance(volume0);
    ASSERT_EQ(0, shown.rc) << shown.message;
    EXPECT_EQ("1", propertyOf(shown.items.at(0), "AtomicityType")) << "the low two bits of 5";
}

// Controller 0 with a RAID 1 pool of two volumes of 1 GiB and 2 GiB free behind them, and a RAID 1
// pool of one volume of 1 GiB, on 512-byte drives.
const char* const SHARED_POOL_TOPOLOGY = R"({"controllers": [{
  "sasAddress": "0x500605B000000000",
  "enclosures": [{"deviceId": 252, "slots": 8}],
  "drives": [
    {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 4}, {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 4},
    {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 4}, {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 4}],
  "arrays": [{"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]}],
  "logicalDrives": [
    {"targetId": 0, "name": "first", "raidLevel": 1, "arrays": [0], "sizeGiB": 1},
    {"targetId": 1, "name": "second", "raidLevel": 1, "arrays": [0], "sizeGiB": 1},
    {"targetId": 2, "name": "alone", "raidLevel": 1, "arrays": [1], "sizeGiB": 1}]
}]})";

// A pool of two volumes has no count of the free blocks one of them could grow into, and the card
// grows a volume by a share of all its pool's free space: a growth there, however small, is
// refused and nothing is sent (no reconstruction is started, the volume keeps its size). The volume
// of a pool of its own grows by its share.
TEST_F(StorageConfigurationVolumeTest, AGrowthInAPoolOfTwoVolumesIsRefusedUnsent) {
    ASSERT_NO_FATAL_FAILURE(restartOn(SHARED_POOL_TOPOLOGY));
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    std::string const goal = "Goal:ref=" + pottedGoal(SAS0, "1");
    auto bytesOf = [&](long long targetId) {
        // A change without a name answers the volume's size and changes nothing.
        cimhost::Answer const a =
            fromPool({"TheElement:ref=" + volumePath(SAS0, targetId), "ElementType:uint16=2", "Size:uint64=1"});
        EXPECT_EQ("return = 0", code(a));
        std::string const bytes = out(a, "Size");
        return bytes.empty() ? -1LL : std::stoll(bytes);
    };
    struct Row {
        const char* name;
        long long targetId;
        long long blocks;  // the growth asked, in 512-byte blocks
        const char* answer;
    };
    Row const rows[] = {
        {"1 block in the pool of two volumes", 0, 1, "return = 5"},
        {"2 blocks in the pool of two volumes", 1, 2, "return = 5"},
        {"5 blocks in the pool of two volumes", 1, 5, "return = 5"},
        {"6 blocks in the pool of two volumes", 0, 6, "return = 5"},
        {"1 GiB in the pool of two volumes", 0, 2097152, "return = 5"},
        {"1 block in the pool of one volume", 2, 1, "return = 4096"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        long long const before = bytesOf(row.targetId);
        ASSERT_GT(before, 0);
        uint32_t const reconstructions = card.commandCount(0, OP_LD_RECON_START);
        adaptertest::CountedChanges const changes;
        cimhost::Answer const a = fromPool({"TheElement:ref=" + volumePath(SAS0, row.targetId), goal, "ElementType:uint16=2",
                                            "Size:uint64=" + std::to_string(before + row.blocks * 512)});
        int const sent = changes.sent();
        std::string const answer = row.answer;
        EXPECT_EQ(answer, code(a)) << ::testing::PrintToString(a.items);
        bool const grown = answer == "return = 4096";
        EXPECT_EQ(grown ? 1 : 0, sent) << changes.commands();
        EXPECT_EQ(reconstructions + (grown ? 1 : 0), card.commandCount(0, OP_LD_RECON_START));
        if (!grown) {
            EXPECT_EQ(1u, a.items.size()) << "no out-parameter";
            ASSERT_TRUE(adaptertest::settleControllerEvents(0));
            EXPECT_EQ(before, bytesOf(row.targetId));
        }
    }
}

// Controller 0 with a RAID 1 and a RAID 5 pool on 512-byte drives and the same two on 4096-byte
// drives, each holding one volume of 1 GiB and a hole behind it.
const char* const VOLUME_BLOCK_SIZES_TOPOLOGY = R"({"controllers": [{
  "sasAddress": "0x500605B000000000",
  "enclosures": [{"deviceId": 252, "slots": 16}],
  "drives": [
    {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 4}, {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 4},
    {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 4, "blockSize": 4096},
    {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 4, "blockSize": 4096},
    {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 4}, {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 4},
    {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 4},
    {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 4, "blockSize": 4096},
    {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 4, "blockSize": 4096},
    {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 4, "blockSize": 4096}],
  "arrays": [{"ref": 0, "drives": [0, 1]}, {"ref": 1, "drives": [2, 3]}, {"ref": 2, "drives": [4, 5, 6]},
             {"ref": 3, "drives": [7, 8, 9]}],
  "logicalDrives": [
    {"targetId": 0, "name": "m512", "raidLevel": 1, "arrays": [0], "sizeGiB": 1},
    {"targetId": 1, "name": "m4k", "raidLevel": 1, "arrays": [1], "sizeGiB": 1},
    {"targetId": 2, "name": "p512", "raidLevel": 5, "arrays": [2], "sizeGiB": 1},
    {"targetId": 3, "name": "p4k", "raidLevel": 5, "arrays": [3], "sizeGiB": 1}]
}]})";

TEST_F(StorageConfigurationVolumeTest, SizesFollowTheBlockSizeOfEachPool) {
    ASSERT_NO_FATAL_FAILURE(restartOn(VOLUME_BLOCK_SIZES_TOPOLOGY));
    struct Row {
        const char* name;
        long long targetId;  // the volume whose pool is used
        const char* blockSize;
    };
    Row const rows[] = {
        {"RAID 1 of 512-byte drives", 0, "512"},
        {"RAID 1 of 4096-byte drives", 1, "4096"},
        {"RAID 5 of 512-byte drives", 2, "512"},
        {"RAID 5 of 4096-byte drives", 3, "4096"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Pool* pool = poolOfVolume(0, row.targetId);
        ASSERT_NE(nullptr, pool);
        std::vector<std::string> const holes = freeExtentsOf(*m_Host, SAS0, pool);
        ASSERT_FALSE(holes.empty());
        cimhost::Answer const hole = m_Host->getInstance(holes.front());
        ASSERT_EQ(0, hole.rc) << hole.message;
        EXPECT_EQ(row.blockSize, propertyOf(hole.items.at(0), "BlockSize"));
        // One volume in the free extent, one in the pool: each answers its size in bytes, the
        // volume's blocks of the drives' size, at least what was asked and within a stripe row.
        std::vector<std::pair<std::string, cimhost::Answer>> made;
        made.emplace_back("1073741824", invoke(SAS0, "CreateOrModifyElementFromElements",
                                               {"InElements:ref[]=" + holes.front(), "ElementType:uint16=2", "Size:uint64=1073741824"}));
        made.emplace_back("268435456", fromPool({"InPool:ref=" + poolPath(SAS0, pool), "ElementType:uint16=2", "Size:uint64=268435456"}));
        for (auto const& [asked, answer] : made) {
            SCOPED_TRACE(asked);
            ASSERT_EQ("return = 4096", code(answer)) << ::testing::PrintToString(answer.items);
            cimhost::Answer const volume = m_Host->getInstance(local(out(answer, "TheElement")));
            ASSERT_EQ(0, volume.rc) << volume.message;
            EXPECT_EQ(row.blockSize, propertyOf(volume.items.at(0), "BlockSize"));
            long long const bytes = std::stoll(propertyOf(volume.items.at(0), "NumberOfBlocks")) * std::stoll(row.blockSize);
            EXPECT_EQ(std::to_string(bytes), out(answer, "Size"));
            EXPECT_GE(bytes, std::stoll(asked));
            EXPECT_LT(bytes, std::stoll(asked) + 4 * 1048576);
            cimhost::Answer const job = m_Host->getInstance(local(out(answer, "Job")));
            EXPECT_EQ(0, job.rc) << out(answer, "Job") << ": " << job.message;
        }
    }
}

// The logical-drive record of the last configuration the card was asked to add, as far as the
// card recorded it (the spans are within reach for a record of one array); false when it has none.
bool lastAddedLd(_QV_LD_CONFIG& ld) {
    DrovSimRequest sent{};
    if (adaptertest::SimCard::get().lastRequest(0, OP_CONFIG_ADD, &sent) != 0 || sent.recorded < QV_CONFIG_HEADER_SIZE)
        return false;
    _QV_CONFIG_DATA head{};
    std::memcpy(&head, sent.data, sizeof head);
    std::size_t const at = QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * std::size_t{head.arrayCount};
    std::size_t const spans = offsetof(_QV_LD_CONFIG, span) + sizeof ld.span[0] * std::size_t{head.arrayCount};
    if (head.ldCount != 1 || sent.recorded < at + spans)
        return false;
    std::memset(&ld, 0, sizeof ld);
    std::memcpy(&ld, sent.data + at, sent.recorded - at < sizeof ld ? sent.recorded - at : sizeof ld);
    return true;
}

// A size of at most one block, in a pool or in a free extent, of each pool of 512- and 4096-byte
// drives: the card is asked for the smallest volume it builds, one stripe of each drive, never for a
// span of no blocks, which it takes for all the free space there is; a size below one byte is no
// size, and nothing is sent.
TEST_F(StorageConfigurationVolumeTest, ASizeOfAtMostOneBlockMakesTheSmallestVolumeNotOneOfThePool) {
    ASSERT_NO_FATAL_FAILURE(restartOn(VOLUME_BLOCK_SIZES_TOPOLOGY));
    struct PoolRow {
        const char* name;
        long long targetId;   // the volume whose pool is used
        long long blockSize;
        long long dataDrives;  // drives of the array that hold data
    };
    PoolRow const pools[] = {
        {"RAID 1 of 512-byte drives", 0, 512, 1},
        {"RAID 1 of 4096-byte drives", 1, 4096, 1},
        {"RAID 5 of 512-byte drives", 2, 512, 2},
        {"RAID 5 of 4096-byte drives", 3, 4096, 2},
    };
    for (PoolRow const& p : pools) {
        SCOPED_TRACE(p.name);
        Pool* stored = poolOfVolume(0, p.targetId);
        ASSERT_NE(nullptr, stored);
        std::string const pool = poolPath(SAS0, stored);
        struct SizeRow {
            const char* name;
            std::string size;
        };
        std::vector<SizeRow> const sizes = {
            {"1 byte", "Size:uint64=1"},
            {"a byte short of a block", "Size:uint64=" + std::to_string(p.blockSize - 1)},
            {"the text 1G, read as 1", "Size=1G"},
            {"one block", "Size:uint64=" + std::to_string(p.blockSize)},
        };
        for (SizeRow const& s : sizes) {
            for (bool inExtent : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + (inExtent ? " in a free extent" : " in the pool"));
                long long const remaining = std::stoll(remainingOf(pool));
                std::vector<std::string> const holes = freeExtentsOf(*m_Host, SAS0, stored);
                ASSERT_FALSE(holes.empty());
                cimhost::Answer const made =
                    inExtent ? invoke(SAS0, "CreateOrModifyElementFromElements",
                                      {"InElements:ref[]=" + holes.front(), "ElementType:uint16=2", s.size})
                             : fromPool({"InPool:ref=" + pool, "ElementType:uint16=2", s.size});
                ASSERT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
                _QV_LD_CONFIG ld{};
                ASSERT_TRUE(lastAddedLd(ld));
                ASSERT_EQ(1, ld.spanDepth);
                EXPECT_EQ(1ULL << ld.stripeSize, ld.span[0].numBlocks) << "one stripe of each drive";
                long long const bytes = static_cast<long long>(ld.span[0].numBlocks) * p.dataDrives * p.blockSize;
                EXPECT_EQ(std::to_string(bytes), out(made, "Size"));
                EXPECT_EQ(remaining - bytes, std::stoll(remainingOf(pool)));
            }
        }
    }
    // A size below one byte in a free extent: refused, nothing sent.
    Pool* stored = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, stored);
    std::vector<std::string> const holes = freeExtentsOf(*m_Host, SAS0, stored);
    ASSERT_FALSE(holes.empty());
    std::size_t const volumes = volumesOf(0);
    for (const char* size : {"Size=-1", "Size=-512", "Size:sint64=-1"}) {
        SCOPED_TRACE(size);
        adaptertest::CountedChanges const changes;
        cimhost::Answer const refused =
            invoke(SAS0, "CreateOrModifyElementFromElements", {"InElements:ref[]=" + holes.front(), "ElementType:uint16=2", size});
        EXPECT_EQ(0, changes.sent()) << changes.commands();
        EXPECT_EQ("return = 5", code(refused)) << ::testing::PrintToString(refused.items);
    }
    EXPECT_EQ(volumes, volumesOf(0));
}

// A volume under one stripe of each drive (a size of at most one block among them) takes one stripe
// of each drive wherever it goes: the free extent the pool's best fit gives it is one that holds a
// stripe, never a smaller one, which the card refuses, while a larger one is free. The RAID 5 pool
// of volumes 0 and 1 is filled to its end, which leaves less than a stripe (64 KiB) of each drive
// free there, and volume 1 before that end goes, which leaves a hole that holds it.
TEST_F(StorageConfigurationVolumeTest, AVolumeUnderOneStripeGoesInAFreeExtentThatHoldsAStripe) {
    Pool* stored = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, stored);
    std::string const pool = poolPath(SAS0, stored);
    std::string const all = remainingOf(pool);
    ASSERT_EQ("return = 4096", code(fromPool({"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=" + all})));
    ASSERT_EQ("return = 0", code(invoke(SAS0, "ReturnToStoragePool", {"TheElement:ref=" + volumePath(SAS0, 1)})));
    // The pool's free extents: the hole volume 1 left and the end, of less than a stripe.
    std::vector<unsigned long long> extents;
    unsigned long long holeStart = 0;
    stored = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, stored);
    {
        fwk::rep::RepositoryReadLock hold;
        std::vector<std::string> const arrays = vxk::dtype::pools::textsOf(
            dynamic_cast<fwk::dtype::CollectionAttribute*>(stored->getAttribute(Pool::KEY_ARRAY_REF)));
        ASSERT_EQ(1u, arrays.size());
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
            fwk::dtype::StringValue(arrays.front().c_str()), vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array)));
        ASSERT_TRUE(found && !found->empty());
        auto* free = dynamic_cast<fwk::dtype::CollectionAttribute*>(found->front()->getAttribute(vxk::dtype::Array::KEY_FREE_INFO));
        ASSERT_NE(nullptr, free);
        for (auto it = free->iterator(); it.hasNext();)
            if (fwk::dtype::TupleAttribute* row = it.nextTuple()) {
                extents.push_back(static_cast<unsigned long long>(row->getIntValue(vxk::dtype::Array::KEY_NUM_BLOCKS)));
                if (extents.size() == 1)
                    holeStart = static_cast<unsigned long long>(row->getIntValue(vxk::dtype::Array::KEY_START_BLOCK));
            }
    }
    ASSERT_EQ(2u, extents.size()) << ::testing::PrintToString(extents);
    ASSERT_GE(extents[0], 128u);
    ASSERT_LT(extents[1], 128u);
    ASSERT_GT(extents[1], 0u);
    struct Row {
        const char* name;
        std::string size;
    };
    std::vector<Row> const rows = {
        {"1 byte", "Size:uint64=1"},
        {"one block", "Size:uint64=512"},
        {"half a stripe of each drive", "Size:uint64=" + std::to_string(3 * 32768)},
    };
    unsigned long long start = holeStart;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        long long const remaining = std::stoll(remainingOf(pool));
        cimhost::Answer const made = fromPool({"InPool:ref=" + pool, "ElementType:uint16=2", row.size});
        EXPECT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
        if (code(made) != "return = 4096")
            continue;  // told above; the next rows are asked all the same
        _QV_LD_CONFIG ld{};
        ASSERT_TRUE(lastAddedLd(ld));
        ASSERT_EQ(1, ld.spanDepth);
        EXPECT_EQ(start, ld.span[0].startBlock) << "in the hole";
        EXPECT_EQ(1ULL << ld.stripeSize, ld.span[0].numBlocks) << "one stripe of each drive";
        start += ld.span[0].numBlocks;
        long long const bytes = static_cast<long long>(ld.span[0].numBlocks) * 3 * 512;
        EXPECT_EQ(std::to_string(bytes), out(made, "Size"));
        EXPECT_EQ(remaining - bytes, std::stoll(remainingOf(pool)));
    }
}

TEST_F(StorageConfigurationVolumeTest, AGoalMustFitTheCapabilitiesOfTheFreeExtentsPool) {
    Pool* mirror = poolOfVolume(0, 2);
    ASSERT_NE(nullptr, mirror);
    std::vector<std::string> const holes = freeExtentsOf(*m_Host, SAS0, mirror);
    ASSERT_FALSE(holes.empty());
    std::string const inElements = "InElements:ref[]=" + holes.front();
    std::size_t const volumes = volumesOf(0);
    // Volume settings of the RAID 1 pool's controller; the pool's capabilities hold data redundancy
    // 2, package redundancy 1, no PI type and no encryption.
    int n = 0;
    auto goalWith = [&](std::vector<std::string> properties) {
        std::string const id = std::string(SAS0) + "_Generated Storage Setting for Creating Storage Volumes_RAID 1_" +
                                std::to_string(++n);
        properties.push_back("InstanceID=" + id);
        cimhost::Answer const made = m_Host->createInstance("root/qvk:QVK_GeneratedStorageSetting", properties);
        EXPECT_EQ(0, made.rc) << made.message;
        return "Goal:ref=root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"" + id + "\"";
    };
    std::vector<std::string> const cache = {"CacheUsage=0", "ReadCacheUsage=0", "WriteCacheUsage=0"};
    auto plus = [&](std::vector<std::string> more) {
        more.insert(more.end(), cache.begin(), cache.end());
        return more;
    };
    struct Row {
        const char* name;
        std::vector<std::string> goal;
    };
    std::vector<Row> const refusals = {
        {"data redundancy 1", plus({"DataRedundancyGoal=1", "PackageRedundancyGoal=1", "Encryption=0"})},
        {"package redundancy 2", plus({"DataRedundancyGoal=2", "PackageRedundancyGoal=2", "Encryption=0"})},
        {"encryption", plus({"DataRedundancyGoal=2", "PackageRedundancyGoal=1", "Encryption=2"})},
        {"PI type 2", plus({"DataRedundancyGoal=2", "PackageRedundancyGoal=1", "Encryption=0", "PIType=2"})},
    };
    for (Row const& row : refusals) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ("return = 5", code(invoke(SAS0, "CreateOrModifyElementFromElements",
                                            {inElements, "ElementType:uint16=2", goalWith(row.goal)})));
    }
    // A RAID 5 goal does not fit either; a goal naming no setting is the CIM error.
    EXPECT_EQ("return = 5", code(invoke(SAS0, "CreateOrModifyElementFromElements",
                                        {inElements, "ElementType:uint16=2", "Goal:ref=" + pottedGoal(SAS0, "5")})));
    cimhost::Answer const missing = m_Host->invokeMethod(
        service(SAS0), "CreateOrModifyElementFromElements",
        {inElements, "ElementType:uint16=2", "Goal:ref=root/qvk:QVK_PottedStorageSetting.InstanceID=\"nothing\""});
    EXPECT_EQ(1, missing.rc) << missing.message;
    EXPECT_EQ(volumes, volumesOf(0));
    cimhost::Answer const made =
        invoke(SAS0, "CreateOrModifyElementFromElements",
               {inElements, "ElementType:uint16=2",
                goalWith(plus({"DataRedundancyGoal=2", "PackageRedundancyGoal=1", "Encryption=0", "PIType=0"}))});
    EXPECT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
    EXPECT_EQ(volumes + 1, volumesOf(0));
}

TEST_F(StorageConfigurationVolumeTest, SolidStatePoolsOfAControllerWithTheSsdCache) {
    // The controller has the SSD cache; the RAID 5 pool is taken for one of solid-state drives.
    stopHost();
    m_Sandbox.reset();
    m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, int, int)>("DrovSimCmdSetVolumeFeatures")(0, 1, 0)));
    startHost();
    Pool* raid5 = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, raid5);
    cimtest::modifyInts(raid5, {{Pool::KEY_POOL_ON_SSD, 1}});
    std::string const inPool = "InPool:ref=" + poolPath(SAS0, poolOfVolume(0, 0));
    long long const free = std::stoll(remainingOf(poolPath(SAS0, poolOfVolume(0, 0))));
    std::size_t const volumes = volumesOf(0);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* answer;
    };
    std::vector<Row> const refusals = {
        {"below one 2 MiB unit", {inPool, "ElementType:uint16=32768", "Size:uint64=2097151"}, "5"},
        {"a cache volume below 2 GiB", {inPool, "ElementType:uint16=2", "Size:uint64=1073741824"}, "5"},
        {"an ordinary volume on a cache pool", {inPool, "ElementType:uint16=32768", "Size:uint64=1073741824"}, "4"},
        // 2 GiB and a byte, cut to 2 GiB, is not above the free space when 2 GiB is not.
        {"above the free space after the cut", {inPool, "ElementType:uint16=2", "Size:uint64=" + std::to_string(free + 2097152)}, "5"},
    };
    for (Row const& r : refusals) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const a = fromPool(r.args);
        EXPECT_EQ(std::string("return = ") + r.answer, code(a));
        EXPECT_EQ(1u, a.items.size());
    }
    EXPECT_EQ(volumes, volumesOf(0));
    ASSERT_GE(free, 2147483648LL) << "the pool holds a cache volume of 2 GiB";
    // An SSD cache volume: "0", no out-parameter, no initialization job.
    std::size_t const jobs = objectsOf<vxk::dtype::LdInitializationJobComponent>().size();
    cimhost::Answer const cache = fromPool({inPool, "ElementType:uint16=2", "Size:uint64=2147483649"});
    EXPECT_EQ("return = 0", code(cache)) << ::testing::PrintToString(cache.items);
    EXPECT_EQ(1u, cache.items.size()) << "no out-parameter";
    EXPECT_EQ(volumes + 1, volumesOf(0));
    EXPECT_EQ(jobs, objectsOf<vxk::dtype::LdInitializationJobComponent>().size());
}

// ---- elements of other controllers, repeated and taken drives, unclear refusals ----

// Every stored pool and volume, of every controller.
std::size_t storedPoolsAndVolumes() { return objectsOf<Pool>().size() + objectsOf<VirtualDisk>().size(); }

// The methods that hand the service's controller an element's number, which that controller would
// take for its own namesake, refuse an element of another controller; the card family's service of
// a controller of another family changes nothing.
TEST_F(StorageConfigurationVolumeTest, MethodsAddressingTheServicesControllerRefuseAnElementOfAnotherControllerAndSendNothing) {
    Pool* mirror = poolOfVolume(0, 2);
    ASSERT_NE(nullptr, mirror);
    struct Row {
        const char* name;
        std::string sas;  // the service's controller
        const char* method;
        std::vector<std::string> args;
    };
    std::vector<Row> const rows = {
        {"a pool of controller 0 grown by its drive", SAS1, "CreateOrModifyStoragePool",
         {"Pool:ref=" + poolPath(SAS0, mirror), "InExtents:ref[]=" + extent(SAS0, "252_10")}},
        {"a parent pool of controller 0", SAS1, "CreateOrModifyStoragePool",
         {"Goal:ref=" + pottedGoal(SAS1, "1"),
          "InPools:ref[]=root/qvk:QVK_ParentStoragePool.InstanceID=\"" + std::string(SAS0) + "_SASHDD\"",
          "InExtents:ref[]=" + refs({extent(SAS1, "65535_0"), extent(SAS1, "65535_1")})}},
        // The service answers for a controller of another family, but clears none of its volumes.
        {"the integrated-RAID controller cleared", "500605B0000A0000", "ClearConfiguration", {}},
    };
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t const stored = storedPoolsAndVolumes();
        uint32_t const sent0 = card.commandTotal(0);
        uint32_t const sent1 = card.commandTotal(1);
        cimhost::Answer const a = invoke(row.sas, row.method, row.args);
        EXPECT_EQ("return = 5", code(a));
        EXPECT_EQ(1u, a.items.size()) << ::testing::PrintToString(a.items);
        EXPECT_EQ(sent0, card.commandTotal(0)) << "nothing sent to controller 0";
        EXPECT_EQ(sent1, card.commandTotal(1)) << "nothing sent to controller 1";
        EXPECT_EQ(stored, storedPoolsAndVolumes());
    }
}

// The disk extents an answer's "DiskExtent" lists, as "<DeviceID> <SystemName>" each, in order.
std::vector<std::string> extentsListed(const std::string& references) {
    std::vector<std::string> listed;
    for (std::size_t at = references.find("DeviceID=\""); at != std::string::npos;
         at = references.find("DeviceID=\"", at + 1)) {
        std::size_t const from = at + 10;
        std::string const deviceId = references.substr(from, references.find('"', from) - from);
        std::size_t const system = references.find("SystemName=\"", at);
        std::string const systemName = system == std::string::npos ? std::string()
                                                                  : references.substr(system + 12, 16);
        listed.push_back(deviceId + " " + systemName);
    }
    return listed;
}

TEST_F(StorageConfigurationVolumeTest, TheMirrorBreakViewListsTheBrokenMirrorsOwnDrives) {
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, uint8_t, int)>("DrovSimCmdSetMirrorBroken")(0, 2, 1)));
    cimhost::Answer const view = invoke(SAS0, "ViewMirrorBreak", {"TheElement:ref=" + volumePath(SAS0, 2)});
    ASSERT_EQ("return = 0", code(view)) << ::testing::PrintToString(view.items);
    std::string const self = std::string(" ") + SAS0;
    EXPECT_EQ((std::vector<std::string>{"252_4" + self, "252_5" + self}), extentsListed(out(view, "DiskExtent")));
    cimhost::Answer const rejoined = invoke(SAS0, "RejoinMirror", {"TheElement:ref=" + volumePath(SAS0, 2)});
    ASSERT_EQ("return = 4096", code(rejoined)) << ::testing::PrintToString(rejoined.items);
    EXPECT_EQ((std::vector<std::string>{"252_4" + self, "252_5" + self}), extentsListed(out(rejoined, "DiskExtent")));
}

// ReturnToStoragePool, DeleteStoragePool, RejoinMirror and EnableOrDisableAtomicWrite send their
// command to the element's own controller, whichever service was asked: the element changes, and
// the asked service's controller keeps its namesake (controller 1's volume 0 beside controller 0's).
// Controller 0 alone has write atomicity here.
TEST_F(StorageConfigurationVolumeTest, TheRemovalRejoinAndAtomicityMethodsWorkOnTheElementsOwnController) {
    stopHost();
    m_Sandbox.reset();
    m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, int, int)>("DrovSimCmdSetVolumeFeatures")(0, 0, 1)));
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, int)>("DrovSimCmdSetFwAllowedOps")(0, 1)));
    startHost();
    std::string const namesakePool = makeNamesakeOfVolume0("namesake");
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, uint8_t, int)>("DrovSimCmdSetMirrorBroken")(0, 2, 1)));
    std::size_t const pools0 = poolsOf(0);
    std::string const integratedVolume = INTEGRATED_VOLUME;
    ASSERT_EQ(0, m_Host->getInstance(integratedVolume).rc);

    std::string const self0 = std::string(" ") + SAS0;
    runOwnControllerRows({
        {"the write atomicity of controller 0's volume", SAS1, "EnableOrDisableAtomicWrite",
         {"Atomicity=5", "theLD:ref=" + volumePath(SAS0, 0)}, "0",
         [&](const cimhost::Answer&) {
             ASSERT_TRUE(adaptertest::settleControllerEvents(0));
             cimhost::Answer const shown = m_Host->getInstance(volumePath(SAS0, 0));
             ASSERT_EQ(0, shown.rc) << shown.message;
             EXPECT_EQ("1", propertyOf(shown.items.at(0), "AtomicityType")) << "the low two bits of 5";
         }},
        {"controller 0's broken mirror rejoined", SAS1, "RejoinMirror",
         {"TheElement:ref=" + volumePath(SAS0, 2), "copyDataToVD=1"}, "4096",
         [&](const cimhost::Answer& a) {
             EXPECT_EQ((std::vector<std::string>{"252_4" + self0, "252_5" + self0}), extentsListed(out(a, "DiskExtent")));
             EXPECT_EQ("return = 4", code(invoke(SAS0, "ViewMirrorBreak", {"TheElement:ref=" + volumePath(SAS0, 2)})))
                 << "the mirror is whole";
         }},
        {"controller 0's volume 0 returned", SAS1, "ReturnToStoragePool", {"TheElement:ref=" + volumePath(SAS0, 0)}, "0",
         [&](const cimhost::Answer&) {
             EXPECT_EQ(nullptr, volumeOf(0, 0));
             EXPECT_NE(nullptr, volumeOf(1, 0)) << "the namesake stays";
         }},
        {"controller 1's pool deleted", SAS0, "DeleteStoragePool", {"Pool:ref=" + namesakePool}, "0",
         [&](const cimhost::Answer&) {
             EXPECT_EQ(0u, poolsOf(1));
             EXPECT_EQ(0u, volumesOf(1));
             EXPECT_EQ(pools0, poolsOf(0));
         }},
        {"the integrated-RAID controller's volume returned", SAS0, "ReturnToStoragePool",
         {"TheElement:ref=" + integratedVolume}, "0",
         [&](const cimhost::Answer&) {
             EXPECT_EQ(6, m_Host->getInstance(integratedVolume).rc);
             EXPECT_EQ(pools0, poolsOf(0));
         }},
    });
}

// The volume creations, the rename and growth and ViewMirrorBreak work on the element's own
// controller, whichever service was asked: through controller 1's service, a creation in a pool or
// a free extent of controller 0 makes controller 0's volume, a rename or growth of controller 0's
// volume changes it and leaves controller 1's namesake of the same target id as it was, and the
// broken mirror's view lists controller 0's drives; through controller 0's, the integrated-RAID
// controller's volume is renamed by its own library.
TEST_F(StorageConfigurationVolumeTest, TheVolumeMethodsAndTheMirrorViewWorkOnTheElementsOwnController) {
    // The loaded integrated-RAID stand-in keeps what an earlier test changed (a volume returned):
    // back to its built-in controllers before the provider starts again.
    stopHost();
    m_Sandbox.reset();
    void* const standIn = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, standIn);
    auto const resetStandIn = reinterpret_cast<void (*)()>(dlsym(standIn, "VeltolibTjReset"));
    ASSERT_NE(nullptr, resetStandIn);
    resetStandIn();
    dlclose(standIn);
    m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
    startHost();
    makeNamesakeOfVolume0("namesake");
    ASSERT_FALSE(::testing::Test::HasFailure());
    Pool* raid5 = poolOfVolume(0, 0);
    ASSERT_NE(nullptr, raid5);
    std::vector<std::string> const holes = freeExtentsOf(*m_Host, SAS0, raid5);
    ASSERT_FALSE(holes.empty());
    ASSERT_EQ(0, (simControl<int (*)(uint32_t, uint8_t, int)>("DrovSimCmdSetMirrorBroken")(0, 2, 1)));
    cimhost::Answer const mirror = m_Host->getInstance(volumePath(SAS0, 2));
    ASSERT_EQ(0, mirror.rc) << mirror.message;
    long long const mirrorBytes = std::stoll(propertyOf(mirror.items.at(0), "NumberOfBlocks")) *
                                  std::stoll(propertyOf(mirror.items.at(0), "BlockSize"));
    std::string const bigger = std::to_string(mirrorBytes + 1048576);
    auto nameOf = [](unsigned controllerId, long long targetId) {
        VirtualDisk* volume = volumeOf(controllerId, targetId);
        fwk::rep::RepositoryReadLock hold;
        return volume == nullptr ? std::string("<none>") : volume->getValueAttributeStr(VirtualDisk::KEY_NAME);
    };
    auto sizeOf = [](unsigned controllerId, long long targetId) {
        VirtualDisk* volume = volumeOf(controllerId, targetId);
        fwk::rep::RepositoryReadLock hold;
        return volume == nullptr ? -1LL : volume->getValueAttributeInt(vxk::dtype::vdattr::SIZE);
    };
    long long const namesakeSize = sizeOf(1, 0);
    std::string const integratedVolume = INTEGRATED_VOLUME;
    ASSERT_EQ(0, m_Host->getInstance(integratedVolume).rc);
    std::size_t const volumes0 = volumesOf(0);
    std::size_t const volumes1 = volumesOf(1);
    // A new volume of controller 0: its reference names it there, and its job is its own.
    auto madeOnController0 = [&](const cimhost::Answer& a, const std::string& name, std::size_t volumes) {
        EXPECT_EQ(volumes, volumesOf(0));
        EXPECT_EQ(volumes1, volumesOf(1));
        std::string const element = out(a, "TheElement");
        EXPECT_TRUE(contains(element, std::string("DeviceID=\"") + SAS0 + "_")) << element;
        EXPECT_TRUE(contains(element, std::string("SystemName=\"") + SAS0 + "\"")) << element;
        cimhost::Answer const volume = m_Host->getInstance(local(element));
        ASSERT_EQ(0, volume.rc) << volume.message;
        EXPECT_EQ(name, propertyOf(volume.items.at(0), "ElementName"));
        std::string const job = out(a, "Job");
        EXPECT_TRUE(contains(job, "QVK_LdInitializationJob.InstanceID=")) << job;
        EXPECT_EQ(0, m_Host->getInstance(local(job)).rc) << job;
    };

    std::string const self0 = std::string(" ") + SAS0;
    runOwnControllerRows({
        {"controller 0's broken mirror viewed", SAS1, "ViewMirrorBreak", {"TheElement:ref=" + volumePath(SAS0, 2)}, "0",
         [&](const cimhost::Answer& a) {
             EXPECT_EQ((std::vector<std::string>{"252_4" + self0, "252_5" + self0}), extentsListed(out(a, "DiskExtent")));
             ASSERT_EQ(0, (simControl<int (*)(uint32_t, uint8_t, int)>("DrovSimCmdSetMirrorBroken")(0, 2, 0)));
         }},
        {"controller 0's mirror grown", SAS1, "CreateOrModifyElementFromStoragePool",
         {"TheElement:ref=" + volumePath(SAS0, 2), "Goal:ref=" + pottedGoal(SAS0, "1"), "ElementType:uint16=2",
          "Size:uint64=" + bigger},
         "4096",
         [&](const cimhost::Answer& a) {
             EXPECT_TRUE(contains(out(a, "TheElement"), std::string("DeviceID=\"") + SAS0 + "_2\"")) << out(a, "TheElement");
             std::string const job = out(a, "Job");
             EXPECT_TRUE(contains(job, "QVK_LdReconstructionJob.InstanceID=")) << job;
             EXPECT_EQ(0, m_Host->getInstance(local(job)).rc) << job;
             EXPECT_GE(std::stoll(out(a, "Size")), std::stoll(bigger)) << out(a, "Size");
             EXPECT_EQ(namesakeSize, sizeOf(1, 0)) << "controller 1's volume keeps its size";
         }},
        {"controller 0's volume 0 renamed", SAS1, "CreateOrModifyElementFromStoragePool",
         {"TheElement:ref=" + volumePath(SAS0, 0), "ElementType:uint16=2", "Size:uint64=1", "ElementName=renamed"}, "0",
         [&](const cimhost::Answer& a) {
             EXPECT_TRUE(contains(out(a, "TheElement"), std::string("DeviceID=\"") + SAS0 + "_0\"")) << out(a, "TheElement");
             ASSERT_TRUE(adaptertest::settleControllerEvents(0));
             EXPECT_EQ("renamed", nameOf(0, 0));
             EXPECT_EQ("namesake", nameOf(1, 0));
         }},
        {"a volume in a free extent of controller 0's RAID 5 pool", SAS1, "CreateOrModifyElementFromElements",
         {"InElements:ref[]=" + holes.front(), "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=extent0"},
         "4096", [&](const cimhost::Answer& a) { madeOnController0(a, "extent0", volumes0 + 1); }},
        {"a volume in controller 0's RAID 5 pool", SAS1, "CreateOrModifyElementFromStoragePool",
         {"InPool:ref=" + poolPath(SAS0, raid5), "ElementType:uint16=2", "Size:uint64=1073741824", "ElementName=pool0"},
         "4096", [&](const cimhost::Answer& a) { madeOnController0(a, "pool0", volumes0 + 2); }},
        // The integrated-RAID controller's library has no rename: its refusal answers, and
        // controller 0's volume of the same target id keeps its name.
        {"the integrated-RAID controller's volume renamed", SAS0, "CreateOrModifyElementFromStoragePool",
         {"TheElement:ref=" + integratedVolume, "ElementType:uint16=2", "Size:uint64=1", "ElementName=other"}, "4",
         [&](const cimhost::Answer&) {
             ASSERT_TRUE(adaptertest::settleControllerEvents(0));
             EXPECT_EQ("renamed", nameOf(0, 0));
         }},
    });
}

TEST_F(StorageConfigurationVolumeTest, AVolumeOfAllThePoolsRemainingSpaceIsAccepted) {
    // The RAID 5 pool's free space is no whole number of stripes per drive, the RAID 1 pool's is.
    for (long long targetId : {0LL, 2LL}) {
        SCOPED_TRACE(targetId);
        std::string const pool = poolPath(SAS0, poolOfVolume(0, targetId));
        long long const free = std::stoll(remainingOf(pool));
        ASSERT_GT(free, 0);
        std::size_t const volumes = volumesOf(0);
        cimhost::Answer const made =
            fromPool({"InPool:ref=" + pool, "ElementType:uint16=2", "Size:uint64=" + std::to_string(free)});
        ASSERT_EQ("return = 4096", code(made)) << ::testing::PrintToString(made.items);
        EXPECT_EQ(volumes + 1, volumesOf(0));
        // At most what was free, and short of it by less than one stripe (64 KiB) per drive.
        long long const size = std::stoll(out(made, "Size"));
        EXPECT_LE(size, free);
        EXPECT_GT(size, free - 4 * 65536);
    }
}

TEST_F(StorageConfigurationServiceTest, ADriveNamedTwiceOrTakenByAPoolIsRefusedBeforeAnythingIsSent) {
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    std::string const raid1 = "Goal:ref=" + pottedGoal(SAS1, "1");
    ASSERT_EQ("return = 0", code(createOnController1({"65535_0", "65535_1"}, {raid1, "ElementName=Held"})));
    Pool* held = poolNamed("Held");
    ASSERT_NE(nullptr, held);
    std::string const heldPath = poolPath(SAS1, held);
    std::string const space = out(invoke(SAS1, "CreateOrModifyStoragePool", {"Pool:ref=" + heldPath, raid1}), "Size");
    ASSERT_NE("", space);
    struct Row {
        const char* name;
        std::string sas;
        std::vector<std::string> args;
    };
    std::vector<Row> const rows = {
        {"one drive three times for a RAID 5 pool", SAS1,
         {"Goal:ref=" + pottedGoal(SAS1, "5"),
          "InExtents:ref[]=" + refs({extent(SAS1, "65535_2"), extent(SAS1, "65535_2"), extent(SAS1, "65535_2")})}},
        {"one drive twice for a RAID 1 pool", SAS1,
         {raid1, "InExtents:ref[]=" + refs({extent(SAS1, "65535_3"), extent(SAS1, "65535_3")})}},
        {"a drive of a pool without arrays for a second pool", SAS1,
         {raid1, "InExtents:ref[]=" + refs({extent(SAS1, "65535_1"), extent(SAS1, "65535_2")})}},
        {"a drive of the pool added to it again", SAS1, {"Pool:ref=" + heldPath, "InExtents:ref[]=" + extent(SAS1, "65535_0")}},
        {"a drive of an array for a new pool", SAS0,
         {"Goal:ref=" + pottedGoal(SAS0, "1"), "InExtents:ref[]=" + refs({extent(SAS0, "252_4"), extent(SAS0, "252_10")})}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t const pools = objectsOf<Pool>().size();
        // A drive on an array may have been freed by the card unreported: the configuration and
        // the drive are read to tell, and nothing that changes the card is sent.
        static std::atomic<uint32_t> changes{0};
        changes = 0;
        card.setCommandHook([](uint32_t, uint32_t key) {
            bool const frame = (key & DROV_FRAME_KEY(0)) == DROV_FRAME_KEY(0);  // a SCSI frame: the drive's pages
            if (!frame && !qvDcmdOnlyReads(key))
                ++changes;
        });
        uint32_t const sent1 = card.commandTotal(1);
        cimhost::Answer const a = invoke(row.sas, "CreateOrModifyStoragePool", row.args);
        card.setCommandHook(nullptr);
        EXPECT_EQ("return = 5", code(a)) << ::testing::PrintToString(a.items);
        EXPECT_EQ(pools, objectsOf<Pool>().size());
        EXPECT_EQ(0u, changes.load());
        if (row.sas == SAS1) {
            EXPECT_EQ(sent1, card.commandTotal(1)) << "free drives and a pool without arrays read nothing";
        }
    }
    // The pool holds what it held.
    EXPECT_EQ(space, out(invoke(SAS1, "CreateOrModifyStoragePool", {"Pool:ref=" + heldPath, raid1}), "Size"));
}

// Requests whose steps cannot go on fail the call as those steps say, and nothing is stored: pool
// checks that cannot read InExtents given as one reference, and a predefined RAID 5 goal, which
// carries no cache usages.
TEST_F(StorageConfigurationVolumeTest, RequestsTheMethodsCannotReadFailTheCall) {
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    std::vector<Row> const rows = {
        {"InExtents as one reference", "CreateOrModifyStoragePool",
         {"Goal:ref=" + pottedGoal(SAS0, "0"), "InExtents:ref=" + extent(SAS0, "252_10")}, 4, "Caught CimException "},
        {"a predefined RAID 5 goal without cache usages", "CreateOrModifyElementFromStoragePool",
         {"InPool:ref=" + poolPath(SAS0, poolOfVolume(0, 0)), "ElementType:uint16=2", "Size:uint64=1073741824",
          "Goal:ref=" + pottedGoal(SAS0, "5")},
         1, "Invalid Setting Object "},
    };
    std::size_t const stored = storedPoolsAndVolumes();
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const a = m_Host->invokeMethod(service(SAS0), row.method, row.args);
        EXPECT_EQ(row.status, a.rc) << a.message;
        EXPECT_EQ(row.message, a.message);
    }
    EXPECT_EQ(stored, storedPoolsAndVolumes());
}

} // namespace
