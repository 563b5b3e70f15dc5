// Repository life cycle: creation with the restore of DATA_DIR/repository.xml and the replay of
// its journal, the journal records of commits, folding the journal into the file, and clean-up.
//
// The file is never emptied: after a restore it keeps its content until the next fold replaces
// it. A fold goes to "repository.xml.tmp" in the same directory, is flushed to disk and renamed
// over the file, so that a failure or a crash leaves the former file whole; the empty journal
// over the new file ("repository.xml.journal", RepositoryJournal.h) is made whole before that
// rename and renamed over the journal after it, so that a start after a kill between the two
// removes the journal of the file before (the new file holds its records) instead of keeping it
// aside. Only regular files are ever read: a link, a FIFO or a directory in the place of the file
// or of its journal is kept aside as an unreadable file is ("... is not a regular file"), never
// opened, and the journal's own name is never opened for writing. A regular file there that cannot
// be read (an I/O error, a mode that shuts the provider's user out) is kept aside the same way
// ("... could not be read (<reason>)"); one that cannot be moved either stays in place, and no
// fold replaces it (nor its journal) while it is there. A commit that
// touches persisted objects appends one record to the journal; its thread waits for the record's
// flush after the commit released its locks, so commits that wait together share one flush. The
// commit folds instead when no journal is open (the first commit after start-up), when a fold is
// pending (a write of the file or of the journal failed) or when the journal has outgrown the
// file; the clean-up folds and removes the journal, or, for a process that ends, leaves it with one
// last record of the persistent objects written in place outside the commits
// (RepositoryObject::takeWrittenInPlace). A fold or a record of what was written in place made
// while a commit is under way (applied, its record not yet made) writes the persistent objects that
// commit touches as they stood before it (noteBeforeCommit), so that the files never hold part of a
// commit; persistNow's record of given objects takes its turn among the commits instead. The
// file-system calls go through
// fwk::persist::FileSystemIntf. A file that does not parse whole (any complaint of the parser,
// bytes after its root, an empty file or one of blanks) is renamed
// "repository.xml.unreadable.<seconds since the epoch>" (with ".1", ".2", ... behind it when that
// name is taken) and the repository starts empty; its journal, when it holds records, is kept
// aside the same way ("repository.xml.journal.unreadable.<seconds>"), as is a journal with records
// that continues another file than the one beside it: neither is replayed, and the ERROR trace
// names the kept file. Elements of a file that parsed whole that cannot be
// restored (unknown system, unreadable content, duplicate OID) are skipped one by one; unknown
// types are skipped silently. The data directory is held by this process from before the restore
// until the clean-up has freed the repository (DataDirectoryHold.h), so that no other process
// writes these files meanwhile; temporary files are made afresh (FileCreation::NEW_ONLY), never
// written over.

#include "fwk/rep/Repository.h"
#include "fwk/dtype/AttributeGrace.h"

#include "env/CatchConvention.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "env/TraceImpl.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/PersistLabels.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/persist/Document.h"
#include "fwk/persist/FileSystem.h"
#include "fwk/rep/DataDirectoryHold.h"
#include "fwk/rep/Index.h"
#include "fwk/dvapi/ObjectEvent.h"
#include "fwk/rep/RepositoryFile.h"
#include "fwk/rep/RepositoryJournal.h"
#include "fwk/rep/RepositoryManagementIntf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace fwk::rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;
using fwk::persist::DocumentFragment;

