// The association classes with a provider class of their own, driven through the CIM host
// stand-in: their pairs, the properties each adds, GetInstance with and without a pair, and the
// failures that fail a whole request. End classes whose providers are not built yet are served by
// test-only end providers (EndProviders.h); the repository holds no storage objects here.

#include "cim/adap/CimAssociationInstance.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/VantrelInternalInitialize.h"
#include "cim/prov/smi13/dod/association/AssociationProviders.h"
#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"
#include "env/System.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/association/EndProviders.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" {
// These four factories are declared by hand with C linkage, so the names must match the provider's
// symbols exactly. The linker compares names and not parameter lists, so a change to a signature
// in the provider has to be repeated here.
CMPIInstanceMI* QVK_SMIS13_DOD_Provider_Create_InstanceMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIMethodMI* QVK_SMIS13_DOD_Provider_Create_MethodMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIAssociationMI* QVK_SMIS13_DOD_Provider_Create_AssociationMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIIndicationMI* QVK_SMIS13_DOD_Provider_Create_IndicationMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
}

namespace {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::prov::smi13::VantrelInternalDispatcher;
using cim::prov::smi13::dod::association::ExternalNamespaceProvider;

// Both overrides are empty, so an adapter of this type starts and stops without adding anything
// that a test would have to account for. The ends the tests pair come from addEnd() instead.
class EmptyStorageAdapter : public fwk::dvapi::DeviceAdapterIntf {
public:
    void startup() override {}
    void shutdown() override {}
};
// A plain function, because SetUp hands its address to setStorageAdapterFactory(). Each call
// builds a fresh adapter and passes its ownership to the caller.
std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeEmptyAdapter() {
    return std::make_unique<EmptyStorageAdapter>();
}

// Collects the addresses of the four factories linked into the test binary. SetUp gives them to
// the host, which then drives the provider through the same kind of entry points as a CIM server
// would.
cimhost::ProviderEntries linkedProvider() {
    cimhost::ProviderEntries e;
    e.instance = &QVK_SMIS13_DOD_Provider_Create_InstanceMI;
    e.method = &QVK_SMIS13_DOD_Provider_Create_MethodMI;
    e.association = &QVK_SMIS13_DOD_Provider_Create_AssociationMI;
    e.indication = &QVK_SMIS13_DOD_Provider_Create_IndicationMI;
    return e;
}

// End classes beyond those of endProviderRows(), each served by a test-only end provider.
constexpr const char* MORE_END_CLASSES[] = {
    "QVK_ParentStoragePool", "QVK_IntegratedParentStoragePool", "QVK_DAPort", "QVK_DiskPartition",
    "QVK_SCSIProtocolController", "QVK_ParentStoragePoolCapabilities", "QVK_StoragePoolCapabilities",
    "QVK_PottedStorageSetting", "QVK_SelfCheckTest", "QVK_SelfCheckSettings", "QVK_StorageVolumeSetting",
    "QVK_DiskDefaultDiagnostic", "QVK_FirmwarePackageIdentity", "QVK_ControllerBIOSIdentity",
    "QVK_ControllerFirmwareIdentity", "QVK_UEFIDriverIdentity", "QVK_DriverIdentity",
    "QVK_IntegratedRAIDController", "QVK_DiskExtent", "QVK_StorageRedundancySet", "QVK_CopybackJob",
    "QVK_ComponentExtent", "QVK_StoragePoolCompositeExtent", "QVK_FreeExtent",
    "QVK_softwareinstallationservicecapabilities", "QVK_softwareinstallationservice"};

// A provider row holds a plain function pointer, which cannot carry a class name along. The index
// is therefore a template argument, giving one function per class: makeMoreEnd<2> builds the end
// provider for QVK_DAPort.
template <std::size_t I>
cim::prov::Provider* makeMoreEnd(cim::prov::ProviderFacade* dispatcher) {
    return new assoctest::EndProvider(dispatcher, MORE_END_CLASSES[I]);
}

// Expands to one row per index, so keys[I], makeMoreEnd<I> and MORE_END_CLASSES[I] must all speak
// of the same class. The key is the class name without its first four characters, in lower case:
// "QVK_DAPort" is filed as "daport".
template <std::size_t... I>
std::vector<cim::prov::smi13::ProviderRow> moreRows(std::index_sequence<I...>) {
    // Static because the rows store bare pointers into these strings and are used long after this
    // function has returned.
    static std::vector<std::string> keys;
    // Each SetUp comes through here again. Clearing destroys the strings that the rows of an
    // earlier call point to, so those rows must not be used any more.
    keys.clear();
    // The list has to be complete before the first c_str() is taken below. A later push_back could
    // reallocate the vector and move the strings, leaving the pointers of rows already built
    // dangling.
    for (const char* name : MORE_END_CLASSES)
        keys.push_back(cim::adap::toLowerAscii(std::string(name).substr(4)));
    return {cim::prov::smi13::ProviderRow{keys[I].c_str(), "test::EndProvider", &makeMoreEnd<I>, nullptr, 0}...};
}

// Joins the shared end rows with those of MORE_END_CLASSES into one contiguous table. The vector
// is static because the returned value is a mere pointer and count into it; the next call
// overwrites the table.
cim::prov::smi13::ProviderRows testRows() {
    static std::vector<cim::prov::smi13::ProviderRow> rows;
    cim::prov::smi13::ProviderRows const base = assoctest::endProviderRows();
    // assign() replaces what the previous test left, so repeated calls do not pile up duplicate
    // rows.
    rows.assign(base.rows, base.rows + base.count);
    std::vector<cim::prov::smi13::ProviderRow> const more =
        moreRows(std::make_index_sequence<std::size(MORE_END_CLASSES)>());
    // This copies the key pointers and not the text. They stay valid after `more` is gone because
    // the strings live in the static list of moreRows().
    rows.insert(rows.end(), more.begin(), more.end());
    return cim::prov::smi13::ProviderRows{rows.data(), rows.size()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Counts the items that contain `part`, in their path or in their properties. An item that
// contains it twice still counts once.
std::size_t count(const std::vector<std::string>& items, const std::string& part) {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [&](const std::string& i) { return contains(i, part); }));
}

// The host prints an instance as its path followed by one line per property, so the path ends at
// the first line break. Without a break, find() gives npos and the whole text is returned, so a
// bare path or an empty string passes through unchanged.
std::string pathOf(const std::string& instance) {
    return instance.substr(0, instance.find('\n'));
}

// The instance text among `items` whose path names both parts.
std::string pairWith(const std::vector<std::string>& items, const std::string& a, const std::string& b) {
    // The first match in answer order wins. An empty part is contained in any path, so a caller
    // can pass "" to search by a single end.
    for (auto const& item : items)
        if (contains(pathOf(item), a) && contains(pathOf(item), b))
            return item;
    // No match gives an empty string, not an error. Callers that go on to edit the path either
    // assert against "" or rely on replace() throwing std::out_of_range when its position is npos.
    return "";
}

// addEnd() takes its properties as pairs of strings, which cannot express an array. This helper
// adds the end without the property and then puts the array into the stored instance.
void addArrayEnd(const std::string& className, const std::vector<std::pair<std::string, std::string>>& keys,
                 const std::string& arrayName, const std::vector<std::string>& elements) {
    assoctest::addEnd(className, keys);
    // The list is found under the same kind of key as the provider rows: the class name without
    // its "QVK_" prefix, in lower case. The code takes the last entry to be the one just added, so
    // addEnd() has to append.
    auto& list = assoctest::endInstances()[cim::adap::toLowerAscii(className.substr(4))];
    auto properties = list.back().getProperties();
    properties->emplace(arrayName, cim::adap::CimValue(elements, cim::adap::STRING));
    list.back().setProperties(*properties);
}

// Gives each test its own host and an empty set of ends. Much of what the tests touch is static
// and outlives a test: the end lists, the subclass cache, the extra rows, the adapter factory and
// the held host computer system. SetUp and TearDown therefore reset it by hand.
class AssociationProvidersTest : public ::testing::Test {
protected:
    // The order matters: leftovers of the previous test go first, then the adapter factory and the
    // extra rows are put in place, and after that the host is built and creates its MIs. Ends can
    // be added at any time later, since the tests add some between two requests and see them in
    // the next answer.
    void SetUp() override {
        envtest::resetAll();
        cim::prov::SubClassCache::clear();
        assoctest::endInstances().clear();
        cim::prov::smi13::setStorageAdapterFactory(&makeEmptyAdapter);
        VantrelInternalDispatcher::setExtraRowsForTest(testRows());
        m_Host = std::make_unique<cimhost::Host>(linkedProvider());
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a host without its MIs. TearDown still runs.
        ASSERT_EQ(0, m_Host->createMIs().rc);
    }
    void TearDown() override {
        // The host can be absent if SetUp stopped before creating it. Cleanup comes first, while
        // the test rows and the test adapter factory are still in place.
        if (m_Host != nullptr)
            m_Host->cleanupAll(true);
        // A null table with a count of zero takes the test rows out again, so they do not reach
        // code that runs after this test.
        VantrelInternalDispatcher::setExtraRowsForTest(cim::prov::smi13::ProviderRows{nullptr, 0});
        cim::prov::smi13::setStorageAdapterFactory(cim::prov::smi13::defaultStorageAdapterFactory());
        // This static member would otherwise carry the instance of one test into the next. The
        // external namespace test begins by expecting an empty answer and depends on this reset.
        ExternalNamespaceProvider::m_HostComputerSystem = CimInstance();
    }
    // Sends an enumeration through the host. The answer holds a return code, a message and the
    // instances as text, which is why the tests compare strings.
    cimhost::Answer instances(const std::string& className) {
        return m_Host->enumerateInstances("root/qvk:" + className);
    }
    // The provider filed for `key`, asked directly, so that value types can be seen.
    std::unique_ptr<cim::adap::CimInstances> direct(const std::string& key, const std::string& className) {
        // The host is bypassed here, so namespace and class must be set by hand. `key` is the
        // lower-case form without prefix; at() throws for a key that is not filed, which ends the
        // test with a failure.
        CimObjectPath path;
        path.setNameSpace("root/qvk");
        path.setClassName(className);
        return VantrelInternalDispatcher::m_Providers.at(key)->enumerateInstances(path);
    }
    std::unique_ptr<cimhost::Host> m_Host;
};

// ---- pools and extents ----

TEST_F(AssociationProvidersTest, AllocatedFromStoragePoolReportsTheSpaceEachUserConsumes) {
    // Both pools name Parent_0 as their parent, but just Pool_0 carries the computer system name
    // 500605B0, which is also the InstanceID of the integrated parent. That gives the integrated
    // parent one pair and Parent_0 two.
    assoctest::addEnd("QVK_ParentStoragePool", {{"InstanceID", "Parent_0"}});
    assoctest::addEnd("QVK_IntegratedParentStoragePool", {{"InstanceID", "500605B0"}});
    assoctest::addEnd("QVK_StoragePool", {{"InstanceID", "Pool_0"}},
                      {{"Parentstoragepool_InstanceID", "Parent_0"}, {"ComputerSystem_Name", "500605B0"},
                       {"StoragePool_SpaceConsumed", "1048576"}});
    assoctest::addEnd("QVK_StoragePool", {{"InstanceID", "Pool_1"}},
                      {{"Parentstoragepool_InstanceID", "Parent_0"}, {"ComputerSystem_Name", "500605B1"},
                       {"StoragePool_SpaceConsumed", "12x"}});
    // The volume reports no consumed space of its own. For the pair of pool and volume the figure
    // has to come from its blocks: 8 times 512 is 4096.
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V0"}, {"SystemName", "500605B0"}},
                      {{"StoragePool_InstanceID", "Pool_0"}, {"NumberOfBlocks", "8"}, {"BlockSize", "512"}});
    cimhost::Answer const all = instances("QVK_AllocatedFromStoragePool");
    ASSERT_EQ(0, all.rc) << all.message;
    // Parent to both pools, the integrated parent to the pool of its controller, pool to volume.
    ASSERT_EQ(4u, all.items.size());
    struct Case {
        const char* antecedent;
        const char* dependent;
        const char* consumed;
    } const cases[] = {
        {"Parent_0", "Pool_0", "SpaceConsumed = 1048576"},
        {"Parent_0", "Pool_1", "SpaceConsumed = 0"},  // "12x" is no number
        {"IntegratedParentStoragePool", "Pool_0", "SpaceConsumed = 1048576"},
        {"Pool_0", "V0", "SpaceConsumed = 4096"},     // 8 blocks of 512 bytes
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.antecedent) + " / " + c.dependent);
        std::string const item = pairWith(all.items, c.antecedent, c.dependent);
        // Stops before an empty path is sent to GetInstance, which would hide the real finding, a
        // missing pair.
        ASSERT_NE("", item);
        EXPECT_TRUE(contains(item, c.consumed)) << item;
        EXPECT_TRUE(contains(item, "SpaceLimitWarningThreshold = 0")) << item;
        // GetInstance of each listed path answers the same instance.
        cimhost::Answer const one = m_Host->getInstance(pathOf(item));
        ASSERT_EQ(0, one.rc) << one.message;
        // The whole text is compared, so a single get must compute the added properties exactly as
        // the enumeration does, including the 0 for "12x".
        EXPECT_EQ(item, one.items.at(0));
    }
    // The types the client sees: a 64-bit space and a 16-bit threshold.
    auto const typed = direct("allocatedfromstoragepool", "QVK_AllocatedFromStoragePool");
    // The printed text shows values without their CIM type, so the types are read from the
    // provider's own instances.
    for (auto const& instance : *typed) {
        EXPECT_EQ(cim::adap::UINT64, instance->getProperty("SpaceConsumed").getType());
        EXPECT_EQ(cim::adap::UINT16, instance->getProperty("SpaceLimitWarningThreshold").getType());
    }
    // A pool that does not report its consumption fails the whole enumeration.
    assoctest::addEnd("QVK_StoragePool", {{"InstanceID", "Pool_2"}}, {{"Parentstoragepool_InstanceID", "Parent_0"}});
    // Pool_2 lacks StoragePool_SpaceConsumed altogether. A value that is no number counts as 0, as
    // for Pool_1, but a missing one ends the request with code 1, and the pairs that worked before
    // are not returned either.
    cimhost::Answer const failed = instances("QVK_AllocatedFromStoragePool");
    EXPECT_EQ(1, failed.rc);
    EXPECT_TRUE(failed.items.empty());
}

