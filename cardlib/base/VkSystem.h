// The library's global state: the system record with the controller table, the per-controller
// record with its lock, and the controller groups that describe the card's driver.
//
// Threads: the table operations of CVKSystem take systemLock (recursive) themselves and may be
// called from any thread. A CVKCtrl* returned by GetCtrl points into the table; it stays valid
// while the library is initialised (records never move after discovery), and its fields other
// than ctrlLock are written only during initialisation. Lock order: a controller lock before
// systemLock; the debug log's lock innermost. No code takes a controller lock inside systemLock.
#pragma once

#include <atomic>
#include <cstdint>

#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSync.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Description of one driver through which controllers are found.
struct _VK_CTRL_GROUP {
    uint32_t type;          // 0 = hardware RAID driver
    int* handle;            // the global holding the open descriptor (-1 when closed)
    const char* ioctlName;  // name in /proc/devices
    const char* deviceNode;
    const char* procPath;
    const char* driverName;  // a SCSI host's proc_name must start with it
    uint32_t driverNameLength;
    const char* sysfsDriverPath;
    uint8_t driverSupportScan;
    uint8_t driverSupportPollForEvent;  // 2 = the driver supports polling for events
};

constexpr int VK_CTRL_GROUP_COUNT = 3;
extern _VK_CTRL_GROUP ctrlGroups[VK_CTRL_GROUP_COUNT];
// Descriptors of the groups' device nodes; -1 when closed.
extern int ghQuorDev;
extern int ghQuorDevSwr;
extern int ghQuorDevKrc9;

// Fills group 0 (the only one discovered); groups 1 and 2 stay zero.
void InitCtrlGroups();

// One controller. Copied field by field into the table by CVKSystem::AddCtrl; the lock lives
// in the table slot only.
class CVKCtrl {
public:
    constexpr CVKCtrl() = default;

    // Frees the slot: ctrlId back to free, present 0, the lock destroyed.
    void CleanUp();

    uint32_t ctrlId = VK_INVALID_CTRL_ID;  // VK_INVALID_CTRL_ID = free slot
    uint32_t simIndex = 0;                 // equal to ctrlId in simulation mode
    uint8_t present = 0;
    uint32_t extLdSupport = 0;             // extended logical-drive mailbox layout
    uint32_t hostNo = 0;                   // SCSI host number, also written into requests
    uint8_t devFn = 0;                     // device in bits 0-4, function in bits 5-7
    uint8_t bus = 0;
    _VK_CTRL_GROUP* group = nullptr;
    VkMutex ctrlLock{};                    // held by the dispatcher around controller commands
    bool lockInitialised = false;          // ctrlLock may be used / must be destroyed
};

// The system record; one global instance gVKSystem.
class CVKSystem {
public:
    constexpr CVKSystem() = default;
    CVKSystem(const CVKSystem&) = delete;
    CVKSystem& operator=(const CVKSystem&) = delete;

    // Initialises systemLock; 0 or 0x8018. Called by InitLib before any table operation.
    uint32_t InitLock();

    // Copies the record's fields into the first free slot and initialises that slot's lock.
    // 0; 0x8018 when the lock cannot be initialised (logged as InitLib's lock failure, slot not
    // taken); 0x8019 when the table already holds 64 controllers (nothing added).
    uint32_t AddCtrl(const CVKCtrl* record);
    // Frees the first occupied slot with that id; nothing when none has it.
    void RemoveCtrl(uint32_t ctrlId);
    // The occupied slot with that id, or null (also when the lock fails or after CleanUp).
    CVKCtrl* GetCtrl(uint32_t ctrlId);
    // The slot at that position when position < ctrlCount, else null.
    CVKCtrl* GetCtrlByPosition(uint8_t position);
    // Copies the 2569-byte record into libParams under systemLock.
    void SetLibParam(const _VK_LIB_PARAMETERS_T* params);
    // Copies libParams out under systemLock.
    void GetLibParam(_VK_LIB_PARAMETERS_T* params);
    // Frees every occupied slot, empties the table, releases and destroys systemLock. After it
    // the table answers as empty without touching the destroyed lock.
    void CleanUp();
    // Writes the controller list: count, the simulation flag, the ids with their top byte
    // cleared. The whole 260 bytes are written.
    void FillCtrlList(_VK_CTRL_LIST_T* list);

    // Test hook: back to the load-time state (CleanUp first when needed).
    void resetForTest();

    uint32_t ctrlCountSnapshot();
    bool isSimulation() const { return simulationMode.load(std::memory_order_acquire) != 0; }
    bool isInitialised() const { return initialised.load(std::memory_order_acquire) != 0; }

    VkMutex systemLock{};                    // guards the table, ctrlCount and libParams
    std::atomic<uint32_t> osFlags{0};        // bit 0: sysfs present
    std::atomic<uint8_t> simulationMode{0};  // commands go to the simulator library
    char libPath[1026]{};                    // LIBPATH= text, stored only
    uint32_t ctrlCount QVK_GUARDED_BY(systemLock) = 0;
    CVKCtrl ctrlTable[VK_MAX_CTRLS] QVK_GUARDED_BY(systemLock);
    std::atomic<uint32_t> initialised{0};    // 1 once InitLib succeeded
    _VK_LIB_PARAMETERS_T libParams QVK_GUARDED_BY(systemLock){};

private:
    bool lockUsable() const { return m_lockReady.load(std::memory_order_acquire); }
    std::atomic<bool> m_lockReady{false};    // systemLock initialised and not yet destroyed
};

extern CVKSystem gVKSystem;

constexpr uint32_t VK_OS_FLAG_SYSFS = 0x01;

// Per-controller look-ups; 0 when the id names no controller.
uint32_t GetCtrlHandle(uint32_t ctrlId);
uint32_t GetCtrlBus(uint32_t ctrlId);
uint32_t GetCtrlDev(uint32_t ctrlId);
uint32_t GetCtrlFunc(uint32_t ctrlId);

// Globals of the library.
extern std::atomic<uint8_t> AppsSupport240VDs;  // the caller handles 240 logical drives
extern std::atomic<uint8_t> gExitLib;           // ExitLib ran
extern std::atomic<int> gParentPid;             // process that initialised the library
extern void* dllInstance;                       // handle of the loaded simulator library

}  // namespace __QVK_VELTOLIB__
