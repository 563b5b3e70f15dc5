// The thin operating-system port through which the library reaches the card's driver.
//
// Production code uses the POSIX calls; tests install a fake device behind the same interface
// to see the exact ioctl packet. The port in use is read on every call; it must be set before
// other threads use the library and must outlive its use. Implementations must be safe for
// concurrent calls (requests for different controllers share a descriptor).
#pragma once

namespace __QVK_VELTOLIB__ {

class OsPortIntf {
public:
    virtual ~OsPortIntf() = default;
    virtual int open(const char* path, int flags) = 0;
    // Returns what ioctl(2) returns; errno is read right after a -1.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual int close(int fd) = 0;
};

// The port in use: the POSIX one unless a test installed another.
OsPortIntf& osPort();

}  // namespace __QVK_VELTOLIB__
