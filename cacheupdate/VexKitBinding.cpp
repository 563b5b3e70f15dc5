/*
 * Loads the storage library at run time and talks to it through one entry point: each command is a
 * packet built by vkPacket and sent by vkSend. InitializeVexKit fills controllerList with the
 * start command, then RegisterForAEN hands the library AENCallBack, which passes the code of each
 * event with status 0 to the stored receiver. The registration output is kept in registrationTable
 * because its id is needed to cancel it. At the end UnregisterAENByIndex has to run before
 * unloadDLL, since cancelling is itself a library command.
 */
#include "cacheupdate/VexKitBinding.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "cacheupdate/EventDetailLog.h"
#include "cacheupdate/TraceLog.h"

wchar_t const VEXKIT_LIBRARY_PATH[] = L"C:\\vantrel\\vexkit.dll";

namespace {

using ProcessLibCommandFn = uint32_t (*)(_VK_LIB_CMD_PARAM_T*);

char const ENTRY_NAME[] = "ProcessLibCommand";
constexpr uint32_t VK_STATUS_INVALID_CONTROLLER = 0x800A;
// Ids that are no candidate of this library stand as this value in the registration.
constexpr uint32_t VK_NOT_A_CANDIDATE = 255;
constexpr int VK_MAX_CONTROLLERS = 64;
constexpr int VK_UNREGISTER_TRIES = 100;
constexpr uint32_t VK_UNREGISTER_PAUSE_MS = 5000;
constexpr int VK_LEFTOVER_FILES = 64;

// One slot of registrationTable. The output means something only while inUse is 1; its regId is
// what UnregisterAENByIndex sends to cancel.
struct RegistrationRecord {
    uint32_t inUse;
    _VK_REG_AEN_OUTPUT_T output;
};

// Worker thread only, apart from the library calling AENCallBack.
HMODULE libraryModule = nullptr;
// True from a successful LoadLibraryW until the module is freed. unloadDLL and
// UnregisterAENByIndex test it, so both do nothing when the library never loaded.
bool libraryLoaded = false;
// Points into the loaded module, so it is valid only until FreeLibrary. vkSend calls it without a
// null check: send nothing before InitializeVexKit has resolved it or after unloadDLL.
ProcessLibCommandFn processLibCommand = nullptr;
_VK_CTRL_LIST_T controllerList{};
RegistrationRecord registrationTable[VK_MAX_AEN_ENTRIES];
// Slot of the latest successful registration, the one UnregisterAENByIndex cancels.
int registrationSlot = 0;
int registrationCount = 0;
// Set before the registration is made; the event thread only reads it.
AenReceiver aenReceiver{nullptr, nullptr};

void vkSleep(uint32_t milliseconds) { Sleep(milliseconds); }
UnregisterPauseFn unregisterPause = &vkSleep;

struct VkStatusText {
    uint32_t status;
    char const* text;
};
// The texts carry their own line breaks because TraceLog adds none.
constexpr VkStatusText VK_REGISTRATION_FAILURES[] = {
    {0x8001, "Init not done\n"},         {0x8003, "WMI Init failed\n"},
    {0x8004, "WMI Registration failed\n"}, {0x8006, "COM Init failed\n"},
    {0x8007, "Invalid Event Mask\n"},    {0x8009, "Command Timeout\n"},
    {0x800A, "Invalid controller\n"},    {0x8015, "Memory Allocation failed\n"},
};

// Null for a status without a row, 0 included; callers then trace the number itself in hex.
char const* vkRegistrationFailureText(uint32_t status)
{
    for (VkStatusText const& row : VK_REGISTRATION_FAILURES)
        if (row.status == status)
            return row.text;
    return nullptr;
}

uint32_t vkSend(_VK_LIB_CMD_PARAM_T& packet)
{
    return processLibCommand(&packet);
}

// Zeroing first means that fields a caller does not set, such as ctrlId or cmdParam, go out as 0.
// The packet stores only the address in data, so that buffer must outlive the vkSend call.
_VK_LIB_CMD_PARAM_T vkPacket(uint8_t type, uint8_t cmd, void* data, uint32_t size)
{
    _VK_LIB_CMD_PARAM_T packet;
    std::memset(&packet, 0, sizeof packet);
    packet.cmdType = type;
    packet.cmd = cmd;
    packet.dataSize = size;
    packet.pData = data;
    return packet;
}

// One decimal answer from the console, the rest of its line discarded. False when standard input
// has ended, is not there or holds no number: no more answers are read then.
bool vkReadAnswer(bool& consoleOpen, long& value)
{
    if (!consoleOpen)
        return false;
    // After a failed read the stream stays in its failed state, so consoleOpen is cleared and
    // later calls return at once without touching it.
    if (!(std::cin >> value)) {
        consoleOpen = false;
        return false;
    }
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return true;
}

// Tries the numbers 0 to 63, for example vkEvtID0.txt to vkEvtID63.txt. The names are relative, so
// the files are looked for in the process's current directory.
void vkDeleteLeftoverFiles(char const* prefix)
{
    for (int n = 0; n < VK_LEFTOVER_FILES; ++n) {
        std::string file = prefix + std::to_string(n) + ".txt";
        if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFileA(file.c_str());
    }
}

}  // namespace

