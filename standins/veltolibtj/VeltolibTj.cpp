// libveltolibtj.so: a stand-in for the integrated-RAID storage library "veltolibtj". It exports
// only ProcessLibCommandIR2, the same command-packet interface as the card library, and serves a
// fixed pair of controllers:
//   0x02000000  "Sim IR 2i"  integrated RAID (maximum 64 logical drives): drives 0-3 directly
//               attached, array 0 = drives 0 and 1 carrying RAID 1 logical drive 0 ("mirror"),
//               drive 3 a global hot spare;
//   0x02000001  "Sim IT 8e"  initiator-target (maximum 0 logical drives): drives 0 and 1.
// The SAS address of each controller is the text at byte 1424 of its information record, as the
// integrated-RAID libraries put it. The controllers' device ports carry the controller's address
// plus the port number; drive d is a SAS drive on port d modulo the port count, its one path the
// controller's address plus 0x100 and the device id. PCI
// information (1/11) gives bus 3 (integrated RAID) or 4 (initiator-target), device 0, function 0. The controller list says "simulation", so the provider names
// drives by controller and device id instead of asking them for INQUIRY data.
//
// Unsupported commands answer 0x800E, an unknown controller 0x800A, anything but InitLib and
// the version before InitLib 0x801A. Events are registered and cancelled but never delivered.
// Besides the reads of discovery it lists the mirror's drives (3/11), starts a consistency check
// (3/6) on the mirror and answers the manufacturing-defaults direct command (6/3, opcode
// 0x010E0201). The integrated-RAID controller reports 256 MiB of memory. Tests see the packets it
// received through VeltolibTjLastPacket.
//
// Threads: one mutex around every command.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "cardlib/os/SysfsProc.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/ArrayInfoRecords.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"

