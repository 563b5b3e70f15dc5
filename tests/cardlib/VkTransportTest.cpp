// The firmware transport and the pass-through commands against a fake device behind the OS port:
// the exact ioctl packet, and what the caller gets back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/records/PassthruRecords.h"
#include "cardlib/transport/VkTransport.h"
#include "tests/cardlib/CardlibFixture.h"

namespace cardlibtest {
namespace {

using namespace __QVK_VELTOLIB__;

template <typename T>
T frameField(const qvsas_iocpacket& p, size_t offset) {
    T v;
    std::memcpy(&v, p.frame + offset, sizeof(v));
    return v;
}

template <typename T>
void setFrameField(qvsas_iocpacket& p, size_t offset, T v) {
    std::memcpy(p.frame + offset, &v, sizeof(v));
}

uint8_t* sglBuffer(const qvsas_iocpacket& p, int i) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(p.sgl[i].base));
}

uint32_t directCmd(_VK_DCMD_INPUT_T& d) { return send(6, 3, 0, &d, sizeof(d)); }

TEST_F(FakeDeviceTest, ReadDirectCommandPacketAndShortAnswer) {
    std::string signature;
    uint32_t word2 = 0;
    m_device.behaviour = [&](qvsas_iocpacket& p) {
        // The request's data area sits 188 bytes after its header, which carries the signature.
        const char* header = reinterpret_cast<const char*>(sglBuffer(p, 0) - 188);
        signature = header + 4;
        std::memcpy(&word2, header + 16, sizeof(word2));
        std::memset(sglBuffer(p, 0), 0xAB, 8);
        setFrameField<uint32_t>(p, 20, 8);  // the firmware moved 8 bytes
        return 0;
    };
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof(buffer));
    _VK_DCMD_INPUT_T d = makeDcmd(0x01010000, VK_DIR_FROM_DEVICE, buffer, sizeof(buffer));
    d.commandWord2 = 0x12345678;
    d.mbox[0] = 7;
    d.mbox[11] = 9;
    ASSERT_EQ(0u, directCmd(d));

    ASSERT_EQ(1u, m_device.packets.size());
    const qvsas_iocpacket& p = m_device.packets[0];
    EXPECT_EQ(QVSAS_IOCTL_FIRMWARE, m_device.requests[0]);
    EXPECT_EQ(0xC1944D01UL, m_device.requests[0]);
    EXPECT_EQ(FakeDevice::FD, m_device.fds[0]);
    EXPECT_EQ(5, p.hostNo);
    EXPECT_EQ(40u, p.sglOffset);
    EXPECT_EQ(1u, p.sgeCount);
    EXPECT_EQ(0u, p.senseoff);
    EXPECT_EQ(0u, p.senseLength);
    EXPECT_EQ(5, p.frame[0]);
    EXPECT_EQ(0, p.frame[1]);
    EXPECT_EQ(1, p.frame[7]);
    EXPECT_EQ(0x10, frameField<uint16_t>(p, 16));
    EXPECT_EQ(180, frameField<uint16_t>(p, 18));
    EXPECT_EQ(16u, frameField<uint32_t>(p, 20));
    EXPECT_EQ(0x01010000u, frameField<uint32_t>(p, 24));
    EXPECT_EQ(7, p.frame[28]);
    EXPECT_EQ(9, p.frame[39]);
    EXPECT_EQ(16u, frameField<uint32_t>(p, 48));
    EXPECT_EQ(16u, uint64_t(p.sgl[0].length));
    EXPECT_EQ((uint64_t(frameField<uint32_t>(p, 44)) << 32) | frameField<uint32_t>(p, 40), uint64_t(p.sgl[0].base));
    EXPECT_EQ("MORVATH", signature);
    EXPECT_EQ(0x12345678u, word2);

    EXPECT_EQ(8u, d.dataTransferlength);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(0xAB, buffer[i]);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(0xEE, buffer[i]) << "nothing past the returned length";
    EXPECT_TRUE(logHas("SendDCMD: Entry ctrlId 0, dcmd->opcode 0x1010000"));
    EXPECT_TRUE(logHas("SendIoctl: Entry: ctrl 0, cmd 5"));
    EXPECT_TRUE(logHas("mapIOPacket: 5"));
    EXPECT_TRUE(logHas("SendIoctl: Exit: retVal 0x0"));
    EXPECT_TRUE(logHas("SendDCMD: Exit cmdStatus 0x0"));
}

