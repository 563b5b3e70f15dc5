// The association classes with a provider class of their own over the simulated card, through the
// CIM host stand-in: every association both of whose end providers are built (drives, extents,
// drive firmware and drive capabilities), and the two whose computed properties read the card's
// own objects, with a test-only end where the end's provider is not built yet (free and composite
// extents, copyback jobs).

#include "cim/adap/CimText.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/association/EndProviders.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::linkedProvider;
using cimtest::pathOf;
using cim::prov::smi13::VantrelInternalDispatcher;

// Test-only ends for classes whose providers are not built yet.
constexpr const char* TEST_END_CLASSES[] = {"QVK_FreeExtent", "QVK_StoragePoolCompositeExtent", "QVK_CopybackJob",
                                           "QVK_StorageVolume", "QVK_DiskExtent"};

template <std::size_t I>
cim::prov::Provider* makeEnd(cim::prov::ProviderFacade* dispatcher) {
    return new assoctest::EndProvider(dispatcher, TEST_END_CLASSES[I]);
}

constexpr cim::prov::smi13::ProviderRow TEST_END_ROWS[] = {
    {"freeextent", "test::EndProvider", &makeEnd<0>, nullptr, 0},
    {"storagepoolcompositeextent", "test::EndProvider", &makeEnd<1>, nullptr, 0},
    {"copybackjob", "test::EndProvider", &makeEnd<2>, nullptr, 0},
    {"storagevolume", "test::EndProvider", &makeEnd<3>, nullptr, 0},
    // Only where the card's own disk extents must stay out of the way (see the race test).
    {"diskextent", "test::EndProvider", &makeEnd<4>, nullptr, 0},
};

// The value text of `name` in an instance text, or "".
std::string valueOf(const std::string& instance, const std::string& name) {
    std::string const marker = "\n  " + name + " = ";
    std::string::size_type const at = instance.find(marker);
    if (at == std::string::npos)
        return "";
    std::string::size_type const start = at + marker.size();
    return instance.substr(start, instance.find('\n', start) - start);
}

// A key's text inside an association path's reference, e.g. DeviceID of the extent.
std::string refKey(const std::string& path, const std::string& role, const std::string& key) {
    std::string::size_type const at = path.find(role + "=\"");
    std::string::size_type const k = path.find(key + "=\\\"", at);
    std::string::size_type const start = k + key.size() + 3;
    return path.substr(start, path.find("\\\"", start) - start);
}

struct FreeRegion {
    std::string poolOid;
    long long startBlock;
    long long numBlocks;
};

// The free regions the repository's arrays hold, copied under the read lock.
std::vector<FreeRegion> freeRegions() {
    std::vector<FreeRegion> regions;
    fwk::rep::RepositoryReadLock lock;
    std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Array)));
    for (auto* array : *arrays) {
        fwk::dtype::CollectionAttribute* free = array->getCollectionAttribute(vxk::dtype::Array::KEY_FREE_INFO);
        if (free == nullptr)
            continue;
        fwk::dtype::CollectionIterator it(*free);
        while (it.hasNext())
            if (fwk::dtype::TupleAttribute* tuple = it.nextTuple())
                regions.push_back({array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID),
                                   tuple->getIntValue(vxk::dtype::Array::KEY_START_BLOCK),
                                   tuple->getIntValue(vxk::dtype::Array::KEY_NUM_BLOCKS)});
    }
    return regions;
}

class AssociationProvidersSimCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        assoctest::endInstances().clear();
        VantrelInternalDispatcher::setExtraRowsForTest(
            cim::prov::smi13::ProviderRows{TEST_END_ROWS, std::size(TEST_END_ROWS) - (m_TestDiskExtents ? 0 : 1)});
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        m_Host = std::make_unique<cimhost::Host>(linkedProvider());
        ASSERT_EQ(0, m_Host->createMIs().rc);
    }
    void TearDown() override {
        if (m_Host != nullptr)
            m_Host->cleanupAll(true);
        m_Host.reset();
        m_Sandbox.reset();
        VantrelInternalDispatcher::setExtraRowsForTest(cim::prov::smi13::ProviderRows{nullptr, 0});
        assoctest::endInstances().clear();
    }
    cimhost::Answer instances(const std::string& className) {
        return m_Host->enumerateInstances("root/qvk:" + className);
    }
    std::vector<std::string> paths(const std::string& className) {
        cimhost::Answer const a = m_Host->enumerateInstanceNames("root/qvk:" + className);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items;
    }
    std::unique_ptr<adaptertest::AdapterSandbox> m_Sandbox;
    std::unique_ptr<cimhost::Host> m_Host;
    bool m_TestDiskExtents = false;
};