// An end its provider lists but then no longer finds (FailGet: deleted while the request ran) is
// left out of every answer that completes its instances from their ends, never the reason the
// whole answer fails; a get of an association of it answers NOT_FOUND (6), for members of both get
// shapes and for rows of the default table.
TEST_F(AssociationProvidersTest, AnEndDeletedWhileTheRequestRunsIsLeftOutOfTheAnswer) {
    // Two volumes lie in one pool and each has a setting, so both association classes would list
    // two volume pairs. Marking V1 as gone should leave the pairs of V0 untouched.
    assoctest::addEnd("QVK_ParentStoragePool", {{"InstanceID", "Parent_0"}});
    assoctest::addEnd("QVK_StoragePool", {{"InstanceID", "Pool_0"}},
                      {{"Parentstoragepool_InstanceID", "Parent_0"}, {"StoragePool_SpaceConsumed", "4096"}});
    for (const char* id : {"V0", "V1"}) {
        std::vector<std::pair<std::string, std::string>> properties = {
            {"StoragePool_InstanceID", "Pool_0"}, {"NumberOfBlocks", "8"}, {"BlockSize", "512"}};
        // With this property the end provider still lists V1 but no longer answers a get for it,
        // which imitates a deletion between the two steps.
        if (std::string(id) == "V1")
            properties.emplace_back("FailGet", "deleted");
        assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", id}, {"SystemName", "500605B0"}}, properties);
        assoctest::addEnd("QVK_StorageVolumeSetting", {{"InstanceID", std::string("S") + id}},
                          {{"StorageVolume_DeviceID", id}});
    }
    // These ends serve QVK_MemberOfCollection, which the default table handles. Both extents name
    // Set_0, and 252_2 is the one that is gone.
    assoctest::addEnd("QVK_StorageRedundancySet", {{"InstanceID", "Set_0"}});
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_1"}}, {{"StorageRedundancySet_InstanceID", "Set_0"}});
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_2"}},
                      {{"StorageRedundancySet_InstanceID", "Set_0"}, {"FailGet", "deleted"}});

    // Wraps different kinds of request in one callable, so that the same checks run on
    // enumeration, references and associators. The lambdas capture by reference, so `pool` has to
    // outlive the rows.
    struct Row {
        const char* name;
        std::function<cimhost::Answer()> request;
        const char* kept;  // a pair the answer holds
    };
    std::string const pool = "root/qvk:QVK_StoragePool.InstanceID=\"Pool_0\"";
    std::vector<Row> const rows = {
        {"enumeration of a member of get shape A", [&] { return instances("QVK_AllocatedFromStoragePool"); }, "V0"},
        {"enumeration of a member of get shape B", [&] { return instances("QVK_ElementSettingData"); }, "SV0"},
        {"references of the pool", [&] { return m_Host->references(pool, "QVK_AllocatedFromStoragePool", nullptr); },
         "V0"},
        {"associators of the pool",
         [&] { return m_Host->associators(pool, "QVK_AllocatedFromStoragePool", nullptr, nullptr, nullptr); }, "V0"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const a = row.request();
        ASSERT_EQ(0, a.rc) << a.message;
        // Exactly one item may match: this rules out a lost pair as well as a doubled one. The
        // search for "V1" also finds "SV1", so the setting of the gone volume must not turn up in
        // the answer either.
        EXPECT_EQ(1u, count(a.items, row.kept));
        EXPECT_EQ(0u, count(a.items, "V1")) << ::testing::PrintToString(a.items);
    }

    // Gets of associations of the gone ends: NOT_FOUND, whatever the class's way of answering.
    auto viaDeletedEnd = [&](const std::string& className, const std::string& kept, const std::string& gone) {
        cimhost::Answer const all = instances(className);
        std::string path = pathOf(pairWith(all.items, kept, ""));
        std::string::size_type const at = path.find(kept);
        return at == std::string::npos ? std::string() : path.replace(at, kept.size(), gone);
    };
    struct Get {
        const char* name;
        std::string path;
    };
    // The paths are built here, before the first get is sent, and each one enumerates its class
    // again through the host.
    Get const gets[] = {
        {"a member of get shape A", viaDeletedEnd("QVK_AllocatedFromStoragePool", "V0", "V1")},
        {"a member of get shape B", viaDeletedEnd("QVK_ElementSettingData", "V0", "V1")},
        {"a row of the default table", viaDeletedEnd("QVK_MemberOfCollection", "252_1", "252_2")},
    };
    for (Get const& get : gets) {
        SCOPED_TRACE(get.name);
        ASSERT_NE("", get.path);
        cimhost::Answer const one = m_Host->getInstance(get.path);
        EXPECT_EQ(6, one.rc) << one.message;
    }

    // An end deleted after the get checked it (it answers its first two looks, then no more):
    // when the member completes the instance from its ends, the get answers NOT_FOUND.
    std::string late = pathOf(pairWith(instances("QVK_ElementSettingData").items, "SV0", ""));
    // "V0" occurs in the keys of both ends, SV0 and V0, so each occurrence is changed to give the
    // pair SV2 and V2. The path was taken before V2 exists, so that enumeration cannot use up any
    // of the looks V2 will answer. The replacement does not contain "V0", so the loop ends.
    for (std::string::size_type at = late.find("V0"); at != std::string::npos; at = late.find("V0", at))
        late.replace(at, 2, "V2");
    // V2 answers two gets and then fails, so a check of the ends can succeed while the later
    // completion of the instance finds the volume gone.
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V2"}, {"SystemName", "500605B0"}}, {{"FailGetAfter", "2"}});
    assoctest::addEnd("QVK_StorageVolumeSetting", {{"InstanceID", "SV2"}}, {{"StorageVolume_DeviceID", "V2"}});
    cimhost::Answer const one = m_Host->getInstance(late);
    EXPECT_EQ(6, one.rc) << one.message;
}

