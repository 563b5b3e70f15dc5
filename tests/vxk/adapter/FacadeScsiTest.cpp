// The facade's SCSI pass-through queries and enclosure-element commands through the card library
// against the simulated card: the CDB the device received, and what the facade makes of the
// answer, including the drive self test with its job.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fwk/dtype/JobComponent.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/drovlib/SimCmdControl.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/JobComponents.h"

namespace {

using adaptertest::AdapterSandbox;
using adaptertest::SimCard;
using vxk::adap::VexKitFacade;

constexpr uint32_t SCSI_FRAMES = DROV_FRAME_KEY(4);
constexpr uint32_t SCSI_FAILED = 45;

template <class F>
F simSymbol(char const* name) {
    void* handle = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
    void* p = handle != nullptr ? dlsym(handle, name) : nullptr;
    if (p == nullptr) throw std::runtime_error(std::string("no ") + name);
    return reinterpret_cast<F>(p);
}
#define SIM(name) simSymbol<decltype(&name)>(#name)

// Drive 0 has a bootable third partition, drive 1 is of the OEM vendor, 5 and 6 are SATA drives
// with 512- and 4096-byte blocks; enclosure 252 is their enclosure-services device.
char const* const TOPOLOGY = R"({"controllers":[{
  "enclosures":[{"deviceId":252,"slots":8,"tempSensors":2}],
  "drives":[{"deviceId":0,"enclosure":252,"slot":0,"bootPartition":2},
            {"deviceId":1,"enclosure":252,"slot":1,"vendor":"KLX-ESXS","serial":"KLX0001"},
            {"deviceId":4,"enclosure":252,"slot":4,"media":"SSD","sku":"SKU-FOUR"},
            {"deviceId":5,"enclosure":252,"slot":5,"interface":"SATA","serial":"SATA-SN-5"},
            {"deviceId":6,"enclosure":252,"slot":6,"interface":"SATA","blockSize":4096}]}]})";

class FacadeScsi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, SimCard::get().loadTopologyText(TOPOLOGY)) << SimCard::get().lastError();
        m_Sandbox.startup();
        m_Facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
        ASSERT_NE(nullptr, m_Facade);
    }
    void TearDown() override { SimCard::get().clearFaults(); }
    // The CDB of the last SCSI command a drive or enclosure received.
    static std::vector<uint8_t> lastCdb() {
        DrovSimRequest r;
        EXPECT_EQ(0, SIM(DrovSimLastRequest)(0, SCSI_FRAMES, &r));
        return std::vector<uint8_t>(r.cdb, r.cdb + r.cdbLength);
    }
    static uint32_t scsiSent() { return SIM(DrovSimCommandCount)(0, SCSI_FRAMES); }
    AdapterSandbox m_Sandbox;
    VexKitFacade* m_Facade = nullptr;
};

TEST_F(FacadeScsi, VitalProductDataPages) {
    uint32_t speed = 99;
    ASSERT_EQ(0u, m_Facade->getDriveRotationalSpeed(0, 0, speed));
    EXPECT_EQ(7200u, speed);
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x01, 0xB1, 0x00, 0x08, 0x00}), lastCdb());
    ASSERT_EQ(0u, m_Facade->getDriveRotationalSpeed(0, 4, speed));
    EXPECT_EQ(1u, speed);
    // The enclosure device lists no rotation-rate page: 45 and speed 0.
    EXPECT_EQ(SCSI_FAILED, m_Facade->getDriveRotationalSpeed(0, 252, speed));
    EXPECT_EQ(0u, speed);

    std::string sku = "old";
    ASSERT_EQ(0u, m_Facade->getDriveSku(0, 4, sku));
    EXPECT_EQ("SKU-FOUR", sku);
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x01, 0xDC, 0x01, 0x24, 0x00}), lastCdb());
    EXPECT_EQ(SCSI_FAILED, m_Facade->getDriveSku(0, 252, sku));
    EXPECT_TRUE(sku.empty());
    std::string date;
    ASSERT_EQ(0u, m_Facade->getDriveManufactureDate(0, 0, date));
    EXPECT_EQ("31 12 2021", date);

    std::string chassisSku, serial;
    ASSERT_EQ(0u, m_Facade->getChassisSKU(0, 252, chassisSku, serial));
    EXPECT_EQ("SIMSKU01", chassisSku);
    EXPECT_EQ("SIMENCSN0001", serial);
    std::string fru, esmSerial, zoning;
    ASSERT_EQ(0u, m_Facade->getEsmFRUandSRNo(252, 0, fru, esmSerial, zoning));
    EXPECT_EQ("SIMSKU01", fru);
    EXPECT_EQ("SN0001", esmSerial);
    EXPECT_EQ("ZN01", zoning);
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x01, 0xC3, 0x00, 0xFF, 0x00}), lastCdb());
    // The second page fails: the first page's texts stay.
    SimCard::get().injectStatus(0, SCSI_FRAMES, 0x0C, 2);
    std::string keptFru = "fru", keptSerial = "serial";
    EXPECT_EQ(0x0Cu, m_Facade->getEsmFRUandSRNo(252, 0, keptFru, keptSerial, zoning));
    EXPECT_EQ("fru", keptFru);
}

