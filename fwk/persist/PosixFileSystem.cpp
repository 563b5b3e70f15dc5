// The POSIX implementation of persistence's file-system seam.

#include "fwk/persist/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace fwk::persist {

int PosixFileSystem::open(char const* path, int flags, int mode) {
    int fd;
    do {
        // Close-on-exec is added to whatever flags the caller gives, so a child program started
        // meanwhile does not inherit the descriptor.
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

long PosixFileSystem::write(int fd, void const* data, std::size_t size) {
    ssize_t n;
    // EINTR means nothing was written, so repeating the call duplicates no bytes. A short count is
    // returned as it is; writeFileDurably goes on from there.
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

int PosixFileSystem::fsync(int fd) { return ::fsync(fd); }

// Not retried on EINTR: the descriptor is gone either way on Linux.
int PosixFileSystem::close(int fd) { return ::close(fd); }

// Replaces an existing target in one step, but the new name survives a crash for certain only
// after syncDirectoryOf.
int PosixFileSystem::rename(char const* from, char const* to) { return std::rename(from, to); }

int PosixFileSystem::unlink(char const* path) { return ::unlink(path); }

long PosixFileSystem::read(int fd, void* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

namespace {

// READ here means only "regular, go on": nothing has been read yet.
FileRead kindOf(struct stat const& info) {
    if (S_ISREG(info.st_mode))
        return FileRead::READ;
    return S_ISDIR(info.st_mode) ? FileRead::DIRECTORY : FileRead::NOT_REGULAR;
}

}  // namespace

FileRead readRegularFile(std::string const& path, std::string& bytes) {
    bytes.clear();
    struct stat named;
    // lstat looks at a link itself, not its target. ENOTDIR counts as missing too: with a plain
    // file "a", nothing can exist at "a/b".
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::MISSING : FileRead::FAILED;
    if (kindOf(named) != FileRead::READ)
        return kindOf(named);
    // Something else may have taken the name since: a link is refused by the open, a FIFO opened
    // without waiting for a writer and refused by the look at the descriptor.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP)
            return FileRead::NOT_REGULAR;
        return errno == ENOENT ? FileRead::MISSING : FileRead::FAILED;
    }
    struct stat opened;
    FileRead const kind = ::fstat(fd, &opened) != 0 ? FileRead::FAILED : kindOf(opened);
    if (kind != FileRead::READ) {
        ::close(fd);
        return kind;
    }
    // Only a hint to save reallocations: the loop below reads until 0, so a file whose size
    // changed since is still taken to its end.
    if (opened.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(opened.st_size));
    FileSystemIntf& fs = FileSystemIntf::current();
    char block[16 * 1024];
    while (true) {
        long const n = fs.read(fd, block, sizeof block);
        if (n < 0) {
            // Kept because the close may overwrite errno; the blocks already appended are dropped,
            // so a partial file never reaches the caller.
            int const error = errno;
            ::close(fd);
            bytes.clear();
            errno = error;
            return FileRead::FAILED;
        }
        // A short block does not end the loop, only 0 does: 40000 bytes arrive typically as 16384,
        // 16384, 7232, then 0.
        if (n == 0)
            break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FileRead::READ;
}

int makeDirectory(std::string const& path) { return ::mkdir(path.c_str(), 0700); }

// Fails with the directory left in place when it still has entries.
int removeDirectory(std::string const& path) { return ::rmdir(path.c_str()); }

}  // namespace fwk::persist
