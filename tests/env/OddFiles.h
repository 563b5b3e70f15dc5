#ifndef TESTS_ENV_ODDFILES_H
#define TESTS_ENV_ODDFILES_H

// Test support: what may stand in the place of a data file instead of a regular file (a link, a
// FIFO, a directory, a socket), the kind of what stands at a path, and a writer that serves a FIFO
// to whoever opens it, so that a reader that wrongly opens one gets content instead of waiting for
// ever (and its test fails instead of hanging). POSIX only.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace envtest {

// The kind of what stands at `path` without following a link ("link", "fifo", "directory",
// "socket", "file", "none"; "other" for a device).
inline std::string kindAt(std::string const& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return "none";
    if (S_ISLNK(info.st_mode))
        return "link";
    if (S_ISFIFO(info.st_mode))
        return "fifo";
    if (S_ISDIR(info.st_mode))
        return "directory";
    if (S_ISSOCK(info.st_mode))
        return "socket";
    return S_ISREG(info.st_mode) ? "file" : "other";
}

// Makes a thing of `kind` ("link" to `linkTarget`, "fifo", "directory" or "socket") at `path`;
// false when the call failed (errno tells why). A socket is bound and closed: its name stays.
inline bool makeOddFile(std::string const& kind, std::string const& path, std::string const& linkTarget = "") {
    if (kind == "link")
        return ::symlink(linkTarget.c_str(), path.c_str()) == 0;
    if (kind == "fifo")
        return ::mkfifo(path.c_str(), 0600) == 0;
    if (kind == "directory")
        return ::mkdir(path.c_str(), 0700) == 0;
    if (kind != "socket")
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    bool const bound = ::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Serves `text` to every reader that opens the FIFO at `path` until stopped.
class FifoFeeder {
public:
    FifoFeeder(std::string path, std::string text) : m_Path(std::move(path)), m_Text(std::move(text)) {
        m_Thread = std::thread([this] {
            while (!m_Stop.load()) {
                // Opened without waiting: only while a reader holds the FIFO open (once the FIFO
                // is gone, whatever took its name is left alone).
                int const fd = ::open(m_Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                struct stat info;
                if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))) {
                    ::close(fd);
                } else if (fd >= 0) {
                    m_Served.fetch_add(1);
                    if (::write(fd, m_Text.data(), m_Text.size()) < 0) {
                        // A reader that went away: the next one is served again.
                    }
                    ::close(fd);
                }
                ::usleep(1000);
            }
        });
    }
    ~FifoFeeder() { stop(); }
    FifoFeeder(FifoFeeder const&) = delete;
    FifoFeeder& operator=(FifoFeeder const&) = delete;
    // Stops serving; the number of readers that opened the FIFO.
    int stop() {
        m_Stop.store(true);
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Served.load();
    }

private:
    std::string const m_Path;
    std::string const m_Text;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Served{0};
    std::thread m_Thread;
};

}  // namespace envtest

#endif  // TESTS_ENV_ODDFILES_H
