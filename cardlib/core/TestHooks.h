// Test hooks of the card library: seams that point fixed paths and the driver at test fixtures,
// and a reset to the load-time state. Never called on a production path. Call them while no
// other thread uses the library.
#pragma once

#include <string>
#include <vector>

#include "cardlib/transport/OsPort.h"

namespace __QVK_VELTOLIB__ {

// Puts every global of the library back to its load-time state: controller table empty, not
// initialised, log off, simulator unloaded, event registry as the family's reset leaves it, open
// to every thread again after the unload hook's close. Cleans up first when initialised.
void resetLibraryForTest();

// The OS port the transport uses (nullptr restores the POSIX one). Borrowed.
void setOsPortForTest(OsPortIntf* port);

// Directories searched for vexkitconf.ini, in order (empty restores the current directory,
// then /var/log).
void setConfigSearchDirsForTest(const std::vector<std::string>& dirs);

// The file name InitLib loads as the simulator ("" restores "libdrovlib.so").
void setSimulatorLibraryForTest(const std::string& name);

// Enters a hardware controller into the table as discovery would and marks the library
// initialised in hardware mode, with fd as the group's device descriptor. For transport tests
// with a fake device. Returns the table status.
uint32_t addHardwareCtrlForTest(uint32_t ctrlId, uint32_t hostNo, bool extLdSupport, int fd);

}  // namespace __QVK_VELTOLIB__
