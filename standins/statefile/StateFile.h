#ifndef STANDINS_STATEFILE_STATEFILE_H
#define STANDINS_STATEFILE_STATEFILE_H

// The read and the write of a card stand-in's state file (the simulated card's, the integrated-RAID
// library's). The read is done as the provider reads its own data files: only a regular file by
// that name is read. A link in its place is not followed, a FIFO, socket or device never opened
// (so nothing put there can hold up the start or make the stand-in read another file), and the
// kind is looked at by name and again on the open descriptor. Anything else, and a regular file
// that cannot be read, is set aside under "<path>.unreadable.<seconds since the epoch>" (".1",
// ".2", ... behind it when that is taken), moved as it is and never opened, so that the first
// change does not write over it; the stand-in then starts from its topology. What could not even
// be moved stays in place, and the stand-in must not write its state there.
//
// Compiled into each stand-in (each keeps its own copy, hidden); links nothing of the product.
// Threads: safe for concurrent use on different paths.

#include <string>

namespace standin {

struct StateFileRead {
    enum Outcome {
        READ,           // `text` holds the file
        MISSING,        // nothing of that name: the first change writes the file
        SET_ASIDE,      // not read; moved to its kept name (`message` names it)
        LEFT_IN_PLACE,  // not read and could not be moved: not to be written over
    };
    Outcome outcome = MISSING;
    std::string text;
    // For SET_ASIDE and LEFT_IN_PLACE: what was wrong and what was done, for the stand-in's log
    // ("<path> is not a regular file; kept as <kept>, starting from the topology").
    std::string message;
};

// Faults a test injects (tests run as root, who reads and moves every file): `read`, when not 0,
// is the errno with which the read of a regular file fails after its open (a disk that answers
// EIO, a mode that shuts the user out); `move` the errno with which setting a file aside fails.
struct StateFileFaults {
    int read = 0;
    int move = 0;
};

// Writes `text` as the state file at `path`, as the provider writes its own files: under
// "<path>.new" first, flushed to the disk, then renamed over `path`, and the directory that holds
// `path` flushed, so that a reader never sees half a state, and a change the stand-in answered
// survives a power loss as a card's configuration does (a power loss before the return leaves the
// old state or the new one, whole). On Windows the flush is FlushFileBuffers and the rename
// is written through (MoveFileEx), which puts the directory's change on the disk. The ".new" name
// is removed first and made afresh without following a link (O_CREAT | O_EXCL | O_NOFOLLOW; on
// Windows _O_CREAT | _O_EXCL, its data directory holding no links), mode 0600: a link planted
// there is neither written through nor renamed into the state file's place. True when `path`
// holds `text` on the disk. Otherwise `error` is "cannot write <path>.new" (its write, its flush
// or its close failed) or "cannot replace <path>": `path` is as it was and nothing is left at the
// ".new" name that this call made; or it is "cannot flush the directory of <path>": `path` holds
// `text`, but a power loss may bring the old state back, so the caller writes again. `replaced`,
// when given, tells the two apart on failure: false when `path` is as it was, true when it holds
// `text` (only the directory's flush failed); on success it is true.
bool writeStateFile(std::string const& path, std::string const& text, std::string& error, bool* replaced = nullptr);

// The steps of writeStateFile that reach the disk, in their order, as a test hook sees them. The
// numbers cross a stand-in's test control: they must not change.
enum StateFileStep {
    STATE_FILE_WRITE = 1,            // the text into "<path>.new"
    STATE_FILE_FLUSH = 2,            // "<path>.new" flushed to the disk
    STATE_FILE_RENAME = 3,           // "<path>.new" renamed over `path`
    STATE_FILE_FLUSH_DIRECTORY = 4,  // the directory that holds `path` flushed (Windows: the
                                     // rename did it, nothing is left to do)
};

// Test hook: called before each step of every write with the step (a StateFileStep) and the name
// it works on ("<path>.new" for the write and its flush, `path` for the rename, the directory for
// its flush; borrowed for the call). 0 lets the step run; an errno fails it with that errno, as if
// the call had. The hook runs on the writer's thread, with whatever lock the stand-in holds while
// it writes (the simulated card writes outside its card-wide lock).
using StateFileHook = int (*)(int step, char const* name);
// Installs `hook` for the later writes of this copy of the code (each stand-in has its own, so its
// test control installs it); null, the default, takes it away. Safe to call while a write runs.
void setStateFileHookForTest(StateFileHook hook);

// Test seam: the two calls by which a write's bytes reach the disk, as writeStateFile makes them:
// `write` puts up to `size` bytes of the text into the new file (as write(2): the count written,
// or -1 with errno set), `flush` puts a descriptor's file on the disk (fsync(2); on Windows
// FlushFileBuffers, of the new file alone: its rename is written through). A write calls `flush`
// on "<path>.new", whole, and after the rename on the directory that holds `path`; a descriptor
// handed in is open for the call (the seam may look at what it names). A test puts in calls of
// its own that count, look at or fail what reaches the disk; they run on the writer's thread.
struct StateFileDisk {
    long (*write)(int fd, char const* data, unsigned size);
    int (*flush)(int fd);
};
// The platform's own calls, which the writes make unless a test put others in.
StateFileDisk platformStateFileDisk();
// Puts `disk` in for the later writes of this copy of the code (each stand-in has its own, so its
// test control puts it in); a null member is the platform's call. Safe to call while a write runs.
void setStateFileDiskForTest(StateFileDisk disk);

// Test control: the disk fills at the `fromWrite`-th write of a state file from now on (1: the
// next): that write and every later one fail at their text with ENOSPC, as write(2) fails on a
// full disk, leaving the state file as it was and nothing at "<path>.new"; 0 gives the disk room
// again. Safe to call while a write runs.
void setStateFileDiskFullForTest(unsigned fromWrite);

// Reads the state file at `path` (see above). `who` prefixes the message that also goes to the
// standard error ("libdrovlib: ..."). Never throws but for memory.
StateFileRead readStateFile(std::string const& path, char const* who, StateFileFaults faults = StateFileFaults());

}  // namespace standin

#endif  // STANDINS_STATEFILE_STATEFILE_H