_VK_CTRL_LIST_T const& ControllerList()
{
    return controllerList;
}

uint32_t InitializeLibraryQV()
{
    TraceLog("InitializeLibraryQV\n");
    std::memset(&controllerList, 0, sizeof controllerList);
    _VK_LIB_CMD_PARAM_T packet = vkPacket(0, 0, &controllerList, sizeof controllerList);
    packet.flags = 0;
    return vkSend(packet);
}

// The caller must keep position inside the controller list. info is zeroed before the command, so
// nothing from an earlier use of it remains when the command fails.
uint32_t IssueEventSequenceInfo(_QV_EVT_LOG_INFO& info, int position)
{
    TraceLog("IssueEventSequenceInfo\n");
    std::memset(&info, 0, sizeof info);
    _VK_LIB_CMD_PARAM_T packet = vkPacket(7, 0, &info, sizeof info);
    packet.ctrlId = controllerList.ctrlIds[position];
    uint32_t status = vkSend(packet);
    if (status == VK_STATUS_INVALID_CONTROLLER)
        TraceLog("Invalid controller\n");
    else if (status != 0)
        TraceLog("GetEventSequenceInfo : ProcessLibCommandCall failed ; rval = 0x%X\n", status);
    return status;
}

uint32_t RegisterAENCall(_VK_REG_AEN_INPUT_T& input, _VK_REG_AEN_OUTPUT_T& output)
{
    _VK_LIB_CMD_PARAM_T packet = vkPacket(0, 1, &output, sizeof output);
    // The packet has one data pointer, which takes the output, so the address of the input travels
    // in cmdParam. Both structures must stay alive until vkSend returns.
    packet.cmdParam = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&input));
    uint32_t status = vkSend(packet);
    char const* text = vkRegistrationFailureText(status);
    if (status == 0)
        TraceLog("RegisterAENCall successful\n");
    else if (text != nullptr)
        TraceLog("%s", text);
    else
        TraceLog("0x%X\n", status);
    return status;
}

