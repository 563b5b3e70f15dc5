// Entry point, dispatch gate, system records and life cycle against the simulated card.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/base/LibraryUse.h"
#include "cardlib/core/Dispatch.h"
#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/records/CtrlRecords.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/env/AfterExit.h"
#include "tests/env/Eventually.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

// Takes and gives back the controller's lock on another thread: fails if a command left it held.
bool ctrlLockIsFree(uint32_t ctrlId) {
    CVKCtrl* ctrl = gVKSystem.GetCtrl(ctrlId);
    if (ctrl == nullptr) return false;
    bool free = false;
    std::thread t([&] {
        if (pthread_mutex_trylock(&ctrl->ctrlLock.native) == 0) {
            free = true;
            pthread_mutex_unlock(&ctrl->ctrlLock.native);
        }
    });
    t.join();
    return free;
}

TEST_F(LibraryTest, BeforeInitOnlyInitAndVersionPass) {
    writeConfig("DEBUGLEVEL=2 DEBUGDIR=" + m_dir.path());
    _VK_LIB_VER_T version;
    std::memset(&version, 0x55, sizeof(version));
    EXPECT_EQ(0u, send(0, 4, 0, &version, sizeof(version)));
    EXPECT_STREQ("24-0", version.versionMinor);
    EXPECT_STREQ("4", version.versionMajor);
    EXPECT_EQ(0, version.versionMinor[6]);

    _VK_CTRL_LIST_T list;
    EXPECT_EQ(VK_ERR_CMD_REJECTED, send(0, 3, 0, &list, sizeof(list)));
    EXPECT_EQ(VK_ERR_CMD_REJECTED, send(1, 0, 0, &list, sizeof(list)));
    EXPECT_EQ(VK_ERR_CMD_REJECTED, send(6, 3, 0, &list, sizeof(list)));
    EXPECT_EQ("", logText()) << "nothing is logged before initialisation";
}

TEST_F(LibraryTest, NullPacketIsRefused) { EXPECT_EQ(VK_ERR_NULL_POINTER, ProcessLibCommand(nullptr)); }

TEST_F(LibraryTest, DispatchTableRowsAreIndexedByCode) {
    const size_t expectedRows[VK_CMD_TYPE_COUNT] = {10, 26, 22, 15, 11, 7, 4, 3, 7};
    for (uint8_t t = 0; t < VK_CMD_TYPE_COUNT; ++t) {
        const CommandClass* cls = commandClass(t);
        ASSERT_NE(nullptr, cls);
        EXPECT_EQ(expectedRows[t], cls->rowCount) << cls->className;
        EXPECT_EQ(t != 0, cls->takesCtrlLock);
    }
    EXPECT_EQ(nullptr, commandClass(9));
    EXPECT_EQ(nullptr, commandRow(1, 26));
    // 2/1, 2/2 and 2/19 name the same handler.
    EXPECT_STREQ("SetPDState", commandRow(2, 1)->name);
    EXPECT_STREQ("SetPDState", commandRow(2, 2)->name);
    EXPECT_STREQ("SetPDState", commandRow(2, 19)->name);
    EXPECT_EQ(commandRow(2, 1)->handler, commandRow(2, 19)->handler);
    EXPECT_EQ(commandRow(2, 2)->handler, commandRow(2, 19)->handler);
}

TEST_F(SimCardTest, UnknownCommandsAnswerInvalidAndLeaveTheLockFree) {
    struct Row {
        const char* name;
        uint8_t type, cmd;
        uint32_t ctrl;
        uint32_t expected;
        const char* logLine;  // nullptr: not checked
    };
    const Row rows[] = {
        {"class 9, known controller", 9, 0, 0, VK_ERR_INVALID_CMD, nullptr},
        {"class 9, unknown controller", 9, 0, 7, VK_ERR_INVALID_CTRL, nullptr},
        {"controller reset 1/26", 1, 26, 0, VK_ERR_INVALID_CMD,
         "ProcessLibCommand->VK_CTRL_CMD_TYPE: default hit!! cmd 0x1A"},
        {"pass-through 6/4", 6, 4, 1, VK_ERR_INVALID_CMD, "ProcessLibCommand->VK_PASSTHRU_CMD_TYPE: default hit!! cmd 0x4"},
        {"system 0/10", 0, 10, 0, VK_ERR_INVALID_CMD, "ProcessLibCommand->VK_SYSTEM_CMD_TYPE: default hit!! cmd 0xA"},
        {"controller command, unknown controller", 6, 3, 64, VK_ERR_INVALID_CTRL, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.expected, send(r.type, r.cmd, r.ctrl, nullptr, 0));
        if (r.logLine != nullptr) {
            EXPECT_TRUE(logHas(r.logLine));
        }
        EXPECT_TRUE(ctrlLockIsFree(0));
        EXPECT_TRUE(ctrlLockIsFree(1));
    }
    EXPECT_TRUE(logHas("ProcessLibCommand: exit retVal 32782"));
}