// Three pairs are expected from these ends. Disk extent 252_1 and component C1 share the tag T1,
// C1 names P0 as its extended device, and the free extent and P1 name the same pool, Pool_1.
// Extent 252_2 has a tag no component shares; it is there so that a path can name an existing end
// without a partner.
TEST_F(AssociationProvidersTest, BasedOnTiesTheCompositionAndGetInstanceAnswersOnlyPairs) {
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_1"}}, {{"Tag", "T1"}});
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_2"}}, {{"Tag", "T2"}});
    assoctest::addEnd("QVK_ComponentExtent", {{"DeviceID", "C1"}}, {{"Tag", "T1"}, {"ExtendedDeviceID", "P0"}});
    assoctest::addEnd("QVK_StoragePoolCompositeExtent", {{"DeviceID", "P0"}}, {{"StoragePool_InstanceID", "Pool_0"}});
    assoctest::addEnd("QVK_StoragePoolCompositeExtent", {{"DeviceID", "P1"}}, {{"StoragePool_InstanceID", "Pool_1"}});
    // Its pool has no Array in the repository: no free region is known, so no addresses.
    assoctest::addEnd("QVK_FreeExtent", {{"DeviceID", "StoragePool_0042_0"}},
                      {{"StoragePool_InstanceID", "Pool_1"}, {"StartingAddress", "2048"}});
    cimhost::Answer const all = instances("QVK_BasedOn");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(3u, all.items.size());
    for (auto const& item : all.items) {
        // The " = " limits the search to property lines. The free extent itself reports a
        // StartingAddress of 2048, so the absence here shows that this value is not simply copied
        // into the association.
        EXPECT_FALSE(contains(item, "StartingAddress = ")) << item;
        EXPECT_FALSE(contains(item, "EndingAddress = ")) << item;
        cimhost::Answer const one = m_Host->getInstance(pathOf(item));
        ASSERT_EQ(0, one.rc) << one.message;
    }
    // Two existing ends of a row whose keys do not match: the composite extent of another pool
    // is no base of the free extent, and a component extent is no part of another disk's extent.
    std::string const free = pairWith(all.items, "FreeExtent", "P1");
    std::string unpaired = pathOf(free);
    // P0 exists but belongs to Pool_0, while the free extent names Pool_1. Had the pair been
    // missing, find() would give npos and replace() would throw, failing the test at this point.
    unpaired.replace(unpaired.find("P1"), 2, "P0");
    // The lambda is called on the spot so that the edited path can be held as a const. It swaps
    // 252_1, tagged T1 like C1, for 252_2, tagged T2.
    std::string const otherDisk = [&] {
        std::string p = pathOf(pairWith(all.items, "252_1", "C1"));
        p.replace(p.find("252_1"), 5, "252_2");
        return p;
    }();
    // Each of the two paths names ends that exist, so a provider that merely looked up both ends
    // would wrongly answer with an instance.
    for (std::string const& path : {unpaired, otherDisk}) {
        SCOPED_TRACE(path);
        cimhost::Answer const none = m_Host->getInstance(path);
        EXPECT_EQ(6, none.rc) << none.message;  // not found
        EXPECT_TRUE(none.items.empty());
    }
    // A path that names a missing end, or only one end, is not found either.
    std::string missing = pathOf(free);
    // No composite extent P9 was added, so this path fails because of a missing end and not
    // because two keys disagree.
    missing.replace(missing.find("P1"), 2, "P9");
    EXPECT_EQ(6, m_Host->getInstance(missing).rc);
    // Cutting at ",Dependent=" leaves a path with the Antecedent alone. This depends on the host
    // printing the Antecedent first.
    EXPECT_EQ(6, m_Host->getInstance(pathOf(free).substr(0, pathOf(free).find(",Dependent="))).rc);
}

