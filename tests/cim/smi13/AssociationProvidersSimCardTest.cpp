// The association classes with a provider class of their own over the simulated card, through the
// CIM host stand-in, with the real end providers wherever they are built: drives, extents, pools,
// parent pools, volumes, settings, capabilities, the controller, its SCSI protocol controller and
// direct-attach port, the diagnostics and jobs. Configuration changes go through the controller object to the card
// (a volume created and deleted, a spare assigned); a copyback job is recorded as the event handler
// records one when the controller reports it. Classes still without a provider are test-only ends:
// redundancy sets; disk partitions too where a test needs some, since no host disk presents the simulated card's volumes.

#include "cim/adap/CimText.h"
#include "env/QelaException.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/association/EndProviders.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::linkedProvider;
using cimtest::pathOf;
using cim::prov::smi13::VantrelInternalDispatcher;
using vxk::dtype::InternalController;

// Test-only ends for classes without a provider. Partitions come last: only the path tests use
// them in place of the real provider.
constexpr const char* TEST_END_CLASSES[] = {"QVK_DiskPartition"};

template <std::size_t I>
cim::prov::Provider* makeEnd(cim::prov::ProviderFacade* dispatcher) {
    return new assoctest::EndProvider(dispatcher, TEST_END_CLASSES[I]);
}

constexpr cim::prov::smi13::ProviderRow TEST_END_ROWS[] = {
    {"diskpartition", "test::EndProvider", &makeEnd<0>, nullptr, 0},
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

// The reference under `role` of an association path, unescaped: the end's own path text.
std::string endOf(const std::string& path, const std::string& role) {
    for (std::string::size_type at = path.find(role + "=\""); at != std::string::npos;
         at = path.find(role + "=\"", at + 1)) {
        if (at == 0 || (path[at - 1] != '.' && path[at - 1] != ','))
            continue;
        std::string end;
        for (std::string::size_type i = at + role.size() + 2; i < path.size(); ++i) {
            if (path[i] == '\\' && i + 1 < path.size()) {
                end += path[++i];
                continue;
            }
            if (path[i] == '"')
                return end;
            end += path[i];
        }
    }
    return "";
}

// Paths name their namespace in either case.
std::string folded(const std::string& path) {
    return cim::adap::toLowerAscii(path);
}

bool holdsPath(const std::vector<std::string>& paths, const std::string& path) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return folded(p) == folded(path); });
}

std::vector<std::string> itemsWith(const std::vector<std::string>& items, const std::string& part) {
    std::vector<std::string> found;
    for (auto const& item : items)
        if (contains(pathOf(item), part))
            found.push_back(item);
    return found;
}

std::string sasOf(unsigned controllerId) {
    return InternalController::getControllerSasAddress(controllerId);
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

class AssociationProvidersSimCardTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override {
        assoctest::endInstances().clear();
        VantrelInternalDispatcher::setExtraRowsForTest(
            cim::prov::smi13::ProviderRows{TEST_END_ROWS, std::size(TEST_END_ROWS) - (m_TestPartitions ? 0 : 1)});
        SimCardHostTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        m_Sas = sasOf(0);
        ASSERT_EQ(16u, m_Sas.size());
        m_Controller = controller(0);
        ASSERT_NE(nullptr, m_Controller);
    }
    void TearDown() override {
        SimCardHostTest::TearDown();
        VantrelInternalDispatcher::setExtraRowsForTest(cim::prov::smi13::ProviderRows{nullptr, 0});
        assoctest::endInstances().clear();
    }

    static InternalController* controller(unsigned id) {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
        for (auto* drive : *drives)
            if (auto* root = dynamic_cast<InternalController*>(drive->getTopLevelSystem()))
                if (root->getControllerId() == id)
                    return root;
        return nullptr;
    }
    // Controller 0's drive `deviceId`; the repository keeps it until the card loses it.
    fwk::dtype::RepositoryObject* drive(long long deviceId) {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> drives(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(m_Controller, typeid(vxk::dtype::PhysicalDrive)));
        for (auto* d : *drives)
            if (d->getValueAttributeInt(vxk::dtype::PhysicalDrive::KEY_DEVICE_ID) == deviceId)
                return d;
        return nullptr;
    }
    // The pool of controller 0's array `ref`, as its OID text.
    static std::string poolOfArray(long long ref) {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Array)));
        for (auto* array : *arrays)
            if (array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF) == ref &&
                dynamic_cast<InternalController*>(array->getTopLevelSystem())->getControllerId() == 0)
                return array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
        return "";
    }
    // A volume of `blocks` blocks created on the card in the pool of array 0; its target id.
    int createVolume(unsigned long long blocks) {
        InternalController::StorageVolumeDescriptor d{};
        d.readPolicy = 1;
        d.writePolicy = 2;
        d.volSize = blocks;
        d.stripeSize = 7;
        d.useStripeSizeFromPool = true;
        d.volName = "tiny";
        int targetId = -1;
        std::string jobId;
        EXPECT_EQ(0u, m_Controller->createVolume(poolOfArray(0), d, targetId, jobId));
        EXPECT_TRUE(adaptertest::settleControllerEvents(0));
        return targetId;
    }
    // Controller 0's volume `targetId`, or null.
    vxk::dtype::VirtualDisk* volume(long long targetId) {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> disks(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(m_Controller, typeid(vxk::dtype::VirtualDisk)));
        for (auto* d : *disks)
            if (d->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID) == targetId)
                return dynamic_cast<vxk::dtype::VirtualDisk*>(d);
        return nullptr;
    }
    // A copyback from drive `source` to drive `destination` of controller 0, recorded as the event
    // handler records the controller's report of one.
    void recordCopyback(unsigned number, unsigned short source, unsigned short destination) {
        fwk::dtype::OID const oid = computl::Util::makeOid("", ("copyback" + std::to_string(number)).c_str());
        cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(
                id, new vxk::dtype::CopybackJobComponent(oid, number, source, destination, m_Controller));
        });
    }
    std::string volumePath(long long targetId) const {
        return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + m_Sas + "_" +
               std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + m_Sas + "\"";
    }
    std::vector<std::string> all(const std::string& className) {
        cimhost::Answer const a = instances(className);
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    }
    std::vector<std::string> paths(const std::string& className) {
        cimhost::Answer const a = m_Host->enumerateInstanceNames("root/qvk:" + className);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items;
    }
    // The instance text of the real end at `path`.
    std::string endInstance(const std::string& path) {
        cimhost::Answer const a = m_Host->getInstance(path);
        EXPECT_EQ(0, a.rc) << path << ": " << a.message;
        return a.items.empty() ? "" : a.items[0];
    }

    // Every way a client reaches the association instance `item` of `assocClass`: GetInstance of
    // its path, and from each end References, ReferenceNames, Associators and AssociatorNames,
    // which lead to the other end.
    void reachFromBothEnds(const std::string& assocClass, const std::string& item, const char* roleA,
                           const char* roleB) {
        std::string const path = pathOf(item);
        SCOPED_TRACE(path);
        cimhost::Answer const one = m_Host->getInstance(path);
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(item, one.items.at(0));
        struct Side {
            const char* role;
            const char* otherRole;
        } const sides[] = {{roleA, roleB}, {roleB, roleA}};
        for (Side const& side : sides) {
            SCOPED_TRACE(side.role);
            std::string const end = endOf(path, side.role);
            std::string const other = endOf(path, side.otherRole);
            ASSERT_NE("", end);
            ASSERT_NE("", other);
            cimhost::Answer const refs = m_Host->references(end, assocClass.c_str(), side.role);
            ASSERT_EQ(0, refs.rc) << refs.message;
            EXPECT_NE(refs.items.end(), std::find(refs.items.begin(), refs.items.end(), item));
            cimhost::Answer const refNames = m_Host->referenceNames(end, assocClass.c_str(), nullptr);
            ASSERT_EQ(0, refNames.rc) << refNames.message;
            EXPECT_TRUE(holdsPath(refNames.items, path));
            // The end is never found in the other end's role.
            cimhost::Answer const wrongRole = m_Host->referenceNames(end, assocClass.c_str(), side.otherRole);
            ASSERT_EQ(0, wrongRole.rc) << wrongRole.message;
            EXPECT_FALSE(holdsPath(wrongRole.items, path));
            cimhost::Answer const farNames =
                m_Host->associatorNames(end, assocClass.c_str(), nullptr, side.role, side.otherRole);
            ASSERT_EQ(0, farNames.rc) << farNames.message;
            EXPECT_TRUE(holdsPath(farNames.items, other)) << other;
            cimhost::Answer const far = m_Host->associators(end, assocClass.c_str(), nullptr, nullptr, nullptr);
            ASSERT_EQ(0, far.rc) << far.message;
            std::vector<std::string> farPaths;
            for (auto const& f : far.items)
                farPaths.push_back(pathOf(f));
            EXPECT_TRUE(holdsPath(farPaths, other)) << other;
        }
    }

    InternalController* m_Controller = nullptr;
    std::string m_Sas;
    bool m_TestPartitions = false;
};

