// Battery and event-log commands of the simulated firmware.
#include <algorithm>
#include <cstring>

#include "cardlib/records/AenRecords.h"
#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {
namespace {

// Bit 6 (0x40) of the battery's fwStatus. bbuLearn sets it, bbuStatus clears it, and callers see
// it because bbuStatus copies fwStatus into its reply.
constexpr uint32_t BBU_LEARN_ACTIVE = 1u << 6;
constexpr uint8_t FW_NO_EVENT = 0x23;  // nothing logged from the asked sequence number on

// A learn cycle runs for two status reads.
uint8_t bbuStatus(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    if (!c.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    CmdState& s = cmdState(c);
    // bbuLearn sets the counter to 2: the first status read takes it to 1 and still reports the
    // cycle as active, the second takes it to 0 and ends it. This runs before the reply is built,
    // so that second read already shows the bit clear. With no cycle running the first test stops
    // the decrement, so the counter stays at 0.
    if (s.bbuLearnReadsLeft > 0 && --s.bbuLearnReadsLeft == 0) {
        c.battery.fwStatus &= ~BBU_LEARN_ACTIVE;
        logCtrlEvent(c, evt::BBU_LEARN_DONE, LOCALE_BBU, "Battery relearn completed");
    }
    const Battery& b = c.battery;
    _QV_BBU_STATUS r{};
    r.batteryType = b.type;
    r.voltage = b.voltage;
    r.current = b.current;
    r.temperature = b.temperature;
    r.fwStatus = b.fwStatus;
    uint16_t gauge = 0x0080;  // initialized
    if (b.relativeCharge >= 95) gauge |= 0x0020;  // fully charged
    r.gasGaugeStatus = gauge;
    r.detail.gauge.relativeStateOfCharge = b.relativeCharge;
    r.detail.gauge.chargerStatus = 0;
    r.detail.gauge.remainingCapacity = b.remainingCapacity;
    r.detail.gauge.fullChargeCapacity = b.fullChargeCapacity;
    r.detail.gauge.isSOHGood = 1;
    r.detail.charger.retentionTime = b.retentionTime;  // byte 46, past the gauge's fields
    // Written after the named fields, straight into the record's bytes, so for this battery type
    // these values replace whatever those fields left at the same offsets. The energy's two halves
    // are not adjacent: 0x0123 puts 0x23 in byte 32 and 0x01 in byte 35.
    if (b.type == QV_BBU_TYPE_ALT_LAYOUT) {
        // The module's pack energy (bytes 32 low, 35 high) and capacitance (byte 33).
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
        bytes[32] = static_cast<uint8_t>(b.packEnergy & 0xFF);
        bytes[33] = b.capacitance;
        bytes[35] = static_cast<uint8_t>(b.packEnergy >> 8);
    }
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

uint8_t bbuCapacity(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    const Battery& b = ctx.ctrl.battery;
    _QV_BBU_CAPACITY_INFO r{};
    r.relChargeState = b.relativeCharge;
    // The model keeps one charge figure, so both charge states report it.
    r.absoluteChargeState = b.relativeCharge;
    r.remainingCapacity = b.remainingCapacity;
    r.fullChargeCapacity = b.fullChargeCapacity;
    r.runTimeOnEmpty = 600;
    r.avgTimeToEmpty = 600;
    r.avgTimeToFull = 0xFFFF;
    r.cycleCount = 12;
    r.maxError = 2;
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

uint8_t bbuDesign(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    const Battery& b = ctx.ctrl.battery;
    _QV_BBU_DESIGN_INFO r{};
    // Packs the day into bits 0-4, the month into bits 5-8 and the year, exactly as the model
    // stores it, from bit 9 up. A stored year 30, month 6, day 15 gives 15360 + 192 + 15 = 0x3CCF.
    r.mfgDate = (uint32_t(b.mfgYear) << 9) | (uint32_t(b.mfgMonth & 0x0F) << 5) | (b.mfgDay & 0x1Fu);
    r.designCapacity = b.designCapacity;
    r.designVoltage = 3700;
    r.specificationInfo = 0x21;
    r.serialNo = b.serialNo;
    putText(reinterpret_cast<uint8_t*>(r.mfgName), 0, sizeof r.mfgName, b.mfgName);
    putText(reinterpret_cast<uint8_t*>(r.deviceName), 0, sizeof r.deviceName, b.deviceName);
    putText(reinterpret_cast<uint8_t*>(r.deviceChemistry), 0, sizeof r.deviceChemistry, b.chemistry);
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

uint8_t bbuLearn(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    if (!c.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    CmdState& s = cmdState(c);
    // A cycle already under way refuses a second start, which would otherwise set the count back
    // to 2 and log another start.
    if (s.bbuLearnReadsLeft > 0) return FW_INVALID_PARAMETER;
    c.battery.fwStatus |= BBU_LEARN_ACTIVE;
    s.bbuLearnReadsLeft = 2;
    logCtrlEvent(c, evt::BBU_LEARN_STARTED, LOCALE_BBU, "Battery relearn started");
    return FW_OK;
}

uint8_t bbuPropsGet(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    const _QV_BBU_PROPERTIES& props = cmdState(ctx.ctrl).bbuProps;
    ctx.replyBytes(&props, sizeof props);
    return FW_OK;
}

uint8_t bbuPropsSet(DcmdContext& ctx) {
    if (!ctx.ctrl.hasBattery) return QV_STATUS_BBU_NOT_PRESENT;
    _QV_BBU_PROPERTIES& props = cmdState(ctx.ctrl).bbuProps;
    // The size is checked before the copy below, which reads a whole record. Longer data is
    // accepted and its tail ignored; a refused request leaves the stored properties as they were.
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < sizeof props) return FW_INVALID_PARAMETER;
    std::memcpy(&props, ctx.data.data, sizeof props);
    logCtrlEvent(ctx.ctrl, evt::CTRL_PROP_CHANGED, LOCALE_BBU, "Battery properties changed");
    return FW_OK;
}

// Changes nothing in the model: the answer depends only on whether a battery is present.
uint8_t bbuSleep(DcmdContext& ctx) { return ctx.ctrl.hasBattery ? FW_OK : QV_STATUS_BBU_NOT_PRESENT; }

uint8_t eventLogInfo(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    CmdState& s = cmdState(c);
    _QV_EVT_LOG_INFO r{};
    r.newestSeqNum = c.nextEventSeq - 1;
    // Relies on events being kept in sequence order, oldest at the front. With nextEventSeq 101,
    // an empty log reports oldest 101 and newest 100, so oldest lies one above newest.
    r.oldestSeqNum = c.events.empty() ? c.nextEventSeq : c.events.front().seqNum;
    r.clearSeqNum = s.clearEventSeq;
    r.shutdownSeqNum = 0;
    r.bootSeqNum = s.bootEventSeq;
    ctx.replyBytes(&r, sizeof r);
    return FW_OK;
}

// An event matches a filter word when its class is not below the filter's (signed) and the
// locales share a bit; 0xFFFF is every locale.
bool matches(const Event& e, uint32_t filter) {
    const uint16_t locale = static_cast<uint16_t>(filter);
    // The signed cast matters: filter 0xFE000020 means class -2 and up with locale bit 0x0020,
    // whereas an unsigned top byte would read as 254 and match nothing. Bits 16 to 23 are ignored.
    const int8_t cls = static_cast<int8_t>(filter >> 24);
    return e.eventClass >= cls && (locale == 0xFFFF || (locale & e.locale) != 0);
}

// _QV_EVT_LIST: u32 count (asked for on the way in, returned on the way out), u32 reserved,
// then 256-byte event records from the sequence number in mailbox word 0 on; 0x23 when the log
// holds nothing from that sequence number on.
uint8_t eventList(DcmdContext& ctx) {
    // The size test also keeps the unsigned subtraction for `room` from wrapping and the count
    // read below inside the buffer.
    if (ctx.data.size < QV_EVT_LIST_HEADER_SIZE || !(ctx.direction & VK_DIR_FROM_DEVICE)) return FW_INVALID_PARAMETER;
    Controller& c = ctx.ctrl;
    const uint32_t first = ctx.mboxU32(0);
    const uint32_t filter = ctx.mboxU32(4);
    const size_t room = (ctx.data.size - QV_EVT_LIST_HEADER_SIZE) / sizeof(_QV_EVT_DETAIL);
    // Must be read before the memset below, which wipes the caller's count. Zero asks for as many
    // as fit: 600 bytes hold (600 - 8) / 256 = 2 records, so asking for 0 or 5 yields at most 2,
    // asking for 1 at most 1.
    const uint32_t asked = qvLe32(ctx.data.data, 0);
    const size_t wanted = asked == 0 ? room : std::min<size_t>(asked, room);
    bool any = false;
    // The filter is left out here on purpose of the status: when later events exist but none
    // matches, the answer is FW_OK with a count of 0, not FW_NO_EVENT.
    for (const Event& e : c.events) any = any || e.seqNum >= first;
    if (!any) return FW_NO_EVENT;
    std::memset(ctx.data.data, 0, ctx.data.size);
    size_t n = 0;
    for (const Event& e : c.events) {
        if (n >= wanted) break;
        if (e.seqNum < first || !matches(e, filter)) continue;
        _QV_EVT_DETAIL r{};
        r.seqNum = e.seqNum;
        r.timeStamp = e.timeStamp;
        r.code = e.code;
        r.classLocale = qvEvtClassLocale(e.eventClass, e.locale);
        r.argType = e.argType;
        static_assert(sizeof e.args <= sizeof r.args, "event arguments fit the record");
        std::memcpy(r.args, e.args, sizeof e.args);
        // The size given is one short of the field, so the last byte keeps its zero from the
        // initialisation and ends the text.
        putText(reinterpret_cast<uint8_t*>(r.description), 0, sizeof r.description - 1, e.description);
        // n gives the slot before it is incremented, so matching events are packed without gaps
        // for the skipped ones.
        std::memcpy(ctx.data.data + QV_EVT_LIST_HEADER_SIZE + sizeof r * n++, &r, sizeof r);
    }
    qvSetLe32(ctx.data.data, 0, static_cast<uint32_t>(n));
    // Counts the header and the filled records only, not the zeroed rest: two records return 8 +
    // 512 = 520 bytes.
    ctx.returned = static_cast<uint32_t>(QV_EVT_LIST_HEADER_SIZE + sizeof(_QV_EVT_DETAIL) * n);
    return FW_OK;
}

uint8_t eventClear(DcmdContext& ctx) {
    Controller& c = ctx.ctrl;
    CmdState& s = cmdState(c);
    c.events.clear();
    // nextEventSeq is not reset, so numbering continues across a clear: at 101 the clear is
    // recorded as 100. Until something new is logged, eventList answers FW_NO_EVENT.
    s.clearEventSeq = c.nextEventSeq - 1;
    return FW_OK;
}

// Pairs each opcode with its handler. The handlers are local to this file, so a new one is
// reachable only through a row here.
const DcmdRow BBU_EVENT_ROWS[] = {
    {QV_DCMD_BBU_GET_STATUS, &bbuStatus},   {QV_DCMD_BBU_GET_CAPACITY, &bbuCapacity}, {QV_DCMD_BBU_GET_DESIGN, &bbuDesign},
    {QV_DCMD_BBU_LEARN, &bbuLearn},    {QV_DCMD_BBU_GET_PROP, &bbuPropsGet}, {QV_DCMD_BBU_SET_PROP, &bbuPropsSet},
    {QV_DCMD_BBU_SLEEP, &bbuSleep},    {QV_DCMD_EVT_LOG_INFO, &eventLogInfo}, {QV_DCMD_EVT_GET, &eventList},
    {QV_DCMD_EVT_CLEAR, &eventClear},
};
// Constructed during static initialisation, which hands over the table without any explicit call.
const DcmdRegistrar bbuEventRegistrar(BBU_EVENT_ROWS);

}  // namespace
}  // namespace drovsim