namespace {

// Suffix of the temporary file a write goes through.
constexpr char TEMP_SUFFIX[] = ".tmp";
// Infix of the name under which an unparsable file is kept.
constexpr char UNREADABLE_SUFFIX[] = ".unreadable.";
// Suffix of the journal beside the file.
constexpr char JOURNAL_SUFFIX[] = ".journal";
// A journal is folded once it holds more bytes than the file it continues, and never below this
// (64 KiB), so that a small file is not rewritten at every other commit.
constexpr std::uint64_t MIN_FOLD_BYTES = 64 * 1024;

bool persistenceDisabled() { return env::TraceImpl::getPersistConfigProperty() == "false"; }

std::string repositoryFilePath() { return env::System::getDataFilePath(env::REPOSITORY_FILE); }

// The bytes of `path` when it is a regular file (FileSystem.h: a link, a FIFO or a directory in
// its place is never opened); empty otherwise. `failure`, when given, gets the reason of a FAILED
// read.
std::string regularFileBytes(std::string const& path, fwk::persist::FileRead& read, std::string* failure = nullptr) {
    std::string bytes;
    read = fwk::persist::readRegularFile(path, bytes);
    if (read == fwk::persist::FileRead::FAILED && failure != nullptr)
        *failure = std::strerror(errno);
    return bytes;
}

// What is set aside instead of read: anything but a regular file, and a regular file that could
// not be read (left in place, the first fold would rename the new file over it unread).
bool setAsideKind(fwk::persist::FileRead read) {
    return read == fwk::persist::FileRead::DIRECTORY || read == fwk::persist::FileRead::NOT_REGULAR ||
           read == fwk::persist::FileRead::FAILED;
}

// What the ERROR trace of a file set aside says is wrong with it.
std::string whySetAside(fwk::persist::FileRead read, std::string const& failure) {
    return read == fwk::persist::FileRead::FAILED ? "could not be read (" + failure + ")" : "is not a regular file";
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Why a repository file that was read is not restored, even in part: "" when it parsed whole.
// The provider writes no empty file (an empty repository is an empty root), so an empty one, or one
// of blanks alone, lost what it held. Any complaint of the parser counts, its warnings too: after
// an end tag that is missing or another than the open element's (an element cut out in the middle,
// its closing tag intact) it keeps what it read so far and goes on, which would restore the rest
// and drop the element cut, for good with the next write (bytes before the declaration or the root
// the parser refuses). A file the system wrote ends with the root's closing (or empty-element) tag:
// bytes after it are no part of it. `text` is the file's bytes, `document` their parse.
std::string whyNotWhole(std::string const& text, fwk::persist::Document const& document) {
    std::string::size_type const bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string::size_type const first = text.find_first_not_of(" \t\r\n", bom);
    if (first == std::string::npos)
        return text.empty() ? "is empty" : "holds nothing but blanks";
    if (document.parseResult() != XML_ERROR_NONE)
        return std::string("could not be parsed (") + XMLNode::getError(document.parseResult()) + ")";
    std::string::size_type const last = text.find_last_not_of(" \t\r\n");
    // Only the end can match: the rest of a large file is not lower-cased for it.
    std::string::size_type const longest = sizeof "</rootelement>" - 1;
    std::string::size_type const from = last + 1 > longest ? last + 1 - longest : 0;
    std::string const tail = lowerCase(text.substr(from, last + 1 - from));
    auto endsWith = [&](std::string const& suffix) {
        return tail.size() >= suffix.size() && tail.compare(tail.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (!endsWith("</rootelement>") && !endsWith("<rootelement/>"))
        return "does not end with its root's closing tag";
    return std::string();
}

// Tries names for a kept file until one is free: "<path>.unreadable.<seconds>", then that with
// ".1", ".2", ... behind it. A name is taken by creating it exclusively, so that an earlier kept
// file (of the same second, or whatever stands there) is never replaced by the rename over it.
// `why` says what is wrong with the file and `outcome` what the restore does instead, in the
// ERROR trace that names the kept file. A directory takes its name as an empty directory (a
// directory can be renamed over no other kind). What is kept is moved, never opened: a link keeps
// pointing where it pointed, its target untouched. True when the file was moved; a failure is
// traced unless `traced` is KEPT_ONLY (a retry of one traced before).
constexpr int KEEP_NAME_TRIES = 1000;

enum class KeepTrace { ALWAYS, KEPT_ONLY };

bool keepFileAside(std::string const& path, char const* context, std::string const& whyText, char const* outcome,
                   bool directory = false, KeepTrace traced = KeepTrace::ALWAYS) {
    char const* const why = whyText.c_str();
    fwk::persist::FileSystemIntf& fs = fwk::persist::FileSystemIntf::current();
    std::string base = path + UNREADABLE_SUFFIX + std::to_string(static_cast<long long>(::time(nullptr)));
    char const* failure = "no free name";
    for (int attempt = 0; attempt < KEEP_NAME_TRIES; ++attempt) {
        std::string kept = attempt == 0 ? base : base + "." + std::to_string(attempt);
        int fd = -1;
        if (directory) {
            fd = fwk::persist::makeDirectory(kept);
        } else {
            fd = fs.open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | fwk::persist::OPEN_NO_FOLLOW, 0600);
            if (fd >= 0)
                fs.close(fd);
        }
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            failure = std::strerror(errno);
            break;
        }
        if (fs.rename(path.c_str(), kept.c_str()) == 0) {
            env::Trace::traceErrorFormat("%s - %s %s; kept as %s, %s", context, path.c_str(), why, kept.c_str(),
                                         outcome);
            return true;
        }
        if (traced == KeepTrace::ALWAYS)
            env::Trace::traceErrorFormat("%s - %s %s and could not be renamed to %s", context, path.c_str(), why,
                                         kept.c_str());
        if (directory)
            fwk::persist::removeDirectory(kept);
        else
            fs.unlink(kept.c_str());
        return false;
    }
    if (traced == KeepTrace::ALWAYS)
        env::Trace::traceErrorFormat("%s - %s %s and could not be kept aside: %s", context, path.c_str(), why,
                                     failure);
    return false;
}

// The journal beside a repository file that was kept aside: it continues that file, so when it
// holds records it is kept aside too (the next fold would start it afresh over them). `content`
// is what the journal holds.
void keepJournalOfKeptFile(std::string const& journalPath, JournalContent const& content, char const* context) {
    if (content.hasHeader && !content.records.empty())
        keepFileAside(journalPath, context, "continues a repository file kept aside", "not replayed");
}

// What a fold did to the repository file.
enum class Replaced {
    NO,         // the rename failed: the former file is in place
    UNFLUSHED,  // renamed, but the directory flush failed: the new file may not survive a crash
    YES,        // renamed and flushed
};

// Moves a complete, flushed temporary file over the repository file and flushes the directory.
// A failure leaves in `failure` what failed and in `error` its errno, for the caller to report;
// after a failed flush the caller writes again at the next chance.
Replaced replaceFile(std::string const& tmpPath, std::string const& path, std::string& failure, int& error) {
    if (fwk::persist::FileSystemIntf::current().rename(tmpPath.c_str(), path.c_str()) != 0) {
        error = errno;
        failure = "renaming " + tmpPath + " to " + path;
        return Replaced::NO;
    }
    // The rename itself must reach the disk for the new file to survive a crash.
    if (!fwk::persist::syncDirectoryOf(path)) {
        error = errno;
        failure = "flushing the directory of " + path;
        return Replaced::UNFLUSHED;
    }
    return Replaced::YES;
}

// The reason a failed write gives: the text of its errno, or what is known without one.
std::string reasonOf(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("the write did not complete");
}

// Adds `obj` as it stands to the record whose "Commit" element is `root`, made at the first object.
void addToRecord(XMLNode& root, RepositoryObject* obj) {
    if (root.isEmpty())
        root = XMLNode::createXMLTopNode(RepositoryJournal::COMMIT_TAG);
    DocumentFragment element(XMLNode::createXMLTopNode(PERSISTED_REP_OBJ_TAG));
    RepositoryFile::serialize(obj, element);
    root.addChild(element.getElement());
}

// The payload of a journal record whose "Commit" element is `root`; "" when it holds nothing.
std::string commitPayloadOf(XMLNode& root) {
    if (root.nChildNode() == 0)
        return std::string();
    int length = 0;
    std::unique_ptr<char, void (*)(XMLSTR)> text(root.createXMLString(0, &length, XMLNode::CHAR_ENCODING_UTF8),
                                                 freeXMLString);
    return text ? std::string(text.get(), static_cast<std::size_t>(length)) : std::string();
}

} // namespace

Repository* Repository::createInstance() {
    env::FunctionLogger fl("Repository::createInstance");
    return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        if (m_Instance != nullptr)
            return m_Instance;
        // Before anything of the data directory is read: a process that still runs over it (an
        // agent that outlives its server) writes there until its end, which this waits for.
        DataDirectoryHold::take(env::System::getDataPath());
        // A new repository holds other objects than the last one did, under the same OIDs too:
        // nothing worked out from those may pass for current.
        s_ChangeCount.fetch_add(1, std::memory_order_acq_rel);
        countChangeOfEveryClass();
        m_Instance = new Repository();
        m_RepositoryQueryIntf_Instance = m_Instance;
        m_Instance->recoverPersistedObjects();
        return m_Instance;
    });
}

