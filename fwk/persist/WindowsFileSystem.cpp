// The Windows implementation of persistence's file-system seam, on the C runtime's descriptors.

#include "fwk/persist/FileSystem.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

namespace fwk::persist {

int WindowsFileSystem::open(char const* path, int flags, int mode) {
    // Binary: repository.xml is written byte for byte, never with its line ends translated.
    const int permissions = _S_IREAD | ((mode & 0222) != 0 ? _S_IWRITE : 0);
    return ::_open(path, flags | _O_BINARY | _O_NOINHERIT, permissions);
}

long WindowsFileSystem::write(int fd, void const* data, std::size_t size) {
    // _write takes an unsigned int count; a larger buffer is written in more than one call.
    const unsigned int chunk = size > static_cast<std::size_t>(INT_MAX)
                                   ? static_cast<unsigned int>(INT_MAX)
                                   : static_cast<unsigned int>(size);
    return static_cast<long>(::_write(fd, data, chunk));
}

int WindowsFileSystem::fsync(int fd) { return ::_commit(fd); }

int WindowsFileSystem::close(int fd) { return ::_close(fd); }

int WindowsFileSystem::rename(char const* from, char const* to) {
    // The C runtime's rename refuses an existing target; persistence replaces its file by
    // renaming over it, and needs the move on the disk before it goes on.
    if (::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    default:
        errno = EIO;
        break;
    }
    return -1;
}

int WindowsFileSystem::unlink(char const* path) { return ::_unlink(path); }

}  // namespace fwk::persist
