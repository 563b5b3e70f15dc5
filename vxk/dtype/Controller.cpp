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
    {0, "pciVendorId"},
    {1, "pciDevId"},
    {2, "pciSubVendorId"},
    {3, "pciSubDevId"},
    {4, "hostInterfacePCIX"},
    {5, "hostInterfacePCIE"},
    {6, "hostInterfaceISCSI"},
    {7, "hostInterfaceSAS3G"},
    {8, "hostInterfacePortCount"},
    {9, "hostInterfacePortAddr"},
    {10, "deviceInterfaceSPI"},
    {11, "deviceInterfaceSAS3G"},
    {12, "deviceInterfaceSata15G"},
    {13, "deviceInterfaceSata3G"},
    {14, "deviceInterfacePortCount"},
    {15, "deviceInterfacePortAddr"},
    {16, "imageCheckword"},
    {17, "imageComponentCount"},
    {18, "imageComponentName"},
    {19, "imageComponentVersion"},
    {20, "imageComponentBuildDate"},
    {21, "imageComponentBuildTime"},
    {22, "imageComponent"},
    {23, "pendingImageComponentCount"},
    {24, "pendingImageComponentName"},
    {25, "pendingImageComponentVersion"},
    {26, "pendingImageComponentBuildDate"},
    {27, "pendingImageComponentBuildTime"},
    {28, "pendingImageComponent"},
    {29, "maxArms"},
    {30, "maxSpans"},
    {31, "maxArrays"},
    {32, "maxLDs"},
    {33, "productName"},
    {34, "serialNo"},
    {35, "hwPresentBbu"},
    {36, "hwPresentAlarm"},
    {37, "hwPresentNvram"},
    {38, "hwPresentUart"},
    {39, "hwPresentMemory"},
    {40, "hwPresentFlash"},
    {41, "currentFwTime"},
    {42, "maxConcurrentCmds"},
    {43, "maxSgeCount"},
    {44, "maxRequestSize"},
    {45, "ldPresentCount"},
    {46, "ldDegradedCount"},
    {47, "ldOfflineCount"},
    {48, "pdPresentCount"},
    {49, "pdDiskPresentCount"},
    {50, "pdDiskPredFailureCount"},
    {51, "pdDiskFailedCount"},
    {52, "nvramSize"},
    {53, "memorySize"},
    {54, "flashSize"},
    {55, "memCorrectableErrorCount"},
    {56, "memUncorrectableErrorCount"},
    {57, "clusterPermitted"},
    {58, "peerIsPresent"},
    {237, "maxHANodes"},
    {59, "maxStripesPerIo"},
    {60, "raidLevelsRaidLevel0"},
    {61, "raidLevelsRaidLevel1"},
    {62, "raidLevelsRaidLevel5"},
    {63, "raidLevelsRaidLevel1E"},
    {64, "raidLevelsRaidLevel6"},
    {65, "raidLevelsRaidLevel10"},
    {66, "raidLevelsRaidLevel50"},
    {67, "raidLevelsRaidLevel60"},
    {68, "raidLevelsRaidLevel1ERLQ0"},
    {69, "adapterOperationsRbldRate"},
    {70, "adapterOperationsCcRate"},
    {71, "adapterOperationsBgiRate"},
    {72, "adapterOperationsReconRate"},
    {73, "adapterOperationsPatrolRate"},
    {74, "adapterOperationsAlarmControl"},
    {75, "adapterOperationsClusterSupported"},
    {76, "adapterOperationsBbu"},
    {77, "adapterOperationsSpanningAllowed"},
    {78, "adapterOperationsDedicatedHotSpares"},
    {79, "adapterOperationsRevertibleHotSpares"},
    {80, "adapterOperationsForeignConfigImport"},
    {81, "adapterOperationsSelfDiagnostic"},
    {82, "adapterOperationsAllowedMixedRedundancyOnArray"},
    {83, "adapterOperationsGlobalHotSpares"},
    {84, "adapterOperationsDenyScsiPassthrough"},
    {85, "adapterOperationsDenySmpPassthrough"},
    {86, "adapterOperationsDenyStpPassthrough"},
    {87, "adapterOperationsSupportMoreThan8Phys"},
    {88, "adapterOperationsFwAndEventTimeInGMT"},
    {89, "adapterOperationsSupportEnhForeignImport"},
    {90, "adapterOperationsSupportEnclEnumeration"},
    {91, "adapterOperationsSupportAllowedOps"},
    {92, "ldOperationsReadPolicy"},
    {93, "ldOperationsWritePolicy"},
    {94, "ldOperationsIoPolicy"},
    {95, "ldOperationsAccessPolicy"},
    {96, "ldOperationsDiskCachePolicy"},
    {97, "ldOperationsReconstruction"},
    {98, "ldOperationsDenyLocate"},
    {99, "ldOperationsDenyCc"},
    {211, "ldOperationssupportkeelpath"},
    {100, "stripeSizeOptionsMin"},
    {101, "stripeSizeOprionsMax"},
    {102, "pdOperationsForceOnline"},
    {103, "pdOperationsOffline"},
    {104, "pdOperationsForceRebuild"},
    {105, "pdOperationsForceFailed"},
    {106, "pdOperationsForceGoodBad"},
    {107, "pdOperationsMissingReplace"},
    {108, "pdOperationsDenyClear"},
    {109, "pdOperationsDenyLocate"},
    {110, "pdMixSupportCtrlSupportsSas"},
    {111, "pdMixSupportCtrlSupportsSata"},
    {112, "pdMixSupportAllowMixInEnclosure"},
    {113, "pdMixSupportAllowMixInLd"},
    {114, "pdMixSupportAllowSataInCluster"},
    {115, "pdMixSupportAllowSsdMixInLd"},
    {116, "pdMixSupportAllowSsdhddMixInLd"},
    {117, "eccBucketCount"},
    {118, "qvAPIVersion"},
    {119, "qvAPIFwdCompatibility"},
    {120, "qvAPIBkwdCompatibility"},
    {121, "propertiesSeqNum"},
    {122, "propertiesPredFailPollInterval"},
    {123, "propertiesIntThrottleCount"},
    {124, "propertiesIntThrottleTimeUs"},
    {125, "propertiesRebuildRate"},
    {126, "propertiesPatrolReadRate"},
    {127, "propertiesBgiRate"},
    {128, "propertiesCcRate"},
    {129, "propertiesReconRate"},
    {130, "propertiesCacheFlushInterval"},
    {131, "propertiesSpinupDriveCount"},
    {132, "propertiesSpinupDelay"},
    {133, "propertiesClusterEnable"},
    {134, "propertiesCoercionMode"},
    {135, "propertiesAlarmEnable"},
    {136, "propertiesDisableAutoRebuild"},
    {137, "propertiesDisableBatteryWarning"},
    {138, "propertiesEccBucketSize"},
    {139, "propertiesEccBucketLeakRate"},
    {140, "propertiesRestoreHotSpareOnInsertion"},
    {141, "propertiesExposeEnclosureDevices"},
    {142, "propertiesMaintainFailHistory"},
    {143, "propertiesDisallowHostRequestReordering"},
    {144, "packageVersion"},
    {145, "deviceInterfacePortAddr2"},
    {146, "controllerOid"},
    {147, "topLevelSystemOid"},
    {148, "controllerId"},
    {149, "eventString"},
    {150, "mfgDay"},
    {151, "mfgMonth"},
    {152, "mfgYear"},
    {153, "controllerSASAddress"},
    {154, "controllerDriverVersion"},
    {155, "pciBusNumber"},
    {156, "pciDeviceNumber"},
    {157, "pciFunctionNumber"},
    {158, "pciInterruptVector"},
    {159, "pciCommand"},
    {160, "pciInterruptPin"},
    {161, "pciSubClass"},
    {162, "pciBaseClass"},
    {163, "pciCacheLineSize"},
    {164, "pciLatencyTimer"},
    {165, "pciRomBaseAddress"},
    {166, "pciBuiltInSelfTest"},
    {167, "pciBaseAddresses"},
    {168, "pciSubSystemId"},
    {169, "pciSubVendorId"},
    {170, "pciMinimumGrant"},
    {171, "pciMaximumLatency"},
    {172, "mfgBoardVersion"},
    {173, "libtype"},
    {174, "alarmRequestedState"},
    {175, "propertiesSSDCopybackEnabled"},
    {176, "propertiesSSDPatrolReadEnabled"},
    {177, "propertiesCopyBackdisable"},
    {178, "abortCCOnError"},
    {179, "isCachePinned"},
    {180, "supportSecurity"},
    {181, "allowCtrlEncryption"},
    {182, "useFdeOnly"},
    {183, "lockKeyAssigned"},
    {184, "AbortCCOnError"},
    {185, "MultipathSupported"},
    {186, "deviceInterfaceSas6G"},
    {187, "loadBalanceMode"},
    {188, "supportOddEveninRAID1E"},
    {189, "prCorrectUnconfiguredAreas"},
    {190, "disableNCQ"},
    {191, "enableSpinDownUnconfigured"},
    {212, "disablespindownhs"},
    {192, "autoEnhancedImport"},
    {193, "enableSecretKeyControl"},
    {194, "SMARTerEnabled"},
    {188, "treatR1EAsR10"},
    {195, "maxPds"},
    {196, "hwPresentTempSensorROC"},
    {197, "hwPresentTempSensorCtrl"},
    {198, "temperatureROC"},
    {199, "temperatureCtrl"},
    {202, "ddfSize"},
    {203, "supportVoskerState"},
    {208, "supportSuspendResumeBGops"},
    {200, "pdOperationsSupportTemperature"},
    {214, "supportpowerstate"},
    {215, "setpowerstateforcfg"},
    {213, "spindowntime"},
    {209, "supportEmergencySpares"},
    {216, "ImageCompVerBIOS"},
    {217, "ImageCompBldDateBIOS"},
    {218, "ImageCompBldTimeBIOS"},
    {219, "ImageCompVerAPP"},
    {220, "ImageCompBldDateAPP"},
    {221, "ImageCompBldTimeAPP"},
    {222, "PendingImageCompVerBIOS"},
    {223, "PendingImageCompBldDateBIOS"},
    {224, "PendingImageCompBldTimeBIOS"},
    {225, "PendingImageCompVerAPP"},
    {226, "PendingImageCompBldDateAPP"},
    {227, "PendingImageCompBldTimeAPP"},
    {228, "raidLevelsCacherailRaidLeve0"},
    {229, "raidLevelsCacherailRaidLeve1"},
    {230, "raidLevelsCacherailRaidLeve5"},
    {231, "raidLevelsCacherailRaidLeve1E"},
    {232, "deviceInterfaceSas12G"},
    {234, "enablePI"},
    {235, "preventPIimport"},
    {238, "supportResetNow"},
    {239, "hwPresentssmSupport"},
    {236, "clusterId"},
    {245, "clusterActive"},
    {243, "fwVersionMismatch"},
    {242, "ctrlPropIncompatible"},
    {241, "hwIncompatible"},
    {244, "peerIsIncompatible"},
    {246, "supportPointInTimeProgress"},
    {247, "raidLevelsCacherailRaidLeve_EC"},
    {262, "supportExtEnclDrvCount"},
    {263, "safeModeBoot"},
    {249, "ControllerType"},
    {250, "AuxilaryPowerPresent"},
    {251, "ControllerLifeCurveStatus"},
    {252, "ControllerSSDLifeLeft"},
    {253, "DDStatus"},
    {254, "ControllerLifeLeftWarningThreshold"},
    {255, "ControllerLifeLeftErrorThreshold"},
    {256, "ControllerTemperatureWarningThreshold"},
    {257, "ControllerTemperatureErrorThreshold"},
    {258, "ControllerTemperature"},
    {259, "SupportKeelPathWB"},
    {260, "MaxConfigurableSSCSize"},
    {261, "CurrentSSCSize"},
    {264, "securityKeyMismatch"},
    {265, "supportMaxExtLDs"},
    {266, "HaMultipathing"},
    {267, "ExclusiveLdNotSupported"},
    {268, "AutoBalanceSupport"},
    {269, "supportEmulatedDrives"},
    {270, "supportPersonalityChange"},
    {272, "supportAtomicity"},
    {273, "supportT10Atomicity"},
    {275, "DLCSupported"},
};
int const Controller::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Controller::attributeNames) / sizeof(AttributeNameEntry) == 266,
              "the controller table has 266 rows");