TEST_F(FakeDeviceTest, WriteAndNoDataCommands) {
    std::vector<uint8_t> seen;
    m_device.behaviour = [&seen](qvsas_iocpacket& p) {
        if (p.sgeCount == 1) seen.assign(sglBuffer(p, 0), sglBuffer(p, 0) + uint64_t(p.sgl[0].length));
        return 0;
    };
    uint8_t out[4] = {1, 2, 3, 4};
    _VK_DCMD_INPUT_T w = makeDcmd(0x01020200, VK_DIR_TO_DEVICE, out, sizeof(out));
    ASSERT_EQ(0u, directCmd(w));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), seen);
    EXPECT_EQ(0x08, frameField<uint16_t>(m_device.packets[0], 16));

    _VK_DCMD_INPUT_T none = makeDcmd(0x01030200, 0, nullptr, 0);
    ASSERT_EQ(0u, directCmd(none));
    const qvsas_iocpacket& p = m_device.packets[1];
    EXPECT_EQ(0u, p.sgeCount);
    EXPECT_EQ(0, p.frame[7]);
    EXPECT_EQ(0u, uint64_t(p.sgl[0].base));
    EXPECT_EQ(0u, uint64_t(p.sgl[0].length));
}

TEST_F(FakeDeviceTest, RefusedBeforeSending) {
    uint8_t buffer[8];
    struct Row {
        const char* name;
        _VK_DCMD_INPUT_T dcmd;
        uint32_t packetSize;
        bool nullData;
        uint32_t status;
    };
    const Row rows[] = {
        {"direction without length", makeDcmd(1, VK_DIR_FROM_DEVICE, buffer, 0), 36, false, VK_ERR_BUFFER_TOO_SMALL},
        {"length without buffer", makeDcmd(1, 0, nullptr, 4), 36, false, VK_ERR_NULL_POINTER},
        {"packet smaller than the record", makeDcmd(1, 0, nullptr, 0), 35, false, VK_ERR_BUFFER_TOO_SMALL},
        {"no record", makeDcmd(1, 0, nullptr, 0), 36, true, VK_ERR_NULL_POINTER},
    };
    for (Row r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.status, send(6, 3, 0, r.nullData ? nullptr : &r.dcmd, r.packetSize));
    }
    EXPECT_TRUE(m_device.packets.empty());
    EXPECT_TRUE(logHas("SendDCMD: Exit error 0x800C"));
    EXPECT_TRUE(logHas("SendDCMD: Exit error 0x800B"));
}

TEST_F(FakeDeviceTest, DriverAndFirmwareFailures) {
    m_device.behaviour = [](qvsas_iocpacket&) {
        errno = 5;
        return -1;
    };
    uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof(buffer));
    _VK_DCMD_INPUT_T d = makeDcmd(0x01010000, VK_DIR_FROM_DEVICE, buffer, sizeof(buffer));
    EXPECT_EQ(VK_ERR_OS_CALL_FAILED, directCmd(d));
    EXPECT_TRUE(logHas("SendIoctl: Exit: retVal 0x8017, errno 0x5"));
    for (uint8_t b : buffer) EXPECT_EQ(0, b) << "the zeroed data area is what a failed read returns";

    m_device.behaviour = [](qvsas_iocpacket& p) {
        p.frame[2] = 0x0C;
        return 0;
    };
    EXPECT_EQ(0x0Cu, directCmd(d));
    EXPECT_TRUE(logHas("SendIoctl: Exit: retVal 0xC"));
}

