// sysfs and /proc services of the card library.
#include "cardlib/os/SysfsProc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/events/EventMonitor.h"
#include "cardlib/os/OsSeams.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr const char* PROC_SCSI_SCSI = "/proc/scsi/scsi";
constexpr const char* PROC_VMWARE_VERSION = "/proc/vmware/version";
constexpr const char* PROC_SUPPORT_POLL = "/proc/bus/pci/drivers/quorvan_sas/support_poll_for_event";
constexpr int LD_CHANNEL = 2;
constexpr size_t PROC_READ_LEN = 256;
constexpr int DEVICE_OP_PASSES = 15;

_VK_CTRL_GROUP* groupAt(int group)
{
    return group >= 0 && group < VK_CTRL_GROUP_COUNT ? &ctrlGroups[group] : nullptr;
}

// Bounded "a" + "b" + "c" into a VK_SYSFS_PATH_LEN buffer; false when it does not fit.
bool joinPath(char* out, const std::string& text)
{
    if (text.size() >= VK_SYSFS_PATH_LEN) {
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Sorted names of a directory, without names beginning with '.'. false when it cannot be listed.
bool listDirectory(const std::string& path, std::vector<std::string>& names)
{
    struct dirent** entries = nullptr;
    int n = ::scandir(path.c_str(), &entries, filter, alphasort);
    if (n < 0) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        names.emplace_back(entries[i]->d_name);
        std::free(entries[i]);
    }
    std::free(entries);
    return true;
}

bool isDecimal(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Reads a small decimal file; false when it cannot be opened or holds no number.
bool readDecimalFile(const std::string& path, unsigned long& value)
{
    char text[64] = {};
    if (vk_read_attribute(path.c_str(), text, sizeof(text) - 1) <= 0) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text;
}

// Writes one line to /proc/scsi/scsi: true when the file opened (a failing write is only logged).
bool writeProcScsi(const char* line)
{
    std::string path = hostPath(PROC_SCSI_SCSI);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        DebugLog("writeProcScsi: failed to open %s, errno %d", path.c_str(), errno);
        return false;
    }
    size_t length = std::strlen(line);
    ssize_t written = ::write(fd, line, length);
    if (written != static_cast<ssize_t>(length)) {
        DebugLog("writeProcScsi: write of \"%s\" failed, errno %d", line, errno);
    }
    ::close(fd);
    return true;
}

uint32_t readDriverText(const _VK_CTRL_GROUP* g, const char* attribute, uint8_t* out, size_t length)
{
    if (g == nullptr || g->sysfsDriverPath == nullptr) {
        return VK_ERR_SYSFS_FAILED;
    }
    std::string path = hostPath(g->sysfsDriverPath) + attribute;
    char text[VK_DRIVER_VERSION_LEN + 1] = {};
    if (vk_read_attribute(path.c_str(), text, length) < 0) {
        DebugLog("vk_sysfs_get_driver_info: failed to read %s", path.c_str());
        return VK_ERR_SYSFS_FAILED;
    }
    std::memcpy(out, text, length);
    return 0;
}

uint32_t readProcText(const _VK_CTRL_GROUP* g, const char* attribute, uint8_t* out, size_t length)
{
    if (g == nullptr || g->procPath == nullptr) {
        return 0;
    }
    std::string path = hostPath(g->procPath) + "/" + attribute;
    char text[PROC_READ_LEN + 1] = {};
    if (vk_read_attribute(path.c_str(), text, PROC_READ_LEN) < 0) {
        DebugLog("vk_proc_get_driver_info: failed to open %s", path.c_str());
        return 0;
    }
    std::memcpy(out, text, length);
    return 0;
}

}  // namespace

// ---- kernel and detection ------------------------------------------------------------------

int vk_get_kernel_version(int* major, int* minor)
{
    std::string release;
    if (major == nullptr || minor == nullptr || !kernelRelease(release)) {
        return -1;
    }
    size_t dot = release.find('.');
    if (dot == std::string::npos) {
        DebugLog("vk_get_kernel_version: kernel version has no dots!!");
        return -1;
    }
    *major = std::atoi(release.c_str());
    *minor = std::atoi(release.c_str() + dot + 1);
    return 0;
}

