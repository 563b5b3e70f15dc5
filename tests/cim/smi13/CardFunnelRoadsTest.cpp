// Roads that once sent card commands under the repository's hold, over the card with every feature
// switched on (tests/cim/smi13/AllFeaturesCard.h), with the card funnel's faults recorded: the
// controller-line volume's GUID (more than one high-availability node) and host-written data (write
// atomicity), which the volume class read under the instance template's hold and, through the
// lifecycle hooks, inside commits. The funnel fires on that road (the two commands under a hold,
// and the volume class's own card step run with a hold open); the volume now reads the card after
// the hold and its hooks read the repository only. And the features the card shows reach the
// classes that show them.

#include "cim/adap/CimValue.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "fwk/rep/Repository.h"
#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/AllFeaturesCard.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/CardFunnelFaults.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ctrltest::prop;
using cimtest::itemWith;
using cimtest::pathOf;

constexpr char VOLUME0[] = "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\","
                           "DeviceID=\"500605B000000000_0\",SystemCreationClassName=\"QVK_QuorvanHBA\","
                           "SystemName=\"500605B000000000\"";

class CardFunnelRoadsTest : public cimtest::AllFeaturesHostTest {
protected:
    static vxk::dtype::InternalController* controller0() {
        for (auto* hba : cimtest::objectsOf<vxk::dtype::QuorvanHba>())
            if (hba->getControllerId() == 0)
                return hba;
        return nullptr;
    }
    static vxk::dtype::VirtualDisk* volume0() {
        for (auto* volume : cimtest::objectsOf<vxk::dtype::VirtualDisk>())
            if (volume->getTopLevelSystem() == controller0() &&
                volume->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID) == 0)
                return volume;
        return nullptr;
    }
};

TEST_F(CardFunnelRoadsTest, TheVolumeReadsItsGuidAndHostWrittenDataAfterTheHold) {
    funneltest::FaultRecorder const faults;
    vxk::dtype::InternalController* controller = controller0();
    ASSERT_NE(nullptr, controller);
    // The old road: the two card reads, made under the hold as the instance template holds it.
    {
        fwk::rep::RepositoryReadLock const hold;
        _QV_LD_SMART_INFO smart;
        std::memset(&smart, 0, sizeof smart);
        EXPECT_EQ(0u, controller->getLDSmartInfo(0, smart));
        std::string guid;
        EXPECT_EQ(0u, controller->getAssociatedGUID(0, guid));
    }
    EXPECT_EQ((std::vector<std::string>{
                  "card command 6/3 (direct command 0x03040060) from VexKitFacade::fireDCMDPassthru in "
                  "InternalController::getLDSmartInfo sent while the thread holds a repository read hold",
                  "card command 6/3 (direct command 0x03010200) from VexKitFacade::fireDCMDPassthru in "
                  "InternalController::getAssociatedGUID sent while the thread holds a repository read hold"}),
              funneltest::FaultRecorder::take());

    // The volume class's own card step, run while the thread still holds a read hold (where its
    // populate hook once ran it, under the instance template's hold): the funnel fires on each of
    // its commands.
    {
        cim::adap::CimPropertyMap keys;
        keys.emplace("CreationClassName", cim::adap::CimValue("QVK_StorageVolume", cim::adap::STRING));
        keys.emplace("DeviceID", cim::adap::CimValue("500605B000000000_0", cim::adap::STRING));
        keys.emplace("SystemCreationClassName", cim::adap::CimValue("QVK_QuorvanHBA", cim::adap::STRING));
        keys.emplace("SystemName", cim::adap::CimValue("500605B000000000", cim::adap::STRING));
        cim::adap::CimObjectPath const path("", env::INTERNAL_NAMESPACE, "QVK_StorageVolume", keys);
        auto* volumes = dynamic_cast<cim::prov::InstanceProvider*>(
            cim::prov::ProviderFacade::getDispatcher(path)->getProvider(path));
        ASSERT_NE(nullptr, volumes);
        fwk::rep::RepositoryReadLock const hold;
        EXPECT_NE(nullptr, volumes->getInstance(path));
    }
    EXPECT_EQ((std::vector<std::string>{
                  "card command 6/3 (direct command 0x03010200) from VexKitFacade::fireDCMDPassthru in "
                  "InternalController::getAssociatedGUID sent while the thread holds a repository read hold",
                  "card command 6/3 (direct command 0x03040060) from VexKitFacade::fireDCMDPassthru in "
                  "InternalController::getLDSmartInfo sent while the thread holds a repository read hold"}),
              funneltest::FaultRecorder::take());

    // The volume's own requests read both once the hold is released.
    cimhost::Answer const one = m_Host->getInstance(VOLUME0);
    ASSERT_EQ(0, one.rc) << one.message;
    std::string const& volume = one.items.at(0);
    EXPECT_NE("<absent>", prop(volume, "GUID"));
    EXPECT_NE("<absent>", prop(volume, "HostWrittenData"));
    EXPECT_NE("<absent>", prop(volume, "AtomicityType"));
    EXPECT_EQ("1", prop(volume, "DLCEnabled"));
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_StorageVolume");
    ASSERT_EQ(0, all.rc) << all.message;
    std::string const listed = itemWith(all.items, "DeviceID=\"500605B000000000_0\"");
    EXPECT_EQ(prop(volume, "GUID"), prop(listed, "GUID"));
    EXPECT_NE("<absent>", prop(listed, "HostWrittenData"));
    EXPECT_EQ(std::vector<std::string>{}, funneltest::FaultRecorder::take());
}