void Repository::cleanup() { cleanup(Fold::ALWAYS); }

void Repository::cleanup(Fold fold) {
    env::FunctionLogger fl("Repository::cleanup");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        // Nothing may work on the objects while they are freed: the job monitor, for one,
        // stops its thread in its hook.
        RepositoryManagementIntf::runPreCleanupHooks();
        if (m_Instance == nullptr)
            return;
        m_Instance->cleanupRepositoryData(fold);
        delete m_Instance;
        m_Instance = nullptr;
        // Nothing may query after clean-up: the facade then fails its check.
        m_RepositoryQueryIntf_Instance = nullptr;
        // The last write is made: the next process over the data directory may start.
        DataDirectoryHold::release();
    });
}

bool Repository::restoreElement(DocumentFragment* element) {
    char const* context = "Repository::recoverPersistedObjects";
    std::string type = element->getType();
    std::unique_ptr<RepositoryObject> obj(fwk::dvapi::DeviceAdapterIntf::getObjectInstance(type));
    if (!obj)
        return false;
    try {
        RepositoryFile::deserialize(obj.get(), *element);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s - element of type %s skipped: %s", context, type.c_str(),
                                     e.toStr().c_str());
        return false;
    } catch (...) {
        env::Trace::traceErrorFormat("%s - element of type %s skipped: unexpected exception",
                                     context, type.c_str());
        return false;
    }
    OID oid = obj->getOID();
    std::string oidText = oid.toStr(true);
    if (oid.isNull() || findHeld(oid) != nullptr) {
        env::Trace::traceErrorFormat("%s - element of type %s with OID %s skipped: %s", context,
                                     type.c_str(), oidText.c_str(),
                                     oid.isNull() ? "no OID" : "OID already restored");
        return false;
    }
    if (dynamic_cast<TopLevelSystem*>(obj.get()) == nullptr) {
        TopLevelSystem* system = obj->getTopLevelSystem();
        if (system == nullptr || m_SystemMap.count(system) == 0) {
            env::Trace::traceErrorFormat("%s - element of type %s with OID %s skipped: its system "
                                         "is not held",
                                         context, type.c_str(), oidText.c_str());
            return false;
        }
    }
    SystemMapMap::iterator position = m_SystemMap.end();
    bool isSystem = checkTlsAddSysmapEntry(obj.get(), position);
    RepositoryObject* restored = obj.release();
    insertHeld(oid, restored);
    if (!isSystem) {
        addTypeMapEntry(position->second.m_TypeMap, typeid(*restored).name(), oid);
        enterJob(position->second, restored);
    }
    return true;
}

namespace {

// One element to restore, with its OID and its system's OID in normal hex text form ("" when the
// element has none, and for the file's elements of a set that is not keyed).
struct RestoreEntry {
    XMLNode node;
    std::string oid;
    std::string system;
    bool alive = true;
};

// The elements of the file, then what the journal's records change: an object a record holds
// replaces the element of its OID (or is added), a deleted OID removes its element, and a deleted
// system every element of that system. A record that does not parse ends the replay (traced).
class RestoreSet {
public:
    // `keyed`: records will be replayed, for which the file's elements are found by their OIDs;
    // without a replay they are restored in the file's order and their OIDs are not read here.
    explicit RestoreSet(bool keyed) : m_Keyed(keyed) {}
    void addFileElement(XMLNode node) {
        if (m_Keyed) {
            add(node);
            return;
        }
        RestoreEntry entry;
        entry.node = node;
        m_Entries.push_back(entry);
    }
    std::size_t fileElements() const { return m_FileCount; }
    void markFileDone() { m_FileCount = m_Entries.size(); }

    void replay(std::vector<std::string> const& records, char const* context) {
        int applied = 0;
        std::vector<JournalChange> changes;
        for (std::string const& record : records) {
            if (!decodeJournalRecord(record, changes)) {
                env::Trace::traceErrorFormat("%s - journal record %d does not parse; the records from there on are "
                                             "ignored",
                                             context, applied + 1);
                return;
            }
            for (JournalChange const& change : changes) {
                if (change.kind == JournalChange::STORE)
                    upsert(change.element, change.oid);
                else
                    remove(change.oid);
            }
            ++applied;
        }
        if (applied != 0)
            env::Trace::traceInfoFormat("%s - %d journal records replayed", context, applied);
    }

    // The elements in restore order: those of the file in its order, then the added ones, their
    // systems first.
    std::vector<XMLNode> inRestoreOrder() const {
        std::vector<XMLNode> order;
        for (std::size_t i = 0; i < m_FileCount; ++i)
            if (m_Entries[i].alive)
                order.push_back(m_Entries[i].node);
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = m_FileCount; i < m_Entries.size(); ++i) {
                RestoreEntry const& entry = m_Entries[i];
                bool const isSystem = !entry.oid.empty() && entry.oid == entry.system;
                if (entry.alive && isSystem == (pass == 0))
                    order.push_back(entry.node);
            }
        return order;
    }

private:
    void add(XMLNode node) {
        RestoreEntry entry;
        entry.node = node;
        entry.oid = journalOidOf(node, fwk::dtype::OID_LABEL);
        entry.system = journalOidOf(node, fwk::dtype::TLSOID_LABEL);
        if (!entry.oid.empty())
            m_ByOid[entry.oid] = m_Entries.size();
        m_Entries.push_back(entry);
    }

    void upsert(XMLNode node, std::string const& oid) {
        auto const found = m_ByOid.find(oid);
        if (oid.empty() || found == m_ByOid.end()) {
            add(node);
            return;
        }
        RestoreEntry& entry = m_Entries[found->second];
        entry.node = node;
        entry.system = journalOidOf(node, fwk::dtype::TLSOID_LABEL);
    }