// The card's disk extents replaced by a test-only end: the disk extent provider reads the
// controller's SAS address under a second repository read lock while its enumeration holds one,
// which a waiting writer turns into a deadlock; the race below is about the free-region walk.
class FreeRegionRaceTest : public AssociationProvidersSimCardTest {
protected:
    void SetUp() override {
        m_TestDiskExtents = true;
        AssociationProvidersSimCardTest::SetUp();
    }
};

// Each disk drive is tied to its own extent, its own firmware identity and its own operational
// capabilities, and every instance reads back by its path.
TEST_F(AssociationProvidersSimCardTest, DriveAssociationsTieEachDriveToItsOwnNeighbours) {
    std::vector<std::string> const drives = paths("QVK_DiskDrive");
    ASSERT_GT(drives.size(), 3u);
    struct Case {
        const char* className;
        const char* driveRole;
        const char* otherRole;
        const char* otherKey;
        const char* property;
    } const cases[] = {
        {"QVK_MediaPresent", "Antecedent", "Dependent", "DeviceID", "FixedMedia = true"},
        {"QVK_ElementSoftwareIdentity", "Dependent", "Antecedent", "InstanceID", nullptr},
        {"QVK_ElementCapabilities", "ManagedElement", "Capabilities", "InstanceID", "Characteristics = {3}"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.className);
        cimhost::Answer const all = instances(c.className);
        ASSERT_EQ(0, all.rc) << all.message;
        // Capabilities and firmware identities also exist for the drives that are no disks.
        std::vector<std::string> ofDisks;
        for (auto const& item : all.items)
            if (contains(pathOf(item), std::string(c.driveRole) + "=\"root/QVK:QVK_DiskDrive."))
                ofDisks.push_back(item);
        ASSERT_EQ(drives.size(), ofDisks.size());
        std::vector<std::string> seen;
        for (auto const& item : ofDisks) {
            std::string const path = pathOf(item);
            std::string const device = refKey(path, c.driveRole, "DeviceID");
            std::string const other = refKey(path, c.otherRole, c.otherKey);
            // The extent carries the drive's device id; identity and capabilities end in it.
            EXPECT_EQ(device, other.substr(other.size() - device.size())) << path;
            seen.push_back(device + "@" + refKey(path, c.driveRole, "SystemName"));
            if (c.property != nullptr) {
                EXPECT_TRUE(contains(item, c.property)) << item;
            }
            EXPECT_FALSE(contains(item, "UpgradeCondition")) << item;
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end())) << "a drive tied twice";
        cimhost::Answer const one = m_Host->getInstance(pathOf(ofDisks[1]));
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(ofDisks[1], one.items.at(0));
    }
    // A drive with another drive's extent: no MediaPresent instance.
    cimhost::Answer const media = instances("QVK_MediaPresent");
    std::string const first = pathOf(media.items.at(0));
    std::string const second = pathOf(media.items.at(1));
    std::string const crossed = first.substr(0, first.find(",Dependent=")) + second.substr(second.find(",Dependent="));
    EXPECT_NE(0, m_Host->getInstance(crossed).rc);
    // From a drive: its extent through MediaPresent.
    cimhost::Answer const far = m_Host->associatorNames(drives[0], "QVK_MediaPresent", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, far.rc) << far.message;
    ASSERT_EQ(1u, far.items.size());
    EXPECT_TRUE(contains(far.items[0], "QVK_DiskExtent.")) << far.items[0];
}

