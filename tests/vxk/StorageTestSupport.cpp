/*
 * Supplies controllers, canned card answers and ready-made records, so that storage objects can be
 * tested without a card. Most FakeFacade reads copy public fields that a test fills beforehand;
 * the partition read runs the card library's parser over an in-memory image such as mbrDisk or
 * gptDisk build. The record builders start from zeroed structs and fill in just enough identity
 * for a test to alter further. StorageFixture joins the parts: the facade has to exist before
 * addController registers it, and TearDown unregisters it again before the repository goes away.
 */
#include "tests/vxk/StorageTestSupport.h"

#include "cardlib/os/PartitionTable.h"
#include "fwk/dtype/IntegralValue.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"

#include <algorithm>
#include <cstring>

namespace vxktest {

namespace vk = __QVK_VELTOLIB__;

TestController::TestController(fwk::dtype::OID oid, uint32_t controllerId, bool qv)
    : InternalController(oid, controllerId), m_QV(qv) {}

namespace {

// An OS disk image read by the card library's partition parser.
class MemoryDisk : public vk::BlockReaderIntf {
public:
    // Keeps a reference and no copy, so the image must outlive the reader; getPartitionInfo meets
    // this with an entry of `disks` and a reader that lives for one call.
    explicit MemoryDisk(std::vector<uint8_t> const& bytes) : m_Bytes(bytes) {}
    bool readAt(uint64_t offset, void* buf, size_t len) override {
        // Subtracts instead of adding, so offset + len cannot wrap around. In a 2048-byte image,
        // 512 bytes at offset 1536 are served, while at 1537 only 511 remain and the read fails.
        if (offset > m_Bytes.size() || len > m_Bytes.size() - offset) return false;
        std::memcpy(buf, m_Bytes.data() + offset, len);
        return true;
    }

private:
    std::vector<uint8_t> const& m_Bytes;
};

// Stores the low byte first whatever the host's byte order: 2048 in four bytes becomes 00 08 00
// 00. The caller guarantees that offset + width lies within the image and that width is at most 8.
void putLe(std::vector<uint8_t>& d, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) d[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint32_t SECTOR = 512;

}  // namespace

uint32_t FakeFacade::getBootFlagData(uint32_t, int, uint16_t, int& flag) {
    // The flag is written only for status 0 with a non-zero bootFlag. Otherwise the caller's own
    // value stays, unlike the plain reads below, which copy their record even with a failing
    // status.
    if (bootStatus == 0 && bootFlag != 0) flag = bootFlag;
    return bootStatus;
}

uint32_t FakeFacade::getPDDistribution(uint32_t, _VK_DRIVE_DISTRIBUTION_T& out) {
    out = distribution;
    return distributionStatus;
}

uint32_t FakeFacade::getPartitionInfo(uint32_t, uint8_t osDevice, uint8_t id, uint8_t*& buffer) {
    // Logged before the lookup, so a read of a disk number without an image is recorded as well.
    partitionReads.emplace_back(osDevice, id);
    // As the library's command: the record is zeroed, then parsed from the disk.
    std::memset(buffer, 0, vxk::adap::VK_PARTITION_INFO_SIZE);
    auto disk = disks.find(osDevice);
    if (disk == disks.end()) return 0x8023;
    MemoryDisk reader(disk->second);
    return vk::ParsePartitionTable(reader, SECTOR, buffer, vxk::adap::VK_PARTITION_INFO_SIZE, "/dev/sdq");
}

uint32_t FakeFacade::getPDAllowedOperations(uint32_t, uint16_t, uint32_t& operations) {
    operations = pdOps;
    return pdOpsStatus;
}

uint32_t FakeFacade::getLDAllowedOperations(uint32_t, uint8_t, uint32_t& operations) {
    operations = ldOps;
    return ldOpsStatus;
}

uint32_t FakeFacade::getZHSSDInfo(uint32_t, uint8_t, _VK_ZH_SSD_INFO_T& info) {
    info = ssd;
    return ssdStatus;
}

uint32_t FakeFacade::getPdSmartInfo(uint32_t, uint8_t, _QV_PD_SMART_INFO& info) {
    info = smart;
    return smartStatus;
}

uint32_t FakeFacade::getSataDriveInfoUsingSCSI(uint32_t, uint8_t, uint16_t, std::vector<uint8_t>& out) {
    out = identify;
    return identifyStatus;
}

// Lays out a classic partition table: 16-byte entries from offset 446 and the signature in the
// last two bytes of sector 0. Entry 1 begins at 462, with its type at 466, its start at 470 and
// its size at 474. Sizes after the fourth are dropped because the table has four entries; entries
// without a size keep type 0, which means unused.
std::vector<uint8_t> mbrDisk(std::vector<uint32_t> const& partitionSectors) {
    std::vector<uint8_t> d(4 * SECTOR, 0);
    for (size_t i = 0; i < partitionSectors.size() && i < 4; ++i) {
        size_t const e = 446 + 16 * i;
        d[e + 4] = 0x83;
        putLe(d, e + 8, 2048, 4);
        putLe(d, e + 12, partitionSectors[i], 4);
    }
    d[510] = 0x55;
    d[511] = 0xAA;
    return d;
}

std::vector<uint8_t> gptDisk(std::vector<std::vector<uint8_t>> const& typeGuids, bool withHeader) {
    constexpr uint32_t ENTRIES = 128;
    constexpr uint32_t ENTRY_SIZE = 128;
    // One sector for the protective MBR, one for the header, 32 for the entries (128 * 128 / 512)
    // and one spare give 35 sectors, or 17920 bytes.
    std::vector<uint8_t> d((2 + ENTRIES * ENTRY_SIZE / SECTOR + 1) * SECTOR, 0);
    d[446 + 4] = 0xEE;  // protective MBR
    putLe(d, 446 + 12, 0xFFFFFFFF, 4);
    d[510] = 0x55;
    d[511] = 0xAA;
    // The two variants differ in these eight bytes alone, as the entry location, count and size
    // below are written either way.
    if (withHeader) std::memcpy(d.data() + SECTOR, "EFI PART", 8);
    putLe(d, SECTOR + 72, 2, 8);
    putLe(d, SECTOR + 80, ENTRIES, 4);
    putLe(d, SECTOR + 84, ENTRY_SIZE, 4);
    for (size_t i = 0; i < typeGuids.size() && i < ENTRIES; ++i) {
        size_t const e = 2 * SECTOR + i * ENTRY_SIZE;
        // The GUID is copied at its full length, so it must be 16 bytes; a longer one would spill
        // into the entry fields behind it.
        std::copy(typeGuids[i].begin(), typeGuids[i].end(), d.begin() + static_cast<long>(e));
        // Entries get adjoining ranges of 4096 sectors with an inclusive end: entry 0 covers 2048
        // to 6143 and entry 1 covers 6144 to 10239.
        putLe(d, e + 32, 2048 + 4096 * i, 8);
        putLe(d, e + 40, 2048 + 4096 * i + 4095, 8);
    }
    return d;
}

// Clearing the field first removes the tail of a longer earlier text, so an empty text blanks the
// field. Text beyond the field's size is cut off.
void putText(void* field, size_t size, std::string const& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

_QV_PD_INFO pdRecord(uint16_t deviceId, uint16_t fwState) {
    _QV_PD_INFO info{};
    info.deviceId = deviceId;
    info.seqNum = 7;
    info.fwState = fwState;
    info.blockSize = 512;
    putText(info.inquiryData + 8, 8, "QVKDISK");
    putText(info.inquiryData + 16, 16, "MODEL-ONE");
    return info;
}

_QV_ARRAY arrayRecord(uint16_t arrayRef, std::vector<uint16_t> const& deviceIds) {
    _QV_ARRAY array{};
    array.size = 1000000;
    array.arrayRef = arrayRef;
    array.numDrives = static_cast<uint8_t>(deviceIds.size());
    for (size_t i = 0; i < deviceIds.size() && i < QV_MAX_ARRAY_DRIVES; ++i) {
        array.drives[i].deviceId = deviceIds[i];
        // Sequence numbers count from 10 and slots from 0, so the ids {5, 9} become drive 5 with
        // number 10 in slot 0 and drive 9 with number 11 in slot 1.
        array.drives[i].seqNum = static_cast<uint16_t>(10 + i);
        array.drives[i].fwState = QV_PD_STATE_ONLINE;
        array.drives[i].enclPosition = 1;
        array.drives[i].slot = static_cast<uint8_t>(i);
    }
    return array;
}

_VK_ARRAY_INFO_T arrayInfo(_QV_ARRAY const& array, uint32_t ldSpans, uint8_t primaryRaidLevel) {
    _VK_ARRAY_INFO_T info{};
    info.array = array;
    // The array's size counts per drive, so three drives of 1000000 blocks make a total of
    // 3000000.
    info.totalBlocks = array.size * array.numDrives;
    info.ldSpanCount = ldSpans;
    for (uint32_t i = 0; i < ldSpans && i < VK_ARRAY_INFO_MAX_SPANS; ++i) {
        info.ldSpan[i].targetId = static_cast<uint8_t>(i);
        info.ldSpan[i].primaryRaidLevel = primaryRaidLevel;
    }
    return info;
}

_QV_LD_INFO ldRecord(uint8_t targetId, uint8_t primaryRaidLevel, uint8_t numDrives,
                     std::vector<uint16_t> const& spanArrayRefs) {
    _QV_LD_INFO info{};
    _QV_LD_CONFIG& config = info.ldConfig;
    config.properties.targetId = targetId;
    config.properties.seqNum = 3;
    putText(config.properties.name, sizeof(config.properties.name), "vol" + std::to_string(targetId));
    config.primaryRaidLevel = primaryRaidLevel;
    config.numDrives = numDrives;
    config.spanDepth = static_cast<uint8_t>(spanArrayRefs.size());
    config.state = QV_LD_STATE_OPTIMAL;
    for (size_t i = 0; i < spanArrayRefs.size() && i < QV_MAX_SPANS; ++i) {
        // Spans start 100 blocks apart so that tests can tell the rows apart: references {1, 2}
        // give starts 0 and 100, each with 5000 blocks.
        config.span[i].startBlock = 100 * i;
        config.span[i].numBlocks = 5000;
        config.span[i].arrayRef = spanArrayRefs[i];
    }
    info.size = 5000;
    return info;
}

void StorageFixture::SetUp() {
    RepositoryFixture::SetUp();
    m_Facade.reset(new FakeFacade());
    m_Controller = addController("Ctrl", 0, true);
}

void StorageFixture::TearDown() {
    // The adapter was handed a raw pointer to the facade, so each registration has to be taken
    // back before the fixture frees it.
    for (uint32_t id : m_Registered) vxk::adap::VexkitAdapter::setFacadeInstance(id, nullptr);
    RepositoryFixture::TearDown();
}

TestController* StorageFixture::addController(std::string const& name, uint32_t controllerId, bool qv,
                                              std::function<void(CtrlRecords&)> const& tweak) {
    auto* controller = new TestController(textOid(name), controllerId, qv);
    // The controller is committed first because the inventory object built below takes it as its
    // parent. Both pass to the repository, so the returned pointer is for use, not for deletion.
    commitCreation(controller);
    CtrlRecords records;
    if (tweak) tweak(records);
    std::unique_ptr<vxk::dtype::Controller> inventory =
        records.build(computl::Util::makeOid(textOid(name), ":Controller"), controller, controllerId);
    commitCreation(inventory.release());
    // Controllers added to one fixture share the single facade, so a changed canned answer applies
    // to every registered id.
    vxk::adap::VexkitAdapter::setFacadeInstance(controllerId, m_Facade.get());
    m_Registered.push_back(controllerId);
    return controller;
}

} // namespace vxktest
