// How the simulated firmware finds the code for a request: tables keyed by direct-command
// opcode, SCSI operation code, SMP function and ATA command, filled by the command families'
// files (SimCmd<Family>.cpp) at load time:
//
//   static const drovsim::DcmdRow CTRL_ROWS[] = {{QV_DCMD_CTRL_GET_INFO, &getCtrlInfo}, ...};
//   static const drovsim::DcmdRegistrar ctrlRegistrar(CTRL_ROWS);
//
// The names carry the family: the library is compiled in unity batches, where the files of one
// batch share a translation unit and file-local names must differ.
//
// Handlers run with Model::mutex() held, on the caller's thread. Tables are filled before any
// request arrives (static initialisation of the library) and only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "standins/drovlib/SimModel.h"

namespace drovsim {

// Firmware statuses the simulated firmware answers with (frame byte 2).
constexpr uint8_t FW_OK = 0x00;
constexpr uint8_t FW_INVALID_OPCODE = 0x01;
constexpr uint8_t FW_INVALID_PARAMETER = 0x03;
constexpr uint8_t FW_DEVICE_NOT_FOUND = 0x0C;
constexpr uint8_t FW_SCSI_DONE_WITH_ERROR = 0x2D;
// The object or operation a command addresses is not in the state the command needs: a suspend of
// an operation that does not run, a resume of one that is not paused.
constexpr uint8_t FW_WRONG_STATE = 0x32;
// The controller could not keep the change a command made in its configuration memory (the state
// file could not be written): the command is not carried out, and the card is as before it.
constexpr uint8_t FW_STATE_NOT_KEPT = 0x0F;

// A bounded view of one data area of the request.
struct Span {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

// One direct command.
struct DcmdContext {
    Controller& ctrl;
    uint32_t ctrlId;
    uint32_t opcode;
    uint32_t commandWord2;
    const uint8_t* mbox;  // 12 bytes
    uint8_t direction;    // VK_DIR_TO_DEVICE | VK_DIR_FROM_DEVICE
    Span data;            // the transfer buffer (length as the frame asks)
    uint32_t returned;    // bytes the firmware reports moved; starts at data.size

    uint32_t mboxU32(size_t offset) const {
        uint32_t v;
        std::memcpy(&v, mbox + offset, sizeof(v));
        return v;
    }
    // Copies a record into the transfer buffer, as much as fits; reports that many bytes.
    template <typename T>
    void reply(const T& record) {
        replyBytes(&record, sizeof(T));
    }
    void replyBytes(const void* bytes, size_t size) {
        size_t n = size < data.size ? size : data.size;
        if (n != 0) std::memcpy(data.data, bytes, n);
        returned = static_cast<uint32_t>(n);
    }
};
using DcmdHandler = uint8_t (*)(DcmdContext&);

// One SCSI command to a drive (frame 4) or a logical drive (frame 3).
struct ScsiContext {
    Controller& ctrl;
    uint32_t ctrlId;
    bool physical;
    uint8_t target;  // drive device id (low byte) or logical drive target id
    uint8_t lun;
    const uint8_t* cdb;
    uint8_t cdbLength;
    uint8_t direction;
    Span data;
    uint32_t returned;
    uint8_t* sense;  // 32 bytes
    // CHECK CONDITION with fixed-format sense data.
    uint8_t checkCondition(uint8_t key, uint8_t asc, uint8_t ascq) {
        std::memset(sense, 0, 32);
        sense[0] = 0x70;
        sense[2] = key;
        sense[7] = 10;
        sense[12] = asc;
        sense[13] = ascq;
        returned = 0;
        return 0x02;
    }
};
using ScsiHandler = uint8_t (*)(ScsiContext&);  // returns the SCSI status

// One SMP request to an expander.
struct SmpContext {
    Controller& ctrl;
    uint32_t ctrlId;
    uint64_t sasAddress;
    Span request;
    Span response;
    uint32_t returned;
};
using SmpHandler = uint8_t (*)(SmpContext&);  // returns the frame status

// One STP request (a host-to-device FIS) to a SATA drive.
struct StpContext {
    Controller& ctrl;
    uint32_t ctrlId;
    uint8_t target;
    const uint8_t* fis;  // 20 bytes
    uint8_t direction;
    Span response;  // room for the device's reply FIS
    Span data;
    uint32_t returned;
};
using StpHandler = uint8_t (*)(StpContext&);  // returns the frame status

template <typename Handler>
struct Row {
    uint32_t key;
    Handler handler;
};
using DcmdRow = Row<DcmdHandler>;
using ScsiRow = Row<ScsiHandler>;
using SmpRow = Row<SmpHandler>;
using StpRow = Row<StpHandler>;

void registerDcmd(const DcmdRow* rows, size_t count);
void registerScsi(const ScsiRow* rows, size_t count);
void registerSmp(const SmpRow* rows, size_t count);
void registerStp(const StpRow* rows, size_t count);

DcmdHandler findDcmd(uint32_t opcode);
ScsiHandler findScsi(uint8_t operationCode);
SmpHandler findSmp(uint8_t function);
StpHandler findStp(uint8_t ataCommand);

// Registers a family's table when the library loads.
template <typename RowT, void (*Register)(const RowT*, size_t)>
struct Registrar {
    template <size_t N>
    explicit Registrar(const RowT (&rows)[N]) {
        Register(rows, N);
    }
};
using DcmdRegistrar = Registrar<DcmdRow, &registerDcmd>;
using ScsiRegistrar = Registrar<ScsiRow, &registerScsi>;
using SmpRegistrar = Registrar<SmpRow, &registerSmp>;
using StpRegistrar = Registrar<StpRow, &registerStp>;

}  // namespace drovsim
