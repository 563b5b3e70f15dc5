// The lock of a data directory: what both platforms share; their calls are in
// PosixDirectoryLock.cpp and WindowsDirectoryLock.cpp.

#include "fwk/persist/DirectoryLock.h"

#include <cstdlib>

namespace fwk::persist {

constexpr char DirectoryLock::FILE_NAME[];

std::string DirectoryLock::holderLine(long pid) { return std::to_string(pid) + "\n"; }

long DirectoryLock::holderInText(char const* text, std::size_t size) {
    std::string const line(text, size);
    char* end = nullptr;
    long const pid = std::strtol(line.c_str(), &end, 10);
    return end != line.c_str() && (*end == '\n' || *end == '\0') && pid > 0 ? pid : 0;
}

DirectoryLock::~DirectoryLock() { release(); }

DirectoryLock::Attempt DirectoryLock::tryTake(std::string const& path, long& holder) {
    holder = 0;
    // Another path, or what a forked child inherited from its parent: tried anew.
    if (path != m_Path || (m_Handle >= 0 && m_Held && !held()))
        release();
    if (held())
        return Attempt::TAKEN;
    m_Path = path;
    if (m_Handle < 0 && !openFile())
        return Attempt::FAILED;
    Attempt const attempt = lockFile();
    if (attempt == Attempt::TAKEN) {
        m_Held = true;
        m_Holder = currentProcess();
        writeHolder();
    } else if (attempt == Attempt::HELD) {
        holder = holderOf();
    }
    return attempt;
}

void DirectoryLock::release() {
    if (m_Handle >= 0)
        closeFile();
    m_Handle = -1;
    m_Held = false;
    m_Holder = 0;
}

}  // namespace fwk::persist
