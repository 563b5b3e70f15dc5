#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"

namespace cim::prov::smi13::dod::association {

// The default association table. The order matters only among the rows of one relation, which
// keep it; the comment is the row's number in the order of addition. Two rows hold the part at
// end A and so carry their relation's role pair reversed ("container" 60,
// "productphysicalcomponent" 202). Class words are written as the CIM class names, except
// "enclosureproduct" and "softwareinstallationservice", which the engine looks up without regard
// to case all the same (their instances answer in the class's own spelling). A row finds the far ends of a root from the root (the far class's
// instances of the root's system that may hold the root's key value, as far as that class can find
// them so; it lists them otherwise) unless it is marked LISTED: the profiles' rows, whose ends the
// CIM server serves or whose values hold many profiles at once, and the spared extents, both ends
// of one class, list the far class within the root's system and pair every instance.
const DefaultAssociationRow DEFAULT_ASSOCIATION_ROWS[DEFAULT_ASSOCIATION_ROW_COUNT] = {
    {"associatedalarm", "AlarmDevice", "SystemName", "PortController", "SystemName", "Antecedent", "Dependent"},  // 1
    {"compositeextentbasedon", "StoragePoolCompositeExtent", "StoragePool_InstanceID", "StorageVolume", "StoragePool_InstanceID", "Antecedent", "Dependent"},  // 2
    {"concretecomponent", "StoragePool", "InstanceID", "StoragePoolCompositeExtent", "StoragePool_InstanceID", "GroupComponent", "PartComponent"},  // 3
    {"concretecomponent", "StoragePool", "InstanceID", "ComponentExtent", "InstanceID", "GroupComponent", "PartComponent"},  // 4
    {"concretecomponent", "StoragePool", "InstanceID", "FreeExtent", "StoragePool_InstanceID", "GroupComponent", "PartComponent"},  // 5
    {"concretecomponent", "ParentStoragePool", "InstanceID", "DiskExtent", "ParentStoragePool_InstanceID", "GroupComponent", "PartComponent"},  // 6
    {"concretecomponent", "IntegratedParentStoragePool", "InstanceID", "DiskExtent", "StoragePool_InstanceID", "GroupComponent", "PartComponent"},  // 7
    {"concretedependency", "DiskExtent", "StoragePool_InstanceID", "StoragePool", "InstanceID", "Antecedent", "Dependent"},  // 8
    {"concretedependency", "DiskExtent", "StoragePool_InstanceID", "StorageVolume", "StoragePool_InstanceID", "Antecedent", "Dependent"},  // 9
    {"concreteidentity", "StoragePool", "InstanceID", "StoragePoolCompositeExtent", "StoragePool_InstanceID", "SystemElement", "SameElement"},  // 10
    {"logicalidentity", "IntegratedRAIDController", "Name", "PortController", "SystemName", "SystemElement", "SameElement"},  // 11
    {"controlledby", "PortController", "SystemName", "SASSATAPort", "SystemName", "Antecedent", "Dependent"},  // 12
    {"controlledby", "PCIDevice", "SystemName", "DAPort", "SystemName", "Antecedent", "Dependent"},  // 13
    {"correspondingsettingdatarecord", "SelfCheckCompletionRecord", "Job", "SelfCheckSettingRecord", "InstanceID", "DataRecord", "SettingsRecord"},  // 14
    {"correspondingsettingdatarecord", "SelfCheckServiceRecord", "Job", "SelfCheckSettingRecord", "InstanceID", "DataRecord", "SettingsRecord"},  // 15
    {"devicesapimplementation", "DAPort", "SCSIProtocolEndpoint_Name", "SCSIProtocolEndpoint", "Name", "Antecedent", "Dependent"},  // 16
    {"hostedaccesspoint", "QuorvanHBA", "Name", "ATAProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 17
    {"hostedaccesspoint", "QuorvanHBA", "Name", "InitiatorProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 18
    {"hostedaccesspoint", "QuorvanHBA", "Name", "SCSIProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 19
    {"hostedcollection", "QuorvanHBA", "Name", "StorageRedundancySet", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 20
    {"hostedcollection", "QuorvanHBA", "Name", "FailoverStorageExtentsCollection", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 21
    {"hostedcollection", "QuorvanHBA", "Name", "ConnectivityCollection", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 22
    {"hostedcollection", "QuorvanHBA", "Name", "ForeignExtentsCollection", "SystemName", "Antecedent", "Dependent"},  // 23
    {"hostedcollection", "QuorvanHBA", "Name", "ImportableConfiguration", "SystemName", "Antecedent", "Dependent"},  // 24
    {"hostedcollection", "QuorvanHBA", "Name", "AvailableSoftware", "InstanceID", "Antecedent", "Dependent"},  // 25
    {"hostedcollection", "IntegratedRAIDController", "Name", "ImportableConfiguration", "SystemName", "Antecedent", "Dependent"},  // 26
    {"hostedcollection", "IntegratedRAIDController", "Name", "ForeignExtentsCollection", "SystemName", "Antecedent", "Dependent"},  // 27
    {"hostedservice", "IntegratedRAIDController", "Name", "ImportableStorageService", "SystemName", "Antecedent", "Dependent"},  // 28
    {"hostedservice", "QuorvanHBA", "Name", "StorageConfigurationService", "SystemName", "Antecedent", "Dependent"},  // 29
    {"hostedservice", "QuorvanHBA", "Name", "ImportableStorageService", "SystemName", "Antecedent", "Dependent"},  // 30
    {"hostedservice", "QuorvanHBA", "Name", "SpareConfigurationService", "SystemName", "Antecedent", "Dependent"},  // 31
    {"hostedservice", "IntegratedRAIDController", "Name", "SpareConfigurationService", "SystemName", "Antecedent", "Dependent"},  // 32
    {"hostedservice", "QuorvanHBA", "Name", "SelfCheckTest", "SystemName", "Antecedent", "Dependent"},  // 33
    {"hostedservice", "QuorvanHBA", "Name", "VexKitCommandService", "SystemName", "Antecedent", "Dependent"},  // 34
    {"hostedservice", "QuorvanHBA", "Name", "ErasureService", "SystemName", "Antecedent", "Dependent"},  // 35
    {"hostedservice", "QuorvanHBA", "Name", "PinnedCacheService", "SystemName", "Antecedent", "Dependent"},  // 36
    {"serviceavailabletoelement", "HelpService", "SystemName", "SelfCheckTest", "SystemName", "ServiceProvided", "UserOfService"},  // 37
    {"hostedstoragepool", "QuorvanHBA", "Name", "ParentStoragePool", "ComputerSystem_Name", "GroupComponent", "PartComponent"},  // 38
    {"hostedstoragepool", "QuorvanHBA", "Name", "StoragePool", "ComputerSystem_Name", "GroupComponent", "PartComponent"},  // 39
    {"hostedstoragepool", "IntegratedRAIDController", "Name", "IntegratedParentStoragePool", "InstanceID", "GroupComponent", "PartComponent"},  // 40
    {"hostedstoragepool", "IntegratedRAIDController", "Name", "StoragePool", "ComputerSystem_Name", "GroupComponent", "PartComponent"},  // 41
    {"logicalidentity", "QuorvanHBA", "Name", "PortController", "SystemName", "SystemElement", "SameElement"},  // 42
    {"selfchecklogmanagesrecord", "SelfCheckDiagnosticLog", "InstanceID", "SelfCheckCompletionRecord", "SystemName", "Log", "Record"},  // 43
    {"selfchecklogmanagesrecord", "SelfCheckDiagnosticLog", "InstanceID", "SelfCheckSettingRecord", "SystemName", "Log", "Record"},  // 44
    {"selfchecklogmanagesrecord", "SelfCheckDiagnosticLog", "InstanceID", "SelfCheckServiceRecord", "SystemName", "Log", "Record"},  // 45
    {"memberofcollection", "StorageRedundancySet", "InstanceID", "DiskExtent", "StorageRedundancySet_InstanceID", "Collection", "Member"},  // 46
    {"memberofcollection", "ForeignExtentsCollection", "InstanceID", "DiskExtent", "ForeignExtentsCollection_InstanceID", "Collection", "Member"},  // 47
    {"memberofcollection", "ImportableConfiguration", "DriveRef", "DiskExtent", "DriveRef", "Collection", "Member"},  // 48
    {"memberofcollection", "FailoverStorageExtentsCollection", "InstanceID", "DiskExtent", "FailoverStorageExtentsCollection_InstanceID", "Collection", "Member"},  // 49
    {"memberofcollection", "ConnectivityCollection", "InitiatorProtocolEndpoint_Name", "InitiatorProtocolEndpoint", "Name", "Collection", "Member"},  // 50
    {"memberofcollection", "ConnectivityCollection", "InitiatorProtocolEndpoint_Name", "TargetSATAProtocolEndpoint", "InitiatorProtocolEndpoint_Name", "Collection", "Member"},  // 51
    {"memberofcollection", "ConnectivityCollection", "InitiatorProtocolEndpoint_Name", "TargetSASProtocolEndpoint", "InitiatorProtocolEndpoint_Name", "Collection", "Member"},  // 52
    {"memberofcollection", "AvailableSoftware", "SystemIdentity", "FirmwarePackageIdentity", "SystemIdentity", "Collection", "Member"},  // 53
    {"memberofcollection", "IntegratedAvailableSoftware", "SystemIdentity", "ControllerFirmwareIdentity", "SystemIdentity", "Collection", "Member"},  // 54
    {"memberofcollection", "IntegratedAvailableSoftware", "SystemIdentity", "ControllerBIOSIdentity", "SystemIdentity", "Collection", "Member"},  // 55
    {"memberofcollection", "IntegratedAvailableSoftware", "SystemIdentity", "UEFIDriverIdentity", "SystemIdentity", "Collection", "Member"},  // 56
    {"packageinchassis", "EnclosureChassis", "Tag", "PhysicalDrive", "ChassisTag", "GroupComponent", "PartComponent"},  // 57
    {"packageinconnector", "DriveSlot", "Drive_Tag", "PhysicalDrive", "Tag", "Antecedent", "Dependent"},  // 58
    {"container", "EnclosureChassis", "Tag", "DriveSlot", "Chassis_Tag", "GroupComponent", "PartComponent"},  // 59
    {"container", "PhysicalFan", "ChassisTag", "EnclosureChassis", "Tag", "PartComponent", "GroupComponent"},  // 60
    {"container", "EnclosureChassis", "Tag", "PowerSupplyPackage", "ChassisTag", "GroupComponent", "PartComponent"},  // 61
    {"realizes", "PhysicalCard", "Tag", "PortController", "SystemName", "Antecedent", "Dependent"},  // 62
    {"realizes", "IntegratedRaidChip", "Tag", "PortController", "SystemName", "Antecedent", "Dependent"},  // 63
    {"realizes", "BatteryPackage", "Tag", "Battery", "DeviceID", "Antecedent", "Dependent"},  // 64
    {"realizes", "PhysicalFan", "Tag", "EnclosureFan", "Instance_ID", "Antecedent", "Dependent"},  // 65
    {"realizes", "PowerSupplyPackage", "Tag", "PowerSupply", "DeviceID", "Antecedent", "Dependent"},  // 66
    {"realizes", "PhysicalDrive", "Tag", "DiskDrive", "Tag", "Antecedent", "Dependent"},  // 67
    {"realizes", "PhysicalDrive", "Tag", "CDROMDrive", "Tag", "Antecedent", "Dependent"},  // 68
    {"realizes", "PhysicalDrive", "Tag", "TapeDrive", "Tag", "Antecedent", "Dependent"},  // 69
    {"realizes", "PhysicalAlarm", "AlarmID", "EnclosureAlarm", "DeviceID", "Antecedent", "Dependent"},  // 70
    {"referencedprofile", "RegisteredProfile", "InstanceID", "RegisteredProfile", "HostHardwareRaid_InstanceID", "Antecedent", "Dependent", FarEnds::LISTED},  // 71
    {"spared", "DiskExtent", "OnlinePoolId", "DiskExtent", "OfflinePoolId", "Antecedent", "Dependent", FarEnds::LISTED},  // 72
    {"storagesettingsgeneratedfromcapabilities", "ParentStoragePoolCapabilities", "SystemName", "GeneratedStorageSetting", "SystemName", "Antecedent", "Dependent"},  // 73
    {"storagesettingsgeneratedfromcapabilities", "IntegratedParentStoragePoolCapabilities", "InstanceID", "GeneratedStorageSetting", "SystemName", "Antecedent", "Dependent"},  // 74
    {"sapavailableforelement", "SCSIProtocolEndpoint", "Name", "SCSIProtocolController", "SCSIProtocolEndpoint_Name", "AvailableSAP", "ManagedElement"},  // 75
    {"subprofilerequiresprofile", "RegisteredProfile", "InstanceID", "RegisteredSubProfile", "RegisteredProfile_InstanceID", "Antecedent", "Dependent", FarEnds::LISTED},  // 76
    {"systemdevice", "QuorvanHBA", "Name", "AlarmDevice", "SystemName", "GroupComponent", "PartComponent"},  // 77
    {"systemdevice", "QuorvanHBA", "Name", "ComponentExtent", "SystemName", "GroupComponent", "PartComponent"},  // 78
    {"systemdevice", "QuorvanHBA", "Name", "DAPort", "SystemName", "GroupComponent", "PartComponent"},  // 79
    {"systemdevice", "QuorvanHBA", "Name", "DiskDrive", "AffectedElement", "GroupComponent", "PartComponent"},  // 80
    {"systemdevice", "QuorvanHBA", "Name", "TapeDrive", "AffectedElement", "GroupComponent", "PartComponent"},  // 81
    {"systemdevice", "QuorvanHBA", "Name", "CDROMDrive", "AffectedElement", "GroupComponent", "PartComponent"},  // 82
    {"systemdevice", "QuorvanHBA", "Name", "DiskExtent", "SystemName", "GroupComponent", "PartComponent"},  // 83
    {"systemdevice", "QuorvanHBA", "Name", "FreeExtent", "SystemName", "GroupComponent", "PartComponent"},  // 84
    {"systemdevice", "QuorvanHBA", "Name", "PortController", "SystemName", "GroupComponent", "PartComponent"},  // 85
    {"systemdevice", "QuorvanHBA", "Name", "StorageVolume", "SystemName", "GroupComponent", "PartComponent"},  // 86
    {"systemdevice", "QuorvanHBA", "Name", "EnclosureFan", "SystemName", "GroupComponent", "PartComponent"},  // 87
    {"systemdevice", "QuorvanHBA", "Name", "SASSATAPort", "SystemName", "GroupComponent", "PartComponent"},  // 88
    {"systemdevice", "QuorvanHBA", "Name", "Battery", "SystemName", "GroupComponent", "PartComponent"},  // 89
    {"systemdevice", "QuorvanHBA", "Name", "SCSIProtocolController", "SystemName", "GroupComponent", "PartComponent"},  // 90
    {"systemdevice", "IntegratedRAIDController", "Name", "ComponentExtent", "SystemName", "GroupComponent", "PartComponent"},  // 91
    {"systemdevice", "IntegratedRAIDController", "Name", "DAPort", "SystemName", "GroupComponent", "PartComponent"},  // 92
    {"systemdevice", "IntegratedRAIDController", "Name", "DiskDrive", "AffectedElement", "GroupComponent", "PartComponent"},  // 93
    {"systemdevice", "IntegratedRAIDController", "Name", "DiskExtent", "SystemName", "GroupComponent", "PartComponent"},  // 94
    {"systemdevice", "IntegratedRAIDController", "Name", "FreeExtent", "SystemName", "GroupComponent", "PartComponent"},  // 95
    {"systemdevice", "IntegratedRAIDController", "Name", "PortController", "SystemName", "GroupComponent", "PartComponent"},  // 96
    {"systemdevice", "IntegratedRAIDController", "Name", "StorageVolume", "SystemName", "GroupComponent", "PartComponent"},  // 97
    {"systemdevice", "IntegratedRAIDController", "Name", "EnclosureFan", "SystemName", "GroupComponent", "PartComponent"},  // 98
    {"systemdevice", "IntegratedRAIDController", "Name", "SASSATAPort", "SystemName", "GroupComponent", "PartComponent"},  // 99
    {"productphysicalcomponent", "DiskDriveProduct", "SKUNumber", "PhysicalDrive", "SerialNumber", "GroupComponent", "PartComponent"},  // 100
    {"productphysicalcomponent", "IntegratedRaidProduct", "IdentifyingNumber", "IntegratedRaidChip", "Tag", "GroupComponent", "PartComponent"},  // 101
    {"productphysicalcomponent", "QuorvanProduct", "IdentifyingNumber", "PhysicalCard", "Tag", "GroupComponent", "PartComponent"},  // 102
    {"memoryoncard", "PhysicalCard", "Tag", "PhysicalMemory", "Tag", "GroupComponent", "PartComponent"},  // 103
    {"systempackaging", "PhysicalCard", "Tag", "QuorvanHBA", "Name", "Antecedent", "Dependent"},  // 104
    {"systempackaging", "EnclosureChassis", "RaidContrSasAddr", "QuorvanHBA", "Name", "Antecedent", "Dependent"},  // 105
    {"systempackaging", "IntegratedRaidChip", "Tag", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 106
    {"useoflog", "EventLog", "SystemName", "QuorvanHBA", "Name", "Antecedent", "Dependent"},  // 107
    {"useoflog", "ConfigLog", "SystemName", "QuorvanHBA", "Name", "Antecedent", "Dependent"},  // 108
    {"useoflog", "EventLog", "SystemName", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 109
    {"useoflog", "ConfigLog", "SystemName", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 110
    {"useoflog", "DiagnosticResultsLog", "TestName", "SelfCheckTest", "SystemName", "Antecedent", "Dependent"},  // 111
    {"useoflog", "SelfCheckDiagnosticLog", "InstanceID", "SelfCheckTest", "SystemName", "Antecedent", "Dependent"},  // 112
    {"diskpartitionbasedonvolume", "StorageVolume", "DeviceID", "DiskPartition", "StorageVolume_DeviceID", "Antecedent", "Dependent"},  // 113
    {"owningjobelement", "SelfCheckTest", "SystemName", "SelfCheckJob", "CardName", "OwningElement", "OwnedElement"},  // 114
    {"owningjobelement", "SpareConfigurationService", "SystemName", "CheckConsistencyJob", "CardName", "OwningElement", "OwnedElement"},  // 115
    {"owningjobelement", "IntegratedStorageConfigurationService", "SystemName", "LdInitializationJob", "CardName", "OwningElement", "OwnedElement"},  // 116
    {"owningjobelement", "StorageConfigurationService", "SystemName", "LdInitializationJob", "CardName", "OwningElement", "OwnedElement"},  // 117
    {"owningjobelement", "StorageConfigurationService", "SystemName", "LdReconstructionJob", "CardName", "OwningElement", "OwnedElement"},  // 118
    {"owningjobelement", "SpareConfigurationService", "SystemName", "PdRebuildJob", "CardName", "OwningElement", "OwnedElement"},  // 119
    {"owningjobelement", "SpareConfigurationService", "SystemName", "BadBlockScanJob", "CardName", "OwningElement", "OwnedElement"},  // 120
    {"owningjobelement", "ErasureService", "SystemName", "ForegroundInitializationJob", "CardName", "OwningElement", "OwnedElement"},  // 121
    {"owningjobelement", "SpareConfigurationService", "SystemName", "CopybackJob", "CardName", "OwningElement", "OwnedElement"},  // 122
    {"affectedjobelement", "QuorvanHBA", "Name", "SelfCheckJob", "CardName", "AffectedElement", "AffectingElement"},  // 123
    {"affectedjobelement", "QuorvanHBA", "Name", "BadBlockScanJob", "CardName", "AffectedElement", "AffectingElement"},  // 124
    {"affectedjobelement", "StorageVolume", "AffectedComponent", "CheckConsistencyJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 125
    {"affectedjobelement", "StorageVolume", "AffectedComponent", "LdInitializationJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 126
    {"affectedjobelement", "StorageVolume", "AffectedComponent", "LdReconstructionJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 127
    {"affectedjobelement", "StoragePool", "AffectedComponent", "LdPoolExpansionJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 128
    {"affectedjobelement", "DiskExtent", "AffectedComponent", "PdRebuildJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 129
    {"affectedjobelement", "DiskExtent", "AffectedComponent", "ForegroundInitializationJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 130
    {"affectedjobelement", "StorageVolume", "AffectedComponent_ForegroundInitJob", "ForegroundInitializationJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 131
    {"affectedjobelement", "DiskDrive", "AffectedComponent", "CopybackJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 132
    {"affectedjobelement", "StorageVolume", "AffectedComponent", "BackgroundInitializationJob", "AffectedComponent", "AffectedElement", "AffectingElement"},  // 133
    {"serviceaffectselement", "QuorvanHBA", "Name", "SelfCheckTest", "SystemName", "AffectedElement", "AffectingElement"},  // 134
    {"hostedservice", "IntegratedRAIDController", "Name", "IntegratedStorageConfigurationService", "SystemName", "Antecedent", "Dependent"},  // 135
    {"associatedsensor", "BatteryPresenceSensor", "SystemName", "Battery", "SystemName", "Antecedent", "Dependent"},  // 136
    {"associatedsensor", "BatteryTemperatureSensor", "SystemName", "Battery", "SystemName", "Antecedent", "Dependent"},  // 137
    {"associatedsensor", "BatteryCurrentSensor", "SystemName", "Battery", "SystemName", "Antecedent", "Dependent"},  // 138
    {"associatedsensor", "BatteryVoltageSensor", "SystemName", "Battery", "SystemName", "Antecedent", "Dependent"},  // 139
    {"systemdevice", "QuorvanHBA", "Name", "BatteryPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 140
    {"systemdevice", "QuorvanHBA", "Name", "BatteryTemperatureSensor", "SystemName", "GroupComponent", "PartComponent"},  // 141
    {"systemdevice", "QuorvanHBA", "Name", "BatteryCurrentSensor", "SystemName", "GroupComponent", "PartComponent"},  // 142
    {"systemdevice", "QuorvanHBA", "Name", "BatteryVoltageSensor", "SystemName", "GroupComponent", "PartComponent"},  // 143
    {"owningjobelement", "QuorvanHBA", "Name", "BatteryLearnJob", "SystemName", "OwningElement", "OwnedElement"},  // 144
    {"affectedjobelement", "Battery", "SystemName", "BatteryLearnJob", "SystemName", "AffectedElement", "AffectingElement"},  // 145
    {"associatedbattery", "Battery", "SystemName", "PortController", "SystemName", "Antecedent", "Dependent"},  // 146
    {"sapavailableforelement", "TargetSASProtocolEndpoint", "DiskDrive_DeviceID", "DiskDrive", "DeviceID", "AvailableSAP", "ManagedElement"},  // 147
    {"sapavailableforelement", "TargetSATAProtocolEndpoint", "DiskDrive_DeviceID", "DiskDrive", "DeviceID", "AvailableSAP", "ManagedElement"},  // 148
    {"devicesapimplementation", "TargetSASPort", "Tag", "TargetSASProtocolEndpoint", "Tag", "Antecedent", "Dependent"},  // 149
    {"devicesapimplementation", "TargetSATAPort", "Tag", "TargetSATAProtocolEndpoint", "Tag", "Antecedent", "Dependent"},  // 150
    {"devicesapimplementation", "DiskDrive", "Tag", "TargetSASProtocolEndpoint", "Tag", "Antecedent", "Dependent"},  // 151
    {"devicesapimplementation", "DiskDrive", "Tag", "TargetSATAProtocolEndpoint", "Tag", "Antecedent", "Dependent"},  // 152
    {"devicesapimplementation", "SASSATAPort", "Tag", "InitiatorProtocolEndpoint", "Tag", "Antecedent", "Dependent"},  // 153
    {"realizes", "ServerBackPlaneCard", "Tag", "ServerBackplaneController", "Tag", "Antecedent", "Dependent"},  // 154
    {"container", "ServerDriveCage", "Tag", "ServerBackPlaneCard", "Tag", "GroupComponent", "PartComponent"},  // 155
    {"container", "ServerDriveCage", "Tag", "DriveSlot", "ServerTag", "GroupComponent", "PartComponent"},  // 156
    {"systempackaging", "ServerDriveCage", "SystemName", "QuorvanHBA", "Name", "Antecedent", "Dependent"},  // 157
    {"systempackaging", "ServerDriveCage", "SystemName", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 158
    {"systemdevice", "QuorvanHBA", "Name", "ServerBackplaneController", "SystemName", "GroupComponent", "PartComponent"},  // 159
    {"systemdevice", "IntegratedRAIDController", "Name", "ServerBackplaneController", "SystemName", "GroupComponent", "PartComponent"},  // 160
    {"associatedsensor", "FanPresenceSensor", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 161
    {"associatedsensor", "FanSpeedSensor", "DeviceID", "EnclosureFan", "DeviceID", "Antecedent", "Dependent"},  // 162
    {"systemdevice", "QuorvanHBA", "Name", "FanPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 163
    {"systemdevice", "QuorvanHBA", "Name", "FanSpeedSensor", "SystemName", "GroupComponent", "PartComponent"},  // 164
    {"systemdevice", "IntegratedRAIDController", "Name", "FanPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 165
    {"systemdevice", "IntegratedRAIDController", "Name", "FanSpeedSensor", "SystemName", "GroupComponent", "PartComponent"},  // 166
    {"associatedcooling", "EnclosureFan", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 167
    {"associatedsensor", "PowerSupplyPresenceSensor", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 168
    {"systemdevice", "QuorvanHBA", "Name", "PowerSupplyPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 169
    {"systemdevice", "QuorvanHBA", "Name", "PowerSupply", "SystemName", "GroupComponent", "PartComponent"},  // 170
    {"systemdevice", "IntegratedRAIDController", "Name", "PowerSupplyPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 171
    {"systemdevice", "IntegratedRAIDController", "Name", "PowerSupply", "SystemName", "GroupComponent", "PartComponent"},  // 172
    {"suppliespower", "PowerSupply", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 173
    {"systemdevice", "QuorvanHBA", "Name", "ESMController", "SystemName", "GroupComponent", "PartComponent"},  // 174
    {"systemdevice", "QuorvanHBA", "Name", "ESMPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 175
    {"systemdevice", "IntegratedRAIDController", "Name", "ESMController", "SystemName", "GroupComponent", "PartComponent"},  // 176
    {"systemdevice", "IntegratedRAIDController", "Name", "ESMPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 177
    {"systemdevice", "IntegratedRAIDController", "Name", "SCSIProtocolController", "SystemName", "GroupComponent", "PartComponent"},  // 178
    {"systemdevice", "InitiatorTargetController", "Name", "SCSIProtocolController", "SystemName", "GroupComponent", "PartComponent"},  // 179
    {"associatedsensor", "ESMPresenceSensor", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 180
    {"realizes", "ESMComponent", "ChassisTag", "ESMController", "ChassisTag", "Antecedent", "Dependent"},  // 181
    {"container", "EnclosureChassis", "Tag", "ESMComponent", "ChassisTag", "GroupComponent", "PartComponent"},  // 182
    {"container", "EnclosureChassis", "Tag", "PhysicalTemperatureSensor", "ChassisTag", "GroupComponent", "PartComponent"},  // 183
    {"associatedsensor", "EnclosureTemperatureSensor", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 184
    {"associatedsensor", "EnclosureSensorPresent", "ChassisTag", "EnclosureChassis", "Tag", "Antecedent", "Dependent"},  // 185
    {"systemdevice", "QuorvanHBA", "Name", "EnclosureTemperatureSensor", "SystemName", "GroupComponent", "PartComponent"},  // 186
    {"systemdevice", "QuorvanHBA", "Name", "EnclosureSensorPresent", "SystemName", "GroupComponent", "PartComponent"},  // 187
    {"systemdevice", "IntegratedRAIDController", "Name", "EnclosureTemperatureSensor", "SystemName", "GroupComponent", "PartComponent"},  // 188
    {"systemdevice", "IntegratedRAIDController", "Name", "EnclosureSensorPresent", "SystemName", "GroupComponent", "PartComponent"},  // 189
    {"realizes", "PhysicalTemperatureSensor", "ChassisTag", "EnclosureTemperatureSensor", "ChassisTag", "Antecedent", "Dependent"},  // 190
    {"systemdevice", "QuorvanHBA", "Name", "EnclosureAlarm", "SystemName", "GroupComponent", "PartComponent"},  // 191
    {"systemdevice", "IntegratedRAIDController", "Name", "EnclosureAlarm", "SystemName", "GroupComponent", "PartComponent"},  // 192
    {"container", "EnclosureChassis", "Tag", "PhysicalAlarm", "ChassisTag", "GroupComponent", "PartComponent"},  // 193
    {"associatedalarm", "EnclosureAlarm", "SystemName", "ESMController", "SystemName", "Antecedent", "Dependent"},  // 194
    {"logmanagesrecord", "DiskDefaultDiagnosticLog", "InstanceID", "DiskDefaultServiceRecord", "SystemName", "Log", "Record"},  // 195
    {"logmanagesrecord", "DiskDefaultDiagnosticLog", "InstanceID", "DiskDefaultCompletionRecord", "SystemName", "Log", "Record"},  // 196
    {"useoflog", "DiskDefaultDiagnosticLog", "InstanceID", "DiskDefaultDiagnostic", "SystemName", "Antecedent", "Dependent"},  // 197
    {"affectedjobelement", "DiskDrive", "Tag", "DiskDefaultDiagnosticJob", "Tag", "AffectedElement", "AffectingElement"},  // 198
    {"owningjobelement", "DiskDefaultDiagnostic", "SystemName", "DiskDefaultDiagnosticJob", "CardName", "OwningElement", "OwnedElement"},  // 199
    {"serviceaffectselement", "DiskDrive", "AffectedElement", "DiskDefaultDiagnostic", "SystemName", "AffectedElement", "AffectingElement"},  // 200
    {"serviceavailabletoelement", "HelpService", "SystemName", "DiskDefaultDiagnostic", "SystemName", "ServiceProvided", "UserOfService"},  // 201
    {"productphysicalcomponent", "EnclosureChassis", "RaidContrSasAddr", "enclosureproduct", "Description", "PartComponent", "GroupComponent"},  // 202
    {"serviceavailabletoelement", "softwareinstallationservice", "SystemName", "QuorvanHBA", "Name", "ServiceProvided", "UserOfService"},  // 203
    {"hostedservice", "QuorvanHBA", "Name", "DiskDefaultDiagnostic", "SystemName", "Antecedent", "Dependent"},  // 204
    {"hostedservice", "QuorvanHBA", "Name", "SupportService", "SystemName", "Antecedent", "Dependent"},  // 205
    {"hostedservice", "IntegratedRAIDController", "Name", "SupportService", "SystemName", "Antecedent", "Dependent"},  // 206
    {"connectorrealizes", "SASConnector", "SystemName", "SASSATAPort", "SystemName", "Antecedent", "Dependent"},  // 207
    {"connectoronpackage", "PhysicalCard", "Tag", "SASConnector", "SystemName", "GroupComponent", "PartComponent"},  // 208
    {"connectoronpackage", "IntegratedRaidChip", "Tag", "SASConnector", "SystemName", "GroupComponent", "PartComponent"},  // 209
    {"associatedjobmethodresult", "CheckConsistencyJob", "InstanceID", "CheckConsistencyMethodResult", "InstanceID", "Job", "JobParameters"},  // 210
    {"associatedjobmethodresult", "BadBlockScanJob", "InstanceID", "BadBlockScanMethodResult", "InstanceID", "Job", "JobParameters"},  // 211
    {"associatedjobmethodresult", "CopybackJob", "InstanceID", "CopybackMethodResult", "InstanceID", "Job", "JobParameters"},  // 212
    {"associatedjobmethodresult", "DiskDefaultDiagnosticJob", "InstanceID", "DiskDefaultDiagnosticMethodResult", "InstanceID", "Job", "JobParameters"},  // 213
    {"associatedjobmethodresult", "ForegroundInitializationJob", "InstanceID", "ForegroundInitializationMethodResult", "InstanceID", "Job", "JobParameters"},  // 214
    {"associatedjobmethodresult", "LdInitializationJob", "InstanceID", "LdInitializationMethodResult", "InstanceID", "Job", "JobParameters"},  // 215
    {"associatedjobmethodresult", "LdReconstructionJob", "InstanceID", "LdReconstructionMethodResult", "InstanceID", "Job", "JobParameters"},  // 216
    {"associatedjobmethodresult", "PdRebuildJob", "InstanceID", "PdRebuildMethodResult", "InstanceID", "Job", "JobParameters"},  // 217
    {"associatedjobmethodresult", "SelfCheckJob", "InstanceID", "SelfCheckMethodResult", "InstanceID", "Job", "JobParameters"},  // 218
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "QuorvanHBA", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 219
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "IntegratedRAIDController", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 220
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "PortController", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 221
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "AlarmDevice", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 222
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "Battery", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 223
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "EnclosureFan", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 224
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "EnclosureAlarm", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 225
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "PowerSupply", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 226
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "DiskDefaultDiagnostic", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 227
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "VexKitCommandService", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 228
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "ObjectManager", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 229
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "SelfCheckIdentity", "InstanceID", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 230
    {"hostedservice", "QuorvanHBA", "Name", "DataEncryptionService", "Name", "Antecedent", "Dependent"},  // 231
    {"hostedservice", "IntegratedRAIDController", "Name", "DiskDefaultDiagnostic", "SystemName", "Antecedent", "Dependent"},  // 232
    {"systempackaging", "PhysicalCard", "Tag", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 233
    {"systempackaging", "EnclosureChassis", "RaidContrSasAddr", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 234
    {"hostedcollection", "IntegratedRAIDController", "Name", "ConnectivityCollection", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 235
    {"hostedcollection", "IntegratedRAIDController", "Name", "FailoverStorageExtentsCollection", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 236
    {"hostedcollection", "IntegratedRAIDController", "Name", "StorageRedundancySet", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 237
    {"hostedaccesspoint", "IntegratedRAIDController", "Name", "InitiatorProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 238
    {"hostedaccesspoint", "IntegratedRAIDController", "Name", "ATAProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 239
    {"hostedaccesspoint", "IntegratedRAIDController", "Name", "SCSIProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 240
    {"hostedservice", "IntegratedRAIDController", "Name", "VexKitCommandService", "SystemName", "Antecedent", "Dependent"},  // 241
    {"hostedcollection", "IntegratedRAIDController", "Name", "IntegratedAvailableSoftware", "InstanceID", "Antecedent", "Dependent"},  // 242
    {"logicalidentity", "InitiatorTargetController", "Name", "PortController", "SystemName", "SystemElement", "SameElement"},  // 243
    {"hostedaccesspoint", "InitiatorTargetController", "Name", "SCSIProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 244
    {"hostedaccesspoint", "InitiatorTargetController", "Name", "InitiatorProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 245
    {"hostedaccesspoint", "InitiatorTargetController", "Name", "ATAProtocolEndpoint", "SystemName", "Antecedent", "Dependent"},  // 246
    {"useoflog", "EventLog", "SystemName", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 247
    {"useoflog", "ConfigLog", "SystemName", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 248
    {"realizes", "InitiatorTargetChip", "Tag", "PortController", "SystemName", "Antecedent", "Dependent"},  // 249
    {"systemdevice", "InitiatorTargetController", "Name", "DAPort", "SystemName", "GroupComponent", "PartComponent"},  // 250
    {"systemdevice", "InitiatorTargetController", "Name", "DiskExtent", "SystemName", "GroupComponent", "PartComponent"},  // 251
    {"systemdevice", "InitiatorTargetController", "Name", "PortController", "SystemName", "GroupComponent", "PartComponent"},  // 252
    {"systemdevice", "InitiatorTargetController", "Name", "DiskDrive", "AffectedElement", "GroupComponent", "PartComponent"},  // 253
    {"systemdevice", "InitiatorTargetController", "Name", "SASSATAPort", "SystemName", "GroupComponent", "PartComponent"},  // 254
    {"hostedstoragepool", "InitiatorTargetController", "Name", "IntegratedParentStoragePool", "InstanceID", "GroupComponent", "PartComponent"},  // 255
    {"productphysicalcomponent", "InitiatorTargetProduct", "IdentifyingNumber", "InitiatorTargetChip", "Tag", "GroupComponent", "PartComponent"},  // 256
    {"systemdevice", "InitiatorTargetController", "Name", "PowerSupply", "SystemName", "GroupComponent", "PartComponent"},  // 257
    {"systemdevice", "InitiatorTargetController", "Name", "EnclosureFan", "SystemName", "GroupComponent", "PartComponent"},  // 258
    {"systemdevice", "InitiatorTargetController", "Name", "ServerBackplaneController", "SystemName", "GroupComponent", "PartComponent"},  // 259
    {"systemdevice", "InitiatorTargetController", "Name", "FanPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 260
    {"systemdevice", "InitiatorTargetController", "Name", "FanSpeedSensor", "SystemName", "GroupComponent", "PartComponent"},  // 261
    {"systemdevice", "InitiatorTargetController", "Name", "PowerSupplyPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 262
    {"systemdevice", "InitiatorTargetController", "Name", "ESMController", "SystemName", "GroupComponent", "PartComponent"},  // 263
    {"systemdevice", "InitiatorTargetController", "Name", "ESMPresenceSensor", "SystemName", "GroupComponent", "PartComponent"},  // 264
    {"systemdevice", "InitiatorTargetController", "Name", "EnclosureTemperatureSensor", "SystemName", "GroupComponent", "PartComponent"},  // 265
    {"systemdevice", "InitiatorTargetController", "Name", "EnclosureSensorPresent", "SystemName", "GroupComponent", "PartComponent"},  // 266
    {"systemdevice", "InitiatorTargetController", "Name", "EnclosureAlarm", "SystemName", "GroupComponent", "PartComponent"},  // 267
    {"hostedservice", "InitiatorTargetController", "Name", "DiskDefaultDiagnostic", "SystemName", "Antecedent", "Dependent"},  // 268
    {"hostedservice", "InitiatorTargetController", "Name", "VexKitCommandService", "SystemName", "Antecedent", "Dependent"},  // 269
    {"systempackaging", "InitiatorTargetChip", "Tag", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 270
    {"systempackaging", "EnclosureChassis", "RaidContrSasAddr", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 271
    {"systempackaging", "ServerDriveCage", "SystemName", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 272
    {"hostedcollection", "InitiatorTargetController", "Name", "ConnectivityCollection", "ComputerSystem_Name", "Antecedent", "Dependent"},  // 273
    {"hostedcollection", "InitiatorTargetController", "Name", "InitiatorTargetAvailableSoftware", "InstanceID", "Antecedent", "Dependent"},  // 274
    {"connectoronpackage", "InitiatorTargetChip", "Tag", "SASConnector", "SystemName", "GroupComponent", "PartComponent"},  // 275
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "InitiatorTargetController", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 276
    {"installedsoftwareidentity", "QuorvanHBA", "Name", "ControllerFirmwareIdentity", "ComputerSystem_Name", "System", "InstalledSoftware"},  // 277
    {"installedsoftwareidentity", "InitiatorTargetController", "Name", "ControllerFirmwareIdentity", "ComputerSystem_Name", "System", "InstalledSoftware"},  // 278
    {"installedsoftwareidentity", "IntegratedRAIDController", "Name", "ControllerFirmwareIdentity", "ComputerSystem_Name", "System", "InstalledSoftware"},  // 279
    {"systempackage", "PhysicalCard", "Tag", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 280
    {"systempackage", "PhysicalCard", "Tag", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 281
    {"hostedservice", "ComputerSystem", "Name", "ObjectManager", "SystemName", "Antecedent", "Dependent"},  // 282
    {"commmechanismformanager", "ObjectManager", "SystemName", "ObjectManagerCommunicationMechanism", "SystemName", "Antecedent", "Dependent"},  // 283
    {"installedsoftwareidentity", "ObjectManager", "ElementName", "SelfCheckIdentity", "Manufacturer", "System", "InstalledSoftware"},  // 284
    {"namespaceinmanager", "ObjectManager", "SystemName", "NameSpace", "SystemName", "Antecedent", "Dependent"},  // 285
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "ErasureService", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 286
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "PhysicalCard", "CreationClassName", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 287
    {"elementconformstoprofile", "RegisteredProfile", "SupportedSystemTypes", "EnclosureProduct", "Caption", "ConformantStandard", "ManagedElement", FarEnds::LISTED},  // 288
    {"systempackaging", "BackplaneChassis", "Name", "QuorvanHBA", "Name", "Antecedent", "Dependent"},  // 289
    {"systempackaging", "BackplaneChassis", "Name", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},  // 290
    {"systempackaging", "BackplaneChassis", "Name", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},  // 291
    {"container", "BackplaneChassis", "Tag", "DriveSlot", "Chassis_Tag", "GroupComponent", "PartComponent"},  // 292
    {"packageinchassis", "BackplaneChassis", "Tag", "PhysicalDrive", "ChassisTag", "GroupComponent", "PartComponent"},  // 293
};

} // namespace cim::prov::smi13::dod::association
