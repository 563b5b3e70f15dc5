#include "cardlib/commands/CmdTopology.h"

#include <new>

#include "cardlib/commands/CmdUtil.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/LibCommands.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/transport/Passthru.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint32_t SMP_RESPONSE_ROOM = 1032;
constexpr uint8_t SMP_FRAME_TYPE_REQUEST = 0x40;
constexpr uint8_t SMP_REPORT_GENERAL = 0x00;
constexpr uint8_t SMP_DISCOVER = 0x10;
constexpr uint8_t SMP_DIRECTION_BOTH = VK_DIR_TO_DEVICE | VK_DIR_FROM_DEVICE;
constexpr uint32_t SMP_REQUEST_SIZE = sizeof(_VK_SMP_PASSTHRU_T) + SMP_RESPONSE_ROOM + 12;
static_assert(SMP_REQUEST_SIZE == 1068, "SMP request buffer is 1068 bytes");
// Offsets are 16-bit: no node may end beyond this.
constexpr uint32_t TOPO_MAX_LENGTH = 0xFFFF;
constexpr uint32_t TOPO_MAX_PATHS = 2;

uint64_t bigEndian64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

bool isExpander(uint8_t type) { return type == TOPO_TYPE_EDGE_EXPANDER || type == TOPO_TYPE_FANOUT_EXPANDER; }

uint8_t bit(uint8_t byte, int from, int to) { return static_cast<uint8_t>(((byte >> from) & 1) << to); }

}  // namespace

uint8_t getDeviceType(uint8_t sasType) {
    switch (sasType) {
        case 0: return TOPO_TYPE_NONE;
        case 1: return TOPO_TYPE_END_DEVICE;
        case 2: return TOPO_TYPE_EDGE_EXPANDER;
        case 3: return TOPO_TYPE_FANOUT_EXPANDER;
        default:
            DebugLog("get Device Type Failed %d Not a Device Type", sasType);
            return TOPO_TYPE_NONE;
    }
}

uint8_t GetDeviceTypeResDisc(const uint8_t* r) {
    return static_cast<uint8_t>(bit(r[14], 3, 0) | bit(r[14], 2, 1) | bit(r[14], 1, 2) | bit(r[14], 0, 3) |
                                bit(r[15], 3, 4) | bit(r[15], 2, 5) | bit(r[15], 1, 6) | bit(r[15], 0, 7));
}

uint8_t GetDeviceTypePhyConn(const uint8_t* c) {
    return static_cast<uint8_t>(bit(c[12], 6, 0) | bit(c[12], 5, 1) | bit(c[12], 4, 2) | bit(c[12], 7, 6) |
                                bit(c[12], 3, 7) | bit(c[13], 1, 4) | bit(c[13], 0, 5));
}

