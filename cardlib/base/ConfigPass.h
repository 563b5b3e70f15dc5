// One read of a controller's configuration per pass. A caller that works through a controller in
// one pass (a discovery, a refresh, one request, one event) marks each packet of the pass in its
// `passMark` byte (VK_PACKET_PASS_*): while a marked packet runs, the configuration read that the
// firmware answered first is kept for the pass and answers the pass's later reads of it (the
// library's own, in the allowed-operation computations, and the caller's ReadConfig), so the
// firmware sees one whole-configuration read per controller and pass. The controller, drive and
// logical-drive information records and the drive and logical-drive lists, which the
// allowed-operation computations and the builders read again and again, are kept the same way.
// The first packet of a new pass begins it afresh. A command that may change the configuration
// (any direct command not known to only read) makes every kept record of that controller, of
// every pass, stale; an unmarked packet never uses one. At most 1 MiB of records is kept (the
// least recently used go first); a pass that lost a record only reads it again.
//
// Threads: safe for concurrent use. A pass is its thread's own; the kept configurations are
// guarded by one mutex, the change counters are atomic.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// Marks a packet runs under, for the length of one ProcessLibCommand; restores the former mark.
class ConfigPassMark {
public:
    explicit ConfigPassMark(uint8_t mark);
    ~ConfigPassMark();
    ConfigPassMark(const ConfigPassMark&) = delete;
    ConfigPassMark& operator=(const ConfigPassMark&) = delete;

private:
    uint8_t m_previous;
};

// For SendDCMD: answers a read of a kept record (opcode, read direction, mailbox, length) from the
// calling thread's pass when it kept one that covers it: the bytes are copied to `data`,
// `*returned` set, and true returned (the status is success). False otherwise.
bool ServeConfigRead(uint32_t ctrlId, uint32_t opcode, uint8_t flags, const uint8_t* mbox, uint32_t length,
                     void* data, uint32_t* returned);
// For ReadWholeConfig: the whole configuration as a read of `length(size)` bytes gives it (the
// size taken from the kept record's own header), when the calling thread's pass kept a read that
// covers it; false otherwise (then nothing is changed).
bool CopyPassConfig(uint32_t ctrlId, const uint8_t* mbox, std::vector<uint8_t>& config,
                    uint32_t (*length)(uint32_t size));
// For ReadWholeConfigShared: the same configuration as CopyPassConfig gives, but the pass's own
// bytes, shared instead of copied (they are never changed; they stay valid for the holder even
// when the pass drops them); null when CopyPassConfig would not answer or would have to pad.
std::shared_ptr<const std::vector<uint8_t>> SharePassConfig(uint32_t ctrlId, const uint8_t* mbox,
                                                            uint32_t (*length)(uint32_t size));
// For the library's computations that derive a small answer from records a pass keeps (whether a
// reconstruction runs on the controller): the answer the calling thread's pass remembered, while
// the controller's change count is what it was when the answer was computed. False otherwise.
bool PassAnswer(uint32_t ctrlId, uint32_t question, uint32_t& answer);
// Remembers `answer` for the pass, when `generation` (ConfigGeneration before the computation
// began) is still the controller's change count; nothing outside a pass.
void KeepPassAnswer(uint32_t ctrlId, uint32_t question, uint32_t answer, uint64_t generation);
// For SendDCMD, before a command goes to the firmware: the controller's change count it ran under.
uint64_t ConfigGeneration(uint32_t ctrlId);
// For SendDCMD, after the firmware answered: keeps a successful read of a kept record for the pass
// (when it was read under `generation` and still is current), and makes the controller's kept
// records stale after a command that may change its configuration.
void NoteFirmwareCommand(uint32_t ctrlId, uint32_t opcode, uint8_t flags, const uint8_t* mbox, uint32_t length,
                         const void* data, uint32_t returned, uint32_t status, uint64_t generation);
// At the library's end (CleanLibrary): frees every kept record, so that an unload of the library
// leaves none behind (the table itself is never destroyed); a pass still running reads again.
void ForgetPassRecords();

}  // namespace __QVK_VELTOLIB__
