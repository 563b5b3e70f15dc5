#include "cim/prov/smi13/VantrelInternalDispatcher.h"

#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"
#include "cim/prov/smi13/dod/jobcontrol/BatteryLearnJobProvider.h"
#include "cim/prov/smi13/dod/jobcontrol/ConcreteJobCapabilitiesProviders.h"
#include "cim/prov/smi13/dod/jobcontrol/JobKindProviders.h"
#include "cim/prov/smi13/dod/jobcontrol/MethodResultProviders.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"

#include "cim/prov/smi13/dod/blockservices/DiskPartitionProvider.h"
#include "cim/prov/smi13/dod/blockservices/EnabledLogicalElementCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageVolumeOperationalCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageVolumeProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageVolumeSettingProvider.h"
#include "cim/prov/smi13/dod/association/AssociationProviders.h"
#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"

#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveOperationalCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/extentcomposition/ComponentExtentProvider.h"
#include "cim/prov/smi13/dod/extentcomposition/FreeExtentProvider.h"
#include "cim/prov/smi13/dod/extentcomposition/StoragePoolCompositeExtentProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DiskDriveViewProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DiskExtentProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveFirmwareIdentityProvider.h"
#include "cim/prov/smi13/dod/software/AvailableSoftwareProvider.h"
#include "cim/prov/smi13/dod/software/DriverIdentityProvider.h"
#include "cim/prov/smi13/dod/software/ImageIdentityProvider.h"
#include "cim/prov/smi13/dod/software/SoftwareInstallationServiceCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/software/SoftwareInstallationServiceProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/PhysicalDriveProvider.h"
#include "cim/prov/smi13/dod/mediaaccessdevice/CDROMDriveProvider.h"
#include "cim/prov/smi13/dod/mediaaccessdevice/TapeDriveProvider.h"
#include "cim/prov/smi13/dod/blockservices/GeneratedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedConfigurationCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedParentStoragePoolCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedParentStoragePoolProvider.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedStorageConfigurationServiceProvider.h"
#include "cim/prov/smi13/dod/disksparing/SpareConfigurationServiceProvider.h"
#include "cim/prov/smi13/dod/disksparing/StorageRedundancySetProvider.h"
#include "cim/prov/smi13/dod/disksparing/FailoverStorageExtentsCollectionProvider.h"
#include "cim/prov/smi13/dod/disksparing/SpareConfigurationCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/ParentStoragePoolCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/ParentStoragePoolProvider.h"
#include "cim/prov/smi13/dod/blockservices/PottedStorageSettingProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationServiceProvider.h"
#include "cim/prov/smi13/dod/blockservices/StoragePoolCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/blockservices/StoragePoolProvider.h"
#include "cim/prov/smi13/dod/blockservices/StoragePoolViewProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageVolumeViewProvider.h"

