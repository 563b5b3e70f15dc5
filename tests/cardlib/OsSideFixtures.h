// Test fixtures for the card library's discovery, event and operating-system code: a temporary
// directory tree standing in for sysfs, /proc and /dev, a fake SCSI generic port for OS disks,
// and a fake maker of the driver's device node. Nothing here touches the host's fixed paths.
#pragma once

#include <fcntl.h>
#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cardlib/os/OsSeams.h"

namespace qvktest {

// A directory removed with everything below it when the object goes.
class TempTree {
public:
    TempTree()
    {
        char pattern[] = "/tmp/qvk_oside_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_root = made != nullptr ? made : "";
    }
    ~TempTree()
    {
        if (!m_root.empty()) {
            std::string command = "rm -rf '" + m_root + "'";
            if (std::system(command.c_str()) != 0) {
                // nothing more to do in a destructor
            }
        }
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return m_root; }
    std::string path(const std::string& relative) const { return m_root + "/" + relative; }

    void mkdirs(const std::string& relative) const
    {
        std::string full = m_root;
        size_t start = 0;
        while (start <= relative.size()) {
            size_t slash = relative.find('/', start);
            std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!part.empty()) {
                full += "/" + part;
                ::mkdir(full.c_str(), 0755);
            }
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
    }
    void write(const std::string& relative, const std::string& text) const
    {
        size_t slash = relative.find_last_of('/');
        if (slash != std::string::npos) {
            mkdirs(relative.substr(0, slash));
        }
        std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
        out << text;
    }
    void writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A symbolic link at relative pointing to target (taken as given, relative or absolute).
    void link(const std::string& relative, const std::string& target) const
    {
        size_t slash = relative.find_last_of('/');
        if (slash != std::string::npos) {
            mkdirs(relative.substr(0, slash));
        }
        if (::symlink(target.c_str(), path(relative).c_str()) != 0) {
            // the test's later checks fail visibly
        }
    }

private:
    std::string m_root;
};

// Sets an environment variable for the scope, restoring the previous value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) {
            m_old = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (m_had) {
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// One OS disk as the fake SCSI generic port presents it.
struct FakeDisk {
    std::vector<uint8_t> vpd83;  // page 0x83 as the disk answers it (empty: INQUIRY fails)
    uint8_t host = 0, channel = 0, target = 0, lun = 0;
    bool sg = true;             // answers SG_GET_VERSION_NUM with 30000+
    uint32_t sectorSize = 0;    // BLKSSZGET answer; 0 = not a block device
    std::string image;          // file read for the disk's sectors (may be empty)
};

// Fake port for /dev/sd* disks: answers the SCSI generic ioctls from FakeDisk records and reads
// sectors from image files. Thread-safe.
class FakeDiskPort : public __QVK_VELTOLIB__::OsDevicePortIntf {
public:
    void add(const std::string& path, const FakeDisk& disk)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disks[path] = disk;
    }
    int openDevice(const char* path, int flags) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_disks.find(path);
        if (it == m_disks.end()) {
            return -1;
        }
        int fd = it->second.image.empty() ? ::open("/dev/null", O_RDONLY) : ::open(it->second.image.c_str(), O_RDONLY);
        if (fd >= 0) {
            m_open[fd] = path;
            ++m_opens;
        }
        return fd;
    }
    int ioctlDevice(int fd, unsigned long request, void* arg) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_open.find(fd);
        if (it == m_open.end()) {
            return -1;
        }
        const FakeDisk& disk = m_disks[it->second];
        if (request == SG_GET_VERSION_NUM) {
            *static_cast<int*>(arg) = disk.sg ? 30536 : 20000;
            return 0;
        }
        if (request == BLKSSZGET) {
            if (disk.sectorSize == 0) {
                return -1;
            }
            *static_cast<int*>(arg) = static_cast<int>(disk.sectorSize);
            return 0;
        }
        if (request == SCSI_IOCTL_GET_IDLUN) {
            int* idlun = static_cast<int*>(arg);
            idlun[0] = static_cast<int>((uint32_t(disk.host) << 24) | (uint32_t(disk.channel) << 16) |
                                        (uint32_t(disk.lun) << 8) | disk.target);
            idlun[1] = 0;
            return 0;
        }
        if (request == SG_IO) {
            auto* io = static_cast<sg_io_hdr_t*>(arg);
            if (disk.vpd83.empty() || io->cmdp[0] != 0x12 || io->cmdp[2] != 0x83) {
                io->status = 2;  // CHECK CONDITION
                return 0;
            }
            std::memset(io->dxferp, 0, io->dxfer_len);
            std::memcpy(io->dxferp, disk.vpd83.data(), std::min<size_t>(disk.vpd83.size(), io->dxfer_len));
            io->status = 0;
            ++m_inquiries;
            return 0;
        }
        if (request == SCSI_IOCTL_SEND_COMMAND) {
            auto* buffer = static_cast<uint8_t*>(arg);
            if (disk.vpd83.empty() || buffer[8] != 0x12 || buffer[10] != 0x83) {
                return -1;
            }
            uint32_t in = 0;
            std::memcpy(&in, buffer + 4, sizeof(in));
            std::memset(buffer + 8, 0, in);
            std::memcpy(buffer + 8, disk.vpd83.data(), std::min<size_t>(disk.vpd83.size(), in));
            ++m_inquiries;
            return 0;
        }
        return -1;
    }
    ssize_t preadDevice(int fd, void* buf, size_t len, uint64_t offset) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bytesRead += len;
        }
        return ::pread(fd, buf, len, static_cast<off_t>(offset));
    }
    void closeDevice(int fd) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open.erase(fd) != 0) {
            ::close(fd);
        }
    }

    size_t openCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open.size();
    }
    uint64_t bytesRead()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytesRead;
    }
    int opens()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opens;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, FakeDisk> m_disks;
    std::map<int, std::string> m_open;
    uint64_t m_bytesRead = 0;
    int m_opens = 0;
    int m_inquiries = 0;
};

// Installs a fake disk port for the scope.
class ScopedDiskPort {
public:
    explicit ScopedDiskPort(__QVK_VELTOLIB__::OsDevicePortIntf* port) { __QVK_VELTOLIB__::setOsDevicePortForTest(port); }
    ~ScopedDiskPort() { __QVK_VELTOLIB__::setOsDevicePortForTest(nullptr); }
    ScopedDiskPort(const ScopedDiskPort&) = delete;
    ScopedDiskPort& operator=(const ScopedDiskPort&) = delete;
};

// A page 0x83 whose first designator is NAA (type 3) with an 8-byte identifier ending in id.
inline std::vector<uint8_t> naaPage(uint8_t id)
{
    std::vector<uint8_t> page = {0x00, 0x83, 0x00, 0x0C, 0x01, 0x03, 0x00, 0x08,
                                 0x60, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, id};
    return page;
}

}  // namespace qvktest
