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
// drives by controller and device id instead of asking them for INQUIRY data. Each drive's inquiry
// data carries a serial number ("SN000A0000-3") in its vendor-specific bytes.
//
// Unsupported commands answer 0x800E, an unknown controller 0x800A, anything but InitLib and
// the version before InitLib 0x801A. Events are registered and cancelled but never delivered.
// Besides the reads of discovery it lists the mirror's drives (3/11), makes and removes global hot
// spares of the integrated-RAID controller (2/10, 2/13, with the drives' allowed operations 2/20;
// its information reports global hot spares), starts a consistency check
// (3/6) on the mirror and answers the manufacturing-defaults direct command (6/3, opcode
// 0x010E0201). The integrated-RAID controller reports 256 MiB of memory. The controller
// information carries PCI device id 0x72 (VeltolibTjSetPciDeviceId sets another, read at the next
// discovery). Tests see the packets it received through VeltolibTjLastPacket.
//
// The integrated-RAID controller's configuration changes as the library's commands change it: a
// configuration record added (4/1: its arrays and its one logical drive; the arrays' drives go
// online), a logical drive deleted (3/3, with its sequence number: arrays left without a logical
// drive go, their drives back to unconfigured good), the configuration cleared (4/2: every array,
// logical drive and spare). Its information gives the RAID levels 0, 1 and 1E with their drive
// limits, stripe sizes from 4 KiB to 64 KiB, at most two arrays of one logical drive each, and
// protection-information support. Test controls: VeltolibTjSetCommandHook (a function called before
// each command), VeltolibTjReset (the starting configuration),
// VeltolibTjAddDrive (another drive, before discovery) and VeltolibTjSetPIEnabled (the controller
// properties then answer, with the protection-information bit as given).
//
// Threads: one mutex around every command.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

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

constexpr uint16_t PD_UNCONFIGURED_GOOD = 0x00;
constexpr uint16_t PD_HOT_SPARE = 0x02;
constexpr uint16_t PD_ONLINE = 0x18;

struct Drive {
    uint16_t deviceId;
    uint16_t fwState;  // 0x00 unconfigured good, 0x18 online, 0x02 hot spare
    uint16_t blockSize = 0;  // 0: 512 bytes
};

struct Controller {
    uint32_t id;
    char const* product;
    char const* sasText;
    uint8_t maxLds;
    bool withConfig;
    uint8_t devicePorts;
    uint8_t pciBus;
    uint16_t memoryMiB;
};

Controller const CONTROLLERS[] = {
    {IR_ID, "Sim IR 2i", "500605B0000A0000", 64, true, 2, 3, 256},
    {IT_ID, "Sim IT 8e", "500605B0000B0000", 0, false, 8, 4, 0},
};