    void remove(std::string const& oid) {
        auto const found = m_ByOid.find(oid);
        if (found == m_ByOid.end())
            return;
        RestoreEntry& entry = m_Entries[found->second];
        bool const isSystem = entry.system == oid;
        entry.alive = false;
        m_ByOid.erase(found);
        if (!isSystem)
            return;
        // The system's members go with it, as a commit removes them.
        for (RestoreEntry& member : m_Entries) {
            if (member.alive && member.system == oid) {
                member.alive = false;
                m_ByOid.erase(member.oid);
            }
        }
    }

    std::vector<RestoreEntry> m_Entries;
    std::map<std::string, std::size_t> m_ByOid;
    std::size_t m_FileCount = 0;
    bool const m_Keyed;
};

} // namespace

void Repository::recoverPersistedObjects() {
    env::FunctionLogger fl("Repository::recoverPersistedObjects");
    // The restored objects enter without commits.
    countChangeOfEveryClass();
    if (persistenceDisabled()) {
        env::Trace::traceInfoFormat("%s - persistence disabled in properties file", fl.name());
        return;
    }
    std::string path = repositoryFilePath();
    if (path.empty())
        return;
    if (m_Journal == nullptr)
        m_Journal = std::make_unique<RepositoryJournal>(path + JOURNAL_SUFFIX);
    // Each file is read once, and only a regular file is read: anything else in the place of the
    // file or of its journal (a link, a FIFO, a directory) is set aside as an unreadable file is,
    // never opened, so that it can neither hold up the start nor be written through later.
    // A regular file that exists and cannot be read is set aside the same way; one that cannot be
    // moved either stays in place, and no fold replaces it until it could be set aside.
    fwk::persist::FileRead fileRead = fwk::persist::FileRead::MISSING;
    std::string fileFailure;
    std::string const fileBytes = regularFileBytes(path, fileRead, &fileFailure);
    fwk::persist::FileRead journalRead = fwk::persist::FileRead::MISSING;
    std::string journalFailure;
    std::string const journalBytes = regularFileBytes(m_Journal->path(), journalRead, &journalFailure);
    auto setAside = [&](std::string const& place, fwk::persist::FileRead read, std::string const& failure,
                        char const* outcome) {
        bool const kept = keepFileAside(place, fl.name(), whySetAside(read, failure), outcome,
                                        read == fwk::persist::FileRead::DIRECTORY);
        if (!kept && read == fwk::persist::FileRead::FAILED) {
            env::Lock fileLock(&m_PersistMutex);
            m_UnreadInPlace.push_back(UnreadFile{place, whySetAside(read, failure), outcome, false});
        }
    };
    if (setAsideKind(journalRead))
        setAside(m_Journal->path(), journalRead, journalFailure, "not replayed");
    JournalContent const journal = JournalContent::parse(journalBytes.data(), journalBytes.size());
    bool const readable = fileRead == fwk::persist::FileRead::READ;
    JournalBase const base = JournalBase::of(fileBytes);
    // A fold cut short between its rename and its new journal's: the journal it prepared names
    // the file beside as its base, so the journal still there continued the file before, and the
    // new file holds every record of it.
    bool const foldDone = settleInterruptedFold(readable, base, journal, fl.name());
    if (setAsideKind(fileRead)) {
        setAside(path, fileRead, fileFailure, "starting empty");
        if (!foldDone)
            keepJournalOfKeptFile(m_Journal->path(), journal, fl.name());
        return;
    }
    fwk::persist::Document document(path, true);
    if (readable)
        document.loadContent(fileBytes);
    // A file that does not parse whole, whatever its end, is not restored in part: it is kept
    // whole for inspection, and the journal, which continues it, is not replayed over nothing
    // but kept beside it.
    std::string const notWhole = readable ? whyNotWhole(fileBytes, document) : std::string();
    if (!notWhole.empty()) {
        keepFileAside(path, fl.name(), notWhole, "starting empty");
        if (!foldDone)
            keepJournalOfKeptFile(m_Journal->path(), journal, fl.name());
        return;
    }
    bool const replay = !foldDone && journal.hasHeader && journal.base == base;
    // Its records may be commits that were acknowledged and are not in the file (a repository.xml
    // written by something else, or put back from a copy): they are not replayed over a file they
    // do not continue, and not lost either.
    if (!foldDone && journal.hasHeader && !replay && !journal.records.empty())
        keepFileAside(m_Journal->path(), fl.name(), "continues another repository file", "not replayed");
    bool const journalHasRecords = !foldDone && !journal.records.empty();
    // Whether the repository now holds exactly what the file holds: then a journal started over
    // the file continues it, and the first commit need not write back the file it was read from.
    bool holdsTheFile = false;
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        env::Lock lock(&m_MapMutex);
        RestoreSet elements(replay);
        fwk::persist::DocumentFragmentIterator children = document.getIterator();
        while (readable && children.hasNext()) {
            std::unique_ptr<DocumentFragment> element(children.nextFragment());
            if (!element)
                break;
            elements.addFileElement(element->getElement());
        }
        elements.markFileDone();
        if (replay)
            elements.replay(journal.records, fl.name());
        bool allRestored = true;
        for (XMLNode const& node : elements.inRestoreOrder()) {
            DocumentFragment element(node);
            allRestored = restoreElement(&element) && allRestored;
        }
        // A journal with records (replayed, or kept aside) leaves the fold to the first commit.
        holdsTheFile = readable && allRestored && elements.fileElements() != 0 && !journalHasRecords;
    });
    if (!holdsTheFile)
        return;
    env::Lock fileLock(&m_PersistMutex);
    if (m_UnreadInPlace.empty() && m_Journal->start(base))
        m_FoldLimit = std::max<std::uint64_t>(base.size, MIN_FOLD_BYTES);
}

