// The event object of every processed event and the texts of its arguments, chosen by the event
// code from one table of argument forms.

#include <cstdio>
#include <map>
#include <sstream>

#include "env/NoDestroy.h"
#include "env/TraceImpl.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/AENHandlerSupport.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VxkEvent.h"

namespace vxk::adap {

namespace {

using aen::EventView;

std::string dec(unsigned long long value) { return std::to_string(value); }
std::string hex(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

// The argument forms; each code names one (codes without a form have no argument texts).
enum Form {
    F_BOOT, F_TEXT0, F_U8_U32_U32, F_U32, F_U32_U32_TEXT8, F_TIME, F_U8, F_CORRECTED, F_BLOCK_PD, F_U8_U16,
    F_LD_PROPS, F_U8_U32, F_U8AT10_U64, F_LD_STATE, F_PD, F_PD_U32, F_PD_U16, F_PD8_U64, F_PD_STATE, F_SPARE,
    F_TEXT4_U32, F_SELF_CHECK, F_U32_U32, F_PD16_U64_U64, F_PD_U32_U32, F_PD_EXT, F_BYTES, F_TEXT4, F_PD_PAIR_LBA,
    F_PD_PD, F_PD_TEXT4, F_U64
};

struct FormRow {
    Form form;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // inclusive code ranges
};

// Built once and never destroyed: the event thread may still read it while the process ends.
std::map<uint32_t, Form> const& formTable() {
    static env::NoDestroy<std::map<uint32_t, Form>> const table([] {
        std::vector<FormRow> const rows = {
            {F_BOOT, {{0, 0}}},
            {F_TEXT0, {{1, 1}, {15, 15}, {21, 21}, {43, 43}, {239, 240}, {257, 257}, {261, 261}, {266, 266},
                       {284, 284}, {286, 286}}},
            {F_U8_U32_U32, {{6, 6}}},
            {F_U32, {{9, 9}, {14, 14}, {28, 28}, {37, 37}, {40, 41}}},
            {F_U32_U32_TEXT8, {{32, 33}, {201, 203}}},
            {F_TIME, {{44, 44}}},
            {F_U8, {{46, 46}, {48, 49}, {51, 51}, {53, 53}, {56, 56}, {58, 58}, {61, 62}, {64, 64}, {66, 68},
                    {70, 72}, {74, 75}, {78, 80}, {99, 99}, {138, 140}, {198, 199}, {249, 252}, {254, 256},
                    {269, 269}, {274, 274}, {296, 296}, {316, 317}, {323, 323}, {326, 327}, {335, 335}}},
            {F_CORRECTED, {{47, 47}, {57, 57}, {76, 76}, {337, 337}}},
            {F_BLOCK_PD, {{50, 50}, {60, 60}}},
            {F_U8_U16, {{52, 52}, {65, 65}, {69, 69}, {77, 77}}},
            {F_LD_PROPS, {{54, 54}, {73, 73}}},
            {F_U8_U32, {{59, 59}, {204, 208}, {228, 228}, {233, 233}, {243, 243}, {260, 260}, {332, 332}}},
            {F_U8AT10_U64, {{63, 63}, {272, 272}}},
            {F_LD_STATE, {{81, 81}}},
            {F_PD, {{82, 82}, {85, 86}, {88, 89}, {91, 92}, {96, 96}, {98, 98}, {100, 102}, {104, 107}, {112, 113},
                    {116, 118}, {131, 131}, {134, 134}, {137, 137}, {164, 167}, {181, 182}, {186, 190}, {193, 193},
                    {196, 196}, {234, 236}, {244, 246}, {262, 262}, {267, 267}, {273, 273}, {288, 289},
                    {299, 302}, {318, 322}, {333, 333}}},
            {F_PD_U32, {{83, 83}, {87, 87}, {90, 90}, {168, 180}, {183, 185}, {268, 268}}},
            {F_PD_U16, {{84, 84}, {94, 94}, {103, 103}, {279, 279}}},
            {F_PD8_U64, {{93, 93}, {95, 95}, {97, 97}, {108, 111}, {197, 197}}},
            {F_PD_STATE, {{114, 115}}},
            {F_SPARE, {{132, 133}, {135, 136}}},
            {F_TEXT4_U32, {{215, 215}}},
            {F_SELF_CHECK, {{216, 216}}},
            {F_U32_U32, {{223, 225}}},
            {F_PD16_U64_U64, {{226, 226}}},
            {F_PD_U32_U32, {{231, 232}, {331, 331}}},
            {F_PD_EXT, {{247, 248}}},
            {F_BYTES, {{264, 264}, {324, 325}}},
            {F_TEXT4, {{265, 265}}},
            {F_PD_PAIR_LBA, {{270, 271}}},
            {F_PD_PD, {{276, 278}, {280, 282}, {290, 291}, {293, 295}, {297, 298}, {334, 334}}},
            {F_PD_TEXT4, {{285, 285}}},
            {F_U64, {{336, 336}}},
        };
        std::map<uint32_t, Form> built;
        for (FormRow const& row : rows)
            for (auto const& range : row.ranges)
                for (uint32_t code = range.first; code <= range.second; ++code)
                    built[code] = row.form;
        return built;
    }());
    return *table;
}

std::string drive(EventView const& v, size_t d, size_t e, size_t s) {
    return AENHandler::getPdString(v.a16(d), v.a8(e), v.a8(s));
}

std::string ldProps(EventView const& v, size_t dcp, size_t ccp, size_t ap, size_t dc, size_t dbgi) {
    return "[LD=" + dec(v.a8(2)) + ",dcp=" + hex(v.a8(dcp)) + ",ccp=" + hex(v.a8(ccp)) + ",ap=" + hex(v.a8(ap)) +
           ",dc=" + hex(v.a8(dc)) + ",dbgi=" + hex(v.a8(dbgi)) + "]";
}

}  // namespace

std::string getPdState(int state) {
    struct StateName {
        int state;
        char const* name;
    };
    static constexpr StateName NAMES[] = {
        {0, "UNCONFIGURED_GOOD"}, {1, "UNCONFIGURED_BAD"}, {2, "HOT_SPARE"}, {16, "OFFLINE"}, {17, "FAILED"},
        {20, "REBUILDING"},       {24, "ONLINE"},          {32, "COPYBACK"}, {64, "STATE_SYSTEM"}};
    char const* name = "";
    for (StateName const& row : NAMES)
        if (row.state == state)
            name = row.name;
    char number[16];
    std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(state));
    return std::string(name) + "[" + number + "]";
}

std::string AENHandler::getLdState(int state) {
    static char const* const NAMES[] = {"OFFLINE", "PARTIALLY_DEGRADED", "DEGRADED", "OPTIMAL"};
    std::string const name = state >= 0 && state <= 3 ? NAMES[state] : "";
    return name + "[" + dec(static_cast<unsigned>(state)) + "]";
}

std::string AENHandler::getPdString(int deviceId, int enclIndex, int slot) {
    char text[64];
    std::snprintf(text, sizeof text, "%X(e0x%X/s%u)", static_cast<unsigned>(deviceId), static_cast<unsigned>(enclIndex),
                  static_cast<unsigned>(slot));
    return text;
}

std::vector<std::string> AENHandler::getArgument(_VK_EVENT_DETAIL_T const& event) {
    EventView const v(event);
    auto const found = formTable().find(v.code());
    if (found == formTable().end())
        return {};
    switch (found->second) {
        case F_BOOT: return {dec(v.a16(2)), dec(v.a16(6)), dec(v.a16(0)), dec(v.a16(4))};
        case F_TEXT0: return {v.aText(0)};
        case F_U8_U32_U32: return {dec(v.a8(2)), dec(v.a32(4)), dec(v.a32(8))};
        case F_U32: return {dec(v.a32(0))};
        case F_U32_U32_TEXT8: return {dec(v.a32(0)), dec(v.a32(4)), v.aText(8)};
        case F_TIME: return {vxk::dtype::InternalController::convertFirmwareTimeToDateTime(v.a32(0)), dec(v.a32(4))};
        case F_U8: return {dec(v.a8(2))};
        case F_CORRECTED: return {dec(v.a64(0)), dec(v.a8(10)), dec(v.a64(0)), hex(v.a16(8)) + "//" + dec(v.a8(11))};
        case F_BLOCK_PD: return {dec(v.a64(0)), dec(v.a8(14)), drive(v, 8, 10, 11)};
        case F_U8_U16: return {dec(v.a8(2)), dec(v.a16(4))};
        case F_LD_PROPS: return {dec(v.a8(2)), ldProps(v, 56, 59, 57, 58, 60), ldProps(v, 24, 27, 25, 26, 28)};
        case F_U8_U32: return {dec(v.a8(2)), dec(v.a32(4))};
        case F_U8AT10_U64: return {dec(v.a8(10)), dec(v.a64(0))};
        case F_LD_STATE:
            return {dec(v.a8(2)), getLdState(static_cast<int>(v.a32(4))), getLdState(static_cast<int>(v.a32(8)))};
        case F_PD: return {drive(v, 0, 2, 3)};
        case F_PD_U32: return {drive(v, 0, 2, 3), dec(v.a32(4))};
        case F_PD_U16: return {drive(v, 0, 2, 3), dec(v.a16(4))};
        case F_PD8_U64: return {drive(v, 8, 10, 11), dec(v.a64(0))};
        case F_PD_STATE:
            return {drive(v, 0, 2, 3), getPdState(static_cast<int>(v.a32(4))), getPdState(static_cast<int>(v.a32(8)))};
        case F_SPARE: {
            uint8_t const flags = v.a8(8);
            std::string kind = (flags & 1) ? "dedicated" : "global";
            if (flags & 2)
                kind += ",rev";
            if (flags & 4)
                kind += ",ea";
            return {drive(v, 0, 2, 3), kind};
        }
        case F_TEXT4_U32: return {v.aText(4), dec(v.a32(0))};
        case F_SELF_CHECK: return {v.aText(12), dec(v.a32(0)), dec(v.a32(4)), dec(v.a8(8)), dec(v.a8(9))};
        case F_U32_U32: return {dec(v.a32(0)), dec(v.a32(4))};
        case F_PD16_U64_U64: return {drive(v, 16, 18, 19), dec(v.a64(0)), dec(v.a64(8))};
        case F_PD_U32_U32: return {drive(v, 0, 2, 3), dec(v.a32(4)), dec(v.a32(8))};
        case F_PD_EXT:
            return {drive(v, 0, 4, 5), "enclPd=" + hex(v.a8(4)) + ", scsiType=" + dec(v.a8(6)) +
                                           ", portMap=" + dec(v.a8(7)) + ", sasAddr=" + hex(v.a64(8)) + "," +
                                           hex(v.a64(16))};
        case F_BYTES: {
            std::string text;
            for (size_t off = 4; off < EventView::ARGS_SIZE; ++off)
                text += dec(v.a8(off));
            return {text};
        }
        case F_TEXT4: return {v.aText(4)};
        case F_PD_PAIR_LBA: return {dec(v.a8(18)), dec(v.a64(0)), drive(v, 20, 22, 23), dec(v.a64(8))};
        case F_PD_PD: return {drive(v, 0, 2, 3), drive(v, 4, 6, 7)};
        case F_PD_TEXT4: return {drive(v, 0, 2, 3), v.aText(4)};
        case F_U64: return {dec(v.a64(0))};
    }
    return {};
}

vxk::dtype::VxkEvent* AENHandler::toVxkEvent(_VK_EVENT_DETAIL_T const& event) {
    EventView const v(event);
    int severity = v.eventClass();
    uint32_t const newState = v.a32(8);
    // The state changes' severity follows the new state (argument offset 8) rather than the event
    // class.
    if (v.code() == QV_EVT_LD_STATE_CHANGE && newState != 3)
        severity = 1;
    if (v.code() == QV_EVT_PD_STATE_CHANGE) {
        if (newState == 1 || newState == 17)
            severity = 1;
        else if (newState == 16)
            severity = 2;
    }
    std::vector<int> raw;
    if (env::TraceImpl::getVexKitConfigProperty() == "true")
        raw.assign(v.args(), v.args() + EventView::ARGS_SIZE);
    return new vxk::dtype::VxkEvent(computl::Util::makeOid(static_cast<char const*>(nullptr), "VxkEvent"), v.seqNum(),
                                    static_cast<int>(v.code()), v.locale(), severity, event.evtDetail.timeStamp,
                                    v.description(), (event.flags & 1) != 0, static_cast<int>(v.ctrlId()), v.locale(),
                                    v.argType(), std::move(raw), getArgument(event));
}

}  // namespace vxk::adap
