// SAS topology discovery (controller command 1/6): walks from the controller's PHY connection
// table through every expander reached (SMP REPORT GENERAL and DISCOVER sent through the
// library's SMP pass-through) and returns the topology as a tree of variable-size nodes.
//
// One walker object serves one command: the dispatcher builds it on its stack under the
// controller's lock and destroys it afterwards. Not for concurrent use. Node "addresses" are
// byte offsets into the description buffer (they are what the description records anyway).
#pragma once

#include <cstdint>
#include <vector>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Device type codes of the description.
constexpr uint8_t TOPO_TYPE_NONE = 0;
constexpr uint8_t TOPO_TYPE_CONTROLLER = 1;
constexpr uint8_t TOPO_TYPE_EDGE_EXPANDER = 2;
constexpr uint8_t TOPO_TYPE_FANOUT_EXPANDER = 3;
constexpr uint8_t TOPO_TYPE_END_DEVICE = 4;

// Maps a SAS attached-device-type value (0 none, 1 end device, 2 edge, 3 fanout expander).
uint8_t getDeviceType(uint8_t sasType);
// VK_TOPOLOGY_DEVICE_BITMAP from a DISCOVER response / a controller PHY connection entry.
uint8_t GetDeviceTypeResDisc(const uint8_t* response);
uint8_t GetDeviceTypePhyConn(const uint8_t* connection);

class CTopologyDiscovery {
public:
    // Stores the controller id and reads the drive list (QV_DCMD_PD_LIST, 6152 bytes). A failed read
    // is logged; the walk then runs without the list (every end device gets id 0xFFFF).
    explicit CTopologyDiscovery(_VK_LIB_CMD_PARAM_T* packet);
    CTopologyDiscovery(const CTopologyDiscovery&) = delete;
    CTopologyDiscovery& operator=(const CTopologyDiscovery&) = delete;

    // Runs the walk and copies the description to the packet's buffer; sets dataSize to the
    // description's length. 0, the PHY table read's status, 0x800C (partial copy), 0x8015, or
    // the status of the last expander visit.
    uint32_t GetTopologyInfo(_VK_LIB_CMD_PARAM_T* packet);

    // Expander table, keyed by SAS address. findExpander returns the node recorded for the
    // address, or records `node` and returns it; when the table is full it returns NO_NODE.
    uint32_t findExpander(uint32_t node, uint64_t sasAddress);
    bool IsExpVisited(uint64_t sasAddress) const;
    void SetExpanderVisited(uint64_t sasAddress);
    bool IsExpPhyVisited(uint64_t sasAddress, uint32_t phy) const;
    void SetExpanderPhyVisited(uint32_t phy, uint64_t sasAddress);
    // Drive table: the node of the drive with this port address, placing it at `node` when it
    // is seen first; `node` itself when the address is not listed.
    uint32_t findIfVisited(uint32_t node, uint64_t sasAddress);
    uint16_t findDeviceID(uint64_t sasAddress) const;
    // Number of PHYs from SMP REPORT GENERAL; 0 when the request fails.
    uint8_t GetExpanderNumPhy(uint64_t sasAddress);
    // Visits the expander at `node` and, depth first, the expanders found behind it.
    uint32_t VisitExpander(uint32_t node);

    static constexpr uint32_t NO_NODE = 0xFFFFFFFFu;

private:
    struct Expander {
        uint32_t node;
        uint64_t sasAddress;
        bool phyVisited[128];
        bool visited;
    };
    struct Drive {
        uint32_t node;
        bool placed;
    };

    uint32_t sendSmp(uint64_t sasAddress, const uint8_t* request, uint32_t requestLength, uint8_t* response);
    Expander* expander(uint64_t sasAddress);
    const Expander* expander(uint64_t sasAddress) const;
    // Reserves `size` bytes for a new node at the next free position; NO_NODE when the
    // description has no room left (offsets are 16-bit).
    bool roomFor(uint32_t size) const;
    // Places (or extends) the end device node for `sasAddress`; the node's offset or 0.
    uint32_t placeEndDevice(uint64_t sasAddress, uint8_t bitmap);
    // Places a new expander node, or returns the recorded one; the node's offset or NO_NODE.
    uint32_t placeExpander(uint64_t sasAddress, uint8_t type, uint8_t bitmap);
    // Writes {type, phy id, offset} into PHY entry `phy` of the expander node, when it has it.
    void setExpPhyEntry(uint32_t node, uint32_t phy, uint8_t type, uint8_t attachedPhy, uint32_t offset);

    uint32_t m_ctrlId;
    std::vector<uint8_t> m_pdList;  // empty when the drive list could not be read
    size_t m_pdCount = 0;
    std::vector<uint8_t> m_desc;  // the description being built
    uint32_t m_next = 0;          // next free byte of m_desc
    std::vector<Expander> m_expanders;
    std::vector<Drive> m_drives;
};

}  // namespace __QVK_VELTOLIB__

