// vexkit.dll: a stand-in for the maker's storage library, so that the cache update service's
// binding runs in tests. It exports ProcessLibCommand with the card library's command packet and
// serves: InitLib (its controller list, all of its own family), GetLibVersion, GetEventSequenceInfo,
// RegisterForAEN (one registration at a time, callback called on a thread of the library),
// UnRegisterAEN and ExitLib. Everything else answers 0x800E. Events come only from the test
// control VexkitStandinDeliver (VexkitStandin.h).
//
// A test in another process (the service run by the service manager) holds one command: when
// C:\vantrel\standin\vexkit.txt has the line "hold <type> <cmd>" (decimal), that command, on
// arrival, sets the named event "VexkitStandinHeld" and waits until the test sets the event
// "VexkitStandinRelease" (no wait when the test made none). The file is read at every command.
//
// Threads: one mutex around the state; the callback runs on the event thread without it.
#include "standins/win/vexkit/VexkitStandin.h"

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cardlib/records/VkPacket.h"

#define VEXKIT_EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr uint32_t VKS_OK = 0;
constexpr uint32_t VKS_NOT_INITIALISED_AEN = 0x8001;
constexpr uint32_t VKS_INVALID_CONTROLLER = 0x800A;
constexpr uint32_t VKS_NO_DATA = 0x800B;
constexpr uint32_t VKS_TOO_SMALL = 0x800C;
constexpr uint32_t VKS_UNSUPPORTED = 0x800E;
constexpr uint32_t VKS_NOT_INITIALISED = 0x801A;
constexpr uint32_t VKS_FIRST_REGISTRATION = 7;

struct Failure {
    uint32_t status;
    int times;  // -1: for good
};

struct Delivery {
    _VK_EVENT_DETAIL_T event;
    int result = 0;
    bool done = false;
};

// The state is made once and never destroyed (references to objects made with new): the process's
// end runs no destructor under the event thread or a command still running.
std::mutex g_mutex;
std::condition_variable& g_wake = *new std::condition_variable();
bool g_initialised = false;
std::vector<uint32_t>& g_ids = *new std::vector<uint32_t>();
std::map<uint32_t, uint32_t>& g_newest = *new std::map<uint32_t, uint32_t>();
std::map<uint16_t, Failure>& g_failures = *new std::map<uint16_t, Failure>();
std::map<uint16_t, uint32_t>& g_counts = *new std::map<uint16_t, uint32_t>();
bool g_registered = false;
uint32_t g_registrationId = 0;
uint32_t g_nextRegistration = VKS_FIRST_REGISTRATION;
_VK_REG_AEN_INPUT_T g_lastInput;
bool g_haveInput = false;
std::deque<Delivery*>& g_queue = *new std::deque<Delivery*>();
bool g_threadStop = false;
// Never destroyed: a process may end while its registration lives, and a joinable std::thread
// destroyed at exit would abort it.
std::thread* g_eventThread = nullptr;

constexpr uint16_t vksKey(uint8_t type, uint8_t cmd) { return static_cast<uint16_t>(type << 8 | cmd); }

// The command the control file holds, if any.
bool vksHeld(uint16_t key)
{
    FILE* control = std::fopen("C:\\vantrel\\standin\\vexkit.txt", "r");
    if (control == nullptr)
        return false;
    bool held = false;
    char word[16];
    unsigned type = 0;
    unsigned cmd = 0;
    while (!held && std::fscanf(control, "%15s %u %u", word, &type, &cmd) == 3)
        held = std::strcmp(word, "hold") == 0 && type <= 0xFF && cmd <= 0xFF &&
               vksKey(static_cast<uint8_t>(type), static_cast<uint8_t>(cmd)) == key;
    std::fclose(control);
    return held;
}

// Tells the test that the held command arrived, then waits for its release. No lock is held.
void vksHold()
{
    HANDLE const held = CreateEventW(nullptr, TRUE, FALSE, L"VexkitStandinHeld");
    if (held != nullptr) {
        SetEvent(held);
        CloseHandle(held);
    }
    HANDLE const release = OpenEventW(SYNCHRONIZE, FALSE, L"VexkitStandinRelease");
    if (release != nullptr) {
        WaitForSingleObject(release, INFINITE);
        CloseHandle(release);
    }
}

