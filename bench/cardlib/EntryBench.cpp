// Cost of entering the card library. Every ProcessLibCommand call, and the library's own threads
// while they work on controllers, count themselves inside the library (one atomic increment and
// one load in, one decrement out) so that the unload hook never tears it down under them. The
// cases: that stay alone; the cheapest whole command (the version record, 0/4: no lock, no card);
// and a controller command (the controller information, 6/3) through the hardware transport to a
// device that answers at once, with the controller lock, the table look-up and the packet
// mapping. With 1 and 4 threads, which share the count's cache line. The log is off; the
// configuration file is searched in an empty temporary directory only. Run in a Release build
// without sanitizers.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cardlib/base/LibraryUse.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/LibCommands.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "cardlib/transport/OsPort.h"

namespace {

using namespace __QVK_VELTOLIB__;

// A driver that answers every request with status 0 and nothing else.
class AnsweringDevice : public OsPortIntf {
public:
    int open(const char*, int) override { return FD; }
    int ioctl(int, unsigned long, void*) override { return 0; }
    int close(int) override { return 0; }
    static constexpr int FD = 77;
};

// The library in hardware mode with controllers 0 to 3 behind the answering device, made once.
class Library {
public:
    static Library& get() {
        static Library& library = *new Library();
        return library;
    }

private:
    Library() {
        char pattern[] = "/tmp/qvk-cardlib-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        m_dir = pattern;
        setConfigSearchDirsForTest({m_dir});
        setOsPortForTest(&m_device);
        for (uint32_t ctrl = 0; ctrl < 4; ++ctrl)
            if (addHardwareCtrlForTest(ctrl, 5 + ctrl, false, AnsweringDevice::FD) != 0) std::abort();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string m_dir;
    AnsweringDevice m_device;
};

void BM_StayInsideTheLibrary(benchmark::State& state) {
    for (auto _ : state) {
        const LibraryUse use;
        benchmark::DoNotOptimize(use.admitted());
    }
}
BENCHMARK(BM_StayInsideTheLibrary)->Threads(1)->Threads(4);

void BM_VersionCommand(benchmark::State& state) {
    Library::get();
    _VK_LIB_VER_T version;
    for (auto _ : state) {
        _VK_LIB_CMD_PARAM_T packet;
        std::memset(&packet, 0, sizeof(packet));
        packet.cmdType = VK_SYSTEM_CMD_TYPE;
        packet.cmd = VK_SYSTEM_GET_LIB_VERSION;
        packet.pData = &version;
        packet.dataSize = sizeof(version);
        if (ProcessLibCommand(&packet) != 0) state.SkipWithError("the version command failed");
        benchmark::DoNotOptimize(version);
    }
}
BENCHMARK(BM_VersionCommand)->Threads(1)->Threads(4);

// Each thread sends to a controller of its own, so that the controller locks do not serialise
// the threads and the shared count is what they meet.
void BM_ControllerCommand(benchmark::State& state) {
    Library::get();
    const uint32_t ctrlId = static_cast<uint32_t>(state.thread_index() % 4);
    _QV_CTRL_INFO info;
    for (auto _ : state) {
        _VK_DCMD_INPUT_T dcmd;
        std::memset(&dcmd, 0, sizeof(dcmd));
        dcmd.opcode = QV_DCMD_CTRL_GET_INFO;
        dcmd.flags = VK_DIR_FROM_DEVICE;
        dcmd.dataTransferlength = sizeof(info);
        dcmd.pData = &info;
        _VK_LIB_CMD_PARAM_T packet;
        std::memset(&packet, 0, sizeof(packet));
        packet.cmdType = VK_PASSTHRU_CMD_TYPE;
        packet.cmd = VK_PASSTHRU_DCMD;
        packet.ctrlId = ctrlId;
        packet.pData = &dcmd;
        packet.dataSize = sizeof(dcmd);
        if (ProcessLibCommand(&packet) != 0) state.SkipWithError("the controller command failed");
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ControllerCommand)->Threads(1)->Threads(4);

}  // namespace

BENCHMARK_MAIN();
