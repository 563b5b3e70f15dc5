#ifndef FWK_PERSIST_FILESYSTEM_H
#define FWK_PERSIST_FILESYSTEM_H

// The file-system calls through which persistence writes its files (the document layer's close
// and the repository's replacement of repository.xml): open, write, fsync, close, rename and
// unlink, with POSIX meaning (a result below 0 is a failure, errno tells why), and the read
// through which readRegularFile takes a file's bytes. The process uses
// the platform's implementation (POSIX, or the Windows C runtime's calls on Windows); tests
// install one that fails chosen calls, to prove that every failure is reported and leaves a
// whole file behind.
//
// Threads: the calls are safe for concurrent use as far as the installed implementation is (the
// POSIX one is). Installing is meant for a test's set-up and tear-down, while no write runs.

#include <fcntl.h>

#include <cstddef>
#include <string>

namespace fwk {
namespace persist {

class FileSystemIntf {
public:
    virtual ~FileSystemIntf() = default;

    virtual int open(char const* path, int flags, int mode) = 0;
    // Bytes written (possibly fewer than asked), or below 0.
    virtual long write(int fd, void const* data, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(char const* from, char const* to) = 0;
    virtual int unlink(char const* path) = 0;
    // Bytes read into `data` (at most `size`; 0 at the end of the file), or below 0.
    virtual long read(int fd, void* data, std::size_t size) = 0;

    // The implementation in use: the one a test installed, else the platform's.
    static FileSystemIntf& current();
    // Test hook: `fs` (borrowed, kept alive by the caller until it is replaced) serves every
    // later call; nullptr puts the platform's implementation back.
    static void installForTest(FileSystemIntf* fs);
};

// The real calls on Windows: files are binary (no line-end translation) and not inherited by
// child processes; fsync flushes the file to the disk (_commit); rename replaces an existing
// target and returns once the move is on the disk, so the directory needs no flush of its own.
// (Tests derive from the platform's class by its name, so each platform names its own.)
#ifdef _WIN32
class WindowsFileSystem : public FileSystemIntf {
#else
// The real calls of the operating system.
class PosixFileSystem : public FileSystemIntf {
#endif
public:
    int open(char const* path, int flags, int mode) override;
    long write(int fd, void const* data, std::size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(char const* from, char const* to) override;
    int unlink(char const* path) override;
    long read(int fd, void* data, std::size_t size) override;
};

// What writeFileDurably does with a file that stands at its path already.
enum class FileCreation {
    REPLACE,   // truncated and written over
    NEW_ONLY,  // refused: the open fails (EEXIST), the file is left as it is. For temporary files,
               // which another writer (a second process, say) may have made under the same name
};

// Creates (mode 0600: the provider's user's alone) or, as `creation` says, truncates `path`
// (never through a link in its place: that fails the open), writes the `size` bytes at `data` and
// flushes them to the disk. True when every step worked; false otherwise, with `failedStep` (may
// be none) naming the step ("open", "write", "fsync" or "close") and errno telling why (ENOSPC for
// a write that wrote nothing without an error). On failure the file may hold part of the bytes
// (none of a file that stood there before under NEW_ONLY: it is not opened).
bool writeFileDurably(std::string const& path, char const* data, std::size_t size,
                      char const** failedStep = nullptr, FileCreation creation = FileCreation::REPLACE);
// The flag of open() that refuses a link in place of the file named (none where the platform has
// no such flag; its files are no links).
#ifdef O_NOFOLLOW
inline constexpr int OPEN_NO_FOLLOW = O_NOFOLLOW;
#else
inline constexpr int OPEN_NO_FOLLOW = 0;
#endif

// What readRegularFile found at a path.
enum class FileRead {
    READ,         // a regular file, read whole
    MISSING,      // nothing of that name
    DIRECTORY,    // a directory: not read
    NOT_REGULAR,  // anything else (a link, a FIFO, a socket, a device): not read, never opened
    FAILED,       // a regular file that could not be opened or read (errno tells why)
};

// Reads the whole of `path` when the name itself is a regular file: a link in its place is not
// followed and a FIFO or a device is never opened, so that nothing put there can make the reader
// wait for ever or read another file. The kind is looked at by name before the open and again on
// the open descriptor (opened without following a link and without waiting), so a swap between
// the two cannot pass either. `bytes` holds the file's content on READ and is empty otherwise;
// on FAILED errno tells why. Safe for concurrent use; only the reads go through the seam (so that a
// test can fail them: as root every file opens).
FileRead readRegularFile(std::string const& path, std::string& bytes);

// Creates the empty directory `path` (the provider's user's alone) and removes an empty one; 0 on
// success, below 0 with errno otherwise (EEXIST when the name is taken).
int makeDirectory(std::string const& path);
int removeDirectory(std::string const& path);

// Flushes the directory that holds `path`, so that a rename or creation in it survives a crash;
// false, errno telling why, when it could not be opened or flushed.
// On Windows the rename has reached the disk already (WindowsFileSystem): nothing to do, true.
bool syncDirectoryOf(std::string const& path);

}  // namespace persist
}  // namespace fwk

#endif  // FWK_PERSIST_FILESYSTEM_H
