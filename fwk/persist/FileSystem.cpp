// The file-system seam of persistence and its POSIX implementation.

#include "fwk/persist/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace fwk {
namespace persist {

namespace {

std::atomic<FileSystemIntf*> g_installed{nullptr};

// Mode of a new file before the umask, as the C library's fopen gives it.
constexpr int NEW_FILE_MODE = 0666;

}  // namespace

FileSystemIntf& FileSystemIntf::current() {
    static PosixFileSystem posix;
    FileSystemIntf* fs = g_installed.load(std::memory_order_acquire);
    return fs != nullptr ? *fs : posix;
}

void FileSystemIntf::installForTest(FileSystemIntf* fs) {
    g_installed.store(fs, std::memory_order_release);
}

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

bool writeFileDurably(std::string const& path, char const* data, std::size_t size,
                      char const** failedStep) {
    FileSystemIntf& fs = FileSystemIntf::current();
    auto fail = [&](char const* step) {
        if (failedStep != nullptr)
            *failedStep = step;
        return false;
    };
    int fd = fs.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, NEW_FILE_MODE);
    if (fd < 0)
        return fail("open");
    char const* step = nullptr;
    std::size_t done = 0;
    while (done < size) {
        long n = fs.write(fd, data + done, size - done);
        // A write that moves nothing would loop for ever: a full disk reports so.
        if (n <= 0) {
            step = "write";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (step == nullptr && fs.fsync(fd) != 0)
        step = "fsync";
    // Closing is checked too: some file systems report a failed write only there.
    if (fs.close(fd) != 0 && step == nullptr)
        step = "close";
    return step == nullptr ? true : fail(step);
}

bool syncDirectoryOf(std::string const& path) {
    std::string::size_type slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0                ? "/"
                                                        : path.substr(0, slash);
    FileSystemIntf& fs = FileSystemIntf::current();
    int fd = fs.open(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return false;
    bool synced = fs.fsync(fd) == 0;
    bool closed = fs.close(fd) == 0;
    return synced && closed;
}

}  // namespace persist
}  // namespace fwk