TEST_F(CardFunnelRoadsTest, TheVolumeHooksReadTheRepositoryOnlyInsideACommit) {
    for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"})
        ASSERT_EQ(0, m_Host->activateFilter(std::string("root/qvk:") + kind).rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    std::size_t const before = cimtest::deliveredIndications(*m_Host).size();
    funneltest::FaultRecorder const faults;
    vxk::dtype::VirtualDisk* volume = volume0();
    ASSERT_NE(nullptr, volume);
    // The volume leaves the optimal state: its modification is described inside the commit.
    cimtest::modifyInts(volume, {{vxk::dtype::vdattr::STATE, 1}});
    ASSERT_TRUE(m_Host->waitForIndications(before + 1, 10000));
    std::vector<std::string> const delivered = cimtest::deliveredIndications(*m_Host);
    std::string change;
    for (std::size_t i = before; i < delivered.size(); ++i)
        if (cimtest::contains(delivered[i], ":QVK_InstModification") &&
            cimtest::contains(delivered[i], "DeviceID=\"500605B000000000_0\""))
            change = delivered[i];
    EXPECT_NE("", change) << ::testing::PrintToString(delivered);
    EXPECT_EQ(std::vector<std::string>{}, funneltest::FaultRecorder::take());
}

// The features the fixture switches on reach the classes that show them (were one not shown, the
// roads it opens would go unswept).
TEST_F(CardFunnelRoadsTest, TheCardShowsEveryFeatureItSwitchesOn) {
    auto instances = [this](const char* className) {
        cimhost::Answer const a = m_Host->enumerateInstances(std::string("root/qvk:") + className);
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    };
    std::string const hba = itemWith(instances("QVK_QuorvanHBA"), "500605B000000000");
    EXPECT_EQ("1", prop(hba, "SupportPersonalityChange"));
    EXPECT_EQ("ServerStorageCluster", prop(hba, "TopologyType"));
    EXPECT_NE("", itemWith(instances("QVK_DataEncryptionService"), "500605B000000000"));
    std::vector<std::string> const batteries = instances("QVK_Battery");
    EXPECT_NE("", itemWith(batteries, "500605B000000000"));
    EXPECT_NE("", itemWith(batteries, "500605B000010000"));
    std::string const drive = itemWith(instances("QVK_DiskDrive"), "DeviceID=\"252_0\"");
    EXPECT_EQ("1", prop(drive, "DLCSupported"));
    std::vector<std::string> const volumes = instances("QVK_StorageVolume");
    EXPECT_EQ(5u, volumes.size() - std::count_if(volumes.begin(), volumes.end(), [](const std::string& v) {
                      return !cimtest::contains(v, "SystemName=\"500605B000000000\"");
                  }));
}

} // namespace
