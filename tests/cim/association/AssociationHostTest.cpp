// The association engine and the default association table driven through the CIM host stand-in,
// as a CIM server drives them: Associators, AssociatorNames, References and ReferenceNames with
// and without a named association class, role, result class and result role, instance requests
// on association classes, and the interop namespace's own copy of the table. End classes whose
// providers are not built yet are served by test-only end providers (EndProviders.h) filed after
// the creation table; the interop providers are the real ones.

#include "cim/adap/CimomFacade.h"
#include "cim/prov/AssociationProvider.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/association/EndProviders.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/ServerInFront.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cimtest::linkedProvider;

using cim::prov::smi13::VantrelInternalDispatcher;

class EmptyStorageAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    void startup() override {}
    void shutdown() override {}
};
std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeEmptyAdapter() {
    return std::make_unique<EmptyStorageAdapter>();
}

constexpr char CTRL0[] = "root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B0\"";
constexpr char CTRL1[] = "root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B1\"";
constexpr char DRIVE01[] = "root/qvk:QVK_DiskDrive.DeviceID=\"0:1\",SystemName=\"500605B0\"";
constexpr char POOL0[] = "root/qvk:QVK_StoragePool.InstanceID=\"Pool_0\"";

// Two controllers: the first with two drives (their AffectedElement in lower case: the pairing
// ignores case), a port controller, a pool and a volume; the second with one drive and a port
// controller.
void addTopology() {
    assoctest::endInstances().clear();
    for (char const* name : {"500605B0", "500605B1"})
        assoctest::addEnd("QVK_QuorvanHBA", {{"CreationClassName", "QVK_QuorvanHBA"}, {"Name", name}});
    assoctest::addEnd("QVK_PortController", {{"DeviceID", "PC0"}, {"SystemName", "500605B0"}},
                      {{"CreationClassName", "QVK_PortController"}});
    assoctest::addEnd("QVK_PortController", {{"DeviceID", "PC1"}, {"SystemName", "500605B1"}},
                      {{"CreationClassName", "QVK_PortController"}});
    assoctest::addEnd("QVK_DiskDrive", {{"DeviceID", "0:0"}, {"SystemName", "500605B0"}},
                      {{"AffectedElement", "500605b0"}});
    assoctest::addEnd("QVK_DiskDrive", {{"DeviceID", "0:1"}, {"SystemName", "500605B0"}},
                      {{"AffectedElement", "500605b0"}});
    assoctest::addEnd("QVK_DiskDrive", {{"DeviceID", "1:0"}, {"SystemName", "500605B1"}},
                      {{"AffectedElement", "500605b1"}});
    assoctest::addEnd("QVK_StoragePool", {{"InstanceID", "Pool_0"}}, {{"ComputerSystem_Name", "500605B0"}});
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V0"}, {"SystemName", "500605B0"}},
                      {{"StoragePool_InstanceID", "Pool_0"}, {"NumberOfBlocks", "8"}, {"BlockSize", "512"}});
}

class AssociationHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        envtest::resetAll();
        cim::prov::SubClassCache::clear();
        assoctest::relatedEverywhere().clear();
        addTopology();
        cim::prov::smi13::setStorageAdapterFactory(&makeEmptyAdapter);
        VantrelInternalDispatcher::setExtraRowsForTest(assoctest::endProviderRows());
        m_Host = std::make_unique<cimhost::Host>(linkedProvider());
        ASSERT_EQ(0, m_Host->createMIs().rc);
        // The server's class hierarchy, as far as the tests ask about it.
        char const* const classes[][2] = {
            {"QVK_SystemDevice", "CIM_SystemDevice"},   {"CIM_SystemDevice", "CIM_SystemComponent"},
            {"CIM_SystemComponent", "CIM_Component"},   {"QVK_HostedStoragePool", "CIM_HostedStoragePool"},
            {"CIM_HostedStoragePool", "CIM_SystemComponent"}, {"QVK_LogicalIdentity", "CIM_LogicalIdentity"},
            {"QVK_DiskDrive", "CIM_DiskDrive"},         {"CIM_DiskDrive", "CIM_LogicalDevice"},
            {"QVK_StorageVolume", "CIM_StorageVolume"}, {"CIM_StorageVolume", "CIM_LogicalDevice"},
            {"QVK_PortController", "CIM_PortController"}, {"CIM_PortController", "CIM_LogicalDevice"},
            {"QVK_TestMember", "CIM_TestParent"},
        };
        for (auto const& c : classes)
            m_Host->addClass(c[0], c[1]);
    }
    void TearDown() override {
        assoctest::relatedEverywhere().clear();
        if (m_Host != nullptr)
            m_Host->cleanupAll(true);
        VantrelInternalDispatcher::setExtraRowsForTest(cim::prov::smi13::ProviderRows{nullptr, 0});
        cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
    }
    std::unique_ptr<cimhost::Host> m_Host;
};