int vk_check_kernel_version(int major, int minor)
{
    int runningMajor = 0;
    int runningMinor = 0;
    if (vk_get_kernel_version(&runningMajor, &runningMinor) != 0) {
        return -1;
    }
    bool older = runningMajor < major || (runningMajor == major && runningMinor < minor);
    return older ? 0 : 1;
}

uint32_t vk_set_sysfs_present()
{
    gVKSystem.osFlags.fetch_and(~VK_OS_FLAG_SYSFS);
    int check = vk_check_kernel_version(2, 5);
    if (check < 0) {
        return VK_ERR_OS_CALL_FAILED;
    }
    char path[VK_SYSFS_PATH_LEN];
    if (check == 1 && vk_get_sysfs_class_path(path, "scsi_host") == 0) {
        gVKSystem.osFlags.fetch_or(VK_OS_FLAG_SYSFS);
    }
    return 0;
}

int isVmKernel()
{
    return ::access(hostPath(PROC_VMWARE_VERSION).c_str(), F_OK) == 0 ? 1 : 0;
}

// ---- paths and attributes ------------------------------------------------------------------

int vk_get_sysfs_mnt_path(char* buf, size_t len)
{
    if (buf == nullptr || len == 0) {
        return -1;
    }
    std::memset(buf, 0, len);
    const char* env = std::getenv("SYSFS_PATH");
    std::string mount = env != nullptr ? env : "/sys";
    while (!mount.empty() && mount.back() == '/') {
        mount.pop_back();
    }
    if (mount.size() >= len) {
        return -1;
    }
    std::memcpy(buf, mount.c_str(), mount.size());
    return 0;
}

uint32_t vk_get_sysfs_class_path(char* buf, const char* name)
{
    char mount[VK_SYSFS_PATH_LEN];
    if (buf == nullptr || name == nullptr || vk_get_sysfs_mnt_path(mount, sizeof(mount)) != 0 ||
        !joinPath(buf, std::string(mount) + "/class/" + name) || vk_is_path_dir(buf) != 0) {
        return VK_ERR_SYSFS_FAILED;
    }
    return 0;
}

uint32_t vk_get_sysfs_bus_path(char* buf, const char* name)
{
    char mount[VK_SYSFS_PATH_LEN];
    if (buf == nullptr || name == nullptr || vk_get_sysfs_mnt_path(mount, sizeof(mount)) != 0 ||
        !joinPath(buf, std::string(mount) + "/bus/" + name) || vk_is_path_dir(buf) != 0) {
        return VK_ERR_SYSFS_FAILED;
    }
    return 0;
}

int vk_is_path_dir(const char* path)
{
    struct stat st {};
    if (path == nullptr || ::lstat(path, &st) != 0) {
        return 1;
    }
    return S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : 1;
}

int vk_is_path_file(const char* path)
{
    struct stat st {};
    if (path == nullptr || ::lstat(path, &st) != 0) {
        return 1;
    }
    return S_ISREG(st.st_mode) ? 0 : 1;
}

int vk_is_path_link(const char* path)
{
    struct stat st {};
    if (path == nullptr || ::lstat(path, &st) != 0) {
        return 1;
    }
    return S_ISLNK(st.st_mode) ? 0 : 1;
}