#include "cim/prov/smi13/dod/base/ControllerViewProvider.h"
#include "cim/prov/smi13/dod/base/DataEncryptionServiceProvider.h"
#include "cim/prov/smi13/dod/base/IntegratedControllerProviders.h"
#include "cim/prov/smi13/dod/base/PortControllerCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/base/PortControllerOperationalCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/base/PortControllerProvider.h"
#include "cim/prov/smi13/dod/base/QuorvanHBAAdvanceSoftwareProvider.h"
#include "cim/prov/smi13/dod/base/QuorvanHBAProvider.h"
#include "cim/prov/smi13/dod/base/QuorvanHBAServiceProvider.h"
#include "cim/prov/smi13/dod/vendor/PinnedCacheServiceProvider.h"
#include "cim/prov/smi13/dod/vendor/SupportServiceCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/vendor/SupportServiceProvider.h"
#include "cim/prov/smi13/dod/vendor/VexKitCmdProvider.h"
#include "cim/prov/smi13/dod/vendor/VexKitCommandServiceProvider.h"
#include "cim/prov/smi13/dod/battery/BatteryCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/battery/BatteryPackageProvider.h"
#include "cim/prov/smi13/dod/battery/BatteryPresenceSensorProvider.h"
#include "cim/prov/smi13/dod/battery/BatteryProvider.h"
#include "cim/prov/smi13/dod/battery/BatterySensorProviders.h"
#include "cim/prov/smi13/dod/alarm/AlarmDeviceCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/alarm/AlarmDeviceProvider.h"
#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"
#include "cim/prov/smi13/dod/erasure/ErasureCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/erasure/ErasureServiceProvider.h"
#include "cim/prov/smi13/dod/erasure/ErasureSettingProvider.h"
#include "cim/prov/smi13/dod/diagnostics/CompletionRecordProviders.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticDescriptionProviders.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticResultsLogProvider.h"
#include "cim/prov/smi13/dod/diagnostics/DiskDefaultDiagnosticProvider.h"
#include "cim/prov/smi13/dod/diagnostics/HelpServiceProvider.h"
#include "cim/prov/smi13/dod/diagnostics/QelaSupportServiceProvider.h"
#include "cim/prov/smi13/dod/diagnostics/SelfCheckSettingRecordProvider.h"
#include "cim/prov/smi13/dod/diagnostics/ServiceRecordProviders.h"
#include "cim/prov/smi13/dod/diagnostics/SelfCheckSettingsProvider.h"
#include "cim/prov/smi13/dod/diagnostics/SelfCheckTestProvider.h"
#include "cim/prov/smi13/dod/import/ForeignExtentsCollectionProvider.h"
#include "cim/prov/smi13/dod/import/ImportableConfigurationProvider.h"
#include "cim/prov/smi13/dod/import/ImportableStorageCapabilitiesProvider.h"
#include "cim/prov/smi13/dod/import/ImportableStorageServiceProvider.h"
#include "cim/prov/smi13/dod/logs/ConfigLogProvider.h"
#include "cim/prov/smi13/dod/logs/EventLogProvider.h"
#include "cim/prov/smi13/dod/physical/BoardProviders.h"
#include "cim/prov/smi13/dod/physical/ControllerAssetProviders.h"
#include "cim/prov/smi13/dod/physical/ControllerProductProviders.h"
#include "cim/prov/smi13/dod/physical/PeripheralProductProviders.h"
#include "cim/prov/smi13/dod/ports/ConnectivityCollectionProvider.h"
#include "cim/prov/smi13/dod/ports/InitiatorProtocolEndpointProvider.h"
#include "cim/prov/smi13/dod/ports/PCIDeviceProvider.h"
#include "cim/prov/smi13/dod/ports/TargetPorts.h"
#include "cim/prov/smi13/dod/ports/TargetProtocolEndpoints.h"
#include "cim/prov/smi13/dod/physical/BackplaneProviders.h"
#include "cim/prov/smi13/dod/physical/DriveSlotProvider.h"
#include "cim/prov/smi13/dod/physical/ESMProviders.h"
#include "cim/prov/smi13/dod/physical/ElementProviders.h"
#include "cim/prov/smi13/dod/physical/EnclosureChassisProvider.h"
#include "cim/prov/smi13/dod/ports/directattach/DAPortProvider.h"
#include "cim/prov/smi13/dod/ports/directattach/SCSIProtocolControllerProvider.h"
#include "cim/prov/smi13/dod/ports/directattach/SCSIProtocolEndpointProvider.h"
#include "cim/prov/smi13/dod/ports/sasinitiator/ATAProtocolEndpointProvider.h"
#include "cim/prov/smi13/dod/ports/sasinitiator/SASConnectorProvider.h"
#include "cim/prov/smi13/dod/ports/sasinitiator/SASSATAPortProvider.h"
#ifdef _WIN32
#include "cim/prov/smi13/dod/server/ServerProfileProviders.h"
#endif

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace cim::prov::smi13 {

ProviderMap& VantrelInternalDispatcher::m_Providers = env::lastingObject<ProviderMap>();

namespace jc = dod::jobcontrol;
namespace po = dod::ports;
namespace bt = dod::battery;

namespace {

// Keys of the association classes of the default association table; each is filed with the
// default association provider of "associatedcomponentextent", in this order.
constexpr const char* DEFAULT_ASSOCIATION_ALIASES[] = {
    "associatedjobmethodresult",
    "spared",
    "hostedaccesspoint",
    "logicalidentity",
    "associatedsensor",
    "associatedbattery",
    "suppliespower",
    "systempackaging",
    "concretecomponent",
    "sapavailableforelement",
    "storagesettingsgeneratedfromcapabilities",
    "compositeextentbasedon",
    "hostedstoragepool",
    "associatedalarm",
    "packageinchassis",
    "hostedcollection",
    "serviceaffectselement",
    "useoflog",
    "container",
    "associatedcooling",
    "owningjobelement",
    "realizes",
    "devicesapimplementation",
    "productphysicalcomponent",
    "concretedependency",
    "diskpartitionbasedonvolume",
    "concreteidentity",
    "systemdevice",
    "controlledby",
    "affectedjobelement",
    "memberofcollection",
    "serviceavailabletoelement",
    "hostedservice",
    "packageinconnector",
    "memoryoncard",
    "connectoronpackage",
    "connectorrealizes",
    "selfchecklogmanagesrecord",
    "correspondingsettingdatarecord",
    "logmanagesrecord",
    "elementconformstoprofile",
    "installedsoftwareidentity",
    "systempackage",
#ifdef _WIN32
    // The server profile's associations, answered only by the Windows deliverable.
    "namespaceinmanager",
    "commmechanismformanager",
#endif
};

// Every profile provider in creation order. The order is the order in which listening providers
// register, so it fixes the order in which they see one repository change; the alert indication
// provider comes first and listens for every type. A null factory: the provider is not built
// yet and its row is skipped.
constexpr ProviderRow CREATION_TABLE[] = {
    {"alertindication", "indications::DodAlertIndicationProvider", &createListeningProvider<dod::indications::DodAlertIndicationProvider>, nullptr, 0},  // 1
    {"rodazu_computersystem", "association::ExternalNamespaceProvider", &createProvider<dod::association::ExternalNamespaceProvider>, nullptr, 0},  // 2
    {"spareconfigurationcapabilities", "disksparing::SpareConfigurationCapabilitiesProvider", &createProvider<dod::disksparing::SpareConfigurationCapabilitiesProvider>, nullptr, 0},  // 3
    {"quorvanproduct", "physical::QuorvanProductProvider", &createProvider<dod::physical::QuorvanProductProvider>, nullptr, 0},  // 4
    {"enclosureproduct", "physical::EnclosureProductProvider", &createListeningProvider<dod::physical::EnclosureProductProvider>, nullptr, 0},  // 5
    {"diskdriveproduct", "physical::DiskDriveProductProvider", &createProvider<dod::physical::DiskDriveProductProvider>, nullptr, 0},  // 6
    {"diagnosticresultslog", "diagnostics::DiagnosticResultsLogProvider", &createProvider<dod::diagnostics::DiagnosticResultsLogProvider>, nullptr, 0},  // 7
    {"driveslot", "physical::DriveSlotProvider", &createProvider<dod::physical::DriveSlotProvider>, nullptr, 0},  // 8
    {"storageconfigurationcapabilities", "blockservices::StorageConfigurationCapabilitiesProvider", &createProvider<dod::blockservices::StorageConfigurationCapabilitiesProvider>, nullptr, 0},  // 9
    {"scsiprotocolcontroller", "ports::directattach::SCSIProtocolControllerProvider", &createListeningProvider<po::directattach::SCSIProtocolControllerProvider>, nullptr, 0},  // 10
    {"storagevolume", "blockservices::StorageVolumeProvider", &createListeningProvider<dod::blockservices::StorageVolumeProvider>, nullptr, 0},  // 11
    {"associatedcomponentextent", "association::QuorvanHBAAssociationDefaultProvider",
     &createProvider<dod::association::QuorvanHBAAssociationDefaultProvider>,
     DEFAULT_ASSOCIATION_ALIASES, std::size(DEFAULT_ASSOCIATION_ALIASES)},  // 12
    {"diskpartition", "blockservices::DiskPartitionProvider", &createProvider<dod::blockservices::DiskPartitionProvider>, nullptr, 0},  // 13
    {"controllerbiosidentity", "software::ControllerBIOSIdentityProvider", &createProvider<dod::software::ControllerBIOSIdentityProvider>, nullptr, 0},  // 14
    {"firmwarepackageidentity", "software::FirmwarePackageIdentityProvider", &createProvider<dod::software::FirmwarePackageIdentityProvider>, nullptr, 0},  // 15
    {"uefidriveridentity", "software::UEFIDriverIdentityProvider", &createProvider<dod::software::UEFIDriverIdentityProvider>, nullptr, 0},  // 16
    {"softwareinstallationservicecapabilities", "software::SoftwareInstallationServiceCapabilitiesProvider", &createProvider<dod::software::SoftwareInstallationServiceCapabilitiesProvider>, nullptr, 0},  // 17
    {"storageconfigurationservice", "blockservices::StorageConfigurationServiceProvider", &createListeningProvider<dod::blockservices::StorageConfigurationServiceProvider>, nullptr, 0},  // 18
    {"storagepoolcompositeextent", "extentcomposition::StoragePoolCompositeExtentProvider", &createProvider<dod::extentcomposition::StoragePoolCompositeExtentProvider>, nullptr, 0},  // 19
    {"enclosurechassis", "physical::EnclosureChassisProvider", &createListeningProvider<dod::physical::EnclosureChassisProvider>, nullptr, 0},  // 20
    {"ldinitializationjob", "jobcontrol::LdInitializationJobProvider", &createListeningProvider<jc::LdInitializationJobProvider>, nullptr, 0},  // 21
    {"foregroundinitializationjob", "jobcontrol::ForegroundInitializationJobProvider", &createListeningProvider<jc::ForegroundInitializationJobProvider>, nullptr, 0},  // 22
    {"backgroundinitializationjob", "jobcontrol::BackgroundInitializationJobProvider", &createListeningProvider<jc::BackgroundInitializationJobProvider>, nullptr, 0},  // 23
    {"copybackjob", "jobcontrol::CopybackJobProvider", &createListeningProvider<jc::CopybackJobProvider>, nullptr, 0},  // 24
    {"failoverstorageextentscollection", "disksparing::FailoverStorageExtentsCollectionProvider", &createProvider<dod::disksparing::FailoverStorageExtentsCollectionProvider>, nullptr, 0},  // 25
    {"quorvanhba", "base::QuorvanHBAProvider", &createListeningProvider<dod::base::QuorvanHBAProvider>, nullptr, 0},  // 26
    {"integratedraidcontroller", "base::IntegratedRAIDControllerProvider", &createListeningProvider<dod::base::IntegratedRAIDControllerProvider>, nullptr, 0},  // 27
    {"initiatortargetcontroller", "base::InitiatorTargetControllerProvider", &createListeningProvider<dod::base::InitiatorTargetControllerProvider>, nullptr, 0},  // 28
    {"batterypackage", "battery::BatteryPackageProvider", &createProvider<bt::BatteryPackageProvider>, nullptr, 0},  // 29
    {"ldreconstructionjob", "jobcontrol::LdReconstructionJobProvider", &createListeningProvider<jc::LdReconstructionJobProvider>, nullptr, 0},  // 30
    {"ldpoolexpansionjob", "jobcontrol::LdPoolExpansionJobProvider", &createListeningProvider<jc::LdPoolExpansionJobProvider>, nullptr, 0},  // 31
    {"initiatorprotocolendpoint", "ports::InitiatorProtocolEndpointProvider", &createProvider<po::InitiatorProtocolEndpointProvider>, nullptr, 0},  // 32
    {"physicalcard", "physical::PhysicalCardProvider", &createProvider<dod::physical::PhysicalCardProvider>, nullptr, 0},  // 33
    {"availablediagnosticservice", "association::AvailableDiagnosticServiceProvider", &createProvider<dod::association::AvailableDiagnosticServiceProvider>, nullptr, 0},  // 34
    {"selfchecktest", "diagnostics::SelfCheckTestProvider", &createProvider<dod::diagnostics::SelfCheckTestProvider>, nullptr, 0},  // 35
    {"storagepool", "blockservices::StoragePoolProvider", &createListeningProvider<dod::blockservices::StoragePoolProvider>, nullptr, 0},  // 36
    {"spareconfigurationservice", "disksparing::SpareConfigurationServiceProvider", &createProvider<dod::disksparing::SpareConfigurationServiceProvider>, nullptr, 0},  // 37
    {"ataprotocolendpoint", "ports::sasinitiator::ATAProtocolEndpointProvider", &createProvider<po::sasinitiator::ATAProtocolEndpointProvider>, nullptr, 0},  // 38
    {"helpservice", "diagnostics::HelpServiceProvider", &createProvider<dod::diagnostics::HelpServiceProvider>, nullptr, 0},  // 39
    {"generatedstoragesetting", "blockservices::GeneratedStorageSettingProvider", &createProvider<dod::blockservices::GeneratedStorageSettingProvider>, nullptr, 0},  // 40
    {"badblockscanjob", "jobcontrol::BadBlockScanJobProvider", &createListeningProvider<jc::BadBlockScanJobProvider>, nullptr, 0},  // 41
    {"eventlog", "logs::EventLogProvider", &createProvider<dod::logs::EventLogProvider>, nullptr, 0},  // 42
    {"physicalfan", "physical::PhysicalFanProvider", &createProvider<dod::physical::PhysicalFanProvider>, nullptr, 0},  // 43
    {"powersupply", "physical::PowerSupplyProvider", &createListeningProvider<dod::physical::PowerSupplyProvider>, nullptr, 0},  // 44
    {"driveridentity", "software::DriverIdentityProvider", &createProvider<dod::software::DriverIdentityProvider>, nullptr, 0},  // 45
    {"enclosurealarm", "physical::EnclosureAlarmProvider", &createProvider<dod::physical::EnclosureAlarmProvider>, nullptr, 0},  // 46
    {"protocolcontrollerforunit", "association::ProtocolControllerForUnitProvider", &createProvider<dod::association::ProtocolControllerForUnitProvider>, nullptr, 0},  // 47
    {"selfcheckidentity", "diagnostics::SelfCheckIdentityProvider", &createProvider<dod::diagnostics::SelfCheckIdentityProvider>, nullptr, 0},  // 48
    {"elementsettingdata", "association::ElementSettingDataProvider", &createProvider<dod::association::ElementSettingDataProvider>, nullptr, 0},  // 49
    {"targetsasprotocolendpoint", "ports::TargetSASProtocolEndpointProvider", &createProvider<po::TargetSASProtocolEndpointProvider>, nullptr, 0},  // 50
    {"targetsataprotocolendpoint", "ports::TargetSATAProtocolEndpointProvider", &createProvider<po::TargetSATAProtocolEndpointProvider>, nullptr, 0},  // 51
    {"selfcheckcapabilities", "diagnostics::SelfCheckCapabilitiesProvider", &createProvider<dod::diagnostics::SelfCheckCapabilitiesProvider>, nullptr, 0},  // 52
    {"diskextent", "diskdrivelite::DiskExtentProvider", &createListeningProvider<dod::diskdrivelite::DiskExtentProvider>, nullptr, 0},  // 53
    {"storagevolumesetting", "blockservices::StorageVolumeSettingProvider", &createProvider<dod::blockservices::StorageVolumeSettingProvider>, nullptr, 0},  // 54
    {"checkconsistencyjob", "jobcontrol::CheckConsistencyJobProvider", &createListeningProvider<jc::CheckConsistencyJobProvider>, nullptr, 0},  // 55
    {"freeextent", "extentcomposition::FreeExtentProvider", &createProvider<dod::extentcomposition::FreeExtentProvider>, nullptr, 0},  // 56
    {"basedon", "association::BasedOnProvider", &createProvider<dod::association::BasedOnProvider>, nullptr, 0},  // 57
    {"enabledlogicalelementcapabilities", "blockservices::EnabledLogicalElementCapabilitiesProvider", &createProvider<dod::blockservices::EnabledLogicalElementCapabilitiesProvider>, nullptr, 0},  // 58
    {"batterycapabilities", "battery::BatteryCapabilitiesProvider", &createProvider<bt::BatteryCapabilitiesProvider>, nullptr, 0},  // 59
    {"parentstoragepoolcapabilities", "blockservices::ParentStoragePoolCapabilitiesProvider", &createProvider<dod::blockservices::ParentStoragePoolCapabilitiesProvider>, nullptr, 0},  // 60
    {"physicaldrive", "diskdrivelite::PhysicalDriveProvider", &createProvider<dod::diskdrivelite::PhysicalDriveProvider>, nullptr, 0},  // 61
    {"esmcontroller", "physical::ESMControllerProvider", &createProvider<dod::physical::ESMControllerProvider>, nullptr, 0},  // 62
    {"alarmdevice", "alarm::AlarmDeviceProvider", &createListeningProvider<dod::alarm::AlarmDeviceProvider>, nullptr, 0},  // 63
    {"mediapresent", "association::MediaPresentProvider", &createProvider<dod::association::MediaPresentProvider>, nullptr, 0},  // 64
    {"storageredundancyset", "disksparing::StorageRedundancySetProvider", &createProvider<dod::disksparing::StorageRedundancySetProvider>, nullptr, 0},  // 65
    {"isspare", "association::IsSpareProvider", &createProvider<dod::association::IsSpareProvider>, nullptr, 0},  // 66
    {"orderedcomponent", "association::OrderedComponentProvider", &createProvider<dod::association::OrderedComponentProvider>, nullptr, 0},  // 67
    {"selfchecksettings", "diagnostics::SelfCheckSettingsProvider", &createListeningProvider<dod::diagnostics::SelfCheckSettingsProvider>, nullptr, 0},  // 68
    {"selfcheckdiagnosticlog", "diagnostics::SelfCheckDiagnosticLogProvider", &createProvider<dod::diagnostics::SelfCheckDiagnosticLogProvider>, nullptr, 0},  // 69
    {"selfcheckcompletionrecord", "diagnostics::SelfCheckCompletionRecordProvider", &createProvider<dod::diagnostics::SelfCheckCompletionRecordProvider>, nullptr, 0},  // 70
    {"selfcheckservicerecord", "diagnostics::SelfCheckServiceRecordProvider", &createProvider<dod::diagnostics::SelfCheckServiceRecordProvider>, nullptr, 0},  // 71
    {"selfchecksettingrecord", "diagnostics::SelfCheckSettingRecordProvider", &createProvider<dod::diagnostics::SelfCheckSettingRecordProvider>, nullptr, 0},  // 72
    {"daport", "ports::directattach::DAPortProvider", &createListeningProvider<po::directattach::DAPortProvider>, nullptr, 0},  // 73
    {"storagepoolcapabilities", "blockservices::StoragePoolCapabilitiesProvider", &createProvider<dod::blockservices::StoragePoolCapabilitiesProvider>, nullptr, 0},  // 74
    {"pdrebuildjob", "jobcontrol::PdRebuildJobProvider", &createProvider<jc::PdRebuildJobProvider>, nullptr, 0},  // 75
    {"powersupplypackage", "physical::PowerSupplyPackageProvider", &createProvider<dod::physical::PowerSupplyPackageProvider>, nullptr, 0},  // 76
    {"parentstoragepool", "blockservices::ParentStoragePoolProvider", &createProvider<dod::blockservices::ParentStoragePoolProvider>, nullptr, 0},  // 77
    {"pcidevice", "ports::PCIDeviceProvider", &createProvider<po::PCIDeviceProvider>, nullptr, 0},  // 78
    {"battery", "battery::BatteryProvider", &createListeningProvider<bt::BatteryProvider>, nullptr, 0},  // 79
    {"physicalassetcapabilities", "physical::PhysicalAssetCapabilitiesProvider", &createProvider<dod::physical::PhysicalAssetCapabilitiesProvider>, nullptr, 0},  // 80
    {"alarmdevicecapabilities", "alarm::AlarmDeviceCapabilitiesProvider", &createProvider<dod::alarm::AlarmDeviceCapabilitiesProvider>, nullptr, 0},  // 81
    {"enclosurefan", "physical::EnclosureFanProvider", &createProvider<dod::physical::EnclosureFanProvider>, nullptr, 0},  // 82
    {"scsiprotocolendpoint", "ports::directattach::SCSIProtocolEndpointProvider", &createProvider<po::directattach::SCSIProtocolEndpointProvider>, nullptr, 0},  // 83
    {"drivefirmwareidentity", "diskdrivelite::DriveFirmwareIdentityProvider", &createProvider<dod::diskdrivelite::DriveFirmwareIdentityProvider>, nullptr, 0},  // 84
    {"softwareinstallationservice", "software::SoftwareInstallationServiceProvider", &createProvider<dod::software::SoftwareInstallationServiceProvider>, nullptr, 0},  // 85
    {"sassataport", "ports::sasinitiator::SASSATAPortProvider", &createListeningProvider<po::sasinitiator::SASSATAPortProvider>, nullptr, 0},  // 86
    {"controllerfirmwareidentity", "software::ControllerFirmwareIdentityProvider", &createProvider<dod::software::ControllerFirmwareIdentityProvider>, nullptr, 0},  // 87
    {"esmcomponent", "physical::ESMComponentProvider", &createProvider<dod::physical::ESMComponentProvider>, nullptr, 0},  // 88
    {"elementsoftwareidentity", "association::ElementSoftwareIdentityProvider", &createProvider<dod::association::ElementSoftwareIdentityProvider>, nullptr, 0},  // 89
    {"tapedrive", "mediaaccessdevice::TapeDriveProvider", &createListeningProvider<dod::mediaaccessdevice::TapeDriveProvider>, nullptr, 0},  // 90
    {"cdromdrive", "mediaaccessdevice::CDROMDriveProvider", &createListeningProvider<dod::mediaaccessdevice::CDROMDriveProvider>, nullptr, 0},  // 91
    {"diskdrive", "diskdrivelite::DiskDriveProvider", &createListeningProvider<dod::diskdrivelite::DiskDriveProvider>, nullptr, 0},  // 92
    {"componentextent", "extentcomposition::ComponentExtentProvider", &createProvider<dod::extentcomposition::ComponentExtentProvider>, nullptr, 0},  // 93
    {"selfcheckjob", "jobcontrol::SelfCheckJobProvider", &createListeningProvider<jc::SelfCheckJobProvider>, nullptr, 0},  // 94
    {"connectivitycollection", "ports::ConnectivityCollectionProvider", &createProvider<po::ConnectivityCollectionProvider>, nullptr, 0},  // 95
    {"allocatedfromstoragepool", "association::AllocatedFromStoragePoolProvider", &createProvider<dod::association::AllocatedFromStoragePoolProvider>, nullptr, 0},  // 96
    {"configlog", "logs::ConfigLogProvider", &createProvider<dod::logs::ConfigLogProvider>, nullptr, 0},  // 97
    {"pottedstoragesetting", "blockservices::PottedStorageSettingProvider", &createProvider<dod::blockservices::PottedStorageSettingProvider>, nullptr, 0},  // 98
    {"storagesettingsassociatedtocapabilities", "association::StorageSettingsAssociatedToCapabilitiesProvider", &createProvider<dod::association::StorageSettingsAssociatedToCapabilitiesProvider>, nullptr, 0},  // 99
    {"portcontroller", "base::PortControllerProvider", &createListeningProvider<dod::base::PortControllerProvider>, nullptr, 0},  // 100
    {"qelasupportservice", "diagnostics::QelaSupportServiceProvider", &createProvider<dod::diagnostics::QelaSupportServiceProvider>, nullptr, 0},  // 101
    {"vexkitcmd", "vendor::VexKitCmdProvider", &createProvider<dod::vendor::VexKitCmdProvider>, nullptr, 0},  // 102
    {"vexkitcommandservice", "vendor::VexKitCommandServiceProvider", &createProvider<dod::vendor::VexKitCommandServiceProvider>, nullptr, 0},  // 103
    {"physicalmemory", "physical::PhysicalMemoryProvider", &createProvider<dod::physical::PhysicalMemoryProvider>, nullptr, 0},  // 104
    {"erasuresetting", "erasure::ErasureSettingProvider", &createProvider<dod::erasure::ErasureSettingProvider>, nullptr, 0},  // 105
    {"erasurecapabilities", "erasure::ErasureCapabilitiesProvider", &createProvider<dod::erasure::ErasureCapabilitiesProvider>, nullptr, 0},  // 106
    {"erasureservice", "erasure::ErasureServiceProvider", &createProvider<dod::erasure::ErasureServiceProvider>, nullptr, 0},  // 107
    {"importableconfiguration", "import::ImportableConfigurationProvider", &createProvider<dod::import::ImportableConfigurationProvider>, nullptr, 0},  // 108
    {"importablestorageservice", "import::ImportableStorageServiceProvider", &createProvider<dod::import::ImportableStorageServiceProvider>, nullptr, 0},  // 109
    {"foreignextentscollection", "import::ForeignExtentsCollectionProvider", &createProvider<dod::import::ForeignExtentsCollectionProvider>, nullptr, 0},  // 110
    {"importablestoragecapabilities", "import::ImportableStorageCapabilitiesProvider", &createProvider<dod::import::ImportableStorageCapabilitiesProvider>, nullptr, 0},  // 111
    {"portcontrollercapabilities", "base::PortControllerCapabilitiesProvider", &createProvider<dod::base::PortControllerCapabilitiesProvider>, nullptr, 0},  // 112
    {"quorvanhbaadvancesoftware", "base::QuorvanHBAAdvanceSoftwareProvider", &createProvider<dod::base::QuorvanHBAAdvanceSoftwareProvider>, nullptr, 0},  // 113
    {"supportservicecapabilities", "vendor::SupportServiceCapabilitiesProvider", &createProvider<dod::vendor::SupportServiceCapabilitiesProvider>, nullptr, 0},  // 114
    {"supportservice", "vendor::SupportServiceProvider", &createProvider<dod::vendor::SupportServiceProvider>, nullptr, 0},  // 115
    {"serverbackplanecard", "physical::ServerBackplaneCardProvider", &createProvider<dod::physical::ServerBackplaneCardProvider>, nullptr, 0},  // 116
    {"fanpresencesensor", "physical::FanPresenceSensorProvider", &createProvider<dod::physical::FanPresenceSensorProvider>, nullptr, 0},  // 117
    {"esmpresencesensor", "physical::ESMPresenceSensorProvider", &createProvider<dod::physical::ESMPresenceSensorProvider>, nullptr, 0},  // 118
    {"enclosuretemperaturesensor", "physical::EnclosureTemperatureSensorProvider", &createProvider<dod::physical::EnclosureTemperatureSensorProvider>, nullptr, 0},  // 119
    {"enclosurealarmcapabilities", "physical::EnclosureAlarmCapabilitiesProvider", &createProvider<dod::physical::EnclosureAlarmCapabilitiesProvider>, nullptr, 0},  // 120
    {"physicaltemperaturesensor", "physical::PhysicalTemperatureSensorProvider", &createProvider<dod::physical::PhysicalTemperatureSensorProvider>, nullptr, 0},  // 121
    {"esmcomponentcapabilities", "physical::ESMComponentCapabilitiesProvider", &createProvider<dod::physical::ESMComponentCapabilitiesProvider>, nullptr, 0},  // 122
    {"powersupplypackagecapabilities", "physical::PowerSupplyPackageCapabilitiesProvider", &createProvider<dod::physical::PowerSupplyPackageCapabilitiesProvider>, nullptr, 0},  // 123
    {"fanspeedsensor", "physical::FanSpeedSensorProvider", &createProvider<dod::physical::FanSpeedSensorProvider>, nullptr, 0},  // 124
    {"serverdrivecage", "physical::ServerDriveCageProvider", &createProvider<dod::physical::ServerDriveCageProvider>, nullptr, 0},  // 125
    {"serverbackplanecontroller", "physical::ServerBackplaneControllerProvider", &createProvider<dod::physical::ServerBackplaneControllerProvider>, nullptr, 0},  // 126
    {"esmfirmwareidentity", "physical::ESMFirmwareIdentityProvider", &createProvider<dod::physical::ESMFirmwareIdentityProvider>, nullptr, 0},  // 127
    {"enclosuresensorpresent", "physical::EnclosureSensorPresentProvider", &createProvider<dod::physical::EnclosureSensorPresentProvider>, nullptr, 0},  // 128
    {"backplanekernelfirmwareidentity", "physical::BackplaneKernelFirmwareIdentityProvider", &createProvider<dod::physical::BackplaneKernelFirmwareIdentityProvider>, nullptr, 0},  // 129
    {"powersupplypresencesensor", "physical::PowerSupplyPresenceSensorProvider", &createProvider<dod::physical::PowerSupplyPresenceSensorProvider>, nullptr, 0},  // 130
    {"physicalalarm", "physical::PhysicalAlarmProvider", &createProvider<dod::physical::PhysicalAlarmProvider>, nullptr, 0},  // 131
    {"backplaneappfirmwareidentity", "physical::BackplaneAppFirmwareIdentityProvider", &createProvider<dod::physical::BackplaneAppFirmwareIdentityProvider>, nullptr, 0},  // 132
    {"integratedparentstoragepoolcapabilities", "blockservices::IntegratedParentStoragePoolCapabilitiesProvider", &createProvider<dod::blockservices::IntegratedParentStoragePoolCapabilitiesProvider>, nullptr, 0},  // 133
    {"integratedraidchip", "physical::IntegratedRaidChipProvider", &createProvider<dod::physical::IntegratedRaidChipProvider>, nullptr, 0},  // 134
    {"initiatortargetchip", "physical::InitiatorTargetChipProvider", &createProvider<dod::physical::InitiatorTargetChipProvider>, nullptr, 0},  // 135
    {"integratedraidproduct", "physical::IntegratedRaidProductProvider", &createProvider<dod::physical::IntegratedRaidProductProvider>, nullptr, 0},  // 136
    {"initiatortargetproduct", "physical::InitiatorTargetProductProvider", &createProvider<dod::physical::InitiatorTargetProductProvider>, nullptr, 0},  // 137
    {"integratedparentstoragepool", "blockservices::IntegratedParentStoragePoolProvider", &createProvider<dod::blockservices::IntegratedParentStoragePoolProvider>, nullptr, 0},  // 138
    {"integratedconfigurationcapabilities", "blockservices::IntegratedConfigurationCapabilitiesProvider", &createProvider<dod::blockservices::IntegratedConfigurationCapabilitiesProvider>, nullptr, 0},  // 139
    {"batterypresencesensor", "battery::BatteryPresenceSensorProvider", &createProvider<bt::BatteryPresenceSensorProvider>, nullptr, 0},  // 140
    {"batterycurrentsensor", "battery::BatteryCurrentSensorProvider", &createProvider<bt::BatteryCurrentSensorProvider>, nullptr, 0},  // 141
    {"batterytemperaturesensor", "battery::BatteryTemperatureSensorProvider", &createProvider<bt::BatteryTemperatureSensorProvider>, nullptr, 0},  // 142
    {"batteryvoltagesensor", "battery::BatteryVoltageSensorProvider", &createProvider<bt::BatteryVoltageSensorProvider>, nullptr, 0},  // 143
    {"batterylearnjob", "jobcontrol::BatteryLearnJobProvider", &createProvider<jc::BatteryLearnJobProvider>, nullptr, 0},  // 144
    {"integratedstorageconfigurationservice", "blockservices::IntegratedStorageConfigurationServiceProvider", &createProvider<dod::blockservices::IntegratedStorageConfigurationServiceProvider>, nullptr, 0},  // 145
    {"pinnedcacheservice", "vendor::PinnedCacheServiceProvider", &createProvider<dod::vendor::PinnedCacheServiceProvider>, nullptr, 0},  // 146
    {"availablesoftware", "software::AvailableSoftwareProvider", &createProvider<dod::software::AvailableSoftwareProvider>, nullptr, 0},  // 147
    {"integratedavailablesoftware", "software::IntegratedAvailableSoftwareProvider", &createProvider<dod::software::IntegratedAvailableSoftwareProvider>, nullptr, 0},  // 148
    {"initiatortargetavailablesoftware", "software::InitiatorTargetAvailableSoftwareProvider", &createProvider<dod::software::InitiatorTargetAvailableSoftwareProvider>, nullptr, 0},  // 149
    {"diskdefaultservicerecord", "diagnostics::DiskDefaultServiceRecordProvider", &createProvider<dod::diagnostics::DiskDefaultServiceRecordProvider>, nullptr, 0},  // 150
    {"diskdefaultdiagnosticidentity", "diagnostics::DiskDefaultDiagnosticIdentityProvider", &createProvider<dod::diagnostics::DiskDefaultDiagnosticIdentityProvider>, nullptr, 0},  // 151
    {"diskdefaultdiagnosticlog", "diagnostics::DiskDefaultDiagnosticLogProvider", &createProvider<dod::diagnostics::DiskDefaultDiagnosticLogProvider>, nullptr, 0},  // 152
    {"diskdefaultdiagnosticjob", "jobcontrol::DiskDefaultDiagnosticJobProvider", &createListeningProvider<jc::DiskDefaultDiagnosticJobProvider>, nullptr, 0},  // 153
    {"diskdefaultcompletionrecord", "diagnostics::DiskDefaultCompletionRecordProvider", &createProvider<dod::diagnostics::DiskDefaultCompletionRecordProvider>, nullptr, 0},  // 154
    {"diskdefaultdiagnostic", "diagnostics::DiskDefaultDiagnosticProvider", &createProvider<dod::diagnostics::DiskDefaultDiagnosticProvider>, nullptr, 0},  // 155
    {"targetsataport", "ports::TargetSATAPortProvider", &createProvider<po::TargetSATAPortProvider>, nullptr, 0},  // 156
    {"targetsasport", "ports::TargetSASPortProvider", &createProvider<po::TargetSASPortProvider>, nullptr, 0},  // 157
    {"sasconnector", "ports::sasinitiator::SASConnectorProvider", &createProvider<po::sasinitiator::SASConnectorProvider>, nullptr, 0},  // 158
    {"badblockscanmethodresult", "jobcontrol::BadBlockScanMethodResultProvider", &createProvider<jc::BadBlockScanMethodResultProvider>, nullptr, 0},  // 159
    {"checkconsistencymethodresult", "jobcontrol::CheckConsistencyMethodResultProvider", &createProvider<jc::CheckConsistencyMethodResultProvider>, nullptr, 0},  // 160
    {"copybackmethodresult", "jobcontrol::CopybackMethodResultProvider", &createProvider<jc::CopybackMethodResultProvider>, nullptr, 0},  // 161
    {"diskdefaultdiagnosticmethodresult", "jobcontrol::DiskDefaultDiagnosticMethodResultProvider", &createProvider<jc::DiskDefaultDiagnosticMethodResultProvider>, nullptr, 0},  // 162
    {"foregroundinitializationmethodresult", "jobcontrol::ForegroundInitializationMethodResultProvider", &createProvider<jc::ForegroundInitializationMethodResultProvider>, nullptr, 0},  // 163
    {"ldinitializationmethodresult", "jobcontrol::LdInitializationMethodResultProvider", &createProvider<jc::LdInitializationMethodResultProvider>, nullptr, 0},  // 164
    {"ldreconstructionmethodresult", "jobcontrol::LdReconstructionMethodResultProvider", &createProvider<jc::LdReconstructionMethodResultProvider>, nullptr, 0},  // 165
    {"pdrebuildmethodresult", "jobcontrol::PdRebuildMethodResultProvider", &createProvider<jc::PdRebuildMethodResultProvider>, nullptr, 0},  // 166
    {"selfcheckmethodresult", "jobcontrol::SelfCheckMethodResultProvider", &createProvider<jc::SelfCheckMethodResultProvider>, nullptr, 0},  // 167
    {"affectedcopybackdrives", "association::AffectedCopybackDrivesProvider", &createProvider<dod::association::AffectedCopybackDrivesProvider>, nullptr, 0},  // 168
    {"backgroundinitializationconcretejobcapabilities", "jobcontrol::BackgroundInitializationConcreteJobCapabilitiesProvider", &createProvider<jc::BackgroundInitializationConcreteJobCapabilitiesProvider>, nullptr, 0},  // 169
    {"badblockscanconcretejobcapabilities", "jobcontrol::BadBlockScanConcreteJobCapabilitiesProvider", &createProvider<jc::BadBlockScanConcreteJobCapabilitiesProvider>, nullptr, 0},  // 170
    {"batterylearnconcretejobcapabilities", "jobcontrol::BatteryLearnConcreteJobCapabilitiesProvider", &createProvider<jc::BatteryLearnConcreteJobCapabilitiesProvider>, nullptr, 0},  // 171
    {"checkconsistencyconcretejobcapabilities", "jobcontrol::CheckConsistencyConcreteJobCapabilitiesProvider", &createProvider<jc::CheckConsistencyConcreteJobCapabilitiesProvider>, nullptr, 0},  // 172
    {"copybackconcretejobcapabilities", "jobcontrol::CopybackConcreteJobCapabilitiesProvider", &createProvider<jc::CopybackConcreteJobCapabilitiesProvider>, nullptr, 0},  // 173
    {"foregroundinitializationconcretejobcapabilities", "jobcontrol::ForegroundInitializationConcreteJobCapabilitiesProvider", &createProvider<jc::ForegroundInitializationConcreteJobCapabilitiesProvider>, nullptr, 0},  // 174
    {"ldreconstructionconcretejobcapabilities", "jobcontrol::LdReconstructionConcreteJobCapabilitiesProvider", &createProvider<jc::LdReconstructionConcreteJobCapabilitiesProvider>, nullptr, 0},  // 175
    {"pdrebuildconcretejobcapabilities", "jobcontrol::PdRebuildConcreteJobCapabilitiesProvider", &createProvider<jc::PdRebuildConcreteJobCapabilitiesProvider>, nullptr, 0},  // 176
    {"selfcheckconcretejobcapabilities", "jobcontrol::SelfCheckConcreteJobCapabilitiesProvider", &createProvider<jc::SelfCheckConcreteJobCapabilitiesProvider>, nullptr, 0},  // 177
    {"diskdefaultdiagnosticconcretejobcapabilities", "jobcontrol::DiskDefaultDiagnosticConcreteJobCapabilitiesProvider", &createProvider<jc::DiskDefaultDiagnosticConcreteJobCapabilitiesProvider>, nullptr, 0},  // 178
    {"storagevolumeoperationalcapabilities", "blockservices::StorageVolumeOperationalCapabilitiesProvider", &createProvider<dod::blockservices::StorageVolumeOperationalCapabilitiesProvider>, nullptr, 0},  // 179
    {"diskdriveoperationalcapabilities", "diskdrivelite::DiskDriveOperationalCapabilitiesProvider", &createProvider<dod::diskdrivelite::DiskDriveOperationalCapabilitiesProvider>, nullptr, 0},  // 180
    {"portcontrolleroperationalcapabilities", "base::PortControllerOperationalCapabilitiesProvider", &createProvider<dod::base::PortControllerOperationalCapabilitiesProvider>, nullptr, 0},  // 181
    {"elementcapabilities", "association::ElementCapabilitiesProvider", &createProvider<dod::association::ElementCapabilitiesProvider>, nullptr, 0},  // 182
    {"dataencryptionservice", "base::DataEncryptionServiceProvider", &createProvider<dod::base::DataEncryptionServiceProvider>, nullptr, 0},  // 183
    {"quorvanhbaservice", "base::QuorvanHBAServiceProvider", &createProvider<dod::base::QuorvanHBAServiceProvider>, nullptr, 0},  // 184
    {"pdsecureerasejob", "jobcontrol::PdSecureEraseJobProvider", &createListeningProvider<jc::PdSecureEraseJobProvider>, nullptr, 0},  // 185
    {"ldsecureerasejob", "jobcontrol::LdSecureEraseJobProvider", &createListeningProvider<jc::LdSecureEraseJobProvider>, nullptr, 0},  // 186
    {"scsiinitiatortargetlogicalunitpath", "association::SCSIInitiatorTargetLogicalUnitPathProvider", &createProvider<dod::association::SCSIInitiatorTargetLogicalUnitPathProvider>, nullptr, 0},  // 187
    {"backplanechassis", "physical::BackplaneChassisProvider", &createProvider<dod::physical::BackplaneChassisProvider>, nullptr, 0},  // 188
    {"diskdriveview", "diskdrivelite::DiskDriveViewProvider", &createProvider<dod::diskdrivelite::DiskDriveViewProvider>, nullptr, 0},  // 189
    {"controllerview", "base::ControllerViewProvider", &createProvider<dod::base::ControllerViewProvider>, nullptr, 0},  // 190
    {"storagepoolview", "blockservices::StoragePoolViewProvider", &createProvider<dod::blockservices::StoragePoolViewProvider>, nullptr, 0},  // 191
    {"storagevolumeview", "blockservices::StorageVolumeViewProvider", &createProvider<dod::blockservices::StorageVolumeViewProvider>, nullptr, 0},  // 192
#ifdef _WIN32
    // The server profile's classes, answered only by the Windows deliverable.
    {"computersystem", "server::ComputerSystemProvider", &createProvider<dod::server::ComputerSystemProvider>, nullptr, 0},
    {"objectmanager", "server::ObjectManagerProvider", &createProvider<dod::server::ObjectManagerProvider>, nullptr, 0},
    {"namespace", "server::NameSpaceProvider", &createProvider<dod::server::NameSpaceProvider>, nullptr, 0},
    {"objectmanagercommunicationmechanism", "server::ObjectManagerCommunicationMechanismProvider", &createProvider<dod::server::ObjectManagerCommunicationMechanismProvider>, nullptr, 0},
#endif
};

} // namespace

ProviderRows VantrelInternalDispatcher::creationTable() {
    return ProviderRows{CREATION_TABLE, std::size(CREATION_TABLE)};
}

namespace {

// Rows that start-up creates after the creation table (test hook; empty in the product).
std::vector<ProviderRow>& extraRowsForTest = env::lastingObject<std::vector<ProviderRow>>();
// The rows start-up builds when test rows are set: written while no dispatcher is being built.
std::vector<ProviderRow>& startupStorage = env::lastingObject<std::vector<ProviderRow>>();

ProviderRows startupRows() {
    std::vector<ProviderRow>& storage = startupStorage;
    if (extraRowsForTest.empty())
        return VantrelInternalDispatcher::creationTable();
    // A test row stands in for the product's row of the same key, which is then not built: two
    // providers filed under one key would leave the first one unowned.
    storage.clear();
    for (ProviderRow const& row : CREATION_TABLE) {
        bool const replaced = std::any_of(extraRowsForTest.begin(), extraRowsForTest.end(),
                                          [&row](ProviderRow const& extra) { return std::strcmp(extra.key, row.key) == 0; });
        if (!replaced)
            storage.push_back(row);
    }
    storage.insert(storage.end(), extraRowsForTest.begin(), extraRowsForTest.end());
    return ProviderRows{storage.data(), storage.size()};
}

} // namespace

void VantrelInternalDispatcher::setExtraRowsForTest(ProviderRows rows) {
    extraRowsForTest.assign(rows.rows, rows.rows + rows.count);
}

VantrelInternalDispatcher::VantrelInternalDispatcher(std::string nameSpace)
    : VantrelInternalDispatcher(std::move(nameSpace), ProviderRows{nullptr, 0}) {}

VantrelInternalDispatcher::VantrelInternalDispatcher(std::string nameSpace, ProviderRows rows)
    : RowDispatcher(std::move(nameSpace), rows.rows != nullptr ? rows : startupRows(), m_Providers,
                    {"VantrelInternalDispatcher::VantrelInternalDispatcher",
                     "VantrelInternalDispatcher::~VantrelInternalDispatcher()",
                     "VantrelInternalDispatcher::getProvider"},
                    false, false) {}

VantrelInternalDispatcher::~VantrelInternalDispatcher() {
    deleteOwnProviders();
}

} // namespace cim::prov::smi13
