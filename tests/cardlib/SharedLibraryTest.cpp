// The deliverable libveltolib.so: one exported symbol, and a whole run through it in simulation
// mode with the configuration file in the working directory.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "tests/cardlib/CardlibFixture.h"

namespace cardlibtest {
namespace {

using EntryFn = uint32_t (*)(_VK_LIB_CMD_PARAM_T*);

TEST(SharedLibrary, ExportsOnlyTheEntryPointAndRunsAgainstTheSimulator) {
    SimApi::get().reset();  // the simulator, loaded from the build tree
    TempDir dir;
    dir.write("vexkitconf.ini", "DEBUGLEVEL=1 SIMULATION=1 DEBUGDIR=" + dir.path());
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(dir.path().c_str()));

    void* lib = dlopen(QVK_VELTOLIB_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << dlerror();
    auto entry = reinterpret_cast<EntryFn>(dlsym(lib, "ProcessLibCommand"));
    ASSERT_NE(nullptr, entry);
    for (const char* hidden : {"SimInitLib", "SimSendIoctl", "qfiCmdOffset", "_ZN16__QVK_VELTOLIB__8SendDCMDEjP16_VK_DCMD_INPUT_T",
                               "_ZN16__QVK_VELTOLIB__9gVKSystemE"}) {
        EXPECT_EQ(nullptr, dlsym(lib, hidden)) << hidden;
    }

    _VK_CTRL_LIST_T list;
    _VK_LIB_CMD_PARAM_T p = packet(0, 0, 0, &list, sizeof(list));
    EXPECT_EQ(0u, entry(&p));
    EXPECT_EQ(2, list.count);
    EXPECT_EQ(1, list.flags);

    _QV_CTRL_INFO info;
    _VK_DCMD_INPUT_T d;
    std::memset(&d, 0, sizeof(d));
    d.opcode = QV_DCMD_CTRL_GET_INFO;
    d.flags = VK_DIR_FROM_DEVICE;
    d.dataTransferlength = sizeof(info);
    d.pData = &info;
    p = packet(6, 3, 1, &d, sizeof(d));
    EXPECT_EQ(0u, entry(&p));
    EXPECT_STREQ("Sim RAID 4i", info.productName);

    p = packet(0, 9, 0, nullptr, 0);
    EXPECT_EQ(0u, entry(&p));
    EXPECT_EQ(0, chdir(cwd));
    EXPECT_NE(std::string::npos, readFile(dir.file("vexkitdebug.txt")).find(":InitLib : Running in simulator mode\n"));
    dlclose(lib);
}

}  // namespace
}  // namespace cardlibtest