bool Repository::settleInterruptedFold(bool fileRead, JournalBase const& fileBase, JournalContent const& journal,
                                       char const* context) {
    fwk::persist::FileSystemIntf& fs = fwk::persist::FileSystemIntf::current();
    std::string const pendingPath = m_Journal->pendingPath();
    fwk::persist::FileRead pendingRead = fwk::persist::FileRead::MISSING;
    std::string const pendingBytes = regularFileBytes(pendingPath, pendingRead);
    if (pendingRead == fwk::persist::FileRead::MISSING)
        return false;
    JournalContent const pending = JournalContent::parse(pendingBytes.data(), pendingBytes.size());
    // A prepared journal is never replayed: at most it tells what the journal beside continued.
    bool const continuedTheFileBefore = fileRead && pendingRead == fwk::persist::FileRead::READ &&
                                        pending.hasHeader && pending.base == fileBase && journal.hasHeader &&
                                        !(journal.base == fileBase);
    if (pendingRead == fwk::persist::FileRead::DIRECTORY)
        keepFileAside(pendingPath, context, "is not a regular file", "not read", true);
    else
        fs.unlink(pendingPath.c_str());
    if (!continuedTheFileBefore)
        return false;
    fs.unlink(m_Journal->path().c_str());
    env::Trace::traceInfoFormat("%s - %s continued the file a fold replaced, which holds its %d records; removed",
                                context, m_Journal->path().c_str(), static_cast<int>(journal.records.size()));
    return true;
}

// The analysis knows one guard per field: here the shared hold of m_RWLock keeps the maps still.
bool Repository::writeDocument(std::string const& tmpPath) QVK_NO_THREAD_SAFETY_ANALYSIS {
    char const* context = "Repository::persistData";
    // A temporary file left by a crash is replaced; a missing one is the usual case.
    fwk::persist::FileSystemIntf::current().unlink(tmpPath.c_str());
    fwk::persist::Document document(tmpPath, true);
    std::vector<std::unique_ptr<DocumentFragment>> members;
    for (InstanceMap::value_type const& entry : m_InstanceMap) {
        auto* obj = dynamic_cast<RepositoryObject*>(entry.second);
        QVK_VERIFY(obj != nullptr, context, "getInstance returned null object for oid",
                   entry.first.toStr(true));
        // A checkpoint may fold between a commit's apply and its record: what that commit touches
        // is written as it stood before it (what it enters not at all), and its record, appended
        // after, holds the commit whole.
        RepositoryObject* written = obj;
        if (UnderWay const* before = underWayOf(entry.first)) {
            if (before->kind == BeforeCommit::ENTERED)
                continue;
            if (before->image != nullptr)
                written = before->image;
            // The object's own mark stays: the commit's record writes it whole.
        } else {
            // An object marked deleted that is still held went with a commit whose removal did not
            // complete: its record names the deletion.
            if (obj->isDeleted())
                continue;
            // Cleared before the object is written: a write in place from now on marks it again.
            if (obj->persist())
                obj->takeWrittenInPlace();
        }
        if (!written->persist())
            continue;
        std::unique_ptr<DocumentFragment> element(document.createFragment(PERSISTED_REP_OBJ_TAG));
        RepositoryFile::serialize(written, *element);
        // Systems first, so that a restore meets every system before its members.
        if (obj->getTopLevelSystem() == obj)
            document.appendFragment(element.release());
        else
            members.push_back(std::move(element));
    }
    for (std::unique_ptr<DocumentFragment>& element : members)
        document.appendFragment(element.release());
    // Made afresh (the name was freed above): a file another writer made under it since is
    // neither written over nor renamed over repository.xml.
    return document.close(fwk::persist::FileCreation::NEW_ONLY);
}

void Repository::persistData() {
    env::FunctionLogger fl("Repository::persistData");
    if (persistenceDisabled()) {
        env::Trace::traceInfoFormat("%s - persistence disabled in properties file", fl.name());
        return;
    }
    // One writer at a time (a commit and a checkpoint may both write); the file mutex comes
    // before the read/write lock.
    env::Lock fileLock(&m_PersistMutex);
    foldLocked(false);
}

bool Repository::unreadFilesSetAside(char const* context) {
    auto const left = std::remove_if(m_UnreadInPlace.begin(), m_UnreadInPlace.end(), [&](UnreadFile const& file) {
        return keepFileAside(file.path, context, file.why, file.outcome, false, KeepTrace::KEPT_ONLY);
    });
    m_UnreadInPlace.erase(left, m_UnreadInPlace.end());
    return m_UnreadInPlace.empty();
}

