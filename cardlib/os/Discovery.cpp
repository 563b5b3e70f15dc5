// Controller discovery and the driver's device node.
#include "cardlib/os/Discovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "cardlib/core/CoreAccess.h"
#include "cardlib/os/OsSeams.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/transport/OsPort.h"
#include "cardlib/transport/VkTransport.h"

namespace __QVK_VELTOLIB__ {

namespace {

// Builds the controller table at start-up and answers the two commands about the driver side of a
// controller. DiscoverCtrl leads the start-up path: it has the device node checked or recreated,
// opens it into the group's handle, fetches an adapter map and turns map entries into controller
// records. The map's order decides the controller ids, which is why the sysfs reader sorts it. The
// command handlers run later and depend on that table, taking the PCI location or the driver group
// from the record of the packet's controller.
constexpr const char* PROC_DEVICES = "/proc/devices";
constexpr size_t PROC_DEVICES_LINE = 80;
constexpr uint32_t DRIVER_NOT_LOADED = 19;  // ENODEV
constexpr unsigned int DEVICE_NODE_MODE = 0400;
constexpr size_t PROC_NAME_LEN = 32;
// _QV_CTRL_INFO byte 2024 bit 5: the extended logical-drive mailbox layout.
constexpr uint8_t CTRL_INFO_EXT_LD = 0x20;

// Reads the host number and PCI address from a resolved "<...>/<domain:bus:dev.fn>/hostN" path.
bool parseHostPath(const std::string& resolved, VK_ADAPTER_MAP& entry)
{
    // For ".../0000:02:00.0/host4" the last component gives host 4 and the one before it bus 2,
    // device 0, function 0. A path such as "/host4" has no parent component and is refused here,
    // which also keeps last - 1 below from wrapping around.
    size_t last = resolved.find_last_of('/');
    if (last == std::string::npos || last == 0) {
        return false;
    }
    size_t previous = resolved.find_last_of('/', last - 1);
    std::string hostName = resolved.substr(last + 1);
    std::string pciName = resolved.substr(previous == std::string::npos ? 0 : previous + 1,
                                          last - (previous == std::string::npos ? 0 : previous + 1));
    unsigned int host = 0;
    char extra = 0;
    // The %c catches trailing text: "host4" converts one item and passes, "host4x" converts two
    // and is refused. The range check keeps the later cast to 16 bits from changing the number.
    if (std::sscanf(hostName.c_str(), "host%u%c", &host, &extra) != 1 || host > UINT16_MAX) {
        return false;
    }
    unsigned int domain = 0, bus = 0, device = 0, function = 0;
    if (std::sscanf(pciName.c_str(), "%x:%x:%x.%x", &domain, &bus, &device, &function) != 4) {
        return false;
    }
    // The domain is only logged. The entry is written from here on, after both parts have parsed,
    // so a false return leaves it untouched.
    DebugLog("vk_get_adapter_map: domain %x", domain);
    entry.hostNo = static_cast<uint16_t>(host);
    entry.bus = static_cast<uint8_t>(bus);
    entry.device = static_cast<uint8_t>(device);
    entry.function = static_cast<uint8_t>(function);
    entry.reserved = 0;
    return true;
}

// Copies at most size characters of text into a NUL-padded field of size bytes.
void putText(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    // Text that fills the field exactly gets no terminating NUL, so readers of such fields must
    // bound the length themselves.
    std::strncpy(field, text, size);
}

}  // namespace

uint32_t SetupDevNode(_VK_CTRL_GROUP* group)
{
    std::string devices = hostPath(PROC_DEVICES);
    FILE* file = std::fopen(devices.c_str(), "re");
    if (file == nullptr) {
        // errno is saved first, because the log call may change it before it is returned.
        int error = errno;
        DebugLog("SetupDevNode: Failed to open handle to /proc/devices");
        return static_cast<uint32_t>(error);
    }
    unsigned int major = 0;
    char line[PROC_DEVICES_LINE + 1];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        // A line looks like "240 name": strtoul skips leading blanks and stops at the name. The
        // test is a substring search and the first line that contains the name wins.
        if (std::strstr(line, group->ioctlName) != nullptr) {
            major = static_cast<unsigned int>(std::strtoul(line, nullptr, 10));
            break;
        }
    }
    std::fclose(file);
    // Zero means that no line matched, so no node is created for a driver without a major number.
    if (major == 0) {
        DebugLog("SetupDevNode: driver doesn't seem to be loaded");
        return DRIVER_NOT_LOADED;
    }
    std::string node = hostPath(group->deviceNode);
    DevNodePortIntf& port = devNodePort();
    if (::access(node.c_str(), R_OK) == 0) {
        unsigned int nodeMajor = 0;
        int error = port.statNode(node.c_str(), nodeMajor);
        if (error != 0) {
            DebugLog("SetupDevNode: stat failed");
            return static_cast<uint32_t>(error);
        }
        // A dynamically assigned major can differ after the driver is loaded again, and a node
        // left from before would then lead to another driver or to none. Only a node with the
        // current major is kept; another one has to be removed first, since mknod does not replace
        // an existing path.
        if (nodeMajor == major) {
            return 0;
        }
        DebugLog("SetupDevNode: stale device node major:%d, create new...", nodeMajor);
        error = port.removeNode(node.c_str());
        if (error != 0) {
            DebugLog("SetupDevNode: Failed to remove stale node");
            return static_cast<uint32_t>(error);
        }
    }
    int error = port.makeCharNode(node.c_str(), DEVICE_NODE_MODE, major, 0);
    if (error != 0) {
        DebugLog("SetupDevNode: mknod failed majornum %d", major);
        return static_cast<uint32_t>(error);
    }
    return 0;
}

