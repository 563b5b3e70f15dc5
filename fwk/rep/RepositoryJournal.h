#ifndef FWK_REP_REPOSITORYJOURNAL_H
#define FWK_REP_REPOSITORYJOURNAL_H

// The journal beside repository.xml ("repository.xml.journal"): a commit that touches persisted
// objects appends one record of what it changed instead of rewriting the whole file, and restore
// replays the records over the file. The repository folds the journal into a new repository.xml
// (and starts an empty journal over it) when the journal outgrows the file and at unload.
//
// File layout (persisted format: must not change):
//   header  "qvk-repository-journal 1 <base size> <base crc>\n"
//   record  "record <payload size> <payload crc>\n" <payload> "\n"     (repeated)
// Numbers are decimal without leading zeros (sizes are byte counts), crcs CRC-32 (IEEE, as zlib
// computes it) in 8 lower-case hex digits; a line that spells them otherwise is not of this format
// (a record line so spelled ends the journal as a damaged record does). The base is the repository.xml the journal continues: its size and CRC-32. A journal
// whose base is not the repository.xml beside it (the file was changed or put back outside the
// provider) is never replayed; when it holds records it is kept aside as "repository.xml.journal.unreadable.<seconds>" and named in an ERROR trace, so that
// records a commit acknowledged are never dropped unseen.
//
// A new journal is made whole under "repository.xml.journal.tmp" (its header written and flushed)
// before a fold renames its new file over repository.xml, and is renamed over the journal after;
// the journal's own name is opened only then, to append, and never through a link, so a link in
// its place is replaced, never written through. A kill between the two renames leaves the old journal beside the new file and
// the new journal's header, naming the new file as its base, beside both: that journal continued
// the file the fold replaced, all its records are in the new file, and restore removes it.
//
// The payload of a record is one XML element
// "Commit" holding, in order, the persisted objects the commit created or changed as they stood
// after it ("RepositoryObject" elements as in repository.xml) and then the OIDs of the persisted
// objects it deleted ("Deleted" elements, the OID in hex text form). A record that was cut short
// by a crash, or whose crc does not match, ends the journal: it and everything after it are
// ignored (such a commit was never acknowledged).
//
// Threads: append, prepare, install, discard, start and finish are called by one writer at a time
// (the repository holds its file mutex); sync may be called by any number of threads at once,
// without any repository lock.

#include "env/Lock.h"
#include "fwk/persist/xmlParser.h"
#include "env/Mutex.h"
#include "env/Semaphore.h"
#include "env/ThreadSafety.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fwk::rep {

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32) of `size` bytes.
std::uint32_t journalCrc32(void const* data, std::size_t size);

// The repository.xml a journal continues: its length and CRC-32. A missing file has size 0 and
// the CRC of no bytes.
struct JournalBase {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;

    static JournalBase of(std::string const& fileBytes);
    bool operator==(JournalBase const& other) const { return size == other.size && crc == other.crc; }
};

// What the bytes of a journal hold. Never throws on any input; counts and sizes read from the
// bytes are bounded by the bytes there are.
struct JournalContent {
    bool hasHeader = false;            // a whole header line of this format
    JournalBase base;                  // valid when hasHeader
    std::vector<std::string> records;  // payloads of the whole, intact records, in order
    std::size_t validSize = 0;         // bytes up to the end of the last intact record

    static JournalContent parse(char const* data, std::size_t size);
};

// One change a record makes, as restore applies it: an object stored as it stood after the commit
// (its "RepositoryObject" element), or an OID deleted (with a system, its members).
struct JournalChange {
    enum Kind { STORE, DELETE };
    Kind kind = STORE;
    XMLNode element;  // STORE: the element
    std::string oid;  // normal hex text form of the OID ("" for an element without one)
};

// The changes of one record's payload, in order. False, with nothing in `changes`, when the
// payload is not one "Commit" element. Children of other names are skipped. Never throws.
bool decodeJournalRecord(std::string const& payload, std::vector<JournalChange>& changes);

// The normal hex text form of the OID an element's child `name` holds ("" when it has none).
std::string journalOidOf(XMLNode const& element, char const* name);

// The text of a header and of one record (what the writer appends).
std::string journalHeader(JournalBase const& base);
std::string journalRecord(std::string const& payload);
// journalRecord(payload).size(), without making the record (its crc goes over the whole payload).
std::size_t journalRecordSize(std::string const& payload);