namespace {

constexpr uint32_t OK = 0;
constexpr uint32_t NOT_REGISTERED = 0x8005;
constexpr uint32_t NO_CONTROLLER = 0x800A;
constexpr uint32_t NO_DATA = 0x800B;
constexpr uint32_t TOO_SMALL = 0x800C;
constexpr uint32_t NOT_SUPPORTED = 0x800E;
constexpr uint32_t NOT_INITIALISED = 0x801A;
constexpr uint32_t NOT_FOUND = 12;

constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;
constexpr uint64_t DRIVE_BLOCKS = 585937500;  // 300 GB of 512-byte blocks

struct Drive {
    uint16_t deviceId;
    uint16_t fwState;  // 0x00 unconfigured good, 0x18 online, 0x02 hot spare
};

struct Controller {
    uint32_t id;
    char const* product;
    char const* sasText;
    uint8_t maxLds;
    Drive drives[4];
    unsigned driveCount;
    bool withConfig;
    uint8_t devicePorts;
    uint8_t pciBus;
    uint16_t memoryMiB;
};

Controller const CONTROLLERS[] = {
    {IR_ID, "Sim IR 2i", "500605B0000A0000", 64, {{0, 0x18}, {1, 0x18}, {2, 0x00}, {3, 0x02}}, 4, true, 2, 3, 256},
    {IT_ID, "Sim IT 8e", "500605B0000B0000", 0, {{0, 0x00}, {1, 0x00}}, 2, false, 8, 4, 0},
};

uint64_t sasOf(Controller const& c) { return std::strtoull(c.sasText, nullptr, 16); }

uint64_t drivePath(Controller const& c, uint16_t deviceId) { return sasOf(c) + 0x100 + deviceId; }

std::mutex g_mutex;
bool g_initialised = false;
uint32_t g_nextRegistration = 1;
std::map<uint32_t, uint32_t> g_registrations;  // registration id -> controller id
struct Received {
    uint32_t count = 0;
    _VK_LIB_CMD_PARAM_T last{};
};
std::map<uint16_t, Received> g_received;  // by type << 8 | command
constexpr uint32_t OP_MFC_DEFAULTS = 0x010E0201;
constexpr uint32_t INVALID_PARAMETER = 3;

Controller const* find(uint32_t id) {
    for (Controller const& c : CONTROLLERS)
        if (c.id == id)
            return &c;
    return nullptr;
}

Drive const* findDrive(Controller const& c, uint16_t deviceId) {
    for (unsigned i = 0; i < c.driveCount; ++i)
        if (c.drives[i].deviceId == deviceId)
            return &c.drives[i];
    return nullptr;
}

template <class Record>
Record* dataAs(_VK_LIB_CMD_PARAM_T* p, uint32_t& status) {
    if (p->pData == nullptr) {
        status = NO_DATA;
        return nullptr;
    }
    if (p->dataSize < sizeof(Record)) {
        status = TOO_SMALL;
        return nullptr;
    }
    std::memset(p->pData, 0, sizeof(Record));
    status = OK;
    return static_cast<Record*>(p->pData);
}

void copyText(char* field, size_t size, char const* text) {
    std::strncpy(field, text, size - 1);
}

_QV_LD_CONFIG mirror() {
    _QV_LD_CONFIG ld;
    std::memset(&ld, 0, sizeof ld);
    ld.properties.targetId = 0;
    ld.properties.seqNum = 1;
    copyText(ld.properties.name, sizeof ld.properties.name, "mirror");
    ld.primaryRaidLevel = 1;
    ld.stripeSize = 7;
    ld.numDrives = 2;
    ld.spanDepth = 1;
    ld.state = QV_LD_STATE_OPTIMAL;
    ld.span[0].startBlock = 0;
    ld.span[0].numBlocks = DRIVE_BLOCKS;
    ld.span[0].arrayRef = 0;
    return ld;
}

_QV_ARRAY array0() {
    _QV_ARRAY a;
    std::memset(&a, 0, sizeof a);
    a.size = DRIVE_BLOCKS;
    a.numDrives = 2;
    a.arrayRef = 0;
    for (uint16_t i = 0; i < 2; ++i) {
        a.drives[i].deviceId = i;
        a.drives[i].seqNum = 1;
        a.drives[i].fwState = 0x18;
        a.drives[i].enclPosition = 0;
        a.drives[i].slot = static_cast<uint8_t>(i);
    }
    return a;
}

uint32_t system(_VK_LIB_CMD_PARAM_T* p) {
    uint32_t status = OK;
    switch (p->cmd) {
    case 0: {  // InitLib
        auto* list = dataAs<_VK_CTRL_LIST_T>(p, status);
        if (list == nullptr)
            return status;
        list->count = 2;
        list->flags = VK_CTRL_LIST_FLAG_SIMULATION;
        list->ctrlIds[0] = IR_ID;
        list->ctrlIds[1] = IT_ID;
        g_initialised = true;
        return OK;
    }
    case 4: {  // version
        auto* version = dataAs<_VK_LIB_VER_T>(p, status);
        if (version == nullptr)
            return status;
        copyText(version->versionMinor, sizeof version->versionMinor, "00.01");
        copyText(version->versionMajor, sizeof version->versionMajor, "01.00");
        return OK;
    }
    case 1: {  // register for events
        auto* input = reinterpret_cast<_VK_REG_AEN_INPUT_T*>(static_cast<uintptr_t>(p->cmdParam));
        auto* output = dataAs<_VK_REG_AEN_OUTPUT_T>(p, status);
        if (input == nullptr || output == nullptr)
            return input == nullptr ? NO_DATA : status;
        uint32_t const count = input->count < VK_MAX_AEN_ENTRIES ? input->count : VK_MAX_AEN_ENTRIES;
        for (uint32_t i = 0; i < count; ++i)
            if (find(input->regAenInfo[i].ctrlId) == nullptr)
                return NO_CONTROLLER;
        uint32_t const id = g_nextRegistration++;
        for (uint32_t i = 0; i < count; ++i)
            output->ctrlIds[output->count++] = input->regAenInfo[i].ctrlId;
        output->regId = id;
        g_registrations[id] = count != 0 ? input->regAenInfo[0].ctrlId : 0;
        return OK;
    }
    case 2: {  // cancel a registration
        uint32_t const id = static_cast<uint32_t>(p->cmdParam);
        return g_registrations.erase(id) != 0 ? OK : NOT_REGISTERED;
    }
    case 9:  // ExitLib
        g_initialised = false;
        g_registrations.clear();
        return OK;
    default:
        return NOT_SUPPORTED;
    }
}

uint32_t controller(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    uint32_t status = OK;
    switch (p->cmd) {
    case 0: {
        auto* info = dataAs<_QV_CTRL_INFO>(p, status);
        if (info == nullptr)
            return status;
        info->pciVendorId = 0x1000;
        info->pciDevId = 0x72;
        info->maxLDs = c.maxLds;
        info->memorySize = c.memoryMiB;
        copyText(info->productName, sizeof info->productName, c.product);
        copyText(info->serialNo, sizeof info->serialNo, c.sasText);
        info->devicePortCount = c.devicePorts;
        for (uint8_t port = 0; port < c.devicePorts; ++port)
            info->devicePortAddr[port] = sasOf(c) + port;
        return OK;
    }
    case 11: {  // PCI information
        auto* pci = dataAs<_QV_DRV_PCI_INFORMATION>(p, status);
        if (pci == nullptr)
            return status;
        pci->bus = c.pciBus;
        pci->device = 0;
        pci->function = 0;
        return OK;
    }
    case 4: {
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < __QVK_VELTOLIB__::QV_PD_LIST_BUF_SIZE)
            return TOO_SMALL;
        std::memset(p->pData, 0, __QVK_VELTOLIB__::QV_PD_LIST_BUF_SIZE);
        auto* header = static_cast<_QV_PD_LIST_HEADER*>(p->pData);
        auto* entries = reinterpret_cast<_QV_PD_LIST_ENTRY*>(header + 1);
        header->size = static_cast<uint32_t>(sizeof *header + c.driveCount * sizeof *entries);
        header->count = c.driveCount;
        for (unsigned i = 0; i < c.driveCount; ++i) {
            entries[i].deviceId = c.drives[i].deviceId;
            entries[i].enclPosition = 0;
            entries[i].slotNumber = static_cast<uint8_t>(i);
        }
        return OK;
    }
    default:
        return NOT_SUPPORTED;
    }
}

