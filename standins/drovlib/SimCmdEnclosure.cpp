// Enclosure commands of the simulated firmware: the SES pages of each enclosure's services
// device (Configuration 01h, Enclosure Status / Control 02h, Threshold In / Out 05h) through
// RECEIVE DIAGNOSTIC RESULTS and SEND DIAGNOSTIC, and the firmware's locate command.
#include <algorithm>
#include <cstring>

#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr uint8_t SCSI_RECEIVE_DIAGNOSTIC = 0x1C;
constexpr uint8_t SCSI_SEND_DIAGNOSTIC = 0x1D;
constexpr uint8_t PAGE_CONFIGURATION = 0x01;
constexpr uint8_t PAGE_STATUS = 0x02;
constexpr uint8_t PAGE_THRESHOLD = 0x05;
constexpr uint8_t PAGE_STRING = 0x04;
// The string-in page: 242 bytes; service tag, asset tag and asset name at 43, 55 and 67 (10, 10
// and 32 bytes). The string-out page carries string-in bytes 33 to 132 from its byte 5, so the
// same fields sit at 15, 27 and 39.
constexpr size_t STRING_IN_SIZE = 242;
constexpr size_t STRING_OUT_SIZE = 105;
struct StringField {
    std::string Enclosure::*text;
    size_t inAt, width;
};
const StringField STRING_FIELDS[] = {
    {&Enclosure::serviceTag, 43, 10}, {&Enclosure::assetTag, 55, 10}, {&Enclosure::assetName, 67, 32}};
constexpr size_t STRING_SHIFT = 33 - 5;
constexpr uint8_t SES_OK = 1;
constexpr uint8_t SES_NOT_INSTALLED = 5;
constexpr uint8_t SES_NOT_AVAILABLE = 7;
constexpr uint8_t SELECT = 0x80;
constexpr uint8_t REQUEST_ON = 0x10;  // byte 3 of a power supply or cooling control element
constexpr uint8_t REQUEST_MUTE = 0x40;  // byte 3 of an audible alarm control element
constexpr uint8_t REQUEST_IDENT = 0x02;  // byte 2 of a device slot control element

// The element types an enclosure lists, in page order, with their counts.
struct TypeCount {
    uint8_t type;
    size_t count;
    const char* text;
};

std::vector<TypeCount> typesOf(const Enclosure& e) {
    std::vector<TypeCount> t = {{0x01, e.slots, "Drive Slots"}};
    if (!e.powerSupplies.empty()) t.push_back({0x02, e.powerSupplies.size(), "Power Supplies"});
    if (!e.fans.empty()) t.push_back({0x03, e.fans.size(), "Cooling Fans"});
    if (!e.tempSensors.empty()) t.push_back({0x04, e.tempSensors.size(), "Temperature Sensors"});
    if (!e.alarms.empty()) t.push_back({0x06, e.alarms.size(), "Audible Alarm"});
    if (!e.sims.empty()) t.push_back({0x07, e.sims.size(), "Enclosure Services Controller"});
    if (!e.currentSensors.empty()) t.push_back({0x13, e.currentSensors.size(), "Current Sensors"});
    return t;
}

Enclosure* enclosureOf(Controller& c, uint8_t target) {
    for (Enclosure& e : c.enclosures)
        if (static_cast<uint8_t>(e.deviceId) == target) return &e;
    return nullptr;
}

void finishPage(std::vector<uint8_t>& page) { putBe16(page.data(), 2, static_cast<uint16_t>(page.size() - 4)); }

void putGeneration(std::vector<uint8_t>& page, uint32_t generation) {
    for (int i = 0; i < 4; ++i) page[4 + i] = static_cast<uint8_t>(generation >> (24 - 8 * i));
}

// The vendor-specific part of the enclosure descriptor, from page byte 48: the mode byte, the type
// text at 49 (32 bytes), the part number at 81 (9), the kernel revision at 91 (4) and the firmware
// version at 95 (4).
constexpr size_t VENDOR_CONFIG_SIZE = 51;

