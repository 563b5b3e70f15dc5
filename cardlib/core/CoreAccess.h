// The few services of the library core that the discovery, event and operating-system code
// uses: controller look-ups and the firmware reads of small records (the packet fields and the
// lists' entries: cardlib/base/PacketAccess.h, included here). Kept in one place so that those
// files depend on the core through one door.
//
// Thread safety: all functions are safe for concurrent use; the firmware reads expect the
// caller to hold the controller's lock (as every command worker does).
#pragma once

#include <cstdint>
#include <cstring>

#include "cardlib/base/PacketAccess.h"
#include "cardlib/base/VkDebug.h"
#include "cardlib/records/VkStatus.h"
#include "cardlib/base/VkSystem.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/VkPacket.h"

namespace __QVK_VELTOLIB__ {

// ---- system state --------------------------------------------------------------------------
inline uint32_t SystemOsFlags() { return gVKSystem.osFlags.load(); }
inline bool SystemSimulationMode() { return gVKSystem.isSimulation(); }
// True and the controller's simIndex when the id names a discovered controller.
bool LookupCtrlSimIndex(uint32_t ctrlId, int& simIndex);

// ---- firmware records read by these files (sizes: cardlib/records/CmdRecords.h) ----------
// Each reads one record of the controller through SendDCMD into a buffer of the record's size
// (zeroed first) and returns the firmware or library status.
uint32_t ReadCtrlInfo(uint32_t ctrlId, uint8_t* info);
uint32_t ReadLdList(uint32_t ctrlId, uint8_t* list);
uint32_t ReadLdInfo(uint32_t ctrlId, uint8_t targetId, uint8_t* info);
uint32_t ReadPdList(uint32_t ctrlId, uint8_t* list, uint32_t size);
uint32_t ReadPdInfo(uint32_t ctrlId, uint16_t deviceId, uint8_t* info);
uint32_t ReadLdProgress(uint32_t ctrlId, uint8_t targetId, uint8_t* progress);
uint32_t ReadEventLogInfo(uint32_t ctrlId, uint8_t* info);
// 1 when the logical drive is an SSD cache (its configuration record says so), else 0.
bool IsSscdLd(uint32_t ctrlId, uint8_t targetId);
// SCSI command (6-byte CDB, data from the drive) to a physical drive through the firmware's
// pass-through; reply bytes into out. 0, 0x8015 or the pass-through's status.
uint32_t PdScsiInquiry(uint32_t ctrlId, uint16_t deviceId, const uint8_t* cdb, uint32_t cdbLength,
                       uint8_t* out, uint32_t outLength);

}  // namespace __QVK_VELTOLIB__
