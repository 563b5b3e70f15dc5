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

#ifdef _WIN32
// The Windows stand-in's data directory holds no links or FIFOs: the kind by name and on the
// descriptor, and only a regular file is read.
Kind kindOf(unsigned mode) {
    if ((mode & _S_IFMT) == _S_IFREG)
        return Kind::REGULAR;
    return (mode & _S_IFMT) == _S_IFDIR ? Kind::DIRECTORY : Kind::OTHER;
}

Kind readRegular(std::string const& path, int injectedError, std::string& text) {
    struct _stat64 named;
    if (::_stat64(path.c_str(), &named) != 0)
        return errno == ENOENT ? Kind::MISSING : Kind::FAILED;
    if (kindOf(named.st_mode) != Kind::REGULAR)
        return kindOf(named.st_mode);
    int const fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        return errno == ENOENT ? Kind::MISSING : Kind::FAILED;
    struct _stat64 opened;
    Kind kind = ::_fstat64(fd, &opened) != 0 ? Kind::FAILED : kindOf(opened.st_mode);
    char block[16 * 1024];
    while (kind == Kind::REGULAR) {
        int const n = injectedError != 0 ? (errno = injectedError, -1) : ::_read(fd, block, static_cast<unsigned>(sizeof block));
        if (n < 0)
            kind = Kind::FAILED;
        else if (n == 0)
            break;
        else
            text.append(block, static_cast<size_t>(n));
    }
    int const error = errno;
    ::_close(fd);
    errno = error;
    return kind;
}

// A free name is taken by the rename itself: it refuses an existing target here.
int takeName(std::string const&, bool) { return 0; }
void giveUpName(std::string const&, bool) {}
#else
Kind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return Kind::REGULAR;
    return S_ISDIR(mode) ? Kind::DIRECTORY : Kind::OTHER;
}

Kind readRegular(std::string const& path, int injectedError, std::string& text) {
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::MISSING : Kind::FAILED;
    if (kindOf(named.st_mode) != Kind::REGULAR)
        return kindOf(named.st_mode);
    // Something else may have taken the name since: a link is refused by the open, a FIFO opened
    // without waiting for a writer and refused by the look at the descriptor.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ELOOP ? Kind::OTHER : errno == ENOENT ? Kind::MISSING : Kind::FAILED;
    struct stat opened;
    Kind kind = ::fstat(fd, &opened) != 0 ? Kind::FAILED : kindOf(opened.st_mode);
    char block[16 * 1024];
    while (kind == Kind::REGULAR) {
        ssize_t const n = injectedError != 0 ? (errno = injectedError, -1) : ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            kind = Kind::FAILED;
        else if (n == 0)
            break;
        else
            text.append(block, static_cast<size_t>(n));
    }
    int const error = errno;
    ::close(fd);
    errno = error;
    return kind;
}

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
#endif

constexpr int KEEP_NAME_TRIES = 1000;
constexpr char OUTCOME[] = "starting from the topology";

// Moves what stands at `path` to a free kept name; the message says what was done either way.
StateFileRead setAside(std::string const& path, std::string const& why, bool directory) {
    StateFileRead result;
    std::string const base = path + ".unreadable." + std::to_string(static_cast<long long>(std::time(nullptr)));
    for (int attempt = 0; attempt < KEEP_NAME_TRIES; ++attempt) {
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

StateFileRead readStateFile(std::string const& path, char const* who, int injectedError) {
    StateFileRead result;
    Kind const kind = readRegular(path, injectedError, result.text);
    if (kind == Kind::REGULAR) {
        result.outcome = StateFileRead::READ;
        return result;
    }
    result.text.clear();
    if (kind == Kind::MISSING)
        return result;
    std::string const why = kind == Kind::FAILED ? std::string("could not be read (") + std::strerror(errno) + ")"
                                                 : std::string("is not a regular file");
    result = setAside(path, why, kind == Kind::DIRECTORY);
    std::fprintf(stderr, "%s: %s\n", who, result.message.c_str());
    return result;
}

}  // namespace standin