void vksResetLocked()
{
    g_ids = {0x00000000};
    g_newest = {{0x00000000, 41}};
    g_failures.clear();
    g_counts.clear();
    g_haveInput = false;
}

struct StateAtLoad {
    StateAtLoad() { vksResetLocked(); }
} g_stateAtLoad;

// The event thread: hands each queued event to the callback, one at a time, without the lock.
void vksEventThread(VK_AEN_CALLBACK callback)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    for (;;) {
        g_wake.wait(lock, [] { return g_threadStop || !g_queue.empty(); });
        if (g_threadStop)
            break;
        Delivery* d = g_queue.front();
        g_queue.pop_front();
        lock.unlock();
        int result = callback(&d->event);
        lock.lock();
        d->result = result;
        d->done = true;
        g_wake.notify_all();
    }
    for (Delivery* d : g_queue) {
        d->result = -1;
        d->done = true;
    }
    g_queue.clear();
    g_wake.notify_all();
}

// Ends the event thread; a callback that runs is waited for. Caller holds no lock.
void vksStopEvents()
{
    std::thread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_registered = false;
        g_threadStop = true;
        thread = g_eventThread;
        g_eventThread = nullptr;
    }
    g_wake.notify_all();
    if (thread != nullptr) {
        if (thread->get_id() != std::this_thread::get_id())
            thread->join();
        else
            thread->detach();
        delete thread;
    }
}

uint32_t vksRegister(_VK_LIB_CMD_PARAM_T* p)
{
    auto* input = reinterpret_cast<_VK_REG_AEN_INPUT_T*>(static_cast<uintptr_t>(p->cmdParam));
    if (input == nullptr || p->pData == nullptr)
        return VKS_NO_DATA;
    if (p->dataSize < sizeof(_VK_REG_AEN_OUTPUT_T))
        return VKS_TOO_SMALL;
    VK_AEN_CALLBACK callback = input->callback;
    auto* output = static_cast<_VK_REG_AEN_OUTPUT_T*>(p->pData);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lastInput = *input;
    g_haveInput = true;
    if (input->count == 0 || input->count > VK_MAX_AEN_ENTRIES || callback == nullptr)
        return VKS_NOT_INITIALISED_AEN;
    for (uint32_t i = 0; i < input->count; ++i) {
        bool known = false;
        for (uint32_t id : g_ids)
            known = known || id == input->regAenInfo[i].ctrlId;
        if (!known)
            return VKS_INVALID_CONTROLLER;
    }
    if (g_registered)
        return VKS_NOT_INITIALISED_AEN;
    std::memset(output, 0, sizeof *output);
    output->count = input->count;
    for (uint32_t i = 0; i < input->count; ++i)
        output->ctrlIds[i] = input->regAenInfo[i].ctrlId;
    g_registrationId = g_nextRegistration++;
    output->regId = g_registrationId;
    g_registered = true;
    g_threadStop = false;
    g_eventThread = new std::thread(vksEventThread, callback);
    return VKS_OK;
}