std::vector<uint8_t> configurationPage(Controller& c, const Enclosure& e) {
    const std::vector<TypeCount> types = typesOf(e);
    const size_t vendor = e.hasVendorConfig ? VENDOR_CONFIG_SIZE : 0;
    std::vector<uint8_t> p(48 + vendor, 0);
    p[0] = PAGE_CONFIGURATION;
    putGeneration(p, enclState(c, e).generation);
    p[8] = 0x11;  // one process, relative id 1
    p[10] = static_cast<uint8_t>(types.size());
    p[11] = static_cast<uint8_t>(36 + vendor);  // enclosure descriptor length
    putBe64(p.data(), 12, e.sasAddress);
    putText(p.data(), 20, 8, e.vendor);
    putText(p.data(), 28, 16, e.product);
    putText(p.data(), 44, 4, "0001");
    if (e.hasVendorConfig) {
        p[48] = e.vendorConfig.mode;
        putText(p.data(), 49, 32, e.vendorConfig.type);
        putText(p.data(), 81, 9, e.vendorConfig.part);
        putText(p.data(), 91, 4, e.vendorConfig.kernelRevision);
        putText(p.data(), 95, 4, e.vendorConfig.firmwareVersion);
    }
    for (const TypeCount& t : types) {
        const uint8_t hdr[4] = {t.type, static_cast<uint8_t>(t.count), 0, static_cast<uint8_t>(std::strlen(t.text))};
        p.insert(p.end(), hdr, hdr + 4);
    }
    for (const TypeCount& t : types) p.insert(p.end(), t.text, t.text + std::strlen(t.text));
    finishPage(p);
    return p;
}

std::vector<uint8_t> statusPage(Controller& c, const Enclosure& e) {
    EnclState& s = enclState(c, e);
    std::vector<uint8_t> p(8, 0);
    p[0] = PAGE_STATUS;
    putGeneration(p, s.generation);
    bool critical = false, nonCritical = false;
    auto add = [&](uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
        const uint8_t el[4] = {b0, b1, b2, b3};
        p.insert(p.end(), el, el + 4);
        critical = critical || (b0 & 0x0F) == 2 || (b0 & 0x0F) == 4;
        nonCritical = nonCritical || (b0 & 0x0F) == 3;
    };
    for (const TypeCount& t : typesOf(e)) {
        add(0, 0, 0, 0);  // overall element
        for (size_t i = 0; i < t.count; ++i) {
            switch (t.type) {
                case 0x01: {
                    bool present = false;
                    for (const Drive& d : c.drives) present = present || (d.enclDeviceId == e.deviceId && d.slot == i);
                    add(present ? SES_OK : SES_NOT_INSTALLED, 0, s.slotIdent[i] ? REQUEST_IDENT : 0, 0);
                    break;
                }
                case 0x02:
                    add(s.psOff[i] ? SES_NOT_AVAILABLE : e.powerSupplies[i], 0, 0, s.psOff[i] ? 0 : REQUEST_ON);
                    break;
                case 0x03:
                    add(s.fanOff[i] ? SES_NOT_AVAILABLE : e.fans[i], 0, 0, s.fanOff[i] ? 0 : 0x03);
                    break;
                case 0x04:
                    add(e.tempSensors[i], 0, static_cast<uint8_t>(e.temperatures[i] + 20), 0);
                    break;
                case 0x06: add(e.alarms[i], 0, 0, s.alarmMuted ? REQUEST_MUTE : 0); break;
                case 0x13: add(e.currentSensors[i], 0, 0, 0); break;
                default: add(e.sims[i], 0, 0, 0); break;
            }
        }
    }
    p[1] = static_cast<uint8_t>((critical ? 0x02 : 0) | (nonCritical ? 0x04 : 0));
    finishPage(p);
    return p;
}

std::vector<uint8_t> thresholdPage(Controller& c, const Enclosure& e) {
    EnclState& s = enclState(c, e);
    std::vector<uint8_t> p(8, 0);
    p[0] = PAGE_THRESHOLD;
    putGeneration(p, s.generation);
    auto add = [&](const Thresholds& t) {
        const uint8_t el[4] = {t.highCritical, t.highWarning, t.lowWarning, t.lowCritical};
        p.insert(p.end(), el, el + 4);
    };
    for (const TypeCount& t : typesOf(e)) {
        if (t.type == 0x04) {
            add(s.overallThresholds);
            for (size_t i = 0; i < t.count; ++i) add(s.thresholds[i]);
        } else if (t.type == 0x13) {
            add(Thresholds{0, 0, 0, 0});
            for (size_t i = 0; i < t.count; ++i) {
                const auto n = static_cast<uint8_t>(i);
                add(Thresholds{static_cast<uint8_t>(200 + n), static_cast<uint8_t>(150 + n),
                               static_cast<uint8_t>(10 + n), static_cast<uint8_t>(5 + n)});
            }
        } else {
            p.insert(p.end(), 4 * (t.count + 1), 0);
        }
    }
    finishPage(p);
    return p;
}

