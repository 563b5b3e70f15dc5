// SAS topology of the simulated card: the controller's PHY connection table and the
// expanders' SMP DISCOVER answers. Each enclosure that is no backplane holds an edge expander whose
// SAS address is the enclosure's: expander PHYs 0-3 form a wide link to four controller PHYs,
// PHY 4 + n leads to the drive in slot n. Drives outside enclosures take the next controller
// PHYs directly. REPORT GENERAL (slots + 4 PHYs) is answered by the pass-through family.
//
// The PHY connection table has two views. By default each PHY's entry holds the PHY's own SAS
// address, the device port address the controller information lists for it: the initiator
// endpoints look an endpoint's address up in this table for its phy number, so the card's
// endpoints show the numbers of their phys. The attached view (DrovSimCmdSetPhyTableAttached) holds
// what each PHY is attached to, as the topology walk (library command 1/6) follows it.
#include <algorithm>
#include <cstring>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr uint32_t TABLE_ENTRIES = 16;
constexpr uint32_t WIDE_LINK = 4;
constexpr uint8_t SAS_END_DEVICE = 1;
constexpr uint8_t SAS_EDGE_EXPANDER = 2;
constexpr uint8_t SMP_DISCOVER = 0x10;
constexpr uint8_t SMP_FRAME_RESPONSE = 0x41;
constexpr uint8_t SMP_RESULT_NO_PHY = 0x10;

bool hasExpander(const Enclosure& e) { return !isBackplane(e); }

// _QV_SAS_PHY_CONNECTIONS: u32 PHY count, 4 reserved bytes, 16 entries of 16 bytes.
uint8_t phyConnections(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    uint8_t r[8 + 16 * TABLE_ENTRIES] = {};
    qvSetLe32(r, 0, DEVICE_PORTS);
    if (!cmdState(c).phyTableAttached) {
        for (uint32_t phy = 0; phy < DEVICE_PORTS; ++phy) qvSetLe64(r + 8 + 16 * phy, 0, devicePortAddress(c, phy));
        ctx.replyBytes(r, sizeof r);
        return FW_OK;
    }
    uint32_t phy = 0;
    for (const Enclosure& e : c.enclosures) {
        if (!hasExpander(e) || phy + WIDE_LINK > DEVICE_PORTS) continue;
        for (uint32_t k = 0; k < WIDE_LINK; ++k, ++phy) {
            uint8_t* entry = r + 8 + 16 * phy;
            qvSetLe64(entry, 0, e.sasAddress);
            entry[8] = static_cast<uint8_t>(k);
            entry[12] = static_cast<uint8_t>(SAS_EDGE_EXPANDER | 0x80);  // SMP target
        }
    }
    for (const Drive& d : c.drives) {
        if (d.enclDeviceId != NO_DEVICE || phy >= DEVICE_PORTS) continue;
        uint8_t* entry = r + 8 + 16 * phy++;
        qvSetLe64(entry, 0, d.sasAddress);
        entry[12] = static_cast<uint8_t>(SAS_END_DEVICE | (d.sata ? 0x08 : 0));
        entry[13] = d.sata ? 0x01 : 0x02;  // STP or SSP target
    }
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t discover(SmpContext& ctx) {
    const Enclosure* e = nullptr;
    for (const Enclosure& en : ctx.ctrl.enclosures)
        if (en.sasAddress == ctx.sasAddress) e = &en;
    uint8_t out[60] = {};
    out[0] = SMP_FRAME_RESPONSE;
    out[1] = SMP_DISCOVER;
    out[3] = 13;
    const uint8_t phy = ctx.request.size > 9 ? ctx.request.data[9] : 0;
    out[9] = phy;
    if (e == nullptr || phy >= uint32_t(e->slots) + WIDE_LINK) {
        out[2] = SMP_RESULT_NO_PHY;
    } else if (phy < WIDE_LINK) {
        out[12] = SAS_END_DEVICE << 4;
        out[13] = 0x0A;
        out[14] = 0x0E;  // SSP, STP and SMP initiator
        putBe64(out, 16, e->sasAddress);
        putBe64(out, 24, ctx.ctrl.sasAddress + phy);
        out[32] = phy;
    } else {
        putBe64(out, 16, e->sasAddress);
        for (const Drive& d : ctx.ctrl.drives) {
            if (d.enclDeviceId != e->deviceId || d.slot != phy - WIDE_LINK) continue;
            out[12] = SAS_END_DEVICE << 4;
            out[13] = 0x0A;
            out[15] = d.sata ? 0x01 : 0x08;  // SATA device or SSP target
            putBe64(out, 24, d.sasAddress);
        }
    }
    const uint32_t n = std::min<uint32_t>(sizeof out, ctx.response.size);
    std::memcpy(ctx.response.data, out, n);
    ctx.returned = n;
    return FW_OK;
}

const DcmdRow TOPOLOGY_ROWS[] = {{QV_DCMD_SAS_PHY_CONNECTIONS, &phyConnections}};
const DcmdRegistrar topologyRegistrar(TOPOLOGY_ROWS);
const SmpRow TOPOLOGY_SMP_ROWS[] = {{SMP_DISCOVER, &discover}};
const SmpRegistrar topologySmpRegistrar(TOPOLOGY_SMP_ROWS);

}  // namespace
}  // namespace drovsim
