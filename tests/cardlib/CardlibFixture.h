// Shared fixtures of the card library tests: a temporary directory, the simulated card's control
// interface (libdrovlib.so loaded from the build tree), a fixture that brings the library up in
// simulation mode, and a recording fake device behind the OS port.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "cardlib/transport/OsPort.h"

namespace cardlibtest {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& content) const;

private:
    std::string m_path;
};

std::string readFile(const std::string& path);

// The simulator's control interface, resolved from the libdrovlib.so of the build tree. Loading
// it first makes the card library's dlopen("libdrovlib.so") find this same copy by its soname.
struct SimApi {
    int (*loadTopologyText)(const char*);
    int (*loadTopologyFile)(const char*);
    void (*reset)();
    const char* (*lastError)();
    uint32_t (*controllerCount)();
    void (*injectStatus)(uint32_t, uint32_t, uint8_t, int32_t);
    void (*clearFaults)();
    int (*failDrive)(uint32_t, uint16_t);
    int (*pullDrive)(uint32_t, uint16_t);
    int (*setSilent)(uint32_t, int);
    uint32_t (*commandCount)(uint32_t, uint32_t);
    static SimApi& get();
};

// A symbol of the simulator of the build tree (loaded on first use); throws when it lacks one.
void* simSymbol(const char* name);

// A packet for the entry point.
_VK_LIB_CMD_PARAM_T packet(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, void* data, uint32_t size);
uint32_t send(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, void* data, uint32_t size);
// A direct firmware command record (class 6, command 3) with nothing else set.
_VK_DCMD_INPUT_T makeDcmd(uint32_t opcode, uint8_t flags, void* data, uint32_t length);

// Base: library reset, a temporary directory holding vexkitconf.ini and the log.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes vexkitconf.ini into the temporary directory and searches only there.
    void writeConfig(const std::string& text);
    std::string logText() const;
    // True when a log line carries exactly this message.
    bool logHas(const std::string& message) const;
    size_t logCount(const std::string& message) const;
    TempDir m_dir;
};

// The library initialised in simulation mode against the default topology (two controllers).
class SimCardTest : public LibraryTest {
protected:
    void SetUp() override;
    uint32_t initLib(_VK_CTRL_LIST_T* list = nullptr, uint8_t flags = 0);
    SimApi& sim() { return SimApi::get(); }
    // A direct firmware command through 6/3.
    uint32_t dcmd(uint32_t ctrlId, uint32_t opcode, uint8_t flags, void* data, uint32_t length,
                  _VK_DCMD_INPUT_T* out = nullptr, const uint8_t* mbox = nullptr);
};

// A device behind the OS port: records every ioctl packet and lets a test play the driver.
class FakeDevice : public __QVK_VELTOLIB__::OsPortIntf {
public:
    int open(const char*, int) override { return FD; }
    int ioctl(int fd, unsigned long request, void* argument) override;
    int close(int) override { return 0; }

    static constexpr int FD = 77;
    std::mutex mutex;
    std::vector<qvsas_iocpacket> packets;
    std::vector<int> fds;
    std::vector<unsigned long> requests;
    // Plays the driver on the packet; returns the ioctl's result. Default: status 0.
    std::function<int(qvsas_iocpacket&)> behaviour;
};

// The library in hardware mode with controller 0 (host 5) behind a FakeDevice.
class FakeDeviceTest : public LibraryTest {
protected:
    void SetUp() override;
    void TearDown() override;
    FakeDevice m_device;
};

}  // namespace cardlibtest
