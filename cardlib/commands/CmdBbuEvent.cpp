// Battery commands (class 5) and controller event-log commands (class 7): one firmware command
// each; the records are the firmware's and pass through uninterpreted.
#include "cardlib/commands/CmdBbuEvent.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/Opcodes.h"

namespace __QVK_VELTOLIB__ {

namespace {

uint32_t readSized(_VK_LIB_CMD_PARAM_T* p, uint32_t opcode) {
    return SendFwCmd(p->ctrlId, opcode, DIR_READ, p->pData, p->dataSize);
}

}  // namespace

uint32_t GetBBUStatusFunc(uint32_t ctrlId, uint8_t* status) {
    return SendFwCmd(ctrlId, QV_DCMD_BBU_GET_STATUS, DIR_READ, status, BBU_STATUS_SIZE);
}

uint32_t GetEventSequenceInfoFunc(uint32_t ctrlId, uint8_t* info) {
    if (info == nullptr) return VK_ERR_NULL_POINTER;
    return SendFwCmd(ctrlId, QV_DCMD_EVT_LOG_INFO, DIR_READ, info, EVT_LOG_INFO_SIZE);
}

uint32_t GetBBUStatus(_VK_LIB_CMD_PARAM_T* p) {
    return GetBBUStatusFunc(p->ctrlId, packetData(p));
}

uint32_t GetBBUCapacityInfo(_VK_LIB_CMD_PARAM_T* p) { return readSized(p, QV_DCMD_BBU_GET_CAPACITY); }
uint32_t GetBBUDesignInfo(_VK_LIB_CMD_PARAM_T* p) { return readSized(p, QV_DCMD_BBU_GET_DESIGN); }
uint32_t BBULearn(_VK_LIB_CMD_PARAM_T* p) { return SendFwCmd(p->ctrlId, QV_DCMD_BBU_LEARN, DIR_NONE, nullptr, 0); }
uint32_t GetBBUProperties(_VK_LIB_CMD_PARAM_T* p) { return readSized(p, QV_DCMD_BBU_GET_PROP); }

uint32_t SetBBUProperties(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_BBU_SET_PROP, DIR_WRITE, p->pData, p->dataSize);
}

uint32_t BBUSleep(_VK_LIB_CMD_PARAM_T* p) { return SendFwCmd(p->ctrlId, QV_DCMD_BBU_SLEEP, DIR_NONE, nullptr, 0); }

uint32_t GetEventSequenceInfo(_VK_LIB_CMD_PARAM_T* p) {
    return GetEventSequenceInfoFunc(p->ctrlId, packetData(p));
}

uint32_t GetEventDetails(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, QV_DCMD_EVT_GET, DIR_READ, p->pData, p->dataSize,
                     Mbox().u32(0, p->devRef.event.eventSeqNum).u32(4, paramU32(p)));
}

uint32_t ClearEvents(_VK_LIB_CMD_PARAM_T* p) {
    // Direction none: the transport refuses only a length without a buffer.
    return SendFwCmd(p->ctrlId, QV_DCMD_EVT_CLEAR, DIR_NONE, p->pData, p->dataSize);
}

}  // namespace __QVK_VELTOLIB__
