// Pass-through targets of the simulated firmware: SCSI INQUIRY and TEST UNIT READY on drives
// and logical drives, SMP REPORT GENERAL on expanders, ATA IDENTIFY DEVICE on SATA drives.
#include <algorithm>
#include <cstring>

#include "standins/drovlib/SimRegistry.h"

namespace drovsim {
namespace {

constexpr uint8_t SCSI_TEST_UNIT_READY = 0x00;
constexpr uint8_t SCSI_INQUIRY = 0x12;
constexpr uint8_t SMP_REPORT_GENERAL = 0x00;
constexpr uint8_t ATA_IDENTIFY_DEVICE = 0xEC;

void padded(uint8_t* dst, size_t width, const std::string& text) {
    std::memset(dst, ' ', width);
    std::memcpy(dst, text.data(), std::min(width, text.size()));
}

uint8_t testUnitReady(ScsiContext& ctx) {
    ctx.returned = 0;
    return 0;
}

// Standard data, or the supported-pages (00h), serial (80h) and identification (83h) pages.
uint8_t inquiry(ScsiContext& ctx) {
    const bool evpd = ctx.cdbLength > 1 && (ctx.cdb[1] & 0x01);
    const uint8_t page = ctx.cdbLength > 2 ? ctx.cdb[2] : 0;
    uint8_t out[96] = {};
    size_t length = 0;
    const Drive* d = ctx.physical ? findDrive(ctx.ctrl, ctx.target) : nullptr;
    const std::string vendor = d ? d->vendor : "SIMRAID";
    const std::string product = d ? d->product : "SIM-VIRTUAL";
    const std::string serial = d ? d->serial : ctx.ctrl.serialNo + "-LD" + std::to_string(ctx.target);
    const uint64_t naa = d ? d->sasAddress : (ctx.ctrl.sasAddress | 0x0200000000000000ull) + ctx.target;
    if (!evpd) {
        if (page != 0) return ctx.checkCondition(0x05, 0x24, 0x00);
        out[2] = 0x05;
        out[3] = 0x02;
        out[4] = 91;
        padded(out + 8, 8, vendor);
        padded(out + 16, 16, product);
        padded(out + 32, 4, d ? d->revision : "1.00");
        length = 96;
    } else if (page == 0x00) {
        const uint8_t pages[] = {0x00, 0x80, 0x83};
        out[1] = 0x00;
        out[3] = sizeof(pages);
        std::memcpy(out + 4, pages, sizeof(pages));
        length = 4 + sizeof(pages);
    } else if (page == 0x80) {
        out[1] = 0x80;
        out[3] = static_cast<uint8_t>(std::min<size_t>(serial.size(), 40));
        std::memcpy(out + 4, serial.data(), out[3]);
        length = 4 + out[3];
    } else if (page == 0x83) {
        out[1] = 0x83;
        out[3] = 12;
        out[4] = 0x01;  // binary
        out[5] = 0x03;  // NAA
        out[7] = 8;
        for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<uint8_t>(naa >> (56 - 8 * i));
        length = 16;
    } else {
        return ctx.checkCondition(0x05, 0x24, 0x00);
    }
    const size_t allocation = ctx.cdbLength > 4 ? (size_t(ctx.cdb[3]) << 8 | ctx.cdb[4]) : length;
    const size_t n = std::min({length, allocation, size_t(ctx.data.size)});
    std::memcpy(ctx.data.data, out, n);
    ctx.returned = static_cast<uint32_t>(n);
    return 0;
}

uint8_t reportGeneral(SmpContext& ctx) {
    uint8_t out[28] = {};
    out[0] = 0x41;
    out[1] = SMP_REPORT_GENERAL;
    out[3] = 6;  // dwords that follow
    uint8_t phys = 0;
    for (const Enclosure& e : ctx.ctrl.enclosures)
        if (e.sasAddress == ctx.sasAddress) phys = static_cast<uint8_t>(std::min<int>(e.slots + 4, 255));
    out[9] = phys;
    const uint32_t n = std::min<uint32_t>(sizeof(out), ctx.response.size);
    std::memcpy(ctx.response.data, out, n);
    ctx.returned = n;
    return FW_OK;
}

// 512 bytes of IDENTIFY DEVICE data (ATA strings swap the bytes of each word) and a D2H FIS.
uint8_t identifyDevice(StpContext& ctx) {
    const Drive* d = findDrive(ctx.ctrl, ctx.target);
    uint8_t id[512] = {};
    auto ataString = [&](size_t word, size_t words, const std::string& s) {
        uint8_t* p = id + 2 * word;
        padded(p, 2 * words, s);
        for (size_t i = 0; i < 2 * words; i += 2) std::swap(p[i], p[i + 1]);
    };
    ataString(10, 10, d->serial);
    ataString(23, 4, d->revision);
    ataString(27, 20, d->product);
    const uint64_t blocks = d->rawBlocks;
    for (int i = 0; i < 4; ++i) {
        id[200 + 2 * i] = static_cast<uint8_t>(blocks >> (16 * i));
        id[201 + 2 * i] = static_cast<uint8_t>(blocks >> (16 * i + 8));
    }
    const uint32_t n = std::min<uint32_t>(sizeof(id), ctx.data.size);
    std::memcpy(ctx.data.data, id, n);
    ctx.returned = n;
    if (ctx.response.size >= 3) {
        std::memset(ctx.response.data, 0, ctx.response.size);
        ctx.response.data[0] = 0x34;  // device-to-host register FIS
        ctx.response.data[2] = 0x50;  // ready, seek complete
    }
    return FW_OK;
}

const ScsiRow SCSI_ROWS[] = {{SCSI_TEST_UNIT_READY, &testUnitReady}, {SCSI_INQUIRY, &inquiry}};
const ScsiRegistrar scsiRegistrar(SCSI_ROWS);
const SmpRow SMP_ROWS[] = {{SMP_REPORT_GENERAL, &reportGeneral}};
const SmpRegistrar smpRegistrar(SMP_ROWS);
const StpRow STP_ROWS[] = {{ATA_IDENTIFY_DEVICE, &identifyDevice}};
const StpRegistrar stpRegistrar(STP_ROWS);

}  // namespace
}  // namespace drovsim
