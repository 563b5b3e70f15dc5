// Repository life cycle: creation with the restore of DATA_DIR/repository.xml, writing the file,
// and clean-up.
//
// The file is never emptied: after a restore it keeps its content until the next write replaces
// it. A write goes to "repository.xml.tmp" in the same directory, is flushed to disk and renamed
// over the file, so that a failure or a crash leaves the former file whole; the file-system calls
// go through fwk::persist::FileSystemIntf. A write that failed stays pending and the next commit
// writes again, whether or not it touches a persistent object. A file that cannot be parsed is
// renamed "repository.xml.unreadable.<seconds since the epoch>" (with ".1", ".2", ... behind it
// when that name is taken) and the repository starts empty. Elements that cannot be restored
// (unknown system, unreadable content, duplicate OID) are skipped one by one; unknown types are
// skipped silently.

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
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/persist/Document.h"
#include "fwk/persist/FileSystem.h"
#include "fwk/rep/Index.h"
#include "fwk/rep/RepositoryFile.h"
#include "fwk/rep/RepositoryManagementIntf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace fwk {
namespace rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;
using fwk::persist::DocumentFragment;

namespace {

// Suffix of the temporary file a write goes through.
constexpr char TEMP_SUFFIX[] = ".tmp";
// Infix of the name under which an unparsable file is kept.
constexpr char UNREADABLE_SUFFIX[] = ".unreadable.";

bool persistenceDisabled() { return env::TraceImpl::getPersistConfigProperty() == "false"; }

std::string repositoryFilePath() { return env::System::getDataFilePath(env::REPOSITORY_FILE); }

std::string readWholeFile(std::string const& path, bool& readable) {
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    readable = in.is_open();
    if (!readable)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A file that gave no element is fine when it is missing, empty, or an empty root; any other
// content did not parse.
bool holdsUnparsedContent(std::string const& path) {
    bool readable = false;
    std::string text = readWholeFile(path, readable);
    if (!readable)
        return false;
    std::string rest = text;
    if (rest.compare(0, 3, "\xEF\xBB\xBF") == 0)
        rest.erase(0, 3);
    std::string::size_type start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return false;
    rest.erase(0, start);
    if (rest.compare(0, 5, "<?xml") == 0) {
        std::string::size_type end = rest.find("?>");
        rest.erase(0, end == std::string::npos ? rest.size() : end + 2);
    }
    std::string compact;
    for (char c : lowerCase(rest)) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact += c;
    }
    return compact != "<rootelement/>" && compact != "<rootelement></rootelement>";
}

// A file the system wrote ends with its root's closing (or empty-element) tag; one that does not
// was cut short or is something else. An empty file holds nothing and is fine.
bool looksIncomplete(std::string const& path) {
    bool readable = false;
    std::string text = readWholeFile(path, readable);
    if (!readable)
        return false;
    std::string::size_type end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return false;
    std::string tail = lowerCase(text.substr(0, end + 1));
    auto endsWith = [&](std::string const& suffix) {
        return tail.size() >= suffix.size() &&
               tail.compare(tail.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return !endsWith("</rootelement>") && !endsWith("<rootelement/>");
}

// Tries names for a kept file until one is free: "<path>.unreadable.<seconds>", then that with
// ".1", ".2", ... behind it. A name is taken by creating it exclusively, so that an earlier kept
// file (of the same second, or whatever stands there) is never replaced by the rename over it.
constexpr int KEEP_NAME_TRIES = 1000;

void keepUnreadableFile(std::string const& path, char const* context) {
    fwk::persist::FileSystemIntf& fs = fwk::persist::FileSystemIntf::current();
    std::string base = path + UNREADABLE_SUFFIX + std::to_string(static_cast<long long>(::time(nullptr)));
    char const* why = "no free name";
    for (int attempt = 0; attempt < KEEP_NAME_TRIES; ++attempt) {
        std::string kept = attempt == 0 ? base : base + "." + std::to_string(attempt);
        int fd = fs.open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            why = std::strerror(errno);
            break;
        }
        fs.close(fd);
        if (fs.rename(path.c_str(), kept.c_str()) == 0) {
            env::Trace::traceErrorFormat("%s - %s could not be parsed; kept as %s, starting empty",
                                         context, path.c_str(), kept.c_str());
            return;
        }
        env::Trace::traceErrorFormat("%s - %s could not be parsed and could not be renamed to %s",
                                     context, path.c_str(), kept.c_str());
        fs.unlink(kept.c_str());
        return;
    }
    env::Trace::traceErrorFormat("%s - %s could not be parsed and could not be kept aside: %s",
                                 context, path.c_str(), why);
}

// Moves a complete, flushed temporary file over the repository file and flushes the directory.
// False when the rename or the flush failed (traced); after a failed flush the new file is in
// place but may not survive a crash, so the caller writes again at the next chance.
bool replaceFile(std::string const& tmpPath, std::string const& path, char const* context) {
    if (fwk::persist::FileSystemIntf::current().rename(tmpPath.c_str(), path.c_str()) != 0) {
        env::Trace::traceErrorFormat("%s - renaming %s to %s failed", context, tmpPath.c_str(),
                                     path.c_str());
        return false;
    }
    // The rename itself must reach the disk for the new file to survive a crash.
    if (!fwk::persist::syncDirectoryOf(path)) {
        env::Trace::traceErrorFormat("%s - flushing the directory of %s failed", context,
                                     path.c_str());
        return false;
    }
    return true;
}

} // namespace

Repository* Repository::createInstance() {
    env::FunctionLogger fl("Repository::createInstance");
    return env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        if (m_Instance != nullptr)
            return m_Instance;
        m_Instance = new Repository();
        m_RepositoryQueryIntf_Instance = m_Instance;
        m_Instance->recoverPersistedObjects();
        return m_Instance;
    });
}