int vk_read_attribute(const char* path, char* buf, size_t len)
{
    if (path == nullptr || buf == nullptr) {
        return -1;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ssize_t got;
    do {
        got = ::read(fd, buf, len);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got < 0 ? -1 : static_cast<int>(got);
}

int vk_write_attribute(const char* path, const char* buf, size_t len)
{
    if (path == nullptr || buf == nullptr) {
        return -1;
    }
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ssize_t written;
    do {
        written = ::write(fd, buf, len);
    } while (written < 0 && errno == EINTR);
    ::close(fd);
    return written == static_cast<ssize_t>(len) ? static_cast<int>(len) : -1;
}

int vk_get_sysfs_link(const char* path, char* out, size_t outLen)
{
    if (path == nullptr || out == nullptr || outLen == 0) {
        return -1;
    }
    char target[VK_SYSFS_PATH_LEN + 1] = {};
    ssize_t got = ::readlink(path, target, VK_SYSFS_PATH_LEN);
    if (got <= 0) {
        return -1;
    }
    std::string result;
    if (target[0] != '.') {
        result = target;  // an absolute (or plain) target is already the answer
    } else {
        // k = the '/' characters of the leading run of '.' and '/': the parent steps.
        size_t run = 0;
        size_t steps = 0;
        while (target[run] == '.' || target[run] == '/') {
            if (target[run] == '/') {
                ++steps;
            }
            ++run;
        }
        // Drop the link's own name and one component per parent step.
        std::string base(path);
        for (size_t i = 0; i < steps + 1; ++i) {
            size_t slash = base.find_last_of('/');
            base = slash == std::string::npos ? std::string() : base.substr(0, slash);
        }
        // The rest of the target from the '/' before its first name.
        size_t restStart = run > 0 ? run - 1 : 0;
        result = base + std::string(target + restStart);
    }
    size_t copy = result.size() < outLen - 1 ? result.size() : outLen - 1;
    std::memcpy(out, result.c_str(), copy);
    out[copy] = '\0';
    return 0;
}

int vk_get_name_from_path(const char* path, char* out, size_t outLen)
{
    if (path == nullptr || out == nullptr || outLen == 0) {
        return -1;
    }
    std::string text(path);
    if (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    size_t slash = text.find_last_of('/');
    if (slash == std::string::npos) {
        return -1;
    }
    std::string name = text.substr(slash + 1);
    size_t copy = name.size() < outLen - 1 ? name.size() : outLen - 1;
    std::memcpy(out, name.c_str(), copy);
    out[copy] = '\0';
    return 0;
}

int filter(const struct dirent* entry) { return entry != nullptr && entry->d_name[0] != '.'; }

// ---- driver information --------------------------------------------------------------------

uint32_t vk_sysfs_get_driver_version(uint8_t* out, int group)
{
    return readDriverText(groupAt(group), "version", out, VK_DRIVER_VERSION_LEN);
}

uint32_t vk_sysfs_get_release_date(uint8_t* out, int group)
{
    return readDriverText(groupAt(group), "release_date", out, VK_RELEASE_DATE_LEN);
}

uint32_t vk_proc_get_driver_version(uint8_t* out, int group)
{
    return readProcText(groupAt(group), "version", out, VK_DRIVER_VERSION_LEN);
}

uint32_t vk_proc_get_release_date(uint8_t* out, int group)
{
    return readProcText(groupAt(group), "release_date", out, VK_RELEASE_DATE_LEN);
}

uint32_t vk_sysfs_get_pci_info(_QV_DRV_PCI_INFORMATION* info)
{
    char devices[VK_SYSFS_PATH_LEN];
    if (info == nullptr || vk_get_sysfs_bus_path(devices, "pci") != 0 ||
        !joinPath(devices, std::string(devices) + "/devices")) {
        return VK_ERR_SYSFS_FAILED;
    }
    DIR* dir = ::opendir(devices);
    if (dir == nullptr) {
        return VK_ERR_SYSFS_FAILED;
    }
    long page = ::sysconf(_SC_PAGESIZE);
    size_t pageSize = page > 0 ? static_cast<size_t>(page) : 4096;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[pageSize + 1]);
    if (!buffer) {
        ::closedir(dir);
        return VK_ERR_OUT_OF_MEMORY;
    }
    std::string device;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        std::string linkPath = std::string(devices) + "/" + entry->d_name;
        char target[VK_SYSFS_PATH_LEN];
        char name[VK_SYSFS_PATH_LEN];
        if (vk_is_path_link(linkPath.c_str()) != 0 || vk_get_sysfs_link(linkPath.c_str(), target, sizeof(target)) != 0 ||
            vk_get_name_from_path(target, name, sizeof(name)) != 0) {
            continue;
        }
        unsigned int domain = 0, bus = 0, dev = 0, fn = 0;
        if (std::sscanf(name, "%x:%x:%x.%x", &domain, &bus, &dev, &fn) != 4) {
            continue;
        }
        if (bus == info->bus && dev == info->device && fn == info->function) {
            device = target;
            break;
        }
    }
    ::closedir(dir);
    if (device.empty()) {
        return VK_ERR_SYSFS_FAILED;
    }
    std::string irq = device + "/irq";
    if (vk_is_path_file(irq.c_str()) == 0) {
        std::memset(buffer.get(), 0, pageSize + 1);
        if (vk_read_attribute(irq.c_str(), buffer.get(), pageSize) < 0) {
            return VK_ERR_SYSFS_FAILED;
        }
        info->interruptVector = static_cast<uint8_t>(std::strtoul(buffer.get(), nullptr, 10));
    }
    std::string config = device + "/config";
    if (vk_is_path_file(config.c_str()) == 0) {
        int got = vk_read_attribute(config.c_str(), buffer.get(), pageSize);
        if (got < 0) {
            return VK_ERR_SYSFS_FAILED;
        }
        if (got > static_cast<int>(VK_PCI_CONFIG_SPACE_SIZE) - 1) {
            std::memcpy(info->pciConfigSpace, buffer.get(), VK_PCI_CONFIG_SPACE_SIZE);
        } else {
            DebugLog("PCI config space buffer from sysfs not complete, len %d", got);
        }
    }
    return 0;
}

uint32_t vk_proc_get_adapter_map(VK_ADAPTER_MAP* map, uint32_t* count, int group)
{
    *count = 0;
    _VK_CTRL_GROUP* g = groupAt(group);
    if (g == nullptr || g->procPath == nullptr) {
        return 0;
    }
    std::string hbaMap = hostPath(g->procPath) + "/hba_map";
    std::vector<std::string> names;
    if (!listDirectory(hbaMap, names)) {
        DebugLog("vk_proc_get_adapter_map: failed to list %s", hbaMap.c_str());
    }
    uint32_t filled = 0;
    for (const std::string& name : names) {
        if (filled >= VK_MAX_ADAPTERS) {
            break;
        }
        // Only host numbers name adapters; any other entry would be read as host 0.
        if (!isDecimal(name) || name.size() > 5) {
            continue;
        }
        int host = std::atoi(name.c_str());
        std::string path = hbaMap + "/" + std::to_string(host) + "/bus_devfn";
        unsigned long value = 0;
        if (!readDecimalFile(path, value)) {
            DebugLog("vk_proc_get_adapter_map: failed to open %s", path.c_str());
            continue;
        }
        VK_ADAPTER_MAP& entry = map[filled++];
        entry.hostNo = static_cast<uint16_t>(host);
        entry.function = static_cast<uint8_t>(value);
        entry.device = static_cast<uint8_t>(value >> 8);
        entry.bus = static_cast<uint8_t>(value >> 16);
        entry.reserved = 0;
    }
    *count = filled;
    unsigned long poll = 0;
    if (readDecimalFile(hostPath(PROC_SUPPORT_POLL), poll)) {
        g->driverSupportPollForEvent = static_cast<uint8_t>(poll);
    } else {
        DebugLog("vk_proc_get_adapter_map: failed to open %s", PROC_SUPPORT_POLL);
    }
    return 0;
}

// ---- OS device changes ---------------------------------------------------------------------

uint32_t vk_proc_delete_ld(int targetId, const _VK_DRIVE_DISTRIBUTION_T* mapping, _SCSI_ADDRESS* removed)
{
    if (mapping == nullptr) {
        return VK_ERR_INVALID_PARAM;
    }
    uint32_t count = mapping->count < VK_MAX_OS_DRIVES ? mapping->count : static_cast<uint32_t>(VK_MAX_OS_DRIVES);
    const _VK_OS_DRIVE_T* entry = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        if (mapping->drives[i].number == static_cast<uint32_t>(targetId)) {
            entry = &mapping->drives[i];
            break;
        }
    }
    if (entry == nullptr) {
        DebugLog("vk_proc_delete_ld: no OS disk for target %d", targetId);
        return VK_ERR_INVALID_PARAM;
    }
    _SCSI_ADDRESS address{};
    char path[VK_OS_DEVICE_PATH_LEN] = {};
    int rc = GetDeviceSCSIAddress(static_cast<int>(entry->osDriveNumber), &address, path);
    if (rc != 0) {
        return static_cast<uint32_t>(rc);
    }
    char line[96];
    std::snprintf(line, sizeof(line), "scsi remove-single-device %d %d %d %d\n", address.portNumber, address.pathId,
                  address.targetId, address.lun);
    if (!writeProcScsi(line)) {
        return VK_ERR_OS_DEVICE_OP_FAILED;
    }
    if (removed != nullptr) {
        *removed = address;
    }
    return 0;
}