TEST_F(FakeDeviceTest, ExtendedMailboxForApplicationsWith240Drives) {
    struct Row {
        const char* name;
        bool extLd;
        uint8_t appFlag;
        uint32_t opcode;
        uint8_t expected[4];
    };
    const Row rows[] = {
        {"info, supported", true, 1, 0x01010000, {1, 0, 0, 0}},
        {"info, controller without support", false, 1, 0x01010000, {0, 0, 0, 0}},
        {"info, application without 240 drives", true, 0, 0x01010000, {0, 0, 0, 0}},
        {"byte 2 rule", true, 1, 0x030D0100, {0, 0, 1, 0}},
        {"special rule", true, 1, 0x04070100, {2, 1, 0, 0}},
        {"other opcode", true, 1, 0x01020100, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        resetLibraryForTest();
        setOsPortForTest(&m_device);
        writeConfig("DEBUGLEVEL=0");
        ASSERT_EQ(0u, addHardwareCtrlForTest(0, 5, r.extLd, FakeDevice::FD));
        _VK_CTRL_LIST_T list;
        _VK_LIB_CMD_PARAM_T init = packet(0, 0, 0, &list, sizeof(list));
        init.flags = r.appFlag;  // stored on every InitLib, initialised or not
        ASSERT_EQ(0u, ProcessLibCommand(&init));
        m_device.packets.clear();
        uint8_t buffer[8];
        _VK_DCMD_INPUT_T d = makeDcmd(r.opcode, VK_DIR_FROM_DEVICE, buffer, sizeof(buffer));
        d.mbox[2] = r.opcode == 0x04070100 ? 5 : 0;
        ASSERT_EQ(0u, directCmd(d));
        ASSERT_EQ(1u, m_device.packets.size());
        EXPECT_EQ(0, std::memcmp(r.expected, m_device.packets[0].frame + 28, 4));
    }
}

TEST_F(FakeDeviceTest, MapRefusesFramesItCannotCarry) {
    struct Row {
        const char* name;
        uint8_t cmd;
        uint8_t sgeCount;
        uint32_t status;
    };
    const Row rows[] = {
        {"abort frame", 6, 0, VK_ERR_INVALID_CMD},
        {"frame code 0", 0, 0, VK_ERR_INVALID_CMD},
        {"more entries than the packet holds", 5, 17, VK_ERR_INVALID_PARAM},
        {"entries past the frame's end", 3, 7, VK_ERR_INVALID_PARAM},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> bytes(QFI_DATA_OFFSET, 0);
        auto* request = reinterpret_cast<_QFI_IOCTL*>(bytes.data());
        request->frame[0] = r.cmd;
        request->frame[7] = r.sgeCount;
        EXPECT_EQ(r.status, SendIoctl(0, request, static_cast<uint32_t>(bytes.size())));
    }
    EXPECT_TRUE(m_device.packets.empty());
    EXPECT_TRUE(logHas("mapIOPacket: default hit!! Invalid cmd 0x6"));
}

std::vector<uint8_t> scsiRequest(uint8_t targetType, uint16_t timeout, uint8_t direction, uint32_t dataSize) {
    std::vector<uint8_t> buf(sizeof(_VK_SCSI_PASSTHRU_T) + dataSize, 0);
    auto* r = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(buf.data());
    r->target = 0x0203;
    r->targetType = targetType;
    r->lun = 1;
    r->direction = direction;
    r->timeout = timeout;
    r->cdbLength = 6;
    r->cdb[0] = 0x12;
    r->cdb[4] = static_cast<uint8_t>(dataSize);
    r->dataSize = dataSize;
    return buf;
}

TEST_F(FakeDeviceTest, ScsiPassthroughFrameAndAnswer) {
    m_device.behaviour = [](qvsas_iocpacket& p) {
        std::memset(sglBuffer(p, 0), 0x5A, 96);
        setFrameField<uint32_t>(p, 20, 96);
        uint8_t* sense = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(frameField<uint64_t>(p, p.senseoff)));
        sense[0] = 0x70;
        sense[2] = 0x06;
        p.frame[3] = 0x02;  // CHECK CONDITION
        return 0;
    };
    std::vector<uint8_t> buf = scsiRequest(1, 0, VK_DIR_FROM_DEVICE, 512);
    ASSERT_EQ(0u, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size())));
    const qvsas_iocpacket& p = m_device.packets.at(0);
    EXPECT_EQ(4, p.frame[0]) << "byte 2 = 1 addresses a physical drive";
    EXPECT_EQ(32, p.frame[1]);
    EXPECT_EQ(0x03, p.frame[4]) << "low byte of the target";
    EXPECT_EQ(1, p.frame[5]);
    EXPECT_EQ(6, p.frame[6]);
    EXPECT_EQ(180, frameField<uint16_t>(p, 18)) << "timeout 0 means 180 s";
    EXPECT_EQ(0x10, frameField<uint16_t>(p, 16));
    EXPECT_EQ(0x12, p.frame[32]);
    EXPECT_EQ(48u, p.sglOffset);
    EXPECT_EQ(24u, p.senseoff);
    EXPECT_EQ(32u, p.senseLength);
    EXPECT_EQ(512u, uint64_t(p.sgl[0].length));

    const auto* r = reinterpret_cast<const _VK_SCSI_PASSTHRU_T*>(buf.data());
    EXPECT_EQ(96u, r->dataSize);
    EXPECT_EQ(0x02, r->scsiStatus);
    EXPECT_EQ(0x70, r->sense[0]);
    EXPECT_EQ(0x06, r->sense[2]);
    EXPECT_EQ(0x5A, buf[64 + 95]);
    EXPECT_EQ(0x00, buf[64 + 96]);
    EXPECT_TRUE(logHas("SendDCDB: QFI IOCTL LEN : 700, psp->datasize : 512"));
    EXPECT_TRUE(logHas("mapIOPacket: pIoc->senseoff 24, sense Cnt 32"));

    buf = scsiRequest(0, 30, VK_DIR_FROM_DEVICE, 16);
    m_device.behaviour = nullptr;
    ASSERT_EQ(0u, send(6, 0, 0, buf.data(), static_cast<uint32_t>(buf.size())));
    EXPECT_EQ(3, m_device.packets.at(1).frame[0]) << "any other byte 2 addresses a logical drive";
    EXPECT_EQ(30, frameField<uint16_t>(m_device.packets.at(1), 18));
}