// Appends the group's controllers to list and to the controller table. Each failure before the map
// is read becomes VK_ERR_NO_CTRL, so the exact cause is found only in the log. Once the node is
// open, the descriptor belongs to the group's handle: the later error returns leave it open, and
// the next discovery of the group closes it.
uint32_t DiscoverCtrl(_VK_CTRL_LIST_T* list, int groupIndex)
{
    if (list == nullptr || groupIndex < 0 || groupIndex >= VK_CTRL_GROUP_COUNT) {
        return VK_ERR_NO_CTRL;
    }
    _VK_CTRL_GROUP* group = &ctrlGroups[groupIndex];
    if (group->deviceNode == nullptr || group->handle == nullptr) {
        return VK_ERR_NO_CTRL;
    }
    DebugLog("QV -  DiscoverCtrl %s", group->deviceNode);
    if (SetupDevNode(group) != 0) {
        return VK_ERR_NO_CTRL;
    }
    std::string node = hostPath(group->deviceNode);
    int fd = osPort().open(node.c_str(), O_RDONLY);
    if (fd < 0) {
        DebugLog("DiscoverCtrl: Failed to open device node %s", group->deviceNode);
        return VK_ERR_NO_CTRL;
    }
    // A discovery repeated after a failed InitLib replaces the node opened the time before.
    if (*group->handle >= 0 && *group->handle != fd) {
        osPort().close(*group->handle);
    }
    *group->handle = fd;

    VK_ADAPTER_MAP map[VK_MAX_ADAPTERS] = {};
    uint32_t count = 0;
    uint32_t status = GetCtrlMap(map, &count, groupIndex);
    if (status != 0) {
        return status;
    }
    if (count == 0) {
        DebugLog("DiscoverCtrl: No controller found");
        return VK_ERR_NO_CTRL;
    }
    // Ids continue after the controllers already listed. With two in the list and three in the
    // map, the new ones get 2, 3 and 4, equal to their positions in ctrlIds.
    uint32_t firstId = static_cast<uint8_t>(list->count);
    for (uint32_t i = 0; i < count && list->count < VK_MAX_CTRLS; ++i) {
        CVKCtrl record;
        record.ctrlId = firstId + i;
        record.group = group;
        record.bus = map[i].bus;
        // Function goes into the top three bits and device into the low five: device 3, function 1
        // gives 0x23. Linux packs its own devfn the other way round (0x19 for the same address),
        // so the two forms must not be mixed.
        record.devFn = static_cast<uint8_t>((map[i].function << 5) | (map[i].device & 0x1F));
        record.hostNo = map[i].hostNo;
        record.present = 1;
        // The record enters the table before the first command is sent, because ReadCtrlInfo is
        // given nothing but the id.
        status = gVKSystem.AddCtrl(&record);
        if (status != 0) {
            DebugLog("DiscoverCtrl: VKInitMutex Failed %d", status);
            return status;
        }
        list->ctrlIds[list->count] = record.ctrlId;
        list->count = static_cast<uint16_t>(list->count + 1);

        uint8_t info[CTRL_INFO_SIZE];
        status = ReadCtrlInfo(record.ctrlId, info);
        if (status != 0) {
            gVKSystem.RemoveCtrl(record.ctrlId);
            DebugLog("DiscoverCtrl: AddCtrl verification - GetCtrlInfo failed for scsi port %d. rval 0x%X", list->count,
                     status);
            continue;
        }
        // The flag is set on the table's entry, looked up again by id, since the local record ends
        // with this loop pass.
        if (CVKCtrl* added = gVKSystem.GetCtrl(record.ctrlId)) {
            added->extLdSupport = (QV_LOAD_FIELD(info, _QV_CTRL_INFO, adapterOperations9) & CTRL_INFO_EXT_LD) != 0 ? 1 : 0;
        }
    }
    return 0;
}