void Repository::cleanup() {
    env::FunctionLogger fl("Repository::cleanup");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        // Nothing may work on the objects while they are freed: the job monitor, for one,
        // stops its thread in its hook.
        RepositoryManagementIntf::runPreCleanupHooks();
        if (m_Instance == nullptr)
            return;
        m_Instance->cleanupRepositoryData();
        delete m_Instance;
        m_Instance = nullptr;
        // Nothing may query after clean-up: the facade then fails its check.
        m_RepositoryQueryIntf_Instance = nullptr;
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
        if (dynamic_cast<fwk::dtype::JobComponent*>(restored) != nullptr)
            position->second.m_JobList.push_back(restored);
    }
    return true;
}

void Repository::recoverPersistedObjects() {
    env::FunctionLogger fl("Repository::recoverPersistedObjects");
    if (persistenceDisabled()) {
        env::Trace::traceInfoFormat("%s - persistence disabled in properties file", fl.name());
        return;
    }
    std::string path = repositoryFilePath();
    if (path.empty())
        return;
    // A partly readable file is not restored in part: it is kept whole for inspection.
    if (looksIncomplete(path)) {
        keepUnreadableFile(path, fl.name());
        return;
    }
    fwk::persist::Document document(path, false);
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        env::Lock lock(&m_MapMutex);
        int elements = 0;
        fwk::persist::DocumentFragmentIterator children = document.getIterator();
        while (children.hasNext()) {
            std::unique_ptr<DocumentFragment> element(children.nextFragment());
            if (!element)
                break;
            ++elements;
            restoreElement(element.get());
        }
        if (elements == 0 && holdsUnparsedContent(path))
            keepUnreadableFile(path, fl.name());
    });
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
        if (!obj->persist())
            continue;
        std::unique_ptr<DocumentFragment> element(document.createFragment(PERSISTED_REP_OBJ_TAG));
        RepositoryFile::serialize(obj, *element);
        // Systems first, so that a restore meets every system before its members.
        if (obj->getTopLevelSystem() == obj)
            document.appendFragment(element.release());
        else
            members.push_back(std::move(element));
    }
    for (std::unique_ptr<DocumentFragment>& element : members)
        document.appendFragment(element.release());
    return document.close();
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
    env::ReadLock readLock(m_RWLock);
    fwk::dtype::AttributeGrace::ReaderSection section;  // the attributes written stay valid
    std::string path = repositoryFilePath();
    if (path.empty())
        return;
    std::string tmpPath = path + TEMP_SUFFIX;
    // Pending until a write has gone through: a failed write is retried by the next commit.
    m_WritePending = true;
    try {
        if (!writeDocument(tmpPath)) {
            env::Trace::traceErrorFormat("%s - writing %s failed; %s left as it was", fl.name(),
                                         tmpPath.c_str(), path.c_str());
        } else {
            bool replaced = replaceFile(tmpPath, path, fl.name());
            m_WritePending = !replaced;
            if (replaced)
                return;
        }
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s - unexpected exception caught", fl.name());
        env::Trace::traceErrorFormat("%s - %s", fl.name(), e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s - unexpected exception caught", fl.name());
    }
    fwk::persist::FileSystemIntf::current().unlink(tmpPath.c_str());
}

void Repository::cleanupRepositoryData() {
    env::FunctionLogger fl("Repository::cleanupRepositoryData");
    env::catchConvention(QVK_CALL_SITE(fl.name()), [&]() {
        // Written before the map mutex is taken, keeping the usual lock order.
        persistData();
        env::Lock lock(&m_MapMutex);
        for (SystemMapMap::value_type& entry : m_SystemMap) {
            for (IndexMap::value_type const& index : entry.second.m_IndexMap)
                delete index.second;
            for (TypeMap::value_type const& type : entry.second.m_TypeMap)
                delete type.second;
            entry.second.m_IndexMap.clear();
            entry.second.m_IndexTypeMap.clear();
            entry.second.m_TypeMap.clear();
            entry.second.m_JobList.clear();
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

} // namespace rep
} // namespace fwk
