// SAS topology discovery (1/6) against the simulated card's PHY table and expander, the table in
// its attached view (what each PHY is attached to), and against a fake device.
#include <gtest/gtest.h>

#include <vector>

#include "cardlib/records/VkStatus.h"
#include "tests/cardlib/CmdTestSupport.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

// Root 136, one expander with 12 + 4 PHYs (16 + 8 x 16), twelve end devices (44 each).
constexpr uint32_t CTRL0_LENGTH = 136 + 16 + 8 * 16 + 12 * 44;

// The simulated card's two controllers with PHY tables that list what each PHY is attached to.
class Topology : public CmdTest {
protected:
    void SetUp() override {
        CmdTest::SetUp();
        using SetAttached = int (*)(uint32_t, int);
        auto const setAttached = reinterpret_cast<SetAttached>(simSymbol("DrovSimCmdSetPhyTableAttached"));
        for (uint32_t ctrl : {0u, 1u}) ASSERT_EQ(0, setAttached(ctrl, 1));
    }
};

std::vector<uint8_t> topology(uint32_t ctrlId, uint32_t size, uint32_t& status, uint32_t& length) {
    std::vector<uint8_t> out(size, 0xEE);
    _VK_LIB_CMD_PARAM_T p = packet(1, 6, ctrlId, out.data(), size);
    status = ProcessLibCommand(&p);
    length = p.dataSize;
    return out;
}

TEST_F(Topology, WideLinkToOneExpanderWithTwelveDrives) {
    uint32_t status = 0, length = 0;
    const std::vector<uint8_t> t = topology(0, 4096, status, length);
    ASSERT_EQ(0u, status);
    ASSERT_EQ(CTRL0_LENGTH, length);
    EXPECT_EQ(1, t[0]);
    EXPECT_EQ(CTRL0_LENGTH, qvLe16(t.data(), 2));
    EXPECT_EQ(8, t[7]);
    for (int i = 0; i < 4; ++i) {  // one wide link: four root entries, one node
        SCOPED_TRACE(i);
        EXPECT_EQ(i, t[8 + 8 * i]);
        EXPECT_EQ(2, t[8 + 8 * i + 1]);
        EXPECT_EQ(136, qvLe16(t.data(), 8 + 8 * i + 2));
    }
    for (int i = 4; i < 8; ++i) EXPECT_EQ(0, t[8 + 8 * i + 1]);
    const uint8_t* exp = t.data() + 136;
    EXPECT_EQ(2, exp[0]);
    EXPECT_EQ(16, exp[1]);
    for (int p = 0; p < 4; ++p) {  // back to the controller's PHYs 0-3
        SCOPED_TRACE(p);
        EXPECT_EQ(1, exp[16 + 8 * p]);
        EXPECT_EQ(p, exp[16 + 8 * p + 1]);
        EXPECT_EQ(0, qvLe16(exp, 16 + 8 * p + 4));
    }
    for (uint16_t slot = 0; slot < 12; ++slot) {
        SCOPED_TRACE(slot);
        const uint8_t* entry = exp + 16 + 8 * (4 + slot);
        ASSERT_EQ(4, entry[0]);
        const uint16_t node = qvLe16(entry, 4);
        EXPECT_EQ(136 + 16 + 8 * 16 + 44 * slot, node);
        EXPECT_EQ(4, t[node]);
        EXPECT_EQ(1, t[node + 1]);
        EXPECT_EQ(slot, qvLe16(t.data(), node + 2));  // device id found in the drive list
    }
    EXPECT_EQ(0x10, t[136 + 16 + 8 * 16 + 4]);  // SAS drive: SSP target
    EXPECT_EQ(0x80, t[136 + 16 + 8 * 16 + 44 * 8 + 4]);  // slot 8 holds a SATA drive
}

TEST_F(Topology, DirectlyAttachedDrives) {
    uint32_t status = 0, length = 0;
    const std::vector<uint8_t> t = topology(1, 4096, status, length);
    ASSERT_EQ(0u, status);
    ASSERT_EQ(136u + 4 * 44, length);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(4, t[8 + 8 * i + 1]);
        const uint16_t node = qvLe16(t.data(), 8 + 8 * i + 2);
        EXPECT_EQ(136 + 44 * i, node);
        EXPECT_EQ(i, qvLe16(t.data(), node + 2));
    }
}

TEST_F(Topology, ShortBufferGetsThePrefixAndTheNeededLength) {
    uint32_t status = 0, length = 0;
    const std::vector<uint8_t> t = topology(0, 100, status, length);
    EXPECT_EQ(VK_ERR_BUFFER_TOO_SMALL, status);
    EXPECT_EQ(CTRL0_LENGTH, length);
    EXPECT_EQ(1, t[0]);
    EXPECT_EQ(136, qvLe16(t.data(), 8 + 2));
}

TEST_F(Topology, ExpanderWithoutReportGeneralHasNoPhys) {
    sim().injectStatus(0, DROV_FRAME_KEY(7), 0x2D, 1);  // the first SMP request fails
    uint32_t status = 0, length = 0;
    const std::vector<uint8_t> t = topology(0, 4096, status, length);
    EXPECT_EQ(0u, status);
    EXPECT_EQ(136u + 16, length);
    EXPECT_EQ(0, t[136 + 1]);
}