// ---- the three-ended path ----

TEST_F(AssociationProvidersTest, InitiatorTargetPathsPairEveryPortWithEveryPartitionOfItsVolumes) {
    // Ports and volumes are tied by SystemName. Port0 and Port1 share 500605B0 with V0, while
    // Port9 shares 500605B1 with V9, so a port must never meet a volume of the other controller.
    for (const char* port : {"Port0", "Port1"})
        assoctest::addEnd("QVK_DAPort", {{"DeviceID", port}, {"SystemName", "500605B0"}});
    assoctest::addEnd("QVK_DAPort", {{"DeviceID", "Port9"}, {"SystemName", "500605B1"}});
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V0"}, {"SystemName", "500605B0"}});
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V9"}, {"SystemName", "500605B1"}});
    for (const char* part : {"D0", "D1", "D2"})
        assoctest::addEnd("QVK_DiskPartition", {{"DeviceID", part}}, {{"StorageVolume_DeviceID", "V0"}});
    // A partition of the other controller's volume, and one on a drive that is in no volume.
    assoctest::addEnd("QVK_DiskPartition", {{"DeviceID", "D9"}}, {{"StorageVolume_DeviceID", "V9"}});
    // "252_7" is no DeviceID of a volume added here, so DX has no target and must not add a path.
    assoctest::addEnd("QVK_DiskPartition", {{"DeviceID", "DX"}}, {{"StorageVolume_DeviceID", "252_7"}});

    cimhost::Answer const all = instances("QVK_SCSIInitiatorTargetLogicalUnitPath");
    ASSERT_EQ(0, all.rc) << all.message;
    // 2 ports and 3 partitions of controller 0, plus controller 1's single port and partition.
    EXPECT_EQ(7u, all.items.size());
    // Keeps the paths of V0, the volume of the first controller: 2 ports times 3 partitions make
    // 6.
    std::vector<std::string> first;
    for (auto const& item : all.items)
        if (contains(pathOf(item), "V0"))
            first.push_back(item);
    ASSERT_EQ(6u, first.size());
    for (auto const& item : first) {
        EXPECT_FALSE(contains(item, "Port9")) << item;
        EXPECT_FALSE(contains(item, "D9")) << item;
        // The three references are the only properties.
        EXPECT_EQ(3, std::count(item.begin(), item.end(), '\n')) << item;
    }
    cimhost::Answer const one = m_Host->getInstance(pathOf(first[0]));
    ASSERT_EQ(0, one.rc) << one.message;
    EXPECT_EQ(first[0], one.items.at(0));
    // A partition that lies on another volume than the path's target: no instance.
    std::string wrong = pathOf(first[0]);
    // The order of the answer is not assumed to begin with a certain partition. The edit needs to
    // know which one is there, and the code reckons with D0 or else D1.
    std::string const partition = wrong.find("D0") != std::string::npos ? "D0" : "D1";
    // Keys inside a reference are printed with escaped quotes, so the four characters replaced are
    // a backslash, a quote and the two of the name. Starting at the quote ties the match to the
    // beginning of a key value. D9 exists, but on V9.
    wrong.replace(wrong.find("\\\"" + partition), 4, "\\\"D9");
    EXPECT_NE(0, m_Host->getInstance(wrong).rc);

    // References of the volume: each path it is the target of; none in the Initiator role.
    std::string const volume = "root/qvk:QVK_StorageVolume.DeviceID=\"V0\",SystemName=\"500605B0\"";
    // A null role asks for references in whatever role the volume plays. It is the target of six
    // paths, one for each pairing of a port with a partition.
    cimhost::Answer const refs = m_Host->referenceNames(volume, "QVK_SCSIInitiatorTargetLogicalUnitPath", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_EQ(6u, refs.items.size());
    cimhost::Answer const asInitiator =
        m_Host->referenceNames(volume, "QVK_SCSIInitiatorTargetLogicalUnitPath", "Initiator");
    // A role the volume does not play is no error: the request succeeds and the answer is empty.
    ASSERT_EQ(0, asInitiator.rc);
    EXPECT_TRUE(asInitiator.items.empty());
    // Associators of a port: its volume once per partition.
    cimhost::Answer const far = m_Host->associatorNames(
        "root/qvk:QVK_DAPort.DeviceID=\"Port0\",SystemName=\"500605B0\"", "QVK_SCSIInitiatorTargetLogicalUnitPath",
        nullptr, nullptr, nullptr);
    ASSERT_EQ(0, far.rc) << far.message;
    // Port0 reaches V0 through D0, D1 and D2. The three mentions are expected to stay and not be
    // merged into one.
    EXPECT_EQ(3u, count(far.items, "QVK_StorageVolume.DeviceID=\"V0\""));
}

// ---- members whose properties are constants ----

TEST_F(AssociationProvidersTest, ConstantPropertiesOfEveryMember) {
    // PC0 shares its SystemName with V0, V1 and V2, and PC1 shares its own with V9. That makes the
    // 4 pairs of QVK_ProtocolControllerForUnit.
    assoctest::addEnd("QVK_SCSIProtocolController", {{"DeviceID", "PC0"}, {"SystemName", "500605B0"}});
    assoctest::addEnd("QVK_SCSIProtocolController", {{"DeviceID", "PC1"}, {"SystemName", "500605B1"}});
    for (const char* volume : {"V0", "V1", "V2"})
        assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", volume}, {"SystemName", "500605B0"}},
                          {{"StoragePool_InstanceID", "Pool_0"}});
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V9"}, {"SystemName", "500605B1"}});
    assoctest::addEnd("QVK_QuorvanHBA", {{"CreationClassName", "QVK_QuorvanHBA"}, {"Name", "500605B0"}});
    // No test service and no drive added here names 500605B5, so this controller must not raise
    // the count of diagnostic services.
    assoctest::addEnd("QVK_IntegratedRAIDController", {{"Name", "500605B5"}});
    assoctest::addEnd("QVK_SelfCheckTest", {{"Name", "500605B0_Test"}}, {{"SystemName", "500605B0"}});
    // The drives carry the tags T0:0 to T0:3, which the disk extents below have to match. Their
    // AffectedElement equals the SystemName of the diagnostic added next.
    for (const char* drive : {"0:0", "0:1", "0:2", "0:3"})
        assoctest::addEnd("QVK_DiskDrive", {{"DeviceID", drive}, {"SystemName", "500605B0"}},
                          {{"AffectedElement", "500605B0"}, {"Tag", std::string("T") + drive}});
    assoctest::addEnd("QVK_DiskDefaultDiagnostic", {{"Name", "Diag0"}}, {{"SystemName", "500605B0"}});
    // `extent + 1` skips the letter E, so E0 gets the tag T0:0 and E1 gets T0:1. With E3 below,
    // three of the four drives have an extent, and drive 0:2 stays without one.
    for (const char* extent : {"E0", "E1"})
        assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", extent}}, {{"Tag", std::string("T0:") + (extent + 1)}});
    addArrayEnd("QVK_DiskExtent", {{"DeviceID", "E3"}}, "Tag", {"T0:3"});
    // S0 carries no Tag and so takes no part in QVK_MediaPresent. It is linked to the sets by the
    // name Global_S0.
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "S0"}}, {{"SpareRedundancySet_InstanceID", "Global_S0"}});
    // Set0 has the matching name as its second element, so the whole array must be searched. Set1
    // has it in other letter case, and Set2 does not list it at all, which leaves two pairs.
    addArrayEnd("QVK_StorageRedundancySet", {{"InstanceID", "Set0"}}, "OtherInstanceId", {"Local_X", "Global_S0"});
    addArrayEnd("QVK_StorageRedundancySet", {{"InstanceID", "Set1"}}, "OtherInstanceId", {"GLOBAL_s0"});
    addArrayEnd("QVK_StorageRedundancySet", {{"InstanceID", "Set2"}}, "OtherInstanceId", {"Local_Y"});

    // Each row gives a class, the number of pairs the ends above should yield, and property texts
    // that must appear in each of its instances.
    struct Case {
        const char* className;
        std::size_t instances;
        std::vector<std::string> properties;
    } const cases[] = {
        {"QVK_ProtocolControllerForUnit", 4, {"DeviceNumber = 2D0", "DeviceAccess = 2"}},
        // One controller to its self-check test, four drives to their controller's diagnostic.
        {"QVK_AvailableDiagnosticService", 5, {"EstimatedDurationOfService = 0", "IsExclusiveForME = true"}},
        // E3's Tag is an array whose element matches.
        {"QVK_MediaPresent", 3, {"FixedMedia = true"}},
        // The spare's extent and the two sets that list it, letter case aside.
        {"QVK_IsSpare", 2, {"SpareStatus = 2", "FailoverSupported = 2"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.className);
        cimhost::Answer const all = instances(c.className);
        ASSERT_EQ(0, all.rc) << all.message;
        // The count is an EXPECT and not an ASSERT, so the instances that did come are still
        // checked when their number is off.
        EXPECT_EQ(c.instances, all.items.size());
        for (auto const& item : all.items) {
            for (auto const& property : c.properties)
                EXPECT_TRUE(contains(item, property)) << item;
            cimhost::Answer const one = m_Host->getInstance(pathOf(item));
            ASSERT_EQ(0, one.rc) << one.message;
            EXPECT_EQ(item, one.items.at(0));
        }
    }
    // No volume is tied to the other controller's protocol controller.
    cimhost::Answer const units = instances("QVK_ProtocolControllerForUnit");
    // Inside the association path the key of the controller stands in a nested reference, hence
    // the escaped quotes in the searched text.
    EXPECT_EQ(3u, count(units.items, "DeviceID=\\\"PC0\\\""));
    EXPECT_EQ("", pairWith(units.items, "PC1", "V0"));
    // References of the spare's extent carry the added properties; its associators are the sets.
    std::string const spare = "root/qvk:QVK_DiskExtent.DeviceID=\"S0\"";
    // references() returns whole instances and not just names, so the added properties can be
    // checked on this way of asking too.
    cimhost::Answer const refs = m_Host->references(spare, "QVK_IsSpare", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    ASSERT_EQ(2u, refs.items.size());
    EXPECT_EQ(2u, count(refs.items, "SpareStatus = 2"));
    cimhost::Answer const sets = m_Host->associatorNames(spare, "QVK_IsSpare", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, sets.rc) << sets.message;
    // The exact list pins down the order, Set0 before Set1, and the absence of Set2. The namespace
    // comes back as root/QVK although the request said root/qvk.
    EXPECT_EQ(sets.items, (std::vector<std::string>{"root/QVK:QVK_StorageRedundancySet.InstanceID=\"Set0\"",
                                                    "root/QVK:QVK_StorageRedundancySet.InstanceID=\"Set1\""}));
    // GetInstance of a drive tied to another drive's extent (shape B) and of a volume tied to the
    // other controller's protocol controller (shape A): no instance.
    std::string const media = pathOf(pairWith(instances("QVK_MediaPresent").items, "0:0", "E0"));
    // E1 is a real extent with the tag T0:1, while drive 0:0 has the tag T0:0. Just the tie
    // between them is missing.
    std::string wrongMedia = media;
    wrongMedia.replace(wrongMedia.find("E0"), 2, "E1");
    EXPECT_NE(0, m_Host->getInstance(wrongMedia).rc);
    std::string wrongUnit = pathOf(pairWith(units.items, "PC0", "V0"));
    // PC1 exists too, but its SystemName is 500605B1 and that of V0 is 500605B0.
    wrongUnit.replace(wrongUnit.find("PC0"), 3, "PC1");
    EXPECT_NE(0, m_Host->getInstance(wrongUnit).rc);
}

// Builds one controller with a current and a pending set of software images, and an
// integrated-RAID controller with a single firmware identity. The same ends then serve three
// association classes, which are checked one after another.
TEST_F(AssociationProvidersTest, CapabilitiesIdentitiesAndOrderedComponents) {
    std::string const ctrl = "500605B0";
    assoctest::addEnd("QVK_QuorvanHBA", {{"CreationClassName", "QVK_QuorvanHBA"}, {"Name", ctrl}});
    assoctest::addEnd("QVK_IntegratedRAIDController", {{"Name", "500605B5"}});
    // Each state adds three image identities and one package, so two rounds give six and two. All
    // four ends of a round share one SystemIdentity, such as 500605B0_Current, which keeps the two
    // states apart.
    for (const char* state : {"Current", "Pending"}) {
        std::string const system = ctrl + "_" + state;
        for (const char* cls : {"QVK_ControllerFirmwareIdentity", "QVK_ControllerBIOSIdentity", "QVK_UEFIDriverIdentity"})
            assoctest::addEnd(cls, {{"InstanceID", std::string(cls) + system}},
                              {{"ComputerSystem_Name", ctrl}, {"SystemIdentity", system}});
        // A package names its controller in SystemName, whereas the image identities use
        // ComputerSystem_Name.
        assoctest::addEnd("QVK_FirmwarePackageIdentity", {{"InstanceID", "Pkg" + system}},
                          {{"SystemName", ctrl}, {"SystemIdentity", system}});
    }
    // The driver has no SystemIdentity. It is tied to its controller but belongs to no image
    // state, so no package can claim it.
    assoctest::addEnd("QVK_DriverIdentity", {{"InstanceID", "Drv"}}, {{"ComputerSystem_Name", ctrl}});
    assoctest::addEnd("QVK_ControllerFirmwareIdentity", {{"InstanceID", "IrFw"}},
                      {{"ComputerSystem_Name", "500605B5"}, {"SystemIdentity", "500605B5_Current"}});
    // The capabilities carry the controller's name as their ElementName and the service carries it
    // as its SystemName; the pair rests on this shared value.
    assoctest::addEnd("QVK_softwareinstallationservicecapabilities", {{"InstanceID", "SwCaps"}}, {{"ElementName", ctrl}});
    assoctest::addEnd("QVK_softwareinstallationservice", {{"Name", "SwSvc"}}, {{"SystemName", ctrl}});

    cimhost::Answer const identities = instances("QVK_ElementSoftwareIdentity");
    ASSERT_EQ(0, identities.rc) << identities.message;
    // Six image identities, two packages and the driver of the controller-line controller, and
    // the integrated-RAID controller's firmware.
    ASSERT_EQ(10u, identities.items.size());
    for (auto const& item : identities.items) {
        SCOPED_TRACE(pathOf(item));
        // Comparing two truth values checks both directions: the seven identities of the HBA that
        // are not packages must have the property, and the two packages and the integrated
        // controller's firmware must not.
        bool const upgradeable = contains(item, "QVK_QuorvanHBA") && !contains(item, "FirmwarePackageIdentity");
        EXPECT_EQ(upgradeable, contains(item, "UpgradeCondition = 3"));
    }
    EXPECT_EQ(1u, count(identities.items, "IntegratedRAIDController"));

    cimhost::Answer const ordered = instances("QVK_OrderedComponent");
    ASSERT_EQ(0, ordered.rc) << ordered.message;
    // Six image identities exist for the two packages, yet four pairs are expected, so not every
    // identity class takes part in the grouping.
    ASSERT_EQ(4u, ordered.items.size());
    for (auto const& item : ordered.items) {
        EXPECT_TRUE(contains(item, "AssignedSequence = 0")) << item;
        // A package groups the identities of its own image state only.
        bool const current = contains(item, "PkgCurrent") || contains(item, "Pkg" + ctrl + "_Current");
        // Both sides must agree: a current package with a current identity, or a pending one with
        // a pending one. A mixed pair makes one side true and the other false.
        EXPECT_EQ(current, contains(item, "IdentityCurrent") || contains(item, "Identity" + ctrl + "_Current")) << item;
    }

    cimhost::Answer const caps = instances("QVK_ElementCapabilities");
    ASSERT_EQ(0, caps.rc) << caps.message;
    ASSERT_EQ(1u, caps.items.size());
    // The reversed row keeps the roles with their ends and the row's lower-case class words.
    EXPECT_TRUE(contains(caps.items[0], "Capabilities=\"root/QVK:QVK_softwareinstallationservicecapabilities."))
        << caps.items[0];
    EXPECT_TRUE(contains(caps.items[0], "ManagedElement=\"root/QVK:QVK_softwareinstallationservice."))
        << caps.items[0];
    // An array value is printed in braces, even when it has one element.
    EXPECT_TRUE(contains(caps.items[0], "Characteristics = {3}")) << caps.items[0];
}

// ---- members whose properties depend on both ends ----

TEST_F(AssociationProvidersTest, SettingsCarryTheirDefaults) {
    // "raid5" and "RAID5 " with a trailing blank are near misses of "RAID5". They show that the
    // level is compared exactly, with regard to letter case and without trimming.
    for (const char* level : {"RAID0", "RAID1", "RAID5", "RAID6", "raid5", "RAID5 "})
        assoctest::addEnd("QVK_PottedStorageSetting", {{"InstanceID", std::string("Set_") + level}},
                          {{"ElementName", level}, {"StorageCapabilities_InstanceID", "ParentCaps"},
                           {"SystemName", "none"}});
    assoctest::addEnd("QVK_ParentStoragePoolCapabilities", {{"InstanceID", "ParentCaps"}});
    // A concrete pool's capabilities name their setting, whatever its level.
    assoctest::addEnd("QVK_StoragePoolCapabilities", {{"InstanceID", "PoolCaps"}},
                      {{"StorageSetting_InstanceID", "Set_RAID1"}});
    cimhost::Answer const settings = instances("QVK_StorageSettingsAssociatedToCapabilities");
    ASSERT_EQ(0, settings.rc) << settings.message;
    // Six settings belong to ParentCaps, and PoolCaps adds a seventh pair through the setting it
    // names, Set_RAID1.
    ASSERT_EQ(7u, settings.items.size());
    for (auto const& item : settings.items) {
        SCOPED_TRACE(pathOf(item));
        bool const byPool = contains(item, "PoolCaps");
        // The closing escaped quote is part of the search, so the path of "Set_RAID5 " with its
        // blank does not match, and neither does "Set_raid5". Two of the seven pairs should thus
        // be the default: Set_RAID5 of ParentCaps and the one of PoolCaps.
        bool const raid5 = contains(pathOf(item), "Set_RAID5\\\"");
        EXPECT_TRUE(contains(item, std::string("DefaultSetting = ") + (byPool || raid5 ? "true" : "false")));
    }

    assoctest::addEnd("QVK_SelfCheckTest", {{"Name", "Test0"}});
    // Both settings name Test0, so each forms a pair with the test. They differ in the end of
    // their InstanceID, and the checks below expect a different IsDefault for each.
    assoctest::addEnd("QVK_SelfCheckSettings", {{"InstanceID", "Test0_SelfCheck"}}, {{"Name", "Test0"}});
    assoctest::addEnd("QVK_SelfCheckSettings", {{"InstanceID", "Test0_Quick"}}, {{"Name", "Test0"}});
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "V0"}, {"SystemName", "500605B0"}});
    assoctest::addEnd("QVK_StorageVolumeSetting", {{"InstanceID", "VS0"}}, {{"StorageVolume_DeviceID", "V0"}});
    cimhost::Answer const data = instances("QVK_ElementSettingData");
    ASSERT_EQ(0, data.rc) << data.message;
    ASSERT_EQ(3u, data.items.size());
    // "SettingData" occurs in the path of any instance of this class, so in effect the InstanceID
    // alone selects the pair.
    EXPECT_TRUE(contains(pairWith(data.items, "Test0_SelfCheck", "SettingData"), "IsDefault = 1"));
    EXPECT_TRUE(contains(pairWith(data.items, "Test0_Quick", "SettingData"), "IsDefault = 2"));
    std::string const volume = pairWith(data.items, "VS0", "V0");
    EXPECT_FALSE(contains(volume, "IsDefault")) << volume;
    // Two line breaks mean two property lines, which are the references to both ends. The pair of
    // volume and setting gains nothing beyond them.
    EXPECT_EQ(2, std::count(volume.begin(), volume.end(), '\n')) << volume;

    // A setting without ElementName fails the whole enumeration.
    assoctest::addEnd("QVK_PottedStorageSetting", {{"InstanceID", "Set_X"}},
                      {{"StorageCapabilities_InstanceID", "ParentCaps"}, {"SystemName", "none"}});
    cimhost::Answer const failed = instances("QVK_StorageSettingsAssociatedToCapabilities");
    // Code 1 fails the request although the seven pairs from before are still there. An
    // ElementName that is present but unknown merely gives false.
    EXPECT_EQ(1, failed.rc);
}

