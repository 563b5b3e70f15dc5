#ifndef FWK_REP_DATADIRECTORYHOLD_H
#define FWK_REP_DATADIRECTORYHOLD_H

// The data directory held by one provider process for the life of its repository: from before the
// repository reads repository.xml and its journal until the repository is freed at the unload.
// What lives there besides (the stand-ins' state files, which the card libraries read once the
// repository is made and write only on the provider's card commands) is the holder's too. A
// second process over the same directory (a server's new agent beside the old one that still
// ends, a second CIM host) waits for the holder's end, within WAIT, which covers the end of an
// agent whose server died (its terminating clean-up waits at most 5 seconds); past it the second
// start fails, naming the directory and the holder in its answer to every request and in the
// system log, and reads and writes nothing there. A process
// that ends without its unload gives the hold back with its end (DirectoryLock.h).
//
// Threads: take and release are called on the thread that makes and frees the repository, never
// at once (the provider's start-up gate keeps its start and unload apart); the wait's bound may be
// set on any thread.

#include <chrono>
#include <string>

namespace fwk::rep {

class DataDirectoryHold {
public:
    // How long a start waits for another process to give the data directory up.
    static constexpr std::chrono::seconds WAIT{10};
    // Between two tries while it waits: the start goes on at most this long after the holder's end.
    static constexpr std::chrono::milliseconds RETRY{25};

    // Holds the data directory `directory` for this process (its lock file, fwk/persist/
    // DirectoryLock.h) before the repository is made; nothing when it is held already, or when
    // `directory` is "" (no data directory: nothing is read or written there). While another process
    // holds it, waits for that one's end, traced once at ERROR with the directory and the holder.
    // Throws env::QelaException (code 1) when the holder has not ended within the bound ("Data
    // directory <directory> is in use by another provider process (process <id>): ..."), or when the
    // start-up is stopped meanwhile (fwk::dvapi::DeviceAdapterIntf::startupStopped: "Start-up
    // stopped: the process ends"); nothing is held then. A lock file that cannot be made or locked
    // (a directory the provider cannot write, a file system without locks) holds nothing: traced at
    // ERROR, the start goes on as without a hold.
    static void take(std::string const& directory);
    // Gives the hold back once the repository is freed; nothing when none is held.
    static void release();
    // Whether this process holds a data directory now, and which ("" when none).
    static std::string held();

    // Test hook: the bound of the wait from now on (WAIT again with a negative value).
    static void setWaitForTesting(std::chrono::milliseconds wait);
};

} // namespace fwk::rep

#endif // FWK_REP_DATADIRECTORYHOLD_H