namespace {

#define CI(field) offsetof(_QV_CTRL_INFO, field)
#define CP(field) offsetof(_QV_CTRL_PROP, field)

// Filling steps of the information block, in the order the attributes are added.
constexpr FieldRow HA_ROWS[] = {
    u8Field(237, CI(maxHANodes)),
    u8Field(245, CI(clusterActive)),
};
constexpr FieldRow PCI_ID_ROWS[] = {
    u16Field(0, CI(pciVendorId)),
    u16Field(1, CI(pciDevId)),
    u16Field(2, CI(pciSubVendorId)),
    u16Field(3, CI(pciSubDevId)),
};
constexpr FieldRow HOST_ROWS[] = {
    bitField(4, CI(hostInterface), 0),
    bitField(5, CI(hostInterface), 1),
    bitField(6, CI(hostInterface), 2),
    bitField(7, CI(hostInterface), 3),
    u8Field(8, CI(hostPortCount)),
};
constexpr FieldRow DEVICE_ROWS[] = {
    bitField(10, CI(deviceInterface), 0),
    bitField(11, CI(deviceInterface), 1),
    bitField(12, CI(deviceInterface), 2),
    bitField(13, CI(deviceInterface), 3),
    bitField(186, CI(deviceInterface), 4),
    bitField(232, CI(deviceInterface), 5),
    u8Field(14, CI(devicePortCount)),
    bitsField(270, CI(adapterOperations9), 0, 2),
};
constexpr FieldRow IMAGE_ROWS[] = {
    u32Field(16, CI(imageCheckword)),
    u32Field(17, CI(imageComponentCount)),
};
constexpr FieldRow PENDING_ROWS[] = {
    u32Field(23, CI(pendingImageComponentCount)),
};
constexpr FieldRow LIMIT_ROWS[] = {
    u8Field(29, CI(maxArms)),
    u8Field(30, CI(maxSpans)),
    u8Field(31, CI(maxArrays)),
    u8Field(32, CI(maxLDs)),
    u16Field(195, CI(maxPds)),
};
constexpr FieldRow HW_ROWS[] = {
    bitField(35, CI(hwPresent), 0),
    bitField(36, CI(hwPresent), 1),
    bitField(37, CI(hwPresent), 2),
    bitField(38, CI(hwPresent), 3),
    bitField(39, CI(hwPresent), 4),
    bitField(40, CI(hwPresent), 5),
    bitField(239, CI(hwPresent2), 4),
    u32Field(41, CI(currentFwTime)),
    bitField(196, CI(hwPresent2), 2),
    bitField(197, CI(hwPresent2), 3),
};
constexpr FieldRow COUNT_ROWS[] = {
    u16Field(42, CI(maxConcurrentCmds)),
    u16Field(43, CI(maxSgeCount)),
    u32Field(44, CI(maxRequestSize)),
    u16Field(45, CI(ldPresentCount)),
    u16Field(46, CI(ldDegradedCount)),
    u16Field(47, CI(ldOfflineCount)),
    u16Field(48, CI(pdPresentCount)),
    u16Field(49, CI(pdDiskPresentCount)),
    u16Field(50, CI(pdDiskPredFailureCount)),
    u16Field(51, CI(pdDiskFailedCount)),
    u16Field(52, CI(nvramSize)),
    u16Field(53, CI(memorySize)),
    u16Field(54, CI(flashSize)),
    u8Field(198, CI(temperatureROC)),
    u8Field(199, CI(temperatureCtrl)),
    u16Field(55, CI(memCorrectableErrorCount)),
    u16Field(56, CI(memUncorrectableErrorCount)),
};
constexpr FieldRow PEER_ROWS[] = {
    bitField(58, CI(haStatus), 0),
};
constexpr FieldRow STRIPES_ROWS[] = {
    u16Field(59, CI(maxStripesPerIo)),
};
constexpr FieldRow RAID_ROWS[] = {
    bitField(60, CI(raidLevels), 0),
    bitField(61, CI(raidLevels), 1),
    bitField(62, CI(raidLevels), 2),
    bitField(63, CI(raidLevels), 3),
    bitField(64, CI(raidLevels), 4),
    bitField(65, CI(raidLevels), 5),
    bitField(66, CI(raidLevels), 6),
    bitField(67, CI(raidLevels), 7),
    bitField(68, CI(raidLevels2), 2),
    bitField(69, CI(adapterOperations), 0),
    bitField(228, CI(raidLevels2), 4),
    bitField(229, CI(raidLevels2), 5),
    bitField(230, CI(raidLevels2), 6),
    bitField(231, CI(raidLevels2), 7),
    bitField(247, CI(raidLevels3), 0),
};
constexpr FieldRow ADAPTER_ROWS[] = {
    bitField(70, CI(adapterOperations), 1),
    bitField(71, CI(adapterOperations), 2),
    bitField(72, CI(adapterOperations), 3),
    bitField(73, CI(adapterOperations), 4),
    bitField(74, CI(adapterOperations), 5),
    bitField(75, CI(adapterOperations), 6),
    bitField(76, CI(adapterOperations), 7),
    bitField(184, CI(adapterOperations3), 7),
    bitField(185, CI(adapterOperations4), 0),
    bitField(188, CI(adapterOperations4), 1),
    bitField(77, CI(adapterOperations2), 0),
    bitField(78, CI(adapterOperations2), 1),
    bitField(79, CI(adapterOperations2), 2),
    bitField(80, CI(adapterOperations2), 3),
    bitField(81, CI(adapterOperations2), 4),
    bitField(180, CI(adapterOperations4), 2),
    bitField(82, CI(adapterOperations2), 5),
    bitField(83, CI(adapterOperations2), 6),
    bitField(84, CI(adapterOperations2), 7),
    bitField(85, CI(adapterOperations3), 0),
    bitField(86, CI(adapterOperations3), 1),
    bitField(87, CI(adapterOperations3), 2),
    bitField(88, CI(adapterOperations3), 3),
    bitField(89, CI(adapterOperations3), 4),
    bitField(90, CI(adapterOperations3), 5),
    bitField(91, CI(adapterOperations3), 6),
};
constexpr FieldRow LD_OPS_ROWS[] = {
    bitField(92, CI(ldOperations), 0),
    bitField(93, CI(ldOperations), 1),
    bitField(94, CI(ldOperations), 2),
    bitField(95, CI(ldOperations), 3),
    bitField(96, CI(ldOperations), 4),
    bitField(97, CI(ldOperations), 5),
    bitField(98, CI(ldOperations), 6),
    bitField(99, CI(ldOperations), 7),
    bitField(211, CI(ldOperations2), 2),
    bitField(259, CI(ldOperations3), 2),
    bitField(181, CI(ldOperations2), 0),
};
constexpr FieldRow PD_OPS_ROWS[] = {
    u8Field(100, CI(stripeSizeMin)),
    u8Field(101, CI(stripeSizeMax)),
    bitField(102, CI(pdOperations), 0),
    bitField(103, CI(pdOperations), 1),
    bitField(104, CI(pdOperations), 2),
    bitField(105, CI(pdOperations), 3),
    bitField(106, CI(pdOperations), 4),
    bitField(107, CI(pdOperations), 5),
    bitField(108, CI(pdOperations), 6),
    bitField(109, CI(pdOperations), 7),
    bitField(200, CI(pdOperations2), 3),
    bitField(214, CI(pdOperations2), 0),
    bitField(215, CI(pdOperations2), 1),
    bitField(274, CI(pdOperations2), 4),
};
constexpr FieldRow MIX_ROWS[] = {
    bitField(110, CI(pdMixSupport), 0),
    bitField(111, CI(pdMixSupport), 1),
    bitField(112, CI(pdMixSupport), 2),
    bitField(113, CI(pdMixSupport), 3),
    bitField(114, CI(pdMixSupport), 4),
    bitField(115, CI(pdMixSupport), 5),
    bitField(116, CI(pdMixSupport), 6),
    u16Field(117, CI(eccBucketCount)),
    bitField(179, CI(ctrlStatus), 5),
    bitField(183, CI(ctrlStatus), 1),
    u16Field(118, CI(apiVersion)),
    u16Field(119, CI(apiFwdCompatibility)),
    u16Field(120, CI(apiBkwdCompatibility)),
};
constexpr FieldRow SUPPORT_ROWS[] = {
    u16Field(202, CI(ddfSize)),
    bitField(203, CI(adapterOperations5), 5),
    bitField(208, CI(adapterOperations5), 7),
    bitField(246, CI(adapterOperations7), 5),
    bitField(209, CI(adapterOperations6), 0),
    bitField(266, CI(adapterOperations7), 7),
    bitField(268, CI(adapterOperations8), 0),
    bitField(210, CI(pdOperations2), 1),
    bitField(238, CI(adapterOperations7), 0),
};
constexpr FieldRow STATUS_ROWS[] = {
    bitField(244, CI(haStatus), 1),
    bitField(243, CI(haStatus), 3),
    bitField(242, CI(haStatus), 4),
    bitField(241, CI(haStatus), 2),
    bitField(264, CI(haStatus2), 0),
    bitField(267, CI(haStatus), 7),
    bitField(262, CI(adapterOperations8), 4),
    bitField(263, CI(ctrlStatus2), 2),
    bitField(265, CI(adapterOperations9), 5),
};
constexpr FieldRow LAST_ROWS[] = {
    u16Field(260, CI(maxConfigurableSSCSize)),
    u16Field(261, CI(currentSSCSize)),
    bitField(269, CI(adapterOperations7), 1),
    bitField(272, CI(ldOperations3), 6),
    bitField(273, CI(ldOperations3), 7),
};

// The properties record.
constexpr FieldRow PROPERTY_ROWS[] = {
    u16Field(121, CP(seqNum)),
    u16Field(122, CP(predFailPollInterval)),
    u16Field(123, CP(intThrottleCount)),
    u16Field(124, CP(intThrottleTimeUs)),
    u8Field(125, CP(rebuildRate)),
    u8Field(126, CP(patrolReadRate)),
    u8Field(127, CP(bgiRate)),
    u8Field(128, CP(ccRate)),
    u8Field(129, CP(reconRate)),
    u8Field(130, CP(cacheFlushInterval)),
    u8Field(131, CP(spinupDriveCount)),
    u8Field(132, CP(spinupDelay)),
    u8Field(133, CP(clusterEnable)),
    u8Field(134, CP(coercionMode)),
    u8Field(135, CP(alarmEnable)),
    u8Field(136, CP(disableAutoRebuild)),
    u8Field(137, CP(disableBatteryWarning)),
    u8Field(138, CP(eccBucketSize)),
    u16Field(139, CP(eccBucketLeakRate)),
    u8Field(140, CP(restoreHotSpareOnInsertion)),
    u8Field(141, CP(exposeEnclosureDevices)),
    u16Field(213, CP(spinDownTime)),
    u8Field(142, CP(maintainFailHistory)),
    u8Field(143, CP(disallowHostRequestReordering)),
    u8Field(178, CP(abortCCOnError)),
    u8Field(187, CP(loadBalanceMode)),
};
constexpr FieldRow PROPERTY_FLAG_ROWS[] = {
    bitField(176, CP(propFlags), 6),
    bitField(175, CP(propFlags), 5),
    bitField(177, CP(propFlags), 0),
    bitField(182, CP(propFlags), 3),
    bitField(189, CP(propFlags), 2),
    bitField(190, CP(propFlags), 4),
    bitField(191, CP(propFlags), 7),
    bitField(212, CP(propFlags2), 4),
    bitField(192, CP(propFlags2), 0),
    bitField(193, CP(propFlags2), 1),
    bitField(194, CP(propFlags), 1),
    bitField(205, CP(propFlags3), 2),
    bitField(206, CP(propFlags3), 3),
    bitField(207, CP(propFlags3), 4),
    bitField(234, CP(propFlags3), 0),
    bitField(235, CP(propFlags3), 1),
    bitField(275, CP(propFlags3), 7),
};
static_assert(sizeof(PROPERTY_ROWS) / sizeof(FieldRow) + sizeof(PROPERTY_FLAG_ROWS) / sizeof(FieldRow) == 43,
              "the properties record fills 43 attributes");

// The manufacturing record: day, month and year packed in its first u16.
constexpr FieldRow MFG_ROWS[] = {
    bitsField(150, offsetof(_QV_MFC_MFG, mfgDate), 0, 5),
    bitsField(151, offsetof(_QV_MFC_MFG, mfgDate), 5, 4),
    bitsField(152, offsetof(_QV_MFC_MFG, mfgDate), 9, 7),
};

// The flash card's device record (only on a flash card).
constexpr FieldRow ZH_DD_ROWS[] = {
    u16Field(250, offsetof(_VK_ZH_DD_INFO_T, auxilaryPowerPresent)),
    u16Field(251, offsetof(_VK_ZH_DD_INFO_T, lifeCurveStatus)),
    u32Field(252, offsetof(_VK_ZH_DD_INFO_T, ssdLifeLeft)),
    u32Field(253, offsetof(_VK_ZH_DD_INFO_T, ddStatus)),
    u8Field(254, offsetof(_VK_ZH_DD_INFO_T, lifeLeftWarningThreshold)),
    u8Field(255, offsetof(_VK_ZH_DD_INFO_T, lifeLeftErrorThreshold)),
    u16Field(256, offsetof(_VK_ZH_DD_INFO_T, temperatureWarningThreshold)),
    u16Field(257, offsetof(_VK_ZH_DD_INFO_T, temperatureErrorThreshold)),
    u16Field(258, offsetof(_VK_ZH_DD_INFO_T, temperature)),
};

#undef CI
#undef CP

// PCI information: the device's configuration header starts at byte 8 of the record; offsets
// below are record offsets.
constexpr size_t PCI_HEADER_TYPE = 22;
constexpr FieldRow PCI_COMMON_ROWS[] = {
    u32Field(155, offsetof(_QV_DRV_PCI_INFORMATION, bus)),
    u8Field(156, offsetof(_QV_DRV_PCI_INFORMATION, device)),
    u8Field(157, offsetof(_QV_DRV_PCI_INFORMATION, function)),
    u8Field(158, offsetof(_QV_DRV_PCI_INFORMATION, interruptVector)),
    u16Field(159, 12),
    u8Field(161, 18),
    u8Field(162, 19),
    u8Field(163, 20),
    u8Field(164, 21),
    u8Field(166, 23),
};
// By header type: the rows read, the base addresses collected into 167, and the keys stored as
// attributes without value. Header types not listed add none of 160, 165 and 167 to 171.
constexpr FieldRow PCI_DEVICE_ROWS[] = {
    u8Field(160, 69),
    u32Field(165, 56),
    u16Field(168, 54),
    u16Field(169, 52),
    u8Field(170, 70),
    u8Field(171, 71),
};
constexpr FieldRow PCI_BRIDGE_ROWS[] = {
    u8Field(160, 69),
    u32Field(165, 64),
};
constexpr FieldRow PCI_CARDBUS_ROWS[] = {
    u8Field(160, 69),
};
constexpr uint32_t PCI_DEVICE_BARS[] = {24, 28, 32, 36, 40, 44};
constexpr uint32_t PCI_BRIDGE_BARS[] = {24, 28};
constexpr uint32_t PCI_CARDBUS_BARS[] = {36, 44, 52, 60};
constexpr int PCI_BRIDGE_NO_VALUE[] = {168, 169, 170, 171};
constexpr int PCI_CARDBUS_NO_VALUE[] = {165, 168, 169, 170, 171};

struct PciLayout {
    long long headerType;
    FieldRow const* rows;
    size_t rowCount;
    uint32_t const* bars;
    size_t barCount;
    int const* noValue;
    size_t noValueCount;
};
#define QVK_SPAN(array) array, sizeof(array) / sizeof((array)[0])
constexpr PciLayout PCI_LAYOUTS[] = {
    {0, QVK_SPAN(PCI_DEVICE_ROWS), QVK_SPAN(PCI_DEVICE_BARS), nullptr, 0},
    {1, QVK_SPAN(PCI_BRIDGE_ROWS), QVK_SPAN(PCI_BRIDGE_BARS), QVK_SPAN(PCI_BRIDGE_NO_VALUE)},
    {2, QVK_SPAN(PCI_CARDBUS_ROWS), QVK_SPAN(PCI_CARDBUS_BARS), QVK_SPAN(PCI_CARDBUS_NO_VALUE)},
};
#undef QVK_SPAN
static_assert(sizeof(_QV_DRV_PCI_INFORMATION) >= 72, "the PCI rows read up to byte 71");

// Address arrays of the information block; the firmware's port counts are clamped to them.
constexpr uint32_t PORT_ADDRESSES = sizeof(_QV_CTRL_INFO::hostPortAddr) / sizeof(uint64_t);
static_assert(sizeof(_QV_CTRL_INFO::devicePortAddr) == sizeof(_QV_CTRL_INFO::hostPortAddr), "equal arrays");

constexpr int FAMILY_MASK = static_cast<int>(0xFF000000u);

// Collection of `count` little-endian u64 values of the record starting at byte `first`.
template <class Record>
CollectionAttribute* u64Collection(Record const& record, size_t first, uint32_t count) {
    auto* collection = new CollectionAttribute();
    for (uint32_t i = 0; i < count; ++i)
        collection->addElement(new IntegralValue(readField(&record, sizeof record, u64Field(0, first + 8 * i))));
    return collection;
}

// Text value of a fixed-size record field, cut at its zero byte or its end.
template <size_t N>
fwk::dtype::StringValue* fieldValue(char const (&field)[N]) {
    return Util::makeStringValue(Util::fieldText(field, static_cast<int>(N)).c_str());
}

// The printable, non-blank characters of a fixed-size field.
template <size_t N>
std::string printableText(char const (&field)[N]) {
    return env::System::truncateNonPrintableChars(Util::fieldText(field, static_cast<int>(N)).c_str());
}

// The BIOS and APP version, build date and build time of the first `count` image components
// (clamped to the array): a later match replaces an earlier one; a name with "BIOS" counts as BIOS.
void addImageComponents(Controller& c, _QV_IMAGE_COMPONENT const* components, uint32_t count, int biosKey,
                        int appKey) {
    count = std::min(count, QV_MAX_IMAGE_COMPONENTS);
    for (uint32_t j = 0; j < count; ++j) {
        _QV_IMAGE_COMPONENT const& component = components[j];
        std::string const name = Util::fieldText(component.name, sizeof component.name);
        int key;
        if (name.find("BIOS") != std::string::npos)
            key = biosKey;
        else if (name.find("APP") != std::string::npos)
            key = appKey;
        else
            continue;
        c.addAttribute(key, fieldValue(component.version));
        c.addAttribute(key + 1, fieldValue(component.buildDate));
        c.addAttribute(key + 2, fieldValue(component.buildTime));
    }
}

// Two lower-case hex digits per byte other than 0xFF, which adds nothing.
std::string clusterIdText(uint8_t const (&id)[16]) {
    std::string text;
    char digits[3];
    for (uint8_t byte : id) {
        if (byte == 0xFF)
            continue;
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

void addPciAttributes(Controller& c, _QV_DRV_PCI_INFORMATION const& pci) {
    addFields(c, pci, PCI_COMMON_ROWS);
    long long const headerType = readField(&pci, sizeof pci, u8Field(0, PCI_HEADER_TYPE));
    for (PciLayout const& layout : PCI_LAYOUTS) {
        if (layout.headerType != headerType)
            continue;
        for (size_t i = 0; i < layout.rowCount; ++i)
            c.addAttribute(layout.rows[i].id, new IntegralValue(readField(&pci, sizeof pci, layout.rows[i])));
        auto* bars = new CollectionAttribute();
        c.addAttribute(ctrlattr::PCI_BASE_ADDRESSES, bars);
        for (size_t i = 0; i < layout.barCount; ++i)
            bars->addElement(new IntegralValue(readField(&pci, sizeof pci, u32Field(0, layout.bars[i]))));
        for (size_t i = 0; i < layout.noValueCount; ++i)
            c.addAttribute(layout.noValue[i], new fwk::dtype::ValueAttribute());
    }
}

} // namespace

Controller::Controller(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

Controller::Controller(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

Controller::Controller(OID oid, TopLevelSystem* system, unsigned int controllerId, _QV_CTRL_INFO& info,
                       _QV_MFC_MFG& mfg, std::string sasAddress, _QV_DRV_DRIVER_VERSION* driverVersion,
                       _QV_DRV_PCI_INFORMATION* pciInfo, _QV_SAS_PHY_CONNECTIONS& phyConnections,
                       _VK_ZH_DD_INFO_T& ddInfo)
    : StorageComponent(oid, system) {
    unsigned int const family = controllerId & static_cast<unsigned int>(FAMILY_MASK);
    m_ITType = info.maxLDs == 0;
    m_IR2Type = family == LIBTYPE_IR2;
    m_IR3Type = family == LIBTYPE_IR3;
    initializeController(controllerId, info, mfg, sasAddress, driverVersion, pciInfo, phyConnections, ddInfo);
}

Controller::~Controller() {}

void Controller::initializeController(unsigned int controllerId, _QV_CTRL_INFO& info, _QV_MFC_MFG& mfg,
                                      std::string sasAddress, _QV_DRV_DRIVER_VERSION* driverVersion,
                                      _QV_DRV_PCI_INFORMATION* pciInfo, _QV_SAS_PHY_CONNECTIONS& phyConnections,
                                      _VK_ZH_DD_INFO_T& ddInfo) {
    env::FunctionLogger fl("Controller::initializeController");
    env::Trace::traceDebugFormat("%s - Adding Attributes", fl.name());

    long long const family = controllerId & static_cast<unsigned int>(FAMILY_MASK);
    addAttribute(KEY_LIBTYPE, new IntegralValue(family));
    addAttribute(KEY_FAMILY_CLASS, new IntegralValue(family == LIBTYPE_QV ? 1 : (info.maxLDs == 0 ? 3 : 2)));
    addAttribute(KEY_CONTROLLER_OID, Util::makeOidStringValue(getOID()));
    TopLevelSystem* system = getTopLevelSystem();
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, Util::makeOidStringValue(system != nullptr ? system->getOID() : OID()));
    addAttribute(KEY_CONTROLLER_ID, new IntegralValue(static_cast<long long>(controllerId)));

    addAttribute(KEY_SERIAL_NO, Util::makeStringValue(printableText(info.serialNo).c_str()));
    addAttribute(ctrlattr::PRODUCT_NAME, fieldValue(info.productName));
    addFields(*this, info, HA_ROWS);
    addFields(*this, info, PCI_ID_ROWS);
    env::Trace::traceDebugFormat("%s - Adding Attributes 1", fl.name());

    addFields(*this, info, HOST_ROWS);
    addAttribute(ctrlattr::HOST_INTERFACE_PORT_ADDR, u64Collection(info, offsetof(_QV_CTRL_INFO, hostPortAddr),
                                   std::min<uint32_t>(info.hostPortCount, PORT_ADDRESSES)));
    addFields(*this, info, DEVICE_ROWS);
    addAttribute(ctrlattr::DEVICE_PORT_ADDR, u64Collection(info, offsetof(_QV_CTRL_INFO, devicePortAddr),
                                    std::min<uint32_t>(info.devicePortCount, PORT_ADDRESSES)));

    // Attached SAS addresses by PHY, for the controller line only; the count is clamped to the table.
    auto* phys = new TupleAttribute();
    addAttribute(ctrlattr::PHY_CONNECTIONS, phys);
    if (family == LIBTYPE_QV) {
        uint32_t const reported = phyConnections.count;
        uint32_t const count = std::min(reported, QV_MAX_SAS_PHY_CONNECTIONS);
        for (uint32_t i = 0; i < count; ++i) {
            long long const address =
                readField(&phyConnections.entries[i], sizeof(_QV_SAS_PHY_CONNECTION), u64Field(0, 0));
            if (address != 0)
                phys->addElement(static_cast<int>(i), new IntegralValue(address));
        }
    }
    env::Trace::traceDebugFormat("%s - Adding Attributes 2", fl.name());

    addFields(*this, info, IMAGE_ROWS);
    for (int key : {219, 220, 221, 216, 217, 218})
        addAttribute(key, Util::makeStringValue(""));
    addImageComponents(*this, info.imageComponent, info.imageComponentCount, 216, 219);
    addFields(*this, info, PENDING_ROWS);
    for (int key : {225, 226, 227, 222, 223, 224})
        addAttribute(key, Util::makeStringValue(""));
    addImageComponents(*this, info.pendingImageComponent, info.pendingImageComponentCount, 222, 225);
    env::Trace::traceDebugFormat("%s - Adding Attributes 3", fl.name());

    addFields(*this, info, LIMIT_ROWS);
    addFields(*this, info, HW_ROWS);
    addFields(*this, info, COUNT_ROWS);
    addFields(*this, info, PEER_ROWS);
    addAttribute(KEY_CLUSTER_ID, Util::makeStringValue(clusterIdText(info.clusterId).c_str()));
    addFields(*this, info, STRIPES_ROWS);
    addFields(*this, info, RAID_ROWS);
    addFields(*this, info, ADAPTER_ROWS);
    addFields(*this, info, LD_OPS_ROWS);
    addFields(*this, info, PD_OPS_ROWS);
    addFields(*this, info, MIX_ROWS);
    addFields(*this, info, SUPPORT_ROWS);
    env::Trace::traceDebugFormat("%s - Adding Attributes 4", fl.name());

    setProperties(info.properties);

    addAttribute(ctrlattr::PACKAGE_VERSION, fieldValue(info.packageVersion));
    addAttribute(ctrlattr::DEVICE_PORT_ADDR2, u64Collection(info, offsetof(_QV_CTRL_INFO, devicePortAddr2), PORT_ADDRESSES));
    addAttribute(ctrlattr::EVENT_STRING, Util::makeStringValue(""));
    addFields(*this, mfg, MFG_ROWS);
    addAttribute(KEY_SAS_ADDRESS, Util::makeStringValue(sasAddress.c_str()));
    addAttribute(ctrlattr::MFG_BOARD_VERSION, Util::makeStringValue(printableText(mfg.boardVersion).c_str()));
    addAttribute(ctrlattr::CONTROLLER_DRIVER_VERSION, Util::makeStringValue(
                          driverVersion != nullptr ? printableText(driverVersion->driverVersion).c_str() : ""));
    env::Trace::traceDebugFormat("%s - Adding Attributes 5", fl.name());

    _QV_DRV_PCI_INFORMATION const noPci{};
    addPciAttributes(*this, pciInfo != nullptr ? *pciInfo : noPci);

    addFields(*this, info, STATUS_ROWS);
    addAttribute(ctrlattr::ALARM_REQUESTED_STATE, new IntegralValue(0LL));
    bool const tidelane = isTidelane();
    addAttribute(ctrlattr::TL_CONTROLLER_TYPE, new IntegralValue(tidelane ? 1LL : 0LL));
    if (tidelane)
        addFields(*this, ddInfo, ZH_DD_ROWS);
    addFields(*this, info, LAST_ROWS);
    env::Trace::traceDebugFormat("%s - Adding Attributes 6", fl.name());
}

void Controller::setProperties(_QV_CTRL_PROP const& properties) {
    env::FunctionLogger fl("Controller::setProperties");
    env::Trace::traceDebugFormat("%s - Adding Properties 1", fl.name());
    addFields(*this, properties, PROPERTY_ROWS);
    env::Trace::traceDebugFormat("%s SPIN_DOWN_TIME = %u", fl.name(), static_cast<unsigned>(properties.spinDownTime));
    env::Trace::traceDebugFormat("%s - Adding Properties 2", fl.name());
    addFields(*this, properties, PROPERTY_FLAG_ROWS);
    env::Trace::traceDebugFormat("%s ENABLE_SPIN_DOWN_UNCONFIGURED = %u ", fl.name(),
                                 static_cast<unsigned>((properties.propFlags >> 7) & 1));
    env::Trace::traceDebugFormat("%s DISABLE_SPIN_DOWN_HS = %d", fl.name(), (properties.propFlags2 >> 4) & 1);
}

bool Controller::isTidelane() {
    env::FunctionLogger fl("Controller::isTidelane");
    return getValueAttributeInt(KEY_LIBTYPE) == LIBTYPE_IR2 && getValueAttributeInt(ctrlattr::PCI_DEV_ID) == 126;
}

bool Controller::isVqvOrSkarvel() {
    env::FunctionLogger fl("Controller::isVqvOrSkarvel");
    return getValueAttributeInt(KEY_LIBTYPE) == LIBTYPE_QV && getValueAttributeInt(KEY_SSM_SUPPORT) != 0;
}

bool Controller::isHA() {
    env::FunctionLogger fl("Controller::isHA");
    return getValueAttributeInt(KEY_MAX_HA_NODES) >= 2 &&
           getValueAttributeStr(KEY_CLUSTER_ID) != "00000000000000000000000000000000";
}

int Controller::formatSASAddr(unsigned long long address, char* buffer) {
    return std::snprintf(buffer, 17, "%08X%08X", static_cast<unsigned>(address >> 32),
                         static_cast<unsigned>(address & 0xFFFFFFFFu));
}

} // namespace vxk::dtype
