/*
 * Turns the raw records read from a storage controller into numbered attributes on a Controller
 * object, and answers a few questions from those attributes. Constant row tables pair an attribute
 * id with a byte offset and a width or bit position; addFields applies a table to a record, and
 * hand-written steps cover texts, address lists, image components and PCI headers. The filling
 * constructor sets three type flags and then runs initializeController, which works through the
 * tables in a fixed order and calls setProperties for the nested properties record. The query
 * methods read stored attributes back, so they depend on the filling having happened. isTidelane
 * is also called during the filling, which ties it to a place after the family and the PCI device
 * id.
 */
#include "vxk/dtype/Controller.h"

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/RecordFields.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vxk::dtype {

using computl::Util;
using fwk::dtype::CollectionAttribute;
using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;
using fwk::dtype::TupleAttribute;

// Rows in their fixed order (not id order). Ids 205, 206, 207, 210, 233, 248 and 274 are stored
// without a row; 188 has two rows and the name pciSubVendorId two ids.
AttributeNameEntry const Controller::attributeNames[] = {
    {ctrlattr::PCI_VENDOR_ID, "pciVendorId"},
    {ctrlattr::PCI_DEV_ID, "pciDevId"},
    {ctrlattr::PCI_SUB_VENDOR_ID, "pciSubVendorId"},
    {ctrlattr::PCI_SUB_DEV_ID, "pciSubDevId"},
    {ctrlattr::HOST_INTERFACE_PCIX, "hostInterfacePCIX"},
    {ctrlattr::HOST_INTERFACE_PCIE, "hostInterfacePCIE"},
    {ctrlattr::HOST_INTERFACE_ISCSI, "hostInterfaceISCSI"},
    {ctrlattr::HOST_INTERFACE_SAS_3G, "hostInterfaceSAS3G"},
    {ctrlattr::HOST_INTERFACE_PORT_COUNT, "hostInterfacePortCount"},
    {ctrlattr::HOST_INTERFACE_PORT_ADDR, "hostInterfacePortAddr"},
    {ctrlattr::DEVICE_INTERFACE_SPI, "deviceInterfaceSPI"},
    {ctrlattr::SAS_3G, "deviceInterfaceSAS3G"},
    {ctrlattr::SATA_15G, "deviceInterfaceSata15G"},
    {ctrlattr::SATA_3G, "deviceInterfaceSata3G"},
    {ctrlattr::DEVICE_PORT_COUNT, "deviceInterfacePortCount"},
    {ctrlattr::DEVICE_PORT_ADDR, "deviceInterfacePortAddr"},
    {ctrlattr::IMAGE_CHECKWORD, "imageCheckword"},
    {ctrlattr::IMAGE_COMPONENT_COUNT, "imageComponentCount"},
    {ctrlattr::IMAGE_COMPONENT_NAME, "imageComponentName"},
    {ctrlattr::IMAGE_COMPONENT_VERSION, "imageComponentVersion"},
    {ctrlattr::IMAGE_COMPONENT_BUILD_DATE, "imageComponentBuildDate"},
    {ctrlattr::IMAGE_COMPONENT_BUILD_TIME, "imageComponentBuildTime"},
    {ctrlattr::IMAGE_COMPONENT, "imageComponent"},
    {ctrlattr::PENDING_IMAGE_COMPONENT_COUNT, "pendingImageComponentCount"},
    {ctrlattr::PENDING_IMAGE_COMPONENT_NAME, "pendingImageComponentName"},
    {ctrlattr::PENDING_IMAGE_COMPONENT_VERSION, "pendingImageComponentVersion"},
    {ctrlattr::PENDING_IMAGE_COMPONENT_BUILD_DATE, "pendingImageComponentBuildDate"},
    {ctrlattr::PENDING_IMAGE_COMPONENT_BUILD_TIME, "pendingImageComponentBuildTime"},
    {ctrlattr::PENDING_IMAGE_COMPONENT, "pendingImageComponent"},
    {ctrlattr::MAX_ARMS, "maxArms"},
    {ctrlattr::MAX_SPANS, "maxSpans"},
    {ctrlattr::MAX_ARRAYS, "maxArrays"},
    {ctrlattr::MAX_LDS, "maxLDs"},
    {ctrlattr::PRODUCT_NAME, "productName"},
    {ctrlattr::SERIAL_NO, "serialNo"},
    {ctrlattr::HW_PRESENT_BBU, "hwPresentBbu"},
    {ctrlattr::HW_PRESENT_ALARM, "hwPresentAlarm"},
    {ctrlattr::HW_PRESENT_NVRAM, "hwPresentNvram"},
    {ctrlattr::HW_PRESENT_UART, "hwPresentUart"},
    {ctrlattr::HW_PRESENT_MEMORY, "hwPresentMemory"},
    {ctrlattr::HW_PRESENT_FLASH, "hwPresentFlash"},
    {ctrlattr::CURRENT_FW_TIME, "currentFwTime"},
    {ctrlattr::MAX_CONCURRENT_CMDS, "maxConcurrentCmds"},
    {ctrlattr::MAX_SGE_COUNT, "maxSgeCount"},
    {ctrlattr::MAX_REQUEST_SIZE, "maxRequestSize"},
    {ctrlattr::LD_PRESENT_COUNT, "ldPresentCount"},
    {ctrlattr::LD_DEGRADED_COUNT, "ldDegradedCount"},
    {ctrlattr::LD_OFFLINE_COUNT, "ldOfflineCount"},
    {ctrlattr::PD_PRESENT_COUNT, "pdPresentCount"},
    {ctrlattr::PD_DISK_PRESENT_COUNT, "pdDiskPresentCount"},
    {ctrlattr::PD_DISK_PRED_FAILURE_COUNT, "pdDiskPredFailureCount"},
    {ctrlattr::PD_DISK_FAILED_COUNT, "pdDiskFailedCount"},
    {ctrlattr::NVRAM_SIZE, "nvramSize"},
    {ctrlattr::MEMORY_SIZE, "memorySize"},
    {ctrlattr::FLASH_SIZE, "flashSize"},
    {ctrlattr::MEM_CORRECTABLE_ERROR_COUNT, "memCorrectableErrorCount"},
    {ctrlattr::MEM_UNCORRECTABLE_ERROR_COUNT, "memUncorrectableErrorCount"},
    {ctrlattr::CLUSTER_PERMITTED, "clusterPermitted"},
    {ctrlattr::PEER_IS_PRESENT, "peerIsPresent"},
    {ctrlattr::MAX_HA_NODES, "maxHANodes"},
    {ctrlattr::MAX_STRIPES_PER_IO, "maxStripesPerIo"},
    {ctrlattr::RAID0, "raidLevelsRaidLevel0"},
    {ctrlattr::RAID1, "raidLevelsRaidLevel1"},
    {ctrlattr::RAID5, "raidLevelsRaidLevel5"},
    {ctrlattr::RAID1E, "raidLevelsRaidLevel1E"},
    {ctrlattr::RAID6, "raidLevelsRaidLevel6"},
    {ctrlattr::RAID10, "raidLevelsRaidLevel10"},
    {ctrlattr::RAID50, "raidLevelsRaidLevel50"},
    {ctrlattr::RAID60, "raidLevelsRaidLevel60"},
    {ctrlattr::RAID10_FLASH, "raidLevelsRaidLevel1ERLQ0"},
    {ctrlattr::OPS_REBUILD_RATE, "adapterOperationsRbldRate"},
    {ctrlattr::OPS_CC_RATE, "adapterOperationsCcRate"},
    {ctrlattr::OPS_BGI_RATE, "adapterOperationsBgiRate"},
    {ctrlattr::OPS_RECON_RATE, "adapterOperationsReconRate"},
    {ctrlattr::OPS_PATROL_RATE, "adapterOperationsPatrolRate"},
    {ctrlattr::OPS_ALARM_CONTROL, "adapterOperationsAlarmControl"},
    {ctrlattr::OPS_CLUSTER_SUPPORTED, "adapterOperationsClusterSupported"},
    {ctrlattr::OPS_BBU, "adapterOperationsBbu"},
    {ctrlattr::OPS_SPANNING_ALLOWED, "adapterOperationsSpanningAllowed"},
    {ctrlattr::OPS_DEDICATED_HOT_SPARES, "adapterOperationsDedicatedHotSpares"},
    {ctrlattr::OPS_REVERTIBLE_HOT_SPARES, "adapterOperationsRevertibleHotSpares"},
    {ctrlattr::OPS_FOREIGN_CONFIG_IMPORT, "adapterOperationsForeignConfigImport"},
    {ctrlattr::OPS_SELF_DIAGNOSTIC, "adapterOperationsSelfDiagnostic"},
    {ctrlattr::OPS_ALLOWED_MIXED_REDUNDANCY_ON_ARRAY, "adapterOperationsAllowedMixedRedundancyOnArray"},
    {ctrlattr::OPS_GLOBAL_HOT_SPARES, "adapterOperationsGlobalHotSpares"},
    {ctrlattr::OPS_DENY_SCSI_PASSTHROUGH, "adapterOperationsDenyScsiPassthrough"},
    {ctrlattr::OPS_DENY_SMP_PASSTHROUGH, "adapterOperationsDenySmpPassthrough"},
    {ctrlattr::OPS_DENY_STP_PASSTHROUGH, "adapterOperationsDenyStpPassthrough"},
    {ctrlattr::MORE_THAN_8_PHYS, "adapterOperationsSupportMoreThan8Phys"},
    {ctrlattr::OPS_FW_AND_EVENT_TIME_IN_GMT, "adapterOperationsFwAndEventTimeInGMT"},
    {ctrlattr::ENH_FOREIGN_IMPORT, "adapterOperationsSupportEnhForeignImport"},
    {ctrlattr::OPS_SUPPORT_ENCL_ENUMERATION, "adapterOperationsSupportEnclEnumeration"},
    {ctrlattr::OPS_SUPPORT_ALLOWED_OPS, "adapterOperationsSupportAllowedOps"},
    {ctrlattr::READ_POLICY, "ldOperationsReadPolicy"},
    {ctrlattr::WRITE_POLICY, "ldOperationsWritePolicy"},
    {ctrlattr::LD_OPS_IO_POLICY, "ldOperationsIoPolicy"},
    {ctrlattr::ACCESS_POLICY, "ldOperationsAccessPolicy"},
    {ctrlattr::LD_OPS_DISK_CACHE_POLICY, "ldOperationsDiskCachePolicy"},
    {ctrlattr::LD_OPS_RECONSTRUCTION, "ldOperationsReconstruction"},
    {ctrlattr::LD_OPS_DENY_LOCATE, "ldOperationsDenyLocate"},
    {ctrlattr::LD_OPS_DENY_CC, "ldOperationsDenyCc"},
    {ctrlattr::SUPPORT_KEEL_PATH, "ldOperationssupportkeelpath"},
    {ctrlattr::STRIPE_MIN, "stripeSizeOptionsMin"},
    {ctrlattr::STRIPE_MAX, "stripeSizeOprionsMax"},
    {ctrlattr::PD_OPS_FORCE_ONLINE, "pdOperationsForceOnline"},
    {ctrlattr::PD_OPS_OFFLINE, "pdOperationsOffline"},
    {ctrlattr::PD_OPS_FORCE_REBUILD, "pdOperationsForceRebuild"},
    {ctrlattr::PD_OPS_FORCE_FAILED, "pdOperationsForceFailed"},
    {ctrlattr::PD_OPS_FORCE_GOOD_BAD, "pdOperationsForceGoodBad"},
    {ctrlattr::PD_OPS_MISSING_REPLACE, "pdOperationsMissingReplace"},
    {ctrlattr::PD_OPS_DENY_CLEAR, "pdOperationsDenyClear"},
    {ctrlattr::PD_OPS_DENY_LOCATE, "pdOperationsDenyLocate"},
    {ctrlattr::CTRL_SUPPORTS_SAS, "pdMixSupportCtrlSupportsSas"},
    {ctrlattr::CTRL_SUPPORTS_SATA, "pdMixSupportCtrlSupportsSata"},
    {ctrlattr::MIX_IN_ENCLOSURE, "pdMixSupportAllowMixInEnclosure"},
    {ctrlattr::ALLOW_MIX_IN_LD, "pdMixSupportAllowMixInLd"},
    {ctrlattr::ALLOW_SATA_IN_CLUSTER, "pdMixSupportAllowSataInCluster"},
    {ctrlattr::ALLOW_SSD_MIX_IN_LD, "pdMixSupportAllowSsdMixInLd"},
    {ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD, "pdMixSupportAllowSsdhddMixInLd"},
    {ctrlattr::ECC_BUCKET_COUNT, "eccBucketCount"},
    {ctrlattr::API_VERSION, "qvAPIVersion"},
    {ctrlattr::API_FWD_COMPATIBILITY, "qvAPIFwdCompatibility"},
    {ctrlattr::API_BKWD_COMPATIBILITY, "qvAPIBkwdCompatibility"},
    {ctrlattr::SEQ_NUM, "propertiesSeqNum"},
    {ctrlattr::PRED_FAIL_POLL_INTERVAL, "propertiesPredFailPollInterval"},
    {ctrlattr::INT_THROTTLE_COUNT, "propertiesIntThrottleCount"},
    {ctrlattr::INT_THROTTLE_TIME_US, "propertiesIntThrottleTimeUs"},
    {ctrlattr::REBUILD_RATE, "propertiesRebuildRate"},
    {ctrlattr::PATROL_READ_RATE, "propertiesPatrolReadRate"},
    {ctrlattr::BGI_RATE, "propertiesBgiRate"},
    {ctrlattr::CC_RATE, "propertiesCcRate"},
    {ctrlattr::RECON_RATE, "propertiesReconRate"},
    {ctrlattr::CACHE_FLUSH_INTERVAL, "propertiesCacheFlushInterval"},
    {ctrlattr::SPINUP_DRIVE_COUNT, "propertiesSpinupDriveCount"},
    {ctrlattr::SPINUP_DELAY, "propertiesSpinupDelay"},
    {ctrlattr::CLUSTER_ENABLE, "propertiesClusterEnable"},
    {ctrlattr::COERCION_MODE, "propertiesCoercionMode"},
    {ctrlattr::ALARM_ENABLE, "propertiesAlarmEnable"},
    {ctrlattr::DISABLE_AUTO_REBUILD, "propertiesDisableAutoRebuild"},
    {ctrlattr::DISABLE_BATTERY_WARNING, "propertiesDisableBatteryWarning"},
    {ctrlattr::ECC_BUCKET_SIZE, "propertiesEccBucketSize"},
    {ctrlattr::ECC_BUCKET_LEAK_RATE, "propertiesEccBucketLeakRate"},
    {ctrlattr::RESTORE_HOT_SPARE, "propertiesRestoreHotSpareOnInsertion"},
    {ctrlattr::EXPOSE_ENCLOSURE_DEVICES, "propertiesExposeEnclosureDevices"},
    {ctrlattr::MAINTAIN_FAIL_HISTORY, "propertiesMaintainFailHistory"},
    {ctrlattr::DISALLOW_HOST_REQUEST_REORDERING, "propertiesDisallowHostRequestReordering"},
    {ctrlattr::PACKAGE_VERSION, "packageVersion"},
    {ctrlattr::DEVICE_PORT_ADDR2, "deviceInterfacePortAddr2"},
    {ctrlattr::CONTROLLER_OID, "controllerOid"},
    {ctrlattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
    {ctrlattr::CONTROLLER_ID, "controllerId"},
    {ctrlattr::EVENT_STRING, "eventString"},
    {ctrlattr::MFG_DAY, "mfgDay"},
    {ctrlattr::MFG_MONTH, "mfgMonth"},
    {ctrlattr::MFG_YEAR, "mfgYear"},
    {ctrlattr::SAS_ADDRESS, "controllerSASAddress"},
    {ctrlattr::CONTROLLER_DRIVER_VERSION, "controllerDriverVersion"},
    {ctrlattr::PCI_BUS, "pciBusNumber"},
    {ctrlattr::PCI_DEVICE, "pciDeviceNumber"},
    {ctrlattr::PCI_FUNCTION, "pciFunctionNumber"},
    {ctrlattr::PCI_INTERRUPT_VECTOR, "pciInterruptVector"},
    {ctrlattr::PCI_COMMAND, "pciCommand"},
    {ctrlattr::PCI_INTERRUPT_PIN, "pciInterruptPin"},
    {ctrlattr::PCI_SUB_CLASS, "pciSubClass"},
    {ctrlattr::PCI_BASE_CLASS, "pciBaseClass"},
    {ctrlattr::PCI_CACHE_LINE_SIZE, "pciCacheLineSize"},
    {ctrlattr::PCI_LATENCY_TIMER, "pciLatencyTimer"},
    {ctrlattr::PCI_ROM_BASE_ADDRESS, "pciRomBaseAddress"},
    {ctrlattr::PCI_BUILT_IN_SELF_TEST, "pciBuiltInSelfTest"},
    {ctrlattr::PCI_BASE_ADDRESSES, "pciBaseAddresses"},
    {ctrlattr::PCI_SUBSYSTEM_ID, "pciSubSystemId"},
    {ctrlattr::PCI_SUBSYSTEM_VENDOR_ID, "pciSubVendorId"},
    {ctrlattr::PCI_MINIMUM_GRANT, "pciMinimumGrant"},
    {ctrlattr::PCI_MAXIMUM_LATENCY, "pciMaximumLatency"},
    {ctrlattr::MFG_BOARD_VERSION, "mfgBoardVersion"},
    {ctrlattr::LIBTYPE, "libtype"},
    {ctrlattr::ALARM_REQUESTED_STATE, "alarmRequestedState"},
    {ctrlattr::SSD_COPYBACK_ENABLED, "propertiesSSDCopybackEnabled"},
    {ctrlattr::SSD_PATROL_READ_ENABLED, "propertiesSSDPatrolReadEnabled"},
    {ctrlattr::COPYBACK_DISABLE, "propertiesCopyBackdisable"},
    {ctrlattr::ABORT_CC_ON_ERROR, "abortCCOnError"},
    {ctrlattr::CACHE_PINNED, "isCachePinned"},
    {ctrlattr::SUPPORT_SECURITY, "supportSecurity"},
    {ctrlattr::ALLOW_CTRL_ENCRYPTION, "allowCtrlEncryption"},
    {ctrlattr::USE_FDE_ONLY, "useFdeOnly"},
    {ctrlattr::LOCK_KEY_ASSIGNED, "lockKeyAssigned"},
    {ctrlattr::ABORT_CC_ON_ERROR_CAP, "AbortCCOnError"},
    {ctrlattr::MULTIPATH_SUPPORTED, "MultipathSupported"},
    {ctrlattr::SAS_6G, "deviceInterfaceSas6G"},
    {ctrlattr::LOAD_BALANCE_MODE, "loadBalanceMode"},
    {ctrlattr::TREAT_R1E_AS_R10, "supportOddEveninRAID1E"},
    {ctrlattr::PR_CORRECT_UNCONFIGURED_AREAS, "prCorrectUnconfiguredAreas"},
    {ctrlattr::DISABLE_NCQ, "disableNCQ"},
    {ctrlattr::ENABLE_SPIN_DOWN_UG, "enableSpinDownUnconfigured"},
    {ctrlattr::DISABLE_SPIN_DOWN_HS, "disablespindownhs"},
    {ctrlattr::AUTO_ENHANCED_IMPORT, "autoEnhancedImport"},
    {ctrlattr::ENABLE_SECRET_KEY_CONTROL, "enableSecretKeyControl"},
    {ctrlattr::SMART_ER_ENABLED, "SMARTerEnabled"},
    {ctrlattr::TREAT_R1E_AS_R10, "treatR1EAsR10"},
    {ctrlattr::MAX_PDS, "maxPds"},
    {ctrlattr::HW_TEMP_SENSOR_ROC, "hwPresentTempSensorROC"},
    {ctrlattr::HW_TEMP_SENSOR_CTRL, "hwPresentTempSensorCtrl"},
    {ctrlattr::TEMPERATURE_ROC, "temperatureROC"},
    {ctrlattr::TEMPERATURE_CTRL, "temperatureCtrl"},
    {ctrlattr::DDF_SIZE, "ddfSize"},
    {ctrlattr::SUPPORT_VOSKER_STATE, "supportVoskerState"},
    {ctrlattr::SUPPORT_SUSPEND_RESUME_BGOPS, "supportSuspendResumeBGops"},
    {ctrlattr::PD_OPS_SUPPORT_TEMPERATURE, "pdOperationsSupportTemperature"},
    {ctrlattr::SUPPORT_POWER_STATE, "supportpowerstate"},
    {ctrlattr::SET_POWER_STATE_FOR_CFG, "setpowerstateforcfg"},
    {ctrlattr::SPIN_DOWN_TIME, "spindowntime"},
    {ctrlattr::SUPPORT_EMERGENCY_SPARES, "supportEmergencySpares"},
    {ctrlattr::IMAGE_BIOS_VERSION, "ImageCompVerBIOS"},
    {ctrlattr::IMAGE_BIOS_BUILD_DATE, "ImageCompBldDateBIOS"},
    {ctrlattr::IMAGE_BIOS_BUILD_TIME, "ImageCompBldTimeBIOS"},
    {ctrlattr::IMAGE_APP_VERSION, "ImageCompVerAPP"},
    {ctrlattr::IMAGE_APP_BUILD_DATE, "ImageCompBldDateAPP"},
    {ctrlattr::IMAGE_APP_BUILD_TIME, "ImageCompBldTimeAPP"},
    {ctrlattr::PENDING_IMAGE_BIOS_VERSION, "PendingImageCompVerBIOS"},
    {ctrlattr::PENDING_IMAGE_BIOS_BUILD_DATE, "PendingImageCompBldDateBIOS"},
    {ctrlattr::PENDING_IMAGE_BIOS_BUILD_TIME, "PendingImageCompBldTimeBIOS"},
    {ctrlattr::PENDING_IMAGE_APP_VERSION, "PendingImageCompVerAPP"},
    {ctrlattr::PENDING_IMAGE_APP_BUILD_DATE, "PendingImageCompBldDateAPP"},
    {ctrlattr::PENDING_IMAGE_APP_BUILD_TIME, "PendingImageCompBldTimeAPP"},
    {ctrlattr::CR0, "raidLevelsCacherailRaidLeve0"},
    {ctrlattr::CR1, "raidLevelsCacherailRaidLeve1"},
    {ctrlattr::CR5, "raidLevelsCacherailRaidLeve5"},
    {ctrlattr::CR1E, "raidLevelsCacherailRaidLeve1E"},
    {ctrlattr::SAS_12G, "deviceInterfaceSas12G"},
    {ctrlattr::ENABLE_PI, "enablePI"},
    {ctrlattr::PREVENT_PI_IMPORT, "preventPIimport"},
    {ctrlattr::SUPPORT_RESET_NOW, "supportResetNow"},
    {ctrlattr::SSM_SUPPORT, "hwPresentssmSupport"},
    {ctrlattr::CLUSTER_ID, "clusterId"},
    {ctrlattr::CLUSTER_ACTIVE, "clusterActive"},
    {ctrlattr::FW_VERSION_MISMATCH, "fwVersionMismatch"},
    {ctrlattr::CTRL_PROP_INCOMPATIBLE, "ctrlPropIncompatible"},
    {ctrlattr::HW_INCOMPATIBLE, "hwIncompatible"},
    {ctrlattr::PEER_IS_INCOMPATIBLE, "peerIsIncompatible"},
    {ctrlattr::SUPPORT_POINT_IN_TIME_PROGRESS, "supportPointInTimeProgress"},
    {ctrlattr::R1EC, "raidLevelsCacherailRaidLeve_EC"},
    {ctrlattr::SUPPORT_EXT_ENCL_DRV_COUNT, "supportExtEnclDrvCount"},
    {ctrlattr::SAFE_MODE_BOOT, "safeModeBoot"},
    {ctrlattr::TL_CONTROLLER_TYPE, "ControllerType"},
    {ctrlattr::TL_AUX_POWER_PRESENT, "AuxilaryPowerPresent"},
    {ctrlattr::TL_LIFE_CURVE_STATUS, "ControllerLifeCurveStatus"},
    {ctrlattr::TL_SSD_LIFE_LEFT, "ControllerSSDLifeLeft"},
    {ctrlattr::TL_DD_STATUS, "DDStatus"},
    {ctrlattr::TL_LIFE_LEFT_WARNING, "ControllerLifeLeftWarningThreshold"},
    {ctrlattr::TL_LIFE_LEFT_ERROR, "ControllerLifeLeftErrorThreshold"},
    {ctrlattr::TL_TEMPERATURE_WARNING, "ControllerTemperatureWarningThreshold"},
    {ctrlattr::TL_TEMPERATURE_ERROR, "ControllerTemperatureErrorThreshold"},
    {ctrlattr::TL_TEMPERATURE, "ControllerTemperature"},
    {ctrlattr::SUPPORT_KEEL_PATH_WB, "SupportKeelPathWB"},
    {ctrlattr::MAX_CONFIGURABLE_SSC_SIZE, "MaxConfigurableSSCSize"},
    {ctrlattr::CURRENT_SSC_SIZE, "CurrentSSCSize"},
    {ctrlattr::SECURITY_KEY_MISMATCH, "securityKeyMismatch"},
    {ctrlattr::SUPPORT_MAX_EXT_LDS, "supportMaxExtLDs"},
    {ctrlattr::HA_MULTIPATHING, "HaMultipathing"},
    {ctrlattr::EXCLUSIVE_LD_NOT_SUPPORTED, "ExclusiveLdNotSupported"},
    {ctrlattr::AUTO_BALANCE_SUPPORT, "AutoBalanceSupport"},
    {ctrlattr::SUPPORT_EMULATED_DRIVES, "supportEmulatedDrives"},
    {ctrlattr::SUPPORT_PERSONALITY_CHANGE, "supportPersonalityChange"},
    {ctrlattr::SUPPORT_ATOMICITY, "supportAtomicity"},
    {ctrlattr::SUPPORT_T10_ATOMICITY, "supportT10Atomicity"},
    {ctrlattr::DLC_SUPPORTED, "DLCSupported"},
};
// The array's bound comes from its initialiser list, so this count has to stand after the table.
// It counts rows, not distinct ids: an id with two names is counted twice.
int const Controller::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
// Adding or removing a row stops the build until the number here is changed too, so the table
// cannot change size unnoticed.
static_assert(sizeof(Controller::attributeNames) / sizeof(AttributeNameEntry) == 266,
              "the controller table has 266 rows");

namespace {

// CI gives offsets in the information block and CP in the properties record. A row keeps the
// offset but not the record it belongs to, so a table built with CI must be applied to a
// _QV_CTRL_INFO and one built with CP to a _QV_CTRL_PROP; the compiler will not notice a mix-up.
#define CI(field) offsetof(_QV_CTRL_INFO, field)
#define CP(field) offsetof(_QV_CTRL_PROP, field)

// Filling steps of the information block, in the order the attributes are added.
constexpr FieldRow HA_ROWS[] = {
    u8Field(ctrlattr::MAX_HA_NODES, CI(maxHANodes)),
    u8Field(ctrlattr::CLUSTER_ACTIVE, CI(clusterActive)),
};
// PCI_DEV_ID from this table is what isTidelane compares, so these rows have to be applied before
// that method is called. The helper's width must match the member: u8Field on one of these 16-bit
// members would read just one of its two bytes.
constexpr FieldRow PCI_ID_ROWS[] = {
    u16Field(ctrlattr::PCI_VENDOR_ID, CI(pciVendorId)),
    u16Field(ctrlattr::PCI_DEV_ID, CI(pciDevId)),
    u16Field(ctrlattr::PCI_SUB_VENDOR_ID, CI(pciSubVendorId)),
    u16Field(ctrlattr::PCI_SUB_DEV_ID, CI(pciSubDevId)),
};
// Four flags share the byte hostInterface, with bit 0 the least significant. A value of 0x0A
// (binary 1010) gives HOST_INTERFACE_PCIE and HOST_INTERFACE_SAS_3G 1, and HOST_INTERFACE_PCIX and
// HOST_INTERFACE_ISCSI 0. The port count is stored as reported, while the address list built next
// to it is clamped.
constexpr FieldRow HOST_ROWS[] = {
    bitField(ctrlattr::HOST_INTERFACE_PCIX, CI(hostInterface), 0),
    bitField(ctrlattr::HOST_INTERFACE_PCIE, CI(hostInterface), 1),
    bitField(ctrlattr::HOST_INTERFACE_ISCSI, CI(hostInterface), 2),
    bitField(ctrlattr::HOST_INTERFACE_SAS_3G, CI(hostInterface), 3),
    u8Field(ctrlattr::HOST_INTERFACE_PORT_COUNT, CI(hostPortCount)),
};
// The last row differs from the flags above it: bitsField takes a start bit and a width, so it
// yields the low two bits of adapterOperations9 as one number from 0 to 3. A byte of 0x23 gives 3
// there, while its bit 5 is read separately in STATUS_ROWS.
constexpr FieldRow DEVICE_ROWS[] = {
    bitField(ctrlattr::DEVICE_INTERFACE_SPI, CI(deviceInterface), 0),
    bitField(ctrlattr::SAS_3G, CI(deviceInterface), 1),
    bitField(ctrlattr::SATA_15G, CI(deviceInterface), 2),
    bitField(ctrlattr::SATA_3G, CI(deviceInterface), 3),
    bitField(ctrlattr::SAS_6G, CI(deviceInterface), 4),
    bitField(ctrlattr::SAS_12G, CI(deviceInterface), 5),
    u8Field(ctrlattr::DEVICE_PORT_COUNT, CI(devicePortCount)),
    bitsField(ctrlattr::SUPPORT_PERSONALITY_CHANGE, CI(adapterOperations9), 0, 2),
};
// The component count is stored as the firmware reports it. addImageComponents clamps its own
// copy, so this attribute can be larger than the number of components that were looked at.
constexpr FieldRow IMAGE_ROWS[] = {
    u32Field(ctrlattr::IMAGE_CHECKWORD, CI(imageCheckword)),
    u32Field(ctrlattr::IMAGE_COMPONENT_COUNT, CI(imageComponentCount)),
};
// Kept apart from IMAGE_ROWS because the texts of the current image are added between the two. As
// there, the stored count is the unclamped one.
constexpr FieldRow PENDING_ROWS[] = {
    u32Field(ctrlattr::PENDING_IMAGE_COMPONENT_COUNT, CI(pendingImageComponentCount)),
};
// maxLDs is also used directly from the record: zero sets m_ITType in the constructor and takes
// part in choosing the family class in initializeController. A change to how it is read here does
// not reach those two places.
constexpr FieldRow LIMIT_ROWS[] = {
    u8Field(ctrlattr::MAX_ARMS, CI(maxArms)),
    u8Field(ctrlattr::MAX_SPANS, CI(maxSpans)),
    u8Field(ctrlattr::MAX_ARRAYS, CI(maxArrays)),
    u8Field(ctrlattr::MAX_LDS, CI(maxLDs)),
    u16Field(ctrlattr::MAX_PDS, CI(maxPds)),
};
// The flags come from two bytes, hwPresent and hwPresent2, and the rows follow the order of adding
// rather than bit order. When adding a flag, check both the byte and the bit number against the
// record, since neighbouring rows are no guide.
constexpr FieldRow HW_ROWS[] = {
    bitField(ctrlattr::HW_PRESENT_BBU, CI(hwPresent), 0),
    bitField(ctrlattr::HW_PRESENT_ALARM, CI(hwPresent), 1),
    bitField(ctrlattr::HW_PRESENT_NVRAM, CI(hwPresent), 2),
    bitField(ctrlattr::HW_PRESENT_UART, CI(hwPresent), 3),
    bitField(ctrlattr::HW_PRESENT_MEMORY, CI(hwPresent), 4),
    bitField(ctrlattr::HW_PRESENT_FLASH, CI(hwPresent), 5),
    bitField(ctrlattr::SSM_SUPPORT, CI(hwPresent2), 4),
    u32Field(ctrlattr::CURRENT_FW_TIME, CI(currentFwTime)),
    bitField(ctrlattr::HW_TEMP_SENSOR_ROC, CI(hwPresent2), 2),
    bitField(ctrlattr::HW_TEMP_SENSOR_CTRL, CI(hwPresent2), 3),
};
// Widths vary within this group: maxRequestSize takes 32 bits, the two temperatures 8 and the rest
// 16. The values are stored as they stand in the record, with no scaling or unit attached.
constexpr FieldRow COUNT_ROWS[] = {
    u16Field(ctrlattr::MAX_CONCURRENT_CMDS, CI(maxConcurrentCmds)),
    u16Field(ctrlattr::MAX_SGE_COUNT, CI(maxSgeCount)),
    u32Field(ctrlattr::MAX_REQUEST_SIZE, CI(maxRequestSize)),
    u16Field(ctrlattr::LD_PRESENT_COUNT, CI(ldPresentCount)),
    u16Field(ctrlattr::LD_DEGRADED_COUNT, CI(ldDegradedCount)),
    u16Field(ctrlattr::LD_OFFLINE_COUNT, CI(ldOfflineCount)),
    u16Field(ctrlattr::PD_PRESENT_COUNT, CI(pdPresentCount)),
    u16Field(ctrlattr::PD_DISK_PRESENT_COUNT, CI(pdDiskPresentCount)),
    u16Field(ctrlattr::PD_DISK_PRED_FAILURE_COUNT, CI(pdDiskPredFailureCount)),
    u16Field(ctrlattr::PD_DISK_FAILED_COUNT, CI(pdDiskFailedCount)),
    u16Field(ctrlattr::NVRAM_SIZE, CI(nvramSize)),
    u16Field(ctrlattr::MEMORY_SIZE, CI(memorySize)),
    u16Field(ctrlattr::FLASH_SIZE, CI(flashSize)),
    u8Field(ctrlattr::TEMPERATURE_ROC, CI(temperatureROC)),
    u8Field(ctrlattr::TEMPERATURE_CTRL, CI(temperatureCtrl)),
    u16Field(ctrlattr::MEM_CORRECTABLE_ERROR_COUNT, CI(memCorrectableErrorCount)),
    u16Field(ctrlattr::MEM_UNCORRECTABLE_ERROR_COUNT, CI(memUncorrectableErrorCount)),
};
// Bit 0 of haStatus stands alone here because the cluster id text is added directly after it.
// Other bits of the same byte are picked up much later by STATUS_ROWS.
constexpr FieldRow PEER_ROWS[] = {
    bitField(ctrlattr::PEER_IS_PRESENT, CI(haStatus), 0),
};
// A table of its own because the cluster id, which is a text and not a row, goes between PEER_ROWS
// and this one. Merging the two would change the order of adding.
constexpr FieldRow STRIPES_ROWS[] = {
    u16Field(ctrlattr::MAX_STRIPES_PER_IO, CI(maxStripesPerIo)),
};
// The levels are spread over raidLevels, raidLevels2 and raidLevels3. OPS_REBUILD_RATE sits among
// them although it is bit 0 of adapterOperations; ADAPTER_ROWS carries on with bit 1 of that byte,
// so moving this row means keeping it in exactly one of the two tables.
constexpr FieldRow RAID_ROWS[] = {
    bitField(ctrlattr::RAID0, CI(raidLevels), 0),
    bitField(ctrlattr::RAID1, CI(raidLevels), 1),
    bitField(ctrlattr::RAID5, CI(raidLevels), 2),
    bitField(ctrlattr::RAID1E, CI(raidLevels), 3),
    bitField(ctrlattr::RAID6, CI(raidLevels), 4),
    bitField(ctrlattr::RAID10, CI(raidLevels), 5),
    bitField(ctrlattr::RAID50, CI(raidLevels), 6),
    bitField(ctrlattr::RAID60, CI(raidLevels), 7),
    bitField(ctrlattr::RAID10_FLASH, CI(raidLevels2), 2),
    bitField(ctrlattr::OPS_REBUILD_RATE, CI(adapterOperations), 0),
    bitField(ctrlattr::CR0, CI(raidLevels2), 4),
    bitField(ctrlattr::CR1, CI(raidLevels2), 5),
    bitField(ctrlattr::CR5, CI(raidLevels2), 6),
    bitField(ctrlattr::CR1E, CI(raidLevels2), 7),
    bitField(ctrlattr::R1EC, CI(raidLevels3), 0),
};
// Takes bits 1 to 7 of adapterOperations, the whole of adapterOperations2 and adapterOperations3,
// and bits 0 to 2 of adapterOperations4, but not in byte order. TREAT_R1E_AS_R10 is stored once
// here and has two names in attributeNames.
constexpr FieldRow ADAPTER_ROWS[] = {
    bitField(ctrlattr::OPS_CC_RATE, CI(adapterOperations), 1),
    bitField(ctrlattr::OPS_BGI_RATE, CI(adapterOperations), 2),
    bitField(ctrlattr::OPS_RECON_RATE, CI(adapterOperations), 3),
    bitField(ctrlattr::OPS_PATROL_RATE, CI(adapterOperations), 4),
    bitField(ctrlattr::OPS_ALARM_CONTROL, CI(adapterOperations), 5),
    bitField(ctrlattr::OPS_CLUSTER_SUPPORTED, CI(adapterOperations), 6),
    bitField(ctrlattr::OPS_BBU, CI(adapterOperations), 7),
    bitField(ctrlattr::ABORT_CC_ON_ERROR_CAP, CI(adapterOperations3), 7),
    bitField(ctrlattr::MULTIPATH_SUPPORTED, CI(adapterOperations4), 0),
    bitField(ctrlattr::TREAT_R1E_AS_R10, CI(adapterOperations4), 1),
    bitField(ctrlattr::OPS_SPANNING_ALLOWED, CI(adapterOperations2), 0),
    bitField(ctrlattr::OPS_DEDICATED_HOT_SPARES, CI(adapterOperations2), 1),
    bitField(ctrlattr::OPS_REVERTIBLE_HOT_SPARES, CI(adapterOperations2), 2),
    bitField(ctrlattr::OPS_FOREIGN_CONFIG_IMPORT, CI(adapterOperations2), 3),
    bitField(ctrlattr::OPS_SELF_DIAGNOSTIC, CI(adapterOperations2), 4),
    bitField(ctrlattr::SUPPORT_SECURITY, CI(adapterOperations4), 2),
    bitField(ctrlattr::OPS_ALLOWED_MIXED_REDUNDANCY_ON_ARRAY, CI(adapterOperations2), 5),
    bitField(ctrlattr::OPS_GLOBAL_HOT_SPARES, CI(adapterOperations2), 6),
    bitField(ctrlattr::OPS_DENY_SCSI_PASSTHROUGH, CI(adapterOperations2), 7),
    bitField(ctrlattr::OPS_DENY_SMP_PASSTHROUGH, CI(adapterOperations3), 0),
    bitField(ctrlattr::OPS_DENY_STP_PASSTHROUGH, CI(adapterOperations3), 1),
    bitField(ctrlattr::MORE_THAN_8_PHYS, CI(adapterOperations3), 2),
    bitField(ctrlattr::OPS_FW_AND_EVENT_TIME_IN_GMT, CI(adapterOperations3), 3),
    bitField(ctrlattr::ENH_FOREIGN_IMPORT, CI(adapterOperations3), 4),
    bitField(ctrlattr::OPS_SUPPORT_ENCL_ENUMERATION, CI(adapterOperations3), 5),
    bitField(ctrlattr::OPS_SUPPORT_ALLOWED_OPS, CI(adapterOperations3), 6),
};
// Reads the whole of ldOperations, then single bits of the two bytes after it. ldOperations3 is
// shared with LAST_ROWS, which takes its bits 6 and 7, while bit 2 is taken here.
constexpr FieldRow LD_OPS_ROWS[] = {
    bitField(ctrlattr::READ_POLICY, CI(ldOperations), 0),
    bitField(ctrlattr::WRITE_POLICY, CI(ldOperations), 1),
    bitField(ctrlattr::LD_OPS_IO_POLICY, CI(ldOperations), 2),
    bitField(ctrlattr::ACCESS_POLICY, CI(ldOperations), 3),
    bitField(ctrlattr::LD_OPS_DISK_CACHE_POLICY, CI(ldOperations), 4),
    bitField(ctrlattr::LD_OPS_RECONSTRUCTION, CI(ldOperations), 5),
    bitField(ctrlattr::LD_OPS_DENY_LOCATE, CI(ldOperations), 6),
    bitField(ctrlattr::LD_OPS_DENY_CC, CI(ldOperations), 7),
    bitField(ctrlattr::SUPPORT_KEEL_PATH, CI(ldOperations2), 2),
    bitField(ctrlattr::SUPPORT_KEEL_PATH_WB, CI(ldOperations3), 2),
    bitField(ctrlattr::ALLOW_CTRL_ENCRYPTION, CI(ldOperations2), 0),
};
// The two stripe limits are stored as the raw byte of the record, without conversion to a size.
// THREE_PASS_ERASE is one of the ids that have no row in attributeNames, so it can be looked up by
// id but not by a name from that table.
constexpr FieldRow PD_OPS_ROWS[] = {
    u8Field(ctrlattr::STRIPE_MIN, CI(stripeSizeMin)),
    u8Field(ctrlattr::STRIPE_MAX, CI(stripeSizeMax)),
    bitField(ctrlattr::PD_OPS_FORCE_ONLINE, CI(pdOperations), 0),
    bitField(ctrlattr::PD_OPS_OFFLINE, CI(pdOperations), 1),
    bitField(ctrlattr::PD_OPS_FORCE_REBUILD, CI(pdOperations), 2),
    bitField(ctrlattr::PD_OPS_FORCE_FAILED, CI(pdOperations), 3),
    bitField(ctrlattr::PD_OPS_FORCE_GOOD_BAD, CI(pdOperations), 4),
    bitField(ctrlattr::PD_OPS_MISSING_REPLACE, CI(pdOperations), 5),
    bitField(ctrlattr::PD_OPS_DENY_CLEAR, CI(pdOperations), 6),
    bitField(ctrlattr::PD_OPS_DENY_LOCATE, CI(pdOperations), 7),
    bitField(ctrlattr::PD_OPS_SUPPORT_TEMPERATURE, CI(pdOperations2), 3),
    bitField(ctrlattr::SUPPORT_POWER_STATE, CI(pdOperations2), 0),
    bitField(ctrlattr::SET_POWER_STATE_FOR_CFG, CI(pdOperations2), 1),
    bitField(ctrlattr::THREE_PASS_ERASE, CI(pdOperations2), 4),
};
// Besides the seven bits of pdMixSupport this group carries unrelated values that come next in the
// order of adding: the bucket count, two bits of ctrlStatus and three 16-bit API numbers.
constexpr FieldRow MIX_ROWS[] = {
    bitField(ctrlattr::CTRL_SUPPORTS_SAS, CI(pdMixSupport), 0),
    bitField(ctrlattr::CTRL_SUPPORTS_SATA, CI(pdMixSupport), 1),
    bitField(ctrlattr::MIX_IN_ENCLOSURE, CI(pdMixSupport), 2),
    bitField(ctrlattr::ALLOW_MIX_IN_LD, CI(pdMixSupport), 3),
    bitField(ctrlattr::ALLOW_SATA_IN_CLUSTER, CI(pdMixSupport), 4),
    bitField(ctrlattr::ALLOW_SSD_MIX_IN_LD, CI(pdMixSupport), 5),
    bitField(ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD, CI(pdMixSupport), 6),
    u16Field(ctrlattr::ECC_BUCKET_COUNT, CI(eccBucketCount)),
    bitField(ctrlattr::CACHE_PINNED, CI(ctrlStatus), 5),
    bitField(ctrlattr::LOCK_KEY_ASSIGNED, CI(ctrlStatus), 1),
    u16Field(ctrlattr::API_VERSION, CI(apiVersion)),
    u16Field(ctrlattr::API_FWD_COMPATIBILITY, CI(apiFwdCompatibility)),
    u16Field(ctrlattr::API_BKWD_COMPATIBILITY, CI(apiBkwdCompatibility)),
};
// The last rows taken from the information block before setProperties runs. SPIN_UP_BEFORE_USE is
// stored without a name in attributeNames.
constexpr FieldRow SUPPORT_ROWS[] = {
    u16Field(ctrlattr::DDF_SIZE, CI(ddfSize)),
    bitField(ctrlattr::SUPPORT_VOSKER_STATE, CI(adapterOperations5), 5),
    bitField(ctrlattr::SUPPORT_SUSPEND_RESUME_BGOPS, CI(adapterOperations5), 7),
    bitField(ctrlattr::SUPPORT_POINT_IN_TIME_PROGRESS, CI(adapterOperations7), 5),
    bitField(ctrlattr::SUPPORT_EMERGENCY_SPARES, CI(adapterOperations6), 0),
    bitField(ctrlattr::HA_MULTIPATHING, CI(adapterOperations7), 7),
    bitField(ctrlattr::AUTO_BALANCE_SUPPORT, CI(adapterOperations8), 0),
    bitField(ctrlattr::SPIN_UP_BEFORE_USE, CI(pdOperations2), 1),
    bitField(ctrlattr::SUPPORT_RESET_NOW, CI(adapterOperations7), 0),
};
// Applied after the PCI attributes. Together with bit 0 from PEER_ROWS, haStatus supplies bits 0
// to 4 and bit 7. A haStatus of 0x09 gives PEER_IS_PRESENT 1 there and FW_VERSION_MISMATCH 1 here,
// with the other bits read from that byte 0.
constexpr FieldRow STATUS_ROWS[] = {
    bitField(ctrlattr::PEER_IS_INCOMPATIBLE, CI(haStatus), 1),
    bitField(ctrlattr::FW_VERSION_MISMATCH, CI(haStatus), 3),
    bitField(ctrlattr::CTRL_PROP_INCOMPATIBLE, CI(haStatus), 4),
    bitField(ctrlattr::HW_INCOMPATIBLE, CI(haStatus), 2),
    bitField(ctrlattr::SECURITY_KEY_MISMATCH, CI(haStatus2), 0),
    bitField(ctrlattr::EXCLUSIVE_LD_NOT_SUPPORTED, CI(haStatus), 7),
    bitField(ctrlattr::SUPPORT_EXT_ENCL_DRV_COUNT, CI(adapterOperations8), 4),
    bitField(ctrlattr::SAFE_MODE_BOOT, CI(ctrlStatus2), 2),
    bitField(ctrlattr::SUPPORT_MAX_EXT_LDS, CI(adapterOperations9), 5),
};
// Applied at the very end, after the flash card rows when those are added. Bits 6 and 7 of
// ldOperations3 are read here and bit 2 in LD_OPS_ROWS.
constexpr FieldRow LAST_ROWS[] = {
    u16Field(ctrlattr::MAX_CONFIGURABLE_SSC_SIZE, CI(maxConfigurableSSCSize)),
    u16Field(ctrlattr::CURRENT_SSC_SIZE, CI(currentSSCSize)),
    bitField(ctrlattr::SUPPORT_EMULATED_DRIVES, CI(adapterOperations7), 1),
    bitField(ctrlattr::SUPPORT_ATOMICITY, CI(ldOperations3), 6),
    bitField(ctrlattr::SUPPORT_T10_ATOMICITY, CI(ldOperations3), 7),
};

// The properties record.
constexpr FieldRow PROPERTY_ROWS[] = {
    u16Field(ctrlattr::SEQ_NUM, CP(seqNum)),
    u16Field(ctrlattr::PRED_FAIL_POLL_INTERVAL, CP(predFailPollInterval)),
    u16Field(ctrlattr::INT_THROTTLE_COUNT, CP(intThrottleCount)),
    u16Field(ctrlattr::INT_THROTTLE_TIME_US, CP(intThrottleTimeUs)),
    u8Field(ctrlattr::REBUILD_RATE, CP(rebuildRate)),
    u8Field(ctrlattr::PATROL_READ_RATE, CP(patrolReadRate)),
    u8Field(ctrlattr::BGI_RATE, CP(bgiRate)),
    u8Field(ctrlattr::CC_RATE, CP(ccRate)),
    u8Field(ctrlattr::RECON_RATE, CP(reconRate)),
    u8Field(ctrlattr::CACHE_FLUSH_INTERVAL, CP(cacheFlushInterval)),
    u8Field(ctrlattr::SPINUP_DRIVE_COUNT, CP(spinupDriveCount)),
    u8Field(ctrlattr::SPINUP_DELAY, CP(spinupDelay)),
    u8Field(ctrlattr::CLUSTER_ENABLE, CP(clusterEnable)),
    u8Field(ctrlattr::COERCION_MODE, CP(coercionMode)),
    u8Field(ctrlattr::ALARM_ENABLE, CP(alarmEnable)),
    u8Field(ctrlattr::DISABLE_AUTO_REBUILD, CP(disableAutoRebuild)),
    u8Field(ctrlattr::DISABLE_BATTERY_WARNING, CP(disableBatteryWarning)),
    u8Field(ctrlattr::ECC_BUCKET_SIZE, CP(eccBucketSize)),
    u16Field(ctrlattr::ECC_BUCKET_LEAK_RATE, CP(eccBucketLeakRate)),
    u8Field(ctrlattr::RESTORE_HOT_SPARE, CP(restoreHotSpareOnInsertion)),
    u8Field(ctrlattr::EXPOSE_ENCLOSURE_DEVICES, CP(exposeEnclosureDevices)),
    u16Field(ctrlattr::SPIN_DOWN_TIME, CP(spinDownTime)),
    u8Field(ctrlattr::MAINTAIN_FAIL_HISTORY, CP(maintainFailHistory)),
    u8Field(ctrlattr::DISALLOW_HOST_REQUEST_REORDERING, CP(disallowHostRequestReordering)),
    u8Field(ctrlattr::ABORT_CC_ON_ERROR, CP(abortCCOnError)),
    u8Field(ctrlattr::LOAD_BALANCE_MODE, CP(loadBalanceMode)),
};
// The eight bits of propFlags are spoken for here, plus some of propFlags2 and propFlags3. A
// propFlags of 0xA0 has bits 7 and 5 set, which gives ENABLE_SPIN_DOWN_UG and SSD_COPYBACK_ENABLED
// 1 and the other six 0. The trace lines in setProperties repeat two of these bit positions by
// hand, so a changed position has to be changed there as well.
constexpr FieldRow PROPERTY_FLAG_ROWS[] = {
    bitField(ctrlattr::SSD_PATROL_READ_ENABLED, CP(propFlags), 6),
    bitField(ctrlattr::SSD_COPYBACK_ENABLED, CP(propFlags), 5),
    bitField(ctrlattr::COPYBACK_DISABLE, CP(propFlags), 0),
    bitField(ctrlattr::USE_FDE_ONLY, CP(propFlags), 3),
    bitField(ctrlattr::PR_CORRECT_UNCONFIGURED_AREAS, CP(propFlags), 2),
    bitField(ctrlattr::DISABLE_NCQ, CP(propFlags), 4),
    bitField(ctrlattr::ENABLE_SPIN_DOWN_UG, CP(propFlags), 7),
    bitField(ctrlattr::DISABLE_SPIN_DOWN_HS, CP(propFlags2), 4),
    bitField(ctrlattr::AUTO_ENHANCED_IMPORT, CP(propFlags2), 0),
    bitField(ctrlattr::ENABLE_SECRET_KEY_CONTROL, CP(propFlags2), 1),
    bitField(ctrlattr::SMART_ER_ENABLED, CP(propFlags), 1),
    bitField(ctrlattr::USE_GLOBAL_SPARES_FOR_EMERGENCY, CP(propFlags3), 2),
    bitField(ctrlattr::USE_UNCONF_GOOD_FOR_EMERGENCY, CP(propFlags3), 3),
    bitField(ctrlattr::USE_EMERGENCY_SPARES_FOR_SMART, CP(propFlags3), 4),
    bitField(ctrlattr::ENABLE_PI, CP(propFlags3), 0),
    bitField(ctrlattr::PREVENT_PI_IMPORT, CP(propFlags3), 1),
    bitField(ctrlattr::DLC_SUPPORTED, CP(propFlags3), 7),
};
// 26 whole-number rows and 17 flag rows make the 43. A row added to or dropped from either table
// stops the build here until the total is adjusted.
static_assert(sizeof(PROPERTY_ROWS) / sizeof(FieldRow) + sizeof(PROPERTY_FLAG_ROWS) / sizeof(FieldRow) == 43,
              "the properties record fills 43 attributes");

// The manufacturing record: day, month and year packed in its first u16.
constexpr FieldRow MFG_ROWS[] = {
    bitsField(ctrlattr::MFG_DAY, offsetof(_QV_MFC_MFG, mfgDate), 0, 5),
    bitsField(ctrlattr::MFG_MONTH, offsetof(_QV_MFC_MFG, mfgDate), 5, 4),
    bitsField(ctrlattr::MFG_YEAR, offsetof(_QV_MFC_MFG, mfgDate), 9, 7),
};

// The flash card's device record (only on a flash card).
constexpr FieldRow ZH_DD_ROWS[] = {
    u16Field(ctrlattr::TL_AUX_POWER_PRESENT, offsetof(_VK_ZH_DD_INFO_T, auxilaryPowerPresent)),
    u16Field(ctrlattr::TL_LIFE_CURVE_STATUS, offsetof(_VK_ZH_DD_INFO_T, lifeCurveStatus)),
    u32Field(ctrlattr::TL_SSD_LIFE_LEFT, offsetof(_VK_ZH_DD_INFO_T, ssdLifeLeft)),
    u32Field(ctrlattr::TL_DD_STATUS, offsetof(_VK_ZH_DD_INFO_T, ddStatus)),
    u8Field(ctrlattr::TL_LIFE_LEFT_WARNING, offsetof(_VK_ZH_DD_INFO_T, lifeLeftWarningThreshold)),
    u8Field(ctrlattr::TL_LIFE_LEFT_ERROR, offsetof(_VK_ZH_DD_INFO_T, lifeLeftErrorThreshold)),
    u16Field(ctrlattr::TL_TEMPERATURE_WARNING, offsetof(_VK_ZH_DD_INFO_T, temperatureWarningThreshold)),
    u16Field(ctrlattr::TL_TEMPERATURE_ERROR, offsetof(_VK_ZH_DD_INFO_T, temperatureErrorThreshold)),
    u16Field(ctrlattr::TL_TEMPERATURE, offsetof(_VK_ZH_DD_INFO_T, temperature)),
};

#undef CI
#undef CP

// PCI information: the device's configuration header starts at byte 8 of the record; offsets
// below are record offsets.
constexpr size_t PCI_HEADER_TYPE = 22;
// The first four rows use the record's own members, which come before the header; the rest are
// header registers at their standard PCI offset plus 8. The command register at header offset 4 is
// read at 12, the base class at 11 is read at 19, and the built-in self test byte at 15 is read at
// 23.
constexpr FieldRow PCI_COMMON_ROWS[] = {
    u32Field(ctrlattr::PCI_BUS, offsetof(_QV_DRV_PCI_INFORMATION, bus)),
    u8Field(ctrlattr::PCI_DEVICE, offsetof(_QV_DRV_PCI_INFORMATION, device)),
    u8Field(ctrlattr::PCI_FUNCTION, offsetof(_QV_DRV_PCI_INFORMATION, function)),
    u8Field(ctrlattr::PCI_INTERRUPT_VECTOR, offsetof(_QV_DRV_PCI_INFORMATION, interruptVector)),
    u16Field(ctrlattr::PCI_COMMAND, 12),
    u8Field(ctrlattr::PCI_SUB_CLASS, 18),
    u8Field(ctrlattr::PCI_BASE_CLASS, 19),
    u8Field(ctrlattr::PCI_CACHE_LINE_SIZE, 20),
    u8Field(ctrlattr::PCI_LATENCY_TIMER, 21),
    u8Field(ctrlattr::PCI_BUILT_IN_SELF_TEST, 23),
};
// By header type: the rows read, the base addresses collected into 167, and the keys stored as
// attributes without value. Header types not listed add none of 160, 165 and 167 to 171.
constexpr FieldRow PCI_DEVICE_ROWS[] = {
    u8Field(ctrlattr::PCI_INTERRUPT_PIN, 69),
    u32Field(ctrlattr::PCI_ROM_BASE_ADDRESS, 56),
    u16Field(ctrlattr::PCI_SUBSYSTEM_ID, 54),
    u16Field(ctrlattr::PCI_SUBSYSTEM_VENDOR_ID, 52),
    u8Field(ctrlattr::PCI_MINIMUM_GRANT, 70),
    u8Field(ctrlattr::PCI_MAXIMUM_LATENCY, 71),
};
// A bridge header keeps its ROM base address at header offset 56, so it is read at 64 instead of
// the 56 used for a plain device. The interrupt pin has the same place in the three layouts.
constexpr FieldRow PCI_BRIDGE_ROWS[] = {
    u8Field(ctrlattr::PCI_INTERRUPT_PIN, 69),
    u32Field(ctrlattr::PCI_ROM_BASE_ADDRESS, 64),
};
// A CardBus header has no ROM base address register, so the pin is the sole row and the ROM id
// goes into the list of ids without a value.
constexpr FieldRow PCI_CARDBUS_ROWS[] = {
    u8Field(ctrlattr::PCI_INTERRUPT_PIN, 69),
};
// Six consecutive 32-bit registers, at header offsets 16 to 36.
constexpr uint32_t PCI_DEVICE_BARS[] = {24, 28, 32, 36, 40, 44};
// A bridge header has two base address registers; the bytes after them hold bus numbers and
// forwarding windows, so this list must not be extended to match the device one.
constexpr uint32_t PCI_BRIDGE_BARS[] = {24, 28};
// Steps of 8 rather than 4, because in a CardBus header each base register is followed by its
// limit register, which is left out. Record offset 36 is header offset 28, the first memory base;
// 52 and 60 are the two I/O bases.
constexpr uint32_t PCI_CARDBUS_BARS[] = {36, 44, 52, 60};
// These ids belong to registers read for a plain device but not for a bridge. Storing them without
// a value keeps the same set of ids present for the three known layouts.
constexpr int PCI_BRIDGE_NO_VALUE[] = {ctrlattr::PCI_SUBSYSTEM_ID, ctrlattr::PCI_SUBSYSTEM_VENDOR_ID,
                                       ctrlattr::PCI_MINIMUM_GRANT, ctrlattr::PCI_MAXIMUM_LATENCY};
// One more than for a bridge, the ROM base address. With one row, the base address collection and
// these five, a CardBus header yields the same seven ids as the other two layouts.
constexpr int PCI_CARDBUS_NO_VALUE[] = {ctrlattr::PCI_ROM_BASE_ADDRESS, ctrlattr::PCI_SUBSYSTEM_ID,
                                        ctrlattr::PCI_SUBSYSTEM_VENDOR_ID, ctrlattr::PCI_MINIMUM_GRANT,
                                        ctrlattr::PCI_MAXIMUM_LATENCY};

// Describes how one PCI header type is turned into attributes. The three lists differ in length
// between layouts, so they are held as pointer and count; the pointers refer to the constant
// arrays above and own nothing. The member order matters, because QVK_SPAN fills a pointer and the
// count after it in one go.
struct PciLayout {
    // Compared with the whole header type byte, unmasked; long long matches what readField
    // returns.
    long long headerType;
    // Rows whose ids get a number read from the record.
    FieldRow const* rows;
    size_t rowCount;
    // Record offsets of the 32-bit base address registers, in the order they appear in the
    // collection.
    uint32_t const* bars;
    size_t barCount;
    // Attribute ids stored with an empty ValueAttribute; null with a count of 0 when the layout
    // has none.
    int const* noValue;
    size_t noValueCount;
};
// Expands to two initialisers, the array and its element count. It needs a real array: with a
// pointer the division would give a meaningless count.
#define QVK_SPAN(array) array, sizeof(array) / sizeof((array)[0])
// The header types have to stay distinct, because addPciAttributes handles every entry that
// matches. A type that appeared twice would have its attributes added twice.
constexpr PciLayout PCI_LAYOUTS[] = {
    {0, QVK_SPAN(PCI_DEVICE_ROWS), QVK_SPAN(PCI_DEVICE_BARS), nullptr, 0},
    {1, QVK_SPAN(PCI_BRIDGE_ROWS), QVK_SPAN(PCI_BRIDGE_BARS), QVK_SPAN(PCI_BRIDGE_NO_VALUE)},
    {2, QVK_SPAN(PCI_CARDBUS_ROWS), QVK_SPAN(PCI_CARDBUS_BARS), QVK_SPAN(PCI_CARDBUS_NO_VALUE)},
};
#undef QVK_SPAN
// The header offsets are plain numbers that the compiler cannot check against a member. The
// furthest is PCI_MAXIMUM_LATENCY, one byte at 71, so 72 bytes are enough; a row reaching further
// needs a larger number here.
static_assert(sizeof(_QV_DRV_PCI_INFORMATION) >= 72, "the PCI rows read up to byte 71");

// Address arrays of the information block; the firmware's port counts are clamped to them.
constexpr uint32_t PORT_ADDRESSES = sizeof(_QV_CTRL_INFO::hostPortAddr) / sizeof(uint64_t);
// PORT_ADDRESSES is computed from the host array but also limits the reads of devicePortAddr. If
// the arrays came to differ in size, the device list would be cut short or read beyond its array,
// so the build stops instead.
static_assert(sizeof(_QV_CTRL_INFO::devicePortAddr) == sizeof(_QV_CTRL_INFO::hostPortAddr), "equal arrays");

// Selects the top byte of a controller id, which is compared with the LIBTYPE constants. An id of
// 0x02000005 has family 0x02000000; the low 24 bits are dropped. As an int the mask is negative,
// so its users cast it back to unsigned before masking.
constexpr int FAMILY_MASK = static_cast<int>(0xFF000000u);

// Collection of `count` little-endian u64 values of the record starting at byte `first`.
template <class Record>
CollectionAttribute* u64Collection(Record const& record, size_t first, uint32_t count) {
    // The result is a new object that the caller hands to addAttribute. With a count of 0 it is an
    // empty collection, not null, so the attribute exists even when no port is reported.
    auto* collection = new CollectionAttribute();
    // Element i is read at first + 8 * i, so the third value starts 16 bytes after the first. The
    // count is not checked against the array here; callers have to pass one that is already
    // limited. VALUE_ONLY fills the id of a row that is used for its value alone.
    for (uint32_t i = 0; i < count; ++i)
        collection->addElement(new IntegralValue(readField(&record, sizeof record, u64Field(VALUE_ONLY, first + 8 * i))));
    return collection;
}

// Text value of a fixed-size record field, cut at its zero byte or its end.
template <size_t N>
fwk::dtype::StringValue* fieldValue(char const (&field)[N]) {
    // N is taken from the array's type, so the length follows the record's definition by itself,
    // and passing a bare pointer does not compile.
    return Util::makeStringValue(Util::fieldText(field, static_cast<int>(N)).c_str());
}

// The printable, non-blank characters of a fixed-size field.
template <size_t N>
std::string printableText(char const (&field)[N]) {
    // The field is cut first and filtered afterwards, so leftover bytes behind the terminator
    // cannot get into the text.
    return env::System::truncateNonPrintableChars(Util::fieldText(field, static_cast<int>(N)).c_str());
}

// The BIOS and APP version, build date and build time of the first `count` image components
// (clamped to the array): a later match replaces an earlier one; a name with "BIOS" counts as BIOS.
void addImageComponents(Controller& c, _QV_IMAGE_COMPONENT const* components, uint32_t count, int biosKey,
                        int appKey) {
    // The number comes from the firmware, and the array arrives as a pointer without a length. The
    // limit therefore relies on the current and the pending array both having
    // QV_MAX_IMAGE_COMPONENTS entries. count is a copy, so the stored count attribute is not
    // affected.
    count = std::min(count, QV_MAX_IMAGE_COMPONENTS);
    for (uint32_t j = 0; j < count; ++j) {
        _QV_IMAGE_COMPONENT const& component = components[j];
        // The length is passed along because the name is a fixed-size field; the search below then
        // works on an ordinary string.
        std::string const name = Util::fieldText(component.name, sizeof component.name);
        int key;
        // The match is by substring and is case-sensitive: "BIOS" and "XBIOS" match, "bios" does
        // not. The order of the two tests decides for a name that contains both words. Components
        // with neither word are skipped and leave the attributes as they were.
        if (name.find("BIOS") != std::string::npos)
            key = biosKey;
        else if (name.find("APP") != std::string::npos)
            key = appKey;
        else
            continue;
        // The caller passes just the id of the version; build date and build time go to the next
        // two ids. The version, date and time ids of each of the four sets must therefore stay
        // consecutive and in that order, or the texts end up under foreign ids.
        c.addAttribute(key, fieldValue(component.version));
        c.addAttribute(key + 1, fieldValue(component.buildDate));
        c.addAttribute(key + 2, fieldValue(component.buildTime));
    }
}

// Two lower-case hex digits per byte other than 0xFF, which adds nothing.
std::string clusterIdText(uint8_t const (&id)[16]) {
    // The bytes 0A FF B0 give "0ab0": the skipped byte leaves no gap, so the text can be shorter
    // than 32 characters and no longer shows which position was left out. Sixteen zero bytes give
    // 32 zeros, the text isHA compares with.
    std::string text;
    // Two digits and the terminator; a byte needs no more than two hex digits, so nothing is cut
    // off.
    char digits[3];
    for (uint8_t byte : id) {
        if (byte == 0xFF)
            continue;
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Adds the common PCI attributes, then those that depend on the header type. The record is a
// reference, so a caller without PCI data passes a zeroed one; that reads as header type 0 and
// takes the plain device layout, with zeros as values.
void addPciAttributes(Controller& c, _QV_DRV_PCI_INFORMATION const& pci) {
    addFields(c, pci, PCI_COMMON_ROWS);
    // Fetched through readField at its record offset, like the rows, since the header bytes are
    // addressed by position and not by member.
    long long const headerType = readField(&pci, sizeof pci, u8Field(VALUE_ONLY, PCI_HEADER_TYPE));
    // At most one entry matches. For a header type above 2 the loop ends without adding anything,
    // and the object keeps just the common rows.
    for (PciLayout const& layout : PCI_LAYOUTS) {
        if (layout.headerType != headerType)
            continue;
        // The rows come as pointer and count here, so they are read one at a time. Each row brings
        // both the id to store under and the place to read from.
        for (size_t i = 0; i < layout.rowCount; ++i)
            c.addAttribute(layout.rows[i].id, new IntegralValue(readField(&pci, sizeof pci, layout.rows[i])));
        // Attached first and filled afterwards, which works because the elements go through the
        // same pointer; addAttribute has to keep this very object.
        auto* bars = new CollectionAttribute();
        c.addAttribute(ctrlattr::PCI_BASE_ADDRESSES, bars);
        // Registers that hold zero are added as well, so the position in the collection is the
        // position in the layout's list: a plain device gives six elements even if it uses one.
        for (size_t i = 0; i < layout.barCount; ++i)
            bars->addElement(new IntegralValue(readField(&pci, sizeof pci, u32Field(VALUE_ONLY, layout.bars[i]))));
        // A value-less attribute keeps "this header has no such register" apart from a register
        // that was read as zero.
        for (size_t i = 0; i < layout.noValueCount; ++i)
            c.addAttribute(layout.noValue[i], new fwk::dtype::ValueAttribute());
    }
}

} // namespace

// Passes its arguments to the base class and adds no attributes itself, so the query methods have
// nothing from initializeController to work on until that has run.
Controller::Controller(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

// Like the constructor above, with the flag handed on to StorageComponent; nothing is filled in
// here either.
Controller::Controller(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

// The constructor that leaves a filled object. driverVersion and pciInfo may be null; the other
// records are references and must exist, including ddInfo, which is read just for a flash card.
Controller::Controller(OID oid, TopLevelSystem* system, unsigned int controllerId, _QV_CTRL_INFO& info,
                       _QV_MFC_MFG& mfg, std::string sasAddress, _QV_DRV_DRIVER_VERSION* driverVersion,
                       _QV_DRV_PCI_INFORMATION* pciInfo, _QV_SAS_PHY_CONNECTIONS& phyConnections,
                       _VK_ZH_DD_INFO_T& ddInfo)
    : StorageComponent(oid, system) {
    // The mask is cast so that the arithmetic stays unsigned and the result can be compared with
    // the LIBTYPE constants.
    unsigned int const family = controllerId & static_cast<unsigned int>(FAMILY_MASK);
    // Depends on maxLDs alone, whatever the family is, so it can be true together with one of the
    // two family flags below.
    m_ITType = info.maxLDs == 0;
    m_IR2Type = family == LIBTYPE_IR2;
    m_IR3Type = family == LIBTYPE_IR3;
    initializeController(controllerId, info, mfg, sasAddress, driverVersion, pciInfo, phyConnections, ddInfo);
}

Controller::~Controller() {}

// Adds the attributes group by group. Three orders matter: the family and the PCI ids go in before
// isTidelane is asked, the empty image texts before the components that replace them, and each
// tuple or collection before later code relies on its id. Counts taken from the records are
// limited before they index an array, while their attributes keep the reported number.
void Controller::initializeController(unsigned int controllerId, _QV_CTRL_INFO& info, _QV_MFC_MFG& mfg,
                                      std::string sasAddress, _QV_DRV_DRIVER_VERSION* driverVersion,
                                      _QV_DRV_PCI_INFORMATION* pciInfo, _QV_SAS_PHY_CONNECTIONS& phyConnections,
                                      _VK_ZH_DD_INFO_T& ddInfo) {
    env::FunctionLogger fl("Controller::initializeController");
    env::Trace::traceDebugFormat("%s - Adding Attributes", fl.name());

    // The masking is done unsigned and then widened, so a family with the top bit set stays a
    // positive number instead of turning negative.
    long long const family = controllerId & static_cast<unsigned int>(FAMILY_MASK);
    addAttribute(KEY_LIBTYPE, new IntegralValue(family));
    // LIBTYPE_QV gives 1 regardless of maxLDs. For another family maxLDs decides: 0 gives 3, and
    // 64, for example, gives 2.
    addAttribute(KEY_FAMILY_CLASS, new IntegralValue(family == LIBTYPE_QV ? 1 : (info.maxLDs == 0 ? 3 : 2)));
    addAttribute(KEY_CONTROLLER_OID, Util::makeOidStringValue(getOID()));
    TopLevelSystem* system = getTopLevelSystem();
    // Without a system a default OID is written in its place, so the attribute is present either
    // way and no null pointer is followed.
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, Util::makeOidStringValue(system != nullptr ? system->getOID() : OID()));
    // The whole id, with the family byte still in it; it is not the id reduced by FAMILY_MASK.
    addAttribute(KEY_CONTROLLER_ID, new IntegralValue(static_cast<long long>(controllerId)));

    // The serial number loses non-printable characters as well, while the product name below is
    // just cut to its field.
    addAttribute(KEY_SERIAL_NO, Util::makeStringValue(printableText(info.serialNo).c_str()));
    addAttribute(ctrlattr::PRODUCT_NAME, fieldValue(info.productName));
    addFields(*this, info, HA_ROWS);
    addFields(*this, info, PCI_ID_ROWS);
    env::Trace::traceDebugFormat("%s - Adding Attributes 1", fl.name());

    addFields(*this, info, HOST_ROWS);
    // If the array had 8 entries and the firmware reported 12 ports, 8 addresses would be read and
    // HOST_INTERFACE_PORT_COUNT would still say 12. The type is given to std::min explicitly so
    // that a count of another integer type is converted before comparing.
    addAttribute(ctrlattr::HOST_INTERFACE_PORT_ADDR, u64Collection(info, offsetof(_QV_CTRL_INFO, hostPortAddr),
                                   std::min<uint32_t>(info.hostPortCount, PORT_ADDRESSES)));
    addFields(*this, info, DEVICE_ROWS);
    addAttribute(ctrlattr::DEVICE_PORT_ADDR, u64Collection(info, offsetof(_QV_CTRL_INFO, devicePortAddr),
                                    std::min<uint32_t>(info.devicePortCount, PORT_ADDRESSES)));

    // Attached SAS addresses by PHY, for the controller line only; the count is clamped to the table.
    auto* phys = new TupleAttribute();
    // Added for every family, so that the id exists; for families other than LIBTYPE_QV the tuple
    // stays empty.
    addAttribute(ctrlattr::PHY_CONNECTIONS, phys);
    if (family == LIBTYPE_QV) {
        uint32_t const reported = phyConnections.count;
        // The table has a fixed number of entries, so a larger reported count must not drive the
        // loop.
        uint32_t const count = std::min(reported, QV_MAX_SAS_PHY_CONNECTIONS);
        for (uint32_t i = 0; i < count; ++i) {
            // The address is the first eight bytes of the entry.
            long long const address =
                readField(&phyConnections.entries[i], sizeof(_QV_SAS_PHY_CONNECTION), u64Field(VALUE_ONLY, 0));
            // Entries with a zero address are left out, and the table index is used as the key.
            // With addresses in entries 0 and 3 the tuple holds keys 0 and 3, so keys can have
            // gaps and must not be taken as a running number.
            if (address != 0)
                phys->addElement(static_cast<int>(i), new IntegralValue(address));
        }
    }
    env::Trace::traceDebugFormat("%s - Adding Attributes 2", fl.name());

    addFields(*this, info, IMAGE_ROWS);
    // The six texts are set to empty first, so they exist even when no component name matches.
    // This has to come before addImageComponents, otherwise it would wipe out what that found.
    for (int key : {ctrlattr::IMAGE_APP_VERSION, ctrlattr::IMAGE_APP_BUILD_DATE, ctrlattr::IMAGE_APP_BUILD_TIME,
                    ctrlattr::IMAGE_BIOS_VERSION, ctrlattr::IMAGE_BIOS_BUILD_DATE, ctrlattr::IMAGE_BIOS_BUILD_TIME})
        addAttribute(key, Util::makeStringValue(""));
    // The current and the pending image share the same routine; just the array, the count and the
    // two starting ids differ.
    addImageComponents(*this, info.imageComponent, info.imageComponentCount, ctrlattr::IMAGE_BIOS_VERSION,
                       ctrlattr::IMAGE_APP_VERSION);
    addFields(*this, info, PENDING_ROWS);
    // Same preparation for the pending image. Without a pending image the count is 0 and these
    // empty texts remain.
    for (int key : {ctrlattr::PENDING_IMAGE_APP_VERSION, ctrlattr::PENDING_IMAGE_APP_BUILD_DATE,
                    ctrlattr::PENDING_IMAGE_APP_BUILD_TIME, ctrlattr::PENDING_IMAGE_BIOS_VERSION,
                    ctrlattr::PENDING_IMAGE_BIOS_BUILD_DATE, ctrlattr::PENDING_IMAGE_BIOS_BUILD_TIME})
        addAttribute(key, Util::makeStringValue(""));
    addImageComponents(*this, info.pendingImageComponent, info.pendingImageComponentCount,
                       ctrlattr::PENDING_IMAGE_BIOS_VERSION, ctrlattr::PENDING_IMAGE_APP_VERSION);
    env::Trace::traceDebugFormat("%s - Adding Attributes 3", fl.name());

    addFields(*this, info, LIMIT_ROWS);
    addFields(*this, info, HW_ROWS);
    addFields(*this, info, COUNT_ROWS);
    addFields(*this, info, PEER_ROWS);
    // isHA reads this text back, so the format produced by clusterIdText and the constant compared
    // there belong together.
    addAttribute(KEY_CLUSTER_ID, Util::makeStringValue(clusterIdText(info.clusterId).c_str()));
    addFields(*this, info, STRIPES_ROWS);
    addFields(*this, info, RAID_ROWS);
    addFields(*this, info, ADAPTER_ROWS);
    addFields(*this, info, LD_OPS_ROWS);
    addFields(*this, info, PD_OPS_ROWS);
    addFields(*this, info, MIX_ROWS);
    addFields(*this, info, SUPPORT_ROWS);
    env::Trace::traceDebugFormat("%s - Adding Attributes 4", fl.name());

    // The properties are a record nested in the information block, with their own offsets, which
    // is why they go through CP tables and a separate method.
    setProperties(info.properties);

    addAttribute(ctrlattr::PACKAGE_VERSION, fieldValue(info.packageVersion));
    // No reported count applies to this second list: PORT_ADDRESSES values are read, and unused
    // slots show up as zeros.
    addAttribute(ctrlattr::DEVICE_PORT_ADDR2, u64Collection(info, offsetof(_QV_CTRL_INFO, devicePortAddr2), PORT_ADDRESSES));
    // Starts out empty; nothing else in this routine writes to it.
    addAttribute(ctrlattr::EVENT_STRING, Util::makeStringValue(""));
    // One 16-bit number holds the date: day in bits 0 to 4, month in bits 5 to 8, year in bits 9
    // to 15. The value 0x28D1 (10449) gives day 17, month 6 and year 20, since 17 + 6 * 32 + 20 *
    // 512 = 10449. The year is stored as this raw number from 0 to 127, with no base added.
    addFields(*this, mfg, MFG_ROWS);
    addAttribute(KEY_SAS_ADDRESS, Util::makeStringValue(sasAddress.c_str()));
    addAttribute(ctrlattr::MFG_BOARD_VERSION, Util::makeStringValue(printableText(mfg.boardVersion).c_str()));
    // A null record gives an empty text. The temporary string behind c_str() lives until the end
    // of the whole statement, so the pointer is still valid while makeStringValue runs.
    addAttribute(ctrlattr::CONTROLLER_DRIVER_VERSION, Util::makeStringValue(
                          driverVersion != nullptr ? printableText(driverVersion->driverVersion).c_str() : ""));
    env::Trace::traceDebugFormat("%s - Adding Attributes 5", fl.name());

    _QV_DRV_PCI_INFORMATION const noPci{};
    addPciAttributes(*this, pciInfo != nullptr ? *pciInfo : noPci);

    addFields(*this, info, STATUS_ROWS);
    addAttribute(ctrlattr::ALARM_REQUESTED_STATE, new IntegralValue(0LL));
    // Reads the family and PCI_DEV_ID back from the attributes, so it cannot move above the steps
    // that store them. The result is kept because it decides both the controller type and the
    // extra rows.
    bool const tidelane = isTidelane();
    addAttribute(ctrlattr::TL_CONTROLLER_TYPE, new IntegralValue(tidelane ? 1LL : 0LL));
    // On other controllers these nine attributes are not added at all, rather than added as zeros,
    // and ddInfo stays unread.
    if (tidelane)
        addFields(*this, ddInfo, ZH_DD_ROWS);
    addFields(*this, info, LAST_ROWS);
    env::Trace::traceDebugFormat("%s - Adding Attributes 6", fl.name());
}

// Adds the 43 attributes of the properties record in two passes, whole numbers first and single
// bits second. It works from the record alone and needs no attribute to be present beforehand.
void Controller::setProperties(_QV_CTRL_PROP const& properties) {
    env::FunctionLogger fl("Controller::setProperties");
    env::Trace::traceDebugFormat("%s - Adding Properties 1", fl.name());
    addFields(*this, properties, PROPERTY_ROWS);
    // The cast makes the argument match %u, since a variable argument list is not checked or
    // converted to the format.
    env::Trace::traceDebugFormat("%s SPIN_DOWN_TIME = %u", fl.name(), static_cast<unsigned>(properties.spinDownTime));
    env::Trace::traceDebugFormat("%s - Adding Properties 2", fl.name());
    addFields(*this, properties, PROPERTY_FLAG_ROWS);
    // Printed from the raw record, not from the stored attribute. The shift by 7 repeats the bit
    // position that PROPERTY_FLAG_ROWS gives for ENABLE_SPIN_DOWN_UG.
    env::Trace::traceDebugFormat("%s ENABLE_SPIN_DOWN_UNCONFIGURED = %u ", fl.name(),
                                 static_cast<unsigned>((properties.propFlags >> 7) & 1));
    // The masked value is an int after the usual promotion, hence %d without a cast. Bit 4 matches
    // the row of DISABLE_SPIN_DOWN_HS.
    env::Trace::traceDebugFormat("%s DISABLE_SPIN_DOWN_HS = %d", fl.name(), (properties.propFlags2 >> 4) & 1);
}

// True when the family is LIBTYPE_IR2 and the PCI device id is 126; the same device id in another
// family gives false. It works on stored attributes, so the answer means something just after
// those two have been added.
bool Controller::isTidelane() {
    env::FunctionLogger fl("Controller::isTidelane");
    return getValueAttributeInt(KEY_LIBTYPE) == LIBTYPE_IR2 && getValueAttributeInt(ctrlattr::PCI_DEV_ID) == 126;
}

// Both conditions are needed: the LIBTYPE_QV family and a non-zero KEY_SSM_SUPPORT attribute. The
// family is tested first, so for other families the second attribute is not read.
bool Controller::isVqvOrSkarvel() {
    env::FunctionLogger fl("Controller::isVqvOrSkarvel");
    return getValueAttributeInt(KEY_LIBTYPE) == LIBTYPE_QV && getValueAttributeInt(KEY_SSM_SUPPORT) != 0;
}

// Needs at least two nodes and a cluster id text other than 32 zeros. One node gives false
// whatever the id is, and two nodes with an id of sixteen zero bytes give false as well, because
// clusterIdText turns those into exactly this text.
bool Controller::isHA() {
    env::FunctionLogger fl("Controller::isHA");
    return getValueAttributeInt(KEY_MAX_HA_NODES) >= 2 &&
           getValueAttributeStr(KEY_CLUSTER_ID) != "00000000000000000000000000000000";
}

// Writes 16 upper-case hex digits and a terminator, so the buffer must hold at least 17 bytes; the
// return value is the 16 characters written. The address is split into two 32-bit halves, each
// padded with zeros: 0x1F becomes "000000000000001F". The padding of the lower half matters, since
// without it its leading zeros would vanish from the middle of the text.
int Controller::formatSASAddr(unsigned long long address, char* buffer) {
    return std::snprintf(buffer, 17, "%08X%08X", static_cast<unsigned>(address >> 32),
                         static_cast<unsigned>(address & 0xFFFFFFFFu));
}

} // namespace vxk::dtype
