// The repository journal: its file format (header, framed records), the parser restore uses, and
// the writer with its shared flush.

#include "fwk/rep/RepositoryJournal.h"

#include "env/Trace.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/PersistLabels.h"
#include "fwk/persist/FileSystem.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryFile.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fwk::rep {

namespace {

constexpr char HEADER_WORD[] = "qvk-repository-journal";
constexpr int FORMAT_VERSION = 1;
constexpr char RECORD_WORD[] = "record";
// The longest header or record line: words, two 20-digit numbers and the blanks.
constexpr std::size_t MAX_LINE = 80;
// Mode of a new journal, as repository.xml gets it: the provider's user's alone, whatever the umask.
constexpr int NEW_FILE_MODE = 0600;

std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The line at `data[at..]` up to its '\n' (not included), at most MAX_LINE bytes; false when no
// line end comes within that.
bool lineAt(char const* data, std::size_t size, std::size_t at, std::string& line, std::size_t& next) {
    std::size_t const limit = size - at < MAX_LINE + 1 ? size - at : MAX_LINE + 1;
    void const* end = std::memchr(data + at, '\n', limit);
    if (end == nullptr)
        return false;
    std::size_t const length = static_cast<std::size_t>(static_cast<char const*>(end) - (data + at));
    line.assign(data + at, length);
    next = at + length + 1;
    return true;
}

// A number as the writer writes it (std::to_string): decimal digits only, at least one, no leading
// zero but in "0" itself, no overflow of 64 bits. Any other spelling of a number is not of this
// format, so that each record read back frames again into exactly the bytes it was read from.
bool parseDecimal(std::string const& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20 || (text[0] == '0' && text.size() > 1))
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        std::uint64_t const digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// Exactly 8 lower-case hex digits.
bool parseHex8(std::string const& text, std::uint32_t& value) {
    if (text.size() != 8)
        return false;
    value = 0;
    for (char c : text) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            return false;
        value = value << 4 | digit;
    }
    return true;
}

// The words of a line separated by single blanks; false for any other shape.
bool splitWords(std::string const& line, std::vector<std::string>& words, std::size_t count) {
    words.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t const blank = line.find(' ', start);
        words.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (words.back().empty() || words.size() > count)
            return false;
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return words.size() == count;
}