TEST_F(SimCardTest, EntryAndExitLinesFramePassedCommands) {
    uint8_t info[sizeof(_QV_CTRL_INFO)];
    EXPECT_EQ(0u, dcmd(1, 0x01010000, 2, info, sizeof(info)));
    EXPECT_TRUE(logHas("ProcessLibCommand Entry: cmdType = 0x6, cmd = 0x3"));
    EXPECT_TRUE(logHas("ProcessLibCommand: Trying to acquire ctrl 1 mutex"));
    EXPECT_TRUE(logHas("ProcessLibCommand: ctrl 1 mutex acquired"));
    EXPECT_TRUE(logHas("ProcessLibCommand Exit: cmdType = 0x6, cmd = 0x3, retVal = 0x0"));
}

TEST_F(SimCardTest, InitLibListsTheSimulatedControllersOnce) {
    _VK_CTRL_LIST_T list;
    std::memset(&list, 0xEE, sizeof(list));
    EXPECT_EQ(0u, initLib(&list));  // second call: the list again, nothing else
    EXPECT_EQ(2, list.count);
    EXPECT_EQ(VK_CTRL_LIST_FLAG_SIMULATION, list.flags);
    EXPECT_EQ(0u, list.ctrlIds[0]);
    EXPECT_EQ(1u, list.ctrlIds[1]);
    for (int i = 2; i < 64; ++i) ASSERT_EQ(0u, list.ctrlIds[i]) << i;
    EXPECT_EQ(1u, logCount("InitLib: Entry"));
    EXPECT_TRUE(logHas("InitLib : Running in simulator mode"));
    EXPECT_TRUE(logHas("VexKit version : 4.24-0"));
    EXPECT_TRUE(logHas("InitLib: Exit cmdStatus 0x0"));

    const CVKCtrl* c1 = gVKSystem.GetCtrl(1);
    ASSERT_NE(nullptr, c1);
    EXPECT_EQ(1u, c1->simIndex);
    EXPECT_EQ(0u, c1->hostNo);
    EXPECT_EQ(nullptr, gVKSystem.GetCtrl(2));
    EXPECT_EQ(nullptr, gVKSystem.GetCtrlByPosition(2));
    EXPECT_NE(nullptr, gVKSystem.GetCtrlByPosition(1));
}

TEST_F(SimCardTest, InitLibChecksItsBuffer) {
    _VK_CTRL_LIST_T list;
    EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, send(0, 0, 0, &list, sizeof(list) - 1));
    EXPECT_EQ(VK_ERR_NULL_POINTER, send(0, 0, 0, nullptr, sizeof(list)));
}

