// Test controls of the simulated firmware's command families, exported by libdrovlib.so next to
// the DrovSim* controls of DrovLib.h. Safe for concurrent use (they take the model's lock).
#pragma once

#include <cstdint>

#include "standins/drovlib/DrovLib.h"

extern "C" {

// The firmware answers the allowed-operation queries (QV_DCMD_PD_ALLOWED_OPS, QV_DCMD_LD_ALLOWED_OPS, QV_DCMD_LD_ALL_ALLOWED_OPS,
// QV_DCMD_CFG_ALLOWED_OPS) itself when `on` is non-zero; otherwise it refuses them as unknown commands and
// the library computes the answers, except the one-logical-drive query, which every firmware answers
// with the operations the drive's state allows (bits 0 to 5). 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetFwAllowedOps(uint32_t ctrlId, int on);
// The one-logical-drive allowed-operations query (QV_DCMD_LD_ALLOWED_OPS) is refused as an unknown
// command when `refused` is non-zero, as an old firmware does. 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetLdAllowedOpsRefused(uint32_t ctrlId, int refused);
// Size, byte sum and count of the firmware images flashed so far; 0, or -1.
DROV_EXPORT int DrovSimCmdLastFlash(uint32_t ctrlId, uint32_t* size, uint32_t* sum, uint32_t* count);
// The controller's SSD cache and write atomicity (controller information and the logical drives'
// allowed operations), each on when non-zero; read at discovery. 0, or -1.
DROV_EXPORT int DrovSimCmdSetVolumeFeatures(uint32_t ctrlId, int ssdCache, int writeAtomicity);
// The mirror of logical drive `targetId` broken (non-zero) or whole: the mirror-break view and the
// rejoin answer it, and a rejoin makes it whole. 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetMirrorBroken(uint32_t ctrlId, uint8_t targetId, int broken);
// Temperature thresholds (SES encoding) of one sensor; 0, or -1 when there is no such sensor.
DROV_EXPORT int DrovSimCmdGetThresholds(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t sensor, uint8_t out[4]);
// Power supply `index` of the enclosure is off (1), on (0), or -1 when there is none.
DROV_EXPORT int DrovSimCmdPowerSupplyOff(uint32_t ctrlId, uint16_t enclDeviceId, uint32_t index);
// The element status code of element `index` of SES type `type` of the enclosure becomes `code`
// (power supplies 02h, cooling 03h, temperature sensors 04h, modules 07h) and the firmware logs
// the enclosure event of that kind's status change (171, 168, 184 and 174), naming the enclosure's
// device id. 0, or -1 when there is no such element or the type is another.
DROV_EXPORT int DrovSimCmdSetElementStatus(uint32_t ctrlId, uint16_t enclDeviceId, uint8_t type, uint32_t index,
                                           uint8_t code);
// Whether the enclosure's location indicator was switched on by the locate command: 1 or 0, or -1
// when there is no such enclosure.
DROV_EXPORT int DrovSimCmdEnclosureLocated(uint32_t ctrlId, uint16_t enclDeviceId);
// The controller's TTY log becomes `size` bytes of `bytes`; one read reports `chunk` bytes (0 keeps
// 32760; more than a read's buffer holds makes a firmware that claims more than it sends). 0 or -1.
DROV_EXPORT int DrovSimCmdSetTtyLog(uint32_t ctrlId, const uint8_t* bytes, uint32_t size, uint32_t chunk);
// The pinned-cache word (a bit per target id), and the foreign configurations the scan finds (as
// many empty ones as `count`, replacing those there were). 0 or -1.
DROV_EXPORT int DrovSimCmdSetPinnedCache(uint32_t ctrlId, uint64_t pinned);
// The logical drive's access is blocked (non-zero `on`: its information reports access policy 3
// and the blocked flag) until the access is cleared. 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetAccessBlocked(uint32_t ctrlId, uint8_t targetId, int on);
DROV_EXPORT int DrovSimCmdSetForeignConfigs(uint32_t ctrlId, uint32_t count);
// What the maintenance commands left: the pinned-cache word, the speed code of a phy (-1 when
// never set), the cache flushes, and per target id the access-policy, bad-block and PI clears
// (bit 0, 1, 2). -1 for an unknown controller.
typedef struct DrovSimMaintState {
    uint64_t pinnedCache;
    int32_t linkSpeed[8];
    uint32_t flushes;
    uint32_t foreignConfigs;
    uint8_t clearedByTarget[256];
} DrovSimMaintState;
DROV_EXPORT int DrovSimCmdMaintState(uint32_t ctrlId, DrovSimMaintState* out);
// The controller's firmware clock reads `seconds` from now on, and the events it logs from now on
// carry that time, as a card's clock and its event stamps agree. 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetFirmwareTime(uint32_t ctrlId, uint32_t seconds);
// A started patrol read stays active for `statusReads` status reads (0: until it is stopped), the
// one running now included; the topology's "patrolReadWindow" sets it at load. 0, or -1 for an
// unknown controller.
DROV_EXPORT int DrovSimCmdSetPatrolReadWindow(uint32_t ctrlId, uint32_t statusReads);
// The controller's PHY connection table lists the SAS address each PHY is attached to (the
// enclosures' expanders, directly attached drives), as the topology walk reads it, when `attached`
// is non-zero; otherwise, as after loading a topology, each PHY's own device port address. 0, or -1
// for an unknown controller.
DROV_EXPORT int DrovSimCmdSetPhyTableAttached(uint32_t ctrlId, int attached);
// Every operation the progress reads move on (rebuild, clear, patrol and copyback of a drive; a
// consistency check, background or full initialisation and reconstruction of a logical drive)
// runs to its end at once, and a patrol read running in its window of status reads completes,
// each logging what it logs at its end: a test brings two cards that were read a different number
// of times to the same state. A paused operation (the patrol read included) does not finish on
// its own: it is left where it is, paused. The operations finished, or -1 for an unknown
// controller.
DROV_EXPORT int DrovSimCmdFinishOperations(uint32_t ctrlId);
// The controller closes the gap a deleted array leaves (non-zero `on`): every array numbered above
// it moves down by one, in its logical drives' spans and the dedicated spares' lists too, as some
// firmware numbers its arrays; otherwise, as after loading a topology, the other arrays keep their
// numbers. 0, or -1 for an unknown controller.
DROV_EXPORT int DrovSimCmdSetArrayGapsClosed(uint32_t ctrlId, int on);
// The controller's add command hands out the lowest free target id to a new logical drive
// whatever its record asks for (non-zero `on`), as some firmware does; otherwise, as after loading
// a topology, it gives the target id the record asks for when that one is free. 0, or -1 for an
// unknown controller.
DROV_EXPORT int DrovSimCmdSetTargetsHandedOut(uint32_t ctrlId, int on);
// The drive's next self test reports "in progress" to `polls` sense requests, then its result
// (a hardware error when `fails`). 0, or -1 for an unknown drive.
DROV_EXPORT int DrovSimCmdSetSelfTest(uint32_t ctrlId, uint16_t deviceId, uint32_t polls, int fails);
}