bool Repository::foldLocked(bool final, std::chrono::steady_clock::time_point const* until, bool* written) {
    char const* context = "Repository::persistData";
    if (written != nullptr)
        *written = false;
    // A file the restore could not read is never replaced unread: while it cannot be set aside
    // nothing is written (the commits stay held, and the next fold tries again).
    if (!m_UnreadInPlace.empty() && !unreadFilesSetAside(context)) {
        m_WritePending = true;
        for (UnreadFile& file : m_UnreadInPlace) {
            if (!file.reported)
                env::Trace::traceErrorFormat("%s - %s could not be read and is still in place; nothing is written "
                                             "until it can be kept aside",
                                             context, file.path.c_str());
            file.reported = true;
        }
        // Traced above, once per file: what a client is told is only noted.
        if (!m_WritesFailing.exchange(true))
            m_WriteFailure = m_UnreadInPlace.front().path + " could not be read and is still in place";
        return true;
    }
    env::TimedReadLock readLock(m_RWLock, until != nullptr ? *until : std::chrono::steady_clock::time_point::max());
    if (!readLock.owns()) {
        m_WritePending = true;
        return false;
    }
    fwk::dtype::AttributeGrace::ReaderSection section;  // the attributes written stay valid
    std::string path = repositoryFilePath();
    if (path.empty()) {
        if (written != nullptr)
            *written = true;
        return true;
    }
    std::string tmpPath = path + TEMP_SUFFIX;
    // Pending until a fold has gone through: a failed one is retried by the next commit.
    m_WritePending = true;
    Replaced replaced = Replaced::NO;
    // What failed last and its errno, reported once the attempts are over.
    std::string failure;
    int error = 0;
    // At unload a failed write is tried once more: the file is to hold everything when the
    // provider is gone (the journal would still restore it).
    for (int attempt = 0; attempt < (final ? 2 : 1) && replaced != Replaced::YES; ++attempt) {
        try {
            if (!writeDocument(tmpPath)) {
                error = errno;
                failure = "writing " + tmpPath;
            } else {
                fwk::persist::FileRead read = fwk::persist::FileRead::MISSING;
                std::string const bytes = regularFileBytes(tmpPath, read);
                if (read != fwk::persist::FileRead::READ) {
                    error = errno;
                    failure = "reading back " + tmpPath;
                } else {
                    // The new journal is whole before the file is replaced: from the rename on it
                    // tells a start after a kill that the journal beside continued the file before.
                    // The file is never replaced without it.
                    JournalBase const base = JournalBase::of(bytes);
                    if (m_Journal != nullptr && !m_Journal->prepare(base)) {
                        error = errno;
                        failure = "making the journal over " + tmpPath;
                    } else {
                        replaced = replaceFile(tmpPath, path, failure, error);
                        if (replaced != Replaced::NO)
                            m_FoldLimit = std::max<std::uint64_t>(base.size, MIN_FOLD_BYTES);
                        else if (m_Journal != nullptr)
                            m_Journal->discard();
                    }
                }
            }
        } catch (env::QelaException& e) {
            env::Trace::traceErrorFormat("%s - unexpected exception caught", context);
            env::Trace::traceErrorFormat("%s - %s", context, e.toStr().c_str());
            error = 0;
            failure = "serialising the objects for " + tmpPath;
        } catch (...) {
            env::Trace::traceErrorFormat("%s - unexpected exception caught", context);
            error = 0;
            failure = "serialising the objects for " + tmpPath;
        }
        if (replaced == Replaced::NO)
            fwk::persist::FileSystemIntf::current().unlink(tmpPath.c_str());
    }
    if (replaced != Replaced::YES)
        noteWriteFailed(context, failure + (replaced == Replaced::NO ? "; " + path + " left as it was" : ""), error);
    if (written != nullptr)
        *written = replaced == Replaced::YES;
    if (replaced == Replaced::NO || m_Journal == nullptr) {
        m_WritePending = replaced != Replaced::YES;
        if (!m_WritePending)
            noteWritesWork(context);
        return true;
    }
    // The new file holds every record of the journal. At unload the journal goes, once the new
    // file is sure to survive a crash (else both stay, and the journal made for the new file tells
    // the next start which of them holds what).
    if (final) {
        if (replaced == Replaced::YES) {
            m_Journal->finish(true);
            m_WritePending = false;
            noteWritesWork(context);
        }
        return true;
    }
    // Otherwise the journal made for the new file takes the journal's place; the next commit folds
    // again when it could not, or when the new file may not survive a crash.
    if (m_Journal->install()) {
        if (replaced == Replaced::YES) {
            m_WritePending = false;
            noteWritesWork(context);
        }
    } else if (replaced == Replaced::YES) {
        noteWriteFailed(context, "installing the journal " + m_Journal->path(), errno);
    }
    return true;
}

void Repository::noteWriteFailed(char const* context, std::string const& what, int error) {
    env::Lock fileLock(&m_PersistMutex);
    std::string const reason = reasonOf(error);
    if (m_WritesFailing.exchange(true)) {
        env::Trace::traceDebugFormat("%s - %s failed (%s); writes still fail", context, what.c_str(), reason.c_str());
        return;
    }
    m_WriteFailure = reason;
    std::string const directory = env::System::getDataPath();
    env::Trace::traceErrorFormat("%s - %s failed (%s): the data directory %s cannot be written; until a write works "
                                 "again the calls that change what is stored answer an error, and what the card "
                                 "reports meanwhile is kept for the next write",
                                 context, what.c_str(), reason.c_str(), directory.c_str());
}

void Repository::noteWritesWork(char const* context) {
    if (!m_WritesFailing.exchange(false))
        return;
    env::Trace::traceInfoFormat("%s - %s is written again (it could not be: %s); the calls answer as before", context,
                                repositoryFilePath().c_str(), m_WriteFailure.c_str());
    m_WriteFailure.clear();
}

std::string Repository::unrecordedReason() {
    env::Lock fileLock(&m_PersistMutex);
    std::string const directory = env::System::getDataPath();
    return "the data directory " + directory + " cannot be written (" +
           (m_WriteFailure.empty() ? std::string("the write did not complete") : m_WriteFailure) + ")";
}

std::string Repository::journalRecordOf(std::vector<fwk::dvapi::ObjectEvent> const& events) {
    // A commit that will fold needs no record (read without the file mutex: at worst a record is
    // made that the commit then does not use, or the commit folds).
    if (persistenceDisabled() || m_Journal == nullptr || m_WritePending || !m_Journal->isOpen())
        return std::string();
    try {
        return makeJournalRecord(events);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s - the commit's journal record cannot be made (%s); the file is written "
                                     "whole instead",
                                     "Repository::journalRecordOf", e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s - the commit's journal record cannot be made; the file is written whole "
                                     "instead",
                                     "Repository::journalRecordOf");
    }
    m_WritePending = true;
    return std::string();
}

std::string Repository::makeJournalRecord(std::vector<fwk::dvapi::ObjectEvent> const& events) {
    env::ReadLock readLock(m_RWLock);
    fwk::dtype::AttributeGrace::ReaderSection section;
    // What the record's objects certainly write is counted against the room the journal has left
    // as they are written: a commit of many objects (discovery delivers every pool and array of
    // the server in one) goes into a fold as soon as its record is sure not to fit, without
    // serializing the rest of it.
    std::uint64_t const limit = m_FoldLimit.load();
    std::uint64_t const used = m_Journal->size();
    if (used >= limit)
        return std::string();
    std::uint64_t const room = limit - used;
    std::uint64_t bytes = 0;
    XMLNode root = XMLNode::createXMLTopNode(RepositoryJournal::COMMIT_TAG);
    std::set<OID> written;
    std::vector<OID> deleted;
    for (fwk::dvapi::ObjectEvent const& event : events) {
        RepositoryObject* handed = event.getRepObj();
        if (handed == nullptr || !handed->persist())
            continue;
        OID const oid = handed->getOID();
        switch (event.getEventType()) {
        case fwk::dvapi::OBJECT_CREATED:
        case fwk::dvapi::OBJECT_DISCOVERED:
        case fwk::dvapi::OBJECT_MODIFIED: {
            if (!written.insert(oid).second)
                break;
            RepositoryObject* stored = findStored(oid);
            if (stored == nullptr || !stored->persist())
                break;
            bytes += RepositoryFile::bytesAtLeast(stored);
            if (bytes > room)
                return std::string();
            // The record holds the object whole, what was written in place before included
            // (a record that is not made ends in a fold, which writes it too).
            stored->takeWrittenInPlace();
            addToRecord(root, stored);
            break;
        }
        case fwk::dvapi::OBJECT_DELETED:
            deleted.push_back(oid);
            break;
        default:
            break;
        }
    }
    // Deletions take effect at the end of the commit, after every creation and change.
    for (OID const& oid : deleted)
        root.addChild(RepositoryJournal::DELETED_TAG).addText(oid.toStr(true).c_str());
    return commitPayloadOf(root);
}

