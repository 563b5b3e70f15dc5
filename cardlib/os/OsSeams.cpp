// Seams for fixed host paths, the kernel release, OS disks and the driver node.
#include "cardlib/os/OsSeams.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "env/NoDestroy.h"

namespace __QVK_VELTOLIB__ {

namespace {

// The seams and ports are never destroyed: a command on another thread may still use them while
// the process ends.
std::mutex gSeamMutex;                      // guards gHostRoot and gKernelRelease
env::NoDestroy<std::string> gHostRoot;      // "" in production
bool gKernelOverride = false;
env::NoDestroy<std::string> gKernelRelease;

class KernelDevicePort : public OsDevicePortIntf {
public:
    int openDevice(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int ioctlDevice(int fd, unsigned long request, void* arg) override { return ::ioctl(fd, request, arg); }
    ssize_t preadDevice(int fd, void* buf, size_t len, uint64_t offset) override
    {
        ssize_t got;
        do {
            got = ::pread(fd, buf, len, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        return got;
    }
    void closeDevice(int fd) override { ::close(fd); }
};

class KernelDevNodePort : public DevNodePortIntf {
public:
    int statNode(const char* path, unsigned int& major) override
    {
        struct stat st {};
        if (::stat(path, &st) != 0) {
            return errno;
        }
        major = ::major(st.st_rdev);
        return 0;
    }
    int removeNode(const char* path) override { return ::unlink(path) == 0 ? 0 : errno; }
    int makeCharNode(const char* path, unsigned int mode, unsigned int major, unsigned int minor) override
    {
        return ::mknod(path, S_IFCHR | mode, ::makedev(major, minor)) == 0 ? 0 : errno;
    }
};

env::NoDestroy<KernelDevicePort> gKernelDevicePort;
env::NoDestroy<KernelDevNodePort> gKernelDevNodePort;
std::atomic<OsDevicePortIntf*> gDevicePort{&*gKernelDevicePort};
std::atomic<DevNodePortIntf*> gDevNodePort{&*gKernelDevNodePort};

}  // namespace

std::string hostPath(const char* fixedPath)
{
    std::lock_guard<std::mutex> guard(gSeamMutex);
    return *gHostRoot + (fixedPath != nullptr ? fixedPath : "");
}

void setHostRootForTest(const std::string& root)
{
    std::lock_guard<std::mutex> guard(gSeamMutex);
    *gHostRoot = root;
}

bool kernelRelease(std::string& release)
{
    {
        std::lock_guard<std::mutex> guard(gSeamMutex);
        if (gKernelOverride) {
            release = *gKernelRelease;
            return true;
        }
    }
    struct utsname name {};
    if (::uname(&name) != 0) {
        return false;
    }
    release = name.release;
    return true;
}

void setKernelReleaseForTest(const char* release)
{
    std::lock_guard<std::mutex> guard(gSeamMutex);
    gKernelOverride = release != nullptr;
    *gKernelRelease = release != nullptr ? release : "";
}

uint32_t OsDevicePortIntf::logicalSectorSize(int fd)
{
    int size = 0;
    if (ioctlDevice(fd, BLKSSZGET, &size) != 0 || size < 512) {
        return 512;
    }
    return static_cast<uint32_t>(size);
}

OsDevicePortIntf& osDevicePort() { return *gDevicePort.load(); }

void setOsDevicePortForTest(OsDevicePortIntf* port)
{
    gDevicePort.store(port != nullptr ? port : &*gKernelDevicePort);
}

bool PortBlockReader::readAt(uint64_t offset, void* buf, size_t len)
{
    auto* out = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < len) {
        ssize_t got = m_port.preadDevice(m_fd, out + done, len - done, offset + done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

DevNodePortIntf& devNodePort() { return *gDevNodePort.load(); }

void setDevNodePortForTest(DevNodePortIntf* port)
{
    gDevNodePort.store(port != nullptr ? port : &*gKernelDevNodePort);
}

}  // namespace __QVK_VELTOLIB__