// The three-ended path needs partitions, which no host disk shows for the simulated card's volumes.
class InitiatorTargetPathSimCardTest : public AssociationProvidersSimCardTest {
protected:
    void SetUp() override {
        m_TestPartitions = true;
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

// Every association with an instance on the card is answered alike from its enumeration, by its
// path and from both of its ends; each pair of end classes (each row that yields instances) is
// tried once, and every instance carries the class's own properties.
TEST_F(AssociationProvidersSimCardTest, EveryAssociationIsReachedFromBothEnds) {
    std::string const name = valueOf(endInstance("root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" +
                                                 m_Sas + "\""),
                                     "Name");
    ASSERT_EQ(m_Sas, name);
    std::vector<std::string> const extents = all("QVK_DiskExtent");
    ASSERT_GT(extents.size(), 7u);
    std::string const diskExtent = itemsWith(extents, "DeviceID=\"252_0\"").at(0);
    std::string const drive0 = itemsWith(all("QVK_DiskDrive"), "DeviceID=\"252_0\"").at(0);
    ASSERT_EQ(m_Sas, valueOf(drive0, "AffectedElement"));  // the drive's diagnostic is its controller's
    recordCopyback(1, 7, 11);

    // Per class: its roles, the properties every instance carries, and the pairs of end classes
    // (end A, end B) the card's objects must yield at least.
    struct Case {
        const char* className;
        const char* roleA;
        const char* roleB;
        std::vector<std::string> properties;
        std::vector<std::string> rows;
    } const cases[] = {
        {"QVK_AllocatedFromStoragePool", "Antecedent", "Dependent", {"SpaceConsumed = ", "SpaceLimitWarningThreshold = 0"},
         {"ParentStoragePool StoragePool", "StoragePool StorageVolume", "IntegratedParentStoragePool StoragePool"}},
        {"QVK_BasedOn", "Antecedent", "Dependent", {},
         {"DiskExtent ComponentExtent", "ComponentExtent StoragePoolCompositeExtent", "FreeExtent StoragePoolCompositeExtent"}},
        {"QVK_ElementCapabilities", "ManagedElement", "Capabilities", {"Characteristics = {3}"},
         {"PortController PortControllerOperationalCapabilities", "StorageVolume StorageVolumeOperationalCapabilities",
          "DiskDrive DiskDriveOperationalCapabilities", "ImportableStorageService ImportableStorageCapabilities",
          "StorageVolume EnabledLogicalElementCapabilities", "StoragePool StoragePoolCapabilities",
          "StoragePool EnabledLogicalElementCapabilities", "PortController PortControllerCapabilities",
          "CopybackJob CopybackConcreteJobCapabilities", "ParentStoragePool ParentStoragePoolCapabilities",
          "Battery BatteryCapabilities",
          "IntegratedParentStoragePool IntegratedParentStoragePoolCapabilities",
          "IntegratedStorageConfigurationService IntegratedConfigurationCapabilities",
          "PhysicalCard PhysicalAssetCapabilities", "IntegratedRaidChip PhysicalAssetCapabilities",
          "InitiatorTargetChip PhysicalAssetCapabilities", "ESMComponent ESMComponentCapabilities",
          "EnclosureAlarm EnclosureAlarmCapabilities", "PowerSupplyPackage PowerSupplyPackageCapabilities",
          "AlarmDevice AlarmDeviceCapabilities", "ErasureService ErasureCapabilities", "SupportService SupportServiceCapabilities",
          "QuorvanHBA SpareConfigurationCapabilities", "IntegratedRAIDController SpareConfigurationCapabilities"}},
        {"QVK_ElementSoftwareIdentity", "Antecedent", "Dependent", {},
         {"DriveFirmwareIdentity DiskDrive", "ESMFirmwareIdentity ESMController",
          "ControllerFirmwareIdentity QuorvanHBA", "ControllerBIOSIdentity QuorvanHBA", "DriverIdentity QuorvanHBA",
          "FirmwarePackageIdentity QuorvanHBA"}},
        {"QVK_OrderedComponent", "GroupComponent", "PartComponent", {},
         {"FirmwarePackageIdentity ControllerBIOSIdentity", "FirmwarePackageIdentity ControllerFirmwareIdentity"}},
        {"QVK_StorageSettingsAssociatedToCapabilities", "Antecedent", "Dependent", {"DefaultSetting = "},
         {"ParentStoragePoolCapabilities PottedStorageSetting", "StoragePoolCapabilities PottedStorageSetting",
          "IntegratedParentStoragePoolCapabilities PottedStorageSetting"}},
        {"QVK_ElementSettingData", "ManagedElement", "SettingData", {},
         {"StorageVolume StorageVolumeSetting", "StorageVolume ErasureSetting", "DiskExtent ErasureSetting"}},
        {"QVK_AvailableDiagnosticService", "UserOfService", "ServiceProvided",
         {"EstimatedDurationOfService = 0", "IsExclusiveForME = true"},
         {"QuorvanHBA SelfCheckTest", "DiskDrive DiskDefaultDiagnostic"}},
        {"QVK_ProtocolControllerForUnit", "Antecedent", "Dependent", {"DeviceNumber = 2D0", "DeviceAccess = 2"},
         {"SCSIProtocolController StorageVolume"}},
        {"QVK_MediaPresent", "Antecedent", "Dependent", {"FixedMedia = true"}, {"DiskDrive DiskExtent"}},
        {"QVK_IsSpare", "Antecedent", "Dependent", {"SpareStatus = 2", "FailoverSupported = 2"},
         {"DiskExtent StorageRedundancySet"}},
        {"QVK_AffectedCopybackDrives", "AffectedElement", "AffectingElement", {"ElementEffects = "},
         {"DiskExtent CopybackJob"}},
    };
    // "root/QVK:QVK_StoragePool.InstanceID=..." names the class word "StoragePool".
    auto classWord = [](const std::string& path) {
        std::string::size_type const start = path.find("QVK_", path.find(':')) + 4;
        return path.substr(start, path.find('.', start) - start);
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.className);
        std::vector<std::string> const items = all(c.className);
        ASSERT_FALSE(items.empty());
        std::vector<std::string> const names = paths(c.className);
        ASSERT_EQ(items.size(), names.size());
        std::map<std::string, std::string> byRow;
        for (auto const& item : items) {
            for (auto const& property : c.properties)
                EXPECT_TRUE(contains(item, property)) << property << "\n" << item;
            EXPECT_TRUE(holdsPath(names, pathOf(item))) << item;
            std::string const a = endOf(pathOf(item), c.roleA);
            std::string const b = endOf(pathOf(item), c.roleB);
            byRow.emplace(classWord(a) + " " + classWord(b), item);
        }
        for (auto const& row : c.rows)
            EXPECT_EQ(1u, byRow.count(row)) << row;
        for (auto const& row : byRow) {
            SCOPED_TRACE(row.first);
            reachFromBothEnds(c.className, row.second, c.roleA, c.roleB);
        }
    }
}

// Each concrete pool takes its space from its parent pool and reports what it consumes there;
// each volume consumes its whole size of its pool. A volume created on the card consumes its
// blocks times 512 bytes; recorded at 8 blocks, it consumes 4096 bytes. Once the card deletes it,
// its path names nothing.
TEST_F(AssociationProvidersSimCardTest, PoolsAndVolumesReportTheSpaceTheyConsume) {
    int const tiny = createVolume(8);
    ASSERT_GE(tiny, 0);
    std::string const created = endInstance(volumePath(tiny));
    ASSERT_EQ("512", valueOf(created, "BlockSize")) << created;
    // The card rounds the size up to whole stripes over the array's drives.
    ASSERT_NE("", valueOf(created, "NumberOfBlocks")) << created;
    unsigned long long const blocks = std::stoull(valueOf(created, "NumberOfBlocks"));
    ASSERT_GE(blocks, 8u);
    std::vector<std::string> const createdTie =
        itemsWith(all("QVK_AllocatedFromStoragePool"), m_Sas + "_" + std::to_string(tiny) + "\\\"");
    ASSERT_EQ(1u, createdTie.size());
    EXPECT_EQ(std::to_string(blocks * 512), valueOf(createdTie[0], "SpaceConsumed"));
    // The size as the event handler records a changed one.
    vxk::dtype::VirtualDisk* disk = volume(tiny);
    ASSERT_NE(nullptr, disk);
    cimtest::modifyInts(disk, {{cim::prov::smi13::dod::blockservices::vdattr::SIZE, 8}});
    ASSERT_EQ("8", valueOf(endInstance(volumePath(tiny)), "NumberOfBlocks"));

    std::vector<std::string> const pools = all("QVK_StoragePool");
    ASSERT_FALSE(pools.empty());
    std::vector<std::string> const parents = all("QVK_ParentStoragePool");
    std::vector<std::string> const integratedParents = all("QVK_IntegratedParentStoragePool");
    std::vector<std::string> const volumes = all("QVK_StorageVolume");
    ASSERT_GE(volumes.size(), 4u);
    std::vector<std::string> const ties = all("QVK_AllocatedFromStoragePool");
    std::size_t pairs = 0;
    // A pool is tied to the parent pool its "Parentstoragepool_InstanceID" names, if any, and to
    // the integrated parent pool of its controller (an integrated-RAID controller's pools).
    for (auto const& pool : pools) {
        std::string const id = valueOf(pool, "InstanceID");
        SCOPED_TRACE(id);
        std::string const parent = cim::adap::toLowerAscii(valueOf(pool, "Parentstoragepool_InstanceID"));
        std::string const system = cim::adap::toLowerAscii(valueOf(pool, "ComputerSystem_Name"));
        std::size_t const expected =
            static_cast<std::size_t>(std::count_if(parents.begin(), parents.end(), [&](const std::string& p) {
                return !parent.empty() && cim::adap::toLowerAscii(valueOf(p, "InstanceID")) == parent;
            })) +
            static_cast<std::size_t>(std::count_if(integratedParents.begin(), integratedParents.end(),
                                                   [&](const std::string& p) {
                                                       return !system.empty() &&
                                                              cim::adap::toLowerAscii(valueOf(p, "InstanceID")) == system;
                                                   }));
        pairs += expected;
        std::size_t tied = 0;
        for (auto const& item : ties) {
            std::string const path = pathOf(item);
            if (!contains(path, "Dependent=\"root/QVK:QVK_StoragePool.InstanceID=\\\"" + id + "\\\""))
                continue;
            ++tied;
            EXPECT_TRUE(contains(path, "Antecedent=\"root/QVK:QVK_ParentStoragePool.") ||
                        contains(path, "Antecedent=\"root/QVK:QVK_IntegratedParentStoragePool."))
                << path;
            EXPECT_EQ(valueOf(pool, "StoragePool_SpaceConsumed"), valueOf(item, "SpaceConsumed")) << item;
            EXPECT_EQ("0", valueOf(item, "SpaceLimitWarningThreshold")) << item;
        }
        EXPECT_EQ(expected, tied);
    }
    // Every volume of both controller lines once, from the pool it names, with its blocks times
    // its block size.
    for (auto const& volume : volumes) {
        std::string const deviceId = valueOf(volume, "DeviceID");
        SCOPED_TRACE(deviceId);
        std::vector<std::string> const mine = itemsWith(ties, "DeviceID=\\\"" + deviceId + "\\\"");
        ASSERT_EQ(1u, mine.size());
        EXPECT_TRUE(contains(pathOf(mine[0]), "Antecedent=\"root/QVK:QVK_StoragePool.InstanceID=\\\"" +
                                                  valueOf(volume, "StoragePool_InstanceID") + "\\\""))
            << mine[0];
        // An integrated-RAID volume whose drives cannot be read reports no block size, which
        // reads as 0.
        std::string const blockSize = valueOf(volume, "BlockSize");
        unsigned long long const bytes =
            std::stoull(valueOf(volume, "NumberOfBlocks")) * (blockSize.empty() ? 0 : std::stoull(blockSize));
        EXPECT_EQ(std::to_string(bytes), valueOf(mine[0], "SpaceConsumed"));
        ++pairs;
    }
    EXPECT_EQ(pairs, ties.size());
    std::vector<std::string> const tinyTie = itemsWith(ties, m_Sas + "_" + std::to_string(tiny) + "\\\"");
    ASSERT_EQ(1u, tinyTie.size());
    EXPECT_EQ("4096", valueOf(tinyTie[0], "SpaceConsumed")) << tinyTie[0];

    // The card deletes the volume: GetInstance of its tie answers "not found", and so do the
    // volume's references, whose root names no object any more.
    ASSERT_EQ(0u, m_Controller->deleteVolume(tiny));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    cimhost::Answer const gone = m_Host->getInstance(pathOf(tinyTie[0]));
    EXPECT_EQ(6, gone.rc) << gone.message;
    EXPECT_TRUE(gone.items.empty());
    cimhost::Answer const refs = m_Host->referenceNames(volumePath(tiny), "QVK_AllocatedFromStoragePool", nullptr);
    EXPECT_EQ(6, refs.rc) << refs.message;
    EXPECT_TRUE(refs.items.empty());
    EXPECT_EQ(ties.size() - 1, all("QVK_AllocatedFromStoragePool").size());
    // A tie whose giving pool does not exist is not found either, whichever pool class it names.
    std::vector<std::string> const parentTies = itemsWith(ties, "Antecedent=\"root/QVK:QVK_ParentStoragePool.");
    ASSERT_FALSE(parentTies.empty());
    for (std::string const& tie : {pathOf(parentTies[0]), pathOf(itemsWith(ties, m_Sas + "_0\\\"").at(0))}) {
        std::string const giver = endOf(tie, "Antecedent");
        std::string const id = giver.substr(giver.find("InstanceID=\"") + 12);
        std::string missing = tie;
        missing.replace(missing.find(id.substr(0, id.size() - 1)), id.size() - 1, "NoSuchPool");
        SCOPED_TRACE(missing);
        ASSERT_TRUE(contains(endOf(missing, "Antecedent"), "InstanceID=\"NoSuchPool\""));
        cimhost::Answer const none = m_Host->getInstance(missing);
        EXPECT_EQ(6, none.rc) << none.message;
        EXPECT_TRUE(none.items.empty());
    }
}

// The component extent of drive 0 based on its disk extent: a path whose disk extent does not
// exist, or whose two extents do not pair, is not found.
TEST_F(AssociationProvidersSimCardTest, BasedOnAnswersNotFoundForAMissingOrUnpairedExtent) {
    std::vector<std::string> based;
    for (auto const& item : all("QVK_BasedOn"))
        if (contains(endOf(pathOf(item), "Antecedent"), "QVK_DiskExtent.") &&
            contains(endOf(pathOf(item), "Antecedent"), "DeviceID=\"252_0\""))
            based.push_back(item);
    ASSERT_EQ(1u, based.size());
    std::string const path = pathOf(based[0]);
    EXPECT_TRUE(contains(endOf(path, "Dependent"), "QVK_ComponentExtent.")) << path;
    struct Case {
        const char* what;
        const char* device;
    } const cases[] = {{"no such drive", "252_99"}, {"another drive's extent", "252_1"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string other = path;
        other.replace(other.find("252_0"), 5, c.device);
        cimhost::Answer const none = m_Host->getInstance(other);
        EXPECT_EQ(6, none.rc) << none.message;
        EXPECT_TRUE(none.items.empty());
    }
}

// The card's spare (drive 7) and a spare assigned on the card (drive 10) are tied to the global
// redundancy set that lists them, as cold standbys with manual failover; a drive in an array is
// tied to none.
TEST_F(AssociationProvidersSimCardTest, AssignedSpareProtectsTheSetsThatListIt) {
    ASSERT_EQ(1u, m_Controller->isPDMakeSpareAllowed(10));
    ASSERT_EQ(0u, m_Controller->createGlobalHotspare(drive(10)));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::vector<std::string> const extents = all("QVK_DiskExtent");
    std::string const seven = valueOf(itemsWith(extents, "DeviceID=\"252_7\"").at(0), "SpareRedundancySet_InstanceID");
    std::string const ten = valueOf(itemsWith(extents, "DeviceID=\"252_10\"").at(0), "SpareRedundancySet_InstanceID");
    ASSERT_NE("", seven);
    ASSERT_NE("", ten);
    ASSERT_NE(seven, ten);
    ASSERT_EQ("", valueOf(itemsWith(extents, "DeviceID=\"252_0\"").at(0), "SpareRedundancySet_InstanceID"));
    std::string const global = m_Sas + "_Global";

    // Drives 7 and 10 here, and the integrated-RAID controller's spare (drive 3) in its own set.
    std::vector<std::string> const spares = all("QVK_IsSpare");
    ASSERT_EQ(3u, spares.size());
    for (auto const& item : spares) {
        EXPECT_TRUE(contains(item, "SpareStatus = 2")) << item;
        EXPECT_TRUE(contains(item, "FailoverSupported = 2")) << item;
    }
    struct Case {
        const char* device;
        std::vector<std::string> sets;
    } const cases[] = {{"252_7", {global}}, {"252_10", {global}}, {"252_0", {}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.device);
        std::string const extent = pathOf(itemsWith(extents, std::string("DeviceID=\"") + c.device + "\"").at(0));
        cimhost::Answer const refs = m_Host->references(extent, "QVK_IsSpare", "Antecedent");
        ASSERT_EQ(0, refs.rc) << refs.message;
        EXPECT_EQ(c.sets.size(), refs.items.size());
        cimhost::Answer const far = m_Host->associatorNames(extent, "QVK_IsSpare", nullptr, nullptr, nullptr);
        ASSERT_EQ(0, far.rc) << far.message;
        std::vector<std::string> found;
        for (auto const& set : far.items)
            found.push_back(set.substr(set.rfind('=') + 2, set.size() - set.rfind('=') - 3));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(c.sets, found);
    }
}

// A copyback from the card's spare (drive 7) onto drive 11, with the real job and extents: the
// destination's extent gets effect 6, the source's effect 5, and no other extent is tied.
TEST_F(AssociationProvidersSimCardTest, CopybackJobIsTiedToTheExtentsOfBothItsDrives) {
    EXPECT_TRUE(all("QVK_AffectedCopybackDrives").empty());
    // The card takes the copyback; the controller's report of it, once handled, is its one job
    // (the start records none).
    std::string jobId;
    ASSERT_EQ(0u, m_Controller->startCopyback(7, 11, jobId));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    std::vector<std::string> const jobs = all("QVK_CopybackJob");
    ASSERT_EQ(1u, jobs.size());
    std::string const job = jobs[0];
    std::vector<std::string> const ties = all("QVK_AffectedCopybackDrives");
    ASSERT_EQ(2u, ties.size());
    struct Case {
        const char* device;
        const char* jobProperty;
        const char* effects;
    } const cases[] = {{"252_7", "SourceDrive", "{5}"}, {"252_11", "DestDrive", "{6}"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.device);
        std::vector<std::string> const mine = itemsWith(ties, std::string("DeviceID=\\\"") + c.device + "\\\"");
        ASSERT_EQ(1u, mine.size());
        EXPECT_EQ(c.effects, valueOf(mine[0], "ElementEffects")) << mine[0];
        EXPECT_EQ(valueOf(job, c.jobProperty), valueOf(endInstance(endOf(pathOf(mine[0]), "AffectedElement")),
                                                       "AffectedComponent"));
        EXPECT_TRUE(holdsPath({pathOf(job)}, endOf(pathOf(mine[0]), "AffectingElement")));
        cimhost::Answer const one = m_Host->getInstance(pathOf(mine[0]));
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(mine[0], one.items.at(0));
    }
    // A drive the copyback does not touch: its extent is tied to no job.
    std::string crossed = pathOf(itemsWith(ties, "DeviceID=\\\"252_11\\\"").at(0));
    crossed.replace(crossed.find("252_11"), 6, "252_10");
    EXPECT_NE(0, m_Host->getInstance(crossed).rc);
    cimhost::Answer const far = m_Host->associatorNames(pathOf(job), "QVK_AffectedCopybackDrives", nullptr, nullptr,
                                                        nullptr);
    ASSERT_EQ(0, far.rc) << far.message;
    EXPECT_EQ(2u, far.items.size());
}

// The predefined settings the card's controller offers: among those its parent pool capabilities
// offer only the RAID 5 one is the default, and a concrete pool's capabilities default to the one
// setting they name. Each volume has its own setting; the self-check tests mark their default
// settings.
TEST_F(AssociationProvidersSimCardTest, SettingsTellTheirDefaults) {
    std::vector<std::string> const ties = all("QVK_StorageSettingsAssociatedToCapabilities");
    std::vector<std::string> const byParent = itemsWith(ties, "Antecedent=\"root/QVK:QVK_ParentStoragePoolCapabilities.");
    std::vector<std::string> const byPool = itemsWith(ties, "Antecedent=\"root/QVK:QVK_StoragePoolCapabilities.");
    std::vector<std::string> const byIntegrated =
        itemsWith(ties, "Antecedent=\"root/QVK:QVK_IntegratedParentStoragePoolCapabilities.");
    ASSERT_GT(byParent.size(), 1u);
    ASSERT_FALSE(byPool.empty());
    ASSERT_FALSE(byIntegrated.empty());
    EXPECT_EQ(byParent.size() + byPool.size() + byIntegrated.size(), ties.size());
    // The integrated parent pool's capabilities, like the parent pools', default to RAID 5.
    for (auto const& item : byIntegrated) {
        std::string const setting = endInstance(endOf(pathOf(item), "Dependent"));
        EXPECT_EQ(valueOf(setting, "ElementName") == "RAID5" ? "true" : "false", valueOf(item, "DefaultSetting")) << item;
    }
    std::size_t defaults = 0;
    std::set<std::string> parentCapabilities;
    for (auto const& item : byParent) {
        std::string const setting = endInstance(endOf(pathOf(item), "Dependent"));
        bool const raid5 = valueOf(setting, "ElementName") == "RAID5";
        EXPECT_EQ(raid5 ? "true" : "false", valueOf(item, "DefaultSetting")) << item;
        defaults += raid5 ? 1 : 0;
        parentCapabilities.insert(endOf(pathOf(item), "Antecedent"));
    }
    EXPECT_EQ(parentCapabilities.size(), defaults);  // one RAID 5 setting per parent pool capabilities
    for (auto const& item : byPool)
        EXPECT_EQ("true", valueOf(item, "DefaultSetting")) << item;

    std::vector<std::string> const volumes = paths("QVK_StorageVolume");
    ASSERT_FALSE(volumes.empty());
    // Every self-check test is named "Quorvan:SelfCheckTest", as is every settings instance: each
    // test pairs with every settings instance, and only "<test name>_SelfCheck" is its default.
    ASSERT_EQ(0, m_Host->createInstance("root/qvk:QVK_SelfCheckSettings",
                                        {"InstanceID=Quorvan:SelfCheckTest_SelfCheck", "LoopControlParameter:string[]=5"})
                     .rc);
    std::size_t const tests = all("QVK_SelfCheckTest").size();
    std::size_t const settings = all("QVK_SelfCheckSettings").size();
    ASSERT_EQ(2u, tests);
    ASSERT_GE(settings, 3u);  // the start-up defaults of the controllers, and the one made here
    std::vector<std::string> const data = all("QVK_ElementSettingData");
    // Each erasure setting is tied to its own volume or disk extent, the one of its controller. (The
    // tie compares the extent's DeviceID alone, so a drive setting is also tied to the extents of
    // other controllers that carry the same enclosure and device id.)
    std::vector<std::string> const erasure = paths("QVK_ErasureSetting");
    std::vector<std::string> const erasureTies = itemsWith(data, "QVK_ErasureSetting.");
    ASSERT_FALSE(erasure.empty());
    for (auto const& setting : erasure) {
        SCOPED_TRACE(setting);
        std::string::size_type const start = setting.find("InstanceID=\"") + 12;
        std::string const id = setting.substr(start, setting.find('"', start) - start);
        std::string const sas = id.substr(0, id.find('_'));
        std::size_t own = 0;
        for (auto const& tie : erasureTies)
            if (refKey(pathOf(tie), "SettingData", "InstanceID") == id &&
                refKey(pathOf(tie), "ManagedElement", "SystemName") == sas)
                ++own;
        EXPECT_EQ(1u, own);
    }
    ASSERT_EQ(volumes.size() + tests * settings, data.size() - erasureTies.size());
    for (auto const& volume : volumes) {
        SCOPED_TRACE(volume);
        std::vector<std::string> const mine =
            itemsWith(itemsWith(data, "ManagedElement=\"root/QVK:QVK_StorageVolume."), "QVK_StorageVolumeSetting.");
        std::size_t const own = static_cast<std::size_t>(std::count_if(mine.begin(), mine.end(), [&](const std::string& i) {
            return folded(endOf(pathOf(i), "ManagedElement")) == folded(volume);
        }));
        EXPECT_EQ(1u, own);
    }
    for (auto const& item : itemsWith(data, "QVK_StorageVolumeSetting"))
        EXPECT_FALSE(contains(item, "IsDefault")) << item;
    std::vector<std::string> const selfCheckDefaults = itemsWith(data, "Quorvan:SelfCheckTest_SelfCheck");
    ASSERT_EQ(tests, selfCheckDefaults.size());
    for (auto const& item : selfCheckDefaults)
        EXPECT_EQ("1", valueOf(item, "IsDefault")) << item;
    std::vector<std::string> const others = itemsWith(data, "Quorvan:SelfCheckTest0");
    ASSERT_EQ(tests, others.size());
    for (auto const& item : others)
        EXPECT_EQ("2", valueOf(item, "IsDefault")) << item;
}

// Each controller's SCSI protocol controller presents each volume of its own system as unit 2D0
// with read-write access, and none of another system's.
TEST_F(AssociationProvidersSimCardTest, ProtocolControllerPresentsTheVolumesOfItsSystem) {
    std::vector<std::string> const volumes = all("QVK_StorageVolume");
    std::size_t const own = static_cast<std::size_t>(
        std::count_if(volumes.begin(), volumes.end(), [&](const std::string& v) { return valueOf(v, "SystemName") == m_Sas; }));
    ASSERT_GE(own, 3u);
    ASSERT_GT(volumes.size(), own);  // the integrated-RAID stand-in's mirror
    std::vector<std::string> const units = all("QVK_ProtocolControllerForUnit");
    ASSERT_EQ(volumes.size(), units.size());
    std::size_t ofController0 = 0;
    for (auto const& unit : units) {
        std::string const controller = endOf(pathOf(unit), "Antecedent");
        std::string const volume = endOf(pathOf(unit), "Dependent");
        ASSERT_TRUE(contains(controller, "DeviceID=\"Host SCSI Controller\"")) << unit;
        std::string::size_type const at = controller.find("SystemName=\"") + 12;
        std::string const system = controller.substr(at, controller.find('"', at) - at);
        EXPECT_TRUE(contains(volume, "SystemName=\"" + system + "\"")) << unit;
        EXPECT_EQ("2D0", valueOf(unit, "DeviceNumber"));
        EXPECT_EQ("2", valueOf(unit, "DeviceAccess"));
        if (system == m_Sas)
            ++ofController0;
    }
    EXPECT_EQ(own, ofController0);
    // Controller 1's protocol controller with a volume of controller 0: no unit.
    std::string crossed = pathOf(itemsWith(units, m_Sas).at(0));
    std::string const antecedent = "SystemName=\\\"" + m_Sas;
    crossed.replace(crossed.find(antecedent), antecedent.size(), "SystemName=\\\"" + sasOf(1));
    EXPECT_NE(0, m_Host->getInstance(crossed).rc) << crossed;
}

// The controller is served by its self-check test and each of its disk drives by the disk
// diagnostic of their controller, named by the controller's own Name and by the drives'
// AffectedElement.
TEST_F(AssociationProvidersSimCardTest, ControllerAndDrivesAreServedByTheirDiagnostics) {
    std::vector<std::string> drives;
    for (auto const& drive : all("QVK_DiskDrive"))
        if (valueOf(drive, "SystemName") == m_Sas)
            drives.push_back(drive);
    ASSERT_GT(drives.size(), 3u);
    std::vector<std::string> const served = itemsWith(all("QVK_AvailableDiagnosticService"), "SystemName=\\\"" + m_Sas);
    ASSERT_EQ(drives.size() + 1, served.size());
    EXPECT_EQ(1u, itemsWith(served, "UserOfService=\"root/QVK:QVK_QuorvanHBA.").size());
    for (auto const& drive : drives)
        EXPECT_EQ(1u, itemsWith(served, "DeviceID=\\\"" + valueOf(drive, "DeviceID") + "\\\"").size()) << drive;
}

// The controller's direct-attach port and three partitions (test-only) of one of the card's
// volumes give three initiator-target paths, each with that volume as its target; a partition of
// another volume joins no path of this one but makes a path of its own volume.
TEST_F(InitiatorTargetPathSimCardTest, ThePortAndThreePartitionsGiveThreePaths) {
    std::string const volume = volumePath(0);
    std::string const deviceId = valueOf(endInstance(volume), "DeviceID");
    ASSERT_EQ(m_Sas + "_0", deviceId);
    std::string const port = pathOf(itemsWith(all("QVK_DAPort"), "DeviceID=\"" + m_Sas + "\"").at(0));
    for (const char* part : {"_Partition_0", "_Partition_1", "_Partition_2"})
        assoctest::addEnd("QVK_DiskPartition", {{"DeviceID", deviceId + part}}, {{"StorageVolume_DeviceID", deviceId}});
    assoctest::addEnd("QVK_DiskPartition", {{"DeviceID", m_Sas + "_1_Partition_0"}},
                      {{"StorageVolume_DeviceID", m_Sas + "_1"}});

    std::vector<std::string> const paths = itemsWith(all("QVK_SCSIInitiatorTargetLogicalUnitPath"), deviceId + "\\\"");
    ASSERT_EQ(3u, paths.size());
    for (auto const& item : paths) {
        EXPECT_TRUE(holdsPath({volume}, endOf(pathOf(item), "Target"))) << item;
        EXPECT_TRUE(holdsPath({port}, endOf(pathOf(item), "Initiator"))) << item;
        EXPECT_FALSE(contains(endOf(pathOf(item), "LogicalUnit"), m_Sas + "_1_")) << item;
        EXPECT_EQ(3, std::count(item.begin(), item.end(), '\n')) << item;  // the three references only
    }
    cimhost::Answer const one = m_Host->getInstance(pathOf(paths[0]));
    ASSERT_EQ(0, one.rc) << one.message;
    EXPECT_EQ(paths[0], one.items.at(0));
    // The partition of volume 1 with volume 0 as target: no path.
    std::string wrong = pathOf(paths[0]);
    std::string const partition = endOf(wrong, "LogicalUnit");
    std::string const unit = partition.substr(partition.find(deviceId + "_Partition_"), deviceId.size() + 12);
    wrong.replace(wrong.find(unit), unit.size(), m_Sas + "_1_Partition_0");
    EXPECT_NE(0, m_Host->getInstance(wrong).rc);
    // Another controller's port with volume 0: no path.
    std::string foreign = pathOf(paths[0]);
    std::string const initiator = "DeviceID=\\\"" + m_Sas + "\\\"";
    foreign.replace(foreign.find(initiator), initiator.size(), "DeviceID=\\\"" + sasOf(1) + "\\\"");
    EXPECT_NE(0, m_Host->getInstance(foreign).rc) << foreign;

    cimhost::Answer const refs = m_Host->referenceNames(volume, "QVK_SCSIInitiatorTargetLogicalUnitPath", "Target");
    ASSERT_EQ(0, refs.rc) << refs.message;
    EXPECT_EQ(3u, refs.items.size());
    cimhost::Answer const asInitiator =
        m_Host->referenceNames(volume, "QVK_SCSIInitiatorTargetLogicalUnitPath", "Initiator");
    ASSERT_EQ(0, asInitiator.rc) << asInitiator.message;
    EXPECT_TRUE(asInitiator.items.empty());
    // From the port: its three paths over volume 0 and the one over volume 1's partition, and each
    // volume once per partition.
    cimhost::Answer const portRefs = m_Host->references(port, "QVK_SCSIInitiatorTargetLogicalUnitPath", "Initiator");
    ASSERT_EQ(0, portRefs.rc) << portRefs.message;
    EXPECT_EQ(4u, portRefs.items.size());
    EXPECT_EQ(3u, itemsWith(portRefs.items, deviceId + "\\\"").size());
    cimhost::Answer const farNames =
        m_Host->associatorNames(port, "QVK_SCSIInitiatorTargetLogicalUnitPath", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, farNames.rc) << farNames.message;
    EXPECT_EQ(4u, farNames.items.size());
    EXPECT_EQ(3u, itemsWith(farNames.items, deviceId + "\"").size());
    cimhost::Answer const far =
        m_Host->associators(port, "QVK_SCSIInitiatorTargetLogicalUnitPath", nullptr, nullptr, "Target");
    ASSERT_EQ(0, far.rc) << far.message;
    ASSERT_EQ(4u, far.items.size());
    EXPECT_EQ(3, std::count(far.items.begin(), far.items.end(), endInstance(volume)));
    EXPECT_EQ(1, std::count(far.items.begin(), far.items.end(), endInstance(volumePath(1))));
    // From the volume: the port, once per path.
    cimhost::Answer const ports =
        m_Host->associatorNames(volume, "QVK_SCSIInitiatorTargetLogicalUnitPath", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, ports.rc) << ports.message;
    EXPECT_EQ(3u, ports.items.size());
    for (auto const& item : ports.items)
        EXPECT_TRUE(holdsPath({port}, item)) << item;
}

// A free extent based on the composite extent of its pool gets the addresses of its region from
// the card's Array objects: the first block and the last one.
TEST_F(AssociationProvidersSimCardTest, FreeExtentAddressesComeFromTheArraysOfItsPool) {
    std::vector<FreeRegion> const regions = freeRegions();
    ASSERT_FALSE(regions.empty()) << "the simulated card's arrays have no free region";
    std::vector<std::string> free;
    for (auto const& item : all("QVK_BasedOn"))
        if (contains(endOf(pathOf(item), "Antecedent"), "QVK_FreeExtent."))
            free.push_back(item);
    ASSERT_FALSE(free.empty());
    std::set<std::string> pools;
    for (auto const& item : free) {
        SCOPED_TRACE(pathOf(item));
        std::string const extent = endOf(pathOf(item), "Antecedent");
        std::string const start = valueOf(item, "StartingAddress");
        std::vector<FreeRegion> matching;
        for (FreeRegion const& region : regions)
            if (contains(extent, "DeviceID=\"StoragePool_" + region.poolOid + "_") &&
                std::to_string(region.startBlock) == start)
                matching.push_back(region);
        ASSERT_FALSE(matching.empty()) << start;
        pools.insert(matching.front().poolOid);
        EXPECT_EQ(std::to_string(matching.front().startBlock + matching.front().numBlocks - 1),
                  valueOf(item, "EndingAddress"));
        cimhost::Answer const one = m_Host->getInstance(pathOf(item));
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(item, one.items.at(0));
    }
    EXPECT_EQ(2u, pools.size());  // both pools of controller 0 have a hole
}

// While the event thread replaces the free regions of the pool's arrays, every enumeration reads
// one consistent region: the walk copies what it needs under the repository's read lock and keeps
// no pointer into the repository once it returns. The card's own disk extents take part, so the
// walk also runs beside the extent provider's reads.
TEST_F(AssociationProvidersSimCardTest, FreeRegionWalkRacesWithArrayChanges) {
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
    // The free extent of that pool, based on the pool's composite extents.
    std::string const extent = "DeviceID=\\\"StoragePool_" + poolOid + "_0\\\"";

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
            if (!contains(pathOf(item), extent))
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
        if (contains(pathOf(item), extent))
            end = valueOf(item, "EndingAddress");
    EXPECT_TRUE(end == shortEnd || end == longEnd) << end;
}

// While the card creates volumes, then deletes all of controller 0's (the event thread
// and the configuration path adding and removing volumes, arrays and their free regions), the
// associations over volumes and arrays keep answering: a request either lists what it found or
// fails whole with status 1 when an end vanished between pairing and completion. Each deletion's
// own controller event reaches the event thread while the deletion's transaction is still open;
// the event thread handles it only after the deletion has committed, so no volume is freed under
// it. Afterwards no volume of the controller is left in any of them.
TEST_F(AssociationProvidersSimCardTest, WalksRaceWithTheCardDeletingVolumes) {
    ASSERT_FALSE(freeRegions().empty());
    const char* const classes[] = {"QVK_AllocatedFromStoragePool", "QVK_ProtocolControllerForUnit",
                                   "QVK_ElementSettingData", "QVK_BasedOn", "QVK_ElementCapabilities"};
    for (const char* c : classes)
        ASSERT_FALSE(all(c).empty()) << c;

    // Once the readers run, the card creates six small volumes and then deletes every volume of
    // the controller; target ids are not reused, so each controller event names one volume only.
    std::string const pool = poolOfArray(0);
    ASSERT_NE("", pool);
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    std::atomic<unsigned> failures{0};
    std::thread changer([&] {
        while (!reading.load())
            std::this_thread::yield();
        std::vector<int> targets = {0, 1, 2};
        for (int made = 0; made < 6; ++made) {
            InternalController::StorageVolumeDescriptor d{};
            d.volSize = 2048;
            d.stripeSize = 7;
            d.useStripeSizeFromPool = true;
            d.volName = "brief";
            int targetId = -1;
            std::string jobId;
            try {
                if (m_Controller->createVolume(pool, d, targetId, jobId) == 0)
                    targets.push_back(targetId);
                else
                    ++failures;
            } catch (env::QelaException& e) {
                ADD_FAILURE() << e.toStr();
            }
        }
        for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
            try {
                if (m_Controller->deleteVolume(*target) != 0)
                    ++failures;
            } catch (env::QelaException& e) {
                ADD_FAILURE() << *target << ": " << e.toStr();
            }
        }
        done = true;
    });
    for (int rounds = 0; !done.load() || rounds < 3; ++rounds) {
        for (const char* c : classes) {
            cimhost::Answer const a = instances(c);
            EXPECT_TRUE(a.rc == 0 || a.rc == 1) << c << ": " << a.rc << " " << a.message;
            reading = true;
        }
        // Once the card has deleted the volume, its root names no object (6).
        cimhost::Answer const refs = m_Host->references(volumePath(0), "QVK_AllocatedFromStoragePool", nullptr);
        EXPECT_TRUE(refs.rc == 0 || refs.rc == 1 || refs.rc == 6) << refs.message;
    }
    changer.join();
    EXPECT_EQ(0u, failures.load());
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    for (const char* c : classes) {
        SCOPED_TRACE(c);
        for (auto const& item : all(c))
            EXPECT_FALSE(contains(pathOf(item), "QVK_StorageVolume.CreationClassName=\\\"QVK_StorageVolume\\\",DeviceID=\\\"" +
                                                    m_Sas + "_"))
                << item;
    }
    for (auto const& unit : all("QVK_ProtocolControllerForUnit"))
        EXPECT_FALSE(contains(endOf(pathOf(unit), "Antecedent"), m_Sas)) << unit;
}

} // namespace
