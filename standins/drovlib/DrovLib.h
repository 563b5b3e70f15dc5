// The simulated card: the library "libdrovlib.so" that the card library loads in simulation
// mode, with its three entry points, and the control interface tests use to shape the
// simulated firmware at run time.
//
// Threads: every function is safe for concurrent use; the firmware model has one lock. The new-
// event routine handed to SimSetupAENHandler is called without that lock held.
#pragma once

#include <cstdint>

#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"

#define DROV_EXPORT __attribute__((visibility("default")))

extern "C" {

typedef void (*DrovAenRoutine)(void);

// Fills count and ids 0..n-1 of the list from the topology (loaded on first use: the file named
// by the environment variable DROVLIB_TOPOLOGY, else the built-in default). 0.
DROV_EXPORT uint32_t SimInitLib(_VK_CTRL_LIST_T* list);
// Executes one firmware request as the driver's ioctl would: writes the frame's status (byte 2),
// the returned length and data into the request. Returns the frame status, 0x800A for an unknown
// controller, 0x8017 when the controller does not answer or the request is malformed.
DROV_EXPORT uint32_t SimSendIoctl(uint32_t ctrlId, _QFI_IOCTL* request, uint32_t requestSize);
// Keeps the library's new-event routine; 0.
DROV_EXPORT uint32_t SimSetupAENHandler(DrovAenRoutine routine);

// ---- control interface for tests ----
// Replaces the whole model from a topology file / JSON text; 0, or -1 with the model unchanged
// (DrovSimLastError tells why). Clears injected faults.
DROV_EXPORT int DrovSimLoadTopologyFile(const char* path);
DROV_EXPORT int DrovSimLoadTopologyText(const char* json);
// The built-in default topology, no faults, no event routine.
DROV_EXPORT void DrovSimReset(void);
DROV_EXPORT const char* DrovSimLastError(void);
// Every later read of a topology's state file fails with the errno `readError` once the file is
// open, as a disk that answers EIO or a mode that shuts the user out would (the file is then set
// aside as one that is not a regular file is, with its message in DrovSimLastError), and every
// setting aside of one fails with `moveError` (the file then stays and is never written); 0: they
// work again.
DROV_EXPORT void DrovSimFailStateFile(int readError, int moveError);
// `hook` is called before each step of every later write of the state file (the text into
// "<name>.new", its flush to the disk, its rename over the state file, the flush of the directory:
// steps 1 to 4) with the name the step works on, on the thread of a request that waits for the
// write (the one that found no write running), outside the card's lock: requests to the other
// controllers go on meanwhile, a change among them waits for the write after it, and a request to a
// controller whose change the write carries waits for its end (so the hook itself must send no
// request to such a controller). 0 lets the step run, an errno fails it: the write's failure is then
// in DrovSimLastError, every change the write carried is taken back (each of its controllers as the
// state file holds it, in memory and on the disk), each command that made one answers 0x0F, a tool's
// call -1, and the next request writes again. Null: none.
DROV_EXPORT void DrovSimStateFileHook(int (*hook)(int step, const char* name));
// The disk that holds the state file fills at the `fromWrite`-th write of the state file from now
// on (1: the next): that write and every later one fail with ENOSPC at their text, as a full disk
// fails them, with what a failed write does (above); 0 gives the disk room again, and the next
// request writes the state once more.
DROV_EXPORT void DrovSimStateFileDiskFull(uint32_t fromWrite);
DROV_EXPORT uint32_t DrovSimControllerCount(void);

// Keys for injected statuses: a direct-command opcode, or DROV_FRAME_KEY(frame command) for the
// SCSI (3, 4), SMP (7) and STP (8) frames.
#define DROV_FRAME_KEY(frameCmd) (0xFF000000u | (uint32_t)(frameCmd))
// The next `times` requests with that key to the controller answer `status` without running
// (times < 0: until cleared; 0 clears).
DROV_EXPORT void DrovSimInjectStatus(uint32_t ctrlId, uint32_t key, uint8_t status, int32_t times);
// The n-th request from now, to any controller, answers `status` without running (n = 0
// disarms); with forGood != 0 every later request does too, until faults are cleared. For
// fault sweeps: fail the 1st, 2nd, ... command until a run no longer reaches the armed one.
DROV_EXPORT void DrovSimFailNthCommand(uint32_t n, uint8_t status, int forGood);
// 1 once the request armed by DrovSimFailNthCommand has failed, else 0.
DROV_EXPORT int DrovSimNthCommandFailed(void);
// Clears injected statuses, the armed n-th request fault and silent controllers, and lets a held
// request go (DrovSimHoldRequest).
DROV_EXPORT void DrovSimClearFaults(void);
// The next request with that key to the controller waits, before the controller looks at it,
// until DrovSimReleaseRequest (or DrovSimClearFaults): a command caught in flight, for tests of
// what happens meanwhile. One hold at a time; arming again replaces it. Then it runs as usual
// (an injected status for the key still applies).
DROV_EXPORT void DrovSimHoldRequest(uint32_t ctrlId, uint32_t key);
// 0 once the armed request is waiting, -1 when none arrived within `timeoutMs` milliseconds.
DROV_EXPORT int DrovSimWaitHeld(int32_t timeoutMs);
// Lets the held request (and a later one with the key, if none arrived yet) go, and disarms.
DROV_EXPORT void DrovSimReleaseRequest(void);
// A function called at the start of every request SimSendIoctl gets, before the request is
// held or the firmware model's lock taken, with the controller and the request's key (see
// DrovSimInjectStatus); null removes it. It runs on the sender's thread, so a test sees which
// locks the sender holds while it talks to the card.
typedef void (*DrovCommandHook)(uint32_t ctrlId, uint32_t key);
DROV_EXPORT void DrovSimSetCommandHook(DrovCommandHook hook);
// The card is taken out of the machine (0) or put back (1, as after DrovSimReset): while it is
// out, SimInitLib lists no controller and every request answers 0x800A; its state stays as it was.
DROV_EXPORT void DrovSimSetCardPresent(int present);
// The card acting on its own or through a tool beside the provider (the drive and enclosure
// controls below, the tool's volumes and clear, DrovSimLogEvent and the event-number controls)
// acts as a command does: it waits for the writes of changes to its controller handed before it,
// and answers once the state file holds what it changed; -1 (0 for DrovSimLogEvent) when that
// could not be written, the change then taken back.
// A drive fails (state failed, its logical drives degrade) and the controller logs the state
// change; 0, or -1 when it does not exist.
DROV_EXPORT int DrovSimFailDrive(uint32_t ctrlId, uint16_t deviceId);
// A drive is pulled (gone from the lists, missing in its array) and the controller logs its
// removal; 0 or -1.
DROV_EXPORT int DrovSimPullDrive(uint32_t ctrlId, uint16_t deviceId);
// A drive pulled before is inserted again, unconfigured good, and the controller logs its
// insertion; 0, or -1 when no such drive was pulled.
DROV_EXPORT int DrovSimReinsertDrive(uint32_t ctrlId, uint16_t deviceId);
// An enclosure that holds no drive stops answering: it is gone from the lists and the controller
// logs the lost communication (with the enclosure's device id as drive argument); 0 or -1.
DROV_EXPORT int DrovSimLoseEnclosure(uint32_t ctrlId, uint16_t enclDeviceId);
// The controller stops (silent != 0) or resumes answering; 0 or -1.
DROV_EXPORT int DrovSimSetSilent(uint32_t ctrlId, int silent);
// Requests with that key the controller received (executed or answered by a fault).
DROV_EXPORT uint32_t DrovSimCommandCount(uint32_t ctrlId, uint32_t key);
// Every request the controller received, whatever its key: the firmware traffic a pass cost.
DROV_EXPORT uint32_t DrovSimCommandTotal(uint32_t ctrlId);
// The opcode of the configuration read: a whole-configuration read is two of them (the size,
// then the record).
#define DROV_CONFIG_READ_KEY 0x04010000u
// The array and every logical drive on it (with the other arrays those span) leave the
// controller's configuration and become one foreign configuration, as if their drives came from
// another controller: the drives stay, unconfigured and marked foreign, until the configuration
// is imported or cleared. 0, or -1 when the array does not exist or a spare is dedicated to one
// of the arrays.
DROV_EXPORT int DrovSimMakeForeign(uint32_t ctrlId, uint16_t arrayRef);

// A management tool beside the provider creates a logical drive through the firmware's own
// add-configuration command: a new array of the given unconfigured-good drives and one logical
// drive of `raidLevel` (the firmware's numbering) over all of it, logged as the firmware logs it.
// The new target id, or -1 when the controller refuses.
DROV_EXPORT int DrovSimCreateVolume(uint32_t ctrlId, uint8_t raidLevel, const uint16_t* deviceIds, uint32_t count);
// The same tool creates a logical drive of `blocksPerDrive` blocks of each drive in the free space
// of the existing array `arrayRef` (its first stretch that holds them: the hole a deleted logical
// drive left, or after the last one), of `raidLevel`; the new target id, or -1.
DROV_EXPORT int DrovSimCreateVolumeInArray(uint32_t ctrlId, uint8_t raidLevel, uint16_t arrayRef,
                                           uint64_t blocksPerDrive);
// The same, the logical drive named `name` (at most its first 15 characters) instead of "tool".
DROV_EXPORT int DrovSimCreateNamedVolumeInArray(uint32_t ctrlId, uint8_t raidLevel, uint16_t arrayRef,
                                                uint64_t blocksPerDrive, const char* name);
// The same tool deletes a logical drive through the firmware's delete command: 0, or -1.
DROV_EXPORT int DrovSimDeleteVolume(uint32_t ctrlId, uint8_t targetId);
// The same tool clears the controller's configuration through the firmware's clear command,
// logged as the firmware logs it (each logical drive's deletion, then the clear), whatever a
// request of the card library holds meanwhile: 0, or -1.
DROV_EXPORT int DrovSimClearConfiguration(uint32_t ctrlId);

// The state of the card as the state file of its topology holds it, once no write of it is handed
// over or running, serialised afresh from the model whether or not it changed, into `out` (cut at
// `size` - 1 characters, terminated when size != 0): a test compares it with what the file holds.
// The length of the whole text.
DROV_EXPORT uint32_t DrovSimStateText(char* out, uint32_t size);
// The times the card has written its state file since the library was loaded.
DROV_EXPORT uint64_t DrovSimStateWrites(void);

// What the firmware received with the last request of a key: the mailbox of a direct command or
// the CDB of a SCSI frame, the transfer direction and length, and the first bytes of the data
// area as they arrived (data sent to the device; zeros for a read).
#define DROV_RECORDED_DATA 512
typedef struct DrovSimRequest {
    uint8_t mbox[12];
    uint8_t cdb[16];
    uint8_t cdbLength;
    uint8_t direction;
    uint8_t target;
    uint8_t reserved;
    uint32_t length;
    uint32_t recorded;  // bytes of `data` filled, at most DROV_RECORDED_DATA
    uint8_t data[DROV_RECORDED_DATA];
} DrovSimRequest;
// 0 with `out` filled, or -1 when the controller received no request with that key.
DROV_EXPORT int DrovSimLastRequest(uint32_t ctrlId, uint32_t key, DrovSimRequest* out);
}
