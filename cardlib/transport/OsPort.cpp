#include "cardlib/transport/OsPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "cardlib/core/TestHooks.h"
#include "env/NoDestroy.h"

namespace __QVK_VELTOLIB__ {

namespace {

class PosixPort : public OsPortIntf {
public:
    int open(const char* path, int flags) override { return ::open(path, flags); }
    int ioctl(int fd, unsigned long request, void* argument) override {
        return ::ioctl(fd, request, argument);
    }
    int close(int fd) override { return ::close(fd); }
};

env::NoDestroy<PosixPort> gPosixPort;  // never destroyed: a command may still run while the process ends
std::atomic<OsPortIntf*> gPortOverride{nullptr};

}  // namespace

OsPortIntf& osPort() {
    OsPortIntf* port = gPortOverride.load(std::memory_order_acquire);
    return port != nullptr ? *port : *gPosixPort;
}

void setOsPortForTest(OsPortIntf* port) { gPortOverride.store(port, std::memory_order_release); }

}  // namespace __QVK_VELTOLIB__