TEST_F(FacadeScsi, BootFlagAndOemFru) {
    int flag = 0;
    ASSERT_EQ(0u, m_Facade->getBootFlagData(0, 0, 0, flag));
    EXPECT_EQ(1, flag);
    DrovSimRequest r;
    ASSERT_EQ(0, SIM(DrovSimLastRequest)(0, SCSI_FRAMES, &r));
    EXPECT_EQ(512u, r.length);
    EXPECT_EQ((std::vector<uint8_t>{0x28, 0, 0, 0, 0, 0, 0, 0, 0x01, 0}), lastCdb());
    flag = 0;
    ASSERT_EQ(0u, m_Facade->getBootFlagData(0, 512, 4, flag));
    EXPECT_EQ(0, flag);

    std::string fru = "unchanged";
    ASSERT_EQ(0u, m_Facade->getSASFru(0, 4, fru));
    EXPECT_EQ("unchanged", fru);
    ASSERT_EQ(0u, m_Facade->getSASFru(0, 1, fru));
    EXPECT_EQ("FRUKLX0001  ", fru);
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x00, 0x00, 0x00, 0x80, 0x00}), lastCdb());
}

TEST_F(FacadeScsi, EnclosureStringsAreReadAndWritten) {
    std::string service, asset, name;
    ASSERT_EQ(0u, m_Facade->getBalmothString(0, 252, service, asset, name));
    EXPECT_EQ("SVCTAG0001", service);
    EXPECT_EQ("ASSET00001", asset);
    EXPECT_EQ("sim enclosure", name);

    // Only the asset name given: the tags keep what the string-in page holds.
    std::string noService, noAsset, newName = "rack 7 shelf 2";
    ASSERT_EQ(0u, m_Facade->setBalmothStringOutAssetTagPage(0, 252, noService, noAsset, newName));
    EXPECT_EQ((std::vector<uint8_t>{0x1D, 0x10, 0x04, 0x00, 0x69, 0x00}), lastCdb());
    ASSERT_EQ(0u, m_Facade->getBalmothString(0, 252, service, asset, name));
    EXPECT_EQ("SVCTAG0001", service);
    EXPECT_EQ("ASSET00001", asset);
    EXPECT_EQ("rack 7 shelf 2", name);

    // Values longer than their fields: refused before anything is sent.
    struct Row {
        char const* name;
        std::string service, asset, assetName;
    } rows[] = {{"service tag of 11", std::string(11, 's'), "", ""},
                {"asset tag of 11", "", std::string(11, 'a'), ""},
                {"asset name of 33", "", "", std::string(33, 'n')}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t const before = scsiSent();
        EXPECT_EQ(0xFFFFFFFFu, m_Facade->setBalmothStringOutAssetTagPage(0, 252, row.service, row.asset, row.assetName));
        EXPECT_EQ(before, scsiSent());
    }
    std::string full(10, 't'), fullName(32, 'n');
    ASSERT_EQ(0u, m_Facade->setBalmothStringOutAssetTagPage(0, 252, full, full, fullName));
    ASSERT_EQ(0u, m_Facade->getBalmothString(0, 252, service, asset, name));
    EXPECT_EQ(full, service);
    EXPECT_EQ(fullName, name);
}

TEST_F(FacadeScsi, AtaIdentifyOfSataDrives) {
    std::vector<uint8_t> identify;
    ASSERT_EQ(0u, m_Facade->getSataDriveInfoUsingSCSI(0, 5, 0, identify));
    ASSERT_EQ(512u, identify.size());
    // Words 10 to 19 hold the serial number; with each word's bytes exchanged it reads in order.
    EXPECT_EQ("SATA-SN-5", std::string(identify.begin() + 20, identify.begin() + 29));
    EXPECT_EQ((std::vector<uint8_t>{0xA1, 0x08, 0x0B, 0, 0, 0, 0, 0, 0, 0xEC, 0, 0}), lastCdb());
    // A drive of 4096-byte blocks is asked for 4096 bytes; 512 come back: 1.
    EXPECT_EQ(1u, m_Facade->getSataDriveInfoUsingSCSI(0, 6, 0, identify));
    DrovSimRequest r;
    ASSERT_EQ(0, SIM(DrovSimLastRequest)(0, SCSI_FRAMES, &r));
    EXPECT_EQ(4096u, r.length);
    // A SAS drive refuses the ATA command.
    EXPECT_EQ(SCSI_FAILED, m_Facade->getSataDriveInfoUsingSCSI(0, 4, 0, identify));

    uint8_t const source[] = {1, 2, 3, 4};
    uint8_t destination[4] = {};
    VexKitFacade::swapBytes(source, destination, 4);
    EXPECT_EQ((std::vector<uint8_t>{4, 3, 2, 1}), std::vector<uint8_t>(destination, destination + 4));
}

