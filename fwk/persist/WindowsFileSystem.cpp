// The Windows implementation of persistence's file-system seam, on the C runtime's descriptors.

#include "fwk/persist/FileSystem.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <direct.h>

#include <cerrno>
#include <climits>
#include <string>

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

long WindowsFileSystem::read(int fd, void* data, std::size_t size) {
    // _read takes an unsigned int count, as _write does.
    const unsigned int chunk = size > static_cast<std::size_t>(INT_MAX)
                                   ? static_cast<unsigned int>(INT_MAX)
                                   : static_cast<unsigned int>(size);
    return static_cast<long>(::_read(fd, data, chunk));
}

// The data directory holds no links or FIFOs here: the kind is looked at by name and again on
// the open descriptor, and only a regular file is read.
FileRead readRegularFile(std::string const& path, std::string& bytes) {
    bytes.clear();
    struct _stat64 named;
    if (::_stat64(path.c_str(), &named) != 0)
        return errno == ENOENT ? FileRead::MISSING : FileRead::FAILED;
    if ((named.st_mode & _S_IFMT) == _S_IFDIR)
        return FileRead::DIRECTORY;
    if ((named.st_mode & _S_IFMT) != _S_IFREG)
        return FileRead::NOT_REGULAR;
    int const fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return errno == ENOENT ? FileRead::MISSING : FileRead::FAILED;
    struct _stat64 opened;
    if (::_fstat64(fd, &opened) != 0 || (opened.st_mode & _S_IFMT) != _S_IFREG) {
        ::_close(fd);
        return FileRead::NOT_REGULAR;
    }
    FileSystemIntf& fs = FileSystemIntf::current();
    char block[16 * 1024];
    while (true) {
        long const n = fs.read(fd, block, sizeof block);
        if (n < 0) {
            int const error = errno;
            ::_close(fd);
            bytes.clear();
            errno = error;
            return FileRead::FAILED;
        }
        if (n == 0)
            break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::_close(fd);
    return FileRead::READ;
}

int makeDirectory(std::string const& path) { return ::_mkdir(path.c_str()); }

int removeDirectory(std::string const& path) { return ::_rmdir(path.c_str()); }

}  // namespace fwk::persist
