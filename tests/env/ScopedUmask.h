#ifndef TESTS_ENV_SCOPEDUMASK_H
#define TESTS_ENV_SCOPEDUMASK_H

// Runs a block under a file creation mask and restores the former one when it ends, and reads a
// file's permission bits: the tests of the files the provider writes create them under umask 000,
// where only the mode the code asks for protects them.
//
// Threads: the process's umask; one scope at a time, on a test's own thread.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace envtest {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_Old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_Old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_Old;
};

// The permission bits of `path` (07777 of st_mode); -1 when it cannot be read.
inline int permissionsOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace envtest

#endif // TESTS_ENV_SCOPEDUMASK_H