CTopologyDiscovery::CTopologyDiscovery(_VK_LIB_CMD_PARAM_T* packet) : m_ctrlId(packet->ctrlId) {
    try {
        m_pdList.assign(QV_PD_LIST_BUF_SIZE, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("CTopologyDiscovery::CTopologyDiscovery: Memory Alloc failed");
        return;
    }
    const uint32_t status = SendFwCmd(m_ctrlId, QV_DCMD_PD_LIST, DIR_READ, m_pdList.data(), QV_PD_LIST_BUF_SIZE);
    if (status != 0) {
        DebugLog("GetTopologyInfo: Get PD List failed! rval %X", status);
        m_pdList.clear();
        return;
    }
    m_pdCount = pdListCount(m_pdList.data(), static_cast<uint32_t>(m_pdList.size()));
}

CTopologyDiscovery::Expander* CTopologyDiscovery::expander(uint64_t sasAddress) {
    for (Expander& e : m_expanders) {
        if (e.sasAddress == sasAddress) return &e;
    }
    return nullptr;
}

const CTopologyDiscovery::Expander* CTopologyDiscovery::expander(uint64_t sasAddress) const {
    for (const Expander& e : m_expanders) {
        if (e.sasAddress == sasAddress) return &e;
    }
    return nullptr;
}

uint32_t CTopologyDiscovery::findExpander(uint32_t node, uint64_t sasAddress) {
    if (const Expander* e = expander(sasAddress)) return e->node;
    if (m_expanders.size() >= TOPO_MAX_EXPANDERS) {
        DebugLog("findExpander: expander table full, %llX left out", static_cast<unsigned long long>(sasAddress));
        return NO_NODE;
    }
    Expander e{};
    e.node = node;
    e.sasAddress = sasAddress;
    m_expanders.push_back(e);
    return node;
}

bool CTopologyDiscovery::IsExpVisited(uint64_t sasAddress) const {
    const Expander* e = expander(sasAddress);
    return e != nullptr && e->visited;
}

void CTopologyDiscovery::SetExpanderVisited(uint64_t sasAddress) {
    if (Expander* e = expander(sasAddress)) e->visited = true;
}

bool CTopologyDiscovery::IsExpPhyVisited(uint64_t sasAddress, uint32_t phy) const {
    const Expander* e = expander(sasAddress);
    return e != nullptr && phy < TOPO_MAX_EXP_PHYS && e->phyVisited[phy];
}

void CTopologyDiscovery::SetExpanderPhyVisited(uint32_t phy, uint64_t sasAddress) {
    Expander* e = expander(sasAddress);
    if (e == nullptr || phy >= TOPO_MAX_EXP_PHYS) {
        DebugLog("SetExpanderPhyVisited: PHY NOT FOUND!!\n");
        return;
    }
    e->phyVisited[phy] = true;
}

uint32_t CTopologyDiscovery::findIfVisited(uint32_t node, uint64_t sasAddress) {
    for (size_t i = 0; i < m_pdCount && i < m_drives.size(); ++i) {
        const uint8_t* entry = m_pdList.data() + 8 + QV_PD_LIST_ENTRY * i;
        if (qvLe64(entry, 8) != sasAddress && qvLe64(entry, 16) != sasAddress) continue;
        if (m_drives[i].placed) return m_drives[i].node;
        if (node != NO_NODE) m_drives[i] = {node, true};
        return node;
    }
    return node;
}

uint16_t CTopologyDiscovery::findDeviceID(uint64_t sasAddress) const {
    for (size_t i = 0; i < m_pdCount; ++i) {
        const uint8_t* entry = m_pdList.data() + 8 + QV_PD_LIST_ENTRY * i;
        if (qvLe64(entry, 8) == sasAddress || qvLe64(entry, 16) == sasAddress) return qvLe16(entry, 0);
    }
    DebugLog("findDeviceId: %-llX SAS Address not found in PD list\n", static_cast<unsigned long long>(sasAddress));
    return 0xFFFF;
}

uint32_t CTopologyDiscovery::sendSmp(uint64_t sasAddress, const uint8_t* request, uint32_t requestLength,
                                     uint8_t* response) {
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(SMP_REQUEST_SIZE, 0);
    } catch (const std::bad_alloc&) {
        DebugLog("CTopologyDiscovery::VisitExpander : Memory Alloc failed");
        return VK_ERR_OUT_OF_MEMORY;
    }
    auto* smp = reinterpret_cast<_VK_SMP_PASSTHRU_T*>(buffer.data());
    smp->sasAddress = sasAddress;
    smp->direction = SMP_DIRECTION_BOTH;
    smp->responseLen = SMP_RESPONSE_ROOM;
    smp->requestLen = requestLength;
    std::memcpy(buffer.data() + sizeof(_VK_SMP_PASSTHRU_T) + SMP_RESPONSE_ROOM, request, requestLength);
    _VK_LIB_CMD_PARAM_T packet{};
    packet.cmdType = vkCommandClass(VK_PASSTHRU_SMP);
    packet.cmd = VK_PASSTHRU_SMP;
    packet.ctrlId = m_ctrlId;
    packet.dataSize = static_cast<uint32_t>(sizeof(_VK_SMP_PASSTHRU_T) + SMP_RESPONSE_ROOM + requestLength);
    packet.pData = buffer.data();
    const uint32_t status = SendSMPPassthru(&packet);
    std::memcpy(response, buffer.data() + sizeof(_VK_SMP_PASSTHRU_T), SMP_RESPONSE_ROOM);
    if (status != 0) {
        if (status == VK_ERR_INVALID_CTRL) {
            DebugLog("Invalid controller\n");
        } else {
            DebugLog("GetExpanderNumPhy : ProcessLibCommand failed; rval = 0x%X\n", status);
        }
    }
    return status;
}

uint8_t CTopologyDiscovery::GetExpanderNumPhy(uint64_t sasAddress) {
    const uint8_t request[4] = {SMP_FRAME_TYPE_REQUEST, SMP_REPORT_GENERAL, 0, 0};
    std::vector<uint8_t> response(SMP_RESPONSE_ROOM, 0);
    if (sendSmp(sasAddress, request, sizeof request, response.data()) != 0) return 0;
    return response[9];
}

bool CTopologyDiscovery::roomFor(uint32_t size) const {
    return m_next + size <= m_desc.size() && m_next + size <= TOPO_MAX_LENGTH;
}

