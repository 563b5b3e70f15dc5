// The file-system seam of persistence; the platforms' implementations are in
// PosixFileSystem.cpp and WindowsFileSystem.cpp.

#include "fwk/persist/FileSystem.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

#include "env/NoDestroy.h"

namespace fwk::persist {

namespace {

std::atomic<FileSystemIntf*> g_installed{nullptr};

// Mode of a new file: repository.xml holds the whole configuration the provider keeps, so only
// the provider's user reads or writes it, whatever the umask.
constexpr int NEW_FILE_MODE = 0600;

}  // namespace

FileSystemIntf& FileSystemIntf::current() {
    // Never destroyed: a commit on another thread may still write while the process ends.
#ifdef _WIN32
    static env::NoDestroy<WindowsFileSystem> platform;
#else
    static env::NoDestroy<PosixFileSystem> platform;
#endif
    FileSystemIntf* fs = g_installed.load(std::memory_order_acquire);
    return fs != nullptr ? *fs : *platform;
}

void FileSystemIntf::installForTest(FileSystemIntf* fs) {
    g_installed.store(fs, std::memory_order_release);
}

bool writeFileDurably(std::string const& path, char const* data, std::size_t size,
                      char const** failedStep, FileCreation creation) {
    FileSystemIntf& fs = FileSystemIntf::current();
    // The failed step's errno, kept past the close that follows it.
    int error = 0;
    auto fail = [&](char const* step) {
        if (failedStep != nullptr)
            *failedStep = step;
        errno = error;
        return false;
    };
    int const existing = creation == FileCreation::NEW_ONLY ? O_EXCL : O_TRUNC;
    int fd = fs.open(path.c_str(), O_WRONLY | O_CREAT | existing | OPEN_NO_FOLLOW, NEW_FILE_MODE);
    if (fd < 0) {
        error = errno;
        return fail("open");
    }
    char const* step = nullptr;
    std::size_t done = 0;
    while (done < size) {
        long n = fs.write(fd, data + done, size - done);
        // A write that moves nothing would loop for ever: a full disk reports so.
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            step = "write";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (step == nullptr && fs.fsync(fd) != 0) {
        error = errno;
        step = "fsync";
    }
    // Closing is checked too: some file systems report a failed write only there.
    if (fs.close(fd) != 0 && step == nullptr) {
        error = errno;
        step = "close";
    }
    return step == nullptr ? true : fail(step);
}

bool syncDirectoryOf(std::string const& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    std::string::size_type slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0                ? "/"
                                                        : path.substr(0, slash);
    FileSystemIntf& fs = FileSystemIntf::current();
    int fd = fs.open(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return false;
    bool const synced = fs.fsync(fd) == 0;
    int const error = errno;
    bool const closed = fs.close(fd) == 0;
    // The flush's errno when it failed, not the close's.
    if (!synced)
        errno = error;
    return synced && closed;
#endif
}

}  // namespace fwk::persist
