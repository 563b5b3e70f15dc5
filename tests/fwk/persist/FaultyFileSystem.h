#ifndef TESTS_FWK_PERSIST_FAULTYFILESYSTEM_H
#define TESTS_FWK_PERSIST_FAULTYFILESYSTEM_H

// Test support: a file system for persistence's seam that fails the n-th call from the moment it
// is armed, once or for good (every later call fails too), and otherwise makes the real calls
// (reads are not counted: a restore's reads would shift every sweep); one that fills up, failing
// every write with ENOSPC from a chosen one on until it has room again; and one that cannot read
// chosen files, as a disk that answers EIO or a mode that shuts the provider's user out (tests
// run as root, who reads every file). Installed for the lifetime of the object. Safe for
// concurrent use.

#include "fwk/persist/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace persisttest {

class FaultyFileSystem : public fwk::persist::PosixFileSystem {
public:
    FaultyFileSystem() { fwk::persist::FileSystemIntf::installForTest(this); }
    ~FaultyFileSystem() override { fwk::persist::FileSystemIntf::installForTest(nullptr); }
    FaultyFileSystem(FaultyFileSystem const&) = delete;
    FaultyFileSystem& operator=(FaultyFileSystem const&) = delete;

    // The n-th call from now fails with EIO (n = 0: none); with forGood every later one too.
    void failNth(int n, bool forGood) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Left = n;
        m_ForGood = forGood;
        m_Hit = false;
        m_Calls.clear();
    }
    bool hit() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Hit;
    }
    // Every call since failNth, as "<call> <path>" ("<call> fd" for descriptors), a failed one
    // with " FAILED" behind.
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }

    int open(char const* path, int flags, int mode) override {
        if (fails("open", path))
            return -1;
        return PosixFileSystem::open(path, flags, mode);
    }
    long write(int fd, void const* data, std::size_t size) override {
        if (fails("write", "fd"))
            return -1;
        return PosixFileSystem::write(fd, data, size);
    }
    int fsync(int fd) override {
        if (fails("fsync", "fd"))
            return -1;
        return PosixFileSystem::fsync(fd);
    }
    int close(int fd) override {
        // A failed close still releases the descriptor, as on Linux.
        if (fails("close", "fd")) {
            PosixFileSystem::close(fd);
            return -1;
        }
        return PosixFileSystem::close(fd);
    }
    int rename(char const* from, char const* to) override {
        if (fails("rename", from))
            return -1;
        return PosixFileSystem::rename(from, to);
    }
    int unlink(char const* path) override {
        if (fails("unlink", path))
            return -1;
        return PosixFileSystem::unlink(path);
    }

private:
    bool fails(char const* call, std::string const& what) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        bool fail = m_Hit && m_ForGood;
        if (!fail && m_Left > 0 && --m_Left == 0) {
            fail = true;
            m_Hit = true;
        }
        m_Calls.push_back(std::string(call) + " " + what + (fail ? " FAILED" : ""));
        if (fail)
            errno = EIO;
        return fail;
    }

    std::mutex m_Mutex;
    int m_Left = 0;
    bool m_ForGood = false;
    bool m_Hit = false;
    std::vector<std::string> m_Calls;
};

// A file system that fills up: from the n-th write() counted after fill(n) on, every write fails
// with ENOSPC, as on a disk another file has filled, until makeRoom(); the other calls work (a
// full disk still opens, renames, flushes and removes). Counted are the writes of every thread, or
// those of the thread that called fill alone (a request's own writes, whatever the provider's
// threads write meanwhile); once full, every thread's writes fail. After failFlushes(n), the next n fsync()
// calls fail with ENOSPC whatever the writes do (a file system that reports a full disk only at
// the flush). Installed for the lifetime of the object. Safe for concurrent use.
class FullDisk : public fwk::persist::PosixFileSystem {
public:
    FullDisk() { fwk::persist::FileSystemIntf::installForTest(this); }
    ~FullDisk() override { fwk::persist::FileSystemIntf::installForTest(nullptr); }
    FullDisk(FullDisk const&) = delete;
    FullDisk& operator=(FullDisk const&) = delete;

