/*
 * Holds the library's global state, above all the table of controllers, and answers lookups by id
 * from it. InitLock must run before lookups find anything; AddCtrl then fills free slots and
 * RemoveCtrl empties them, each under systemLock while that is usable. A slot is free exactly when
 * its ctrlId is VK_INVALID_CTRL_ID, and ctrlCount counts the occupied ones. CleanUp empties the
 * table and destroys the lock, after which lookups answer as for an empty table.
 */
#include "cardlib/base/VkSystem.h"

#include <cstring>

#include "cardlib/base/VkDebug.h"

namespace __QVK_VELTOLIB__ {

CVKSystem gVKSystem;

int ghQuorDev = -1;
int ghQuorDevSwr = -1;
int ghQuorDevKrc9 = -1;

_VK_CTRL_GROUP ctrlGroups[VK_CTRL_GROUP_COUNT] = {};

std::atomic<uint8_t> AppsSupport240VDs{0};
std::atomic<uint8_t> gExitLib{0};
std::atomic<int> gParentPid{0};
void* dllInstance = nullptr;

void InitCtrlGroups() {
    _VK_CTRL_GROUP& g = ctrlGroups[0];
    g.type = 0;
    // Points to the global itself, so a device handle stored there later is seen through the group
    // as well.
    g.handle = &ghQuorDev;
    g.ioctlName = "veltolin_ioctl";
    g.deviceNode = "/dev/veltolin_ioctl_node";
    g.procPath = "/proc/scsi/veltolin";
    g.driverName = "veltolin";
    // The length below must match this name: "veltolin" has 8 characters.
    g.driverNameLength = 8;
    g.sysfsDriverPath = "/sys/bus/pci/drivers/veltolin/";
    g.driverSupportScan = 0;
    g.driverSupportPollForEvent = 0;
}

void CVKCtrl::CleanUp() {
    // Marks the slot as free. The other descriptive fields keep old values until AddCtrl
    // overwrites them.
    ctrlId = VK_INVALID_CTRL_ID;
    present = 0;
    if (lockInitialised) {
        // The flag ensures that a second CleanUp does not destroy the same mutex again.
        lockInitialised = false;
        uint32_t status = VKDestroyMutex(&ctrlLock);
        if (status != VK_SUCCESS) DebugLog("CleanUp: VKDestroyMutex Failed %d", status);
    }
}

uint32_t CVKSystem::InitLock() {
    if (lockUsable()) return VK_SUCCESS;
    uint32_t status = VKInitMutex(&systemLock);
    // Set only after the mutex is initialised; the release order lets a thread that reads the flag
    // with acquire order see the finished lock.
    if (status == VK_SUCCESS) m_lockReady.store(true, std::memory_order_release);
    return status;
}

namespace {
// Takes systemLock for one table operation and logs a failure under the operation's name.
// When the lock is not usable (before InitLib, after CleanUp) nothing is taken: then only one
// thread uses the library, so the analysis may count the table as held. The scope's own bodies
// are the lock's implementation and are not analysed.
class QVK_SCOPED_CAPABILITY SystemLockScope {
public:
    SystemLockScope(VkMutex* mutex, bool usable, const char* operation) QVK_ACQUIRE(mutex)
        QVK_NO_THREAD_SAFETY_ANALYSIS : m_operation(operation), m_guard(usable ? mutex : nullptr, usable) {
        // A failed acquire is logged but does not stop the operation by itself; a caller that must
        // not go on asks acquired().
        if (usable && m_guard.status() != VK_SUCCESS)
            DebugLog("CVKSystem::%s: VKAcquireMutex Failed %d", m_operation, m_guard.status());
    }
    ~SystemLockScope() QVK_RELEASE() QVK_NO_THREAD_SAFETY_ANALYSIS {
        uint32_t status = m_guard.release();
        if (status != VK_SUCCESS) DebugLog("CVKSystem::%s: VKReleaseMutex Failed %d", m_operation, status);
    }
    bool acquired() const { return m_guard.held; }

private:
    struct Guard {
        Guard(VkMutex* mutex, bool usable)
            : mutex(mutex), statusValue(usable && mutex ? VKAcquireMutex(mutex) : VK_SUCCESS),
              held(usable && mutex && statusValue == VK_SUCCESS) {}
        uint32_t status() const { return statusValue; }
        uint32_t release() QVK_NO_THREAD_SAFETY_ANALYSIS {
            if (!held) return VK_SUCCESS;
            // Cleared first, so a second release does nothing and returns success.
            held = false;
            return VKReleaseMutex(mutex);
        }
        VkMutex* mutex;
        uint32_t statusValue;
        bool held;
    };
    const char* m_operation;
    Guard m_guard;
};
}  // namespace

uint32_t CVKSystem::AddCtrl(const CVKCtrl* record) {
    SystemLockScope scope(&systemLock, lockUsable(), "AddCtrl");
    if (ctrlCount >= VK_MAX_CTRLS) {
        DebugLog("CVKSystem::AddCtrl: controller table full, ctrlId %d not added", record->ctrlId);
        return VK_ERR_INVALID_PARAM;
    }
    // Records are packed from position 0; the first free slot is position ctrlCount unless a
    // removal left a hole, and a hole must never let an occupied slot be overwritten.
    for (uint32_t pos = 0; pos < VK_MAX_CTRLS; ++pos) {
        CVKCtrl& slot = ctrlTable[pos];
        // With slots 0, 1 and 2 in use, removing the one in slot 1 leaves ctrlCount at 2 while
        // slot 2 is still occupied. The next record goes into slot 1.
        if (slot.ctrlId != VK_INVALID_CTRL_ID) continue;
        // The lock comes before the id: if it cannot be initialised, the slot still counts as free
        // and ctrlCount is unchanged.
        uint32_t status = VKInitMutex(&slot.ctrlLock);
        if (status != VK_SUCCESS) {
            DebugLog("InitLib: InitMutex Failed Return Value %d!! ", status);
            return status;
        }
        // Copied field by field, because the slot's own freshly initialised mutex must not be
        // overwritten by the record's.
        slot.ctrlId = record->ctrlId;
        slot.simIndex = record->simIndex;
        slot.present = record->present;
        slot.extLdSupport = record->extLdSupport;
        slot.hostNo = record->hostNo;
        slot.devFn = record->devFn;
        slot.bus = record->bus;
        slot.group = record->group;
        slot.lockInitialised = true;
        ++ctrlCount;
        return VK_SUCCESS;
    }
    return VK_ERR_INVALID_PARAM;
}

void CVKSystem::RemoveCtrl(uint32_t ctrlId) {
    SystemLockScope scope(&systemLock, lockUsable(), "RemoveCtrl");
    // Counts occupied slots only, so the scan passes over holes and stops once it has met
    // ctrlCount of them.
    uint32_t seen = 0;
    for (uint32_t pos = 0; pos < VK_MAX_CTRLS && seen < ctrlCount; ++pos) {
        CVKCtrl& slot = ctrlTable[pos];
        if (slot.ctrlId == VK_INVALID_CTRL_ID) continue;
        ++seen;
        if (slot.ctrlId == ctrlId) {
            // This destroys the controller's lock, so no thread may hold it or wait for it at this
            // point.
            slot.CleanUp();
            --ctrlCount;
            return;
        }
    }
}

CVKCtrl* CVKSystem::GetCtrl(uint32_t ctrlId) {
    if (!lockUsable()) return nullptr;
    DebugLog("CVKSystem::GetCtrl ctrlId %d: Trying to acquire CVKSystem mutex", ctrlId);
    SystemLockScope scope(&systemLock, true, "GetCtrl");
    if (!scope.acquired()) return nullptr;
    uint32_t seen = 0;
    for (uint32_t pos = 0; pos < VK_MAX_CTRLS && seen < ctrlCount; ++pos) {
        CVKCtrl& slot = ctrlTable[pos];
        if (slot.ctrlId == VK_INVALID_CTRL_ID) continue;
        ++seen;
        // The result points into the table, not to a copy, and systemLock is released on return.
        // After a RemoveCtrl the same slot can come to hold another controller.
        if (slot.ctrlId == ctrlId) return &slot;
    }
    return nullptr;
}

CVKCtrl* CVKSystem::GetCtrlByPosition(uint8_t position) {
    if (!lockUsable()) return nullptr;
    SystemLockScope scope(&systemLock, true, "GetCtrlByPosition");
    if (position >= ctrlCount || position >= VK_MAX_CTRLS) return nullptr;
    return &ctrlTable[position];
}

uint32_t CVKSystem::ctrlCountSnapshot() {
    if (!lockUsable()) return 0;
    SystemLockScope scope(&systemLock, true, "GetCtrlCount");
    return ctrlCount;
}

void CVKSystem::SetLibParam(const _VK_LIB_PARAMETERS_T* params) {
    SystemLockScope scope(&systemLock, lockUsable(), "SetLibParam");
    // The whole structure is copied under systemLock, so GetLibParam does not see half of an
    // update.
    std::memcpy(&libParams, params, sizeof(libParams));
}

void CVKSystem::GetLibParam(_VK_LIB_PARAMETERS_T* params) {
    SystemLockScope scope(&systemLock, lockUsable(), "GetLibParam");
    std::memcpy(params, &libParams, sizeof(libParams));
}

// The lock is taken only while it is usable and destroyed at the end, a life cycle the analysis
// cannot follow; CleanUp runs while no other thread uses the library.
void CVKSystem::CleanUp() QVK_NO_THREAD_SAFETY_ANALYSIS {
    // Without a usable systemLock the slots are still cleaned, since they may own locks of their
    // own.
    if (!lockUsable()) {
        for (CVKCtrl& slot : ctrlTable)
            if (slot.ctrlId != VK_INVALID_CTRL_ID) slot.CleanUp();
        ctrlCount = 0;
        return;
    }
    uint32_t status = VKAcquireMutex(&systemLock);
    if (status != VK_SUCCESS) DebugLog("CVKSystem::CleanUp: VKAcquireMutex Failed %d", status);
    for (CVKCtrl& slot : ctrlTable)
        if (slot.ctrlId != VK_INVALID_CTRL_ID) slot.CleanUp();
    ctrlCount = 0;
    // From here on the table answers as empty without the lock that is about to go.
    m_lockReady.store(false, std::memory_order_release);
    // Destroying a locked mutex is undefined, so it is released first, but only if the acquire
    // above succeeded.
    if (status == VK_SUCCESS) {
        status = VKReleaseMutex(&systemLock);
        if (status != VK_SUCCESS) DebugLog("CVKSystem::CleanUp: VKReleaseMutex Failed %d", status);
    }
    VKDestroyMutex(&systemLock);
}

void CVKSystem::FillCtrlList(_VK_CTRL_LIST_T* list) {
    std::memset(list, 0, sizeof(*list));
    // Set before the lock test, so a caller learns of simulation mode even when the list stays
    // empty.
    if (isSimulation()) list->flags |= VK_CTRL_LIST_FLAG_SIMULATION;
    if (!lockUsable()) return;
    SystemLockScope scope(&systemLock, true, "FillCtrlList");
    uint32_t n = 0;
    for (uint32_t pos = 0; pos < VK_MAX_CTRLS && n < ctrlCount; ++pos) {
        const CVKCtrl& slot = ctrlTable[pos];
        if (slot.ctrlId == VK_INVALID_CTRL_ID) continue;
        // Entries are packed even if the table has holes: slots 0 and 2 become entries 0 and 1.
        // Only the low 24 bits of an id are given out, so 0x01000002 appears as 0x000002.
        list->ctrlIds[n++] = slot.ctrlId & 0x00FFFFFFu;
    }
    list->count = static_cast<uint16_t>(n);
}

namespace {
const CVKCtrl* ctrlOrNull(uint32_t ctrlId) { return gVKSystem.GetCtrl(ctrlId); }
}  // namespace

// This and the three functions below return 0 for an unknown controller, which a known one can
// return as well.
uint32_t GetCtrlHandle(uint32_t ctrlId) {
    const CVKCtrl* c = ctrlOrNull(ctrlId);
    return c ? c->hostNo : 0;
}
uint32_t GetCtrlBus(uint32_t ctrlId) {
    const CVKCtrl* c = ctrlOrNull(ctrlId);
    return c ? c->bus : 0;
}
uint32_t GetCtrlDev(uint32_t ctrlId) {
    const CVKCtrl* c = ctrlOrNull(ctrlId);
    // The low five bits of devFn hold the device and the next three the function: 0x43 gives
    // device 3 and function 2.
    return c ? (c->devFn & 0x1Fu) : 0;
}
uint32_t GetCtrlFunc(uint32_t ctrlId) {
    const CVKCtrl* c = ctrlOrNull(ctrlId);
    return c ? ((c->devFn >> 5) & 0x07u) : 0;
}

}  // namespace __QVK_VELTOLIB__

namespace __QVK_VELTOLIB__ {

// Test hook: runs while no other thread uses the library (TestHooks.h).
void CVKSystem::resetForTest() QVK_NO_THREAD_SAFETY_ANALYSIS {
    // Comes first because it destroys the live mutexes; the assignments below would overwrite
    // them.
    CleanUp();
    osFlags.store(0);
    simulationMode.store(0);
    std::memset(libPath, 0, sizeof(libPath));
    ctrlCount = 0;
    for (CVKCtrl& slot : ctrlTable) slot = CVKCtrl();
    initialised.store(0);
    std::memset(&libParams, 0, sizeof(libParams));
}

}  // namespace __QVK_VELTOLIB__