uint32_t drive(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 0)
        return NOT_SUPPORTED;
    Drive const* d = findDrive(c, p->devRef.pd.pdDeviceId);
    if (d == nullptr)
        return NOT_FOUND;
    uint32_t status = OK;
    auto* info = dataAs<_QV_PD_INFO>(p, status);
    if (info == nullptr)
        return status;
    info->deviceId = d->deviceId;
    info->seqNum = 1;
    info->scsiDevType = 0;
    std::memcpy(info->inquiryData + 8, "SIMDISK SIM-IR-HDD      A001", 28);
    info->fwState = d->fwState;
    info->rawSize = DRIVE_BLOCKS;
    info->nonCoercedSize = DRIVE_BLOCKS;
    info->coercedSize = DRIVE_BLOCKS;
    info->enclDeviceId = 0xFFFF;
    info->slotNumber = static_cast<uint8_t>(d->deviceId);
    info->partnerDeviceId = 0xFFFF;
    info->pathConnectorIndex[0] = 0;
    info->pathConnectorIndex[1] = 0xFF;
    info->pathCount = 1;
    info->pathSasAddr[0] = drivePath(c, d->deviceId);
    info->ddfState = 0x2000;  // interface: SAS
    info->connectedPortBitmap = static_cast<uint8_t>(1u << (d->deviceId % c.devicePorts));
    return OK;
}

uint32_t logicalDrive(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 0 && p->cmd != 6 && p->cmd != 11)
        return NOT_SUPPORTED;
    if (!c.withConfig || p->devRef.ld.ldTargetId != 0)
        return NOT_FOUND;
    if (p->cmd == 6)  // consistency check of the mirror, which carries sequence number 1
        return p->devRef.ld.ldSeqNum == 1 ? OK : INVALID_PARAMETER;
    if (p->cmd == 11) {  // the mirror's drives: u32 count, u16 device id[256]
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < 4 + 256 * 2)
            return TOO_SMALL;
        std::memset(p->pData, 0, 4 + 256 * 2);
        uint32_t const count = 2;
        uint16_t const ids[2] = {0, 1};
        std::memcpy(p->pData, &count, sizeof count);
        std::memcpy(static_cast<uint8_t*>(p->pData) + 4, ids, sizeof ids);
        return OK;
    }
    uint32_t status = OK;
    auto* info = dataAs<_QV_LD_INFO>(p, status);
    if (info == nullptr)
        return status;
    info->ldConfig = mirror();
    info->size = DRIVE_BLOCKS;
    return OK;
}

