// The lock of a data directory on Linux: a POSIX record lock over the whole lock file.

#include "fwk/persist/DirectoryLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace fwk::persist {

namespace {

int descriptorOf(long long handle) { return static_cast<int>(handle); }

// The whole file, for writing: the lock one holder has.
struct flock wholeFile() {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    return range;
}

}  // namespace

long DirectoryLock::currentProcess() { return static_cast<long>(::getpid()); }

bool DirectoryLock::openFile() {
    int fd;
    do {
        // Without waiting: a FIFO put in its place must not hold the start (it is refused below).
        fd = ::open(m_Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info;
    bool const stated = ::fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        // The mode is read only when fstat filled it in.
        int const error = stated ? EINVAL : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_Handle = fd;
    return true;
}

DirectoryLock::Attempt DirectoryLock::lockFile() {
    struct flock range = wholeFile();
    int result;
    do {
        result = ::fcntl(descriptorOf(m_Handle), F_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Attempt::TAKEN;
    return errno == EACCES || errno == EAGAIN ? Attempt::HELD : Attempt::FAILED;
}

long DirectoryLock::holderOf() {
    struct flock range = wholeFile();
    if (::fcntl(descriptorOf(m_Handle), F_GETLK, &range) == 0 && range.l_type != F_UNLCK && range.l_pid > 0)
        return static_cast<long>(range.l_pid);
    char text[32];
    ssize_t const n = ::pread(descriptorOf(m_Handle), text, sizeof text, 0);
    return n > 0 ? holderInText(text, static_cast<std::size_t>(n)) : 0;
}

void DirectoryLock::writeHolder() {
    int const fd = descriptorOf(m_Handle);
    std::string const text = holderLine(m_Holder);
    // The text only tells a waiter who holds the lock: a failure to write it changes nothing else.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t const written = ::pwrite(fd, text.data(), text.size(), 0);
        (void)written;
    }
}

void DirectoryLock::closeFile() {
    // Closing the descriptor gives back the lock this process holds on the file (in a forked
    // child of the holder, none).
    ::close(descriptorOf(m_Handle));
}

}  // namespace fwk::persist