std::vector<uint8_t> stringInPage(const Enclosure& e) {
    std::vector<uint8_t> p(STRING_IN_SIZE, 0);
    p[0] = PAGE_STRING;
    putBe16(p.data(), 2, static_cast<uint16_t>(STRING_IN_SIZE - 4));
    for (const StringField& f : STRING_FIELDS)
        std::memcpy(p.data() + f.inAt, (e.*f.text).data(), std::min(f.width, (e.*f.text).size()));
    struct Pair {
        const std::vector<std::string>* texts;
        size_t first, second, width;
    } const pairs[] = {{&e.moduleFirmware, 16, 20, 4}, {&e.moduleSkus, 145, 154, 9}, {&e.powerSupplySkus, 174, 183, 9}};
    for (const Pair& pair : pairs)
        for (size_t i = 0; i < pair.texts->size() && i < 2; ++i) {
            const std::string& t = (*pair.texts)[i];
            std::memcpy(p.data() + (i == 0 ? pair.first : pair.second), t.data(), std::min(pair.width, t.size()));
        }
    return p;
}

void applyStringOut(Enclosure& e, const uint8_t* page) {
    for (const StringField& f : STRING_FIELDS) {
        const char* at = reinterpret_cast<const char*>(page + f.inAt - STRING_SHIFT);
        e.*f.text = std::string(at, strnlen(at, f.width));
    }
}

// SEND DIAGNOSTIC to a drive: a background short self test (self-test code 1) starts.
uint8_t driveSelfTest(ScsiContext& ctx) {
    const Drive* d = ctx.physical ? findDrive(ctx.ctrl, ctx.target) : nullptr;
    if (d == nullptr || (ctx.cdb[1] >> 5) != 1) return ctx.checkCondition(0x05, 0x24, 0x00);
    CmdState& s = cmdState(ctx.ctrl);
    s.selfTests[d->deviceId] = s.selfTestSetup[d->deviceId];
    ctx.returned = 0;
    return 0;
}

uint8_t receiveDiagnostic(ScsiContext& ctx) {
    Enclosure* e = ctx.physical ? enclosureOf(ctx.ctrl, ctx.target) : nullptr;
    if (e == nullptr || ctx.cdbLength < 6) return ctx.checkCondition(0x05, 0x20, 0x00);
    if ((ctx.cdb[1] & 0x01) == 0) return ctx.checkCondition(0x05, 0x24, 0x00);  // page code valid bit
    std::vector<uint8_t> page;
    switch (ctx.cdb[2]) {
        case PAGE_CONFIGURATION: page = configurationPage(ctx.ctrl, *e); break;
        case PAGE_STATUS: page = statusPage(ctx.ctrl, *e); break;
        case PAGE_THRESHOLD: page = thresholdPage(ctx.ctrl, *e); break;
        case PAGE_STRING: page = stringInPage(*e); break;
        default: return ctx.checkCondition(0x05, 0x24, 0x00);
    }
    const size_t allocation = (size_t(ctx.cdb[3]) << 8) | ctx.cdb[4];
    const size_t n = std::min({page.size(), allocation, size_t(ctx.data.size)});
    std::memcpy(ctx.data.data, page.data(), n);
    ctx.returned = static_cast<uint32_t>(n);
    return 0;
}