std::size_t count(const std::vector<std::string>& items, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const std::string& i) {
        return i.find(part) != std::string::npos;
    }));
}

// ---- Associators and AssociatorNames ----

TEST_F(AssociationHostTest, SystemDeviceAssociatorsOfAControllerAreItsOwnDevicesInRowOrder) {
    cimhost::Answer const names =
        m_Host->associatorNames(CTRL0, "QVK_SystemDevice", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, names.rc) << names.message;
    EXPECT_EQ(names.items, (std::vector<std::string>{
                               "root/QVK:QVK_DiskDrive.DeviceID=\"0:0\",SystemName=\"500605B0\"",
                               "root/QVK:QVK_DiskDrive.DeviceID=\"0:1\",SystemName=\"500605B0\"",
                               "root/QVK:QVK_PortController.DeviceID=\"PC0\",SystemName=\"500605B0\"",
                               "root/QVK:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\""}));
    // Associators hands back the whole far-end instances, in the same order.
    cimhost::Answer const full = m_Host->associators(CTRL0, "QVK_SystemDevice", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, full.rc) << full.message;
    ASSERT_EQ(full.items.size(), names.items.size());
    for (std::size_t i = 0; i < names.items.size(); ++i)
        EXPECT_EQ(0u, full.items[i].find(names.items[i])) << full.items[i];
    EXPECT_EQ(2u, count(full.items, "AffectedElement = 500605b0"));
    // From the drive's side the same association leads to its controller only.
    cimhost::Answer const back = m_Host->associatorNames(DRIVE01, "qvk_systemdevice", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, back.rc) << back.message;
    EXPECT_EQ(back.items, (std::vector<std::string>{
                              "root/QVK:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B0\""}));
}

// With ends that know their managed system, a root's far ends are looked for among its own
// system's objects only: each of its system's end lists is asked for once per request, however
// many rows and providers need it, never every system's. An object of another system is no far
// end of the root, not even through a value that pairs with anything.
TEST_F(AssociationHostTest, FarEndsAreLookedForWithinTheRootsSystemOncePerRequest) {
    assoctest::endInstances().clear();
    for (char const* system : {"0", "1"}) {
        std::string const name = std::string("500605B") + system;
        std::string const own = std::string("S") + system;
        assoctest::addEnd("QVK_QuorvanHBA", {{"CreationClassName", "QVK_QuorvanHBA"}, {"Name", name}},
                          {{"System", own}});
        assoctest::addEnd("QVK_PortController", {{"DeviceID", std::string("PC") + system}, {"SystemName", name}},
                          {{"System", own}});
        assoctest::addEnd("QVK_DiskDrive", {{"DeviceID", std::string(system) + ":0"}, {"SystemName", name}},
                          {{"AffectedElement", system[0] == '0' ? "500605b0" : ""}, {"System", own}});
    }
    assoctest::addEnd("QVK_StoragePool", {{"InstanceID", "Pool_0"}},
                      {{"ComputerSystem_Name", "500605B0"}, {"System", "S0"}});
    std::string const drive = "root/QVK:QVK_DiskDrive.DeviceID=\"0:0\",SystemName=\"500605B0\"";
    std::string const port = "root/QVK:QVK_PortController.DeviceID=\"PC0\",SystemName=\"500605B0\"";
    for (char const* assocClass : {"QVK_SystemDevice", static_cast<char const*>(nullptr)}) {
        // Without a class the port controller comes twice: as logical identity, then as device.
        std::vector<std::string> const expected = assocClass != nullptr ? std::vector<std::string>{drive, port}
                                                                        : std::vector<std::string>{port, drive, port};
        SCOPED_TRACE(assocClass == nullptr ? "every relation" : assocClass);
        assoctest::endRequests().clear();
        cimhost::Answer const names = m_Host->associatorNames(CTRL0, assocClass, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, names.rc) << names.message;
        std::vector<std::string> devices;
        for (auto const& item : names.items)
            if (item.find("QVK_DiskDrive") != std::string::npos || item.find("QVK_PortController") != std::string::npos)
                devices.push_back(item);
        EXPECT_EQ(expected, devices);
        auto& asked = assoctest::endRequests();
        EXPECT_EQ(0, asked["diskdrive"]) << "every system's drives";
        EXPECT_EQ(1, asked["diskdrive in S0"]);
        EXPECT_EQ(0, asked["diskdrive in S1"]);
        EXPECT_EQ(1, asked["portcontroller in S0"]);
    }
    // References through the one-class provider and the three-ended one are found the same way.
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V0"}, {"SystemName", "500605B0"}},
                      {{"StoragePool_InstanceID", "Pool_0"}, {"System", "S0"}});
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V1"}, {"SystemName", "500605B1"}},
                      {{"StoragePool_InstanceID", ""}, {"System", "S1"}});
    assoctest::endRequests().clear();
    cimhost::Answer const members = m_Host->referenceNames(POOL0, "QVK_TestMember", nullptr);
    ASSERT_EQ(0, members.rc) << members.message;
    ASSERT_EQ(1u, members.items.size());
    EXPECT_NE(std::string::npos, members.items[0].find("V0")) << members.items[0];
    EXPECT_EQ(0, assoctest::endRequests()["storagevolume"]);
    cimhost::Answer const paths = m_Host->referenceNames(POOL0, "QVK_TestPath", nullptr);
    ASSERT_EQ(0, paths.rc) << paths.message;
    ASSERT_EQ(1u, paths.items.size());
    EXPECT_NE(std::string::npos, paths.items[0].find("PC0")) << paths.items[0];
    EXPECT_EQ(0, assoctest::endRequests()["portcontroller"]);
}

