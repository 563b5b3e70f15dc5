// Battery commands (class 5) and controller event-log commands (class 7): one firmware command
// each; the records are the firmware's and pass through uninterpreted.
#include "cardlib/commands/CmdBbuEvent.h"
#include "cardlib/commands/CmdUtil.h"
#include "cardlib/records/CmdRecords.h"

namespace __QVK_VELTOLIB__ {

namespace {

constexpr uint32_t OP_BBU_STATUS = 0x05010000;
constexpr uint32_t OP_BBU_CAPACITY = 0x05020000;
constexpr uint32_t OP_BBU_DESIGN = 0x05030000;
constexpr uint32_t OP_BBU_LEARN = 0x05040000;
constexpr uint32_t OP_BBU_PROP_GET = 0x05050100;
constexpr uint32_t OP_BBU_PROP_SET = 0x05050200;
constexpr uint32_t OP_BBU_SLEEP = 0x05060100;
constexpr uint32_t OP_EVT_LOG_INFO = 0x01040100;
constexpr uint32_t OP_EVT_CLEAR = 0x01040200;
constexpr uint32_t OP_EVT_GET = 0x01040300;

uint32_t readSized(_VK_LIB_CMD_PARAM_T* p, uint32_t minSize, uint32_t opcode) {
    if (p->dataSize < minSize) return VK_ERR_BUFFER_TOO_SMALL;
    return SendFwCmd(p->ctrlId, opcode, DIR_READ, p->pData, p->dataSize);
}

}  // namespace

uint32_t GetBBUStatusFunc(uint32_t ctrlId, uint8_t* status) {
    return SendFwCmd(ctrlId, OP_BBU_STATUS, DIR_READ, status, BBU_STATUS_SIZE);
}

uint32_t GetEventSequenceInfoFunc(uint32_t ctrlId, uint8_t* info) {
    if (info == nullptr) return VK_ERR_NULL_POINTER;
    return SendFwCmd(ctrlId, OP_EVT_LOG_INFO, DIR_READ, info, EVT_LOG_INFO_SIZE);
}

uint32_t GetBBUStatus(_VK_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < BBU_STATUS_SIZE) return VK_ERR_BUFFER_TOO_SMALL;
    return GetBBUStatusFunc(p->ctrlId, packetData(p));
}

uint32_t GetBBUCapacityInfo(_VK_LIB_CMD_PARAM_T* p) { return readSized(p, 4, OP_BBU_CAPACITY); }
uint32_t GetBBUDesignInfo(_VK_LIB_CMD_PARAM_T* p) { return readSized(p, 64, OP_BBU_DESIGN); }
uint32_t BBULearn(_VK_LIB_CMD_PARAM_T* p) { return SendFwCmd(p->ctrlId, OP_BBU_LEARN, DIR_NONE, nullptr, 0); }
uint32_t GetBBUProperties(_VK_LIB_CMD_PARAM_T* p) { return readSized(p, 32, OP_BBU_PROP_GET); }

uint32_t SetBBUProperties(_VK_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < 32) return VK_ERR_BUFFER_TOO_SMALL;
    return SendFwCmd(p->ctrlId, OP_BBU_PROP_SET, DIR_WRITE, p->pData, p->dataSize);
}

uint32_t BBUSleep(_VK_LIB_CMD_PARAM_T* p) { return SendFwCmd(p->ctrlId, OP_BBU_SLEEP, DIR_NONE, nullptr, 0); }

uint32_t GetEventSequenceInfo(_VK_LIB_CMD_PARAM_T* p) {
    if (p->dataSize < EVT_LOG_INFO_SIZE) return VK_ERR_BUFFER_TOO_SMALL;
    return GetEventSequenceInfoFunc(p->ctrlId, packetData(p));
}

uint32_t GetEventDetails(_VK_LIB_CMD_PARAM_T* p) {
    return SendFwCmd(p->ctrlId, OP_EVT_GET, DIR_READ, p->pData, p->dataSize,
                     Mbox().u32(0, p->devRef.event.eventSeqNum).u32(4, paramU32(p)));
}

uint32_t ClearEvents(_VK_LIB_CMD_PARAM_T* p) {
    // Direction none: the transport refuses only a length without a buffer.
    return SendFwCmd(p->ctrlId, OP_EVT_CLEAR, DIR_NONE, p->pData, p->dataSize);
}

}  // namespace __QVK_VELTOLIB__