// Applies an Enclosure Control page: elements with the select bit change; a selected overall
// element applies to every element of its type.
void applyControl(Controller& c, Enclosure& e, const uint8_t* page, size_t length) {
    EnclState& s = enclState(c, e);
    size_t off = 8;
    for (const TypeCount& t : typesOf(e)) {
        if (off + 4 * (t.count + 1) > length) break;
        const uint8_t* overall = page + off;
        for (size_t i = 0; i < t.count; ++i) {
            const uint8_t* el = page + off + 4 * (i + 1);
            const uint8_t* ctl = (el[0] & SELECT) ? el : (overall[0] & SELECT) ? overall : nullptr;
            if (ctl == nullptr) continue;
            switch (t.type) {
                case 0x01: s.slotIdent[i] = (ctl[2] & REQUEST_IDENT) != 0; break;
                case 0x02: {
                    const bool off = (ctl[3] & REQUEST_ON) == 0;
                    if (off != s.psOff[i]) {
                        s.psOff[i] = off;
                        logCtrlEvent(c, off ? evt::ENCL_PS_OFF : evt::ENCL_PS_ON, LOCALE_ENCL,
                                     "Enclosure PD " + std::to_string(e.deviceId) + " power supply " +
                                         std::to_string(i) + (off ? " turned off" : " turned on"));
                    }
                    break;
                }
                case 0x03: s.fanOff[i] = (ctl[3] & REQUEST_ON) == 0; break;
                case 0x06: s.alarmMuted = (ctl[3] & REQUEST_MUTE) != 0; break;
                default: break;
            }
        }
        off += 4 * (t.count + 1);
    }
}

// Applies a Threshold Out page: the overall temperature element sets every sensor, an
// individual element (when not all zero) sets its own sensor.
void applyThresholds(Controller& c, Enclosure& e, const uint8_t* page, size_t length) {
    EnclState& s = enclState(c, e);
    size_t off = 8;
    for (const TypeCount& t : typesOf(e)) {
        if (off + 4 * (t.count + 1) > length) break;
        if (t.type == 0x04) {
            auto read = [&](const uint8_t* el) { return Thresholds{el[0], el[1], el[2], el[3]}; };
            auto zero = [](const uint8_t* el) { return el[0] == 0 && el[1] == 0 && el[2] == 0 && el[3] == 0; };
            if (!zero(page + off)) {
                s.overallThresholds = read(page + off);
                for (Thresholds& th : s.thresholds) th = s.overallThresholds;
            }
            for (size_t i = 0; i < t.count; ++i)
                if (!zero(page + off + 4 * (i + 1))) s.thresholds[i] = read(page + off + 4 * (i + 1));
        }
        off += 4 * (t.count + 1);
    }
}

uint8_t sendDiagnostic(ScsiContext& ctx) {
    Enclosure* e = ctx.physical ? enclosureOf(ctx.ctrl, ctx.target) : nullptr;
    if (e == nullptr && ctx.cdbLength >= 6 && (ctx.cdb[1] & 0x10) == 0) return driveSelfTest(ctx);
    if (e == nullptr || ctx.cdbLength < 6) return ctx.checkCondition(0x05, 0x20, 0x00);
    const size_t length = std::min<size_t>((size_t(ctx.cdb[3]) << 8) | ctx.cdb[4], ctx.data.size);
    if (length < 8 || !(ctx.direction & VK_DIR_TO_DEVICE)) return ctx.checkCondition(0x05, 0x26, 0x00);
    const uint8_t* page = ctx.data.data;
    switch (page[0]) {
        case PAGE_STATUS: applyControl(ctx.ctrl, *e, page, length); break;
        case PAGE_THRESHOLD: applyThresholds(ctx.ctrl, *e, page, length); break;
        case PAGE_STRING:
            if (length < STRING_OUT_SIZE) return ctx.checkCondition(0x05, 0x26, 0x00);
            applyStringOut(*e, page);
            break;
        default: return ctx.checkCondition(0x05, 0x26, 0x00);
    }
    ++enclState(ctx.ctrl, *e).generation;
    ctx.returned = 0;
    return 0;
}

uint8_t locateEnclosure(DcmdContext& ctx) {
    const uint16_t id = qvLe16(ctx.mbox, 0);
    for (const Enclosure& e : ctx.ctrl.enclosures) {
        if (e.deviceId != id) continue;
        enclState(ctx.ctrl, e).located = true;
        return FW_OK;
    }
    return FW_DEVICE_NOT_FOUND;
}

const ScsiRow ENCL_SCSI_ROWS[] = {{SCSI_RECEIVE_DIAGNOSTIC, &receiveDiagnostic}, {SCSI_SEND_DIAGNOSTIC, &sendDiagnostic}};
const ScsiRegistrar enclScsiRegistrar(ENCL_SCSI_ROWS);
const DcmdRow ENCL_ROWS[] = {{QV_DCMD_ENCL_LOCATE, &locateEnclosure}};
const DcmdRegistrar enclRegistrar(ENCL_ROWS);

}  // namespace
}  // namespace drovsim