uint32_t RegisterForAEN()
{
    TraceLog("RegisterForAEN.\n");
    if (aenReceiver.prepare != nullptr)
        aenReceiver.prepare();  // once per process: the start-up runs once
    if (registrationCount >= VK_MAX_CONTROLLERS)
        return 0;

    _VK_REG_AEN_INPUT_T input;
    _VK_REG_AEN_OUTPUT_T output;
    std::memset(&input, 0, sizeof input);
    std::memset(&output, 0, sizeof output);
    input.count = 1;

    // Controllers of this library (0 in the id's top byte) are the candidates; the last one in
    // the list is the default.
    int const listed = controllerList.count < VK_MAX_CONTROLLERS ? controllerList.count : VK_MAX_CONTROLLERS;
    // Filled only up to listed. InitializeVexKit returns before registering when the list is
    // empty, so position 0, the fallback default, has been set.
    uint32_t ids[VK_MAX_CONTROLLERS];
    int candidates = 0;
    int defaultPosition = 0;
    for (int i = 0; i < listed; ++i) {
        uint32_t id = controllerList.ctrlIds[i];
        // 0x00000002 >> 24 is 0 and counts as a candidate; 0x01000002 >> 24 is 1 and does not. ids
        // keeps the positions of controllerList, so one position serves both arrays.
        if ((id >> 24) == 0) {
            ids[i] = id;
            defaultPosition = i;
            ++candidates;
        } else {
            ids[i] = VK_NOT_A_CANDIDATE;
        }
    }

    // With several candidates the console chooses; answers beyond the limits are clamped to
    // them. A service has no console, so the defaults stand there.
    bool consoleOpen = candidates > 1;
    long answer = 0;
    // Asks again until a number above 0 comes or the input ends. When it ends, consoleOpen is
    // false and input.count keeps its 1. An answer of 100 becomes 64 below.
    while (vkReadAnswer(consoleOpen, answer) && answer <= 0) {
    }
    if (consoleOpen)
        input.count = static_cast<uint32_t>(answer > VK_MAX_CONTROLLERS ? VK_MAX_CONTROLLERS : answer);

    for (uint32_t e = 0; e < input.count; ++e) {
        int position = defaultPosition;
        // With three listed controllers an answer of 7 becomes position 2 and -1 becomes 0. If the
        // input ends midway, the remaining entries take the default position.
        if (vkReadAnswer(consoleOpen, answer))
            position = answer < 0 ? 0 : answer >= listed ? listed - 1 : static_cast<int>(answer);
        _QV_EVT_LOG_INFO info;
        uint32_t newest = IssueEventSequenceInfo(info, position) == 0 ? info.newestSeqNum : 0;
        _VK_REG_AEN_INFO_T& entry = input.regAenInfo[e];
        entry.ctrlId = ids[position];
        entry.classLocale = qvEvtClassLocale(-2, 0xFFFF);
        // Starts just after the newest logged event, so that events already in the log are not
        // asked for: newest 41 gives 42. When the query failed, newest is 0 and the entry starts
        // at 1.
        entry.evtSeqNum = newest + 1;
    }

    input.callback = AENCallBack;
    uint32_t status = RegisterAENCall(input, output);
    if (status != 0) {
        TraceLog("RegisterAENCall Failed: %d", static_cast<int>(status));
        char const* text = vkRegistrationFailureText(status);
        if (text != nullptr)
            TraceLog("%s", text);
        else
            TraceLog("RegisterAEN command failed; rval = 0x%X\n", status);
        return status;
    }
    TraceLog("RegisterAENCall Sucess: %d\n", 0);
    // Takes the first free slot and remembers it. Without the stored regId the registration could
    // not be cancelled later.
    for (int slot = 0; slot < static_cast<int>(VK_MAX_AEN_ENTRIES); ++slot) {
        if (registrationTable[slot].inUse == 0) {
            registrationTable[slot].inUse = 1;
            registrationTable[slot].output = output;
            registrationSlot = slot;
            break;
        }
    }
    TraceLog("regAENOutput Unique ID : %ld\n", static_cast<long>(output.regId));
    ++registrationCount;
    return 0;
}

int InitializeVexKit(AenReceiver const& receiver)
{
    TraceLog("InitializeVexKit()\n");
    // Stored before anything is loaded, because the event thread may call AENCallBack as soon as
    // the registration is made.
    aenReceiver = receiver;
    controllerList.count = 0;
    controllerList.flags = 0;
    libraryModule = LoadLibraryW(VEXKIT_LIBRARY_PATH);
    if (libraryModule == nullptr) {
        TraceLog("Failed to load library for Quorvan SAS Controller.\n");
        TraceLog("No library could be loaded. Exiting...\n");
        return 1;
    }
    libraryLoaded = true;
    TraceLog("Library loaded for Quorvan SAS Controller.\n");
    processLibCommand = reinterpret_cast<ProcessLibCommandFn>(
        reinterpret_cast<void*>(GetProcAddress(libraryModule, ENTRY_NAME)));
    if (processLibCommand == nullptr) {
        TraceLog("Unable to get Entry Point function address-%s.Exiting..", ENTRY_NAME);
        // Freed directly and not through unloadDLL, which would first send the exit command
        // through the null entry point.
        FreeLibrary(libraryModule);
        libraryModule = nullptr;
        libraryLoaded = false;
        return 1;
    }
    char version[16] = {};
    _VK_LIB_CMD_PARAM_T versionPacket = vkPacket(0, 4, version, sizeof(_VK_LIB_VER_T));
    vkSend(versionPacket);

    TraceLog("Initializing library for Quorvan SAS Controller...\n");
    uint32_t status = InitializeLibraryQV();
    if (status != 0) {
        TraceLog("InitLib failed for Quorvan SAS Controller!! ");
        TraceLog("\nExiting..\n");
        return static_cast<int>(status);
    }
    if (controllerList.flags == VK_CTRL_LIST_FLAG_SIMULATION)
        TraceLog("\nQuorvan SAS Controller is running under Simulation Mode");
    if (controllerList.count > VK_MAX_CONTROLLERS)
        controllerList.count = VK_MAX_CONTROLLERS;
    if (controllerList.count == 0) {
        TraceLog("unloadDLL");
        // The start command has succeeded by now, so the library gets its exit command before it
        // is freed.
        unloadDLL();
        return 1;
    }
    vkDeleteLeftoverFiles("vkEvtID");
    vkDeleteLeftoverFiles("vkirEvtID");
    // Must come before RegisterForAEN, which looks for a slot with inUse 0.
    for (RegistrationRecord& record : registrationTable)
        record.inUse = 0;
    RegisterForAEN();
    return 0;
}