Repository::RecordSpan::RecordSpan(Repository& repository) : m_Lock(&repository.m_PersistMutex) {}

Repository::RecordSpan::~RecordSpan() = default;

Repository::Persisted Repository::persistCommit(std::string const& record, bool touchesPersisted) {
    Persisted persisted;
    if (!touchesPersisted && !persistPending())
        return persisted;
    if (persistenceDisabled() || m_Journal == nullptr) {
        persistData();
        persisted.written = !touchesPersisted || !persistPending();
        return persisted;
    }
    env::Lock fileLock(&m_PersistMutex);
    bool folded = false;
    if (!touchesPersisted || record.empty() || m_WritePending || !m_Journal->isOpen() ||
        m_Journal->size() + journalRecordSize(record) > m_FoldLimit) {
        // A record the journal would outgrow the file with goes into a fold directly.
        foldLocked(false, nullptr, &folded);
        persisted.written = !touchesPersisted || folded;
        return persisted;
    }
    persisted.sequence = m_Journal->append(record);
    if (persisted.sequence == 0) {
        // The journal could not take the record (and is closed): the fold writes it instead.
        noteWriteFailed("Repository::persistCommit", "appending a commit's record to " + m_Journal->path(), errno);
        foldLocked(false, nullptr, &folded);
        persisted.written = folded;
    }
    return persisted;
}

bool Repository::waitDurable(std::uint64_t sequence) {
    if (sequence == 0 || m_Journal == nullptr)
        return true;
    if (m_Journal->sync(sequence))
        return true;
    noteWriteFailed("Repository::waitDurable", "flushing " + m_Journal->path(), errno);
    m_WritePending = true;
    // The records of the failed flush may be lost: the fold writes them whole, at once.
    if (persistenceDisabled())
        return false;
    env::Lock fileLock(&m_PersistMutex);
    bool folded = false;
    foldLocked(false, nullptr, &folded);
    return folded;
}

// ---- a commit under way ----

Repository::UnderWay* Repository::underWayOf(OID const& oid) QVK_NO_THREAD_SAFETY_ANALYSIS {
    if (m_UnderWay.empty())
        return nullptr;
    auto const found = m_UnderWay.find(oid);
    return found == m_UnderWay.end() ? nullptr : &found->second;
}

// Called by the commit's apply under the write lock, which keeps every reader of the notes out.
void Repository::noteBeforeCommit(RepositoryObject* stored, BeforeCommit kind, RepositoryObject* image)
    QVK_NO_THREAD_SAFETY_ANALYSIS {
    if (stored == nullptr || !stored->persist())
        return;
    OID const oid = stored->getOID();
    UnderWay* noted = underWayOf(oid);
    // A copy for an object noted deleted as it stood (a change after its deletion in one commit):
    // the deletion changes nothing else, so the copy is how it stood.
    bool const copyForDeleted = noted != nullptr && noted->kind == BeforeCommit::DELETED && noted->image == nullptr &&
                                kind == BeforeCommit::CHANGED;
    if (noted != nullptr && !copyForDeleted)
        return;
    UnderWay fresh;
    UnderWay& note = noted != nullptr ? *noted : fresh;
    if (noted == nullptr) {
        note.kind = kind;
        note.markedInPlace = kind != BeforeCommit::ENTERED && stored->writtenInPlace();
    }
    if (kind == BeforeCommit::CHANGED) {
        if (image == nullptr) {
            if (auto* component = dynamic_cast<fwk::dtype::Component*>(stored))
                note.copy.reset(component->deepCopy(false));
            image = note.copy.get();
        }
        // A copy of another class (a persistent class that makes no copy of its own) would be
        // written as that class: such an object is written as it stands.
        if (image != nullptr && typeid(*image) != typeid(*stored)) {
            env::Trace::traceErrorFormat("%s - %s makes no copy of its own class; it is written as it stands",
                                         "Repository::noteBeforeCommit", typeid(*stored).name());
            image = nullptr;
        }
        note.image = image;
    }
    if (noted == nullptr)
        m_UnderWay.emplace(oid, std::move(fresh));
    m_UnderWayNoted = true;
}

// Called in the commit's record span, under the file mutex, which keeps every reader of the notes
// out.
void Repository::endCommitUnderWay() QVK_NO_THREAD_SAFETY_ANALYSIS {
    if (!m_UnderWayNoted)
        return;
    m_UnderWay.clear();
    m_UnderWayNoted = false;
}

void Repository::dropCommitUnderWay(std::vector<RepositoryObject*> const& marked) {
    env::Lock fileLock(&m_PersistMutex);
    env::WriteLock writeLock(m_RWLock);
    for (RepositoryObject* stored : marked)
        takeBackDeletionImpl(stored);
    endCommitUnderWay();
}

// The analysis knows one guard per field: here the shared hold of m_RWLock keeps the maps still.
std::string Repository::writtenInPlaceRecord(std::chrono::steady_clock::time_point const* until)
    QVK_NO_THREAD_SAFETY_ANALYSIS {
    env::TimedReadLock readLock(m_RWLock, until != nullptr ? *until : std::chrono::steady_clock::time_point::max());
    if (!readLock.owns())
        throw QVK_EXCEPTION("Repository::writtenInPlaceRecord", 1, "the repository's lock was not had in time");
    fwk::dtype::AttributeGrace::ReaderSection section;  // the attributes written stay valid
    // Made at the first marked object: most clean-ups find none and make nothing.
    XMLNode root;
    for (InstanceMap::value_type const& entry : m_InstanceMap) {
        auto* obj = dynamic_cast<RepositoryObject*>(entry.second);
        if (obj == nullptr)
            continue;
        RepositoryObject* written = obj;
        if (UnderWay* before = underWayOf(entry.first)) {
            // A commit under way touches it: what was written in place before that commit is written,
            // as the object stood then; the commit's record writes the rest.
            if (before->kind == BeforeCommit::ENTERED || !before->markedInPlace)
                continue;
            before->markedInPlace = false;
            if (before->image != nullptr)
                written = before->image;
        } else if (obj->isDeleted() || !obj->persist() || !obj->takeWrittenInPlace()) {
            continue;
        }
        if (written->persist())
            addToRecord(root, written);
    }
    return commitPayloadOf(root);
}