TEST_F(AssociationHostTest, RoleResultClassAndResultRoleFilterTheFarEnds) {
    struct Case {
        const char* name;
        const char* root;
        const char* resultClass;
        const char* role;
        const char* resultRole;
        std::size_t expected;
    } const cases[] = {
        {"no filter", CTRL0, nullptr, nullptr, nullptr, 4},
        {"exact result class", CTRL0, "QVK_DiskDrive", nullptr, nullptr, 2},
        {"standard parent of three end classes", CTRL0, "CIM_LogicalDevice", nullptr, nullptr, 4},
        {"unrelated result class", CTRL0, "CIM_StoragePool", nullptr, nullptr, 0},
        {"root's role", CTRL0, nullptr, "GroupComponent", nullptr, 4},
        {"role of the other end", CTRL0, nullptr, "PartComponent", nullptr, 0},
        {"result role", CTRL0, nullptr, nullptr, "PartComponent", 4},
        {"result role of the root's end", CTRL0, nullptr, nullptr, "GroupComponent", 0},
        {"drive: role and result role", DRIVE01, "QVK_QuorvanHBA", "PartComponent", "GroupComponent", 1},
        {"drive: wrong role", DRIVE01, nullptr, "GroupComponent", nullptr, 0},
        {"second controller", CTRL1, nullptr, nullptr, nullptr, 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const a =
            m_Host->associatorNames(c.root, "QVK_SystemDevice", c.resultClass, c.role, c.resultRole);
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ(c.expected, a.items.size());
        cimhost::Answer const r = m_Host->referenceNames(c.root, "QVK_SystemDevice", c.role);
        ASSERT_EQ(0, r.rc) << r.message;
        if (c.resultClass == nullptr && c.resultRole == nullptr) {
            EXPECT_EQ(c.expected, r.items.size());
        }
    }
}

TEST_F(AssociationHostTest, WithoutAssociationClassEveryRelationOfTheRootAnswers) {
    cimhost::Answer const a = m_Host->associatorNames(CTRL0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, a.rc) << a.message;
    // Rows in the order of their relation: elementconformstoprofile (the interop namespace's
    // profiles that list the controller class), hostedstoragepool, logicalidentity, systemdevice.
    cimhost::Answer const conforming =
        m_Host->associatorNames(CTRL0, "QVK_ElementConformsToProfile", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, conforming.rc) << conforming.message;
    cimhost::Answer const profiles = m_Host->enumerateInstances("root/pg_interop:QVK_RegisteredProfile");
    std::size_t listing = 0;
    for (auto const& p : profiles.items)
        if (p.find("SupportedSystemTypes = {") != std::string::npos &&
            p.find("QVK_QuorvanHBA") != std::string::npos)
            ++listing;
    ASSERT_GT(listing, 0u);
    EXPECT_EQ(listing, conforming.items.size());
    EXPECT_EQ(listing, count(conforming.items, "root/PG_INTEROP:QVK_RegisteredProfile.InstanceID="));
    ASSERT_EQ(listing + 1 + 1 + 4, a.items.size());
    EXPECT_EQ(a.items[listing], "root/QVK:QVK_StoragePool.InstanceID=\"Pool_0\"");
    EXPECT_EQ(a.items[listing + 1], "root/QVK:QVK_PortController.DeviceID=\"PC0\",SystemName=\"500605B0\"");
}

// A request that names a parent association class without provider of its own reaches every
// association provider; each answers only for its own classes that derive from the named class.
TEST_F(AssociationHostTest, NamedParentClassAnswersOnlyItsSubclasses) {
    cimhost::Answer const component = m_Host->associatorNames(CTRL0, "CIM_Component", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, component.rc) << component.message;
    EXPECT_EQ(5u, component.items.size());  // hostedstoragepool and systemdevice, not logicalidentity
    EXPECT_EQ(0u, count(component.items, "QVK_RegisteredProfile"));

    // The pool: its hosting controller through hostedstoragepool, and not the test association
    // QVK_TestMember, which does not derive from CIM_Component.
    cimhost::Answer const refs = m_Host->referenceNames(POOL0, "CIM_Component", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    ASSERT_EQ(1u, refs.items.size());
    EXPECT_EQ(0u, refs.items[0].find("root/QVK:QVK_hostedstoragepool.GroupComponent="));
    // Named by its own parent, the test association answers and the default table does not.
    cimhost::Answer const member = m_Host->associatorNames(POOL0, "CIM_TestParent", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, member.rc) << member.message;
    EXPECT_EQ(member.items, (std::vector<std::string>{
                                "root/QVK:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\""}));
    // A class that nothing derives from: nothing.
    cimhost::Answer const none = m_Host->referenceNames(POOL0, "CIM_Nothing", nullptr);
    ASSERT_EQ(0, none.rc);
    EXPECT_TRUE(none.items.empty());
}

// A far end that its provider cannot build costs the request that end only.
TEST_F(AssociationHostTest, FarEndThatCannotBeBuiltIsSkipped) {
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V1"}, {"SystemName", "500605B9"}},
                      {{"StoragePool_InstanceID", "Pool_0"}, {"FailGet", "yes"}});
    cimhost::Answer const refs = m_Host->referenceNames(POOL0, "QVK_TestMember", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_EQ(2u, refs.items.size());
    cimhost::Answer const far = m_Host->associatorNames(POOL0, "QVK_TestMember", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, far.rc) << far.message;
    EXPECT_EQ(far.items, (std::vector<std::string>{
                             "root/QVK:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\""}));
}

// An enumeration of a relation whose far class finds its instances from the values of the other
// end (a volume's jobs, not every job kept) lists end B no more: it asks for the instances that
// may meet the values end A's instances offer, and answers the same pairs in the same order as
// pairing the whole listings, whatever the letter case, the wild cards at end B and the instances
// without the key. A wild card at end A pairs with every instance: end B is listed as before.
TEST_F(AssociationHostTest, AnEnumerationFindsEndBFromTheValuesOfEndA) {
    assoctest::endInstances().clear();
    for (char const* name : {"500605B1", "500605B0", "500605B2"})
        assoctest::addEnd("QVK_QuorvanHBA", {{"CreationClassName", "QVK_QuorvanHBA"}, {"Name", name}});
    struct Pool {
        const char* id;
        const char* system;  // null: no such property
    } const pools[] = {{"Pool_5", "500605B0"}, {"Pool_1", "500605b1"}, {"Pool_2", ""},    {"Pool_0", "500605B0"},
                       {"Pool_3", nullptr},    {"Pool_4", "500605B9"}, {"Pool_6", "500605B1"}};
    for (Pool const& p : pools) {
        std::vector<std::pair<std::string, std::string>> props;
        if (p.system != nullptr)
            props.emplace_back("ComputerSystem_Name", p.system);
        assoctest::addEnd("QVK_StoragePool", {{"InstanceID", p.id}}, props);
    }
    auto answers = [&](bool related) {
        if (related)
            assoctest::relatedEverywhere()["storagepool"] = "computersystem_name";
        else
            assoctest::relatedEverywhere().clear();
        assoctest::endRequests().clear();
        cimhost::Answer const names = m_Host->enumerateInstanceNames("root/qvk:QVK_HostedStoragePool");
        EXPECT_EQ(0, names.rc) << names.message;
        cimhost::Answer const full = m_Host->enumerateInstances("root/qvk:QVK_HostedStoragePool");
        EXPECT_EQ(0, full.rc) << full.message;
        std::vector<std::string> items = names.items;
        for (std::string const& item : full.items)
            items.push_back(item.substr(0, item.find('\n')));
        return items;
    };
    std::vector<std::string> const listed = answers(false);
    EXPECT_EQ(2, assoctest::endRequests()["storagepool"]);
    std::vector<std::string> const related = answers(true);
    EXPECT_EQ(0, assoctest::endRequests()["storagepool"]) << "the pools were listed";
    EXPECT_EQ(2, assoctest::endRequests()["storagepool related"]);
    EXPECT_EQ(listed, related);
    // Controller by controller in their listing's order, each with its pools in theirs: 500605B1
    // with Pool_1, Pool_2 (the wild card) and Pool_6; 500605B0 with Pool_5, Pool_2 and Pool_0;
    // 500605B2 with Pool_2 alone; the names, then the instances.
    ASSERT_EQ(14u, related.size());
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < 7; ++i)
        pairs.push_back(related[i].substr(related[i].find(",Name=\\\"") + 8, 8) + " " +
                        related[i].substr(related[i].find("InstanceID=\\\"") + 13, 6));
    EXPECT_EQ(pairs, (std::vector<std::string>{"500605B1 Pool_1", "500605B1 Pool_2", "500605B1 Pool_6",
                                               "500605B0 Pool_5", "500605B0 Pool_2", "500605B0 Pool_0",
                                               "500605B2 Pool_2"}));
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(related[i], related[i + 7]);

    // A controller whose name is the wild card pairs with every pool: they are listed.
    assoctest::addEnd("QVK_QuorvanHBA", {{"CreationClassName", "QVK_QuorvanHBA"}, {"Name", ""}});
    std::vector<std::string> const everyListed = answers(false);
    std::vector<std::string> const everyRelated = answers(true);
    EXPECT_EQ(2, assoctest::endRequests()["storagepool"]);
    EXPECT_EQ(0, assoctest::endRequests()["storagepool related"]);
    EXPECT_EQ(everyListed, everyRelated);
    EXPECT_EQ(2u * (7 + 6), everyRelated.size());
}

// ---- References, ReferenceNames and the instance operations ----

TEST_F(AssociationHostTest, ReferencesCarryTheLowerCaseRelationAsClassAndReadBackByGetInstance) {
    cimhost::Answer const refs = m_Host->references(CTRL0, "QVK_SystemDevice", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    ASSERT_EQ(4u, refs.items.size());
    EXPECT_EQ(refs.items[0].substr(0, refs.items[0].find('\n')),
              "root/QVK:QVK_systemdevice.GroupComponent=\"root/QVK:QVK_QuorvanHBA.CreationClassName="
              "\\\"QVK_QuorvanHBA\\\",Name=\\\"500605B0\\\"\",PartComponent=\"root/QVK:QVK_DiskDrive."
              "DeviceID=\\\"0:0\\\",SystemName=\\\"500605B0\\\"\"");
    // Every reference name reads back, the two-key orders included: GroupComponent/PartComponent,
    // SameElement (the dependent's role) before SystemElement, Collection/Member.
    std::vector<std::string> names;
    for (const char* assoc : {"QVK_SystemDevice", "QVK_LogicalIdentity", "QVK_HostedStoragePool"}) {
        cimhost::Answer const rn = m_Host->referenceNames(CTRL0, assoc, nullptr);
        ASSERT_EQ(0, rn.rc) << rn.message;
        names.insert(names.end(), rn.items.begin(), rn.items.end());
    }
    cimhost::Answer const member = m_Host->referenceNames(POOL0, "QVK_TestMember", nullptr);
    ASSERT_EQ(1u, member.items.size());
    names.push_back(member.items[0]);
    EXPECT_EQ(1u, count(names, "QVK_logicalidentity.SameElement="));
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        cimhost::Answer const one = m_Host->getInstance(name);
        ASSERT_EQ(0, one.rc) << one.message;
        ASSERT_EQ(1u, one.items.size());
        EXPECT_EQ(0u, one.items[0].find(name));
    }
}

TEST_F(AssociationHostTest, GetInstanceOfEndsTheTableDoesNotAssociateAnswersNothing) {
    // Controller 1 with controller 0's drive: both exist, the key values differ.
    std::string const path =
        "root/qvk:QVK_SystemDevice.GroupComponent=\"root/qvk:QVK_QuorvanHBA.CreationClassName="
        "\\\"QVK_QuorvanHBA\\\",Name=\\\"500605B1\\\"\",PartComponent=\"root/qvk:QVK_DiskDrive."
        "DeviceID=\\\"0:1\\\",SystemName=\\\"500605B0\\\"\"";
    cimhost::Answer const a = m_Host->getInstance(path);
    EXPECT_NE(0, a.rc);
    EXPECT_TRUE(a.items.empty());
    // An end that does not exist.
    std::string const gone =
        "root/qvk:QVK_SystemDevice.GroupComponent=\"root/qvk:QVK_QuorvanHBA.CreationClassName="
        "\\\"QVK_QuorvanHBA\\\",Name=\\\"500605B0\\\"\",PartComponent=\"root/qvk:QVK_DiskDrive."
        "DeviceID=\\\"9:9\\\",SystemName=\\\"500605B0\\\"\"";
    cimhost::Answer const b = m_Host->getInstance(gone);
    EXPECT_NE(0, b.rc);
    EXPECT_TRUE(b.items.empty());
}

// The table knows its classes only in lower case: an enumeration and a GetInstance name the class
// as the request spells it (behind a server, as the server registered it), References as the
// table writes it ("QVK_" and the relation).
TEST_F(AssociationHostTest, InstanceRequestsSpellTheClassAsTheRequestAndEmptyRelationsAnswerNothing) {
    cimhost::Answer const all = m_Host->enumerateInstanceNames("root/qvk:QVK_SystemDevice");
    ASSERT_EQ(0, all.rc) << all.message;
    EXPECT_EQ(6u, all.items.size());
    EXPECT_EQ(6u, count(all.items, "root/QVK:QVK_SystemDevice.GroupComponent="));
    cimhost::Answer const full = m_Host->enumerateInstances("root/qvk:QVK_SYSTEMDEVICE");
    ASSERT_EQ(0, full.rc) << full.message;
    EXPECT_EQ(6u, count(full.items, "root/QVK:QVK_SYSTEMDEVICE.GroupComponent="));
    // A name read back in another spelling answers that spelling; its references stay the ends'.
    std::string const name = all.items.front();
    std::string const upper = "root/QVK:QVK_SYSTEMDEVICE" + name.substr(name.find('.'));
    cimhost::Answer const one = m_Host->getInstance(upper);
    ASSERT_EQ(0, one.rc) << one.message;
    EXPECT_EQ(upper, cimtest::pathOf(one.items.at(0)));
    cimhost::Answer const refs = m_Host->referenceNames(CTRL0, "QVK_SystemDevice", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_EQ(4u, count(refs.items, "root/QVK:QVK_systemdevice.GroupComponent="));
    for (const char* empty : {"root/qvk:QVK_AssociatedComponentExtent", "root/qvk:QVK_AssociatedAlarm"}) {
        SCOPED_TRACE(empty);
        cimhost::Answer const a = m_Host->enumerateInstanceNames(empty);
        EXPECT_EQ(0, a.rc) << a.message;
        EXPECT_TRUE(a.items.empty());
    }
}

// ---- a three-ended association ----

TEST_F(AssociationHostTest, ThreeEndedAssociationAnswersFromEachEnd) {
    constexpr char PORT[] = "root/qvk:QVK_PortController.DeviceID=\"PC0\",SystemName=\"500605B0\"";
    constexpr char VOLUME[] = "root/qvk:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\"";
    cimhost::Answer const refs = m_Host->referenceNames(PORT, "QVK_TestPath", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    ASSERT_EQ(1u, refs.items.size());
    EXPECT_EQ(0u, refs.items[0].find("root/QVK:QVK_TestPath.Initiator=")) << refs.items[0];
    // Keys in name order Initiator, LogicalUnit, Target: each end goes back to its own slot.
    cimhost::Answer const one = m_Host->getInstance(refs.items[0]);
    ASSERT_EQ(0, one.rc) << one.message;
    ASSERT_EQ(1u, one.items.size());
    struct Case {
        const char* name;
        const char* root;
        const char* role;
        std::vector<std::string> expected;
    } const cases[] = {
        {"antecedent root", PORT, nullptr, {"root/QVK:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\""}},
        {"dependent root", VOLUME, "Target", {"root/QVK:QVK_PortController.DeviceID=\"PC0\",SystemName=\"500605B0\""}},
        {"dependent root, other role", VOLUME, "Initiator", {}},
        {"logical-unit root: both other ends", POOL0, "LogicalUnit",
         {"root/QVK:QVK_PortController.DeviceID=\"PC0\",SystemName=\"500605B0\"",
          "root/QVK:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\""}},
        {"second controller's port", "root/qvk:QVK_PortController.DeviceID=\"PC1\",SystemName=\"500605B1\"",
         nullptr, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        cimhost::Answer const a = m_Host->associatorNames(c.root, "QVK_TestPath", nullptr, c.role, nullptr);
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ(c.expected, a.items);
    }
}

// ---- the interop namespace's own table ----

TEST_F(AssociationHostTest, SubprofilesRequireTheirProfileInTheInteropNamespace) {
    // The profile that the first subprofile requires, and how many subprofiles require it.
    cimhost::Answer const all = m_Host->enumerateInstances("root/pg_interop:QVK_RegisteredSubProfile");
    ASSERT_FALSE(all.items.empty());
    std::string const field = "RegisteredProfile_InstanceID = ";
    auto valueOf = [&](const std::string& item) {
        std::string::size_type const at = item.find(field);
        if (at == std::string::npos)
            return std::string();
        std::string::size_type const from = at + field.size();
        return item.substr(from, item.find('\n', from) - from);
    };
    std::string const profileId = valueOf(all.items[0]);
    ASSERT_FALSE(profileId.empty()) << all.items[0];
    std::size_t const expected = static_cast<std::size_t>(std::count_if(
        all.items.begin(), all.items.end(), [&](const std::string& i) { return valueOf(i) == profileId; }));
    std::string const root = "root/pg_interop:QVK_RegisteredProfile.InstanceID=\"" + profileId + "\"";
    cimhost::Answer const subs = m_Host->associatorNames(root, "QVK_SubProfileRequiresProfile", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, subs.rc) << subs.message;
    EXPECT_EQ(expected, subs.items.size());
    EXPECT_EQ(subs.items.size(), count(subs.items, "QVK_RegisteredSubProfile.InstanceID="));
    cimhost::Answer const refs = m_Host->referenceNames(root, "QVK_SubProfileRequiresProfile", "Antecedent");
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_EQ(subs.items.size(), count(refs.items, "QVK_subprofilerequiresprofile.Antecedent="));
    // In the internal namespace no provider is filed under that class and the profile is no
    // instance of that namespace: nothing, and no error.
    cimhost::Answer const internal = m_Host->referenceNames(
        "root/qvk:QVK_RegisteredProfile.InstanceID=\"" + profileId + "\"",
        "QVK_SubProfileRequiresProfile", nullptr);
    EXPECT_EQ(0, internal.rc) << internal.message;
    EXPECT_TRUE(internal.items.empty());
}

// From the interop side a profile reaches the controllers of the internal namespace.
TEST_F(AssociationHostTest, AProfileConformsTheControllersOfTheInternalNamespace) {
    std::string const root = "root/pg_interop:QVK_RegisteredProfile.InstanceID=\"QVK:Host Hardware RAID_1.2.0\"";
    cimhost::Answer const a = m_Host->associatorNames(root, "QVK_ElementConformsToProfile", "QVK_QuorvanHBA",
                                                      "ConformantStandard", "ManagedElement");
    ASSERT_EQ(0, a.rc) << a.message;
    EXPECT_EQ(a.items, (std::vector<std::string>{
                           "root/QVK:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B0\"",
                           "root/QVK:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B1\""}));
    cimhost::Answer const refs = m_Host->referenceNames(root, "QVK_ElementConformsToProfile", "ManagedElement");
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_TRUE(refs.items.empty());  // the profile is the conformant standard, never the element
}

// ---- one spelling of a namespace ----

// Every reference of one association instance spells a namespace one way, as its dispatcher here
// registered it, whoever named the end: the object manager the server answers in its spelling of
// the interop namespace and the profiles of the provider's own interop dispatcher are both
// "root/pg_interop" in the instances the provider makes; through the host every reference goes out
// in the one spelling the binding gives the server.
TEST_F(AssociationHostTest, EveryReferenceOfAnInstanceSpellsItsNamespaceOneWay) {
    // The server answers its object manager in its own spelling of the interop namespace.
    cimtest::ServerInFront const server([](const CimObjectPath& path) -> std::unique_ptr<cim::adap::CimInstances> {
        if (cim::adap::toLowerAscii(path.getClassName()) != "cim_objectmanager")
            return nullptr;
        cim::adap::CimPropertyMap const keys{
            {"CreationClassName", cim::adap::CimValue("QVK_ObjectManager", cim::adap::STRING)},
            {"Name", cim::adap::CimValue("om", cim::adap::STRING)}};
        auto list = std::make_unique<cim::adap::CimInstances>();
        list->push_back(std::make_unique<CimInstance>(CimObjectPath("", "root/PG_InterOp", "CIM_ObjectManager", keys), keys));
        return list;
    });
    // Whether the references of `instance` that name one namespace spell it alike; the object
    // manager's is counted in `managers`.
    std::size_t managers = 0;
    auto oneSpelling = [&](const CimObjectPath& path, const std::string& registered) {
        std::vector<std::string> seen;
        for (auto const& key : path.keyMap()) {
            CimObjectPath const end(key.second.getValue());
            if (CimObjectPath::sameNameSpace(end.nameSpace(), registered))
                seen.push_back(end.nameSpace());
            managers += end.className() == "CIM_ObjectManager" ? 1 : 0;
        }
        for (std::string const& spelled : seen)
            EXPECT_EQ(registered, spelled) << path.toStr(false);
    };
    cim::prov::ProviderFacade* interop =
        cim::prov::ProviderFacade::getDispatcher(CimObjectPath("", "root/pg_interop", "x", {}));
    for (const char* nameSpace : {"root/pg_interop", "root/PG_InterOp"}) {
        SCOPED_TRACE(nameSpace);
        std::unique_ptr<cim::adap::CimInstances> const all =
            interop->enumerateInstances(CimObjectPath("", nameSpace, "QVK_ElementConformsToProfile", {}));
        for (auto const& instance : *all)
            oneSpelling(instance->objectPath(), "root/pg_interop");
    }
    EXPECT_GT(managers, 0u);
    managers = 0;
    CimObjectPath const serverProfile("", "root/PG_InterOp", "QVK_RegisteredProfile",
                                 {{"InstanceID", cim::adap::CimValue("QVK:Server_1.3.0", cim::adap::STRING)}});
    std::unique_ptr<cim::adap::CimInstances> const refs = interop->References(CimObjectPath(), serverProfile, "");
    for (auto const& instance : *refs)
        oneSpelling(instance->objectPath(), "root/pg_interop");
    EXPECT_GT(managers, 0u);
    // A GetInstance whose client spells the namespace two ways, once in each reference.
    std::unique_ptr<cim::adap::CimInstances> const required =
        interop->enumerateInstances(CimObjectPath("", "root/pg_interop", "QVK_SubProfileRequiresProfile", {}));
    ASSERT_GT(required->size(), 0u);
    CimObjectPath respelled = required->front()->objectPath();
    for (auto const& key : required->front()->objectPath().keyMap()) {
        CimObjectPath end(key.second.getValue());
        end.setNameSpace(key.first == "Antecedent" ? "ROOT/PG_INTEROP" : "root/PG_InterOp");
        respelled.setKey(key.first, cim::adap::CimValue(end.toStr(false), cim::adap::REF));
    }
    std::unique_ptr<CimInstance> const got = interop->getInstanceOnOwnKeys(respelled);
    ASSERT_NE(nullptr, got);
    oneSpelling(got->objectPath(), "root/pg_interop");
    for (const char* role : {"Antecedent", "Dependent"})
        EXPECT_EQ("root/pg_interop", CimObjectPath(got->getProperty(role).getValue()).nameSpace()) << role;
    cimhost::Answer const names = m_Host->referenceNames(serverProfile.toStr(false), "QVK_ElementConformsToProfile", nullptr);
    ASSERT_EQ(0, names.rc) << names.message;
    managers = 0;
    for (std::string const& name : names.items)
        oneSpelling(CimObjectPath(name), "root/PG_INTEROP");
    EXPECT_GT(managers, 0u);
}

// ---- the stored table ----

TEST_F(AssociationHostTest, RequestsAcrossNamespacesLeaveTheStoredRowsUnchanged) {
    cimhost::Answer const a = m_Host->associatorNames(CTRL0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, a.rc) << a.message;
    ASSERT_EQ(0, m_Host->enumerateInstanceNames("root/qvk:QVK_ElementConformsToProfile").rc);
    auto* provider = dynamic_cast<cim::prov::AssociationProvider*>(
        VantrelInternalDispatcher::m_Providers.at("elementconformstoprofile"));
    ASSERT_NE(nullptr, provider);
    EXPECT_EQ(293u, provider->getXRefTable().size());
    for (auto const& entry : provider->getXRefTable()) {
        SCOPED_TRACE(entry.second.toStr());
        EXPECT_TRUE(entry.second.m_classA.getNameSpace().empty());
        EXPECT_TRUE(entry.second.m_classB.getNameSpace().empty());
    }
}

// Requests on several threads at once share the provider and its table; each sees the answer it
// sees alone.
TEST_F(AssociationHostTest, ConcurrentRequestsGetTheSingleThreadAnswer) {
    cimhost::Answer const alone = m_Host->associatorNames(CTRL0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(0, alone.rc);
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t]() {
            for (int i = 0; i < 5; ++i) {
                cimhost::Answer const a = m_Host->associatorNames(CTRL0, nullptr, nullptr, nullptr, nullptr);
                if (a.items != alone.items || a.rc != 0)
                    return;
            }
            seen[t] = alone.items;
        });
    for (auto& t : threads)
        t.join();
    for (auto const& s : seen)
        EXPECT_EQ(alone.items, s);
}

} // namespace
