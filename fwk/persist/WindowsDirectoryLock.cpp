// The lock of a data directory on Windows: LockFileEx on one byte far past the lock file's text.

#include "fwk/persist/DirectoryLock.h"

#include <windows.h>

#include <cerrno>
#include <string>

namespace fwk::persist {

namespace {

// The byte locked: at 4 GiB (OffsetHigh 1), which the file's text never reaches. Another process
// cannot read a range locked here, so the text the waiter reads lies outside it.
constexpr DWORD LOCK_OFFSET_HIGH = 1;

HANDLE handleOf(long long handle) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle)); }

OVERLAPPED lockedByte() {
    OVERLAPPED place{};
    place.Offset = 0;
    place.OffsetHigh = LOCK_OFFSET_HIGH;
    return place;
}

// For the caller's trace: a directory that is not there, one the provider's user may not write,
// anything else.
void setErrnoFrom(DWORD error) {
    errno = error == ERROR_PATH_NOT_FOUND ? ENOENT : error == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

}  // namespace

long DirectoryLock::currentProcess() { return static_cast<long>(::GetCurrentProcessId()); }

bool DirectoryLock::openFile() {
    // Not inherited by child processes; shared, so that a waiter can open and read it.
    HANDLE const file = ::CreateFileA(m_Path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        setErrnoFrom(::GetLastError());
        return false;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        errno = EINVAL;
        return false;
    }
    m_Handle = static_cast<long long>(reinterpret_cast<INT_PTR>(file));
    return true;
}

DirectoryLock::Attempt DirectoryLock::lockFile() {
    OVERLAPPED place = lockedByte();
    if (::LockFileEx(handleOf(m_Handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place))
        return Attempt::TAKEN;
    DWORD const error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return Attempt::HELD;
    setErrnoFrom(error);
    return Attempt::FAILED;
}

long DirectoryLock::holderOf() {
    char text[32];
    OVERLAPPED start{};
    DWORD n = 0;
    if (!::ReadFile(handleOf(m_Handle), text, sizeof text, &n, &start) || n == 0)
        return 0;
    return holderInText(text, n);
}

void DirectoryLock::writeHolder() {
    HANDLE const file = handleOf(m_Handle);
    std::string const text = holderLine(m_Holder);
    // The text only tells a waiter who holds the lock: a failure to write it changes nothing else.
    LARGE_INTEGER zero{};
    if (::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(file)) {
        DWORD written = 0;
        ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

void DirectoryLock::closeFile() {
    HANDLE const file = handleOf(m_Handle);
    // Given back at once: the system gives a closed file's locks back only in its own time.
    if (m_Held) {
        OVERLAPPED place = lockedByte();
        ::UnlockFileEx(file, 0, 1, 0, &place);
    }
    ::CloseHandle(file);
}

}  // namespace fwk::persist