TEST_F(AssociationProvidersTest, CopybackTiesBothDrivesOfAJobEachWithItsEffect) {
    // The job names its drives by these AffectedComponent values and not by DeviceID, so the match
    // goes through this property.
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_1"}}, {{"AffectedComponent", "DiskExtent_1"}});
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_2"}}, {{"AffectedComponent", "DiskExtent_2"}});
    assoctest::addEnd("QVK_DiskExtent", {{"DeviceID", "252_3"}}, {{"AffectedComponent", "DiskExtent_3"}});
    std::string const job = "root/qvk:QVK_CopybackJob.InstanceID=\"Job1\"";
    // Without a job the class has no pairs, and this has to be a success with an empty list, not a
    // failure.
    cimhost::Answer const none = instances("QVK_AffectedCopybackDrives");
    ASSERT_EQ(0, none.rc) << none.message;
    EXPECT_TRUE(none.items.empty());

    assoctest::addEnd("QVK_CopybackJob", {{"InstanceID", "Job1"}},
                      {{"SourceDrive", "DiskExtent_1"}, {"DestDrive", "DiskExtent_2"}});
    cimhost::Answer const all = instances("QVK_AffectedCopybackDrives");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(2u, all.items.size());  // each extent once, though both rows pair the same classes
    std::string const destination = pairWith(all.items, "252_2", "Job1");
    std::string const source = pairWith(all.items, "252_1", "Job1");
    // The effect depends on which drive of the job the extent matched: 6 for DestDrive and 5 for
    // SourceDrive.
    EXPECT_TRUE(contains(destination, "ElementEffects = {6}")) << destination;
    EXPECT_TRUE(contains(source, "ElementEffects = {5}")) << source;
    // Whichever drive matched, the extent stays in the affected role and the job in the affecting
    // role.
    EXPECT_TRUE(contains(pathOf(destination), "AffectedElement=\"root/QVK:QVK_DiskExtent.")) << destination;
    EXPECT_TRUE(contains(pathOf(destination), "AffectingElement=\"root/QVK:QVK_CopybackJob.")) << destination;
    for (std::string const& item : {destination, source}) {
        // A get starts from the path alone, so it has to work out again whether the extent is the
        // job's source or its destination.
        cimhost::Answer const one = m_Host->getInstance(pathOf(item));
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(item, one.items.at(0));
    }
    // The extent of a drive the job does not touch.
    std::string other = pathOf(source);
    // Extent 252_3 exists, and no job names its DiskExtent_3 at this point. Job2, which does, is
    // added further down.
    other.replace(other.find("252_1"), 5, "252_3");
    EXPECT_NE(0, m_Host->getInstance(other).rc);
    // From the job's side: both extents.
    cimhost::Answer const far = m_Host->associatorNames(job, "QVK_AffectedCopybackDrives", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, far.rc) << far.message;
    EXPECT_EQ(2u, far.items.size());
    // A job that copies a drive onto itself: one instance carrying both effects.
    assoctest::addEnd("QVK_CopybackJob", {{"InstanceID", "Job2"}},
                      {{"SourceDrive", "DiskExtent_3"}, {"DestDrive", "DiskExtent_3"}});
    cimhost::Answer const both = instances("QVK_AffectedCopybackDrives");
    ASSERT_EQ(0, both.rc) << both.message;
    // The two pairs of Job1 plus a single one for Job2. Two separate instances for the same extent
    // and job would give 4.
    ASSERT_EQ(3u, both.items.size());
    EXPECT_TRUE(contains(pairWith(both.items, "252_3", "Job2"), "ElementEffects = {5,6}"));
}

