#ifndef TESTS_VXK_STORAGETESTSUPPORT_H
#define TESTS_VXK_STORAGETESTSUPPORT_H

// Test support for the drive, array, pool, spare and virtual disk objects: a controller object
// standing in for a family subclass, a facade with canned answers (partition tables are parsed
// by the card library's own parser from in-memory disk images), builders of the card library's
// records, and a fixture that commits a controller object with its inventory object and
// registers the facade for the controller's family.

#include "cardlib/os/OsMapping.h"
#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "fwk/dtype/OID.h"
#include "tests/vxk/CtrlRecordBuilder.h"
#include "tests/vxk/VxkTestSupport.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vxktest {

// A controller object of the controller line (isQVController true) or of another family.
class TestController : public vxk::dtype::InternalController {
public:
    TestController(fwk::dtype::OID oid, uint32_t controllerId, bool qv);
    bool isQVController() override { return m_QV; }

private:
    bool m_QV;
};

// Canned facade answers; every read copies its record and returns its status.
class FakeFacade : public vxk::adap::VexKitFacade {
public:
    uint32_t bootStatus = 0;
    int bootFlag = 0;
    uint32_t distributionStatus = 0;
    _VK_DRIVE_DISTRIBUTION_T distribution{};
    // Disk images by OS disk number; a number without an image answers 0x8023 (cannot be opened).
    std::map<uint8_t, std::vector<uint8_t>> disks;
    std::vector<std::pair<uint8_t, uint8_t>> partitionReads;  // (OS disk, id) per call
    uint32_t pdOpsStatus = 1;
    uint32_t pdOps = 0;
    uint32_t ldOpsStatus = 0;
    uint32_t ldOps = 0;
    uint32_t ssdStatus = 1;
    _VK_ZH_SSD_INFO_T ssd{};
    uint32_t smartStatus = 1;
    _QV_PD_SMART_INFO smart{};
    uint32_t identifyStatus = 1;
    std::vector<uint8_t> identify;

    uint32_t getBootFlagData(uint32_t, int, uint16_t, int& flag) override;
    uint32_t getPDDistribution(uint32_t, _VK_DRIVE_DISTRIBUTION_T& out) override;
    uint32_t getPartitionInfo(uint32_t, uint8_t osDevice, uint8_t id, uint8_t*& buffer) override;
    uint32_t getPDAllowedOperations(uint32_t, uint16_t, uint32_t& operations) override;
    uint32_t getLDAllowedOperations(uint32_t, uint8_t, uint32_t& operations) override;
    uint32_t getZHSSDInfo(uint32_t, uint8_t, _VK_ZH_SSD_INFO_T& info) override;
    uint32_t getPdSmartInfo(uint32_t, uint8_t, _QV_PD_SMART_INFO& info) override;
    uint32_t getSataDriveInfoUsingSCSI(uint32_t, uint8_t, uint16_t, std::vector<uint8_t>& out) override;
};

// Disk images for the partition parser.
std::vector<uint8_t> mbrDisk(std::vector<uint32_t> const& partitionSectors);
// A GPT disk: protective MBR, header at LBA 1, 128 entries of 128 bytes from LBA 2 whose type
// GUIDs are given (16 bytes each); without `withHeader` the header has no signature.
std::vector<uint8_t> gptDisk(std::vector<std::vector<uint8_t>> const& typeGuids, bool withHeader = true);

// Records with the card library's layouts, zeroed but for the identity.
_QV_PD_INFO pdRecord(uint16_t deviceId, uint16_t fwState = QV_PD_STATE_UNCONFIGURED_GOOD);
_QV_ARRAY arrayRecord(uint16_t arrayRef, std::vector<uint16_t> const& deviceIds);
_VK_ARRAY_INFO_T arrayInfo(_QV_ARRAY const& array, uint32_t ldSpans, uint8_t primaryRaidLevel);
_QV_LD_INFO ldRecord(uint8_t targetId, uint8_t primaryRaidLevel, uint8_t numDrives,
                     std::vector<uint16_t> const& spanArrayRefs);
// Copies a text into a fixed field without a terminator when it fills it.
void putText(void* field, size_t size, std::string const& text);

// Repository, a controller object "Ctrl" (id 0, controller line) with its inventory object, and
// the fake facade registered for the family.
class StorageFixture : public RepositoryFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Commits another controller object with its inventory object, built from `records` after
    // `tweak` changed them; registers the facade for its family.
    TestController* addController(std::string const& name, uint32_t controllerId, bool qv,
                                  std::function<void(CtrlRecords&)> const& tweak = {});

    std::unique_ptr<FakeFacade> m_Facade;
    TestController* m_Controller = nullptr;
    std::vector<uint32_t> m_Registered;
};

} // namespace vxktest

#endif // TESTS_VXK_STORAGETESTSUPPORT_H