// Hardware mode behind a fake device that plays firmware and expanders, to reach what the
// simulated card never sends: more PHYs than the connection table holds, attached PHY
// identifiers beyond an expander's PHYs, and a drive seen through two ports.
class TopologyFake : public FakeDeviceTest {
protected:
    static constexpr uint64_t EXP1 = 0x500000000000E001ull;
    static constexpr uint64_t EXP2 = 0x500000000000E002ull;
    static constexpr uint64_t DRIVE_PORT0 = 0x5000000000000007ull;
    static constexpr uint64_t DRIVE_PORT1 = 0x5000000000000017ull;

    static uint8_t* buffer(const qvsas_iocpacket& p, int i) {
        return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(p.sgl[i].base));
    }
    static void putBe64(uint8_t* b, uint64_t v) {
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
    }
    static void discover(uint64_t expander, uint8_t phy, uint8_t* r) {
        if (expander == EXP1 && phy == 0) {  // the drive's second port
            r[12] = 1 << 4;
            r[15] = 0x08;
            putBe64(r + 24, DRIVE_PORT1);
        } else if (expander == EXP1 && phy == 1) {  // a second expander, claiming PHY 200 of it
            r[12] = 2 << 4;
            r[15] = 0x02;
            putBe64(r + 24, EXP2);
            r[32] = 200;
        }
    }
    void SetUp() override {
        FakeDeviceTest::SetUp();
        m_device.behaviour = [](qvsas_iocpacket& p) {
            if (p.frame[0] == 5) {
                uint32_t opcode;
                std::memcpy(&opcode, p.frame + 24, 4);
                uint8_t* d = buffer(p, 0);
                if (opcode == 0x02010000) {  // one drive with two ports
                    qvSetLe32(d, 4, 1);
                    qvSetLe16(d, 8, 7);
                    qvSetLe64(d, 8 + 8, DRIVE_PORT0);
                    qvSetLe64(d, 8 + 16, DRIVE_PORT1);
                } else if (opcode == 0x07010000) {
                    qvSetLe32(d, 0, 200);  // more PHYs than the table's 16 entries
                    qvSetLe64(d, 8, EXP1);
                    d[8 + 8] = 250;  // attached PHY identifier beyond the expander's 4 PHYs
                    d[8 + 12] = 2;
                    qvSetLe64(d, 8 + 16, DRIVE_PORT0);
                    d[8 + 16 + 12] = 1;
                    d[8 + 16 + 13] = 0x02;
                    d[8 + 32 + 11] = 0xFF;  // PHY 2: nothing attached, flagged
                }
            } else if (p.frame[0] == 7) {
                uint64_t address;
                std::memcpy(&address, p.frame + 24, 8);
                uint8_t* response = buffer(p, 0);
                const uint8_t* request = buffer(p, 1);
                if (request[1] == 0x00) response[9] = address == EXP1 ? 4 : 2;
                if (request[1] == 0x10) discover(address, request[9], response);
            }
            return 0;
        };
    }
};

TEST_F(TopologyFake, CountsFromTheFirmwareStayInsideTheirTables) {
    std::vector<uint8_t> t(4096, 0xEE);
    _VK_LIB_CMD_PARAM_T p = packet(1, 6, 0, t.data(), 4096);
    ASSERT_EQ(0u, ProcessLibCommand(&p));
    // Root, expander 1 (4 PHYs), the drive, expander 2 (2 PHYs).
    const uint32_t expLength = 136 + (16 + 32) + 44 + (16 + 16);
    ASSERT_EQ(expLength, p.dataSize);
    EXPECT_EQ(16, t[7]);                       // PHY count bounded by the table
    EXPECT_EQ(250, t[8]);
    EXPECT_EQ(136, qvLe16(t.data(), 8 + 2));
    EXPECT_EQ(1, t[8 + 16 + 4]);               // PHY 2 flagged
    for (int i = 3; i < 16; ++i) EXPECT_EQ(0, t[8 + 8 * i + 1]);
    const uint8_t* exp1 = t.data() + 136;
    EXPECT_EQ(4, exp1[1]);
    EXPECT_EQ(4, exp1[16]);                    // PHY 0: the drive
    EXPECT_EQ(184, qvLe16(exp1, 16 + 4));
    EXPECT_EQ(2, exp1[16 + 8]);                // PHY 1: expander 2
    EXPECT_EQ(228, qvLe16(exp1, 16 + 8 + 4));
    const uint8_t* drive = t.data() + 184;     // one node, two paths
    EXPECT_EQ(4, drive[0]);
    EXPECT_EQ(2, drive[1]);
    EXPECT_EQ(7, qvLe16(drive, 2));
    EXPECT_EQ(DRIVE_PORT0, qvLe64(drive, 12));
    EXPECT_EQ(DRIVE_PORT1, qvLe64(drive, 28));
    const uint8_t* exp2 = t.data() + 228;
    EXPECT_EQ(2, exp2[1]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(0, exp2[16 + 8 * i]);  // PHY 200 was not written anywhere
}

}  // namespace
}  // namespace cardlibtest