// Each concrete pool of the card takes its space from its parent pool and reports what it
// consumes; a volume (test-only end) of 8 blocks of 512 bytes consumes 4096 bytes of its pool.
TEST_F(AssociationProvidersSimCardTest, PoolsAndAVolumeReportTheSpaceTheyConsume) {
    cimhost::Answer const pools = instances("QVK_StoragePool");
    ASSERT_EQ(0, pools.rc) << pools.message;
    ASSERT_FALSE(pools.items.empty());
    std::string const poolId = valueOf(pools.items[0], "InstanceID");
    assoctest::addEnd("QVK_StorageVolume", {{"DeviceID", "0"}, {"SystemName", "500605B000000000"}},
                      {{"StoragePool_InstanceID", poolId}, {"NumberOfBlocks", "8"}, {"BlockSize", "512"}});
    cimhost::Answer const all = instances("QVK_AllocatedFromStoragePool");
    ASSERT_EQ(0, all.rc) << all.message;
    cimhost::Answer const parents = instances("QVK_ParentStoragePool");
    ASSERT_EQ(0, parents.rc) << parents.message;
    std::size_t pairs = 1;  // the volume
    // A pool is tied to the parent pool its "Parentstoragepool_InstanceID" names, if any.
    for (auto const& pool : pools.items) {
        std::string const id = valueOf(pool, "InstanceID");
        SCOPED_TRACE(id);
        std::string const parent = cim::adap::toLowerAscii(valueOf(pool, "Parentstoragepool_InstanceID"));
        std::size_t const expected = static_cast<std::size_t>(std::count_if(
            parents.items.begin(), parents.items.end(), [&](const std::string& p) {
                return !parent.empty() && cim::adap::toLowerAscii(valueOf(p, "InstanceID")) == parent;
            }));
        pairs += expected;
        std::size_t tied = 0;
        for (auto const& item : all.items) {
            std::string const path = pathOf(item);
            if (!contains(path, "Dependent=\"root/QVK:QVK_StoragePool.InstanceID=\\\"" + id + "\\\""))
                continue;
            ++tied;
            EXPECT_TRUE(contains(path, "Antecedent=\"root/QVK:QVK_ParentStoragePool.")) << path;
            EXPECT_EQ(valueOf(pool, "StoragePool_SpaceConsumed"), valueOf(item, "SpaceConsumed")) << item;
            EXPECT_EQ("0", valueOf(item, "SpaceLimitWarningThreshold")) << item;
        }
        EXPECT_EQ(expected, tied);
    }
    EXPECT_EQ(pairs, all.items.size());
    std::string volume;
    for (auto const& item : all.items)
        if (contains(pathOf(item), "QVK_StorageVolume"))
            volume = item;
    EXPECT_EQ("4096", valueOf(volume, "SpaceConsumed")) << volume;
    EXPECT_TRUE(contains(pathOf(volume), poolId)) << volume;
    cimhost::Answer const one = m_Host->getInstance(pathOf(volume));
    ASSERT_EQ(0, one.rc) << one.message;
    EXPECT_EQ(volume, one.items.at(0));
}

// A copyback job (test-only end) names the card's drives as its extents do: the destination's
// extent gets effect 6, the source's effect 5.
TEST_F(AssociationProvidersSimCardTest, CopybackJobIsTiedToTheExtentsOfBothItsDrives) {
    cimhost::Answer const extents = instances("QVK_DiskExtent");
    ASSERT_EQ(0, extents.rc) << extents.message;
    ASSERT_GT(extents.items.size(), 2u);
    std::string const source = valueOf(extents.items[0], "AffectedComponent");
    std::string const destination = valueOf(extents.items[1], "AffectedComponent");
    ASSERT_NE("", source);
    ASSERT_NE(source, destination);
    assoctest::addEnd("QVK_CopybackJob", {{"InstanceID", "Copyback_1"}},
                      {{"SourceDrive", source}, {"DestDrive", destination}});
    cimhost::Answer const all = instances("QVK_AffectedCopybackDrives");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(2u, all.items.size());
    for (auto const& item : all.items) {
        std::string const path = pathOf(item);
        bool const isSource = refKey(path, "AffectedElement", "DeviceID") == valueOf(extents.items[0], "DeviceID") &&
                              refKey(path, "AffectedElement", "SystemName") == valueOf(extents.items[0], "SystemName");
        EXPECT_EQ(isSource ? "{5}" : "{6}", valueOf(item, "ElementEffects")) << item;
        cimhost::Answer const one = m_Host->getInstance(pathOf(item));
        ASSERT_EQ(0, one.rc) << one.message;
    }
}