// What a controller holds now.
struct Model {
    std::vector<Drive> drives;
    std::vector<_QV_ARRAY> arrays;
    std::vector<_QV_LD_CONFIG> lds;
    std::vector<uint16_t> spares;
    uint16_t nextSeq = 2;
    int piEnabled = -1;  // -1: the controller properties are not answered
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
constexpr uint16_t DEFAULT_PCI_DEVICE_ID = 0x72;
std::map<uint32_t, uint16_t> g_pciDeviceIds;  // by controller id, where a test set one
constexpr uint32_t OP_MFC_DEFAULTS = 0x010E0201;
constexpr uint32_t INVALID_PARAMETER = 3;

Controller const* find(uint32_t id) {
    for (Controller const& c : CONTROLLERS)
        if (c.id == id)
            return &c;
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

_QV_SPARE spareOf(uint16_t deviceId) {
    _QV_SPARE spare;
    std::memset(&spare, 0, sizeof spare);
    spare.deviceId = deviceId;
    spare.seqNum = 1;
    return spare;
}

Model startingModel(Controller const& c) {
    Model m;
    if (c.withConfig) {
        m.drives = {{0, PD_ONLINE}, {1, PD_ONLINE}, {2, PD_UNCONFIGURED_GOOD}, {3, PD_HOT_SPARE}};
        m.arrays.push_back(array0());
        m.lds.push_back(mirror());
        m.spares.push_back(3);
    } else {
        m.drives = {{0, PD_UNCONFIGURED_GOOD}, {1, PD_UNCONFIGURED_GOOD}};
    }
    return m;
}

std::map<uint32_t, Model>& models() {
    static std::map<uint32_t, Model> all;
    if (all.empty())
        for (Controller const& c : CONTROLLERS)
            all[c.id] = startingModel(c);
    return all;
}

Model& modelOf(Controller const& c) { return models()[c.id]; }

Drive* findDrive(Model& m, uint16_t deviceId) {
    for (Drive& d : m.drives)
        if (d.deviceId == deviceId)
            return &d;
    return nullptr;
}

_QV_ARRAY const* findArray(Model const& m, uint16_t arrayRef) {
    for (_QV_ARRAY const& a : m.arrays)
        if (a.arrayRef == arrayRef)
            return &a;
    return nullptr;
}

_QV_LD_CONFIG const* findLd(Model const& m, uint8_t targetId) {
    for (_QV_LD_CONFIG const& ld : m.lds)
        if (ld.properties.targetId == targetId)
            return &ld;
    return nullptr;
}

// The logical drive's size in blocks: its spans' blocks over the drives that carry data.
uint64_t ldBlocks(Model const& m, _QV_LD_CONFIG const& ld) {
    uint64_t total = 0;
    for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i) {
        _QV_ARRAY const* a = findArray(m, ld.span[i].arrayRef);
        uint64_t const drives = a != nullptr ? a->numDrives : ld.numDrives;
        total += ld.primaryRaidLevel == 0 ? ld.span[i].numBlocks * drives : ld.span[i].numBlocks * drives / 2;
    }
    return total;
}

// Drives of arrays that no logical drive uses any more go back to unconfigured good, with the arrays.
void dropUnusedArrays(Model& m) {
    std::vector<_QV_ARRAY> kept;
    for (_QV_ARRAY const& a : m.arrays) {
        bool used = false;
        for (_QV_LD_CONFIG const& ld : m.lds)
            for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i)
                used = used || ld.span[i].arrayRef == a.arrayRef;
        if (used) {
            kept.push_back(a);
            continue;
        }
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
            if (Drive* d = findDrive(m, a.drives[k].deviceId))
                d->fwState = PD_UNCONFIGURED_GOOD;
    }
    m.arrays = kept;
}