uint32_t WithdrawLdsFromOs(uint32_t ctrlId, uint16_t targetId, int op, WithdrawnLds* withdrawn)
{
    if (withdrawn != nullptr) {
        withdrawn->count = 0;
    }
    if (SystemSimulationMode()) {
        return 0;
    }
    uint8_t list[QV_LD_LIST_SIZE];
    uint32_t status = ReadLdList(ctrlId, list);
    if (status != 0) {
        return status;
    }
    uint32_t ldCount = ldListCount(list);
    if (ldCount == 0) {
        DebugLog("ExposeLdsToOs: No config exists!!");
        return VK_ERR_INVALID_PARAM;
    }
    if (op == 1) {
        VK_SCAN_THREAD_ARGS_T args{ctrlId, ldCount};
        VKCreateScanThread(args);
        return 0;
    }
    if (op != 2 && op != 3) {
        return 0;
    }
    std::unique_ptr<_VK_DRIVE_DISTRIBUTION_T> mapping(new (std::nothrow) _VK_DRIVE_DISTRIBUTION_T());
    if (!mapping) {
        return VK_ERR_OUT_OF_MEMORY;
    }
    status = GetLDDistributionFunc(ctrlId, mapping.get(), 0, 0);
    if (status != 0 && status != VK_ERR_OS_DRIVE_MISMATCH) {
        return status;
    }
    auto removeOne = [&](int target) {
        _SCSI_ADDRESS address{};
        uint32_t rc = vk_proc_delete_ld(target, mapping.get(), &address);
        if (rc == 0 && withdrawn != nullptr && withdrawn->count < VK_MAX_OS_DRIVES) {
            withdrawn->devices[withdrawn->count++] = address;
        }
        return rc;
    };
    if (op == 3) {
        return removeOne(targetId);
    }
    status = 0;
    for (uint32_t i = 0; i < ldCount; ++i) {
        status = removeOne(ldListTarget(list, i));
    }
    return status;
}