uint32_t vksRun(_VK_LIB_CMD_PARAM_T* p)
{
    uint16_t const key = vksKey(p->cmdType, p->cmd);
    if (vksHeld(key))
        vksHold();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_counts[key];
        auto failure = g_failures.find(key);
        if (failure != g_failures.end() && failure->second.times != 0) {
            if (failure->second.times > 0)
                --failure->second.times;
            return failure->second.status;
        }
        if (!g_initialised && key != vksKey(0, 0) && key != vksKey(0, 4))
            return VKS_NOT_INITIALISED;
    }
    switch (key) {
    case vksKey(0, 0): {
        if (p->pData == nullptr)
            return VKS_NO_DATA;
        if (p->dataSize < sizeof(_VK_CTRL_LIST_T))
            return VKS_TOO_SMALL;
        auto* list = static_cast<_VK_CTRL_LIST_T*>(p->pData);
        std::lock_guard<std::mutex> lock(g_mutex);
        std::memset(list, 0, sizeof *list);
        list->count = static_cast<uint16_t>(g_ids.size());
        list->flags = VK_CTRL_LIST_FLAG_SIMULATION;
        for (size_t i = 0; i < g_ids.size(); ++i)
            list->ctrlIds[i] = g_ids[i];
        g_initialised = true;
        return VKS_OK;
    }
    case vksKey(0, 4): {
        if (p->pData == nullptr)
            return VKS_NO_DATA;
        if (p->dataSize < sizeof(_VK_LIB_VER_T))
            return VKS_TOO_SMALL;
        auto* version = static_cast<_VK_LIB_VER_T*>(p->pData);
        std::memset(version, 0, sizeof *version);
        std::memcpy(version->versionMajor, "1", 1);
        std::memcpy(version->versionMinor, "0", 1);
        return VKS_OK;
    }
    case vksKey(7, 0): {
        if (p->pData == nullptr)
            return VKS_NO_DATA;
        if (p->dataSize < sizeof(_QV_EVT_LOG_INFO))
            return VKS_TOO_SMALL;
        std::lock_guard<std::mutex> lock(g_mutex);
        auto newest = g_newest.find(p->ctrlId);
        if (newest == g_newest.end())
            return VKS_INVALID_CONTROLLER;
        auto* info = static_cast<_QV_EVT_LOG_INFO*>(p->pData);
        std::memset(info, 0, sizeof *info);
        info->newestSeqNum = newest->second;
        info->oldestSeqNum = 1;
        return VKS_OK;
    }
    case vksKey(0, 1): return vksRegister(p);
    case vksKey(0, 2): {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (!g_registered || static_cast<uint32_t>(p->cmdParam) != g_registrationId)
                return VKS_NOT_INITIALISED_AEN;
        }
        vksStopEvents();
        return VKS_OK;
    }
    case vksKey(0, 9): {
        vksStopEvents();
        std::lock_guard<std::mutex> lock(g_mutex);
        g_initialised = false;
        return VKS_OK;
    }
    default: return VKS_UNSUPPORTED;
    }
}

}  // namespace

VEXKIT_EXPORT uint32_t ProcessLibCommand(_VK_LIB_CMD_PARAM_T* packet)
{
    if (packet == nullptr)
        return VKS_NO_DATA;
    return vksRun(packet);
}

VEXKIT_EXPORT void VexkitStandinReset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    vksResetLocked();
}

VEXKIT_EXPORT void VexkitStandinSetControllers(uint32_t const* ids, uint32_t const* newestSeq,
                                               uint32_t count)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ids.assign(ids, ids + (count > VK_MAX_AEN_ENTRIES ? VK_MAX_AEN_ENTRIES : count));
    g_newest.clear();
    for (size_t i = 0; i < g_ids.size(); ++i)
        g_newest[g_ids[i]] = newestSeq[i];
}

VEXKIT_EXPORT void VexkitStandinFailCommand(uint8_t type, uint8_t cmd, uint32_t status, int times)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failures[vksKey(type, cmd)] = Failure{status, times};
}

VEXKIT_EXPORT int VexkitStandinDeliver(_VK_EVENT_DETAIL_T const* event)
{
    Delivery d;
    d.event = *event;
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_registered)
        return -1;
    d.event.regId = g_registrationId;
    g_queue.push_back(&d);
    g_wake.notify_all();
    g_wake.wait(lock, [&] { return d.done; });
    return d.result;
}

VEXKIT_EXPORT uint32_t VexkitStandinCommandCount(uint8_t type, uint8_t cmd)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto count = g_counts.find(vksKey(type, cmd));
    return count == g_counts.end() ? 0 : count->second;
}

VEXKIT_EXPORT bool VexkitStandinLastRegistration(_VK_REG_AEN_INPUT_T* input)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_haveInput)
        *input = g_lastInput;
    return g_haveInput;
}