// A configuration record as the library's add command carries it: its arrays and one logical drive.
uint32_t addConfiguration(Model& m, _VK_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr)
        return NO_DATA;
    if (p->dataSize < sizeof(_QV_CONFIG_DATA))
        return TOO_SMALL;
    auto const* bytes = static_cast<uint8_t const*>(p->pData);
    _QV_CONFIG_DATA head;
    std::memcpy(&head, bytes, sizeof head);
    size_t const need = sizeof head + size_t(head.arrayCount) * sizeof(_QV_ARRAY) + size_t(head.ldCount) * sizeof(_QV_LD_CONFIG);
    if (head.arraySize != sizeof(_QV_ARRAY) || head.ldSize != sizeof(_QV_LD_CONFIG) || p->dataSize < need ||
        head.ldCount != 1)
        return INVALID_PARAMETER;
    std::vector<_QV_ARRAY> arrays(head.arrayCount);
    for (size_t i = 0; i < arrays.size(); ++i)
        std::memcpy(&arrays[i], bytes + sizeof head + i * sizeof(_QV_ARRAY), sizeof(_QV_ARRAY));
    _QV_LD_CONFIG ld;
    std::memcpy(&ld, bytes + sizeof head + arrays.size() * sizeof(_QV_ARRAY), sizeof ld);
    if (findLd(m, ld.properties.targetId) != nullptr || m.lds.size() >= 2)
        return INVALID_PARAMETER;
    for (_QV_ARRAY const& a : arrays) {
        if (findArray(m, a.arrayRef) != nullptr)
            continue;  // an array of the configuration already: a further logical drive on it
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k) {
            Drive const* d = findDrive(m, a.drives[k].deviceId);
            if (d == nullptr || d->fwState != PD_UNCONFIGURED_GOOD)
                return INVALID_PARAMETER;
        }
    }
    for (_QV_ARRAY const& a : arrays) {
        if (findArray(m, a.arrayRef) != nullptr)
            continue;
        m.arrays.push_back(a);
        for (uint8_t k = 0; k < a.numDrives && k < QV_MAX_ARRAY_DRIVES; ++k)
            findDrive(m, a.drives[k].deviceId)->fwState = PD_ONLINE;
    }
    ld.properties.seqNum = m.nextSeq++;
    m.lds.push_back(ld);
    return OK;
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
        auto const set = g_pciDeviceIds.find(c.id);
        info->pciDevId = set != g_pciDeviceIds.end() ? set->second : DEFAULT_PCI_DEVICE_ID;
        info->maxLDs = c.maxLds;
        info->memorySize = c.memoryMiB;
        copyText(info->productName, sizeof info->productName, c.product);
        copyText(info->serialNo, sizeof info->serialNo, c.sasText);
        info->devicePortCount = c.devicePorts;
        for (uint8_t port = 0; port < c.devicePorts; ++port)
            info->devicePortAddr[port] = sasOf(c) + port;
        if (c.withConfig) {
            info->raidLevels = 0x0B;  // RAID 0, RAID 1, RAID 1E
            info->raidLevelDriveLimits[0] = (10 << 4) | 2;
            info->raidLevelDriveLimits[1] = (2 << 4) | 2;
            info->raidLevelDriveLimits[3] = (10 << 4) | 3;
            info->stripeSizeMin = 3;
            info->stripeSizeMax = 7;
            info->maxArrays = 2;
            info->maxSpans = 1;
            info->maxArms = 10;
            info->maxLdsPerArray = 1;
            info->adapterOperations5 = 0x01;  // protection information
            info->adapterOperations2 |= 0x40;  // global hot spares (no dedicated ones)
        }
        return OK;
    }
    case 1: {  // properties: answered once a test set the protection-information bit
        Model const& m = modelOf(c);
        if (m.piEnabled < 0)
            return NOT_SUPPORTED;
        auto* properties = dataAs<_QV_CTRL_PROP>(p, status);
        if (properties == nullptr)
            return status;
        properties->propFlags3 = static_cast<uint8_t>(m.piEnabled != 0 ? 0x01 : 0x00);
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
        std::vector<Drive> const& drives = modelOf(c).drives;
        header->size = static_cast<uint32_t>(sizeof *header + drives.size() * sizeof *entries);
        header->count = static_cast<uint32_t>(drives.size());
        for (unsigned i = 0; i < drives.size(); ++i) {
            entries[i].deviceId = drives[i].deviceId;
            entries[i].enclPosition = 0;
            entries[i].slotNumber = static_cast<uint8_t>(i);
        }
        return OK;
    }
    default:
        return NOT_SUPPORTED;
    }
}

// Allowed operations (2/20): make spare (0x20) for an unconfigured-good drive, remove spare (0x40)
// for a hot spare. Global hot spare (2/10) and spare removal (2/13) of the configured controller.
uint32_t driveSpares(Controller const& c, Drive& d, _VK_LIB_CMD_PARAM_T* p) {
    Model& m = modelOf(c);
    uint32_t status = OK;
    if (p->cmd == 20) {
        auto* ops = dataAs<uint32_t>(p, status);
        if (ops == nullptr)
            return status;
        *ops = !c.withConfig ? 0u : d.fwState == PD_UNCONFIGURED_GOOD ? 0x20u : d.fwState == PD_HOT_SPARE ? 0x40u : 0u;
        return OK;
    }
    if (!c.withConfig)
        return NOT_SUPPORTED;
    if (p->cmd == 10) {
        if (d.fwState != PD_UNCONFIGURED_GOOD)
            return INVALID_PARAMETER;
        d.fwState = PD_HOT_SPARE;
        m.spares.push_back(d.deviceId);
        return OK;
    }
    if (d.fwState != PD_HOT_SPARE)
        return INVALID_PARAMETER;
    d.fwState = PD_UNCONFIGURED_GOOD;
    m.spares.erase(std::remove(m.spares.begin(), m.spares.end(), d.deviceId), m.spares.end());
    return OK;
}

