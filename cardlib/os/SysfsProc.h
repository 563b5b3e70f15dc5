// The card library's operating-system layer on Linux: kernel version and sysfs detection, sysfs
// path and attribute operations, the driver's version, release date and PCI data from sysfs or
// /proc, the /proc adapter map, and making the kernel add or remove the SCSI disks of logical
// drives after a configuration change (ExposeLdsToOs).
//
// Thread safety: the readers keep no state and may run on any thread. ExposeLdsToOs runs under
// the controller's lock of the calling command; adding through /proc runs on a scan thread.
// Fixed /proc and driver paths go through hostPath() (OsSeams.h); sysfs lives under SYSFS_PATH.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>

#include "cardlib/os/OsMapping.h"

#pragma pack(push, 1)

// One controller found by discovery, 6 bytes.
struct VK_ADAPTER_MAP {
    uint16_t hostNo;  // SCSI host number
    uint8_t function;
    uint8_t device;
    uint8_t bus;
    uint8_t reserved;
};
static_assert(sizeof(VK_ADAPTER_MAP) == 6, "adapter map entry is 6 bytes");
constexpr uint32_t VK_MAX_ADAPTERS = 64;

// Result of 1/11, 80 bytes. Wire format shared with the provider: must not change.
constexpr size_t VK_PCI_CONFIG_SPACE_SIZE = 72;
struct _QV_DRV_PCI_INFORMATION {
    uint32_t bus;
    uint8_t device;
    uint8_t function;
    uint8_t interruptVector;
    uint8_t reserved;
    uint8_t pciConfigSpace[VK_PCI_CONFIG_SPACE_SIZE];
};
static_assert(sizeof(_QV_DRV_PCI_INFORMATION) == 80, "PCI information is 80 bytes");
static_assert(offsetof(_QV_DRV_PCI_INFORMATION, interruptVector) == 6, "PCI information layout");
static_assert(offsetof(_QV_DRV_PCI_INFORMATION, pciConfigSpace) == 8, "PCI information layout");

// Result of 1/19, 112 bytes, texts NUL-padded. Wire format: must not change.
constexpr size_t VK_DRIVER_VERSION_LEN = 32;
constexpr size_t VK_RELEASE_DATE_LEN = 20;
struct _QV_DRV_DRIVER_VERSION {
    char signature[12];  // "MORVATH"
    char osName[16];
    char osVersion[12];  // "%d.%d"
    char driverName[20];
    char driverVersion[VK_DRIVER_VERSION_LEN];
    char releaseDate[VK_RELEASE_DATE_LEN];
};
static_assert(sizeof(_QV_DRV_DRIVER_VERSION) == 112, "driver version record is 112 bytes");
static_assert(offsetof(_QV_DRV_DRIVER_VERSION, osName) == 12, "driver version layout");
static_assert(offsetof(_QV_DRV_DRIVER_VERSION, osVersion) == 28, "driver version layout");
static_assert(offsetof(_QV_DRV_DRIVER_VERSION, driverName) == 40, "driver version layout");
static_assert(offsetof(_QV_DRV_DRIVER_VERSION, driverVersion) == 60, "driver version layout");
static_assert(offsetof(_QV_DRV_DRIVER_VERSION, releaseDate) == 92, "driver version layout");

#pragma pack(pop)