// Writes all of `text` to `fd`; false when a write failed or moved nothing.
bool writeAll(int fd, std::string const& text) {
    fwk::persist::FileSystemIntf& fs = fwk::persist::FileSystemIntf::current();
    std::size_t done = 0;
    while (done < text.size()) {
        long const n = fs.write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            // A write that moves nothing without an error is a full disk too.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::uint32_t journalCrc32(void const* data, std::size_t size) {
    static std::array<std::uint32_t, 256> const table = makeCrcTable();
    auto const* bytes = static_cast<unsigned char const*>(data);
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

JournalBase JournalBase::of(std::string const& fileBytes) {
    JournalBase base;
    base.size = fileBytes.size();
    base.crc = journalCrc32(fileBytes.data(), fileBytes.size());
    return base;
}

std::string journalHeader(JournalBase const& base) {
    return std::string(HEADER_WORD) + " " + std::to_string(FORMAT_VERSION) + " " + std::to_string(base.size) + " " +
           hex8(base.crc) + "\n";
}

std::string journalRecord(std::string const& payload) {
    std::string record = std::string(RECORD_WORD) + " " + std::to_string(payload.size()) + " " +
                         hex8(journalCrc32(payload.data(), payload.size())) + "\n";
    record.reserve(record.size() + payload.size() + 1);
    record += payload;
    record += '\n';
    return record;
}

std::size_t journalRecordSize(std::string const& payload) {
    // The header line: the word, a blank, the size in decimal, a blank, 8 hex digits, a newline.
    return std::string(RECORD_WORD).size() + 1 + std::to_string(payload.size()).size() + 1 + 8 + 1 + payload.size() +
           1;
}

JournalContent JournalContent::parse(char const* data, std::size_t size) {
    JournalContent content;
    if (data == nullptr)
        return content;
    std::string line;
    std::vector<std::string> words;
    std::size_t at = 0;
    std::size_t next = 0;
    std::uint64_t version = 0;
    if (!lineAt(data, size, at, line, next) || !splitWords(line, words, 4) || words[0] != HEADER_WORD ||
        !parseDecimal(words[1], version) || version != FORMAT_VERSION || !parseDecimal(words[2], content.base.size) ||
        !parseHex8(words[3], content.base.crc))
        return content;
    content.hasHeader = true;
    at = next;
    content.validSize = at;
    while (at < size) {
        std::uint64_t length = 0;
        std::uint32_t crc = 0;
        if (!lineAt(data, size, at, line, next) || !splitWords(line, words, 3) || words[0] != RECORD_WORD ||
            !parseDecimal(words[1], length) || !parseHex8(words[2], crc))
            break;
        // The payload and its line end must lie inside the bytes there are.
        if (length >= size - next || data[next + length] != '\n')
            break;
        if (journalCrc32(data + next, static_cast<std::size_t>(length)) != crc)
            break;
        content.records.emplace_back(data + next, static_cast<std::size_t>(length));
        at = next + static_cast<std::size_t>(length) + 1;
        content.validSize = at;
    }
    return content;
}

std::string journalOidOf(XMLNode const& element, char const* name) {
    XMLNode child = element.getChildNode(name);
    char const* text = child.isEmpty() ? nullptr : child.getText(0);
    return text == nullptr ? std::string() : RepositoryFile::restoreOID(text).toStr(true);
}

bool decodeJournalRecord(std::string const& payload, std::vector<JournalChange>& changes) {
    changes.clear();
    XMLResults results;
    XMLNode root = XMLNode::parseString(payload.c_str(), RepositoryJournal::COMMIT_TAG, &results,
                                        XMLNode::CHAR_ENCODING_UTF8);
    char const* name = root.getName();
    if (results.error != XML_ERROR_NONE || root.isEmpty() || name == nullptr ||
        std::strcmp(name, RepositoryJournal::COMMIT_TAG) != 0)
        return false;
    for (int i = 0; i < root.nChildNode(); ++i) {
        XMLNode child = root.getChildNode(i);
        char const* childName = child.getName();
        if (childName == nullptr)
            continue;
        JournalChange change;
        if (std::strcmp(childName, PERSISTED_REP_OBJ_TAG) == 0) {
            change.kind = JournalChange::STORE;
            change.element = child;
            change.oid = journalOidOf(child, fwk::dtype::OID_LABEL);
        } else if (std::strcmp(childName, RepositoryJournal::DELETED_TAG) == 0 && child.getText(0) != nullptr) {
            change.kind = JournalChange::DELETE;
            change.oid = RepositoryFile::restoreOID(child.getText(0)).toStr(true);
        } else {
            continue;
        }
        changes.push_back(change);
    }
    return true;
}

// ---- the writer ----

constexpr char RepositoryJournal::COMMIT_TAG[];
constexpr char RepositoryJournal::DELETED_TAG[];
constexpr char RepositoryJournal::PENDING_SUFFIX[];

RepositoryJournal::RepositoryJournal(std::string path) : m_Path(std::move(path)) {}

RepositoryJournal::~RepositoryJournal() {
    env::Lock lock(&m_Mutex);
    if (m_Fd >= 0)
        fwk::persist::FileSystemIntf::current().close(m_Fd);
    m_Fd = -1;
}

void RepositoryJournal::waitForFlush(env::Lock& lock) {
    while (m_Flushing)
        m_Flushed.wait(&lock);
}

void RepositoryJournal::abandonLocked() {
    if (m_Fd >= 0)
        fwk::persist::FileSystemIntf::current().close(m_Fd);
    m_Fd = -1;
    m_Size = 0;
    m_Abandoned = m_Appended;
}

void RepositoryJournal::discardLocked() {
    if (m_PendingSize == 0)
        return;
    m_PendingSize = 0;
    fwk::persist::FileSystemIntf::current().unlink(pendingPath().c_str());
}

bool RepositoryJournal::prepare(JournalBase const& base) {
    env::Lock lock(&m_Mutex);
    discardLocked();
    std::string const pending = pendingPath();
    // What a crash left under the name is replaced; the file is made afresh, never through a link.
    fwk::persist::FileSystemIntf::current().unlink(pending.c_str());
    std::string const header = journalHeader(base);
    char const* failed = nullptr;
    // Made afresh: should anything have taken the name since the removal, it is neither written
    // over nor renamed into the journal's place.
    if (!fwk::persist::writeFileDurably(pending, header.data(), header.size(), &failed,
                                        fwk::persist::FileCreation::NEW_ONLY)) {
        int const error = errno;
        env::Trace::traceDebugFormat("%s - cannot %s %s", "RepositoryJournal::start", failed != nullptr ? failed : "write",
                                     pending.c_str());
        fwk::persist::FileSystemIntf::current().unlink(pending.c_str());
        errno = error;
        return false;
    }
    m_PendingSize = header.size();
    return true;
}

bool RepositoryJournal::install() {
    fwk::persist::FileSystemIntf& fs = fwk::persist::FileSystemIntf::current();
    env::Lock lock(&m_Mutex);
    waitForFlush(lock);
    // What was appended so far is in the repository.xml the caller has just put in place.
    m_Synced = m_Appended;
    if (m_Fd >= 0)
        fs.close(m_Fd);
    m_Fd = -1;
    m_Size = 0;
    std::uint64_t const size = m_PendingSize;
    m_PendingSize = 0;
    if (size == 0)
        return false;
    // Renamed whole (its header is on the disk), then opened under the journal's name, never
    // through a link.
    char const* failed = nullptr;
    int fd = -1;
    if (fs.rename(pendingPath().c_str(), m_Path.c_str()) != 0) {
        failed = "rename to";
    } else if (!fwk::persist::syncDirectoryOf(m_Path)) {
        failed = "flush the directory of";
    } else {
        fd = fs.open(m_Path.c_str(), O_WRONLY | O_APPEND | fwk::persist::OPEN_NO_FOLLOW, NEW_FILE_MODE);
        if (fd < 0)
            failed = "open";
    }
    if (failed != nullptr) {
        // A journal not renamed stays under its own name: beside the new file it tells the next
        // start that the journal there continued the file before.
        int const error = errno;
        env::Trace::traceDebugFormat("%s - cannot %s %s", "RepositoryJournal::start", failed, m_Path.c_str());
        errno = error;
        return false;
    }
    m_Fd = fd;
    m_Size = size;
    return true;
}

void RepositoryJournal::discard() {
    env::Lock lock(&m_Mutex);
    discardLocked();
}

bool RepositoryJournal::start(JournalBase const& base) { return prepare(base) && install(); }

std::uint64_t RepositoryJournal::append(std::string const& payload) {
    std::string const record = journalRecord(payload);
    env::Lock lock(&m_Mutex);
    if (m_Fd < 0)
        return 0;
    if (!writeAll(m_Fd, record)) {
        int const error = errno;
        env::Trace::traceDebugFormat("%s - writing to %s failed; the journal is closed", "RepositoryJournal::append",
                                     m_Path.c_str());
        waitForFlush(lock);
        abandonLocked();
        errno = error;
        return 0;
    }
    m_Size += record.size();
    return ++m_Appended;
}

bool RepositoryJournal::sync(std::uint64_t sequence) {
    if (sequence == 0)
        return true;
    std::uint64_t target = 0;
    int fd = -1;
    {
        env::Lock lock(&m_Mutex);
        while (true) {
            if (sequence <= m_Synced)
                return true;
            if (sequence <= m_Abandoned || m_Fd < 0)
                return false;
            if (!m_Flushing)
                break;
            m_Flushed.wait(&lock);
        }
        // This thread flushes for every record written so far; later ones wait for the next flush.
        m_Flushing = true;
        target = m_Appended;
        fd = m_Fd;
    }
    bool const flushed = fwk::persist::FileSystemIntf::current().fsync(fd) == 0;
    int const error = flushed ? 0 : errno;
    env::Lock lock(&m_Mutex);
    m_Flushing = false;
    if (flushed) {
        if (target > m_Synced)
            m_Synced = target;
    } else {
        env::Trace::traceDebugFormat("%s - flushing %s failed; the journal is closed", "RepositoryJournal::sync",
                                     m_Path.c_str());
        // Once a flush failed, the records may be gone whatever later flushes answer.
        if (m_Fd == fd)
            abandonLocked();
    }
    m_Flushed.notifyAll();
    errno = error;
    return sequence <= m_Synced;
}

void RepositoryJournal::finish(bool remove) {
    env::Lock lock(&m_Mutex);
    waitForFlush(lock);
    m_Synced = m_Appended;
    if (m_Fd >= 0)
        fwk::persist::FileSystemIntf::current().close(m_Fd);
    m_Fd = -1;
    m_Size = 0;
    if (!remove)
        return;
    // The journal first: until it is gone, the prepared journal beside the new file tells a start
    // that the journal there continued the file before.
    if (fwk::persist::FileSystemIntf::current().unlink(m_Path.c_str()) == 0 || errno == ENOENT)
        discardLocked();
}

std::uint64_t RepositoryJournal::lastAppended() {
    env::Lock lock(&m_Mutex);
    return m_Appended;
}

bool RepositoryJournal::isOpen() {
    env::Lock lock(&m_Mutex);
    return m_Fd >= 0;
}

std::uint64_t RepositoryJournal::size() {
    env::Lock lock(&m_Mutex);
    return m_Size;
}

} // namespace fwk::rep