uint32_t drive(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 0 && p->cmd != 10 && p->cmd != 13 && p->cmd != 20)
        return NOT_SUPPORTED;
    Drive* spareDrive = findDrive(modelOf(c), p->devRef.pd.pdDeviceId);
    if (spareDrive == nullptr)
        return NOT_FOUND;
    if (p->cmd != 0)
        return driveSpares(c, *spareDrive, p);
    Drive const* d = spareDrive;
    uint32_t status = OK;
    auto* info = dataAs<_QV_PD_INFO>(p, status);
    if (info == nullptr)
        return status;
    info->deviceId = d->deviceId;
    info->seqNum = 1;
    info->scsiDevType = 0;
    std::memcpy(info->inquiryData + 8, "SIMDISK SIM-IR-HDD      A001", 28);
    // The vendor-specific bytes 36-55 carry the drive's serial number: "SN", the low half of the
    // controller's address and the device id ("SN000A0000-3").
    char serial[21];
    std::snprintf(serial, sizeof serial, "SN%.8s-%u", c.sasText + 8, static_cast<unsigned>(d->deviceId));
    std::memcpy(info->inquiryData + 36, serial, std::strlen(serial));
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
    info->blockSize = d->blockSize;
    info->ddfState = 0x2000;  // interface: SAS
    info->connectedPortBitmap = static_cast<uint8_t>(1u << (d->deviceId % c.devicePorts));
    return OK;
}

uint32_t logicalDrive(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    if (p->cmd != 0 && p->cmd != 3 && p->cmd != 6 && p->cmd != 11)
        return NOT_SUPPORTED;
    Model& m = modelOf(c);
    _QV_LD_CONFIG const* ld = c.withConfig ? findLd(m, p->devRef.ld.ldTargetId) : nullptr;
    if (ld == nullptr)
        return NOT_FOUND;
    if (p->cmd == 6)  // consistency check, which names the logical drive's sequence number
        return p->devRef.ld.ldSeqNum == ld->properties.seqNum ? OK : INVALID_PARAMETER;
    if (p->cmd == 3) {  // delete, with the sequence number
        if (p->devRef.ld.ldSeqNum != ld->properties.seqNum)
            return INVALID_PARAMETER;
        uint8_t const target = ld->properties.targetId;
        std::vector<_QV_LD_CONFIG> kept;
        for (_QV_LD_CONFIG const& other : m.lds)
            if (other.properties.targetId != target)
                kept.push_back(other);
        m.lds = kept;
        dropUnusedArrays(m);
        return OK;
    }
    if (p->cmd == 11) {  // the logical drive's drives: u32 count, u16 device id[256]
        if (p->pData == nullptr)
            return NO_DATA;
        if (p->dataSize < 4 + 256 * 2)
            return TOO_SMALL;
        std::memset(p->pData, 0, 4 + 256 * 2);
        std::vector<uint16_t> ids;
        for (uint8_t i = 0; i < ld->spanDepth && i < QV_MAX_SPANS; ++i)
            if (_QV_ARRAY const* a = findArray(m, ld->span[i].arrayRef))
                for (uint8_t k = 0; k < a->numDrives && k < QV_MAX_ARRAY_DRIVES && ids.size() < 256; ++k)
                    ids.push_back(a->drives[k].deviceId);
        uint32_t const count = static_cast<uint32_t>(ids.size());
        std::memcpy(p->pData, &count, sizeof count);
        if (!ids.empty())
            std::memcpy(static_cast<uint8_t*>(p->pData) + 4, ids.data(), ids.size() * sizeof(uint16_t));
        return OK;
    }
    uint32_t status = OK;
    auto* info = dataAs<_QV_LD_INFO>(p, status);
    if (info == nullptr)
        return status;
    info->ldConfig = *ld;
    info->size = ldBlocks(m, *ld);
    return OK;
}