uint32_t configuration(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    uint32_t const arrays = c.withConfig ? 1 : 0;
    uint32_t const lds = c.withConfig ? 1 : 0;
    uint32_t const spares = c.withConfig ? 1 : 0;
    uint32_t const total = static_cast<uint32_t>(sizeof(_QV_CONFIG_DATA) + arrays * sizeof(_QV_ARRAY) +
                                                 lds * sizeof(_QV_LD_CONFIG) + spares * sizeof(_QV_SPARE));
    switch (p->cmd) {
    case 0: {
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < sizeof(_QV_CONFIG_DATA))
            return TOO_SMALL;
        uint8_t* out = static_cast<uint8_t*>(p->pData);
        std::memset(out, 0, p->dataSize);
        _QV_CONFIG_DATA header;
        std::memset(&header, 0, sizeof header);
        header.size = total;
        header.arrayCount = static_cast<uint16_t>(arrays);
        header.arraySize = sizeof(_QV_ARRAY);
        header.ldCount = static_cast<uint16_t>(lds);
        header.ldSize = sizeof(_QV_LD_CONFIG);
        header.spareCount = static_cast<uint16_t>(spares);
        header.spareSize = sizeof(_QV_SPARE);
        std::memcpy(out, &header, sizeof header);
        if (p->dataSize < total || !c.withConfig)
            return OK;  // the header alone: the caller learns the size
        size_t at = sizeof header;
        _QV_ARRAY const a = array0();
        std::memcpy(out + at, &a, sizeof a);
        at += sizeof a;
        _QV_LD_CONFIG const ld = mirror();
        std::memcpy(out + at, &ld, sizeof ld);
        at += sizeof ld;
        _QV_SPARE spare;
        std::memset(&spare, 0, sizeof spare);
        spare.deviceId = 3;
        spare.seqNum = 1;
        std::memcpy(out + at, &spare, sizeof spare);
        return OK;
    }
    case 8: {
        if (!c.withConfig || p->devRef.array.arrayRef != 0)
            return NOT_FOUND;
        uint32_t status = OK;
        auto* info = dataAs<_VK_ARRAY_INFO_T>(p, status);
        if (info == nullptr)
            return status;
        info->array = array0();
        info->totalBlocks = 2 * DRIVE_BLOCKS;
        info->usedBlocks = 2 * DRIVE_BLOCKS;
        info->ldSpanCount = 1;
        info->ldSpan[0].targetId = 0;
        info->ldSpan[0].primaryRaidLevel = 1;
        info->ldSpan[0].numBlocks = DRIVE_BLOCKS;
        return OK;
    }
    default:
        return NOT_SUPPORTED;
    }
}

// Direct commands: only the manufacturing defaults, the controller's SAS address first.
uint32_t direct(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 3)
        return NOT_SUPPORTED;
    if (p->pData == nullptr)
        return NO_DATA;
    auto* input = static_cast<_VK_DCMD_INPUT_T*>(p->pData);
    if (input->opcode != OP_MFC_DEFAULTS)
        return NOT_SUPPORTED;
    if (input->pData == nullptr || input->dataTransferlength < 72)
        return TOO_SMALL;
    uint8_t defaults[72] = {};
    uint64_t const sas = std::strtoull(c.sasText, nullptr, 16);
    std::memcpy(defaults, &sas, sizeof sas);
    defaults[10] = 7;
    std::memcpy(input->pData, defaults, sizeof defaults);
    input->dataTransferlength = sizeof defaults;
    return OK;
}

uint32_t eventLog(_VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 0)
        return NOT_SUPPORTED;
    if (p->pData == nullptr)
        return NO_DATA;
    if (p->dataSize < 20)
        return TOO_SMALL;
    std::memset(p->pData, 0, 20);  // an empty event log
    return OK;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t ProcessLibCommandIR2(_VK_LIB_CMD_PARAM_T* p) {
    if (p == nullptr)
        return NO_DATA;
    std::lock_guard<std::mutex> lock(g_mutex);
    Received& received = g_received[static_cast<uint16_t>(p->cmdType << 8 | p->cmd)];
    ++received.count;
    received.last = *p;
    if (p->cmdType == 0) {
        if (!g_initialised && p->cmd != 0 && p->cmd != 4)
            return NOT_INITIALISED;
        return system(p);
    }
    if (!g_initialised)
        return NOT_INITIALISED;
    Controller const* c = find(p->ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    switch (p->cmdType) {
    case 1: return controller(*c, p);
    case 2: return drive(*c, p);
    case 3: return logicalDrive(*c, p);
    case 4: return configuration(*c, p);
    case 6: return direct(*c, p);
    case 7: return eventLog(p);
    default: return NOT_SUPPORTED;
    }
}

// Test hook: how many packets of type/command the library received, and the last of them.
extern "C" __attribute__((visibility("default"))) uint32_t VeltolibTjLastPacket(uint8_t type, uint8_t cmd,
                                                                               _VK_LIB_CMD_PARAM_T* last) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_received.find(static_cast<uint16_t>(type << 8 | cmd));
    if (it == g_received.end())
        return 0;
    if (last != nullptr)
        *last = it->second.last;
    return it->second.count;
}
