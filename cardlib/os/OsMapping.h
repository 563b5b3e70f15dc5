// Operating-system device mapping: which OS disk (/dev/sd*) shows a logical or physical drive of
// a controller, found by matching SCSI INQUIRY page 0x83 identifiers (commands 1/12, 1/21, 1/24,
// 1/25), and the SCSI INQUIRY and address operations on OS disks used across the library.
//
// Thread safety: the functions keep no state; the command workers run under the controller's
// lock (taken by the dispatcher). OS disks are reached through osDevicePort() (OsSeams.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cardlib/os/OsDeviceMapping.h"

#pragma pack(push, 1)

// _SCSI_ADDRESS, 8 bytes.
struct _SCSI_ADDRESS {
    uint32_t length;  // left as the caller set it
    uint8_t portNumber;  // SCSI host number
    uint8_t pathId;      // channel
    uint8_t targetId;
    uint8_t lun;
};
static_assert(sizeof(_SCSI_ADDRESS) == 8, "SCSI address is 8 bytes");

// One identifier map entry: a drive's number and its page 0x83 (zero-filled to 64 bytes).
constexpr size_t VK_VPD83_SIZE = 64;
constexpr size_t VK_VPD_MAP_ENTRIES = 256;
struct _VK_VPD_MAP_ENTRY_T {
    uint32_t number;  // logical drive target id, or physical drive device id
    uint8_t vpd83[VK_VPD83_SIZE];
};
static_assert(sizeof(_VK_VPD_MAP_ENTRY_T) == 68, "identifier map entry is 68 bytes");

// _VK_LD_VPD_MAP and _VK_PD_VPD_MAP: built inside the library, 17412 bytes each.
struct _VK_VPD_MAP_T {
    uint32_t count;
    _VK_VPD_MAP_ENTRY_T entries[VK_VPD_MAP_ENTRIES];
};
static_assert(sizeof(_VK_VPD_MAP_T) == 17412, "identifier map is 17412 bytes");
using _VK_LD_VPD_MAP = _VK_VPD_MAP_T;
using _VK_PD_VPD_MAP = _VK_VPD_MAP_T;

// _VK_DRIVE_DISTRIBUTION_T, the result of 1/12 and 1/21, 10804 bytes. Wire format: must not change.
constexpr size_t VK_OS_DEVICE_NAME_LEN = 16;
constexpr size_t VK_MAX_OS_DRIVES = 300;
struct _VK_OS_DRIVE_T {
    uint32_t number;         // logical drive target id (1/12) or physical drive device id (1/21)
    uint32_t osDriveNumber;  // n of /dev/sd<letters>
    uint32_t pathId;         // SCSI channel of the OS disk
    uint32_t targetId;       // SCSI target of the OS disk
    char osDeviceName[VK_OS_DEVICE_NAME_LEN];  // "/dev/sd" and its letters, NUL-padded
    uint32_t reserved;
};
static_assert(sizeof(_VK_OS_DRIVE_T) == 36, "OS drive entry is 36 bytes");
struct _VK_DRIVE_DISTRIBUTION_T {
    uint32_t count;
    _VK_OS_DRIVE_T drives[VK_MAX_OS_DRIVES];
};
static_assert(sizeof(_VK_DRIVE_DISTRIBUTION_T) == 10804, "drive distribution is 10804 bytes");
static_assert(offsetof(_VK_DRIVE_DISTRIBUTION_T, drives) == 4, "drive distribution layout");

// _VK_DRIVE_DISTRIBUTION_EX_T, the result of 1/24 and 1/25: 82804 bytes, always returned zero.
constexpr size_t VK_DRIVE_DISTRIBUTION_EX_SIZE = 82804;

#pragma pack(pop)

namespace __QVK_VELTOLIB__ {

// Longest OS disk path: "/dev/sd" + two letters + NUL.
constexpr size_t VK_OS_DEVICE_PATH_LEN = VK_OS_DEVICE_NAME_LEN;
// Highest OS disk number that has a name ("zz").
constexpr int VK_MAX_OS_DEVICE_NUMBER = 701;

// The commands 1/12, 1/21, 1/24 and 1/25 are declared in OsDeviceMapping.h. In simulation mode
// they answer 0 at once; a data buffer smaller than the whole record is refused with 0x800C.

uint32_t GetLDDistributionFunc(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T* result, uint8_t mode, uint8_t targetId);
uint32_t GetPDDistributionFunc(uint32_t ctrlId, _VK_DRIVE_DISTRIBUTION_T* result);
uint32_t GetExtLDDistributionFunc(uint32_t ctrlId, uint8_t* result);
uint32_t GetExtPDDistributionFunc(uint32_t ctrlId, uint8_t* result);

// Letters of OS disk n into letters (3 bytes at least): 0 "a" ... 25 "z", 26 "aa" ... 701 "zz".
// -1 with an empty text for any other n.
int get_os_device_name_from_device_number(int n, char* letters);
// SCSI address of an OS disk (SCSI_IOCTL_GET_IDLUN): 0, or -1.
int get_os_channel_target_lun(const char* path, _SCSI_ADDRESS* address);
// Path ("/dev/sd..", VK_OS_DEVICE_PATH_LEN bytes) and SCSI address of OS disk n.
int GetDeviceSCSIAddress(int n, _SCSI_ADDRESS* address, char* path);
// INQUIRY (page 0 = standard data, else the EVPD page) of size bytes into out: 0 or -1.
int FireSCSIInquiryByDevName(const char* path, uint8_t page, uint32_t size, uint8_t* out);
int FireScsiInquiryByDevNum(int n, uint8_t page, uint8_t size, uint8_t* out);
// Page 0x83 of OS disk n when its first designator is NAA: 0, 0x8017, or the address step's status.
uint32_t GetOSVPD83(int n, _SCSI_ADDRESS* address, char* path, uint8_t* vpd);

uint32_t GetLdVpd83(uint32_t ctrlId, uint32_t targetId, uint8_t* vpd);
uint32_t GetPdVpd83(uint32_t ctrlId, uint32_t deviceId, uint8_t* vpd);
uint32_t GetSpecificLdVpd83(uint32_t ctrlId, _VK_LD_VPD_MAP* map, uint8_t targetId);
uint32_t GetAllLdVpd83(uint32_t ctrlId, _VK_LD_VPD_MAP* map);
uint32_t GetAllPdVpd83(uint32_t ctrlId, _VK_PD_VPD_MAP* map);

// True when an OS disk's page 0x83 names the same device as a map entry's.
bool Vpd83Matches(const uint8_t* osVpd, const uint8_t* entryVpd);

uint32_t GetOSDriveFunc(uint32_t ctrlId, const _VK_LD_VPD_MAP* map, _VK_DRIVE_DISTRIBUTION_T* result, int simIndex,
                        uint8_t mode, uint8_t targetId);
uint32_t GetPdOSDriveFunc(const _VK_PD_VPD_MAP* map, _VK_DRIVE_DISTRIBUTION_T* result, int simIndex);
uint32_t GetExtOSDriveFunc(uint8_t* result);
uint32_t GetExtPdOSDriveFunc(uint8_t* result);

// Test hook: milliseconds slept between the retries of the logical-drive scan (1000 in production).
void setOsDriveRetryDelayForTest(unsigned int milliseconds);
// The delay in use (also between the passes of the sysfs device operations).
unsigned int osDriveRetryDelayMs();

}  // namespace __QVK_VELTOLIB__