uint32_t ExposeLdsToOs(uint32_t ctrlId, uint16_t targetId, int op)
{
    return WithdrawLdsFromOs(ctrlId, targetId, op, nullptr);
}

uint32_t RestoreWithdrawnLds(const WithdrawnLds& withdrawn)
{
    uint32_t status = 0;
    uint32_t count = withdrawn.count < VK_MAX_OS_DRIVES ? withdrawn.count : static_cast<uint32_t>(VK_MAX_OS_DRIVES);
    for (uint32_t i = 0; i < count; ++i) {
        const _SCSI_ADDRESS& a = withdrawn.devices[i];
        char line[96];
        std::snprintf(line, sizeof(line), "scsi add-single-device %d %d %d %d\n", a.portNumber, a.pathId, a.targetId,
                      a.lun);
        DebugLog("RestoreWithdrawnLds: adding back host %d channel %d target %d lun %d", a.portNumber, a.pathId,
                 a.targetId, a.lun);
        if (!writeProcScsi(line)) {
            status = VK_ERR_OS_DEVICE_OP_FAILED;
        }
    }
    return status;
}

uint32_t vk_proc_add_new_ld(int ctrlId, int ldCount)
{
    CVKCtrl* ctrl = gVKSystem.GetCtrl(static_cast<uint32_t>(ctrlId));
    if (ctrl == nullptr || ctrl->group == nullptr || ctrl->group->procPath == nullptr) {
        return VK_ERR_INVALID_CTRL;
    }
    uint32_t hostNo = ctrl->hostNo;
    std::vector<std::string> names;
    if (!listDirectory(hostPath(ctrl->group->procPath) + "/hba_map", names) || names.empty()) {
        return VK_ERR_INVALID_PARAM;
    }
    uint32_t status = VK_ERR_OS_DEVICE_OP_FAILED;
    for (const std::string& name : names) {
        if (!isDecimal(name) || std::strtoul(name.c_str(), nullptr, 10) != hostNo || ldCount < 1) {
            continue;
        }
        bool opened = false;
        for (int t = 0; t < ldCount; ++t) {
            char line[96];
            std::snprintf(line, sizeof(line), "scsi add-single-device %u %d %d %d\n", hostNo, LD_CHANNEL, t, 0);
            opened = writeProcScsi(line) || opened;
        }
        if (opened) {
            status = 0;
            break;
        }
    }
    return status;
}

