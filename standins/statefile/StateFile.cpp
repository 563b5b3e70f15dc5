#include "standins/statefile/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace standin {

namespace {

enum class Kind { REGULAR, MISSING, DIRECTORY, OTHER, FAILED };

// The test hook of writeStateFile (setStateFileHookForTest); null: none.
std::atomic<StateFileHook> g_hook{nullptr};

// The calls that reach the disk (setStateFileDiskForTest); null: the platform's.
std::atomic<long (*)(int, char const*, unsigned)> g_diskWrite{nullptr};
std::atomic<int (*)(int)> g_diskFlush{nullptr};

// The full disk of setStateFileDiskFullForTest: the writes of a text still to come before it is
// full (counting this one down to 1), 0 while it has room; and whether it is full.
std::atomic<unsigned> g_writesBeforeFull{0};
std::atomic<bool> g_diskFull{false};

// True when the disk is full for the write of a text that begins now.
bool diskFullNow() {
    unsigned left = g_writesBeforeFull.load(std::memory_order_acquire);
    while (left != 0 && !g_writesBeforeFull.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
    }
    if (left == 1)
        g_diskFull.store(true, std::memory_order_release);
    return g_diskFull.load(std::memory_order_acquire);
}

// A descriptor's file put on the disk, through the seam (below, after the platform's calls).
int flushFile(int fd);

// The platform's calls: the kind by name and on the open descriptor, an open that follows no link
// and waits for no writer, reads, the exclusive taking of a free name, and the flushes of a file
// and of a directory to the disk.
#ifdef _WIN32
// The Windows stand-in's data directory holds no links or FIFOs.
using FileStat = struct _stat64;
int statByName(std::string const& path, FileStat& info) { return ::_stat64(path.c_str(), &info); }
int statOpened(int fd, FileStat& info) { return ::_fstat64(fd, &info); }
Kind kindOf(FileStat const& info) {
    if ((info.st_mode & _S_IFMT) == _S_IFREG)
        return Kind::REGULAR;
    return (info.st_mode & _S_IFMT) == _S_IFDIR ? Kind::DIRECTORY : Kind::OTHER;
}
int openForRead(std::string const& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
long readSome(int fd, char* data, unsigned size) { return ::_read(fd, data, size); }
void closeFile(int fd) { ::_close(fd); }

// A free name is taken by the rename itself: it refuses an existing target here.
int takeName(std::string const&, bool) { return 0; }
void giveUpName(std::string const&, bool) {}

// A new file, made afresh: refused when the name exists.
int createNew(std::string const& path) {
    return ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long platformWrite(int fd, char const* data, unsigned size) { return ::_write(fd, data, size); }
int platformFlush(int fd) {
    HANDLE const file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file != INVALID_HANDLE_VALUE && ::FlushFileBuffers(file))
        return 0;
    errno = EIO;
    return -1;
}
int closeChecked(int fd) { return ::_close(fd); }
// The C runtime's rename refuses an existing target; the move replaces it in one step, and is on
// the disk, the directory's change with it, once it returns.
int replaceFile(std::string const& from, std::string const& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = EACCES;
    return -1;
}
// The rename was written through: nothing of the directory's is left to flush.
int flushDirectory(std::string const&) { return 0; }
#else
using FileStat = struct stat;
int statByName(std::string const& path, FileStat& info) { return ::lstat(path.c_str(), &info); }
int statOpened(int fd, FileStat& info) { return ::fstat(fd, &info); }
Kind kindOf(FileStat const& info) {
    if (S_ISREG(info.st_mode))
        return Kind::REGULAR;
    return S_ISDIR(info.st_mode) ? Kind::DIRECTORY : Kind::OTHER;
}
int openForRead(std::string const& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
long readSome(int fd, char* data, unsigned size) {
    ssize_t n;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}
void closeFile(int fd) { ::close(fd); }

// Takes a free name by creating it exclusively (a directory as an empty directory, which a
// directory can be renamed over), so that the rename over it never replaces an earlier kept file.
int takeName(std::string const& name, bool directory) {
    if (directory)
        return ::mkdir(name.c_str(), 0700);
    int const fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd < 0 ? -1 : 0;
}

void giveUpName(std::string const& name, bool directory) {
    if (directory)
        ::rmdir(name.c_str());
    else
        ::unlink(name.c_str());
}

// A new file, made afresh: refused when anything stands at the name, a link included, which is
// never followed.
int createNew(std::string const& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
long platformWrite(int fd, char const* data, unsigned size) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}
int platformFlush(int fd) { return ::fsync(fd); }
int closeChecked(int fd) { return ::close(fd); }
int replaceFile(std::string const& from, std::string const& to) { return std::rename(from.c_str(), to.c_str()); }
// The rename reaches the disk with the directory that holds the name.
int flushDirectory(std::string const& directory) {
    int fd;
    do {
        fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    int const result = flushFile(fd);
    int const error = errno;
    ::close(fd);
    errno = error;
    return result;
}
#endif

// Some bytes of the text into `fd`, and `fd` put on the disk, through the seam.
long writeSome(int fd, char const* data, unsigned size) {
    long (*const write)(int, char const*, unsigned) = g_diskWrite.load(std::memory_order_acquire);
    return write != nullptr ? write(fd, data, size) : platformWrite(fd, data, size);
}
int flushFile(int fd) {
    int (*const flush)(int) = g_diskFlush.load(std::memory_order_acquire);
    return flush != nullptr ? flush(fd) : platformFlush(fd);
}

// Runs `step` on `name` (its result: 0, else below 0 with errno set) unless the test hook fails it
// first, as the call would have failed.
template <typename Call>
int takeStep(StateFileStep step, std::string const& name, Call call) {
    if (StateFileHook const hook = g_hook.load(std::memory_order_acquire)) {
        int const error = hook(step, name.c_str());
        if (error != 0) {
            errno = error;
            return -1;
        }
    }
    return call();
}

// The directory that holds `path`.
std::string directoryOf(std::string const& path) {
#ifdef _WIN32
    std::string::size_type const slash = path.find_last_of("/\\");
#else
    std::string::size_type const slash = path.rfind('/');
#endif
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Writes all of `text` to `fd`; 0, or -1 when a write failed.
int writeAll(int fd, std::string const& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        std::size_t const left = text.size() - done;
        unsigned const chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        long const n = writeSome(fd, text.data() + done, chunk);
        // A write that moves nothing would loop for ever: a full disk reports so.
        if (n <= 0)
            return -1;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The bytes of the regular file at `path` into `text`; what stands there otherwise (errno tells
// why a read FAILED).
Kind readRegular(std::string const& path, int injectedError, std::string& text) {
    FileStat named;
    if (statByName(path, named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::MISSING : Kind::FAILED;
    if (kindOf(named) != Kind::REGULAR)
        return kindOf(named);
    // Something else may have taken the name since: a link is refused by the open, a FIFO opened
    // without waiting for a writer and refused by the look at the descriptor.
    int const fd = openForRead(path);
    if (fd < 0)
        return errno == ELOOP ? Kind::OTHER : errno == ENOENT ? Kind::MISSING : Kind::FAILED;
    FileStat opened;
    Kind kind = statOpened(fd, opened) != 0 ? Kind::FAILED : kindOf(opened);
    char block[16 * 1024];
    while (kind == Kind::REGULAR) {
        long n = -1;
        if (injectedError != 0)
            errno = injectedError;
        else
            n = readSome(fd, block, static_cast<unsigned>(sizeof block));
        if (n < 0)
            kind = Kind::FAILED;
        else if (n == 0)
            break;
        else
            text.append(block, static_cast<size_t>(n));
    }
    int const error = errno;
    closeFile(fd);
    errno = error;
    return kind;
}

constexpr int KEEP_NAME_TRIES = 1000;
constexpr char OUTCOME[] = "starting from the topology";

// Moves what stands at `path` to a free kept name; the message says what was done either way.
StateFileRead setAside(std::string const& path, std::string const& why, bool directory, int injectedError) {
    StateFileRead result;
    errno = injectedError;
    std::string const base = path + ".unreadable." + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 0; attempt < KEEP_NAME_TRIES && injectedError == 0; ++attempt) {
        std::string const kept = attempt == 0 ? base : base + "." + std::to_string(attempt);
        if (takeName(kept, directory) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (std::rename(path.c_str(), kept.c_str()) == 0) {
            result.outcome = StateFileRead::SET_ASIDE;
            result.message = path + " " + why + "; kept as " + kept + ", " + OUTCOME;
            return result;
        }
        int const error = errno;
        giveUpName(kept, directory);
        if (error == EEXIST)  // Windows: the name was taken after all
            continue;
        errno = error;
        break;
    }
    result.outcome = StateFileRead::LEFT_IN_PLACE;
    result.message = path + " " + why + " and could not be kept aside (" + std::strerror(errno) +
                     "); left in place and not written, " + OUTCOME;
    return result;
}

}  // namespace

bool writeStateFile(std::string const& path, std::string const& text, std::string& error, bool* replaced) {
    if (replaced != nullptr)
        *replaced = false;
    std::string const partial = path + ".new";
    // Whatever stands at the name (a link, a file a crash left behind) goes: only what this call
    // makes there is renamed into place.
    std::remove(partial.c_str());
    int const fd = createNew(partial);
    if (fd < 0) {
        error = "cannot write " + partial;
        return false;
    }
    // The bytes are on the disk before the name can point at them: else a power loss after the
    // rename could leave the state file empty or torn.
    bool written = takeStep(STATE_FILE_WRITE, partial,
                            [&] {
                                if (diskFullNow()) {
                                    errno = ENOSPC;
                                    return -1;
                                }
                                return writeAll(fd, text);
                            }) == 0 &&
                   takeStep(STATE_FILE_FLUSH, partial, [&] { return flushFile(fd); }) == 0;
    // Closing is checked too: some file systems report a failed write only there.
    if (closeChecked(fd) != 0)
        written = false;
    if (!written) {
        std::remove(partial.c_str());
        error = "cannot write " + partial;
        return false;
    }
    if (takeStep(STATE_FILE_RENAME, path, [&] { return replaceFile(partial, path); }) != 0) {
        std::remove(partial.c_str());
        error = "cannot replace " + path;
        return false;
    }
    if (replaced != nullptr)
        *replaced = true;
    // The rename itself must reach the disk for the new state to survive a power loss.
    std::string const directory = directoryOf(path);
    if (takeStep(STATE_FILE_FLUSH_DIRECTORY, directory, [&] { return flushDirectory(directory); }) != 0) {
        error = "cannot flush the directory of " + path;
        return false;
    }
    return true;
}

void setStateFileHookForTest(StateFileHook hook) { g_hook.store(hook, std::memory_order_release); }

StateFileDisk platformStateFileDisk() { return StateFileDisk{&platformWrite, &platformFlush}; }

void setStateFileDiskForTest(StateFileDisk disk) {
    g_diskWrite.store(disk.write, std::memory_order_release);
    g_diskFlush.store(disk.flush, std::memory_order_release);
}

void setStateFileDiskFullForTest(unsigned fromWrite) {
    g_diskFull.store(false, std::memory_order_release);
    g_writesBeforeFull.store(fromWrite, std::memory_order_release);
}

StateFileRead readStateFile(std::string const& path, char const* who, StateFileFaults faults) {
    StateFileRead result;
    Kind const kind = readRegular(path, faults.read, result.text);
    if (kind == Kind::REGULAR) {
        result.outcome = StateFileRead::READ;
        return result;
    }
    result.text.clear();
    if (kind == Kind::MISSING)
        return result;
    std::string const why = kind == Kind::FAILED ? std::string("could not be read (") + std::strerror(errno) + ")"
                                                 : std::string("is not a regular file");
    result = setAside(path, why, kind == Kind::DIRECTORY, faults.move);
    std::fprintf(stderr, "%s: %s\n", who, result.message.c_str());
    return result;
}

}  // namespace standin
