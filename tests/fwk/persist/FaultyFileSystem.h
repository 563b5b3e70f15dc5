#ifndef TESTS_FWK_PERSIST_FAULTYFILESYSTEM_H
#define TESTS_FWK_PERSIST_FAULTYFILESYSTEM_H

// Test support: a file system for persistence's seam that fails the n-th call from the moment it
// is armed, once or for good (every later call fails too), and otherwise makes the real calls.
// Installed for the lifetime of the object. Safe for concurrent use.

#include "fwk/persist/FileSystem.h"

#include <cerrno>
#include <mutex>
#include <string>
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

}  // namespace persisttest

#endif  // TESTS_FWK_PERSIST_FAULTYFILESYSTEM_H
