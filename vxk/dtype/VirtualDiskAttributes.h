/*
 * Gives the attributes of a volume object their numbers, 0 to 58 with 45 unused. Most are keys of
 * the object itself, but the three span fields and the span's array OID are element keys inside
 * the rows stored under SPAN. Values are stored and looked up by these numbers, so no two names
 * may share one.
 */
#ifndef VXK_DTYPE_VIRTUALDISKATTRIBUTES_H
#define VXK_DTYPE_VIRTUALDISKATTRIBUTES_H

// Attribute ids of vxk::dtype::VirtualDisk, one name for each id the class stores. Each id is
// written once, here: the class's name table, fill rows and KEY_ constants, and every folder that
// reads the attributes, take their values from these names.
// Constants only: any thread.

namespace vxk::dtype::vdattr {

inline constexpr int TARGET_ID = 0;
inline constexpr int REF_SEQ_NUM = 1;
inline constexpr int REF = 2;
inline constexpr int NAME = 3;
inline constexpr int DEFAULT_CACHE_POLICY = 4;
inline constexpr int ACCESS_POLICY = 5;
inline constexpr int DISK_CACHE_POLICY = 6;
inline constexpr int CURRENT_CACHE_POLICY = 7;
inline constexpr int NO_BGI = 8;
// Not always the level in the record: 17 is stored as 1, and 1 can be stored as 18.
inline constexpr int PRL = 9;
inline constexpr int RLQ = 10;
inline constexpr int SRL = 11;
inline constexpr int STRIPE_SIZE = 12;
inline constexpr int NUM_DRIVES = 13;
inline constexpr int SPAN_DEPTH = 14;
inline constexpr int STATE = 15;
inline constexpr int INIT_STATE = 16;
inline constexpr int IS_CONSISTENT = 17;
inline constexpr int PINNED_CACHE = 18;
inline constexpr int BAD_BLOCKS = 19;
inline constexpr int SPAN_START_BLOCK = 20;
inline constexpr int SPAN_NUM_BLOCKS = 21;
inline constexpr int SPAN_ARRAY_REF = 22;
inline constexpr int SPAN = 23;
inline constexpr int SIZE = 24;
inline constexpr int ACTIVE_CC = 25;
inline constexpr int ACTIVE_BGI = 26;
inline constexpr int ACTIVE_FGI = 27;
inline constexpr int ACTIVE_RECON = 28;
inline constexpr int CC_PROGRESS = 29;
inline constexpr int CC_ELAPSED_SECS = 30;
inline constexpr int BGI_PROGRESS = 31;
inline constexpr int BGI_ELAPSED_SECS = 32;
inline constexpr int FGI_PROGRESS = 33;
inline constexpr int FGI_ELAPSED_SECS = 34;
inline constexpr int RECON_PROGRESS = 35;
inline constexpr int RECON_ELAPSED_SECS = 36;
inline constexpr int CLUSTER_OWNER_DEVICE_ID = 37;
inline constexpr int RECONSTRUCT_ACTIVE = 38;
inline constexpr int VPD_PAGE83 = 39;
inline constexpr int VIRTUAL_DISK_OID = 40;
inline constexpr int TOP_LEVEL_SYSTEM_OID = 41;
inline constexpr int EVENT_STRING = 42;
// Present in a span row only when an array with the row's reference is found in the same system.
inline constexpr int SPAN_ARRAY_OID = 43;
inline constexpr int ENCRYPTION_TYPE = 44;
inline constexpr int IS_SSCD = 46;
inline constexpr int PI_TYPE = 47;
// Holds bytes 8 to 11 of the value under VPD_PAGE83 as an attribute of its own.
inline constexpr int CREATION_TIME = 48;
inline constexpr int NON_SHARED = 49;
inline constexpr int IS_VD_OWNED = 50;
inline constexpr int ENABLE_HA_SHARE = 51;
inline constexpr int IS_SSCDEC = 52;
inline constexpr int KEEL_PATH_WB_ENABLED = 53;
inline constexpr int CACHE_ENABLED = 54;
// Never 1 when CACHE_ENABLED is 0 or when IS_SSCD is 1.
inline constexpr int IS_LD_CACHED = 55;
inline constexpr int PEER_HAS_NO_ACCESS = 56;
inline constexpr int ENABLED_ATOMICITY_TYPE = 57;
inline constexpr int ENABLED_DLC = 58;

} // namespace vxk::dtype::vdattr

#endif // VXK_DTYPE_VIRTUALDISKATTRIBUTES_H