class RepositoryJournal {
public:
    // Element names of a record's payload.
    static constexpr char COMMIT_TAG[] = "Commit";
    static constexpr char DELETED_TAG[] = "Deleted";
    // Suffix of the name a new journal is made under.
    static constexpr char PENDING_SUFFIX[] = ".tmp";

    explicit RepositoryJournal(std::string path);
    ~RepositoryJournal();
    RepositoryJournal(RepositoryJournal const&) = delete;
    RepositoryJournal& operator=(RepositoryJournal const&) = delete;

    std::string const& path() const { return m_Path; }

    // The name under which a new journal is made before it takes the journal's name.
    std::string pendingPath() const { return m_Path + PENDING_SUFFIX; }

    // Makes a new, empty journal over `base` (the repository.xml a fold is about to put in place)
    // under pendingPath(): whatever stands there is removed, the file created afresh (never through
    // a link), its header written, flushed and closed. The open journal is left as it is. False,
    // with nothing prepared and errno telling why, when a step failed (traced at DEBUG: the caller
    // reports it). The other writers below trace and keep errno the same way.
    bool prepare(JournalBase const& base);
    // Once the file the prepared journal continues is in place: every record appended before
    // counts as flushed (the new file holds it), the open journal is closed, and the prepared one
    // is renamed over it and its directory flushed; it is the open journal from then on. False,
    // with the journal closed, when nothing was prepared or the rename or the flush failed (errno
    // telling why).
    bool install();
    // Gives up the prepared journal (its file is removed); nothing when none is pending.
    void discard();
    // prepare(base), then install(): an empty journal over the file `base` names, which is in
    // place already (a restore starts one over the file it read).
    bool start(JournalBase const& base);
    // Appends one record, written but not flushed; the number to sync on (numbers grow with each
    // append, across starts). 0 when the journal is not open or the write failed (errno telling
    // why); after a failed write the journal is closed, so that nothing is ever written behind a
    // torn record.
    std::uint64_t append(std::string const& payload);
    // Returns once every record up to `sequence` is on the disk (or in a repository.xml a fold
    // wrote since). One flush covers every record written before it began, so commits that wait
    // at the same time share it. False when a flush failed or the journal was closed before
    // `sequence` was flushed: the records may then be lost on a crash, and the journal is closed
    // (errno telling why, 0 when another thread's flush failed). True for 0.
    bool sync(std::uint64_t sequence);
    // Closes the journal after a fold wrote all it holds into repository.xml (every record counts
    // as flushed), once a flush in progress has ended; removes the file when `remove`, and once it
    // is gone a prepared journal too.
    void finish(bool remove);
    bool isOpen();
    // The number of the last record appended (0: none since the process started).
    std::uint64_t lastAppended();
    // Bytes of the open journal, header included (0 when closed).
    std::uint64_t size();

private:
    // Waits until no flush runs; the lock stays held.
    void waitForFlush(env::Lock& lock) QVK_REQUIRES(m_Mutex);
    // Closes the file; records written and not flushed are given up (their sync answers false).
    void abandonLocked() QVK_REQUIRES(m_Mutex);
    // Removes the prepared journal, when there is one.
    void discardLocked() QVK_REQUIRES(m_Mutex);

    std::string const m_Path;
    env::Mutex m_Mutex{env::LockRank::JOURNAL};
    env::Semaphore m_Flushed;  // signalled, under m_Mutex, when a flush ends
    int m_Fd QVK_GUARDED_BY(m_Mutex) = -1;
    std::uint64_t m_Size QVK_GUARDED_BY(m_Mutex) = 0;
    // Bytes of the prepared journal (pendingPath()), 0 when none is prepared.
    std::uint64_t m_PendingSize QVK_GUARDED_BY(m_Mutex) = 0;
    std::uint64_t m_Appended QVK_GUARDED_BY(m_Mutex) = 0;  // number of the last record written
    std::uint64_t m_Synced QVK_GUARDED_BY(m_Mutex) = 0;    // number of the last record flushed
    bool m_Flushing QVK_GUARDED_BY(m_Mutex) = false;
    // Records up to this number were in a file that was closed before they were flushed.
    std::uint64_t m_Abandoned QVK_GUARDED_BY(m_Mutex) = 0;
};

} // namespace fwk::rep

#endif // FWK_REP_REPOSITORYJOURNAL_H
