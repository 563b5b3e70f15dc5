/*
 * Runs the card library inside a test process against either a simulated card or a scripted
 * device. Commands are built as zeroed packets and go through ProcessLibCommand, while the
 * simulator is steered separately through functions looked up in its shared library. Each fixture
 * resets the library before and after a test, and keeps the configuration and log in a temporary
 * directory of its own. Derived fixtures must run the base SetUp first, then write the
 * configuration, and only then bring up a controller.
 */
#include "tests/cardlib/CardlibFixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"

namespace cardlibtest {

using namespace __QVK_VELTOLIB__;

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated copy
    // of the pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "cardlibXXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a log not yet written counts as
    // having no messages.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void* simSymbol(const char* name) {
    // Loaded once and never closed, so resolved pointers stay valid for the whole process. If the
    // load throws, the static stays uninitialised and the next call tries again.
    static void* const handle = [] {
        void* h = dlopen(QVK_DROVLIB_PATH, RTLD_NOW);
        if (h == nullptr) throw std::runtime_error(std::string("cannot load simulator: ") + dlerror());
        return h;
    }();
    void* p = dlsym(handle, name);
    if (p == nullptr) throw std::runtime_error(std::string("simulator lacks ") + name);
    return p;
}

SimApi& SimApi::get() {
    static SimApi api = [] {
        auto sym = simSymbol;
        SimApi a;
        a.loadTopologyText = reinterpret_cast<decltype(a.loadTopologyText)>(sym("DrovSimLoadTopologyText"));
        a.loadTopologyFile = reinterpret_cast<decltype(a.loadTopologyFile)>(sym("DrovSimLoadTopologyFile"));
        a.reset = reinterpret_cast<decltype(a.reset)>(sym("DrovSimReset"));
        a.lastError = reinterpret_cast<decltype(a.lastError)>(sym("DrovSimLastError"));
        a.controllerCount = reinterpret_cast<decltype(a.controllerCount)>(sym("DrovSimControllerCount"));
        a.injectStatus = reinterpret_cast<decltype(a.injectStatus)>(sym("DrovSimInjectStatus"));
        a.clearFaults = reinterpret_cast<decltype(a.clearFaults)>(sym("DrovSimClearFaults"));
        a.failDrive = reinterpret_cast<decltype(a.failDrive)>(sym("DrovSimFailDrive"));
        a.pullDrive = reinterpret_cast<decltype(a.pullDrive)>(sym("DrovSimPullDrive"));
        a.setSilent = reinterpret_cast<decltype(a.setSilent)>(sym("DrovSimSetSilent"));
        a.commandCount = reinterpret_cast<decltype(a.commandCount)>(sym("DrovSimCommandCount"));
        return a;
    }();
    return api;
}

_VK_LIB_CMD_PARAM_T packet(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, void* data, uint32_t size) {
    _VK_LIB_CMD_PARAM_T p;
    // Fields without a parameter here, such as flags, devRef and cmdParam, start at zero; callers
    // set them afterwards.
    std::memset(&p, 0, sizeof(p));
    p.cmdType = cmdType;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data;
    p.dataSize = size;
    return p;
}

_VK_DCMD_INPUT_T makeDcmd(uint32_t opcode, uint8_t flags, void* data, uint32_t length) {
    _VK_DCMD_INPUT_T d;
    std::memset(&d, 0, sizeof(d));
    d.opcode = opcode;
    d.flags = flags;
    d.dataTransferlength = length;
    d.pData = data;
    return d;
}

uint32_t send(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, void* data, uint32_t size) {
    // The packet is local, so only what the library writes through data reaches the caller.
    _VK_LIB_CMD_PARAM_T p = packet(cmdType, cmd, ctrlId, data, size);
    return ProcessLibCommand(&p);
}

void LibraryTest::SetUp() {
    resetLibraryForTest();
    setConfigSearchDirsForTest({m_dir.path()});
}

void LibraryTest::TearDown() { resetLibraryForTest(); }

void LibraryTest::writeConfig(const std::string& text) {
    m_dir.write("vexkitconf.ini", text);
    setConfigSearchDirsForTest({m_dir.path()});
}

std::string LibraryTest::logText() const { return readFile(m_dir.file("vexkitdebug.txt")); }

size_t LibraryTest::logCount(const std::string& message) const {
    const std::string text = logText();
    // The leading colon and trailing newline stop partial matches: "abc" is found in ":abc\n" but
    // not in ":abcd\n".
    const std::string needle = ":" + message + "\n";
    size_t count = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++count;
    return count;
}

bool LibraryTest::logHas(const std::string& message) const { return logCount(message) > 0; }

void SimCardTest::SetUp() {
    LibraryTest::SetUp();
    sim().reset();
    // DEBUGDIR must name the temporary directory, because logText reads the log from there.
    writeConfig("DEBUGLEVEL=2 SIMULATION=1\nDEBUGDIR=" + m_dir.path() + "\n");
    ASSERT_EQ(0u, initLib());
}

uint32_t SimCardTest::initLib(_VK_CTRL_LIST_T* list, uint8_t flags) {
    _VK_CTRL_LIST_T local;
    // Callers that pass no list still need a valid buffer for the call, so a local one is filled
    // and dropped.
    _VK_LIB_CMD_PARAM_T p = packet(0, 0, 0, list ? list : &local, sizeof(_VK_CTRL_LIST_T));
    p.flags = flags;
    return ProcessLibCommand(&p);
}

uint32_t SimCardTest::dcmd(uint32_t ctrlId, uint32_t opcode, uint8_t flags, void* data, uint32_t length,
                           _VK_DCMD_INPUT_T* out, const uint8_t* mbox) {
    _VK_DCMD_INPUT_T d = makeDcmd(opcode, flags, data, length);
    // Copies the whole mailbox, so mbox must point to at least sizeof(d.mbox) bytes.
    if (mbox != nullptr) std::memcpy(d.mbox, mbox, sizeof(d.mbox));
    uint32_t status = send(6, 3, ctrlId, &d, sizeof(d));
    // Copied back whatever the status, so a test can also inspect the record of a failed command.
    if (out != nullptr) *out = d;
    return status;
}

int FakeDevice::ioctl(int fd, unsigned long request, void* argument) {
    auto* pkt = static_cast<qvsas_iocpacket*>(argument);
    std::function<int(qvsas_iocpacket&)> play;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before behaviour runs, so packets holds the request as sent, without the reply.
        // The three vectors grow together under the lock, and one index describes one call.
        packets.push_back(*pkt);
        fds.push_back(fd);
        requests.push_back(request);
        play = behaviour;
    }
    // Runs on a copy outside the lock, so a behaviour that blocks or issues another ioctl cannot
    // deadlock on the mutex; calls from several threads may therefore overlap in it.
    return play ? play(*pkt) : 0;
}

void FakeDeviceTest::SetUp() {
    LibraryTest::SetUp();
    writeConfig("DEBUGLEVEL=2 DEBUGDIR=" + m_dir.path());
    // The fake port goes in before the controller is added, so that no access for it can reach a
    // real device.
    setOsPortForTest(&m_device);
    ASSERT_EQ(0u, addHardwareCtrlForTest(0, 5, false, FakeDevice::FD));
}

void FakeDeviceTest::TearDown() {
    resetLibraryForTest();  // also puts the POSIX port back before m_device goes
}

}  // namespace cardlibtest