// ---- the host computer system of the OEM namespace ----

TEST_F(AssociationProvidersTest, ExternalNamespaceAnswersTheHeldHostComputerSystem) {
    // The first round runs before anything is held: enumeration succeeds with no items, while a
    // get must fail. Both namespaces are asked, since each has to answer in the same way.
    for (const char* space : {"root/qvk", "root/PG_InterOp"}) {
        SCOPED_TRACE(space);
        cimhost::Answer const empty = m_Host->enumerateInstances(std::string(space) + ":RODAZU_ComputerSystem");
        ASSERT_EQ(0, empty.rc) << empty.message;
        EXPECT_TRUE(empty.items.empty());
        EXPECT_NE(0, m_Host->getInstance(std::string(space) + ":RODAZU_ComputerSystem.Name=\"h\"").rc);
    }
    CimObjectPath path;
    // The instance comes from a namespace that is neither of the two asked, so the answers below
    // do not depend on the namespace in its path.
    path.setNameSpace("root/ZOZED");
    path.setClassName("RODAZU_ComputerSystem");
    path.setKey("Name", cim::adap::CimValue("host1", cim::adap::STRING));
    CimInstance oem(path, cim::adap::CimPropertyMap{{"Name", cim::adap::CimValue("host1", cim::adap::STRING)}});
    // The instance goes into a static member, where it stays across requests until TearDown puts
    // an empty one in its place.
    ExternalNamespaceProvider::addHostComputerSystem(oem);
    for (const char* space : {"root/qvk", "root/PG_InterOp"}) {
        SCOPED_TRACE(space);
        // The class name is in lower case on purpose: enumeration accepts it, whereas a get with
        // the same spelling is refused below.
        cimhost::Answer const held = m_Host->enumerateInstances(std::string(space) + ":rodazu_computersystem");
        ASSERT_EQ(0, held.rc) << held.message;
        ASSERT_EQ(1u, held.items.size());
        // This property was not part of the instance handed in, so it must have been added when
        // the instance was taken over or answered.
        EXPECT_TRUE(contains(held.items[0], "RegisteredProfile_InstanceID = QVK:Host Hardware RAID_1.2.0"));
        EXPECT_TRUE(contains(held.items[0], "Name = host1"));
        // GetInstance compares the class exactly, and the instance answers only to its own Name.
        EXPECT_EQ(6, m_Host->getInstance(std::string(space) + ":RODAZU_ComputerSystem.Name=\"x\"").rc);
        cimhost::Answer const exact = m_Host->getInstance(std::string(space) + ":RODAZU_ComputerSystem.Name=\"host1\"");
        ASSERT_EQ(0, exact.rc) << exact.message;
        EXPECT_TRUE(contains(exact.items.at(0), "Name = host1"));
        // Name and namespace are right here, so the spelling of the class alone makes this get
        // fail.
        EXPECT_NE(0, m_Host->getInstance(std::string(space) + ":rodazu_computersystem.Name=\"host1\"").rc);
    }
    // The path built above was given no host, so the name of this machine must have been filled in
    // by the provider.
    EXPECT_EQ(env::System::getHostName(), ExternalNamespaceProvider::m_HostComputerSystem.getObjectPath().getHost());
    // No association instance ever comes from it.
    cimhost::Answer const refs = m_Host->referenceNames("root/qvk:RODAZU_ComputerSystem.Name=\"host1\"",
                                                        "RODAZU_ComputerSystem", nullptr);
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_TRUE(refs.items.empty());
}

} // namespace