    enum class Counted { EVERY_THREAD, THIS_THREAD };
    // The disk fills at the n-th write from now (n = 1: the next one; 0: room again).
    void fill(int n, Counted counted = Counted::EVERY_THREAD) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Left = n;
        m_Full = false;
        m_Refused = 0;
        m_Counter = counted == Counted::THIS_THREAD ? std::this_thread::get_id() : std::thread::id();
    }
    void makeRoom() { fill(0); }
    void failFlushes(int n) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_FlushesToFail = n;
    }
    bool full() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Full;
    }
    // Called on the writing thread at each write refused, with the number of the refusal since fill
    // (1 first), before the write answers; it may call makeRoom. Null: none. Set it before fill.
    void onRefusal(std::function<void(int)> call) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_OnRefusal = std::move(call);
    }
    // Writes and flushes refused since fill.
    int refused() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Refused;
    }

    long write(int fd, void const* data, std::size_t size) override {
        std::function<void(int)> call;
        int refusal = 0;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            bool const counts = m_Counter == std::thread::id() || m_Counter == std::this_thread::get_id();
            if (!m_Full && counts && m_Left > 0 && --m_Left == 0)
                m_Full = true;
            if (m_Full) {
                refusal = ++m_Refused;
                call = m_OnRefusal;
            }
        }
        if (refusal == 0)
            return PosixFileSystem::write(fd, data, size);
        if (call)
            call(refusal);
        errno = ENOSPC;
        return -1;
    }
    int fsync(int fd) override {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_FlushesToFail > 0) {
                --m_FlushesToFail;
                ++m_Refused;
                errno = ENOSPC;
                return -1;
            }
        }
        return PosixFileSystem::fsync(fd);
    }

private:
    std::mutex m_Mutex;
    int m_Left = 0;
    bool m_Full = false;
    int m_FlushesToFail = 0;
    std::function<void(int)> m_OnRefusal;
    std::thread::id m_Counter;  // the thread whose writes count; none: every thread's
    int m_Refused = 0;
};

// Every read of a file made unreadable fails with EIO, wherever its name is moved (the file is
// known by its inode); renaming one away fails too while `stuck`.
class UnreadableFiles : public fwk::persist::PosixFileSystem {
public:
    UnreadableFiles() { fwk::persist::FileSystemIntf::installForTest(this); }
    ~UnreadableFiles() override { fwk::persist::FileSystemIntf::installForTest(nullptr); }
    UnreadableFiles(UnreadableFiles const&) = delete;
    UnreadableFiles& operator=(UnreadableFiles const&) = delete;

    // The regular file at `path` can no longer be read; false when there is none.
    bool makeUnreadable(std::string const& path) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Unreadable.insert({info.st_dev, info.st_ino});
        return true;
    }
    void setStuck(bool stuck) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stuck = stuck;
    }
    int failedReads() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_FailedReads;
    }

    long read(int fd, void* data, std::size_t size) override {
        struct stat info;
        if (::fstat(fd, &info) == 0 && unreadable(info)) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_FailedReads;
            errno = EIO;
            return -1;
        }
        return PosixFileSystem::read(fd, data, size);
    }
    int rename(char const* from, char const* to) override {
        struct stat info;
        if (::lstat(from, &info) == 0 && unreadable(info)) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Stuck) {
                errno = EIO;
                return -1;
            }
        }
        return PosixFileSystem::rename(from, to);
    }

private:
    bool unreadable(struct stat const& info) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Unreadable.count({info.st_dev, info.st_ino}) != 0;
    }

    std::mutex m_Mutex;
    std::set<std::pair<dev_t, ino_t>> m_Unreadable;
    bool m_Stuck = false;
    int m_FailedReads = 0;
};

}  // namespace persisttest

#endif  // TESTS_FWK_PERSIST_FAULTYFILESYSTEM_H
