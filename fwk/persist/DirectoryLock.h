#ifndef FWK_PERSIST_DIRECTORYLOCK_H
#define FWK_PERSIST_DIRECTORYLOCK_H

// The lock by which one process holds a data directory alone: a lock on the file "provider.lock"
// in it, which the operating system gives back when the process ends however it ends (an exit, a
// kill, a crash), so that a process waiting for it learns of the holder's end without any file
// left to clean up. The file is made when it is missing and never removed (a removal would let a
// waiter that opened the old file and a newcomer that makes a new one both hold "the" lock); its
// text is the holder's process id in decimal and a line feed, written once the lock is had, for
// the message of a process that waits.
//
// Linux: a POSIX record lock (fcntl F_SETLK, F_WRLCK) over the whole file. It belongs to the
// process: a forked child does not hold it (its inherited descriptor holds nothing, and closing
// it gives back nothing of the parent's), and F_GETLK names the holder's process id. Only this
// class opens the file, and one object of it per process (DataDirectoryHold's): a POSIX lock goes
// with any descriptor of the file its process closes, and never keeps a process from itself, so a
// second object's try would succeed beside the first and its release give back the first's hold.
// Windows: LockFileEx on one byte at 4 GiB, far past the file's text, so that the file stays
// readable for a process that waits (a locked range cannot be read by another process there).
//
// Threads: one thread at a time per object.

#include <cstddef>
#include <string>

namespace fwk {
namespace persist {

class DirectoryLock {
public:
    // The name of the lock file in the directory it holds.
    static constexpr char FILE_NAME[] = "provider.lock";

    DirectoryLock() = default;
    // Gives the lock back (release).
    ~DirectoryLock();
    DirectoryLock(DirectoryLock const&) = delete;
    DirectoryLock& operator=(DirectoryLock const&) = delete;

    enum class Attempt {
        TAKEN,   // this process holds the lock (held() from now on); held already: nothing done
        HELD,    // another process holds it
        FAILED,  // the file cannot be made, opened or locked (errno tells why)
    };
    // One try to take the lock of the file `path` (the directory's FILE_NAME), without waiting;
    // made with mode 0600 when missing, never through a link in its place nor when anything but a
    // regular file stands there. On HELD, `holder` is the holder's process id as the system or the
    // file tells it (0 when neither does), and the file stays open for the next try. A lock of
    // another path held by this object is given back first.
    Attempt tryTake(std::string const& path, long& holder);
    // Gives the lock back and closes the file; nothing when none is held or open. In a forked
    // child of the holder it closes what the child inherited, which gives back nothing.
    void release();
    // Whether this process holds the lock (a forked child of the holder does not: it holds
    // nothing, and a try there tries anew).
    bool held() const { return m_Held && m_Holder == currentProcess(); }
    // The path of the file held or last tried; "" before the first try.
    std::string const& path() const { return m_Path; }

private:
    // The file's text for the holder `pid`, and the holder the `size` bytes of text at `text`
    // name (0 when they name none): both platforms' (DirectoryLock.cpp).
    static std::string holderLine(long pid);
    static long holderInText(char const* text, std::size_t size);

    // Platform parts (PosixDirectoryLock.cpp, WindowsDirectoryLock.cpp).
    static long currentProcess();  // the process id of the caller
    bool openFile();      // opens m_Path into m_Handle; false with errno set
    Attempt lockFile();   // one try on the open file
    long holderOf();      // the holder's process id, 0 when unknown
    void writeHolder();   // this process's id as the file's text
    void closeFile();     // gives back what the file holds and closes it

    std::string m_Path;
    // The open file: a descriptor on Linux, a HANDLE on Windows; -1 when none is open.
    long long m_Handle = -1;
    bool m_Held = false;
    long m_Holder = 0;  // the process that took the lock, while m_Held
};

}  // namespace persist
}  // namespace fwk

#endif  // FWK_PERSIST_DIRECTORYLOCK_H