uint32_t GetCtrlMap(VK_ADAPTER_MAP* map, uint32_t* count, int groupIndex)
{
    if ((SystemOsFlags() & VK_OS_FLAG_SYSFS) != 0) {
        return vk_get_adapter_map(map, count, groupIndex);
    }
    return vk_proc_get_adapter_map(map, count, groupIndex);
}

// Walks the scsi_host class and keeps the hosts whose proc_name matches the group's driver. An
// entry that fails a check is skipped without failing the call, so status 0 with a count of 0
// means that no host qualified.
uint32_t vk_get_adapter_map(VK_ADAPTER_MAP* map, uint32_t* count, int groupIndex)
{
    *count = 0;
    if (groupIndex < 0 || groupIndex >= VK_CTRL_GROUP_COUNT || ctrlGroups[groupIndex].driverName == nullptr) {
        return VK_ERR_SYSFS_FAILED;
    }
    const _VK_CTRL_GROUP& group = ctrlGroups[groupIndex];
    char classPath[VK_SYSFS_PATH_LEN];
    uint32_t status = vk_get_sysfs_class_path(classPath, "scsi_host");
    if (status != 0) {
        return status;
    }
    DebugLog("vk_get_adapter_map: classpath = %s", classPath);
    DIR* dir = ::opendir(classPath);
    if (dir == nullptr) {
        return VK_ERR_SYSFS_FAILED;
    }
    uint32_t filled = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        std::string hostDir = std::string(classPath) + "/" + entry->d_name;
        std::string procName = hostDir + "/proc_name";
        std::string deviceLink = hostDir + "/device";
        if (hostDir.size() >= VK_SYSFS_PATH_LEN || procName.size() >= VK_SYSFS_PATH_LEN ||
            deviceLink.size() >= VK_SYSFS_PATH_LEN) {
            continue;
        }
        // The vk_is_path_ helpers answer 0 for yes, so a nonzero result means that the path is not
        // of the wanted kind.
        if (vk_is_path_dir(hostDir.c_str()) != 0 || vk_is_path_file(procName.c_str()) != 0) {
            continue;
        }
        char name[PROC_NAME_LEN + 1] = {};
        // The read is limited to one byte less than the zeroed buffer, which keeps name
        // terminated.
        if (vk_read_attribute(procName.c_str(), name, PROC_NAME_LEN) < 0) {
            continue;
        }
        // This compares a prefix of driverNameLength characters. A newline after the name in the
        // attribute does no harm, but a longer driver name with the same beginning matches too.
        if (std::strncmp(name, group.driverName, group.driverNameLength) != 0) {
            continue;
        }
        DebugLog("vk_get_adapter_map: quorvan_sas driver found");
        if (vk_is_path_link(deviceLink.c_str()) != 0) {
            continue;
        }
        // The device link leads to ".../<domain:bus:dev.fn>/hostN"; the kernel resolves the chain
        // of links (the class entry is a link itself).
        char resolved[PATH_MAX];
        if (::realpath(deviceLink.c_str(), resolved) == nullptr || vk_is_path_dir(resolved) != 0) {
            continue;
        }
        VK_ADAPTER_MAP parsed{};
        if (!parseHostPath(resolved, parsed)) {
            DebugLog("vk_get_adapter_map: skipping %s, host link %s does not parse", entry->d_name, resolved);
            continue;
        }
        // Hosts found after the map is full are dropped, so count never exceeds VK_MAX_ADAPTERS.
        if (filled < VK_MAX_ADAPTERS) {
            map[filled++] = parsed;
        }
    }
    ::closedir(dir);
    *count = filled;
    // readdir promises no order, and DiscoverCtrl numbers controllers by map position. Sorting
    // makes ids follow host numbers: hosts found as 5, 0, 3 become 0, 3, 5.
    for (uint32_t i = 0; i < filled; ++i) {
        for (uint32_t j = i + 1; j < filled; ++j) {
            if (map[i].hostNo > map[j].hostNo) {
                std::swap(map[i], map[j]);
            }
        }
    }
    DebugLog("vk_get_adapter_map: driverSupportScan %d, driverSupportPollForEvent %d", group.driverSupportScan,
             group.driverSupportPollForEvent);
    return 0;
}