// The free extent of a pool (test-only end) gets the addresses of its region from the card's
// Array objects: the first block and the last one.
TEST_F(AssociationProvidersSimCardTest, FreeExtentAddressesComeFromTheArraysOfItsPool) {
    std::vector<FreeRegion> const regions = freeRegions();
    ASSERT_FALSE(regions.empty()) << "the simulated card's arrays have no free region";
    FreeRegion const& region = regions.front();
    ASSERT_GT(region.numBlocks, 0);
    std::string const start = std::to_string(region.startBlock);
    assoctest::addEnd("QVK_FreeExtent", {{"DeviceID", "StoragePool_" + region.poolOid + "_0"}},
                      {{"StoragePool_InstanceID", "Pool_A"}, {"StartingAddress", start}});
    assoctest::addEnd("QVK_FreeExtent", {{"DeviceID", "StoragePool_" + region.poolOid + "_9"}},
                      {{"StoragePool_InstanceID", "Pool_A"}, {"StartingAddress", "999999999"}});
    assoctest::addEnd("QVK_StoragePoolCompositeExtent", {{"DeviceID", "Composite_A"}},
                      {{"StoragePool_InstanceID", "Pool_A"}});
    cimhost::Answer const all = instances("QVK_BasedOn");
    ASSERT_EQ(0, all.rc) << all.message;
    std::vector<std::string> free;
    for (auto const& item : all.items)
        if (contains(pathOf(item), "QVK_FreeExtent"))
            free.push_back(item);
    ASSERT_EQ(2u, free.size());
    for (auto const& item : free) {
        SCOPED_TRACE(pathOf(item));
        if (contains(pathOf(item), "_0\\\"")) {
            EXPECT_EQ(start, valueOf(item, "StartingAddress"));
            EXPECT_EQ(std::to_string(region.startBlock + region.numBlocks - 1), valueOf(item, "EndingAddress"));
        } else {
            // No region of the pool starts there.
            EXPECT_EQ("", valueOf(item, "StartingAddress"));
            EXPECT_EQ("", valueOf(item, "EndingAddress"));
        }
        cimhost::Answer const one = m_Host->getInstance(pathOf(item));
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(item, one.items.at(0));
    }
}

// While the event thread replaces the free regions of the pool's arrays, every enumeration reads
// one consistent region: the walk copies what it needs under the repository's read lock and keeps
// no pointer into the repository once it returns.
TEST_F(FreeRegionRaceTest, FreeRegionWalkRacesWithArrayChanges) {
    std::vector<FreeRegion> const regions = freeRegions();
    ASSERT_FALSE(regions.empty());
    std::string const poolOid = regions.front().poolOid;
    long long const start = regions.front().startBlock;
    fwk::dtype::OID oid;
    fwk::dtype::TopLevelSystem* system = nullptr;
    {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Array)));
        for (auto* array : *arrays)
            if (array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID) == poolOid) {
                oid = array->getOID();
                system = array->getTopLevelSystem();
                break;
            }
    }
    ASSERT_NE(nullptr, system);
    assoctest::addEnd("QVK_FreeExtent", {{"DeviceID", "StoragePool_" + poolOid + "_0"}},
                      {{"StoragePool_InstanceID", "Pool_A"}, {"StartingAddress", std::to_string(start)}});
    assoctest::addEnd("QVK_StoragePoolCompositeExtent", {{"DeviceID", "Composite_A"}},
                      {{"StoragePool_InstanceID", "Pool_A"}});

    // The changer alternates the region's length between 100 and 200 blocks.
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int round = 0; !stop.load(); ++round) {
            auto* change = new vxk::dtype::Array(oid, system);
            auto* rows = new fwk::dtype::CollectionAttribute();
            auto* row = new fwk::dtype::TupleAttribute();
            row->addElement(vxk::dtype::Array::KEY_NUM_BLOCKS, new fwk::dtype::IntegralValue(round % 2 == 0 ? 100 : 200));
            row->addElement(vxk::dtype::Array::KEY_START_BLOCK, new fwk::dtype::IntegralValue(start));
            rows->addElement(row);
            change->addAttribute(vxk::dtype::Array::KEY_FREE_INFO, rows);
            fwk::dvapi::TransactionId id = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
            fwk::dvapi::UpdateDeliveryIntf::endTransaction(id);
        }
    });
    std::string const shortEnd = std::to_string(start + 99);
    std::string const longEnd = std::to_string(start + 199);
    for (int i = 0; i < 20; ++i) {
        cimhost::Answer const all = instances("QVK_BasedOn");
        ASSERT_EQ(0, all.rc) << all.message;
        for (auto const& item : all.items) {
            if (!contains(pathOf(item), "QVK_FreeExtent"))
                continue;
            std::string const end = valueOf(item, "EndingAddress");
            EXPECT_TRUE(end == shortEnd || end == longEnd || end == std::to_string(start + regions.front().numBlocks - 1))
                << item;
        }
    }
    stop = true;
    changer.join();
    // The changes did reach the arrays: the last one applied is what the walk now reads.
    cimhost::Answer const after = instances("QVK_BasedOn");
    ASSERT_EQ(0, after.rc) << after.message;
    std::string end;
    for (auto const& item : after.items)
        if (contains(pathOf(item), "QVK_FreeExtent"))
            end = valueOf(item, "EndingAddress");
    EXPECT_TRUE(end == shortEnd || end == longEnd) << end;
}

} // namespace