uint32_t CTopologyDiscovery::placeExpander(uint64_t sasAddress, uint8_t type, uint8_t bitmap) {
    if (const Expander* e = expander(sasAddress)) return e->node;
    // The PHY count comes first so the node's size is known before it is placed. The visited
    // flags cover 128 PHYs: an expander announcing more is described with its first 128.
    uint32_t phys = GetExpanderNumPhy(sasAddress);
    if (phys > TOPO_MAX_EXP_PHYS) phys = TOPO_MAX_EXP_PHYS;
    const uint32_t size = TOPO_EXPANDER_HDR + 8 * phys;
    if (!roomFor(size)) {
        DebugLog("INSUFFICIENT DATA buffer length %d %d\n", m_next, size);
        return NO_NODE;
    }
    const uint32_t node = findExpander(m_next, sasAddress);
    if (node == NO_NODE) return NO_NODE;
    uint8_t* n = m_desc.data() + node;
    n[0] = type;
    n[1] = static_cast<uint8_t>(phys);
    n[4] = bitmap;
    qvSetLe64(n, 8, sasAddress);
    m_next += size;
    return node;
}

void CTopologyDiscovery::setExpPhyEntry(uint32_t node, uint32_t phy, uint8_t type, uint8_t attachedPhy,
                                        uint32_t offset) {
    uint8_t* n = m_desc.data() + node;
    // The attached PHY identifier comes from the far side: it indexes this node only when the
    // node has that many PHY entries.
    if (phy >= n[1]) {
        DebugLog("setExpPhyEntry: PHY %u beyond the %u PHYs of the expander", phy, n[1]);
        return;
    }
    uint8_t* e = n + TOPO_EXPANDER_HDR + 8 * phy;
    e[0] = type;
    e[1] = attachedPhy;
    qvSetLe16(e, 4, static_cast<uint16_t>(offset));
}

uint32_t CTopologyDiscovery::placeEndDevice(uint64_t sasAddress, uint8_t bitmap) {
    // Without room for a new node the drive can only gain a path on a node placed before.
    const bool room = roomFor(TOPO_DEVICE_NODE_SIZE);
    const uint32_t node = findIfVisited(room ? m_next : NO_NODE, sasAddress);
    if (node == NO_NODE) {
        DebugLog("INSUFFICIENT DATA buffer length %d %d\n", m_next, static_cast<int>(TOPO_DEVICE_NODE_SIZE));
        return 0;
    }
    uint8_t* n = m_desc.data() + node;
    if (node == m_next) {
        n[0] = TOPO_TYPE_END_DEVICE;
        n[1] = 1;
        qvSetLe16(n, 2, findDeviceID(sasAddress));
        n[4] = bitmap;
        qvSetLe64(n, 12, sasAddress);
        m_next += TOPO_DEVICE_NODE_SIZE;
    } else if (n[1] < TOPO_MAX_PATHS) {
        qvSetLe64(n, 12 + 16 * n[1], sasAddress);
        ++n[1];
    } else {
        DebugLog("placeEndDevice: a further path to %llX is not recorded", static_cast<unsigned long long>(sasAddress));
    }
    return node;
}

uint32_t CTopologyDiscovery::VisitExpander(uint32_t node) {
    const uint64_t sas = qvLe64(m_desc.data(), node + 8);
    SetExpanderVisited(sas);
    const uint32_t phys = m_desc[node + 1];
    if (phys == 0) return 0;
    const uint8_t myType = m_desc[node];
    uint32_t status = 0;
    std::vector<uint8_t> response(SMP_RESPONSE_ROOM, 0);
    for (uint32_t p = 0; p < phys; ++p) {
        if (IsExpPhyVisited(sas, p)) continue;
        uint8_t request[12] = {SMP_FRAME_TYPE_REQUEST, SMP_DISCOVER};
        request[9] = static_cast<uint8_t>(p);
        std::fill(response.begin(), response.end(), 0);
        status = sendSmp(sas, request, sizeof request, response.data());
        if (status != 0) break;
        const uint8_t type = getDeviceType((response[12] >> 4) & 0x07);
        const uint8_t attachedPhy = response[32];
        const uint64_t attached = bigEndian64(response.data() + 24);
        uint8_t* entry = m_desc.data() + node + TOPO_EXPANDER_HDR + 8 * p;
        entry[0] = type;
        entry[1] = attachedPhy;
        SetExpanderPhyVisited(p, sas);
        if (isExpander(type)) {
            const uint32_t child = placeExpander(attached, type, GetDeviceTypeResDisc(response.data()));
            if (child == NO_NODE) continue;
            setExpPhyEntry(child, attachedPhy, myType, static_cast<uint8_t>(p), node);
            // Placing the child may not move this node: offsets are stable in the buffer.
            qvSetLe16(m_desc.data() + node + TOPO_EXPANDER_HDR + 8 * p, 4, static_cast<uint16_t>(child));
        } else if (type == TOPO_TYPE_END_DEVICE) {
            const uint32_t device = placeEndDevice(attached, GetDeviceTypeResDisc(response.data()));
            qvSetLe16(m_desc.data() + node + TOPO_EXPANDER_HDR + 8 * p, 4, static_cast<uint16_t>(device));
        }
    }
    for (uint32_t p = 0; p < phys; ++p) {
        const uint8_t* entry = m_desc.data() + node + TOPO_EXPANDER_HDR + 8 * p;
        const uint32_t child = qvLe16(entry, 4);
        if (!isExpander(entry[0]) || child == 0) continue;
        if (!IsExpVisited(qvLe64(m_desc.data(), child + 8))) status = VisitExpander(child);
    }
    return status;
}