namespace __QVK_VELTOLIB__ {

constexpr size_t VK_SYSFS_PATH_LEN = 256;

// ---- kernel and detection ------------------------------------------------------------------
int vk_get_kernel_version(int* major, int* minor);
// 1 when the kernel is major.minor or later, 0 when older, -1 when its version is unreadable.
int vk_check_kernel_version(int major, int minor);
// Sets bit 0 of the system's osFlags when the kernel is 2.5+ and the scsi_host class exists.
// 0, or 0x8017 when the kernel version cannot be read.
uint32_t vk_set_sysfs_present();
int isVmKernel();

// ---- paths and attributes ------------------------------------------------------------------
// SYSFS_PATH (or "/sys") without trailing '/': 0, or -1 for a null buffer, length 0 or no room.
int vk_get_sysfs_mnt_path(char* buf, size_t len);
// mount + "/class/" + name or + "/bus/" + name into buf (VK_SYSFS_PATH_LEN bytes); 0 or 0x8021
// when it cannot be built or is not a directory.
uint32_t vk_get_sysfs_class_path(char* buf, const char* name);
uint32_t vk_get_sysfs_bus_path(char* buf, const char* name);
// 0 for yes, 1 for no (also for a null path or a failing lstat).
int vk_is_path_dir(const char* path);   // directory or symbolic link
int vk_is_path_file(const char* path);  // regular file
int vk_is_path_link(const char* path);  // symbolic link
// Bytes read (at most len), or -1.
int vk_read_attribute(const char* path, char* buf, size_t len);
// len, or -1 when the file cannot be opened or fewer bytes were written.
int vk_write_attribute(const char* path, const char* buf, size_t len);
// Resolves a sysfs symbolic link against the link's own path; 0 or -1.
int vk_get_sysfs_link(const char* path, char* out, size_t outLen);
// The last component of path; 0 or -1 (no '/').
int vk_get_name_from_path(const char* path, char* out, size_t outLen);
// Directory-scan filter: names not beginning with '.'.
int filter(const struct dirent* entry);

// ---- driver information --------------------------------------------------------------------
// out is the 32-byte driverVersion / 20-byte releaseDate field. 0 or 0x8021 (sysfs).
uint32_t vk_sysfs_get_driver_version(uint8_t* out, int group);
uint32_t vk_sysfs_get_release_date(uint8_t* out, int group);
// Always 0; a missing file is logged and leaves out as it was.
uint32_t vk_proc_get_driver_version(uint8_t* out, int group);
uint32_t vk_proc_get_release_date(uint8_t* out, int group);
// Fills interruptVector and pciConfigSpace of the device with info's bus/device/function.
// 0, 0x8015 or 0x8021.
uint32_t vk_sysfs_get_pci_info(_QV_DRV_PCI_INFORMATION* info);
// The adapter map from /proc (hba_map) in alphabetical order of host names; always 0. Also reads
// the driver's event polling support into the group.
uint32_t vk_proc_get_adapter_map(VK_ADAPTER_MAP* map, uint32_t* count, int group);

// ---- OS device changes ---------------------------------------------------------------------
// SCSI addresses of the OS disks withdrawn by one delete or clear, for putting them back when
// the firmware then refuses the change.
struct WithdrawnLds {
    uint32_t count = 0;
    _SCSI_ADDRESS devices[VK_MAX_OS_DRIVES] = {};
};

// op 1 add the logical drives (scan thread), 2 remove all, 3 remove targetId. Status as below.
uint32_t ExposeLdsToOs(uint32_t ctrlId, uint16_t targetId, int op);
// ExposeLdsToOs for ops 2 and 3 that also records what it removed in withdrawn (may be null).
uint32_t WithdrawLdsFromOs(uint32_t ctrlId, uint16_t targetId, int op, WithdrawnLds* withdrawn);
// Adds the recorded disks back through "/proc/scsi/scsi"; 0, or 0x8024 when it cannot be opened.
uint32_t RestoreWithdrawnLds(const WithdrawnLds& withdrawn);
// 0, 0x800A, 0x8019 or 0x8024.
uint32_t vk_proc_add_new_ld(int ctrlId, int ldCount);
// 0, 0x8019, 0x8024 or a failing name/address step's status. removed (may be null) receives the
// SCSI address written to /proc.
uint32_t vk_proc_delete_ld(int targetId, const _VK_DRIVE_DISTRIBUTION_T* mapping, _SCSI_ADDRESS* removed = nullptr);

// ---- further sysfs services ----------------------------------------------------------------
uint32_t vk_sysfs_scan_for_new_devices(int ctrlId);
// op 1 delete the logical drive's SCSI device, op 2 copy its 16-byte device name into out.
uint32_t vk_sysfs_existing_device_operations(int ctrlId, int targetId, char* out, int op);
uint32_t vk_oper_reset_config(int ctrlId, const uint8_t* ldList);
// "/dev/<name>" of the block device below a SCSI device directory into out (16 bytes); 0 or 1.
int vk_get_sysfs_device_name(const char* path, char* out, const char* sub);
uint32_t vk_sysfs_get_attr_value_for_flagname(uint8_t& value, const char* name, int group);
uint32_t GetBDFfromBusId(uint32_t& bus, uint8_t& device, uint8_t& function, const char* busId);

}  // namespace __QVK_VELTOLIB__