TEST_F(FakeDeviceTest, PassthroughSizeChecks) {
    struct Row {
        const char* name;
        uint8_t cmd;
        std::vector<uint8_t> buffer;
        uint32_t packetSize;
        uint32_t status;
    };
    std::vector<uint8_t> scsi = scsiRequest(1, 0, VK_DIR_FROM_DEVICE, 32);
    std::vector<uint8_t> longCdb = scsiRequest(1, 0, 0, 0);
    longCdb[11] = 17;
    std::vector<uint8_t> smp(24 + 8, 0);
    reinterpret_cast<_VK_SMP_PASSTHRU_T*>(smp.data())->responseLen = 8;
    reinterpret_cast<_VK_SMP_PASSTHRU_T*>(smp.data())->requestLen = 8;
    std::vector<uint8_t> stp(40 + 20 + 512, 0);
    reinterpret_cast<_VK_STP_PASSTHRU_T*>(stp.data())->responseLen = 20;
    reinterpret_cast<_VK_STP_PASSTHRU_T*>(stp.data())->dataLen = 0xFFFFFFF0u;  // sum wraps in 32 bits
    const Row rows[] = {
        {"SCSI header short", 0, scsi, 63, VK_ERR_BUFFER_TOO_SMALL},
        {"SCSI data area beyond the buffer", 0, scsi, 64 + 31, VK_ERR_BUFFER_TOO_SMALL},
        {"SCSI CDB longer than 16", 0, longCdb, 64, VK_ERR_INVALID_PARAM},
        {"SMP header short", 1, smp, 23, VK_ERR_BUFFER_TOO_SMALL},
        {"SMP request beyond the buffer", 1, smp, 24 + 8, VK_ERR_BUFFER_TOO_SMALL},
        {"STP header short", 2, stp, 39, VK_ERR_BUFFER_TOO_SMALL},
        {"STP areas beyond the buffer", 2, stp, static_cast<uint32_t>(stp.size()), VK_ERR_BUFFER_TOO_SMALL},
    };
    for (Row r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.status, send(6, r.cmd, 0, r.buffer.data(), r.packetSize));
        EXPECT_EQ(VK_ERR_NULL_POINTER, send(6, r.cmd, 0, nullptr, 4096));
    }
    EXPECT_TRUE(m_device.packets.empty()) << "nothing reaches the driver";
}