// The buffer contracts the dispatcher checks before a handler runs: a short buffer is 0x800C and
// a null one 0x800B, in the order each command has always answered a buffer that is both.
TEST_F(SimCardTest, BufferContractsAnswerBeforeTheHandler) {
    struct Row {
        const char* name;
        uint8_t type, cmd;
        bool null;
        uint32_t size;
        uint32_t expected;
    };
    const Row rows[] = {
        {"drive information, null", 2, 0, true, 512, VK_ERR_NULL_POINTER},
        {"drive information, short", 2, 0, false, 511, VK_ERR_BUFFER_TOO_SMALL},
        {"controller information, null", 1, 0, true, 2048, VK_ERR_NULL_POINTER},
        {"logical-drive information, null and short: size first", 3, 0, true, 10, VK_ERR_BUFFER_TOO_SMALL},
        {"hot spare record, null and short: null first", 2, 21, true, 10, VK_ERR_NULL_POINTER},
        {"dedicated spare, null and short: size first", 2, 11, true, 10, VK_ERR_BUFFER_TOO_SMALL},
        {"STP pass-through, null and short: null first", 6, 2, true, 4, VK_ERR_NULL_POINTER},
        {"SCSI pass-through, null and short: size first", 6, 0, true, 4, VK_ERR_BUFFER_TOO_SMALL},
        {"partitions, null and short: null first", 0, 8, true, 4, VK_ERR_NULL_POINTER},
        {"topology, null", 1, 6, true, 0, VK_ERR_NULL_POINTER},
        {"firmware image size without an image", 1, 3, true, 16, VK_ERR_NULL_POINTER},
        {"event list read of no bytes", 7, 1, false, 0, VK_ERR_BUFFER_TOO_SMALL},
        {"event clear with a size but no buffer", 7, 2, true, 8, VK_ERR_NULL_POINTER},
        {"event clear without a buffer", 7, 2, true, 0, 0},
        {"patrol read properties of no bytes", 1, 15, false, 0, VK_ERR_BUFFER_TOO_SMALL},
    };
    std::vector<uint8_t> buffer(4096, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.expected, send(r.type, r.cmd, 0, r.null ? nullptr : buffer.data(), r.size));
    }
    // Every command that refuses a null buffer refuses it with its full size, before any firmware
    // command is sent.
    auto firmwareCommands = [this] {
        const std::string log = logText();
        size_t n = 0;
        const std::string line = "SendDCMD: Entry";
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    for (uint8_t type = 0; type < VK_CMD_TYPE_COUNT; ++type) {
        const CommandClass* cls = commandClass(type);
        for (size_t i = 0; i < cls->rowCount; ++i) {
            const CommandRow& row = cls->rows[i];
            if (row.buffer.null == NullBuffer::Allowed) continue;
            SCOPED_TRACE(row.name);
            const size_t before = firmwareCommands();
            const uint32_t size = std::max<uint32_t>(row.buffer.minSize, 1);
            EXPECT_EQ(VK_ERR_NULL_POINTER, send(type, row.cmd, 0, nullptr, size));
            EXPECT_EQ(before, firmwareCommands());
        }
    }
}

TEST_F(SimCardTest, ThreeSimulatedControllers) {
    resetLibraryForTest();
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers":[{},{},{"productName":"third"}]})")) << sim().lastError();
    writeConfig("DEBUGLEVEL=1 SIMULATION=1 DEBUGDIR=" + m_dir.path());
    _VK_CTRL_LIST_T list;
    ASSERT_EQ(0u, initLib(&list));
    EXPECT_EQ(3, list.count);
    EXPECT_EQ(1, list.flags & 1);
    EXPECT_EQ(2u, list.ctrlIds[2]);
    EXPECT_NE(nullptr, gVKSystem.GetCtrl(2));
}

TEST_F(SimCardTest, GetCtrlListChecksSizeAndFillsTheRest) {
    _VK_CTRL_LIST_T list;
    EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, send(0, 3, 0, &list, 259));
    EXPECT_EQ(VK_ERR_NULL_POINTER, send(0, 3, 0, nullptr, 260));
    std::memset(&list, 0xEE, sizeof(list));
    EXPECT_EQ(0u, send(0, 3, 0, &list, 260));
    EXPECT_EQ(2, list.count);
    EXPECT_EQ(1, list.flags);
    EXPECT_EQ(0, list.reserved);
    for (int i = 2; i < 64; ++i) ASSERT_EQ(0u, list.ctrlIds[i]);
    EXPECT_TRUE(logHas("GetCtrlList: Entry"));
    EXPECT_TRUE(logHas("GetCtrlList: Exit"));
}

TEST_F(SimCardTest, VersionRecordSizes) {
    _VK_LIB_VER_T version;
    EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, send(0, 4, 0, &version, 14));
    EXPECT_EQ(VK_ERR_NULL_POINTER, send(0, 4, 0, nullptr, 15));
    EXPECT_EQ(0u, send(0, 4, 0, &version, 15));
    EXPECT_EQ(std::string("4.24-0"), std::string(version.versionMajor) + "." + version.versionMinor);
}