uint32_t GetPCIInfo(_VK_LIB_CMD_PARAM_T* packet)
{
    if (vk_check_kernel_version(2, 5) != 1) {
        DebugLog("GetPCIInfo: works only if kernel is >= 2.5");
        return VK_ERR_INVALID_CMD;
    }
    if (packet->pData == nullptr) {
        DebugLog("GetPCIInfo: pData is NULL");
        return VK_ERR_NULL_POINTER;
    }
    if (packet->dataSize < sizeof(_QV_DRV_PCI_INFORMATION)) {
        return VK_ERR_BUFFER_TOO_SMALL;
    }
    auto* info = static_cast<_QV_DRV_PCI_INFORMATION*>(packet->pData);
    // The location comes from the controller table and must be in the record before the sysfs
    // lookup, which receives nothing else to identify the device.
    info->bus = GetCtrlBus(packet->ctrlId);
    info->device = static_cast<uint8_t>(GetCtrlDev(packet->ctrlId));
    info->function = static_cast<uint8_t>(GetCtrlFunc(packet->ctrlId));
    DebugLog("Vantrel : Bus %d, Device %d, Func %d", info->bus, info->device, info->function);
    return vk_sysfs_get_pci_info(info);
}

uint32_t GetDriverVersion(_VK_LIB_CMD_PARAM_T* packet)
{
    // In simulation the answer comes from a controller command that writes straight into the
    // caller's buffer, and none of the host's files are read.
    if (SystemSimulationMode()) {
        _VK_DCMD_INPUT_T dcmd{};
        dcmd.opcode = QV_DCMD_SIM_DRIVER_VERSION;
        dcmd.commandWord2 = QV_DCMD_SIM_DRIVER_VERSION_WORD2;
        dcmd.flags = VK_DIR_FROM_DEVICE;
        dcmd.dataTransferlength = packet->dataSize;
        dcmd.pData = packet->pData;
        return SendDCMD(packet->ctrlId, &dcmd);
    }
    auto* record = static_cast<_QV_DRV_DRIVER_VERSION*>(packet->pData);
    std::memset(record, 0, sizeof(*record));
    CVKCtrl* ctrl = gVKSystem.GetCtrl(packet->ctrlId);
    // An id without a record or group falls back to the first group, so the command still reports
    // a driver.
    _VK_CTRL_GROUP* group = ctrl != nullptr && ctrl->group != nullptr ? ctrl->group : &ctrlGroups[0];
    int groupIndex = static_cast<int>(group->type);
    auto* version = reinterpret_cast<uint8_t*>(record->driverVersion);
    auto* date = reinterpret_cast<uint8_t*>(record->releaseDate);
    uint32_t status = 0;
    if ((SystemOsFlags() & VK_OS_FLAG_SYSFS) != 0) {
        status = vk_sysfs_get_driver_version(version, groupIndex);
        if (status == 0) {
            status = vk_sysfs_get_release_date(date, groupIndex);
        }
    } else {
        status = vk_proc_get_driver_version(version, groupIndex);
        if (status == 0) {
            status = vk_proc_get_release_date(date, groupIndex);
        }
    }
    // Version and release date are required: if either fails, the fields below stay zero. The
    // kernel name and version further down are optional, and their failure does not change the
    // status.
    if (status != 0) {
        return status;
    }
    putText(record->signature, sizeof(record->signature), "MORVATH");
    if (group->driverName != nullptr) {
        // The copy is limited to the shorter of the name and the field. A name that fills the
        // field is stored without a NUL.
        size_t length = group->driverNameLength < sizeof(record->driverName) ? group->driverNameLength
                                                                             : sizeof(record->driverName);
        std::strncpy(record->driverName, group->driverName, length);
    }
    struct utsname name {};
    if (::uname(&name) != 0) {
        DebugLog("GetDriverVersion: uname failed, errno %d", errno);
    } else {
        std::memcpy(record->osName, name.sysname, strnlen(name.sysname, sizeof(record->osName)));
    }
    int major = 0;
    int minor = 0;
    if (vk_get_kernel_version(&major, &minor) == 0) {
        std::snprintf(record->osVersion, sizeof(record->osVersion), "%d.%d", major, minor);
    }
    // osName may fill its field without a terminator, so the log uses a copy one byte longer. The
    // other fields are bounded by the precision in the format.
    char osName[sizeof(record->osName) + 1] = {};
    std::memcpy(osName, record->osName, sizeof(record->osName));
    DebugLog("GetDriverVersion: ver %.32s, rel date %.20s, sig %.12s, name %.20s, osname %s, osver %.12s",
             record->driverVersion, record->releaseDate, record->signature, record->driverName, osName,
             record->osVersion);
    return 0;
}

void Sleep(int milliseconds)
{
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

// End of file also gives 0, and the number of bytes read is not passed on. A read interrupted by a
// signal counts as a failure and is not repeated.
uint32_t VKOsRead(int descriptor, void* buffer, size_t length)
{
    if (::read(descriptor, buffer, length) < 0) {
        DebugLog("VKOsRead: read failed with errno %d", errno);
        return VK_ERR_OS_CALL_FAILED;
    }
    return 0;
}

void VKCloseHandle(int* handle) {}

// The bytes 11 22 33 44 become 44 33 22 11. The two buffers must not overlap, because target is
// cleared before source is read; reversing in place would yield zeros.
void SwapBytes(const void* source, void* target, uint32_t length)
{
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(target);
    std::memset(out, 0, length);
    for (uint32_t i = 0; i < length; ++i) {
        out[i] = in[length - 1 - i];
    }
}

}  // namespace __QVK_VELTOLIB__