TEST_F(FakeDeviceTest, SmpAndStpEntries) {
    std::vector<uint8_t> smp(24 + 16 + 8, 0);
    auto* s = reinterpret_cast<_VK_SMP_PASSTHRU_T*>(smp.data());
    s->sasAddress = 0x5000000000000001ull;
    s->direction = VK_DIR_FROM_DEVICE;
    s->responseLen = 16;
    s->requestLen = 0;
    ASSERT_EQ(0u, send(6, 1, 0, smp.data(), static_cast<uint32_t>(smp.size())));
    EXPECT_EQ(0u, m_device.packets.at(0).sgeCount) << "zero request length: no entry";
    EXPECT_EQ(7, m_device.packets.at(0).frame[0]);
    EXPECT_EQ(32u, m_device.packets.at(0).sglOffset);
    EXPECT_EQ(0x5000000000000001ull, frameField<uint64_t>(m_device.packets.at(0), 24));

    s->requestLen = 8;
    smp[24 + 16] = 0x40;
    std::vector<uint8_t> request;
    m_device.behaviour = [&request](qvsas_iocpacket& p) {
        request.assign(sglBuffer(p, 1), sglBuffer(p, 1) + uint64_t(p.sgl[1].length));
        return 0;
    };
    ASSERT_EQ(0u, send(6, 1, 0, smp.data(), static_cast<uint32_t>(smp.size())));
    EXPECT_EQ(2u, m_device.packets.at(1).sgeCount);
    EXPECT_EQ(16u, uint64_t(m_device.packets.at(1).sgl[0].length));
    ASSERT_EQ(8u, request.size());
    EXPECT_EQ(0x40, request[0]);

    std::vector<uint8_t> stp(40 + 20 + 512, 0);
    auto* t = reinterpret_cast<_VK_STP_PASSTHRU_T*>(stp.data());
    t->targetId = 9;
    t->direction = VK_DIR_FROM_DEVICE;
    t->stpFlags = 0xA5A5;
    t->fis[2] = 0xEC;
    t->responseLen = 20;
    t->dataLen = 512;
    m_device.behaviour = nullptr;
    ASSERT_EQ(0u, send(6, 2, 0, stp.data(), static_cast<uint32_t>(stp.size())));
    const qvsas_iocpacket& p = m_device.packets.at(2);
    EXPECT_EQ(8, p.frame[0]);
    EXPECT_EQ(9, p.frame[4]);
    EXPECT_EQ(0xEC, p.frame[26]);
    EXPECT_EQ(0xA5A5u, frameField<uint32_t>(p, 44));
    EXPECT_EQ(48u, p.sglOffset);
    EXPECT_EQ(2u, p.sgeCount);
    EXPECT_EQ(20u, uint64_t(p.sgl[0].length));
    EXPECT_EQ(512u, uint64_t(p.sgl[1].length));
}

}  // namespace
}  // namespace cardlibtest
