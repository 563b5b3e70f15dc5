// The POSIX implementation of persistence's file-system seam.

#include "fwk/persist/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fwk::persist {

int PosixFileSystem::open(char const* path, int flags, int mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

long PosixFileSystem::write(int fd, void const* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

int PosixFileSystem::fsync(int fd) { return ::fsync(fd); }

// Not retried on EINTR: the descriptor is gone either way on Linux.
int PosixFileSystem::close(int fd) { return ::close(fd); }

int PosixFileSystem::rename(char const* from, char const* to) { return std::rename(from, to); }

int PosixFileSystem::unlink(char const* path) { return ::unlink(path); }

}  // namespace fwk::persist