// ---- further sysfs services ----------------------------------------------------------------

uint32_t vk_sysfs_scan_for_new_devices(int ctrlId)
{
    CVKCtrl* ctrl = gVKSystem.GetCtrl(static_cast<uint32_t>(ctrlId));
    if (ctrl == nullptr) {
        return VK_ERR_INVALID_CTRL;
    }
    if (ctrl->group != nullptr && ctrl->group->driverSupportScan != 0) {
        DebugLog("vk_sysfs_scan_for_new_devices: VK doesn't do anything;  driver will intimate kernel to rescan ");
        return 0;
    }
    char classPath[VK_SYSFS_PATH_LEN];
    if (vk_get_sysfs_class_path(classPath, "scsi_host") != 0) {
        return VK_ERR_SYSFS_FAILED;
    }
    std::vector<std::string> names;
    if (!listDirectory(classPath, names)) {
        return VK_ERR_SYSFS_FAILED;
    }
    for (const std::string& name : names) {
        unsigned int host = 0;
        if (std::sscanf(name.c_str(), "host%u", &host) != 1 || host != ctrl->hostNo) {
            continue;
        }
        std::string entry = std::string(classPath) + "/" + name;
        std::string scan = entry + "/scan";
        if (vk_is_path_dir(entry.c_str()) != 0 || vk_is_path_file(scan.c_str()) != 0) {
            return VK_ERR_SYSFS_FAILED;
        }
        return vk_write_attribute(scan.c_str(), "- - -", 5) == 5 ? 0 : VK_ERR_SYSFS_FAILED;
    }
    return VK_ERR_SYSFS_FAILED;
}

int vk_get_sysfs_device_name(const char* path, char* out, const char* sub)
{
    if (path == nullptr || out == nullptr || sub == nullptr || vk_is_path_dir(path) != 0) {
        return -1;
    }
    std::string link = std::string(path) + "/" + sub;
    char target[VK_SYSFS_PATH_LEN];
    char name[VK_SYSFS_PATH_LEN];
    if (vk_is_path_link(link.c_str()) != 0 || vk_get_sysfs_link(link.c_str(), target, sizeof(target)) != 0 ||
        vk_get_name_from_path(target, name, sizeof(name)) != 0) {
        return 1;
    }
    // The name comes from a link target: "." or ".." would name /dev itself or its parent.
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return 1;
    }
    std::string device = std::string("/dev/") + name;
    if (device.size() >= VK_OS_DEVICE_NAME_LEN) {
        return 1;
    }
    std::memset(out, 0, VK_OS_DEVICE_NAME_LEN);
    std::memcpy(out, device.c_str(), device.size());
    OsDevicePortIntf& port = osDevicePort();
    int fd = port.openDevice(out, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return 1;
    }
    port.closeDevice(fd);
    return 0;
}

