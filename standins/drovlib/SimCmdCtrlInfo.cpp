// Controller commands of the simulated firmware: information, properties, manufacturing record
// and the driver version the simulated driver reports.
#include <algorithm>
#include <cstring>

#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/Opcodes.h"
#include "cardlib/records/VkFirmware.h"
#include "standins/drovlib/SimRegistry.h"

namespace drovsim {
namespace {

constexpr size_t DRIVER_VERSION_SIZE = 112;

void put(uint8_t* record, size_t offset, size_t width, const char* text) {
    std::strncpy(reinterpret_cast<char*>(record + offset), text, width);
}

uint8_t getCtrlInfo(DcmdContext& ctx) {
    _QV_CTRL_INFO info;
    buildCtrlInfo(ctx.ctrl, info);
    ctx.reply(info);
    return FW_OK;
}

uint8_t getCtrlProp(DcmdContext& ctx) {
    ctx.reply(ctx.ctrl.props);
    return FW_OK;
}

uint8_t setCtrlProp(DcmdContext& ctx) {
    if (!(ctx.direction & VK_DIR_TO_DEVICE) || ctx.data.size < sizeof(_QV_CTRL_PROP)) return FW_INVALID_PARAMETER;
    std::memcpy(&ctx.ctrl.props, ctx.data.data, sizeof(_QV_CTRL_PROP));
    return FW_OK;
}

uint8_t getMfg(DcmdContext& ctx) {
    // The topology's date fields packed as the firmware packs them; the year counts from 1980, so
    // the default record (day 10, month 1, year 24) was made on 2004-01-10.
    _QV_MFC_MFG mfg{};
    mfg.mfgDate = static_cast<uint16_t>((ctx.ctrl.mfgYear << 9) | (ctx.ctrl.mfgMonth << 5) | ctx.ctrl.mfgDay);
    std::memcpy(mfg.boardVersion, ctx.ctrl.boardVersion.data(),
                std::min(ctx.ctrl.boardVersion.size(), sizeof(mfg.boardVersion)));
    ctx.reply(mfg);
    return FW_OK;
}

// The driver version record as the simulated driver fills it.
uint8_t getDriverVersion(DcmdContext& ctx) {
    uint8_t record[DRIVER_VERSION_SIZE] = {};
    put(record, 0, 12, "MORVATH");
    put(record, 12, 16, "Linux");
    put(record, 28, 12, "6.1");
    put(record, 40, 20, "veltolin");
    put(record, 60, 32, "07.725.00.00-sim");
    put(record, 92, 20, "Jan 10, 2024");
    ctx.replyBytes(record, sizeof(record));
    return FW_OK;
}

const DcmdRow CTRL_ROWS[] = {
    {QV_DCMD_CTRL_GET_INFO, &getCtrlInfo},
    {QV_DCMD_CTRL_GET_PROP, &getCtrlProp},
    {QV_DCMD_CTRL_SET_PROP, &setCtrlProp},
    {QV_DCMD_CTRL_MFC_MFG, &getMfg},
    {QV_DCMD_SIM_DRIVER_VERSION, &getDriverVersion},
};
const DcmdRegistrar ctrlRegistrar(CTRL_ROWS);

}  // namespace
}  // namespace drovsim
