#include "standins/statefile/StateFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace standin {

namespace {

enum class Kind { REGULAR, MISSING, DIRECTORY, OTHER, FAILED };

// The platform's calls: the kind by name and on the open descriptor, an open that follows no link
// and waits for no writer, reads, and the exclusive taking of a free name.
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
long writeSome(int fd, char const* data, unsigned size) { return ::_write(fd, data, size); }
int closeChecked(int fd) { return ::_close(fd); }
// rename does not replace a file here: the old one goes first.
int replaceFile(std::string const& from, std::string const& to) {
    std::remove(to.c_str());
    return std::rename(from.c_str(), to.c_str());
}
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
long writeSome(int fd, char const* data, unsigned size) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}
int closeChecked(int fd) { return ::close(fd); }
int replaceFile(std::string const& from, std::string const& to) { return std::rename(from.c_str(), to.c_str()); }
#endif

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

bool writeStateFile(std::string const& path, std::string const& text, std::string& error) {
    std::string const partial = path + ".new";
    // Whatever stands at the name (a link, a file a crash left behind) goes: only what this call
    // makes there is renamed into place.
    std::remove(partial.c_str());
    int const fd = createNew(partial);
    if (fd < 0) {
        error = "cannot write " + partial;
        return false;
    }
    bool written = true;
    std::size_t done = 0;
    while (written && done < text.size()) {
        std::size_t const left = text.size() - done;
        unsigned const chunk = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        long const n = writeSome(fd, text.data() + done, chunk);
        // A write that moves nothing would loop for ever: a full disk reports so.
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // Closing is checked too: some file systems report a failed write only there.
    if (closeChecked(fd) != 0)
        written = false;
    if (!written) {
        std::remove(partial.c_str());
        error = "cannot write " + partial;
        return false;
    }
    if (replaceFile(partial, path) != 0) {
        std::remove(partial.c_str());
        error = "cannot replace " + path;
        return false;
    }
    return true;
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