uint32_t configuration(Controller const& c, _VK_LIB_CMD_PARAM_T* p) {
    Model& m = modelOf(c);
    uint32_t const arrays = static_cast<uint32_t>(m.arrays.size());
    uint32_t const lds = static_cast<uint32_t>(m.lds.size());
    uint32_t const spares = static_cast<uint32_t>(m.spares.size());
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
        if (p->dataSize < total)
            return OK;  // the header alone: the caller learns the size
        size_t at = sizeof header;
        for (_QV_ARRAY const& a : m.arrays) {
            std::memcpy(out + at, &a, sizeof a);
            at += sizeof a;
        }
        for (_QV_LD_CONFIG const& ld : m.lds) {
            std::memcpy(out + at, &ld, sizeof ld);
            at += sizeof ld;
        }
        for (uint16_t deviceId : m.spares) {
            _QV_SPARE const spare = spareOf(deviceId);
            std::memcpy(out + at, &spare, sizeof spare);
            at += sizeof spare;
        }
        return OK;
    }
    case 1:  // add a configuration record
        return c.withConfig ? addConfiguration(m, p) : NOT_SUPPORTED;
    case 2: {  // clear the configuration
        if (!c.withConfig)
            return NOT_SUPPORTED;
        m.lds.clear();
        dropUnusedArrays(m);
        for (uint16_t deviceId : m.spares)
            if (Drive* d = findDrive(m, deviceId))
                d->fwState = PD_UNCONFIGURED_GOOD;
        m.spares.clear();
        return OK;
    }
    case 8: {
        _QV_ARRAY const* a = findArray(m, p->devRef.array.arrayRef);
        if (a == nullptr)
            return NOT_FOUND;
        uint32_t status = OK;
        auto* info = dataAs<_VK_ARRAY_INFO_T>(p, status);
        if (info == nullptr)
            return status;
        info->array = *a;
        info->totalBlocks = a->numDrives * a->size;
        uint64_t used = 0;
        for (_QV_LD_CONFIG const& ld : m.lds)
            for (uint8_t i = 0; i < ld.spanDepth && i < QV_MAX_SPANS; ++i) {
                if (ld.span[i].arrayRef != a->arrayRef || info->ldSpanCount >= VK_ARRAY_INFO_MAX_SPANS)
                    continue;
                _VK_ARRAY_LD_SPAN& span = info->ldSpan[info->ldSpanCount++];
                span.targetId = ld.properties.targetId;
                span.primaryRaidLevel = ld.primaryRaidLevel;
                span.startBlock = ld.span[i].startBlock;
                span.numBlocks = ld.span[i].numBlocks;
                used += ld.span[i].numBlocks;
            }
        info->usedBlocks = a->numDrives * used;
        if (used < a->size) {
            info->freeCount = 1;
            info->freeInfo[0].startBlock = used;
            info->freeInfo[0].numBlocks = a->size - used;
        }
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

// Test control: a function called at the start of every command, before the library's mutex,
// with the command's type and number (null: none).
std::atomic<void (*)(uint8_t, uint8_t)> g_commandHook{nullptr};

extern "C" __attribute__((visibility("default"))) uint32_t ProcessLibCommandIR2(_VK_LIB_CMD_PARAM_T* p) {
    if (p == nullptr)
        return NO_DATA;
    if (auto hook = g_commandHook.load())
        hook(p->cmdType, p->cmd);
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

// Test control: every controller back to its starting configuration and drives.
extern "C" __attribute__((visibility("default"))) void VeltolibTjReset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    models().clear();
}

// Test control: another drive of the controller (block size in bytes, 0 for 512), seen from the
// next discovery on. 0 when added; 0x800A for an unknown controller, 3 for a device id in use.
extern "C" __attribute__((visibility("default"))) uint32_t VeltolibTjAddDrive(uint32_t ctrlId, uint16_t deviceId,
                                                                             uint16_t fwState, uint16_t blockSize) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Controller const* c = find(ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    Model& m = modelOf(*c);
    if (findDrive(m, deviceId) != nullptr)
        return INVALID_PARAMETER;
    m.drives.push_back(Drive{deviceId, fwState, blockSize});
    return OK;
}

// Test control: the controller properties answer from now on, protection information enabled
// (1) or not (0); -1 makes them unanswered again.
extern "C" __attribute__((visibility("default"))) uint32_t VeltolibTjSetPIEnabled(uint32_t ctrlId, int enabled) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Controller const* c = find(ctrlId);
    if (c == nullptr)
        return NO_CONTROLLER;
    modelOf(*c).piEnabled = enabled;
    return OK;
}

// Test hook: the PCI device id the controller information of `ctrlId` reports from now on
// (0x72 until set). 0 when set, 0x800A for an unknown controller.
extern "C" __attribute__((visibility("default"))) uint32_t VeltolibTjSetPciDeviceId(uint32_t ctrlId, uint16_t devId) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (find(ctrlId) == nullptr)
        return NO_CONTROLLER;
    g_pciDeviceIds[ctrlId] = devId;
    return OK;
}

// Test control: the function called at the start of every command (null: none).
extern "C" __attribute__((visibility("default"))) void VeltolibTjSetCommandHook(void (*hook)(uint8_t, uint8_t)) {
    g_commandHook.store(hook);
}