TEST_F(FacadeScsi, DriveSelfTestCompletesOrFailsItsJob) {
    auto jobs = [] {
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
            typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent)));
        return list ? list->size() : 0u;
    };
    size_t const before = jobs();
    // One sense request finds the test running, the next one done.
    ASSERT_EQ(0, SIM(DrovSimCmdSetSelfTest)(0, 0, 1, 0));
    std::string jobId;
    ASSERT_EQ(0u, m_Facade->runDriveSelfCheck(0, 0, jobId));
    EXPECT_FALSE(jobId.empty());
    EXPECT_EQ(before + 1, jobs());
    // The start-up installed the job classes' maker: the job carries the default test duration.
    {
        std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
            typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent)));
        fwk::dtype::RepositoryObject* made = nullptr;
        for (auto* job : *list)
            if (job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == jobId) made = job;
        ASSERT_NE(nullptr, made);
        EXPECT_EQ("5", made->getValueAttributeStr(vxk::dtype::DiskDefaultDiagnosticJobComponent::KEY_TEST_DURATION));
    }
    DrovSimRequest r;
    ASSERT_EQ(0, SIM(DrovSimLastRequest)(0, SCSI_FRAMES, &r));
    EXPECT_EQ((std::vector<uint8_t>{0x03, 0, 0, 0, 0x14, 0}), std::vector<uint8_t>(r.cdb, r.cdb + 6));

    // A test that ends with a hardware error: 45, the job recorded with the sense key as its error.
    ASSERT_EQ(0, SIM(DrovSimCmdSetSelfTest)(0, 0, 0, 1));
    std::string failedId = "unchanged";
    EXPECT_EQ(SCSI_FAILED, m_Facade->runDriveSelfCheck(0, 0, failedId));
    EXPECT_EQ("unchanged", failedId);
    EXPECT_EQ(before + 2, jobs());
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(
        typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent)));
    bool failedJob = false;
    for (auto* job : *list)
        failedJob = failedJob || (job->getValueAttributePermissive(fwk::dtype::JOB_ERROR_CODE_KEY) != nullptr &&
                                  job->getValueAttributeInt(fwk::dtype::JOB_ERROR_CODE_KEY) == 4);
    EXPECT_TRUE(failedJob);

    // The self test cannot start: no job.
    SimCard::get().injectStatus(0, SCSI_FRAMES, 0x0C, 1);
    EXPECT_EQ(0x0Cu, m_Facade->runDriveSelfCheck(0, 0, jobId));
    EXPECT_EQ(before + 2, jobs());
}

TEST_F(FacadeScsi, EnclosureElementThresholds) {
    _VK_ENCL_GET_ELEM_DATA_T got;
    ASSERT_EQ(0u, m_Facade->getEnclElemInfo(0, 252, 0, 0, got));
    uint8_t thresholds[4];
    ASSERT_EQ(0, SIM(DrovSimCmdGetThresholds)(0, 252, 0, thresholds));
    // high warning, low warning, high critical, low critical
    EXPECT_EQ(thresholds[1], got.data[0]);
    EXPECT_EQ(thresholds[2], got.data[1]);
    EXPECT_EQ(thresholds[0], got.data[2]);
    EXPECT_EQ(thresholds[3], got.data[3]);

    _VK_ENCL_SET_ELEM_DATA_T set{};
    set.data[0] = static_cast<uint8_t>(thresholds[1] + 3);
    set.data[1] = static_cast<uint8_t>(thresholds[2] - 2);
    ASSERT_EQ(0u, m_Facade->setEnclElemData(0, 252, 0, set));
    uint8_t after[4];
    ASSERT_EQ(0, SIM(DrovSimCmdGetThresholds)(0, 252, 0, after));
    EXPECT_EQ(set.data[0], after[1]);
    EXPECT_EQ(set.data[1], after[2]);
    // Element type 9 has no SES code: sent as 0, which the library refuses.
    EXPECT_EQ(0x8019u, m_Facade->getEnclElemInfo(0, 252, 9, 0, got));
}

}  // namespace