uint32_t UnRegisterAENCall(uint32_t registrationId)
{
    TraceLog("UnRegisterAENCall\n");
    _VK_LIB_CMD_PARAM_T packet = vkPacket(0, 2, nullptr, 0);
    packet.cmdParam = registrationId;
    uint32_t status = vkSend(packet);
    if (status != 0)
        TraceLog("UnRegisterAEN failed; reason: 0x%X\n", status);
    TraceLog("UnRegisterAENCall Extining.\n");
    return status;
}

// Each failed try is followed by a pause, the last one too, so with the default pause 100 failures
// hold the worker thread for at least 100 x 5 = 500 seconds. inUse stays 1 then, and a later call
// tries again.
uint32_t UnregisterAENByIndex()
{
    TraceLog("UnregisterAENByIndex\n");
    RegistrationRecord& record = registrationTable[registrationSlot];
    if (record.inUse == 0 || !libraryLoaded)
        return 0;
    uint32_t status = 0;
    for (int attempt = 0; attempt < VK_UNREGISTER_TRIES; ++attempt) {
        status = UnRegisterAENCall(record.output.regId);
        if (status == 0) {
            record.inUse = 0;
            TraceLog("UnregisterAEN successful\n");
            return 0;
        }
        unregisterPause(VK_UNREGISTER_PAUSE_MS);
    }
    return status;
}

void SetUnregisterPause(UnregisterPauseFn pause)
{
    unregisterPause = pause != nullptr ? pause : &vkSleep;
}

uint32_t UnInitializeLibrary()
{
    _VK_LIB_CMD_PARAM_T packet = vkPacket(0, 9, nullptr, 0);
    uint32_t status = vkSend(packet);
    if (status != 0)
        TraceLog("UnInitializeLibrary failed; rval = 0x%X\n", status);
    else
        TraceLog("UnInitializeLibrary successful\n");
    return status;
}

void unloadDLL()
{
    TraceLog("unloadDLL\n");
    if (!libraryLoaded)
        return;
    TraceLog("UnInitializing library for Quorvan SAS Controller...\n");
    // Sent while the module is still mapped. A failure is only traced: the module is freed all the
    // same, and the cleared state makes a second unloadDLL return early.
    uint32_t status = UnInitializeLibrary();
    if (status != 0)
        TraceLog("ExitLib failed for Quorvan SAS Controller!! rval 0x%X\n", status);
    FreeLibrary(libraryModule);
    libraryModule = nullptr;
    processLibCommand = nullptr;
    libraryLoaded = false;
}

// A non-zero status ends the call before the event is logged or delivered. The detail log is
// optional: when its file cannot be opened, the code still reaches the receiver.
int AENCallBack(_VK_EVENT_DETAIL_T* event)
{
    TraceLog("AENCallBack.\n");
    if (event->status != 0) {
        TraceLog("AENCallBack: status %X\n", event->status);
        return event->status;
    }
    if (gEvtLogOn) {
        FILE* log = std::fopen(EVENT_DETAIL_LOG_PATH, "a");
        if (log != nullptr) {
            WriteEventDetailRecord(log, *event);
            std::fclose(log);
        }
    }
    int32_t const code = static_cast<int32_t>(event->evtDetail.code);
    TraceLog("ServiceWorker_ParseEvents wrapper\n");
    if (aenReceiver.deliver != nullptr)
        aenReceiver.deliver(code);
    TraceLog("AENCallBack leaving. pEventDetail->status: %d \n", event->status);
    return event->status;
}
