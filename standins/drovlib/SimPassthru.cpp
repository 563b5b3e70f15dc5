// Pass-through targets of the simulated firmware: SCSI INQUIRY (standard data and the vital
// product data pages of drives and enclosure-services devices), TEST UNIT READY, READ(10) of a
// drive's block 0 and REQUEST SENSE; SMP REPORT GENERAL on expanders; ATA IDENTIFY DEVICE on SATA
// drives, through STP or wrapped in ATA PASS-THROUGH(12).
#include <algorithm>
#include <cstring>

#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr uint8_t SCSI_TEST_UNIT_READY = 0x00;
constexpr uint8_t SCSI_INQUIRY = 0x12;
constexpr uint8_t SCSI_REQUEST_SENSE = 0x03;
constexpr uint8_t SCSI_READ10 = 0x28;
constexpr uint8_t SCSI_ATA_PASSTHROUGH12 = 0xA1;
constexpr size_t INQUIRY_MAX = 512;
// Standard INQUIRY: the FRU text of the OEM vendor's drives at bytes 114 to 125.
constexpr size_t INQUIRY_STANDARD = 128;
constexpr size_t INQUIRY_FRU = 114;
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

void putBe(uint8_t* p, size_t width, uint32_t v) {
    for (size_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

const Enclosure* sesDevice(const Controller& c, uint8_t target) {
    for (const Enclosure& e : c.enclosures)
        if (e.deviceId == target) return &e;
    return nullptr;
}

// Vendor pages: drives answer B1h (rotation rate) and DCh (SKU and manufacture date); enclosure-
// services devices 01h (SKU and serial number, where the enclosure's line keeps it) and C3h
// (zoning). 0 when the page is not theirs.
size_t vendorPage(const Drive* d, const Enclosure* e, uint8_t page, uint8_t* out) {
    out[1] = page;
    if (d != nullptr && page == 0xB1) {
        out[3] = 0x3C;
        putBe(out + 4, 2, d->rotationRate);
        return 64;
    }
    if (d != nullptr && page == 0xDC) {
        putBe(out + 2, 2, 288);
        putBe(out + 246, 4, d->mfgYear);
        putBe(out + 250, 2, d->mfgMonth);
        putBe(out + 252, 2, d->mfgDay);
        std::memcpy(out + 262, d->sku.data(), std::min<size_t>(d->sku.size(), 24));
        return 292;
    }
    if (e != nullptr && page == 0x01) {
        out[3] = 60;
        padded(out + 8, 8, e->sku);
        // A KLX module keeps its six-character serial number in bytes 26-31; a chassis its
        // twelve-character one in bytes 20-31.
        if (isKlxModule(*e))
            padded(out + 26, 6, e->serialNo);
        else
            padded(out + 20, 12, e->serialNo);
        return 64;
    }
    if (e != nullptr && page == 0xC3) {
        out[3] = 12;
        std::memcpy(out + 8, e->zoning.data(), std::min<size_t>(e->zoning.size(), 4));
        return 16;
    }
    return 0;
}

// Standard data, or the supported-pages (00h), serial (80h), identification (83h) and vendor pages.
uint8_t inquiry(ScsiContext& ctx) {
    const bool evpd = ctx.cdbLength > 1 && (ctx.cdb[1] & 0x01);
    const uint8_t page = ctx.cdbLength > 2 ? ctx.cdb[2] : 0;
    uint8_t out[INQUIRY_MAX] = {};
    size_t length = 0;
    const Drive* d = ctx.physical ? findDrive(ctx.ctrl, ctx.target) : nullptr;
    const Enclosure* e = ctx.physical && d == nullptr ? sesDevice(ctx.ctrl, ctx.target) : nullptr;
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
        if (d != nullptr) padded(out + INQUIRY_FRU, 12, "FRU" + d->serial);
        length = INQUIRY_STANDARD;
    } else if (page == 0x00) {
        const uint8_t drivePages[] = {0x00, 0x80, 0x83, 0xB1, 0xDC};
        const uint8_t sesPages[] = {0x00, 0x01, 0x80, 0x83, 0xC3};
        const uint8_t plainPages[] = {0x00, 0x80, 0x83};
        const uint8_t* pages = d != nullptr ? drivePages : e != nullptr ? sesPages : plainPages;
        const size_t count = d != nullptr ? sizeof drivePages : e != nullptr ? sizeof sesPages : sizeof plainPages;
        out[1] = 0x00;
        out[3] = static_cast<uint8_t>(count);
        std::memcpy(out + 4, pages, count);
        length = 4 + count;
    } else if (page == 0x80) {
        out[1] = 0x80;
        out[3] = static_cast<uint8_t>(std::min<size_t>(serial.size(), 40));
        std::memcpy(out + 4, serial.data(), out[3]);
        length = 4 + out[3];
    } else if (page == 0x83 && !ctx.physical && findLd(ctx.ctrl, ctx.target) != nullptr) {
        uint8_t ldPage[64];
        buildLdPage83(ctx.ctrl, *findLd(ctx.ctrl, ctx.target), ldPage);
        length = 4 + size_t(ldPage[3]);
        std::memcpy(out, ldPage, length);
    } else if (page == 0x83) {
        out[1] = 0x83;
        out[3] = 12;
        out[4] = 0x01;  // binary
        out[5] = 0x03;  // NAA
        out[7] = 8;
        for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<uint8_t>(naa >> (56 - 8 * i));
        length = 16;
    } else if ((length = vendorPage(d, e, page, out)) == 0) {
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

// 512 bytes of IDENTIFY DEVICE data (ATA strings swap the bytes of each word).
void buildIdentify(const Drive* d, uint8_t (&id)[512]) {
    std::memset(id, 0, sizeof id);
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
}

// IDENTIFY DEVICE through STP, with a D2H FIS.
uint8_t identifyDevice(StpContext& ctx) {
    uint8_t id[512];
    buildIdentify(findDrive(ctx.ctrl, ctx.target), id);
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

// IDENTIFY DEVICE wrapped in ATA PASS-THROUGH(12) (command byte 9) to a SATA drive: 512 bytes.
uint8_t ataPassthrough(ScsiContext& ctx) {
    const Drive* d = ctx.physical ? findDrive(ctx.ctrl, ctx.target) : nullptr;
    if (d == nullptr || !d->sata || ctx.cdbLength < 12 || ctx.cdb[9] != ATA_IDENTIFY_DEVICE)
        return ctx.checkCondition(0x05, 0x20, 0x00);
    uint8_t id[512];
    buildIdentify(d, id);
    const uint32_t n = std::min<uint32_t>(sizeof(id), ctx.data.size);
    std::memcpy(ctx.data.data, id, n);
    ctx.returned = n;
    return 0;
}

// READ(10) of block 0: an MBR whose bootable entry is the drive's boot partition.
uint8_t readBlockZero(ScsiContext& ctx) {
    const Drive* d = ctx.physical ? findDrive(ctx.ctrl, ctx.target) : nullptr;
    if (d == nullptr || ctx.cdbLength < 10 || ctx.cdb[2] != 0 || ctx.cdb[3] != 0 || ctx.cdb[4] != 0 || ctx.cdb[5] != 0)
        return ctx.checkCondition(0x05, 0x21, 0x00);
    std::memset(ctx.data.data, 0, ctx.data.size);
    if (ctx.data.size >= 512) {
        ctx.data.data[510] = 0x55;
        ctx.data.data[511] = 0xAA;
        if (d->bootPartition >= 0) ctx.data.data[446 + 16 * d->bootPartition] = 0x80;
    }
    ctx.returned = ctx.data.size;
    return 0;
}

// REQUEST SENSE: a drive's self test in progress (not ready, 04h/09h) for as many requests as
// the test runs, then its result (hardware error 40h/81h for a failing one) once, then no sense.
uint8_t requestSense(ScsiContext& ctx) {
    const Drive* d = ctx.physical ? findDrive(ctx.ctrl, ctx.target) : nullptr;
    if (d == nullptr) return ctx.checkCondition(0x05, 0x20, 0x00);
    uint8_t sense[20] = {};
    sense[0] = 0x70;
    sense[7] = 12;
    CmdState& s = cmdState(ctx.ctrl);
    auto it = s.selfTests.find(d->deviceId);
    if (it != s.selfTests.end()) {
        if (it->second.polls > 0) {
            --it->second.polls;
            sense[2] = 0x02;
            sense[12] = 0x04;
            sense[13] = 0x09;
        } else {
            if (it->second.fails) {
                sense[2] = 0x04;
                sense[12] = 0x40;
                sense[13] = 0x81;
            }
            s.selfTests.erase(it);
        }
    }
    const size_t n = std::min<size_t>({sizeof sense, ctx.cdbLength > 4 ? ctx.cdb[4] : sizeof sense, ctx.data.size});
    std::memcpy(ctx.data.data, sense, n);
    ctx.returned = static_cast<uint32_t>(n);
    return 0;
}

const ScsiRow SCSI_ROWS[] = {{SCSI_TEST_UNIT_READY, &testUnitReady}, {SCSI_INQUIRY, &inquiry},
                             {SCSI_READ10, &readBlockZero},          {SCSI_REQUEST_SENSE, &requestSense},
                             {SCSI_ATA_PASSTHROUGH12, &ataPassthrough}};
const ScsiRegistrar scsiRegistrar(SCSI_ROWS);
const SmpRow SMP_ROWS[] = {{SMP_REPORT_GENERAL, &reportGeneral}};
const SmpRegistrar smpRegistrar(SMP_ROWS);
const StpRow STP_ROWS[] = {{ATA_IDENTIFY_DEVICE, &identifyDevice}};
const StpRegistrar stpRegistrar(STP_ROWS);

}  // namespace
}  // namespace drovsim