bool Repository::journalWrittenInPlace(char const* context, std::chrono::steady_clock::time_point const* until) {
    // Each commit's journal record is on the disk before the commit returns; a journal that could
    // not be written is closed and makes a write pending: only a fold writes then.
    if (m_Journal == nullptr || persistPending() || !m_Journal->isOpen())
        return false;
    std::string record;
    try {
        record = writtenInPlaceRecord(until);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s - the record of the objects written in place cannot be made (%s); the "
                                     "file is written whole instead",
                                     context, e.toStr().c_str());
        return false;
    } catch (...) {
        env::Trace::traceErrorFormat("%s - the record of the objects written in place cannot be made; the file is "
                                     "written whole instead",
                                     context);
        return false;
    }
    if (record.empty())
        return true;
    // As a commit's record: one the journal would outgrow the file with goes into the fold.
    if (m_Journal->size() + journalRecordSize(record) > m_FoldLimit)
        return false;
    std::uint64_t const sequence = m_Journal->append(record);
    if (sequence == 0 || !m_Journal->sync(sequence)) {
        noteWriteFailed(context,
                        "writing the record of the objects written in place to " + m_Journal->path() +
                            " (the file is written whole instead)",
                        errno);
        return false;
    }
    return true;
}

void Repository::persistWrittenInPlace() {
    env::FunctionLogger fl("Repository::persistWrittenInPlace");
    env::catchAndTrace(fl.name(), [&]() {
        if (persistenceDisabled())
            return;
        env::Lock fileLock(&m_PersistMutex);
        if (!journalWrittenInPlace(fl.name()))
            foldLocked(false);
    });
}

void Repository::persistWrittenInPlace(std::chrono::steady_clock::time_point until) {
    env::FunctionLogger fl("Repository::persistWrittenInPlace");
    env::catchAndTrace(fl.name(), [&]() {
        if (persistenceDisabled())
            return;
        // Neither the file mutex (a checkpoint's fold may hold it, waiting for the read/write lock)
        // nor the read/write lock (a writer may wait for a reader that does not let go) is waited
        // for past the bound.
        env::TimedLock fileLock(&m_PersistMutex, until);
        bool const written = fileLock.owns() && (journalWrittenInPlace(fl.name(), &until) || foldLocked(false, &until));
        if (!written)
            env::Trace::traceErrorFormat("%s - the repository was not free in time; what was written in place onto "
                                         "stored objects since they were last written is not written",
                                         fl.name());
    });
}

Repository::Persisted Repository::journalObjects(std::vector<OID> const& oids) QVK_NO_THREAD_SAFETY_ANALYSIS {
    char const* context = "Repository::journalObjects";
    Persisted persisted;
    if (persistenceDisabled() || oids.empty())
        return persisted;
    env::Lock fileLock(&m_PersistMutex);
    if (m_Journal != nullptr && !persistPending() && m_Journal->isOpen()) {
        std::string record;
        try {
            env::ReadLock readLock(m_RWLock);
            fwk::dtype::AttributeGrace::ReaderSection section;
            env::Lock lock(&m_MapMutex);
            XMLNode root;
            for (OID const& oid : oids) {
                auto* obj = dynamic_cast<RepositoryObject*>(findHeld(oid));
                if (obj != nullptr && !obj->isDeleted() && obj->persist() && obj->takeWrittenInPlace())
                    addToRecord(root, obj);
            }
            record = commitPayloadOf(root);
        } catch (...) {
            env::Trace::traceErrorFormat("%s - the record of the objects written in place cannot be made; the file is "
                                         "written whole instead",
                                         context);
            foldLocked(false, nullptr, &persisted.written);
            return persisted;
        }
        // Nothing left to write: what wrote them (a commit's record, unflushed maybe) is covered.
        if (record.empty()) {
            persisted.sequence = m_Journal->lastAppended();
            return persisted;
        }
        if (m_Journal->size() + journalRecordSize(record) <= m_FoldLimit) {
            persisted.sequence = m_Journal->append(record);
            if (persisted.sequence != 0)
                return persisted;
            noteWriteFailed(context, "appending the record of answered objects to " + m_Journal->path(), errno);
        }
    }
    foldLocked(false, nullptr, &persisted.written);
    return persisted;
}

void Repository::cleanupRepositoryData(Fold fold) {
    env::FunctionLogger fl("Repository::cleanupRepositoryData");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        // Folded before the map mutex is taken, keeping the usual lock order.
        if (persistenceDisabled()) {
            persistData();
        } else {
            env::Lock fileLock(&m_PersistMutex);
            // What was written in place since its object was last written (a job's recorded call, a
            // refresh) goes into one last record, or, when that cannot be, into the fold.
            if (fold == Fold::ALWAYS || !journalWrittenInPlace(fl.name()))
                foldLocked(true);
        }
        env::Lock lock(&m_MapMutex);
        for (SystemMapMap::value_type& entry : m_SystemMap) {
            for (IndexMap::value_type const& index : entry.second.m_IndexMap)
                delete index.second;
            for (TypeMap::value_type const& type : entry.second.m_TypeMap)
                delete type.second;
            entry.second.m_IndexMap.clear();
            entry.second.m_IndexTypeMap.clear();
            entry.second.m_TypeMap.clear();
            entry.second.forgetJobs();
        }
        m_SystemMap.clear();
        for (InstanceMap::value_type const& entry : m_InstanceMap)
            delete entry.second;
        m_Lookup.clear();
        m_InstanceMap.clear();
        // No request runs any more: what is retired goes too.
        for (RetiredObject const& entry : m_Retired)
            delete entry.object;
        m_Retired.clear();
    });
}

} // namespace fwk::rep
