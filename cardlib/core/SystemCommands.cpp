/*
 * Unpacks the system command packets: each handler but the exit one takes pData as the record of
 * its command and passes it to the life cycle functions, gVKSystem or gVKDebug. None tests the
 * pointer, so the dispatcher's buffer contract has to refuse a null or short buffer first.
 */
#include "cardlib/core/SystemCommands.h"

#include <cstring>

#include "cardlib/core/LifeCycle.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"

namespace __QVK_VELTOLIB__ {

uint32_t InitLibCommand(_VK_LIB_CMD_PARAM_T* packet) {
    // InitLib writes the whole 260-byte list; the buffer is checked like every other record.
    return InitLib(static_cast<_VK_CTRL_LIST_T*>(packet->pData));
}

uint32_t ExitLibCommand(_VK_LIB_CMD_PARAM_T* /*packet*/) { return ExitLib(); }

uint32_t GetCtrlList(_VK_LIB_CMD_PARAM_T* packet) {
    DebugLog("GetCtrlList: Entry");
    gVKSystem.FillCtrlList(static_cast<_VK_CTRL_LIST_T*>(packet->pData));
    DebugLog("GetCtrlList: Exit");
    return VK_SUCCESS;
}

uint32_t GetLibVersion(_VK_LIB_CMD_PARAM_T* packet) {
    GetLibVersionFunc(static_cast<_VK_LIB_VER_T*>(packet->pData));
    return VK_SUCCESS;
}

uint32_t GetLibParameters(_VK_LIB_CMD_PARAM_T* packet) {
    gVKSystem.GetLibParam(static_cast<_VK_LIB_PARAMETERS_T*>(packet->pData));
    return VK_SUCCESS;
}

uint32_t SetLibParameters(_VK_LIB_CMD_PARAM_T* packet) {
    _VK_LIB_PARAMETERS_T params;
    std::memcpy(&params, packet->pData, sizeof(params));

    // Level and append mode change before the directory is checked, so the old values are kept and
    // put back when the directory is refused. gVKSystem gets the record last: a refused one does
    // not reach GetLibParameters.
    const uint8_t oldLevel = gVKDebug.level();
    const uint8_t oldAppend = gVKDebug.append();
    if (gVKDebug.SetLevel(params.debugLevel) != VK_SUCCESS) return VK_ERR_INVALID_PARAM;
    gVKDebug.SetAppend(params.options & VK_LIB_OPTION_OVERWRITE);
    // The directory must end inside its field; an unterminated text is refused.
    const bool terminated = memchr(params.debugDir, '\0', sizeof(params.debugDir)) != nullptr;
    if (!terminated || gVKDebug.setDebugFileNameLocked(params.debugDir) != VK_SUCCESS) {
        gVKDebug.restore(oldLevel, oldAppend);
        return VK_ERR_INVALID_PARAM;
    }
    gVKSystem.SetLibParam(&params);
    return VK_SUCCESS;
}

}  // namespace __QVK_VELTOLIB__