uint32_t vk_sysfs_existing_device_operations(int ctrlId, int targetId, char* out, int op)
{
    uint8_t ldVpd[VK_VPD83_SIZE] = {};
    uint32_t status = GetLdVpd83(static_cast<uint32_t>(ctrlId), static_cast<uint32_t>(targetId), ldVpd);
    if (status != 0) {
        return status;
    }
    CVKCtrl* ctrl = gVKSystem.GetCtrl(static_cast<uint32_t>(ctrlId));
    bool driverScans = ctrl != nullptr && ctrl->group != nullptr && ctrl->group->driverSupportScan != 0;
    for (int pass = 0; pass < DEVICE_OP_PASSES; ++pass) {
        if (pass > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(osDriveRetryDelayMs()));
        }
        char devices[VK_SYSFS_PATH_LEN];
        if (vk_get_sysfs_bus_path(devices, "scsi") != 0 || !joinPath(devices, std::string(devices) + "/devices")) {
            return VK_ERR_SYSFS_FAILED;
        }
        std::vector<std::string> names;
        if (!listDirectory(devices, names)) {
            return VK_ERR_SYSFS_FAILED;
        }
        for (const std::string& name : names) {
            std::string link = std::string(devices) + "/" + name;
            char target[VK_SYSFS_PATH_LEN];
            char device[VK_OS_DEVICE_NAME_LEN] = {};
            if (vk_is_path_link(link.c_str()) != 0 || vk_get_sysfs_link(link.c_str(), target, sizeof(target)) != 0 ||
                vk_get_sysfs_device_name(target, device, "block") != 0) {
                continue;
            }
            uint8_t osVpd[VK_VPD83_SIZE] = {};
            if (FireSCSIInquiryByDevName(device, 0x83, VK_VPD83_SIZE, osVpd) != 0 || !Vpd83Matches(osVpd, ldVpd)) {
                continue;
            }
            if (op == 1) {
                if (driverScans) {
                    DebugLog("Driver will do scan for delete; so VK will not do");
                } else {
                    std::string del = std::string(target) + "/delete";
                    vk_write_attribute(del.c_str(), "1", 1);
                }
            } else if (op == 2 && out != nullptr) {
                std::memcpy(out, device, VK_OS_DEVICE_NAME_LEN);
            }
            return 0;
        }
    }
    return VK_ERR_SYSFS_FAILED;
}

uint32_t vk_oper_reset_config(int ctrlId, const uint8_t* ldList)
{
    if (ldList == nullptr) {
        return VK_ERR_NULL_POINTER;
    }
    uint32_t result = 0;
    uint32_t count = ldListCount(ldList);
    for (uint32_t i = 0; i < count; ++i) {
        result |= vk_sysfs_existing_device_operations(ctrlId, ldListTarget(ldList, i), nullptr, 1);
    }
    return result;
}

uint32_t vk_sysfs_get_attr_value_for_flagname(uint8_t& value, const char* name, int group)
{
    _VK_CTRL_GROUP* g = groupAt(group);
    if (g == nullptr || g->sysfsDriverPath == nullptr || name == nullptr) {
        return VK_ERR_SYSFS_FAILED;
    }
    std::string path = hostPath(g->sysfsDriverPath) + name;
    char text[2] = {};
    if (vk_read_attribute(path.c_str(), text, 1) != 1) {
        return VK_ERR_SYSFS_FAILED;
    }
    value = static_cast<uint8_t>(std::strtoul(text, nullptr, 10));
    return 0;
}

uint32_t GetBDFfromBusId(uint32_t& bus, uint8_t& device, uint8_t& function, const char* busId)
{
    if (busId == nullptr) {
        return VK_ERR_NULL_POINTER;
    }
    unsigned int b = 0, d = 0, f = 0;
    if (std::sscanf(busId, "%*x:%x:%x.%x", &b, &d, &f) >= 1) {
        bus = b;
        device = static_cast<uint8_t>(d);
        function = static_cast<uint8_t>(f);
    }
    return 0;
}

}  // namespace __QVK_VELTOLIB__
