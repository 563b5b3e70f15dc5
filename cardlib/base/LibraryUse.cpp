#include "cardlib/base/LibraryUse.h"

namespace __QVK_VELTOLIB__ {

namespace libraryuse {
std::atomic<uint32_t> gInside{0};
std::atomic<bool> gClosed{false};
}  // namespace libraryuse

uint32_t closeLibraryUnlessInUse() {
    // Mark first, then count: a thread that entered before the mark is counted, one that enters
    // after it sees the mark and leaves at once.
    libraryuse::gClosed.store(true);
    const uint32_t inside = libraryuse::gInside.load();
    if (inside != 0) libraryuse::gClosed.store(false);
    return inside;
}

void reopenLibraryForTest() { libraryuse::gClosed.store(false); }

}  // namespace __QVK_VELTOLIB__