TEST_F(SimCardTest, LibParametersRoundTripAndRefusals) {
    _VK_LIB_PARAMETERS_T params;
    EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, send(0, 6, 0, &params, sizeof(params) - 1));
    EXPECT_EQ(VK_ERR_NULL_POINTER, send(0, 6, 0, nullptr, sizeof(params)));
    ASSERT_EQ(0u, send(0, 6, 0, &params, sizeof(params)));
    EXPECT_EQ(2, params.debugLevel);
    EXPECT_EQ(0, params.options);
    EXPECT_EQ(m_dir.path(), std::string(params.debugDir));
    const _VK_LIB_PARAMETERS_T original = params;

    struct Row {
        const char* name;
        uint8_t level;
        std::string dir;
        bool unterminated;
    };
    const Row bad[] = {
        {"level 3", 3, m_dir.path(), false},
        {"missing directory", 1, m_dir.path() + "/nowhere", false},
        {"empty directory", 1, "", false},
        {"directory longer than the log's fields", 1, std::string(1100, 'd'), false},
        {"unterminated directory", 1, "", true},
    };
    for (const Row& r : bad) {
        SCOPED_TRACE(r.name);
        _VK_LIB_PARAMETERS_T p;
        std::memset(&p, 0, sizeof(p));
        p.debugLevel = r.level;
        p.options = 1;
        if (r.unterminated) std::memset(p.debugDir, 'x', sizeof(p.debugDir));
        else std::memcpy(p.debugDir, r.dir.c_str(), r.dir.size() + 1);
        EXPECT_EQ(VK_ERR_INVALID_PARAM, send(0, 7, 0, &p, sizeof(p)));
        _VK_LIB_PARAMETERS_T after;
        ASSERT_EQ(0u, send(0, 6, 0, &after, sizeof(after)));
        EXPECT_EQ(0, std::memcmp(&original, &after, sizeof(after)));
    }
    // Logging goes on at the old level into the old file.
    EXPECT_EQ(0u, send(0, 4, 0, &params, 15));
    EXPECT_TRUE(logHas("ProcessLibCommand Exit: cmdType = 0x0, cmd = 0x4, retVal = 0x0"));

    // A valid record moves the log and is reported back whole.
    TempDir other;
    _VK_LIB_PARAMETERS_T p;
    std::memset(&p, 0, sizeof(p));
    p.debugLevel = 1;
    p.options = 1;
    p.reserved[3] = 9;
    std::strcpy(p.debugDir, other.path().c_str());
    ASSERT_EQ(0u, send(0, 7, 0, &p, sizeof(p)));
    EXPECT_EQ(0u, send(0, 4, 0, &params, 15));
    EXPECT_NE(std::string::npos, readFile(other.file("vexkitdebug.txt")).find("cmd = 0x4"));
    _VK_LIB_PARAMETERS_T after;
    ASSERT_EQ(0u, send(0, 6, 0, &after, sizeof(after)));
    EXPECT_EQ(0, std::memcmp(&p, &after, sizeof(after)));
}

TEST_F(SimCardTest, ExitLibLeavesSystemCommandsAndRefusesControllers) {
    EXPECT_EQ(0u, send(0, 9, 0, nullptr, 0));
    uint8_t info[sizeof(_QV_CTRL_INFO)];
    EXPECT_EQ(VK_ERR_INVALID_CTRL, dcmd(0, 0x01010000, 2, info, sizeof(info)));
    _VK_CTRL_LIST_T list;
    std::memset(&list, 0xEE, sizeof(list));
    EXPECT_EQ(0u, send(0, 3, 0, &list, sizeof(list)));
    EXPECT_EQ(0, list.count);
    EXPECT_EQ(0u, send(0, 9, 0, nullptr, 0)) << "a second exit does nothing";
}

