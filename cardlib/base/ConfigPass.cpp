#include "cardlib/base/ConfigPass.h"

#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "env/NoDestroy.h"

namespace __QVK_VELTOLIB__ {

namespace {

// The only direct commands known to read without changing the configuration (the configuration
// read among them, whole or its first bytes); any other direct command may change it.
constexpr uint32_t READ_ONLY_OPCODES[] = {
    QV_DCMD_CTRL_GET_INFO,        // controller information
    QV_DCMD_EVT_LOG_INFO,         // event log information
    QV_DCMD_EVT_GET,              // one event
    QV_DCMD_CTRL_MFC_DEFAULTS,    // manufacturing defaults
    QV_DCMD_CTRL_MFC_MFG,         // manufacturing record
    QV_DCMD_CTRL_MFC_BBU_FRU,     // battery field-replaceable unit record
    QV_DCMD_SEC_GET_KEY_ID,       // security key id
    QV_DCMD_CTRL_NVDRAM_PROP,     // non-volatile cache properties
    QV_DCMD_PD_LIST,              // drive list
    QV_DCMD_PD_GET_INFO,          // drive information
    QV_DCMD_PD_GET_SMART,         // drive SMART summary
    QV_DCMD_PD_GET_PROGRESS,      // drive progress
    QV_DCMD_PD_ALLOWED_OPS,       // drive allowed operations
    QV_DCMD_LD_GET_LIST,          // logical drive list
    QV_DCMD_LD_GET_INFO,          // logical drive information
    QV_DCMD_LD_GUID_LIST,         // logical drive GUID list
    QV_DCMD_LD_GET_PROPERTIES,    // logical drive properties
    QV_DCMD_LD_GET_SMART,         // logical drive SMART
    QV_DCMD_LD_RECON_INFO,        // reconstruction information
    QV_DCMD_LD_GET_PROGRESS,      // logical drive progress
    QV_DCMD_LD_ALLOWED_OPS,       // logical drive allowed operations
    QV_DCMD_LD_ALL_ALLOWED_OPS,   // allowed operations of every logical drive
    QV_DCMD_LD_SSCD_GET_LDS,      // logical drives of the SSD cache
    QV_DCMD_CFG_READ,             // configuration
    QV_DCMD_CFG_FOREIGN_SCAN,     // foreign configuration scan
    QV_DCMD_CFG_ALLOWED_OPS,      // configuration allowed operations
    QV_DCMD_BBU_GET_STATUS,       // battery status
    QV_DCMD_SAS_PHY_CONNECTIONS,  // SAS phy connections
    QV_DCMD_SAS_CONNECTORS,       // SAS connector table
    QV_DCMD_ENCL_LIST,            // enclosure list
    QV_DCMD_SIM_DRIVER_VERSION,   // the driver's version (simulation mode)
};

bool readsOnly(uint32_t opcode, uint8_t flags) {
    if (flags != VK_DIR_FROM_DEVICE) return false;
    for (uint32_t op : READ_ONLY_OPCODES)
        if (op == opcode) return true;
    return false;
}

// Change counters, by controller id (ids beyond the table share slots: they only go stale more
// often).
constexpr size_t GENERATION_SLOTS = 256;
std::atomic<uint64_t> g_generations[GENERATION_SLOTS];

std::atomic<uint64_t>& generationOf(uint32_t ctrlId) { return g_generations[ctrlId % GENERATION_SLOTS]; }

// The calling thread's pass: the mark of the packet running on it, and the number of the pass
// (unique in the process, 0 for none). Plain data: a thread-local object with a destructor would
// keep the library from being unloaded. The library is loaded at run time; its few bytes of
// thread-local data live in the static block the loader keeps for such libraries, so reading them
// needs no lazily made block per thread (which ThreadSanitizer's run time mismeasures for threads
// that began before the library was loaded).
#if defined(__GNUC__) && !defined(_WIN32)
#define QVK_PASS_TLS __attribute__((tls_model("initial-exec")))
#else
#define QVK_PASS_TLS
#endif
thread_local uint8_t t_mark QVK_PASS_TLS = VK_PACKET_PASS_NONE;
thread_local uint64_t t_pass QVK_PASS_TLS = 0;
std::atomic<uint64_t> g_passes{0};

// The records a pass reads once: the configuration, and the information records the
// allowed-operation computations and the builders read again and again (controller, drive and
// logical-drive information and the drive and logical-drive lists).
constexpr uint32_t PASS_RECORDS[] = {QV_DCMD_CFG_READ,    QV_DCMD_CTRL_GET_INFO, QV_DCMD_PD_LIST,
                                     QV_DCMD_PD_GET_INFO, QV_DCMD_LD_GET_LIST,   QV_DCMD_LD_GET_INFO};

bool keptByPass(uint32_t opcode) {
    for (uint32_t op : PASS_RECORDS)
        if (op == opcode) return true;
    return false;
}

// One record as the firmware answered a read of `requested` bytes under change count
// `generation`, for one pass.
struct KeptKey {
    uint64_t pass;
    uint32_t ctrlId;
    uint32_t opcode;
    uint8_t mbox[12];
    bool operator==(const KeptKey& other) const {
        return pass == other.pass && ctrlId == other.ctrlId && opcode == other.opcode &&
               std::memcmp(mbox, other.mbox, sizeof mbox) == 0;
    }
};

struct KeptKeyHash {
    size_t operator()(const KeptKey& key) const {
        uint64_t h = key.pass * 0x9E3779B97F4A7C15ull ^ (uint64_t(key.ctrlId) << 32 | key.opcode);
        for (uint8_t b : key.mbox) h = (h ^ b) * 0x100000001B3ull;
        return static_cast<size_t>(h);
    }
};

struct Kept {
    uint64_t generation = 0;
    uint32_t requested = 0;
    // What the firmware returned; never changed once kept, so that a reader may share it.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::list<KeptKey>::iterator use;   // its place in g_useOrder
};

// The kept records of every thread's pass, at most KEPT_BYTES of them (the least recently used
// go first): a pass whose thread has gone, or that others pushed out, only reads again. 1 MiB
// holds the records of about five passes over a controller of 240 drives. Never destroyed: a pass
// on another thread may still run while the process ends.
constexpr size_t KEPT_BYTES = 1024 * 1024;
std::mutex g_keptMutex;
env::NoDestroy<std::unordered_map<KeptKey, Kept, KeptKeyHash>> g_kept;  // guarded by g_keptMutex
size_t g_keptBytes = 0;                                                // guarded by g_keptMutex
// The keys of g_kept, least recently used first (guarded by g_keptMutex): eviction takes the
// front and a use moves its key to the back, both in constant time, so the cost of keeping a
// record does not grow with the number of records kept.
env::NoDestroy<std::list<KeptKey>> g_useOrder;

KeptKey keyOf(uint32_t ctrlId, uint32_t opcode, const uint8_t* mbox) {
    KeptKey key{t_pass, ctrlId, opcode, {}};
    std::memcpy(key.mbox, mbox, sizeof key.mbox);
    return key;
}

// The caller holds g_keptMutex.
void markUsed(Kept& kept) { g_useOrder->splice(g_useOrder->end(), *g_useOrder, kept.use); }

// The caller holds g_keptMutex.
void forget(std::unordered_map<KeptKey, Kept, KeptKeyHash>::iterator it) {
    g_keptBytes -= it->second.bytes->size();
    g_useOrder->erase(it->second.use);
    g_kept->erase(it);
}

// The caller holds g_keptMutex.
void evictUntilRoomFor(size_t bytes) {
    while (!g_useOrder->empty() && g_keptBytes + bytes > KEPT_BYTES) forget(g_kept->find(g_useOrder->front()));
}

// Keeps `size` bytes of `data` under `key` (not kept yet) for the pass. The caller holds g_keptMutex.
void keepLocked(const KeptKey& key, uint64_t generation, uint32_t length, const void* data, size_t size) {
    evictUntilRoomFor(size);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
    Kept& kept = (*g_kept)[key];
    kept.bytes = std::move(copy);
    kept.generation = generation;
    kept.requested = length;
    kept.use = g_useOrder->insert(g_useOrder->end(), key);
    g_keptBytes += size;
}

// Kept answers of the library's own computations are filed under this opcode plus the question's
// number, apart from the records: only the opcodes of PASS_RECORDS are kept for the firmware.
constexpr uint32_t ANSWER_OPCODE = 0xFF000000;

}  // namespace

ConfigPassMark::ConfigPassMark(uint8_t mark) : m_previous(t_mark) {
    if (mark == VK_PACKET_PASS_BEGIN) {
        t_pass = ++g_passes;
        t_mark = mark;
    } else if (mark == VK_PACKET_PASS_CONTINUE && t_pass != 0) {
        t_mark = mark;
    } else {
        t_mark = VK_PACKET_PASS_NONE;
    }
}

ConfigPassMark::~ConfigPassMark() { t_mark = m_previous; }

bool ServeConfigRead(uint32_t ctrlId, uint32_t opcode, uint8_t flags, const uint8_t* mbox, uint32_t length,
                     void* data, uint32_t* returned) {
    if (t_mark == VK_PACKET_PASS_NONE || flags != VK_DIR_FROM_DEVICE || !keptByPass(opcode) || data == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(g_keptMutex);
    auto it = g_kept->find(keyOf(ctrlId, opcode, mbox));
    if (it == g_kept->end()) return false;
    Kept& kept = it->second;
    if (kept.generation != generationOf(ctrlId).load(std::memory_order_acquire) || length > kept.requested)
        return false;
    // What the firmware returns for a shorter read is the start of what it returned for the
    // longer one.
    const uint32_t n = length < kept.bytes->size() ? length : static_cast<uint32_t>(kept.bytes->size());
    std::memcpy(data, kept.bytes->data(), n);
    *returned = n;
    markUsed(kept);
    return true;
}

namespace {

// The pass's kept configuration read and the number of bytes a whole read gives (see
// CopyPassConfig), or null. The caller holds g_keptMutex.
Kept* keptWholeConfig(uint32_t ctrlId, const uint8_t* mbox, uint32_t (*length)(uint32_t size), uint32_t& wanted) {
    if (t_mark == VK_PACKET_PASS_NONE) return nullptr;
    auto it = g_kept->find(keyOf(ctrlId, QV_DCMD_CFG_READ, mbox));
    if (it == g_kept->end()) return nullptr;
    Kept& kept = it->second;
    const std::vector<uint8_t>& bytes = *kept.bytes;
    if (kept.generation != generationOf(ctrlId).load(std::memory_order_acquire) || bytes.size() < sizeof(uint32_t))
        return nullptr;
    uint32_t size = 0;
    std::memcpy(&size, bytes.data(), sizeof size);  // the header's first field, little-endian
    wanted = length(size);
    if (wanted > kept.requested) return nullptr;
    return &kept;
}

}  // namespace

bool CopyPassConfig(uint32_t ctrlId, const uint8_t* mbox, std::vector<uint8_t>& config,
                    uint32_t (*length)(uint32_t size)) {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    uint32_t wanted = 0;
    Kept* kept = keptWholeConfig(ctrlId, mbox, length, wanted);
    if (kept == nullptr) return false;
    const std::vector<uint8_t>& bytes = *kept->bytes;
    const size_t n = wanted < bytes.size() ? wanted : bytes.size();
    config.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    config.resize(wanted, 0);
    markUsed(*kept);
    return true;
}

std::shared_ptr<const std::vector<uint8_t>> SharePassConfig(uint32_t ctrlId, const uint8_t* mbox,
                                                            uint32_t (*length)(uint32_t size)) {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    uint32_t wanted = 0;
    Kept* kept = keptWholeConfig(ctrlId, mbox, length, wanted);
    // Shared only when the kept bytes are exactly what a copy would give.
    if (kept == nullptr || kept->bytes->size() != wanted) return nullptr;
    markUsed(*kept);
    return kept->bytes;
}

uint64_t ConfigGeneration(uint32_t ctrlId) { return generationOf(ctrlId).load(std::memory_order_acquire); }

void NoteFirmwareCommand(uint32_t ctrlId, uint32_t opcode, uint8_t flags, const uint8_t* mbox, uint32_t length,
                         const void* data, uint32_t returned, uint32_t status, uint64_t generation) {
    if (!readsOnly(opcode, flags)) {
        generationOf(ctrlId).fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    if (status != 0 || t_mark == VK_PACKET_PASS_NONE || !keptByPass(opcode) || data == nullptr) return;
    const size_t size = returned < length ? returned : length;
    if (size > KEPT_BYTES) return;
    std::lock_guard<std::mutex> lock(g_keptMutex);
    if (generation != generationOf(ctrlId).load(std::memory_order_acquire)) return;
    const KeptKey key = keyOf(ctrlId, opcode, mbox);
    auto it = g_kept->find(key);
    if (it != g_kept->end()) {
        if (it->second.generation == generation && it->second.requested >= length) return;
        forget(it);
    }
    keepLocked(key, generation, length, data, size);
}

bool PassAnswer(uint32_t ctrlId, uint32_t question, uint32_t& answer) {
    if (t_mark == VK_PACKET_PASS_NONE) return false;
    const uint8_t noMbox[sizeof(KeptKey::mbox)] = {};
    std::lock_guard<std::mutex> lock(g_keptMutex);
    auto it = g_kept->find(keyOf(ctrlId, ANSWER_OPCODE | question, noMbox));
    if (it == g_kept->end()) return false;
    Kept& kept = it->second;
    if (kept.generation != generationOf(ctrlId).load(std::memory_order_acquire) || kept.bytes->size() != sizeof answer)
        return false;
    std::memcpy(&answer, kept.bytes->data(), sizeof answer);
    markUsed(kept);
    return true;
}

void ForgetPassRecords() {
    std::lock_guard<std::mutex> lock(g_keptMutex);
    // Swapped with empty containers rather than cleared: a cleared map keeps its buckets.
    std::unordered_map<KeptKey, Kept, KeptKeyHash>().swap(*g_kept);
    g_useOrder->clear();
    g_keptBytes = 0;
}

void KeepPassAnswer(uint32_t ctrlId, uint32_t question, uint32_t answer, uint64_t generation) {
    if (t_mark == VK_PACKET_PASS_NONE) return;
    const uint8_t noMbox[sizeof(KeptKey::mbox)] = {};
    std::lock_guard<std::mutex> lock(g_keptMutex);
    if (generation != generationOf(ctrlId).load(std::memory_order_acquire)) return;
    const KeptKey key = keyOf(ctrlId, ANSWER_OPCODE | question, noMbox);
    auto it = g_kept->find(key);
    if (it != g_kept->end()) forget(it);
    keepLocked(key, generation, sizeof answer, &answer, sizeof answer);
}

}  // namespace __QVK_VELTOLIB__
