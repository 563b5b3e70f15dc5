// OS device mapping by SCSI INQUIRY page 0x83.
#include "cardlib/os/OsMapping.h"

#include <fcntl.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <thread>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/os/OsSeams.h"

namespace __QVK_VELTOLIB__ {

namespace {

// Finds the OS disks (/dev/sda and on) that show a controller's drives by comparing their INQUIRY
// page 0x83 data. The logical and physical distribution commands first collect the pages of the
// controller's drives in a map, then walk the OS disk numbers, read each disk's own page and
// record the matches. The logical-drive path repeats its scan while drives are missing, whereas
// the physical-drive path makes one pass and accepts gaps. Maps and results belong to a single
// call; the retry delay is the one value shared between calls, and it is atomic.
constexpr uint32_t INQUIRY_ALLOC_LEN = 96;
constexpr uint32_t SG_SENSE_LEN = 32;
constexpr unsigned int SG_TIMEOUT_MS = 180000;
constexpr int SG_MIN_VERSION = 30000;
constexpr uint8_t VPD_PAGE_83 = 0x83;
constexpr uint8_t DESIGNATOR_NAA = 3;
// The scan covers numbers 0 to 299, that is sda to sdkn. Gaps in the numbering are passed over, so
// a disk is found even when lower numbers are absent.
constexpr int OS_DRIVE_SCAN_LIMIT = 300;
// Fifteen attempts have fourteen waits between them, so with the initial delay of 1000 ms a drive
// that never appears costs 14 seconds plus the scans themselves.
constexpr int LD_SCAN_ATTEMPTS = 15;

// _QV_LD_INFO::ownerBits bit 0 keeps a logical drive out of the maps.
constexpr uint8_t LD_OWNER_HIDDEN = 0x01;
static_assert(sizeof(_QV_LD_INFO::ldVpdPage83) == VK_VPD83_SIZE, "the maps keep the firmware's page 0x83 whole");
constexpr uint32_t MAX_DRIVE_ID = 255;

std::atomic<unsigned int> gRetryDelayMs{1000};

bool sysfsPresent() { return (SystemOsFlags() & VK_OS_FLAG_SYSFS) != 0; }

// One OS disk as found by the scan.
struct OsDisk {
    _SCSI_ADDRESS address{};
    char path[VK_OS_DEVICE_PATH_LEN] = {};
    uint8_t vpd[VK_VPD83_SIZE] = {};
};

// Adds one match to the result. When the record is full, further matches are dropped without an
// error, while the logical-drive scan still counts their drives as seen. The copy takes the whole
// size of the name field, so OsDisk::path must be at least that long.
void addResult(_VK_DRIVE_DISTRIBUTION_T* result, uint32_t number, int n, const OsDisk& disk)
{
    if (result->count >= VK_MAX_OS_DRIVES) {
        return;
    }
    _VK_OS_DRIVE_T& e = result->drives[result->count++];
    e.number = number;
    e.osDriveNumber = static_cast<uint32_t>(n);
    e.pathId = disk.address.pathId;
    e.targetId = disk.address.targetId;
    std::memcpy(e.osDeviceName, disk.path, sizeof(e.osDeviceName));
}

// Returns the first entry, within both the map's count and limit, whose page equals the disk's.
// Entries with equal pages therefore resolve to the one added first. The result points into the
// map and is valid only as long as the map.
const _VK_VPD_MAP_ENTRY_T* firstMatch(const _VK_VPD_MAP_T* map, const uint8_t* vpd, uint32_t limit)
{
    uint32_t count = map->count < VK_VPD_MAP_ENTRIES ? map->count : static_cast<uint32_t>(VK_VPD_MAP_ENTRIES);
    if (limit < count) {
        count = limit;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (Vpd83Matches(vpd, map->entries[i].vpd83)) {
            return &map->entries[i];
        }
    }
    return nullptr;
}

bool isSimulation() { return SystemSimulationMode(); }

// Repeats the scan while logical drives are missing, since a new drive's disk node can appear some
// time after the drive itself. Only VK_ERR_OS_DRIVE_MISMATCH is retried; success or another error
// ends the loop at once. If the last attempt also falls short, result keeps the matches of that
// attempt along with the error status.
uint32_t runLdScan(uint32_t ctrlId, const _VK_LD_VPD_MAP* map, _VK_DRIVE_DISTRIBUTION_T* result, int simIndex,
                   uint8_t mode, uint8_t targetId)
{
    uint32_t status = VK_ERR_OS_DRIVE_MISMATCH;
    for (int attempt = 0; attempt < LD_SCAN_ATTEMPTS; ++attempt) {
        if (attempt > 0) {
            // The delay is loaded for each wait, so a change made during a scan takes effect from
            // the next wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(gRetryDelayMs.load()));
        }
        std::memset(result, 0, sizeof(*result));
        status = GetOSDriveFunc(ctrlId, map, result, simIndex, mode, targetId);
        if (status != VK_ERR_OS_DRIVE_MISMATCH) {
            break;
        }
    }
    return status;
}

}  // namespace

void setOsDriveRetryDelayForTest(unsigned int milliseconds) { gRetryDelayMs.store(milliseconds); }

unsigned int osDriveRetryDelayMs() { return gRetryDelayMs.load(); }

// Turns a disk number into the letters after "sd": 0 gives "a", 25 gives "z", 26 gives "aa" and
// 299 gives "kn" (299 / 26 = 11, remainder 13). The buffer needs room for two letters and a NUL. A
// number out of range leaves an empty string and returns -1.
int get_os_device_name_from_device_number(int n, char* letters)
{
    if (letters == nullptr) {
        return -1;
    }
    letters[0] = '\0';
    if (n < 0 || n > VK_MAX_OS_DEVICE_NUMBER) {
        return -1;
    }
    if (n < 26) {
        letters[0] = static_cast<char>('a' + n);
        letters[1] = '\0';
    } else {
        // The first letter is reduced by one because two-letter names begin at 26, where n / 26 is
        // already 1. Two letters reach as far as 701, "zz".
        letters[0] = static_cast<char>('a' + n / 26 - 1);
        letters[1] = static_cast<char>('a' + n % 26);
        letters[2] = '\0';
    }
    return 0;
}

int get_os_channel_target_lun(const char* path, _SCSI_ADDRESS* address)
{
    if (path == nullptr || address == nullptr) {
        return -1;
    }
    OsDevicePortIntf& port = osDevicePort();
    // O_NONBLOCK lets Linux open a removable drive that has no medium, where a plain open would
    // fail.
    int fd = port.openDevice(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    // SCSI_IOCTL_GET_IDLUN answers two ints; the first packs target, lun, channel and host.
    int idlun[2] = {0, 0};
    int rc = port.ioctlDevice(fd, SCSI_IOCTL_GET_IDLUN, idlun);
    port.closeDevice(fd);
    if (rc != 0) {
        return -1;
    }
    uint32_t word = static_cast<uint32_t>(idlun[0]);
    // The word 0x02010005 means host 2, channel 1, lun 0, target 5. The kernel packs only the low
    // eight bits of each number, so host 256 reads as 0 here.
    address->portNumber = static_cast<uint8_t>(word >> 24);
    address->pathId = static_cast<uint8_t>(word >> 16);
    address->lun = static_cast<uint8_t>(word >> 8);
    address->targetId = static_cast<uint8_t>(word);
    return 0;
}

int GetDeviceSCSIAddress(int n, _SCSI_ADDRESS* address, char* path)
{
    char letters[4] = {};
    int rc = get_os_device_name_from_device_number(n, letters);
    if (rc != 0) {
        return rc;
    }
    std::snprintf(path, VK_OS_DEVICE_PATH_LEN, "/dev/sd%s", letters);
    return get_os_channel_target_lun(path, address);
}

// Sends one INQUIRY to the disk and copies at most 96 reply bytes. Page 0 asks for the standard
// data, and another page sets the vital-product-data bit. The caller's whole buffer is cleared
// before the size is reduced, so bytes beyond the reply are zero, and after a failed command the
// whole buffer is. A null argument returns before that clearing.
int FireSCSIInquiryByDevName(const char* path, uint8_t page, uint32_t size, uint8_t* out)
{
    if (path == nullptr || out == nullptr) {
        return -1;
    }
    std::memset(out, 0, size);
    if (size > INQUIRY_ALLOC_LEN) {
        size = INQUIRY_ALLOC_LEN;  // the reply never holds more than the allocation length
    }
    uint8_t cdb[6] = {INQUIRY, static_cast<uint8_t>(page != 0 ? 1 : 0), page, 0,
                      static_cast<uint8_t>(INQUIRY_ALLOC_LEN), 0};
    OsDevicePortIntf& port = osDevicePort();
    int fd = port.openDevice(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    int result = -1;
    uint8_t data[INQUIRY_ALLOC_LEN] = {};
    if (sysfsPresent()) {
        int version = 0;
        // Versions from 30000 on accept the sg_io_hdr request used below. A device that does not
        // answer the version query is treated like one with an older driver, and the call fails.
        if (port.ioctlDevice(fd, SG_GET_VERSION_NUM, &version) < 0 || version < SG_MIN_VERSION) {
            DebugLog("%s is not an sg device, or old sg driver", path);
        } else {
            uint8_t sense[SG_SENSE_LEN] = {};
            sg_io_hdr_t io{};
            io.interface_id = 'S';
            io.cmd_len = sizeof(cdb);
            io.mx_sb_len = sizeof(sense);
            io.dxfer_direction = SG_DXFER_FROM_DEV;
            io.dxfer_len = sizeof(data);
            io.dxferp = data;
            io.cmdp = cdb;
            io.sbp = sense;
            io.timeout = SG_TIMEOUT_MS;
            // A successful ioctl only means that the request was carried out; the drive's own
            // answer is in io.status, where 0 is GOOD.
            if (port.ioctlDevice(fd, SG_IO, &io) >= 0 && io.status == 0) {
                std::memcpy(out, data, size);
                result = 0;
            }
        }
    } else {
        // SCSI_IOCTL_SEND_COMMAND: u32 bytes out, u32 bytes in, then the CDB; the reply overwrites
        // the buffer from byte 8.
        uint8_t request[8 + INQUIRY_ALLOC_LEN] = {};
        qvSetLe32(request, 0, 0);
        qvSetLe32(request, 4, INQUIRY_ALLOC_LEN);
        std::memcpy(request + 8, cdb, sizeof(cdb));
        // This older request reports the drive's status through the ioctl result, so only exactly
        // 0 counts as success.
        if (port.ioctlDevice(fd, SCSI_IOCTL_SEND_COMMAND, request) == 0) {
            std::memcpy(out, request + 8, size);
            result = 0;
        }
    }
    port.closeDevice(fd);
    return result;
}

int FireScsiInquiryByDevNum(int n, uint8_t page, uint8_t size, uint8_t* out)
{
    char letters[4] = {};
    if (get_os_device_name_from_device_number(n, letters) != 0) {
        return -1;
    }
    char path[VK_OS_DEVICE_PATH_LEN] = {};
    std::snprintf(path, sizeof(path), "/dev/sd%s", letters);
    return FireSCSIInquiryByDevName(path, page, size, out);
}

// Collects address, path and page for one disk number. Path and page are cleared first, so a
// failure does not leave data from an earlier disk. The device is opened twice, once for the
// address and once for the inquiry. A failed address lookup returns -1 cast to unsigned, so
// callers should test only for nonzero.
uint32_t GetOSVPD83(int n, _SCSI_ADDRESS* address, char* path, uint8_t* vpd)
{
    std::memset(path, 0, VK_OS_DEVICE_PATH_LEN);
    std::memset(vpd, 0, VK_VPD83_SIZE);
    int rc = GetDeviceSCSIAddress(n, address, path);
    if (rc != 0) {
        return static_cast<uint32_t>(rc);
    }
    uint8_t page[INQUIRY_ALLOC_LEN] = {};
    if (FireScsiInquiryByDevNum(n, VPD_PAGE_83, INQUIRY_ALLOC_LEN, page) != 0) {
        return VK_ERR_OS_CALL_FAILED;
    }
    // Byte 1 of the reply repeats the page code, which exposes a device that answered with other
    // data. The first designator starts at byte 4, and the low four bits of byte 5 are its type.
    // Only that first designator is examined, so a disk that lists its NAA name later is passed
    // over.
    if (page[1] != VPD_PAGE_83 || (page[5] & 0x0F) != DESIGNATOR_NAA) {
        return VK_ERR_OS_CALL_FAILED;
    }
    // Byte 3 counts the bytes after the four-byte header. One designator with a 16-byte name has
    // length 4 + 16 = 20, so 24 bytes are kept, cut to VK_VPD83_SIZE where the page is longer.
    size_t length = static_cast<size_t>(page[3]) + 4;
    std::memcpy(vpd, page, length < VK_VPD83_SIZE ? length : VK_VPD83_SIZE);
    return 0;
}

// Two pages match when their length bytes agree and the header and designators are identical. With
// a length byte of 20, 24 bytes are compared, and whatever lies behind them has no influence.
// Pages longer than the stored size are compared only as far as they were kept.
bool Vpd83Matches(const uint8_t* osVpd, const uint8_t* entryVpd)
{
    uint8_t length = osVpd[3];
    if (entryVpd[3] != length) {
        return false;
    }
    size_t compare = static_cast<size_t>(length) + 4;
    if (compare > VK_VPD83_SIZE) {
        compare = VK_VPD83_SIZE;
    }
    return std::memcmp(osVpd, entryVpd, compare) == 0;
}

uint32_t GetLdVpd83(uint32_t ctrlId, uint32_t targetId, uint8_t* vpd)
{
    // The check comes before the cast to eight bits; without it, id 256 would silently read drive
    // 0.
    if (targetId > MAX_DRIVE_ID) {
        return VK_ERR_INVALID_PARAM;
    }
    uint8_t info[LD_INFO_SIZE] = {};
    uint32_t status = ReadLdInfo(ctrlId, static_cast<uint8_t>(targetId), info);
    if (status != 0) {
        return status;
    }
    std::memcpy(vpd, info + offsetof(_QV_LD_INFO, ldVpdPage83), VK_VPD83_SIZE);
    return 0;
}

// Asks the physical drive itself for its page through the controller. A successful return with a
// cleared page means that no page was obtained, and GetAllPdVpd83 still enters such a drive in the
// map. That entry matches no OS disk, because a page accepted by GetOSVPD83 has 0x83 in byte 1 and
// the compared range includes that byte.
uint32_t GetPdVpd83(uint32_t ctrlId, uint32_t deviceId, uint8_t* vpd)
{
    std::memset(vpd, 0, VK_VPD83_SIZE);
    if (deviceId > MAX_DRIVE_ID) {
        return VK_ERR_INVALID_PARAM;
    }
    uint8_t info[PD_INFO_SIZE] = {};
    uint32_t status = ReadPdInfo(ctrlId, static_cast<uint16_t>(deviceId), info);
    if (status != 0) {
        return status;
    }
    // Type 0 is a direct-access disk. Other device types, and drives whose power state is not 0,
    // are not sent the inquiry.
    if (QV_LOAD_FIELD(info, _QV_PD_INFO, scsiDevType) != 0 || QV_LOAD_FIELD(info, _QV_PD_INFO, powerState) != 0) {
        return 0;
    }
    const uint8_t cdb[6] = {INQUIRY, 0x01, VPD_PAGE_83, 0x00, 0x40, 0x00};
    uint8_t reply[VK_VPD83_SIZE] = {};
    status = PdScsiInquiry(ctrlId, static_cast<uint16_t>(deviceId), cdb, sizeof(cdb), reply, sizeof(reply));
    // Lack of memory is passed on as an error. Another inquiry failure is logged and counts as "no
    // page", so one unresponsive drive does not spoil the whole map.
    if (status == VK_ERR_OUT_OF_MEMORY) {
        return status;
    }
    if (status != 0) {
        DebugLog("GetPdVpd83: SCSI passthru failed for device %d, status 0x%X", deviceId, status);
        return 0;
    }
    std::memcpy(vpd, reply, VK_VPD83_SIZE);
    return 0;
}

uint32_t GetAllLdVpd83(uint32_t ctrlId, _VK_LD_VPD_MAP* map)
{
    std::memset(map, 0, sizeof(*map));
    uint8_t list[QV_LD_LIST_SIZE] = {};
    uint32_t status = ReadLdList(ctrlId, list);
    if (status != 0) {
        return status;
    }
    uint32_t count = ldListCount(list);
    status = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t targetId = ldListTarget(list, i);
        uint8_t info[LD_INFO_SIZE] = {};
        // Drives whose info cannot be read, SSCD drives and drives with the hidden bit set get no
        // entry. The scan then does not wait for an OS disk to show them.
        if (ReadLdInfo(ctrlId, targetId, info) != 0 || IsSscdLd(ctrlId, targetId) ||
            (QV_LOAD_FIELD(info, _QV_LD_INFO, ownerBits) & LD_OWNER_HIDDEN) != 0) {
            continue;
        }
        // The count moves on only after a successful read, so a slot whose read failed is used
        // again by the next drive.
        _VK_VPD_MAP_ENTRY_T& entry = map->entries[map->count];
        status = GetLdVpd83(ctrlId, targetId, entry.vpd83);
        if (status == 0) {
            entry.number = targetId;
            ++map->count;
        }
    }
    return status;
}

// Fills the map with at most one drive, placed in entry 0, where the mode 1 scan looks for it. A
// drive that is unreadable, SSCD or hidden gives status 0 and an empty map, which the caller turns
// into an empty distribution.
uint32_t GetSpecificLdVpd83(uint32_t ctrlId, _VK_LD_VPD_MAP* map, uint8_t targetId)
{
    std::memset(map, 0, sizeof(*map));
    uint8_t info[LD_INFO_SIZE] = {};
    if (ReadLdInfo(ctrlId, targetId, info) != 0) {
        return 0;
    }
    if (IsSscdLd(ctrlId, targetId)) {
        DebugLog("GetSpecificLDVpd83: LD is SSCD");
        return 0;
    }
    if ((QV_LOAD_FIELD(info, _QV_LD_INFO, ownerBits) & LD_OWNER_HIDDEN) != 0) {
        return 0;
    }
    uint32_t status = GetLdVpd83(ctrlId, targetId, map->entries[0].vpd83);
    if (status == 0) {
        map->entries[0].number = targetId;
        map->count = 1;
    }
    return status;
}

uint32_t GetAllPdVpd83(uint32_t ctrlId, _VK_PD_VPD_MAP* map)
{
    std::memset(map, 0, sizeof(*map));
    std::unique_ptr<uint8_t[]> list(new (std::nothrow) uint8_t[QV_PD_LIST_BUF_SIZE]());
    if (!list) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    uint32_t status = ReadPdList(ctrlId, list.get(), QV_PD_LIST_BUF_SIZE);
    if (status != 0) {
        return status;
    }
    uint32_t count = pdListCount(list.get(), QV_PD_LIST_BUF_SIZE);
    // The list may name more drives than the map can hold; those beyond the limit are left out.
    if (count > VK_VPD_MAP_ENTRIES) {
        count = VK_VPD_MAP_ENTRIES;
    }
    status = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t deviceId = pdListDevice(list.get(), i);
        _VK_VPD_MAP_ENTRY_T& entry = map->entries[map->count];
        status = GetPdVpd83(ctrlId, deviceId, entry.vpd83);
        if (status == 0) {
            entry.number = deviceId;
            ++map->count;
        }
    }
    return status;
}

// Makes one pass over the OS disks. In mode 1 it looks for the single drive in entry 0 and stops
// at the first disk that shows it, so further paths to that drive are not reported. In other modes
// it records each match until all drives of the map have been seen.
uint32_t GetOSDriveFunc(uint32_t ctrlId, const _VK_LD_VPD_MAP* map, _VK_DRIVE_DISTRIBUTION_T* result, int simIndex,
                        uint8_t mode, uint8_t targetId)
{
    std::memset(result, 0, sizeof(*result));
    uint8_t ctrlInfo[CTRL_INFO_SIZE] = {};
    uint32_t status = ReadCtrlInfo(ctrlId, ctrlInfo);
    if (status != 0) {
        DebugLog("GetCtrlInfoFunc: Command failed");
        return status;
    }
    uint32_t wanted = map->count < VK_VPD_MAP_ENTRIES ? map->count : static_cast<uint32_t>(VK_VPD_MAP_ENTRIES);
    if (mode == 1) {
        for (int n = 0; n < OS_DRIVE_SCAN_LIMIT; ++n) {
            OsDisk disk;
            if (GetOSVPD83(n, &disk.address, disk.path, disk.vpd) != 0) {
                continue;
            }
            const _VK_VPD_MAP_ENTRY_T* hit = firstMatch(map, disk.vpd, 1);
            if (hit != nullptr) {
                addResult(result, hit->number, n, disk);
                return 0;
            }
        }
        return VK_ERR_OS_DRIVE_MISMATCH;
    }
    // Several OS disks can show one logical drive (multipath): the mapping is complete when every
    // logical drive of the map has been seen, however many paths each has.
    std::set<uint32_t> seen;
    for (int n = 0; n < OS_DRIVE_SCAN_LIMIT; ++n) {
        OsDisk disk;
        if (GetOSVPD83(n, &disk.address, disk.path, disk.vpd) == 0) {
            const _VK_VPD_MAP_ENTRY_T* hit = firstMatch(map, disk.vpd, wanted);
            if (hit != nullptr) {
                addResult(result, hit->number, n, disk);
                seen.insert(hit->number);
            }
        }
        // The test counts distinct drives, not matches. With drives 0 and 1 in the map, sda and
        // sdb both showing 0 and sdc showing 1, three results are stored and the pass ends at sdc.
        // Further paths on later disks are then not visited.
        if (seen.size() == wanted) {
            return 0;
        }
    }
    DebugLog("GetOSDriveFunc: OS drive count less than # ld present OS drv cnt %d, num ld %d",
          static_cast<int>(seen.size()), static_cast<int>(wanted));
    return VK_ERR_OS_DRIVE_MISMATCH;
}

// Drives without an OS disk are simply absent from the result and cause neither an error nor a
// retry. All 300 numbers are visited, because no count tells when the mapping is complete.
uint32_t GetPdOSDriveFunc(const _VK_PD_VPD_MAP* map, _VK_DRIVE_DISTRIBUTION_T* result, int simIndex)
{
    std::memset(result, 0, sizeof(*result));
    for (int n = 0; n < OS_DRIVE_SCAN_LIMIT; ++n) {
        OsDisk disk;
        if (GetOSVPD83(n, &disk.address, disk.path, disk.vpd) != 0) {
            continue;
        }
        const _VK_VPD_MAP_ENTRY_T* hit = firstMatch(map, disk.vpd, VK_VPD_MAP_ENTRIES);
        if (hit != nullptr) {
            addResult(result, hit->number, n, disk);
        }
    }
    return 0;
}

uint32_t GetExtOSDriveFunc(uint8_t* result)
{
    std::memset(result, 0, VK_DRIVE_DISTRIBUTION_EX_SIZE);
    return 0;
}

uint32_t GetExtPdOSDriveFunc(uint8_t* result) { return 0; }

// Mode 1 maps the one drive given by targetId; another mode maps all visible drives. The result is
// cleared early, so the returns with status 0 below deliver a valid record with a count of 0. The
// scan and its waits run within this call.
uint32_t GetLDDistributionFunc(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T* result, uint8_t mode, uint8_t targetId)
{
    std::unique_ptr<_VK_LD_VPD_MAP> map(new (std::nothrow) _VK_LD_VPD_MAP());
    if (!map) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    std::memset(result, 0, sizeof(*result));
    int simIndex = 0;
    // The lookup also serves as the check of the controller id, before a command is sent to that
    // controller.
    if (!LookupCtrlSimIndex(ctrlId, simIndex)) {
        DebugLog("GetLDDistributionFunc: Invalid controller ID %d", ctrlId);
        return VK_ERR_INVALID_CTRL;
    }
    uint8_t ctrlInfo[CTRL_INFO_SIZE] = {};
    uint32_t status = ReadCtrlInfo(ctrlId, ctrlInfo);
    if (status != 0) {
        DebugLog("GetCtrlInfofunc: failed %x", status);
        return status;
    }
    if (mode == 1) {
        if (IsSscdLd(ctrlId, targetId)) {
            DebugLog("GetLDDistributionFunc: This LD is a SSCD");
            return 0;
        }
        status = GetSpecificLdVpd83(ctrlId, map.get(), targetId);
    } else {
        status = GetAllLdVpd83(ctrlId, map.get());
    }
    if (status != 0) {
        return status;
    }
    // With nothing to look for, the disks are not opened, and the command succeeds with an empty
    // result.
    if (map->count == 0) {
        return 0;
    }
    return runLdScan(ctrlId, map.get(), result, simIndex, mode, targetId);
}

uint32_t GetPDDistributionFunc(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T* result)
{
    std::unique_ptr<_VK_PD_VPD_MAP> map(new (std::nothrow) _VK_PD_VPD_MAP());
    if (!map) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    std::memset(result, 0, sizeof(*result));
    int simIndex = 0;
    if (!LookupCtrlSimIndex(ctrlId, simIndex)) {
        DebugLog("GetPDDistributionFunc: Invalid controller ID %d", ctrlId);
        return VK_ERR_INVALID_CTRL;
    }
    uint32_t status = GetAllPdVpd83(ctrlId, map.get());
    if (status != 0) {
        return status;
    }
    if (map->count == 0) {
        return 0;
    }
    return GetPdOSDriveFunc(map.get(), result, simIndex);
}

// The common start of the extended distributions: the VPD map allocated, `result` cleared and the
// controller id checked (`caller` names the function in the log).
template <class Map>
uint32_t StartExtDistribution(const char* caller, uint32_t ctrlId, uint8_t* result, std::unique_ptr<Map>& map)
{
    // Allocation comes first, so when memory runs out the caller's buffer is still unchanged. With
    // an unknown controller id it has already been cleared.
    map.reset(new (std::nothrow) Map());
    if (!map) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    std::memset(result, 0, VK_DRIVE_DISTRIBUTION_EX_SIZE);
    int simIndex = 0;
    if (!LookupCtrlSimIndex(ctrlId, simIndex)) {
        DebugLog("%s: Invalid controller ID %d", caller, ctrlId);
        return VK_ERR_INVALID_CTRL;
    }
    return 0;
}

uint32_t GetExtLDDistributionFunc(uint32_t ctrlId, uint8_t* result)
{
    std::unique_ptr<_VK_LD_VPD_MAP> map;
    uint32_t started = StartExtDistribution("GetExtLDDistributionFunc", ctrlId, result, map);
    if (started != 0) {
        return started;
    }
    uint8_t ctrlInfo[CTRL_INFO_SIZE] = {};
    uint32_t status = ReadCtrlInfo(ctrlId, ctrlInfo);
    if (status != 0) {
        DebugLog("GetCtrlInfofunc: failed %x", status);
        return status;
    }
    status = GetAllLdVpd83(ctrlId, map.get());
    if (status != 0) {
        return status;
    }
    return GetExtOSDriveFunc(result);
}

uint32_t GetExtPDDistributionFunc(uint32_t ctrlId, uint8_t* result)
{
    std::unique_ptr<_VK_PD_VPD_MAP> map;
    uint32_t status = StartExtDistribution("GetExtPDDistributionFunc", ctrlId, result, map);
    if (status != 0) {
        return status;
    }
    status = GetAllPdVpd83(ctrlId, map.get());
    if (status != 0) {
        return status;
    }
    return GetExtPdOSDriveFunc(result);
}

namespace {

// The distribution commands write whole records without a size field: a smaller caller buffer
// is refused before anything is written.
template <typename Worker>
uint32_t runDistribution(_VK_LIB_CMD_PARAM_T* packet, size_t recordSize, Worker worker)
{
    // Simulation answers 0 before looking at the packet, so the caller's buffer keeps its contents
    // and even a missing buffer is accepted.
    if (isSimulation()) {
        return 0;
    }
    if (packetData(packet) == nullptr) {
        return VK_ERR_NULL_POINTER;
    }
    if (packetDataSize(packet) < recordSize) {
        return VK_ERR_BUFFER_TOO_SMALL;
    }
    return worker(packetCtrlId(packet), packetData(packet));
}

}  // namespace

uint32_t GetLDDistribution(_VK_LIB_CMD_PARAM_T* packet)
{
    // Parameter byte 0 selects the mode and byte 1 the logical drive, which matters only in mode
    // 1. The lambda may capture both by reference, because runDistribution calls it before
    // returning.
    uint8_t mode = paramByte(packet, 0);
    uint8_t targetId = paramByte(packet, 1);
    return runDistribution(packet, sizeof(_VK_DRIVE_DISTRIBUTION_T), [&](uint32_t ctrlId, uint8_t* data) {
        return GetLDDistributionFunc(ctrlId, reinterpret_cast<_VK_DRIVE_DISTRIBUTION_T*>(data), mode, targetId);
    });
}

uint32_t GetPDDistribution(_VK_LIB_CMD_PARAM_T* packet)
{
    return runDistribution(packet, sizeof(_VK_DRIVE_DISTRIBUTION_T), [](uint32_t ctrlId, uint8_t* data) {
        return GetPDDistributionFunc(ctrlId, reinterpret_cast<_VK_DRIVE_DISTRIBUTION_T*>(data));
    });
}

uint32_t GetExtLDDistribution(_VK_LIB_CMD_PARAM_T* packet)
{
    return runDistribution(packet, VK_DRIVE_DISTRIBUTION_EX_SIZE,
                           [](uint32_t ctrlId, uint8_t* data) { return GetExtLDDistributionFunc(ctrlId, data); });
}

uint32_t GetExtPDDistribution(_VK_LIB_CMD_PARAM_T* packet)
{
    return runDistribution(packet, VK_DRIVE_DISTRIBUTION_EX_SIZE,
                           [](uint32_t ctrlId, uint8_t* data) { return GetExtPDDistributionFunc(ctrlId, data); });
}

}  // namespace __QVK_VELTOLIB__