// A library started again after its ExitLib within one load (a provider started again in its
// process over a library that was never unloaded) finds its controllers again, which answer, or
// fails and stays uninitialised; it never answers success with an empty list. A failed start may be
// repeated, and an exit after a second start ends that start too.
TEST_F(SimCardTest, InitLibAfterExitLibStartsTheLibraryAgain) {
    struct Row {
        const char* name;
        const char* simulator;  // the simulator the start after ExitLib loads ("" the build tree's)
        uint32_t status;
        uint16_t count;
    };
    const Row rows[] = {
        {"the card is there", "", VK_SUCCESS, 2},
        {"the simulator cannot be loaded", "libdrovlib-missing.so", VK_ERR_SIM_LOAD_FAILED, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(0u, send(0, 9, 0, nullptr, 0));
        setSimulatorLibraryForTest(r.simulator);
        _VK_CTRL_LIST_T list;
        std::memset(&list, 0xEE, sizeof(list));
        EXPECT_EQ(r.status, send(0, 0, 0, &list, sizeof(list)));
        EXPECT_EQ(r.count, list.count);
        uint8_t info[sizeof(_QV_CTRL_INFO)];
        _VK_CTRL_LIST_T now;
        if (r.status == VK_SUCCESS) {
            EXPECT_EQ(VK_SUCCESS, dcmd(1, 0x01010000, 2, info, sizeof(info))) << "the controllers answer again";
            ASSERT_EQ(0u, send(0, 3, 0, &now, sizeof(now)));
            EXPECT_EQ(2, now.count);
        } else {
            EXPECT_EQ(VK_ERR_CMD_REJECTED, dcmd(1, 0x01010000, 2, info, sizeof(info)));
            EXPECT_EQ(VK_ERR_CMD_REJECTED, send(0, 3, 0, &now, sizeof(now))) << "not initialised";
        }
        setSimulatorLibraryForTest("");
        std::memset(&list, 0, sizeof(list));
        ASSERT_EQ(0u, send(0, 0, 0, &list, sizeof(list))) << "started once the simulator is there";
        EXPECT_EQ(2, list.count);
    }
}

TEST_F(SimCardTest, ExitLibWritesNoExitLine) {
    const std::string before = logText();
    EXPECT_EQ(0u, send(0, 9, 0, nullptr, 0));
    const std::string after = logText();
    EXPECT_NE(std::string::npos, after.find("ProcessLibCommand Entry: cmdType = 0x0, cmd = 0x9"));
    EXPECT_EQ(std::string::npos, after.find("cmd = 0x9, retVal"));
}

// The unload hook closes the library only when no thread is inside: stays that run (a command, and
// one its callback sends) keep it open for the stays after them; once closed, every stay is
// refused, even the version command answered before initialisation, and refused stays leave no
// count behind.
TEST_F(LibraryTest, TheLibraryClosesOnlyWhenNoThreadIsInside) {
    {
        const LibraryUse running;
        const LibraryUse nested;
        ASSERT_TRUE(running.admitted());
        EXPECT_EQ(2u, closeLibraryUnlessInUse());
        EXPECT_TRUE(LibraryUse().admitted()) << "the library stays open";
    }
    EXPECT_EQ(0u, closeLibraryUnlessInUse());
    EXPECT_FALSE(LibraryUse().admitted());
    _VK_LIB_VER_T version;
    EXPECT_EQ(VK_ERR_CMD_REJECTED, send(0, 4, 0, &version, sizeof(version)));
    reopenLibraryForTest();
    EXPECT_EQ(0u, closeLibraryUnlessInUse()) << "a refused stay left a count behind";
    reopenLibraryForTest();
    EXPECT_EQ(0u, send(0, 4, 0, &version, sizeof(version)));
}

// The card a forked child uses across exit(): made before the fork and owned from the test's
// stack, which the child never unwinds (exit() destroys only objects of static storage duration).
// Its first ioctl may wait until release(); closes are recorded.
struct CardAcrossExit : FakeDevice {
    int close(int fd) override {
        closed.store(fd);
        return 0;
    }
    void holdFirstCommand() {
        behaviour = [this](qvsas_iocpacket&) {
            std::unique_lock<std::mutex> lock(holdMutex);
            if (!holding) {
                holding = true;
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
            }
            return 0;
        };
    }
    bool waitHeld() {
        std::unique_lock<std::mutex> lock(holdMutex);
        return changed.wait_for(lock, envtest::HANG_GUARD, [this] { return holding; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(holdMutex);
        released = true;
        changed.notify_all();
    }

    std::atomic<int> closed{-1};
    std::mutex holdMutex;
    std::condition_variable changed;
    bool holding = false;   // guarded by holdMutex
    bool released = false;  // guarded by holdMutex
    std::atomic<uint32_t> heldStatus{~0u};
    std::thread* command = nullptr;
};

uint32_t readCtrlInfo(uint32_t ctrlId) {
    uint8_t info[sizeof(_QV_CTRL_INFO)];
    _VK_DCMD_INPUT_T d = makeDcmd(0x01010000, VK_DIR_FROM_DEVICE, info, sizeof(info));
    return send(6, 3, ctrlId, &d, sizeof(d));
}

// A server ends its process with exit() while a card command may still run. The library's unload
// hook, which runs inside exit(), then tears nothing down under the command: the command ends
// well, and a later one too. With nothing inside the library the hook cleans up as it always did:
// its line, the device closed, and what arrives afterwards refused as before initialisation.
// The hook that runs is that of the library linked into this program, in hardware mode with the
// child as the initialising process (only hardware initialisation records one; in simulation
// mode the hook never cleans up).
TEST_F(FakeDeviceTest, UnloadAtTheProcessEndTearsNothingDownUnderACommand) {
    struct Row {
        const char* name;
        bool holdCommand;      // a command waits on the card while exit() runs
        const char* hookLine;  // the hook's line in the log
        const char* notLine;   // text the log must not hold
        uint32_t laterStatus;  // a command sent after the hook ran
        bool deviceClosed;
    };
    const Row rows[] = {
        {"a command held on the card", true,
         "_VexKit_fini: calls still run inside the library (1); it is left to the process's end",
         "_VexKit_fini: Calling CleanLibrary", VK_SUCCESS, false},
        {"nothing inside the library", false, "_VexKit_fini: Calling CleanLibrary",
         "it is left to the process's end", VK_ERR_CMD_REJECTED, true},
    };
    enum Failure { NOT_HELD = 2, HELD_COMMAND_FAILED, LATER_COMMAND, DEVICE_CLOSE };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(m_dir.file("vexkitdebug.txt").c_str());
        auto card = std::make_unique<CardAcrossExit>();
        const int status = envtest::runThroughExit(
            [row, card = card.get()] {
                setOsPortForTest(card);
                gParentPid.store(static_cast<int>(getpid()));  // as hardware initialisation records it
                if (row.holdCommand) {
                    card->holdFirstCommand();
                    card->command = new std::thread([card] { card->heldStatus.store(readCtrlInfo(0)); });
                    if (!card->waitHeld()) _exit(NOT_HELD);
                }
            },
            [row, card = card.get()] {
                if (row.holdCommand) {
                    card->release();
                    card->command->join();
                    if (card->heldStatus.load() != VK_SUCCESS) _exit(HELD_COMMAND_FAILED);
                }
                if (readCtrlInfo(0) != row.laterStatus) _exit(LATER_COMMAND);
                if ((card->closed.load() == FakeDevice::FD) != row.deviceClosed) _exit(DEVICE_CLOSE);
            });
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(0, WEXITSTATUS(status)) << "2 not held, 3 held command failed, 4 later command, 5 device close";
        const std::string log = logText();
        EXPECT_NE(std::string::npos, log.find(":VexKit_fini: Entry pid ")) << log;
        EXPECT_TRUE(logHas(row.hookLine)) << log;
        EXPECT_EQ(std::string::npos, log.find(row.notLine)) << log;
    }
}

TEST_F(LibraryTest, SimulatorLoadFailures) {
    struct Row {
        const char* name;
        const char* library;
        uint32_t status;
        const char* logLine;
    };
    const Row rows[] = {
        {"library missing", "libdrovlib-missing.so", VK_ERR_SIM_LOAD_FAILED, "InitLib : Failed to load libdrovlib-missing.so"},
        {"entry point missing", "libm.so.6", VK_ERR_SIM_ENTRY_MISSING,
         "Unable to get Entry Point function address-SimInitLib.Exiting.."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resetLibraryForTest();
        writeConfig("DEBUGLEVEL=1 SIMULATION=1 DEBUGDIR=" + m_dir.path());
        setSimulatorLibraryForTest(r.library);
        _VK_CTRL_LIST_T list;
        EXPECT_EQ(r.status, send(0, 0, 0, &list, sizeof(list)));
        EXPECT_TRUE(logHas(r.logLine));
        EXPECT_EQ(VK_ERR_CMD_REJECTED, send(0, 3, 0, &list, sizeof(list))) << "still not initialised";
    }
    // Initialisation can be repeated once the simulator is there.
    setSimulatorLibraryForTest("");
    SimApi::get().reset();
    _VK_CTRL_LIST_T list;
    EXPECT_EQ(0u, send(0, 0, 0, &list, sizeof(list)));
    EXPECT_EQ(2, list.count);
}

}  // namespace
}  // namespace cardlibtest
