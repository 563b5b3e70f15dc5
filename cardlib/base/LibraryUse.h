// Who is inside the library: every ProcessLibCommand call, and the library's own threads while
// they work on controllers (the event retrieval and its waits, an event delivery pass, a scan).
// The unload hook that runs at a process's end tears the library down (locks, controller table,
// simulator entry points, kept records) only when none is inside; a server may end its process
// with exit() while its requests and the library's threads still run, and destroying what they
// hold would crash the process on its way out.
//
// Threads: safe for concurrent use. Entering costs one atomic increment and one load, leaving
// one decrement; all are sequentially consistent, so that a thread entering and the hook closing
// the library cannot both miss each other: either the thread sees the library closed, or the
// hook sees the thread inside.
#pragma once

#include <atomic>
#include <cstdint>

namespace __QVK_VELTOLIB__ {

namespace libraryuse {
extern std::atomic<uint32_t> gInside;  // LibraryUse objects admitted and not yet gone
extern std::atomic<bool> gClosed;      // the hook is closing the library, or has torn it down
}  // namespace libraryuse

// One thread's stay inside the library, for the object's scope. When the library has been torn
// down (or is being closed at that moment), the stay is refused: admitted() is false and the
// caller must not touch the library's state; it answers as before initialisation or ends its pass.
class LibraryUse {
public:
    LibraryUse() noexcept {
        libraryuse::gInside.fetch_add(1);
        if (libraryuse::gClosed.load()) {
            libraryuse::gInside.fetch_sub(1);
            m_admitted = false;
        }
    }
    ~LibraryUse() {
        if (m_admitted) libraryuse::gInside.fetch_sub(1);
    }
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;

    bool admitted() const { return m_admitted; }

private:
    bool m_admitted = true;
};

// For the unload hook. When no thread is inside, closes the library for good (every later
// LibraryUse is refused) and returns 0: the caller may tear it down. Otherwise leaves it open,
// as if never called (a stay refused meanwhile is the only trace), and returns how many were
// inside when it looked.
uint32_t closeLibraryUnlessInUse();

// Test hook: opens the library again after a close (resetLibraryForTest).
void reopenLibraryForTest();

}  // namespace __QVK_VELTOLIB__
