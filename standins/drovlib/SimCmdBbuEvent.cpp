// Battery and event-log commands of the simulated firmware.
#include <algorithm>
#include <cstring>

#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

constexpr uint32_t BBU_LEARN_ACTIVE = 1u << 6;
constexpr size_t EVENT_RECORD_SIZE = 256;
constexpr uint8_t FW_NO_EVENT = 0x23;  // nothing logged from the asked sequence number on

// A learn cycle runs for two status reads.
uint8_t bbuStatus(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    if (!c.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    CmdState& s = cmdState(c);
    if (s.bbuLearnReadsLeft > 0 && --s.bbuLearnReadsLeft == 0) {
        c.battery.fwStatus &= ~BBU_LEARN_ACTIVE;
        logCtrlEvent(c, evt::BBU_LEARN_DONE, LOCALE_BBU, "Battery relearn completed");
    }
    const Battery& b = c.battery;
    uint8_t r[64] = {};
    r[0] = b.type;
    qvSetLe16(r, 2, b.voltage);
    qvSetLe16(r, 4, static_cast<uint16_t>(b.current));
    qvSetLe16(r, 6, b.temperature);
    qvSetLe32(r, 8, b.fwStatus);
    uint16_t gauge = 0x0080;  // initialized
    if (b.relativeCharge >= 95) gauge |= 0x0020;  // fully charged
    qvSetLe16(r, 32, gauge);
    qvSetLe16(r, 34, b.relativeCharge);
    qvSetLe16(r, 36, 0);
    qvSetLe16(r, 38, b.remainingCapacity);
    qvSetLe16(r, 40, b.fullChargeCapacity);
    r[42] = 1;  // state of health good
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t bbuCapacity(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    const Battery& b = ctx.ctrl.battery;
    uint8_t r[48] = {};
    qvSetLe16(r, 0, b.relativeCharge);
    qvSetLe16(r, 2, b.relativeCharge);
    qvSetLe16(r, 4, b.remainingCapacity);
    qvSetLe16(r, 6, b.fullChargeCapacity);
    qvSetLe16(r, 8, 600);
    qvSetLe16(r, 10, 600);
    qvSetLe16(r, 12, 0xFFFF);
    qvSetLe16(r, 14, 12);
    qvSetLe16(r, 16, 2);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t bbuDesign(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    const Battery& b = ctx.ctrl.battery;
    uint8_t r[64] = {};
    qvSetLe32(r, 0, (2024u << 9) | (1u << 5) | 10u);
    qvSetLe16(r, 4, b.designCapacity);
    qvSetLe16(r, 6, 3700);
    qvSetLe16(r, 8, 0x21);
    qvSetLe16(r, 10, b.serialNo);
    putText(r, 14, 12, b.mfgName);
    putText(r, 26, 8, b.deviceName);
    putText(r, 34, 5, b.chemistry);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

uint8_t bbuLearn(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    if (!c.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    CmdState& s = cmdState(c);
    if (s.bbuLearnReadsLeft > 0) return FW_INVALID_PARAMETER;
    c.battery.fwStatus |= BBU_LEARN_ACTIVE;
    s.bbuLearnReadsLeft = 2;
    logCtrlEvent(c, evt::BBU_LEARN_STARTED, LOCALE_BBU, "Battery relearn started");
    return FW_OK;
}

uint8_t bbuPropsGet(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    ctx.replyBytes(cmdState(ctx.ctrl).bbuProps.data(), 32);
    return FW_OK;
}

uint8_t bbuPropsSet(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < 32) return FW_INVALID_PARAMETER;
    std::memcpy(cmdState(ctx.ctrl).bbuProps.data(), ctx.data.data, 32);
    logCtrlEvent(ctx.ctrl, evt::CTRL_PROP_CHANGED, LOCALE_BBU, "Battery properties changed");
    return FW_OK;
}

uint8_t bbuSleep(DcmdContext& ctx) { return ctx.ctrl.hasBattery ? FW_OK : QV_STATUS_BBU_NOT_PRESENT; }

// _QV_EVT_LOG_INFO: newest, oldest, clear, shutdown and boot sequence numbers.
uint8_t eventLogInfo(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    CmdState& s = cmdState(c);
    uint8_t r[20] = {};
    qvSetLe32(r, 0, c.nextEventSeq - 1);
    qvSetLe32(r, 4, c.events.empty() ? c.nextEventSeq : c.events.front().seqNum);
    qvSetLe32(r, 8, s.clearEventSeq);
    qvSetLe32(r, 12, 0);
    qvSetLe32(r, 16, s.oldestEventSeq);
    ctx.replyBytes(r, sizeof r);
    return FW_OK;
}

// An event matches a filter word when its class is not below the filter's (signed) and the
// locales share a bit; 0xFFFF is every locale.
bool matches(const Event& e, uint32_t filter) {
    const uint16_t locale = static_cast<uint16_t>(filter);
    const int8_t cls = static_cast<int8_t>(filter >> 24);
    return e.eventClass >= cls && (locale == 0xFFFF || (locale & e.locale) != 0);
}

// _QV_EVT_LIST: u32 count (asked for on the way in, returned on the way out), u32 reserved,
// then 256-byte event records from the sequence number in mailbox word 0 on; 0x23 when the log
// holds nothing from that sequence number on.
uint8_t eventList(DcmdContext& ctx) {
    if (ctx.data.size < 8 || !(ctx.direction & VK_DIR_FROM_DEVICE)) return FW_INVALID_PARAMETER;
    Controller& c = ctx.ctrl;
    const uint32_t first = ctx.mboxU32(0);
    const uint32_t filter = ctx.mboxU32(4);
    const size_t room = (ctx.data.size - 8) / EVENT_RECORD_SIZE;
    const uint32_t asked = qvLe32(ctx.data.data, 0);
    const size_t wanted = asked == 0 ? room : std::min<size_t>(asked, room);
    bool any = false;
    for (const Event& e : c.events) any = any || e.seqNum >= first;
    if (!any) return FW_NO_EVENT;
    std::memset(ctx.data.data, 0, ctx.data.size);
    size_t n = 0;
    for (const Event& e : c.events) {
        if (n >= wanted) break;
        if (e.seqNum < first || !matches(e, filter)) continue;
        uint8_t* r = ctx.data.data + 8 + EVENT_RECORD_SIZE * n++;
        qvSetLe32(r, 0, e.seqNum);
        qvSetLe32(r, 4, e.timeStamp);
        qvSetLe32(r, 8, e.code);
        qvSetLe16(r, 12, e.locale);
        r[15] = static_cast<uint8_t>(e.eventClass);
        r[16] = e.argType;
        std::memcpy(r + 32, e.args, sizeof e.args);
        putText(r, 128, 127, e.description);
    }
    qvSetLe32(ctx.data.data, 0, static_cast<uint32_t>(n));
    ctx.returned = static_cast<uint32_t>(8 + EVENT_RECORD_SIZE * n);
    return FW_OK;
}

uint8_t eventClear(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    CmdState& s = cmdState(c);
    c.events.clear();
    s.clearEventSeq = c.nextEventSeq - 1;
    return FW_OK;
}

const DcmdRow ROWS[] = {
    {0x05010000, &bbuStatus},   {0x05020000, &bbuCapacity}, {0x05030000, &bbuDesign},
    {0x05040000, &bbuLearn},    {0x05050100, &bbuPropsGet}, {0x05050200, &bbuPropsSet},
    {0x05060100, &bbuSleep},    {0x01040100, &eventLogInfo}, {0x01040300, &eventList},
    {0x01040200, &eventClear},
};
const DcmdRegistrar registrar(ROWS);

}  // namespace
}  // namespace drovsim
