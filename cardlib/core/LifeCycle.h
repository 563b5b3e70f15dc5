// Library life cycle: initialisation (0/0), exit (0/9), clean-up and the load/unload hooks.
//
// InitLib and ExitLib run on the caller's thread; the first InitLib must complete before other
// threads send controller commands. A second InitLib on an initialised library only returns the
// current controller list; an InitLib after ExitLib, in the same load, brings the library up again
// with every step of the first (it finds the controllers again or fails). The unload hook, which also runs at a process's end, cleans up without
// ExitLib only when no thread is inside the library (LibraryUse.h); else it leaves everything to
// the process's end.
#pragma once

#include <cstdint>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Brings the library up and writes the controller list (the whole 260 bytes) to list; after
// ExitLib, up again from the start. Returns 0 or the first failing step's status (0x8018, 0x8028,
// 0x8029, 0x8002, ...); after a failure the library is not initialised.
uint32_t InitLib(_VK_CTRL_LIST_T* list);
// Cleans up; always 0. The initialised flag stays set: system commands are still answered, and
// the next InitLib starts the library again.
uint32_t ExitLib();
// Event registry, controller table, debug log, the passes' kept records and simulator library,
// once. With `retryBusy` false a registration whose callback still runs is left at once instead
// of retried for seconds (the process is ending).
void CleanLibrary(bool retryBusy = true);
// Records the process id, detects sysfs and fills the controller groups; 0 or a status.
uint32_t OSSpecificInitialize();
void OSSpecificUninitialize();
// Logs the library, driver and firmware versions of every controller.
void PrintVersions();

// Writes the version record (major "4", minor "24-0").
void GetLibVersionFunc(_VK_LIB_VER_T* version);

}  // namespace __QVK_VELTOLIB__
