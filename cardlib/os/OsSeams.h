// The card library's access to fixed host paths and to the operating system's SCSI disks and
// driver node, gathered behind a few seams so that tests can point them at a fixture tree, a fake
// SCSI generic port and a fake node maker. Production never sets a seam: every default is the
// real path or system call.
//
// Thread safety: the accessors are safe for concurrent use. The setters are test hooks: call them
// while no library thread uses the seam (before InitLib / after the test's last command). A port
// handed to a setter is borrowed and must outlive its use.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "cardlib/os/PartitionTable.h"

namespace __QVK_VELTOLIB__ {

// ---- fixed host paths ----------------------------------------------------------------------
// A fixed absolute path of the host ("/proc/devices", "/proc/scsi/scsi", the driver's /proc and
// node paths ...) as the library opens it: the path itself, or below the test root when set.
std::string hostPath(const char* fixedPath);
// Test hook: every fixed path is taken below root ("" restores the real paths).
void setHostRootForTest(const std::string& root);

// ---- kernel release ------------------------------------------------------------------------
// The running kernel's release text (uname), or the test override. false when uname fails.
bool kernelRelease(std::string& release);
// Test hook: pretend to run on this kernel release (nullptr restores uname).
void setKernelReleaseForTest(const char* release);

// ---- OS disks (/dev/sd*) ---------------------------------------------------------------------
// The operations the library performs on OS disks: SCSI generic ioctls (SG_GET_VERSION_NUM,
// SG_IO, SCSI_IOCTL_SEND_COMMAND, SCSI_IOCTL_GET_IDLUN), BLKSSZGET and reading sectors.
class OsDevicePortIntf {
public:
    virtual ~OsDevicePortIntf() = default;
    // A descriptor, or -1 when the device cannot be opened.
    virtual int openDevice(const char* path, int flags) = 0;
    // The ioctl's result: -1 on failure.
    virtual int ioctlDevice(int fd, unsigned long request, void* arg) = 0;
    // Bytes read, or -1.
    virtual ssize_t preadDevice(int fd, void* buf, size_t len, uint64_t offset) = 0;
    virtual void closeDevice(int fd) = 0;

    // The disk's logical sector size (BLKSSZGET); 512 when the device does not say (image files).
    uint32_t logicalSectorSize(int fd);
};
// The port in use: the kernel's, or the one a test installed.
OsDevicePortIntf& osDevicePort();
// Test hook: install a fake port (nullptr restores the kernel's).
void setOsDevicePortForTest(OsDevicePortIntf* port);

// Block reader over a descriptor of the port.
class PortBlockReader : public BlockReaderIntf {
public:
    PortBlockReader(OsDevicePortIntf& port, int fd) : m_port(port), m_fd(fd) {}
    bool readAt(uint64_t offset, void* buf, size_t len) override;

private:
    OsDevicePortIntf& m_port;
    int m_fd;
};

// ---- the driver's device node ------------------------------------------------------------
// Inspecting and making the driver's character device node. Paths are as given (hostPath applied
// by the caller). Each returns 0 or the errno of the failing call.
class DevNodePortIntf {
public:
    virtual ~DevNodePortIntf() = default;
    // Device major number of the node in major.
    virtual int statNode(const char* path, unsigned int& major) = 0;
    virtual int removeNode(const char* path) = 0;
    virtual int makeCharNode(const char* path, unsigned int mode, unsigned int major, unsigned int minor) = 0;
};
DevNodePortIntf& devNodePort();
// Test hook: install a fake node maker (nullptr restores the kernel's).
void setDevNodePortForTest(DevNodePortIntf* port);

}  // namespace __QVK_VELTOLIB__