uint32_t CTopologyDiscovery::GetTopologyInfo(_VK_LIB_CMD_PARAM_T* packet) {
    uint8_t table[SAS_PHY_CONN_SIZE] = {};
    uint32_t status = SendFwCmd(m_ctrlId, QV_DCMD_SAS_PHY_CONNECTIONS, DIR_READ, table, sizeof table);
    if (status != 0) {
        DebugLog("GetTopologyInfo: Send Dcmd IOC FAILED! rval %X", status);
        return status;
    }
    try {
        m_desc.assign(TOPO_BUFFER_SIZE, 0);
        m_drives.assign(m_pdCount, Drive{0, false});
        m_expanders.reserve(TOPO_MAX_EXPANDERS);
    } catch (const std::bad_alloc&) {
        DebugLog("CTopologyDiscovery::GetTopologyInfo: Memory Alloc failed");
        return VK_ERR_OUT_OF_MEMORY;
    }
    // The connection table has 16 entries, whatever number of PHYs the firmware reports.
    uint32_t phys = table[0];
    if (phys > TOPO_MAX_CTRL_PHYS) phys = TOPO_MAX_CTRL_PHYS;
    m_desc[0] = TOPO_TYPE_CONTROLLER;
    m_desc[7] = static_cast<uint8_t>(phys);
    m_next = TOPO_ROOT_SIZE;

    for (uint32_t i = 0; i < phys; ++i) {
        const uint8_t* conn = table + 8 + 16 * i;
        uint8_t* entry = m_desc.data() + 8 + 8 * i;
        entry[1] = TOPO_TYPE_NONE;
        const uint64_t sas = qvLe64(conn, 0);
        if (sas == 0) {
            if (conn[11] == 0xFF) entry[4] |= 0x01;
            continue;
        }
        const uint8_t type = getDeviceType(conn[12] & 0x07);
        entry[0] = conn[8];
        entry[1] = type;
        if (isExpander(type)) {
            const uint32_t node = placeExpander(sas, type, GetDeviceTypePhyConn(conn));
            if (node == NO_NODE) continue;
            setExpPhyEntry(node, conn[8], TOPO_TYPE_CONTROLLER, static_cast<uint8_t>(i), 0);
            SetExpanderPhyVisited(conn[8], sas);
            qvSetLe16(entry, 2, static_cast<uint16_t>(node));
        } else if (type == TOPO_TYPE_END_DEVICE) {
            qvSetLe16(entry, 2, static_cast<uint16_t>(placeEndDevice(sas, GetDeviceTypePhyConn(conn))));
        }
    }
    for (uint32_t i = 0; i < phys; ++i) {
        const uint8_t* entry = m_desc.data() + 8 + 8 * i;
        const uint32_t node = qvLe16(entry, 2);
        if (qvLe64(table, 8 + 16 * i) == 0 || !isExpander(entry[1]) || node == 0) continue;
        if (!IsExpVisited(qvLe64(m_desc.data(), node + 8))) status = VisitExpander(node);
    }

    const uint32_t total = m_next;
    qvSetLe16(m_desc.data(), 2, static_cast<uint16_t>(total));
    const uint32_t room = packet->dataSize;
    if (total > room) {
        std::memcpy(packet->pData, m_desc.data(), room);
        DebugLog("INSUFFICIENT DATA buffer length %d %d\n", room, total);
        status = VK_ERR_BUFFER_TOO_SMALL;
    } else {
        std::memcpy(packet->pData, m_desc.data(), total);
    }
    packet->dataSize = total;
    return status;
}

}  // namespace __QVK_VELTOLIB__
